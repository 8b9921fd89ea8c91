/*
 * Blends a stack of layers, front to back, into the screen's bitmap and turns mouse input into
 * highlights, drags and zoom frames. Layers sit in slots, and each 8 by 8 block of pixels keeps
 * one bit per slot that may show there and one bit per pixel waiting to be composed. Changes
 * reported inside an update bracket are either composed at once or marked and composed at the next
 * look, and the bracket's end chooses the second way. Whenever the layer order changes, the slot
 * tables and the blocks' bits must change with it. A press stores the state that moves and the
 * release then work from.
 */
#include "display/SignalScreen.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "common/Assert.h"
#include "common/NumericProcs.h"
#include "display/DisplayEnv.h"
#include "display/GraticLayer.h"
#include "display/MagnifierLayer.h"
#include "display/ScreenLayer.h"
#include "display/TotalSignalLayer.h"
#include "display/ZoomScreenLayout.h"
#include "signal/SignalTypes.h"

namespace zs {

namespace {

// p / 255 on an integer product, as the blend takes it.
inline uint32_t Div255(uint32_t p) { return (p + (p >> 8) + 1) >> 8; }

// The blend of colour words from the front over the background.
struct TBlend {
    // T is the share of 255 still left to the layers behind. A first word of alpha 128 gets weight
    // 128 and leaves T at 127.
    uint32_t r = 0, g = 0, b = 0, T = 255;
    // Adds one non-zero word; true when the layers behind it are hidden.
    bool Add(uint32_t w) {
        const uint32_t a = w >> 24;
        // The weight needs T as the layers in front left it, so it is taken before T shrinks.
        const uint32_t weight = Div255(a * T);
        T = Div255(T * (255 - a));
        r += Div255((w & 0xFF) * weight);
        g += Div255(((w >> 8) & 0xFF) * weight);
        b += Div255(((w >> 16) & 0xFF) * weight);
        // With T at 2 or less, whatever lies behind could add at most 2 to a channel, so the blend
        // stops there.
        return T < 3;
    }
    // Red is the low byte and the alpha byte stays zero. The clamp keeps a sum above 255 from
    // carrying into the next channel.
    uint32_t Hidden() const { return std::min(r, 255u) | (std::min(g, 255u) << 8) | (std::min(b, 255u) << 16); }
    // Adds the background into the sums themselves, so it may be called once per blend, as the
    // last step.
    uint32_t Over(uint32_t background) {
        r += Div255((background & 0xFF) * T);
        g += Div255(((background >> 8) & 0xFF) * T);
        b += Div255(((background >> 16) & 0xFF) * T);
        return Hidden();
    }
};

}  // namespace

TSignalScreen::TSignalScreen(TDisplayEnv* env) : FEnv(env) {
    ZS_ASSERT(env != nullptr, "A signal screen needs the display environment");
    // -1 marks a rank that has no layer.
    FSlotOfRank.fill(-1);
}

TSignalScreen::~TSignalScreen() {
    // The layers are not ours; they must not reach a freed screen.
    for (int i = 0; i < FExistLyrCount; ++i) FExistLayers[static_cast<size_t>(i)].LayerObject->ForgetScreen();
    for (TTotalSignalLayer* l : FLayersToFinish) l->ScreenToFinishOnGone();
    // The ghost buffer holds something only while a signal is being dragged, so a screen that goes
    // in mid-drag has to take back the flag it set in the environment.
    if (!FDublBMP.empty()) FEnv->SignalDragInProgress = false;
}

TScreenLayer* TSignalScreen::LayerOfRank(int rank) const {
    for (int i = 0; i < FExistLyrCount; ++i)
        if (FExistLayers[static_cast<size_t>(i)].LayerRank == rank)
            return FExistLayers[static_cast<size_t>(i)].LayerObject;
    return nullptr;
}

// A non-null object adds a layer under the rank, null removes the one registered there. Adding a
// rank that is present or removing one that is absent trips the assertion. Afterwards the slots
// are rebuilt and the blocks' layer bits are either moved to the new slots or found afresh by a
// full recomposition.
void TSignalScreen::Register_Unregister_Layer(int aLayerRank, TScreenLayer* aLayerObject) {
    // The rank at each place of the order as it stands, so that the blocks' layer bits can follow the
    // layers to their new places.
    const int oldCount = FExistLyrCount;
    std::array<uint8_t, 49> oldRank{};
    for (int i = 0; i < oldCount; ++i) oldRank[static_cast<size_t>(i)] = FExistLayers[static_cast<size_t>(i)].LayerRank;
    int found = -1;
    for (int i = 0; i < FExistLyrCount; ++i)
        if (FExistLayers[static_cast<size_t>(i)].LayerRank == aLayerRank) found = i;
    if (aLayerObject) {
        ZS_ASSERT(found < 0, "Bad Layer Add/Subtract");
        // The new layer goes to the end of the list, and Reorder below moves it to its place. The
        // checked access stops an entry past the array's end.
        TLayerRec& r = FExistLayers.at(static_cast<size_t>(FExistLyrCount));
        r.LayerRank = static_cast<uint8_t>(aLayerRank);
        r.LayerObject = aLayerObject;
        r.Name = LayerRankName(aLayerRank);
        FOrder[static_cast<size_t>(FExistLyrCount)] = aLayerObject;
        ++FExistLyrCount;
    } else {
        ZS_ASSERT(found >= 0, "Bad Layer Add/Subtract");
        TScreenLayer* gone = FExistLayers[static_cast<size_t>(found)].LayerObject;
        // The mouse state holds plain pointers to layers, so those to the departing one are
        // cleared before anything can call through them.
        if (FLayerUnderTheMouse == gone) FLayerUnderTheMouse = nullptr;
        if (FMouseCapturedLayer == gone) FMouseCapturedLayer = nullptr;
        if (FMouseOnZeroLayer == gone) FMouseOnZeroLayer = nullptr;
        if (FMouseOnTriggerLayer == gone) FMouseOnTriggerLayer = nullptr;
        for (int i = found; i < FExistLyrCount - 1; ++i)
            FExistLayers[static_cast<size_t>(i)] = FExistLayers[static_cast<size_t>(i + 1)];
        --FExistLyrCount;
        FExistLayers[static_cast<size_t>(FExistLyrCount)] = TLayerRec{};
        for (int i = 0; i < FExistLyrCount; ++i)
            FOrder[static_cast<size_t>(i)] = FExistLayers[static_cast<size_t>(i)].LayerObject;
        FOrder[static_cast<size_t>(FExistLyrCount)] = nullptr;
        gone->ForgetScreen();
    }
    // With no layer or one there is nothing to sort, and Reorder would return without rebuilding
    // the slots, so that is done here.
    if (FExistLyrCount < 2) {
        RebuildSlots();
        // Set bits mean only that a layer may show something. Too many cost time, as a layer
        // without a colour answers 0, while a missing bit would lose its pixels. Bits beyond the
        // slots in use are masked off when composing.
        for (TBlock& b : FBlocks) b.Layers = ~uint64_t{0};
        return;
    }
    Reorder();
    // Below two layers the bits were set wholesale and say nothing about what shows where, so they
    // cannot be carried over and are found by asking the layers.
    if (oldCount < 2 || FBlocks.empty()) {
        RecomposeAll();
        return;
    }
    // Only the pixels the layer shows change. A layer that goes leaves the blocks where it showed
    // something, and those are recomposed; a layer that comes paints what it holds itself (its
    // registration repaints everything it holds).
    std::array<int8_t, 49> slotOfOld{};
    int goneSlot = -1;
    for (int i = 0; i < oldCount; ++i) {
        // Goes from old slot to rank to new slot. If ranks 3, 7 and 9 lose 7, and none of them is
        // the extra layer, the old slots map to 0, -1 and 1, so a block's bits 111 become 11.
        slotOfOld[static_cast<size_t>(i)] = FSlotOfRank[oldRank[static_cast<size_t>(i)]];
        if (slotOfOld[static_cast<size_t>(i)] < 0) goneSlot = i;
    }
    std::vector<size_t> goneBlocks;
    for (size_t b = 0; b < FBlocks.size(); ++b) {
        uint64_t m = FBlocks[b].Layers, out = 0;
        // The test reads the old bits, before the block's mask is replaced by the translated one.
        if (goneSlot >= 0 && (m >> goneSlot & 1u)) goneBlocks.push_back(b);
        for (; m; m &= m - 1) {
            const int8_t to = slotOfOld[static_cast<size_t>(std::countr_zero(m))];
            if (to >= 0) out |= uint64_t{1} << to;
        }
        FBlocks[b].Layers = out;
    }
    if (goneBlocks.empty()) return;
    const int W = Width(), H = Height();
    // Saved before the bracket opens, because the flush at a bracket's end clears the flag.
    const bool atOnce = FComposeAtOnce;
    BeginUpdate();
    for (const size_t b : goneBlocks) {
        // Blocks are numbered down each column first. With 75 blocks per column, block 152 is
        // column 2, row 2, and starts at pixel 16, 16.
        const int X0 = static_cast<int>(b / static_cast<size_t>(FBlocksPerColumn)) * 8;
        const int Y0 = static_cast<int>(b % static_cast<size_t>(FBlocksPerColumn)) * 8;
        // Marks the block's 64 pixels, even those past the screen's edge. ComposeSome leaves the
        // outside ones out, and the rectangle below is cut to the screen.
        FBlocks[b].Dirty = ~uint64_t{0};
        NoteDirtyBlock(b);
        WidenDirtyRect({X0, Y0, std::min(X0 + 7, W - 1), std::min(Y0 + 7, H - 1)});
    }
    // Nothing else waits while the screen composes at once, so this composes just these blocks.
    if (atOnce) ComposeSome(SIZE_MAX);
    EndOwnUpdate(atOnce);
}

void TSignalScreen::EndOwnUpdate(bool atOnce) {
    EndUpdate();
    // The screen's own bracket is no acquisition nobody looked at: a screen that composed at once goes on.
    if (atOnce) FComposeAtOnce = true;
}

// A slot is a layer's place in FOrder, 0 being the front, and the blocks' layer bits are numbered
// by it. This has to run after each change of FOrder, or lookups by rank and the direct calls in
// SlotWord would meet the wrong layer.
void TSignalScreen::RebuildSlots() {
    FSlotOfRank.fill(-1);
    for (int i = 0; i < FExistLyrCount; ++i) {
        const TScreenLayer* l = FOrder[static_cast<size_t>(i)];
        FSlotOfRank[l->LayerRank()] = static_cast<int8_t>(i);
        // Only the exact kinds: a kind derived from them may answer otherwise.
        FSlotKind[static_cast<size_t>(i)] = typeid(*l) == typeid(TTotalSignalLayer) ? skSignal
                                            : typeid(*l) == typeid(TGraticLayer)    ? skGratic
                                                                                    : skOther;
    }
    // One bit per occupied slot: three layers give binary 111. The shift needs the count to stay
    // below 64.
    FSlotsInUse = (uint64_t{1} << FExistLyrCount) - 1;
}

// Puts the layer whose rank equals FExtraLayer in front and the others behind it by rising rank:
// ranks 5, 2 and 9 with 9 as the extra layer become 9, 2, 5. It moves no block bits, so the caller
// has to translate them or recompose.
void TSignalScreen::Reorder() {
    if (FExistLyrCount < 2) return;
    std::vector<TLayerRec> rest(FExistLayers.begin(), FExistLayers.begin() + FExistLyrCount);
    std::vector<TLayerRec> out;
    out.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i)
        if (rest[i].LayerRank == FExtraLayer) {
            out.push_back(rest[i]);
            // The erase shifts the entries after it, which is why the search ends right here.
            rest.erase(rest.begin() + static_cast<long>(i));
            break;
        }
    // Selection of the smallest remaining rank, the earlier entry first on equal ranks.
    while (!rest.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < rest.size(); ++i)
            if (rest[i].LayerRank < rest[best].LayerRank) best = i;
        out.push_back(rest[best]);
        rest.erase(rest.begin() + static_cast<long>(best));
    }
    for (int i = 0; i < FExistLyrCount; ++i) {
        FExistLayers[static_cast<size_t>(i)] = out[static_cast<size_t>(i)];
        FOrder[static_cast<size_t>(i)] = out[static_cast<size_t>(i)].LayerObject;
    }
    RebuildSlots();
}

