/*
 * Registers the trigger settings in the command tree, reads them back for other code, and passes
 * changes on to the instrument. Each setting's reaction runs one of the local functions, which
 * adjust dependent settings and then use the Send calls; logic and pulse settings are only stored
 * and kept consistent among themselves. The handler pointers, remembered values and copying flag
 * live in the trigger unit of the signal tier, so CreateTriggerCommands has to run before the code
 * that dereferences them. RefreshTriggerHandlers later fits buttons, colours and limits to the
 * connected model and replays the settings. Reads through ValueOr fall back to a default while a
 * handler does not exist.
 */
#include "signal/TriggerSettings.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/DotFormat.h"
#include "common/ScopedValue.h"
#include "core/ModelTable.h"
#include "core/TextCommands.h"
#include "framework/CommandWait.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/ScreenElementColors.h"
#include "signal/SettingsCommands.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

// A time the trigger compares with (a pattern's duration, a pulse's width or limit): 4 ns to 1 s.
TDoubleEditSpec TriggerTimeSpec() {
    // Each call builds a new spec, so the pattern time and the six pulse times get separate
    // copies, while a limit changed here changes for all seven.
    return {.Atom = 4e-9,
            .FineStep = 0.005,
            .FineStepMode = tasmAccurasy,
            .CoarseStepMode = tasm12510,
            .Max = 1,
            .Mid = 1e-6,
            .Min = 4e-9,
            .ResultDigits = 6,
            .MegaMicro = ammBoth,
            .Dimension = "s",
            .IncType = itHorizontal,
            .InitVal = 1e-6};
}

// An item's position is its index in kPresetVolts, so both lists must keep the same order and the
// same 13 entries.
constexpr const char* kPresetItems =
    "User,Set50,TTL,ECL,Pecl5V,Pecl3_3V,Pecl2_5V,CmlNeg,CmlPlus3_3V,CmlPlus2_5V, CmlPlus1_8V,Lvds3_3V,Lvds2_5V";
// Indexed by preset item: TTL is item 2 and gives 1.4 V, Lvds2_5V is item 12 and gives 1.111 V.
// The first two zeros only hold the places of User and Set50, which TriggerLevelPresetValue
// refuses.
constexpr double kPresetVolts[] = {0, 0, 1.4, -1.3, 3.7, 2.0, 1.2, -0.2, 3.1, 2.3, 1.6, 1.333, 1.111};

// The two overloads let the read functions work on a const tier and the reactions on a mutable
// one.
TTriggerUnit& Trig(TSignalTier& st) { return st.Signal.Trigger; }
const TTriggerUnit& Trig(const TSignalTier& st) { return st.Signal.Trigger; }

// The pointer test comes first, so the mode is not asked for before the timebase object exists;
// until then the answer is "not roll".
bool InRoll(const TSignalTier& st) { return st.Signal.TimeBase.TimeBaser && IsRollMode(st); }

void TriggerTexts(TSignalTier& st) { CallHook(AcqHooks(st).Display.UpdateTriggerTexts); }

// Goes through GetTriggerMode and not the switch itself, because the internal clock counts as
// triggered whatever the switch shows.
void SendMode(TSignalTier& st) { SendTrigMode(st, GetTriggerMode(st) == 1); }

void SendIntClk(TSignalTier& st) {
    // A period edited under another style just stays in its setting; OnStyleChanged calls this
    // again when the internal clock is selected, and the period is sent then.
    if (GetTriggerStyle(st) != tsIntClock) return;
    SendTrigIntClkPeriod(st, Trig(st).IntClkPeriod->GetValueForProgram());
    RestartTrigFreqMeasurement(st);
}

// In shared mode the source channel's level, slope and sensitivity go to every other channel.
void CopyShared(TSignalTier& st, int ch) {
    TTriggerUnit& t = Trig(st);
    // Item 0 is Shared, and a missing switch reads as 1, independent. The flag stops recursion: a
    // write to another channel below can run that channel's reaction, which calls this function
    // again.
    if (t.CopyingShared || ValueOr(t.Shared, 1) != 0) return;
    // Only the channel that currently triggers may be the source of a copy; an edit on another
    // channel stays local even in shared mode.
    if (GetTriggerChannelOrNone(st) != ch) return;
    const TFlagScope copying(t.CopyingShared);
    const TTriggerChannelHandlers& src = t.Ch[static_cast<size_t>(ch)];
    for (int c = 0; c < kChannelCount; ++c) {
        if (c == ch) continue;
        TTriggerChannelHandlers& d = t.Ch[static_cast<size_t>(c)];
        // These are program writes, so OnLevelChanged does not take them for levels the user
        // chose. Hysteresis is not copied here; OnSensitivityChanged sets it for each channel from
        // its sensitivity.
        d.Level->ChangeValueFromProgram(src.Level->GetValueForProgram());
        d.Slope->ChangeValueFromProgram(src.Slope->GetValueForProgram());
        d.Sensitivity->ChangeValueFromProgram(src.Sensitivity->GetValueForProgram());
    }
}

// The value is read before the copying starts, and the same value is remembered, shared and sent.
void OnLevelChanged(TSignalTier& st, int ch, TAppleHandler* h) {
    TTriggerUnit& t = Trig(st);
    const double v = t.Ch[static_cast<size_t>(ch)].Level->GetValueForProgram();
    // Only a value from the user or a set-up is remembered. A level written by the program, for
    // example by CopyShared, leaves the remembered one as it was.
    if (FromUserOrSetup(h)) t.RememberedLevel[static_cast<size_t>(ch)] = v;
    CopyShared(st, ch);
    SendTrigLevel(st, ch, v);
}

