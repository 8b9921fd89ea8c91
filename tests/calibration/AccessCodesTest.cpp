// The access codes of the service entries: their shapes, the hash file and what makes it unusable, the
// try counters and grants of the two prompts, and the installer's command that writes the file.
#include <gtest/gtest.h>

#include <crypt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "calibration/AccessCodeProvisioning.h"
#include "calibration/AccessCodes.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using test::TempDir;

// Checks access codes from the stored hash to the prompt's decision. Codes are hashed into a text
// file with one line per kind; TryAccessCode reads that file through the path in a TAccessState,
// compares the typed text and records grants and tries in the same state, which BeginAccess then
// consults to prompt, grant or beep. The tests build files by hand to reach the unusable forms,
// and through StoreAccessCode and the installer's command to show that what these write can be
// used at the prompt. The three codes here are shared by all of them.
const std::string kAdjustmentCode = "K7Q-2ZB";
const std::string kPrivilegedCode = "Marigold";
const std::string kProbeCode = "Copper";

// An empty hash marks the test as failed but is still returned, so the caller runs on with it.
// Each call salts afresh: compare results with AccessCodeMatches, not with each other.
std::string Hash(const std::string& code) {
    std::string error;
    std::string h = HashAccessCode(code, 1, error);
    EXPECT_FALSE(h.empty()) << error;
    return h;
}

// The mode is set explicitly because the reader refuses a file that its group or others may write
// to, and the mode of a newly created file would otherwise depend on the umask of whoever runs the
// tests.
void WriteCodeFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    TempDir::WriteFile(path, text);
    ::chmod(path.c_str(), mode);
}

// A file with all three codes, made once (hashing is slow on purpose).
const std::string& AllThreeText() {
    // The layout is uneven on purpose: a comment, a blank line, a carriage return before one line
    // end, leading blanks, no space after a colon and trailing blanks. The reading test relies on
    // these, so tidying the text would empty that test of its meaning.
    static const std::string text = "# codes of this installation\n\nadjustment: " + Hash(kAdjustmentCode) +
                                    "\r\nprivileged: " + Hash(kPrivilegedCode) + "\n  probe:" + Hash(kProbeCode) +
                                    "  \n";
    return text;
}

TEST(AccessCodes, ShapesOfTheThreeKinds) {
    struct Case {
        TAccessCodeKind Kind;
        const char* Code;
        bool Valid;
    };
    // An adjustment code is three letters or digits, a hyphen and three more; a privileged code is
    // 8 letters and a probe code 6. Lower case passes here because only the shape is judged. The
    // case with \xC3\x9C holds one accented letter as two UTF-8 bytes, and such letters are not
    // accepted.
    for (const Case& c : {Case{ackAdjustment, "K7Q-2ZB", true}, Case{ackAdjustment, "abc-123", true},
                          Case{ackAdjustment, "K7Q2ZB", false}, Case{ackAdjustment, "K7Q-2ZBX", false},
                          Case{ackAdjustment, "K7Q_2ZB", false}, Case{ackAdjustment, "K7-Q2ZB", false},
                          Case{ackAdjustment, "K7Q-2Z ", false}, Case{ackAdjustment, "K\xC3\x9CQ-2ZB", false},
                          Case{ackPrivileged, "Marigold", true}, Case{ackPrivileged, "Marigol", false},
                          Case{ackPrivileged, "Marigold1", false}, Case{ackPrivileged, "Mari-old", false},
                          Case{ackProbeTest, "Copper", true}, Case{ackProbeTest, "Copp3r", false},
                          Case{ackProbeTest, "Coppers", false}, Case{ackProbeTest, "", false}})
        EXPECT_EQ(AccessCodeShapeValid(c.Kind, c.Code), c.Valid) << AccessCodeKindWord(c.Kind) << " " << c.Code;
}

