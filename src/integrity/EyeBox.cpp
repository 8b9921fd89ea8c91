/*
 * Measures an NRZ or RZ eye in the hit histogram and derives the eye box from it. CalcNrzEye and
 * CalcRzEye go from coarse to fine: level rows over the whole histogram, rough crossing or edge
 * columns, levels again in the eye window between them, then refined columns and the box. Results
 * gather in TEyeGeometry, which later steps read back, so their order matters. The free functions
 * share the histogram's axis and window, and each new measurement replaces the previous setting.
 * TEyeWindows answers repeated window statistics from a small cache, unless the histogram is
 * weighted.
 */
#include "integrity/EyeBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zs {

namespace {

// Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
int BoxRound(double x) { return static_cast<int>(std::nearbyint(x)); }

// Columns run a..b and rows c..d from bottom to top. The window stays set afterwards, and later
// hpWind queries depend on it.
void Window(TFullHist& h, THistAxis axis, int a, int b, int c, int d) {
    h.SetAxis(axis);
    h.SetWindowHistogram({.Left = a, .Top = d, .Right = b, .Bottom = c});
}

TWindowStats Stats(TFullHist& h) {
    TWindowStats s;
    s.Hits = h.GetN_Hits(hpWind);
    // An empty window has no mean or extent, so callers test Hits before they use the other
    // fields.
    if (s.Hits == 0) return s;
    s.Mean = h.GetExpectat_Quantums(hpWind);
    s.Sigma = h.GetDispers_Quantums(hpWind);
    s.Min = h.GetMinOfArg_Quantums(hpWind);
    s.Max = h.GetMaxOfArg_Quantums(hpWind);
    return s;
}

bool TwoPeaks(TFullHist& h, THistKind kind, int& upper, int& lower) {
    int a = -1, b = -1;
    // A negative position counts as a peak not found; upper and lower then keep their old values.
    if (!h.GetMax_Max_Details(kind, a, b) || a < 0 || b < 0) return false;
    upper = std::max(a, b);
    lower = std::min(a, b);
    return true;
}

// A run of the histogram window's columns holding at least a quarter of the fullest column, and the
// fullest column of the run.
struct THitZone {
    int First, Last, Peak;
};

// The runs of busy columns, gaps narrower than `gap` columns closed; `columns` is the window's width.
std::vector<THitZone> HitZones(TFullHist& h, int gap, int& columns) {
    std::vector<uint64_t> hits(kHistColumns);
    const int n = h.GetHistogram(hits, hpWind);
    columns = n;
    uint64_t top = 0;
    for (int x = 0; x < n; ++x) top = std::max(top, hits[static_cast<size_t>(x)]);
    // The floor of 1 matters for sparse data: with 3 hits in the fullest column, top / 4 is 0 and
    // empty columns would count as busy.
    const uint64_t threshold = std::max<uint64_t>(1, top / 4);
    std::vector<THitZone> zones;
    for (int x = 0; x < n; ++x) {
        const uint64_t v = hits[static_cast<size_t>(x)];
        if (v < threshold) continue;
        // With gap 16, busy columns 100 and 115 fall in one run, while 100 and 116 start two.
        if (!zones.empty() && x - zones.back().Last < gap) {
            THitZone& z = zones.back();
            z.Last = x;
            if (v > hits[static_cast<size_t>(z.Peak)]) z.Peak = x;
        } else {
            zones.push_back({x, x, x});
        }
    }
    return zones;
}

// With three or more crossings on the screen the two-peak search may take any two of them, and the eye
// then spans several bits. The crossings of the band now in the histogram's window are the runs of
// columns holding at least a quarter of the fullest column (gaps narrower than the search's 80 columns
// close); of those not cut by the screen's edges, the two neighbours around the screen's middle are taken.
void ChooseNeighbouringCrossings(TFullHist& h, int& left, int& right) {
    int n = 0;
    // This reads the window the caller set last and uses its indexes as screen columns, so that
    // window must begin at column 0.
    const std::vector<THitZone> zones = HitZones(h, 80, n);
    if (zones.size() < 3) return;
    std::vector<int> whole;
    for (const THitZone& z : zones)
        if (z.First > 0 && z.Last < n - 1) whole.push_back(z.Peak);
    if (whole.size() < 2) return;
    size_t best = 0;
    // The pair whose midpoint is nearest column 2000 wins; comparing sums with 4000 avoids
    // halving. Peaks 500, 1500, 2500 and 3500 give distances 2000, 0 and 2000, so 1500 and 2500
    // are taken.
    for (size_t k = 1; k + 1 < whole.size(); ++k)
        if (std::abs(whole[k] + whole[k + 1] - 4000) < std::abs(whole[best] + whole[best + 1] - 4000)) best = k;
    left = whole[best];
    right = whole[best + 1];
}

// An RZ screen may hold more than two pulses; the tops' extent split in halves would then average
// several pulses into each. With three or more pulse tops in the histogram's window (runs of columns
// holding at least a quarter of the fullest column, gaps narrower than 16 columns closed), the pulse whose
// bit (from its rise to the next pulse's) holds the screen's middle and the pulse after it are taken:
// their extent replaces the whole tops'.
void ChooseNeighbouringPulses(TFullHist& h, int& xmin, int& xmax) {
    int n = 0;
    const std::vector<THitZone> zones = HitZones(h, 16, n);
    if (zones.size() < 3) return;
    std::vector<THitZone> whole;
    for (const THitZone& z : zones)
        if (z.First > 0 && z.Last < n - 1) whole.push_back(z);
    if (whole.size() < 2) return;
    size_t best = 0;
    // The last pulse starting at or before column 2000 that still has a successor wins, or the
    // first if none does. Starts at 300, 1300, 2300 and 3300 select the pulses at 1300 and 2300.
    for (size_t k = 0; k + 1 < whole.size(); ++k)
        if (whole[k].First <= 2000) best = k;
    xmin = whole[best].First;
    xmax = whole[best + 1].Last;
}

TEyeEdgeRecord Edge(const TWindowStats& s) {
    return {.X = s.Mean, .Sigma = s.Sigma, .MinX = static_cast<double>(s.Min), .MaxX = static_cast<double>(s.Max)};
}

}  // namespace

