/*
 * Runs the calibration as a state machine fed by acquisitions: Start prepares the instrument and
 * requests the first record, and Step does the current phase's work on a finished one, then
 * requests another or moves on. A signal check comes first, then (except in zero mode) a search
 * for two offsets 2.5 divisions either side of the middle code, then repeated measuring. Branch
 * levels collect in statistics that Results turns into corrections, held in memory until
 * SetResultsIntoHandlers writes them. A failure shows in FResult, which has to be tested after
 * SetOffset and which makes Step ignore later acquisitions.
 */
#include "calibration/AutocalAdc.h"

#include <algorithm>
#include <cmath>

#include "framework/SettingsAccess.h"

namespace zs {

// Splits 100 % over the cycles, a cycle over its measuring phases and a phase over 15
// acquisitions, which has to match kAcqsPerPhase. Full mode with 5 cycles gives 20 % a cycle and
// 6.67 % a phase, so the high-offset phase of the second cycle shows 20 + 6.67 + 1.33 = 28 after 3
// acquisitions.
int AutocalAdcProgress(TAutocalADC_Mode2 mode, TAutocalADC_Phase phase, int repeats, int acqs, int cycles) {
    if (phase == tasphOk) return 100;
    if (phase < tasphMeasLoOfs) return 0;
    const double b = 100.0 / std::max(1, cycles);
    const int p = mode == aadcmFull ? 3 : mode == aadcmGain ? 2 : 1;
    const double e = b / p, f = e / 15;
    const double s = phase == tasphMeasHiOfs ? e : (phase == tasphMeasZrOfs && mode == aadcmFull) ? 2 * e : 0;
    return static_cast<int>(std::nearbyint(b * repeats + s + acqs * f));
}

// Channel and band are clamped into range, not rejected. aadcmGainsEverywhere becomes aadcmFull
// here, so the later tests of FMode need not handle it.
TAutocalADC::TAutocalADC(IAutocalPort& port, int channel, int band, bool adjustMode, TAutocalADC_Mode2 mode)
    : P(port),
      FChannel(std::clamp(channel, 0, 3)),
      FBandw(std::clamp(band, 0, 2)),
      FAdjustMode(adjustMode),
      FMode(mode == aadcmGainsEverywhere ? aadcmFull : mode),
      FCycles(adjustMode ? 5 : 1) {}

std::string TAutocalADC::Caption() const {
    return "Calibration of the ADC " + AutocalChannelWord(FChannel) + " (" + AutocalBandWord(FBandw) + " Bandwidth)";
}

void TAutocalADC::Start() {
    FCodeByDiv = P.CodeRange(FChannel) / 8;
    FMiddleCode = P.MiddleCode(FChannel);
    const std::string ch = AutocalChannelWord(FChannel);
    // Untriggered: the trigger sits on the other channel with a level out of reach.
    const int trig = FChannel == 0 ? 1 : 0;
    P.Set("Trig:Analog:Source", trig);
    P.Set("Trig:Analog:" + AutocalChannelWord(trig) + ":Level", 10);
    TCalParams cp;
    cp.Channels = static_cast<uint8_t>(1u << FChannel);
    cp.Display = FAdjustMode;
    cp.Scale = 0.2;
    cp.SamplePeriod = 8e-7 * 10 / 4000;
    cp.RecordLength = 4000;
    // Not fatal: the warning survives to the end, because Results replaces just arcNone with
    // arcComplete.
    if (!P.SetCalParams(cp)) {
        FResult = arcWarnings;
        FReason = "the timebase did not take the calibration's record length";
    }
    P.Set("Acq:Mode", 0);
    P.Send("Test:ComndADC 11");
    FReport.Add(Caption());
    EnterPhase(tasphCheckSignal);
}

// Compares with the value the port reports back, within 1e-4 absolute up to 1 V and 1e-4 relative
// above that. Nothing is returned, so the caller tests FResult before requesting an acquisition.
void TAutocalADC::SetOffset(double v) {
    const std::string key = AutocalChannelWord(FChannel) + ":Offset";
    const double held = P.Set(key, v);
    if (std::fabs(held - v) > 1e-4 * std::max(1.0, std::fabs(v)))
        Fail(key + " cannot take " + std::to_string(v) + " V: the offset lies beyond its limits");
}

// FPhaseADC stays as it was and no acquisition is requested; the test at the top of Step stops the
// run.
void TAutocalADC::Fail(const std::string& reason) {
    FResult = arcFailed;
    FReason = reason;
    FReport.Add("  ### " + reason);
    P.Set(kAutocalResultSetting, FResult);
    P.ShowEnd(false, "CalibrationFailed");
    P.Close(TAutocalEnd::Cancel);
}

void TAutocalADC::EnterPhase(TAutocalADC_Phase p) {
    FPhaseADC = p;
    FAcqs = 0;
    FFindSteps = 0;
    // The find phases measure at the offset they correct: at offset 0 the first step would divide by
    // a difference of nothing.
    const double ofs = (p == tasphMeasLoOfs || p == tasphFindLoOfs)   ? FLoOfs
                       : (p == tasphMeasHiOfs || p == tasphFindHiOfs) ? FHiOfs
                                                                      : 0.0;
    // tasphOk also passes through here, so the offset is back at 0 before the results are
    // computed.
    SetOffset(ofs);
    if (FResult == arcFailed) return;
    P.ShowPhase(Caption(), Progress());
    if (p == tasphOk) {
        Results();
        return;
    }
    P.RequestAcquisition();
}

std::optional<std::array<double, 8>> TAutocalADC::Branches() {
    const auto answer = P.Query("TEST:OTHER:DEBUGINF? " + std::to_string(11 + FChannel));
    std::string error = "no branch report of " + AutocalChannelWord(FChannel);
    auto v = answer ? ParseDebugInfo(*answer, FChannel, error) : std::nullopt;
    if (!v) Fail(error);
    return v;
}

// Full mode loops over low, high and zero, gain mode over low and high, zero mode stays on zero.
// The offsets are searched once, before the first cycle. Stepping by + 1 relies on the order of
// the enum.
void TAutocalADC::NextPhase() {
    FAcqs = 0;
    const TAutocalADC_Phase last = FMode == aadcmGain ? tasphMeasHiOfs : tasphMeasZrOfs;
    TAutocalADC_Phase next;
    if (FPhaseADC == last) {
        if (FRepeats >= FCycles - 1) {
            next = tasphOk;
        } else {
            ++FRepeats;
            next = FMode == aadcmZero ? tasphMeasZrOfs : tasphMeasLoOfs;
        }
    } else if (FPhaseADC == tasphCheckSignal) {
        next = FMode == aadcmZero ? tasphMeasZrOfs : tasphFindLoOfs;
    } else {
        next = static_cast<TAutocalADC_Phase>(FPhaseADC + 1);
    }
    EnterPhase(next);
}

void TAutocalADC::Step(const TAutocalAcquisition& acq) {
    if (!P.Connected()) {
        P.Close(TAutocalEnd::Cancel);
        return;
    }
    if (FResult == arcFailed || FPhaseADC == tasphOk) return;
    switch (FPhaseADC) {
        case tasphCheckSignal: {
            TPointStats s;
            s.AddPoints(acq.Points[static_cast<size_t>(FChannel)]);
            // Written as a negated "within limits", so a NaN mean or deviation also counts as a
            // signal.
            if (!(std::fabs(s.Mean()) <= 0.01 && s.Deviation() <= 0.01)) {
                P.Message(FormatTextWithString(P.Text("AdcSignalOnInput"), AutocalChannelWord(FChannel)));
                FResult = arcFailed;
                FReason = "a signal on the input of " + AutocalChannelWord(FChannel);
                FReport.Add("  ### " + FReason);
                P.Set(kAutocalResultSetting, FResult);
                P.Close(TAutocalEnd::Cancel);
                return;
            }
            FLoOfs = 0.2;
            NextPhase();
            return;
        }
        case tasphFindLoOfs:
        case tasphFindHiOfs: {
            const auto v = Branches();
            if (!v) return;
            double m = 0;
            for (double x : *v) m += x / 8;
            const bool lo = FPhaseADC == tasphFindLoOfs;
            // With 32 codes a division and a middle of 128 the low target is 48, accepted within
            // 32 / 25 = 1.28 codes.
            const double target = FMiddleCode + (lo ? -2.5 : 2.5) * FCodeByDiv;
            if (std::fabs(m - target) <= FCodeByDiv / 25) {
                if (lo) FHiOfs = -0.2;
                NextPhase();
                return;
            }
            if (++FFindSteps > kMaxFindSteps) {
                Fail(std::string("the ") + (lo ? "low" : "high") + " offset was not found within " +
                     std::to_string(kMaxFindSteps) + " acquisitions");
                return;
            }
            const double d = lo ? FMiddleCode - m : m - FMiddleCode;
            // A level that stays at the middle code would make the division below blow up.
            if (std::fabs(d) < FCodeByDiv * 1e-3) {
                Fail("the converter of " + AutocalChannelWord(FChannel) + " does not follow the offset");
                return;
            }
            // A reference, so the offset found is what EnterPhase applies later in the measuring
            // phases. The level is taken as proportional to the offset: if 0.2 moves it 40 codes
            // and 80 are wanted, the next try is 32 * 2.5 * 0.2 / 40 = 0.4.
            double& ofs = lo ? FLoOfs : FHiOfs;
            ofs = FCodeByDiv * 2.5 * ofs / d;
            SetOffset(ofs);
            if (FResult == arcFailed) return;
            P.RequestAcquisition();
            return;
        }
        case tasphMeasLoOfs:
        case tasphMeasHiOfs:
        case tasphMeasZrOfs: {
            const auto v = Branches();
            if (!v) return;
            // These sets are not cleared between cycles, so five cycles average 75 readings per
            // branch and offset.
            auto& stats = FPhaseADC == tasphMeasLoOfs ? FStatLo : FPhaseADC == tasphMeasHiOfs ? FStatHi : FStatZr;
            for (size_t k = 0; k < 8; ++k) stats[k].Add((*v)[k]);
            if (++FAcqs >= kAcqsPerPhase) {
                NextPhase();
                return;
            }
            P.ShowPhase(Caption(), Progress());
            P.RequestAcquisition();
            return;
        }
        case tasphOk: return;
    }
}

void TAutocalADC::Results() {
    std::array<double, 8> d{}, z{};
    double D = 0, Z = 0;
    for (size_t k = 0; k < 8; ++k) {
        // In zero mode the spans, and in gain mode the zero levels, come from statistics without
        // readings; the mode tests below keep them out of the corrections.
        d[k] = FStatHi[k].Mean() - FStatLo[k].Mean();
        z[k] = FStatZr[k].Mean();
        D += d[k] / 8;
        Z += z[k] / 8;
    }
    for (size_t k = 0; k < 8; ++k) {
        if (FMode == aadcmFull || FMode == aadcmGain) {
            if (std::fabs(d[k]) < 1e-9) {
                Fail("branch " + std::to_string(k + 1) + " of " + AutocalChannelWord(FChannel) + " does not respond");
                return;
            }
            // Scales the branch's span to the average in units of 1/8192: an average of 160 and a
            // branch of 159 give 51.5. The upper limit of 63 therefore allows a deviation of about
            // 0.8 %.
            FCorrGain[k] = (D / d[k] - 1) * 8192;
            if (std::nearbyint(FCorrGain[k]) < -64 || std::nearbyint(FCorrGain[k]) > 63) {
                Fail("the gain correction of branch " + std::to_string(k + 1) + " lies beyond -64 .. 63");
                return;
            }
        }
        if (FMode == aadcmFull || FMode == aadcmZero) {
            FCorrOffs[k] = Z - z[k];
            if (std::nearbyint(FCorrOffs[k]) < -160 || std::nearbyint(FCorrOffs[k]) > 160) {
                Fail("the offset correction of branch " + std::to_string(k + 1) + " lies beyond -160 .. 160");
                return;
            }
        }
    }
    if (FResult == arcNone) FResult = arcComplete;
    P.Set(kAutocalResultSetting, FResult);
    P.ShowEnd(true, "CalibrationComplete");
    // In adjust mode the run stays open with its corrections in memory.
    if (!FAdjustMode) P.Close(TAutocalEnd::Ok);
}

// The rounded corrections replace the held settings instead of being added to them. Writing stops
// at the first refusal, and branches written before it keep their new values.
bool TAutocalADC::SetResultsIntoHandlers() {
    for (int k = 0; k < 8; ++k) {
        const auto kk = static_cast<size_t>(k);
        auto put = [&](const std::string& name, double v) {
            const double want = std::nearbyint(v);
            if (P.Set(BranchKey(FChannel, FBandw, k, name), want) != want) {
                FResult = arcFailed;
                FReason =
                    BranchKey(FChannel, FBandw, k, name) + " did not take " + std::to_string(static_cast<int>(want));
                return false;
            }
            return true;
        };
        if ((FMode == aadcmFull || FMode == aadcmGain) && !put("Gain", FCorrGain[kk])) return false;
        if ((FMode == aadcmFull || FMode == aadcmZero) && !put("Offset", FCorrOffs[kk])) return false;
        // Gain mode has no offset corrections of its own, so outside adjust mode it clears the
        // ones held.
        if (FMode == aadcmGain && !FAdjustMode && !put("Offset", 0)) return false;
    }
    return true;
}

}  // namespace zs
