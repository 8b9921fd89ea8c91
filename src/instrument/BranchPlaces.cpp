/*
 * Measures how the eight interleaved branches of a signal differ and sets channel 1 up for that
 * test. BranchGraphOfSignal averages the samples by their index modulo 8, and BranchBars scales
 * the averages into bar heights. Showing the session saves the user's settings, applies the test
 * set-up and registers Dec100 and Dec1, whose changes pass through ApplyBranchDecimation to the
 * time base. Hiding it puts the saved settings back, but only after the vertical flash module has
 * been read again.
 */
#include "instrument/BranchPlaces.h"

#include <algorithm>
#include <cmath>

#include "common/DotFormat.h"
#include "core/TextCommands.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/RootTreeSpider.h"
#include "instrument/CalibrationFlash.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentTier.h"
#include "instrument/SettingsSenders.h"
#include "signal/ChannelSettings.h"
#include "signal/SignalObj.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

constexpr const char* kPrefix = "SHADOW:BrnchPlcs:";
constexpr double kAdcPeriod = 2e-9;
// Serves both as the channel's band setting and as the band in the gain's flash name; the two must
// agree, or the gain written would belong to a band not in use.
constexpr int kNarrowBand = 2;

TChannelHandlers& Channel1(TInstrumentTier& st) { return st.Signal.Channels.H[0]; }

// Null when the command is not registered or is of another kind; registration relies on this to
// run only once.
TIntEditApplHandler* Dec(TInstrumentTier& st, const char* name) {
    return dynamic_cast<TIntEditApplHandler*>(st.Root().FindHandlerOfFullMnemonic(std::string(kPrefix) + name));
}

bool Dec1Rule(TWhoChangedVariable, double& v, TACoarseFine k, bool increase, bool direct) {
    return Dec1AllowedValue(v, direct, increase, k == tacfFine);
}

}  // namespace

// Heights are signed deviations from the middle, scaled so that a branch lying the reference
// distance below it gets minus half.
TBranchBars BranchBars(const TBranchGraph& g, int height) {
    TBranchBars b;
    double reference = -1000;
    for (int i = 0; i < 8; ++i) {
        const double d = g.Middle - g.Values[static_cast<size_t>(i)];
        // Only downward deviations count as positive, and a later branch must exceed a positive
        // reference by over 20% to take the mark: after 0.10, 0.11 leaves it and 0.13 moves it.
        if (d > 1.2 * reference) {
            reference = d;
            b.Marked = i;
        }
    }
    // With no branch noticeably below the middle there is nothing to scale by; 1 avoids a division
    // by zero or a flipped sign.
    if (reference < 1e-15) reference = 1;
    b.Reference = reference;
    const double half = std::nearbyint(0.8 * (height - TBranchBars::kHeaderHeight) / 2);
    for (size_t i = 0; i < 8; ++i) {
        const double h = std::nearbyint((g.Values[i] - g.Middle) / reference * half);
        // Clamped before the cast, since converting a double outside the int range is undefined; a
        // NaN or infinity gives a flat bar.
        b.Heights[i] = std::isfinite(h) ? static_cast<int>(std::clamp(h, -1e6, 1e6)) : 0;
    }
    return b;
}

// The branch number as three binary digits, highest first: 5 gives "101".
std::string BranchHeaderText(int branch) {
    std::string s;
    for (int bit = 2; bit >= 0; --bit) s += ((branch >> bit) & 1) ? '1' : '0';
    return s;
}

// Returns false, leaving g untouched, unless each branch has at least one valid point. Sample 10
// belongs to branch 2.
bool BranchGraphOfSignal(const TSignalObj& o, TBranchGraph& g) {
    std::array<double, 8> sum{};
    std::array<int, 8> count{};
    const int n = std::min<int>(o.KolPointsAbs(), static_cast<int>(kSignalCapacity));
    for (int i = 0; i < n; ++i) {
        const double v = o.GetModulOf_PointOfSignalAbs(i);
        if (v == NoPointValue || !std::isfinite(v)) continue;
        sum[static_cast<size_t>(i % 8)] += v;
        ++count[static_cast<size_t>(i % 8)];
    }
    for (int c : count)
        if (c == 0) return false;
    // The middle is the mean of the eight averages, not of all samples, so a branch with missing
    // points weighs as much as the others.
    double middle = 0;
    for (size_t i = 0; i < 8; ++i) {
        g.Values[i] = sum[i] / count[i];
        middle += g.Values[i];
    }
    g.Middle = middle / 8;
    return true;
}

