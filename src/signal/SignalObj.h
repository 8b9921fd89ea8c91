#pragma once
// Signal objects: every trace the program shows or computes (channels, math functions, memories, the
// waveform database) lives in one. An object holds its points, its horizontal and vertical axes, the
// segments of a segmented acquisition and a vertical-unit conversion for TDR/TDT work, and converts
// between signal values, point indices, times and the screen grids (4000 quanta across 10 divisions,
// 1024 quanta up 8 divisions).
#include <algorithm>
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>

#include "signal/PointBlock.h"
#include "signal/SignalTypes.h"

namespace zs {

class TStatusSignalov;
struct TSignalFileHeader;

// Where a binary signal header lies in its file, for the messages about a bad one: its offset, the file's
// name and the name of the header's first field, the point count.
struct TBinHeaderPlace {
    size_t Offset;
    const char* File;
    const char* PointCount;
};
inline constexpr TBinHeaderPlace kWaveformFileHeader{80, "waveform file", "record length"};
inline constexpr TBinHeaderPlace kDatabaseFileHeader{0, "database file", "point count"};

// The signal header as the binary file holds it (bytes 80..423), in file order.
struct TSignalFileHeader {
    int32_t KolPoints = 512;
    bool Spectrum = false;
    TSpectrFormat SpectrFormat = sfComplex;
    TSpectrScale SpectrScale = csMagnitude;
    double TimeFreq_LeftScr = 0;
    double TimeFreq_ToDiv = 0;
    double FactFirstPointTime = 0;
    std::string Dimens_X_Main;
    std::string Dimens_X_Auxiliary;
    double ArgNaTchk_Main = 0;
    double SecToAux = 1;
    std::string OsnEdinicaY;
    double Middle_Y_Value = 0;
    double VoltPosition = 0;
    double VoltNaDelenie = 0;
    double VerticalZoom = 1;
    bool VertScale_is_Logarithmic = false;
    double dB_Scale = 0;
    double dB_Offset = 0;
    double dB_Position = 0;
    double ScalePhase = 0;
    double PhaseOffset = 0;
    double PhasePosition = 0;
    double FirstPointTimeBeforeFFT = 0;
    double ScreenLeftBeforeFFT = 0;
    double SecByDivBeforeFFT = 0;
};

class TCustomSignalObj {
public:
    // Stores the index and sets the defaults of EraseSignal.
    explicit TCustomSignalObj(TSignalNameWithNone Sn);
    virtual ~TCustomSignalObj() = default;
    TCustomSignalObj(const TCustomSignalObj&) = delete;
    TCustomSignalObj& operator=(const TCustomSignalObj&) = delete;

    // ---- virtual slots, in their order ----
    // Also stores the value in the current segment's slot while segmented.
    virtual void SetFactFirstPointTime(double v);
    virtual const std::string& OsnEdinicaYAbs() const { return FOsnEdinicaY; }
    // Labels and scales, not points.
    virtual void CopySignalEtiketkaIntoMe(const TCustomSignalObj& aSource);
    virtual void SetPointsBeforeLeft(int32_t v);
    // The base holds no segments: setting the flag is a programming error, and it reads false.
    virtual void SetSegmentedSignal(bool v);
    virtual bool SegmentedSignal() const { return false; }
    virtual void EraseSignal();
    virtual double CalcVoltageZoomForTime(double Time);
    virtual void ClearAllPoints() {}
    virtual void NewSegmentStartAcq(int32_t Ind, double RT_s);

    // ---- identity and record ----
    TSignalNameWithNone GetSignal() const { return FSignal; }
    const std::string& SignalFullName() const { return FSignalFullName; }
    void SetSignalFullName(const std::string& s) { FSignalFullName = s; }
    int32_t KolPointsAbs() const { return FKolPoints; }
    // 0..250,000; anything else is a range error.
    void SetKolPointsAbs(int32_t n);
    int32_t KolPointsZoom() const { return FSpectrum ? FKolPoints / 2 : FKolPoints; }
    double KolPointsByDivAbs() const;

