/*
 * Counts signal points into a grid of time columns and value rows, and reduces the hits to one
 * histogram along a chosen axis, once for the full grid and once for a window. A signal first sets
 * the scale, which clears the counts if it changed, and its points are then counted. Changes to
 * window, axis or weight just mark projections invalid; the getters call BringUpToDate, which
 * rebuilds and recalculates what is stale. TAxisHist holds bins alone, while TFullHist also keeps
 * every cell, so it can project again along either axis.
 */
#include "analysis/histogram/AxisHist.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/Assert.h"
#include "common/NumericProcs.h"
#include "signal/DataBaseObj.h"
#include "signal/SignalObj.h"
#include "signal/SignalTypes.h"

namespace zs {

namespace {

// Clamped in double before rounding, so that a point far off the screen cannot overflow the round.
inline int ClampedRound(double x, double lo, double hi) { return NearestIntFast(std::clamp(x, lo, hi)); }

// The rows of the points of a record two at a time, as AddWaveform's own loop computes them (the same
// operations in the same order, so the same rounding): the row, or 0 for a point that counts nothing
// (absent, not a number, off the screen's columns, or outside the rows). Returns how many points it did;
// the rest are the caller's.
int RowsOfPoints(const double* in, const int32_t* col, int n, double mid, double k, double y0, int rowLo, int rowHi,
                 int32_t* rows) {
#if defined(__SSE2__)
    const __m128d vMid = _mm_set1_pd(mid), vK = _mm_set1_pd(k), vY0 = _mm_set1_pd(y0);
    const __m128d vLo = _mm_set1_pd(rowLo), vHi = _mm_set1_pd(rowHi), vAbsent = _mm_set1_pd(NoPointValue);
    const __m128d vMagic = _mm_set1_pd(kNearestIntMagic);
    const __m128i vTop = _mm_set1_epi32(kHistRows - 1), vNone = _mm_set1_epi32(-1), vZero = _mm_setzero_si128();
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_loadu_pd(in + i);
        // A row is the distance from the middle value times rows per unit, plus the middle row.
        // The division of work matters here: absent and NaN points still pass through the
        // arithmetic and are masked out at the end.
        __m128d r = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(v, vMid), vK), vY0);
        // Unordered compares are true for a NaN, the ordered one false: a NaN point counts nothing.
        const __m128d counts = _mm_and_pd(_mm_cmpneq_pd(v, vAbsent), _mm_cmpord_pd(r, r));
        // The mask turns a NaN into 0 before the clamp, so the conversion to integer below gets a
        // finite number in range.
        r = _mm_min_pd(_mm_max_pd(_mm_and_pd(r, counts), vLo), vHi);
        const __m128i row = _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(r, vMagic), vMagic));
        // The comparison gave two 64-bit masks, but rows and columns are 32-bit. Taking lanes 0
        // and 2 packs one half of each mask into the low two lanes, beside the row it belongs to.
        __m128i keep = _mm_shuffle_epi32(_mm_castpd_si128(counts), _MM_SHUFFLE(3, 3, 2, 0));
        // A column of -1 marks a point off the screen, so only columns greater than -1 stay.
        keep = _mm_and_si128(keep, _mm_cmpgt_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(col + i)), vNone));
        keep = _mm_and_si128(keep, _mm_cmpgt_epi32(row, vZero));
        // The and-not keeps a lane when its row is not above the top row. Together with the test
        // for rows above 0 this leaves rows 1 to kHistRows - 1.
        keep = _mm_andnot_si128(_mm_cmpgt_epi32(row, vTop), keep);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + i), _mm_and_si128(row, keep));
    }
    // This is an even number: with n = 7 the loop handles 6 points and the caller's scalar loop
    // does the last one.
    return i;
#else
    // Without SSE2 nothing is done here, and the caller's scalar loop takes every point.
    return 0;
#endif
}

}  // namespace

// Puts the corners in order and moves them onto the grid. Bottom becomes the smaller row and Top
// the larger, and row 0 is excluded because hits are counted from row 1. Left = 50 with Right =
// -10 becomes 0 to 50.
THistRect NormalizeHistRect(THistRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    r.Left = std::clamp(r.Left, 0, kHistColumns - 1);
    // The lower limit is the Left already clamped, so a rectangle wholly off the grid shrinks to
    // one column instead of turning inside out.
    r.Right = std::clamp(r.Right, r.Left, kHistColumns - 1);
    int lo = std::min(r.Top, r.Bottom), hi = std::max(r.Top, r.Bottom);
    lo = std::clamp(lo, 1, kHistRows - 1);
    hi = std::clamp(hi, lo, kHistRows - 1);
    r.Bottom = lo;
    r.Top = hi;
    return r;
}

// ---------------------------------------------------------------------------------------------------
TBinMoments BinMoments(const uint64_t* bins, int from, int to) {
    // Both ends of the range are included. Without hits the default result goes back, which avoids
    // dividing by zero. Example: 1 hit in bin 3 and 3 hits in bin 5 give a mean of 18 / 4 = 4.5
    // and a sigma of sqrt((2.25 + 0.75) / 4), about 0.87, with Min 3 and Max 5.
    TBinMoments r;
    for (int i = from; i <= to; ++i) r.Hits += bins[i];
    if (r.Hits == 0) return r;
    const double S = static_cast<double>(r.Hits);
    double m = 0;
    for (int i = from; i <= to; ++i)
        if (bins[i] > 0) m += static_cast<double>(i) * static_cast<double>(bins[i]);
    m /= S;
    double d = 0;
    // The limits start crossed, so the first occupied bin sets both. There is at least one, since
    // Hits is not zero here.
    int lo = to, hi = from;
    for (int i = from; i <= to; ++i) {
        const uint64_t c = bins[i];
        if (c == 0) continue;
        d += static_cast<double>(c) * (i - m) * (i - m);
        lo = std::min(lo, i);
        hi = std::max(hi, i);
    }
    r.Mean = m;
    r.Sigma = std::sqrt(d / S);
    r.Min = lo;
    r.Max = hi;
    return r;
}

