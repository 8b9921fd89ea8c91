#pragma once
// The state of the automatic measurements: the counted levels of every source, the parameter slots,
// the result table, the evaluation flags, the settings the measurements own, and the hooks through
// which they reach the screen, the limit test and the spectrum and jitter parameters.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/MeasCatalogue.h"
#include "analysis/MeasResultTable.h"
#include "analysis/ParameterOfMeas.h"
#include "common/HookList.h"
#include "common/Stat.h"

namespace zs {

class TCheckSwApplHandler;
class TDoubleEditApplHandler;
class TIntEditApplHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TSideCommandAppleHandler;
class TSourceApplHandler;
class TApplStringHandler;

enum TPorog : uint8_t { prgUpper, prgMiddle, prgLower };
enum TMeasBaseTop : uint8_t { mtbBase, mtbTop };
enum TMeasMarginsLR : uint8_t { mmlrLeft, mmlrRight };

// The counted levels of the twelve measurable sources.
class TDefineParams {
public:
    bool MarginsChanged(int sn) const { return At(FMarginsChanged, sn); }
    bool TopBottomChanged(int sn) const { return At(FTopBottomChanged, sn); }
    bool ThresholdsChanged(int sn) const { return At(FThresholdsChanged, sn); }
    void SetMarginsChanged(int sn, bool v = true) { At(FMarginsChanged, sn) = v; }
    void SetTopBottomChanged(int sn, bool v = true) { At(FTopBottomChanged, sn) = v; }
    void SetThresholdsChanged(int sn, bool v = true) { At(FThresholdsChanged, sn) = v; }
    void ClearChangedFlags(int sn) {
        SetMarginsChanged(sn, false);
        SetTopBottomChanged(sn, false);
        SetThresholdsChanged(sn, false);
    }

    double CountedBaseTopGlobV(int sn, TMeasBaseTop k) const { return At(FCountedBaseTopGlobV, sn)[k]; }
    double CountedAmplGlobal(int sn) const {
        return CountedBaseTopGlobV(sn, mtbTop) - CountedBaseTopGlobV(sn, mtbBase);
    }
    double CountedThresholdsV(int sn, TPorog p) const { return At(FCountedThresholds, sn)[p]; }
    int32_t CountedMargins(int sn, TMeasMarginsLR m) const { return At(FCountedMargins, sn)[m]; }
    double CountedBaseTopBetweenMargs(int sn, TMeasBaseTop k) const { return At(FCountedBaseTopBetweenMargs, sn)[k]; }

    // Each raises its changed flag only when the value really changed (the levels: by more than 0.001 %).
    void SetCountedMargins(int sn, TMeasMarginsLR m, int32_t v);
    void SetCountedThresholds(int sn, TPorog p, double v);
    void SetCountedBaseTopGlobV(int sn, TMeasBaseTop k, double v);
    void SetCountedBaseTopBetweenMargs(int sn, TMeasBaseTop k, double v) { At(FCountedBaseTopBetweenMargs, sn)[k] = v; }

private:
    template <class A>
    static typename A::value_type& At(A& a, int sn) {
        return a.at(static_cast<size_t>(sn));
    }
    template <class A>
    static const typename A::value_type& At(const A& a, int sn) {
        return a.at(static_cast<size_t>(sn));
    }