// Asks the layers themselves and ignores the blocks' bits, so the result does not depend on those
// being up to date. It stops at the first layer that hides the rest.
uint32_t TSignalScreen::ComposePixel(int ImageIndex, int x, int y) const {
    TBlend blend;
    for (int i = 0; i < FExistLyrCount; ++i) {
        const uint32_t w = FOrder[static_cast<size_t>(i)]->GetColorOfPoint(ImageIndex, x, y);
        if (w != 0 && blend.Add(w)) return blend.Hidden();
    }
    return blend.Over(FColor);
}

// Signal and graticule layers are called through their own ColourAt. The casts hold only because
// RebuildSlots compared the exact types and ran after the last change of order.
uint32_t TSignalScreen::SlotWord(int slot, int ImageIndex, int x, int y) const {
    const TScreenLayer* l = FOrder[static_cast<size_t>(slot)];
    switch (FSlotKind[static_cast<size_t>(slot)]) {
        case skSignal: return static_cast<const TTotalSignalLayer*>(l)->ColourAt(ImageIndex, x, y);
        case skGratic: return static_cast<const TGraticLayer*>(l)->ColourAt(ImageIndex, x, y);
        default: return l->GetColorOfPoint(ImageIndex, x, y);
    }
}

uint32_t TSignalScreen::ComposeMasked(int ImageIndex, int x, int y, uint64_t layerBits) const {
    // No layer shows here: with nothing blended T is still 255, and the background comes through
    // unchanged.
    if (!layerBits) return BlendOfWords(0, 0, 0);
    // The lowest set bit is the frontmost layer. Its word is fetched here, and the remaining bits
    // name the layers behind it.
    return ComposeBehind(SlotWord(std::countr_zero(layerBits), ImageIndex, x, y), layerBits & (layerBits - 1),
                         ImageIndex, x, y);
}

