#pragma once
// The state the acquisition engine keeps between steps: what the stream decoder, the acquisition
// cycle, the point writer and the acquisition settings share. The acquisition settings are mirrored
// here by their change procedures so that the per-word and per-point paths read plain fields.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/HookList.h"
#include "core/TextCommands.h"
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

// The hooks of TAcquisitionHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_ACQUISITION_HOOKS(X)                                                                           \
    /* Provided by the program: the stages that run when an acquisition is complete, and the refresh */   \
    /* that ends every pass and runs alone while stopped. */                                              \
    /* The pass runs until `until` (max(): to its end): false when it stopped unfinished, and */          \
    /* ContinueAcquisitionComplete goes on with it (true once it is done, or when none was left). */        \
    X(AcquisitionComplete, bool(bool fromTick, std::chrono::steady_clock::time_point until))              \
    X(ContinueAcquisitionComplete, bool(std::chrono::steady_clock::time_point until))                     \
    X(AcquisitionRefresh, void(bool refreshPages, bool skipPeriodic))                                     \
    /* Provided by the instrument commands: re-send the whole instrument state (after a reconnection). */ \
    X(SendAllInstrumentSettings, void())                                                                  \
    /* Provided by the instrument commands: start the acquisition of the channel set (settings */         \
    /* block, then "Run:GO" or the simulated start); sets AcqStreamingFlag on success. */                 \
    X(StartAcquisition, bool(uint8_t channelMask))                                                        \
    /* Provided by the per-signal set-up and the point writer. */                                         \
    X(SetupSignalsForAcquisition, void(uint8_t channelMask))                                              \
    X(FlushInputBuffers, void()) /* the points buffered so far go into the signals */                    \
    X(ContinueRandomSignalParts, void())                                                                  \
    /* Provided by the equivalent-time interpolator. */                                                   \
    X(CalcIPTimeOffset, double(int coarse, uint16_t code, bool noRandom))                                 \
    /* Provided by the mask test: a new acquisition begins. */                                            \
    X(MaskTestNewAcquisition, void())                                                                     \
    /* Provided by the simulator settings: the channel has a simulated generator that is not Off. */      \
    X(IsSimulatedGeneratorOn, bool(int channel))                                                          \
    /* Provided by the TDR/TDT settings: seconds to the distance unit (2 m, 3 ft, 4 in), and the */       \
    /* dielectric constant of the line. */                                                                \
    X(DistanceUnitFactor, double(int unit))                                                               \
    X(DielectricConstant, double())
// clang-format on

// Calls between the parts of the engine built apart (the decoder and point writer on one side, the
// cycle, settings and instrument commands on the other). Each part installs what it provides; an
// empty hook is skipped.
struct TAcquisitionHooks {
    ZS_HOOK_GROUP(ZS_ACQUISITION_HOOKS)
};

// What the instrument's own commands and queries keep between calls (the settings' senders keep
// theirs in TSignalState::Senders).
struct TInstrumentCommandsState {
    // The smoothed temperature in degrees C.
    double Temperature = -1000.0;
    // The reminder check's reading, which the main loop carries.
    TLinkExchange TemperatureRead;
    bool HardwareTestRunning = false;
    // A silent probe must not hold the program: the answer is asked at most this often.
    int ProbeAnswerPassLimit = 20;
    // Why the last instrument answer was refused (the communication-error flag is set with it).
    std::string LastAnswerError;
};

// --- Stream decoder, acquisition cycle and acquisition settings (their own additions) -------------

// The decoder's state between words and between reads: an escape seen, the extra words of a code.
struct TSpecCodeObj {
    static constexpr int kMaxStoredExtraWords = 21;
    uint16_t FCurrent_SpecCommand = 0;
    bool FWaiting_Command_SpecCode = false;
    bool FReceivingAdditionalCommandData = false;
    int FCountOfAdditionalData = 0;
    int FIndexOAdditionalData = 0;
    std::array<uint16_t, kMaxStoredExtraWords> FMAdditionalData{};

    void ClearBeforeStart() {
        FWaiting_Command_SpecCode = false;
        FReceivingAdditionalCommandData = false;
    }
    void PrepareReceivingAdditionalData(int n) {
        FCountOfAdditionalData = n;
        FIndexOAdditionalData = 0;
        FReceivingAdditionalCommandData = true;
    }
    // Words past the store are consumed but not kept (a status block may announce more than fit).
    void SetAdditionalData(int i, uint16_t w) {
        if (i >= 0 && i < kMaxStoredExtraWords) FMAdditionalData[static_cast<size_t>(i)] = w;
    }
    uint16_t GetAdditionalData(int i) const {
        return (i >= 0 && i < kMaxStoredExtraWords) ? FMAdditionalData[static_cast<size_t>(i)] : 0;
    }
};

class TInputSignalBuff;

// The channels a read routes samples to, in stream order, with the slot the next sample goes to.
struct TStreamRoute {
    std::array<TInputSignalBuff*, 4> Buffers{};
    std::array<int, 4> Channels{};
    int Count = 0;
    int Index = 0;
    bool AllSimple = false;  // no high-resolution buffer on the route: samples are stored as they come
};

