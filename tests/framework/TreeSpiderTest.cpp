// The command language: splitting, lookup, replies with and without "Header", refusals, branch queries.
#include "support/SettingsFixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/Assert.h"
#include "support/CommaLocale.h"
#include "support/FakeDialogs.h"

namespace zs::test {
namespace {

// Builds a small command tree with one setting for each case of the language: two in a shared
// branch, a number with a unit, commands that begin with a star, and one setting in each
// restricted group. The tests send lines through it and read the handlers directly to see what
// really changed.
class TreeSpiderTest : public SettingsFixture {
protected:
    TreeSpiderTest() {
        mode = root().AddRadioSwCommand("Acq:Mode", {.AfterChange = countAfter(), .ItemMnemonics = "Sample,Average"});
        // The start value 4 is what the expected "4 " replies below rely on; a number without a
        // unit is answered with a trailing blank.
        navg = root().AddIntNewEditSwCommand("Acq:NAvg", {.InitVal = 4,
                                                          .AfterChange = countAfter(),
                                                          .FineStep = 1,
                                                          .CoarseStep = 1,
                                                          .CoarseStepMode = tasm24816,
                                                          .Max = 4096,
                                                          .Mid = 16,
                                                          .Min = 1});
        holdoff = root().AddDoubleNewEditSwCommand("Trig:HoldOff", {.AfterChange = countAfter(),
                                                                    .Atom = 1e-9,
                                                                    .FineStep = 1e-9,
                                                                    .CoarseStep = 1e-6,
                                                                    .CoarseStepMode = tasm12510,
                                                                    .Max = 1,
                                                                    .ResultDigits = 3,
                                                                    .MegaMicro = ammBoth,
                                                                    .Dimension = "s",
                                                                    .IncType = itHorizontal});
        source = root().AddRadioSwCommand("Trig:Source", {.ItemMnemonics = "Ch1,Ch2"});
        // The counter tells a command that ran from one that was just queried or refused.
        clr = root().AddMainMenuCommand("*ClrDispl", "", -1, [this](TAppleHandler*) { ++clrRuns; });
        // The item order fixes the indices that the tests compare: Stop is 0, Single 1 and Run 2.
        run = root().AddRadioSwCommand("*RunControl", {.ItemMnemonics = "Stop,Single,Run"});
        // The first level of the path decides who may reach a setting: SHADOW is refused to
        // clients and setups alike, NOGPIB to clients but not to a setup replay.
        secret = root().AddOnOffCommand("SHADOW:Secret", false, nullptr, nullptr);
        local = root().AddOnOffCommand("NOGPIB:Local", false, nullptr, nullptr);
    }
    TApplChangeProc countAfter() {
        return [this](TAppleHandler*) { ++afterCalls; };
    }
    TRadioSwApplHandler* mode;
    TIntEditApplHandler* navg;
    TDoubleEditApplHandler* holdoff;
    TRadioSwApplHandler* source;
    TMainCommandAppleHandler* clr;
    TRadioSwApplHandler* run;
    TOnOffAppleHandler* secret;
    TOnOffAppleHandler* local;
    int afterCalls = 0;
    int clrRuns = 0;
};

TEST_F(TreeSpiderTest, LongerLetterFormsAndAnyCaseNameTheSameSetting) {
    mode->ChangeValueFromProgram(1);
    headerOff();
    EXPECT_EQ(exec("acq:mode?"), "AVERAGE");
    // A typed mnemonic may be longer than the stored one as long as it begins with it: ACQUIRE
    // starts with ACQ. The reverse, AC for ACQ, finds nothing.
    EXPECT_EQ(exec("ACQUIRE:MODE?"), "AVERAGE");
    EXPECT_EQ(exec("Acquisition:Modes?"), "AVERAGE");
    EXPECT_EQ(exec("AC:MODE?"), "ERROR") << "shorter than the stored form";
    EXPECT_EQ(root().GetHandlerOfCommand("acquire:mode"), mode);
    // A failed lookup gives a null pointer here, where a command line answers "ERROR".
    EXPECT_EQ(root().GetHandlerOfCommand("ac:mode"), nullptr);
}

TEST_F(TreeSpiderTest, DigitsMakeMnemonicsDistinct) {
    auto* ch1 = root().AddOnOffCommand("Ch1:On", false, nullptr, nullptr);
    auto* ch1x = root().AddOnOffCommand("Ch1X:On", true, nullptr, nullptr);
    EXPECT_EQ(root().GetHandlerOfCommand("CH1:ON"), ch1);
    EXPECT_EQ(root().GetHandlerOfCommand("CH1X:ON"), ch1x);
    // With a digit in the stored name, the rule of longer spellings no longer holds. CH1XY begins
    // with both Ch1 and Ch1X and still matches neither, so channel names cannot run into one
    // another.
    EXPECT_EQ(root().GetHandlerOfCommand("CH1XY:ON"), nullptr);
}

TEST_F(TreeSpiderTest, RelativeCommandsStayInTheBranch) {
    // NAvg has no path of its own and is looked up in Acq, the branch of the command before it.
    EXPECT_EQ(exec("Acq:Mode Average;NAvg 16"), "");
    EXPECT_EQ(mode->GetValueForProgram(), 1);
    EXPECT_EQ(navg->GetValueForProgram(), 16);

    headerOff();
    // Without a leading colon, "Trig:HoldOff" is looked for inside Acq and refused. The next line
    // adds the colon, which starts again from the root.
    EXPECT_EQ(exec("Acq:Mode Sample;Trig:HoldOff 1"), "ERROR");
    EXPECT_EQ(mode->GetValueForProgram(), 0) << "the first command still ran";
    EXPECT_EQ(exec("Acq:Mode Average;:Trig:HoldOff 1u"), "");
    // The suffix u scales the number: "1u" is stored as 1e-6.
    EXPECT_DOUBLE_EQ(holdoff->GetValueForProgram(), 1e-6);
}

// A refused command's "ERROR" is one reply of the line, kept apart from the next one as a query's is.
TEST_F(TreeSpiderTest, ARefusedCommandsErrorIsSeparatedFromTheNextReply) {
    headerOff();
    EXPECT_EQ(exec("Bogus;:Acq:Mode?"), "ERROR;SAMPLE");
    // A refusal in the middle takes one place among the replies, so a client can still match them
    // to its commands.
    EXPECT_EQ(exec("Acq:Mode?;Bogus;:Acq:Mode?"), "SAMPLE;ERROR;SAMPLE");
    EXPECT_EQ(exec("Acq:Mode Sample;Bogus 1"), "ERROR");
    EXPECT_EQ(exec("Acq:Mode Sample;:Acq:NAvg 8"), "") << "sets that answer nothing add no separator";
    exec("Header ON");
    // With the header on, the separator between replies is a semicolon and a line break; with it
    // off, the semicolon alone.
    EXPECT_EQ(exec("Bogus;:Acq:Mode?"), "ERROR;\r\nACQ:MODE SAMPLE");
}

// A command that begins with "*" is found from the root wherever it stands and leaves the branch of
// the next command as it was; a relative command after it that the branch lacks is still found on the
// star level, as before.
TEST_F(TreeSpiderTest, StarCommandsStandAnywhereAndKeepTheBranch) {
    struct TCase {
        const char* Line;
        const char* Reply;
        int Run;  // "*RunControl" afterwards
        int NAvg;
    };
    // In "Acq:Mode?;*RunControl Run;NAvg 16;NAvg?" the star command leaves the branch at Acq, so
    // both NAvg commands are found there. In "*ClrDispl;:RunControl?" the colon sends the lookup
    // to the root, where the name is stored with its star, and the plain form is refused.
    const TCase cases[] = {
        {"*ClrDispl;*RunControl Run", "", 2, 4},
        {"*RunControl Single;*RunControl?", "SINGLE", 1, 4},
        {"Acq:Mode?;*RunControl?", "SAMPLE;STOP", 0, 4},
        {"Acq:Mode?;*RunControl Run;NAvg 16;NAvg?", "SAMPLE;16 ", 2, 16},
        {"Acq:NAvg?;*RunControl?;*ClrDispl;NAvg?", "4 ;STOP;4 ", 0, 4},
        {"*RunControl Single;RunControl?", "SINGLE", 1, 4},
        {"*ClrDispl;RunControl Run;RunControl?", "RUN", 2, 4},
        {":*RunControl Run;:Acq:NAvg 8", "", 2, 8},
        {"*ClrDispl;:RunControl?", "ERROR", 0, 4},
        {"*Bogus;Acq:Mode?", "ERROR;SAMPLE", 0, 4},
        {"Acq:Mode?;*Bogus;NAvg?", "SAMPLE;ERROR;4 ", 0, 4},
        {"Trig:Source?;*RunControl?;Mode?", "CH1;STOP;ERROR", 0, 4},
    };
    headerOff();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        // Both settings go back to Stop and 4 before each row, so every row can be read by itself.
        exec("*RunControl Stop;:Acq:NAvg 4");
        EXPECT_EQ(exec(c.Line), c.Reply);
        EXPECT_EQ(run->GetValueForProgram(), c.Run);
        EXPECT_EQ(navg->GetValueForProgram(), c.NAvg);
    }
    // Four of the rows contain *ClrDispl, so a star command that is skipped or run twice shows up
    // here.
    EXPECT_EQ(clrRuns, 4);
}

// The tree notes in the running client's event status what it could not take (command error) and what
// a handler could not carry out (execution error).
TEST_F(TreeSpiderTest, RefusalsAndFailuresAreNotedInTheClientsEventStatus) {
    // Two ways for a handler to fail, answering "ERROR" and throwing; the table expects the same
    // status bit for both.
    root().AddGpibStringHandler(
        "Data:Fails", [](TApplStringHandler*, const std::string&, bool, uint8_t) -> std::string { return "ERROR"; }, 0);
    root().AddGpibStringHandler(
        "Data:Throws",
        [](TApplStringHandler*, const std::string&, bool, uint8_t) -> std::string {
            throw std::runtime_error("refused file name");
        },
        0);
    struct TCase {
        const char* Line;
        uint8_t Bits;
    };
    // An unknown path, a hidden setting, a value sent to a branch and an empty command all count
    // as command errors. The last row has one failure of each kind, and its two bits are joined.
    const TCase cases[] = {
        {"Acq:Mode Average;:Acq:NAvg?", 0},
        {"Bogus 1", esbCommandError},
        {"SHADOW:Secret ON", esbCommandError},
        {"Acq:NAvg?;Bogus?", esbCommandError},
        {"Acq 5", esbCommandError},
        {"Data:Fails?", esbExecutionError},
        {"Data:Throws?", esbExecutionError},
        {"Acq:Mode?;;Acq:NAvg?", esbCommandError},
        {"Bogus;:Data:Fails?", esbCommandError | esbExecutionError},
    };
    uint8_t status = 0;
    // The tree writes through this pointer into a local variable, so the pointer is cleared again
    // before the test ends.
    env().EventStatus = &status;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        // Bits add up while lines run, so each row has to begin from zero.
        status = 0;
        // Some rows end in an exception, the empty command among them. It is swallowed because the
        // status bits are what counts here.
        try {
            exec(c.Line);
        } catch (const std::exception&) {}
        EXPECT_EQ(status, c.Bits);
    }
    env().EventStatus = nullptr;
    EXPECT_EQ(exec("Bogus"), "ERROR") << "outside a client's line nothing is noted";
}