// Blends a front word that is already known with the layers named by the bits. The short ways out
// must give the same colour as ComposeFrom, which takes the general case.
uint32_t TSignalScreen::BlendBehind(uint32_t w, uint64_t layerBits, int ImageIndex, int x, int y) const {
    const uint32_t a = w >> 24;
    // What w leaves to the layers behind, Div255(255 * (255 - a)), is 255 - a: below 3 they are hidden.
    if (a > 252) return BlendOfWords(w, 0, 1);
    if (w == 0 || (layerBits & (layerBits - 1)) != 0) return ComposeFrom(w, ImageIndex, x, y, layerBits);
    // One layer or none behind (a trace over the graticule): ComposeFrom's steps for it.
    const uint32_t b = layerBits ? SlotWord(std::countr_zero(layerBits), ImageIndex, x, y) : 0;
    if (b == 0) return BlendOfWords(w, 0, 1);
    // A non-zero word of alpha 0 adds nothing and leaves T at 255, so an opaque word behind it is
    // the pixel itself.
    if (a == 0 && b >> 24 == 255) return b & 0x00FFFFFFu;
    return BlendOfWords(w, b, 2);
}

uint32_t TSignalScreen::ComposeFrom(uint32_t w0, int ImageIndex, int x, int y, uint64_t layerBits) const {
    // Most pixels show one or two layers (a trace over the graticule): their blend is looked up by the
    // words, and the blend of a pair of words is worked out once. What the words so far leave of 255 to
    // the layers behind them is T.
    int n = w0 ? 1 : 0;
    uint32_t T = 255 - (w0 >> 24), w1 = 0;
    for (; layerBits; layerBits &= layerBits - 1) {
        const uint32_t w = SlotWord(std::countr_zero(layerBits), ImageIndex, x, y);
        // A zero word shows nothing and must not take one of the two places.
        if (w == 0) continue;
        // An opaque word in front of everything is the pixel itself.
        if (T == 255 && w >> 24 == 255) return w & 0x00FFFFFFu;
        // A third visible word does not fit the memo of pairs. The two words so far, this one and
        // the bits still behind it go on to the plain blend.
        if (n == 2) {
            const uint32_t words[2] = {w0, w1};
            return ComposeOnFrom(words, n, w, layerBits & (layerBits - 1), ImageIndex, x, y);
        }
        (n == 0 ? w0 : w1) = w;
        ++n;
        // Follows T just as TBlend does, so both stop at the same layer. Alpha 200 leaves 55, and
        // alpha 250 behind it leaves 275 / 255 = 1, which ends the search.
        T = Div255(T * (255 - (w >> 24)));
        if (T < 3) break;
    }
    return BlendOfWords(w0, w1, n);
}

// Blends one or two words over the background through a memo. The hash's top 8 bits choose one of
// 256 entries, and a different pair falling on the same entry simply replaces it.
uint32_t TSignalScreen::BlendOfWords(uint32_t w0, uint32_t w1, int n) const {
    if (n == 0) return TBlend{}.Over(FColor);
    // The stored results contain the background, so a new screen colour makes them worthless and
    // the memo is emptied.
    if (FBlendColour != FColor) {
        FBlends.fill(TBlendMemo{});
        FBlendColour = FColor;
    }
    TBlendMemo& m = FBlends[((w0 * 0x9E3779B1u) ^ (w1 * 0x85EBCA77u)) >> 24];
    // The hash only picks the entry. Both words and the count have to match before its result
    // counts as this pair's.
    if (m.Front == w0 && m.Back == w1 && m.Count == n) return m.Result;
    const uint32_t words[2] = {w0, w1};
    TBlend blend;
    uint32_t r = 0;
    bool hidden = false;
    for (int i = 0; i < n && !hidden; ++i)
        if (blend.Add(words[i])) {
            hidden = true;
            r = blend.Hidden();
        }
    if (!hidden) r = blend.Over(FColor);
    m = {w0, w1, r, n};
    return r;
}

uint32_t TSignalScreen::ComposeOnFrom(const uint32_t* words, int n, uint32_t w, uint64_t rest, int ImageIndex, int x,
                                      int y) const {
    // More than two layers show something: the plain blend, from the front.
    TBlend blend;
    // The result of Add is not needed here: ComposeFrom would have stopped already if these words
    // hid what lies behind.
    for (int i = 0; i < n; ++i) blend.Add(words[i]);
    if (blend.Add(w)) return blend.Hidden();
    // The rest holds only the slots behind w, and taking the lowest bit first keeps the order from
    // front to back.
    for (; rest; rest &= rest - 1) {
        const int s = std::countr_zero(rest);
        const uint32_t v = FOrder[static_cast<size_t>(s)]->GetColorOfPoint(ImageIndex, x, y);
        if (v != 0 && blend.Add(v)) return blend.Hidden();
    }
    return blend.Over(FColor);
}

