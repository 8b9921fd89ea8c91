// What the modules ask of the started program's window: a switch of language translates its controls
// from the language file that the window's own template was made from, a cancelled pattern search gives
// the focus to the system strip, a busy spell disables the window and gives the focus back, the utility menu's
// frequency list follows the bit-rate list, and the timebase menu's editors show the warning colours exactly while the
// instrument cannot honour a wish.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLabel>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NamedControl.h"
#include "StartedWindow.h"
#include "core/LangIniFile.h"
#include "core/LanguageTexts.h"
#include "core/MainWindowState.h"
#include "core/SideMenuState.h"
#include "core/UserDataFolders.h"
#include "framework/HandlerKinds.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/AppleStyleControlWidget.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "gui/program/SideMenuFrame.h"
#include "gui/signal/UtilSideMenu.h"
#include "instrument/InstrumentState.h"
#include "program/UtilitySideMenu.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/BitRateList.h"
#include "signal/TimeBaser.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using test::Remote;

using test::Control;

std::string Caption(QWidget* w) {
    auto* c = dynamic_cast<gui::TAppleStyleControlWidget*>(w);
    return c ? c->Logic().Caption() : std::string("<none>");
}

size_t ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    size_t n = 0;
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()), ++n)
        s.replace(at, from.size(), to);
    return n;
}

TEST(MainWindowHooks, ASwitchOfLanguageTranslatesTheMainWindowFromItsTemplate) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& w, TStartupUi&) {
        QWidget* clear = w.findChild<QWidget*>("btnClrDispl");
        auto* stopped = w.findChild<QLabel*>("StoppedMarker");
        ASSERT_NE(clear, nullptr);
        ASSERT_NE(stopped, nullptr);
        ASSERT_EQ(stopped->text().toStdString(), "STOPPED");
        const std::string others = st.Core.Language.Config.OthersFolder;
        // The English template the program writes when it has none.
        TLangIniFile english(others + "Language-Ruv.Eng", nullptr, false);
        english.LangWriteString("Common", "Language", "English");
        ASSERT_TRUE(st.Core.Hooks.StoreTemplateFormTexts);
        st.Core.Hooks.StoreTemplateFormTexts(english);
        english.UpdateFile();
        std::string german = english.Text();
        EXPECT_NE(german.find("[Morda_fr]"), std::string::npos);
        EXPECT_NE(german.find("[SplashForm]"), std::string::npos);
        EXPECT_NE(german.find("[AboutForm]"), std::string::npos);
        // A label's caption, and a main command button's hint (its caption is its command's).
        ASSERT_EQ(ReplaceAll(german, ".StoppedMarker.Caption=STOPPED", ".StoppedMarker.Caption=ANGEHALTEN"), 1u);
        ASSERT_EQ(ReplaceAll(german, ".btnClrDispl.Hint=", ".btnClrDispl.Hint=Anzeige leeren"), 1u);
        ASSERT_EQ(ReplaceAll(german, "Common:Language=English", "Common:Language=Deutsch"), 1u);
        test::TempDir::WriteFile(others + "Language-Ruv.Deu", german);

        InitLanguages(st);
        TMultiLanguages* list = st.Core.Language.Languages.get();
        ASSERT_NE(list, nullptr);
        int deu = -1;
        for (int i = 0; i < list->Quantity(); ++i)
            if (QString::fromStdString(list->GetLanguageExt(i)).compare("Deu", Qt::CaseInsensitive) == 0) deu = i;
        ASSERT_GE(deu, 0);
        MakeChangeOfLanguage(st, deu);
        EXPECT_EQ(stopped->text().toStdString(), "ANGEHALTEN");
        EXPECT_EQ(clear->toolTip().toStdString(), "Anzeige leeren");
        EXPECT_EQ(Caption(clear), "Clear");
        // Back to English: the template's texts again.
        for (int i = 0; i < list->Quantity(); ++i)
            if (QString::fromStdString(list->GetLanguageExt(i)).compare("Eng", Qt::CaseInsensitive) == 0)
                MakeChangeOfLanguage(st, i);
        EXPECT_EQ(stopped->text().toStdString(), "STOPPED");
    });
}

