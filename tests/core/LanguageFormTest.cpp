/*
 * Checks how texts travel between a language file and a tree of controls. StoreFormTexts walks the
 * tree and writes its texts under keys built from the path of each control; TranslateForm walks it
 * the same way and takes over the texts it finds. A value editor only points to a setting, so its
 * unit belongs to the setting and a translation changes it there, for every form that shares the
 * pointer. Lists of items are stored as comma text, whose quoting rules the last test covers.
 */
#include <gtest/gtest.h>

#include "core/LangIniFile.h"
#include "core/LanguageForm.h"
#include "program/ProgramState.h"
#include "support/FakeDialogs.h"
#include "support/SettingsFixture.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using K = TLangControlKind;
using test::FakeDialogs;
using test::TempDir;

// Adds to the settings fixture two numeric settings and one choice, which the forms below refer
// to. The handlers are kept as plain pointers and are not deleted here.
class LanguageFormTest : public test::SettingsFixture {
protected:
    LanguageFormTest() {
        // The start value 0.5 with the unit V is shown as "500 mV", a text that the unit test
        // below relies on.
        volts = root().AddDoubleNewEditSwCommand("Ch1:Offset", {.Atom = 0.001,
                                                                .FineStep = 0.01,
                                                                .CoarseStep = 0.1,
                                                                .Max = 1,
                                                                .Min = -1,
                                                                .ResultDigits = 4,
                                                                .MegaMicro = ammMicro,
                                                                .Dimension = "V",
                                                                .InitVal = 0.5});
        seconds = root().AddDoubleNewEditSwCommand("Trig:HoldOff", {.Atom = 1e-9,
                                                                    .FineStep = 1e-9,
                                                                    .CoarseStep = 1e-8,
                                                                    .Max = 1,
                                                                    .ResultDigits = 4,
                                                                    .MegaMicro = ammMicro,
                                                                    .Dimension = "s",
                                                                    .InitVal = 1e-6});
        mode = root().AddRadioSwCommand("Acq:Mode", {.ItemMnemonics = "Sample,Average"});
    }

    // A side-menu page: a menu panel with an editor, a group box with a grid, a label and a button.
    TLangForm Panel(const std::string& formName) {
        // The controls are nested by value, so each one must be complete before it is put into its
        // parent. The tests reach them by index: Controls[0] is the menu panel, with the two
        // editors as Children[0] and [1], the group box with its grid as [2] and the label as [3].
        // Controls[1] is the button and Controls[2] the list.
        TLangControl editorV{"edOffset", K::ValueEditor};
        editorV.Handler = volts;
        TLangControl editorS{"edHoldOff", K::ValueEditor};
        editorS.Handler = seconds;
        TLangControl grid{"grMode", K::ButtonGrid};
        grid.Items = {"Sample", "Average"};
        TLangControl group{"gbMode", K::GroupBox, "Mode"};
        group.Children = {grid};
        TLangControl label{"lblTitle", K::Label, "Title"};
        TLangControl menuPanel{"mpnlSetup", K::ApplMenuPanel, "Setup"};
        menuPanel.Children = {editorV, editorS, group, label};
        TLangControl cmd{"btnCopy", K::MainCommandButton};
        cmd.Hint = "Copy";
        cmd.MenuItems = {"Full Screen", "Full Window"};
        TLangControl list{"lvResults", K::ListView};
        list.Columns = {"Name", "Value"};
        return TLangForm{formName, "Channels", {menuPanel, cmd, list}};
    }

    // The question mark turns the path of a setting into a query, and the answer holds the path in
    // capitals, the value and the unit.
    std::string Query(const std::string& path) { return exec(path + "?"); }

    TempDir dir;
    FakeDialogs dialogs;
    TDoubleEditApplHandler* volts;
    TDoubleEditApplHandler* seconds;
    TRadioSwApplHandler* mode;
};