// The full window is fixed here to all columns and to rows from 1 up. SetWindowHistogram changes
// only the hpWind rectangle.
TAxisHist::TAxisHist(THistAxis aHistAxis) {
    ZS_ASSERT(aHistAxis != haOff, "A histogram needs an axis");
    FHistAxis = aHistAxis;
    for (auto& h : FAxisHist) h.assign(kHistColumns, 0);
    FAxisHistValid[hpFull] = true;
    FWindLft[hpFull] = 0;
    FWindRght[hpFull] = kHistColumns - 1;
    FWindBot2[hpFull] = 1;
    FWindTop2[hpFull] = kHistRows - 1;
}

THistRect TAxisHist::Window(THistKind kind) const {
    return {FWindLft[kind], FWindTop2[kind], FWindRght[kind], FWindBot2[kind]};
}

// Sets the scale for the signal about to be added, so it has to run before its points. The
// source's own time step and start may differ between signals without harm, because they only
// place points on the grid. The five values passed through replace define the grid itself, and
// hits counted under another grid cannot be kept.
void TAxisHist::BeginAddingNewSignalOrStartNewHistogram(uint32_t NOfWfms, double aVertPosition, double aVolt_YDiv,
                                                        double aMidY_Value, double aLetfScrTime,
                                                        double aSSrcTimeByPoint, double aSSrcTime0,
                                                        double aSignalPointByDiv) {
    FHistSourceTime0 = aSSrcTime0;
    FHistSrcTime_Pnt = aSSrcTimeByPoint;
    bool changed = false;
    auto replace = [&changed](double& field, double v) {
        if (field != v) {
            field = v;
            changed = true;
        }
    };
    replace(FHistTime0, aLetfScrTime);
    // Time of one column: ten divisions spread over 4000 columns. A point step of 1 ns with 500
    // points per division gives 500 * 10 / 4000 = 1.25 ns.
    replace(FTimeByHistPoint, aSSrcTimeByPoint * aSignalPointByDiv * 10 / 4000);
    replace(FMidY_Value, aMidY_Value);
    replace(FVertPos, aVertPosition);
    // Rows per unit of value: 1024 rows over 8 divisions. At 1 V per division that is 128 rows per
    // volt.
    replace(FK_Volt, 1024 / (aVolt_YDiv * 8));
    // The row of the middle value. Position 0 gives row 512, and each unit of position moves it by
    // 128 rows, which is one division.
    F_Y_MidSignal = (FVertPos * 0.25 + 1) * 512;
    if (changed) ClearOldAndStartNewHistogramm();
    // Added after the possible clearing, which sets the count to zero, so the new signal is
    // included.
    FNWaveforms += NOfWfms;
}

// Converts a point to its cell and returns false if either coordinate is NaN. Coordinates off the
// grid are held just outside it, so the caller must still check them. With 1.25 ns columns
// starting at time 0, a point at 10 ns falls in column 8; 0.5 V above the middle at 128 rows per
// volt and middle row 512 falls in row 576.
bool TAxisHist::CellOf(int SignalX, double Value, int& column, int& row) const {
    const double c = ((SignalX * FHistSrcTime_Pnt + FHistSourceTime0) - FHistTime0) / FTimeByHistPoint;
    const double r = (Value - FMidY_Value) * FK_Volt + F_Y_MidSignal;
    if (std::isnan(c) || std::isnan(r)) return false;
    column = ClampedRound(c, -1, kHistColumns);
    row = ClampedRound(r, -1, kHistRows + 1);
    return true;
}

void TAxisHist::AddValue(int SignalX, uint32_t N, double Value) {
    // Both projections must be valid before the hit is added, so that they can be incremented in
    // step. Parameters are not needed for that.
    BringUpToDate(hpFull, false);
    if (Value == NoPointValue) return;
    int column = 0, row = 0;
    if (!CellOf(SignalX, Value, column, row)) return;
    if (column < 0 || column > kHistColumns - 1 || row < 1 || row > kHistRows - 1) return;
    const size_t bin = static_cast<size_t>(Bin(column, row));
    FNHits[hpFull] += N;
    FAxisHist[hpFull][bin] += N;
    if (InWindow(column, row)) {
        FAxisHist[hpWind][bin] += N;
        FNHits[hpWind] += N;
        // The window's parameters stay valid when the hit falls outside it, as its bins did not
        // change.
        FParamsValid[hpWind] = false;
    }
    FParamsValid[hpFull] = false;
}

void TAxisHist::SetWindowHistogram(const THistRect& WinRect) {
    // Normalizing first lets the same area given with swapped corners compare equal, which spares
    // a rebuild. The new window takes effect in the bins at the next BringUpToDate.
    const THistRect r = NormalizeHistRect(WinRect);
    if (r == Window(hpWind)) return;
    FWindLft[hpWind] = r.Left;
    FWindRght[hpWind] = r.Right;
    FWindTop2[hpWind] = static_cast<uint16_t>(r.Top);
    FWindBot2[hpWind] = static_cast<uint16_t>(r.Bottom);
    FAxisHistValid[hpWind] = false;
    FParamsValid[hpWind] = false;
}

// Copies the window's share from the full bins. No cells are kept at this level, so the cut is
// made along the histogram's own axis only; the other two sides of the rectangle play no part.
void TAxisHist::RebuildAxisHistogram(THistKind kind) {
    ZS_ASSERT(kind == hpWind && !FAxisHistValid[kind], "Only an invalid window projection is rebuilt");
    auto& w = FAxisHist[hpWind];
    std::fill(w.begin(), w.end(), 0);
    const int from = FHistAxis == haVertic ? FWindBot2[hpWind] : FWindLft[hpWind];
    const int to = FHistAxis == haVertic ? FWindTop2[hpWind] : FWindRght[hpWind];
    uint64_t sum = 0;
    for (int b = from; b <= to; ++b) {
        w[static_cast<size_t>(b)] = FAxisHist[hpFull][static_cast<size_t>(b)];
        sum += w[static_cast<size_t>(b)];
    }
    FNHits[hpWind] = sum;
    FAxisHistValid[hpWind] = true;
}

// Does the postponed work in order of dependence: full bins, window bins, then the parameters of
// the requested kind. The full projection comes first because the base class rebuilds the window
// from it. Callers that need only bins or counts pass false and skip the parameters.
void TAxisHist::BringUpToDate(THistKind kind, bool withParams) {
    if (!FAxisHistValid[hpFull]) {
        RebuildAxisHistogram(hpFull);
        // Rebuilding the full projection in TFullHist also refills the window bins, so neither set
        // of parameters holds any longer.
        FParamsValid = {false, false};
    }
    if (!FAxisHistValid[hpWind]) {
        RebuildAxisHistogram(hpWind);
        FParamsValid[hpWind] = false;
    }
    if (withParams && !FParamsValid[kind]) CalculateParameters(kind);
}

