// The instrument's windows driven offscreen: the LAN zone dialog refuses bad addresses and zones with
// their messages, the scan lists the emulated instruments of a zone on 127.0.0.N, the TCP/IP and MAC
// dialogs store through the emulated instrument, the segment windows follow a segmented demo
// acquisition, and the branch places window gives channel 1 back when it is hidden.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "common/IniFileDot.h"
#include "common/TextUtil.h"
#include "core/LanguageTexts.h"
#include "core/ModelTable.h"
#include "framework/EditApplHandler.h"
#include "gui/StartedWindow.h"
#include "gui/framework/AppleStyleControlWidget.h"
#include "gui/instrument/BranchPlacesWindow.h"
#include "gui/instrument/InstrumentWindows.h"
#include "gui/instrument/LanScanWindow.h"
#include "gui/instrument/LanSettingsDialog.h"
#include "gui/instrument/SegmentWindows.h"
#include "instrument/AcqCycle.h"
#include "instrument/AcqSettings.h"
#include "instrument/AcqStep.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/LanSettings.h"
#include "instrument/SegmentFinder.h"
#include "instrument/SegmentedAcq.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"
#include "signal/ChannelSettings.h"
#include "signal/TimeBaser.h"
#include "support/DemoSegments.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

// Runs the windows on a program state set up as at a start, with folders of its own, and with an
// emulated instrument or a demo acquisition behind it. A test types and clicks in a window, then
// looks for the effect elsewhere: in the configuration file, in the messages and questions that
// `dialogs` recorded, in the replies of the settings or in the channel and segment state. The
// segment tests use a derived fixture that adds the object owning the segment windows. One test
// stands apart and works through the whole started main window instead.
class InstrumentWindowsTest : public PeerFixture {
protected:
    InstrumentWindowsTest() {
        // The folders lead into the temporary directory before the configuration path is asked for
        // at the end, so what a test stores does not reach another test.
        state.Core.Folders = MakeUserDataFolders(dir.Path() + "/data", dir.Path() + "/prog");
        CreateUserDataFolders(state.Core.Folders);
        InstallModuleHooks(state);
        InitLanguages(state);
        RegisterAllSettings(state);
        exec("Header OFF");
        // With the waits at zero, storing an address in the emulated instrument does not hold the
        // test up.
        state.Instrument.LanSetupWaits = {0, 0, 0};
        ini = SystemConfigurationPath(state);
    }
    std::string exec(const std::string& line) { return state.Root().Exec(line, false); }
    std::string Text(const char* key) { return state.Core.Language.Strings.GetS(key); }
    // The text goes in key by key, so a dialog that checks while the user types sees the empty box
    // and the unfinished addresses too; the tests look at the state after the last key.
    static void Type(QLineEdit* e, const QString& text) {
        e->clear();
        QTest::keyClicks(e, text);
    }
    template <class W>
    static W* TopLevel(const char* name) {
        // Hidden windows are passed over, since a closed dialog can stay in Qt's list until it is
        // deleted. Name and type must both fit; otherwise the result is null.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                if (auto* t = dynamic_cast<W*>(w)) return t;
        return nullptr;
    }

    TempDir dir;
    std::string ini;
};

