#pragma once
// How the pixels a signal layer has hit look over time. The simple ink draws a hit pixel until the layer
// clears it; the persistence ink stamps each pixel with the panel clock and fades it in 16 steps over the
// persistence time; the gradient ink counts hits per pixel and colours each by its relative density in
// five zones. The two remembering inks keep one word per pixel, beside the layer's own word of the pixel
// (see SignalPixel.h), and a two-level index of the lit pixels (a bit per pixel in bands of 8 rows, a bit
// per non-empty band in squares of 8 x 8), so periodic work visits only lit pixels.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Assert.h"
#include "display/DisplayTypes.h"
#include "display/PersistenceClock.h"
#include "display/SignalPixel.h"

namespace zs {

class TSignalScreen;
class TTotalSignalLayer;
struct TDisplayEnv;

class TInk {
public:
    TInk(TTotalSignalLayer* Papa, int aXLast, int aYLast, const std::string& kindName = "Simple Ink of ");
    virtual ~TInk() = default;
    TInk(const TInk&) = delete;
    TInk& operator=(const TInk&) = delete;

    virtual TInkKind Kind() const { return tikSimple; }
    // The layer has just released pixel (x, y): the ink remembers it (or not) and refreshes it.
    virtual void PixelFades(int x, int y, int IndexOfImage);
    void CopyPropertiesFromLayer(TSignalScreen* aSignalScreen, int aLayerRank, bool aXY);

    const std::string& Name() const { return FName; }
    bool XY() const { return FXY; }

protected:
    void Refresh(int index, int x, int y);

    TSignalScreen* FSignalScreen = nullptr;
    uint8_t FLayerRank = 0;
    std::string FName;
    bool FXY = false;
    int FXLast;
    int FYLast;
    TTotalSignalLayer* FPapa;
};

class TArtfulInk : public TInk {
public:
    TArtfulInk(TTotalSignalLayer* Papa, int aXLast, int aYLast, const std::string& kindName);

    // A word that belongs to the visible trace (copied into a drag ghost).
    virtual bool IsTraceWord(uint32_t w) const = 0;
    virtual uint32_t GetArtfulIncColorOfPoint(int IndexOfImage) const = 0;
    virtual void ClearArtfulTraces();

    // Into and out of the lit index (inline: each acquisition does them for every pixel it lights or
    // leaves).
    void AddPointToPoloska(int x, int y) {
        const int b = x * FX_Factor_Kv + y / 8;
        ZS_ASSERT(x >= 0 && y >= 0 && y <= FYLast && b < SizeBand, "Vot ono BAND");
        uint8_t& band = FMBandsOfImage[static_cast<size_t>(b)];
        if (band == 0) {
            const int k = x / 8 * FX_Factor_Kv + y / 8;
            ZS_ASSERT(k < SizeKv, "Vot ono Kv");
            FMSquaresOfImage[static_cast<size_t>(k)] |= static_cast<uint8_t>(1u << (x % 8));
        }
        band |= static_cast<uint8_t>(1u << (y % 8));
    }
    void ClrPointFromPoloska(int x, int y) {
        const int b = x * FX_Factor_Kv + y / 8;
        ZS_ASSERT(x >= 0 && y >= 0 && y <= FYLast && b < SizeBand, "Vot ono BAND");
        uint8_t& band = FMBandsOfImage[static_cast<size_t>(b)];
        if (band == 0) return;
        band = static_cast<uint8_t>(band & ~(1u << (y % 8)));
        if (band == 0) {
            const int k = x / 8 * FX_Factor_Kv + y / 8;
            ZS_ASSERT(k < SizeKv, "Vot ono Kv");
            FMSquaresOfImage[static_cast<size_t>(k)] =
                static_cast<uint8_t>(FMSquaresOfImage[static_cast<size_t>(k)] & ~(1u << (x % 8)));
        }
    }
    bool IsThereBehaviorPoint(int Index) const { return Art(static_cast<size_t>(Index)) != 0; }
    // Refreshes every pixel of the lit index (one update bracket per square).
    void PaintArtfulPixels();
    // Sets (x + 21, y) of a screen-sized ghost for every trace pixel inside the border.
    void CopyArtfulTracesToDublBMP(std::vector<uint8_t>& aBMP, int bmpWidth) const;

    // The ink's word of a pixel; an index outside the layer is a range error.
    uint32_t Word(int index) const;
    bool IsLit(int x, int y) const;
    int LitCount() const;

protected:
    int Index(int x, int y) const { return x * FInk_X_Fact + y; }
    uint32_t& Art(size_t index) { return FWords[index * signal_pixel::kWords]; }
    uint32_t Art(size_t index) const { return FWords[index * signal_pixel::kWords]; }
    // Visits the lit pixels of the squares from `from` on, stopping after the square in which the visits
    // reach `budget`; f(x, y, index) returns true to take the pixel out of the index. Gives the first
    // square not visited (SizeKv once all are).
    template <class F>
    int ForEachLit(F&& f, int from = 0, size_t budget = SIZE_MAX);

    // The ink's words: the second word of each of the layer's pixels.
    uint32_t* FWords;
    size_t FPixels;
    std::vector<uint8_t> FMSquaresOfImage;
    std::vector<uint8_t> FMBandsOfImage;
    // The lit bands of one walk, column << 16 | row group << 8 | the band's bits (kept, so that a walk
    // allocates nothing once the trace has grown).
    std::vector<int32_t> FLitScratch;
    int FInk_X_Fact;
    int NKvadratov_X;
    int NPolos_Kvadratov_Y;
    int FX_Factor_Kv;
    int SizeKv;
    int SizeBand;
};

class TPersistInk : public TArtfulInk {
public:
    TPersistInk(TTotalSignalLayer* Papa, int aXLast, int aYLast);

