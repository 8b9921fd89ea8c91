#pragma once
// The simulated signal source of demo mode: four channel outputs fed by five generators A..E, each
// making one waveform kind with its timing, levels, edges, jitter, noise and pattern. Parameters come
// in through two readers (installed by the GSS settings) and are re-read only when a change flag says
// so; everything a sample needs is worked out per update, so a sample costs a switch and a few
// arithmetic operations.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/HookList.h"

namespace zs {

inline constexpr int kGssChannels = 4;
inline constexpr int kGssGenerators = 5;
inline constexpr int kGssGeneratorOff = 5;
inline constexpr int kGssNoTriggerChannel = 16;

enum TGssOutput : int { goSinewave, goPulse, goPrbs, goClock, goClk16, goPattern, goTdr, goTdt, goPusto };
enum TGssPrbsMode : int { gpmNrz, gpmRz, gpmPam4 };
enum TGssTdrCircuit : int { gtrOff, gtrOpen, gtrShort, gtrR50, gtrRx, gtrRR5015050, gtrLx, gtrCx };
enum TGssTdtCircuit : int { gttOff, gttStimul, gttDB6NS3, gttRR5015050, gttLx, gttCx };

struct TGssGeneratorParams {
    double Frequency = 33.333e6;
    bool Relative = false;  // ParamMode: edge and width times relative to the period
    double PulseWidth = 20e-9, RiseTime = 2e-9, FallTime = 2e-9;
    double RelPulseWidth = 50, RelRiseTime = 5, RelFallTime = 5;  // % of the period
    double Jitter = 5e-12;
    double Distorsion = 0;  // %
    double DeltaPhase = 0;  // degrees, relative to the trigger channel's generator
    std::array<double, kGssChannels> Amplitude{0.6, 0.6, 0.6, 0.6};
    std::array<double, kGssChannels> Offset{};
    std::array<double, kGssChannels> Noise{0.002, 0.002, 0.002, 0.002};
    double LJPhase = 30, LJdPhase = -90;  // degrees
    int TdrOvershot = 10, TdrSkol = 5;    // %
    int TdrCircuit = gtrOpen;
    int TdtCircuit = gttStimul;
    double PosOvershot = 0, NegOvershot = 0, Droop = 0;  // %
    int PrbsMode = gpmNrz;
    int PrbsLength = 7;                             // 5, 7, 11 or 15
    bool PrbsPowerOfTwo = false;                    // 2^n symbols instead of 2^n - 1
    double Pam4Level1 = 33.33, Pam4Level2 = 66.67;  // %
    // Further timing distortions, in % of the period (of the bit for patterns).
    double PeriodJitter = 0;   // a random deviation of each trigger event
    double InterSymbIJ = 0;    // transitions after a run of equal symbols come later (or, negative, earlier)
    double DutyCycleDist = 0;  // high times longer (or shorter); falling pattern transitions later
    double SubRateJit = 0;     // a sinusoidal wander of the time at the frequency / SubRateDiv
    int SubRateDiv = 2;
    // Jitter of the data against every trigger, the trigger's own pattern included (a clean pattern
    // sync): a normal deviation and the amplitude of a sinusoid unrelated to the trigger, in seconds.
    double DataRJ = 0, DataPJ = 0;
};

struct TGssChannelParams {
    int Generator = 0;  // 0..4, or kGssGeneratorOff
    int Output = goSinewave;
    bool Negative = false;
    bool CablePhaseMode = false;
    double CablePhase = 0;   // degrees
    double CableLength = 0;  // seconds
};

struct TGssTriggerParams {
    int Channel = kGssNoTriggerChannel;  // 0..3 or none
    bool External = false;               // the external input, which carries the generators' clock
    double Level = 0;
    int Slope = 0;  // 0 rising, 1 falling, 2 either
    int Prescaler = 1;
    bool ClockRateMode = false;
    bool CheckLevel = true;  // a level outside the swing never triggers
    double Uncertainty = 0;  // seconds of random trigger uncertainty
};

// The random source of the simulation: a small, fast generator with a fixed seed, so that a run can be
// repeated, and normal samples from a table (cut off beyond about 3.4 deviations).
class TSimRandom {
public:
    explicit TSimRandom(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed) {
        FState = (seed * 0x9E3779B97F4A7C15ull) ^ 0x632BE59BD9B4E019ull;
        if (!FState) FState = 1;
    }
    uint64_t Next() {
        FState ^= FState >> 12;
        FState ^= FState << 25;
        FState ^= FState >> 27;
        return FState * 2685821657736338717ull;
    }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // A normal sample of the given deviation.
    double Sample(double sigma, double mean) { return mean + sigma * FNormal[Next() >> 52]; }

private:
    static const double* NormalTable();
    uint64_t FState = 1;
    const double* FNormal = NormalTable();  // kept here: a noise sample is drawn for every sample
};

// The bits of a maximal-length sequence of degree n (5, 7, 11 or 15), length 2^n - 1 or, with
// powerOfTwo, 2^n (one more bit, the register's first bit again).
std::vector<uint8_t> MakePrbsBits(int n, bool powerOfTwo);

// The reflection coefficient of a load on a line, 1 for a load above 1e10 line impedances.
double ReflectionCoefficient(double load, double line);

// The hooks of TGSS as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_GSS_HOOKS(X)                                                             \
    /* Readers of the settings; called only for flagged channels and generators. */ \
    X(ReadGenerator, void(int gen, TGssGeneratorParams&))                           \
    X(ReadChannel, void(int ch, TGssChannelParams&))                                \
    X(ReadTrigger, void(TGssTriggerParams&))
// clang-format on

class TGSS {
public:
    TGSS();

