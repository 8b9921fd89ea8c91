/*
 * Runs the jitter analysis: registers its commands, starts and stops the engine, feeds it
 * acquisitions and hands its results to the parameter list, the plots and the Jitter:Res query.
 * Switching on leads through OnJitterOn to StartEngine, which sets up the instrument and gives the
 * engine a set of callbacks for changing the screen later. JitterTakesAcquisition then passes
 * records in, and the ResultsReady callback comes back through PublishResults. What these steps
 * share lives in the tier's TJitterUnitState, and an empty Engine pointer there means the analysis
 * is off. Handlers and callbacks keep a pointer to the tier, which must outlive them.
 */
#include "integrity/JitterUnit.h"

#include <algorithm>
#include <cmath>

#include "common/DialogService.h"
#include "common/TextUtil.h"
#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "integrity/IntegrityTier.h"
#include "integrity/MaskUnit.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/HoldoffSettings.h"
#include "signal/SignalObj.h"
#include "signal/SignalTypes.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

constexpr int kMaxJitterParams = 10;
// Indexed by the parameter number, which is also the bit of Jitter:JParam, so the order here and
// in kParamItems has to stay the same.
const char* const kParamKeys[kJtrParamCount] = {"TotalJ",           "PeriodicJss",      "PeriodicJrms",
                                                "DeterminJss",      "DataDependJpp",    "RandomJrms",
                                                "DutyCycleDistort", "InterSymbolInterf"};
// Indexed by plot kind, which is also the bit of Jitter:JPlots and the index into Views.
const char* const kPlotKeys[kJtrPlotCount] = {"RJ_PJ_His",    "DDJ_Hist", "TJ_Hist",    "CompositeHist",
                                              "CompDDJ_Hist", "DDJvsBit", "BER_Bathtub"};
const char kParamItems[] = "Total,PeriodSs,PeriodRms,Determin,DataDepend,Random,DutyCycleDist,InterSymbol";

TJitterUnitState& JS(TIntegrityTier& st) { return st.Integrity.Jitter; }
std::string JitterText(const TIntegrityTier& st, const char* key) { return st.Framework.Env.Text(key); }

// Reads a setting, or the fallback while its handler is not registered.
template <class H>
auto JitterVal(const H* h, decltype(h->GetValueForProgram()) fallback) {
    return h ? h->GetValueForProgram() : fallback;
}

// Gives null both for an unknown path and for a handler of another kind; SetReal and SetInt then
// do nothing.
template <class T>
T* Find(TIntegrityTier& st, const std::string& path) {
    return dynamic_cast<T*>(st.Root().FindHandlerOfFullMnemonic(path));
}
void SetReal(TIntegrityTier& st, const std::string& path, double v) {
    if (auto* h = Find<TDoubleEditApplHandler>(st, path)) h->ChangeValueFromProgram(v);
}
void SetInt(TIntegrityTier& st, const std::string& path, int v) {
    if (auto* h = Find<TIntEditApplHandler>(st, path)) h->ChangeValueFromProgram(v);
}

// Channels count from 0 here and from 1 in the command names: 0 gives "Ch1:".
std::string JitterChannelPrefix(int ch) { return "Ch" + std::to_string(ch + 1) + ":"; }

// The engine's record length and scale are set as a user sets them: each is kept when the other changes
// afterwards, instead of the timebase going back to the user's last record length.
void SetRecordLengthKept(TIntegrityTier& st, int points) {
    SetRecordLength(st, points);
    SetFixValuesForAllTimeBaseParameters(st);
}
void SetTimeScaleKept(TIntegrityTier& st, double secondsPerDiv) {
    SetTimeScale(st, secondsPerDiv);
    SetFixValuesForAllTimeBaseParameters(st);
}