// A key joins the names on the way down to the control and ends in the property. Menu panels and
// group boxes put their kind before the name, as in "Group Box gbMode", while the grid, label,
// button and list use the bare name.
TEST_F(LanguageFormTest, ControlsGetTheirTextsByPath) {
    TLangIniFile file(dir / "l", &dialogs, false);
    const std::string S = "ChannelsForm";
    // The form's own caption is looked up under its full name with the _1, but the texts of its
    // controls come from the section without that suffix.
    file.LangWriteString("ChannelsForm_1", "Caption", "Kanäle (2)");
    file.LangWriteString(S, "Menu Panel mpnlSetup.Caption", "Einstellung");
    file.LangWriteString(S, "Menu Panel mpnlSetup.Group Box gbMode.Caption", "Betriebsart");
    file.LangWriteString(S, "Menu Panel mpnlSetup.Group Box gbMode.grMode.Items", "Abtasten,Mittelung");
    file.LangWriteString(S, "Menu Panel mpnlSetup.lblTitle.Caption", "Titel");
    file.LangWriteString(S, "btnCopy.Hint", "Kopieren");
    // The first entry needs quotes because an unquoted blank would split it into two menu items.
    file.LangWriteString(S, "btnCopy.Menu", "\"Ganzer Bildschirm\",Fenster");
    // This kind of button takes no caption from the file, so the entry has no effect and the
    // caption stays empty.
    file.LangWriteString(S, "btnCopy.Caption", "not for this kind");
    file.LangWriteString(S, "lvResults.Column[1]", "Wert");
    TLangForm form = Panel("ChannelsForm_1");  // a second instance shares the first one's texts
    TranslateForm(file, form, dialogs);
    EXPECT_EQ(form.Caption, "Kanäle (2)");
    const TLangControl& mp = form.Controls[0];
    EXPECT_EQ(mp.Caption, "Einstellung");
    EXPECT_EQ(mp.Children[2].Caption, "Betriebsart");
    EXPECT_EQ(mp.Children[2].Children[0].Items, (std::vector<std::string>{"Abtasten", "Mittelung"}));
    EXPECT_EQ(mp.Children[3].Caption, "Titel");
    EXPECT_EQ(form.Controls[1].Hint, "Kopieren");
    EXPECT_EQ(form.Controls[1].MenuItems, (std::vector<std::string>{"Ganzer Bildschirm", "Fenster"}));
    EXPECT_EQ(form.Controls[1].Caption, "");
    EXPECT_EQ(form.Controls[2].Columns, (std::vector<std::string>{"Name", "Wert"}));  // absent column kept
    EXPECT_TRUE(dialogs.messages.empty());
}

// The unit of an editor is part of what the instrument reports. If a missing or empty entry
// cleared it, the query answer and the stored setup lines would lose their unit along with the
// text on the screen.
TEST_F(LanguageFormTest, TranslationKeepsUnitTextsOfEditorsUnlessTranslated) {
    const std::string before = Query("Ch1:Offset");
    ASSERT_EQ(before, "CH1:OFFSET 500 mV");
    TLangIniFile file(dir / "l", &dialogs, false);
    // No ".Dimension" entry for the first editor, an empty one for the second.
    file.LangWriteString("ChannelsForm", "Menu Panel mpnlSetup.edHoldOff.Dimension", "");
    file.LangWriteString("ChannelsForm", "Menu Panel mpnlSetup.Caption", "Einstellung");
    TLangForm form = Panel("ChannelsForm");
    TranslateForm(file, form, dialogs);
    EXPECT_EQ(volts->Dimension(), "V");
    EXPECT_EQ(seconds->Dimension(), "s");
    EXPECT_EQ(Query("Ch1:Offset"), before);
    std::vector<std::string> setup;
    root().FillSetupStringList(setup);
    // The setup list writes the unit in parentheses after the prefix, so this line also depends on
    // "V" having survived the translation.
    EXPECT_NE(std::find(setup.begin(), setup.end(), "Ch1:Offset 500 m(V)"), setup.end());
    // A real translation of the unit is taken.
    file.LangWriteString("ChannelsForm", "Menu Panel mpnlSetup.edOffset.Dimension", "Volt");
    // Translating the same form a second time is allowed and picks up entries added to the file
    // since then.
    TranslateForm(file, form, dialogs);
    EXPECT_EQ(volts->Dimension(), "Volt");
}

TEST_F(LanguageFormTest, ItemCountChangeIsReportedAndTheNewItemsStay) {
    TLangIniFile file(dir / "l", &dialogs, false);
    const std::string key = "Menu Panel mpnlSetup.Group Box gbMode.grMode.Items";
    // The blank is stored in quotes and so reads back as one blank. It must not be taken as a
    // list, or the grid would lose both of its items.
    file.LangWriteString("ChannelsForm", key, " ");
    TLangForm form = Panel("ChannelsForm");
    TranslateForm(file, form, dialogs);
    EXPECT_EQ(form.Controls[0].Children[2].Children[0].Items.size(), 2u);  // a single blank is no list
    // Three items meet a grid that has two. The mismatch is reported, but the new items are taken
    // over all the same.
    file.LangWriteString("ChannelsForm", key, "Eins,Zwei,Drei");
    TranslateForm(file, form, dialogs);
    EXPECT_EQ(form.Controls[0].Children[2].Children[0].Items, (std::vector<std::string>{"Eins", "Zwei", "Drei"}));
    // The single message belongs to the second translation, so the blank entry before it was
    // passed over without a report.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              "ERROR!!! - Component ChannelsForm.Menu Panel mpnlSetup.Group Box gbMode.grMode"
              "\r\nhas 2 Items, but in Language File only 3 Items");
}

