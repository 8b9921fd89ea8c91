// The bit-rate list and the pattern-length list: parsing and texts, loading from the "Setup Files"
// folder (a missing file is created with the defaults, a line that holds no value counts as 0, the file
// is never touched by a load), and the logic of their dialogs.
#include <gtest/gtest.h>

#include "core/LanguageTexts.h"
#include "framework/SettingsAccess.h"
#include "program/ProgramState.h"
#include "signal/BitRateList.h"
#include "signal/PatternLengthList.h"
#include "signal/SetupListFiles.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/SettingsFixture.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

TEST(BitRateText, ParseTakesPrefixLetters) {
    const struct {
        const char* text;
        int64_t rate;
    } cases[] = {{"2.5G", 2500000000},
                 {"2.5 Gb/s", 2500000000},
                 {"2500000000", 2500000000},
                 {" 155.52 Mb/s ", 155520000},
                 {"44.736 m", 44736000},
                 {"10k", 10000},
                 {"abc", 0},
                 {"", 0},
                 {"G", 0},
                 {"1,5G", 0}};
    for (const auto& c : cases) EXPECT_EQ(ParseBitRate(c.text), c.rate) << c.text;
}

TEST(BitRateText, MnemonicsAndDisplayTexts) {
    // The prefix letter takes the place of the decimal point, so 155.52e6 becomes 155M52. A whole
    // number of gigabits still gets zeros after the letter, as in 10G000.
    EXPECT_EQ(BitRateMnemonic(2.5e9), "2G5000");
    EXPECT_EQ(BitRateMnemonic(155.52e6), "155M52");
    EXPECT_EQ(BitRateMnemonic(1e10), "10G000");
    EXPECT_EQ(BitRateMnemonic(2.48832e9), "2G48832");
    EXPECT_EQ(FormatBitRate(2.5e9), "2.5 Gb/s");
    EXPECT_EQ(FormatBitRate(155.52e6), "155.52 Mb/s");
    // The display text has to keep every digit of the rate, because the dialog saves its list as
    // display texts and the loader parses them again.
    EXPECT_EQ(ParseBitRate(FormatBitRate(10518750000.0)), 10518750000);

    // An empty list still answers with one default choice, so the setting always has an item.
    // Index 0 therefore does not prove that a rate is stored.
    TBitRateValues empty;
    EXPECT_EQ(empty.GetCommaMnems(), "2G5000");
    EXPECT_EQ(empty.GetCommaDispl(), "\"2.5 Gb/s\"");
    EXPECT_EQ(empty.GetIndexOfNearlyBitRate(1e9), 0);

    TBitRateValues l;
    // The third rate is 6000000020, just above the display limit of 6000000010. The display list
    // ends there and drops 10 Gb/s too, while the mnemonics keep all four rates.
    for (int64_t r : {1000000000LL, 6000000000LL, 6000000020LL, 10000000000LL}) l.AddNewBitRateValue(r);
    EXPECT_EQ(l.GetCommaMnems(), "1G000,6G000,6G00000002,10G000");
    // The display list stops at the first rate above 6.00000001 Gb/s.
    EXPECT_EQ(l.GetCommaDispl(), "\"1 Gb/s\",\"6 Gb/s\"");
}

TEST(BitRateList, NearestRateOnARatioScaleAndLimits) {
    TBitRateValues l;
    l.AddNewBitRateValue(3000000000);
    l.AddNewBitRateValue(7000000000);
    // By plain difference 5e9 would be a tie, 2e9 away from both. By ratio the upper rate is
    // nearer, 1.4 against 1.67.
    EXPECT_EQ(l.GetIndexOfNearlyBitRate(5e9), 1);  // 5/3 >= 7/5
    // Here 4/3 is about 1.33 and 7/4 is 1.75, so the lower rate wins. Rates outside the list, as
    // in the next two checks, take the nearest end.
    EXPECT_EQ(l.GetIndexOfNearlyBitRate(4e9), 0);
    EXPECT_EQ(l.GetIndexOfNearlyBitRate(1e9), 0);
    EXPECT_EQ(l.GetIndexOfNearlyBitRate(9e9), 1);
    l.AddNewBitRateValue(5);
    EXPECT_EQ(l.GetFreqBitRates(2), 1000000000);  // below 1e6
    // The index is checked against the capacity of 64 and not against the count: an unused place
    // reads as 0, and 64 is the first index that throws.
    EXPECT_EQ(l.GetValue(63), 0);
    EXPECT_THROW(l.GetValue(64), std::out_of_range);
    // Three rates are already stored, so 73 are offered in all. Those past the 64th are dropped
    // without an exception.
    for (int i = 0; i < 70; ++i) l.AddNewBitRateValue(1000000 + i);
    EXPECT_EQ(l.Count(), 64);
}

