#pragma once
// The state of the signal module, one member of the program state: the twelve YT signal objects and
// the database signal, the main and per-screen state sets, the source list, the signal names, the
// screen element colours, and the hooks through which it calls modules that come after it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/HookList.h"
#include "signal/AwgSettings.h"
#include "signal/BitRateList.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/PatternLengthList.h"
#include "signal/PatternSearch.h"
#include "signal/PpgSettings.h"
#include "signal/ScaleChangeFlags.h"
#include "signal/ScreenElementColors.h"
#include "signal/SettingsCommands.h"
#include "signal/SignalObj.h"
#include "signal/SignalSources.h"
#include "signal/SignalTypes.h"
#include "signal/SimulatedInstrumentHooks.h"
#include "signal/StatusSignalov.h"
#include "signal/TdrSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"
#include "signal/UtilitySettings.h"

namespace zs {

class ISignalLayer;
class TDataBaseObj;
struct TSignalTier;
struct TSettingsEnv;

// The settings of a math function that its signature is made of (choices as ordinals).
struct TFunctionSignatureInputs {
    int SpectrumComponent = 0;
    double Offset = 0;
    double Position = 0;
    double dBScale = 0;
    double dBPosition = 0;
    double dBOffset = 0;
    double PhasePosition = 0;
    double PhaseScale = 0;
    double PhaseOffset = 0;
    double Scale = 0;
    int LogarithmicView = 0;
    double Const = 0;
    int Operation = 0;
    std::array<int, 4> Source{};  // Source1..Source4
};

// The hooks of TSignalHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_SIGNAL_HOOKS(X)                                                                                   \
    /* Math functions: operand count of function signal 4..7 (0), operand k = 1..4 of function index */      \
    /* 0..3 (snNone), the calculation of function index 0..3 (false), the function's settings (zeros). */    \
    X(GetFunctionSourceOperandCount, int(int signal))                                                        \
    X(GetFunctionOperandSource, int(int functionIndex, int k))                                               \
    X(CalculateFunction, bool(int functionIndex))                                                            \
    X(FunctionSignatureInputs, TFunctionSignatureInputs(int functionIndex))                                  \
    /* Display: the screen format ("Displ:Format" index, 0 Auto while empty) and the XY screen's axis */     \
    /* sources ("Displ:XAxis", "Displ:YAxis"; 0 while empty), which the XY signal's signature follows. */    \
    X(ScreenFormat, int())                                                                                   \
    X(XYAxisSources, std::pair<double, double>())                                                            \
    /* Display: freeing a source's signal layer (skipped while no screen exists), whether a source is */     \
    /* switched on for display (false) and drawn on a screen (false), its main layer for its plotter and */  \
    /* ink kinds and its layer of a zoom zone (none), the zoom zones (0 zones, factors 1, positions 0), */   \
    /* the persistence mode ordinal of a source (0), and the busy cursor. */                                 \
    X(DestroySignalLayer, void(int source))                                                                  \
    X(IsSourceDisplayOn, bool(int source))                                                                   \
    X(IsSourceShownOnScreen, bool(int source))                                                               \
    X(GetSignalLayer, ISignalLayer*(int source))                                                             \
    X(GetZoomSignalLayer, ISignalLayer*(int source, int zone))                                               \
    X(GetZoomZoneCount, int())                                                                               \
    X(ZoneHorFactor, double(int zone))                                                                       \
    X(ZoneHorPosition, double(int zone))                                                                     \
    X(ZoneLeftEdge, double(int zone))                                                                        \
    X(ZoneVertFactor, double(int zone, int source))                                                          \
    X(ZoneVertPosition, double(int zone, int source))                                                        \
    X(PersistenceOfSource, int(int source))                                                                  \
    X(SetBusyCursor, void(bool busy))                                                                        \
    /* Trigger: the stored trigger level of a channel (0). Masks: whether a source is mask-tested (false) */ \
    /* and the test of one painted point. */                                                                 \
    X(GetTriggerLevelRaw, double(int channel))                                                               \
    X(IsMaskTestSource, bool(int source))                                                                    \
    X(TestPointAgainstMask, void(int source, int index, int kind))
// clang-format on

struct TAcqSettingsHooks;

// Services of later modules; each is skipped (or answers the neutral value given) while not installed.
struct TSignalHooks {
    ZS_HOOK_GROUP(ZS_SIGNAL_HOOKS)
};

struct TSignalState {
    // Creates the signal objects (and their defaults), the state sets and the source list.
    TSignalState();
    ~TSignalState();
    TSignalState(const TSignalState&) = delete;
    TSignalState& operator=(const TSignalState&) = delete;

