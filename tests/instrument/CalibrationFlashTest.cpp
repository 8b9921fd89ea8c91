// The calibration flash modules: demo mode reads and writes "CalibrImit.ini"; with the emulated
// instrument (LAN on 127.0.0.165..168) the values come from the module queries, and a read that fails
// keeps every value the module held.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/IniFileDot.h"
#include "core/ModelTable.h"
#include "instrument/CalibrationFlash.h"
#include "instrument/SimInstrument.h"
#include "peer/PeerFixture.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

// Every test gets its own temporary user folders, so a demo file written by one test can't supply
// values to another. The model is set in the constructor because the key list of a module depends
// on it.
class CalibrationFlashTest : public PeerFixture {
protected:
    CalibrationFlashTest() {
        state.Core.Folders = MakeUserDataFolders(dir.Path());
        std::filesystem::create_directories(state.Core.Folders[OthersFolder]);
        UseModel(tou_H5804_05);
    }
    // The model code goes in first, because SetModelTables receives only the state and has to find
    // the code there.
    void UseModel(int code) {
        state.Core.Identity.ModelCode = static_cast<uint8_t>(code);
        SetModelTables(state);
    }
    int Count(int module, const std::string& suffix) {
        int n = 0;
        // The length is compared first because the subtraction is unsigned: for a key shorter than
        // the suffix it would wrap to a huge position, and compare would throw.
        for (const TFlashKey& k : FlashModuleKeys(state, module))
            if (k.Key.size() >= suffix.size() &&
                k.Key.compare(k.Key.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        return n;
    }
    TCalibrationFlashState& flash() { return state.Instrument.Flash; }
    TempDir dir;
};

TEST_F(CalibrationFlashTest, KeysFollowTheModelsChannels) {
    // Each channel has three OffstZero keys, one of them being Ch2:Middle:OffstZero, but a single
    // trigger level. Four channels therefore give 12 and 4.
    EXPECT_EQ(Count(camVertical, "OffstZero"), 4 * 3);
    EXPECT_EQ(Count(camVertical, "TrigLevel:Zero"), 4);
    UseModel(tou_H5801_05);  // one channel: Ch1, and the trigger input's level
    EXPECT_EQ(Count(camVertical, "OffstZero"), 3);
    std::vector<std::string> trig;
    for (const TFlashKey& k : FlashModuleKeys(state, camVertical))
        if (k.Key.find("TrigLevel:Zero") != std::string::npos) trig.push_back(k.Key);
    EXPECT_EQ(trig, (std::vector<std::string>{"Ch1:TrigLevel:Zero", "Ch4:TrigLevel:Zero"}));
}

TEST_F(CalibrationFlashTest, DemoWithoutAFileTakesTheDefaultsAndAWriteCreatesTheSections) {
    ReadAllFlashModules(state);
    EXPECT_EQ(GetFlashValue(state, camVertical, "Ch2:Middle:OffstZero"), 32768);
    EXPECT_EQ(GetFlashValue(state, camTB, "Interp:HighLvl"), 50000);
    EXPECT_EQ(GetFlashValue(state, camCalibrator, "Ch1:VoltageCode"), 44444);
    EXPECT_TRUE(flash().FineTimeTable.empty());  // FineDTime0 defaults to the end mark
    // Setting a value only marks the module as changed. The file is written by the store below,
    // which also clears the mark.
    SetFlashValue(state, camCalibrator, "OutCal1V", 60000);
    EXPECT_TRUE(AnyFlashModuleChanged(state));
    StoreChangedFlashModules(state, camAll, fcCalibre);
    EXPECT_FALSE(AnyFlashModuleChanged(state));
    TMemIniFile_Dot ini(FlashDemoFilePath(state));
    const std::string section = FlashDemoSection(state, camCalibrator, fcCalibre);
    EXPECT_EQ(section, GetModelNameStr(tou_H5804_05, false) + "-Flash:Calibrat:Calibre");
    EXPECT_EQ(ini.ReadInteger(section, "OutCal1V", 0), 60000);
    // InstallCDR was never set here, so finding it in the file shows that the store writes the
    // module's other values too, not just the edited one. The fallback passed to the read is
    // empty, so a missing key would fail the check.
    EXPECT_EQ(ini.ReadString(section, "InstallCDR", ""), "Off");
}

// A real value of the demo file is a number with "." as its only decimal separator: "1,5" is no number
// and reads as 0 with the three falling tones, not as the key's default; "DefaultValue" and a missing key
// give the default.
TEST_F(CalibrationFlashTest, ADemoValueThatIsNoNumberReadsAsZeroWithThreeTones) {
    // Each case puts one text under Ch1:Full:OffstGain and reads the whole module. The read
    // succeeds even when the text is no number, so the value and the tones are what tell the cases
    // apart.
    const std::string section = FlashDemoSection(state, camVertical, fcCalibre);
    const std::vector<std::pair<int, int>> threeTones = {{2300, 1000}, {2000, 1000}, {1800, 1000}};
    const struct {
        const char* Text;  // nullptr: the key is missing
        double Value;
        bool Tones;
    } cases[] = {
        {"1.5", 1.5, false}, {"101.25", 101.25, false},    {"1,5", 0, true},      {"100,0", 0, true}, {"abc", 0, true},
        {"", 0, true},       {"DefaultValue", 100, false}, {nullptr, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text ? c.Text : "(missing)");
        // Removing the file keeps the previous case's text out of this one. In the last case
        // nothing is written afterwards, so the file itself is absent and the default of 100 is
        // expected.
        std::filesystem::remove(FlashDemoFilePath(state));
        if (c.Text) {
            TMemIniFile_Dot ini(FlashDemoFilePath(state));
            ini.WriteString(section, "Ch1:Full:OffstGain", c.Text);
            ini.UpdateFile();
        }
        // The recorded tones pile up from case to case. The comparison is exact, so one bad value
        // must sound the three tones once and the keys missing from the file must stay silent.
        dialogs.tones.clear();
        ASSERT_TRUE(ReadFlashModule(state, camVertical, fcCalibre));
        EXPECT_EQ(GetFlashValue(state, camVertical, "Ch1:Full:OffstGain"), c.Value);
        const std::vector<std::pair<int, int>> none;
        EXPECT_EQ(dialogs.tones, c.Tones ? threeTones : none);
        EXPECT_EQ(GetFlashValue(state, camVertical, "Ch1:Middle:OffstGain"), 100) << "the other values are read";
    }
}

// The simulated instrument's interpolator counts inverted: reading the demo file must leave the program's
// interpolator counting the same way, whatever the file says, or every equivalent-time burst lands mirrored.
TEST_F(CalibrationFlashTest, DemoKeepsTheInterpolatorInvertedAsTheSimulatedInstrumentCounts) {
    {
        TMemIniFile_Dot ini(FlashDemoFilePath(state));
        ini.WriteString(FlashDemoSection(state, camTB, fcCalibre), "Interp:Inversion", "Off");
        ini.UpdateFile();
    }
    // The second pass checks that reading again, with the inversion already set, neither toggles
    // it nor takes the Off from the file.
    for (int pass = 0; pass < 2; ++pass) {
        ReadAllFlashModules(state);
        EXPECT_TRUE(state.Instrument.Acq.Interpolator.Inversion) << pass;
        // Compared with the simulator's own default as well as with true, so a change of that
        // default alone fails here instead of leaving the two sides counting in opposite
        // directions.
        EXPECT_EQ(state.Instrument.Acq.Interpolator.Inversion, TSimServiceSettings{}.InterpInversion);
    }
}

TEST_F(CalibrationFlashTest, TheFineTimeTableEndsAtItsFirstEndMark) {
    const std::string section = FlashDemoSection(state, camTB, fcCalibre);
    {
        TMemIniFile_Dot ini(FlashDemoFilePath(state));
        // The table holds half-precision numbers stored as integers. Five valid entries stand
        // before the end mark and one more valid entry after it, so a reader that merely skipped
        // the mark would return 6 entries instead of 5.
        for (int i = 0; i < 5; ++i) ini.WriteInteger(section, "FineDTime" + std::to_string(i), SingleToHalf(0.5f));
        ini.WriteInteger(section, "FineDTime5", 65535);
        ini.WriteInteger(section, "FineDTime6", SingleToHalf(0.5f));
        ini.UpdateFile();
    }
    ASSERT_TRUE(ReadFlashModule(state, camTB, fcCalibre));
    EXPECT_EQ(flash().FineTimeTable.size(), 5u);
    EXPECT_DOUBLE_EQ(HalfToSingle(SingleToHalf(0.5f)), 0.5);
    // 65535 has all exponent bits set and a nonzero fraction, which makes it a NaN in half
    // precision, so it can't collide with a real time. 65504 is the largest finite half and must
    // still count as a number.
    EXPECT_TRUE(HalfIsInfOrNaN(65535));
    EXPECT_FALSE(HalfIsInfOrNaN(SingleToHalf(65504.0f)));
}

TEST_F(CalibrationFlashTest, TheInstrumentsValuesAreReadAndAFailedReadKeepsTheOldOnes) {
    StartLan(165);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    // The answer to the Read query decides whether the values are asked for at all: 3 lets the
    // reading go on, while the 0 used in the next test ends it as a failure.
    peer.SetAnswer("Flash:Calibrat:Calibre:Read?", "3");
    peer.SetAnswer("Flash:Calibrat:CalVoltage?", "0.2");
    peer.SetAnswer("Flash:Calibrat:OutCal1V?", "61000");
    peer.SetAnswer("Flash:Calibrat:InstallCDR?", "ON");
    ASSERT_TRUE(ReadFlashModule(state, camCalibrator, fcCalibre));
    EXPECT_DOUBLE_EQ(GetFlashValue(state, camCalibrator, "CalVoltage"), 0.2);
    EXPECT_EQ(GetFlashValue(state, camCalibrator, "OutCal1V"), 61000);
    EXPECT_EQ(GetFlashValue(state, camCalibrator, "InstallCDR"), 1);

    // Now a value comes back as the error value and another not at all: the module keeps what it had.
    struct Case {
        const char* query;
        peer::TFault kind;
        const char* text;
    } cases[] = {{"Flash:Calibrat:OutCalZero?", peer::TFault::Replace, "-2147483647"},
                 {"Flash:Calibrat:OutCalZero?", peer::TFault::Replace, "garbage"},
                 {"Flash:Calibrat:OutCalZero?", peer::TFault::Silence, ""}};
    // The instrument now reports a different voltage, which exposes a partial update: if a failed
    // read took over the values that did arrive, 0.9 would replace 0.2.
    peer.SetAnswer("Flash:Calibrat:CalVoltage?", "0.9");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dialogs.messages.clear();
        Fault(c.query, c.kind, c.text);
        // Taken just before the read, so the successful read above, which did ask for OutCal1V, is
        // left out of the line checks below.
        const size_t before = peer.Transcript().size();
        EXPECT_FALSE(ReadFlashModule(state, camCalibrator, fcCalibre));
        EXPECT_DOUBLE_EQ(GetFlashValue(state, camCalibrator, "CalVoltage"), 0.2);  // not the new 0.9
        EXPECT_EQ(GetFlashValue(state, camCalibrator, "OutCal1V"), 61000);
        // The reading stopped at the failed value and nothing was sent back.
        for (const auto& l : LinesFrom(before)) {
            EXPECT_EQ(l.find("OutCal1V"), std::string::npos) << l;
            EXPECT_EQ(l.find(":Write"), std::string::npos) << l;
        }
        ASSERT_FALSE(dialogs.messages.empty());
        EXPECT_EQ(dialogs.messages.back().rfind("Calibrator - ", 0), 0u) << dialogs.messages.back();
        // The error state and the injected fault are both removed before the query below, as
        // either could carry this case's failure into the next one.
        ClearCommError(state);
        peer.ClearFaults();
        // The link is in step again for the next case.
        TryQueryInt(state, "Test:Sync", 0, false, false);
    }
}

TEST_F(CalibrationFlashTest, UnreadableCalibrationMemoryTakesNoDemoValues) {
    {
        TMemIniFile_Dot ini(FlashDemoFilePath(state));
        // 777 stands only in the demo file and 5 only in the program. Finding 5 after the failed
        // read shows that the module neither fell back to the file nor reset the value.
        ini.WriteInteger(FlashDemoSection(state, camVertical, fcCalibre), "StrobWidth", 777);
        ini.UpdateFile();
    }
    StartLan(166);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    peer.SetAnswer("Flash:Vertical:Calibre:Read?", "0");
    SetFlashValue(state, camVertical, "StrobWidth", 5);
    EXPECT_FALSE(ReadFlashModule(state, camVertical, fcCalibre));
    EXPECT_EQ(GetFlashValue(state, camVertical, "StrobWidth"), 5);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().rfind("Vertical - Error Reading of Calibration memory!", 0), 0u);
    EXPECT_EQ(peer.Count("Flash:Vertical:StrobWidth"), 0);
}

