#pragma once
// The time-domain measurement algorithms: crossing searches with their hysteresis gate, extremes,
// cycle spans, the pulse loop, the period engine, crossing times, amplitude parameters, two-source
// parameters and the burst width; the dispatcher that computes a slot's parameter; the per-cycle
// edge table and the parameter trend of the math function "Trend".
//
// Every search walks the displayed points once from its start position and leaves the position where
// it stopped, so a loop over all pulses of a waveform is linear in its length. Points are read one at
// a time from the signal object; nothing is copied or allocated per point.
#include <cstdint>
#include <string>

#include "analysis/MeasState.h"
#include "signal/SignalObj.h"

namespace zs {

struct TAnalysisTier;

// What the algorithms read of one source: its displayed points and the levels counted for it.
struct TMeasSourceView {
    const TSignalObj* Sig = nullptr;
    // The stored points, when the displayed values are the stored ones (a plain waveform); else null.
    const double* Raw = nullptr;
    int32_t Count = 0;            // displayed points
    std::array<double, 3> Thr{};  // Upper, Middle, Lower
    std::array<int, 3> ThrQ{};    // the same as Y quanta
    int32_t Left = 0;
    int32_t Right = -1;
    double TopBM = 0;  // Top and Base between the margins
    double BaseBM = 0;
    double Dt = 0;        // time per point in the displayed unit
    bool BandOk = false;  // the thresholds leave a hysteresis band of at least a tenth of a division
    std::array<std::string, 3> ThreshText;

    double Value(int32_t i) const {
        if (i < 0) i = 0;
        return Raw ? Raw[i] : Sig->GetZoomPointValue(i);
    }
    int XQuantOfPoint(double p) const;
    int YQuantOfValue(double v) const;
    double TimeOfPoint(double p) const { return Sig->GetAuxTimeOf_PointOfSignal(p); }
};

// A view of a signal with the levels and margins given (tests and the level count use it directly).
TMeasSourceView MakeSignalView(const TSignalObj& sig, double upper, double middle, double lower, int32_t left,
                               int32_t right);
// A view of source s with the levels the measurements counted for it.
TMeasSourceView MakeSourceView(const TAnalysisTier& st, int sn);

// ---- searches ----
// The next rising (falling) crossing of the threshold from pos on, as a fractional point index, or -1.
// The position is left where the scan stopped. levelQ and xq receive the threshold's Y quantum and
// the crossing's X quantum.
double FindRisingCrossing(const TMeasSourceView& v, int32_t& pos, TPorog thr, int& levelQ, int& xq, bool whole);
double FindFallingCrossing(const TMeasSourceView& v, int32_t& pos, TPorog thr, int& levelQ, int& xq, bool whole);
inline double FindCrossing(const TMeasSourceView& v, bool rising, int32_t& pos, TPorog thr, int& levelQ, int& xq,
                           bool whole) {
    return rising ? FindRisingCrossing(v, pos, thr, levelQ, xq, whole)
                  : FindFallingCrossing(v, pos, thr, levelQ, xq, whole);
}

// The first largest (smallest) valid point between the margins; false when there is none.
bool FindExtreme(const TMeasSourceView& v, bool maximum, double& value, int32_t& index);
// Both in one pass.
bool FindExtremes(const TMeasSourceView& v, double& low, int32_t& lowIndex, double& high, int32_t& highIndex);

struct TCycleSpan {
    double Start = 0;  // the first crossing s
    int32_t From = 0;  // round(s)
    double End = 0;    // e, fractional
    int Cycles = 0;
    bool Rising = true;
    int StartXQ = 0, EndXQ = 0, LevelQ = 0;
};
bool FindCycleSpan(const TMeasSourceView& v, TCycleSpan& span);

struct TPeriodResult {
    bool Valid = false;
    double Period = 0;  // in the displayed time unit
    int Periods = 0;
    double Duty = 0;  // percent, duty mode only
    bool FirstRising = true;
};
// The period engine; in duty mode the pulses of the wanted polarity are measured too.
TPeriodResult MeasPeriodDuty(const TMeasSourceView& v, TMeasAnns& anns, bool duty, bool wantRising,
                             const std::string& rightCrossText);
// The time of the first or the last rising (falling) crossing between the margins, or no value.
double MeasCrossingTime(const TMeasSourceView& v, TMeasAnns* anns, bool last, bool rising);

// ---- the dispatcher ----
// The value of parameter (group, number) of source s (second source s2), placing the labels.
double CalcParameterValue(TAnalysisTier& st, int group, int number, int sn, int s2, TMeasAnns& anns);
// Computes slot k's parameter: value (no value when the source's levels are missing) and unit text.
void CalcMeasParameter(TAnalysisTier& st, int slot, double& value, std::string& unit);

// ---- the trend ----
enum TTrend : uint8_t {
    ttPeriod,
    ttFrequency,
    ttPosWidth,
    ttNegWidth,
    ttRiseTime,
    ttFallTime,
    ttPosDutyCycle,
    ttNegDutyCycle
};
// The edge table of source s over its whole displayed signal (levels counted before).
void BuildEdgeTable(TAnalysisTier& st, int sn);
// Writes the trend of the edge table (of operand source s) into math function n = 0..3; true when
// anything was written.
bool FillTrendFunction(TAnalysisTier& st, int n, int sn, TTrend kind);
void NewStatOfFunction(TAnalysisTier& st, int n);

}  // namespace zs
