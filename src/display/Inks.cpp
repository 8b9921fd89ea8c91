/*
 * Implements the inks that decide what a signal pixel remembers after it is hit. The plain base
 * only asks the layer to refresh the pixel; the two remembering inks keep a word per pixel, with a
 * fade step or colour zone in the top four bits and a time stamp or hit count in the low 28. A
 * two-level bit index of lit pixels lets ageing, repainting and classifying skip the dark areas.
 * The persistence ink stamps hits and Age later moves them through 16 dimmer steps. The gradient
 * ink counts hits first, then sorts them into five zones by density, so FinRepetitionAbscissArray
 * and FinishOfSignal have to follow the counting.
 */
#include "display/Inks.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "common/Assert.h"
#include "display/DisplayEnv.h"
#include "display/Plotters.h"
#include "display/ScreenLayer.h"
#include "display/SignalScreen.h"
#include "display/TotalSignalLayer.h"

namespace zs {

namespace {

// The low 28 bits of a pixel's word; the four bits above them hold the step or the zone.
constexpr uint32_t kStampMask = 0x0FFFFFFFu;

// The set bits of each byte (std::popcount is a library call on the processors the build targets).
constexpr auto kBitsOf = [] {
    std::array<uint8_t, 256> n{};
    for (unsigned b = 0; b < 256; ++b) n[b] = static_cast<uint8_t>(std::popcount(b));
    return n;
}();

}  // namespace

// ---------------------------------------------------------------------------------------------------
TInk::TInk(TTotalSignalLayer* Papa, int aXLast, int aYLast, const std::string& kindName)
    : FName(kindName + Papa->Name()), FXLast(aXLast), FYLast(aYLast), FPapa(Papa) {
    CopyPropertiesFromLayer(Papa->GetSignalScreen(), Papa->LayerRank(), Papa->XY());
}

void TInk::CopyPropertiesFromLayer(TSignalScreen* aSignalScreen, int aLayerRank, bool aXY) {
    FSignalScreen = aSignalScreen;
    FLayerRank = static_cast<uint8_t>(aLayerRank);
    FXY = aXY;
}

void TInk::Refresh(int index, int x, int y) { FPapa->RefreshOwnPixel(index, x, y); }

void TInk::PixelFades(int x, int y, int IndexOfImage) { Refresh(IndexOfImage, x, y); }

// ---------------------------------------------------------------------------------------------------
TArtfulInk::TArtfulInk(TTotalSignalLayer* Papa, int aXLast, int aYLast, const std::string& kindName)
    : TInk(Papa, aXLast, aYLast, kindName) {
    // With at most 2048 rows the row group y / 8 stays within 0..255, which ForEachLit needs to
    // pack it into 8 bits.
    ZS_ASSERT(aYLast < 2048, "Vot ono BAND");
    FInk_X_Fact = aYLast + 1;
    // Enough squares and row groups to hold every column 0..FXLast and row 0..FYLast, however small the
    // layer is.
    NKvadratov_X = aXLast / 8 + 1;
    NPolos_Kvadratov_Y = aYLast / 8 + 1;
    FX_Factor_Kv = NPolos_Kvadratov_Y;
    SizeKv = NKvadratov_X * NPolos_Kvadratov_Y;
    SizeBand = (aXLast + 1) * NPolos_Kvadratov_Y;
    ZS_ASSERT(Papa->WordsPerPixel() == signal_pixel::kWords, "A remembering ink needs a word beside each pixel's");
    FPixels = static_cast<size_t>(aXLast + 1) * static_cast<size_t>(aYLast + 1);
    // The ink's words lie inside the layer's own array, each right after the layer's word for the
    // same pixel, so the ink does not own them.
    FWords = Papa->GetExistPoints() + 1;
    for (size_t i = 0; i < FPixels; ++i) Art(i) = 0;
    FMSquaresOfImage.assign(static_cast<size_t>(SizeKv), 0);
    FMBandsOfImage.assign(static_cast<size_t>(SizeBand), 0);
}

// Calls f(x, y, index) for the lit pixels, starting at square `from`; when f returns true the
// pixel leaves the lit index. The budget is checked between squares, so a started square is
// finished and the count can pass the budget by up to 63 pixels. The result is the square to go on
// from, or SizeKv when the pass is complete.
template <class F>
int TArtfulInk::ForEachLit(F&& f, int from, size_t budget) {
    // The lit bands (8 rows of a column, whose words lie side by side) are listed first and the words of
    // a band asked for a few bands ahead: they lie scattered over the layer and would otherwise be
    // waited for one band at a time.
    FLitScratch.clear();
    size_t pixels = 0;
    int sq = std::max(from, 0);
    for (; sq < SizeKv && pixels < budget; ++sq) {
        const unsigned sb = FMSquaresOfImage[static_cast<size_t>(sq)];
        if (!sb) continue;
        const int x0 = sq / FX_Factor_Kv * 8, gy = sq % FX_Factor_Kv;
        for (unsigned bits = sb; bits; bits &= bits - 1) {
            const int x = x0 + std::countr_zero(bits);
            const unsigned rows = FMBandsOfImage[static_cast<size_t>(x * FX_Factor_Kv + gy)];
            if (!rows) continue;
            // One entry per band: column from bit 16 up, row group in bits 8 to 15, lit rows in
            // the low byte.
            FLitScratch.push_back(x << 16 | gy << 8 | static_cast<int32_t>(rows));
            pixels += kBitsOf[rows];
        }
    }
    constexpr size_t kAhead = 16;
    const size_t n = FLitScratch.size();
    const int32_t* lit = FLitScratch.data();
    auto first = [&](int32_t band) { return (band >> 16) * FInk_X_Fact + (band >> 8 & 0xFF) * 8; };
    for (size_t j = 0; j < std::min(n, kAhead); ++j) __builtin_prefetch(&Art(static_cast<size_t>(first(lit[j]))), 1);
    for (size_t j = 0; j < n; ++j) {
        if (j + kAhead < n) __builtin_prefetch(&Art(static_cast<size_t>(first(lit[j + kAhead]))), 1);
        const int x = lit[j] >> 16, gy = lit[j] >> 8 & 0xFF, idx0 = first(lit[j]);
        unsigned rows = static_cast<unsigned>(lit[j]) & 0xFFu, kept = rows;
        for (; rows; rows &= rows - 1) {
            const int r = std::countr_zero(rows);
            if (f(x, gy * 8 + r, idx0 + r)) kept &= ~(1u << r);
        }
        if (kept == (static_cast<unsigned>(lit[j]) & 0xFFu)) continue;
        // Out of the lit index, as ClrPointFromPoloska takes them out.
        FMBandsOfImage[static_cast<size_t>(x * FX_Factor_Kv + gy)] = static_cast<uint8_t>(kept);
        // The square's bit may stay set only while the column still has lit rows in this group;
        // otherwise later passes would look at an empty band.
        if (!kept) {
            uint8_t& square = FMSquaresOfImage[static_cast<size_t>(x / 8 * FX_Factor_Kv + gy)];
            square = static_cast<uint8_t>(square & ~(1u << (x % 8)));
        }
    }
    return sq;
}

uint32_t TArtfulInk::Word(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= FPixels)
        throw std::out_of_range("Pixel index " + std::to_string(index) + " is outside the layer");
    return Art(static_cast<size_t>(index));
}

