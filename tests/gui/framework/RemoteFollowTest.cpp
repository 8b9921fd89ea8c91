// A control bound to a real setting follows a change a remote client makes, within the one pass of the
// main loop that serves the request: the handler updates its controls as it stores the value, and the
// widget repaints in the same pass.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QPainter>

#include "common/NetGuard.h"
#include "core/RemoteServer.h"
#include "framework/EditApplHandler.h"
#include "gui/framework/AppleStyleControlWidget.h"
#include "gui/framework/ControlFormFixture.h"

namespace zs::test {
namespace {

class TValueProbe : public TAppleStyleControlAbstract {
public:
    using TAppleStyleControlAbstract::TAppleStyleControlAbstract;
    int ButtonIndexAt(int, int) override { return 0; }
    void PressButton(int, int, int) override {}
    void UpdateFromHandler() override {
        if (auto* e = dynamic_cast<TEditApplHandler*>(MyHandler())) Text = e->GetReplyString();
        TAppleStyleControlAbstract::UpdateFromHandler();
        Host().HostRepaint();
    }
    std::string Text;
};

class TValueProbeWidget : public gui::TAppleStyleControlWidget {
public:
    TValueProbeWidget(TSettingsEnv& env, QWidget* parent)
        : TAppleStyleControlWidget(parent, false), FLogic(env, *this, false) {}
    TAppleStyleControlAbstract& Logic() override { return FLogic; }
    TValueProbe FLogic;
    std::string Painted;

protected:
    void PaintFace(QPainter&) override { Painted = FLogic.Text; }
};

using RemoteFollowTest = ControlFormFixture;

TEST_F(RemoteFollowTest, ABoundControlShowsARemoteChangeInTheSamePass) {
    std::string error;
    ASSERT_TRUE(StartRemoteServer(*st, {}, error)) << error;
    QWidget form;
    auto* ctl = new TValueProbeWidget(st->Env(), &form);
    ctl->SetMnemonics(":Ch1:Scale");
    form.show();
    QApplication::processEvents();
    const std::string before = ctl->FLogic.Text;
    ASSERT_FALSE(before.empty());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", st->Core.Remote->SocketPath().c_str());
    ASSERT_EQ(GuardedConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
    st->Core.Remote->Poll(0);  // accepts the client
    const std::string line = "Ch1:Scale 0.25\n";
    ASSERT_EQ(::send(fd, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));

    // One pass at the top of the main loop, as the program's loop runs it, then the loop's paint events.
    st->Core.Remote->Poll(0);
    st->Core.Remote->ServeRequests();
    QApplication::processEvents();
    EXPECT_NE(ctl->FLogic.Text, before);
    EXPECT_NE(ctl->FLogic.Text.find("250"), std::string::npos) << ctl->FLogic.Text;
    EXPECT_EQ(ctl->Painted, ctl->FLogic.Text) << "the face was repainted in the same pass";
    ::close(fd);
    st->Core.Remote->Stop();
}

}  // namespace
}  // namespace zs::test
