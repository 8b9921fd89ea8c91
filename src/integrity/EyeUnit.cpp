/*
 * Runs the eye diagram measurement: waveforms or database content gather in a hit histogram, the
 * eye geometry is found in it, and the selected NRZ, RZ or PAM4 parameters are calculated from
 * that geometry. The command handlers made in RegisterEyeCommands hold the settings, and their
 * callbacks change the shared TEyeState. ProcessEyeAcquisition and ProcessEyeDatabase feed the
 * histogram, then go through RunCalculator, UpdateEyeBoxLayer and WriteResults in that order,
 * because box and parameters both read the geometry. WriteResults passes each result to the
 * statistics and the annotation labels, and RewriteEyePage shows them. GetEyeOnType throws while
 * the measurement is off, so IsEyeOff has to be asked before it.
 */
#include "integrity/EyeUnit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "analysis/histogram/DataBase.h"
#include "common/TextUtil.h"
#include "display/Annotations.h"
#include "display/DisplayPages.h"
#include "display/ParamLayers.h"
#include "display/ResultPages.h"
#include "display/ScopeCRT.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/ValueText.h"
#include "integrity/IntegrityTier.h"
#include "signal/DataBaseObj.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalObj.h"
#include "signal/SignalSources.h"

namespace zs {

namespace {

// The values are the button positions of "Eye:TreshMode", so their order must stay that of its
// mnemonics "10-90,20-80,Custom".
enum { etm1090, etm2080, etmCustom };
// These are the button positions of "Eye:Mode". SetParamStatMode also casts them straight to
// TStatisticMode, so a new order here would need the same order there.
enum { emPermanent, emWindow, emWeight };

// The position of a name is its source number, which is also its bit in kNotEyeSources: "Don't
// Care" stands at position 16, hence the plain 1u << 16 below.
const char kEyeSourceItems[] = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Constant,\"Don't Care\"";
constexpr uint64_t kNotEyeSources = (1u << snM1) | (1u << snM2) | (1u << snM3) | (1u << snM4) | (1u << snXY) |
                                    (1u << snHist) | (1u << snConst) | (1u << 16);

// Settings, histograms, geometry and parameter lists are all reached through this one reference,
// so the callbacks need no more than the tier itself.
TEyeState& ES(TIntegrityTier& st) { return st.Integrity.Eye; }
const TEyeState& ES(const TIntegrityTier& st) { return st.Integrity.Eye; }
std::string Text(const TIntegrityTier& st, const char* key) { return st.Framework.Env.Text(key); }

// Reads a handler, or gives the fallback while the handler does not exist. During
// RegisterEyeCommands the handlers appear one after another, and code that reads a later one must
// still get a usable value. The fallback has the handler's own value type, so a literal is
// converted to it.
template <class H>
auto Val(const H* h, decltype(h->GetValueForProgram()) fallback) {
    return h ? h->GetValueForProgram() : fallback;
}

// NRZ is 1 and lands at index 0, PAM4 is 3 and lands at index 2. eyeOff would wrap round to a huge
// index, so it must not come in here.
size_t TypeIndex(TTypeOfEYE_On t) { return static_cast<size_t>(t) - 1; }

std::vector<TEyeParam>& ParamsOf(TIntegrityTier& st, TTypeOfEYE_On t) { return ES(st).Params[TypeIndex(t)]; }

// May be null before registration, so the callers test it. The axis serves directly as index: time
// is 0, amplitude is 1.
TCheckSwApplHandler* Selector(TIntegrityTier& st, TTypeOfEYE_On t, TEye_ParamsAxis axis) {
    return ES(st).H.Params[TypeIndex(t)][axis];
}

// With statistics off the mode is forced to permanent, whatever "Eye:Mode" says. The coefficient
// is the window length in window mode and the weight otherwise, held within 8 to 8192 before it is
// narrowed to 16 bits.
void SetParamStatMode(const TIntegrityTier& st, TEyeParam& p) {
    const TEyeHandlers& h = ES(st).H;
    const bool stat = Val(h.Statistic, false);
    const int mode = stat ? Val(h.Mode, emPermanent) : emPermanent;
    const int coef = mode == emWindow ? Val(h.Window, 8) : Val(h.Weight, 8);
    p.Stat.SetMode(static_cast<TStatisticMode>(mode), static_cast<uint16_t>(std::clamp(coef, 8, 8192)));
}

// Goes through the lists of all three eye types, not just the measured one, so a type chosen later
// starts with the present mode. The mode is set before NewStat, which then starts the new run
// under it. The last results stay as they are.
void ResetStatistics(TIntegrityTier& st) {
    for (auto& list : ES(st).Params)
        for (TEyeParam& p : list) {
            SetParamStatMode(st, p);
            p.Stat.NewStat();
        }
}

// The average-power and extinction-ratio items stay unchecked.
void UncheckDisabledItems(TIntegrityTier& st) {
    // PAM4 is left out of this loop, and so is the time axis.
    for (TTypeOfEYE_On t : {eyeNRZ, eyeRZ}) {
        TCheckSwApplHandler* h = Selector(st, t, eyeAxisY);
        if (!h) continue;
        // The mask is taken once, before the loop changes the selector. If items 1 and 2 are
        // disabled and items 0 and 2 are checked, 6 & 5 = 4 and item 2 alone is unchecked. Going
        // through the selector also takes the parameter out of its list by way of OnParamToggled.
        const uint64_t off = EyeDisabledItems(t, eyeAxisY) & h->GetValueForProgram();
        for (int i = 0; i < 64; ++i)
            if ((off >> i) & 1u) h->SetValueOfCheckBoxVarFromProgram(i, false);
    }
}

// A key of 0 stands for no hint, so a second call does nothing.
void DeleteEyeHint(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    if (e.HintKey) st.Core.Hints.DelHint(e.HintKey);
    e.HintKey = 0;
}

// The hint before it goes first: HintKey can remember one key, and an overwritten key could no
// longer be used to delete its hint.
void ShowEyeHint(TIntegrityTier& st, const char* key) {
    DeleteEyeHint(st);
    ES(st).HintKey = st.Core.Hints.AddHint(Text(st, key), 4000, true, htInfo);
}

// The eye box on the eye source's screen: marker slot 1, shared with the other result pages' lines.
void PaintEyeBoxParameters(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    TScopeCRT* panel = st.Display.Panel.get();
    if (!panel || !Val(e.H.DispayWind, true)) return;
    // Another result page may have left its own kind of layer in the shared slot. It is removed
    // first, so that the slot can be filled with an eye layer by the factory below.
    if (TScreenLayer* l = panel->MarkerLayer(1); l && !dynamic_cast<T_Eye_ParamLayer*>(l)) panel->DestroyMarkerLayer(1);
    TMarkerLayerServices* services = &st.Display.Pages.MarkerServices;
    auto* layer = dynamic_cast<T_Eye_ParamLayer*>(
        panel->GetMarkerSlotLayer(1, GetEyeSource(st), [services](TDisplayEnv* env, int w, int h, bool xy) {
            return std::make_unique<T_Eye_ParamLayer>(env, "Eye Params Layer", w, h, lrMarker1, xy, services);
        }));
    if (!layer) return;
    // The box is kept in whole screen cells and the layer takes doubles. The first inner line gets
    // level 2 for NRZ and RZ, their upper threshold, but level 1 for PAM4; the second line gets
    // the other one.
    const TEyeBoxParameters& b = e.Geometry.Box;
    const auto q = [](int cells) { return static_cast<double>(cells); };
    // NRZ and RZ draw their thresholds, PAM4 its two middle levels, in the same two places.
    layer->PaintEye_Params({.PAM4 = b.PAM4,
                            .Left = q(b.Left),
                            .Right = q(b.Right),
                            .Top_Lvl3 = q(b.Top_Lvl3),
                            .Bot_Lvl0 = q(b.Bot_Lvl0),
                            .LeftBound = q(b.LeftBound),
                            .RightBound = q(b.RightBound),
                            .UpThresh_Lvl1 = q(b.PAM4 ? b.LowThresh_Lvl1 : b.UpThresh_Lvl2),
                            .LowThresh_Lvl2 = q(b.PAM4 ? b.UpThresh_Lvl2 : b.LowThresh_Lvl1)});
    // Set after the lines were really painted. HideEyeBoxLayer goes by this flag, so the early
    // returns above must leave it alone.
    e.Geometry.EyeBoxShown = true;
}

// The type of the layer is tested before it is destroyed, since another page may have taken slot 1
// after the box was painted. The flag is cleared even when there is no layer of ours left.
void HideEyeBoxLayer(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    if (!e.Geometry.EyeBoxShown) return;
    e.Geometry.EyeBoxShown = false;
    TScopeCRT* panel = st.Display.Panel.get();
    if (panel && dynamic_cast<T_Eye_ParamLayer*>(panel->MarkerLayer(1))) panel->DestroyMarkerLayer(1);
}

// The eye box shows while the eye page is on top of the measurement area and "View Defined Parameters" is on.
void UpdateEyeBoxLayer(TIntegrityTier& st) {
    // IsEyeOff comes first so that a measurement that is off hides the box whatever the page stack
    // says. The painting itself checks the panel and the view setting again.
    if (!IsEyeOff(st) && Val(ES(st).H.DispayWind, true) &&
        st.Display.Pages.PagesStack.IsTheMarkerVisibleOnTheScreen(mrtEye, true))
        PaintEyeBoxParameters(st);
    else
        HideEyeBoxLayer(st);
}

// Anything not above NoPointValue is undefined, NaN included because the comparison is written as
// a negation, and gets no unit. Decibels are formatted without a metric prefix, so that a small
// ratio does not turn into something like "mdB"; other units follow the prefixed number directly.
std::string FormatResult(const TIntegrityTier& st, double v, const std::string& unit) {
    if (!(v > NoPointValue))
        return FormatValueWithPrefix(ammBoth, 4, false, v, false, false, true, Text(st, "Undefined"));
    if (unit == "dB")
        return FormatValueWithPrefix(ammNone, 4, false, v, false, false, true, Text(st, "Undefined")) + "dB";
    return FormatValueWithPrefix(ammBoth, 4, false, v, false, false, true, Text(st, "Undefined")) + unit;
}

std::string SourceName(const TIntegrityTier& st) {
    return st.Signal.SignalNames[static_cast<size_t>(GetEyeSource(st))];
}

// A number outside the catalogue gives an empty name instead of reading past its end.
std::string ParamName(const TIntegrityTier& st, const TEyeParam& p) {
    const auto cat = EyeCatalogue(p.Type, p.Axis);
    if (p.Number < 0 || p.Number >= static_cast<int>(cat.size())) return {};
    return Text(st, cat[static_cast<size_t>(p.Number)].Key);
}

// Appends the source, as in "Name (Ch1)", except for amplitude items 1 and 2 of NRZ and RZ, which
// stand without it. The same text serves the result page and the "LIST" answer of "Eye:Res".
std::string RowName(const TIntegrityTier& st, const TEyeParam& p) {
    std::string name = ParamName(st, p);
    const bool power = p.Type != eyePAM4 && p.Axis == eyeAxisY && (p.Number == 1 || p.Number == 2);
    if (!power) name += " (" + SourceName(st) + ")";
    return name;
}

// --- Annotations: the annotated slot of each eye type is kept by the annotation unit under the type's kind.
TKindOfAnnotation EyeKind(TTypeOfEYE_On t) { return t == eyeNRZ ? tkaNRZ : t == eyeRZ ? tkaRZ : tkaPAM4; }

// A negative slot means that no parameter of this type is annotated. The number is an index into
// the type's parameter list, so it has to be corrected when an entry before it is removed.
int AnnotatedSlot(const TIntegrityTier& st, TTypeOfEYE_On t) {
    return st.Display.Annotations.Params.GetAnnotatedParametr(EyeKind(t));
}

bool IsEyeAnnotVisible(const TIntegrityTier& st) {
    return st.Display.Pages.PagesStack.IsTheAnnotVisibleOnTheScreen(mrtEye);
}

// The returned function keeps a reference to the tier, so it must not be stored beyond the tier's
// life. Here it is handed over for the length of one call.
TEyeTextOf TextOf(const TIntegrityTier& st) {
    return [&st](const char* key) { return Text(st, key); };
}

// The labels of a parameter, lit while its result is defined.
void ShowEyeParamLabels(TIntegrityTier& st, TEyeParam& p) {
    // The kind is set before the labels are shown, because DeleteEyeAnnotation and
    // RefreshCalculatedAnnotation read it back to tell whose labels are on the screen.
    st.Display.Annotations.Params.SetKindOfAnnotation(EyeKind(p.Type));
    SetAllAnnLabelsOn(p.Anns, p.Resultat > NoPointValue);
    ShowAnnLabels(st, p.Anns);
}

// Makes slot i of a type the annotated one: the labels shown so far go, the slot's labels get their texts,
// and they show at once when the eye page is on top and the slot has a result.
void AnnotateEyeParam(TIntegrityTier& st, TTypeOfEYE_On t, int slot) {
    std::vector<TEyeParam>& list = ParamsOf(st, t);
    // A slot of -1 ends here, so callers can pass on what AnnotatedSlot gave them without testing
    // it.
    if (slot < 0 || slot >= static_cast<int>(list.size())) return;
    // IsEyeOff is tested first because GetEyeOnType throws while the eye is off.
    const bool current = !IsEyeOff(st) && GetEyeOnType(st) == t;
    // An NRZ parameter chosen while the eye is off leaves what another analysis shows alone.
    if (current) ClearAnnotations(st);
    st.Display.Annotations.Params.SetAnnotatedParametr(EyeKind(t), slot);
    TEyeParam& p = list[static_cast<size_t>(slot)];
    const TEyeDefinition d = GetEyeDefinition(st);
    // Defining the labels sets texts and pointers but keeps the places found by the last
    // calculation, so the labels can be shown again without calculating. The result-dependent
    // texts are put in afterwards, over the freshly defined ones.
    DefineEyeAnnLabels(p.Anns, t, p.Axis, p.Number, GetEyeSource(st), d, TextOf(st));
    UpdateEyeAnnTexts(p.Anns, t, p.Axis, p.Number, p.Resultat, d, TextOf(st));
    if (current && IsEyeAnnotVisible(st)) ShowEyeParamLabels(st, p);
}

// The slot is forgotten in any case, but the screen is cleared only if the labels on it are of
// this type's kind; those of another analysis stay.
void DeleteEyeAnnotation(TIntegrityTier& st, TTypeOfEYE_On t) {
    TAnnotatedParametrs& a = st.Display.Annotations.Params;
    a.SetAnnotatedParametr(EyeKind(t), -1);
    if (a.KindOfAnnotation() == EyeKind(t)) ClearAnnotations(st);
}

// After slot i was calculated: its labels follow the result while the eye page is on top; otherwise
// the eye's labels go.
void RefreshCalculatedAnnotation(TIntegrityTier& st, TEyeParam& p, int slot) {
    // The texts are brought up to date for every calculated parameter, also one that is not
    // annotated, so that they fit the result if it is chosen later.
    UpdateEyeAnnTexts(p.Anns, p.Type, p.Axis, p.Number, p.Resultat, GetEyeDefinition(st), TextOf(st));
    if (slot != AnnotatedSlot(st, p.Type)) return;
    if (IsEyeAnnotVisible(st)) {
        ShowEyeParamLabels(st, p);
        return;
    }
    const TKindOfAnnotation k = st.Display.Annotations.Params.KindOfAnnotation();
    // Labels of the NRZ or RZ kind go whichever type was calculated, those of PAM4 only after a
    // PAM4 parameter. Any other kind belongs to another analysis and is left.
    if (k == tkaNRZ || k == tkaRZ || (p.Type == eyePAM4 && k == tkaPAM4)) ClearAnnotations(st);
}

// Needs the geometry, or for PAM4 the Pam4 state, of a RunCalculator call that succeeded. Without
// a histogram the result keeps its default and counts as undefined. The label places in p.Anns are
// filled in by the same calculation.
void CalcParam(TIntegrityTier& st, TEyeParam& p, TEyeWindows* w) {
    TEyeState& e = ES(st);
    TEyeResult r;
    const TEyeAxes a = EyeAxesOf(st, GetEyeSource(st));
    if (p.Type == eyePAM4) {
        r = CalcPam4Param(e.Pam4, a, p.Axis == eyeAxisX, p.Number, &p.Anns);
    } else if (e.Hist) {
        const TEyeDefinition d = GetEyeDefinition(st);
        // Declared outside the inner if so that the sums live until the calculation below has used
        // them. They are built here only when the caller brought none, and they hold for the
        // histogram as it is at this moment.
        std::optional<TEyeWindows> own;
        if (!w) w = &own.emplace(*e.Hist);
        r = p.Type == eyeNRZ ? CalcNrzParam(*e.Hist, *w, e.Geometry, d, a, p.Axis, p.Number, &p.Anns)
                             : CalcRzParam(*e.Hist, *w, e.Geometry, d, a, p.Axis, p.Number, &p.Anns);
    }
    p.Resultat = r.Value;
    // An undefined result loses its unit, so no stale unit from an earlier result remains next to
    // it.
    p.Dimens = r.Defined() ? r.Unit : std::string();
}

void WriteResults(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    if (IsEyeOff(st)) return;
    // The parameters share the window sums of this acquisition.
    std::optional<TEyeWindows> w;
    // Made once per acquisition, after the histogram received it; sums made earlier would miss the
    // newest hits. PAM4 parameters take their values from the Pam4 state and need none.
    if (e.Hist && GetEyeOnType(st) != eyePAM4) w.emplace(*e.Hist);
    std::vector<TEyeParam>& list = ParamsOf(st, GetEyeOnType(st));
    for (size_t i = 0; i < list.size(); ++i) {
        TEyeParam& p = list[i];
        CalcParam(st, p, w ? &*w : nullptr);
        // Undefined results stay out of the statistics. The count of a parameter can therefore be
        // lower than the number of calculations, and one lost eye does not pull down its minimum
        // or mean.
        if (p.Resultat > NoPointValue) p.Stat.AddOneItem(p.Resultat);
        RefreshCalculatedAnnotation(st, p, static_cast<int>(i));
    }
    // The page is written once, after the loop, when all results and counts of this round are in
    // place.
    RewriteEyePage(st);
}

// Returns false when the histogram is absent or no eye was found in it; the caller must not go on
// to WriteResults then. The geometry is filled in place. The measurement has to be on, as the type
// is read with GetEyeOnType.
bool RunCalculator(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    if (!e.Hist) return false;
    const TEyeDefinition d = GetEyeDefinition(st);
    switch (GetEyeOnType(st)) {
        case eyeNRZ: return CalcNrzEye(*e.Hist, e.Geometry, d);
        case eyeRZ: return CalcRzEye(*e.Hist, e.Geometry, d);
        case eyePAM4: {
            if (!e.Pam4Hist) return false;
            const bool ok =
                CalcPam4_CrossingZones_FourLevels(*e.Pam4Hist, EyeAxesOf(st, GetEyeSource(st)), e.Pam4, e.Geometry);
            // Second step of PAM4: the levels and crossing zones come from the coarse histogram,
            // the eyes between them are then measured in the fine one. Without found levels there
            // is nothing to measure.
            if (ok) MeasurePam4Eyes(*e.Hist, EyeAxesOf(st, GetEyeSource(st)), e.Pam4);
            return ok;
        }
        default: return false;
    }
}

void EnableForType(TIntegrityTier& st) {
    TEyeHandlers& h = ES(st).H;
    const TTypeOfEYE_On t = IsEyeOff(st) ? eyeOff : GetEyeOnType(st);
    for (TTypeOfEYE_On k : {eyeNRZ, eyeRZ, eyePAM4})
        for (TCheckSwApplHandler* c : h.Params[TypeIndex(k)]) {
            if (!c) continue;
            // While the eye is off the NRZ selectors remain in view, but disabled, since k != t
            // holds for each type when t is eyeOff. Otherwise just the two selectors of the active
            // type are visible and enabled.
            const bool visible = k == t || (k == eyeNRZ && t == eyeOff);
            c->SetInvisible(!visible);
            c->SetDisabled(k != t);
        }
    if (h.DispayWind) h.DispayWind->SetDisabled(t == eyeOff);
}

// The mode needs statistics to be on; window and weight each need their own mode as well, so at
// most one of the two can be edited.
void EnableStatistics(TIntegrityTier& st) {
    TEyeHandlers& h = ES(st).H;
    const bool stat = Val(h.Statistic, false);
    const int mode = Val(h.Mode, emPermanent);
    if (h.Mode) h.Mode->SetDisabled(!stat);
    if (h.Window) h.Window->SetDisabled(!(stat && mode == emWindow));
    if (h.Weight) h.Weight->SetDisabled(!(stat && mode == emWeight));
}

void EnableThresholds(TIntegrityTier& st) {
    TEyeHandlers& h = ES(st).H;
    const bool custom = Val(h.TreshMode, etm2080) == etmCustom;
    if (h.UpTresh) h.UpTresh->SetDisabled(!custom);
    if (h.LowTresh) h.LowTresh->SetDisabled(!custom);
}

// A change of bounds or thresholds does not discard the hits. The thresholds are derived again
// within the present geometry so that the box follows at once, while the parameters take the new
// values at the next calculation. The flag makes ProcessEyeDatabase calculate again although the
// database content is the same.
void BoundsOrThresholdsChanged(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    e.EyeSettingsChanged = true;
    EyeBoxDeriveThresholds(e.Geometry, GetEyeDefinition(st));
    UpdateEyeBoxLayer(st);
}

// Runs on a change of source, and from OnMeasure on each change of type. Hits of different sources
// must not mix in one histogram, so the accumulation starts again.
void OnSource(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    UncheckDisabledItems(st);
    e.EyeSettingsChanged = true;
    const int src = GetEyeSource(st);
    const uint64_t colour = SignalColorBits(src, false, false);
    // The edit fields wear the colour of the measured source. The handlers may still be null here.
    for (TAppleHandler* h : std::initializer_list<TAppleHandler*>{
             e.H.WfmsInCycle, e.H.Window, e.H.Weight, e.H.LeftBound, e.H.RightBound, e.H.UpTresh, e.H.LowTresh})
        if (h) h->SetColorBits(colour);
    // A source that is switched off starts nothing new here; OnMeasure therefore clears once more
    // on its own.
    if (st.Signal.SignalSources.GetEnablity(src)) {
        RewriteEyePage(st);
        if (!IsEyeOff(st)) ClearEyeMeasurements(st);
    }
    // The labels go onto the new source's screen.
    if (!IsEyeOff(st)) AnnotateEyeParam(st, GetEyeOnType(st), AnnotatedSlot(st, GetEyeOnType(st)));
}

// Both are defined after RewriteEyePage but are already bound to the page in ShowEyePage.
void FillPopupMenu(TIntegrityTier& st, std::vector<TPageMenuItem>& menu, int line);
void PopupItemChosen(TIntegrityTier& st, const std::string& name);

// Opens the "Eye Diagram" page with its handlers, or closes it.
void ShowEyePage(TIntegrityTier& st, bool on) {
    TEyeState& e = ES(st);
    if (!on) {
        // When the user closes the page it is already being destroyed, and the Measure change made
        // by CloseEyePageByUser leads back here. The flag prevents a second close of the same
        // page.
        if (!e.PageClosingByUser) CloseResultPage(st, mrtEye);
        return;
    }
    TBottomPage* page = OpenResultPage(st, mrtEye, true);
    if (!page) return;
    TIntegrityTier* p = &st;
    // The page callbacks keep a pointer to the tier, which must therefore outlive the page.
    page->ProcedureDuringDestroy = [p] { CloseEyePageByUser(*p); };
    page->OnRightClick = [p](std::vector<TPageMenuItem>& menu, bool onHeader, int line, int) {
        if (!onHeader) FillPopupMenu(*p, menu, line);
    };
    page->OnPopUpMenuItem = [p](const std::string& name) { PopupItemChosen(*p, name); };
}

// Applies a new measurement type. The histograms are created before anything clears or fills them,
// and the page is opened before it is written.
void OnMeasure(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    const bool off = IsEyeOff(st);
    // Done first, while the labels of the previous type are still on the screen; OnSource then
    // puts up those of the new type.
    ClearAnnotations(st);
    if (off) {
        e.Hist.reset();
        e.Pam4Hist.reset();
    } else {
        // A change between types keeps the histogram object and empties it below in
        // ClearEyeMeasurements. The coarse histogram exists for PAM4 alone and is released for the
        // others.
        if (!e.Hist) e.Hist = std::make_unique<TFullHist>();
        if (GetEyeOnType(st) == eyePAM4) {
            if (!e.Pam4Hist) e.Pam4Hist = std::make_unique<TEyeHist>();
        } else {
            e.Pam4Hist.reset();
        }
    }
    ShowEyePage(st, !off);
    EnableForType(st);
    DeleteEyeHint(st);
    OnSource(st);
    // Must follow the type change, so that the statistics restart under the present mode and
    // coefficient.
    ResetStatistics(st);
    if (!off) {
        // OnSource has cleared already if the source is enabled. This call covers a disabled
        // source, whose old hits would otherwise be counted for the new type.
        ClearEyeMeasurements(st);
        RewriteEyePage(st);
    } else {
        HideEyeBoxLayer(st);
    }
}

// The same item chosen twice is ignored, so a pair of axis and number occurs once in a list;
// RemoveParam relies on this and stops at the first match.
void AddParam(TIntegrityTier& st, TTypeOfEYE_On t, TEye_ParamsAxis axis, int n) {
    TEyeState& e = ES(st);
    std::vector<TEyeParam>& list = ParamsOf(st, t);
    for (const TEyeParam& p : list)
        if (p.Axis == axis && p.Number == n) return;
    e.EyeSettingsChanged = true;
    if (static_cast<int>(list.size()) >= kEyeMaxParams) {
        // A copy, because unchecking the item erases the front element while its number is still
        // needed. With ten parameters chosen, an eleventh pushes out the one chosen first.
        const TEyeParam first = list.front();
        // Unchecking the oldest removes it through its own selector.
        if (TCheckSwApplHandler* h = Selector(st, t, first.Axis))
            h->SetValueOfCheckBoxVarFromProgram(first.Number, false);
        // If the selector did not shorten the list, for instance because it is null, the entry is
        // taken out directly and the limit still holds.
        if (static_cast<int>(list.size()) >= kEyeMaxParams) list.erase(list.begin());
    }
    TEyeParam p;
    p.Type = t;
    p.Axis = axis;
    p.Number = n;
    SetParamStatMode(st, p);
    list.push_back(std::move(p));
    // The newest parameter becomes the annotated one. The slot is taken after the push and after
    // any eviction, both of which move the indices.
    AnnotateEyeParam(st, t, static_cast<int>(list.size()) - 1);
}

void RemoveParam(TIntegrityTier& st, TTypeOfEYE_On t, TEye_ParamsAxis axis, int n) {
    TEyeState& e = ES(st);
    std::vector<TEyeParam>& list = ParamsOf(st, t);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Axis == axis && list[i].Number == n) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            e.EyeSettingsChanged = true;
            // Receives the index the parameter had before it was erased, since the entries behind
            // it have moved down by one and an annotated slot number refers to these positions.
            AnnotatedParamRemoved(st, EyeKind(t), static_cast<int>(i));
            return;
        }
}

