/*
 * Divides a panel into one to four oscilloscope screens and creates, finds and frees the drawing
 * layers that lie on them. Three stored format choices give one effective format; ComputeLayout
 * turns it into rectangles, and RebuildScreens keeps the screens whose size and name still match
 * and replaces the others. Layers are made on demand: a getter first drops a layer whose screen,
 * or whose parent layer, is no longer the right one, then builds and registers a new one. Screens
 * and zoom zones count from 1, and screen 0 means shown nowhere. Freeing a screen also frees the
 * layers on it, so pointers to layers must be fetched again after a format or size change.
 */
#include "display/ScopeCRT.h"

#include <algorithm>
#include <stdexcept>

#include "common/Assert.h"
#include "common/DotFormat.h"
#include "display/ColorModel.h"
#include "display/DisplayState.h"
#include "display/DisplayTier.h"
#include "display/ZoomScreenLayout.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

// The tick count a screen's rows are a multiple of.
int TickOf(int v) { return v < 32 ? 8 : v < 64 ? 16 : 32; }

// A range test, so the zoom formats must stay consecutive in the enumeration, from sfz0_5YT1Z to
// sfz2Z.
bool IsZoomFormat(int f) { return f >= sfz0_5YT1Z && f <= sfz2Z; }

// The upper bound is inclusive and chosen by the caller: snM4 for zoom copies, snDB for signal
// layers, snHist for labels and screen destinations.
void CheckSource(int sn, int hi) {
    if (sn < 0 || sn > hi)
        throw std::out_of_range("Source " + std::to_string(sn) + " is outside 0.." + std::to_string(hi));
}

}  // namespace

// Sources 0..11 take consecutive ranks starting at lrChannel1, so source 3 gets lrChannel1 + 3. XY
// shares the rank of source 0, and a source without a rank of its own falls to lrLast.
int SignalLayerRank(int source) {
    if (source >= 0 && source <= 11) return lrChannel1 + source;
    if (source == snXY) return lrChannel1;
    if (source == snDB) return lrDataBase;
    if (source == snHist) return lrHist;
    return lrLast;
}

// The same mapping as SignalLayerRank, shifted to the label ranks, so labels keep the order of
// their signals.
int LabelLayerRank(int source) {
    if (source >= 0 && source <= 11) return lrDubl + source;
    if (source == snXY) return lrDubl;
    if (source == snDB) return lrDBLabel;
    if (source == snHist) return lrHistLabel;
    return lrLast;
}

// ComputeLayout needs 64 rows after taking off 16 fixed rows (4 + 1 + 11) and one per screen in
// the taller column. Four screens give 88 here, which leaves 88 - 16 - 4 = 68.
int MinScopeCrtHeight(const TScopeCRT* panel) { return panel ? 2 * panel->GetNumberOfSignalScreens() + 80 : 79; }

// ---------------------------------------------------------------------------------------------------
TScopeCRT::TScopeCRT(TDisplayTier& st) : FState(st), FEnv(st.Display.Env) {
    // Both colours are kept without their top byte; SetGraticOrCRT_Color masks in the same way, so
    // its comparison for an unchanged colour works.
    FBackground = ElementColor(63) & 0x00FFFFFFu;
    FGraticColor = ElementColor(18) & 0x00FFFFFFu;
    // Starting persistence and refresh times for each source; LayerOfKind hands them to a layer
    // when its kind changes.
    FPersistTime.fill(2);
    FRefreshTime.fill(20);
    // Zones 1..5: the defaults of "Displ:GradeClr5" .. "Displ:GradeClr1".
    FColorGradeColor = {0x005F00, 0xCB0000, 0x0000FF, 0x00B7FF, 0xFFFFFF};
    FEnv.Clock.Start();
    // Both hooks capture this, so they must not be called once the panel is gone; the destructor
    // clears them.
    FEnv.GetMagnifierLayer = [this](TSignalScreen* s) { return GetMagnifierLayer(s); };
    FEnv.DestroyFrameLayer = [this](bool reset) { DestroyFrameLayer(reset); };
}

TScopeCRT::~TScopeCRT() {
    // The hooks are cleared before the screens are freed, so that nothing running during the
    // teardown can call back into a half-destroyed panel.
    FEnv.GetMagnifierLayer = nullptr;
    FEnv.DestroyFrameLayer = nullptr;
    OnScreensRebuilt = nullptr;
    for (int i = 0; i < 4; ++i) FreeScreen(i);
}

uint32_t TScopeCRT::ElementColor(int element) const { return FState.Signal.Colors.ScreenElementColor(element); }

uint32_t TScopeCRT::SourceColorOpaque(int sn, bool dimmed) const {
    return FState.Signal.Colors.SignalColorOpaque(sn, dimmed);
}

// An index without a name gives "?" instead of an error, because the result is only one part of a
// layer name.
std::string TScopeCRT::SourceName(int sn) const {
    return sn >= 0 && sn < static_cast<int>(FState.Signal.SignalNames.size())
               ? FState.Signal.SignalNames[static_cast<size_t>(sn)]
               : "?";
}

// Without the hook there are no zones. The clamp to 0..4 matches the four rows of zoom layers, so
// a larger count cannot lead to an index outside them.
int TScopeCRT::ZoneCount() const { return FEnv.ZoomZoneCount ? std::clamp(FEnv.ZoomZoneCount(), 0, 4) : 0; }

bool TScopeCRT::ZoomSeparate() const { return FEnv.ZoomDisplaySeparate && FEnv.ZoomDisplaySeparate(); }

// Numbers outside 1..4 and places without a screen both give null. Callers rely on this to pass
// destination 0 straight through.
TSignalScreen* TScopeCRT::Screen(int n) const {
    if (n < 1 || n > 4) return nullptr;
    return FSignalScreens[static_cast<size_t>(n - 1)].get();
}

// Unlike Screen, a number outside 1..4 throws: 0 becomes a huge index that at() rejects.
TScreenBounds TScopeCRT::ScreenBounds(int n) const { return FScreenRects.at(static_cast<size_t>(n - 1)); }

// ---------------------------------------------------------------------------------------------------
TScopeCRT::TFormatInfo TScopeCRT::FormatInfo(int f) {
    switch (f) {
        case sfYT: return {1, {8, 0, 0, 0}, 0};
        case sf2YT: return {2, {4, 4, 0, 0}, 0};
        case sf4YT: return {4, {2, 2, 2, 2}, 0};
        case sfXY: return {1, {8, 0, 0, 0}, 1};
        case sfYTXY: return {2, {4, 4, 0, 0}, 2};
        case sf2YTXY: return {3, {2, 2, 4, 0}, 3};
        case sfz0_5YT1Z: return {2, {4, 4, 0, 0}, 0};
        case sfz0_25YT1Z: return {2, {2, 6, 0, 0}, 0};
        case sfz1Z: return {1, {8, 0, 0, 0}, 0};
        case sfz0_5YT2Z: return {3, {4, 2, 2, 0}, 0};
        case sfz0_25YT2Z: return {3, {2, 3, 3, 0}, 0};
        case sfz2Z: return {2, {4, 4, 0, 0}, 0};
        default: ZS_FAIL("Bad screen format " + std::to_string(f));
    }
}

// A zoom format wins over the master format, and the automatic one counts only while the master is
// sfAuto. Leaving zoom therefore brings back the earlier choice without storing it anywhere else.
int TScopeCRT::ActualFormat() const {
    int f = FZoomScreenFormat != sfzOff     ? FZoomScreenFormat
            : FMasterScreenFormat != sfAuto ? FMasterScreenFormat
                                            : FScreenFormatForAutoMd;
    ZS_ASSERT(f >= sfYT && f <= sfz2Z, "Bad actual screen format " + std::to_string(f));
    return f;
}

bool TScopeCRT::IsZoomScreensEnable() const { return IsZoomFormat(ActualFormat()); }

// False for the two formats that give their screens to zones alone. Outside the zoom formats the
// question is an assertion failure, so IsZoomScreensEnable has to be asked first.
bool TScopeCRT::IsZoomModeWithMainScreen() const {
    ZS_ASSERT(IsZoomScreensEnable(), "Нельзя вызывать для не ZOOM-режимов");
    const int f = ActualFormat();
    return f != sfz1Z && f != sfz2Z;
}

