/*
 * Keeps the list of measured parameters, recounts the levels of the sources and the parameters in
 * parts, and turns the results into table rows, annotations, definition lines and text answers. A
 * recount is a state machine held in TMeasRecountJob: RecountPart walks through rounds and
 * sources, RecountSourcePart through the phases of one source, and RunRecountParts stops between
 * two parts when the time is up. The slot index ties everything together: slot k is table row k +
 * 1, and the annotated slot, the limit settings and the statistics numbers follow it, so a removal
 * must shift them all and raise ListGeneration.
 */
#include "analysis/Measurements.h"

#include "core/MainWindowState.h"

#include <algorithm>

#include "analysis/MeasAlgorithms.h"
#include "analysis/MeasInternal.h"
#include "analysis/MeasLevels.h"
#include "common/Assert.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"
#include "common/ScopedValue.h"
#include "common/TextUtil.h"
#include "framework/HandlerKinds.h"
#include "signal/ScreenElementColors.h"

namespace zs {

using namespace meas;

namespace meas {

// A key without a text in the language is returned as it stands, so a missing translation shows
// its key instead of nothing.
std::string Text(const TAnalysisTier& st, const std::string& key) {
    const TLanguageStrings& t = st.Core.Language.Strings;
    return t.Find(key) ? t.GetS(key) : key;
}

std::string FormatMeasValue(const TAnalysisTier& st, double v) {
    return FormatValueWithPrefix(ammBoth, 3, false, v, false, false, false, Text(st, "Undefined"));
}

}  // namespace meas

namespace {

TOnOffAppleHandler* OnOffSetting(const TAnalysisTier& st, const std::string& path) {
    return dynamic_cast<TOnOffAppleHandler*>(st.Framework.Root.FindHandlerOfFullMnemonic(path));
}

// "Limit:TestOn" is enabled and on.
bool LimitTestOn(const TAnalysisTier& st) {
    const TOnOffAppleHandler* h = OnOffSetting(st, "Limit:TestOn");
    return h && !h->Disabled() && h->GetValueForProgram();
}

// Slots count from 0 and the setting groups from 1, so slot 2 reads "Limit3:Activ". Slots from 4
// on are never active.
bool LimitSlotActive(const TAnalysisTier& st, int slot) {
    if (slot < 0 || slot >= 4) return false;
    const TOnOffAppleHandler* h = OnOffSetting(st, "Limit" + std::to_string(slot + 1) + ":Activ");
    return h && h->GetValueForProgram();
}

TParameterOfMeas& Slot(TAnalysisTier& st, int k) {
    ZS_ASSERT(k >= 0 && k < M(st).Count, "Measurement slot out of range");
    return *M(st).Slots[static_cast<size_t>(k)];
}
const TParameterOfMeas& Slot(const TAnalysisTier& st, int k) {
    ZS_ASSERT(k >= 0 && k < M(st).Count, "Measurement slot out of range");
    return *M(st).Slots[static_cast<size_t>(k)];
}

std::string SourceName(const TAnalysisTier& st, int sn) {
    return RemoveParenthesized(st.Signal.SignalNames.at(static_cast<size_t>(sn)));
}

TStatisticMode StatModeSetting(const TAnalysisTier& st) {
    return static_cast<TStatisticMode>(ValueOr(M(st).H.StatMode, 0));
}

// Window mode takes its own setting, the other modes the weight. The clamp to 8..8192 also keeps
// the cast to 16 bits from losing anything.
uint16_t StatCoefficientSetting(const TAnalysisTier& st) {
    const TMeasHandlers& h = M(st).H;
    const int v = StatModeSetting(st) == smWindow ? ValueOr(h.Window, 8) : ValueOr(h.Weight, 8);
    return static_cast<uint16_t>(std::clamp(v, 8, 8192));
}

// Writes outside the table are dropped. A slot added since the last fill has no row yet, and the
// two-column header has no room for the statistics columns.
void SetTableCell(TMeasState& m, int row, int col, const std::string& text) {
    if (row < m.Table.RowCount() && col < m.Table.ColumnCount()) m.Table.SetCell(row, col, text);
}

// The labels of slot k as the result page names them.
void DefineMeasAnnLabels(TAnalysisTier& st, int k) {
    TParameterOfMeas& p = Slot(st, k);
    TMeasAnns& a = p.Anns;
    // A parameter defines only some of the labels, so the rest must be emptied first.
    for (auto& l : a) l = TMeasAnnLabel{};
    auto def = [&](int n, const std::string& text, int view, int layer = 1, bool yellow = false) {
        TMeasAnnLabel& l = a.at(static_cast<size_t>(n - 1));
        l.Defined = true;
        l.Text = text;
        l.View = view;
        l.Layer = layer;
        l.Yellow = yellow;
    };
    auto T = [&](const char* key) { return Text(st, key); };
    const int n = p.ParamsNumber();
    // An even parameter number is marked plus, an odd one minus, which lets paired cases share
    // their labels. A number inserted into an enumeration would therefore swap the signs of those
    // after it. The overshoots do not use this sign and compare the number itself.
    const std::string sign = (n % 2 == 0) ? " + " : " - ";
    // Every parameter has its case: a new one is named by the compiler until its marks are written here.
    switch (static_cast<TParamGroup>(p.ParamsGroup())) {
        case tpgXParams:
            switch (static_cast<TXParam>(n)) {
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
                case xpPeriod:
                case xpFrequency:
                case xpPosWidth:
                case xpNegWidth:
                case xpRiseTime:
                case xpFallTime:
                case xpBurstWidth:
                case xpCycles:
                    def(1, T("an_L_Cross"), 0);
                    def(2, T("an_R_Cross"), 1);
                    break;
            }
            break;
        case tpgYParams:
            switch (static_cast<TYParam>(n)) {
                case ypMax: def(1, T("Max"), 4); break;
                case ypMin: def(1, T("Min"), 4); break;
                case ypTop: def(1, T("an_Top"), 4); break;
                case ypBase: def(1, T("an_Base"), 4); break;
                case ypPeakPeak:
                    def(1, T("Max"), 4);
                    def(2, T("Min"), 4);
                    break;
                case ypAmplitude:
                    def(1, T("an_Top"), 4);
                    def(2, T("an_Base"), 4);
                    break;
                case ypMiddle: def(1, T("Middle"), 4); break;
                case ypMean: def(1, T("Mean"), 4); break;
                case ypCycleMean: def(1, T("CycleMean"), 5); break;
                case ypDcRMS: def(1, T("dcRMS"), 4); break;
                case ypCycleDcRMS: def(1, T("CycleDcRMS"), 5); break;
                case ypAcRMS: def(1, T("acRMS"), 4); break;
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
            }
            break;
        case tpgDualSignDelay:
            switch (static_cast<TDelayParam>(n)) {
                case dpDelay1R1R:
                case dpDelay1R1F:
                case dpDelay1F1R:
                case dpDelay1F1F:
                case dpDelay1RnR:
                case dpDelay1RnF:
                case dpDelay1FnR:
                case dpDelay1FnF:
                    def(1, T("an_L_Cross"), 0);
                    // The second crossing lies on the second source, hence layer 2.
                    def(2, T("an_R_Cross"), 1, 2);
                    break;
            }
            break;
        case tpgDualSignPhase:
            switch (static_cast<TPhaseParam>(n)) {
                case phDegree:
                case phRadian:
                case phPercent:
                    def(1, T("an_L_Cross"), 0);
                    def(2, T("an_R_Cross"), 1, 2);
                    def(3, T("an_Cross2"), 0, 2);
                    break;
            }
            break;
        case tpgDualSignGain:
            switch (static_cast<TGainParam>(n)) {
                case gpGain:
                case gpGainDb:
                    def(1, T("an_Top1"), 4);
                    def(2, T("an_Base1"), 4);
                    def(3, T("an_Top2"), 4, 2);
                    def(4, T("an_Base2"), 4, 2);
                    break;
            }
            break;
        case tpgFFTFreq:
            switch (static_cast<TFFTFreqParam>(n)) {
                case ffFreq:
                    def(1, T("anPeakL_Ques"), 1);
                    def(3, T("F1"), 0, 1, true);
                    break;
                case ffDeltaFreq:
                    def(1, T("anPeakL_Ques"), 1);
                    def(3, T("F1"), 0, 1, true);
                    def(2, T("anPeakR_Ques"), 1);
                    break;
            }
            break;
        case tpgFFTMagn:
            switch (static_cast<TFFTMagnParam>(n)) {
                case fmMagn:
                    def(3, T("F1"), 0, 1, true);
                    def(1, T("anPeakL_Ques"), 1);
                    break;
                case fmDeltaMagn:
                    def(3, T("F1"), 0, 1, true);
                    def(1, T("anPeakL_Ques"), 1);
                    def(2, T("anPeakR_Ques"), 1);
                    break;
                case fmTHD: def(3, T("F1"), 0, 1, true); break;
            }
            break;
    }
}

// The measured value of slot k is stored and fed into its statistics.
void AddNextMeasure(TAnalysisTier& st, int k, const std::string& unit, double value) {
    // The statistics are created with the first value, using the mode and coefficient set at that
    // moment. Later changes of those settings arrive through ApplyStatModeToAllSlots.
    TParameterOfMeas& p = Slot(st, k);
    if (!p.StatOfParam())
        p.CreateStatisticForParameter(k, MeasParamRowName(st, k), StatModeSetting(st), StatCoefficientSetting(st));
    p.AddNextMeasure(unit, value);
}

bool RowDefinitionShown(const TAnalysisTier& st, int k) {
    return Slot(st, k).Istoch() == GetMeasDisplaySource(st) && ValueOr(M(st).H.View, true);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
std::string MeasParamRowName(const TAnalysisTier& st, int k) {
    // With sources A and B, delay and phase give "name  A-B", gain gives "name  B / A" because the
    // second source is named as the numerator, and the other groups give "name (A)".
    const TParameterOfMeas& p = Slot(st, k);
    std::string r = Text(st, p.ParamNameKey());
    const std::string s1 = SourceName(st, p.Istoch());
    switch (p.ParamsGroup()) {
        case tpgDualSignDelay:
        case tpgDualSignPhase: return r + "  " + s1 + "-" + SourceName(st, p.Istoch2());
        case tpgDualSignGain: return r + "  " + SourceName(st, p.Istoch2()) + " / " + s1;
        default: return r + " (" + s1 + ")";
    }
}

std::string MeasParamNamesList(const TAnalysisTier& st) {
    if (!MeasOn(st)) return {};
    std::string r;
    for (int k = 0; k < M(st).Count; ++k) {
        if (k) r += ",";
        r += "\"" + MeasParamRowName(st, k) + "\"";
    }
    return r;
}

int GetMeasDisplayMode(const TAnalysisTier& st) { return DisplayMode(st); }
int GetMeasDisplaySource(const TAnalysisTier& st) { return ValueOr(M(st).H.DisplSrc, 0); }
int GetFreqMeterParam(const TAnalysisTier& st) { return ValueOr(M(st).H.FMeterParam, 0); }
bool MeasSlotsFull(const TAnalysisTier& st) { return M(st).Count == kMeasSlotCount; }

// The second source is not compared, so the same delay on the same first source counts as a
// duplicate even if its second source differs.
bool IsMeasuredAlready(const TAnalysisTier& st, int group, int number, int source) {
    const TMeasState& m = M(st);
    for (int k = 0; k < m.Count; ++k) {
        const TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
        if (p.ParamsGroup() == group && p.ParamsNumber() == number && p.Istoch() == source) return true;
    }
    return false;
}

// For an enabled source with measuring on, exactly one of this and IsSpectrumMeasurable is true;
// whether the signal is a magnitude decides which.
bool IsTimeMeasurable(const TAnalysisTier& st, int sn) {
    return SourceEnabled(st, sn) && MeasOn(st) && !Sig(st, sn).IsModule();
}

bool IsSpectrumMeasurable(const TAnalysisTier& st, int sn) {
    return SourceEnabled(st, sn) && MeasOn(st) && Sig(st, sn).IsModule();
}

bool SourceHasJitterParameter(const TAnalysisTier& st, int sn) {
    const TMeasState& m = M(st);
    const auto& closing = st.Instrument.Hooks.IsMainWindowClosing;
    if (!MeasOn(st) || (closing && closing())) return false;
    for (int k = 0; k < m.Count; ++k) {
        const TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
        if (p.Istoch() == sn && IsJitterParam(p.ParamsGroup(), p.ParamsNumber())) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
void AddMeasParameter(TAnalysisTier& st, int source, int group, int number) {
    TMeasState& m = M(st);
    if (IsMeasuredAlready(st, group, number, source)) return;
    // When the list is full, the oldest parameter gives way. It goes through UncheckMeasParameter
    // so that its check box is cleared too, without opening an undo step of its own; the assertion
    // then makes sure that a place really became free.
    if (m.Count == kMeasSlotCount) UncheckMeasParameter(st, 0, false);
    ZS_ASSERT(m.Count < kMeasSlotCount, "Parameters OVERFLOW");
    const int k = m.Count;
    // The second source is read from the setting now and handed to the new slot; without that
    // setting it is channel 2.
    const int source2 = ValueOr(SH(st, source).Source2, static_cast<int>(snCh2));
    m.Slots[static_cast<size_t>(k)] =
        std::make_unique<TParameterOfMeas>(source, number, static_cast<TParamGroup>(group), source2);
    ++m.Count;
    // The first four slots have limit settings; the new parameter must not inherit those of an
    // earlier one in the same slot.
    if (k < 4) CallHook(m.Hooks.ResetLimitSlot, k);
    m.ListChanged = true;
    // Tells a recount that is between two parts that its slot index may no longer fit the list.
    ++m.ListGeneration;
    SetMeasAnnotation(st, k);
    CallHook(m.Hooks.RefreshHisticonMeasLists);
}

void RemoveMeasParameter(TAnalysisTier& st, int source, int group, int number) {
    TMeasState& m = M(st);
    int k = -1;
    for (int i = 0; i < m.Count && k < 0; ++i) {
        const TParameterOfMeas& p = *m.Slots[static_cast<size_t>(i)];
        if (p.Istoch() == source && p.ParamsGroup() == group && p.ParamsNumber() == number) k = i;
    }
    if (k < 0) {
        // While all settings are being reapplied, a check box may be cleared whose parameter is
        // not in the list; at other times that is a program error.
        if (st.Env().ReapplyAllSettings) return;
        ZS_FAIL("Parameter is ABSENT");
    }
    m.Slots[static_cast<size_t>(k)].reset();
    // Closes the gap in ascending order, so that each slot moves into a place already emptied,
    // taking its limit settings and statistics number along. Removing slot 1 of 4 moves 2 to 1 and
    // 3 to 2. The limit condition looks at the target, so the hook can be called with 4 as its
    // origin.
    for (int j = k + 1; j < m.Count; ++j) {
        m.Slots[static_cast<size_t>(j - 1)] = std::move(m.Slots[static_cast<size_t>(j)]);
        if (j - 1 < 4) CallHook(m.Hooks.MoveLimitSlot, j, j - 1);
        if (TStatH* stat = m.Slots[static_cast<size_t>(j - 1)]->StatOfParam()) stat->SetNumberOfMeasures(j - 1);
    }
    --m.Count;
    m.Slots[static_cast<size_t>(m.Count)].reset();
    CallHook(m.Hooks.RefreshLimitMenu);
    AnnotatedParamRemoved(st, k);
    m.ListChanged = true;
    ++m.ListGeneration;
    CallHook(m.Hooks.RefreshHisticonMeasLists);
}

void UncheckMeasParameter(TAnalysisTier& st, int slot, bool newUndoStep) {
    // The reference dies with the slot during the removal, so only plain numbers are passed on and
    // p must not be used afterwards. Callers that have already opened an undo step pass false. A
    // source without a check list for the group has its parameter removed directly.
    const TParameterOfMeas& p = Slot(st, slot);
    if (newUndoStep) st.Undo().StartPutting();
    TCheckSwApplHandler* list = SH(st, p.Istoch()).Lists[p.ParamsGroup()];
    if (list)
        list->SetValueOfCheckBoxVarFromProgram(p.ParamsNumber(), false);
    else
        RemoveMeasParameter(st, p.Istoch(), p.ParamsGroup(), p.ParamsNumber());
}

void RemoveAllMeasParameters(TAnalysisTier& st) {
    st.Undo().StartPutting();
    // Going from the last slot down, no removal shifts a slot still to be visited. All of them
    // share one undo step.
    for (int k = M(st).Count - 1; k >= 0; --k) UncheckMeasParameter(st, k, false);
}

// ---------------------------------------------------------------------------------------------------
namespace {

using TClock = std::chrono::steady_clock;

// The points of a level histogram counted in one part of a recount.
constexpr int32_t kHistogramPartPoints = 8192;

// The values 0..6 index RecountPhaseCost, and spEnd + 1 = 7 is its entry for work outside a
// source. That fills all 8 entries, so a further phase needs a larger array.
enum TSourcePhase : int { spBegin, spWhole, spLevels, spMargins, spDefinition, spParameters, spEnd };

void BeginSourceParameters(TAnalysisTier& st, int sn) {
    TMeasState& m = M(st);
    CallHook(m.Hooks.OpenMeasurePage);
    // The rows must exist before values are written, because SetTableCell silently drops a value
    // without a row.
    if (m.Table.AllLinesWasDestroyed) FillMeasResultTable(st);
    m.JitterAddSignal.at(static_cast<size_t>(sn)) = true;
}

// Measures slot k when it is one of the source's (and does not wait for its other source).
void ComputeSlotOfSource(TAnalysisTier& st, int sn, int k, bool all) {
    TMeasState& m = M(st);
    TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
    // Example: a delay between sources 0 and 1, both due in this round. While source 0 is
    // recounted, bit 1 of PendingRecount is still set and the slot is skipped; at source 1 both
    // bits are clear and it is measured once. With `all` set, neither ownership nor waiting
    // counts.
    const bool twoSources = IsTwoSourceGroup(p.ParamsGroup());
    const bool mine = all || p.Istoch() == sn || (twoSources && p.Istoch2() == sn);
    if (!mine) return;
    // Its other source is recounted later in this step: measured then.
    if (!all && twoSources && (m.PendingRecount >> (p.Istoch() == sn ? p.Istoch2() : p.Istoch()) & 1u)) return;
    double value;
    std::string unit;
    CalcMeasParameter(st, k, value, unit);
    AddNextMeasure(st, k, unit, value);
    SetTableCell(m, k + 1, 1, FormatMeasValue(st, value) + unit);
    // The statistics exist here because AddNextMeasure has just made or used them. The tenth value
    // makes a limit possible, and the flag keeps the menu from being refreshed at every later
    // value.
    if (!p.LimitPossible() && p.StatOfParam()->n() >= 10) {
        p.SetLimitPossible(true);
        CallHook(m.Hooks.RefreshLimitMenu);
    }
    if (DisplayMode(st) == mdStatistic) WriteMeasStatisticsRow(st, k);
}

// One part of source sn's recount at level j.Level; true when the source's recount is done.
bool RecountSourcePart(TAnalysisTier& st, int sn, TMeasRecountJob& j) {
    TMeasState& m = M(st);
    TMeasSourceLevels& lv = m.Levels.at(static_cast<size_t>(sn));
    TSignalObj& sig = Sig(st, sn);
    // A source switched off between two parts ends its recount.
    if (j.Phase != spBegin && j.Phase != spEnd && !SourceEnabled(st, sn)) j.Phase = spEnd;
    // Level is the depth of the recount: 3 starts with a histogram of the whole record, 2 and
    // above count Top and Base, 1 and above the thresholds, and every level counts the margins of
    // a time signal. Level 1 thus goes from spBegin straight to spLevels and leaves Top and Base
    // as they are.
    switch (j.Phase) {
        case spBegin: {
            TMeasSourceHandlers& h = SH(st, sn);
            // The spectrum lists ought to be disabled exactly when the spectrum is not measurable,
            // so equality of the two means that their state is out of date.
            if (sn >= snF1 && h.Lists[tpgFFTFreq] && h.Lists[tpgFFTFreq]->Disabled() == IsSpectrumMeasurable(st, sn))
                UpdateMeasSourceEnabling(st, sn);
            if (m.Hooks.SourceScalesChanged && m.Hooks.SourceScalesChanged(sn)) {
                // Their texts are in the signal's units.
                for (TAppleHandler* c :
                     std::initializer_list<TAppleHandler*>{h.Base, h.Top, h.LeftMarker, h.RightMarker, h.Thresh,
                                                           h.QuantaThresh[0], h.QuantaThresh[1], h.QuantaThresh[2]})
                    if (c) c->UpdateAllSwitchers();
            }
            if (!SourceEnabled(st, sn)) {
                j.Phase = spEnd;
                return false;
            }
            // Without valid levels there is nothing to derive thresholds from, so any depth is
            // raised to 3. The flag goes up before counting starts: if the source is switched off
            // halfway through the histogram, it stays set and the next recount begins with the
            // whole record again.
            if (j.Level == 3) lv.LevelsNotFound = true;
            if (lv.LevelsNotFound) j.Level = 3;
            if (j.Level == 3) {
                lv.Whole.fill(0);
                j.Point = 0;
                j.Counted = 0;
                j.Phase = spWhole;
            } else {
                j.Phase = spLevels;
            }
            return false;
        }
        case spWhole: {
            const int32_t end = sig.KolPointsZoom();
            // A record of 20000 points takes three parts, starting at 0, 8192 and 16384; the last
            // part's upper bound lies beyond the end. If no point was counted in any of them, the
            // source goes straight to spEnd and its slots keep their previous results.
            j.Counted += AddToLevelHistogram(lv.Whole, sig, j.Point, j.Point + kHistogramPartPoints - 1);
            j.Point += kHistogramPartPoints;
            if (j.Point < end) return false;
            lv.LevelsNotFound = j.Counted == 0;
            j.Phase = lv.LevelsNotFound ? spEnd : spLevels;
            return false;
        }
        case spLevels: {
            // While the levels are counted and the parameters measured, the settings they write back do not
            // show the definition lines (the recount shows them itself).
            const TScopedValue<int> part(m.RecountInProgress, m.RecountInProgress + 1);
            if (j.Level >= 2) CountGlobalTopBase(st, sn);
            if (j.Level >= 1) CountThresholds(st, sn);
            // A spectrum skips the margins and the definition lines. Slot -1 marks that
            // BeginSourceParameters has yet to run.
            if (sig.Spectrum()) {
                j.Phase = spParameters;
                j.Slot = -1;
                return false;
            }
            CountMargins(st, sn);
            lv.Margins.fill(0);
            j.Point = m.Define.CountedMargins(sn, mmlrLeft);
            j.Counted = 0;
            j.Phase = spMargins;
            return false;
        }
        case spMargins: {
            const int32_t right = m.Define.CountedMargins(sn, mmlrRight);
            // The right margin is included. Margins 1000 and 10000 give the parts 1000..9191 and
            // 9192..10000, after which Point is 10001 and the count is finished. A right margin
            // left of the left one ends after a single part.
            const int32_t to = std::min(right, j.Point + kHistogramPartPoints - 1);
            j.Counted += AddToLevelHistogram(lv.Margins, sig, j.Point, to);
            j.Point = to + 1;
            if (j.Point <= right && j.Point < sig.KolPointsZoom()) return false;
            FinishBetweenMargins(st, sn, j.Counted);
            j.Phase = spDefinition;
            return false;
        }
        case spDefinition: {
            const TScopedValue<int> part(m.RecountInProgress, m.RecountInProgress + 1);
            if (sn == GetMeasDisplaySource(st)) ShowMeasDefinition(st, sn);
            j.Phase = spParameters;
            j.Slot = -1;
            return false;
        }
        case spParameters: {
            const TScopedValue<int> part(m.RecountInProgress, m.RecountInProgress + 1);
            if (j.Slot < 0) {
                BeginSourceParameters(st, sn);
                j.Slot = 0;
                // The slot index is only meaningful for the list as it is now, so its generation
                // is remembered with it.
                j.ListGeneration = m.ListGeneration;
            }
            // A slot added or taken away meanwhile: the rest waits for the next recount.
            if (j.ListGeneration != m.ListGeneration) j.Slot = m.Count;
            // One slot a part.
            if (j.Slot < m.Count) ComputeSlotOfSource(st, sn, j.Slot++, false);
            if (j.Slot < m.Count) return false;
            j.Phase = spEnd;
            return false;
        }
        default: break;
    }
    // Reached also when the source was off or had no levels, so it is not taken up again until
    // something changes. A recount dropped because measuring went off does not get here, and its
    // flags wait for the next one.
    sig.SetMeasureIsOld(false);
    m.Define.ClearChangedFlags(sn);
    return true;
}

// The levels of each source in a round of the recount (-1: not recounted); false: the round is left out.
bool RoundLevels(TAnalysisTier& st, int round, std::array<int, kMeasSourceCount>& levels) {
    TMeasState& m = M(st);
    for (int s = 0; s < kMeasSourceCount; ++s) {
        int& level = levels[static_cast<size_t>(s)];
        level = -1;
        if (!SourceEnabled(st, s)) continue;
        // The levels are worked out when a round begins, after the earlier rounds have cleared the
        // flags of what they recounted. A source done in round 0 or 1 is therefore left alone by
        // the later ones, unless it has changed again.
        switch (round) {
            case 0: level = 3; break;
            case 1: level = Sig(st, s).MeasureIsOld() ? 3 : -1; break;
            default:
                // A recount clears all three changed flags, so it must be deep enough for every flag that
                // is set: the Top/Base recount includes the thresholds, and every recount includes the
                // margins.
                if (m.Define.TopBottomChanged(s))
                    level = 2;
                else if (m.Define.ThresholdsChanged(s))
                    level = 1;
                else if (m.Define.MarginsChanged(s))
                    level = 0;
        }
    }
    if (round == 0) return m.RecountAllRequest;
    // New records are followed in permanent mode only, while changed definitions in round 2 are
    // recounted in either mode.
    if (round == 1) return ValueOr(m.H.Mode, static_cast<int>(mmPermanent)) == mmPermanent;
    return true;
}

// One part of the recount; true when it is done.
bool RecountPart(TAnalysisTier& st, TMeasRecountJob& j) {
    TMeasState& m = M(st);
    if (j.Round == 3) {
        // The limit test runs once, after all sources, and only if at least one of them was gone
        // through.
        if (j.Recounted && LimitTestOn(st)) CallHook(m.Hooks.RunLimitTest);
        return true;
    }
    if (j.Source < 0) {
        if (!RoundLevels(st, j.Round, j.Levels)) {
            ++j.Round;
            return false;
        }
        m.PendingRecount = 0;
        // One bit per source due in this round: sources 0 and 2 give 5.
        for (int s = 0; s < kMeasSourceCount; ++s)
            if (j.Levels[static_cast<size_t>(s)] >= 0) m.PendingRecount |= static_cast<uint16_t>(1u << s);
        j.Source = 0;
        j.Phase = spBegin;
    }
    while (j.Source < kMeasSourceCount && j.Levels[static_cast<size_t>(j.Source)] < 0) ++j.Source;
    if (j.Source < kMeasSourceCount) {
        if (j.Phase == spBegin) {
            // The source's own bit goes down before its parts run, so that its two-source slots
            // wait for the other source alone.
            m.PendingRecount &= static_cast<uint16_t>(~(1u << j.Source));
            j.Level = j.Levels[static_cast<size_t>(j.Source)];
        }
        if (!RecountSourcePart(st, j.Source, j)) return false;
        j.Recounted = true;
        ++j.Source;
        j.Phase = spBegin;
        return false;
    }
    m.PendingRecount = 0;
    // The request is withdrawn only when the round is complete; if measuring is switched off
    // before that, it still stands.
    if (j.Round == 0) m.RecountAllRequest = false;
    ++j.Round;
    j.Source = -1;
    return false;
}

// What the next part of the recount cost last time (decaying slowly from its highest): each phase, and
// each slot of the parameters.
TClock::duration& NextPartCost(TMeasState& m, const TMeasRecountJob& j) {
    // The first part of the parameters still has slot -1, so its time, which includes opening the
    // page and measuring slot 0, is kept under the phase. From slot 1 on each slot has its own
    // entry.
    const bool inSource = j.Round < 3 && j.Source >= 0 && j.Source < kMeasSourceCount;
    if (inSource && j.Phase == spParameters && j.Slot >= 0 && j.Slot < kMeasSlotCount)
        return m.RecountSlotCost[static_cast<size_t>(j.Slot)];
    return m.RecountPhaseCost[static_cast<size_t>(inSource ? j.Phase : spEnd + 1)];
}

// Goes on with the recount until it is done, or until the next part, costing half as much again as it
// did last time, would end past `until`; true when done. A recount going on takes one part at least,
// so that it ends whatever its parts cost.
bool RunRecountParts(TAnalysisTier& st, TClock::time_point until, bool goingOn) {
    TMeasState& m = M(st);
    TMeasRecountJob& j = m.Recount;
    const bool bounded = until != TClock::time_point::max();
    for (bool first = true;; first = false) {
        if (j.Finished) break;
        if (!MeasOn(st)) {
            // Switched off meanwhile: nothing more is measured.
            m.PendingRecount = 0;
            break;
        }
        // The entry is chosen before the part runs, because RecountPart moves the job on and the
        // time belongs to the part just done.
        TClock::duration& cost = NextPartCost(m, j);
        const TClock::time_point start = TClock::now();
        // A part that last cost 4 ms needs 6 ms left before `until`; with 5 ms left the job stays
        // where it is and the next call goes on with it. An unknown cost is 0, so such a part
        // starts whenever time is left.
        if (bounded && !(first && goingOn) && start + cost + cost / 2 > until) return false;
        const bool done = RecountPart(st, j);
        const TClock::time_point end = TClock::now();
        // A slower part raises the estimate at once, a faster one lowers it by an eighth at most:
        // after 8 ms, a part of 1 ms leaves 7 ms.
        cost = std::max(end - start, cost - cost / 8);
        if (done) {
            if (bounded && end >= until) {
                // The job stays active, so the next call finds it, runs no further part and
                // returns true.
                j.Finished = true;
                return false;
            }
            break;
        }
    }
    // A fresh job also clears Active, whether the recount was completed or dropped.
    j = TMeasRecountJob{};
    return true;
}

}  // namespace

bool RecalcMeasurementsAfterAcquisition(TAnalysisTier& st, std::chrono::steady_clock::time_point until) {
    TMeasRecountJob& j = M(st).Recount;
    if (j.Active) {
        // A recount left unfinished by a step goes on: a bounded call is that step's pass going on, an
        // unbounded one ends it before its own.
        if (!RunRecountParts(st, until, true)) return false;
        // A bounded call that has just finished the old pass must not begin another. False always
        // means that the job is still active and the caller has to call again.
        if (until != TClock::time_point::max()) return true;
    }
    if (!MeasOn(st)) return true;
    j = TMeasRecountJob{};
    j.Active = true;
    return RunRecountParts(st, until, false);
}

void RecountSourceMeasurements(TAnalysisTier& st, int sn, int level) {
    // Uses a job of its own and runs it to the end at once, leaving a recount in parts where it
    // stands. PendingRecount is shared, though: a two-source slot whose other source is still due
    // there is skipped here.
    TMeasRecountJob j;
    j.Level = level;
    while (!RecountSourcePart(st, sn, j)) {}
}

void ComputeSourceParameters(TAnalysisTier& st, int sn, bool all) {
    // Measures from the levels as they are, without recounting them; `all` takes the slots of
    // every source.
    TMeasState& m = M(st);
    BeginSourceParameters(st, sn);
    for (int k = 0; k < m.Count; ++k) ComputeSlotOfSource(st, sn, k, all);
}

// ---------------------------------------------------------------------------------------------------
void BuildMeasTableHeader(TAnalysisTier& st, bool statistic, bool limit) {
    TMeasResultTable& t = M(st).Table;
    if (!statistic) {
        t.SetAllHots("Columns=2");
        t.SetColumnWidths("155,100");
    } else {
        const std::string p = kPilcrow;
        // The titles follow the column numbers written elsewhere: 1 current, 2 count, 3 and 4
        // tested and failures or minimum and maximum, 5 mean, 6 deviation. The first width, 155,
        // is for the names in column 0. A change of order must be made in WriteMeasStatisticsRow
        // as well.
        std::string hots = p + Text(st, "SpCurrent") + p + Text(st, "TotalWfms") + p;
        hots += limit ? Text(st, "TestedWfms") + p + Text(st, "Failures")
                      : Text(st, "SpMinimum") + p + Text(st, "SpMaximum");
        hots += p + Text(st, "SpMean") + p + Text(st, "StdDeviation");
        t.SetAllHots(hots);
        t.SetColumnWidths("155,100,100,100,100,100,100");
    }
    CallHook(M(st).Hooks.RebuildMeasurePage);
}

void FillMeasResultTable(TAnalysisTier& st) {
    TMeasState& m = M(st);
    // Returning here leaves AllLinesWasDestroyed as it was, so a table still to be built is filled
    // at a later use.
    if (!MeasOn(st) || IsReloadingSettings(st)) return;
    CallHook(m.Hooks.OpenMeasurePage);
    m.Table.Opened = true;
    BuildMeasTableHeader(st, DisplayMode(st) == mdStatistic, LimitTestOn(st));
    m.Table.SetRowCount(m.Count + 1);
    for (int k = 0; k < m.Count; ++k) {
        // The rows follow the slots; their values come with the next recount.
        for (int c = 1; c < m.Table.ColumnCount(); ++c) m.Table.SetCell(k + 1, c, std::string());
        m.Table.SetCell(k + 1, 0, MeasParamRowName(st, k));
        m.Table.SetRowColorBits(k + 1, SignalColorBits(Slot(st, k).Istoch(), false, true));
    }
    // The header has already caused one redraw, but before the rows were filled; this one shows
    // them.
    CallHook(m.Hooks.RebuildMeasurePage);
    m.Table.AllLinesWasDestroyed = false;
    m.ListChanged = false;
}

void WriteMeasStatisticsRow(TAnalysisTier& st, int k) {
    TMeasState& m = M(st);
    const TParameterOfMeas& p = Slot(st, k);
    const TStatH* stat = p.StatOfParam();
    const int row = k + 1;
    const int64_t n = stat ? stat->n() : 0;
    const std::string na = "N / A";
    // Without a current result, a slot that has statistics keeps its row as last written; only one
    // that never had a value gets the zero and the placeholders.
    if (p.Resultat() != NoPointValue) {
        const std::string& unit = p.Razmernostj();
        auto fmt = [&](double v) { return FormatMeasValue(st, v) + unit; };
        SetTableCell(m, row, 2, FormatDot("%5d", static_cast<int>(n)));
        if (!LimitTestOn(st)) {
            SetTableCell(m, row, 3, n ? fmt(stat->Min()) : std::string());
            SetTableCell(m, row, 4, n ? fmt(stat->Max()) : std::string());
        } else if (!(k < 4 && LimitSlotActive(st, k))) {
            SetTableCell(m, row, 3, na);
            SetTableCell(m, row, 4, na);
        }
        SetTableCell(m, row, 5, n ? fmt(stat->M()) : std::string());
        // One value has no deviation, so the text for an undefined value stands there; with no
        // value the cell is empty.
        SetTableCell(m, row, 6, n == 1 ? Text(st, "Undefined") : n ? fmt(stat->D()) : std::string());
    } else if (n == 0) {
        SetTableCell(m, row, 2, "0");
        for (int c = 3; c <= 6; ++c) SetTableCell(m, row, c, na);
    }
}

void MeasurePageClosedByUser(TAnalysisTier& st) {
    TMeasState& m = M(st);
    m.Table.Opened = false;
    m.Table.AllLinesWasDestroyed = true;
    if (!m.H.Display) return;
    // The flag has to be up while the setting changes, as that is when it is read to keep the page
    // from being closed a second time.
    m.PageClosedByUser = true;
    m.H.Display->ChangeValueFromProgram(mdOff);
    m.PageClosedByUser = false;
}

std::vector<TMeasPopupItem> MeasPopupMenu(TAnalysisTier& st, int row) {
    TMeasState& m = M(st);
    if (row < 0 || row >= m.Count) return {};
    // ExecuteMeasPopupItem acts on this row. It is a slot index, not a table row, so the first
    // parameter is 0.
    m.PopupRow = row;
    const bool annotated = m.AnnotatedSlot == row;
    const bool shown = RowDefinitionShown(st, row);
    auto T = [&](const char* key) { return Text(st, key); };
    return {
        {MeasParamRowName(st, row), "AllVisible", shown && annotated, true, true},
        {"-", "", false, true, false},
        {T("pumpSetAnnotation"), "Annot", annotated, !annotated, false},
        {T("pumpDelAnnotations"), "DelAnnot", false, annotated, false},
        {T("pumpViewDefParams"), "DefParam", shown, !shown, false},
        {T("pumpUnViewDefPars"), "DelDefParam", false, shown, false},
        {T("pumpRemoveParam"), "Remove", false, true, false},
        {T("pumpRemoveAll"), "RemoveAll", false, true, false},
    };
}

void ExecuteMeasPopupItem(TAnalysisTier& st, const std::string& name) {
    TMeasState& m = M(st);
    const int row = m.PopupRow;
    // The list may have become shorter since the menu was opened.
    if (row < 0 || row >= m.Count) return;
    auto viewDefinition = [&] {
        if (RowDefinitionShown(st, row)) return;
        st.Undo().StartPutting();
        if (m.H.View) m.H.View->ChangeValueFromProgram(true);
        if (m.H.DisplSrc) m.H.DisplSrc->ChangeValueFromProgram(Slot(st, row).Istoch());
    };
    if (name == "AllVisible") {
        viewDefinition();
        SetMeasAnnotation(st, row);
    } else if (name == "Annot") {
        SetMeasAnnotation(st, row);
    } else if (name == "DelAnnot") {
        // No parameter is removed: given the annotated slot itself, the call merely drops the
        // annotation and shifts nothing.
        if (m.AnnotatedSlot >= 0) AnnotatedParamRemoved(st, m.AnnotatedSlot);
    } else if (name == "DefParam") {
        viewDefinition();
    } else if (name == "DelDefParam") {
        st.Undo().StartPutting();
        if (m.H.View) m.H.View->ChangeValueFromProgram(false);
    } else if (name == "Remove") {
        UncheckMeasParameter(st, row, true);
    } else if (name == "RemoveAll") {
        RemoveAllMeasParameters(st);
    }
}

// ---------------------------------------------------------------------------------------------------
void ResetMeasStatisticsOfSource(TAnalysisTier& st, int sn) {
    TMeasState& m = M(st);
    // The jitter histograms are reset whichever source is asked for. The slots are chosen by their
    // first source, so a delay is not reset through its second one.
    CallHook(m.Hooks.ResetJitterHistograms);
    for (int k = 0; k < m.Count; ++k) {
        TParameterOfMeas& p = *m.Slots[static_cast<size_t>(k)];
        if (sn != kMeasAllSources && p.Istoch() != sn) continue;
        // Ten new values are needed before a limit is possible again.
        p.SetLimitPossible(false);
        if (p.StatOfParam()) p.StatOfParam()->NewStat();
    }
}

void ClearAllMeasStatistics(TAnalysisTier& st) {
    CallHook(M(st).Hooks.ClearHisticonHistories);
    ResetMeasStatisticsOfSource(st, kMeasAllSources);
}

void ApplyStatModeToAllSlots(TAnalysisTier& st) {
    TMeasState& m = M(st);
    for (int k = 0; k < m.Count; ++k)
        m.Slots[static_cast<size_t>(k)]->SetModeForStatOfParam(StatModeSetting(st), StatCoefficientSetting(st));
}

// ---------------------------------------------------------------------------------------------------
void SetMeasAnnotation(TAnalysisTier& st, int k) {
    TMeasState& m = M(st);
    // Choosing the annotated slot again does nothing. Otherwise the labels are only defined here;
    // ShowMeasAnnotation hands them to the screen.
    if (k == m.AnnotatedSlot && m.AnnotationKindMeasure) return;
    CallHook(m.Hooks.ClearAnnotations);
    m.AnnotatedSlot = k;
    m.AnnotationKindMeasure = true;
    DefineMeasAnnLabels(st, k);
}

void ShowMeasAnnotation(TAnalysisTier& st) {
    TMeasState& m = M(st);
    m.AnnotationKindMeasure = true;
    if (m.AnnotatedSlot >= 0 && m.AnnotatedSlot < m.Count) {
        TParameterOfMeas& p = Slot(st, m.AnnotatedSlot);
        for (auto& l : p.Anns) l.On = p.Resultat() != NoPointValue;
        CallHook(m.Hooks.ShowAnnLabels, p.Anns, p.Istoch(), p.Istoch2());
    } else {
        CallHook(m.Hooks.ClearAnnotations);
    }
}

void RefreshMeasAnnotation(TAnalysisTier& st) {
    TMeasState& m = M(st);
    if (!MeasOn(st) || m.AnnotatedSlot < 0 || m.AnnotatedSlot >= m.Count) return;
    const int k = m.AnnotatedSlot;
    // Forgetting the slot first gets past the early return in SetMeasAnnotation, so that the
    // labels are defined anew.
    m.AnnotatedSlot = -1;
    SetMeasAnnotation(st, k);
}

void AnnotatedParamRemoved(TAnalysisTier& st, int k) {
    TMeasState& m = M(st);
    // With slot 5 annotated, removing slot 2 makes it 4 and removing slot 7 leaves it at 5, so the
    // annotation stays with its parameter.
    if (m.AnnotatedSlot == k) {
        m.AnnotatedSlot = -1;
        CallHook(m.Hooks.ClearAnnotations);
    } else if (m.AnnotatedSlot > k) {
        --m.AnnotatedSlot;
    }
}

void ShowMeasDefinition(TAnalysisTier& st, int sn) {
    TMeasState& m = M(st);
    if (sn != GetMeasDisplaySource(st)) return;
    // An empty hook counts as not visible. This case takes the lines away, while the conditions
    // below merely leave them as they are.
    if (!(m.Hooks.IsMeasMarkerVisibleOnScreen && m.Hooks.IsMeasMarkerVisibleOnScreen())) {
        RemoveMeasDefinitionLayer(st);
        return;
    }
    const TSignalObj& sig = Sig(st, sn);
    const auto& shown = st.Signal.Hooks.IsSourceShownOnScreen;
    if (!MeasOn(st) || !ValueOr(m.H.View, true) || !(shown && shown(sn))) return;
    const TMeasSourceHandlers& h = SH(st, sn);
    if (sig.IsModule()) {
        int level = -1, left = -1, right = -1;
        if (ValueOr(h.FFTMethod, static_cast<int>(mfHarmonic)) == mfPeak) {
            const double db = ValueOr(h.PeakLevel, -20.0);
            // The level is set in decibels, but the vertical position needs the signal's own unit,
            // so a linear scale converts it first.
            level = YQuant(sig, sig.LogarithmicYScale() ? db : DbToAmplitude(db));
        } else {
            left = ValueOr(h.FFTLeft, 0);
            right = ValueOr(h.FFTRight, 4000);
        }
        CallHook(m.Hooks.PaintFftMeasParams, sn, level, left, right);
    } else {
        TMeasDefinitionLines lines;
        if (ValueOr(h.MargMode, static_cast<int>(mgMarker)) == mgMarker) {
            lines.LeftX = ValueOr(h.LeftMarker, 0);
            lines.RightX = ValueOr(h.RightMarker, 4000);
        } else {
            // Slope margins are point indexes and must be turned into screen quanta; marker
            // margins are used as they are set.
            lines.LeftX = RoundToInt(sig.GetX_Quantum_for_PointOfSignal(m.Define.CountedMargins(sn, mmlrLeft)));
            lines.RightX = RoundToInt(sig.GetX_Quantum_for_PointOfSignal(m.Define.CountedMargins(sn, mmlrRight)));
        }
        lines.TopY = ValueOr(h.Top, 768);
        lines.BaseY = ValueOr(h.Base, 768);
        for (int i = 0; i < 3; ++i)
            lines.ThresholdY[static_cast<size_t>(i)] =
                YQuant(sig, m.Define.CountedThresholdsV(sn, static_cast<TPorog>(i)));
        CallHook(m.Hooks.PaintMeasParams, sn, lines);
    }
    m.DefinitionLinesShown = true;
}

void RemoveMeasDefinitionLayer(TAnalysisTier& st) {
    TMeasState& m = M(st);
    if (!m.DefinitionLinesShown) return;
    CallHook(m.Hooks.DestroyMeasDefinitionLayer);
    m.DefinitionLinesShown = false;
}

// ---------------------------------------------------------------------------------------------------
std::string MeasSlotAnswer(TAnalysisTier& st, int k, const std::string& keyword) {
    const TParameterOfMeas& p = Slot(st, k);
    const std::string w = TrimBlanks(keyword);
    if (w.empty()) return FormatMeasValue(st, p.Resultat()) + p.Razmernostj();
    const TStatH* stat = p.StatOfParam();
    if (DisplayMode(st) != mdStatistic || !stat) return "NO STATISTIC OF MEASUREMENTS";
    static const char* const keys[] = {"Wfm", "TestWfm", "Fail", "Min", "Max", "Mean", "StdDev"};
    int which = -1;
    // The keyword need only begin with a key, so "Maximum" is taken as "Max".
    for (int i = 0; i < 7 && which < 0; ++i)
        if (StartsWithAscii(w, keys[i])) which = i;
    if (which < 0) return "BAD STATISTIC PARAMETER";
    switch (which) {
        // The counts are whole numbers even before a value arrived.
        case 0: return std::to_string(stat->n());
        case 1: return std::to_string(p.CheckedWfms());
        case 2: return std::to_string(p.FailedWfms());
        default: break;
    }
    double v = NoPointValue;
    if (stat->n() > 0) {
        if (which == 3) v = stat->Min();
        if (which == 4) v = stat->Max();
        if (which == 5) v = stat->M();
        // A deviation needs two values, the other figures one; otherwise the answer is the
        // undefined text without a unit.
        if (which == 6 && stat->n() >= 2) v = stat->D();
    }
    if (v == NoPointValue) return FormatMeasValue(st, v);
    return FormatMeasValue(st, v) + ParamUnitText(p.ParamsGroup(), p.ParamsNumber(), Sig(st, p.Istoch()));
}

std::string MeasResAnswer(TAnalysisTier& st, const std::string& argument) {
    const TMeasState& m = M(st);
    const std::string arg = TrimBlanks(argument);
    std::string r = EchoedItem(st.Env(), arg);
    if (StartsWithAscii(arg, "LIST")) {
        r += "\r\n";
        for (int k = 0; k < m.Count; ++k) r += std::to_string(k + 1) + "  " + MeasParamRowName(st, k) + "\r\n";
        return r;
    }
    const size_t colon = arg.find(':');
    // "3:Mean" asks for the mean of slot 2, "3" alone for its current value; without a colon the
    // whole argument is the number.
    const std::string numberText = TrimBlanks(arg.substr(0, colon));
    const std::string keyword = colon == std::string::npos ? std::string() : arg.substr(colon + 1);
    int n = 0;
    const bool valid = TryStrToInt32(numberText, n);
    // An empty list is answered like measuring switched off, whatever number was asked for.
    if (MeasOn(st) && valid && n >= 1 && n <= m.Count)
        r += MeasSlotAnswer(st, n - 1, keyword);
    else if (MeasOn(st) && m.Count > 0)
        r += "INVALID NUMBER OF PARAMETER";
    else
        r += "Measure OFF";
    return r;
}

}  // namespace zs
