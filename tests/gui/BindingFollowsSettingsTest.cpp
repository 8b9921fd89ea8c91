// The permanent strip's editors and the side menus' in the program started on the simulated instrument with
// its real window: each edits the setting that the settings choosing it name now, whatever road changed
// those (a client, a control, undo and redo, a setup recall, program code, autoscale, a calibration). The
// trigger level editor edits the internal clock's period in the IntClock style and the source channel's
// level otherwise, as the trigger side menu's level editor does; typed into, it changes that setting and no
// other.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "NamedControl.h"
#include "StartedWindow.h"
#include "WindowFixture.h"
#include "analysis/Autoscale.h"
#include "calibration/AutocalRun.h"
#include "calibration/AutocalSession.h"
#include "framework/HandlerKinds.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/instrument/TbAcqSideMenu.h"
#include "gui/signal/TriggerSideMenu.h"
#include "program/QuietDemoInputs.h"
#include "program/SideMenuFrame.h"

namespace zs {
namespace {

using test::Control;

// A client's line as the server answers it, with the window's events it posted run.
std::string Line(TProgramState& st, const std::string& line) { return test::Remote(st, line); }

gui::TApplEditorWidget* StripEditor(gui::TMainWindow& w, const char* name) {
    return Control<gui::TApplEditorWidget>(&w, name);
}

// Where an editor is bound, as a mnemonic that can be printed: the setting's path, or why there is none.
std::string BoundTo(TProgramState& st, gui::TApplEditorWidget* e, const std::string& expected) {
    if (!e) return "(no editor)";
    const TAppleHandler* h = e->Kind().MyHandler();
    if (!h) return "(unbound)";
    return h == st.Root().FindHandlerOfFullMnemonic(expected) ? expected : "(another setting: " + h->Command() + ")";
}

void TypeInto(QWidget* editor, const char* keys) {
    QTest::keyClick(editor, Qt::Key_Escape);
    QTest::keyClicks(editor, keys);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

void SetStyleFromProgram(TProgramState& st, int style) {
    dynamic_cast<TRadioSwApplHandler*>(st.Root().FindHandlerOfFullMnemonic("Trig:Analog:Style"))
        ->ChangeValueFromProgram(style);
    QApplication::processEvents();
}

constexpr const char* kPeriod = "Trig:Analog:IntClkPeriod";

// After autoscale the level editor edits the level of the source it chose; the internal clock's period,
// which autoscale explored with, stays as it was, and so after a calibration that follows.
TEST(BindingFollowsSettings, AfterAutoscaleTheLevelEditorEditsTheSourcesLevel) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        Line(st, "Header OFF");
        const std::string period = Line(st, std::string(kPeriod) + "?");
        Line(st, "*Autoscale");
        ASSERT_TRUE(AutoscaleRunning(st));
        ASSERT_TRUE(test::WaitFor([&] { return !AutoscaleRunning(st); }, 120000));
        ASSERT_EQ(st.Analysis.Autoscale.LastResult, "Ok");
        const std::string source = Line(st, "Trig:Analog:Source?");  // "CH1"
        const std::string level = "Trig:Analog:Ch" + source.substr(2) + ":Level";
        gui::TApplEditorWidget* editor = StripEditor(window, "edTriggerLevel");
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(BoundTo(st, editor, level), level);
        TypeInto(editor, "100m");
        EXPECT_EQ(Line(st, level + "?"), "100 mV");
        EXPECT_EQ(Line(st, std::string(kPeriod) + "?"), period);
        // And so after the timebase calibration, which explores in the IntClock style too.
        QuietDemoInputs(st);
        ASSERT_TRUE(StartTimebaseCalibration(st, arqProgram, true, true));
        QApplication::processEvents();
        editor = StripEditor(window, "edTriggerLevel");
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(BoundTo(st, editor, level), level);
        TypeInto(editor, "50m");
        EXPECT_EQ(Line(st, level + "?"), "50 mV");
        EXPECT_EQ(Line(st, std::string(kPeriod) + "?"), period);
    });
}

struct TRoad {
    const char* what;
    std::function<void(TProgramState&, gui::TMainWindow&)> change;
    const char* expected;  // the setting the level editors edit afterwards
};

