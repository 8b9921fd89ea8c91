/*
 * Holds the state of up to four zoom zones and turns setting changes into layer, access and
 * repaint work. Adding or deleting a zone only writes the zone count setting; its change callback,
 * OnZoneCount, brings the zone list into line, and the list then updates the settings, the panel
 * layers and the screen format. Factor, position and source changes set FrameDue flags or signal
 * statuses, which PaintZoomFrames and RepaintZoomZoneSignals later work off. The handlers in
 * TZoomUnit stay null until RegisterZoomCommands runs, so the helpers test them and read defaults
 * instead. InstallZoomZones hands the same functions to the signal, acquisition and panel code as
 * callbacks that hold a pointer to the tier.
 */
#include "display/ZoomZones.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/Assert.h"
#include "common/DotFormat.h"
#include "core/CoreHooks.h"
#include "display/DisplayServices.h"
#include "display/DisplaySettings.h"
#include "display/DisplayTier.h"
#include "display/ScopeCRT.h"
#include "display/ZoomScreenLayout.h"
#include "framework/RootTreeSpider.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalPainter.h"
#include "signal/SignalSources.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

// The order is the item index of each zone's Source setting. The first twelve names are sources
// 0..11, the ones a zone can magnify; the last five, XY to None, are disabled at registration.
constexpr const char* kZoomSourceMnemonics = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Const,None";

TZoomUnit& Z(TDisplayTier& st) { return st.Display.Zoom; }
const TZoomUnit& Z(const TDisplayTier& st) { return st.Display.Zoom; }

void CheckZoomZone(int n) {
    ZS_ASSERT(n >= 1 && n <= kMaxZoomZones, "Zoom zone " + std::to_string(n) + " is outside 1..4");
}
void CheckSource(int s) {
    if (s < 0 || s >= kZoomSources) throw std::out_of_range("Zoom source " + std::to_string(s) + " is outside 0..11");
}

// Zones are numbered from 1 but stored from 0, so zone access goes through here to get both the
// range check and the shift.
const TZoomZoneSettings& ZoneOf(const TDisplayTier& st, int n) {
    CheckZoomZone(n);
    return Z(st).Zone[static_cast<size_t>(n - 1)];
}
TZoomZoneSettings& ZoneOf(TDisplayTier& st, int n) {
    CheckZoomZone(n);
    return Z(st).Zone[static_cast<size_t>(n - 1)];
}

// Accepts a null handler, so the access rules can run on a tier whose settings were not
// registered.
template <class H>
void Disable(H* h, bool disabled) {
    if (h) h->SetDisabled(disabled);
}

// The main screen's share of the screen area under "Zooms:MainSignalZone".
double MainShare(const TDisplayTier& st) {
    // An unregistered setting counts as 0 and gives the main screen half the area. Value 1 gives a
    // quarter, and any other value leaves it none.
    const int v = Z(st).MainSignalZone ? Z(st).MainSignalZone->GetValueForProgram() : 0;
    return v == 0 ? 0.5 : v == 1 ? 0.25 : 0.0;
}

// The format depends on the zone count, the Combine/Separate choice and the main screen's share,
// so it must be applied again after a change to any of the three.
void ApplyZoomScreenFormat(TDisplayTier& st) { SelectZoomScreenFormat(st, NumberOfZoomScreensNow(st), MainShare(st)); }

// A number outside 1..4 is ignored here, while ZoneOf asserts on it.
void SetAllZoneRepaint(TDisplayTier& st, int n) {
    if (n >= 1 && n <= 4) SetAllMustRepaintOnScreen(st.Signal, n);
}

// A zone's settings are live while the zone exists.
void EnableZoneSettings(TDisplayTier& st, int n, bool enabled) {
    TZoomZoneSettings& z = ZoneOf(st, n);
    Disable(z.DelZone, !enabled);
    Disable(z.HorFactor, !enabled);
    // Follows the zone count itself and not the flag, so callers must change the count before they
    // call this; AddZone and DelZzIndex both do. The zone's Source is left to ApplyAccessRules.
    Disable(z.HorPosition, !ZoomZoneExists(st, n));
    for (int s = 0; s < kZoomSources; ++s) {
        Disable(z.VertFactor[static_cast<size_t>(s)], !enabled);
        Disable(z.VertPosition[static_cast<size_t>(s)], !enabled);
    }
}

// Derives the access state from the zone count alone, so it can be run again at any time and must
// be run after each change of the count.
void ApplyAccessRules(TDisplayTier& st) {
    TZoomUnit& u = Z(st);
    const int n = u.Zones.Count();
    Disable(u.AddZone, n >= kMaxZoomZones);
    Disable(u.DelAllZones, n == 0);
    Disable(u.MainSignalZone, n == 0);
    // Combine or Separate can be chosen only with exactly two zones.
    Disable(u.Display, n != 2);
    // Indexed by the zone count; a set bit disables the button of that zone. With two zones the
    // mask is 12, binary 1100, so buttons 1 and 2 work and 3 and 4 do not.
    static constexpr uint64_t kMasks[5] = {15, 14, 12, 8, 0};
    for (TRadioSwApplHandler* a : u.ActiveZoom) {
        if (!a) continue;
        a->SetDisabled(n == 0);
        a->SetDisableBtns(kMasks[n]);
    }
    for (int z = 1; z <= kMaxZoomZones; ++z) Disable(ZoneOf(st, z).Source, z > n);
}

