/*
 * Keeps one signal's trace on a screen layer and updates it by moving points rather than redrawing
 * them. For a point index it remembers the last pixel used, while the pixel's word counts the
 * points lying on it, so a pixel goes out when its last point leaves. A painting first sets the
 * scales, then adds points, then ends with FinishOfSignal; points are turned into pixels with
 * those scales. The ink decides what becomes of a pixel that went out, and a vector plotter also
 * follows the moves. Released pixels may wait in a ring until FinishHeldReleases. The zero and
 * trigger labels live in separate margin images.
 */
#include "display/TotalSignalLayer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "common/Assert.h"
#include "common/NumericProcs.h"
#include "display/DisplayEnv.h"
#include "display/Inks.h"
#include "display/Plotters.h"
#include "display/SignalScreen.h"
#include "signal/SignalTypes.h"

namespace zs {

namespace {

// Glyph columns of the labels; bit 7 is the top row.
const std::vector<uint8_t> kGlyphC{0x00, 0x3C, 0x42, 0x81, 0x81, 0x81, 0x42};
const std::vector<uint8_t> kGlyphF{0x00, 0xFF, 0x90, 0x90, 0x90, 0x80};
const std::vector<uint8_t> kTotalGlyphM{0x00, 0xFF, 0x60, 0x1C, 0x03, 0x1C, 0x60, 0xFF};
const std::vector<uint8_t> kGlyphD{0x00, 0xFF, 0x81, 0x81, 0x81, 0x42, 0x3C};
const std::vector<uint8_t> kGlyphT{0x00, 0x00, 0x80, 0x80, 0xFF, 0x80, 0x80};
const std::vector<uint8_t> kGlyphB{0x00, 0xFF, 0x91, 0x91, 0x91, 0x71, 0x0E};
// Indexed by the signal number modulo 4, so the order of the entries matters to PaintZero.
const std::vector<uint8_t> kGlyphDigit[4] = {
    {0x00, 0x20, 0x40, 0xFF},
    {0x00, 0x41, 0x83, 0x85, 0x89, 0x71},
    {0x00, 0x42, 0x81, 0x91, 0x91, 0x6E},
    {0x00, 0x0C, 0x34, 0x44, 0xFF, 0x04},
};
const std::vector<uint8_t> kArrowRight{0x00, 0x10, 0x10, 0x54, 0x38, 0x10, 0x10};
const std::vector<uint8_t> kArrowUp{0x00, 0x00, 0x10, 0x20, 0xFF, 0x20, 0x10};
const std::vector<uint8_t> kArrowDown{0x00, 0x00, 0x08, 0x04, 0xFF, 0x04, 0x08};
const std::vector<uint8_t> kArrowLeft{0x10, 0x10, 0x38, 0x54, 0x10, 0x10, 0x10};

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& g) { to.insert(to.end(), g.begin(), g.end()); }

// A value that holds no sample: the missing-point marker compared as a single, or not a number.
bool IsMissing(double v) {
    // Has to come first: a NaN fails the range test below and would be reported there as an
    // ordinary value.
    if (std::isnan(v)) return true;
    // Infinities and values far beyond the range of a single are answered here, before the
    // narrowing cast.
    if (!(std::fabs(v) <= static_cast<double>(FLT_MAX) * 2)) return false;
    return static_cast<float>(v) == -FLT_MAX;
}

}  // namespace

// An ordinary layer gets the two margin images, stored column after column with Height bytes to a
// column. An XY layer has no labels, but needs a second array for the columns of its points, since
// they come from a signal and not from time.
TTotalSignalLayer::TTotalSignalLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerNumber,
                                     bool aXY)
    : TScreenLayer(env, std::move(aName), Width, Height, aLayerNumber, aXY, signal_pixel::kWords),
      FArrayOfPoints(kMaxLayerPoints, 0),
      FAbscissOfLastSignalPoints(kMaxLayerPoints, 0),
      FColHigh(FXLast - 1),
      FRowHigh(FYLast - 1) {
    if (!aXY) {
        FEnPoint3x3 = env->Dot3x3Enabled && env->Dot3x3Enabled();
        FIsMouseSensitive = true;
        FMouseMoveDirection = tmmd_MoveAll;
        FTriggerImg.assign(static_cast<size_t>(kRightMargin) * Height, 0);
        FZeroImg.assign(static_cast<size_t>(kLeftMargin) * Height, 0);
    } else {
        FXAxisXYModeArrayOfPoints.assign(kMaxLayerPoints, 0);
    }
    // Row codes shared by both labels: -1 is no label, -2 a level above the top, -3 a level below
    // the bottom; other values are real rows.
    FZeroY2 = FTrigY = -1;
}

TTotalSignalLayer::~TTotalSignalLayer() {
    // Also takes this layer off the screen's queue, which would otherwise keep a pointer to a
    // destroyed object.
    FinishHeldReleases();
    if (FEnv->MarkSignalForRepaint && FSignalOfLayer <= snHist)
        FEnv->MarkSignalForRepaint(FSignalOfLayer, FZoomZoneOfLayer);
}

// The mode flags are the only record of the ink's concrete type, so the cast holds only while they
// change together with FInk, as ChangeKindOfSignalLayer sees to.
TPersistInk* TTotalSignalLayer::PersistInk() const {
    return FPersistMode ? static_cast<TPersistInk*>(FInk.get()) : nullptr;
}
TGradientInk* TTotalSignalLayer::GradientInk() const {
    return FGradientMode ? static_cast<TGradientInk*>(FInk.get()) : nullptr;
}

void TTotalSignalLayer::SetSignalOfLayer(int sn) { FSignalOfLayer = sn; }

