#pragma once
// What the units of the acquisition settings share: the way to their hooks, the break of
// the running acquisition, and small helpers for settings filed by other units.
#include <string>

#include "core/CoreHooks.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/SignalTier.h"

namespace zs {

inline TAcqSettingsHooks& AcqHooks(TSignalTier& st) { return *st.Signal.AcqHooks; }

// A change that the instrument must see from a fresh acquisition on.
inline void BreakAcq(TSignalTier& st) { CallHook(st.Core.Hooks.BreakAcquisition, true); }

inline bool StartupFinished(TSignalTier& st) {
    const auto& h = st.Signal.AcqHooks->Window.IsStartupFinished;
    return !h || h();
}
inline bool ReadingInstrumentState(TSignalTier& st) {
    const auto& h = st.Signal.AcqHooks->Window.IsReadingInstrumentState;
    return h && h();
}

inline TWhoChangedVariable OriginOf(const TAppleHandler* h) { return h->GetWhoChangedVariableWithoutAssert(); }
// A control, a remote client or a setup replay: not program code.
inline bool FromUserOrSetup(const TAppleHandler* h) {
    const TWhoChangedVariable o = OriginOf(h);
    return o == wcvFromSwitcherA || o == wcvFromGPIBA || o == wcvFromSetupUndoA;
}
inline bool FromUser(const TAppleHandler* h) {
    const TWhoChangedVariable o = OriginOf(h);
    return o == wcvFromSwitcherA || o == wcvFromGPIBA;
}

template <class T>
T* FindAs(TSignalTier& st, const std::string& path) {
    return dynamic_cast<T*>(st.Root().FindHandlerOfFullMnemonic(path));
}

// Runs the after-change procedure of a setting as if its value had been set again.
void RerunChange(TAppleHandler* h);

}  // namespace zs