// HorPosition's steps narrow with the factor, so one step moves the zone by about its own width.
void UpdateHorPositionSteps(TDisplayTier& st, int n) {
    TZoomZoneSettings& z = ZoneOf(st, n);
    if (!z.HorPosition) return;
    // 100 / f is the zone's width in percent of the main screen. The caps of 2.5 and 0.25 hold up
    // to f = 40; at f = 100 the coarse step is 1 and the fine step 0.1. The lower bound of 1 keeps
    // the division defined.
    const double f = Snap125(std::max(ZoneHorFactor(st, n), 1.0));
    z.HorPosition->SetCoarseStep(std::min(100 / f, 2.5));
    z.HorPosition->SetFineStep(std::min(10 / f, 0.25));
}

// Refits the limits and steps of the matching vertical position to the new factor. The position is
// stored in main screen divisions, so dividing a step by the factor keeps it the same size on the
// zoom screen: at factor 10 the coarse step is 0.05, which shows as 0.5 divisions.
void OnVertFactor(TDisplayTier& st, int n, int s) {
    TZoomZoneSettings& z = ZoneOf(st, n);
    TDoubleEditApplHandler* p = z.VertPosition[static_cast<size_t>(s)];
    const double v = ZoneVertFactor(st, n, s);
    if (p) {
        // Below factor 1 the range widens with the zone: factor 0.5 allows -16..16. From factor 1
        // upwards it stays at -8..8.
        const double c = v < 1 ? 8 / v : 8;
        p->SetMin(-c);
        p->SetMax(c);
        p->SetCoarseStep(0.5 / v);
        p->SetFineStep(0.05 / v);
        p->SetAtom(0.01 / v);
        p->UpdateAllSwitchers();
    }
    MarkZoneFrameForRepaint(st, n);
    // UpdateZoomSettingsForModel calls this for all four zones, so zones above the count must not
    // be given a signal repaint.
    if (n <= GetZoomZoneCount(st)) SetMustRepaintOnScreen(st.Signal, s, n);
}

// Runs as the change callback of the zone count setting and adds or deletes zones until the list
// has as many as the setting asks for.
void OnZoneCount(TDisplayTier& st) {
    TZoomUnit& u = Z(st);
    // Comes before the list changes, because adding and deleting zones destroys layers and changes
    // the screen format.
    CallHook(st.Core.Hooks.BreakAcquisition, false);
    const int target = std::clamp(u.ZoneCount ? u.ZoneCount->GetValueForProgram() : 0, 0, kMaxZoomZones);
    if (target > u.Zones.Count()) {
        while (u.Zones.Count() < target) u.Zones.AddZone(st);
    } else if (target < u.Zones.Count()) {
        // With three zones and "Delete Zone 2", ZoneToDelete is 2 and the target 2: zone 2 goes,
        // old zone 3 becomes zone 2, and the loop below has nothing left to do. Without a request,
        // zones go from the highest number down.
        if (u.ZoneToDelete >= 1 && u.ZoneToDelete <= u.Zones.Count()) {
            const int z = u.ZoneToDelete;
            u.ZoneToDelete = 0;
            u.Zones.DelZzIndex(st, z);
        }
        while (u.Zones.Count() > target) u.Zones.DelZzIndex(st, u.Zones.Count());
    }
    // Cleared on every path, so a request that was not used cannot pick the wrong zone at a later
    // decrease.
    u.ZoneToDelete = 0;
}

// Writes the setting and leaves the work to OnZoneCount, so the setting and the list stay equal.
// Callers rely on the list being up to date when this returns. Without a registered setting
// nothing happens.
void SetZoneCount(TDisplayTier& st, int n) {
    if (TIntEditApplHandler* h = Z(st).ZoneCount) h->ChangeValueFromProgram(n);
}

// Copies through the handlers and not field by field, so the target zone's own change callbacks
// mark its frame and signals and refit its steps.
void CopyZone(TDisplayTier& st, int to, int from) {
    TZoomZoneSettings& a = ZoneOf(st, to);
    const TZoomZoneSettings& b = ZoneOf(st, from);
    if (a.HorFactor && b.HorFactor) a.HorFactor->ChangeValueFromProgram(b.HorFactor->GetValueForProgram());
    if (a.HorPosition && b.HorPosition) a.HorPosition->ChangeValueFromProgram(b.HorPosition->GetValueForProgram());
    if (a.Source && b.Source) a.Source->ChangeValueFromProgram(b.Source->GetValueForProgram());
    for (size_t s = 0; s < kZoomSources; ++s) {
        // The factor has to go first because its callback sets the limits of the position. A
        // position of 12 fits only after factor 0.5 has widened the range to 16.
        if (a.VertFactor[s] && b.VertFactor[s])
            a.VertFactor[s]->ChangeValueFromProgram(b.VertFactor[s]->GetValueForProgram());
        if (a.VertPosition[s] && b.VertPosition[s])
            a.VertPosition[s]->ChangeValueFromProgram(b.VertPosition[s]->GetValueForProgram());
    }
}

