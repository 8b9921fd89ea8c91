/*
 * Calibrates the vertical channels band by band and then the trigger, as a state machine in which
 * EnterPhase prepares a phase and requests an acquisition, and Step hands the finished one to that
 * phase's handler. Gain, branch gains, zero, offset and branch offsets run in this order for a
 * band and start again for the next band; the comparator and trigger phases follow once. Handlers
 * share the statistics, the per-channel done flags and a snapshot of the settings that is updated
 * as corrections are accepted. Fail switches to the error phase itself, so a handler has to return
 * straight after it.
 */
#include "calibration/AutocalChannels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zs {

namespace {

// Gain ratios of one coarse and one fine step. A coarse step equals about 43.5 fine ones, the
// ratio of their logarithms.
constexpr double kCoarseStep = 1.122482033;
constexpr double kFineStep = 1.002657619;
// Indexed by the branch gain pass, which runs from 1 to 3: later passes average more readings.
constexpr int kPassLength[] = {0, 5, 20, 30};
// The search range of the trigger zero code, 3200 codes either side of 32768.
constexpr int kTrigZeroMin = 29568, kTrigZeroMax = 35968;

// Steps is the nominal step count that scales the progress and does not limit a phase; EndPercent
// is the position within one band's run at which the phase ends.
struct TPhaseInfo {
    const char* Text;
    int Steps;
    int EndPercent;
};
// Indexed by the phase value, so the order has to follow the enum. A phase starts at the
// EndPercent of the entry before it.
constexpr TPhaseInfo kPhases[] = {
    {"Detect input signals...", 10, 5}, {"Calibre Gain...", 4, 15},         {"Calibre Branch Gains...", 3, 40},
    {"Calibre Offset Zero...", 3, 45},  {"Calibre Offset...", 3, 50},       {"Calibre Branch Offsets...", 1, 75},
    {"Change Bandwidth!", 1, 75},       {"Check Comparator Output", 1, 80}, {"Calibre Trigger Zero...", 1, 85},
    {"Calibre Trigger Gain...", 1, 90}, {"?????????????", 1, 100},          {"Tupo Acq...", 1, 100},
    {"Calibrate OK!", 1, 100},
};

std::string ChannelsFmt(const char* f, double a) {
    char b[160];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

std::string AutocalCh(int ch) { return AutocalChannelWord(ch); }
std::string CalVolt(int ch) { return "SHADOW:" + AutocalCh(ch) + ":CalVolt"; }
std::string TrigKey(int ch, const std::string& name) {
    return "Flash:Vertical:" + AutocalCh(ch) + ":TrigLevel:" + name;
}

}  // namespace

std::string AutocalChsPhaseLabel(TAutocalChs_Phase p) {
    return std::string(1, static_cast<char>('A' + p)) + ".   " + kPhases[p].Text;
}

// A band fills one third of the bar, and steps beyond the nominal count are held at the phase's
// end. Gain runs from 5 to 15 %, so step 2 of 4 in band 1 is at 10 %, shown as (0.1 + 1) / 3 = 37
// %.
int AutocalChsProgress(TAutocalChs_Phase p, int step, int band) {
    const double start = p == tacchDetectSignals ? 0 : kPhases[p - 1].EndPercent;
    const double part = std::nearbyint(std::min(1.0, static_cast<double>(step) / kPhases[p].Steps) * 100) / 100;
    const double position = start + part * (kPhases[p].EndPercent - start);
    return static_cast<int>(std::nearbyint((position / 100 + band) / 3 * 100));
}

// Works in fine steps, where 63 - adcRef is the present fine gain and log(g) the excess to take
// off. With g = 1.1, coarse 3 and reference 33 this gives 30 - 35.9 = -5.9; one coarse step down
// adds 43.5, so the result is coarse 2 and reference 63 - 38 = 25.
TGainCorrection CorrectGain(double g, int adcGain, int adcRef) {
    const double b = std::log(kCoarseStep) / std::log(kFineStep);
    int G = adcGain;
    double l = 63 - adcRef;
    // Keeps the logarithm away from a zero or negative gain; Ok is then false whatever the codes
    // are.
    l = g <= 0 ? 0 : l - std::log(g) / std::log(kFineStep);
    // The threshold of 50 lies above the 43.5 of a coarse step, so this loop cannot push l below 0
    // and set off the next one.
    while (l > 50 && G < 6) {
        ++G;
        l -= b;
    }
    while (l < 0) {
        if (G <= 0) break;
        l += b;
        --G;
    }
    TGainCorrection r;
    r.AdcGain = G;
    r.AdcRef = 63 - static_cast<int>(std::nearbyint(l));
    // Also false when the coarse steps ran out with the fine value still outside 0 .. 63.
    r.Ok = g > 0 && r.AdcRef >= 0 && r.AdcRef <= 63;
    return r;
}

// One secant step towards a mean of 0, with the slope in codes per volt and the change a multiple
// of 16. Code 32768, slope 40000 and mean 0.002 V give a change of 80, so 32688.
int ZeroCorrectionStep(int code, double slope, double mean) {
    return code - static_cast<int>(RoundAway(slope * mean / 16)) * 16;
}

TAutocalChs::TAutocalChs(IAutocalPort& port, bool autoClose, bool ignoreOffset)
    : P(port), FAutoClose(autoClose), FIgnoreOffset(ignoreOffset) {}

// Reads channels up to FLast, which has to be set before. The values are more than a backup: Gain
// and Offset start from them and write accepted corrections back.
void TAutocalChs::TakeSnapshot() {
    FSnap.CalVoltage = P.Get("Flash:Calibrat:CalVoltage");
    for (int ch = 0; ch <= FLast; ++ch)
        for (int b = 0; b < 3; ++b) {
            const auto c = static_cast<size_t>(ch), bb = static_cast<size_t>(b);
            FSnap.AdcGain[c][bb] = static_cast<int>(P.Get(VerticalBandKey(ch, b, "AdcGain")));
            FSnap.AdcRef[c][bb] = static_cast<int>(P.Get(VerticalBandKey(ch, b, "AdcRef")));
            FSnap.OffstZero[c][bb] = static_cast<int>(P.Get(VerticalBandKey(ch, b, "OffstZero")));
            FSnap.OffstGain[c][bb] = P.Get(VerticalBandKey(ch, b, "OffstGain"));
        }
}

void TAutocalChs::Start() {
    FLast = std::clamp(P.LastChannel(), 0, 3);
    FReport.Clear();
    if (!P.Connected()) {
        EnterPhase(tacchWait);
        return;
    }
    TakeSnapshot();
    P.Set("Trig:Analog:Style", 3);  // IntClock
    P.Set("Trig:Analog:IntClkPeriod", 1e-5);
    double maxRange = 0;
    for (int ch = 0; ch <= FLast; ++ch) maxRange = std::max(maxRange, P.ChannelRange(ch));
    TCalParams cp;
    // One bit per channel up to FLast: 3 gives binary 1111.
    cp.Channels = static_cast<uint8_t>((1u << (FLast + 1)) - 1);
    cp.Scale = maxRange / 8;
    cp.RecordLength = 20000;
    // SetUp does not set these parameters again for the signal detection, so the ones given here
    // are in force while it runs.
    if (!P.SetCalParams(cp)) Warn("the timebase did not take the calibration's record length or period");
    P.Set("Acq:Mode", 0);
    EnterPhase(tacchDetectSignals);
}

void TAutocalChs::ClearStats() {
    for (auto& s : FStats) s.Clear();
}

void TAutocalChs::Accumulate(const TAutocalAcquisition& acq) {
    for (int ch = 0; ch <= FLast; ++ch) FStats[static_cast<size_t>(ch)].AddPoints(acq.Points[static_cast<size_t>(ch)]);
}

void TAutocalChs::SetBands() {
    for (int ch = 0; ch <= FLast; ++ch)
        if (Calibrated(ch)) P.Set(AutocalCh(ch) + ":Band", FBand);
}

void TAutocalChs::CalVoltages(double v) {
    for (int ch = 0; ch <= FLast; ++ch) P.Set(CalVolt(ch), v);
}

// Volts for a number of divisions, taken from the first channel of the pair because a pair shares
// one offset parameter. If the instrument ends before channel index 2, the last channel stands in.
double TAutocalChs::Div(int ch, double divs) { return P.ChannelRange(ch < 2 ? 0 : std::min(2, FLast)) / 8 * divs; }

void TAutocalChs::Again() { P.RequestAcquisition(); }

// The run goes on after a warning. An earlier failure is not downgraded, and reasons are joined
// instead of replaced.
void TAutocalChs::Warn(const std::string& reason) {
    if (FResult != arcFailed) FResult = arcWarnings;
    FReason += (FReason.empty() ? "" : "; ") + reason;
    FReport.Add("  ### " + reason);
}

// Enters the error phase, which stores the result and requests no acquisition.
void TAutocalChs::Fail(const std::string& reason) {
    FResult = arcFailed;
    FReason = reason;
    FReport.Add("  ### " + reason);
    EnterPhase(tacchError);
}

// On false the error phase has already been entered, so the caller just returns. The tolerance is
// absolute up to 1 and relative above.
bool TAutocalChs::SetChecked(const std::string& key, double value) {
    const double held = P.Set(key, value);
    if (std::fabs(held - value) <= 1e-4 * std::max(1.0, std::fabs(value))) return true;
    Fail(key + " cannot take " + ChannelsFmt("%g", value) + ": the correction lies beyond the setting's limits");
    return false;
}

// Looks upwards from the current band for one that a channel in use has, and gives -1 when the
// bands are done.
int TAutocalChs::NextBand() const {
    for (int b = FBand + 1; b <= 2; ++b)
        if (P.ChannelsWithBand(b) & ((1u << (FLast + 1)) - 1)) return b;
    return -1;
}

void TAutocalChs::EnterPhase(TAutocalChs_Phase p) {
    ClearStats();
    FStep = 0;
    // Set before SetUp, because SetUp can fail and move on to the error phase.
    FPhase = p;
    P.ShowPhase(AutocalChsPhaseLabel(p), AutocalChsProgress(p, 0, FBand));
    SetUp(p);
    // If SetUp changed the phase, the nested call has dealt with it, and a request here would feed
    // an acquisition to a finished run.
    if (FPhase == p && p != tacchOk && p != tacchError) Again();
}

// Brings the instrument to the state in which the phase's first acquisition is to be taken.
// Refused acquisition parameters are a warning, a refused zero code is a failure.
void TAutocalChs::SetUp(TAutocalChs_Phase p) {
    const std::string bw = " (" + AutocalBandWord(FBand) + " BW):";
    double maxRange = 0;
    for (int ch = 0; ch <= FLast; ++ch) maxRange = std::max(maxRange, P.ChannelRange(ch));
    TCalParams cp;
    cp.Channels = static_cast<uint8_t>((1u << (FLast + 1)) - 1);
    auto calParams = [&](double ofs12, double ofs34, double scale, int rec, bool vectors = true) {
        cp.OffsetCh12 = ofs12;
        cp.OffsetCh34 = ofs34;
        cp.Scale = scale;
        cp.RecordLength = rec;
        cp.Vectors = vectors;
        if (!P.SetCalParams(cp)) Warn("the timebase did not take the calibration's record length or period");
    };
    // The flags are per phase: a channel that passed the gain still has to pass the zero and the
    // offset.
    FDone.fill(false);
    const double V = FSnap.CalVoltage;
    switch (p) {
        case tacchDetectSignals:
            FReport.Add("A. Detect input signals:");
            FBand = 0;
            FChsSet = P.ChannelsWithBand(0);
            break;
        case tacchGain:
            FReport.Add("\r\nB. Calibre Gain (" + AutocalBandWord(FBand) + " BW):");
            SetBands();
            for (int ch = 0; ch <= FLast; ++ch)
                if (Calibrated(ch))
                    for (int br = 0; br < 8; ++br) {
                        // Clears the old branch corrections. The branch phases add to the held
                        // values, so in this band they build up from 0.
                        P.Set(BranchKey(ch, FBand, br, "Gain"), 0);
                        P.Set(BranchKey(ch, FBand, br, "Offset"), 0);
                    }
            // Gain measures in pairs, and the first half of a pair expects 0 V on the input.
            CalVoltages(0);
            calParams(0, 0, 0.05, 50000);
            break;
        case tacchBranchGains:
            FReport.Add("\r\nC. Calibre Branch Gains" + bw);
            for (auto& c : FBrLo)
                for (auto& s : c) s.Clear();
            for (auto& c : FBrHi)
                for (auto& s : c) s.Clear();
            SetBands();
            CalVoltages(0);
            FPolarityPositive = false;
            FBranchGainPass = 1;
            P.Send("Test:ComndADC 11");
            // The first half of a pass uses the positive offset and fills FBrLo; BranchGains
            // switches to the negative one for FBrHi.
            calParams(Div(0, 3.75), Div(2, 3.75), maxRange / 8, 4000);
            break;
        case tacchZero:
            FReport.Add("\r\nD. Calibre Zero" + bw);
            SetBands();
            CalVoltages(0);
            for (int ch = 0; ch <= FLast; ++ch) {
                if (!Calibrated(ch)) continue;
                const auto c = static_cast<size_t>(ch);
                const int snap = FSnap.OffstZero[c][static_cast<size_t>(FBand)];
                // Rounds to the nearest multiple of 16: 32775 becomes 32768 and 32776 becomes
                // 32784.
                FZeroCodes[c][0] = ((snap + 8) / 16) * 16;
                // The second code is a trial for finding the slope. It lies 1600 codes towards the
                // middle of the range, away from the nearer limit.
                FZeroCodes[c][1] = snap < 32760 ? FZeroCodes[c][0] + 1600 : FZeroCodes[c][0] - 1600;
                FZeroCodes[c][2] = FZeroCodes[c][0];
                FZeroSlope[c] = 0;
                if (!SetChecked(VerticalBandKey(ch, FBand, "OffstZero"), FZeroCodes[c][0])) return;
            }
            calParams(0, 0, maxRange / 8, 50000);
            break;
        case tacchOffset:
            FReport.Add("\r\nE. Calibre Offset" + bw);
            SetBands();
            CalVoltages(V);
            // Input and offset both stand at the calibration voltage; the formula in Offset
            // depends on this.
            calParams(V, V, 0.05, 50000);
            break;
        case tacchBranchOffsets:
            FReport.Add("\r\nF. Calibre Branch Offsets" + bw);
            for (auto& c : FBrLo)
                for (auto& s : c) s.Clear();
            SetBands();
            CalVoltages(0);
            P.Send("Test:ComndADC 11");
            calParams(0, 0, 0.05, 4000);
            break;
        case tacchTrigComparatCheck:
            FReport.Add("\r\nH. Check Trigger Comparator Output");
            CalVoltages(0);
            // CheckComparator needs no points, yet the phase still gets an acquisition, since that
            // is what makes Step call it. The two trigger phases are started the same way.
            P.Send("Trig:Hf:Chkcomparat On");
            break;
        case tacchTriggerZero: FReport.Add("\r\nI. Calibrate Trigger Zero"); break;
        case tacchTriggerOffset: FReport.Add("\r\nJ. Calibrate Trigger Offset"); break;
        case tacchWait: calParams(0, 0, 0.02, 500, false); break;
        case tacchOk:
            calParams(0, 0, 0.02, 20000, false);
            // Comes after the parameters, so a warning raised by them is not overwritten by
            // arcComplete.
            if (FResult == arcNone) FResult = arcComplete;
            P.Set(kAutocalResultSetting, FResult);
            P.ShowEnd(true, "CalibrationComplete");
            if (FAutoClose) P.Close(TAutocalEnd::Ok);
            break;
        case tacchError:
            FResult = arcFailed;
            P.Set(kAutocalResultSetting, FResult);
            // Takes the calibrator back to 0 V wherever the run stopped.
            CalVoltages(0);
            P.ShowEnd(false, "CalibrationFailed");
            if (FAutoClose || !P.Interactive()) P.Close(TAutocalEnd::Cancel);
            break;
        case tacchChangeBW: break;
    }
}

void TAutocalChs::Step(const TAutocalAcquisition& acq) {
    if (!P.Connected()) {
        P.Close(TAutocalEnd::Cancel);
        return;
    }
    switch (FPhase) {
        case tacchDetectSignals: DetectSignals(acq); break;
        case tacchGain: Gain(acq); break;
        case tacchBranchGains: BranchGains(); break;
        case tacchZero: Zero(acq); break;
        case tacchOffset: Offset(acq); break;
        case tacchBranchOffsets: BranchOffsets(); break;
        case tacchTrigComparatCheck: CheckComparator(); break;
        case tacchTriggerZero: TriggerZero(); break;
        case tacchTriggerOffset: TriggerGain(); break;
        case tacchWait: Again(); break;
        case tacchChangeBW:
        case tacchError:
        case tacchOk: break;
    }
    // A handler may have changed the phase, so this shows the new one, with the step count it has
    // reached.
    if (FPhase != tacchOk && FPhase != tacchError)
        P.ShowPhase(AutocalChsPhaseLabel(FPhase), AutocalChsProgress(FPhase, FStep, FBand));
}

void TAutocalChs::DetectSignals(const TAutocalAcquisition& acq) {
    ++FStep;
    Accumulate(acq);
    // At 20000 points a record this takes ten acquisitions, the nominal step count of the phase.
    if (FStats[0].N < 200000) {
        Again();
        return;
    }
    std::vector<int> dirty;
    for (int ch = 0; ch <= FLast; ++ch) {
        // The limits apply to the voltage before attenuation: with a factor of 10 a mean of 0.2
        // counts as 0.02 and passes. The lower bound avoids a division by zero.
        const double a = std::max(P.Attenuation(ch), 1e-12);
        const TPointStats& s = FStats[static_cast<size_t>(ch)];
        if (!(std::fabs(s.Mean()) / a <= 0.03 && s.Deviation() / a <= 0.006)) dirty.push_back(ch);
    }
    if (dirty.empty()) {
        FReport.AppendToLast("  ... Pass!");
    } else {
        std::string names;
        for (int ch : dirty) names += (names.empty() ? "" : ", ") + AutocalCh(ch);
        const std::string found = P.Text("YouDidntRemoveSignal") +
                                  P.Text(dirty.size() == 1 ? "FromTheChannel" : "sFromChannels") + names +
                                  "\r\nor your vertical channel(s) are seriously discalibrated!";
        if (!P.Interactive()) {
            // Nobody can confirm: calibrating against a signal would store wrong values.
            P.Message(found);
            FResult = arcFailed;
            FReason = "a signal on the inputs (" + names + ")";
            FReport.Add("  ### " + FReason);
            P.Set(kAutocalResultSetting, FResult);
            P.Close(TAutocalEnd::Cancel);
            return;
        }
        // Answer 1 is "Calibrate Anyway"; FIgnoreOffset takes it without asking.
        int answer = 1;
        if (!FIgnoreOffset)
            answer = P.Ask("Channels Calibration", found + "\r\r\nDo you want to calibrate the channels anyway?",
                           {"Cancel", "Calibrate Anyway"}, 0);
        if (answer != 1) {
            P.Close(TAutocalEnd::Cancel);
            return;
        }
        FReport.AppendToLast("   ... ignored.");
    }
    FBand = 0;
    FChsSet = P.ChannelsWithBand(0);
    EnterPhase(tacchGain);
}

void TAutocalChs::Gain(const TAutocalAcquisition& acq) {
    Accumulate(acq);
    const double V = FSnap.CalVoltage;
    // Even steps hold the reading at 0 V, odd steps the one at the calibration voltage. Their
    // difference drops a constant zero error out of the gain, so the gain can be corrected before
    // the zero.
    if (FStep % 2 == 0) {
        for (int ch = 0; ch <= FLast; ++ch)
            FGainPoints[static_cast<size_t>(ch)][0] = FStats[static_cast<size_t>(ch)].Mean();
        ClearStats();
        ++FStep;
        CalVoltages(V);
        Again();
        return;
    }
    bool allGood = true;
    for (int ch = 0; ch <= FLast; ++ch) {
        if (!Calibrated(ch) || FDone[static_cast<size_t>(ch)]) continue;
        const auto c = static_cast<size_t>(ch), b = static_cast<size_t>(FBand);
        FGainPoints[c][1] = FStats[c].Mean();
        const double g = (FGainPoints[c][1] - FGainPoints[c][0]) / V;
        // A fine step is about 0.27 %, so rounding to the nearest leaves at most about 0.13 %,
        // well inside this limit.
        if (std::fabs(g - 1) <= 0.003) {
            FDone[c] = true;
            FReport.Add("     " + AutocalCh(ch) + ": Gain Pass!!!");
            continue;
        }
        allGood = false;
        const TGainCorrection r = CorrectGain(g, FSnap.AdcGain[c][b], FSnap.AdcRef[c][b]);
        char line[200];
        std::snprintf(line, sizeof line, "     %s: Gain = %.3f; OLD: dB = %d, fine = %d;  NEW: dB = %d, fine = %d",
                      AutocalCh(ch).c_str(), g, FSnap.AdcGain[c][b], 63 - FSnap.AdcRef[c][b], r.AdcGain, 63 - r.AdcRef);
        FReport.Add(line);
        // The tests run in order, so the reference is not written once the coarse gain has been
        // refused.
        const bool taken = r.Ok && P.Set(VerticalBandKey(ch, FBand, "AdcGain"), r.AdcGain) == r.AdcGain &&
                           P.Set(VerticalBandKey(ch, FBand, "AdcRef"), r.AdcRef) == r.AdcRef;
        if (!taken) {
            FReport.Add(AutocalCh(ch) + ": Impossible to set Gain");
            FReport.Add(
                "\r\n!!! It is impossible to establish the correct amplification\r\n"
                "       because his adjustment lies at the limit!");
            FReport.Add("\r\nMake sure that the \"True Voltage\" value = " + ChannelsFmt("%.3f V", V) +
                        "\r\n   corresponds to the real voltage of the calibrators.");
            Fail("the gain of " + AutocalCh(ch) + " cannot be corrected: its adjustment lies at the limit");
            return;
        }
        // The next pair is measured with these codes in force, so its correction has to start from
        // them.
        FSnap.AdcGain[c][b] = r.AdcGain;
        FSnap.AdcRef[c][b] = r.AdcRef;
    }
    if (allGood) {
        EnterPhase(tacchBranchGains);
        return;
    }
    // FStep counts half pairs: at step 1 the first pair is complete, at step 3 the second.
    if (FStep / 2 + 1 >= kMaxGainPairs) {
        Fail("the gain did not settle within " + std::to_string(kMaxGainPairs) + " measurements");
        return;
    }
    ClearStats();
    ++FStep;
    CalVoltages(0);
    Again();
}

// Adds one reading per branch to the low or the high set. An absent or unreadable answer ends the
// run, so false means the error phase is already entered.
bool TAutocalChs::ReadBranches(bool hi) {
    for (int ch = 0; ch <= FLast; ++ch) {
        if (!Calibrated(ch)) continue;
        const auto answer = P.Query("TEST:OTHER:DEBUGINF? " + std::to_string(11 + ch));
        std::string error = "no branch report of " + AutocalCh(ch);
        const auto v = answer ? ParseDebugInfo(*answer, ch, error) : std::nullopt;
        if (!v) {
            Fail(error);
            return false;
        }
        auto& set = hi ? FBrHi[static_cast<size_t>(ch)] : FBrLo[static_cast<size_t>(ch)];
        for (size_t j = 0; j < 8; ++j) set[j].Add((*v)[j]);
    }
    return true;
}

// Three passes, each measuring the branches near both ends of the screen, 7.5 divisions apart, and
// then bringing their spans to the channel's average. A pass starts from the corrected gains, so
// its corrections add up with the earlier ones.
void TAutocalChs::BranchGains() {
    if (!ReadBranches(FPolarityPositive)) return;
    // The reading just taken belongs to the current half, so it is stored before the half is
    // closed.
    if (FStep == kPassLength[FBranchGainPass]) {
        TCalParams cp;
        cp.Channels = static_cast<uint8_t>((1u << (FLast + 1)) - 1);
        double maxRange = 0;
        for (int ch = 0; ch <= FLast; ++ch) maxRange = std::max(maxRange, P.ChannelRange(ch));
        // Same scale and record length as in SetUp, so both halves are taken alike and differ in
        // the offset.
        cp.Scale = maxRange / 8;
        cp.RecordLength = 4000;
        if (!FPolarityPositive) {
            cp.OffsetCh12 = -Div(0, 3.75);
            cp.OffsetCh34 = -Div(2, 3.75);
            if (!P.SetCalParams(cp)) Warn("the timebase did not take the calibration's record length or period");
            FPolarityPositive = true;
            FStep = 0;
        } else {
            int maxCorr = 0;
            for (int ch = 0; ch <= FLast; ++ch) {
                if (!Calibrated(ch)) continue;
                const auto c = static_cast<size_t>(ch);
                std::array<double, 8> d{};
                double avg = 0;
                for (size_t j = 0; j < 8; ++j) {
                    d[j] = FBrHi[c][j].Mean() - FBrLo[c][j].Mean();
                    avg += d[j] / 8;
                }
                for (int j = 0; j < 8; ++j) {
                    if (std::fabs(d[static_cast<size_t>(j)]) < 1e-9) {
                        Fail("branch " + std::to_string(j + 1) + " of " + AutocalCh(ch) +
                             " does not respond to the input");
                        return;
                    }
                    // An average span of 240 and a branch of 239 give (240 / 239 - 1) * 8192 = 34
                    // steps.
                    const int corr = static_cast<int>(std::nearbyint((avg / d[static_cast<size_t>(j)] - 1) * 8192));
                    maxCorr = std::max(maxCorr, std::abs(corr));
                    const std::string key = BranchKey(ch, FBand, j, "Gain");
                    if (!SetChecked(key, P.Get(key) + corr)) return;
                }
            }
            char line[120];
            std::snprintf(line, sizeof line, "     Branch Gains %d pass. Max Deviadion %d steps was corrected",
                          FBranchGainPass, maxCorr);
            FReport.Add(line);
            if (FBranchGainPass >= 3) {
                FReport.Add("     Branch Gains Pass!!!");
                // Follows the command with 11 that SetUp sent for this phase; BranchOffsets ends
                // its own readings in the same way.
                P.Send("Test:ComndADC 10");
                EnterPhase(tacchZero);
                return;
            }
            cp.OffsetCh12 = Div(0, 3.75);
            cp.OffsetCh34 = Div(2, 3.75);
            if (!P.SetCalParams(cp)) Warn("the timebase did not take the calibration's record length or period");
            ++FBranchGainPass;
            FPolarityPositive = false;
            FStep = 0;
            // Readings taken with the old gains would spoil the next pass.
            for (auto& c : FBrLo)
                for (auto& s : c) s.Clear();
            for (auto& c : FBrHi)
                for (auto& s : c) s.Clear();
        }
    }
    // Also reached after a change of half or pass, so those continue from step 1, not 0.
    ++FStep;
    Again();
}

// A secant search: step 0 measures the starting code, step 1 the trial code, and later steps the
// codes computed from the slope between them. Channels within 0.5 mV drop out and keep their code
// while the others go on.
void TAutocalChs::Zero(const TAutocalAcquisition& acq) {
    Accumulate(acq);
    bool all = true;
    for (int ch = 0; ch <= FLast; ++ch) {
        const auto c = static_cast<size_t>(ch);
        if (!Calibrated(ch) || FDone[c]) continue;
        const double mean = FStats[c].Mean();
        const bool ok = std::fabs(mean) < 5e-4;
        // Step 1 measures the trial code, so its deviation is not reported.
        if (FStep != 1) {
            char line[120];
            std::snprintf(line, sizeof line, "dev. %5.1f mV,  DAC = %X", mean * 1e3,
                          static_cast<unsigned>(FZeroCodes[c][2]));
            FReport.Add("     " + AutocalCh(ch) + " Offset Zero: " + line +
                        (ok ? "        Pass!" : "       ### Error"));
        }
        if (ok)
            FDone[c] = true;
        else
            all = false;
    }
    if (all) {
        EnterPhase(tacchOffset);
        return;
    }
    if (FStep + 1 >= kMaxZeroSteps) {
        Fail("the offset zero did not settle within " + std::to_string(kMaxZeroSteps) + " steps");
        return;
    }
    for (int ch = 0; ch <= FLast; ++ch) {
        const auto c = static_cast<size_t>(ch);
        if (!Calibrated(ch) || FDone[c]) continue;
        const double mean = FStats[c].Mean();
        // Slots 0 and 1 keep the two points of the slope; from step 2 on the latest mean goes to
        // slot 2.
        FZeroMeans[c][static_cast<size_t>(std::min(FStep, 2))] = mean;
        int next;
        if (FStep == 0) {
            next = FZeroCodes[c][1];
        } else {
            if (FStep == 1) {
                const double dm = FZeroMeans[c][1] - FZeroMeans[c][0];
                // 1600 codes move a working zero by tens of millivolts: less is a zero that does not follow.
                if (std::fabs(dm) <= 1e-4) {
                    Fail("the offset zero of " + AutocalCh(ch) + " does not respond to its code");
                    return;
                }
                // Codes 32768 and 31168 with means of 0.030 and -0.010 V give -1600 / -0.04 =
                // 40000. The step then starts from the code with the smaller error: 31168 + 400 =
                // 31568.
                FZeroSlope[c] = (FZeroCodes[c][1] - FZeroCodes[c][0]) / dm;
                const bool firstSmaller = std::fabs(FZeroMeans[c][0]) <= std::fabs(FZeroMeans[c][1]);
                FZeroCodes[c][2] = firstSmaller ? FZeroCodes[c][0] : FZeroCodes[c][1];
                const double m = firstSmaller ? FZeroMeans[c][0] : FZeroMeans[c][1];
                next = ZeroCorrectionStep(FZeroCodes[c][2], FZeroSlope[c], m);
            } else {
                next = ZeroCorrectionStep(FZeroCodes[c][2], FZeroSlope[c], mean);
            }
            // Kept as the code in force, from which the next step and the report start.
            FZeroCodes[c][2] = next;
        }
        if (!SetChecked(VerticalBandKey(ch, FBand, "OffstZero"), next)) return;
    }
    ClearStats();
    ++FStep;
    Again();
}

// Offset and input are both V, so a correct offset gain gives a mean of V. If the applied offset
// is a times the nominal one, the mean is 2V - aV, and the factor k = V / (2V - mean) is 1 / a.
// With V = 1 and a mean of 1.01 the gain is raised by 1 / 0.99, about 1 %.
void TAutocalChs::Offset(const TAutocalAcquisition& acq) {
    ++FStep;
    Accumulate(acq);
    const double V = FSnap.CalVoltage;
    // Turns 0.5 mV into a ratio, so the tolerance narrows as the calibration voltage grows: 0.05 %
    // at 1 V.
    const double t = 1 + 5e-4 / V;
    bool all = true;
    std::array<double, 4> k{};
    for (int ch = 0; ch <= FLast; ++ch) {
        const auto c = static_cast<size_t>(ch);
        if (!Calibrated(ch) || FDone[c]) continue;
        const double den = 2 * V - FStats[c].Mean();
        if (std::fabs(den) < 1e-9) {
            Fail("the offset of " + AutocalCh(ch) + " does not follow the calibration voltage");
            return;
        }
        k[c] = V / den;
        const bool ok = k[c] >= 1 / t && k[c] <= t;
        FReport.Add("     " + AutocalCh(ch) + " Offset Gain dev: " + ChannelsFmt("%.1f %%", (k[c] - 1) * 100) +
                    (ok ? "        Pass!" : "      #### Error"));
        if (ok)
            FDone[c] = true;
        else
            all = false;
    }
    // The factors are already in k, so the statistics can be emptied for the next acquisition.
    ClearStats();
    if (all) {
        CalVoltages(0);
        EnterPhase(tacchBranchOffsets);
        return;
    }
    if (FStep >= kMaxOffsetSteps) {
        Fail("the offset gain did not settle within " + std::to_string(kMaxOffsetSteps) + " steps");
        return;
    }
    for (int ch = 0; ch <= FLast; ++ch) {
        const auto c = static_cast<size_t>(ch), b = static_cast<size_t>(FBand);
        if (!Calibrated(ch) || FDone[c]) continue;
        const double want = FSnap.OffstGain[c][b] * k[c];
        const double held = P.Set(VerticalBandKey(ch, FBand, "OffstGain"), want);
        if (std::fabs(held - want) > 1e-4 * std::fabs(want)) {
            FReport.Add(
                "\r\n!!! It is impossible to set the correct offset\r\n       because his adjustment values at the "
                "limit!");
            FReport.Add("\r\nMake sure that the \"True Voltage\" value = " + ChannelsFmt("%.3f V", V) +
                        "\r\n   corresponds to the real voltage of the calibrators.");
            Fail("the offset gain of " + AutocalCh(ch) + " lies beyond its limits");
            return;
        }
        // Keeps the value the port holds, which may differ slightly from the one asked for, so the
        // next factor multiplies what is really set.
        FSnap.OffstGain[c][b] = held;
    }
    Again();
}

// Gathers 51 reports per branch at 0 V and then shifts the branches to their channel's average in
// a single correction. The last band leads on to the trigger, another one back to the gain.
void TAutocalChs::BranchOffsets() {
    // The search for the first calibrated channel below has no end of its own and relies on at
    // least one being there.
    if (!FChsSet) {
        Fail("no channel has the band " + AutocalBandWord(FBand));
        return;
    }
    if (!ReadBranches(false)) return;
    int first = 0;
    while (!Calibrated(first)) ++first;
    // The channels are read together, so the count of the first one's first branch stands for the
    // rest.
    if (FBrLo[static_cast<size_t>(first)][0].N <= 50) {
        if (++FStep >= kMaxBranchOffsetAcqs) {
            Fail("the branch reports did not come within " + std::to_string(kMaxBranchOffsetAcqs) + " acquisitions");
            return;
        }
        Again();
        return;
    }
    for (int ch = 0; ch <= FLast; ++ch) {
        if (!Calibrated(ch)) continue;
        const auto c = static_cast<size_t>(ch);
        double avg = 0;
        for (size_t j = 0; j < 8; ++j) avg += FBrLo[c][j].Mean() / 8;
        for (int j = 0; j < 8; ++j) {
            const std::string key = BranchKey(ch, FBand, j, "Offset");
            // An average of 128 and a branch at 126 raise the offset by 2. The held value was
            // cleared when the gain phase of this band began.
            if (!SetChecked(key,
                            P.Get(key) + static_cast<double>(RoundAway(avg - FBrLo[c][static_cast<size_t>(j)].Mean()))))
                return;
        }
    }
    FReport.Add("     Branch Offsets Pass!!!");
    P.Send("Test:ComndADC 10");
    const int next = NextBand();
    if (next < 0) {
        EnterPhase(tacchTrigComparatCheck);
        return;
    }
    // The next band the model has (a model without a middle band goes from Full to Narrow).
    FPhase = tacchChangeBW;
    // Shown before FBand changes, so the progress still belongs to the band just finished.
    P.ShowPhase(AutocalChsPhaseLabel(tacchChangeBW), AutocalChsProgress(tacchChangeBW, 1, FBand));
    FBand = next;
    // The set of channels depends on the band and has to be renewed before the gain phase uses it.
    FChsSet = P.ChannelsWithBand(FBand);
    FReport.Add("\r\nG. Switch Bandwidth to " + AutocalBandWord(FBand));
    for (int ch = 0; ch <= FLast; ++ch) P.Set(AutocalCh(ch) + ":Band", FBand);
    EnterPhase(tacchGain);
}

// Gives -1 for no answer or one without a number, which matches neither of the outputs 0 and 1.
int TAutocalChs::ReadComparator() {
    const auto a = P.Query("Trig:Hf:ComparValue?");
    if (!a) return -1;
    char* end = nullptr;
    const long v = std::strtol(a->c_str(), &end, 10);
    return end == a->c_str() ? -1 : static_cast<int>(v);
}

// With 0 V on the inputs a level of 1 has to give 0 and a level of -1 has to give 1. A different
// pair, or no trigger channel at all, gives a warning and skips the trigger phases; the vertical
// calibration stands.
void TAutocalChs::CheckComparator() {
    const uint8_t trig = P.TrigChannels();
    int first = -1;
    for (int ch = 0; ch < 4 && first < 0; ++ch)
        if ((trig >> ch) & 1) first = ch;
    int less = -1, more = -1;
    if (first >= 0) {
        P.Set("Trig:Analog:Source", first);
        P.Set("Trig:Analog:Style", 0);
        P.Set("Trig:Analog:" + AutocalCh(first) + ":Level", 1);
        less = ReadComparator();
        P.Set("Trig:Analog:" + AutocalCh(first) + ":Level", -1);
        more = ReadComparator();
    }
    if (!(less == 0 && more == 1)) {
        FReport.Add("  Bad Trigger Comparator Output");
        Warn("bad trigger comparator output: the trigger was not calibrated");
        Finish();
        return;
    }
    FReport.Add("  Check Trigger in Channel " + AutocalCh(first) + ":");
    FReport.Add("     Input is less than Trigger Level: Comparator value = " + std::to_string(less));
    FReport.Add("     Input is more than Trigger Level: Comparator value = " + std::to_string(more));
    EnterPhase(tacchTriggerZero);
}

// Finds the code at which the comparator switches, midway between its switching points upwards and
// downwards, since these may differ. Both are bracketed in steps of 256 and then of 16. If the
// output falls at 32900 and returns at 32850, a start at 32768 ends with 32896, 32912, 32864 and
// 32848, and so 32880. Afterwards the setting holds the last code tried, not the result.
std::optional<int> TAutocalChs::FindSwitchingPoint(int ch, int start) {
    const std::string key = TrigKey(ch, "Zero");
    auto read = [&](int code) {
        P.Set(key, code);
        // The first answer after a change of code is dropped and the second one counts.
        ReadComparator();
        return ReadComparator();
    };
    auto inRange = [](int code) { return code >= kTrigZeroMin && code <= kTrigZeroMax; };
    if (!inRange(start)) return std::nullopt;
    P.Set(key, start);
    const int v0 = read(start);
    if (v0 != 0 && v0 != 1) return std::nullopt;
    // A higher code raises the comparator's threshold: an output of 1 turns to 0 upwards.
    const int dir = v0 == 1 ? 1 : -1;
    // From a code of output `from`, steps until the output changes: (last unchanged, first changed).
    auto bracket = [&](int code, int from, int d, int step) -> std::optional<std::pair<int, int>> {
        for (;;) {
            const int next = code + d * step;
            if (!inRange(next)) return std::nullopt;
            const int v = read(next);
            if (v != from) return std::make_pair(code, next);
            code = next;
        }
    };
    const auto a = bracket(start, v0, dir, 256);
    if (!a) return std::nullopt;
    const auto b = bracket(a->second, 1 - v0, -dir, 256);
    if (!b) return std::nullopt;
    // Goes back to the last code before the change, so the fine steps cross the switching point in
    // the same direction as the coarse ones. The other side does likewise.
    read(a->first);
    const auto a2 = bracket(a->first, v0, dir, 16);
    if (!a2) return std::nullopt;
    read(b->first);
    const auto b2 = bracket(b->first, 1 - v0, -dir, 16);
    if (!b2) return std::nullopt;
    // The 2 rounds the integer division by four to the nearest code.
    return (a2->first + a2->second + b2->first + b2->second + 2) / 4;
}

// With level and input both at 0, the switching code is the zero. The whole search runs in one
// call, for trigger channels up to index 3; those above FLast have no calibrator to set.
void TAutocalChs::TriggerZero() {
    const uint8_t trig = P.TrigChannels();
    bool any = false;
    for (int ch = 0; ch < 4; ++ch) {
        FTrigZeroOk[static_cast<size_t>(ch)] = false;
        if (!((trig >> ch) & 1)) continue;
        P.Set("Trig:Analog:Source", ch);
        P.Set("Trig:Analog:" + AutocalCh(ch) + ":Level", 0);
        if (ch <= FLast) P.Set(CalVolt(ch), 0);
        const auto code = FindSwitchingPoint(ch, static_cast<int>(P.Get(TrigKey(ch, "Zero"))));
        // A channel counts as done when the port holds exactly the code found; TriggerGain leaves
        // out the others.
        if (code && P.Set(TrigKey(ch, "Zero"), *code) == *code) {
            FTrigZeroOk[static_cast<size_t>(ch)] = true;
            any = true;
            FReport.Add("     " + AutocalCh(ch) + ": Zero Level Code = " + std::to_string(*code) + " (" +
                        ChannelsFmt("%.2f", (*code - 32768) / 65536.0 * 100) + "%)");
        } else {
            FReport.Add("     " + AutocalCh(ch) + ": Zero Level Code = Error");
            Warn("the trigger zero of " + AutocalCh(ch) + " was not found");
        }
    }
    if (any)
        EnterPhase(tacchTriggerOffset);
    else
        Finish();
}

// Puts level and input at the calibration voltage. With a correct gain the comparator then still
// switches at the zero code, and the distance from it gives the error.
void TAutocalChs::TriggerGain() {
    const uint8_t trig = P.TrigChannels();
    const double V = FSnap.CalVoltage;
    for (int ch = 0; ch < 4; ++ch) {
        if (!((trig >> ch) & 1) || !FTrigZeroOk[static_cast<size_t>(ch)] || ch == P.ExtTrigSlot() || ch > FLast)
            continue;
        const std::string gainKey = TrigKey(ch, "Gain");
        const int zero = static_cast<int>(P.Get(TrigKey(ch, "Zero")));
        const double gain0 = P.Get(gainKey);
        P.Set("Trig:Analog:Source", ch);
        P.Set("Trig:Analog:" + AutocalCh(ch) + ":Level", V);
        P.Set(CalVolt(ch), V);
        bool found = true;
        double d = 1;
        for (int i = 0; i < 3; ++i) {
            const auto code = FindSwitchingPoint(ch, zero);
            if (!code) {
                found = false;
                break;
            }
            // Turns the distance into volts: 64 codes are 0.00244 V, which at V = 1 raises the
            // gain by 0.245 %. The limit of 6e-4 is just under 16 codes, the finest step of the
            // search.
            d = (*code - zero) * 5.0 / 131072;
            if (std::fabs(d) < 6e-4) break;
            const double g = P.Get(gainKey) / ((V - d) / V);
            if (std::fabs(P.Set(gainKey, g) - g) > 1e-4 * std::fabs(g)) {
                found = false;
                break;
            }
        }
        // Wider than the limit that ends the loop, so a channel still passes if its third search
        // was off by less than 0.0011 V.
        const bool pass = found && std::fabs(d) < 0.0011;
        if (!pass) {
            P.Set(gainKey, gain0);
            Warn("the trigger gain of " + AutocalCh(ch) + " was not calibrated");
        }
        // The searches moved this setting, so the calibrated zero is written back whether the gain
        // passed or not.
        P.Set(TrigKey(ch, "Zero"), zero);
        FReport.Add("     " + AutocalCh(ch) +
                    ": Trig Level Gain = " + (pass ? ChannelsFmt("%.3f %%", P.Get(gainKey)) : std::string("Error")));
        P.Set(CalVolt(ch), 0);
    }
    Finish();
}

// Also the way out when the trigger was skipped; warnings collected so far stay in the result.
void TAutocalChs::Finish() {
    FReport.Add("  --------------------------------------- ");
    FReport.Add("  Calibration COMPLETE!");
    EnterPhase(tacchOk);
}

}  // namespace zs
