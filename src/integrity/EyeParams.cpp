/*
 * Computes the parameters of NRZ and RZ eyes from a histogram and its measured geometry, and
 * supplies the names and annotation labels of NRZ, RZ and PAM4 eyes. A parameter is known by its
 * position n in a catalogue table: time parameters go by n straight into a switch, amplitude ones
 * through a second table to a TAmpl kind. The label texts come from DefineEyeAnnLabels, the
 * calculation then gives the labels their places, and UpdateEyeAnnTexts rewrites the texts that
 * depend on the result or the thresholds. The tables, the calculation and the label functions must
 * therefore agree on the numbering.
 */
#include "integrity/EyeParams.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "common/DotFormat.h"
#include "framework/SettingsAccess.h"

namespace zs {

namespace {

// The position in this table is the n that NrzTime, NrzTimeLabels and UpdateEyeAnnTexts switch on,
// so an item inserted in the middle shifts their case numbers. FallTime, for example, is 9 and
// RiseTime is 14.
constexpr TEyeCatalogueItem kNrzX[] = {{"Area", "Area"},
                                       {"BitRate", "BitRate"},
                                       {"BitTime", "BitTime"},
                                       {"CrossTime", "CrossingTime"},
                                       {"CycleArea", "CycleArea"},
                                       {"DutCycDistP", "DutCycDistPerc"},
                                       {"DutCycDistS", "DutCycDist_s"},
                                       {"EyeWidth", "EyeWidth"},
                                       {"EyeWidthP", "EyeWidthPerc"},
                                       {"FallTime", "FallTime"},
                                       {"Freq", "Frequency"},
                                       {"JitterPP", "JitterPp"},
                                       {"JitterRMS", "JitterRMS"},
                                       {"Period", "Period"},
                                       {"RiseTime", "RiseTime"}};
// Runs parallel to kNrzAmpl, entry by entry, and its positions are also the bit numbers in
// EyeDisabledItems. A new item needs the same place in both tables and a check of that mask.
constexpr TEyeCatalogueItem kNrzY[] = {{"AcRMS", "acRMS"},
                                       {"AvgPower", "AvgPower"},
                                       {"AvgPWdBm", "AvgPower_dBm"},
                                       {"CrossPerc", "CrossingPerc"},
                                       {"CrossLevel", "CrossingLevel"},
                                       {"ExtRatioDB", "ExtRatio_dB"},
                                       {"ExtRatioP", "ExtRatioPerc"},
                                       {"ExtRatio", "ExtRatio"},
                                       {"EyeAmpl", "EyeAmplitude"},
                                       {"EyeHeight", "EyeHeight"},
                                       {"EyeHeightDB", "EyeHeight_dB"},
                                       {"Max", "Maximum"},
                                       {"Mean", "Mean"},
                                       {"Mid", "Mid"},
                                       {"Min", "Minimum"},
                                       {"NegOver", "NegOvershoot"},
                                       {"PPNoiseOne", "NoisePpOne"},
                                       {"PPNoiseZero", "NoisePpZero"},
                                       {"RMSNoiseOne", "NoiseRMS_One"},
                                       {"RMSNoiseZero", "NoiseRMS_Zero"},
                                       {"OneLevel", "OneLevel"},
                                       {"PeakPeak", "PeakPeak"},
                                       {"PosOver", "PosOvershoot"},
                                       {"RMS", "RMS"},
                                       {"SNRaio", "S_N_Ratio"},
                                       {"SNRaioDB", "S_N_Ratio_dB"},
                                       {"ZeroLevel", "ZeroLevel"}};
// Numbered apart from the NRZ list: FallTime is 6 here and RiseTime 16. RzTime, RzTimeLabels and
// UpdateEyeAnnTexts rely on these positions.
constexpr TEyeCatalogueItem kRzX[] = {{"Area", "Area"},
                                      {"BitRate", "BitRate"},
                                      {"BitTime", "BitTime"},
                                      {"CycleArea", "CycleArea"},
                                      {"EyeWidth", "EyeWidth"},
                                      {"EyeWidthP", "EyeWidthPerc"},
                                      {"FallTime", "FallTime"},
                                      {"JittPpFall", "JitterPpFall"},
                                      {"JittPpRise", "JitterPpRise"},
                                      {"JittRMSFall", "JitterRMS_Fall"},
                                      {"JittRMSRise", "JitterRMS_Rise"},
                                      {"NegCross", "NegCrossing"},
                                      {"PosCross", "PosCrossing"},
                                      {"PosDutyCyc", "PosDutyCycle"},
                                      {"PulseSymm", "PulseSymmetry"},
                                      {"PulseWidth", "PulseWidth"},
                                      {"RiseTime", "RiseTime"}};
// Runs parallel to kRzAmpl and sets the bit numbers of the RZ mask in EyeDisabledItems.
constexpr TEyeCatalogueItem kRzY[] = {{"AcRMS", "acRMS"},
                                      {"AvgPower", "AvgPower"},
                                      {"AvgPWdBm", "AvgPower_dBm"},
                                      {"Contrast", "ContrastRatio"},
                                      {"ContrastBb", "ContrastRatio_dB"},
                                      {"ContrastP", "ContrastRatioPerc"},
                                      {"ExtRatioDB", "ExtRatio_dB"},
                                      {"ExtRatioP", "ExtRatioPerc"},
                                      {"ExtRatio", "ExtRatio"},
                                      {"EyeAmpl", "EyeAmplitude"},
                                      {"EyeHeight", "EyeHeight"},
                                      {"EyeHeightDB", "EyeHeight_dB"},
                                      {"EyeOpenFact", "EyeOpening"},
                                      {"Max", "Maximum"},
                                      {"Mean", "Mean"},
                                      {"Mid", "Mid"},
                                      {"Min", "Minimum"},
                                      {"PPNoiseOne", "NoisePpOne"},
                                      {"PPNoiseZero", "NoisePpZero"},
                                      {"RmsNoiseOne", "NoiseRMS_One"},
                                      {"RMSNoiseZero", "NoiseRMS_Zero"},
                                      {"OneLevel", "OneLevel"},
                                      {"PeakPeak", "PeakPeak"},
                                      {"RMS", "RMS"},
                                      {"SignToNoise", "SignaltoNoise"},
                                      {"ZeroLevel", "ZeroLevel"}};
// Three widths come first and three skews after them, so n % 3 gives the lower level of the eye in
// either group.
constexpr TEyeCatalogueItem kPam4X[] = {{"Eye01Width", "Eye01Width"}, {"Eye12Width", "Eye12Width"},
                                        {"Eye23Width", "Eye23Width"}, {"Eye01Skew", "Eye01Skew"},
                                        {"Eye12Skew", "Eye12Skew"},   {"Eye23Skew", "Eye23Skew"}};
// The groups are heights 0 to 2, eye levels 3 to 5, then four means, four RMS values and four
// thicknesses. Pam4Labels cuts the range at 3, 6, 10 and 14 accordingly.
constexpr TEyeCatalogueItem kPam4Y[] = {
    {"Eye01Height", "Eye01Height"}, {"Eye12Height", "Eye12Height"}, {"Eye23Height", "Eye23Height"},
    {"Eye01Level", "Eye01Level"},   {"Eye12Level", "Eye12Level"},   {"Eye23Level", "Eye23Level"},
    {"Level0Mean", "Level0Mean"},   {"Level1Mean", "Level1Mean"},   {"Level2Mean", "Level2Mean"},
    {"Level3Mean", "Level3Mean"},   {"Level0RMS", "Level0RMS"},     {"Level1RMS", "Level1RMS"},
    {"Level2RMS", "Level2RMS"},     {"Level3RMS", "Level3RMS"},     {"Level0Thick", "Level0Thick"},
    {"Level1Thick", "Level1Thick"}, {"Level2Thick", "Level2Thick"}, {"Level3Thick", "Level3Thick"}};

// The amplitude quantities NRZ and RZ share, by kind.
enum TAmpl {
    aAcRms,
    aAvgPower,
    aAvgPowerDbm,
    aCrossPerc,
    aCrossLevel,
    aExtRatioDb,
    aExtRatioPerc,
    aExtRatio,
    aEyeAmpl,
    aEyeHeight,
    aEyeHeightDb,
    aMax,
    aMean,
    aMid,
    aMin,
    aNegOver,
    aNoisePpOne,
    aNoisePpZero,
    aNoiseRmsOne,
    aNoiseRmsZero,
    aOneLevel,
    aPeakPeak,
    aPosOver,
    aRms,
    aSnr,
    aSnrDb,
    aZeroLevel,
    // The kinds from here on appear in the RZ table alone. The crossing, overshoot and dB
    // signal-to-noise kinds above are in turn found only in the NRZ table.
    aContrast,
    aContrastDb,
    aContrastPerc,
    aEyeOpening
};
// Maps a position in kNrzY to its kind. Both tables have 27 entries, and CalcCodeParam and
// LabelsOf check n against the size of this one before indexing it.
constexpr TAmpl kNrzAmpl[] = {aAcRms,        aAvgPower,     aAvgPowerDbm, aCrossPerc, aCrossLevel,  aExtRatioDb,
                              aExtRatioPerc, aExtRatio,     aEyeAmpl,     aEyeHeight, aEyeHeightDb, aMax,
                              aMean,         aMid,          aMin,         aNegOver,   aNoisePpOne,  aNoisePpZero,
                              aNoiseRmsOne,  aNoiseRmsZero, aOneLevel,    aPeakPeak,  aPosOver,     aRms,
                              aSnr,          aSnrDb,        aZeroLevel};
// Maps a position in kRzY to its kind, with 26 entries in each table. Because NRZ and RZ meet in
// TAmpl, one case in Ampl and one in AmplLabels can serve both codes.
constexpr TAmpl kRzAmpl[] = {aAcRms,       aAvgPower,     aAvgPowerDbm,  aContrast, aContrastDb, aContrastPerc,
                             aExtRatioDb,  aExtRatioPerc, aExtRatio,     aEyeAmpl,  aEyeHeight,  aEyeHeightDb,
                             aEyeOpening,  aMax,          aMean,         aMid,      aMin,        aNoisePpOne,
                             aNoisePpZero, aNoiseRmsOne,  aNoiseRmsZero, aOneLevel, aPeakPeak,   aRms,
                             aSnr,         aZeroLevel};

// Rounds to the nearest column or row; in the default rounding mode a half goes to the even
// number, so 2.5 gives 2 and 3.5 gives 4.
int ParamRound(double x) { return static_cast<int>(std::nearbyint(x)); }

// Last gate for a computed value: an infinity or NaN from the arithmetic before it comes out as an
// undefined result instead of a number with a unit.
TEyeResult R(double v, std::string unit) {
    if (!std::isfinite(v)) return {};
    return {v, std::move(unit)};
}
const TEyeResult kParamUndefined{};

// NoPointValue marks a missing value, and whatever lies above it counts as known. NaN fails the
// comparison and is unknown, but positive infinity passes, which is why At tests for finite values
// as well.
bool Known(double v) { return v > NoPointValue; }

// 10 or 20 log10 of a positive ratio; undefined otherwise.
TEyeResult Db(double ratio, double factor) {
    // The negated test also catches NaN. A ratio of 100 gives 20 dB with factor 10 and 40 dB with
    // factor 20.
    if (!(ratio > 0) || !std::isfinite(ratio)) return kParamUndefined;
    return R(factor * std::log10(ratio), "dB");
}

// Holds the inputs of one calculation as references, so it must not outlive the arguments of
// CalcCodeParam. Its methods are const, yet they still write through these references: labels
// through anns, and the histogram's axis and window through h.
struct TCalc {
    TFullHist& h;
    TEyeWindows& w;
    const TEyeGeometry& g;
    const TEyeDefinition& d;
    const TEyeAxes& a;
    bool rz;
    TAnnsAray* anns = nullptr;

