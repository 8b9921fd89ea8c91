#pragma once
// The reference levels of a source before its parameters are measured: Top and Base (by histogram or
// by minimum and maximum, or from the settings), the Upper, Middle and Lower thresholds derived from
// them, the Left and Right margins, and the table of Middle-threshold crossings.
#include <cstdint>

#include "analysis/MeasState.h"

namespace zs {

class TCustomSignalObj;
class TSignalObj;
struct TAnalysisTier;

enum TMeasSide : uint8_t { msLeft, msRight };

// Zeroes the counts and counts the displayed points (from..to when ranged) by Y quantum into bins
// 2..254; returns the number of points counted.
int FillLevelHistogram(TLevelHistogram& h, const TSignalObj& sig, bool ranged, int32_t from, int32_t to);
// Base and Top of a histogram: the populated peaks (histogram method) or the extreme bins.
void FindTopBaseFromHistogram(const TLevelHistogram& h, bool histogramMethod, const TCustomSignalObj& sig,
                              double& base, double& top);

bool CheckLevelsFound(TAnalysisTier& state, int s);
void CountGlobalTopBase(TAnalysisTier& state, int s);
void CountThresholds(TAnalysisTier& state, int s);
void CountMargins(TAnalysisTier& state, int s);
void CountBetweenMargins(TAnalysisTier& state, int s);

// The n-th edge (n div 2 + 1 falling edges for odd n, rising for even) of the whole signal, or -1.
int FindNthEdge(TAnalysisTier& state, int s, int n, TMeasSide side);
void BuildCrossingTable(TAnalysisTier& state, int s);
int FindNearestCrossing(const TAnalysisTier& state, int p, bool flag);

// The start-up marking: the channels of the model have no levels until counted.
void MarkAllMeasLevelsInvalid(TAnalysisTier& state);

// Threshold i from its quanta setting or from its percentage setting, optionally writing the other
// setting back; nothing while the whole-signal amplitude is below 0.01.
void ApplyThresholdFromQuanta(TAnalysisTier& state, int s, TPorog i, bool writeBack);
void ApplyThresholdFromPercent(TAnalysisTier& state, int s, TPorog i, bool writeBack);
// The counted thresholds written into the quanta or the percentage settings.
void WriteThresholdsIntoQuanta(TAnalysisTier& state, int s);
void WriteThresholdsIntoPercent(TAnalysisTier& state, int s);
// The percentage settings set to p (Upper, Middle, Lower) without their actions applying them.
void WritePercentSettings(TAnalysisTier& state, int s, const double p[3]);
// The thresholds from the percentages of 10-90, 20-80 or the percentage settings.
void CountThresholdsFromPercentages(TAnalysisTier& state, int s);
// "LeftSlope" and "RightSlope" from the counted margins.
void SlopeSettingsFromMargins(TAnalysisTier& state, int s);

}  // namespace zs