// Drops the hits but keeps the axis, the scale and the window. Empty bins agree with an empty
// histogram, so both projections are valid at once.
void TAxisHist::ClearOldAndStartNewHistogramm() {
    for (auto& h : FAxisHist) std::fill(h.begin(), h.end(), 0);
    FNHits = {0, 0};
    FNWaveforms = 0;
    FAxisHistValid = {true, true};
    FParamsValid = {false, false};
}

// Sums the bins themselves. With exponential weighting the window bins are scaled, so this sum can
// differ from FNHits, which counts hits.
uint64_t TAxisHist::BinSum(THistKind kind) const {
    uint64_t s = 0;
    const auto& h = FAxisHist[kind];
    for (int i = 0; i < BinCount(); ++i) s += h[static_cast<size_t>(i)];
    return s;
}

void TAxisHist::CalculateParameters(THistKind kind) {
    const int count = BinCount();
    const auto& h = FAxisHist[kind];
    // The limits start crossed, with the minimum at the bin count and the maximum at 0. An empty
    // histogram keeps these values, and the getters hand them out as they are.
    FMinOfValue2[kind] = static_cast<uint32_t>(count);
    FMaxOfValue2[kind] = 0;
    FExpectation[kind] = 0;
    FDispersion[kind] = 0;
    FMaxOfHits[kind] = 0;
    FPositionOfMaxOfHits[kind] = 0;
    for (int i = 0; i < count; ++i)
        if (h[static_cast<size_t>(i)] > FMaxOfHits[kind]) {
            FMaxOfHits[kind] = h[static_cast<size_t>(i)];
            FPositionOfMaxOfHits[kind] = static_cast<uint32_t>(i);
        }
    // Set before the early return, so that an empty histogram is not calculated again at each
    // request.
    FParamsValid[kind] = true;
    if (FMaxOfHits[kind] == 0) return;
    const TBinMoments m = BinMoments(h.data(), 0, count - 1);
    FExpectation[kind] = m.Mean;
    FDispersion[kind] = m.Sigma;
    FMinOfValue2[kind] = static_cast<uint32_t>(m.Min);
    FMaxOfValue2[kind] = static_cast<uint32_t>(m.Max);
    TwoPeakSearch(kind);
}

// Looks for a second peak besides the highest bin P. A candidate lies more than W bins from P and
// is rated by its height divided by the level of the valley between them. Example with W = 30: P =
// 100 has 1000 hits, bin 200 has 500 and all others 10. The valley level at bin 200 is 10, the
// rating is 50, and the peaks are 100 and 200.
void TAxisHist::TwoPeakSearch(THistKind kind) {
    FFirstPeakArg_Quants[kind] = FSecndPeakArg_Quants[kind] = -1;
    FFirstPeak_Hits[kind] = FSecndPeak_Hits[kind] = 0;
    FTwoPeaksFound[kind] = false;
    const int W = FHistAxis == haVertic ? 30 : 80;
    const int lo = static_cast<int>(FMinOfValue2[kind]), hi = static_cast<int>(FMaxOfValue2[kind]);
    // With so narrow a range no bin can lie more than W from P, so -1 and false remain as the
    // result.
    if (lo + W > hi) return;
    const auto& h = FAxisHist[kind];
    auto at = [&h](int i) { return static_cast<double>(h[static_cast<size_t>(i)]); };
    int P = lo;
    for (int i = lo; i <= hi; ++i)
        if (at(i) > at(P)) P = i;
    // The levels are at least 1, which keeps the division in visit away from zero when the valley
    // is empty.
    std::vector<double> e(static_cast<size_t>(hi + 1), 1.0);
    // Each level is the highest of the W bins next to i on the side of P. Starting at P - W - 1
    // makes that stretch end at P - 1, so the main peak does not raise the level.
    for (int i = P - W - 1; i >= lo; --i) {
        double m = 1;
        for (int k = i + 1; k <= i + W; ++k) m = std::max(m, at(k));
        e[static_cast<size_t>(i)] = m;
    }
    for (int i = P + W + 1; i <= hi; ++i) {
        double m = 1;
        for (int k = i - W; k <= i - 1; ++k) m = std::max(m, at(k));
        e[static_cast<size_t>(i)] = m;
    }
    // Going away from P, the level may only fall. Otherwise the rising flank of a wide second peak
    // would lift the level just before its own top and hide it; the running minimum remembers the
    // valley already crossed.
    double floor = std::numeric_limits<double>::infinity();
    for (int i = P - W - 1; i >= lo; --i)
        e[static_cast<size_t>(i)] = floor = std::min(floor, e[static_cast<size_t>(i)]);
    floor = std::numeric_limits<double>::infinity();
    for (int i = P + W + 1; i <= hi; ++i)
        e[static_cast<size_t>(i)] = floor = std::min(floor, e[static_cast<size_t>(i)]);
    double best = 1.0;
    int second = -1;
    auto visit = [&](int i) {
        const double ei = e[static_cast<size_t>(i)];
        // A bin that does not rise above the valley rates 0 and cannot be chosen.
        const double r = at(i) > ei ? at(i) / ei : 0;
        if (r > best) {
            best = r;
            second = i;
        }
    };
    for (int i = P - W - 1; i >= lo; --i) visit(i);
    for (int i = P + W + 1; i <= hi; ++i) visit(i);
    // The second peak must stand more than 10 percent above the valley, otherwise it is taken for
    // roughness of the main one.
    if (best <= 1.1 || second < 0) return;
    // The peaks are stored by position, not by height: the first is the one with the lower bin,
    // whichever of them is P.
    const int a = std::min(P, second), b = std::max(P, second);
    FTwoPeaksFound[kind] = true;
    FFirstPeakArg_Quants[kind] = a;
    FSecndPeakArg_Quants[kind] = b;
    FFirstPeak_Hits[kind] = h[static_cast<size_t>(a)];
    FSecndPeak_Hits[kind] = h[static_cast<size_t>(b)];
}