    // ---- spectrum ----
    bool Spectrum() const { return FSpectrum; }
    void SetSpectrum(bool v) { FSpectrum = v; }
    TSpectrFormat SpectrFormat() const { return FSpectrFormat; }
    void SetSpectrFormat(TSpectrFormat v) { FSpectrFormat = v; }
    // The shown component: derived from the format; the stored choice only counts for sfComplex.
    TSpectrScale SpectrScale() const;
    TSpectrScale StoredSpectrScale() const { return FSpectrScale; }
    void SetSpectrScale(TSpectrScale v) { FSpectrScale = v; }
    bool IsComplexSpectrum() const { return FSpectrum && FSpectrFormat == sfComplex; }
    bool IsModule() const;
    bool IsPhase() const;

    // ---- horizontal axis ----
    const std::string& Dimens_X_Main() const { return FDimens_X_Main; }
    void SetDimens_X_Main(const std::string& s) { FDimens_X_Main = s; }
    const std::string& Dimens_X_Auxiliary() const { return FDimens_X_Auxiliary; }
    void SetDimens_X_Auxiliary(const std::string& s) { FDimens_X_Auxiliary = s; }
    double FactFirstPointTime() const { return FFactFirstPointTime; }
    double Time_LeftScreen_Main() const { return FTimeFreq_LeftScr; }
    void SetTime_LeftScreen_Main(double v) { FTimeFreq_LeftScr = v; }
    double Time_LeftScreen_Aux() const { return FTimeFreq_LeftScr * FSecToAux; }
    double TimeFreq_ToDiv() const { return FTimeFreq_ToDiv; }
    void SetTimeFreq_ToDiv(double v) { FTimeFreq_ToDiv = v; }
    double ArgNaTchkMain() const { return FArgNaTchk_Main; }
    void SetArgNaTchkMain(double v) { FArgNaTchk_Main = v; }
    double ArgNaTchkAux() const { return FArgNaTchk_Main * FSecToAux; }
    double KSecToAux() const { return FSecToAux; }
    // A factor below 1e-15 in magnitude becomes 1; the inverse follows.
    void SetKSecToAux(double x);
    double KAuxToSec() const { return FAuxToSec; }
    int32_t PointsBeforeLeft() const { return FPointsBeforeLeft; }

    // ---- vertical axis ----
    const std::string& Get_Non_TDR_OsnEdinicaY() const { return FOsnEdinicaY; }
    void Set_Non_TDR_OsnEdinicaY(const std::string& s) { FOsnEdinicaY = s; }
    double VoltNaDelenieAbs() const { return FVoltNaDelenie; }
    void SetVoltNaDelenieAbs(double v) { FVoltNaDelenie = v; }
    double Middle_Y_Value() const { return FMiddle_Y_Value; }
    void SetMiddle_Y_Value(double v) { FMiddle_Y_Value = v; }
    double VerticalPosition() const { return FVoltPosition; }
    void SetVerticalPosition(double v) { FVoltPosition = v; }
    double VerticalZoom() const { return FVerticalZoom; }
    void SetVerticalZoom(double v) { FVerticalZoom = v; }
    bool VertScale_is_Logarithmic() const { return FVertScale_is_Logarithmic; }
    void SetVertScale_is_Logarithmic(bool v) { FVertScale_is_Logarithmic = v; }
    double dB_Scale() const { return F_dB_Scale; }
    void SetdB_Scale(double v) { F_dB_Scale = v; }
    double dB_Offset() const { return F_dB_Offset; }
    void SetdB_Offset(double v) { F_dB_Offset = v; }
    double dB_Position() const { return F_dB_Position; }
    void SetdB_Position(double v) { F_dB_Position = v; }
    double ScalePhase() const { return FScalePhase; }
    void SetScalePhase(double v) { FScalePhase = v; }
    double PhaseOffset() const { return FPhaseOffset; }
    void SetPhaseOffset(double v) { FPhaseOffset = v; }
    double PhasePosition() const { return FPhasePosition; }
    void SetPhasePosition(double v) { FPhasePosition = v; }
    bool LogarithmicYScale() const { return IsModule() && FVertScale_is_Logarithmic; }
    // The active vertical scale: phase, logarithmic magnitude or linear.
    double VoltByDivZoom() const;
    double SmartVertPosition() const;
    double SmartVertOffset() const;
    std::string OsnEdinicaYZoom() const;