// Takes a run of changed pixels of one layer, each packed as x in the high and y in the low 16
// bits, with x counted from the graticule's left edge. The pixels are composed right away, or
// marked in their blocks for ComposeSome.
void TSignalScreen::LayerPixelsChanged(int rank, const uint32_t* xy, size_t n) {
    // The rank must belong to a registered layer, since a slot of -1 is no valid shift.
    const uint64_t bits = uint64_t{1} << FSlotOfRank[static_cast<size_t>(rank)];
    const int W = Width(), H = Height();
    if (FComposeAtOnce || FBeginUpdateCount == 0) {
        for (size_t i = 0; i < n; ++i) {
            const int x = static_cast<int>(xy[i] >> 16), y = static_cast<int>(xy[i] & 0xFFFF);
            PixelChanged(x * H + y, x, y, bits);
        }
        return;
    }
    // Inside a bracket, composed at the next look: the marks and the bounds of what changed, kept in
    // locals for the run.
    TBlock* blocks = FBlocks.data();
    const size_t perColumn = static_cast<size_t>(FBlocksPerColumn);
    size_t from = FDirtyFrom, to = FDirtyTo;
    int xMin = FXMIN, xMax = FXMAX, yMin = FYMIN, yMax = FYMAX;
    auto keep = [&] {
        FDirtyFrom = from;
        FDirtyTo = to;
        FXMIN = xMin;
        FXMAX = xMax;
        FYMIN = yMin;
        FYMAX = yMax;
    };
    for (size_t i = 0; i < n; ++i) {
        const int X = static_cast<int>(xy[i] >> 16) + FMargin, y = static_cast<int>(xy[i] & 0xFFFF);
        // As unsigned numbers negative coordinates become huge, so one comparison per axis covers
        // both edges.
        if (static_cast<unsigned>(X) >= static_cast<unsigned>(W) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(H)) {
            // The bounds are stored before the check, so that the pixels marked so far lie inside
            // the kept range even if the check does not return.
            keep();
            FBMP.CheckPixel(X, y);
        }
        const size_t b = static_cast<size_t>(X >> 3) * perColumn + static_cast<size_t>(y >> 3);
        blocks[b].Layers |= bits;
        // The bit is the column within the block times 8 plus the row. X 21, y 10 falls in block
        // column 2, row 1, and sets bit 5 * 8 + 2 = 42.
        blocks[b].Dirty |= uint64_t{1} << ((X & 7) << 3 | (y & 7));
        // The range runs from the lowest to the highest marked block, both included, and may hold
        // clean blocks in between.
        from = std::min(from, b);
        to = std::max(to, b);
        xMin = std::min(xMin, X);
        xMax = std::max(xMax, X);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
    }
    keep();
}

void TSignalScreen::SetDimensionAndScreenColor(int ALeft, int ATop, int AWidth, int AHeight) {
    // The block table below is sized from Width() and Height(), so the base class takes the new
    // dimensions first.
    TScanLinesScreen::SetDimensionAndScreenColor(ALeft, ATop, AWidth, AHeight);
    // Rounded up, so that a partial block at the edge has its entry: a height of 601 gives 76
    // blocks.
    FBlocksPerColumn = (Height() + 7) / 8;
    FBlocks.assign(static_cast<size_t>((Width() + 7) / 8) * static_cast<size_t>(FBlocksPerColumn), TBlock{});
    // A start above the end stands for an empty range, and the first mark narrows it correctly
    // through min and max.
    FDirtyFrom = SIZE_MAX;
    FDirtyTo = 0;
    FComposeAtOnce = true;
}

void TSignalScreen::FillScrWithDefaultColor() {
    // What waits to be composed would have been drawn before the fill and covered by it.
    DropPending();
    TScanLinesScreen::FillScrWithDefaultColor();
}

// Forgets the waiting pixels but keeps the blocks' layer bits, which still say what shows where.
// On an empty range the loop does not run.
void TSignalScreen::DropPending() {
    for (size_t b = FDirtyFrom; b <= FDirtyTo && b < FBlocks.size(); ++b) FBlocks[b].Dirty = 0;
    FDirtyFrom = SIZE_MAX;
    FDirtyTo = 0;
}

void TSignalScreen::ComposePending() {
    // Looked at: the next changes are composed at once, until a bracket ends without a look.
    FComposeAtOnce = true;
    ComposeSome(SIZE_MAX);
}

// Composes waiting pixels block by block and returns true when none are left. The budget counts
// pixels but is tested between blocks, so it can be overrun: with a budget of 100 and full blocks,
// 128 pixels are done. A budget of 0 makes no progress.
bool TSignalScreen::ComposeSome(size_t budget) {
    if (FDirtyFrom > FDirtyTo || FBlocks.empty()) return true;
    const size_t to = std::min(FDirtyTo, FBlocks.size() - 1);
    const int W = Width(), H = Height();
    // The pixels are listed first and what their composition reads is asked for a few pixels ahead: they
    // lie scattered over the layers' arrays and the bitmap and would otherwise be waited for one by one.
    FPending.clear();
    size_t b = FDirtyFrom;
    // The block's column and row of blocks, followed down each column without a division.
    const size_t perColumn = static_cast<size_t>(FBlocksPerColumn);
    size_t bx = b / perColumn, by = b % perColumn;
    for (; b <= to && FPending.size() < budget; ++b, ++by) {
        if (by == perColumn) {
            by = 0;
            ++bx;
        }
        uint64_t dirty = FBlocks[b].Dirty;
        if (!dirty) continue;
        FBlocks[b].Dirty = 0;
        const int X0 = static_cast<int>(bx) * 8, Y0 = static_cast<int>(by) * 8;
        for (; dirty; dirty &= dirty - 1) {
            const int bit = std::countr_zero(dirty);
            // The reverse of the marking: bit 42 is column 5, row 2 of the block.
            const int X = X0 + (bit >> 3), y = Y0 + (bit & 7);
            // A whole block marked at the right or lower edge reaches past the screen.
            if (X < W && y < H) FPending.push_back(static_cast<uint32_t>(X) << 16 | static_cast<uint32_t>(y));
        }
    }
    // Past the last block nothing waits and the range becomes empty. Otherwise the next call goes
    // on at b, the first block not looked at.
    if (b > to) {
        FDirtyFrom = SIZE_MAX;
        FDirtyTo = 0;
    } else {
        FDirtyFrom = b;
    }
    constexpr size_t kAhead = 16;
    const size_t n = FPending.size();
    // The first 16 pixels are requested up front. After that each step requests the one 16 places
    // ahead, so no listed pixel is requested twice.
    for (size_t j = 0; j < std::min(n, kAhead); ++j) PrefetchComposition(FPending[j]);
    for (size_t j = 0; j < n; ++j) {
        if (j + kAhead < n) PrefetchComposition(FPending[j + kAhead]);
        const int X = static_cast<int>(FPending[j] >> 16), y = static_cast<int>(FPending[j] & 0xFFFF), x = X - FMargin;
        // SetPixelInside gets only coordinates checked against the edges during listing. The mask
        // removes bits of empty slots, which a block marked for all layers still carries.
        FBMP.SetPixelInside(X, y, ComposeMasked(x * H + y, x, y, FBlocks[Block(X, y)].Layers & FSlotsInUse));
    }
    return FDirtyFrom > FDirtyTo;
}

