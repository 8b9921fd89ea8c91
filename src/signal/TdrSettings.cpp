/*
 * Registers the TDR/TDT settings and keeps them, the generator outputs and the channel display in
 * step. CreateTdrCommands binds the change callbacks; they adjust dependent settings, send
 * instrument commands and refresh the channels, sharing the TTdrUnit behind TdrU. Callbacks also
 * run for values the program sets, so several test the origin of a change to stop it from echoing
 * between paired settings. Switching an output on can wait for a head detection over the link,
 * with the remaining work as its continuation. Normalization, distance and impedance conversions
 * and the excess reactance readout build on the same settings.
 */
#include "signal/TdrSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/Assert.h"
#include "common/TextUtil.h"
#include "core/DialogQev.h"
#include "core/TextCommands.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/ChannelSettings.h"
#include "signal/InstrumentCommands.h"
#include "signal/Recalculation.h"
#include "signal/SettingsCommands.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

// Metres per second in vacuum. MetresPerSecond scales it by the velocity factor of the line and
// halves it for reflections.
constexpr double kLightSpeed = 2.997925e8;

TTdrUnit& TdrU(TSignalTier& st) { return st.Signal.Tdr; }
const TTdrUnit& TdrU(const TSignalTier& st) { return st.Signal.Tdr; }
TTdrHooks& Hooks(TSignalTier& st) { return st.Signal.Tdr.Hooks; }

int Sel(const TRadioSwApplHandler* h, int fallback = 0) { return ValueOr(h, fallback); }
bool OnOff(const TOnOffAppleHandler* h) { return ValueOr(h, false); }
double TdrNum(const TDoubleEditApplHandler* h, double fallback = 0) { return ValueOr(h, fallback); }
// The setters here skip a null handler, so enabling code can run over settings that are not
// registered.
void SetSel(TRadioSwApplHandler* h, int v) {
    if (h) h->ChangeValueFromProgram(v);
}
void SetOn(TOnOffAppleHandler* h, bool v) {
    if (h) h->ChangeValueFromProgram(v);
}
void Disable(TAppleHandler* h, bool v) {
    if (h) h->SetDisabled(v);
}
void Hide(TAppleHandler* h, bool v) {
    if (h) h->SetInvisible(v);
}

bool AnyGeneratorFitted(const TSignalTier& st) { return IsTdGeneratorFitted(st) || IsSrdGeneratorFitted(st); }
bool OutputOn(const TSignalTier& st, int out) { return OnOff(TdrU(st).Out[static_cast<size_t>(out)].On); }
// The destination's ordinal doubles as an output index: G1 is 0, G2 is 1 and Off comes after them.
// Code below relies on this when it indexes Out with a destination or takes 1 - d as the other
// generator.
int Dest(const TSignalTier& st, int ch) { return Sel(TdrU(st).Ch[static_cast<size_t>(ch)].Destination, tstmOff); }
void SetDest(TSignalTier& st, int ch, int v) { SetSel(TdrU(st).Ch[static_cast<size_t>(ch)].Destination, v); }
bool NormalizationWindowOpen(TSignalTier& st) { return HookTrue(Hooks(st).IsNormalizationWindowOpen); }
bool Demo(const TSignalTier& st) { return st.Core.Link.CurrentInterface.IsDemo(); }
// Starting and expiring a limit timer both read this clock, so an installed NowMs replaces the
// steady clock for the two together and their times stay comparable.
int64_t TdrNowMs(const TSignalTier& st) { return TdrU(st).NowMs ? TdrU(st).NowMs() : SteadyNowMs(); }

std::string TdrSettingsText(TSignalTier& st, const std::string& key) { return SignalText(&st.Env(), key); }

// The channel (0 or 1) of a per-channel setting, from its path.
int ChannelOfTdrHandler(const TAppleHandler* h) {
    // Upper-cased first, so the match does not depend on how the path is written. Callbacks shared
    // by both channels depend on this result to find their own settings.
    const std::string c = UpperAscii(h->Command());
    if (c.find("TDR:CH2:") != std::string::npos) return 1;
    ZS_ASSERT(c.find("TDR:CH1:") != std::string::npos, "Bad TDR Channel Handler");
    return 0;
}
// The counterpart for outputs: a path with "Out2:" gives 1, one with "Out1:" gives 0, and a path
// with neither is a programming error.
int OutputOfTdrHandler(const TAppleHandler* h) {
    const std::string c = UpperAscii(h->Command());
    if (c.find("OUT2:") != std::string::npos) return 1;
    ZS_ASSERT(c.find("OUT1:") != std::string::npos, "Bad TDR Output Handler");
    return 0;
}

// --- Instrument commands (only with TDR installed and a fitted generator) ---

bool SendsGeneratorCommands(const TSignalTier& st) { return IsTdrInstalled(st) && AnyGeneratorFitted(st); }

void SendGeneratorOutputEnable(TSignalTier& st, int out) {
    if (!SendsGeneratorCommands(st)) return;
    // Commands that both generator kinds take carry a flag telling whether the SRD one is meant.
    // The commands that belong to one kind are guarded by that kind's own test instead.
    InstrumentRoad(st).Send(&TInstrumentCommands::SendTdrOutputEnable, IsSrdGeneratorFitted(st), out,
                            OutputOn(st, out));
}
void SendGeneratorSensitivity(TSignalTier& st, int out) {
    if (!IsTdrInstalled(st) || !IsTdGeneratorFitted(st)) return;
    const TTdrOutputHandlers& o = TdrU(st).Out[static_cast<size_t>(out)];
    InstrumentRoad(st).Send(&TInstrumentCommands::SendTdSensitivity, out, TdrNum(o.TdSensitive));
}
void SendSrdAmplitude(TSignalTier& st, int out) {
    if (!IsTdrInstalled(st) || !IsSrdGeneratorFitted(st)) return;
    const TTdrOutputHandlers& o = TdrU(st).Out[static_cast<size_t>(out)];
    InstrumentRoad(st).Send(&TInstrumentCommands::SendSrdAmplitude, out, TdrNum(o.SrdAmpl));
}
void SendSrdPerform(TSignalTier& st, int out) {
    if (!IsTdrInstalled(st) || !IsSrdGeneratorFitted(st)) return;
    const bool fast = Sel(TdrU(st).Out[static_cast<size_t>(out)].SrdPerform) == 1;
    InstrumentRoad(st).Send(&TInstrumentCommands::SendSrdPerform, out, fast);
}
void SendGeneratorPolarity(TSignalTier& st, int ch) {
    if (!SendsGeneratorCommands(st)) return;
    const int d = Dest(st, ch);
    // Polarity is set per channel but sent per generator, so a channel without a generator has
    // nothing to address. Channel 1 on G2 with "Neg" sends output index 1 and negative.
    if (d == tstmOff) return;
    const bool negative = Sel(TdrU(st).Ch[static_cast<size_t>(ch)].Polar) == 1;
    InstrumentRoad(st).Send(&TInstrumentCommands::SendTdrPolarity, IsSrdGeneratorFitted(st), d, negative);
}
void SendGeneratorWidth(TSignalTier& st) {
    if (!SendsGeneratorCommands(st)) return;
    InstrumentRoad(st).Send(&TInstrumentCommands::SendTdrWidth, IsSrdGeneratorFitted(st), TdrNum(TdrU(st).Width));
}
void SendSrdDelay(TSignalTier& st) {
    if (!IsTdrInstalled(st) || !IsSrdGeneratorFitted(st)) return;
    InstrumentRoad(st).Send(&TInstrumentCommands::SendSrdDelay, TdrNum(TdrU(st).PreTrig));
}
void SendGeneratorDeskew(TSignalTier& st) {
    if (!SendsGeneratorCommands(st)) return;
    InstrumentRoad(st).Send(&TInstrumentCommands::SendTdrDeskew, IsSrdGeneratorFitted(st), TdrNum(TdrU(st).Deskew));
}

// --- Enabling ---

void UpdateChannelEnabling(TSignalTier& st, int ch) {
    TTdrChannelHandlers& c = TdrU(st).Ch[static_cast<size_t>(ch)];
    const bool on = IsTdrTdtOn(st);
    const int mode = GetTdrModeValue(st);
    // A channel's items work while the mode is on and the channel has a generator. Because active
    // implies a mode other than Off, "mode != trmdTDT" below means TDR wherever it is joined with
    // active.
    const bool active = on && Dest(st, ch) != tstmOff;
    // Depends on the mode alone: tied to active, a channel set to Off could not be given a
    // generator again.
    Disable(c.Destination, !on);
    Disable(c.VertScaleTDR, !(active && mode == trmdTDR));
    // The two vertical scales are hidden in complement, so one of them shows at a time. With the
    // mode Off it is the TDR one, shown disabled.
    Hide(c.VertScaleTDR, mode == trmdTDT);
    Disable(c.VertScaleTDT, !(active && mode == trmdTDT));
    Hide(c.VertScaleTDT, mode != trmdTDT);
    Disable(c.Normalize, !active);
    Disable(c.RefAmplTDR, !(active && mode != trmdTDT));
    Disable(c.BaseLineTDR, !(active && mode != trmdTDT));
    Disable(c.RefAmplTDT, !(active && mode != trmdTDR));
    Disable(c.RefZeroTDT, !(active && mode != trmdTDR));
    Disable(c.RefPlane, !(active && mode != trmdTDR));
    Disable(c.Polar, !active);
    Disable(c.CorrectTime, !active);
    // Calibration disappears when it does not apply, while the reference waveform button below
    // stays visible but disabled in TDT mode without a generator.
    const bool calib = active && mode != trmdTDT;
    Disable(c.DoCalibrateRho, !calib);
    Hide(c.DoCalibrateRho, !calib);
    Hide(c.SaveRefWfm, mode != trmdTDT);
    Disable(c.SaveRefWfm, !(active && mode == trmdTDT));
}

void UpdateVelocityEnabling(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    const bool notTime = Sel(u.HorScale) != 0;
    const bool diel = Sel(u.Unit) == 1;
    // Velocity can be edited when the axis shows a distance and velocity is the chosen way to
    // describe the line. The dielectric constant follows that choice alone.
    Disable(u.Veloc, !(IsTdrTdtOn(st) && notTime && !diel));
    Disable(u.DielConst, !diel);
}

void HorizontalUnitsChanged(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    ReapplyHorizontalUnits(st);
    // Reads the disabled state of the horizontal scale as well as its value, so whoever disables
    // that scale has to do so before calling here, as ModeChanged does through ApplyModeEnabling.
    Disable(u.Unit, !(u.HorScale && !u.HorScale->Disabled() && Sel(u.HorScale) != 0));
    UpdateVelocityEnabling(st);
}

// The destination buttons, the mode's items and the DUT's items follow the outputs that are on.
void UpdateOutputDependentItems(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    // Without a generator of its own (the simulated instrument) nothing waits for an output.
    const bool free = !AnyGeneratorFitted(st);
    const bool on1 = free || OutputOn(st, 0), on2 = free || OutputOn(st, 1);
    // One bit per button of "G1, G2, Off", set when the button is barred. Output 1 on, output 2
    // off and a single DUT give 0 | 2 | 0 = 2, so G2 is barred. A paired DUT adds 4, since neither
    // channel may then go without a generator.
    const uint64_t destOff = (on1 ? 0u : 1u) | (on2 ? 0u : 2u) | (IsTdrPairedDut(st) ? 4u : 0u);
    for (auto& c : u.Ch)
        if (c.Destination) c.Destination->SetDisableBtns(destOff);
    // Mask 6 bars the second and third items, TDR and TDT, so with a fitted generator and both
    // outputs off nothing but Off can be chosen.
    if (u.Mode) u.Mode->SetDisableBtns(on1 || on2 ? 0u : 6u);
    if (u.Dut) {
        // Differential and common stimulus need both outputs. The value goes back to Single before
        // the two paired buttons are barred, so the selection does not rest on a barred button.
        if (!(on1 && on2)) SetSel(u.Dut, dutSingle);
        u.Dut->SetDisableBtns(on1 && on2 ? 0u : 6u);
    }
}

