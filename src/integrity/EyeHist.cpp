/*
 * Bins the points of successive waveforms into a grid of time columns and voltage rows, and sums
 * that grid along either axis. AddDignal turns a signal object into a TEyeWaveform for
 * AddWaveform, which picks the columns through ColumnLayout, starts afresh through Clear when the
 * scaling differs from the stored one, and then counts the points that fall inside the grid. The
 * two extract methods read the same counts without changing them.
 */
#include "integrity/EyeHist.h"

#include <algorithm>
#include <cmath>

#include "signal/SignalObj.h"
#include "signal/SignalTypes.h"

namespace zs {

// With 1100 points the ratio 4.4 rounds to 4, but 275 columns are too many, so k becomes 5 and 220
// columns result. With 100 points 2.5 rounds to the even 2, which gives 200 columns. No points
// give a count of zero.
TEyeHist::TColumns TEyeHist::ColumnLayout(int n) {
    TColumns c;
    if (n <= 0) return c;
    if (n == kEyeHistMaxColumns) {
        c.Count = n;
    } else if (n > kEyeHistMaxColumns) {
        const double ratio = static_cast<double>(n) / kEyeHistMaxColumns;
        int k = std::max(1, static_cast<int>(std::nearbyint(ratio)));
        if (static_cast<double>(n) / k > 250.1) ++k;
        // n / k just above 250 would give 251 columns: the limit holds.
        for (;; ++k) {
            c.Count = n / k + (n % k ? 1 : 0);
            if (c.Count <= kEyeHistMaxColumns) break;
        }
        c.PointsPerColumn = k;
    } else {
        int k = std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(kEyeHistMaxColumns) / n)));
        if (n * k > kEyeHistMaxColumns) --k;
        k = std::max(1, k);
        c.Count = n * k;
        c.ColumnsPerPoint = k;
    }
    return c;
}

// The limit is checked before anything is touched, so a throw leaves the counts as they were. Zero
// or less leaves an empty grid.
void TEyeHist::Clear(int PntsX) {
    if (PntsX > kEyeHistMaxColumns) throw EEyeHist("procedure TEyeHist.Clear");
    FM.clear();
    if (PntsX > 0) FM.assign(static_cast<size_t>(PntsX), std::vector<uint32_t>(kEyeHistRows, 0));
    FPoints = 0;
}

void TEyeHist::AddWaveform(const TEyeWaveform& w) {
    const int n = static_cast<int>(w.Values.size());
    if (n <= 0 || !(w.Dt > 0) || !(w.VoltByDiv > 0)) return;
    const double lead = (w.FirstTime - w.LeftTime) / w.Dt;
    // The negated test also throws on a NaN lead.
    if (!(lead >= -0.1 && lead <= 1.1)) throw EEyeHist("procedure TEyeHist.AddDignal");
    const TColumns c = ColumnLayout(n);
    double width = w.Dt, origin = w.LeftTime;
    if (c.PointsPerColumn > 1) width = c.PointsPerColumn * w.Dt;
    if (c.ColumnsPerPoint > 1) {
        width = w.Dt / c.ColumnsPerPoint;
        origin = w.LeftTime + c.ColumnsPerPoint * w.Dt / 2;
    }
    const double mult = 16 / w.VoltByDiv;
    // At 0.5 V a division, without offset or position, mult is 32 and add is 64, so 1 V lands on
    // row 96.
    const double add = (w.VertPosition + 4 - w.VertOffset / w.VoltByDiv) * 16;
    // Counts taken under another scaling cannot share a grid with new ones. The comparison is
    // exact, so the smallest change restarts the histogram.
    if (width != FArgNaXHist || origin != FArg0HistX || mult != FMult || add != FAdd || c.Count != SizeX()) {
        Clear(c.Count);
        FArgNaXHist = width;
        FArg0HistX = origin;
        FMult = mult;
        FAdd = add;
    }
    const int columns = SizeX();
    for (int i = 0; i < n; ++i) {
        const double v = w.Values[static_cast<size_t>(i)];
        if (v == NoPointValue || !std::isfinite(v)) continue;
        // A hundredth of a column keeps a point that lies on a column edge out of the column before it.
        const double x = (w.FirstTime + i * w.Dt - FArg0HistX) / FArgNaXHist + 0.01;
        if (!(x >= 0) || x >= columns) continue;
        const double r = std::nearbyint(v * FMult + FAdd);
        // Rows 2 to 126 are accepted; points beyond them are dropped instead of piling up at the
        // border.
        if (!(r > 1 && r < kEyeHistRows - 1)) continue;
        ++FM[static_cast<size_t>(x)][static_cast<size_t>(r)];
        ++FPoints;
    }
}

