#pragma once
// One drawing plane of a signal screen: a word per pixel of the plotting area (column-major; a layer may
// keep more words per pixel, side by side, the first being the pixel's word), a rank that places it in
// front of or behind the other layers, and a colour with opacity. The screen asks every
// registered layer for its colour word at a pixel and blends the answers; a layer that changes pixels
// asks the screen to recompose exactly those.
#include <cstdint>
#include <string>
#include <vector>

#include "common/LargePages.h"
#include "display/DisplayTypes.h"
#include "display/SignalScreen.h"

namespace zs {

class TSignalScreen;
class TTotalSignalLayer;
struct TDisplayEnv;

// Ranks: a lower rank is nearer the viewer.
enum TLayerRank : uint8_t {
    lrMagnifier = 0,
    lrZoomFrame1 = 1,  // .. 4
    lrAnnotation1 = 5,
    lrAnnotation2 = 6,
    lrMarker2 = 11,
    lrMarker1 = 12,
    lrZoneMarker2 = 13,
    lrZoneMarker1 = 14,
    lrMaskError = 15,
    lrHist = 16,
    lrMaskEdit = 17,
    lrChannel1 = 18,  // Ch1..Ch4 18-21, F1..F4 22-25, M1..M4 26-29
    lrDataBase = 30,
    lrMask = 31,
    lrDubl = 32,  // Ch1..M4 on the second zone of a zoom screen, and the label layers
    lrDBLabel = 44,
    lrHistLabel = 45,
    lrOverlay = 46,
    lrGratic = 47,
    lrLast = 48,
};
inline constexpr int kLayerRankCount = 49;
// Rank of the second zone's copies on a zoom screen: the first zone's rank + 14.
inline constexpr int kSecondZoneRankShift = 14;

// The name a screen stores beside a layer of that rank; a rank outside 0..48 is a range error.
const std::string& LayerRankName(int rank);

class TScreenLayer {
public:
    TScreenLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                 int wordsPerPixel = 1);
    virtual ~TScreenLayer();
    TScreenLayer(const TScreenLayer&) = delete;
    TScreenLayer& operator=(const TScreenLayer&) = delete;

    // --- Virtual operations ---
    virtual void ResetPoints();
    virtual void RepaintPoints();
    virtual TZoomZoneWitnNone DetectZoomZone() const { return tzzNone; }
    virtual void SetLayerColorAndOpacity(uint32_t aColorAndOpacity);
    virtual uint32_t GetColorOfPoint(int ImageIndex, int x, int y) const;
    virtual void MouseMovedNonSignalLayer(int X, int Y) {}
    virtual void SetMouseDownPos(int x0, int y0);
    virtual void ClearMe();
    virtual bool ExistPointInRegion(int xl, int xr, int yt, int yb) const;
    virtual TTotalSignalLayer* AsSignalLayer() { return nullptr; }

    // --- Registration ---
    void SetSignalScreenAndRegisterSelfInIt(TSignalScreen* aSS);
    void UnRegisterSelfFromScreen();
    TSignalScreen* GetSignalScreen() const { return FSignalScreen; }
    bool Registered() const { return FRegistered; }
    // Called by the screen when it lets go of the layer (unregistered or freed).
    void ForgetScreen() { FRegistered = false; }

    // The words of the pixels, WordsPerPixel() a pixel.
    uint32_t* GetExistPoints() { return FExistPoints.data(); }
    const uint32_t* GetExistPoints() const { return FExistPoints.data(); }
    int WordsPerPixel() const { return static_cast<int>(FWordsPerPixel); }
    void BeginUpdate();
    void EndUpdate();
    void RepaintMe();
    bool NearThePoint(int Radius, int X, int Y);
    double ScrAbscissa_To_X_0_1(int x) const;
    double ScrOrdinata_To_Y_0_1(int y) const;
    // Screen quanta (0..4000 across, 0..1024 up) to pixels, clamped to 1 .. size - 1.
    int X4000_To_ScrAbscissa(double q) const;
    int Y_To_ScrOrdinata(double q) const;
    // Recomposes one pixel on the screen; nothing while not registered.
    void RefreshPixel(int ImageIndex, int x, int y) {
        if (FRegistered) FSignalScreen->LayerPixelChanged(FLayerRank, ImageIndex, x, y);
    }

    int PixelIndex(int x, int y) const { return x * FX_Factor_PP + y; }
    // The word of a pixel; an index outside the layer is a range error.
    virtual uint32_t Word(int index) const { return FExistPoints.at(static_cast<size_t>(index) * FWordsPerPixel); }

    const std::string& Name() const { return FName; }
    int LayerRank() const { return FLayerRank; }
    bool XY() const { return FXY; }
    int XLast() const { return FXLast; }
    int YLast() const { return FYLast; }
    uint32_t ColorAndOpacity() const { return FColorAndOpacity; }
    bool IsMouseSensitive() const { return FIsMouseSensitive; }
    TMouseMoveDirection MouseMoveDirection() const { return FMouseMoveDirection; }
    int MouseDownPosX() const { return FLyr_MouseDownPosX; }
    int MouseDownPosY() const { return FLyr_MouseDownPosY; }
    TDisplayEnv& Env() const { return *FEnv; }

protected:
    // What a signal layer adds to the hit test: its labels in the margins and its remembered pixels.
    virtual bool NearLeftMargin(int Radius, int X, int Y) const { return false; }
    virtual bool NearRightMargin(int Radius, int X, int Y) const { return false; }
    virtual bool NearExtra(int Index) const { return false; }
    // Whether any pixel of the region (clipped to the layer) passes the test.
    template <class Pred>
    bool AnyInRegion(int xl, int xr, int yt, int yb, Pred&& pred) const {
        if (xr < xl) return false;
        xl = xl < 0 ? 0 : xl;
        xr = xr > FXLast ? FXLast : xr;
        yt = yt < 0 ? 0 : yt;
        yb = yb > FYLast ? FYLast : yb;
        for (int x = xl; x <= xr; ++x)
            for (int y = yt; y <= yb; ++y)
                if (pred(x * FX_Factor_PP + y)) return true;
        return false;
    }
    // The (first) word of a pixel.
    uint32_t& PixelWord(int index) { return FExistPoints[static_cast<size_t>(index) * FWordsPerPixel]; }
    uint32_t PixelWord(int index) const { return FExistPoints[static_cast<size_t>(index) * FWordsPerPixel]; }
    const uint32_t* PixelWords(int index) const {
        return FExistPoints.data() + static_cast<size_t>(index) * FWordsPerPixel;
    }

    TDisplayEnv* FEnv;
    std::string FName;
    bool FIsMouseSensitive = false;
    std::vector<uint32_t, TLargePageAllocator<uint32_t>> FExistPoints;
    size_t FWordsPerPixel;
    TSignalScreen* FSignalScreen = nullptr;
    bool FRegistered = false;
    bool FXY;
    int FYmid;
    double F_Y_MidSignal = 0;
    uint8_t FLayerRank;
    int FX_Factor_PP;
    int FXLast;
    int FYLast;
    uint32_t FColorAndOpacity = 0;
    int FLyr_MouseDownPosX = 0;
    int FLyr_MouseDownPosY = 0;
    TMouseMoveDirection FMouseMoveDirection = tmmdNone;
};

}  // namespace zs
