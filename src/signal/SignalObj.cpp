/*
 * Turns stored samples into displayed values: a raw double passes through an optional TDR/TDT unit
 * conversion and then, for spectra, through the choice of magnitude, dB, phase or component. The
 * base class keeps the axes and scales and maps values to screen height; the derived class owns
 * the point arrays and the segment tables. Slot adds the start of the current segment, so a
 * segment must be selected before its points are read or written. GetReAbs and GetZoomPointValue
 * pass the missing-point marker through unchanged.
 */
#include "signal/SignalObj.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/Assert.h"
#include "common/NumericProcs.h"
#include "common/Stat.h"
#include "signal/StatusSignalov.h"

namespace zs {

namespace {

// The nearest integer (half to even), kept inside int32 so that a wild time cannot overflow.
int32_t RoundToInt32(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::nearbyint(x);
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(r);
}

double DbOfMagnitude(double m, const std::string& unit) {
    double db = AmplitudeToDb(m);
    // A power spectrum: 10 log10 instead of 20 log10.
    if (unit == "W") db /= 2;
    return db;
}

const std::string kUnitRho = "Rho";
const std::string kUnitOhm = "Ω";
const std::string kUnitEmpty;
const std::string kUnitUnknown = "?";

}  // namespace

// ---------------------------------------------------------------------------------------------------
TCustomSignalObj::TCustomSignalObj(TSignalNameWithNone Sn) : FSignal(Sn) { TCustomSignalObj::EraseSignal(); }

void TCustomSignalObj::SetFactFirstPointTime(double v) { FFactFirstPointTime = v; }

void TCustomSignalObj::SetPointsBeforeLeft(int32_t v) { FPointsBeforeLeft = v; }

void TCustomSignalObj::SetSegmentedSignal(bool) { ZS_FAIL("SetSegmentedSignal: this signal holds no segments"); }

void TCustomSignalObj::NewSegmentStartAcq(int32_t, double) {
    ZS_FAIL("NewSegmentStartAcq: this signal holds no segments");
}

double TCustomSignalObj::CalcVoltageZoomForTime(double) { return -0.000555; }

// Resets record length, axes and scales only: the signal index, full name, measurement flags and
// BeforeFFT fields keep their values, and no point is touched. The constructor names this version
// explicitly because virtual dispatch does not reach a derived class there.
void TCustomSignalObj::EraseSignal() {
    FKolPoints = 512;
    FSpectrum = false;
    FSpectrFormat = sfComplex;
    FSpectrScale = csMagnitude;
    FTimeFreq_LeftScr = 0;
    FTimeFreq_ToDiv = 1e-6;
    FFactFirstPointTime = 0;
    FDimens_X_Main = "x?";
    FDimens_X_Auxiliary = "x?";
    FArgNaTchk_Main = 1e-6;
    FSecToAux = 1.0;
    FAuxToSec = 1.0;
    FOsnEdinicaY = "y?";
    FMiddle_Y_Value = 0;
    FVoltPosition = 0;
    FVoltNaDelenie = 0.5;
    FVerticalZoom = 1.0;
    FVertScale_is_Logarithmic = false;
    F_dB_Scale = 6.0;
    F_dB_Offset = 0;
    F_dB_Position = 0;
    FScalePhase = 1.0;
    FPhaseOffset = 0;
    FPhasePosition = 0;
}

void TCustomSignalObj::SetKolPointsAbs(int32_t n) {
    if (n < 0 || n > kSignalCapacity)
        throw std::out_of_range("Record length " + std::to_string(n) + " is outside 0..250000");
    // Points stay where they are, and so does the start of the current segment until
    // SetCurrentSegment works it out again.
    FKolPoints = n;
}

double TCustomSignalObj::KolPointsByDivAbs() const {
    ZS_ASSERT(FArgNaTchk_Main > 1e-15, "KolPointsByDivAbs: the sample interval must exceed 1e-15");
    return FTimeFreq_ToDiv / FArgNaTchk_Main;
}

TSpectrScale TCustomSignalObj::SpectrScale() const {
    if (!FSpectrum) return csMagnitude;
    switch (FSpectrFormat) {
        case sfComplex: return FSpectrScale;
        case sfPhase: return csPhase;
        case sfRe: return csReal;
        case sfIm: return csImaginary;
        case sfModul:
        default: return csMagnitude;
    }
}

bool TCustomSignalObj::IsModule() const {
    return FSpectrum && (FSpectrFormat == sfModul || (FSpectrFormat == sfComplex && SpectrScale() == csMagnitude));
}

bool TCustomSignalObj::IsPhase() const {
    return FSpectrum && (FSpectrFormat == sfPhase || (FSpectrFormat == sfComplex && FSpectrScale == csPhase));
}

void TCustomSignalObj::SetKSecToAux(double x) {
    if (std::fabs(x) < 1e-15) x = 1;
    FSecToAux = x;
    FAuxToSec = 1 / x;
}

double TCustomSignalObj::VoltByDivZoom() const {
    // The order phase, logarithmic, linear must match in the position, offset and unit methods
    // below, or a value would be scaled by one mode and shifted by another. FVerticalZoom acts on
    // the linear scale alone.
    if (IsPhase()) return FScalePhase * 45;
    if (LogarithmicYScale()) return F_dB_Scale;
    return FVoltNaDelenie * FVerticalZoom;
}

double TCustomSignalObj::SmartVertPosition() const {
    if (IsPhase()) return FPhasePosition;
    if (LogarithmicYScale()) return F_dB_Position;
    return FVoltPosition;
}

double TCustomSignalObj::SmartVertOffset() const {
    if (IsPhase()) return FPhaseOffset;
    if (LogarithmicYScale()) return F_dB_Offset;
    return FMiddle_Y_Value;
}

std::string TCustomSignalObj::OsnEdinicaYZoom() const {
    if (IsPhase()) return "°";
    if (LogarithmicYScale()) return "dB" + FOsnEdinicaY;
    return OsnEdinicaYAbs();
}

double TCustomSignalObj::GetVoltOf_Y_MarkerZoom_0_1(double y) const {
    return VoltByDivZoom() * ((y - 0.5) * 8 - SmartVertPosition()) + SmartVertOffset();
}

double TCustomSignalObj::Get_Y_Marker_0_1_OfVoltZoom(double u) const {
    if (u == NoPointValue) return NoPointValue;
    const double r = ((u - SmartVertOffset()) / VoltByDivZoom() + 4 + SmartVertPosition()) * 0.125;
    return std::clamp(r, -2147483647.0, 2147483647.0);
}

double TCustomSignalObj::Get_Y_MarkerOfVoltZoom(double u) const {
    if (u == NoPointValue) return NoPointValue;
    const double r = ((u - SmartVertOffset()) / VoltByDivZoom() + 4 + SmartVertPosition()) * 0.125 * 1024;
    return std::clamp(r, -2147483647.0, 2147483647.0);
}

void TCustomSignalObj::CopySignalEtiketkaIntoMe(const TCustomSignalObj& s) {
    // The labels and scales are exactly the fields of the file header.
    TSignalFileHeader h = s.MakeFileHeader();
    // Hands over the component the source shows rather than its stored choice: a source in sfPhase
    // passes csPhase even when csMagnitude is stored.
    h.SpectrScale = s.SpectrScale();
    ApplyFileHeader(h);
    SetFactFirstPointTime(s.FFactFirstPointTime);
}

void CopySignalEtiketka(TCustomSignalObj& dst, const TCustomSignalObj& src) { dst.CopySignalEtiketkaIntoMe(src); }

void CopySignalData(TSignalObj& dst, const TSignalObj& src) { dst.CopySignalIntoMe(src); }

// ---------------------------------------------------------------------------------------------------
TSignalObj::TSignalObj(TSignalNameWithNone Sn)
    : TCustomSignalObj(Sn),
      FReBlock(AllocatePointBlock()),
      FImBlock(AllocatePointBlock()),
      FReVAW(FReBlock.get()),
      FImVAW(FImBlock.get()) {
    FSegmentedSignal = false;
}

size_t TSignalObj::CheckedSlot(int64_t i) {
    // The bound is the capacity of the array, not the record length. The argument is 64 bits wide
    // so that a segment start plus an index cannot wrap before the test.
    if (i < 0 || i >= kSignalCapacity)
        throw std::out_of_range("Signal point index " + std::to_string(i) + " is outside 0..249999");
    return static_cast<size_t>(i);
}

void TSignalObj::SetFactFirstPointTime(double v) {
    FFactFirstPointTime = v;
    // SetCurrentSegment reads this slot back, so without the store the time would be lost on the
    // next change of segment.
    if (FSegmentedSignal && FCurrentSegment >= 0) FSegmentRealFrstPntTimes.at(static_cast<size_t>(FCurrentSegment)) = v;
}

void TSignalObj::SetPointsBeforeLeft(int32_t v) {
    FPointsBeforeLeft = v;
    if (FSegmentedSignal && FCurrentSegment >= 0) FSegmentPointsBeforeLeft.at(static_cast<size_t>(FCurrentSegment)) = v;
}

void TSignalObj::SetSegmentedSignal(bool v) {
    FSegmentedSignal = v;
    if (v) {
        FNumberOfSegment = 0;
        FCurrentSegment = -1;
    }
}

void TSignalObj::SetCurrentSegment(int32_t v) {
    // Both tests come before any change, so a refused segment leaves the selection as it was. With
    // 1000 points each, segment 249 ends exactly at 250000 and 250 is refused.
    if (v >= kMaxSegments) throw std::out_of_range("Segment " + std::to_string(v) + " is outside 0..1023");
    if (v >= 0 && static_cast<int64_t>(FKolPoints) * (v + 1) > kSignalCapacity)
        throw std::out_of_range("Segment " + std::to_string(v) + " of " + std::to_string(FKolPoints) +
                                " points lies beyond the 250000 points of a signal");
    FCurrentSegment = v;
    if (v < 0) return;
    const size_t k = static_cast<size_t>(v);
    FFactFirstPointTime = FSegmentRealFrstPntTimes[k];
    FPointsBeforeLeft = FSegmentPointsBeforeLeft[k];
    FCurrSegmentFirstIndex = FKolPoints * v;
}

void TSignalObj::NewSegmentStartAcq(int32_t Ind, double RT_s) {
    ZS_ASSERT(Ind == FCurrentSegment + 1, "NewSegmentStartAcq: segments must start in order");
    // This loads the time and offset already held in the slot; those of the new segment must be
    // set afterwards through SetFactFirstPointTime and SetPointsBeforeLeft, which store into the
    // selected segment.
    SetCurrentSegment(Ind);
    FNumberOfSegment = Ind + 1;
    FSegmentTriggerTimes[static_cast<size_t>(Ind)] = RT_s;
}

double TSignalObj::GetCurrSegmentTriggerTime() const {
    if (FCurrentSegment < 0 || FCurrentSegment >= kMaxSegments) throw std::out_of_range("No current segment");
    return FSegmentTriggerTimes[static_cast<size_t>(FCurrentSegment)];
}

const std::string& TSignalObj::OsnEdinicaYAbs() const {
    if (FTDRTDTSuppressionVerticalScale) return FOsnEdinicaY;
    switch (FTDRTDT_Vert_Scale) {
        case tvsVAW: return FOsnEdinicaY;
        case tvsRho: return kUnitRho;
        case tvsOhm: return kUnitOhm;
        case tvsGane: return kUnitEmpty;
        default: return kUnitUnknown;
    }
}

// A missing point is no level: the mean is over the present ones, and NoPointValue when the range holds
// points but none is present yet (a record still being written, point by point or in interleaved parts).
double TSignalObj::MeanOfRaw(int32_t from, int32_t to) const {
    TStat st;
    for (int32_t i = from; i <= to; ++i) {
        const double v = FReVAW[Slot(i)];
        if (v != NoPointValue) st.AddItem(v, 1);
    }
    return st.n() == 0 && from <= to ? NoPointValue : st.M();
}

// Reference levels are averaged from the record on first need and kept in mutable caches, where
// NoPointValue means not yet taken. Points before the zone end drop the cache, so a pass in
// ascending order measures anew, while a reader starting further in uses whatever level is cached.
double TSignalObj::ConvertTdr(double raw, int32_t index) const {
    const double A = FTDRTDT_AmplitudeWithPolarity;
    switch (FTDRTDT_Vert_Scale) {
        case tvsRho:
        case tvsOhm: {
            double rho;
            if (FTDRTDT_SuppressZero_Gain_or_RhoOhm) {
                // No level is measured in this mode: with A 0.25, raw 0.5 gives rho 0 and raw 0.75
                // gives rho 1.
                rho = raw / A - 2;
            } else {
                // Without normalization the zone runs from 1 ns to 0.5 ns before the reference
                // plane; with it, the stored bounds are used. At 10 ps per point from time 0 and a
                // plane at 2 ns, that is points 100 to 150. A record of 512 points limits the
                // begin to 1..506 and the end to 5..510.
                if (!FTDR_Normalization) {
                    int32_t b = RoundToInt32(GetPointOfSignal_for_MainTime(FTDR_RefPlaneTime - 1e-9));
                    if (b < 1) b = 1;
                    if (b > FKolPoints - 6) b = FKolPoints - 6;
                    int32_t e = RoundToInt32(GetPointOfSignal_for_MainTime(FTDR_RefPlaneTime - 0.5e-9));
                    if (e < 5) e = 5;
                    if (e > FKolPoints - 2) e = FKolPoints - 2;
                    FTDRZone50OhmBegin = b;
                    FTDRZone50OhmEnd = e;
                }
                if (index < FTDRZone50OhmEnd) {
                    FTDRTDT_CalculatedReferVolt = NoPointValue;
                    rho = 0;
                } else {
                    if (FTDRTDT_CalculatedReferVolt == NoPointValue)
                        FTDRTDT_CalculatedReferVolt = MeanOfRaw(FTDRZone50OhmBegin, FTDRZone50OhmEnd);
                    // No zone point is present yet: this point stays a gap, and the cache still
                    // holds the marker, so the next conversion tries again.
                    if (FTDRTDT_CalculatedReferVolt == NoPointValue) return NoPointValue;
                    rho = (raw - FTDRTDT_CalculatedReferVolt) / A;
                }
            }
            if (FTDRTDT_Vert_Scale == tvsRho) return rho;
            // Rho -1 gives 0 ohms, 0 gives 50 and 0.5 gives 150. Near 1 the divisor approaches
            // zero, so the band is set to 1e6, close to the 999950 reached at 0.9999. Above it the
            // quotient is negative, and subtracting it keeps the result over 1e6: rho 3 gives
            // 1000100.
            if (rho < 0.9999) return 50 * (1 + rho) / (1 - rho);
            if (rho < 1.0001) return 1e6;
            return 1e6 - 50 * (1 + rho) / (1 - rho);
        }
        case tvsGane: {
            if (FTDRTDT_SuppressZero_Gain_or_RhoOhm) return raw / A;
            // Points read 0 up to the later of half the plane's point index and the point 0.5 ns
            // before the plane. With 10 ps points from time 0 and a plane at 2 ns these are 100
            // and 150, so the zero is the mean of points 1..75.
            const int32_t v = RoundToInt32(GetPointOfSignal_for_MainTime(FTDR_RefPlaneTime)) / 2;
            int32_t u = RoundToInt32(GetPointOfSignal_for_MainTime(FTDR_RefPlaneTime - 0.5e-9));
            if (u < v) u = v;
            if (index < u) {
                FTDRTDT_CalculatedZero = NoPointValue;
                return 0;
            }
            if (FTDRTDT_CalculatedZero == NoPointValue) FTDRTDT_CalculatedZero = MeanOfRaw(1, u / 2);
            if (FTDRTDT_CalculatedZero == NoPointValue) return NoPointValue;
            return (raw - FTDRTDT_CalculatedZero) / A;
        }
        case tvsVAW:
        default: return raw;
    }
}

double TSignalObj::GetReAbs(int32_t index) const {
    if (index < 0) index = 0;
    const double raw = FReVAW[Slot(index)];
    if (raw == NoPointValue || FTDRTDT_Vert_Scale == tvsVAW || FTDRTDTSuppressionVerticalScale) return raw;
    return ConvertTdr(raw, index);
}

double TSignalObj::GetModulOf_PointOfSignalAbs(int32_t ps) const {
    const size_t k = CheckedSlot(ps);
    if (IsComplexSpectrum()) return std::sqrt(FReVAW[k] * FReVAW[k] + FImVAW[k] * FImVAW[k]);
    return FReVAW[k];
}

double TSignalObj::DisplayedOfRe(double re, int32_t index) const {
    if (!FSpectrum || re == NoPointValue) return re;
    if (FSpectrFormat == sfComplex) {
        const double im = GetImAbs(index < 0 ? 0 : index);
        switch (SpectrScale()) {
            case csMagnitude: {
                const double m = std::sqrt(re * re + im * im);
                return FVertScale_is_Logarithmic ? DbOfMagnitude(m, OsnEdinicaYAbs()) : m;
            }
            case csPhase: return PhaseDegrees(re, im);
            case csReal: return re;
            case csImaginary: return im;
        }
        return re;
    }
    if (IsModule() && FVertScale_is_Logarithmic) return DbOfMagnitude(re, OsnEdinicaYAbs());
    return re;
}

double TSignalObj::GetZoomPointValue(int32_t index) const { return DisplayedOfRe(GetReAbs(index), index); }

const double* TSignalObj::ShownPointsAsStored(int32_t n) const {
    // This must refuse each case in which GetReAbs or DisplayedOfRe would alter a value; a new
    // conversion there needs a test here, or readers of the array would show raw points.
    if (FSpectrum || (FTDRTDT_Vert_Scale != tvsVAW && !FTDRTDTSuppressionVerticalScale)) return nullptr;
    const int64_t first = FSegmentedSignal ? FCurrSegmentFirstIndex : 0;
    if (n < 0 || first < 0 || first + n > kSignalCapacity) return nullptr;
    return FReVAW + first;
}

double TSignalObj::CalcVoltageZoomForTime(double Time) {
    const double p = GetPointOfSignal_for_MainTime(Time);
    if (!std::isfinite(p)) return NoPointValue;
    // The floor is limited to -1..FKolPoints before the cast, which a huge time would overflow.
    // Position 10.25 gives k 10 and a line between points 10 and 11; a position before the record
    // gives k -1, so only the upward search can find a point.
    const double kf = std::floor(p);
    // Only the points of the record take part.
    const int64_t k = kf < -1.0 ? -1 : kf > static_cast<double>(FKolPoints) ? FKolPoints : static_cast<int64_t>(kf);
    double d = NoPointValue, e = NoPointValue;
    int64_t lo = -1, hi = -1;
    for (int64_t i = std::min<int64_t>(k, FKolPoints - 1); i >= 0; --i) {
        const double v = GetZoomPointValue(static_cast<int32_t>(i));
        if (v != NoPointValue) {
            d = v;
            lo = i;
            break;
        }
    }
    for (int64_t i = std::max<int64_t>(k + 1, 0); i < FKolPoints; ++i) {
        const double v = GetZoomPointValue(static_cast<int32_t>(i));
        if (v != NoPointValue) {
            e = v;
            hi = i;
            break;
        }
    }
    // With points on one side only, the nearest value is held rather than extrapolated; with none
    // the result is the marker.
    if (lo < 0) return hi < 0 ? NoPointValue : e;
    if (hi < 0) return d;
    return InterpolateLinear(p, e, static_cast<double>(hi), d, static_cast<double>(lo));
}

double TSignalObj::GetReAbs_LinInterp(int32_t i) const {
    const double v = FReVAW[CheckedSlot(i)];
    if (v != NoPointValue) return v;
    double x[2] = {0, 0}, y[2] = {0, 0};
    int found = 0;
    // Searches up to 10 points away, left before right at equal distance, and stops at the first
    // two found. Both may lie on one side: with 100 missing and 101 and 102 the nearest present,
    // the line is extended back from those two.
    for (int r = 1; r <= 10 && found < 2; ++r) {
        for (const int64_t j : {static_cast<int64_t>(i) - r, static_cast<int64_t>(i) + r}) {
            if (j < 0 || j >= FKolPoints) continue;
            const double w = FReVAW[static_cast<size_t>(j)];
            if (w == NoPointValue) continue;
            x[found] = static_cast<double>(j);
            y[found] = w;
            if (++found == 2) break;
        }
    }
    if (found < 2) return NoPointValue;
    return InterpolateLinear(i, y[1], x[1], y[0], x[0]);
}

bool TSignalObj::AllapointsPresent() const {
    for (int32_t i = 0; i < FKolPoints; ++i)
        if (FReVAW[static_cast<size_t>(i)] == NoPointValue) return false;
    return true;
}

void TSignalObj::CalcMaxOfModul() {
    if (!FSpectrum || FKolPoints < 2) return;
    FMaxModul = 0;
    // Point 0 is the DC term.
    for (int32_t i = 1; i < FKolPoints; ++i) {
        const double m = GetModulOf_PointOfSignalAbs(i);
        if (m > FMaxModul) FMaxModul = m;
    }
}

// As far as points were written since the last clear: an acquisition that changes a scale clears its
// record, not the whole 250,000 points (2 MB) of each channel.
void TSignalObj::ClearAllPoints() {
    // Relies on FReWrittenEnd covering each write to FReVAW; a write not noted would survive the
    // clear. A new object starts with the mark at full capacity because its block holds zeros, not
    // NoPointValue. FImVAW is left alone.
    std::fill_n(FReVAW, FReWrittenEnd, NoPointValue);
    FReWrittenEnd = 0;
}

void TSignalObj::CopySignalEtiketkaIntoMe(const TCustomSignalObj& aSource) {
    TCustomSignalObj::CopySignalEtiketkaIntoMe(aSource);
    // A source of the base type has only the header fields to give. Zone bounds, normalization
    // flag and cached references are not taken over.
    if (const auto* s = dynamic_cast<const TSignalObj*>(&aSource)) {
        FWindowFnc = s->FWindowFnc;
        FEpsilon = s->FEpsilon;
        FTDRTDT_Vert_Scale = s->FTDRTDT_Vert_Scale;
        FTDRTDT_AmplitudeWithPolarity = s->FTDRTDT_AmplitudeWithPolarity;
        FTDRTDT_Zero = s->FTDRTDT_Zero;
        FTDRTDTSuppressionVerticalScale = s->FTDRTDTSuppressionVerticalScale;
        FTDRTDT_SuppressZero_Gain_or_RhoOhm = s->FTDRTDT_SuppressZero_Gain_or_RhoOhm;
        FTDR_RefPlaneTime = s->FTDR_RefPlaneTime;
    }
}

void TSignalObj::RescaleValuesToAttenuation(double att) {
    if (!(att > 0) || att == FValuesAttenuation) return;
    // Only the change is applied: from 1 to 10 the values grow tenfold, from 10 back to 1 they are
    // multiplied by 0.1.
    const double k = att / FValuesAttenuation;
    // Past the points written since the last clear there are none to scale.
    for (size_t i = 0; i < FReWrittenEnd; ++i)
        if (FReVAW[i] > NoPointValue) FReVAW[i] *= k;
    FValuesAttenuation = att;
}

void TSignalObj::CopySignalIntoMe(const TSignalObj& aSource) {
    // The labels go first because the length of the copy is read from this object's FKolPoints.
    CopySignalEtiketkaIntoMe(aSource);
    if (&aSource != this) {
        const auto n = static_cast<std::ptrdiff_t>(FKolPoints);
        NoteReWritten(static_cast<size_t>(std::max<std::ptrdiff_t>(n, 0)));
        std::copy_n(aSource.FReVAW, n, FReVAW);
        if (FSpectrum) std::copy_n(aSource.FImVAW, n, FImVAW);
    }
    if (aSource.FSignal <= snDB && FSignal != snNone) {
        // The target's own status set is preferred, then the source's. A source state above
        // ssMustRecalc makes the copy calculated; otherwise the copy counts as absent.
        TStatusSignalov* st = FMainStatus ? FMainStatus : aSource.FMainStatus;
        if (st) st->SetSigStatus(FSignal, st->GetSigStatus(aSource.FSignal) > ssMustRecalc ? ssCalculated : ssIsAbsent);
    }
}

// ---------------------------------------------------------------------------------------------------
const std::string& SpectrFormatName(int ordinal) {
    static const std::string names[kSpectrFormatCount + 1] = {
        "Complex (Re + Im)", "Magnitude", "Phase", "Re", "Im", ""};
    return names[(ordinal >= 0 && ordinal < kSpectrFormatCount) ? ordinal : kSpectrFormatCount];
}

const std::string& WindowOfFFTName(int ordinal) {
    static const std::string names[kWindowsOfFFTCount + 1] = {"Rectangular",     "Hamming",       "Hanning", "Flattop",
                                                              "Blackman-Harris", "Kaiser-Bessel", ""};
    return names[(ordinal >= 0 && ordinal < kWindowsOfFFTCount) ? ordinal : kWindowsOfFFTCount];
}

double PhaseDegrees(double re, double im) {
    // Zero Im gives 0 even for negative Re, so (-1, 0) is 0 and not 180.
    if (im == 0 || std::fabs(re) < 1e-60) return 0;
    double a = std::atan(im / re);
    // atan covers only -90..90; the half turn puts a point with negative Re in its quadrant: (-1,
    // 1) goes from -45 to 135 and (-1, -1) from 45 to -135.
    if (re < 0) a += im > 0 ? M_PI : -M_PI;
    return a * 57.29577951308232;
}

}  // namespace zs
