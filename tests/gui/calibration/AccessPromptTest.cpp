// The access prompt of Utility > Adjustment and Probe Test driven offscreen in the real main window with
// the emulated instrument on the link (demo mode grants without it): the tries, the disabled entry and
// the beep after three, Cancel, and that nothing typed or stored leaks into the program's output, a
// setup or the system-information report.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "calibration/AccessCodes.h"
#include "core/SaveRecall.h"
#include "core/UserDataFolders.h"
#include "gui/StartedWindow.h"
#include "gui/WindowFixture.h"
#include "gui/calibration/AccessPrompt.h"
#include "gui/core/MainWindow.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentSelection.h"
#include "peer/PeerInstrument.h"
#include "peer/PeerServer.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "program/SystemInfo.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs {
namespace {

const std::string kAdjustmentCode = "K7Q-2ZB";
const std::string kPrivilegedCode = "Marigold";
const std::string kProbeCode = "Copper";
const char* const kCancel = "<cancel>";

// Answers the prompt while it is shown: each entry of the script is typed and OK pressed, or Cancel
// pressed; what the prompt showed is recorded. With the script used up it cancels, so nothing hangs.
struct TPromptDriver {
    QTimer Timer;
    std::deque<std::string> Script;
    int PromptsShown = 0;
    int Tries = 0;
    bool EditEmptyAfterEveryTry = true;
    std::string Caption, Label, Masked;
    std::string ProblemAtOpen;  // what the prompt said of the code file before the first try
    QPoint Offset;
    QPointer<QWidget> Last;

    explicit TPromptDriver(std::deque<std::string> script) : Script(std::move(script)) {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Step(); });
        Timer.start();
    }
    void Step() {
        auto* p = dynamic_cast<gui::TPasswordAccess*>(QApplication::activeModalWidget());
        if (!p) return;
        if (Last.isNull() || Last.data() != p) {
            Last = p;
            ++PromptsShown;
            Caption = p->windowTitle().toStdString();
            for (QObject* o : p->children())
                if (auto* l = dynamic_cast<QLabel*>(o)) Label = l->text().toStdString();
            if (p->parentWidget()) Offset = p->pos() - p->parentWidget()->pos();
            ProblemAtOpen = p->FileProblem()->isVisible() ? p->FileProblem()->text().toStdString() : std::string();
            // Pictures for a person to look at, when asked for.
            if (const char* dir = std::getenv("ZARNSAMPLE_ACCESS_SHOTS"))
                p->grab().save(QString("%1/prompt-%2.png").arg(dir).arg(PromptsShown));
        }
        if (Script.empty() || Script.front() == kCancel) {
            if (!Script.empty()) Script.pop_front();
            QTest::mouseClick(p->CancBtn(), Qt::LeftButton);
            return;
        }
        const std::string text = Script.front();
        Script.pop_front();
        QTest::keyClicks(p->PassEnter(), QString::fromStdString(text));
        Masked = p->PassEnter()->displayText().toStdString();
        if (const char* dir = std::getenv("ZARNSAMPLE_ACCESS_SHOTS")) {
            p->grab().save(QString("%1/prompt-%2-typed-%3.png").arg(dir).arg(PromptsShown).arg(Tries + 1));
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(
                    QString("%1/screen-%2-typed-%3.png").arg(dir).arg(PromptsShown).arg(Tries + 1));
        }
        QTest::mouseClick(p->OKBtn(), Qt::LeftButton);
        ++Tries;
        if (!p->PassEnter()->text().isEmpty() || p->PassEnter()->isUndoAvailable()) EditEmptyAfterEveryTry = false;
    }
};

// The emulated instrument, a base of its own ahead of the window fixture so that it outlives the program
// state whose link points at it.
struct TPeerOnTheLink {
    peer::TPeerInstrument peer;
    std::unique_ptr<peer::TPeerServer> server;
};