void UpdateOutputEnabling(TSignalTier& st, int out) {
    TTdrUnit& u = TdrU(st);
    TTdrOutputHandlers& o = u.Out[static_cast<size_t>(out)];
    const bool on = OutputOn(st, out);
    Disable(o.SrdLimit, !on);
    Disable(o.TdCurrentMode, !on);
    Disable(o.TdAutocal, !on);
    // Stays disabled whether the output is on or off, unlike its neighbours.
    Disable(o.SrdPerform, true);
    // The relation between the two generators and their deskew have a meaning when both are on;
    // the delay below needs just one of them.
    const bool both = OutputOn(st, 0) && OutputOn(st, 1);
    Disable(u.G1VsG2, !both);
    Disable(u.Deskew, !both);
    Disable(u.PreTrig, !(OutputOn(st, 0) || OutputOn(st, 1)));
    // The sensitivity can be typed in Manual (1); in Auto it follows the detected head.
    Disable(o.TdSensitive, !(on && Sel(o.TdCurrentMode) == 1));
}

// A channel left without generator takes an output that is on and not used by the other channel.
void FillOffChannels(TSignalTier& st) {
    // Channel 1 is served first and channel 2 sees the result. With both channels Off and both
    // outputs on, channel 1 takes G1 and channel 2, finding G1 used, takes G2. With output 1 alone
    // on, channel 2 stays Off.
    for (int ch = 0; ch < 2; ++ch) {
        if (Dest(st, ch) != tstmOff) continue;
        const int other = Dest(st, 1 - ch);
        if (OutputOn(st, 0) && other != tstmG1)
            SetDest(st, ch, tstmG1);
        else if (OutputOn(st, 1) && other != tstmG2)
            SetDest(st, ch, tstmG2);
    }
}

// The new output goes to channel 1 if that one is free. Otherwise channel 2 gets it, replacing
// what it had, unless channel 1 already uses this output.
void OutputSwitchedOn(TSignalTier& st, int n) {
    if (Dest(st, 0) == tstmOff)
        SetDest(st, 0, n);
    else if (Dest(st, 0) != n)
        SetDest(st, 1, n);
}

// Takes output n away from both channels and offers the other output m to a channel that would be
// left without one. If channel 1 has G1 and channel 2 has G2, switching G1 off sets channel 1 to
// Off and leaves channel 2 on G2.
void OutputSwitchedOff(TSignalTier& st, int n) {
    const int m = 1 - n;
    const int d1 = Dest(st, 0);
    if (d1 == m) {
        SetDest(st, 1, tstmOff);
    } else if (d1 == tstmOff) {
        // Channel 1 is Off, so channel 2 may have the remaining output without sharing it.
        SetDest(st, 1, OutputOn(st, m) ? m : tstmOff);
    } else if (d1 == n) {
        // Channel 1 moves to the remaining output when that is on and channel 2 does not hold it;
        // two channels on one generator are avoided.
        SetDest(st, 0, OutputOn(st, m) && Dest(st, 1) != m ? m : tstmOff);
        if (Dest(st, 1) == n) SetDest(st, 1, tstmOff);
    }
    if (Dest(st, 1) == n) SetDest(st, 1, tstmOff);
}

// Polarity of a channel follows the head of its generator.
void ApplyHeadPolarities(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    for (int ch = 0; ch < 2; ++ch) {
        TTdrChannelHandlers& c = u.Ch[static_cast<size_t>(ch)];
        if (!c.Polar) continue;
        const int d = Dest(st, ch);
        // Without a generator, or without a TD head to dictate the sign, both polarity buttons are
        // free.
        if (d == tstmOff || !IsTdGeneratorFitted(st)) {
            c.Polar->SetDisableBtns(0);
            continue;
        }
        const bool neg = u.Out[static_cast<size_t>(d)].NegativeHead;
        c.Polar->ChangeValueFromProgram(neg ? 1 : 0);
        // The button of the opposite sign is barred: bit 0 is "Pos" and bit 1 is "Neg", so a
        // negative head bars mask 1 and a positive one mask 2.
        c.Polar->SetDisableBtns(neg ? 1u : 2u);
    }
}

// Drops the normalization together with its reference plane and the channel's marks. Polarities
// come before the enabling, and callers that send the polarity do so after this returns.
void ResetChannelNormalization(TSignalTier& st, int ch) {
    ResetChannelNormalize(st, ch, true);
    TTdrChannelHandlers& c = TdrU(st).Ch[static_cast<size_t>(ch)];
    c.Marked = c.Marked2 = false;
    ApplyHeadPolarities(st);
    UpdateChannelEnabling(st, ch);
}

// The simulated instrument shows the step of the channel's own generator as TDR or TDT.
void UpdateSimulatedOutputs(TSignalTier& st) {
    if (!Demo(st)) return;
    const int mode = GetTdrModeValue(st);
    for (int ch = 0; ch < 2; ++ch) {
        const bool active = IsTdrChannelActive(st, ch);
        // -1 tells the simulated instrument that the channel shows no step. An active channel
        // implies TDR or TDT, so whatever is not TDT here is TDR.
        CallHook(Hooks(st).SimSetTdrOutputOfChannel, ch, !active ? -1 : (mode == trmdTDT ? 7 : 6));
    }
}

// Renews both channels after a change of units, mode or generator. Channel and function signals
// become absent, then a channel whose record survives is redrawn and made valid again; the
// functions stay absent until they are computed anew.
void RefreshChannels(TSignalTier& st) {
    const int channels = std::min(2, ModelChannelCount(st));
    TStatusSignalov& status = st.Signal.SignalStatus;
    bool held[2] = {false, false};
    for (int ch = 0; ch < channels; ++ch) {
        // Noted before the signals are marked absent, which would erase the answer. The comparison
        // relies on the order of tSigStatus, where data are valid from ssCalculated on.
        held[ch] = status.GetSigStatus(ch) >= ssCalculated;
        UpdateMainFormChannelEditors(st, ch, true);
    }
    MarkChannelAndFunctionSignalsAbsent(st.Signal);
    // A stopped channel's record holds volts, whatever unit it is read in: it stays, drawn in the unit its
    // readouts now name.
    for (int ch = 0; ch < channels; ++ch)
        if (held[ch] && RedrawStoppedChannel(st, ch)) status.SetSigStatus(ch, ssCalculated);
}

// A reference a channel in a TDR unit is read against changed (its plane, amplitude, base line or zero,
// the step's polarity): what was drawn against the old one goes, as after a scale change.
void ReferenceChanged(TSignalTier& st, int ch) {
    // A channel read in volts (0) does not use the references, so its display stays. The
    // registration test keeps changes made while the handlers are still being created from
    // reaching the acquisition.
    if (!TdrU(st).Registered || GetTdrVertScaleOfChannel(st, ch) == 0) return;
    BreakAcq(st);
    RedrawStoppedChannel(st, ch);
}

void MeasureChanged(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    const bool on = OnOff(u.Measure);
    // Statistics are emptied both on switching on and on switching off, so results from different
    // measurement periods do not mix.
    CallHook(st.Core.Hooks.ClearTdrMeasStatistics);
    Disable(u.Source, !on);
    Disable(u.ViewMargins, !on);
    for (TTdrMeasHandlers& m : u.Meas) {
        Disable(m.TdrParams, !on);
        Disable(m.TdtParams, !on);
        Disable(m.LeftMargins, !on);
        Disable(m.RightMargins, !on);
    }
    // The measurement starts afresh when it is switched on, after its items have been enabled.
    if (on) CallHook(Hooks(st).ResetTdrMeasFlag);
}

void ApplyPairedDutSetup(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    // PairedDutApplied remembers that the paired function was set up from here. The call that
    // removes it is then made once, on leaving the pair, and not at each later pass with a single
    // DUT.
    if (IsTdrPairedDut(st)) {
        CallHook(Hooks(st).SetPairedDutFunction, true, GetTdrDut(st));
        u.PairedDutApplied = true;
    } else if (u.PairedDutApplied) {
        CallHook(Hooks(st).SetPairedDutFunction, false, dutSingle);
        u.PairedDutApplied = false;
    }
    TTdrChannelHandlers& c1 = u.Ch[0];
    TTdrChannelHandlers& c2 = u.Ch[1];
    if (c1.VertScaleTDT && c2.VertScaleTDT)
        c2.VertScaleTDT->ChangeValueFromProgram(c1.VertScaleTDT->GetValueForProgram());
    if (c1.RefAmplTDT && c2.RefAmplTDT) c2.RefAmplTDT->ChangeValueFromProgram(c1.RefAmplTDT->GetValueForProgram());
}

void DutChanged(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    // A normalization is run for a given DUT, so one made for the former choice is switched off
    // before anything follows the new one.
    for (auto& c : u.Ch) SetOn(c.Normalize, false);
    // May put the DUT back to Single when an output is off, so the paired set-up is applied after
    // it and sees the final choice.
    UpdateOutputDependentItems(st);
    ApplyPairedDutSetup(st);
    ConditionOfHeterogeneityChanged(st);
}

// What TDR/TDT on or off enables of its own settings.
void ApplyModeEnabling(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    const bool on = IsTdrTdtOn(st);
    Disable(u.Dut, !on);
    Disable(u.ChSelect, !on);
    // HorizontalUnitsChanged reads this disabled state to decide about the unit choice.
    Disable(u.HorScale, !on);
    Disable(u.Unit, !(on && Sel(u.HorScale) != 0));
    for (int ch = 0; ch < 2; ++ch) UpdateChannelEnabling(st, ch);
    UpdateVelocityEnabling(st);
}

// Carries a change of mode through in a set order: enabling, units, normalization, averaging,
// destinations, paired set-up, simulated steps and last the channel display. The display reads the
// destinations and scales, so it has to come after the steps that may change them.
void ModeChanged(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    const bool on = IsTdrTdtOn(st);
    if (IsSrdGeneratorFitted(st) && u.PreTrig) {
        // With an SRD generator the delay is held at 25 ns while TDR or TDT is on and can be
        // edited again once the mode is Off, still at that value.
        if (on) u.PreTrig->ChangeValueFromProgram(2.5e-8);
        u.PreTrig->SetDisabled(on);
    }
    ApplyModeEnabling(st);
    HorizontalUnitsChanged(st);
    for (int ch = 0; ch < 2; ++ch) ResetChannelNormalization(st, ch);
    if (!NormalizationWindowOpen(st))
        for (auto& c : u.Ch) SetOn(c.Normalize, false);

    // Averaging while TDR/TDT is on; the user's mode returns with Off.
    const bool wasOn = u.ModeBefore != trmdOff && IsTdrInstalled(st);
    // ModeBefore was taken by the mode's BeforeChange. Going from TDR to TDT finds the mode on
    // before and after, so averaging is left alone; just crossing between Off and on acts. A
    // replayed setting or one from a set-up or undo leaves the acquisition mode untouched.
    const bool replaying = st.Env().ReapplyAllSettings || OriginOf(u.Mode) == wcvFromSetupUndoA;
    if (!replaying && on && !wasOn)
        CallHook(u.Hooks.AverageForTdr, tavOn);
    else if (!replaying && !on && wasOn)
        CallHook(u.Hooks.AverageForTdr, tavOff);
    MeasureChanged(st);
    // Comes before the simulated steps and the display, both of which ask whether a channel has a
    // generator.
    if (on) FillOffChannels(st);
    ApplyPairedDutSetup(st);
    UpdateSimulatedOutputs(st);
    RefreshChannels(st);
    ConditionOfHeterogeneityChanged(st);
}