    std::array<bool, kMeasSourceCount> FMarginsChanged{};
    std::array<bool, kMeasSourceCount> FTopBottomChanged{};
    std::array<bool, kMeasSourceCount> FThresholdsChanged{};
    std::array<std::array<double, 2>, kMeasSourceCount> FCountedBaseTopGlobV{};
    std::array<std::array<double, 3>, kMeasSourceCount> FCountedThresholds{};
    std::array<std::array<int32_t, 2>, kMeasSourceCount> FCountedMargins{};
    std::array<std::array<double, 2>, kMeasSourceCount> FCountedBaseTopBetweenMargs{};
};

inline constexpr int kLevelHistogramBins = 257;
using TLevelHistogram = std::array<uint32_t, kLevelHistogramBins>;

// The recount after an acquisition as it goes on in parts (each step of the acquisition loop takes one,
// and the next acquisition waits for its end): where it stands.
struct TMeasRecountJob {
    bool Active = false;
    // Done, but past its time: the next call ends it, so that what follows runs in the next step.
    bool Finished = false;
    // 0: the recount asked for every source, 1: the sources whose record is new, 2: the sources whose
    // definitions changed, 3: the limit test.
    int Round = 0;
    std::array<int, kMeasSourceCount> Levels{};
    // The source of the round (-1: the round has not begun) and where its recount stands.
    int Source = -1;
    int Phase = 0;
    int Level = 0;
    int Slot = 0;
    unsigned ListGeneration = 0;
    // The next point of a level histogram counted in parts, and the points counted so far.
    int32_t Point = 0;
    int Counted = 0;
    bool Recounted = false;
};

// What the level count keeps per source.
struct TMeasSourceLevels {
    TLevelHistogram Whole{};
    TLevelHistogram Margins{};
    // Set for the model's channels at start (MarkAllMeasLevelsInvalid): no value until counted.
    bool LevelsNotFound = false;
    bool NoPointsBetweenMargins = false;
    // Annotation texts of the thresholds (Upper, Middle, Lower) as last counted.
    std::array<std::string, 3> ThreshText;
};

// Middle-threshold crossings: pairs (rising, falling) of rounded point indexes, ended by this value.
inline constexpr int32_t kCrossingTableEnd = 55555;
inline constexpr int kCrossingTableSize = 12501;

// One record of the per-cycle edge table: rising Lower, Middle, Upper; falling Upper, Middle, Lower.
using TEdgeRecord = std::array<float, 6>;
inline constexpr int kEdgeTableSize = 50000;

// The settings of one source.
struct TMeasSourceHandlers {
    TRadioSwApplHandler* Method = nullptr;
    TIntEditApplHandler* Base = nullptr;
    TIntEditApplHandler* Top = nullptr;
    TRadioSwApplHandler* Thresh = nullptr;
    TRadioSwApplHandler* Unit = nullptr;
    std::array<TIntEditApplHandler*, 3> QuantaThresh{};      // UpThresh, MidThresh, LowThresh
    std::array<TDoubleEditApplHandler*, 3> PercentThresh{};  // UpThPerc, MidThPerc, LowThPerc
    TRadioSwApplHandler* MargMode = nullptr;
    TIntEditApplHandler* LeftSlope = nullptr;
    TIntEditApplHandler* RightSlope = nullptr;
    TRadioSwApplHandler* LeftTresh = nullptr;
    TRadioSwApplHandler* RightTresh = nullptr;
    TIntEditApplHandler* LeftMarker = nullptr;
    TIntEditApplHandler* RightMarker = nullptr;
    std::array<TCheckSwApplHandler*, kParamGroupCount> Lists{};  // the FFT lists only for F1..M4
    TSourceApplHandler* Source2 = nullptr;
    TRadioSwApplHandler* FFTMethod = nullptr;
    TIntEditApplHandler* FFTLeft = nullptr;
    TIntEditApplHandler* FFTRight = nullptr;
    TDoubleEditApplHandler* PeakLevel = nullptr;
    TIntEditApplHandler* PeakLeft = nullptr;
    TIntEditApplHandler* PeakRight = nullptr;
    // The "Unit" before its change, and the guard that keeps a write-back from applying itself.
    int OldUnit = 0;
    int WriteBackDepth = 0;
};

enum TMeasDisplayMode : int { mdOff = 0, mdParam = 1, mdStatistic = 2 };
enum TMeasMode : int { mmPermanent = 0, mmSingle = 1 };
enum TMeasMethod : int { mmeHist = 0, mmeMinMax = 1, mmeMarker = 2 };
enum TMeasThresh : int { mth10_90 = 0, mth20_80 = 1, mthCustom = 2 };
enum TMeasThreshUnit : int { mtuPercent = 0, mtuVolt = 1, mtuDivision = 2 };
enum TMeasMargMode : int { mgSlope = 0, mgMarker = 1 };
enum TMeasFFTMethod : int { mfHarmonic = 0, mfPeak = 1 };

struct TMeasHandlers {
    TRadioSwApplHandler* Display = nullptr;
    TSourceApplHandler* DisplSrc = nullptr;
    TRadioSwApplHandler* Mode = nullptr;
    TSideCommandAppleHandler* ClrStatistics = nullptr;
    TSideCommandAppleHandler* SingleMeas = nullptr;
    TOnOffAppleHandler* View = nullptr;
    TSideCommandAppleHandler* ClearAll = nullptr;
    TRadioSwApplHandler* FMeterParam = nullptr;
    TRadioSwApplHandler* StatMode = nullptr;
    TIntEditApplHandler* Window = nullptr;
    TIntEditApplHandler* Weight = nullptr;
    TApplStringHandler* Res = nullptr;
    std::array<TMeasSourceHandlers, kMeasSourceCount> Src{};
};

// What the definition lines of a source show, in screen quanta.
struct TMeasDefinitionLines {
    int LeftX = 0;
    int RightX = 0;
    int TopY = 0;
    int BaseY = 0;
    std::array<int, 3> ThresholdY{};  // Upper, Middle, Lower
};

// The hooks of TMeasHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_MEAS_HOOKS(X)                                                                                   \
    /* The "Measure" result page in the measurement area: opening it (made the active page), closing */    \
    /* it, and redrawing it from the table after its rows or columns changed. */                           \
    X(OpenMeasurePage, void())                                                                             \
    X(CloseMeasurePage, void())                                                                            \
    X(RebuildMeasurePage, void())                                                                          \
    /* The page stack: whether the measurement page's annotations / markers are visible (false). */        \
    X(IsMeasAnnotVisibleOnScreen, bool())                                                                  \
    X(IsMeasMarkerVisibleOnScreen, bool())                                                                 \
    /* Annotations: clears them, and shows the labels of the annotated slot on the annotation layers of */ \
    /* its source (labels of layer 1) and second source (layer 2). */                                      \
    X(ClearAnnotations, void())                                                                            \
    X(ShowAnnLabels, void(const TMeasAnns& anns, int source, int source2))                                 \
    /* Definition lines: the measurement parameter layer of a source, the spectrum variant (level, */      \
    /* left, right; -1 for none) and freeing the definition layer. */                                      \
    X(PaintMeasParams, void(int source, const TMeasDefinitionLines& lines))                                \
    X(PaintFftMeasParams, void(int source, int level, int left, int right))                                \
    X(DestroyMeasDefinitionLayer, void())                                                                  \
    /* Scale tracking: whether a source's scales changed since the last acquisition (false). */            \
    X(SourceScalesChanged, bool(int source))                                                               \
    /* The frequency meter of the top text. */                                                             \
    X(RefreshFrequencyMeter, void())                                                                       \
    /* The limit test: resets the limit settings of slot 0..3, moves slot from's limit group down to */    \
    /* slot to, refreshes the limit menu, runs the test after a recount. */                                \
    X(ResetLimitSlot, void(int slot))                                                                      \
    X(MoveLimitSlot, void(int from, int to))                                                               \
    X(RefreshLimitMenu, void())                                                                            \
    X(RunLimitTest, void())                                                                                \
    /* Spectrum and jitter parameters (groups 5 and 6, jitter numbers 14..17): the value, placing the */   \
    /* slot's labels (no value). */                                                                        \
    X(CalcSpectrumOrJitterParameter, double(int group, int number, int source, TMeasAnns& anns))           \
    X(ResetJitterHistograms, void())                                                                       \
    X(ReleaseJitterHistograms, void())                                                                     \
    /* The histicon math functions: their parameter lists, and their histories. */                         \
    X(RefreshHisticonMeasLists, void())                                                                    \
    X(ClearHisticonHistories, void())                                                                      \
    /* Math scales: the trend function n = 0..3 gets a scale around a middle value. */                     \
    X(ApplyFunctionScale, void(int function, double middle, double unitsPerDiv))                           \
    /* The formula editor of function 0..3, modal (its form belongs to the window). */                     \
    X(OpenFormulaEditor, void(int function))                                                               \
    /* The TDR/TDT normalization of F1 (0) or F2 (1) into the function's signal (false: no result). */     \
    X(CalcNormalizedTdrSignal, bool(int function))
// clang-format on

// Services of other modules; each is skipped (or answers the neutral value given) while empty.
struct TMeasHooks {
    ZS_HOOK_GROUP(ZS_MEAS_HOOKS)
};

// One item of the result table's pop-up menu.
struct TMeasPopupItem {
    std::string Caption;
    std::string Name;  // empty for the separator
    bool Checked = false;
    bool Enabled = true;
    bool Default = false;
};

struct TMeasState {
    TMeasState();
    ~TMeasState();
    TMeasState(const TMeasState&) = delete;
    TMeasState& operator=(const TMeasState&) = delete;