class AccessPromptTest : protected TPeerOnTheLink, public test::WindowFixture {
protected:
    AccessPromptTest() {
        std::string error;
        const std::string codes = dir / "access-codes";
        for (auto [kind, code] : {std::pair{ackAdjustment, kAdjustmentCode}, std::pair{ackPrivileged, kPrivilegedCode},
                                  std::pair{ackProbeTest, kProbeCode}})
            EXPECT_TRUE(StoreAccessCode(codes, kind, code, 1, error)) << error;
        st.Calibration.Access.HashFilePath = codes;
        // The probe test window is another window's; a stand-in opens nothing.
        gui::MainWindowActions().ProbeTest = [](gui::TMainWindow&, TProgramState&) {};
        window = std::make_unique<gui::TMainWindow>(st);
        gui::InstallAccessPrompts(
            st, [this] { return window.get(); }, true);
        window->RefreshActions();
        window->show();
        QApplication::processEvents();
        server = std::make_unique<peer::TPeerServer>(peer, 50);
        st.Instrument.Timeouts.LanAnswerMs = 1000;
        EXPECT_EQ(ConnectInstrument(st, false, server->Address()), crConnected);
        // Probe Test shows only on a model with the front panel.
        st.Core.Identity.ModelCode = 3;
        window->RefreshActions();
        EXPECT_TRUE(Entry("actProbeTest")->isVisible());
    }
    ~AccessPromptTest() override {
        gui::RemoveAccessPrompts(st);
        gui::MainWindowActions().ProbeTest = nullptr;
        window.reset();
    }
    QAction* Entry(const char* name) { return window->FindAction(name); }
    bool GrantProbeTest() { return st.Calibration.Hooks.GrantProbeTestAccess(st); }
};

TEST_F(AccessPromptTest, TwoWrongCodesThenTheRightOneGrantFromTheMenuAndKeepTheEntryEnabled) {
    TPromptDriver drive({"AAA-111", "k7q-2zb", kAdjustmentCode});
    ASSERT_TRUE(Entry("actAdjustment")->isEnabled());
    Entry("actAdjustment")->trigger();
    EXPECT_EQ(drive.PromptsShown, 1);
    EXPECT_EQ(drive.Tries, 3);
    EXPECT_EQ(drive.Caption, "Adjustment Access");
    EXPECT_EQ(drive.Label, "Enter Password");
    EXPECT_EQ(drive.Masked, std::string(kAdjustmentCode.size(), '*'));
    EXPECT_EQ(drive.Offset, QPoint(120, 100));
    EXPECT_TRUE(drive.EditEmptyAfterEveryTry);
    EXPECT_TRUE(st.Calibration.Access.AdjustmentGranted);
    EXPECT_TRUE(Entry("actAdjustment")->isEnabled());
    // Granted: the entry opens the service function without a prompt.
    Entry("actAdjustment")->trigger();
    EXPECT_EQ(drive.PromptsShown, 1);
}

TEST_F(AccessPromptTest, ThreeWrongCodesCloseThePromptDisableTheEntryAndALaterCallOnlyBeeps) {
    TPromptDriver drive({"AAA-111", kProbeCode, "BBB-222", kAdjustmentCode});
    Entry("actAdjustment")->trigger();
    EXPECT_EQ(drive.Tries, 3);
    EXPECT_EQ(drive.Script.size(), 1u);  // closed after the third: the right code was never typed
    EXPECT_FALSE(st.Calibration.Access.AdjustmentGranted);
    EXPECT_FALSE(Entry("actAdjustment")->isEnabled());
    window->RefreshActions();
    EXPECT_FALSE(Entry("actAdjustment")->isEnabled());
    EXPECT_EQ(dialogs.beeps, 0);
    EXPECT_FALSE(gui::ShowAdjustmentAccess(st, window.get(), true));
    EXPECT_EQ(drive.PromptsShown, 1);
    EXPECT_EQ(dialogs.beeps, 1);
    // Probe Test has its own counter and entry.
    EXPECT_TRUE(Entry("actProbeTest")->isEnabled());
}

