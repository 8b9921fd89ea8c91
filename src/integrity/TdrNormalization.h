#pragma once
// The arithmetic of the TDR/TDT normalization: records averaged for the normalization window, the levels
// and the half-level crossing of an averaged step, and the frequency-domain correction of a channel (the
// spectrum of an ideal Gaussian step over the spectrum of the measured one) that the math operation
// "Normalize" applies to F1 or F2.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zs {

struct TIntegrityTier;
class TSignalObj;

// The longest record the accumulation and the correction take.
inline constexpr int kTdrMaxRecord = 65536;

// A record of points with its time axis (time of point i = FirstTime + i Dt).
struct TTdrRecord {
    std::vector<double> Points;
    double FirstTime = 0;
    double Dt = 0;
    int Count() const { return static_cast<int>(Points.size()); }
    double TimeOfPoint(double x) const { return FirstTime + x * Dt; }
    double PointOfTime(double t) const { return Dt != 0 ? (t - FirstTime) / Dt : 0; }
};

struct TTdrAccumulation {
    bool Done = false;
    // The record was not taken: empty, under 20 points (no levels) or over kTdrMaxRecord.
    bool Refused = false;
    // The record length changed: the averages so far were dropped and the count started again.
    bool Restarted = false;
    int Percentage = 0;
    double StartLevel = 0;
    double EndLevel = 0;
};

// Two accumulators of fixed size (an acquisition adds its record without allocating), the count of
// accumulated acquisitions and its target.
class TTdrAccumulator {
public:
    TTdrAccumulator();
    void Clear();
    // Target n (at least 1), count 0, accumulators cleared.
    void Start(int target);
    int Count() const { return FCount; }
    int Target() const { return FTarget; }
    // Adds the record to the first or the second accumulator (a paired device calls both per acquisition,
    // the first one first; only the first moves the count). When the target is reached, dest takes the
    // averages and the levels are given.
    TTdrAccumulation Accumulate(std::span<const double> record, TTdrRecord& dest, bool second);

private:
    std::array<std::vector<double>, 2> FAcc;
    std::array<int, 2> FLength{-1, -1};
    int FCount = 0;
    int FTarget = 3;
};

// The start level (mean of points 1 .. n/20) and end level (mean of points n - n/20 - 1 .. n - 2) of a
// record; false under 20 points.
bool StepLevels(std::span<const double> points, double& start, double& end);

// The fractional point index where the record first reaches the half level between start and end,
// searched from point 6 to point n - 6. None with fewer than 12 points, without a crossing, or when the
// record already lies past the half level at point 5 (it starts past its step).
std::optional<double> FindHalfLevelCrossing(std::span<const double> points, double end, double start);

// Appends the record mirrored about its end levels: n points become 2n, running from the start level to
// the end level and back without a jump. False (the record unchanged) outside 6..65535 points.
bool MirrorExtendRecord(std::vector<double>& points);

// point i := start - NormalCdf(2.56 (i - (centre - 1)) / rise) (start - end): the 10..90 % rise spans
// `rise` points, the 50 % point lies at index centre - 1.
void MakeIdealStep(std::span<double> points, double rise, double centre, double end, double start);

// A complex spectrum, n bins.
struct TTdrSpectrum {
    std::vector<double> Re;
    std::vector<double> Im;
    int Count() const { return static_cast<int>(Re.size()); }
};

// The spectrum of a real record (rectangular window).
void RecordSpectrum(std::span<const double> points, TTdrSpectrum& s);

// correction := ideal / step, bin by bin; a bin where the step's spectrum is zero (below 1e-9 of its
// largest magnitude) is masked to 0, so that no noise is divided by noise. False (correction emptied)
// when the two have different lengths or are empty.
bool DivideSpectra(const TTdrSpectrum& ideal, const TTdrSpectrum& step, TTdrSpectrum& correction);

// The corrected record: the record minus zero, mirror-extended, its spectrum times the correction,
// transformed back and cut to the record's length. False (out untouched) when the correction does not
// fit the record (another length) or the record is outside 6..65535 points.
bool ApplyCorrection(std::span<const double> record, double zero, const TTdrSpectrum& correction,
                     std::vector<double>& out);

// The correction of one channel from its measured step: the step's spectrum and the correction.
struct TTdrChannelCorrection {
    TTdrSpectrum StepSpectrum;
    TTdrSpectrum CorrectionSpectrum;
};

// The unit's state (one per program).
struct TTdrNormState {
    TTdrAccumulator Accumulator;
    TTdrRecord AveragedRecord1;
    TTdrRecord AveragedRecord2;
    std::array<TTdrChannelCorrection, 2> Ch{};
};

// The step spectrum of channel ch from a zero-based averaged step (mirror-extended), then its correction.
// False when nothing was built (see BuildNormalizationStep).
bool BuildStepCorrection(TIntegrityTier& st, int ch, const TTdrRecord& zeroBasedStep);
// The ideal step of channel ch from its settings (TDR:Ch<n>:CorrectTime, RefPlane, RefAmplTDT) on the time
// axis of the last averaged record, and the correction over the channel's step spectrum. False when the
// record has no time step or the channel has no step spectrum of the same length.
bool BuildNormalizationStep(TIntegrityTier& st, int ch);
// The math operation "Normalize" of F1 (0) or F2 (1): F1 corrects Ch1; F2 corrects Ch2, or F1 for a
// paired device. False when no correction fits the source (the function then has no result).
bool CalcNormalizedTdrSignal(TIntegrityTier& st, int fn);
bool NormalizeTdrRecord(TIntegrityTier& st, bool notTdt, int source, int fn);
// Both Normalize settings off, unless the normalization window is working.
void SwitchOffTdrNormalize(TIntegrityTier& st);

}  // namespace zs
