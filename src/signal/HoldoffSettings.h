#pragma once
// Holdoff by time, random time or trigger events, and pattern lock: with the pattern length in bits as
// the event count (times a multiple) every sweep starts at the same bit of a repeating pattern; a start
// bit and an additional delay choose which bit is shown. Also the trigger-frequency measurement that
// events holdoff depends on, and the bit-by-bit eye-line scan.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/TextCommands.h"

namespace zs {

class TDoubleEditApplHandler;
class TIntEditApplHandler;
class TLabelApplHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
struct TSettingsEnv;
struct TSignalTier;

// One look at the trigger counter, asked without waiting: whether it is ready and, when it is, its
// result. Step answers false while an answer is awaited (step again later) and true once the look is
// over, with ready and the counter's raw result.
struct TCounterLook {
    TLinkExchange Answer;
    bool AskingResult = false;
    bool Step(TSignalTier& st, bool& ready, double& hz);
    void Reset() {
        Answer.Release();
        AskingResult = false;
    }
};

// The holdoff-by-events frequency set-up in steps: the counter's largest divider, the frequency, and
// when it is out of the counter's range the frequency at the largest divider and at the one chosen.
struct TEventsSetupSteps {
    int Phase = 0;  // 0: not begun
    int MaxDivider = 0;
    TLinkExchange Answer;
    void Reset() {
        Answer.Release();
        Phase = 0;
    }
};

enum THoldoffPatternMode : int { hpmTime = 0, hpmRandom = 1, hpmEvents = 2, hpmPattern = 3, hpmAutoPatt = 4 };
enum TPatternLockMode : int { plmOff = 0, plmAutoDetect = 1, plmManual = 2 };

class THoldoffModeObj {
public:
    // The setters below recompute the multiplicity (through OnChange) when the value moved.
    void SetHoldoffByEventsFreq(double f);
    void SetExtDivider(int d);
    void SetEventsOrPatternLength(int n);
    void SetPatternLock(bool v);
    void SetFindPatternSearch(bool v);
    void SetMinHoldoffSec(double v);
    void SetHoffByEvents(bool v);

    double HoldoffByEventsFreq() const { return FHoldoffByEventsFreq; }
    int ExtDivider() const { return FExtDivider; }
    int EventsOrPatternLength() const { return FEventsOrPatternLength; }
    bool PatternLock() const { return FPatternLock; }
    double MinHoldoffSec() const { return FMinHoldoffSec; }
    bool EveryBit() const { return FEveryBit; }
    bool HoffByEvents() const { return FHoff_By_Events; }
    int Multiplicity() const { return FKratnostjPatternaOrEvents; }
    bool FindPatternSearch() const { return FFindPatternTrigger_Calibration_Process; }

    double TriggerFreq = 0;       // measured, after the instrument's prescaler
    int InputDividerForTrig = 1;  // prescaler of the current style
    int FreqMeterDivider = 1;     // 1, 2, 4, 8, 16 or 32
    bool MustMeasFreq = false;
    // The 3000 ms re-measurement timer of pattern lock.
    bool TimerEnabled = false;
    std::chrono::steady_clock::time_point TimerDeadline{};
    // The instrument divides holdoff events itself (asked through the hooks).
    bool CanDivideHoldoffEvents = true;

    double InputFreq() const { return InputDividerForTrig * TriggerFreq; }
    double BitRate() const { return InputFreq() * FExtDivider; }
    int InternalDivider() const;
    int AllDividers() const { return InternalDivider() * FExtDivider; }
    // The register code of a start bit.
    int GetCodeOfRegisterForBit(int Bit) const;

    // Computes the multiplicity and start-bit flag; true when it should be sent (holdoff by events).
    bool RecalcMultiplicity();
    void SetEveryBit(bool v) { FEveryBit = v; }

