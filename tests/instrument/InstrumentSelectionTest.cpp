/*
 * Checks how the program settles which instrument to use: specifiers are parsed, the stored choice
 * and the address list are read from the configuration file, and the command line may override
 * both. BuildInstrumentList turns these into a list and a current entry, and the connecting
 * functions then take the lock, open the link and fall back to the simulated instrument where
 * allowed. SelectionTest gives each test a temporary folder that holds both the configuration file
 * and the locks. The last tests reach the same state through remote commands and the start-up
 * switches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>

#include "common/IniFileDot.h"
#include "instrument/InstrumentLock.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/TextProtocol.h"
#include "peer/PeerFixture.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Matching is by exact case, so "usb" is as unknown as "Whatever", and both become Demo. A LAN
// specifier with a malformed address throws instead, so a mistyped address does not silently turn
// into the simulated instrument.
TEST(InstrumentSpecifier, ParsesEveryKindOfSpecifier) {
    struct Case {
        const char* text;
        const char* intf;
        const char* addr;
    };
    for (const Case& c :
         {Case{"USB", "USB", ""}, Case{"AutoDetect", "AutoDetect", ""}, Case{"LAN_IP=127.0.0.9", "LAN", "127.0.0.9"},
          Case{"Demo", "Demo", ""}, Case{"usb", "Demo", ""}, Case{"Whatever", "Demo", ""}}) {
        const TInstrument i = ParseInstrumentSpecifier(c.text);
        EXPECT_EQ(i.INTF, c.intf) << c.text;
        EXPECT_EQ(i.Addr, c.addr) << c.text;
    }
    EXPECT_EQ(InstrumentSpecifier({"LAN", "10.1.2.3"}), "LAN_IP=10.1.2.3");
    EXPECT_THROW(ParseInstrumentSpecifier("LAN_IP=abc"), std::runtime_error);
    // Digits and dots are not enough: 300 does not fit in one byte of an IPv4 address.
    EXPECT_THROW(ParseInstrumentSpecifier("LAN_IP=300.1.1.1"), std::runtime_error);
}

TEST(InstrumentSpecifier, CommandLineNamesAnEntryOfTheList) {
    const std::vector<TInstrument> list{{"USB", ""}, {"LAN", "192.168.0.221"}, {"Demo", ""}};
    TInstrument found;
    // An argument that names no instrument, such as "-", is passed over and the search goes on to
    // the next.
    ASSERT_TRUE(FindStartupInstrumentInCommandLine({"-", "LAN_IP=192.168.0.221"}, list, found));
    EXPECT_EQ(found.Addr, "192.168.0.221");
    // Here the case does not matter, unlike in ParseInstrumentSpecifier: "demo" finds the entry
    // "Demo".
    ASSERT_TRUE(FindStartupInstrumentInCommandLine({"demo"}, list, found));
    EXPECT_EQ(found.INTF, "Demo");
    // A well-formed address is not enough; it must already be in the list.
    EXPECT_FALSE(FindStartupInstrumentInCommandLine({"LAN_IP=10.0.0.1"}, list, found));
    EXPECT_FALSE(FindStartupInstrumentInCommandLine({"-"}, list, found));
    EXPECT_FALSE(FindStartupInstrumentInCommandLine({}, list, found));
}

class SelectionTest : public test::PeerFixture {
protected:
    // The folders are set first because both the directory and the configuration path are derived
    // from them. The locks go to the temporary folder as well, so they cannot clash with a copy of
    // the program running on the same machine.
    SelectionTest() {
        state.Core.Folders = MakeUserDataFolders(dir.Path() + "/data", dir.Path() + "/prog");
        state.Instrument.Selection.Lock.Folder = dir.Path();
        std::filesystem::create_directories(state.Core.Folders[OthersFolder]);
        ini = SystemConfigurationPath(state);
    }
    TempDir dir;
    std::string ini;
};

TEST_F(SelectionTest, StoredChoiceAndLanList) {
    // No configuration file has been written yet, so these are the defaults.
    EXPECT_EQ(ReadStartupInstrumentChoice(ini), "AutoDetect");
    EXPECT_EQ(ReadLanInstrumentList(ini, false), std::vector<std::string>{"192.168.0.221"});
    // With true the default comes back as its raw text in a single entry, not as an address.
    EXPECT_EQ(ReadLanInstrumentList(ini, true), std::vector<std::string>{kDefaultLanListText});
    // An unknown word in the file reads back as Demo, while a missing entry, as above, reads as
    // AutoDetect.
    WriteStartupInstrumentChoice(ini, "Nonsense");
    EXPECT_EQ(ReadStartupInstrumentChoice(ini), "Demo");
    WriteStartupInstrumentChoice(ini, "LAN_IP=127.0.0.7");
    WriteLanInstrumentList(ini, {"127.0.0.7", "127.0.0.8"});
    EXPECT_EQ(ReadLanInstrumentList(ini, false), (std::vector<std::string>{"127.0.0.7", "127.0.0.8"}));

    BuildInstrumentList(state, false);
    // The four entries are USB, the two stored addresses and Demo.
    ASSERT_EQ(state.Instrument.Selection.List.size(), 4u);
    EXPECT_EQ(InstrumentSpecifier(state.Instrument.Selection.Current), "LAN_IP=127.0.0.7");
    BuildInstrumentList(state, true);  // Shift held: USB, unless the command line names one
    EXPECT_EQ(state.Instrument.Selection.Current.INTF, "USB");
    // The command line outranks both the Shift key and the stored choice, which names 127.0.0.7.
    state.Instrument.Selection.CommandLine = {"LAN_IP=127.0.0.8"};
    BuildInstrumentList(state, true);
    EXPECT_EQ(state.Instrument.Selection.Current.Addr, "127.0.0.8");
}

// "banana" and "300.1.1.1" are no instruments: they are left out of the list with one stderr line each,
// naming the file; empty entries are skipped without a word.
TEST_F(SelectionTest, AddressesThatAreNotIpv4AreLeftOutWithOneLineEachNamingTheFile) {
    TempDir::WriteFile(ini, "[LAN_Instruments_List]\nIP Addresses=127.0.0.5,banana,300.1.1.1,,127.0.0.7\n");
    testing::internal::CaptureStderr();
    BuildInstrumentList(state, false);
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::string> listed;
    for (const TInstrument& i : state.Instrument.Selection.List) listed.push_back(InstrumentSpecifier(i));
    EXPECT_EQ(listed, (std::vector<std::string>{"USB", "LAN_IP=127.0.0.5", "LAN_IP=127.0.0.7", "Demo"}));
    std::vector<std::string> lines;
    // Splits the captured text at the line ends; b is the start of the current line and e its end.
    for (size_t b = 0, e; (e = err.find('\n', b)) != std::string::npos; b = e + 1)
        lines.push_back(err.substr(b, e - b));
    ASSERT_EQ(lines.size(), 2u) << err;
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(lines[i].find(ini), std::string::npos) << lines[i];
        // The messages come in the order of the entries in the file, so the first names "banana".
        EXPECT_NE(lines[i].find(i == 0 ? "\"banana\"" : "\"300.1.1.1\""), std::string::npos) << lines[i];
    }
    // AutoDetect tries the same list.
    EXPECT_EQ(ReadLanInstrumentList(ini, false), (std::vector<std::string>{"127.0.0.5", "127.0.0.7"}));
}

// A configuration file that is no ini text is said once on stderr, naming it, and the defaults stand in;
// a missing file is the normal first start and says nothing.
TEST_F(SelectionTest, ADamagedConfigurationFileIsSaidOnceAndTheDefaultsAreUsed) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(4096, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    struct TCase {
        const char* what;
        std::optional<std::string> text;  // none: no file
        int lines;
    };
    const TCase cases[] = {
        {"random bytes", bytes, 1},
        {"a line that does not parse", std::string("[LAN_Instruments_List]\nsome words\n"), 1},
        {"missing", std::nullopt, 0},
        {"sound", std::string("; mine\r\n[Startup Instrument]\r\nInterface=AutoDetect\r\n"), 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the previous case, without which the "missing" case would still find
        // one. Removing a file that does not exist is no error.
        std::filesystem::remove(ini);
        if (c.text) TempDir::WriteFile(ini, *c.text);
        testing::internal::CaptureStderr();
        BuildInstrumentList(state, false);
        const std::string err = testing::internal::GetCapturedStderr();
        // Counting line ends checks that damage is reported once, although both the choice and the
        // address list come from this file.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.lines) << err;
        if (c.lines) {
            EXPECT_NE(err.find(ini + " is damaged"), std::string::npos) << err;
        }
        // The four cases end alike: the sound file names AutoDetect itself, and for the others it
        // is the default.
        EXPECT_EQ(InstrumentSpecifier(state.Instrument.Selection.Current), "AutoDetect");
        // The list is USB, the default LAN address and Demo, so index 1 is the address.
        ASSERT_EQ(state.Instrument.Selection.List.size(), 3u);
        EXPECT_EQ(state.Instrument.Selection.List[1].Addr, "192.168.0.221");
    }
}

TEST_F(SelectionTest, ADamagedStoredChoiceStartsInDemoWithAMessage) {
    // The prefix marks a LAN instrument but the address does not parse, so this is a damaged
    // choice that the user is told of.
    WriteStartupInstrumentChoice(ini, "LAN_IP=nothing");
    BuildInstrumentList(state, false);
    EXPECT_EQ(state.Instrument.Selection.Current.INTF, "Demo");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("LAN_IP=nothing"), std::string::npos);
}

TEST_F(SelectionTest, LockRefusesASecondCopyOnTheSameInstrument) {
    TInstrumentLock other;  // stands for another copy of the program
    // Both locks must use the same folder, otherwise the two copies would not see each other.
    other.Folder = dir.Path();
    std::string error;
    ASSERT_EQ(other.Acquire("USB", error), TInstrumentLock::TResult::Acquired) << error;
    // The specifier is put in upper case, so spellings that differ only in case lead to the same
    // lock.
    EXPECT_EQ(InstrumentLockName("lan_ip=1.2.3.4"), "{4B497963-C83A-414C-BB43-000000005800}LAN_IP=1.2.3.4");

    UseFakeUsb();
    // The lock is tried before the link is opened, which is why the transcript below stays empty.
    EXPECT_EQ(TryConnect(state, {"USB", ""}, true), trInUse);
    EXPECT_TRUE(peer.Transcript().empty());  // the link was not touched
    // Retried quietly it falls back to the simulated instrument; the first try is remembered.
    EXPECT_TRUE(ConnectWithRetries(state, {"USB", ""}, true));
    // The return value is true because Demo was connected; FirstTryResult is the only one of these
    // checks that shows why the wanted instrument was not used.
    EXPECT_EQ(state.Instrument.Selection.FirstTryResult, trInUse);
    EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), "Demo");

    // With dialogs: the first one offers a retry, the second says the instrument may be used by
    // another program, the third ends; each answered "retry" until the program gives up.
    dialogs.answers = {0, 0};
    EXPECT_FALSE(ConnectWithRetries(state, {"USB", ""}, false));
    ASSERT_EQ(dialogs.questions.size(), 3u);
    EXPECT_NE(dialogs.questions[1].find("not used by another SW"), std::string::npos);
    EXPECT_EQ(dialogs.questions[0].find("ZarnScope"), std::string::npos);

    // Once the other copy lets go, the same call connects and the lock passes to this program.
    other.Release();
    EXPECT_EQ(TryConnect(state, {"USB", ""}, true), trConnected);
    EXPECT_TRUE(state.Instrument.Selection.Lock.Held());
}

TEST_F(SelectionTest, CommandLineLanInstrumentAgainstTheEmulator) {
    StartLan(121);
    // The address has to be in the list, because the command line can only pick a listed entry.
    // The stored choice is Demo, so a LAN result can come from nowhere but the command line.
    WriteLanInstrumentList(ini, {server->Address()});
    WriteStartupInstrumentChoice(ini, "Demo");
    state.Instrument.Selection.CommandLine = {"LAN_IP=" + server->Address()};
    BuildInstrumentList(state, false);
    ASSERT_EQ(state.Instrument.Selection.Current.INTF, "LAN");
    ASSERT_TRUE(SwitchToInstrument(state, true, state.Instrument.Selection.Current));
    EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), "LAN");
    EXPECT_EQ(state.Instrument.Selection.FirstTryResult, trConnected);
    EXPECT_TRUE(state.Instrument.Selection.Lock.Held());
    // The lock carries the address, so two copies can work side by side with different LAN
    // instruments.
    EXPECT_NE(state.Instrument.Selection.Lock.Path().find("LAN_IP=" + server->Address()), std::string::npos);
}

TEST_F(SelectionTest, AutoDetectTakesTheFirstAddressThatAnswers) {
    StartLan(122);
    WriteLanInstrumentList(ini, {"127.0.0.123", server->Address()});  // nobody listens on the first
    // Shortens the wait for the address where nobody listens, which is tried before the one that
    // answers.
    state.Instrument.Timeouts.LanConnectMs = 300;
    ASSERT_EQ(TryCandidates(state, {"AutoDetect", ""}, true), trConnected);
    // The current entry becomes the instrument found and no longer says AutoDetect.
    EXPECT_EQ(state.Instrument.Selection.Current.INTF, "LAN");
    EXPECT_EQ(state.Instrument.Selection.Current.Addr, server->Address());
}

TEST_F(SelectionTest, RemoteInstrCommands) {
    RegisterInstrCommands(state);
    BuildInstrumentList(state, false);  // USB, the default LAN address, Demo
    state.Instrument.Selection.Current = {"Demo", ""};
    DefineInterface(state, "Demo");
    state.Root().Exec("Header OFF");
    // The leading space belongs to the answer even with headers off, and some of the other answers
    // have none, so the texts are compared exactly.
    EXPECT_EQ(state.Root().Exec("INSTR:List:Count?"), " 3");
    // Units count from 0: USB is 0, the LAN address 1 and Demo 2, so 7 is refused.
    EXPECT_EQ(state.Root().Exec("INSTR:List:Unit? 1"), "LAN_IP=192.168.0.221");
    EXPECT_EQ(state.Root().Exec("INSTR:List:Unit? 7"), " BAD PARAMETER 7");
    EXPECT_EQ(state.Root().Exec("INSTR:Current:Get?"), "Demo");
    EXPECT_EQ(state.Root().Exec("INSTR:Current:Set? 2"), " OK");  // already the current one
    EXPECT_EQ(state.Root().Exec("INSTR:Current:Set? 99"), " BAD SPECIFIER OF THE INSTRUMENT \"99\"");
    EXPECT_EQ(state.Root().Exec("INSTR:GUIReady?"), "OFF");
    SetGuiReady(state, true);
    EXPECT_EQ(state.Root().Exec("INSTR:GUIReady?"), "ON");
    // Once the interface is reported ready, the automatic calibration timer must be running.
    EXPECT_TRUE(MainTimerEnabled(state, mtAutoCal));
}

TEST_F(SelectionTest, EmbeddingMarksAStartByARemoteClient) {
    EXPECT_FALSE(IsStartedByComClient(state));
    // COM starts a local server with the switch -Embedding; here it is found in lower case and
    // behind another argument.
    state.Instrument.Selection.CommandLine = {"Demo", "-embedding"};
    EXPECT_TRUE(IsStartedByComClient(state));
    // With true as the last argument the search is stricter: the case has to match, and a switch
    // that follows "Demo" is not found.
    EXPECT_TRUE(FindCommandLineSwitch({"-Embedding"}, "-Embedding", true));
    EXPECT_FALSE(FindCommandLineSwitch({"-embedding"}, "-Embedding", true));
    EXPECT_FALSE(FindCommandLineSwitch({"Demo", "-Embedding"}, "-Embedding", true));
}

}  // namespace
}  // namespace zs