// Sets up a data home in a temporary folder, dialogs that record their messages instead of showing
// them, and the "TB:BitRate" setting whose choices are refilled by each load of the bit-rate list.
class SetupListsTest : public SettingsFixture {
protected:
    SetupListsTest() : home("XDG_DATA_HOME", dir.Path().c_str()) {
        env().Dialogs = &dialogs;
        state.Core.Folders = MakeUserDataFolders();  // below the test's data home
        // The messages and labels compared below come from these language texts, so they have to
        // be loaded before a test triggers one.
        FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(state);
        env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
        // The handler starts with the single item 2G5000, so a test can tell whether a load has
        // replaced the choices.
        bitRate = root().AddRadioSwCommand("TB:BitRate", {.ItemMnemonics = "2G5000"});
    }
    std::string BitRateFile() const { return SetupFilesFolderPath(state) + "~BitRate.lst"; }
    // The spelling has to match the loader's file name exactly. Changed here alone, the tests
    // would write a file that is not read.
    std::string PatternFile() const { return SetupFilesFolderPath(state) + "~PatternLentgth.lst"; }

    // The order of the members matters: home is initialised from dir's path, so dir has to be
    // declared first. On destruction home goes before dir, so the variable is released while the
    // folder object still exists.
    TempDir dir;
    ScopedEnv home;
    FakeDialogs dialogs;
    TRadioSwApplHandler* bitRate = nullptr;
};