TEST_F(InstrumentWindowsTest, TheZoneDialogMarksBadAddressesAndRefusesAZoneAcrossSubnets) {
    gui::TCommonLanSettingsDialog dlg(state, nullptr);
    dlg.show();
    EXPECT_EQ(dlg.Mask()->currentText(), "255.255.255.0");
    EXPECT_TRUE(dlg.Ok()->isEnabled());
    for (QLineEdit* box : {dlg.First(), dlg.Last(), dlg.Gateway()}) {
        // The good text is put back before the next box is tried, so a disabled Ok can come only
        // from the box under test. The bad address fails on its last number: 300 is above 255.
        const QString good = box->text();
        Type(box, "192.168.0.300");
        EXPECT_FALSE(dlg.Ok()->isEnabled()) << box->objectName().toStdString();
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0xFF, 0xAE, 0xAE));
        Type(box, good);
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white));
    }
    EXPECT_TRUE(dlg.Ok()->isEnabled());

    Type(dlg.Last(), "192.168.1.5");
    QTest::mouseClick(dlg.Ok(), Qt::LeftButton);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(
        dialogs.messages.back(),
        "for Subnet Mask = 255.255.255.0 and first IP address = 192.168.0.220\r\nthe last IP address must be from "
        "192.168.0.1 to 192.168.0.254");
    EXPECT_TRUE(dlg.isVisible());
    // A new settings object reads the file again, so this sees what was stored and not what the
    // dialog holds.
    EXPECT_EQ(TCommonLAN_Settings(ini).FLastIP, "192.168.0.229") << "a refused zone is not stored";
    // In the right subnet this time, but with all host bits set, which is the broadcast address
    // and can belong to no instrument.
    Type(dlg.Last(), "192.168.0.255");
    QTest::mouseClick(dlg.Ok(), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.back(), "for Subnet Mask = 255.255.255.0 IP address = 192.168.0.255 is unallowed");

    // Given the wrong way round, the addresses are stored in order.
    Type(dlg.First(), "192.168.0.229");
    Type(dlg.Last(), "192.168.0.221");
    dlg.Mask()->setCurrentIndex(5);  // 255.255.254.0
    QTest::mouseClick(dlg.Ok(), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const TCommonLAN_Settings stored(ini);
    EXPECT_EQ(stored.FSubnetMask, "255.255.254.0");
    EXPECT_EQ(stored.FFirstIP, "192.168.0.221");
    EXPECT_EQ(stored.FLastIP, "192.168.0.229");
}

std::string Host(const std::string& address, int last) {
    return address.substr(0, address.rfind('.') + 1) + std::to_string(last);
}
// The text after the last dot must begin with a number, as std::stoi throws otherwise.
int LastOctet(const std::string& address) { return std::stoi(address.substr(address.rfind('.') + 1)); }

