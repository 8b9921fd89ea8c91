/*
 * Keeps the pixel words of one layer, registers the layer with a screen under its rank, and
 * converts between screen quanta, fractions and pixels. A change of pixels is written to the words
 * first and then reported through RefreshPixel, so the screen can ask for the new colour;
 * BeginUpdate and EndUpdate bracket such runs. These reports reach a screen only while FRegistered
 * is set, which fixes the order of steps when a layer moves from one screen to another.
 */
#include "display/ScreenLayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "common/Assert.h"
#include "display/DisplayEnv.h"
#include "display/SignalScreen.h"

namespace zs {

namespace {

// The array index is the rank. In the loop i = 2 names rank 20 "Channel 3", 24 "F3", 28 "M3", and
// their second copies at 34, 38 and 42. A rank added or moved in TLayerRank needs the same change
// here.
std::array<std::string, kLayerRankCount> MakeRankNames() {
    std::array<std::string, kLayerRankCount> n;
    n[0] = "Экстра слой (рамки)";
    for (int z = 1; z <= 4; ++z) n[static_cast<size_t>(z)] = "ZoomFrame" + std::to_string(z);
    n[5] = "Аннотации";
    n[6] = "Аннотации 2";
    n[7] = "Slope Model";
    n[8] = "Slope Jitter L";
    n[9] = "Slope Jitter R";
    n[10] = "Rezerv";
    n[11] = "Курсоры 2";
    n[12] = "Курсоры";
    n[13] = "КурсорыZone2_2";
    n[14] = "КурсорыZone2";
    n[15] = "Точки маск теста";
    n[16] = "Hist";
    n[17] = "Редактор маски";
    for (int i = 0; i < 4; ++i) {
        n[static_cast<size_t>(18 + i)] = "Channel " + std::to_string(i + 1);
        n[static_cast<size_t>(22 + i)] = "F" + std::to_string(i + 1);
        n[static_cast<size_t>(26 + i)] = "M" + std::to_string(i + 1);
        n[static_cast<size_t>(32 + i)] = "Channel " + std::to_string(i + 1) + " Dubl";
        n[static_cast<size_t>(36 + i)] = "F" + std::to_string(i + 1) + " Dubl";
        n[static_cast<size_t>(40 + i)] = "M" + std::to_string(i + 1) + " Dubl";
    }
    n[30] = "Дата Базе";
    n[31] = "Маска";
    n[44] = "DBLabelLyr";
    n[45] = "HistLabelLyr";
    n[46] = "OverlayLyr";
    n[47] = "Шкала";
    n[48] = "LastLayer";
    return n;
}

}  // namespace

// A negative rank becomes a huge size_t, so at() throws for it just as for 49 and above.
const std::string& LayerRankName(int rank) {
    static const std::array<std::string, kLayerRankCount> names = MakeRankNames();
    return names.at(static_cast<size_t>(rank));
}

TScreenLayer::TScreenLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                           int wordsPerPixel)
    : FEnv(env), FName(std::move(aName)), FWordsPerPixel(static_cast<size_t>(wordsPerPixel)), FXY(aXY) {
    ZS_ASSERT(env != nullptr, "A screen layer needs the display environment");
    ZS_ASSERT(Width >= 2 && Height >= 2, "Screen layer " + FName + " is too small");
    if (aLayerRank < 0 || aLayerRank >= kLayerRankCount)
        throw std::out_of_range("Layer rank " + std::to_string(aLayerRank) + " is outside 0..48");
    FLayerRank = static_cast<uint8_t>(aLayerRank);
    ZS_ASSERT(wordsPerPixel >= 1, "A screen layer keeps at least one word a pixel");
    FExistPoints.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height) * FWordsPerPixel, 0u);
    FXLast = Width - 1;
    FYLast = Height - 1;
    FYmid = FYLast / 2;
    // Pixels are stored column by column, so the step from one x to the next is the height. With
    // Height 100 the pixel (3, 7) has index 307, and ClearMe gets it back as 307 / 100 = 3 and 307
    // % 100 = 7.
    FX_Factor_PP = Height;
    TScreenLayer::ResetPoints();
}

// Takes the layer out of its rank, so the screen does not keep a pointer to a destroyed object.
TScreenLayer::~TScreenLayer() {
    if (FRegistered && FSignalScreen) FSignalScreen->Register_Unregister_Layer(FLayerRank, nullptr);
}

void TScreenLayer::ResetPoints() { std::fill(FExistPoints.begin(), FExistPoints.end(), 0u); }

void TScreenLayer::RepaintPoints() {
    if (!FRegistered) return;
    BeginUpdate();
    for (int x = 0; x <= FXLast; ++x) {
        const int base = x * FX_Factor_PP;
        for (int y = 0; y <= FYLast; ++y)
            if (PixelWord(base + y)) RefreshPixel(base + y, x, y);
    }
    EndUpdate();
}

void TScreenLayer::SetLayerColorAndOpacity(uint32_t aColorAndOpacity) {
    // Setting the colour already held returns before the assertion, so it is allowed on an
    // unregistered layer too.
    if (aColorAndOpacity == FColorAndOpacity) return;
    FColorAndOpacity = aColorAndOpacity;
    ZS_ASSERT(FRegistered, "SetLayerColorAndOpacity Must be after SetSignalScreenAndRegisterSelfInIt");
    RepaintPoints();
}