TEST_F(SetupListsTest, MissingBitRateFileIsCreatedWithTheDefaults) {
    EXPECT_EQ(SetupFilesFolderPath(state), dir.Path() + "/Korvane SW/TS_1k-2k/Setup Files/");
    state.Core.Folders = MakeUserDataFolders(dir.Path() + "/elsewhere/");
    EXPECT_EQ(SetupFilesFolderPath(state).rfind(dir.Path() + "/elsewhere/", 0), 0u) << "the folder slot wins once made";
    // Clearing the slot makes the path come from the data home again, where the load below is to
    // create its file.
    state.Core.Folders = {};
    LoadBitRateListFromFile(state);
    EXPECT_EQ(state.Signal.BitRates.Count(), 59);
    const std::string text = TempDir::ReadFile(BitRateFile());
    // The defaults are written as plain digits with CR LF line ends. The 30 characters cover three
    // lines of ten, the last cut before its line feed.
    EXPECT_EQ(text.substr(0, 30), "44736000\r\n51840000\r\n125000000\r");
    EXPECT_EQ(state.Signal.BitRates.GetCommaMnems().substr(0, 21), "44M736,51M84,125M000,");
    ASSERT_EQ(bitRate->Items().size(), 59u);
    EXPECT_EQ(bitRate->Items()[0], "44M736");
    // Creating the missing file is normal on a first start and says nothing to the user.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SetupListsTest, BitRateFileIsReadWithBothLineForms) {
    // Plain digits and display texts may be mixed in one file, and so may line ends: the second
    // line ends in a bare line feed.
    TempDir::WriteFile(BitRateFile(), "155520000\r\n2.5 Gb/s\n10 Gb/s\r\n");
    LoadBitRateListFromFile(state);
    ASSERT_EQ(state.Signal.BitRates.Count(), 3);
    EXPECT_EQ(state.Signal.BitRates.GetValue(1), 2500000000);
    EXPECT_EQ(bitRate->Items(), (std::vector<std::string>{"155M52", "2G5000", "10G000"}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SetupListsTest, EmptyBitRateFileLeavesAnEmptyList) {
    TempDir::WriteFile(BitRateFile(), "");
    LoadBitRateListFromFile(state);
    // An empty file is not a missing one: the defaults are not put back, and the setting keeps its
    // one fallback choice.
    EXPECT_EQ(state.Signal.BitRates.Count(), 0);
    EXPECT_EQ(bitRate->Items(), (std::vector<std::string>{"2G5000"}));
}

// Each line's value is appended, a value of 0 included: a line that cannot be parsed counts as 0 and costs
// the user that line alone (it is said, and the file is left as it is); a blank line is a 0 too.
TEST_F(SetupListsTest, ALineThatIsNoBitRateCountsAsZero) {
    // In the last row "0" and "-1G" do parse, so they are stored without a message; the loader
    // does not apply the dialog's range of 1 Mb/s to 50 Gb/s. With several bad lines a single
    // message names the first and counts the others.
    const struct {
        const char* File;
        std::vector<int64_t> Rates;
        const char* Said;  // nullptr: nothing
    } cases[] = {
        {"7G\r\nabc\r\n",
         {7000000000, 0},
         "Line 2 of the bit-rate list \"%s\" is no bit rate: \"abc\"; it counts as 0."},
        {"abc\r\n7G\r\n1,5G\r\n",
         {0, 7000000000, 0},
         "Line 1 of the bit-rate list \"%s\" is no bit rate: \"abc\" (and 1 more such lines); they count as 0."},
        {"2.5G\r\n\r\n10G\r\n", {2500000000, 0, 10000000000}, nullptr},
        {"0\r\n-1G\r\n3G\r\n", {0, -1000000000, 3000000000}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // The rows share one fixture, so messages of the previous row would spoil the count below.
        dialogs.messages.clear();
        TempDir::WriteFile(BitRateFile(), c.File);
        LoadBitRateListFromFile(state);
        std::vector<int64_t> rates;
        for (int i = 0; i < state.Signal.BitRates.Count(); ++i) rates.push_back(state.Signal.BitRates.GetValue(i));
        EXPECT_EQ(rates, c.Rates);
        if (c.Said) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0], FormatTextWithString(c.Said, BitRateFile()));
        } else {
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
        }
        EXPECT_EQ(TempDir::ReadFile(BitRateFile()), c.File);  // nothing lost
        EXPECT_EQ(bitRate->Items().size(), c.Rates.size()) << "one choice per line";
    }
    // The user's 7 Gb/s stays a choice of the setting.
    TempDir::WriteFile(BitRateFile(), "7G\r\nabc\r\n");
    LoadBitRateListFromFile(state);
    // Without the header the query answers with the bare value, which the comparison below
    // expects.
    root().Exec("Header OFF");
    root().Exec("TB:BitRate 7G000");
    EXPECT_EQ(root().Exec("TB:BitRate?"), "7G000");
}

// The list holds 64 rates: the lines after them are ignored and said, the first 64 kept.
TEST_F(SetupListsTest, BitRatesPastTheSixtyFourthAreIgnored) {
    std::string many;
    // The rates run from 1000000000 to 1000000065, so the last one kept, at index 63, is
    // 1000000063 and two are left over.
    for (int i = 0; i < 66; ++i) many += std::to_string(1000000000 + i) + "\n";
    TempDir::WriteFile(BitRateFile(), many);
    LoadBitRateListFromFile(state);
    ASSERT_EQ(state.Signal.BitRates.Count(), 64);
    EXPECT_EQ(state.Signal.BitRates.GetValue(63), 1000000063);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("holds more than 64 rates; the 2 after them are ignored."), std::string::npos)
        << dialogs.messages[0];
    // The surplus lines stay in the file, since a load does not write the shortened list back.
    EXPECT_EQ(TempDir::ReadFile(BitRateFile()), many);
}

TEST_F(SetupListsTest, UnwritableFolderIsReportedOnceAndTheDefaultsStay) {
    // A plain file in the folder's place makes creating the list file fail without relying on
    // access rights, which a privileged user would bypass.
    TempDir::WriteFile(dir.Path() + "/Korvane SW/TS_1k-2k/Setup Files", "a file where the folder should be");
    LoadBitRateListFromFile(state);
    EXPECT_EQ(state.Signal.BitRates.Count(), 59);
    // The flag lives in the state and outlasts the load, so the second call below neither tries to
    // write again nor repeats the message.
    EXPECT_TRUE(state.Signal.BitRates.WriteFailed);
    LoadBitRateListFromFile(state);
    EXPECT_EQ(dialogs.messages.size(), 1u);  // not written (nor reported) again
}

