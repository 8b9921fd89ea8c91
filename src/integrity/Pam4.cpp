/*
 * Finds the four levels and the central crossing pair of a PAM4 eye in a coarse histogram, then
 * measures levels and eyes in the hit histogram. The search projects the eye onto rows for rough
 * level zones, then the gaps between zones onto columns for crossings, then the middles between
 * crossings onto rows for the final levels. Its results in TPam4State place the windows of
 * MeasurePam4Eyes, so the search has to succeed first. CalcPam4Param only reads that state and
 * turns one parameter number into a value and label places.
 */
#include "integrity/Pam4.h"

#include <algorithm>
#include <cmath>

#include "integrity/EyeParams.h"

namespace zs {

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int Pam4Round(double x) { return static_cast<int>(std::nearbyint(x)); }
// Rounds to steps of 1/scale; with scale 100, 12.3456 becomes 12.35.
double RoundTo(double x, double scale) { return std::nearbyint(x * scale) / scale; }

// Mean and deviation of the counts themselves, not of their bin positions. The range must hold at
// least one bin, as n is the divisor.
void MeanAndDeviation(std::span<const uint64_t> h, int a, int b, double& m, double& d) {
    const double n = b - a + 1;
    double s = 0, s2 = 0;
    for (int i = a; i <= b; ++i) {
        const double c = static_cast<double>(h[static_cast<size_t>(i)]);
        s += c;
        s2 += c * c;
    }
    m = s / n;
    // Rounding can push the difference slightly below zero for equal counts; the max keeps the
    // root from giving NaN.
    d = std::sqrt(std::max(0.0, s2 / n - m * m));
}

// The count-weighted mean bin and dispersion of bins a..b; false without counts.
bool Weighted(std::span<const uint64_t> h, int a, int b, double& mean, double& disp) {
    double w = 0, s = 0, s2 = 0;
    for (int i = a; i <= b; ++i) {
        const double c = static_cast<double>(h[static_cast<size_t>(i)]);
        w += c;
        s += c * i;
        s2 += c * i * static_cast<double>(i);
    }
    // Returns before mean and disp are written, so a caller's preset values survive an empty
    // range.
    if (w <= 0) return false;
    mean = s / w;
    disp = std::sqrt(std::max(0.0, s2 / w - mean * mean));
    return true;
}

// A bin counts as filled from the mean plus a third of the deviation. Counts 0, 0, 9, 9, 0, 0 have
// mean 3 and deviation 4.24, so the threshold is 4. The minimum of 1 keeps empty bins from
// passing.
int Threshold(double m, double d) { return std::max(1, Pam4Round(m + d / 3)); }

}  // namespace

