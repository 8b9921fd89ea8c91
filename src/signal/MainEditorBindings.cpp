/*
 * Works out, from the settings as they stand at the call, which setting path and label each editor
 * of the permanent strip takes. Nothing is stored or sent, so a result is out of date once a unit,
 * the offset choice, the delay choice or the trigger changes.
 */
#include "signal/MainEditorBindings.h"

#include "framework/HandlerKinds.h"
#include "signal/ChannelSettings.h"
#include "signal/SignalTier.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSideMenu.h"

namespace zs {

TMainEditorBindings MainEditorBindings(const TSignalTier& st) {
    TMainEditorBindings b;
    for (int ch = 0; ch < 4; ++ch) {
        const std::string name = ChannelMnemonicPrefix(ch, false);
        const std::string unit = ChannelTdrPrefix(st, ch);
        const TRadioSwApplHandler* ofsPos = st.Signal.Channels.H.at(static_cast<size_t>(ch)).OfsPos;
        const bool offset = ValueOr(ofsPos, 0) == 1;
        b.ChannelScale[static_cast<size_t>(ch)] = {":" + name + ":" + unit + "Scale", ""};
        b.ChannelKnob[static_cast<size_t>(ch)] = {":" + name + (offset ? ":" + unit + "Offset" : ":Position"),
                                                  name + (offset ? " Offset" : " Position")};
    }
    const bool delay = IsDelayMode(st);
    b.PositionDelay = {delay ? ":TB:Delay" : ":TB:TrigPos",
                       std::string("Timebase ") + (delay ? "Delay" : "Trigger Position")};
    b.TimePerDiv = {GetHorScaleMnemonic(st), ""};
    const TTriggerMenuBinding t = TriggerMenuBinding(st);
    // A path that begins with ":" is complete and is used as it is. A relative one is put under
    // its group: "Level" in group "Ch1" gives ":Trig:Analog:Ch1:Level".
    const bool absolute = !t.LevelMnemonic.empty() && t.LevelMnemonic[0] == ':';
    b.TriggerLevel = {absolute ? t.LevelMnemonic : ":Trig:Analog:" + t.ChannelGroup + ":" + t.LevelMnemonic,
                      t.LevelLabel};
    return b;
}

}  // namespace zs