void OnSlopeChanged(TSignalTier& st, int ch) {
    // Handlers exist for all channels whatever the model, so a slope of a channel the model lacks
    // must not be shared or sent.
    if (ch >= ModelChannelCount(st)) return;
    CopyShared(st, ch);
    TriggerTexts(st);
    SendTrigSlope(st, ch, GetTriggerSlope(st, ch));
}

// Sensitivity decides the hysteresis: High gives 70 %, Low 95 %, and Var brings back the channel's
// own remembered value.
void OnSensitivityChanged(TSignalTier& st, int ch) {
    TTriggerUnit& t = Trig(st);
    TTriggerChannelHandlers& c = t.Ch[static_cast<size_t>(ch)];
    CopyShared(st, ch);
    TriggerTexts(st);
    const int sens = c.Sensitivity->GetValueForProgram();
    // On leaving Var the user's hysteresis is saved before the write below replaces it. With Var
    // at 40, choosing High stores 40 and shows 70; choosing Var again restores 40.
    if (t.SensitivityBefore[static_cast<size_t>(ch)] == tsVar && sens != tsVar)
        t.VarHysteresis[static_cast<size_t>(ch)] = c.Hyst->GetValueForProgram();
    // Updated only after the comparison above, which needs the previous sensitivity to see that
    // Var is being left.
    t.SensitivityBefore[static_cast<size_t>(ch)] = sens;
    c.Hyst->ChangeValueFromProgram(sens == tsHigh ? 70
                                                  : (sens == tsLow ? 95 : t.VarHysteresis[static_cast<size_t>(ch)]));
    // Hysteresis can be edited only under Var, so the enabled state has to follow the new
    // sensitivity.
    ApplyTriggerStyleEnablement(st);
}

// The running acquisition is broken off before the new input is sent, and the frequency
// measurement restarts because its earlier result belongs to the old source.
void OnSourceChanged(TSignalTier& st) {
    BreakAcq(st);
    TriggerTexts(st);
    SendTrigChannel(st, GetTriggerInputIndex(st));
    RestartTrigFreqMeasurement(st);
}

// The mode is sent again because entering or leaving the internal clock changes what
// GetTriggerMode returns though the switch has not moved. SendIntClk does nothing under the other
// styles.
void OnStyleChanged(TSignalTier& st) {
    ApplyTriggerStyleEnablement(st);
    SendTrigHfMode(st, GetTriggerStyle(st));
    TriggerTexts(st);
    SendMode(st);
    SendIntClk(st);
}

// --- Level presets of the logic and pulse triggers -------------------------------------------------

// Writes a preset into the levels it governs; a level that cannot take it turns the preset to User.
void ApplyPreset(TRadioSwApplHandler* preset, std::initializer_list<TDoubleEditApplHandler*> levels) {
    double v = 0;
    // User and Set50 have no voltage, so choosing them leaves the levels untouched.
    if (!preset || !TriggerLevelPresetValue(preset->GetValueForProgram(), v)) return;
    bool fits = true;
    for (TDoubleEditApplHandler* l : levels) {
        if (!l) continue;
        l->ChangeValueFromProgram(v);
        // The level is read back because its handler may limit or round what was written. If 1.4 V
        // was asked for and 1.3 V stands, the difference of 0.1 exceeds 0.05 and the preset no
        // longer describes the level.
        if (std::fabs(l->GetValueForProgram() - v) > 0.05) fits = false;
    }
    // Done after the loop, so that all governed levels have been written first. Item 0 is User; if
    // this write runs the preset's reaction again, that run ends at the first test.
    if (!fits) preset->ChangeValueFromProgram(0);
}

// A governed level edited away from its preset's value turns the preset to User.
void CheckPreset(TRadioSwApplHandler* preset, const TDoubleEditApplHandler* level, TAppleHandler* changed) {
    // The caller must already have checked that the preset governs this level; here only the
    // origin and the distance are tested.
    double v = 0;
    // Program writes are passed over. Otherwise ApplyPreset, which writes levels one by one, could
    // have its own preset reset by the first of them.
    if (!preset || !level || OriginOf(changed) == wcvFromProgramA) return;
    if (!TriggerLevelPresetValue(preset->GetValueForProgram(), v)) return;
    // With TTL at 1.4 V, a level of 1.42 is 0.02 away and keeps the preset, while 1.43 is 0.03
    // away and turns it to User.
    if (std::fabs(level->GetValueForProgram() - v) > 0.0233) preset->ChangeValueFromProgram(0);
}

// The result is used directly as an index into the channel array, hence the clamp to 0..3; a
// switch that does not exist yet counts as Ch1.
int SourceChannel(const TRadioSwApplHandler* h) { return std::clamp(ValueOr(h, 0), 0, 3); }

void OnLogicPresetChanged(TSignalTier& st, int ch) {
    TTriggerUnit& t = Trig(st);
    TTriggerChannelHandlers& c = t.Ch[static_cast<size_t>(ch)];
    ApplyPreset(c.LogicPreset, {c.LogicLevel});
    // Unlike CopyShared this does not ask which channel triggers: in shared mode a preset chosen
    // on any channel spreads to the others. The common flag keeps their own preset reactions from
    // copying back.
    if (ValueOr(t.Shared, 1) == 0 && !t.CopyingShared) {
        t.CopyingShared = true;
        for (int o = 0; o < kChannelCount; ++o) {
            if (o == ch) continue;
            // The level is copied as well as the preset, since User and Set50 carry no voltage
            // from which the other channel could set its level.
            t.Ch[static_cast<size_t>(o)].LogicLevel->ChangeValueFromProgram(c.LogicLevel->GetValueForProgram());
            t.Ch[static_cast<size_t>(o)].LogicPreset->ChangeValueFromProgram(c.LogicPreset->GetValueForProgram());
        }
        t.CopyingShared = false;
    }
}