void OnParamToggled(TIntegrityTier& st, TTypeOfEYE_On t, TEye_ParamsAxis axis, TAppleHandler* h) {
    auto* c = dynamic_cast<TCheckSwApplHandler*>(h);
    if (!c) return;
    // RZ and PAM4 selections are ignored while the eye is off, but an NRZ selection is still
    // remembered for the next start.
    if (t != eyeNRZ && IsEyeOff(st)) return;
    // One call carries one changed button: LastInclude tells whether it was checked, LastBtnNumber
    // which one it was.
    if (c->LastInclude())
        AddParam(st, t, axis, c->LastBtnNumber());
    else
        RemoveParam(st, t, axis, c->LastBtnNumber());
    RewriteEyePage(st);
}

// Bounds and thresholds share these steps and are edited in percent. GetEyeThresholds divides the
// thresholds by 100, whereas the bounds are handed on in percent.
TDoubleEditApplHandler* AddPercent(TIntegrityTier& st, const std::string& name, double min, double max, double mid,
                                   double init, TIncrementType inc, TApplChangeProc after) {
    return st.Root().AddDoubleNewEditSwCommand(name, {.AfterChange = std::move(after),
                                                      .Atom = 0.05,
                                                      .FineStep = 0.1,
                                                      .CoarseStep = 2.5,
                                                      .Max = max,
                                                      .Mid = mid,
                                                      .Min = min,
                                                      .ResultDigits = 4,
                                                      .Dimension = "%",
                                                      .IncType = inc,
                                                      .InitVal = init});
}

