#pragma once
// A signal screen: a scan-line screen whose picture is composed, pixel by pixel, from the layers
// registered in it. It keeps its layers in blending order, recomposes single pixels when a layer changes
// them, and turns mouse actions into layer drags, signal drags (shown as an exclusive-or ghost), a
// selection rectangle with its popup menu, and the mask editor's clicks.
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
    // The blend of every registered layer at a pixel over the background, as $00BBGGRR, asking each
    // layer from the front.
    uint32_t ComposePixel(int ImageIndex, int x, int y) const;
    // Asks for the bitmap word of a pixel in layer coordinates ahead of its composition.
    void PrefetchPixel(int x, int y) const {
        const int X = x + FMargin;
        if (X >= 0 && X < Width() && y >= 0 && y < Height())
            __builtin_prefetch(
                FBMP.Bits() + static_cast<size_t>(y) * static_cast<size_t>(Width()) + static_cast<size_t>(X), 1);
    }
    void RecomposeAll();
    void SetDimensionAndScreenColor(int ALeft, int ATop, int AWidth, int AHeight) override;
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

private:
    void Reorder();
    // After a change of the layers or of their order: the place of each rank in the blending order
    // and the kind of each layer there. The blocks' bits stay as they are: the caller moves them to the
    // new places or recomposes the whole screen.
    void RebuildSlots();
    size_t Block(int X, int Y) const {
        return static_cast<size_t>(X >> 3) * static_cast<size_t>(FBlocksPerColumn) + static_cast<size_t>(Y >> 3);
    }
    // Pixel (x, y) in layer coordinates changed in the layers of the bits (places in the order).
    void PixelChanged(int ImageIndex, int x, int y, uint64_t layerBits) {
        const int X = x + FMargin;
        if (static_cast<unsigned>(X) >= static_cast<unsigned>(Width()) ||
            static_cast<unsigned>(y) >= static_cast<unsigned>(Height()))
            FBMP.CheckPixel(X, y);
        uint64_t& mask = FBlockMask[Block(X, y)];
        mask |= layerBits;
        PutPixel(X, y, ComposeMasked(ImageIndex, x, y, mask & FSlotsInUse));
    }
    // The blend of the layers of the bits, the only ones that may show something at the pixel.
    uint32_t ComposeMasked(int ImageIndex, int x, int y, uint64_t layerBits) const;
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
    // Per 8 x 8 block of screen pixels (column-major), the places in the blending order of the layers
    // that may show something there: a layer's bit is added when it changes a pixel of the block, and
    // a full recomposition sets the bits to what the layers show. A composition asks only those layers,
    // so the nearly empty layers in front (histogram, markers, labels) cost nothing where they are empty.
    std::vector<uint64_t> FBlockMask;
    int FBlocksPerColumn = 0;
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