TEST(AccessCodes, HashesAreSaltedAndMatchOnlyTheExactText) {
    const std::string a = Hash(kAdjustmentCode), b = Hash(kAdjustmentCode);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.find(kAdjustmentCode), std::string::npos);
    EXPECT_TRUE(IsYescryptString(a));
    EXPECT_TRUE(AccessCodeMatches(a, kAdjustmentCode));
    EXPECT_TRUE(AccessCodeMatches(b, kAdjustmentCode));
    // One near miss for each shortcut a comparison might take: ignoring case, trimming blanks at
    // either end, accepting a prefix or an empty text, and stopping after the length of the right
    // code.
    for (const char* wrong : {"k7q-2zb", "K7Q-2ZB ", " K7Q-2ZB", "K7Q-2Z", "", "K7Q-2ZBK7Q-2ZB"})
        EXPECT_FALSE(AccessCodeMatches(a, wrong)) << wrong;
}

TEST(AccessCodes, AReadableFileWithCommentsBlankLinesAndCarriageReturnsIsRead) {
    TempDir dir;
    WriteCodeFile(dir / "codes", AllThreeText());
    TAccessCodeFile f;
    std::string error;
    ASSERT_TRUE(ReadAccessCodeFile(dir / "codes", f, error)) << error;
    EXPECT_TRUE(AccessCodeMatches(f.Hashes[ackAdjustment], kAdjustmentCode));
    EXPECT_TRUE(AccessCodeMatches(f.Hashes[ackPrivileged], kPrivilegedCode));
    EXPECT_TRUE(AccessCodeMatches(f.Hashes[ackProbeTest], kProbeCode));
}

