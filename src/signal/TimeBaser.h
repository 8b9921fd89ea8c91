#pragma once
// The timebase as settings: the complex-object setting "NOGPIB:TBObj" that owns the solver, shows its
// three parameters as pseudo-edits under "INSTR:TimeBase:", keeps the previous state for undo and for
// the change reactions; the "TB:" settings around it (units, bit rate, unit scales, priorities,
// trigger position and delay, dither); and the peak-detect parameters.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/HookList.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "signal/TimeBaseSolver.h"

namespace zs {

class TDoubleEditApplHandler;
class TIntEditApplHandler;
class TLabelApplHandler;
class TPseudo_EditApplHandler;
class TRadioSwApplHandler;
struct TSignalTier;

enum TNumberOfChannels : uint8_t { noch1 = 0, noch2 = 1, noch3_4 = 2 };
uint32_t MaxSignalLenOfChannels(TNumberOfChannels n);  // 250000, 125000, 62500
TNumberOfChannels NumberOfChannelsOfMaxLen(uint32_t len);

// The hooks of TPeakDetectParameters as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_PEAK_DETECT_PARAMETERS_HOOKS(X)       \
    X(SendRatio, void(int ratio))                \
    X(ShowDetectInterval, void(double interval))
// clang-format on

// The peak-detect ratio the instrument takes ("Acq:PeakDetKrat").
class TPeakDetectParameters {
public:
    void SetRecLen(int n);
    void SetNChannels(int n);
    void SetTimeByPoint(double t);
    void SetPossible(bool v);
    void SetModeOn(bool v);
    bool ModeOn() const { return FModeOn; }
    int Current() const { return FCurrentPeakDetectParameter; }
    // T x 2 / p, or 1 without peak detect.
    double GetDetectInterval() const;
    // The ratio for the current values (no sending).
    int ComputeRatio() const;

    ZS_HOOK_GROUP(ZS_PEAK_DETECT_PARAMETERS_HOOKS)

private:
    void Recalc();
    int FCurrentPeakDetectParameter = -1;
    int FRecLen = 2000;
    int FNChannels = 1;
    double FTimeByPoint = 0;
    bool FPossible = false;
    bool FModeOn = false;
};

struct TParamProperty {
    double Tolerance = 0;
    std::string Unit;
};

using TTB_Change =
    std::function<void(int newLen, int oldLen, double newRate, double oldRate, double newScale, double oldScale)>;
using TTB_ParamChange = std::function<void(double oldValue, double newValue)>;
using TTB_SmplMdChange = std::function<void(int newMode, int oldMode)>;

class TTimeBaser : public TApplComplexObjHandler {
public:
    explicit TTimeBaser(TSignalTier& st);

    TTimeBaseSolver& Solver() { return FTB_Solver; }
    const TTimeBaseSolver& Solver() const { return FTB_Solver; }

    std::string GetTBVal_UndoString() const;
    void SetTBVal_UndoString(const std::string& text);
    void SetTBFromProgram(TTBSmplMode mode, double recLen, uint32_t maxLen, TSamplingModeSelector sel, double rate);
    void StoreFirstParamsAsOld();
    // The after-change sequence.
    void AfterChange(bool recordUndo, bool fromControl, bool postInit);
    void CallAllHandlersOnChangWhenPostInit() { AfterChange(false, false, true); }
    // Sets one parameter as program code (never a user's fixed value).
    bool SetFromProgram(TTB_Params p, double value);
    void CheckSvjaznostj() const;
    void RefreshRedYellow();

    TPseudo_EditApplHandler* PseudoHandler(TTB_Params p) const { return FPseudoHandler[p]; }
    void SetPseudoHandler(TTB_Params p, TPseudo_EditApplHandler* h) { FPseudoHandler[p] = h; }
    const TParamProperty& ParamProp(TTB_Params p) const { return FParamProp[p]; }
    // Whether the change in progress came from a control or a remote client.
    bool ChangeFromControl() const { return FChangeFromControl; }

    // Pseudo-edit callbacks.
    double ProgressOf(TTB_Params p) const;
    // The shown text of a parameter; useMEG writes mega as "MEG", as query replies need.
    std::string TextOf(TTB_Params p, bool useMEG = false) const;
    void DirectValue(TTB_Params p, double value);
    void EditCommand(TTB_Params p, TEditCommandToBoss cmd, bool fromRepeat);

    TTB_Change FAfrer_Status_Change;
    std::array<TTB_ParamChange, 3> FAfrerParamChange{};
    TTB_SmplMdChange FAfrerSmplrModeChange;

protected:
    void ControlFunction(std::string& text, bool UndoSetup, bool WriteMode) override;

private:
    TSignalTier& FState;
    TTimeBaseSolver FTB_Solver;
    std::array<TPseudo_EditApplHandler*, 3> FPseudoHandler{};
    std::array<TParamProperty, 3> FParamProp{};
    uint32_t FOldMaxSignalLen = 62500;
    TSamplingModeSelector FOldSmplModeSelector = smsFullAuto;
    TTBSmplMode FOldSamplingMode = smsRandom;
    TTB_ParamValues FOldValues{};
    bool FChangeFromControl = false;
};

// The "TB:" settings and what the timebase unit keeps besides the solver.
struct TTimeBaseUnit {
    TTimeBaser* TimeBaser = nullptr;
    TPeakDetectParameters PeakDetect;
    TRadioSwApplHandler* Selector = nullptr;  // INSTR:TimeBase:SampleModeSet
    TRadioSwApplHandler* Units = nullptr;
    TRadioSwApplHandler* BitRate = nullptr;
    TLabelApplHandler* MeasFreq = nullptr;
    TDoubleEditApplHandler* CustomBit = nullptr;
    // By unit: 1 bits, 2 metres, 3 feet, 4 inches (0 unused: the time scale is the pseudo-edit).
    std::array<TDoubleEditApplHandler*, 5> UnitScale{};
    TDoubleEditApplHandler* BitDelay = nullptr;
    TIntEditApplHandler* StartBit = nullptr;
    TIntEditApplHandler* StopBit = nullptr;
    TRadioSwApplHandler* Prior1 = nullptr;
    TRadioSwApplHandler* Prior2 = nullptr;
    TLabelApplHandler* Resolution = nullptr;
    TLabelApplHandler* Duration = nullptr;
    TRadioSwApplHandler* TrPosDel = nullptr;
    TDoubleEditApplHandler* TrigPos = nullptr;
    TDoubleEditApplHandler* Delay = nullptr;
    TIntEditApplHandler* DitherSteps = nullptr;

