#pragma once
// A signal screen: a scan-line screen whose picture is composed, pixel by pixel, from the layers
// registered in it. It keeps its layers in blending order, recomposes the pixels a layer changes (at
// once while the picture is looked at after every change, else when it is next looked at), and turns
// mouse actions into layer drags, signal drags (shown as an exclusive-or ghost), a selection rectangle
// with its popup menu, and the mask editor's clicks.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/ScanLinesScreen.h"

namespace zs {

class TScreenLayer;
class TTotalSignalLayer;
struct TDisplayEnv;

struct TLayerRec {
    uint8_t LayerRank = 0;
    TScreenLayer* LayerObject = nullptr;
    std::string Name;
};

enum TXShift : uint8_t { xsNone, xsYes };

// One item of the selection popup menu; an item with an empty name is a separator.
struct TPopupItem {
    std::string Name;
    std::string Caption;
    bool Enabled = true;
    bool Default = false;
};

class TSignalScreen : public TScanLinesScreen {
public:
    explicit TSignalScreen(TDisplayEnv* env);
    ~TSignalScreen() override;

    // Registers the object under the rank, or unregisters the rank when the object is null.
    void Register_Unregister_Layer(int aLayerRank, TScreenLayer* aLayerObject);
    // Recomposes one pixel given in layer coordinates and puts it on the screen.
    void _RecalcPixel(int ImageIndex, int x, int y) { PixelChanged(ImageIndex, x, y, ~uint64_t{0}); }
    // The same for a pixel that only the layer registered under the rank has changed.
    void LayerPixelChanged(int rank, int ImageIndex, int x, int y) {
        PixelChanged(ImageIndex, x, y, uint64_t{1} << FSlotOfRank[static_cast<size_t>(rank)]);
    }
    // The same where the layer gives its own colour word at the pixel, word() (asked only when the pixel
    // is composed at once): where no layer in front of it shows anything, the blend starts from that
    // word instead of asking the layer again, and an opaque word is the pixel.
    template <class Word>
    void LayerPixelChangedTo(int rank, int ImageIndex, int x, int y, Word&& word) {
        const uint64_t bit = uint64_t{1} << FSlotOfRank[static_cast<size_t>(rank)];
        TBlock* block = MarkChanged(x, y, bit);
        if (!block) return;
        const uint64_t mask = block->Layers & FSlotsInUse;
        PutComposed(x, y,
                    mask & (bit - 1) ? ComposeMasked(ImageIndex, x, y, mask)
                                     : ComposeBehind(word(), mask & ~(bit | (bit - 1)), ImageIndex, x, y));
    }
    // The same for many pixels of one layer at once, each x << 16 | y in layer coordinates (x >= 0).
    void LayerPixelsChanged(int rank, const uint32_t* xy, size_t n);
    // The same where the layer gives its own colour word at a pixel, word(x, y), as LayerPixelChangedTo.
    template <class Word>
    void LayerPixelsChangedTo(int rank, const uint32_t* xy, size_t n, Word&& word) {
        if (!FComposeAtOnce && FBeginUpdateCount > 0) {
            LayerPixelsChanged(rank, xy, n);
            return;
        }
        const int H = Height();
        for (size_t i = 0; i < n; ++i) {
            const int x = static_cast<int>(xy[i] >> 16), y = static_cast<int>(xy[i] & 0xFFFF);
            LayerPixelChangedTo(rank, x * H + y, x, y, [&word, x, y] { return word(x, y); });
        }
    }
    // The blend of every registered layer at a pixel over the background, as $00BBGGRR, asking each
    // layer from the front.
    uint32_t ComposePixel(int ImageIndex, int x, int y) const;
    void RecomposeAll();
    void SetDimensionAndScreenColor(int ALeft, int ATop, int AWidth, int AHeight) override;
    void FillScrWithDefaultColor() override;
    // Pixels changed and not composed yet.
    bool ComposingPending() const { return FDirtyFrom <= FDirtyTo; }
    // Whether a change is composed at once (the picture was looked at since the last bracket ended).
    bool ComposesAtOnce() const { return FComposeAtOnce; }
    // Composes waiting pixels, about `budget` of them (whole blocks), in screen order; true when none is
    // left. Not a look: the changes that follow still wait.
    bool ComposeSome(size_t budget);
    // A layer that holds changes back until the end of the open bracket is asked to finish them there
    // (before the dirty rectangle is copied); one that goes away before takes itself off.
    void QueueLayerToFinish(TTotalSignalLayer* layer) { FLayersToFinish.push_back(layer); }
    void ForgetLayerToFinish(const TTotalSignalLayer* layer);
    bool InUpdate() const { return FBeginUpdateCount > 0; }
    void SetExtraLayer(int aExtraLayer);
    int ExtraLayer() const { return FExtraLayer; }