// Turns the zone number into a button index and keeps the left and right selectors equal. Zone 0
// is clamped to the first button.
void SetActiveZoomSelectors(TDisplayTier& st, int zone) {
    for (TRadioSwApplHandler* a : Z(st).ActiveZoom)
        if (a) a->ChangeValueFromProgram(std::clamp(zone, 1, kMaxZoomZones) - 1);
}

double Number(const TDoubleEditApplHandler* h, double fallback) { return h ? h->GetValueForProgram() : fallback; }

}  // namespace

// --- The zone list -------------------------------------------------------------------------------------------
void TZoomZones::AddZone(TDisplayTier& st) {
    ZS_ASSERT(FCount < kMaxZoomZones, "TZoomZones.AddZone: there are four zones already");
    TZoomUnit& u = Z(st);
    const int n = FCount + 1;
    // Raised before any setting is touched, because EnableZoneSettings and the change callbacks
    // compare the zone number with the count.
    FCount = n;
    // Set only by the "Zooms:AddZone" command. A zone that comes any other way keeps the values
    // its settings already hold.
    if (u.InitNewZone) {
        u.InitNewZone = false;
        TZoomZoneSettings& z = ZoneOf(st, n);
        if (z.HorFactor) z.HorFactor->ChangeValueFromProgram(5);
        // Gives centres at 10, 35, 60 and 85 percent. At factor 5 a zone is 20 percent wide, so
        // the four cover 0..20, 25..45, 50..70 and 75..95 and do not overlap.
        if (z.HorPosition) z.HorPosition->ChangeValueFromProgram(25.0 * n - 15);
        for (size_t s = 0; s < kZoomSources; ++s) {
            if (z.VertFactor[s]) z.VertFactor[s]->ChangeValueFromProgram(1);
            if (z.VertPosition[s]) z.VertPosition[s]->ChangeValueFromProgram(0);
        }
    }
    EnableZoneSettings(st, n, true);
    if (TScopeCRT* p = st.Display.Panel.get()) {
        // Zone 2 moves onto the first zoom screen beside zone 1 when zone 3 comes.
        if (n == 3) p->DestroyZone2Layers();
        // Drops the layers still held under this zone number, so the new zone does not start on
        // old ones.
        p->DestroyZoneLayers(n);
    }
    ApplyAccessRules(st);
    ApplyZoomScreenFormat(st);
    MarkAllZoneFramesForRepaint(st);
    // The newest zone becomes the active one on both sides.
    SetActiveZoomSelectors(st, n);
}

void TZoomZones::DelZzIndex(TDisplayTier& st, int z) {
    ZS_ASSERT(z >= 1 && z <= FCount, "TZoomZones.DelZzIndex: zone " + std::to_string(z) + " does not exist");
    // Goes upwards so that each zone is read before it is overwritten: deleting zone 2 of four
    // copies 3 to 2, then 4 to 3. The highest number is then the one to spare, whichever zone was
    // deleted.
    for (int a = z + 1; a <= FCount; ++a) {
        CopyZone(st, a - 1, a);
        MarkZoneFrameForRepaint(st, a - 1);
    }
    MarkZoneFrameForRepaint(st, FCount);
    // The old top number is kept because the settings and layers to retire belong to it and not to
    // z.
    const int removed = FCount;
    --FCount;
    EnableZoneSettings(st, removed, false);
    if (TScopeCRT* p = st.Display.Panel.get()) {
        // Mirrors AddZone: the place of zone 2 can change when zone 3 goes as well as when it
        // comes.
        if (removed == 3) p->DestroyZone2Layers();
        p->DestroyZoneLayers(removed);
        p->DestroyZoomFrameLayer(removed);
        // The zones that moved down paint again on their new layers.
        for (int a = z; a <= FCount; ++a) p->DestroyZoneLayers(a);
    }
    // Asks for the signals of the moved zones again, since their layers have just been destroyed.
    for (int a = z; a <= FCount; ++a) SetAllZoneRepaint(st, a);
    ApplyAccessRules(st);
    ApplyZoomScreenFormat(st);
    MarkAllZoneFramesForRepaint(st);
    // Selects the zone that took the deleted one's number, or the new last zone: deleting 4 of 4
    // selects 3. When no zone is left the selectors rest on 1.
    SetActiveZoomSelectors(st, std::max(std::min(FCount, z), 1));
}

// --- Reading ---------------------------------------------------------------------------------------------------
int GetZoomZoneCount(const TDisplayTier& st) { return Z(st).Zones.Count(); }

double ZoneHorFactor(const TDisplayTier& st, int n) { return Number(ZoneOf(st, n).HorFactor, 1); }

double ZoneHorPosition(const TDisplayTier& st, int n) { return Number(ZoneOf(st, n).HorPosition, 50); }

