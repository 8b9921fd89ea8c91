/*
 * Registers the settings of the vertical channels, answers questions about them and carries each
 * change to the instrument, the top strip and the trace. A change runs the setting's change
 * procedure, which typically breaks the acquisition, rewrites texts, sends the value and redraws a
 * stopped trace. Scale and offset are stored without the probe's attenuation, which is multiplied
 * in for display, while a TDR unit uses its own pair of settings. The settings say what the user
 * switched on, whereas the signal sources say what is really acquired, and the two can differ.
 * Registration must come first; the converter descriptions are applied later and then set the
 * final scale limits.
 */
#include "signal/ChannelSettings.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "common/Assert.h"
#include "common/DotFormat.h"
#include "common/ScopedValue.h"
#include "common/TextUtil.h"
#include "core/MainCommands.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/InstrumentCommands.h"
#include "signal/ScreenElementColors.h"
#include "signal/SettingsCommands.h"
#include "signal/TdrSettings.h"

namespace zs {

// ---------------------------------------------------------------------------------------------------
// Deskew points.

void TDeskewControl::SetDeskewS(int Ch, double Value) {
    // A channel number outside the array throws. An equal value returns early, so repeated sets
    // while settings are re-applied cost no recalculation.
    double& d = FMDeskew.at(static_cast<size_t>(Ch));
    if (d == Value) return;
    d = Value;
    Recalc();
}

void TDeskewControl::SetChannelAcq(int Ch, bool Value) {
    bool& a = FMChannelAcq.at(static_cast<size_t>(Ch));
    if (a == Value) return;
    a = Value;
    Recalc();
}

void TDeskewControl::SetPhysSecByPoint(double v) {
    if (v == FPhysSecByPoint) return;
    FPhysSecByPoint = v;
    Recalc();
}

void TDeskewControl::SetRealRandom(bool v) {
    if (v == FRealRandom) return;
    FRealRandom = v;
    Recalc();
}

void TDeskewControl::SetModelChannelCount(int n) {
    // Held to 1..4, because Recalc uses the count to index the per-channel arrays without a check.
    n = std::clamp(n, 1, 4);
    if (n == FModelChannels) return;
    FModelChannels = n;
    Recalc();
}

// Finds how many extra points the acquired channels need on either side. Both extremes start at 0,
// so a side without deskew needs none, and mn holds the largest negative deskew as a positive
// time.
void TDeskewControl::Recalc() {
    double mx = 0, mn = 0;
    for (int ch = 0; ch < FModelChannels; ++ch) {
        if (!FMChannelAcq[static_cast<size_t>(ch)]) continue;
        mx = std::max(mx, FMDeskew[static_cast<size_t>(ch)]);
        mn = std::max(mn, -FMDeskew[static_cast<size_t>(ch)]);
    }
    // Only a time per point that is no time at all is replaced: equivalent time reaches 0.2 ps, and
    // 10 ps per point is a valid step.
    if (!(FPhysSecByPoint >= 1e-15) || !std::isfinite(FPhysSecByPoint)) FPhysSecByPoint = 1;
    // 20 ps over 10 ps is 2 points, whatever the last bit of the quotient says.
    auto points = [&](double t) { return t > 0 ? static_cast<int>(std::ceil(t / FPhysSecByPoint * (1 - 1e-12))) : 0; };
    // With +20 ps on one channel and -35 ps on another at 10 ps per point, newMax is 2 and newMin
    // is 3.5 rounded up to 4.
    const int newMax = points(mx);
    const int newMin = points(mn);
    // The listener hears of changed point counts only; a deskew that moves within the same point
    // ends here.
    if (newMax == FCalcMaxDeskewPoints && newMin == FCalcMinDeskewPoints) return;
    FCalcMaxDeskewPoints = newMax;
    FCalcMinDeskewPoints = newMin;
    if (OnPointsChanged) OnPointsChanged();
}

// ---------------------------------------------------------------------------------------------------

namespace {

TChannelUnit& Unit(TSignalTier& st) { return st.Signal.Channels; }
const TChannelUnit& Unit(const TSignalTier& st) { return st.Signal.Channels; }
TChannelHandlers& H(TSignalTier& st, int ch) { return st.Signal.Channels.H.at(static_cast<size_t>(ch)); }
const TChannelHandlers& H(const TSignalTier& st, int ch) { return st.Signal.Channels.H.at(static_cast<size_t>(ch)); }

bool ModelHas(const TSignalTier& st, int ch) { return ch < ModelChannelCount(st); }

// Gives 0 for volts, or 1 Rho, 2 Ohm, 3 gain. Just the first two channels are asked about; the
// others, and a missing hook, count as volts.
int TdrUnit(TSignalTier& st, int ch) {
    const auto& h = st.Signal.AcqHooks->Tdr.GetTdrVertScaleOfChannel;
    return (h && ch <= 1) ? h(ch) : 0;
}

std::string Prefixed4(double v) { return FormatValueWithPrefix(ammBoth, 4, false, v, false, false, true, ""); }

bool AcquisitionStopped(const TSignalTier& st) { return GetRunControlState(st) == rcsStop; }

void ChannelEnableChanged(TSignalTier& st, int ch);
void ChannelScaleChanged(TSignalTier& st, int ch);
void ChannelOffsetChanged(TSignalTier& st, int ch, TAppleHandler* h);
void ChannelPositionChanged(TSignalTier& st, int ch);
void ChannelBandChanged(TSignalTier& st, int ch);
void ChannelAttenUnitChanged(TSignalTier& st, int ch);
void ChannelAttenChanged(TSignalTier& st, int ch);

// The scale and offset settings of a TDR unit (1 Rho, 2 Ohm, 3 gain); none for volts.
TDoubleEditApplHandler* UnitScale(const TChannelHandlers& h, int unit) {
    switch (unit) {
        case 1: return h.RhoScale;
        case 2: return h.OhmScale;
        case 3: return h.GainScale;
        default: return nullptr;
    }
}
TDoubleEditApplHandler* UnitOffset(const TChannelHandlers& h, int unit) {
    switch (unit) {
        case 1: return h.RhoOffset;
        case 2: return h.OhmOffset;
        case 3: return h.GainOffset;
        default: return nullptr;
    }
}

// The top strip names the scale the trace is drawn on: in a TDR unit that unit's own scale and offset, as
// their editors show them, not the volts of Scale and Offset.
void WriteScaleText(TSignalTier& st, int ch) {
    // A null unit means volts. The stored scale is then multiplied by the attenuation: 0.1 V at a
    // 10:1 probe is shown as 1 V per division.
    TDoubleEditApplHandler* unit = UnitScale(H(st, ch), TdrUnit(st, ch));
    const std::string t = unit ? unit->GetStringOfResult(false)
                               : Prefixed4(GetChannelScale(st, ch) * GetChannelAttenuation(st, ch)) +
                                     ChannelVerticalUnit(st, ch) + SignalText(&st.Env(), "ByDiv");
    // The number after the channel picks the field of the strip: 0 is the scale, 1 the offset and
    // 2 the bandwidth.
    CallHook(AcqHooks(st).Display.SetChannelTopText, ch, 0, t);
}

void WriteOffsetText(TSignalTier& st, int ch) {
    TDoubleEditApplHandler* unit = UnitOffset(H(st, ch), TdrUnit(st, ch));
    const std::string t =
        unit ? unit->GetStringOfResult(false)
             : Prefixed4(GetChannelOffset(st, ch) * GetChannelAttenuation(st, ch)) + ChannelVerticalUnit(st, ch);
    CallHook(AcqHooks(st).Display.SetChannelTopText, ch, 1, t);
}

// A TDR unit's scale or offset changed: its readouts and, while stopped, the trace follow when the channel
// shows that unit.
void UnitScaleChanged(TSignalTier& st, int ch, int unit) {
    // Done before the unit is compared, so it applies even when the channel is drawn in another
    // unit.
    BreakIfGreyOrColourGrade(st, ch);
    if (!ModelHas(st, ch) || TdrUnit(st, ch) != unit) return;
    WriteScaleText(st, ch);
    WriteOffsetText(st, ch);
    RedrawStoppedChannel(st, ch);
}

// Tells whether an enabled math function reads the channel. ChannelEnableChanged uses it to keep
// such a channel acquired.
bool MathUsesChannel(TSignalTier& st, int ch) {
    const TSignalHooks& h = st.Signal.Hooks;
    if (!h.GetFunctionOperandSource) return false;
    for (int f = 0; f < 4; ++f) {
        if (!st.Signal.SignalSources.GetEnablity(snF1 + f)) continue;
        // The hooks count differently: this one takes the source number snF1 + f, while the
        // operand hook takes f from 0 and operands from 1. Without a count four operands are
        // assumed, and a negative count means none.
        const int n = h.GetFunctionSourceOperandCount ? h.GetFunctionSourceOperandCount(snF1 + f) : 4;
        for (int k = 1; k <= std::max(n, 0) && k <= 4; ++k)
            if (h.GetFunctionOperandSource(f, k) == ch) return true;
    }
    return false;
}

// Bit c stands for channel c, so channels 0 and 2 give 5. It reads the signal sources, not the
// settings, and so includes a channel that is acquired although its switches are off.
uint8_t EnabledChannelSet(TSignalTier& st) {
    uint8_t set = 0;
    for (int c = 0; c < ModelChannelCount(st); ++c)
        if (st.Signal.SignalSources.GetEnablity(c)) set |= static_cast<uint8_t>(1u << c);
    return set;
}

// Decides whether a channel is acquired, from its two switches, the math functions and the other
// channels, then passes the result on to the sources, the screen, the deskew and the instrument.
void ChannelEnableChanged(TSignalTier& st, int ch) {
    TChannelHandlers& h = H(st, ch);
    if (!h.Display || !h.AcqOnlyEn) return;
    // While all settings are re-applied every set runs this again even when nothing changes.
    if (h.EnableChangeBusy) return;
    // The procedure sets Display and AcqOnlyEn itself, and both have it as their change procedure;
    // the flag stops that recursion. The scope clears it on the early returns too.
    const TFlagScope busy(h.EnableChangeBusy);
    TSignalSources& src = st.Signal.SignalSources;
    // Hiding depends on Display alone: a channel that is only acquired stays hidden even though it
    // is enabled below.
    src.SetHidden(ch, !h.Display->GetValueForProgram());
    if (!ModelHas(st, ch)) {
        // A channel the model lacks gets both switches turned off, and nothing is sent for it.
        h.Display->ChangeValueFromProgram(false);
        h.AcqOnlyEn->ChangeValueFromProgram(false);
        return;
    }
    bool enabled = h.Display->GetValueForProgram() || h.AcqOnlyEn->GetValueForProgram();
    // A math function still needs the data, so the channel falls back to acquired without display,
    // and the setting is changed to show this. During startup the step is left out.
    if (!enabled && StartupFinished(st) && MathUsesChannel(st, ch)) {
        h.AcqOnlyEn->ChangeValueFromProgram(true);
        enabled = true;
    }
    if (!enabled) {
        // Looks at the switches of the other channels. If all are off, this one is enabled in the
        // sources while its own switches stay off, so IsChannelEnabled and GetEnablity then
        // disagree.
        bool other = false;
        for (int c = 0; c < ModelChannelCount(st); ++c)
            if (c != ch && IsChannelEnabled(st, c)) other = true;
        // The last channel stays acquired.
        if (!other) enabled = true;
    }
    src.SetEnablity(ch, enabled);
    // The screens are laid out anew when no format is known or the format is 0; other formats keep
    // their layout.
    const auto& format = st.Signal.Hooks.ScreenFormat;
    if (!format || format() == 0) CallHook(AcqHooks(st).Display.RelayoutScreensForAutoFormat);

    const bool displayed = h.Display->GetValueForProgram();
    // A displayed channel is acquired anyway, so the separate switch has no effect and is greyed.
    h.AcqOnlyEn->SetDisabled(displayed);
    CallHook(AcqHooks(st).Display.SetChannelTopZone, ch, enabled, enabled && !displayed);
    CallHook(AcqHooks(st).Display.RefreshTopTexts);

    UpdateChannelSettingsEnabling(st, ch);
    if (ch == 1) CallHook(AcqHooks(st).Window.RefreshTimebaseControls);
    BreakAcq(st);
    BreakIfGreyOrColourGrade(st, ch);

    // Goes over all channels, since a change to one can leave the deskew points dependent on
    // another. Channels the model lacks are passed as not acquired. It needs the enablement set
    // above, and so does the set sent next.
    for (int c = 0; c < kChannelCount; ++c) st.Signal.Deskew.SetChannelAcq(c, ModelHas(st, c) && src.GetEnablity(c));
    SendAcqChannels(st, EnabledChannelSet(st), false);
}

void ChannelScaleChanged(TSignalTier& st, int ch) {
    // Comes before both early returns, so the acquisition is broken even when the rest is put off
    // or the channel is absent.
    BreakAcq(st);
    // While all settings are re-applied the converter descriptions are not read yet; they are applied
    // afterwards.
    if (st.Env().ReapplyAllSettings && !Unit(st).ApplyingAdcInfo) return;
    if (!ModelHas(st, ch)) return;
    TChannelHandlers& h = H(st, ch);
    WriteScaleText(st, ch);
    BreakIfGreyOrColourGrade(st, ch);
    // The offset range follows the scale.
    if (h.Offset) {
        // The registered limits of -50 and 50 V give way to -1 and 1 V with finer steps. A stored
        // offset outside them moves to the nearer limit, so 3 V becomes 1 V.
        h.Offset->SetMin(-1);
        h.Offset->SetMax(1);
        h.Offset->SetCoarseStep(0.01);
        h.Offset->SetFineStep(0.002);
        const double v = h.Offset->GetValueForProgram();
        if (v < -1 || v > 1) h.Offset->ChangeValueFromProgram(std::clamp(v, -1.0, 1.0));
        h.Offset->UpdateAllSwitchers();
    }
    RedrawStoppedChannel(st, ch);
}

void ChannelOffsetChanged(TSignalTier& st, int ch, TAppleHandler* h) {
    if (!ModelHas(st, ch)) return;
    BreakAcq(st);
    WriteOffsetText(st, ch);
    // Remembered just for changes made by the user or a setup. Offsets set by the program, such as
    // the clamping in ChannelScaleChanged, leave the remembered value alone.
    if (FromUserOrSetup(h)) Unit(st).PreviousOffset[static_cast<size_t>(ch)] = GetChannelOffset(st, ch);
    SendChannelOffset(st, ch, GetChannelOffset(st, ch));
    RedrawStoppedChannel(st, ch);
}

void ChannelPositionChanged(TSignalTier& st, int ch) {
    BreakAcq(st);
    // The level controls are not refreshed at once; the flag stays set until RefreshLevelControls
    // clears it.
    Unit(st).LevelControlsRefreshPending = true;
    RedrawStoppedChannel(st, ch);
}

void ChannelBandChanged(TSignalTier& st, int ch) {
    const int band = GetChannelBandwidth(st, ch);
    // The setting holds an index; the frequency behind it depends on the model and the channel, so
    // the same choice can read differently on another instrument.
    const double bw = st.Core.Identity.ModelTables.ChannelBandwidthHz(band, ch);
    CallHook(AcqHooks(st).Display.SetChannelTopText, ch, 2,
             FormatValueWithPrefix(ammBoth, 3, false, bw, false, false, true, "") + "Hz");
    SendChannelBand(st, ch, band);
    CallHook(AcqHooks(st).Calibration.UpdateAllChannelsBand);
}

void ChannelAttenUnitChanged(TSignalTier& st, int ch) {
    BreakAcq(st);
    TChannelHandlers& h = H(st, ch);
    // A channel no longer displayed must not leave its old trace on the screen.
    if (!IsChannelDisplayed(st, ch)) CallHook(st.Signal.Hooks.DestroySignalLayer, ch);
    const bool e = IsChannelEnabled(st, ch);
    const int unit = ValueOr(h.AttenUnit, atuOff);
    // The ratio and dB editors exclude each other, and the dimension applies to either. An enabled
    // channel with unit dB has DB and Dimens active and Ratio greyed; with the unit off all three
    // are greyed.
    if (h.AttenRatio) h.AttenRatio->SetDisabled(!(e && unit == atuRatio));
    if (h.AttenDB) h.AttenDB->SetDisabled(!(e && unit == atuDB));
    if (h.AttenDimens) h.AttenDimens->SetDisabled(!(e && (unit == atuRatio || unit == atuDB)));
    ChannelAttenChanged(st, ch);
}

// The stored scale, offset and trigger level keep their values, but their texts include the
// attenuation, so the editors and the strip have to be written again.
void ChannelAttenChanged(TSignalTier& st, int ch) {
    TChannelHandlers& h = H(st, ch);
    if (h.Scale) h.Scale->UpdateAllSwitchers();
    if (h.Offset) h.Offset->UpdateAllSwitchers();
    if (TAppleHandler* lvl = st.Root().FindHandlerOfFullMnemonic("Trig:Analog:" + ChannelMnemonicPrefix(ch) + "Level"))
        lvl->UpdateAllSwitchers();
    WriteScaleText(st, ch);
    WriteOffsetText(st, ch);
    RedrawStoppedChannel(st, ch);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Registration.

void RegisterChannelCommands(TSignalTier& st) {
    TRootTreeSpider& root = st.Root();
    // The lambdas below keep this pointer, so the tier must outlive the registered settings. They
    // look up their handlers through it when they run.
    TSignalTier* s = &st;
    // The scale and offset of each further vertical unit; in a grey or colour-grade display a change breaks
    // the acquisition.
    using C = TChannelHandlers;
    // The member pointer says which field receives the handler, so one loop can register all six
    // settings. The entries are positional: a row must keep the order of the struct's fields.
    static constexpr struct {
        TDoubleEditApplHandler* C::*field;
        const char* name;
        double atom, fine;
        TAStepMode fineMode;
        double coarse;
        TAStepMode coarseMode;
        double max, mid, min;
        const char* dim;
        double init;
        int unit;  // the TDR unit the setting belongs to
    } kUnitEdits[] = {
        {&C::RhoScale, "RhoScale", 1e-6, 0.001, tasmAccurasy, 0, tasm12510, 2, 1, 0.01, "Rho/div", 1, 1},
        {&C::RhoOffset, "RhoOffset", 0.001, 0.1, tasmValueRel, 0.5, tasmValueRel, 8, 0, -8, "Rho", 0, 1},
        {&C::OhmScale, "OhmScale", 0.1, 0.1, tasmAccurasy, 0, tasm12510, 100, 20, 1, "Ohm/div", 20, 2},
        {&C::OhmOffset, "OhmOffset", 0.1, 1, tasmValueRel, 10, tasmValueRel, 400, 50, -400, "Ohm", 50, 2},
        {&C::GainScale, "GainScale", 0.0001, 0.005, tasmAccurasy, 0, tasm12510, 100, 0.5, 0.01, "/div", 0.5, 3},
        {&C::GainOffset, "GainOffset", 0.0001, 0.001, tasmValueAbs, 0.1, tasmValueAbs, 400, 0, -400, "", 0, 3},
    };
    // Every possible channel is registered, whatever the model has; ApplyAdcInfoToChannelHandlers
    // later hides editors of absent ones. The handlers therefore exist for all channels once this
    // has run.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        TChannelHandlers& h = H(st, ch);
        const std::string n = std::to_string(ch + 1);
        const std::string p = "Ch" + n + ":";
        const uint64_t bits = SignalColorBits(ch, true, false);

        // Scale and Offset hold volts at the probe's tip whatever unit the channel is drawn in, and are read
        // and written so: in a TDR unit they are disabled, not Rho or Ohm.
        auto scaleToValue = [s, ch](double& v, TAppleHandler*) { v /= ChannelProbeAttenuation(*s, ch); };
        auto scaleToText = [s, ch](TAppleHandler*, double v) {
            return Prefixed4(v * ChannelProbeAttenuation(*s, ch)) + ChannelProbeUnit(*s, ch) +
                   SignalText(&s->Env(), "ByDiv");
        };
        auto offsetToText = [s, ch](TAppleHandler*, double v) {
            return Prefixed4(v * ChannelProbeAttenuation(*s, ch)) + ChannelProbeUnit(*s, ch);
        };

        h.Select = root.AddSourceButtonCommand("SHADOW:Select:Ch" + n, ch == 1, nullptr, nullptr, bits);
        h.CalVolt = root.AddDoubleNewEditSwCommand(
            "SHADOW:" + p + "CalVolt",
            {.AfterChange = [s,
                             ch](TAppleHandler*) { SendCalVoltage(*s, ch, H(*s, ch).CalVolt->GetValueForProgram()); },
             .Atom = 1e-7,
             .FineStep = 0.001,
             .CoarseStep = 0.01,
             .Max = 0.25,
             .Min = -0.25,
             .ResultDigits = 4,
             .MegaMicro = ammBoth,
             .Dimension = "V",
             .SourceBits = bits});
        h.OfsPos = root.AddRadioSwCommand("SHADOW:" + p + "OfsPos", {.ItemMnemonics = "Pos,Ofs"});
        h.OfsPos->SetColorBits(bits);
        h.Display = root.AddOnOffCommand(p + "Display", true, nullptr,
                                         [s, ch](TAppleHandler*) { ChannelEnableChanged(*s, ch); });
        h.AcqOnlyEn = root.AddOnOffCommand(p + "AcqOnlyEn", false, nullptr,
                                           [s, ch](TAppleHandler*) { ChannelEnableChanged(*s, ch); });
        h.Display->SetColorBits(bits);
        h.AcqOnlyEn->SetColorBits(bits);
        // The maximum of 0.25 V holds until the converter's full scale is known; then it becomes
        // an eighth of that full scale.
        h.Scale = root.AddDoubleNewEditSwCommand(
            p + "Scale", {.ReturnValue = scaleToValue,
                          .VarToStr = scaleToText,
                          .AfterChange = [s, ch](TAppleHandler*) { ChannelScaleChanged(*s, ch); },
                          .Atom = 1e-7,
                          .FineStep = 0.01,
                          .FineStepMode = tasmAccurasy,
                          .CoarseStepMode = tasm3456810,
                          .Max = 0.25,
                          .Mid = 0.1,
                          .Min = 0.01,
                          .ResultDigits = 4,
                          .MegaMicro = ammBoth,
                          .Dimension = "V",
                          .SourceBits = bits,
                          .InitVal = 0.1});
        h.Offset = root.AddDoubleNewEditSwCommand(
            p + "Offset", {.ReturnValue = scaleToValue,
                           .VarToStr = offsetToText,
                           .AfterChange = [s, ch](TAppleHandler* x) { ChannelOffsetChanged(*s, ch, x); },
                           .Atom = 1e-5,
                           .FineStep = 0.05,
                           .CoarseStep = 0.25,
                           .Max = 50,
                           .Min = -50,
                           .ResultDigits = 4,
                           .MegaMicro = ammBoth,
                           .Dimension = "V",
                           .SourceBits = bits});
        h.Offset->SetReverse(true);
        // The item positions are the band numbers that index the model's bandwidths, and
        // BandwidthMnemonic repeats the same order.
        h.Band =
            root.AddRadioSwCommand(p + "Band", {.AfterChange = [s, ch](TAppleHandler*) { ChannelBandChanged(*s, ch); },
                                                .ItemMnemonics = "Full,Middle,Narrow"});
        h.Band->SetColorBits(bits);
        // The deskew goes to the point calculation, which calls its listener only when a whole
        // number of points changes.
        h.Deskew = root.AddDoubleNewEditSwCommand(
            p + "Deskew",
            {.AfterChange =
                 [s, ch](TAppleHandler*) { s->Signal.Deskew.SetDeskewS(ch, H(*s, ch).Deskew->GetValueForProgram()); },
             .Atom = 1e-12,
             .FineStep = 1e-11,
             .CoarseStep = 1e-10,
             .Max = 5e-8,
             .Min = -5e-8,
             .ResultDigits = 4,
             .MegaMicro = ammBoth,
             .Dimension = "s",
             .SourceBits = bits,
             .IncType = itHorizontal});
        h.Position = root.AddDoubleNewEditSwCommand(
            p + "Position", {.AfterChange = [s, ch](TAppleHandler*) { ChannelPositionChanged(*s, ch); },
                             .Atom = 0.001,
                             .FineStep = 0.01,
                             .CoarseStep = 0.25,
                             .Max = 5,
                             .Min = -5,
                             .ResultDigits = 3,
                             .Dimension = "div",
                             .SourceBits = bits});
        h.Invert = root.AddOnOffCommand(p + "Invert", false, nullptr, [s, ch](TAppleHandler*) {
            SendChannelInvert(*s, ch, H(*s, ch).Invert->GetValueForProgram());
        });
        h.Invert->SetColorBits(bits);
        for (const auto& u : kUnitEdits) {
            // Captured by the change procedure, which ignores the change while the channel shows
            // another unit: RhoScale redraws nothing on a channel shown in Ohm.
            const int unit = u.unit;
            h.*u.field = root.AddDoubleNewEditSwCommand(
                p + u.name, {.AfterChange = [s, ch, unit](TAppleHandler*) { UnitScaleChanged(*s, ch, unit); },
                             .Atom = u.atom,
                             .FineStep = u.fine,
                             .FineStepMode = u.fineMode,
                             .CoarseStep = u.coarse,
                             .CoarseStepMode = u.coarseMode,
                             .Max = u.max,
                             .Mid = u.mid,
                             .Min = u.min,
                             .ResultDigits = 4,
                             .Dimension = u.dim,
                             .SourceBits = bits,
                             .InitVal = u.init});
        }
        h.RhoOffset->SetReverse(true);
        h.OhmOffset->SetReverse(true);
        h.Dongle = root.AddLabelApplHandler(p + "Atten:Dongle", "Dongle of Ch" + n, "Dongle", bits);
        h.Dongle->SetInvisible(true);
        // The order of the items must agree with atuOff, atuRatio and atuDB, since code elsewhere
        // compares the value with these.
        h.AttenUnit = root.AddRadioSwCommand(
            p + "Atten:Unit", {.InitVal = atuOff,
                               .AfterChange = [s, ch](TAppleHandler*) { ChannelAttenUnitChanged(*s, ch); },
                               .ItemMnemonics = " Off , Ratio , DB"});
        h.AttenUnit->SetColorBits(bits);
        h.AttenRatio = root.AddDoubleNewEditSwCommand(
            p + "Atten:Ratio", {.AfterChange = [s, ch](TAppleHandler*) { ChannelAttenChanged(*s, ch); },
                                .Atom = 1e-6,
                                .FineStep = 0.0001,
                                .FineStepMode = tasmAccurasy,
                                .CoarseStepMode = tasm12510,
                                .Max = 1000000,
                                .Mid = 1,
                                .Min = 0.0001,
                                .ResultDigits = 7,
                                .Dimension = ":1",
                                .SourceBits = bits,
                                .InitVal = 1});
        h.AttenDB = root.AddDoubleNewEditSwCommand(
            p + "Atten:DB", {.AfterChange = [s, ch](TAppleHandler*) { ChannelAttenChanged(*s, ch); },
                             .Atom = 0.05,
                             .FineStep = 0.2,
                             .CoarseStepMode = tasm6101520,
                             .Max = 120,
                             .Min = -80,
                             .ResultDigits = 6,
                             .Dimension = "dB",
                             .SourceBits = bits});
        h.AttenDimens = root.AddRadioSwCommand(p + "Atten:Dimens",
                                               {.InitVal = atdVolt,
                                                .AfterChange = [s, ch](TAppleHandler*) { ChannelAttenChanged(*s, ch); },
                                                .ItemMnemonics = "Volt, Watt, Ampere, Unknown"});
        h.AttenDimens->SetColorBits(bits);
        h.FixImpedance = root.AddLabelApplHandler(p + "FixImpedance", p + "Impedance", "50 \xCE\xA9", bits);
        h.FixCoupling = root.AddLabelApplHandler(p + "FixCoupling", p + "Coupling", "DC", bits);
    }
    // The extra points of a deskew reach the instrument with the record length and pretrigger.
    st.Signal.Deskew.SetModelChannelCount(ModelChannelCount(st));
}

// ---------------------------------------------------------------------------------------------------
// Reads.

int ModelChannelCount(const TSignalTier& st) { return st.Core.Identity.ModelTables.ChannelCount(); }

namespace {}  // namespace

// These reads also work before registration: a missing handler gives the default, here the same
// 0.1 V the setting is registered with.
double GetChannelScale(const TSignalTier& st, int ch) { return ValueOr(H(st, ch).Scale, 0.1); }
double GetChannelOffset(const TSignalTier& st, int ch) { return ValueOr(H(st, ch).Offset, 0); }
double GetChannelPosition(const TSignalTier& st, int ch) { return ValueOr(H(st, ch).Position, 0); }
double GetChannelDeskew(const TSignalTier& st, int ch) { return ValueOr(H(st, ch).Deskew, 0); }
int GetChannelBandwidth(const TSignalTier& st, int ch) {
    const auto* b = H(st, ch).Band;
    return ValueOr(b, 0);
}
double GetChannelFullScale(const TSignalTier& st, int ch) { return Unit(st).Adc.at(static_cast<size_t>(ch)).FullScale; }
// The full scale spread over eight divisions: 2 V gives 0.25 V per division.
double ChannelMaxVoltsPerDiv(const TSignalTier& st, int ch) { return GetChannelFullScale(st, ch) / 8; }

// The largest limit among the model's channels, or 0 while no converter description has been read
// and the full scales are 0.
double MaxChannelVoltsPerDiv(const TSignalTier& st) {
    double m = 0;
    for (int ch = 0; ch < ModelChannelCount(st); ++ch) m = std::max(m, ChannelMaxVoltsPerDiv(st, ch));
    return m;
}

// The probe's factor, whatever unit the trace is drawn in. Decibels count as a voltage ratio, so
// 20 dB is 10. The dB limits of -80 and 120 match the ratio limits of 0.0001 and 1000000.
double ChannelProbeAttenuation(const TSignalTier& st, int ch) {
    const TChannelHandlers& h = H(st, ch);
    const int unit = ValueOr(h.AttenUnit, atuOff);
    if (unit == atuRatio) return ValueOr(h.AttenRatio, 1);
    if (unit == atuDB) return std::pow(10.0, ValueOr(h.AttenDB, 0) / 20);
    return 1;
}

double GetChannelAttenuation(const TSignalTier& st, int ch) {
    // Rho, Ohm and gain values are not probe volts, so they must not be multiplied by the probe's
    // factor.
    if (TdrUnit(const_cast<TSignalTier&>(st), ch) != 0) return 1;
    return ChannelProbeAttenuation(st, ch);
}

std::string ChannelVerticalUnit(const TSignalTier& st, int ch) {
    switch (TdrUnit(const_cast<TSignalTier&>(st), ch)) {
        case 1: return "Rho";
        case 2: return "Ohm";
        // Gain has no dimension. The empty text is a result of its own, not a fall-through to the
        // probe's unit.
        case 3: return "";
        default: break;
    }
    return ChannelProbeUnit(st, ch);
}

std::string ChannelProbeUnit(const TSignalTier& st, int ch) {
    const TChannelHandlers& h = H(st, ch);
    const int unit = ValueOr(h.AttenUnit, atuOff);
    // With the attenuation off the chosen dimension is ignored: a channel once set to Watt reads
    // in volts again.
    if (unit != atuRatio && unit != atuDB) return "V";
    // By the items "Volt, Watt, Ampere, Unknown": Watt is "W", Ampere "A".
    switch (ValueOr(h.AttenDimens, atdVolt)) {
        case atdVolt: return "V";
        case atdWatt: return "W";
        case atdAmpere: return "A";
        default: return "?";
    }
}

bool IsChannelDisplayed(const TSignalTier& st, int ch) {
    const auto* d = H(st, ch).Display;
    return d && d->GetValueForProgram();
}

// Reads the switches, not the signal sources. It is false for the last channel, which
// ChannelEnableChanged keeps acquired with both switches off.
bool IsChannelEnabled(const TSignalTier& st, int ch) {
    const TChannelHandlers& h = H(st, ch);
    return (h.Display && h.Display->GetValueForProgram()) || (h.AcqOnlyEn && h.AcqOnlyEn->GetValueForProgram());
}

int CountEnabledChannels(const TSignalTier& st) {
    int n = 0;
    for (int ch = 0; ch < ModelChannelCount(st); ++ch) n += IsChannelEnabled(st, ch) ? 1 : 0;
    return n;
}

int FirstEnabledChannel(const TSignalTier& st) {
    for (int ch = 0; ch < ModelChannelCount(st); ++ch)
        if (IsChannelEnabled(st, ch)) return ch;
    // Channel 0 is also the answer when none is switched on, so the result does not prove that the
    // channel is enabled.
    return 0;
}

int CountChannelsInSet(const TSignalTier& st, uint8_t set) {
    int n = 0;
    // Bits above the model's channels do not count: 15 gives 2 on a two-channel model.
    for (int ch = 0; ch < ModelChannelCount(st); ++ch) n += (set >> ch) & 1u;
    return n;
}

// Clearing the switches runs ChannelEnableChanged, so the channel may stay acquired: a math
// function that reads it turns AcqOnlyEn on again, and the last channel stays enabled in the
// sources.
void SwitchChannelOff(TSignalTier& st, int ch) {
    TChannelHandlers& h = H(st, ch);
    if (h.Display) h.Display->ChangeValueFromProgram(false);
    if (h.AcqOnlyEn) h.AcqOnlyEn->ChangeValueFromProgram(false);
}

std::string ChannelMnemonicPrefix(int ch, bool withColon) {
    return "Ch" + std::to_string(ch + 1) + (withColon ? ":" : "");
}

std::string BandwidthMnemonic(int band, bool withColon) {
    static const char* const names[] = {"Full", "Middle", "Narrow"};
    ZS_ASSERT(band >= 0 && band <= 2, "Bad Bandwidth");
    return std::string(names[band]) + (withColon ? ":" : "");
}

int ChannelOfHandler(const TAppleHandler* h, bool requireColon) {
    // A null handler gives an empty path and ends in the failure below. "Trig:Analog:Ch2:Level"
    // loses "TRIG:" and "ANALOG:", then matches at "CH2:" and gives 1. With requireColon, a path
    // that ends in "Ch2" is no match.
    std::string path = UpperAscii(h ? h->Command() : std::string());
    // Elements are dropped from the front until one begins with "CH" and a digit 1..4.
    while (!path.empty()) {
        if (path.size() >= 3 && path[0] == 'C' && path[1] == 'H' && path[2] >= '1' && path[2] <= '4' &&
            (!requireColon || (path.size() > 3 && path[3] == ':')))
            return path[2] - '1';
        const size_t colon = path.find(':');
        if (colon == std::string::npos) break;
        path.erase(0, colon + 1);
    }
    ZS_FAIL("Bad Chs Handler");
}

int BandwidthOfHandler(const TAppleHandler* h) {
    // The name may stand anywhere in the path, and the first of the three tests that matches wins.
    // A path with none of them, or a null handler, fails.
    const std::string c = UpperAscii(h ? h->Command() : std::string());
    if (c.find("FULL") != std::string::npos) return 0;
    if (c.find("MIDDLE") != std::string::npos) return 1;
    if (c.find("NARROW") != std::string::npos) return 2;
    ZS_FAIL("Bad Bandwidth Handler");
}

int GetTopTextZone(int ch) { return std::min(ch, 3); }

// Gives the scale and middle value the trace is drawn with. SetChannelDrawnScale applies them to
// the signal, so the strip texts and the trace have to use the same settings.
void GetChannelDrawnScale(const TSignalTier& st, int ch, double& perDivision, double& middle) {
    const TChannelHandlers& h = H(st, ch);
    const int unit = TdrUnit(const_cast<TSignalTier&>(st), ch);
    const TDoubleEditApplHandler* scale = UnitScale(h, unit);
    const TDoubleEditApplHandler* offset = UnitOffset(h, unit);
    if (scale && offset) {
        perDivision = scale->GetValueForProgram();
        // The gain offset enters with the opposite sign: an offset of 2 puts -2 in the middle of
        // the screen. Rho and Ohm offsets are taken as they stand.
        middle = unit == 3 ? -offset->GetValueForProgram() : offset->GetValueForProgram();
        return;
    }
    // In volts both values are multiplied by the probe's factor, as the strip texts are: 0.1 V per
    // division at 10:1 is drawn as 1 V per division.
    const double att = GetChannelAttenuation(st, ch);
    perDivision = att * GetChannelScale(st, ch);
    middle = att * GetChannelOffset(st, ch);
}

void SetChannelDrawnScale(const TSignalTier& st, int ch, TSignalObj& o) {
    // The points written with another probe ratio (a record stopped on the screen, the points an
    // equivalent-time record keeps from earlier acquisitions) read in the units the view names.
    o.RescaleValuesToAttenuation(GetChannelAttenuation(st, ch));
    // The probe's unit is handed over even while a TDR unit is shown; the unit actually drawn is
    // set separately on the next line.
    o.Set_Non_TDR_OsnEdinicaY(ChannelProbeUnit(st, ch));
    // The cast relies on the enumeration having the numbers of TdrUnit: 0 volts, 1 Rho, 2 Ohm, 3
    // gain.
    o.SetTDRTDT_Vert_Scale(static_cast<TTDRTDT_Vert_Scale>(TdrUnit(const_cast<TSignalTier&>(st), ch)));
    SetTdrReferencesOfSignal(st, ch, o);
    double perDivision = 0, middle = 0;
    GetChannelDrawnScale(st, ch, perDivision, middle);
    o.SetVoltNaDelenieAbs(perDivision);
    o.SetMiddle_Y_Value(middle);
    o.SetVerticalPosition(GetChannelPosition(st, ch));
}

// While the acquisition runs nothing is done and the result is false. When stopped, the held
// record gets the new scale first, then its layer is dropped so that the old drawing does not
// stay.
bool RedrawStoppedChannel(TSignalTier& st, int ch) {
    if (!AcquisitionStopped(st)) return false;
    SetChannelDrawnScale(st, ch, st.Signal.YT(ch));
    CallHook(st.Signal.Hooks.DestroySignalLayer, ch);
    return true;
}

// The beginning of the setting names, so that "Scale" or "Offset" can be appended. Unlike
// ChannelVerticalUnit it gives "Gain" for unit 3, and empty text means volts.
std::string ChannelTdrPrefix(const TSignalTier& st, int ch) {
    switch (TdrUnit(const_cast<TSignalTier&>(st), ch)) {
        case 1: return "Rho";
        case 2: return "Ohm";
        case 3: return "Gain";
        default: return "";
    }
}

// ---------------------------------------------------------------------------------------------------
// Converter descriptions.

bool ParseAdcInfoAnswer(TSignalTier& st, int ch, const std::string& answer, std::string& error) {
    error.clear();
    // Commas become blanks so that "2,128,256" splits into three words. The words are full scale,
    // zero code and number of codes; anything after the third is not looked at.
    std::string text = answer;
    for (char& c : text)
        if (c == ',') c = ' ';
    std::istringstream in(text);
    // Makes the splitting independent of the user's regional settings.
    in.imbue(std::locale::classic());
    std::string tok[3];
    double v[3] = {0, 0, 0};
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
        if (!(in >> tok[i])) {
            ok = false;
            break;
        }
        try {
            size_t used = 0;
            v[i] = StrToFloatDot(tok[i]);
            (void)used;
        } catch (const std::invalid_argument&) {
            ok = false;
        }
        // Infinity and NaN can be read as numbers, but would spoil every later calculation.
        ok = ok && std::isfinite(v[i]);
    }
    const std::string who = ChannelMnemonicPrefix(ch, false) + " converter description \"" + answer + "\"";
    if (!ok) {
        error = who + " does not begin with three numbers";
    } else if (!(v[0] > 0)) {
        // The test is written as a negation, so a value that does not compare is refused as well.
        error = who + ": the full scale must be above 0 V";
    } else if (!(v[2] >= 2)) {
        // A span of no codes, or of one, would make every code a division by next to nothing.
        error = who + ": the number of codes must be at least 2";
    } else if (std::fabs(v[1]) > 2147483647.0 || v[2] > 2147483647.0) {
        // The limit lets the rounded zero code fit into its 32-bit field.
        error = who + ": a number is out of range";
    }
    // Nothing has been stored up to here, so after a refused answer the channel keeps its former
    // description in full.
    if (!error.empty()) return false;
    TAdcInfo& a = Unit(st).Adc.at(static_cast<size_t>(ch));
    a.FullScale = v[0];
    a.ZeroCode = static_cast<int32_t>(std::nearbyint(v[1]));
    a.Codes = v[2];
    return true;
}

// True when each channel of the model has at most 256 codes after rounding; a single channel with
// more makes it false for all.
void CheckChannelCodeRanges(TSignalTier& st) {
    bool all = true;
    for (int ch = 0; ch < ModelChannelCount(st); ++ch)
        if (std::nearbyint(Unit(st).Adc[static_cast<size_t>(ch)].Codes) > 256) all = false;
    Unit(st).CodeRangesUpTo256 = all;
}

// Brings the settings in line with the converters. It needs registered handlers and runs the
// change procedures directly, so that texts, ranges and the instrument are renewed even where no
// value changed.
void ApplyAdcInfoToChannelHandlers(TSignalTier& st) {
    ReadAdcInfoOfChannels(st, true);
    TChannelUnit& unit = Unit(st);
    // Lets ChannelScaleChanged do its work while all settings are re-applied; without the flag it
    // would return before setting the texts and the offset range.
    const TFlagScope applying(unit.ApplyingAdcInfo);
    const int count = ModelChannelCount(st);
    const TModelTables& model = st.Core.Identity.ModelTables;
    for (int ch = 0; ch < count; ++ch) {
        TChannelHandlers& h = H(st, ch);
        if (!h.Scale) return;
        const double maxScale = ChannelMaxVoltsPerDiv(st, ch);
        // A maximum below the minimum would invert the range: the registered maximum stays then.
        if (maxScale > h.Scale->Min()) h.Scale->SetMax(maxScale);
        // With a full scale of 1.6 V the maximum is 0.2 V, so a stored 0.25 V comes down to 0.2 V
        // before anything that depends on the scale is run.
        if (h.Scale->GetValueForProgram() > h.Scale->Max()) h.Scale->ChangeValueFromProgram(h.Scale->Max());
        SendCalVoltage(st, ch, h.CalVolt->GetValueForProgram());
        ChannelScaleChanged(st, ch);
        ChannelOffsetChanged(st, ch, h.Offset);
        UpdateMainFormChannelEditors(st, ch, false);
        ChannelEnableChanged(st, ch);
        ChannelBandChanged(st, ch);
        SendChannelInvert(st, ch, h.Invert->GetValueForProgram());
        uint64_t disabled = 0;
        // A bandwidth of 1 Hz or less means the model has no such filter, so its button is greyed.
        // Bit 1 is Middle and bit 2 Narrow, so 6 greys both; Full stays available.
        if (model.ChannelBandwidthHz(bwMiddle, ch) <= 1) disabled |= 1u << 1;
        if (model.ChannelBandwidthHz(bwNarrow, ch) <= 1) disabled |= 1u << 2;
        h.Band->SetDisableBtns(disabled);
    }
    // Starts at the second channel, because the first is there on every model.
    for (int ch = 1; ch < kChannelCount; ++ch) {
        TChannelHandlers& h = H(st, ch);
        if (!h.Display) continue;
        // The second channel needs at least two channels; the third and fourth appear together, on
        // a four-channel model.
        const bool present = count >= 2 && (ch == 1 || count == 4);
        for (TAppleHandler* x : std::initializer_list<TAppleHandler*>{
                 h.Display, h.AcqOnlyEn, h.Scale, h.Offset, h.Position, h.RhoScale, h.RhoOffset, h.OhmScale,
                 h.OhmOffset, h.GainScale, h.GainOffset, h.AttenUnit, h.AttenRatio, h.AttenDB, h.AttenDimens, h.OfsPos})
            x->SetInvisible(!present);
        if (present) {
            // Run again after the editors have become visible. The deskew is passed on too, so
            // that the point calculation starts from the stored settings.
            ChannelScaleChanged(st, ch);
            ChannelEnableChanged(st, ch);
            ChannelOffsetChanged(st, ch, h.Offset);
            st.Signal.Deskew.SetDeskewS(ch, h.Deskew->GetValueForProgram());
        }
    }
}

// Tells the generators, the deskew, the signal sources and the window how many channels there are.
// The layout comes last, when the others already know the count.
void ConfigureForChannelCount(TSignalTier& st) {
    const int count = ModelChannelCount(st);
    InstrumentRoad(st).Send(&TInstrumentCommands::SendGeneratorChannelCount, count);
    st.Signal.Deskew.SetModelChannelCount(count);
    // Asks for the count on each call, so a later change of model is followed. The reference it
    // holds requires the tier to outlive the signal sources' hook.
    st.Signal.SignalSources.Hooks.LastChannelOfModel = [&st] { return ModelChannelCount(st) - 1; };
    for (int ch = 1; ch < kChannelCount; ++ch) {
        TSourceButtonAppleHandler* b = H(st, ch).Select;
        if (!b) continue;
        // The second channel's button is greyed on a one-channel model, those of the third and
        // fourth on all but a four-channel one.
        b->SetDisabled(ch == 1 ? count == 1 : count != 4);
    }
    CallHook(AcqHooks(st).Window.RunChannelLayoutForCount);
}

void UpdateChannelSettingsEnabling(TSignalTier& st, int ch) {
    BreakAcq(st);
    TChannelHandlers& h = H(st, ch);
    // Registration creates the channel's handlers together, so a present Scale stands for the
    // others, which are used below without a test.
    if (!h.Scale) return;
    const bool e = IsChannelEnabled(st, ch);
    const int u = TdrUnit(st, ch);
    // Of the four scale and offset pairs, at most the one of the unit in use is active. On a
    // channel that is off, all are greyed.
    h.Scale->SetDisabled(!(e && u == 0));
    h.Offset->SetDisabled(!(e && u == 0));
    h.OfsPos->SetDisabled(!e);
    h.Position->SetDisabled(!e);
    h.RhoScale->SetDisabled(!(e && u == 1));
    h.RhoOffset->SetDisabled(!(e && u == 1));
    h.OhmScale->SetDisabled(!(e && u == 2));
    h.OhmOffset->SetDisabled(!(e && u == 2));
    h.GainScale->SetDisabled(!(e && u == 3));
    h.GainOffset->SetDisabled(!(e && u == 3));
    h.AttenUnit->SetDisabled(!e);
    // Finishes with the attenuation editors, which depend on both the enabling and the chosen
    // unit, and rewrites the channel's texts.
    ChannelAttenUnitChanged(st, ch);
}

void UpdateMainFormChannelEditors(TSignalTier& st, int ch, bool noBreak) {
    if (!noBreak) BreakAcq(st);
    UpdateChannelSettingsEnabling(st, ch);
    // What the channel's unit chooses may have changed by a state that is no setting of its own (the TDR
    // normalization window): the controls that follow the settings look again.
    st.Env().BindingFollowers.SettingChanged();
}

void RefreshLevelControls(TSignalTier& st) {
    // Cleared before the hook runs, so a position change made during the refresh sets the flag
    // again and is not lost.
    Unit(st).LevelControlsRefreshPending = false;
    CallHook(AcqHooks(st).Acquisition.RefreshLevelControlsAfterAcquisition);
}

void BreakIfGreyOrColourGrade(TSignalTier& st, int source) {
    const auto& p = st.Signal.Hooks.PersistenceOfSource;
    if (!p) return;
    const int v = p(source);
    // The values 3 to 6 are the grey and colour-grade displays. Without the hook, or with another
    // value, the acquisition goes on.
    if (v >= 3 && v <= 6) BreakAcq(st);
}

}  // namespace zs
