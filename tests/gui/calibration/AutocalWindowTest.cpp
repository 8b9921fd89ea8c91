// The calibration windows in the started program: the phase name and the progress while a run goes on,
// Cancel in the middle of it, and the converter's grid at its end.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "calibration/AutocalRun.h"
#include "calibration/AutocalSession.h"
#include "calibration/CalibrationPolicy.h"
#include "common/NetGuard.h"
#include "core/ModelTable.h"
#include "display/StatusTexts.h"
#include "display/TopTexts.h"
#include "gui/DemoWithItsLoop.h"
#include "gui/StartedWindow.h"
#include "gui/calibration/AutocalWindow.h"
#include "instrument/CalibrationFlash.h"
#include "program/QuietDemoInputs.h"
#include "program/StartedProgram.h"
#include "signal/ChannelSettings.h"
#include "signal/UtilitySettings.h"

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

// Every setting a setup holds, as its lines, and the settings outside setups that a run changes.
std::vector<std::string> UserSettings(TProgramState& st) {
    std::vector<std::string> lines;
    st.Root().FillSetupStringList(lines);
    for (const char* m : {"NOGPIB:Trig:HoffPattMd", "SHADOW:AdjCalVolt", "Flash:TB:Interp:AutoAdjust"})
        lines.push_back(std::string(m) + " " + std::to_string(AutocalSettingValue(st, m)));
    return lines;
}

// Each calibration, run in its window as a user starts it, changes the channels, the trigger, the timebase,
// the acquisition and the display for its acquisitions; when it ends every one of them is as the user had it,
// and while it runs the channel boxes of the top strip are hidden instead of showing what it goes through.
// One test per calibration: they are long in the sanitizer build, so they run side by side.
struct TCalibrationRun {
    const char* Name;
    bool (*Run)(TProgramState&);
    int Model = 0;  // 0: the first start's, with one channel
};

void PrintTo(const TCalibrationRun& r, std::ostream* os) { *os << r.Name; }

bool ChannelsRun(TProgramState& st) { return StartChannelCalibration(st, arqProgram, false, true); }

// The reminder's "Both": the timebase, then the channels, one after the other.
bool BothRun(TProgramState& st) {
    st.Calibration.Hooks.ShowConfirmAutocalDlg = [](const std::string&) { return static_cast<int>(aaBoth); };
    RunAutoCalibration(st, crPowerOn, false);
    return std::ifstream(AutocalReportPath(st, akChannels)).good() &&
           std::ifstream(AutocalReportPath(st, akTimebase)).good();
}

class CalibrationPutsBack : public ::testing::TestWithParam<TCalibrationRun> {};

TEST_P(CalibrationPutsBack, EverySettingItChanged) {
    WithStartedWindow(
        [&](TProgramState& st, gui::TMainWindow&, TStartupUi&) {
            QuietDemoInputs(st);
            // Values of the user's own besides the factory ones, on settings every run changes.
            for (const char* line :
                 {"Header OFF", "Displ:Ch1:PersistTime 3", "Displ:Ch1:Style Vectors", "Displ:Dot3x3 ON",
                  "Acq:Mode Average", "Acq:NAvg 8", "Ch1:Scale 0.05", "Ch1:Offset 0.02", "Ch1:Position 0.5",
                  "Trig:Analog:Ch1:Level 0.01", "TB:TrigPos 30", "Trig:HoldoffTime 5e-6"})
                EXPECT_EQ(test::Remote(st, line), "") << line;
            const std::vector<std::string> before = UserSettings(st);
            bool boxesHidden = true, watched = false;
            TWatch watch;
            watch.Act = [&](gui::TAutocalWindow&) {
                watched = true;
                for (int ch = 0; ch < ModelChannelCount(st); ++ch)
                    boxesHidden = boxesHidden && GetTopTextZone(st, ttzCh1 + ch).Invisible();
            };
            EXPECT_TRUE(GetParam().Run(st));
            EXPECT_TRUE(watched);
            EXPECT_TRUE(boxesHidden) << "a channel box showed while the run went on";
            EXPECT_FALSE(GetTopTextZone(st, ttzCh1).Invisible());
            const std::vector<std::string> after = UserSettings(st);
            ASSERT_EQ(after.size(), before.size());
            for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]);
        },
        GetParam().Model);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CalibrationPutsBack,
    ::testing::Values(
        TCalibrationRun{"Channels", ChannelsRun}, TCalibrationRun{"ChannelsOfTwo", ChannelsRun, tou_TS5145},
        TCalibrationRun{"Timebase",
                        [](TProgramState& st) { return StartTimebaseCalibration(st, arqProgram, false, true); }},
        TCalibrationRun{"Converter",
                        [](TProgramState& st) { return StartAdcCalibration(st, 0, 0, false, true, aadcmZero); }},
        TCalibrationRun{"BothOfTwo", BothRun, tou_TS5145}),
    [](const ::testing::TestParamInfo<TCalibrationRun>& i) { return std::string(i.param.Name); });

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
        // Asked from the window's loop, not inside the reminder's acquisition pass.
        QElapsedTimer waited;
        waited.start();
        while ((st.Calibration.PendingAutoCalReason != 0 || st.Calibration.AutoCalibrationUnderWay) &&
               waited.elapsed() < 120000)
            QApplication::processEvents();
        EXPECT_TRUE(pressed);
        EXPECT_EQ(caption, "Confirm Autocalibration");
        EXPECT_EQ(text.rfind("Temperature changed by", 0), 0u) << text;
        EXPECT_NE(text.find("Please remove all input connections"), std::string::npos) << text;
        EXPECT_EQ(dialogs->questions.size(), questions) << "asked with a generic dialog";
        EXPECT_EQ(std::ifstream(AutocalReportPath(st, akChannels)).good(), c.Channels);
        EXPECT_EQ(std::ifstream(AutocalReportPath(st, akTimebase)).good(), c.Timebase);
    });
}

