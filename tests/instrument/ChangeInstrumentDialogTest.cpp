/*
 * Drives the instrument chooser through its own methods and checks the texts it shows, which
 * actions it enables, the start-up choice kept in the ini and the link that results. A test that
 * needs its own LAN list or start-up choice writes it to the ini before building the dialog.
 * Choosing an item only changes what is offered; storing it or switching to it is a separate call.
 * The switching tests run against the emulated instrument and also follow the selection lock,
 * which is held on LAN and released on Demo.
 */
#include <gtest/gtest.h>

#include "instrument/ChangeInstrumentDialog.h"
#include "instrument/InstrumentDialogFixture.h"

namespace zs {
namespace {

using Dlg = TChangeInstrumentDialog;

class ChangeInstrumentDialogTest : public test::InstrumentDialogFixture {};

TEST_F(ChangeInstrumentDialogTest, ShowsTheListAndTheStoredChoiceWithNothingChosen) {
    Dlg d(state);
    EXPECT_EQ(d.Items(), (std::vector<std::string>{"USB", "LAN_IP=Default (192.168.0.221)", "AutoDetect", "Demo"}));
    EXPECT_EQ(d.CurrentText(), "Demo");
    EXPECT_EQ(d.StartupText(), "AutoDetect");
    EXPECT_EQ(d.ChosenText(), "");
    EXPECT_FALSE(d.SwitchNowEnabled());
    EXPECT_FALSE(d.SetAsStartupEnabled());
    EXPECT_FALSE(d.CreateShortcutEnabled());
}

TEST_F(ChangeInstrumentDialogTest, AChoiceEnablesWhatDiffersFromTheCurrentAndTheStartupInstrument) {
    WriteLanInstrumentList(ini, {"127.0.0.7", "", "no address"});
    WriteStartupInstrumentChoice(ini, "LAN_IP=127.0.0.7");
    Dlg d(state);  // current Demo, start-up LAN 127.0.0.7
    // The blank entry gets no row: USB, two LAN entries, AutoDetect and Demo make 5, so Demo moves
    // from index 3 to 4.
    ASSERT_EQ(d.Items().size(), 5u);
    struct Case {
        int item;
        const char* chosen;
        bool switchNow, setAsStartup, shortcut;
    };
    // Each action has its own condition: item 1 is already the start-up choice, so only storing it
    // is off, while item 4 is the current instrument, so only switching is off. Item 2 is left out
    // because it holds no usable address.
    for (const Case& c : {Case{0, "USB", true, true, true}, Case{1, "LAN_IP=127.0.0.7", true, false, true},
                          Case{3, "AutoDetect", true, true, true}, Case{4, "Demo", false, true, true}}) {
        d.Choose(c.item);
        EXPECT_EQ(d.ChosenText(), c.chosen) << c.item;
        EXPECT_EQ(d.SwitchNowEnabled(), c.switchNow) << c.item;
        EXPECT_EQ(d.SetAsStartupEnabled(), c.setAsStartup) << c.item;
        EXPECT_EQ(d.CreateShortcutEnabled(), c.shortcut) << c.item;
    }
    // A stored entry that is no address says so and offers nothing.
    d.Choose(2);
    EXPECT_NE(d.ChosenText().find("LAN_IP=no address"), std::string::npos);
    EXPECT_FALSE(d.SwitchNowEnabled() || d.SetAsStartupEnabled() || d.CreateShortcutEnabled());
    // Called although it is disabled: the method itself must leave the stored choice alone, not
    // rely on the button state.
    d.SetAsStartup();
    EXPECT_EQ(ReadStartupInstrumentChoice(ini), "LAN_IP=127.0.0.7");
}

TEST_F(ChangeInstrumentDialogTest, TheDefaultEntryStandsForItsAddressAtTheNextStart) {
    Dlg d(state);
    d.Choose(1);
    // The chosen text carries the plain address without the "Default" label, and that form is what
    // gets stored and read back at start-up.
    EXPECT_EQ(d.ChosenText(), "LAN_IP=192.168.0.221");
    d.SetAsStartup();
    EXPECT_EQ(ReadStartupInstrumentChoice(ini), "LAN_IP=192.168.0.221");
    EXPECT_EQ(d.StartupText(), "LAN_IP=192.168.0.221");
    EXPECT_FALSE(d.SetAsStartupEnabled());  // now the stored choice
    BuildInstrumentList(state, false);      // what the next start makes of it
    EXPECT_EQ(state.Instrument.Selection.Current.INTF, "LAN");
    EXPECT_EQ(state.Instrument.Selection.Current.Addr, "192.168.0.221");
}

TEST_F(ChangeInstrumentDialogTest, SwitchNowConnectsAndADoubleClickSwitchesBackToDemo) {
    StartLan(131);
    // A single address keeps the LAN entry at index 1 and Demo at index 3, the positions used
    // below.
    WriteLanInstrumentList(ini, {server->Address()});
    Dlg d(state);
    d.Choose(1);
    ASSERT_TRUE(d.SwitchNow());
    EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), "LAN");
    EXPECT_EQ(InstrumentSpecifier(state.Instrument.Selection.Current), "LAN_IP=" + server->Address());
    EXPECT_TRUE(state.Instrument.Selection.Lock.Held());
    EXPECT_EQ(exec("INSTR:GUIReady?"), "ON");

    Dlg again(state);
    EXPECT_EQ(again.CurrentText(), "LAN_IP=" + server->Address());
    ASSERT_TRUE(again.DoubleClick(3));
    EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), "Demo");
    EXPECT_EQ(state.Instrument.Selection.Current.INTF, "Demo");
    EXPECT_FALSE(state.Instrument.Selection.Lock.Held());
    // The current instrument is no switch.
    Dlg third(state);
    EXPECT_FALSE(third.DoubleClick(3));
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(ChangeInstrumentDialogTest, AFailedSwitchLeavesTheProgramOnDemoAndSaysSo) {
    StartLan(132);
    WriteLanInstrumentList(ini, {server->Address(), "127.0.0.133"});  // nobody listens on the second
    state.Instrument.Timeouts.LanConnectMs = 300;
    // Begins on a working LAN link, so the checks at the end show that a failed switch falls back
    // to Demo and not to the previous instrument.
    ASSERT_TRUE(SwitchToInstrument(state, true, {"LAN", server->Address()}));
    Dlg d(state);
    d.Choose(2);
    // Queued before the switch because the question comes up inside that call; a single question
    // afterwards shows that this answer ends the attempts.
    dialogs.answers = {2};  // "Exit" in the first connection dialog
    EXPECT_FALSE(d.SwitchNow());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), "Demo");
    EXPECT_EQ(state.Instrument.Selection.Current.INTF, "Demo");
    EXPECT_FALSE(state.Instrument.Selection.Lock.Held());
}

}  // namespace
}  // namespace zs