// The callback may be null: "Eye:WfmsInCycle" has none, since its value is read afresh at each
// acquisition.
TIntEditApplHandler* AddDoubling(TIntegrityTier& st, const std::string& name, int min, int max, int mid, int init,
                                 const std::string& unit, TApplChangeProc after) {
    return st.Root().AddIntNewEditSwCommand(name, {.InitVal = init,
                                                   .AfterChange = std::move(after),
                                                   .FineStep = 1,
                                                   .CoarseStep = 2,
                                                   .CoarseStepMode = tasm24816,
                                                   .Max = double(max),
                                                   .Mid = double(mid),
                                                   .Min = double(min),
                                                   .Dimension = unit});
}

// The parameter number and statistics keyword of an "Eye:Res" argument.
std::string StatAnswer(TIntegrityTier& st, const TEyeParam& p, const std::string& keyword) {
    // The positions are the k values tested below, so a new word belongs at the end. No word is
    // the beginning of another, and a longer keyword such as "MINIMUM" is accepted as "MIN".
    static const char* const kWords[] = {"CYCLE", "TOTALMEAS", "WFM", "MIN", "MAX", "MEAN", "STDDEV"};
    const int64_t count = p.Stat.n();
    for (int k = 0; k < 7; ++k) {
        if (!StartsWithAscii(keyword, kWords[k])) continue;
        if (k <= 1) return std::to_string(count);
        // Finished cycles plus the waveforms of the running one: with 64 per cycle, 3 results and
        // 10 waveforms since, 64 * 3 + 10 = 202. Before the first result the answer is 0.
        if (k == 2) return std::to_string(count ? Val(ES(st).H.WfmsInCycle, 256) * count + ES(st).WfmCounter : 0);
        if (count == 0) return FormatResult(st, NoPointValue, "");
        if (k == 3) return FormatResult(st, p.Stat.Min(), p.Dimens);
        if (k == 4) return FormatResult(st, p.Stat.Max(), p.Dimens);
        if (k == 5) return FormatResult(st, p.Stat.M(), p.Dimens);
        // A single sample has no spread, so the deviation is undefined below two.
        return FormatResult(st, count < 2 ? NoPointValue : p.Stat.D(), p.Dimens);
    }
    return "BAD STATISTIC PARAMETER";
}

}  // namespace

