// What the settings side menus bind to: the channel menu's editors by the attenuation unit and the TDR
// unit, the trigger menu's holdoff and level editors and channel group, the model's source and style
// items, the timebase menu's sampling-mode items and the acquisition mode's parameter editor.
#include <gtest/gtest.h>

#include "AcqSettingsFixture.h"
#include "framework/controls/ApplSwitcher.h"
#include "instrument/TbAcqSideMenu.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ChannelSideMenu.h"
#include "signal/TriggerSideMenu.h"

namespace zs::test {
namespace {

using SettingsSideMenuTest = AcqSettingsFixture;

// The scale and offset editors follow the channel's TDR unit, while the attenuation editor follows
// the attenuation unit alone. The fourth row shows both at once: Ratio with TDR unit 1 gives
// RhoScale, RhoOffset and Atten:Ratio. Off has no editor of its own and shares Atten:DB with DB.
TEST_F(SettingsSideMenuTest, TheChannelMenuFollowsTheAttenuationUnitAndTheTdrUnit) {
    int tdrUnit = 0;
    // The hook holds tdrUnit by reference, so assigning the variable in the loop changes what the
    // next binding sees. Channels are counted from 0 here: index 1 is Ch2, and any other channel
    // reports unit 0.
    state.Signal.AcqHooks->Tdr.GetTdrVertScaleOfChannel = [&](int ch) { return ch == 1 ? tdrUnit : 0; };
    const struct {
        const char* unitCommand;
        int tdr;
        const char* scale;
        const char* offset;
        const char* atten;
    } cases[] = {
        {"Ch2:Atten:Unit Off", 0, "Scale", "Offset", "Atten:DB"},
        {"Ch2:Atten:Unit Ratio", 0, "Scale", "Offset", "Atten:Ratio"},
        {"Ch2:Atten:Unit DB", 0, "Scale", "Offset", "Atten:DB"},
        {"Ch2:Atten:Unit Ratio", 1, "RhoScale", "RhoOffset", "Atten:Ratio"},
        {"Ch2:Atten:Unit Off", 2, "OhmScale", "OhmOffset", "Atten:DB"},
        {"Ch2:Atten:Unit Off", 3, "GainScale", "GainOffset", "Atten:DB"},
    };
    for (const auto& c : cases) {
        exec(c.unitCommand);
        tdrUnit = c.tdr;
        // The binding is computed from the current state at the call, so the command and the TDR
        // unit have to be set before it.
        const TChannelMenuBinding b = ChannelMenuBinding(state, 1);
        EXPECT_EQ(b.Group, "Ch2");
        EXPECT_EQ(b.LabelPrefix, "Ch2");
        EXPECT_EQ(b.ScaleMnemonic, c.scale) << c.unitCommand << " tdr " << c.tdr;
        EXPECT_EQ(b.OffsetMnemonic, c.offset) << c.unitCommand << " tdr " << c.tdr;
        EXPECT_EQ(b.AttenMnemonic, c.atten) << c.unitCommand << " tdr " << c.tdr;
        // Every name binds below the channel's group.
        for (const std::string& m : {b.ScaleMnemonic, b.OffsetMnemonic, b.AttenMnemonic})
            EXPECT_NE(root().FindHandlerOfFullMnemonic(b.Group + ":" + m), nullptr) << m;
    }
}

TEST_F(SettingsSideMenuTest, TheChannelMenuSelectsExactlyOneSourceButton) {
    EXPECT_EQ(SelectedChannelMenuSource(state), 1);  // Ch2's button starts on
    SelectChannelMenuSource(state, 3);
    EXPECT_EQ(SelectedChannelMenuSource(state), 3);
    // All four buttons are read back, since a button left on beside the new one would not show in
    // the selected index.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(state.Signal.Channels.H[static_cast<size_t>(k)].Select->GetValueForProgram(), k == 3);
    // Menu signals count from 1 and channels from 0, so 4 gives channel 3. Numbers outside 1 to 4
    // fall back to channel 0.
    const struct { int signal, channel; } menuSignals[] = {{1, 0}, {4, 3}, {0, 0}, {5, 0}, {-1, 0}};
    for (const auto& s : menuSignals) EXPECT_EQ(ChannelOfMenuSignal(s.signal), s.channel) << s.signal;
}

TEST_F(SettingsSideMenuTest, TheTriggerMenuBindsItsEditorsByHoldoffModeStyleAndSource) {
    // Random holdoff is drawn between two bounds, so the editor is labelled as the minimum and a
    // maximum is shown beside it; Time needs a single value.
    const struct {
        const char* command;
        const char* holdoff;
        const char* holdoffLabel;
        bool maxShown;
    } modes[] = {{"INSTR:Trig:HoldoffMd Random", "HoffRandMin", "Min Holdoff", true},
                 {"INSTR:Trig:HoldoffMd Time", "HoldoffTime", "Holdoff", false}};
    for (const auto& m : modes) {
        exec(m.command);
        const TTriggerMenuBinding b = TriggerMenuBinding(state);
        EXPECT_EQ(b.HoldoffMnemonic, m.holdoff) << m.command;
        EXPECT_EQ(b.HoldoffLabel, m.holdoffLabel) << m.command;
        EXPECT_EQ(b.MaxHoldoffShown, m.maxShown) << m.command;
        // The holdoff mnemonic is relative to the "Trig" group, unlike the level mnemonic, which
        // is looked up by channel or by full path.
        EXPECT_NE(root().FindHandlerOfFullMnemonic("Trig:" + b.HoldoffMnemonic), nullptr);
    }
    // The events mode follows the holdoff selector's value.
    state.Signal.Holdoff.HoldoffMd->ChangeValueFromProgram(2);
    EXPECT_EQ(TriggerMenuBinding(state).HoldoffMnemonic, "HoldoffEvents");
    EXPECT_EQ(TriggerMenuBinding(state).HoldoffLabel, "Holdoff Events");

    exec("Trig:Analog:Source Ch3");
    // The source decides the group that holds the level, so each channel keeps its own "Level"
    // setting.
    EXPECT_EQ(TriggerMenuBinding(state).ChannelGroup, "Ch3");
    EXPECT_EQ(TriggerMenuBinding(state).LevelMnemonic, "Level");
    exec("Trig:Analog:Style IntClock");
    // The internal clock period belongs to the trigger and not to Ch3, so the mnemonic carries its
    // whole path with a leading colon.
    EXPECT_EQ(TriggerMenuBinding(state).LevelMnemonic, ":Trig:Analog:IntClkPeriod");
    EXPECT_EQ(TriggerMenuBinding(state).LevelLabel, "Int. Rate Period");
    // Returning to Edge shows that the label is chosen anew on each call and does not stick at the
    // period's text.
    exec("Trig:Analog:Style Edge");
    EXPECT_EQ(TriggerMenuBinding(state).LevelLabel, "Level");
}

TEST_F(SettingsSideMenuTest, TheTriggerMenuOffersTheModelsSources) {
    // Each of these lists has four entries. The smaller models fill the gap with three blanks, so
    // "Ext" stays in the fourth place; the four-channel model has no room for it.
    EXPECT_EQ(TriggerMenuSourceItems(4), (std::vector<std::string>{"Ch1", "Ch2", "Ch3", "Ch4"}));
    EXPECT_EQ(TriggerMenuSourceItems(2), (std::vector<std::string>{"Ch1", "Ch2", "   ", "Ext"}));
    EXPECT_EQ(TriggerMenuSourceItems(1), (std::vector<std::string>{"Ch1", "   ", "   ", "Ext"}));
}

TEST_F(SettingsSideMenuTest, TheSamplingModeInForceIsMarkedOnlyUnderAuto) {
    exec("INSTR:TimeBase:SampleModeSet Auto");
    // At this time scale Auto settles on Random ET. The mark is part of the item's text, so code
    // comparing these texts has to allow for the prefix.
    SetTimeScale(state, 1e-8);
    EXPECT_EQ(TbAcqSamplingModeItems(state), (std::vector<std::string>{"Real Time", "● Random ET", "Roll", "Auto"}));
    exec("INSTR:TimeBase:SampleModeSet RealTime");
    // With a mode chosen by hand no item is marked, not even the chosen one.
    EXPECT_EQ(TbAcqSamplingModeItems(state), (std::vector<std::string>{"Real Time", "Random ET", "Roll", "Auto"}));
}

TEST_F(SettingsSideMenuTest, TheAcquisitionModeChoosesTheParameterEditor) {
    const struct {
        int mode;
        const char* mnemonic;
        const char* captionKey;  // a language text, or the caption itself
        bool segments;
    } cases[] = {{0, "NAvg", "AVERAGEN", false},
                 {1, "NAvg", "AVERAGEN", false},
                 {2, "NEnv", "ENVELOPEN", false},
                 {4, "NEnv", "ENVELOPEN", false},
                 {5, "NAvg", "AVERAGEN", false},
                 {6, "HiResBits", nullptr, false},
                 {7, TAppl_Switcher::kNoneHandler, "DETECTINTERVAL", true}};
    // Several modes share an editor: 0, 1 and 5 edit NAvg, 2 and 4 edit NEnv. Mode 7 has no single
    // parameter, so it binds no handler and shows the segment panel instead.
    for (const auto& c : cases) {
        const TAcqModeEditorBinding b = AcqModeEditorBinding(state, c.mode);
        EXPECT_EQ(b.Mnemonic, c.mnemonic) << c.mode;
        EXPECT_EQ(b.Caption, c.captionKey ? env().Text(c.captionKey) : "Resolution") << c.mode;
        EXPECT_EQ(b.SegmentPanel, c.segments) << c.mode;
    }
}

}  // namespace
}  // namespace zs::test
