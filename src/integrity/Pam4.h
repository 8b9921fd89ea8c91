#pragma once
// The PAM4 eye: the four levels and the crossing zones found in the coarse eye histogram, then the
// levels and the three eyes (0/1, 1/2, 2/3) measured in the eye hit histogram.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "display/Annotations.h"
#include "integrity/EyeBox.h"
#include "integrity/EyeHist.h"

namespace zs {

struct TEyeAxes;
struct TEyeResult;

struct TCross {
    int Xb = 0, Xe = 0;
    double MeanX = 0, MeanTime = 0, DispX = 0, DispTime = 0;
};
using TDynArrayCrossings = std::vector<TCross>;

// One cluster of the level search.
struct TLevelCluster {
    int First = 0, Last = 0;
    double MeanBin = 0, MeanValue = 0;
    int GapBelow = 0, GapAbove = 0;
    double Disp = 0, Thickness = 0;
};

struct TPam4LevelStat {
    bool Defined = false;
    double Mean = 0, Disp = 0, Low = 0, High = 0;  // signal units
    double MeanRow = 0, DispRow = 0, LowRow = 0, HighRow = 0;
};

struct TPam4Eye {
    bool Defined = false;
    double UpperValue = 0, LowerValue = 0, CentreValue = 0;
    double UpperRow = 0, LowerRow = 0, CentreRow = 0;
    int BandBottom = 0, BandTop = 0;
    double LeftTime = 0, RightTime = 0, WidthTime = 0, CentreTime = 0;
    double LeftCol = 0, RightCol = 0, WidthCols = 0, CentreCol = 0;
};

struct TPam4State {
    std::array<double, 4> LevelValue{}, LevelThickness{};
    std::array<TCross, 2> Crossings{};
    int X45 = 0, X55 = 0;
    std::array<TPam4LevelStat, 4> LevelStats{};
    std::array<TPam4Eye, 3> Eyes{};
    bool CentreDefined = false;
    double EyeCentreTime = 0, EyeCentreCol = 0;
};

// The clusters of a histogram, at most maxCount (a search meeting more runs stops at maxCount + 1);
// zone mode fills the gap limits, level mode the statistics over each cluster's share.
std::vector<TLevelCluster> FindClusters(std::span<const uint64_t> h, int maxCount, bool zoneMode, const TEyeHist& eh);
TDynArrayCrossings FindCrossings(std::span<const uint64_t> h, const TEyeHist& eh);

// The levels, the crossing pair around the screen centre and the PAM4 eye box.
bool CalcPam4_CrossingZones_FourLevels(const TEyeHist& eh, const TEyeAxes& a, TPam4State& s, TEyeGeometry& g);
// The levels and the three eyes in the eye hit histogram, after a successful search.
void MeasurePam4Eyes(TFullHist& h, const TEyeAxes& a, TPam4State& s);
// Parameter n of the time (X) or amplitude (Y) catalogue; with anns, its labels' places (columns as X
// quanta, rows as Y quanta).
TEyeResult CalcPam4Param(const TPam4State& s, const TEyeAxes& a, bool timeAxis, int n, TAnnsAray* anns = nullptr);

}  // namespace zs
