/*
 * Registers the settings of the simulated signal source and keeps related ones consistent.
 * Channels choose a generator, an output kind and a cable; generators carry timing, jitter, levels
 * and circuits. A change runs the setting's change procedure, which first brings dependent
 * settings into line (frequency with period, absolute with relative times, enabling of dials) and
 * then tells the simulator, if there is one. The flag FollowingTwin in the shared simulator state
 * stops two linked settings from driving each other in a circle. RegisterGssCommands has to run
 * before the accessors give anything but their fallback values.
 */
#include "instrument/GssSettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/Assert.h"
#include "common/ScopedValue.h"
#include "framework/HandlerKinds.h"
#include "framework/ValueText.h"
#include "instrument/InstrumentTier.h"
#include "instrument/SimGenerator.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/BitRateList.h"
#include "signal/TriggerSettings.h"

namespace zs {

namespace {

// The letter is part of the setting path, as in "GSS:A:Horiz:Frequency", and its place here is the
// generator's index.
constexpr const char* kGenLetters[] = {"A", "B", "C", "D", "E"};

TSimulatorState& Sim(TInstrumentTier& st) { return st.Instrument.Simulator; }
const TSimulatorState& Sim(const TInstrumentTier& st) { return st.Instrument.Simulator; }

// Without a simulator object the change simply stays in the setting, so settings may be registered
// and changed before it exists.
void ChannelChanged(TInstrumentTier& st, int ch) {
    if (Sim(st).Gss) Sim(st).Gss->ChannelParameterChanged(ch);
}
void GeneratorChanged(TInstrumentTier& st, int gen) {
    if (Sim(st).Gss) Sim(st).Gss->GeneratorParameterChanged(gen);
}

void SetDouble(TDoubleEditApplHandler* h, double v) {
    if (h) h->ChangeValueFromProgram(v);
}

// The generator that feeds the channel shown in the side menu, or -1.
int ShownGenerator(const TInstrumentTier& st, int& shownCh) {
    // The Off entry lies beyond the last generator and becomes -1, so a caller comparing generator
    // indices finds no match.
    shownCh = std::clamp(ValueOr(Sim(st).ShownChannel, 0), 0, 3);
    const int g = GetSimGeneratorOfChannel(st, shownCh);
    return g < kGssGenerators ? g : -1;
}

// The two PAM4 levels can be edited for one generator at most: the one feeding the shown channel,
// and then only if that channel puts out PRBS and the generator's mode is PAM4. With the shown
// channel on Off, every level is disabled. The result depends on four settings (shown channel, its
// generator, its output and the PRBS mode), so the change procedure of each calls this again.
void UpdatePam4Enabling(TInstrumentTier& st) {
    int ch = 0;
    const int shown = ShownGenerator(st, ch);
    for (int g = 0; g < kGssGenerators; ++g) {
        TGssGeneratorHandlers& h = Sim(st).Gen[static_cast<size_t>(g)];
        const bool on = g == shown && GetSimOutputKindOfChannel(st, ch) == goPrbs && ValueOr(h.PrbsMode, 0) == gpmPam4;
        for (TAppleHandler* x : {static_cast<TAppleHandler*>(h.Pam4Level1), static_cast<TAppleHandler*>(h.Pam4Level2)})
            if (x) x->SetDisabled(!on);
    }
}

// Disables the phase offset of the generator that feeds the trigger channel and enables it for the
// others. A channel number outside the simulated channels is answered with Off by
// GetSimGeneratorOfChannel, which matches no generator, so no dial is disabled then.
void UpdateDeltaPhaseEnabling(TInstrumentTier& st) {
    const int tc = st.Signal.Trigger.Source ? GetTriggerChannelOrNone(st) : kGssNoTriggerChannel;
    const int tg = GetSimGeneratorOfChannel(st, tc);
    for (int g = 0; g < kGssGenerators; ++g)
        if (auto* h = Sim(st).Gen[static_cast<size_t>(g)].DeltaPhase) h->SetDisabled(g == tg);
}

// An edge or width time and its relative twin follow each other.
void FollowTwin(TInstrumentTier& st, int gen, TDoubleEditApplHandler* changed, TDoubleEditApplHandler* twin,
                bool toRelative) {
    // Converts between a time and its percentage of the period: with a period of 50 ns, a width of
    // 20 ns gives 40 %, and 40 % gives 20 ns back. Changing the twin can run the twin's own change
    // procedure, which comes back here; the flag turns that call away, otherwise the rounded value
    // would be written over the one just set. A twin that is not registered yet is skipped.
    TSimulatorState& sim = Sim(st);
    if (sim.FollowingTwin || !changed || !twin) return;
    const TFlagScope following(sim.FollowingTwin);
    const double period = ValueOr(sim.Gen[static_cast<size_t>(gen)].Period, 1);
    const double v = changed->GetValueForProgram();
    twin->ChangeValueFromProgram(toRelative ? v / period * 100 : v / 100 * period);
}

// After the period moved, the twins of the mode not in use follow the ones in use.
void FollowTwinsOfPeriod(TInstrumentTier& st, int gen) {
    // The mode decides which value holds still when the period moves. Take 50 ns, 20 ns wide, 40
    // %, and a new period of 100 ns: in absolute mode the width stays 20 ns and the percentage
    // becomes 20, in relative mode 40 % stays and the width becomes 40 ns.
    TGssGeneratorHandlers& h = Sim(st).Gen[static_cast<size_t>(gen)];
    const bool relative = ValueOr(h.ParamMode, 0) == 1;
    FollowTwin(st, gen, relative ? h.RelPulseWidth : h.PulseWidth, relative ? h.PulseWidth : h.RelPulseWidth,
               !relative);
    FollowTwin(st, gen, relative ? h.RelPulseRiseT : h.PulseRiseT, relative ? h.PulseRiseT : h.RelPulseRiseT,
               !relative);
    FollowTwin(st, gen, relative ? h.RelPulseFallT : h.PulseFallT, relative ? h.PulseFallT : h.RelPulseFallT,
               !relative);
}

void OnFrequencyOrPeriod(TInstrumentTier& st, int gen, TAppleHandler* changed, bool isFrequency) {
    TSimulatorState& sim = Sim(st);
    TGssGeneratorHandlers& h = sim.Gen[static_cast<size_t>(gen)];
    // A user's change of either sets the other; a setup brings both.
    if (FromUser(changed) && !sim.FollowingTwin) {
        // The flag is raised by hand and lowered before FollowTwinsOfPeriod below, because
        // FollowTwin does nothing while it is up. Meanwhile it keeps the partner's change
        // procedure from converting the times; they are converted once, after both values are in
        // place. As an example, 20 MHz typed by the user sets the period to 50 ns.
        sim.FollowingTwin = true;
        const double v = isFrequency ? ValueOr(h.Frequency, 0.0) : ValueOr(h.Period, 0.0);
        if (v > 0) SetDouble(isFrequency ? h.Period : h.Frequency, 1 / v);
        sim.FollowingTwin = false;
    }
    // Entry 0 is "Custom": a frequency or period that did not arrive with the origin
    // wcvFromProgramA no longer counts as the standard rate chosen in the list. Going to entry 0
    // sets no frequency in OnStdFreq, so the value just entered stands.
    if (OriginOf(changed) != wcvFromProgramA && h.StdFreq && h.StdFreq->GetValueForProgram() != 0)
        h.StdFreq->ChangeValueFromProgram(0);
    FollowTwinsOfPeriod(st, gen);
    GeneratorChanged(st, gen);
}

// Applies a rate from the standard list. "Custom" heads the list, so entry i is rate i - 1: entry
// 1 reads GetValue(0). Both frequency and period are written here, because OnFrequencyOrPeriod
// carries a change over to the other only when it comes from the user. The generator is told even
// when no rate is set.
void OnStdFreq(TInstrumentTier& st, int gen) {
    TGssGeneratorHandlers& h = Sim(st).Gen[static_cast<size_t>(gen)];
    const int i = ValueOr(h.StdFreq, 0);
    // An entry of 0 (a line of the list that held no rate) sets no frequency: its period would be infinite.
    if (i > 0 && i - 1 < st.Signal.BitRates.Count() && st.Signal.BitRates.GetValue(i - 1) > 0) {
        const double f = static_cast<double>(st.Signal.BitRates.GetValue(i - 1));
        SetDouble(h.Frequency, f);
        SetDouble(h.Period, 1 / f);
        FollowTwinsOfPeriod(st, gen);
    }
    GeneratorChanged(st, gen);
}

using TGenTime = TDoubleEditApplHandler* TGssGeneratorHandlers::*;

// The change procedure of an edge or width time: its twin follows, and the generator learns of it.
TApplChangeProc TwinFollows(TInstrumentTier* s, int gen, TGenTime self, TGenTime twin, bool toRelative) {
    // Holds pointers to members rather than to the handlers, since the procedure is built while
    // its own setting and perhaps its twin are still unregistered. The handlers are looked up at
    // the time of the change, and FollowTwin accepts a missing one. The generator is told last, so
    // that it finds both values already in step.
    return [s, gen, self, twin, toRelative](TAppleHandler*) {
        TGssGeneratorHandlers& x = Sim(*s).Gen[static_cast<size_t>(gen)];
        FollowTwin(*s, gen, x.*self, x.*twin, toRelative);
        GeneratorChanged(*s, gen);
    };
}

// Every number of the simulator shows six digits with both prefixes.
TDoubleEditApplHandler* AddReal(TRootTreeSpider& root, const std::string& path, TDoubleEditSpec spec) {
    // These two fields are overwritten whatever the caller put in the spec.
    spec.ResultDigits = 6;
    spec.MegaMicro = ammBoth;
    return root.AddDoubleNewEditSwCommand(path, std::move(spec));
}

// Its counts step by 1 and 5 from the middle of their range and show three digits.
TIntEditApplHandler* AddInt(TRootTreeSpider& root, const std::string& path, TIntEditSpec spec) {
    spec.FineStep = 1;
    spec.CoarseStep = 5;
    // The middle is an integer division: a range of 2 to 32 gives 17, and -20 to 20 gives 0.
    spec.Mid = (spec.Max + spec.Min) / 2;
    spec.ResultDigits = 3;
    return root.AddIntNewEditSwCommand(path, std::move(spec));
}

void RegisterChannels(TInstrumentTier& st) {
    TRootTreeSpider& root = st.Root();
    TInstrumentTier* s = &st;
    // The starting output of each channel, in channel order; it needs as many entries as there are
    // simulated channels.
    static const int outputs[] = {goSinewave, goPulse, goPrbs, goClock};
    for (int ch = 0; ch < kGssChannels; ++ch) {
        TGssChannelHandlers& h = Sim(st).Ch[static_cast<size_t>(ch)];
        const std::string p = "GSS:Ch" + std::to_string(ch + 1) + ":";
        auto changed = [s, ch](TAppleHandler*) { ChannelChanged(*s, ch); };
        // Channel n starts on generator n, so Ch1 is fed by A and Ch2 by B. The stored value is
        // the position of the name, and "Off" has to stay behind the generators, because other
        // code takes an index from kGssGenerators up as no generator.
        h.Generator = root.AddRadioSwCommand(p + "Generator", {.InitVal = ch,
                                                               .AfterChange =
                                                                   [s, ch](TAppleHandler*) {
                                                                       ChannelChanged(*s, ch);
                                                                       UpdatePam4Enabling(*s);
                                                                       // During startup the phase dials are left as they
                                                                       // are; RefreshGssHandlers updates them without this
                                                                       // test.
                                                                       if (StartupFinished(*s))
                                                                           UpdateDeltaPhaseEnabling(*s);
                                                                   },
                                                               .ItemMnemonics = "A,B,C,D,E,Off"});
        // The position of a name is the value stored and is compared with constants such as
        // goPrbs, so the names must keep the order of those constants.
        h.Output = root.AddRadioSwCommand(p + "Output",
                                          {.InitVal = outputs[ch],
                                           .AfterChange =
                                               [s, ch](TAppleHandler*) {
                                                   ChannelChanged(*s, ch);
                                                   UpdatePam4Enabling(*s);
                                               },
                                           .ItemMnemonics = "Sinewave,Pulse,PRBS,Clock,Clk16,Pattern,TDR,TDT,Pusto"});
        h.Polarity =
            root.AddRadioSwCommand(p + "Polarity", {.AfterChange = changed, .ItemMnemonics = "Positiv,Negativ"});
        // Chooses which of the two cable settings counts: position 0 takes CableLength, position 1
        // takes CablePhase. CableDelayOf makes the choice, and the setting not in use keeps its
        // value.
        h.CableMode = root.AddRadioSwCommand(p + "CableMode", {.AfterChange = changed, .ItemMnemonics = "Delay,Phase"});
        h.CablePhase = AddReal(root, p + "CablePhase",
                               {.AfterChange = changed,
                                .Atom = 0.01,
                                .FineStep = 0.5,
                                .CoarseStep = 15,
                                .Max = 180,
                                .Min = -180,
                                .Dimension = "°",
                                .IncType = itHorizontal});
        // The length is given as a delay in seconds, up to 500 ns, so CableDelayOf can return it
        // without conversion.
        h.CableLength = AddReal(root, p + "CableLength",
                                {.AfterChange = changed,
                                 .Atom = 1e-13,
                                 .FineStep = 5e-11,
                                 .CoarseStep = 1e-9,
                                 .Max = 5e-7,
                                 .Dimension = "s",
                                 .IncType = itHorizontal});
    }
}

void RegisterGenerators(TInstrumentTier& st) {
    TRootTreeSpider& root = st.Root();
    TInstrumentTier* s = &st;
    // Starting values by generator index, one entry for each letter. Widths and edges are in
    // seconds, and their percentages are worked out from them below: generator D runs at 30 MHz
    // with a width of 8 ns, which is 24 % of its period.
    static const double freq[] = {33.333e6, 20e6, 25e6, 30e6, 1e9};
    static const double width[] = {20e-9, 20e-9, 20e-9, 8e-9, 20e-9};
    static const double edge[] = {2e-9, 8e-9, 8e-9, 3e-9, 8e-9};
    static const double jitter[] = {5e-12, 12e-12, 1e-9, 0.5e-9, 8e-12};
    static const double noise[] = {0.002, 0.002, 0.015, 0.01, 0.003};
    static const double posOv[] = {0, 0, 10, 30, 0}, negOv[] = {0, 0, 10, -10, 0}, droop[] = {0, 0, 0, 8, 0};
    // The names are read once, here, so the bit rate list must be filled before registration. The
    // extra first entry is why OnStdFreq subtracts 1.
    const std::string stdItems = "Custom," + st.Signal.BitRates.GetCommaMnems();
    for (int g = 0; g < kGssGenerators; ++g) {
        TGssGeneratorHandlers& h = Sim(st).Gen[static_cast<size_t>(g)];
        const std::string p = std::string("GSS:") + kGenLetters[g] + ":";
        const std::string hp = p + "Horiz:", vp = p + "Vert:";
        const double period = 1 / freq[g];
        auto changed = [s, g](TAppleHandler*) { GeneratorChanged(*s, g); };

        h.Frequency = AddReal(root, hp + "Frequency",
                              {.AfterChange = [s, g](TAppleHandler* x) { OnFrequencyOrPeriod(*s, g, x, true); },
                               .Atom = 1e-3,
                               .FineStep = 0.001,
                               .FineStepMode = tasmAccurasy,
                               .CoarseStepMode = tasm12510,
                               .Max = 5e10,
                               .Mid = 1e8,
                               .Min = 0.01,
                               .Dimension = "Hz",
                               .IncType = itHorizontal,
                               .InitVal = freq[g]});
        // The limits mirror those of the frequency: 2e-11 s belongs to 5e10 Hz and 100 s to 0.01
        // Hz. A change of one range needs the matching change of the other, or a converted value
        // could fall outside its partner's range.
        h.Period = AddReal(root, hp + "Period",
                           {.AfterChange = [s, g](TAppleHandler* x) { OnFrequencyOrPeriod(*s, g, x, false); },
                            .Atom = 1e-15,
                            .FineStep = 0.001,
                            .FineStepMode = tasmAccurasy,
                            .CoarseStepMode = tasm12510,
                            .Max = 100,
                            .Mid = 1e-8,
                            .Min = 2e-11,
                            .Dimension = "s",
                            .IncType = itHorizontal,
                            .InitVal = period});
        h.ParamMode = root.AddRadioSwHandler(hp + "ParamMode", "Param. Mode",
                                             {.AfterChange =
                                                  [s, g](TAppleHandler*) {
                                                      // The times are brought into line with the newly
                                                      // chosen mode before the generator is told. On a
                                                      // switch to relative the percentages hold and the
                                                      // absolute times are worked out again from them, and
                                                      // the other way round.
                                                      FollowTwinsOfPeriod(*s, g);
                                                      GeneratorChanged(*s, g);
                                                  },
                                              .ItemMnemonics = "Absolute,Relative"});
        // Registers a time in seconds whose change writes the percentage twin; "relative" below
        // does the opposite. The member pointers say where the new handler is kept and which one
        // follows it.
        auto absolute = [&](const char* name, double init, TGenTime self, TGenTime twin) {
            h.*self = AddReal(root, hp + name,
                              {.AfterChange = TwinFollows(s, g, self, twin, true),
                               .Atom = 1e-13,
                               .FineStep = 1e-11,
                               .CoarseStepMode = tasm12510,
                               .Max = 100,
                               .Mid = 1e-8,
                               .Dimension = "s",
                               .IncType = itHorizontal,
                               .InitVal = init});
        };
        auto relative = [&](const char* name, double init, TGenTime self, TGenTime twin) {
            // The atom serves both as the step of the setting and to round the start value.
            // Generator A has edges of 2 ns at 33.333 MHz, which is 6.6666 % and is registered as
            // 6.667 %.
            constexpr double atom = 0.001;
            // A start value between two atoms could not be stored again: a recalled setup would round it.
            h.*self = AddReal(root, hp + name,
                              {.AfterChange = TwinFollows(s, g, self, twin, false),
                               .Atom = atom,
                               .FineStep = 0.1,
                               .CoarseStep = 5,
                               .Max = 100,
                               .Mid = 50,
                               .Dimension = "%",
                               .IncType = itHorizontal,
                               .InitVal = RoundToMultiple(init, atom)});
        };
        using H = TGssGeneratorHandlers;
        absolute("PulseWidth", width[g], &H::PulseWidth, &H::RelPulseWidth);
        absolute("PulseRiseT", edge[g], &H::PulseRiseT, &H::RelPulseRiseT);
        absolute("PulseFallT", edge[g], &H::PulseFallT, &H::RelPulseFallT);
        // The percentage is capped at the setting's maximum. Generator E has a period of 1 ns and
        // a width of 20 ns, which would be 2000 %, so it starts at 100 % while the absolute width
        // starts at 20 ns.
        relative("RelPulseWidth", std::min(100.0, width[g] / period * 100), &H::RelPulseWidth, &H::PulseWidth);
        relative("RelPulseRiseT", std::min(100.0, edge[g] / period * 100), &H::RelPulseRiseT, &H::PulseRiseT);
        relative("RelPulseFallT", std::min(100.0, edge[g] / period * 100), &H::RelPulseFallT, &H::PulseFallT);
        h.Jitter = AddReal(root, hp + "Jitter",
                           {.AfterChange = changed,
                            .Atom = 1e-15,
                            .FineStep = 1e-13,
                            .CoarseStepMode = tasm12510,
                            .Max = 1e-6,
                            .Mid = 1e-10,
                            .Dimension = "s",
                            .IncType = itHorizontal,
                            .InitVal = jitter[g]});
        h.Distorsion = AddReal(root, hp + "Distorsion",
                               {.AfterChange = changed,
                                .Atom = 0.01,
                                .FineStep = 0.5,
                                .CoarseStep = 5,
                                .Max = 100,
                                .Mid = 50,
                                .Dimension = "%",
                                .IncType = itHorizontal});
        h.DeltaPhase = AddReal(root, hp + "DeltaPhase",
                               {.AfterChange = changed,
                                .Atom = 0.01,
                                .FineStep = 0.5,
                                .CoarseStep = 5,
                                .Max = 45,
                                .Min = -45,
                                .Dimension = "°",
                                .IncType = itHorizontal});
        h.StdFreq = root.AddRadioSwCommand(
            hp + "StdFreq", {.AfterChange = [s, g](TAppleHandler*) { OnStdFreq(*s, g); }, .ItemMnemonics = stdItems});
        // For A and B the standard rates cannot be picked. The setting is registered all the same,
        // so its path exists and RefreshGssHandlers can treat all generators alike.
        if (g < 2) h.StdFreq->SetDisabled(true);
        // The LJ phase and the fourth channel's offset from it, which the generator adds: one dial of a
        // whole turn.
        const struct {
            // Each row names the member that keeps the handler, so a row with a wrong member would
            // silently replace another setting's handler.
            TDoubleEditApplHandler* H::*field;
            const char* name;
            double init;
        } phases[] = {{&H::LJPhase, "LJ_Phase", 30}, {&H::LJdPhase, "LJ_dPhase", -90}};
        for (const auto& v : phases)
            h.*v.field = AddReal(root, hp + v.name,
                                 {.AfterChange = changed,
                                  .Atom = 0.01,
                                  .FineStep = 1,
                                  .CoarseStep = 15,
                                  .Max = 180,
                                  .Min = -180,
                                  .Dimension = "°",
                                  .IncType = itHorizontal,
                                  .InitVal = v.init});
        h.PrbsMode = root.AddRadioSwCommand(hp + "PrbsMode", {.InitVal = gpmNrz,
                                                              .AfterChange =
                                                                  [s, g](TAppleHandler*) {
                                                                      GeneratorChanged(*s, g);
                                                                      UpdatePam4Enabling(*s);
                                                                  },
                                                              .ItemMnemonics = "NRZ,RZ,PAM4"});
        // The value is the position in the list, not the length: the start value 1 stands for 7.
        h.PrbsLength = root.AddRadioSwCommand(hp + "PrbsLength",
                                              {.InitVal = 1, .AfterChange = changed, .ItemMnemonics = "5,7,11,15"});
        h.PrbsLenMode =
            root.AddRadioSwCommand(hp + "PrbsLenMode", {.AfterChange = changed, .ItemMnemonics = "2NMinus1,2PowerN"});
        const struct {
            TDoubleEditApplHandler* H::*field;
            const char* name;
            double max, min;
        } jitters[] = {{&H::PeriodJitter, "PeriodJitter", 50, 0},
                       {&H::InterSymbIJ, "InterSymbIJ", 25, -25},
                       {&H::DutyCycleDist, "DutyCycleDist", 20, -20},
                       {&H::SubRateJit, "SubRateJit", 25, 0}};
        // These paths lie directly under the generator's letter, as in "GSS:A:PeriodJitter", and
        // not under "Horiz:". Two of the ranges are symmetrical about 0, while the period and
        // sub-rate jitters start at 0.
        for (const auto& j : jitters)
            h.*j.field = AddReal(root, p + j.name,
                                 {.AfterChange = changed,
                                  .Atom = 0.01,
                                  .FineStep = 0.5,
                                  .CoarseStep = 5,
                                  .Max = j.max,
                                  .Min = j.min,
                                  .Dimension = "%",
                                  .IncType = itHorizontal});
        h.SubRateDiv = AddInt(root, p + "SubRateDiv", {.InitVal = 2, .AfterChange = changed, .Max = 32, .Min = 2});
        // The data jitter against the trigger, which the trigger of the generator's own pattern does not
        // carry: random (a deviation) and periodic (a sinusoid's amplitude), both in seconds.
        auto dataJitter = [s, g, p](TAppleHandler*) {
            // These two settings have no member in the handler struct, so they are found by path
            // when one of them changes. Either change hands over both values; a setting not found
            // counts as 0, which also covers the moment when DataRJ is registered and DataPJ is
            // not. The values are handed over before the generator is told of the change.
            auto* rj = dynamic_cast<TDoubleEditApplHandler*>(s->Root().FindHandlerOfFullMnemonic(p + "DataRJ"));
            auto* pj = dynamic_cast<TDoubleEditApplHandler*>(s->Root().FindHandlerOfFullMnemonic(p + "DataPJ"));
            if (Sim(*s).Gss) Sim(*s).Gss->SetDataJitter(g, ValueOr(rj, 0.0), ValueOr(pj, 0.0));
            GeneratorChanged(*s, g);
        };
        for (const char* name : {"DataRJ", "DataPJ"})
            AddReal(root, p + name,
                    {.AfterChange = dataJitter,
                     .Atom = 1e-15,
                     .FineStep = 1e-13,
                     .CoarseStepMode = tasm12510,
                     .Max = 1e-8,
                     .Mid = 1e-11,
                     .Dimension = "s",
                     .IncType = itHorizontal});

        // Amplitude, offset and noise exist for each pair of generator and channel, as in
        // "GSS:A:Vert:Ch1:Amplitude". Two channels fed by the same generator can therefore differ
        // in level, and a channel moved to another generator takes up the values kept there for
        // it.
        for (int ch = 0; ch < kGssChannels; ++ch) {
            const std::string cp = vp + "Ch" + std::to_string(ch + 1) + ":";
            h.Amplitude[static_cast<size_t>(ch)] = AddReal(root, cp + "Amplitude",
                                                           {.AfterChange = changed,
                                                            .Atom = 1e-4,
                                                            .FineStep = 0.001,
                                                            .CoarseStep = 0.05,
                                                            .Max = 2,
                                                            .Mid = 0.6,
                                                            .Min = 0.001,
                                                            .Dimension = "V",
                                                            .InitVal = 0.6});
            h.Offset[static_cast<size_t>(ch)] = AddReal(root, cp + "Offset",
                                                        {.AfterChange = changed,
                                                         .Atom = 1e-4,
                                                         .FineStep = 0.001,
                                                         .CoarseStep = 0.05,
                                                         .Max = 1,
                                                         .Min = -1,
                                                         .Dimension = "V"});
            h.Noise[static_cast<size_t>(ch)] = AddReal(root, cp + "Noise",
                                                       {.AfterChange = changed,
                                                        .Atom = 1e-5,
                                                        .FineStep = 0.0005,
                                                        .CoarseStep = 0.005,
                                                        .Max = 0.5,
                                                        .Mid = 0.01,
                                                        .Dimension = "V",
                                                        .InitVal = noise[g]});
        }
        h.TdrOvershot = AddInt(root, vp + "TDROvershot",
                               {.InitVal = 10, .AfterChange = changed, .Max = 50, .Min = 0, .Dimension = "%"});
        h.TdrSkol = AddInt(root, vp + "TDRSkol",
                           {.InitVal = 5, .AfterChange = changed, .Max = 20, .Min = -20, .Dimension = "%"});
        // The ranges of the two PAM4 levels do not overlap (10 to 45 and 55 to 90), so the first
        // always stays below the second; they start at about one and two thirds. The overshoots
        // and the droop may be negative, and generator D makes use of that with a start value of
        // -10.
        const struct {
            TDoubleEditApplHandler* H::*field;
            const char* name;
            double fine, coarse, max, mid, min, init;
        } shapes[] = {{&H::PosOvershot, "PosOvershot", 0.5, 5, 300, 0, -70, posOv[g]},
                      {&H::NegOvershot, "NegOvershot", 0.5, 5, 300, 0, -29, negOv[g]},
                      {&H::Droop, "Droop", 0.5, 5, 70, 0, -10, droop[g]},
                      {&H::Pam4Level1, "Pam4Level1", 0.1, 1, 45, 33.33, 10, 33.33},
                      {&H::Pam4Level2, "Pam4Level2", 0.1, 1, 90, 66.67, 55, 66.67}};
        for (const auto& v : shapes)
            h.*v.field = AddReal(root, vp + v.name,
                                 {.AfterChange = changed,
                                  .Atom = 0.01,
                                  .FineStep = v.fine,
                                  .CoarseStep = v.coarse,
                                  .Max = v.max,
                                  .Mid = v.mid,
                                  .Min = v.min,
                                  .Dimension = "%",
                                  .InitVal = v.init});
        // The circuits belong to the generator, not to the channel. Here too the stored value is
        // the position of the name, so a new name in the middle would shift the meaning of those
        // after it.
        h.TdrCircuit = root.AddRadioSwCommand(
            p + "TDRCircuit",
            {.InitVal = gtrOpen, .AfterChange = changed, .ItemMnemonics = "Off,Open,Short,R50,Rx,RR5015050,Lx,Cx"});
        h.TdtCircuit = root.AddRadioSwCommand(
            p + "TDTCircuit",
            {.InitVal = gttStimul, .AfterChange = changed, .ItemMnemonics = "Off,Stimul,DB6NS3,RR5015050,Lx,Cx"});
    }
}

void RegisterService(TInstrumentTier& st) {
    TRootTreeSpider& root = st.Root();
    TInstrumentTier* p = &st;
    TSimulatorState& sim = Sim(st);
    sim.ShownChannel = root.AddRadioSwCommand(
        "Shadow:GSS:Channel",
        {.AfterChange = [p](TAppleHandler*) { UpdatePam4Enabling(*p); }, .ItemMnemonics = "Ch1,Ch2,Ch3,Ch4"});
    // This setting and those after it have no change procedure: nothing is told of a change, and
    // whoever uses a value has to read it when it is needed.
    sim.ModInterpol = root.AddRadioSwCommand("Shadow:GSS:ModInterpol", {.ItemMnemonics = "None,Slow,Medium,Fast"});
    sim.FineInterp = root.AddRadioSwCommand("Shadow:GSS:FineInterp",
                                            {.ItemMnemonics = "Off,ps500,ps200,ps100,ps50,ps20,ps10,ps5,ps2,Equal"});
    sim.FineIntRound1ps = root.AddOnOffCommand("Shadow:GSS:FineIntRound1ps", false, nullptr, nullptr);
    sim.SegmInterval = AddReal(root, "Shadow:GSS:SegmInterval",
                               {.Atom = 1e-9,
                                .FineStep = 0.001,
                                .FineStepMode = tasmAccurasy,
                                .CoarseStepMode = tasm12510,
                                .Max = 10,
                                .Mid = 1e-3,
                                .Min = 1e-6,
                                .Dimension = "s",
                                .IncType = itHorizontal,
                                .InitVal = 1e-3});
}

// What the link and the signal module's lists ask of these settings.
void InstallGssServices(TInstrumentTier& st) {
    // Puts the simulated generators out of use on connection to an instrument and back into use
    // afterwards. The handlers are used without a test for null, so the channels must be
    // registered before the hook is called.
    TSimulatorState* sim = &Sim(st);
    st.Core.Link.SetSimulatedGenerators = [sim](bool connected) {
        for (int n = 0; n < kGssChannels; ++n) {
            TRadioSwApplHandler* h = sim->Ch[static_cast<size_t>(n)].Generator;
            if (connected) {
                // The Off entry is disabled while the simulator is in use, so the buttons are
                // released before it is selected.
                h->SetDisableBtns(0);
                h->ChangeValueFromProgram(kGssGeneratorOff);
            } else {
                // Here the order is reversed: the channel leaves Off before that entry is
                // disabled, so the current choice is never a disabled one. Channel n gets
                // generator n again, whatever was chosen before the connection. The mask has one
                // bit per entry.
                h->ChangeValueFromProgram(n);
                h->SetDisableBtns(uint64_t{1} << kGssGeneratorOff);
            }
        }
    };
}

}  // namespace

// Channels and generators come first, because the enabling of the PAM4 levels reads both and the
// link hook works on the channel handlers. The phase dials are not touched here;
// RefreshGssHandlers sees to them.
void RegisterGssCommands(TInstrumentTier& st) {
    RegisterChannels(st);
    RegisterGenerators(st);
    RegisterService(st);
    UpdatePam4Enabling(st);
    InstallGssServices(st);
}

void RefreshGssHandlers(TInstrumentTier& st) {
    TSimulatorState& sim = Sim(st);
    // Runs OnStdFreq again for each generator: a chosen standard rate is written to frequency and
    // period once more, while "Custom" leaves them and just tells the generator.
    for (int g = 0; g < kGssGenerators; ++g) RerunChange(sim.Gen[static_cast<size_t>(g)].StdFreq);
    for (TGssChannelHandlers& h : sim.Ch)
        if (h.Output) h.Output->UpdateAllSwitchers();
    UpdatePam4Enabling(st);
    UpdateDeltaPhaseEnabling(st);
}

// A channel number out of range is answered with Off, as is a channel whose setting is not
// registered. Callers can thus pass on "no trigger channel" without a test, but they must compare
// the result with kGssGenerators before using it as an index.
int GetSimGeneratorOfChannel(const TInstrumentTier& st, int ch) {
    if (ch < 0 || ch >= kGssChannels) return kGssGeneratorOff;
    return ValueOr(Sim(st).Ch[static_cast<size_t>(ch)].Generator, kGssGeneratorOff);
}

int GetSimOutputKindOfChannel(const TInstrumentTier& st, int ch) {
    if (ch < 0 || ch >= kGssChannels) return goSinewave;
    return ValueOr(Sim(st).Ch[static_cast<size_t>(ch)].Output, 0);
}

bool IsSimCablePhaseMode(const TInstrumentTier& st, int ch) {
    if (ch < 0 || ch >= kGssChannels) return false;
    return ValueOr(Sim(st).Ch[static_cast<size_t>(ch)].CableMode, 0) == 1;
}

int GetSimParamModeOfGenerator(const TInstrumentTier& st, int gen) {
    // An index out of range, such as that of Off, reads the mode of generator A, unlike the PRBS
    // mode below, which answers NRZ in that case.
    if (gen < 0 || gen >= kGssGenerators) gen = 0;
    return ValueOr(Sim(st).Gen[static_cast<size_t>(gen)].ParamMode, 0);
}

int GetSimPrbsModeOfGenerator(const TInstrumentTier& st, int gen) {
    if (gen < 0 || gen >= kGssGenerators) return gpmNrz;
    return ValueOr(Sim(st).Gen[static_cast<size_t>(gen)].PrbsMode, 0);
}

// Gives the delay in seconds in both cable modes. In phase mode it is a share of the period passed
// in: 90° at 50 ns is 12.5 ns, and -90° is -12.5 ns. In delay mode the period has no influence. A
// channel out of range has no delay.
double CableDelayOf(const TInstrumentTier& st, int ch, double period) {
    if (ch < 0 || ch >= kGssChannels) return 0;
    const TGssChannelHandlers& h = Sim(st).Ch[static_cast<size_t>(ch)];
    return IsSimCablePhaseMode(st, ch) ? ValueOr(h.CablePhase, 0.0) / 360 * period : ValueOr(h.CableLength, 0.0);
}

// Sets the circuit of the generator feeding the channel, so any other channel on the same
// generator gets it too. With the channel on Off or out of range nothing happens.
void SetSimTdrCircuitOfChannel(TInstrumentTier& st, int ch, int circuit) {
    const int g = GetSimGeneratorOfChannel(st, ch);
    if (g >= kGssGenerators) return;
    if (auto* h = Sim(st).Gen[static_cast<size_t>(g)].TdrCircuit) h->ChangeValueFromProgram(circuit);
}

// Works like SetSimTdrCircuitOfChannel, for the TDT circuit; the two are kept separately in the
// generator, so setting one leaves the other as it is.
void SetSimTdtCircuitOfChannel(TInstrumentTier& st, int ch, int circuit) {
    const int g = GetSimGeneratorOfChannel(st, ch);
    if (g >= kGssGenerators) return;
    if (auto* h = Sim(st).Gen[static_cast<size_t>(g)].TdtCircuit) h->ChangeValueFromProgram(circuit);
}

}  // namespace zs