    // ---- results and bookkeeping ----
    bool MeasureIsOld() const { return FMeasureIsOld; }
    void SetMeasureIsOld(bool v) { FMeasureIsOld = v; }
    bool EyeIsOld() const { return FEyeIsOld; }
    void SetEyeIsOld(bool v) { FEyeIsOld = v; }
    void SostaritjOldMeasurementsAndEye() { FMeasureIsOld = FEyeIsOld = true; }
    double FirstPointTimeBeforeFFT() const { return FFirstPointTimeBeforeFFT; }
    void SetFirstPointTimeBeforeFFT(double v) { FFirstPointTimeBeforeFFT = v; }
    double ScreenLeftBeforeFFT() const { return FScreenLeftBeforeFFT; }
    void SetScreenLeftBeforeFFT(double v) { FScreenLeftBeforeFFT = v; }
    double SecByDivBeforeFFT() const { return FSecByDivBeforeFFT; }
    void SetSecByDivBeforeFFT(double v) { FSecByDivBeforeFFT = v; }
    double StartAcqTime() const { return FStartAcqTime; }
    void SetStartAcqTime(double v) { FStartAcqTime = v; }

    // The main state set that CopySignalIntoMe updates; none for work signals.
    void SetMainStatus(TStatusSignalov* s) { FMainStatus = s; }

    // ---- conversions ----
    double GetMainTimeOf_PointOfSignal(double ps) const { return ps * FArgNaTchk_Main + FFactFirstPointTime; }
    double GetAuxTimeOf_PointOfSignal(double ps) const { return GetMainTimeOf_PointOfSignal(ps) * FSecToAux; }
    double GetPointOfSignal_for_MainTime(double t) const { return (t - FFactFirstPointTime) / FArgNaTchk_Main; }
    double GetPointOfSignal_for_AuxTime(double t) const { return GetPointOfSignal_for_MainTime(t * FAuxToSec); }
    double GetMainTimeOf_X_Quantum(double xq) const { return xq / 4000 * 10 * FTimeFreq_ToDiv + FTimeFreq_LeftScr; }
    double GetAuxTimeOf_X_Quantum(double xq) const { return GetMainTimeOf_X_Quantum(xq) * FSecToAux; }
    double Get_X_QuantumOf_MainTime(double t) const { return (t - FTimeFreq_LeftScr) / FTimeFreq_ToDiv / 10 * 4000; }
    double Get_X_QuantumOf_AuxTime(double t) const { return Get_X_QuantumOf_MainTime(t * FAuxToSec); }
    double GetMainTimeOf_X_Marker_0_1(double x) const { return x * 10 * FTimeFreq_ToDiv + FTimeFreq_LeftScr; }
    double GetAuxTimeOf_X_Marker0_1(double x) const { return GetMainTimeOf_X_Marker_0_1(x) * FSecToAux; }
    double GetPointOfSignal_for_X_Quantum(double xq) const {
        return GetPointOfSignal_for_MainTime(GetMainTimeOf_X_Quantum(xq));
    }
    double GetPointOfSignal_for_X_Marker_0_1(double x) const {
        return GetPointOfSignal_for_MainTime(GetMainTimeOf_X_Marker_0_1(x));
    }
    double GetX_Quantum_for_PointOfSignal(double ps) const {
        return Get_X_QuantumOf_MainTime(GetMainTimeOf_PointOfSignal(ps));
    }
    double GetAuxSec_Div_Without_Zoom() const { return FTimeFreq_ToDiv * FSecToAux; }
    double GetVoltOf_Y_MarkerZoom(double ym) const { return GetVoltOf_Y_MarkerZoom_0_1(ym / 1024); }
    double GetVoltOf_Y_MarkerZoom_0_1(double y) const;
    // Clamped to +-2147483647; NoPointValue passes through.
    double Get_Y_MarkerOfVoltZoom(double u) const;
    double Get_Y_Marker_0_1_OfVoltZoom(double u) const;

    // ---- the binary and text header (bytes 80..423; text lines 1..20) ----
    bool StoreHeaderIntoBinFile(std::ostream& f, std::string* error = nullptr) const;
    // Reads and checks the header; the object changes only when the whole header is good.
    bool LoadHeaderFromBinFile(std::istream& f, std::string* error = nullptr);
    bool StoreHeaderIntoTextFile(std::ostream& f, std::string* error = nullptr) const;
    bool LoadHeaderFromTextFile(std::istream& f, std::string* error = nullptr);