    // Label n at column x and row y; an unknown column or row leaves it without a place.
    void At(int n, double x, double y) const {
        // Without a label array the same calculation runs for its number alone.
        if (!anns) return;
        const bool known = Known(x) && Known(y) && std::isfinite(x) && std::isfinite(y);
        // The column is kept within 0 to 4000, while the row is passed on as it is. An unknown
        // place writes 0 to both, the same row value that ForgetPlaces uses.
        SetAnnLabelQuantX(*anns, n, known ? std::clamp(x, 0.0, 4000.0) : 0);
        SetAnnLabelQuantY(*anns, n, known ? y : 0);
    }
    // Labels 1 and 2 on the upper row, 3 and 4 on the lower row, at the eye window's edges.
    void AtLevels(double upper, double lower) const {
        At(1, g.EyeLeft, upper);
        At(2, g.EyeRight, upper);
        At(3, g.EyeLeft, lower);
        At(4, g.EyeRight, lower);
    }
    // The row the time labels point along: the crossing level, or midway between the levels while the
    // crossing level is unknown.
    double CrossRow() const { return Known(g.CrossingLevel) ? g.CrossingLevel : (g.OneRow + g.ZeroRow) / 2; }
    // Solves v = V0 + row * VPerRow for the row. With V0 = -1 and VPerRow = 0.01 the value 0 lies
    // on row 100. An unknown value or a zero row size gives NoPointValue, which At turns into a
    // label without a place.
    double RowOf(double v) const { return Known(v) && a.VPerRow != 0 ? (v - a.V0) / a.VPerRow : NoPointValue; }
    // The first column where a row of the histogram is hit.
    double FirstColumnOf(int row) const {
        // Rows come from measured extremes or levels, so the range is checked before Cell is
        // asked.
        if (row < 0 || row >= kHistRows) return NoPointValue;
        for (int c = 0; c < kHistColumns; ++c)
            if (h.Cell(c, row)) return c;
        return NoPointValue;
    }

    // Crossings 1 and 2 bound one NRZ bit; every NRZ period and bit time is taken between them.
    double X1() const { return g.Crossing[1].X; }
    double X2() const { return g.Crossing[2].X; }
    // An index outside 0 to 5 yields the nearest end record instead of reading past the array. Two
    // indices can then name the same edge: with r() = 4, both E(5) and E(6) give record 5, so
    // distances between edges may be zero and are tested before a division.
    const TEyeEdgeRecord& E(int k) const { return g.RZEdge[static_cast<size_t>(std::clamp(k, 0, 5))]; }
    int r() const { return g.RZFirstEdge; }
    // The first and last column of one period.
    int PeriodLeft() const { return rz ? ParamRound(E(r()).X) : ParamRound(X1()); }
    // An RZ period holds a rising and a falling edge, so it ends two edges after its start, at the
    // next edge of the same direction.
    int PeriodRight() const { return rz ? ParamRound(E(r() + 2).X) : ParamRound(X2()); }
    // Joins the two unit texts with a middle dot, so "V" and "s" give "V·s".
    std::string AreaUnit() const { return a.U + "\u00B7" + a.H; }