// A reversed range gives an empty result and leaves the histogram's window as it was; otherwise
// the window set here remains for the caller, as CalcRzEye needs.
TWindowStats HorizontalStats(TFullHist& h, int a, int b, int c, int d) {
    if (b < a || d < c) return {};
    Window(h, haHoriz, a, b, c, d);
    return Stats(h);
}

TWindowStats VerticalStats(TFullHist& h, int a, int b, int c, int d) {
    if (b < a || d < c) return {};
    Window(h, haVertic, a, b, c, d);
    return Stats(h);
}

TEyeWindows::TEyeWindows(TFullHist& h) : FHist(h), FWeighted(h.WeightOfExponential() > 0) {
    if (FWeighted) return;
    // The rows' sums over the whole width, kept by the histogram: its axis and projections stay as they
    // are.
    const uint64_t* rows = h.RunningSums(true, 0, kHistColumns - 1);
    FFullRows.assign(rows, rows + kHistRows);
    for (int r = 0; r < kHistRows; ++r)
        if (FFullRows[static_cast<size_t>(r)]) {
            // FHighRow is still -1 at the first occupied row, which marks that row as the lowest.
            if (FHighRow < 0) FLowRow = r;
            FHighRow = r;
        }
}

TWindowStats TEyeWindows::Vertical(int a, int b, int c, int d) {
    if (b < a || d < c) return {};
    return FWeighted ? VerticalStats(FHist, a, b, c, d) : Find(true, a, b, c, d);
}

TWindowStats TEyeWindows::Horizontal(int a, int b, int c, int d) {
    if (b < a || d < c) return {};
    return FWeighted ? HorizontalStats(FHist, a, b, c, d) : Find(false, a, b, c, d);
}