TEST_F(TreeSpiderTest, QueryRepliesWithAndWithoutHeader) {
    mode->ChangeValueFromProgram(1);
    // The second query was relative, but its reply still carries the full path.
    EXPECT_EQ(exec("Acq:Mode?;NAvg?"), "ACQ:MODE AVERAGE;\r\nACQ:NAVG 4 ");
    EXPECT_EQ(exec("Trig:HoldOff?"), "TRIG:HOLDOFF  0 s");
    // The header switch is a setting like the others and can be queried itself.
    EXPECT_EQ(exec("Header?"), "HEADER ON");
    headerOff();
    EXPECT_EQ(exec("Acq:Mode?;NAvg?"), "AVERAGE;4 ");
    // A set after a query adds nothing and the trailing separator goes.
    EXPECT_EQ(exec("Acq:Mode?;NAvg 8"), "AVERAGE");
    EXPECT_EQ(navg->GetValueForProgram(), 8);
}

TEST_F(TreeSpiderTest, HiddenAndLocalOnlyPaths) {
    EXPECT_EQ(exec("SHADOW:Secret ON"), "ERROR");
    EXPECT_EQ(exec("shadow:secret?"), "ERROR");
    EXPECT_FALSE(secret->GetValueForProgram());
    std::string r;
    // The second argument marks the line as part of a setup replay instead of a client's command.
    root().ExecuteStringOfCommands("Shadow:Secret ON", true, r);
    EXPECT_EQ(r, "ERROR") << "hidden settings are refused to setups too";

    EXPECT_EQ(exec("NOGPIB:Local ON"), "ERROR");
    EXPECT_FALSE(local->GetValueForProgram());
    root().ExecuteStringOfCommands("NOGPIB:Local ON", true, r);
    EXPECT_TRUE(local->GetValueForProgram()) << "a setup replay may set local-only settings";
}

