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
    void _RecalcPixel(int ImageIndex, int x, int y) { PutPixel(x + FMargin, y, ComposePixel(ImageIndex, x, y)); }
    // The blend of every registered layer at a pixel over the background, as $00BBGGRR.
    uint32_t ComposePixel(int ImageIndex, int x, int y) const;
    // Asks for the bitmap word of a pixel in layer coordinates ahead of its composition.
    void PrefetchPixel(int x, int y) const {
        const int X = x + FMargin;
        if (X >= 0 && X < Width() && y >= 0 && y < Height())
            __builtin_prefetch(FBMP.Bits() + static_cast<size_t>(y) * static_cast<size_t>(Width()) + static_cast<size_t>(X), 1);
    }
    void RecomposeAll();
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

private:
    void Reorder();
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