// The position is the centre in percent, half the width is 50 / factor percent, and ten percent
// make one division. Factor 5 at position 35 gives (35 - 10) / 10 = 2.5. The edge is negative when
// the zone reaches past the left side, and it is not clipped here.
double ZoneLeftEdge(const TDisplayTier& st, int n) {
    const double f = ZoneHorFactor(st, n);
    return (ZoneHorPosition(st, n) - 50 / (f > 0 ? f : 1)) / 10;
}

// A source outside 0..11 throws std::out_of_range, registered settings or not; only a missing
// handler gives the default of 1.
double ZoneVertFactor(const TDisplayTier& st, int n, int s) {
    CheckSource(s);
    return Number(ZoneOf(st, n).VertFactor[static_cast<size_t>(s)], 1);
}

double ZoneVertPosition(const TDisplayTier& st, int n, int s) {
    CheckSource(s);
    return Number(ZoneOf(st, n).VertPosition[static_cast<size_t>(s)], 0);
}

// Clamped to 0..11 so that the result can be passed straight to ZoneVertFactor and
// ZoneVertPosition, which throw beyond that.
int ZoneSource(const TDisplayTier& st, int n) {
    const TSourceApplHandler* h = ZoneOf(st, n).Source;
    return h ? std::clamp(h->GetValueForProgram(), 0, kZoomSources - 1) : 0;
}

int NextZoomZoneNumber(const TDisplayTier& st) { return std::min(GetZoomZoneCount(st) + 1, kMaxZoomZones); }

bool ZoomZoneExists(const TDisplayTier& st, int n) {
    ZS_ASSERT(n >= 1, "Zoom zone " + std::to_string(n) + " is below 1");
    return n <= GetZoomZoneCount(st);
}

// Without the registered setting the display counts as combined.
bool ZoomDisplaySeparate(const TDisplayTier& st) { return Z(st).Display && Z(st).Display->GetValueForProgram() == 1; }

// This and the three functions after it feed the present zone count and display choice to the
// layout functions, so the answers change as soon as either setting does.
int NumberOfZoomScreensNow(const TDisplayTier& st) {
    return NumberOfZoomScreens(GetZoomZoneCount(st), ZoomDisplaySeparate(st));
}

int FirstZoneOnZoomScreenNow(const TDisplayTier& st, int k) {
    return FirstZoneOnZoomScreen(k, GetZoomZoneCount(st), ZoomDisplaySeparate(st));
}

int LastZoneOnZoomScreenNow(const TDisplayTier& st, int k) {
    return LastZoneOnZoomScreen(k, GetZoomZoneCount(st), ZoomDisplaySeparate(st));
}

bool ZoomZonesShareOneScreenNow(const TDisplayTier& st) {
    return ZoomZonesShareOneScreen(GetZoomZoneCount(st), ZoomDisplaySeparate(st));
}

bool ZoneDrawnDimmed(const TDisplayTier& st, int n) {
    CheckZoomZone(n);
    return n == 4 || (n == 2 && ZoomZonesShareOneScreenNow(st));
}

// The vertical edges use the factor and position of the zone's chosen source only; other sources
// in the zone may have different ones. A positive position moves the window down: factor 2 at
// position 1 gives -3..1. The factors must not be zero, which the minimums of their settings and
// the default of 1 ensure.
TZoneWindow ZoneWindow(const TDisplayTier& st, int n) {
    TZoneWindow w;
    w.Left = ZoneLeftEdge(st, n);
    w.Right = w.Left + 10 / ZoneHorFactor(st, n);
    const int s = ZoneSource(st, n);
    const double f = ZoneVertFactor(st, n, s), p = ZoneVertPosition(st, n, s);
    w.Bottom = -4 / f - p;
    w.Top = 4 / f - p;
    return w;
}

std::string ZoomMnemonicPrefix(bool rightSide) {
    return std::string("Shadow:Zooms") + (rightSide ? "Right" : "Left") + ":";
}

// --- Changing ----------------------------------------------------------------------------------------------------
void SelectActiveZone(TDisplayTier& st, int zone, int source) {
    // Returns before ZoneOf could assert. A source outside 0..11 still selects the zone but leaves
    // its Source setting alone.
    if (zone < 1 || zone > kMaxZoomZones) return;
    SetActiveZoomSelectors(st, zone);
    if (TSourceApplHandler* h = ZoneOf(st, zone).Source)
        if (source >= 0 && source < kZoomSources) h->ChangeValueFromProgram(source);
}

// Bit s of the set stands for source s. The first source found becomes the zone's source, and
// source 0 stands in when the result is not one of the twelve.
void SelectActiveZoneOfSet(TDisplayTier& st, int zone, uint32_t sources) {
    const int s = FirstSourceInSet(sources);
    SelectActiveZone(st, zone, s < kZoomSources ? s : 0);
}

