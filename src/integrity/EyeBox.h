#pragma once
// The eye geometry found in the eye hit histogram (screen cells: columns 0..4000, rows 0..1023): the one
// and zero levels, the NRZ crossings or the RZ edges, the eye window between the user's bounds, and the
// eye box that the eye parameter layer draws.
#include <array>
#include <cstdint>
#include <vector>

#include "analysis/histogram/AxisHist.h"
#include "signal/SignalTypes.h"

namespace zs {

enum TTypeOfEYE_On : uint8_t { eyeOff, eyeNRZ, eyeRZ, eyePAM4 };

struct TEyeEdgeRecord {
    double X = 0, Sigma = 0, MinX = 0, MaxX = 0;
};

struct TEyeBoxParameters {
    int Left = 0, Right = 4000;
    int LeftBound = 0, RightBound = 4000;
    int Top_Lvl3 = 1023, Bot_Lvl0 = 2;
    bool PAM4 = false;
    // LowThresh and UpThresh for NRZ and RZ; the rows of levels 1 and 2 for PAM4.
    int LowThresh_Lvl1 = 1, UpThresh_Lvl2 = 1023;
};

// What the user set for the eye: the bounds in % of the period and the threshold fractions.
struct TEyeDefinition {
    double LeftBound = 40, RightBound = 60;
    double Up = 0.8, Low = 0.2;
    TTypeOfEYE_On Type = eyeNRZ;
};

struct TEyeGeometry {
    double OneRow = 0, OneSigma = 0, ZeroRow = 0, ZeroSigma = 0;
    int OneInner = 0, ZeroInner = 0;
    int OneMaxRow = 0, OneMinRow = 0, ZeroMaxRow = 0, ZeroMinRow = 0;
    std::array<TEyeEdgeRecord, 3> Crossing{};  // [1] left, [2] right
    int ChosenCrossing = 1;
    std::array<int, 3> ZoneStart{}, ZoneEnd{};
    int EyeLeft = 0, EyeRight = 4000;
    double CrossingLevel = NoPointValue;
    std::array<TEyeEdgeRecord, 6> RZEdge{};
    bool RZInsidePulse = true;
    int RZFirstEdge = 0, RZRiseEdge = 0, RZFallEdge = 1;
    TEyeBoxParameters Box;
    bool EyeBoxShown = false;
};

// Left and right crossing at columns 100 and 400, as at a restart.
void InitEyeState(TEyeGeometry& g);

// The eye window between the bounds (in %) of the interval left..right, rounded.
void EyeWindowColumns(const TEyeDefinition& d, double left, double right, int& x1, int& x2);
// The 17-cell band around a mean cell.
void BandAround(double v, int& lo, int& hi);
// Upper and lower level rows: check mode (left 0) over the whole histogram, else in columns left..right,
// where the one and zero statistics of the geometry are measured as well.
bool FindEyeLevels(TFullHist& h, TEyeGeometry& g, int left, int right, int& upper, int& lower);

void SetEyeBox(TEyeGeometry& g, const TEyeDefinition& d, double left, double right, double top, double bottom);
void EyeBoxDeriveThresholds(TEyeGeometry& g, const TEyeDefinition& d);

bool CalcNrzEye(TFullHist& h, TEyeGeometry& g, const TEyeDefinition& d);
bool CalcRzEye(TFullHist& h, TEyeGeometry& g, const TEyeDefinition& d);

// Window statistics in cells, with the window's hit count; false when the window holds no hit.
using TWindowStats = TBinMoments;
TWindowStats HorizontalStats(TFullHist& h, int a, int b, int c, int d);
TWindowStats VerticalStats(TFullHist& h, int a, int b, int c, int d);

// The same statistics summed straight from the cells, each window once while the histogram's cells stay
// as they are (one acquisition): the parameters of an eye share their windows, and the histogram's own
// window is left alone. Leaves the histogram on its vertical axis.
class TEyeWindows {
public:
    explicit TEyeWindows(TFullHist& h);
    TWindowStats Vertical(int a, int b, int c, int d);
    TWindowStats Horizontal(int a, int b, int c, int d);
    // The highest and lowest occupied row of the whole histogram; false when it holds no hit (or the
    // statistics are weighted: ask the histogram).
    bool OccupiedRows(int& highRow, int& lowRow) const {
        highRow = FHighRow;
        lowRow = FLowRow;
        return !FWeighted && FHighRow >= 0;
    }
    bool Weighted() const { return FWeighted; }

private:
    struct TEntry {
        bool Vertical = false;
        THistRect Rect;
        TWindowStats Stats;
    };
    TWindowStats Find(bool vertical, int a, int b, int c, int d);
    TWindowStats Sum(bool vertical, const THistRect& r);

    TFullHist& FHist;
    bool FWeighted = false;
    int FLowRow = 0, FHighRow = -1;   // the occupied rows of the whole histogram
    std::vector<uint64_t> FFullRows;  // the whole histogram's vertical projection
    std::array<TEntry, 24> FEntries{};
    size_t FCount = 0, FNext = 0;
};

}  // namespace zs