    std::function<void()> OnChange;

private:
    void Changed();
    double FHoldoffByEventsFreq = 0;
    int FExtDivider = 1;
    int FEventsOrPatternLength = 127;
    bool FPatternLock = false;
    double FMinHoldoffSec = 2e-6;
    bool FEveryBit = false;
    bool FHoff_By_Events = false;
    int FKratnostjPatternaOrEvents = 1;
    bool FFindPatternTrigger_Calibration_Process = false;
};

class THoldoffTimeLimitator {
public:
    double Limit() const { return FHoldoffTimeLimit; }
    // For a limit that moved by more than 1 %: the minimum of the holdoff times becomes the larger of
    // 1 us and the limit, and the requested times of the current mode are applied again.
    void SetLimit(TSignalTier& st, double v);

private:
    double FHoldoffTimeLimit = 0;
};

struct THoldoffUnit {
    THoldoffModeObj Obj;
    THoldoffTimeLimitator Limitator;

    TRadioSwApplHandler* HoffPattMd = nullptr;
    TRadioSwApplHandler* HoldoffMd = nullptr;
    TRadioSwApplHandler* PatternLockMode = nullptr;
    TDoubleEditApplHandler* HoldoffTime = nullptr;
    TDoubleEditApplHandler* ReqHoldoffTime = nullptr;
    TDoubleEditApplHandler* RandMin = nullptr;
    TDoubleEditApplHandler* RandMax = nullptr;
    TDoubleEditApplHandler* ReqRandMin = nullptr;
    TDoubleEditApplHandler* ReqRandMax = nullptr;
    TIntEditApplHandler* Events = nullptr;
    TIntEditApplHandler* PattLen = nullptr;
    TIntEditApplHandler* ExtDivider = nullptr;
    TLabelApplHandler* DRateLabel = nullptr;
    TIntEditApplHandler* PattDelay = nullptr;
    TOnOffAppleHandler* PattAddDelay = nullptr;
    TOnOffAppleHandler* PattEyeLine = nullptr;
    TIntEditApplHandler* PattScanBits = nullptr;
    TLabelApplHandler* DividerLabel = nullptr;
    TLabelApplHandler* PatternBitLabel = nullptr;

