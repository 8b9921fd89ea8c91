// The "Meas:" settings: the display and statistics settings, and per source the level settings, the
// parameter check lists, the second source and the spectrum settings, with their actions.
#include <algorithm>
#include <cmath>

#include "analysis/AnalysisCommands.h"
#include "analysis/MeasAlgorithms.h"
#include "analysis/MeasInternal.h"
#include "analysis/MeasLevels.h"
#include "analysis/Measurements.h"
#include "common/NumericProcs.h"
#include "common/TextUtil.h"
#include "core/MainWindowState.h"
#include "signal/SignalSources.h"

namespace zs {

using namespace meas;

namespace {

// Creates the commands and gives each an action that keeps the related settings in step. An action
// typically narrows the limits of a neighbouring setting, tells M(st).Define which part of a
// source's definition has changed, and greys or frees the controls that depend on the new value.
// The actions share the handlers of a source, SH(st, sn), and the measurement state, M(st). All
// handlers are created before the enabling is worked out, because the enabling reads their values.
// RefreshMeasSettings later replays the same actions over settings that already hold values.
// WriteBackDepth keeps values and limits written by the program from starting the actions again.
const char kMeasSourceItems[] = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Constant,\"Don't Care\"";
// Only the twelve waveform sources can be measured.
constexpr uint64_t kNotMeasurableSources = 0x1F000;

TWhoChangedVariable MeasOrigin(const TAppleHandler* h) { return h->GetWhoChangedVariableWithoutAssert(); }
bool Reloading(const TAnalysisTier& st) { return IsReloadingSettings(st); }

// The null test lets the enabling routines pass handler pointers straight from the source's
// record, whether or not the command has been created.
void MeasDisable(TAppleHandler* h, bool disabled) {
    if (h) h->SetDisabled(disabled);
}

// Work with an instrument is under way: its settings are set up (not while that happens).
bool WorkUnderWay(const TAnalysisTier& st) { return st.Instrument.UnitReadyFlag; }

// The command is looked up by name, so its class is known only at run time: an on/off switch gets
// false, a radio switch gets item 0. A failed cast gives null, so a missing command or one of
// another class is left alone.
void MeasSwitchOffTdrMeasure(TAnalysisTier& st) {
    TAppleHandler* h = st.Root().FindHandlerOfFullMnemonic("TDR:Measure");
    if (auto* onOff = dynamic_cast<TOnOffAppleHandler*>(h)) onOff->ChangeValueFromProgram(false);
    if (auto* radio = dynamic_cast<TRadioSwApplHandler*>(h)) radio->ChangeValueFromProgram(0);
}

// Each path is looked up and cast on its own, so a missing command does not keep the others from
// being switched off.
void SwitchLimitTestOff(TAnalysisTier& st) {
    for (const std::string& path :
         {std::string("Limit:TestOn"), std::string("Limit1:Activ"), std::string("Limit2:Activ"),
          std::string("Limit3:Activ"), std::string("Limit4:Activ")})
        if (auto* h = dynamic_cast<TOnOffAppleHandler*>(st.Root().FindHandlerOfFullMnemonic(path)))
            h->ChangeValueFromProgram(false);
}

// ---- enabling ----
void EnableBaseTop(TAnalysisTier& st, int sn) {
    TMeasSourceHandlers& h = SH(st, sn);
    // The two level edits are open only with the Marker method; with Hist and MinMax they stay
    // greyed.
    const bool on = IsTimeMeasurable(st, sn) && ValueOr(h.Method, 0) == mmeMarker;
    MeasDisable(h.Base, !on);
    MeasDisable(h.Top, !on);
}

// At most one of the two sets of threshold edits is open: the percent edits for Custom with
// Percent, the quanta edits for Custom with Volt or Division. With the presets 10-90 and 20-80
// both sets are greyed.
void EnableThresholdEdits(TAnalysisTier& st, int sn) {
    TMeasSourceHandlers& h = SH(st, sn);
    const bool custom = IsTimeMeasurable(st, sn) && ValueOr(h.Thresh, 0) == mthCustom;
    const int unit = ValueOr(h.Unit, 0);
    for (int i = 0; i < 3; ++i) {
        MeasDisable(h.QuantaThresh[static_cast<size_t>(i)], !(custom && unit != mtuPercent));
        MeasDisable(h.PercentThresh[static_cast<size_t>(i)], !(custom && unit == mtuPercent));
    }
}

// The slope settings and the markers exclude each other: MargMode opens one set and greys the
// other. A source that cannot be measured in time has both greyed.
void EnableMargins(TAnalysisTier& st, int sn) {
    TMeasSourceHandlers& h = SH(st, sn);
    const bool t = IsTimeMeasurable(st, sn);
    const bool slope = ValueOr(h.MargMode, static_cast<int>(mgMarker)) == mgSlope;
    // The handlers are of different classes, and a braced list in a range-for needs one element
    // type, hence the casts to the base class.
    for (TAppleHandler* c : {static_cast<TAppleHandler*>(h.LeftSlope), static_cast<TAppleHandler*>(h.RightSlope),
                             static_cast<TAppleHandler*>(h.LeftTresh), static_cast<TAppleHandler*>(h.RightTresh)})
        MeasDisable(c, !(t && slope));
    MeasDisable(h.LeftMarker, !(t && !slope));
    MeasDisable(h.RightMarker, !(t && !slope));
}

void EnableSpectrumSettings(TAnalysisTier& st, int sn) {
    // Sources before F1 get no spectrum commands in CreateSourceCommands, so there is nothing to
    // enable here.
    if (sn < snF1) return;
    TMeasSourceHandlers& h = SH(st, sn);
    const bool f = IsSpectrumMeasurable(st, sn);
    const bool peak = ValueOr(h.FFTMethod, static_cast<int>(mfHarmonic)) == mfPeak;
    MeasDisable(h.FFTMethod, !f);
    MeasDisable(h.Lists[tpgFFTFreq], !f);
    MeasDisable(h.Lists[tpgFFTMagn], !f);
    MeasDisable(h.FFTLeft, !(f && !peak));
    MeasDisable(h.FFTRight, !(f && !peak));
    MeasDisable(h.PeakLevel, !(f && peak));
    // Unlike PeakLevel and the FFT band, the peak numbers do not depend on the method; they are
    // open whenever the spectrum can be measured.
    MeasDisable(h.PeakLeft, !f);
    MeasDisable(h.PeakRight, !f);
}

// Display decides first: Off greys everything handled here, Param leaves the statistic settings
// greyed, and Statistic opens StatMode. Of Window and Weight only the one named by StatMode is
// then open, so with StatMode at Permanent both stay greyed.
void EnableGlobals(TAnalysisTier& st) {
    TMeasHandlers& h = M(st).H;
    const int mode = DisplayMode(st);
    const bool off = mode == mdOff, stat = mode == mdStatistic;
    for (TAppleHandler* c : {static_cast<TAppleHandler*>(h.DisplSrc), static_cast<TAppleHandler*>(h.View),
                             static_cast<TAppleHandler*>(h.ClearAll), static_cast<TAppleHandler*>(h.Mode)})
        MeasDisable(c, off);
    // A single measurement can be asked for only while the display is on and Mode is Single.
    MeasDisable(h.SingleMeas, !(!off && ValueOr(h.Mode, 0) == mmSingle));
    MeasDisable(h.StatMode, !stat);
    MeasDisable(h.Window, !(stat && ValueOr(h.StatMode, 0) == smWindow));
    MeasDisable(h.Weight, !(stat && ValueOr(h.StatMode, 0) == smWeight));
}

// ---- how the quanta settings show their values ----
std::string ValueText(const TAnalysisTier& st, double v, int digits, const std::string& unit) {
    return FormatValueWithPrefix(ammBoth, digits, false, v, false, false, true, Text(st, "Undefined")) + unit;
}

// Installs both directions of the conversion: the quantum as text in the signal's vertical unit,
// and an entered value back to a quantum. The signal is looked up at each call, so the text
// follows its present scale. The functions keep a reference to st, which must therefore outlive
// the handler.
void SetVerticalQuantaDisplay(TAnalysisTier& st, int sn, TIntEditApplHandler* h) {
    h->SetFuncVarToStr([&st, sn](TAppleHandler*, double q) {
        const TSignalObj& sig = Sig(st, sn);
        return ValueText(st, ValueOfYQuant(sig, q), 2, sig.OsnEdinicaYZoom());
    });
    h->SetFuncReturnValue([&st, sn](double& v, TAppleHandler*) { v = Sig(st, sn).Get_Y_MarkerOfVoltZoom(v); });
}

// The counterpart for horizontal positions, used by the time markers and by the edges of the FFT
// band. Here too the signal is looked up at each call and st is held by reference.
void SetTimeQuantaDisplay(TAnalysisTier& st, int sn, TIntEditApplHandler* h) {
    h->SetFuncVarToStr([&st, sn](TAppleHandler*, double q) {
        const TSignalObj& sig = Sig(st, sn);
        return ValueText(st, sig.GetAuxTimeOf_X_Quantum(q), 4, sig.Dimens_X_Auxiliary());
    });
    h->SetFuncReturnValue([&st, sn](double& v, TAppleHandler*) { v = Sig(st, sn).Get_X_QuantumOf_AuxTime(v); });
}

void SetThresholdDisplay(TAnalysisTier& st, int sn) {
    TMeasSourceHandlers& h = SH(st, sn);
    // The conversions depend on Unit, so this must run again after each change of it, as OnUnit
    // does. Percent takes the divisions branch as well, but the quanta edits are greyed then.
    const bool volt = ValueOr(h.Unit, 0) == mtuVolt;
    for (TIntEditApplHandler* q : h.QuantaThresh) {
        if (!q) continue;
        if (volt) {
            SetVerticalQuantaDisplay(st, sn, q);
            q->SetDimension(Sig(st, sn).OsnEdinicaYZoom());
        } else {
            q->SetFuncVarToStr([&st](TAppleHandler*, double v) { return DivisionsText(st, v); });
            // Turns entered divisions into quanta: 1024 quanta make 8 divisions, with zero in the
            // middle at 512. So 0 gives 512, 1 gives 640 and -2 gives 256.
            q->SetFuncReturnValue([](double& v, TAppleHandler*) { v = v / 8 * 1024 + 512; });
            q->SetDimension(Text(st, "div"));
        }
    }
}

// ---- actions of the level settings ----
void OnMethod(TAnalysisTier& st, int sn) {
    EnableBaseTop(st, sn);
    // Another method finds other levels for the same signal, so Top and Base are reported as
    // changed.
    M(st).Define.SetTopBottomChanged(sn);
}

// True for the presets and for Custom in percent. It is false for Custom in volts or divisions,
// where the quanta themselves are the user's setting and must not be overwritten when Base or Top
// moves.
bool ThresholdsFromPercentages(const TAnalysisTier& st, int sn) {
    const TMeasSourceHandlers& h = SH(st, sn);
    return !(ValueOr(h.Thresh, 0) == mthCustom && ValueOr(h.Unit, 0) != mtuPercent);
}

// The level that moved sets the limit of the other, so Top stays at least 10 quanta above Base:
// with Base at 300, Top cannot go below 310. After that the new level is stored and the thresholds
// that hang on it are counted again.
void OnBaseTop(TAnalysisTier& st, int sn, bool top, TAppleHandler* changed) {
    TMeasSourceHandlers& h = SH(st, sn);
    // While the program writes values back, the action must not run on its own output. Both
    // handlers are needed, because each limits the other.
    if (h.WriteBackDepth > 0 || !h.Base || !h.Top) return;
    if (top)
        h.Base->SetMax(h.Top->GetValueForProgram() - 10);
    else
        h.Top->SetMin(h.Base->GetValueForProgram() + 10);
    const TWhoChangedVariable o = MeasOrigin(changed);
    if (o == wcvFromProgramA || o == wcvFromSwitcherA || Reloading(st)) {
        const TIntEditApplHandler* q = top ? h.Top : h.Base;
        // The definition holds the level as a signal value, not as a quantum, so it is converted
        // with the signal's present scale.
        M(st).Define.SetCountedBaseTopGlobV(sn, top ? mtbTop : mtbBase,
                                            ValueOfYQuant(Sig(st, sn), q->GetValueForProgram()));
    }
    // Thresholds given in percent lie between Base and Top and so move with them. They are counted
    // first and then shown in the quanta edits, which take their values from that count.
    if (ThresholdsFromPercentages(st, sn)) {
        CountThresholdsFromPercentages(st, sn);
        WriteThresholdsIntoQuanta(st, sn);
    }
}

// Called after a change of Unit and also directly by OnThresh. The thresholds are carried over
// between the two sets of edits, so the user finds the same levels in the new unit.
void OnUnit(TAnalysisTier& st, int sn) {
    TMeasSourceHandlers& h = SH(st, sn);
    EnableThresholdEdits(st, sn);
    SetThresholdDisplay(st, sn);
    const int unit = ValueOr(h.Unit, 0);
    // On leaving Percent the quanta edits take over, so they are filled from the thresholds in
    // force. Between Volt and Division nothing is rewritten: both show the same quanta and only
    // the text differs.
    if (h.OldUnit == mtuPercent) WriteThresholdsIntoQuanta(st, sn);
    if (unit == mtuPercent) WriteThresholdsIntoPercent(st, sn);
    // OnThresh calls this routine without the BeforeChange action that normally notes the old
    // unit, so the unit is noted here for the next call.
    h.OldUnit = unit;
    M(st).Define.SetThresholdsChanged(sn);
}

// A preset writes its percentages, counts the thresholds from them and shows them in quanta, in
// this order because each step uses the result of the one before. Custom leaves the values as they
// are and only opens the edits.
void OnThresh(TAnalysisTier& st, int sn) {
    TMeasSourceHandlers& h = SH(st, sn);
    const int thresh = ValueOr(h.Thresh, 0);
    const bool preset = thresh != mthCustom;
    if (preset) {
        const bool p2080 = thresh == mth20_80;
        // The order is upper, middle, lower, as in the threshold arrays: 80, 50, 20 for the 20-80
        // preset and 90, 50, 10 for 10-90.
        const double p[3] = {p2080 ? 80.0 : 90.0, 50.0, p2080 ? 20.0 : 10.0};
        WritePercentSettings(st, sn, p);
        CountThresholdsFromPercentages(st, sn);
        WriteThresholdsIntoQuanta(st, sn);
    }
    // A preset fixes the thresholds, so the choice of unit is open only for Custom.
    MeasDisable(h.Unit, !(IsTimeMeasurable(st, sn) && !preset));
    // Run for its side effects even though Unit itself has not changed: it opens or greys the
    // threshold edits, renews their text and reports the thresholds as changed.
    OnUnit(st, sn);
    if (preset && h.PercentThresh[0]) {
        // Setting a limit may run the edit's action. The raised depth makes OnPercentThresh return
        // at once, so it neither moves the neighbours' limits nor applies a threshold.
        ++h.WriteBackDepth;
        // The new lower limits lie below the preset values, 80 or 90 for Upper and 50 for Middle,
        // so the values just written remain in range.
        h.PercentThresh[prgUpper]->SetMin(60);
        h.PercentThresh[prgMiddle]->SetMin(40);
        --h.WriteBackDepth;
    }
}

// Neighbouring thresholds keep their distance through their limits (Upper above Middle above Lower).
template <class H>
void KeepThresholdOrder(std::array<H*, 3>& hs, int i, double gap) {
    // The order can be kept only among three existing edits; with one missing no limit is touched.
    if (!hs[0] || !hs[1] || !hs[2]) return;
    // Limits are set from the value rounded to a whole number, which matters for the percent edits
    // with their fractions: an Upper of 62.4 counts as 62 and, with a gap of 1, limits Middle to
    // 61.
    auto v = [&](int k) { return std::nearbyint(hs[static_cast<size_t>(k)]->GetValue()); };
    if (i == prgUpper) hs[prgMiddle]->SetMax(v(prgUpper) - gap);
    // The middle threshold has two neighbours and limits both. With Middle at 512 and a gap of 4,
    // Upper cannot go below 516 nor Lower above 508.
    if (i == prgMiddle) {
        hs[prgUpper]->SetMin(v(prgMiddle) + gap);
        hs[prgLower]->SetMax(v(prgMiddle) - gap);
    }
    if (i == prgLower) hs[prgMiddle]->SetMin(v(prgLower) + gap);
}

void OnQuantaThresh(TAnalysisTier& st, int sn, int i) {
    TMeasSourceHandlers& h = SH(st, sn);
    // A raised depth means the program is writing the value, so it is not applied as if it had
    // been entered.
    if (h.WriteBackDepth > 0) return;
    // The gap is 4 quanta here; the percent edits use 1 percent.
    KeepThresholdOrder(h.QuantaThresh, i, 4);
    ApplyThresholdFromQuanta(st, sn, static_cast<TPorog>(i), !Reloading(st));
}

void OnPercentThresh(TAnalysisTier& st, int sn, int i) {
    TMeasSourceHandlers& h = SH(st, sn);
    if (h.WriteBackDepth > 0) return;
    KeepThresholdOrder(h.PercentThresh, i, 1);
    ApplyThresholdFromPercent(st, sn, static_cast<TPorog>(i), !Reloading(st));
}

void OnMargMode(TAnalysisTier& st, int sn, TAppleHandler* changed) {
    TMeasSourceHandlers& h = SH(st, sn);
    const TWhoChangedVariable o = MeasOrigin(changed);
    // A change by remote control counts as the user's here, along with the program and switcher
    // origins.
    const bool byUser = o == wcvFromProgramA || o == wcvFromSwitcherA || o == wcvFromGPIBA;
    // On entering Slope mode the slope settings are first derived from the present margins, so the
    // measured range carries over. This has to come before the margins are reported as changed.
    if (ValueOr(h.MargMode, static_cast<int>(mgMarker)) == mgSlope && byUser && WorkUnderWay(st))
        SlopeSettingsFromMargins(st, sn);
    M(st).Define.SetMarginsChanged(sn);
    EnableMargins(st, sn);
}

// A pair of settings with Left <= Right - 1.
void KeepPairOrder(TIntEditApplHandler* left, TIntEditApplHandler* right, bool rightChanged) {
    if (!left || !right) return;
    // The setting that changed keeps its value and the other one's limit gives way. A right value
    // of 3 limits the left to 2; a left value of 5 lifts the lower limit of the right to 6.
    if (rightChanged)
        left->SetMax(right->GetValueForProgram() - 1);
    else
        right->SetMin(left->GetValueForProgram() + 1);
}

void OnSlope(TAnalysisTier& st, int sn, bool right, TAppleHandler* changed) {
    TMeasSourceHandlers& h = SH(st, sn);
    if (h.WriteBackDepth > 0) return;
    const TWhoChangedVariable o = MeasOrigin(changed);
    // Changes of other origins end here, before the limits are touched and before the margins are
    // reported as changed. OnMarker differs: it renews the limits whatever the origin.
    if (o != wcvFromProgramA && o != wcvFromSwitcherA) return;
    KeepPairOrder(h.LeftSlope, h.RightSlope, right);
    M(st).Define.SetMarginsChanged(sn);
}

void OnMarker(TAnalysisTier& st, int sn, bool right, TAppleHandler* changed) {
    TMeasSourceHandlers& h = SH(st, sn);
    if (h.WriteBackDepth > 0) return;
    KeepPairOrder(h.LeftMarker, h.RightMarker, right);
    const TWhoChangedVariable o = MeasOrigin(changed);
    if (o == wcvFromProgramA || o == wcvFromSwitcherA || Reloading(st)) M(st).Define.SetMarginsChanged(sn);
    // The definition is drawn for any origin of the change, but not in the middle of a recount,
    // when moving a marker is part of the recount itself.
    if (M(st).RecountInProgress == 0) ShowMeasDefinition(st, sn);
}

void OnParamList(TAnalysisTier& st, int sn, int group, TAppleHandler* changed) {
    // The cast is unchecked: this action may be attached only to check lists, as
    // CreateSourceCommands does.
    auto* list = static_cast<TCheckSwApplHandler*>(changed);
    // Read first: evicting the oldest slot may toggle this very list again.
    const int number = list->LastBtnNumber();
    const bool include = list->LastInclude();
    if (include) {
        AddMeasParameter(st, sn, group, number);
    } else {
        RemoveMeasParameter(st, sn, group, number);
        // Removing any parameter of the X group releases the jitter histograms, whether or not it
        // was a jitter parameter.
        if (group == tpgXParams) CallHook(M(st).Hooks.ReleaseJitterHistograms);
    }
    FillMeasResultTable(st);
    // Only a request is left here; the recount itself is not done inside the action.
    M(st).RecountAllRequest = true;
}

// ---- actions of the display settings ----
void OnDisplay(TAnalysisTier& st) {
    TMeasState& m = M(st);
    const int mode = DisplayMode(st);
    // The marks on the screen belong to the previous display mode, so they go first, whichever
    // mode follows.
    CallHook(m.Hooks.ClearAnnotations);
    if (mode == mdOff) {
        // A page the user has closed is already gone and is not closed a second time. The table's
        // flags are set in either case.
        if (!m.PageClosedByUser) CallHook(m.Hooks.CloseMeasurePage);
        m.Table.Opened = false;
        m.Table.AllLinesWasDestroyed = true;
    } else {
        CallHook(m.Hooks.OpenMeasurePage);
        m.Table.Opened = true;
        // Turning the measurement display on switches the TDR measurement off.
        MeasSwitchOffTdrMeasure(st);
    }
    // The table is filled after Opened has been set above, so that it is built for the new state.
    FillMeasResultTable(st);
    RemoveMeasDefinitionLayer(st);
    m.RecountAllRequest = true;
    if (mode == mdOff) {
        // kMeasAllSources stands for all sources together, so one call clears the statistics of
        // each of them.
        ResetMeasStatisticsOfSource(st, kMeasAllSources);
        CallHook(m.Hooks.ReleaseJitterHistograms);
    }
    EnableGlobals(st);
    for (int s = 0; s < kMeasSourceCount; ++s) UpdateMeasSourceEnabling(st, s);
    // The limit tests are kept only in Statistic mode; both Off and Param switch them off.
    if (mode != mdStatistic) SwitchLimitTestOff(st);
    CallHook(m.Hooks.RefreshHisticonMeasLists);
    CallHook(m.Hooks.RefreshLimitMenu);
}

void OnDisplSrc(TAnalysisTier& st) {
    // The enabling is worked out again for all twelve sources, not just the chosen one, so the
    // source that was left is brought up to date too.
    for (int s = 0; s < kMeasSourceCount; ++s) UpdateMeasSourceEnabling(st, s);
    RemoveMeasDefinitionLayer(st);
}

void OnStatMode(TAnalysisTier& st) {
    // The choice between Window and Weight is greyed or opened first; then the mode and its
    // coefficient are passed to all slots.
    EnableGlobals(st);
    ApplyStatModeToAllSlots(st);
}

// ---- filing ----
void CreateSourceCommands(TAnalysisTier& st, int sn) {
    TRootTreeSpider& root = st.Root();
    TMeasSourceHandlers& h = SH(st, sn);
    const std::string p = "Meas:" + MeasSourceMnemonic(sn) + ":";
    // The actions live on in the handlers after this routine returns. They therefore copy this
    // pointer and the source number, and the tier must outlive its commands.
    TAnalysisTier* ps = &st;

    // The item texts stand in the order of the enum values the code compares with, so a new method
    // must be added at the same place in both.
    h.Method = root.AddRadioSwCommand(p + "Method", {.InitVal = mmeHist,
                                                     .AfterChange = [ps, sn](TAppleHandler*) { OnMethod(*ps, sn); },
                                                     .ItemMnemonics = "Hist,MinMax,Marker"});
    h.Base = root.AddIntNewEditSwCommand(p + "Base",
                                         {.InitVal = 768,
                                          .AfterChange = [ps, sn](TAppleHandler* c) { OnBaseTop(*ps, sn, false, c); },
                                          .FineStep = 1,
                                          .CoarseStep = 16,
                                          .Max = 1022,
                                          .Mid = 512,
                                          .Min = 1});
    // The limits are one quantum above those of Base, so that room for the pair remains at both
    // ends of the scale; OnBaseTop then narrows them to the working distance of 10.
    h.Top = root.AddIntNewEditSwCommand(p + "Top",
                                        {.InitVal = 768,
                                         .AfterChange = [ps, sn](TAppleHandler* c) { OnBaseTop(*ps, sn, true, c); },
                                         .FineStep = 1,
                                         .CoarseStep = 16,
                                         .Max = 1023,
                                         .Mid = 513,
                                         .Min = 2});
    SetVerticalQuantaDisplay(st, sn, h.Base);
    SetVerticalQuantaDisplay(st, sn, h.Top);
    h.Thresh = root.AddRadioSwCommand(p + "Thresh", {.InitVal = mth10_90,
                                                     .AfterChange = [ps, sn](TAppleHandler*) { OnThresh(*ps, sn); },
                                                     .ItemMnemonics = "10-90,20-80,Custom"});
    // BeforeChange notes the unit while the old value can still be read. OnUnit needs it to see
    // whether Percent is being left.
    h.Unit = root.AddRadioSwCommand(
        p + "Unit", {.InitVal = mtuPercent,
                     .BeforeChange = [ps, sn](TAppleHandler*) { SH(*ps, sn).OldUnit = ValueOr(SH(*ps, sn).Unit, 0); },
                     .AfterChange = [ps, sn](TAppleHandler*) { OnUnit(*ps, sn); },
                     .ItemMnemonics = "Percent,Volt,Division"});
    // The names follow the index order Upper, Middle, Lower used by the threshold arrays and by
    // the actions' argument i.
    const char* qNames[3] = {"UpThresh", "MidThresh", "LowThresh"};
    const char* pNames[3] = {"UpThPerc", "MidThPerc", "LowThPerc"};
    // The limits are staggered by one quantum, so that even at either end of the scale the three
    // thresholds can stand in order: 1022, 1021, 1020 at the top and 5, 4, 3 at the bottom.
    const double qMax[3] = {1022, 1021, 1020}, qMid[3] = {682, 512, 341}, qMin[3] = {5, 4, 3};
    for (int i = 0; i < 3; ++i)
        h.QuantaThresh[static_cast<size_t>(i)] = root.AddIntNewEditSwCommand(
            p + qNames[i], {.InitVal = 683,
                            .AfterChange = [ps, sn, i](TAppleHandler*) { OnQuantaThresh(*ps, sn, i); },
                            .FineStep = 1,
                            .CoarseStep = 10,
                            .Max = qMax[i],
                            .Mid = qMid[i],
                            .Min = qMin[i],
                            .Dimension = Text(st, "div")});
    for (int i = 0; i < 3; ++i)
        h.PercentThresh[static_cast<size_t>(i)] = root.AddDoubleNewEditSwCommand(
            p + pNames[i], {.AfterChange = [ps, sn, i](TAppleHandler*) { OnPercentThresh(*ps, sn, i); },
                            .Atom = 0.001,
                            .FineStep = 0.1,
                            .CoarseStep = 1,
                            .Max = 200,
                            .Mid = 80,
                            .Min = -100,
                            .ResultDigits = 4,
                            .Dimension = "%",
                            .InitVal = 80});
    SetThresholdDisplay(st, sn);
    h.MargMode =
        root.AddRadioSwCommand(p + "MargMode", {.InitVal = mgMarker,
                                                .AfterChange = [ps, sn](TAppleHandler* c) { OnMargMode(*ps, sn, c); },
                                                .ItemMnemonics = "Slope,Marker"});
    // An edge is numbered from 0 with rising and falling alternating: even is rising, odd is
    // falling, and each pair shares one displayed number. So 0 reads "1 Rising", 3 reads "2
    // Falling" and 127 reads "64 Falling".
    auto slopeText = [ps](TAppleHandler*, double v) {
        const int n = static_cast<int>(std::nearbyint(v));
        return "  " + std::to_string(n / 2 + 1) + " " + Text(*ps, (n & 1) ? "Falling" : "Rising");
    };
    h.LeftSlope = root.AddIntNewEditSwCommand(
        p + "LeftSlope", {.AfterChange = [ps, sn](TAppleHandler* c) { OnSlope(*ps, sn, false, c); },
                          .FineStepMode = tasmNone,
                          .CoarseStep = 1,
                          .Max = 127,
                          .Mid = 9});
    h.RightSlope = root.AddIntNewEditSwCommand(
        p + "RightSlope", {.AfterChange = [ps, sn](TAppleHandler* c) { OnSlope(*ps, sn, true, c); },
                           .FineStepMode = tasmNone,
                           .CoarseStep = 1,
                           .Max = 127,
                           .Mid = 9});
    // "2 Falling", as the reply shows it, is the edge it names; a plain number is the edge's index.
    auto slopeFromText = [ps](TAppleHandler*, const std::string& text, double& v) {
        const std::string t = TrimBlanks(text);
        const size_t blank = t.find(' ');
        // False means that the text is not in this form. A bare number has no blank after
        // trimming, so it ends here.
        if (blank == std::string::npos) return false;
        int k = 0;
        // The largest number is 64 because the settings end at 127: 2 * 63 + 1 for "64 Falling".
        if (!TryStrToInt32(t.substr(0, blank), k) || k < 1 || k > 64) return false;
        const std::string edge = TrimBlanks(t.substr(blank + 1));
        bool falling;
        // The edge is accepted in the current language and in English, so a command script works
        // whatever language is set.
        if (SameTextAscii(edge, Text(*ps, "Falling")) || SameTextAscii(edge, "Falling"))
            falling = true;
        else if (SameTextAscii(edge, Text(*ps, "Rising")) || SameTextAscii(edge, "Rising"))
            falling = false;
        else
            return false;
        // The inverse of slopeText: "2 Falling" gives 2 * 1 + 1 = 3 and "1 Rising" gives 0.
        v = 2 * (k - 1) + (falling ? 1 : 0);
        return true;
    };
    for (TIntEditApplHandler* slope : {h.LeftSlope, h.RightSlope}) {
        slope->SetFuncVarToStr(slopeText);
        slope->SetFuncStrToVar(slopeFromText);
    }
    h.LeftTresh =
        root.AddRadioSwCommand(p + "LeftTresh", {.InitVal = prgMiddle, .ItemMnemonics = "Upper,Middle,Lower"});
    h.RightTresh =
        root.AddRadioSwCommand(p + "RightTresh", {.InitVal = prgMiddle, .ItemMnemonics = "Upper,Middle,Lower"});
    // The left marker ends at 3999 and the right one starts at 1, which leaves each a place at
    // least one quantum from the other. OnMarker keeps that distance as they move.
    h.LeftMarker = root.AddIntNewEditSwCommand(
        p + "LeftMarker", {.AfterChange = [ps, sn](TAppleHandler* c) { OnMarker(*ps, sn, false, c); },
                           .FineStep = 1,
                           .CoarseStep = 80,
                           .Max = 3999,
                           .Mid = 2000});
    h.RightMarker = root.AddIntNewEditSwCommand(
        p + "RightMarker", {.InitVal = 4000,
                            .AfterChange = [ps, sn](TAppleHandler* c) { OnMarker(*ps, sn, true, c); },
                            .FineStep = 1,
                            .CoarseStep = 80,
                            .Max = 4000,
                            .Mid = 2000,
                            .Min = 1});
    SetTimeQuantaDisplay(st, sn, h.LeftMarker);
    SetTimeQuantaDisplay(st, sn, h.RightMarker);

    // The group number is also the index into Lists, and the loop relies on the five time groups
    // standing together at the start of TParamGroup. Each action copies its own g.
    for (int g = tpgXParams; g <= tpgDualSignGain; ++g)
        h.Lists[static_cast<size_t>(g)] = root.AddCheckSwCommand(
            p + GroupListName(g), {.AfterChange = [ps, sn, g](TAppleHandler* c) { OnParamList(*ps, sn, g, c); },
                                   .ItemMnemonics = GroupConsoleItems(g)});
    // Each bit of the disabled mask stands for one list item: 0x1F000 sets bits 12 to 16, which
    // are the entries from XY to Don't Care.
    h.Source2 =
        root.AddSourceListBoxHandler(p + "Source2", {.InitVal = snCh2,
                                                     .DisabledItems = kNotMeasurableSources,
                                                     .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                     .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                     .ItemMnemonics = kMeasSourceItems});
    // The analogue channels are complete at this point. Their spectrum handlers are not created,
    // so code that uses those must test the source number or the pointer first.
    if (sn < snF1) return;
    for (int g = tpgFFTFreq; g <= tpgFFTMagn; ++g)
        h.Lists[static_cast<size_t>(g)] = root.AddCheckSwCommand(
            p + GroupListName(g), {.AfterChange = [ps, sn, g](TAppleHandler* c) { OnParamList(*ps, sn, g, c); },
                                   .ItemMnemonics = GroupConsoleItems(g)});
    h.FFTMethod = root.AddRadioSwCommand(p + "FFTMethod", {.InitVal = mfHarmonic,
                                                           .AfterChange =
                                                               [ps, sn](TAppleHandler*) {
                                                                   EnableSpectrumSettings(*ps, sn);
                                                                   M(*ps).Define.SetMarginsChanged(sn);
                                                               },
                                                           .ItemMnemonics = "Harmonic,Peak"});
    // Makes the action for either edge of the band. The returned function holds copies of the
    // pointer, the source and the side, so it stays valid after this routine ends.
    auto fftBand = [ps, sn](bool right) {
        return [ps, sn, right](TAppleHandler*) {
            TMeasSourceHandlers& hs = SH(*ps, sn);
            // KeepPairOrder tolerates a missing partner, which matters because the left edge is
            // created before the right one.
            KeepPairOrder(hs.FFTLeft, hs.FFTRight, right);
            M(*ps).Define.SetMarginsChanged(sn);
        };
    };
    h.FFTLeft = root.AddIntNewEditSwCommand(
        p + "FFTLeft", {.AfterChange = fftBand(false), .FineStep = 1, .CoarseStep = 80, .Max = 3999, .Mid = 2000});
    h.FFTRight = root.AddIntNewEditSwCommand(p + "FFTRight", {.InitVal = 4000,
                                                              .AfterChange = fftBand(true),
                                                              .FineStep = 1,
                                                              .CoarseStep = 80,
                                                              .Max = 4000,
                                                              .Mid = 2001,
                                                              .Min = 1});
    SetTimeQuantaDisplay(st, sn, h.FFTLeft);
    SetTimeQuantaDisplay(st, sn, h.FFTRight);
    h.PeakLevel = root.AddDoubleNewEditSwCommand(p + "PeakLevel", {.Atom = 0.01,
                                                                   .FineStep = 0.1,
                                                                   .CoarseStep = 1,
                                                                   .Max = 80,
                                                                   .Mid = -20,
                                                                   .Min = -100,
                                                                   .ResultDigits = 4,
                                                                   .Dimension = "dB",
                                                                   .InitVal = -20});
    h.PeakLeft = root.AddIntNewEditSwCommand(p + "PeakLeft",
                                             {.InitVal = 1,
                                              .AfterChange =
                                                  [ps, sn](TAppleHandler*) {
                                                      TMeasSourceHandlers& hs = SH(*ps, sn);
                                                      // PeakRight is created after this setting, so the
                                                      // pointer is tested. With PeakLeft at its maximum of
                                                      // 40, the lower limit of PeakRight becomes 41, which
                                                      // is just its maximum.
                                                      if (hs.PeakRight)
                                                          hs.PeakRight->SetMin(hs.PeakLeft->GetValueForProgram() + 1);
                                                      M(*ps).Define.SetMarginsChanged(sn);
                                                  },
                                              .FineStep = 1,
                                              .CoarseStep = 1,
                                              .Max = 40,
                                              .Mid = 1,
                                              .Min = 1});
    h.PeakRight = root.AddIntNewEditSwCommand(
        p + "PeakRight", {.InitVal = 3, .FineStep = 1, .CoarseStep = 1, .Max = 41, .Mid = 3, .Min = 2});
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
void UpdateMeasSourceEnabling(TAnalysisTier& st, int sn) {
    // Settles the settings that depend only on whether the source can be measured in time, then
    // leaves the finer rules to the helpers. It can be called at any time, since it changes no
    // values.
    TMeasSourceHandlers& h = SH(st, sn);
    const bool t = IsTimeMeasurable(st, sn);
    for (TAppleHandler* c : {static_cast<TAppleHandler*>(h.Method), static_cast<TAppleHandler*>(h.Thresh),
                             static_cast<TAppleHandler*>(h.MargMode), static_cast<TAppleHandler*>(h.LeftTresh),
                             static_cast<TAppleHandler*>(h.RightTresh), static_cast<TAppleHandler*>(h.Source2)})
        MeasDisable(c, !t);
    for (int g = tpgXParams; g <= tpgDualSignGain; ++g) MeasDisable(h.Lists[static_cast<size_t>(g)], !t);
    EnableBaseTop(st, sn);
    // The same rule as in OnThresh; the two must stay alike, or the control would change state
    // depending on which routine ran last.
    MeasDisable(h.Unit, !(t && ValueOr(h.Thresh, 0) == mthCustom));
    EnableThresholdEdits(st, sn);
    EnableMargins(st, sn);
    EnableSpectrumSettings(st, sn);
}

void CreateMeasCommands(TAnalysisTier& st) {
    TMeasState& m = M(st);
    TRootTreeSpider& root = st.Root();
    TAnalysisTier* p = &st;
    m.H.Display = root.AddRadioSwCommand("Meas:Display", {.InitVal = mdOff,
                                                          .AfterChange = [p](TAppleHandler*) { OnDisplay(*p); },
                                                          .ItemMnemonics = "Off,Param,Statistic"});
    m.H.DisplSrc =
        root.AddSourceListBoxHandler("Meas:DisplSrc", {.InitVal = Ch1,
                                                       .DisabledItems = kNotMeasurableSources,
                                                       .AfterChange = [p](TAppleHandler*) { OnDisplSrc(*p); },
                                                       .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                       .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                       .ItemMnemonics = kMeasSourceItems});
    m.H.Mode = root.AddRadioSwCommand("Meas:Mode", {.InitVal = mmPermanent,
                                                    .AfterChange = [p](TAppleHandler*) { EnableGlobals(*p); },
                                                    .ItemMnemonics = "Permanent,Single"});
    m.H.ClrStatistics =
        root.AddSideMenuCommand("Meas:ClrStatistics", [p](TAppleHandler*) { ClearAllMeasStatistics(*p); });
    // The button only asks for a recount; the measuring is done when the request is served.
    m.H.SingleMeas =
        root.AddSideMenuCommand("Meas:SingleMeas", [p](TAppleHandler*) { M(*p).RecountAllRequest = true; });
    m.H.View = root.AddOnOffCommand("Meas:View", true, nullptr, [p](TAppleHandler*) { RemoveMeasDefinitionLayer(*p); });
    m.H.ClearAll = root.AddSideMenuCommand("Meas:ClearAll", [p](TAppleHandler*) { RemoveAllMeasParameters(*p); });
    // The item order matters beyond this command: item 1, Period, is what the TriggerPeriodShown
    // hook below tests for.
    m.H.FMeterParam = root.AddRadioSwCommand(
        "Meas:FMeterParam", {.AfterChange = [p](TAppleHandler*) { CallHook(M(*p).Hooks.RefreshFrequencyMeter); },
                             .ItemMnemonics = "Frequency,Period"});
    m.H.StatMode = root.AddRadioSwCommand("Meas:StatMode", {.InitVal = smPermanent,
                                                            .AfterChange = [p](TAppleHandler*) { OnStatMode(*p); },
                                                            .ItemMnemonics = "Permanent,Window,Weight"});
    // The window's length and the weight are the coefficient of the statistic mode in use, on one scale.
    auto statCoef = [&root, p](const std::string& path) {
        return root.AddIntNewEditSwCommand(path, {.InitVal = 8,
                                                  .AfterChange = [p](TAppleHandler*) { ApplyStatModeToAllSlots(*p); },
                                                  .FineStep = 1,
                                                  .CoarseStep = 2,
                                                  .CoarseStepMode = tasm24816,
                                                  .Max = 8192,
                                                  .Mid = 256,
                                                  .Min = 8});
    };
    m.H.Window = statCoef("Meas:Window");
    m.H.Weight = statCoef("Meas:Weight");
    m.H.Res = root.AddGpibStringHandler(
        "Meas:Res",
        [p](TApplStringHandler*, const std::string& arg, bool query, uint8_t) {
            // The command only answers queries; when it is sent as a setting it returns an empty
            // text and changes nothing.
            return query ? MeasResAnswer(*p, arg) : std::string();
        },
        0);
    m.H.Res->SetAnswersOnlyWithArgument(true);
    // The sources come after the display settings, and the enabling follows in a second loop once
    // all handlers exist, because it reads settings of both kinds.
    for (int s = 0; s < kMeasSourceCount; ++s) CreateSourceCommands(st, s);
    EnableGlobals(st);
    for (int s = 0; s < kMeasSourceCount; ++s) UpdateMeasSourceEnabling(st, s);
    // No level has been determined yet, so all are marked invalid rather than taken as measured.
    MarkAllMeasLevelsInvalid(st);

    // The core and the display reach the measurements through these hooks. Each holds the tier's
    // pointer, so the tier must live as long as they can be called.
    TCoreHooks& core = st.Core.Hooks;
    core.FillMeasResultTable = [p] { FillMeasResultTable(*p); };
    core.RefreshMeasAnnotation = [p] { RefreshMeasAnnotation(*p); };
    st.Display.Pages.TopTextHooks.TriggerPeriodShown = [p] { return GetFreqMeterParam(*p) == 1; };
}

// Brings limits, thresholds, enabling and display into line with values that are already set, by
// running the actions by hand. The sources come first and the display last, because OnDisplay
// works out the enabling of all sources from the result.
void RefreshMeasSettings(TAnalysisTier& st) {
    FillMeasResultTable(st);
    for (int s = 0; s < kMeasSourceCount; ++s) {
        TMeasSourceHandlers& h = SH(st, s);
        // Base stands for the whole set: a source without it has had no commands created and is
        // passed over.
        if (!h.Base) continue;
        // Both limits are renewed from the present values before the actions run, so each of the
        // two OnBaseTop calls finds the pair already consistent.
        h.Base->SetMax(h.Top->GetValueForProgram() - 10);
        h.Top->SetMin(h.Base->GetValueForProgram() + 10);
        OnBaseTop(st, s, false, h.Base);
        OnBaseTop(st, s, true, h.Top);
        // Middle is passed because it is the one threshold that limits both neighbours, so one
        // call renews the limits on either side.
        KeepThresholdOrder(h.QuantaThresh, prgMiddle, 4);
        KeepThresholdOrder(h.PercentThresh, prgMiddle, 1);
        // This comes after the limits because a preset replaces the percentages and then sets its
        // own lower limits. It also runs OnUnit, so the unit needs no call of its own.
        OnThresh(st, s);
        OnMethod(st, s);
        // The handler itself is passed as the changed setting, so the origin tested is the one it
        // recorded last.
        OnMargMode(st, s, h.MargMode);
    }
    OnDisplay(st);
    OnDisplSrc(st);
}

}  // namespace zs