// Keeps Dec1 on 1, 2, 4 or values from 10 up. A typed value is moved to one of these: 5 becomes 4,
// 8 becomes 10. False leaves v alone and the step to the caller.
bool Dec1AllowedValue(double& v, bool direct, bool increase, bool fine) {
    if (direct) {
        if (v < 1)
            v = 1;
        else if (v >= 3 && v <= 6)
            v = 4;
        else if (v >= 7 && v < 10)
            v = 10;
        return true;
    }
    if (increase) {
        if (v >= 10) return false;  // the ordinary steps from 10 on
        v = v < 2 ? 2 : v < 4 ? 4 : 10;
        return true;
    }
    // A step down from above 10 stops at 10, so a coarse step from 12 gives 10, not 7; below that
    // it goes 4, 2, 1.
    if (v > 10) {
        v = std::max(10.0, v - (fine ? 1 : 5));
        return true;
    }
    v = v > 4 ? 4 : v > 2 ? 2 : 1;
    return true;
}

void RegisterBranchPlacesCommands(TInstrumentTier& st) {
    if (Dec(st, "Dec100")) return;
    TRootTreeSpider& root = st.Root();
    TInstrumentTier* p = &st;
    root.AddIntEditHandler(std::string(kPrefix) + "Dec100", "Dec*100",
                           {.AfterChange = [p](TAppleHandler*) { ApplyBranchDecimation(*p); },
                            .FineStep = 100,
                            .CoarseStep = 5000,
                            .Max = 1000000,
                            .Min = 0});
    TIntEditApplHandler* dec1 =
        root.AddIntEditHandler(std::string(kPrefix) + "Dec1", "Dec*1",
                               {.AfterChange = [p](TAppleHandler*) { ApplyBranchDecimation(*p); },
                                .FineStep = 1,
                                .CoarseStep = 5,
                                .Max = 1000,
                                .Min = 0});
    root.AddLabelApplHandler(std::string(kPrefix) + "DecRes", "DecValue", " - ", 0);
    // Dec100 starts at 0, so Dec1 starts under its rule: a period of 0 is no decimation. Nothing is sent
    // before the user chooses a decimation.
    dec1->SetInitValue(1);
    dec1->SetMin(1);
    dec1->SetFuncUnicalValues(Dec1Rule);
}

// The decimation is the sum of both fields: 300 and 7 give 307 periods of 2e-9, or 6.14e-7. The
// rule on Dec1 holds only while Dec100 is 0; otherwise Dec1 may be any whole number from 0.
void ApplyBranchDecimation(TInstrumentTier& st) {
    TIntEditApplHandler* d100 = Dec(st, "Dec100");
    TIntEditApplHandler* d1 = Dec(st, "Dec1");
    if (!d100 || !d1) return;
    if (d100->GetValueForProgram() == 0) {
        if (d1->Min() < 1) {
            d1->SetFuncUnicalValues(Dec1Rule);
            d1->SetMin(1);  // a value below it is set again, through the rule
            double v = d1->GetValueForProgram();
            // Raising the minimum does not catch values such as 5, which is above it yet not
            // allowed.
            if (Dec1AllowedValue(v, true, false, false) && v != d1->GetValueForProgram())
                d1->ChangeValueFromProgram(static_cast<int64_t>(v));
        }
    } else if (d1->Min() > 0) {
        // The rule goes before the minimum drops, as it would turn a 0 into 1.
        d1->SetFuncUnicalValues(nullptr);
        d1->SetMin(0);
    }
    const double period = static_cast<double>(d100->GetValueForProgram() + d1->GetValueForProgram()) * kAdcPeriod;
    SetTimeBaseExact(st, smsRealTime, 5000, period);
    // Shows the resolution read back from the time base, in converter periods, rather than the sum
    // asked for.
    if (auto* res =
            dynamic_cast<TLabelApplHandler*>(st.Root().FindHandlerOfFullMnemonic(std::string(kPrefix) + "DecRes")))
        res->ChangeValueFromProgram(
            std::to_string(static_cast<long long>(std::nearbyint(GetResolution(st) / kAdcPeriod))));
}