    // The header record of this object, and taking one over (the file readers commit through it).
    TSignalFileHeader MakeFileHeader() const;
    void ApplyFileHeader(const TSignalFileHeader& h);
    // Reads the 344 header bytes into h without touching any object; false with a message on a bad header,
    // which names the field and its offset in the file the header lies in.
    static bool ReadHeaderFromBinFile(std::istream& f, TSignalFileHeader& h, std::string* error,
                                      const TBinHeaderPlace& place = kWaveformFileHeader);

protected:
    TSignalNameWithNone FSignal;
    std::string FSignalFullName;
    int32_t FKolPoints = 512;
    bool FSpectrum = false;
    TSpectrFormat FSpectrFormat = sfComplex;
    TSpectrScale FSpectrScale = csMagnitude;
    double FTimeFreq_LeftScr = 0;
    double FTimeFreq_ToDiv = 1e-6;
    std::string FDimens_X_Main;
    std::string FDimens_X_Auxiliary;
    double FArgNaTchk_Main = 1e-6;
    double FSecToAux = 1;
    double FAuxToSec = 1;
    std::string FOsnEdinicaY;
    double FMiddle_Y_Value = 0;
    double FVoltPosition = 0;
    double FVoltNaDelenie = 0.5;
    double FVerticalZoom = 1;
    bool FVertScale_is_Logarithmic = false;
    double F_dB_Scale = 6;
    double F_dB_Offset = 0;
    double F_dB_Position = 0;
    double FScalePhase = 1;
    double FPhaseOffset = 0;
    double FPhasePosition = 0;
    bool FMeasureIsOld = false;
    bool FEyeIsOld = false;
    double FFirstPointTimeBeforeFFT = 0;
    double FScreenLeftBeforeFFT = 0;
    double FSecByDivBeforeFFT = 0;
    double FStartAcqTime = 0;  // wall clock, seconds since 1970-01-01 UTC
    int32_t FPointsBeforeLeft = 0;
    double FFactFirstPointTime = 0;

    TStatusSignalov* FMainStatus = nullptr;
};

// The points of one of the twelve YT signals (and of work signals of other modules).
class TSignalObj : public TCustomSignalObj {
public:
    explicit TSignalObj(TSignalNameWithNone Sn);

    void SetFactFirstPointTime(double v) override;
    const std::string& OsnEdinicaYAbs() const override;
    void CopySignalEtiketkaIntoMe(const TCustomSignalObj& aSource) override;
    void SetPointsBeforeLeft(int32_t v) override;
    void SetSegmentedSignal(bool v) override;
    bool SegmentedSignal() const override { return FSegmentedSignal; }
    double CalcVoltageZoomForTime(double Time) override;
    void ClearAllPoints() override;
    void NewSegmentStartAcq(int32_t Ind, double RT_s) override;

    // ---- point access; an index is segment-relative while segmented ----
    void SetReAbs(int32_t index, double Value) {
        const size_t s = Slot(index);
        NoteReWritten(s + 1);
        FReVAW[s] = Value;
    }
    void SetImAbs(int32_t index, double Value) { FImVAW[Slot(index)] = Value; }
    double GetImAbs(int32_t index) const { return FImVAW[Slot(index)]; }
    // A negative index reads point 0; the value comes through the vertical-unit conversion.
    double GetReAbs(int32_t index) const;
    // Absolute index, no conversion: the magnitude of a complex spectrum point, else the value.
    double GetModulOf_PointOfSignalAbs(int32_t ps) const;
    // The value as displayed (magnitude, dB, phase, component).
    double GetZoomPointValue(int32_t index) const;
    // Points 0..n-1 as displayed, where they are shown as stored (no spectrum, no vertical-unit
    // conversion): the first of them, so that a reader of the whole record needs no call a point; null
    // otherwise (GetZoomPointValue then gives each) and when they reach past the array.
    const double* ShownPointsAsStored(int32_t n) const;
    // Absolute index, no conversion; a missing point is interpolated from present neighbours.
    double GetReAbs_LinInterp(int32_t i) const;
    bool AllapointsPresent() const;
    void CalcMaxOfModul();
    double GetMaxModul() const { return FMaxModul; }

