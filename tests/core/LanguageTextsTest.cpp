/*
 * Checks how the program gets its language texts: from the built-in tables, from language files
 * laid over them, and from the English template written when other languages exist without an
 * English file. A typical test writes files and a stored choice into a temporary folder and then
 * calls InitLanguages, which reads both, so these steps must keep that order. Texts are then
 * looked up through the string table or the settings' environment. Hooks append to a shared log
 * and fake dialogs collect messages, which makes rebuilds, their order and reported errors
 * visible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/IniFileDot.h"
#include "common/Unicode.h"
#include "core/LanguageForm.h"
#include "core/LanguageTexts.h"
#include "framework/SettingsAccess.h"
#include "program/ProgramState.h"
#include "support/EnglishFileEntries.h"
#include "support/FakeDialogs.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using test::FakeDialogs;
using test::TempDir;

// Keys that begin with this text, leading space included, are separators: they stand among the
// entries of the English file but carry an empty text.
const char* const kSeparatorPrefix = " К О М М Е Н Т А Р И Й - ";
// Serves both as the configured program path and as the entry name under kLocalesKey, so Stored()
// finds what the program wrote only while the two agree.
const char* const kProgram = "/opt/zarnsample/bin/zarnsample";

// Strips trailing spaces only. The template tests apply it to both sides of a comparison, so keys
// that differ just in trailing spaces count as equal there.
std::string RightTrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A list that parts from the English file says which key, not two long lists cut off before it.
TEST(BuiltInTexts, ADifferenceFromTheEnglishFileNamesTheKey) {
    const std::vector<std::string> file{"Period", "Frequency", "Rise"};
    EXPECT_EQ(test::KeyListDifference(file, file), "");
    // Entries are counted from 1: Frequency sits at index 1 of the file list and is reported as
    // entry 2.
    EXPECT_NE(test::KeyListDifference({"Period", "Rise"}, file).find("missing \"Frequency\" (entry 2"),
              std::string::npos);
    EXPECT_NE(test::KeyListDifference({"Period", "Frequency", "Rise", "Fall"}, file).find("\"Fall\""),
              std::string::npos);
    // With two keys swapped, the message names the first place that differs and the key found
    // there.
    EXPECT_NE(test::KeyListDifference({"Period", "Rise", "Frequency"}, file).find("entry 2 is \"Rise\""),
              std::string::npos);
}

TEST(BuiltInTexts, TableHoldsTheEnglishFileEntriesInTheirOrder) {
    const auto table = BuiltInLanguageTexts();
    std::vector<std::string> keys;
    for (const auto& t : table) keys.push_back(t.Key);
    EXPECT_EQ(test::KeyListDifference(keys, test::EnglishFileKeys()), "");
    // The set drops repeats, so equal sizes prove that no key occurs twice. A sorted table would
    // refuse a repeat and report it to the user.
    std::set<std::string> once(keys.begin(), keys.end());
    EXPECT_EQ(once.size(), keys.size());
    int separators = 0;
    for (const auto& t : table) {
        EXPECT_TRUE(IsValidUtf8(t.Key) && IsValidUtf8(t.Text)) << t.Key;
        // rfind with start 0 can match only at the very beginning, which makes it a prefix test.
        if (std::string(t.Key).rfind(kSeparatorPrefix, 0) == 0) {
            ++separators;
            EXPECT_STREQ(t.Text, "") << t.Key;
        } else {
            EXPECT_STRNE(t.Text, "") << t.Key;
        }
    }
    // A separator lost or gained changes this count. One with a mistyped prefix does too, and also
    // fails above as an ordinary entry with an empty text.
    EXPECT_EQ(separators, 38);
    // The result pages' captions and the program's messages are texts of the program besides the file's.
    for (const auto& t : ResultPageCaptionTexts()) EXPECT_EQ(once.count(t.Key), 0u) << t.Key;
    for (const auto& t : ProgramMessageTexts()) {
        EXPECT_EQ(once.count(t.Key), 0u) << t.Key;
        EXPECT_TRUE(IsValidUtf8(t.Text) && *t.Text) << t.Key;
    }
}

// Gives each test a fresh program state whose language folder and registry file lie in its own
// temporary directory, with nothing written yet. InitLanguages is left to the test, because files
// and the stored choice must be there before it runs.
class LanguageTest : public ::testing::Test {
protected:
    LanguageTest() {
        state.Env().Dialogs = &dialogs;
        TLanguageConfig& c = state.Core.Language.Config;
        // The trailing slash is needed: WriteLanguage and the template tests append the file name
        // to this folder directly.
        c.OthersFolder = dir.Path() + "/Others/";
        c.RegistryFile = dir.Path() + "/config/zarnsample/registry.ini";
        c.ProgramPath = kProgram;
        // Each hook appends its own name, so the log tells which rebuilds ran and in what order.
        // Set-up alone logs just "signal names"; a language switch logs all five.
        state.Core.Hooks.RebuildSignalNames = [this] { log.push_back("signal names"); };
        state.Core.Hooks.TranslateMainWindow = [this] { log.push_back("main window"); };
        state.Core.Hooks.RebuildMainCaption = [this] { log.push_back("caption"); };
        state.Core.Hooks.RefreshMeasAnnotation = [this] { log.push_back("meas annotation"); };
        state.Core.Hooks.RefreshEyeAnnotation = [this] { log.push_back("eye annotation"); };
    }

    // The resource lines are inserted as they stand, so each must bring its own "Resource
    // Strings:rs" prefix and line end. Lookups later use the key without the "rs".
    void WriteLanguage(const std::string& ext, const std::string& name, const std::string& resourceLines) {
        TempDir::WriteFile(state.Core.Language.Config.OthersFolder + "Language-Ruv." + ext,
                           "[Common]\nCommon:Language=" + name + "\n\n[Resource Strings]\n" + resourceLines);
    }
    // Translates just three keys, so a test can also see what becomes of the others. The FFT
    // message is written as quoted pieces joined by #13#10 and must come back as one text with a
    // CR LF inside.
    void WriteGerman() {
        WriteLanguage("Deu", "Deutsch",
                      "Resource Strings:rsPeriod=Periode\nResource Strings:rsUndefined=Unbestimmt\n"
                      "Resource Strings:rsFFTMessage='Zeile 1'#13#10'Zeile 2'\n");
    }
    void WriteEnglish() { WriteLanguage("Eng", "English", "Resource Strings:rsPeriod=Period\n"); }
    std::string Stored() const {
        TIniFile_Dot ini(state.Core.Language.Config.RegistryFile);
        return ini.ReadString(kLocalesKey, kProgram, "<none>");
    }
    void Store(const std::string& ext) { WriteStoredLanguage(state.Core.Language.Config, ext); }
    std::string S(const std::string& key) { return state.Core.Language.Strings.GetS(key); }

    TempDir dir;
    // Declared before state, which keeps a pointer to it: members are destroyed in reverse order,
    // so the dialogs outlive the state.
    FakeDialogs dialogs;
    TProgramState state;
    std::vector<std::string> log;
};

TEST_F(LanguageTest, GetSReplacesFirstProductTokenAndUnitModel) {
    TLanguageStrings& t = state.Core.Language.Strings;
    t.AddLangStr("Two", "Our_Scope and Our_Scope on @Unit@ and @Unit@");
    // Only the first Our_Scope gives way to the product caption. No model name hook is set at this
    // point, and both @Unit@ tokens stay.
    EXPECT_EQ(t.GetS("Two"), "TavikScope 1k/2k and Our_Scope on @Unit@ and @Unit@");
    InitLanguages(state);
    // Set after InitLanguages and still effective: the model name is asked for at look-up, not
    // fixed at set-up. Passing true to GetS leaves @Unit@ in the text.
    state.Core.Hooks.CurrentModelName = [] { return std::string("TS1024"); };
    EXPECT_EQ(S("TBCalibrPerform"), "The TS1024 is ready to perform Timebase Calibration!");
    EXPECT_EQ(t.GetS("TBCalibrPerform", true), "The @Unit@ is ready to perform Timebase Calibration!");
}

TEST_F(LanguageTest, AbsentKeyIsReportedAndGivesQuestionMarks) {
    InitLanguages(state);
    // The caller still gets a text, 32 question marks, rather than a failure. The message names
    // the key with the "rs" it has in the language files.
    EXPECT_EQ(S("NoSuchKey"), std::string(32, '?'));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "           ERROR!!!\r\n Language String \"rsNoSuchKey\" is absent!");
}

TEST_F(LanguageTest, SortedTableRefusesDuplicatesAndChangeOfAbsentKeyIsReported) {
    TLanguageStrings& t = state.Core.Language.Strings;
    // This test never calls InitLanguages, so it gives the table its way to the dialogs itself;
    // the refusals below are reported through it.
    t.Dialogs = [this]() -> IDialogService& { return dialogs; };
    const size_t filled =
        BuiltInLanguageTexts().size() + ResultPageCaptionTexts().size() + ProgramMessageTexts().size();
    t.AddLangStr("div", "again");  // insertion order takes duplicates
    EXPECT_EQ(t.Count(), filled + 1);
    // After refilling and sorting, the extra "div" is gone and the count is back to the sum of the
    // three built-in tables. Once sorted, the table refuses the second "div" and keeps the first
    // text.
    t.FillBuiltIn();
    t.SortStrings();
    t.AddLangStr("div", "again");
    t.ChangeLangStr("Nowhere", "x");
    EXPECT_EQ(t.Count(), filled);
    EXPECT_EQ(t.GetS("div"), "div");
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0], "TLanguageStrings.AddLangStr - Name \"div\" Duplicated");
    EXPECT_EQ(dialogs.messages[1], "TLanguageStrings.ChangeLangStr - Name \"Nowhere\" Not Found");
    t.AddLangStr("aaa", "new");  // a new key keeps the order
    // Strictly less, so this proves both the order and that no key repeats.
    for (size_t i = 1; i < t.Count(); ++i) EXPECT_LT(t.Key(i - 1), t.Key(i));
    EXPECT_EQ(t.GetS("aaa"), "new");
}

TEST_F(LanguageTest, WithoutLanguageFilesTheBuiltInTextsServeAndNothingIsStored) {
    InitLanguages(state);
    EXPECT_EQ(state.Core.Language.Languages, nullptr);
    // The flag needs some other language to be present: with no language files at all it stays
    // false, whereas a lone German file sets it.
    EXPECT_FALSE(state.Core.Language.NoEnglishFile);
    EXPECT_EQ(S("NAverages"), "Avg ");
    EXPECT_EQ(S("Chn"), "Ch%d");
    EXPECT_FALSE(std::filesystem::exists(state.Core.Language.Config.RegistryFile));
    EXPECT_EQ(log, (std::vector<std::string>{"signal names"}));
    // The settings' "Undefined" now comes from the table.
    EXPECT_EQ(state.Env().Text("Undefined"), "Undefined");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(LanguageTest, StoredLanguageIsChosenAndItsTextsOverlayTheBuiltInOnes) {
    WriteEnglish();
    WriteGerman();
    Store("deu");
    InitLanguages(state);
    const TMultiLanguages& list = *state.Core.Language.Languages;
    ASSERT_EQ(list.Quantity(), 2);
    // DEU stands before ENG although English was written first. Extensions are reported in upper
    // case, and the stored "deu" selects DEU all the same.
    EXPECT_EQ(list.GetLanguageExt(0), "DEU");
    EXPECT_EQ(list.GetLanguageExt(1), "ENG");
    EXPECT_EQ(list.GetLanguageName(0), "Deutsch");
    EXPECT_EQ(list.NumberOfEnglish(), 1);
    EXPECT_EQ(list.CurrentLanguage(), 0);
    EXPECT_EQ(S("Period"), "Periode");
    EXPECT_EQ(S("PERIOD"), "PERIOD");        // letter case matters
    EXPECT_EQ(S("Frequency"), "Frequency");  // not translated: the English text stays
    EXPECT_EQ(S("FFTMessage"), "Zeile 1\r\nZeile 2");
    EXPECT_EQ(state.Env().Text("Undefined"), "Unbestimmt");
    EXPECT_EQ(Stored(), "deu");  // a valid choice is not rewritten
    EXPECT_TRUE(state.Core.Language.Strings.Sorted());
}

TEST_F(LanguageTest, UnknownStoredLanguageFallsBackToEnglishAndIsRewritten) {
    WriteEnglish();
    WriteGerman();
    // One value that names no file and one that is empty; both must end at English, index 1 behind
    // DEU, with "ENG" stored. The second pass sets the languages up again on the same state.
    for (const char* stored : {"Fra", ""}) {
        Store(stored);
        InitLanguages(state);
        EXPECT_EQ(state.Core.Language.Languages->CurrentLanguage(), 1) << stored;
        EXPECT_EQ(Stored(), "ENG") << stored;
        EXPECT_EQ(S("Period"), "Period");
    }
}

TEST_F(LanguageTest, TildeFilesAreNotLanguages) {
    WriteEnglish();
    // Neither this file, whose extension starts with a tilde, nor the next, whose name does not
    // start with "Language-Ruv", may enter the list.
    WriteLanguage("~Deu", "Entwurf", "Resource Strings:rsPeriod=Entwurf\n");
    TempDir::WriteFile(state.Core.Language.Config.OthersFolder + "Other.Deu", "[Common]\n");
    InitLanguages(state);
    ASSERT_EQ(state.Core.Language.Languages->Quantity(), 1);
    EXPECT_EQ(state.Core.Language.Languages->GetLanguageExt(0), "ENG");
}

TEST_F(LanguageTest, SwitchingLanguageAndBack) {
    WriteEnglish();
    WriteGerman();
    InitLanguages(state);
    // Nothing was stored, so set-up took English; index 0 is German.
    ASSERT_EQ(state.Core.Language.Languages->CurrentLanguage(), 1);
    log.clear();
    MakeChangeOfLanguage(state, 0);
    EXPECT_EQ(S("Period"), "Periode");
    EXPECT_EQ(Stored(), "DEU");
    EXPECT_EQ(
        log, (std::vector<std::string>{"signal names", "main window", "caption", "meas annotation", "eye annotation"}));
    log.clear();
    MakeChangeOfLanguage(state, 0);  // already current
    EXPECT_TRUE(log.empty());
    // Through the selector: its change only marks the switch; the after-acquisition update serves it.
    MarkLanguageSwitchPending(state);
    EXPECT_EQ(S("Period"), "Periode");
    // The mark is used up by this call, which is why the next one, with index 0, changes nothing.
    ServePendingLanguageSwitch(state, 1);
    EXPECT_EQ(S("Period"), "Period");
    EXPECT_EQ(state.Env().Text("Undefined"), "Undefined");
    EXPECT_EQ(Stored(), "ENG");
    ServePendingLanguageSwitch(state, 0);  // nothing pending
    EXPECT_EQ(S("Period"), "Period");
    MakeChangeOfLanguage(state, 7);  // no such language
    EXPECT_EQ(state.Core.Language.Languages->CurrentLanguage(), 1);
}

TEST_F(LanguageTest, WithoutEnglishFileTheTemplateIsWrittenOnce) {
    WriteGerman();
    Store("DEU");
    // Adds one form with one button, which must appear in the template as section [MainForm] with
    // Controls=1.
    state.Core.Hooks.StoreTemplateFormTexts = [](TLangIniFile& file) {
        TLangForm form{"MainForm", "Main", {{"btnRun", TLangControlKind::Button, "Run"}}};
        StoreFormTexts(file, form);
    };
    InitLanguages(state);
    ASSERT_TRUE(state.Core.Language.NoEnglishFile);
    EXPECT_EQ(S("Period"), "Period");  // built-in texts for the whole run
    // Left unsorted, the table still has the order of the English file, which the template needs.
    // Sorting would part the separators from the entries they precede.
    EXPECT_FALSE(state.Core.Language.Strings.Sorted());
    CreateEnglishLanguageFile(state);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "English Language File must be Created.");

    const std::string path = state.Core.Language.Config.OthersFolder + "Language-Ruv.Eng";
    const std::string bytes = TempDir::ReadFile(path);
    ASSERT_GE(bytes.size(), 2u);
    // The file is UTF-16 little-endian and starts with the byte order mark FF FE; substr(2) below
    // skips the mark before the conversion.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    const std::string text = Utf16ToUtf8(bytes.substr(2), false);
    // Exactly the file's entries in their order, separators included (the result pages' captions are not
    // among them); the product caption replaces its token, "@Unit@" stays for the translator.
    std::vector<std::string> written, expected;
    for (const std::string& e : test::SectionEntries(text, "Resource Strings")) written.push_back(RightTrimmed(e));
    for (const std::string& k : test::EnglishFileKeys()) expected.push_back(RightTrimmed("rs" + k));
    EXPECT_EQ(test::KeyListDifference(written, expected), "");
    EXPECT_EQ(test::SectionNames(text), (std::vector<std::string>{"Common", "Resource Strings", "MainForm"}));
    EXPECT_NE(text.find("Resource Strings:rsTBCalibrPerform=The @Unit@ is ready"), std::string::npos);
    EXPECT_NE(text.find("Resource Strings:rsIPsuccessfullyStored=New TCP/IP properties successfully stored into "
                        "the TavikScope 1k/2k!"),
              std::string::npos);
    // The text ends in a space, and the quotes mark that space as part of the value.
    EXPECT_NE(text.find("Resource Strings:rsNAverages='Avg '"), std::string::npos);
    EXPECT_NE(text.find("Common:CheckFont=Delta Δ, фронт _/ˉ, бесконечность ∞"), std::string::npos);
    EXPECT_NE(text.find("[MainForm]\r\nMainForm:Controls=1\r\nMainForm:Caption=Main\r\nMainForm:btnRun.Caption=Run"),
              std::string::npos);

    // Read back and written again, the file is the same bytes.
    TLangIniFile back(path);
    EXPECT_EQ(back.Text(), text);

    // The next start finds it and uses the stored German.
    TProgramState next;
    // Only the paths are carried over, as between two runs; the language and its texts must come
    // from the files.
    next.Core.Language.Config = state.Core.Language.Config;
    InitLanguages(next);
    EXPECT_FALSE(next.Core.Language.NoEnglishFile);
    EXPECT_EQ(next.Core.Language.Strings.GetS("Period"), "Periode");
    // The template reads back as the built-in texts.
    MakeChangeOfLanguage(next, next.Core.Language.Languages->NumberOfEnglish());
    // Both sides are read with true, so @Unit@ stays and the stored text itself is compared.
    // Separators take part too, as empty texts.
    for (const auto& t : BuiltInLanguageTexts())
        EXPECT_EQ(next.Core.Language.Strings.GetS(t.Key, true), state.Core.Language.Strings.GetS(t.Key, true)) << t.Key;
    // A result page caption is not in the template, so its built-in text must survive the switch.
    EXPECT_EQ(next.Core.Language.Strings.GetS("Scales"), "Scales");
}

// Languages set up again while the program runs (the table sorted by the first set-up): the English file
// still lists the entries in their own order.
TEST_F(LanguageTest, TheEnglishFileKeepsItsOrderWhenTheLanguagesAreSetUpAgain) {
    // No language files exist yet, so this first set-up ends with a sorted table. The second finds
    // German without English and must bring the built-in order back before the template is
    // written.
    InitLanguages(state);
    ASSERT_TRUE(state.Core.Language.Strings.Sorted());
    WriteGerman();
    InitLanguages(state);
    ASSERT_TRUE(state.Core.Language.NoEnglishFile);
    CreateEnglishLanguageFile(state);
    const std::string bytes = TempDir::ReadFile(state.Core.Language.Config.OthersFolder + "Language-Ruv.Eng");
    std::vector<std::string> written, expected;
    for (const std::string& e : test::SectionEntries(Utf16ToUtf8(bytes.substr(2), false), "Resource Strings"))
        written.push_back(RightTrimmed(e));
    for (const std::string& k : test::EnglishFileKeys()) expected.push_back(RightTrimmed("rs" + k));
    EXPECT_EQ(test::KeyListDifference(written, expected), "");
}

// A result page's caption is not in the English file, yet a language file translates it.
TEST_F(LanguageTest, ResultPageCaptionsAreTranslatedThoughNotInTheEnglishFile) {
    WriteEnglish();
    WriteLanguage("Deu", "Deutsch", "Resource Strings:rsScales=Skalen\n");
    Store("DEU");
    InitLanguages(state);
    EXPECT_EQ(S("Scales"), "Skalen");
    EXPECT_EQ(S("Eye Diagram"), "Eye Diagram");
}

// The program's messages beyond the English file: English without a table and with it, the language
// file's text once one translates them.
TEST_F(LanguageTest, ProgramMessagesAreEnglishUntilALanguageFileTranslatesThem) {
    // With no environment there is no table to ask, and the built-in English text is used; %d then
    // becomes 7.
    EXPECT_EQ(FormatTextWithInt(SignalText(nullptr, "RgDacAbsent"), 7), "DAC/Reg with Index 7 is absent in this model");
    WriteEnglish();
    WriteLanguage("Rus", "Russian", "Resource Strings:rsRgDacAbsent=ЦАП/Reg with Index %d is absent in this model\n");
    InitLanguages(state);
    EXPECT_EQ(SignalText(&state.Env(), "NoMemoryForEyeLine"), "There is not enough memory for the Eye-Line mode");
    Store("RUS");
    InitLanguages(state);
    EXPECT_EQ(FormatTextWithInt(SignalText(&state.Env(), "RgDacAbsent"), 7),
              "ЦАП/Reg with Index 7 is absent in this model");
    // The streamed messages[0] is evaluated only when the check fails, and then the list has an
    // element.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
}

TEST_F(LanguageTest, UnwritableRegistryIsReportedAndTheRunGoesOn) {
    WriteEnglish();
    // A folder where the file should be.
    std::filesystem::create_directories(state.Core.Language.Config.RegistryFile);
    // Nothing is stored, so set-up takes English, the only language and thus index 0, and tries to
    // write that choice. The write fails, which must give exactly one message, naming the file.
    InitLanguages(state);
    EXPECT_EQ(state.Core.Language.Languages->CurrentLanguage(), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("registry.ini"), std::string::npos);
}

}  // namespace
}  // namespace zs
