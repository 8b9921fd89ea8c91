/*
 * Searches the channels for signals and sets scales, trigger and time base to show what it finds.
 * The work is a state machine kept in the autoscale state's Run: StartAutoscale creates it and
 * starts a Single, and AutoscaleNextSignal passes each record to StepPhase and starts the next
 * Single. Phases go from a search on all channels, through trigger checks of channels that seemed
 * quiet, to an analysis of each found channel and, for a multi-valued master, the phasing of its
 * crossings. End is the way out: it removes Run, takes the exploration's settings back and applies
 * the results only on success. The functions before TAutoscaleRun work on plain histograms and
 * point classes, without program state.
 */
#include "analysis/Autoscale.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>

#include "analysis/AnalysisTier.h"
#include "analysis/histogram/VertHist.h"
#include "analysis/math/Smoothing.h"
#include "common/DialogService.h"
#include "common/NumericProcs.h"
#include "core/DialogQev.h"
#include "core/MainCommands.h"
#include "display/DisplayServices.h"
#include "framework/CommandWait.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsEnv.h"
#include "instrument/AcquisitionBreak.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace zs {

namespace {

// This is 749 steps of 4 ns. StepAnalysis lengthens the hold-off by whole steps of 4 ns, so the
// sum stays on the same grid.
constexpr double kAutoScaleHoldoff = 2.996e-06;
// A record is folded into this many time bins to count crossings. The bin positions in
// TriggerDelayCorrectionBits and the 25 or 50 bins per bit in StepAnalysis are tied to it, so they
// must change together.
constexpr int kCrossBins = 500;
// How long the phases that analyse triggered records go on taking free-running ones before they give up:
// the signal they found has gone.
constexpr std::chrono::seconds kTriggerLostAfter{2};

// With the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int AutoRound(double x) { return static_cast<int>(std::nearbyint(x)); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
TTopBase FindTopAndBase(std::span<const uint32_t> counts, double lo, double step) {
    // Bin i stands for the level lo + i * step. Top and base are the mean levels of the crowded
    // bins near each end, so a few hits of overshoot do not set them. An empty histogram returns
    // with Found false.
    TTopBase r;
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(counts.size()); ++i)
        if (counts[static_cast<size_t>(i)]) {
            if (first < 0) first = i;
            last = i;
        }
    if (first < 0) return r;
    const double l = lo + first * step, h = lo + last * step;
    // A span of 0.01 or less, a single occupied bin included, has no two levels to tell apart.
    if (h - l <= 0.01) return r;
    auto value = [&](int i) { return lo + i * step; };
    auto hits = [&](double a, double b, double* mean) {
        double n = 0, sum = 0;
        for (int i = first; i <= last; ++i) {
            const double v = value(i);
            // The margin of a millionth of a step keeps a bin that lies on the band's edge from
            // being lost to floating-point rounding.
            if (v >= a - step * 1e-6 && v <= b + step * 1e-6) {
                n += counts[static_cast<size_t>(i)];
                sum += counts[static_cast<size_t>(i)] * v;
            }
        }
        if (mean) *mean = n > 0 ? sum / n : 0;
        return n;
    };
    // Hits in the upper 30 percent of the span are compared with hits in the lower 30 percent; the
    // transitions between them are left out.
    const double u = hits(0.7 * h + 0.3 * l, h, nullptr);
    const double v = hits(l, 0.3 * h + 0.7 * l, nullptr);
    r.Found = true;
    // The relation tells how long the signal stays high against low: 1000 hits above and 4000
    // below give 0.25, a signal that is mostly low.
    r.Relation = v > 0 ? u / v : 1e9;
    r.Plausible = r.Relation > 2e-05 && r.Relation < 50000;
    // The extremes stand as top and base unless one of the bands below gathers enough hits.
    r.Top = h;
    r.Bot = l;
    // The band widens from the top 5 percent of the span to the top 25 percent until it holds over
    // 40 percent of the upper hits. With levels 0 to 1 and 1000 upper hits, 300 hits above 0.95
    // are too few, but 450 above 0.90 suffice, and their mean becomes the top.
    for (const double a : {95.0, 90.0, 85.0, 80.0, 75.0}) {
        double mean = 0;
        if (hits(l + a / 100 * (h - l), h, &mean) > 0.4 * u) {
            r.Top = mean;
            break;
        }
    }
    // The same search from the bottom, measured against the lower hits.
    for (const double b : {5.0, 10.0, 15.0, 20.0, 25.0}) {
        double mean = 0;
        if (hits(l, l + b / 100 * (h - l), &mean) > 0.4 * v) {
            r.Bot = mean;
            break;
        }
    }
    return r;
}

std::vector<TPointClass> ClassifyPoints(std::span<const double> values, double top, double bot) {
    // The thresholds lie a quarter of the amplitude inside top and base: for 1 and 0, above 0.75
    // is high and below 0.25 is low. The zone between them keeps noise around the middle from
    // counting as transitions.
    const double hi = 0.75 * top + 0.25 * bot, lo = 0.25 * top + 0.75 * bot;
    std::vector<TPointClass> c(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        // The missing mark is tested first, since it is itself a number and would otherwise be
        // classed as a level.
        c[i] = v == NoPointValue ? TPointClass::Missing
               : v > hi          ? TPointClass::High
               : v < lo          ? TPointClass::Low
                                 : TPointClass::Neither;
    }
    return c;
}

TMultiValuedCheck CheckMultiValued(std::span<const TPointClass> classes, double relation) {
    // Two signs make a record multi-valued: far more rising transitions than a single trace can
    // hold, or run lengths too uneven for a periodic signal. Only the second sets PseudoRandom as
    // well.
    TMultiValuedCheck r;
    int rising = 0, present = 0;
    TPointClass lastLevel = TPointClass::Missing;
    for (const TPointClass c : classes) {
        if (c == TPointClass::Missing) continue;
        ++present;
        if (c == TPointClass::High && lastLevel == TPointClass::Low) ++rising;
        // Points between the thresholds leave the last level as it is, so a slow edge from low to
        // high counts once.
        if (c == TPointClass::High || c == TPointClass::Low) lastLevel = c;
    }
    // The relation is folded to one or more, so that 0.25 and 4 both give an imbalance of 4.
    const double d = relation >= 1 ? relation : 1 / std::max(relation, 1e-30);
    // StepAnalysis usually shows five periods, about five rising transitions for a single trace.
    // More than 400 in 20000 points means neighbouring points jump between the levels, as they do
    // when several traces overlap.
    if (rising > 0.02 * present && d < 7) {
        r.MultiValued = true;
        return r;
    }
    // With so strong an imbalance the signal is taken for narrow pulses, and its run lengths are
    // not looked at.
    if (d >= 15) return r;
    // The longest runs of each level: a pseudo-random pattern has runs of many lengths.
    std::vector<int> high, low;
    int run = 0;
    TPointClass cur = TPointClass::Missing;
    // Files the run that has just ended under its level. On the first call the level is still
    // Missing and nothing is filed.
    auto close = [&] {
        if (cur == TPointClass::High) high.push_back(run);
        if (cur == TPointClass::Low) low.push_back(run);
    };
    for (const TPointClass c : classes) {
        // Points that are missing or between the thresholds neither lengthen a run nor break it.
        if (c != TPointClass::High && c != TPointClass::Low) continue;
        if (c == cur) {
            ++run;
        } else {
            close();
            cur = c;
            run = 1;
        }
    }
    // The last run has no change of level after it, so it has to be filed here.
    close();
    // Compares the spread of the 20 longest runs with their mean. Runs of 100, 200 and 300 points
    // have a mean of 200 and a deviation of 100, well over 200 / 7, and count as scattered; equal
    // runs have no deviation. Fewer than two runs are refused, as the deviation divides by their
    // number less one.
    auto scattered = [](std::vector<int>& runs) {
        if (runs.size() < 2) return false;
        std::sort(runs.rbegin(), runs.rend());
        if (runs.size() > 20) runs.resize(20);
        const double mean = std::accumulate(runs.begin(), runs.end(), 0.0) / static_cast<double>(runs.size());
        double ss = 0;
        for (const int x : runs) ss += (x - mean) * (x - mean);
        const double sd = std::sqrt(ss / static_cast<double>(runs.size() - 1));
        return sd > mean / 7;
    };
    if (scattered(high) || scattered(low)) r.MultiValued = r.PseudoRandom = true;
    return r;
}

