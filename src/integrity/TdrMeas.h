#pragma once
// The TDR/TDT measurements: on up to four sources (Ch1, Ch2 and the corrected NormCh1, NormCh2 in F1, F2)
// the largest negative and positive reflection in percent of the incident step, or the propagation delay
// and the gain of a transmitted step, between the source's left and right margins. Each selected
// measurement keeps its last result and running statistics; the newest one is annotated on the screen.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/Stat.h"
#include "display/Annotations.h"
#include "signal/TdrSettings.h"

namespace zs {

struct TIntegrityTier;

// The parameters of each mode, in their check group's order.
enum TTdrParam : int { tdrpMinReflect = 0, tdrpMaxReflect = 1 };
enum TTdtParam : int { tdtpPropDelay = 0, tdtpGain = 1, tdtpDbGain = 2 };

inline constexpr int kTdrMeasSlots = 10;
inline constexpr int kTdrMeasInUse = 4;

struct TReflectParam {
    TReflectMode FTypeOfTdr = trmdOff;
    double FResultat = 0;
    TModedStat FStat;
    int FSn = 0;
    std::string FDimens;
    TTdrMeasSource FTDRSource = tmsCh1;
    int CheckButtonNumber = 0;
    TAnnsAray Anns{};
    // The point where the extreme (TDR, gain) or the steepest edge (delay) was found; -1 before a result.
    int FoundPoint = -1;
};

struct TTdrMeasState {
    // Per mode (0 TDR, 1 TDT) the measurements in the order they were added.
    std::array<std::vector<std::unique_ptr<TReflectParam>>, 2> Params;
    // The parameter masks each source's check groups had at their last change (0 TDR, 1 TDT).
    std::array<std::array<uint64_t, 4>, 2> Masks{};
    std::array<bool, 2> WarningShown{};
    // The derivative of the delay measurement and its smoothed form (kept for the whole run).
    std::vector<double> Temp;
    std::vector<double> Smoothed;
    int MarginsSource = -1;  // the source whose margins are painted (-1: none)
    // The acquisition each source was last measured at.
    std::array<int, 4> LastAcquisition{-1, -1, -1, -1};
};

// The signal of a source (Ch1, Ch2, F1, F2) and its TDR channel (0 or 1).
int TdrSourceToSignal(int source);
int TdrChannelOfSource(int source);
std::string TdrParamName(TIntegrityTier& st, int mode, int button);

bool IsTdrMeasureOn(const TIntegrityTier& st);
void AddTdrMeasParameter(TIntegrityTier& st, int mode, int source, int button);
void RemoveTdrMeasParameter(TIntegrityTier& st, int mode, int source, int button);
// A source's check group changed: its parameters added or removed to match the mask.
void SetTdrMeasParameters(TIntegrityTier& st, int source, bool tdt, uint64_t mask);
void ClearTdrMeasStatistics(TIntegrityTier& st);
// The statistics of every measurement on the sources of a TDR channel (0: Ch1 and NormCh1) start again.
void RestartTdrChannelStatistics(TIntegrityTier& st, int channel);
// The sources' measurements are to be taken again with the next acquisition; the missing-calibration
// warnings may show again.
void ResetTdrMeasFlag(TIntegrityTier& st);
void UpdateTdrMeasurements(TIntegrityTier& st);
void PaintTdrMargins(TIntegrityTier& st);
void ShowTdrMargins(TIntegrityTier& st, bool visible, int source);
// The margins of a source that left its screen are taken off.
void NotifyTdrHiddenSources(TIntegrityTier& st);
// Measures one source: every measurement of the current mode on it.
void MeasureTdrSource(TIntegrityTier& st, int source);

// --- The computations on raw points (volts), between the point indexes [left, right] ---
// Absent points (NoPointValue) are skipped.
// The reflection in percent of the incident step; NoPointValue when the step amplitude is 0 or the
// margins hold no point. found is the extreme's index.
double TdrReflection(const double* points, int n, int left, int right, bool maximum, bool negative, double baseline,
                     double amplitude, int& found);
// The gain (value at the largest signed excursion minus zero, over the signed amplitude), NoPointValue
// when the amplitude is 0 or the margins hold no point.
double TdtGain(const double* points, int n, int left, int right, double zero, double amplitude, int& found);
// The gain in dB; NoPointValue for no gain, a zero or a negative one (no logarithm of them).
double TdtDbGain(double gain);
// The index of the steepest edge (in the step's direction) of points spaced dt apart, -1 without one.
int TdtSteepestEdge(const double* points, int n, int left, int right, double dt, double amplitude,
                    std::vector<double>& work, std::vector<double>& smoothed);

// The results as the remote client reads them ("TDR:Res?"): one line per measurement of the current
// mode, "<name> <source>: <last> <unit>" followed by minimum, maximum, mean and deviation.
std::string TdrResultsText(TIntegrityTier& st);
// Registers the query "TDR:Res".
void RegisterTdrMeasCommands(TIntegrityTier& st);

}  // namespace zs
