/*
 * Simulates the instrument's side of an acquisition: generator values become converter codes and
 * leave as a word stream paced by a clock. The setters store values or pass them to the generator,
 * and StartSimulatedAcquisition clears the previous run and works out the channel list and part
 * size. After that SimWordsDue, or SimSegmentWordsDue in segmented runs, tells whether a word is
 * due, and NextSimWord takes it, refilling the main queue only once that is empty. Segmented runs
 * gather their samples in a second queue, which is read after the time blocks of the main queue.
 * Roll mode queues no end code, so it does not stop by itself.
 */
#include "instrument/SimInstrument.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "common/Assert.h"
#include "common/TextUtil.h"

namespace zs {

namespace {

constexpr double kInterpInterval = 2e-9;
constexpr double kEtConverterPeriod = 2e-9;
// Longest trigger wait in seconds, holdoff included; a part that reaches it is sent as
// untriggered. The shorter limit below applies in free run.
constexpr double kTriggeredLimit = 13;
constexpr double kFreeLimit = 0.066;
constexpr double kSimPi = 3.14159265358979323846;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CalendarDays() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() / 86400.0;
}

}  // namespace

// Once segment reading is switched on, only the segment queue is served. An empty queue gives 0,
// which is also the escape word, so callers test for content first. FMainTaken counts main-queue
// words only, because SimSegmentWordsDue derives the number of segments sent from it.
uint16_t TOutputBuffer::GetPointFromBuff() {
    if (FSegmentsReading) return FAddGetIndex < FAddPutIndex ? FAddBuf[FAddGetIndex++] : 0;
    if (FGetIndex >= FPutIndex) return 0;
    const uint16_t w = FBuf[FGetIndex++];
    ++FMainTaken;
    // The queue restarts at its beginning once it has been read.
    if (FGetIndex == FPutIndex) FGetIndex = FPutIndex = 0;
    return w;
}

void TOutputBuffer::Clear() {
    FPutIndex = FGetIndex = FAddPutIndex = FAddGetIndex = 0;
    FMainTaken = 0;
    FSegmentsReading = false;
    FPointPoSignalYess = false;
}

TSimInstrument::TSimInstrument(TGSS& gss) : Now(SteadySeconds), NowDays(CalendarDays), FGss(gss) {}

void TSimInstrument::SetPeakDetectRatio(int ratio) {
    ZS_ASSERT(ratio <= 10000, "Peak detect ratio above 10000");
    // Ratios 0 and 1 switch peak detection off. The stored ratio stays at 2 or more, so the
    // division by it in QueueSampleSet holds and a pair has at least two sub-samples.
    FPeakOn = ratio > 1;
    FPeakRatio = std::max(2, ratio);
}

void TSimInstrument::SetHoldoffPatternLength(int range) {
    FPatternRange = std::max(0, range);
    // Each call draws a new random start within the range, and SetPatternBit later counts its
    // delay from that start.
    FPatternStart = FPatternRange > 0 ? static_cast<int>(FGss.Random().Uniform() * FPatternRange) : 0;
    FPatternBit = FPatternStart + FPatternDelay;
    // A running pattern trigger takes the new length at once, not only at the next delay change.
    if (FEventsMode) FGss.SetPatternTrigger(true, FPatternBit, std::max(1, FPatternRange));
}

void TSimInstrument::SetPatternBit(int bit) {
    FPatternDelay = bit;
    FPatternBit = FPatternStart + FPatternDelay;
    if (FEventsMode) FGss.SetPatternTrigger(true, FPatternBit, std::max(1, FPatternRange));
}

void TSimInstrument::SetPatternLength(int length) {
    FPatternLength = std::max(1, length);
    // The wanted length is kept even while it is not in force: outside the events mode the
    // generator runs with 977, and SetHoldoffEventsMode brings the stored length back.
    FGss.SetPatternLength(FEventsMode ? FPatternLength : 977);
}