// ---------------------------------------------------------------------------------------------------
void TTotalSignalLayer::ChangeKindOfSignalLayer(TPlotterKind aPlotter, double aPersistTime, TInkKind aInk,
                                                double aRefreshTime) {
    // Clearing comes before any exchange, while the old ink and plotter still exist to drop their
    // own traces. Afterwards the ink and the plotter are replaced independently, each only if its
    // kind differs or it is absent.
    ZS_ASSERT(!(aPlotter == tpkVector && aInk == tikGradient), "Недопустимая комбинация");
    ClearMe();
    // An ink of the same kind is kept, and the two times passed in are then not applied to it;
    // SetPersistanceTime and SetRefreshTime change them on a living ink.
    if (aInk != FInkKind || !FInk) {
        // FArtful points into the object FInk owns, so the pointer and the flags are dropped
        // before the object is.
        FArtful = nullptr;
        FPersistMode = FGradientMode = FArtfulMode = false;
        FInk.reset();
        switch (aInk) {
            case tikPersist: {
                auto ink = std::make_unique<TPersistInk>(this, FXLast, FYLast);
                TPersistInk* p = ink.get();
                FInk = std::move(ink);
                // Set for the persistence and gradient inks only; a null FArtful elsewhere means
                // the ink has no traces of its own to clear, paint or search.
                FArtful = p;
                FPersistMode = FArtfulMode = true;
                p->SetPersistColor(FColorAndOpacity);
                p->SetPersistanceTime(aPersistTime);
                break;
            }
            case tikGradient: {
                auto ink = std::make_unique<TGradientInk>(this, FXLast, FYLast);
                ink->SetRefreshTime(aRefreshTime);
                FArtful = ink.get();
                FInk = std::move(ink);
                FGradientMode = FArtfulMode = true;
                break;
            }
            default: FInk = std::make_unique<TInk>(this, FXLast, FYLast); break;
        }
    }
    // Done for a kept ink as well, so that it follows the layer's present screen, rank and mode.
    FInk->CopyPropertiesFromLayer(FSignalScreen, FLayerRank, FXY);
    if (aPlotter != FPlotterKind || !FPlotter) {
        // FVector is a second, typed pointer to the plotter in FPlotter, not an owner; it must be
        // null whenever the plotter is a plain one.
        FVector = nullptr;
        if (aPlotter == tpkVector) {
            auto p = std::make_unique<TVectoredPlotter>(this, FXLast, FYLast);
            FVector = p.get();
            FPlotter = std::move(p);
        } else {
            FPlotter = std::make_unique<TPlotter>(this, FXLast, FYLast);
        }
    }
    // The "none" kinds are stored as the simple ink and the point plotter that were really built
    // for them. A later request for a "none" kind therefore differs from the stored one and builds
    // a new object.
    FInkKind = aInk == tikNone ? tikSimple : aInk;
    FPlotterKind = aPlotter == tpkNone ? tpkPoint : aPlotter;
    FVectoredMode = FVector != nullptr;
    FPointArtfulMode = FArtfulMode && !FVectoredMode;
    if (FVector) FVector->SetPersistance(FPersistMode);
    UpdateLiveColor();
}

void TTotalSignalLayer::SetPersistanceTime(double Time) {
    if (TPersistInk* p = PersistInk()) p->SetPersistanceTime(Time);
}

void TTotalSignalLayer::SetRefreshTime(double Time) {
    if (TGradientInk* g = GradientInk()) g->SetRefreshTime(Time);
}

// Zone settings belong to the gradient ink: without one the getters answer 0 and the setter does
// nothing.
uint32_t TTotalSignalLayer::GetZoneColors(int zone) const {
    const TGradientInk* g = GradientInk();
    return g ? g->GetZoneColors(zone) : 0;
}

void TTotalSignalLayer::SetZoneColors(int zone, uint32_t c) {
    if (TGradientInk* g = GradientInk()) g->SetZoneColors(zone, c);
}

uint32_t TTotalSignalLayer::GetMaxZoneDensity(int zone) const {
    ZS_ASSERT(FInk != nullptr, "The signal layer has no ink");
    const TGradientInk* g = GradientInk();
    return g ? g->GetMaxZoneDensity(zone) : 0;
}

void TTotalSignalLayer::UpdateLiveColor() {
    // Sample points stand out from the lines between them.
    FSignalPointsColorAndOpacity = FVectoredMode ? DivideColorChannels(FColorAndOpacity, 0.7) : FColorAndOpacity;
}

void TTotalSignalLayer::SetLayerColorAndOpacity(uint32_t aColorAndOpacity) {
    if (aColorAndOpacity == FColorAndOpacity) return;
    // The live points take the new colour before the repaint shows them.
    FSignalPointsColorAndOpacity = FVectoredMode ? DivideColorChannels(aColorAndOpacity, 0.7) : aColorAndOpacity;
    TScreenLayer::SetLayerColorAndOpacity(aColorAndOpacity);
}

// ---------------------------------------------------------------------------------------------------
uint32_t TTotalSignalLayer::MarginColourAt(int x, int y) const {
    // The left image ends just before column 0: x = -1 is its last column and x = -kLeftMargin its
    // first. The caller must pass y within the layer's height, as it is not checked here.
    if (x < 0) {
        const int c = x + kLeftMargin;
        if (c < 0 || FZeroImg.empty()) return 0;
        return FZeroImg[static_cast<size_t>(c * FX_Factor_PP + y)] ? FColorAndOpacity : 0;
    }
    if (x > FXLast) {
        // Image column 0 would fall on FXLast itself, which gets no colour here, so the first
        // column seen is image column 1 at FXLast + 1.
        const int c = x - FXLast;
        if (c >= kRightMargin || FTriggerImg.empty()) return 0;
        return FTriggerImg[static_cast<size_t>(c * FX_Factor_PP + y)] ? FColorAndOpacity : 0;
    }
    return 0;  // the first and the last column
}

bool TTotalSignalLayer::NearExtra(int Index) const {
    return (FArtful && FArtful->IsThereBehaviorPoint(Index)) || (FVector && FVector->isVectorPoint(Index));
}

bool TTotalSignalLayer::ExistPointInRegion(int xl, int xr, int yt, int yb) const {
    // The base class's own test goes first; the scan of the ink's traces and the vectors is made
    // only if that finds nothing and one of them exists.
    if (TScreenLayer::ExistPointInRegion(xl, xr, yt, yb)) return true;
    return (FArtful || FVector) && AnyInRegion(xl, xr, yt, yb, [this](int i) { return NearExtra(i); });
}

// ---------------------------------------------------------------------------------------------------
double TTotalSignalLayer::Time_to_LyrX(double Time) const {
    // Columns 0 and FXLast are not plotted on, so a point rounding onto one of them is moved to
    // its neighbour. With FXLast = 500, a result of 500.3 becomes 499, while 500.7 is returned as
    // it is and falls outside. Both far sides give -100, so the result does not tell left from
    // right there.
    const double r = (Time - FTimeLeft_Epsilon) * FPixelFreq;
    if (!(r >= -100 && r <= FXLast + 100)) return -100;  // far outside, or not a number
    if (r > -0.5 && r < 1) return 1;
    if (r > FXLast - 1 && r < FXLast + 0.5) return FXLast - 1;
    return r;
}

// Rows grow downwards, hence the subtraction. Values near the border snap to the first or last
// plotting row, and distant ones stop at 100 rows outside, which keeps the later rounding within
// an int. A NaN fails every comparison and comes back as NaN.
double TTotalSignalLayer::Voltage_to_LyrY(double Voltage) const {
    const double r = F_Y_MidSignal - (Voltage - FVoltOfZeroPosition) * FK_Volt;
    if (r < 1) {
        if (r > -0.5) return 1;
        if (r < -100) return -100;
    } else if (r > FYLast - 1) {
        if (r < FYLast + 0.5) return FYLast - 1;
        if (r > FYLast + 100) return FYLast + 100;
    }
    return r;
}

inline void TTotalSignalLayer::PrefetchCell(int x, int y) const {
    // The unsigned comparison also turns away negative columns such as the -100 of Time_to_LyrX,
    // as they become huge numbers.
    if (static_cast<unsigned>(x) < static_cast<unsigned>(FXLast)) __builtin_prefetch(&Live(x * FX_Factor_PP + y), 1);
}