// The instrument set-up of the first phases: the jitter channel alone, averaged, 50 bits on the screen.
void FirstSetUp(TIntegrityTier& st, int ch, double T) {
    // The source is channel 0 or 1, so there is just one other to switch off.
    const int other = ch == 0 ? 1 : 0;
    SetOnOffSetting(&st.Env(), JitterChannelPrefix(ch) + "Display", true);
    SetOnOffSetting(&st.Env(), JitterChannelPrefix(other) + "Display", false);
    SetChoiceSetting(&st.Env(), "Acq:Mode", "Average");
    SetInt(st, "Acq:NAvg", 4);
    for (int f = 1; f <= 4; ++f) SetOnOffSetting(&st.Env(), "F" + std::to_string(f) + ":On", false);
    for (int m = 1; m <= 4; ++m) SetOnOffSetting(&st.Env(), "M" + std::to_string(m) + ":Display", false);
    SetChoiceSetting(&st.Env(), "Displ:TraceMode", "PerTrace");
    SetChoiceSetting(&st.Env(), "Displ:" + JitterChannelPrefix(ch) + "Persistence", "Simple");
    SetChoiceSetting(&st.Env(), "Displ:" + JitterChannelPrefix(ch) + "Style", "Vectors");
    SetChoiceSetting(&st.Env(), "Displ:Gratic", "Full");
    SetChoiceSetting(&st.Env(), "Displ:Format", "YT");
    SetChoiceSetting(&st.Env(), "Eye:Measure", "Off");
    SetChoiceSetting(&st.Env(), "Hist:Axis", "Off");
    SetOnOffSetting(&st.Env(), "Limit:TestOn", false);
    SetFirstChoiceSetting(&st.Env(), "Meas:Display");
    SetFirstChoiceSetting(&st.Env(), "Mark:Type");
    SetOnOffSetting(&st.Env(), "Mask:TestOn", false);
    SetRecordLengthKept(st, 512);
    SetFirstChoiceSetting(&st.Env(), "TB:Units");
    // The screen starts at the trigger, so that its first bit is the one the pattern delay names.
    SetReal(st, "TB:TrigPos", 0);
    // The screen is ten divisions wide, so 5 T per division shows 50 bits. With T = 100 ps that is
    // 500 ps per division and 5 ns in all, about ten of the 512 points to a bit.
    SetTimeScaleKept(st, 5 * T);
    SetInt(st, "Trig:PattDelay", 0);
    SetOnOffSetting(&st.Env(), "Trig:PattEyeLine", false);
}

// One bit period fills the screen here, with 2048 points on it, so a single edge is seen finely: T
// = 100 ps gives 10 ps per division and about 0.05 ps between points.
void EdgeSetUp(TIntegrityTier& st, int ch, double T, double one, double zero) {
    SetRecordLengthKept(st, 2048);
    SetFirstChoiceSetting(&st.Env(), "Acq:Mode");
    SetChoiceSetting(&st.Env(), "Displ:" + JitterChannelPrefix(ch) + "Persistence", "VarPersist");
    SetChoiceSetting(&st.Env(), "Displ:" + JitterChannelPrefix(ch) + "Style", "Dots");
    SetReal(st, "Displ:" + JitterChannelPrefix(ch) + "PersistTime", 0.5);
    // The step from zero to one takes six divisions around the middle of the screen: levels of 0.3
    // and -0.3 give a scale of 0.1 and an offset of 0.
    SetReal(st, JitterChannelPrefix(ch) + "Scale", (one - zero) / 6);
    SetReal(st, JitterChannelPrefix(ch) + "Offset", (one + zero) / 2);
    SetTimeScaleKept(st, T / 10);
}

// The screen of the first phases again, for an engine that starts over: 50 bits of averaged records.
void PatternSetUp(TIntegrityTier& st, int ch, double T) {
    // Only settings that EdgeSetUp changed are set again; the vertical scale and offset it chose
    // stay.
    SetChoiceSetting(&st.Env(), "Acq:Mode", "Average");
    SetInt(st, "Acq:NAvg", 4);
    SetChoiceSetting(&st.Env(), "Displ:" + JitterChannelPrefix(ch) + "Persistence", "Simple");
    SetChoiceSetting(&st.Env(), "Displ:" + JitterChannelPrefix(ch) + "Style", "Vectors");
    SetRecordLengthKept(st, 512);
    SetTimeScaleKept(st, 5 * T);
}

// The record of an equivalent-time acquisition fills over several acquisitions and keeps the points it
// has not written again: after the engine changes the set-up, points of the old one would mix into the
// next record. The channel starts the new set-up with an empty record.
void FreshRecord(TIntegrityTier& st) { st.Signal.YT(JS(st).Channel).ClearAllPoints(); }

// Zero, negative, infinite and NaN rates are refused, so the reciprocal in BitPeriod is a usable
// period.
bool ValidBitRate(double rate) { return rate > 0 && std::isfinite(rate); }

