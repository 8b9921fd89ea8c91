// The language forms of the real program: the English language file it writes for translators (the main
// window, then its dialogs in their order), read back without a change, and side menus and dialogs that
// take a chosen language's texts when they are made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "NamedControl.h"
#include "StartedWindow.h"
#include "common/Unicode.h"
#include "core/LangIniFile.h"
#include "core/LanguageTexts.h"
#include "core/RemoteServer.h"
#include "gui/core/AboutBox.h"
#include "gui/core/StartDialogs.h"
#include "gui/framework/AppleStyleControlWidget.h"
#include "gui/framework/ScrollPanelWidgets.h"
#include "gui/program/SideMenuFrame.h"
#include "support/EnglishFileEntries.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

std::string Others(TProgramState& st) { return st.Core.Language.Config.OthersFolder; }

// The English file's text as the program writes it when it finds language files but no English one.
std::string WriteEnglishFile(TProgramState& st) {
    TempDir::WriteFile(Others(st) + "Language-Ruv.Deu", "[Common]\nCommon:Language=Deutsch\n");
    InitLanguages(st);
    EXPECT_TRUE(st.Core.Language.NoEnglishFile);
    CreateEnglishLanguageFile(st);
    const std::string bytes = TempDir::ReadFile(Others(st) + "Language-Ruv.Eng");
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    return bytes.size() >= 2 ? Utf16ToUtf8(bytes.substr(2), false) : std::string();
}

std::string From(const std::string& text, const std::string& section) {
    const size_t at = text.find("\r\n[" + section + "]\r\n");
    return at == std::string::npos ? std::string() : text.substr(at + 2);
}

std::string Caption(QWidget* w) {
    auto* c = dynamic_cast<gui::TAppleStyleControlWidget*>(w);
    return c ? c->Logic().Caption() : std::string("<none>");
}

TEST(LanguageForms, TheEnglishFileHoldsTheMainWindowAndTheDialogsInTheirOrderAndReadsBackUnchanged) {
    WithStartedWindow([](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        const std::string text = WriteEnglishFile(st);
        EXPECT_EQ(SectionNames(text),
                  (std::vector<std::string>{"Common", "Resource Strings", "Morda_fr", "SplashForm", "AboutForm",
                                            "AutocalTBF", "Dialog1", "Dialog2", "Dialog3", "PasswordAccess",
                                            "SysInfoFrm", "SelectModelofInstruments", "frmStdMaskStoreDlg", "TcpIpFrm",
                                            "AutoScalFrm", "AutocalChs", "frmMAC_Address"}));
        std::vector<std::string> written, expected;
        for (std::string e : SectionEntries(text, "Resource Strings")) {
            while (!e.empty() && e.back() == ' ') e.pop_back();
            written.push_back(e);
        }
        for (std::string k : EnglishFileKeys()) {
            k = "rs" + k;
            while (!k.empty() && k.back() == ' ') k.pop_back();
            expected.push_back(k);
        }
        EXPECT_EQ(KeyListDifference(written, expected), "");
        // The forms' designed texts, with the product's name in the start dialogs.
        EXPECT_NE(text.find("\r\nDialog1:Label1.Caption=Cannot connect to the TavikScope 1k/2k.\r\n"),
                  std::string::npos);
        EXPECT_NE(text.find("\r\nDialog1:DemoBtn.Caption=Demo\r\n"), std::string::npos);
        EXPECT_NE(text.find("\r\nAboutForm:InfoButton.Caption=Instrument Info...\r\n"), std::string::npos);
        // Values read from the instrument are no texts of the file.
        EXPECT_NE(text.find("\r\nSysInfoFrm:Model.Caption=\r\n"), std::string::npos);

        // Read back, the file is the same bytes; with it as the chosen language every form translates
        // itself from it when it is made, and the forms write the same texts again.
        EXPECT_EQ(TLangIniFile(Others(st) + "Language-Ruv.Eng").Text(), text);
        InitLanguages(st);
        ASSERT_FALSE(st.Core.Language.NoEnglishFile);
        ASSERT_NE(st.Core.Language.Languages->CurrentLanguageIniFile(), nullptr);
        st.Core.Hooks.TranslateMainWindow();
        TLangIniFile again(Others(st) + "again", nullptr, false);
        st.Core.Hooks.StoreTemplateFormTexts(again);
        EXPECT_EQ(again.Text(), From(text, "Morda_fr"));
    });
}