bool MeasurePulsePoints(std::span<const TPointClass> classes, bool negativePulse, int& points) {
    // The pulse starts at the first pulse point after a stretch of at least 1000 points without
    // one, and ends where the next such stretch begins. If the other level fills points 2000 to
    // 8999 and 9400 to 19999, the last one, the pulse runs from 9000 to 9399 and is 400 points
    // wide.
    const TPointClass pulse = negativePulse ? TPointClass::Low : TPointClass::High;
    const TPointClass other = negativePulse ? TPointClass::High : TPointClass::Low;
    const int n = static_cast<int>(classes.size());
    // These are the start and the end of the pulse and the start of the current stretch at the
    // other level; -1 means not found yet.
    int s = -1, e = -1, r = -1;
    for (int i = 0; i < n && s < 0; ++i) {
        const TPointClass c = classes[static_cast<size_t>(i)];
        if (c == other && r < 0) r = i;
        if (c == pulse && r >= 0) {
            // A shorter stretch is dropped, so a brief dip or spike is not taken for the pause
            // before the pulse.
            if (i - r + 1 >= 1000) s = i;
            r = -1;
        }
    }
    // Without a start there is no pulse to measure: a made-up width would pass for a found one.
    if (s < 0) return false;
    r = -1;
    for (int i = s; i < n && e < 0; ++i) {
        const TPointClass c = classes[static_cast<size_t>(i)];
        if (c == other && r < 0) r = i;
        // The last point closes an open stretch too, because no pulse point follows to close it.
        if ((c == pulse || i == n - 1) && r >= 0) {
            if (i - r + 1 >= 1000) e = r - 1;
            r = -1;
        }
    }
    // When the signal does not stay at the other level long enough before the record ends, the
    // pulse is taken to last up to the last point but one.
    if (e < 0) e = n - 2;
    points = e - s + 1;
    return points > 0;
}

namespace {

// The bins where runs of crossings start after a gap of at least a fifth of p0 (the record's start counts
// as a gap), on the smoothed histogram.
std::vector<int> CrossingStarts(std::span<const int32_t> hist, int p0) {
    // The caller's histogram is const and the smoothing works in place, hence the copy.
    std::vector<int32_t> h(hist.begin(), hist.end());
    std::vector<int> starts;
    if (h.empty()) return starts;
    SmoothIntArray(h, p0 / 10 + 1, static_cast<int32_t>(h.size()));
    const double mean = std::accumulate(h.begin(), h.end(), 0.0) / static_cast<double>(h.size());
    // A bin belongs to a run of crossings when it holds more than 40 percent of the mean: with a
    // mean of 50, more than 20 hits.
    const int32_t t = AutoRound(mean / 2.5);
    // For p0 of 25 a gap needs 5 bins and for 50 it needs 10. Smaller holes do not split a run.
    const int gapMin = AutoRound(p0 / 5.0);
    int gap = gapMin;
    for (int i = 0; i < static_cast<int>(h.size()); ++i) {
        if (h[static_cast<size_t>(i)] > t) {
            if (gap >= gapMin) starts.push_back(i);
            gap = 0;
        } else {
            ++gap;
        }
    }
    return starts;
}

}  // namespace

// Averages the distances between crossing starts over the longest unbroken chain, in which each
// distance is about one or two periods of p0 bins. With p0 of 25 and starts at 0, 26, 77 and 150,
// the distances 26 and 51 count as three periods, 73 breaks the chain, and the result is 77 / 3,
// about 25.7 bins.
double BitPeriodBins(std::span<const int32_t> hist, int p0) {
    const std::vector<int> starts = CrossingStarts(hist, p0);
    double bestSpan = 0, bestPeriods = 0, span = 0, periods = 0;
    for (size_t i = 1; i < starts.size(); ++i) {
        const double dist = starts[i] - starts[i - 1];
        int k = 0;
        if (dist >= 0.7 * p0 && dist <= 1.3 * p0)
            k = 1;
        else if (dist >= 1.4 * p0 && dist <= 2.6 * p0)
            k = 2;
        // A distance that fits neither one nor two periods ends the chain, so an error in one
        // place does not spoil the average of the rest.
        if (k == 0) {
            span = periods = 0;
            continue;
        }
        span += dist;
        periods += k;
        // The chain with the most periods wins, and of equal ones the first, since a longer chain
        // averages the bin rounding better.
        if (periods > bestPeriods) {
            bestPeriods = periods;
            bestSpan = span;
        }
    }
    // Without any usable distance the expected period is returned, so the result is positive
    // whenever p0 is.
    return bestPeriods > 0 ? bestSpan / bestPeriods : p0;
}

// Starts at 0, 40, 65 and 115 give 25: the distance from bin 0 is skipped and the smaller of 25
// and 50 is taken. The result is 0 when there are too few starts, which the caller must test for.
double ShortestCrossingDistanceBins(std::span<const int32_t> hist, int p0) {
    const std::vector<int> starts = CrossingStarts(hist, p0);
    int best = 0;
    // A run at the record's start may be cut short: its start is not a crossing's.
    for (size_t i = !starts.empty() && starts[0] == 0 ? 2 : 1; i < starts.size(); ++i)
        if (best == 0 || starts[i] - starts[i - 1] < best) best = starts[i] - starts[i - 1];
    return best;
}

// Finds a gap without crossings near the middle of the record, takes the mean position of the
// crossings beside it, and returns in bits how far the trigger delay must move to bring them to
// their place. The histograms must cover 10/6 of a bit in 500 bins, as the time base set at the
// end of StepAnalysis gives; that makes 300 bins per bit.
double TriggerDelayCorrectionBits(std::vector<int32_t> h, std::span<const int32_t> mid, TKindMV kind) {
    if (h.size() != kCrossBins) h.resize(kCrossBins, 0);
    SmoothIntArray(h, 26, kCrossBins);
    const double mean = std::accumulate(h.begin(), h.end(), 0.0) / kCrossBins;
    const int32_t t = AutoRound(mean / 2.5);
    auto marked = [&](int i) { return h[static_cast<size_t>(i)] > t; };
    struct TGap {
        int Start, End;
    };
    std::vector<TGap> gaps;
    int from = 0;
    // Collects at most four gaps of at least 50 bins each, from left to right. The search goes on
    // from the end of the last gap found.
    while (gaps.size() < 4 && from < kCrossBins) {
        bool found = false;
        int i = from;
        while (i < kCrossBins) {
            while (i < kCrossBins && marked(i)) ++i;
            if (i >= kCrossBins) break;
            const int s = i;
            while (i < kCrossBins && !marked(i)) ++i;
            const int a = i < kCrossBins ? i : kCrossBins - 1;
            if (a - s >= 50) {
                // A gap that reaches the record's end closes at the last bin; any other closes
                // just before the next marked bin.
                gaps.push_back({s, i < kCrossBins ? a - 1 : kCrossBins - 1});
                from = a;
                found = true;
                break;
            }
        }
        if (!found) break;
    }
    if (gaps.empty()) return 0;
    const int target = kind == kmvNRZ ? 250 : 175;
    size_t g = 0;
    int best = 1 << 30;
    for (size_t i = 0; i < gaps.size(); ++i) {
        // The gap chosen is the one with either of its edges closest to the target; with equal
        // distances the earlier gap stays.
        const int d = std::min(std::abs(gaps[i].Start - target), std::abs(gaps[i].End - target));
        if (d < best) {
            best = d;
            g = i;
        }
    }
    // Gives the mean bin position weighted by hits, with the limits cut to the array, or 0 when
    // the range holds no hits.
    auto weighted = [](std::span<const int32_t> a, int lo, int hi) {
        double n = 0, s = 0;
        for (int i = std::max(lo, 0); i <= std::min(hi, static_cast<int>(a.size()) - 1); ++i) {
            n += a[static_cast<size_t>(i)];
            s += static_cast<double>(a[static_cast<size_t>(i)]) * i;
        }
        return n > 0 ? s / n : 0.0;
    };
    double m;
    if (kind != kmvNRZ) {
        // For the other kinds the crossings are taken from the histogram of the middle band, in
        // the 150 bins, half a bit, after the centre of the gap.
        const int c = (gaps[g].Start + gaps[g].End) / 2;
        m = weighted(mid, c, std::min(c + 150, kCrossBins - 1));
    } else if (gaps.size() == 1) {
        // With a single gap the crossings are looked for on its wider side.
        m = gaps[0].Start > kCrossBins - 1 - gaps[0].End ? weighted(h, 0, gaps[0].Start)
                                                         : weighted(h, gaps[0].End, kCrossBins - 1);
    } else if (g + 1 < gaps.size()) {
        // Otherwise they lie between the chosen gap and the next one, or the previous one if the
        // chosen gap is the last.
        m = weighted(h, gaps[g].End, gaps[g + 1].Start);
    } else {
        m = weighted(h, gaps[g - 1].End, gaps[g].Start);
    }
    // Moves from the bin's index to its centre.
    m += 0.5;
    // Crossings in the right half are aimed at bin 400 and the others at bin 100, one bit apart. A
    // mean of 130 gives (130 - 100) / 300, a shift of 0.1 bit.
    return -((m > 250 ? 400 : 100) - m) / 300;
}