// Clock and data may come from different channels, so the preset reaches the clock level of one
// and the data level of the other, as selected at this moment.
void OnStpHldPresetChanged(TSignalTier& st) {
    TTriggerUnit& t = Trig(st);
    ApplyPreset(t.StpHldPreset, {t.Ch[static_cast<size_t>(SourceChannel(t.StpHldClkSource))].ClockLevel,
                                 t.Ch[static_cast<size_t>(SourceChannel(t.StpHldDataSource))].DataLevel});
}

void OnPulsePresetChanged(TSignalTier& st) {
    TTriggerUnit& t = Trig(st);
    TTriggerChannelHandlers& c = t.Ch[static_cast<size_t>(SourceChannel(t.PulseSource))];
    // Both thresholds of the pulse source get the same voltage; if either cannot take it, the
    // preset becomes User.
    ApplyPreset(t.PulsePreset, {c.PulseLevel, c.PulseLowLevel});
}

// --- Frequency queries -----------------------------------------------------------------------------

// A query's reply gets its path from the tree while "Header" is on and only needs the blank after it;
// the set form answers too, and names its own path.
std::string DataReply(TSignalTier& st, TAppleHandler* h, bool query, const std::string& value) {
    if (!st.Env().IsHeaderOn()) return value;
    if (!query) return ":" + h->Command() + " " + value;
    // The blank is added only if the value does not bring its own: " F=..." from Trig:GetFreq
    // passes unchanged, while a bare frequency gets one in front. An empty value yields a single
    // blank.
    return (value.empty() || value[0] != ' ' ? " " : "") + value;
}

std::string FreqText(double f, int digits) {
    return FormatValueWithPrefix(ammBoth, digits, false, f, false, false, true, "") + "Hz";
}

int TimeoutArgument(const std::string& arg) {
    const double v = ParseValueWithPrefix(arg);
    // A parse result at or below the limit means that no number was given, and 50 is used. The
    // clamp to one thousand million either way keeps the rounded value within a 32-bit int, where
    // the cast would otherwise be undefined.
    return v <= kNoEditValueLimit ? 50 : static_cast<int>(std::nearbyint(std::clamp(v, -1e9, 1e9)));
}

}  // namespace

std::string TriggerLevelPresetItems() { return kPresetItems; }

bool TriggerLevelPresetValue(int item, double& volts) {
    // Items 0 and 1 and anything outside the table return false and leave the caller's variable
    // unchanged; the test also guards the index below.
    if (item < 2 || item > 12) return false;
    volts = kPresetVolts[item];
    return true;
}

// ---------------------------------------------------------------------------------------------------