TEST(LanguageForms, SideMenusAndDialogsMadeWhileALanguageIsChosenShowItsTexts) {
    WithStartedWindow([](TProgramState& st, gui::TMainWindow& w, TStartupUi&) {
        TempDir::WriteFile(Others(st) + "Language-Ruv.Eng", "[Common]\nCommon:Language=English\n");
        TempDir::WriteFile(Others(st) + "Language-Ruv.Deu",
                           "[Common]\nCommon:Language=Deutsch\n"
                           "[Chan_SM_Apple]\n"
                           "Chan_SM_Apple:Menu Panel pnlSetup.obVisible.Caption=Sichtbar\n"
                           "[AboutForm]\n"
                           "AboutForm:InfoButton.Caption=Geräteinfo...\n"
                           "[Dialog1]\n"
                           "Dialog1:DemoBtn.Caption=Simuliert\n");
        WriteStoredLanguage(st.Core.Language.Config, "DEU");
        InitLanguages(st);
        ASSERT_EQ(st.Core.Language.Languages->GetLanguageExt(st.Core.Language.Languages->CurrentLanguage()), "DEU");

        // A side menu on either side (the second one shares the first one's texts); its button still works.
        ExecRemoteCommand(st, "Displ:SideMenu Both");
        ExecRemoteCommand(st, "Gui:SideMenu:Left:Menu Ch");
        ExecRemoteCommand(st, "Gui:SideMenu:Right:Menu Ch");
        QApplication::processEvents();
        gui::TAppleSideMenuForm* left = w.SideMenus().Form(somLeft);
        gui::TAppleSideMenuForm* right = w.SideMenus().Form(somRight);
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(left->objectName().toStdString(), "Chan_SM_Apple");
        EXPECT_EQ(right->objectName().toStdString(), "Chan_SM_Apple_1");
        for (gui::TAppleSideMenuForm* form : {left, right}) {
            QWidget* visible = Control<QWidget>(form, "obVisible");
            ASSERT_NE(visible, nullptr);
            EXPECT_EQ(Caption(visible), "Sichtbar");
        }
        ExecRemoteCommand(st, "Header OFF");
        const std::string before = ExecRemoteCommand(st, "Ch1:Display?");
        QWidget* visible = Control<QWidget>(left, "obVisible");
        QTest::mouseClick(visible, Qt::LeftButton, {}, visible->rect().center());
        QApplication::processEvents();
        EXPECT_NE(ExecRemoteCommand(st, "Ch1:Display?"), before);

        // Dialogs: a translated control, and the designed texts where the file has none.
        gui::TAboutForm about(st, &w);
        EXPECT_EQ(about.InfoButton()->text().toStdString(), "Geräteinfo...");
        EXPECT_EQ(about.OkButton()->text().toStdString(), "OK");
        gui::TDialog1 start(st, &w);
        auto* demo = Control<QPushButton>(&start, "DemoBtn");
        ASSERT_NE(demo, nullptr);
        EXPECT_EQ(demo->text().toStdString(), "Simuliert");
        QTest::mouseClick(demo, Qt::LeftButton);
        EXPECT_EQ(start.result(), gui::kStartDemo);

        // Back in English, the next menu is made with the designed texts.
        MakeChangeOfLanguage(st, st.Core.Language.Languages->NumberOfEnglish());
        ExecRemoteCommand(st, "Gui:SideMenu:Left:Menu Trig");
        ExecRemoteCommand(st, "Gui:SideMenu:Left:Menu Ch");
        QApplication::processEvents();
        EXPECT_EQ(Caption(Control<QWidget>(w.SideMenus().Form(somLeft), "obVisible")), "Visible");
    });
}

}  // namespace
}  // namespace zs::test