// The hidden and local-only groups are refused as their settings are: their whole-branch queries, and
// the longer spellings of their level that the lookup accepts for any mnemonic.
TEST_F(TreeSpiderTest, HiddenAndLocalOnlyBranchesAreRefusedAsTheirSettings) {
    // Whole-branch queries and longer spellings could reach the same settings by another route.
    // SHADOWED begins with SHADOW, so the lookup would accept it, and the refusal has to cover it
    // too.
    for (const char* line : {"SHADOW?", "shadow?", "Shadows:Secret ON", "SHADOWED:Secret?", "NOGPIB?", "NoGpib?",
                             "NOGPIBS:Local ON", "NoGpibX:Local?"})
        EXPECT_EQ(exec(line), "ERROR") << line;
    EXPECT_FALSE(secret->GetValueForProgram());
    EXPECT_FALSE(local->GetValueForProgram());
    std::string r;
    root().ExecuteStringOfCommands("SHADOW?", true, r);
    EXPECT_EQ(r, "ERROR") << "hidden settings are refused to setups, listed or not";
    // The colon is needed because the first command leaves the branch at NOGPIB. The reply uses
    // the stored name even though the set used a longer one.
    root().ExecuteStringOfCommands("NOGPIBS:Local ON;:NOGPIB?", true, r);
    EXPECT_TRUE(local->GetValueForProgram());
    EXPECT_EQ(r, "NOGPIB:LOCAL ON") << "a setup replay reaches local-only settings";
}