// A pixel is lit when both levels say so. With FX_Factor_Kv = 32, the pixel x = 19, y = 37 is bit
// 5 of band 19 * 32 + 4 = 612 and bit 3 of square 2 * 32 + 4 = 68.
bool TArtfulInk::IsLit(int x, int y) const {
    const uint8_t band = FMBandsOfImage.at(static_cast<size_t>(x * FX_Factor_Kv + y / 8));
    if (!(band & (1u << (y % 8)))) return false;
    return FMSquaresOfImage.at(static_cast<size_t>(x / 8 * FX_Factor_Kv + y / 8)) & (1u << (x % 8));
}

int TArtfulInk::LitCount() const {
    int n = 0;
    for (int sq = 0; sq < SizeKv; ++sq) {
        const uint8_t sb = FMSquaresOfImage[static_cast<size_t>(sq)];
        for (int bit = 0; bit < 8; ++bit)
            if (sb & (1u << bit))
                n += std::popcount(FMBandsOfImage[static_cast<size_t>((sq / FX_Factor_Kv * 8 + bit) * FX_Factor_Kv +
                                                                      sq % FX_Factor_Kv)]);
    }
    return n;
}

// Refreshes the lit pixels without changing their words, and on the way drops the square bits
// whose band has become empty.
void TArtfulInk::PaintArtfulPixels() {
    for (int sq = 0; sq < SizeKv; ++sq) {
        uint8_t sb = FMSquaresOfImage[static_cast<size_t>(sq)];
        if (!sb) continue;
        const int x0 = sq / FX_Factor_Kv * 8, gy = sq % FX_Factor_Kv;
        FPapa->BeginUpdate();
        for (int bit = 0; bit < 8; ++bit) {
            if (!(sb & (1u << bit))) continue;
            const int x = x0 + bit;
            const uint8_t band = FMBandsOfImage[static_cast<size_t>(x * FX_Factor_Kv + gy)];
            if (!band) {
                sb = static_cast<uint8_t>(sb & ~(1u << bit));
                continue;
            }
            for (int rb = 0; rb < 8; ++rb)
                if (band & (1u << rb)) Refresh(x * FInk_X_Fact + gy * 8 + rb, x, gy * 8 + rb);
        }
        FPapa->EndUpdate();
        FMSquaresOfImage[static_cast<size_t>(sq)] = sb;
    }
}