    TInkKind Kind() const override { return tikPersist; }
    void PixelFades(int x, int y, int IndexOfImage) override;
    // What PixelFades does to the ink's word: the pixel starts to fade now.
    void Stamp(int IndexOfImage) { SetStamp(IndexOfImage, StampOfNow()); }
    uint32_t StampOfNow() const { return static_cast<uint32_t>(FClock->Now()) & kStampMask; }
    void SetStamp(int IndexOfImage, uint32_t stamp) { Art(static_cast<size_t>(IndexOfImage)) = stamp; }
    bool IsTraceWord(uint32_t w) const override { return w != 0 && w < 0x20000000u; }
    uint32_t GetArtfulIncColorOfPoint(int IndexOfImage) const override {
        const uint32_t w = Art(static_cast<size_t>(IndexOfImage));
        return w ? FPersistColorsAndOpacity[w >> 28] : 0;
    }

    // Seconds; above 160000 counts as 160000.
    void SetPersistanceTime(double Time);
    uint32_t PersistanceTime() const { return FPersistanceTime; }
    void SetPersistColor(uint32_t SignalColorAndOpacity);
    uint32_t PersistColor(int step) const { return FPersistColorsAndOpacity.at(static_cast<size_t>(step)); }

    // Ages every lit pixel once; with ClearAll every lit pixel is cleared.
    void SostaritjTochki(bool ClearAll);
    // The same pass in parts of about `budget` pixels, each call going on where the previous one
    // stopped (fade false: only keeps the stamps in range); true once the pass has reached the end.
    bool AgeSome(bool fade, size_t budget);
    // Keeps the stamps of overdue pixels within reach of the clock without changing what they show
    // (run in place of ageing while a signal is dragged).
    void KeepStampsInRange();

private:
    // Ages the lit pixels of the squares from `from` on (see ForEachLit, whose answer it gives).
    int Age(bool ClearAll, bool fade, int from = 0, size_t budget = SIZE_MAX);

    static constexpr uint32_t kStampMask = 0x0FFFFFFFu;
    const TPersistenceClock* FClock;
    uint32_t FPersistanceTime = 0;
    // Where the pass made in parts goes on.
    int FAgeCursor = 0;
    std::array<uint32_t, 16> FPersistColorsAndOpacity{};
};

class TGradientInk : public TArtfulInk {
public:
    static constexpr int kColumns = 4112;

    TGradientInk(TTotalSignalLayer* Papa, int aXLast, int aYLast);

    TInkKind Kind() const override { return tikGradient; }
    void PixelFades(int x, int y, int IndexOfImage) override;
    bool IsTraceWord(uint32_t w) const override { return w != 0 && w > 0x2FFFFFFFu; }
    uint32_t GetArtfulIncColorOfPoint(int IndexOfImage) const override {
        const uint32_t z = Art(static_cast<size_t>(IndexOfImage)) >> 28;
        return z ? FZoneColors[z - 1] : 0;
    }
    void ClearArtfulTraces() override;

    void SetRefreshTime(double Time);
    uint32_t RefreshTime() const { return FRefreshTime; }
    void AfterStartNewSignal();
    void IncrementFrequency(int x, int y, uint32_t Krat);
    void Add_DB_PointToGradientInk(int x, int y, uint32_t Krat);
    void AddRepetitionAbscissArrayPoint(int Absc);
    void FinRepetitionAbscissArray(bool DB_Mode_or_XY_Signal);
    bool RepetitionArrayFilled() const { return FRepetitionArrayFilled; }
    void FinishOfSignal(bool dbLayer);

    // Zone 1..5; a stored value of at most $FFFFFF is made opaque. Reading gives the low three bytes.
    uint32_t GetZoneColors(int zone) const;
    void SetZoneColors(int zone, uint32_t c);
    uint32_t ZoneColorWord(int zone) const { return FZoneColors.at(static_cast<size_t>(zone - 1)); }
    uint32_t GetMaxZoneDensity(int zone) const { return FZoneDensity.at(static_cast<size_t>(zone - 1)); }
    uint32_t MaxRelDensityAfterAcq() const { return FMaxRelDensityAfterAcq; }
    uint32_t MaxRelDensityAfterDisplay() const { return FMaxRelDensityAfterDisplay; }
    uint32_t Repetition(int column) const { return FRepetitionAbscissArray.at(static_cast<size_t>(column)); }

    uint32_t RelativeDensity(uint32_t count, int x) const;
    int ZoneOfDensity(uint32_t d) const;
    // Thresholds of zones 1..5 for a maximum density M.
    static std::array<uint32_t, 5> ZoneThresholds(uint32_t M);

private:
    bool IsBorder(int x, int y) const;
    void Reclassify(bool onlyUnclassified);

    uint32_t FRefreshTime = 0;
    uint64_t FNextRefresh = 0;
    std::vector<uint32_t> FRepetitionAbscissArray;
    uint32_t FMinRepetition = 0;
    std::vector<uint8_t> FFilledAbscissas;
    std::array<uint32_t, 5> FZoneColors{0xFF800000u, 0xFF000080u, 0xFF008080u, 0xFF800080u, 0xFF808000u};
    std::array<uint32_t, 5> FZoneDensity{};
    uint32_t FMaxRelDensityAfterAcq = 0;
    uint32_t FMaxRelDensityAfterDisplay = 0;
    bool FRepetitionArrayFilled = false;
};

}  // namespace zs