// Every way a file can be unusable: none grants access, and no error names a code or a hash.
TEST(AccessCodes, AFileThatCannotBeUsedGrantsNothing) {
    const std::string good = Hash(kAdjustmentCode);
    // crypt_r takes a two-character setting for the old DES method, which would match the right code.
    auto data = std::make_unique<crypt_data>();
    // The result is copied into a string at once: crypt_r returns a pointer into data, which the
    // next call overwrites.
    const std::string des = crypt_r(kAdjustmentCode.c_str(), "ab", data.get());
    ASSERT_EQ(std::string(crypt_r(kAdjustmentCode.c_str(), des.c_str(), data.get())), des);
    // The line above proved that this hash does verify the code, so the refusal can only come from
    // the hash's method.
    EXPECT_FALSE(AccessCodeMatches(des, kAdjustmentCode));
    // The defaults describe an ordinary file with acceptable permissions, so a case states only
    // what is wrong with it. Missing and Directory replace the file altogether, and Text is then
    // unused.
    struct Case {
        const char* What;
        std::string Text;
        mode_t Mode = 0644;
        bool Directory = false;
        bool Missing = false;
    };
    const std::string probe = "probe: " + Hash(kProbeCode) + "\n";
    // Several cases also hold a valid adjustment line with the right code's hash. A reader that
    // kept the lines it understood would grant access there, so these show that one bad line makes
    // the whole file unusable. In the last case the 20000 signs form a mere comment line, which
    // leaves size as the only fault.
    const std::vector<Case> cases{
        {"missing", "", 0644, false, true},
        {"empty", ""},
        {"only comments", "# nothing here\n\n"},
        {"a directory", "", 0755, true},
        {"a garbled line among good ones", "adjustment: " + good + "\nthis is not a line\n" + probe},
        {"an unknown kind", "adjustment: " + good + "\nservice: " + good + "\n"},
        {"a kind twice", "adjustment: " + good + "\nadjustment: " + Hash("AAA-111") + "\n"},
        {"an old DES hash", "adjustment: " + des + "\n"},
        {"a cut hash", "adjustment: " + good.substr(0, good.size() - 1) + "\n"},
        {"the code itself", "adjustment: " + kAdjustmentCode + "\n"},
        {"no colon", "adjustment " + good + "\n"},
        {"writable by others", "adjustment: " + good + "\n", 0666},
        {"writable by the group", "adjustment: " + good + "\n", 0664},
        {"too large", "adjustment: " + good + "\n" + std::string(20000, '#') + "\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that no file of an earlier case remains where this one
        // expects a directory or nothing.
        TempDir dir;
        const std::string path = dir / "codes";
        if (c.Directory)
            std::filesystem::create_directories(path);
        else if (!c.Missing)
            WriteCodeFile(path, c.Text, c.Mode);
        TAccessCodeFile f;
        std::string error;
        EXPECT_FALSE(ReadAccessCodeFile(path, f, error)) << c.What;
        EXPECT_NE(error.find(path), std::string::npos) << c.What << ": " << error;
        EXPECT_EQ(error.find(good), std::string::npos) << c.What;
        EXPECT_EQ(error.find(kAdjustmentCode), std::string::npos) << c.What;
        // Holds also where a good line came before the bad one: hashes already read must not be
        // handed out after a failure.
        for (const std::string& h : f.Hashes) EXPECT_TRUE(h.empty()) << c.What;

        TAccessState st;
        st.HashFilePath = path;
        // A copy, because TryAccessCode empties the string it is given.
        std::string typed = kAdjustmentCode;
        // The try says why the right code was refused; so does the prompt before any try.
        EXPECT_EQ(AccessCodeFileProblem(st), error) << c.What;
        const TAccessTry t = TryAccessCode(st, amAdjustment, typed);
        EXPECT_FALSE(t.Granted) << c.What;
        EXPECT_EQ(t.FileProblem, error) << c.What;
        EXPECT_FALSE(st.AdjustmentGranted) << c.What;
        // A try against an unusable file counts like a wrong code.
        EXPECT_EQ(st.AdjustmentTries, 1) << c.What;
    }
}

TEST(AccessCodes, TheInstallationsFileLiesBesideTheProgramsResources) {
    EXPECT_EQ(AccessCodesFilePath("/x/codes"), "/x/codes");
    const std::string p = AccessCodesFilePath("");
    EXPECT_EQ(std::filesystem::path(p).filename(), kAccessCodesFileName);
    EXPECT_NE(p.find("share/zarnsample/"), std::string::npos) << p;
}

// Each test starts with a readable file of all three codes and a fresh state, so counters and
// grants never carry over from one test to the next. Tests that need another file replace or
// remove this one.
class AccessPromptLogic : public ::testing::Test {
protected:
    AccessPromptLogic() {
        WriteCodeFile(dir / "codes", AllThreeText());
        st.HashFilePath = dir / "codes";
    }
    // Takes the text by value: TryAccessCode wipes its argument, and this way tests can pass the
    // constants and literals.
    TAccessTry Try(TAccessMode mode, std::string typed) { return TryAccessCode(st, mode, typed); }

    TempDir dir;
    TAccessState st;
};

TEST_F(AccessPromptLogic, TwoWrongCodesThenTheRightOneGrantAndKeepTheEntryEnabled) {
    ASSERT_EQ(BeginAccess(st, amAdjustment, false), asPrompt);
    EXPECT_EQ(AccessCodeFileProblem(st), "");
    // The second text is the right code in lower case, which is a wrong code here. Two failures
    // leave one try, so the prompt must stay open.
    for (const char* wrong : {"AAA-111", "k7q-2zb"}) {
        const TAccessTry t = Try(amAdjustment, wrong);
        EXPECT_FALSE(t.Granted);
        EXPECT_FALSE(t.ClosePrompt) << wrong;
    }
    const TAccessTry t = Try(amAdjustment, kAdjustmentCode);
    EXPECT_TRUE(t.Granted);
    EXPECT_TRUE(t.ClosePrompt);
    // The adjustment code opens the entry without privileged mode, which takes the privileged
    // code.
    EXPECT_FALSE(st.Privileged);
    EXPECT_FALSE(AccessEntryDisabled(st, amAdjustment));
    // Granted for the rest of the run: no prompt again.
    EXPECT_EQ(BeginAccess(st, amAdjustment, false), asGranted);
}

TEST_F(AccessPromptLogic, ThreeWrongCodesCloseThePromptDisableTheEntryAndThenOnlyBeep) {
    for (int i = 0; i < 3; ++i) {
        const TAccessTry t = Try(amAdjustment, "AAA-111");
        EXPECT_FALSE(t.Granted);
        // Only the third failure, i == 2, closes the prompt.
        EXPECT_EQ(t.ClosePrompt, i == 2) << i;
    }
    EXPECT_TRUE(AccessEntryDisabled(st, amAdjustment));
    EXPECT_EQ(BeginAccess(st, amAdjustment, false), asBeep);
    // Asked twice to show that a beep changes nothing: the entry stays disabled.
    EXPECT_EQ(BeginAccess(st, amAdjustment, false), asBeep);
    // The other entry keeps its own counter.
    EXPECT_FALSE(AccessEntryDisabled(st, amProbeTest));
    EXPECT_EQ(BeginAccess(st, amProbeTest, false), asPrompt);
    EXPECT_TRUE(Try(amProbeTest, kProbeCode).Granted);
}

TEST_F(AccessPromptLogic, CodesOfOneKindDoNotGrantTheOther) {
    // One try on adjustment and two on the probe test stay below the limit of three, so each
    // refusal comes from the code and not from a disabled entry. The privileged code does not open
    // the probe test either.
    EXPECT_FALSE(Try(amAdjustment, kProbeCode).Granted);
    EXPECT_FALSE(Try(amProbeTest, kAdjustmentCode).Granted);
    EXPECT_FALSE(Try(amProbeTest, kPrivilegedCode).Granted);
    EXPECT_FALSE(st.AdjustmentGranted);
    EXPECT_FALSE(st.ProbeTestGranted);
    EXPECT_FALSE(st.Privileged);
}

TEST_F(AccessPromptLogic, ThePrivilegedCodeGrantsAdjustmentAndSetsPrivilegedMode) {
    EXPECT_TRUE(Try(amAdjustment, kPrivilegedCode).Granted);
    EXPECT_TRUE(st.AdjustmentGranted);
    EXPECT_TRUE(st.Privileged);
    EXPECT_FALSE(st.ProbeTestGranted);
}

TEST_F(AccessPromptLogic, AKindWithoutItsLineGrantsNothing) {
    // Replaces the constructor's file with one that is valid but has no adjustment line. Such a
    // file is still usable, as the probe code shows below.
    WriteCodeFile(dir / "codes", "probe: " + Hash(kProbeCode) + "\n");
    EXPECT_FALSE(Try(amAdjustment, kAdjustmentCode).Granted);
    // An empty entry must not count as equal to a kind that has nothing stored.
    EXPECT_FALSE(Try(amAdjustment, "").Granted);
    EXPECT_TRUE(Try(amProbeTest, kProbeCode).Granted);
}

TEST_F(AccessPromptLogic, DemoModeGrantsAtOnceWithoutATry) {
    // Without a file no code could be granted, so the grants below come from demo mode alone.
    std::filesystem::remove(dir / "codes");
    EXPECT_EQ(BeginAccess(st, amAdjustment, true), asGranted);
    EXPECT_EQ(BeginAccess(st, amProbeTest, true), asGranted);
    EXPECT_TRUE(st.AdjustmentGranted);
    EXPECT_TRUE(st.ProbeTestGranted);
    EXPECT_EQ(st.AdjustmentTries, 0);
    EXPECT_EQ(st.ProbeTestTries, 0);
}

TEST_F(AccessPromptLogic, AChangeOfInstrumentDropsTheGrantsButNotTheFailedTries) {
    // Adjustment granted at the third try, probe test refused three times.
    Try(amAdjustment, "AAA-111");
    // Two failures and then the right code: this entry was one failure short of being disabled,
    // yet after the drop it starts again from 0. A refused entry keeps its count, or changing
    // instruments would give three more guesses each time.
    Try(amAdjustment, "BBB-222");
    ASSERT_TRUE(Try(amAdjustment, kPrivilegedCode).Granted);
    for (int i = 0; i < 3; ++i) Try(amProbeTest, "wrong");
    ASSERT_TRUE(AccessEntryDisabled(st, amProbeTest));

    DropAccessGrants(st);
    EXPECT_FALSE(AccessGranted(st, amAdjustment));
    EXPECT_FALSE(st.Privileged);
    EXPECT_EQ(BeginAccess(st, amAdjustment, false), asPrompt) << "the next instrument asks again, with three tries";
    EXPECT_FALSE(AccessEntryDisabled(st, amAdjustment));
    EXPECT_EQ(st.AdjustmentTries, 0);
    EXPECT_TRUE(AccessEntryDisabled(st, amProbeTest)) << "switching buys no further guesses";
    EXPECT_EQ(BeginAccess(st, amProbeTest, false), asBeep);

    // A demo grant goes the same way.
    EXPECT_EQ(BeginAccess(st, amAdjustment, true), asGranted);
    DropAccessGrants(st);
    EXPECT_EQ(BeginAccess(st, amAdjustment, false), asPrompt);
}

TEST_F(AccessPromptLogic, TheTypedTextIsWipedAfterEveryTry) {
    // Copies of a wrong and of the right code, so the wipe is checked after a refusal and after a
    // grant.
    for (std::string typed : {std::string("AAA-111"), kAdjustmentCode}) {
        TryAccessCode(st, amAdjustment, typed);
        EXPECT_TRUE(typed.empty());
    }
    // With the file gone the try fails before there is a hash to compare with, and the text must
    // be wiped on that path too.
    std::filesystem::remove(dir / "codes");
    std::string typed = kProbeCode;
    TryAccessCode(st, amProbeTest, typed);
    EXPECT_TRUE(typed.empty());
}

TEST_F(AccessPromptLogic, TheCountersStopAt255) {
    // Set directly instead of through 255 failed tries. Were the count to wrap round to 0, the
    // disabled entry would open again with three new tries.
    st.ProbeTestTries = 255;
    Try(amProbeTest, "wrong");
    EXPECT_EQ(st.ProbeTestTries, 255);
    EXPECT_EQ(BeginAccess(st, amProbeTest, false), asBeep);
}

// ---- Writing the file ----

TEST(StoreAccessCode, SetsOneKindKeepsTheOthersAndWritesOnlyHashes) {
    TempDir dir;
    const std::string path = dir / "codes";
    std::string error;
    ASSERT_TRUE(StoreAccessCode(path, ackProbeTest, kProbeCode, 1, error)) << error;
    ASSERT_TRUE(StoreAccessCode(path, ackAdjustment, "AAA-111", 1, error)) << error;
    // Stores adjustment a second time. The new line has to replace the old one, since a file that
    // names a kind twice is refused as a whole and the grants below would fail.
    ASSERT_TRUE(StoreAccessCode(path, ackAdjustment, kAdjustmentCode, 1, error)) << error;
    const std::string text = TempDir::ReadFile(path);
    for (const std::string& code : {kProbeCode, kAdjustmentCode, std::string("AAA-111")})
        EXPECT_EQ(text.find(code), std::string::npos) << code;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Not writable by group or others, as the reader demands; with wider permissions the file just
    // stored would be refused.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));

    TAccessState st;
    st.HashFilePath = path;
    // The replaced code must no longer open the entry. This failure uses one of the three tries,
    // so the right code next is still accepted.
    std::string typed = "AAA-111";
    EXPECT_FALSE(TryAccessCode(st, amAdjustment, typed).Granted);
    typed = kAdjustmentCode;
    EXPECT_TRUE(TryAccessCode(st, amAdjustment, typed).Granted);
    typed = kProbeCode;
    EXPECT_TRUE(TryAccessCode(st, amProbeTest, typed).Granted);
}

TEST(StoreAccessCode, ABadCodeOrAGarbledFileLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string path = dir / "codes";
    std::string error;
    EXPECT_FALSE(StoreAccessCode(path, ackAdjustment, "K7Q2ZB", 1, error));
    // The message explains the expected shape without repeating what was typed, as it may be
    // nearly the right code.
    EXPECT_NE(error.find("three letters or digits"), std::string::npos) << error;
    EXPECT_EQ(error.find("K7Q2ZB"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));

    const std::string garbled = "adjustment: " + Hash(kAdjustmentCode) + "\nwhatever\n";
    WriteCodeFile(path, garbled);
    // Cleared before each further call, so that a message left from the previous one can't satisfy
    // the check.
    error.clear();
    EXPECT_FALSE(StoreAccessCode(path, ackProbeTest, kProbeCode, 1, error));
    EXPECT_NE(error.find("Line 2"), std::string::npos) << error;
    // The file is neither repaired nor cut down to its good line: the text stays byte for byte.
    EXPECT_EQ(TempDir::ReadFile(path), garbled);

    error.clear();
    EXPECT_FALSE(StoreAccessCode(dir / "no-such-folder/codes", ackProbeTest, kProbeCode, 1, error));
    EXPECT_NE(error.find("can't be written"), std::string::npos) << error;
}

// The command reads the code from a pipe as an installer's script gives it.
class SetAccessCodeCommandTest : public ::testing::Test {
protected:
    // Runs the command in this process with the pipe's read end as its input. The whole input is
    // written before anything reads it, so it must fit the pipe's buffer, or the write would block
    // for ever. The write end is closed first, which lets input without a line end finish as end
    // of file. Both streams are emptied, so each run is judged by its own output.
    int Run(const std::vector<std::string>& args, const std::string& input) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ::close(fds[1]);
        out.str({});
        err.str({});
        const int rc = SetAccessCodeCommand(args, fds[0], out, err);
        ::close(fds[0]);
        return rc;
    }
    TempDir dir;
    std::ostringstream out, err;
};