void SetZoneFromRectangle(TDisplayTier& st, int n, uint32_t sources, double h, double b, double w, double l) {
    SelectActiveZoneOfSet(st, n, sources);
    st.Undo().StartPutting();
    const int count = GetZoomZoneCount(st);
    if (n > count) {
        // Zones have no gaps, so with two zones only 1..3 is accepted. With four zones, 5 is count
        // + 1 but still throws.
        if (n != count + 1 || n > kMaxZoomZones) throw std::runtime_error("Bad Zoom Zone Intex");
        SetZoneCount(st, n);
    }
    // Protects the divisions by w and h. The test comes after the zone count has been raised, so
    // an empty rectangle can still create a zone, which then keeps its earlier settings.
    if (w <= 0 || h <= 0) return;
    TZoomZoneSettings& z = ZoneOf(st, n);
    // A rectangle with w = 0.2 and l = 0.3 gives factor 5 and centre (0.1 + 0.3) * 100 = 40
    // percent.
    if (z.HorFactor) z.HorFactor->ChangeValueFromProgram(1 / w);
    if (z.HorPosition) z.HorPosition->ChangeValueFromProgram((w / 2 + l) * 100);
    for (int s = 0; s < kZoomSources; ++s) {
        if (!(sources & (1u << s))) continue;
        // The screen is 8 divisions high with its centre at 0.5. With h = 0.25 and b = 0.5 the
        // factor is 4 and the position -1, which ZoneWindow turns back into 0..2, the same part of
        // the screen. The factor goes first because it sets the limits of the position.
        if (TDoubleEditApplHandler* f = z.VertFactor[static_cast<size_t>(s)]) f->ChangeValueFromProgram(1 / h);
        if (TDoubleEditApplHandler* p = z.VertPosition[static_cast<size_t>(s)])
            p->ChangeValueFromProgram(-(h / 2 + b - 0.5) * 8);
    }
}

void RefineZoneFromRectangle(TDisplayTier& st, int zoomScreen, int n, double h, double b, double w, double l) {
    st.Undo().StartPutting();
    if (w <= 0 || h <= 0 || !ZoomZoneExists(st, n)) return;
    TZoomZoneSettings& z = ZoneOf(st, n);
    // Read before anything is written, because the new centre is worked out in the old window.
    // With F = 5, P = 40, w = 0.5 and l = 0.5 the factor becomes 10 and the centre 40 + (75 - 50)
    // / 5 = 45, the right half of the old 30..50.
    const double F = ZoneHorFactor(st, n), P = ZoneHorPosition(st, n);
    if (z.HorFactor) z.HorFactor->ChangeValueFromProgram(F / w);
    if (z.HorPosition) z.HorPosition->ChangeValueFromProgram(P + ((w / 2 + l) * 100 - 50) / F);
    TScopeCRT* panel = st.Display.Panel.get();
    // Collects the sources this zone shows on the given zoom screen; only their vertical settings
    // change. Without a panel the set is empty and just the horizontal zoom is refined.
    uint32_t shown = 0;
    for (int s = 0; s < kZoomSources; ++s)
        if (panel && panel->IsTheZoomZoneSignalOnTheZoomScreen(s, n, zoomScreen)) shown |= 1u << s;
    SelectActiveZoneOfSet(st, n, shown);
    // Distance of the rectangle's centre from the middle of the zoom screen, in its divisions,
    // positive upwards.
    const double e = (h / 2 + b - 0.5) * 8;
    for (int s = 0; s < kZoomSources; ++s) {
        if (!(shown & (1u << s))) continue;
        // The old factor turns zoom screen divisions into main screen ones. With h = 0.5 and b =
        // 0.5, e is 2; from factor 4 and position -1 the zone goes to factor 8 and position -1.5,
        // the upper half of its old window.
        const double Fv = ZoneVertFactor(st, n, s), Pv = ZoneVertPosition(st, n, s);
        if (TDoubleEditApplHandler* f = z.VertFactor[static_cast<size_t>(s)]) f->ChangeValueFromProgram(Fv / h);
        if (TDoubleEditApplHandler* p = z.VertPosition[static_cast<size_t>(s)]) p->ChangeValueFromProgram(Pv - e / Fv);
    }
}

// --- Painting -----------------------------------------------------------------------------------------------------
void MarkZoneFrameForRepaint(TDisplayTier& st, int n) {
    // Only notes the frame as due. The drawing waits for PaintZoomFrames, so several changes to
    // one zone cost a single repaint.
    CheckZoomZone(n);
    Z(st).FrameDue[static_cast<size_t>(n - 1)] = true;
}

// Includes the numbers above the count, so that PaintZoomFrames also removes the frame layers of
// zones that are gone.
void MarkAllZoneFramesForRepaint(TDisplayTier& st) { Z(st).FrameDue.fill(true); }