TEST_F(LanguageFormTest, StoredTemplateTranslatesBackToTheSameForm) {
    TLangIniFile file(dir / "Language-Ruv.Eng", &dialogs, false);
    const TLangForm original = Panel("ChannelsForm");
    StoreFormTexts(file, original);
    file.UpdateFile();
    // The stored count covers only the three controls directly on the form, not the ones nested
    // inside the menu panel.
    EXPECT_EQ(file.ReadRaw("ChannelsForm", "Controls", ""), "3");
    EXPECT_EQ(file.ReadRaw("ChannelsForm", "Menu Panel mpnlSetup._Name", ""), "mpnlSetup");
    EXPECT_EQ(file.ReadRaw("ChannelsForm", "Menu Panel mpnlSetup.edOffset.Dimension", ""), "V");
    // An editor has no caption of its own to store. The entry gets a fixed text instead that names
    // the path of the control and of its parent.
    EXPECT_EQ(file.ReadRaw("ChannelsForm", "Menu Panel mpnlSetup.edOffset.Caption", ""),
              "Unknown control Menu Panel mpnlSetup.edOffset in Menu Panel mpnlSetup. parent");
    EXPECT_EQ(file.ReadRaw("ChannelsForm", "btnCopy.Menu", ""), "\"Full Screen\",\"Full Window\"");
    // The last argument is the result for a missing entry, so this check passes whether the
    // caption is absent or stored empty.
    EXPECT_EQ(file.ReadRaw("ChannelsForm", "lvResults.Caption", ""), "");

    TLangIniFile back(dir / "Language-Ruv.Eng", &dialogs);
    // Only the form caption is altered, so it has to come back from the file. The other texts
    // already equal the stored ones and must come through the translation unchanged.
    TLangForm form = original;
    form.Caption = "changed";
    TranslateForm(back, form, dialogs);
    EXPECT_EQ(form.Caption, "Channels");
    EXPECT_EQ(form.Controls[0].Caption, original.Controls[0].Caption);
    EXPECT_EQ(form.Controls[0].Children[2].Children[0].Items, original.Controls[0].Children[2].Children[0].Items);
    EXPECT_EQ(form.Controls[1].MenuItems, original.Controls[1].MenuItems);
    // Both forms point to the same setting, so the unit can be checked on the handler itself.
    EXPECT_EQ(volts->Dimension(), "V");
    // The stored lists have the same number of items as the controls, so a file made from a form
    // raises no mismatch report.
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(LanguageFormTest, EditorWithoutSettingAndLanguageListAreSpecial) {
    // No handler is set, so there is no setting to ask for a unit. Storing must cope with that and
    // writes an explanatory text in place of the unit.
    TLangControl unbound{"edFree", K::ValueEditor};
    TLangControl langList{"lbswLanguage", K::DropDownListBox};
    langList.Items = {"English"};
    // The language list is left out in both directions: its items are not stored, and an entry for
    // them in the file is ignored.
    TLangControl util{"rmpUtilMain", K::ApplMenuPanel, "Utility"};
    util.Children = {langList};
    TLangForm form{"UtilForm", "Utility", {unbound, util}};
    TLangIniFile file(dir / "l", &dialogs, false);
    StoreFormTexts(file, form);
    EXPECT_EQ(file.ReadRaw("UtilForm", "edFree.Dimension", ""), "Dimension undefined - Switcher is undefinite");
    EXPECT_FALSE(file.EntryExists("UtilForm", "Menu Panel rmpUtilMain.lbswLanguage.Items"));
    // Three items against one would normally replace the list and raise a message, as in the item
    // count test. Here the list must stay as it was.
    file.LangWriteString("UtilForm", "Menu Panel rmpUtilMain.lbswLanguage.Items", "a,b,c");
    TranslateForm(file, form, dialogs);
    EXPECT_EQ(form.Controls[1].Children[0].Items, (std::vector<std::string>{"English"}));
}

TEST_F(LanguageFormTest, NewFormsAreTranslatedOnlyWithALoadedLanguage) {
    TLangForm form = Panel("ChannelsForm");
    // At this point InitLanguages has not run, so the call has to leave the form as it is.
    TranslateNewLanguageForm(state, form);  // no language list
    EXPECT_EQ(form.Controls[0].Caption, "Setup");
    // The folder, the registry file and the program path must be set before InitLanguages, which
    // loads the language with them.
    TLanguageConfig& c = state.Core.Language.Config;
    c.OthersFolder = dir.Path() + "/";
    c.RegistryFile = dir / "registry.ini";
    c.ProgramPath = "/p";
    TempDir::WriteFile(dir / "Language-Ruv.Eng", "[ChannelsForm]\nChannelsForm:Menu Panel mpnlSetup.Caption=Set up\n");
    InitLanguages(state);
    TranslateNewLanguageForm(state, form);
    // The translation differs from the original "Setup" only by the blank, which is enough to show
    // that the file was used.
    EXPECT_EQ(form.Controls[0].Caption, "Set up");
}

// An item is quoted when it holds a blank, a comma or a quote, and quotes inside it are doubled.
// An empty item is written as a pair of quotes, so it is not lost on the way back.
TEST(CommaText, QuotesWhatNeedsIt) {
    const std::vector<std::string> items = {"a", "b c", "d,e", "say \"hi\"", ""};
    const std::string text = ToCommaText(items);
    EXPECT_EQ(text, "a,\"b c\",\"d,e\",\"say \"\"hi\"\"\",\"\"");
    EXPECT_EQ(FromCommaText(text), items);
    // Outside quotes a blank separates items just as a comma does, so this text gives three items
    // and not two.
    EXPECT_EQ(FromCommaText("Power ON,Periodically"), (std::vector<std::string>{"Power", "ON", "Periodically"}));
}

}  // namespace
}  // namespace zs
