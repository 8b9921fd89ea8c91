#include "integrity/EyeParams.h"

#include <algorithm>
#include <cmath>

namespace zs {

namespace {

constexpr TEyeCatalogueItem kNrzX[] = {
    {"Area", "Area"}, {"BitRate", "BitRate"}, {"BitTime", "BitTime"}, {"CrossTime", "CrossingTime"},
    {"CycleArea", "CycleArea"}, {"DutCycDistP", "DutCycDistPerc"}, {"DutCycDistS", "DutCycDist_s"},
    {"EyeWidth", "EyeWidth"}, {"EyeWidthP", "EyeWidthPerc"}, {"FallTime", "FallTime"}, {"Freq", "Frequency"},
    {"JitterPP", "JitterPp"}, {"JitterRMS", "JitterRMS"}, {"Period", "Period"}, {"RiseTime", "RiseTime"}};
constexpr TEyeCatalogueItem kNrzY[] = {
    {"AcRMS", "acRMS"}, {"AvgPower", "AvgPower"}, {"AvgPWdBm", "AvgPower_dBm"}, {"CrossPerc", "CrossingPerc"},
    {"CrossLevel", "CrossingLevel"}, {"ExtRatioDB", "ExtRatio_dB"}, {"ExtRatioP", "ExtRatioPerc"},
    {"ExtRatio", "ExtRatio"}, {"EyeAmpl", "EyeAmplitude"}, {"EyeHeight", "EyeHeight"},
    {"EyeHeightDB", "EyeHeight_dB"}, {"Max", "Maximum"}, {"Mean", "Mean"}, {"Mid", "Mid"}, {"Min", "Minimum"},
    {"NegOver", "NegOvershoot"}, {"PPNoiseOne", "NoisePpOne"}, {"PPNoiseZero", "NoisePpZero"},
    {"RMSNoiseOne", "NoiseRMS_One"}, {"RMSNoiseZero", "NoiseRMS_Zero"}, {"OneLevel", "OneLevel"},
    {"PeakPeak", "PeakPeak"}, {"PosOver", "PosOvershoot"}, {"RMS", "RMS"}, {"SNRaio", "S_N_Ratio"},
    {"SNRaioDB", "S_N_Ratio_dB"}, {"ZeroLevel", "ZeroLevel"}};
constexpr TEyeCatalogueItem kRzX[] = {
    {"Area", "Area"}, {"BitRate", "BitRate"}, {"BitTime", "BitTime"}, {"CycleArea", "CycleArea"},
    {"EyeWidth", "EyeWidth"}, {"EyeWidthP", "EyeWidthPerc"}, {"FallTime", "FallTime"},
    {"JittPpFall", "JitterPpFall"}, {"JittPpRise", "JitterPpRise"}, {"JittRMSFall", "JitterRMS_Fall"},
    {"JittRMSRise", "JitterRMS_Rise"}, {"NegCross", "NegCrossing"}, {"PosCross", "PosCrossing"},
    {"PosDutyCyc", "PosDutyCycle"}, {"PulseSymm", "PulseSymmetry"}, {"PulseWidth", "PulseWidth"},
    {"RiseTime", "RiseTime"}};
constexpr TEyeCatalogueItem kRzY[] = {
    {"AcRMS", "acRMS"}, {"AvgPower", "AvgPower"}, {"AvgPWdBm", "AvgPower_dBm"}, {"Contrast", "ContrastRatio"},
    {"ContrastBb", "ContrastRatio_dB"}, {"ContrastP", "ContrastRatioPerc"}, {"ExtRatioDB", "ExtRatio_dB"},
    {"ExtRatioP", "ExtRatioPerc"}, {"ExtRatio", "ExtRatio"}, {"EyeAmpl", "EyeAmplitude"},
    {"EyeHeight", "EyeHeight"}, {"EyeHeightDB", "EyeHeight_dB"}, {"EyeOpenFact", "EyeOpening"},
    {"Max", "Maximum"}, {"Mean", "Mean"}, {"Mid", "Mid"}, {"Min", "Minimum"}, {"PPNoiseOne", "NoisePpOne"},
    {"PPNoiseZero", "NoisePpZero"}, {"RmsNoiseOne", "NoiseRMS_One"}, {"RMSNoiseZero", "NoiseRMS_Zero"},
    {"OneLevel", "OneLevel"}, {"PeakPeak", "PeakPeak"}, {"RMS", "RMS"}, {"SignToNoise", "SignaltoNoise"},
    {"ZeroLevel", "ZeroLevel"}};
constexpr TEyeCatalogueItem kPam4X[] = {{"Eye01Width", "Eye01Width"}, {"Eye12Width", "Eye12Width"},
                                        {"Eye23Width", "Eye23Width"}, {"Eye01Skew", "Eye01Skew"},
                                        {"Eye12Skew", "Eye12Skew"},   {"Eye23Skew", "Eye23Skew"}};
constexpr TEyeCatalogueItem kPam4Y[] = {
    {"Eye01Height", "Eye01Height"}, {"Eye12Height", "Eye12Height"}, {"Eye23Height", "Eye23Height"},
    {"Eye01Level", "Eye01Level"},   {"Eye12Level", "Eye12Level"},   {"Eye23Level", "Eye23Level"},
    {"Level0Mean", "Level0Mean"},   {"Level1Mean", "Level1Mean"},   {"Level2Mean", "Level2Mean"},
    {"Level3Mean", "Level3Mean"},   {"Level0RMS", "Level0RMS"},     {"Level1RMS", "Level1RMS"},
    {"Level2RMS", "Level2RMS"},     {"Level3RMS", "Level3RMS"},     {"Level0Thick", "Level0Thick"},
    {"Level1Thick", "Level1Thick"}, {"Level2Thick", "Level2Thick"}, {"Level3Thick", "Level3Thick"}};

// The amplitude quantities NRZ and RZ share, by kind.
enum TAmpl {
    aAcRms, aAvgPower, aAvgPowerDbm, aCrossPerc, aCrossLevel, aExtRatioDb, aExtRatioPerc, aExtRatio, aEyeAmpl,
    aEyeHeight, aEyeHeightDb, aMax, aMean, aMid, aMin, aNegOver, aNoisePpOne, aNoisePpZero, aNoiseRmsOne,
    aNoiseRmsZero, aOneLevel, aPeakPeak, aPosOver, aRms, aSnr, aSnrDb, aZeroLevel, aContrast, aContrastDb,
    aContrastPerc, aEyeOpening
};
constexpr TAmpl kNrzAmpl[] = {aAcRms, aAvgPower, aAvgPowerDbm, aCrossPerc, aCrossLevel, aExtRatioDb, aExtRatioPerc,
                              aExtRatio, aEyeAmpl, aEyeHeight, aEyeHeightDb, aMax, aMean, aMid, aMin, aNegOver,
                              aNoisePpOne, aNoisePpZero, aNoiseRmsOne, aNoiseRmsZero, aOneLevel, aPeakPeak, aPosOver,
                              aRms, aSnr, aSnrDb, aZeroLevel};
constexpr TAmpl kRzAmpl[] = {aAcRms, aAvgPower, aAvgPowerDbm, aContrast, aContrastDb, aContrastPerc, aExtRatioDb,
                             aExtRatioPerc, aExtRatio, aEyeAmpl, aEyeHeight, aEyeHeightDb, aEyeOpening, aMax, aMean,
                             aMid, aMin, aNoisePpOne, aNoisePpZero, aNoiseRmsOne, aNoiseRmsZero, aOneLevel, aPeakPeak,
                             aRms, aSnr, aZeroLevel};

int Round(double x) { return static_cast<int>(std::nearbyint(x)); }

TEyeResult R(double v, std::string unit) {
    if (!std::isfinite(v)) return {};
    return {v, std::move(unit)};
}
const TEyeResult kUndefined{};

bool Known(double v) { return v > NoPointValue; }

// 10 or 20 log10 of a positive ratio; undefined otherwise.
TEyeResult Db(double ratio, double factor) {
    if (!(ratio > 0) || !std::isfinite(ratio)) return kUndefined;
    return R(factor * std::log10(ratio), "dB");
}

struct TCalc {
    TFullHist& h;
    TEyeWindows& w;
    const TEyeGeometry& g;
    const TEyeDefinition& d;
    const TEyeAxes& a;
    bool rz;