uint32_t TScreenLayer::GetColorOfPoint(int ImageIndex, int x, int y) const {
    // The first and last columns stay transparent whatever their words hold.
    if (x <= 0 || x >= FXLast) return 0;
    return PixelWord(ImageIndex) ? FColorAndOpacity : 0;
}

void TScreenLayer::SetMouseDownPos(int x0, int y0) {
    FLyr_MouseDownPosX = x0;
    FLyr_MouseDownPosY = y0;
}

void TScreenLayer::ClearMe() {
    BeginUpdate();
    // Counts pixels rather than words, since a layer may keep several words for each.
    const size_t n = FExistPoints.size() / FWordsPerPixel;
    for (size_t i = 0; i < n; ++i) {
        const int idx = static_cast<int>(i);
        uint32_t& w = PixelWord(idx);
        if (!w) continue;
        // Zeroed before the refresh, because the screen's question for the colour is answered from
        // this word.
        w = 0;
        RefreshPixel(idx, idx / FX_Factor_PP, idx % FX_Factor_PP);
    }
    EndUpdate();
}

bool TScreenLayer::ExistPointInRegion(int xl, int xr, int yt, int yb) const {
    return AnyInRegion(xl, xr, yt, yb, [this](int i) { return PixelWord(i) != 0; });
}

void TScreenLayer::SetSignalScreenAndRegisterSelfInIt(TSignalScreen* aSS) {
    if (aSS == FSignalScreen && FRegistered) return;
    if (FRegistered && FSignalScreen) {
        // Clearing has to come while the layer is still registered: afterwards RefreshPixel does
        // nothing and the old screen would keep showing the pixels.
        ClearMe();
        FSignalScreen->Register_Unregister_Layer(FLayerRank, nullptr);
        FRegistered = false;
    }
    FSignalScreen = aSS;
    if (!aSS) return;
    aSS->Register_Unregister_Layer(FLayerRank, this);
    // Set before RepaintPoints, which returns at once for an unregistered layer.
    FRegistered = true;
    RepaintPoints();
}

// The words and the screen pointer are kept, so registering with the same screen again repaints
// the layer as it was.
void TScreenLayer::UnRegisterSelfFromScreen() {
    ZS_ASSERT(FSignalScreen != nullptr, "Screen Undefined???????");
    if (FRegistered) FSignalScreen->Register_Unregister_Layer(FLayerRank, nullptr);
    FRegistered = false;
}

void TScreenLayer::BeginUpdate() {
    if (FRegistered) FSignalScreen->BeginUpdate();
}

void TScreenLayer::EndUpdate() {
    if (FRegistered) FSignalScreen->EndUpdate();
}

void TScreenLayer::RepaintMe() {
    if (FRegistered) ClearMe();
    RepaintPoints();
}

// Searches a square around the point, 5 by 5 pixels for Radius 2, leaving out the outermost pixels
// of the layer. A point in the left or right margin is handed to the virtual margin tests instead.
bool TScreenLayer::NearThePoint(int Radius, int X, int Y) {
    if (X <= 0) return NearLeftMargin(Radius, X, Y);
    if (X > FXLast) return NearRightMargin(Radius, X, Y);
    for (int x = X - Radius; x <= X + Radius; ++x) {
        if (x < 1 || x > FXLast - 1) continue;
        for (int y = Y - Radius; y <= Y + Radius; ++y) {
            if (y < 1 || y > FYLast - 1) continue;
            const int i = x * FX_Factor_PP + y;
            if (PixelWord(i) || NearExtra(i)) return true;
        }
    }
    return false;
}

double TScreenLayer::ScrAbscissa_To_X_0_1(int x) const {
    x = std::clamp(x, 1, FXLast - 1);
    return static_cast<double>(x) / FXLast;
}

// Pixel rows count downwards while the result grows upwards. With FYLast 400, row 100 gives 0.75,
// and row 0 is clamped to 1 and gives 0.9975.
double TScreenLayer::ScrOrdinata_To_Y_0_1(int y) const {
    y = std::clamp(y, 1, FYLast - 1);
    return 1.0 - static_cast<double>(y) / FYLast;
}

int TScreenLayer::X4000_To_ScrAbscissa(double q) const {
    const double c = FXLast * q / 4000.0;
    if (c <= 0.5) return 1;
    if (c >= FXLast) return FXLast - 1;
    // Rounding can still reach the edge, so the limit is applied again: with FXLast 500, q = 3997
    // gives 499.625, which rounds to 500 and is cut to 499.
    return std::min(static_cast<int>(std::nearbyint(c)), FXLast - 1);
}

// With FYLast 400, q = 512 lands on row 200, q = 1024 on 0, moved to 1, and q = 0 on 400, moved to
// 399.
int TScreenLayer::Y_To_ScrOrdinata(double q) const {
    const int r = static_cast<int>(std::nearbyint((1024.0 - q) / 1024.0 * FYLast));
    if (r <= 0) return 1;
    if (r >= FYLast) return FYLast - 1;
    return r;
}

}  // namespace zs
