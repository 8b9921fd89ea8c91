/*
 * Calibrates the timebase as a phase machine that advances by one acquisition per Step. Start
 * prepares the instrument, and EnterPhase sets up each phase and requests its first acquisition;
 * the phase's handler then asks for another, enters the next phase or fails. A full run calibrates
 * the interpolator, scans the phasing DAC, picks a DAC code and an edge time, brings the clock to
 * that phase, finds the Ch1 threshold and fills the time table with it. Short mode goes from the
 * interpolator straight to the known phase and ends there, or restarts as a full run when the
 * phase is not reached.
 */
#include "calibration/AutocalTimebase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "instrument/Interpolator.h"
#include "signal/SignalTypes.h"
#include "signal/TimeBaseSolver.h"

namespace zs {

namespace {

// EndPercent is the run's total progress when the phase is done. The rows are indexed by the phase
// value, so their order has to follow TAutocalTB_Phase.
struct TTimebasePhaseInfo {
    const char* Text;
    int EndPercent;
};
constexpr TTimebasePhaseInfo kTimebasePhases[] = {
    {"Fine Interpolator Cal..", 15},
    {"Collect full Phasing Info..", 25},
    {"Collect Slopes Info for Selected Phasing DAC..", 33},
    {"Set Best Phase..", 39},
    {"DetectCh1Threshold..", 40},
    {"Fill Time Table..", 100},
    {"Tupo Acq..", 100},
    {"?????????????", 100},
    {"Calibrate OK!", 100},
};
constexpr int kScanSteps = 33;  // DAC steps 0..32
constexpr int kSelected = 33;   // the record of the selected DAC value

// The format must take exactly one double; text beyond 199 characters is cut off.
std::string TimebaseFmt(const char* f, double a) {
    char b[200];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

std::string FmtI(const char* f, int a) {
    char b[200];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

// Accepts commas, semicolons, tabs and blanks as separators. A token that is not wholly a decimal
// number clears ok and ends the reading. Empty text gives an empty list with ok set, so callers
// must check the count as well.
std::vector<long> Integers(const std::string& text, bool& ok) {
    std::string s = text;
    for (char& c : s)
        if (c == ',' || c == ';' || c == '\t') c = ' ';
    std::istringstream in(s);
    std::vector<long> v;
    std::string tok;
    ok = true;
    while (in >> tok) {
        char* end = nullptr;
        const long x = std::strtol(tok.c_str(), &end, 10);
        if (end == tok.c_str() || *end != '\0') {
            ok = false;
            return v;
        }
        v.push_back(x);
    }
    return v;
}

// The time of a value with SI prefix, as the report shows it.
std::string Seconds(double s) {
    // The unit is chosen by magnitude, so negative times read alike: -1e-10 becomes "-100 ps".
    const double a = std::fabs(s);
    if (a >= 1e-3) return TimebaseFmt("%.4g ms", s * 1e3);
    if (a >= 1e-6) return TimebaseFmt("%.4g us", s * 1e6);
    if (a >= 1e-9) return TimebaseFmt("%.4g ns", s * 1e9);
    return TimebaseFmt("%.4g ps", s * 1e12);
}

}  // namespace

std::string AutocalTbPhaseLabel(TAutocalTB_Phase p) {
    return std::string(1, static_cast<char>('A' + p)) + ".   " + kTimebasePhases[p].Text;
}

// A phase covers the span between the previous row's end and its own. Halfway through the row that
// ends at 25, after one that ends at 15, the total is 20. The first phase has no previous row and
// starts at 0.
int AutocalTbProgress(TAutocalTB_Phase p, double step) {
    const double start = p == tactbCalFineInterpolNew ? 0 : kTimebasePhases[p - 1].EndPercent;
    return static_cast<int>(
        std::nearbyint(start + std::clamp(step, 0.0, 100.0) / 100 * (kTimebasePhases[p].EndPercent - start)));
}

void TFullPosStatL::Record(std::optional<double> t, int step) {
    // Set only while still negative, so a code assigned beforehand survives. Step 32 would give
    // 65536 and is held at 65535.
    if (Code < 0) Code = std::min(step * 2048, 65535);
    if (!t) {
        ++Bad;
        return;
    }
    for (TBucket& b : Buckets)
        if (std::fabs(b.Mean - *t) <= 0.25) {
            b.Mean = (b.Mean * b.Count + *t) / (b.Count + 1);
            ++b.Count;
            return;
        }
    if (static_cast<int>(Buckets.size()) < kMaxBuckets) Buckets.push_back({*t, 1});
}

int TFullPosStatL::Total() const {
    int n = Bad;
    for (const TBucket& b : Buckets) n += b.Count;
    return n;
}

// Folds the edge time into one 2 ns period. Adding 28, a multiple of 2, does not change the phase,
// and the second correction handles times below -28. An edge at 2.9 ns folds to 0.9 and falls in
// the middle class; one at -0.1 ns folds to 1.9 and falls in the last.
void TReminderStats::Add(double edgeNs) {
    double r = std::fmod(edgeNs + 28, 2.0);
    if (r < 0) r += 2;
    Classes[r < 0.5 ? 0 : r > 1.5 ? 2 : 1].Add(r);
}

// Finds how far the edges lie from whole nanoseconds, as a value above -0.5 and up to 0.5. Classes
// with less than a fifteenth of the largest count are treated as stray; if all three remain, the
// edges are spread over the whole period and no position can be given.
std::optional<double> CalcTimeCorrectionNs(const TReminderStats& r, std::string& error) {
    std::array<double, 3> n{}, mean{};
    double m = 0;
    for (size_t i = 0; i < 3; ++i) {
        n[i] = static_cast<double>(r.Classes[i].N);
        mean[i] = r.Classes[i].Mean();
        m = std::max(m, n[i]);
    }
    // Past this check the largest class is never dropped, so the divisions below have a nonzero
    // count.
    if (m == 0) {
        error = "Phasing error: no edge was seen.";
        return std::nullopt;
    }
    bool dropped = false;
    for (double& c : n)
        if (c < m / 15) {
            c = 0;
            dropped = true;
        }
    if (!dropped) {
        error = "Phasing error. The phasing signal may be unstable.";
        return std::nullopt;
    }
    double t;
    // With an outer class empty a plain weighted mean is right. With both outer classes filled and
    // the middle one dropped, the edges straddle the fold, so the upper class is moved down by 2
    // ns: equal counts at 0.1 and 1.9 average to 0 and not to 1.
    if (n[0] == 0 || n[2] == 0) {
        t = (mean[0] * n[0] + mean[1] * n[1] + mean[2] * n[2]) / (n[0] + n[1] + n[2]);
    } else {
        t = ((mean[2] - 2) * n[2] + mean[0] * n[0]) / (n[0] + n[2]);
    }
    while (t > 0.5) t -= 1;
    return t;
}

// Numbers the whole nanosecond nearest to the corrected time, modulo 4. With a correction of -0.1,
// an edge at 0.9 ns is class 1 and one at 2.9 ns is class 3. The result is 0 to 3, which leaves 4
// free to mark mixed steps.
int BucketClass(double t, double correction) {
    const long k = static_cast<long>(std::nearbyint(t - correction)) + 28;
    return static_cast<int>(((k % 4) + 4) % 4);
}

// Finds the longest unbroken run of good steps of one class and returns its middle code, as far as
// possible from the unstable codes at either end. A run from 22528 to 53248 gives 37888. Of
// equally long runs the first wins; without a good step the result is empty.
std::optional<TBestDac> ChooseBestDac(const std::vector<TFullPosStatL>& steps) {
    std::optional<TBestDac> best;
    int bestLength = 0;
    int first = -1, last = -1, cls = 4;
    auto close = [&] {
        if (first >= 0 && last - first + 1 > bestLength) {
            bestLength = last - first + 1;
            best = TBestDac{(first + last) / 2, cls};
        }
        first = -1;
    };
    // Limits the search to the scan, since the record of the selected DAC may follow at index 33.
    const size_t n = std::min<size_t>(steps.size(), kScanSteps);
    for (size_t i = 0; i < n; ++i) {
        const TFullPosStatL& s = steps[i];
        const bool good = s.Bad <= 5 && s.Class != 4 && !s.Buckets.empty();
        // The run must be closed before the new step is taken, as a change of class ends one run
        // and starts another on the same step.
        if (!good || (first >= 0 && s.Class != cls)) close();
        if (!good) continue;
        if (first < 0) {
            first = s.Code;
            cls = s.Class;
        }
        last = s.Code;
    }
    // A run that reaches the last step has no later step to close it.
    close();
    return best;
}

TAutocalTBF::TAutocalTBF(IAutocalPort& port, bool autoOk) : P(port), FAutoOK(autoOk) {}

// Has to be called before the interpolator phase ends, because that is where the next phase is
// chosen. The given edge time becomes the target of the phase search.
void TAutocalTBF::SetShortModeIfOK(int phasingDac, double bestPhaseTimeNs) {
    FShortMode = true;
    FBestDac = phasingDac;
    FBestPhaseTimeNs = bestPhaseTimeNs;
}

// FLast has to be set first: the set-up loops, the common scale and the edge check run up to it.
void TAutocalTBF::Start() {
    FLast = std::clamp(P.LastChannel(), 0, 3);
    WindowShow(false);
}

// One scale serves all channels, taken from the largest range so that it spans eight scale units.
double TAutocalTBF::Scale() {
    double r = 0;
    for (int ch = 0; ch <= FLast; ++ch) r = std::max(r, P.ChannelRange(ch));
    return r / 8;
}

// A refused setting does not stop the run. It lowers the result to warnings and adds the reason
// once per distinct text; a failure already recorded is left alone.
void TAutocalTBF::CalParams(uint8_t channels, int sampling, double period, int rec, bool vectors) {
    TCalParams cp;
    cp.Channels = channels;
    cp.Sampling = sampling;
    cp.SamplePeriod = period;
    cp.Scale = Scale();
    cp.RecordLength = rec;
    cp.Vectors = vectors;
    if (!P.SetCalParams(cp) && FResult != arcFailed) {
        FResult = arcWarnings;
        const std::string why = "the timebase did not take the period " + Seconds(period);
        if (FReason.find(why) == std::string::npos) FReason += (FReason.empty() ? "" : "; ") + why;
    }
}

// The command follows the write, so the new code is already in the setting when it is sent.
void TAutocalTBF::SetDac(int code) {
    P.Put("Flash:TB:DacPhasing", std::clamp(code, 0, 65535));
    P.Send("Test:COMNDADC 1");
}

// Prepares the instrument for a first run or a restart, and keeps the DAC code and phase point
// found so that the later phases can fall back on them. Only a first run clears the report, so a
// restart is logged below the attempt that led to it.
void TAutocalTBF::WindowShow(bool restart) {
    FPhasingDAC_BeforeAdjust = static_cast<int>(P.Get("Flash:TB:DacPhasing"));
    FBestPhaseBeforeAdjust = P.Get("Flash:TB:PhasePoint");
    P.Set("Acq:Mode", 0);
    // Without a connection the run parks in the waiting phase; Step then cancels it if the
    // connection is still missing at the next acquisition.
    if (!P.Connected()) {
        EnterPhase(tactbWait);
        return;
    }
    for (const char* s : {"Meas:Display", "Hist:Axis", "Mark:Type", "Eye:Measure", "Mask:TestOn"}) P.Set(s, 0);
    for (int f = 1; f <= 4; ++f) P.Set("F" + std::to_string(f) + ":On", 0);
    // GoodEdge compares the edges of these channels with each other to within 0.35 ns, so they
    // start with the same band and no deskew.
    for (int ch = 0; ch <= FLast; ++ch) {
        P.Set(AutocalChannelWord(ch) + ":Band", 0);
        P.Set(AutocalChannelWord(ch) + ":Deskew", 0);
    }
    P.Set("TB:Delay", 0);
    P.Set("TB:TrigPos", 50);
    P.Set("Trig:Analog:IntClkPeriod", 2e-6);
    P.Set("Trig:Analog:Style", 3);
    P.Set("Trig:HoldoffTime", 1e-6);
    P.Set("Flash:TB:PhasSource", 0);
    // Switches the calibration edge on; the edge, threshold and time-table phases all measure it.
    P.Set("Flash:TB:Phasing", 1);
    if (!restart) FReport.Clear();
    P.InterpolatorStatistics().Restart();
    EnterPhase(tactbCalFineInterpolNew);
}

// Requests one more acquisition within the current phase. A handler that neither calls this nor
// enters a phase leaves the run standing, and one that has entered a phase must return without it,
// as EnterPhase makes its own request.
void TAutocalTBF::Again() {
    P.Send("Test:COMNDADC 1");
    P.RequestAcquisition();
}

// Replaces earlier warnings by the failure and ends the run, so callers have to return straight
// after it.
void TAutocalTBF::Fail(const std::string& reason) {
    FResult = arcFailed;
    FReason = reason;
    FReport.Add("  ### " + reason);
    EnterPhase(tactbFalse);
}

// Discards the bracket of the last table entry but keeps the threshold, which is measured once and
// used for the whole table.
void TAutocalTBF::ResetFront(double width) {
    const double v0 = FFront.V0;
    FFront = {};
    FFront.V0 = v0;
    FFront.Width = width;
}

// Resets the progress, applies the phase's set-up and requests its first acquisition. The two end
// phases return early, so nothing more is requested after them.
void TAutocalTBF::EnterPhase(TAutocalTB_Phase p) {
    FStep = 0;
    FPhase = p;
    P.ShowPhase(AutocalTbPhaseLabel(p), AutocalTbProgress(p, 0));
    const uint8_t all = ModelChannels();
    switch (p) {
        case tactbCalFineInterpolNew:
            CalParams(0x01, csRealTime, 2e-9, 50, true);
            FReport.Add("A. Fine Interp. Histogram:   0 %");
            break;
        case tactbCollectFullPhasingDAC:
            FFullPosStat.assign(kScanSteps + 1, TFullPosStatL{});
            P.Send("Test:COMNDADC 1");
            FStatReminders = {};
            FDacStep = 0;
            FAcqsAtStep = 0;
            SetDac(0);
            CalParams(all, csRandomEt, 2e-10, 500, true);
            FReport.Add("B. Collect slopes info for all steps of phasing DAC:\r\n");
            // An empty row for FullScan to overwrite with its progress; without it ReplaceLast
            // would overwrite the heading.
            FReport.Add("");
            break;
        case tactbCollectSelectedPhasingDAC:
            SetDac(FBestDac);
            // Resizing keeps the scan's records for StatisticsText and makes sure that entry 33
            // exists, also after a run without a scan.
            FFullPosStat.resize(kScanSteps + 1);
            FFullPosStat[kSelected] = TFullPosStatL{};
            // Assigned here because SelectedDac records with step 0, which would otherwise store
            // code 0.
            FFullPosStat[kSelected].Code = FBestDac;
            FSelectedAcqs = 0;
            CalParams(all, csRandomEt, 2e-10, 500, true);
            FReport.Add("C. Collect slope positions for best phasing DAC's code:");
            break;
        case tactbSetBestPhase:
            FReport.Add(FmtI("D. Setting best Phase (Pfasing DAC Value = %d): ",
                             static_cast<int>(P.Get("Flash:TB:DacPhasing"))));
            // The search moves the DAC around this value, so it is saved before the first change.
            FPhasingDAC_BeforeSetBestPhase = static_cast<int>(P.Get("Flash:TB:DacPhasing"));
            P.Send("Test:COMNDADC 1");
            FBestPhaseIteration = 0;
            FBadPhaseCount = 0;
            // A large starting value that the first measured distance replaces.
            FMinDistanceNs = 55555;
            FFindBestPhaseI = 0;
            CalParams(all, csRandomEt, 2e-10, 500, true);
            break;
        case tactbDetectCh1Threshold:
            FEntryAcqs = 0;
            CalParams(all, csRealTime, RealTimeSamplePeriodOfIndex(0), 500, false);
            break;
        case tactbFillTimeTable:
            FReport.Add("\r\nF. Time Table:");
            FTimeTable.StepsCount = 0;
            FEntryAcqs = 0;
            P.Set("Trig:Analog:IntClkPeriod", 0.000125);
            CalParams(all, csRealTime, RealTimeSamplePeriodOfIndex(0), 50, false);
            break;
        case tactbWait: CalParams(0x01, csRealTime, 2e-9, 50, false); break;
        case tactbFalse:
            FResult = arcFailed;
            P.Set(kAutocalResultSetting, FResult);
            P.ShowEnd(false, "CalibrationFailed");
            // A failure also closes the run when no user is there to acknowledge it.
            if (FAutoOK || !P.Interactive()) P.Close(TAutocalEnd::Cancel);
            return;
        case tactbOk:
            // Only an untouched result becomes complete; warnings noted by CalParams stay.
            if (FResult == arcNone) FResult = arcComplete;
            P.Set(kAutocalResultSetting, FResult);
            P.ShowEnd(true, "CalibrationComplete");
            if (FAutoOK) P.Close(TAutocalEnd::Ok);
            return;
    }
    P.RequestAcquisition();
}

// Gives Ch1's edge time in nanoseconds, provided each channel up to FLast shows an edge within
// 0.35 ns of it; 0.90 on Ch1 and 1.30 on Ch3 make a bad acquisition. Good edges are also counted
// in FStatReminders, so it must be called just once per acquisition.
std::optional<double> TAutocalTBF::GoodEdge(const TAutocalAcquisition& acq) {
    const auto t1 = EdgeTimeNs(acq, 0);
    if (!t1) return std::nullopt;
    for (int ch = 1; ch <= FLast; ++ch) {
        const auto t = EdgeTimeNs(acq, ch);
        if (!t || std::fabs(*t - *t1) > 0.35) return std::nullopt;
    }
    FStatReminders.Add(*t1);
    return t1;
}

void TAutocalTBF::Step(const TAutocalAcquisition& acq) {
    if (!P.Connected()) {
        P.Close(TAutocalEnd::Cancel);
        return;
    }
    switch (FPhase) {
        case tactbCalFineInterpolNew: FineInterpolator(); break;
        case tactbCollectFullPhasingDAC: FullScan(acq); break;
        case tactbCollectSelectedPhasingDAC: SelectedDac(acq); break;
        case tactbSetBestPhase: SetBestPhase(acq); break;
        case tactbDetectCh1Threshold: Threshold(acq); break;
        case tactbFillTimeTable: FillTable(acq); break;
        case tactbWait: P.RequestAcquisition(); break;
        case tactbFalse:
        case tactbOk: return;
    }
    // The handler may have changed the phase, so the progress shown is that of the phase now
    // current; after an end phase the final message is left standing.
    if (FPhase != tactbFalse && FPhase != tactbOk)
        P.ShowPhase(AutocalTbPhaseLabel(FPhase), AutocalTbProgress(FPhase, FStep));
}

// Works on the instrument's own histogram and needs no acquired points. It only asks the first
// question; each answer triggers the next, and FineInterpolatorRead finally enters the following
// phase.
void TAutocalTBF::FineInterpolator() {
    P.Send("Run:Interpol:Clearstat");
    AskInterpolatorTest(0);
}

// Runs the test five times by calling itself from each answer. The first four answers are not
// looked at, since only the last one is used for the range of bins.
void TAutocalTBF::AskInterpolatorTest(int run) {
    P.QueryThen("Run:Interpol:StartTest? 20000", [this, run](std::optional<std::string> answer) {
        if (run + 1 < 5) {
            AskInterpolatorTest(run + 1);
            return;
        }
        // The last run's counts and the range of bins it filled.
        bool ok = false;
        const std::vector<long> head = answer ? Integers(*answer, ok) : std::vector<long>{};
        // Accepts the answer only with more than 1000 counts in total and an ordered range of at
        // most 16384 bins, which also bounds the reading that follows.
        if (!ok || head.size() != 4 || head[0] < 0 || head[1] < 0 || head[0] + head[1] <= 1000 || head[2] < 0 ||
            head[3] < head[2] || head[3] - head[2] >= 16384) {
            FineInterpolatorRead(false);
            return;
        }
        FHistFirst = static_cast<int>(head[2]);
        // Both ends belong to the range: bins 3000 to 11750 are 8751 bins.
        FHistCount = static_cast<int>(head[3] - head[2] + 1);
        FHistBins.clear();
        AskHistogramPiece(FHistFirst);
    });
}

// Reads the histogram in pieces of at most 1000 bins, each asked for once the previous one has
// arrived; 8751 bins take nine, the last with 751. A piece with the wrong number of values makes
// the whole reading fail, as later bins would be assigned to wrong codes.
void TAutocalTBF::AskHistogramPiece(int from) {
    const int n = std::min(1000, FHistFirst + FHistCount - from);
    P.QueryThen("Run:Interpol:GetHist? " + std::to_string(from) + " " + std::to_string(n),
                [this, from, n](std::optional<std::string> piece) {
                    bool ok = false;
                    const std::vector<long> v = piece ? Integers(*piece, ok) : std::vector<long>{};
                    if (!piece || !ok || static_cast<int>(v.size()) != n) {
                        FineInterpolatorRead(false);
                        return;
                    }
                    FHistBins.insert(FHistBins.end(), v.begin(), v.end());
                    if (from + n < FHistFirst + FHistCount)
                        AskHistogramPiece(from + n);
                    else
                        FineInterpolatorRead(true);
                });
}

// Passes the histogram to the interpolator statistics as if it came from five signals. When the
// reading fails or the limits are not in order, the stored levels remain unchanged and the run
// continues.
void TAutocalTBF::FineInterpolatorRead(bool ok) {
    bool ready = false;
    if (ok) {
        std::vector<long>& bins = FHistBins;
        const int first = FHistFirst;
        TInterpolAutoAdjust& ia = P.InterpolatorStatistics();
        for (int k = 1; k <= 5; ++k) {
            for (size_t i = 0; i < bins.size(); ++i) {
                // Dividing the remainder by 5, 4, 3, 2 and 1 uses up every count: a bin of 7 is
                // taken as 1, 1, 1, 2 and 2.
                const long take = std::max(0L, bins[i]) / (6 - k);
                bins[i] -= take;
                if (take > 0)
                    ia.AddValue(static_cast<uint16_t>(std::min(65535, (first + static_cast<int>(i)) * 4)),
                                static_cast<int>(std::min(take, 1L << 20)));
            }
            ia.EndOfSignal();
        }
        int part = 0;
        ready = ia.StatisticsReady(part);
        FStep = part;
        if (ready) {
            FZeroValue = ia.LowIPCode();
            FHighValue = ia.HighIPCode();
            // Equal or reversed limits would leave no code range, so they are not written.
            ready = FHighValue > FZeroValue;
        }
    }
    FHistBins.clear();
    if (ready) {
        char line[120];
        std::snprintf(line, sizeof line, "   Fine interpolator OK: Min = %d; Max = %d\r\n", FZeroValue, FHighValue);
        FReport.Add(line);
        P.Put("Flash:TB:Interp:LowLvl", FZeroValue);
        P.Put("Flash:TB:Interp:HighLvl", FHighValue);
    } else {
        FReport.Add("  Interpolator calibration error ");
    }
    EnterPhase(FShortMode ? tactbSetBestPhase : tactbCollectFullPhasingDAC);
}

// Collects kStepAcqs acquisitions at each of the 33 DAC codes, then evaluates them all together.
// The percentages in the report reckon with 15 per step and 33 * 15 = 495 in all, so they have to
// change along with kStepAcqs.
void TAutocalTBF::FullScan(const TAutocalAcquisition& acq) {
    FFullPosStat[static_cast<size_t>(FDacStep)].Record(GoodEdge(acq), FDacStep);
    FStep = std::nearbyint(FDacStep / 33.0 * 100);
    if (++FAcqsAtStep < kStepAcqs) {
        Again();
        return;
    }
    const int bad = FFullPosStat[static_cast<size_t>(FDacStep)].Bad;
    if (FDacStep < kScanSteps - 1) {
        char line[120];
        std::snprintf(line, sizeof line, "     %2.1f %%;       Bad Acquisit. = %2.1f %%", FDacStep / 33.0 * 100,
                      bad / 15.0 * 100);
        FReport.ReplaceLast(line);
        ++FDacStep;
        FAcqsAtStep = 0;
        SetDac(FDacStep * 2048);
        Again();
        return;
    }
    P.EnableStatistics(true);
    int totalBad = 0;
    for (int i = 0; i < kScanSteps; ++i) totalBad += FFullPosStat[static_cast<size_t>(i)].Bad;
    char line[160];
    std::snprintf(line, sizeof line, "\r\n     Total Bad Acquisions = %d (%2.1f) %%", totalBad, totalBad / 495.0 * 100);
    FReport.ReplaceLast(line);
    std::string error;
    // Must come before the classification, which rounds each bucket's time relative to this
    // correction.
    const auto corr = CalcTimeCorrectionNs(FStatReminders, error);
    if (!corr) {
        P.Message(error);
        Fail(error);
        return;
    }
    FCorrection = *corr;
    for (int i = 0; i < kScanSteps; ++i) {
        TFullPosStatL& s = FFullPosStat[static_cast<size_t>(i)];
        s.Class = 4;
        for (size_t b = 0; b < s.Buckets.size(); ++b) {
            const int c = BucketClass(s.Buckets[b].Mean, FCorrection);
            // A step keeps a class only if all its buckets agree. Buckets at 0.9 and 2.9 ns give
            // classes 1 and 3 with a correction of -0.1, so the step counts as mixed; one without
            // buckets stays at 4 too.
            s.Class = b == 0 ? c : (s.Class == c ? c : 4);
            if (s.Class == 4) break;
        }
    }
    const auto best = ChooseBestDac(FFullPosStat);
    if (best) {
        FBestDac = best->Code;
        std::snprintf(line, sizeof line, "   Best value of Phasing DAC = 0x%X (%d)", static_cast<unsigned>(FBestDac),
                      FBestDac);
        FReport.Add(line);
    } else {
        P.Message("There are no a good fragments");
        // Finding no usable run is not a failure: the calibration goes on with the DAC code held
        // before it began.
        FBestDac = FPhasingDAC_BeforeAdjust;
        FReport.Add("   ### Best value of Phasing DAC not detected.");
        std::snprintf(line, sizeof line, "Will be set old value = 0x%X", static_cast<unsigned>(FBestDac));
        FReport.Add(line);
    }
    EnterPhase(tactbCollectSelectedPhasingDAC);
}

// Measures the chosen DAC code more thoroughly and picks the edge time to aim for: the bucket
// nearest to 1 ns among those with more than a tenth of the good acquisitions.
void TAutocalTBF::SelectedDac(const TAutocalAcquisition& acq) {
    const auto t = GoodEdge(acq);
    TFullPosStatL& rec = FFullPosStat[kSelected];
    rec.Record(t, 0);
    FStep = 100;
    if (++FSelectedAcqs < kSelectedAcqs) {
        Again();
        return;
    }
    const int good = kSelectedAcqs - rec.Bad;
    char line[160];
    for (size_t i = 0; i < rec.Buckets.size(); ++i) {
        std::snprintf(line, sizeof line, "     %d. %-5.2f ns (%.2g %%)", static_cast<int>(i), rec.Buckets[i].Mean,
                      good > 0 ? rec.Buckets[i].Count * 100.0 / good : 0.0);
        FReport.Add(line);
    }
    FReport.Add(TimebaseFmt("   Bad measures: %.2g %%\r\n", rec.Bad * 100.0 / kSelectedAcqs));
    int bestIdx = -1;
    for (size_t i = 0; i < rec.Buckets.size(); ++i) {
        // The tenth is an integer division: with 45 good acquisitions a bucket needs at least 5.
        if (rec.Buckets[i].Count <= good / 10) continue;
        if (bestIdx < 0 ||
            std::fabs(rec.Buckets[i].Mean - 1.0) < std::fabs(rec.Buckets[static_cast<size_t>(bestIdx)].Mean - 1.0))
            bestIdx = static_cast<int>(i);
    }
    if (bestIdx >= 0) {
        const auto& b = rec.Buckets[static_cast<size_t>(bestIdx)];
        FBestPhaseTimeNs = b.Mean;
        std::snprintf(line, sizeof line, "   Best position: %d. %-5.2f ns (%.2g %%)\r\n", bestIdx, b.Mean,
                      good > 0 ? b.Count * 100.0 / good : 0.0);
        FReport.Add(line);
    } else {
        FReport.Add("     ### Best Time not Found");
        FBestPhaseTimeNs = FBestPhaseBeforeAdjust;
    }
    const double held = P.Set("Flash:TB:PhasePoint", FBestPhaseTimeNs);
    // Set returns the value the setting really holds, so a difference means that the target was
    // not accepted, and the run cannot go on with another phase than the one stored.
    if (std::fabs(held - FBestPhaseTimeNs) > 1e-4) {
        Fail("the best phase " + TimebaseFmt("%.3f ns", FBestPhaseTimeNs) +
             " lies beyond the limits of Flash:TB:PhasePoint");
        return;
    }
    // If the last acquisition already shows the wanted phase, the search is skipped.
    if (!t || std::fabs(*t - FBestPhaseTimeNs) > 0.35) {
        EnterPhase(tactbSetBestPhase);
    } else {
        FReport.Add("\r\nBest phase has already been installed!");
        EnterPhase(tactbDetectCh1Threshold);
    }
}

// Repeats acquisitions until the edge falls within 0.35 ns of the target, or 0.51 ns in short
// mode. After 22 misses it moves the DAC and tries again, for up to seven further codes.
void TAutocalTBF::SetBestPhase(const TAutocalAcquisition& acq) {
    ++FFindBestPhaseI;
    const auto t = GoodEdge(acq);
    if (t) {
        const double dist = std::fabs(FBestPhaseTimeNs - *t);
        FMinDistanceNs = std::min(FMinDistanceNs, dist);
        if (dist <= (FShortMode ? 0.51 : 0.35)) {
            FReport.AppendToLast(FmtI("\r\n         \u263A setted at %d step!", FFindBestPhaseI));
            FReport.Add(FmtI("Bad Phases Acquisitions = %d ", FBadPhaseCount));
            EnterPhase(FShortMode ? tactbOk : tactbDetectCh1Threshold);
            return;
        }
    } else {
        ++FBadPhaseCount;
    }
    FStep = std::min(100.0, std::nearbyint(FFindBestPhaseI * std::max(1, FBestPhaseIteration) / 21.0 / 7 * 100));
    if (FFindBestPhaseI > 21) {
        if (FBestPhaseIteration < 7) {
            const int k = ++FBestPhaseIteration;
            // The codes alternate around the saved one at growing distance: +2048, -2048, +4096,
            // -4096 and so on up to +8192 at the seventh.
            const int delta = ((k + 1) / 2) * 2048;
            const int dac = std::clamp(FPhasingDAC_BeforeSetBestPhase + (k % 2 ? delta : -delta), 0, 65535);
            SetDac(dac);
            char line[120];
            std::snprintf(line, sizeof line, "   Set Phasing DAC Value = %d (0x%X)", dac, static_cast<unsigned>(dac));
            FReport.Add(line);
            FFindBestPhaseI = 0;
        } else if (FShortMode) {
            FReport.AppendToLast("   ...   not found...");
            FReport.Add(FmtI("Bad Phases Acquisitions = %d ", FBadPhaseCount));
            FReport.Add(FmtI("Min Distance = %d ps\r\nAutocalibration restarted...\r\n",
                             static_cast<int>(std::nearbyint(FMinDistanceNs * 1000))));
            FReport.Add("---------------------------------------\r\n");
            // Cleared before the restart, so that the interpolator phase now leads into the full
            // scan.
            FShortMode = false;
            WindowShow(true);
            return;
        } else {
            Fail("the best phase was not reached at 7 phasing DAC values");
            return;
        }
    }
    Again();
}

// Takes the level before the edge from the first 51 points and the level after it from the last
// 50. A record under 101 points is not evaluated, since the two groups would overlap; it counts as
// one without an edge.
void TAutocalTBF::Threshold(const TAutocalAcquisition& acq) {
    FStep = 100;
    const std::vector<double>& p = acq.Points[0];
    TPointStats lo, hi;
    if (p.size() >= 101) {
        for (size_t i = 0; i < 51; ++i)
            if (p[i] != NoPointValue) lo.Add(p[i]);
        for (size_t i = p.size() - 50; i < p.size(); ++i)
            if (p[i] != NoPointValue) hi.Add(p[i]);
    }
    // A record without the calibration edge gives no threshold.
    if (!lo.N || !hi.N || hi.Mean() - lo.Mean() < 1e-3) {
        if (++FEntryAcqs >= kMaxEntryAcqs) {
            Fail("Ch1 shows no calibration edge for its threshold");
            return;
        }
        Again();
        return;
    }
    // A third of the way up the edge: levels of 0 and 0.4 V give about 0.133 V.
    FFront.V0 = (hi.Mean() + 2 * lo.Mean()) / 3;
    FReport.Add(TimebaseFmt("D. Ch1 Threshold = %.3g V", FFront.V0));
    ResetFront(5e-10);
    EnterPhase(tactbFillTimeTable);
}

// Measures one table entry per sample period. Successive records sample the edge at different
// points, so the bracket around the threshold crossing narrows from one to the next until it is no
// wider than FFront.Width.
void TAutocalTBF::FillTable(const TAutocalAcquisition& acq) {
    const int count = FTimeTable.StepsCount;
    FStep = count * 100.0 / 34;
    const std::vector<double>& p = acq.Points[0];
    const double v0 = FFront.V0;
    // The crossing nearest to the middle point; absent points are skipped.
    const long mid = static_cast<long>(p.size()) / 2;
    // Searches outwards from the middle for a point below the threshold whose next present point
    // is at or above it, so only rising crossings count.
    long found = -1, foundNext = -1;
    for (long d = 0; d < static_cast<long>(p.size()) && found < 0; ++d) {
        for (long i : {mid - d, mid + d}) {
            if (i < 0 || i + 1 >= static_cast<long>(p.size())) continue;
            const double a = p[static_cast<size_t>(i)];
            if (a == NoPointValue || a >= v0) continue;
            long j = i + 1;
            while (j < static_cast<long>(p.size()) && p[static_cast<size_t>(j)] == NoPointValue) ++j;
            if (j < static_cast<long>(p.size()) && p[static_cast<size_t>(j)] >= v0) {
                found = i;
                foundNext = j;
                break;
            }
        }
    }
    if (found >= 0) {
        const double tLo = acq.TimeOf(0, static_cast<size_t>(found)),
                     tHi = acq.TimeOf(0, static_cast<size_t>(foundNext));
        // Each side only moves inwards, and its voltage is stored with it because the
        // interpolation needs the pair.
        if (tLo > FFront.TLo) {
            FFront.TLo = tLo;
            FFront.VLo = p[static_cast<size_t>(found)];
        }
        if (tHi < FFront.THi) {
            FFront.THi = tHi;
            FFront.VHi = p[static_cast<size_t>(foundNext)];
        }
    }
    if (found < 0 || FFront.THi - FFront.TLo > FFront.Width) {
        if (++FEntryAcqs >= kMaxEntryAcqs) {
            Fail("the edge of time-table entry " + std::to_string(count) + " was not bracketed within " +
                 std::to_string(kMaxEntryAcqs) + " acquisitions");
            return;
        }
        Again();
        return;
    }
    const double dv = FFront.VHi - FFront.VLo;
    // Interpolates linearly: 0.10 V at 0.8 ns and 0.16 V at 1.0 ns cross a threshold of 0.13 V at
    // 0.9 ns. With no voltage difference the middle of the bracket is used, which avoids a
    // division by zero.
    const double crossing = std::fabs(dv) > 1e-15 ? FFront.TLo + (v0 - FFront.VLo) / dv * (FFront.THi - FFront.TLo)
                                                  : (FFront.TLo + FFront.THi) / 2;
    const double period = RealTimeSamplePeriodOfIndex(count);
    // The edge is expected 1 ns after the trigger and the entry is the deviation from that: a
    // crossing at 0.9 ns is stored as -100 ps.
    const double entry = crossing - 1e-9;
    FTimeTable.TimTbl[static_cast<size_t>(count)] = entry;
    char line[200];
    std::snprintf(line, sizeof line, "   %s/pnt: Time @ Slope = %s (%.3g pnt)", Seconds(period).c_str(),
                  Seconds(entry).c_str(), entry / period);
    FReport.Add(line);
    FTimeTable.StepsCount = count + 1;
    if (FTimeTable.StepsCount >= kTableEntries) {
        FReport.Add("  --------------------------------------- ");
        FReport.Add("  Calibration COMPLETE!");
        EnterPhase(tactbOk);
        return;
    }
    const double next = RealTimeSamplePeriodOfIndex(FTimeTable.StepsCount);
    // The permitted width grows with the period once a 25th of it exceeds 0.5 ns; a period of 100
    // ns allows 4 ns.
    ResetFront(std::max(5e-10, next / 25));
    FEntryAcqs = 0;
    CalParams(ModelChannels(), csRealTime, next, 50, false);
    P.DestroySignalLayers();
    Again();
}

// Lists the scan only, not the record of the selected DAC, and before a scan it gives just the
// correction. A step with 15 bad acquisitions has no edge times, so its line ends after the
// percentage.
std::string TAutocalTBF::StatisticsText() const {
    std::string s = TimebaseFmt("Time Correction = %.3f ns\r\n", FCorrection);
    for (int i = 0; i < kScanSteps && i < static_cast<int>(FFullPosStat.size()); ++i) {
        const TFullPosStatL& r = FFullPosStat[static_cast<size_t>(i)];
        char line[120];
        std::snprintf(line, sizeof line, "%.3d. %.4X (%.5d) Bad=%3.0f %% ", i,
                      static_cast<unsigned>(std::max(0, r.Code)), std::max(0, r.Code), r.Bad / 15.0 * 100);
        s += line;
        if (r.Bad < 15) {
            s += (r.Class == 4 ? std::string("##Mixed") : "Class " + std::to_string(r.Class)) + ": ";
            for (size_t b = 0; b < r.Buckets.size(); ++b) {
                std::snprintf(line, sizeof line, "%4.1f ns (%3.0f %%)", r.Buckets[b].Mean,
                              r.Buckets[b].Count / 15.0 * 100);
                s += (b ? ", " : "") + std::string(line);
            }
        }
        s += "\r\n";
    }
    return s;
}

}  // namespace zs
