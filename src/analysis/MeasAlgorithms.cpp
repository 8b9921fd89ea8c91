/*
 * Computes the values of the measurement parameters (periods, widths, edge times, amplitudes,
 * cycle averages, delays, phase, gain) and the trend functions drawn from edge timings.
 * CalcMeasParameter checks that the source's levels are usable, and CalcParameterValue then builds
 * a TMeasSourceView, a snapshot of points, thresholds and margins, and hands it to the routine for
 * the parameter's group. The timing routines rest on WalkEdge, whose stopping point is passed on
 * as the next start, so searches have to run in waveform order. Positions are fractional point
 * indices until they are multiplied by Dt or passed to TimeOfPoint. Trends take a separate path:
 * BuildEdgeTable must have filled the edge table for the source before FillTrendFunction reads it.
 */
#include "analysis/MeasAlgorithms.h"

#include <algorithm>
#include <cmath>

#include "analysis/MeasInternal.h"
#include "analysis/MeasLevels.h"
#include "common/NumericProcs.h"
#include "framework/ValueText.h"

namespace zs {

using namespace meas;

namespace {

// Crossings are point indices, so a negative number can stand for none. Callers test for "<= 0"
// rather than for this exact value, while the edge table does compare with -1.
constexpr double kNotFound = -1;

// Reads the points through the fastest path the signal allows; the search loops are instantiated for
// both, so that the plain-waveform case is a tight loop over the stored points.
struct TRawPoints {
    // There is no bounds check here, so callers keep i within 0..Count - 1. The pointer already
    // includes the offset of the current segment.
    const double* P;
    double operator()(int32_t i) const { return P[i]; }
};
struct TSignalPoints {
    const TSignalObj* S;
    double operator()(int32_t i) const { return S->GetZoomPointValue(i); }
};

// Passes f one of two reader types, so f has to be a generic callable that returns the same type
// for both. A null Raw selects the converting reader.
template <class F>
decltype(auto) WithPoints(const TMeasSourceView& v, F&& f) {
    if (v.Raw) return f(TRawPoints{v.Raw});
    return f(TSignalPoints{v.Sig});
}

// The last index a search may read: the end of the record for the edge table, the right margin for
// parameters. With no points it is -1, so a search starting at 0 ends at once.
int32_t SearchLimit(const TMeasSourceView& v, bool whole) {
    return whole ? v.Count - 1 : std::min(v.Right, v.Count - 1);
}

// The fractional index where the threshold lies between point k - 1 and point k.
double CrossingPoint(const TMeasSourceView& v, int32_t k, double level) {
    // Linear interpolation backwards from point k. With k = 10, values 1 at point 9 and 3 at point
    // 10 and a level of 2, the result is 10 - (3 - 2) / (3 - 1) = 9.5. Equal values would divide
    // by zero, so the midpoint is taken instead.
    const double a = v.Value(k), b = v.Value(k - 1);
    if (a == b) return k - 0.5;
    return k - (a - level) / (a - b);
}

// One walk over an edge from i on: arms at a valid point on the far side of the band, then records
// for each of the K thresholds the first point past it since the last return beyond the band, and
// stops at the first point beyond the band's other side. Returns where it stopped (past L when the
// edge did not end within L).
template <bool Rising, int K, class P>
int32_t WalkEdge(const P& pt, int32_t i, int32_t L, double lo, double up, const double (&t)[K], int32_t (&rec)[K]) {
    for (int k = 0; k < K; ++k) rec[k] = -1;
    // The tests are ordered so that a point far from the thresholds costs one comparison; a missing
    // point (the lowest value there is) is sorted out where it could count.
    if constexpr (Rising) {
        for (; i <= L; ++i) {
            const double x = pt(i);
            if (x <= lo && x != NoPointValue) break;
        }
        // This loop starts on the arming point itself, which merely clears rec again. With lo = 1,
        // up = 3, a threshold of 2 and the points 0, 2.2, 0.5, 2.5, 3.1, index 1 is recorded,
        // dropped at index 2, replaced by 3, and the walk stops at 4. Noise inside the band
        // therefore yields one crossing per edge.
        for (; i <= L; ++i) {
            const double x = pt(i);
            if (x <= lo) {
                // A missing point also compares as below the band, but it says nothing about the
                // signal, so it must not discard a crossing already recorded.
                if (x != NoPointValue)
                    for (int k = 0; k < K; ++k) rec[k] = -1;  // back below the band: a later crossing counts
                continue;
            }
            for (int k = 0; k < K; ++k)
                if (rec[k] < 0 && x >= t[k]) rec[k] = i;
            if (x >= up) break;
        }
    } else {
        for (; i <= L; ++i) {
            const double x = pt(i);
            if (x >= up && x != NoPointValue) break;
        }
        // The arming point needs no second look. If nothing armed, i is already past L and the
        // extra step keeps it there, which is what callers test for.
        for (++i; i <= L; ++i) {
            const double x = pt(i);
            // No test for a missing point is needed in this branch, because the lowest value
            // cannot reach the upper threshold.
            if (x >= up) {
                for (int k = 0; k < K; ++k) rec[k] = -1;
                continue;
            }
            // Without this test a gap would look like a fall below all thresholds and end the edge
            // at the wrong place.
            if (x == NoPointValue) continue;
            for (int k = 0; k < K; ++k)
                if (rec[k] < 0 && x <= t[k]) rec[k] = i;
            if (x <= lo) break;
        }
    }
    return i;
}

// pos is both input and output: the search starts there and leaves it where the walk stopped.
// After a rising edge that is a point at or above Upper, which arms a falling search immediately,
// so alternating calls step from edge to edge. A further search in the same direction must first
// see the signal return across the band.
template <bool Rising, class P>
double FindCrossingWith(const TMeasSourceView& v, const P& pt, int32_t& pos, TPorog thr, int& levelQ, int& xq,
                        bool whole) {
    const int32_t L = SearchLimit(v, whole);
    if (pos < 0) pos = 0;
    if (pos > L) return kNotFound;
    if (!v.BandOk) return kNotFound;
    // levelQ is set as soon as a search is possible, even if it then finds nothing, whereas xq
    // changes only with a crossing above index 0. Callers have to judge success by the returned
    // index.
    levelQ = v.ThrQ[thr];
    const double t[1] = {v.Thr[thr]};
    int32_t rec[1];
    pos = WalkEdge<Rising>(pt, pos, L, v.Thr[prgLower], v.Thr[prgUpper], t, rec);
    // A threshold passed on an edge that does not reach the other side of the band before L is not
    // counted, although it was recorded.
    if (pos > L || rec[0] < 0) return kNotFound;
    const double c = CrossingPoint(v, rec[0], t[0]);
    if (c > 0) xq = v.XQuantOfPoint(c);
    return c;
}

// The crossings of two thresholds of the same edge, searched from the same position: both searches
// arm at the same point and stop at the same point, so one walk finds both.
template <bool Rising, class P>
bool FindEdgePairWith(const TMeasSourceView& v, const P& pt, int32_t& pos, TPorog thrA, TPorog thrB, double& a,
                      double& b) {
    // Both results are reset first, so a caller that ignores the returned bool still sees "not
    // found" in a and b.
    const int32_t L = SearchLimit(v, false);
    a = b = kNotFound;
    if (pos < 0) pos = 0;
    if (pos > L || !v.BandOk) return false;
    const double t[2] = {v.Thr[thrA], v.Thr[thrB]};
    int32_t rec[2];
    pos = WalkEdge<Rising>(pt, pos, L, v.Thr[prgLower], v.Thr[prgUpper], t, rec);
    if (pos > L) return false;
    if (rec[0] >= 0) a = CrossingPoint(v, rec[0], t[0]);
    if (rec[1] >= 0) b = CrossingPoint(v, rec[1], t[1]);
    return true;
}

// The label at a crossing.
void PlaceAt(TMeasAnnLabel& l, int levelQ, int xq) {
    l.QuantY = levelQ;
    l.QuantX = xq;
}

// A count of 3 gives "text (3)"; for 0 or 1 the text stays as it is.
std::string WithCount(const std::string& text, int count) {
    return count > 1 ? text + " (" + std::to_string(count) + ")" : text;
}

// ---- amplitude parameters over the points between the margins ----
struct TSum {
    double Sum = 0;
    int64_t N = 0;
};

// The sum of g over the valid points a..b, in four interleaved partial sums so that the additions do
// not wait on each other.
template <class P, class G>
TSum SumOver(const P& pt, int32_t a, int32_t b, const G& g) {
    double s[4] = {0, 0, 0, 0};
    int64_t n[4] = {0, 0, 0, 0};
    int32_t i = a;
    // For a = 0 and b = 9 this loop takes points 0..3 and 4..7, and the loop after it adds 8 and 9
    // to the first partial sum. The order of the additions differs from a plain left-to-right sum,
    // so the last digits may differ too.
    for (; i + 3 <= b; i += 4) {
        for (int j = 0; j < 4; ++j) {
            const double x = pt(i + j);
            const bool valid = x != NoPointValue;
            // g is not called for a missing point: its extreme value could overflow when squared
            // and spoil the whole sum.
            s[j] += valid ? g(x) : 0.0;
            n[j] += valid;
        }
    }
    for (; i <= b; ++i) {
        const double x = pt(i);
        if (x == NoPointValue) continue;
        s[0] += g(x);
        ++n[0];
    }
    return {(s[0] + s[1]) + (s[2] + s[3]), n[0] + n[1] + n[2] + n[3]};
}

template <class G>
TSum SumBetweenMargins(const TMeasSourceView& v, const G& g) {
    return WithPoints(
        v, [&](const auto& pt) { return SumOver(pt, std::max(v.Left, 0), std::min(v.Right, v.Count - 1), g); });
}

// Weighted sums over a cycle span: points From..trunc(End) - 1 weigh 1, point trunc(End) frac(End).
template <class G>
bool CycleAverage(const TMeasSourceView& v, const TCycleSpan& span, const G& g, double& result) {
    // With From = 12 and End = 52.3, points 12 to 51 weigh 1 and point 52 weighs 0.3, a total
    // weight of 40.3 if none is missing. Missing points add neither value nor weight, so they do
    // not pull the average towards zero.
    const int32_t e = static_cast<int32_t>(span.End);
    const double fe = span.End - e;
    return WithPoints(v, [&](const auto& pt) {
        const TSum whole = SumOver(pt, span.From, std::min(e - 1, v.Count - 1), g);
        double sum = whole.Sum, w = static_cast<double>(whole.N);
        // The end may lie at or beyond the last point; the fractional part is then left out rather
        // than read past the record.
        if (e < v.Count) {
            const double x = pt(e);
            if (x != NoPointValue) {
                sum += fe * g(x);
                w += fe;
            }
        }
        // False means there was no valid point in the span, and result is then left untouched.
        if (w <= 0) return false;
        result = sum / w;
        return true;
    });
}

// The root of a mean of squares (never below zero).
double RootOf(double sq) { return sq > 0 ? std::sqrt(sq) : 0; }

struct TCallContext {
    TAnalysisTier& State;
    TMeasAnns& Anns;
    std::string Text(const char* key) const { return meas::Text(State, key); }
};

// The pulse loop: widths (Middle crossings), rise and fall times (Lower and Upper of each edge).
double MeasPulseLoop(const TCallContext& c, const TMeasSourceView& v, int number) {
    TMeasAnns& a = c.Anns;
    // Marks the first label as having no position, so that a loop that measures nothing does not
    // leave an old one behind.
    a[0].QuantX = kAnnQuantUnset;
    const bool rise = number == xpRiseTime, fall = number == xpFallTime;
    const bool firstRising = number == xpPosWidth || rise;
    // pos is shared by all searches of the loop. For widths the opening edge leaves it on the far
    // side of the band, where the closing search can arm, and the closing edge leaves it ready for
    // the next opening one.
    int32_t pos = v.Left;
    double sum = 0;
    int count = 0;
    for (;;) {
        int lq1 = 0, xq1 = 0, lq2 = 0, xq2 = 0;
        double first, second;
        if (rise || fall) {
            // Both crossings of the same edge: the searches start at the same point.
            const TPorog t1 = rise ? prgLower : prgUpper, t2 = rise ? prgUpper : prgLower;
            WithPoints(v, [&](const auto& pt) {
                return rise ? FindEdgePairWith<true>(v, pt, pos, t1, t2, first, second)
                            : FindEdgePairWith<false>(v, pt, pos, t1, t2, first, second);
            });
            if (first <= 0) break;
            lq1 = v.ThrQ[t1];
            xq1 = v.XQuantOfPoint(first);
            lq2 = v.ThrQ[t2];
            if (second > 0) xq2 = v.XQuantOfPoint(second);
        } else {
            first = FindCrossing(v, firstRising, pos, prgMiddle, lq1, xq1, false);
            if (first <= 0) break;
            second = FindCrossing(v, !firstRising, pos, prgMiddle, lq2, xq2, false);
        }
        // An opening edge without its closing crossing inside the margins ends the loop before it
        // is counted, so a cut-off pulse does not distort the average.
        if (second <= 0) break;
        sum += second - first;
        ++count;
        if (count == 1) PlaceAt(a[0], lq1, xq1);
        // A width's pair spans the pulses measured; a rise or fall time's two levels mark one edge, the
        // first one measured, not the Lower crossing of one edge and the Upper crossing of another.
        if (count == 1 || !(rise || fall)) PlaceAt(a[1], lq2, xq2);
    }
    for (int i = 0; i < 4; ++i) a[static_cast<size_t>(i)].SinglePeriod = count == 1;
    if (rise || fall) {
        const auto& t = v.ThreshText;
        a[0].Text = rise ? t[prgLower] : t[prgUpper];
        a[1].Text = WithCount(rise ? t[prgUpper] : t[prgLower], count);
    } else {
        a[1].Text = WithCount(c.Text("an_R_Cross"), count);
    }
    if (count == 0) return NoPointValue;
    // The mean of the measured pairs, turned from points into time: widths of 40 and 42 points at
    // a Dt of 1 µs give 41 µs.
    return v.Dt * sum / count;
}

// The amplitude parameters over the valid points between the margins.
double MeasAmplitude(const TCallContext& c, const TMeasSourceView& v, int number) {
    TMeasAnns& a = c.Anns;
    const TSignalObj& sig = *v.Sig;
    auto line = [&](TMeasAnnLabel& l, double level) { l.QuantY = YQuant(sig, level); };
    auto atPoint = [&](TMeasAnnLabel& l, double value, int32_t index) {
        l.QuantY = YQuant(sig, value);
        l.QuantX = v.XQuantOfPoint(index);
    };
    switch (number) {
        case ypMax:
        case ypMin: {
            double x;
            int32_t k;
            // Fails only when there is no valid point between the margins; x and k are not set in
            // that case and must not be used.
            if (!FindExtreme(v, number == ypMax, x, k)) return NoPointValue;
            atPoint(a[0], x, k);
            return x;
        }
        case ypPeakPeak:
        case ypMiddle: {
            double hi, lo;
            int32_t kh, kl;
            if (!FindExtremes(v, lo, kl, hi, kh)) return NoPointValue;
            if (number == ypMiddle) {
                line(a[0], (hi + lo) / 2);
                return (hi + lo) / 2;
            }
            atPoint(a[0], hi, kh);
            atPoint(a[1], lo, kl);
            return hi - lo;
        }
        case ypTop: line(a[0], v.TopBM); return v.TopBM;
        case ypBase: line(a[0], v.BaseBM); return v.BaseBM;
        case ypAmplitude:
            line(a[0], v.TopBM);
            line(a[1], v.BaseBM);
            return v.TopBM - v.BaseBM;
        case ypMean:
        case ypDcRMS:
        case ypAcRMS:
        case ypArea: {
            const bool squares = number == ypDcRMS;
            // The sum of squares is needed for the DC RMS alone; the other three start from the
            // plain sum, and the AC RMS makes a second pass once the mean is known.
            const TSum s = squares ? SumBetweenMargins(v, [](double x) { return x * x; })
                                   : SumBetweenMargins(v, [](double x) { return x; });
            if (s.N == 0) return NoPointValue;
            const double n = static_cast<double>(s.N);
            double r;
            if (number == ypMean) {
                r = s.Sum / n;
            } else if (number == ypDcRMS) {
                r = std::sqrt(s.Sum / n);
            } else if (number == ypAcRMS) {
                // The deviations are summed themselves: on a flat or noise-free line the difference of
                // the squared sums could come out just below zero.
                const double mean = s.Sum / n;
                r = std::sqrt(SumBetweenMargins(v, [mean](double x) { return (x - mean) * (x - mean); }).Sum / n);
            } else {
                // Mean times the full number of points times Dt, so missing points count as if
                // they had the mean value. A mean of 2 over points 0..99 at 1 ms gives 0.2. This
                // returns before the label line is placed, as an area is not a level on the
                // waveform.
                return s.Sum / n * (v.Right - v.Left + 1) * v.Dt;
            }
            line(a[0], r);
            return r;
        }
        case ypPosOvershoot:
        case ypNegOvershoot: {
            const double amp = v.TopBM - v.BaseBM;
            // Overshoot is a percentage of the amplitude, so a flat signal has none to give. With
            // Top 1, Base 0 and a maximum of 1.1, the positive overshoot is 10.
            if (std::fabs(amp) < 1e-30) return NoPointValue;
            double x;
            int32_t k;
            if (!FindExtreme(v, number == ypPosOvershoot, x, k)) return NoPointValue;
            line(a[0], v.TopBM);
            line(a[1], v.BaseBM);
            atPoint(a[2], x, k);
            return number == ypPosOvershoot ? (x - v.TopBM) * 100 / amp : (v.BaseBM - x) * 100 / amp;
        }
        case ypCycleMean:
        case ypCycleDcRMS:
        case ypCycleAcRMS:
        case ypCycleArea: {
            TCycleSpan span;
            if (!FindCycleSpan(v, span)) return NoPointValue;
            a[0].SinglePeriod = a[1].SinglePeriod = span.Cycles == 1;
            // The start label is placed at the crossing level; for the mean and RMS values the
            // line call further down then moves it to the result, keeping both X positions.
            PlaceAt(a[0], span.LevelQ, span.StartXQ);
            a[0].QuantX2 = span.EndXQ;
            double mean = 0, r;
            // The mean is needed by the area and by the AC RMS, whose deviations are taken from it
            // in a second pass. The DC RMS skips this work.
            if (number != ypCycleDcRMS && !CycleAverage(
                                              v, span, [](double x) { return x; }, mean))
                return NoPointValue;
            if (number == ypCycleMean) {
                r = mean;
            } else if (number == ypCycleDcRMS) {
                if (!CycleAverage(
                        v, span, [](double x) { return x * x; }, r))
                    return NoPointValue;
                r = RootOf(r);
            } else if (number == ypCycleAcRMS) {
                if (!CycleAverage(
                        v, span, [mean](double x) { return (x - mean) * (x - mean); }, r))
                    return NoPointValue;
                r = RootOf(r);
            } else {
                // The area is marked by its two end crossings, so the second label copies the
                // first, level included, and then moves to the end of the span.
                a[1] = a[0];
                a[1].QuantX = span.EndXQ;
                a[1].Text = WithCount(c.Text("an_R_Cross"), span.Cycles);
                // The area of one cycle on average: the mean times the span's length in points,
                // divided by the number of cycles, times Dt. A mean of 2 over 40 points and 2
                // cycles at 1 ms gives 0.04.
                return mean * (span.End - span.From) / span.Cycles * v.Dt;
            }
            line(a[0], r);
            return r;
        }
        default: return NoPointValue;
    }
}

// From the earliest first crossing to the latest last one. A crossing that is not found is told by
// its missing value, not by its time: a crossing at 0 s or before is a time like any other.
double MeasBurstWidth(const TCallContext& c, const TMeasSourceView& v) {
    TMeasAnns tmp{};
    // The same tmp serves all four searches, so each label position has to be copied out before
    // the next call overwrites it.
    const double lastR = MeasCrossingTime(v, &tmp, true, true);
    const int xLastR = tmp[0].QuantX, yLastR = tmp[0].QuantY;
    const double lastF = MeasCrossingTime(v, &tmp, true, false);
    const int xLastF = tmp[0].QuantX, yLastF = tmp[0].QuantY;
    if (lastR == NoPointValue || lastF == NoPointValue) return NoPointValue;
    const double firstR = MeasCrossingTime(v, &tmp, false, true);
    const int xFirstR = tmp[0].QuantX, yFirstR = tmp[0].QuantY;
    const double firstF = MeasCrossingTime(v, &tmp, false, false);
    double start = firstR;
    PlaceAt(c.Anns[0], yFirstR, xFirstR);
    // tmp still holds the first falling crossing here because that search ran last; another search
    // inserted before this point would break the label. With first crossings at 2 µs rising and 4
    // µs falling and last ones at 6 µs and 9 µs, the width is 7 µs.
    if (firstF != NoPointValue && (firstR == NoPointValue || firstF < firstR)) {
        start = firstF;
        PlaceAt(c.Anns[0], tmp[0].QuantY, tmp[0].QuantX);
    }
    const bool risingLast = lastR > lastF;
    PlaceAt(c.Anns[1], risingLast ? yLastR : yLastF, risingLast ? xLastR : xLastF);
    return std::max(lastR, lastF) - start;
}

// Delays: a crossing of source 2 (first or last) less the first crossing of source 1.
double MeasDelay(const TCallContext& c, const TMeasSourceView& v1, const TMeasSourceView& v2, int number) {
    // The parameter number is read as three bits: 1 selects a falling edge on source 2, 2 a
    // falling edge on source 1, and 4 the last crossing of source 2. Number 5 is thus the first
    // rising edge of source 1 to the last falling edge of source 2. The catalogue's order of
    // delays must keep to this coding.
    const bool rising1 = (number & 2) == 0, rising2 = (number & 1) == 0, last2 = (number & 4) != 0;
    TMeasAnns t1{}, t2{};
    const double a = MeasCrossingTime(v1, &t1, false, rising1);
    const double b = MeasCrossingTime(v2, &t2, last2, rising2);
    if (a == NoPointValue || b == NoPointValue) return NoPointValue;
    PlaceAt(c.Anns[0], t1[0].QuantY, t1[0].QuantX);
    PlaceAt(c.Anns[1], t2[0].QuantY, t2[0].QuantX);
    // Negative when the crossing of source 2 comes first.
    return b - a;
}

double MeasPhase(const TCallContext& c, const TMeasSourceView& v1, const TMeasSourceView& v2, int number) {
    TMeasAnns& a = c.Anns;
    // The period comes from source 1 and also fills the first two labels. No duty cycle is asked
    // for, so the wantRising argument has no effect on this call.
    const TPeriodResult per = MeasPeriodDuty(v1, a, false, true, c.Text("an_R_Cross"));
    a[3] = a[0];
    if (!per.Valid || std::fabs(per.Period) < 1e-300) return NoPointValue;
    TMeasAnns t1{}, t2{};
    // Both sources are searched for the same kind of edge, the one that opens source 1's period;
    // mixing edges would add the pulse width to the phase.
    const double ta = MeasCrossingTime(v1, &t1, false, per.FirstRising);
    const double tb = MeasCrossingTime(v2, &t2, false, per.FirstRising);
    if (ta == NoPointValue || tb == NoPointValue) return NoPointValue;
    PlaceAt(a[2], t2[0].QuantY, t2[0].QuantX);
    a[2].SinglePeriod = true;
    a[0].QuantX = a[3].QuantX;
    a[0].QuantY = a[3].QuantY;
    // The full turn in degrees, radians or percent. A shift of 2.5 µs at a period of 10 µs gives
    // 90, about 1.571 or 25. The result keeps its sign and is not folded into one turn.
    const double turn = number == 0 ? 360.0 : number == 1 ? 6.283185307179586 : 100.0;
    return (tb - ta) / per.Period * turn;
}

double MeasGain(const TCallContext& c, const TMeasSourceView& v1, const TMeasSourceView& v2, int number) {
    TMeasAnns& a = c.Anns;
    a[0].QuantY = YQuant(*v1.Sig, v1.TopBM);
    a[1].QuantY = YQuant(*v1.Sig, v1.BaseBM);
    a[2].QuantY = YQuant(*v2.Sig, v2.TopBM);
    a[3].QuantY = YQuant(*v2.Sig, v2.BaseBM);
    const double a1 = v1.TopBM - v1.BaseBM, a2 = v2.TopBM - v2.BaseBM;
    // The four level lines are already set at this point, but a flat first source has no amplitude
    // to divide by.
    if (std::fabs(a1) < 1e-30) return NoPointValue;
    const double g = a2 / a1;
    if (number == 0) return g;
    // A ratio at or below zero (a flat or inverted second source) reads as the floor of the dB scale.
    return AmplitudeToDb(g);
}

// The source number must be in range, since at() throws otherwise. CalcMeasParameter asks this for
// the first source and CalcParameterValue for the second.
bool LevelsUsable(const TAnalysisTier& st, int sn) {
    const TMeasSourceLevels& lv = M(st).Levels.at(static_cast<size_t>(sn));
    return !lv.LevelsNotFound && !lv.NoPointsBetweenMargins;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
int TMeasSourceView::XQuantOfPoint(double p) const { return RoundToInt(Sig->GetX_Quantum_for_PointOfSignal(p)); }
int TMeasSourceView::YQuantOfValue(double v) const { return YQuant(*Sig, v); }

// The view keeps pointers to the signal and to its stored points, so it is meant for use within
// one calculation and must not outlive the signal or a change of its storage.
TMeasSourceView MakeSignalView(const TSignalObj& sig, double upper, double middle, double lower, int32_t left,
                               int32_t right) {
    TMeasSourceView v;
    v.Sig = &sig;
    const int64_t offset = sig.SegmentedSignal() ? sig.CurrSegmentFirstIndex() : 0;
    // Indices in the view count from the start of the current segment. Subtracting the offset from
    // the capacity keeps offset + Count within it.
    v.Count = static_cast<int32_t>(std::clamp<int64_t>(sig.KolPointsZoom(), 0, kSignalCapacity - offset));
    // A plain waveform shows its stored points; spectra and TDR/TDT units are converted per point.
    const bool plain = !sig.Spectrum() && (sig.TDRTDT_Vert_Scale() == tvsVAW || sig.TDRTDT_SuppressionVerticalScale());
    if (plain) v.Raw = sig.ReVAW().data() + offset;
    // The order has to match the TPorog values, which index both Thr and ThrQ.
    v.Thr = {upper, middle, lower};
    for (int i = 0; i < 3; ++i) v.ThrQ[static_cast<size_t>(i)] = YQuant(sig, v.Thr[static_cast<size_t>(i)]);
    // Margins are cut to the points that exist. With an empty record Right becomes -1, and the
    // loops over the margins then do nothing.
    v.Left = std::max(left, 0);
    v.Right = std::min(right, v.Count - 1);
    v.Dt = sig.ArgNaTchkAux();
    // If Upper and Lower are closer than a tenth of VoltNaDelenieAbs, the band is too thin to tell
    // edges from noise and the searches report nothing. At a value of 0.5 the band must be at
    // least 0.05.
    v.BandOk = std::fabs(upper - lower) >= sig.VoltNaDelenieAbs() / 10;
    return v;
}

TMeasSourceView MakeSourceView(const TAnalysisTier& st, int sn) {
    const TMeasState& m = M(st);
    const TDefineParams& d = m.Define;
    TMeasSourceView v = MakeSignalView(Sig(st, sn), d.CountedThresholdsV(sn, prgUpper),
                                       d.CountedThresholdsV(sn, prgMiddle), d.CountedThresholdsV(sn, prgLower),
                                       d.CountedMargins(sn, mmlrLeft), d.CountedMargins(sn, mmlrRight));
    // Top and Base are filled in here and not by MakeSignalView, so amplitude, overshoot and gain
    // need a view made by this function.
    v.TopBM = d.CountedBaseTopBetweenMargs(sn, mtbTop);
    v.BaseBM = d.CountedBaseTopBetweenMargs(sn, mtbBase);
    v.ThreshText = m.Levels.at(static_cast<size_t>(sn)).ThreshText;
    return v;
}

double FindRisingCrossing(const TMeasSourceView& v, int32_t& pos, TPorog thr, int& levelQ, int& xq, bool whole) {
    return WithPoints(v, [&](const auto& pt) { return FindCrossingWith<true>(v, pt, pos, thr, levelQ, xq, whole); });
}

double FindFallingCrossing(const TMeasSourceView& v, int32_t& pos, TPorog thr, int& levelQ, int& xq, bool whole) {
    return WithPoints(v, [&](const auto& pt) { return FindCrossingWith<false>(v, pt, pos, thr, levelQ, xq, whole); });
}

// The first valid point seeds the comparison, so no artificial start value is needed. On false,
// value and index keep what they held.
bool FindExtreme(const TMeasSourceView& v, bool maximum, double& value, int32_t& index) {
    return WithPoints(v, [&](const auto& pt) {
        const int32_t b = std::min(v.Right, v.Count - 1);
        int32_t i = std::max(v.Left, 0);
        while (i <= b && pt(i) == NoPointValue) ++i;
        if (i > b) return false;
        double best = pt(i);
        int32_t k = i;
        for (++i; i <= b; ++i) {
            const double x = pt(i);
            if (x == NoPointValue) continue;
            // The comparison is strict: of several equal extremes the earliest is reported, which
            // decides where the label and the time of the maximum or minimum fall.
            if (maximum ? x > best : x < best) {
                best = x;
                k = i;
            }
        }
        value = best;
        index = k;
        return true;
    });
}

// Finds both extremes in one walk over the points, with the same handling of gaps and ties as
// FindExtreme.
bool FindExtremes(const TMeasSourceView& v, double& low, int32_t& lowIndex, double& high, int32_t& highIndex) {
    return WithPoints(v, [&](const auto& pt) {
        const int32_t b = std::min(v.Right, v.Count - 1);
        int32_t i = std::max(v.Left, 0);
        while (i <= b && pt(i) == NoPointValue) ++i;
        if (i > b) return false;
        double lo = pt(i), hi = lo;
        int32_t kl = i, kh = i;
        for (++i; i <= b; ++i) {
            const double x = pt(i);
            if (x == NoPointValue) continue;
            if (x > hi) {
                hi = x;
                kh = i;
            }
            if (x < lo) {
                lo = x;
                kl = i;
            }
        }
        low = lo, lowIndex = kl, high = hi, highIndex = kh;
        return true;
    });
}

bool FindCycleSpan(const TMeasSourceView& v, TCycleSpan& span) {
    // The two searches look at the same stretch independently, so each has a position of its own.
    int32_t pr = v.Left, pf = v.Left;
    int lqr = 0, xqr = 0, lqf = 0, xqf = 0;
    const double r = FindRisingCrossing(v, pr, prgMiddle, lqr, xqr, false);
    const double f = FindFallingCrossing(v, pf, prgMiddle, lqf, xqf, false);
    // The earlier of the crossings found.
    bool rising;
    if (r > 0 && f > 0)
        rising = r < f;
    else
        rising = r > 0;
    const double s = rising ? r : f;
    // This also catches the case where neither edge was found, because s is then -1.
    if (s < 1) return false;
    // Goes on from the point just past the opening crossing; for s = 12.4 that is 13. The same
    // edge is not counted twice, because the walk has to see the far side of the band before it
    // arms again.
    int32_t pos = static_cast<int32_t>(s) + 1;
    double last = 0;
    int cycles = 0, lq = 0, xq = 0;
    for (;;) {
        const double n = FindCrossing(v, rising, pos, prgMiddle, lq, xq, false);
        if (n <= 0) break;
        last = n;
        ++cycles;
    }
    // A single crossing does not enclose a cycle, and span is left as it was.
    if (cycles < 1) return false;
    span.Start = s;
    span.From = RoundToInt(s);
    span.End = RoundToInt(last) + (span.From - s);
    span.Cycles = cycles;
    span.Rising = rising;
    span.LevelQ = rising ? lqr : lqf;
    span.StartXQ = rising ? xqr : xqf;
    span.EndXQ = v.XQuantOfPoint(span.End);
    return true;
}

// Walks from the first Middle crossing over successive crossings of the same kind and averages
// their spacing. With duty set it also visits the opposite edges in between and sums the wanted
// pulses. FirstRising tells MeasPhase which edge opened the walk.
TPeriodResult MeasPeriodDuty(const TMeasSourceView& v, TMeasAnns& a, bool duty, bool wantRising,
                             const std::string& rightCrossText) {
    TPeriodResult res;
    int32_t pr = v.Left, pf = v.Left;
    int lqr = 0, xqr = 0, lqf = 0, xqf = 0;
    const double r = FindRisingCrossing(v, pr, prgMiddle, lqr, xqr, false);
    // A rising crossing is required even if a falling one exists; without it the result stays
    // invalid and no label is moved.
    if (r <= 0) return res;
    const double f = FindFallingCrossing(v, pf, prgMiddle, lqf, xqf, false);
    // The second test matters when there is no falling crossing: f is then -1 and would otherwise
    // pass for the earlier edge.
    const bool firstRising = r < f || f <= 0;
    res.FirstRising = firstRising;
    const double start = firstRising ? r : f;
    // A falling first edge: the walk goes on from where the falling search stopped.
    int32_t pos = firstRising ? pr : pf;
    PlaceAt(a[0], firstRising ? lqr : lqf, firstRising ? xqr : xqf);
    double last = start, sum = 0;
    int periods = 0, pulses = 0;
    // True when the wanted pulse starts with the kind of edge that opens each period, for example
    // a positive duty cycle on a record whose first crossing is rising. The pulse is then the
    // first part of the period, otherwise the second.
    const bool wantFirstKind = wantRising == firstRising;
    for (;;) {
        int lqo = 0, xqo = 0, lqn = 0, xqn = 0;
        double other = 0;
        if (duty) {
            other = FindCrossing(v, !firstRising, pos, prgMiddle, lqo, xqo, false);
            if (other <= 0) break;
            // The pulse is counted before the period is known to close, so there can be one pulse
            // more than periods. That is why sums and counts of pulses and periods are kept apart.
            if (wantFirstKind) {
                sum += other - last;
                ++pulses;
                if (pulses == 1) {
                    a[2] = a[0];
                    PlaceAt(a[3], lqo, xqo);
                }
            }
        }
        const double next = FindCrossing(v, firstRising, pos, prgMiddle, lqn, xqn, false);
        if (next <= 0) break;
        if (duty && !wantFirstKind) {
            sum += next - other;
            ++pulses;
            // In this case the labels follow the latest pulse, while in the branch above they stay
            // on the first.
            PlaceAt(a[2], lqo, xqo);
            PlaceAt(a[3], lqn, xqn);
        }
        ++periods;
        last = next;
        PlaceAt(a[1], lqn, xqn);
    }
    a[0].SinglePeriod = a[1].SinglePeriod = periods == 1;
    a[2].SinglePeriod = a[3].SinglePeriod = pulses == 1;
    a[1].Text = WithCount(rightCrossText, periods);
    if (periods == 0) return res;
    const double span = last - start;
    res.Valid = true;
    res.Periods = periods;
    res.Period = v.Dt * span / periods;
    if (duty) res.Valid = pulses > 0 && span > 0;
    // Mean pulse over mean period. Rising crossings at 10, 110 and 210 with falling ones at 40 and
    // 140 give pulses of 30 and 30, a span of 200 over 2 periods, and so 30 percent.
    if (res.Valid && duty) res.Duty = (sum / pulses) / (span / periods) * 100;
    return res;
}

// Gives the time of the first or last Middle crossing of one kind between the margins. anns may be
// null when no label is wanted, and is not changed when nothing is found.
double MeasCrossingTime(const TMeasSourceView& v, TMeasAnns* anns, bool last, bool rising) {
    int32_t pos = v.Left;
    double found = kNotFound;
    for (;;) {
        int lq = 0, xq = 0;
        const double p = FindCrossing(v, rising, pos, prgMiddle, lq, xq, false);
        if (p <= 0) break;
        found = p;
        if (anns) PlaceAt((*anns)[0], lq, xq);
        // For the last crossing the loop runs on until a search fails, each hit replacing the one
        // before and its label.
        if (!last) break;
    }
    // The test is on the point index, not on the time, because a valid crossing may lie at a
    // negative time.
    if (found <= 0) return NoPointValue;
    return v.TimeOfPoint(found);
}

// ---------------------------------------------------------------------------------------------------
double CalcParameterValue(TAnalysisTier& st, int group, int number, int sn, int s2, TMeasAnns& anns) {
    const TCallContext c{st, anns};
    // These groups are worked out by a hook, so no view is built for them. If the hook is not
    // installed the parameter has no value.
    if (IsSpectrumGroup(group) || IsJitterParam(group, number)) {
        const auto& hook = M(st).Hooks.CalcSpectrumOrJitterParameter;
        return hook ? hook(group, number, sn, anns) : NoPointValue;
    }
    const TMeasSourceView v = MakeSourceView(st, sn);
    switch (group) {
        case tpgXParams:
            switch (number) {
                case xpPeriod:
                case xpFrequency:
                case xpCycles:
                case xpPosDutyCycle:
                case xpNegDutyCycle: {
                    const bool duty = number == xpPosDutyCycle || number == xpNegDutyCycle;
                    // For period, frequency and cycles the pulse direction is ignored; it matters
                    // for the two duty cycles only.
                    const TPeriodResult r =
                        MeasPeriodDuty(v, anns, duty, number != xpNegDutyCycle, c.Text("an_R_Cross"));
                    if (!r.Valid) return NoPointValue;
                    if (number == xpPeriod) return r.Period;
                    if (number == xpCycles) return r.Periods;
                    if (duty) return r.Duty;
                    // A record without a time step has no frequency.
                    return std::fabs(r.Period) < 1e-300 ? NoPointValue : 1 / r.Period;
                }
                case xpPosWidth:
                case xpNegWidth:
                case xpRiseTime:
                case xpFallTime: return MeasPulseLoop(c, v, number);
                case xpPosCrossing:
                case xpNegCrossing: return MeasCrossingTime(v, &anns, false, number == xpPosCrossing);
                case xpBurstWidth: return MeasBurstWidth(c, v);
                case xpTimeOfMax:
                case xpTimeOfMin: {
                    double x;
                    int32_t k;
                    if (!FindExtreme(v, number == xpTimeOfMax, x, k)) return NoPointValue;
                    anns[0].QuantX = v.XQuantOfPoint(k);
                    anns[0].QuantY = v.YQuantOfValue(x);
                    return v.TimeOfPoint(k);
                }
                default: return NoPointValue;
            }
        case tpgYParams: return MeasAmplitude(c, v, number);
        case tpgDualSignDelay:
        case tpgDualSignPhase:
        case tpgDualSignGain: {
            // The second source's levels must be current too.
            if (s2 < 0 || s2 >= kMeasSourceCount || !SourceEnabled(st, s2) || !LevelsUsable(st, s2))
                return NoPointValue;
            const TMeasSourceView v2 = MakeSourceView(st, s2);
            if (group == tpgDualSignDelay) return MeasDelay(c, v, v2, number);
            if (group == tpgDualSignPhase) return MeasPhase(c, v, v2, number);
            return MeasGain(c, v, v2, number);
        }
        default: return NoPointValue;
    }
}

void CalcMeasParameter(TAnalysisTier& st, int slot, double& value, std::string& unit) {
    TMeasState& m = M(st);
    TParameterOfMeas& p = *m.Slots.at(static_cast<size_t>(slot));
    const int s = p.Istoch(), group = p.ParamsGroup(), number = p.ParamsNumber();
    // Starts from "no value" so that unusable levels need no branch of their own.
    value = NoPointValue;
    unit.clear();
    const bool usable = LevelsUsable(st, s);
    if (usable) {
        const bool beyond =
            (group == tpgXParams || group == tpgDualSignPhase || group == tpgFFTFreq || group == tpgFFTMagn) &&
            number >= ParamCountOfGroup(group);
        // Leaves before the annotations are handled, so the labels keep their state. The unit is a
        // letter counted from A; number 10 gives "K".
        if (beyond) {
            // A number the catalogue does not know: a recognisable placeholder.
            value = (3.14159 - s) * 81.2 * std::pow(0.197385, number);
            unit = std::string(1, static_cast<char>(65 + number));
            return;
        }
        unit = ParamUnitText(group, number, Sig(st, s));
        value = CalcParameterValue(st, group, number, s, p.Istoch2(), p.Anns);
    }
    // Runs for unusable levels too, so that labels left from an earlier result are switched off
    // with the value. Only the slot chosen for annotation draws anything.
    if (slot == m.AnnotatedSlot && m.AnnotationKindMeasure) {
        if (m.Hooks.IsMeasAnnotVisibleOnScreen && m.Hooks.IsMeasAnnotVisibleOnScreen()) {
            for (auto& l : p.Anns) l.On = value != NoPointValue;
            CallHook(m.Hooks.ShowAnnLabels, p.Anns, s, p.Istoch2());
        } else {
            CallHook(m.Hooks.ClearAnnotations);
        }
    }
    // A unit is kept only beside a value; it was set before the calculation could fail.
    if (value == NoPointValue) unit.clear();
}

// ---------------------------------------------------------------------------------------------------
void BuildEdgeTable(TAnalysisTier& st, int sn) {
    // Each record describes one pulse by six point indices: the rising edge at Lower, Middle and
    // Upper, then the falling edge at Upper, Middle and Lower, with -1 for a crossing not found. A
    // record of six -1 ends the list. The search covers the whole record and ignores the margins.
    std::vector<TEdgeRecord>& t = M(st).EdgeTable;
    if (t.size() != kEdgeTableSize) t.assign(kEdgeTableSize, TEdgeRecord{});
    const TMeasSourceView v = MakeSourceView(st, sn);
    int lq, xq;
    // Takes the start by value, so several thresholds of one edge can be searched from the same
    // place. stop returns where the walk ended, for the caller to go on from.
    auto rising = [&](int32_t from, TPorog thr, int32_t* stop = nullptr) {
        int32_t p = from;
        const double r = FindRisingCrossing(v, p, thr, lq, xq, true);
        if (stop) *stop = p;
        return r;
    };
    auto falling = [&](int32_t from, TPorog thr, int32_t* stop = nullptr) {
        int32_t p = from;
        const double r = FindFallingCrossing(v, p, thr, lq, xq, true);
        if (stop) *stop = p;
        return r;
    };
    const TEdgeRecord none = {-1, -1, -1, -1, -1, -1};
    const double r0 = rising(0, prgMiddle), f0 = falling(0, prgMiddle);
    size_t k = 0;
    int32_t pos = 1;
    // Writes a single end record. Records behind it keep the contents of an earlier, longer table,
    // so readers must stop at the end record.
    auto finish = [&](size_t next) {
        if (next < t.size()) t[next] = none;
    };
    if (f0 > 0 && (r0 <= 0 || f0 < r0)) {
        // The waveform starts inside a pulse.
        int32_t stop = 0;
        // The rising half of this pulse lies before the record, so its three fields are -1 and the
        // normal loop continues behind the falling edge.
        t[0] = {-1,
                -1,
                -1,
                static_cast<float>(falling(0, prgUpper)),
                static_cast<float>(f0),
                static_cast<float>(falling(0, prgLower, &stop))};
        k = 1;
        pos = stop;
        if (t[0][5] < 0) return finish(1);
    }
    for (; k + 1 < t.size(); ++k) {
        int32_t up = pos, stop = pos;
        TEdgeRecord& e = t[k];
        e[0] = static_cast<float>(rising(pos, prgLower));
        e[1] = static_cast<float>(rising(pos, prgMiddle));
        // The rising search sets up, from which the falling half is searched; the final falling
        // search sets the start of the next pulse. If the rising edge is not found, up lies past
        // the record and the falling fields become -1 as well.
        e[2] = static_cast<float>(rising(pos, prgUpper, &up));
        e[3] = static_cast<float>(falling(up, prgUpper));
        e[4] = static_cast<float>(falling(up, prgMiddle));
        e[5] = static_cast<float>(falling(up, prgLower, &stop));
        pos = stop;
        // An unfinished pulse at the end of the waveform keeps the crossings it has, and the end
        // record follows it.
        if (e[5] < 0) return finish(k + 1);
    }
    // The table is full: the loop leaves the last place free so that an end record fits here.
    t[k] = none;
}

// Turns the edge table into a step curve in function n: each measured value is written over the
// samples of its own stretch, at the same indices as in the source. Returns false, with no sample
// changed, when there is no value to show.
bool FillTrendFunction(TAnalysisTier& st, int n, int sn, TTrend kind) {
    TMeasState& m = M(st);
    const std::vector<TEdgeRecord>& t = m.EdgeTable;
    if (t.empty()) return false;
    auto& stat = m.TrendStats.at(static_cast<size_t>(n));
    // The statistics are created on first use and go on collecting over later calls until
    // NewStatOfFunction resets them.
    if (!stat) stat = std::make_unique<TStat>();
    TSignalObj& out = Sig(st, snF1 + n);
    const int32_t count = out.KolPointsAbs();
    const double dt = Sig(st, sn).ArgNaTchkAux();
    // Start and end fields, and whether the end lies in the next record.
    int startField = 1, endField = 1;
    // The defaults measure from one rising Middle crossing to the next, which suits period and
    // frequency. The other kinds pick their fields from the record layout; a negative width, for
    // instance, runs from field 4 to field 1 of the next record.
    bool endInNext = true;
    switch (kind) {
        case ttPeriod:
        case ttFrequency: break;
        case ttPosWidth:
        case ttPosDutyCycle: endField = 4, endInNext = false; break;
        case ttNegWidth:
        case ttNegDutyCycle: startField = 4; break;
        case ttRiseTime: startField = 0, endField = 2, endInNext = false; break;
        case ttFallTime: startField = 3, endField = 5, endInNext = false; break;
    }
    const bool dutyKind = kind == ttPosDutyCycle || kind == ttNegDutyCycle;
    // A first record that starts inside a pulse lacks its rising fields and is skipped by the
    // kinds that need them; kinds starting on the falling edge can use it.
    size_t k = t[0][static_cast<size_t>(startField)] < 0 ? 1 : 0;
    int32_t next = 0;  // first unwritten sample
    bool written = false;
    double lastValue = 0, prevSpanEnd = -1;
    auto fill = [&](int32_t from, int32_t to, double value) {
        for (int32_t i = std::max(from, 0); i <= to && i < count; ++i) out.SetReAbs(i, value);
    };
    auto isEnd = [](const TEdgeRecord& e) {
        return std::all_of(e.begin(), e.end(), [](float x) { return x == -1.0f; });
    };
    for (; k + 1 < t.size(); ++k) {
        const TEdgeRecord& e = t[k];
        // For the end record the next one is not read, because it may be left over from an earlier
        // table.
        const TEdgeRecord& nx = isEnd(e) ? e : t[k + 1];
        const double start = e[static_cast<size_t>(startField)];
        const double end = endInNext ? nx[static_cast<size_t>(endField)] : e[static_cast<size_t>(endField)];
        // How far this record's value is drawn: up to the next rising Middle crossing, or for a
        // rise time up to the falling one of the same pulse.
        const double spanEnd = kind == ttRiseTime ? e[4] : nx[1];
        bool has = false;
        double value = 0;
        if (start > 0 && end > 0) {
            if (dutyKind) {
                // The previous span end is this pulse's own rising Middle crossing, so the
                // difference is its period. With 110 before, a pulse from 110 to 140 and the next
                // rise at 210, the value is 30 / 100, or 30 percent. The first record visited has
                // no previous end and gives no value.
                if (prevSpanEnd > 0 && spanEnd > 0 && spanEnd != prevSpanEnd) {
                    value = (end - start) / (spanEnd - prevSpanEnd) * 100;
                    has = true;
                }
            } else {
                value = dt * (end - start);
                has = true;
                if (kind == ttFrequency) {
                    has = std::fabs(value) > 1e-300;
                    if (has) value = 1 / value;
                }
            }
        }
        prevSpanEnd = spanEnd;
        if (has) {
            stat->AddItem(value, 1);
            // With a span end of 210.6 the value fills up to sample 210 and the next starts at
            // 211. A missing next edge carries it to the end. Samples before the first value are
            // filled with it as well, as next starts at 0.
            const int32_t to = spanEnd < 0 ? count - 1 : static_cast<int32_t>(spanEnd);
            fill(next, to, value);
            next = std::max(next, to + 1);
            written = true;
            lastValue = value;
        } else {
            // Extends the last value to the end. If a later duty cycle is still found it
            // overwrites this stretch, since next has not moved. The other kinds stop at the first
            // record without a value.
            if (written) fill(next, count - 1, lastValue);
            if (!dutyKind || spanEnd < 0 || isEnd(e)) break;
        }
    }
    // Unit and scale wait until more than four values have been collected, counted over all calls
    // since the last reset.
    if (written && stat->n() > 4) {
        out.Set_Non_TDR_OsnEdinicaY(kind == ttFrequency ? "Hz" : dutyKind ? "%" : "s");
        // The lower limit keeps a perfectly steady trend from passing a zero to Snap125.
        const double d = std::max(stat->D(), 1e-12);
        CallHook(m.Hooks.ApplyFunctionScale, n, stat->M(), Snap125(d));
    }
    return written;
}

// Restarts the statistics of function n; if none were created yet there is nothing to do. n has to
// be a valid function index, since at() throws otherwise.
void NewStatOfFunction(TAnalysisTier& st, int n) {
    auto& stat = M(st).TrendStats.at(static_cast<size_t>(n));
    if (stat) stat->NewStat();
}

}  // namespace zs
