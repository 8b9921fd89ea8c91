/*
 * Builds a histogram of single values directly in the points of the result signal. The first 32
 * values are only buffered; the last of them fixes the x scale from their mean and deviation, and
 * all 32 are then counted. Later values go straight to their bin. The counts live in the signal,
 * so the caller must pass the same one until StartNewHisticon().
 */
#include "analysis/math/HisticonFunction.h"

#include <cmath>

#include "signal/SignalObj.h"

namespace zs {

void THisticonFunction::StartNewHisticon() {
    FMaxOfHisticonValue = 1;
    FXScaleDefined = false;
    FNOfPoints = 0;
}

void THisticonFunction::AddDefined(TSignalObj& R, double v) {
    if (v < FMinPorog || v > FMaxPorog) return;
    const double index = FMidIndex + std::nearbyint((v - FMiddleValue) / FStep);
    // Written as a negated test so that a NaN index is dropped too.
    if (!(index >= 0 && index < kBins)) return;
    const auto i = static_cast<int32_t>(index);
    const double count = R.ReVAW()[static_cast<size_t>(i)] + 1;
    R.SetReAbs(i, count);
    if (count > FMaxOfHisticonValue) {
        FMaxOfHisticonValue = count;
        R.SetVoltNaDelenieAbs(count / 4);
        R.SetMiddle_Y_Value(count / 2);
    }
}

void THisticonFunction::AddPointToFunction(TSignalObj& R, const std::string& unit, int k, double v) {
    if (FXScaleDefined) {
        AddDefined(R, v);
        return;
    }
    if (FNOfPoints == 0) {
        R.SetSpectrum(false);
        R.Set_Non_TDR_OsnEdinicaY("Hits");
        R.SetKolPointsAbs(kBins);
        for (int32_t i = 0; i < kBins; ++i) R.SetReAbs(i, 0);
        R.SetVoltNaDelenieAbs(0.25);
        R.SetMiddle_Y_Value(0.5);
    }
    FDepth[static_cast<size_t>(FNOfPoints % kDepth)] = v;
    ++FNOfPoints;
    if (FNOfPoints < kDepth) return;
    double m = 0;
    for (double x : FDepth) m += x;
    m /= kDepth;
    double s = 0;
    for (double x : FDepth) s += (x - m) * (x - m);
    double sigma = std::sqrt(s / (kDepth - 1));
    if (sigma == 0 || !std::isfinite(sigma)) sigma = 1;
    // With mean 2, sigma 0.5 and k 2 the step is 0.01, so 2.3 lands 30 bins above the middle, in
    // bin 529.
    FStep = sigma * k / 100;
    FMidIndex = 499;
    FMiddleValue = m;
    R.SetDimens_X_Main(unit);
    R.SetDimens_X_Auxiliary(unit);
    R.SetKSecToAux(1);
    R.SetArgNaTchkMain(FStep);
    R.SetFactFirstPointTime(m - 499 * FStep);
    FMinPorog = m - 10000 * FStep;
    FMaxPorog = m + 10000 * FStep;
    FXScaleDefined = true;
    for (double x : FDepth) AddDefined(R, x);
}

}  // namespace zs