// Zone screens are numbered from 1 among themselves; a main screen in front moves them up by one.
// Zone screen 1 is thus panel screen 2 in sfz0_5YT1Z but panel screen 1 in sfz1Z. Valid only in a
// zoom format.
int TScopeCRT::GetScrForZoom(int Zoom) const {
    return ZoomScreenOfZone(Zoom, ZoneCount(), ZoomSeparate()) + (IsZoomModeWithMainScreen() ? 1 : 0);
}

bool TScopeCRT::IsZoneSecondOnItsScreen(int zone) const {
    return ZoneIsSecondOnItsScreen(zone, ZoneCount(), ZoomSeparate());
}

// Two zones can share a screen, and each may show a copy of the same source there. The shift gives
// the second zone's copy a rank of its own.
int TScopeCRT::GetLayerNumberForZoomSignal(int source, bool SecondZoom) const {
    return SignalLayerRank(source) + (SecondZoom ? kSecondZoneRankShift : 0);
}

// ---------------------------------------------------------------------------------------------------
void TScopeCRT::ComputeLayout() {
    // The counts are set even before the panel has a size, since ApplyFormat chooses destinations
    // from them; the rectangles have to wait for SetSizeAndPosition.
    const TFormatInfo info = FormatInfo(ActualFormat());
    const int n = info.Screens;
    FNumberOfSignalScreens = n;
    FIndexOfXY_Screen = info.XY;
    FNumberOf_YT_Screens = n - (info.XY ? 1 : 0);
    if (!FSized) return;

    const bool two = FTwoColumnsMayBe && n > 1;
    // The number of the first screen in the right column. An XY screen stands there alone;
    // otherwise the split is at n / 2, so 4 screens go 2 and 2, and 3 go 1 and 2. With one column,
    // n + 1 leaves the right one empty.
    const int firstOfSecond = two ? (info.XY ? info.XY : n / 2 + 1) : n + 1;
    std::array<std::vector<int>, 2> cols;
    for (int i = 1; i <= n; ++i) cols[i < firstOfSecond ? 0 : 1].push_back(i);
    const int more = static_cast<int>(std::max(cols[0].size(), cols[1].size()));
    // Rows left for screens and gaps after one spare row, one row per screen of the taller column
    // and the 11 rows of the record bar. A client height of 500 with two stacked screens leaves
    // 500 - 1 - 2 - 11 = 486.
    const int A = FClientCRT_Height - 1 - more - 11;
    ZS_ASSERT(A >= 64, "The screen panel is too low (" + std::to_string(A) + " pixels for the screens)");

    std::array<int, 4> heights{};
    std::array<int, 2> gaps{};
    for (int c = 0; c < 2; ++c) {
        const int m = static_cast<int>(cols[static_cast<size_t>(c)].size());
        if (m == 0) continue;
        int sum = 0;
        // Each share is rounded down to a multiple of the tick, plus one closing row. With A = 486
        // and two equal screens: 484 / 8 * 4 = 242, tick 32, so 224 + 1 = 225 each. Ticks are
        // multiples of 8, so the eight vertical divisions stay whole rows. The shares total 8, so
        // the sum cannot exceed A.
        for (int i : cols[static_cast<size_t>(c)]) {
            // In two columns the eighths of the format do not apply; the screens of a column share
            // it equally.
            const int share = two ? 8 / m : info.Eighths[static_cast<size_t>(i - 1)];
            const int v = static_cast<int>(static_cast<double>(A - m) / 8 * share);
            const int t = TickOf(v);
            heights[static_cast<size_t>(i - 1)] = v / t * t + 1;
            sum += heights[static_cast<size_t>(i - 1)];
        }
        // Rounding down leaves rows over. Each stacked screen may grow by one tick, the tallest
        // first and the earlier one on a tie. Continuing the example: 486 - 450 = 36 rows remain,
        // the first screen takes 32 and becomes 257, and the second finds only 4 and stays at 225.
        if (m >= 2) {
            int rest = A - sum;
            std::vector<bool> had(static_cast<size_t>(m), false);
            for (int turn = 0; turn < m; ++turn) {
                int best = -1;
                for (int k = 0; k < m; ++k)
                    if (!had[static_cast<size_t>(k)] &&
                        (best < 0 || heights[static_cast<size_t>(cols[c][k] - 1)] >
                                         heights[static_cast<size_t>(cols[c][best] - 1)]))
                        best = k;
                had[static_cast<size_t>(best)] = true;
                int& h = heights[static_cast<size_t>(cols[c][best] - 1)];
                // The height includes the closing row, so the tick is taken from h - 1; otherwise
                // a screen of 64 rows plus one could not be told from its neighbours by the same
                // rule as above.
                const int t = TickOf(h - 1);
                if (t < rest) {
                    h += t;
                    rest -= t;
                }
            }
            // Brings the sum up to date with the rows just handed out, as the gap below is
            // computed from it.
            sum = A - rest;
        }
        // The remaining rows are split into m + 2 gaps: above the first screen, between the
        // screens, above the record bar and below it. The example gives (486 - 482) / 4 = 1.
        gaps[static_cast<size_t>(c)] = (A - sum) / (m + 2);
    }
    // The column with more screens, or the left one on a tie, sets the top edge and the bar
    // position for both columns, so the two line up.
    const int ref = cols[0].size() >= cols[1].size() ? 0 : 1;
    const int firstTop = gaps[static_cast<size_t>(ref)] + 1;

    const int W = FClientCRT_Width;
    std::array<int, 2> colW{W, 0};
    if (two) {
        // An XY screen is square, so its column needs only the screen's height plus 4, but gets at
        // most 65% of the panel. With W = 1000 and a height of 481 it takes min(650, 485) = 485
        // and leaves 515 for the left column.
        if (info.XY)
            colW[1] = std::min(static_cast<int>(0.65 * W), heights[static_cast<size_t>(info.XY - 1)] + 4);
        else
            colW[1] = W / 2;
        colW[0] = W - colW[1];
    }
    // A fixed 37 pixels plus as many whole steps of 50 as fit: a column of 515 gives 37 + 50 * 9 =
    // 487. Columns from 0 to 86 pixels give 37.
    auto ytWidth = [](int cw) { return 37 + 50 * ((cw - 37) / 50); };

    FScreenRects = {};
    std::array<int, 4> tops{};
    std::array<int, 2> widths{};
    for (int c = 0; c < 2; ++c) {
        int top = firstTop;
        for (int i : cols[static_cast<size_t>(c)]) {
            TScreenBounds& r = FScreenRects[static_cast<size_t>(i - 1)];
            const int h = heights[static_cast<size_t>(i - 1)];
            r.Top = top;
            // Keeps the top of the full slot, because r.Top may be moved below to centre a square,
            // and the record bar is placed from the slot.
            tops[static_cast<size_t>(i - 1)] = top;
            if (i == info.XY) {
                // The square is limited by the column width as well as by the height. When the
                // width is the smaller, the square is centred in its slot, while the next top
                // still advances by the full slot height.
                const int side = std::min(colW[static_cast<size_t>(c)] - 4, h);
                r.Width = r.Height = side;
                if (h > side) r.Top += (h - side) / 2;
            } else {
                r.Width = ytWidth(colW[static_cast<size_t>(c)]);
                r.Height = h;
            }
            // Only the two-column branch reads this. There the screens of a column have equal
            // widths, or the column holds just the XY screen, so the last one stands for the
            // column.
            widths[static_cast<size_t>(c)] = r.Width;
            top += h + gaps[static_cast<size_t>(c)] + 1;
        }
    }
    if (!two) {
        for (int i : cols[0])
            FScreenRects[static_cast<size_t>(i - 1)].Left = (W - FScreenRects[static_cast<size_t>(i - 1)].Width) / 2;
    } else {
        int S1 = widths[0];
        const int S2 = widths[1];
        // Each column was rounded down separately, so together they may waste a whole step, which
        // the left column then receives. With W = 1140 and no XY screen, both columns are 570 wide
        // and give 537; 33 + 33 = 66 spare pixels widen the left screens to 587.
        if ((colW[0] - S1) + (colW[1] - S2) >= 50) {
            S1 += 50;
            for (int i : cols[0]) FScreenRects[static_cast<size_t>(i - 1)].Width += 50;
        }
        // The rest is shared out as margins. In that example R = 1140 - 587 - 537 = 16, L1 = L2 =
        // 8, so the left screens start at 5 and the right ones at 8 + 587 + 2 = 597, ending at
        // 1134.
        const int R = W - S1 - S2;
        const int L1 = R - R / 2, L2 = R / 2;
        const int left1 = L1 * 2 / 3;
        const int left2 = L1 + S1 + (info.XY ? 2 : L2 / 3);
        for (int i : cols[0]) FScreenRects[static_cast<size_t>(i - 1)].Left = left1;
        for (int i : cols[1]) FScreenRects[static_cast<size_t>(i - 1)].Left = left2;
    }

    // Both record bars share one top, just below the reference column. In the 500-row example the
    // second screen starts at 261, so the bar is at 261 + 225 + 1 = 487 and ends at 498.
    const int refLast = cols[static_cast<size_t>(ref)].back();
    const int barTop = tops[static_cast<size_t>(refLast - 1)] + heights[static_cast<size_t>(refLast - 1)] +
                       gaps[static_cast<size_t>(ref)];
    for (int c = 0; c < 2; ++c) {
        TRecordBarPlacement& bar = FRecordBars[static_cast<size_t>(c)];
        // Cleared first, so a column that has become empty does not keep the placement of an
        // earlier layout.
        bar = {};
        if (cols[static_cast<size_t>(c)].empty()) continue;
        const int last = cols[static_cast<size_t>(c)].back();
        const TScreenBounds& r = FScreenRects[static_cast<size_t>(last - 1)];
        bar.Top = barTop;
        bar.Height = 11;
        // The bar follows the last screen of its column, inset by 5 on both sides of an XY square,
        // or by 16 on the left and 11 on the right of a YT screen.
        if (last == info.XY) {
            bar.Left = r.Left + 5;
            bar.Width = r.Width - 10;
        } else {
            bar.Left = r.Left + 16;
            bar.Width = r.Width - 27;
        }
        bar.Visible = c == 0 || two;
    }
    // The bars take their size from the placements just computed, so this has to come after the
    // loop.
    for (size_t c = 0; c < 2; ++c) FMemoBars[c].SetBounds(FRecordBars[c].Width, FRecordBars[c].Height);
}