// Walks all the words and not the lit index, because IncrementFrequency leaves counts in pixels
// that are not in the index yet.
void TArtfulInk::ClearArtfulTraces() {
    FPapa->BeginUpdate();
    for (size_t i = 0; i < FPixels; ++i) {
        if (!Art(i)) continue;
        Art(i) = 0;
        const int idx = static_cast<int>(i);
        Refresh(idx, idx / FInk_X_Fact, idx % FInk_X_Fact);
    }
    FPapa->EndUpdate();
    std::fill(FMSquaresOfImage.begin(), FMSquaresOfImage.end(), 0);
    std::fill(FMBandsOfImage.begin(), FMBandsOfImage.end(), 0);
}

void TArtfulInk::CopyArtfulTracesToDublBMP(std::vector<uint8_t>& aBMP, int bmpWidth) const {
    for (int x = 1; x < FXLast; ++x)
        for (int y = 1; y < FYLast; ++y) {
            if (!IsTraceWord(Art(static_cast<size_t>(x * FInk_X_Fact + y)))) continue;
            // The bitmap runs row by row while the ink runs column by column, and the plot starts
            // after the left margin: x = 10, y = 2 at width 600 lands at 1200 + 10 + 21 = 1231.
            const size_t p = static_cast<size_t>(y) * bmpWidth + x + kLeftMargin;
            if (p < aBMP.size()) aBMP[p] = 1;
        }
}

// ---------------------------------------------------------------------------------------------------
TPersistInk::TPersistInk(TTotalSignalLayer* Papa, int aXLast, int aYLast)
    : TArtfulInk(Papa, aXLast, aYLast, "Persist Ink of "), FClock(&Papa->Env().Clock) {}

// Kept in clock units of a hundredth, so 2.5 becomes 250. The upper limit gives 16,000,000, well
// inside the 28 bits of a stamp.
void TPersistInk::SetPersistanceTime(double Time) {
    if (Time > 160000) Time = 160000;
    if (Time < 0) Time = 0;
    FPersistanceTime = static_cast<uint32_t>(std::nearbyint(Time * 100));
}

void TPersistInk::SetPersistColor(uint32_t SignalColorAndOpacity) {
    double a = SignalColorAndOpacity >> 24;
    for (int i = 0; i < 16; ++i) {
        // Each step is dimmer than the one before, the first included: 255 gives 246, 237, 228 and
        // so on. From 13 down the rounding returns the same value, so the opacity stops falling
        // there.
        a = std::nearbyint(a / 1.0375);
        FPersistColorsAndOpacity[static_cast<size_t>(i)] = ColorWordOf(SignalColorAndOpacity, static_cast<uint32_t>(a));
    }
    FPapa->RepaintMe();
}

void TPersistInk::PixelFades(int x, int y, int IndexOfImage) {
    Stamp(IndexOfImage);
    Refresh(IndexOfImage, x, y);
    // Age reaches pixels only through the lit index, so a stamped pixel left out of it would never
    // fade.
    AddPointToPoloska(x, y);
}

void TPersistInk::SostaritjTochki(bool ClearAll) { Age(ClearAll, true); }

// Changes no step and no colour; it only moves overdue stamps forward so that they cannot wrap
// round to look fresh.
void TPersistInk::KeepStampsInRange() { Age(false, false); }

// Ages one portion and remembers the square to go on from. True means the pass has reached the end
// and the next call starts a new one.
bool TPersistInk::AgeSome(bool fade, size_t budget) {
    FAgeCursor = Age(false, fade, FAgeCursor, budget);
    if (FAgeCursor < SizeKv) return false;
    FAgeCursor = 0;
    return true;
}