TEST_F(TreeSpiderTest, MalformedPaths) {
    headerOff();
    // "Acq:" stops at a branch and is refused, while "Acq:Mode:" reaches a setting with an empty
    // argument and is accepted without a reply. "Acq ON" fails because a branch cannot be set.
    // Blanks around the line do not matter.
    const std::pair<const char*, const char*> cases[] = {
        {"Acq:", "ERROR"},       {"Acq:Mode:", ""},           {"Nothing:Here?", "ERROR"}, {"Acq ON", "ERROR"},
        {"Acq:Mode?", "SAMPLE"}, {"  Acq:Mode?  ", "SAMPLE"}, {":Acq:Mode?", "SAMPLE"},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(exec(line), expected) << line;
}

TEST_F(TreeSpiderTest, BlankBeforeQuestionMarkIsAnArgument) {
    headerOff();
    // The blank ends the path, so "?" becomes the argument of a set. It names no item, so nothing
    // changes and nothing is answered.
    EXPECT_EQ(exec("Acq:Mode ?"), "");
    EXPECT_EQ(mode->GetValueForProgram(), 0);
}

TEST_F(TreeSpiderTest, RestOfPathIsTheArgument) {
    headerOff();
    // The lookup stops at the first level that holds a setting and hands it what is left of the
    // path, so this does the same as "Trig:Source Ch2".
    EXPECT_EQ(exec("Trig:Source:Ch2"), "");
    EXPECT_EQ(source->GetValueForProgram(), 1);
}

TEST_F(TreeSpiderTest, EmptyCommandsFailAfterTheCommandsBeforeThem) {
    // Four places for an empty command: at the end, in the middle, alone as blanks, and at the
    // start.
    for (const char* line : {"Acq:Mode Average;", "Acq:Mode Average;;NAvg 2", "   ", ";Acq:Mode Average"}) {
        // Earlier rows may have set Average before they raised, so the mode is put back each time.
        mode->ChangeValueFromProgram(0);
        try {
            exec(line);
            FAIL() << line;
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ(std::string(e.what()), "ERROR!  Mnemonics is Absent") << line;
        }
    }
    mode->ChangeValueFromProgram(0);
    EXPECT_THROW(exec("Acq:Mode Average;"), EAssertionFailed);
    // The exception comes from the empty command after the semicolon; what ran before it is not
    // taken back.
    EXPECT_EQ(mode->GetValueForProgram(), 1);
    // A line without any characters is accepted and answers nothing, unlike the line of blanks
    // above.
    EXPECT_EQ(exec(""), "");
}

TEST_F(TreeSpiderTest, WholeBranchQuery) {
    mode->ChangeValueFromProgram(1);
    navg->ChangeValueFromProgram(16);
    // The first entry carries the full path and the following ones just their own mnemonic, which
    // is how a relative command would be written.
    EXPECT_EQ(exec("Acq?"), "ACQ:MODE AVERAGE;NAVG 16 ");
    auto* extra = root().AddDoubleNewEditSwCommand("Acq:Level", {.Atom = 0.001,
                                                                 .FineStep = 0.001,
                                                                 .CoarseStep = 0.1,
                                                                 .Max = 10,
                                                                 .Min = -10,
                                                                 .ResultDigits = 3,
                                                                 .MegaMicro = ammBoth,
                                                                 .Dimension = "V",
                                                                 .InitVal = 1.25});
    EXPECT_EQ(exec("Acq?"), "ACQ:MODE AVERAGE;NAVG 16 ;LEVEL 1.25 V");
    auto* more = root().AddOnOffCommand("Acq:Threshold", true, nullptr, nullptr);
    // Lines break once more than 32 characters were appended since the line began, which may fall
    // between a mnemonic and its value.
    EXPECT_EQ(exec("Acq?"), "ACQ:MODE AVERAGE;NAVG 16 ;LEVEL 1.25 V;THRESHOLD\r\n ON");
    more->SetDisabled(true);
    extra->SetDisabled(true);
    EXPECT_EQ(exec("Acq?"), "ACQ:MODE AVERAGE;NAVG 16 ") << "disabled settings are skipped";
    headerOff();
    // With the header off, the same query gives the bare values, still in order of registration.
    EXPECT_EQ(exec("Acq?"), "AVERAGE;16 ");
    EXPECT_EQ(exec("Acq? x"), "ERROR") << "a branch takes no argument";
}

// A line of a branch query breaks after more than 32 characters, counted as characters: "µ" is one, not
// its two bytes (byte counting broke this fixture before GLITCHWHATDO, whose line holds 31 characters).
TEST_F(TreeSpiderTest, BranchQueryLinesCountCharactersNotBytes) {
    const TDoubleEditSpec time{.Atom = 1e-9,
                               .FineStep = 1e-9,
                               .CoarseStep = 1e-6,
                               .Max = 1,
                               .ResultDigits = 3,
                               .MegaMicro = ammBoth,
                               .Dimension = "s",
                               .InitVal = 1e-6};
    root().AddDoubleNewEditSwCommand("Pulse:Width", time);
    root().AddDoubleNewEditSwCommand("Pulse:Timeout", time);
    root().AddRadioSwCommand("Pulse:GlitchWhatDo", {.ItemMnemonics = "Accept,Reject"});
    root().AddRadioSwCommand("Pulse:Polarity", {.ItemMnemonics = "Pos,Neg"});
    EXPECT_EQ(exec("Pulse?"), "PULSE:WIDTH 1 \u00b5s;TIMEOUT 1 \u00b5s;GLITCHWHATDO ACCEPT;\r\nPOLARITY POS");
    headerOff();
    // The bare values come to 20 characters, too few for a line break.
    EXPECT_EQ(exec("Pulse?"), "1 \u00b5s;1 \u00b5s;ACCEPT;POS");
}

// Every line holding a query answers, even when its reply is empty: the line says so for the server,
// which sends an empty line then, so that a client reading one line per query stays in step.
TEST_F(TreeSpiderTest, ALineTellsWhetherItHeldAQuery) {
    // Disabling the flag leaves the button as the one entry of the branch, and a button has no
    // value to answer with.
    root().AddOnOffCommand("Quiet:Flag", false, nullptr, nullptr)->SetDisabled(true);
    root().AddSideMenuCommand("Quiet:Button", [](TAppleHandler*) {});
    struct TCase {
        const char* line;
        bool header;
        const char* reply;
        bool query;
    };
    // "Quiet?" shows why the reply is not enough to tell: with the header on it names the button,
    // with it off the text is empty, yet both lines held a query. "Acq:Mode ?" is a set, so it
    // counts as none. Refused queries do count.
    const TCase cases[] = {
        {"Acq:Mode?", true, "ACQ:MODE SAMPLE", true},
        {"Acq:Mode Average", true, "", false},
        {"Acq:Mode Sample;NAvg?", false, "4 ", true},
        {"Acq:Mode ?", false, "", false},
        {"Quiet?", true, "QUIET:BUTTON", true},
        {"Quiet?", false, "", true},
        {"Quiet:Button?", false, "", true},
        {"*ClrDispl?", false, "", true},
        {"Bogus?", false, "ERROR", true},
        {"SHADOW?", false, "ERROR", true},
    };
    for (const TCase& c : cases) {
        exec(c.header ? "Header ON" : "Header OFF");
        // The line object is used directly because exec() returns just the reply and has no way to
        // report whether a query was held.
        TCommandLineRun run(root(), c.line, false);
        run.RunToEnd();
        EXPECT_EQ(run.TakeRespond(), c.reply) << c.line;
        EXPECT_EQ(run.HeldQuery(), c.query) << c.line;
    }
}

// A handler that prints or reads its numbers with the C library (its own text of a value, a data query)
// writes and reads "." in a command line, whatever the user's locale.
TEST_F(TreeSpiderTest, HandlersOwnNumberTextsKeepThePointUnderACommaLocale) {
    CommaLocale locale;
    // The test depends on a locale of the machine, so it is skipped, not failed, where that locale
    // is missing.
    if (!locale.Enter()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    auto* gain = root().AddDoubleNewEditSwCommand(
        "Own:Gain", {.Atom = 0.001, .FineStep = 0.01, .CoarseStep = 0.1, .Max = 10, .Min = -10, .InitVal = 1.25});
    // These two functions replace the handler's own conversion between value and text, so the C
    // library's decimal sign would show in the reply.
    gain->SetFuncVarToStr([](TAppleHandler*, double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f dB", v);
        return std::string(text);
    });
    gain->SetFuncStrToVar([](TAppleHandler*, const std::string& text, double& v) {
        // strtod stops at the blank before "dB". If it read nothing, end still points to the start
        // of the text, and the function reports failure.
        char* end = nullptr;
        v = std::strtod(text.c_str(), &end);
        return end != text.c_str();
    });
    root().AddGpibStringHandler(
        "Own:Level",
        [](TApplStringHandler*, const std::string&, bool query, uint8_t) -> std::string {
            char text[32];
            std::snprintf(text, sizeof text, " %.2f", 0.5);
            return query ? text : std::string();
        },
        0);
    headerOff();
    EXPECT_EQ(exec("Own:Gain?"), "1.250 dB");
    // Under the comma locale, strtod would stop at the point and give -2; a stored -2.5 shows that
    // the point was understood.
    exec("Own:Gain -2.5 dB");
    EXPECT_DOUBLE_EQ(gain->GetValueForProgram(), -2.5);
    EXPECT_EQ(exec("Own:Level?;:Own:Gain?"), " 0.50;-2.500 dB");
    // Printing outside a command line has to give a comma. That shows both that the locale was
    // really in force during the test and that running a line did not leave it changed.
    char outside[16];
    std::snprintf(outside, sizeof outside, "%.1f", 1.5);
    EXPECT_STREQ(outside, "1,5") << "the user's locale is back once the line has run";
}

TEST_F(TreeSpiderTest, QueryOfMainCommandNeverRunsIt) {
    // The command has no menu items, so the reply is its name followed by a blank.
    EXPECT_EQ(exec("*ClrDispl?"), "*CLRDISPL ");
    EXPECT_EQ(clrRuns, 0);
    EXPECT_EQ(exec("*ClrDispl"), "");
    EXPECT_EQ(clrRuns, 1);
}

TEST_F(TreeSpiderTest, CommandListPrintsEveryHandler) {
    std::ostringstream out;
    root().PrintFullMnemonicsForAllHeaders(out);
    const std::string list = out.str();
    // The list prints names as they were registered, not in the capitals used by replies, and adds
    // the items of a selector or the range and unit of a number.
    EXPECT_NE(list.find("Acq:Mode\tSelector-type \t[Sample, Average]\r\n"), std::string::npos) << list;
    EXPECT_NE(list.find("Header\tOn/off-type\r\n"), std::string::npos);
    EXPECT_NE(list.find("*ClrDispl\tSys-control-type\r\n"), std::string::npos);
    EXPECT_NE(list.find("Trig:HoldOff\tFloat-type  \t(0 to 1,  s)\r\n"), std::string::npos) << list;
}

TEST_F(TreeSpiderTest, RegistrationErrors) {
    // A path can be registered once; a second setting at the same place asserts.
    EXPECT_THROW(root().AddOnOffCommand("Acq:Mode", false, nullptr, nullptr), EAssertionFailed);
    try {
        // Acq:Mode already holds a setting, so it cannot become a branch as well. The message
        // names the setting in the way.
        root().AddOnOffCommand("Acq:Mode:Sub", false, nullptr, nullptr);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("\"Acq:Mode\""), std::string::npos);
    }
    try {
        // Since typed names may be longer than stored ones, a stored "Ac" would also match every
        // "Acq" command. Registration therefore refuses a name that is the shorter beginning of an
        // existing one.
        root().AddOnOffCommand("Ac:Other", false, nullptr, nullptr);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()), "New Mnemonik Ac:Other is shorter than Old (ACQ)");
    }
    // Seventeen letters are one too many; the sixteen of the next line are accepted.
    EXPECT_THROW(root().AddOnOffCommand("Acq:ABCDEFGHIJKLMNOPQ", false, nullptr, nullptr), EAssertionFailed);
    EXPECT_NO_THROW(root().AddOnOffCommand("Acq:ABCDEFGHIJKLMNOP", false, nullptr, nullptr));
}

