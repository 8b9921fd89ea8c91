#include "analysis/Measurements.h"

#include "core/MainWindowState.h"

#include <algorithm>

#include "analysis/MeasAlgorithms.h"
#include "analysis/MeasInternal.h"
#include "analysis/MeasLevels.h"
#include "common/Assert.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"
#include "common/TextUtil.h"
#include "signal/ScreenElementColors.h"

namespace zs {

using namespace meas;

namespace meas {

std::string Text(const TAnalysisTier& state, const std::string& key) {
    const TLanguageStrings& t = state.Core.Language.Strings;
    return t.Find(key) ? t.GetS(key) : key;
}

std::string FormatMeasValue(const TAnalysisTier& state, double v) {
    return FormatValueWithPrefix(ammBoth, 3, false, v, false, false, false, Text(state, "Undefined"));
}

}  // namespace meas

namespace {

TOnOffAppleHandler* OnOffSetting(const TAnalysisTier& state, const std::string& path) {
    return dynamic_cast<TOnOffAppleHandler*>(state.Framework.Root.FindHandlerOfFullMnemonic(path));
}

// "Limit:TestOn" is enabled and on.
bool LimitTestOn(const TAnalysisTier& state) {
    const TOnOffAppleHandler* h = OnOffSetting(state, "Limit:TestOn");
    return h && !h->Disabled() && h->GetValueForProgram();
}

bool LimitSlotActive(const TAnalysisTier& state, int slot) {
    if (slot < 0 || slot >= 4) return false;
    const TOnOffAppleHandler* h = OnOffSetting(state, "Limit" + std::to_string(slot + 1) + ":Activ");
    return h && h->GetValueForProgram();
}

TParameterOfMeas& Slot(TAnalysisTier& state, int k) {
    ZS_ASSERT(k >= 0 && k < M(state).Count, "Measurement slot out of range");
    return *M(state).Slots[static_cast<size_t>(k)];
}
const TParameterOfMeas& Slot(const TAnalysisTier& state, int k) {
    ZS_ASSERT(k >= 0 && k < M(state).Count, "Measurement slot out of range");
    return *M(state).Slots[static_cast<size_t>(k)];
}

std::string SourceName(const TAnalysisTier& state, int s) {
    return RemoveParenthesized(state.Signal.SignalNames.at(static_cast<size_t>(s)));
}

TStatisticMode StatModeSetting(const TAnalysisTier& state) {
    return static_cast<TStatisticMode>(ValueOr(M(state).H.StatMode, 0));
}

uint16_t StatCoefficientSetting(const TAnalysisTier& state) {
    const TMeasHandlers& h = M(state).H;
    const int v = StatModeSetting(state) == smWindow ? ValueOr(h.Window, 8) : ValueOr(h.Weight, 8);
    return static_cast<uint16_t>(std::clamp(v, 8, 8192));
}

void SetTableCell(TMeasState& m, int row, int col, const std::string& text) {
    if (row < m.Table.RowCount() && col < m.Table.ColumnCount()) m.Table.SetCell(row, col, text);
}

// The labels of slot k as the result page names them.
void DefineMeasAnnLabels(TAnalysisTier& state, int k) {
    TParameterOfMeas& p = Slot(state, k);
    TMeasAnns& a = p.Anns;
    for (auto& l : a) l = TMeasAnnLabel{};
    auto def = [&](int n, const std::string& text, int view, int layer = 1, bool yellow = false) {
        TMeasAnnLabel& l = a.at(static_cast<size_t>(n - 1));
        l.Defined = true;
        l.Text = text;
        l.View = view;
        l.Layer = layer;
        l.Yellow = yellow;
    };
    auto T = [&](const char* key) { return Text(state, key); };
    const int n = p.ParamsNumber();
    const std::string sign = (n % 2 == 0) ? " + " : " - ";
    switch (p.ParamsGroup()) {
        case tpgXParams:
            switch (n) {
                case xpPosDutyCycle:
                case xpNegDutyCycle:
                    def(1, T("an_L_Cross"), 0);
                    def(2, T("an_R_Cross"), 1);
                    def(3, sign + T("anWidth"), 2, 1, true);
                    def(4, sign + T("anWidth"), 3, 1, true);
                    break;
                case xpPosCrossing:
                case xpNegCrossing: def(1, sign + T("an_Cross"), 0); break;
                case xpTimeOfMax:
                case xpTimeOfMin: def(1, sign + T("an_Peak"), 0); break;
                case xpPosJitterPp:
                case xpPosJitterRMS:
                case xpNegJitterPp:
                case xpNegJitterRMS:
                    def(1, T("an_L"), 6);
                    def(2, T("an_R"), 7);
                    break;
                default:
                    def(1, T("an_L_Cross"), 0);
                    def(2, T("an_R_Cross"), 1);
                    break;
            }
            break;
        case tpgYParams:
            switch (n) {
                case ypPeakPeak:
                    def(1, T("Max"), 4);
                    def(2, T("Min"), 4);
                    break;
                case ypAmplitude:
                    def(1, T("an_Top"), 4);
                    def(2, T("an_Base"), 4);
                    break;
                case ypCycleMean: def(1, T("CycleMean"), 5); break;
                case ypCycleDcRMS: def(1, T("CycleDcRMS"), 5); break;
                case ypCycleAcRMS: def(1, T("CycleAcRMS"), 5); break;
                case ypPosOvershoot:
                case ypNegOvershoot:
                    def(1, T("an_Top"), 4);
                    def(2, T("an_Base"), 4);
                    def(3, (n == ypPosOvershoot ? " + " : " - ") + T("an_Peak"), 0);
                    break;
                case ypArea: break;
                case ypCycleArea:
                    def(1, T("an_L_Cross"), 0);
                    def(2, T("an_R_Cross"), 1);
                    break;
                default: {
                    static const char* const keys[] = {"Max", "Min", "an_Top", "an_Base", "", "", "Middle", "Mean",
                                                       "",    "dcRMS", "",     "acRMS"};
                    if (n < 12 && keys[n][0]) def(1, T(keys[n]), 4);
                    break;
                }
            }
            break;
        case tpgDualSignDelay:
        case tpgDualSignPhase:
            def(1, T("an_L_Cross"), 0);
            def(2, T("an_R_Cross"), 1, 2);
            if (p.ParamsGroup() == tpgDualSignPhase) def(3, T("an_Cross2"), 0, 2);
            break;
        case tpgDualSignGain:
            def(1, T("an_Top1"), 4);
            def(2, T("an_Base1"), 4);
            def(3, T("an_Top2"), 4, 2);
            def(4, T("an_Base2"), 4, 2);
            break;
        case tpgFFTFreq:
            def(1, T("anPeakL_Ques"), 1);
            def(3, T("F1"), 0, 1, true);
            if (n == 1) def(2, T("anPeakR_Ques"), 1);
            break;
        case tpgFFTMagn:
            def(3, T("F1"), 0, 1, true);
            if (n <= 1) def(1, T("anPeakL_Ques"), 1);
            if (n == 1) def(2, T("anPeakR_Ques"), 1);
            break;
    }
}

// The measured value of slot k is stored and fed into its statistics.
void AddNextMeasure(TAnalysisTier& state, int k, const std::string& unit, double value) {
    TParameterOfMeas& p = Slot(state, k);
    if (!p.StatOfParam())
        p.CreateStatisticForParameter(k, MeasParamRowName(state, k), StatModeSetting(state), StatCoefficientSetting(state));
    p.AddNextMeasure(unit, value);
}

bool RowDefinitionShown(const TAnalysisTier& state, int k) {
    return Slot(state, k).Istoch() == GetMeasDisplaySource(state) && ValueOr(M(state).H.View, true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
std::string MeasParamRowName(const TAnalysisTier& state, int k) {
    const TParameterOfMeas& p = Slot(state, k);
    std::string r = Text(state, p.ParamNameKey());
    const std::string s1 = SourceName(state, p.Istoch());
    switch (p.ParamsGroup()) {
        case tpgDualSignDelay:
        case tpgDualSignPhase: return r + "  " + s1 + "-" + SourceName(state, p.Istoch2());
        case tpgDualSignGain: return r + "  " + SourceName(state, p.Istoch2()) + " / " + s1;
        default: return r + " (" + s1 + ")";
    }
}

std::string MeasParamNamesList(const TAnalysisTier& state) {
    if (!MeasOn(state)) return {};
    std::string r;
    for (int k = 0; k < M(state).Count; ++k) {
        if (k) r += ",";
        r += "\"" + MeasParamRowName(state, k) + "\"";
    }
    return r;
}

int GetMeasDisplayMode(const TAnalysisTier& state) { return DisplayMode(state); }
int GetMeasDisplaySource(const TAnalysisTier& state) { return ValueOr(M(state).H.DisplSrc, 0); }
int GetFreqMeterParam(const TAnalysisTier& state) { return ValueOr(M(state).H.FMeterParam, 0); }
bool MeasSlotsFull(const TAnalysisTier& state) { return M(state).Count == kMeasSlotCount; }

bool IsMeasuredAlready(const TAnalysisTier& state, int group, int number, int source) {
    const TMeasState& m = M(state);
    for (int k = 0; k < m.Count; ++k) {
        const TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
        if (p.ParamsGroup() == group && p.ParamsNumber() == number && p.Istoch() == source) return true;
    }
    return false;
}

bool IsTimeMeasurable(const TAnalysisTier& state, int s) {
    return SourceEnabled(state, s) && MeasOn(state) && !Sig(state, s).IsModule();
}

bool IsSpectrumMeasurable(const TAnalysisTier& state, int s) {
    return SourceEnabled(state, s) && MeasOn(state) && Sig(state, s).IsModule();
}

bool SourceHasJitterParameter(const TAnalysisTier& state, int s) {
    const TMeasState& m = M(state);
    const auto& closing = state.Instrument.Hooks.IsMainWindowClosing;
    if (!MeasOn(state) || (closing && closing())) return false;
    for (int k = 0; k < m.Count; ++k) {
        const TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
        if (p.Istoch() == s && IsJitterParam(p.ParamsGroup(), p.ParamsNumber())) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
void AddMeasParameter(TAnalysisTier& state, int source, int group, int number) {
    TMeasState& m = M(state);
    if (IsMeasuredAlready(state, group, number, source)) return;
    if (m.Count == kMeasSlotCount) UncheckMeasParameter(state, 0, false);
    ZS_ASSERT(m.Count < kMeasSlotCount, "Parameters OVERFLOW");
    const int k = m.Count;
    const int source2 = ValueOr(SH(state, source).Source2, static_cast<int>(snCh2));
    m.Slots[static_cast<size_t>(k)] =
        std::make_unique<TParameterOfMeas>(source, number, static_cast<TParamGroup>(group), source2);
    ++m.Count;
    if (k < 4) CallHook(m.Hooks.ResetLimitSlot, k);
    m.ListChanged = true;
    SetMeasAnnotation(state, k);
    CallHook(m.Hooks.RefreshHisticonMeasLists);
}

void RemoveMeasParameter(TAnalysisTier& state, int source, int group, int number) {
    TMeasState& m = M(state);
    int k = -1;
    for (int i = 0; i < m.Count && k < 0; ++i) {
        const TParameterOfMeas& p = *m.Slots[static_cast<size_t>(i)];
        if (p.Istoch() == source && p.ParamsGroup() == group && p.ParamsNumber() == number) k = i;
    }
    if (k < 0) {
        if (state.Env().ReapplyAllSettings) return;
        ZS_FAIL("Parameter is ABSENT");
    }
    m.Slots[static_cast<size_t>(k)].reset();
    for (int j = k + 1; j < m.Count; ++j) {
        m.Slots[static_cast<size_t>(j - 1)] = std::move(m.Slots[static_cast<size_t>(j)]);
        if (j - 1 < 4) CallHook(m.Hooks.MoveLimitSlot, j, j - 1);
        if (TStatH* st = m.Slots[static_cast<size_t>(j - 1)]->StatOfParam()) st->SetNumberOfMeasures(j - 1);
    }
    --m.Count;
    m.Slots[static_cast<size_t>(m.Count)].reset();
    CallHook(m.Hooks.RefreshLimitMenu);
    AnnotatedParamRemoved(state, k);
    m.ListChanged = true;
    CallHook(m.Hooks.RefreshHisticonMeasLists);
}

void UncheckMeasParameter(TAnalysisTier& state, int slot, bool newUndoStep) {
    const TParameterOfMeas& p = Slot(state, slot);
    if (newUndoStep) state.Undo().StartPutting();
    TCheckSwApplHandler* list = SH(state, p.Istoch()).Lists[p.ParamsGroup()];
    if (list)
        list->SetValueOfCheckBoxVarFromProgram(p.ParamsNumber(), false);
    else
        RemoveMeasParameter(state, p.Istoch(), p.ParamsGroup(), p.ParamsNumber());
}

void RemoveAllMeasParameters(TAnalysisTier& state) {
    state.Undo().StartPutting();
    for (int k = M(state).Count - 1; k >= 0; --k) UncheckMeasParameter(state, k, false);
}

// ---------------------------------------------------------------------------------------------------
void RecalcMeasurementsAfterAcquisition(TAnalysisTier& state) {
    TMeasState& m = M(state);
    if (!MeasOn(state)) return;
    bool recounted = false;
    // Recounts the sources of one step at their levels (-1: not at all).
    auto step = [&](const std::array<int, kMeasSourceCount>& levels) {
        m.PendingRecount = 0;
        for (int s = 0; s < kMeasSourceCount; ++s)
            if (levels[static_cast<size_t>(s)] >= 0) m.PendingRecount |= static_cast<uint16_t>(1u << s);
        for (int s = 0; s < kMeasSourceCount; ++s) {
            if (levels[static_cast<size_t>(s)] < 0) continue;
            m.PendingRecount &= static_cast<uint16_t>(~(1u << s));
            RecountSourceMeasurements(state, s, levels[static_cast<size_t>(s)]);
            recounted = true;
        }
        m.PendingRecount = 0;
    };
    std::array<int, kMeasSourceCount> levels;
    if (m.RecountAllRequest) {
        for (int s = 0; s < kMeasSourceCount; ++s) levels[static_cast<size_t>(s)] = SourceEnabled(state, s) ? 3 : -1;
        step(levels);
        m.RecountAllRequest = false;
    }
    if (ValueOr(m.H.Mode, static_cast<int>(mmPermanent)) == mmPermanent) {
        for (int s = 0; s < kMeasSourceCount; ++s)
            levels[static_cast<size_t>(s)] = SourceEnabled(state, s) && Sig(state, s).MeasureIsOld() ? 3 : -1;
        step(levels);
    }
    // A recount clears all three changed flags, so it must be deep enough for every flag that is
    // set: the Top/Base recount includes the thresholds, and every recount includes the margins.
    for (int s = 0; s < kMeasSourceCount; ++s) {
        int& level = levels[static_cast<size_t>(s)];
        level = -1;
        if (!SourceEnabled(state, s)) continue;
        if (m.Define.TopBottomChanged(s))
            level = 2;
        else if (m.Define.ThresholdsChanged(s))
            level = 1;
        else if (m.Define.MarginsChanged(s))
            level = 0;
    }
    step(levels);
    if (recounted && LimitTestOn(state)) CallHook(m.Hooks.RunLimitTest);
}

void RecountSourceMeasurements(TAnalysisTier& state, int s, int level) {
    TMeasState& m = M(state);
    TMeasSourceHandlers& h = SH(state, s);
    TSignalObj& sig = Sig(state, s);
    if (s >= snF1 && h.Lists[tpgFFTFreq] && h.Lists[tpgFFTFreq]->Disabled() == IsSpectrumMeasurable(state, s))
        UpdateMeasSourceEnabling(state, s);
    if (m.Hooks.SourceScalesChanged && m.Hooks.SourceScalesChanged(s)) {
        // Their texts are in the signal's units.
        for (TAppleHandler* c : std::initializer_list<TAppleHandler*>{h.Base, h.Top, h.LeftMarker, h.RightMarker, h.Thresh,
                                                                     h.QuantaThresh[0], h.QuantaThresh[1],
                                                                     h.QuantaThresh[2]})
            if (c) c->UpdateAllSwitchers();
    }
    bool proceed = SourceEnabled(state, s);
    if (proceed) {
        TMeasSourceLevels& lv = m.Levels.at(static_cast<size_t>(s));
        if (level == 3) lv.LevelsNotFound = true;
        if (lv.LevelsNotFound) level = 3;
        if (level == 3 && CheckLevelsFound(state, s)) proceed = false;
    }
    if (proceed) {
        ++m.RecountInProgress;
        if (level >= 2) CountGlobalTopBase(state, s);
        if (level >= 1) CountThresholds(state, s);
        if (!sig.Spectrum()) {
            CountMargins(state, s);
            CountBetweenMargins(state, s);
            if (s == GetMeasDisplaySource(state)) ShowMeasDefinition(state, s);
        }
        ComputeSourceParameters(state, s);
    }
    m.RecountInProgress = 0;
    sig.SetMeasureIsOld(false);
    m.Define.ClearChangedFlags(s);
}

void ComputeSourceParameters(TAnalysisTier& state, int s, bool all) {
    TMeasState& m = M(state);
    CallHook(m.Hooks.OpenMeasurePage);
    if (m.Table.AllLinesWasDestroyed) FillMeasResultTable(state);
    m.JitterAddSignal.at(static_cast<size_t>(s)) = true;
    const bool statistic = DisplayMode(state) == mdStatistic;
    for (int k = 0; k < m.Count; ++k) {
        TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
        const bool twoSources = IsTwoSourceGroup(p.ParamsGroup());
        const bool mine = all || p.Istoch() == s || (twoSources && p.Istoch2() == s);
        if (!mine) continue;
        // Its other source is recounted later in this step: measured then.
        if (!all && twoSources && (m.PendingRecount >> (p.Istoch() == s ? p.Istoch2() : p.Istoch()) & 1u)) continue;
        double value;
        std::string unit;
        CalcMeasParameter(state, k, value, unit);
        AddNextMeasure(state, k, unit, value);
        SetTableCell(m, k + 1, 1, FormatMeasValue(state, value) + unit);
        if (!p.LimitPossible() && p.StatOfParam()->n() >= 10) {
            p.SetLimitPossible(true);
            CallHook(m.Hooks.RefreshLimitMenu);
        }
        if (statistic) WriteMeasStatisticsRow(state, k);
    }
}

// ---------------------------------------------------------------------------------------------------
void BuildMeasTableHeader(TAnalysisTier& state, bool statistic, bool limit) {
    TMeasResultTable& t = M(state).Table;
    if (!statistic) {
        t.SetAllHots("Columns=2");
        t.SetColumnWidths("155,100");
    } else {
        const std::string p = kPilcrow;
        std::string hots = p + Text(state, "SpCurrent") + p + Text(state, "TotalWfms") + p;
        hots += limit ? Text(state, "TestedWfms") + p + Text(state, "Failures")
                      : Text(state, "SpMinimum") + p + Text(state, "SpMaximum");
        hots += p + Text(state, "SpMean") + p + Text(state, "StdDeviation");
        t.SetAllHots(hots);
        t.SetColumnWidths("155,100,100,100,100,100,100");
    }
    CallHook(M(state).Hooks.RebuildMeasurePage);
}

void FillMeasResultTable(TAnalysisTier& state) {
    TMeasState& m = M(state);
    if (!MeasOn(state) || IsReloadingSettings(state)) return;
    CallHook(m.Hooks.OpenMeasurePage);
    m.Table.Opened = true;
    BuildMeasTableHeader(state, DisplayMode(state) == mdStatistic, LimitTestOn(state));
    m.Table.SetRowCount(m.Count + 1);
    for (int k = 0; k < m.Count; ++k) {
        // The rows follow the slots; their values come with the next recount.
        for (int c = 1; c < m.Table.ColumnCount(); ++c) m.Table.SetCell(k + 1, c, std::string());
        m.Table.SetCell(k + 1, 0, MeasParamRowName(state, k));
        m.Table.SetRowColorBits(k + 1, SignalColorBits(Slot(state, k).Istoch(), false, true));
    }
    CallHook(m.Hooks.RebuildMeasurePage);
    m.Table.AllLinesWasDestroyed = false;
    m.ListChanged = false;
}

void WriteMeasStatisticsRow(TAnalysisTier& state, int k) {
    TMeasState& m = M(state);
    const TParameterOfMeas& p = Slot(state, k);
    const TStatH* st = p.StatOfParam();
    const int row = k + 1;
    const int64_t n = st ? st->n() : 0;
    const std::string na = "N / A";
    if (p.Resultat() != NoPointValue) {
        const std::string& unit = p.Razmernostj();
        auto fmt = [&](double v) { return FormatMeasValue(state, v) + unit; };
        SetTableCell(m, row, 2, FormatDot("%5d", static_cast<int>(n)));
        if (!LimitTestOn(state)) {
            SetTableCell(m, row, 3, n ? fmt(st->Min()) : std::string());
            SetTableCell(m, row, 4, n ? fmt(st->Max()) : std::string());
        } else if (!(k < 4 && LimitSlotActive(state, k))) {
            SetTableCell(m, row, 3, na);
            SetTableCell(m, row, 4, na);
        }
        SetTableCell(m, row, 5, n ? fmt(st->M()) : std::string());
        SetTableCell(m, row, 6, n == 1 ? Text(state, "Undefined") : n ? fmt(st->D()) : std::string());
    } else if (n == 0) {
        SetTableCell(m, row, 2, "0");
        for (int c = 3; c <= 6; ++c) SetTableCell(m, row, c, na);
    }
}

void MeasurePageClosedByUser(TAnalysisTier& state) {
    TMeasState& m = M(state);
    m.Table.Opened = false;
    m.Table.AllLinesWasDestroyed = true;
    if (!m.H.Display) return;
    m.PageClosedByUser = true;
    m.H.Display->ChangeValueFromProgram(mdOff);
    m.PageClosedByUser = false;
}

std::vector<TMeasPopupItem> MeasPopupMenu(TAnalysisTier& state, int row) {
    TMeasState& m = M(state);
    if (row < 0 || row >= m.Count) return {};
    m.PopupRow = row;
    const bool annotated = m.AnnotatedSlot == row;
    const bool shown = RowDefinitionShown(state, row);
    auto T = [&](const char* key) { return Text(state, key); };
    return {
        {MeasParamRowName(state, row), "AllVisible", shown && annotated, true, true},
        {"-", "", false, true, false},
        {T("pumpSetAnnotation"), "Annot", annotated, !annotated, false},
        {T("pumpDelAnnotations"), "DelAnnot", false, annotated, false},
        {T("pumpViewDefParams"), "DefParam", shown, !shown, false},
        {T("pumpUnViewDefPars"), "DelDefParam", false, shown, false},
        {T("pumpRemoveParam"), "Remove", false, true, false},
        {T("pumpRemoveAll"), "RemoveAll", false, true, false},
    };
}

void ExecuteMeasPopupItem(TAnalysisTier& state, const std::string& name) {
    TMeasState& m = M(state);
    const int row = m.PopupRow;
    if (row < 0 || row >= m.Count) return;
    auto viewDefinition = [&] {
        if (RowDefinitionShown(state, row)) return;
        state.Undo().StartPutting();
        if (m.H.View) m.H.View->ChangeValueFromProgram(true);
        if (m.H.DisplSrc) m.H.DisplSrc->ChangeValueFromProgram(Slot(state, row).Istoch());
    };
    if (name == "AllVisible") {
        viewDefinition();
        SetMeasAnnotation(state, row);
    } else if (name == "Annot") {
        SetMeasAnnotation(state, row);
    } else if (name == "DelAnnot") {
        if (m.AnnotatedSlot >= 0) AnnotatedParamRemoved(state, m.AnnotatedSlot);
    } else if (name == "DefParam") {
        viewDefinition();
    } else if (name == "DelDefParam") {
        state.Undo().StartPutting();
        if (m.H.View) m.H.View->ChangeValueFromProgram(false);
    } else if (name == "Remove") {
        UncheckMeasParameter(state, row, true);
    } else if (name == "RemoveAll") {
        RemoveAllMeasParameters(state);
    }
}

// ---------------------------------------------------------------------------------------------------
void ResetMeasStatisticsOfSource(TAnalysisTier& state, int s) {
    TMeasState& m = M(state);
    CallHook(m.Hooks.ResetJitterHistograms);
    for (int k = 0; k < m.Count; ++k) {
        TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
        if (s != kMeasAllSources && p.Istoch() != s) continue;
        p.SetLimitPossible(false);
        if (p.StatOfParam()) p.StatOfParam()->NewStat();
    }
}

void ClearAllMeasStatistics(TAnalysisTier& state) {
    CallHook(M(state).Hooks.ClearHisticonHistories);
    ResetMeasStatisticsOfSource(state, kMeasAllSources);
}

void ApplyStatModeToAllSlots(TAnalysisTier& state) {
    TMeasState& m = M(state);
    for (int k = 0; k < m.Count; ++k)
        m.Slots[static_cast<size_t>(k)]->SetModeForStatOfParam(StatModeSetting(state), StatCoefficientSetting(state));
}

// ---------------------------------------------------------------------------------------------------
void SetMeasAnnotation(TAnalysisTier& state, int k) {
    TMeasState& m = M(state);
    if (k == m.AnnotatedSlot && m.AnnotationKindMeasure) return;
    CallHook(m.Hooks.ClearAnnotations);
    m.AnnotatedSlot = k;
    m.AnnotationKindMeasure = true;
    DefineMeasAnnLabels(state, k);
}

void ShowMeasAnnotation(TAnalysisTier& state) {
    TMeasState& m = M(state);
    m.AnnotationKindMeasure = true;
    if (m.AnnotatedSlot >= 0 && m.AnnotatedSlot < m.Count) {
        TParameterOfMeas& p = Slot(state, m.AnnotatedSlot);
        for (auto& l : p.Anns) l.On = p.Resultat() != NoPointValue;
        CallHook(m.Hooks.ShowAnnLabels, p.Anns, p.Istoch(), p.Istoch2());
    } else {
        CallHook(m.Hooks.ClearAnnotations);
    }
}

void RefreshMeasAnnotation(TAnalysisTier& state) {
    TMeasState& m = M(state);
    if (!MeasOn(state) || m.AnnotatedSlot < 0 || m.AnnotatedSlot >= m.Count) return;
    const int k = m.AnnotatedSlot;
    m.AnnotatedSlot = -1;
    SetMeasAnnotation(state, k);
}

void AnnotatedParamRemoved(TAnalysisTier& state, int k) {
    TMeasState& m = M(state);
    if (m.AnnotatedSlot == k) {
        m.AnnotatedSlot = -1;
        CallHook(m.Hooks.ClearAnnotations);
    } else if (m.AnnotatedSlot > k) {
        --m.AnnotatedSlot;
    }
}

void ShowMeasDefinition(TAnalysisTier& state, int s) {
    TMeasState& m = M(state);
    if (s != GetMeasDisplaySource(state)) return;
    if (!(m.Hooks.IsMeasMarkerVisibleOnScreen && m.Hooks.IsMeasMarkerVisibleOnScreen())) {
        RemoveMeasDefinitionLayer(state);
        return;
    }
    const TSignalObj& sig = Sig(state, s);
    const auto& shown = state.Signal.Hooks.IsSourceShownOnScreen;
    if (!MeasOn(state) || !ValueOr(m.H.View, true) || !(shown && shown(s))) return;
    const TMeasSourceHandlers& h = SH(state, s);
    if (sig.IsModule()) {
        int level = -1, left = -1, right = -1;
        if (ValueOr(h.FFTMethod, static_cast<int>(mfHarmonic)) == mfPeak) {
            const double db = ValueOr(h.PeakLevel, -20.0);
            level = YQuant(sig, sig.LogarithmicYScale() ? db : DbToAmplitude(db));
        } else {
            left = ValueOr(h.FFTLeft, 0);
            right = ValueOr(h.FFTRight, 4000);
        }
        CallHook(m.Hooks.PaintFftMeasParams, s, level, left, right);
    } else {
        TMeasDefinitionLines lines;
        if (ValueOr(h.MargMode, static_cast<int>(mgMarker)) == mgMarker) {
            lines.LeftX = ValueOr(h.LeftMarker, 0);
            lines.RightX = ValueOr(h.RightMarker, 4000);
        } else {
            lines.LeftX = RoundToInt(sig.GetX_Quantum_for_PointOfSignal(m.Define.CountedMargins(s, mmlrLeft)));
            lines.RightX = RoundToInt(sig.GetX_Quantum_for_PointOfSignal(m.Define.CountedMargins(s, mmlrRight)));
        }
        lines.TopY = ValueOr(h.Top, 768);
        lines.BaseY = ValueOr(h.Base, 768);
        for (int i = 0; i < 3; ++i)
            lines.ThresholdY[static_cast<size_t>(i)] = YQuant(sig, m.Define.CountedThresholdsV(s, static_cast<TPorog>(i)));
        CallHook(m.Hooks.PaintMeasParams, s, lines);
    }
    m.DefinitionLinesShown = true;
}

void RemoveMeasDefinitionLayer(TAnalysisTier& state) {
    TMeasState& m = M(state);
    if (!m.DefinitionLinesShown) return;
    CallHook(m.Hooks.DestroyMeasDefinitionLayer);
    m.DefinitionLinesShown = false;
}

// ---------------------------------------------------------------------------------------------------
std::string MeasSlotAnswer(TAnalysisTier& state, int k, const std::string& keyword) {
    const TParameterOfMeas& p = Slot(state, k);
    const std::string w = TrimBlanks(keyword);
    if (w.empty()) return FormatMeasValue(state, p.Resultat()) + p.Razmernostj();
    const TStatH* st = p.StatOfParam();
    if (DisplayMode(state) != mdStatistic || !st) return "NO STATISTIC OF MEASUREMENTS";
    static const char* const keys[] = {"Wfm", "TestWfm", "Fail", "Min", "Max", "Mean", "StdDev"};
    int which = -1;
    for (int i = 0; i < 7 && which < 0; ++i)
        if (StartsWithAscii(w, keys[i])) which = i;
    if (which < 0) return "BAD STATISTIC PARAMETER";
    switch (which) {
        // The counts are whole numbers even before a value arrived.
        case 0: return std::to_string(st->n());
        case 1: return std::to_string(p.CheckedWfms());
        case 2: return std::to_string(p.FailedWfms());
        default: break;
    }
    double v = NoPointValue;
    if (st->n() > 0) {
        if (which == 3) v = st->Min();
        if (which == 4) v = st->Max();
        if (which == 5) v = st->M();
        if (which == 6 && st->n() >= 2) v = st->D();
    }
    if (v == NoPointValue) return FormatMeasValue(state, v);
    return FormatMeasValue(state, v) + ParamUnitText(p.ParamsGroup(), p.ParamsNumber(), Sig(state, p.Istoch()));
}

std::string MeasResAnswer(TAnalysisTier& state, const std::string& argument) {
    const TMeasState& m = M(state);
    const std::string arg = TrimBlanks(argument);
    std::string r = state.Env().IsHeaderOn() ? ":" + arg + " " : std::string();
    if (StartsWithAscii(arg, "LIST")) {
        r += "\r\n";
        for (int k = 0; k < m.Count; ++k) r += std::to_string(k + 1) + "  " + MeasParamRowName(state, k) + "\r\n";
        return r;
    }
    const size_t colon = arg.find(':');
    const std::string numberText = TrimBlanks(arg.substr(0, colon));
    const std::string keyword = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
    int n = 0;
    const bool valid = TryStrToInt32(numberText, n);
    if (MeasOn(state) && valid && n >= 1 && n <= m.Count)
        r += MeasSlotAnswer(state, n - 1, keyword);
    else if (MeasOn(state) && m.Count > 0)
        r += "INVALID NUMBER OF PARAMETER";
    else
        r += "Measure OFF";
    return r;
}

}  // namespace zs