inline void TSignalScreen::PrefetchComposition(uint32_t Xy) const {
    const int X = static_cast<int>(Xy >> 16), y = static_cast<int>(Xy & 0xFFFF), x = X - FMargin, H = Height();
    // The bitmap runs by rows while the layers' image index runs by columns (x * H + y), hence the
    // two different addresses. The 1 announces a write.
    __builtin_prefetch(FBMP.Bits() + static_cast<size_t>(y) * static_cast<size_t>(Width()) + static_cast<size_t>(X), 1);
    for (uint64_t m = FBlocks[Block(X, y)].Layers & FSlotsInUse; m; m &= m - 1) {
        const int s = std::countr_zero(m);
        if (FSlotKind[static_cast<size_t>(s)] == skSignal)
            static_cast<const TTotalSignalLayer*>(FOrder[static_cast<size_t>(s)])->PrefetchColourAt(x * H + y, x);
    }
}

void TSignalScreen::ForgetLayerToFinish(const TTotalSignalLayer* layer) {
    // A layer that is not on the list changes nothing.
    FLayersToFinish.erase(std::remove(FLayersToFinish.begin(), FLayersToFinish.end(), layer), FLayersToFinish.end());
}

void TSignalScreen::FlushPendingPixels() {
    if (!FLayersToFinish.empty()) {
        // Each layer takes itself off the list as it finishes.
        FFinishing.swap(FLayersToFinish);
        // The loop walks the swapped-out list, so a layer that removes itself from FLayersToFinish
        // does not disturb it.
        for (TTotalSignalLayer* l : FFinishing) l->FinishHeldReleases();
        // Emptied for the next swap, which hands FLayersToFinish an empty list with its storage
        // kept.
        FFinishing.clear();
    }
    // The bracket's end: unless the picture is looked at now (the copy to the window may read it), the
    // changes that follow wait for the next look.
    FComposeAtOnce = false;
}

void TSignalScreen::RecomposeAll() {
    if (Width() <= 0 || FExistLyrCount == 0) return;
    const int W = Width(), H = Height();
    // Every layer is asked at every pixel, so the blocks learn exactly which layers show something; what
    // waited to be composed is composed with the rest.
    DropPending();
    for (TBlock& b : FBlocks) b.Layers = 0;
    const bool atOnce = FComposeAtOnce;
    // The bracket gathers the pixel writes below into one update.
    BeginUpdate();
    for (int X = 0; X < W; ++X) {
        const int x = X - FMargin;
        for (int y = 0; y < H; ++y) {
            uint64_t& mask = FBlocks[Block(X, y)].Layers;
            TBlend blend;
            bool hidden = false;
            uint32_t c = 0;
            for (int i = 0; i < FExistLyrCount; ++i) {
                const uint32_t w = FOrder[static_cast<size_t>(i)]->GetColorOfPoint(x * H + y, x, y);
                if (w == 0) continue;
                mask |= uint64_t{1} << i;
                // Once the pixel is hidden the blend stops but the loop goes on. Leaving it early
                // would lose the bits of the layers behind, which are needed when those in front
                // change.
                if (!hidden && blend.Add(w)) {
                    hidden = true;
                    c = blend.Hidden();
                }
            }
            PutPixel(X, y, hidden ? c : blend.Over(FColor));
        }
    }
    EndOwnUpdate(atOnce);
}

void TSignalScreen::SetExtraLayer(int aExtraLayer) {
    if (aExtraLayer == FExtraLayer) return;
    FExtraLayer = static_cast<uint8_t>(aExtraLayer);
    Reorder();
    // Reorder gave the layers new slots while the blocks' bits still follow the old ones. The full
    // recomposition clears and refills them.
    RecomposeAll();
}

// The radius is the outer loop, so a closer layer wins over one further to the front, and the
// front decides only at equal radius. Null means nothing sensitive lies within maxRadius.
TScreenLayer* TSignalScreen::LayerAt(int x, int y, int maxRadius) const {
    for (int r = 0; r <= maxRadius; ++r)
        for (int i = 0; i < FExistLyrCount; ++i) {
            TScreenLayer* l = FOrder[static_cast<size_t>(i)];
            if (l->IsMouseSensitive() && l->NearThePoint(r, x, y)) return l;
        }
    return nullptr;
}

// Collects the signals as bits, signal 2 setting 0x4. Several layers of one signal share a bit,
// and signals other than YT ones are left out.
uint16_t TSignalScreen::SignalsOnScreen() const {
    uint16_t set = 0;
    for (int i = 0; i < FExistLyrCount; ++i)
        if (TTotalSignalLayer* s = FOrder[static_cast<size_t>(i)]->AsSignalLayer())
            if (IsYTSignal(s->SignalOfLayer())) set |= static_cast<uint16_t>(1u << s->SignalOfLayer());
    return set;
}

// ---------------------------------------------------------------------------------------------------
void TSignalScreen::RestoreZeroLabel() {
    if (FMouseOnZeroLayer) FMouseOnZeroLayer->PaintZero(false, TTotalSignalLayer::kKeepRow);
    FMouseOnZeroLayer = nullptr;
}

void TSignalScreen::RestoreTrigLabel() {
    if (FMouseOnTriggerLayer) FMouseOnTriggerLayer->PaintTrigLevel(false, TTotalSignalLayer::kKeepRow);
    FMouseOnTriggerLayer = nullptr;
}

