#pragma once
// The timebase calibration: the limits of the fine time interpolator, the phasing DAC value at which the
// sampling clock and the phasing signal keep a stable relation, the best phase, the Ch1 threshold of the
// calibration edge and the time table of edge delays of every real-time decimation step. One step per
// finished acquisition; a short mode only re-checks the interpolator and the phase.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "calibration/AutocalPort.h"

namespace zs {

enum TAutocalTB_Phase : int {
    tactbCalFineInterpolNew,
    tactbCollectFullPhasingDAC,
    tactbCollectSelectedPhasingDAC,
    tactbSetBestPhase,
    tactbDetectCh1Threshold,
    tactbFillTimeTable,
    tactbWait,
    tactbFalse,
    tactbOk,
};

std::string AutocalTbPhaseLabel(TAutocalTB_Phase p);
int AutocalTbProgress(TAutocalTB_Phase p, double step);

// One DAC step of the phasing scan: the edge times seen, in buckets of 0.25 ns.
struct TFullPosStatL {
    static constexpr int kMaxBuckets = 21;
    int Code = -1;
    int Class = 4;  // 0..3, 4 mixed
    int Bad = 0;
    struct TBucket {
        double Mean = 0;
        int Count = 0;
    };
    std::vector<TBucket> Buckets;
    void Record(std::optional<double> t, int step);
    int Total() const;
};

// The three classes of edge positions modulo the 2 ns sample period.
struct TReminderStats {
    std::array<TPointStats, 3> Classes;
    void Add(double edgeNs);
};

// The time correction in ns from the reminder classes; none when the phasing is unstable (all three
// classes hold counts) or nothing was counted.
std::optional<double> CalcTimeCorrectionNs(const TReminderStats& r, std::string& error);
// A bucket's class: ([t - correction] + 28) modulo 4.
int BucketClass(double t, double correction);
// The best DAC value: the middle code of the longest run of good steps of one class; none without a run.
struct TBestDac {
    int Code = -1;
    int Class = 4;
};
std::optional<TBestDac> ChooseBestDac(const std::vector<TFullPosStatL>& steps);

// The real-time time table: entries in seconds, StepsCount of them filled.
struct TTimeTable2by {
    std::array<double, 64> TimTbl{};
    int StepsCount = 0;
};

class TAutocalTBF {
public:
    static constexpr int kStepAcqs = 15;
    static constexpr int kSelectedAcqs = 60;
    static constexpr int kTableEntries = 35;
    // A time-table entry whose bracket does not narrow within this many acquisitions fails the run.
    static constexpr int kMaxEntryAcqs = 600;

    TAutocalTBF(IAutocalPort& port, bool autoOk);

    void SetShortModeIfOK(int phasingDac, double bestPhaseTimeNs);
    bool GetShortModeIfOK() const { return FShortMode; }
    void Start();
    void Step(const TAutocalAcquisition& acq);

    TAutocalTB_Phase Phase() const { return FPhase; }
    const TAutocalReport& Report() const { return FReport; }
    const TTimeTable2by& TimeTable() const { return FTimeTable; }
    const std::vector<TFullPosStatL>& DacSteps() const { return FFullPosStat; }
    double TimeCorrectionNs() const { return FCorrection; }
    int Result() const { return FResult; }
    const std::string& Reason() const { return FReason; }
    int MinFineInterpolatorCode() const { return FZeroValue; }
    int MaxFineInterpolatorCode() const { return FHighValue; }
    // The text of the statistics window.
    std::string StatisticsText() const;

private:
    void WindowShow(bool restart);
    void EnterPhase(TAutocalTB_Phase p);
    void Again();
    void CalParams(uint8_t channels, int sampling, double period, int rec, bool vectors);
    uint8_t ModelChannels() const { return static_cast<uint8_t>((1u << (FLast + 1)) - 1); }
    double Scale();
    std::optional<double> GoodEdge(const TAutocalAcquisition& acq);
    void Fail(const std::string& reason);
    void SetDac(int code);

    // The fine interpolator's histogram: five test runs, then the bins in pieces, each asked once the
    // answer before has come; the statistics and the levels when it is whole.
    void FineInterpolator();
    void AskInterpolatorTest(int run);
    void AskHistogramPiece(int from);
    void FineInterpolatorRead(bool ok);
    void FullScan(const TAutocalAcquisition& acq);
    void SelectedDac(const TAutocalAcquisition& acq);
    void SetBestPhase(const TAutocalAcquisition& acq);
    void Threshold(const TAutocalAcquisition& acq);
    void FillTable(const TAutocalAcquisition& acq);
    void ResetFront(double width);

    IAutocalPort& P;
    bool FAutoOK;
    bool FShortMode = false;
    TAutocalTB_Phase FPhase = tactbWait;
    double FStep = 0;
    int FLast = 0;
    int FZeroValue = 0, FHighValue = 0;
    int FHistFirst = 0, FHistCount = 0;  // the bins the interpolator's test filled
    std::vector<long> FHistBins;
    int FPhasingDAC_BeforeAdjust = 32768;
    double FBestPhaseBeforeAdjust = 0;
    int FPhasingDAC_BeforeSetBestPhase = 0;
    std::vector<TFullPosStatL> FFullPosStat;  // 33 scan steps and the selected value
    TReminderStats FStatReminders;
    int FDacStep = 0;
    int FAcqsAtStep = 0;
    int FBadPhaseCount = 0;
    double FMinDistanceNs = 55555;
    int FFindBestPhaseI = 0;
    int FBestPhaseIteration = 0;
    int FSelectedAcqs = 0;
    double FBestPhaseTimeNs = 0;
    int FBestDac = 0;
    double FCorrection = 0;
    struct TLinearityData {
        double V0 = 0;
        double TLo = -1e16, VLo = 0, THi = 1e16, VHi = 0;
        double Width = 5e-10;
    } FFront;
    int FEntryAcqs = 0;
    TTimeTable2by FTimeTable;
    TAutocalReport FReport;
    int FResult = arcNone;
    std::string FReason;
};

}  // namespace zs
