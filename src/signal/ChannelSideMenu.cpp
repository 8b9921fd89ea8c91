#include "signal/ChannelSideMenu.h"

#include "framework/HandlerKinds.h"
#include "signal/ChannelSettings.h"
#include "signal/SignalTier.h"

namespace zs {

namespace {

template <class H>
H* Find(const TSignalTier& st, const std::string& mnemonic) {
    return dynamic_cast<H*>(st.Framework.Root.FindHandlerOfFullMnemonic(mnemonic));
}

}  // namespace

TChannelMenuBinding ChannelMenuBinding(const TSignalTier& st, int ch) {
    TChannelMenuBinding b;
    b.Channel = ch;
    b.Group = ChannelMnemonicPrefix(ch, false);
    b.LabelPrefix = b.Group;
    const std::string tdr = ChannelTdrPrefix(st, ch);
    b.ScaleMnemonic = tdr + "Scale";
    b.OffsetMnemonic = tdr + "Offset";
    const TRadioSwApplHandler* unit = st.Signal.Channels.H.at(static_cast<size_t>(ch)).AttenUnit;
    b.AttenMnemonic = unit && unit->GetValueForProgram() == atuRatio ? "Atten:Ratio" : "Atten:DB";
    return b;
}

int ChannelOfMenuSignal(int signal) { return signal >= 1 && signal <= 4 ? signal - 1 : 0; }

void SelectChannelMenuSource(TSignalTier& st, int ch) {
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

void ChannelMenuAverage(TSignalTier& st) {
    st.Undo().StartPutting();
    if (auto* mode = Find<TRadioSwApplHandler>(st, "Acq:Mode")) mode->ChangeValueFromProgram(1);
    if (auto* n = Find<TIntEditApplHandler>(st, "Acq:NAvg")) n->ChangeValueFromProgram(16);
}

void ChannelMenuMeasure(TSignalTier& st, int ch) {
    st.Undo().StartPutting();
    if (auto* d = Find<TRadioSwApplHandler>(st, "Meas:Display")) d->ChangeValueFromProgram(1);
    if (auto* s = Find<TSourceApplHandler>(st, "Meas:DisplSrc")) s->ChangeValueFromProgram(ch);
    const std::string prefix = "Meas:" + ChannelMnemonicPrefix(ch);
    for (const char* grid : {"XParam", "YParam"})
        if (auto* g = Find<TCheckSwApplHandler>(st, prefix + grid)) g->ChangeValueFromProgram(g->GetValueForProgram() | 0x1Fu);
}

}  // namespace zs