void PaintZoomFrames(TDisplayTier& st) {
    TScopeCRT* p = st.Display.Panel.get();
    // Leaves the due flags as they are, so the frames are still drawn once the main screen is
    // shown together with zoom screens.
    if (!p || !p->IsZoomScreensEnable() || !p->IsZoomModeWithMainScreen()) return;
    TZoomUnit& u = Z(st);
    const int count = GetZoomZoneCount(st);
    const bool separate = ZoomDisplaySeparate(st);
    p->BeginUpdate();
    for (int n = 1; n <= kMaxZoomZones; ++n) {
        if (!u.FrameDue[static_cast<size_t>(n - 1)]) continue;
        if (n > count) {
            p->DestroyZoomFrameLayer(n);
            u.FrameDue[static_cast<size_t>(n - 1)] = false;
            continue;
        }
        TZoomFrameLayer* l = p->GetZoomFrameLayer(n);
        // The flag stays set when there is no layer, and the frame is tried again at the next
        // call.
        if (!l) continue;
        l->SetSecondZoomScreen(ZoneOnSecondZoomScreen(n, count, separate));
        l->SetLayerColorAndOpacity(st.Signal.Colors.SignalColorOpaque(ZoneSource(st, n), ZoneDrawnDimmed(st, n)));
        const TZoneWindow w = ZoneWindow(st, n);
        l->PaintZoomWindow(w.Left, w.Top, w.Right, w.Bottom);
        u.FrameDue[static_cast<size_t>(n - 1)] = false;
    }
    p->EndUpdate();
}

// Paints the sources whose status asks for it, first on the main layer and then in each zone. It
// can run without a panel, which is needed here only for grouping the updates and destroying
// layers.
void RepaintZoomZoneSignals(TDisplayTier& st) {
    TScopeCRT* p = st.Display.Panel.get();
    TSignalState& sg = st.Signal;
    const int last = sg.SignalSources.LastChannelOfModel();
    const int count = GetZoomZoneCount(st);
    if (p) p->BeginUpdate();
    for (int s = 0; s < kZoomSources; ++s) {
        if (IsChannelSignal(s) && s > last) continue;
        // A disabled source loses its layers, whereas one that is merely switched off below keeps
        // both its layers and its pending statuses.
        if (!sg.SignalSources.GetEnablity(s)) {
            if (p) p->DestroyLayersOfSource(s);
            continue;
        }
        if (!IsSourceDisplayOn(st, s)) continue;
        const tSigStatus main = sg.SignalStatus.GetSigStatus(s);
        // The status becomes ssPainted only if the painting reports success; otherwise the work
        // stays pending for the next call.
        if ((main == ssCalculated || main == ssMustRepainting) && RepaintSignalOnMainLayer(sg, s))
            sg.SignalStatus.SetSigStatus(s, ssPainted);
        for (int n = 1; n <= count; ++n) {
            TStatusSignalov& zs = sg.ScreenSignalStatus(n);
            const tSigStatus k = zs.GetSigStatus(s);
            // Unlike the main screen, a zone also tries sources whose status is ssIsAbsent.
            if ((k == ssIsAbsent || k == ssCalculated || k == ssMustRepainting) && RepaintSignalOnZoomLayer(sg, s, n))
                zs.SetSigStatus(s, ssPainted);
        }
    }
    if (p) p->EndUpdate();
}

