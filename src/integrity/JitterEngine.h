#pragma once
// The jitter engine: decomposes the timing jitter of a repeating NRZ pattern, seen through a pattern
// trigger, into data-dependent, random, periodic and total parts. It runs over many acquisitions: it
// walks the pattern delay through the pattern, learns the bits and the levels, the shape of each kind of
// edge (its slope class), and then gathers the edge times of every transition bit, round after round.
// What it asks of the instrument and the program goes through TJitterPlant, so that it can be driven by
// any source of records.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/Stat.h"

namespace zs {

enum TMeasJtrParams : uint8_t {
    JtrTotal,
    JtrPeriodSs,
    JtrPeriodRms,
    JtrDetermin,
    JtrDataDepend,
    JtrRandom,
    JtrDutyCycleDist,
    JtrInterSymbol,
};
inline constexpr int kJtrParamCount = 8;

enum TJtrPlots : uint8_t { jpRJPJHist, jpDDJHist, jpTJHist, jpCompHist, jpCompDDJHist, jpDDJvsBit, jpBERBathtub };
inline constexpr int kJtrPlotCount = 7;

enum TJitter_Phase : uint8_t {
    jfPred,
    jfBitMap,
    jfCalcSlopeCurves,
    jfFindLimitsOfHist,
    jfMeasDataDependedJitter,
    jfOutputResults,
    jfFinish,
};

// The slope class of a transition bit spells the four bits before it, oldest first, and its direction.
enum TClassOfSlope : uint8_t {
    Fall0001,
    Rise0000,
    Fall0011,
    Rise0010,
    Fall0101,
    Rise0100,
    Fall0111,
    Rise0110,
    Fall1001,
    Rise1000,
    Fall1011,
    Rise1010,
    Fall1101,
    Rise1100,
    Fall1111,
    Rise1110,
    NoSlope0,
    NoSlope1,
};
inline constexpr int kSlopeClassCount = 16;

// "Jitter:SmplLvl": where the edge times are taken.
enum TJitterSmplLvl : uint8_t { jslAmplPerc, jslLevel, jslAverage };

inline constexpr int kJitterMaxPatternLength = 32768;
inline constexpr int kJitterTimesOfBit = 1001;

// The class of pattern position p (positions wrap through the pattern).
TClassOfSlope ClassOfBit(const std::vector<uint8_t>& bits, int length, int p);

// A histogram of times over 513 bins around zero, with the statistics of every point it took.
class TJitterHist {
public:
    static constexpr int kBins = 513;
    // Half spans at or below this bin nothing: a span that small is widened to kMinHalfSpan, so that a
    // jitter-free input still shows its one bar.
    static constexpr double kTinyHalfSpan = 1e-15;
    static constexpr double kMinHalfSpan = 1e-13;

    double FullTime() const { return 2 * FPlusMinusTime; }
    void SetFullTime(double x);
    double PlusMinusTime() const { return FPlusMinusTime; }
    double TimeStep() const { return FTimeStep; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& n) { FName = n; }
    int64_t AllHistPoints() const { return FStat.n(); }
    int PeakOfHist() const { return FMaxHighOfHist; }
    double Average() const { return FStat.M(); }
    double HighestValue() const { return FStat.Max(); }
    double LowestValue() const { return FStat.Min(); }
    double acRMS() const { return FStat.AC_RMS(); }
    // The fourth cumulant of the points (zero for a normal distribution, negative for a sinusoid).
    double Cumulant4() const;
    const std::array<int, kBins>& Bins() const { return FHist; }

    // Adds aTime `weight` times.
    void AddPointTime(double aTime, uint32_t weight = 1);
    void ResetHist();

private:
    std::array<int, kBins> FHist{};
    int FMaxHighOfHist = 0;
    double FPlusMinusTime = kMinHalfSpan;
    double FTimeStep = 2 * kMinHalfSpan / kBins;
    std::string FName;
    TStat FStat;
    double FS1 = 0, FS2 = 0, FS3 = 0, FS4 = 0;
};

// One acquired record of the jitter channel.
struct TJitterRecord {
    std::span<const double> Values;
    double FirstTime = 0;  // seconds of point 0
    double Step = 1;       // seconds per point
    double TimeOf(int i) const { return FirstTime + i * Step; }
};

// How the edge times are measured, read when the bit map is complete.
struct TJitterLevelChoice {
    TJitterSmplLvl Mode = jslAmplPerc;
    double PercAmpl = 50;
    double CustLevel = 0;
};

// What the engine asks of the program; an empty member is skipped.
struct TJitterPlant {
    std::function<void(int bit)> SetPatternDelay;
    std::function<void(int points)> SetRecordLength;
    // The set-up for the edges, once the levels are known: one bit on the screen, the channel scaled
    // to the amplitude.
    std::function<void(double bitPeriod, double one, double zero)> SetUpEdgeScreen;
    // The set-up of the first phases again (50 bits on the screen, the record of 512 points), when the
    // engine starts over.
    std::function<void()> SetUpPatternScreen;
    std::function<TJitterLevelChoice()> LevelChoice;
    // A failure the user must hear of (a language key); the engine reports each kind once per run.
    std::function<void(const std::string& key)> ReportFailure;
    // The results of a round are ready (publish them and redraw the plots).
    std::function<void()> ResultsReady;
};

class TJ_Obj {
public:
    TJ_Obj(int patternLength, double bitPeriod, TJitterPlant plant);