void TSimInstrument::SetHoldoffEventsMode(bool on) {
    FEventsMode = on;
    FGss.SetPatternLength(on ? FPatternLength : 977);
    FGss.SetPatternTrigger(on, FPatternBit, std::max(1, FPatternRange));
}

void TSimInstrument::SetPatternTriggerOn() {
    FEventsMode = true;
    FGss.SetPatternTrigger(true, FPatternBit, std::max(1, FPatternRange));
}

bool TSimInstrument::IsChannelQuery(std::string_view q) {
    // The length test comes first, so the index accesses stay inside the text. Four characters of
    // prefix and ten of command make 14, the length of "CH1:GETADCINFO".
    return q.size() > 13 && StartsWithAscii(q, "CH") && q[2] >= '0' && q[2] <= '9' && q[3] == ':';
}

bool TSimInstrument::AnswerSimulatedQuery(const std::string& query, std::string& answer) const {
    ZS_ASSERT(query.size() > 13, "Simulated query too short: " + query);
    ZS_ASSERT(IsChannelQuery(query), "Simulated query is not a channel query: " + query);
    if (!StartsWithAscii(std::string_view(query).substr(4), "GETADCINFO")) return false;
    // 20480 and 32000 are the zero code and the scale that SampleCode uses; they have to change
    // together.
    answer = "2,20480,32000";
    return true;
}

uint16_t TSimInstrument::SampleCode(int ch, double volts) const {
    // With no offset, 0.5 V gives a = 0.25 and the code 20480 + 8000 = 28480. Clamping precedes
    // inversion, so codes span 4096 to 36856, or 4104 to 36864 when inverted. No sample can
    // therefore equal the escape word 0.
    double a = (volts - FOffset[static_cast<size_t>(ch)]) / 2;
    // Written so that a value that is not a number reads the bottom code: the cast below must not see it.
    a = a > -0.512 ? (a < 0.51175 ? a : 0.51175) : -0.512;
    if (FInvert[static_cast<size_t>(ch)]) a = -a;
    // Rounded without a library call (the code is positive): it differs from round-half-even only at
    // halves within a group of eight, which the cleared low bits make the same code.
    const long code = static_cast<long>(20480 + 32000 * a + 0.5);
    return static_cast<uint16_t>(code & ~7L);
}

uint16_t TSimInstrument::InterpolatorCode(double r, double low, double high, bool inversion) {
    // The decoder maps low..low+range onto 0..2 ns (reversed when the interpolator is inverted), with
    // a range of at least 1000 codes; the code is placed so that it reads back as r.
    const double range = std::max(high - low, 1000.0);
    const double frac = std::clamp(r / kInterpInterval, 0.0, 1.0);
    // With levels 10000 and 50000 and r = 0.5 ns, frac is 0.25: the code is 20000, or 40000 when
    // inverted. A code that does not fit becomes 0xFFFF, the word StartPart also sends for an
    // untriggered part.
    const double code = low + std::floor((inversion ? 1 - frac : frac) * range);
    if (code < 0 || code >= 0xFFFF) return 0xFFFF;
    return static_cast<uint16_t>(code);
}

double TSimInstrument::Seconds() const { return (Now ? Now() : SteadySeconds()) - FStartTime; }

double TSimInstrument::TriggerWait(bool& triggered) {
    double wait;
    triggered = true;
    // In this mode the wait is a random share of the internal clock period, and the part always
    // counts as untriggered.
    if (FHfMode == 3) {
        wait = FGss.Random().Uniform() * FIntClkPeriod;
        triggered = false;
    } else {
        wait = FGss.CalcWaitingTriggerMoment();
    }
    // Holdoff is added before the limit is tested, so a holdoff of 0.1 s in free run always ends
    // at 0.066 s, untriggered.
    wait += FHoldoff;
    const double limit = FFreeRun ? kFreeLimit : kTriggeredLimit;
    if (wait >= limit) {
        wait = limit;
        triggered = false;
    }
    return wait;
}