TEST_F(SetupListsTest, BitRateDialogAddsDeletesAndChoosesTheRate) {
    TempDir::WriteFile(BitRateFile(), "3000000000\r\n7000000000\r\n");
    LoadBitRateListFromFile(state);
    TBitRateListDialog dlg(state);
    dlg.Show();
    EXPECT_EQ(dlg.Label1(), "Bit Rate (Min: 1 Mb/s; Max: 50 Gb/s):");
    EXPECT_EQ(dlg.Items(), (std::vector<std::string>{"3 Gb/s", "7 Gb/s"}));
    EXPECT_EQ(dlg.EditText(), "3 Gb/s");
    EXPECT_FALSE(dlg.AddEnabled());  // already in the list
    // Showing the dialog fills in the text but leaves Delete off until an item is picked.
    EXPECT_FALSE(dlg.DeleteEnabled());

    // Both limits are probed closely: 50G itself is allowed, 50.000001G is just above, and 999999
    // is one below 1 Mb/s.
    dlg.SetEditText("50G");
    EXPECT_TRUE(dlg.AddEnabled());
    dlg.SetEditText("50.000001G");
    EXPECT_FALSE(dlg.AddEnabled());
    dlg.SetEditText("999999");
    EXPECT_FALSE(dlg.AddEnabled());
    // Add checks the range itself and does not rely on its button being disabled, so a direct call
    // reports the limits.
    dlg.Add();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "Bit Rate must be from 1 Mb/s to 50 Gb/s");

    dlg.SetEditText("5 Gb/s");
    dlg.Add();
    // A new rate goes to its sorted place and not to the end, which keeps the nearest-rate search
    // and the display cut-off meaningful.
    EXPECT_EQ(dlg.Items(), (std::vector<std::string>{"3 Gb/s", "5 Gb/s", "7 Gb/s"}));
    EXPECT_EQ(dlg.Label2(), "3 values");
    dlg.SelectItem(0);
    EXPECT_TRUE(dlg.DeleteEnabled());
    dlg.Delete();
    EXPECT_EQ(dlg.Items(), (std::vector<std::string>{"5 Gb/s", "7 Gb/s"}));
    // After deleting the first item, the edit text shows the one that moved into its place.
    EXPECT_EQ(dlg.EditText(), "5 Gb/s");

    // A rate typed but not added is not put into the list by Ok; it only picks the nearest entry.
    // For 6.9 the ratio to 7 is about 1.01 and to 5 it is 1.38, so index 1 is chosen.
    dlg.SetEditText("6.9 Gb/s");
    dlg.Ok();
    // The changed list went to the file as display texts and was loaded again.
    EXPECT_EQ(TempDir::ReadFile(BitRateFile()), "5 Gb/s\r\n7 Gb/s\r\n");
    EXPECT_EQ(state.Signal.BitRates.Count(), 2);
    EXPECT_EQ(bitRate->GetValueForProgram(), 1);  // 7 Gb/s is the nearest
}

TEST_F(SetupListsTest, BitRateDialogFillsUpAndEmpties) {
    TempDir::WriteFile(BitRateFile(), "");
    LoadBitRateListFromFile(state);
    TBitRateListDialog dlg(state);
    dlg.Show();
    // With no entry to show, the text falls back to the default rate.
    EXPECT_EQ(dlg.EditText(), "2.5 Gb/s");
    dlg.AddTypical();
    EXPECT_EQ(dlg.Items().size(), 59u);
    // The 59 typical rates plus these four, 1.01 to 1.04 Gb/s, make 63. The dialog is full there,
    // one short of the 64 rates the list itself can hold.
    for (int i = 0; i < 4; ++i) {
        dlg.SetEditText(std::to_string(1.01 + i * 0.01) + "G");
        dlg.Add();
    }
    EXPECT_EQ(dlg.Items().size(), 63u);
    EXPECT_EQ(dlg.EditText(), "List is full!");
    EXPECT_FALSE(dlg.AddEnabled());
    EXPECT_FALSE(dlg.AddTypicalEnabled());
    // The edit text doubles as a notice in both extremes, "List is full!" and "Empty", and adding
    // is off while either stands there.
    dlg.DeleteAll();
    EXPECT_TRUE(dlg.Items().empty());
    EXPECT_EQ(dlg.EditText(), "Empty");
    EXPECT_FALSE(dlg.AddEnabled());
    EXPECT_FALSE(dlg.DeleteEnabled());
}