TEST_F(TreeSpiderTest, UndoDisabledByPath) {
    // Undo is switched off by the path alone: for the star command here, and below for settings
    // under SHADOW, Instr and Flash.
    EXPECT_TRUE(clr->UndoDisabled());
    EXPECT_TRUE(secret->UndoDisabled());
    EXPECT_TRUE(root().AddOnOffCommand("Instr:Sel", false, nullptr, nullptr)->UndoDisabled());
    EXPECT_TRUE(root().AddOnOffCommand("Flash:X", false, nullptr, nullptr)->UndoDisabled());
    EXPECT_TRUE(root().AddOnOffCommand("XFLASH:Y", false, nullptr, nullptr)->UndoDisabled())
        << "FLASH: in the first seven";
    // In "XFLASH:Y" the text "FLASH:" ends exactly at the seventh character. In "Cal:Flash:X" it
    // begins at the fifth and ends at the tenth, so undo stays on.
    EXPECT_FALSE(root().AddOnOffCommand("Cal:Flash:X", false, nullptr, nullptr)->UndoDisabled());
    EXPECT_FALSE(mode->UndoDisabled());
}

TEST_F(TreeSpiderTest, CreationOrderNotSortedOrder) {
    root().AddOnOffCommand("Zeta:B", false, nullptr, nullptr);
    root().AddOnOffCommand("Zeta:A", true, nullptr, nullptr);
    headerOff();
    // B was registered before A, so OFF comes first; sorting by name would give "ON;OFF".
    EXPECT_EQ(exec("Zeta?"), "OFF;ON");
    std::vector<std::string> lines;
    root().FillSetupStringList(lines);
    auto b = std::find(lines.begin(), lines.end(), "Zeta:B OFF");
    auto a = std::find(lines.begin(), lines.end(), "Zeta:A ON");
    // Both lines must exist before their positions are compared, since a missing one would give
    // the end of the list.
    ASSERT_NE(b, lines.end());
    ASSERT_NE(a, lines.end());
    // Setup lines keep the order of registration as well, so a replay sets B before A.
    EXPECT_LT(b, a);
}