// Also true before the Measure handler exists, because the fallback 0 is eyeOff.
bool IsEyeOff(const TIntegrityTier& st) { return Val(ES(st).H.Measure, 0) == eyeOff; }

// Gives one of the three real types or throws, so that the result can go into TypeIndex unchecked.
// Call it when IsEyeOff is false.
TTypeOfEYE_On GetEyeOnType(const TIntegrityTier& st) {
    const int v = Val(ES(st).H.Measure, 0);
    if (v < eyeNRZ || v > eyePAM4) throw std::logic_error("function GetEyeOnType");
    return static_cast<TTypeOfEYE_On>(v);
}

int GetEyeSource(const TIntegrityTier& st) {
    const int s = Val(ES(st).H.Source, 0);
    // Out-of-range and excluded sources fall back to 0, which is Ch1; M1, for example, is read as
    // Ch1. The range is tested before the shift, so the shift count stays small and not negative.
    return s >= 0 && s <= snDB && !((kNotEyeSources >> s) & 1u) ? s : 0;
}

// Gives fractions of the eye amplitude: a custom 80 % becomes 0.8. An unknown mode is treated as
// 20-80.
void GetEyeThresholds(const TIntegrityTier& st, double& up, double& low) {
    const TEyeHandlers& h = ES(st).H;
    switch (Val(h.TreshMode, etm2080)) {
        case etm1090:
            up = 0.9;
            low = 0.1;
            break;
        case etmCustom:
            up = Val(h.UpTresh, 80.0) / 100;
            low = Val(h.LowTresh, 20.0) / 100;
            break;
        default:
            up = 0.8;
            low = 0.2;
            break;
    }
}

