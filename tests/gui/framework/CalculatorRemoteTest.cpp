// A remote client served while the calculator keypad runs its own loop: its change stands, and Cancel
// takes back what was done on the keypad only.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <string>

#include "common/NetGuard.h"
#include "common/TextUtil.h"
#include "core/RemoteServer.h"
#include "gui/core/RemoteServing.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/CalculatorForm.h"
#include "gui/framework/ControlFormFixture.h"

namespace zs::test {
namespace {

class CalculatorRemoteTest : public ControlFormFixture {
protected:
    CalculatorRemoteTest() {
        gui::InstallCalculatorForm(*st);
        st->Undo().SetEnabled(true);  // as work with an instrument has started
        std::string error;
        EXPECT_TRUE(StartRemoteServer(*st, {}, error)) << error;
        // The program's way of serving: woken by the sockets on whatever loop runs, the keypad's included.
        serving = std::make_unique<gui::TRemoteServing>(*st->Core.Remote, [] { return true; });
        client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", st->Core.Remote->SocketPath().c_str());
        EXPECT_EQ(GuardedConnect(client, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
        Send("Header OFF");
    }
    ~CalculatorRemoteTest() override {
        ::close(client);
        serving.reset();
        st->Core.Remote->Stop();
        st->Framework.Editors.Calc.Form.reset();
    }

    void Send(const std::string& line) {
        const std::string l = line + "\n";
        ASSERT_EQ(::send(client, l.data(), l.size(), MSG_NOSIGNAL), static_cast<ssize_t>(l.size()));
    }
    // The reply to a query, read while the loop that runs now serves the socket.
    std::string Ask(const std::string& query) {
        Send(query);
        std::string in;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (in.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            char buf[256];
            const ssize_t n = ::recv(client, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) in.append(buf, static_cast<size_t>(n));
        }
        EXPECT_NE(in.find('\n'), std::string::npos) << "no reply to " << query;
        return TrimBlanks(in.substr(0, in.find('\n')));
    }

    std::unique_ptr<gui::TRemoteServing> serving;
    int client = -1;
};

TEST_F(CalculatorRemoteTest, CancelLeavesWhatAClientSetWhileTheKeypadWasOpen) {
    Send("Acq:NAvg 2");
    const std::string scaleBefore = Ask("Ch1:Scale?");
    ASSERT_EQ(Ask("Acq:NAvg?"), "2");

    QWidget form;
    form.setObjectName("frmChannel");
    auto* ed = new gui::TApplEditorWidget(&form, st->Env(), &st->Framework.Editors);
    ed->setObjectName("edScale_FloatComp");
    ed->SetMnemonics(":Ch1:Scale");
    form.show();

    bool played = false;
    QTimer::singleShot(0, [&] {
        auto* calc = dynamic_cast<gui::TCalc_SM_Apple*>(st->Framework.Editors.Calc.Form.get());
        ASSERT_NE(calc, nullptr);
        ASSERT_TRUE(calc->isVisible());
        played = true;
        const gui::TCalc_SM_Apple::TKeyPlace max = calc->Key("Max");
        QTest::mouseClick(max.Widget, Qt::LeftButton, {}, max.Centre);
        EXPECT_NE(Ask("Ch1:Scale?"), scaleBefore) << "the keypad's own edit";
        // Served by the keypad's loop.
        Send("Acq:NAvg 77");
        EXPECT_EQ(Ask("Acq:NAvg?"), "77");
        const gui::TCalc_SM_Apple::TKeyPlace cancel = calc->Key("Cancel");
        QTest::mouseClick(cancel.Widget, Qt::LeftButton, {}, cancel.Centre);
        if (calc->isVisible()) {
            ADD_FAILURE() << "Cancel left the keypad open";
            calc->done(2);
        }
    });
    for (QAction* a : ed->Menu()->actions())
        if (a->text() == "Calculator") a->trigger();
    ASSERT_TRUE(played);

    EXPECT_EQ(Ask("Acq:NAvg?"), "77") << "Cancel must not take back the client's change";
    EXPECT_EQ(Ask("Ch1:Scale?"), scaleBefore) << "the keypad's edit is taken back";
    // The client's change is a step of its own: one "*Undo" takes it back.
    Send("*Undo");
    EXPECT_EQ(Ask("Acq:NAvg?"), "2");
    EXPECT_EQ(Ask("Ch1:Scale?"), scaleBefore);
}

}  // namespace
}  // namespace zs::test