    void SetGraticleWidth(int w) { FGraticleWidth = w; }
    int GraticleWidth() const { return FGraticleWidth; }
    void SetZoomScrNr(int n) { FZoomScrNr = n; }
    int ZoomScrNr() const { return FZoomScrNr; }
    void SetXY(bool v) {
        FXY = v;
        FMargin = v ? 0 : kLeftMargin;
    }
    bool XY() const { return FXY; }
    // Screen column of layer column 0.
    int Margin() const { return FMargin; }

    void SetZoomFrameAtTheScreen(bool aYes) { FZoomFrameAtTheScreen = aYes; }
    bool ZoomFrameAtTheScreen() const { return FZoomFrameAtTheScreen; }
    void ClearZoomFrameVar() { FZoomFrameDraggingMode = false; }
    bool ZoomFrameDraggingMode() const { return FZoomFrameDraggingMode; }
    bool DublBMP_on_the_Screen() const { return !FDublBMP.empty(); }
    void CheckMousedSignal();
    void ColorChanged() override { RecomposeAll(); }

    // --- Registered layers ---
    int LayerCount() const { return FExistLyrCount; }
    const TLayerRec& LayerRec(int i) const { return FExistLayers.at(static_cast<size_t>(i)); }
    TScreenLayer* LayerOfRank(int rank) const;
    // The first mouse-sensitive layer near the point (layer coordinates), nearest first, then front-most.
    TScreenLayer* LayerAt(int x, int y, int maxRadius = 5) const;

    // --- Mouse, in control coordinates ---
    void MouseDown(TMouseButton button, bool shift, int X, int Y);
    void MouseMove(bool leftHeld, bool shift, int X, int Y);
    void MouseUp(TMouseButton button, bool shift, int X, int Y);
    void MouseLeave();
    // The popup's item chosen by its name (after the menu closed).
    void ZoomPopUpItemClick(const std::string& name);
    std::vector<TPopupItem> ZoomPopUpItems() const;

    TScreenLayer* LayerUnderTheMouse() const { return FLayerUnderTheMouse; }
    TScreenLayer* MouseCapturedLayer() const { return FMouseCapturedLayer; }
    int MouseDownPosX() const { return FMouseDownPosX; }
    int MouseDownPosY() const { return FMouseDownPosY; }
    int LeftDragLimits() const { return FLeftDragLimits; }
    int RightDragLimits() const { return FRightDragLimits; }
    bool MouseInFrame() const { return FMouseInFrame; }

    // --- The drag ghost: one byte a screen pixel (1 = part of the image), drawn exclusive-or at an offset ---
    const std::vector<uint8_t>& DublBMP() const { return FDublBMP; }
    int DublImgX() const { return FDublImgX; }
    int DublImgY() const { return FDublImgY; }

    // --- The window ---
    std::function<void(TCursorKind)> OnSetCursor;        // the control's cursor
    std::function<void(TCursorKind)> OnSetGlobalCursor;  // the application's (crDefault restores)
    // Shows the popup with its left (or right, when rightAligned) edge at (x, y) in control coordinates.
    std::function<void(const std::vector<TPopupItem>&, int x, int y, bool rightAligned)> OnShowPopup;
    std::function<void()> OnGhostChanged;
    // Where the mouse is, in control coordinates; false when unknown.
    std::function<bool(int& x, int& y)> OnGetCursorPos;