inline void TTotalSignalLayer::PrefetchPixel(int pointIndex) const {
    const size_t i = static_cast<size_t>(pointIndex);
    const int x = FAbscissOfLastSignalPoints[i], y = FArrayOfPoints[i];
    if (y <= 0 || y >= FYLast || x <= 0 || x >= FXLast) return;
    // The point's next pixel is mostly a few rows from its last: the rows around it are asked for too.
    const uint32_t* w = &Live(x * FX_Factor_PP + y);
    __builtin_prefetch(w, 1);
    // Eight rows either way; the two tests keep the addresses within the point's own column.
    if (y >= 8) __builtin_prefetch(w - 8 * signal_pixel::kWords, 1);
    if (y + 8 <= FYLast) __builtin_prefetch(w + 8 * signal_pixel::kWords, 1);
}

inline void TTotalSignalLayer::PixelReleased(int idx, int x, int y) {
    // Expects the point count to be already zero. If a vector still crosses the pixel it stays lit
    // and only its colour may change; otherwise it is handed to the ink to fade.
    if (Live(idx) & signal_pixel::kVector)
        Changed(idx, x, y);
    else if (FPersistMode)
        FadeWithPersistence(idx, x, y);
    else
        FInk->PixelFades(x, y, idx);
}

// TPersistInk::PixelFades without its calls, for the acquisitions' path.
inline void TTotalSignalLayer::FadeWithPersistence(int idx, int x, int y) {
    // Valid only in persistence mode, where FArtful is the TPersistInk; PixelReleased tests the
    // flag before coming here.
    auto* p = static_cast<TPersistInk*>(FArtful);
    p->Stamp(idx);
    Changed(idx, x, y);
    p->AddPointToPoloska(x, y);
}

// The common cases inline (another point stays on the pixel, or one was on it already); the pixel's
// change of state out of line.
inline void TTotalSignalLayer::ReleasePixel(int x, int y) {
    using namespace signal_pixel;
    const int idx = x * FX_Factor_PP + y;
    uint32_t& w = Live(idx);
    const uint32_t c = w & ~kVector;
    // There is no count to lower on an empty or a held pixel. Subtracting from an empty word that
    // carries kVector would borrow from that flag.
    if (c == 0 || c == kHeldOne) return;
    --w;
    if (c == 1) LastPointLeft(idx, x, y);
}

inline void TTotalSignalLayer::TakePixel(int x, int y) {
    using namespace signal_pixel;
    const int idx = x * FX_Factor_PP + y;
    uint32_t& w = Live(idx);
    const uint32_t c = w & ~kVector;
    // One comparison for 1 <= c < kHeld: with c = 0 the subtraction wraps to the largest unsigned
    // value and fails, with c = 3 it compares 2 and passes.
    if (c - 1u < kHeld - 1u) {
        ++w;
        return;
    }
    // The pixel's entry stays in the ring. Whoever takes it out later sees that the word is no
    // longer held and passes over it, so nothing has to be searched for here.
    if (c == kHeldOne) {
        // Taken again before its release was finished: it never stopped being lit.
        w = (w & kVector) | 1u;
        return;
    }
    ++w;
    FirstPointCame(idx, x, y);
}

void TTotalSignalLayer::FirstPointCame(int idx, int x, int y) {
    // A pixel with a live point must no longer be on the ink's list of fading ones. With vectors
    // this step is left out.
    if (FPointArtfulMode) FArtful->ClrPointFromPoloska(x, y);
    Changed(idx, x, y);
}

void TTotalSignalLayer::FlushChanged() {
    // The colour is worked out by the callback from the pixel's state instead of being stored with
    // each change. The count is reset even for a layer that is not registered, so old entries
    // cannot reach a screen later.
    if (FChangedCount > 0 && FRegistered)
        FSignalScreen->LayerPixelsChangedTo(FLayerRank, FChanged.data(), FChangedCount,
                                            [this](int x, int y) { return ColourAt(x * FX_Factor_PP + y, x, y); });
    FChangedCount = 0;
}

// Collects the pixels a stretch of work changes and tells the screen of them together at its end.
class TTotalSignalLayer::TCollectChanges {
public:
    // The former state is kept so that collectors can be nested: an inner one flushes what has
    // gathered so far and leaves collecting switched on for the outer one.
    explicit TCollectChanges(TTotalSignalLayer& l) : FLayer(l), FWas(l.FCollecting) { l.FCollecting = l.FRegistered; }
    ~TCollectChanges() {
        // Flushed before the flag goes back, while the layer still counts as collecting.
        FLayer.FlushChanged();
        FLayer.FCollecting = FWas;
    }
    TCollectChanges(const TCollectChanges&) = delete;
    TCollectChanges& operator=(const TCollectChanges&) = delete;

private:
    TTotalSignalLayer& FLayer;
    bool FWas;
};

void TTotalSignalLayer::LastPointLeft(int idx, int x, int y) {
    using namespace signal_pixel;
    // Waiting pays off only inside a screen update, where another point may soon take the same
    // pixel and spare it going out and coming back. The registration test stands before the use of
    // FSignalScreen.
    if (!HoldReleases || !FRegistered || !FSignalScreen->InUpdate()) {
        PixelReleased(idx, x, y);
        return;
    }
    Live(idx) |= kHeldOne;
    // The ring is indexed with a mask, so kHeldRing must be a power of two.
    if (FHeldCount == kHeldRing) {
        // The oldest held pixel is finished to make room.
        const int32_t xy = FHeld[static_cast<size_t>(FHeldHead)];
        FHeldHead = (FHeldHead + 1) & (kHeldRing - 1);
        --FHeldCount;
        // Column in the high 16 bits and row in the low 16: column 3, row 5 is packed as 196613.
        // Both must therefore fit 16 bits.
        const int ox = xy >> 16, oy = xy & 0xFFFF, old = ox * FX_Factor_PP + oy;
        uint32_t& o = Live(old);
        // An entry may be out of date: the pixel was taken again, or was already finished through
        // another entry for the same pixel.
        if (IsHeld(o)) {
            // The held state goes first, leaving only the vector flag that PixelReleased looks at.
            o &= kVector;
            PixelReleased(old, ox, oy);
        }
    }
    // The free slot follows the newest entry and wraps round: in a ring of 8 with head 6 and count
    // 3 it would be 9 & 7 = 1.
    FHeld[static_cast<size_t>((FHeldHead + FHeldCount) & (kHeldRing - 1))] = x << 16 | y;
    ++FHeldCount;
    // Queued once, however many pixels are held. The screen is remembered so that the layer is
    // later taken off that same one.
    if (!FQueuedOn) {
        FQueuedOn = FSignalScreen;
        FQueuedOn->QueueLayerToFinish(this);
    }
}