void TScopeCRT::RebuildScreens() {
    if (!FSized) return;
    const int f = ActualFormat();
    const bool zoom = IsZoomFormat(f);
    const bool main = zoom && f != sfz1Z && f != sfz2Z;
    // The name tells what a position is used for. Position 2 is SignalScreen2 in a plain format
    // but ZoomScreen1 beside a main screen, so a change of use replaces the screen even when its
    // size stays the same.
    auto nameOf = [&](int k) {
        if (k == FIndexOfXY_Screen) return std::string("Screen_XY");
        if (zoom) {
            if (main && k == 1) return std::string("SignalScreen1");
            return FormatDot("ZoomScreen%d", main ? k - 1 : k);
        }
        return FormatDot("SignalScreen%d", k);
    };
    // First the old screens: one with the same size and name only moves and keeps its layers. The
    // others are freed together with their layers, which leaves the empty places that the next
    // loop fills.
    for (int i = 0; i < 4; ++i) {
        TSignalScreen* s = FSignalScreens[static_cast<size_t>(i)].get();
        if (!s) continue;
        const TScreenBounds& r = FScreenRects[static_cast<size_t>(i)];
        if (i < FNumberOfSignalScreens && s->Height() == r.Height && s->Width() == r.Width &&
            s->Name() == nameOf(i + 1))
            s->SetPosition(r.Left, r.Top);
        else
            FreeScreen(i);
    }
    for (int i = 0; i < FNumberOfSignalScreens; ++i) {
        if (FSignalScreens[static_cast<size_t>(i)]) continue;
        const int k = i + 1;
        const TScreenBounds& r = FScreenRects[static_cast<size_t>(i)];
        const bool xy = k == FIndexOfXY_Screen;
        // The name, zoom number, XY flag and colour are set before the size, because setting the
        // size also takes the brush from the colour. That call paints nothing, so the explicit
        // fill follows.
        auto s = std::make_unique<TSignalScreen>(&FEnv);
        s->SetName(nameOf(k));
        s->SetZoomScrNr(zoom ? (main ? k - 1 : k) : 0);
        s->SetXY(xy);
        s->SetColor(FBackground);
        s->SetDimensionAndScreenColor(r.Left, r.Top, r.Width, r.Height);
        s->FillScrWithDefaultColor();
        // An XY graticule covers the whole screen; a YT one leaves the side margins free. MakeOn
        // uses the same widths for the signal layers, so the two coincide.
        const int gw = xy ? r.Width : r.Width - kLeftMargin - kRightMargin;
        auto g = std::make_unique<TGraticLayer>(&FEnv, FormatDot("Grig_Scr%d", k), gw, r.Height, lrGratic, xy);
        g->SetSignalScreenAndRegisterSelfInIt(s.get());
        // The screen colour is stored without its top byte, so full opacity is added here.
        g->SetLayerColorAndOpacity(FGraticColor | 0xFF000000u);
        g->SetNumberDivY(8);
        g->SetGratic(FSignalScreensGratic[static_cast<size_t>(i)]);
        s->SetGraticleWidth(gw);
        FGraticLayers[static_cast<size_t>(i)] = std::move(g);
        // Ownership passes to the arrays only after the screen and its graticule are connected;
        // moving the unique_ptr does not change the addresses they hold of each other.
        FSignalScreens[static_cast<size_t>(i)] = std::move(s);
    }
    // Called when the new set of screens is complete, so listeners can look the screens up.
    CallHook(FState.Display.Hooks.SetHintStackWidth, FBounds.Width);
    CallHook(FState.Display.Hooks.MarkAllZoneFramesForRepaint);
    if (OnScreensRebuilt) OnScreensRebuilt();
}

// Clearing and unregistering need the layer to be registered still, so both come before the reset.
// An empty pointer is accepted, which lets callers free without checking first.
template <class T>
void TScopeCRT::Free(std::unique_ptr<T>& p, bool clear) {
    if (!p) return;
    if (clear && p->Registered()) p->ClearMe();
    if (p->Registered()) p->UnRegisterSelfFromScreen();
    p.reset();
}

// Empties each slot whose layer was on s. By the time FreeScreen calls this the screen is already
// destroyed, so s serves only as an address to compare and must not be dereferenced; for the same
// reason the layers are reset without unregistering. A new family of layers has to be added here
// too.
void TScopeCRT::FreeLayersOnScreen(TSignalScreen* s) {
    auto drop = [s](TFamilySlot& slot) {
        if (slot.Layer && slot.Layer->GetSignalScreen() == s) {
            slot.Layer.reset();
            slot.Screen = 0;
            slot.Parent = nullptr;
        }
    };
    for (auto& slot : FSignalLayers) drop(slot);
    for (auto& zone : FZoomLayers)
        for (auto& slot : zone) drop(slot);
    for (auto& slot : FLabelLayers) drop(slot);
    for (auto& slot : FMarkerLayers) drop(slot);
    for (auto& zone : FZZoneMarkerLayers)
        for (auto& slot : zone) drop(slot);
    for (auto& slot : FXYMarkerLayers) drop(slot);
    for (auto& slot : FAnnotationLayers) drop(slot);
    for (auto& slot : FZoomFrames) drop(slot);
    for (auto& slot : FOverlays) drop(slot);
    drop(FHist);
    drop(FMask);
    drop(FMaskError);
    drop(FMaskEdit);
    drop(FMagnifier);
}

void TScopeCRT::FreeScreen(int i) {
    // Moved out of the array first, so Screen already returns null for this place while the
    // destructor runs.
    std::unique_ptr<TSignalScreen> s = std::move(FSignalScreens[static_cast<size_t>(i)]);
    if (!s) return;
    TSignalScreen* raw = s.get();
    // An open update bracket remembers its screens; forgetting this one keeps EndUpdate from
    // calling a freed object.
    for (TSignalScreen*& u : FUpdatingScreens)
        if (u == raw) u = nullptr;
    // The screen lets go of its layers first, so freeing them does not recompose a dying screen.
    s.reset();
    FGraticLayers[static_cast<size_t>(i)].reset();
    FreeLayersOnScreen(raw);
}