// One road after the other on one program: each step leaves both level editors, the strip's and the
// trigger menu's, on the setting the style and source choose.
TEST(BindingFollowsSettings, TheLevelEditorsFollowTheStyleAndSourceByEveryRoad) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        Line(st, "Header OFF");
        QuietDemoInputs(st);
        Line(st, "Gui:SideMenu:Left:Menu Trig");
        auto clickStyle = [](TProgramState&, gui::TMainWindow& w, int item) {
            auto* menu = dynamic_cast<gui::TTrig_SM_Apple*>(w.SideMenus().Form(somLeft));
            ASSERT_NE(menu, nullptr);
            auto* grid = Control<gui::TApplRadioBtnsGridWidget>(menu, "rgStyle");
            if (!grid) grid = Control<gui::TApplRadioBtnsGridWidget>(menu, "rgStyleDiffBtnCnt");
            test::ClickGridItem(grid, item);
        };
        const std::vector<TRoad> roads = {
            {"a client sets IntClock",
             [](TProgramState& s, gui::TMainWindow&) { Line(s, "Trig:Analog:Style IntClock"); }, kPeriod},
            {"a client sets Edge", [](TProgramState& s, gui::TMainWindow&) { Line(s, "Trig:Analog:Style Edge"); },
             "Trig:Analog:Ch1:Level"},
            {"undo takes Edge back", [](TProgramState& s, gui::TMainWindow&) { Line(s, "*Undo"); }, kPeriod},
            {"redo", [](TProgramState& s, gui::TMainWindow&) { Line(s, "*Redo"); }, "Trig:Analog:Ch1:Level"},
            {"the trigger menu's Int Clock button",
             [&](TProgramState& s, gui::TMainWindow& w) { clickStyle(s, w, tsIntClock); }, kPeriod},
            {"the trigger menu's Edge button", [&](TProgramState& s, gui::TMainWindow& w) { clickStyle(s, w, tsEdge); },
             "Trig:Analog:Ch1:Level"},
            // The model of the first start has one channel: its other source is the external input, whose
            // level is the fourth input's.
            {"program code chooses the external input",
             [](TProgramState& s, gui::TMainWindow&) {
                 dynamic_cast<TRadioSwApplHandler*>(s.Root().FindHandlerOfFullMnemonic("Trig:Analog:Source"))
                     ->ChangeValueFromProgram(3);
                 QApplication::processEvents();
             },
             "Trig:Analog:Ch4:Level"},
            {"program code sets IntClock",
             [](TProgramState& s, gui::TMainWindow&) { SetStyleFromProgram(s, tsIntClock); }, kPeriod},
            {"program code sets Divider",
             [](TProgramState& s, gui::TMainWindow&) { SetStyleFromProgram(s, tsDivider); }, "Trig:Analog:Ch4:Level"},
            {"a setup recalled with IntClock",
             [](TProgramState& s, gui::TMainWindow&) {
                 Line(s, "Trig:Analog:Style IntClock");
                 Line(s, "*DefSetup SaveAsDef");
                 SetStyleFromProgram(s, tsEdge);
                 Line(s, "*DefSetup Default");
             },
             kPeriod},
            {"the factory setup", [](TProgramState& s, gui::TMainWindow&) { Line(s, "*DefSetup Factory"); },
             "Trig:Analog:Ch1:Level"},
            {"a client sets IntClock again",
             [](TProgramState& s, gui::TMainWindow&) { Line(s, "Trig:Analog:Style IntClock"); }, kPeriod},
            // Each calibration sets styles of its own and puts the user's back.
            {"the timebase calibration, begun in IntClock",
             [](TProgramState& s, gui::TMainWindow&) {
                 ASSERT_TRUE(StartTimebaseCalibration(s, arqProgram, true, true));
                 QApplication::processEvents();
             },
             kPeriod},
            {"the channel calibration, begun in Edge",
             [](TProgramState& s, gui::TMainWindow&) {
                 Line(s, "Trig:Analog:Style Edge");
                 ASSERT_TRUE(StartChannelCalibration(s, arqProgram, false, true));
                 QApplication::processEvents();
             },
             "Trig:Analog:Ch1:Level"},
            {"the timebase calibration, begun in Edge",
             [](TProgramState& s, gui::TMainWindow&) {
                 Line(s, "Trig:Analog:Style Edge");
                 ASSERT_TRUE(StartTimebaseCalibration(s, arqProgram, true, true));
                 QApplication::processEvents();
             },
             "Trig:Analog:Ch1:Level"},
        };
        for (const TRoad& r : roads) {
            r.change(st, window);
            EXPECT_EQ(BoundTo(st, StripEditor(window, "edTriggerLevel"), r.expected), r.expected) << r.what;
            auto* menu = dynamic_cast<gui::TTrig_SM_Apple*>(window.SideMenus().Form(somLeft));
            if (!menu) Line(st, "Gui:SideMenu:Left:Menu Trig");
            menu = dynamic_cast<gui::TTrig_SM_Apple*>(window.SideMenus().Form(somLeft));
            ASSERT_NE(menu, nullptr) << r.what;
            EXPECT_EQ(BoundTo(st, Control<gui::TApplEditorWidget>(menu, "edLevel"), r.expected), r.expected) << r.what;
        }
        // What the user types reaches that setting.
        const std::string period = Line(st, std::string(kPeriod) + "?");
        TypeInto(StripEditor(window, "edTriggerLevel"), "-50m");
        EXPECT_EQ(Line(st, "Trig:Analog:Ch1:Level?"), "-50 mV");
        EXPECT_EQ(Line(st, std::string(kPeriod) + "?"), period);
    });
}

struct TStripCase {
    const char* what;
    std::vector<std::string> lines;  // a client's lines; "=Path n" sets a selector from program code
    const char* editor;
    const char* expected;
};