void CreateTriggerCommands(TSignalTier& st) {
    // The reactions capture the tier's address and look handlers up through Trig when they run,
    // because some of those handlers are created further down. The tier must therefore outlive the
    // command tree's use of them.
    TRootTreeSpider& root = st.Root();
    TSignalTier* s = &st;
    TTriggerUnit& t = Trig(st);
    const std::string presets = TriggerLevelPresetItems();
    // The levels of the logic and pulse triggers: up to 10 V either way, in the colours of their channel.
    auto level = [&root](const std::string& path, uint64_t bits, TApplChangeProc after) {
        return root.AddDoubleNewEditSwCommand(path, {.AfterChange = std::move(after),
                                                     .Atom = 0.0001,
                                                     .FineStep = 0.001,
                                                     .CoarseStep = 0.05,
                                                     .Max = 10,
                                                     .Min = -10,
                                                     .ResultDigits = 4,
                                                     .MegaMicro = ammBoth,
                                                     .Dimension = "V",
                                                     .SourceBits = bits});
    };

    t.Mode = root.AddRadioSwCommand("Trig:Mode", {.AfterChange =
                                                      [s](TAppleHandler*) {
                                                          TriggerTexts(*s);
                                                          SendMode(*s);
                                                      },
                                                  .ItemMnemonics = "Free,Trig"});
    // Starts as Independ. Switching to Shared copies at once from the current trigger channel, so
    // the channels agree without waiting for the next edit.
    t.Shared = root.AddRadioSwCommand("Trig:Shared", {.InitVal = 1,
                                                      .AfterChange =
                                                          [s](TAppleHandler*) {
                                                              const int ch = GetTriggerChannelOrNone(*s);
                                                              // With the internal clock, the prescaler or the
                                                              // external input there is no source channel, and
                                                              // snNone must not reach the array index in
                                                              // CopyShared.
                                                              if (ch >= 0 && ch < kChannelCount) CopyShared(*s, ch);
                                                          },
                                                      .ItemMnemonics = "Shared,Independ"});
    t.Source = root.AddRadioSwCommand(
        "Trig:Analog:Source",
        {.AfterChange = [s](TAppleHandler*) { OnSourceChanged(*s); }, .ItemMnemonics = "Ch1,Ch2,Ch3,Ch4"});
    // Item positions are compared directly with the ts constants and used as bit numbers in the
    // mask of disabled buttons, so the order of the names must match those constants.
    t.Style =
        root.AddRadioSwCommand("Trig:Analog:Style", {.InitVal = tsEdge,
                                                     .AfterChange = [s](TAppleHandler*) { OnStyleChanged(*s); },
                                                     .ItemMnemonics = "Edge,Divider,ClkRecovery,IntClock,ExtPrescal"});
    // Every edit goes through SendIntClk, which sends the period only while the internal clock is
    // the chosen style.
    t.IntClkPeriod = root.AddDoubleNewEditSwCommand("Trig:Analog:IntClkPeriod",
                                                    {.AfterChange = [s](TAppleHandler*) { SendIntClk(*s); },
                                                     .Atom = 1e-6,
                                                     .FineStep = 0.001,
                                                     .FineStepMode = tasmAccurasy,
                                                     .CoarseStepMode = tasm12510,
                                                     .Max = 0.065505,
                                                     .Mid = 1e-5,
                                                     .Min = 2e-6,
                                                     .ResultDigits = 10,
                                                     .MegaMicro = ammBoth,
                                                     .Dimension = "s",
                                                     .IncType = itHorizontal,
                                                     .InitVal = 2e-6});
    for (int ch = 0; ch < kChannelCount; ++ch) {
        TTriggerChannelHandlers& c = t.Ch[static_cast<size_t>(ch)];
        const std::string name = SignalChannelName(ch);
        const std::string p = "Trig:Analog:" + name + ":";
        const uint64_t bits = SignalColorBits(ch, true, false);
        // This level is the voltage before the channel's attenuation is applied, limited to 1 V
        // either way. GetTriggerLevel multiplies by the attenuation: 0.5 V stored with a factor of
        // 10 reads as 5 V.
        c.Level = root.AddDoubleNewEditSwCommand(
            p + "Level", {.AfterChange = [s, ch](TAppleHandler* h) { OnLevelChanged(*s, ch, h); },
                          .Atom = 0.0001,
                          .FineStep = 0.001,
                          .CoarseStep = 0.01,
                          .Max = 1,
                          .Min = -1,
                          .ResultDigits = 4,
                          .MegaMicro = ammBoth,
                          .Dimension = "V",
                          .SourceBits = bits});
        c.Slope = root.AddRadioSwHandler(p + "Slope", "TrigSlope_" + name,
                                         {.InitVal = tslPos,
                                          .AfterChange = [s, ch](TAppleHandler*) { OnSlopeChanged(*s, ch); },
                                          .ItemMnemonics = "Pos,Neg,BiSlope"});
        c.Slope->SetColorBits(bits);
        c.Sensitivity = root.AddRadioSwCommand(
            p + "Sensitivity", {.InitVal = tsHigh,
                                .AfterChange = [s, ch](TAppleHandler*) { OnSensitivityChanged(*s, ch); },
                                .ItemMnemonics = "High,Low,Var"});
        c.Sensitivity->SetColorBits(bits);
        // The reaction reads the value back from the handler and sends it. OnSensitivityChanged
        // only writes this setting and sends nothing itself.
        c.Hyst = root.AddDoubleNewEditSwCommand(
            p + "Hyst", {.AfterChange =
                             [s, ch](TAppleHandler*) {
                                 SendTrigHysteresis(*s, ch,
                                                    Trig(*s).Ch[static_cast<size_t>(ch)].Hyst->GetValueForProgram());
                             },
                         .Atom = 0.01,
                         .FineStep = 1,
                         .CoarseStep = 5,
                         .Max = 100,
                         .Mid = 70,
                         .ResultDigits = 4,
                         .MegaMicro = ammBoth,
                         .Dimension = "%",
                         .SourceBits = bits,
                         .InitVal = 70});
    }
    // No reaction and no stored pointer: the choice lives only in the command tree.
    root.AddRadioSwCommand("Trig:Advanc:Style",
                           {.ItemMnemonics = "Giltch,Pattern,Runt,SetupHold,SlewRate,State,Timeout,Width"});
    // This switch, the reference frequency with its label, and the divider are registered but
    // invisible; DisableLowJitterTrigger also disables them.
    t.LowJitter = root.AddOnOffCommand("Trig:LowJitter", false, nullptr, nullptr);
    t.LowJitter->SetInvisible(true);
    t.RefFreqLabel = root.AddLabelApplHandler("SHADOW:Trig:LblRefFreqLbl", "Ref Freq Lbl", "Zero", 0);
    t.RefFreqLabel->SetInvisible(true);
    t.RefFreq = root.AddDoubleNewEditSwCommand(
        "SHADOW:Trig:RefFreq",
        {.AfterChange =
             [s](TAppleHandler*) {
                 // The label repeats the frequency as text. The stored pointer has a more general
                 // type, so the cast both recovers the label and skips the update if there is
                 // none.
                 if (auto* l = dynamic_cast<TLabelApplHandler*>(Trig(*s).RefFreqLabel))
                     l->ChangeValueFromProgram(FreqText(Trig(*s).RefFreq->GetValueForProgram(), 7));
             },
         .Atom = 50000,
         .FineStep = 100000,
         .CoarseStep = 2e7,
         .Max = 1.3e10,
         .Mid = 1.25e9,
         .Min = 1e8,
         .ResultDigits = 7,
         .MegaMicro = ammBoth,
         .Dimension = "Hz",
         .IncType = itHorizontal,
         .InitVal = 1.25e9});
    t.RefFreq->SetInvisible(true);
    t.RefDivider = root.AddIntNewEditSwCommand(
        "Trig:RefDivider",
        {.InitVal = 8, .FineStep = 1, .CoarseStepMode = tasm24816, .Max = 32, .Mid = 8, .Min = 1, .ResultDigits = 3});
    t.RefDivider->SetInvisible(true);

    // Logic trigger (settings only).
    t.LogicStyle = root.AddRadioSwCommand("Trig:Logic:Style", {.ItemMnemonics = "Pattern,State,SetupHold"});
    root.AddRadioSwCommand("Trig:Logic:PattType", {.ItemMnemonics = "AND,NAND,OR,NOR"});
    t.LogicClkSource = root.AddRadioSwCommand("Trig:Logic:State:ClkSource", {.ItemMnemonics = "Ch1,Ch2,Ch3,Ch4"});
    root.AddRadioSwCommand("Trig:Logic:State:Slope", {.ItemMnemonics = "Pos,Neg"});
    // Shifting all ones left by snF1 clears the bits below it, so sources numbered under snF1 stay
    // selectable and those from snF1 upwards are disabled.
    t.LogicSrcForLvl = root.AddSourceListBoxHandler("SHADOW:Logic:SrcForLvl",
                                                    {.DisabledItems = ~uint64_t{0} << snF1,
                                                     .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                     .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                     .ItemMnemonics = GetSourceItemsDelimitedStrings()});
    t.TriggerWhen = root.AddRadioSwCommand("Trig:Logic:TriggerWhen",
                                           {.AfterChange =
                                                [s](TAppleHandler*) {
                                                    // Only items 2 and 3, TrueForLess and TrueForMore,
                                                    // compare a duration, so the pattern time is locked
                                                    // for the first two.
                                                    const int w = ValueOr(Trig(*s).TriggerWhen, 0);
                                                    Trig(*s).PattTime->SetDisabled(w < 2);
                                                },
                                            .ItemMnemonics = "GoesTrue,GoesFalse,TrueForLess,TrueForMore"});
    t.PattTime = root.AddDoubleNewEditSwCommand("Trig:Logic:PattTime", TriggerTimeSpec());
    // Matches the initial item GoesTrue, for which the reaction above would also disable the time.
    t.PattTime->SetDisabled(true);
    t.StpHldClkSource = root.AddRadioSwCommand("Trig:Logic:StpHld:ClkSource", {.ItemMnemonics = "Ch1,Ch2,Ch3,Ch4"});
    // Starts at Ch2 while the clock source starts at Ch1, so that clock and data do not begin on
    // the same channel.
    t.StpHldDataSource =
        root.AddRadioSwCommand("Trig:Logic:StpHld:DataSource", {.InitVal = 1, .ItemMnemonics = "Ch1,Ch2,Ch3,Ch4"});
    t.StpHldPreset = root.AddRadioSwCommand(
        "Trig:Logic:StpHld:LvlPreset",
        {.AfterChange = [s](TAppleHandler*) { OnStpHldPresetChanged(*s); }, .ItemMnemonics = presets});
    root.AddDoubleNewEditSwCommand("Trig:Logic:StpHld:SetupTime", {.Atom = 4e-9,
                                                                   .FineStep = 4e-9,
                                                                   .FineStepMode = tasmAccurasy,
                                                                   .CoarseStep = 2e-8,
                                                                   .Max = 1e-7,
                                                                   .Min = -1e-7,
                                                                   .ResultDigits = 6,
                                                                   .MegaMicro = ammBoth,
                                                                   .Dimension = "s",
                                                                   .IncType = itHorizontal});
    // Hold time can go only 4 ns below zero, one fine step, whereas setup time reaches 100 ns on
    // either side.
    root.AddDoubleNewEditSwCommand("Trig:Logic:StpHld:HoldTime", {.Atom = 4e-9,
                                                                  .FineStep = 4e-9,
                                                                  .FineStepMode = tasmAccurasy,
                                                                  .CoarseStep = 2e-8,
                                                                  .Max = 1e-7,
                                                                  .Min = -4e-9,
                                                                  .ResultDigits = 6,
                                                                  .MegaMicro = ammBoth,
                                                                  .Dimension = "s",
                                                                  .IncType = itHorizontal});
    root.AddRadioSwCommand("Trig:Logic:StpHld:Slope", {.ItemMnemonics = "Pos,Neg"});
    for (int ch = 0; ch < kChannelCount; ++ch) {
        TTriggerChannelHandlers& c = t.Ch[static_cast<size_t>(ch)];
        const std::string name = SignalChannelName(ch);
        const uint64_t bits = SignalColorBits(ch, true, false);
        const std::string p = "Trig:Logic:" + name + ":";
        c.Threshold = root.AddRadioSwCommand(p + "Threshold", {.ItemMnemonics = "High,Low,NotUsed"});
        // The level is created before its preset; should the reaction run in between, CheckPreset
        // finds no preset and returns.
        c.LogicLevel = level(p + "Level", bits, [s, ch](TAppleHandler* h) {
            TTriggerChannelHandlers& x = Trig(*s).Ch[static_cast<size_t>(ch)];
            CheckPreset(x.LogicPreset, x.LogicLevel, h);
        });
        c.LogicPreset = root.AddRadioSwCommand(
            p + "LvlPreset",
            {.AfterChange = [s, ch](TAppleHandler*) { OnLogicPresetChanged(*s, ch); }, .ItemMnemonics = presets});
        const std::string sp = "Trig:Logic:StpHld:" + name + ":";
        // The setup/hold preset governs the clock level of the clock source and the data level of the
        // data source.
        auto stpHldLevel = [&](const char* name, bool clock) {
            // The reaction outlives this loop pass, so it takes the tier, channel and clock flag
            // by value. An edit on a channel that is not the selected source leaves the preset
            // alone.
            return level(sp + name, bits, [s, ch, clock](TAppleHandler* h) {
                TTriggerUnit& x = Trig(*s);
                if (SourceChannel(clock ? x.StpHldClkSource : x.StpHldDataSource) == ch)
                    CheckPreset(x.StpHldPreset, dynamic_cast<TDoubleEditApplHandler*>(h), h);
            });
        };
        c.ClockLevel = stpHldLevel("ClockLevel", true);
        c.DataLevel = stpHldLevel("DataLevel", false);
    }

    // Pulse trigger (settings only).
    t.PulseStyle =
        root.AddRadioSwCommand("Trig:Pulse:Style", {.AfterChange =
                                                        [s](TAppleHandler*) {
                                                            // "Either" makes no width.
                                                            Trig(*s).PulseSlope->SetDisableBtns(
                                                                ValueOr(Trig(*s).PulseStyle, 0) == 2 ? (1u << 2) : 0);
                                                        },
                                                    .ItemMnemonics = "Glitch,Runt,Width,SlewRate,Timeout"});
    t.PulseSource = root.AddRadioSwCommand("Trig:Pulse:Source", {.ItemMnemonics = "Ch1,Ch2,Ch3,Ch4"});
    t.PulseSlope = root.AddRadioSwCommand("Trig:Pulse:Slope", {.ItemMnemonics = "Pos,Neg,Either"});
    t.PulsePreset = root.AddRadioSwCommand(
        "Trig:Pulse:LvlPreset",
        {.AfterChange = [s](TAppleHandler*) { OnPulsePresetChanged(*s); }, .ItemMnemonics = presets});
    root.AddRadioSwCommand("Trig:Pulse:GlitchWhen", {.ItemMnemonics = "GreaterThan,LessThan"});
    // The six times share one specification, have no reaction and are reached only through the
    // command tree.
    for (const char* n : {"GlitchWidth", "RuntWiderThan", "UpperLim", "LowerLim", "SlewRateDTime", "Timeout"})
        root.AddDoubleNewEditSwCommand(std::string("Trig:Pulse:") + n, TriggerTimeSpec());
    root.AddRadioSwCommand("Trig:Pulse:GlitchWhatDo", {.ItemMnemonics = "AcceptGlitch,RejectGlitch"});
    root.AddRadioSwCommand("Trig:Pulse:RuntWhen", {.ItemMnemonics = "Occurs,WiderThan"});
    root.AddRadioSwCommand("Trig:Pulse:WidthWhen", {.ItemMnemonics = "WithinLim,OutOfLim"});
    root.AddRadioSwCommand("Trig:Pulse:SlewRateWhen", {.ItemMnemonics = "Faster,Slower"});
    root.AddLabelApplHandler("Trig:Pulse:SlewDataRate", "Pulse Slew Data Rate", "  ?????", 0);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        TTriggerChannelHandlers& c = t.Ch[static_cast<size_t>(ch)];
        const std::string p = "Trig:Pulse:" + SignalChannelName(ch) + ":";
        const uint64_t bits = SignalColorBits(ch, true, false);
        auto check = [s, ch](TAppleHandler* h) {
            TTriggerUnit& x = Trig(*s);
            // Both the upper and the lower level use this check. Only the levels of the selected
            // pulse source are governed by the preset, so edits on other channels end here.
            if (SourceChannel(x.PulseSource) != ch) return;
            CheckPreset(x.PulsePreset, dynamic_cast<TDoubleEditApplHandler*>(h), h);
        };
        c.PulseLevel = level(p + "Level", bits, check);
        c.PulseLowLevel = level(p + "LowLevel", bits, check);
    }

    // Frequency queries. A measurement never holds the program: a remote client's query steps it while
    // the others are served, and a whole-branch query ("Trig?") answers the last measured value.
    root.AddGpibStringHandler(
        "Trig:GetFreq",
        [s](TApplStringHandler* h, const std::string& arg, bool q, uint8_t) {
            // Captured by value because the reply may be made after this callback has returned,
            // once the measurement is finished.
            auto reply = [s, h, q](double f) { return DataReply(*s, h, q, " F=" + FreqText(f, 3)); };
            if (InBranchQuery(h->Env())) return reply(s->Signal.Holdoff.ShownFrequency);
            // Shared ownership lets the measurement live on after this callback while
            // RunCounterQuery works with it.
            auto m = std::make_shared<TTrigFreqMeasurement>();
            m->Start(TimeoutArgument(arg));
            return RunCounterQuery(*s, h->Env(), std::move(m), reply);
        },
        0);
    root.AddGpibStringHandler(
        "Trig:Freq:Last",
        [s](TApplStringHandler* h, const std::string&, bool q, uint8_t) {
            // Starts nothing: the last shown frequency is formatted with 9 digits.
            return DataReply(*s, h, q, FreqText(s->Signal.Holdoff.ShownFrequency, 9));
        },
        0);
    root.AddGpibStringHandler(
        "Trig:Freq:Meas",
        [s](TApplStringHandler* h, const std::string&, bool q, uint8_t) {
            auto reply = [s, h, q](double f) { return DataReply(*s, h, q, FreqText(f, 9)); };
            // While acquisition data is streaming, the last shown frequency is returned as well,
            // and no measurement is started.
            if (InBranchQuery(h->Env()) || HookTrue(AcqHooks(*s).Link.IsAcqStreaming))
                return reply(s->Signal.Holdoff.ShownFrequency);
            auto m = std::make_shared<TTrigFreqMeasurement>();
            m->StartFresh();
            return RunCounterQuery(*s, h->Env(), std::move(m), reply);
        },
        0);

    RegisterHoldoffCommands(st);
    for (int ch = 0; ch < kChannelCount; ++ch) t.RememberedLevel[static_cast<size_t>(ch)] = 0;
    // Has to come after the handlers are created, because it dereferences the source and every
    // channel's level, slope, sensitivity and hysteresis.
    ApplyTriggerStyleEnablement(st);
}

