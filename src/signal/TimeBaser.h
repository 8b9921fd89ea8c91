#pragma once
// The timebase as settings: the complex-object setting "NOGPIB:TBObj" that owns the solver, shows its
// three parameters as pseudo-edits under "INSTR:TimeBase:", keeps the previous state for undo and for
// the change reactions; the "TB:" settings around it (units, bit rate, unit scales, priorities,
// trigger position and delay, dither); and the peak-detect parameters.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "signal/TimeBaseSolver.h"

namespace zs {

class TDoubleEditApplHandler;
class TIntEditApplHandler;
class TLabelApplHandler;
class TPseudo_EditApplHandler;
class TRadioSwApplHandler;
struct TProgramState;

enum TNumberOfChannels : uint8_t { noch1 = 0, noch2 = 1, noch3_4 = 2 };
uint32_t MaxSignalLenOfChannels(TNumberOfChannels n);  // 250000, 125000, 62500
TNumberOfChannels NumberOfChannelsOfMaxLen(uint32_t len);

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

    std::function<void(int ratio)> SendRatio;
    std::function<void(double interval)> ShowDetectInterval;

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

using TTB_Change = std::function<void(int newLen, int oldLen, double newRate, double oldRate, double newScale,
                                      double oldScale)>;
using TTB_ParamChange = std::function<void(double oldValue, double newValue)>;
using TTB_SmplMdChange = std::function<void(int newMode, int oldMode)>;

class TTimeBaser : public TApplComplexObjHandler {
public:
    explicit TTimeBaser(TProgramState& state);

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
    std::string TextOf(TTB_Params p) const;
    void DirectValue(TTB_Params p, double value);
    void EditCommand(TTB_Params p, TEditCommandToBoss cmd, bool fromRepeat);

    TTB_Change FAfrer_Status_Change;
    std::array<TTB_ParamChange, 3> FAfrerParamChange{};
    TTB_SmplMdChange FAfrerSmplrModeChange;

protected:
    void ControlFunction(std::string& text, bool UndoSetup, bool WriteMode) override;

private:
    TProgramState& FState;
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
void CreateTimeBaser(TProgramState& state);
void CreateTimeBaserHandlers(TProgramState& state);
void CreateTimeBaseCommands(TProgramState& state);
// After a set-up is applied or work with an instrument starts.
void RefreshTimeBaser(TProgramState& state);
void RefreshTimeBaseHandlers(TProgramState& state);

// Reads.
int GetRecLen(const TProgramState& state);
double GetSampleRate(const TProgramState& state);
double GetSamplePeriod(const TProgramState& state);
double GetTimeScaleValue(const TProgramState& state);
double GetResolution(const TProgramState& state);
int GetSamplingMode(const TProgramState& state);
bool IsRealTimeMode(const TProgramState& state);
bool IsRandomEtMode(const TProgramState& state);
bool IsRollMode(const TProgramState& state);
double GetPointsPerDivision(const TProgramState& state);
double GetAdcSampleRate(const TProgramState& state);
double GetNearResolution(const TProgramState& state, double inRes);
double GetTriggerPositionPercent(const TProgramState& state);
double GetTriggerDelay(const TProgramState& state);
double GetPretriggerTime(const TProgramState& state);
bool IsDelayMode(const TProgramState& state);
std::string TimeBaseDelayLabel();
int GetHorizontalUnits(const TProgramState& state);
std::string GetHorScaleMnemonic(const TProgramState& state);
double CurrentBitRate(const TProgramState& state);
double TimeToBits(const TProgramState& state, double t);
double BitsToTime(const TProgramState& state, double bits);
double FreqCountCorrectionFactor(TProgramState& state);
bool IsSegmentedAcquisition(TProgramState& state);
bool TimeBaseHighlightSwitch();
// The points the acquisition takes before the record for the deskew (their margin included).
int DeskewReservePoints(const TProgramState& state);
double AcqPointCount(TProgramState& state, bool withReserve);

// Changes.
void SetPriority(TProgramState& state, TTB_Params first, TTB_Params second);
void SetFixValuesForAllTimeBaseParameters(TProgramState& state);
void SetSmplingModeSelectorFromSwitherOrProgram(TProgramState& state, TSamplingModeSelector sel, bool fromControl);
void SetNumberOfChannels(TProgramState& state, TNumberOfChannels n);
// Number of enabled channels (1, 2, other); ignored while undo or redo is replayed.
void SetChannelCountForTimeBase(TProgramState& state, int channels);
void SetSamplingModeSelector(TProgramState& state, TSamplingModeSelector sel);
void SetTimeScale(TProgramState& state, double secondsPerDiv);
void SetTimeScaleFlagged(TProgramState& state, double secondsPerDiv);
void SetRecordLength(TProgramState& state, double points);
void SetSamplePeriod(TProgramState& state, double seconds);
bool SetTimeBaseExact(TProgramState& state, TTBSmplMode mode, double recLen, double period);
bool SetTimeBaseByScale(TProgramState& state, double recLen, double scale);
const std::string& TimeBaseMismatchText(const TProgramState& state);
void UpdateScaleInUnits(TProgramState& state);
// The timebase and the zoom zones, to the memory bars.
void UpdateMemoBars(TProgramState& state);
void UpdatePretriggerPoints(TProgramState& state);
void UpdateDelayLimits(TProgramState& state);
void SendVcxoDither(TProgramState& state);
void BreakAcquisitionAndRefresh(TProgramState& state);
void UpdateBitRateItemsOfUtilityMenus(TProgramState& state);

}  // namespace zs