// The result is the value for "Displ:Format": 1 shows one screen, 2 two and 3 four. A mask with
// polygons holds the display to one screen whatever the number of channels.
int AutoscaleDisplayFormat(int channels, bool maskWithPolygons) {
    if (maskWithPolygons || channels < 2) return 1;
    return channels == 2 ? 2 : 3;
}

// The trigger source used before stays if a signal was found on it, and then keeps its trigger
// style. It also becomes the master if it was visible. Otherwise both come from the same ranking
// of the found channels; Source and Master are -1 when the set is empty.
TTriggerChoice ChooseTriggerAndMaster(const std::array<TChannelDossier, 4>& d, TChannelsInputSet founded,
                                      TChannelsInputSet visibleBefore, int sourceBefore) {
    TTriggerChoice c;
    // Among the found channels of the asked kind the largest amplitude wins, and on a tie the
    // lower channel.
    auto pick = [&](bool multi, bool shownBefore) {
        int best = -1;
        for (int ch = 0; ch < 4; ++ch) {
            if (!(founded >> ch & 1u) || d[static_cast<size_t>(ch)].MultiValued != multi) continue;
            if (shownBefore && !(visibleBefore >> ch & 1u)) continue;
            const double a = d[static_cast<size_t>(ch)].Top - d[static_cast<size_t>(ch)].Bot;
            if (best < 0 || a > d[static_cast<size_t>(best)].Top - d[static_cast<size_t>(best)].Bot) best = ch;
        }
        return best;
    };
    auto choose = [&] {
        // Multi-valued channels shown before come first, then single-valued ones shown before,
        // then the same two kinds among all that were found.
        for (const auto& [multi, shown] : {std::pair{true, true}, {false, true}, {true, false}, {false, false}})
            if (const int ch = pick(multi, shown); ch >= 0) return ch;
        return -1;
    };
    const bool beforeFound = sourceBefore >= 0 && sourceBefore < 4 && (founded >> sourceBefore & 1u);
    c.Source = beforeFound ? sourceBefore : choose();
    c.KeepStyle = beforeFound;
    c.Master = beforeFound && (visibleBefore >> sourceBefore & 1u) ? sourceBefore : choose();
    return c;
}

// ---------------------------------------------------------------------------------------------------
struct TAutoscaleRun {
    int As = asaAuto, Of = asoAll;
    // Read before the run stops the acquisition; End sets it again unless the caller wants the
    // present state kept.
    int RunStateBefore = rcsStop;
    // Set when the hold-off pattern mode was 4 at the start and was changed to 3; End then puts 4
    // back.
    bool AutoPattChanged = false;
    TTestedChs Chs;
    // The channel that a phase working on one channel at a time deals with; -1 until there is one.
    int ChActive = -1;
    TTriggerDossier Trigger;
    std::array<TChannelDossier, 4> Dossier{};
    int SelectedTrigSource = 0;
    int SelectedTrigMode = tsEdge;
    int MasterChannel = 0;
    TPhase Phase = Phase_I1_AllChannels;
    // Counts the records of the current set-up. StepPhase raises it before using it, so the first
    // record sees 1.
    int Repeats = 0;
    // The set-up within a phase. In Phase_I2_ActiveChannels it tells the side of the trigger
    // level: 0 above the middle, 1 below it.
    int AcqTypeIndex = 0;
    std::array<TVertHist, 4> YHists;
    // Crossing histograms that add up over several records. They must be cleared whenever the time
    // base changes, because their bins are fractions of the record.
    std::vector<int32_t> MainHystX, MidRzHystX;
    bool MainSignalIsMultiValued = false;
    // Grows with each channel found to be pseudo-random, and is applied at the end only when the
    // master is multi-valued.
    double Holdoff = kAutoScaleHoldoff;
    // Every setting the exploration changes, taken back at its end.
    std::optional<TUndoGroup> Exploration;
    int FrequencyRetries = 0;
    // No counter answered for the channel analysed: its time base came from the record.
    bool FrequencyFromRecord = false;
    // Lets StepAnalysis correct the time base to the bit length at most once per channel.
    bool BitScaleSet = false;
    // Since when the acquisitions of a phase that needs triggered records have come in free-running.
    std::optional<std::chrono::steady_clock::time_point> FreeRunSince;
    // The trigger counter of the channel analysed next, while it measures; the second try is on the edge
    // trigger. No acquisition runs meanwhile: the measurement is stepped by the main loop, which starts
    // the next acquisition once it is done.
    std::optional<TTrigFreqMeasurement> Counter;
    bool CounterOnEdge = false;
    // Tells who starts the next Single after the count: StepAnalysisCounter itself when the main
    // loop steps the counter, AutoscaleNextSignal when the count was finished within the call.
    bool CounterInLoop = false;
    // Lives as long as the run: a step of the loop for a run that has ended does nothing.
    std::shared_ptr<const int> Alive = std::make_shared<const int>(0);
};

// Defined here because the state owns a TAutoscaleRun through a unique_ptr, which needs the
// complete type to destroy it.
TAutoscaleState::TAutoscaleState() = default;
TAutoscaleState::~TAutoscaleState() = default;