// A file the group may write is not used: the prompt says so, naming the file, before the first try
// and stderr says it too; the right code is refused.
TEST_F(AccessPromptTest, AGroupWritableCodeFileIsSaidInThePromptAndOnStderr) {
    const std::string& codes = st.Calibration.Access.HashFilePath;
    ASSERT_EQ(::chmod(codes.c_str(), 0664), 0);
    {
        TPromptDriver drive({kAdjustmentCode, kCancel});
        testing::internal::CaptureStderr();
        Entry("actAdjustment")->trigger();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(st.Calibration.Access.AdjustmentGranted);
        EXPECT_EQ(drive.Tries, 1);
        EXPECT_NE(drive.ProblemAtOpen.find(codes), std::string::npos) << drive.ProblemAtOpen;
        EXPECT_NE(drive.ProblemAtOpen.find("writable by other users"), std::string::npos) << drive.ProblemAtOpen;
        EXPECT_NE(err.find(codes), std::string::npos) << err;
        EXPECT_NE(err.find("writable by other users"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "said once, not again at the refused try: " << err;
    }
    // Mended, the next prompt says nothing of it and takes the code.
    ASSERT_EQ(::chmod(codes.c_str(), 0644), 0);
    TPromptDriver again({kAdjustmentCode});
    Entry("actAdjustment")->trigger();
    EXPECT_EQ(again.ProblemAtOpen, "");
    EXPECT_TRUE(st.Calibration.Access.AdjustmentGranted);
}

TEST_F(AccessPromptTest, CancelUsesNoTry) {
    TPromptDriver drive({kCancel, kCancel, kCancel, kPrivilegedCode});
    for (int i = 0; i < 3; ++i) Entry("actAdjustment")->trigger();
    EXPECT_EQ(st.Calibration.Access.AdjustmentTries, 0);
    EXPECT_TRUE(Entry("actAdjustment")->isEnabled());
    Entry("actAdjustment")->trigger();
    EXPECT_TRUE(st.Calibration.Access.AdjustmentGranted);
    EXPECT_TRUE(st.Calibration.Access.Privileged);
    EXPECT_EQ(drive.PromptsShown, 4);
}

TEST_F(AccessPromptTest, TheProbeTestPromptTakesOnlyTheProbeCode) {
    TPromptDriver drive({kAdjustmentCode, kPrivilegedCode, "Cooper"});
    EXPECT_FALSE(GrantProbeTest());
    EXPECT_EQ(drive.Caption, "Adjustment Access");
    EXPECT_FALSE(st.Calibration.Access.ProbeTestGranted);
    EXPECT_FALSE(st.Calibration.Access.AdjustmentGranted);
    EXPECT_FALSE(Entry("actProbeTest")->isEnabled());
    EXPECT_TRUE(Entry("actAdjustment")->isEnabled());
    EXPECT_FALSE(GrantProbeTest());
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_EQ(drive.PromptsShown, 1);
}

TEST_F(AccessPromptTest, NoCodeOrHashReachesTheOutputASetupOrTheSystemInformationReport) {
    const std::string log = dir / "output.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(1), savedErr = ::dup(2);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
    {
        TPromptDriver drive({"AAA-111", kAdjustmentCode, "Cooper", kProbeCode});
        Entry("actAdjustment")->trigger();
        EXPECT_TRUE(GrantProbeTest());
        EXPECT_EQ(drive.Tries, 4);
    }
    std::string error;
    EXPECT_TRUE(SaveSetupFile(st, dir / "after.set", false));
    // The demo answers at once: the report is written when the call returns.
    std::optional<bool> written;
    WriteSysInfoReport(st, dir / "info.txt", [&](bool ok, const std::string& why) {
        written = ok;
        error = why;
    });
    EXPECT_TRUE(written.value_or(false)) << error;
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    ASSERT_TRUE(st.Calibration.Access.AdjustmentGranted && st.Calibration.Access.ProbeTestGranted);

    std::string everything = test::TempDir::ReadFile(log) + test::TempDir::ReadFile(dir / "after.set") +
                             test::TempDir::ReadFile(dir / "info.txt");
    for (const std::string& m : dialogs.messages) everything += m + "\n";
    for (const std::string& q : dialogs.questions) everything += q + "\n";
    ASSERT_NE(test::TempDir::ReadFile(dir / "info.txt"), "");
    TAccessCodeFile codes;
    ASSERT_TRUE(ReadAccessCodeFile(st.Calibration.Access.HashFilePath, codes, error)) << error;
    std::vector<std::string> secrets{kAdjustmentCode, kPrivilegedCode, kProbeCode, "AAA-111", "Cooper"};
    for (const std::string& h : codes.Hashes) {
        secrets.push_back(h);
        secrets.push_back(h.substr(h.rfind('$')));  // the hash part alone
    }
    for (const std::string& s : secrets) EXPECT_EQ(everything.find(s), std::string::npos) << s;
}

// The installer's command of the real program, fed through a pipe as a script does it.
TEST(SetAccessCodeProgram, TheProgramStoresACodeFromAPipeAndRefusesABadOne) {
    test::TempDir dir;
    const std::string program =
        (std::filesystem::path(RunningProgramPath()).parent_path().parent_path() / "zarnsample").string();
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    const std::string codes = dir / "access-codes";
    auto run = [&](const std::string& kind, const std::string& input) {
        const std::string command = program + " --set-access-code " + kind + " --access-codes-file " + codes + " >" +
                                    (dir / "out.txt") + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "w");
        EXPECT_NE(pipe, nullptr);
        if (!pipe) return -1;
        std::fputs(input.c_str(), pipe);
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(run("probe", kProbeCode + "\n"), 0) << test::TempDir::ReadFile(dir / "out.txt");
    const std::string stored = test::TempDir::ReadFile(codes);
    EXPECT_EQ(run("adjustment", "K7Q2ZB\n"), 1);
    EXPECT_NE(test::TempDir::ReadFile(dir / "out.txt").find("three letters or digits"), std::string::npos);
    EXPECT_EQ(test::TempDir::ReadFile(codes), stored);
    TAccessState access;
    access.HashFilePath = codes;
    std::string typed = kProbeCode;
    EXPECT_TRUE(TryAccessCode(access, amProbeTest, typed).Granted);
}

TEST(AccessPromptDemo, DemoModeOpensBothEntriesWithoutAPrompt) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        TPromptDriver drive({});
        QAction* adjustment = window.FindAction("actAdjustment");
        ASSERT_TRUE(adjustment->isEnabled());
        adjustment->trigger();
        ASSERT_TRUE(st.Calibration.Hooks.GrantProbeTestAccess);
        EXPECT_TRUE(st.Calibration.Hooks.GrantProbeTestAccess(st));
        EXPECT_EQ(drive.PromptsShown, 0);
        EXPECT_TRUE(st.Calibration.Access.AdjustmentGranted);
        EXPECT_TRUE(st.Calibration.Access.ProbeTestGranted);
        EXPECT_EQ(st.Calibration.Access.AdjustmentTries, 0);
    });
}