// Takes fractional bins too, such as a mean, and includes the offset of the axis.
double TAxisHist::BinToAbs(double b) const { return FHistAxis == haVertic ? RowToValue(b) : ColumnToTime(b); }
// A width is a difference, so only the scale applies and no offset. At 128 rows per volt, 64 rows
// are 0.5 V.
double TAxisHist::WidthToAbs(double w) const { return FHistAxis == haVertic ? w / FK_Volt : w * FTimeByHistPoint; }

// The getters bring the data up to date themselves and so may recalculate. The hit count needs
// valid bins only, while the others below also ask for the parameters.
uint64_t TAxisHist::GetN_Hits(THistKind AKind) {
    BringUpToDate(AKind, false);
    return FNHits[AKind];
}
uint64_t TAxisHist::GetMaxPeak_Hits(THistKind AKind) {
    BringUpToDate(AKind, true);
    return FMaxOfHits[AKind];
}
int TAxisHist::GetMinOfArg_Quantums(THistKind AKind) {
    BringUpToDate(AKind, true);
    return static_cast<int>(FMinOfValue2[AKind]);
}
int TAxisHist::GetMaxOfArg_Quantums(THistKind AKind) {
    BringUpToDate(AKind, true);
    return static_cast<int>(FMaxOfValue2[AKind]);
}
double TAxisHist::GetMinOfArg_Abs(THistKind AKind) { return BinToAbs(GetMinOfArg_Quantums(AKind)); }
double TAxisHist::GetMaxOfArg_Abs(THistKind AKind) { return BinToAbs(GetMaxOfArg_Quantums(AKind)); }
// The middle between the lowest and the highest occupied bin, however the hits are spread: limits
// of 100 and 140 give bin 120, converted to units.
double TAxisHist::GetMedianOfArg_Abs(THistKind AKind) {
    BringUpToDate(AKind, true);
    return BinToAbs((static_cast<double>(FMinOfValue2[AKind]) + FMaxOfValue2[AKind]) / 2);
}
double TAxisHist::GetAmplitudeOfArg_Abs(THistKind AKind) { return GetMaxOfArg_Abs(AKind) - GetMinOfArg_Abs(AKind); }
double TAxisHist::GetExpectat_Quantums(THistKind AKind) {
    BringUpToDate(AKind, true);
    return FExpectation[AKind];
}
double TAxisHist::GetExpectat_Abs(THistKind AKind) { return BinToAbs(GetExpectat_Quantums(AKind)); }
double TAxisHist::GetDispers_Quantums(THistKind AKind) {
    BringUpToDate(AKind, true);
    return FDispersion[AKind];
}
double TAxisHist::GetDispers_Abs(THistKind AKind) { return WidthToAbs(GetDispers_Quantums(AKind)); }

// Gives the percentage of the bin contents within n sigmas of the mean, ends included. With a mean
// of 500, a sigma of 10 and n = 2 it adds up bins 480 to 520. An empty histogram gives 0.
double TAxisHist::GetProbabilityInGateNSigma(double n, THistKind AKind) {
    BringUpToDate(AKind, true);
    const int count = BinCount();
    // The divisor has to come from the same bins as the sum below. FNHits would not match them
    // once weighting has scaled the window.
    const double S = static_cast<double>(BinSum(AKind));
    if (S == 0) return 0;
    const double m = FExpectation[AKind], d = FDispersion[AKind];
    const int lo = std::max(1, ClampedRound(m - n * d, -1, count + 1));
    const int hi = std::min(count - 1, ClampedRound(m + n * d, -1, count + 1));
    uint64_t s = 0;
    for (int i = lo; i <= hi; ++i) s += FAxisHist[AKind][static_cast<size_t>(i)];
    return 100.0 * static_cast<double>(s) / S;
}

double TAxisHist::GetMax_Max_Abs(THistKind AKind) {
    double a = 0, b = 0;
    return GetMax_Max_Abs(AKind, a, b);
}

// Returns the distance between the two peaks, or 0 if there are none. TopLeftValue is the peak
// with the higher bin number, BotRightValue the one with the lower.
double TAxisHist::GetMax_Max_Abs(THistKind AKind, double& TopLeftValue, double& BotRightValue) {
    BringUpToDate(AKind, true);
    TopLeftValue = BinToAbs(FSecndPeakArg_Quants[AKind]);
    BotRightValue = BinToAbs(FFirstPeakArg_Quants[AKind]);
    // Callers should check for 0 before using the two values: a search that found no second peak
    // leaves both at bin -1, which still converts to an ordinary looking number.
    if (!FTwoPeaksFound[AKind]) return 0;
    return WidthToAbs(std::abs(FFirstPeakArg_Quants[AKind] - FSecndPeakArg_Quants[AKind]));
}

bool TAxisHist::GetMax_Max_Details(THistKind AKind, int& FirstPeak, int& SecondPeak) {
    uint64_t a = 0, b = 0;
    return GetMax_Max_Details(AKind, FirstPeak, SecondPeak, a, b);
}

// Gives the peaks as bins, in order of position, with the hits in each. The result tells whether
// the bins mean anything.
bool TAxisHist::GetMax_Max_Details(THistKind AKind, int& FirstPeak, int& SecondPeak, uint64_t& FirstHits,
                                   uint64_t& SecondHits) {
    BringUpToDate(AKind, true);
    FirstPeak = FFirstPeakArg_Quants[AKind];
    SecondPeak = FSecndPeakArg_Quants[AKind];
    FirstHits = FFirstPeak_Hits[AKind];
    SecondHits = FSecndPeak_Hits[AKind];
    return FTwoPeaksFound[AKind];
}

double TAxisHist::GetRMSOfVertHist(THistKind AKind) {
    ZS_ASSERT(FHistAxis == haVertic, "????????   RMS only for Vertical Hist !!!!!!!!!!!");
    // The mean square equals the squared mean plus the squared deviation, so no second pass over
    // the bins is needed. A mean of 3 V and a deviation of 4 V give 5 V.
    const double m = GetExpectat_Abs(AKind), d = GetDispers_Abs(AKind);
    return std::sqrt(m * m + d * d);
}

double TAxisHist::GetAC_RMSOfVertHist(THistKind AKind) {
    ZS_ASSERT(FHistAxis == haVertic, "????????   RMS only for Vertical Hist !!!!!!!!!!!");
    // Leaving the mean out removes the constant part, and what remains is the deviation alone.
    return GetDispers_Abs(AKind);
}