    TWindowStats Vert(int c0, int c1, int r0, int r1) const { return w.Vertical(c0, c1, r0, r1); }
    // Averages the window's rows first and converts the mean row to a value afterwards. Without
    // hits the answer is NoPointValue, which the callers test through Known.
    double MeanValue(int c0, int c1) const {
        const TWindowStats s = Vert(c0, c1, 10, 1014);
        return s.Hits ? a.v(s.Mean) : NoPointValue;
    }
    double Sigma(int c0, int c1, int r0, int r1) const {
        const TWindowStats s = Vert(c0, c1, r0, r1);
        // A deviation is a distance, so it is scaled by the row size without the offset V0, and
        // the absolute value keeps it positive when rows run downwards. Twelve rows at 0.01 a row
        // give 0.12.
        return s.Hits ? s.Sigma * std::fabs(a.VPerRow) : NoPointValue;
    }
    // The highest and lowest occupied row of the whole histogram.
    bool Extremes(int& maxRow, int& minRow) const {
        // An unweighted set of windows answers by itself. Otherwise the histogram is switched to
        // its vertical axis and read over the full range; that switch stays in force after the
        // return. False means that there are no hits and the rows must not be used.
        if (!w.Weighted()) return w.OccupiedRows(maxRow, minRow);
        h.SetAxis(haVertic);
        if (h.GetN_Hits(hpFull) == 0) return false;
        maxRow = h.GetMaxOfArg_Quantums(hpFull);
        minRow = h.GetMinOfArg_Quantums(hpFull);
        return true;
    }
    double MeanColumn(int c0, int c1, int r0, int r1) const {
        // Callers may pass columns beyond the histogram; they are cut to 0 and 4000 here.
        const TWindowStats s = w.Horizontal(std::max(0, c0), std::min(4000, c1), r0, r1);
        return s.Hits ? s.Mean : NoPointValue;
    }

    // The falling and rising edge columns of the chosen crossing's zone at a level row.
    bool EdgePair(double level, double& rising, double& falling) const {
        // At the crossing the two edges coincide, while at another level they stand apart. The
        // method compares the spread of hits at both heights to find how far apart they are.
        if (!Known(g.CrossingLevel)) return false;
        const size_t c = static_cast<size_t>(g.ChosenCrossing);
        const int zs = g.ZoneStart[c], ze = g.ZoneEnd[c];
        int b0 = 0, b1 = 0;
        BandAround(g.CrossingLevel, b0, b1);
        const TWindowStats cs = w.Horizontal(zs, ze, b0, b1);
        // The band variables are reused and from here on hold the rows around the wanted level.
        // The split further down depends on that, so the crossing's statistics have to be taken
        // first.
        BandAround(level, b0, b1);
        const TWindowStats ls = w.Horizontal(zs, ze, b0, b1);
        if (cs.Hits == 0 || ls.Hits == 0) return false;
        const double xc = cs.Mean, sc = cs.Sigma, xl = ls.Mean, sl = ls.Sigma;
        double left = 0, right = 0;
        // The spread at the crossing is still large against the spread at the level, so the two
        // edges overlap and cannot be averaged one by one.
        if (2 * sc >= sl && sc >= std::fabs(xc - xl)) {
            // Two equal groups at a distance hw either side of their mean add hw squared to the
            // variance of one edge. With sc = 3, sl = 5 and xl = 100, hw is 4 and the edges are at
            // 96 and 104. When sc exceeds sl both edges fall on the mean.
            const double hw = sc <= sl ? std::sqrt(sl * sl - sc * sc) : 0;
            left = xl - hw;
            right = xl + hw;
        } else {
            // The edges are far enough apart to be averaged separately, with sc = 3 and sl = 10
            // for instance. The zone is cut midway between the two mean columns, and a half
            // without hits makes the pair unknown.
            const int m = static_cast<int>(std::trunc((xc + xl) / 2));
            left = MeanColumn(zs, m, b0, b1);
            right = MeanColumn(m, ze, b0, b1);
            if (!Known(left) || !Known(right)) return false;
        }
        // A rising edge reaches rows above the crossing after it and rows below the crossing
        // before it; a falling edge does the opposite. This decides which column belongs to which
        // edge.
        if (level >= g.CrossingLevel) {
            rising = right;
            falling = left;
        } else {
            rising = left;
            falling = right;
        }
        return true;
    }
    // Turns a share of the amplitude into a row: with the zero level at row 200 and the one level
    // at 800, 0.2 gives row 320.
    double Level(double fraction) const { return g.ZeroRow + (g.OneRow - g.ZeroRow) * fraction; }

    // The RZ edge columns at the low and high threshold around edge k.
    bool RzRiseFall(int k, double& xlo, double& xhi) const {
        // The window around edge k reaches halfway to its neighbours, so it holds no other edge.
        // Where the neighbour is missing or off the screen, the distance one period away is used,
        // because pulses and gaps alternate. With edges at 400, 900 and 1500, edge 1 gets columns
        // 650 to 1200.
        const double before = (k >= 1 && E(k - 1).X > 0) ? E(k).X - E(k - 1).X : E(k + 2).X - E(k + 1).X;
        const double after = (k < 5 && E(k + 1).X < 4000) ? E(k + 1).X - E(k).X : E(k - 1).X - E(k - 2).X;
        const int c0 = std::max(1, ParamRound(E(k).X - before / 2)),
                  c1 = std::min(4000, ParamRound(E(k).X + after / 2));
        int b0 = 0, b1 = 0;
        BandAround(Level(d.Low), b0, b1);
        // With a single edge in the window, the mean column of the hits near a threshold row is
        // where the edge passes it. A band without hits makes the whole result false, though the
        // other column may already be set.
        xlo = MeanColumn(c0, c1, b0, b1);
        BandAround(Level(d.Up), b0, b1);
        xhi = MeanColumn(c0, c1, b0, b1);
        return Known(xlo) && Known(xhi);
    }

