/*
 * Splits the timing jitter of a repeating bit pattern into its parts with a state machine that
 * takes one record per CalcJitter call. Each phase leaves what the next one needs: thresholds and
 * bit centres, then the bit map with levels and slope classes, a mean curve per class, histogram
 * spans, and finally rounds of edge times. A step with enough samples moves on through GoToDelay,
 * so the next record is expected at the new delay. Rounds repeat and the histograms grow until the
 * records contradict the map, when StartOver returns to the first phase.
 */
#include "integrity/JitterEngine.h"

#include <algorithm>
#include <cmath>

#include "common/NumericProcs.h"
#include "signal/SignalTypes.h"

namespace zs {

namespace {

constexpr int kPredPoints = 512;
// Must match the size of FPositionOfBits, and must not be less than kBitsPerMapStep, since the map
// step reads one centre per bit.
constexpr int kBitCentres = 50;
constexpr int kBitsPerMapStep = 48;
constexpr int kSlopeCurvePoints = 4445;
constexpr int kLimitPoints = 30;
constexpr int kDdjPoints = 300;
// Marks a bit centre or bit position without a value. It is stored and compared exactly, so no
// arithmetic may touch an entry before the test for it.
constexpr double kAbsent = -2;
// A record whose screen shows nothing at the bit the map names: one now and then is an acquisition of
// the delay before, a run of them a map that does not describe the signal.
constexpr int kRecordsWithoutEdge = 20;
constexpr int kMapFailuresBeforeStartOver = 3;

// The % operator keeps the sign of p, so n is added to bring negative positions back: Wrap(-1, 10)
// gives 9. n must be positive.
int Wrap(int p, int n) { return ((p % n) + n) % n; }

// A record of random equivalent time may leave points unfilled.
bool JitterAbsent(double v) { return !(v > NoPointValue); }

// The two most frequent levels of a record, one in each half of its range; false without two.
bool TwoLevels(std::span<const double> v, double& upper, double& lower) {
    double lo = 1e300, hi = -1e300;
    for (double x : v)
        if (!JitterAbsent(x)) lo = std::min(lo, x), hi = std::max(hi, x);
    // Written as a negation so that a record without one valid point fails too: lo and hi then
    // keep their start values and the difference is hugely negative.
    if (!(hi - lo > 1e-10)) return false;
    constexpr int kBinsOfLevels = 256;
    std::array<int, kBinsOfLevels> h{};
    for (double x : v)
        if (!JitterAbsent(x))
            h[static_cast<size_t>(
                std::clamp(static_cast<int>((x - lo) / (hi - lo) * (kBinsOfLevels - 1)), 0, kBinsOfLevels - 1))]++;
    const auto half = h.begin() + kBinsOfLevels / 2;
    const auto b = std::max_element(h.begin(), half), u = std::max_element(half, h.end());
    if (*b == 0 || *u == 0) return false;
    // Turns a bin back into a value at about the bin's middle; the divisor is the one used to fill
    // the bins, so both directions share a scale.
    auto level = [&](auto it) {
        return lo + (static_cast<double>(it - h.begin()) + 0.5) / (kBinsOfLevels - 1) * (hi - lo);
    };
    upper = level(u);
    lower = level(b);
    return upper - lower > 1e-10;
}

// The E12 span below x, or nothing for a span too small to round.
double SpanBelow(double x) { return x > TJitterHist::kTinyHalfSpan ? CorrectValueE12(-1, x) : 0; }

}  // namespace

// Example: bits 0 1 1 0 1 ending at p give 1 + 2 + 4 + 0 = 7, which is Rise0110. Bit p-1 is left
// out of the sum because at a transition it is the opposite of bit p. The enum order depends on
// this sum, and both NoSlope values lie at or above kSlopeClassCount, which callers use as the
// test for a transition.
TClassOfSlope ClassOfBit(const std::vector<uint8_t>& bits, int length, int p) {
    auto b = [&](int k) { return static_cast<int>(bits.at(static_cast<size_t>(Wrap(k, length)))); };
    if (b(p) == b(p - 1)) return b(p) ? NoSlope1 : NoSlope0;
    return static_cast<TClassOfSlope>(b(p) + 2 * b(p - 2) + 4 * b(p - 3) + 8 * b(p - 4));
}

// ---- TJitterHist ----

void TJitterHist::SetFullTime(double x) {
    // Only the scale changes here; counts already in the bins are not moved, so the span has to be
    // set while the histogram is empty.
    FPlusMinusTime = x / 2 > kTinyHalfSpan ? x / 2 : kMinHalfSpan;
    FTimeStep = 2 * FPlusMinusTime / kBins;
}

// Bin i stands for the time i * FTimeStep - FPlusMinusTime, which StepMeasDdj relies on to turn
// bins back into times. Times outside the span are counted in the first or last bin, while the
// statistics and power sums take the exact time, so a narrow span distorts the picture but not the
// figures.
void TJitterHist::AddPointTime(double aTime, uint32_t weight) {
    if (weight == 0) return;
    const double w = weight;
    FStat.AddItem(aTime, weight);
    FS1 += w * aTime;
    FS2 += w * aTime * aTime;
    FS3 += w * aTime * aTime * aTime;
    FS4 += w * aTime * aTime * aTime * aTime;
    const double b = std::nearbyint((aTime + FPlusMinusTime) / FTimeStep);
    const int bin = std::isfinite(b) ? static_cast<int>(std::clamp(b, 0.0, static_cast<double>(kBins - 1))) : 0;
    const int n = FHist[static_cast<size_t>(bin)] += static_cast<int>(weight);
    FMaxHighOfHist = std::max(FMaxHighOfHist, n);
}

// The span and the name stay, so a histogram can be emptied between rounds and filled again on the
// same scale.
void TJitterHist::ResetHist() {
    FHist.fill(0);
    FMaxHighOfHist = 0;
    FStat.NewStat();
    FS1 = FS2 = FS3 = FS4 = 0;
}

// Computes the central moments from the raw power sums, then subtracts 3 * m2 * m2, the fourth
// moment of a normal distribution with that variance. Example: equal numbers of points at -1 and
// +1 give m2 = 1 and m4 = 1, so the result is -2.
double TJitterHist::Cumulant4() const {
    const double n = static_cast<double>(FStat.n());
    if (n < 4) return 0;
    const double mu = FS1 / n;
    const double m2 = FS2 / n - mu * mu;
    const double m4 = FS4 / n - 4 * mu * FS3 / n + 6 * mu * mu * FS2 / n - 3 * mu * mu * mu * mu;
    return m4 - 3 * m2 * m2;
}

// ---- TJ_Obj ----

TJ_Obj::TJ_Obj(int patternLength, double bitPeriod, TJitterPlant plant)
    : FPlant(std::move(plant)),
      FPatternLength(std::clamp(patternLength, 1, kJitterMaxPatternLength)),
      FNRZ_Period_s(bitPeriod),
      FSlopes(kPredPoints, 0),
      FBitMap(kJitterMaxPatternLength + 51, 0),
      FBitPositions(kJitterMaxPatternLength, kAbsent) {
    // The order must follow the enum hDDJ to hCompRJ, because Hist() indexes by it, and kNames
    // must follow too. FRoundTotalHist is not in the list, so it has to be reset and scaled on its
    // own.
    FHists = {&FDDJHist, &FDDJRiseEdgeHist, &FDDJFallEdgeHist, &FRJHist, &FTotalJHist, &FCompDDJHist, &FCompRJHist};
    static const char* const kNames[] = {"DDJ", "DDJ Rise", "DDJ Fall", "RJ", "Total", "Composite DDJ", "Composite RJ"};
    for (size_t i = 0; i < FHists.size(); ++i) FHists[i]->SetName(kNames[i]);
    FPositionOfBits.fill(kAbsent);
    BitLast = FPatternLength - 1;
    GoToDelay(0);
}

// Each move restarts the count of records without an edge, so that count belongs to one stay at
// one delay.
void TJ_Obj::GoToDelay(int bit) {
    FDelay = bit;
    FRecordsWithoutEdge = 0;
    if (FPlant.SetPatternDelay) FPlant.SetPatternDelay(bit);
}

bool TJ_Obj::NothingWhereExpected() {
    if (++FRecordsWithoutEdge < kRecordsWithoutEdge) return false;
    Fail("PatternNOTFound");
    StartOver();
    return true;
}

// A record with samples in the band clears the count, so only an unbroken run leads to a start
// over. A record that is empty or wholly unfilled says nothing about the signal and counts neither
// way. False therefore does not mean that an edge was seen; callers still check their sample
// counts.
bool TJ_Obj::NoEdgeIn(const TJitterRecord& r, int inBand) {
    if (inBand > 0) {
        FRecordsWithoutEdge = 0;
        return false;
    }
    if (std::all_of(r.Values.begin(), r.Values.end(), JitterAbsent)) return false;
    return NothingWhereExpected();
}

// Everything learnt of the pattern goes, with the rounds measured on it; the failures said stay said.
void TJ_Obj::StartOver() {
    // Read before the counters are cleared. Listeners are told only at the end, when the old
    // results already read as undefined, and only if there were results to withdraw.
    const bool hadResults = FRounds > 0;
    FPhase = jfPred;
    FPatternUnusable = false;
    FMapFailures = 0;
    FRounds = 0;
    FResultsValid = false;
    FParamRes.fill(0);
    for (TJitterHist* h : FHists) h->ResetHist();
    FRoundTotalHist.ResetHist();
    FTotalSquares = 0;
    FTotalPoints = 0;
    std::fill(FBitPositions.begin(), FBitPositions.end(), kAbsent);
    FPositionOfBits.fill(kAbsent);
    FNTimesOfBit = 0;
    for (TStat& st : FFrontStats) st.NewStat();
    FFrontStatsPoints = 0;
    if (FPlant.SetUpPatternScreen) FPlant.SetUpPatternScreen();
    GoToDelay(0);
    if (hadResults && FPlant.ResultsReady) FPlant.ResultsReady();
}

// The key is remembered even when no reporter is set, and StartOver keeps the list, so a pattern
// that fails again and again is reported once.
void TJ_Obj::Fail(const std::string& key) {
    if (std::find(FReported.begin(), FReported.end(), key) != FReported.end()) return;
    FReported.push_back(key);
    if (FPlant.ReportFailure) FPlant.ReportFailure(key);
}

// Finds the first class at or after from that occurs in the pattern, or -1 when none is left; a
// FirstBit below zero marks a class that does not occur.
int TJ_Obj::NextClass(int from) const {
    for (int c = from; c < kSlopeClassCount; ++c)
        if (FClasses[static_cast<size_t>(c)].FirstBit >= 0) return c;
    return -1;
}

int TJ_Obj::NextTransitionBit(int from) const {
    for (int p = from; p < FPatternLength; ++p)
        if (ClassOfBit(FBitMap, FPatternLength, p) < kSlopeClassCount) return p;
    return -1;
}

// Each call runs one step, so a phase change takes effect with the next record. The output phase
// uses up a record without looking at it.
void TJ_Obj::CalcJitter(const TJitterRecord& r) {
    switch (FPhase) {
        case jfPred: StepPred(r); break;
        case jfBitMap: StepBitMap(r); break;
        case jfCalcSlopeCurves: StepSlopeCurves(r); break;
        case jfFindLimitsOfHist: StepFindLimits(r); break;
        case jfMeasDataDependedJitter: StepMeasDdj(r); break;
        case jfOutputResults: StepOutputResults(); break;
        case jfFinish: break;
    }
}

void TJ_Obj::ReCalculated() {
    if (FPhase == jfFinish) FPhase = jfOutputResults;
}

void TJ_Obj::StepPred(const TJitterRecord& r) {
    const std::span<const double> v = r.Values;
    // The thresholds come from the record at delay 0 and serve all later delays. Levels of 0.9 and
    // 0.3 give 0.7 and 0.5; samples between the two are undecided. Without two distinct levels the
    // step waits at delay 0 for another record.
    if (FDelay == 0) {
        double u = 0, b = 0;
        if (!TwoLevels(v, u, b)) return;
        FVporog = (2 * u + b) / 3;
        FNPorog = (2 * b + u) / 3;
        std::fill(FSlopes.begin(), FSlopes.end(), 0);
    }
    // Undecided samples and the two ends of every run of equal decided samples lie in a transition.
    const int n = std::min(static_cast<int>(v.size()), kPredPoints);
    auto cls = [&](int i) {
        return v[static_cast<size_t>(i)] > FVporog ? 1 : v[static_cast<size_t>(i)] < FNPorog ? -1 : 0;
    };
    // Example: the classes 1 1 0 -1 -1 mark points 1, 2 and 3, so the transition is centred on
    // point 2. Unfilled points are skipped and do not end a run.
    int runStart = -1, runCls = 0;
    for (int i = 0; i < n; ++i) {
        if (JitterAbsent(v[static_cast<size_t>(i)])) continue;
        const int c = cls(i);
        if (c == 0) {
            FSlopes[static_cast<size_t>(i)] = 1;
            if (runStart >= 0 && i > 0) FSlopes[static_cast<size_t>(i - 1)] = 1;
            runStart = -1;
            continue;
        }
        if (runStart < 0 || c != runCls) {
            if (runStart >= 0 && i > 0) FSlopes[static_cast<size_t>(i - 1)] = 1;
            if (i > 0) FSlopes[static_cast<size_t>(i)] = 1;
            runStart = i;
            runCls = c;
        }
    }
    // Marks from all these delays gather in FSlopes, because a boundary between two equal bits
    // shows no transition at one delay but may show one at another.
    if (FDelay < BitsNeeded(FPatternLength)) {
        GoToDelay(FDelay + 1);
        return;
    }
    // Each unbroken group of marked points is one bit boundary, and a bit centre lies midway
    // between two neighbouring boundaries. A group over points 98 to 102 is centred on 100; with
    // the next boundary at 110 the bit centre is 105. Filling all 50 centres takes 51 boundaries.
    std::vector<double> centres;
    for (int i = 0; i < n; ++i) {
        if (!FSlopes[static_cast<size_t>(i)]) continue;
        int j = i;
        while (j + 1 < n && FSlopes[static_cast<size_t>(j + 1)]) ++j;
        centres.push_back((i + j) / 2.0);
        i = j;
    }
    for (int k = 0; k < kBitCentres; ++k)
        FPositionOfBits[static_cast<size_t>(k)] =
            k + 1 < static_cast<int>(centres.size())
                ? (centres[static_cast<size_t>(k)] + centres[static_cast<size_t>(k + 1)]) / 2
                : kAbsent;
    FOneValue = FZeroValue = 0;
    FNofOne = FNofZero = 0;
    FSumPointsValue = 0;
    FSumPoints = 0;
    FPhase = jfBitMap;
    GoToDelay(0);
}

void TJ_Obj::StepBitMap(const TJitterRecord& r) {
    const std::span<const double> v = r.Values;
    const int n = static_cast<int>(v.size());
    const TJitterLevelChoice level = FPlant.LevelChoice ? FPlant.LevelChoice() : TJitterLevelChoice{};
    const int p0 = FDelay;
    // The average runs from the first to the last known bit centre, leaving out the partial bits
    // at the edges of the screen.
    if (level.Mode == jslAverage) {
        double last = FPositionOfBits[0];
        for (double c : FPositionOfBits)
            if (c >= 0) last = c;
        for (int i = std::max(0, static_cast<int>(std::ceil(FPositionOfBits[0])));
             i <= std::min(n - 1, static_cast<int>(last)); ++i) {
            if (JitterAbsent(v[static_cast<size_t>(i)])) continue;
            FSumPointsValue += v[static_cast<size_t>(i)];
            ++FSumPoints;
        }
    }
    // Bit i on the screen is pattern bit p0 + i. If a later bit stops the step, those already
    // stored are written again by the next record at this delay.
    for (int i = 0; i < kBitsPerMapStep; ++i) {
        const double c = FPositionOfBits[static_cast<size_t>(i)];
        const int at = static_cast<int>(std::nearbyint(c));
        if (p0 + i >= static_cast<int>(FBitMap.size())) return;
        // Fewer bit centres than a step reads: the centres came from records of another screen.
        if (c < 0 || at >= n) {
            NothingWhereExpected();
            return;
        }
        const double x = v[static_cast<size_t>(at)];
        if (JitterAbsent(x)) return;
        if (x > FVporog) {
            FOneValue += x;
            ++FNofOne;
            FBitMap[static_cast<size_t>(p0 + i)] = 1;
        } else if (x < FNPorog) {
            FZeroValue += x;
            ++FNofZero;
            FBitMap[static_cast<size_t>(p0 + i)] = 0;
        } else {
            NothingWhereExpected();  // undecided: this delay again with the next acquisition
            return;
        }
    }
    const int L = FPatternLength;
    // The last delay is L - 1, not a multiple of the step, so that this read runs past the end of
    // the pattern. For L = 127 the delays are 0, 48, 96 and 126, and the last one reads bits 126
    // to 173.
    if (p0 < L - 1) {
        GoToDelay(std::min(L - 1, p0 + kBitsPerMapStep));
        return;
    }
    // The bits read past the end must repeat the start of the pattern; for L = 127, bits 127 to
    // 173 are compared with bits 0 to 46. A mismatch means a wrong pattern length or a misread.
    for (int i = 0; i < kBitsPerMapStep - 1; ++i)
        if (FBitMap[static_cast<size_t>(i)] != FBitMap[static_cast<size_t>(i + L)]) {
            Fail("PatternNOTFound");
            if (++FMapFailures >= kMapFailuresBeforeStartOver) {
                StartOver();
                return;
            }
            // Bits read at a delay the trigger had not taken yet would stay in the map for good: the map
            // is read again from its start.
            FOneValue = FZeroValue = 0;
            FNofOne = FNofZero = 0;
            FSumPointsValue = 0;
            FSumPoints = 0;
            GoToDelay(0);
            return;
        }
    FMapFailures = 0;
    // Each class keeps the lowest position at which it occurs, and its curve is measured there on
    // behalf of every bit of the class.
    for (TClassRecord& c : FClasses) c = TClassRecord{};
    for (int p = 0; p < L; ++p) {
        const int c = ClassOfBit(FBitMap, L, p);
        if (c < kSlopeClassCount && FClasses[static_cast<size_t>(c)].FirstBit < 0)
            FClasses[static_cast<size_t>(c)].FirstBit = p;
    }
    // A pattern without ones, zeros or transitions has no edges to measure: its results stay undefined.
    if (FNofOne == 0 || FNofZero == 0 || NextClass(0) < 0) {
        FPatternUnusable = true;
        Fail("PatternNOTFound");
        FPhase = jfFinish;
        return;
    }
    FOneValue /= static_cast<double>(FNofOne);
    FZeroValue /= static_cast<double>(FNofZero);
    FAmpl = FOneValue - FZeroValue;
    // Edge samples count only in the middle half of the amplitude, away from the flat levels. With
    // levels 0 and 1 the band runs from 0.25 to 0.75, and its ten parts have middles 0.275, 0.325
    // and so on up to 0.725.
    FSlopeLow = FZeroValue + FAmpl / 4;
    FSlopeHigh = FOneValue - FAmpl / 4;
    FSlopeAmpl = FSlopeHigh - FSlopeLow;
    for (int i = 0; i < 10; ++i)
        FMiddleLvlsVolt[static_cast<size_t>(i)] = i * FSlopeAmpl / 10 + FSlopeLow + FSlopeAmpl / 20;
    switch (level.Mode) {
        case jslAmplPerc: FJitterMeasLevel = level.PercAmpl / 100 * FAmpl + FZeroValue; break;
        case jslLevel: FJitterMeasLevel = level.CustLevel; break;
        case jslAverage:
            FJitterMeasLevel =
                FSumPoints > 0 ? FSumPointsValue / static_cast<double>(FSumPoints) : (FOneValue + FZeroValue) / 2;
            break;
    }
    // The screen is set up before the first edge delay is requested, so that the next phase
    // receives records of a single edge.
    if (FPlant.SetUpEdgeScreen) FPlant.SetUpEdgeScreen(FNRZ_Period_s, FOneValue, FZeroValue);
    FCheckClass = NextClass(0);
    for (TStat& s : FFrontStats) s.NewStat();
    FFrontStatsPoints = 0;
    FPhase = jfCalcSlopeCurves;
    GoToDelay(FClasses[static_cast<size_t>(FCheckClass)].FirstBit);
}

// Interpolates the mean time at voltage v between the two band middles around it. With a band of
// 0.25 to 0.75, v = 0.31 gives k = 1, but 0.31 is below the middle 0.325, so k drops to 0 and the
// line from 0.275 to 0.325 is used. Outside the middles the first or last line is extended, which
// a measuring level beyond the band needs.
double TJ_Obj::SlopeCurve(const TClassRecord& c, double v) const {
    int k = static_cast<int>((v - FSlopeLow) * 10 / FSlopeAmpl);
    if (k < 1) {
        k = 0;
    } else if (k <= 9 && v < FMiddleLvlsVolt[static_cast<size_t>(k)]) {
        --k;
    }
    const size_t i = static_cast<size_t>(std::min(k, 8));
    const double v0 = FMiddleLvlsVolt[i], v1 = FMiddleLvlsVolt[i + 1];
    const double t0 = c.BandTimes[i], t1 = c.BandTimes[i + 1];
    return t0 + (v - v0) * (t1 - t0) / (v1 - v0);
}

// Averages the edge times in each of the ten voltage bands at the class's first bit, which removes
// the noise and leaves the mean shape of that edge.
void TJ_Obj::StepSlopeCurves(const TJitterRecord& r) {
    int inBand = 0;
    for (size_t i = 0; i < r.Values.size(); ++i) {
        const double v = r.Values[i];
        if (!InBand(v)) continue;
        ++inBand;
        const int k = std::clamp(static_cast<int>((v - FSlopeLow) * 10 / FSlopeAmpl), 0, 9);
        FFrontStats[static_cast<size_t>(k)].AddItem(r.TimeOf(static_cast<int>(i)));
    }
    FFrontStatsPoints += inBand;
    if (NoEdgeIn(r, inBand)) return;
    if (FFrontStatsPoints < kSlopeCurvePoints) return;
    TClassRecord& c = FClasses[static_cast<size_t>(FCheckClass)];
    for (size_t k = 0; k < 10; ++k) c.BandTimes[k] = FFrontStats[k].M();
    // A band that took no sample (a very steep edge) takes its neighbours' line.
    for (size_t k = 0; k < 10; ++k)
        if (FFrontStats[k].n() == 0)
            c.BandTimes[k] = k > 0 ? c.BandTimes[k - 1] : c.BandTimes[std::min<size_t>(k + 1, 9)];
    // Lets EdgeTime move a sample from any voltage to the measuring level. If the curve gives 2 ps
    // at the sample's voltage and 5 ps at the level, a sample taken at 2.4 ps counts as an edge at
    // 5.4 ps.
    c.TimeAtLevel = SlopeCurve(c, FJitterMeasLevel);
    for (TStat& s : FFrontStats) s.NewStat();
    FFrontStatsPoints = 0;
    const int next = NextClass(FCheckClass + 1);
    if (next >= 0) {
        FCheckClass = next;
        GoToDelay(FClasses[static_cast<size_t>(next)].FirstBit);
        return;
    }
    if (FPlant.SetRecordLength) FPlant.SetRecordLength(kPredPoints);
    FMinDDJ = 1e20;
    FMaxDDJ = -1e20;
    FRandomMin = FRandomMax = 0;
    FCheckBit = NextTransitionBit(0);
    FPhase = jfFindLimitsOfHist;
    GoToDelay(FCheckBit);
}

// A quick pass over all transition bits that only finds out how wide the histograms must be.
// FFrontStats is used differently here: entry 0 takes the edge times of the present bit, entry 1
// the RMS of each bit and entry 2 the mean of each bit. The phase before must leave them empty.
void TJ_Obj::StepFindLimits(const TJitterRecord& r) {
    const TClassRecord& c = FClasses[static_cast<size_t>(ClassOfBit(FBitMap, FPatternLength, FCheckBit))];
    int inBand = 0;
    for (size_t i = 0; i < r.Values.size(); ++i)
        if (InBand(r.Values[i])) {
            ++inBand;
            FFrontStats[0].AddItem(EdgeTime(c, r.Values[i], r.TimeOf(static_cast<int>(i))));
        }
    if (NoEdgeIn(r, inBand)) return;
    if (FFrontStats[0].n() <= kLimitPoints) return;
    const double m = FFrontStats[0].M();
    FFrontStats[2].AddItem(m);
    FMinDDJ = std::min(FMinDDJ, m);
    FMaxDDJ = std::max(FMaxDDJ, m);
    FFrontStats[1].AddItem(FFrontStats[0].AC_RMS());
    FRandomMin = std::min(FRandomMin, FFrontStats[0].Min() - m);
    FRandomMax = std::max(FRandomMax, FFrontStats[0].Max() - m);
    FFrontStats[0].NewStat();
    const int next = NextTransitionBit(FCheckBit + 1);
    if (next >= 0) {
        FCheckBit = next;
        GoToDelay(next);
        return;
    }
    // The mean of the bits' means, so each transition bit weighs the same however many samples it
    // gave.
    FMeanPositionOfAllSlopes = FFrontStats[2].M();
    SetSpans();
    if (FPlant.SetRecordLength) FPlant.SetRecordLength(2048);
    std::fill(FBitPositions.begin(), FBitPositions.end(), kAbsent);
    FRoundTotalHist.ResetHist();
    FNTimesOfBit = 0;
    FCheckBit = NextTransitionBit(0);
    FPhase = jfMeasDataDependedJitter;
    GoToDelay(FCheckBit);
}

// D is the largest shift of a bit's mean with a margin, and R the largest random deviation, held
// to five mean RMS values so that a stray sample cannot stretch the scale. All histograms share
// the span G unless one part is over four times the other. With D = 1 ps and R = 10 ps, the DDJ
// histograms get a span from 2.2 ps and the rest one from 24.2 ps; otherwise the small part would
// fill only a few bins.
void TJ_Obj::SetSpans() {
    const double D = std::max(-(FMinDDJ - FMeanPositionOfAllSlopes), FMaxDDJ - FMeanPositionOfAllSlopes) * 1.3;
    const double R = std::min(std::max(-FRandomMin, FRandomMax), 5 * FFrontStats[1].M());
    const double G = SpanBelow((D + R) * 2.2);
    double ddj = G, rj = G;
    if (D < R / 4) {
        ddj = SpanBelow(D * 2.2);
    } else if (D / 4 > R) {
        rj = SpanBelow(R * 2.2);
    }
    FDDJHist.SetFullTime(ddj);
    FDDJRiseEdgeHist.SetFullTime(ddj);
    FDDJFallEdgeHist.SetFullTime(ddj);
    FRJHist.SetFullTime(rj);
    FTotalJHist.SetFullTime(G);
    FRoundTotalHist.SetFullTime(G);
    FCompDDJHist.SetFullTime(G);
    FCompRJHist.SetFullTime(G);
}

// Gathers the edge times of one transition bit over several records, and closes the round after
// the last such bit. The round total takes each time at once against the present reference, but
// the random part needs the bit's own mean, so the times wait in FTimesOfBit until it is known.
void TJ_Obj::StepMeasDdj(const TJitterRecord& r) {
    const TClassRecord& c = FClasses[static_cast<size_t>(ClassOfBit(FBitMap, FPatternLength, FCheckBit))];
    int inBand = 0;
    for (size_t i = 0; i < r.Values.size(); ++i) {
        if (!InBand(r.Values[i])) continue;
        ++inBand;
        const double e = EdgeTime(c, r.Values[i], r.TimeOf(static_cast<int>(i)));
        FFrontStats[0].AddItem(e);
        // The table of the bit's times is bounded: times past it count in the mean only.
        if (FNTimesOfBit < kJitterTimesOfBit) FTimesOfBit[static_cast<size_t>(FNTimesOfBit++)] = e;
        FRoundTotalHist.AddPointTime(e - FMeanPositionOfAllSlopes);
    }
    if (NoEdgeIn(r, inBand)) return;
    if (FFrontStats[0].n() <= kDdjPoints) return;
    const double m = FFrontStats[0].M();
    FBitPositions[static_cast<size_t>(FCheckBit)] = m;
    for (int i = 0; i < FNTimesOfBit; ++i) {
        FRJHist.AddPointTime(FTimesOfBit[static_cast<size_t>(i)] - m);
        FCompRJHist.AddPointTime(FTimesOfBit[static_cast<size_t>(i)] - m);
    }
    FFrontStats[0].NewStat();
    FNTimesOfBit = 0;
    const int next = NextTransitionBit(FCheckBit + 1);
    if (next >= 0) {
        FCheckBit = next;
        GoToDelay(next);
        return;
    }
    // The correction is this round's mean only: the total histogram keeps every round, and its mean
    // was taken against earlier corrections.
    const double shift = FRoundTotalHist.Average();
    FMeanPositionOfAllSlopes += shift;
    const std::array<int, TJitterHist::kBins>& bins = FRoundTotalHist.Bins();
    for (int i = 0; i < TJitterHist::kBins; ++i)
        if (bins[static_cast<size_t>(i)] > 0)
            FTotalJHist.AddPointTime(i * FRoundTotalHist.TimeStep() - FRoundTotalHist.PlusMinusTime() - shift,
                                     static_cast<uint32_t>(bins[static_cast<size_t>(i)]));
    // Taken from the exact statistics, since the total histogram received bin positions, not the
    // times themselves. This and the point count must be read before the reset below.
    const double roundRms = FRoundTotalHist.acRMS();
    FTotalSquares += static_cast<double>(FRoundTotalHist.AllHistPoints()) * roundRms * roundRms;
    FTotalPoints += FRoundTotalHist.AllHistPoints();
    FRoundTotalHist.ResetHist();
    // Positions become relative to the corrected reference, and each measured bit adds one point
    // per round. Bits without a transition keep kAbsent and are skipped; a bit of 1 is a rising
    // edge.
    for (int p = 0; p < FPatternLength; ++p) {
        double& pos = FBitPositions[static_cast<size_t>(p)];
        if (pos == kAbsent) continue;
        pos -= FMeanPositionOfAllSlopes;
        FCompDDJHist.AddPointTime(pos);
        FDDJHist.AddPointTime(pos);
        (FBitMap[static_cast<size_t>(p)] ? FDDJRiseEdgeHist : FDDJFallEdgeHist).AddPointTime(pos);
    }
    ++FRounds;
    ComputeResults();
    FPhase = jfOutputResults;
}

void TJ_Obj::StepOutputResults() {
    // The results go out before the bit positions are cleared, because a listener can read them
    // through BitPosition only now. The histograms and the reference are kept, so the next round
    // refines the earlier ones.
    if (FPlant.ResultsReady) FPlant.ResultsReady();
    std::fill(FBitPositions.begin(), FBitPositions.end(), kAbsent);
    FNTimesOfBit = 0;
    FFrontStats[0].NewStat();
    FCheckBit = NextTransitionBit(0);
    FPhase = jfMeasDataDependedJitter;
    GoToDelay(FCheckBit);
}

// The sinusoid that explains the flat shoulders of the random histogram: a sine of amplitude A has the
// fourth cumulant -3A^4/8, a normal distribution none. A cumulant within three of its standard errors
// of zero is taken as no periodic jitter.
double TJ_Obj::PeriodicAmplitude() const {
    const double n = static_cast<double>(FRJHist.AllHistPoints());
    if (n < 8) return 0;
    const double k4 = FRJHist.Cumulant4();
    const double s2 = FRJHist.acRMS() * FRJHist.acRMS();
    if (!(k4 < -3 * std::sqrt(24 / n) * s2 * s2)) return 0;
    return std::pow(-8 * k4 / 3, 0.25);
}

// The total is the RMS pooled over rounds: 100 points at RMS 3 and 300 at RMS 1 give the root of
// 1200 / 400, about 1.73.
void TJ_Obj::ComputeResults() {
    const double a = PeriodicAmplitude();
    const double rj = FRJHist.acRMS();
    FParamRes[JtrTotal] = FTotalPoints > 0 ? std::sqrt(FTotalSquares / static_cast<double>(FTotalPoints)) : 0;
    FParamRes[JtrPeriodSs] = 2 * a;
    FParamRes[JtrPeriodRms] = a / std::sqrt(2.0);
    FParamRes[JtrDataDepend] = FDDJHist.HighestValue() - FDDJHist.LowestValue();
    FParamRes[JtrDetermin] = FParamRes[JtrDataDepend] + FParamRes[JtrPeriodSs];
    // The variance of the sinusoid, a * a / 2, is taken out of the measured variance: an RMS of 5
    // with a = 4 leaves the root of 17, about 4.12. The estimate of a may exceed what was
    // measured, so the difference is held at zero.
    FParamRes[JtrRandom] = std::sqrt(std::max(0.0, rj * rj - a * a / 2));
    // Duty cycle distortion is the distance between the mean rising and mean falling edge.
    // Intersymbol interference is the wider spread within one direction, so that distance does not
    // enter it.
    const bool both = FDDJRiseEdgeHist.AllHistPoints() > 0 && FDDJFallEdgeHist.AllHistPoints() > 0;
    FParamRes[JtrDutyCycleDist] = both ? std::fabs(FDDJRiseEdgeHist.Average() - FDDJFallEdgeHist.Average()) : 0;
    FParamRes[JtrInterSymbol] = std::max(FDDJRiseEdgeHist.HighestValue() - FDDJRiseEdgeHist.LowestValue(),
                                         FDDJFallEdgeHist.HighestValue() - FDDJFallEdgeHist.LowestValue());
    FResultsValid = FTotalJHist.AllHistPoints() > 0 && FDDJHist.AllHistPoints() > 0;
}

// The unit and a zero result are set even on failure, so the caller must go by the return value. A
// result that is not finite is reported as undefined.
bool TJ_Obj::GetJtrMeasurements(TMeasJtrParams p, double& result, std::string& razmernostj) const {
    razmernostj = "s";
    result = 0;
    if (!FResultsValid || FPatternUnusable || p >= kJtrParamCount) return false;
    result = FParamRes[p];
    return std::isfinite(result);
}

}  // namespace zs