// Draws where the first sample falls within one converter period, optionally snapped to a grid.
// The result is at least 0 and below the period.
double TSimInstrument::DrawOffset() {
    const double p = FConvPeriod;
    double e = FGss.Random().Uniform() * p;
    // The period is cut into 2000 steps, 1 ps each at 2 ns, and the extra 0.5 ps puts the offset
    // in the middle of such a step.
    if (FSvc.FineRound1ps) e = std::floor(e / p * 2000) / 2000 * p + 0.5e-12;
    static const double grid[] = {0, 500e-12, 200e-12, 100e-12, 50e-12, 20e-12, 10e-12, 5e-12, 2e-12};
    if (FSvc.FineInterp >= 1 && FSvc.FineInterp <= 8) {
        const double g = grid[FSvc.FineInterp];
        // A 500 ps grid in a 2 ns period leaves 0, 0.5, 1 and 1.5 ns. If the period is shorter
        // than the grid step, p - g is negative and the final clamp makes it 0.
        e = std::min(std::floor(e / g) * g, p - g);
    } else if (FSvc.FineInterp == 9) {
        // Equal: the parts share the sample period evenly.
        const int k = std::max(1, FK);
        e = std::floor(e / p * k) / k * p;
    }
    return std::clamp(e, 0.0, std::nextafter(p, 0.0));
}

void TSimInstrument::StartSimulatedAcquisition() {
    FStartTime = Now ? Now() : SteadySeconds();
    // Without this hook the service values of the previous run, or the defaults, stay in force.
    if (ReadSettings) ReadSettings(FSvc);
    FOut.Clear();
    FRunning = true;
    FEnding = false;
    FAccumulated = 0;
    FPartDue = false;
    FEmitted = 0;
    FSetsEmitted = 0;
    FPartsDone = 0;
    FSegmentsDone = 0;
    FSegmentTime = 0;
    FSegmentsFinished = false;
    FPeakSecondPending = false;
    FChannelCount = 0;
    for (int ch = 0; ch < 4; ++ch)
        if (FMask & (1u << ch)) FChannels[FChannelCount++] = ch;
    // An empty mask still streams channel 0. The count must not be zero, since QueueSampleSet
    // divides by it.
    if (FChannelCount == 0) FChannels[FChannelCount++] = 0;

    const bool et = FMode == 1;
    FConvPeriod = et ? kEtConverterPeriod : FSamplePeriod;
    FPointsPerPart = FRecLen;
    FPartsWanted = 1;
    if (et) {
        const int k = std::max(1, FK);
        // The record length sent in random equivalent time already counts converter samples of one
        // part. The decoder places a part's first sample the pretrigger count of converter periods
        // before the trigger, so the part carries those samples as well as the record's.
        FPointsPerPart = std::max(FPretrig, 0) + FRecLen + 1;
        // Parts are limited by K and by a budget of 20000 words. One channel with 101 points costs
        // 2 * 101 + 5 = 207, so 96 parts fit; K = 50 lowers that to 50.
        FPartsWanted = std::clamp(std::min(20000 / ((FChannelCount + 1) * FPointsPerPart + 5), k), 1, 1000);
    }
    if (FMode == 2) {
        // Roll mode streams samples only, for as long as the acquisition runs.
        FGss.ReadAllGssHandlers_CalcAllSignalsAndDelays();
        const double t0 = -FPretrig * FConvPeriod;
        for (double& t : FChTime) t = t0;
        return;
    }
    if (FSegmented) return;  // segments are made as they fall due
    StartPart();
}

