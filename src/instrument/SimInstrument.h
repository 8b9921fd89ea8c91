#pragma once
// The simulated instrument of demo mode: it keeps the values the senders hand it, answers the
// converter information query, and turns samples of the simulated source into the instrument's word
// stream (escape, time-offset blocks, interleaved channel codes, segment blocks, end of signal).
// Words become due by simulated time, so demo mode runs at the pace a real instrument would.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/HookList.h"
#include "instrument/SimGenerator.h"

namespace zs {

// Service values read at each start (the Shadow:GSS settings and the interpolator calibration).
struct TSimServiceSettings {
    int ModInterpol = 0;  // None, Slow, Medium, Fast
    int FineInterp = 0;   // Off, ps500, ps200, ps100, ps50, ps20, ps10, ps5, ps2, Equal
    bool FineRound1ps = false;
    double SegmInterval = 1e-3;
    double InterpLowLvl = 10000, InterpHighLvl = 50000;
    bool InterpInversion = true;
};

// The main and the segment word queues.
class TOutputBuffer {
public:
    TOutputBuffer() : FBuf(20001), FAddBuf(270001) {}
    void PutPointToBuff(uint16_t w) {
        if (FPutIndex < FBuf.size()) FBuf[FPutIndex++] = w;
    }
    bool PutSegmentPointToBuff(uint16_t w) {
        if (FAddPutIndex >= FAddBuf.size()) return false;
        FAddBuf[FAddPutIndex++] = w;
        return true;
    }
    void PutFinishSegmentAcqToBuff() {
        // The end of signal always fits: room for it is kept back while segments are collected.
        if (FAddPutIndex + 2 > FAddBuf.size()) FAddPutIndex = FAddBuf.size() - 2;
        FAddBuf[FAddPutIndex++] = 0;
        FAddBuf[FAddPutIndex++] = 0x0B0B;
    }
    // Room for n words at the end of the main queue, filled by the caller (n must fit).
    uint16_t* ReserveMain(size_t n) {
        uint16_t* at = FBuf.data() + FPutIndex;
        FPutIndex += n;
        return at;
    }
    size_t MainRoom() const { return FBuf.size() - FPutIndex; }
    size_t SegmentRoom() const { return FAddBuf.size() - FAddPutIndex; }
    bool BufNotEmpty() const { return FSegmentsReading ? FAddGetIndex < FAddPutIndex : FGetIndex < FPutIndex; }
    bool MainNotEmpty() const { return FGetIndex < FPutIndex; }
    uint16_t GetPointFromBuff();
    void Clear();
    void SetSegmentsReading(bool v) { FSegmentsReading = v; }
    bool SegmentsReading() const { return FSegmentsReading; }
    uint64_t WordsSended() const { return FMainTaken; }
    bool FPointPoSignalYess = false;

private:
    std::vector<uint16_t> FBuf, FAddBuf;
    size_t FPutIndex = 0, FGetIndex = 0, FAddPutIndex = 0, FAddGetIndex = 0;
    uint64_t FMainTaken = 0;
    bool FSegmentsReading = false;
};

// The hooks of TSimInstrument as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_SIM_INSTRUMENT_HOOKS(X)                                                  \
    /* Seconds of a steady clock; tests and benchmarks put their own clock here. */ \
    X(Now, double())                                                                \
    /* Days of the calendar clock, for the wandering interpolator levels. */        \
    X(NowDays, double())                                                            \
    X(ReadSettings, void(TSimServiceSettings&))
// clang-format on

class TSimInstrument {
public:
    explicit TSimInstrument(TGSS& gss);

    ZS_HOOK_GROUP(ZS_SIM_INSTRUMENT_HOOKS)

