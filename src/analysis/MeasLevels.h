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
// Adds the displayed points from..to (within the record) to the counts; returns how many it counted.
int AddToLevelHistogram(TLevelHistogram& h, const TSignalObj& sig, int32_t from, int32_t to);
// Base and Top of a histogram: the populated peaks (histogram method) or the extreme bins.
void FindTopBaseFromHistogram(const TLevelHistogram& h, bool histogramMethod, const TCustomSignalObj& sig, double& base,
                              double& top);

bool CheckLevelsFound(TAnalysisTier& st, int sn);
void CountGlobalTopBase(TAnalysisTier& st, int sn);
void CountThresholds(TAnalysisTier& st, int sn);
void CountMargins(TAnalysisTier& st, int sn);
void CountBetweenMargins(TAnalysisTier& st, int sn);
// The levels between the margins from their histogram (Margins), which counted that many points.
void FinishBetweenMargins(TAnalysisTier& st, int sn, int counted);

// The n-th edge (n div 2 + 1 falling edges for odd n, rising for even) of the whole signal, or -1.
int FindNthEdge(TAnalysisTier& st, int sn, int n, TMeasSide side);
void BuildCrossingTable(TAnalysisTier& st, int sn);
int FindNearestCrossing(const TAnalysisTier& st, int p, bool flag);

// The start-up marking: the channels of the model have no levels until counted.
void MarkAllMeasLevelsInvalid(TAnalysisTier& st);

// Threshold i from its quanta setting or from its percentage setting, optionally writing the other
// setting back; nothing while the whole-signal amplitude is below 0.01.
void ApplyThresholdFromQuanta(TAnalysisTier& st, int sn, TPorog i, bool writeBack);
void ApplyThresholdFromPercent(TAnalysisTier& st, int sn, TPorog i, bool writeBack);
// The counted thresholds written into the quanta or the percentage settings.
void WriteThresholdsIntoQuanta(TAnalysisTier& st, int sn);
void WriteThresholdsIntoPercent(TAnalysisTier& st, int sn);
// The percentage settings set to p (Upper, Middle, Lower) without their actions applying them.
void WritePercentSettings(TAnalysisTier& st, int sn, const double p[3]);
// The thresholds from the percentages of 10-90, 20-80 or the percentage settings.
void CountThresholdsFromPercentages(TAnalysisTier& st, int sn);
// "LeftSlope" and "RightSlope" from the counted margins.
void SlopeSettingsFromMargins(TAnalysisTier& st, int sn);

}  // namespace zs
