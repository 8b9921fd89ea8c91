#pragma once
// The state the acquisition engine keeps between steps: what the stream decoder, the acquisition
// cycle, the point writer and the acquisition settings share. The acquisition settings are mirrored
// here by their change procedures so that the per-word and per-point paths read plain fields.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "instrument/InputSignalBuffers.h"
#include "instrument/Interpolator.h"
#include "instrument/WfmCommands.h"

namespace zs {

enum class TAcqMode : uint8_t { Sample, Average, EnvMinMax, EnvMin, EnvMax, PeakDetect, HighRes, Segmented };

// Mirror of the Acq:* settings (kept by their change procedures and refreshes).
struct TAcqSettingsValues {
    TAcqMode Mode = TAcqMode::Sample;
    int NAvg = 2;
    int NEnv = 2;
    double HiResBits = 13.5;
    uint8_t HiResChannels = 0x0F;  // bit 0 = Ch1
    bool RunUntilNAcq = false;
    int NAcq = 32;
    bool ActionBeep = false;
    bool ActionSave = false;
    int NSegments = 1;
};

// Calls between the parts of the engine built apart (the decoder and point writer on one side, the
// cycle, settings and instrument commands on the other). Each part installs what it provides; an
// empty hook is skipped.
struct TAcquisitionHooks {
    // Provided by the acquisition cycle.
    std::function<void()> AcqCycleTurn;
    std::function<void(bool fromTick)> AfterAcquisitionProcessing;
    std::function<void(bool refreshPages, bool skipPeriodic)> AfterAcquisitionUpdate;
    // Provided by the instrument commands: re-send the whole instrument state (after a reconnection).
    std::function<void()> SendAllInstrumentSettings;
    // Provided by the instrument commands: start the acquisition of the channel set (settings
    // block, then "Run:GO" or the simulated start); sets AcqStreamingFlag on success.
    std::function<bool(uint8_t channelMask)> StartAcquisition;

    // Provided by the per-signal set-up and the point writer.
    std::function<void(uint8_t channelMask)> SetupSignalsForAcquisition;
    std::function<void()> FlushInputBuffers;
    std::function<void()> FlushSegmentBuffers;
    std::function<void(double t)> SetSignalTimeOffsets;
    std::function<void()> ContinueRandomSignalParts;
    std::function<void(int count, uint8_t channelMask)> RollAppendPoints;
    // Provided by the equivalent-time interpolator.
    std::function<double(int coarse, uint16_t code, bool noRandom)> CalcIPTimeOffset;
    std::function<void()> InterpolatorEndOfSignal;
    // Provided by the end-of-acquisition processing: the top-text zones take the new points.
    std::function<void()> FeedTopTextZones;
    // Provided by the mask test: a new acquisition begins.
    std::function<void()> MaskTestNewAcquisition;
    // Provided by the simulator settings: the channel has a simulated generator that is not Off.
    std::function<bool(int channel)> IsSimulatedGeneratorOn;
    // Provided by the TDR/TDT settings: seconds to the distance unit (2 m, 3 ft, 4 in), and the
    // dielectric constant of the line.
    std::function<double(int unit)> DistanceUnitFactor;
    std::function<double()> DielectricConstant;
};

// The values last sent to the instrument, so that an unchanged value is not sent again. ClearAll makes
// every one of them differ from anything a setting can hold.
struct TOldValueOfPriborParameters {
    int FRecLen = 0;
    uint8_t FChannels = 0;  // bit 0 = Ch1
    int FPreTrigPnts = 0;
    int FEvents = 0;
    double FHiL = 0;
    double FLoL = 0;
    int FK_Rast = 0;
    void ClearAll() {
        FRecLen = 0;
        FChannels = 0;
        FPreTrigPnts = -555555;
        FEvents = -555;
        FHiL = 555.0;
        FLoL = 555.0;
        FK_Rast = -1;
    }
};

// What the instrument commands keep between calls.
struct TInstrumentCommandsState {
    TOldValueOfPriborParameters OldSent;
    // The pretrigger points the instrument holds (the time offsets are reckoned from them); unlike the
    // cache it survives ClearAll.
    int LastPreTrigPoints = 0;
    // Frequency counter.
    std::chrono::steady_clock::time_point FreqStart{};
    bool FreqTimedOut = false;
    int FreqMaxDivider = 0;  // 0 until asked
    // The smoothed temperature in degrees C.
    double Temperature = -1000.0;
    bool HardwareTestRunning = false;
    // A silent probe must not hold the program: the answer is asked at most this often.
    int ProbeAnswerPassLimit = 20;
    // Why the last instrument answer was refused (the communication-error flag is set with it).
    std::string LastAnswerError;
};

struct TAcquisitionState {
    TAcqSettingsValues Settings;
    TInputBuffers InputBuffers;
    TAcquisitionHooks Hooks;

    // Stream decoder (the streaming, unit-ready and counter flags live in TInstrumentState).
    int CommErrorStepCount = 0;
    uint16_t StreamStatusWord = 0;
    uint8_t AcqChannelMask = 0;  // bit 0 = Ch1
    int CurrentStreamChannel = 0;
    int FirstStreamChannelOfRead = 0;
    bool LinkIsDataSource = false;
    int EtPartCount = 0;
    std::chrono::steady_clock::time_point AcqStartTime{};  // stamped by the acquisition start

    // Acquisition cycle.
    bool CycleFirstTurn = false;
    bool CycleInProgress = false;
    int AvgCycleCount = 0;
    int AcqCycleLength = 1;
    int EtPartsPerAcquisition = 1;
    uint16_t AvgRunningCount = 1;
    bool AcqCounterResetPending = false;
    int PerStepWordBudget = 20000;
    std::array<bool, 4> NewDataFlags{};

    // Instrument commands and the interpolator.
    TInstrumentCommandsState Commands;
    TInterpolatorState Interpolator;
    bool AcqStartTimeStamped = false;  // AcqStartTime holds this run's start

    // Point writer, fixed at the set-up of each acquisition: volts = code x CodeGain + CodeOffset.
    std::array<double, 4> CodeGain{1, 1, 1, 1};
    std::array<double, 4> CodeOffset{};
    // Random equivalent time: the interleave slot of each channel's first sample in this part (set
    // with the time offsets), and the interleave step of the cycle.
    std::array<int, 4> InterleaveStartIndex{};
    int InterleaveStep = 1;
    bool EtRandom = false;  // the acquisition runs in random equivalent time
    int AcqPointMode = 0;  // 0 store, 1 average, 2 min/max pairs, 3 max, 4 min, 5 peak detect, 6 high res
    uint32_t DitherSeed = 0x9E3779B9u;
    std::chrono::steady_clock::time_point LastTopTextFeed{};

    // Remote waveform transfer.
    TWfmHandlers Wfm;
};

}  // namespace zs