    int ModeBefore = hpmTime;
    bool WasEventsOrPattern = false;
    int LastNonPatternMode = hpmTime;
    bool ResetRunning = false;
    bool StartBitChanged = false;
    int CurrentScanBit = 0;
    // The periodic counter measurement in progress and the last measurement's time. Its first look at
    // the counter comes 10 ms after the start, at a later call (FirstCheckDue); nothing waits for it.
    bool MeasurementPending = false;
    bool FirstCheckDone = true;
    TCounterLook CounterLook;  // the look in progress
    // The periodic set-up in holdoff by events, and the one of the pattern lock's check at a start.
    TEventsSetupSteps PeriodicEventsSetup;
    TEventsSetupSteps PatternLockSetup;
    // Set-ups of holdoff by events that go on with their answers (entering the mode, a forced measurement):
    // the periodic measurement leaves the counter alone meanwhile.
    int EventsSetUpsCarried = 0;
    std::chrono::steady_clock::time_point FirstCheckDue{};
    std::chrono::steady_clock::time_point LastMeasurement{};
    std::chrono::steady_clock::time_point PendingSince{};
    // A query's measurement (a frequency query, autoscale) holds the counter while it lives; the
    // periodic measurement leaves the counter alone meanwhile.
    std::weak_ptr<const int> CounterHolder;
    // The trigger frequency shown (the bit rate), in Hz.
    double ShownFrequency = 0;
};

void RegisterHoldoffCommands(TSignalTier& st);
void InitHoldoffUnit(TSignalTier& st);

int GetHoldoffPatternMode(const TSignalTier& st);
bool IsHoldoffByEventsOrPattern(const TSignalTier& st);
bool IsPatternMode(const TSignalTier& st);
int GetPatternLength(const TSignalTier& st);
int GetPatternDelay(const TSignalTier& st);
int GetEventsCount(const TSignalTier& st);
void SetHoldoffTime(TSignalTier& st, double x);
double GetHoldoffByPatternTime(const TSignalTier& st);
void LimitHoldoffTimeMax(TSignalTier& st);
bool IsPatternEyeLineOn(const TSignalTier& st);
bool IsPatternEyeLineAveraging(TSignalTier& st);
int CurrentPatternBitOffset(const TSignalTier& st);
void StepPatternEyeLineBit(TSignalTier& st, bool restart);
int GetMaxScanBits(const TSignalTier& st);
// The periodic measurement of the trigger frequency (force: now). A forced one in holdoff by events sets
// the counter up afresh and goes on with its answers (CarryLinkWork); `then` runs once it is over (at once
// otherwise).
void UpdateTriggerFrequencyMeasurement(TSignalTier& st, bool force);
void UpdateTriggerFrequencyMeasurementThen(TSignalTier& st, bool force, std::function<void()> then);

// One measurement of the trigger frequency by the counter, in steps that never wait: Start, then Step
// each time Due() has come, until Step answers true; Result() is then the frequency at the trigger
// input times the external divider (0 when the counter did not get ready in time). The counter is
// polled every 10 ms, (time-out + 4) / 10 times, the time-out clamped to 10..1000 ms. StartFresh
// makes the measurement of the "Trig:Freq:Meas" query instead: -1 while the link is broken, one look at
// the counter 10 ms after its start, and the shown frequency as the result (a counter not ready by
// then stays with the periodic measurement). While a measurement lives it holds the counter: one that
// finds another query's measurement on it waits for it (2 s at most, then takes it), and one that
// lost the counter to another starts again once it is free.
class TTrigFreqMeasurement {
public:
    using TClock = std::chrono::steady_clock;
    void Start(int timeoutMs);
    void StartFresh();
    bool Step(TSignalTier& st);
    TClock::time_point Due() const { return FDue; }
    bool Done() const { return FDone; }
    double Result() const { return FResult; }
    // Breaks off a measurement that runs on the counter.
    void Cancel(TSignalTier& st);

private:
    bool Finish(double result);
    int FPolls = 1, FPollsLeft = 1;
    bool FFresh = false, FStarted = false, FDone = false;
    double FResult = 0;
    TClock::time_point FDue{}, FWaitLimit{};
    std::shared_ptr<const int> FHold;  // the counter, while this measurement holds it
    TCounterLook FLook;
};

// The measurement run to its end here, with the acquisition hooks' pause between the polls (for
// callers that need the value at once; a remote client's query steps it without waiting).
double MeasureTriggerFrequency(TSignalTier& st, int timeoutMs);
// A counter query's answer (reply of its frequency): handed to the remote line that runs it, which
// steps the measurement between its other work, or else measured here. Empty when handed over.
std::string RunCounterQuery(TSignalTier& st, TSettingsEnv* env, std::shared_ptr<TTrigFreqMeasurement> m,
                            std::function<std::string(double)> reply);
// The fresh value the "Trig:Freq:Meas" query answers: -1 while the link is broken.
double FreshTriggerFrequency(TSignalTier& st);
void RestartTrigFreqMeasurement(TSignalTier& st);
// Before a start: 3 s after the pattern lock began the frequency is set up again. False while its answers
// are to come (the start is made again at a later step, which goes on with it).
bool CheckAndCorrectFreqForPatternLockMode(TSignalTier& st);
// Polls the pattern-lock timer (the main tick calls it).
void PollPatternLockTimer(TSignalTier& st);
// 20 s as a fraction of a day.
inline constexpr double FreqCounterTimeout() { return 1.0 / 4320; }
// Sets the pattern length and the events count (the dialog and the pattern search).
void SetPatternLengthAndEvents(TSignalTier& st, int n);
// Reads the events frequency (setting up the meter divider when needed) in steps, never waiting: false while
// an answer is to come (step again with the same `steps`), then true with `ok` false and the error text
// (empty for a frequency outside what the counter takes) when it could not be read.
bool StepSetupEventsFrequency(TSignalTier& st, TEventsSetupSteps& steps, bool& ok, std::string& error);
void ShowLowFrequencyMessage(TSignalTier& st);
// The holdoff mode as the program sets it.
void SetHoldoffPatternMode(TSignalTier& st, int mode);
void ReplayHoldoffSettings(TSignalTier& st);

}  // namespace zs