// Ends the channel's normalization, settles a clash with the other channel, then brings polarity,
// simulated step and display in line with the new generator.
void DestinationChanged(TSignalTier& st, int ch, TAppleHandler* h) {
    TTdrUnit& u = TdrU(st);
    SetOn(u.Ch[static_cast<size_t>(ch)].Normalize, false);
    const int d = Dest(st, ch);
    // The two channels never share a generator.
    if (FromUser(h) && d != tstmOff && Dest(st, 1 - ch) == d) {
        // The other channel gets the generator this one did not take. If the user puts channel 1
        // on G2 while channel 2 holds it, channel 2 moves to G1 when output 1 is on or no
        // generator is fitted, else to Off. Changes by the program skip this, since code such as
        // OutputSwitchedOff arranges both channels itself.
        const int g = 1 - d;
        SetDest(st, 1 - ch, OutputOn(st, g) || !AnyGeneratorFitted(st) ? g : tstmOff);
    }
    UpdateChannelEnabling(st, ch);
    ResetChannelNormalization(st, ch);
    // Sent after the reset, which may have set the polarity to that of the new generator's head.
    SendGeneratorPolarity(st, ch);
    UpdateSimulatedOutputs(st);
    RefreshChannels(st);
    ConditionOfHeterogeneityChanged(st);
}

void VerticalUnitsChanged(TSignalTier& st, int ch, bool tdt) {
    TTdrUnit& u = TdrU(st);
    if (!tdt) {
        bool rhoOrOhm = false;
        // One channel in rho or ohm is enough to ask for averaging to be kept. Reapplied settings
        // do not ask.
        for (const auto& c : u.Ch) rhoOrOhm |= Sel(c.VertScaleTDR) != 0;
        if (rhoOrOhm && IsTdrTdtOn(st) && !st.Env().ReapplyAllSettings) CallHook(u.Hooks.AverageForTdr, tavKeep);
    }
    // With a paired DUT channel 2 copies the scale of channel 1. The copy starts from channel 1
    // alone, so the change it causes on channel 2 does not come back.
    if (ch == 0 && IsTdrPairedDut(st)) {
        TRadioSwApplHandler* a = tdt ? u.Ch[0].VertScaleTDT : u.Ch[0].VertScaleTDR;
        TRadioSwApplHandler* b = tdt ? u.Ch[1].VertScaleTDT : u.Ch[1].VertScaleTDR;
        if (a && b) b->ChangeValueFromProgram(a->GetValueForProgram());
    }
    CallHook(u.Hooks.RestartTdrChannelStatistics, ch);
    RefreshChannels(st);
    ConditionOfHeterogeneityChanged(st);
}

void NormalizeChanged(TSignalTier& st, int ch, TAppleHandler* h) {
    TTdrUnit& u = TdrU(st);
    TTdrChannelHandlers& c = u.Ch[static_cast<size_t>(ch)];
    const bool on = OnOff(c.Normalize);
    const bool before = c.NormalizeBefore;
    // Stored before the early returns below, so the next change is compared with the latest value
    // even when nothing was done for this one.
    c.NormalizeBefore = on;
    BreakAcq(st);
    if (!u.Registered) return;
    // A set-up that switches normalization on does not open the window here; the request is just
    // noted in the unit.
    if (on && !before && OriginOf(h) == wcvFromSetupUndoA) {
        u.NormalizeRequestedBySetup = true;
        return;
    }
    if (on == before) return;
    // The corrected signal of channel 1, or of a pair, is F1 and that of channel 2 is F2, so the
    // layer that is freed follows the same choice.
    CallHook(st.Signal.Hooks.DestroySignalLayer, ch == 0 || IsTdrPairedDut(st) ? snF1 : snF2);
    if (on) {
        StartTdrNormalization(st, ch, GetTdrDut(st), false);
    } else {
        // Undo the normalized display.
        if (IsTdrReflectionMode(st)) {
            Disable(c.RefAmplTDR, false);
            Disable(c.BaseLineTDR, false);
        }
        CallHook(Hooks(st).HideCorrectedFunction, ch == 0 || IsTdrPairedDut(st) ? 0 : 1);
        RefreshChannels(st);
        // Releases the five settings that StartTdrNormalization locked. This enables velocity and
        // dielectric constant together, so UpdateVelocityEnabling runs afterwards to settle which
        // of them may be edited.
        for (const char* m : {"TB:Units", "TDR:HorScale", "TDR:Unit", "TDR:Veloc", "TDR:DielConst"})
            if (TAppleHandler* s = FindSetting(&st.Env(), m)) s->SetDisabled(false);
        UpdateVelocityEnabling(st);
    }
}

// Keeps the left margin below the right one by moving the margin that was not edited. A left
// margin set to 2500 with the right one at 2400 pushes the right one to 2501.
void MarginChanged(TSignalTier& st, int source, bool left) {
    TTdrMeasHandlers& m = TdrU(st).Meas[static_cast<size_t>(source)];
    if (!m.LeftMargins || !m.RightMargins) return;
    const int l = m.LeftMargins->GetValueForProgram(), r = m.RightMargins->GetValueForProgram();
    if (l < r) return;
    if (left)
        m.RightMargins->ChangeValueFromProgram(l + 1);
    else
        m.LeftMargins->ChangeValueFromProgram(r - 1);
}

const TSignalObj& MarginSignal(TSignalTier& st, int source) {
    // In the order of the sources Ch1, Ch2, NormCh1, NormCh2: a normalized channel is read from
    // the function signal that shows it.
    static const int sn[] = {Ch1, snCh2, snF1, snF2};
    return st.Signal.YT(sn[source]);
}

// The screen a source's margins lie on: its left edge and time per division. A channel's next record
// takes the timebase's screen, so a margin typed before that acquisition lands where it will be read.
void MarginScreen(TSignalTier& st, int source, double& left, double& perDiv) {
    if (source == tmsCh1 || source == tmsCh2) {
        left = GetPretriggerTime(st);
        perDiv = GetTimeScaleValue(st);
        return;
    }
    // A normalized source is a function, so its margins lie on the screen stored in that signal
    // and not on the timebase.
    const TSignalObj& o = MarginSignal(st, source);
    left = o.Time_LeftScreen_Main();
    perDiv = o.TimeFreq_ToDiv();
}

// The horizontal unit the screen shows, in which margins are shown and typed: its name and its amount per
// second (a time, bits, or a distance along the line).
double MarginUnitPerSecond(TSignalTier& st, int source, std::string& name) {
    static const char* const names[] = {"", "Bit", "m", "ft", "in"};
    const int unit = GetHorizontalUnits(st);
    double k = 0;
    if (unit == 1) k = TimeToBits(st, 1.0);
    if (unit >= 2 && unit <= 4) k = TdrTimeToDistance(st, unit, 1.0);
    // A unit whose factor is not positive falls through to the signal's own X dimension with
    // factor 1. The result is therefore greater than 0, and MarginFromTime can divide by it.
    if (unit >= 1 && unit <= 4 && k > 0) {
        name = names[unit];
        return k;
    }
    name = MarginSignal(st, source).Dimens_X_Main();
    if (name.empty()) name = "s";
    return 1;
}