// ---------------------------------------------------------------------------------------------------

TEST(PatternLengthText, LineParserAndItemTexts) {
    EXPECT_EQ(ParsePatternLengthLine(" 511abc"), 511);
    // Reading stops at the first character after the digits, so an item's own text, with its power
    // of two, reads back as its length.
    EXPECT_EQ(ParsePatternLengthLine("127   (2^7-1)"), 127);
    EXPECT_EQ(ParsePatternLengthLine(""), 0);
    EXPECT_EQ(ParsePatternLengthLine("x1"), 0);
    // Only lengths of the form 2^n or 2^n-1 get the power after them; 100 stays a bare number.
    EXPECT_EQ(PatternLengthItemText(127), "127   (2^7-1)");
    EXPECT_EQ(PatternLengthItemText(32768), "32768   (2^15)");
    EXPECT_EQ(PatternLengthItemText(100), "100");
    const auto t = TypicalPatternLengths();
    // Eighteen entries fit the pairs 2^n-1 and 2^n for n from 7 to 15, which gives 127 as the
    // first and 32768 as the last.
    ASSERT_EQ(t.size(), 18u);
    EXPECT_EQ(t[0], 127);
    EXPECT_EQ(t[1], 128);
    EXPECT_EQ(t[2], 255);
    EXPECT_EQ(t[17], 32768);
}

TEST_F(SetupListsTest, MissingPatternFileIsCreatedWithTheTypicalLengths) {
    LoadPatternLengthList(state);
    EXPECT_EQ(state.Signal.PatternLengths.Values, TypicalPatternLengths());
    EXPECT_EQ(TempDir::ReadFile(PatternFile()).substr(0, 20), "127\r\n128\r\n255\r\n256\r\n");
}

// Each line is read up to its first character that is not a digit: a line without leading digits, a blank
// one too, reads as 0 and takes its place in the list.
TEST_F(SetupListsTest, PatternFileLinesAndBadFiles) {
    // A blank line reads as 0 silently, whereas a line with text but no leading digits is also
    // reported. Trailing text such as " bits" is accepted without a message.
    const struct {
        const char* File;
        std::vector<int32_t> Lengths;
        const char* Said;  // nullptr: nothing
    } cases[] = {
        {" 511 bits\r\n\r\n1023\r\n", {511, 0, 1023}, nullptr},
        {"511\r\nlong\r\n",
         {511, 0},
         "Line 2 of the pattern-length list \"%s\" is no pattern length: \"long\"; it counts as 0."},
        {"x1\r\n127\r\n",
         {0, 127},
         "Line 1 of the pattern-length list \"%s\" is no pattern length: \"x1\"; it counts as 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        dialogs.messages.clear();
        TempDir::WriteFile(PatternFile(), c.File);
        LoadPatternLengthList(state);
        EXPECT_EQ(state.Signal.PatternLengths.Values, c.Lengths);
        if (c.Said) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0], FormatTextWithString(c.Said, PatternFile()));
        } else {
            EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
        }
        EXPECT_EQ(TempDir::ReadFile(PatternFile()), c.File);
    }

    std::string many;
    // One line more than the 1025 allowed. Unlike the bit-rate list, which keeps its first 64,
    // this list drops the whole file, falls back to the typical lengths and keeps the reason in
    // LastLoadError.
    for (int i = 0; i < 1026; ++i) many += "127\n";
    TempDir::WriteFile(PatternFile(), many);
    LoadPatternLengthList(state);
    EXPECT_EQ(state.Signal.PatternLengths.Values, TypicalPatternLengths());
    EXPECT_NE(state.Signal.PatternLengths.LastLoadError.find("more than 1025"), std::string::npos);
}