std::string FileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A remote client of the running program in a thread of its own: it asks one query after the other and counts
// the answers that came while `during` was true.
class TAskingClient {
public:
    TAskingClient(const std::string& socketPath, const std::atomic<bool>& during) : FDuring(during) {
        FThread = std::thread([this, socketPath] { Run(socketPath); });
    }
    ~TAskingClient() {
        FStop = true;
        FThread.join();
    }
    int AnsweredDuring() const { return FAnsweredDuring.load(); }

private:
    void Run(const std::string& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
        if (GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
            ::close(fd);
            return;
        }
        timeval tv{1, 0};  // a program that serves nobody does not hold the thread
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string pending;
        while (!FStop) {
            const bool during = FDuring.load();
            const std::string q = "*RunControl?\n";
            if (::send(fd, q.data(), q.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(q.size())) break;
            bool answered = false;
            for (char c = 0; !FStop && !answered;) {
                const ssize_t n = ::recv(fd, &c, 1, 0);
                if (n == 1) answered = c == '\n';
                if (n == 0) FStop = true;
            }
            if (answered && during && FDuring.load()) ++FAnsweredDuring;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(fd);
    }
    const std::atomic<bool>& FDuring;
    std::atomic<bool> FStop{false};
    std::atomic<int> FAnsweredDuring{0};
    std::thread FThread;
};

// Utility > Calibrate > "Power ON" and the reminder's "Channels": the calibration runs its phases to its end
// from the window's loop, and a remote client is answered while it runs.
TEST(AutocalReminderRun, TheChannelCalibrationRunsItsPhasesWhileClientsAreServed) {
    std::atomic<bool> running{false};
    std::unique_ptr<TAskingClient> client;
    bool asked = false, sawRunning = false;
    int answeredDuring = 0;
    std::vector<std::string> labels;
    const TDemoLoopRun run = RunDemoWithItsLoop(
        [&](TProgramState& st, gui::TProgramShell& shell, std::string& trace) {
            if (!client) {
                st.Signal.Utility.Hooks.IsMainWindowActive = [] { return true; };  // offscreen, no window is active
                st.Calibration.Hooks.ShowConfirmAutocalDlg = [&](const std::string&) {
                    asked = true;
                    return static_cast<int>(aaChannels);
                };
                st.Signal.Utility.CalibrWhen->ChangeValueFromProgram(1u << 0);  // "Power ON"
                st.Signal.Utility.PowerOnDone = {};
                client = std::make_unique<TAskingClient>(st.Core.Remote->SocketPath(), running);
            }
            running = st.Calibration.CalibrationRunning;
            if (st.Calibration.Running && (labels.empty() || labels.back() != st.Calibration.Running->Label()))
                labels.push_back(st.Calibration.Running->Label());
            sawRunning = sawRunning || running;
            if (!sawRunning || running || st.Calibration.AutoCalibrationUnderWay) return false;
            answeredDuring = client->AnsweredDuring();
            client.reset();
            for (const std::string& l : labels) trace += l + "; ";
            shell.Window()->CloseForced();
            return true;
        },
        [&](TProgramState& st, const TempDir&) {
            const std::string report = FileText(AutocalReportPath(st, akChannels));
            EXPECT_NE(report.find("Result: complete"), std::string::npos) << report;
        },
        240);
    client.reset();
    EXPECT_TRUE(run.Ended) << run.Trace;
    EXPECT_TRUE(asked);
    EXPECT_GT(labels.size(), 3u) << run.Trace;
    EXPECT_GT(answeredDuring, 0) << "no client was answered while the calibration ran";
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