TEST_F(InstrumentWindowsTest, TheScanListsTheEmulatedInstrumentsOfTheZoneAndOkKeepsThem) {
    peer::TPeerInstrument a, b;
    peer::TPeerServer sa(a, 241), sb(b, 243);  // a zone no other test's instrument sits in
    if (Host(sa.Address(), 0) != Host(sb.Address(), 0)) GTEST_SKIP() << "the servers got different loopback nets";
    // The zone is taken one address wider on both sides than the servers' real addresses: for 241
    // and 243 it runs from 240 to 244, so the scan also passes addresses where neither of the two
    // answers.
    const int lo = std::min(LastOctet(sa.Address()), LastOctet(sb.Address())) - 1;
    const int hi = std::max(LastOctet(sa.Address()), LastOctet(sb.Address())) + 1;
    // StoreLanZone returns an empty text when it has stored the zone; any other text ends the test
    // before a scan of the wrong zone.
    ASSERT_EQ(StoreLanZone(ini, "255.255.255.0", Host(sa.Address(), lo), Host(sa.Address(), hi), Host(sa.Address(), 1)),
              "");

    gui::TLanScanDialog dlg(state, nullptr);
    dlg.show();
    ASSERT_TRUE(dlg.Started());
    // Ok becoming enabled marks the end of the scan. The macro keeps the event loop running
    // meanwhile, and 20 seconds is the limit, not the expected time.
    QTRY_VERIFY_WITH_TIMEOUT(dlg.Ok()->isEnabled(), 20000);
    EXPECT_FALSE(dlg.TerminateButton()->isVisible());
    ASSERT_EQ(dlg.List()->count(), 2);
    std::vector<std::string> want{sa.Address(), sb.Address()};
    // Sorted as text, which is also the order by number while the last octets have equally many
    // digits.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(dlg.List()->item(0)->text().toStdString(), want[0]);
    EXPECT_EQ(dlg.List()->item(1)->text().toStdString(), want[1]);
    EXPECT_EQ(dlg.Result()->text().toStdString(), "The scanning is finished.\n 2 Instruments was found.");

    EXPECT_FALSE(dlg.DeleteButton()->isEnabled());
    // visualItemRect answers in coordinates of the viewport, so the click has to go to the
    // viewport and not to the list widget.
    const QRect first = dlg.List()->visualItemRect(dlg.List()->item(0));
    QTest::mouseClick(dlg.List()->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_TRUE(dlg.DeleteButton()->isEnabled());
    QTest::mouseClick(dlg.DeleteButton(), Qt::LeftButton);
    QTest::mouseClick(dlg.Ok(), Qt::LeftButton);
    // The first entry was deleted before Ok, so the stored list holds the second address alone.
    EXPECT_EQ(ReadLanInstrumentList(ini, false), std::vector<std::string>{want[1]});
}

TEST_F(InstrumentWindowsTest, AScanOfACorruptedZoneSaysSoAndCloses) {
    {
        // Three numbers do not make an address. The file is written and the object gone before the
        // dialog reads the zone.
        TMemIniFile_Dot f(ini);
        f.WriteString("Common_LAN_Settings", "FirstIP", "192.168.0");
        f.UpdateFile();
    }
    gui::TLanScanDialog dlg(state, nullptr);
    dlg.show();
    EXPECT_FALSE(dlg.Started());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // rfind with position 0 matches at the start only, so this checks how the message begins and
    // leaves its remaining text open.
    EXPECT_EQ(
        dialogs.messages[0].rfind("Common LAN settings is corrupted.\r\r\nif you needs to make TCP/IP settings", 0),
        0u);
    // The dialog need not be closed yet when show() returns; the macro runs the event loop until
    // it is.
    QTRY_VERIFY(!dlg.isVisible());
    // No scan ran, so no list was stored, and reading with `true` gives the one default entry.
    EXPECT_EQ(ReadLanInstrumentList(ini, true), std::vector<std::string>{kDefaultLanListText});
}

TEST_F(InstrumentWindowsTest, TheTcpIpDialogStoresNewPropertiesInsideTheZoneOnly) {
    StartLan(213);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    gui::TTcpIpFrm dlg(state, nullptr);
    dlg.show();
    EXPECT_EQ(dlg.StoredAddress()->text().toStdString(), Text("IPAddress_") + "  192 . 168 . 0 . 221");
    EXPECT_FALSE(dlg.NewGroup()->isVisible());

    QTest::mouseClick(dlg.Button("Set New TCP/ IP Properties"), Qt::LeftButton);
    // The question names the zone the new address must lie in. The new-properties group appears
    // only after it has been answered.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_NE(dialogs.questions[0].find("from 192.168.0.220 to 192.168.0.229"), std::string::npos);
    ASSERT_TRUE(dlg.NewGroup()->isVisible());
    EXPECT_EQ(dlg.NewAddress()->text(), "192.168.0.221");
    EXPECT_EQ(dlg.NewMask()->text(), "255.255.255.0");
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "it closes from the stored view only";

    QPushButton* store = dlg.Button("Store");
    Type(dlg.NewAddress(), "192.168.0.240");
    EXPECT_FALSE(store->isEnabled()) << "outside the zone";
    Type(dlg.NewAddress(), "192.168.0.225");
    ASSERT_TRUE(store->isEnabled());
    // A bad gateway does not disable Store as an address outside the zone does; it is refused at
    // the click, with a message.
    Type(dlg.NewGateway(), "192.168.0");
    QTest::mouseClick(store, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.back(), Text("incorrSubnetGateway"));
    Type(dlg.NewGateway(), "192.168.0.2");

    // The instrument refuses the mask: the message names it, the address is not changed.
    Fault("Info:TCPIP:SubMask? ", peer::TFault::Replace, "255 255 0 0");
    QTest::mouseClick(store, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.back(), Text("ERR_WrSubnetMask"));
    // The fault has to go first, or the second click on Store would meet the same altered mask
    // reply.
    peer.ClearFaults();
    EXPECT_NE(dlg.StoredAddress()->text().toStdString().find("221"), std::string::npos);

    QTest::mouseClick(store, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.back(), Text("IPsuccessfullyStored"));
    EXPECT_FALSE(dlg.NewGroup()->isVisible());
    EXPECT_EQ(dlg.StoredAddress()->text().toStdString(), Text("IPAddress_") + "  192 . 168 . 0 . 225");
}

TEST_F(InstrumentWindowsTest, TheMacDialogEditsInHexAndWarnsAboutAnOddFirstByte) {
    StartLan(215);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    gui::TfrmMAC_Address dlg(state, nullptr);
    dlg.show();
    const QString current = dlg.Edit()->text();
    EXPECT_TRUE(dlg.Edit()->isReadOnly());
    EXPECT_EQ(dlg.Toggle()->text().toStdString(), Text("Change"));
    QTest::mouseClick(dlg.Toggle(), Qt::LeftButton);
    ASSERT_TRUE(dlg.Editing());
    EXPECT_EQ(dlg.Caption()->text().toStdString(), Text("NewMACAddr"));
    EXPECT_FALSE(dlg.StoreButton()->isEnabled()) << "the current address is no change";
    // Five bytes are no whole address: the box turns red and Store stays disabled.
    Type(dlg.Edit(), "01-1a-2b-3c-4d");
    EXPECT_FALSE(dlg.StoreButton()->isEnabled());
    EXPECT_EQ(dlg.Edit()->palette().color(QPalette::Base), QColor(Qt::red));
    // Six bytes, so the text is accepted, but 01 is odd. In Ethernet the lowest bit of the first
    // byte marks a group address, so the dialog asks before storing instead of disabling Store.
    Type(dlg.Edit(), "01-1a-2b-3c-4d-5e");
    ASSERT_TRUE(dlg.StoreButton()->isEnabled());
    EXPECT_EQ(dlg.Edit()->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0xFF));
    QTest::mouseClick(dlg.StoreButton(), Qt::LeftButton);
    ASSERT_FALSE(dialogs.questions.empty());
    EXPECT_NE(dialogs.questions.back().find(Text("UsuallyEven") + "\r\r\n" + Text("NetworkAdmin")), std::string::npos);
    EXPECT_EQ(dialogs.messages.back(), Text("ToFinish"));
    EXPECT_FALSE(dlg.Editing());
    EXPECT_EQ(dlg.Edit()->text().toStdString(), "01-1a-2b-3c-4d-5e");
    EXPECT_NE(dlg.Edit()->text(), current);
}