// Empties the ring and finishes the pixels still held. Methods that start, end, clear, repaint or
// age the picture call it first, so that they find pixels either lit or released and nothing in
// between.
void TTotalSignalLayer::FinishHeldReleases() {
    if (FQueuedOn) {
        FQueuedOn->ForgetLayerToFinish(this);
        FQueuedOn = nullptr;
    }
    const TCollectChanges collect(*this);
    while (FHeldCount > 0) {
        const int32_t xy = FHeld[static_cast<size_t>(FHeldHead)];
        FHeldHead = (FHeldHead + 1) & (kHeldRing - 1);
        --FHeldCount;
        const int x = xy >> 16, y = xy & 0xFFFF, idx = x * FX_Factor_PP + y;
        uint32_t& w = Live(idx);
        // Skips pixels taken again since, and the second entry of one that was held twice.
        if (!signal_pixel::IsHeld(w)) continue;
        w &= signal_pixel::kVector;
        PixelReleased(idx, x, y);
    }
    FHeldHead = 0;
}

inline void TTotalSignalLayer::MovePoint(int oldX, int oldY, int newX, int newY, bool is3x3) {
    // Row 0 means that the point has no pixel, either because it was never painted or because it
    // is a gap. From a gap to a gap, or onto the same pixel, there is nothing to do.
    if ((oldX == newX && oldY == newY) || (oldY == 0 && newY == 0)) return;
    const bool oldIn = oldY > 0 && oldX > 0 && oldX < FXLast;
    const bool newIn = newY > 0 && newX > 0 && newX < FXLast;
    // Each side is tested by itself: a point may come from outside the area, leave it, or do both,
    // and then only the inner pixel's count changes.
    if (!is3x3) {
        if (oldIn) ReleasePixel(oldX, oldY);
        if (newIn) TakePixel(newX, newY);
        return;
    }
    MoveBigPoint(oldX, oldY, oldIn, newX, newY, newIn);
}

// Pixels common to both squares are left alone, so they neither flicker nor start to fade. Moving
// the centre from (10,10) to (11,10) releases the three pixels of column 9 and takes the three of
// column 12. Release and take cut the square at the same borders, which keeps the counts balanced.
void TTotalSignalLayer::MoveBigPoint(int oldX, int oldY, bool oldIn, int newX, int newY, bool newIn) {
    auto inside = [&](int x, int y) { return x >= 1 && x <= FXLast - 1 && y >= 1 && y <= FYLast - 1; };
    auto inSquare = [](int x, int y, int cx, int cy) { return std::abs(x - cx) <= 1 && std::abs(y - cy) <= 1; };
    if (oldIn)
        for (int x = oldX - 1; x <= oldX + 1; ++x)
            for (int y = oldY - 1; y <= oldY + 1; ++y)
                if (inside(x, y) && !(newIn && inSquare(x, y, newX, newY))) ReleasePixel(x, y);
    if (newIn)
        for (int x = newX - 1; x <= newX + 1; ++x)
            for (int y = newY - 1; y <= newY + 1; ++y)
                if (inside(x, y) && !(oldIn && inSquare(x, y, oldX, oldY))) TakePixel(x, y);
}

void TTotalSignalLayer::NewBeginSignalPainting(int points, bool isChannel, double horZoomFactor, int reserved,
                                               double leftTime, double timePerDiv, double triggerLabelVolt,
                                               double voltPerDiv, double position, double zeroValue) {
    // The releases left from the previous painting are finished under its settings, before scales
    // or dot size change.
    FinishHeldReleases();
    if (!FInk) ChangeKindOfSignalLayer(tpkPoint, 2, tikSimple, 0);
    const double zoom = horZoomFactor > 0 ? horZoomFactor : 1;
    // Big dots need at least three columns for each visible point: with FXLast = 600 and zoom 1
    // they are used up to 200 points. A zoom that is not positive counts as 1.
    FPoint3x3 = FEnPoint3x3 && (FXLast / 3 >= points / zoom);
    // Dots of the other size cannot be moved; the trace is redrawn from scratch.
    if (points != FSignalLength || std::fabs(leftTime - FTimeLeft_Epsilon) > 2e-15 ||
        std::fabs(timePerDiv - FTimeByDiv) > 1e-15 || FPoint3x3 != FPaintedPoint3x3)
        ClearMe();
    FTimeByDiv = timePerDiv;
    FPaintedPoint3x3 = FPoint3x3;
    FSignalLength = points;
    if (TGradientInk* g = GradientInk()) g->AfterStartNewSignal();
    // The small shift is why the comparison above allows 2e-15: an unchanged leftTime differs from
    // the stored value by about 1e-15 and must not clear the trace.
    FTimeLeft_Epsilon = leftTime - 1e-15;
    FTimeRight = leftTime + 10 * timePerDiv;
    // The width is ten divisions. With FXLast = 500 and 0.001 per division this gives 50 / 0.001 =
    // 50000 columns per unit of time.
    FPixelFreq = (FXLast / 10.0) / timePerDiv;
    FVoltOfZeroPosition = zeroValue;
    FVerticalPos = position;
    // The height is eight divisions: FYLast = 400 and 0.5 volts per division give 100 rows per
    // volt.
    FK_Volt = FYLast / (voltPerDiv * 8);
    // The position counts in divisions, four to each half of the height: 0 puts the zero line in
    // the middle, 4 at row 0, -4 at twice FYmid.
    F_Y_MidSignal = (1 - position * 0.25) * FYmid;
    FRandom = reserved != 0;
    if (!FXY) {
        int zero = -1;
        if (std::isfinite(F_Y_MidSignal)) {
            // Outside the layer the row is replaced by the code for above or below, so the label
            // is still shown at the edge with another arrow. A middle that is not finite gives -1
            // and no label.
            zero = F_Y_MidSignal < 0 ? -2 : F_Y_MidSignal > FYLast ? -3 : NearestInt(F_Y_MidSignal);
        }
        PaintZero(FZeroSelect, zero);
        int trig = -1;
        // Other signals than channels keep -1 and so have their trigger label removed.
        if (isChannel) {
            const double r = F_Y_MidSignal - (triggerLabelVolt - FVoltOfZeroPosition) * FK_Volt;
            trig = std::isnan(r) ? -1 : r < 1 ? -2 : r > FYLast ? -3 : NearestInt(r);
        }
        PaintTrigLevel(FTrigSelect, trig);
    }
    if (FVector) {
        // The plotter is told last, when the scales are set and any clearing is done.
        FVector->StartNewPartOfSignal();
        FVector->SetRandom(FRandom);
    }
}