// ---------------------------------------------------------------------------------------------------
// Reads.

int GetTriggerStyle(const TSignalTier& st) { return ValueOr(Trig(st).Style, 0); }

int GetTriggerMode(const TSignalTier& st) {
    // The internal clock always counts as triggered, and ApplyTriggerStyleEnablement locks the
    // switch meanwhile, so the user's own choice remains in it for later.
    if (GetTriggerStyle(st) == tsIntClock) return 1;
    return ValueOr(Trig(st).Mode, 0);
}

bool IsClockRecoveryTrigger(const TSignalTier& st) { return GetTriggerStyle(st) == tsClkRecovery; }

int GetTriggerSource(const TSignalTier& st) {
    const int v = ValueOr(Trig(st).Source, 0);
    // The fourth position means Ch4 only on a four-channel model. On the others it is the external
    // input, reported as 4 to keep it apart from channel index 3.
    if (v == 3 && ModelChannelCount(st) != 4) return 4;
    return v;
}

int GetTriggerInputIndex(const TSignalTier& st) {
    const int v = GetTriggerSource(st);
    // Folds the external input back to position 3, so the instrument gets an index of 0 to 3:
    // source 4 on a two-channel model is sent as 3.
    return v <= 2 ? v : 3;
}

int GetTriggerChannelOrNone(const TSignalTier& st) {
    const int style = GetTriggerStyle(st);
    const int src = GetTriggerSource(st);
    // The internal clock and the prescaler use no channel, whatever the source switch still holds,
    // and neither does the external input.
    if (style == tsIntClock || style == tsExtPrescal || src >= 4) return snNone;
    return src;
}

