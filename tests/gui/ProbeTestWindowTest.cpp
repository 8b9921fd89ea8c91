// The probe test window driven offscreen against the emulated front panel (127.0.0.62): its buttons
// write their texts to the memo and send their commands, the statistics series runs on the window's
// timer; and the main window's Utility > Probe Test entry runs the access check before the window.
// With ZARNSAMPLE_PROBE_SHOT set to a file name, the window's picture after a series is saved there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <cstdlib>

#include "StartedWindow.h"
#include "calibration/CalibrationUnit.h"
#include "core/MainCommands.h"
#include "core/TextCommands.h"
#include "gui/calibration/ProbeTestWindow.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"

namespace zs::test {
namespace {

// Checks the probe test window in two ways. The fixture tests share one program state between an
// emulated instrument and the window: Connect comes first, then the slot codes are set, then the
// window is built. After that a click is judged by the memo text and by what the peer recorded.
// The entry tests leave the peer out: one swaps the calibration hooks inside a started program to
// watch the order of check, stop and window, the other asks a bare state for its access verdict.
class ProbeTestWindowTest : public PeerFixture {
protected:
    ProbeTestWindowTest() {
        RegisterAllSettings(state);
        InstallCalibrationUnit(state);
    }
    // The module is switched on in the peer before the link starts, so that DetectFrontPanel finds
    // it. The ASSERTs end only this helper, not the test that called it.
    void Connect() {
        peer.SetProbeModule(true);
        StartLan(62);
        ASSERT_EQ(ConnectOverLan(), crConnected);
        state.Core.Identity.ModelCode = 13;
        ASSERT_TRUE(DetectFrontPanel(state));
    }
    // A command has no answer: a query after it makes sure the instrument has taken it.
    void Sync() { TryQueryInt(state, "Sync?", 0, true, false); }
    // A button looked up under a wrong name fails here instead of crashing inside mouseClick.
    static void Click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

TEST_F(ProbeTestWindowTest, ButtonsWriteTheirTextsAndSendTheirCommands) {
    Connect();
    // Each slot gets its own code, so a text shows which slot it came from: slot 4 holds 0x1004 =
    // 4100, shown as Ch1, and slot 5 holds 0x1005 = 4101, shown as Ch2.
    for (int s = 0; s < 8; ++s) peer.SetProbeCode(s, 0x1000 + s);
    gui::TfrmTestProbe w(state, nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.Button("btnStart")->text(), "Start 40");
    // In a Qt button text "&&" stands for one visible ampersand; a single one would mark a
    // shortcut key.
    EXPECT_EQ(w.Button("btnReadId")->text(), "Clear && Read ID");
    EXPECT_TRUE(w.Supply()->isChecked()) << "the remembered +12 V choice";

    // Planted so that the check below can tell clearing from appending.
    w.Memo()->setPlainText("old text");
    Click(w.Button("btnReadId"));
    const QString id = w.Memo()->toPlainText();
    EXPECT_TRUE(id.startsWith("Read device type (0x01):    32 41 00 01")) << id.toStdString();
    EXPECT_FALSE(id.contains("old text"));
    EXPECT_TRUE(id.contains("Read Unique ID (0x02 0x99): A0 A1 A2 A3  A4"));

    Click(w.Button("btnAdcCodes"));
    EXPECT_TRUE(w.Memo()->toPlainText().contains("ADC Codes:   Ch1=0x1004 (4100);    Ch2=0x1005 (4101)"));
    Click(w.Button("btnSetFrames"));
    // Without this wait the limits could be read before the peer has taken them. The expected 4000
    // to 4200 has slot 4's code, 4100, in its middle.
    Sync();
    EXPECT_EQ(peer.ProbeWindow(4), std::make_pair(4000, 4200));
    EXPECT_TRUE(w.Memo()->toPlainText().contains("Limits for ADC[7] Setted:  0 .. 65535"));
    Click(w.Button("btnGetAlarm"));
    EXPECT_TRUE(w.Memo()->toPlainText().contains("Cmnds: 0x02 0x07 0x00;  Answ = 00 00"));

    // Counted before the click, so that the last command is known to be a new one. The box starts
    // checked: the first click switches the supply off, the second on again.
    const size_t from = peer.ProbeCommands().size();
    Click(w.Supply());
    Sync();
    EXPECT_FALSE(state.Calibration.FrontPanel.Supply12V);
    ASSERT_GT(peer.ProbeCommands().size(), from);
    EXPECT_EQ(peer.ProbeCommands().back(), "2 93 0 00 3C 3C 3C");
    Click(w.Supply());
    Sync();
    EXPECT_EQ(peer.ProbeCommands().back(), "2 93 0 3C 3C 3C 3C");

    if (const char* shot = std::getenv("ZARNSAMPLE_PROBE_SHOT")) {
        // The suffix keeps this picture apart from the one the series test saves under the plain
        // .png name.
        EXPECT_TRUE(w.grab().save(QString::fromUtf8(shot).replace(".png", "-buttons.png")));
    }
    Click(w.Button("btnCopy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), w.Memo()->toPlainText());
    Click(w.Button("btnExit"));
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ProbeTestWindowTest, TheSeriesRunsFortyReadingsOnTheTimerThenShowsTheStatistics) {
    Connect();
    // With one code everywhere the statistics are known beforehand: mean, minimum and maximum are
    // all 2000, and each reading prints as 07 D0 (7 * 256 + 208).
    for (int s = 0; s < 8; ++s) peer.SetProbeCode(s, 2000);
    gui::TfrmTestProbe w(state, nullptr);
    w.resize(1000, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Click(w.Button("btnStart"));
    EXPECT_TRUE(w.Timer().isActive());
    EXPECT_EQ(w.Timer().interval(), 10);
    Click(w.Button("btnStart"));  // a second press while it runs starts nothing new
    // Waits by running the event loop, without which the window's timer would never fire.
    QTRY_VERIFY_WITH_TIMEOUT(!w.Session().Running, 60000);
    EXPECT_FALSE(w.Timer().isActive());
    const QString text = w.Memo()->toPlainText();
    EXPECT_EQ(text.count("Cmnds:   (0x02 0x60 0x00)"), 1);
    EXPECT_TRUE(text.contains("\n39   07 D0")) << text.toStdString();
    EXPECT_FALSE(text.contains("\n40   "));
    EXPECT_TRUE(text.contains("Statistics of 40 measurements"));
    EXPECT_TRUE(text.contains("   Channel 8 (  -  ):  Mean =  2000.0; Min = 02000; Max = 02000"));
    EXPECT_FALSE(text.contains('\r'));
    if (const char* shot = std::getenv("ZARNSAMPLE_PROBE_SHOT")) {
        EXPECT_TRUE(w.grab().save(shot));
    }
}

TEST(ProbeTestEntry, TheMainWindowsEntryRunsTheAccessCheckThenTheWindow) {
    WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        ASSERT_TRUE(static_cast<bool>(gui::MainWindowActions().ProbeTest));
        ASSERT_TRUE(static_cast<bool>(st.Calibration.Hooks.ShowProbeTestWindowModal));
        auto keep = st.Calibration.Hooks.ShowProbeTestWindowModal;
        int shown = 0, runWhileShown = -1;
        // Takes the modal window's place, so nothing blocks, and notes the run state at the moment
        // the window would be open.
        st.Calibration.Hooks.ShowProbeTestWindowModal = [&] {
            ++shown;
            runWhileShown = GetRunControlState(st);
        };
        // Started running, so that both the stop before the window and the return to running after
        // it can be seen.
        SetRunControlState(st, rcsRun);
        // Demo and no access check installed: granted.
        auto grant = st.Calibration.Hooks.GrantProbeTestAccess;
        st.Calibration.Hooks.GrantProbeTestAccess = nullptr;
        gui::MainWindowActions().ProbeTest(window, st);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(runWhileShown, rcsStop);
        EXPECT_EQ(GetRunControlState(st), rcsRun);
        // The access check decides.
        int asked = 0;
        // The comma expression counts the call and then gives the verdict. After this refusal the
        // window count must stay at 1.
        st.Calibration.Hooks.GrantProbeTestAccess = [&](TProgramState&) { return ++asked, false; };
        gui::MainWindowActions().ProbeTest(window, st);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(shown, 1);
        st.Calibration.Hooks.GrantProbeTestAccess = [&](TProgramState&) { return ++asked, true; };
        gui::MainWindowActions().ProbeTest(window, st);
        EXPECT_EQ(shown, 2);
        SetRunControlState(st, rcsStop);
        // The replaced hooks hold references to this lambda's locals, so the saved ones go back
        // before those locals end.
        st.Calibration.Hooks.GrantProbeTestAccess = grant;
        st.Calibration.Hooks.ShowProbeTestWindowModal = keep;
    });
}

// No access check is installed on this fresh state, so the link's name alone decides. Both the
// verdict and the entry that relies on it must refuse.
TEST(ProbeTestEntry, WithoutAnAccessCheckOnlyTheSimulatedInstrumentIsGranted) {
    TProgramState st;
    for (const char* link : {"LAN", "USB", ""}) {
        DefineInterface(st, link);
        EXPECT_FALSE(gui::ProbeTestAccessGranted(st)) << link;
        EXPECT_FALSE(gui::RunProbeTest(st)) << link;
    }
    DefineInterface(st, "Demo");
    EXPECT_TRUE(gui::ProbeTestAccessGranted(st));
}

}  // namespace
}  // namespace zs::test