TEST_F(TreeSpiderTest, NestedCommandLineDoesNotDisturbTheCallersBranch) {
    // The after callback runs a complete line of its own while the outer line is still between two
    // commands, and that inner line moves through the Trig branch.
    root().AddOnOffCommand(
        "Other:Flag", false, [this](TAppleHandler*) {},
        [this](TAppleHandler*) {
            std::string r;
            root().ExecuteStringOfCommands("Trig:Source Ch2", false, r);
        });
    // The inner line changes Trig:Source, and the outer one must still go on to its last command.
    EXPECT_EQ(exec("Acq:Mode Average;:Other:Flag ON;:Acq:NAvg 32"), "");
    EXPECT_EQ(navg->GetValueForProgram(), 32);
    EXPECT_EQ(source->GetValueForProgram(), 1);
}

// A line run in slices of one command each gives the reply and the effects of the line run at once,
// whatever it holds: relative paths, queries, branch queries, unknown paths.
TEST_F(TreeSpiderTest, ALineRunInSlicesAnswersAsTheWholeLine) {
    const char* lines[] = {
        "Acq:Mode Average;NAvg 32;Mode?;NAvg?",
        "Acq:Mode?;:Trig:Source Ch2;Source?",
        "Acq?;:*RunControl Single;:*RunControl?",
        "Acq:NAvg 8;Bogus?;:Acq:NAvg?",
        "Acq:Mode?",
        "",
    };
    // Header on and off are both tried because the separators between replies differ.
    for (bool header : {true, false}) {
        for (const char* line : lines) {
            exec(header ? "Header ON" : "Header OFF");
            // The same four settings are put back before the whole run and again before the sliced
            // run, so any difference comes from the slicing.
            exec("Acq:Mode Sample;:Acq:NAvg 4;:Trig:Source Ch1;:*RunControl Stop");
            const std::string whole = exec(line);
            const std::vector<int> after{mode->GetValueForProgram(), navg->GetValueForProgram(),
                                         source->GetValueForProgram(), run->GetValueForProgram()};
            exec("Acq:Mode Sample;:Acq:NAvg 4;:Trig:Source Ch1;:*RunControl Stop");
            // With no time allowed, each call to Run still carries out one command, and it returns
            // true once the line is finished.
            TCommandLineRun r(root(), line, false);
            // Counting starts at one because the call that finishes the line ends the loop without
            // being counted in it.
            int slices = 1;
            while (!r.Run(std::chrono::steady_clock::duration::zero())) ++slices;
            EXPECT_EQ(r.TakeRespond(), whole) << line;
            EXPECT_EQ((std::vector<int>{mode->GetValueForProgram(), navg->GetValueForProgram(),
                                        source->GetValueForProgram(), run->GetValueForProgram()}),
                      after)
                << line;
            const std::string text = line;
            // One more than the number of semicolons. The empty line has none and still takes one
            // slice.
            const int commands = static_cast<int>(std::count(text.begin(), text.end(), ';')) + 1;
            EXPECT_EQ(slices, commands) << line << ": one command per slice";
        }
    }
}

TEST_F(TreeSpiderTest, IndexOutOfBoundsShowsMessageAndReturnsNothing) {
    FakeDialogs dialogs;
    // The environment keeps a pointer to this local object, so it is reset at the end of the test.
    env().Dialogs = &dialogs;
    EXPECT_EQ(root().GetChild(999), nullptr);
    EXPECT_EQ(root().GetHandler(-1), nullptr);
    // One message for an index past the end and one for a negative index; both calls return null
    // and do not throw.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0], "ERROR - Index 999 Out of Bounds!");
    env().Dialogs = nullptr;
}

}  // namespace
}  // namespace zs::test