    double X1() const { return g.Crossing[1].X; }
    double X2() const { return g.Crossing[2].X; }
    const TEyeEdgeRecord& E(int k) const { return g.RZEdge[static_cast<size_t>(std::clamp(k, 0, 5))]; }
    int r() const { return g.RZFirstEdge; }
    // The first and last column of one period.
    int PeriodLeft() const { return rz ? Round(E(r()).X) : Round(X1()); }
    int PeriodRight() const { return rz ? Round(E(r() + 2).X) : Round(X2()); }
    std::string AreaUnit() const { return a.U + "\u00B7" + a.H; }

    TWindowStats Vert(int c0, int c1, int r0, int r1) const { return w.Vertical(c0, c1, r0, r1); }
    double MeanValue(int c0, int c1) const {
        const TWindowStats s = Vert(c0, c1, 10, 1014);
        return s.Hits ? a.v(s.Mean) : NoPointValue;
    }
    double Sigma(int c0, int c1, int r0, int r1) const {
        const TWindowStats s = Vert(c0, c1, r0, r1);
        return s.Hits ? s.Sigma * std::fabs(a.VPerRow) : NoPointValue;
    }
    // The highest and lowest occupied row of the whole histogram.
    bool Extremes(int& maxRow, int& minRow) const {
        if (!w.Weighted()) return w.OccupiedRows(maxRow, minRow);
        h.SetAxis(haVertic);
        if (h.GetN_Hits(hpFull) == 0) return false;
        maxRow = h.GetMaxOfArg_Quantums(hpFull);
        minRow = h.GetMinOfArg_Quantums(hpFull);
        return true;
    }
    double MeanColumn(int c0, int c1, int r0, int r1) const {
        const TWindowStats s = w.Horizontal(std::max(0, c0), std::min(4000, c1), r0, r1);
        return s.Hits ? s.Mean : NoPointValue;
    }