uint64_t TAxisHist::GetHistPointInWindow(int index, THistKind aKind) {
    // Parameters are requested although none is read, because TFullHist writes the weighted window
    // bins while calculating them. With false the bins could lag behind the hits. The same holds
    // for both GetHistogram methods.
    BringUpToDate(aKind, true);
    // On the vertical axis the edge rows 1 and kHistRows - 1 read as 0. With FWithOverflow those
    // rows also collect the points beyond the screen.
    const bool inside =
        FHistAxis == haVertic ? index >= 2 && index <= kHistRows - 2 : index >= 0 && index < kHistColumns;
    return inside ? FAxisHist[aKind][static_cast<size_t>(index)] : 0;
}

int TAxisHist::GetHistogram(std::span<uint64_t> H, THistKind AKind) {
    BringUpToDate(AKind, true);
    // A short buffer gets the first bins only, and a longer one keeps its tail unchanged. The
    // result is the number written.
    const int n = std::min(BinCount(), static_cast<int>(H.size()));
    std::copy_n(FAxisHist[AKind].begin(), n, H.begin());
    return n;
}

// As above for 32-bit buffers, but a bin above kMaxCellCount is stored as kMaxCellCount, so a
// large count does not wrap to a small one.
int TAxisHist::GetHistogram(std::span<uint32_t> H, THistKind AKind) {
    BringUpToDate(AKind, true);
    const int n = std::min(BinCount(), static_cast<int>(H.size()));
    for (int i = 0; i < n; ++i)
        H[static_cast<size_t>(i)] =
            static_cast<uint32_t>(std::min<uint64_t>(FAxisHist[AKind][static_cast<size_t>(i)], kMaxCellCount));
    return n;
}

// ---------------------------------------------------------------------------------------------------
TFullHist::TFullHist()
    : TAxisHist(haVertic),
      FExpHist(kHistColumns, 0.0),
      FHistArray(static_cast<size_t>(kHistColumns) * kHistRows, 0),
      FMasterArray(static_cast<size_t>(kBlockColumns) * kBlockRows, 0),
      FColumnMask(kHistColumns, 0),
      FRowMask(kHistRows, 0) {
    // RunningSums does not let the list grow beyond this size, so adding an entry does not move
    // the others.
    FRunning.reserve(kMaxRunningSums);
}

// The cells do not depend on the axis, so no hit is lost: both projections are marked invalid and
// built from the cells along the new axis when next needed.
void TFullHist::SetAxis(THistAxis aAxis) {
    ZS_ASSERT(aAxis != haOff, "A histogram needs an axis");
    if (aAxis == FHistAxis) return;
    FHistAxis = aAxis;
    FAxisHistValid = {false, false};
    FParamsValid = {false, false};
}

void TFullHist::SetWeightOfExponential(int AWeight) {
    if (AWeight == FWeight) return;
    FWeight = AWeight;
    // Only the window is weighted, so the full projection stays valid. The rebuild starts again
    // from the plain cell counts and drops the fading done so far.
    FAxisHistValid[hpWind] = false;
    FParamsValid[hpWind] = false;
}

void TFullHist::ClearOldAndStartNewHistogramm() {
    TAxisHist::ClearOldAndStartNewHistogramm();
    FRunning.clear();
    // The masks must go together with the sums. A bit left behind would make AddWaveform count
    // into a sum that does not exist or that covers another band. Pointers handed out by
    // RunningSums end here as well.
    std::fill(FColumnMask.begin(), FColumnMask.end(), 0);
    std::fill(FRowMask.begin(), FRowMask.end(), 0);
    std::fill(FHistArray.begin(), FHistArray.end(), 0);
    std::fill(FMasterArray.begin(), FMasterArray.end(), 0);
    std::fill(FExpHist.begin(), FExpHist.end(), 0.0);
}

void TFullHist::AddValue(int SignalX, uint32_t N, double Value) {
    BringUpToDate(hpFull, false);
    if (Value == NoPointValue) return;
    int column = 0, row = 0;
    if (!CellOf(SignalX, Value, column, row)) return;
    // With overflow on, a value above or below the screen counts in the nearest edge row. Columns
    // are not moved in this way, so a point off the screen in time is dropped.
    if (FWithOverflow) row = std::clamp(row, 1, kHistRows - 1);
    if (column < 0 || column > kHistColumns - 1 || row < 1 || row > kHistRows - 1) return;
    AddHits(column, row, N);
    FParamsValid = {false, false};
}