// Fixes the timing of one part and queues its time blocks. Those words are due at once, while the
// samples of an unsegmented part wait until the clock passes FAccumulated.
void TSimInstrument::StartPart() {
    FGss.ReadAllGssHandlers_CalcAllSignalsAndDelays();
    bool triggered = true;
    const double wait = TriggerWait(triggered);
    // A negative pretrigger count is a delay after the trigger and lengthens the part: -200 with
    // 1000 points lasts 1200 sample periods plus the wait and 1 us.
    const int deficit = FPretrig < 0 ? -FPretrig : 0;
    FPartDuration = (FRecLen + deficit) * FSamplePeriod + wait + 1e-6;
    FAccumulated += FPartDuration;
    FPartDue = false;
    FEmitted = 0;
    FPeakSecondPending = false;

    const double e = DrawOffset();
    FLastE = e;
    FLastTriggered = triggered;
    const double t0 = e - FPretrig * FConvPeriod;
    for (double& t : FChTime) t = t0;
    if (!triggered) {
        // An untriggered part gets a random shift of up to one trigger period, or up to one second
        // when the frequency is practically zero.
        const double f = FGss.TriggerFrequency();
        FGss.AddFreeRunShift(FGss.Random().Uniform() / (f > 1e-6 ? f : 1.0));
    }

    // The offset splits into whole 2 ns steps and a remainder for the interpolator: 7 ns gives v =
    // 3 and r = 1 ns, and the count sent below is 13.
    const long v = static_cast<long>(std::floor(e / kInterpInterval));
    const double r = e - static_cast<double>(v) * kInterpInterval;
    double low = FSvc.InterpLowLvl, high = FSvc.InterpHighLvl;
    // The wandering levels replace the calibrated ones. Time is in days, so the slow setting takes
    // the low level through a cycle in 5 hours, medium in 30 minutes and fast in 5 minutes.
    if (FSvc.ModInterpol > 0) {
        static const double u[] = {0, 1, 10, 60};
        const double now = NowDays ? NowDays() : CalendarDays();
        const double uu = u[std::clamp(FSvc.ModInterpol, 0, 3)];
        low = 15000 + std::nearbyint(2000 * std::sin(2 * kSimPi * 4.8 * uu * now));
        high = 50000 + std::nearbyint(1000 * std::sin(2 * kSimPi * 4.8 * 2.5 * uu * now));
    }
    const uint16_t code = triggered ? InterpolatorCode(r, low, high, FSvc.InterpInversion) : 0xFFFF;
    if (FSegmented) {
        // Segment time is sent in 4 ns ticks as 48 bits, lowest word first: 250000 ticks become
        // 0xD090, 3, 0.
        const auto ticks = static_cast<uint64_t>(std::max(0.0, FSegmentTime / 4e-9));
        FOut.PutPointToBuff(0);
        FOut.PutPointToBuff(0x4E4E);
        FOut.PutPointToBuff(static_cast<uint16_t>(ticks & 0xFFFF));
        FOut.PutPointToBuff(static_cast<uint16_t>((ticks >> 16) & 0xFFFF));
        FOut.PutPointToBuff(static_cast<uint16_t>((ticks >> 32) & 0xFFFF));
    }
    const auto c = static_cast<uint32_t>(v + 10);
    FOut.PutPointToBuff(0);
    FOut.PutPointToBuff(0x1D1D);
    FOut.PutPointToBuff(static_cast<uint16_t>(c & 0xFFFF));
    FOut.PutPointToBuff(static_cast<uint16_t>(c >> 16));
    FOut.PutPointToBuff(code);
}

namespace {
// Also the size of the local volts array, so a batch must not exceed it.
constexpr int kSetsPerBatch = 32;
}  // namespace

