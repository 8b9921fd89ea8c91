/*
 * Keeps a timebase's record length, sample rate and scale tied by length = 10 x rate x scale,
 * inside the limits of the current sampling mode. DoCommand takes a set or a step for one
 * parameter; HeldAndDerived picks by priority which of the other two is held, and the last one is
 * computed and fitted to its grid. FFixParams keeps target values apart from the reached ones in
 * FParams, so a held parameter can return to its target after a compromise. The limits belong to
 * the mode, so the mode has to be settled before a value is clamped.
 */
#include "signal/TimeBaseSolver.h"

#include <algorithm>
#include <cmath>

#include "common/Assert.h"
#include "common/NumericProcs.h"
#include "core/ModelTable.h"
#include "framework/ValueText.h"

namespace zs {

namespace {

// Real-time sample periods as multiples of kBaseSamplePeriod (2 ns). The entries must ascend,
// because TableIndexOf searches by halving. After 1, 2 and 4 the next factor is 10, so periods
// between 8 ns and 20 ns have no entry.
constexpr std::array<uint32_t, 126> kRealTimeFactors = {
    1,          2,          4,          10,         12,         15,          16,          18,          20,
    25,         30,         35,         40,         45,         50,          60,          75,          80,
    100,        125,        150,        160,        175,        200,         250,         300,         350,
    400,        450,        500,        625,        750,        800,         1000,        1250,        1500,
    1750,       2000,       2500,       3000,       3500,       4000,        4500,        5000,        6250,
    7500,       8000,       10000,      12500,      15000,      17500,       20000,       25000,       30000,
    35000,      40000,      45000,      50000,      62500,      75000,       80000,       100000,      125000,
    150000,     175000,     200000,     250000,     300000,     350000,      400000,      450000,      500000,
    625000,     750000,     800000,     1000000,    1250000,    1500000,     1750000,     2000000,     2500000,
    3000000,    3500000,    4000000,    4500000,    5000000,    6250000,     7500000,     8000000,     10000000,
    12500000,   15000000,   17500000,   20000000,   25000000,   30000000,    35000000,    40000000,    45000000,
    50000000,   62500000,   75000000,   80000000,   100000000,  125000000,   150000000,   175000000,   200000000,
    250000000,  300000000,  350000000,  400000000,  450000000,  500000000,   625000000,   750000000,   800000000,
    1000000000, 1250000000, 1500000000, 1750000000, 2000000000, 2500000000u, 3000000000u, 3500000000u, 4000000000u};

// A thinner choice of real-time factors, from which CoarseScaleStep draws its candidates when the
// rate is the held parameter.
constexpr std::array<uint32_t, 69> kCoarseRealTimeFactors = {
    1,         2,         4,         10,        20,         25,         40,         50,          100,        125,
    200,       250,       400,       500,       625,        1000,       1250,       2000,        2500,       3000,
    3500,      4000,      4500,      5000,      6250,       7500,       8000,       10000,       12500,      15000,
    17500,     20000,     25000,     40000,     50000,      62500,      100000,     125000,      200000,     250000,
    400000,    500000,    625000,    1000000,   1250000,    2000000,    2500000,    4000000,     5000000,    6250000,
    10000000,  12500000,  20000000,  25000000,  40000000,   50000000,   62500000,   100000000,   125000000,  200000000,
    250000000, 400000000, 500000000, 625000000, 1000000000, 1250000000, 2000000000, 2500000000u, 4000000000u};

// Equivalent-time periods are the base period divided by one of these. The first divisor is 2,
// which is 1 ns or 1 GS/s; divisor 1 would be the fastest real-time period and so has no entry
// here.
constexpr std::array<uint32_t, 52> kEtDivisors = {
    2,    3,    4,    5,    8,    10,   12,   15,   16,   20,   25,   30,    35,    40,    45,    50,   60,   75,
    80,   100,  125,  150,  175,  200,  250,  300,  350,  400,  450,  500,   625,   750,   800,   1000, 1250, 1500,
    1750, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 6250, 7500, 8000, 10000, 12500, 15000, 17500, 20000};

constexpr std::array<uint32_t, 34> kCoarseEtDivisors = {
    2,   4,   5,   8,   10,  16,   20,   25,   40,   50,   60,   75,   80,   100,  125,   200,   250,
    320, 400, 500, 625, 800, 1000, 1250, 2000, 2500, 3200, 4000, 5000, 6250, 8000, 10000, 12500, 20000};

// The lengths that single steps stop at. A length set directly is only rounded to a whole number
// and need not be one of these.
constexpr std::array<uint32_t, 52> kRecordLengths = {
    50,    60,    75,    80,    100,   125,   150,   175,    200,    250,    300,    350,    400,
    450,   500,   625,   750,   800,   1000,  1250,  1500,   1750,   2000,   2500,   3000,   3500,
    4000,  4500,  5000,  6250,  7500,  8000,  10000, 12500,  15000,  17500,  20000,  25000,  30000,
    35000, 40000, 45000, 50000, 62500, 75000, 80000, 100000, 125000, 150000, 175000, 200000, 250000};

constexpr std::array<uint32_t, 29> kCoarseRecordLengths = {
    50,   80,   100,  125,   200,   250,   400,   500,   625,   800,   1000,   1250,   2000,   2500,  4000,
    5000, 6250, 8000, 10000, 12500, 20000, 40000, 50000, 62500, 80000, 100000, 125000, 200000, 250000};

// Catches an entry lost or added by an edit to the six tables; a wrong value with the right count
// still passes.
static_assert(kRealTimeFactors.size() + kCoarseRealTimeFactors.size() + kEtDivisors.size() + kCoarseEtDivisors.size() +
                  kRecordLengths.size() + kCoarseRecordLengths.size() ==
              362);
// Pins one position, since callers work with indexes into this table and a shifted entry would
// change the periods they stand for.
static_assert(kRealTimeFactors[34] == 1250);

// Indexed by TTB_Params, so the order is length, rate, scale. The three agree with each other:
// 2000 / (10 x 2e10) = 1e-8.
constexpr double kMidValues[3] = {2000, 2e10, 1e-8};

// In the default rounding mode a tie goes to the even neighbour: 1.5 gives 2 and 2.5 also gives 2.
// This matters wherever a half index from TableIndexOf is rounded.
double Round(double x) { return std::nearbyint(x); }
double Trunc(double x) { return std::trunc(x); }
// The tolerance is a percentage, so 0.001 means one part in 100000.
bool SameWithin(double percent, double a, double b) { return !DiffersByPercent(percent, a, b); }
// Periods and values of the form 1, 2 or 5 x 10^k.
bool Is125(double x) { return IsOneDigitMantissa(x); }

// Next entry upward and downward from a lookup result; -1 below the table counts as before entry 0.
int IndexUp(double r) { return r < -0.5 ? 0 : static_cast<int>(Trunc(r + 0.001)) + 1; }
// An exact index n gives n - 1 and a half index n + 0.5 gives n. Index 0 stays 0, because
// Trunc(-0.001) is 0, so a caller at the first entry gets that same entry back and not a negative
// index.
int IndexDown(double r) { return static_cast<int>(Trunc(r - 0.001)); }

int LastIndex(std::span<const uint32_t> t) { return static_cast<int>(t.size()) - 1; }

// The entry of table t nearest x on a ratio scale (the first entry below the table, the last above it).
int NearestIndexByRatio(std::span<const uint32_t> t, double x) {
    // Between 20 and 25 the value 22 goes to 20, as 25 / 22 = 1.136 exceeds 22 / 20 = 1.1, while
    // 22.5 goes to 25, as 1.111 is below 1.125.
    const double r = TableIndexOf(t, x);
    if (r < 0) return 0;
    if (r >= kAboveTable) return LastIndex(t);
    if (r == Trunc(r)) return static_cast<int>(r);
    const int hi = static_cast<int>(Trunc(r)) + 1;
    const int lo = hi - 1;
    // The upper one when upper / x <= x / lower.
    return static_cast<double>(t[hi]) / x <= x / static_cast<double>(t[lo]) ? hi : lo;
}

}  // namespace

std::span<const uint32_t> RealTimeFactorTable() { return kRealTimeFactors; }
std::span<const uint32_t> CoarseRealTimeFactorTable() { return kCoarseRealTimeFactors; }
std::span<const uint32_t> EtDivisorTable() { return kEtDivisors; }
std::span<const uint32_t> CoarseEtDivisorTable() { return kCoarseEtDivisors; }
std::span<const uint32_t> RecordLengthTable() { return kRecordLengths; }
std::span<const uint32_t> CoarseRecordLengthTable() { return kCoarseRecordLengths; }

// Binary search that also tells where a value without an entry lies: a whole number is an exact
// hit, a half number lies between two entries, -1 is below the table and kAboveTable above it. In
// the real-time factors 4 gives 2, and 3 gives 1.5. IndexUp and IndexDown turn such a result into
// a neighbouring entry.
double TableIndexOf(std::span<const uint32_t> table, double x) {
    int low = 0, high = LastIndex(table);
    while (low <= high) {
        const int mid = (low + high) / 2;
        const double e = table[static_cast<size_t>(mid)];
        // Equality is tested with a tolerance before the comparison, so a quotient such as
        // 3.9999999999 still hits the entry 4 and does not land between two entries.
        if (SameWithin(1e-6, e, x)) return mid;
        if (x < e)
            high = mid - 1;
        else
            low = mid + 1;
    }
    // low is the first entry above x.
    if (low == 0) return -1;
    if (low > LastIndex(table)) return kAboveTable;
    // Here low - 1 is the last entry below x, so the half index lies midway between the two
    // neighbours.
    return low - 0.5;
}

// As divisors of the 2 ns base period these rates are 10000 and 2000, both of them entries of the
// equivalent-time table.
double MaxRandomEtSampleRate(int modelCode) {
    return (Is16GHzModel(modelCode) || Is25GHzModel(modelCode)) ? 5e12 : 1e12;
}

// An explicit selector has the same value as its mode, so it is returned as it is. Auto must be
// resolved through ModeForScale instead.
TTBSmplMode SamplingModeOfSelector(TSamplingModeSelector sel) {
    ZS_ASSERT(sel != smsFullAuto, "SamplingModeOfSelector: Auto has no mode of its own");
    return sel;
}

std::string SamplingSelectorKey(TSamplingModeSelector sel) {
    switch (sel) {
        case smsRealTime: return "SelReal";
        case smsRandom: return "SelRandom";
        case smsRoll: return "SelRoll";
        default: return "SelAuto";
    }
}

std::string SamplingModeKey(int mode) {
    switch (mode) {
        case smsRealTime: return "Real";
        case smsRandom: return "Random";
        case smsRoll: return "Roll";
        default: ZS_FAIL("SamplingModeKey: bad mode");
    }
}

// An index outside the table gives -1, which callers must test for before using the result as a
// period.
double RealTimeSamplePeriodOfIndex(int index) {
    if (index < 0 || index > LastIndex(kRealTimeFactors)) return -1;
    return kRealTimeFactors[static_cast<size_t>(index)] * kBaseSamplePeriod;
}

// Periods under 2 ns count as 2 ns and give index 0, and anything past the highest usable index
// gives that index plus one. A factor between two entries is rounded from its half index with ties
// to even: 6 ns is factor 3, index 1.5, and gives 2; 10 ns is factor 5, index 2.5, and gives 2 as
// well.
int RealTimeDecimationIndexOfPeriod(double period) {
    if (period < 1.999998e-9) period = kBaseSamplePeriod;
    const double r = TableIndexOf(kRealTimeFactors, Round(period / kBaseSamplePeriod));
    if (r > MaxRealTimeDecimationIndex()) return MaxRealTimeDecimationIndex() + 1;
    return static_cast<int>(Round(std::max(r, 0.0)));
}

// With AtOrAbove a period that is itself an entry is returned, otherwise the next longer one: 8 ns
// is factor 4 and gives 8 ns or 20 ns. A period of 10 ns lies between entries and gives 20 ns
// either way. The result is -1 when no longer period exists.
double NextRealTimeSamplePeriod(bool AtOrAbove, double period) {
    const double r = TableIndexOf(kRealTimeFactors, period / kBaseSamplePeriod);
    if (r >= kAboveTable) return -1;
    const double n = Round(r);
    int index;
    if (std::fabs(r - n) <= 0.1) {
        // A result of -1, below the table, must not count as an exact hit, hence the test n >= 0;
        // adding 1 then leads to entry 0.
        index = static_cast<int>(n) + ((AtOrAbove && n >= 0) ? 0 : 1);
    } else {
        // Strictly between two entries: the upper one is the next at or above. Rounding the half
        // index to even would pick the upper one half of the time and then step past it.
        index = IndexUp(r);
    }
    return RealTimeSamplePeriodOfIndex(index);
}

// ---------------------------------------------------------------------------------------------------

TTimeBaseSolver::TTimeBaseSolver() {
    // The scale is not given but computed: 2000 / (10 x 2e10) = 1e-8. It has to be there before
    // FFixParams is copied and before ApplySelector may choose a mode from it.
    FFirstPriory = ttbpScale;
    FSecondPriory = ttbpRecLen;
    FParams = {2000, 2e10, 0};
    RecomputeScale();
    FFixParams = FParams;
    FMaxSignalLenForNonRoll = 62500;
    FHighParamLimits[ttbpRecLen] = 62500;
    ApplySelector(smsFullAuto, true);
}

// The rate only limits the random mode, but the limits are rebuilt at once so that a random mode
// already active obeys it. The current values are not adjusted here.
void TTimeBaseSolver::SetMaxRandomEtRate(double rate) {
    FMaxRandomEtRate = rate;
    SetLimitsForMode();
}

// Each list is in the order length, rate, scale. Both the mode and the selector matter: in Auto
// the random scale ends at 1e-7, where ModeForScale changes to real time, while an explicit choice
// may go on to 5e-6. Roll has a fixed top length of 62500 whatever FMaxSignalLenForNonRoll says.
void TTimeBaseSolver::SetLimitsForMode() {
    const bool autoSel = FSamplModeSelector == smsFullAuto;
    switch (FCurrentSamplingMode) {
        case smsRandom:
            FLowParamLimits = {500, 1e9, 1e-11};
            FHighParamLimits = {static_cast<double>(FMaxSignalLenForNonRoll), FMaxRandomEtRate, autoSel ? 1e-7 : 5e-6};
            break;
        case smsRoll:
            FLowParamLimits = {2000, 0.125, 0.1};
            FHighParamLimits = {62500, 62500, 1000};
            break;
        default:
            FLowParamLimits = {autoSel ? 500.0 : 50.0, 0.125, 1e-8};
            FHighParamLimits = {static_cast<double>(FMaxSignalLenForNonRoll), kMaxRealTimeSampleRate, 1000};
            break;
    }
}

TTBSmplMode TTimeBaseSolver::ModeForScale(double scale) const {
    // Only Auto lets the scale choose the mode, so FSamplModeSelector must already hold the new
    // selector when this is called.
    if (FSamplModeSelector != smsFullAuto) return FCurrentSamplingMode;
    // The two borders are tested with a tolerance first, so that a computed 0.0999999999 still
    // counts as 0.1 and rolls, and a value a hair below 1e-7 stays in real time.
    if (SameWithin(0.001, scale, 0.1)) return smsRoll;
    if (SameWithin(0.001, scale, 1e-7)) return smsRealTime;
    if (scale > 0.1) return smsRoll;
    if (scale < 1e-7) return smsRandom;
    return smsRealTime;
}

// Returns true only if the value had to move. A value outside by no more than rounding error is
// left as it is, so callers such as FinishWithDerived do not start a needless correction.
bool TTimeBaseSolver::ClampToLimits(TTB_Params p, double& v) const {
    if (v < FLowParamLimits[p] * 0.999999) {
        v = FLowParamLimits[p];
        return true;
    }
    if (v > FHighParamLimits[p] * 1.0000001) {
        v = FHighParamLimits[p];
        return true;
    }
    return false;
}

// Moves a value to one the current mode can produce and tells whether it changed. The scale has no
// grid of its own, because it follows from the other two.
bool TTimeBaseSolver::SnapToGrid(TTB_Params p, double& v) const {
    switch (p) {
        case ttbpRecLen: {
            // The length becomes a whole number and is held within the limits again, since
            // rounding alone could step over one of them.
            double r = std::clamp(Round(v), FLowParamLimits[p], FHighParamLimits[p]);
            const bool changed = DiffersByPercent(1e-7, r, v);
            if (changed) v = r;
            return changed;
        }
        case ttbpSmplRate: {
            if (!(v > 0)) return false;
            double period = 1 / v;
            bool forced = false;
            if (FCurrentSamplingMode == smsRandom) {
                // Equivalent time starts at 1 GS/s, so a longer period is pulled to 1 ns. The
                // slightly wider bound of 1.01 ns keeps rounding noise from being reported as a
                // forced change.
                if (period > 1.01e-9) {
                    period = 1e-9;
                    forced = true;
                }
                // Any whole divisor from 2 up is accepted, not just table entries. For 2.6 GS/s
                // the quotient is 5.2, so n is 5, the period 0.4 ns and the rate 2.5 GS/s.
                double n = Round(kBaseSamplePeriod / period);
                if (n < 2) n = 2;
                period = kBaseSamplePeriod / n;
            } else {
                if (period < 1.99e-9) {
                    period = kBaseSamplePeriod;
                    forced = true;
                }
                // Periods from 1.99 ns to 2 ns give the factor 0; they count as 1 (2 ns).
                double u = std::max(Trunc(period / kBaseSamplePeriod + 1e-5), 1.0);
                // Within the table the factor drops to the next lower entry, so the rate comes out
                // equal or higher. 30 MS/s has a period of 33.3 ns, which gives factor 16 and
                // 31.25 MS/s; a factor of 17 would also drop to 16. Above the highest usable entry
                // a whole factor is kept.
                if (u <= kRealTimeFactors[MaxRealTimeDecimationIndex()]) {
                    const double r = TableIndexOf(kRealTimeFactors, u);
                    if (r != Trunc(r)) u = kRealTimeFactors[static_cast<size_t>(IndexDown(r))];
                }
                period = u * kBaseSamplePeriod;
            }
            // The value is rewritten only for a real difference, so a rate already on the grid
            // does not drift through repeated division.
            const bool changed = forced || DiffersByPercent(1e-9, period, 1 / v);
            if (changed) v = 1 / period;
            return changed;
        }
        default: return false;
    }
}

// Asks for a little room before the limit in the wanted direction, so a value sitting on the limit
// with rounding error cannot step again.
bool TTimeBaseSolver::CanMove(TTB_Params p, bool up, double x) const {
    return up ? x < FHighParamLimits[p] * 0.99999 : x > FLowParamLimits[p] * 1.00001;
}

// A larger scale needs a lower rate or a longer record, a smaller scale the opposite. Hence the
// rate is tested against the direction and the length along it.
bool TTimeBaseSolver::CanStepScale(bool up) const {
    return CanMove(ttbpScale, up, FParams[ttbpScale]) &&
           (CanMove(ttbpSmplRate, !up, FParams[ttbpSmplRate]) || CanMove(ttbpRecLen, up, FParams[ttbpRecLen]));
}

// Solves length = 10 x rate x scale for one parameter. The length is rounded before it is used as
// an input, so rate and scale fit the whole number of points a reader sees, while a length that is
// itself derived comes back unrounded.
double TTimeBaseSolver::Derive(const Triple& t, TTB_Params which) {
    switch (which) {
        case ttbpRecLen: return 10 * t[ttbpSmplRate] * t[ttbpScale];
        case ttbpSmplRate: return Round(t[ttbpRecLen]) / (10 * t[ttbpScale]);
        default: return Round(t[ttbpRecLen]) / (10 * t[ttbpSmplRate]);
    }
}

// T is the parameter being changed. The first priority is held unless it is T itself, then the
// second is. The three enum values add up to 3, so the remaining one is 3 - T - H: with priorities
// scale and length, changing the scale holds the length and derives the rate.
void TTimeBaseSolver::HeldAndDerived(TTB_Params T, TTB_Params& H, TTB_Params& D) const {
    H = FFirstPriory == T ? FSecondPriory : FFirstPriory;
    ZS_ASSERT(H != T, "TTimeBaseSolver: no third parameter");
    D = static_cast<TTB_Params>(3 - T - H);
}

// A fixed value of practically zero means that none is set, and the current value serves as the
// target.
double TTimeBaseSolver::TargetValue(TTB_Params p) const { return FFixParams[p] > 1e-15 ? FFixParams[p] : FParams[p]; }

void TTimeBaseSolver::RecomputeScale() { FParams[ttbpScale] = Derive(FParams, ttbpScale); }

// Only the scale is computed anew, so it matches the rounded record length even if the stored
// length has a fraction.
double TTimeBaseSolver::GetTbVar(TTB_Params p) const {
    return p == ttbpScale ? Derive(FParams, ttbpScale) : FParams[p];
}

double TTimeBaseSolver::GetMidParamValue(TTB_Params p) const { return kMidValues[p]; }

void TTimeBaseSolver::SetPriory(TTB_Params FirstPr, TTB_Params SecondPr) {
    FFirstPriory = FirstPr;
    FSecondPriory = SecondPr;
    SetFixValuesForAllParameters();
}

bool TTimeBaseSolver::DoCommand(TTB_Params T, bool SwitcherOrCOM, TTB_Command Command, bool Coarse, double Value) {
    bool changed = false;
    // Values and mode are both kept, because SetParam and the step functions may change the mode
    // for Auto before it is known whether the change succeeds.
    const Triple before = FParams;
    const TTBSmplMode modeBefore = FCurrentSamplingMode;
    if (Command == tcmndSet) {
        changed = SetParam(T, Value);
        // The record length and the rate are what the instrument takes: a held value derived again may
        // not leave the mode's limits (the scale follows).
        if (changed) {
            ClampToLimits(ttbpRecLen, FParams[ttbpRecLen]);
            ClampToLimits(ttbpSmplRate, FParams[ttbpSmplRate]);
            // Nor may the scale derived again leave its own limits: the request cannot be met within them,
            // so the target gives way (a rate below what the shortest record allows at the longest scale
            // becomes that rate), and a scale that is read back can always be set again.
            double scale = Derive(FParams, ttbpScale);
            if (T != ttbpScale && ClampToLimits(ttbpScale, scale)) {
                FParams[ttbpScale] = scale;
                // In roll mode a rate of 0.125 with 2000 points would need a scale of 1600, above
                // the limit of 1000. The scale becomes 1000 and the rate is derived again as 2000
                // / (10 x 1000) = 0.2.
                double t = Derive(FParams, T);
                ClampToLimits(T, t);
                SnapToGrid(T, t);
                FParams[T] = t;
                // Giving way may lead straight back to the old state. Then the command counts as
                // no change and the old values return exactly, without the small differences of
                // the detour.
                changed = DiffersByPercent(0.001, FParams[ttbpRecLen], before[ttbpRecLen]) ||
                          DiffersByPercent(0.001, FParams[ttbpSmplRate], before[ttbpSmplRate]);
                if (!changed) FParams = before;
            }
        }
    } else {
        const bool up = Command == tcmndStepUp;
        switch (T) {
            case ttbpRecLen: changed = StepRecLen(up, Coarse); break;
            case ttbpSmplRate: changed = StepSmplRate(up, Coarse); break;
            default: changed = StepScale(up, Coarse); break;
        }
        // A step that could only be made with the record length or the rate outside the limits is none.
        double l = FParams[ttbpRecLen], r = FParams[ttbpSmplRate];
        // The test runs on the copies l and r, so nothing is clamped here; a step that would need
        // clamping is undone together with its mode.
        if (changed && (ClampToLimits(ttbpRecLen, l) || ClampToLimits(ttbpSmplRate, r))) {
            FParams = before;
            ApplyMode(modeBefore, true);
            changed = false;
        }
    }
    if (changed)
        RecomputeScale();
    else
        ApplyMode(modeBefore, true);  // a scale the automatic mode looked at but did not take
    // The target takes the value that was reached, not the one requested, and it does so even when
    // nothing changed.
    if (SwitcherOrCOM) FFixParams[T] = FParams[T];
    return changed;
}

// Last part of a set or fine step: D follows from the other two. If D had to be clamped or
// snapped, H gives way, so the changed parameter keeps its value. With scale 1e-6 and 2000 points
// in real time the rate would be 200 MS/s; it snaps to 250 MS/s, and the length becomes 2500. H is
// not clamped here; DoCommand checks the limits afterwards.
void TTimeBaseSolver::FinishWithDerived(TTB_Params H, TTB_Params D, bool snapH) {
    double d = Derive(FParams, D);
    const bool c = ClampToLimits(D, d);
    const bool s = SnapToGrid(D, d);
    FParams[D] = d;
    if (c || s) {
        double h = Derive(FParams, H);
        if (snapH) SnapToGrid(H, h);
        FParams[H] = h;
    }
}

bool TTimeBaseSolver::SetParam(TTB_Params T, double Value) {
    // The mode comes first, because the limits used just below depend on it. If the value then
    // proves unchanged, DoCommand puts the old mode back.
    if (T == ttbpScale && FSamplModeSelector == smsFullAuto) ApplyMode(ModeForScale(Value), true);
    TTB_Params H, D;
    HeldAndDerived(T, H, D);
    double v = Value;
    ClampToLimits(T, v);
    SnapToGrid(T, v);
    // The scale is compared a hundred times more strictly than the other two.
    if (SameWithin(T == ttbpScale ? 1e-5 : 0.001, v, FParams[T])) return false;
    FParams[T] = v;
    // H starts from its target, not from its current value, so a compromise made by an earlier
    // command does not stick.
    double h = TargetValue(H);
    ClampToLimits(H, h);
    SnapToGrid(H, h);
    FParams[H] = h;
    FinishWithDerived(H, D, true);
    return true;
}

bool TTimeBaseSolver::StepRecLen(bool up, bool coarse) {
    const double L = FParams[ttbpRecLen];
    if (!CanMove(ttbpRecLen, up, L)) return false;
    const auto t = RecordLengthTable();
    const double r = TableIndexOf(t, L);
    ZS_ASSERT(!(up && r >= kAboveTable) && !(!up && r < 0), "StepRecLen: record length beyond the table");
    int i;
    if (r < 0)
        i = 0;
    else if (r >= kAboveTable)
        i = LastIndex(t);
    else
        i = up ? IndexUp(r) : IndexDown(r);
    i = std::clamp(i, 0, LastIndex(t));
    // A coarse step walks on to a length of the form 1, 2 or 5 x 10^k: from 500 upwards it passes
    // 625, 750 and 800 and stops at 1000. If the table ends first, its last entry in that
    // direction is taken.
    if (coarse) {
        while (!Is125(t[static_cast<size_t>(i)]) && (up ? i < LastIndex(t) : i > 0)) i += up ? 1 : -1;
    }
    // The upper limit can be any number given to SetMaxSignalLen_NonRoll, so the last step up may
    // end on a length that is not in the table.
    const double next = std::min(static_cast<double>(t[static_cast<size_t>(i)]), FHighParamLimits[ttbpRecLen]);
    if (SameWithin(0.001, next, L)) return false;
    TTB_Params H, D;
    HeldAndDerived(ttbpRecLen, H, D);
    FParams[ttbpRecLen] = next;
    // The held parameter goes back to its target before D is derived, so a row of steps does not
    // pile up earlier corrections.
    if (FFixParams[H] > 1e-15) FParams[H] = FFixParams[H];
    FinishWithDerived(H, D, false);
    return true;
}

bool TTimeBaseSolver::StepSmplRate(bool up, bool coarse) {
    const double R = FParams[ttbpSmplRate];
    const TTBSmplMode oldMode = FCurrentSamplingMode;
    // Stepping the rate between 500 MS/s and 1 GS/s is how real time and equivalent time meet. The
    // limits of either mode end at that border, so with the automatic selector the step first moves
    // into the mode on the other side; an explicit choice of mode keeps its limits.
    if (FSamplModeSelector == smsFullAuto) {
        if (up && FCurrentSamplingMode == smsRealTime && SameWithin(0.0001, R, kMaxRealTimeSampleRate))
            ApplyMode(smsRandom, true);
        else if (!up && FCurrentSamplingMode == smsRandom && SameWithin(0.0001, R, 1e9))
            ApplyMode(smsRealTime, true);
    }
    // Each way out without a step must restore the mode, which may just have been switched at the
    // border.
    auto unchanged = [&] {
        ApplyMode(oldMode, true);
        return false;
    };
    if (!CanMove(ttbpSmplRate, up, R)) return unchanged();
    double p = 1 / R;
    if (p < kBaseSamplePeriod * (1 - 1e-6)) {
        // Downwards from 1 GS/s the next rate is 500 MS/s, which the divisor table cannot supply
        // since it starts at 2.
        if (!up && SameWithin(0.0001, p, 1e-9)) {
            p = kBaseSamplePeriod;
        } else {
            const auto t = EtDivisorTable();
            const double r = TableIndexOf(t, kBaseSamplePeriod / p);
            ZS_ASSERT(r >= 0 && r < kAboveTable, "StepSmplRate: divisor outside the table");
            int i = up ? IndexUp(r) : IndexDown(r);
            if (i < 0 || i > LastIndex(t)) return unchanged();
            // The test is on the resulting period, not on the divisor: 4 gives 0.5 ns and
            // qualifies, 5 and 8 give 0.4 ns and 0.25 ns and are passed over, 10 gives 0.2 ns.
            if (coarse) {
                while (!Is125(kBaseSamplePeriod / t[static_cast<size_t>(i)]) && (up ? i < LastIndex(t) : i > 0))
                    i += up ? 1 : -1;
            }
            p = kBaseSamplePeriod / t[static_cast<size_t>(i)];
        }
    } else {
        // The mirror case: from 2 ns upwards the step goes to 1 ns, the first equivalent-time
        // period.
        if (up && SameWithin(0.0001, p, kBaseSamplePeriod)) {
            p = 1e-9;
        } else {
            const auto t = RealTimeFactorTable();
            const double r = TableIndexOf(t, p / kBaseSamplePeriod);
            ZS_ASSERT(r >= 0 && r < kAboveTable, "StepSmplRate: factor outside the table");
            // A higher rate is a smaller factor.
            int i = up ? IndexDown(r) : IndexUp(r);
            if (i < 0 || i > LastIndex(t)) return unchanged();
            if (coarse) {
                // The first four factors, 1, 2, 4 and 10, are accepted as they are, although 4 ns
                // and 8 ns are not of the 1-2-5 form. A coarse step up from 50 ns therefore passes
                // 40, 36, 32, 30 and 24 ns and stops at 20 ns.
                while (i > 3 && !Is125(t[static_cast<size_t>(i)] * kBaseSamplePeriod) &&
                       (up ? i > 0 : i < LastIndex(t)))
                    i += up ? -1 : 1;
            }
            p = t[static_cast<size_t>(i)] * kBaseSamplePeriod;
        }
    }
    double next = 1 / p;
    ClampToLimits(ttbpSmplRate, next);
    if (SameWithin(0.0001, next, R)) return unchanged();
    TTB_Params H, D;
    HeldAndDerived(ttbpSmplRate, H, D);
    FParams[ttbpSmplRate] = next;
    if (FFixParams[H] > 1e-15) FParams[H] = FFixParams[H];
    // A coarse step brings the held parameter to a 1-2-5 value too, clamped again because the
    // snapped value may lie outside the limits.
    if (coarse) {
        double h = Snap125(FParams[H]);
        ClampToLimits(H, h);
        FParams[H] = h;
    }
    FinishWithDerived(H, D, false);
    return true;
}

bool TTimeBaseSolver::StepScale(bool up, bool coarse) {
    const double s = FParams[ttbpScale];
    const double r = Snap125(s);
    // If the snapped value already lies in the step's direction it is the next one, otherwise the
    // step goes on from its double or half: 2e-6 doubled is 4e-6 and snaps to 5e-6. The result
    // only serves to choose the mode; a fine step need not land on it.
    const double next = (DiffersByPercent(0.001, r, s) && (up ? r > s : r < s)) ? r : Snap125(up ? 2 * r : r / 2);
    const TTBSmplMode oldMode = FCurrentSamplingMode;
    if (FSamplModeSelector == smsFullAuto) ApplyMode(ModeForScale(next), true);
    bool changed = false;
    // Asked after the mode change, since the room to move depends on the limits of the mode the
    // step leads into.
    if (CanStepScale(up)) {
        TTB_Params H, D;
        HeldAndDerived(ttbpScale, H, D);
        if (coarse)
            changed = CoarseScaleStep(up);
        else if (H == ttbpSmplRate)
            changed = FineScaleStepRateHeld(up);
        else
            changed = FineScaleStepLengthHeld(up);
    }
    // A refused step must not leave the mode chosen for the scale it never reached.
    if (!changed) ApplyMode(oldMode, true);
    return changed;
}

// Gives the table period next to p in the wanted direction, or 0 when the table has none. Callers
// then move another parameter or leave the rate alone.
double TTimeBaseSolver::StepPeriodForScale(double p, bool up) const {
    const bool et = FCurrentSamplingMode == smsRandom;
    const auto t = et ? EtDivisorTable() : RealTimeFactorTable();
    const double r = TableIndexOf(t, et ? kBaseSamplePeriod / p : p / kBaseSamplePeriod);
    // In equivalent time a larger period is a smaller divisor.
    const bool towardsLarger = et ? !up : up;
    int i;
    if (towardsLarger) {
        if (r >= kAboveTable) return 0;
        i = IndexUp(r);
    } else {
        if (r < 0) return 0;
        // At entry 0 IndexDown stays at 0, so the same period comes back and not 0. StoreScaleStep
        // turns such a standstill into a refusal.
        i = r >= kAboveTable ? LastIndex(t) : IndexDown(r);
    }
    if (i < 0 || i > LastIndex(t)) return 0;
    const double e = t[static_cast<size_t>(i)];
    return et ? kBaseSamplePeriod / e : e * kBaseSamplePeriod;
}

namespace {

// Table 5 entry next to x in the direction; the table's ends stay where they are.
double NextRecordLength(double x, bool up) {
    const auto t = RecordLengthTable();
    const double r = TableIndexOf(t, x);
    int i;
    if (up)
        i = r < 0 ? 0 : (r >= kAboveTable ? LastIndex(t) : IndexUp(r));
    else
        i = r >= kAboveTable ? LastIndex(t) : (r < 0 ? 0 : IndexDown(r));
    return t[static_cast<size_t>(std::clamp(i, 0, LastIndex(t)))];
}

}  // namespace

// Both fine scale steps end here: the scale is not chosen but follows from the new rate and
// length.
bool TTimeBaseSolver::StoreScaleStep(double rate, double L) {
    const Triple old = FParams;
    FParams[ttbpSmplRate] = rate;
    FParams[ttbpRecLen] = L;
    RecomputeScale();
    // Nowhere left to go: the step is refused rather than reported as a change.
    if (!DiffersByPercent(1e-9, FParams[ttbpScale], old[ttbpScale])) {
        FParams = old;
        return false;
    }
    return true;
}

// The length keeps its target and the period moves one table entry. With 2000 points at scale 1e-6
// the period is 5 ns; upwards the next entry is 8 ns, so the scale becomes 1.6e-6. Once the rate
// has no room left, it is set to a limit and the length steps instead.
bool TTimeBaseSolver::FineScaleStepLengthHeld(bool up) {
    const double lo = std::ceil(FLowParamLimits[ttbpRecLen]), hi = std::floor(FHighParamLimits[ttbpRecLen]);
    double L = std::clamp(Round(TargetValue(ttbpRecLen)), lo, hi);
    const double s = FParams[ttbpScale];
    // The rate that the held length needs at the present scale. It can differ from the current
    // rate when the length has just returned to its target.
    const double h = L / (10 * s);
    // Shifts the bounds so that a step up, which lowers the rate, needs room above the lower
    // limit, and a step down needs room below the upper one.
    const double f = up ? 1.0001 : 0.9999;
    const double rlo = FLowParamLimits[ttbpSmplRate], rhi = FHighParamLimits[ttbpSmplRate];
    bool rateMoves = h > rlo * f && h < rhi * f;
    // In equivalent time the rate cannot fall below 1 GS/s, so a larger scale has to come from a
    // longer record.
    if (up && SameWithin(0.001, h, 1e9) && FCurrentSamplingMode == smsRandom) rateMoves = false;
    double rate;
    double p = rateMoves ? StepPeriodForScale(10 * s / L, up) : 0;
    if (p > 0) {
        rate = 1 / p;
    } else {
        rate = h < (rlo + rhi) / 2 ? rlo : rhi;
        L = std::clamp(NextRecordLength(Round(10 * s * rate), up), lo, hi);
    }
    return StoreScaleStep(rate, L);
}

// The mirror of FineScaleStepLengthHeld: the rate keeps its target and the length moves. At 500
// MS/s and scale 1e-6 the record has 5000 points; upwards the next length is 6250 and the scale
// becomes 1.25e-6. With no room left, the length goes to a limit and the period steps.
bool TTimeBaseSolver::FineScaleStepRateHeld(bool up) {
    double R = TargetValue(ttbpSmplRate);
    ClampToLimits(ttbpSmplRate, R);
    const double s = FParams[ttbpScale];
    const double d = 10 * s * R;
    const double f = up ? 0.9999 : 1.0001;
    const double lo = FLowParamLimits[ttbpRecLen], hi = FHighParamLimits[ttbpRecLen];
    double L;
    double rate = R;
    if (d > lo * f && d < hi * f) {
        L = std::clamp(NextRecordLength(d, up), std::ceil(lo), std::floor(hi));
    } else {
        L = d >= 10000 ? hi : lo;
        const double p = StepPeriodForScale(10 * s / L, up);
        if (p > 0) rate = 1 / p;
    }
    return StoreScaleStep(rate, L);
}

// Decides whether a derived value can be used exactly, without snapping. A length must be whole,
// and in equivalent time so must the divisor. In the other modes the factor must be 1, 2, 4 or a
// whole number from 10 up, as 3 and 5 to 9 are not in the factor table.
bool TTimeBaseSolver::IsRealisable(TTB_Params D, double d) const {
    if (D == ttbpRecLen) return std::fabs(d - Round(d)) <= 0.0001;
    if (!(d > 0)) return false;
    if (FCurrentSamplingMode == smsRandom) {
        const double n = kBaseSamplePeriod * d;
        return std::fabs(n - Round(n)) <= 0.0001;
    }
    const double u = 1 / (d * kBaseSamplePeriod);
    const double ur = Round(u);
    return std::fabs(u - ur) <= 0.0001 && (ur == 1 || ur == 2 || ur == 4 || ur >= 10);
}

// Picks the new 1-2-5 scale first and then looks for a held value near its target that makes the
// third parameter exact. Going from 1e-6 to 2e-6 with 2000 points held would need 100 MS/s, factor
// 5, which is refused; the next candidate, 2500 points, needs 125 MS/s, factor 4, and is taken.
bool TTimeBaseSolver::CoarseScaleStep(bool up) {
    const double cur = FParams[ttbpScale];
    const double lo = FLowParamLimits[ttbpScale], hi = FHighParamLimits[ttbpScale];
    // A snapped scale can fall just outside the limits; it is then moved one value back inside.
    auto within = [&](double x) {
        if (x < lo * 0.999999) return Snap125(2 * x);
        if (x > hi * 1.000001) return Snap125(x / 2);
        return x;
    };
    auto beyond = [&](double x) { return DiffersByPercent(0.001, x, cur) && (up ? x > cur : x < cur); };
    // A scale off the 1-2-5 grid first goes to its snapped neighbour if that lies in the step's
    // direction; only otherwise is it doubled or halved.
    double s = within(Snap125(cur));
    if (!beyond(s)) s = within(Snap125(up ? 2 * s : s / 2));
    if (SameWithin(0.001, s, cur)) return false;

    TTB_Params H, D;
    HeldAndDerived(ttbpScale, H, D);
    double h = TargetValue(H);
    if (FCurrentSamplingMode == smsRandom && H == ttbpRecLen && h < 500) h = 500;

    // Up to five candidates for the held parameter.
    std::array<double, 5> cand{};
    int nc = 0;
    if (H == ttbpRecLen) {
        const auto t = CoarseRecordLengthTable();
        const double modeMin = (FCurrentSamplingMode == smsRandom || FSamplModeSelector == smsFullAuto) ? 500 : 50;
        const double lhi = FHighParamLimits[ttbpRecLen], llo = FLowParamLimits[ttbpRecLen];
        int bottom = 0, top = LastIndex(t);
        while (bottom <= top && t[static_cast<size_t>(bottom)] < modeMin) ++bottom;
        while (top >= bottom && t[static_cast<size_t>(top)] > lhi) --top;
        if (bottom > top) return false;
        const double rlo = FLowParamLimits[ttbpSmplRate], rhi = FHighParamLimits[ttbpSmplRate];
        bool narrowed = false;
        // Leaves out lengths that are too long for the new scale even at the highest rate.
        // Starting at bottom + 5 means at least five entries remain to choose from.
        for (int j = bottom + 5; j <= top; ++j) {
            if (t[static_cast<size_t>(j)] / (10 * rhi) > s * 1.001) {
                top = j - 1;
                narrowed = true;
                break;
            }
        }
        if (!narrowed) {
            // Only when nothing was cut at the top: lengths too short for the new scale even at
            // the lowest rate are dropped, again leaving at least five.
            for (int j = top - 5; j >= bottom; --j) {
                if (t[static_cast<size_t>(j)] / (10 * rlo) < s * 0.999) {
                    bottom = j + 1;
                    break;
                }
            }
        }
        const int start = std::clamp(NearestIndexByRatio(t, h), bottom, top);
        // Counts the neighbours on each side of the start. Normally two longer and two shorter
        // lengths join it; near the bottom more longer ones are taken, near the top more shorter
        // ones. With b = 0, n is 4, and one plus four fills the five places of cand exactly.
        const int b = start - bottom, a = top - start;
        int n = 2;
        if (b < 2)
            n = 4 - b;
        else if (a < 2)
            n = a;
        cand[static_cast<size_t>(nc++)] = t[static_cast<size_t>(start)];
        for (int j = start + 1; j <= start + n && j <= LastIndex(t) && t[static_cast<size_t>(j)] <= lhi; ++j)
            cand[static_cast<size_t>(nc++)] = t[static_cast<size_t>(j)];
        // Entries below the lower length limit are no candidates either.
        for (int j = start - 1; j >= 0 && nc < 5 && t[static_cast<size_t>(j)] >= llo; --j)
            cand[static_cast<size_t>(nc++)] = t[static_cast<size_t>(j)];
    } else {
        // The scale is being stepped, so H is the rate here. The nearest table entry comes first,
        // then up to two on each side, which again is five at most. The order counts, because the
        // first candidate that fits wins.
        const double period = 1 / h;
        auto add = [&](double p) { cand[static_cast<size_t>(nc++)] = 1 / p; };
        if (FCurrentSamplingMode == smsRandom) {
            const auto t = CoarseEtDivisorTable();
            const int start = NearestIndexByRatio(t, kBaseSamplePeriod / period);
            add(kBaseSamplePeriod / t[static_cast<size_t>(start)]);
            for (int j = start + 1; j <= start + 2 && j <= LastIndex(t); ++j)
                add(kBaseSamplePeriod / t[static_cast<size_t>(j)]);
            for (int j = start - 1; j >= start - 2 && j >= 0; --j) add(kBaseSamplePeriod / t[static_cast<size_t>(j)]);
        } else {
            const auto t = CoarseRealTimeFactorTable();
            const int start = period < kBaseSamplePeriod ? 0 : NearestIndexByRatio(t, period / kBaseSamplePeriod);
            add(t[static_cast<size_t>(start)] * kBaseSamplePeriod);
            for (int j = start + 1; j <= start + 2 && j <= LastIndex(t); ++j)
                add(t[static_cast<size_t>(j)] * kBaseSamplePeriod);
            for (int j = start - 1; j >= start - 2 && j >= 0; --j) add(t[static_cast<size_t>(j)] * kBaseSamplePeriod);
        }
    }

    const double dOld = FParams[D];
    FParams[ttbpScale] = s;
    for (int k = 0; k < nc; ++k) {
        FParams[H] = cand[static_cast<size_t>(k)];
        double d = Derive(FParams, D);
        if (k == 0) {
            double dc = d;
            // If even the nearest candidate drives D past a limit, D is put on that limit and H is
            // derived from it. The scale is kept and H may then lie off its table.
            if (ClampToLimits(D, dc)) {
                FParams[D] = dc;
                FParams[H] = Derive(FParams, H);
                return true;
            }
        }
        // A realisable value outside the mode's limits would leave the mode; it is no candidate.
        double dl = d;
        // The check uses the copy dl, so a value that passes is stored as derived, with only a
        // length rounded.
        if (IsRealisable(D, d) && !ClampToLimits(D, dl)) {
            FParams[D] = D == ttbpRecLen ? Round(d) : d;
            return true;
        }
    }
    FParams[D] = dOld;
    return true;
}

// With an unchanged selector only the fixed values are set again; mode, limits and parameters stay
// as they are.
void TTimeBaseSolver::ApplySelector(TSamplingModeSelector sel, bool noRecompute) {
    if (sel != FSamplModeSelector) {
        // Must be stored before ModeForScale and SetLimitsForMode run, as both read it.
        FSamplModeSelector = sel;
        const TTBSmplMode mode = sel == smsFullAuto ? ModeForScale(FParams[ttbpScale]) : sel;
        FCurrentSamplingMode = mode;
        SetLimitsForMode();
        if (!noRecompute) RecomputeFromFixed();
    }
    SetFixValuesForAllParameters();
}

// Changes mode and limits but neither the selector nor the fixed values. With noRecompute the
// parameters may lie outside the new limits for a moment, so the caller has to finish the change
// or restore the old mode.
void TTimeBaseSolver::ApplyMode(TTBSmplMode mode, bool noRecompute) {
    if (mode == FCurrentSamplingMode) return;
    FCurrentSamplingMode = mode;
    SetLimitsForMode();
    if (!noRecompute) RecomputeFromFixed();
}

// Rebuilds all three parameters from the targets of the two with priority, after the mode or the
// limits have changed. If they cannot all be met, the third gives way first, then the second
// priority and last the first.
void TTimeBaseSolver::RecomputeFromFixed() {
    const TTB_Params P1 = FFirstPriory, P2 = FSecondPriory;
    const TTB_Params P3 = static_cast<TTB_Params>(3 - P1 - P2);
    Triple t = FParams;
    t[P1] = TargetValue(P1);
    t[P2] = TargetValue(P2);
    t[P3] = Derive(t, P3);
    // A derived rate has to fit the grid, and the second priority absorbs the difference: scale
    // 1e-6 and 2000 points give 200 MS/s, snapped to 250 MS/s, so the length becomes 2500 and the
    // scale stays 1e-6.
    if (P3 == ttbpSmplRate) {
        SnapToGrid(P3, t[P3]);
        t[P2] = Derive(t, P2);
        SnapToGrid(P2, t[P2]);
        t[P1] = Derive(t, P1);
    }
    const Triple before = t;
    for (int i = 0; i < 3; ++i) ClampToLimits(static_cast<TTB_Params>(i), t[static_cast<size_t>(i)]);
    bool moved = false;
    for (int i = 0; i < 3; ++i)
        moved = moved || DiffersByPercent(0.0001, t[static_cast<size_t>(i)], before[static_cast<size_t>(i)]);
    // Clamping the parameters one by one can break length = 10 x rate x scale. Repair is needed
    // only then.
    if (moved && DiffersByPercent(0.001, t[ttbpRecLen], 10 * t[ttbpSmplRate] * t[ttbpScale])) {
        auto fix = [&](TTB_Params p) {
            const double derived = Derive(t, p);
            double v = derived;
            ClampToLimits(p, v);
            SnapToGrid(p, v);
            t[p] = v;
            return DiffersByPercent(0.0001, v, derived);
        };
        // The order and the short circuit matter: P2 is touched only if P3 could not take its
        // derived value, and P1 only if P2 could not either.
        if (fix(P3) && fix(P2)) t[P1] = Derive(t, P1);
    }
    FParams = t;
    RecomputeScale();
}

void TTimeBaseSolver::SetSmplModeSelectorFromSwither(TSamplingModeSelector sel) {
    // The test belongs here, because ApplySelector would set the fixed values again even for the
    // same selector.
    if (sel != FSamplModeSelector) ApplySelector(sel, false);
}

// Sets selector, mode and limits together without moving any parameter or fixed value. Selector
// and mode must agree unless the selector is Auto.
void TTimeBaseSolver::SetSamplingModeParameters(TSamplingModeSelector sel, TTBSmplMode mode, uint32_t aMaxSignalLen) {
    ZS_ASSERT(sel == smsFullAuto || sel == mode, "SetSamplingModeParameters: selector contradicts the mode");
    FMaxSignalLenForNonRoll = aMaxSignalLen;
    FSamplModeSelector = sel;
    FCurrentSamplingMode = mode;
    SetLimitsForMode();
}

void TTimeBaseSolver::SetMaxSignalLen_NonRoll(uint32_t v) {
    const double old = FHighParamLimits[ttbpRecLen];
    FMaxSignalLenForNonRoll = v;
    // In roll mode the limit stays at 62500; the new maximum is stored and applies when the limits
    // are next built for another mode.
    FHighParamLimits[ttbpRecLen] = FCurrentSamplingMode == smsRoll ? 62500.0 : static_cast<double>(v);
    // Recomputes only when the limit in force really moved, so a repeated call does not disturb
    // the parameters.
    if (std::fabs(FHighParamLimits[ttbpRecLen] - old) > 0.1) RecomputeFromFixed();
}

// Stores one value without holding or deriving the other: length and rate stay independent and
// only the scale follows. The fixed values are not touched.
void TTimeBaseSolver::SetTbVar(TTB_Params p, double Value) {
    ZS_ASSERT(p != ttbpScale, "SetTbVar: the scale is derived");
    double v = Value;
    ClampToLimits(p, v);
    SnapToGrid(p, v);
    if (DiffersByPercent(0.001, v, FParams[p])) FParams[p] = v;
    RecomputeScale();
}

// Tells which sample period the current mode would really use for a wanted one, without changing
// any state. In real time 3 ns gives factor 1.5, cut to 1, and so 2 ns. The input must not be
// zero.
double TTimeBaseSolver::GetNearResolution(double inRes) const {
    double rate = 1 / inRes;
    ClampToLimits(ttbpSmplRate, rate);
    SnapToGrid(ttbpSmplRate, rate);
    return 1 / rate;
}

bool TTimeBaseSolver::GetParamIsPriorRedYellow(TTB_Params p) const {
    if (p != FFirstPriory && p != FSecondPriory) return false;
    if (FFixParams[p] < 1e-20) return false;
    return DiffersByPercent(0.001, GetTbVar(p), FFixParams[p]);
}

// A consistency check that changes nothing: the rate must lie on its mode's side of the gap
// between 500 MS/s and 1 GS/s, with a margin of 10 for rounding, and the stored scale must match
// length and rate.
bool TTimeBaseSolver::CheckSolverSvjaznostj() const {
    const double rate = FParams[ttbpSmplRate];
    const bool rateOk = FCurrentSamplingMode == smsRandom ? rate > 999999990 : rate < 500000010;
    // The record length a reader sees is the rounded one; the scale is derived from it.
    return rateOk && SameWithin(1e-5, FParams[ttbpScale], Round(FParams[ttbpRecLen]) / 10 * (1 / rate));
}

}  // namespace zs