void TTotalSignalLayer::FillAbscissDensityArray(int source) {
    TGradientInk* g = GradientInk();
    // The array is built once and kept until the ink reports it as not filled, so repeated calls
    // cost nothing.
    if (!g || g->RepetitionArrayFilled()) return;
    int count = 0;
    double first = 0, step = 0;
    // In random equivalent time the samples are spread unevenly, so each one's column is counted
    // from the time axis of the source. If the mode is off or the axis cannot be had, a fixed set
    // of columns is entered instead.
    if (FRandom && FEnv->SignalTimeAxis && FEnv->SignalTimeAxis(source, count, first, step)) {
        for (int k = 0; k < count; ++k) {
            const int c = NearestInt(Time_to_LyrX(first + step * k));
            // Keeps the index inside the ink's own column array; samples left or right of the
            // screen are not counted.
            if (c >= 1 && c < TGradientInk::kColumns) g->AddRepetitionAbscissArrayPoint(c);
        }
    } else {
        g->AddRepetitionAbscissArrayPoint(1);
        g->AddRepetitionAbscissArrayPoint(1);
        g->AddRepetitionAbscissArrayPoint(2);
        g->AddRepetitionAbscissArrayPoint(FXLast - 1);
        g->AddRepetitionAbscissArrayPoint(FXLast - 1);
    }
    g->FinRepetitionAbscissArray(false);
}

inline void TTotalSignalLayer::PointPixel(double value, double time, int& col, int& row) const {
    // The column lies within -100 .. FXLast + 100 and the row within the plotting rows. Nearly every
    // point lies inside the plotting area, where both are its rounded coordinates.
    const double c = (time - FTimeLeft_Epsilon) * FPixelFreq;
    // The comparisons admit only plain values inside the area, where the quick rounding is enough.
    // A NaN time fails them and gets -100 from Time_to_LyrX.
    col = c >= 1 && c <= FColHigh ? NearestIntFast(c) : NearestIntFast(Time_to_LyrX(time));
    // A gap leaves with row still 0, and MovePoint then only releases the pixel the point had
    // before.
    row = 0;
    if (std::fabs(value) < 1e38) {
        // Not a gap nor far off the scale: the row Voltage_to_LyrY gives, kept within the plotting rows.
        const double r = F_Y_MidSignal - (value - FVoltOfZeroPosition) * FK_Volt;
        // Levels beyond the area are drawn on the first or last plotting row and not dropped: 0.2
        // gives row 1. The last branch is reached only by a NaN, which comes from the scales, as
        // the value itself has passed the test above.
        row = r >= 1 && r <= FRowHigh ? NearestIntFast(r) : r < 1 ? 1 : r > FRowHigh ? FYLast - 1 : NearestInt(r);
    } else if (!IsMissing(value)) {
        // Huge values that are not the gap marker, infinities among them, still belong on an edge
        // row.
        const double r = std::clamp(Voltage_to_LyrY(value), 1.0, FRowHigh);
        row = std::isnan(r) ? NearestInt(r) : NearestIntFast(r);
    }
}

void TTotalSignalLayer::NewAddPoint_Or_NaN_OfSignal(int pointIndex, double value, double time) {
    // The limit is written out in the text, so the message has to be changed together with
    // kMaxLayerPoints; Add_XY_PointOfSignal has the same one.
    if (pointIndex < 0 || pointIndex >= kMaxLayerPoints)
        throw std::out_of_range("Point index " + std::to_string(pointIndex) + " is outside 0..249999");
    if (!FInk) ChangeKindOfSignalLayer(tpkPoint, 2, tikSimple, 0);
    AddPoint(pointIndex, value, time);
}

// The range excludes its end, and values is indexed by the absolute point index, not from the
// start of the run: point i is values[i] at time i * spacing + first.
void TTotalSignalLayer::NewAddPoints(int from, int to, const double* values, double spacing, double first) {
    if (from >= to) return;
    if (from < 0 || to > kMaxLayerPoints) {
        // One by one: the first index outside is refused where it comes.
        ISignalLayer::NewAddPoints(from, to, values, spacing, first);
        return;
    }
    if (!FInk) ChangeKindOfSignalLayer(tpkPoint, 2, tikSimple, 0);
    // The index and the ink checked once for the run, not once a point, and the kind of the layer once
    // for the run.
    if (FPaintedPoint3x3 || FGradientMode || FVector)
        Run<true>(from, to, values, spacing, first);
    else
        Run<false>(from, to, values, spacing, first);
}

template <bool Any>
void TTotalSignalLayer::Run(int from, int to, const double* values, double spacing, double first) {
    // The pixel of each point is found a few points before it moves, and the words of the pixels it will
    // leave and take are asked for then: they lie scattered over the layer and, between two
    // acquisitions, have mostly left the cache.
    constexpr int kAhead = 32;
    // A ring of pixels found ahead. A slot is read for point i and at once refilled for point i +
    // 32, which comes round to the same slot 32 steps later.
    int32_t cols[kAhead], rows[kAhead];
    const TCollectChanges collect(*this);
    auto look = [&](int i, int slot) {
        PointPixel(values[i], i * spacing + first, cols[slot], rows[slot]);
        PrefetchCell(cols[slot], rows[slot]);
        // The old pixel can be read this early because a run moves each index once, so its stored
        // position does not change before its turn.
        PrefetchCell(FAbscissOfLastSignalPoints[static_cast<size_t>(i)], FArrayOfPoints[static_cast<size_t>(i)]);
    };
    // A run shorter than the ring fills only as many slots as it has points, so values is not read
    // past the end.
    const int primed = std::min(to - from, kAhead);
    for (int k = 0; k < primed; ++k) look(from + k, k);
    for (int i = from, slot = 0; i < to; ++i) {
        const int col = cols[slot], row = rows[slot];
        // Must follow the reading of the slot, which it overwrites. In a run from 0 to 100, step 0
        // puts point 32 into slot 0, and from step 68 on there is nothing more to look up.
        if (i + kAhead < to) look(i + kAhead, slot);
        MoveTo<Any>(i, col, row);
        slot = slot + 1 == kAhead ? 0 : slot + 1;
    }
}

void TTotalSignalLayer::AddPoint(int pointIndex, double value, double time) {
    // Points one by one come in steps of one, or of the interleave in random equivalent time: the point
    // that many steps on is asked for.
    const int stride = pointIndex - FLastPointIndex;
    FLastPointIndex = pointIndex;
    // Neighbouring points mostly share their rows' words: every other one asks.
    if (stride > 0 && (pointIndex & 1) == 0) {
        // Worked out in 64 bits, since a large jump between indices times the distance might not
        // fit an int.
        const int64_t ahead = pointIndex + int64_t{stride} * kPrefetchAhead;
        // Points above the high-water mark have no stored pixel to ask for, and the mark also
        // keeps the index inside the arrays.
        if (ahead <= FHighWater) PrefetchPixel(static_cast<int>(ahead));
    }
    int col = 0, row = 0;
    PointPixel(value, time, col, row);
    // Points that come singly take the general version, which tests the layer's kind each time.
    MoveTo<true>(pointIndex, col, row);
}

