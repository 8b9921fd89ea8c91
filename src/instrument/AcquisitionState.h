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
    // Provided by the mask test: a new acquisition begins.
    std::function<void()> MaskTestNewAcquisition;
    // Provided by the simulator settings: the channel has a simulated generator that is not Off.
    std::function<bool(int channel)> IsSimulatedGeneratorOn;
    // Provided by the TDR/TDT settings: seconds to the distance unit (2 m, 3 ft, 4 in), and the
    // dielectric constant of the line.
    std::function<double(int unit)> DistanceUnitFactor;
    std::function<double()> DielectricConstant;
};

// What the instrument's own commands and queries keep between calls (the settings' senders keep
// theirs in TSignalState::Senders).
struct TInstrumentCommandsState {
    // The smoothed temperature in degrees C.
    double Temperature = -1000.0;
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

// Services of modules built later that the step, the cycle and the settings call; each empty hook is
// skipped. A hook marked "default" stands in for a procedure that exists: when it is empty that
// procedure runs (tests install recorders in its place).
struct TAcqEngineHooks {
    // --- The step and the decoder ---
    // Moves link data into the byte ring and reports whole words ready; default: the link readers.
    std::function<bool(int& readyWords)> ReadLinkData;
    std::function<void()> BeginScreenUpdate;
    std::function<void()> EndScreenUpdate;
    std::function<void(int channel)> FinishChannelPainting;  // main layer and every zoom layer
    std::function<void(const std::string& text)> ShowSegmentNumberText;
    std::function<void()> NextSegment;                         // a new segment starts
    std::function<void(uint64_t ticks)> StoreSegmentStamp;     // 4 ns ticks of a segment trigger
    std::function<void(double t)> StoreSegmentTimeOffset;
    std::function<void()> FinishSegmentedAcquisition;
    std::function<double(int channel)> ChannelZeroTimeCorrection;  // (0)
    std::function<void()> ReadFrontPanelProbeState;            // after a probe alarm
    std::function<void(int ms)> Sleep;
    std::function<bool()> ReadInstrumentVersions;              // default: the version queries

    // --- The cycle ---
    std::function<void()> StepEyeLineBit;                      // pattern eye-line mode, per cycle
    std::function<bool()> IsEyeLineMode;                       // (false)
    std::function<void(int step)> SendRandKExpand;             // interleave step of random ET
    std::function<void(int maxCount)> IncrementEyeLineAverageCount;
    std::function<void()> ClearEyeLineAverageCounts;
    std::function<void()> RefreshControlsAfterScaleChange;
    std::function<void(int source)> ClearSignalLayer;
    std::function<void(int source)> ReevaluateMeasLimits;
    std::function<void(int source)> RestartColorGradeOf;

    // --- The end-of-acquisition chain, in its order ---
    std::function<void()> ConverterAcquisitionHook;
    std::function<bool(int channel, const std::string& name, int format)> SaveSignalFile;  // default
    std::function<bool()> AutoscaleTakesAcquisition;  // true: an autoscale ran, nothing further
    std::function<void()> AdcCalibrationStep;
    std::function<void()> ChannelCalibrationStep;
    std::function<void()> TimebaseCalibrationStep;
    std::function<void()> PatternSearchStep;
    std::function<bool()> JitterTakesAcquisition;     // true: a jitter computation ran, nothing further
    std::function<void()> UpdateFunctionStatus;       // default: ages dependent functions
    std::function<void()> RecalcFunctions;            // default: recalculates functions and spectra
    std::function<void()> TdrNormalizationStep;
    std::function<bool()> IsXYScreenShown;            // the screen format has an XY screen (false)
    std::function<void()> StoreXYSignature;
    std::function<void()> FeedXYSignal;               // paints the XY pair
    std::function<void()> FeedTopTextZones;
    std::function<void()> CheckColorGrade;
    std::function<void()> RefreshMarkers;
    std::function<void()> RedrawHeterogeneity;
    std::function<void()> UpdateHistogram;
    std::function<void()> ProcessEyeDiagram;
    std::function<void()> AddToDatabase;
    std::function<void()> MaskTestRunUntil;
    std::function<void()> UpdateMarkerControls;
    std::function<void()> WriteRunStateText;
    std::function<void()> Beep;
    std::function<void()> StopDatabaseAcquisition;
    std::function<void()> DeferredChannelAction;

    // --- The refresh pass, in its order ---
    std::function<void()> CheckMousedSignals;         // asks the screens
    std::function<void()> NotifyHiddenSources;
    std::function<void()> UpdateMemoryBars;
    std::function<void()> TriggerFrequencyStep;
    std::function<void()> ApplyPendingLanguage;
    std::function<void()> RefreshScreenExtras;        // mask layer, markers, zoom signals, database, FFT hint
    std::function<void()> ServeDeferredRequests;      // default: the save and recall requests
    std::function<void()> HistogramFromDatabase;
    std::function<void()> MaskTestDatabase;
    std::function<void()> EyeFromDatabase;
    std::function<void()> RecalcMeasurements;         // the measurements after an acquisition
    std::function<void()> UpdateTdrMeasurements;
    std::function<void()> RefreshPages;
    std::function<void()> UpdateZoomScales;
    std::function<bool()> IsCalibrationRunning;       // ADC or timebase calibration (false)
    std::function<void()> AutoCalibrationCheck;       // self-calibration reminder and front-panel poll
    std::function<void()> MarkersAfterAcquisition;

    // --- The settings ---
    std::function<void(int count)> SendSegmentCount;  // "Acq:NSegments"
    std::function<void()> ApplyEyeLineAveragingMode;
    std::function<void()> RestartOverlayTimer;
    std::function<void()> RepaintSegmentOverlay;
    std::function<void()> OpenSegmentFinder;
    std::function<void(bool show)> ShowSegmentTimeTable;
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
    uint64_t ActionBefore = 0;   // Acq:Action before the change in progress
    std::string FileNameBase;    // the autosave base (folder and name, no extension)
    int MaxSegments = 1024;      // the largest segment count the signal objects can hold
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
    int EtPartsPerAcquisition = 1;
    uint16_t AvgRunningCount = 1;
    bool AcqCounterResetPending = false;
    int PerStepWordBudget = 20000;
    std::array<bool, 4> NewDataFlags{};

    // --- Stream decoder, cycle and settings (their own additions) ---
    TSpecCodeObj SpecCode;
    TStreamRoute Route;
    TAcqEngineHooks Engine;
    TAcqSettingsHandlers Handlers;
    uint32_t LastCounterValue = 0;  // code 0x2C2C: the last value and how often it repeated in a row
    int CounterRepeatCount = 0;
    int SegmentStampCount = -1;     // segment trigger stamps received (-1 before the first start)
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
    std::string StreamError;  // why the last read gave up on the stream (empty when it did not)

    // Instrument commands and the interpolator.
    TInstrumentCommandsState Commands;
    TInterpolatorState Interpolator;
    bool AcqStartTimeStamped = false;  // AcqStartTime holds this run's start

    // Point writer, fixed at the set-up of each acquisition: volts = code x CodeGain + CodeOffset.
    std::array<double, 4> CodeGain{1, 1, 1, 1};
    std::array<double, 4> CodeOffset{};
    bool EtRandom = false;  // the acquisition runs in random equivalent time
    int AcqPointMode = 0;  // 0 store, 1 average, 2 min/max pairs, 3 max, 4 min, 5 peak detect, 6 high res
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