// A pixel moves at most one step per visit, when its age passes s * (step + 1). The stamp stays
// that of the hit, so with a persistence of 1600 the steps follow at ages over 100, 200 and so on,
// and the pixel goes out over 1600. A pixel already overdue at step 0 still takes 16 fading visits
// to disappear.
int TPersistInk::Age(bool ClearAll, bool fade, int from, size_t budget) {
    const TPersistenceClock& clock = FPapa->Env().Clock;
    const uint32_t now = static_cast<uint32_t>(clock.Now()) & kStampMask;
    const uint32_t persist = FPersistanceTime;
    const uint32_t s = persist / 16;
    // Every pixel lit now was stamped at or before the previous tick, so a pause longer than the
    // persistence time leaves every one of them overdue, however the 28-bit stamps compare.
    const bool allOverdue = clock.Now() - clock.PreviousTick() > persist;
    // The oldest age at which a pixel of each step is left as it is: it neither steps nor needs its
    // stamp kept in range (most lit pixels, on most ticks).
    std::array<uint32_t, 16> untouched{};
    for (uint32_t k = 0; k < 16; ++k) untouched[k] = fade ? std::min(s * (k + 1), persist) : persist;
    return ForEachLit(
        [this, ClearAll, fade, now, persist, s, allOverdue, untouched](int x, int y, int idx) {
            uint32_t& w = Art(static_cast<size_t>(idx));
            if (ClearAll) {
                w = 0;
                Refresh(idx, x, y);
                return true;
            }
            uint32_t t = w & kStampMask;
            const uint32_t k = w >> 28;
            // The masked difference is right across a wrap of the stamp: stamp 0x0FFFFFFE seen at
            // 3 gives an age of 5.
            if (!allOverdue && ((now - t) & kStampMask) <= untouched[k]) return false;
            uint32_t age = allOverdue ? UINT32_MAX : (now - t) & kStampMask;
            if (age > persist) {
                // Older than the whole persistence: keep it just overdue, so that its 28-bit stamp never
                // falls a wrap behind the clock.
                age = persist + 1;
                t = (now - age) & kStampMask;
                w = (k << 28) | t;
            }
            if (!fade || age <= s * (k + 1)) return false;
            // No step follows the last one, so the pixel is erased, and returning true takes it
            // out of the lit index.
            if (k == 15) {
                w = 0;
                Refresh(idx, x, y);
                return true;
            }
            w = ((k + 1) << 28) | t;
            Refresh(idx, x, y);
            return false;
        },
        from, budget);
}

// ---------------------------------------------------------------------------------------------------
TGradientInk::TGradientInk(TTotalSignalLayer* Papa, int aXLast, int aYLast)
    : TArtfulInk(Papa, aXLast, aYLast, "Gradient Ink of "),
      FRepetitionAbscissArray(kColumns, 0u),
      FFilledAbscissas(kColumns, 0) {
    ClearArtfulTraces();
}

void TGradientInk::SetRefreshTime(double Time) {
    if (Time > 160000) Time = 160000;
    if (Time < 0) Time = 0;
    FRefreshTime = static_cast<uint32_t>(std::nearbyint(Time * 100));
}

// Clears the layer once more than the refresh time has passed since the last such clearing, whose
// time FNextRefresh holds. With a refresh time of 500 and a clearing at 1000, the next one comes
// at 1501 or later. A refresh time of 0 turns this off.
void TGradientInk::AfterStartNewSignal() {
    if (FRefreshTime == 0) return;
    const uint64_t clock = FPapa->Env().Clock.Now();
    // Stops at 0, as the unsigned difference would wrap while the clock is still below the refresh
    // time.
    const uint64_t due = clock > FRefreshTime ? clock - FRefreshTime : 0;
    if (FNextRefresh < due) {
        FNextRefresh = clock;
        FPapa->ClearMe();
    }
}

// The pixels that collect no counts: the two outermost rows at each edge and, on an XY screen, the
// two outermost columns.
bool TGradientInk::IsBorder(int x, int y) const {
    if (y <= 1 || y >= FYLast - 1) return true;
    return FXY && (x <= 1 || x >= FXLast - 1);
}

