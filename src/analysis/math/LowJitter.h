#pragma once
// The low-jitter function: two reference sines of known frequency acquired with a data waveform (a
// reference and a phase-delayed copy) give the true phase of every sample, and the data sample moves to
// the time that phase belongs to. The solver first learns the references' amplitudes, offsets and
// mutual phase from the incoming acquisitions.
#include <array>
#include <cstdint>
#include <memory>

#include "common/Stat.h"

namespace zs {

class TDoubleEditApplHandler;
class TRadioSwApplHandler;
class TSignalObj;
struct TAnalysisTier;

struct TLowJitterHandlers {
    TRadioSwApplHandler* XParMode = nullptr;
    TRadioSwApplHandler* YParMode = nullptr;
    TDoubleEditApplHandler* Freq = nullptr;
    TDoubleEditApplHandler* Phase = nullptr;
    TDoubleEditApplHandler* RefAmpl = nullptr;
    TDoubleEditApplHandler* RefOffset = nullptr;
    TDoubleEditApplHandler* DelRefAmpl = nullptr;
    TDoubleEditApplHandler* DelRefOffset = nullptr;
};

inline constexpr int kRefHistBins = 5201;  // bins 0..5200
inline constexpr int64_t kLowJitterLearnSamples = 5000;

class TLowJitterSolver {
public:
    TLowJitterSolver(int refSignal, int refDelSignal);
    int RefSignal() const { return FRefSignal; }
    int RefDelSignal() const { return FRefDelSignal; }
    // One acquisition of both references (as many points as the shorter); learns until the phase is found.
    void UseNewSignals(const TSignalObj& ref, const TSignalObj& del);
    bool RefSignalsMeasured() const { return FPhaseFound; }
    // RA, DA: peak-to-peak amplitudes; R0, D0: centres; the delay phase in degrees.
    void GetReferenceParameters(double& RA, double& R0, double& DelPhaseDegree, double& D0, double& DA) const;
    int64_t HistPoints() const { return FHistPoints; }
    // Values whose bin fell outside the histograms (the range of the first acquisition, with a margin).
    int64_t SkippedValues() const { return FSkipped; }

private:
    void Accumulate(const TSignalObj& ref, const TSignalObj& del, int32_t n);
    void DeriveAmplitudes();
    void MeasurePhase(const TSignalObj& ref, const TSignalObj& del, int32_t n);
    static void Levels(const std::array<int64_t, kRefHistBins>& hist, double add, double mult, double& ampl,
                       double& zero);

    int FRefSignal, FRefDelSignal;
    double FRefAdd = 0, FRefMult = 0, FRefDelAdd = 0, FRefDelMult = 0;
    double FRefAmpl = 0, FRefZero = 0, FRefDelAmpl = 0, FRefDelZero = 0;
    bool FAmplitudesKnown = false;
    std::unique_ptr<std::array<int64_t, kRefHistBins>> FRefYHist, FRefDelYHist;
    int64_t FHistPoints = 0;
    int64_t FSkipped = 0;
    TStat FStatEqualSignum, FStatDifferSignum;
    bool FPhaseFound = false;
    double FDelayPhase = 0;
};

// The value that marks the phase offset between nominal time and measured phase as still to be captured.
inline constexpr double kLowJitterOffsetUnset = 55555;

struct TLowJitterState {
    std::unique_ptr<TLowJitterSolver> Solver;
    double PhaseOffset = kLowJitterOffsetUnset;
};

// Files the "LJ:" settings of function n (prefix "F<n>:").
void CreateLowJitterCommands(TAnalysisTier& st, int n);
// The enabling of function n's "LJ:" parameters by their Auto/Manual modes.
void EnableLowJitterParameters(TAnalysisTier& st, int n);
// data, ref, del: source indexes 0..7; result: the function's signal. False until the references are learnt
// or when an operand is not usable.
bool CalcLowJitter(TAnalysisTier& st, int data, int ref, int del, int n, TSignalObj& result);
void FreeLowJitterSolver(TAnalysisTier& st);

}  // namespace zs