    // Works out one amplitude kind. Ratios are formed in rows where offset and scale cancel, and
    // in converted values where the absolute level matters. In many cases the labels are placed
    // before the checks, so an undefined result can still show its levels.
    TEyeResult Ampl(TAmpl k) const {
        const double one = g.OneRow, zero = g.ZeroRow, span = one - zero;
        const std::string& U = a.U;
        // Quantities in watts are already powers and use 10 log10; others are amplitudes and use
        // 20 log10.
        const bool watts = U == "W";
        int maxRow = 0, minRow = 0;
        switch (k) {
            case aAcRms: {
                // The AC RMS is the deviation of the hits over one period, so the mean level has
                // no part in it.
                const double s = Sigma(PeriodLeft(), PeriodRight(), 10, 1014);
                At(1, PeriodLeft(), RowOf(s));
                return Known(s) ? R(s, U) : kParamUndefined;
            }
            case aRms: {
                const TWindowStats s = Vert(PeriodLeft(), PeriodRight(), 10, 1014);
                if (!s.Hits) return kParamUndefined;
                const double m = a.v(s.Mean), ac = s.Sigma * std::fabs(a.VPerRow);
                // The mean square is the squared mean plus the variance: a mean of 0.3 with a
                // deviation of 0.4 gives an RMS of 0.5.
                const double rms = std::sqrt(m * m + ac * ac);
                At(1, PeriodLeft(), RowOf(rms));
                return R(rms, U);
            }
            case aMean: {
                const double m = MeanValue(PeriodLeft(), PeriodRight());
                At(1, PeriodLeft(), RowOf(m));
                return Known(m) ? R(m, U) : kParamUndefined;
            }
            // No optical power reading exists: the average power is never a measurement.
            case aAvgPower:
            case aAvgPowerDbm: return kParamUndefined;
            case aCrossPerc:
                AtLevels(one, zero);
                At(5, X1(), g.CrossingLevel);
                // The label for an unknown crossing level has been left without a place by now.
                // Equal levels would divide by zero.
                if (!Known(g.CrossingLevel) || span == 0) return kParamUndefined;
                // With levels on rows 200 and 800, a crossing on row 500 is 50 %.
                return R((g.CrossingLevel - zero) * 100 / span, "%");
            case aCrossLevel:
                AtLevels(one, zero);
                At(5, X1(), g.CrossingLevel);
                return Known(g.CrossingLevel) ? R(a.v(g.CrossingLevel), U) : kParamUndefined;
            case aExtRatio:
                AtLevels(one, zero);
                At(5, X1(), RowOf(0));
                // A zero level at or below 0 is replaced by 1e-30, which keeps the quotient
                // finite; it then becomes very large instead of undefined.
                return R(a.v(one) / std::max(a.v(zero), 1e-30), "");
            case aExtRatioDb:
                AtLevels(one, zero);
                At(5, X1(), RowOf(0));
                return Db(a.v(one) / std::max(a.v(zero), 1e-30), 10);
            case aExtRatioPerc: {
                AtLevels(one, zero);
                At(5, X1(), RowOf(0));
                const double e = a.v(one) / std::max(a.v(zero), 1e-30);
                // The percentage is the inverse ratio, the zero level as a share of the one level:
                // e = 4 gives 25 %.
                return e != 0 ? R(100 / e, "%") : kParamUndefined;
            }
            case aEyeAmpl: AtLevels(one, zero); return R(a.v(one) - a.v(zero), U);
            case aEyeHeight:
                // The height is measured between three deviations below the one level and three
                // above the zero level. Levels on rows 800 and 200 with deviations of 20 and 10
                // leave rows 740 and 230. Noise that closes the eye makes the result negative.
                AtLevels(one - 3 * g.OneSigma, zero + 3 * g.ZeroSigma);
                return R(a.v(one - 3 * g.OneSigma) - a.v(zero + 3 * g.ZeroSigma), U);
            case aEyeHeightDb: {
                AtLevels(one - 3 * g.OneSigma, zero + 3 * g.ZeroSigma);
                const double top = a.v(one - 3 * g.OneSigma);
                if (top == 0) return kParamUndefined;
                // -20 log10(bottom / top) = 20 log10(top / bottom); a closed eye has no ratio.
                const double ratio = top / a.v(zero + 3 * g.ZeroSigma);
                return Db(ratio, watts ? 10 : 20);
            }
            case aMax:
            case aMin:
            case aMid:
            case aPeakPeak:
            case aNegOver:
            case aPosOver:
                // Six kinds need the occupied rows, so the search and its empty case stand once
                // here, ahead of any label.
                if (!Extremes(maxRow, minRow)) return kParamUndefined;
                PlaceExtremes(k, maxRow, minRow);
                if (k == aMax) return R(a.v(maxRow), U);
                if (k == aMin) return R(a.v(minRow), U);
                // Dividing by 2.0 keeps the half row: extremes on rows 801 and 200 have their
                // middle at 500.5.
                if (k == aMid) return R(a.v((maxRow + minRow) / 2.0), U);
                if (k == aPeakPeak) return R(a.v(maxRow) - a.v(minRow), U);
                if (span == 0) return kParamUndefined;
                // The undershoot is given in percent of the amplitude: with levels on rows 200 and
                // 800, a lowest row of 170 gives 5 %.
                if (k == aNegOver) return R((zero - minRow) / span * 100, "%");
                return R((maxRow - one) / span * 100, "%");
            case aNoisePpOne:
                At(1, g.EyeLeft, g.OneMinRow);
                At(2, g.EyeRight, g.OneMaxRow);
                return R(a.v(g.OneMaxRow) - a.v(g.OneMinRow), U);
            case aNoisePpZero:
                At(1, g.EyeLeft, g.ZeroMinRow);
                At(2, g.EyeRight, g.ZeroMaxRow);
                return R(a.v(g.ZeroMaxRow) - a.v(g.ZeroMinRow), U);
            case aNoiseRmsOne:
            case aNoiseRmsZero: {
                // The crossing level divides the eye window: the hits above it are taken as ones
                // and those below it as zeros. Without it the two groups cannot be told apart.
                if (!Known(g.CrossingLevel)) return kParamUndefined;
                const int cl = ParamRound(g.CrossingLevel);
                const TWindowStats s =
                    k == aNoiseRmsOne ? Vert(g.EyeLeft, g.EyeRight, cl, 1014) : Vert(g.EyeLeft, g.EyeRight, 10, cl);
                if (!s.Hits) return kParamUndefined;
                // One deviation either side of the level's mean.
                At(1, g.EyeLeft, s.Mean - s.Sigma);
                At(2, g.EyeRight, s.Mean + s.Sigma);
                return R(s.Sigma * std::fabs(a.VPerRow), U);
            }
            case aOneLevel:
                At(1, g.EyeLeft, one);
                At(2, g.EyeRight, one);
                return R(a.v(one), U);
            case aZeroLevel:
                At(1, g.EyeLeft, zero);
                At(2, g.EyeRight, zero);
                return R(a.v(zero), U);
            case aSnr:
            case aSnrDb: {
                AtNoise();
                const double noise = g.OneSigma + g.ZeroSigma;
                // The sum of both deviations is the divisor, and the negated test rejects NaN
                // along with zero. For 600 rows between the levels and deviations of 20 and 10,
                // the ratio is 20, or about 26 dB with factor 20.
                if (!(noise > 0)) return kParamUndefined;
                const double snr = span / noise;
                if (k == aSnr) return R(snr, "");
                return Db(snr, watts ? 10 : 20);
            }
            case aEyeOpening:
                AtNoise();
                if (span == 0) return kParamUndefined;
                // Only one deviation is taken off each level here, against three for the eye
                // height. Rows 800 and 200 with deviations of 20 and 10 give 570 / 600 = 0.95.
                return R(((one - g.OneSigma) - (zero + g.ZeroSigma)) / span, "");
            case aContrast:
            case aContrastDb:
            case aContrastPerc: {
                double ydark = 0;
                int half = 0;
                At(1, g.EyeLeft, one);
                At(2, g.EyeRight, one);
                // Contrast compares the one level with the level between the pulses. When that
                // level cannot be separated, labels 1 and 2 keep their places and the result is
                // undefined.
                if (!DarkRow(ydark, half)) {
                    At(3, NoPointValue, NoPointValue);
                    At(4, NoPointValue, NoPointValue);
                    return kParamUndefined;
                }
                // The lower labels are moved by the same shift that DarkRow used, so they stand
                // over the columns where the dark level was measured.
                At(3, g.EyeLeft + half, ydark);
                At(4, g.EyeRight + half, ydark);
                const double cr = a.v(one) / std::max(a.v(ydark), 1e-30);
                // All three contrast figures are bare numbers: the dB and % forms carry no unit text.
                if (k == aContrast) return R(cr, "");
                if (k == aContrastDb) {
                    const TEyeResult db = Db(cr, 10);
                    return db.Defined() ? R(db.Value, "") : kParamUndefined;
                }
                return cr != 0 ? R(100 / cr, "") : kParamUndefined;
            }
        }
        return kParamUndefined;
    }

    // Label 1 on the zero level and 2 on the one level, 3 and 4 one deviation inside the one and the
    // zero level.
    void AtNoise() const {
        At(1, g.EyeLeft, g.ZeroRow);
        At(2, g.EyeRight, g.OneRow);
        At(3, g.EyeLeft, g.OneRow - g.OneSigma);
        At(4, g.EyeRight, g.ZeroRow + g.ZeroSigma);
    }
    // The extremes' labels: at the extreme's row and a column where it is reached; the middle and the
    // peak-to-peak on their rows; an overshoot's levels and its extreme.
    void PlaceExtremes(TAmpl k, int maxRow, int minRow) const {
        switch (k) {
            case aMax: At(1, FirstColumnOf(maxRow), maxRow); break;
            case aMin: At(1, FirstColumnOf(minRow), minRow); break;
            case aMid: At(1, PeriodLeft(), (maxRow + minRow) / 2.0); break;
            case aPeakPeak:
                // The two codes number these labels in opposite order: for RZ label 1 is the
                // maximum, for NRZ the minimum. AmplLabels swaps its texts in the same way, and
                // both have to change together.
                At(rz ? 2 : 1, PeriodLeft(), minRow);
                At(rz ? 1 : 2, PeriodLeft(), maxRow);
                break;
            case aNegOver:
            case aPosOver: {
                const int row = k == aNegOver ? minRow : maxRow;
                AtLevels(g.OneRow, g.ZeroRow);
                At(5, FirstColumnOf(row), row);
                break;
            }
            default: break;
        }
    }