// Evens out columns that were passed a different number of times: 12 hits in a column passed 6
// times, with a least of 3 passes, count as 12 / 6 * 3 = 6.
uint32_t TGradientInk::RelativeDensity(uint32_t count, int x) const {
    uint32_t R = FRepetitionAbscissArray[static_cast<size_t>(x)];
    if (R == 0) R = 1;
    return static_cast<uint32_t>(std::nearbyint(static_cast<double>(count) / R * FMinRepetition));
}

std::array<uint32_t, 5> TGradientInk::ZoneThresholds(uint32_t M) {
    static const uint8_t table[15][5] = {
        {1, 0, 0, 0, 0},  {1, 2, 0, 0, 0},  {1, 2, 3, 0, 0},  {1, 2, 3, 4, 0},  {1, 2, 3, 4, 5},
        {1, 2, 3, 4, 6},  {1, 2, 3, 4, 7},  {1, 2, 3, 4, 8},  {1, 2, 3, 5, 9},  {1, 2, 3, 5, 10},
        {1, 2, 3, 6, 11}, {1, 2, 3, 6, 12}, {1, 2, 4, 7, 13}, {1, 2, 4, 7, 14}, {1, 2, 4, 8, 15},
    };
    // Each zone spans a doubling: M = 160 gives 10, 20, 40, 80, 160. From 15 down M / 16 would be
    // 0, so the table serves those.
    if (M > 15) return {M / 16, M / 8, M / 4, M / 2, M};
    if (M == 0) return {};
    std::array<uint32_t, 5> t{};
    for (int i = 0; i < 5; ++i) t[static_cast<size_t>(i)] = table[M - 1][i];
    return t;
}

// While the maximum is below 6 the density is its own zone. Above that the thresholds decide: with
// 10, 20, 40, 80, a density of 45 is zone 4.
int TGradientInk::ZoneOfDensity(uint32_t d) const {
    if (FMaxRelDensityAfterDisplay < 6) return static_cast<int>(std::clamp<uint32_t>(d, 1, 5));
    if (d > FZoneDensity[3]) return 5;
    if (d > FZoneDensity[2]) return 4;
    if (d > FZoneDensity[1]) return 3;
    if (d > FZoneDensity[0]) return 2;
    return 1;
}

// Only counts: the pixel gets no zone, no refresh and no place in the lit index until PixelFades
// is called for it.
void TGradientInk::IncrementFrequency(int x, int y, uint32_t Krat) {
    FFilledAbscissas.at(static_cast<size_t>(x)) = 1;
    if (IsBorder(x, y)) return;
    uint32_t& w = Art(static_cast<size_t>(Index(x, y)));
    // Added in 64 bits and held at the 28-bit maximum, so a full count cannot spill into the zone
    // bits. Storing the bare count also resets the zone to 0.
    const uint64_t c = std::min<uint64_t>(static_cast<uint64_t>(w & kStampMask) + Krat, kStampMask);
    w = static_cast<uint32_t>(c);
    const uint32_t d = RelativeDensity(static_cast<uint32_t>(c), x);
    if (d > FMaxRelDensityAfterAcq) FMaxRelDensityAfterAcq = d;
}

// Keeps the largest count given for the pixel instead of adding them up. The pixel enters the lit
// index at once, because FinishOfSignal classifies through that index.
void TGradientInk::Add_DB_PointToGradientInk(int x, int y, uint32_t Krat) {
    FFilledAbscissas.at(static_cast<size_t>(x)) = 1;
    if (IsBorder(x, y)) return;
    AddPointToPoloska(x, y);
    uint32_t& w = Art(static_cast<size_t>(Index(x, y)));
    const uint32_t k = std::min(Krat, kStampMask);
    // A raised count loses its zone, which marks the pixel for Reclassify(true).
    if ((w & kStampMask) < k) w = k;
}

void TGradientInk::AddRepetitionAbscissArrayPoint(int Absc) { ++FRepetitionAbscissArray.at(static_cast<size_t>(Absc)); }

// Settles the passes per column before densities are taken. In database or XY mode all columns
// weigh 1, so the density equals the count.
void TGradientInk::FinRepetitionAbscissArray(bool DB_Mode_or_XY_Signal) {
    if (DB_Mode_or_XY_Signal) {
        std::fill(FRepetitionAbscissArray.begin(), FRepetitionAbscissArray.end(), 1u);
        FMinRepetition = 1;
    } else {
        uint32_t least = 0;
        for (uint32_t& r : FRepetitionAbscissArray) {
            // Columns without a pass do not take part in the minimum: passes 0, 4, 6 give a
            // minimum of 4 and become 1, 4, 6.
            if (r != 0 && (least == 0 || r < least)) least = r;
            if (r == 0) r = 1;
        }
        FMinRepetition = least ? least : 1;
    }
    FRepetitionArrayFilled = true;
}

