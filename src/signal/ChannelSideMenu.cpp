/*
 * Names the settings a channel's menu page is bound to and moves the selection between the four
 * source buttons. It keeps no state of its own: what is selected and which units apply is read
 * from the handlers in the signal tier.
 */
#include "signal/ChannelSideMenu.h"

#include "framework/HandlerKinds.h"
#include "signal/ChannelSettings.h"
#include "signal/SignalTier.h"

namespace zs {

TChannelMenuBinding ChannelMenuBinding(const TSignalTier& st, int ch) {
    TChannelMenuBinding b;
    b.Channel = ch;
    b.Group = ChannelMnemonicPrefix(ch, false);
    b.LabelPrefix = b.Group;
    const std::string tdr = ChannelTdrPrefix(st, ch);
    b.ScaleMnemonic = tdr + "Scale";
    b.OffsetMnemonic = tdr + "Offset";
    const TRadioSwApplHandler* unit = st.Signal.Channels.H.at(static_cast<size_t>(ch)).AttenUnit;
    // Without a unit handler, and with the attenuation off, the dB editor is the one bound.
    b.AttenMnemonic = unit && unit->GetValueForProgram() == atuRatio ? "Atten:Ratio" : "Atten:DB";
    return b;
}

int ChannelOfMenuSignal(int signal) { return signal >= 1 && signal <= 4 ? signal - 1 : 0; }

void SelectChannelMenuSource(TSignalTier& st, int ch) {
    // A button already in its wanted state is not written, so selecting the same channel twice
    // changes nothing.
    for (int k = 0; k < 4; ++k)
        if (TSourceButtonAppleHandler* b = st.Signal.Channels.H.at(static_cast<size_t>(k)).Select)
            if (b->GetValueForProgram() != (k == ch)) b->ChangeValueFromProgram(k == ch);
}

int SelectedChannelMenuSource(const TSignalTier& st) {
    for (int k = 0; k < 4; ++k)
        if (const TSourceButtonAppleHandler* b = st.Signal.Channels.H.at(static_cast<size_t>(k)).Select)
            if (b->GetValueForProgram()) return k;
    return 0;
}

}  // namespace zs