    // The raw arrays (absolute indices), for the acquisition and the file forms; valid until the next
    // file load of this object.
    // Writable: a clear then clears the whole array, as nothing tells how far it was written.
    std::span<double, kSignalCapacity> ReVAW() {
        FReWrittenEnd = kSignalCapacity;
        return std::span<double, kSignalCapacity>(FReVAW, kSignalCapacity);
    }
    // The points for a writer that writes none at or past end (an absolute index), and tells of any it
    // writes there by NoteReWritten: a clear then clears only as far as they were written.
    double* RePointsToWrite(size_t end) {
        NoteReWritten(end);
        return FReVAW;
    }
    void NoteReWritten(size_t end) {
        if (end > FReWrittenEnd) FReWrittenEnd = std::min(end, static_cast<size_t>(kSignalCapacity));
    }
    std::span<const double, kSignalCapacity> ReVAW() const {
        return std::span<const double, kSignalCapacity>(FReVAW, kSignalCapacity);
    }
    std::span<double, kSignalCapacity> ImVAW() { return std::span<double, kSignalCapacity>(FImVAW, kSignalCapacity); }
    std::span<const double, kSignalCapacity> ImVAW() const {
        return std::span<const double, kSignalCapacity>(FImVAW, kSignalCapacity);
    }

    // The probe attenuation a channel's values were written with (1 for every other signal); a new one
    // multiplies every present point by the change, so that the record reads in the probe's units.
    double ValuesAttenuation() const { return FValuesAttenuation; }
    void RescaleValuesToAttenuation(double att);

    // ---- segments ----
    int32_t CurrentSegment() const { return FCurrentSegment; }
    // v below 1024; a non-negative v selects that segment's first-point time and offset.
    void SetCurrentSegment(int32_t v);
    int32_t NumberOfSegment() const { return FNumberOfSegment; }
    int32_t CurrSegmentFirstIndex() const { return FCurrSegmentFirstIndex; }
    double GetCurrSegmentTriggerTime() const;
    int32_t SegmentPointsBeforeLeft(int seg) const { return FSegmentPointsBeforeLeft.at(static_cast<size_t>(seg)); }

    // ---- spectrum and TDR/TDT properties ----
    TWindowsOfFFT WindowFnc() const { return FWindowFnc; }
    void SetWindowFnc(TWindowsOfFFT v) { FWindowFnc = v; }
    double Epsilon() const { return FEpsilon; }
    void SetEpsilon(double v) { FEpsilon = v; }
    TTDRTDT_Vert_Scale TDRTDT_Vert_Scale() const { return FTDRTDT_Vert_Scale; }
    void SetTDRTDT_Vert_Scale(TTDRTDT_Vert_Scale v) { FTDRTDT_Vert_Scale = v; }
    double TDRTDT_AmplitudeWithPolarity() const { return FTDRTDT_AmplitudeWithPolarity; }
    void SetTDRTDT_AmplitudeWithPolarity(double v) { FTDRTDT_AmplitudeWithPolarity = v; }
    double TDRTDT_Zero() const { return FTDRTDT_Zero; }
    void SetTDRTDT_Zero(double v) { FTDRTDT_Zero = v; }
    bool TDRTDT_SuppressionVerticalScale() const { return FTDRTDTSuppressionVerticalScale; }
    void SetTDRTDT_SuppressionVerticalScale(bool v) { FTDRTDTSuppressionVerticalScale = v; }
    bool TDRTDT_SuppressZero_Gain_or_RhoOhm() const { return FTDRTDT_SuppressZero_Gain_or_RhoOhm; }
    void SetTDRTDT_SuppressZero_Gain_or_RhoOhm(bool v) { FTDRTDT_SuppressZero_Gain_or_RhoOhm = v; }
    int32_t TDRZone50OhmBegin() const { return FTDRZone50OhmBegin; }
    void SetTDRZone50OhmBegin(int32_t v) { FTDRZone50OhmBegin = v; }
    int32_t TDRZone50OhmEnd() const { return FTDRZone50OhmEnd; }
    void SetTDRZone50OhmEnd(int32_t v) { FTDRZone50OhmEnd = v; }
    double TDR_RefPlaneTime() const { return FTDR_RefPlaneTime; }
    void SetTDR_RefPlaneTime(double v) { FTDR_RefPlaneTime = v; }
    bool TDR_Normalization() const { return FTDR_Normalization; }
    void SetTDR_Normalization(bool v) { FTDR_Normalization = v; }
    double TDRTDT_CalculatedZero() const { return FTDRTDT_CalculatedZero; }
    double TDRTDT_CalculatedReferVolt() const { return FTDRTDT_CalculatedReferVolt; }
    // The value a point just stored as `raw` at `index` shows in the TDR/TDT unit, whatever the suppression
    // says (the acquisition paints what the record will read); points below the reference zone must come
    // first, as for GetReAbs.
    double TdrValueOfStored(double raw, int32_t index) const {
        if (raw == NoPointValue || FTDRTDT_Vert_Scale == tvsVAW) return raw;
        return ConvertTdr(raw, index);
    }
    // The 50-ohm reference and the gain zero are taken from the record again at the next conversion, so
    // none computed from a record still being written outlives it.
    void ForgetTdrReferences() {
        FTDRTDT_CalculatedReferVolt = NoPointValue;
        FTDRTDT_CalculatedZero = NoPointValue;
    }