// Can be called while the eye is off, and then describes an NRZ eye, so the box can be set up
// before a type is chosen. The bounds are in percent, Up and Low are fractions.
TEyeDefinition GetEyeDefinition(const TIntegrityTier& st) {
    TEyeDefinition d;
    d.LeftBound = Val(ES(st).H.LeftBound, 40.0);
    d.RightBound = Val(ES(st).H.RightBound, 60.0);
    GetEyeThresholds(st, d.Up, d.Low);
    d.Type = IsEyeOff(st) ? eyeNRZ : GetEyeOnType(st);
    return d;
}

// Takes the linear scale from its first two points. If column 0 lies at -5 us and column 1 at
// -4.99 us, the step is 0.01 us and column 500 gives -5 + 500 * 0.01 = 0. The axes are a snapshot
// and have to be made again after the scale of the source changed.
TEyeAxes EyeAxesOf(const TIntegrityTier& st, int source) {
    const TCustomSignalObj& o = st.Signal.Signal(source);
    TEyeAxes a;
    a.T0 = o.GetMainTimeOf_X_Quantum(0);
    a.TPerColumn = o.GetMainTimeOf_X_Quantum(1) - a.T0;
    a.V0 = o.GetVoltOf_Y_MarkerZoom(0);
    a.VPerRow = o.GetVoltOf_Y_MarkerZoom(1) - a.V0;
    a.U = o.OsnEdinicaYZoom();
    a.H = o.Dimens_X_Auxiliary();
    return a;
}

// Restarts the accumulation: hits, geometry, counters, results and statistics go together, so none
// of them can describe the old eye. The chosen parameters and the annotated slot stay.
void ClearEyeMeasurements(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    if (e.Hist) {
        e.Hist->SetWeightOfExponential(0);
        e.Hist->ClearOldAndStartNewHistogramm();
    }
    if (e.Pam4Hist) e.Pam4Hist->Clear(0);
    const TEyeDefinition d = GetEyeDefinition(st);
    SetEyeBox(e.Geometry, d, 0, 4000, 1023, 1);
    InitEyeState(e.Geometry);
    e.EyeCalculated = true;
    if (!IsEyeOff(st)) ShowEyeHint(st, "EyeMessage1");
    e.WfmCounter = 0;
    // The first calculation waits for a whole cycle; the shorter steps of ProcessEyeAcquisition
    // begin after it.
    e.NextCalcAt = Val(e.H.WfmsInCycle, 256);
    // The results of the eye before the restart go with its statistics: "Eye:Res" answers as the page
    // shows, nothing until the new eye is counted, and the labels of the old eye go out.
    for (auto& list : e.Params)
        for (TEyeParam& p : list) {
            p.Stat.NewStat();
            p.Resultat = NoPointValue;
            p.Dimens.clear();
        }
    // With the result now undefined, showing the labels again switches them off without losing the
    // annotated slot.
    if (!IsEyeOff(st) && IsEyeAnnotVisible(st)) {
        std::vector<TEyeParam>& list = ParamsOf(st, GetEyeOnType(st));
        const int slot = AnnotatedSlot(st, GetEyeOnType(st));
        if (slot >= 0 && slot < static_cast<int>(list.size())) ShowEyeParamLabels(st, list[static_cast<size_t>(slot)]);
    }
}

