#pragma once
// The frame of a zoom zone on the main screen, with a handle band along its bottom; dragging it moves
// the zone or resizes it from either side.
#include <vector>

#include "display/ScreenLayer.h"

namespace zs {

class TZoomFrameLayer : public TScreenLayer {
public:
    TZoomFrameLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY);

    // The window in divisions: Left, Right 0..10 from the left edge; Top, Bot -4..4 above the centre.
    void PaintZoomWindow(double Left, double Top, double Right, double Bot);
    uint32_t GetColorOfPoint(int ImageIndex, int x, int y) const override;
    void SetMouseDownPos(int x0, int y0) override;
    void MouseMovedNonSignalLayer(int X, int Y) override;

    void SetSecondZoomScreen(bool v) { FSecondZoomScreen = v; }
    bool SecondZoomScreen() const { return FSecondZoomScreen; }
    void SetMyZone(int zone) { FMyZone = zone; }
    int MyZone() const { return FMyZone; }
    TDragMode DragMode() const { return FDragMode; }
    int Left() const { return Fxl; }
    int Right() const { return Fxr; }
    int TopRow() const { return Fyt; }
    int BottomRow() const { return Fyb; }

private:
    void Draw(std::vector<uint32_t>& words) const;

    int Fxl = 0, Fxr = 0, Fyt = 0, Fyb = 0;
    bool FSecondZoomScreen = false;
    int FMyZone = 1;
    int FXPredMouse = 0;
    TDragMode FDragMode = dmMove;
    bool FFirstMove = false;
    std::vector<uint32_t> FScratch;
};

}  // namespace zs