TEST_F(SetupListsTest, PatternDialogAddsAndSetsTheLength) {
    TempDir::WriteFile(PatternFile(), "127\r\n255\r\n");
    LoadPatternLengthList(state);
    // The fixture registers only the bit-rate setting, so the target of Ok is made here. Its
    // minimum of 7 is lower than the 31 the dialog demands for a list entry.
    auto* len = root().AddIntNewEditSwCommand("Trig:PattLen", {.InitVal = 127,
                                                               .FineStep = 1,
                                                               .CoarseStepMode = tasm24816,
                                                               .Max = 8388608,
                                                               .Mid = 127,
                                                               .Min = 7,
                                                               .ResultDigits = 6});
    TPatternLengthListDialog dlg(state);
    dlg.Show();
    EXPECT_EQ(dlg.Items(), (std::vector<std::string>{"127   (2^7-1)", "255   (2^8-1)"}));
    EXPECT_EQ(dlg.EditText(), "127");
    dlg.SetEditText("30");
    EXPECT_FALSE(dlg.AddEnabled());
    dlg.Add();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "Pattern Length must be from 31 to 65535");
    dlg.SetEditText("127");
    EXPECT_FALSE(dlg.AddEnabled());  // already there
    dlg.SetEditText("200");
    dlg.Add();
    EXPECT_EQ(dlg.Items().size(), 3u);
    EXPECT_EQ(dlg.Items()[1], "200");
    // 2 is not taken as the pattern length; 20 is.
    dlg.SetEditText("2");
    dlg.Ok();
    // 2 is below the setting's minimum, so the old value stays and is not clamped to 7. The
    // changed list is saved all the same.
    EXPECT_EQ(len->GetValueForProgram(), 127);
    // This dialog saves bare numbers, while the bit-rate dialog saves its display texts.
    EXPECT_EQ(TempDir::ReadFile(PatternFile()), "127\r\n200\r\n255\r\n");
    EXPECT_EQ(state.Signal.PatternLengths.Values, (std::vector<int32_t>{127, 200, 255}));

    TPatternLengthListDialog again(state);
    again.Show();
    again.SetEditText("20");
    again.Ok();
    // 20 could not be added to the list, yet Ok takes it because it lies within the setting's own
    // range from 7 up.
    EXPECT_EQ(len->GetValueForProgram(), 20);
    again.AddTypical();
    // Of the 18 typical lengths 127 and 255 are already there, so 16 are added; the user's 200
    // stays.
    EXPECT_EQ(again.Items().size(), 3u + 16u);
    EXPECT_EQ(again.Items()[0], "127   (2^7-1)");  // kept as it was
    // Typical items are padded differently from those made on loading, so duplicates cannot be
    // found by comparing whole texts.
    EXPECT_EQ(again.Items()[1], "128    (2^7)");   // added typical
}

// The dialogs share one editor; these are the places where their lists ask for different behaviour.
TEST_F(SetupListsTest, TheTwoDialogsDifferInSelectionByTextAndInTheirLimit) {
    TempDir::WriteFile(BitRateFile(), "3000000000\r\n");
    TempDir::WriteFile(PatternFile(), "127\r\n");
    LoadBitRateListFromFile(state);
    LoadPatternLengthList(state);

    TBitRateListDialog rates(state);
    rates.Show();
    rates.SetEditText("3 Gb/s");
    // Typing an entry's exact text selects it here, which also turns Delete on.
    EXPECT_EQ(rates.Selected(), 0);
    EXPECT_TRUE(rates.DeleteEnabled());

    TPatternLengthListDialog lengths(state);
    lengths.Show();
    lengths.SetEditText("127   (2^7-1)");
    // The same action leaves the pattern dialog without a selection, so an item has to be picked
    // before it can be deleted.
    EXPECT_EQ(lengths.Selected(), -1);
    EXPECT_FALSE(lengths.DeleteEnabled());
    // No limit of items: past the bit-rate dialog's 63 the pattern dialog still adds.
    for (int n = 1000; n < 1070; ++n) {
        lengths.SetEditText(std::to_string(n));
        lengths.Add();
    }
    // One length from the file and 70 added ones make 71, and the text below is still the last
    // number typed, not the notice of a full list.
    EXPECT_EQ(lengths.Items().size(), 71u);
    EXPECT_EQ(lengths.EditText(), "1069");
}

}  // namespace
}  // namespace zs::test