bool IsTriggerChannel(const TSignalTier& st, int ch) { return GetTriggerChannelOrNone(st) == ch; }

// The at call throws for a channel outside the array, here and in the reads below; a missing
// handler gives the default.
int GetTriggerSlope(const TSignalTier& st, int ch) { return ValueOr(Trig(st).Ch.at(static_cast<size_t>(ch)).Slope, 0); }
int GetTriggerSensitivity(const TSignalTier& st, int ch) {
    return ValueOr(Trig(st).Ch.at(static_cast<size_t>(ch)).Sensitivity, 0);
}
double GetTriggerHysteresis(const TSignalTier& st, int ch) {
    const auto* h = Trig(st).Ch.at(static_cast<size_t>(ch)).Hyst;
    return ValueOr(h, 70);
}
double GetTriggerLevelRaw(const TSignalTier& st, int ch) {
    const auto* h = Trig(st).Ch.at(static_cast<size_t>(ch)).Level;
    return ValueOr(h, 0);
}
double GetTriggerLevel(const TSignalTier& st, int ch) {
    return GetTriggerLevelRaw(st, ch) * GetChannelAttenuation(st, ch);
}

void SetTriggerLevel(TSignalTier& st, int ch, double volts) {
    // The inverse of GetTriggerLevel: 5 V with an attenuation of 10 is written as 0.5. The
    // handler's own limits then apply to the divided value.
    if (auto* h = Trig(st).Ch.at(static_cast<size_t>(ch)).Level)
        h->ChangeValueFromProgram(volts / GetChannelAttenuation(st, ch));
}