// Counts a whole record in three passes: the column of each point from a kept table, then the row
// of each point, then the hits. The scale must already be set, as the columns and rows are
// computed from it.
void TFullHist::AddWaveform(std::span<const double> values) {
    BringUpToDate(hpFull, false);
    const int n = static_cast<int>(values.size());
    // These four values and the index fully decide a point's column, so the table serves record
    // after record until one of them changes.
    const std::array<double, 4> key{FHistSrcTime_Pnt, FHistSourceTime0, FHistTime0, FTimeByHistPoint};
    if (key != FColumnKey || static_cast<int>(FColumnOfPoint.size()) < n) {
        if (static_cast<int>(FColumnOfPoint.size()) < n) FColumnOfPoint.resize(static_cast<size_t>(n));
        // The whole table is filled, not just the first n entries, since the key vouches for all
        // of it. If a short record changed the key and left older entries behind it, the next long
        // record would use them.
        for (int i = 0; i < static_cast<int>(FColumnOfPoint.size()); ++i) {
            // The column as CellOf computes it, in the same order of operations.
            const double c = ((i * FHistSrcTime_Pnt + FHistSourceTime0) - FHistTime0) / FTimeByHistPoint;
            const int column = std::isnan(c) ? -1 : ClampedRound(c, -1, kHistColumns);
            // Points off either side get the same mark, -1.
            FColumnOfPoint[static_cast<size_t>(i)] = column > kHistColumns - 1 ? -1 : column;
        }
        FColumnKey = key;
    }
    // The limits decide what becomes of a value off the screen. With overflow they are the edge
    // rows, so the point is counted there; without it they lie outside the rows, and the point is
    // dropped.
    const int rowLo = FWithOverflow ? 1 : -1, rowHi = FWithOverflow ? kHistRows - 1 : kHistRows + 1;
    const double mid = FMidY_Value, k = FK_Volt, y0 = F_Y_MidSignal;
    // The loops work on locals (the count's own copies): the stores into the arrays would otherwise make
    // the compiler read every field again for each point.
    const int32_t* col = FColumnOfPoint.data();
    const double* in = values.data();
    uint32_t* cells = FHistArray.data();
    uint8_t* master = FMasterArray.data();
    uint64_t* fullBins = FAxisHist[hpFull].data();
    uint64_t* windBins = FAxisHist[hpWind].data();
    double* expBins = FExpHist.data();
    const bool vert = FHistAxis == haVertic, expo = FWeight > 0, running = !FRunning.empty();
    const uint32_t* columnMask = FColumnMask.data();
    const uint32_t* rowMask = FRowMask.data();
    // Entries without a running sum stay null. They are not touched, because a mask has bits only
    // for sums that exist.
    std::array<uint64_t*, kMaxRunningSums> sumsOf{};
    for (size_t k = 0; k < FRunning.size(); ++k) sumsOf[k] = FRunning[k].Sums.data();
    const int wl = FWindLft[hpWind], wr = FWindRght[hpWind], wb = FWindBot2[hpWind], wt = FWindTop2[hpWind];
    uint64_t nFull = 0, nWind = 0;
    // The rows first (0 for a point that counts nothing): the cells of a noisy record lie rows apart
    // and are asked for some points ahead of their count, which would otherwise wait for each one.
    if (FRowOfPoint.size() < static_cast<size_t>(n)) FRowOfPoint.resize(static_cast<size_t>(n));
    int32_t* rows = FRowOfPoint.data();
    const int vectored = RowsOfPoints(in, col, n, mid, k, y0, rowLo, rowHi, rows);
    // Does the points the vector loop left over, by the same rules.
    for (int i = vectored; i < n; ++i) {
        const double v = in[i];
        const double r = (v - mid) * k + y0;
        int row = 0;
        if (v != NoPointValue && col[i] >= 0 && !std::isnan(r)) {
            row = ClampedRound(r, rowLo, rowHi);
            if (row > kHistRows - 1) row = 0;
        }
        // Row 0 can serve as the mark for no hit because counted rows start at 1.
        rows[i] = row < 1 ? 0 : row;
    }
    constexpr int kAhead = 12;
    // One loop for each kind of histogram, so that a point asks no question its histogram settles once.
    const auto count = [=, &nFull, &nWind]<bool Running, bool Exponential>() {
        uint64_t full = 0, wind = 0;
        for (int i = 0; i < n; ++i) {
            // The row is tested before the index is formed, as the column may be -1 where the row
            // is 0.
            if (i + kAhead < n && rows[i + kAhead] > 0)
                __builtin_prefetch(cells + Index(col[i + kAhead], rows[i + kAhead]), 1);
            const int row = rows[i];
            if (row == 0) continue;
            const int column = col[i];
            uint32_t& cell = cells[Index(column, row)];
            // The first hit in a cell flags its block of 8 by 8 cells, so that ForEachHit visits
            // it: column 20 and row 45 belong to block 2, 5. The test needs the cell's value from
            // before the increment.
            if (cell == 0) master[static_cast<size_t>(column >> 3) * kBlockRows + static_cast<size_t>(row >> 3)] = 1;
            const bool gains = cell != kMaxCellCount;  // a full cell stays full
            // Adds 1 or 0, so a cell at its limit does not wrap round to 0 and look empty.
            cell += gains;
            if constexpr (Running) {
                // The running sums grow only when the cell does, which keeps them equal to the sum
                // of the cells they cover.
                if (gains) {
                    // Visits the set bits from the lowest up: ctz gives the number of the sum, and
                    // m & (m - 1) removes that bit. A mask of binary 101 adds to sums 0 and 2.
                    for (uint32_t m = columnMask[column]; m; m &= m - 1) sumsOf[__builtin_ctz(m)][row] += 1;
                    for (uint32_t m = rowMask[row]; m; m &= m - 1) sumsOf[__builtin_ctz(m)][column] += 1;
                }
            }
            const size_t bin = static_cast<size_t>(vert ? row : column);
            ++full;
            ++fullBins[bin];
            if (column >= wl && column <= wr && row >= wb && row <= wt) {
                ++wind;
                // Weighted hits go into the fractional bins. The window bins are written from
                // those in ApplyExponentialWeighting.
                if constexpr (Exponential)
                    expBins[bin] += 1;
                else
                    ++windBins[bin];
            }
        }
        nFull += full;
        nWind += wind;
    };
    if (running)
        expo ? count.template operator()<true, true>() : count.template operator()<true, false>();
    else
        expo ? count.template operator()<false, true>() : count.template operator()<false, false>();
    FNHits[hpFull] += nFull;
    FNHits[hpWind] += nWind;
    FParamsValid = {false, false};
}

// Sets the scale from the source, then counts its points. A database source already holds counts
// in cells, while a waveform has one value per point.
void TFullHist::AddNewSignal(const TCustomSignalObj& source) {
    BeginAddingNewSignalOrStartNewHistogram(
        1, source.SmartVertPosition(), source.VoltByDivZoom(), source.SmartVertOffset(), source.Time_LeftScreen_Aux(),
        source.ArgNaTchkAux(), source.GetAuxTimeOf_PointOfSignal(0), source.KolPointsByDivAbs());
    if (const auto* db = dynamic_cast<const TDataBaseObj*>(&source)) {
        BringUpToDate(hpFull, false);
        const int points = db->PointCount();
        for (int i = 0; i < points; ++i) {
            const uint32_t* col = db->Column(i);
            // Each occupied row is added as one value with its count as the weight, and passes
            // through the same scaling as a measured point.
            for (int r = 0; r < kHistRows; ++r)
                if (col[r] != 0) AddValue(i, col[r], db->GetVoltOf_Y_MarkerZoom(r));
        }
        // A negative count is raised to 0 first, since the cast would turn -1 into a huge number.
        Set_DB_NWfms(static_cast<uint32_t>(std::max(db->GetSignalsCount(), 0)));
        return;
    }
    const auto* sig = dynamic_cast<const TSignalObj*>(&source);
    ZS_ASSERT(sig != nullptr, "Only a waveform or the database feeds a histogram");
    // The record as it is shown, then all of it at once: a point costs no call of its own.
    const int n = std::max(sig->KolPointsZoom(), 0);
    // If the signal can hand out its shown points directly they are counted in place; otherwise
    // they are gathered one by one into a buffer that is kept for the next record.
    if (const double* shown = sig->ShownPointsAsStored(n)) {
        AddWaveform(std::span<const double>(shown, static_cast<size_t>(n)));
        return;
    }
    FShownValues.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) FShownValues[static_cast<size_t>(i)] = sig->GetZoomPointValue(i);
    AddWaveform(std::span<const double>(FShownValues.data(), static_cast<size_t>(n)));
}