void TSimInstrument::QueueSampleSet() {
    const double p = FConvPeriod;
    if (!FPeakOn) {
        // Outside roll mode the due sets go out together, one channel at a time, in the same
        // interleaved order as one set after another. A batch is a small part of a step's time, so that
        // the word that makes it does not cost the step its budget.
        int sets = 1;
        // Roll mode queues one set at a time, because each set falls due separately by the clock.
        if (FMode != 2) {
            const int room = static_cast<int>(FOut.MainRoom()) / FChannelCount;
            sets = std::max(1, std::min({FPointsPerPart - FEmitted, kSetsPerBatch, room}));
        }
        uint16_t* out = FOut.ReserveMain(static_cast<size_t>(sets * FChannelCount));
        double volts[kSetsPerBatch];
        for (int i = 0; i < FChannelCount; ++i) {
            const int ch = FChannels[i];
            const size_t c = static_cast<size_t>(ch);
            FChTime[c] = FGss.GetChannelValues(ch, FChTime[c], p, sets, volts);
            // Each channel fills every FChannelCount-th word, so two channels give a0 b0 a1 b1.
            uint16_t* w = out + i;
            for (int k = 0; k < sets; ++k, w += FChannelCount) *w = SampleCode(ch, volts[k]);
        }
        FOut.FPointPoSignalYess = true;
        FEmitted += sets;
        // NextSimWord counts one set when the queue has run empty, so only the others are added
        // here: 31 for a batch of 32.
        if (sets > 1) FSetsEmitted += static_cast<uint64_t>(sets - 1);
        return;
    }
    if (FPeakSecondPending) {
        for (int i = 0; i < FChannelCount; ++i) FOut.PutPointToBuff(FPeakSecond[static_cast<size_t>(i)]);
        FPeakSecondPending = false;
        FOut.FPointPoSignalYess = true;
        ++FEmitted;
        return;
    }
    // A pair of sets covers two sample periods: the extremes of the sub-samples, earlier one first.
    const double sub = 2 * p / FPeakRatio;
    for (int i = 0; i < FChannelCount; ++i) {
        const int ch = FChannels[i];
        double& t = FChTime[static_cast<size_t>(ch)];
        // These starting values make the first sub-sample both minimum and maximum. Strict
        // comparisons then keep the earliest position of each extreme.
        uint16_t mn = 0xFFFF, mx = 0;
        int at_mn = 0, at_mx = 0;
        for (int j = 0; j < FPeakRatio; ++j) {
            const uint16_t code = SampleCode(ch, FGss.GetChannelValue(ch, true, t + j * sub));
            if (code < mn) mn = code, at_mn = j;
            if (code > mx) mx = code, at_mx = j;
        }
        t += 2 * p;
        const bool minFirst = at_mn <= at_mx;
        FOut.PutPointToBuff(minFirst ? mn : mx);
        // The later extreme waits for the next call, stored by position in the channel list and
        // not by channel number.
        FPeakSecond[static_cast<size_t>(i)] = minFirst ? mx : mn;
    }
    FPeakSecondPending = true;
    FOut.FPointPoSignalYess = true;
    ++FEmitted;
}

void TSimInstrument::NextSegment() {
    // Segments are 0.9 to 1.1 intervals apart.
    FSegmentTime += (0.9 + FGss.Random().Uniform() / 5) * FSvc.SegmInterval;
    StartPart();
    // Two header words, the samples, and two words kept back for the end code. With 1000 points on
    // two channels a segment stores 2002 words and needs 2004 free, so 134 segments fit in the
    // queue of 270001.
    const size_t need = 2 + static_cast<size_t>(FPointsPerPart) * static_cast<size_t>(FChannelCount) + 2;
    if (FOut.SegmentRoom() < need) {
        FSegmentsFinished = true;
        return;
    }
    FOut.PutSegmentPointToBuff(0);
    FOut.PutSegmentPointToBuff(0x5353);
    for (int n = 0; n < FPointsPerPart; ++n)
        for (int i = 0; i < FChannelCount; ++i) {
            const int ch = FChannels[i];
            double& t = FChTime[static_cast<size_t>(ch)];
            FOut.PutSegmentPointToBuff(SampleCode(ch, FGss.GetChannelValue(ch, true, t)));
            t += FConvPeriod;
        }
    ++FSegmentsDone;
    if (FSegmentsDone >= FSegments) FSegmentsFinished = true;
}