TEST_F(SetAccessCodeCommandTest, StoresTheCodeFromAPipe) {
    const std::string path = dir / "codes";
    ASSERT_EQ(Run({"--set-access-code", "privileged", "--access-codes-file", path}, kPrivilegedCode + "\n"), 0)
        << err.str();
    EXPECT_NE(out.str().find(path), std::string::npos);
    EXPECT_EQ(out.str().find(kPrivilegedCode), std::string::npos);
    TAccessState st;
    st.HashFilePath = path;
    std::string typed = kPrivilegedCode;
    // A grant through the prompt's own logic shows that the line end from the pipe was not hashed
    // as part of the code.
    EXPECT_TRUE(TryAccessCode(st, amAdjustment, typed).Granted);
    EXPECT_TRUE(st.Privileged);
}

TEST_F(SetAccessCodeCommandTest, BadUsageAndBadInputStoreNothing) {
    const std::string path = dir / "codes";
    struct Case {
        std::vector<std::string> Args;
        std::string Input;
        int Rc;
        const char* Says;
    };
    // Exit code 2 stands for wrong arguments, 1 for a code that was refused or could not be read.
    // The 300 letters without a line end are reported as unreadable input, not as a code of the
    // wrong shape.
    const std::vector<Case> cases{
        {{"--set-access-code"}, "", 2, "usage"},
        {{"--set-access-code", "service", "--access-codes-file", path}, "K7Q-2ZB\n", 2, "unknown access-code kind"},
        {{"--set-access-code", "probe", "--bogus"}, "Copper\n", 2, "unexpected"},
        {{"--set-access-code", "probe", "--access-codes-file", path}, "Copp3r\n", 1, "6 letters"},
        {{"--set-access-code", "adjustment", "--access-codes-file", path}, "", 1, "no access code could be read"},
        {{"--set-access-code", "adjustment", "--access-codes-file", path},
         std::string(300, 'A'),
         1,
         "no access code could be read"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.Args, c.Input), c.Rc) << c.Says;
        EXPECT_NE(err.str().find(c.Says), std::string::npos) << err.str();
        // Leaves out the last character, normally the line end, to search for the code itself.
        // Empty input is skipped because an empty text is found in any string, and the check would
        // fail.
        if (c.Input.size() > 1) {
            EXPECT_EQ(err.str().find(c.Input.substr(0, c.Input.size() - 1)), std::string::npos);
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << c.Says;
    }
}

}  // namespace
}  // namespace zs