class ISignalLayer;

// Within one read of the stream neither the screens nor the settings change (nothing else runs in it):
// what every part of a random equivalent-time acquisition would look up again by name (the layers a
// channel paints on, the terms of the time offsets) is looked up once a read and kept here until it
// ends. Empty outside a read.
struct TReadLookups {
    std::array<int, 4> LayerCount{-1, -1, -1, -1};  // -1: not looked up yet in this read
    std::array<std::array<ISignalLayer*, 5>, 4> Layers{};
    bool TimeTermsKnown = false;
    double Pretrigger = 0, ConverterPeriod = 0, TriggerCorrection = 0, SamplePeriod = 0;
    bool RandomEt = false;
    std::array<double, 4> ChannelDeskew{}, ChannelCorrection{};  // and the zero-time correction
};

// The hooks of TAcqEngineHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_ACQ_ENGINE_HOOKS(X)                                                                         \
    /* --- The step and the decoder --- */                                                             \
    /* Moves link data into the byte ring and reports whole words ready; default: the link readers. */ \
    X(ReadLinkData, bool(int& readyWords))                                                             \
    X(BeginScreenUpdate, void())                                                                       \
    X(EndScreenUpdate, void())                                                                         \
    X(FinishChannelPainting, void(int channel)) /* main layer and every zoom layer */                  \
    X(ShowSegmentNumberText, void(const std::string& text))                                            \
    X(NextSegment, void()) /* a new segment starts */                                                  \
    X(StoreSegmentStamp, void(uint64_t ticks)) /* 4 ns ticks of a segment trigger */                   \
    X(StoreSegmentTimeOffset, void(double t))                                                          \
    X(FinishSegmentedAcquisition, void())                                                              \
    X(ChannelZeroTimeCorrection, double(int channel)) /* (0) */                                        \
    /* After a probe alarm: one step of its handling, never waiting; true once it is over. */         \
    X(StepFrontPanelAlarm, bool())                                                                     \
    X(Sleep, void(int ms))                                                                             \
    X(ReadInstrumentVersions, bool()) /* default: the version queries */                               \
    /* --- The cycle --- */                                                                            \
    X(SendRandKExpand, void(int step)) /* interleave step of random ET */                              \
    X(RefreshControlsAfterScaleChange, void())                                                         \
    X(ClearSignalLayer, void(int source))                                                              \
    X(ReevaluateMeasLimits, void(int source))                                                          \
    X(RestartColorGradeOf, void(int source))                                                           \
    /* --- The end of an acquisition (its stages are the program's table) --- */                       \
    X(SaveSignalFile, bool(int channel, const std::string& name, int format)) /* default */            \
    X(FeedTopTextZones, void()) /* also while a stream runs, at most 15 times a second */              \
    X(Beep, void())                                                                                    \
    X(StopDatabaseAcquisition, void())                                                                 \
    /* --- The settings --- */                                                                         \
    X(SendSegmentCount, void(int count)) /* "Acq:NSegments" */                                         \
    X(RestartOverlayTimer, void())                                                                     \
    X(OpenSegmentFinder, void())                                                                       \
    X(ShowSegmentTimeTable, void(bool show))
// clang-format on

// Services of modules built later that the step, the cycle and the settings call; each empty hook is
// skipped. A hook marked "default" stands in for a procedure that exists: when it is empty that
// procedure runs (tests install recorders in its place).
struct TAcqEngineHooks {
    ZS_HOOK_GROUP(ZS_ACQ_ENGINE_HOOKS)
};

class TRadioSwApplHandler;
class TIntEditApplHandler;
class TDoubleEditApplHandler;
class TCheckSwApplHandler;
class TLabelApplHandler;
class TOnOffAppleHandler;
class TSourceApplHandler;
class TSideCommandAppleHandler;
class TApplStringHandler;

struct TAcqSettingsHandlers {
    TRadioSwApplHandler* RunUntil = nullptr;
    TIntEditApplHandler* NAcq = nullptr;
    TCheckSwApplHandler* Action = nullptr;
    TRadioSwApplHandler* FileFormat = nullptr;
    TApplStringHandler* FileName = nullptr;
    TRadioSwApplHandler* Mode = nullptr;
    TIntEditApplHandler* NAvg = nullptr;
    TIntEditApplHandler* NEnv = nullptr;
    TLabelApplHandler* PkInterval = nullptr;
    TDoubleEditApplHandler* HiResBits = nullptr;
    TCheckSwApplHandler* HiResChs = nullptr;
    TLabelApplHandler* MaxNSeg = nullptr;
    TIntEditApplHandler* NSegments = nullptr;
    TSourceApplHandler* SegSource = nullptr;
    TRadioSwApplHandler* ViewMode = nullptr;
    TIntEditApplHandler* SelectedSeg = nullptr;
    TIntEditApplHandler* FirstSegm = nullptr;
    TIntEditApplHandler* LastSegm = nullptr;
    TSideCommandAppleHandler* FindBadSgmnt = nullptr;
    TOnOffAppleHandler* TimeTable = nullptr;
    uint64_t ActionBefore = 0;  // Acq:Action before the change in progress
    std::string FileNameBase;   // the autosave base (folder and name, no extension)
    int MaxSegments = 1024;     // the largest segment count the signal objects can hold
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
    // Stamped by the acquisition start; the wall clock, since the segment report shows it as a date.
    std::chrono::system_clock::time_point AcqStartTime{};