template <bool Any>
inline void TTotalSignalLayer::MoveTo(int pointIndex, int col, int row) {
    const size_t i = static_cast<size_t>(pointIndex);
    const int oldX = FAbscissOfLastSignalPoints[i], oldY = FArrayOfPoints[i];
    FAbscissOfLastSignalPoints[i] = col;
    FArrayOfPoints[i] = row;
    // Needed for each stored point: ClearPointArrays wipes only up to the highest index remembered
    // here.
    RememberHighWater(pointIndex);
    if constexpr (!Any) {
        // Small dots, no colour grading, no vectors.
        MovePoint(oldX, oldY, col, row, false);
    } else {
        const bool visible = col >= 0 && col < FXLast;
        // Counts a hit even when the point stays on its pixel, which MovePoint would pass over.
        if (FGradientMode && visible) static_cast<TGradientInk*>(FArtful)->IncrementFrequency(col, row, 1);
        MovePoint(oldX, oldY, col, row, FPaintedPoint3x3);
        // The plotter needs the old position to take away the lines that ended there, and the
        // arrays no longer hold it.
        if (FVector) FVector->RepaintPointOfSignal(pointIndex, oldX, oldY, col, row, visible);
    }
}

void TTotalSignalLayer::FinishOfSignal(int extreme) {
    // Pixels still held have to be released before the ink and the plotter close the signal.
    FinishHeldReleases();
    if (TGradientInk* g = GradientInk()) g->FinishOfSignal(FDB_Layer);
    if (FVector) FVector->FinishPartOfSignal(extreme != 0);
}

// Closes the present stretch of vectors and opens another, while the points and scales stay as
// they are. Without a vector plotter only the held pixels are finished.
void TTotalSignalLayer::ContinueNewPartOfRandomSignal() {
    FinishHeldReleases();
    if (!FVector) return;
    FVector->FinishPartOfSignal(false);
    FVector->StartNewPartOfSignal();
}

void TTotalSignalLayer::Add_DB_Point(double Time, int Xi, double Voltage, int Krat) {
    // Refused because the cast to unsigned below would turn a negative count into a huge one.
    if (Krat < 0) throw std::out_of_range("A database cell count is negative");
    int col = NearestInt(Time_to_LyrX(Time));
    if (col == 0) col = 1;
    // Cells off to either side are dropped, while voltages off the scale are gathered on the edge
    // rows further down.
    if (col < 0 || col >= FXLast) return;
    const double r = F_Y_MidSignal - (Voltage - FVoltOfZeroPosition) * FK_Volt;
    if (std::isnan(r)) return;
    const int row = NearestInt(std::clamp(r, 1.0, static_cast<double>(FYLast - 1)));
    if (TGradientInk* g = GradientInk()) g->Add_DB_PointToGradientInk(col, row, static_cast<uint32_t>(Krat));
}

// Everything above the high-water mark is already zero, so a short signal need not pay for the
// whole array. With nothing stored the mark is -1 and the fill covers no entries.
void TTotalSignalLayer::ClearPointArrays() {
    const size_t n = static_cast<size_t>(FHighWater + 1);
    std::fill_n(FArrayOfPoints.begin(), n, 0);
    std::fill_n(FAbscissOfLastSignalPoints.begin(), n, 0);
    if (!FXAxisXYModeArrayOfPoints.empty()) std::fill_n(FXAxisXYModeArrayOfPoints.begin(), n, 0);
    FHighWater = -1;
}

// Takes all points off the picture at once but lets the ink fade them, unlike ClearMe, which wipes
// the traces too. It walks the stored points instead of every pixel of the layer.
void TTotalSignalLayer::FadeLiveGraph() {
    FinishHeldReleases();
    BeginUpdate();
    const int n = std::min(FSignalLength, FHighWater + 1);
    for (int i = 0; i < n; ++i) {
        const int row = FArrayOfPoints[static_cast<size_t>(i)];
        const int col = FXY ? FXAxisXYModeArrayOfPoints[static_cast<size_t>(i)]
                            : FAbscissOfLastSignalPoints[static_cast<size_t>(i)];
        // Ends early on the understanding that columns do not fall as the index grows. Big dots go
        // through the whole list.
        if (!FPaintedPoint3x3 && col >= FXLast) break;
        if (row <= 0 || col <= 0 || col >= FXLast) continue;
        const int r = FPaintedPoint3x3 ? 1 : 0;
        for (int x = col - r; x <= col + r; ++x)
            for (int y = row - r; y <= row + r; ++y) {
                if (x < 1 || x > FXLast - 1 || y < 1 || y > FYLast - 1) continue;
                const int idx = x * FX_Factor_PP + y;
                uint32_t& w = Live(idx);
                // Several points can share a pixel. The first one met clears the whole count
                // below, and the others find it dark and must not fade it again.
                if (!signal_pixel::IsLive(w)) continue;
                w &= signal_pixel::kVector;
                // What is left can only be the vector flag: the pixel stays lit by a line and is
                // just shown anew.
                if (w)
                    RefreshPixel(idx, x, y);
                else
                    FInk->PixelFades(x, y, idx);
            }
    }
    // Without this the next acquisition would release pixels that no longer count these points.
    ClearPointArrays();
    if (FVector) FVector->FadeAllVectors();
    EndUpdate();
}

void TTotalSignalLayer::ClearMe() {
    FinishHeldReleases();
    BeginUpdate();
    TScreenLayer::ClearMe();
    ClearPointArrays();
    if (!FXY) {
        // Noted before the images are wiped, so that a margin is redrawn only if something was
        // visible in it.
        const bool hadZero = std::any_of(FZeroImg.begin(), FZeroImg.end(), [](uint8_t b) { return b != 0; });
        const bool hadTrig = std::any_of(FTriggerImg.begin(), FTriggerImg.end(), [](uint8_t b) { return b != 0; });
        std::fill(FZeroImg.begin(), FZeroImg.end(), 0);
        std::fill(FTriggerImg.begin(), FTriggerImg.end(), 0);
        if (hadZero) RefreshMargin(true);
        if (hadTrig) RefreshMargin(false);
        // Forgets what was painted, so that the next PaintZero or PaintTrigLevel does not take its
        // label for one already on the screen.
        FPaintedZeroRow = FPaintedTrigRow = -1;
        FZeroY2 = FTrigY = -1;
    }
    if (FVector) FVector->ClearVectors();
    if (FArtful) FArtful->ClearArtfulTraces();
    EndUpdate();
    // The picture is now empty, so the owner of the signal is asked to paint it again.
    if (FEnv->MarkSignalForRepaint && FSignalOfLayer <= snHist)
        FEnv->MarkSignalForRepaint(FSignalOfLayer, FZoomZoneOfLayer);
}

void TTotalSignalLayer::RepaintPoints() {
    FinishHeldReleases();
    // An unregistered layer has no place on a screen to paint to, though its held pixels are still
    // finished above.
    if (!FRegistered) return;
    BeginUpdate();
    if (!FXY) {
        RefreshMargin(true);
        RefreshMargin(false);
    }
    TScreenLayer::RepaintPoints();
    if (FVector) FVector->RepaintVectors();
    if (FArtful) FArtful->PaintArtfulPixels();
    EndUpdate();
}

