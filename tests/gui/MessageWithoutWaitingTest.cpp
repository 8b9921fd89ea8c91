// A message raised inside the acquisition path is shown without holding that path: the program goes on
// acquiring and answering its remote clients while the box waits for someone at the screen.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "common/NetGuard.h"
#include "core/ModelTable.h"
#include "core/RemoteServer.h"
#include "gui/core/MainWindow.h"
#include "gui/core/Program.h"
#include "gui/core/QtDialogService.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

std::vector<QMessageBox*> VisibleMessageBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) boxes.push_back(b);
    return boxes;
}

void CloseMessageBoxes() {
    for (QMessageBox* b : VisibleMessageBoxes()) b->done(QMessageBox::Ok);
    QApplication::processEvents();
}

TEST(MessageWithoutWaiting, ShownAtOnceAndOnceWhileItsBoxIsOpen) {
    gui::TQtDialogService dialogs;
    bool withoutWaiting = true;
    dialogs.SetShowWithoutWaiting([&] { return withoutWaiting; });
    dialogs.ShowMessage("first");
    dialogs.ShowMessage("first");
    dialogs.ShowMessage("second");
    QApplication::processEvents();
    QStringList texts;
    for (QMessageBox* b : VisibleMessageBoxes()) texts << b->text();
    texts.sort();
    EXPECT_EQ(texts, QStringList({"first", "second"}));
    CloseMessageBoxes();
    EXPECT_TRUE(VisibleMessageBoxes().empty());
    // Closed: the same text shows again.
    dialogs.ShowMessage("first");
    EXPECT_EQ(VisibleMessageBoxes().size(), 1u);
    CloseMessageBoxes();

    // Elsewhere the caller waits for the OK.
    withoutWaiting = false;
    bool closedByTimer = false;
    QTimer::singleShot(50, [&] {
        closedByTimer = !VisibleMessageBoxes().empty();
        CloseMessageBoxes();
    });
    dialogs.ShowMessage("waits");
    EXPECT_TRUE(closedByTimer);
    EXPECT_TRUE(VisibleMessageBoxes().empty());
}

// A line sent on the Unix socket, answered through the window's own loop; empty when no reply came in time.
std::string AskThroughTheLoop(const std::string& socketPath, const std::string& line, int deadlineMs) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", socketPath.c_str());
    if (GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return {};
    }
    const std::string out = line + "\n";
    (void)::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    std::string in;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < deadlineMs && (in.empty() || in.back() != '\n')) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        char buf[512];
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) in.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return in;
}

// The program started on the demo with its own message boxes (nothing answers them but the test);
// `body` runs in its loop once the start has completed and the remote server is up, and returns true when
// it is done.
void WithProgramsOwnBoxes(int demoModel, const std::function<bool(TProgramState&)>& body) {
    TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", (dir / "data").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").c_str());
    ScopedEnv run("XDG_RUNTIME_DIR", dir.Path().c_str());
    if (demoModel != 0) {
        const std::string others = (dir / "data") + "/Korvane SW/TS_1k-2k/Others";
        std::filesystem::create_directories(others);
        std::ofstream(others + "/DemoUnits.ini")
            << "[Demo Instrument]\r\nIndividual_Info_ModelFlashCode=" << ModelToModelFlashCode(demoModel) << "\r\n";
    }
    auto st = std::make_unique<TProgramState>();
    TProgramOptions options;
    options.Parameters = {"Demo"};
    {
        gui::TProgramShell shell(*st, options);
        st->Instrument.Selection.Lock.Folder = dir.Path();
        TStartupUi ui = shell.Ui();
        QTimer driver;
        driver.setInterval(20);
        QElapsedTimer since;
        since.start();
        QObject::connect(&driver, &QTimer::timeout, [&] {
            gui::TMainWindow* w = shell.Window();
            if (!w || !w->isVisible() || !st->Core.Startup.StartupFinished || !st->Core.Remote) return;
            if (body(*st) || since.elapsed() > 240000) {
                driver.stop();
                CloseMessageBoxes();
                w->CloseForced();
            }
        });
        driver.start();
        EXPECT_EQ(RunStartupSequence(*st, ui), 0);
    }
}

// The TDR measurement's first result on an uncalibrated channel is its warning: with the program's own
// message boxes, a remote client is answered while that warning waits for its OK.
TEST(MessageWithoutWaiting, ARemoteClientIsAnsweredWhileAnAcquisitionsWarningIsOpen) {
    std::string reply, expected, warning;
    bool started = false;
    WithProgramsOwnBoxes(tou_TS5145, [&](TProgramState& st) {
        if (!started) {
            started = true;
            for (const char* c :
                 {"TDR:Mode TDR", "TDR:Ch1:Destination G1", "GSS:A:TDRCircuit Rx", "Trig:Analog:Source Ch1",
                  "Trig:Analog:Ch1:Level 0.1", "TDR:Measure ON", "TDR:Ch1:TdrParams MaxReflect", "*RunControl Run"})
                st.Root().Exec(c);
            return false;
        }
        auto boxes = VisibleMessageBoxes();
        if (boxes.empty()) return false;
        warning = boxes.front()->text().toStdString();
        reply = AskThroughTheLoop(st.Core.Remote->SocketPath(), "Header OFF;:Acq:Mode?", 120000);
        expected = st.Root().Exec("Acq:Mode?") + "\n";
        return true;
    });
    EXPECT_NE(warning.find("To ensure the correct TDR measurements"), std::string::npos) << warning;
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(reply, expected);
}

// A remote client's channel calibration with the demo's signal on the inputs fails with that reason and
// answers its line; the message about the signal waits on the screen, not in the client's line.
TEST(MessageWithoutWaiting, ARemoteCalibrationThatFindsASignalAnswersWithoutAnOk) {
    std::string reply, message;
    WithProgramsOwnBoxes(0, [&](TProgramState& st) {
        reply = AskThroughTheLoop(st.Core.Remote->SocketPath(),
                                  "Header OFF;:Flash:Vertical:Autocal:Start;:FLASH:Calibr:AutocalResult?", 120000);
        for (QMessageBox* b : VisibleMessageBoxes()) message += b->text().toStdString();
        return true;
    });
    EXPECT_EQ(reply.rfind("-1", 0), 0u) << reply;
    EXPECT_NE(message.find("You didn't remove the signal"), std::string::npos) << message;
}

}  // namespace
}  // namespace zs::test
