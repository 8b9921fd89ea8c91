#pragma once
// The converter calibration of one channel and band: the level of each of the eight interleaved branches
// at three input offsets gives per-branch gain and offset corrections. One step per finished acquisition.
#include <array>
#include <string>

#include "calibration/AutocalPort.h"

namespace zs {

enum TAutocalADC_Mode2 : int { aadcmGainsEverywhere, aadcmFull, aadcmGain, aadcmZero };
enum TAutocalADC_Phase : int {
    tasphCheckSignal,
    tasphFindLoOfs,
    tasphFindHiOfs,
    tasphMeasLoOfs,
    tasphMeasHiOfs,
    tasphMeasZrOfs,
    tasphOk,
};

// The progress in percent of a run with `cycles` measuring cycles.
int AutocalAdcProgress(TAutocalADC_Mode2 mode, TAutocalADC_Phase phase, int repeats, int acqs, int cycles);

class TAutocalADC {
public:
    static constexpr int kAcqsPerPhase = 15;
    // A find phase that does not reach its target within this many acquisitions fails the run.
    static constexpr int kMaxFindSteps = 20;

    TAutocalADC(IAutocalPort& port, int channel, int band, bool adjustMode, TAutocalADC_Mode2 mode);

    void Start();
    void Step(const TAutocalAcquisition& acq);

    TAutocalADC_Phase Phase() const { return FPhaseADC; }
    const std::array<double, 8>& CorrGain() const { return FCorrGain; }
    const std::array<double, 8>& CorrOffs() const { return FCorrOffs; }
    int Cycles() const { return FCycles; }
    int Progress() const { return AutocalAdcProgress(FMode, FPhaseADC, FRepeats, FAcqs, FCycles); }
    int Result() const { return FResult; }
    const std::string& Reason() const { return FReason; }
    const TAutocalReport& Report() const { return FReport; }
    // Writes the corrections into the branch settings; false (with the reason) when one lies beyond its limits.
    bool SetResultsIntoHandlers();
    // "Calibration of the ADC Ch1 (Full Bandwidth)".
    std::string Caption() const;

private:
    void EnterPhase(TAutocalADC_Phase p);
    void NextPhase();
    void SetOffset(double v);
    std::optional<std::array<double, 8>> Branches();
    void Fail(const std::string& reason);
    void Results();

    IAutocalPort& P;
    int FChannel;
    int FBandw;
    bool FAdjustMode;
    TAutocalADC_Mode2 FMode;
    int FCycles;
    TAutocalADC_Phase FPhaseADC = tasphCheckSignal;
    double FLoOfs = 0.2, FHiOfs = -0.2;
    int FAcqs = 0;
    int FRepeats = 0;
    int FFindSteps = 0;
    double FCodeByDiv = 32, FMiddleCode = 128;
    std::array<TPointStats, 8> FStatLo{}, FStatHi{}, FStatZr{};
    std::array<double, 8> FCorrGain{}, FCorrOffs{};
    TAutocalReport FReport;
    int FResult = arcNone;
    std::string FReason;
};

}  // namespace zs
