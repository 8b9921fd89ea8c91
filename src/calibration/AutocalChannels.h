#pragma once
// The channel calibration: for every band of the model it sets the vertical gain (coarse converter gain
// and fine reference) against the calibration voltage, the gains and offsets of the eight converter
// branches, the offset zero and the offset gain; then the trigger comparator's zero and gain. One step per
// finished acquisition; its results go into the vertical module's settings.
#include <array>
#include <string>

#include "calibration/AutocalPort.h"

namespace zs {

enum TAutocalChs_Phase : int {
    tacchDetectSignals,
    tacchGain,
    tacchBranchGains,
    tacchZero,
    tacchOffset,
    tacchBranchOffsets,
    tacchChangeBW,
    tacchTrigComparatCheck,
    tacchTriggerZero,
    tacchTriggerOffset,
    tacchError,
    tacchWait,
    tacchOk,
};

// "B.   Calibre Gain..."
std::string AutocalChsPhaseLabel(TAutocalChs_Phase p);
// The progress bar of a band: phase, steps done in it and the band (0..2), in percent.
int AutocalChsProgress(TAutocalChs_Phase p, int step, int band);

// The gain correction of one channel: the measured ratio g and the snapshot coarse gain and fine reference
// give the new pair; Ok false when the fine reference would leave 0..63.
struct TGainCorrection {
    int AdcGain = 0;
    int AdcRef = 0;
    bool Ok = false;
};
TGainCorrection CorrectGain(double g, int adcGain, int adcRef);

// The zero search's correction of an offset code: [slope x mean] to the nearest multiple of 16, halves away
// from zero, taken from the code.
int ZeroCorrectionStep(int code, double slope, double mean);

class TAutocalChs {
public:
    // The caps of the loops that could run for ever on a faulty instrument.
    static constexpr int kMaxGainPairs = 12;
    static constexpr int kMaxZeroSteps = 24;
    static constexpr int kMaxOffsetSteps = 12;
    static constexpr int kMaxBranchOffsetAcqs = 200;

    TAutocalChs(IAutocalPort& port, bool autoClose, bool ignoreOffset);

    // The window shows: the run's set-up and its first phase.
    void Start();
    // One finished acquisition.
    void Step(const TAutocalAcquisition& acq);

    TAutocalChs_Phase Phase() const { return FPhase; }
    int Band() const { return FBand; }
    const TAutocalReport& Report() const { return FReport; }
    int Result() const { return FResult; }
    const std::string& Reason() const { return FReason; }
    bool IgnoreOffset() const { return FIgnoreOffset; }

private:
    struct TSnapshot {
        double CalVoltage = 0.15;
        std::array<std::array<int, 3>, 4> AdcGain{}, AdcRef{}, OffstZero{};
        std::array<std::array<double, 3>, 4> OffstGain{};
    };

    void TakeSnapshot();
    void EnterPhase(TAutocalChs_Phase p);
    void SetUp(TAutocalChs_Phase p);
    void Again();
    void Accumulate(const TAutocalAcquisition& acq);
    void ClearStats();
    void SetBands();
    void CalVoltages(double v);
    bool Calibrated(int ch) const { return (FChsSet >> ch) & 1; }
    double Div(int ch, double divs);
    bool ReadBranches(bool hi);
    void Fail(const std::string& reason);
    void Warn(const std::string& reason);
    void Finish();
    bool SetChecked(const std::string& key, double value);
    int NextBand() const;

    void DetectSignals(const TAutocalAcquisition& acq);
    void Gain(const TAutocalAcquisition& acq);
    void BranchGains();
    void Zero(const TAutocalAcquisition& acq);
    void Offset(const TAutocalAcquisition& acq);
    void BranchOffsets();
    void CheckComparator();
    void TriggerZero();
    void TriggerGain();
    std::optional<int> FindSwitchingPoint(int ch, int start);
    int ReadComparator();

    IAutocalPort& P;
    bool FAutoClose;
    bool FIgnoreOffset;
    TAutocalChs_Phase FPhase = tacchWait;
    int FStep = 0;
    int FBand = 0;
    uint8_t FChsSet = 0;
    int FLast = 0;
    TSnapshot FSnap;
    std::array<TPointStats, 4> FStats{};
    std::array<std::array<TPointStats, 8>, 4> FBrLo{}, FBrHi{};
    std::array<bool, 4> FDone{};
    std::array<std::array<double, 2>, 4> FGainPoints{};
    bool FPolarityPositive = false;
    int FBranchGainPass = 1;
    std::array<std::array<int, 3>, 4> FZeroCodes{};
    std::array<std::array<double, 3>, 4> FZeroMeans{};
    std::array<double, 4> FZeroSlope{};
    std::array<bool, 4> FTrigZeroOk{};
    TAutocalReport FReport;
    int FResult = arcNone;
    std::string FReason;
};

}  // namespace zs
