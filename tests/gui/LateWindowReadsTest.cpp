// The windows whose work asks the instrument, against the emulated instrument (LAN on 127.0.0.153..157) with
// the remote server on its Unix socket and the loop that carries work, as the program runs them: the
// adjustment menu as it opens (the factory copy of the calibration memory) and as it closes (the working
// copy), the branch places window as it hides, the system information report, the probe test window's
// buttons and the instrument's network dialogs. The instrument answers the work's first query 3 s late: meanwhile a
// client is answered and the window's timer keeps its pace, and the read ends with the values the instrument holds once
// the answer has come.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "WindowFixture.h"
#include "calibration/AdjustmentTree.h"
#include "calibration/FrontPanel.h"
#include "common/NetGuard.h"
#include "core/RemoteServer.h"
#include "core/SaveRecall.h"
#include "framework/SettingsAccess.h"
#include "gui/calibration/AdjustmentSideMenu.h"
#include "gui/calibration/ProbeTestWindow.h"
#include "gui/core/RemoteServing.h"
#include "gui/core/SystemInfoWindow.h"
#include "gui/instrument/BranchPlacesWindow.h"
#include "gui/instrument/LanSettingsDialog.h"
#include "instrument/Connection.h"
#include "instrument/LanTransport.h"
#include "peer/PeerInstrument.h"
#include "peer/PeerServer.h"
#include "program/SideMenuFrame.h"
#include "signal/ChannelSettings.h"

namespace zs::test {
namespace {

using Clock = std::chrono::steady_clock;
// The module's first answer comes this late; a wait for it anywhere on the loop would hold a client and the
// window's timer about as long, while the window's own work (building a menu, say) takes a fraction of it.
constexpr int kLateMs = 3000;
constexpr int kHeldMs = 1000;

class LateWindowReadsTest : public WindowFixture {
protected:
    LateWindowReadsTest() {
        window = std::make_unique<gui::TMainWindow>(st);
        gui::RegisterAdjustmentSideMenu(st);
        // A four-channel model: every module has its whole set of values.
        st.Core.Identity.ModelCode = 3;
        SetModelTables(st);
        ShowWindow();
    }
    ~LateWindowReadsTest() override {
        serving.reset();
        st.Env().RunWaitLater = nullptr;
        waits.reset();
        if (st.Core.Remote) st.Core.Remote->Stop();
        if (server) CloseLanLink(st);
        window.reset();
        gui::RemoveAdjustmentSideMenu(st);
    }
    // The instrument with its calibration memory on the link, the loop that carries work and the remote
    // server as the program has them once its start-up has finished.
    void Connect(int n) {
        peer.EnableFlashMemory(true);
        // The main window's tick acquires and measures the trigger frequency meanwhile.
        peer.SetAnswer("Freq:Ready?", "ON");
        peer.SetAnswer("Freq:Result?", "1E8");
        server = std::make_unique<peer::TPeerServer>(peer, n);
        st.Instrument.Timeouts.LanAnswerMs = 5000;
        ASSERT_EQ(ConnectInstrument(st, false, server->Address()), crConnected);
        st.Core.Startup.StartupFinished = true;
        waits = std::make_unique<gui::TLoopWaits>([] { return true; });
        st.Env().RunWaitLater = [this](TCommandWait w) { waits->Add(std::move(w)); };
        std::string error;
        ASSERT_TRUE(StartRemoteServer(st, {}, error)) << error;
        serving = std::make_unique<gui::TRemoteServing>(*st.Core.Remote, [] { return true; });
    }
    void Late(const std::string& query) { peer.AddFault(peer::TFaultRule{query, peer::TFault::Late, "", kLateMs, 1}); }