namespace {

TAutoscaleState& A(TAnalysisTier& st) { return st.Analysis.Autoscale; }

TAppleHandler* Find(TAnalysisTier& st, const std::string& path) { return st.Root().FindHandlerOfFullMnemonic(path); }
// A path that does not lead to a handler of this kind is passed over silently, so a setting may be
// absent without stopping the run. SetReal and SetOnOff act in the same way.
void SetRadio(TAnalysisTier& st, const std::string& path, int v) {
    if (auto* h = dynamic_cast<TRadioSwApplHandler*>(Find(st, path))) h->ChangeValueFromProgram(v);
}
int GetRadio(TAnalysisTier& st, const std::string& path, int fallback) {
    return ValueOr(dynamic_cast<TRadioSwApplHandler*>(Find(st, path)), fallback);
}
void SetReal(TAnalysisTier& st, const std::string& path, double v) {
    if (auto* h = dynamic_cast<TDoubleEditApplHandler*>(Find(st, path))) h->ChangeValueFromProgram(v);
}
void SetOnOff(TAnalysisTier& st, const std::string& path, bool v) {
    if (auto* h = dynamic_cast<TOnOffAppleHandler*>(Find(st, path))) h->ChangeValueFromProgram(v);
}
std::string ChName(int ch) { return "Ch" + std::to_string(ch + 1); }
// The limits keep channel loops within the four-element arrays of the run, whatever the model
// reports.
int ChannelCount(TAnalysisTier& st) { return std::clamp(ModelChannelCount(st), 1, 4); }
// One bit per channel from bit 0: two channels give 3 and four give 15.
TChannelsInputSet AllChannels(TAnalysisTier& st) {
    return static_cast<TChannelsInputSet>((1u << ChannelCount(st)) - 1);
}

void SetProgress(TAnalysisTier& st, int percent) {
    A(st).Progress = percent;
    CallHook(A(st).Hooks.SetProgress, percent);
}

// A channel's scale, offset and acquisition as the exploration wants them.
void PrepareChannel(TAnalysisTier& st, int ch, double scale, double offset) {
    SetOnOff(st, ChName(ch) + ":Display", true);
    SetReal(st, ChName(ch) + ":Scale", scale);
    SetReal(st, ChName(ch) + ":Offset", offset);
}

// Asks for the exact record first. If that is refused, the same total time is set as a scale over
// ten divisions: 50000 points of 2 ps are 100 ns, or 10 ns per division.
void SetTimeBaseOfPhase(TAnalysisTier& st, int recLen, int mode, double timePerPoint) {
    if (!SetTimeBaseExact(st, static_cast<TTBSmplMode>(mode), recLen, timePerPoint))
        SetTimeBaseByScale(st, recLen, recLen * timePerPoint / 10);
}

// The trigger stays free-running all along: a Single always ends, and whether its record began on a
// trigger event tells whether the level lies within the channel's signal.
void TriggerOn(TAnalysisTier& st, int ch, double level, int style) {
    SetRadio(st, "Trig:Analog:Source", ch);
    SetRadio(st, "Trig:Analog:Style", style);
    SetReal(st, "Trig:Analog:" + ChName(ch) + ":Level", level);
}

// Returns the lowest channel of the set, or -1 for an empty one. Callers that index the dossiers
// with the result must make sure that the set holds something.
int FirstOf(TChannelsInputSet set) {
    for (int ch = 0; ch < 4; ++ch)
        if (set >> ch & 1u) return ch;
    return -1;
}

// Sets the phase, restarts the record count and makes the settings shared by the phase. It starts
// no acquisition and leaves ChActive alone, so a phase that works channel by channel needs its
// channel and trigger set by the caller.
void StartPhase(TAnalysisTier& st, TPhase p, int setup) {
    TAutoscaleRun& r = *A(st).Run;
    r.Phase = p;
    r.AcqTypeIndex = setup;
    r.Repeats = 0;
    switch (p) {
        case Phase_I1_AllChannels: {
            r.Chs.CurrentPhase = AllChannels(st);
            SetRadio(st, "Trig:Analog:Style", tsIntClock);
            SetReal(st, "Trig:Analog:IntClkPeriod", 3e-6);
            SetRadio(st, "Trig:Mode", 0);
            for (int ch = 0; ch < ChannelCount(st); ++ch) PrepareChannel(st, ch, 0.2, 0);
            // The first set-up covers 100 ns and the second 8 ms, so that both fast and slow
            // signals show their amplitude.
            if (setup == 0)
                SetTimeBaseOfPhase(st, 50000, 1, 2e-12);
            else
                SetTimeBaseOfPhase(st, 2000, 0, 4e-6);
            break;
        }
        case Phase_I2_ActiveChannels: {
            r.Chs.CurrentPhase = r.Chs.NotDetectActive_I1;
            SetTimeBaseOfPhase(st, 1000, 0, 2e-9);
            break;
        }
        case Phase_II1_HardChannels: {
            r.Chs.CurrentPhase = r.Chs.FoundHard_I2;
            // The first set-up covers 5 us and the second 0.4 s, since the pulses of these
            // channels were too rare for the first search.
            SetTimeBaseOfPhase(st, setup == 0 ? 250000 : 100000, setup == 0 ? 1 : 0, setup == 0 ? 2e-11 : 4e-6);
            break;
        }
        case Phase_III1_AnalizeChs: r.Chs.CurrentPhase = r.Chs.Founded; break;
        case Phase_V1_FhasingMasterCh:
            r.Chs.CurrentPhase = static_cast<TChannelsInputSet>(1u << r.MasterChannel);
            break;
        default: break;
    }
}

std::vector<double> ChannelValues(TAnalysisTier& st, int ch) {
    const TSignalObj& sig = st.Signal.YT(ch);
    // A negative count would become a huge size in the cast below.
    const int n = std::max(0, sig.KolPointsAbs());
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = sig.ReVAW()[static_cast<size_t>(i)];
    return v;
}

TTopBase TopBaseOfHist(TVertHist& h) {
    std::vector<uint32_t> counts(1025);
    for (int i = 0; i <= 1024; ++i) counts[static_cast<size_t>(i)] = h.GetHist(i);
    // The step is the distance between the first two levels, which relies on evenly spaced ones.
    const double lo = h.QuantToAbs(0);
    return FindTopAndBase(counts, lo, h.QuantToAbs(1) - lo);
}

// Adds to the histogram the points whose level lies between two fractions of the amplitude,
// counted from the base. Each point goes to the bin of its place in the record: with 20000 points
// a bin takes about 40, and point 10000 falls into bin 250. Repeated calls add up.
void AddCrossings(TAnalysisTier& st, int ch, std::vector<int32_t>& hist, double lowFrac, double highFrac) {
    TAutoscaleRun& r = *A(st).Run;
    const TChannelDossier& d = r.Dossier[static_cast<size_t>(ch)];
    const std::vector<double> v = ChannelValues(st, ch);
    // A single point would make the number of points per bin zero, and the code below divides by
    // it.
    if (v.size() < 2) return;
    hist.resize(kCrossBins, 0);
    const double k = (static_cast<double>(v.size()) - 1) / (kCrossBins - 1);
    const double a = d.Top - d.Bot, lo = d.Bot + lowFrac * a, hi = d.Bot + highFrac * a;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != NoPointValue && v[i] > lo && v[i] < hi)
            ++hist[static_cast<size_t>(std::clamp(AutoRound(static_cast<double>(i) / k), 0, kCrossBins - 1))];
}

// The band is the middle of the amplitude for NRZ, around the top for kmvRZPos and around the base
// for the remaining kind. With levels 0 and 1 these are 0.4 to 0.6, 0.8 to 1.2 and -0.2 to 0.2.
void CrossingBand(TKindMV kind, double& lo, double& hi) {
    lo = kind == kmvNRZ ? 0.4 : kind == kmvRZPos ? 0.8 : -0.2;
    hi = kind == kmvNRZ ? 0.6 : kind == kmvRZPos ? 1.2 : 0.2;
}

double TimePerDivision(const TChannelDossier& d, double period) {
    return d.ThreePulses ? period * 0.5 : period / std::max(d.TopBaseRelation, 1e-30) * 1.5;
}

// The frequency of the rising transitions between low and high in a record (0 with fewer than three).
double RecordFrequency(std::span<const TPointClass> classes, double dt) {
    // Measures from the first rising transition to the last: three of them at points 100, 1100 and
    // 2100, 1 ns apart, are two periods in 2 us, or 1 MHz.
    int rising = 0, first = -1, last = -1;
    TPointClass level = TPointClass::Missing;
    for (int i = 0; i < static_cast<int>(classes.size()); ++i) {
        const TPointClass c = classes[static_cast<size_t>(i)];
        if (c != TPointClass::High && c != TPointClass::Low) continue;
        // A high level at the record's start is not counted, as no low level was seen before it.
        if (c == TPointClass::High && level == TPointClass::Low) {
            if (first < 0) first = i;
            last = i;
            ++rising;
        }
        level = c;
    }
    if (rising < 3 || last <= first || dt <= 0) return 0;
    return (rising - 1) / ((last - first) * dt);
}

// One step of the counter; the set-up goes on once it has measured (true then).
bool StepAnalysisCounter(TAnalysisTier& st);

// Starts the trigger-frequency and record set-up of the channel analysed next in phase III-1.
void StartAnalysisOf(TAnalysisTier& st, int ch) {
    // Centres the channel at a quarter of its amplitude per division, triggers on it and starts
    // the frequency count. The set-up is finished only when StepAnalysisCounter gets the result,
    // which may be after this call has returned.
    TAutoscaleRun& r = *A(st).Run;
    TChannelDossier& d = r.Dossier[static_cast<size_t>(ch)];
    r.ChActive = ch;
    r.Repeats = 0;
    PrepareChannel(st, ch, std::max((d.Top - d.Bot) / 4, 0.01), (d.Top + d.Bot) / 2);
    TriggerOn(st, ch, d.TrigLevel, tsDivider);
    r.Counter.emplace();
    r.Counter->Start(10);
    r.CounterOnEdge = false;
    // The counter's polls are the loop's to make; where no loop runs (a test), it measures here.
    TAnalysisTier* p = &st;
    const std::weak_ptr<const int> alive = r.Alive;
    // For a run that has ended the step returns true, which ends the wait without touching the
    // state.
    TCommandWait wait{.Step = [p, alive](std::string&) { return alive.expired() || StepAnalysisCounter(*p); },
                      .Due =
                          [p, alive] {
                              // With no run or no counter the default time point is returned; it
                              // lies in the past, so the wait is due at once.
                              const TAutoscaleRun* run = alive.expired() ? nullptr : A(*p).Run.get();
                              return run && run->Counter ? run->Counter->Due()
                                                         : std::chrono::steady_clock::time_point{};
                          }};
    // Must be set before the wait starts, because the counter's last step reads it.
    r.CounterInLoop = static_cast<bool>(st.Env().RunWaitLater);
    if (r.CounterInLoop) {
        st.Env().RunWaitLater(std::move(wait));
        return;
    }
    RunWaitToEnd(wait, [p](int ms) { CallHook(p->Signal.AcqHooks->Link.Sleep, ms); });
}