// The other editors of the strip follow what chooses theirs: the offset/position choice and the TDR unit
// (channel knob and scale), the trigger position or delay choice, and the horizontal unit.
TEST(BindingFollowsSettings, TheChannelAndTimebaseEditorsFollowWhatChoosesThem) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        Line(st, "Header OFF");
        const std::vector<TStripCase> cases = {
            {"the knob on the offset", {"=SHADOW:Ch1:OfsPos 1"}, "edCh1Knob", "Ch1:Offset"},
            {"the knob on the position again", {"=SHADOW:Ch1:OfsPos 0"}, "edCh1Knob", "Ch1:Position"},
            {"the second channel's knob", {"=SHADOW:Ch2:OfsPos 1"}, "edCh2Knob", "Ch2:Offset"},
            {"a Rho channel's scale",
             {"TDR:Mode TDR", "TDR:Ch1:Destination G1", "TDR:Ch1:VertScaleTDR Rho"},
             "edCh1Scale",
             "Ch1:RhoScale"},
            {"a Rho channel's knob on the offset", {"=SHADOW:Ch1:OfsPos 1"}, "edCh1Knob", "Ch1:RhoOffset"},
            {"an Ohm channel's knob", {"TDR:Ch1:VertScaleTDR Ohm"}, "edCh1Knob", "Ch1:OhmOffset"},
            {"the volts again with TDR off", {"TDR:Mode Off"}, "edCh1Scale", "Ch1:Scale"},
            {"and the knob", {}, "edCh1Knob", "Ch1:Offset"},
            {"the delay", {"=NOGPIB:TbTrPosDel 1"}, "edPositionDelay", "TB:Delay"},
            {"the trigger position", {"=NOGPIB:TbTrPosDel 0"}, "edPositionDelay", "TB:TrigPos"},
            {"bits per division", {"TB:Units Bit"}, "edTimePerDiv", "TB:BitScale"},
            {"time per division from the factory setup",
             {"*DefSetup Factory"},
             "edTimePerDiv",
             "Instr:TimeBase:ScaleT"},
            // The choice between offset and position belongs to no setup.
            {"and the knob", {}, "edCh1Knob", "Ch1:Offset"},
        };
        for (const TStripCase& c : cases) {
            for (const std::string& line : c.lines) {
                if (line[0] != '=') {
                    Line(st, line);
                    continue;
                }
                const size_t blank = line.find(' ');
                dynamic_cast<TRadioSwApplHandler*>(st.Root().FindHandlerOfFullMnemonic(line.substr(1, blank - 1)))
                    ->ChangeValueFromProgram(std::stoi(line.substr(blank + 1)));
                QApplication::processEvents();
            }
            EXPECT_EQ(BoundTo(st, StripEditor(window, c.editor), c.expected), c.expected) << c.what;
        }
    });
}

// The side menus' editors whose settings others choose follow a setup recall, undo and program code as
// they follow a click: the acquisition mode's parameter and the eye's statistics count.
TEST(BindingFollowsSettings, TheSideMenusFollowARecallUndoAndProgramCode) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        Line(st, "Header OFF");
        Line(st, "INSTR:TimeBase:SampleModeSet RealTime");
        AddNewMenu(st, SMTbAcq, 1, somLeft, 2);
        QApplication::processEvents();
        auto* acq = dynamic_cast<gui::TTbAcq_SM_Apple*>(window.SideMenus().Form(somLeft));
        ASSERT_NE(acq, nullptr);
        auto* mode = acq->ModeEditor();
        Line(st, "Acq:Mode EnvMin");
        EXPECT_EQ(BoundTo(st, mode, "Acq:NEnv"), "Acq:NEnv");
        Line(st, "*Undo");
        EXPECT_EQ(BoundTo(st, mode, "Acq:NAvg"), "Acq:NAvg") << "undo";
        Line(st, "Acq:Mode HighRes");
        Line(st, "*DefSetup Factory");
        EXPECT_EQ(BoundTo(st, mode, "Acq:NAvg"), "Acq:NAvg") << "the factory setup";

        AddNewMenu(st, SMEye, 1, somRight, 1);
        QApplication::processEvents();
        gui::TAppleSideMenuForm* eye = window.SideMenus().Form(somRight);
        ASSERT_NE(eye, nullptr);
        auto* count = Control<gui::TApplEditorWidget>(eye, "edStatistic");
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(BoundTo(st, count, "Eye:Window"), "Eye:Window");
        auto* statMode = dynamic_cast<TRadioSwApplHandler*>(st.Root().FindHandlerOfFullMnemonic("Eye:Mode"));
        statMode->ChangeValueFromProgram(2);  // Weight
        EXPECT_EQ(BoundTo(st, count, "Eye:Weight"), "Eye:Weight") << "program code";
        statMode->ChangeValueFromProgram(1);
        EXPECT_EQ(BoundTo(st, count, "Eye:Window"), "Eye:Window") << "program code";
    });
}

}  // namespace
}  // namespace zs