void TScopeCRT::ApplyFormat() {
    // The layout comes first, because the rebuild compares the existing screens with the new
    // rectangles.
    ComputeLayout();
    RebuildScreens();
    // Sends each source to the same screen and frees the layer of a source that moves; the next
    // getter call makes it again there. The XY layer is left alone, because its screen comes from
    // the format and not from the destination table.
    auto setAll = [&](int dest) {
        for (int s = 0; s < 15; ++s) {
            const int old = FScreenDest[static_cast<size_t>(s)];
            if (old == dest) continue;
            if (s == snHist)
                DestroyHistLayer();
            else if (s != snXY)
                DestroySignalLayer(s);
            FScreenDest[static_cast<size_t>(s)] = static_cast<uint8_t>(dest);
        }
    };
    // With a main screen the sources go to screen 1, and with zone screens alone to 0. A plain
    // format with at most one YT screen uses that count as the destination: 1 for sfYT and sfYTXY,
    // 0 for sfXY. Formats with more YT screens leave the destinations as they are.
    if (IsZoomScreensEnable())
        setAll(IsZoomModeWithMainScreen() ? 1 : 0);
    else if (FNumberOf_YT_Screens <= 1)
        setAll(FNumberOf_YT_Screens);
}

void TScopeCRT::SetSizeAndPosition(int aLeft, int aTop, int awidth, int aheight) {
    FBounds = {aLeft, aTop, awidth, aheight};
    // The client area is smaller than the bounds by 1 column and 4 rows. The limit of 65535
    // matches the bitmap, which refuses sizes of 65536 and more.
    FClientCRT_Width = std::clamp(awidth - 1, 0, 65535);
    FClientCRT_Height = std::clamp(aheight - 4, 0, 65535);
    // Must be set before the layout, since ComputeLayout and RebuildScreens both return early
    // without it.
    FSized = true;
    ComputeLayout();
    RebuildScreens();
}

// format refers to one of the three stored format members. The acquisition is interrupted first,
// because ApplyFormat may free screens and layers.
void TScopeCRT::ChangeFormat(int& format, int f) {
    CallHook(FState.Core.Hooks.BreakAcquisition, false);
    format = f;
    ApplyFormat();
}

void TScopeCRT::SetScreenFormat(int aScreenFormat) { ChangeFormat(FMasterScreenFormat, aScreenFormat); }

// Only the plain YT formats are accepted, so the automatic choice never brings in an XY or zoom
// screen.
void TScopeCRT::SetScreenFormatForAutoMode(int f) {
    ZS_ASSERT(f >= sfYT && f <= sf4YT, "Bad screen format for auto mode: " + std::to_string(f));
    ChangeFormat(FScreenFormatForAutoMd, f);
}

void TScopeCRT::SetZoomScreenFormat(int f) { ChangeFormat(FZoomScreenFormat, f); }

void TScopeCRT::SetTwoColumnsMayBe(bool v) {
    if (v == FTwoColumnsMayBe) return;
    FTwoColumnsMayBe = v;
    // A single screen is laid out the same way in either case, so only the flag is stored. The
    // number of screens does not change here, so the destinations need no update.
    if (FNumberOfSignalScreens > 1) {
        ComputeLayout();
        RebuildScreens();
    }
}

void TScopeCRT::SetScreenGratic(int ScreenN, TGraticule aGratic) {
    // Remembered even while the screen does not exist, as RebuildScreens gives it to the next
    // graticule at this position. at() rejects a bad number before the unchecked index below is
    // reached.
    FSignalScreensGratic.at(static_cast<size_t>(ScreenN - 1)) = aGratic;
    if (TGraticLayer* g = FGraticLayers[static_cast<size_t>(ScreenN - 1)].get()) g->SetGratic(aGratic);
}

// The new colour is stored as well as applied, because screens built later take it from the
// members. An unchanged colour returns early and avoids a repaint.
void TScopeCRT::SetGraticOrCRT_Color(bool aCRT, uint32_t aColor) {
    const uint32_t c = aColor & 0x00FFFFFFu;
    if (aCRT) {
        if (c == FBackground) return;
        FBackground = c;
        ForEachScreen([c](TSignalScreen& s) { s.SetColor(c); });
    } else {
        if (c == FGraticColor) return;
        FGraticColor = c;
        for (auto& g : FGraticLayers)
            if (g) g->SetLayerColorAndOpacity(c | 0xFF000000u);
    }
}

void TScopeCRT::SetExtraLayer(int aExtraLayer) {
    ForEachScreen([aExtraLayer](TSignalScreen& s) { s.SetExtraLayer(aExtraLayer); });
}

// Passes a changed colour on to whatever shows that element. Items 63 and 18 affect all the
// screens and return early; the others choose at most one layer, and a missing or unregistered
// layer is skipped.
void TScopeCRT::ApplyScreenElementColor(int item) {
    const uint32_t c = ElementColor(item);
    if (item == 63) {
        SetGraticOrCRT_Color(true, c);
        for (int i = 0; i < 2; ++i) MemoBar(i).SetScreenColor(c);
        CallHook(FState.Display.Hooks.SetMainWindowAreasColor, c & 0x00FFFFFFu);
        return;
    }
    if (item == 18) {
        SetGraticOrCRT_Color(false, c);
        return;
    }
    TScreenLayer* layer = nullptr;
    uint32_t colour = c;
    if (item >= 0 && item <= 11) {
        layer = GetLayerOfSignal(item);
        colour = SourceColorOpaque(item, false);
    } else if (item == 12) {
        layer = GetLayerOfSignal(snDB);
        colour = SourceColorOpaque(snDB, false);
    } else if (item == 13) {
        layer = GetLayerOfSignal(snXY);
        colour = SourceColorOpaque(snXY, false);
    } else if (item == 14) {
        // Only the first marker slot can hold this layer, and it is recoloured only if the hook
        // recognises it; an ordinary marker there keeps its colour.
        TScreenLayer* m = FMarkerLayers[0].Layer.get();
        if (m && FState.Display.Hooks.IsEyeParamsLayer && FState.Display.Hooks.IsEyeParamsLayer(m)) layer = m;
        colour = c | 0xFF000000u;
    } else if (item == 16) {
        layer = FMask.Layer.get();
    } else if (item == 17) {
        layer = FMaskError.Layer.get();
    } else {
        // Every item not handled above ends here and refreshes the histogram from its own source
        // colour, not from the item's colour.
        layer = FHist.Layer.get();
        colour = FState.Signal.Colors.SignalColor(snHist, false);
    }
    if (layer && layer->Registered()) layer->SetLayerColorAndOpacity(colour);
}

// ---------------------------------------------------------------------------------------------------
void TScopeCRT::SetDisplayScreenForSignal(int sn, int DisplayNum) {
    CheckSource(sn, snHist);
    // With a fixed format the number is limited to the YT screens, so asking for screen 4 in sf2YT
    // gives 2. With sfAuto it is kept, as the number of screens may grow later.
    if (FMasterScreenFormat != sfAuto) DisplayNum = std::min(DisplayNum, FNumberOf_YT_Screens);
    if (IsZoomScreensEnable() && !IsZoomModeWithMainScreen()) DisplayNum = 0;
    DisplayNum = std::clamp(DisplayNum, 0, 4);
    const int old = FScreenDest[static_cast<size_t>(sn)];
    // The layer is dropped only when the source leaves a real screen. Nothing is created here: the
    // next getter call builds the layer at the new destination.
    if (old != DisplayNum && old != 0) {
        if (sn == snHist)
            DestroyHistLayer();
        else if (sn != snXY)
            DestroySignalLayer(sn);
    }
    FScreenDest[static_cast<size_t>(sn)] = static_cast<uint8_t>(DisplayNum);
}

TSignalScreen* TScopeCRT::GetSignalScreenForSignal(int sn) const {
    const int d = FScreenDest.at(static_cast<size_t>(sn));
    return d ? Screen(d) : nullptr;
}

// Builds a layer sized for the screen but does not register it, so the caller can set its signal
// and zone first. Without a screen it returns null and leaves the holder as it was, which is why
// callers check Screen before they use the holder.
template <class T>
T* TScopeCRT::MakeOn(int screen, std::unique_ptr<T>& holder, const std::string& name, int rank, bool fullWidth) {
    TSignalScreen* s = Screen(screen);
    if (!s) return nullptr;
    const int w = fullWidth || s->XY() ? s->Width() : s->Width() - kLeftMargin - kRightMargin;
    holder = std::make_unique<T>(&FEnv, name, w, s->Height(), rank, s->XY());
    return holder.get();
}

TTotalSignalLayer* TScopeCRT::LayerOfKind(TFamilySlot& slot, int sn, TPlotterKind aPlotter, TInkKind aInk) {
    auto* layer = static_cast<TTotalSignalLayer*>(slot.Layer.get());
    // The kind is changed only when it really differs, so repeated getter calls leave the layer as
    // it is. Zone colours are handed over again after each change.
    if (layer->GetInkKind() != aInk || layer->GetPlotterKind() != aPlotter) {
        layer->ChangeKindOfSignalLayer(aPlotter, FPersistTime[static_cast<size_t>(sn)], aInk,
                                       FRefreshTime[static_cast<size_t>(sn)]);
        SetZoneColorsOfLayer(layer, sn);
    }
    return layer;
}