// The rest of the set-up, with the frequency the counter found.
void SetUpAnalysisWithFrequency(TAnalysisTier& st, double f) {
    TAutoscaleRun& r = *A(st).Run;
    TChannelDossier& d = r.Dossier[static_cast<size_t>(r.ChActive)];
    // Below 0.1 Hz the counter is taken as silent. The set-up then begins with a guess of 3000 Hz,
    // and this flag makes StepAnalysis correct it from the record.
    r.FrequencyFromRecord = f < 0.1;
    r.BitScaleSet = false;
    if (f < 0.1) f = 3000;
    SetRadio(st, "Trig:Analog:Style", tsEdge);
    d.TrigFreq = f;
    const double rel = d.TopBaseRelation;
    const double inv = rel < 1 ? 1 / std::max(rel, 1e-30) : rel;
    // Several periods are shown when high and low times differ by less than about 500 times;
    // beyond that, and on channels found only by triggering, a single pulse is looked for.
    d.ThreePulses = !(r.Chs.FoundHard_I2 >> r.ChActive & 1u) && inv < 502;
    r.FrequencyRetries = 0;
    SetTimeBaseByScale(st, 20000, TimePerDivision(d, 1 / f));
}

// Returns true when the wait is over, be it that the count is done or that there is no counter. A
// result below 1 Hz with the divider trigger is tried once more with the edge trigger.
bool StepAnalysisCounter(TAnalysisTier& st) {
    TAutoscaleRun& r = *A(st).Run;
    if (!r.Counter) return true;
    if (!r.Counter->Step(st)) return false;
    const double f = r.Counter->Result();
    if (f < 1 && !r.CounterOnEdge) {
        SetRadio(st, "Trig:Analog:Style", tsEdge);
        r.CounterOnEdge = true;
        r.Counter->Start(1000);
        return false;
    }
    // The counter has to go before the next Single, since AutoscaleNextSignal takes one that is
    // present for a count under way and starts no acquisition.
    r.Counter.reset();
    SetUpAnalysisWithFrequency(st, f);
    if (r.CounterInLoop) {
        // The acquisitions stopped for the measurement: the next one starts now.
        SetRunControlSingle(st);
    }
    return true;
}

void ChooseTrigger(TAnalysisTier& st) {
    TAutoscaleRun& r = *A(st).Run;
    const TTriggerChoice c =
        ChooseTriggerAndMaster(r.Dossier, r.Chs.Founded, r.Chs.VisibleBefore, r.Trigger.SourceBefore);
    // A choice of -1 becomes channel 0, so the dossiers can be indexed.
    r.SelectedTrigSource = std::max(c.Source, 0);
    r.MasterChannel = std::max(c.Master, 0);
    r.SelectedTrigMode = c.KeepStyle ? r.Trigger.AnalogStyleBefore : tsEdge;
    const TChannelDossier& s = r.Dossier[static_cast<size_t>(r.SelectedTrigSource)];
    // Only the edge style is replaced for fast signals: bits shorter than 400 ps take the
    // instrument's hardware kind, and single-valued signals above 2.5 GHz take the divider.
    // Another style kept from before stays.
    if (r.SelectedTrigMode == tsEdge) {
        if (s.MultiValued && s.BitPeriod > 0 && s.BitPeriod < 4e-10)
            r.SelectedTrigMode = GetTriggerHardwareKind(st);
        else if (!s.MultiValued && s.TrigFreq > 2.5e9)
            r.SelectedTrigMode = tsDivider;
    }
    r.MainSignalIsMultiValued = r.Dossier[static_cast<size_t>(r.MasterChannel)].MultiValued;
}

// After this call the run is gone and references into it dangle, so a caller that holds one must
// return at once.
void End(TAnalysisTier& st, TPhase p, const std::string& message, bool keepRunState = false);

// The Single just ended began on trigger events, every part of it.
bool LastSingleTriggered(const TAnalysisTier& st) {
    const TAcquisitionState& a = st.Instrument.Acq;
    // A Single may consist of several parts. One free-running part spoils it, and one without any
    // parts does not count as triggered.
    return a.CycleTriggeredParts > 0 && a.CycleFreeRunParts == 0;
}