bool TSimInstrument::SimWordsDue() {
    if (!FRunning) return false;
    if (FOut.MainNotEmpty()) return true;
    if (FSegmented) return false;
    // Sets are due while fewer have gone out than sample periods have passed: after 10.5 periods,
    // 11 sets.
    if (FMode == 2) return static_cast<double>(FSetsEmitted) < Seconds() / FSamplePeriod;
    if (FPartDue) return true;
    // Once true, this holds until StartPart clears it, so the rest of the part flows without
    // waiting.
    FPartDue = Seconds() > FAccumulated;
    return FPartDue;
}

bool TSimInstrument::SimSegmentWordsDue() {
    if (!FRunning || !FSegmented) return false;
    if (FOut.SegmentsReading()) return FOut.BufNotEmpty();
    if (FOut.MainNotEmpty() || FSegmentsFinished || FFinishRequested) return true;
    // StartPart queues ten main words per segment, so a tenth of the words taken is the number of
    // segments sent. The lower bound avoids a division by zero.
    return static_cast<double>(FOut.WordsSended()) / 10 < Seconds() / std::max(FSvc.SegmInterval, 1e-9);
}

uint16_t TSimInstrument::NextSimWord() {
    if (!FRunning) return 0x1616;
    if (FSegmented) {
        if (!FOut.SegmentsReading() && !FOut.MainNotEmpty()) {
            if (!FSegmentsFinished && !FFinishRequested) NextSegment();
            // A new segment always leaves time blocks in the main queue. If it is still empty,
            // collection is over: the end code closes the segment queue and reading moves there.
            if (!FOut.MainNotEmpty()) {
                FFinishRequested = false;
                FOut.PutFinishSegmentAcqToBuff();
                FOut.SetSegmentsReading(true);
            }
        }
        const uint16_t w = FOut.GetPointFromBuff();
        if (FOut.SegmentsReading() && !FOut.BufNotEmpty()) FRunning = false;
        return w;
    }
    if (!FOut.MainNotEmpty()) {
        // The flag marks that the words just used up were samples; time blocks and end codes are
        // not counted as sets.
        if (FOut.FPointPoSignalYess) {
            ++FSetsEmitted;
            FOut.FPointPoSignalYess = false;
        }
        if (FMode == 2) {
            QueueSampleSet();
        } else if (FEmitted >= FPointsPerPart && !FPeakSecondPending) {
            // No second half of a peak pair is waiting here, so an odd count of 5 points has given
            // 6 sets. Equivalent time goes on with its next part, and otherwise the end code
            // follows.
            bool started = false;
            if (FMode == 1) {
                ++FPartsDone;
                if (FPartsDone < FPartsWanted) {
                    StartPart();
                    started = true;
                }
            }
            if (!started) {
                FOut.PutPointToBuff(0);
                FOut.PutPointToBuff(0x0B0B);
                FEnding = true;
            }
        } else {
            QueueSampleSet();
        }
    }
    const uint16_t w = FOut.GetPointFromBuff();
    // The acquisition is done once its end code has been taken.
    if (FEnding && !FOut.MainNotEmpty()) FRunning = false;
    return w;
}

int TSimInstrument::TakeSimWords(uint16_t* out, int max, bool& afterEscape, bool& runEnds) {
    runEnds = false;
    for (int m = 0; m < max; ++m) {
        if (!SimWordsDue()) return m;
        const uint16_t w = NextSimWord();
        out[m] = w;
        // The old flag is read before it is replaced: after 0 and 0x1D1D the second word ends the
        // run. Any 0 counts as an escape, including the upper half of a small step count.
        runEnds = afterEscape;
        afterEscape = w == 0;
        if (runEnds) return m + 1;
    }
    return max;
}

}  // namespace zs
