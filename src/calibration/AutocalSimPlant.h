#pragma once
// The analogue side of the simulated instrument as the calibrations see it, with a known error built in:
// per channel and band a gain, zero and offset-gain error and the gain and offset errors of the eight
// converter branches; per trigger input a comparator zero and gain error; the interpolator's code range,
// the phasing relation of the sampling clock and a delay error per real-time decimation step. It reads the
// settings the calibrations change (the vertical and timebase module values, offsets, calibration voltages)
// and what the simulated source puts on the inputs, and produces the acquisitions and instrument answers
// of a real instrument with those errors, so that a calibration run against it ends with the coefficients
// that remove them.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "calibration/AutocalPort.h"

namespace zs {

class TAutocalSimPlant {
public:
    struct TBandErrors {
        double Gain = 1;                       // relative gain at AdcGain 0, AdcRef 32
        double Zero = 0;                       // volts at the input at OffstZero 32768
        double OffsetGain = 1;                 // the offset DAC's gain at OffstGain 100 %
        std::array<double, 8> BranchGain{};    // relative, mean 0
        std::array<double, 8> BranchOffset{};  // converter codes, mean 0
    };
    struct TTrigErrors {
        double ZeroCodes = 0;  // codes of TrigLevel:Zero off 32768
        double Gain = 1;
    };

    // The standard errors of the simulated instrument.
    TAutocalSimPlant();

    std::array<std::array<TBandErrors, 3>, 4> Errors;
    std::array<TTrigErrors, 4> Trig;
    double NoiseVolts = 5e-4;
    double EdgeVolts = 0.4;
    int InterpLow = 12000, InterpHigh = 47000;
    // The phasing DAC range in which the clock keeps the later of its two relations, and the width of
    // the unstable zone at each end.
    int PhasingFrom = 20000, PhasingTo = 56000, PhasingUnstable = 2500;
    double EdgeEarlyNs = 0.9;
    std::array<double, 35> DelayError{};  // seconds, per decimation index
    double MiddleCode = 8192, CodeRange = 16384;
    bool ComparatorStuck = false;  // the comparator reads 1 whatever the level
    bool DeadBranch = false;       // branch 1 of Ch1 always reads the middle code
    int FineTimeAnswerFault = -1;  // the time-table entry whose write is answered wrongly
    double SignalOnInput = 0;      // a DC signal on Ch1's input, volts, besides the source's
    bool NoRealTimeEdge = false;   // the calibration edge never reaches the inputs in real time
    bool ZeroCodeIgnored = false;  // the offset-zero code does not reach the converter
    double ZeroWander = 0;         // volts: the zero moves by up to this much from one acquisition to the next

    // Reads a setting by mnemonic (the calibrations' values); unset gives its default.
    std::function<double(const std::string&)> Setting;
    // Volts that the simulated source puts on a channel's input at a time; none without it. The
    // calibrations run on the internal clock, so the inputs are seen at any phase.
    std::function<double(int ch, double t)> Input;

    void Command(const std::string& line);
    std::optional<std::string> Answer(const std::string& line);
    // One acquisition of the calibration set-up. Its first point lies where the trigger left it (half a
    // record before the trigger, in real time up to a sample period later), or at firstTime seconds from
    // the trigger.
    TAutocalAcquisition Acquire(const TCalParams& cp, std::optional<double> firstTime = std::nullopt);

    // What the corrections must reach: the ideal settings for the built-in errors.
    static constexpr double kCoarseStep = 1.122482033;
    static constexpr double kFineStep = 1.002657619;
    double EffectiveGain(int ch, int band) const;  // with the current settings, branches averaged
    double ResidualZeroVolts(int ch, int band, double scale) const;
    double EffectiveOffsetGain(int ch, int band) const;
    double BranchGainSpread(int ch, int band) const;    // largest deviation from the branches' mean
    double BranchOffsetSpread(int ch, int band) const;  // codes
    double ComparatorZeroError(int ch) const;           // codes
    double ComparatorGain(int ch) const;
    int IdealPhasingDac() const { return (PhasingFrom + PhasingTo) / 2; }

private:
    double S(const std::string& key) const;
    double Branch(int ch, int band, int j, double volts, double scale, double offset) const;
    double ComparatorOutput();
    std::mt19937 FRng{20260316};
    std::array<std::array<double, 8>, 4> FLastBranches{};
    bool FComparatorCheck = false;
    bool FBranchReports = false;
    double FInputTime = 0;  // where the inputs' own time stands at the next acquisition
    // The names of the settings an acquisition reads, made once: a record of many parts reads them for
    // each part.
    struct TBandKeys {
        std::string AdcGain, AdcRef, OffstZero, OffstGain;
        std::array<std::string, 8> BranchGain, BranchOffset;
    };
    struct TChannelKeys {
        std::string Band, Scale, Offset, CalVolt;
        std::array<TBandKeys, 3> Bands;
    };
    std::array<TChannelKeys, 4> FKeys;
};

}  // namespace zs