    // Runs the loop until `done` holds (at most 30 s), while a client on the Unix socket asks every few
    // milliseconds and a 5 ms timer of the window ticks: the longest reply and the longest gap between
    // ticks, and how long it took.
    struct TWatch {
        bool Done = false;
        Clock::duration Took{}, WorstReply{}, WorstGap{};
    };
    TWatch Watch(const std::function<void()>& start, const std::function<bool()>& done) {
        TWatch w;
        std::atomic<bool> stop{false}, finished{false};
        std::atomic<int64_t> worstReplyUs{0};
        std::atomic<int> replies{0};
        const std::string socket = st.Core.Remote->SocketPath();
        std::thread client([&] {
            TRemoteSocket c(socket);
            while (!stop) {
                const auto t0 = Clock::now();
                const bool answered = !c.Ask("*RunControl?").empty();
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
                worstReplyUs = std::max<int64_t>(worstReplyUs, answered ? us : INT64_MAX);
                ++replies;
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            finished = true;
        });
        // The client is answered before the work begins.
        for (auto until = Clock::now() + std::chrono::seconds(10); replies == 0 && Clock::now() < until;)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        worstReplyUs = 0;
        QTimer tick;
        tick.setInterval(5);
        auto last = Clock::now();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            w.WorstGap = std::max(w.WorstGap, now - last);
            last = now;
        });
        tick.start();
        const auto t0 = Clock::now();
        // What the window's action does before it returns counts as well.
        last = t0;
        start();
        w.WorstGap = std::max(w.WorstGap, Clock::now() - last);
        while (!(w.Done = done()) && Clock::now() - t0 < std::chrono::seconds(30))
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        w.Took = Clock::now() - t0;
        tick.stop();
        // The client's last question is answered too.
        stop = true;
        for (auto until = Clock::now() + std::chrono::seconds(10); !finished && Clock::now() < until;)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        client.join();
        w.WorstReply = std::chrono::microseconds(worstReplyUs.load());
        return w;
    }
    static void ExpectNobodyHeld(const TWatch& w) {
        using ms = std::chrono::milliseconds;
        EXPECT_TRUE(w.Done) << "the read never ended";
        EXPECT_GE(w.Took, ms(kLateMs - 100)) << "the read ended before the late answer came";
        EXPECT_LT(w.WorstReply, ms(kHeldMs)) << "a client waited for the instrument";
        EXPECT_LT(w.WorstGap, ms(kHeldMs)) << "the window's loop waited for the instrument";
    }
    double Value(int module, const std::string& key) { return GetAdjustmentValue(st, module, key); }