class SegmentWindowsTest : public InstrumentWindowsTest {
protected:
    // A segmented demo acquisition of five segments.
    void AcquireSegments() {
        // A failed ASSERT returns from this method only, not from the test that called it. That is
        // why callers look at HasFatalFailure() straight afterwards.
        ASSERT_NO_FATAL_FAILURE(AcquireDemoSegments(state, 5));
        ASSERT_EQ(state.Signal.YT(0).NumberOfSegment(), 5);
    }
    // Built after the base fixture has registered the settings and destroyed before `state`, which
    // it was given.
    gui::TInstrumentWindows windows{state, false};
};

TEST_F(SegmentWindowsTest, TheTimingWindowShowsTheSegmentsAndHidingItSwitchesTheTableOff) {
    AcquireSegments();
    if (HasFatalFailure()) return;
    exec("Acq:Segment:TimeTable ON");
    gui::TSegmentTimeWindow* w = gui::SegmentTimeWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Tavik IV Segments Timing");
    const QStringList lines = w->Memo()->toPlainText().split('\n');
    const int header = lines.indexOf("Segment   Trigger Time, s   d Trigger Time, s");
    // One line lies between the heading and the rows, so segment k + 1 stands at header + 2 + k.
    // lines.value() gives an empty string past the end, so a row too few fails the check instead
    // of reading out of range.
    ASSERT_GE(header, 0);
    // Numbered as the segment settings count them, from 1.
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(lines.value(header + 2 + k).startsWith("   " + QString::number(k + 1))) << k;
    // The start is the wall-clock time of the acquisition just made.
    const QString key = "Start Acquisition Time: ";
    // Qt's indexOf wants the expression to match the whole line, hence the trailing ".*" for the
    // time itself.
    const int at = lines.indexOf(QRegularExpression("^" + key + ".*"));
    ASSERT_GE(at, 0);
    const QDateTime started = QDateTime::fromString(lines[at].mid(key.size()), "yyyy-MM-dd hh:mm:ss.zzz");
    ASSERT_TRUE(started.isValid()) << lines[at].toStdString();
    // The bounds leave one minute for a slow machine. A start time wrong by an hour would be off
    // by 3,600,000 ms and fail one of them.
    const qint64 ago = started.msecsTo(QDateTime::currentDateTime());
    EXPECT_GE(ago, 0) << lines[at].toStdString();
    EXPECT_LT(ago, 60000) << lines[at].toStdString();
    EXPECT_EQ(w->Memo()->textCursor().position(), 0);
    // Window and setting follow each other both ways: hiding the window turns the setting OFF, and
    // turning it ON shows this same window object again.
    w->hide();
    EXPECT_EQ(exec("Acq:Segment:TimeTable?"), "OFF");
    exec("Acq:Segment:TimeTable ON");
    EXPECT_TRUE(w->isVisible());
    exec("Acq:Segment:TimeTable OFF");
    EXPECT_FALSE(w->isVisible());
}

