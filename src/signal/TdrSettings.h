#pragma once
// Time-domain reflectometry and transmission: the mode, the device under test, per channel the
// stimulus generator, polarity, vertical units, normalization and reference values, the distance
// units, the two stimulus outputs of the step generator with their heads, the measurement margins,
// and the impedance-discontinuity readout. The analysis itself (normalization window, parameters,
// margins painting) and the math functions are reached through TTdrHooks.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/HookList.h"
#include "signal/SrdLimitTimer.h"

namespace zs {

class TLinkExchange;

class TAppleHandler;
class TCheckSwApplHandler;
class TDoubleEditApplHandler;
class TIntEditApplHandler;
class TLabelApplHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TSideCommandAppleHandler;
struct TSignalTier;
class TSignalObj;

enum TReflectMode : int { trmdOff = 0, trmdTDR = 1, trmdTDT = 2 };
enum TDevUnderTest : int { dutSingle = 0, dutDiffer = 1, dutCommon = 2 };
enum TStimulus : int { tstmG1 = 0, tstmG2 = 1, tstmOff = 2 };
enum TTdrMeasSource : int { tmsCh1 = 0, tmsCh2 = 1, tmsF1 = 2, tmsF2 = 3 };

struct TTdrChannelHandlers {
    TRadioSwApplHandler* Destination = nullptr;
    TRadioSwApplHandler* Polar = nullptr;
    TRadioSwApplHandler* VertScaleTDR = nullptr;
    TRadioSwApplHandler* VertScaleTDT = nullptr;
    TSideCommandAppleHandler* DoCalibrateRho = nullptr;
    TSideCommandAppleHandler* SaveRefWfm = nullptr;
    TOnOffAppleHandler* Normalize = nullptr;
    TDoubleEditApplHandler* CorrectTime = nullptr;
    TDoubleEditApplHandler* RefPlane = nullptr;
    TDoubleEditApplHandler* RefAmplTDR = nullptr;
    TDoubleEditApplHandler* BaseLineTDR = nullptr;
    TDoubleEditApplHandler* RefAmplTDT = nullptr;
    TDoubleEditApplHandler* RefZeroTDT = nullptr;
    bool NormalizeBefore = false;
    // Set when the normalization prompt was confirmed; cleared with the channel's normalization.
    bool Marked = false;
    bool Marked2 = false;
};

struct TTdrOutputHandlers {
    TOnOffAppleHandler* On = nullptr;
    TDoubleEditApplHandler* SrdAmpl = nullptr;
    TDoubleEditApplHandler* SrdLimit = nullptr;
    TRadioSwApplHandler* SrdPerform = nullptr;
    TSideCommandAppleHandler* TdAutocal = nullptr;
    TLabelApplHandler* TdHead = nullptr;
    TRadioSwApplHandler* TdCurrentMode = nullptr;
    TDoubleEditApplHandler* TdSensitive = nullptr;
    bool NegativeHead = false;
    double AcceptedLimit = 2.5;
    double AcceptedAmpl = 2.5;
    // A raised limit waits for its confirmation, asked a second after the last raise.
    TSrdLimitTimer LimitTimer;
};

struct TTdrMeasHandlers {
    TCheckSwApplHandler* TdrParams = nullptr;
    TCheckSwApplHandler* TdtParams = nullptr;
    TIntEditApplHandler* LeftMargins = nullptr;
    TIntEditApplHandler* RightMargins = nullptr;
};

// The impedance-discontinuity readout between the two markers.
struct THeterogeneity {
    bool FHeterogeneityEnable = false;
    int FSignal = 0;
    bool FOhm = false;
    std::string ExcessText;  // "Excess C" / "Excess L"
    std::string ValueText;   // "1.23 pF" / "4.56 nH"
};

// What the readout needs of the markers (mode 0 off, 1 X, 2 Y, 3 XY; sources are signal indexes).
struct TTdrMarkerState {
    int Mode = 0;
    int Source1 = -1;
    int Source2 = -1;
    double X1 = 0;  // seconds
    double X2 = 0;
};

// The hooks of TTdrHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_TDR_HOOKS(X)                                                                                               \
    /* The normalization window (modal): the channel, TDT, the DUT, calibration only, the stimulus */                 \
    /* (G1/G2) and a negative polarity. Returns the modal result (1 OK); without the hook the */                      \
    /* normalization is cancelled. */                                                                                 \
    X(RunNormalizationWindow, int(int channel, bool tdt, int dut, bool calibrationOnly, int stimulus, bool negative)) \
    X(IsNormalizationWindowOpen, bool()) /* (false) */                                                                \
    X(BuildNormalizationStep, void(int channel))                                                                      \
    /* Math functions: the corrected waveform of a channel shown as function fn (0 F1, 1 F2) named */                 \
    /* `name`, or hidden; the paired-DUT function F1 (difference or sum of Ch1 and Ch2) on or off; a */               \
    /* function tied to a channel reset to its first category. */                                                     \
    X(ShowCorrectedFunction, void(int fn, int channel, const std::string& name))                                      \
    X(HideCorrectedFunction, void(int fn))                                                                            \
    X(SetPairedDutFunction, void(bool on, int dut))                                                                   \
    X(ResetChannelFunction, void(int fn))                                                                             \
    /* Measurements: a parameter mask of a source (TDR: bit 0 MinReflect, 1 MaxReflect; TDT: bit 0 */                 \
    /* PropDelay, 1 Gain, 2 DbGain), the margins shown or removed, and the flag that restarts them. */                \
    X(SetTdrMeasParameters, void(int source, bool tdt, uint64_t parameters))                                          \
    X(ShowTdrMargins, void(bool visible, int source))                                                                 \
    X(ResetTdrMeasFlag, void())                                                                                       \
    /* A channel's vertical units changed: the statistics of its sources start again. */                              \
    X(RestartTdrChannelStatistics, void(int channel))                                                                 \
    /* Markers for the impedance readout (all off without the hook). */                                               \
    X(GetMarkerState, TTdrMarkerState())                                                                              \
    /* The simulated instrument: the output kind of a channel's generator (6 TDR, 7 TDT, -1 its own). */              \
    X(SimSetTdrOutputOfChannel, void(int channel, int kind))                                                          \
    /* The acquisition averages while TDR/TDT is on (a TTdrAveraging step): the user's acquisition mode */            \
    /* and average count are kept in the unit and return with Off. */                                                 \
    X(AverageForTdr, void(int step))
// clang-format on

struct TTdrHooks {
    ZS_HOOK_GROUP(ZS_TDR_HOOKS)
};

// The steps of AverageForTdr: TDR/TDT switched on (keep the user's mode and count, average 16), off (put
// them back), and a Rho or Ohm scale chosen while on (average, at least 16).
enum TTdrAveraging : int { tavOn = 0, tavOff, tavKeep };

struct TTdrUnit {
    TRadioSwApplHandler* Mode = nullptr;
    TRadioSwApplHandler* Dut = nullptr;
    TRadioSwApplHandler* ChSelect = nullptr;
    std::array<TTdrChannelHandlers, 2> Ch{};
    TRadioSwApplHandler* HorScale = nullptr;
    TRadioSwApplHandler* Unit = nullptr;
    TDoubleEditApplHandler* Veloc = nullptr;
    TDoubleEditApplHandler* DielConst = nullptr;
    TRadioSwApplHandler* G1VsG2 = nullptr;
    TDoubleEditApplHandler* Period = nullptr;
    TDoubleEditApplHandler* Width = nullptr;
    TDoubleEditApplHandler* PreTrig = nullptr;
    TDoubleEditApplHandler* Deskew = nullptr;
    TOnOffAppleHandler* SamplerTB = nullptr;
    std::array<TTdrOutputHandlers, 2> Out{};
    TOnOffAppleHandler* Measure = nullptr;
    TRadioSwApplHandler* Source = nullptr;
    TOnOffAppleHandler* ViewMargins = nullptr;
    std::array<TTdrMeasHandlers, 4> Meas{};