// Handles the mouse with no button held. A zoom frame on the screen comes first, then mask
// editing, and only then the labels in the margins and the layers over the graticule.
void TSignalScreen::Hover(int X, int Y) {
    // From here on x counts from the graticule's left edge and is negative in the left margin.
    const int x = X - FMargin, y = Y;
    if (FZoomFrameAtTheScreen) {
        // The frame may have been drawn in any direction, so its corners are sorted for the test.
        FMouseInFrame = x >= std::min(FMouseDownPosX, FFrameX) && x <= std::max(FMouseDownPosX, FFrameX) &&
                        y >= std::min(FMouseDownPosY, FFrameY) && y <= std::max(FMouseDownPosY, FFrameY);
        return;
    }
    if (FEnv->MaskEditingOnScreen && FEnv->MaskEditingOnScreen(this)) {
        if (FEnv->MaskPolygonBeingEntered && FEnv->MaskPolygonBeingEntered() && FEnv->MaskMouseMove)
            FEnv->MaskMouseMove(x, y);
        return;
    }
    TScreenLayer* found = nullptr;
    bool label = false;
    // A signal layer hit at a margin gets that label highlighted, and the one highlighted before is
    // restored; elsewhere the highlight goes.
    auto highlight = [&](bool inMargin, TTotalSignalLayer*& current, void (TTotalSignalLayer::*paint)(bool, int)) {
        TScreenLayer* hit = inMargin ? LayerAt(x, y) : nullptr;
        TTotalSignalLayer* s = hit ? hit->AsSignalLayer() : nullptr;
        // The old label is restored before the new one is painted, and a label that stays under
        // the mouse is not painted again.
        if (s != current && current) (current->*paint)(false, TTotalSignalLayer::kKeepRow);
        if (s && s != current) (s->*paint)(true, TTotalSignalLayer::kKeepRow);
        current = s;
        if (s) {
            found = s;
            label = true;
        }
    };
    highlight(x < 0, FMouseOnZeroLayer, &TTotalSignalLayer::PaintZero);
    // The zero label goes first. Passing false for the margin still runs the helper, which then
    // takes away a trigger highlight left from before.
    highlight(!found && x >= FGraticleWidth, FMouseOnTriggerLayer, &TTotalSignalLayer::PaintTrigLevel);
    if (!found && x >= 1 && x < FGraticleWidth) found = LayerAt(x, y);
    TCursorKind k = crDefault;
    if (label) {
        k = crSizeNS;
    } else if (found) {
        switch (found->MouseMoveDirection()) {
            case tmmd_NZ: k = crSizeNS; break;
            case tmmd_WO: k = crSizeWE; break;
            case tmmd_MoveAll: k = crSizeAll; break;
            default: k = crDefault; break;
        }
    }
    SetCursor(k);
    FLayerUnderTheMouse = found;
}

void TSignalScreen::MouseLeave() {
    RestoreZeroLabel();
    RestoreTrigLabel();
    FLayerUnderTheMouse = nullptr;
}

// Keeps Y off the first and last rows and X off the last column. X has no lower bound. The inner
// max keeps the clamp's limits in order on a very low screen.
void TSignalScreen::ClampToScreen(int& X, int& Y) const {
    X = std::min(X, Width() - 2);
    Y = std::clamp(Y, 1, std::max(1, Height() - 2));
}

// Decides what the following moves and the release will mean: a mask edit, a zoom frame, a signal
// drag, a trigger drag or a plain capture of another layer.
void TSignalScreen::MouseDown(TMouseButton button, bool shift, int X, int Y) {
    if (FXY) return;
    ClampToScreen(X, Y);
    const int x = X - FMargin, y = Y;
    FMouseDownPosX = x;
    FMouseDownPosY = y;
    FFrameX = x;
    FFrameY = y;
    FMouseDownButton = button;
    FMouseDownShift = shift;

    if (FEnv->MaskEditingOnScreen && FEnv->MaskEditingOnScreen(this)) {
        if (button == mbLeft) {
            if (FEnv->MaskPolygonBeingEntered && FEnv->MaskPolygonBeingEntered()) {
                if (FEnv->MaskAddVertex) FEnv->MaskAddVertex(x, y);
                // The new corner follows a move with the button held as it follows one without.
                FMaskDrag = true;
            } else {
                TScreenLayer* hit = nullptr;
                TScreenLayer* edit = LayerOfRank(lrMaskEdit);
                // The radius grows to 5 and stops at the first hit, and only the mask editing
                // layer is asked.
                for (int r = 0; r <= 5 && edit && !hit; ++r)
                    if (edit->NearThePoint(r, x, y)) hit = edit;
                if (hit) {
                    FMouseCapturedLayer = hit;
                    FMaskDrag = true;
                }
                // The hit is null when the press missed the mask, so the receiver has to expect
                // that.
                if (FEnv->MaskMouseDown) FEnv->MaskMouseDown(hit, x, y);
            }
        } else if (button == mbRight) {
            if (FEnv->MaskRightPress) FEnv->MaskRightPress();
        }
        // Mask editing takes the whole press, so no drag of a signal or zoom frame can start under
        // it.
        return;
    }

    TScreenLayer* layer = LayerAt(x, y);
    if (!layer) {
        SetCursor(crDefault);
        // A left press on a free spot of the graticule may become a zoom frame. MouseMove decides
        // once the mouse has travelled far enough.
        if (button == mbLeft && x >= 1 && x < FGraticleWidth) FZoomFrameDraggingMode = true;
        return;
    }
    FMouseCapturedLayer = layer;
    layer->SetMouseDownPos(x, y);
    TTotalSignalLayer* s = layer->AsSignalLayer();
    // Other layers and other buttons keep the capture but start no signal drag.
    if (!s || button != mbLeft) return;
    if (x < FGraticleWidth) {
        if (FEnv->StartFlagRegisterReading) FEnv->StartFlagRegisterReading();
        FMouseSignal = s->SignalOfLayer();
        FMouseSignalZoomZone = s->ZoomZoneOfLayer();
        if (FMouseSignalZoomZone != tzzNone && FEnv->SelectActiveZone)
            FEnv->SelectActiveZone(FMouseSignalZoomZone, FMouseSignal);
        const TMouseMoveDirection d = layer->MouseMoveDirection();
        FY_Shift = d == tmmd_NZ || d == tmmd_MoveAll;
        FX_Shift = d == tmmd_WO || d == tmmd_MoveAll ? xsYes : xsNone;
        const int lastChannel = FEnv->MaxChannelIndex ? FEnv->MaxChannelIndex() : 3;
        if (x >= 0 && IsChannelSignal(FMouseSignal) && FMouseSignal <= lastChannel) {
            // A limit of -1 means unlimited, while 0 forbids the movement.
            FLeftDragLimits = -1;
            if (FZoomScrNr == 0) {
                const double trig = FEnv->TriggerPositionPercent ? FEnv->TriggerPositionPercent() : 0;
                // The trigger position limits the way to the right: at 50 percent and a width of
                // 838 it is 0.5 * 800 = 400 pixels.
                FRightDragLimits = NearestInt((100 - trig) / 100 * (Width() - 38));
            } else {
                FRightDragLimits = -1;
            }
        } else if (x < 0) {
            // A drag from the zero label moves the level only.
            FLeftDragLimits = FRightDragLimits = 0;
        } else {
            FLeftDragLimits = FRightDragLimits = -1;
        }
        // A non-empty ghost buffer is also the sign that a signal drag is running. MouseMove,
        // MouseUp and the destructor test it.
        FDublBMP.assign(static_cast<size_t>(Width()) * static_cast<size_t>(Height()), 0);
        s->CopyLayerToDublBMP(FDublBMP, Width(), FX_Shift == xsNone);
        FDublImgX = FDublImgY = 0;
        FXDrag = FYDrag = 0;
        FEnv->SignalDragInProgress = true;
        GhostChanged();
    } else {
        FTrigDrag = true;
        const int row = s->GetTrigY();
        // Two negative rows are codes: -3 puts the label near the bottom edge and -2 near the top.
        const int labelRow = row == -3 ? Height() - 5 : row == -2 ? 4 : row;
        // Remembers where the label was grabbed so that it does not jump. Pressing at 103 on a
        // label at 100 gives 3, and moving to 113 asks for row 110.
        FTrigYOffset = y - labelRow;
    }
}

