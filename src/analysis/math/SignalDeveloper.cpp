/*
 * Develops a clean two-level waveform from hits accumulated over many acquisitions, with one
 * developer per operand source. DevelopSignal adds the operand's waveform and, once enough hits
 * are in, runs DevelopClearSignal, whose steps depend on their order: FindLevels makes the
 * interval points, BuildMaster and FindCriticalPoints work from those, FindPlateau needs the
 * crossings, and FindEdge needs both plateaus. Two arrays of rows indexed by column carry the
 * result, a coarse curve over the whole screen and finer edge pieces that override it. Weak levels
 * or plateaus give false and the hits stay for the next call; a weak edge just leaves the coarse
 * curve in place.
 */
#include "analysis/math/SignalDeveloper.h"

#include <algorithm>
#include <cmath>

#include "analysis/AnalysisTier.h"
#include "signal/SignalObj.h"

namespace zs {

namespace {

// Least hit counts for the stages. The plateau count must be exceeded (51 hits pass), while the
// other three need only be reached.
constexpr uint64_t kHitsToDevelop = 10000;
constexpr uint64_t kBandHits = 100;
constexpr uint64_t kPlateauHits = 50;
constexpr uint64_t kEdgeBandHits = 300;
// 100 intervals of 40 columns cover columns 0..3999; the last column, 4000, lies outside them and
// gets its value from the constant end of Interpolate.
constexpr int kIntervals = 100;
constexpr int kIntervalColumns = 40;
constexpr int kResultPoints = 4000;
constexpr size_t kMaxCriticalPoints = 2001;
constexpr int kLastColumn = kHistColumns - 1;  // 4000

int RoundRow(double r) { return static_cast<int>(std::lround(r)); }

// The value at column c of the polyline through points sorted by column; constant beyond its ends.
double Interpolate(const std::vector<TDevelopedPoint>& p, double c) {
    if (c <= p.front().Column) return p.front().Row;
    if (c >= p.back().Column) return p.back().Row;
    const auto it =
        std::upper_bound(p.begin(), p.end(), c, [](double x, const TDevelopedPoint& q) { return x < q.Column; });
    const TDevelopedPoint& b = *it;
    const TDevelopedPoint& a = *(it - 1);
    if (b.Column == a.Column) return (a.Row + b.Row) / 2;
    return a.Row + (b.Row - a.Row) * (c - a.Column) / (b.Column - a.Column);
}

// The column where the polyline (rows monotone along it) first reaches `level`; its ends beyond it.
double ColumnAtLevel(const std::vector<TDevelopedPoint>& p, double level, bool rising) {
    auto reached = [&](double row) { return rising ? row >= level : row <= level; };
    if (reached(p.front().Row)) return p.front().Column;
    for (size_t k = 1; k < p.size(); ++k) {
        if (!reached(p[k].Row)) continue;
        const TDevelopedPoint& a = p[k - 1];
        const TDevelopedPoint& b = p[k];
        return a.Column + (b.Column - a.Column) * (level - a.Row) / (b.Row - a.Row);
    }
    return p.back().Column;
}

}  // namespace

TSignalDeveloper::TSignalDeveloper()
    : FHist(std::make_unique<T_XY_Hist>()),
      FMasterSignalQua(kHistColumns, 0),
      FSlopesMasterSignalQua(kHistColumns, NoPointValue) {
    FHist->SetAxis(haVertic);
    FHist->SetWithOverflow(true);
    FIntervalPoints.reserve(kIntervals);
    FMCriticalPoints.reserve(kMaxCriticalPoints);
}

void TSignalDeveloper::AddNewSignal(const TSignalObj& source) { FHist->AddNewSignal(source); }

uint64_t TSignalDeveloper::GetAllPoints() { return FHist->GetN_Hits(hpFull); }

// Finds the lowest and highest rows hit, checks that the signal passes between them, and reduces
// the hits to one centre per interval. False leaves the development without a result.
bool TSignalDeveloper::FindLevels() {
    std::array<uint64_t, kHistRows> rows{};
    FHist->GetHistogram(std::span<uint64_t>(rows), hpFull);
    // Here a is the highest row with hits and b the lowest; both stay -1 when the histogram is
    // empty.
    int a = -1, b = -1;
    for (int r = 0; r < kHistRows; ++r)
        if (rows[static_cast<size_t>(r)]) {
            if (b < 0) b = r;
            a = r;
        }
    if (a < 0) return false;
    uint64_t band = 0;
    // The middle two fifths of the row range must hold hits from the transitions. With b = 100 and
    // a = 300 the band is rows 160..240.
    for (int r = (3 * a + 7 * b + 5) / 10; r <= (7 * a + 3 * b + 5) / 10; ++r) band += rows[static_cast<size_t>(r)];
    if (band < kBandHits) return false;
    FIntervalPoints.clear();
    for (int i = 0; i < kIntervals; ++i) {
        double x = 0, y = -1;
        // An interval without hits adds no point, so neighbouring points may lie more than 40
        // columns apart and the list may be shorter than 100.
        if (FHist->CountMiddleRectValue_Quants(
                {i * kIntervalColumns, a, i * kIntervalColumns + kIntervalColumns - 1, b}, x, y) == 0)
            continue;
        FIntervalPoints.push_back({x, y});
    }
    if (FIntervalPoints.empty()) return false;
    // The extremes come from the interval centres and not from a and b, so single outlying hits do
    // not stretch the thresholds.
    FMaxYQ = 0;
    FMinYQ = kHistRows;
    for (const TDevelopedPoint& p : FIntervalPoints) {
        FMaxYQ = std::max(FMaxYQ, RoundRow(p.Row));
        FMinYQ = std::min(FMinYQ, RoundRow(p.Row));
    }
    return true;
}

// Relies on FindLevels having left at least one interval point, in column order.
void TSignalDeveloper::BuildMaster() {
    for (int c = 0; c <= kLastColumn; ++c) FMasterSignalQua[static_cast<size_t>(c)] = Interpolate(FIntervalPoints, c);
}

// Turns the interval points into a list of threshold crossings in column order, which FindPlateau
// and FindEdge search by code. With extremes 100 and 300 the thresholds are 120, 200 and 280.
void TSignalDeveloper::FindCriticalPoints() {
    const double span = FMaxYQ - FMinYQ;
    FThreshs = {FMinYQ + 0.1 * span, FMinYQ + 0.5 * span, FMinYQ + 0.9 * span};
    // Counts the thresholds below a row, 0..3. Two neighbouring points with different counts have
    // a crossing between them, and their rows then differ, so the interpolation below has a
    // nonzero divisor.
    auto level = [&](double row) {
        return static_cast<int>(row > FThreshs[0]) + (row > FThreshs[1]) + (row > FThreshs[2]);
    };
    FMCriticalPoints.clear();
    for (size_t k = 1; k < FIntervalPoints.size(); ++k) {
        const TDevelopedPoint& p = FIntervalPoints[k - 1];
        const TDevelopedPoint& q = FIntervalPoints[k];
        const int lp = level(p.Row), lq = level(q.Row);
        if (lp == lq) continue;
        auto add = [&](int t, int code) {
            if (FMCriticalPoints.size() >= kMaxCriticalPoints) return;
            const double c =
                p.Column + (q.Column - p.Column) * (FThreshs[static_cast<size_t>(t)] - p.Row) / (q.Row - p.Row);
            FMCriticalPoints.push_back({code, c});
        };
        // One step may pass several thresholds, and they are added in the order the line meets
        // them. A rise from level 0 to 3 adds 1, 2, 3; a fall from 3 to 0 adds 6, 7, 8.
        if (lq > lp)
            for (int t = lp; t < lq; ++t) add(t, t + 1);  // through 10 %, 50 %, 90 %: 1, 2, 3
        else
            for (int t = lp - 1; t >= lq; --t) add(t, 8 - t);  // through 90 %, 50 %, 10 %: 6, 7, 8
    }
}

bool TSignalDeveloper::FindPlateau(bool top) {
    // Top: from the first rising 90 % crossing to the next falling one; bottom: from a falling 10 % to
    // the next rising 10 % crossing; a missing end is the edge of the screen.
    const int startCode = top ? 3 : 8, endCode = top ? 6 : 1;
    double s = 0, w = kLastColumn;
    size_t k = 0;
    for (; k < FMCriticalPoints.size(); ++k)
        if (FMCriticalPoints[k].Code == startCode) {
            s = FMCriticalPoints[k].Column;
            break;
        }
    for (++k; k < FMCriticalPoints.size(); ++k)
        if (FMCriticalPoints[k].Code == endCode) {
            w = FMCriticalPoints[k].Column;
            break;
        }
    // Taking the middle fifth keeps the edges out of the mean. A plateau from column 1000 to 2000
    // is measured over columns 1400..1600.
    const int xb = std::clamp(static_cast<int>((60 * s + 40 * w) / 100), 0, kLastColumn);
    const int xe = std::clamp(static_cast<int>((40 * s + 60 * w) / 100), xb, kLastColumn);
    const int middle = static_cast<int>(std::lround(FThreshs[1]));
    // The 50 % row splits the two searches, so hits of the other level do not enter the mean; the
    // bottom search leaves out row 0.
    const int rb = top ? middle : 1, re = top ? kHistRows - 1 : middle;
    uint64_t hits = 0;
    double rowSum = 0;
    int lowest = -1, highest = -1;
    for (int r = rb; r <= re; ++r) {
        uint64_t n = 0;
        for (int c = xb; c <= xe; ++c) n += FHist->Cell(c, r);
        if (!n) continue;
        if (lowest < 0) lowest = r;
        highest = r;
        hits += n;
        rowSum += static_cast<double>(n) * r;
    }
    if (hits <= kPlateauHits) return false;
    const double mean = rowSum / static_cast<double>(hits);
    if (top) {
        FTopQ = mean;
        // The edge limits lie five rows beyond the plateau's innermost hit, towards the other
        // level, so that FindEdge's bands start clear of the plateau's noise.
        FTopSlopes = lowest - 5;
    } else {
        FBotQ = mean;
        FBotSlopes = highest + 5;
    }
    return true;
}

// Refines one edge from the hits themselves. Nothing is written to the slopes array until all nine
// bands have passed, so an early return leaves the coarse curve there and the flag false.
void TSignalDeveloper::FindEdge(bool rising) {
    const size_t e = rising ? 0 : 1;
    FEdgeFound[e] = false;
    const int code = rising ? 2 : 7;
    // The 50 % crossing nearest the screen centre, bounded by its neighbouring crossings.
    int nearest = -1;
    // The strict comparison keeps the earlier crossing when two are equally far from the centre.
    for (size_t k = 0; k < FMCriticalPoints.size(); ++k)
        if (FMCriticalPoints[k].Code == code &&
            (nearest < 0 || std::fabs(FMCriticalPoints[k].Column - 2000) <
                                std::fabs(FMCriticalPoints[static_cast<size_t>(nearest)].Column - 2000)))
            nearest = static_cast<int>(k);
    if (nearest < 0 || std::fabs(FMCriticalPoints[static_cast<size_t>(nearest)].Column - 2000) > 2000) return;
    const auto k = static_cast<size_t>(nearest);
    const int left = k > 0 ? static_cast<int>(FMCriticalPoints[k - 1].Column) : 0;
    const int right =
        k + 1 < FMCriticalPoints.size() ? static_cast<int>(std::ceil(FMCriticalPoints[k + 1].Column)) : kLastColumn;
    const int bot = FBotSlopes, top = FTopSlopes;
    if (top <= bot) return;
    std::vector<TDevelopedPoint> centres;
    for (int b = 0; b < 9; ++b) {
        // Nine adjoining bands split the rows between the limits. With bot = 105 and top = 285
        // they are 105..124 up to 265..284. When there are fewer than nine rows, the max keeps a
        // band from turning upside down.
        const int lo = ((9 - b) * bot + b * top) / 9;
        const int hi = std::max(lo, ((8 - b) * bot + (b + 1) * top) / 9 - 1);
        double x = 0, y = -1;
        if (FHist->CountMiddleRectValue_Quants({std::clamp(left, 0, kLastColumn), std::clamp(hi, 1, kHistRows - 1),
                                                std::clamp(right, 0, kLastColumn), std::clamp(lo, 1, kHistRows - 1)},
                                               x, y) < kEdgeBandHits)
            return;
        centres.push_back({x, y});
    }
    // The bands run from bottom to top, but on a falling edge the top comes first in time, so the
    // order is reversed to make columns ascend.
    if (!rising) std::reverse(centres.begin(), centres.end());
    // Noise can put a band's centre at or before its predecessor's. Forcing a step of at least one
    // column gives Interpolate its sorted input: 1990, 1988, 1995 becomes 1990, 1991, 1995.
    for (size_t b = 1; b < centres.size(); ++b)
        centres[b].Column = std::max(centres[b].Column, centres[b - 1].Column + 1);
    // The fine curve replaces the coarse one between 5 % and 95 % of the plateau means, or as far
    // as the band centres reach.
    const double l5 = FBotQ + 0.05 * (FTopQ - FBotQ), l95 = FBotQ + 0.95 * (FTopQ - FBotQ);
    const double from = ColumnAtLevel(centres, rising ? l5 : l95, rising);
    const double to = ColumnAtLevel(centres, rising ? l95 : l5, rising);
    const int c0 = std::clamp(static_cast<int>(std::ceil(from)), 0, kLastColumn);
    const int c1 = std::clamp(static_cast<int>(std::floor(to)), 0, kLastColumn);
    for (int c = c0; c <= c1; ++c) FSlopesMasterSignalQua[static_cast<size_t>(c)] = std::round(Interpolate(centres, c));
    FEdgeFound[e] = true;
}

bool TSignalDeveloper::DevelopClearSignal(const TSignalObj& source, TSignalObj& R) {
    // This happens before the checks, so a false return does not undo it.
    if (&R != &source) CopySignalEtiketka(R, source);
    if (!FindLevels()) return false;
    BuildMaster();
    FindCriticalPoints();
    if (!FindPlateau(true) || !FindPlateau(false)) return false;
    // Clears the pieces of the previous development; otherwise an edge no longer found would still
    // show.
    std::fill(FSlopesMasterSignalQua.begin(), FSlopesMasterSignalQua.end(), NoPointValue);
    FindEdge(true);
    FindEdge(false);
    // R may be the source itself, so its length, step and left time are read before R is resized.
    // The new step spreads the same record over 4000 points: 1000 source points give a quarter of
    // the source step.
    const int n = source.KolPointsAbs();
    const double dt = source.ArgNaTchkMain() * n / kResultPoints;
    const double left = source.Time_LeftScreen_Main();
    R.SetTDRTDT_SuppressionVerticalScale(true);
    R.SetKolPointsAbs(kResultPoints);
    for (int p = 0; p < kResultPoints; ++p) {
        const double slope = FSlopesMasterSignalQua[static_cast<size_t>(p)];
        const double row = slope != NoPointValue ? slope : FMasterSignalQua[static_cast<size_t>(p)];
        R.SetReAbs(p, source.GetVoltOf_Y_MarkerZoom(row));
    }
    R.SetArgNaTchkMain(dt);
    R.SetFactFirstPointTime(left);
    return true;
}

bool DevelopSignal(TAnalysisTier& st, int source, const TSignalObj& A, TSignalObj& R) {
    // Channels and functions only: the source lists also offer memories, which have no developer.
    if (source < 0 || source >= kSignalDeveloperCount || A.KolPointsAbs() <= 0) return false;
    auto& d = st.Analysis.Math.Developers[static_cast<size_t>(source)];
    if (!d) d = std::make_unique<TSignalDeveloper>();
    // The waveform is added before the count is tested, so calls that return false still bring the
    // next one closer to 10000 hits.
    d->AddNewSignal(A);
    if (d->GetAllPoints() < kHitsToDevelop) return false;
    return d->DevelopClearSignal(A, R);
}

void FreeSignalDevelopers(TAnalysisTier& st) {
    // The hits go with the developer, so the next DevelopSignal for that source starts collecting
    // from zero.
    for (auto& d : st.Analysis.Math.Developers) d.reset();
}

}  // namespace zs