    // The mean row of the hits that lie only between the pulses, and the shift from the pulse to them.
    bool DarkRow(double& ydark, int& half) const {
        if (!Known(g.CrossingLevel)) return false;
        // Half a period leads from the middle of a pulse into the gap beside it. The sign chooses
        // the side: to the right when the first edge opens a pulse, otherwise to the left.
        half = ParamRound((E(r() + 2).X - E(r()).X) / 2);
        if (!g.RZInsidePulse) half = -half;
        const int cl = ParamRound(g.CrossingLevel);
        // Both windows are equally wide and stay below the crossing level. The one under the pulse
        // holds the hits of zeros; the shifted one holds those and also the gaps next to ones.
        const TWindowStats A = Vert(g.EyeLeft, g.EyeRight, 10, cl);
        const TWindowStats B = Vert(std::max(0, g.EyeLeft + half), std::min(4000, g.EyeRight + half), 10, cl);
        const uint64_t nA = A.Hits, nB = B.Hits;
        // The order of the tests matters, since the counts are unsigned and nB - nA would wrap if
        // nA were larger. The surplus must be at least a twentieth of nB, 20 hits out of 400, to
        // carry a mean.
        if (!(nB > nA && nB - nA >= nB / 20)) return false;
        // Takes the share of the first window out of the weighted mean of the second. With 100
        // hits at row 200 and 400 hits at row 230, the surplus of 300 has its mean at (92000 -
        // 20000) / 300 = 240.
        ydark = (static_cast<double>(nB) * B.Mean - static_cast<double>(nA) * A.Mean) / static_cast<double>(nB - nA);
        return true;
    }

    // Area, bit rate and bit time, which NRZ and RZ share.
    TEyeResult Common(int n, double bitTime) const {
        // The number is the catalogue position, equal for both codes: 0 area, 1 bit rate, 2 bit
        // time. A bit time of practically zero has no rate.
        if (n == 1) return std::fabs(bitTime) <= 1e-30 ? kParamUndefined : R(1 / bitTime, "Bit/s");
        if (n == 2) return R(bitTime, a.H);
        const double m = MeanValue(0, 4000);
        // Column 4000 is the last one averaged, so the time span ends at 4001 to include its full
        // width.
        return Known(m) ? R(m * (a.t(4001) - a.t(0)), AreaUnit()) : kParamUndefined;
    }

    // Handles the positions of kNrzX. Numbers outside the list fall through to undefined, which is
    // why CalcCodeParam passes time parameters on without a range check.
    TEyeResult NrzTime(int n) const {
        const std::string& H = a.H;
        const size_t c = static_cast<size_t>(g.ChosenCrossing);
        const TEyeEdgeRecord& cr = g.Crossing[c];
        const double bitTime = a.t(X2()) - a.t(X1());
        const double cl = CrossRow();
        double rising = 0, falling = 0, rising2 = 0, falling2 = 0;
        // The labels of the parameters taken between the two crossings.
        const auto crossings = [&] {
            At(1, X1(), cl);
            At(2, X2(), cl);
        };
        switch (n) {
            case 0: return Common(n, bitTime);
            case 1:
            case 2: crossings(); return Common(n, bitTime);
            case 3: At(1, X1(), cl); return R(a.t(X1()), H);
            case 4: {
                // Labels and average use the same rounded columns. The span then ends one column
                // further on, since columns 100 to 200 are 101 columns wide.
                At(1, ParamRound(X1()), cl);
                At(2, ParamRound(X2()), cl);
                const double m = MeanValue(ParamRound(X1()), ParamRound(X2()));
                return Known(m) ? R(m * (a.t(ParamRound(X2()) + 1) - a.t(ParamRound(X1()))), AreaUnit())
                                : kParamUndefined;
            }
            case 5:
            case 6: {
                // Duty cycle distortion is the distance between the rising and the falling edge at
                // half amplitude. Ordering the two columns makes it positive whichever edge comes
                // first.
                const double mid = (g.OneRow + g.ZeroRow) / 2;
                if (!EdgePair(mid, rising, falling)) return kParamUndefined;
                const double left = std::min(rising, falling), right = std::max(rising, falling);
                At(1, left, mid);
                At(2, right, mid);
                if (n == 6) return R(a.t(right) - a.t(left), H);
                // The percentage is formed in columns: edges at 980 and 1020 with crossings at
                // 1000 and 3000 give 2 %.
                return X2() != X1() ? R((right - left) * 100 / (X2() - X1()), "%") : kParamUndefined;
            }
            case 7:
            case 8:
                // The width lies three deviations inside both crossings, and both sides use the
                // deviation of the chosen crossing. Crossings at 1000 and 3000 with a deviation of
                // 20 leave 1060 to 2940, which is 94 %.
                At(1, X1() + 3 * cr.Sigma, cl);
                At(2, X2() - 3 * cr.Sigma, cl);
                if (n == 7) return R(a.t(X2() - 3 * cr.Sigma) - a.t(X1() + 3 * cr.Sigma), H);
                if (X2() == X1()) return kParamUndefined;
                return R(((X2() - 3 * cr.Sigma) - (X1() + 3 * cr.Sigma)) / (X2() - X1()) * 100, "%");
            case 9:
            case 14:
                // The edge columns are found at the low threshold first and the upper one second;
                // the names ending in 2 belong to the upper. If either pair is unknown, no label
                // is placed.
                if (!EdgePair(Level(d.Low), rising, falling) || !EdgePair(Level(d.Up), rising2, falling2))
                    return kParamUndefined;
                // From the level the edge starts at to the level it ends at.
                if (n == 9) {
                    At(1, falling2, Level(d.Up));
                    At(2, falling, Level(d.Low));
                    return R(a.t(falling) - a.t(falling2), H);
                }
                At(1, rising, Level(d.Low));
                At(2, rising2, Level(d.Up));
                return R(a.t(rising2) - a.t(rising), H);
            // One signal period takes two bits, a one and a zero, so the frequency is half the bit
            // rate. A bit time of 1 ns gives 500 MHz here and a period of 2 ns in case 13.
            case 10: crossings(); return std::fabs(bitTime) <= 1e-30 ? kParamUndefined : R(0.5 / bitTime, "Hz");
            case 11:
                At(1, cr.MinX, cl);
                At(2, cr.MaxX, cl);
                return R(a.t(cr.MaxX) - a.t(cr.MinX), H);
            case 12:
                // The labels stand half a deviation either side of the mean, so their distance is
                // one full deviation: a mean at 1000 with a deviation of 20 gives 990 to 1010.
                At(1, cr.X - cr.Sigma / 2, cl);
                At(2, cr.X + cr.Sigma / 2, cl);
                return R(a.t(cr.X + cr.Sigma / 2) - a.t(cr.X - cr.Sigma / 2), H);
            case 13: crossings(); return R(bitTime * 2, H);
        }
        return kParamUndefined;
    }