// "STOPPED" stands in red right of the top texts while the instrument is stopped and is gone while it
// runs, as the strip is drawn.
TEST(MainWindowHooks, TheStoppedMarkerShowsOnTheTopStripOnlyWhileStopped) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& w, TStartupUi&) {
        auto* strip = w.findChild<QWidget*>("TopTextZones");
        auto* stopped = w.findChild<QLabel*>("StoppedMarker");
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(stopped, nullptr);
        auto redPixels = [&] {
            const QImage image = strip->grab().toImage();
            const QRect r = stopped->geometry().intersected(image.rect());
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += c.red() > 200 && c.green() < 120 && c.blue() < 120;
                }
            return n;
        };
        Remote(st, "*RunControl Run");
        ASSERT_TRUE(test::WaitFor([&] { return st.Instrument.AcqCounter > 1; }));
        EXPECT_EQ(redPixels(), 0);
        Remote(st, "*RunControl Stop");
        ASSERT_TRUE(test::WaitFor([&] { return redPixels() > 20; }, 5000));
        Remote(st, "*RunControl Run");
        EXPECT_TRUE(test::WaitFor([&] { return redPixels() == 0; }, 5000));
        // The strip's area under the marker still takes the mouse as it did.
        EXPECT_TRUE(stopped->testAttribute(Qt::WA_TransparentForMouseEvents));
    });
}

TEST(MainWindowHooks, TheSystemStripTakesTheFocusBack) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& w, TStartupUi&) {
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QWidget* strip = w.Part("SystemStrip");
        ASSERT_NE(strip, nullptr);
        w.findChild<QWidget*>("btnClrDispl")->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(st.Signal.AcqHooks->Window.FocusMainSystemPanel);
        st.Signal.AcqHooks->Window.FocusMainSystemPanel();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), strip);
    });
}

// A busy spell disables the window under the hour-glass; spells nest, and when the outermost ends the
// window is enabled again and the control that had the focus has it back.
TEST(MainWindowHooks, ABusyWindowComesBackEnabledWithItsFocus) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& w, TStartupUi&) {
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        QWidget* clear = w.findChild<QWidget*>("btnClrDispl");
        ASSERT_NE(clear, nullptr);
        clear->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), clear);
        {
            const TBusyWindow outer(st.Core.MainWindow);
            EXPECT_FALSE(w.isEnabled());
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            { const TBusyWindow inner(st.Core.MainWindow); }
            EXPECT_FALSE(w.isEnabled()) << "the inner spell's end leaves the outer one busy";
        }
        QApplication::processEvents();
        EXPECT_TRUE(w.isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), clear);
        st.Core.MainWindow.Closing = true;
        {
            const TBusyWindow closing(st.Core.MainWindow);
            EXPECT_TRUE(w.isEnabled()) << "a closing program shows no busy window";
        }
        st.Core.MainWindow.Closing = false;
    });
}

// The window is busy while a mask's layer is made and while its image goes, each spell ended; while the
// program closes it shows none.
TEST(MainWindowHooks, TheWindowIsBusyWhileAMasksLayerIsMadeAndWhileItsImageGoes) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& w, TStartupUi&) {
        Remote(st, "Header OFF");
        std::vector<bool> spells, enabledDuring;
        const auto real = st.Core.MainWindow.Hooks.SetBusy;
        ASSERT_TRUE(real);
        st.Core.MainWindow.Hooks.SetBusy = [&](bool busy) {
            real(busy);
            spells.push_back(busy);
            enabledDuring.push_back(w.isEnabled());
        };
        auto balanced = [&spells] {
            int depth = 0;
            for (bool b : spells)
                if ((depth += b ? 1 : -1) < 0) return false;
            return depth == 0;
        };
        const std::string folder = st.Core.Folders[UserMasksFolder];
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "b.zcm") << "[COMMON]\nSignature=User Mask\nTime by Division=1E-9\n"
                                           "Value by Division=0.1\nMiddle Value=0\nList of Polygons=1\n"
                                           "[Polygon 1]\nNumber of Vertex=4\nVertex 1=100, 100\n"
                                           "Vertex 2=900, 100\nVertex 3=900, 900\nVertex 4=100, 900\n";
        Remote(st, "Mask:MaskFile b");
        Remote(st, "Mask:TestOn ON");
        Remote(st, "Mask:LoadUser");
        ASSERT_TRUE(st.Integrity.Mask.Image);
        ASSERT_FALSE(spells.empty()) << "the new mask's layer is painted under a busy window";
        EXPECT_FALSE(enabledDuring.front());
        EXPECT_TRUE(balanced());
        EXPECT_TRUE(w.isEnabled());
        const size_t afterLoad = spells.size();
        Remote(st, "Mask:EraseMask");
        EXPECT_FALSE(st.Integrity.Mask.Image);
        EXPECT_GT(spells.size(), afterLoad) << "the image goes under a busy window";
        EXPECT_TRUE(balanced());
        EXPECT_TRUE(w.isEnabled());
        Remote(st, "Mask:LoadUser");
        ASSERT_TRUE(st.Integrity.Mask.Image);
        const size_t beforeClosing = spells.size();
        st.Core.MainWindow.Closing = true;
        Remote(st, "Mask:EraseMask");
        st.Core.MainWindow.Closing = false;
        EXPECT_EQ(spells.size(), beforeClosing);
        st.Core.MainWindow.Hooks.SetBusy = real;
    });
}

