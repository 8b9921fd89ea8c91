/*
 * Keeps running statistics and saves the mean of a non-empty run before the base class starts the
 * next.
 */
#include "analysis/StatH.h"

#include "signal/SignalTypes.h"

namespace zs {

TStatH::TStatH() : FOldMean(NoPointValue) {}

void TStatH::NewStat() {
    if (Fn > 0) FOldMean = FM;
    TModedStat::NewStat();
    FHistParamDefined = false;
    FMaxHist = 1e-5f;
}

void TStatH::AddOneItem(double Item) {
    FLastAdded = 255;
    FLastDelited = 255;
    TModedStat::AddOneItem(Item);
}

}  // namespace zs