    int ModeBefore = trmdOff;
    int DutBefore = dutSingle;
    bool NormalizeRequestedBySetup = false;
    int SavedAcqMode = 0;
    int SavedAvgCount = 16;
    bool PairedDutApplied = false;
    // The simulated outputs of Ch1 and Ch2 before they showed the TDR/TDT step (-1: not changed).
    std::array<int, 2> SimOutputBefore{-1, -1};
    bool Registered = false;
    // The clock of the limit confirmations (milliseconds; the steady clock while empty).
    std::function<int64_t()> NowMs;
    THeterogeneity Heterogeneity;
    TTdrHooks Hooks;
};

// Registers the "TDR:" settings.
void CreateTdrCommands(TSignalTier& st);
// After a set-up (and when all settings are applied again).
void RefreshTdrHandlers(TSignalTier& st);
// After every set-up replay: normalized displays undone, both outputs off, SRD limits 2.5 V.
void SwitchOffTdrStimuli(TSignalTier& st);
void TdrStartupHook(TSignalTier& st);
bool TdrChannelRefreshSwitch(const TSignalTier& st);

// The feature switches (the simulated instrument has TDR with tunnel-diode heads).
bool IsTdrInstalled(const TSignalTier& st);
bool IsTdGeneratorFitted(const TSignalTier& st);
bool IsSrdGeneratorFitted(const TSignalTier& st);

bool IsTdrTdtOn(const TSignalTier& st);
bool IsTdrReflectionMode(const TSignalTier& st);
std::string GetTdrTdtName(const TSignalTier& st);
int GetTdrModeValue(const TSignalTier& st);
int GetTdrDut(const TSignalTier& st);
bool IsTdrPairedDut(const TSignalTier& st);
bool IsTdrChannel1Selected(const TSignalTier& st);
bool IsTdrChannelActive(const TSignalTier& st, int ch);
// 0 volts, 1 Rho, 2 Ohm, 3 gain.
int GetTdrVertScaleOfChannel(const TSignalTier& st, int ch, bool ignoreWizard = false);
// The references a channel's record in a TDR unit is read against: the plane, the normalization switch,
// the amplitude (negated for a negative step) and the zero. Nothing while TDR/TDT is off.
void SetTdrReferencesOfSignal(const TSignalTier& st, int ch, TSignalObj& o);
// 0 time, 2 metres, 3 feet, 4 inches (the units of the timebase's unit scales).
int TdrHorizontalUnit(const TSignalTier& st);
// The velocity factor of the line and its dielectric constant.
double TdrVelocityFactor(const TSignalTier& st);
double TdrDielectricConstant(const TSignalTier& st);

// Distances (k = 2 in TDR mode: the wave travels there and back).
double TimeToMetres(const TSignalTier& st, double t);
double TimeToFeet(const TSignalTier& st, double t);
double TimeToInches(const TSignalTier& st, double t);
double MetresToTime(const TSignalTier& st, double m);
double FeetToTime(const TSignalTier& st, double ft);
double InchesToTime(const TSignalTier& st, double in);
// By the timebase's unit codes 2 m, 3 ft, 4 in; any other unit is seconds.
double TdrTimeToDistance(const TSignalTier& st, int unit, double t);
double TdrDistanceToTime(const TSignalTier& st, int unit, double d);

// Impedance against the 50-ohm reference.
double RhoToOhm(double rho);
double OhmToRho(double z);

// --- Stimulus outputs (output 0 or 1) ---
std::string FormatOutputPrefix(int output);
// Parses the answer of "TdGen:DetectHeads?": the first output's value is the text before the first
// blank, the second output's the text after it, each times 0.985. No value for an answer without a
// blank or with a text that is no number: such a head is invalid.
std::optional<double> ParseTdHeadAnswer(const std::string& answer, int output);
bool IsValidTdHead(double value);
// The head detection as a step the loop may carry: starts the query or looks at it, never waits; true once
// it is over, with `read` false and the value 0 when no value could be read.
bool StepDetectTdHeads(TSignalTier& st, TLinkExchange& x, int output, bool& read, double& value);
// Detects the output's head and takes what it found (the head's label and sensitivity, or the output
// switched off with a message), then runs `then`. A user's or a client's detection goes on once the
// instrument has answered (CarryLinkWork: the client's later lines wait for it, nobody else does).
void CheckTdHeadThen(TSignalTier& st, int output, std::function<void()> then);
void CheckTdHead(TSignalTier& st, int output);
void StimulusOutputSwitched(TSignalTier& st, int output);
void ResetChannelNormalize(TSignalTier& st, int ch, bool clearPlane);
// The one-second confirmation of a raised SRD limit has run out: asks and applies or restores.
void ConfirmSrdLimit(TSignalTier& st, int output);
// Asks for the confirmations whose second has run out (the main tick calls it).
void PollSrdLimitTimers(TSignalTier& st);

// --- Normalization and reference ---
void StartTdrNormalization(TSignalTier& st, int ch, int dut, bool calibrationOnly);
// The TDT reference values of a channel from n points of a stored waveform (time of point i = t0 + i dt).
struct TTdrReference {
    double RefPlane = 0;
    double Ampl = 0;
    double Zero = 0;
};
TTdrReference ComputeTdrReference(const double* points, int n, double t0, double dt);
void MeasureTdrReference(TSignalTier& st, int ch, int memorySlot);

// --- Impedance readout ---
void ConditionOfHeterogeneityChanged(TSignalTier& st);
void ReDrawHotAndDigit(TSignalTier& st);
// The excess capacitance (negative d) or inductance of a discontinuity over the points [first, last]
// of values (rho when !ohm, else ohms) spaced dt apart. False when the range holds no point.
struct TExcessReactance {
    bool Capacitive = false;
    double Value = 0;
};
bool ComputeExcessReactance(const double* values, int first, int last, double dt, bool ohm, TExcessReactance& r);

// The TDR/TDT side menu: the bindings that follow the mode, the DUT, the selected channel and the
// velocity entry (the page group, absolute paths of "Destination" and "Polar", the two reference
// editors, the coefficient editor and which vertical-scale grid shows), and the stimulus page's group
// ("" when no generator is fitted).
struct TTdrMenuBindings {
    std::string SetupGroup;
    std::string Destination;
    std::string Polar;
    std::string AmplEditor;
    std::string SecondEditor;
    std::string SecondLabel;
    std::string CoefficientEditor;
    std::string CoefficientLabel;
    bool TdtVertScaleShown = false;
    std::string StimulusGroup;
    bool operator==(const TTdrMenuBindings&) const = default;
};
TTdrMenuBindings TdrMenuBindings(const TSignalTier& st);
// The pages the TDR/TDT side menu leaves out: its "Stimulus" page (bit 0) while no step generator is
// fitted, since no output waits to be switched on then.
uint8_t TdrSideMenuDisabledPages(const TSignalTier& st);

}  // namespace zs