    TDefineParams Define;
    std::array<TMeasSourceLevels, kMeasSourceCount> Levels;
    std::vector<int32_t> CrossingTable;
    // Filled by BuildEdgeTable; taken at its first use.
    std::vector<TEdgeRecord> EdgeTable;
    // Trend statistics of F1..F4, created at the first trend.
    std::array<std::unique_ptr<TStat>, 4> TrendStats;

    // Occupied slots 0..Count - 1, in the order they were added.
    std::array<std::unique_ptr<TParameterOfMeas>, kMeasSlotCount> Slots;
    int Count = 0;

    TMeasResultTable Table;

    bool RecountAllRequest = false;
    bool ListChanged = false;
    bool DefinitionLinesShown = false;
    int RecountInProgress = 0;
    // The annotated slot (-1: none) and whether the annotations show measurement labels.
    int AnnotatedSlot = -1;
    bool AnnotationKindMeasure = false;
    // Sources still to be recounted in the current step of the after-acquisition recount (bit per
    // source): a two-source slot waits for the later of its sources, so that it is measured once,
    // with both sources' levels current.
    uint16_t PendingRecount = 0;
    // Counts the changes of the slot list, so that a recount going on in parts sees one.
    unsigned ListGeneration = 0;
    TMeasRecountJob Recount;
    // What the recount's parts cost, to foresee whether the next one fits in a step's time: per phase
    // of a source's recount (and one for the rest), and per slot.
    std::array<std::chrono::steady_clock::duration, 8> RecountPhaseCost{};
    std::array<std::chrono::steady_clock::duration, kMeasSlotCount> RecountSlotCost{};
    // Set at each recount of a source; the jitter parameters add the waveform once and clear it.
    std::array<bool, kMeasSourceCount> JitterAddSignal{};
    // The user closes the page: "Meas:Display" goes Off without closing it again.
    bool PageClosedByUser = false;
    int PopupRow = -1;

    TMeasHandlers H;
    TMeasHooks Hooks;
};

}  // namespace zs
