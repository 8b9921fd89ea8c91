#pragma once
// How the pixels a signal layer has hit look over time. The simple ink draws a hit pixel until the layer
// clears it; the persistence ink stamps each pixel with the panel clock and fades it in 16 steps over the
// persistence time; the gradient ink counts hits per pixel and colours each by its relative density in
// five zones. The two remembering inks keep one word per pixel and a two-level index of the lit pixels
// (a bit per pixel in bands of 8 rows, a bit per non-empty band in squares of 8 x 8), so periodic work
// visits only lit pixels.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/DisplayTypes.h"

namespace zs {

class TScreenLayer;
class TSignalScreen;
struct TDisplayEnv;

class TInk {
public:
    TInk(TScreenLayer* Papa, int aXLast, int aYLast, const std::string& kindName = "Simple Ink of ");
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
    TScreenLayer* FPapa;
};

class TArtfulInk : public TInk {
public:
    TArtfulInk(TScreenLayer* Papa, int aXLast, int aYLast, const std::string& kindName);

    // A word that belongs to the visible trace (copied into a drag ghost).
    virtual bool IsTraceWord(uint32_t w) const = 0;
    virtual uint32_t GetArtfulIncColorOfPoint(int IndexOfImage) const = 0;
    virtual void ClearArtfulTraces();

    void AddPointToPoloska(int x, int y);
    void ClrPointFromPoloska(int x, int y);
    bool IsThereBehaviorPoint(int Index) const { return FMArtPointsBehavior[static_cast<size_t>(Index)] != 0; }
    // Refreshes every pixel of the lit index (one update bracket per square).
    void PaintArtfulPixels();
    // Sets (x + 21, y) of a screen-sized ghost for every trace pixel inside the border.
    void CopyArtfulTracesToDublBMP(std::vector<uint8_t>& aBMP, int bmpWidth) const;

    uint32_t Word(int index) const { return FMArtPointsBehavior.at(static_cast<size_t>(index)); }
    void PrefetchWord(size_t index) const { __builtin_prefetch(FMArtPointsBehavior.data() + index, 1); }
    bool IsLit(int x, int y) const;
    int LitCount() const;

protected:
    int Index(int x, int y) const { return x * FInk_X_Fact + y; }
    // Visits the lit pixels of the squares from `from` on, stopping after the square in which the visits
    // reach `budget`; f(x, y, index) returns true to take the pixel out of the index. Gives the first
    // square not visited (SizeKv once all are).
    template <class F>
    int ForEachLit(F&& f, int from = 0, size_t budget = SIZE_MAX);

    std::vector<uint32_t> FMArtPointsBehavior;
    std::vector<uint8_t> FMSquaresOfImage;
    std::vector<uint8_t> FMBandsOfImage;
    // The lit pixels of one walk, column << 16 | row (kept, so that a walk allocates nothing once the
    // trace has grown).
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
    TPersistInk(TScreenLayer* Papa, int aXLast, int aYLast);

    TInkKind Kind() const override { return tikPersist; }
    void PixelFades(int x, int y, int IndexOfImage) override;
    bool IsTraceWord(uint32_t w) const override { return w != 0 && w < 0x20000000u; }
    uint32_t GetArtfulIncColorOfPoint(int IndexOfImage) const override {
        const uint32_t w = FMArtPointsBehavior[static_cast<size_t>(IndexOfImage)];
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

    uint32_t FPersistanceTime = 0;
    // Where the pass made in parts goes on.
    int FAgeCursor = 0;
    std::array<uint32_t, 16> FPersistColorsAndOpacity{};
};

class TGradientInk : public TArtfulInk {
public:
    static constexpr int kColumns = 4112;

    TGradientInk(TScreenLayer* Papa, int aXLast, int aYLast);

    TInkKind Kind() const override { return tikGradient; }
    void PixelFades(int x, int y, int IndexOfImage) override;
    bool IsTraceWord(uint32_t w) const override { return w != 0 && w > 0x2FFFFFFFu; }
    uint32_t GetArtfulIncColorOfPoint(int IndexOfImage) const override {
        const uint32_t z = FMArtPointsBehavior[static_cast<size_t>(IndexOfImage)] >> 28;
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
