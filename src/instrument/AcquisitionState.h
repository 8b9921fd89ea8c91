#pragma once
// The state the acquisition engine keeps between steps: what the stream decoder, the acquisition
// cycle, the point writer and the acquisition settings share. The acquisition settings are mirrored
// here by their change procedures so that the per-word and per-point paths read plain fields.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "instrument/InputSignalBuffers.h"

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
    std::function<void(double t)> SetSignalTimeOffsets;
    std::function<void()> ContinueRandomSignalParts;
    std::function<void(int count, uint8_t channelMask)> RollAppendPoints;
    // Provided by the equivalent-time interpolator.
    std::function<double(int coarse, uint16_t code, bool noRandom)> CalcIPTimeOffset;
    std::function<void()> InterpolatorEndOfSignal;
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
};

}  // namespace zs