// Gives the hits of a band summed across it: by row for columns from to to, or by column for a
// band of rows. The first request scans the cells, and AddWaveform then keeps the sums current.
// The pointer holds until the entry is given to another band or the histogram is cleared.
const uint64_t* TFullHist::RunningSums(bool vertical, int from, int to) {
    ++FRunningClock;
    for (TRunningSums& r : FRunning)
        if (r.Vertical == vertical && r.From == from && r.To == to) {
            r.LastUse = FRunningClock;
            return r.Sums.data();
        }
    TRunningSums* slot = nullptr;
    if (FRunning.size() < kMaxRunningSums) {
        slot = &FRunning.emplace_back();
    } else {
        // When the list is full, the entry unused for longest is given up.
        slot = &*std::min_element(FRunning.begin(), FRunning.end(),
                                  [](const TRunningSums& a, const TRunningSums& b) { return a.LastUse < b.LastUse; });
        // The old bits must go before From and To are overwritten, because SetRunningMask finds
        // them by the old band.
        SetRunningMask(static_cast<size_t>(slot - FRunning.data()), false);
    }
    slot->Vertical = vertical;
    slot->From = from;
    slot->To = to;
    slot->LastUse = FRunningClock;
    slot->Sums.assign(vertical ? kHistRows : kHistColumns, 0);
    const THistRect r = vertical ? THistRect{.Left = from, .Top = kHistRows - 1, .Right = to, .Bottom = 0}
                                 : THistRect{.Left = 0, .Top = to, .Right = kHistColumns - 1, .Bottom = from};
    uint64_t* sums = slot->Sums.data();
    ForEachHit(r, [&](int c, int row, uint32_t h) { sums[vertical ? row : c] += h; });
    // Switched on only after the scan has filled the sums with the hits already counted.
    SetRunningMask(static_cast<size_t>(slot - FRunning.data()), true);
    return sums;
}

// Bit k of a column's or row's mask says that running sum k covers it, so the number of sums
// cannot exceed the 32 bits of a mask. Bits of other sums are left alone.
void TFullHist::SetRunningMask(size_t k, bool on) {
    const TRunningSums& r = FRunning[k];
    std::vector<uint32_t>& mask = r.Vertical ? FColumnMask : FRowMask;
    const uint32_t bit = uint32_t{1} << k;
    for (int i = std::max(r.From, 0); i <= r.To && i < static_cast<int>(mask.size()); ++i)
        mask[static_cast<size_t>(i)] = on ? mask[static_cast<size_t>(i)] | bit : mask[static_cast<size_t>(i)] & ~bit;
}

template <class F>
void TFullHist::ForEachHit(const THistRect& r, F&& f) const {
    // Walks the rectangle block by block and skips blocks without hits, which saves most of the
    // reading on a sparse grid. The rectangle must already lie on the grid. Cells therefore arrive
    // in block order, not column by column.
    for (int bc = r.Left >> 3; bc <= r.Right >> 3; ++bc)
        for (int br = r.Bottom >> 3; br <= r.Top >> 3; ++br) {
            if (!FMasterArray[static_cast<size_t>(bc) * kBlockRows + static_cast<size_t>(br)]) continue;
            // Cuts the block to the rectangle: columns 10 to 20 take 10 to 15 from block 1 and 16
            // to 20 from block 2.
            const int c0 = std::max(r.Left, bc * 8), c1 = std::min(r.Right, bc * 8 + 7);
            const int r0 = std::max(r.Bottom, br * 8), r1 = std::min(r.Top, br * 8 + 7);
            for (int c = c0; c <= c1; ++c)
                for (int row = r0; row <= r1; ++row) {
                    const uint32_t h = FHistArray[Index(c, row)];
                    if (h) f(c, row, h);
                }
        }
}

// Projects the cells onto the axis. A full rebuild fills the window in the same scan, so
// BringUpToDate finds the window valid afterwards and does not scan again.
void TFullHist::RebuildAxisHistogram(THistKind kind) {
    ZS_ASSERT(!FAxisHistValid[kind], "A valid projection is not rebuilt");
    const bool full = kind == hpFull;
    if (full) {
        std::fill(FAxisHist[hpFull].begin(), FAxisHist[hpFull].end(), 0);
        FNHits[hpFull] = 0;
        FAxisHistValid[hpFull] = true;
    }
    std::fill(FAxisHist[hpWind].begin(), FAxisHist[hpWind].end(), 0);
    FNHits[hpWind] = 0;
    std::fill(FExpHist.begin(), FExpHist.end(), 0.0);
    FAxisHistValid[hpWind] = true;
    const THistRect scan = full ? Window(hpFull) : Window(hpWind);
    auto& fp = FAxisHist[hpFull];
    auto& wp = FAxisHist[hpWind];
    ForEachHit(scan, [&](int c, int r, uint32_t h) {
        const size_t bin = static_cast<size_t>(Bin(c, r));
        if (full) {
            fp[bin] += h;
            FNHits[hpFull] += h;
        }
        // A scan for the window alone covers just its cells, so the test is needed only when the
        // whole grid is read.
        if (!full || InWindow(c, r)) {
            wp[bin] += h;
            FNHits[hpWind] += h;
        }
    });
    if (FWeight > 0) {
        const int n = FHistAxis == haVertic ? kHistRows : kHistColumns - 1;
        for (int i = 0; i < n; ++i) FExpHist[static_cast<size_t>(i)] = static_cast<double>(wp[static_cast<size_t>(i)]);
    }
}