    // A plain blocking client of the Unix socket, for the client thread (the server runs in the test's).
    class TRemoteSocket {
    public:
        explicit TRemoteSocket(const std::string& path) {
            FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un sa{};
            sa.sun_family = AF_UNIX;
            std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", path.c_str());
            if (GuardedConnect(FFd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
                ::close(FFd);
                FFd = -1;
                return;
            }
            timeval tv{30, 0};
            ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        }
        ~TRemoteSocket() {
            if (FFd >= 0) ::close(FFd);
        }
        // The reply line; empty when none came.
        std::string Ask(const std::string& line) {
            const std::string l = line + "\n";
            if (FFd < 0 || ::send(FFd, l.data(), l.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(l.size())) return {};
            std::string r;
            char c = 0;
            while (::recv(FFd, &c, 1, 0) == 1 && c != '\n') r += c;
            return r;
        }

    private:
        int FFd = -1;
    };
    double Setting(const std::string& mnemonic) {
        double v = 0;
        EXPECT_TRUE(SettingNumber(&st.Env(), mnemonic, v)) << mnemonic;
        return v;
    }

    peer::TPeerInstrument peer;
    std::unique_ptr<peer::TPeerServer> server;
    std::unique_ptr<gui::TLoopWaits> waits;
    std::unique_ptr<gui::TRemoteServing> serving;
};

TEST_F(LateWindowReadsTest, TheAdjustmentMenuTakesTheFactoryCopyAndTheWorkingCopyAsTheyCome) {
    Connect(153);
    st.Calibration.Access.AdjustmentGranted = true;
    // The emulator holds one memory for both copies: what it holds when the menu opens is the factory copy.
    peer.SetFlashValue("Flash:Calibrat:OutCal1V", "60000");
    Late("Flash:Vertical:Adjust:Read?");
    const TWatch open = Watch([&] { AddNewMenu(st, SMAdjustment, 0, somRight, 1); },
                              [&] { return !waits->Count() && Value(camCalibrator, "OutCal1V") == 60000; });
    ExpectNobodyHeld(open);
    ASSERT_NE(dynamic_cast<gui::TAdjustment_SM_Apple*>(window->SideMenus().Form(somRight)), nullptr);

    peer.SetFlashValue("Flash:Calibrat:OutCal1V", "59500");
    Late("Flash:Vertical:Calibre:Read?");
    const TWatch close = Watch(
        [&] {
            // The menu closes as its side goes; the form goes as the program's loop deletes it.
            FreeSideMenuFormOfSide(st, somRight);
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
        },
        [&] { return !waits->Count() && Value(camCalibrator, "OutCal1V") == 59500; });
    ExpectNobodyHeld(close);
    EXPECT_FALSE(IsCommError(st));
}

TEST_F(LateWindowReadsTest, TheBranchPlacesWindowGivesTheChannelBackOnceTheWorkingCopyIsRead) {
    Connect(154);
    ASSERT_TRUE(SetSettingNumber(&st.Env(), "Ch1:Offset", 0.1));
    gui::TfrmBranchPlaces* f = gui::ShowBranchPlacesForm(st, window.get());
    ASSERT_NE(f, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(f->Session().Shown());
    ASSERT_DOUBLE_EQ(Setting("Ch1:Offset"), -0.6) << "the test set-up";
    Late("Flash:Vertical:Calibre:Read?");
    const TWatch hide = Watch([&] { f->hide(); }, [&] { return !waits->Count(); });
    ExpectNobodyHeld(hide);
    EXPECT_DOUBLE_EQ(Setting("Ch1:Offset"), 0.1) << "the channel as the user had it";
    EXPECT_FALSE(st.Instrument.Flash.Changed[camVertical]);
    EXPECT_FALSE(IsCommError(st));
}

TEST_F(LateWindowReadsTest, TheSystemInformationReportIsWrittenOnceBothCopiesAreRead) {
    Connect(155);
    const std::string path = dir / "TS_1k-2k_Info.txt";
    st.Core.SaveRecall.Hooks.RunSaveDialog = [&](const TFileDialogSpec&, std::string& chosen, int&) {
        chosen = path;
        return true;
    };
    gui::TSysInfoFrm info(st, window.get());
    info.show();
    QApplication::processEvents();
    Late("Flash:Vertical:Adjust:Read?");
    bool waitedMeanwhile = false;
    const TWatch save =
        Watch([&] { QTest::mouseClick(info.SaveButton(), Qt::LeftButton); },
              [&] {
                  if (!info.OkButton()->isEnabled() && !info.SaveButton()->isEnabled()) waitedMeanwhile = true;
                  return std::filesystem::exists(path) && info.OkButton()->isEnabled() && !waits->Count();
              });
    ExpectNobodyHeld(save);
    EXPECT_TRUE(std::filesystem::exists(path)) << "the report was not written";
    EXPECT_TRUE(info.OkButton()->isEnabled()) << "OK is not enabled again";
    EXPECT_EQ(waits->Count(), 0) << "work is left";
    EXPECT_TRUE(waitedMeanwhile) << "OK and Save wait for the report";
    EXPECT_NE(TempDir::ReadFile(path).find("ADJUSTMENT COEFFICIENTS"), std::string::npos);
    EXPECT_FALSE(IsCommError(st));
}

// The probe test window's buttons ask the front panel's module: the answer comes into the memo as it comes.
TEST_F(LateWindowReadsTest, TheProbeTestWindowWritesALateAnswerWhenItComes) {
    peer.SetProbeModule(true);
    Connect(156);
    st.Core.Identity.ModelCode = 13;  // a model with a front panel
    ASSERT_TRUE(DetectFrontPanel(st));
    gui::TfrmTestProbe probe(st, window.get());
    probe.show();
    QApplication::processEvents();
    Late("Probe:GetAnswer? 2");
    const TWatch alarm = Watch([&] { QTest::mouseClick(probe.Button("btnGetAlarm"), Qt::LeftButton); },
                               [&] {
                                   return !waits->Count() &&
                                          probe.Memo()->toPlainText().contains("Cmnds: 0x02 0x07 0x00;  Answ = 00 00");
                               });
    ExpectNobodyHeld(alarm);
    EXPECT_FALSE(IsCommError(st));
}

// The TCP/IP dialog reads the instrument's network set-up as it opens; the MAC dialog its address.
TEST_F(LateWindowReadsTest, TheNetworkDialogsShowALateSetUpWhenItComes) {
    Connect(157);
    st.Instrument.LanSetupWaits = {0, 0, 0};
    std::unique_ptr<gui::TTcpIpFrm> tcp;
    Late("Info:TCPIP:MyIP?");
    const TWatch read = Watch(
        [&] {
            tcp = std::make_unique<gui::TTcpIpFrm>(st, window.get());
            tcp->show();
        },
        [&] { return !waits->Count() && tcp->isEnabled() && tcp->StoredAddress()->text().contains("221"); });
    ExpectNobodyHeld(read);
    std::unique_ptr<gui::TfrmMAC_Address> mac;
    Late("Info:TCPIP:GETMAC?");
    const TWatch macRead = Watch(
        [&] {
            mac = std::make_unique<gui::TfrmMAC_Address>(st, window.get());
            mac->show();
        },
        [&] { return !waits->Count() && mac->isEnabled() && mac->Edit()->text() == "02-1a-2b-3c-4d-5e"; });
    ExpectNobodyHeld(macRead);
    EXPECT_FALSE(IsCommError(st));
}

}  // namespace
}  // namespace zs::test