// Whether the phase takes the record just acquired. The phases after the first search analyse records
// triggered on the channel they found: a free-running one is passed over, and when none but those have
// come for a while, the signal has gone and autoscale ends as it does without any.
bool TakesTriggeredRecord(TAnalysisTier& st) {
    TAutoscaleRun& r = *A(st).Run;
    if (r.Phase == Phase_I1_AllChannels || r.Phase == Phase_I2_ActiveChannels || LastSingleTriggered(st)) {
        r.FreeRunSince.reset();
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    // The clock starts at the first free-running record, and a triggered one clears it, so only an
    // unbroken series of two seconds ends the run.
    if (!r.FreeRunSince) r.FreeRunSince = now;
    if (now - *r.FreeRunSince >= kTriggerLostAfter) End(st, tph5_Error, "Signals not detected");
    return false;
}

// The step of phase III-1 for the acquisition of the active channel.
void StepAnalysis(TAnalysisTier& st) {
    // The first record classifies the channel. A single-valued one is finished with it; a
    // multi-valued one goes on to the 16th record to fill the crossing histogram and get its bit
    // period.
    TAutoscaleRun& r = *A(st).Run;
    const int ch = r.ChActive;
    TChannelDossier& d = r.Dossier[static_cast<size_t>(ch)];
    if (r.Repeats == 1) {
        const std::vector<TPointClass> cls = ClassifyPoints(ChannelValues(st, ch), d.Top, d.Bot);
        // Without a counter that answers, the record itself tells the frequency: the time base is set
        // again from the rising transitions it holds and the record taken once more. A counter's answer
        // stands: a pattern's rising transitions are no measure of its trigger rate.
        const double measured = r.FrequencyFromRecord ? RecordFrequency(cls, st.Signal.YT(ch).ArgNaTchkMain()) : 0.0;
        // The guess of 3000 Hz against a measured 10000 differs by more than 600, so the time base
        // is set again. Two retries at most keep an unsteady signal from holding the run here.
        if (r.FrequencyRetries < 2 && measured > 0 && std::fabs(measured - d.TrigFreq) > 0.2 * d.TrigFreq) {
            ++r.FrequencyRetries;
            d.TrigFreq = measured;
            SetTimeBaseByScale(st, 20000, TimePerDivision(d, 1 / measured));
            // With the count back at 0 the next record is classified afresh.
            r.Repeats = 0;
            return;
        }
        const TMultiValuedCheck mv = CheckMultiValued(cls, d.TopBaseRelation);
        const double rel = d.TopBaseRelation;
        const double dd = rel >= 1 ? rel : 1 / std::max(rel, 1e-30);
        d.MultiValued = mv.MultiValued;
        if (mv.PseudoRandom) {
            // Adds seven quarters of the trigger period, rounded up past the next 4 ns step: at 1
            // MHz, 1.75 us is 437.5 steps, so 438 steps or 1.752 us are added.
            r.Holdoff += (std::trunc(7 / (4 * d.TrigFreq) / 4e-9) + 1) * 4e-9;
            SetReal(st, "Trig:HoldoffTime", r.Holdoff);
        }
        if (d.MultiValued) {
            // High and low times within a factor of 1.7 make NRZ; otherwise the kind follows the
            // level at which the signal stays less.
            d.KindOfMultiVal = dd < 1.7 ? kmvNRZ : rel < 1 ? kmvRZPos : kmvRZNeg;
            SetRadio(st, "Displ:" + ChName(ch) + ":Persistence", 2);
            SetRadio(st, "Displ:" + ChName(ch) + ":Style", 0);
            r.MainHystX.assign(kCrossBins, 0);
            return;
        }
        // A signal that is high for longer has its pulse downwards. When several periods are
        // shown, an imbalance below 5 still counts as positive: a relation of 3 gives false, one
        // of 8 gives true.
        d.NegativePulse = rel > 1 && !(d.ThreePulses && dd < 5);
        if (!d.ThreePulses) {
            int points = 0;
            if (!MeasurePulsePoints(cls, d.NegativePulse, points)) {
                End(st, tph5_Error, "Pulse start not found on " + ChName(ch));
                return;
            }
            d.PulseWidth = points * st.Signal.YT(ch).ArgNaTchkMain();
        }
    } else if (d.MultiValued) {
        double lo, hi;
        CrossingBand(d.KindOfMultiVal, lo, hi);
        AddCrossings(st, ch, r.MainHystX, lo, hi);
        if (r.Repeats < 16) return;
        // The bins expected per bit: the record holds five trigger periods, which are 20 bits of
        // NRZ or 10 of RZ in 500 bins.
        const int p0 = d.KindOfMultiVal == kmvNRZ ? 25 : 50;
        const double k = (st.Signal.YT(ch).KolPointsAbs() - 1.0) / (kCrossBins - 1);
        // A counter that gives the rate of the pattern's rising edges, one per four bits of NRZ and two
        // of RZ, makes a bit p0 bins. Other rates do not (the rising edges of a record, a counter that
        // counts every transition): the shortest distance between crossings is one bit, and where it is
        // not about p0 bins the record is set to p0 bins per bit and filled again.
        if (!r.BitScaleSet) {
            r.BitScaleSet = true;
            const double bins = ShortestCrossingDistanceBins(r.MainHystX, p0);
            if (bins > 0 && (r.FrequencyFromRecord || bins < 0.7 * p0 || bins > 1.3 * p0)) {
                const double bit = bins * k * st.Signal.YT(ch).ArgNaTchkMain();
                // Sets the record to 500 / p0 bits: for a bit of 1 ns and p0 of 25 that is 20 ns,
                // or 2 ns per division.
                SetTimeBaseByScale(st, 20000, bit * kCrossBins / p0 / 10);
                r.MainHystX.assign(kCrossBins, 0);
                // The count goes back to 1 and not to 0, so the next record fills the histogram
                // and the channel is not classified again.
                r.Repeats = 1;
                return;
            }
        }
        // Bins, times points per bin, times seconds per point.
        d.BitPeriod = BitPeriodBins(r.MainHystX, p0) * k * st.Signal.YT(ch).ArgNaTchkMain();
    }
    // This channel is done; the next one, or the choice of the trigger.
    r.Chs.Analized_III1 |= static_cast<TChannelsInputSet>(1u << ch);
    const int next = FirstOf(r.Chs.Founded & ~r.Chs.Analized_III1);
    if (next >= 0) {
        StartAnalysisOf(st, next);
        return;
    }
    ChooseTrigger(st);
    // Only a multi-valued master has crossings to bring into place; otherwise the results are
    // complete.
    if (!r.MainSignalIsMultiValued) {
        End(st, tph5_Fin, "Ok");
        return;
    }
    StartPhase(st, Phase_V1_FhasingMasterCh, 0);
    SetProgress(st, 80);
    const TChannelDossier& m = r.Dossier[static_cast<size_t>(r.MasterChannel)];
    TriggerOn(st, r.SelectedTrigSource, r.Dossier[static_cast<size_t>(r.SelectedTrigSource)].TrigLevel,
              r.SelectedTrigMode);
    // Ten divisions of a sixth of a bit make 300 bins per bit, the scale that
    // TriggerDelayCorrectionBits counts on.
    SetTimeBaseByScale(st, 20000, m.BitPeriod / 6);
    PrepareChannel(st, r.MasterChannel, std::max((m.Top - m.Bot) / 4, 0.01), (m.Top + m.Bot) / 2);
    SetReal(st, "TB:Delay", 3 * m.BitPeriod);
    r.MainHystX.assign(kCrossBins, 0);
    r.MidRzHystX.assign(kCrossBins, 0);
}

// Called once for each record that the run takes. It either waits for more records, prepares the
// next set-up, channel or phase, or ends the run.
void StepPhase(TAnalysisTier& st) {
    TAutoscaleRun& r = *A(st).Run;
    ++r.Repeats;
    switch (r.Phase) {
        case Phase_I1_AllChannels: {
            for (int ch = 0; ch < ChannelCount(st); ++ch) r.YHists[static_cast<size_t>(ch)].AddSignal(st.Signal.YT(ch));
            if (r.AcqTypeIndex == 0) {
                // Five short records and then one long one go into the same histograms before the
                // channels are judged.
                if (r.Repeats >= 5) StartPhase(st, Phase_I1_AllChannels, 1);
                return;
            }
            for (int ch = 0; ch < ChannelCount(st); ++ch) {
                TVertHist& h = r.YHists[static_cast<size_t>(ch)];
                TChannelDossier& d = r.Dossier[static_cast<size_t>(ch)];
                if (h.GetHits() == 0) continue;
                const double amplitude = h.GetMax_Abs() - h.GetMin_Abs();
                // Kept even for channels with too small an amplitude, since the next phase places
                // its trigger levels around this middle.
                d.Middle = d.TrigLevel = h.GetMiddle_Abs();
                if (amplitude <= 0.028) continue;
                r.Chs.Founded |= static_cast<TChannelsInputSet>(1u << ch);
                const TTopBase tb = TopBaseOfHist(h);
                d.Top = h.GetMax_Abs();
                d.Bot = h.GetMin_Abs();
                // The extremes stay as top and base when the histogram gives no plausible levels,
                // but its relation is used all the same.
                if (tb.Found) {
                    d.TopBaseRelation = tb.Relation;
                    if (tb.Plausible) {
                        d.Top = tb.Top;
                        d.Bot = tb.Bot;
                        d.TrigLevel = (d.Top + d.Bot) / 2;
                    }
                }
            }
            // A channel that was visible or the trigger source is not given up for a small
            // amplitude: its pulses may be too rare for the records taken so far.
            r.Chs.NotDetectActive_I1 = r.Chs.ActiveBefore & ~r.Chs.Founded & AllChannels(st);
            if (r.Chs.NotDetectActive_I1) {
                StartPhase(st, Phase_I2_ActiveChannels, 0);
                SetProgress(st, 30);
                r.ChActive = FirstOf(r.Chs.NotDetectActive_I1);
                TriggerOn(st, r.ChActive, r.Dossier[static_cast<size_t>(r.ChActive)].Middle + 0.02, tsEdge);
                PrepareChannel(st, r.ChActive, 0.2, 0);
                return;
            }
            if (!r.Chs.Founded) {
                End(st, tph5_Error, "Signals not detected");
                return;
            }
            StartPhase(st, Phase_III1_AnalizeChs, 0);
            SetProgress(st, 45);
            StartAnalysisOf(st, FirstOf(r.Chs.Founded));
            return;
        }
        case Phase_I2_ActiveChannels: {
            const int ch = r.ChActive;
            TChannelDossier& d = r.Dossier[static_cast<size_t>(ch)];
            // A record that began on a trigger proves a signal. The level is tried 20 mV above the
            // middle and, failing that, 20 mV below it.
            const bool triggered = LastSingleTriggered(st);
            if (triggered) {
                r.Chs.Founded |= static_cast<TChannelsInputSet>(1u << ch);
                r.Chs.FoundHard_I2 |= static_cast<TChannelsInputSet>(1u << ch);
                d.TrigLevel = d.Middle + (r.AcqTypeIndex == 0 ? 0.02 : -0.02);
            } else if (r.AcqTypeIndex == 0) {
                r.AcqTypeIndex = 1;
                TriggerOn(st, ch, d.Middle - 0.02, tsEdge);
                return;
            }
            r.Chs.Checked_NDA_I2 |= static_cast<TChannelsInputSet>(1u << ch);
            // The next channel starts again with the level above its middle.
            r.AcqTypeIndex = 0;
            const int next = FirstOf(r.Chs.NotDetectActive_I1 & ~r.Chs.Checked_NDA_I2);
            if (next >= 0) {
                r.ChActive = next;
                TriggerOn(st, next, r.Dossier[static_cast<size_t>(next)].Middle + 0.02, tsEdge);
                PrepareChannel(st, next, 0.2, 0);
                return;
            }
            if (!r.Chs.Founded) {
                End(st, tph5_Error, "Signals not detected");
                return;
            }
            if (r.Chs.FoundHard_I2) {
                StartPhase(st, Phase_II1_HardChannels, 0);
                r.ChActive = FirstOf(r.Chs.FoundHard_I2);
                // The histogram still holds the records of the first phase, in which the rare
                // pulses did not show.
                r.YHists[static_cast<size_t>(r.ChActive)].Clear();
                TriggerOn(st, r.ChActive, r.Dossier[static_cast<size_t>(r.ChActive)].TrigLevel, tsEdge);
                return;
            }
            StartPhase(st, Phase_III1_AnalizeChs, 0);
            SetProgress(st, 45);
            StartAnalysisOf(st, FirstOf(r.Chs.Founded));
            return;
        }
        case Phase_II1_HardChannels: {
            const int ch = r.ChActive;
            TVertHist& h = r.YHists[static_cast<size_t>(ch)];
            h.AddSignal(st.Signal.YT(ch));
            if (r.AcqTypeIndex == 0) {
                StartPhase(st, Phase_II1_HardChannels, 1);
                r.ChActive = ch;
                return;
            }
            TChannelDossier& d = r.Dossier[static_cast<size_t>(ch)];
            const TTopBase tb = TopBaseOfHist(h);
            if (tb.Found) {
                d.Top = tb.Top;
                d.Bot = tb.Bot;
            }
            // The trigger level still lies near the resting level. If it is further from the base
            // than from the top, the signal rests high, and a large relation is set; otherwise a
            // tiny one. Both lie far outside the limit for showing several periods. This must come
            // before the level moves to the middle.
            d.TopBaseRelation = std::fabs(d.Bot - d.TrigLevel) >= std::fabs(d.Top - d.TrigLevel) ? 11000 : 9e-05;
            d.TrigLevel = (d.Top + d.Bot) / 2;
            r.Chs.CheckedHard_II1 |= static_cast<TChannelsInputSet>(1u << ch);
            const int next = FirstOf(r.Chs.FoundHard_I2 & ~r.Chs.CheckedHard_II1);
            if (next >= 0) {
                StartPhase(st, Phase_II1_HardChannels, 0);
                r.ChActive = next;
                r.YHists[static_cast<size_t>(next)].Clear();
                TriggerOn(st, next, r.Dossier[static_cast<size_t>(next)].TrigLevel, tsEdge);
                return;
            }
            StartPhase(st, Phase_III1_AnalizeChs, 0);
            SetProgress(st, 45);
            StartAnalysisOf(st, FirstOf(r.Chs.Founded));
            return;
        }
        case Phase_III1_AnalizeChs: StepAnalysis(st); return;
        case Phase_V1_FhasingMasterCh: {
            TChannelDossier& m = r.Dossier[static_cast<size_t>(r.MasterChannel)];
            double lo, hi;
            CrossingBand(kmvNRZ, lo, hi);
            AddCrossings(st, r.MasterChannel, r.MidRzHystX, lo, hi);
            CrossingBand(m.KindOfMultiVal, lo, hi);
            AddCrossings(st, r.MasterChannel, r.MainHystX, lo, hi);
            // Ten records fill both histograms before the delay is worked out.
            if (r.Repeats < 10) return;
            // The correction is in bits, and the bit period turns it into seconds.
            m.TrigDelay += TriggerDelayCorrectionBits(r.MainHystX, r.MidRzHystX, m.KindOfMultiVal) * m.BitPeriod;
            End(st, tph5_Fin, "Ok");
            return;
        }
        default: return;
    }
}

// How far the found scale may move so that the record keeps the length asked for.
constexpr double kFoundScaleTolerance = 0.005;

// The found record length and scale. The sample periods are discrete, so the scale asked for can take a
// record a point or a few off the length asked for: the record keeps its length where the sample period
// gives it a scale that close to the one asked for (a fine equivalent-time period does; a real-time one,
// a multiple of 2 ns, often does not, and then the scale comes first).
void SetFoundTimeBase(TAnalysisTier& st, int recLen, double scale) {
    // For 2000 points at 1 us per division, a period of 4 ns gives 2500 points; holding 2000 would
    // make the scale 0.8 us, 20 percent off, so 2500 stay. A period that brings 2000 points within
    // 0.5 percent of the scale gets exactly 2000.
    SetTimeBaseByScale(st, recLen, scale);
    const double period = GetSamplePeriod(st);
    if (GetRecLen(st) != recLen && std::fabs(recLen * period / 10 / scale - 1) <= kFoundScaleTolerance)
        SetTimeBaseExact(st, static_cast<TTBSmplMode>(GetSamplingMode(st)), recLen, period);
}

void SetChannelSwitches(TAnalysisTier& st, TChannelsInputSet on) {
    for (int ch = 0; ch < ChannelCount(st); ++ch) SetOnOff(st, ChName(ch) + ":Display", (on >> ch & 1u) != 0);
}

// Runs after the exploration has been taken back, so what it sets lies on top of the user's own
// settings.
void UseAutocalResult(TAnalysisTier& st, TAutoscaleRun& r) {
    TTestedChs& c = r.Chs;
    // Found channels that were visible before are shown; if there are none, a found trigger source
    // that was hidden; and failing that, all that were found.
    const TChannelsInputSet activeFound = c.Founded & c.ActiveBefore;
    if (activeFound) {
        c.MustDisplay = activeFound & c.VisibleBefore;
        if (!c.MustDisplay) c.MustDisplay = activeFound;
    } else {
        c.MustDisplay = c.Founded;
    }
    int shown = 0;
    for (int ch = 0; ch < 4; ++ch) shown += c.MustDisplay >> ch & 1u;
    const bool polygons = HookTrue(st.Display.Hooks.CurrentMaskHasPolygons);
    const int format = AutoscaleDisplayFormat(shown, polygons);
    SetRadio(st, "Displ:Format", format);
    if (format > 1) {
        const std::string g = format == 2 ? "Displ:Screen2:" : "Displ:Screen4:";
        // The master takes the first screen and the other shown channels the following ones in
        // order, up to the last screen of the format.
        int screen = 1;
        SetRadio(st, g + ChName(r.MasterChannel), 0);
        for (int ch = 0; ch < 4; ++ch)
            if ((c.MustDisplay >> ch & 1u) && ch != r.MasterChannel)
                SetRadio(st, g + ChName(ch), std::min(screen++, format == 2 ? 1 : 3));
    }
    SetChannelSwitches(st, c.MustDisplay);
    for (int ch = 0; ch < 4; ++ch) {
        if (!(c.MustDisplay >> ch & 1u)) continue;
        const TChannelDossier& d = r.Dossier[static_cast<size_t>(ch)];
        // A quarter of the amplitude per division lets the signal fill four divisions: 0.8 from
        // base to top gives 0.2.
        SetReal(st, ChName(ch) + ":Scale", std::max((d.Top - d.Bot) / 4, 1e-6));
        SetReal(st, ChName(ch) + ":Offset", (d.Top + d.Bot) / 2);
        SetReal(st, ChName(ch) + ":Position", 0);
        SetRadio(st, "Displ:" + ChName(ch) + ":Persistence", 1);
        SetRadio(st, "Displ:" + ChName(ch) + ":Style", 0);
    }
    SetRadio(st, "Displ:TraceMode", 1);
    SetRadio(st, "Displ:TraceMode", 0);
    // The trigger.
    const TChannelDossier& s = r.Dossier[static_cast<size_t>(r.SelectedTrigSource)];
    SetRadio(st, "Trig:Analog:Source", r.SelectedTrigSource);
    SetReal(st, "Trig:Analog:" + ChName(r.SelectedTrigSource) + ":Level", s.TrigLevel);
    SetRadio(st, "Trig:Analog:Style", r.SelectedTrigMode);
    SetRadio(st, "Trig:Analog:" + ChName(r.SelectedTrigSource) + ":Slope", s.NegativePulse ? 1 : 0);
    // The timebase, by the master channel.
    const TChannelDossier& m = r.Dossier[static_cast<size_t>(r.MasterChannel)];
    // A pattern gets 10/6 of a bit on the screen, a periodic signal about 3.3 periods and a single
    // pulse 1.5 divisions of width. At 1 MHz the periodic case sets 333 ns per division.
    if (m.MultiValued && m.BitPeriod > 0)
        SetFoundTimeBase(st, 2000, m.BitPeriod / 6);
    else if (m.ThreePulses)
        SetFoundTimeBase(st, m.TopBaseRelation > 0.005 && m.TopBaseRelation < 200 ? 2000 : 5000, 1 / (3 * m.TrigFreq));
    else if (m.PulseWidth > 0)
        SetFoundTimeBase(st, 2000, m.PulseWidth / 1.5);
    SetReal(st, "TB:Delay", m.TrigDelay);
    if (r.MainSignalIsMultiValued) SetReal(st, "Trig:HoldoffTime", r.Holdoff);
}

// Ends the run with success or with an error. Without a run it does nothing, so a second call is
// harmless.
void End(TAnalysisTier& st, TPhase p, const std::string& message, bool keepRunState) {
    TAutoscaleState& a = A(st);
    if (!a.Run) return;
    // The run leaves the state first, so whatever the calls below set off finds autoscale already
    // ended.
    std::unique_ptr<TAutoscaleRun> r = std::move(a.Run);
    if (r->Counter) r->Counter->Cancel(st);
    r->Phase = p;
    a.LastResult = message;
    SetProgress(st, 100);
    CallHook(a.Hooks.CloseWindow);
    if (p == tph5_Fin) st.Env().DialogService().Beep();
    // Every setting the exploration changed goes back to its old value (what a client set meanwhile
    // stays); nothing is left to redo.
    if (r->Exploration) r->Exploration->TakeBack();
    // This mode was changed before the exploration's undo group was opened, so taking the group
    // back does not restore it.
    if (r->AutoPattChanged) SetRadio(st, "NOGPIB:Trig:HoffPattMd", 4);
    if (p == tph5_Fin) {
        st.Undo().StartPutting();
        UseAutocalResult(st, *r);
    } else if (p == tph5_Error) {
        st.Env().DialogService().ShowMessage(message);
    }
    if (!keepRunState) SetRunControlState(st, r->RunStateBefore);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
bool AutoscaleRunning(const TAnalysisTier& st) { return static_cast<bool>(st.Analysis.Autoscale.Run); }

void StartAutoscale(TAnalysisTier& st, int as, int of) {
    TAutoscaleState& a = A(st);
    // Asked again while it runs (the Autoscale button pressed twice): it ends as its Cancel ends it.
    if (a.Run) {
        CancelAutoscale(st);
        return;
    }
    auto run = std::make_unique<TAutoscaleRun>();
    run->As = as;
    run->Of = of;
    // Has to be read before the stop on the next line, or End would always return to stop.
    run->RunStateBefore = GetRunControlState(st);
    SetRunControlStop(st);
    ClearAllScreens(st);
    if (GetRadio(st, "NOGPIB:Trig:HoffPattMd", 0) == 4) {
        SetRadio(st, "NOGPIB:Trig:HoffPattMd", 3);
        run->AutoPattChanged = true;
    }
    // From here on the changed settings belong to the exploration and are taken back by End; those
    // changed above are not.
    run->Exploration.emplace(st.Undo());
    SetTimeScale(st, 2e-05);
    SetTimeScale(st, 1e-05);
    BreakAcquisition(st, false);
    for (int ch = 0; ch < 4; ++ch) {
        run->Dossier[static_cast<size_t>(ch)].ChNm = ChName(ch);
        run->YHists[static_cast<size_t>(ch)].SetName("HistOf" + ChName(ch));
        run->YHists[static_cast<size_t>(ch)].SetWindowEnable(true);
    }
    // What was shown before, and the trigger.
    run->Trigger.SourceBefore = GetTriggerInputIndex(st);
    const int style = GetRadio(st, "Trig:Analog:Style", tsEdge);
    // The internal clock does not follow a signal, so it is remembered as edge and cannot come
    // back as the found trigger style.
    run->Trigger.AnalogStyleBefore = style == tsIntClock ? tsEdge : style;
    for (int ch = 0; ch < ChannelCount(st); ++ch)
        if (st.Signal.SignalSources.SignalVisible(ch))
            run->Chs.VisibleBefore |= static_cast<TChannelsInputSet>(1u << ch);
    // The trigger source counts as active even if its channel is hidden; sources from 4 on are not
    // channels and are left out.
    run->Chs.ActiveBefore = run->Chs.VisibleBefore;
    if (run->Trigger.SourceBefore < 4)
        run->Chs.ActiveBefore |= static_cast<TChannelsInputSet>(1u << run->Trigger.SourceBefore);
    // The run must be in the state before StartPhase, which reaches it from there.
    a.Run = std::move(run);
    a.LastResult.clear();
    CallHook(a.Hooks.ShowWindow);
    // The exploration's own settings.
    SetRadio(st, "Acq:Mode", 0);
    for (int ch = 0; ch < ChannelCount(st); ++ch) {
        SetReal(st, ChName(ch) + ":Position", 0);
        SetRadio(st, "Trig:Analog:" + ChName(ch) + ":Slope", 0);
        SetRadio(st, "Trig:Analog:" + ChName(ch) + ":Sensitivity", 0);
    }
    SetReal(st, "TB:Delay", 0);
    SetReal(st, "TB:TrigPos", 50);
    SetRadio(st, "Trig:Mode", 0);
    SetRadio(st, "NOGPIB:Trig:HoffPattMd", 0);
    SetReal(st, "Trig:HoldoffTime", kAutoScaleHoldoff);
    SetRadio(st, "Trig:Shared", 1);
    SetSamplingModeSelector(st, smsRealTime);
    SetProgress(st, 0);
    StartPhase(st, Phase_I1_AllChannels, 0);
    SetRunControlSingle(st);
}

// Goes the way of an error: the settings are taken back and no result is applied.
void CancelAutoscale(TAnalysisTier& st, bool keepRunState) { End(st, tph5_Error, "Cancel", keepRunState); }

// Returns whether the record belonged to autoscale, which is true even if the run ended on it.
// Without a run it returns false.
bool AutoscaleNextSignal(TAnalysisTier& st) {
    TAutoscaleState& a = A(st);
    if (!a.Run) return false;
    if (!TakesTriggeredRecord(st)) {
        // The check above may itself have ended the run, after too long without a trigger; then no
        // further Single is started.
        if (a.Run) SetRunControlSingle(st);
        return true;
    }
    StepPhase(st);
    if (!a.Run) return true;
    // The counter measures in the loop: the acquisitions wait for it.
    if (a.Run->Counter) return true;
    const TAutoscaleRun& r = *a.Run;
    int progress = a.Progress;
    // Each phase has its own part of the scale, and the limits keep it from running into the next
    // one: the first search stays below 30, the analysis below 80 and the phasing below 100.
    if (r.Phase == Phase_I1_AllChannels)
        progress = std::min(29, (r.AcqTypeIndex * 5 + r.Repeats) * 5);
    else if (r.Phase == Phase_III1_AnalizeChs)
        progress = std::min(79, std::max(progress, 45) + 2);
    else if (r.Phase == Phase_V1_FhasingMasterCh)
        progress = std::min(99, 80 + r.Repeats * 2);
    if (progress != a.Progress) SetProgress(st, progress);
    SetRunControlSingle(st);
    return true;
}

void InstallAutoscale(TAnalysisTier& st) {
    // The hooks keep this pointer, so the state must live for as long as they can be called.
    TAnalysisTier* p = &st;
    st.Core.Hooks.StartAutoscale = [p](int as, int of) { StartAutoscale(*p, as, of); };
    st.Core.Hooks.CancelAutoscale = [p] {
        if (!AutoscaleRunning(*p)) return false;
        // The run state is left as it is, so the one who cancels decides whether acquisition goes
        // on.
        CancelAutoscale(*p, true);
        return true;
    };
}

}  // namespace zs