int GetTriggerPrescaler(const TSignalTier& st) {
    // Only the divider's ratio depends on the model; clock recovery counts as 8, the prescaler as
    // 32, and edge and internal clock as 1.
    switch (GetTriggerStyle(st)) {
        case tsDivider: return TrigDividerRatio(st.Core.Identity.ModelCode);
        case tsClkRecovery: return 8;
        case tsExtPrescal: return 32;
        default: return 1;
    }
}

double GetTriggerZeroTimeCorrection(TSignalTier& st, int input) {
    // Input 0 needs no correction and the hook is not asked; the other inputs also give 0 while no
    // hook is set.
    if (input == 0) return 0;
    const auto& h = AcqHooks(st).Calibration.TriggerZeroTimeCorrection;
    return h ? h(input) : 0;
}

std::string GetTriggerSourceName(const TSignalTier& st) {
    static const char* const names[] = {"Ch1", "Ch2", "Ch3", "Ch4", "External"};
    switch (GetTriggerStyle(st)) {
        case tsIntClock: return "Int Clock";
        case tsExtPrescal: return "Ext Prescaler";
        default: break;
    }
    // Index 4 is the external input as GetTriggerSource reports it; the clamp keeps an unexpected
    // value inside the table.
    return names[std::clamp(GetTriggerSource(st), 0, 4)];
}

int GetTriggerHardwareKind(const TSignalTier& st) {
    const int code = st.Core.Identity.ModelCode;
    // Tested first, so a one-channel model gives 0 whether or not clock recovery is installed;
    // other models give 2 with it and 1 without.
    if (IsOneChannelModel(code)) return 0;
    return HookTrue(st.Signal.AcqHooks->Link.IsCdrInstalled) ? 2 : 1;
}

void UpdateTriggerStatusText(TSignalTier& st, bool triggered) {
    TTriggerUnit& t = Trig(st);
    // The steady clock only moves forward, so changing the system time cannot stretch or cut the
    // one-second hold below.
    const auto now = std::chrono::steady_clock::now();
    if (triggered) {
        t.LastTriggerTime = now;
        t.TriggeredShown = true;
        // A trigger is shown at once, but its absence only after a full second, which keeps the
        // sign from flickering at slow rates. With the last trigger at 0 s, an untriggered call at
        // 0.4 s changes nothing and one at 1.0 s switches it off.
        CallHook(AcqHooks(st).Display.ShowTriggerState, true);
    } else if (now - t.LastTriggerTime >= std::chrono::seconds(1)) {
        t.TriggeredShown = false;
        CallHook(AcqHooks(st).Display.ShowTriggerState, false);
    }
}