    // Values the senders hand over.
    void SetAcqChannelMask(uint8_t mask) { FMask = mask & 0x0F; }
    void SetSegmentCount(int n) { FSegments = std::max(1, n); }
    void RequestFinishSegments() { FFinishRequested = true; }
    void SetPeakDetectRatio(int ratio);
    void SetRecordLength(int n) { FRecLen = std::max(1, n); }
    void SetSamplePeriod(double s) { FSamplePeriod = s > 0 ? s : FSamplePeriod; }
    void SetPretriggerPoints(int n) { FPretrig = n; }
    void SetTimeBaseMode(int mode, bool segmented) {
        FMode = mode;
        FSegmented = segmented;
    }
    void SetHoldoffTime(double s) { FHoldoff = std::max(0.0, s); }
    void SetTriggerFreeRun(bool freeRun) { FFreeRun = freeRun; }
    void SetTriggerInternalClockPeriod(double s) { FIntClkPeriod = s; }
    void SetTriggerHfMode(int mode) { FHfMode = mode; }
    void TriggerLevelChanged() { FGss.TriggerParameterChanged(); }
    void SetHoldoffPatternLength(int range);
    void SetPatternBit(int bit);
    void SetHoldoffEventsMode(bool on);
    // The trigger's pattern length; it shapes the source only in the event and pattern holdoff modes.
    void SetPatternLength(int length);
    void SetPatternTriggerOn();
    void SetChannelOffset(int ch, double v) { FOffset[static_cast<size_t>(ch & 3)] = v; }
    void SetChannelInvert(int ch, bool inv) { FInvert[static_cast<size_t>(ch & 3)] = inv; }
    void SetRandKExpand(int k) { FK = std::max(1, k); }

    // "Ch<n>:" and a command of ten letters at least: the only queries the instrument takes.
    static bool IsChannelQuery(std::string_view query);
    bool AnswerSimulatedQuery(const std::string& query, std::string& answer) const;
    void StartSimulatedAcquisition();
    bool SimWordsDue();
    bool SimSegmentWordsDue();
    uint16_t NextSimWord();
    // The main stream's words as SimWordsDue and NextSimWord give them one by one, up to max of them:
    // taken until none is due (fewer than max come back) or until the word after an escape (0) is taken,
    // which sets runEnds. afterEscape: the word before the first one taken was an escape; it is left
    // telling whether the last one taken is.
    int TakeSimWords(uint16_t* out, int max, bool& afterEscape, bool& runEnds);

    // The converter code of a channel value.
    uint16_t SampleCode(int ch, double volts) const;
    // The interpolator code of a sub-sample offset below 2 ns, for the given levels.
    static uint16_t InterpolatorCode(double r, double low, double high, bool inversion);

    bool Running() const { return FRunning; }
    int PartsWanted() const { return FPartsWanted; }
    int PointsPerPart() const { return FPointsPerPart; }
    double ConverterPeriod() const { return FConvPeriod; }
    double PartDuration() const { return FPartDuration; }
    // The sub-sample offset of the last part started.
    double LastOffset() const { return FLastE; }

private:
    void StartPart();
    void QueueSampleSet();
    void NextSegment();
    double TriggerWait(bool& triggered);
    double DrawOffset();
    double Seconds() const;

    TGSS& FGss;
    TOutputBuffer FOut;
    TSimServiceSettings FSvc;

    uint8_t FMask = 1;
    int FSegments = 1;
    bool FFinishRequested = false;
    int FPeakRatio = 2;
    bool FPeakOn = false;
    int FRecLen = 1000;
    double FSamplePeriod = 2e-9;
    int FPretrig = 0;
    int FMode = 0;
    bool FSegmented = false;
    double FHoldoff = 0;
    bool FFreeRun = true;
    double FIntClkPeriod = 2e-6;
    int FHfMode = 0;
    int FPatternRange = 0, FPatternStart = 0, FPatternDelay = 0, FPatternBit = 0;
    bool FEventsMode = false;
    int FPatternLength = 977;
    std::array<double, 4> FOffset{};
    std::array<bool, 4> FInvert{};
    int FK = 1;

    // The running acquisition.
    bool FRunning = false;
    bool FEnding = false;
    double FStartTime = 0;
    double FAccumulated = 0;
    bool FPartDue = false;
    double FConvPeriod = 2e-9;
    int FPointsPerPart = 0;
    int FEmitted = 0;
    uint64_t FSetsEmitted = 0;
    int FPartsWanted = 1, FPartsDone = 0;
    double FPartDuration = 0;
    std::array<double, 4> FChTime{};
    int FChannels[4] = {0, 0, 0, 0};
    int FChannelCount = 0;
    std::array<uint16_t, 4> FPeakSecond{};
    bool FPeakSecondPending = false;
    double FLastE = 0;
    bool FLastTriggered = false;
    // Segments.
    int FSegmentsDone = 0;
    double FSegmentTime = 0;
    bool FSegmentsFinished = false;
};

}  // namespace zs