// Adds one waveform and calculates when enough have come. The database source is left to
// ProcessEyeDatabase, since it delivers ready-made hits instead of single records.
void ProcessEyeAcquisition(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    if (IsEyeOff(st) || !e.Hist) return;
    const int src = GetEyeSource(st);
    if (src == snDB) return;
    UncheckDisabledItems(st);
    if (!st.Signal.SignalSources.GetEnablity(src)) return;
    TSignalObj& o = st.Signal.YT(src);
    // The flag marks a record that has not been added yet. It is cleared before the record is
    // used, so a repeated call without new data cannot count the same waveform twice.
    if (!o.EyeIsOld()) return;
    o.SetEyeIsOld(false);
    e.Hist->AddNewSignal(o);
    if (GetEyeOnType(st) == eyePAM4 && e.Pam4Hist) {
        // A record skipped here is already in the fine histogram and still counts for the cycle.
        try {
            e.Pam4Hist->AddDignal(o);
        } catch (const EEyeHist&) {
            // A record that does not start at the left screen edge cannot be laid on the columns: skipped.
        }
    }
    ++e.WfmCounter;
    const bool stat = Val(e.H.Statistic, false);
    const int cycle = Val(e.H.WfmsInCycle, 256);
    // With statistics each cycle gives one sample, and the count returns to zero. Without them the
    // count runs on: for a cycle of 256 the calculations come at 256, 272, 288 and so on, which is
    // cycle / 16 apart. The shortest cycle, 64, still gives steps of 4.
    if (!(stat ? e.WfmCounter >= cycle : e.WfmCounter >= e.NextCalcAt)) return;
    e.EyeCalculated = RunCalculator(st);
    if (e.EyeCalculated) {
        UpdateEyeBoxLayer(st);
        // Must run before the counter is reset, as the page adds WfmCounter to the waveforms of
        // the earlier cycles. In the third cycle of 64 it shows 64 * 2 + 64 = 192; with the
        // counter already at 0 it would show 128.
        WriteResults(st);
        DeleteEyeHint(st);
        if (stat)
            e.WfmCounter = 0;
        else
            e.NextCalcAt += cycle / 16;
    } else {
        // No eye was found: the hits remain in the histogram, and the next try comes after another
        // whole cycle, in both modes.
        ShowEyeHint(st, "EyeMessage2");
        e.WfmCounter = 0;
        e.NextCalcAt = cycle;
    }
}

void ProcessEyeDatabase(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    if (IsEyeOff(st) || !e.Hist || GetEyeSource(st) != snDB) return;
    TDataBaseObj& db = GetDatabaseObj(st);
    if (!db.DB_Open()) return;
    // Unchanged database content under unchanged settings would give the same results, so the work
    // is saved.
    if (!e.EyeSettingsChanged && db.EyeCalculated()) return;
    // The database already holds the whole eye, and each pass replaces the previous one. The
    // statistics therefore restart too, and a parameter has at most one sample here.
    ResetStatistics(st);
    UncheckDisabledItems(st);
    e.Hist->ClearOldAndStartNewHistogramm();
    e.Hist->AddNewSignal(db);
    if (RunCalculator(st)) {
        UpdateEyeBoxLayer(st);
        WriteResults(st);
    }
    e.EyeSettingsChanged = false;
    // Marked even when no eye was found, so that the same content is not searched at each call;
    // new content or a changed setting starts the next try.
    db.MarkEyeCalculated();
}

void RefreshEyeSettings(TIntegrityTier& st) {
    TEyeHandlers& h = ES(st).H;
    if (h.Measure) {
        // PAM4 is button 3, so the mask is 1 << 3 = 8. A setting that still holds PAM4 is switched
        // to off.
        h.Measure->SetDisableBtns(1u << eyePAM4);
        if (h.Measure->GetValueForProgram() == eyePAM4) h.Measure->ChangeValueFromProgram(eyeOff);
    }
    // Called directly, since restored settings have to take effect also when no value was changed
    // above.
    OnMeasure(st);
    EnableStatistics(st);
    EnableThresholds(st);
    UncheckDisabledItems(st);
    RewriteEyePage(st);
}

// Builds the page as text in e.Page first and then copies it to the visible page if there is one,
// so the stored rows are right even while no page is open.
void RewriteEyePage(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    TEyePage& page = e.Page;
    const bool stat = Val(e.H.Statistic, false);
    // The leading pilcrow leaves the heading of the name column empty. Headings and widths must
    // agree in number: five columns, or seven with statistics, the same as the cells written
    // below.
    page.Headers = kPilcrow + Text(st, "SpCurrent") + kPilcrow + Text(st, stat ? "Cycles_Wfms" : "TotalMeas") +
                   kPilcrow + Text(st, "SpMinimum") + kPilcrow + Text(st, "SpMaximum");
    if (stat) page.Headers += kPilcrow + Text(st, "SpMean") + kPilcrow + Text(st, "StdDeviation");
    page.Widths = stat ? "155,100,100,100,100,100,100" : "155,100,100,100,100";
    page.Rows.clear();
    if (IsEyeOff(st)) return;
    const int cycle = Val(e.H.WfmsInCycle, 256);
    const uint32_t colour = static_cast<uint32_t>(SignalColorBits(GetEyeSource(st), false, false));
    for (const TEyeParam& p : ParamsOf(st, GetEyeOnType(st))) {
        TEyePageRow row;
        row.Colour = colour;
        row.Cells[0] = RowName(st, p);
        const int64_t n = p.Stat.n();
        // Without samples a row shows its name alone.
        if (n != 0) {
            // The latest result can be undefined although earlier ones were counted. Its cell is
            // then empty while minimum and maximum remain.
            row.Cells[1] = p.Resultat > NoPointValue ? FormatResult(st, p.Resultat, p.Dimens) : std::string();
            // The count and the waveforms are those before this cycle's sample was added.
            row.Cells[2] = stat ? std::to_string(n - 1) + " / " + std::to_string(cycle * (n - 1) + e.WfmCounter)
                                : "    " + std::to_string(n);
            row.Cells[3] = FormatResult(st, p.Stat.Min(), p.Dimens);
            row.Cells[4] = FormatResult(st, p.Stat.Max(), p.Dimens);
            if (stat) {
                row.Cells[5] = FormatResult(st, p.Stat.M(), p.Dimens);
                // One sample has no deviation yet.
                row.Cells[6] = n == 1 ? Text(st, "Undefined") : FormatResult(st, p.Stat.D(), p.Dimens);
            }
        }
        page.Rows.push_back(std::move(row));
    }
    TBottomPage* shown = GetResultPage(st, mrtEye);
    if (!shown) return;
    shown->ClearAllLines();
    shown->AllHots(page.Headers);
    shown->ColumnWidths(page.Widths);
    for (size_t i = 0; i < page.Rows.size() && i < 60; ++i) {
        const int line = static_cast<int>(i) + 1;
        shown->SetStringColorBit(line, SignalColorBits(GetEyeSource(st), false, false));
        for (size_t c = 0; c < (stat ? 7u : 5u); ++c)
            shown->WriteCellValue(line, static_cast<int>(c), false, page.Rows[i].Cells[c]);
    }
    shown->ReBuildPage();
    shown->AllLinesCreated();
}

