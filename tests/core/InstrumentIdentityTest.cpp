// The instrument identity: version records and their tests, the MAC parser, the simulated units'
// file, the identity read from the emulated instrument (LAN on 127.0.0.100..119) and the caption.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/InstrumentIdentity.h"
#include "core/ModelTable.h"
#include "peer/PeerFixture.h"

namespace zs::test {
namespace {

// Starts from a record that holds nothing but a name. ParseVersionRecord reads Name and fills the
// other fields of the same record in place, which is why the record is built first and returned
// afterwards.
TSHW_Ver Parsed(const std::string& name) {
    TSHW_Ver r;
    r.Name = name;
    ParseVersionRecord(r);
    return r;
}

// A number that the name does not give stays -1, and a target that it does not give reads "N/U".
// No more than four version numbers are kept, so "1.2.3.4.5" yields 1, 2, 3, 4. The date is read
// as year, month, day. In "(20 Jan 2008)" the 20 therefore lands in the year, reading stops at the
// letters, and "Jan 2008)" becomes the comment.
TEST(VersionRecord, Parser) {
    const struct {
        const char* name;
        std::array<int16_t, 4> ver;
        std::array<int16_t, 3> ymd;
        const char* comment;
        const char* target;
    } cases[] = {
        {"Zir5800 ver 4_5_131 (2020-06-25)", {4, 5, 131, -1}, {2020, 6, 25}, "", "N/U"},
        {"ARM5300-Version 4.2.2.6 (2021-03-15)", {4, 2, 2, 6}, {2021, 3, 15}, "", "N/U"},
        {"FPGA ver 1.5 (2020/11/02)", {1, 5, -1, -1}, {2020, 11, 2}, "", "N/U"},
        {"3.4", {3, 4, -1, -1}, {-1, -1, -1}, "", "N/U"},
        {"no numbers here", {-1, -1, -1, -1}, {-1, -1, -1}, "", "N/U"},
        {"Ver 1.2 (2020/1/2) rc {## board7##", {1, 2, -1, -1}, {2020, 1, 2}, "rc", "board7"},
        {"v 1.2.3.4.5 (x)", {1, 2, 3, 4}, {-1, -1, -1}, "(x)", "N/U"},
        {"Ver 4.2.2 (20 Jan 2008)", {4, 2, 2, -1}, {20, -1, -1}, "Jan 2008)", "N/U"},
    };
    for (const auto& c : cases) {
        const TSHW_Ver r = Parsed(c.name);
        EXPECT_EQ(r.VerNo, c.ver) << c.name;
        EXPECT_EQ(r.YMD, c.ymd) << c.name;
        EXPECT_EQ(r.Comment, c.comment) << c.name;
        EXPECT_EQ(r.Target, c.target) << c.name;
        // Parsing must leave the name as it was, with the parts that went to the comment and the
        // target still in it.
        EXPECT_EQ(r.Name, c.name);
    }
    // The default record has the same name as the last table row but a full date of 2008, 1, 20.
    // Parsing that name gives 20, -1, -1, so the date of the default cannot come from the parser
    // alone.
    const TSHW_Ver d = DefaultVersionRecord();
    EXPECT_EQ(d.Name, "Ver 4.2.2 (20 Jan 2008)");
    EXPECT_EQ(d.VerNo, (std::array<int16_t, 4>{4, 2, 2, -1}));
    EXPECT_EQ(d.YMD, (std::array<int16_t, 3>{2008, 1, 20}));
}

TEST(VersionRecord, Comparisons) {
    TInstrumentIdentity id;
    id.FW_Ver = Parsed("3.4");
    EXPECT_TRUE(IsVersionAtLeast(id.FW_Ver, {3, 4}));
    // The third number of "3.4" is -1, which is less than the 1 asked for. The check before it
    // passes because the two numbers it names are equal.
    EXPECT_FALSE(IsVersionAtLeast(id.FW_Ver, {3, 4, 1}));
    EXPECT_TRUE(IsVersionAtLeastA(id));
    EXPECT_TRUE(IsVersionAtLeastB(id));
    EXPECT_FALSE(IsVersionAtLeastC(id));
    id.FW_Ver = Parsed("3.1.0.0");
    EXPECT_TRUE(IsVersionAtLeastA(id));
    EXPECT_FALSE(IsVersionAtLeastB(id));
    id.FW_Ver = Parsed("3.0.9.9");
    EXPECT_FALSE(IsVersionAtLeastA(id));
    // A name without numbers leaves all four at -1, so an unreadable version counts as older than
    // the limit and not as new enough.
    id.FW_Ver = Parsed("garbage");
    EXPECT_FALSE(IsVersionAtLeast(id.FW_Ver, {3, 1}));
    // The first number settles it: 10 is greater than 9, whatever follows. A comparison as text
    // would put "10" before "9" and fail here.
    EXPECT_TRUE(IsVersionAtLeast(Parsed("10.0"), {9, 99, 99, 99}));
}

// A failed parse still writes to the result, in one of two ways shown below, so a caller that
// wants to keep its old address must parse into a separate variable.
TEST(MacAddress, Parser) {
    TMACAdr mac{};
    EXPECT_TRUE(ParseMacAddress("0A.55.01.7E.08.FF", mac));
    EXPECT_EQ(mac, (TMACAdr{0x0A, 0x55, 0x01, 0x7E, 0x08, 0xFF}));
    // Extra blanks, a single digit and small letters are accepted. This address also differs from
    // the default one, so the next failure can show that the default was really written.
    EXPECT_TRUE(ParseMacAddress("  2  1a 2B 3c 4D 5e", mac));
    EXPECT_EQ(mac, (TMACAdr{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    // Five bytes are too few. The whole address is replaced by the default, and none of the 02 1A
    // 2B 3C 4D 5E from the previous call remains.
    EXPECT_FALSE(ParseMacAddress("0A 55 01 7E 08", mac));
    EXPECT_EQ(mac, (TMACAdr{0x0A, 0x55, 0x01, 0x7E, 0x08, 0xFF}));
    // With six parts, the ones before the bad one are kept. From "zz" on every byte becomes 255,
    // even though 7E, 08 and FF could be read.
    EXPECT_FALSE(ParseMacAddress("0A 55 zz 7E 08 FF", mac));
    EXPECT_EQ(mac, (TMACAdr{0x0A, 0x55, 255, 255, 255, 255}));
    EXPECT_FALSE(ParseMacAddress("Timeout", mac));
    SetDefaultMacAddress(mac);
    EXPECT_EQ(mac, (TMACAdr{0x0A, 0x55, 0x01, 0x7E, 0x08, 0xFF}));
}

// ---------------------------------------------------------------------------------------------------
class DemoUnitsTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X characters in the buffer it is given, so the template has to be a
    // writable array and not a pointer to a literal.
    DemoUnitsTest() {
        char tmpl[] = "/tmp/zs-identity-XXXXXX";
        dir = ::mkdtemp(tmpl);
        // The callback reads dir at the time of the call. dir is declared before state and so is
        // destroyed after it, which keeps the captured member valid for as long as state exists.
        state.Core.Identity.OthersFolder = [this] { return dir; };
        DefineInterface(state, "Demo");
    }
    ~DemoUnitsTest() override { std::filesystem::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the text is complete on disk
    // before a query reads it.
    void WriteFile(const std::string& text) { std::ofstream(DemoUnitsFilePath(state)) << text; }
    std::string dir;
    TProgramState state;
};

TEST_F(DemoUnitsTest, WithoutTheFileTheDefaultUnit) {
    ASSERT_TRUE(QueryInstrumentVersions(state));
    const auto& id = state.Core.Identity.InstrumentIdentity;
    EXPECT_EQ(id.Model, tou_TS4044);  // 737300 is no offered model: the first one
    EXPECT_EQ(state.Core.Identity.ModelCode, tou_TS4044);
    EXPECT_EQ(state.Core.Identity.ModelTables.ChannelCount(), 1);
    EXPECT_EQ(id.Year, 2018);
    EXPECT_EQ(id.Month, 2);
    EXPECT_EQ(id.Day, 18);
    EXPECT_EQ(id.SerNo, "Nr.00001");
    EXPECT_EQ(id.FW_Ver.VerNo, (std::array<int16_t, 4>{4, 2, 2, -1}));
    // The default date of the FPGA record has no year, only month 1 and day 20, while the firmware
    // record has the full date.
    EXPECT_EQ(id.FPGAVer.YMD, (std::array<int16_t, 3>{-1, 1, 20}));
    EXPECT_EQ(id.FW_Ver.YMD, (std::array<int16_t, 3>{2008, 1, 20}));
    EXPECT_EQ(id.MAC_Address, (TMACAdr{0x0A, 0x55, 0x01, 0x7E, 0x08, 0xFF}));
    // Nor does a missing folder change that.
    TProgramState bare;
    DefineInterface(bare, "Demo");
    ASSERT_TRUE(QueryInstrumentVersions(bare));
    EXPECT_EQ(bare.Core.Identity.InstrumentIdentity.SerNo, "Nr.00001");
}

// The file stores the flash code and not the model. 514500 goes in as written, and the query turns
// it into tou_TS5145 when it reads the file.
TEST_F(DemoUnitsTest, WrittenUnitIsReadBack) {
    WriteDemoUnitInfo(DemoUnitsFilePath(state), "Demo", 514500, 2021, 7, 9, "SN 77");
    ASSERT_TRUE(QueryInstrumentVersions(state));
    const auto& id = state.Core.Identity.InstrumentIdentity;
    EXPECT_EQ(id.Model, tou_TS5145);
    EXPECT_EQ(id.Year, 2021);
    EXPECT_EQ(id.Month, 7);
    EXPECT_EQ(id.Day, 9);
    EXPECT_EQ(id.SerNo, "SN 77");
    // Reading the raw text pins the section and key names. A round trip alone would also pass if
    // the writer and the reader changed a name together.
    std::ifstream f(DemoUnitsFilePath(state));
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Demo Instrument]"), std::string::npos);
    EXPECT_NE(text.find("Individual_Info_ModelFlashCode=514500"), std::string::npos);
}

TEST_F(DemoUnitsTest, OutOfRangeValuesAreClearErrors) {
    // Each pass writes a file with a single entry, so the error can come from that value only.
    // Month 300 and day 256 are both above 255, the largest value of a byte.
    for (const char* line : {"Individual_Info_ModelFlashCode=-1", "Individual_Info_Year=-5",
                             "Individual_Info_Month=300", "Individual_Info_Day=256"}) {
        WriteFile(std::string("[Demo Instrument]\n") + line + "\n");
        try {
            QueryInstrumentVersions(state);
            // Reached only when the query returns normally. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << line;
        } catch (const std::range_error& e) {
            // The message must name the faulty entry, so the part of the line before '=' is
            // searched for in it.
            const std::string key = std::string(line).substr(0, std::string(line).find('='));
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
    }
}

// ---------------------------------------------------------------------------------------------------
class IdentityOverLinkTest : public PeerFixture {
protected:
    // Returns a reference into the live state, so each call shows the result of the latest query.
    // A test that needs the earlier values has to copy them.
    const TInstrumentIdentity& Id() const { return state.Core.Identity.InstrumentIdentity; }
};

TEST_F(IdentityOverLinkTest, ReadsTheWholeIdentity) {
    StartLan(100);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    // The mark is taken after connecting, which keeps the lines exchanged while connecting out of
    // the comparison. The four queries must then appear in exactly this order.
    const size_t mark = peer.Transcript().size();
    ASSERT_TRUE(QueryInstrumentVersions(state));
    EXPECT_EQ(LinesFrom(mark), (std::vector<std::string>{"Info:IndivData?", "Info:GetVer:SW?", "Info:GetVer:FPGAFW?",
                                                         "Info:TCPIP:GETMAC?"}));
    EXPECT_EQ(Id().Model, 1);
    EXPECT_EQ(state.Core.Identity.ModelCode, 1);
    EXPECT_EQ(Id().Year, 2019);
    EXPECT_EQ(Id().Month, 5);
    EXPECT_EQ(Id().Day, 12);
    EXPECT_EQ(Id().SerNo, "AB 123");
    EXPECT_EQ(Id().FW_Ver.VerNo, (std::array<int16_t, 4>{4, 2, 2, 6}));
    EXPECT_EQ(Id().FPGAVer.VerNo, (std::array<int16_t, 4>{1, 5, -1, -1}));
    EXPECT_EQ(Id().MAC_Address, (TMACAdr{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(IdentityOverLinkTest, OneChannelModelAsksNoMacAndUnknownCodeIsReported) {
    // The answer holds the flash code, year, month, day and serial number, separated by blanks.
    peer.SetAnswer("Info:IndivData?", "404400 2020 1 2 X");
    UseFakeUsb();
    ASSERT_EQ(ConnectOverUsb(), crConnected);
    ASSERT_TRUE(QueryInstrumentVersions(state));
    EXPECT_EQ(Id().Model, tou_TS4044);
    EXPECT_EQ(peer.Count("Info:TCPIP:GETMAC?"), 0);
    // An unknown code does not make the query fail. The model becomes 0 and the user gets a
    // message with the code in it.
    peer.SetAnswer("Info:IndivData?", "123 2020 1 2 X");
    ASSERT_TRUE(QueryInstrumentVersions(state));
    EXPECT_EQ(Id().Model, 0);
    EXPECT_EQ(dialogs.messages.back(),
              "Add please the new Device's ModelFlashCode 123 in function ModelFlashCodeToModel");
}

TEST_F(IdentityOverLinkTest, MalformedFieldsStayZero) {
    // The year and month cannot be used, and the day and serial number are absent. The flash code
    // is still taken, giving model 3, and the query still succeeds.
    peer.SetAnswer("Info:IndivData?", "580416 99999 x");
    UseFakeUsb();
    ASSERT_EQ(ConnectOverUsb(), crConnected);
    ASSERT_TRUE(QueryInstrumentVersions(state));
    EXPECT_EQ(Id().Model, 3);
    EXPECT_EQ(Id().Year, 0);
    EXPECT_EQ(Id().Month, 0);
    EXPECT_EQ(Id().Day, 0);
    EXPECT_EQ(Id().SerNo, "");
}

TEST_F(IdentityOverLinkTest, NoAnswerFailsAndAdoptsNothing) {
    UseFakeUsb();
    ASSERT_EQ(ConnectOverUsb(), crConnected);
    ASSERT_TRUE(QueryInstrumentVersions(state));
    // A copy is needed here because Id() returns a reference that would follow the later queries.
    const TInstrumentIdentity before = Id();

    // The queries are silenced one after another in the order in which they are sent, so each call
    // gets one step further before it fails.
    Fault("Info:IndivData?", peer::TFault::Silence);
    EXPECT_FALSE(QueryInstrumentVersions(state));  // "Timeout"
    Fault("Info:GetVer:SW?", peer::TFault::Silence);
    EXPECT_FALSE(QueryInstrumentVersions(state));
    EXPECT_EQ(Id().FW_Ver.Name, before.FW_Ver.Name);
    EXPECT_EQ(Id().FW_Ver.VerNo, before.FW_Ver.VerNo);
    Fault("Info:GetVer:FPGAFW?", peer::TFault::Silence);
    EXPECT_FALSE(QueryInstrumentVersions(state));
    EXPECT_EQ(Id().FPGAVer.VerNo, before.FPGAVer.VerNo);
    // The MAC address is the exception: without an answer the query still succeeds and the address
    // is the same as before. That success also shows that the earlier faults no longer act.
    Fault("Info:TCPIP:GETMAC?", peer::TFault::Silence);
    EXPECT_TRUE(QueryInstrumentVersions(state));
    EXPECT_EQ(Id().MAC_Address, before.MAC_Address);
}

TEST_F(IdentityOverLinkTest, LanDisconnectFails) {
    StartLan(101);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    Fault("Info:IndivData?", peer::TFault::Silence);
    EXPECT_FALSE(QueryInstrumentVersions(state));
    // Over LAN the same silence also leaves a communication error in the state, in addition to the
    // false result.
    EXPECT_TRUE(IsCommError(state));
}

TEST(MainCaption, FromTheModelAndTheLanguage) {
    TProgramState st;
    // Only one key is translated and any other comes back unchanged, so "Oscilloscope" in the
    // caption proves that the text was looked up under this key.
    st.Env().LanguageText = [](const std::string& k) { return k == "KRV_Oscilloscope" ? "Oscilloscope" : k; };
    st.Core.Identity.ModelCode = tou_TS5045;
    EXPECT_EQ(BuildMainCaption(st),
              "   Tavik IV    TavikScope 5045    Oscilloscope    5 GHz   12-bit ADC   500 MS/s RT   1 TS/s ET");
    st.Core.Identity.ModelCode = 0;
    EXPECT_EQ(BuildMainCaption(st), "   Tavik IV    TavikScope Задайте сначала модель!    Oscilloscope    ???");
}

}  // namespace
}  // namespace zs::test