// T = 1 / (trigger input frequency x external divider); 0 while nothing valid is measured.
double BitPeriod(TIntegrityTier& st) {
    const double rate = st.Signal.Holdoff.Obj.BitRate();
    // A rate of 10e9 gives 1e-10 s. StartEngine reads 0 as nothing to start with.
    return ValidBitRate(rate) ? 1 / rate : 0;
}

// Refreshes the selected parameters from the engine and then redraws the open plots. Without an
// engine, or when it has no value for a parameter, the result becomes NoPointValue, which
// FormatJitter shows as undefined.
void PublishResults(TIntegrityTier& st) {
    TJitterUnitState& j = JS(st);
    for (TParameterOfJtrMeas& p : j.Params) {
        double v = 0;
        std::string unit;
        const bool ok = j.Engine && j.Engine->GetJtrMeasurements(p.JtrParams, v, unit);
        p.Resultat = ok ? v : NoPointValue;
        p.Razmernostj = unit;
    }
    RedrawAllJitterPlots(st);
}

void StartEngine(TIntegrityTier& st) {
    TJitterUnitState& j = JS(st);
    const double T = BitPeriod(st);
    // Returning here leaves Engine empty, which is how StartJitterEngine learns that the start did
    // not happen.
    if (!(T > 0)) {
        st.Env().DialogService().ShowMessage(JitterText(st, "ToMkJitterMeas"));
        return;
    }
    // The channel the user chose.
    j.Channel = std::clamp(JitterVal(j.H.Source, 0), 0, 1);
    // Taken before the stop, because the state is put back at the end once the engine exists.
    const int runState = GetRunControlState(st);
    SetRunControlStop(st);
    CallHook(st.Core.Hooks.BreakAcquisition, true);
    TAcqSettingsHooks& hooks = *st.Signal.AcqHooks;
    // The timer's state is remembered before it is switched off, so that StopEngine can put it
    // back. A hook that is not set counts as off.
    j.TimerWasEnabled = hooks.PatternSearch.IsRegisterTimerEnabled && hooks.PatternSearch.IsRegisterTimerEnabled();
    CallHook(hooks.PatternSearch.SetRegisterTimerEnabled, false);
    FirstSetUp(st, j.Channel, T);
    // Broken off a second time after the set-up and followed by an empty record, so the engine's
    // first record holds no points from the earlier settings.
    CallHook(st.Core.Hooks.BreakAcquisition, true);
    FreshRecord(st);
    TIntegrityTier* p = &st;
    TJitterPlant plant;
    // Each callback that changes the screen ends with FreshRecord, since points of the previous
    // screen would otherwise mix into the engine's next record.
    plant.SetPatternDelay = [p](int bit) {
        SetInt(*p, "Trig:PattDelay", bit);
        FreshRecord(*p);
    };
    plant.SetRecordLength = [p](int n) {
        SetRecordLengthKept(*p, n);
        FreshRecord(*p);
    };
    // The channel is read from the state that StartEngine filled, not from the Source setting, so
    // a change of source during a run does not move the set-up to another channel.
    plant.SetUpEdgeScreen = [p](double period, double one, double zero) {
        EdgeSetUp(*p, JS(*p).Channel, period, one, zero);
        FreshRecord(*p);
    };
    // T is captured by value: the pattern screen is restored with the period this engine was
    // started at, even if the measured rate has moved since.
    plant.SetUpPatternScreen = [p, T] {
        PatternSetUp(*p, JS(*p).Channel, T);
        FreshRecord(*p);
    };
    // The settings are read at the time of the call, so a changed level is picked up the next time
    // the engine asks. The fallbacks are the first level kind, 50 % and level 0.
    plant.LevelChoice = [p] {
        const TJitterHandlers& h = JS(*p).H;
        return TJitterLevelChoice{static_cast<TJitterSmplLvl>(std::clamp(JitterVal(h.SmplLvl, 0), 0, 2)),
                                  JitterVal(h.PercAmpl, 50.0), JitterVal(h.CustLevel, 0.0)};
    };
    plant.ReportFailure = [p](const std::string& key) {
        p->Env().DialogService().ShowMessage(JitterText(*p, key.c_str()));
    };
    plant.ResultsReady = [p] { PublishResults(*p); };
    // Pattern length and bit period are handed over once; a change of either needs a new engine.
    j.Engine = std::make_unique<TJ_Obj>(GetPatternLength(st), T, std::move(plant));
    // The engine advances with acquisitions: the run goes on as it was.
    if (runState != rcsStop) SetRunControlState(st, runState);
}