TEST_F(SegmentWindowsTest, TheFinderFindsTheSegmentByKeysAndSelectsItOnOk) {
    AcquireSegments();
    if (HasFatalFailure()) return;
    // After a semicolon the next command stays in the group of the one before, so LastSegm and
    // ViewMode are also taken under Acq:Segment.
    exec("Acq:Segment:FirstSegm 1;LastSegm 5;ViewMode Off");
    exec("Acq:Segment:FindBadSgmnt");
    auto* dlg = TopLevel<gui::TSegmentFinderDialog>("SegmentFinder");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->Intro()->text().endsWith("Search Range 1..5"));
    EXPECT_EQ(exec("Acq:Segment:ViewMode?"), "OVERLAY");
    exec("Acq:Segment:FindBadSgmnt");  // while one search runs no other starts
    // TopLevel() returns the first match and could not show a second finder, so the visible ones
    // are counted here.
    int finders = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) finders += w->objectName() == "SegmentFinder" && w->isVisible();
    EXPECT_EQ(finders, 1);
    // The search halves the range, counted from 0 inside. Yes to the whole 0 to 4 ends the next
    // overlay at 2; No to that one moves the start to 3; Yes at stage 3 settles on index 3, which
    // the user reads as segment 4.
    QTest::keyClick(dlg, Qt::Key_Y);
    EXPECT_EQ(dlg->StageLabel()->text(), "Stage 2");
    EXPECT_EQ(GetLastSegment(state), 2);
    QTest::keyClick(dlg, Qt::Key_N);  // the overlay of this stage is not built yet: ignored
    EXPECT_EQ(dlg->StageLabel()->text(), "Stage 2");
    // The test has no main window whose timer would do this. Without the call the finder would go
    // on ignoring the answer, as it did just above.
    ApplySegmentViewMode(state);  // the main window's overlay timer
    QTest::keyClick(dlg, Qt::Key_N);
    EXPECT_EQ(dlg->StageLabel()->text(), "Stage 3");
    EXPECT_EQ(GetFirstSegment(state), 3);
    ApplySegmentViewMode(state);
    QTest::mouseClick(dlg->Yes(), Qt::LeftButton);
    // The literal is split because a hex escape takes in all hex digits that follow: the b of
    // "bnormal" and the digit 4 would otherwise become part of the escapes before them.
    EXPECT_EQ(dlg->Question()->text().toStdString(),
              "\xD0\x90"
              "bnormal segment \xE2\x84\x96"
              "4");
    EXPECT_FALSE(dlg->Yes()->isEnabled());
    ASSERT_TRUE(dlg->Ok()->isEnabled());
    QTest::mouseClick(dlg->Ok(), Qt::LeftButton);
    // Ok selects the found segment and gives the view back the full range, 0 to 4, that it had
    // before the search.
    EXPECT_EQ(exec("Acq:Segment:ViewMode?"), "OVERSEL");
    EXPECT_EQ(GetSelectedSegment(state), 3);
    EXPECT_EQ(GetFirstSegment(state), 0);
    EXPECT_EQ(GetLastSegment(state), 4);
}