    TDisplayEnv& Env() const { return *FEnv; }

protected:
    void FlushPendingPixels() override;
    void ComposePending() override;

private:
    void Reorder();
    // After a change of the layers or of their order: the place of each rank in the blending order
    // and the kind of each layer there. The blocks' bits stay as they are: the caller moves them to the
    // new places or recomposes the whole screen.
    void RebuildSlots();
    size_t Block(int X, int Y) const {
        return static_cast<size_t>(X >> 3) * static_cast<size_t>(FBlocksPerColumn) + static_cast<size_t>(Y >> 3);
    }
    // Pixel (x, y) in layer coordinates changed in the layers of the bits (places in the order). While
    // the picture is looked at after every bracket (a paint after each acquisition) the pixel is composed
    // at once, while the layers' words are still in the cache. Once a bracket has ended without a look,
    // changes only mark their pixels, and those are composed when the picture is next looked at: a
    // window painting at the display's pace after many acquisitions then composes each pixel once, not
    // once per acquisition, and a screen nobody looks at composes nothing.
    void PixelChanged(int ImageIndex, int x, int y, uint64_t layerBits) {
        if (TBlock* block = MarkChanged(x, y, layerBits))
            PutComposed(x, y, ComposeMasked(ImageIndex, x, y, block->Layers & FSlotsInUse));
    }
    // What a change of the pixel does besides composing it: the layers' bits, and while changes wait, the
    // pixel's mark and the dirty rectangle. Gives the pixel's block when it is to be composed now (then
    // PutComposed writes it).
    struct TBlock;
    [[gnu::always_inline]] TBlock* MarkChanged(int x, int y, uint64_t layerBits) {
        const int X = x + FMargin;
        if (static_cast<unsigned>(X) >= static_cast<unsigned>(Width()) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(Height()))
            FBMP.CheckPixel(X, y);
        const size_t b = Block(X, y);
        TBlock& block = FBlocks[b];
        block.Layers |= layerBits;
        if (FComposeAtOnce) return &block;
        block.Dirty |= uint64_t{1} << ((X & 7) << 3 | (y & 7));
        NoteDirtyBlock(b);
        PixelShown(X, y);
        return nullptr;
    }
    // A pixel (layer coordinates, inside the screen) composed now: written, then shown.
    void PutComposed(int x, int y, uint32_t colour) {
        FBMP.SetPixelInside(x + FMargin, y, colour);
        PixelShown(x + FMargin, y);
    }
    void NoteDirtyBlock(size_t b) {
        if (b < FDirtyFrom) FDirtyFrom = b;
        if (b > FDirtyTo) FDirtyTo = b;
    }
    // Asks for what composing the waiting pixel X << 16 | Y reads and writes, ahead of it.
    [[gnu::always_inline]] void PrefetchComposition(uint32_t Xy) const;
    // Forgets the pixels waiting to be composed.
    void DropPending();
    // Ends a bracket of the screen's own work, keeping it composing at once if it did before.
    void EndOwnUpdate(bool atOnce);
    // The blend of the layers of the bits, the only ones that may show something at the pixel.
    uint32_t ComposeMasked(int ImageIndex, int x, int y, uint64_t layerBits) const;
    // The same with the front-most word w known and the bits of the layers behind it.
    uint32_t ComposeBehind(uint32_t w, uint64_t layerBits, int ImageIndex, int x, int y) const {
        // An opaque word in front of everything is the pixel itself.
        return w >> 24 == 255 ? w & 0x00FFFFFFu : BlendBehind(w, layerBits, ImageIndex, x, y);
    }
    uint32_t BlendBehind(uint32_t w, uint64_t layerBits, int ImageIndex, int x, int y) const;
    // The same once the word w0 has been found in front (0: none yet).
    uint32_t ComposeFrom(uint32_t w0, int ImageIndex, int x, int y, uint64_t layerBits) const;
    // The colour word of the layer at a place of the order.
    [[gnu::always_inline]] inline uint32_t SlotWord(int slot, int ImageIndex, int x, int y) const;
    // The blend of one or two words over the background, remembered by the words.
    uint32_t BlendOfWords(uint32_t w0, uint32_t w1, int n) const;
    // The same once a third word shows: the words so far, the third and the layers behind it.
    uint32_t ComposeOnFrom(const uint32_t* words, int n, uint32_t w, uint64_t rest, int ImageIndex, int x, int y) const;
    void Hover(int X, int Y);
    void RestoreZeroLabel();
    void RestoreTrigLabel();
    void SetCursor(TCursorKind k) {
        if (OnSetCursor) OnSetCursor(k);
    }
    void SetGlobalCursor(TCursorKind k) {
        if (OnSetGlobalCursor) OnSetGlobalCursor(k);
    }
    void GhostChanged() {
        if (OnGhostChanged) OnGhostChanged();
    }
    void ClampToScreen(int& X, int& Y) const;
    uint16_t SignalsOnScreen() const;