// A margin is an X position (screen quanta, 4000 across 10 divisions) of its source, shown and typed as
// the time there (or the bit or distance of that time); a source without a screen yet shows the position
// itself.
std::string MarginText(TSignalTier& st, int source, double x) {
    double left, perDiv;
    MarginScreen(st, source, left, perDiv);
    if (!(perDiv > 0)) return FormatValueWithPrefix(ammNone, 5, true, x, false, false, true, "");
    // With the left edge at 0 and 1 ns per division, position 2000 gives 2000 / 4000 * 10 * 1 ns =
    // 5 ns, the middle of the screen.
    const double t = left + x / 4000 * 10 * perDiv;
    std::string unit;
    const double k = MarginUnitPerSecond(st, source, unit);
    return FormatValueWithPrefix(ammBoth, 5, false, t * k, false, false, true, "") + unit;
}
// The inverse of MarginText, changing the typed value in place: 5 ns at 1 ns per division from 0
// becomes position 2000, rounded to a whole quantum. Without a screen the value is kept as the
// position itself, which is how MarginText shows it then.
void MarginFromTime(TSignalTier& st, int source, double& v) {
    double left, perDiv;
    MarginScreen(st, source, left, perDiv);
    std::string unit;
    const double t = v / MarginUnitPerSecond(st, source, unit);
    if (perDiv > 0) v = std::nearbyint((t - left) / (10 * perDiv) * 4000);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Queries

bool IsTdrInstalled(const TSignalTier& st) { return st.Core.Startup.TdrInstalled || Demo(st); }
// Demo mode counts as installed whatever these two flags say. Code that sends generator commands
// therefore asks for the installation and for the generator separately.
bool IsTdGeneratorFitted(const TSignalTier& st) { return st.Core.Startup.TdGeneratorFitted; }
bool IsSrdGeneratorFitted(const TSignalTier& st) { return st.Core.Startup.SrdGeneratorFitted; }

bool IsTdrTdtOn(const TSignalTier& st) { return IsTdrInstalled(st) && Sel(TdrU(st).Mode) != trmdOff; }
bool IsTdrReflectionMode(const TSignalTier& st) { return IsTdrInstalled(st) && Sel(TdrU(st).Mode) == trmdTDR; }
std::string GetTdrTdtName(const TSignalTier& st) { return IsTdrReflectionMode(st) ? "TDR" : "TDT"; }
// Reads as Off while TDR is not installed, even if the setting itself holds TDR or TDT.
int GetTdrModeValue(const TSignalTier& st) { return IsTdrTdtOn(st) ? Sel(TdrU(st).Mode) : trmdOff; }
int GetTdrDut(const TSignalTier& st) {
    const TRadioSwApplHandler* h = TdrU(st).Dut;
    // A disabled DUT counts as Single. Switching the mode off disables it, so the paired behaviour
    // ends while the stored choice remains.
    return h && !h->Disabled() ? h->GetValueForProgram() : dutSingle;
}
bool IsTdrPairedDut(const TSignalTier& st) { return IsTdrTdtOn(st) && GetTdrDut(st) != dutSingle; }
bool IsTdrChannel1Selected(const TSignalTier& st) { return Sel(TdrU(st).ChSelect) == 0; }
bool IsTdrChannelActive(const TSignalTier& st, int ch) {
    return (ch == 0 || ch == 1) && IsTdrTdtOn(st) && Dest(st, ch) != tstmOff;
}

// The unit a channel is read in: 0 volts, 1 rho, 2 ohm, 3 gain, matching TTDRTDT_Vert_Scale. An
// inactive channel is in volts.
int GetTdrVertScaleOfChannel(const TSignalTier& st, int ch, bool ignoreWizard) {
    if (!IsTdrChannelActive(st, ch)) return 0;
    // A channel marked by a normalization start reads in volts while the normalization window is
    // open, unless the caller asks to ignore that.
    if (!ignoreWizard && HookTrue(TdrU(st).Hooks.IsNormalizationWindowOpen) &&
        TdrU(st).Ch[static_cast<size_t>(ch)].Marked)
        return 0;
    const TTdrUnit& u = TdrU(st);
    if (GetTdrModeValue(st) == trmdTDR) return Sel(u.Ch[static_cast<size_t>(ch)].VertScaleTDR);
    // Both channels of a paired DUT follow the TDT scale of channel 1. Item 1, "Gain", becomes 3
    // because 1 and 2 already stand for rho and ohm.
    const int c = IsTdrPairedDut(st) ? 0 : ch;
    return Sel(u.Ch[static_cast<size_t>(c)].VertScaleTDT) == 1 ? 3 : 0;
}

// Hands a channel's signal the references for the current mode, so later conversions to rho, ohm
// or gain use the values of the right editors. Outside TDR/TDT the signal is left as it was.
void SetTdrReferencesOfSignal(const TSignalTier& st, int ch, TSignalObj& o) {
    if (!IsTdrTdtOn(st) || ch < 0 || ch > 1) return;
    const TTdrChannelHandlers& t = TdrU(st).Ch[static_cast<size_t>(ch)];
    const bool tdr = IsTdrReflectionMode(st);
    double ampl = ValueOr(tdr ? t.RefAmplTDR : t.RefAmplTDT, 0.1);
    // The editor holds the amplitude and the polarity setting gives it its sign: 0.2 V with "Neg"
    // becomes -0.2 V.
    if (ValueOr(t.Polar, 0) == 1) ampl = -ampl;
    o.SetTDRTDT_AmplitudeWithPolarity(ampl);
    o.SetTDRTDT_Zero(ValueOr(tdr ? t.BaseLineTDR : t.RefZeroTDT, 0));
    o.SetTDR_RefPlaneTime(ValueOr(t.RefPlane, 0));
    o.SetTDR_Normalization(ValueOr(t.Normalize, false));
}

int TdrHorizontalUnit(const TSignalTier& st) {
    // Skips 1, which is the bit unit of the horizontal axis: Time, Meter, Foot, Inch give 0, 2, 3,
    // 4. The clamp below keeps an unexpected ordinal inside this table.
    static const int units[] = {0, 2, 3, 4};
    const int h = std::clamp(Sel(TdrU(st).HorScale), 0, 3);
    return units[h];
}

double TdrVelocityFactor(const TSignalTier& st) {
    const TTdrUnit& u = TdrU(st);
    // A dielectric constant of 4 gives a factor of 0.5. The lower bound keeps the root above 0 and
    // the quotient finite if the setting were 0 or negative.
    if (Sel(u.Unit) == 1) return 1 / std::sqrt(std::max(TdrNum(u.DielConst, 1), 1e-12));
    return TdrNum(u.Veloc, 1);
}
double TdrDielectricConstant(const TSignalTier& st) {
    const TTdrUnit& u = TdrU(st);
    if (Sel(u.Unit) == 1) return TdrNum(u.DielConst, 1);
    const double v = TdrNum(u.Veloc, 1);
    // The same relation the other way round: a velocity factor of 0.5 gives 4.
    return 1 / (v * v);
}

namespace {
double MetresPerSecond(const TSignalTier& st) {
    // A reflected step covers the line twice, so in TDR a time stands for half the distance. At
    // velocity factor 1, 10 ns is about 1.5 m in TDR and about 3 m in TDT.
    const double k = IsTdrReflectionMode(st) ? 2 : 1;
    return kLightSpeed / k * TdrVelocityFactor(st);
}
}  // namespace

double TimeToMetres(const TSignalTier& st, double t) { return t * MetresPerSecond(st); }
double TimeToFeet(const TSignalTier& st, double t) { return TimeToMetres(st, t) / 0.3048; }
double TimeToInches(const TSignalTier& st, double t) { return TimeToMetres(st, t) / 0.0254; }
double MetresToTime(const TSignalTier& st, double m) { return m / MetresPerSecond(st); }
double FeetToTime(const TSignalTier& st, double ft) { return MetresToTime(st, ft * 0.3048); }
double InchesToTime(const TSignalTier& st, double in) { return MetresToTime(st, in * 0.0254); }

double TdrTimeToDistance(const TSignalTier& st, int unit, double t) {
    switch (unit) {
        case 2: return TimeToMetres(st, t);
        case 3: return TimeToFeet(st, t);
        case 4: return TimeToInches(st, t);
        // Units that are not distances, such as time or bits, pass through unchanged, and
        // TdrDistanceToTime does the same, so the two stay inverse.
        default: return t;
    }
}
double TdrDistanceToTime(const TSignalTier& st, int unit, double d) {
    switch (unit) {
        case 2: return MetresToTime(st, d);
        case 3: return FeetToTime(st, d);
        case 4: return InchesToTime(st, d);
        default: return d;
    }
}

// Impedance seen by a 50 ohm system: rho 0 gives 50 and rho 0.5 gives 150 ohm. The quotient has no
// value at rho 1, so a narrow band around it gives 1e6.
double RhoToOhm(double rho) {
    if (rho < 0.9999) return 50 * (1 + rho) / (1 - rho);
    if (rho < 1.0001) return 1e6;
    // Above 1 the quotient is negative; subtracting it puts the result above 1e6, where OhmToRho
    // recognizes it. Rho 1.5 gives 1e6 + 250.
    return 1e6 - 50 * (1 + rho) / (1 - rho);
}
double OhmToRho(double z) {
    if (z < 1000001) return (z - 50) / (z + 50);
    // Undoes the branch above 1e6: 1000250 gives (-250 - 50) / (-250 + 50) = 1.5.
    return (1e6 - z - 50) / (1e6 - z + 50);
}

bool TdrChannelRefreshSwitch(const TSignalTier&) { return false; }
void TdrStartupHook(TSignalTier&) {}

// ---------------------------------------------------------------------------------------------------
// Stimulus outputs and heads

std::string FormatOutputPrefix(int output) { return ":OUT" + std::to_string(output + 1) + ":"; }

// The answer holds the values of both outputs separated by a blank. For output 0 the text before
// the blank is taken, for output 1 the text after it, cut at a further blank. "0.057 -0.055" gives
// 0.055 * -0.985, about -0.0542, for output 1. An answer without a blank gives no value.
std::optional<double> ParseTdHeadAnswer(const std::string& answer, int output) {
    const size_t blank = answer.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    std::string part = output == 0 ? answer.substr(0, blank) : answer.substr(blank + 1);
    const size_t end = part.find(' ');
    if (end != std::string::npos) part = part.substr(0, end);
    double v = 0;
    // Two blanks in a row leave an empty part, which counts as unreadable just as text that is no
    // finite number does.
    if (part.empty() || !ParseAnswerReal(part, v) || !std::isfinite(v)) return std::nullopt;
    return v * 0.985;
}

// The sign carries the head's polarity, so the limits apply to the magnitude, both ends excluded.
bool IsValidTdHead(double value) { return std::fabs(value) > 0.01 && std::fabs(value) < 0.2; }

// One step of the detection, to be repeated while it returns false because the answer is still
// due. True ends it, and read then tells whether value holds a reading.
bool StepDetectTdHeads(TSignalTier& st, TLinkExchange& x, int output, bool& read, double& value) {
    value = 0;
    read = false;
    if (!IsInstrumentConnected(st)) {
        x.Release();
        // Without an instrument a positive head on output 1 and a negative one on output 2 are
        // reported, so both polarities can be used.
        value = output == 0 ? 0.05625 : -0.05438;
        read = true;
        return true;
    }
    std::optional<std::string> answer;
    if (!StepQueryLine(st, x, "TdGen:DetectHeads? " + std::to_string(output + 1), false, answer)) return false;
    // A query that ended without an answer finishes the detection with read still false, which
    // TakeTdHead treats as a bad head.
    if (!answer) return true;
    const std::optional<double> v = ParseTdHeadAnswer(*answer, output);
    if (!v) return true;
    value = *v;
    read = true;
    return true;
}

namespace {

// What the detection found is taken.
void TakeTdHead(TSignalTier& st, int output, bool read, double v) {
    // Turns the detection's result into settings. A usable head sets polarity, label and
    // sensitivity; otherwise the label names the problem and the output is switched off again.
    TTdrOutputHandlers& o = TdrU(st).Out[static_cast<size_t>(output)];
    if (read && IsValidTdHead(v)) {
        SetSel(o.TdCurrentMode, 0);
        o.NegativeHead = v < 0;
        if (o.TdHead) o.TdHead->ChangeValueFromProgram(o.NegativeHead ? "Negative TD Head" : "Positive TD Head");
        if (o.TdSensitive) {
            // The range is narrowed to the side of zero that fits the head before the value is
            // set, so the value meets the limits of its own polarity.
            o.TdSensitive->SetMin(o.NegativeHead ? -0.06 : 0);
            o.TdSensitive->SetMax(o.NegativeHead ? 0 : 0.06);
            // The detected value also becomes the middle value, which is what the "Auto"
            // sensitivity mode goes back to later.
            o.TdSensitive->SetMid(v);
            o.TdSensitive->ChangeValueFromProgram(v);
        }
        return;
    }
    // A reading of practically 0 means that no head is there. A reading outside the limits or a
    // failed query counts as a bad one.
    const bool none = read && std::fabs(v) < 1e-15;
    if (o.TdHead) o.TdHead->ChangeValueFromProgram(none ? "No TD Head" : "Bad TD Head");
    // Reapplying the settings switches the output off without a dialog.
    if (!st.Env().ReapplyAllSettings) {
        const std::string n = std::to_string(output + 1);
        const std::string text = none ? "The TD head is not connected to output " + n + "."
                                      : "The TD head of output " + n + " does not work properly.";
        ShowDlgQev(st, "TD Head Error", text, "N/U", "Ok", "N/U", false, tfMiddle);
    }
    // Runs the output's change callback, which withdraws the generator from the channels.
    // StimulusOutputSwitched tests the output again after the detection for this reason.
    SetOn(o.On, false);
}

// What switching an output on or off does once its head, if it has one to detect, is known.
void EndStimulusOutputSwitched(TSignalTier& st, int output, bool on) {
    TTdrUnit& u = TdrU(st);
    TTdrOutputHandlers& o = u.Out[static_cast<size_t>(output)];
    // A generator's button is enabled before a channel takes it and disabled after none has it.
    if (on) {
        UpdateOutputDependentItems(st);
        OutputSwitchedOn(st, output);
        // Outside TDR/TDT the output goes to one channel at most; with the mode on, channels still
        // Off are given what is available.
        if (IsTdrTdtOn(st)) FillOffChannels(st);
    } else {
        OutputSwitchedOff(st, output);
    }
    if (on && IsSrdGeneratorFitted(st) && !st.Env().ReapplyAllSettings) {
        // A refusal switches the output off again, and the change callback of that does the
        // clearing up. The return keeps the enable command for an output that was not confirmed
        // from being sent.
        if (!ConfirmTwice(st, "Warning!", TdrSettingsText(st, "SRD_GeneratAtten"), "Switch On", "Cancel", "")) {
            SetOn(o.On, false);
            return;
        }
    } else if (o.SrdLimit) {
        // In the other cases the limit returns to 2.5 V together with the accepted one. The two
        // have to move together, since a limit above the accepted one is what PollSrdLimitTimers
        // asks about.
        o.SrdLimit->ChangeValueFromProgram(2.5);
        o.AcceptedLimit = 2.5;
    }
    UpdateOutputEnabling(st, output);
    // On switching off, this is where the output's button gets barred, after the channels have
    // left it. On switching on it repeats the work for the final state.
    UpdateOutputDependentItems(st);
    ApplyHeadPolarities(st);
    SendGeneratorOutputEnable(st, output);
    UpdateSimulatedOutputs(st);
}

}  // namespace

// Detects the head of an output over the link in steps and then calls the continuation, if there
// is one. The result has been taken by that time, so the continuation finds the output's final
// state.
void CheckTdHeadThen(TSignalTier& st, int output, std::function<void()> then) {
    TTdrOutputHandlers& o = TdrU(st).Out[static_cast<size_t>(output)];
    // The label is registered disabled and becomes active with the first detection.
    if (o.TdHead) o.TdHead->SetDisabled(false);
    auto x = std::make_shared<TLinkExchange>();
    TSignalTier* p = &st;
    // The exchange is shared with the closure so that it lives from one step to the next. The
    // program state is held by address and must outlive the link work. Returning false asks for
    // another step.
    CarryLinkWork(st, [p, x, output, then = std::move(then)] {
        bool read = false;
        double v = 0;
        if (!StepDetectTdHeads(*p, *x, output, read, v)) return false;
        TakeTdHead(*p, output, read, v);
        if (then) then();
        return true;
    });
}

void CheckTdHead(TSignalTier& st, int output) { CheckTdHeadThen(st, output, nullptr); }

void StimulusOutputSwitched(TSignalTier& st, int output) {
    const bool on = OutputOn(st, output);
    if (on && IsTdGeneratorFitted(st) && IsTdrInstalled(st)) {
        // Switched on with a head to detect: the rest follows the detection, unless it switched the output
        // off (which ran this again).
        TSignalTier* p = &st;
        CheckTdHeadThen(st, output, [p, output] {
            if (OutputOn(*p, output)) EndStimulusOutputSwitched(*p, output, true);
        });
        return;
    }
    // Switching off, and switching on without a TD head to detect, need no answer from the link
    // and finish at once.
    EndStimulusOutputSwitched(st, output, on);
}

void ResetChannelNormalize(TSignalTier& st, int ch, bool clearPlane) {
    TTdrChannelHandlers& c = TdrU(st).Ch[static_cast<size_t>(ch)];
    SetOn(c.Normalize, false);
    // 0 lies below the smallest plane a user can set and is shown as "Undefined".
    if (clearPlane && c.RefPlane) c.RefPlane->ChangeValueFromProgram(0);
}

// Returns the stimulus side to rest: normalized displays are removed, both outputs go off and the
// SRD limits fall back to 2.5 V.
void SwitchOffTdrStimuli(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    if (!u.Registered) return;
    for (int ch = 0; ch < 2; ++ch) {
        // The layer and the corrected function exist for normalized channels, so the others are
        // passed over.
        if (!OnOff(u.Ch[static_cast<size_t>(ch)].Normalize)) continue;
        CallHook(st.Signal.Hooks.DestroySignalLayer, ch == 0 ? snF1 : snF2);
        CallHook(Hooks(st).HideCorrectedFunction, ch);
        ResetChannelNormalize(st, ch, true);
    }
    u.NormalizeRequestedBySetup = false;
    for (TTdrOutputHandlers& o : u.Out) {
        SetOn(o.On, false);
        if (o.SrdLimit) o.SrdLimit->ChangeValueFromProgram(2.5);
        o.AcceptedLimit = 2.5;
        // A raise still waiting for its question is dropped, so no dialog comes up for an output
        // that is now off.
        o.LimitTimer.Stop();
    }
}

// Asks the user about a raised limit. Until the answer is yes, the amplitude keeps its former
// maximum; a refusal puts the last accepted limit back.
void ConfirmSrdLimit(TSignalTier& st, int output) {
    TTdrUnit& u = TdrU(st);
    TTdrOutputHandlers& o = u.Out[static_cast<size_t>(output)];
    // Stopped before the dialog opens, so polling while it is up does not ask a second time.
    o.LimitTimer.Stop();
    if (!o.SrdLimit) return;
    const bool set = ConfirmTwice(st, "Warning!", TdrSettingsText(st, "SRD_IncreaseLimit"), "Set", "Cancel", "");
    if (!set) {
        o.SrdLimit->ChangeValueFromProgram(o.AcceptedLimit);
        return;
    }
    o.AcceptedLimit = o.SrdLimit->GetValueForProgram();
    // The accepted limit becomes the highest amplitude that can be set, and paired outputs take
    // over both values.
    if (o.SrdAmpl) o.SrdAmpl->SetMax(o.AcceptedLimit);
    if (Sel(u.G1VsG2) == 1) {
        TTdrOutputHandlers& p = u.Out[static_cast<size_t>(1 - output)];
        if (p.SrdLimit) p.SrdLimit->ChangeValueFromProgram(o.AcceptedLimit);
        p.AcceptedLimit = o.AcceptedLimit;
        if (p.SrdAmpl) p.SrdAmpl->SetMax(o.AcceptedLimit);
    }
}

void PollSrdLimitTimers(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    if (!u.Registered) return;
    for (int out = 0; out < 2; ++out) {
        TTdrOutputHandlers& o = u.Out[static_cast<size_t>(out)];
        // Expire answers true once and stops the timer, so one series of raises leads to one
        // question. If the user steps from 2.5 to 3 V, it comes a second after the last step.
        if (!o.LimitTimer.GetActive() || !o.LimitTimer.Expire(TdrNowMs(st))) continue;
        // A limit brought back meanwhile (a set-up, the outputs switched off) needs no confirmation.
        if (o.SrdLimit && o.SrdLimit->GetValueForProgram() > o.AcceptedLimit + 0.001) ConfirmSrdLimit(st, out);
    }
}

// ---------------------------------------------------------------------------------------------------
// Normalization

void StartTdrNormalization(TSignalTier& st, int ch, int dut, bool calibrationOnly) {
    // Prompts the user, then runs the normalization window through its hook. With calibrationOnly
    // the Normalize setting, the horizontal settings and the corrected function are left alone;
    // otherwise a result of 1 shows the corrected signal and another result switches Normalize
    // off.
    TTdrUnit& u = TdrU(st);
    TTdrChannelHandlers& c = u.Ch[static_cast<size_t>(ch)];
    const bool tdt = GetTdrModeValue(st) == trmdTDT;
    const bool paired = dut != dutSingle;
    // One of eight texts is chosen by pair or single channel, TDT or TDR, and calibration or
    // normalization. The single-channel texts then get the channel's number inserted.
    std::string key;
    if (paired)
        key = tdt ? (calibrationOnly ? "TDTComDifCalibrate" : "TDTComDifStartNormCal")
                  : (calibrationOnly ? "TDR_DifComCalibr" : "TDRComDifStartNormCal");
    else
        key = tdt ? (calibrationOnly ? "TDTChCalibrate" : "TDTChStartNormCal")
                  : (calibrationOnly ? "TDR_CalibrPerform" : "TDRChStartNormCal");
    std::string prompt = TdrSettingsText(st, key);
    if (!paired) prompt = FormatTextWithInt(prompt, ch + 1);
    if (!calibrationOnly) prompt += TdrSettingsText(st, "TDRSetTB");
    prompt += TdrSettingsText(st, "TDRPressOK");
    const int r = ShowDlgQev(st, GetTdrTdtName(st), prompt, "N/U", "OK", "Cancel", false, tfMiddle);
    if (r != 1) {
        // Switching the setting off runs NormalizeChanged, which takes the normalized display
        // back.
        if (!calibrationOnly) SetOn(c.Normalize, false);
        return;
    }
    // Makes GetTdrVertScaleOfChannel report volts for this channel while the window is open.
    c.Marked = true;
    if (!calibrationOnly) {
        // The normalization works on a time axis. The horizontal settings below stay locked until
        // NormalizeChanged releases them on switching off.
        SetSel(u.HorScale, 0);
        HorizontalUnitsChanged(st);
        for (const char* m : {"TB:Units", "TDR:HorScale", "TDR:Unit", "TDR:Veloc", "TDR:DielConst"})
            if (TAppleHandler* s = FindSetting(&st.Env(), m)) s->SetDisabled(true);
    }
    BreakAcq(st);
    const auto& run = Hooks(st).RunNormalizationWindow;
    // Without a window installed the result is 2, which is handled like a cancelled run: anything
    // but 1 switches Normalize off.
    const int result = run ? run(ch, tdt, dut, calibrationOnly, Dest(st, ch), Sel(c.Polar) == 1) : 2;
    if (!calibrationOnly) {
        if (result == 1) {
            // Channel 1 and a pair are shown in F1, channel 2 in F2; the caption then reads, for
            // example, "Corrected TDR (F1)".
            const int fn = ch == 0 || paired ? 0 : 1;
            CallHook(Hooks(st).ShowCorrectedFunction, fn, ch,
                     "Corrected " + GetTdrTdtName(st) + " (F" + std::to_string(fn + 1) + ")");
            RefreshChannels(st);
        } else {
            SetOn(c.Normalize, false);
        }
    }
}

// Finds the step in a record: the mean of its beginning is the zero, the mean of its end minus
// that is the amplitude, and the plane is the time of the first point at or past halfway. No
// points give the default result.
TTdrReference ComputeTdrReference(const double* points, int n, double t0, double dt) {
    TTdrReference r;
    if (!points || n <= 0) return r;
    // About a twentieth of the record at either end is averaged. With 1000 points these are points
    // 0..50 and 950..999. The bounds leave at least one point on each side even for a record of
    // one point, so neither division is by 0.
    const int nd = std::min(n / 20 + 1, n);
    const int first = std::min(19 * n / 20, n - 1);
    double d = 0, c = 0;
    for (int i = 0; i < nd; ++i) d += points[i];
    d /= nd;
    for (int i = first; i < n; ++i) c += points[i];
    c /= (n - first);
    const double mid = (c + d) / 2;
    for (int i = 0; i < n; ++i) {
        // Works for rising and falling steps. From 0 V to 0.4 V the halfway level is 0.2 V and the
        // first point at or above it counts; for a falling step it is the first at or below.
        if ((c >= d && points[i] >= mid) || (c < d && points[i] <= mid)) {
            r.RefPlane = t0 + i * dt;
            break;
        }
    }
    r.Ampl = c - d;
    r.Zero = d;
    return r;
}

// Takes the TDT references of a channel from a waveform kept in one of the memories M1..M4;
// another index changes nothing.
void MeasureTdrReference(TSignalTier& st, int ch, int memorySlot) {
    if (memorySlot < snM1 || memorySlot > snM4) return;
    const TSignalObj& o = st.Signal.YT(memorySlot);
    const int n = o.KolPointsAbs();
    // A negative point count is treated as an empty record, for which ComputeTdrReference gives
    // its default result.
    std::vector<double> v(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = o.GetReAbs(i);
    const TTdrReference r = ComputeTdrReference(v.data(), n, o.Time_LeftScreen_Main(), o.ArgNaTchkMain());
    TTdrChannelHandlers& c = TdrU(st).Ch[static_cast<size_t>(ch)];
    if (c.RefPlane) c.RefPlane->ChangeValueFromProgram(r.RefPlane);
    if (c.RefAmplTDT) c.RefAmplTDT->ChangeValueFromProgram(r.Ampl);
    if (c.RefZeroTDT) c.RefZeroTDT->ChangeValueFromProgram(r.Zero);
}

// ---------------------------------------------------------------------------------------------------
// Impedance readout

bool ComputeExcessReactance(const double* values, int first, int last, double dt, bool ohm, TExcessReactance& r) {
    // first and last are both included, and last has to lie within values, which is not tested
    // here.
    if (!values || last < first || first < 0) return false;
    // The deviations are taken in rho whatever the channel shows, so that d has one meaning.
    auto rho = [&](int i) { return ohm ? OhmToRho(values[i]) : values[i]; };
    const double rho0 = rho(first);
    // The impedance at the first point is the line's level before the discontinuity. Levels that
    // are not positive and finite give no result, since z is divided by below.
    const double z = RhoToOhm(rho0);
    if (!(z > 0) || !std::isfinite(z)) return false;
    double d = 0;
    // Sums the deviation from the starting level over time, so d is in seconds. A dip and a bump
    // of equal area cancel out.
    for (int i = first; i <= last; ++i) d += (rho(i) - rho0) * dt;
    // Corrects for a line other than 50 ohm and is 1 at z = 50.
    const double e = (z + 50) * (z + 50) / (4 * 50 * z);
    // A net dip reads as a capacitance, anything else as an inductance. At 50 ohm, d = -1 ps gives
    // 2 * 1e-12 / 50 = 40 fF and d = +1 ps gives 50 * 2 * 1e-12 = 100 pH.
    if (d < 0) {
        r.Capacitive = true;
        r.Value = e * (-2 * d / z);
    } else {
        r.Capacitive = false;
        r.Value = e * z * 2 * d;
    }
    return true;
}

// Decides whether the excess reactance readout applies. Mode, destination, DUT and vertical unit
// changes call it, because each can alter the unit the channel is read in.
void ConditionOfHeterogeneityChanged(TSignalTier& st) {
    THeterogeneity& h = TdrU(st).Heterogeneity;
    const bool was = h.FHeterogeneityEnable;
    const auto& mk = TdrU(st).Hooks.GetMarkerState;
    const TTdrMarkerState m = mk ? mk() : TTdrMarkerState{};
    // Both markers have to stand on the same input channel, one of the first two, since the region
    // between them is what gets measured.
    bool enable = IsTdrTdtOn(st) && (m.Mode == 1 || m.Mode == 3) && m.Source1 == m.Source2 &&
                  (m.Source1 == Ch1 || m.Source1 == snCh2) && m.Source1 < ModelChannelCount(st);
    int unit = 0;
    if (enable) {
        unit = GetTdrVertScaleOfChannel(st, m.Source1);
        // A level in volts or gain is no reflection coefficient or impedance, so just rho and ohm
        // qualify.
        enable = unit == 1 || unit == 2;
    }
    h.FHeterogeneityEnable = enable;
    h.FSignal = enable ? m.Source1 : 0;
    h.FOhm = unit == 2;
    // Redrawn on a change of the condition. On switching off this empties the two texts.
    if (was != enable) ReDrawHotAndDigit(st);
}

void ReDrawHotAndDigit(TSignalTier& st) {
    THeterogeneity& h = TdrU(st).Heterogeneity;
    // Emptied first, so a return further down leaves no value from an earlier marker position.
    h.ExcessText.clear();
    h.ValueText.clear();
    if (!h.FHeterogeneityEnable) return;
    const auto& mk = TdrU(st).Hooks.GetMarkerState;
    const TTdrMarkerState m = mk ? mk() : TTdrMarkerState{};
    const TSignalObj& o = st.Signal.YT(h.FSignal);
    const int n = o.KolPointsAbs();
    const double dt = o.ArgNaTchkMain();
    if (n <= 0 || !(dt > 0)) return;
    // The discontinuity lies between the two markers.
    auto index = [&](double t) {
        // Rounds a time to the nearest point and holds it inside the record, so a marker beyond
        // either end uses the end point.
        return std::clamp(static_cast<int>(std::lround((t - o.Time_LeftScreen_Main()) / dt)), 0, n - 1);
    };
    // The markers may stand in either order.
    const int a = index(std::min(m.X1, m.X2)), b = index(std::max(m.X1, m.X2));
    // Sized for the whole record although just the points from a to b are filled, because the
    // computation addresses them by their record index.
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = a; i <= b; ++i) v[static_cast<size_t>(i)] = o.GetReAbs(i);
    TExcessReactance r;
    if (!ComputeExcessReactance(v.data(), a, b, dt, h.FOhm, r)) return;
    h.ExcessText = TdrSettingsText(st, "Excess") + " " + (r.Capacitive ? "C" : "L");
    h.ValueText =
        FormatValueWithPrefix(ammBoth, 3, false, r.Value, false, false, true, "") + (r.Capacitive ? "F" : "H");
}

// ---------------------------------------------------------------------------------------------------
// Registration

namespace {

// "TDR:Stimul:G1VsG2" Paired: the larger amplitude and limit come down to the smaller, one performance for both.
void G1VsG2Changed(TSignalTier& st) {
    TTdrUnit& x = TdrU(st);
    if (Sel(x.G1VsG2) != 1) return;
    auto lower = [](TDoubleEditApplHandler* a, TDoubleEditApplHandler* b) {
        if (!a || !b) return;
        // Limits of 3 V and 5 V both become 3 V, so pairing does not raise an output.
        const double m = std::min(a->GetValueForProgram(), b->GetValueForProgram());
        a->ChangeValueFromProgram(m);
        b->ChangeValueFromProgram(m);
    };
    lower(x.Out[0].SrdLimit, x.Out[1].SrdLimit);
    lower(x.Out[0].SrdAmpl, x.Out[1].SrdAmpl);
    // The limits were just set by the program, and SrdLimitChanged passes such changes over, so
    // the accepted values are brought along here.
    for (auto& o : x.Out) o.AcceptedLimit = TdrNum(o.SrdLimit, 2.5);
    if (x.Out[0].SrdPerform && x.Out[1].SrdPerform)
        x.Out[1].SrdPerform->ChangeValueFromProgram(x.Out[0].SrdPerform->GetValueForProgram());
}

// A raised limit waits a second after the user's last raise before it is taken; paired outputs share it.
void SrdLimitChanged(TSignalTier& st, TAppleHandler* h) {
    TTdrUnit& x = TdrU(st);
    const int k = OutputOfTdrHandler(h);
    TTdrOutputHandlers& me = x.Out[static_cast<size_t>(k)];
    const double v = me.SrdLimit->GetValueForProgram();
    // The new limit is shown but not yet in force: the accepted limit and the amplitude's maximum
    // stay until ConfirmSrdLimit. The small margin keeps rounding from counting as a raise.
    if (FromUser(h) && v > me.AcceptedLimit + 0.001) {
        me.LimitTimer.Reset(TdrNowMs(st));  // the program asks a second after the last raise
        return;
    }
    // Code that sets a limit from the program looks after AcceptedLimit itself.
    if (OriginOf(h) == wcvFromProgramA) return;
    // What remains is a limit lowered by the user or one from a set-up, and both take effect
    // without a question.
    me.AcceptedLimit = v;
    if (me.SrdAmpl) me.SrdAmpl->SetMax(v);
    if (Sel(x.G1VsG2) == 1) {
        TTdrOutputHandlers& other = x.Out[static_cast<size_t>(1 - k)];
        if (other.SrdLimit) other.SrdLimit->ChangeValueFromProgram(v);
        other.AcceptedLimit = v;
        if (other.SrdAmpl) other.SrdAmpl->SetMax(v);
    }
}

}  // namespace

// Registers the settings with their limits and callbacks and fills the handler pointers of
// TTdrUnit. Registered is set once they all exist, and several functions above do nothing before
// that.
void CreateTdrCommands(TSignalTier& st) {
    TRootTreeSpider& root = st.Root();
    // The callbacks keep this address, so the program state must outlive the settings tree.
    TSignalTier* p = &st;
    TTdrUnit& u = TdrU(st);

    u.Mode = root.AddRadioSwCommand(
        "TDR:Mode", {.BeforeChange =
                         [p](TAppleHandler* h) {
                             // Kept for ModeChanged, which compares it with the new mode to tell
                             // switching on or off from a change between TDR and TDT.
                             TdrU(*p).ModeBefore = IsTdrInstalled(*p)
                                                       ? static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram()
                                                       : trmdOff;
                         },
                     .AfterChange = [p](TAppleHandler*) { ModeChanged(*p); },
                     .ItemMnemonics = "Off,TDR,TDT"});
    // Mask 6 bars "Differ" and "Common" at first; UpdateOutputDependentItems frees them when both
    // outputs are on.
    u.Dut = root.AddRadioSwCommand("TDR:DUT", {.DisabledBtns = 6,
                                               .BeforeChange =
                                                   [p](TAppleHandler* h) {
                                                       TTdrUnit& x = TdrU(*p);
                                                       x.DutBefore =
                                                           static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram();
                                                       // Leaving a paired DUT resets the functions of both
                                                       // channels, because they were used together. From
                                                       // Single, just the channels that are normalized have
                                                       // one to reset.
                                                       if (x.DutBefore != dutSingle && IsTdrTdtOn(*p)) {
                                                           CallHook(x.Hooks.ResetChannelFunction, 0);
                                                           CallHook(x.Hooks.ResetChannelFunction, 1);
                                                       } else {
                                                           for (int ch = 0; ch < 2; ++ch)
                                                               if (OnOff(x.Ch[static_cast<size_t>(ch)].Normalize))
                                                                   CallHook(x.Hooks.ResetChannelFunction, ch);
                                                       }
                                                   },
                                               .AfterChange = [p](TAppleHandler*) { DutChanged(*p); },
                                               .ItemMnemonics = "Single,Differ,Common"});
    u.ChSelect = root.AddRadioSwCommand("Shadow:TDR:ChSelect", {.ItemMnemonics = "Ch1,Ch2"});

    for (int ch = 0; ch < 2; ++ch) {
        const std::string pre = "TDR:Ch" + std::to_string(ch + 1) + ":";
        // The callbacks of both channels are the same code and find their channel through the path
        // of the handler that calls them.
        TTdrChannelHandlers& c = u.Ch[static_cast<size_t>(ch)];
        c.Destination = root.AddRadioSwCommand(
            pre + "Destination",
            {.InitVal = tstmOff,
             .AfterChange = [p](TAppleHandler* h) { DestinationChanged(*p, ChannelOfTdrHandler(h), h); },
             .ItemMnemonics = "G1, G2, Off"});
        c.Polar = root.AddRadioSwCommand(pre + "Polar", {.AfterChange =
                                                             [p](TAppleHandler* h) {
                                                                 SendGeneratorPolarity(*p, ChannelOfTdrHandler(h));
                                                                 // The polarity gives the reference amplitude its
                                                                 // sign, so a channel shown in rho, ohm or gain has
                                                                 // to be drawn anew.
                                                                 ReferenceChanged(*p, ChannelOfTdrHandler(h));
                                                             },
                                                         .ItemMnemonics = "Pos,Neg"});
        c.VertScaleTDR = root.AddRadioSwCommand(
            pre + "VertScaleTDR",
            {.AfterChange = [p](TAppleHandler* h) { VerticalUnitsChanged(*p, ChannelOfTdrHandler(h), false); },
             .ItemMnemonics = "Volt,Rho,Ohm"});
        // Mask 4 bars the third item, "dBGain".
        c.VertScaleTDT = root.AddRadioSwCommand(
            pre + "VertScaleTDT",
            {.DisabledBtns = 4,
             .AfterChange = [p](TAppleHandler* h) { VerticalUnitsChanged(*p, ChannelOfTdrHandler(h), true); },
             .ItemMnemonics = "Volt,Gain,dBGain"});
        // Calibration and saving the reference waveform share the start routine, which chooses its
        // prompts by the current mode; neither switches Normalize on.
        c.DoCalibrateRho = root.AddSideMenuCommand(pre + "DoCalibrateRho", [p](TAppleHandler* h) {
            StartTdrNormalization(*p, ChannelOfTdrHandler(h), GetTdrDut(*p), true);
        });
        c.SaveRefWfm = root.AddSideMenuCommand(pre + "SaveRefWfm", [p](TAppleHandler* h) {
            StartTdrNormalization(*p, ChannelOfTdrHandler(h), GetTdrDut(*p), true);
        });
        c.Normalize = root.AddOnOffCommand(pre + "Normalize", false, nullptr,
                                           [p](TAppleHandler* h) { NormalizeChanged(*p, ChannelOfTdrHandler(h), h); });
        c.CorrectTime = root.AddDoubleNewEditSwCommand(
            pre + "CorrectTime", {.AfterChange =
                                      [p](TAppleHandler* h) {
                                          const int k = ChannelOfTdrHandler(h);
                                          // The corrected rise time shapes the step of a
                                          // normalized channel, so it is rebuilt just when one is
                                          // in use.
                                          if (OnOff(TdrU(*p).Ch[static_cast<size_t>(k)].Normalize))
                                              CallHook(TdrU(*p).Hooks.BuildNormalizationStep, k);
                                      },
                                  .Atom = 5e-13,
                                  .FineStep = 0.05,
                                  .FineStepMode = tasmAccurasy,
                                  .CoarseStepMode = tasm12510,
                                  .Max = 1e-8,
                                  .Mid = 5e-11,
                                  .Min = 1e-11,
                                  .ResultDigits = 4,
                                  .MegaMicro = ammBoth,
                                  .Dimension = "s",
                                  .IncType = itHorizontal,
                                  .InitVal = 5e-11});
        c.RefPlane = root.AddDoubleNewEditSwCommand(
            pre + "RefPlane",
            {.VarToStr =
                 [p](TAppleHandler*, double v) {
                     // The smallest setting, 9.99e-10, lies just below this threshold, so it reads
                     // as "Undefined" like the cleared 0.
                     if (v < 9.999999e-10) return TdrSettingsText(*p, "Undefined");
                     return FormatValueWithPrefix(ammBoth, 6, false, v, false, false, true, "") + "s";
                 },
             .AfterChange =
                 [p](TAppleHandler* h) {
                     TTdrUnit& x = TdrU(*p);
                     // A pair has one reference plane: channel 2 copies channel 1, and not the
                     // other way round, so the copy does not echo.
                     if (ChannelOfTdrHandler(h) == 0 && IsTdrPairedDut(*p) && x.Ch[1].RefPlane)
                         x.Ch[1].RefPlane->ChangeValueFromProgram(x.Ch[0].RefPlane->GetValueForProgram());
                     ReferenceChanged(*p, ChannelOfTdrHandler(h));
                 },
             .Atom = 1e-13,
             .FineStep = 1e-12,
             .CoarseStep = 1e-10,
             .Max = 1e-7,
             .Mid = 1.2e-8,
             .Min = 9.99e-10,
             .ResultDigits = 5,
             .MegaMicro = ammBoth,
             .Dimension = "s",
             .IncType = itHorizontal,
             .InitVal = 7e-9});
        // The plane is cleared to 0 ("Undefined"), below the minimum a user can set.
        c.RefPlane->SetWithZero(true);
        // Builds the voltage editors of a channel, which share steps, digits and unit and differ
        // in range, start value and callback.
        auto volts = [&](const std::string& leaf, double lo, double mid, double hi, double init, double atom,
                         double fine, TApplChangeProc after) {
            return root.AddDoubleNewEditSwCommand(pre + leaf, {.AfterChange = std::move(after),
                                                               .Atom = atom,
                                                               .FineStep = fine,
                                                               .CoarseStep = 0.01,
                                                               .Max = hi,
                                                               .Mid = mid,
                                                               .Min = lo,
                                                               .ResultDigits = 5,
                                                               .MegaMicro = ammBoth,
                                                               .Dimension = "V",
                                                               .IncType = itVertical,
                                                               .InitVal = init});
        };
        auto reference = [p](TAppleHandler* h) { ReferenceChanged(*p, ChannelOfTdrHandler(h)); };
        // Positive values only, since in TDR the direction of the step comes from the polarity
        // setting. The TDT amplitude below may be negative.
        c.RefAmplTDR = volts("RefAmplTDR", 0.001, 0.2, 10, 0.1, 1e-4, 0.001, reference);
        c.BaseLineTDR = volts("BaseLineTDR", -10, 0, 10, -0.2, 5e-5, 0.0005, reference);
        // Has a callback of its own because with a paired DUT the amplitude of channel 1 is also
        // that of channel 2.
        c.RefAmplTDT = volts("RefAmplTDT", -10, 0, 10, 0.4, 1e-4, 0.001, [p](TAppleHandler* h) {
            TTdrUnit& x = TdrU(*p);
            if (ChannelOfTdrHandler(h) == 0 && IsTdrPairedDut(*p) && x.Ch[1].RefAmplTDT)
                x.Ch[1].RefAmplTDT->ChangeValueFromProgram(x.Ch[0].RefAmplTDT->GetValueForProgram());
            ReferenceChanged(*p, ChannelOfTdrHandler(h));
        });
        c.RefZeroTDT = volts("RefZeroTDT", -10, 0, 10, 0, 5e-5, 0.0005, reference);
    }

    u.HorScale = root.AddRadioSwCommand(
        "TDR:HorScale",
        {.AfterChange = [p](TAppleHandler*) { HorizontalUnitsChanged(*p); }, .ItemMnemonics = "Time,Meter,Foot,Inch"});
    u.Unit = root.AddRadioSwCommand("TDR:Unit", {.AfterChange = [p](TAppleHandler*) { UpdateVelocityEnabling(*p); },
                                                 .ItemMnemonics = "Velocity, DielConst"});
    u.Veloc = root.AddDoubleNewEditSwCommand("TDR:Veloc", {.AfterChange =
                                                               [p](TAppleHandler* h) {
                                                                   // Velocity and dielectric constant set each other.
                                                                   // Returning on changes by the program stops them
                                                                   // from answering one another without end, and the
                                                                   // axis is rescaled once, by the one the user edited.
                                                                   if (OriginOf(h) == wcvFromProgramA) return;
                                                                   TTdrUnit& x = TdrU(*p);
                                                                   const double v = x.Veloc->GetValueForProgram();
                                                                   if (x.DielConst)
                                                                       x.DielConst->ChangeValueFromProgram(1 / (v * v));
                                                                   ReapplyHorizontalUnits(*p);
                                                               },
                                                           .Atom = 1e-7,
                                                           .FineStep = 0.005,
                                                           .CoarseStep = 0.05,
                                                           .Max = 1,
                                                           .Mid = 0.3,
                                                           .Min = 0.1,
                                                           .ResultDigits = 4,
                                                           .InitVal = 1});
    u.DielConst = root.AddDoubleNewEditSwCommand(
        "TDR:DielConst", {.AfterChange =
                              [p](TAppleHandler* h) {
                                  // The reverse of the velocity callback: 4 gives a velocity of
                                  // 0.5. The two ranges match, as 1 to 100 here corresponds to 1
                                  // down to 0.1 there.
                                  if (OriginOf(h) == wcvFromProgramA) return;
                                  TTdrUnit& x = TdrU(*p);
                                  if (x.Veloc)
                                      x.Veloc->ChangeValueFromProgram(1 / std::sqrt(x.DielConst->GetValueForProgram()));
                                  ReapplyHorizontalUnits(*p);
                              },
                          .Atom = 1e-6,
                          .FineStep = 0.01,
                          .CoarseStep = 5,
                          .Max = 100,
                          .Mid = 10,
                          .Min = 1,
                          .ResultDigits = 4,
                          .InitVal = 1});
    u.G1VsG2 = root.AddRadioSwCommand("TDR:Stimul:G1VsG2", {.AfterChange = [p](TAppleHandler*) { G1VsG2Changed(*p); },
                                                            .ItemMnemonics = "Separate,Paired"});
    u.Period = root.AddDoubleNewEditSwCommand("TDR:Stimul:Period", {.Atom = 4e-9,
                                                                    .FineStep = 2.5e-8,
                                                                    .CoarseStepMode = tasm12510,
                                                                    .Max = 0.06,
                                                                    .Mid = 1e-5,
                                                                    .Min = 1e-6,
                                                                    .ResultDigits = 5,
                                                                    .MegaMicro = ammBoth,
                                                                    .Dimension = "s",
                                                                    .IncType = itHorizontal,
                                                                    .InitVal = 1e-5});
    u.Width = root.AddDoubleNewEditSwCommand("TDR:Stimul:Width",
                                             {.AfterChange = [p](TAppleHandler*) { SendGeneratorWidth(*p); },
                                              .Atom = 2.5e-8,
                                              .FineStep = 2.5e-8,
                                              .CoarseStepMode = tasm12510,
                                              .Max = 4e-6,
                                              .Mid = 1e-6,
                                              .Min = 2e-7,
                                              .ResultDigits = 5,
                                              .MegaMicro = ammBoth,
                                              .Dimension = "s",
                                              .IncType = itHorizontal,
                                              .InitVal = 1e-6});
    u.PreTrig =
        root.AddDoubleNewEditSwCommand("TDR:Stimul:PreTrig", {.AfterChange = [p](TAppleHandler*) { SendSrdDelay(*p); },
                                                              .Atom = 1e-12,
                                                              .FineStep = 5e-12,
                                                              .CoarseStep = 1e-10,
                                                              .Max = 4e-8,
                                                              .Mid = 2.5e-8,
                                                              .Min = 1.5e-8,
                                                              .ResultDigits = 5,
                                                              .MegaMicro = ammBoth,
                                                              .Dimension = "s",
                                                              .IncType = itHorizontal,
                                                              .InitVal = 2.5e-8});
    // May take either sign, as one output can lead or lag the other. RefreshTdrHandlers widens the
    // range to 1 ns either way for an SRD generator.
    u.Deskew = root.AddDoubleNewEditSwCommand("TDR:Stimul:Deskew",
                                              {.AfterChange = [p](TAppleHandler*) { SendGeneratorDeskew(*p); },
                                               .Atom = 5e-14,
                                               .FineStep = 1e-12,
                                               .CoarseStep = 2e-11,
                                               .Max = 5e-10,
                                               .Mid = 0,
                                               .Min = -5e-10,
                                               .ResultDigits = 3,
                                               .MegaMicro = ammBoth,
                                               .Dimension = "s",
                                               .IncType = itHorizontal,
                                               .InitVal = 0});
    u.SamplerTB = root.AddOnOffCommand("Shadow:TDR:SRD:SamplerTB", false, nullptr, nullptr);

    for (int out = 0; out < 2; ++out) {
        const std::string n = std::to_string(out + 1);
        TTdrOutputHandlers& o = u.Out[static_cast<size_t>(out)];
        // Each output has its own timer, so raises on one do not delay the question for the other.
        o.LimitTimer = TSrdLimitTimer(out);
        o.On = root.AddOnOffCommand("Shadow:TDR:Stimul:Out" + n + ":On", false, nullptr,
                                    [p](TAppleHandler* h) { StimulusOutputSwitched(*p, OutputOfTdrHandler(h)); });
        const std::string srd = "TDR:Stimul:Srd:Out" + n + ":";
        // The limit becomes the amplitude's maximum: both stand on the SRD output's scale.
        auto srdVolts = [&](const std::string& leaf, double atom, double fine, TApplChangeProc after) {
            TDoubleEditApplHandler* e =
                root.AddDoubleNewEditSwCommand("Shadow:" + srd + leaf, {.AfterChange = std::move(after),
                                                                        .Atom = atom,
                                                                        .FineStep = fine,
                                                                        .CoarseStep = 0.1,
                                                                        .Max = 8,
                                                                        .Mid = 2.5,
                                                                        .Min = 2.5,
                                                                        .ResultDigits = 5,
                                                                        .MegaMicro = ammBoth,
                                                                        .Dimension = "V",
                                                                        .IncType = itVertical,
                                                                        .InitVal = 2.5});
            e->SetCalculatorSensitive(true);
            return e;
        };
        o.SrdAmpl = srdVolts("Ampl", 0.0025, 0.005, [p](TAppleHandler* h) {
            TTdrUnit& x = TdrU(*p);
            const int k = OutputOfTdrHandler(h);
            TTdrOutputHandlers& me = x.Out[static_cast<size_t>(k)];
            // Just the user's change is copied to the paired output. The copy arrives there as a
            // change by the program and goes no further, but that output's callback still sends
            // its own amplitude.
            if (Sel(x.G1VsG2) == 1 && FromUser(h)) {
                TTdrOutputHandlers& other = x.Out[static_cast<size_t>(1 - k)];
                if (other.SrdAmpl) other.SrdAmpl->ChangeValueFromProgram(me.SrdAmpl->GetValueForProgram());
            }
            SendSrdAmplitude(*p, k);
            me.AcceptedAmpl = me.SrdAmpl->GetValueForProgram();
        });
        o.SrdLimit = srdVolts("Limit", 1e-4, 0.02, [p](TAppleHandler* h) { SrdLimitChanged(*p, h); });
        o.SrdPerform = root.AddRadioSwCommand(
            srd + "Perform", {.AfterChange =
                                  [p](TAppleHandler* h) {
                                      TTdrUnit& x = TdrU(*p);
                                      const int k = OutputOfTdrHandler(h);
                                      SendSrdPerform(*p, k);
                                      // The same rule as for the amplitude: the user's choice is
                                      // copied once and each output sends its own setting.
                                      if (Sel(x.G1VsG2) == 1 && FromUser(h)) {
                                          TTdrOutputHandlers& other = x.Out[static_cast<size_t>(1 - k)];
                                          if (other.SrdPerform)
                                              other.SrdPerform->ChangeValueFromProgram(
                                                  x.Out[static_cast<size_t>(k)].SrdPerform->GetValueForProgram());
                                      }
                                  },
                              .ItemMnemonics = "Flat,Fast"});
        const std::string td = "TDR:Stimul:Td:Out" + n + ":";
        // Runs the detection again on request, with nothing to follow it.
        o.TdAutocal =
            root.AddSideMenuCommand(td + "Autocal", [p](TAppleHandler* h) { CheckTdHead(*p, OutputOfTdrHandler(h)); });
        o.TdHead = root.AddLabelApplHandler(td + "Head", "Polar Label Out" + n, "No Head", 0);
        o.TdHead->SetDisabled(true);
        o.TdCurrentMode = root.AddRadioSwCommand(
            td + "CurrentMode", {.InitVal = 1,
                                 .AfterChange =
                                     [p](TAppleHandler* h) {
                                         const int k = OutputOfTdrHandler(h);
                                         TTdrOutputHandlers& me = TdrU(*p).Out[static_cast<size_t>(k)];
                                         // "Auto" returns to the middle value, which after a
                                         // detection is the value measured at the head.
                                         if (Sel(me.TdCurrentMode) == 0 && me.TdSensitive)
                                             me.TdSensitive->ChangeValueFromProgram(me.TdSensitive->Mid());
                                         Disable(me.TdSensitive, !(OutputOn(*p, k) && Sel(me.TdCurrentMode) == 1));
                                     },
                                 .ItemMnemonics = "Auto,Manual"});
        // Allows both signs until a detected head narrows the range to its own polarity.
        o.TdSensitive = root.AddDoubleNewEditSwCommand(
            td + "Sensitive",
            {.AfterChange = [p](TAppleHandler* h) { SendGeneratorSensitivity(*p, OutputOfTdrHandler(h)); },
             .Atom = 1e-5,
             .FineStep = 1e-4,
             .CoarseStep = 5e-4,
             .Max = 0.06,
             .Mid = 0.056,
             .Min = -0.06,
             .ResultDigits = 5,
             .MegaMicro = ammBoth,
             .Dimension = "A",
             .IncType = itVertical,
             .InitVal = 0.056});
    }

    u.Measure = root.AddOnOffCommand("TDR:Measure", false, nullptr, [p](TAppleHandler*) { MeasureChanged(*p); });
    u.Source = root.AddRadioSwCommand("TDR:Source", {.ItemMnemonics = "Ch1,Ch2,NormCh1,NormCh2"});
    u.ViewMargins = root.AddOnOffCommand("TDR:ViewMargins", true, nullptr, [p](TAppleHandler*) {
        CallHook(TdrU(*p).Hooks.ShowTdrMargins, OnOff(TdrU(*p).ViewMargins), Sel(TdrU(*p).Source));
    });
    // The order is that of the table in MarginSignal; the index s passed to the callbacks refers
    // to both.
    static const char* const sources[] = {"Ch1", "Ch2", "NormCh1", "NormCh2"};
    // One bit per signal, so the margins of a normalized channel take their source from F1 or F2.
    static const uint64_t colourOf[] = {1u << Ch1, 1u << snCh2, 1u << snF1, 1u << snF2};
    for (int s = 0; s < 4; ++s) {
        const std::string pre = std::string("TDR:") + sources[s] + ":";
        TTdrMeasHandlers& m = u.Meas[static_cast<size_t>(s)];
        m.TdrParams = root.AddCheckSwCommand(
            pre + "TdrParams", {.AfterChange =
                                    [p, s](TAppleHandler* h) {
                                        // The flag tells the measurement which of the two
                                        // parameter groups is meant: false for TDR here, true for
                                        // TDT below.
                                        CallHook(TdrU(*p).Hooks.SetTdrMeasParameters, s, false,
                                                 static_cast<TCheckSwApplHandler*>(h)->GetValueForProgram());
                                        CallHook(TdrU(*p).Hooks.ResetTdrMeasFlag);
                                    },
                                .ItemMnemonics = "MinReflect,MaxReflect"});
        m.TdtParams = root.AddCheckSwCommand(
            pre + "TdtParams", {.AfterChange =
                                    [p, s](TAppleHandler* h) {
                                        CallHook(TdrU(*p).Hooks.SetTdrMeasParameters, s, true,
                                                 static_cast<TCheckSwApplHandler*>(h)->GetValueForProgram());
                                        CallHook(TdrU(*p).Hooks.ResetTdrMeasFlag);
                                    },
                                .ItemMnemonics = "PropDelay,Gain,DbGain"});
        // A margin is stored as a screen position but typed and shown as a time, bit or distance.
        // MarginFromTime converts on entry and MarginText on display, so the stored value does not
        // depend on the unit shown.
        auto margin = [&](const std::string& leaf, int64_t init, double lo, double mid, double hi, bool left) {
            return root.AddIntNewEditSwCommand(
                pre + leaf, {.InitVal = init,
                             .ReturnValue = [p, s](double& v, TAppleHandler*) { MarginFromTime(*p, s, v); },
                             .VarToStr = [p, s](TAppleHandler*, double v) { return MarginText(*p, s, v); },
                             .AfterChange = [p, s, left](TAppleHandler*) { MarginChanged(*p, s, left); },
                             .FineStep = 1,
                             .CoarseStep = 80,
                             .Max = hi,
                             .Mid = mid,
                             .Min = lo,
                             .ResultDigits = 5,
                             .SourceBits = colourOf[s]});
        };
        // The start values span the full screen. Left ends at 3999 and right begins at 1, so
        // MarginChanged can move the other margin by one without leaving its range.
        m.LeftMargins = margin("LeftMargins", 0, 0, 2000, 3999, true);
        m.RightMargins = margin("RightMargins", 4000, 1, 2001, 4000, false);
    }
    // Set before the first enabling pass, once the handlers exist; callbacks from here on act in
    // full.
    u.Registered = true;
    ApplyModeEnabling(st);
    MeasureChanged(st);
    for (int out = 0; out < 2; ++out) UpdateOutputEnabling(st, out);
}

// Brings the dependent settings and the instrument in line with the values held in the tree,
// without a change having been made. Before registration there is nothing to refresh.
void RefreshTdrHandlers(TSignalTier& st) {
    TTdrUnit& u = TdrU(st);
    if (!u.Registered) return;
    for (int ch = 0; ch < 2; ++ch) {
        UpdateChannelEnabling(st, ch);
        RerunChange(u.Ch[static_cast<size_t>(ch)].VertScaleTDR);
        RerunChange(u.Ch[static_cast<size_t>(ch)].VertScaleTDT);
    }
    Hide(u.SamplerTB, true);
    // Applying the mode again neither saves nor restores the acquisition mode.
    u.ModeBefore = Sel(u.Mode);
    ModeChanged(st);
    for (int out = 0; out < 2; ++out) {
        UpdateOutputEnabling(st, out);
        // The instrument is told the state of both outputs. The senders test for the generator
        // themselves, so calls for a kind that is not fitted send nothing.
        SendGeneratorOutputEnable(st, out);
        SendSrdAmplitude(st, out);
        if (IsSrdGeneratorFitted(st)) SendSrdDelay(st);
    }
    UpdateOutputDependentItems(st);
    if (IsTdGeneratorFitted(st)) {
        // With an instrument connected the head is unknown until it is detected. Otherwise the
        // labels match the heads StepDetectTdHeads reports then, positive on output 1 and negative
        // on output 2.
        const bool connected = IsInstrumentConnected(st);
        if (u.Out[0].TdHead) u.Out[0].TdHead->ChangeValueFromProgram(connected ? "No Head" : "Positive Head");
        if (u.Out[1].TdHead) u.Out[1].TdHead->ChangeValueFromProgram(connected ? "No Head" : "Negitive Head");
    }
    SendGeneratorWidth(st);
    SendGeneratorDeskew(st);
    if (IsSrdGeneratorFitted(st) && u.Deskew) {
        u.Deskew->SetMin(-1e-9);
        u.Deskew->SetMax(1e-9);
    }
}

// Tells the menu which settings its shared controls stand for at the moment. The result depends on
// the selected channel, the mode, the unit choice and the generator, so it has to be fetched again
// after one of these changes.
TTdrMenuBindings TdrMenuBindings(const TSignalTier& st) {
    TTdrMenuBindings b;
    const bool ch1 = IsTdrChannel1Selected(st);
    // A paired DUT is set up through channel 1 whichever channel is selected.
    b.SetupGroup = ch1 || GetTdrDut(st) != dutSingle ? "TDR:Ch1" : "TDR:Ch2";
    const std::string chPath = ch1 ? ":TDR:Ch1:" : ":TDR:Ch2:";
    b.Destination = chPath + "Destination";
    b.Polar = chPath + "Polar";
    // One pair of editors serves both modes: amplitude with base line in TDR, amplitude with
    // initial voltage in TDT. With the mode Off the TDR pair is named.
    const bool tdt = GetTdrModeValue(st) == trmdTDT;
    b.AmplEditor = tdt ? "RefAmplTDT" : "RefAmplTDR";
    b.SecondEditor = tdt ? "RefZeroTDT" : "BaseLineTDR";
    b.SecondLabel = tdt ? "Initial Voltage" : "Base Line";
    const bool diel = Sel(TdrU(st).Unit) == 1;
    b.CoefficientEditor = diel ? ":TDR:DielConst" : ":TDR:Veloc";
    b.CoefficientLabel = diel ? "Diel Constant" : "Prop Velocity";
    b.TdtVertScaleShown = tdt;
    // The TD group goes first if both generators are fitted; an empty name means there is no
    // stimulus group.
    b.StimulusGroup = IsTdGeneratorFitted(st) ? "TDR:Stimul:Td" : (IsSrdGeneratorFitted(st) ? "TDR:Stimul:Srd" : "");
    return b;
}

// Without a fitted generator there are no stimulus settings to show, and the value 1 marks the
// page as disabled.
uint8_t TdrSideMenuDisabledPages(const TSignalTier& st) { return AnyGeneratorFitted(st) ? 0 : 1; }

}  // namespace zs