// --- Registration ------------------------------------------------------------------------------------------------
void RegisterZoomCommands(TDisplayTier& st) {
    // The callbacks below keep this pointer, so the tier must stay at the same address for as long
    // as the handlers live.
    TDisplayTier* ps = &st;
    TRootTreeSpider& root = st.Root();
    TZoomUnit& u = Z(st);
    auto colours = [](int item, uint32_t& t, uint32_t& b) { GetTextAndBgColorOfSignals(item, t, b); };
    auto items = [] { return GetSourceItemsDelimitedStrings(); };

    u.ZoneCount = root.AddIntEditHandler("NOGPIB:Zooms:ZoomZoneCount", "Zoom Zone Count",
                                         {.InitVal = 0,
                                          .AfterChange = [ps](TAppleHandler*) { OnZoneCount(*ps); },
                                          .FineStep = 1,
                                          .CoarseStep = 1,
                                          .Max = kMaxZoomZones,
                                          .Mid = 0,
                                          .Min = 0,
                                          .ResultDigits = 1});
    for (int side = 0; side < 2; ++side)
        u.ActiveZoom[static_cast<size_t>(side)] =
            root.AddRadioSwCommand(ZoomMnemonicPrefix(side == 1) + "ActiveZoom",
                                   {.InitVal = 0, .DisabledBtns = 15, .ItemMnemonics = "1,2,3,4"});
    u.AddZone = root.AddSideMenuExecHandler("Zooms:AddZone", "Add Next Zone", [ps](TAppleHandler*) {
        TZoomUnit& z = Z(*ps);
        if (z.Zones.Count() >= kMaxZoomZones) return;
        // True only around the call, since OnZoneCount runs inside it and AddZone takes the
        // request. Clearing it afterwards covers the case where no zone was added.
        z.InitNewZone = true;
        SetZoneCount(*ps, z.Zones.Count() + 1);
        z.InitNewZone = false;
    });
    u.DelAllZones = root.AddSideMenuExecHandler("Zooms:DelAllZones", "Del All Zones",
                                                [ps](TAppleHandler*) { SetZoneCount(*ps, 0); });

    for (int n = 1; n <= kMaxZoomZones; ++n) {
        const std::string zp = FormatDot("Zoom%d:", n);
        TZoomZoneSettings& z = u.Zone[static_cast<size_t>(n - 1)];
        z.DelZone =
            root.AddSideMenuExecHandler(zp + "DelZone", "Delete Zone " + std::to_string(n), [ps, n](TAppleHandler*) {
                TZoomUnit& zu = Z(*ps);
                if (n > zu.Zones.Count()) return;
                // Must be stored before the count goes down, because OnZoneCount reads it while
                // the setting changes; otherwise the last zone would go instead.
                zu.ZoneToDelete = n;
                SetZoneCount(*ps, zu.Zones.Count() - 1);
            });
        z.HorFactor = root.AddDoubleEditHandler(zp + "HorFactor", "Hor. Factor Z" + std::to_string(n),
                                                {.AfterChange =
                                                     [ps, n](TAppleHandler*) {
                                                         UpdateHorPositionSteps(*ps, n);
                                                         MarkZoneFrameForRepaint(*ps, n);
                                                         SetAllZoneRepaint(*ps, n);
                                                     },
                                                 .Atom = 0.001,
                                                 .FineStep = 0.01,
                                                 .FineStepMode = tasmAccurasy,
                                                 .CoarseStepMode = tasm12510,
                                                 .Max = 2000,
                                                 .Mid = 1,
                                                 .Min = 1,
                                                 .ResultDigits = 5,
                                                 .MegaMicro = ammBoth,
                                                 .IncType = itHorizontal,
                                                 .InitVal = 1});
        z.HorPosition = root.AddDoubleEditHandler(zp + "HorPosition", "Hor. Position Z" + std::to_string(n),
                                                  {.AfterChange =
                                                       [ps, n](TAppleHandler*) {
                                                           MarkZoneFrameForRepaint(*ps, n);
                                                           SetAllZoneRepaint(*ps, n);
                                                       },
                                                   .Atom = 0.0005,
                                                   .FineStep = 0.25,
                                                   .CoarseStep = 2.5,
                                                   .Max = 100,
                                                   .Mid = 50,
                                                   .Min = 0,
                                                   .ResultDigits = 6,
                                                   .Dimension = "%",
                                                   .IncType = itHorizontal,
                                                   .InitVal = 0});
        // The mask leaves bits 12..16 set and so disables the five items after M4. A new source
        // changes the frame's colour and its vertical edges but not the signals in the zone, so
        // only the frame is marked.
        z.Source =
            root.AddSourceListBoxHndlr(zp + "Source", "Source Zone " + std::to_string(n),
                                       {.InitVal = 0,
                                        .DisabledItems = ~uint64_t{0xFFF} & 0x1FFFF,
                                        .AfterChange = [ps, n](TAppleHandler*) { MarkZoneFrameForRepaint(*ps, n); },
                                        .GetTextAndBgColorOfItem = colours,
                                        .GetSourceItemsDelimitedStrings = items,
                                        .ItemMnemonics = kZoomSourceMnemonics});
        for (int s = 0; s < kZoomSources; ++s) {
            const std::string sp = zp + DisplaySourceMnemonic(s) + ":";
            const uint64_t bits = uint64_t{1} << s;
            z.VertFactor[static_cast<size_t>(s)] =
                root.AddDoubleEditHandler(sp + "VertFactor", "Vert. Factor " + sp,
                                          {.AfterChange = [ps, n, s](TAppleHandler*) { OnVertFactor(*ps, n, s); },
                                           .Atom = 0.00001,
                                           .FineStep = 0.01,
                                           .FineStepMode = tasmAccurasy,
                                           .CoarseStepMode = tasm12510,
                                           .Max = 100,
                                           .Mid = 1,
                                           .Min = 0.01,
                                           .ResultDigits = 5,
                                           .SourceBits = bits,
                                           .IncType = itVertical,
                                           .InitVal = 1});
            z.VertPosition[static_cast<size_t>(s)] = root.AddDoubleEditHandler(
                sp + "VertPosition", "Vert. Position " + sp,
                {// Shown in divisions of the zoom screen.
                 .VarToStr =
                     [ps, n, s](TAppleHandler*, double v) {
                         // The stored position is in main screen divisions: 0.5 at factor 4 is
                         // shown as 2 div. The text therefore changes with the factor even when
                         // the position does not.
                         return FormatValueWithPrefix(ammBoth, 6, false, v * ZoneVertFactor(*ps, n, s), false, false,
                                                      true, "") +
                                "div";
                     },
                 .AfterChange =
                     [ps, n, s](TAppleHandler*) {
                         MarkZoneFrameForRepaint(*ps, n);
                         if (n <= GetZoomZoneCount(*ps)) SetMustRepaintOnScreen(ps->Signal, s, n);
                     },
                 .Atom = 0.01,
                 .FineStep = 0.05,
                 .CoarseStep = 0.5,
                 .Max = 8,
                 .Mid = 0,
                 .Min = -8,
                 .ResultDigits = 7,
                 .Dimension = "div",
                 .SourceBits = bits,
                 .IncType = itVertical,
                 .InitVal = 0});
            // A client reads the position in zoom-screen divisions, so what it sends is taken in them too
            // and a value read back and sent again stays the same. Setup lines carry the stored value
            // with its unit in parentheses and are read as they stand.
            z.VertPosition[static_cast<size_t>(s)]->SetFuncStrToVar(
                [ps, n, s](TAppleHandler*, const std::string& t, double& v) {
                    if (t.find("(div)") != std::string::npos) return false;
                    const double shown = ParseValueWithPrefix(t, "div");
                    if (shown <= kNoEditValueLimit) return false;
                    // The inverse of the display above: 2 div sent at factor 4 is stored as 0.5
                    // and read back as 2 div.
                    v = shown / ZoneVertFactor(*ps, n, s);
                    return true;
                });
        }
    }
    // Shared by the two layout settings below. Both can change the number or size of the screens,
    // so the format, the scales and the frames all have to follow.
    auto format = [ps](TAppleHandler*) {
        ApplyZoomScreenFormat(*ps);
        ps->Display.ZoomDefinedScales.RequestRebuild();
        MarkAllZoneFramesForRepaint(*ps);
    };
    u.MainSignalZone = root.AddRadioSwCommand(
        "Zooms:MainSignalZone", {.InitVal = 0, .AfterChange = format, .ItemMnemonics = "msz_1_2,msz_1_4,mszOff"});
    u.Display = root.AddRadioSwCommand("Zooms:Display",
                                       {.InitVal = 0, .AfterChange = format, .ItemMnemonics = "Combine,Separate"});
    // Starts the list at no zones, in step with the zone count's initial 0. The access rules come
    // last because they skip handlers that are still null.
    u.Zones = TZoomZones{};
    for (int n = 1; n <= kMaxZoomZones; ++n) EnableZoneSettings(st, n, false);
    ApplyAccessRules(st);
}