void TSignalScreen::MouseMove(bool leftHeld, bool shift, int X, int Y) {
    if (!leftHeld) {
        Hover(X, Y);
        return;
    }
    const int x = X - FMargin, y = Y;
    if (FMaskDrag) {
        if (FEnv->MaskMouseMove) FEnv->MaskMouseMove(x, y);
        return;
    }
    if (FMouseCapturedLayer) {
        TTotalSignalLayer* s = FMouseCapturedLayer->AsSignalLayer();
        if (s && FTrigDrag) {
            s->MoveTriggerLabel(y - FTrigYOffset);
        } else if (s && !FDublBMP.empty()) {
            // The shift is measured from the press, not from the last move, so errors cannot add
            // up.
            int dx = FX_Shift == xsYes ? x - FMouseDownPosX : 0;
            int dy = FY_Shift ? y - FMouseDownPosY : 0;
            // The limits come before the choice of axis, so a movement cut short sideways competes
            // with its shortened length.
            if (FRightDragLimits != -1 && dx > FRightDragLimits) dx = FRightDragLimits;
            if (FLeftDragLimits != -1 && -dx > FLeftDragLimits) dx = -FLeftDragLimits;
            // Without Shift only the longer direction counts: 30 across and 12 down moves 30
            // across. At equal lengths the vertical one stays.
            if (!shift) {
                if (std::abs(dy) < std::abs(dx)) {
                    dy = 0;
                    SetGlobalCursor(crSizeWE);
                } else {
                    dx = 0;
                    SetGlobalCursor(crSizeNS);
                }
            } else {
                SetGlobalCursor(crSizeAll);
            }
            // The ghost is redrawn only when the shift really changed, not on moves that the
            // limits or the axis choice swallow.
            if (dx != FXDrag || dy != FYDrag) {
                FXDrag = dx;
                FYDrag = dy;
                FDublImgX = dx;
                FDublImgY = dy;
                GhostChanged();
            }
        } else if (!s) {
            FMouseCapturedLayer->MouseMovedNonSignalLayer(x, y);
        }
    } else if (FZoomFrameDraggingMode) {
        const int ax = std::abs(x - FMouseDownPosX), ay = std::abs(y - FMouseDownPosY);
        // Both sides must exceed 3 pixels and their sum 15, so a shaky click opens no frame: 8 by
        // 8 passes, 4 by 11 does not.
        if (ax > 3 && ay > 3 && ax + ay > 15) {
            FFrameX = std::clamp(x, 1, FGraticleWidth - 2);
            FFrameY = std::clamp(y, 1, Height() - 2);
            if (FEnv->GetMagnifierLayer)
                if (TMagnifierLayer* m = FEnv->GetMagnifierLayer(this))
                    m->PaintFrame(FMouseDownPosX, FMouseDownPosY, x, y);
        } else if (FZoomFrameAtTheScreen && FEnv->DestroyFrameLayer) {
            FEnv->DestroyFrameLayer(false);
        }
    }
    SetCursor(crHourGlass);
}

void TSignalScreen::MouseUp(TMouseButton button, bool shift, int X, int Y) {
    SetGlobalCursor(crDefault);
    // Ended before the FXY test, so a mask drag is finished in that case too.
    if (FMaskDrag) {
        FMaskDrag = false;
        FMouseCapturedLayer = nullptr;
        if (FEnv->MaskMouseUp) FEnv->MaskMouseUp();
    }
    if (FXY) return;
    ClampToScreen(X, Y);
    // Stored before the popup is shown, because ZoomPopUpItemClick works out the rectangle from
    // the press and this point.
    FMouseUpPosX = X - FMargin;
    FMouseUpPosY = Y;
    FMouseCapturedLayer = nullptr;
    FZoomFrameDraggingMode = false;
    FTrigDrag = false;

    if (FZoomFrameAtTheScreen) {
        const bool rightOfPress = FMouseUpPosX > FMouseDownPosX;
        if (OnShowPopup) {
            if (rightOfPress)
                OnShowPopup(ZoomPopUpItems(), X + 5, Y - 30, false);
            else
                OnShowPopup(ZoomPopUpItems(), X - 3, Y - 30, true);
        }
        if (FEnv->DestroyFrameLayer) FEnv->DestroyFrameLayer(false);
        FZoomFrameAtTheScreen = false;
    }

    if (!FDublBMP.empty()) {
        // The buffer is emptied and the flag cleared before the screen is refreshed, so the drag
        // already counts as over by then.
        FDublBMP.clear();
        FDublBMP.shrink_to_fit();
        FEnv->SignalDragInProgress = false;
        UpdateAllScreen();
        GhostChanged();
        // The shift becomes a fraction in steps of 1/4000: 100 pixels at a width of 838 are 100 /
        // 800 * 4000 = 500, or 0.125.
        const int hq = NearestInt(static_cast<double>(FXDrag) / (Width() - 38) * 4000);
        // Screen rows grow downwards, so dragging up gives a positive shift: 150 rows up at a
        // height of 601 is 1280 - 1024 = 256, or 0.25.
        const int vq = NearestInt((1 - static_cast<double>(FYDrag) / (Height() - 1)) * 1024) - 1024;
        const double hor = hq / 4000.0, vert = vq / 1024.0;
        // On a zoom screen the shift goes to the signal's zone, otherwise to the signal itself.
        if (FZoomScrNr > 0 && FMouseSignalZoomZone != tzzNone) {
            if (FEnv->ApplyZoomDragShift) FEnv->ApplyZoomDragShift(FMouseSignal, FMouseSignalZoomZone, vert, hor);
        } else if (FEnv->ApplySignalDragShift) {
            FEnv->ApplySignalDragShift(FMouseSignal, vert, hor);
        }
        FXDrag = FYDrag = 0;
        // Closes the register reading that MouseDown opened for this drag. A trigger drag opens
        // none and does not get here.
        if (FEnv->StopFlagRegisterReading) FEnv->StopFlagRegisterReading();
    }
}