    // By TSignalNameDB: 0..11 the YT signals, 12 none, 13 the database signal.
    std::array<TCustomSignalObj*, kSignalDBCount> SignalObjects{};
    // The same twelve, as TSignalObj.
    std::array<TSignalObj*, kYTSignalCount> YTSignalObjects{};
    TDataBaseObj* DataBaseObj() const { return FDataBase.get(); }

    TSignalObj& YT(int sn) const;
    TCustomSignalObj& Signal(int sn) const;

    // The main set (validity) and one set per YT screen (repaint bookkeeping of the zoom zones).
    TStatusSignalov SignalStatus;
    std::array<TStatusSignalov, 4> ScreenSignalStatusSets;
    // Screen n = 1..4.
    TStatusSignalov& ScreenSignalStatus(int n) { return ScreenSignalStatusSets.at(static_cast<size_t>(n - 1)); }

    TSignalSources SignalSources;
    // Short names by signal index 0..16.
    std::array<std::string, kSourceCount> SignalNames;
    TScreenElementColors Colors;

    // The looped-functions text last shown.
    std::string LoopedFunctionsText;

    TSignalHooks Hooks;

    // --- Acquisition settings: channels, timebase, trigger, holdoff and the pattern lists ---
    // Behind a pointer, so that a new hook rebuilds only the files that include AcqSettingsHooks.h.
    std::unique_ptr<TAcqSettingsHooks> AcqHooks;
    // What the senders of the instrument commands keep (SettingsCommands.h), and the simulated
    // instrument of demo mode they hand their values to.
    TSettingsSendersState Senders;
    TSimulatedInstrumentHooks Sim;
    // Which signals' scales changed since the last acquisition.
    TFlagOfScalesChange FlagOfScalesChange;
    TBitRateValues BitRates;
    TPatternLengthList PatternLengths;
    TDeskewControl Deskew;
    TChannelUnit Channels;
    TTimeBaseUnit TimeBase;
    TTriggerUnit Trigger;
    THoldoffUnit Holdoff;
    TPatternSearchUnit PatternSearch;
    // The signal sources' settings: TDR/TDT, the waveform and pattern generators.
    TTdrUnit Tdr;
    TAwgUnit Awg;
    TPpgUnit Ppg;
    TUtilityState Utility;  // the language selector and the self-calibration reminder

    // The shared settings state (language texts, dialogs, the settings of other modules); set by
    // InitSignalUnit.
    TSettingsEnv* Env = nullptr;

private:
    std::array<std::unique_ptr<TSignalObj>, kYTSignalCount> FYT;
    std::unique_ptr<TDataBaseObj> FDataBase;
};

// Wires the unit into the program: the colour-by-mask callback as the handlers' SourceColorResolver,
// the settings tree's source callbacks, the shared settings state; then builds the signal names.
void InitSignalUnit(TSignalTier& st);
// The screen-element colour table's place in the registration order.
void RegisterScreenElementColorTable(TSignalTier& st);

// Channels 0..the model's last channel: "V", no TDR conversion, 0.2 per division, offset 0, "s" both
// ways, first point and left edge 0, 0.1 ns per sample, first 512 points 0.
void ResetSignalsToDefaults(TSignalState& sg);
// Short names of all sources and full names of the twelve signals, in the current language.
void InitSignalNames(TSignalState& sg);

// Copies signal b into signal a (YT signals 0..11).
void CopySignalEtiketkaBetween(TSignalState& sg, int a, int b);
void CopySignalBetween(TSignalState& sg, int a, int b);

// State bookkeeping over the main set and the screen sets.
void SetMustRepaintEverywhere(TSignalState& sg, int sn);
void SetAllMustRepaintOnScreen(TSignalState& sg, int n);
void SetMustRepaintOnScreen(TSignalState& sg, int sn, int n);
void SetAllSignalsAbsent(TSignalState& sg);

}  // namespace zs
