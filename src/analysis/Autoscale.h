#pragma once
// Autoscale: finds the signals on the channel inputs and sets the instrument up to show them (vertical
// scale and offset, displayed channels and screens, trigger source, level, slope and style, record length
// and time per division, holdoff and delay). It explores with single acquisitions, one after another,
// under temporary settings recorded in one undo step; each completed acquisition is handed to it by the
// end-of-acquisition chain. At the end the step is undone and, when autoscale succeeded, its findings
// are applied. A small window shows the progress and offers Cancel while it runs.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/HookList.h"

namespace zs {

struct TAnalysisTier;
class TVertHist;

enum TAutoScaleAs : int { asaAuto = 0, asaSingleWalued = 1, asa_NRZ = 2, asa_RZ = 3 };
enum TAutoScaleOf : int { asoAll = 0, asoYonly = 1, asoTrigOnly = 2, asoXonly = 3 };
enum TPhase : int {
    Phase_I1_AllChannels,
    Phase_I2_ActiveChannels,
    Phase_II1_HardChannels,
    Phase_III1_AnalizeChs,
    Phase_V1_FhasingMasterCh,
    tph5_Error,
    tph5_Fin
};
enum TKindMV : int { kmvNRZ, kmvRZPos, kmvRZNeg };
using TChannelsInputSet = uint8_t;

struct TTestedChs {
    TChannelsInputSet VisibleBefore = 0, ActiveBefore = 0, CurrentPhase = 0, Founded = 0, NotDetectActive_I1 = 0,
                      Checked_NDA_I2 = 0, FoundHard_I2 = 0, CheckedHard_II1 = 0, Analized_III1 = 0, MustDisplay = 0;
};

struct TTriggerDossier {
    int SourceBefore = 0;
    int AnalogStyleBefore = 0;
    bool PolarityNegative = false;
};

struct TChannelDossier {
    std::string ChNm;
    bool ActiveDuring = false;
    double TrigLevel = 0;
    double TopBaseRelation = 1;
    double Middle = 0, Top = 0, Bot = 0;
    double TrigFreq = 0;
    bool ThreePulses = false;
    bool NegativePulse = false;
    double PulseWidth = 0;
    bool MultiValued = false;
    TKindMV KindOfMultiVal = kmvNRZ;
    double BitPeriod = 0;
    double TrigDelay = 0;
};

// ---- the analyses, on plain data ----
// Top and base of a vertical histogram over values: counts[i] holds the hits at value lo + i * step.
struct TTopBase {
    bool Found = false;
    double Top = 0, Bot = 0;
    double Relation = 1;  // hits near the top / hits near the base
    bool Plausible = false;
};
TTopBase FindTopAndBase(std::span<const uint32_t> counts, double lo, double step);

// Point classes of a waveform against the thresholds between top and base.
enum class TPointClass : uint8_t { Low, High, Neither, Missing };
std::vector<TPointClass> ClassifyPoints(std::span<const double> values, double top, double bot);
struct TMultiValuedCheck {
    bool MultiValued = false;
    bool PseudoRandom = false;  // found by the run lengths
};
TMultiValuedCheck CheckMultiValued(std::span<const TPointClass> classes, double relation);
// Points from the start of the first pulse to its end; false when no pulse start was found.
bool MeasurePulsePoints(std::span<const TPointClass> classes, bool negativePulse, int& points);
// Bins per bit of a crossing histogram (p0: the expected bins per bit).
double BitPeriodBins(std::span<const int32_t> hist, int p0);
// The shortest distance between the starts of crossing runs, in bins (0 with fewer than two runs).
double ShortestCrossingDistanceBins(std::span<const int32_t> hist, int p0);
// The trigger delay correction, in bit periods, from the crossing histograms.
double TriggerDelayCorrectionBits(std::vector<int32_t> mainHist, std::span<const int32_t> midHist, TKindMV kind);
// The screen format for the channels to show ("Displ:Format": 1 YT, 2 2YT, 3 4YT).
int AutoscaleDisplayFormat(int channels, bool maskWithPolygons);
// The trigger source and the master channel among the found ones (-1 when none).
struct TTriggerChoice {
    int Source = -1;
    int Master = -1;
    bool KeepStyle = false;
};
TTriggerChoice ChooseTriggerAndMaster(const std::array<TChannelDossier, 4>& d, TChannelsInputSet founded,
                                      TChannelsInputSet visibleBefore, int sourceBefore);

// ---- the run ----
struct TAutoscaleRun;

// The hooks of TAutoscaleHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_AUTOSCALE_HOOKS(X)                                                               \
    /* The progress window: shown when autoscale starts, its bar set, closed at the end. */ \
    X(ShowWindow, void())                                                                   \
    X(SetProgress, void(int percent))                                                       \
    X(CloseWindow, void())
// clang-format on

struct TAutoscaleHooks {
    ZS_HOOK_GROUP(ZS_AUTOSCALE_HOOKS)
};

struct TAutoscaleState {
    TAutoscaleState();
    ~TAutoscaleState();
    TAutoscaleState(const TAutoscaleState&) = delete;
    TAutoscaleState& operator=(const TAutoscaleState&) = delete;

    std::unique_ptr<TAutoscaleRun> Run;  // while autoscale runs
    TAutoscaleHooks Hooks;
    // How the last run ended: "" while none ended, "Ok", "Cancel" or the message it gave.
    std::string LastResult;
    int Progress = 0;
};

// Starts autoscale (as, of are kept and do not change the procedure); it runs on through the
// acquisitions that follow and ends by itself. Asked while it runs, it ends it as Cancel does.
void StartAutoscale(TAnalysisTier& st, int as, int of);
bool AutoscaleRunning(const TAnalysisTier& st);
// The window's Cancel: ends the run and puts every setting back, the run state too unless kept (a Stop or
// Run asked for meanwhile stands).
void CancelAutoscale(TAnalysisTier& st, bool keepRunState = false);
// The next completed acquisition; false when no autoscale runs.
bool AutoscaleNextSignal(TAnalysisTier& st);
// Installs the core's start hook and the acquisition chain's hand-over.
void InstallAutoscale(TAnalysisTier& st);

}  // namespace zs
