/*
 * Counts how often a waveform passes through each screen row and answers statistics in rows
 * (quants) or in signal units. AddSignal first goes through AddHotOfSignal, which empties the bins
 * when the vertical screen range has changed, and then adds one hit per accepted point. Changes
 * only mark the statistics as old; Stat() and WindStat() recount the bins at the next question.
 * The window has to be enabled before it is set or its statistics are asked for.
 */
#include "analysis/histogram/VertHist.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/Assert.h"
#include "signal/SignalObj.h"
#include "signal/SignalTypes.h"

namespace zs {

namespace {
const char kNoDatabase[] = "Работа с базой данных еще не написана!";
const char kNoWindow[] = "Для этой гистограммы не разрешены оконные измерения (Use WindowEnable property)";
}  // namespace

void TAbstrHist::Clear() { FStatOld = FWindStatOld = true; }

bool TAbstrHist::AddHotOfSignal(const TCustomSignalObj& Sn) {
    ZS_ASSERT(dynamic_cast<const TSignalObj*>(&Sn) != nullptr, kNoDatabase);
    return true;
}

// ---------------------------------------------------------------------------------------------------
void TAbstrAxisHist::Clear() {
    // FHints is the sign of an empty histogram: with no hits the bins are still zero, so refilling
    // them is skipped.
    if (FHints == 0) return;
    TAbstrHist::Clear();
    std::fill(FMHist.begin(), FMHist.end(), 0);
    FHints = 0;
}

void TAbstrAxisHist::AddPointOuant(int Q, uint32_t Krat) {
    if (Q < 0 || static_cast<size_t>(Q) >= FMHist.size())
        throw std::out_of_range("Histogram bin " + std::to_string(Q) + " is outside the histogram");
    uint32_t& b = FMHist[static_cast<size_t>(Q)];
    // The test is made by subtraction because b + Krat could itself wrap around: with b =
    // 0xFFFFFFFE and Krat = 3 only 1 more fits, so the bin stops at 0xFFFFFFFF.
    b = Krat > 0xFFFFFFFFu - b ? 0xFFFFFFFFu : b + Krat;  // a full bin stays full
    FHints += Krat;
    FStatOld = FWindStatOld = true;
}

// A negative index becomes a huge size_t in the cast, so at() throws for it just as for an index
// past the end.
uint32_t TAbstrAxisHist::GetHist(int Index) const { return FMHist.at(static_cast<size_t>(Index)); }

// Recounts only when FStatOld is set, so a getter that calls this twice in one expression pays for
// one pass. Bins outside FLowIndex..FHighIndex can hold hits but do not enter the statistics.
TStat& TAbstrAxisHist::Stat() {
    if (FStatOld) {
        FStat.NewStat();
        for (int i = FLowIndex; i <= FHighIndex; ++i)
            if (const uint32_t c = FMHist[static_cast<size_t>(i)]) FStat.AddItem(i, c);
        FStatOld = false;
    }
    return FStat;
}

TStat& TAbstrAxisHist::WindStat() {
    ZS_ASSERT(FWindowEnable, kNoWindow);
    if (FWindStatOld) {
        FWindStat.NewStat();
        // The window's edges are rounded to whole bins and both ends count: 10.4..20.6 covers bins
        // 10 to 21.
        const int lo = static_cast<int>(std::nearbyint(FWindow.Val1)),
                  hi = static_cast<int>(std::nearbyint(FWindow.Val2));
        for (int i = std::max(lo, 0); i <= hi && i < static_cast<int>(FMHist.size()); ++i)
            if (const uint32_t c = FMHist[static_cast<size_t>(i)]) FWindStat.AddItem(i, c);
        FWindStatOld = false;
    }
    return FWindStat;
}

// With no hits the answer is NoPointValue itself; it must not pass through QuantToAbs, which would
// turn the marker into an ordinary-looking level.
double TAbstrAxisHist::Answer(TStat& s, double v, bool abs) const {
    if (s.n() == 0) return NoPointValue;
    return abs ? QuantToAbs(v) : v;
}

uint64_t TAbstrAxisHist::GetHits() { return static_cast<uint64_t>(Stat().n()); }
double TAbstrAxisHist::GetMin_Quant() { return Answer(Stat(), Stat().Min(), false); }
double TAbstrAxisHist::GetMax_Quant() { return Answer(Stat(), Stat().Max(), false); }
double TAbstrAxisHist::GetMean_Quant() { return Answer(Stat(), Stat().M(), false); }
double TAbstrAxisHist::GetMiddle_Quant() { return Answer(Stat(), Stat().Middle(), false); }
double TAbstrAxisHist::GetMin_Abs() { return Answer(Stat(), Stat().Min(), true); }
double TAbstrAxisHist::GetMax_Abs() { return Answer(Stat(), Stat().Max(), true); }
double TAbstrAxisHist::GetMean_Abs() { return Answer(Stat(), Stat().M(), true); }
double TAbstrAxisHist::GetMiddle_Abs() { return Answer(Stat(), Stat().Middle(), true); }
uint64_t TAbstrAxisHist::GetWindHits() { return static_cast<uint64_t>(WindStat().n()); }
double TAbstrAxisHist::GetWindMin_Quant() { return Answer(WindStat(), WindStat().Min(), false); }
double TAbstrAxisHist::GetWindMax_Quant() { return Answer(WindStat(), WindStat().Max(), false); }
double TAbstrAxisHist::GetWindMean_Quant() { return Answer(WindStat(), WindStat().M(), false); }
double TAbstrAxisHist::GetWindMin_Abs() { return Answer(WindStat(), WindStat().Min(), true); }
double TAbstrAxisHist::GetWindMax_Abs() { return Answer(WindStat(), WindStat().Max(), true); }
double TAbstrAxisHist::GetWindMean_Abs() { return Answer(WindStat(), WindStat().M(), true); }

void TAbstrAxisHist::SetWindowQuant(TInterval Value) {
    ZS_ASSERT(FWindowEnable, kNoWindow);
    const double lo = FLowIndex, hi = FHighIndex;
    // Both ends are clamped to the bins the statistics use, so for TVertHist a window of -5..2000
    // becomes 1..1023. A window equal to the present one keeps its counted statistics.
    const TInterval w(std::clamp(Value.Val1, lo, hi), std::clamp(Value.Val2, lo, hi));
    if (w == FWindow) return;
    FWindow = w;
    FWindStatOld = true;
}

void TAbstrAxisHist::SetWindowAbs(TInterval Value) {
    SetWindowQuant(TInterval(AbsToQuant(Value.Val1), AbsToQuant(Value.Val2)));
}

TInterval TAbstrAxisHist::GetWindowAbs() const { return TInterval(QuantToAbs(FWindow.Val1), QuantToAbs(FWindow.Val2)); }

// ---------------------------------------------------------------------------------------------------
TVertHist::TVertHist() {
    // Row 1024 needs a bin of its own, hence 1025 bins. The statistics leave out the outermost
    // rows 0 and 1024.
    FMHist.assign(1025, 0);
    FLowIndex = 1;
    FHighIndex = 1023;
}

bool TVertHist::AddHotOfSignal(const TCustomSignalObj& Sn) {
    TAbstrHist::AddHotOfSignal(Sn);
    if (Sn.KolPointsAbs() <= 0) return false;
    const double top = Sn.GetVoltOf_Y_MarkerZoom(1024), bottom = Sn.GetVoltOf_Y_MarkerZoom(0);
    // Bins are screen rows, so hits gathered under another vertical range would stand for other
    // levels and can't be mixed with new ones. The old hits go before the new range is stored.
    if (top != FHighScreenVal || bottom != FLowScreenVal) {
        Clear();
        FHighScreenVal = top;
        FLowScreenVal = bottom;
    }
    FStatOld = FWindStatOld = true;
    return true;
}

bool TVertHist::AddSignal(const TCustomSignalObj& Sn) {
    if (!AddHotOfSignal(Sn)) return false;
    // The cast relies on AddHotOfSignal above, whose base method asserts that Sn is a TSignalObj.
    const auto& sig = static_cast<const TSignalObj&>(Sn);
    const int n = sig.KolPointsZoom();
    const double lo = 1 + 1e-12, hi = 1023 - 1023 * 1e-12;
    for (int p = 0; p < n; ++p) {
        const double x = sig.GetX_Quantum_for_PointOfSignal(p);
        if (x < 0) continue;
        // Ending the loop here relies on the points running from left to right: after the first
        // one beyond column 4000 no later one is expected on the screen.
        if (x > 4000) break;
        const double v = sig.GetZoomPointValue(p);
        if (v == NoPointValue) continue;
        const double y = sig.Get_Y_MarkerOfVoltZoom(v);
        // Rows at or beyond 1 and 1023 are dropped, and the negated form drops a NaN too, which
        // must not reach the integer cast. What passes rounds to 1..1023: 1.3 goes to bin 1 and
        // 1022.7 to bin 1023.
        if (!(y > lo && y < hi)) continue;
        AddPointOuant(static_cast<int>(std::nearbyint(y)), 1);
    }
    return true;
}

double TVertHist::QuantToAbs(double x) const { return FLowScreenVal + (FHighScreenVal - FLowScreenVal) * x / 1024; }

double TVertHist::AbsToQuant(double x) const {
    // A range of zero height would divide by zero; the middle row stands in for any level. With a
    // range of -4..4, level 0 also gives 1024 * 4 / 8 = 512.
    if (FHighScreenVal == FLowScreenVal) return 512;
    return 1024 * (x - FLowScreenVal) / (FHighScreenVal - FLowScreenVal);
}

}  // namespace zs