std::vector<TLevelCluster> FindClusters(std::span<const uint64_t> h, int maxCount, bool zoneMode, const TEyeHist& eh) {
    std::vector<TLevelCluster> out;
    const int n = static_cast<int>(h.size());
    int first = -1, last = -1;
    // The threshold is taken between the outermost filled bins only, so empty margins do not pull
    // the mean down.
    for (int i = 0; i < n; ++i)
        if (h[static_cast<size_t>(i)]) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return out;
    double m = 0, d = 0;
    MeanAndDeviation(h, first, last, m, d);
    const uint64_t thr = static_cast<uint64_t>(Threshold(m, d));
    int marked = 0;
    for (int i = first; i <= last; ++i) marked += h[static_cast<size_t>(i)] >= thr;
    // A cluster needs a tenth of the marked bins as its length: 47 marked bins ask for a run of 5.
    // Shorter runs are skipped.
    const int run = std::max(1, Pam4Round(marked / 10.0));
    for (int i = first; i <= last && static_cast<int>(out.size()) <= maxCount;) {
        if (h[static_cast<size_t>(i)] < thr) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 <= last && h[static_cast<size_t>(j + 1)] >= thr) ++j;
        if (j - i + 1 >= run) {
            TLevelCluster c;
            c.First = i;
            c.Last = j;
            double disp = 0;
            // The result needs no check: the bins of the run hold at least thr, which is 1 or
            // more, so the weight is positive.
            Weighted(h, i, j, c.MeanBin, disp);
            c.MeanBin = RoundTo(c.MeanBin, 100);
            c.MeanValue = eh.GetVoltOfHistY(c.MeanBin);
            out.push_back(c);
        }
        i = j + 1;
    }
    // With too many clusters the gap limits and level statistics stay at zero; the caller can use
    // the count to reject the histogram.
    if (static_cast<int>(out.size()) > maxCount) return out;
    if (zoneMode) {
        for (size_t k = 0; k + 1 < out.size(); ++k) {
            const int w = Pam4Round(out[k].MeanBin), s = Pam4Round(out[k + 1].MeanBin);
            int lo = 0, hi = 0;
            // Distant means leave a margin of five runs on both sides, near ones use the middle
            // fifth. For means 100 and 200, a run of 4 gives the gap 121..179; a run of 6 fails
            // the test and gives 140..160.
            if (s - w > 20 * run) {
                lo = w + 5 * run + 1;
                hi = s - 5 * run - 1;
            } else {
                lo = (3 * w + 2 * s + 2) / 5;
                hi = (2 * w + 3 * s + 2) / 5;
            }
            // One gap is split over two clusters: its lower limit is GapAbove of the lower one,
            // its upper limit GapBelow of the upper one.
            out[k].GapAbove = lo;
            out[k + 1].GapBelow = hi;
        }
    } else {
        // The mean is taken again over a wider share, out to the midpoints towards the neighbours,
        // so bins below the threshold count too. The outer clusters reach to the first and last
        // filled bins.
        for (size_t k = 0; k < out.size(); ++k) {
            const int a = k == 0 ? first : static_cast<int>(std::trunc((out[k - 1].MeanBin + out[k].MeanBin) / 2)) + 1;
            const int b =
                k + 1 == out.size() ? last : static_cast<int>(std::trunc((out[k].MeanBin + out[k + 1].MeanBin) / 2));
            double mean = out[k].MeanBin, disp = 0;
            Weighted(h, a, b, mean, disp);
            out[k].MeanBin = RoundTo(mean, 10000);
            out[k].Disp = RoundTo(disp, 10000);
            out[k].MeanValue = eh.GetVoltOfHistY(out[k].MeanBin);
            // Disp is a width in bins. Subtracting the value of bin 0 removes the offset of the
            // vertical scale and leaves a width in signal units.
            out[k].Thickness = eh.GetVoltOfHistY(out[k].Disp) - eh.GetVoltOfHistY(0);
        }
    }
    return out;
}

