// The calibration windows in the started program: the phase name and the progress while a run goes on,
// Cancel in the middle of it, and the converter's grid at its end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "calibration/AutocalRun.h"
#include "calibration/AutocalSession.h"
#include "gui/StartedWindow.h"
#include "gui/calibration/AutocalWindow.h"
#include "instrument/CalibrationFlash.h"
#include "program/StartedProgram.h"

namespace zs::test {
namespace {

// Watches the calibration window while it is shown: every label and progress value it showed; `act`
// may press its buttons.
struct TWatch {
    QTimer Timer;
    std::vector<std::string> Labels;
    std::vector<int> Progress;
    bool GridShown = false;
    std::function<void(gui::TAutocalWindow&)> Act;
    TWatch() {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            auto* w = dynamic_cast<gui::TAutocalWindow*>(QApplication::activeModalWidget());
            if (!w) return;
            const std::string l = w->PhaseLabel()->text().toStdString();
            if (Labels.empty() || Labels.back() != l) {
                Labels.push_back(l);
                // Pictures of the window for a person to look at, when asked for.
                if (const char* dir = std::getenv("ZARNSAMPLE_AUTOCAL_SHOTS"))
                    w->grab().save(QString("%1/%2-%3.png").arg(dir, w->objectName()).arg(Labels.size()));
            }
            if (w->Progress()->isVisible()) Progress.push_back(w->Progress()->value());
            if (w->ResultGrid() && w->ResultGrid()->isVisible()) GridShown = true;
            if (Act) Act(*w);
        });
        Timer.start();
    }
};

TEST(AutocalWindow, AChannelRunShowsItsPhasesAndProgressAndCancelsInTheMiddle) {
    WithStartedWindow([](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        QuietDemoInputs(st);
        const auto before = st.Instrument.Flash.Values[camVertical];
        TWatch watch;
        watch.Act = [](gui::TAutocalWindow& w) {
            if (w.PhaseLabel()->text().startsWith("C.")) QTest::mouseClick(w.CancelButton(), Qt::LeftButton);
        };
        EXPECT_FALSE(StartChannelCalibration(st, arqProgram, false, true));
        ASSERT_FALSE(watch.Labels.empty());
        EXPECT_EQ(watch.Labels.front(), "A.   Detect input signals...");
        EXPECT_NE(std::find(watch.Labels.begin(), watch.Labels.end(), "B.   Calibre Gain..."), watch.Labels.end());
        ASSERT_FALSE(watch.Progress.empty());
        EXPECT_TRUE(std::is_sorted(watch.Progress.begin(), watch.Progress.end()));
        EXPECT_GT(watch.Progress.back(), 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Cancelled: the module was read back.
        for (const auto& [k, v] : before) EXPECT_EQ(GetFlashValue(st, camVertical, k), v) << k;
        EXPECT_FALSE(st.Calibration.CalibrationRunning);
    });
}

TEST(AutocalWindow, TheConverterRunOfTheAdjustmentMenuShowsItsGridAndClosesByItself) {
    WithStartedWindow([](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        QuietDemoInputs(st);
        TWatch watch;
        EXPECT_TRUE(StartAdcCalibration(st, 0, 0, true, true, aadcmZero));
        EXPECT_TRUE(watch.GridShown);
        EXPECT_NE(std::find(watch.Labels.begin(), watch.Labels.end(), "Calibration of the ADC Ch1 (Full Bandwidth)"),
                  watch.Labels.end());
        EXPECT_LT(st.Calibration.DemoPlant->BranchOffsetSpread(0, 0), 1.0);
    });
}

// A remote client's run in demo mode runs to its end without waiting in the window's loop.
TEST(AutocalWindow, ARemoteRunInDemoModeEndsWithoutTheWindow) {
    WithStartedWindow([](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        QuietDemoInputs(st);
        TWatch watch;
        EXPECT_TRUE(StartChannelCalibration(st, arqRemote, false, true));
        EXPECT_TRUE(watch.Labels.empty());
        EXPECT_FALSE(st.Calibration.CalibrationRunning);
    });
}

// The reminder of the main window asks with the policy's own dialog (never the generic message box):
// each way of answering it, and what it then runs. One test per answer: the calibrations an answer
// starts are long in the sanitizer build, so the answers run side by side.
struct TReminderAnswer {
    const char* Press;  // a button's object name, or a key
    bool Channels, Timebase;
};

class AutocalReminder : public ::testing::TestWithParam<TReminderAnswer> {};

TEST_P(AutocalReminder, AsksWithItsOwnDialogAndRunsWhatWasAnswered) {
    const TReminderAnswer& c = GetParam();
    WithStartedWindow([&](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
        auto* dialogs = static_cast<FakeDialogs*>(st.Env().Dialogs);
        const size_t questions = dialogs->questions.size();
        std::string caption, text;
        bool pressed = false;
        QTimer t;
        t.setInterval(5);
        QObject::connect(&t, &QTimer::timeout, [&] {
            // The calibration windows it starts close by themselves.
            QWidget* w = QApplication::activeModalWidget();
            if (!w || pressed || w->objectName() != "TfrmAutocalDlg") return;
            caption = w->windowTitle().toStdString();
            if (auto* l = w->findChild<QLabel*>("Label1")) text = l->text().toStdString();
            pressed = true;
            QWidget* focus = w->focusWidget() ? w->focusWidget() : w;
            if (auto* b = w->findChild<QPushButton*>(c.Press))
                QTest::mouseClick(b, Qt::LeftButton);
            else
                QTest::keyClick(focus, std::string(c.Press) == "Escape" ? Qt::Key_Escape : Qt::Key_Return);
        });
        t.start();
        st.Signal.Utility.Hooks.RunAutoCalibration(6);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(caption, "Confirm Autocalibration");
        EXPECT_EQ(text.rfind("Temperature changed by", 0), 0u) << text;
        EXPECT_NE(text.find("Please remove all input connections"), std::string::npos) << text;
        EXPECT_EQ(dialogs->questions.size(), questions) << "asked with a generic dialog";
        EXPECT_EQ(std::ifstream(AutocalReportPath(st, akChannels)).good(), c.Channels);
        EXPECT_EQ(std::ifstream(AutocalReportPath(st, akTimebase)).good(), c.Timebase);
    });
}

INSTANTIATE_TEST_SUITE_P(Answers, AutocalReminder,
                         ::testing::Values(TReminderAnswer{"btnNone", false, false},
                                           TReminderAnswer{"Escape", false, false},
                                           TReminderAnswer{"btnChannels", true, false},
                                           // the default button is Both
                                           TReminderAnswer{"Return", true, true}),
                         [](const ::testing::TestParamInfo<TReminderAnswer>& i) { return std::string(i.param.Press); });

}  // namespace
}  // namespace zs::test