// Builds the menu for a finished zoom frame. The item names are the keys ZoomPopUpItemClick
// compares, so the two must be changed together.
std::vector<TPopupItem> TSignalScreen::ZoomPopUpItems() const {
    std::vector<TPopupItem> items;
    auto sep = [&] { items.push_back({}); };
    const int zones = FEnv->ZoomZoneCount ? FEnv->ZoomZoneCount() : 0;
    if (FZoomScrNr == 0) {
        items.push_back({"zfiScaleXY", "Scale", true, true});
        items.push_back({"zfiScaleX", "Scale X"});
        items.push_back({"zfiScaleY", "Scale Y"});
        sep();
        items.push_back({"zfiVertHist", "Vertical Histogram"});
        items.push_back({"zfiHorHist", "Horizontal Histogram"});
        sep();
        // Zones are offered up to one beyond those in use: with two zones the third value is true
        // for Zoom 1 to 3 and false for Zoom 4.
        for (int n = 1; n <= 4; ++n)
            items.push_back({"zfiZoom" + std::to_string(n), "Zoom " + std::to_string(n), n <= zones + 1});
        sep();
    } else {
        const bool separate = FEnv->ZoomDisplaySeparate && FEnv->ZoomDisplaySeparate();
        // A screen number beyond the current zoom screens gets no zone items, only the separator
        // and Cancel.
        if (FZoomScrNr <= NumberOfZoomScreens(zones, separate)) {
            const int first = FirstZoneOnZoomScreen(FZoomScrNr, zones, separate);
            const int last = LastZoneOnZoomScreen(FZoomScrNr, zones, separate);
            for (int n = first; n <= last; ++n)
                items.push_back({"zfiZoomExtraZoom" + std::to_string(n), "Extra Zoom " + std::to_string(n)});
        }
        sep();
    }
    items.push_back({"zfiCancel", "Cancel"});
    return items;
}

// Turns the frame from press to release into fractions of the graticule and carries out the chosen
// item. An unknown name fails loudly.
void TSignalScreen::ZoomPopUpItemClick(const std::string& name) {
    // At least 1, because the conversion below divides by it.
    const int xlast = std::max(FGraticleWidth - 1, 1);
    auto xq = [&](int x) { return std::clamp(NearestInt(static_cast<double>(x) / xlast * 4000), 0, 4000); };
    auto yq = [&](int y) {
        // Turned upside down, as row 0 is the top of the picture: at a height of 601, row 150
        // gives 0.75 * 1024 = 768.
        return std::clamp(NearestInt((1 - static_cast<double>(y) / (Height() - 1)) * 1024), 0, 1024);
    };
    // The frame may have been drawn in any direction, so the edges are sorted. The top is the
    // larger number here because the axis is reversed.
    const int l = std::min(xq(FMouseDownPosX), xq(FMouseUpPosX)), r = std::max(xq(FMouseDownPosX), xq(FMouseUpPosX));
    const int t = std::max(yq(FMouseDownPosY), yq(FMouseUpPosY)), b = std::min(yq(FMouseDownPosY), yq(FMouseUpPosY));
    const double left = l / 4000.0, width = (r - l) / 4000.0, bottom = b / 1024.0, height = (t - b) / 1024.0;
    const uint16_t set = SignalsOnScreen();

    auto scale = [&](int mode) {
        if (FEnv->ScaleSignalsToFrame) FEnv->ScaleSignalsToFrame(set, mode, height, bottom, width, left);
    };
    // The frontmost YT signal with a point in the rectangle gets the histogram. The search for
    // points uses pixels, the request itself the 4000 and 1024 steps.
    auto hist = [&](bool vertical) {
        const int xl = std::min(FMouseDownPosX, FMouseUpPosX), xr = std::max(FMouseDownPosX, FMouseUpPosX);
        const int yt = std::min(FMouseDownPosY, FMouseUpPosY), yb = std::max(FMouseDownPosY, FMouseUpPosY);
        for (int i = 0; i < FExistLyrCount; ++i) {
            TTotalSignalLayer* s = FOrder[static_cast<size_t>(i)]->AsSignalLayer();
            if (s && IsYTSignal(s->SignalOfLayer()) && s->ExistPointInRegion(xl, xr, yt, yb)) {
                if (FEnv->SetHistogramFromScreen)
                    FEnv->SetHistogramFromScreen(s->SignalOfLayer(), l, r, t, b, vertical);
                return;
            }
        }
        // No signal has a point in the rectangle: there is nothing to build a histogram of.
    };

    if (name == "zfiScaleXY")
        scale(2);
    else if (name == "zfiScaleX")
        scale(0);
    else if (name == "zfiScaleY")
        scale(1);
    else if (name == "zfiVertHist")
        hist(true);
    else if (name == "zfiHorHist")
        hist(false);
    else if (name.rfind("zfiZoomExtraZoom", 0) == 0 && name.size() == 17 && name[16] >= '1' && name[16] <= '4') {
        // The 16 characters of the prefix and one digit make 17. The shorter prefix below also
        // begins these names, but its length test of 8 keeps the two apart.
        if (FEnv->RefineZoneFromRectangle)
            FEnv->RefineZoneFromRectangle(FZoomScrNr, name[16] - '0', height, bottom, width, left);
    } else if (name.rfind("zfiZoom", 0) == 0 && name.size() == 8 && name[7] >= '1' && name[7] <= '4') {
        if (FEnv->SetZoneFromRectangle) FEnv->SetZoneFromRectangle(name[7] - '0', set, height, bottom, width, left);
    } else if (name == "zfiCancel") {
    } else {
        ZS_FAIL("Unknown item of the zoom popup menu: " + name);
    }
}

// Checks the layer under a resting mouse again, as the signal can move away without a mouse event.
// It does nothing during a capture or when the cursor position cannot be had.
void TSignalScreen::CheckMousedSignal() {
    if (FMouseCapturedLayer || !OnGetCursorPos) return;
    int X = 0, Y = 0;
    if (!OnGetCursorPos(X, Y)) return;
    const int x = X - FMargin;
    if (FLayerUnderTheMouse) {
        TTotalSignalLayer* s = FLayerUnderTheMouse->AsSignalLayer();
        // A highlighted label keeps its layer. Otherwise a signal with nothing within 5 pixels is
        // let go, and the next call finds no layer and runs Hover.
        if (s && !s->ZeroSelected() && !s->TrigSelected() && !FLayerUnderTheMouse->NearThePoint(5, x, Y)) {
            FLayerUnderTheMouse = nullptr;
            SetCursor(crDefault);
        }
    } else {
        Hover(X, Y);
    }
}

}  // namespace zs