// The finder needs a stopped segmented record: in any other state its command is disabled and, sent by a
// remote client all the same, opens nothing.
TEST_F(SegmentWindowsTest, TheFinderOpensOnlyOnAStoppedSegmentedRecord) {
    AcquireSegments();
    if (HasFatalFailure()) return;
    // The first combination comes again at the end, to show that the finder still opens after a
    // search was closed and after the states that refuse it.
    const struct {
        const char* Mode;
        const char* Run;
        bool Opens;
    } cases[] = {{"Segmented", "Stop", true}, {"Segmented", "Run", false},  {"Sample", "Run", false},
                 {"Sample", "Stop", false},   {"Average", "Single", false}, {"Segmented", "Stop", true}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.Mode) + ", " + c.Run;
        exec(std::string("Acq:Mode ") + c.Mode);
        exec(std::string("*RunControl ") + c.Run);
        EXPECT_EQ(state.Instrument.Acq.Handlers.FindBadSgmnt->Disabled(), !c.Opens) << what;
        exec("Acq:Segment:FindBadSgmnt");
        // The dialog deletes itself some time after reject(), so it is held by a QPointer, which
        // turns null at that moment.
        QPointer<gui::TSegmentFinderDialog> dlg = TopLevel<gui::TSegmentFinderDialog>("SegmentFinder");
        EXPECT_EQ(dlg != nullptr, c.Opens) << what;
        if (dlg) {
            dlg->reject();
            EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isNull(); }, 10000)) << what;  // it frees itself
        }
        // Stops the run a case may have started before the next case sets its mode.
        exec("*RunControl Stop");
    }
}

TEST_F(InstrumentWindowsTest, TheBranchPlacesWindowGivesChannel1BackWhenHidden) {
    DefineInterface(state, "Demo");
    exec("Ch1:Offset 0.1;Scale 0.1;Band Middle");
    gui::TfrmBranchPlaces* w = gui::ShowBranchPlacesForm(state, nullptr);
    ASSERT_NE(w, nullptr);
    // The window's own set-up has replaced the user's values: offset 0.1 became -0.6, scale 0.1
    // became 0.2, and the bandwidth went from 1, which Band Middle gives, to 2.
    EXPECT_NEAR(GetChannelOffset(state, 0), -0.6, 1e-9);
    EXPECT_NEAR(GetChannelScale(state, 0), 0.2, 1e-9);
    EXPECT_EQ(GetChannelBandwidth(state, 0), 2);
    // The decimation panel is bound to the window's settings.
    auto* dec1 = dynamic_cast<TIntEditApplHandler*>(state.Root().FindHandlerOfFullMnemonic("SHADOW:BrnchPlcs:Dec1"));
    ASSERT_NE(dec1, nullptr);
    EXPECT_EQ(dec1->GetValueForProgram(), 1);
    for (const char* name : {"edDec100", "edDec1", "lbDecRes"}) {
        // A child that is not found and a child of another type both give null here, so one check
        // covers the two.
        auto* control = dynamic_cast<gui::TAppleStyleControlWidget*>(w->findChild<QWidget*>(name));
        ASSERT_NE(control, nullptr) << name;
        ASSERT_NE(control->Logic().MyHandler(), nullptr) << name;
        // Compared in capitals, so the test does not depend on how the command spells its letters.
        EXPECT_EQ(UpperAscii(control->Logic().MyHandler()->Command()).rfind("SHADOW:BRNCHPLCS:", 0), 0u) << name;
    }
    w->hide();
    EXPECT_NEAR(GetChannelOffset(state, 0), 0.1, 1e-9);
    EXPECT_NEAR(GetChannelScale(state, 0), 0.1, 1e-9);
    EXPECT_EQ(GetChannelBandwidth(state, 0), 1);
    // Shown again it is the same window, and the set-up comes again.
    EXPECT_EQ(gui::ShowBranchPlacesForm(state, nullptr), w);
    EXPECT_NEAR(GetChannelOffset(state, 0), -0.6, 1e-9);
    w->hide();
    EXPECT_NEAR(GetChannelOffset(state, 0), 0.1, 1e-9);
    // The window was made without an owner, so the test deletes it, while the state it works on
    // still exists.
    delete w;
}

