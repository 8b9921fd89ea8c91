/*
 * Compares the scales of the visible signals with those stored at the previous call and flags what
 * differs. A changed screen format marks every visible signal as changed. The stored values are
 * replaced only on a change, so the flags describe the latest call and hold until the next one.
 */
#include "signal/ScaleChangeFlags.h"

#include "common/NumericProcs.h"
#include "framework/SettingsAccess.h"
#include "signal/SignalTier.h"

namespace zs {

namespace {

bool Visible(const TSignalTier& st, int sn) { return st.Signal.SignalSources.SignalVisible(sn); }

}  // namespace

TFlagOfScalesChange::TFlagOfScalesChange() {
    for (int i = 0; i < 12; ++i) ScalesOfSignal[static_cast<size_t>(i)].FPoints = 512;
}

void TFlagOfScalesChange::Check_Scales_of_All_Signals_and_Detect_Modifications(TSignalTier& st) {
    const auto& format = st.Signal.Hooks.ScreenFormat;
    const auto f = static_cast<uint8_t>(format ? format() : 0);
    // Tested before the new format is stored, otherwise no change would ever show.
    FDispChanged = f != FDispFormat;
    if (FDispChanged) FDispFormat = f;
    FAnyChanged = FDispChanged;
    for (int s = 0; s < 14; ++s) {
        // Signals that are skipped keep their stored scales and flag; one that reappears is
        // compared with its values from when it was last examined.
        if (s == 12 || !Visible(st, s)) continue;
        const TCustomSignalObj& o = st.Signal.Signal(s);
        TScalesOfSignal n;
        n.Fx0 = o.Time_LeftScreen_Main();
        n.Fx_Div = o.KolPointsAbs() * o.ArgNaTchkMain();
        n.Fx_Razm = o.Dimens_X_Auxiliary();
        n.FMiddleVolt = o.SmartVertOffset();
        n.FVertPos = o.SmartVertPosition();
        n.Fy_div = o.VoltByDivZoom();
        n.Fy_Razm = o.OsnEdinicaYZoom();
        n.FPoints = o.KolPointsZoom();
        TScalesOfSignal& old = ScalesOfSignal[static_cast<size_t>(s)];
        // The computed scales are compared with a tolerance, finer for the horizontal values than
        // for the vertical ones; units and point counts must match exactly.
        const bool changed = FDispChanged || DiffersByMoreThan(1e-15, n.Fx0, old.Fx0) ||
                             DiffersByMoreThan(1e-15, n.Fx_Div, old.Fx_Div) || n.Fx_Razm != old.Fx_Razm ||
                             DiffersByMoreThan(1e-6, n.FMiddleVolt, old.FMiddleVolt) ||
                             DiffersByMoreThan(1e-6, n.FVertPos, old.FVertPos) ||
                             DiffersByMoreThan(1e-6, n.Fy_div, old.Fy_div) || n.Fy_Razm != old.Fy_Razm ||
                             n.FPoints != old.FPoints;
        if (changed) {
            n.Changed = true;
            old = n;
            FAnyChanged = true;
        } else {
            // Only the flag is cleared. The old values stay as reference, so slow drift below the
            // tolerance adds up until it is noticed.
            old.Changed = false;
        }
    }
}

}  // namespace zs
