/*
 * Turns the displayed points of a source into the levels its measurements rest on. Points are
 * counted into a histogram of Y quanta, Base and Top are read from it, thresholds are placed
 * between them, and the margins are then set by markers or by edges. A second histogram, limited
 * to the margins, gives the local Base and Top. Each step reads what the one before stored in
 * Define or Levels, so the order matters. Results also go back into the settings, under a guard
 * that keeps the settings' own actions from applying them again.
 */
#include "analysis/MeasLevels.h"

#include <algorithm>
#include <cmath>

#include "analysis/MeasAlgorithms.h"
#include "analysis/MeasInternal.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"

namespace zs {

using namespace meas;

// ---------------------------------------------------------------------------------------------------
void TDefineParams::SetCountedMargins(int sn, TMeasMarginsLR m, int32_t v) {
    int32_t& c = At(FCountedMargins, sn)[m];
    // An equal value returns before the flag is raised, so recounting the same margins causes no
    // further work.
    if (c == v) return;
    c = v;
    SetMarginsChanged(sn);
}

void TDefineParams::SetCountedThresholds(int sn, TPorog p, double v) {
    double& c = At(FCountedThresholds, sn)[p];
    if (c == v) return;
    c = v;
    SetThresholdsChanged(sn);
}

void TDefineParams::SetCountedBaseTopGlobV(int sn, TMeasBaseTop k, double v) {
    double& c = At(FCountedBaseTopGlobV, sn)[k];
    // The flag has a tolerance but the store does not: a tiny move is kept without being reported,
    // and the next comparison is made against that latest value.
    const bool changed = DiffersByPercent(0.001, c, v);
    c = v;
    if (changed) SetTopBottomChanged(sn);
}

namespace {

// Rows are the 10-90 and 20-80 presets; columns follow the threshold index: Upper, Middle, Lower.
const double kPresetPercent[2][3] = {{90, 50, 10}, {80, 50, 20}};
constexpr int kQuantaThreshMin[3] = {5, 4, 3};
constexpr int kQuantaThreshMax[3] = {1022, 1021, 1020};

// Runs a write-back of counted values into settings: their own actions apply nothing meanwhile.
class TWriteBack {
public:
    // A depth rather than a flag, so guards may nest: the settings count as being written back
    // until the outermost guard ends.
    explicit TWriteBack(TMeasSourceHandlers& h) : FH(h) { ++FH.WriteBackDepth; }
    ~TWriteBack() { --FH.WriteBackDepth; }
    // A copy would lower the depth a second time on destruction.
    TWriteBack(const TWriteBack&) = delete;
    TWriteBack& operator=(const TWriteBack&) = delete;

private:
    TMeasSourceHandlers& FH;
};

// Writes values into a chain of settings that keep a gap between neighbours (first the highest):
// the limits are opened to the settings' own ranges first, so that no write is clamped by a neighbour
// that is about to move, and then closed again around the new values.
template <class H>
void WriteOrdered(H* const* hs, const double* ranges, const double* values, int n, double gap) {
    for (int i = 0; i < n; ++i) {
        // A missing setting ends the call before any value has been written.
        if (!hs[i]) return;
        hs[i]->SetMin(ranges[2 * i]);
        hs[i]->SetMax(ranges[2 * i + 1]);
    }
    for (int i = 0; i < n; ++i) hs[i]->ChangeValueFromProgram(values[i]);
    // With quanta 800, 512, 200 and a gap of 4, Upper gets minimum 516, Middle gets 204 to 796,
    // and Lower gets maximum 508. The values are read back from the settings, so the limits fit
    // what they really hold.
    for (int i = 0; i + 1 < n; ++i) {
        hs[i]->SetMin(std::max(ranges[2 * i], std::nearbyint(hs[i + 1]->GetValue()) + gap));
        hs[i + 1]->SetMax(std::min(ranges[2 * i + 3], std::nearbyint(hs[i]->GetValue()) - gap));
    }
}

void WriteQuantaThresholds(TMeasSourceHandlers& h, const double q[3]) {
    TWriteBack guard(h);
    const double ranges[6] = {5, 1022, 4, 1021, 3, 1020};
    WriteOrdered(h.QuantaThresh.data(), ranges, q, 3, 4);
}

void WritePercentThresholds(TMeasSourceHandlers& h, const double p[3]) {
    TWriteBack guard(h);
    // Percentages may lie outside 0 to 100, which puts a threshold below Base or above Top.
    const double ranges[6] = {-100, 200, -100, 200, -100, 200};
    WriteOrdered(h.PercentThresh.data(), ranges, p, 3, 1);
}

// Two settings, the upper at least gap above the lower, each within its own range.
void WritePair(TMeasSourceHandlers& h, TIntEditApplHandler* upper, TIntEditApplHandler* lower, double upperMin,
               double upperMax, double lowerMin, double lowerMax, double upperValue, double lowerValue, double gap) {
    TWriteBack guard(h);
    TIntEditApplHandler* hs[2] = {upper, lower};
    const double ranges[4] = {upperMin, upperMax, lowerMin, lowerMax};
    const double v[2] = {static_cast<double>(RoundToInt(upperValue)), static_cast<double>(RoundToInt(lowerValue))};
    WriteOrdered(hs, ranges, v, 2, gap);
}

}  // namespace

namespace meas {

std::string DivisionsText(const TAnalysisTier& st, double q) {
    // 1024 quanta span 8 divisions, 128 each, with 512 at the centre: q = 640 gives "1.00 div".
    return FormatDot("%.2f ", (q - 512) / 1024 * 8) + Text(st, "div");
}

}  // namespace meas

// ---------------------------------------------------------------------------------------------------
namespace {

// Counts the points a..b of one kind of view (stored points, or values converted per point). Four
// partial counts take turns, so that a run of points in one bin does not wait on its own last count.
template <class Points>
int CountLevelBins(TLevelHistogram& h, const Points& pt, int32_t a, int32_t b, double off, double vpd, double pos) {
    // Zeroed on every call; the low two bits of the point index choose the partial count.
    std::array<std::array<uint32_t, kLevelHistogramBins>, 4> part{};
    int counted = 0;
    for (int32_t i = a; i <= b; ++i) {
        const double x = pt(i);
        if (x == NoPointValue) continue;
        // The same arithmetic as the signal's value-to-quantum conversion.
        const double yq = ((x - off) / vpd + 4 + pos) * 0.125 * 1024;
        // The test is written as a negation so that NaN fails it too, and it bounds yq before the
        // conversion to int.
        if (!(yq >= 0 && yq < 1100)) continue;  // far outside the screen (or not a number)
        // To the nearest integer, halves to even, without a library call per point.
        const int y = NearestIntFast(yq);
        // (y + 2) / 4 from the middle up, (y + 1) / 4 below it (y is not negative here): without a
        // branch, which a trace about the middle would mispredict half the time.
        const int bin = (y + 1 + static_cast<int>(y >= 512)) >> 2;
        // Bins 2 to 254 take the quanta 7 to 1017. About the middle the bins are symmetrical:
        // 507..510 fall into 127, 511..513 into 128 and 514..517 into 129.
        const bool in = bin >= 2 && bin <= 254;
        // A point outside adds zero to bin 0, which keeps the index valid without a branch.
        part[static_cast<size_t>(i & 3)][static_cast<size_t>(in ? bin : 0)] += in ? 1u : 0u;
        counted += in ? 1 : 0;
    }
    // Added to h, not assigned, so a histogram can be built up over several calls.
    for (size_t k = 0; k < h.size(); ++k) h[k] += part[0][k] + part[1][k] + part[2][k] + part[3][k];
    return counted;
}

}  // namespace

int AddToLevelHistogram(TLevelHistogram& h, const TSignalObj& sig, int32_t from, int32_t to) {
    const TMeasSourceView v = MakeSignalView(sig, 0, 0, 0, 0, -1);
    // Clamping to the record lets a caller pass INT32_MAX for "to the end".
    const int32_t a = std::max(from, 0), b = std::min(to, v.Count - 1);
    if (a > b) return 0;
    const double off = sig.SmartVertOffset(), vpd = sig.VoltByDivZoom(), pos = sig.SmartVertPosition();
    // Both ways of reading a point share one counting loop; the template spares a test of the kind
    // for each point.
    if (v.Raw)
        return CountLevelBins(
            h, [raw = v.Raw](int32_t i) { return raw[i]; }, a, b, off, vpd, pos);
    return CountLevelBins(
        h, [&sig](int32_t i) { return sig.GetZoomPointValue(i); }, a, b, off, vpd, pos);
}

int FillLevelHistogram(TLevelHistogram& h, const TSignalObj& sig, bool ranged, int32_t from, int32_t to) {
    h.fill(0);
    return ranged ? AddToLevelHistogram(h, sig, from, to) : AddToLevelHistogram(h, sig, 0, INT32_MAX);
}

void FindTopBaseFromHistogram(const TLevelHistogram& h, bool histogramMethod, const TCustomSignalObj& sig, double& base,
                              double& top) {
    // The search starts from the outermost bins that are ever counted, 2 and 254.
    int lo = 2, hi = 254;
    while (lo < 254 && h[static_cast<size_t>(lo)] == 0) ++lo;
    // The loop also stops at 254 when nothing was found, so the bin is tested once more. An empty
    // histogram thus yields the full span 2..254.
    if (h[static_cast<size_t>(lo)] == 0) lo = 2;
    while (hi > 2 && h[static_cast<size_t>(hi)] == 0) --hi;
    if (h[static_cast<size_t>(hi)] == 0) hi = 254;
    // With the populated bins at most 2 apart there are no two peaks to separate, and the extremes
    // are used instead.
    if (histogramMethod && hi - lo > 2) {
        const int m = (lo + hi) / 2;
        auto H = [&](int i) { return static_cast<int64_t>(h[static_cast<size_t>(i)]); };
        // A weighted sum over five bins favours a broad peak over a lone spike: counts 4, 10, 4
        // with empty neighbours give 100 + 40 = 140. As i stays within 2..254, it reads bins 0 to
        // 256.
        auto S = [&](int i) { return 10 * H(i) + 5 * (H(i - 1) + H(i + 1)) + 2 * (H(i - 2) + H(i + 2)); };
        int T = hi;
        // Top is sought from the highest bin down to the middle, Base from the lowest up to it.
        // The strict comparison leaves a tie with the bin nearer the extreme.
        for (int i = hi - 1; i >= m; --i)
            if (S(i) > S(T)) T = i;
        int B = lo;
        for (int i = lo + 1; i <= m; ++i)
            if (S(i) > S(B)) B = i;
        // Keeps the seven bins read by refine within 0..256: a Top of 254 becomes 253, a Base of 2
        // becomes 3.
        if (T + 3 > 256) T = 253;
        if (B < 3) B = 3;
        // Smoothing can shift a peak, so the fullest single bin within 3 of it is taken; on a tie,
        // the lowest.
        auto refine = [&](int c) {
            int best = c - 3;
            for (int i = c - 2; i <= c + 3; ++i)
                if (H(i) > H(best)) best = i;
            return best;
        };
        T = refine(T);
        B = refine(B);
        // Bin 200 stands for quantum 800 here, and for 801.5 in the branch of the extremes.
        top = ValueOfYQuant(sig, 4.0 * T);
        base = ValueOfYQuant(sig, 4.0 * B);
    } else {
        top = ValueOfYQuant(sig, 4.0 * hi + 1.5);
        base = ValueOfYQuant(sig, 4.0 * lo + 1.5);
    }
}

// Returns true when no point could be counted, the opposite of what the name suggests. It also
// fills the Whole histogram that CountGlobalTopBase reads, so it has to run first.
bool CheckLevelsFound(TAnalysisTier& st, int sn) {
    TMeasSourceLevels& lv = M(st).Levels.at(static_cast<size_t>(sn));
    lv.LevelsNotFound = FillLevelHistogram(lv.Whole, Sig(st, sn), false, 0, 0) == 0;
    return lv.LevelsNotFound;
}

void CountGlobalTopBase(TAnalysisTier& st, int sn) {
    TMeasState& m = M(st);
    TMeasSourceHandlers& h = SH(st, sn);
    const TSignalObj& sig = Sig(st, sn);
    const int method = ValueOr(h.Method, mmeHist);
    double base, top;
    // With the marker method the settings are the source of the levels, so they are read here and
    // not written back below.
    if (method == mmeMarker) {
        base = ValueOfYQuant(sig, ValueOr(h.Base, 768));
        top = ValueOfYQuant(sig, ValueOr(h.Top, 768));
    } else {
        FindTopBaseFromHistogram(m.Levels.at(static_cast<size_t>(sn)).Whole, method == mmeHist, sig, base, top);
    }
    m.Define.SetCountedBaseTopGlobV(sn, mtbBase, base);
    m.Define.SetCountedBaseTopGlobV(sn, mtbTop, top);
    // The found levels move the Top and Base settings along, kept at least 10 quanta apart.
    if (method != mmeMarker && h.Base && h.Top)
        WritePair(h, h.Top, h.Base, 2, 1023, 1, 1022, sig.Get_Y_MarkerOfVoltZoom(top), sig.Get_Y_MarkerOfVoltZoom(base),
                  10);
}

void CountThresholdsFromPercentages(TAnalysisTier& st, int sn) {
    TMeasState& m = M(st);
    TMeasSourceHandlers& h = SH(st, sn);
    const int thresh = ValueOr(h.Thresh, mth10_90);
    double p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = thresh == mthCustom ? ValueOr(h.PercentThresh[static_cast<size_t>(i)], 80.0)
                                   : kPresetPercent[thresh == mth20_80][i];
    // Base and amplitude must already be counted. With Base -1 and amplitude 4, 90 percent gives a
    // threshold of 2.6 and 10 percent gives -0.6.
    const double base = m.Define.CountedBaseTopGlobV(sn, mtbBase), a = m.Define.CountedAmplGlobal(sn);
    TMeasSourceLevels& lv = m.Levels.at(static_cast<size_t>(sn));
    for (int i = 0; i < 3; ++i) {
        m.Define.SetCountedThresholds(sn, static_cast<TPorog>(i), base + a * p[i] / 100);
        lv.ThreshText[static_cast<size_t>(i)] = FormatDot("%4.1f%%", p[i]);
    }
}

void CountThresholds(TAnalysisTier& st, int sn) {
    TMeasSourceHandlers& h = SH(st, sn);
    const int unit = ValueOr(h.Unit, mtuPercent);
    // Only custom thresholds in a unit other than percent come from the quanta settings; presets
    // are percentages whatever the unit.
    if (ValueOr(h.Thresh, mth10_90) == mthCustom && unit != mtuPercent) {
        const TSignalObj& sig = Sig(st, sn);
        TMeasSourceLevels& lv = M(st).Levels.at(static_cast<size_t>(sn));
        for (int i = 0; i < 3; ++i) {
            // No write-back, as the quanta setting is the source here. With an amplitude below
            // 0.01 the stored threshold stays as it was, while the text still follows the setting.
            ApplyThresholdFromQuanta(st, sn, static_cast<TPorog>(i), false);
            // The same default and limits as in ApplyThresholdFromQuanta, so text and threshold
            // agree. The default 683 reads "1.34 div" in divisions.
            const double q = std::clamp(ValueOr(h.QuantaThresh[static_cast<size_t>(i)], 683), 2, 1022);
            lv.ThreshText[static_cast<size_t>(i)] =
                unit == mtuVolt ? FormatValueWithPrefix(ammBoth, 2, false, ValueOfYQuant(sig, q), false, false, true,
                                                        Text(st, "Undefined")) +
                                      sig.OsnEdinicaYZoom()
                                : DivisionsText(st, q);
        }
    } else {
        CountThresholdsFromPercentages(st, sn);
    }
}

void CountMargins(TAnalysisTier& st, int sn) {
    TMeasState& m = M(st);
    TMeasSourceHandlers& h = SH(st, sn);
    const TSignalObj& sig = Sig(st, sn);
    const int32_t last = sig.KolPointsZoom() - 1;
    int32_t left, right;
    if (ValueOr(h.MargMode, mgMarker) == mgMarker) {
        // Marker positions are converted to point indexes; left is limited only from below and
        // right only from above.
        left = std::max(RoundToInt(sig.GetPointOfSignal_for_X_Quantum(ValueOr(h.LeftMarker, 0))), 0);
        right = std::min(RoundToInt(sig.GetPointOfSignal_for_X_Quantum(ValueOr(h.RightMarker, 4000))), last);
    } else {
        left = 0;
        right = last;
        // The edge search compares points with the thresholds, so these have to be current before
        // the margins are counted.
        const int eL = FindNthEdge(st, sn, ValueOr(h.LeftSlope, 0), msLeft);
        const int eR = FindNthEdge(st, sn, ValueOr(h.RightSlope, 0), msRight);
        // The left margin sits one point before its edge, so that the crossing lies inside: an
        // edge at 120 gives 119. An edge not found (-1) leaves the margin at the end of the
        // record, as does a right edge before left.
        if (eL > 0) left = eL - 1;
        if (eR >= left) right = eR;
        // The marker settings follow only when the margins are in order, since the pair is written
        // with a gap of at least 1.
        if (left < right && h.LeftMarker && h.RightMarker)
            WritePair(h, h.RightMarker, h.LeftMarker, 1, 4000, 0, 3999, sig.GetX_Quantum_for_PointOfSignal(right),
                      sig.GetX_Quantum_for_PointOfSignal(left), 1);
    }
    m.Define.SetCountedMargins(sn, mmlrLeft, left);
    m.Define.SetCountedMargins(sn, mmlrRight, right);
}

void CountBetweenMargins(TAnalysisTier& st, int sn) {
    TMeasState& m = M(st);
    TMeasSourceLevels& lv = m.Levels.at(static_cast<size_t>(sn));
    // The count is handed over separately, so a Margins histogram filled in another way can be
    // finished by the same function.
    FinishBetweenMargins(st, sn,
                         FillLevelHistogram(lv.Margins, Sig(st, sn), true, m.Define.CountedMargins(sn, mmlrLeft),
                                            m.Define.CountedMargins(sn, mmlrRight)));
}

void FinishBetweenMargins(TAnalysisTier& st, int sn, int counted) {
    TMeasState& m = M(st);
    TMeasSourceLevels& lv = m.Levels.at(static_cast<size_t>(sn));
    lv.NoPointsBetweenMargins = counted == 0;
    // Without points the former levels stay stored; NoPointsBetweenMargins tells that they are not
    // current.
    if (counted == 0) return;
    double base, top;
    // The histogram method is used here whatever method the source is set to.
    FindTopBaseFromHistogram(lv.Margins, true, Sig(st, sn), base, top);
    m.Define.SetCountedBaseTopBetweenMargs(sn, mtbBase, base);
    m.Define.SetCountedBaseTopBetweenMargs(sn, mtbTop, top);
}

// ---------------------------------------------------------------------------------------------------
namespace {

// The view of the whole signal for the edge searches, and the position after the lead-in that lies
// above Lower (-1 when the signal never comes down to it, or the band is too narrow).
int32_t WholeSignalStart(const TAnalysisTier& st, int sn, TMeasSourceView& v) {
    v = MakeSourceView(st, sn);
    // Thresholds closer than a twentieth of VoltNaDelenieAbs() would let small ripple pass for
    // edges. When that is 1, they must be at least 0.05 apart.
    if (std::fabs(v.Thr[prgUpper] - v.Thr[prgLower]) < v.Sig->VoltNaDelenieAbs() / 20) return -1;
    // Starting at or below Lower ensures that the first rising edge found is a whole one.
    int32_t pos = 0;
    while (pos < v.Count && v.Value(pos) > v.Thr[prgLower]) ++pos;
    return pos >= v.Count ? -1 : pos;
}

}  // namespace

int FindNthEdge(TAnalysisTier& st, int sn, int n, TMeasSide side) {
    TMeasSourceView v;
    int32_t pos = WholeSignalStart(st, sn, v);
    if (pos < 0) return -1;
    const TMeasSourceHandlers& h = SH(st, sn);
    const auto thr = static_cast<TPorog>(std::clamp(ValueOr(side == msLeft ? h.LeftTresh : h.RightTresh, 1), 0, 2));
    // n counts edges alternately: 0 is the first rising, 1 the first falling, 2 the second rising.
    // For n = 5 the loop makes three falling searches, each going on from the position the last
    // one left.
    const bool falling = (n & 1) != 0;
    double p = -1;
    int lq, xq;
    for (int k = 0; k < n / 2 + 1; ++k) {
        p = FindCrossing(v, !falling, pos, thr, lq, xq, true);
        // Zero or less means no further crossing, so n beyond the last edge gives -1.
        if (p <= 0) return -1;
    }
    return RoundToInt(p);
}

void BuildCrossingTable(TAnalysisTier& st, int sn) {
    std::vector<int32_t>& t = M(st).CrossingTable;
    // Ended at once, so that leaving early gives an empty table rather than the crossings of an
    // earlier call. The one table serves all sources and holds the last one built.
    t[0] = kCrossingTableEnd;
    TMeasSourceView v;
    int32_t pos = WholeSignalStart(st, sn, v);
    if (pos < 0) return;
    size_t i = 0;
    int lq, xq;
    // Leaves room for a rising and falling pair plus the end mark. Even indexes are rising edges
    // and odd ones falling, the same numbering as n in FindNthEdge.
    while (i + 2 < t.size()) {
        const double r = FindRisingCrossing(v, pos, prgMiddle, lq, xq, true);
        if (r <= 0) break;
        t[i++] = RoundToInt(r);
        const double f = FindFallingCrossing(v, pos, prgMiddle, lq, xq, true);
        if (f <= 0) break;
        t[i++] = RoundToInt(f);
    }
    t[i] = kCrossingTableEnd;
}

int FindNearestCrossing(const TAnalysisTier& st, int p, bool flag) {
    const std::vector<int32_t>& t = M(st).CrossingTable;
    int best = -1;
    // Crossings 50000 points or more away do not count as near.
    int64_t bestDistance = 50000;
    for (int i = 0; i <= 2048 && t[static_cast<size_t>(i)] != kCrossingTableEnd; ++i) {
        const int64_t d = std::llabs(static_cast<int64_t>(t[static_cast<size_t>(i)]) - p);
        // For crossings at 100, 300 and 500 and p = 390 the index is 1, at distance 90. On a tie
        // the earlier crossing stays.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    if (best >= 0) return best;
    // Without a near crossing, flag selects the fallback: 0 for a left margin, 1000 for a right
    // one.
    return flag ? 0 : 1000;
}

void MarkAllMeasLevelsInvalid(TAnalysisTier& st) {
    // At most the first four channels are marked, even if the model has more.
    const int last = std::min(st.Signal.SignalSources.LastChannelOfModel(), 3);
    for (int ch = 0; ch <= last; ++ch) {
        TMeasSourceLevels& lv = M(st).Levels.at(static_cast<size_t>(ch));
        lv.LevelsNotFound = true;
        lv.NoPointsBetweenMargins = true;
    }
}

// ---------------------------------------------------------------------------------------------------
void ApplyThresholdFromQuanta(TAnalysisTier& st, int sn, TPorog i, bool writeBack) {
    TMeasState& m = M(st);
    TMeasSourceHandlers& h = SH(st, sn);
    const double base = m.Define.CountedBaseTopGlobV(sn, mtbBase), a = m.Define.CountedAmplGlobal(sn);
    // The percentage below is divided by the amplitude, so a flat or inverted pair of levels
    // changes nothing.
    if (a < 0.01) return;
    const double q = std::clamp(ValueOr(h.QuantaThresh[i], 683), 2, 1022);
    const double v = ValueOfYQuant(Sig(st, sn), q);
    if (writeBack && h.PercentThresh[i]) {
        // Keeps the percentage setting's own action from applying the value in turn. With Base -1,
        // amplitude 4 and v = 1 it receives 50.
        TWriteBack guard(h);
        h.PercentThresh[i]->ChangeValueFromProgram((v - base) / a * 100);
    }
    m.Define.SetCountedThresholds(sn, i, v);
}

void ApplyThresholdFromPercent(TAnalysisTier& st, int sn, TPorog i, bool writeBack) {
    TMeasState& m = M(st);
    TMeasSourceHandlers& h = SH(st, sn);
    const double base = m.Define.CountedBaseTopGlobV(sn, mtbBase), a = m.Define.CountedAmplGlobal(sn);
    if (a < 0.01) return;
    const double v = base + a * ValueOr(h.PercentThresh[i], 80.0) / 100;
    if (writeBack && h.QuantaThresh[i]) {
        TWriteBack guard(h);
        // The setting takes a whole quantum, while the threshold stored below keeps the unrounded
        // value.
        SetInt(h.QuantaThresh[i], Sig(st, sn).Get_Y_MarkerOfVoltZoom(v));
    }
    m.Define.SetCountedThresholds(sn, i, v);
}

void WriteThresholdsIntoQuanta(TAnalysisTier& st, int sn) {
    TMeasState& m = M(st);
    TMeasSourceHandlers& h = SH(st, sn);
    if (!h.QuantaThresh[0]) return;
    const TSignalObj& sig = Sig(st, sn);
    // On a flat signal the thresholds coincide, so three spread values about zero are written
    // instead; they are signal values, converted to quanta like the others.
    const bool flat = std::fabs(m.Define.CountedAmplGlobal(sn)) < 1e-30;
    const double flatValues[3] = {0.5, 0, -0.5};
    double q[3];
    for (int i = 0; i < 3; ++i)
        q[i] = RoundToInt(
            sig.Get_Y_MarkerOfVoltZoom(flat ? flatValues[i] : m.Define.CountedThresholdsV(sn, static_cast<TPorog>(i))));
    WriteQuantaThresholds(h, q);
}

void WriteThresholdsIntoPercent(TAnalysisTier& st, int sn) {
    TMeasState& m = M(st);
    TMeasSourceHandlers& h = SH(st, sn);
    if (!h.PercentThresh[0]) return;
    const double base = m.Define.CountedBaseTopGlobV(sn, mtbBase), a = m.Define.CountedAmplGlobal(sn);
    // A flat signal has no percentages of its amplitude.
    const bool flat = std::fabs(a) < 1e-30;
    // Replacements in percent. Otherwise each percentage is rounded to one decimal: a ratio of
    // 0.33333 gives 33.3.
    const double flatValues[3] = {70, 50, 30};
    double p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = flat ? flatValues[i]
                    : std::nearbyint((m.Define.CountedThresholdsV(sn, static_cast<TPorog>(i)) - base) / a * 1000) / 10;
    WritePercentThresholds(h, p);
}

void WritePercentSettings(TAnalysisTier& st, int sn, const double p[3]) {
    TMeasSourceHandlers& h = SH(st, sn);
    if (h.PercentThresh[0]) WritePercentThresholds(h, p);
}

void SlopeSettingsFromMargins(TAnalysisTier& st, int sn) {
    TMeasState& m = M(st);
    // Must come before the two lookups, which read the shared table.
    BuildCrossingTable(st, sn);
    const int l = FindNearestCrossing(st, m.Define.CountedMargins(sn, mmlrLeft), true);
    const int r = FindNearestCrossing(st, m.Define.CountedMargins(sn, mmlrRight), false);
    TMeasSourceHandlers& h = SH(st, sn);
    // The table indexes serve directly as slope numbers, within 0..127. If both margins meet the
    // same crossing nothing is written, as the pair needs a gap of 1.
    if (l < r && h.LeftSlope && h.RightSlope) WritePair(h, h.RightSlope, h.LeftSlope, 0, 127, 0, 127, r, l, 1);
}

}  // namespace zs
