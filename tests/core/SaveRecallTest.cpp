/*
 * Drives saving and recalling of setups, waveforms and memory records against a simulated "Demo"
 * instrument, with user folders in a temporary directory and dialogs replaced by a recording fake.
 * Most tests set values that differ from the factory ones, save or plant a file, change the values
 * again, recall, and then read the result back through queries. Commands come in by several routes
 * (`exec`, `ExecRemoteCommand`, `RunSideCommand` and direct calls), because a failure is a thrown
 * reason for a remote client but a message box or a hint for the user. Files on disk,
 * `dialogs.messages`, the hint list and `LastSetupFaults` are the other evidence. GoogleTest
 * builds a new fixture for each test, so the order of tests does not matter, while the order of
 * commands inside one often does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "common/Assert.h"
#include "common/TextUtil.h"
#include "framework/HandlerKinds.h"
#include "instrument/TextProtocol.h"
#include "program/MainWindowMenus.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/WaveformSaveRecall.h"
#include "support/FakeDialogs.h"
#include "support/SettingsFixture.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Brings up enough of the program for commands to run: dialogs and folders first, then hooks,
// languages and settings, then the interface of the simulated unit. The factory setup is saved
// last because it is a snapshot of the values present at that moment. Anything that changes a
// setting before that save changes what the factory recalls in these tests bring back.
class SaveRecallTest : public test::SettingsFixture {
protected:
    SaveRecallTest() {
        state.Env().Dialogs = &dialogs;
        state.Core.Folders = MakeUserDataFolders(dir.Path() + "/data", dir.Path() + "/prog");
        CreateUserDataFolders(state.Core.Folders);
        // A copy, not a reference: a remote name such as "sub/x" moves the setup folder held in
        // the state, while `setupPath` goes on pointing to the original one. Several tests compare
        // the two.
        setupFolder = state.Core.Folders[SetupFilesFolder];
        state.Core.Language.Config.OthersFolder = state.Core.Folders[OthersFolder];
        InstallModuleHooks(state);
        InitLanguages(state);
        RegisterAllSettings(state);
        state.Instrument.Selection.Current = {"Demo", ""};
        DefineInterface(state, "Demo");
        QueryInstrumentVersions(state);    // the simulated unit's model
        // The second argument picks the built-in setup: 1 is the factory setup here, and the tests
        // below use 0 for the user default and 2 for the power-off setup.
        SaveSetupOfKind(state, 1, false);  // the factory setup: the state after registration
        headerOff();
    }
    // Joins without a separator, so it relies on the folder string ending in a slash.
    std::string setupPath(const std::string& name) { return setupFolder + name; }
    TSaveRecallState& sr() { return state.Core.SaveRecall; }
    // Both settings in one string, so that one comparison shows a half-done undo or recall. The
    // factory state reads "BINARY MANUAL".
    std::string formats() { return exec("Save:Disk:FileFormat?") + " " + exec("Save:Disk:NameMode?"); }
    // What a remote client reads after "ERROR: ", or "" when the command went through.
    std::string remoteError(const std::string& line) {
        // Catches `std::runtime_error` and what derives from it; an exception of another kind
        // passes through and fails the test, instead of being taken for an answer to the client.
        try {
            ExecRemoteCommand(state, line);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    }

    TempDir dir;
    test::FakeDialogs dialogs;
    std::string setupFolder;
};

TEST_F(SaveRecallTest, SetupFileRoundTrip) {
    // Three values away from the factory state, so that a recall which did nothing could not pass
    // for a good one.
    exec("Save:Disk:FileFormat Verbose;:Save:Disk:NameMode Auto;:Save:M3:Visible On");
    const std::string f = setupPath("a.set");
    ASSERT_TRUE(SaveSetupFile(state, f, true));
    const std::string text = TempDir::ReadFile(f);
    // `rfind` with position 0 can match only at the very start, which makes it a "starts with"
    // test. The signature has to be the first line, ended by CR LF.
    EXPECT_EQ(text.rfind("Signature = 2.2.1\r\n", 0), 0u) << text;
    // M1 was not touched above, yet its line is present: the file also holds settings that still
    // have their initial value.
    EXPECT_NE(text.find("\r\nSave:M1:Visible OFF\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Save:Setup:FileName"), std::string::npos);  // a string command is no setting
    EXPECT_EQ(text.find("*RunControl"), std::string::npos);

    // Moves the three settings off the saved values before loading, so that what the queries
    // return must have come from the file.
    exec("Save:Disk:FileFormat YOnly;:Save:Disk:NameMode Manual;:Save:M3:Visible Off");
    ASSERT_TRUE(LoadSetupFile(state, f, true));
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "VERBOSE");
    EXPECT_EQ(exec("Save:Disk:NameMode?"), "AUTO");
    EXPECT_EQ(exec("Save:M3:Visible?"), "ON");
    EXPECT_TRUE(sr().LastSetupFaults.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

// A setup save the user or a remote client asks for says on the status line which file it wrote (the
// default setup is overwritten without a question); one that failed says why and nothing of a save.
TEST_F(SaveRecallTest, ASetupSaveSaysOnTheStatusLineWhichFileItWrote) {
    const std::string deflt = GetDefaultSetupFileName(state);
    // Text of the newest hint. With no hints there is no last index to read, so the empty string
    // stands in.
    auto top = [this] { return state.Core.Hints.Count() ? state.Core.Hints.Text(state.Core.Hints.Count() - 1) : ""; };
    // The default setup cannot be written where a folder stands in its place.
    fs::create_directories(deflt);
    // The command returns true although the save fails: the result does not tell whether a file
    // was written. The failure shows in the message box, and no "saved" hint may follow it.
    ASSERT_TRUE(RunSideCommand(state, "Save:Setup:SvAsDefault"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find(deflt), std::string::npos) << dialogs.messages[0];
    EXPECT_EQ(top().find(" saved in file "), std::string::npos) << top();
    // Removes the empty folder again; otherwise the first two cases below could not write the
    // default setup either.
    fs::remove(deflt);
    dialogs.messages.clear();

    // Plays a user who picks bench.set and confirms. The "Save Setup..." menu case gets its file
    // name from here.
    sr().Hooks.RunSaveDialog = [this](const TFileDialogSpec&, std::string& path, int& filter) {
        path = setupPath("bench.set");
        filter = 1;
        return true;
    };
    struct TCase {
        const char* Name;
        std::function<void()> Save;
        std::string File;
        const char* What;
    };
    // "Save:Setup:Save" appears twice on purpose: run as a side command it takes the name from the
    // dialog, run by a remote client it uses the name set by "Save:Setup:FileName" just before.
    const TCase cases[] = {
        {"File > Setups > Save as Default Setup", [this] { RunSideCommand(state, "Save:Setup:SvAsDefault"); }, deflt,
         "Default setup"},
        {"the Default Setup button's Save as Default", [this] { exec("*DefSetup SaveAsDef"); }, deflt, "Default setup"},
        {"File > Setups > Save Setup...", [this] { RunSideCommand(state, "Save:Setup:Save"); }, setupPath("bench.set"),
         "Setup"},
        {"a remote client", [this] { ExecRemoteCommand(state, "Save:Setup:FileName remote1;:Save:Setup:Save"); },
         setupPath("remote1.set"), "Setup"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Two cases write the same default setup file, so a leftover from the first would hide a
        // failure of the second.
        fs::remove(c.File);
        c.Save();
        EXPECT_TRUE(fs::exists(c.File));
        EXPECT_EQ(top(), std::string(c.What) + " saved in file " + c.File);
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SaveRecallTest, OnlyTheExactSignatureIsAccepted) {
    const std::string f = setupPath("b.set");
    // The single blank after "2.2.1" is enough to refuse the file. The format staying at BINARY
    // shows that no line behind the bad signature was applied.
    TempDir::WriteFile(f, "Signature = 2.2.1 \r\nSave:Disk:FileFormat Verbose\r\n");
    EXPECT_FALSE(LoadSetupFile(state, f, true));
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "BINARY");
    EXPECT_TRUE(dialogs.messages.empty());  // no message for a file that is no setup
    // An absent file is treated differently from a foreign one: with the same arguments it does
    // bring a message, and the message names the file.
    EXPECT_FALSE(LoadSetupFile(state, setupPath("missing.set"), true));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("missing.set"), std::string::npos) << dialogs.messages[0];
}

TEST_F(SaveRecallTest, BadLinesAreReportedAndSkippedAndTheRestIsApplied) {
    const std::string f = setupPath("c.set");
    TempDir::WriteFile(f,
                       "Signature = 2.2.1\r\nSave:Disk:FileFormat Verbose\r\nNo:Such:Setting 3\r\n;\r\n"
                       "Save:Disk:NameMode Auto\r\n");
    // Skipped lines do not make the load fail: it returns true, and the faults have to be read
    // from `LastSetupFaults`.
    ASSERT_TRUE(LoadSetupFile(state, f, true));
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "VERBOSE");
    EXPECT_EQ(exec("Save:Disk:NameMode?"), "AUTO");  // after the line that raised
    ASSERT_EQ(sr().LastSetupFaults.size(), 2u);
    EXPECT_NE(sr().LastSetupFaults[0].find("line 3: \"No:Such:Setting 3\""), std::string::npos);
    EXPECT_NE(sr().LastSetupFaults[1].find("line 4: \";\""), std::string::npos);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("2 line(s) could not be applied"), std::string::npos);
    // The flag must be back at 0 even though lines raised on the way through the file.
    EXPECT_EQ(state.Env().RestoreFlag, 0);

    // A recall shows no dialog: the fault goes to an error hint instead, and the recall goes on.
    dialogs.messages.clear();
    // Puts the same faulty text where the user default is read from, so the recall meets the same
    // two bad lines.
    TempDir::WriteFile(GetDefaultSetupFileName(state), TempDir::ReadFile(f));
    exec("Save:Disk:NameMode Manual");
    RecallSetup(state, rmUserDefault);
    EXPECT_EQ(exec("Save:Disk:NameMode?"), "AUTO");
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_GE(state.Core.Hints.Count(), 1u);
    EXPECT_NE(state.Core.Hints.Text(state.Core.Hints.Count() - 1).find("bad line"), std::string::npos);
}

// A file recalled by a remote client that loses lines answers so, and one *Undo takes the whole recall
// back: a file cut inside a line, NUL bytes, a very long line, settings this program does not have.
TEST_F(SaveRecallTest, ARemoteRecallThatSkipsLinesAnswersAnErrorAndStaysOneUndoStep) {
    const char* const early = "Save:Disk:FileFormat";  // in the first half of a setup file
    const char* const late = "F4:ArithmOp";            // in the second half
    // The values the file will hold. Each round below first sets YOnly and Subtract, so every one
    // of the four values tells which side it came from.
    exec(std::string(early) + " Verbose;:" + late + " Divide");
    ASSERT_TRUE(SaveSetupFile(state, setupPath("whole.set"), false));
    const std::string whole = TempDir::ReadFile(setupPath("whole.set"));
    // The line break in front and the blank behind make the search hit a whole command at the
    // start of a line, not a longer name that contains it.
    const size_t earlyAt = whole.find(std::string("\r\n") + early + " "),
                 lateAt = whole.find(std::string("\r\n") + late + " ");
    ASSERT_LT(earlyAt, whole.size() / 2);
    ASSERT_GT(lateAt, whole.size() / 2);
    auto lineNumberAt = [&](size_t pos) {
        return std::to_string(std::count(whole.begin(), whole.begin() + pos, '\n') + 1);
    };

    // Inside the line that begins after the middle: the first half ends in the middle of a line.
    const size_t middleLine = whole.find("\r\n", whole.size() / 2) + 2;
    // "Displ:Label " has 12 characters, and with 200000 more the line is 200012 long, the figure
    // the reply is expected to give.
    const std::string longLine = "Displ:Label " + std::string(200000, 'a');
    std::string withNul = whole;
    // The length 2 must be passed: built from a plain C string, the text would end at the first
    // NUL and nothing would be inserted.
    withNul.insert(middleLine + 3, std::string("\0\0", 2));
    std::string withLong = whole;
    withLong.insert(middleLine, longLine + "\r\n");
    std::string withUnknown = whole;
    withUnknown.insert(middleLine, "Acq:FromANewerVersion 3\r\nOld:Gone ON\r\n");
    // An empty `Count` marks the case that must answer without an error. Inserting text at
    // `middleLine` leaves the lines before it alone, so `lineNumberAt`, counted in the undamaged
    // text, also holds for the damaged ones.
    const struct {
        const char* Name;
        std::string Text;
        bool LateApplied;
        std::string Count, FirstLine, Why;
    } cases[] = {
        {"cut inside a line", whole.substr(0, middleLine + 5), false, "1", lineNumberAt(middleLine),
         "the file ends inside this line"},
        {"NUL bytes", withNul, true, "1", lineNumberAt(middleLine), "control character \\x00"},
        {"a 200 KB line", withLong, true, "1", lineNumberAt(middleLine), "(200012 characters)"},
        {"settings unknown here", withUnknown, true, "2", lineNumberAt(middleLine), "Acq:FromANewerVersion 3"},
        {"whole", whole, true, "", "", ""},
    };
    // The name is set once and stays, while the loop replaces the contents of the file behind it.
    ExecRemoteCommand(state, "Save:Setup:FileName recalled");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Sets the values that the single undo at the end of the round has to bring back.
        exec(std::string(early) + " YOnly;:" + late + " Subtract");
        TempDir::WriteFile(setupPath("recalled.set"), c.Text);
        const std::string error = remoteError("Save:Setup:Recall");
        EXPECT_EQ(exec(std::string(early) + "?"), "VERBOSE");
        EXPECT_EQ(exec(std::string(late) + "?"), c.LateApplied ? "DIVIDE" : "SUBTRACT");
        if (c.Count.empty()) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(setupPath("recalled.set") + ": " + c.Count + " line(s) skipped, the first line " +
                                 c.FirstLine + ": "),
                      std::string::npos)
                << error;
            EXPECT_NE(error.find(c.Why), std::string::npos) << error;
            // Matters for the 200 KB line, which is described by its length and not quoted in
            // full.
            EXPECT_LT(error.size(), 400u) << "the reply names the line, it does not repeat it";
            // The explicit length 3 puts the NUL into the search set, so the reply to the NUL case
            // must spell the character out and not carry it.
            EXPECT_EQ(error.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << "one reply line";
        }
        // One undo has to restore both settings, although the recall set them from separate lines
        // of the file.
        exec("*Undo");
        EXPECT_EQ(exec(std::string(early) + "?"), "YONLY");
        EXPECT_EQ(exec(std::string(late) + "?"), "SUBTRACT");
    }

    // The built-in recalls answer the same to a remote client; from the window they only tell it.
    TempDir::WriteFile(GetDefaultSetupFileName(state), withUnknown);
    for (const char* recall : {"*DefSetup Default", "Save:Setup:RecDefault"}) {
        SCOPED_TRACE(recall);
        exec(std::string(early) + " YOnly");
        EXPECT_NE(remoteError(recall).find("2 line(s) skipped"), std::string::npos);
        EXPECT_EQ(exec(std::string(early) + "?"), "VERBOSE");
    }
    // The direct call meets the same faults without throwing; they remain readable in
    // `LastSetupFaults`.
    EXPECT_NO_THROW(RecallSetup(state, rmUserDefault));
    EXPECT_EQ(sr().LastSetupFaults.size(), 2u);
    // The factory setup was written from the running settings, so its recall has no line to skip
    // and answers nothing.
    EXPECT_EQ(remoteError("*DefSetup Factory"), "");
}

TEST_F(SaveRecallTest, RecallFallsBackToTheFactorySetup) {
    exec("Save:Disk:FileFormat YOnly");
    // With no file for the user default the recall must not leave YONLY in place; it takes the
    // factory values.
    RecallSetup(state, rmUserDefault);  // no default setup file yet
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "BINARY");
    exec("Save:Disk:FileFormat Verbose");
    ASSERT_TRUE(SaveSetupOfKind(state, 2, false));
    EXPECT_TRUE(fs::exists(setupPath("~SetpPwrOffForDemo_TavikScope4044.set")));
    // Sets a third value before the power-off recall, so VERBOSE can come only from the power-off
    // file and not from the factory setup or the present state.
    exec("Save:Disk:FileFormat YOnly");
    RecallSetup(state, rmPowerOff);
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "VERBOSE");
    exec("*DefSetup Factory");
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "BINARY");
}

// Checks that a recall adds exactly one undo step on top of the user's own steps, for seven recall
// commands. The setup files are all written in the factory state, so whichever of them a command
// reads, the result is "BINARY MANUAL".
TEST_F(SaveRecallTest, OneUndoTakesBackARecallAndTheOlderStepsStay) {
    ASSERT_TRUE(SaveSetupFile(state, setupPath("factory.set"), false));
    // Makes sure that this line really is in the file, so that the undo counts below hold with it
    // replayed as well.
    ASSERT_NE(TempDir::ReadFile(setupPath("factory.set")).find("\r\nNOGPIB:DataBase NONEDATABASEATTHESCREEN\r\n"),
              std::string::npos);
    ASSERT_TRUE(SaveSetupOfKind(state, 0, false));
    ASSERT_TRUE(SaveSetupOfKind(state, 2, false));
    ExecRemoteCommand(state, "Save:Setup:FileName factory");
    for (const char* recall : {"Save:Setup:Recall", "Save:Setup:RecFact", "Save:Setup:RecDefault", "Save:Setup:RecLast",
                               "*DefSetup Factory", "*DefSetup Default", "*DefSetup PowerOff"}) {
        SCOPED_TRACE(recall);
        // Two separate `exec` calls make two undo steps, and the recall makes the third. Going
        // back gives VERBOSE AUTO, then VERBOSE MANUAL, then BINARY MANUAL.
        exec("Save:Disk:FileFormat Verbose");
        exec("Save:Disk:NameMode Auto");
        exec(recall);
        ASSERT_EQ(formats(), "BINARY MANUAL");
        exec("*Undo");
        EXPECT_EQ(formats(), "VERBOSE AUTO");
        // Redo must bring back the whole recall in one step too. The undo after it cancels the
        // redo, so the two older steps are then on top again.
        exec("*Redo");
        EXPECT_EQ(formats(), "BINARY MANUAL");
        exec("*Undo");
        exec("*Undo");
        EXPECT_EQ(formats(), "VERBOSE MANUAL");
        // The third step back ends in the factory state, which is where the next command of the
        // loop has to start.
        exec("*Undo");
        EXPECT_EQ(formats(), "BINARY MANUAL");
    }
}

TEST_F(SaveRecallTest, BuiltInSetupsStayInTheSetupFolderTheStartUpReads) {
    // A remote name with a folder part also moves the current setup folder. The built-in setups
    // must not follow it, because a new start builds its folders afresh and would not look in
    // "sub/".
    ExecRemoteCommand(state, "Save:Setup:FileName sub/x");
    ASSERT_EQ(state.Core.Folders[SetupFilesFolder], setupPath("sub/"));
    struct TCase {
        int Kind;
        int Mode;
        std::string (*Name)(const TCoreTier&);
    };
    for (const TCase& c :
         {TCase{2, rmPowerOff, GetPowerOffSetupFileName}, TCase{0, rmUserDefault, GetDefaultSetupFileName}}) {
        SCOPED_TRACE(c.Kind);
        // Needed in the second round, since the first one ended with freshly made folders.
        state.Core.Folders[SetupFilesFolder] = setupPath("sub/");  // as the remote name left it
        exec("Save:Disk:FileFormat Verbose");
        ASSERT_TRUE(SaveSetupOfKind(state, c.Kind, false));
        // The name function returns a full path; cutting it to the bare name lets the test look
        // for the file in both folders.
        const std::string name = NamePart(c.Name(state));
        EXPECT_TRUE(fs::exists(setupPath(name)));
        EXPECT_FALSE(fs::exists(setupPath("sub/" + name)));
        // A different value before the recall. The first recall runs with the folder still moved,
        // the second one after the folders are rebuilt, and both must find the same file.
        exec("Save:Disk:FileFormat YOnly");
        RecallSetup(state, c.Mode);
        EXPECT_EQ(exec("Save:Disk:FileFormat?"), "VERBOSE");
        // The next start makes its folders anew and finds the file.
        state.Core.Folders = MakeUserDataFolders(dir.Path() + "/data", dir.Path() + "/prog");
        // The first recall already set VERBOSE, so without this line the second check would pass
        // even if nothing were read.
        exec("Save:Disk:FileFormat YOnly");
        RecallSetup(state, c.Mode);
        EXPECT_EQ(exec("Save:Disk:FileFormat?"), "VERBOSE");
    }
}

TEST_F(SaveRecallTest, BuiltInSetupNamesCarryTheInstrumentLabelWithoutBlanks) {
    const std::string name = fs::path(GetDefaultSetupFileName(state)).filename().string();
    // The name starts with the kind of setup and the selected instrument; what follows the
    // underscore is the instrument label, from which blanks must be gone.
    EXPECT_EQ(name.rfind("~SetpDefaultForDemo_", 0), 0u) << name;
    EXPECT_EQ(name.find(' '), std::string::npos);
    EXPECT_EQ(fs::path(GetPowerOffSetupFileName(state)).filename().string().rfind("~SetpPwrOffForDemo_", 0), 0u);
}

TEST_F(SaveRecallTest, RemoteFileNamesStayInsideTheDataFolders) {
    // Absolute paths, drive letters and "." or ".." as a path part are refused, even where the
    // result would stay inside, as with "sub/./x". Backslashes count as separators, so mixing them
    // with slashes does not hide a "..".
    for (const char* bad : {"/etc/passwd", "../x", "a/../../b", "C:\\data\\x", "..", "sub/..\\..\\x", ".", "sub/./x"}) {
        EXPECT_THROW(exec(std::string("Save:Setup:FileName ") + bad), std::runtime_error) << bad;
        std::string name, folder, error;
        // Asks the resolver directly as well, because the command shows only that something was
        // thrown, while here the reason can be read.
        EXPECT_FALSE(ResolveRemoteFileName(state, SetupFilesFolder, bad, ".set", name, folder, error)) << bad;
        EXPECT_NE(error.find("refused file name"), std::string::npos) << bad;
    }
    // The refusal raises, and a remote client reads it as "ERROR: ..." with the reason.
    EXPECT_THROW(ExecRemoteCommand(state, "Save:Setup:FileName /tmp/x"), std::runtime_error);
    EXPECT_TRUE(sr().SetupFileName.empty());

    // A backslash is accepted as a separator and stored as a slash.
    ExecRemoteCommand(state, "Save:Setup:FileName sub\\one.set");
    EXPECT_EQ(sr().SetupFileName, setupPath("sub/one.set"));
    ExecRemoteCommand(state, "Save:Setup:FileName two");  // into the folder named last
    // A name without a folder goes into the folder named last, here "sub/", and gets the setup
    // extension.
    EXPECT_EQ(sr().SetupFileName, setupPath("sub/two.set"));
    EXPECT_EQ(exec("Save:Setup:FileName?"), " " + setupPath("sub/two.set"));
    ExecRemoteCommand(state, "Save:Setup:Save");
    EXPECT_TRUE(fs::exists(setupPath("sub/two.set")));

    // Setups and waveforms keep separate current folders: "sub/" from the setup name has no effect
    // here. An extension that is already given is not added a second time.
    ExecRemoteCommand(state, "Save:Disk:FileName w1.wfm");
    EXPECT_EQ(exec("Save:Disk:FileName?"), state.Core.Folders[WaveformFilesFolder] + "w1.wfm");
    EXPECT_THROW(ExecRemoteCommand(state, "Save:Disk:FileName ../../w"), std::runtime_error);
}

TEST_F(SaveRecallTest, RemoteFileNamesWithControlCharactersAreRefused) {
    // The length is passed because the text holds a NUL; without it the string would be just "a".
    const std::string nul("a\0b", 3);
    // Covers characters below the blank as well as 0x7F. The literal with 0x7F is written in two
    // pieces because a hex escape takes in all hex digits that follow, and "b" is one of them.
    for (const std::string& bad :
         {std::string("a\rb"), std::string("a\nb"), std::string("a\tb"), std::string("sub/a\x1F"), std::string("\x01"),
          std::string("a\x7F"
                      "b"),
          nul}) {
        std::string name, folder, error;
        for (TUserDataSlot slot : {SetupFilesFolder, WaveformFilesFolder}) {
            EXPECT_FALSE(ResolveRemoteFileName(state, slot, bad, ".set", name, folder, error));
            EXPECT_NE(error.find("control character"), std::string::npos) << error;
            // The reason has to describe the bad character without echoing it, since a raw line
            // break would split the reply in two.
            EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << "the reply must stay one line: " << error;
        }
    }
    // Valid names are set first, so that the checks at the end can tell "unchanged" from "empty".
    ExecRemoteCommand(state, "Save:Setup:FileName kept");
    ExecRemoteCommand(state, "Save:Disk:FileName kept");
    const std::string setupName = sr().SetupFileName, waveformName = sr().WaveformFileName;
    // The same refusal seen through the command parser, with plain and quoted arguments.
    for (const char* line : {"Save:Setup:FileName a\rb", "Save:Setup:FileName \"a\tb\"", "Save:Disk:FileName a\tb",
                             "Save:Disk:FileName \"x\x7F\x02y\"", "Save:Disk:FileName x\x7Fy"}) {
        SCOPED_TRACE(line);
        const std::string error = remoteError(line);
        EXPECT_NE(error.find("refused file name"), std::string::npos) << error;
        EXPECT_NE(error.find("control character"), std::string::npos) << error;
    }
    EXPECT_EQ(sr().SetupFileName, setupName);  // a refused name changes nothing
    EXPECT_EQ(sr().WaveformFileName, waveformName);
    EXPECT_EQ(state.Core.Folders[SetupFilesFolder], setupFolder);
}

// Links planted in the data folders: a save from a remote name lands inside them or is refused with its
// reason, and nothing outside is written, replaced or made.
TEST_F(SaveRecallTest, SavesFromRemoteNamesFollowNoLinkOutOfTheDataFolders) {
    const std::string outside = dir.Path() + "/outside/";
    TempDir::WriteFile(outside + "target.set", "keep");
    TempDir::WriteFile(outside + "target.wfm", "keep");
    const std::string waveforms = state.Core.Folders[WaveformFilesFolder];
    // Three kinds of link: a folder link, a file link to an existing file, and one whose target
    // does not exist. The last would create a file outside if a save wrote through it.
    fs::create_directory_symlink(outside, setupPath("out"));
    fs::create_directory_symlink(outside, waveforms + "out");
    fs::create_symlink(outside + "target.set", setupPath("x.set"));
    fs::create_symlink(outside + "target.wfm", waveforms + "w.wfm");
    fs::create_symlink(outside + "none.set", setupPath("dangling.set"));
    struct TCase {
        const char* Name;
        const char* Save;
        const char* Why;
    };
    // A link as the last part of the path is refused as a link, one among its folders as leading
    // outside. The plain names stand before those under "out/" because a plain name goes into the
    // folder named last.
    const TCase cases[] = {
        {"Save:Setup:FileName x", "Save:Setup:Save", "is a link"},
        {"Save:Setup:FileName dangling", "Save:Setup:Save", "is a link"},
        {"Save:Setup:FileName out/a", "Save:Setup:Save", "leads outside"},
        {"Save:Setup:FileName out/new/deeper/a", "Save:Setup:Save", "leads outside"},
        {"Save:Disk:FileName w", "Save:Disk:ExecSave", "is a link"},
        {"Save:Disk:FileName out/a", "Save:Disk:ExecSave", "leads outside"},
    };
    ExecRemoteCommand(state, "Save:Disk:Source Ch1");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Setting the name succeeds in each case; an error here would end the test. The refusal
        // comes with the save, when the path is about to be used.
        ExecRemoteCommand(state, c.Name);
        const std::string error = remoteError(c.Save);
        EXPECT_NE(error.find(c.Why), std::string::npos) << error;
    }
    EXPECT_EQ(TempDir::ReadFile(outside + "target.set"), "keep");
    EXPECT_EQ(TempDir::ReadFile(outside + "target.wfm"), "keep");
    // The two entries are the planted target files. The case with "out/new/deeper" would add a
    // folder here if folders were made before the check.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2) << "nothing made outside";
    // Refusing also means leaving the link alone: replacing it with an ordinary file would keep
    // the outside intact but lose the link.
    EXPECT_TRUE(fs::is_symlink(setupPath("x.set")));
    EXPECT_TRUE(fs::is_symlink(waveforms + "w.wfm"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SaveRecallTest, LinksThatStayInsideTheDataFoldersAreFollowed) {
    // The data folder reached through a link of its own, and a folder link from one of its folders to another.
    const std::string real = dir.Path() + "/real-data/";
    fs::create_directories(real);
    fs::create_directory_symlink(real, dir.Path() + "/linked-data");
    // From here on the state's folders differ from `setupFolder`, so this test reads the paths
    // from the state and does not use `setupPath`.
    state.Core.Folders = MakeUserDataFolders(dir.Path() + "/linked-data", dir.Path() + "/prog");
    CreateUserDataFolders(state.Core.Folders);
    fs::create_directory_symlink(state.Core.Folders[WaveformFilesFolder],
                                 state.Core.Folders[SetupFilesFolder] + "inner");
    ExecRemoteCommand(state, "Save:Setup:FileName inner/a");
    EXPECT_EQ(remoteError("Save:Setup:Save"), "");
    // Reads through the real path, which proves where the file landed: the setup went through
    // "inner" into the waveform folder, two links away from the name the client gave.
    EXPECT_EQ(TempDir::ReadFile(real + "Waveforms/Waveform Files/a.set").rfind(kSetupSignature, 0), 0u);
    // "new" does not exist yet; the save has to make it, below the linked data folder.
    ExecRemoteCommand(state, "Save:Disk:FileName new/w;:Save:Disk:Source Ch1");
    EXPECT_EQ(remoteError("Save:Disk:ExecSave"), "");
    EXPECT_TRUE(fs::is_regular_file(real + "Waveforms/Waveform Files/new/w.wfm"));
}

// Each file-name query's reply, sent back, names the same file: before any name is set, after a name,
// with "Header" on and off, and for a file a dialog chose outside the data folders.
TEST_F(SaveRecallTest, AFileNameQueryReplySentBackNamesTheSameFile) {
    const std::string waveforms = state.Core.Folders[WaveformFilesFolder];
    // Before a name is set the queries still answer with a full path, built on "Noname". The setup
    // reply has a blank of its own in front.
    EXPECT_EQ(exec("Save:Disk:FileName?"), waveforms + "Noname.wfm");
    EXPECT_EQ(exec("Save:Setup:FileName?"), " " + setupPath("Noname.set"));
    // The file type changes both the folder and the extension of the waveform name, so the same
    // query now points to the database folder.
    exec("Save:Disk:FileType Db");
    EXPECT_EQ(exec("Save:Disk:FileName?"), state.Core.Folders[DatabaseFolder] + "Noname.wdb");
    const std::string commands[] = {"Acq:FileName",   "Save:Setup:FileName", "Save:Disk:FileName",
                                    "Limit:FileName", "Mask:MaskFile",       "Mask:FileName"};
    for (const char* type : {"Wfm", "Db"}) {
        exec(std::string("Save:Disk:FileType ") + type);
        // The empty entry sets no name and tests whatever is in force: the defaults in the first
        // round, the names left from before in the second. "r2" has no folder and so tests the
        // folder kept from "sub/r1".
        for (const char* name : {"", "sub/r1", "r2"}) {
            for (const std::string& c : commands) {
                SCOPED_TRACE(c + " " + name + " " + type);
                if (*name) ExecRemoteCommand(state, c + " " + name);
                for (const bool header : {false, true}) {
                    exec(header ? "Header ON" : "Header OFF");
                    const std::string reply = exec(c + "?");
                    // With the header on, the reply already starts with the command, so it is a
                    // complete line to send back. With it off, the command has to be put in front.
                    EXPECT_EQ(remoteError(header ? reply : c + " " + reply), "");
                    EXPECT_EQ(exec(c + "?"), reply);
                }
                exec("Header OFF");
                if (*name) {
                    const std::string now = exec(c + "?");
                    EXPECT_NE(now.find("/" + std::string(name)), std::string::npos) << now;
                }
            }
        }
    }

    // The setup and user-mask names answer with a blank in front in both header modes; the others only
    // part the name from the path in front, so that without "Header" the reply is the name alone.
    for (const std::string& c : commands) {
        // These two replies carry a blank of their own, which must not double the one after the
        // header. " /x" loses its first character and "/x" stays whole, so both give the command,
        // one blank and the path.
        const bool blankOfItsOwn = c == "Save:Setup:FileName" || c == "Mask:MaskFile";
        exec("Header OFF");
        const std::string off = exec(c + "?");
        EXPECT_EQ(off.rfind(blankOfItsOwn ? " /" : "/", 0), 0u) << c << ": [" << off << "]";
        exec("Header ON");
        EXPECT_EQ(exec(c + "?"), UpperAscii(c) + " " + off.substr(blankOfItsOwn ? 1 : 0)) << c;
    }
    exec("Header OFF");

    // A doubled slash is reduced to one. A name with a folder part starts again from the setup
    // folder, not from the "sub/" in force before.
    ExecRemoteCommand(state, "Save:Setup:FileName a//b.set");
    EXPECT_EQ(exec("Save:Setup:FileName?"), " " + setupPath("a/b.set"));

    // The reply names the file the next save writes.
    exec("Save:Disk:FileType Wfm;:Save:Disk:Source Ch1");
    ExecRemoteCommand(state, "Save:Disk:FileName sub/r3");
    const std::string reply = exec("Save:Disk:FileName?");
    // Sends the full path back before saving. The file must then appear exactly at that path, so
    // the extension may not be added twice.
    ExecRemoteCommand(state, "Save:Disk:FileName " + reply);
    EXPECT_EQ(remoteError("Save:Disk:ExecSave"), "");
    EXPECT_TRUE(fs::is_regular_file(reply)) << reply;

    // A file chosen in a dialog outside the data folders: its own name goes back, no other outside name does.
    sr().WaveformFileName = dir.Path() + "/elsewhere/w";
    EXPECT_EQ(exec("Save:Disk:FileName?"), dir.Path() + "/elsewhere/w.wfm");
    EXPECT_EQ(remoteError("Save:Disk:FileName " + dir.Path() + "/elsewhere/w.wfm"), "");
    // Being in the same outside folder as the current file is not enough; just the file already
    // named is accepted.
    EXPECT_NE(remoteError("Save:Disk:FileName " + dir.Path() + "/elsewhere/v.wfm").find("refused file name"),
              std::string::npos);
    // An absolute path into another of the program's own folders is refused for a setup too.
    EXPECT_NE(
        remoteError("Save:Setup:FileName " + state.Core.Folders[OthersFolder] + "x.set").find("refused file name"),
        std::string::npos);
    EXPECT_EQ(sr().WaveformFileName, dir.Path() + "/elsewhere/w");
}

TEST_F(SaveRecallTest, RemoteWaveformSaveAndMemoryLoadAnswerTheirFailures) {
    // Without a name both commands must answer with a reason instead of opening a dialog or
    // falling back to "Noname".
    EXPECT_NE(remoteError("Save:Disk:ExecSave").find("no waveform file named"), std::string::npos);
    EXPECT_NE(remoteError("Save:M2:LoadFromDsk").find("no waveform file named"), std::string::npos);

    // Saved at once, and loaded back into a memory.
    const std::string waveforms = state.Core.Folders[WaveformFilesFolder];
    ExecRemoteCommand(state, "Save:Disk:FileName w1;:Save:Disk:Source Ch1");
    EXPECT_EQ(remoteError("Save:Disk:ExecSave"), "");
    EXPECT_TRUE(fs::exists(waveforms + "w1.wfm"));
    EXPECT_EQ(remoteError("Save:M2:LoadFromDsk"), "");
    EXPECT_TRUE(state.Signal.SignalSources.GetEnablity(snM2));
    EXPECT_EQ(exec("Save:M2:Visible?"), "ON");

    // A damaged file and a missing one: the memory keeps its record, the file is kept, and no dialog is shown.
    TempDir::WriteFile(waveforms + "bad.wfm", "not a waveform");
    ExecRemoteCommand(state, "Save:Disk:FileName bad");
    std::string error = remoteError("Save:M2:LoadFromDsk");
    // The reply must begin with the full file name and say which memory was not loaded; the reason
    // follows inside the parentheses.
    EXPECT_EQ(error.rfind("File \"" + waveforms + "bad.wfm\" damaged! (M2 not loaded: ", 0), 0u) << error;
    EXPECT_TRUE(state.Signal.SignalSources.GetEnablity(snM2));
    EXPECT_EQ(TempDir::ReadFile(waveforms + "bad.wfm"), "not a waveform");
    ExecRemoteCommand(state, "Save:Disk:FileName missing");
    EXPECT_NE(remoteError("Save:M2:LoadFromDsk").find(waveforms + "missing.wfm: No such file or directory"),
              std::string::npos);

    // A folder that can't be made: the reason names the file.
    TempDir::WriteFile(waveforms + "blocker", "a file, not a folder");
    ExecRemoteCommand(state, "Save:Disk:FileName blocker/w");
    error = remoteError("Save:Disk:ExecSave");
    EXPECT_EQ(error.rfind("Cannot write the waveform file \"" + waveforms + "blocker/w.wfm\": ", 0), 0u) << error;
    EXPECT_EQ(error.find("ini file"), std::string::npos) << error;
    // The streamed text is evaluated only when the check fails, that is when there is a message,
    // so the index does not touch an empty list.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
}

TEST_F(SaveRecallTest, RemoteSaveAndRecallReportFailures) {
    EXPECT_THROW(ExecRemoteCommand(state, "Save:Setup:Recall"), std::runtime_error);  // no name yet
    ExecRemoteCommand(state, "Save:Setup:FileName nothing_here");
    EXPECT_THROW(ExecRemoteCommand(state, "Save:Setup:Recall"), std::runtime_error);
    // The commands of one line run from left to right: the file is saved with Verbose, then the
    // format goes to Binary, so the recall has something to bring back.
    ExecRemoteCommand(state, "Save:Disk:FileFormat Verbose;:Save:Setup:Save;:Save:Disk:FileFormat Binary");
    ExecRemoteCommand(state, "Save:Setup:Recall");
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "VERBOSE");
}

TEST_F(SaveRecallTest, MemoryZoneStoreLoadAndDamagedFile) {
    TSignalState& sig = state.Signal;
    ASSERT_TRUE(sig.SignalSources.GetEnablity(Ch1));
    StoreSignalInMemory(state, Ch1, 0);
    // Zones are counted from 0 in the calls but from 1 in names: zone 0 is M1 and its file ends in
    // "no1".
    const std::string file = MemoryZoneFileName(state, 0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::path(file).filename().string(), "~memzona.no1");
    EXPECT_TRUE(sig.SignalSources.GetEnablity(snM1));
    EXPECT_EQ(exec("Save:M1:Visible?"), "ON");
    EXPECT_EQ(state.Core.Hints.Count(), 0u);  // no hint for a memory file

    // Clearing removes the file as well as switching the source off; otherwise a later restore
    // would bring the record back.
    ClearMemoryZone(state, 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(sig.SignalSources.GetEnablity(snM1));

    StoreSignalInMemory(state, Ch1, 1);
    // Starts from empty zones, so M2 is off before its damaged file is planted and must still be
    // off after the restore.
    ClearAllMemoryZones(state);
    TempDir::WriteFile(MemoryZoneFileName(state, 1), "not a waveform");
    StoreSignalInMemory(state, Ch1, 2);
    // M3 has a good file but is switched off, so finding it on afterwards shows that the restore
    // went on past the damaged zone.
    sig.SignalSources.SetEnablity(snM3, false);
    RestoreMemoryZones(state);  // quiet: the damaged one gives no dialog
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(sig.SignalSources.GetEnablity(snM2));
    EXPECT_TRUE(sig.SignalSources.GetEnablity(snM3));
    // The direct load with false as its last argument does report the damage in a dialog, unlike
    // the restore before it.
    EXPECT_FALSE(LoadMemoryZoneFromFile(state, 1, MemoryZoneFileName(state, 1), false));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("damaged"), std::string::npos) << dialogs.messages[0];
    EXPECT_EQ(TempDir::ReadFile(MemoryZoneFileName(state, 1)), "not a waveform");  // never deleted
}

// "Load from Disk" of a damaged file, from the menu (its dialog) and from a remote client: the file is
// refused with the damaged-file message or reason, and the memory keeps the record it held, points and
// scales to the byte, shown as before.
TEST_F(SaveRecallTest, ARefusedLoadKeepsTheRecordTheMemoryHeld) {
    TSignalState& sig = state.Signal;
    // Serializes a source into bytes, so that one comparison covers the points and the scales
    // together.
    auto binaryOf = [&](int source) {
        std::ostringstream out;
        EXPECT_TRUE(sig.YT(source).StoreSignalIntoBinFile(out));
        return out.str();
    };
    auto textOf = [&](int source) {
        std::ostringstream out;
        EXPECT_TRUE(sig.YT(source).StoreSignalIntoTextFile(out, false));
        return out.str();
    };
    // M1 holds Ch1; the files hold another record (other points, another vertical scale), so that anything
    // taken from them would show.
    const int n = sig.YT(Ch1).KolPointsAbs();
    ASSERT_GT(n, 100);
    // A sawtooth that repeats after 17 points, from 0 to 0.016; point 18, for example, is 0.001. A
    // shifted or partly overwritten record would therefore not match.
    for (int i = 0; i < n; ++i) sig.YT(Ch1).SetReAbs(i, 0.001 * (i % 17));
    StoreSignalInMemory(state, Ch1, 0);
    const std::string held = binaryOf(snM1);
    const tSigStatus status = sig.SignalStatus.GetSigStatus(snM1);
    // The second record is flat and has twice the vertical scale, so both points and scales differ
    // from what M1 holds.
    for (int i = 0; i < n; ++i) sig.YT(Ch1).SetReAbs(i, -0.25);
    sig.YT(Ch1).SetVoltNaDelenieAbs(sig.YT(Ch1).VoltNaDelenieAbs() * 2);
    const std::string other = binaryOf(Ch1), otherText = textOf(Ch1);
    // Compared as a bool, so that a failure does not print the binary contents. If the two were
    // equal, the checks below would prove nothing.
    ASSERT_TRUE(other != held);
    std::string corrupt = other;
    corrupt[433] = 9;  // the vertical-unit conversion after the header: no such conversion
    std::string cutText = otherText.substr(0, otherText.size() * 2 / 3);

    const std::string waveforms = state.Core.Folders[WaveformFilesFolder];
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Format;
    };
    const std::vector<TCase> cases = {
        {"cut.wfm", other.substr(0, other.size() / 2), "Binary"},  // inside the points
        {"long.wfm", other + std::string(8, '\0'), "Binary"},
        {"corrupt.wfm", corrupt, "Binary"},
        {"cut.txt", cutText, "Verbose"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = waveforms + c.Name;
        TempDir::WriteFile(path, c.Bytes);
        // The format setting decides how the file is read, so the text case needs Verbose while
        // the others need Binary.
        exec(std::string("Save:Disk:FileFormat ") + c.Format);

        // The menu's "Load from Disk to M1": the dialog chooses the file, the box tells the user.
        dialogs.messages.clear();
        sr().Hooks.RunOpenDialog = [&](const TFileDialogSpec&, std::string& chosen, int&) {
            chosen = path;
            return true;
        };
        // The menu route has two steps: the load is requested and then served. The message box can
        // be expected only after the second.
        RequestLoadWaveformIntoMemory(state, 0);
        ServeSaveRecallRequests(state);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        // The box shows the bare message; the remote reply below starts with the same text and
        // adds the memory and the reason.
        EXPECT_EQ(dialogs.messages[0], "File \"" + path + "\" damaged!");
        EXPECT_TRUE(binaryOf(snM1) == held) << "M1 no longer holds its record";
        EXPECT_TRUE(sig.SignalSources.GetEnablity(snM1));
        EXPECT_EQ(sig.SignalStatus.GetSigStatus(snM1), status);
        EXPECT_EQ(exec("Save:M1:Visible?"), "ON");

        // A remote client's load of the same file: the box's text and the reason, no dialog, the record kept.
        dialogs.messages.clear();
        // The name is sent without its extension, and the error must still show the full path: the
        // extension follows from the format chosen above.
        exec("Save:Disk:FileName " + WithoutExt(path, ExtOf(path)));
        const std::string error = remoteError("Save:M1:LoadFromDsk");
        EXPECT_EQ(error.rfind("File \"" + path + "\" damaged! (M1 not loaded: ", 0), 0u) << error;
        EXPECT_EQ(error.back(), ')') << error;
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_TRUE(binaryOf(snM1) == held) << "M1 no longer holds its record";
        EXPECT_TRUE(sig.SignalSources.GetEnablity(snM1));
        EXPECT_EQ(TempDir::ReadFile(path), c.Bytes);  // the file is left as it was
    }
    // The hook refers to the loop's `path`, which no longer exists here, so it must not stay
    // installed.
    sr().Hooks.RunOpenDialog = nullptr;

    // The whole file loads: the check above could see a taken record.
    TempDir::WriteFile(waveforms + "good.wfm", other);
    exec("Save:Disk:FileFormat Binary;:Save:Disk:FileName " + waveforms + "good");
    EXPECT_EQ(remoteError("Save:M1:LoadFromDsk"), "");
    // M1 now equals the other record byte for byte, so a load that went through in the loop would
    // have shown up in `binaryOf`.
    EXPECT_TRUE(binaryOf(snM1) == other);
}

TEST_F(SaveRecallTest, AutoNamesAndTheChosenFileFormat) {
    int dialogsShown = 0;
    std::string chosen = dir.Path() + "/w/abc";
    int chosenFilter = 3;
    sr().Hooks.RunSaveDialog = [&](const TFileDialogSpec& spec, std::string& path, int& filterIndex) {
        ++dialogsShown;
        EXPECT_EQ(spec.Filter, kWaveformSaveFilter);
        // The dialog counts its filters from 1, while `FilterEntryExtension` counts from 0: filter
        // 3 is entry 2, which gives ".txty".
        path = chosen + FilterEntryExtension(spec.Filter, chosenFilter - 1);
        filterIndex = chosenFilter;
        return true;
    };
    SaveWaveformAsWithDialog(state);
    EXPECT_EQ(dialogsShown, 1);
    // The test never makes the folder "w", so the save has to. The chosen filter also becomes the
    // current file format, as the query after it shows.
    EXPECT_TRUE(fs::exists(chosen + ".txty"));
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "YONLY");
    ASSERT_GE(state.Core.Hints.Count(), 1u);
    EXPECT_NE(state.Core.Hints.Text(state.Core.Hints.Count() - 1).find(" saved in file "), std::string::npos)
        << state.Core.Hints.Text(state.Core.Hints.Count() - 1);

    // In Auto mode a number of five digits is put behind the name and goes up with each save:
    // "_00001", then "_00002". The query then returns the file written last.
    exec("Save:Disk:NameMode Auto;:Save:Disk:FileFormat Binary");
    SaveWaveformAsWithDialog(state);
    SaveWaveformAsWithDialog(state);
    EXPECT_EQ(dialogsShown, 1);  // a name is set: no dialog
    EXPECT_TRUE(fs::exists(chosen + "_00001.wfm"));
    EXPECT_TRUE(fs::exists(chosen + "_00002.wfm"));
    EXPECT_EQ(exec("Save:Disk:FileName?"), chosen + "_00002.wfm");

    // Loading with the values-only format switches to Verbose first.
    exec("Save:Disk:FileFormat YOnly");
    // Lets the load run on the name already set, without an open dialog.
    sr().SkipLoadDialog = true;
    LoadWaveformWithDialog(state);
    EXPECT_EQ(exec("Save:Disk:FileFormat?"), "VERBOSE");
    EXPECT_EQ(WaveformFileExtByType(2), ".txty");
    // Type 2 is the last one; the next index raises an assertion instead of returning an empty
    // extension.
    EXPECT_THROW(WaveformFileExtByType(3), EAssertionFailed);
}

TEST_F(SaveRecallTest, WindowPlacement) {
    // With nothing stored yet the result is empty, not a placement full of zeros.
    EXPECT_FALSE(ReadWindowPlacement(state, 0).has_value());
    WriteWindowPlacement(state, {100, 200, 800, 600, 2});
    auto p = ReadWindowPlacement(state, 0);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->Top, 100);
    EXPECT_EQ(p->State, 2);
    const std::vector<TScreenRect> monitors{{0, 0, 1920, 1080}};
    EXPECT_TRUE(MainWindowPlacementToRestore(state, 0, 24, monitors).has_value());
    // The left edge is at 1890 on a screen 1920 wide, which leaves 1920 - 1890 = 30 pixels
    // visible: too few to restore the window there.
    WriteWindowPlacement(state, {100, 1890, 800, 600, 0});  // only 30 pixels of the title bar on screen
    EXPECT_FALSE(MainWindowPlacementToRestore(state, 0, 24, monitors).has_value());
    WriteWindowPlacement(state, {100, 200, 800, 600, 1});  // minimized
    EXPECT_FALSE(ReadWindowPlacement(state, 0).has_value());
    // Replaces the minimized placement first, so that the empty result below comes from the Shift
    // key held at the start and not from the stored state.
    WriteWindowPlacement(state, {100, 200, 800, 600, 0});
    state.Core.Startup.ShiftHeldAtStart = true;
    EXPECT_FALSE(ReadWindowPlacement(state, 0).has_value());
}

}  // namespace
}  // namespace zs
