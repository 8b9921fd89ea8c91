#pragma once
// The three coupled horizontal parameters of an acquisition: record length (points), sample rate
// (samples per second) and horizontal scale (seconds per division), with
// record length = 10 x scale x sample rate. Every user change goes through DoCommand, which changes
// one parameter, holds a second at the value the user last gave it and derives the third, within the
// limits of the sampling mode in force and on the grids of realisable values.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zs {

enum TTB_Params : uint8_t { ttbpRecLen = 0, ttbpSmplRate = 1, ttbpScale = 2 };
enum TSamplingModeSelector : uint8_t { smsRealTime = 0, smsRandom = 1, smsRoll = 2, smsFullAuto = 3 };
// The mode in force: smsRealTime, smsRandom (random equivalent time) or smsRoll.
using TTBSmplMode = TSamplingModeSelector;
enum TTB_Command : uint8_t { tcmndStepUp = 0, tcmndStepDown = 1, tcmndSet = 2 };

using TTB_ParamValues = std::array<double, 3>;

// The period of the instrument's 500 MS/s converter: real-time periods are multiples of it,
// equivalent-time periods fractions of it.
inline constexpr double kBaseSamplePeriod = 2e-9;
inline constexpr double kMaxRealTimeSampleRate = 5e8;

// The step tables, all ascending.
std::span<const uint32_t> RealTimeFactorTable();        // 126 decimation factors (period = factor x 2 ns)
std::span<const uint32_t> CoarseRealTimeFactorTable();  // 69
std::span<const uint32_t> EtDivisorTable();             // 52 divisors (period = 2 ns / divisor)
std::span<const uint32_t> CoarseEtDivisorTable();       // 34
std::span<const uint32_t> RecordLengthTable();          // 52
std::span<const uint32_t> CoarseRecordLengthTable();    // 29

// Binary search of x in an ascending table: the index of an entry equal within 1e-6 %, -1 below the
// first entry, 55555 above the last, n - 0.5 strictly between entries n - 1 and n.
double TableIndexOf(std::span<const uint32_t> table, double x);
inline constexpr double kAboveTable = 55555;

// 5e12 on the 16 GHz and 25/16 GHz models, else 1e12.
double MaxRandomEtSampleRate(int modelCode);
TTBSmplMode SamplingModeOfSelector(TSamplingModeSelector sel);
std::string SamplingSelectorKey(TSamplingModeSelector sel);
std::string SamplingModeKey(int mode);
// Table 1 entry x 2 ns for index 0..125, -1 outside.
double RealTimeSamplePeriodOfIndex(int index);
int RealTimeDecimationIndexOfPeriod(double period);
// The real-time period at or above (or strictly above) the given one; -1 past the table's end.
double NextRealTimeSamplePeriod(bool AtOrAbove, double period);
inline constexpr int MaxRealTimeDecimationIndex() { return 34; }

class TTimeBaseSolver {
public:
    TTimeBaseSolver();

    bool DoCommand(TTB_Params PrTarget, bool SwitcherOrCOM, TTB_Command Command, bool Coarse, double Value);
    void SetPriory(TTB_Params FirstPr, TTB_Params SecondPr);
    void SetFixValuesForAllParameters() { FFixParams = FParams; }
    void SetSmplModeSelectorFromSwither(TSamplingModeSelector sel);
    void SetSamplingModeParameters(TSamplingModeSelector sel, TTBSmplMode mode, uint32_t aMaxSignalLen);

    TSamplingModeSelector GetSmplModeSelector() const { return FSamplModeSelector; }
    TTBSmplMode GetCurrentSamplingMode() const { return FCurrentSamplingMode; }
    double GetParamValue(TTB_Params p) const { return FParams[p]; }
    // The scale is always returned freshly derived.
    double GetTbVar(TTB_Params p) const;
    void SetTbVar(TTB_Params p, double Value);
    double GetMinParamValue(TTB_Params p) const { return FLowParamLimits[p]; }
    double GetMaxParamValue(TTB_Params p) const { return FHighParamLimits[p]; }
    double GetMidParamValue(TTB_Params p) const;
    uint32_t MaxSignalLen_NonRoll() const { return FMaxSignalLenForNonRoll; }
    void SetMaxSignalLen_NonRoll(uint32_t v);
    double GetNearResolution(double inRes) const;
    bool GetParamIsPriorRedYellow(TTB_Params p) const;
    bool CheckSolverSvjaznostj() const;

    TTB_Params FirstPriory() const { return FFirstPriory; }
    TTB_Params SecondPriory() const { return FSecondPriory; }

    // The model decides the fastest equivalent-time rate; the limits follow at once.
    void SetMaxRandomEtRate(double rate);

private:
    using Triple = TTB_ParamValues;
    void SetLimitsForMode();
    TTBSmplMode ModeForScale(double scale) const;
    bool ClampToLimits(TTB_Params p, double& v) const;
    bool SnapToGrid(TTB_Params p, double& v) const;
    bool CanMove(TTB_Params p, bool up, double x) const;
    bool CanStepScale(bool up) const;
    static double Derive(const Triple& t, TTB_Params which);
    void HeldAndDerived(TTB_Params T, TTB_Params& H, TTB_Params& D) const;
    double TargetValue(TTB_Params p) const;
    void RecomputeScale();
    void ApplySelector(TSamplingModeSelector sel, bool noRecompute);
    void ApplyMode(TTBSmplMode mode, bool noRecompute);
    void RecomputeFromFixed();

    bool SetParam(TTB_Params T, double Value);
    bool StepRecLen(bool up, bool coarse);
    bool StepSmplRate(bool up, bool coarse);
    bool StepScale(bool up, bool coarse);
    bool FineScaleStepLengthHeld(bool up);
    bool FineScaleStepRateHeld(bool up);
    // Stores the rate and length of a fine scale step; false (and nothing stored) when the scale stays.
    bool StoreScaleStep(double rate, double L);
    bool CoarseScaleStep(bool up);
    // The sample period of p stepped by one table entry in the direction of a scale step (a larger
    // period for up); 0 when the table has no entry that way.
    double StepPeriodForScale(double p, bool up) const;
    // Derives D from the others, clamps and snaps it; when either moved it, H is derived again.
    void FinishWithDerived(TTB_Params H, TTB_Params D, bool snapH);
    bool IsRealisable(TTB_Params D, double d) const;

    TSamplingModeSelector FSamplModeSelector = smsRealTime;
    TTB_Params FSecondPriory = ttbpRecLen;
    TTB_Params FFirstPriory = ttbpScale;
    Triple FParams{};
    Triple FFixParams{};
    Triple FLowParamLimits{};
    Triple FHighParamLimits{};
    TTBSmplMode FCurrentSamplingMode = smsRealTime;
    uint32_t FMaxSignalLenForNonRoll = 62500;
    double FMaxRandomEtRate = 1e12;
};

}  // namespace zs