TEST(MainWindowHooks, TheUtilityMenusFrequencyListFollowsTheBitRateList) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& w, TStartupUi&) {
        Remote(st, "Gui:SideMenu:Left:Menu Util");
        Remote(st, "Gui:SideMenu:Left:Page 2");
        auto* form = dynamic_cast<gui::TUtil_SM_Apple*>(w.SideMenus().Form(somLeft));
        ASSERT_NE(form, nullptr);
        gui::TDropDownListBox* list = form->StdFreqList();
        EXPECT_EQ(list->List().Items(), UtilStdFreqItems(st));
        EXPECT_EQ(list->List().Items().front(), "Custom");
        st.Signal.BitRates.Clear();
        // A rate above the 6 Gb/s where the shown list of the rates stops is still a choice of the setting.
        for (int64_t r : {155520000LL, 2500000000LL, 10312500000LL}) st.Signal.BitRates.AddNewBitRateValue(r);
        ApplyBitRateChoicesToSettings(st);
        const std::vector<std::string> expected{"Custom", FormatBitRate(155520000.0), FormatBitRate(2.5e9),
                                                FormatBitRate(10312500000.0)};
        EXPECT_EQ(list->List().Items(), expected);
        auto* setting = dynamic_cast<TRadioSwApplHandler*>(st.Root().FindHandlerOfFullMnemonic("GSS:A:Horiz:StdFreq"));
        ASSERT_NE(setting, nullptr);
        EXPECT_EQ(static_cast<int>(expected.size()), setting->ReturnButtonsQuantity());
    });
}

// Pixels of the warning look (yellow text on red) in a widget's picture.
int RedPixels(QWidget* w) {
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return n;
}

TEST(MainWindowHooks, TheTimebaseEditorsWarnExactlyWhileAWishIsNotHonoured) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& w, TStartupUi&) {
        Remote(st, "Gui:SideMenu:Left:Menu Acq");
        QWidget* form = w.SideMenus().Form(somLeft);
        ASSERT_NE(form, nullptr);
        const struct {
            const char* Name;
            TTB_Params Param;
        } editors[] = {{"edScale", ttbpScale}, {"edRecLength", ttbpRecLen}, {"ApplEditor3", ttbpSmplRate}};
        const TTimeBaseSolver& solver = st.Signal.TimeBase.TimeBaser->Solver();
        // Real time at 1 us/div with the scale first: 2000 points would want 200 MS/s, which the
        // instrument has not, so the record length gives way (2500 points); 2500 points are honoured.
        const char* steps[] = {"INSTR:TimeBase:SampleModeSet RealTime",
                               "TB:Priority:Primary HorScale",
                               "TB:Priority:Secondary RecLength",
                               "INSTR:TimeBase:ScaleT 1e-6",
                               "INSTR:TimeBase:RecLen 2000",
                               "INSTR:TimeBase:RecLen 2500"};
        int warned = 0;
        bool warnsAtTheEnd = true;
        for (const char* step : steps) {
            Remote(st, step);
            warnsAtTheEnd = false;
            for (const auto& e : editors) {
                auto* ed = Control<gui::TApplEditorWidget>(form, e.Name);
                ASSERT_NE(ed, nullptr) << e.Name;
                const bool wish = solver.GetParamIsPriorRedYellow(e.Param);
                EXPECT_EQ(ed->Editor().YellowOnRed(), wish) << e.Name << " after " << step;
                EXPECT_EQ(RedPixels(ed) > 50, wish) << e.Name << " after " << step;
                if (wish) {
                    ++warned;
                    warnsAtTheEnd = true;
                    EXPECT_EQ(ed->Editor().BGColor(), 0x0000FFu) << e.Name;
                    EXPECT_EQ(ed->Editor().MainColor(), 0x00FFFFu) << e.Name;
                }
            }
        }
        EXPECT_GT(warned, 0) << "no step left a wish unhonoured";
        EXPECT_FALSE(warnsAtTheEnd) << "an honoured record length still warns";
    });
}

}  // namespace
}  // namespace zs