    ZS_HOOK_GROUP(ZS_GSS_HOOKS)

    void ChannelParameterChanged(int ch);
    void GeneratorParameterChanged(int gen);
    void TriggerParameterChanged() { FTriggerDirty = true; }
    void SetPatternLength(int length);
    // The data jitter of a generator (seconds), kept apart from the settings the readers bring.
    void SetDataJitter(int gen, double rj, double pj);
    int PatternLength() const { return FPatternLength; }
    void Seed(uint32_t seed) { FRandom.Seed(seed); }
    TSimRandom& Random() { return FRandom; }

    // Brings every channel up to date, draws this update's jitters, PRBS starts and trigger slope.
    void ReadAllGssHandlers_CalcAllSignalsAndDelays();
    // Volts of a channel at a time after the trigger (with delays, jitter and noise when all is set),
    // or at a plain waveform time. A flagged channel is re-read first.
    double GetChannelValue(int ch, bool all, double t);
    // GetChannelValue(ch, true, t) of n times from t on in steps of step (t += step after each), into
    // out; the time after the last. The same values and the same noise draws, in the same order.
    double GetChannelValues(int ch, double t, double step, int n, double* out);
    double CalcWaitingTriggerMoment();
    void CalcTopBottomOfChannel(int ch, double& top, double& bottom);
    double GetTriggerFreqMeterHz();
    double TriggerFrequency();