// Marks the columns at or above the threshold, smooths the marks by a majority vote and turns the
// remaining long runs into crossings, ordered from left to right. Unlike FindClusters, it takes
// the threshold over the full width, empty columns included.
TDynArrayCrossings FindCrossings(std::span<const uint64_t> h, const TEyeHist& eh) {
    TDynArrayCrossings out;
    const int n = static_cast<int>(h.size());
    if (n == 0) return out;
    double m = 0, d = 0;
    MeanAndDeviation(h, 0, n - 1, m, d);
    const uint64_t thr = static_cast<uint64_t>(Threshold(m, d));
    std::vector<uint8_t> mark(static_cast<size_t>(n));
    int longest = 0, cur = 0;
    for (int i = 0; i < n; ++i) {
        mark[static_cast<size_t>(i)] = h[static_cast<size_t>(i)] >= thr;
        cur = mark[static_cast<size_t>(i)] ? cur + 1 : 0;
        longest = std::max(longest, cur);
    }
    // A third of the longest marked run, rounded up: a run of 10 gives 4. It serves as the half
    // width of the vote and as the length a run must exceed.
    const int w = std::max(1, (longest + 2) / 3);
    std::vector<uint8_t> filtered(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const int a = std::max(0, j - w), b = std::min(n - 1, j + w);
        int set = 0;
        for (int k = a; k <= b; ++k) set += mark[static_cast<size_t>(k)];
        // The window shrinks at the ends, so the vote is against its real size. A full window for
        // w = 4 has 9 columns and needs 5 marks; a tie counts as set.
        filtered[static_cast<size_t>(j)] = 2 * set >= b - a + 1;
    }
    for (int i = 0; i < n;) {
        if (!filtered[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n && filtered[static_cast<size_t>(j + 1)]) ++j;
        TCross c;
        // The vote only finds the run's limits; mean and dispersion come from the raw counts. A
        // run without counts is dropped.
        if (j - i + 1 > w && Weighted(h, i, j, c.MeanX, c.DispX)) {
            c.Xb = i;
            c.Xe = j;
            c.MeanX = RoundTo(c.MeanX, 10000);
            c.DispX = RoundTo(c.DispX, 10000);
            c.MeanTime = eh.GetTimeOfHistX(c.MeanX);
            c.DispTime = c.DispX * eh.ColumnWidth();
            out.push_back(c);
        }
        i = j + 1;
    }
    return out;
}

// Gives up at the first stage that lacks what the next one needs. The state and the box are
// written only after the last check, so a failed search leaves both as they were.
bool CalcPam4_CrossingZones_FourLevels(const TEyeHist& eh, const TEyeAxes& a, TPam4State& s, TEyeGeometry& g) {
    TDynCardinalArray vh;
    if (eh.SizeX() == 0 || eh.ExtractVerticalHist(vh, true, -1, -1, -1, -1) == 0) return false;
    // The limit of 10 lies above the wanted four, so surplus clusters show up in the size and fail
    // the test.
    const std::vector<TLevelCluster> zones = FindClusters(vh, 10, true, eh);
    if (zones.size() != 4) return false;
    TDynCardinalArray hh;
    uint64_t hits = 0;
    // Sums the hits of the three gaps between zones, where traces on their way from one level to
    // another pass.
    for (size_t k = 0; k + 1 < zones.size(); ++k)
        hits += eh.ExtractHorizontalHist(hh, k == 0, zones[k].GapAbove, zones[k + 1].GapBelow, -1, -1);
    if (hits == 0) return false;
    const TDynArrayCrossings cr = FindCrossings(hh, eh);
    if (cr.size() < 2) return false;
    int first = -1, last = -1;
    for (size_t i = 0; i < vh.size(); ++i)
        if (vh[i]) {
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
        }
    TDynCardinalArray vh2(static_cast<size_t>(kEyeHistRows), 0);
    hits = 0;
    // Takes the middle tenth between neighbouring crossings: means at columns 100 and 300 give
    // columns 190 to 210.
    for (size_t k = 0; k + 1 < cr.size(); ++k) {
        const double span = cr[k + 1].MeanX - cr[k].MeanX;
        hits += eh.ExtractVerticalHist(vh2, false, Pam4Round(cr[k].MeanX + 0.45 * span),
                                       Pam4Round(cr[k].MeanX + 0.55 * span), first, last);
    }
    if (hits == 0) return false;
    const std::vector<TLevelCluster> levels = FindClusters(vh2, 10, false, eh);
    if (levels.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        s.LevelValue[i] = levels[i].MeanValue;
        s.LevelThickness[i] = levels[i].Thickness;
    }
    const double half = eh.SizeX() / 2.0;
    size_t b = 0;
    // Picks the last crossing left of the centre that still has a successor. With 320 columns and
    // means 40, 120, 280 and 300 the pair is 120 and 280. If none after the first qualifies, the
    // first two are used.
    for (size_t j = 1; j + 1 < cr.size(); ++j)
        if (cr[j].MeanX < half) b = j;
    s.Crossings[0] = cr[b];
    s.Crossings[1] = cr[b + 1];
    // The coarse histogram has its own columns and rows, so positions pass through time and signal
    // value to reach those of the eye axes.
    auto column = [&](double t) { return (t - a.T0) / a.TPerColumn; };
    auto row = [&](double v) { return Pam4Round((v - a.V0) / a.VPerRow); };
    const double c0 = column(s.Crossings[0].MeanTime), c1 = column(s.Crossings[1].MeanTime);
    TEyeBoxParameters& box = g.Box;
    box.PAM4 = true;
    box.Left = Pam4Round(c0);
    box.Right = Pam4Round(c1);
    box.LeftBound = Pam4Round(c0 + 0.45 * (c1 - c0));
    box.RightBound = Pam4Round(c0 + 0.55 * (c1 - c0));
    box.Top_Lvl3 = row(s.LevelValue[3]);
    box.Bot_Lvl0 = row(s.LevelValue[0]);
    box.LowThresh_Lvl1 = row(s.LevelValue[1]);
    box.UpThresh_Lvl2 = row(s.LevelValue[2]);
    return true;
}

// Reads LevelValue and Crossings and rebuilds the level statistics, the eyes and their common
// centre. The levels come first, because the eyes are bounded by their extremes.
void MeasurePam4Eyes(TFullHist& h, const TEyeAxes& a, TPam4State& s) {
    auto column = [&](double t) { return (t - a.T0) / a.TPerColumn; };
    auto row = [&](double v) { return (v - a.V0) / a.VPerRow; };
    const double c0 = column(s.Crossings[0].MeanTime), c1 = column(s.Crossings[1].MeanTime);
    s.X45 = std::clamp(Pam4Round(c0 + 0.45 * (c1 - c0)), 0, 4000);
    s.X55 = std::clamp(Pam4Round(c0 + 0.55 * (c1 - c0)), 0, 4000);
    int bottom = 2;
    for (size_t i = 0; i < 4; ++i) {
        // Neighbouring levels are parted at the midpoint of their values. For rows 100 and 301 the
        // lower window ends at 200 and the next starts at 201.
        const int top = i == 3 ? 1022 : static_cast<int>(std::trunc(row((s.LevelValue[i] + s.LevelValue[i + 1]) / 2)));
        TPam4LevelStat& l = s.LevelStats[i];
        l = {};
        const TWindowStats w = VerticalStats(h, s.X45, s.X55, bottom, std::min(1022, top));
        // A level with 100 hits or fewer stays undefined, and so do the eyes that touch it.
        if (w.Hits > 100) {
            l.Defined = true;
            l.MeanRow = w.Mean;
            l.DispRow = w.Sigma;
            l.LowRow = w.Min;
            l.HighRow = w.Max;
            l.Mean = a.v(w.Mean);
            // The row step may be negative; a deviation must not be.
            l.Disp = w.Sigma * std::fabs(a.VPerRow);
            l.Low = a.v(w.Min);
            l.High = a.v(w.Max);
        }
        bottom = top + 1;
    }
    const int col0 = std::clamp(Pam4Round(c0), 0, 4000), col1 = std::clamp(Pam4Round(c1), 0, 4000);
    int defined = 0;
    double sumTime = 0, sumCol = 0;
    for (size_t e = 0; e < 3; ++e) {
        TPam4Eye& y = s.Eyes[e];
        y = {};
        const TPam4LevelStat &lo = s.LevelStats[e], &up = s.LevelStats[e + 1];
        // An eye needs both of its levels.
        if (!lo.Defined || !up.Defined) continue;
        // The opening runs from the lowest hit of the upper level to the highest hit of the lower
        // one, not between their means.
        y.UpperValue = up.Low;
        y.UpperRow = up.LowRow;
        y.LowerValue = lo.High;
        y.LowerRow = lo.HighRow;
        y.CentreValue = (y.UpperValue + y.LowerValue) / 2;
        y.CentreRow = (y.UpperRow + y.LowerRow) / 2;
        // The eye's sides are sought in the middle fifth of the opening: rows 200 and 300 give the
        // band 240..260. A band of one row is widened to five.
        y.BandBottom = Pam4Round(y.LowerRow + 0.4 * (y.UpperRow - y.LowerRow));
        y.BandTop = Pam4Round(y.LowerRow + 0.6 * (y.UpperRow - y.LowerRow));
        if (y.BandBottom == y.BandTop) {
            y.BandBottom -= 2;
            y.BandTop += 2;
        }
        // When the hits of both levels overlap, the upper row lies below the lower one and the
        // band comes out reversed.
        const int b0 = std::min(y.BandBottom, y.BandTop), b1 = std::max(y.BandBottom, y.BandTop);
        const TWindowStats left = HorizontalStats(h, col0, s.X45, b0, b1);
        const TWindowStats right = HorizontalStats(h, s.X55, col1, b0, b1);
        // Without hits on both sides there is no width. The eye keeps its rows and values but
        // stays undefined.
        if (left.Hits == 0 || right.Hits == 0) continue;
        // The inner edges bound the opening: the rightmost hit of the left part and the leftmost
        // hit of the right part.
        y.LeftCol = left.Max;
        y.RightCol = right.Min;
        y.LeftTime = a.t(y.LeftCol);
        y.RightTime = a.t(y.RightCol);
        y.WidthCols = y.RightCol - y.LeftCol;
        y.WidthTime = y.RightTime - y.LeftTime;
        y.CentreCol = (y.RightCol + y.LeftCol) / 2;
        y.CentreTime = (y.RightTime + y.LeftTime) / 2;
        y.Defined = true;
        ++defined;
        sumTime += y.CentreTime;
        sumCol += y.CentreCol;
    }
    // The common centre, and with it the skew, exists only when all three eyes are defined.
    s.CentreDefined = defined == 3;
    s.EyeCentreTime = s.CentreDefined ? sumTime / 3 : 0;
    s.EyeCentreCol = s.CentreDefined ? sumCol / 3 : 0;
}

namespace {

// The labels of a PAM4 parameter: label n at a column and a row (and, for a span, a second column).
struct TPam4Places {
    TAnnsAray* anns;
    void At(int n, double x, double y, double x2 = 0) const {
        if (!anns) return;
        // Columns are held within 0..4000; the row is passed on as it is.
        SetAnnLabelQuantX(*anns, n, std::clamp(x, 0.0, 4000.0));
        SetAnnLabelQuantX2(*anns, n, std::clamp(x2, 0.0, 4000.0));
        SetAnnLabelQuantY(*anns, n, y);
    }
};

}  // namespace

TEyeResult CalcPam4Param(const TPam4State& s, const TEyeAxes& a, bool timeAxis, int n, TAnnsAray* anns) {
    auto R = [](double v, const std::string& u) { return std::isfinite(v) ? TEyeResult{v, u} : TEyeResult{}; };
    // Clears the rows of all labels first, so those the parameter does not place keep no old
    // height.
    if (anns)
        for (int k = 1; k <= kAnnLabels; ++k) SetAnnLabelQuantY(*anns, k, 0);
    const TPam4Places p{anns};
    const double x45 = s.X45, x55 = s.X55;
    if (timeAxis) {
        if (n < 0 || n > 5) return {};
        const TPam4Eye& e = s.Eyes[static_cast<size_t>(n % 3)];
        if (!e.Defined) return {};
        if (n < 3) {
            p.At(1, e.LeftCol, e.CentreRow);
            p.At(2, e.RightCol, e.CentreRow);
            return R(e.WidthTime, a.H);
        }
        if (!s.CentreDefined) return {};
        // The distance from the mean of the three centres: centres 10, 11 and 15 have mean 12 and
        // skews -2, -1 and 3.
        const double skew = e.CentreTime - s.EyeCentreTime;
        // The left label on the side that lies left: the mean centre for a positive skew.
        p.At(1, skew > 0 ? s.EyeCentreCol : e.CentreCol, e.CentreRow);
        p.At(2, skew > 0 ? e.CentreCol : s.EyeCentreCol, e.CentreRow);
        return R(skew, a.H);
    }
    if (n >= 0 && n < 6) {
        const TPam4Eye& e = s.Eyes[static_cast<size_t>(n % 3)];
        if (!e.Defined) return {};
        if (n < 3) {
            p.At(1, x45, e.UpperRow);
            p.At(2, x55, e.UpperRow);
            p.At(3, x45, e.LowerRow);
            p.At(4, x55, e.LowerRow);
            return R(e.UpperValue - e.LowerValue, a.U);
        }
        p.At(1, x45, e.CentreRow, x55);
        return R(e.CentreValue, a.U);
    }
    if (n >= 6 && n < 18) {
        const TPam4LevelStat& l = s.LevelStats[static_cast<size_t>((n - 6) % 4)];
        if (!l.Defined) return {};
        if (n < 10) {
            p.At(1, x45, l.MeanRow);
            p.At(2, x55, l.MeanRow);
            return R(l.Mean, a.U);
        }
        if (n < 14) {
            // Half a deviation to either side of the mean, so the two labels stand exactly one
            // deviation apart.
            p.At(1, x45, l.MeanRow - l.DispRow / 2);
            p.At(2, x55, l.MeanRow + l.DispRow / 2);
            return R(l.Disp, a.U);
        }
        p.At(1, x45, l.LowRow);
        p.At(2, x55, l.HighRow);
        return R(l.High - l.Low, a.U);
    }
    return {};
}

}  // namespace zs
