/*
 * Keeps running sums, so that each new item updates mean, extremes and deviations without the
 * earlier items being stored, except in window mode, which holds the last FCoefficient values in a
 * ring. Both classes derive the deviations from the sum of squares less n times the squared mean.
 * A change of mode or coefficient starts the collection afresh through NewStat.
 */
#include "common/Stat.h"

#include <algorithm>
#include <cmath>

namespace zs {

TStat::TStat() { TStat::NewStat(); }

// The huge opposite limits make the first item replace both extremes in TModedStat, which compares
// without a special case for it. FD stays at 1e101 until an item arrives.
void TStat::NewStat() {
    FM = 0;
    FD = 1e101;
    Fn = 0;
    FMin = 1e101;
    FMax = -1e101;
    FSumX2 = 0;
}

// The weight enters the sums directly, so a large one costs no more than 1. Example: 2 with weight
// 3, then 6 with weight 1, gives n = 4, mean 3 and a sum of squares of 48; h = 48 - 4 * 9 = 12, so
// FD = sqrt(12 / 3) = 2 and FAC_RMS = sqrt(3).
void TStat::AddItem(double Item, uint32_t Krat) {
    if (Krat == 0) return;
    const int64_t m = Fn;
    const double k = static_cast<double>(Krat);
    Fn += Krat;
    const double n = static_cast<double>(Fn);
    FM = (static_cast<double>(m) * FM + k * Item) / n;
    if (m > 0) {
        FMin = std::min(FMin, Item);
        FMax = std::max(FMax, Item);
        FSumX2 += k * Item * Item;
    } else {
        FMin = FMax = Item;
        FSumX2 = k * Item * Item;
    }
    FRMS = std::sqrt(FSumX2 / n);
    const double h = FSumX2 - n * FM * FM;
    // Rounding can push h slightly below zero for nearly equal items, and the root would then be
    // NaN.
    if (m > 0 && h >= 0) {
        FD = std::sqrt(h / (n - 1));
        FAC_RMS = std::sqrt(h / n);
    } else {
        FD = 0;
        FAC_RMS = 0;
    }
}

TModedStat::TModedStat() { TModedStat::NewStat(); }

void TModedStat::SetMode(TStatisticMode Mode, uint16_t Coef) {
    // Compare with the coefficient the mode would really use, so that setting the same mode again never
    // throws the collected items away.
    const bool windowed = Mode == smWindow || Mode == smWeight;
    const uint16_t coef = windowed ? std::clamp(Coef, MinCoefficient, MaxCoefficient) : FCoefficient;
    if (Mode == FStatMode && coef == FCoefficient) return;
    FStatMode = Mode;
    FCoefficient = coef;
    // The ring must have exactly FCoefficient cells, as AddOneItem wraps its index at that length.
    // Old contents need no clearing in NewStat: cells are read only once the window is full again.
    if (Mode == smWindow) FMValues.assign(FCoefficient, 0.0);
    NewStat();
}

void TModedStat::NewStat() {
    TStat::NewStat();
    FSumX = 0;
    FMPointer = 0;
}

void TModedStat::AddItem(double Item, uint32_t Krat) {
    for (uint32_t i = 0; i < Krat; ++i) AddOneItem(Item);
}

// h is the number of items the deviations are based on: all of them, those in the window, or at
// most K when weighting.
void TModedStat::AddOneItem(double x) {
    int64_t n = Fn;
    const int64_t K = FCoefficient;
    int64_t h = 0;
    FMin = std::min(FMin, x);
    FMax = std::max(FMax, x);
    switch (FStatMode) {
        case smPermanent:
            ++n;
            FM = (x + static_cast<double>(n - 1) * FM) / static_cast<double>(n);
            FSumX2 += x * x;
            h = n;
            break;
        case smWindow: {
            if (n >= K) {
                const double old = FMValues[FMPointer];
                // The new value goes into the ring before the extremes are searched, so the search
                // sees the window as it now is.
                FMValues[FMPointer] = x;
                FSumX += x - old;
                FSumX2 += x * x - old * old;
                // Only a leaving extreme needs the whole window looked at again.
                const double tol = std::fabs(FM) * 1e-7;
                if (FMin + tol > old) FMin = *std::min_element(FMValues.begin(), FMValues.end());
                if (FMax - tol < old) FMax = *std::max_element(FMValues.begin(), FMValues.end());
            } else {
                ++n;
                FSumX += x;
                FSumX2 += x * x;
                FMValues[FMPointer] = x;
            }
            ++FMPointer;
            if (FMPointer >= K) FMPointer = 0;
            h = n;
            FM = FSumX / static_cast<double>(n);
            break;
        }
        case smWeight:
            ++n;
            if (n > K) {
                h = K;
                // Once more than K items have come, the old sum shrinks by (K - 1) / K before the
                // new square is added. With K = 8 and a sum of 80, adding 4 gives 16 + 70 = 86.
                // The extremes do not fade: they cover every item since the reset.
                FSumX2 = x * x + static_cast<double>(K - 1) * FSumX2 / static_cast<double>(K);
            } else {
                h = n;
                FSumX2 += x * x;
            }
            FM = (x + static_cast<double>(h - 1) * FM) / static_cast<double>(h);
            break;
    }
    Fn = n;
    const double hd = static_cast<double>(h);
    const double v = FSumX2 - hd * FM * FM;
    // A single item would divide by zero below, and rounding can make v negative.
    if (h == 1 || v < 0) {
        FD = 0;
        FAC_RMS = 0;
    } else {
        FD = std::sqrt(v / (hd - 1));
        FAC_RMS = std::sqrt(v / hd);
    }
}

}  // namespace zs