    // ---- copying ----
    void CopySignalIntoMe(const TSignalObj& aSource);

    // ---- file forms; the caller opens and closes the stream ----
    bool StoreSignalIntoBinFile(std::ostream& f, std::string* error = nullptr) const;
    // On any failure the object is left exactly as it was.
    bool LoadSignalFromBinFile(std::istream& f, std::string* error = nullptr);
    // ValuesOnly writes the body alone. Selects each segment in turn (the last stays selected).
    bool StoreSignalIntoTextFile(std::ostream& f, bool ValuesOnly, std::string* error = nullptr);
    // Reads the verbose form; on any failure the object is left exactly as it was.
    bool LoadSignalFromTextFile(std::istream& f, std::string* error = nullptr);

private:
    // Array index of a (segment-relative) point index; outside the array is a range error.
    size_t Slot(int32_t index) const {
        int64_t i = index;
        if (FSegmentedSignal) i += FCurrSegmentFirstIndex;
        return CheckedSlot(i);
    }
    static size_t CheckedSlot(int64_t i);
    double ConvertTdr(double raw, int32_t index) const;
    double MeanOfRaw(int32_t from, int32_t to) const;
    double DisplayedOfRe(double re, int32_t index) const;

    // The point arrays, each taken once at creation. Loading a file exchanges a block with the loader's
    // scratch block instead of copying the points over.
    TPointBlock FReBlock;
    TPointBlock FImBlock;
    double* FReVAW;
    double* FImVAW;
    // Every point of FReVAW at or past this one holds NoPointValue (a new block holds zeros).
    size_t FReWrittenEnd = kSignalCapacity;
    std::array<double, kMaxSegments> FSegmentRealFrstPntTimes{};
    std::array<double, kMaxSegments> FSegmentTriggerTimes{};
    std::array<int32_t, kMaxSegments> FSegmentPointsBeforeLeft{};
    int32_t FCurrSegmentFirstIndex = 0;
    double FMaxModul = 0;
    TWindowsOfFFT FWindowFnc = wfRectang;
    double FEpsilon = 0;
    TTDRTDT_Vert_Scale FTDRTDT_Vert_Scale = tvsVAW;
    double FTDRTDT_AmplitudeWithPolarity = 0;
    double FTDRTDT_Zero = 0;
    // Caches filled while the points are read in ascending order.
    mutable double FTDRTDT_CalculatedZero = NoPointValue;
    mutable double FTDRTDT_CalculatedReferVolt = NoPointValue;
    bool FTDRTDTSuppressionVerticalScale = false;
    bool FTDRTDT_SuppressZero_Gain_or_RhoOhm = false;
    mutable int32_t FTDRZone50OhmEnd = 0;
    mutable int32_t FTDRZone50OhmBegin = 0;
    double FTDR_RefPlaneTime = 0;
    bool FTDR_Normalization = false;
    bool FSegmentedSignal = false;
    double FValuesAttenuation = 1;
    int32_t FNumberOfSegment = 0;
    int32_t FCurrentSegment = -1;
};

// Copies between objects and, by signal index, between the twelve YT signals (b into a).
void CopySignalEtiketka(TCustomSignalObj& dst, const TCustomSignalObj& src);
void CopySignalData(TSignalObj& dst, const TSignalObj& src);

// The phase of a complex point in degrees, -180..180; 0 where it is not defined (Im 0 or Re below 1e-60).
double PhaseDegrees(double re, double im);

// Spectrum format and FFT window names, by ordinal (empty past the table).
const std::string& SpectrFormatName(int ordinal);
const std::string& WindowOfFFTName(int ordinal);

}  // namespace zs
