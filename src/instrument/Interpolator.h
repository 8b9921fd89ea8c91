#pragma once
// The equivalent-time interpolator: each part of the acquisition stream starts with a coarse count and
// an interpolator code that place the trigger within a 2 ns interval. The code range (its lowest and
// highest code) drifts, so it is re-derived from the statistics of the codes seen: five layers of code
// histograms form a rolling window, and each closed layer re-derives the range.
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "common/HookList.h"

namespace zs {

struct TInstrumentTier;

class TInterpolAutoAdjust {
public:
    static constexpr int kLayers = 5;
    static constexpr int kCodes = 65536;
    static constexpr int kLayerCloseCount = 6000;
    static constexpr int kSlowLayerCount = 1000;
    static constexpr int kSlowLayerSeconds = 30;
    // What both edges read when too few distinct codes were seen.
    static constexpr uint16_t kNoEdge = 0xD903;

    TInterpolAutoAdjust();

    void AddValue(uint16_t code, int weight);
    void EndOfSignal();
    bool StatisticsReady(int& partReady) const;
    void Restart();
    void SetEnable(bool on) { FEnable = on; }
    bool Enabled() const { return FEnable; }

    uint16_t LowIPCode() const { return FLowIPCode; }
    uint16_t HighIPCode() const { return FHighIPCode; }
    int Layer() const { return FLyr; }
    int FilledLayers() const { return FFilledLyrs; }
    int LayerSum() const { return FLyrSum; }
    int LayerMax() const { return FLyrMax; }
    uint16_t HystLeft() const { return FHystLeft; }
    uint16_t HystRight() const { return FHystRight; }
    double HystMeanHeight() const { return FHystMeanHeight; }

    // The clock of the layers' start times; tests move it.
    std::function<std::chrono::steady_clock::time_point()> Now = [] { return std::chrono::steady_clock::now(); };

private:
    uint8_t& Bin(int layer, int code) {
        return FLyrHysts[static_cast<size_t>(layer) * kCodes + static_cast<size_t>(code)];
    }
    void ClearLayer(int layer);
    void BuildCombined();
    void DeriveCodes();

    bool FEnable = false;
    uint16_t FLowIPCode = 0;
    uint16_t FHighIPCode = 0;
    int FLyr = 0;
    std::chrono::steady_clock::time_point FLyrStartTime{};
    int FFilledLyrs = 0;
    std::vector<uint8_t> FLyrHysts;  // kLayers x kCodes, taken once
    int FLyrSum = 0;
    int FLyrMax = 0;
    std::vector<uint16_t> FHyst;  // kCodes, taken once
    uint16_t FHystLeft = 0;
    uint16_t FHystRight = 0;
    double FHystMeanHeight = 0;
};

// The hooks of TInterpolatorState as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_INTERPOLATOR_STATE_HOOKS(X)                             \
    X(OnLevelsAccepted, void(int low, int high))                   \
    X(ShowMeasuredAmplitude, void(int amplitude))                  \
    /* Uniform in [0, 1) and in 0..n-1; tests may replace them. */ \
    X(UniformReal, double())                                       \
    X(UniformInt, int(int n))
// clang-format on

// The interpolator's calibration values and the program's random source. The levels belong to the
// timebase calibration; until that module holds them as settings they live here with their defaults,
// and a change is told through OnLevelsAccepted.
struct TInterpolatorState {
    TInterpolAutoAdjust AutoAdjust;
    int LowLvl = 10000;
    int HighLvl = 50000;
    bool Inversion = true;
    bool AutoAdjustOn = false;
    bool TimebaseCalibrationRunning = false;
    ZS_HOOK_GROUP(ZS_INTERPOLATOR_STATE_HOOKS)

    std::mt19937 Rng{std::random_device{}()};
    double RandomReal();
    int RandomInt(int n);
};

struct TInterpolatorRange {
    int Low = 0;
    int Range = 0;
};

// Takes one code into the statistics and gives the calibration to use.
TInterpolatorRange InterpolatorRange(TInterpolatorState& ip, uint16_t code);

// The time offset in seconds of the samples after a time-offset block. sampleIntervalNs is the
// converter's sample interval, preTrigPoints the pretrigger points last sent, adcRate the converter
// sample rate.
double CalcIPTimeOffset(TInterpolatorState& ip, int coarse, uint16_t code, bool noRandom, int sampleIntervalNs,
                        int preTrigPoints, double adcRate);
// The same with the program's converter rate and the pretrigger points last sent.
double CalcIPTimeOffset(TInstrumentTier& st, int coarse, uint16_t code, bool noRandom);
// 10^9 / converter sample rate, to the nearest integer.
int SampleIntervalNs(const TInstrumentTier& st);

}  // namespace zs