namespace {

// Lists the actions for one parameter row; a click beside the rows leaves the menu empty. The Name
// strings are what PopupItemChosen compares, so both places must change together.
void FillPopupMenu(TIntegrityTier& st, std::vector<TPageMenuItem>& menu, int line) {
    TEyeState& e = ES(st);
    if (IsEyeOff(st)) return;
    const std::vector<TEyeParam>& list = ParamsOf(st, GetEyeOnType(st));
    const int slot = line;
    if (slot < 0 || slot >= static_cast<int>(list.size())) return;
    // The chosen item reports its name alone, so the row is kept here until then.
    e.PopupRow = slot;
    const bool annotated = AnnotatedSlot(st, GetEyeOnType(st)) == slot;
    const bool shown = Val(e.H.DispayWind, true);
    menu.push_back({.Caption = ParamName(st, list[static_cast<size_t>(slot)]),
                    .Name = "AllVisible",
                    .Checked = shown && annotated,
                    .Default = true});
    menu.push_back({.Caption = Text(st, "pumpSetAnnotation"),
                    .Name = "pumpSetAnnotation",
                    .Checked = annotated,
                    .Enabled = !annotated});
    menu.push_back({.Caption = Text(st, "pumpDelAnnotations"), .Name = "pumpDelAnnotations", .Enabled = annotated});
    menu.push_back(
        {.Caption = Text(st, "pumpViewDefParams"), .Name = "pumpViewDefParams", .Checked = shown, .Enabled = !shown});
    menu.push_back({.Caption = Text(st, "pumpUnViewDefPars"), .Name = "pumpUnViewDefPars", .Enabled = shown});
    menu.push_back({.Caption = Text(st, "pumpRemoveParam"), .Name = "pumpRemoveParam"});
    menu.push_back({.Caption = Text(st, "pumpRemoveAll"), .Name = "pumpRemoveAll"});
}

void PopupItemChosen(TIntegrityTier& st, const std::string& name) {
    TEyeState& e = ES(st);
    if (IsEyeOff(st)) return;
    const TTypeOfEYE_On t = GetEyeOnType(st);
    std::vector<TEyeParam>& list = ParamsOf(st, t);
    const int slot = e.PopupRow;
    // Checked again, because the list may have become shorter between the click and the choice.
    if (slot < 0 || slot >= static_cast<int>(list.size())) return;
    if (name == "AllVisible" || name == "pumpViewDefParams" || name == "pumpUnViewDefPars") {
        // Opens an undo entry before the handlers are changed, so the changes that follow belong
        // to it. Choosing an annotation changes no handler and opens none.
        st.Framework.Undo.StartPutting();
        // "AllVisible" and "pumpViewDefParams" switch the box on, "pumpUnViewDefPars" switches it
        // off.
        if (e.H.DispayWind) e.H.DispayWind->ChangeValueFromProgram(name != "pumpUnViewDefPars");
        if (name == "AllVisible") AnnotateEyeParam(st, t, slot);
    } else if (name == "pumpSetAnnotation") {
        AnnotateEyeParam(st, t, slot);
    } else if (name == "pumpDelAnnotations") {
        DeleteEyeAnnotation(st, t);
    } else if (name == "pumpRemoveParam") {
        st.Framework.Undo.StartPutting();
        // Copied because unchecking erases this element from the list while its number is still in
        // use.
        const TEyeParam p = list[static_cast<size_t>(slot)];
        if (TCheckSwApplHandler* h = Selector(st, t, p.Axis)) h->SetValueOfCheckBoxVarFromProgram(p.Number, false);
    } else if (name == "pumpRemoveAll") {
        st.Framework.Undo.StartPutting();
        while (!list.empty()) {
            const TEyeParam p = list.back();
            const size_t before = list.size();
            if (TCheckSwApplHandler* h = Selector(st, t, p.Axis)) h->SetValueOfCheckBoxVarFromProgram(p.Number, false);
            // If the selector did not remove the entry, it is dropped here. Each pass thus
            // shortens the list, and the loop ends.
            if (list.size() == before) list.pop_back();
        }
        RewriteEyePage(st);
    }
}

}  // namespace

// Puts the labels of the present eye type on the screen, or clears it when the eye is off or no
// parameter is annotated. It does not ask whether the eye page is on top; that is up to the
// caller.
void SetEyeAnnotationKind(TIntegrityTier& st) {
    if (IsEyeOff(st)) {
        ClearAnnotations(st);
        return;
    }
    const TTypeOfEYE_On t = GetEyeOnType(st);
    std::vector<TEyeParam>& list = ParamsOf(st, t);
    const int slot = AnnotatedSlot(st, t);
    if (slot < 0 || slot >= static_cast<int>(list.size())) {
        ClearAnnotations(st);
        return;
    }
    ShowEyeParamLabels(st, list[static_cast<size_t>(slot)]);
}

void RefreshEyeAnnotation(TIntegrityTier& st) {
    RewriteEyePage(st);
    // The labels are defined again in the new language.
    if (!IsEyeOff(st)) AnnotateEyeParam(st, GetEyeOnType(st), AnnotatedSlot(st, GetEyeOnType(st)));
}

// Switching Measure off runs OnMeasure within this call, and with it ShowEyePage, which reads the
// flag. The flag must therefore be set before the change and cleared right after it, or later
// closes by the program would be skipped.
void CloseEyePageByUser(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    e.PageClosingByUser = true;
    if (e.H.Measure) e.H.Measure->ChangeValueFromProgram(eyeOff);
    e.PageClosingByUser = false;
}

// Takes "LIST", a parameter number, or a number with a keyword. "2:mean" is put in upper case and
// split at the colon into "2" and "MEAN", and answers with the mean of the second parameter. An
// empty selection answers like a measurement that is off.
std::string EyeResAnswer(TIntegrityTier& st, const std::string& argument) {
    const std::string arg = UpperAscii(TrimBlanks(argument));
    // The header goes before every reply, "Eye Measure OFF" too: without it the path ran into the text
    // ("EYE:RESEye Measure OFF").
    std::string r = EchoedItem(st.Env(), arg);
    if (IsEyeOff(st) || ParamsOf(st, GetEyeOnType(st)).empty()) return r + "Eye Measure OFF";
    const std::vector<TEyeParam>& list = ParamsOf(st, GetEyeOnType(st));
    if (StartsWithAscii(arg, "LIST")) {
        r += "\r\n";
        for (size_t i = 0; i < list.size(); ++i) r += std::to_string(i + 1) + "  " + RowName(st, list[i]) + "\r\n";
        return r;
    }
    const size_t colon = arg.find(':');
    // Without a colon, find gives npos and substr takes the whole argument.
    const std::string number = TrimBlanks(arg.substr(0, colon));
    int n = 0;
    // At most five digits, so the value is 99999 at most and std::stoi cannot overflow or throw.
    bool ok = !number.empty() && number.size() < 6;
    for (char c : number) ok = ok && c >= '0' && c <= '9';
    if (ok) n = std::stoi(number);
    if (!ok || n < 1 || n > static_cast<int>(list.size())) return r + "INVALID NUMBER OF PARAMETER";
    const TEyeParam& p = list[static_cast<size_t>(n - 1)];
    if (colon == std::string::npos) return r + FormatResult(st, p.Resultat, p.Dimens);
    return r + StatAnswer(st, p, TrimBlanks(arg.substr(colon + 1)));
}