TEST_F(CalibrationFlashTest, WriteAnswersNameTheModule) {
    StartLan(167);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    // An answer of 1 still counts as a successful write but leaves a warning that names the
    // module, while 3 succeeds without a message. Only the missing answer further down makes the
    // write fail.
    peer.SetAnswer("Flash:Vertical:Calibre:Write?", "1");
    peer.SetAnswer("Flash:TB:Calibre:Write?", "3");
    EXPECT_TRUE(WriteFlashModule(state, camVertical, fcCalibre));
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back(), "Vertical Stored only into FAT1");
    // Cleared so that the warning from the vertical module isn't taken for one from the time base.
    dialogs.messages.clear();
    EXPECT_TRUE(WriteFlashModule(state, camTB, fcCalibre));
    EXPECT_TRUE(dialogs.messages.empty());
    Fault("Flash:Calibrat:Calibre:Write?", peer::TFault::Silence);
    // The edit marks the module as changed before the write is tried. Without it the check that
    // the mark survives a failed write would have nothing to find.
    SetFlashValue(state, camCalibrator, "OutCalZero", 1);
    EXPECT_FALSE(WriteFlashModule(state, camCalibrator, fcCalibre));
    EXPECT_TRUE(AnyFlashModuleChanged(state));  // not stored: still to be stored
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages.back().rfind("Calibrator - not stored", 0), 0u);
}

}  // namespace
}  // namespace zs::test