void UpdateZoomSettingsForModel(TDisplayTier& st) {
    if (!Z(st).ZoneCount) return;
    EnableZoneSettings(st, 1, GetZoomZoneCount(st) >= 1);
    // Covers all four numbers, existing or not, so that steps and limits already fit the stored
    // factors when a zone is added later.
    for (int n = 1; n <= kMaxZoomZones; ++n) {
        UpdateHorPositionSteps(st, n);
        for (int s = 0; s < kZoomSources; ++s) OnVertFactor(st, n, s);
    }
    ApplyAccessRules(st);
    ApplyZoomScreenFormat(st);
}

// The callbacks read the settings at the time of the call, so other modules need not be told of
// changes. The tier must not move while they are installed, and AcqHooks must be set beforehand
// because it is dereferenced here.
void InstallZoomZones(TDisplayTier& st) {
    TDisplayTier* ps = &st;
    TSignalHooks& sh = st.Signal.Hooks;
    sh.GetZoomZoneCount = [ps] { return GetZoomZoneCount(*ps); };
    sh.ZoneHorFactor = [ps](int n) { return ZoneHorFactor(*ps, n); };
    sh.ZoneHorPosition = [ps](int n) { return ZoneHorPosition(*ps, n); };
    sh.ZoneLeftEdge = [ps](int n) { return ZoneLeftEdge(*ps, n); };
    sh.ZoneVertFactor = [ps](int n, int s) { return ZoneVertFactor(*ps, n, s); };
    sh.ZoneVertPosition = [ps](int n, int s) { return ZoneVertPosition(*ps, n, s); };
    st.Signal.AcqHooks->Display.ZoomZonesDrawnApart = [ps] { return !ZoomZonesShareOneScreenNow(*ps); };

    TDisplayEnv& env = st.Display.Env;
    env.SelectActiveZone = [ps](int zone, int source) { SelectActiveZone(*ps, zone, source); };
    env.ZoneHorPositionPercent = [ps](int n) { return ZoneHorPosition(*ps, n); };
    // Writes the setting and not the zone directly, so the change callback refits the position
    // steps and marks the repaints.
    env.SetZoneHorFactor = [ps](int n, double f) {
        if (TDoubleEditApplHandler* h = ZoneOf(*ps, n).HorFactor) h->ChangeValueFromProgram(f);
    };
    env.SetZoneHorPosition = [ps](int n, double p) {
        if (TDoubleEditApplHandler* h = ZoneOf(*ps, n).HorPosition) h->ChangeValueFromProgram(p);
    };
    env.SetZoneVertPosition = [ps](int n, int s, double position) {
        // Out-of-range numbers are dropped silently here, while the two horizontal setters above
        // leave the check to ZoneOf, which asserts.
        if (n < 1 || n > kMaxZoomZones || s < 0 || s >= kZoomSources) return;
        if (TDoubleEditApplHandler* h = ZoneOf(*ps, n).VertPosition[static_cast<size_t>(s)])
            h->ChangeValueFromProgram(position);
    };
    env.SetZoneFromRectangle = [ps](int n, uint16_t sources, double h, double b, double w, double l) {
        SetZoneFromRectangle(*ps, n, sources, h, b, w, l);
    };
    env.RefineZoneFromRectangle = [ps](int k, int n, double h, double b, double w, double l) {
        RefineZoneFromRectangle(*ps, k, n, h, b, w, l);
    };
    st.Display.Hooks.MarkAllZoneFramesForRepaint = [ps] { MarkAllZoneFramesForRepaint(*ps); };
}

}  // namespace zs
