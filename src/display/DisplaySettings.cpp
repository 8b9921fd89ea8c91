/*
 * Registers the display settings and carries out their effects when they change. A change made by
 * the user, a remote client or the program runs the handler's action, which updates the panel,
 * enables or disables dependent settings and calls the window's hooks. Many actions change further
 * settings from the program, so the origin of a change decides whether it spreads; without that
 * test the locked trace mode would run in circles. The handlers in the shared settings structure
 * can be null before registration, and the panel can be absent, so much of the code tests for
 * both. UpdateDisplaySettingsForModel replays the effects of the current values.
 */
#include "display/DisplaySettings.h"

#include <algorithm>
#include <stdexcept>

#include "common/Assert.h"
#include "common/DotFormat.h"
#include "core/CoreHooks.h"
#include "display/DisplayServices.h"
#include "display/DisplayTier.h"
#include "display/ScopeCRT.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalSources.h"

namespace zs {

namespace {

// The position in the list is the source number, 0 for Ch1 to 16 for None; the disabled masks
// below rely on this order.
constexpr const char* kSourceMnemonics = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Const,None";
// The position is the persistence mode: 0 Simple, 1 and 2 persistence, 3 and 4 gray scale, 5 and 6
// colour grade. Range tests on modes elsewhere depend on it.
constexpr const char* kPersistenceItems = "Simple,VarPersist,InfinPers,VarGrayScal,InfGrayScal,VColorGrad,IColorGrad";
// Entry n - 1 belongs to "Displ:GradeClr" n; both the registration and the command for the default
// grade colours read it.
constexpr uint32_t kGradeDefaults[5] = {0xFFFFFF, 0x00B7FF, 0x0000FF, 0xCB0000, 0x005F00};

// Both ends are included: 14 to 16 gives 0x1C000. If from is above to the mask is empty; to must
// not exceed 63, the last bit of the word.
uint64_t BitsFrom(int from, int to) {
    uint64_t b = 0;
    for (int i = from; i <= to; ++i) b |= uint64_t{1} << i;
    return b;
}

TDisplaySettings& DS(TDisplayTier& st) { return st.Display.Settings; }
const TDisplaySettings& DS(const TDisplayTier& st) { return st.Display.Settings; }
TScopeCRT* Panel(TDisplayTier& st) { return st.Display.Panel.get(); }

// Hands a screen format to the panel, when there is one; every source then goes to its screen again.
void SetPanelFormat(TDisplayTier& st, void (TScopeCRT::*set)(int), int f) {
    if (TScopeCRT* p = Panel(st)) {
        (p->*set)(f);
        // A format change alters which screen a source belongs to, so the old assignment cannot
        // stay.
        AssignAllSourcesToScreens(st);
    }
}

bool Initialising(const TDisplayTier& st) { return st.Display.Initialising; }

// A missing handler counts as an unknown origin, not as the program. Actions called with nullptr
// therefore pass the tests that hold back program changes.
TWhoChangedVariable Origin(const TAppleHandler* h) { return h ? h->GetWhoChangedVariableWithoutAssert() : wcvUnknownA; }

void BreakAcquisition(TDisplayTier& st) { CallHook(st.Core.Hooks.BreakAcquisition, false); }

void Check(int sn, int hi) {
    if (sn < 0 || sn > hi)
        throw std::out_of_range("Source " + std::to_string(sn) + " is outside 0.." + std::to_string(hi));
}

// --- Legend and persistence ---------------------------------------------------------------------------
void UpdateLegendAccess(TDisplayTier& st) {
    TDisplaySettings& d = DS(st);
    const int src = ValueOr(d.GraySclSrc, 0);
    // PersistenceOfSource throws above 13, so the range is tested before it is called. A disabled
    // source counts as Simple, which greys out the legend.
    const int g = st.Signal.SignalSources.GetEnablity(src) && src <= 13 ? PersistenceOfSource(st, src) : pmSimple;
    for (TLabelApplHandler* l : d.Legend)
        if (l) l->SetDisabled(!(g >= pmVarGrayScal && g <= pmIColorGrad));
    // The default grade colours are offered in the two colour modes alone, while the legend is
    // also live in the gray-scale modes.
    if (d.GradeDefCol) d.GradeDefCol->SetDisabled(!(g == pmVColorGrad || g == pmIColorGrad));
}

void OnPersistenceOrStyle(TDisplayTier& st, int sn, TAppleHandler* changed) {
    TDisplaySettings& d = DS(st);
    // Nothing can be done for a source whose persistence setting is not registered yet.
    if (!d.Persistence[static_cast<size_t>(sn)]) return;
    if (sn == snDB) CallHook(st.Display.Hooks.InvalidateDatabase);
    int mode = ValueOr(d.Persistence[static_cast<size_t>(sn)], 0);
    // A memory is kept at Simple: another mode is set back from the program and its layer
    // destroyed. That change runs this action again, and the inner run does the rest, so the outer
    // one returns. It goes on with Simple just when the setting did not take the change.
    if (IsMemorySignal(sn) && mode != pmSimple) {
        d.Persistence[static_cast<size_t>(sn)]->ChangeValueFromProgram(pmSimple);
        if (TScopeCRT* p = Panel(st)) p->DestroySignalLayer(sn);
        if (ValueOr(d.Persistence[static_cast<size_t>(sn)], 0) == pmSimple) return;  // the change ran this action again
        mode = pmSimple;
    }
    // Graded modes are plotted as points, so the style has no effect there and is locked. The
    // database is left out because its style is locked at registration.
    if (sn != snDB && d.Style[static_cast<size_t>(sn)])
        d.Style[static_cast<size_t>(sn)]->SetDisabled(mode >= pmVarGrayScal);
    if (TScopeCRT* p = Panel(st)) {
        // The variable modes hand over the stored time, infinite persistence a very large one and
        // the infinite graded modes 0. Simple sends no time.
        switch (mode) {
            case pmVarPersist:
                p->SetPersistanceTime(sn, d.PersistTime[static_cast<size_t>(sn)]->GetValueForProgram());
                break;
            case pmInfinPers: p->SetPersistanceTime(sn, 1000000); break;
            case pmVarGrayScal:
            case pmVColorGrad:
                p->SetRefreshTime(sn, d.RefreshTime[static_cast<size_t>(sn)]->GetValueForProgram());
                break;
            case pmInfGrayScal:
            case pmIColorGrad: p->SetRefreshTime(sn, 0); break;
            default: break;
        }
        // Simple and the persistence modes leave the gray-scale switch as it was; it is set for
        // gray scale and cleared for colour grade.
        if (mode == pmVarGrayScal || mode == pmInfGrayScal) p->SetGrayScaling(sn, true);
        if (mode == pmVColorGrad || mode == pmIColorGrad) p->SetGrayScaling(sn, false);
    }
    // ApplyTraceModeRule changes the other sources from the program, which brings each of them
    // back here. The origin test stops these changes from starting the rule again.
    if (!Initialising(st) && Origin(changed) != wcvFromProgramA) ApplyTraceModeRule(st);
    const bool timed = mode == pmVarPersist || mode == pmInfinPers;
    // One of the two times is visible at a moment: the persistence time in the persistence modes,
    // the refresh time in the others. It can be edited just in a variable mode, so Simple shows a
    // locked refresh time.
    d.RefreshTime[static_cast<size_t>(sn)]->SetInvisible(timed);
    d.PersistTime[static_cast<size_t>(sn)]->SetInvisible(!timed);
    d.RefreshTime[static_cast<size_t>(sn)]->SetDisabled(!(mode == pmVarGrayScal || mode == pmVColorGrad));
    d.PersistTime[static_cast<size_t>(sn)]->SetDisabled(mode != pmVarPersist);
    UpdateLegendAccess(st);
    SetMustRepaintEverywhere(st.Signal, sn);
}

void OnPersistTime(TDisplayTier& st, int sn, TAppleHandler* h) {
    if (TScopeCRT* p = Panel(st))
        p->SetPersistanceTime(sn, DS(st).PersistTime[static_cast<size_t>(sn)]->GetValueForProgram());
    const TWhoChangedVariable o = Origin(h);
    // Spreads to the other sources when the change came from a control, a remote command or an
    // undo. The copies made by the rule have the program as origin and stop here.
    if (o == wcvFromSwitcherA || o == wcvFromGPIBA || o == wcvFromSetupUndoA) ApplyTraceModeRule(st);
}

void OnRefreshTime(TDisplayTier& st, int sn, TAppleHandler* h) {
    // In the infinite graded modes the panel keeps a refresh time of 0, whatever new value the
    // setting has received.
    const int mode = PersistenceOfSource(st, sn);
    const double t = mode == pmInfGrayScal || mode == pmIColorGrad
                         ? 0
                         : DS(st).RefreshTime[static_cast<size_t>(sn)]->GetValueForProgram();
    if (TScopeCRT* p = Panel(st)) p->SetRefreshTime(sn, t);
    if (Origin(h) != wcvFromProgramA) ApplyTraceModeRule(st);
}

// --- Formats and screens ---------------------------------------------------------------------------------
int Format(const TDisplayTier& st) { return ValueOr(DS(st).Format, 0); }

void OnFormat(TDisplayTier& st) {
    TDisplaySettings& d = DS(st);
    const int f = Format(st);
    if (d.TwoColumns) d.TwoColumns->SetDisabled(f == sfXY);
    // The automatic layout is worked out before the panel switches, so that the sources already
    // have their automatic screens when they are assigned at the end.
    if (f == sfAuto) ApplyAutoScreenFormat(st, true, -1);
    const bool xy = IsXYScreenFormat(f);
    // The XY source is enabled exactly in the formats that have an XY screen; the comparison
    // avoids a needless switch.
    if (st.Signal.SignalSources.GetEnablity(snXY) != xy) st.Signal.SignalSources.SetEnablity(snXY, xy);
    CallHook(st.Display.Hooks.SyncHistScreenWithSource);
    if (d.Wfm) d.Wfm->SetDisabled(f == sfYT || f == sfXY || f == sfYTXY);
    UpdateScreenAssignmentAccess(st);
    // The axis choice is locked in the pure YT formats. Auto leaves it open, as do the formats
    // with an XY screen.
    const bool axes = f == sfYT || f == sf2YT || f == sf4YT;
    if (d.XAxis) d.XAxis->SetDisabled(axes);
    if (d.YAxis) d.YAxis->SetDisabled(axes);
    // Comes last: the panel and the assignment of the sources then see the XY source already
    // switched.
    SetPanelFormat(st, &TScopeCRT::SetScreenFormat, f);
}

// Names the family of screen settings in which a change took place, one for each kind of
// multi-screen format.
enum TAssignKind { akAuto, akScreen2, akScreen4 };

void OnAssignment(TDisplayTier& st, TAssignKind kind, int sn) {
    const int f = Format(st);
    // With these formats all sources share screen 1, so the change moves nothing and the
    // acquisition is merely broken off.
    if (f == sfYT || f == sfYTXY) {
        BreakAcquisition(st);
        return;
    }
    // Each family counts just under its own format: a change of a 4YT screen while 2YT is in force
    // is stored and has no effect now.
    const bool inForce = (kind == akAuto && f == sfAuto) || (kind == akScreen2 && (f == sf2YT || f == sf2YTXY)) ||
                         (kind == akScreen4 && f == sf4YT);
    if (!inForce) return;
    BreakAcquisition(st);
    TScopeCRT* p = Panel(st);
    if (!p) return;
    const int screen = ScreenOfSource(st, sn);
    // The histogram follows its source: if this source is the one it is taken from, both go to the
    // same screen.
    if (st.Display.Hooks.HistogramSource && st.Display.Hooks.HistogramSource() == sn)
        p->SetDisplayScreenForSignal(snHist, screen);
    p->SetDisplayScreenForSignal(sn, screen);
}

bool DisplayedForAuto(const TDisplayTier& st, int sn) {
    // XY has its own screen and takes no place among the automatic ones. The histogram counts as
    // displayed when the hook names a source, that is a number of at least 0.
    if (sn == snXY) return false;
    if (sn == snHist) return st.Display.Hooks.HistogramSource && st.Display.Hooks.HistogramSource() >= 0;
    return IsSourceDisplayOn(st, sn);
}

// --- View switches ---------------------------------------------------------------------------------------
void MenuChecked(TDisplayTier& st, const char* item, bool v) {
    CallHook(st.Display.Hooks.SetMenuChecked, std::string(item), v);
}

void OnSideMenu(TDisplayTier& st) {
    const int v = GetSideMenuPlacement(st);
    TDisplayHooks& h = st.Display.Hooks;
    for (int side = 0; side < 2; ++side) {
        // Side 0 is left and side 1 right. With Right chosen, side 0 is hidden and its form is
        // freed if it exists; with Both nothing is freed. This happens before the resize, which
        // then finds the sides as they will stay.
        const bool hidden = v == smpNone || (side == 0 && v == smpRight) || (side == 1 && v == smpLeft);
        if (hidden && h.SideMenuFormExists && h.SideMenuFormExists(side)) CallHook(h.FreeSideMenuFormOfSide, side);
    }
    MenuChecked(st, "SideMenuLeft", v == smpLeft);
    MenuChecked(st, "SideMenuRight", v == smpRight);
    MenuChecked(st, "SideMenuBoth", v == smpBoth);
    MenuChecked(st, "SideMenuNone", v == smpNone);
    CallHook(h.FormResize);
    CallHook(h.ReflectTheVisibleSideMenuOntoToolbar);
    CallHook(h.ApplyStoredSideMenus);
}

void OnTouchScreen(TDisplayTier& st) {
    const bool on = IsTouchScreenOn(st);
    MenuChecked(st, "Touchscreen", on);
    if (on) {
        ShowKingSizeEditor(st);
    } else {
        // Both big editors go: the floating one would still step its setting at a click.
        HideKingSizeEditor(st);
        CallHook(st.Display.Hooks.FreeFloatingBigEditor);
    }
    CallHook(st.Display.Hooks.FormResize);
    CallHook(st.Display.Hooks.SetMenuEnabled, std::string("FixedPosition"), on);
    CallHook(st.Display.Hooks.SetMenuEnabled, std::string("FloatingPosition"), on);
}

void OnTouchScrFix(TDisplayTier& st) {
    const bool fix = ValueOr(DS(st).TouchScrFix, 0);
    MenuChecked(st, "FixedPosition", fix);
    MenuChecked(st, "FloatingPosition", !fix);
    // Showing the editor again takes down its present form first and opens the one that fits the
    // new choice.
    ShowKingSizeEditor(st);
    CallHook(st.Display.Hooks.FormResize);
}

void OnDot3x3(TDisplayTier& st) {
    MenuChecked(st, "LargeDots", ValueOr(DS(st).Dot3x3, 0));
    // Clears the display through its own command, so that points painted in the old size do not
    // stay among the new ones.
    if (TMainCommandAppleHandler* c = st.Core.MainCommands.ClrDispl) {
        std::string reply;
        c->ExecCommand("", false, reply, false);
    }
}

// --- Colours ----------------------------------------------------------------------------------------------
void OnColorItem(TDisplayTier& st) {
    TDisplaySettings& d = DS(st);
    const int item = ValueOr(d.ColorItem, 0);
    if (!d.TransColor[static_cast<size_t>(item)] || !d.Transpar) return;
    const uint32_t w = static_cast<uint32_t>(d.TransColor[static_cast<size_t>(item)]->GetValue64());
    // The top byte of a colour word is its opacity in percent: 0x32FFFFFF gives 50. Larger bytes
    // than 100 are taken as 100, so the subtraction below cannot become negative.
    const uint32_t p = w >= 0x65000000u ? 100 : w >> 24;
    // An element with 0 in the top byte carries no opacity, so the control is locked at 0.
    // Otherwise it shows the transparency, the opacity's complement: 70 percent opacity appears as
    // 30.
    if (p == 0) {
        d.Transpar->SetDisabled(true);
        d.Transpar->ChangeValueFromProgram(0);
    } else {
        d.Transpar->SetDisabled(false);
        d.Transpar->ChangeValueFromProgram(100 - static_cast<int64_t>(p));
    }
}

void OnTranspar(TDisplayTier& st, TAppleHandler* h) {
    TDisplaySettings& d = DS(st);
    // OnColorItem sets this control from the program to show the chosen element. Those changes
    // must not be written back into the colour.
    if (Origin(h) != wcvFromSwitcherA || d.Transpar->Disabled()) return;
    const int item = ValueOr(d.ColorItem, 0);
    TIntEditApplHandler* c = d.TransColor[static_cast<size_t>(item)];
    if (!c) return;
    const uint32_t rgb = static_cast<uint32_t>(c->GetValue64()) & 0x00FFFFFFu;
    // The transparency turns back into opacity: 30 gives 70, or 0x46 in the top byte above the
    // unchanged colour. The control ends at 99, so the byte is at least 1 and the element does not
    // lose its opacity mark.
    c->ChangeValueFromProgram((static_cast<int64_t>(100 - d.Transpar->GetValue64()) << 24) | rgb);
}

void OnTransColor(TDisplayTier& st, int i) {
    // A change to one of these elements has no further effect here.
    if (i >= 32 && i <= 43) return;
    if (i <= 11) st.Signal.Colors.UpdateDimmedSignalColor(i);
    TScopeCRT* p = Panel(st);
    if (p) {
        p->ApplyScreenElementColor(i);
        // The marker layers are dropped rather than recoloured, as the zoom scales are asked to
        // rebuild below.
        p->DestroyMarkerLayer(1);
        p->DestroyMarkerLayer(2);
    }
    st.Display.ZoomDefinedScales.RequestRebuild();
    // Element 12 also brings the database's display up to date; nullptr means that no persistence
    // or style setting was the cause.
    if (i == 12) OnPersistenceOrStyle(st, snDB, nullptr);
    // While the settings are being initialised neither the acquisition nor the screens are
    // disturbed.
    if (!Initialising(st)) {
        BreakAcquisition(st);
        if (p) {
            p->ClearScreens();
            AssignAllSourcesToScreens(st);
        }
    }
    st.Root().UpdateColorsForColoredHandlers();
    // The top texts keep the colours they were given: a channel's zone, the trigger zone's cells of its
    // source and every zone's ground follow here, whatever changed the colour (a control, a remote client,
    // the defaults, a setup or an undo).
    if (i <= 11 || i == 63) CallHook(st.Display.Hooks.RefreshTopStatusTexts);
}

void OnGradeClr(TDisplayTier& st, int n) {
    TDisplaySettings& d = DS(st);
    if (TScopeCRT* p = Panel(st))
        p->SetColorGradeZoneColor(6 - n, static_cast<uint32_t>(d.GradeClr[static_cast<size_t>(n - 1)]->GetValue64()));
    // The whole legend is coloured again with each change, so its five rows agree with the
    // settings even if a handler was missing earlier.
    for (int k = 0; k < 5; ++k)
        if (d.Legend[static_cast<size_t>(k)] && d.GradeClr[static_cast<size_t>(k)])
            d.Legend[static_cast<size_t>(k)]->DirectSetTextAndBgColor(
                0x000000, static_cast<uint32_t>(d.GradeClr[static_cast<size_t>(k)]->GetValue64()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
std::string DisplaySourceMnemonic(int sn) {
    static const char* names[] = {"Ch1", "Ch2", "Ch3", "Ch4", "F1", "F2", "F3",  "F4",
                                  "M1",  "M2",  "M3",  "M4",  "XY", "DB", "Hist"};
    // Const and None have no entry in this table, so 14, the histogram, is the highest number
    // allowed.
    Check(sn, 14);
    return names[sn];
}

void ApplyTraceModeRule(TDisplayTier& st) {
    TDisplaySettings& d = DS(st);
    if (!d.TraceMode || !d.TraceSel) return;
    // Item 0 is AllLocked, where the selected trace sets the mode, style and times of the others.
    // PerTrace leaves them as they are and merely unlocks the selection.
    const bool locked = ValueOr(d.TraceMode, 0) == 0;
    if (locked) {
        int sel = ValueOr(d.TraceSel, 0);
        // The reference must be a trace whose mode can be handed on. A memory is held at Simple
        // and the database has its own limits, so Ch1 takes their place.
        if (sel == snDB || IsMemorySignal(sel) || sel > snDB) {
            d.TraceSel->ChangeValueFromProgram(Ch1);
            sel = Ch1;
        }
        const int mode = ValueOr(d.Persistence[static_cast<size_t>(sel)], 0);
        const int style = ValueOr(d.Style[static_cast<size_t>(sel)], 0);
        // Runs over sources 0 to 12. Memories receive the style but stay at Simple, since
        // OnPersistenceOrStyle would reject another mode for them.
        for (int t = 0; t <= snXY; ++t) {
            if (t == sel) continue;
            d.Persistence[static_cast<size_t>(t)]->ChangeValueFromProgram(IsMemorySignal(t) ? pmSimple : mode);
            d.Style[static_cast<size_t>(t)]->ChangeValueFromProgram(style);
        }
        // The database offers just the two infinite graded modes. Either colour mode gives it
        // infinite colour grade, and all others, VarPersist for example, infinite gray scale.
        d.Persistence[snDB]->ChangeValueFromProgram(mode == pmVColorGrad || mode == pmIColorGrad ? pmIColorGrad
                                                                                                 : pmInfGrayScal);
        for (int t = 0; t <= snDB; ++t) {
            if (t == sel) continue;
            // A time is copied just where the mode uses it, so the stored times of the other modes
            // survive.
            if (mode == pmVarPersist)
                d.PersistTime[static_cast<size_t>(t)]->ChangeValueFromProgram(
                    d.PersistTime[static_cast<size_t>(sel)]->GetValueForProgram());
            if (mode == pmVarGrayScal || mode == pmVColorGrad)
                d.RefreshTime[static_cast<size_t>(t)]->ChangeValueFromProgram(
                    d.RefreshTime[static_cast<size_t>(sel)]->GetValueForProgram());
        }
    }
    d.TraceSel->SetDisabled(locked);
    CallHook(st.Display.Hooks.RefreshTopStatusTexts);
}

int ScreenOfSource(const TDisplayTier& st, int sn) {
    Check(sn, 14);
    const TDisplaySettings& d = DS(st);
    const int f = Format(st);
    // The automatic format uses its own assignment and is answered before the mask test.
    if (f == sfAuto) return ValueOr(d.ScrAuto[static_cast<size_t>(sn)], 0) + 1;
    const bool mask = st.Display.Hooks.CurrentMaskHasPolygons && st.Display.Hooks.CurrentMaskHasPolygons();
    // A mask with polygons brings all sources to screen 1, whatever the multi-screen settings say.
    if (mask || f == sfYT || f == sfYTXY) return 1;
    if (f == sf2YT || f == sf2YTXY) return ValueOr(d.Screen2[static_cast<size_t>(sn)], 0) + 1;
    if (f == sf4YT) return ValueOr(d.Screen4[static_cast<size_t>(sn)], 0) + 1;
    // What remains is the pure XY format, where the sources have no YT screen; the other answers
    // run from 1.
    return 0;
}

void AssignAllSourcesToScreens(TDisplayTier& st) {
    TScopeCRT* p = Panel(st);
    if (!p) return;
    for (int s = 0; s <= snHist; ++s) p->SetDisplayScreenForSignal(s, ScreenOfSource(st, s));
}

void UpdateScreenAssignmentAccess(TDisplayTier& st) {
    TDisplaySettings& d = DS(st);
    const int f = Format(st);
    for (int s = 0; s <= snHist; ++s) {
        // A screen can be chosen for an enabled source under the matching format. 2YT and its
        // combination with XY share one family, 4YT has the other.
        const bool on = st.Signal.SignalSources.GetEnablity(s);
        if (d.Screen2[static_cast<size_t>(s)])
            d.Screen2[static_cast<size_t>(s)]->SetDisabled(!(on && (f == sf2YT || f == sf2YTXY)));
        if (d.Screen4[static_cast<size_t>(s)]) d.Screen4[static_cast<size_t>(s)]->SetDisabled(!(on && f == sf4YT));
    }
}

void ApplyAutoScreenFormat(TDisplayTier& st, bool reassignAll, int source) {
    TDisplaySettings& d = DS(st);
    // The screen settings are registered in one go, so the first stands for them all.
    if (!d.ScrAuto[0]) return;
    int count = 0;
    // The histogram is not counted here, although it receives a screen below; it does not enlarge
    // the layout by itself.
    for (int s = 0; s <= snDB; ++s)
        if (s != snXY && IsSourceDisplayOn(st, s)) ++count;
    // One source or none gives YT, two give 2YT, three or more 4YT.
    const int layout = count <= 1 ? sfYT : count == 2 ? sf2YT : sf4YT;
    TScopeCRT* p = Panel(st);
    // All sources are dealt out anew when asked, without a panel, or when the layout changes; the
    // old places would not fit the new number of screens.
    if (reassignAll || !p || layout != p->ScreenFormatForAutoMode()) {
        int n = 0;
        // Values count from 0 and go round: the fifth displayed source gets 0 again and shares
        // screen 1 with the first.
        for (int s = 0; s <= snHist; ++s)
            if (DisplayedForAuto(st, s)) d.ScrAuto[static_cast<size_t>(s)]->ChangeValueFromProgram(n++ % 4);
    } else if (source >= 0 && source <= snHist && DisplayedForAuto(st, source)) {
        // The layout stays, so just the given source looks for a place. The others are counted by
        // screen, leaving the source itself out so that its old place does not weigh against it.
        std::array<int, 4> used{};
        for (int s = 0; s <= snHist; ++s)
            if (s != source && DisplayedForAuto(st, s))
                ++used[static_cast<size_t>(ValueOr(d.ScrAuto[static_cast<size_t>(s)], 0) % 4)];
        // The least used screen wins, and on a tie the lowest: counts of 1, 1, 0, 0 give 2, which
        // is screen 3.
        const int best = static_cast<int>(std::min_element(used.begin(), used.end()) - used.begin());
        d.ScrAuto[static_cast<size_t>(source)]->ChangeValueFromProgram(best);
    }
    SetPanelFormat(st, &TScopeCRT::SetScreenFormatForAutoMode, layout);
}

int ZoomScreenFormatFor(int zoomScreens, double mainShare) {
    // The main screen's share picks the layout: 0.1 drops the main screen, 0.25 gives it a quarter
    // and 0.5 a half. The limits themselves, 0.2 and one third, belong to the larger share.
    auto pick = [&](int none, int half, int quarter) {
        if (mainShare < 0.2) return none;
        if (mainShare >= 1.0 / 3) return half;
        return quarter;
    };
    if (zoomScreens == 1) return pick(sfz1Z, sfz0_5YT1Z, sfz0_25YT1Z);
    if (zoomScreens == 2) return pick(sfz2Z, sfz0_5YT2Z, sfz0_25YT2Z);
    // Any other number of zoom screens than 1 or 2 means no zoom layout.
    return sfzOff;
}

void SelectZoomScreenFormat(TDisplayTier& st, int zoomScreens, double mainShare) {
    const int f = ZoomScreenFormatFor(zoomScreens, mainShare);
    // Stored before the format setting changes, because that change runs OnFormat and the queries
    // then already see the zoom layout.
    st.Display.ZoomScreenFormat = f;
    TDisplaySettings& d = DS(st);
    if (d.Format) {
        if (f != sfzOff) {
            // The zoom layout replaces the format, so the setting is locked and put at YT. Leaving
            // the zoom layout unlocks it and does not bring an earlier format back.
            d.Format->SetDisabled(true);
            d.Format->ChangeValueFromProgram(sfYT);
        } else {
            d.Format->SetDisabled(false);
        }
    }
    SetPanelFormat(st, &TScopeCRT::SetZoomScreenFormat, f);
}

// ---------------------------------------------------------------------------------------------------
void RegisterDisplayCommands(TDisplayTier& st) {
    TDisplayTier* ps = &st;
    TRootTreeSpider& root = st.Root();
    TDisplaySettings& d = DS(st);
    // The element table must be ready before its mnemonics are joined into the item list further
    // down.
    st.Signal.Colors.InitScreenElementColors();
    auto colours = [](int item, uint32_t& t, uint32_t& b) { GetTextAndBgColorOfSignals(item, t, b); };
    auto items = [] { return GetSourceItemsDelimitedStrings(); };

    d.TraceMode = root.AddRadioSwCommand(
        "Displ:TraceMode",
        {.AfterChange = [ps](TAppleHandler*) { ApplyTraceModeRule(*ps); }, .ItemMnemonics = "AllLocked,PerTrace"});
    // Hist, Const and None cannot be chosen as the reference. ApplyTraceModeRule deals with the
    // memories and the database itself, by moving to Ch1.
    d.TraceSel = root.AddSourceListBoxHndlr("Displ:TraceSel", "Displ_TraceSel",
                                            {.InitVal = Ch1,
                                             .DisabledItems = BitsFrom(snHist, snNone),
                                             .GetTextAndBgColorOfItem = colours,
                                             .GetSourceItemsDelimitedStrings = items,
                                             .ItemMnemonics = kSourceMnemonics});
    for (int s = 0; s <= snDB; ++s) {
        const std::string p = "Displ:" + DisplaySourceMnemonic(s) + ":";
        const bool db = s == snDB;
        // Persistence and style share one action, since each depends on the other. The source
        // number is captured by value because the loop variable ends with its pass.
        auto action = [ps, s](TAppleHandler* h) { OnPersistenceOrStyle(*ps, s, h); };
        d.Persistence[static_cast<size_t>(s)] =
            root.AddRadioSwCommand(p + "Persistence", {.InitVal = db ? pmInfGrayScal : pmVarPersist,
                                                       .DisabledBtns = db ? uint64_t{0x2F} : 0,
                                                       .AfterChange = action,
                                                       .ItemMnemonics = kPersistenceItems});
        d.Style[static_cast<size_t>(s)] =
            root.AddRadioSwCommand(p + "Style", {.AfterChange = action, .ItemMnemonics = "Dots,Vectors"});
        if (db) d.Style[static_cast<size_t>(s)]->SetDisabled(true);
        d.PersistTime[static_cast<size_t>(s)] = root.AddDoubleNewEditSwCommand(
            p + "PersistTime", {.AfterChange = [ps, s](TAppleHandler* h) { OnPersistTime(*ps, s, h); },
                                .Atom = 0.001,
                                .FineStep = 0.1,
                                .CoarseStep = 1,
                                .CoarseStepMode = tasm12510,
                                .Max = 10000,
                                .Mid = 2,
                                .Min = 0.1,
                                .ResultDigits = 5,
                                .Dimension = "s",
                                .IncType = itHorizontal,
                                .InitVal = 2});
        d.RefreshTime[static_cast<size_t>(s)] = root.AddDoubleNewEditSwCommand(
            p + "RefreshTime", {.AfterChange = [ps, s](TAppleHandler* h) { OnRefreshTime(*ps, s, h); },
                                .Atom = 0.001,
                                .FineStep = 1,
                                .CoarseStep = 1,
                                .CoarseStepMode = tasm12510,
                                .Max = 200,
                                .Mid = 20,
                                .Min = 1,
                                .ResultDigits = 3,
                                .Dimension = "s",
                                .IncType = itHorizontal,
                                .InitVal = 20});
    }
    d.ResetAll = root.AddSideMenuCommand("Displ:ResetAll", [ps](TAppleHandler*) {
        TDisplaySettings& s = DS(*ps);
        s.TraceMode->ChangeValueFromProgram(0);
        s.TraceSel->ChangeValueFromProgram(Ch1);
        s.Persistence[Ch1]->ChangeValueFromProgram(pmVarPersist);
        s.PersistTime[Ch1]->ChangeValueFromProgram(2);
    });
    d.TwoColumns = root.AddOnOffCommand("Displ:TwoColumns", false, nullptr, [ps](TAppleHandler*) {
        if (TScopeCRT* p = Panel(*ps)) p->SetTwoColumnsMayBe(ValueOr(DS(*ps).TwoColumns, 0));
    });
    d.Format = root.AddRadioSwCommand("Displ:Format", {.InitVal = sfYT,
                                                       .AfterChange = [ps](TAppleHandler*) { OnFormat(*ps); },
                                                       .ItemMnemonics = "Auto,YT,2YT,4YT,XY,CombYTXY,Comb2YTXY"});
    // XY, Const and None are disabled; unlike the axis lists below, this one leaves the histogram
    // open to choice.
    d.Wfm = root.AddSourceListBoxHandler("SHADOW:Displ:Wfm",
                                         {.InitVal = Ch1,
                                          .DisabledItems = (uint64_t{1} << snXY) | BitsFrom(snConst, snNone),
                                          .GetTextAndBgColorOfItem = colours,
                                          .GetSourceItemsDelimitedStrings = items,
                                          .ItemMnemonics = kSourceMnemonics});
    for (int s = 0; s <= snHist; ++s)
        d.ScrAuto[static_cast<size_t>(s)] = root.AddRadioSwCommand(
            "Shadow:Displ:ScrAuto:" + DisplaySourceMnemonic(s),
            {.AfterChange = [ps, s](TAppleHandler*) { OnAssignment(*ps, akAuto, s); }, .ItemMnemonics = "1,2,3,4"});
    // The first values deal the sources out in turn: Ch1 to Ch4 on screens 1 to 4, F1 on screen 1
    // again. ScreenOf4YTFormat falls back to the same rule.
    for (int s = 0; s <= snHist; ++s)
        d.Screen4[static_cast<size_t>(s)] =
            root.AddRadioSwCommand("Displ:Screen4:" + DisplaySourceMnemonic(s),
                                   {.InitVal = s % 4,
                                    .AfterChange = [ps, s](TAppleHandler*) { OnAssignment(*ps, akScreen4, s); },
                                    .ItemMnemonics = "1,2,3,4"});
    // The two-screen family shares the item list of the four-screen one; 0x0C disables items 2 and
    // 3, which are screens 3 and 4.
    for (int s = 0; s <= snHist; ++s)
        d.Screen2[static_cast<size_t>(s)] =
            root.AddRadioSwCommand("Displ:Screen2:" + DisplaySourceMnemonic(s),
                                   {.InitVal = s % 2,
                                    .DisabledBtns = 0x0C,
                                    .AfterChange = [ps, s](TAppleHandler*) { OnAssignment(*ps, akScreen2, s); },
                                    .ItemMnemonics = "1,2,3,4"});
    // XY and all entries after it are disabled, for an axis must be a signal with a record of its
    // own.
    d.XAxis = root.AddSourceListBoxHandler("Displ:XAxis", {.InitVal = Ch1,
                                                           .DisabledItems = BitsFrom(snXY, snNone),
                                                           .GetTextAndBgColorOfItem = colours,
                                                           .GetSourceItemsDelimitedStrings = items,
                                                           .ItemMnemonics = kSourceMnemonics});
    d.YAxis = root.AddSourceListBoxHandler("Displ:YAxis", {.InitVal = snCh2,
                                                           .DisabledItems = BitsFrom(snXY, snNone),
                                                           .GetTextAndBgColorOfItem = colours,
                                                           .GetSourceItemsDelimitedStrings = items,
                                                           .ItemMnemonics = kSourceMnemonics});
    d.Gratic = root.AddRadioSwCommand(
        "Displ:Gratic", {.InitVal = tgFull,
                         .AfterChange =
                             [ps](TAppleHandler*) {
                                 // One setting serves the four screens, so they all get the same
                                 // graticule.
                                 if (TScopeCRT* p = Panel(*ps))
                                     for (int n = 1; n <= 4; ++n)
                                         p->SetScreenGratic(n, static_cast<TGraticule>(ValueOr(DS(*ps).Gratic, 0)));
                             },
                         .ItemMnemonics = "Full,Frame,Axis,Off"});
    d.Dot3x3 = root.AddOnOffCommand("Displ:Dot3x3", false, nullptr, [ps](TAppleHandler*) { OnDot3x3(*ps); });
    d.Toolbar = root.AddOnOffCommand("Displ:Toolbar", true, nullptr, [ps](TAppleHandler*) {
        MenuChecked(*ps, "Toolbar", ValueOr(DS(*ps).Toolbar, 0));
        CallHook(ps->Display.Hooks.FormResize);
    });
    d.Permanent = root.AddOnOffCommand("Displ:Permanent", true, nullptr, [ps](TAppleHandler*) {
        MenuChecked(*ps, "Permanent", ValueOr(DS(*ps).Permanent, 0));
        CallHook(ps->Display.Hooks.FormResize);
    });
    d.MeasArea = root.AddOnOffCommand("Displ:MeasArea", true, nullptr, [ps](TAppleHandler*) {
        const bool on = ValueOr(DS(*ps).MeasArea, 0);
        CallHook(ps->Display.Hooks.SetMeasurementAreaVisible, on);
        MenuChecked(*ps, "MeasArea", on);
    });
    d.SideMenu = root.AddRadioSwCommand("Displ:SideMenu", {.InitVal = smpNone,
                                                           .AfterChange = [ps](TAppleHandler*) { OnSideMenu(*ps); },
                                                           .ItemMnemonics = "Left,Right,Both,None"});
    d.TouchScreen =
        root.AddOnOffCommand("Displ:TouchScreen", false, nullptr, [ps](TAppleHandler*) { OnTouchScreen(*ps); });
    d.TouchScrFix =
        root.AddOnOffCommand("Displ:TouchScrFix", true, nullptr, [ps](TAppleHandler*) { OnTouchScrFix(*ps); });

    // The items follow the element numbers, so the chosen item serves directly as an index into
    // TransColor.
    std::string elements;
    for (int i = 0; i < kScreenElementCount; ++i)
        elements += (i ? "," : "") + st.Signal.Colors.ScreenElementMnemonic(i);
    // The mask lists the elements a user may pick; its complement disables the rest, which still
    // have a colour setting of their own.
    uint64_t pickable =
        BitsFrom(0, 18) | (uint64_t{1} << 48) | (uint64_t{1} << 54) | (uint64_t{1} << 55) | (uint64_t{1} << 63);
    d.ColorItem = root.AddRadioSwCommand("SHADOW:ColorItem", {.DisabledBtns = ~pickable,
                                                              .AfterChange = [ps](TAppleHandler*) { OnColorItem(*ps); },
                                                              .ItemMnemonics = elements});
    d.SetOnTop = root.AddSideMenuCommand("SHADOW:SetOnTop", [ps](TAppleHandler*) {
        const int item = ValueOr(DS(*ps).ColorItem, 0);
        if (TScopeCRT* p = Panel(*ps)) p->SetExtraLayer(ps->Signal.Colors.Element(item).LayerNumber);
    });
    // Ends at 99 because full transparency would give opacity 0, which OnColorItem reads as an
    // element without opacity.
    d.Transpar =
        root.AddIntNewEditSwCommand("SHADOW:Transpar", {.AfterChange = [ps](TAppleHandler* h) { OnTranspar(*ps, h); },
                                                        .FineStep = 1,
                                                        .CoarseStep = 10,
                                                        .Max = 99,
                                                        .Mid = 50,
                                                        .ResultDigits = 4});
    d.DefaultClrCurrent = root.AddSideMenuCommand("Displ:DefaultClr:Current", [ps](TAppleHandler*) {
        const int item = ValueOr(DS(*ps).ColorItem, 0);
        if (TIntEditApplHandler* c = DS(*ps).TransColor[static_cast<size_t>(item)])
            c->ChangeValueFromProgram(DefaultScreenElementColor(item));
    });
    d.DefaultClrAll = root.AddSideMenuCommand("Displ:DefaultClr:All", [ps](TAppleHandler*) {
        for (int i = 0; i < kScreenElementCount; ++i)
            if (TIntEditApplHandler* c = DS(*ps).TransColor[static_cast<size_t>(i)])
                c->ChangeValueFromProgram(DefaultScreenElementColor(i));
    });
    // The commands count from 1 and the array from 0: "Displ:GradeClr1" is entry 0.
    for (int n = 1; n <= 5; ++n)
        d.GradeClr[static_cast<size_t>(n - 1)] = root.AddIntNewEditSwCommand(
            FormatDot("Displ:GradeClr%d", n), {.InitVal = kGradeDefaults[n - 1],
                                               .AfterChange = [ps, n](TAppleHandler*) { OnGradeClr(*ps, n); },
                                               .FineStep = 1,
                                               .CoarseStep = 1,
                                               .Max = 0xFFFFFF,
                                               .Mid = 0x808080,
                                               .ResultDigits = 6});
    static const char* legendMn[5] = {"SHADOW:Perc50_100", "SHADOW:Perc25_50", "SHADOW:Perc12_25", "SHADOW:Perc6_12",
                                      "SHADOW:Perc0_6"};
    static const char* legendText[5] = {"50% - 100%", "25% - 50%", "12.5% - 25%", "6.25% - 12.5%", "0% - 6.25%"};
    // Row k takes its background from grade colour k, so the order of these texts must match that
    // of the colours. The names run from "Color Grade 15" for row 0 down to 11 for row 4.
    for (int k = 0; k < 5; ++k)
        d.Legend[static_cast<size_t>(k)] =
            root.AddLabelApplHandler(legendMn[k], FormatDot("Color Grade %d", 15 - k), legendText[k], 0);
    d.GraySclSrc = root.AddSourceListBoxHandler("SHADOW:GraySclSrc",
                                                {.InitVal = Ch1,
                                                 .DisabledItems = BitsFrom(snXY, snNone),
                                                 .AfterChange = [ps](TAppleHandler*) { UpdateLegendAccess(*ps); },
                                                 .GetTextAndBgColorOfItem = colours,
                                                 .GetSourceItemsDelimitedStrings = items,
                                                 .ItemMnemonics = kSourceMnemonics});
    // Each colour goes back through its own setting, so OnGradeClr updates the panel and the
    // legend for it.
    d.GradeDefCol = root.AddSideMenuCommand("Displ:GradeDefCol", [ps](TAppleHandler*) {
        for (int n = 0; n < 5; ++n) DS(*ps).GradeClr[static_cast<size_t>(n)]->ChangeValueFromProgram(kGradeDefaults[n]);
    });
}

void RegisterTransparencyColorCommands(TDisplayTier& st) {
    TDisplayTier* p = &st;
    TDisplaySettings& d = DS(st);
    TScreenElementColors& colors = st.Signal.Colors;
    // The mnemonics and the defaults used in the loop come from this table.
    colors.InitScreenElementColors();
    for (int i = 0; i < kScreenElementCount; ++i) {
        TIntEditApplHandler* h =
            st.Root().AddIntNewEditSwCommand("Displ:TransColor:" + colors.ScreenElementMnemonic(i),
                                             {.InitVal = DefaultScreenElementColor(i),
                                              .AfterChange = [p, i](TAppleHandler*) { OnTransColor(*p, i); },
                                              .FineStep = 1,
                                              .CoarseStep = 4096,
                                              .Max = 0x64FFFFFF,
                                              .Mid = 0x555555,
                                              .ResultDigits = 10});
        // The same handler is kept in the display settings, for the colour controls, and given to
        // the colour table, so both refer to one stored value.
        d.TransColor[static_cast<size_t>(i)] = h;
        colors.SetColorSetting(i, h);
    }
}

void UpdateDisplaySettingsForModel(TDisplayTier& st) {
    TDisplaySettings& d = DS(st);
    // The format setting stands for the whole group: without it the commands are not registered
    // and there is nothing to bring up to date.
    if (!d.Format) return;
    const bool was = st.Display.Initialising;
    // While the flag is set, the persistence actions do not start the trace rule for each source.
    // It runs once after the loop, when the modes and access states of all sources are settled.
    st.Display.Initialising = true;
    try {
        d.Style[snDB]->SetDisabled(true);
        for (int s = 0; s <= snDB; ++s) OnPersistenceOrStyle(st, s, nullptr);
        ApplyTraceModeRule(st);
        // Follows the sources' modes, so the repaint and the assignment to the screens start from
        // settled settings.
        OnFormat(st);
        MenuChecked(st, "Toolbar", ValueOr(d.Toolbar, 0));
        CallHook(st.Display.Hooks.FormResize);
        MenuChecked(st, "Permanent", ValueOr(d.Permanent, 0));
        CallHook(st.Display.Hooks.FormResize);
        CallHook(st.Display.Hooks.SetMeasurementAreaVisible, ValueOr(d.MeasArea, 0));
        MenuChecked(st, "MeasArea", ValueOr(d.MeasArea, 0));
        OnSideMenu(st);
        OnColorItem(st);
        for (int n = 5; n >= 1; --n) OnGradeClr(st, n);
        OnDot3x3(st);
    } catch (...) {
        // The earlier value is put back, not simply false, so a call made during another
        // initialisation does not end that one; an exception must not leave the flag set either.
        st.Display.Initialising = was;
        throw;
    }
    st.Display.Initialising = was;
}

void SetDisplayForRollMode(TDisplayTier& st, bool roll) {
    // XY and the database are not in the list, so roll mode leaves their persistence alone.
    static const char* const kSources[] = {"Ch1", "Ch2", "Ch3", "Ch4", "F1", "F2", "F3", "F4", "M1", "M2", "M3", "M4"};
    TRootTreeSpider& root = st.Root();
    for (const char* src : kSources) {
        const std::string path = std::string("Displ:") + src + ":Persistence";
        // A setting that is not registered, or is of another type, gives null and is passed over.
        if (auto* p = dynamic_cast<TRadioSwApplHandler*>(root.FindHandlerOfFullMnemonic(path))) {
            if (roll) {
                // The value goes to Simple before the other items are disabled, so the setting
                // does not stand on a disabled one. The mask ~1 leaves just item 0 open.
                p->ChangeValueFromProgram(0);
                p->SetDisableBtns(~uint64_t{1});
            } else {
                // Leaving roll mode opens all the items again; the mode stays at Simple until
                // something changes it.
                p->SetDisableBtns(0);
            }
        }
    }
    if (auto* f = dynamic_cast<TRadioSwApplHandler*>(root.FindHandlerOfFullMnemonic("Displ:Format"))) {
        if (roll) {
            // Items 4 to 6 are the formats with an XY screen. They give way to item 0, Auto, while
            // YT, 2YT and 4YT are kept.
            if (f->GetValueForProgram() > 3) f->ChangeValueFromProgram(0);
            // The low four bits stay open: Auto, YT, 2YT and 4YT.
            f->SetDisableBtns(~uint64_t{0xF});
        } else {
            f->SetDisableBtns(0);
        }
    }
}

}  // namespace zs