// The windows that show no plot yet say again what they wait for.
void RefreshWaitingPlots(TIntegrityTier& st) {
    TJitterUnitState& j = JS(st);
    for (int k = 0; k < kJtrPlotCount; ++k)
        if (const TJitterGraphView* v = j.Views[static_cast<size_t>(k)]; v && !v->Drawn) RedrawJitterPlot(st, k, 0, -1);
}

void StopEngine(TIntegrityTier& st) {
    TJitterUnitState& j = JS(st);
    // Without an engine there is nothing to put back; restoring the timer again could overwrite a
    // state chosen since.
    if (!j.Engine) return;
    // The engine goes before the refresh, so that RedrawJitterPlot finds none and the waiting
    // windows say that the analysis is off. Plots already drawn stay.
    j.Engine.reset();
    CallHook(st.Signal.AcqHooks->PatternSearch.SetRegisterTimerEnabled, j.TimerWasEnabled);
    RefreshWaitingPlots(st);
}

// The engine at the bit period measured; the plot windows asked for open.
void StartJitterEngine(TIntegrityTier& st) {
    TJitterUnitState& j = JS(st);
    StartEngine(st);
    if (!j.Engine) {
        // The switch goes back to off so that it agrees with the missing engine.
        j.H.JitterOn->ChangeValueFromProgram(false);
        return;
    }
    const uint64_t plots = JitterVal(j.H.JPlots, uint64_t{0});
    // Bit k of the setting stands for plot kind k: a value of 36 asks for kinds 2 and 5.
    for (int k = 0; k < kJtrPlotCount; ++k)
        if ((plots >> k) & 1u) CallHook(j.Hooks.OpenPlotWindow, k);
    // Windows open before: a new engine has no points, so each shows what it waits for now.
    RedrawAllJitterPlots(st);
}

// Follows the Jitter:JitterOn switch. Off stops the engine; on is refused unless the holdoff is by
// events or pattern, and otherwise starts the engine at once or after a measurement of the bit
// rate.
void OnJitterOn(TIntegrityTier& st) {
    TJitterUnitState& j = JS(st);
    if (!JitterVal(j.H.JitterOn, false)) {
        StopEngine(st);
        return;
    }
    if (!IsHoldoffByEventsOrPattern(st)) {
        st.Env().DialogService().ShowMessage(JitterText(st, "ToMkJitterMeas"));
        j.H.JitterOn->ChangeValueFromProgram(false);
        return;
    }
    // Other measurements are put away before the start, and the mask test is switched off before
    // its mask is destroyed.
    SetFirstChoiceSetting(&st.Env(), "Meas:Display");
    SetFirstChoiceSetting(&st.Env(), "Mark:Type");
    SetFirstChoiceSetting(&st.Env(), "Hist:Axis");
    SetOnOffSetting(&st.Env(), "Mask:TestOn", false);
    DestroyMask(st);
    SetChoiceSetting(&st.Env(), "Eye:Measure", "Off");
    if (ValidBitRate(st.Signal.Holdoff.Obj.BitRate())) {
        StartJitterEngine(st);
        return;
    }
    // Nothing measured yet: the bit period is measured afresh first, and the engine starts once it is (a
    // client's later lines wait for the measurement, nobody else does), unless the analysis was switched
    // off meanwhile.
    TIntegrityTier* p = &st;
    UpdateTriggerFrequencyMeasurementThen(st, true, [p] {
        // The state is looked up again because time has passed: the switch may be off by now, or
        // another start may have made an engine already.
        const TJitterUnitState& now = JS(*p);
        if (!now.Engine && JitterVal(now.H.JitterOn, false)) StartJitterEngine(*p);
    });
}