// Makes old hits fade. When the highest bin exceeds FWeight, all bins are scaled to bring it back
// to FWeight. With a weight of 100, a bin of 100 that gains 25 hits reaches 125 and is scaled by
// 0.8: the old hits now count 80 and the new ones 20. This happens when window parameters are
// calculated, not at each hit.
void TFullHist::ApplyExponentialWeighting() {
    const int n = FHistAxis == haVertic ? kHistRows : kHistColumns - 1;
    double M = 0;
    for (int i = 0; i < n; ++i) M = std::max(M, FExpHist[static_cast<size_t>(i)]);
    // The weight is positive when this is called, so empty bins, with M = 0, do not reach the
    // division.
    if (FWeight < M) {
        const double f = FWeight / M;
        for (int i = 0; i < n; ++i) FExpHist[static_cast<size_t>(i)] *= f;
    }
    auto& wp = FAxisHist[hpWind];
    // Adding 0.49 rounds nearly every fraction up, so a faded bin stays visible for longer: 0.02
    // becomes 1, 0.005 becomes 0 and 3.0 stays 3.
    for (int i = 0; i < n; ++i)
        wp[static_cast<size_t>(i)] = static_cast<uint64_t>(NearestIntFast(FExpHist[static_cast<size_t>(i)] + 0.49));
}

void TFullHist::CalculateParameters(THistKind kind) {
    // The weighting comes first, so that the parameters describe the weighted bins the getters
    // return.
    if (kind == hpWind && FWeight > 0) ApplyExponentialWeighting();
    TAxisHist::CalculateParameters(kind);
}

// Finds where the extreme occupied bin was hit, as a position on the other axis: the leftmost
// column for a vertical histogram, the lowest row for a horizontal one. Returns -1 if the
// projection is empty.
int TFullHist::PositionInWindow(THistKind AKind, bool highest) {
    BringUpToDate(AKind, true);
    if (FMaxOfHits[AKind] == 0) return -1;
    const THistRect w = Window(AKind);
    const int bin = static_cast<int>(highest ? FMaxOfValue2[AKind] : FMinOfValue2[AKind]);
    if (FHistAxis == haVertic) {
        for (int c = w.Left; c <= w.Right; ++c)
            if (FHistArray[Index(c, bin)]) return c;
    } else {
        for (int r = w.Bottom; r <= w.Top; ++r)
            if (FHistArray[Index(bin, r)]) return r;
    }
    return -1;
}

int TFullHist::GetPozitionOfMaxInQuantums(THistKind AKind) { return PositionInWindow(AKind, true); }
int TFullHist::GetPozitionOfMinInQuantums(THistKind AKind) { return PositionInWindow(AKind, false); }

// Sums columns xb to xe into p by row and returns the total. Negative results are errors: -2 for
// the columns, -3 for the rows, -1 for the buffer. Note that ye stands before yb in the arguments.
int64_t TFullHist::Get_Vert_Hist(int xb, int xe, int ye, int yb, int count, std::span<uint64_t> p) const {
    if (xb < 0 || xe < xb || xe > kHistColumns - 1) return -2;
    if (yb < 0 || ye < yb || ye > kHistRows - 1) return -3;
    // count is the last index of p, not its size, so p needs count + 1 elements, and enough of
    // them for every row number.
    if (count < kHistRows - 1 || count > 2147483646 || p.size() <= static_cast<size_t>(count)) return -1;
    std::fill_n(p.begin(), static_cast<size_t>(count) + 1, 0);
    uint64_t total = 0;
    for (int c = xb; c <= xe; ++c)
        for (int r = yb; r <= ye; ++r) {
            const uint32_t h = FHistArray[Index(c, r)];
            p[static_cast<size_t>(r)] += h;
            total += h;
        }
    return static_cast<int64_t>(total);
}

bool TFullHist::Get_Vert_Hist_Condenced(int xb, int xe, int a, std::span<uint64_t> values) const {
    if (a < 1 || xb < 0 || xe < xb || xe > kHistColumns - 1) return false;
    // Rounded up so that the last rows get a bucket of their own: 10 rows with a = 4 would need
    // (10 + 3) / 4 = 3 buckets. Nothing is written if the buffer is too short.
    const size_t buckets = static_cast<size_t>((kHistRows + a - 1) / a);
    if (values.size() < buckets) return false;
    std::fill_n(values.begin(), buckets, 0);
    for (int c = xb; c <= xe; ++c)
        for (int r = 0; r < kHistRows; ++r) values[static_cast<size_t>(r / a)] += FHistArray[Index(c, r)];
    return true;
}

// ---------------------------------------------------------------------------------------------------
uint64_t T_XY_Hist::CountMiddleRectValue_Quants(THistRect Region, double& MidX, double& MidY) {
    // Finds the centre of gravity of the hits in the region, in fractional columns and rows, and
    // returns their number. Hits are gathered by column first, and each column then counts with
    // its total as the weight.
    const THistRect r = NormalizeHistRect(Region);
    double sumX = 0, sumY = 0;
    uint64_t total = 0;
    for (int c = r.Left; c <= r.Right; ++c) {
        uint64_t colTotal = 0;
        double colRows = 0;
        for (int row = r.Bottom; row <= r.Top; ++row) {
            if (!BlockUsed(c, row)) {
                // Jumps to the last row of the empty block, and the loop's increment enters the
                // next one: row 18 becomes 23, then 24.
                row |= 7;
                continue;
            }
            const uint32_t h = FHistArray[Index(c, row)];
            colTotal += h;
            colRows += static_cast<double>(h) * row;
        }
        if (colTotal == 0) continue;
        const double colMean = colRows / static_cast<double>(colTotal);
        sumX += static_cast<double>(colTotal) * c;
        sumY += static_cast<double>(colTotal) * colMean;
        total += colTotal;
    }
    if (total > 0) {
        MidX = sumX / static_cast<double>(total);
        MidY = sumY / static_cast<double>(total);
    } else {
        // Without hits X is the middle of the region, and Y is -1, which is not a counted row.
        MidX = (r.Left + r.Right) / 2.0;
        MidY = -1;
    }
    return total;
}

uint64_t T_XY_Hist::CountMiddleRectValue_Abs(THistRect Region, double& AbsX, double& AbsY) {
    double x = 0, y = 0;
    const uint64_t total = CountMiddleRectValue_Quants(Region, x, y);
    AbsX = ColumnToTime(x);
    // Row -1 would convert to an ordinary value, so an empty region is reported as NoPointValue
    // instead. AbsX is still the time at the middle of the region.
    AbsY = total > 0 ? RowToValue(y) : NoPointValue;
    return total;
}

}  // namespace zs