void TBranchPlacesSession::Show(TInstrumentTier& st) {
    TChannelHandlers& h = Channel1(st);
    // Saved only on the first call of a showing; a repeated call would otherwise record the test
    // values as the user's.
    if (!FShown && h.Offset && h.Scale && h.Band) {
        ++*FShowings;
        FOffset = h.Offset->GetValueForProgram();
        FScale = h.Scale->GetValueForProgram();
        FBand = h.Band->GetValueForProgram();
        FDisplay = h.Display ? h.Display->GetValueForProgram() : true;
        FPreviousOffset = st.Signal.Channels.PreviousOffset[0];
        FSamplingMode = GetSamplingMode(st);
        FRecordLength = GetRecLen(st);
        FSamplePeriod = GetSamplePeriod(st);
        FShown = true;
    }
    if (h.Display) h.Display->ChangeValueFromProgram(true);
    if (h.Offset) h.Offset->ChangeValueFromProgram(-0.6);
    st.Signal.Channels.PreviousOffset[0] = -0.6;
    if (h.Scale) h.Scale->ChangeValueFromProgram(0.2);
    if (h.Band) h.Band->ChangeValueFromProgram(kNarrowBand);
    const std::string gain = "Ch1:" + BandwidthMnemonic(kNarrowBand) + "AdcGain";
    SetFlashValue(st, camVertical, gain, -64);
    if (IsInstrumentConnected(st)) SendCommandInt(st, FlashModulePrefix(camVertical) + gain, -64, false);
    SendAdcCommand(st, true);
    RegisterBranchPlacesCommands(st);
}

void TBranchPlacesSession::Hide(TInstrumentTier& st) {
    SendAdcCommand(st, false);
    // Taken before the flag is cleared, so the later callback knows whether Show had saved
    // anything to restore.
    const bool shown = FShown;
    FShown = false;
    // The vertical module's working copy comes back from the instrument; the test set-up is taken back once
    // it has (the window and the clients go on meanwhile).
    TInstrumentTier* p = &st;
    ReadFlashModulesThen(st, camVertical, fcCalibre,
                         [p, shown, showings = std::weak_ptr<int>(FShowings), at = *FShowings, mode = FSamplingMode,
                          length = FRecordLength, period = FSamplePeriod, band = FBand, scale = FScale,
                          offset = FOffset, display = FDisplay, previous = FPreviousOffset] {
                             TInstrumentTier& s = *p;
                             s.Instrument.Flash.Changed[camVertical] = false;
                             if (!shown) return;
                             // A newer showing raises the count and cancels this restore. If the
                             // session itself is gone, the lock is null and the restore still
                             // runs, from values captured by copy.
                             if (const auto n = showings.lock(); n && *n != at) return;
                             // The test set-up is not left behind on the channel the user works with. A
                             // decimation chosen in the window set the time base: the one the user had comes
                             // back first, then the channel's settings.
                             if (GetSamplingMode(s) != mode || GetRecLen(s) != length ||
                                 std::fabs(GetSamplePeriod(s) - period) > 1e-6 * period)
                                 SetTimeBaseExact(s, static_cast<TTBSmplMode>(mode), length, period);
                             TChannelHandlers& h = Channel1(s);
                             if (h.Band) h.Band->ChangeValueFromProgram(band);
                             if (h.Scale) h.Scale->ChangeValueFromProgram(scale);
                             if (h.Offset) h.Offset->ChangeValueFromProgram(offset);
                             if (h.Display) h.Display->ChangeValueFromProgram(display);
                             s.Signal.Channels.PreviousOffset[0] = previous;
                         });
}

}  // namespace zs