TEST(AccessPromptDemo, AChangeOfInstrumentDropsTheGrantsOfDemoMode) {
    // The emulated instrument outlives the program state whose link points at it.
    peer::TPeerInstrument peer;
    peer::TPeerServer server(peer, 51);
    test::WithStartedWindow([&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        TPromptDriver drive({});  // cancels every prompt
        auto adjustmentShown = [&st] { return HookTrue(st.Calibration.Hooks.AdjustmentMenuShown); };
        QAction* adjustment = window.FindAction("actAdjustment");
        adjustment->trigger();
        ASSERT_TRUE(adjustmentShown());
        ASSERT_TRUE(st.Calibration.Hooks.GrantProbeTestAccess(st));
        ASSERT_EQ(drive.PromptsShown, 0);

        // File > Change Instrument, "Switch now" to the LAN instrument.
        st.Instrument.Timeouts.LanAnswerMs = 1000;
        ASSERT_TRUE(SwitchToInstrument(st, false, {"LAN", server.Address()}));
        ASSERT_EQ(st.Core.Link.CurrentInterface.Get(), "LAN");
        EXPECT_FALSE(adjustmentShown()) << "the demo's adjustment menu stays open over the real instrument";
        window.RefreshActions();
        ASSERT_TRUE(adjustment->isEnabled());
        adjustment->trigger();
        EXPECT_EQ(drive.PromptsShown, 1) << "the real instrument's adjustment opened without a code";
        EXPECT_FALSE(adjustmentShown());
        EXPECT_FALSE(st.Calibration.Hooks.GrantProbeTestAccess(st));
        EXPECT_EQ(drive.PromptsShown, 2);
        EXPECT_FALSE(st.Calibration.Access.AdjustmentGranted);
        EXPECT_FALSE(st.Calibration.Access.ProbeTestGranted);
    });
}

}  // namespace
}  // namespace zs