    void CalcJitter(const TJitterRecord& r);
    // The parameter list changed: a finished engine publishes again.
    void ReCalculated();
    // The result and unit text of one parameter; false (undefined) before the first round, or when the
    // pattern cannot be measured.
    bool GetJtrMeasurements(TMeasJtrParams p, double& result, std::string& razmernostj) const;

    TJitter_Phase Phase() const { return FPhase; }
    int PatternLength() const { return FPatternLength; }
    double BitPeriod() const { return FNRZ_Period_s; }
    int Delay() const { return FDelay; }
    int Rounds() const { return FRounds; }
    bool PatternUnusable() const { return FPatternUnusable; }
    uint8_t Bit(int p) const { return FBitMap.at(static_cast<size_t>(p)); }
    // Mean edge time of a transition bit after a round, relative to the mean of all; -2 when not measured.
    double BitPosition(int p) const { return FBitPositions.at(static_cast<size_t>(p)); }
    int FirstBitOfClass(int c) const { return FClasses.at(static_cast<size_t>(c)).FirstBit; }
    double ZeroLevel() const { return FZeroValue; }
    double OneLevel() const { return FOneValue; }
    double MeasLevel() const { return FJitterMeasLevel; }
    int TimesOfBitCount() const { return FNTimesOfBit; }

    const TJitterHist& Hist(int which) const { return *FHists.at(static_cast<size_t>(which)); }
    enum : uint8_t { hDDJ, hDDJRise, hDDJFall, hRJ, hTotal, hCompDDJ, hCompRJ };
    TJitterHist& DDJHist() { return FDDJHist; }

    // The visible bit range and zoom of the DDJ-versus-bit plot.
    int Bit0 = 0, BitLast = 0, Expand = 1;

private:
    struct TClassRecord {
        int FirstBit = -1;
        std::array<double, 10> BandTimes{};
        double TimeAtLevel = 0;
    };

    void StepPred(const TJitterRecord& r);
    void StepBitMap(const TJitterRecord& r);
    void StepSlopeCurves(const TJitterRecord& r);
    void StepFindLimits(const TJitterRecord& r);
    void StepMeasDdj(const TJitterRecord& r);
    void StepOutputResults();
    void GoToDelay(int bit);
    // A step's record showed no edge (or no decided bit) where the bit map puts one; after a run of such
    // records the map does not describe the signal and the engine starts over.
    // True when it started over.
    bool NothingWhereExpected();
    // A record of an edge step with samples but none in the edge's band; true when the engine started over.
    bool NoEdgeIn(const TJitterRecord& r, int inBand);
    void StartOver();
    void Fail(const std::string& key);
    int NextClass(int from) const;
    int NextTransitionBit(int from) const;
    double SlopeCurve(const TClassRecord& c, double v) const;
    double EdgeTime(const TClassRecord& c, double v, double t) const { return t - SlopeCurve(c, v) + c.TimeAtLevel; }
    bool InBand(double v) const { return v > FSlopeLow && v < FSlopeHigh; }
    void SetSpans();
    void ComputeResults();
    double PeriodicAmplitude() const;

    TJitterPlant FPlant;
    int FPatternLength;
    double FNRZ_Period_s;
    TJitter_Phase FPhase = jfPred;
    int FDelay = 0;
    int FRounds = 0;
    bool FPatternUnusable = false;
    std::vector<std::string> FReported;
    int FRecordsWithoutEdge = 0;  // in a row, at the present delay
    int FMapFailures = 0;         // repetition checks failed in a row

    double FVporog = 0, FNPorog = 0;
    std::vector<uint8_t> FSlopes;  // 512
    std::array<double, 50> FPositionOfBits{};
    std::array<TClassRecord, kSlopeClassCount> FClasses{};
    std::array<TStat, 10> FFrontStats{};
    int FFrontStatsPoints = 0;
    double FSlopeLow = 0, FSlopeHigh = 0, FSlopeAmpl = 0;
    std::array<double, 10> FMiddleLvlsVolt{};
    double FOneValue = 0, FZeroValue = 0, FAmpl = 0;
    int64_t FNofOne = 0, FNofZero = 0;
    double FSumPointsValue = 0;
    int64_t FSumPoints = 0;
    std::vector<uint8_t> FBitMap;       // 32819
    std::vector<double> FBitPositions;  // 32768
    int FCheckClass = 0;
    int FCheckBit = 0;
    double FJitterMeasLevel = 0;
    double FMeanPositionOfAllSlopes = 0;
    // This round's edge times against the mean (its statistics give the round's correction): they join
    // the total histogram once the round's mean is known, so that every round is centred on its own mean,
    // not on the reference it started with. Emptied as they join it.
    TJitterHist FRoundTotalHist;
    double FTotalSquares = 0;  // the rounds' squared deviations from their own means
    int64_t FTotalPoints = 0;
    TJitterHist FDDJHist, FDDJRiseEdgeHist, FDDJFallEdgeHist, FRJHist, FTotalJHist, FCompDDJHist, FCompRJHist;
    std::array<TJitterHist*, 7> FHists{};
    double FMinDDJ = 1e20, FMaxDDJ = -1e20, FRandomMin = 0, FRandomMax = 0;
    std::array<double, kJitterTimesOfBit> FTimesOfBit{};
    int FNTimesOfBit = 0;

    std::array<double, kJtrParamCount> FParamRes{};
    bool FResultsValid = false;
};

}  // namespace zs