    // What a channel is made of now (after an update).
    double ChannelFrequency(int ch) const { return FChan[static_cast<size_t>(ch)].Freq; }
    bool HasTriggerCrossing() const { return FTriggerFound; }
    // Moves every channel by a time (the free-running phase of an untriggered event).
    void AddFreeRunShift(double seconds) { FFreeRunShift = seconds; }
    const std::vector<uint8_t>& PatternBits(int gen) const { return FGen[static_cast<size_t>(gen)].Bits; }
    const TGssGeneratorParams& Generator(int gen) const { return FGen[static_cast<size_t>(gen)].P; }
    const TGssChannelParams& Channel(int ch) const { return FChanP[static_cast<size_t>(ch)]; }
    // Sets the start symbol of a generator's pattern for the following samples.
    void SetPatternStart(int gen, int symbol);
    // Pattern trigger: the trigger channel's pattern starts at a symbol advanced by a random multiple
    // of the step at each update.
    void SetPatternTrigger(bool on, int start, int step) {
        FPatternTrigOn = on;
        FPatternTrigStart = start;
        FPatternTrigStep = std::max(1, step);
    }

private:
    struct TStep {
        double Time;
        double Size;
    };
    struct TGen {
        TGssGeneratorParams P;
        bool Dirty = true;
        std::vector<uint8_t> Bits;    // the PRBS bits
        std::vector<double> Symbols;  // level of each symbol, 0..1
        int Start = 0;                // pattern start of this update
        double JitterSample = 0;      // the shared random jitter of this update, in deviations
        double PeriodJitterSample = 0;
        double DataJitterSample = 0;  // seconds, this update's data jitter
    };
    struct TChan {
        int Kind = goSinewave;
        int Gen = kGssGeneratorOff;
        double Freq = 0, Period = 1, InvPeriod = 1;
        double Repeat = 1, InvRepeat = 1;  // repetition period of the shape
        double High = 0.5;                 // high time of clock-like shapes
        double Rise = 0, Fall = 0, Width = 0, InvRise = 0, InvFall = 0;
        double FallStart = 0, FallEnd = 0;  // of a pulse
        double DroopSlope = 0;              // droop per second of a pulse's top
        double Amplitude = 0, Offset = 0, Shift = 0, Noise = 0;
        double Sign = 1;
        double Phase = 0;       // radians of the Pusto sine
        double Delay = 0;       // cable and generator phase terms, seconds
        double Jitter = 0;      // this update's jitter, seconds
        double DataJitter = 0;  // this update's data jitter, seconds (the trigger does not follow it)
        double PosOv = 0, NegOv = 0, Droop = 0, Distortion = 0;
        double TdrGain = 1;                       // TDT offset scale
        double Dcd = 0, Isi = 0;                  // seconds a transition moves
        double SubRateAmp = 0, SubRateOmega = 0;  // seconds, radians per second
        std::vector<TStep> Steps;                 // TDR/TDT reflected steps
        const TGen* G = nullptr;
        int Symbols = 1;
    };

    void UpdateGenerator(int gen);
    void UpdateChannel(int ch);
    void RefreshChannel(int ch);
    // Brings the generators and channels changed since the last look up to date.
    void RefreshChangedChannels();
    // True when a trigger level lies within the channel's swing (its noise included).
    bool LevelCrossesChannel(int ch, double level);
    void BuildTdrSteps(TChan& c);
    double Shape(const TChan& c, double t) const;
    double ClockShape(const TChan& c, double t) const;
    double PulseShape(const TChan& c, double t) const;
    double PatternShape(const TChan& c, double t) const;
    // Pattern transitions: when symbol i's transition starts within its symbol, and its value a time x
    // after it started.
    double TransitionDelay(const TChan& c, const double* sym, int n, long long i) const;
    double TransitionAt(const TChan& c, double from, double to, double x) const;
    double StepShape(const TChan& c, double t) const;
    void FindTriggerPoint();
    void PickPatternStart(int tc, int slope);

    std::array<TGen, kGssGenerators> FGen{};
    std::array<TGssChannelParams, kGssChannels> FChanP{};
    std::array<TChan, kGssChannels> FChan{};
    std::array<bool, kGssChannels> FChanDirty{true, true, true, true};
    TGssTriggerParams FTrig;
    bool FTriggerDirty = true;
    bool FTriggerPointDirty = true;
    int FPatternLength = 977;
    double FTriggerMoment = 0;
    double FTriggerMomentRise = 0, FTriggerMomentFall = 0;
    bool FTriggerFound = false, FFoundRise = false, FFoundFall = false;
    double FFreeRunShift = 0;
    bool FPatternTrigOn = false;
    int FPatternTrigStart = 0, FPatternTrigStep = 1;
    TSimRandom FRandom;
    const double* FSine;
};

}  // namespace zs