TWindowStats TEyeWindows::Find(bool vertical, int a, int b, int c, int d) {
    // Normalizing first lets requests for the same cells compare equal in the cache.
    const THistRect r = NormalizeHistRect({.Left = a, .Top = d, .Right = b, .Bottom = c});
    for (size_t i = 0; i < FCount; ++i)
        if (FEntries[i].Vertical == vertical && FEntries[i].Rect == r) return FEntries[i].Stats;
    const TWindowStats s = Sum(vertical, r);
    FEntries[FNext] = {vertical, r, s};
    // The entries form a ring: once all 24 are filled, the next new window overwrites the oldest,
    // and FCount stays at 24.
    FNext = (FNext + 1) % FEntries.size();
    FCount = std::max(FCount, FNext == 0 ? FEntries.size() : FNext);
    return s;
}

TWindowStats TEyeWindows::Sum(bool vertical, const THistRect& r) {
    // The statistics are the histogram's own (BinMoments) over the running sums of the window's columns
    // (vertical) or rows (horizontal), so the results agree with its window statistics to the last bit.
    const int r0 = std::max(static_cast<int>(r.Bottom), FLowRow), r1 = std::min(static_cast<int>(r.Top), FHighRow);
    // Rows outside the occupied range hold no hits, so clipping changes no result. An empty
    // histogram has FHighRow -1 and ends here.
    if (r0 > r1) return {};
    if (!vertical) return BinMoments(FHist.RunningSums(false, r.Bottom, r.Top), r.Left, r.Right);
    if (r.Left == 0 && r.Right == kHistColumns - 1) return BinMoments(FFullRows.data(), r0, r1);
    return BinMoments(FHist.RunningSums(true, r.Left, r.Right), r0, r1);
}

void InitEyeState(TEyeGeometry& g) {
    g.Crossing[1].X = 100;
    g.Crossing[2].X = 400;
}

void EyeWindowColumns(const TEyeDefinition& d, double left, double right, int& x1, int& x2) {
    // With left 1000, right 3000 and bounds of 40 and 60 %, the window is 1800..2200.
    x1 = BoxRound(left + d.LeftBound * 0.01 * (right - left));
    x2 = BoxRound(left + (right - left) * d.RightBound * 0.01);
}

void BandAround(double v, int& lo, int& hi) {
    const int c = BoxRound(v);
    // Near a whole cell the band is centred on it: 500.1 gives 492..508. Otherwise it is centred
    // between two cells: 500.6 gives 493..508.
    if (std::fabs(v - c) < 0.2) {
        lo = c - 8;
        hi = c + 8;
    } else {
        const int t = static_cast<int>(std::trunc(v));
        lo = t - 7;
        hi = t + 8;
    }
}

bool FindEyeLevels(TFullHist& h, TEyeGeometry& g, int left, int right, int& upper, int& lower) {
    // The weighting is switched off on the caller's histogram and is not restored here.
    h.SetWeightOfExponential(0);
    h.SetAxis(haVertic);
    // Check mode writes nothing to g; it only asks for two level peaks more than 15 rows apart.
    if (left == 0) return TwoPeaks(h, hpFull, upper, lower) && upper - lower > 15;
    Window(h, haVertic, left, right, 10, 1014);
    if (!TwoPeaks(h, hpWind, upper, lower)) return false;
    // The row midway between the peaks splits the window into a one half and a zero half. The
    // rounded means of the halves then replace the peak rows in upper and lower.
    const int mid = (lower + upper + 1) / 2;
    const TWindowStats one = VerticalStats(h, left, right, mid, 1014);
    const TWindowStats zero = VerticalStats(h, left, right, 10, mid);
    if (one.Hits == 0 || zero.Hits == 0) return false;
    g.OneRow = one.Mean;
    upper = BoxRound(one.Mean);
    g.OneSigma = one.Sigma;
    // The inner limit lies three sigmas and 10 more rows inside the eye: mean 800 with sigma 10
    // gives 760. ZeroInner mirrors this upwards, so 200 with sigma 10 gives 240.
    g.OneInner = BoxRound(one.Mean - 3 * one.Sigma) - 10;
    g.OneMaxRow = one.Max;
    g.OneMinRow = one.Min;
    g.ZeroRow = zero.Mean;
    lower = BoxRound(zero.Mean);
    g.ZeroSigma = zero.Sigma;
    g.ZeroInner = BoxRound(3 * zero.Sigma + zero.Mean) + 10;
    g.ZeroMaxRow = zero.Max;
    g.ZeroMinRow = zero.Min;
    return true;
}