// ---------------------------------------------------------------------------------------------------
void TTotalSignalLayer::BeginXY_SignalPainting(int aSignalLength, double aMidY_Value, double aVertPosition,
                                               double aVolt_YDiv, int aXAsisSignalLength, double aXAsisMidY_Value,
                                               double aXAsisVertPosition, double aXAsisVolt_YDiv) {
    FinishHeldReleases();
    if (!FInk) ChangeKindOfSignalLayer(tpkPoint, 2, tikSimple, 0);
    if (TGradientInk* g = GradientInk()) g->AfterStartNewSignal();
    // Stored positions belong to point indices, so they are of no use for another length. A change
    // of scale alone needs no clearing: the points move as they are added again.
    if (aSignalLength != FSignalLength || aXAsisSignalLength != FXAxisXYModeSignalLength) ClearMe();
    FSignalLength = aSignalLength;
    FXAxisXYModeSignalLength = aXAsisSignalLength;
    FVoltOfZeroPosition = aMidY_Value;
    FVerticalPos = aVertPosition;
    FK_Volt = FYLast / (aVolt_YDiv * 8);
    F_Y_MidSignal = (1 - aVertPosition * 0.25) * FYmid;
    FXAxisXYModeMiddleVolt = aXAsisMidY_Value;
    FXAxisXYModeVerticalPos = aXAsisVertPosition;
    FXAxisXYModeK_Volt = FYLast / (aXAsisVolt_YDiv * 8);
    FXAxisXYMode_Y_MidSignal = (1 - aXAsisVertPosition * 0.25) * FYmid;
}

void TTotalSignalLayer::FillOne_XY_AbscissDensityArray() {
    if (TGradientInk* g = GradientInk()) g->FinRepetitionAbscissArray(true);
}

void TTotalSignalLayer::Add_XY_PointOfSignal(int Abscissa, double Value, int aXAxisAbscissa, double aXAxisValue) {
    if (Abscissa < 0 || Abscissa >= kMaxLayerPoints)
        throw std::out_of_range("Point index " + std::to_string(Abscissa) + " is outside 0..249999");
    // A pair with either half missing leaves the point where it was, unlike the ordinary mode,
    // where a gap removes it.
    if (IsMissing(Value) || IsMissing(aXAxisValue)) return;
    const double lo = 1, hi = FYLast - 1;
    const double r = F_Y_MidSignal - (Value - FVoltOfZeroPosition) * FK_Volt;
    // The second signal is scaled like a row and then mirrored, so that larger values lie further
    // right. With FXLast = 400, a middle of 200 and 100 per volt, one volt gives 400 - (200 - 100)
    // = 300.
    const double c = FXLast - (FXAxisXYMode_Y_MidSignal - (aXAxisValue - FXAxisXYModeMiddleVolt) * FXAxisXYModeK_Volt);
    if (std::isnan(r) || std::isnan(c)) return;
    const int row = NearestInt(std::clamp(r, lo, hi)), col = NearestInt(std::clamp(c, lo, hi));
    const size_t i = static_cast<size_t>(Abscissa);
    const int oldRow = FArrayOfPoints[i], oldCol = FXAxisXYModeArrayOfPoints[i];
    if (row == oldRow && col == oldCol) return;
    FArrayOfPoints[i] = row;
    FXAxisXYModeArrayOfPoints[i] = col;
    FAbscissOfLastSignalPoints[i] = col;
    RememberHighWater(Abscissa);
    if (FGradientMode) static_cast<TGradientInk*>(FArtful)->IncrementFrequency(col, row, 1);
    if (!FVector) MovePoint(oldCol, oldRow, col, row, false);
}

// An index past the signal or the arrays gives (0, 0), and a negative one is taken as the first
// point. A row of 0 for a valid index also means that the point has no pixel.
void TTotalSignalLayer::GetScreenCoordinatesOfSignalPoint(int Abscissa, int& x, int& y) const {
    if (Abscissa < 0) Abscissa = 0;
    if (Abscissa >= FSignalLength || Abscissa >= kMaxLayerPoints) {
        x = 0;
        y = 0;
        return;
    }
    const size_t i = static_cast<size_t>(Abscissa);
    x = FXY ? FXAxisXYModeArrayOfPoints[i] : FAbscissOfLastSignalPoints[i];
    y = FArrayOfPoints[i];
}

// ---------------------------------------------------------------------------------------------------
int TTotalSignalLayer::ZeroLabelRow() const { return FZeroY2 == -2 ? 4 : FZeroY2 == -3 ? FYLast - 4 : FZeroY2; }

// The codes for above and below become rows 4 and FYLast - 4, the outermost ones at which a glyph
// reaching from row - 3 to row + 4 still fits.
int TTotalSignalLayer::TrigLabelRow() const { return FTrigY == -2 ? 4 : FTrigY == -3 ? FYLast - 4 : FTrigY; }

void TTotalSignalLayer::RefreshMargin(bool left) {
    if (!FRegistered) return;
    BeginUpdate();
    if (left) {
        for (int c = 0; c < kLeftMargin; ++c) {
            const int x = c - kLeftMargin;
            for (int y = 0; y <= FYLast; ++y) RefreshPixel(x * FX_Factor_PP + y, x, y);
        }
    } else {
        // Starts one column after FXLast, in step with MarginColourAt, which shows no label on
        // FXLast itself.
        for (int c = 1; c < kRightMargin + 1; ++c) {
            const int x = FXLast + c;
            for (int y = 0; y <= FYLast; ++y) RefreshPixel(x * FX_Factor_PP + y, x, y);
        }
    }
    EndUpdate();
}

void TTotalSignalLayer::PaintLabelImage(std::vector<uint8_t>& img, int cols, int row, bool select,
                                        const std::vector<uint8_t>& glyphs) {
    std::fill(img.begin(), img.end(), 0);
    const int n = static_cast<int>(glyphs.size());
    // The label is set against the right side of the image; if the glyphs are wider than the
    // image, they start at its left and the rest is cut off.
    const int start = std::max(cols - n, 0);
    // Bit 0 goes to the lowest row: for row 100 the glyph covers 97 to 104, with bit 7 at 97.
    const int base = row + 4;
    for (int j = 0; j < n && start + j < cols; ++j) {
        const uint8_t g = glyphs[static_cast<size_t>(j)];
        for (int k = 0; k < 8; ++k) {
            const int y = base - k;
            if ((g >> k) & 1u && y >= 0 && y <= FYLast) img[static_cast<size_t>((start + j) * FX_Factor_PP + y)] = 1;
        }
    }
    // A selected label is inverted over a box one row taller than the glyph on each side, 96 to
    // 105 for row 100, so the dark letters get a lit border.
    if (select)
        for (int c = start; c < cols; ++c)
            for (int y = row - 4; y <= row + 5; ++y)
                if (y >= 0 && y <= FYLast) {
                    uint8_t& p = img[static_cast<size_t>(c * FX_Factor_PP + y)];
                    p = p ? 0 : 1;
                }
}