// The list follows the checks: a newly checked item is appended, an unchecked one removed.
void OnJParam(TIntegrityTier& st) {
    TJitterUnitState& j = JS(st);
    // The items that are not offered stay unchecked, whoever asked for them.
    if (j.H.JParam)
        for (int i = 0; i < kJtrParamCount; ++i)
            if (j.H.JParam->IsItemDisabled(static_cast<size_t>(i)) && ((j.H.JParam->GetValueForProgram() >> i) & 1u))
                j.H.JParam->SetValueOfCheckBoxVarFromProgram(i, false);
    // Read after the loop above, so items it has just unchecked count as not selected.
    const uint64_t set = JitterVal(j.H.JParam, uint64_t{0});
    // Removing first and appending afterwards keeps the remaining entries in selection order. With
    // DataDepend and then Random listed, unchecking and checking DataDepend again moves it behind
    // Random.
    std::erase_if(j.Params, [&](const TParameterOfJtrMeas& p) { return !((set >> p.JtrParams) & 1u); });
    // Several items checked in one change are appended in item order.
    for (int i = 0; i < kJtrParamCount; ++i) {
        if (!((set >> i) & 1u)) continue;
        const bool listed =
            std::any_of(j.Params.begin(), j.Params.end(), [&](const auto& p) { return p.JtrParams == i; });
        if (listed) continue;
        if (static_cast<int>(j.Params.size()) >= kMaxJitterParams) break;
        TParameterOfJtrMeas p;
        p.ParamName = JitterText(st, kParamKeys[i]);
        p.JtrParams = static_cast<TMeasJtrParams>(i);
        // Marks the entry as having no result, so that it reads as undefined and not as a jitter
        // of 0.
        p.Resultat = NoPointValue;
        j.Params.push_back(p);
    }
    j.Changed = true;
    // With a running analysis a new entry gets its value now instead of waiting for the next
    // result.
    if (j.Engine) {
        j.Engine->ReCalculated();
        PublishResults(st);
    }
}

void OnJPlots(TIntegrityTier& st) {
    TJitterUnitState& j = JS(st);
    const uint64_t set = JitterVal(j.H.JPlots, uint64_t{0});
    for (int k = 0; k < kJtrPlotCount; ++k) {
        // Windows are touched where check and window disagree, so a second call with the same
        // setting changes nothing.
        const bool want = (set >> k) & 1u, open = j.Views[static_cast<size_t>(k)] != nullptr;
        if (want && !open) CallHook(j.Hooks.OpenPlotWindow, k);
        if (!want && open) CallHook(j.Hooks.ClosePlotWindow, k);
    }
}

// Makes the percentage editable for the amplitude choice and the custom level for the level
// choice; the average choice leaves both disabled.
void EnableLevels(TIntegrityTier& st) {
    TJitterHandlers& h = JS(st).H;
    const TJitterLevelEnabling e = JitterLevelEnabling(JitterVal(h.SmplLvl, 0));
    if (h.PercAmpl) h.PercAmpl->SetDisabled(!e.PercAmpl);
    if (h.CustLevel) h.CustLevel->SetDisabled(!e.CustLevel);
}

// The unit follows only a value above NoPointValue, so an undefined result is the plain text
// without a unit.
std::string FormatJitter(const TIntegrityTier& st, double v, const std::string& unit) {
    return FormatValueWithPrefix(ammBoth, 4, false, v, false, false, true, JitterText(st, "Undefined")) +
           (v > NoPointValue ? unit : std::string());
}

}  // namespace

// At most one of the two flags is set, since a single choice is compared with both.
TJitterLevelEnabling JitterLevelEnabling(int smplLvl) { return {smplLvl == jslAmplPerc, smplLvl == jslLevel}; }

// The names come in parameter order, so an index into this list is the item's bit in
// Jitter:JParam.
std::vector<std::string> JitterParamItemNames(const TIntegrityTier& st) {
    std::vector<std::string> names;
    for (const char* k : kParamKeys) names.push_back(JitterText(st, k));
    return names;
}

// A kind out of range gives an empty name instead of reading past the table.
std::string JitterPlotName(const TIntegrityTier& st, int kind) {
    return kind >= 0 && kind < kJtrPlotCount ? JitterText(st, kPlotKeys[kind]) : std::string();
}

std::string JitterPlotCaption(const TIntegrityTier& st, int kind) {
    return GetCurrentModelName(st) + " - " + JitterPlotName(st, kind);
}