void SetEyeBox(TEyeGeometry& g, const TEyeDefinition& d, double left, double right, double top, double bottom) {
    TEyeBoxParameters& b = g.Box;
    b.PAM4 = false;
    // Left is limited before right is compared with it, so right = left + 1 still fits in 4000.
    // Bottom and top follow the same pattern up to row 1023.
    left = std::clamp(left, 0.0, 3999.0);
    if (!(right > left)) right = left + 1;
    right = std::min(right, 4000.0);
    bottom = std::clamp(bottom, 2.0, 1022.0);
    if (!(top > bottom)) top = bottom + 1;
    top = std::min(top, 1023.0);
    b.Left = BoxRound(left);
    b.Right = BoxRound(right);
    b.Top_Lvl3 = BoxRound(top);
    b.Bot_Lvl0 = BoxRound(bottom);
    // This comes last because it reads the box just set, together with the levels and the
    // crossings or edges in g.
    EyeBoxDeriveThresholds(g, d);
}

void EyeBoxDeriveThresholds(TEyeGeometry& g, const TEyeDefinition& d) {
    TEyeBoxParameters& b = g.Box;
    // For PAM4 these two fields hold level rows, which must not be overwritten by thresholds.
    if (b.PAM4) return;
    // A box over the full width means no eye is framed, so thresholds and bounds open to the whole
    // screen.
    if (b.Left == 0 && b.Right == 4000) {
        b.LowThresh_Lvl1 = 1;
        b.UpThresh_Lvl2 = 1023;
        b.LeftBound = 0;
        b.RightBound = 4000;
        return;
    }
    const double span = g.OneRow - g.ZeroRow;
    // With levels 200 and 800 and fractions 0.2 and 0.8, the thresholds are rows 320 and 680.
    b.LowThresh_Lvl1 = BoxRound(g.ZeroRow + span * d.Low);
    b.UpThresh_Lvl2 = BoxRound(g.ZeroRow + span * d.Up);
    double o = g.Crossing[1].X, m = g.Crossing[2].X;
    if (d.Type == eyeRZ) {
        // The limit of 3 keeps i + 1 within the six edges even when the interval starts one edge
        // later: 3 + 1 + 1 = 5.
        const int r = std::clamp(g.RZFirstEdge, 0, 3);
        const size_t i = static_cast<size_t>(g.RZInsidePulse ? r : r + 1);
        o = g.RZEdge[i].X;
        m = g.RZEdge[i + 1].X;
    } else if (d.Type == eyePAM4) {
        o = 1500;
        m = 2500;
    }
    b.LeftBound = BoxRound(o + d.LeftBound * (m - o) / 100);
    b.RightBound = BoxRound(o + (m - o) / 100 * d.RightBound);
}