// Finds or creates the layer of a source on its destination screen, in the requested kind. Null
// means that the source is shown nowhere at present, so callers must check for it.
TTotalSignalLayer* TScopeCRT::GetSignalLayer(int sn, TPlotterKind aPlotter, TInkKind aInk) {
    if (sn == snXY) return Get_XY_SignalLayer(aInk);
    CheckSource(sn, snDB);
    if (sn == 12) return nullptr;
    TFamilySlot& slot = FSignalLayers[static_cast<size_t>(sn)];
    const int dest = FScreenDest[static_cast<size_t>(sn)];
    // DestroySignalLayer is used instead of a plain free, because markers that hang on this layer
    // must go with it.
    if (slot.Layer && slot.Screen != dest) DestroySignalLayer(sn);
    if (!slot.Layer) {
        if (!dest || !Screen(dest)) return nullptr;
        // A new database layer starts empty, so the hook tells the owner of the data that it has
        // to be drawn again.
        if (sn == snDB) CallHook(FState.Display.Hooks.InvalidateDatabase);
        std::unique_ptr<TTotalSignalLayer> l;
        MakeOn(dest, l, "SignalLayer_" + SourceName(sn), SignalLayerRank(sn), false);
        l->SetSignalOfLayer(sn);
        l->SetZoomZoneOfLayer(tzzNone);
        l->SetSignalScreenAndRegisterSelfInIt(Screen(dest));
        l->SetLayerColorAndOpacity(SourceColorOpaque(sn, false));
        slot.Layer = std::move(l);
        slot.Screen = dest;
    }
    return LayerOfKind(slot, sn, aPlotter, aInk);
}

TTotalSignalLayer* TScopeCRT::GetZoomSignalLayer(int sn, int Zoom, TPlotterKind aPlotter, TInkKind aInk) {
    CheckSource(sn, snM4);
    if (Zoom < 1 || Zoom > 4) throw std::out_of_range("Zoom zone " + std::to_string(Zoom) + " is outside 1..4");
    TFamilySlot& slot = FZoomLayers[static_cast<size_t>(Zoom - 1)][static_cast<size_t>(sn)];
    // Outside the zoom formats, or for a zone beyond the current count, a leftover copy is freed
    // and null is returned.
    if (!IsZoomScreensEnable() || Zoom > ZoneCount()) {
        Free(slot);
        return nullptr;
    }
    const int scr = GetScrForZoom(Zoom);
    const bool second = IsZoneSecondOnItsScreen(Zoom);
    // A change in the number of zones can leave the screen the same but swap first and second
    // place. Rank and dimming depend on that place, so the copy has to be made anew.
    if (slot.Layer && (slot.Screen != scr || slot.Second != second)) Free(slot);
    if (!slot.Layer) {
        if (!Screen(scr)) return nullptr;
        // A copy left by a zone that no longer shows there holds the rank: it goes first.
        const int rank = GetLayerNumberForZoomSignal(sn, second);
        for (auto& zone : FZoomLayers)
            for (auto& other : zone)
                if (other.Layer && other.Layer->GetSignalScreen() == Screen(scr) && other.Layer->LayerRank() == rank)
                    Free(other);
        std::unique_ptr<TTotalSignalLayer> l;
        MakeOn(scr, l, FormatDot("GignalLayer_Z%d_", Zoom) + SourceName(sn), GetLayerNumberForZoomSignal(sn, second),
               false);
        l->SetSignalOfLayer(sn);
        l->SetZoomZoneOfLayer(static_cast<TZoomZoneWitnNone>(Zoom));
        l->SetSignalScreenAndRegisterSelfInIt(Screen(scr));
        // The copy of the second zone on a screen is dimmed, so that it can be told from the
        // first.
        l->SetLayerColorAndOpacity(SourceColorOpaque(sn, second));
        slot.Layer = std::move(l);
        slot.Screen = scr;
        slot.Second = second;
    }
    return LayerOfKind(slot, sn, aPlotter, aInk);
}

// Unlike the YT getters, a missing XY screen is an assertion failure and not null, so the format
// has to be checked first. The plotter is fixed to points; only the ink can be chosen.
TTotalSignalLayer* TScopeCRT::Get_XY_SignalLayer(TInkKind aInk) {
    ZS_ASSERT(FIndexOfXY_Screen != 0 && Screen(FIndexOfXY_Screen), "XY-Screen is absent");
    TFamilySlot& slot = FSignalLayers[snXY];
    if (slot.Layer && slot.Screen != FIndexOfXY_Screen) Destroy_XY_SignalLayer();
    if (!slot.Layer) {
        std::unique_ptr<TTotalSignalLayer> l;
        MakeOn(FIndexOfXY_Screen, l, "XY-SignalLayer", lrChannel1, true);
        l->SetSignalOfLayer(snXY);
        l->SetSignalScreenAndRegisterSelfInIt(Screen(FIndexOfXY_Screen));
        l->SetLayerColorAndOpacity(SourceColorOpaque(snXY, false));
        slot.Layer = std::move(l);
        slot.Screen = FIndexOfXY_Screen;
    }
    return LayerOfKind(slot, snXY, tpkPoint, aInk);
}

TTotalSignalLayer* TScopeCRT::GetOverlayLayerOnScr(int Scr, TPlotterKind aPlotter, TInkKind aInk) {
    if (Scr < 1 || Scr > 4) throw std::out_of_range("Screen " + std::to_string(Scr) + " is outside 1..4");
    TFamilySlot& slot = FOverlays[static_cast<size_t>(Scr - 1)];
    if (slot.Layer && slot.Screen != Scr) Free(slot);
    if (!slot.Layer) {
        // Screens beyond the YT ones, including the XY screen, get no overlay.
        if (Scr > FNumberOf_YT_Screens || !Screen(Scr)) return nullptr;
        std::unique_ptr<TTotalSignalLayer> l;
        MakeOn(Scr, l, FormatDot("OverlayLayer_Scr%d", Scr), lrOverlay, false);
        l->SetSignalOfLayer(snOverlay);
        l->SetSignalScreenAndRegisterSelfInIt(Screen(Scr));
        l->SetLayerColorAndOpacity(0x80FFFFFFu);
        slot.Layer = std::move(l);
        slot.Screen = Scr;
    }
    auto* layer = static_cast<TTotalSignalLayer*>(slot.Layer.get());
    if (layer->GetInkKind() != aInk || layer->GetPlotterKind() != aPlotter) {
        // Overlays belong to no source, so they use fixed times and the colour-grade palette, with
        // the opacity taken from element 48.
        layer->ChangeKindOfSignalLayer(aPlotter, 2, aInk, 10);
        const uint32_t a = ElementColor(48) & 0xFF000000u;
        for (int z = 1; z <= 5; ++z) layer->SetZoneColors(z, a | FColorGradeColor[static_cast<size_t>(z - 1)]);
    }
    layer->SetDBLayer(true);
    return layer;
}

// Only looks the layer up and never creates one, in contrast to GetSignalLayer; null is a normal
// answer. The downcast holds because these slots are filled only with TTotalSignalLayer objects.
TTotalSignalLayer* TScopeCRT::GetLayerOfSignal(int sn) const {
    CheckSource(sn, snDB);
    return static_cast<TTotalSignalLayer*>(FSignalLayers[static_cast<size_t>(sn)].Layer.get());
}

TTotalSignalLayer* TScopeCRT::ZoomLayerOf(int sn, int Zoom) const {
    CheckSource(sn, snM4);
    return static_cast<TTotalSignalLayer*>(
        FZoomLayers.at(static_cast<size_t>(Zoom - 1))[static_cast<size_t>(sn)].Layer.get());
}

TTotalSignalLayer* TScopeCRT::OverlayLayerOf(int Scr) const {
    return static_cast<TTotalSignalLayer*>(FOverlays.at(static_cast<size_t>(Scr - 1)).Layer.get());
}

bool TScopeCRT::IsLayerOfLabelIsExist(int sn) const {
    CheckSource(sn, snHist);
    return FLabelLayers[static_cast<size_t>(sn)].Layer != nullptr;
}

// Existing is not enough: the layer must also be registered on that very screen.
bool TScopeCRT::IsTheSignalOnTheScreen(int sn, int Scr) const {
    const TTotalSignalLayer* l = GetLayerOfSignal(sn);
    return l && l->Registered() && l->GetSignalScreen() == Screen(Scr);
}

