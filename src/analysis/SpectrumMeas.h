#pragma once
// The spectrum parameters (FFT_Freq, FFT_dFreq, FFT_Magnit, FFT_dMagnit, THD) of any source whose signal
// holds a magnitude spectrum, and the jitter parameters (PosJitterPp, PosJitterRMS, NegJitterPp,
// NegJitterRMS) that gather the crossings of many acquisitions in a hit histogram. The measurement
// dispatch reaches them through its hook; InstallSpectrumMeasurements puts them there.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "analysis/ParameterOfMeas.h"

namespace zs {

struct TAnalysisTier;

// The hits of the waveforms a jitter parameter gathered, on the screen grid: 4001 columns by 1024 rows.
// The scales of the first waveform hold; a waveform on other scales starts the count again.
class TJitterHitHist {
public:
    static constexpr int kColumns = 4001, kRows = 1024;
    TJitterHitHist();
    void Clear();
    // One waveform's points (NoPointValue skipped), each at its column and row; scales: a signature of
    // the horizontal and vertical scales the cells are laid out on.
    void AddWaveform(std::span<const int32_t> columns, std::span<const int32_t> rows,
                     const std::array<double, 5>& scales);
    uint32_t Waveforms() const { return FWaveforms; }
    // The hits in columns left..right and rows bottom..top (clamped to the grid).
    struct TWindowStats {
        uint64_t Hits = 0;
        int MinColumn = 0, MaxColumn = 0;  // occupied extent
        double Mean = 0, Dispersion = 0;   // in columns
    };
    TWindowStats Window(int left, int right, int bottom, int top) const;

private:
    std::vector<uint32_t> FCells;  // column-major
    uint32_t FWaveforms = 0;
    std::array<double, 5> FScales{};
};

// What the jitter parameters keep per source.
struct TJitterSourceState {
    std::unique_ptr<TJitterHitHist> Hist;
    // The remembered window per polarity (0 rising, 1 falling) in columns: it only widens until reset.
    std::array<int, 2> Left{4000, 4000}, Right{0, 0};
};
struct TJitterState {
    std::array<TJitterSourceState, 12> Src;
    int MinHalfWidth = 0;  // shared: the occupied extent of the last window, 0 after each added waveform
};

// The magnitudes of a spectrum as the peak search reads them.
struct TSpectrumBins {
    std::vector<double> Mag;  // |X[k]|, k = 0..H
    int32_t H = 0;            // the bins used: the spectrum's point count div 2
    int64_t N = 0;            // the spectrum's point count (the length of the record it was formed from)
    int Window = 0;           // the window the spectrum was formed with
};

// The left bin of the pair that holds the peak near fractional bin x: -1 beyond the last bin.
int32_t ChooseBinPair(const TSpectrumBins& s, double x);

struct TSpectralPeak {
    double Bin = -1;    // fractional bin of the tone
    double Linear = 0;  // the tone's magnitude as it would show on a bin
};
// The tone between bins k and k + 1: its position from the ratio of their magnitudes, inverting the
// window's own two-bin response (exact for a pure tone, on a bin and between bins, for every window), and
// its magnitude corrected by the window's response at that offset.
TSpectralPeak InterpolateSpectralPeak(const TSpectrumBins& s, int32_t k);

// Reads the magnitude spectrum of source sn; false when its signal holds none.
bool ReadSpectrumBins(const TAnalysisTier& st, int sn, TSpectrumBins& out);

// The value of spectrum or jitter parameter `number` of `group` on source sn (NoPointValue: none), with
// the slot's labels placed.
double CalcSpectrumOrJitterParameter(TAnalysisTier& st, int group, int number, int sn, TMeasAnns& anns);

// The displayed magnitude of a linear one on source sn's scale: dB on a logarithmic scale (10 log for a
// power unit), with a floor of kSpectrumDbFloor for a magnitude too small to show.
inline constexpr double kSpectrumDbFloor = -200;
double DisplayedSpectrumMagnitude(const TAnalysisTier& st, int sn, double linear);

void ResetJitterHistograms(TAnalysisTier& st);
void ReleaseJitterHistograms(TAnalysisTier& st);

// Installs the three measurement hooks.
void InstallSpectrumMeasurements(TAnalysisTier& st);

}  // namespace zs