void RegisterJitterCommands(TIntegrityTier& st) {
    TRootTreeSpider& root = st.Root();
    // A second call finds the command and leaves the existing handlers in place.
    if (root.FindHandlerOfFullMnemonic("Jitter:JitterOn")) return;
    TJitterHandlers& h = JS(st).H;
    TIntegrityTier* p = &st;
    h.JitterOn = root.AddOnOffCommand("Jitter:JitterOn", false, nullptr, [p](TAppleHandler*) { OnJitterOn(*p); });
    // Has no change callback: the source is read in StartEngine, so a new choice takes effect at
    // the next start.
    h.Source = root.AddRadioSwCommand("Jitter:Source", {.ItemMnemonics = "Ch1,Ch2"});
    // 0xF disables items 0 to 3, Total to Determin. A program can still set them, which is why
    // OnJParam unchecks disabled items itself.
    h.JParam = root.AddCheckSwCommand(
        "Jitter:JParam",
        {.DisabledBtns = 0xF, .AfterChange = [p](TAppleHandler*) { OnJParam(*p); }, .ItemMnemonics = kParamItems});
    h.Format = root.AddRadioSwCommand("Jitter:Format", {.ItemMnemonics = "None,Single,Dual,Quard"});
    h.Unit = root.AddRadioSwCommand("Jitter:Unit", {.ItemMnemonics = "Second,Interval"});
    // The mnemonics follow the plot kinds, since OnJPlots uses the bit number as the kind.
    h.JPlots = root.AddCheckSwCommand(
        "Jitter:JPlots", {.DisabledBtns = 1u << jpBERBathtub,
                          .AfterChange = [p](TAppleHandler*) { OnJPlots(*p); },
                          .ItemMnemonics = "RJPJHist,DDJHist,TJHist,CompHist,CompDDJHist,DDJvsBit,BERBathtub"});
    h.SmplLvl = root.AddRadioSwCommand("Jitter:SmplLvl", {.AfterChange = [p](TAppleHandler*) { EnableLevels(*p); },
                                                          .ItemMnemonics = "AmplPerc, Level, Average"});
    // The range of 30 to 70 % lies evenly around the middle, and the initial 50 matches the
    // fallback that LevelChoice uses.
    h.PercAmpl = root.AddDoubleNewEditSwCommand("Jitter:PercAmpl", {.Atom = 0.05,
                                                                    .FineStep = 0.1,
                                                                    .CoarseStep = 1,
                                                                    .Max = 70,
                                                                    .Mid = 50,
                                                                    .Min = 30,
                                                                    .ResultDigits = 4,
                                                                    .Dimension = "%",
                                                                    .IncType = itVertical,
                                                                    .InitVal = 50});
    // Four digits show every step of the resolution ("50.05 %", "-0.9995"), as the eye's levels do.
    h.CustLevel = root.AddDoubleNewEditSwCommand("Jitter:CustLevel", {.Atom = 0.0005,
                                                                      .FineStep = 0.001,
                                                                      .CoarseStep = 0.01,
                                                                      .Max = 1,
                                                                      .Mid = 0,
                                                                      .Min = -1,
                                                                      .ResultDigits = 4,
                                                                      .IncType = itVertical});
    // Answers queries alone; a write returns an empty string and changes nothing.
    h.Res = root.AddGpibStringHandler(
        "Jitter:Res",
        [p](TApplStringHandler*, const std::string& arg, bool query, uint8_t) {
            return query ? JitterResAnswer(*p, arg) : std::string();
        },
        0);
    h.Res->SetAnswersOnlyWithArgument(true);
    // Sets the first enabled state of the level fields. It has to follow their registration,
    // because it reads the handlers stored above.
    EnableLevels(st);
}

// Offers the current acquisition to the engine. The result is true while an engine exists, even
// when the record is skipped, and false when the analysis is off.
bool JitterTakesAcquisition(TIntegrityTier& st) {
    TJitterUnitState& j = JS(st);
    if (!j.Engine) return false;
    const TSignalObj& o = st.Signal.YT(j.Channel);
    // The count sizes the view of the signal's points below, so it is kept within the signal's
    // capacity.
    const int n = std::clamp(o.KolPointsAbs(), 0, kSignalCapacity);
    // An acquisition begun before the engine's last set-up (its record length or its time scale) shows
    // another screen than the one the engine reads: the engine skips it.
    const double spacing = GetTimeScaleValue(st) * 10 / std::max(GetRecLen(st), 1);
    // At 500 ps per division and 512 points the spacing has to be 5 ns / 512, about 9.77 ps, to
    // within a millionth. The negated comparison also skips a spacing that is NaN.
    if (n != GetRecLen(st) || !(std::fabs(o.ArgNaTchkMain() - spacing) <= 1e-6 * spacing)) return true;
    // The record holds a view of the channel's points, not a copy, so it is meant for this one
    // call.
    TJitterRecord r{std::span<const double>(o.ReVAW().data(), static_cast<size_t>(n)), o.GetMainTimeOf_PointOfSignal(0),
                    o.ArgNaTchkMain()};
    // Kept for the comparison after the call, as CalcJitter may move the engine to another phase.
    const TJitter_Phase before = j.Engine->Phase();
    j.Engine->CalcJitter(r);
    // Until the first result the windows name the engine's step.
    if (j.Engine && j.Engine->Phase() != before) RefreshWaitingPlots(st);
    return true;
}