    TDisplayEnv* FEnv;
    std::array<TLayerRec, 49> FExistLayers{};
    int FExistLyrCount = 0;
    // The blending order as plain pointers (the composition's hot loop).
    std::array<TScreenLayer*, 49> FOrder{};
    std::vector<TTotalSignalLayer*> FLayersToFinish, FFinishing;
    std::array<int8_t, 49> FSlotOfRank{};
    // How the composition asks the layer at each place of the order: the two kinds on every screen
    // without a virtual call.
    enum TSlotKind : uint8_t { skOther, skSignal, skGratic };
    std::array<TSlotKind, 49> FSlotKind{};
    uint64_t FSlotsInUse = 0;
    // Per 8 x 8 block of screen pixels (column-major): Layers, the places in the blending order of the
    // layers that may show something there: a layer's bit is added when it changes a pixel of the block,
    // and a full recomposition sets the bits to what the layers show. A composition asks only those
    // layers, so the nearly empty layers in front (histogram, markers, labels) cost nothing where they
    // are empty. Dirty, the block's pixels changed and not composed yet, bit (X % 8) * 8 + Y % 8. The
    // blocks from FDirtyFrom to FDirtyTo may hold dirty pixels (none when From > To).
    struct TBlock {
        uint64_t Layers = ~uint64_t{0};
        uint64_t Dirty = 0;
    };
    std::vector<TBlock> FBlocks;
    // Blends of one or two words over the background already worked out, by the words (Count 0: none).
    struct TBlendMemo {
        uint32_t Front = 0, Back = 0, Result = 0;
        int Count = 0;
    };
    mutable std::array<TBlendMemo, 256> FBlends{};
    mutable uint32_t FBlendColour = 0xFFFFFFFFu;
    int FBlocksPerColumn = 0;
    size_t FDirtyFrom = SIZE_MAX, FDirtyTo = 0;
    // Set when the picture is looked at (nothing is pending then), cleared when a bracket ends.
    bool FComposeAtOnce = true;
    // The pixels of one composition of the dirty ones, X << 16 | Y (kept, so that it allocates nothing
    // once grown).
    std::vector<uint32_t> FPending;
    uint8_t FExtraLayer = 0;
    bool FXY = false;
    int FMargin = kLeftMargin;
    TScreenLayer* FLayerUnderTheMouse = nullptr;
    TTotalSignalLayer* FMouseOnZeroLayer = nullptr;
    TTotalSignalLayer* FMouseOnTriggerLayer = nullptr;
    TScreenLayer* FMouseCapturedLayer = nullptr;
    int FMouseDownPosX = 0, FMouseDownPosY = 0;
    TMouseButton FMouseDownButton = mbNone;
    bool FMouseDownShift = false;
    int FMouseUpPosX = 0, FMouseUpPosY = 0;
    bool FZoomFrameDraggingMode = false;
    bool FZoomFrameAtTheScreen = false;
    bool FMouseInFrame = false;
    int FFrameX = 0, FFrameY = 0;  // the selection's corner opposite the press
    std::vector<uint8_t> FDublBMP;
    int FDublImgX = 0, FDublImgY = 0;
    int FMouseSignal = 0;
    int FMouseSignalZoomZone = 0;
    bool FY_Shift = false;
    TXShift FX_Shift = xsNone;
    int FXDrag = 0, FYDrag = 0;
    int FLeftDragLimits = 0, FRightDragLimits = 0;
    int FGraticleWidth = 0;
    int FZoomScrNr = 0;
    int FTrigYOffset = 0;
    bool FTrigDrag = false;
    bool FMaskDrag = false;
};

}  // namespace zs