void TGradientInk::PixelFades(int x, int y, int IndexOfImage) {
    if (IsBorder(x, y)) {
        Refresh(IndexOfImage, x, y);
        return;
    }
    uint32_t& w = Art(static_cast<size_t>(IndexOfImage));
    const uint32_t c = w & kStampMask;
    // The zone joins the count in one word: a count of 12 in zone 2 is 0x2000000C.
    w = (static_cast<uint32_t>(ZoneOfDensity(RelativeDensity(c, x))) << 28) | c;
    Refresh(IndexOfImage, x, y);
    AddPointToPoloska(x, y);
}

void TGradientInk::Reclassify(bool onlyUnclassified) {
    ForEachLit([&](int x, int y, int idx) {
        uint32_t& w = Art(static_cast<size_t>(idx));
        // The limit is zone 5 with a full 28-bit count.
        ZS_ASSERT(w <= 0x5FFFFFFFu, "Colour-grade zone out of range");
        if (onlyUnclassified && (w >> 28) != 0) return false;
        const uint32_t c = w & kStampMask;
        const uint32_t z = static_cast<uint32_t>(ZoneOfDensity(RelativeDensity(c, x)));
        if (z != (w >> 28)) {
            w = (z << 28) | c;
            Refresh(idx, x, y);
        }
        return false;
    });
}

// Takes over the signal's highest density. The displayed maximum only grows until the ink is
// cleared, so pixels keep their zones unless a denser signal arrives, and then all lit pixels are
// sorted again.
void TGradientInk::FinishOfSignal(bool dbLayer) {
    if (dbLayer) {
        FinRepetitionAbscissArray(true);
        uint32_t m = 0;
        for (int x = 1; x < FXLast; ++x) {
            if (!FFilledAbscissas[static_cast<size_t>(x)]) continue;
            for (int y = 1; y < FYLast; ++y) {
                const uint32_t c = Art(static_cast<size_t>(Index(x, y))) & kStampMask;
                if (c) m = std::max(m, RelativeDensity(c, x));
            }
        }
        FMaxRelDensityAfterAcq = m;
    }
    if (FMaxRelDensityAfterDisplay < FMaxRelDensityAfterAcq) {
        FPapa->BeginUpdate();
        // The new maximum and thresholds must be in place before Reclassify, since ZoneOfDensity
        // reads both.
        FMaxRelDensityAfterDisplay = FMaxRelDensityAfterAcq;
        FZoneDensity = ZoneThresholds(FMaxRelDensityAfterDisplay);
        Reclassify(false);
        FPapa->EndUpdate();
    } else if (dbLayer) {
        // Cells added since the last growth of the maximum have no zone yet; nothing else classifies
        // database cells, so they are classified here against the present thresholds.
        FPapa->BeginUpdate();
        Reclassify(true);
        FPapa->EndUpdate();
    }
}

// Besides the pixels, forgets the passes and both maxima, so the next signal is graded from
// nothing.
void TGradientInk::ClearArtfulTraces() {
    TArtfulInk::ClearArtfulTraces();
    FZoneDensity = {};
    std::fill(FRepetitionAbscissArray.begin(), FRepetitionAbscissArray.end(), 0u);
    std::fill(FFilledAbscissas.begin(), FFilledAbscissas.end(), 0);
    FRepetitionArrayFilled = false;
    FMaxRelDensityAfterAcq = 0;
    FMaxRelDensityAfterDisplay = 0;
}

// Zones run from 1 to 5; a number outside that range throws.
uint32_t TGradientInk::GetZoneColors(int zone) const {
    return FZoneColors.at(static_cast<size_t>(zone - 1)) & 0x00FFFFFFu;
}

void TGradientInk::SetZoneColors(int zone, uint32_t c) {
    uint32_t& word = FZoneColors.at(static_cast<size_t>(zone - 1));
    // A colour given without opacity becomes fully opaque: 0x0000FF is stored as 0xFF0000FF.
    const uint32_t w = c <= 0x00FFFFFFu ? c | 0xFF000000u : c;
    if (w == word) return;
    word = w;
    // The pixels of the zone show the new colour at once.
    PaintArtfulPixels();
}

}  // namespace zs