// ZoomScr counts zone screens and not panel screens, so beside a main screen the value 1 means
// panel screen 2.
bool TScopeCRT::IsTheZoomZoneSignalOnTheZoomScreen(int sn, int Zoom, int ZoomScr) const {
    const TTotalSignalLayer* l = ZoomLayerOf(sn, Zoom);
    return l && l->Registered() && l->GetSignalScreen() && l->GetSignalScreen()->ZoomScrNr() == ZoomScr;
}

void TScopeCRT::DestroySignalLayer(int sn) {
    CheckSource(sn, snDB);
    TFamilySlot& slot = FSignalLayers[static_cast<size_t>(sn)];
    if (!slot.Layer) return;
    // Markers keep a bare pointer to their parent, so those of this layer are freed while the
    // parent still exists.
    for (auto& m : FMarkerLayers)
        if (m.Layer && m.Parent == slot.Layer.get()) Free(m);
    for (auto& m : FXYMarkerLayers)
        if (m.Layer && m.Parent == slot.Layer.get()) Free(m);
    Free(slot);
}

void TScopeCRT::DestroyZoomSignalLayer(int sn, int Zoom) {
    CheckSource(sn, snM4);
    TFamilySlot& slot = FZoomLayers.at(static_cast<size_t>(Zoom - 1))[static_cast<size_t>(sn)];
    // A zone marker never outlives the copy it is drawn over.
    for (auto& m : FZZoneMarkerLayers[static_cast<size_t>(Zoom - 1)])
        if (m.Layer && slot.Layer && m.Parent == slot.Layer.get()) Free(m);
    Free(slot);
}

void TScopeCRT::Destroy_XY_SignalLayer() { DestroySignalLayer(snXY); }

// Markers go before the copies they are drawn over, the same order as in DestroyZoomSignalLayer.
void TScopeCRT::DestroyZoneLayers(int Z) {
    for (auto& m : FZZoneMarkerLayers.at(static_cast<size_t>(Z - 1))) Free(m);
    for (auto& slot : FZoomLayers.at(static_cast<size_t>(Z - 1))) Free(slot);
}

void TScopeCRT::DestroyOverlayLayerOnScr(int Scr) { Free(FOverlays.at(static_cast<size_t>(Scr - 1))); }

void TScopeCRT::DestroyLayersOfSource(int sn) {
    if (sn >= 0 && sn <= snM4) {
        DestroySignalLayer(sn);
        for (int z = 1; z <= 4; ++z) DestroyZoomSignalLayer(sn, z);
    } else if (sn == snXY) {
        Destroy_XY_SignalLayer();
    } else if (sn == snHist) {
        DestroyHistLayer();
    }
}

// Visits the normal signal layers, XY included, and the zoom copies, but not the overlays. Empty
// slots are skipped, so f always gets a real layer.
void TScopeCRT::ForEachSignalLayer(const std::function<void(TTotalSignalLayer&)>& f) {
    for (auto& slot : FSignalLayers)
        if (slot.Layer) f(static_cast<TTotalSignalLayer&>(*slot.Layer));
    for (auto& zone : FZoomLayers)
        for (auto& slot : zone)
            if (slot.Layer) f(static_cast<TTotalSignalLayer&>(*slot.Layer));
}

// Gives a layer the colours of its five intensity zones. With grey scaling they are the source
// colour at five rising lightness values, otherwise the shared colour-grade palette; the opacity
// comes from the source in both cases. A null layer is ignored, so ForSourceLayers can pass its
// results on unchecked.
void TScopeCRT::SetZoneColorsOfLayer(TTotalSignalLayer* layer, int source) {
    if (!layer || source < 0 || source > snDB) return;
    const uint32_t src = FState.Signal.Colors.SignalColor(source, false);
    const uint32_t a = src & 0xFF000000u;
    static const double lightness[5] = {60, 90, 140, 195, 230};
    for (int z = 1; z <= 5; ++z) {
        const uint32_t rgb = FGrayScalins[static_cast<size_t>(source)]
                                 ? ChangeColorLightness(src & 0x00FFFFFFu, lightness[z - 1])
                                 : FColorGradeColor[static_cast<size_t>(z - 1)];
        layer->SetZoneColors(z, a | rgb);
    }
}

void TScopeCRT::ForEachScreen(const std::function<void(TSignalScreen&)>& f) {
    for (auto& s : FSignalScreens)
        if (s) f(*s);
}

// Calls f for the main layer and, for sources up to snM4, for the four zoom copies. Missing layers
// arrive as null, so f has to check.
void TScopeCRT::ForSourceLayers(int source, const std::function<void(TTotalSignalLayer*)>& f) {
    f(GetLayerOfSignal(source));
    if (source <= snM4)
        for (int z = 1; z <= 4; ++z) f(ZoomLayerOf(source, z));
}

void TScopeCRT::SetPersistanceTime(int source, double Time) {
    CheckSource(source, snDB);
    // Stored as well as applied, because LayerOfKind passes the stored value on when it changes
    // the kind of a layer.
    FPersistTime[static_cast<size_t>(source)] = Time;
    ForSourceLayers(source, [Time](TTotalSignalLayer* l) {
        if (l) l->SetPersistanceTime(Time);
    });
}

void TScopeCRT::SetRefreshTime(int source, double Time) {
    CheckSource(source, snDB);
    FRefreshTime[static_cast<size_t>(source)] = Time;
    ForSourceLayers(source, [Time](TTotalSignalLayer* l) {
        if (l) l->SetRefreshTime(Time);
    });
}

void TScopeCRT::SetGrayScaling(int source, bool aGrayScaling) {
    CheckSource(source, snDB);
    FGrayScalins[static_cast<size_t>(source)] = aGrayScaling;
    ForSourceLayers(source, [this, source](TTotalSignalLayer* l) { SetZoneColorsOfLayer(l, source); });
}

void TScopeCRT::SetColorGradeZoneColor(int nz, uint32_t Color) {
    if (nz < 1 || nz > 5) throw std::out_of_range("Colour-grade zone " + std::to_string(nz) + " is outside 1..5");
    FColorGradeColor[static_cast<size_t>(nz - 1)] = Color & 0x00FFFFFFu;
    // The palette is shared, so each source is recoloured; those with grey scaling simply get the
    // same shades again.
    for (int s = 0; s <= snDB; ++s) ForSourceLayers(s, [this, s](TTotalSignalLayer* l) { SetZoneColorsOfLayer(l, s); });
}

void TScopeCRT::RepaintSignal(int sn) {
    if (TTotalSignalLayer* l = GetLayerOfSignal(sn)) l->RepaintMe();
}

// Frees the screens first, so that RebuildScreens finds none to keep; this is what sets it apart
// from a plain rebuild, which would leave matching screens with their layers.
void TScopeCRT::ClearScreens() {
    for (int i = 0; i < 4; ++i) FreeScreen(i);
    ComputeLayout();
    RebuildScreens();
}

// ---------------------------------------------------------------------------------------------------
TLabelOfSignalLayer* TScopeCRT::GetLabelLayer(int sn) {
    CheckSource(sn, snHist);
    TFamilySlot& slot = FLabelLayers[static_cast<size_t>(sn)];
    // The label of the XY signal follows the XY screen of the format; the others use the
    // destination table.
    const int dest = sn == snXY ? FIndexOfXY_Screen : FScreenDest[static_cast<size_t>(sn)];
    if (slot.Layer && slot.Screen != dest) Free(slot);
    if (!slot.Layer) {
        if (!dest || !Screen(dest)) return nullptr;
        std::unique_ptr<TLabelOfSignalLayer> l;
        MakeOn(dest, l, "Label_Lyr_" + SourceName(sn), LabelLayerRank(sn), false);
        l->SetSignalScreenAndRegisterSelfInIt(Screen(dest));
        l->SetLayerColorAndOpacity(SourceColorOpaque(sn, false));
        slot.Layer = std::move(l);
        slot.Screen = dest;
    }
    return static_cast<TLabelOfSignalLayer*>(slot.Layer.get());
}

void TScopeCRT::DestroyLabelLayer(int sn) { Free(FLabelLayers.at(static_cast<size_t>(sn))); }