    // The falling and rising edge columns of the chosen crossing's zone at a level row.
    bool EdgePair(double level, double& rising, double& falling) const {
        if (!Known(g.CrossingLevel)) return false;
        const size_t c = static_cast<size_t>(g.ChosenCrossing);
        const int zs = g.ZoneStart[c], ze = g.ZoneEnd[c];
        int b0 = 0, b1 = 0;
        BandAround(g.CrossingLevel, b0, b1);
        const TWindowStats cs = w.Horizontal(zs, ze, b0, b1);
        BandAround(level, b0, b1);
        const TWindowStats ls = w.Horizontal(zs, ze, b0, b1);
        if (cs.Hits == 0 || ls.Hits == 0) return false;
        const double xc = cs.Mean, sc = cs.Sigma, xl = ls.Mean, sl = ls.Sigma;
        double left = 0, right = 0;
        if (2 * sc >= sl && sc >= std::fabs(xc - xl)) {
            const double hw = sc <= sl ? std::sqrt(sl * sl - sc * sc) : 0;
            left = xl - hw;
            right = xl + hw;
        } else {
            const int m = static_cast<int>(std::trunc((xc + xl) / 2));
            left = MeanColumn(zs, m, b0, b1);
            right = MeanColumn(m, ze, b0, b1);
            if (!Known(left) || !Known(right)) return false;
        }
        if (level >= g.CrossingLevel) {
            rising = right;
            falling = left;
        } else {
            rising = left;
            falling = right;
        }
        return true;
    }
    double Level(double fraction) const { return g.ZeroRow + (g.OneRow - g.ZeroRow) * fraction; }

    // The RZ edge columns at the low and high threshold around edge k.
    bool RzRiseFall(int k, double& xlo, double& xhi) const {
        const double before = (k >= 1 && E(k - 1).X > 0) ? E(k).X - E(k - 1).X : E(k + 2).X - E(k + 1).X;
        const double after = (k < 5 && E(k + 1).X < 4000) ? E(k + 1).X - E(k).X : E(k - 1).X - E(k - 2).X;
        const int c0 = std::max(1, Round(E(k).X - before / 2)), c1 = std::min(4000, Round(E(k).X + after / 2));
        int b0 = 0, b1 = 0;
        BandAround(Level(d.Low), b0, b1);
        xlo = MeanColumn(c0, c1, b0, b1);
        BandAround(Level(d.Up), b0, b1);
        xhi = MeanColumn(c0, c1, b0, b1);
        return Known(xlo) && Known(xhi);
    }