bool CalcNrzEye(TFullHist& h, TEyeGeometry& g, const TEyeDefinition& d) {
    int S = 0, F = 0;
    if (!FindEyeLevels(h, g, 0, 0, S, F)) return false;
    // The band spans about 40 to 67 % of the level distance, where crossings crowd: levels 800 and
    // 200 give rows 440..600.
    Window(h, haHoriz, 0, 4000, (2 * S + 3 * F + 1) / 5, (2 * S + F + 1) / 3);
    int R = 0, L = 0;
    if (!TwoPeaks(h, hpWind, R, L)) return false;
    // Must follow while the histogram's window is still the crossing band.
    ChooseNeighbouringCrossings(h, L, R);
    g.Crossing[1].X = L;
    g.Crossing[2].X = R;
    // Each zone reaches a quarter of the crossing distance to both sides: 1000 and 3000 give
    // 500..1500 and 2500..3500.
    const int gap = (R - L + 2) / 4;
    g.ZoneStart[1] = std::max(0, L - gap);
    g.ZoneEnd[1] = L + gap;
    g.ZoneStart[2] = R - gap;
    g.ZoneEnd[2] = std::min(4000, R + gap);
    int x1 = 0, x2 = 0, up = 0, lo = 0;
    EyeWindowColumns(d, L, R, x1, x2);
    if (!FindEyeLevels(h, g, x1, x2, up, lo)) return false;
    // The band of rows where the two crossings are narrowest gives their columns.
    std::array<int, 12> y{};
    // The rows cut the space between the inner limits into elevenths. Limits 240 and 760 give y[1]
    // = 287 and y[2] = 335, so the first band tried is 288..335; the elevenths next to the levels
    // are not tried.
    for (int i = 1; i <= 11; ++i)
        y[static_cast<size_t>(i)] = BoxRound(((11 - i) * g.ZeroInner + i * g.OneInner) / 11.0);
    double best = 10000, muL = 1000, muR = 1000;
    int qualified = 0;
    for (int i = 2; i <= 10; ++i) {
        const int b0 = y[static_cast<size_t>(i - 1)] + 1, b1 = y[static_cast<size_t>(i)];
        const TWindowStats l = HorizontalStats(h, g.ZoneStart[1], g.ZoneEnd[1], b0, b1);
        if (l.Hits <= 29) continue;
        const TWindowStats r = HorizontalStats(h, g.ZoneStart[2], g.ZoneEnd[2], b0, b1);
        if (r.Hits <= 29) continue;
        ++qualified;
        // Both crossings count equally through the root mean square of their sigmas: 3 and 4 give
        // about 3.54.
        const double B = std::sqrt((l.Sigma * l.Sigma + r.Sigma * r.Sigma) / 2);
        if (B < best) {
            best = B;
            muL = l.Mean;
            muR = r.Mean;
        }
    }
    // At least five of the nine bands need 30 or more hits in both zones. On failure g already
    // holds the rough crossings and levels.
    if (qualified < 5) return false;
    g.Crossing[1].X = muL;
    g.Crossing[2].X = muR;
    const double X1 = muL, X2 = muR;
    // The right crossing is chosen when the left one is close to the screen's edge and the right
    // one has at least as much room: 500 and 2500 choose 2, while 1000 and 3000 choose 1.
    g.ChosenCrossing = (X1 <= (X2 - X1) / 2.5 && X1 <= 4000 - X2) ? 2 : 1;
    EyeWindowColumns(d, X1, X2, g.EyeLeft, g.EyeRight);
    const bool ok = FindEyeLevels(h, g, g.EyeLeft, g.EyeRight, up, lo);
    // The box is set before ok is tested; if the last level search failed, it uses the levels
    // measured in the rough eye window.
    SetEyeBox(g, d, X1, X2, g.OneRow, g.ZeroRow);
    g.CrossingLevel = NoPointValue;
    if (!ok) return false;
    const int c = g.ChosenCrossing;
    TEyeEdgeRecord& cr = g.Crossing[static_cast<size_t>(c)];
    int blo = 0, bhi = 0;
    BandAround(cr.X, blo, bhi);
    // A band over the screen's edge leaves CrossingLevel at NoPointValue, yet the eye itself still
    // counts as found.
    if (blo <= 0 || bhi > 4000) return true;
    const TWindowStats level = VerticalStats(h, blo, bhi, g.ZeroInner, g.OneInner);
    if (level.Hits == 0) return true;
    g.CrossingLevel = level.Mean;
    int ylo = 0, yhi = 0;
    BandAround(g.CrossingLevel, ylo, yhi);
    const TWindowStats spread =
        HorizontalStats(h, g.ZoneStart[static_cast<size_t>(c)], g.ZoneEnd[static_cast<size_t>(c)], ylo, yhi);
    // Spread and extent come from the rows around the crossing level, while X keeps the mean of
    // the narrowest band.
    if (spread.Hits > 0) {
        cr.Sigma = spread.Sigma;
        cr.MinX = spread.Min;
        cr.MaxX = spread.Max;
    }
    return true;
}