void JitterPlotWindowClosed(TIntegrityTier& st, int kind) {
    TJitterUnitState& j = JS(st);
    if (kind < 0 || kind >= kJtrPlotCount) return;
    // When the window closes because its item was unchecked, there is nothing left to uncheck.
    if (j.H.JPlots && ((j.H.JPlots->GetValueForProgram() >> kind) & 1u))
        j.H.JPlots->SetValueOfCheckBoxVarFromProgram(kind, false);
}

// Draws one plot if its window is open. Options and mouseX go on to the drawing; 0 and -1, as the
// callers here pass them, mean a plain redraw without a zoom.
void RedrawJitterPlot(TIntegrityTier& st, int kind, int options, int mouseX) {
    TJitterUnitState& j = JS(st);
    if (kind < 0 || kind >= kJtrPlotCount) return;
    TJitterGraphView* v = j.Views[static_cast<size_t>(kind)];
    if (!v) return;
    // Without the engine a plot drawn before stays; an empty screen says the analysis is off.
    if (!j.Engine) {
        if (!v->Drawn) DrawJitterWaiting(*v, JitterWaitingText(nullptr));
        return;
    }
    const TIntegrityTier* p = &st;
    // The text lookup is used during this call, so capturing the tier by pointer is enough.
    Builg_Any_Jitter_Graph(*j.Engine, static_cast<TJtrPlots>(kind), options, mouseX, *v,
                           [p](const char* key) { return JitterText(*p, key); });
}

void RedrawAllJitterPlots(TIntegrityTier& st) {
    for (int k = 0; k < kJtrPlotCount; ++k) RedrawJitterPlot(st, k, 0, -1);
}

// Answers STATE, LIST or the name of one parameter, regardless of case and surrounding blanks. The
// answer begins with the echoed item in front of the value or message.
std::string JitterResAnswer(TIntegrityTier& st, const std::string& argument) {
    TJitterUnitState& j = JS(st);
    const std::string arg = TrimBlanks(argument);
    std::string r = EchoedItem(st.Env(), UpperAscii(arg));
    if (SameTextAscii(arg, "STATE")) {
        if (!j.Engine) return r + "OFF";
        static const char* const kPhases[] = {"Pred",       "BitMap", "SlopeCurves", "Limits",
                                              "DataDepend", "Output", "Finish"};
        // The phase is the index into the seven names, and the number of rounds follows: the
        // second phase after 3 rounds reads "BitMap,3".
        return r + kPhases[j.Engine->Phase()] + "," + std::to_string(j.Engine->Rounds());
    }
    if (SameTextAscii(arg, "LIST")) {
        // The list starts on a line of its own and has one line for each selected parameter, with
        // the values of the last PublishResults.
        r += "\r\n";
        for (const TParameterOfJtrMeas& p : j.Params)
            r += p.ParamName + "  " + FormatJitter(st, p.Resultat, p.Razmernostj) + "\r\n";
        return r;
    }
    // The argument is looked up among the items of Jitter:JParam; a negative index means no such
    // item.
    const int item = j.H.JParam ? j.H.JParam->FindItem(arg) : -1;
    if (item < 0) return r + "INVALID PARAMETER";
    double v = 0;
    std::string unit = "s";
    // The engine is asked directly, so a parameter can be queried without being selected. Without
    // an engine or a value the answer is the undefined text.
    if (!j.Engine || !j.Engine->GetJtrMeasurements(static_cast<TMeasJtrParams>(item), v, unit)) v = NoPointValue;
    return r + FormatJitter(st, v, unit);
}

}  // namespace zs