// The histogram has a single slot of its own and follows the destination of snHist; null means
// that it is not shown.
THistLayer* TScopeCRT::GetHistLayer() {
    const int dest = FScreenDest[snHist];
    if (FHist.Layer && FHist.Screen != dest) Free(FHist);
    if (!FHist.Layer) {
        if (!dest || !Screen(dest)) return nullptr;
        std::unique_ptr<THistLayer> l;
        MakeOn(dest, l, "Hist Layer", lrHist, false);
        l->SetSignalScreenAndRegisterSelfInIt(Screen(dest));
        l->SetLayerColorAndOpacity(FState.Signal.Colors.SignalColor(snHist, false));
        FHist.Layer = std::move(l);
        FHist.Screen = dest;
    }
    return static_cast<THistLayer*>(FHist.Layer.get());
}

void TScopeCRT::DestroyHistLayer() { Free(FHist); }

// The panel has one magnifier at a time, so asking for it on another screen removes the old one
// first. Scr must be one of this panel's screens and not the XY one.
TMagnifierLayer* TScopeCRT::GetMagnifierLayer(TSignalScreen* Scr) {
    int n = 0;
    for (int i = 0; i < 4; ++i)
        if (Scr && FSignalScreens[static_cast<size_t>(i)].get() == Scr) n = i + 1;
    ZS_ASSERT(n != 0, "Scr not found");
    ZS_ASSERT(!Scr->XY(), "For XY - nizzja!");
    if (FMagnifier.Layer && FMagnifier.Screen != n) DestroyFrameLayer(false);
    if (!FMagnifier.Layer) {
        std::unique_ptr<TMagnifierLayer> l;
        MakeOn(n, l, "Frame_Layer", lrMagnifier, false);
        // A screen with zoom number 0 shows the main picture and not a zone; only there does the
        // layer take the pretrigger into account.
        l->SetWithPretrig(Scr->ZoomScrNr() == 0);
        l->SetSignalScreenAndRegisterSelfInIt(Scr);
        l->SetLayerColorAndOpacity(0xFFFFFFFFu);
        FMagnifier.Layer = std::move(l);
        FMagnifier.Screen = n;
    }
    // Set last, because DestroyFrameLayer above clears this flag on every screen.
    Scr->SetZoomFrameAtTheScreen(true);
    return static_cast<TMagnifierLayer*>(FMagnifier.Layer.get());
}

void TScopeCRT::DestroyFrameLayer(bool WithResetZoomFrameVar) {
    // The stored frame is cleared only on request and only on the screen that holds the magnifier,
    // so its number must be read before the slot is freed.
    if (TSignalScreen* s = FMagnifier.Layer ? Screen(FMagnifier.Screen) : nullptr)
        if (WithResetZoomFrameVar) s->ClearZoomFrameVar();
    ForEachScreen([](TSignalScreen& s) { s.SetZoomFrameAtTheScreen(false); });
    Free(FMagnifier);
}

// Zone frames are drawn over the main picture, so they exist only on screen 1 of a zoom format
// that has a main screen; in other formats a leftover frame is freed. Each zone has its own rank,
// lrZoomFrame1 + Z - 1.
TZoomFrameLayer* TScopeCRT::GetZoomFrameLayer(int Z) {
    if (Z < 1 || Z > 4) throw std::out_of_range("Zoom zone " + std::to_string(Z) + " is outside 1..4");
    TFamilySlot& slot = FZoomFrames[static_cast<size_t>(Z - 1)];
    if (!IsZoomScreensEnable() || !IsZoomModeWithMainScreen()) {
        Free(slot);
        return nullptr;
    }
    if (slot.Layer && slot.Screen != 1) Free(slot);
    if (!slot.Layer) {
        if (!Screen(1)) return nullptr;
        std::unique_ptr<TZoomFrameLayer> l;
        MakeOn(1, l, FormatDot("Zoom-Zone %d Layer", Z), lrZoomFrame1 + Z - 1, false);
        l->SetMyZone(Z);
        l->SetSignalScreenAndRegisterSelfInIt(Screen(1));
        slot.Layer = std::move(l);
        slot.Screen = 1;
    }
    return static_cast<TZoomFrameLayer*>(slot.Layer.get());
}

void TScopeCRT::DestroyZoomFrameLayer(int Z) { Free(FZoomFrames.at(static_cast<size_t>(Z - 1))); }

// Shared by markers, annotations and masks, which are all drawn over a signal layer. The layer is
// replaced when its source moves or when the parent is another object, and null is returned while
// there is no parent. The maker builds the layer and may refuse with null.
TScreenLayer* TScopeCRT::GetSlotLayer(TFamilySlot& slot, int Source, int, const TLayerMaker& make, uint32_t colour) {
    CheckSource(Source, snDB);
    const int screen = Source == snXY ? FIndexOfXY_Screen : FScreenDest[static_cast<size_t>(Source)];
    TScreenLayer* parent = GetLayerOfSignal(Source);
    if (slot.Layer && (slot.Screen != screen || slot.Parent != parent)) Free(slot);
    if (!slot.Layer) {
        TSignalScreen* s = Screen(screen);
        if (!s || !parent) return nullptr;
        const int w = s->XY() ? s->Width() : s->Width() - kLeftMargin - kRightMargin;
        slot.Layer = make(&FEnv, w, s->Height(), s->XY());
        if (!slot.Layer) return nullptr;
        slot.Layer->SetSignalScreenAndRegisterSelfInIt(s);
        // Colour 0 means that the layer keeps the colour its maker gave it, as annotations and the
        // mask editor do.
        if (colour) slot.Layer->SetLayerColorAndOpacity(colour);
        slot.Screen = screen;
        slot.Parent = parent;
    }
    return slot.Layer.get();
}

// The source's own layer must exist first; without it, or after it has been replaced, the old
// marker is freed.
TScreenLayer* TScopeCRT::GetMarkerSlotLayer(int NmMrk, int Source, const TLayerMaker& make) {
    ZS_ASSERT(NmMrk == 1 || NmMrk == 2, "??? Bad marker Number !!!");
    return GetSlotLayer(FMarkerLayers[static_cast<size_t>(NmMrk - 1)], Source, NmMrk == 1 ? lrMarker1 : lrMarker2, make,
                        SourceColorOpaque(Source, false));
}

TScreenLayer* TScopeCRT::GetAnnotationSlotLayer(int NmAnns, int Source, const TLayerMaker& make) {
    ZS_ASSERT(NmAnns == 1 || NmAnns == 2, "??? Bad Annotation Number !!!");
    return GetSlotLayer(FAnnotationLayers[static_cast<size_t>(NmAnns - 1)], Source,
                        NmAnns == 1 ? lrAnnotation1 : lrAnnotation2, make, 0);
}

TScreenLayer* TScopeCRT::GetMaskSlotLayer(int Source, const TLayerMaker& make) {
    if (Source == snXY) return nullptr;  // never on the XY screen
    return GetSlotLayer(FMask, Source, lrMask, make, ElementColor(16));
}

void TScopeCRT::DestroyMarkerLayer(int NmMrk) {
    ZS_ASSERT(NmMrk == 1 || NmMrk == 2, "??? Bad marker Number !!!");
    Free(FMarkerLayers[static_cast<size_t>(NmMrk - 1)]);
}

void TScopeCRT::DestroyAnnotationLayer(int NmAnns) {
    ZS_ASSERT(NmAnns == 1 || NmAnns == 2, "??? Bad Annot. Number !!!");
    Free(FAnnotationLayers[static_cast<size_t>(NmAnns - 1)]);
}

void TScopeCRT::DestroyMaskLayer() { Free(FMask); }

TScreenLayer* TScopeCRT::GetMaskErrorSlotLayer(int Source, const TLayerMaker& make) {
    if (Source == snXY) return nullptr;
    return GetSlotLayer(FMaskError, Source, lrMaskError, make, ElementColor(17));
}

TScreenLayer* TScopeCRT::GetMaskEditSlotLayer(int Source, const TLayerMaker& make) {
    if (Source == snXY) return nullptr;
    return GetSlotLayer(FMaskEdit, Source, lrMaskEdit, make, 0);
}

void TScopeCRT::DestroyMaskErrorLayer() { Free(FMaskError); }
void TScopeCRT::DestroyMaskEditLayer() { Free(FMaskEdit); }

TScreenLayer* TScopeCRT::MarkerLayer(int NmMrk) const {
    return FMarkerLayers.at(static_cast<size_t>(NmMrk - 1)).Layer.get();
}