    TEyeResult Ampl(TAmpl k) const {
        const double one = g.OneRow, zero = g.ZeroRow, span = one - zero;
        const std::string& U = a.U;
        const bool watts = U == "W";
        int maxRow = 0, minRow = 0;
        switch (k) {
            case aAcRms: {
                const double s = Sigma(PeriodLeft(), PeriodRight(), 10, 1014);
                return Known(s) ? R(s, U) : kUndefined;
            }
            case aRms: {
                const TWindowStats s = Vert(PeriodLeft(), PeriodRight(), 10, 1014);
                if (!s.Hits) return kUndefined;
                const double m = a.v(s.Mean), ac = s.Sigma * std::fabs(a.VPerRow);
                return R(std::sqrt(m * m + ac * ac), U);
            }
            case aMean: {
                const double m = MeanValue(PeriodLeft(), PeriodRight());
                return Known(m) ? R(m, U) : kUndefined;
            }
            // No optical power reading exists: the average power is never a measurement.
            case aAvgPower:
            case aAvgPowerDbm: return kUndefined;
            case aCrossPerc:
                if (!Known(g.CrossingLevel) || span == 0) return kUndefined;
                return R((g.CrossingLevel - zero) * 100 / span, "%");
            case aCrossLevel: return Known(g.CrossingLevel) ? R(a.v(g.CrossingLevel), U) : kUndefined;
            case aExtRatio: return R(a.v(one) / std::max(a.v(zero), 1e-30), "");
            case aExtRatioDb: return Db(a.v(one) / std::max(a.v(zero), 1e-30), 10);
            case aExtRatioPerc: {
                const double e = a.v(one) / std::max(a.v(zero), 1e-30);
                return e != 0 ? R(100 / e, "%") : kUndefined;
            }
            case aEyeAmpl: return R(a.v(one) - a.v(zero), U);
            case aEyeHeight: return R(a.v(one - 3 * g.OneSigma) - a.v(zero + 3 * g.ZeroSigma), U);
            case aEyeHeightDb: {
                const double top = a.v(one - 3 * g.OneSigma);
                if (top == 0) return kUndefined;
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
                if (!Extremes(maxRow, minRow)) return kUndefined;
                if (k == aMax) return R(a.v(maxRow), U);
                if (k == aMin) return R(a.v(minRow), U);
                if (k == aMid) return R(a.v((maxRow + minRow) / 2.0), U);
                if (k == aPeakPeak) return R(a.v(maxRow) - a.v(minRow), U);
                if (span == 0) return kUndefined;
                if (k == aNegOver) return R((zero - minRow) / span * 100, "%");
                return R((maxRow - one) / span * 100, "%");
            case aNoisePpOne: return R(a.v(g.OneMaxRow) - a.v(g.OneMinRow), U);
            case aNoisePpZero: return R(a.v(g.ZeroMaxRow) - a.v(g.ZeroMinRow), U);
            case aNoiseRmsOne:
            case aNoiseRmsZero: {
                if (!Known(g.CrossingLevel)) return kUndefined;
                const int cl = Round(g.CrossingLevel);
                const double s = k == aNoiseRmsOne ? Sigma(g.EyeLeft, g.EyeRight, cl, 1014)
                                                   : Sigma(g.EyeLeft, g.EyeRight, 10, cl);
                return Known(s) ? R(s, U) : kUndefined;
            }
            case aOneLevel: return R(a.v(one), U);
            case aZeroLevel: return R(a.v(zero), U);
            case aSnr:
            case aSnrDb: {
                const double noise = g.OneSigma + g.ZeroSigma;
                if (!(noise > 0)) return kUndefined;
                const double snr = span / noise;
                if (k == aSnr) return R(snr, "");
                return Db(snr, watts ? 10 : 20);
            }
            case aEyeOpening:
                if (span == 0) return kUndefined;
                return R(((one - g.OneSigma) - (zero + g.ZeroSigma)) / span, "");
            case aContrast:
            case aContrastDb:
            case aContrastPerc: {
                double ydark = 0;
                if (!DarkRow(ydark)) return kUndefined;
                const double cr = a.v(one) / std::max(a.v(ydark), 1e-30);
                if (k == aContrast) return R(cr, "");
                if (k == aContrastDb) return Db(cr, 10);
                return cr != 0 ? R(100 / cr, "%") : kUndefined;
            }
        }
        return kUndefined;
    }

    // The mean row of the hits that lie only between the pulses.
    bool DarkRow(double& ydark) const {
        if (!Known(g.CrossingLevel)) return false;
        int half = Round((E(r() + 2).X - E(r()).X) / 2);
        if (!g.RZInsidePulse) half = -half;
        const int cl = Round(g.CrossingLevel);
        const TWindowStats A = Vert(g.EyeLeft, g.EyeRight, 10, cl);
        const TWindowStats B = Vert(std::max(0, g.EyeLeft + half), std::min(4000, g.EyeRight + half), 10, cl);
        const uint64_t nA = A.Hits, nB = B.Hits;
        if (!(nB > nA && nB - nA >= nB / 20)) return false;
        ydark = (static_cast<double>(nB) * B.Mean - static_cast<double>(nA) * A.Mean) / static_cast<double>(nB - nA);
        return true;
    }

    // Area, bit rate and bit time, which NRZ and RZ share.
    TEyeResult Common(int n, double bitTime) const {
        if (n == 1) return std::fabs(bitTime) <= 1e-30 ? kUndefined : R(1 / bitTime, "Bit/s");
        if (n == 2) return R(bitTime, a.H);
        const double m = MeanValue(0, 4000);
        return Known(m) ? R(m * (a.t(4001) - a.t(0)), AreaUnit()) : kUndefined;
    }

    TEyeResult NrzTime(int n) const {
        const std::string& H = a.H;
        const size_t c = static_cast<size_t>(g.ChosenCrossing);
        const TEyeEdgeRecord& cr = g.Crossing[c];
        const double bitTime = a.t(X2()) - a.t(X1());
        double rising = 0, falling = 0, rising2 = 0, falling2 = 0;
        switch (n) {
            case 0:
            case 1:
            case 2: return Common(n, bitTime);
            case 3: return R(a.t(X1()), H);
            case 4: {
                const double m = MeanValue(Round(X1()), Round(X2()));
                return Known(m) ? R(m * (a.t(Round(X2()) + 1) - a.t(Round(X1()))), AreaUnit()) : kUndefined;
            }
            case 5:
            case 6:
                if (!EdgePair((g.OneRow + g.ZeroRow) / 2, rising, falling)) return kUndefined;
                {
                    const double left = std::min(rising, falling), right = std::max(rising, falling);
                    if (n == 6) return R(a.t(right) - a.t(left), H);
                    return X2() != X1() ? R((right - left) * 100 / (X2() - X1()), "%") : kUndefined;
                }
            case 7: return R(a.t(X2() - 3 * cr.Sigma) - a.t(X1() + 3 * cr.Sigma), H);
            case 8:
                if (X2() == X1()) return kUndefined;
                return R(((X2() - 3 * cr.Sigma) - (X1() + 3 * cr.Sigma)) / (X2() - X1()) * 100, "%");
            case 9:
            case 14:
                if (!EdgePair(Level(d.Low), rising, falling) || !EdgePair(Level(d.Up), rising2, falling2))
                    return kUndefined;
                if (n == 9) return R(a.t(falling) - a.t(falling2), H);
                return R(a.t(rising2) - a.t(rising), H);
            case 10: return std::fabs(bitTime) <= 1e-30 ? kUndefined : R(0.5 / bitTime, "Hz");
            case 11: return R(a.t(cr.MaxX) - a.t(cr.MinX), H);
            case 12: return R(a.t(cr.X + cr.Sigma / 2) - a.t(cr.X - cr.Sigma / 2), H);
            case 13: return R(bitTime * 2, H);
        }
        return kUndefined;
    }

    TEyeResult RzTime(int n) const {
        const std::string& H = a.H;
        const int f = g.RZInsidePulse ? r() : r() + 1, gg = f + 1;
        const double bitTime = a.t(E(r() + 2).X) - a.t(E(r()).X);
        const double width = a.t(E(gg).X) - a.t(E(f).X);
        const TEyeEdgeRecord& fall = E(g.RZFallEdge);
        const TEyeEdgeRecord& rise = E(g.RZRiseEdge);
        double xlo = 0, xhi = 0;
        switch (n) {
            case 0:
            case 1:
            case 2: return Common(n, bitTime);
            case 3: {
                const double m = MeanValue(PeriodLeft(), PeriodRight());
                return Known(m) ? R(m * (a.t(PeriodRight() + 1) - a.t(PeriodLeft())), AreaUnit()) : kUndefined;
            }
            case 4:
            case 5: {
                const double w = a.t(E(gg).X - 3 * E(gg).Sigma) - a.t(E(f).X + 3 * E(f).Sigma);
                if (n == 4) return R(w, H);
                return std::fabs(bitTime) <= 1e-30 ? kUndefined : R(w / bitTime * 100, "%");
            }
            case 6:
                if (!RzRiseFall(g.RZFallEdge, xlo, xhi)) return kUndefined;
                return R(a.t(xlo) - a.t(xhi), H);
            case 16:
                if (!RzRiseFall(g.RZRiseEdge, xlo, xhi)) return kUndefined;
                return R(a.t(xhi) - a.t(xlo), H);
            case 7: return R(a.t(fall.MaxX) - a.t(fall.MinX), H);
            case 8: return R(a.t(rise.MaxX) - a.t(rise.MinX), H);
            case 9: return R(a.t(fall.X + fall.Sigma / 2) - a.t(fall.X - fall.Sigma / 2), H);
            case 10: return R(a.t(rise.X + rise.Sigma / 2) - a.t(rise.X - rise.Sigma / 2), H);
            case 11: return R(a.t(g.RZInsidePulse ? E(r() + 1).X : E(r()).X), H);
            case 12: return R(a.t(g.RZInsidePulse ? E(r()).X : E(r() + 1).X), H);
            case 13: return std::fabs(bitTime) <= 1e-30 ? kUndefined : R(width / bitTime * 100, "%");
            case 14: {
                const double span = E(f + 1).X - E(f).X;
                if (span == 0) return kUndefined;
                // The peak's column is read from the histogram's own window: this one sets it.
                const TWindowStats s = VerticalStats(h, Round(E(f).X), Round(E(f + 1).X), 10, 1014);
                if (!s.Hits) return kUndefined;
                const int peak = h.GetPozitionOfMaxInQuantums(hpWind);
                if (peak < 0) return kUndefined;
                return R((peak - E(f).X) / span * 100, "%");
            }
            case 15: return R(width, H);
        }
        return kUndefined;
    }
};

}  // namespace

std::span<const TEyeCatalogueItem> EyeCatalogue(TTypeOfEYE_On type, TEye_ParamsAxis axis) {
    switch (type) {
        case eyeNRZ: return axis == eyeAxisX ? std::span<const TEyeCatalogueItem>(kNrzX) : kNrzY;
        case eyeRZ: return axis == eyeAxisX ? std::span<const TEyeCatalogueItem>(kRzX) : kRzY;
        case eyePAM4: return axis == eyeAxisX ? std::span<const TEyeCatalogueItem>(kPam4X) : kPam4Y;
        default: return {};
    }
}

std::string EyeCatalogueMnemonics(TTypeOfEYE_On type, TEye_ParamsAxis axis) {
    std::string s;
    for (const TEyeCatalogueItem& i : EyeCatalogue(type, axis)) s += (s.empty() ? "" : ",") + std::string(i.Mnemonic);
    return s;
}

uint64_t EyeDisabledItems(TTypeOfEYE_On type, TEye_ParamsAxis axis) {
    if (axis != eyeAxisY) return 0;
    if (type == eyeNRZ) return (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
    if (type == eyeRZ) return (1u << 1) | (1u << 2) | (1u << 6) | (1u << 7) | (1u << 8);
    return 0;
}

TEyeResult CalcNrzParam(TFullHist& h, TEyeWindows& w, const TEyeGeometry& g, const TEyeDefinition& d,
                        const TEyeAxes& a, TEye_ParamsAxis axis, int n) {
    const TCalc c{h, w, g, d, a, false};
    if (axis == eyeAxisX) return c.NrzTime(n);
    if (n < 0 || n >= static_cast<int>(std::size(kNrzAmpl))) return kUndefined;
    return c.Ampl(kNrzAmpl[n]);
}

TEyeResult CalcRzParam(TFullHist& h, TEyeWindows& w, const TEyeGeometry& g, const TEyeDefinition& d,
                       const TEyeAxes& a, TEye_ParamsAxis axis, int n) {
    const TCalc c{h, w, g, d, a, true};
    if (axis == eyeAxisX) return c.RzTime(n);
    if (n < 0 || n >= static_cast<int>(std::size(kRzAmpl))) return kUndefined;
    return c.Ampl(kRzAmpl[n]);
}

TEyeResult CalcNrzParam(TFullHist& h, const TEyeGeometry& g, const TEyeDefinition& d, const TEyeAxes& a,
                        TEye_ParamsAxis axis, int n) {
    TEyeWindows w(h);
    return CalcNrzParam(h, w, g, d, a, axis, n);
}

TEyeResult CalcRzParam(TFullHist& h, const TEyeGeometry& g, const TEyeDefinition& d, const TEyeAxes& a,
                       TEye_ParamsAxis axis, int n) {
    TEyeWindows w(h);
    return CalcRzParam(h, w, g, d, a, axis, n);
}

}  // namespace zs
