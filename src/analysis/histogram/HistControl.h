#pragma once
// The histogram function: one TFullHist fed with the waveform of one source after each acquisition,
// shown as a vertical or horizontal histogram on the source's screen, with a user window, the eleven
// statistics of the "Histogram" page and the remote queries "Hist:Data" and "Hist:Res".
#include <string>

#include "analysis/histogram/AxisHist.h"

namespace zs {

struct TAnalysisTier;

THistAxis GetHistAxis(const TAnalysisTier& st);
// haHoriz with "Hist:Axis" = Horiz, else haVertic.
THistAxis GetHistWindowAxis(const TAnalysisTier& st);
// The selected source when it is Ch1..M4 or DB, else Ch1.
int GetHistSourceIndex(const TAnalysisTier& st);
THistRect GetHistWindowRect(const TAnalysisTier& st, THistAxis axis);

void UpdateHistogram(TAnalysisTier& st, bool add);
void UpdateHistogramAfterAcquisition(TAnalysisTier& st);
void CopyDatabaseToHistogram(TAnalysisTier& st);
void ClearHistogramDbSource(TAnalysisTier& st);
void RestartHistogram(TAnalysisTier& st);
void SetHistogramFromScreen(TAnalysisTier& st, int source, int left, int top, bool vertical, int bottom, int right);
void SyncHistScreenWithSource(TAnalysisTier& st);
void UpdateHistWindowSwitchersOnScaleChange(TAnalysisTier& st, THistAxis axis);
void RefreshHistSettings(TAnalysisTier& st);
// The step of the acquisition pipeline after the marker readouts, and the one of its repaint pass.
void HistogramAfterAcquisition(TAnalysisTier& st);
void HistogramInRepaintPass(TAnalysisTier& st);

// The remote answers.
std::string HistDataAnswer(TAnalysisTier& st);
std::string HistResAnswer(TAnalysisTier& st, const std::string& argument);
// Writes the labels and values of the result page (and the texts "Hist:Res" answers with).
void RewriteHistPage(TAnalysisTier& st);

// Installs the histogram services of the core, the display and the acquisition pipeline.
void InstallHistogramUnit(TAnalysisTier& st);

}  // namespace zs