void TEyeHist::AddDignal(const TSignalObj& s) {
    const int n = s.KolPointsAbs();
    // AddWaveform sees these values through a span, so the vector has to live until it returns.
    std::vector<double> values(static_cast<size_t>(std::max(0, n)));
    for (int i = 0; i < n; ++i) values[static_cast<size_t>(i)] = s.GetReAbs(i);
    AddWaveform({.Values = values,
                 .FirstTime = s.GetMainTimeOf_PointOfSignal(0),
                 .LeftTime = s.Time_LeftScreen_Main(),
                 .Dt = s.ArgNaTchkMain(),
                 .VoltByDiv = s.VoltByDivZoom(),
                 .VertOffset = s.SmartVertOffset(),
                 .VertPosition = s.SmartVertPosition()});
}

// A negative bound stands for that end of the grid. VH is indexed by absolute row, not from B;
// without WithClear the sums are added to what VH holds and rows beyond its size are left out.
uint64_t TEyeHist::ExtractVerticalHist(TDynCardinalArray& VH, bool WithClear, int Left, int Right, int B, int T) const {
    if (Left < 0) Left = 0;
    if (Right < 0) Right = SizeX() - 1;
    if (B < 0) B = 0;
    if (T < 0) T = kEyeHistRows - 1;
    Left = std::clamp(Left, 0, std::max(0, SizeX() - 1));
    Right = std::min(Right, SizeX() - 1);
    B = std::clamp(B, 0, kEyeHistRows - 1);
    T = std::min(T, kEyeHistRows - 1);
    if (WithClear)
        VH.assign(static_cast<size_t>(std::max(0, T + 1)), 0);
    else
        T = std::min(T, static_cast<int>(VH.size()) - 1);
    uint64_t total = 0;
    for (int y = B; y <= T; ++y) {
        uint64_t sum = 0;
        for (int x = Left; x <= Right; ++x) sum += FM[static_cast<size_t>(x)][static_cast<size_t>(y)];
        VH[static_cast<size_t>(y)] += sum;
        total += sum;
    }
    return total;
}

// The same extraction along the other axis: HH is indexed by absolute column, and an empty grid
// returns 0.
uint64_t TEyeHist::ExtractHorizontalHist(TDynCardinalArray& HH, bool WithClear, int Bottom, int Top, int L,
                                         int R) const {
    if (Bottom < 0) Bottom = 0;
    if (Top < 0) Top = kEyeHistRows - 1;
    if (L < 0) L = 0;
    if (R < 0) R = SizeX() - 1;
    Bottom = std::clamp(Bottom, 0, kEyeHistRows - 1);
    Top = std::min(Top, kEyeHistRows - 1);
    L = std::clamp(L, 0, std::max(0, SizeX() - 1));
    R = std::min(R, SizeX() - 1);
    if (WithClear)
        HH.assign(static_cast<size_t>(std::max(0, R + 1)), 0);
    else
        R = std::min(R, static_cast<int>(HH.size()) - 1);
    uint64_t total = 0;
    for (int x = L; x <= R; ++x) {
        uint64_t sum = 0;
        for (int y = Bottom; y <= Top; ++y) sum += FM[static_cast<size_t>(x)][static_cast<size_t>(y)];
        HH[static_cast<size_t>(x)] += sum;
        total += sum;
    }
    return total;
}

}  // namespace zs