    int UnitsBeforeChange = 0;
    // The unit whose scale the user is editing (it is not recomputed from the time scale); -1 none.
    int EditedUnit = -1;
    bool ScaleChangeFlagged = false;
    // Raised while the trigger's remote delay path sets the delay (it counts as a user's delay).
    bool RemoteDelayFlag = false;
    std::string MismatchText;
    int AcqRecordLength = 0;
    double FractionalPretrigger = 0;
    // Constants the timebase unit copies at initialization.
    double MinScaleForNonTimeUnits = 5e-8;
    double MaxScaleForNonTimeUnits = 0.0032;
    double OtherUnitsConstant = 2e-6;
};

// Registration, in this order among the others: the object, its pseudo-settings, and later "TB:".
void CreateTimeBaser(TSignalTier& st);
void CreateTimeBaserHandlers(TSignalTier& st);
void CreateTimeBaseCommands(TSignalTier& st);
// After a set-up is applied or work with an instrument starts.
void RefreshTimeBaser(TSignalTier& st);
void RefreshTimeBaseHandlers(TSignalTier& st);

// Reads.
int GetRecLen(const TSignalTier& st);
double GetSampleRate(const TSignalTier& st);
double GetSamplePeriod(const TSignalTier& st);
double GetTimeScaleValue(const TSignalTier& st);
double GetResolution(const TSignalTier& st);
int GetSamplingMode(const TSignalTier& st);
bool IsRealTimeMode(const TSignalTier& st);
bool IsRandomEtMode(const TSignalTier& st);
bool IsRollMode(const TSignalTier& st);
double GetPointsPerDivision(const TSignalTier& st);
double GetAdcSampleRate(const TSignalTier& st);
double GetNearResolution(const TSignalTier& st, double inRes);
double GetTriggerPositionPercent(const TSignalTier& st);
double GetTriggerDelay(const TSignalTier& st);
double GetPretriggerTime(const TSignalTier& st);
bool IsDelayMode(const TSignalTier& st);
std::string TimeBaseDelayLabel();
int GetHorizontalUnits(const TSignalTier& st);
std::string GetHorScaleMnemonic(const TSignalTier& st);
double CurrentBitRate(const TSignalTier& st);
double TimeToBits(const TSignalTier& st, double t);
double BitsToTime(const TSignalTier& st, double bits);
double FreqCountCorrectionFactor(TSignalTier& st);
bool IsSegmentedAcquisition(TSignalTier& st);
bool TimeBaseHighlightSwitch();
// The points the acquisition takes before the record for the deskew (their margin included).
int DeskewReservePoints(const TSignalTier& st);
double AcqPointCount(TSignalTier& st, bool withReserve);

// Changes.
void SetPriority(TSignalTier& st, TTB_Params first, TTB_Params second);
void SetFixValuesForAllTimeBaseParameters(TSignalTier& st);
void SetSmplingModeSelectorFromSwitherOrProgram(TSignalTier& st, TSamplingModeSelector sel, bool fromControl);
void SetNumberOfChannels(TSignalTier& st, TNumberOfChannels n);
// Number of enabled channels (1, 2, other); ignored while undo or redo is replayed.
void SetChannelCountForTimeBase(TSignalTier& st, int channels);
void SetSamplingModeSelector(TSignalTier& st, TSamplingModeSelector sel);
void SetTimeScale(TSignalTier& st, double secondsPerDiv);
void SetTimeScaleFlagged(TSignalTier& st, double secondsPerDiv);
void SetRecordLength(TSignalTier& st, double points);
void SetSamplePeriod(TSignalTier& st, double seconds);
bool SetTimeBaseExact(TSignalTier& st, TTBSmplMode mode, double recLen, double period);
bool SetTimeBaseByScale(TSignalTier& st, double recLen, double scale);
const std::string& TimeBaseMismatchText(const TSignalTier& st);
void UpdateScaleInUnits(TSignalTier& st);
// The horizontal units or their distance factors changed (TDR/TDT): unit scales, limits and controls.
void ReapplyHorizontalUnits(TSignalTier& st);
// The timebase and the zoom zones, to the memory bars.
void UpdateMemoBars(TSignalTier& st);
void UpdatePretriggerPoints(TSignalTier& st);
void UpdateDelayLimits(TSignalTier& st);
void SendVcxoDither(TSignalTier& st);
void BreakAcquisitionAndRefresh(TSignalTier& st);
void UpdateBitRateItemsOfUtilityMenus(TSignalTier& st);

}  // namespace zs