// The window says what its test does to Ch1 and the time base; its Close (and Escape) puts back what the
// user had, a time base a decimation changed among it.
TEST_F(InstrumentWindowsTest, BranchPlacesSaysWhatItChangesAndCloseGivesItBack) {
    DefineInterface(state, "Demo");
    exec("Ch1:Offset 0.1;Scale 0.1");
    // Read before the window opens, because these are the values that closing must bring back.
    const int mode = GetSamplingMode(state), length = GetRecLen(state);
    const double period = GetSamplePeriod(state);
    struct TCase {
        const char* How;
        int Decimation;  // Dec1, with Dec100 at 0
    };
    // Two rounds, one for each way of closing. The second also shows that the window can be opened
    // again and finds the user's values in place.
    for (const TCase& c : {TCase{"Close", 4}, TCase{"Escape", 10}}) {
        const std::string how = c.How;
        SCOPED_TRACE(how);
        gui::TfrmBranchPlaces* w = gui::ShowBranchPlacesForm(state, nullptr);
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        auto* note = w->findChild<QLabel*>("lblTestSetUp");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->isVisible());
        // The note must give the same figures the set-up applies: a scale of 0.2 is 200 mV/div and
        // an offset of -0.6 is -600 mV.
        for (const char* said : {"Ch1", "200 mV/div", "-600 mV", "Narrow", "time base", "Close puts them back"})
            EXPECT_TRUE(note->text().contains(said)) << said << " in \"" << note->text().toStdString() << "\"";
        // A decimation runs the time base in real time at 2 ns times the decimation.
        auto* dec1 =
            dynamic_cast<TIntEditApplHandler*>(state.Root().FindHandlerOfFullMnemonic("SHADOW:BrnchPlcs:Dec1"));
        ASSERT_NE(dec1, nullptr);
        dec1->ChangeValueFromProgram(c.Decimation);
        // Decimation 4 gives 8 ns and 10 gives 20 ns; the tolerance is a millionth of a
        // nanosecond.
        EXPECT_NEAR(GetSamplePeriod(state), c.Decimation * 2e-9, 1e-15);
        EXPECT_EQ(GetRecLen(state), 5000);
        if (how == "Close") {
            auto* close = w->findChild<QPushButton*>("btnClose");
            ASSERT_NE(close, nullptr);
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            QTest::keyClick(w, Qt::Key_Escape);
        }
        EXPECT_FALSE(w->isVisible());
        EXPECT_NEAR(GetChannelOffset(state, 0), 0.1, 1e-9);
        EXPECT_NEAR(GetChannelScale(state, 0), 0.1, 1e-9);
        EXPECT_EQ(GetSamplingMode(state), mode);
        EXPECT_EQ(GetRecLen(state), length);
        // The user's period is not a fixed number here, so the tolerance is taken relative to it.
        EXPECT_NEAR(GetSamplePeriod(state), period, period * 1e-9);
    }
    // The pointer w belongs to the loop body, so the window is asked for once more to delete it.
    delete gui::BranchPlacesForm();
}

