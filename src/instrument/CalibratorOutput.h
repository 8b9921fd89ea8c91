#pragma once
// The calibrator output ("InOut:Calibr:"): off, a DC voltage, a 1 kHz meander or a square wave of
// adjustable period. The change procedures keep the two ways of giving the square-wave levels
// (amplitude and offset, or high and low level) consistent, limit them to the model's output range,
// enable what applies to the chosen waveform, and send the instrument commands.
namespace zs {

struct TInstrumentTier;
class TRadioSwApplHandler;
class TDoubleEditApplHandler;

enum TCalibratorWaveform { cwOff, cwDC, cwMndr1k, cwFreq };

struct TCalibratorOutputHandlers {
    TRadioSwApplHandler* Wfm = nullptr;
    TDoubleEditApplHandler* Voltage = nullptr;
    TRadioSwApplHandler* Mode = nullptr;  // 0 AmplOffset, 1 HighLow
    TDoubleEditApplHandler* Amplitude = nullptr;
    TDoubleEditApplHandler* Offset = nullptr;
    TDoubleEditApplHandler* HighLvl = nullptr;
    TDoubleEditApplHandler* LowLvl = nullptr;
    TDoubleEditApplHandler* Period = nullptr;
    TDoubleEditApplHandler* Frequency = nullptr;
    double OutputLimit = 0.8;  // M, volts
    // Steps of the frequency search of the last remote or panel frequency change.
    int LastFrequencySearchSteps = 0;
};

// The search for a period that moves with the frequency gives up after this many steps.
inline constexpr int kMaxFrequencySearchSteps = 64;

// The output limit of a model: 0.8 V on the 25 and 16 GHz models, 1.0 V on the others.
double CalibratorOutputLimit(int modelCode);
void RegisterCalibratorOutputCommands(TInstrumentTier& st);
// After settings are loaded and after a model change: the model's limits, then every change
// procedure once.
void RefreshCalibratorOutputHandlers(TInstrumentTier& st);

}  // namespace zs