// Like GetSlotLayer, but the parent is the source's copy in a zone, and the screen is wherever
// that copy is registered. If the copy is gone, screen stays 0, the old marker is freed and null
// is returned.
TScreenLayer* TScopeCRT::GetZZoneMarkerSlotLayer(int NmMrk, int ZZone, int MainSource, const TRankedLayerMaker& make) {
    ZS_ASSERT(NmMrk == 1 || NmMrk == 2, "??? Bad marker Number !!!");
    if (ZZone < 1 || ZZone > 4) throw std::out_of_range("Zoom zone " + std::to_string(ZZone) + " is outside 1..4");
    CheckSource(MainSource, snM4);
    TFamilySlot& slot = FZZoneMarkerLayers[static_cast<size_t>(ZZone - 1)][static_cast<size_t>(NmMrk - 1)];
    TTotalSignalLayer* parent = ZoomLayerOf(MainSource, ZZone);
    TSignalScreen* s = parent && parent->Registered() ? parent->GetSignalScreen() : nullptr;
    int screen = 0;
    for (size_t i = 0; s && i < FSignalScreens.size(); ++i)
        if (FSignalScreens[i].get() == s) screen = static_cast<int>(i) + 1;
    if (slot.Layer && (slot.Screen != screen || slot.Parent != parent)) Free(slot);
    if (!slot.Layer && s) {
        const bool second = IsZoneSecondOnItsScreen(ZZone);
        // Two zones on one screen may both show marker 1, so the second zone takes a separate pair
        // of ranks.
        const int rank = NmMrk == 1 ? (second ? lrZoneMarker1 : lrMarker1) : (second ? lrZoneMarker2 : lrMarker2);
        slot.Layer = make(&FEnv, s->Width() - kLeftMargin - kRightMargin, s->Height(), false, rank);
        if (!slot.Layer) return nullptr;
        slot.Layer->SetSignalScreenAndRegisterSelfInIt(s);
        slot.Layer->SetLayerColorAndOpacity(SourceColorOpaque(MainSource, second));
        slot.Screen = screen;
        slot.Parent = parent;
    }
    return slot.Layer.get();
}

// The parent is always the XY layer; Source only decides the colour.
TScreenLayer* TScopeCRT::GetXYMarkerSlotLayer(int NmMrk, int Source, const TRankedLayerMaker& make) {
    ZS_ASSERT(NmMrk == 1 || NmMrk == 2, "??? Bad marker Number !!!");
    TFamilySlot& slot = FXYMarkerLayers[static_cast<size_t>(NmMrk - 1)];
    TScreenLayer* parent = GetLayerOfSignal(snXY);
    if (slot.Layer && (slot.Screen != FIndexOfXY_Screen || slot.Parent != parent)) Free(slot);
    if (!slot.Layer) {
        TSignalScreen* s = Screen(FIndexOfXY_Screen);
        if (!s || !parent) return nullptr;
        slot.Layer = make(&FEnv, s->Width(), s->Height(), true, NmMrk == 1 ? lrMarker1 : lrMarker2);
        if (!slot.Layer) return nullptr;
        slot.Layer->SetSignalScreenAndRegisterSelfInIt(s);
        slot.Layer->SetLayerColorAndOpacity(SourceColorOpaque(Source, false));
        slot.Screen = FIndexOfXY_Screen;
        slot.Parent = parent;
    }
    return slot.Layer.get();
}

void TScopeCRT::DestroyZZoneMarkerLayer(int NmMrk, int ZZone) {
    ZS_ASSERT(NmMrk == 1 || NmMrk == 2, "??? Bad marker Number !!!");
    Free(FZZoneMarkerLayers.at(static_cast<size_t>(ZZone - 1))[static_cast<size_t>(NmMrk - 1)]);
}

void TScopeCRT::DestroyMarkerLayer_XY(int NmMrk) {
    ZS_ASSERT(NmMrk == 1 || NmMrk == 2, "??? Bad marker Number !!!");
    Free(FXYMarkerLayers[static_cast<size_t>(NmMrk - 1)]);
}

TScreenLayer* TScopeCRT::ZZoneMarkerLayer(int NmMrk, int ZZone) const {
    return FZZoneMarkerLayers.at(static_cast<size_t>(ZZone - 1)).at(static_cast<size_t>(NmMrk - 1)).Layer.get();
}

TScreenLayer* TScopeCRT::XYMarkerLayer(int NmMrk) const {
    return FXYMarkerLayers.at(static_cast<size_t>(NmMrk - 1)).Layer.get();
}

// Finds the zone by comparing addresses. 0 means that the layer is null or is not a marker of a
// zone.
int TScopeCRT::ZoneOfMarkerLayer(const TScreenLayer* layer, int NmMrk) const {
    if (NmMrk < 1 || NmMrk > 2) throw std::out_of_range("Marker " + std::to_string(NmMrk) + " is outside 1..2");
    for (size_t z = 0; z < FZZoneMarkerLayers.size(); ++z)
        if (layer && FZZoneMarkerLayers[z][static_cast<size_t>(NmMrk - 1)].Layer.get() == layer)
            return static_cast<int>(z) + 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------------
void TScopeCRT::BeginUpdate() {
    // Nested calls only count; the outermost one opens the brackets. The screens are remembered,
    // so that EndUpdate closes exactly those it opened, even if the panel is rebuilt in between:
    // freed ones are set to null by FreeScreen and new ones are not in the list.
    if (FUpdateDepth++ > 0) return;
    for (size_t i = 0; i < FSignalScreens.size(); ++i) {
        FUpdatingScreens[i] = FSignalScreens[i].get();
        if (FUpdatingScreens[i]) FUpdatingScreens[i]->BeginUpdate();
    }
}

void TScopeCRT::EndUpdate() {
    ZS_ASSERT(FUpdateDepth > 0, "TScopeCRT: EndUpdate without BeginUpdate");
    // Only the outermost call goes on and closes the screen brackets, which copies the collected
    // rectangles to the window.
    if (--FUpdateDepth > 0) return;
    for (TSignalScreen*& s : FUpdatingScreens) {
        if (s) s->EndUpdate();
        s = nullptr;
    }
}

void TScopeCRT::FinishAllSignalLayers() {
    ForEachSignalLayer([](TTotalSignalLayer& l) { l.FinishOfSignal(1); });
}

void TScopeCRT::UpdateAllSignalScreens() {
    ForEachScreen([](TSignalScreen& s) { s.UpdateAllScreen(); });
}

void TScopeCRT::CheckMousedSignalOnScreens() {
    ForEachScreen([](TSignalScreen& s) { s.CheckMousedSignal(); });
}

// Composes waiting pixels in small portions, so that other work can run in between.
void TScopeCRT::ComposePendingInParts(const std::function<void()>& between) {
    constexpr size_t kPixelsPerPart = 4096;
    // The limit applies to the whole call and not to each screen, so the loop ends even if the
    // work in between keeps producing new pixels. That is at most 512 portions of 4096, or 2097152
    // pixels; the rest waits for a later call.
    constexpr int kMostParts = 512;
    int parts = 0;
    for (int n = 1; n <= 4; ++n)
        while (parts < kMostParts) {
            // Looked up again after each part: what ran in between may have rebuilt the screens.
            TSignalScreen* s = Screen(n);
            // ComposeSome returns true when nothing is left, and the loop moves on to the next
            // screen.
            if (!s || s->ComposeSome(kPixelsPerPart)) break;
            ++parts;
            if (between) between();
        }
}

void TScopeCRT::OtrabotatjPreryvaniePoTajmeru(const std::function<void()>& between) {
    // The clock advances once per call and before the ageing, so that all layers are aged to the
    // same moment.
    FEnv.Clock.Tick();
    // A layer is aged in parts, with `between` run after each; the layer is looked up again before each
    // part: what ran in between may have made or dropped some.
    constexpr size_t kPixelsPerPart = 4096;
    auto age = [&](int s, int z) {
        for (;;) {
            TTotalSignalLayer* l = z == 0 ? GetLayerOfSignal(s) : ZoomLayerOf(s, z);
            if (!l) return;
            // Each portion has its own bracket, closed before the other work runs, so the aged
            // pixels are shown at once unless an outer bracket is open.
            BeginUpdate();
            const bool done = l->AgeSome(kPixelsPerPart);
            EndUpdate();
            if (between) between();
            if (done) return;
        }
    };
    // z = 0 is the main layer and 1..4 are the zoom copies. XY has no copies and follows
    // separately.
    for (int s = 0; s <= snM4; ++s)
        for (int z = 0; z <= 4; ++z) age(s, z);
    age(snXY, 0);
}

}  // namespace zs