// As a user meets it on a two-channel demo: Ch1 switched off, Branch Places opened from Utility >
// Calibrate switches it on for the test, and Close switches it off again.
TEST(BranchPlacesWindow, CloseGivesBackTheChannelTheUserHadSwitchedOff) {
    test::WithStartedWindow(
        [](TProgramState& st, gui::TMainWindow& main, TStartupUi&) {
            // The colon after a semicolon starts again from the root, which lets one line reach
            // both channels. Ch2 is switched on as a witness: closing the window must leave it
            // alone.
            test::Remote(st, "Header OFF;:Ch2:Display ON;:Ch1:Display OFF");
            ASSERT_EQ(test::Remote(st, "Ch1:Display?"), "OFF");
            QAction* calibrate = main.FindAction("actCalibrate");
            ASSERT_NE(calibrate, nullptr);
            calibrate->trigger();
            QApplication::processEvents();
            QPushButton* open = nullptr;
            // Several buttons may carry this name; the click has to go to one the user can see.
            for (QPushButton* b : main.findChildren<QPushButton*>("btnBranchPlaces"))
                if (b->isVisible()) open = b;
            ASSERT_NE(open, nullptr);
            QTest::mouseClick(open, Qt::LeftButton);
            QApplication::processEvents();
            gui::TfrmBranchPlaces* w = gui::BranchPlacesForm();
            ASSERT_NE(w, nullptr);
            ASSERT_TRUE(w->isVisible());
            EXPECT_EQ(test::Remote(st, "Ch1:Display?"), "ON");
            EXPECT_EQ(test::Remote(st, "Ch1:Scale?"), "200 mV/div");
            QTest::mouseClick(w->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(test::Remote(st, "Ch1:Display?"), "OFF");
            EXPECT_EQ(test::Remote(st, "Ch2:Display?"), "ON");
        },
        tou_TS5045);
}

TEST_F(InstrumentWindowsTest, ClosingTheOwnerEndsTheTestSetUpFirst) {
    DefineInterface(state, "Demo");
    exec("Ch1:Offset 0.1");
    QWidget owner;
    owner.show();
    gui::TfrmBranchPlaces* w = gui::ShowBranchPlacesForm(state, &owner);
    EXPECT_NEAR(GetChannelOffset(state, 0), -0.6, 1e-9);
    owner.close();
    // The window is read after its owner was closed, so closing may hide it but must not delete
    // it; the owner itself lives until the test ends.
    EXPECT_FALSE(w->isVisible());
    EXPECT_NEAR(GetChannelOffset(state, 0), 0.1, 1e-9);
}

// Pictures of the windows for a look (not a check): set ZARNSAMPLE_WINDOWS_SHOT to a folder.
TEST_F(SegmentWindowsTest, Screenshots) {
    const char* folder = std::getenv("ZARNSAMPLE_WINDOWS_SHOT");
    // Without the variable the test ends here as skipped, so an ordinary run writes no pictures.
    if (!folder) GTEST_SKIP() << "set ZARNSAMPLE_WINDOWS_SHOT to a folder to write the pictures";
    const std::string out = folder;
    // Layout and paint events are posted, so the event loop gets ten passes and another 150 ms
    // before the picture is taken. The folder must exist already, as saving a picture does not
    // create it.
    auto save = [&](QWidget& w, const char* name) {
        w.show();
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        QTest::qWait(150);
        w.grab().save(QString::fromStdString(out + "/" + name));
    };
    StartLan(216);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    {
        gui::TCommonLanSettingsDialog zone(state, nullptr);
        Type(zone.Last(), "192.168.1.5");
        save(zone, "lan-settings.png");
    }
    {
        gui::TTcpIpFrm tcp(state, nullptr);
        save(tcp, "tcpip-stored.png");
        QTest::mouseClick(tcp.Button("Set New TCP/ IP Properties"), Qt::LeftButton);
        Type(tcp.NewAddress(), "192.168.0.240");
        save(tcp, "tcpip-new.png");
        gui::TfrmMAC_Address mac(state, nullptr);
        QTest::mouseClick(mac.Toggle(), Qt::LeftButton);
        Type(mac.Edit(), "01-1a-2b-3c-4d-5e");
        save(mac, "mac.png");
    }
    {
        peer::TPeerInstrument a;
        peer::TPeerServer sa(a, 217);
        ASSERT_EQ(
            StoreLanZone(ini, "255.255.255.0", Host(sa.Address(), 210), Host(sa.Address(), 220), Host(sa.Address(), 1)),
            "");
        gui::TLanScanDialog scan(state, nullptr);
        scan.show();
        // The picture is to show the finished list, so it waits for Ok as the scan test does.
        QTRY_VERIFY_WITH_TIMEOUT(scan.Ok()->isEnabled(), 20000);
        save(scan, "lan-scan.png");
    }
    AcquireSegments();
    if (HasFatalFailure()) return;
    exec("Acq:Segment:TimeTable ON");
    save(*gui::SegmentTimeWindow(), "segment-timing.png");
    exec("Acq:Segment:FirstSegm 1;LastSegm 5");
    exec("Acq:Segment:FindBadSgmnt");
    auto* finder = TopLevel<gui::TSegmentFinderDialog>("SegmentFinder");
    ASSERT_NE(finder, nullptr);
    save(*finder, "segment-finder.png");
    // The same answers as in the finder test, Yes, No, Yes, lead to the found segment. The overlay
    // is built between them, since the finder ignores an answer given before that.
    QTest::keyClick(finder, Qt::Key_Y);
    ApplySegmentViewMode(state);
    QTest::keyClick(finder, Qt::Key_N);
    ApplySegmentViewMode(state);
    QTest::keyClick(finder, Qt::Key_Y);
    save(*finder, "segment-finder-found.png");
    // Closed without Ok, so the found segment is not selected.
    finder->reject();
    gui::TfrmBranchPlaces* branches = gui::ShowBranchPlacesForm(state, nullptr);
    branches->ShowGraph({100, 98, 101, 100, 95, 100, 103, 100}, 100, 0);
    save(*branches, "branch-places.png");
    delete branches;
}

}  // namespace
}  // namespace zs::test