void TTotalSignalLayer::PaintZero(bool Select, int YZero) {
    if (FXY) return;
    // kKeepRow lets a caller change the selection without knowing where the label is.
    if (YZero != kKeepRow) FZeroY2 = YZero;
    FZeroSelect = Select;
    const bool none = FZeroY2 == -1 || FWithoutZeroLabel;
    const int row = none ? -1 : ZeroLabelRow();
    // Spares redrawing the margin during repeated paintings. A row of -1 is not settled here but
    // below, where an image already empty is left alone.
    if (row == FPaintedZeroRow && Select == FPaintedZeroSelect && FPaintedZeroRow != -1) return;
    if (none) {
        if (FPaintedZeroRow == -1) return;
        std::fill(FZeroImg.begin(), FZeroImg.end(), 0);
    } else {
        std::vector<uint8_t> glyphs;
        const int s = FSignalOfLayer;
        if (IsChannelSignal(s))
            Append(glyphs, kGlyphC);
        else if (IsFunctionSignal(s))
            Append(glyphs, kGlyphF);
        else if (IsMemorySignal(s))
            Append(glyphs, kTotalGlyphM);
        else if (s == snDB)
            Append(glyphs, kGlyphD);
        if (IsYTSignal(s))
            Append(glyphs, kGlyphDigit[s % 4]);
        else if (s == snDB)
            Append(glyphs, kGlyphB);
        // The arrow points the way to a zero line that is out of sight, and at the trace when the
        // line is on the screen.
        Append(glyphs, FZeroY2 == -2 ? kArrowUp : FZeroY2 == -3 ? kArrowDown : kArrowRight);
        PaintLabelImage(FZeroImg, kLeftMargin, row, Select, glyphs);
    }
    FPaintedZeroRow = row;
    FPaintedZeroSelect = Select;
    RefreshMargin(true);
}

void TTotalSignalLayer::PaintTrigLevel(bool Select, int YTrig) {
    if (FXY) return;
    // Works as PaintZero does, on the right margin, with the arrow placed before the letter so
    // that it stands nearer the trace.
    if (YTrig != kKeepRow) FTrigY = YTrig;
    FTrigSelect = Select;
    const int row = FTrigY == -1 ? -1 : TrigLabelRow();
    if (row == FPaintedTrigRow && Select == FPaintedTrigSelect && FPaintedTrigRow != -1) return;
    if (row == -1) {
        if (FPaintedTrigRow == -1) return;
        std::fill(FTriggerImg.begin(), FTriggerImg.end(), 0);
    } else {
        std::vector<uint8_t> glyphs;
        Append(glyphs, FTrigY == -2 ? kArrowUp : FTrigY == -3 ? kArrowDown : kArrowLeft);
        Append(glyphs, kGlyphT);
        PaintLabelImage(FTriggerImg, kRightMargin, row, Select, glyphs);
    }
    FPaintedTrigRow = row;
    FPaintedTrigSelect = Select;
    RefreshMargin(false);
}

bool TTotalSignalLayer::IsThereZeroImage(int x, int y) const {
    // Takes layer coordinates, so the left margin has negative x. Positions outside the image
    // answer false, which lets the search around a point run over the edges.
    const int c = x + kLeftMargin;
    if (FZeroImg.empty() || c < 0 || c >= kLeftMargin || y < 0 || y > FYLast) return false;
    return FZeroImg[static_cast<size_t>(c * FX_Factor_PP + y)] != 0;
}

bool TTotalSignalLayer::IsThereTriggerImage(int x, int y) const {
    const int c = x - FXLast;
    if (FTriggerImg.empty() || c < 0 || c >= kRightMargin || y < 0 || y > FYLast) return false;
    return FTriggerImg[static_cast<size_t>(c * FX_Factor_PP + y)] != 0;
}

// Looks through the square of side 2 * Radius + 1 around the point, so a label can be picked up
// without hitting one of its lit pixels exactly.
bool TTotalSignalLayer::NearyZeroLabel(int Radius, int X, int Y) const {
    for (int x = X - Radius; x <= X + Radius; ++x)
        for (int y = Y - Radius; y <= Y + Radius; ++y)
            if (IsThereZeroImage(x, y)) return true;
    return false;
}

bool TTotalSignalLayer::NearyTriggerLabel(int Radius, int X, int Y) const {
    for (int x = X - Radius; x <= X + Radius; ++x)
        for (int y = Y - Radius; y <= Y + Radius; ++y)
            if (IsThereTriggerImage(x, y)) return true;
    return false;
}

void TTotalSignalLayer::MoveTriggerLabel(int y) {
    if (FTrigY == -1 || y == TrigLabelRow() || !IsChannelSignal(FSignalOfLayer)) return;
    // The painting formula solved for the voltage: with the middle at 200, 100 rows per volt and
    // zero at 0, row 150 gives 0.5. Only the level is passed on here; the label itself is not
    // repainted.
    if (FEnv->SetTriggerLevel)
        FEnv->SetTriggerLevel(FSignalOfLayer, (F_Y_MidSignal - y) / FK_Volt + FVoltOfZeroPosition);
}

void TTotalSignalLayer::CopyLayerToDublBMP(std::vector<uint8_t>& aBMP, int bmpWidth, bool WithNulLabel) const {
    std::fill(aBMP.begin(), aBMP.end(), 0);
    auto set = [&](int X, int y) {
        // The target holds one byte per pixel, row after row, unlike the layer's own column order.
        // The bounds are checked so that a smaller bitmap just cuts the picture.
        const size_t p = static_cast<size_t>(y) * bmpWidth + X;
        if (X >= 0 && X < bmpWidth && p < aBMP.size()) aBMP[p] = 1;
    };
    for (int x = 1; x < FXLast; ++x)
        for (int y = 1; y < FYLast; ++y)
            if (signal_pixel::IsLive(Live(x * FX_Factor_PP + y))) set(x + kLeftMargin, y);
    if (WithNulLabel && !FZeroImg.empty())
        for (int c = 0; c < kLeftMargin; ++c)
            for (int y = 0; y <= FYLast; ++y)
                if (FZeroImg[static_cast<size_t>(c * FX_Factor_PP + y)]) set(c, y);
    if (FVector) FVector->CopyVectorsToDublBMP(aBMP, bmpWidth);
    if (FArtful) FArtful->CopyArtfulTracesToDublBMP(aBMP, bmpWidth);
}

void TTotalSignalLayer::SostaritjTochki(bool ClearAll) {
    FinishHeldReleases();
    TPersistInk* p = PersistInk();
    if (!p) return;
    // While a signal is being dragged its traces do not age; the stamps are only kept within their
    // range.
    if (FEnv->SignalDragInProgress)
        p->KeepStampsInRange();
    else
        p->SostaritjTochki(ClearAll);
}

bool TTotalSignalLayer::AgeSome(size_t budget) {
    FinishHeldReleases();
    TPersistInk* p = PersistInk();
    // True without a persistence ink, since there is then nothing to age; otherwise the ink's own
    // answer, with ageing held back during a drag.
    return !p || p->AgeSome(!FEnv->SignalDragInProgress, budget);
}

}  // namespace zs