// Creates the handlers and binds their callbacks, which keep a pointer to the tier; it must
// outlive them. The enabling calls stand at the end, when all the handlers they set exist.
void RegisterEyeCommands(TIntegrityTier& st) {
    TEyeState& e = ES(st);
    TEyeHandlers& h = e.H;
    TRootTreeSpider& root = st.Root();
    TIntegrityTier* p = &st;
    h.Measure = root.AddRadioSwCommand(
        "Eye:Measure", {.AfterChange = [p](TAppleHandler*) { OnMeasure(*p); }, .ItemMnemonics = "Off,NRZ,RZ,PAM4"});
    h.Source =
        root.AddSourceListBoxHandler("Eye:Source", {.InitVal = Ch1,
                                                    .DisabledItems = kNotEyeSources,
                                                    .AfterChange = [p](TAppleHandler*) { OnSource(*p); },
                                                    .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                    .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                    .ItemMnemonics = kEyeSourceItems});
    h.DispayWind =
        root.AddOnOffCommand("Eye:DispayWind", true, nullptr, [p](TAppleHandler*) { UpdateEyeBoxLayer(*p); });
    h.WfmsInCycle = AddDoubling(st, "Eye:WfmsInCycle", 64, 1024, 256, 64, "Wfms", nullptr);
    h.ClearAllMeas = root.AddSideMenuCommand("Eye:ClearAllMeas", [p](TAppleHandler*) {
        if (IsEyeOff(*p)) return;
        const TTypeOfEYE_On t = GetEyeOnType(*p);
        std::vector<TEyeParam>& list = ParamsOf(*p, t);
        while (!list.empty()) {
            // Copied for the comparison after the unchecking, which normally erases the element.
            // If it is still the last one, it is removed here, so the loop cannot hang.
            const TEyeParam last = list.back();
            if (TCheckSwApplHandler* c = Selector(*p, t, last.Axis))
                c->SetValueOfCheckBoxVarFromProgram(last.Number, false);
            if (!list.empty() && list.back().Number == last.Number && list.back().Axis == last.Axis) list.pop_back();
        }
        RewriteEyePage(*p);
    });
    // Keeps the right bound at least 2.5 % to the right: moving left to 59 with right at 60 pushes
    // right to 61.5. The callback of the other bound then finds the distance kept and moves
    // nothing back. The ranges fit this: left at its maximum 87.5 puts right at 90, its own
    // maximum.
    h.LeftBound = AddPercent(st, "Eye:LeftBound", 10, 87.5, 40, 40, itHorizontal, [p](TAppleHandler*) {
        TEyeHandlers& x = ES(*p).H;
        if (x.RightBound && x.RightBound->GetValueForProgram() < x.LeftBound->GetValueForProgram() + 2.5)
            x.RightBound->ChangeValueFromProgram(x.LeftBound->GetValueForProgram() + 2.5);
        BoundsOrThresholdsChanged(*p);
    });
    // The mirror case: right at its minimum 12.5 pushes left to 10, its own minimum.
    h.RightBound = AddPercent(st, "Eye:RightBound", 12.5, 90, 60, 60, itHorizontal, [p](TAppleHandler*) {
        TEyeHandlers& x = ES(*p).H;
        if (x.LeftBound && x.RightBound->GetValueForProgram() < x.LeftBound->GetValueForProgram() + 2.5)
            x.LeftBound->ChangeValueFromProgram(x.RightBound->GetValueForProgram() - 2.5);
        BoundsOrThresholdsChanged(*p);
    });
    h.TreshMode = root.AddRadioSwCommand("Eye:TreshMode", {.InitVal = etm2080,
                                                           .AfterChange =
                                                               [p](TAppleHandler*) {
                                                                   EnableThresholds(*p);
                                                                   BoundsOrThresholdsChanged(*p);
                                                               },
                                                           .ItemMnemonics = "10-90,20-80,Custom"});
    // The upper threshold starts at 55 and the lower ends at 45, so they stay at least 10 % apart
    // without a check.
    h.UpTresh = AddPercent(st, "Eye:UpTresh", 55, 95, 80, 80, itVertical,
                           [p](TAppleHandler*) { BoundsOrThresholdsChanged(*p); });
    h.LowTresh = AddPercent(st, "Eye:LowTresh", 5, 45, 20, 20, itVertical,
                            [p](TAppleHandler*) { BoundsOrThresholdsChanged(*p); });
    h.Statistic = root.AddOnOffCommand("Eye:Statistic", false, nullptr, [p](TAppleHandler*) {
        EnableStatistics(*p);
        RewriteEyePage(*p);
    });
    // Samples gathered under another mode or coefficient do not fit the new one, so the statistics
    // of all parameters start again.
    auto remode = [p](TAppleHandler*) {
        EnableStatistics(*p);
        ResetStatistics(*p);
    };
    h.Mode = root.AddRadioSwCommand("Eye:Mode", {.AfterChange = remode, .ItemMnemonics = "Permanent,Window,Weight"});
    h.Window = AddDoubling(st, "Eye:Window", 8, 4096, 8, 8, "", remode);
    h.Weight = AddDoubling(st, "Eye:Weight", 8, 4096, 8, 8, "", remode);
    // Ordered like the selector table, by type and then by axis, because the same indices address
    // both.
    static const char* const kNames[3][2] = {
        {"Eye:XNRZParam", "Eye:YNRZParam"}, {"Eye:XRZParam", "Eye:YRZParam"}, {"Eye:XPAM4Param", "Eye:YPAM4Param"}};
    for (TTypeOfEYE_On t : {eyeNRZ, eyeRZ, eyePAM4})
        for (TEye_ParamsAxis axis : {eyeAxisX, eyeAxisY})
            h.Params[TypeIndex(t)][axis] = root.AddCheckSwCommand(
                kNames[TypeIndex(t)][axis],
                {.DisabledBtns = EyeDisabledItems(t, axis),
                 .AfterChange = [p, t, axis](TAppleHandler* x) { OnParamToggled(*p, t, axis, x); },
                 .ItemMnemonics = EyeCatalogueMnemonics(t, axis)});
    // A query is answered with text; setting the command returns an empty string.
    h.Res = root.AddGpibStringHandler(
        "Eye:Res",
        [p](TApplStringHandler*, const std::string& arg, bool query, uint8_t) {
            return query ? EyeResAnswer(*p, arg) : std::string();
        },
        0);
    h.Res->SetAnswersOnlyWithArgument(true);
    InitEyeState(e.Geometry);
    EnableForType(st);
    EnableStatistics(st);
    EnableThresholds(st);
    RewriteEyePage(st);
}

TEyeStatEditorBinding EyeStatEditorBinding(const TIntegrityTier& st) {
    // Names the setting that the shared coefficient editor works on. Permanent mode, which uses
    // neither, is shown with the window.
    if (Val(ES(st).H.Mode, emPermanent) == emWeight) return {"Weight", Text(st, "UpWEIGHT")};
    return {"Window", Text(st, "UpWAVEFORMS")};
}

// Keeps the catalogue order, so the index of a name is the button number of its selector and the
// Number of its parameter.
std::vector<std::string> EyeParamItemNames(const TIntegrityTier& st, TTypeOfEYE_On type, TEye_ParamsAxis axis) {
    std::vector<std::string> names;
    for (const TEyeCatalogueItem& i : EyeCatalogue(type, axis)) names.push_back(Text(st, i.Key));
    return names;
}

// Gives the lower layers access to the eye unit through hooks: one redefines the labels, the other
// recognises the eye box layer without needing its type there.
void InstallEyeUnit(TIntegrityTier& st) {
    TIntegrityTier* p = &st;
    st.Core.Hooks.RefreshEyeAnnotation = [p] { RefreshEyeAnnotation(*p); };
    st.Display.Hooks.IsEyeParamsLayer = [](TScreenLayer* l) { return dynamic_cast<T_Eye_ParamLayer*>(l) != nullptr; };
}

}  // namespace zs
