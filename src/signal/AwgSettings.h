#pragma once
// The two outputs of the arbitrary waveform generator: waveform, timing, levels across the chosen
// load, inversion. The settings keep themselves consistent (frequency and period, the four levels
// within the output's limits, the pulse width within the period); nothing is sent to an instrument.
#include <array>
#include <string>

namespace zs {

class TAppleHandler;
class TDoubleEditApplHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TSourceButtonAppleHandler;
struct TSignalTier;

enum TAwgWaveform : int {
    awSine = 0,
    awSquare = 1,
    awPulse = 2,
    awRamp = 3,
    awDC = 4,
    awPRBS = 5,
    awArbitrary = 6,
    awNoise = 7
};
enum TAwgLoadType : int { altZ50Ohm = 0, altZHigh = 1, altZCustom = 2 };

// A value the user has set, remembered so that a coupling that cut it can bring it back.
struct TAwgUserValue {
    bool Set = false;
    double Value = 0;
};

struct TAwgOutput {
    TSourceButtonAppleHandler* Select = nullptr;
    TOnOffAppleHandler* On = nullptr;
    TRadioSwApplHandler* Wfm = nullptr;
    TDoubleEditApplHandler* Freq = nullptr;
    TDoubleEditApplHandler* Period = nullptr;
    TDoubleEditApplHandler* Phase = nullptr;
    TDoubleEditApplHandler* DutyCyc = nullptr;
    TDoubleEditApplHandler* Width = nullptr;
    TDoubleEditApplHandler* Symmetry = nullptr;
    TDoubleEditApplHandler* AmplPp = nullptr;
    TDoubleEditApplHandler* Offset = nullptr;
    TDoubleEditApplHandler* High = nullptr;
    TDoubleEditApplHandler* Low = nullptr;
    TOnOffAppleHandler* Invert = nullptr;
    TRadioSwApplHandler* LoadType = nullptr;
    TDoubleEditApplHandler* LoadOhm = nullptr;
    TAwgUserValue UserOffset, UserAmpl, UserHigh, UserLow, UserWidth;
};

struct TAwgUnit {
    std::array<TAwgOutput, 2> Out{};
    TRadioSwApplHandler* DualChan = nullptr;
    TRadioSwApplHandler* LoadTracking = nullptr;
};

void CreateAwgCommands(TSignalTier& st);
void RefreshAwgHandlers(TSignalTier& st);
// The output (0 or 1) of a setting under "AWG:Out1:" or "AWG:Out2:" ("UNKNOWN Handler" otherwise).
int AwgOutputIndex(const TAppleHandler* h);
double AwgLoadImpedance(const TSignalTier& st, int output);
double AwgLoadFactor(const TSignalTier& st, int output);

// The side menu: the group of an output's controls and the editor that follows the waveform.
std::string AwgMenuGroup(int output);
struct TAwgExtraEditor {
    std::string Mnemonic;
    std::string Caption;
};
TAwgExtraEditor AwgExtraEditor(int waveform);

}  // namespace zs