void UpdateTriggerSourceList(TSignalTier& st) {
    TRadioSwApplHandler* src = Trig(st).Source;
    if (!src) return;
    // Each of the three lists has four entries and keeps the fourth for Ch4 or the external input,
    // so a stored position stays valid and GetTriggerSource can interpret it for the model.
    const int n = ModelChannelCount(st);
    const int v = src->GetValueForProgram();
    // Renaming keeps the count; the chosen input stays.
    src->ChangeListOfMnemonics(n == 4 ? "Ch1,Ch2,Ch3,Ch4" : (n == 2 ? "Ch1,Ch2,Non,Extern" : "Ch1,Non,Non2,Extern"));
    (void)v;
}

void ApplyTriggerStyleEnablement(TSignalTier& st) {
    TTriggerUnit& t = Trig(st);
    // Does nothing before the settings are created; after this test the other handlers are used
    // without a check.
    if (!t.Mode) return;
    const int style = GetTriggerStyle(st);
    const bool roll = InRoll(st);
    const bool intClk = style == tsIntClock, ext = style == tsExtPrescal;
    t.Mode->SetDisabled(roll || intClk);
    // With the internal clock or the prescaler no channel is selected, and roll mode does not use
    // the trigger, so source and levels are locked together.
    const bool sourceOff = intClk || ext || roll;
    t.Source->SetDisabled(sourceOff);
    for (auto& c : t.Ch) {
        c.Level->SetDisabled(sourceOff);
        // Slope is open only for the edge style, unlike sensitivity, which also stays open for the
        // divider and clock recovery.
        c.Slope->SetDisabled(style != tsEdge || roll);
        c.Sensitivity->SetDisabled(intClk || ext);
        // Under High and Low the hysteresis follows from the sensitivity, so it can be edited only
        // under Var.
        c.Hyst->SetDisabled(c.Sensitivity->GetValueForProgram() != tsVar || intClk || ext);
    }
}

void DisableLowJitterTrigger(TSignalTier& st) {
    TTriggerUnit& t = Trig(st);
    for (TAppleHandler* h : std::initializer_list<TAppleHandler*>{t.LowJitter, t.RefFreq, t.RefFreqLabel, t.RefDivider})
        if (h) h->SetDisabled(true);
}

void RefreshTriggerAfterSamplingModeChange(TSignalTier& st, bool closeMenu) {
    CallHook(AcqHooks(st).Window.RefreshMainToolbar);
    if (closeMenu) CallHook(AcqHooks(st).Window.CloseTriggerSideMenu);
    // Roll mode locks several trigger settings, so entering or leaving it has to be reflected
    // here.
    ApplyTriggerStyleEnablement(st);
}

void RefreshTriggerHandlers(TSignalTier& st) {
    TTriggerUnit& t = Trig(st);
    // Returns if the trigger settings have not been created yet.
    if (!t.Style) return;
    const int code = st.Core.Identity.ModelCode;
    const int n = ModelChannelCount(st);
    // 1. Style buttons the model lacks.
    uint64_t off = 0;
    // Each set bit disables the style button of that number. Clock recovery needs its hardware,
    // and the divider depends on the model in either case.
    if (HookTrue(AcqHooks(st).Link.IsCdrInstalled)) {
        if (!HasTrigDivider(code)) off |= 1u << tsDivider;
    } else {
        off |= 1u << tsClkRecovery;
        if (!HasTrigDivider(code)) off |= 1u << tsDivider;
    }
    if (!IsHighBandMultiChannelModel(code)) off |= 1u << tsExtPrescal;
    t.Style->SetDisableBtns(off);
    // 2. Ch4's colour, the source list and the source buttons.
    const uint64_t ch4Bits = n == 4 ? SignalColorBits(3, true, false) : 0;
    for (TAppleHandler* h :
         std::initializer_list<TAppleHandler*>{t.Ch[3].Level, t.Ch[3].Slope, t.Ch[3].Sensitivity, t.Ch[3].Hyst})
        h->SetColorBits(ch4Bits);
    // The names are replaced before the mask is set, so that the disabled positions match the new
    // list.
    UpdateTriggerSourceList(st);
    uint64_t srcOff = 0;
    // Bit n disables position n. Two channels lose the placeholder at position 2, one channel
    // loses positions 1 and 2, and the external input at position 3 stays available to both.
    if (n == 4 && Is25GHzModel(code)) srcOff = 0b0011;
    if (n == 2) srcOff = 0b0100;
    if (n == 1) srcOff = 0b0110;
    t.Source->SetDisableBtns(srcOff);
    // 3. Logic, setup/hold and pulse sources.
    const uint64_t ch34 = n == 4 ? 0 : 0b1100;
    for (TRadioSwApplHandler* h : {t.LogicClkSource, t.StpHldClkSource, t.StpHldDataSource, t.PulseSource})
        h->SetDisableBtns(ch34);
    // 4. The sensitivity of every channel of the model again.
    for (int ch = 0; ch < n; ++ch) OnSensitivityChanged(st, ch);
    // 5. Reference frequency off; the shortest holdoff.
    DisableLowJitterTrigger(st);
    if (st.Signal.Holdoff.HoldoffTime) st.Signal.Holdoff.HoldoffTime->SetMin(5e-7);
    // 6. Replays.
    if (st.Signal.TimeBase.TimeBaser) UpdateDelayLimits(st);
    // The reactions are run by hand so that style, mode, clock period and source are sent even
    // though no setting was edited.
    OnStyleChanged(st);
    OnSourceChanged(st);
    TriggerTexts(st);
    SendMode(st);
    ReplayHoldoffSettings(st);
    t.LowJitter->ChangeValueFromProgram(false);
    // A pattern mode numbered above hpmEvents is sent as hpmEvents; the setting itself is not
    // changed here.
    SendHoldoffMode(st, std::min(GetHoldoffPatternMode(st), static_cast<int>(hpmEvents)));
}

}  // namespace zs