    // Acquisition cycle.
    bool CycleFirstTurn = false;
    bool CycleInProgress = false;
    int AvgCycleCount = 0;
    int AcqCycleLength = 1;
    // The parts of the cycle's records that began on a trigger event and those the instrument began by
    // itself (a free-running trigger that saw no event): what tells a triggered Single from a free one.
    int CycleTriggeredParts = 0;
    int CycleFreeRunParts = 0;
    int EtPartsPerAcquisition = 1;
    uint16_t AvgRunningCount = 1;
    bool AcqCounterResetPending = false;
    int PerStepWordBudget = 20000;
    // A read stops moving points once it has taken this long, and the next step goes on: a step stays
    // short whatever the record length, so the remote clients and the window wait little between steps.
    std::chrono::microseconds StepTimeBudget{300};
    // The after-acquisition pass stopped unfinished in a step: the next steps go on with it, and nothing
    // starts before it is done.
    bool AfterAcquisitionPending = false;
    // Until when the after-acquisition pass of the present step may run.
    std::chrono::steady_clock::time_point AfterAcquisitionUntil{};
    // What the last read learnt of its cost: the words of a chunk between two looks at the clock, and
    // what its work after the last chunk took (both kept from read to read).
    int StepChunkWords = 1024;
    std::chrono::microseconds StepCloseCost{0};
    std::array<bool, 4> NewDataFlags{};
    // A probe alarm broke the acquisition: the probe state is read once this time has come, and the
    // steps until then do nothing else.
    bool ProbeStateReadPending = false;
    std::chrono::steady_clock::time_point ProbeStateReadDue{};
    // The acquisition's start waits for the instrument's answer to its channel set: a later step
    // sends "Run:GO" once it has come (a break drops the start).
    bool StartPending = false;

    // --- Stream decoder, cycle and settings (their own additions) ---
    TSpecCodeObj SpecCode;
    TStreamRoute Route;
    TReadLookups ReadLookups;
    bool InRead = false;
    TAcqEngineHooks Engine;
    TAcqSettingsHandlers Handlers;
    uint32_t LastCounterValue = 0;  // code 0x2C2C: the last value and how often it repeated in a row
    int CounterRepeatCount = 0;
    int SegmentStampCount = -1;  // segment trigger stamps received (-1 before the first start)
    int SegmentIndex = -1;
    // Random equivalent time: the interleave slot of each channel's first sample in this part.
    std::array<int, 4> InterleaveStartIndex{};
    int InterleaveStep = 1;
    // The words of the simulated instrument taken in roll or segmented mode (sized once).
    std::vector<uint16_t> LocalWords;
    // The communication-error hint: its key while shown, and since when the error lasts (USB).
    int CommErrorHintKey = 0;
    bool CommErrorTimeNoted = false;
    std::chrono::steady_clock::time_point CommErrorSince{};
    std::string SerialTextBeforeReconnect;
    // The back-off of the reconnection: the wait after the last failed attempt (0 before the first
    // failure) and when the next attempt is due.
    int ReconnectDelayMs = 0;
    std::chrono::steady_clock::time_point NextReconnectTime{};
    bool FlagRegisterReading = false;
    std::string StreamError;    // why the last read gave up on the stream (empty when it did not)
    std::string StreamOverrun;  // the last read found the part running past the record: which channel
    // The message about a stream past its record, shown once until a stream ends where it should.
    std::string StreamOverrunShown;

    // Instrument commands and the interpolator.
    TInstrumentCommandsState Commands;
    TInterpolatorState Interpolator;
    bool AcqStartTimeStamped = false;  // AcqStartTime holds this run's start

    // Point writer, fixed at the set-up of each acquisition: volts = code x CodeGain + CodeOffset.
    std::array<double, 4> CodeGain{1, 1, 1, 1};
    std::array<double, 4> CodeOffset{};
    bool EtRandom = false;  // the acquisition runs in random equivalent time
    int AcqPointMode = 0;   // 0 store, 1 average, 2 min/max pairs, 3 max, 4 min, 5 peak detect, 6 high res
    // A channel's signal holds points the writer placed (until the cycle clears them). While it does,
    // the set-up of the next acquisition keeps their first-point time and leaves the new left edge
    // pending here: it becomes the signal's time when this acquisition writes its first points without
    // a time-offset block before them. So the time always belongs to the points the signal holds.
    std::array<bool, 4> HoldsWrittenPoints{};
    std::array<bool, 4> FirstPointTimePending{};
    std::array<double, 4> PendingFirstPointTime{};
    uint32_t DitherSeed = 0x9E3779B9u;
    std::chrono::steady_clock::time_point LastTopTextFeed{};

    // Remote waveform transfer.
    TWfmHandlers Wfm;
    std::array<TCompletedRecord, 4> Completed;
};

}  // namespace zs
