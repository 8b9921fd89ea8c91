/*
 * Turns the current trigger and holdoff settings into the mnemonics, labels and item lists that a
 * trigger menu shows. The binding is computed afresh from the handlers at each call and keeps no
 * state, so two results can be compared to see whether anything changed.
 */
#include "signal/TriggerSideMenu.h"

#include "core/ModelTable.h"
#include "framework/HandlerKinds.h"
#include "signal/HoldoffSettings.h"
#include "signal/SignalTier.h"
#include "signal/TriggerSettings.h"

namespace zs {

TTriggerMenuBinding TriggerMenuBinding(const TSignalTier& st) {
    TTriggerMenuBinding b;
    const TRadioSwApplHandler* md = st.Signal.Holdoff.HoldoffMd;
    switch (md ? md->GetValueForProgram() : 0) {
        case 1:
            b.HoldoffMnemonic = "HoffRandMin";
            b.HoldoffLabel = "Min Holdoff";
            b.MaxHoldoffShown = true;
            break;
        case 2:
            b.HoldoffMnemonic = "HoldoffEvents";
            b.HoldoffLabel = "Holdoff Events";
            break;
        default:
            b.HoldoffMnemonic = "HoldoffTime";
            b.HoldoffLabel = "Holdoff";
            break;
    }
    const TRadioSwApplHandler* src = st.Signal.Trigger.Source;
    const int source = src ? src->GetValueForProgram() : 0;
    // Source 2 gives "Ch3"; a value outside 0..3 falls back to "Ch1".
    b.ChannelGroup = "Ch" + std::to_string(source >= 0 && source < 4 ? source + 1 : 1);
    if (GetTriggerStyle(st) == tsIntClock) {
        b.LevelMnemonic = ":Trig:Analog:IntClkPeriod";
        b.LevelLabel = "Int. Rate Period";
    } else {
        b.LevelMnemonic = "Level";
        b.LevelLabel = "Level";
    }
    return b;
}

std::vector<std::string> TriggerMenuSourceItems(int channels) {
    // Blank items hold the unused places, so "Ext" stays at index 3 whatever the channel count.
    if (channels >= 4) return {"Ch1", "Ch2", "Ch3", "Ch4"};
    if (channels == 2) return {"Ch1", "Ch2", "   ", "Ext"};
    return {"Ch1", "   ", "   ", "Ext"};
}

std::vector<std::string> TriggerMenuStyleItems(int modelCode) {
    std::vector<std::string> items{"Edge", "Divider", "Clock Recovery", "Int Clock", "Ext Prescaler"};
    // Dropping the last item works only while "Ext Prescaler" stays last, in the order of
    // TTriggerStyle.
    if (!IsHighBandMultiChannelModel(modelCode)) items.pop_back();
    return items;
}

}  // namespace zs