    // Handles the positions of kRzX, with the edge records in place of the two crossings. As in
    // NrzTime, an unlisted number gives an undefined result.
    TEyeResult RzTime(int n) const {
        const std::string& H = a.H;
        // f is the edge that opens a pulse and gg the one that closes it. When the first edge does
        // not open a pulse, the pulse starts one edge later.
        const int f = g.RZInsidePulse ? r() : r() + 1, gg = f + 1;
        const double bitTime = a.t(E(r() + 2).X) - a.t(E(r()).X);
        const double width = a.t(E(gg).X) - a.t(E(f).X);
        const TEyeEdgeRecord& fall = E(g.RZFallEdge);
        const TEyeEdgeRecord& rise = E(g.RZRiseEdge);
        const double cl = CrossRow();
        double xlo = 0, xhi = 0;
        // The labels of the parameters taken over one period, and of those taken over the pulse.
        const auto period = [&] {
            At(1, E(r()).X, cl);
            At(2, E(r() + 2).X, cl);
        };
        // Pulse labels have numbers 3 and 4, so they can be shown together with the period's 1 and
        // 2, as the duty cycle does.
        const auto pulse = [&] {
            At(3, E(f).X, cl);
            At(4, E(gg).X, cl);
        };
        const auto edge = [&](double l, double rr) {
            At(1, l, cl);
            At(2, rr, cl);
        };
        switch (n) {
            case 0: return Common(n, bitTime);
            case 1:
            case 2: period(); return Common(n, bitTime);
            case 3: {
                period();
                const double m = MeanValue(PeriodLeft(), PeriodRight());
                return Known(m) ? R(m * (a.t(PeriodRight() + 1) - a.t(PeriodLeft())), AreaUnit()) : kParamUndefined;
            }
            case 4:
            case 5: {
                // Each side uses the deviation of its own edge. Edges at 1000 and 2000 with
                // deviations of 10 and 20 leave columns 1030 to 1940. The width shows labels 3 and
                // 4 only; the percentage adds the period.
                At(3, E(f).X + 3 * E(f).Sigma, cl);
                At(4, E(gg).X - 3 * E(gg).Sigma, cl);
                const double w = a.t(E(gg).X - 3 * E(gg).Sigma) - a.t(E(f).X + 3 * E(f).Sigma);
                if (n == 4) return R(w, H);
                period();
                return std::fabs(bitTime) <= 1e-30 ? kParamUndefined : R(w / bitTime * 100, "%");
            }
            case 6:
                if (!RzRiseFall(g.RZFallEdge, xlo, xhi)) return kParamUndefined;
                // A falling edge starts at the upper threshold, so its first label stands there
                // and the time runs from xhi to xlo. Case 16 has the reverse order.
                At(1, xhi, Level(d.Up));
                At(2, xlo, Level(d.Low));
                return R(a.t(xlo) - a.t(xhi), H);
            case 16:
                if (!RzRiseFall(g.RZRiseEdge, xlo, xhi)) return kParamUndefined;
                At(1, xlo, Level(d.Low));
                At(2, xhi, Level(d.Up));
                return R(a.t(xhi) - a.t(xlo), H);
            case 7: edge(fall.MinX, fall.MaxX); return R(a.t(fall.MaxX) - a.t(fall.MinX), H);
            case 8: edge(rise.MinX, rise.MaxX); return R(a.t(rise.MaxX) - a.t(rise.MinX), H);
            case 9:
                edge(fall.X - fall.Sigma / 2, fall.X + fall.Sigma / 2);
                return R(a.t(fall.X + fall.Sigma / 2) - a.t(fall.X - fall.Sigma / 2), H);
            case 10:
                edge(rise.X - rise.Sigma / 2, rise.X + rise.Sigma / 2);
                return R(a.t(rise.X + rise.Sigma / 2) - a.t(rise.X - rise.Sigma / 2), H);
            case 11: {
                // The falling edge closes the pulse: it is the second edge when the first one
                // opens a pulse, otherwise the first. Case 12 picks the other of the two.
                const double x = g.RZInsidePulse ? E(r() + 1).X : E(r()).X;
                At(1, x, cl);
                return R(a.t(x), H);
            }
            case 12: {
                const double x = g.RZInsidePulse ? E(r()).X : E(r() + 1).X;
                At(1, x, cl);
                return R(a.t(x), H);
            }
            case 13:
                period();
                pulse();
                return std::fabs(bitTime) <= 1e-30 ? kParamUndefined : R(width / bitTime * 100, "%");
            case 14: {
                // The two edges coincide when the edge index is clamped at the end of the records,
                // and the percentage would then divide by zero.
                const double span = E(f + 1).X - E(f).X;
                if (span == 0) return kParamUndefined;
                // The peak's column is read from the histogram's own window: this one sets it.
                const TWindowStats s = VerticalStats(h, ParamRound(E(f).X), ParamRound(E(f + 1).X), 10, 1014);
                if (!s.Hits) return kParamUndefined;
                const int peak = h.GetPozitionOfMaxInQuantums(hpWind);
                if (peak < 0) return kParamUndefined;
                At(1, E(f).X, cl);
                At(2, E(f + 1).X, cl);
                At(3, peak, s.Max);
                // Gives the place of the peak between the edges: edges at 1000 and 2000 with the
                // peak at 1450 give 45 %, and 50 % is a symmetrical pulse.
                return R((peak - E(f).X) / span * 100, "%");
            }
            case 15: pulse(); return R(width, H);
        }
        return kParamUndefined;
    }
};

}  // namespace

// The spans refer to constant tables, so they stay valid for the whole run. The explicit span in
// each first branch gives the conditional a common type, because the X and Y arrays differ in
// length. Other eye types get an empty list.
std::span<const TEyeCatalogueItem> EyeCatalogue(TTypeOfEYE_On type, TEye_ParamsAxis axis) {
    switch (type) {
        case eyeNRZ: return axis == eyeAxisX ? std::span<const TEyeCatalogueItem>(kNrzX) : kNrzY;
        case eyeRZ: return axis == eyeAxisX ? std::span<const TEyeCatalogueItem>(kRzX) : kRzY;
        case eyePAM4: return axis == eyeAxisX ? std::span<const TEyeCatalogueItem>(kPam4X) : kPam4Y;
        default: return {};
    }
}

// Joins the mnemonics with commas in catalogue order, so the nth name belongs to parameter n. The
// NRZ time list begins "Area,BitRate,BitTime"; an empty catalogue gives an empty string.
std::string EyeCatalogueMnemonics(TTypeOfEYE_On type, TEye_ParamsAxis axis) {
    std::string s;
    for (const TEyeCatalogueItem& i : EyeCatalogue(type, axis)) s += (s.empty() ? "" : ",") + std::string(i.Mnemonic);
    return s;
}

// Bit n stands for catalogue item n. The masks cover the two average powers and the three
// extinction ratios, which sit at 5 to 7 for NRZ and at 6 to 8 for RZ because the contrast items
// come before them. Moving items in kNrzY or kRzY means changing these bits.
uint64_t EyeDisabledItems(TTypeOfEYE_On type, TEye_ParamsAxis axis) {
    if (axis != eyeAxisY) return 0;
    if (type == eyeNRZ) return (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
    if (type == eyeRZ) return (1u << 1) | (1u << 2) | (1u << 6) | (1u << 7) | (1u << 8);
    return 0;
}

namespace {

// Every label starts a calculation without a place: one the parameter does not place stays hidden.
void ForgetPlaces(TAnnsAray* anns) {
    // Label numbers start at 1, as they do for At.
    if (!anns) return;
    for (int n = 1; n <= kAnnLabels; ++n) SetAnnLabelQuantY(*anns, n, 0);
}

}  // namespace

namespace {

// The NRZ and the RZ eye differ in their time parameters and in the list of their amplitude ones.
TEyeResult CalcCodeParam(bool rz, TFullHist& h, TEyeWindows& w, const TEyeGeometry& g, const TEyeDefinition& d,
                         const TEyeAxes& a, TEye_ParamsAxis axis, int n, TAnnsAray* anns) {
    // Done before anything can return, so places from an earlier parameter do not survive an
    // undefined result.
    ForgetPlaces(anns);
    const TCalc c{h, w, g, d, a, rz, anns};
    if (axis == eyeAxisX) return rz ? c.RzTime(n) : c.NrzTime(n);
    const std::span<const TAmpl> ampl = rz ? std::span<const TAmpl>(kRzAmpl) : std::span<const TAmpl>(kNrzAmpl);
    // Here n indexes a table, so it has to be checked; the time switches handle stray numbers
    // themselves.
    if (n < 0 || n >= static_cast<int>(ampl.size())) return kParamUndefined;
    return c.Ampl(ampl[static_cast<size_t>(n)]);
}

}  // namespace

TEyeResult CalcNrzParam(TFullHist& h, TEyeWindows& w, const TEyeGeometry& g, const TEyeDefinition& d, const TEyeAxes& a,
                        TEye_ParamsAxis axis, int n, TAnnsAray* anns) {
    return CalcCodeParam(false, h, w, g, d, a, axis, n, anns);
}

TEyeResult CalcRzParam(TFullHist& h, TEyeWindows& w, const TEyeGeometry& g, const TEyeDefinition& d, const TEyeAxes& a,
                       TEye_ParamsAxis axis, int n, TAnnsAray* anns) {
    return CalcCodeParam(true, h, w, g, d, a, axis, n, anns);
}

// Builds its own TEyeWindows for this one call and passes no labels. A caller that needs several
// parameters can hold one TEyeWindows and use the longer form.
TEyeResult CalcNrzParam(TFullHist& h, const TEyeGeometry& g, const TEyeDefinition& d, const TEyeAxes& a,
                        TEye_ParamsAxis axis, int n) {
    TEyeWindows w(h);
    return CalcNrzParam(h, w, g, d, a, axis, n);
}

// The RZ counterpart, with windows that likewise last for this single call.
TEyeResult CalcRzParam(TFullHist& h, const TEyeGeometry& g, const TEyeDefinition& d, const TEyeAxes& a,
                       TEye_ParamsAxis axis, int n) {
    TEyeWindows w(h);
    return CalcRzParam(h, w, g, d, a, axis, n);
}

// --- The labels' texts -------------------------------------------------------------------------------------
namespace {

// One label before it is written to the array: its number from 1, the finished text with its
// blanks, and the view that goes to DefineAnnLabelOfLayer1.
struct TLabelDef {
    int Label;
    std::string Text;
    uint8_t View;
};

// A language text as a label shows it: one blank on each side.
std::string Wrapped(const std::string& t) { return " " + t + " "; }
// One decimal with a blank on each side: a fraction of 0.2 reads " 20.0% ".
std::string Threshold(double fraction) { return FormatDot(" %4.1f%% ", fraction * 100); }

// The rise and fall labels: from the threshold the edge starts at to the one it ends at.
std::vector<TLabelDef> EdgeLabels(bool rising, const TEyeDefinition& d, uint8_t v1, uint8_t v2) {
    // Label 1 is the start of the edge, so the thresholds swap for a falling one. The order has to
    // match the places set in NrzTime and RzTime.
    return {{1, Threshold(rising ? d.Low : d.Up), v1}, {2, Threshold(rising ? d.Up : d.Low), v2}};
}

// The cases follow kNrzX and name the labels that NrzTime places. The area, number 0, spans the
// whole screen and has no labels.
std::vector<TLabelDef> NrzTimeLabels(int n, const TEyeDefinition& d, const TEyeTextOf& T) {
    const auto pair = [&](const char* l, const char* r) {
        return std::vector<TLabelDef>{{1, Wrapped(T(l)), avEyeLeft}, {2, Wrapped(T(r)), avEyeRight}};
    };
    switch (n) {
        case 3: return {{1, Wrapped(T("an_Crossing")), avEyeLeft}};
        case 5:
        case 6: return pair("an_L50Perc", "an_R50Perc");
        case 7:
        case 8: return pair("anL_Open", "anR_Open");
        case 9: return EdgeLabels(false, d, avEyeLeft, avEyeRight);
        case 14: return EdgeLabels(true, d, avEyeLeft, avEyeRight);
        case 11: return pair("anLPp", "anRPp");
        case 12: return pair("anL_RMS", "anR_RMS");
        case 1:
        case 2:
        case 4:
        case 10:
        case 13: return pair("an_L_Cross", "an_R_Cross");
        default: return {};
    }
}

// The counterpart for kRzX. Label numbers have to be those that RzTime places, including the pairs
// that start at 3.
std::vector<TLabelDef> RzTimeLabels(int n, const TEyeDefinition& d, const TEyeTextOf& T) {
    // The number of the left label is a parameter, because period labels are 1 and 2 while pulse
    // labels are 3 and 4.
    const auto lr = [&](int first, const char* l, const char* r, uint8_t vl = avLeft, uint8_t vr = avRight) {
        return std::vector<TLabelDef>{{first, Wrapped(T(l)), vl}, {first + 1, Wrapped(T(r)), vr}};
    };
    const auto join = [](std::vector<TLabelDef> a, const std::vector<TLabelDef>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    switch (n) {
        case 1:
        case 2:
        case 3: return lr(1, "an_L_Cross", "an_R_Cross");
        case 4: return lr(3, "anL_Open", "anR_Open");
        case 5: return join(lr(1, "an_L_Cross", "an_R_Cross"), lr(3, "anL_Open", "anR_Open"));
        case 6: return EdgeLabels(false, d, avLeft, avRight);
        case 16: return EdgeLabels(true, d, avLeft, avRight);
        case 7:
        case 8: return lr(1, "anLPp", "anRPp");
        case 9:
        case 10: return lr(1, "anL_RMS", "anR_RMS");
        // Both crossings share one text, and the sign in front tells the falling from the rising
        // one.
        case 11: return {{1, Wrapped("- " + T("an_Crossing")), avLeft}};
        case 12: return {{1, Wrapped("+ " + T("an_Crossing")), avLeft}};
        case 13:
            return join(lr(1, "an_L_Cross", "an_R_Cross"), lr(3, "anL_Width", "anR_Width", avDutyLeft, avDutyRight));
        case 14: return join(lr(1, "anL_Width", "anR_Width"), {{3, Wrapped(T("Max")), avEyeLeft}});
        case 15: return lr(3, "anL_Width", "anR_Width");
        default: return {};
    }
}

// Texts for the places set by Ampl. The pairing is by label number alone, so a change of order
// there has to be repeated here.
std::vector<TLabelDef> AmplLabels(TAmpl k, bool rz, const TEyeTextOf& T) {
    // Level labels: 1 and 2 on the upper row, 3 and 4 on the lower one, at the eye window's edges.
    const auto levels = [&](const std::string& upper, const std::string& lower) {
        return std::vector<TLabelDef>{{1, Wrapped(upper), avEyeLeft},
                                      {2, Wrapped(upper), avEyeRight},
                                      {3, Wrapped(lower), avEyeLeft},
                                      {4, Wrapped(lower), avEyeRight}};
    };
    // Adds the fifth label, which marks a crossing, dark level or peak beside the four level
    // labels.
    const auto with = [](std::vector<TLabelDef> a, TLabelDef l) {
        a.push_back(std::move(l));
        return a;
    };
    const auto one = [&](const std::string& text, uint8_t view) {
        return std::vector<TLabelDef>{{1, Wrapped(text), view}};
    };
    const auto two = [&](const std::string& a, const std::string& b, uint8_t va, uint8_t vb) {
        return std::vector<TLabelDef>{{1, Wrapped(a), va}, {2, Wrapped(b), vb}};
    };
    const auto four = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& e) {
        return std::vector<TLabelDef>{{1, Wrapped(a), avEyeLeft},
                                      {2, Wrapped(b), avEyeRight},
                                      {3, Wrapped(c), avEyeLeft},
                                      {4, Wrapped(e), avEyeRight}};
    };
    switch (k) {
        case aAcRms: return one("AC RMS", avVolt);
        case aCrossPerc:
        case aCrossLevel: return with(levels(T("an1_Lvl"), T("an0_Lvl")), {5, Wrapped(T("an_Crossing")), avLeft});
        case aExtRatioDb:
        case aExtRatioPerc:
        case aExtRatio: return with(levels(T("an1_Lvl"), T("an0_Lvl")), {5, Wrapped(T("anDarkLevel")), avVolt});
        case aEyeAmpl: return levels(T("an1_Lvl"), T("an0_Lvl"));
        case aEyeHeight:
        case aEyeHeightDb: return levels(T("an1_Open"), T("an0_Open"));
        case aMax: return one(T("Max"), avLeft);
        case aMin: return one(T("Min"), avLeft);
        case aMean: return one(T("Mean"), avVolt);
        case aMid: return one(T("Mid"), avVolt);
        case aNegOver: return with(levels(T("an1_Lvl"), T("an0_Lvl")), {5, Wrapped(T("anMinusPeak")), avLeft});
        case aPosOver: return with(levels(T("an1_Lvl"), T("an0_Lvl")), {5, Wrapped(T("anPlusPeak")), avLeft});
        case aNoisePpOne:
        case aNoisePpZero: return two(T("anMinusPeak"), T("anPlusPeak"), avEyeLeft, avEyeRight);
        case aNoiseRmsOne:
        case aNoiseRmsZero:
            if (rz) return two("- " + T("RMS"), "+ " + T("RMS"), avEyeLeft, avEyeRight);
            return two(T("anMinusRMS"), T("anPlusRMS"), avEyeLeft, avEyeRight);
        case aOneLevel: return two(T("an1_Lvl"), T("an1_Lvl"), avEyeLeft, avEyeRight);
        case aZeroLevel: return two(T("an0_Lvl"), T("an0_Lvl"), avEyeLeft, avEyeRight);
        case aPeakPeak:
            // Follows PlaceExtremes, where label 1 is the maximum for RZ and the minimum for NRZ.
            if (rz) return two(T("Max"), T("Min"), avVolt, avVolt);
            return two(T("Min"), T("Max"), avVolt, avVolt);
        case aRms: return one(T("RMS"), avVolt);
        case aSnr:
        // The order is that of AtNoise: zero level, one level, then the noise edge of the one and
        // of the zero level.
        case aSnrDb: return four(T("an0_Lvl"), T("an1_Lvl"), T("an1_Noise"), T("an0_Noise"));
        case aEyeOpening: return four(T("an0_Lvl"), T("an1_Lvl"), "1 " + T("RMS"), "0 " + T("RMS"));
        case aContrast:
        case aContrastDb:
        case aContrastPerc: return levels(T("an1_Lvl"), T("an1P_Level"));
        case aAvgPower:
        case aAvgPowerDbm: return {};
    }
    return {};
}

// The PAM4 labels; the eye or level number e of the parameter goes into the texts.
std::vector<TLabelDef> Pam4Labels(TEye_ParamsAxis axis, int n, const TEyeTextOf& T) {
    const auto f1 = [&](const char* key, int a) { return Wrapped(FormatTextWithInt(T(key), a)); };
    const auto f2 = [&](const char* key, int a, int b) {
        // The inner call puts in a and the outer one b, so the text takes its two numbers in that
        // order.
        return Wrapped(FormatTextWithInt(FormatTextWithInt(T(key), a), b));
    };
    if (axis == eyeAxisX) {
        if (n < 0 || n > 5) return {};
        // Width and skew of the same eye share e: both n = 1 and n = 4 give 1, the eye between
        // levels 1 and 2.
        const int e = n % 3;
        if (n < 3)
            return {{1, f2("frmt_L_ii_Open", e, e + 1), avEyeLeft}, {2, f2("frmt_R_ii_Open", e, e + 1), avEyeRight}};
        // The sides of a skew are named after each calculation.
        return {{1, Wrapped("N/U"), avEyeLeft}, {2, Wrapped("N/U"), avEyeRight}};
    }
    if (n < 0 || n >= 18) return {};
    // The upper side of eye n is level n + 1 and the lower side level n, so the first height has
    // labels for levels 1 and 0.
    if (n < 3)
        return {{1, f1("frmt_i_Open", n + 1), avEyeLeft},
                {2, f1("frmt_i_Open", n + 1), avEyeRight},
                {3, f1("frmt_i_Open", n), avEyeLeft},
                {4, f1("frmt_i_Open", n), avEyeRight}};
    if (n < 6) return {{1, f2("frmt_Eye_ii", n - 3, n - 2), avVoltPer}};
    // Four levels to a group, counted from position 6: n = 8 is the mean of level 2. The RMS and
    // thickness texts below carry no level number.
    const int level = (n - 6) % 4;
    if (n < 10) return {{1, f1("frmt_Lvl_i", level), avEyeLeft}, {2, f1("frmt_Lvl_i", level), avEyeRight}};
    if (n < 14) return {{1, Wrapped(T("anMinusRMS")), avEyeLeft}, {2, Wrapped(T("anPlusRMS")), avEyeRight}};
    return {{1, Wrapped(T("anMinusPeak")), avEyeLeft}, {2, Wrapped(T("anPlusPeak")), avEyeRight}};
}

// Picks the label list by eye type and axis. Amplitude numbers are checked here because they index
// the kind tables, while the time functions return an empty list for unknown numbers.
std::vector<TLabelDef> LabelsOf(TTypeOfEYE_On type, TEye_ParamsAxis axis, int n, const TEyeDefinition& d,
                                const TEyeTextOf& T) {
    switch (type) {
        case eyeNRZ:
            if (axis == eyeAxisX) return NrzTimeLabels(n, d, T);
            if (n < 0 || n >= static_cast<int>(std::size(kNrzAmpl))) return {};
            return AmplLabels(kNrzAmpl[n], false, T);
        case eyeRZ:
            if (axis == eyeAxisX) return RzTimeLabels(n, d, T);
            if (n < 0 || n >= static_cast<int>(std::size(kRzAmpl))) return {};
            return AmplLabels(kRzAmpl[n], true, T);
        case eyePAM4: return Pam4Labels(axis, n, T);
        default: return {};
    }
}

}  // namespace

void DefineEyeAnnLabels(TAnnsAray& a, TTypeOfEYE_On type, TEye_ParamsAxis axis, int n, int source,
                        const TEyeDefinition& d, const TEyeTextOf& text) {
    // All labels are cleared first, because the parameter shown before may have used more of them
    // than the new one. A zero in NoAnns is also what UpdateEyeAnnTexts takes as a label not in
    // use.
    for (TAnnLabelParam& l : a) {
        l.NoAnns = 0;
        l.OnA = false;
        l.NewText.clear();
    }
    for (const TLabelDef& l : LabelsOf(type, axis, n, d, text))
        DefineAnnLabelOfLayer1(a, l.Label, source, false, l.Text, l.View);
}

// Refreshes the texts that can change without a new choice of parameter: the thresholds of rise
// and fall times, and the sides of a PAM4 skew. Other parameters keep the texts they were defined
// with.
void UpdateEyeAnnTexts(TAnnsAray& a, TTypeOfEYE_On type, TEye_ParamsAxis axis, int n, double result,
                       const TEyeDefinition& d, const TEyeTextOf& text) {
    const auto set = [&a](int label, const std::string& t) {
        // Labels count from 1 and the array from 0. A label that is not in use is left alone.
        if (a[static_cast<size_t>(label - 1)].NoAnns != 0) SetAnnLabelText(a, label, t);
    };
    // The numbers are the catalogue positions of RiseTime and FallTime, 14 and 9 for NRZ but 16
    // and 6 for RZ.
    const bool rise = (type == eyeNRZ && axis == eyeAxisX && n == 14) || (type == eyeRZ && axis == eyeAxisX && n == 16);
    const bool fall = (type == eyeNRZ && axis == eyeAxisX && n == 9) || (type == eyeRZ && axis == eyeAxisX && n == 6);
    if (rise || fall) {
        // Only numbers and texts are read from these definitions, so the views may be 0.
        for (const TLabelDef& l : EdgeLabels(rise, d, 0, 0)) set(l.Label, l.Text);
        return;
    }
    // Positions 3 to 5 are the skews. Without a known result the sides cannot be named, and the
    // texts stay as they are.
    if (type == eyePAM4 && axis == eyeAxisX && n >= 3 && n <= 5 && Known(result)) {
        // The left label names the side that lies left: the eye's centre for a negative skew.
        const int e = n % 3;
        // For a positive skew the centre is on the left and the eye on the right. A skew of
        // exactly 0 is handled like a negative one.
        const std::string centre = Wrapped(text("an_Center"));
        const std::string eye = Wrapped(
            FormatTextWithInt(FormatTextWithInt(text(result > 0 ? "frmt_ii_PSkew" : "frmt_ii_MSkew"), e), e + 1));
        set(1, result > 0 ? centre : eye);
        set(2, result > 0 ? eye : centre);
    }
}

}  // namespace zs