bool CalcRzEye(TFullHist& h, TEyeGeometry& g, const TEyeDefinition& d) {
    int S = 0, F = 0;
    if (!FindEyeLevels(h, g, 0, 0, S, F)) return false;
    const TWindowStats tops = HorizontalStats(h, 0, 4000, S, 1014);
    if (tops.Hits == 0) return false;
    int xmin = tops.Min, xmax = tops.Max;
    // Works on the window that the tops' statistics just left; with fewer than three runs the full
    // extent stays.
    ChooseNeighbouringPulses(h, xmin, xmax);
    const int xmid = (xmin + xmax + 1) / 2;
    const TWindowStats p1 = HorizontalStats(h, xmin, xmid, S, 1014);
    const TWindowStats p2 = HorizontalStats(h, xmid, xmax, S, 1014);
    if (p1.Hits == 0 || p2.Hits == 0) return false;
    // s and t are the centres of the two pulses and w their distance. Half of it limits the edge
    // search on each side, so that a neighbouring pulse's edges stay out.
    const int w = BoxRound(p2.Mean - p1.Mean), s = BoxRound(p1.Mean), t = BoxRound(p2.Mean), half = w / 2;
    if (half <= 0) return false;
    auto edges = [&](int b0, int b1, int& z, int& f) {
        const TWindowStats rise = HorizontalStats(h, std::max(0, s - half), s, b0, b1);
        const TWindowStats fall = HorizontalStats(h, s, std::min(4000, s + half), b0, b1);
        if (rise.Hits == 0 || fall.Hits == 0) return false;
        z = BoxRound(rise.Mean);
        f = BoxRound(fall.Mean);
        return true;
    };
    int z = 0, f = 0;
    // The first pass uses the middle ninth of the level distance: levels 800 and 200 give rows
    // 467..533.
    if (!edges((4 * S + 5 * F + 4) / 9, (5 * S + 4 * F + 4) / 9, z, f)) return false;
    g.RZInsidePulse = true;
    g.RZFirstEdge = 0;
    g.RZRiseEdge = 0;
    g.RZFallEdge = 1;
    int x1 = 0, x2 = 0;
    EyeWindowColumns(d, z, f, x1, x2);
    if (!FindEyeLevels(h, g, x1, x2, S, F)) return false;
    int blo = 0, bhi = 0;
    BandAround((S + F) / 2.0, blo, bhi);
    // The second pass repeats the search in a narrow band at half height, now with levels measured
    // inside the pulse.
    if (!edges(blo, bhi, z, f)) return false;
    EyeWindowColumns(d, z, f, g.EyeLeft, g.EyeRight);
    if (!FindEyeLevels(h, g, g.EyeLeft, g.EyeRight, S, F)) return false;
    g.CrossingLevel = (S + F) / 2.0;
    BandAround(g.CrossingLevel, blo, bhi);
    const TWindowStats e0 = HorizontalStats(h, std::max(0, s - half), s, blo, bhi);
    const TWindowStats e1 = HorizontalStats(h, s, std::min(4000, s + half), blo, bhi);
    // The third edge is the rise of the second pulse, one period after the first.
    const TWindowStats e2 = HorizontalStats(h, std::max(0, t - half), std::min(4000, t), blo, bhi);
    if (e0.Hits == 0 || e1.Hits == 0 || e2.Hits == 0) return false;
    g.RZEdge[0] = Edge(e0);
    g.RZEdge[1] = Edge(e1);
    g.RZEdge[2] = Edge(e2);
    // The edges must be stored first, as the RZ thresholds take their bounds from RZEdge. The box
    // spans one period, from rise to rise.
    SetEyeBox(g, d, g.RZEdge[0].X, g.RZEdge[2].X, S, F);
    return true;
}

}  // namespace zs
