/*
 * Connects the RampDAC and RampTest settings to instrument commands and builds a table of
 * register-write sequences. Registration creates the handlers and keeps pointers to those used
 * later in the shared THardwareTestState, which the change callbacks reach through H(). A change
 * of the DAC selection first loads the DAC's range and flags, then asks the instrument if it is
 * connected, and ends either in the mode action or in a corrected selection. Code and voltage
 * update each other through two conversions that depend on the range loaded by that selection. The
 * sequences are built once, and InitStepValue fills in their mean codes when a step's value is
 * asked for.
 */
#include "calibration/HardwareTest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "common/DialogService.h"
#include "core/TextCommands.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "instrument/SettingsSenders.h"

namespace zs {

namespace {

THardwareTestState& H(TCalibrationTier& st) { return st.Calibration.HardwareTest; }

// Indexed by the radio item number of RampTest:Operat and sent as text, so the order must stay the
// same as in kFpgaModes.
constexpr const char* kFpgaModeNames[] = {"Manual", "CycleRd", "CycleWr", "CycWrInc", "CycRdBlock", "CycWrBlock"};
constexpr const char* kFpgaModes = "Manual,CycleRd,CycleWr,CycWrInc,CycRdBlock,CycWrBlock";

// ItemList(3) gives "0,1,2"; a count of zero or less gives an empty string.
std::string ItemList(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(i);
    return s;
}

// Item 0 of RampDAC:Mode is Cycle. While the mode handler does not exist yet the answer is false,
// the same as for Manual.
bool CycleMode(const THardwareTestState& h) { return h.DacMode && h.DacMode->GetValueForProgram() == 0; }

// Sends the cycle switch, then sets both editor locks again. The voltage lock also depends on
// DacRange, so the range of the selected DAC must be loaded before this runs.
void RunDacModeAction(TCalibrationTier& st) {
    THardwareTestState& h = H(st);
    const bool cycle = CycleMode(h);
    SendOnOff(st, "Test:RgDAC:Cycle", cycle);
    if (h.DacInitData) h.DacInitData->SetDisabled(!RampDacDataEditable(cycle));
    if (h.DacInitVoltage) h.DacInitVoltage->SetDisabled(!RampDacVoltageEditable(cycle, h.DacRange));
}

// The voltage editor's limits, middle and steps for the selected DAC's range; with the inverted-display
// flag the voltage is shown (and typed) negated.
void SetVoltageLimits(THardwareTestState& h) {
    TDoubleEditApplHandler* v = h.DacInitVoltage;
    // Without a range there is nothing to scale, so the editor keeps its former limits and
    // formatters.
    if (!v || h.DacRange <= 0) return;
    const double range = h.DacRange;
    const bool bipolar = h.DacBipolar;
    // A 5 V unipolar DAC gets limits of 0 and 4.99992 V with the middle at 2.5 V; a bipolar one
    // gets -2.5 and 2.49992 V with the middle at 0.
    v->SetMin(RampDacVoltageOfCode(0, range, bipolar));
    v->SetMax(RampDacVoltageOfCode(65535, range, bipolar));
    v->SetMid(RampDacVoltageOfCode(32768, range, bipolar));
    // For a 5 V range the steps handed to Snap125 are 0.025 V and 0.001 V.
    v->SetCoarseStep(Snap125(range / 200));
    v->SetFineStep(Snap125(range / 5000));
    // One editor serves whichever DAC is selected, so the negating functions of an inverted DAC
    // have to be removed when a plain one follows.
    if (!h.DacInvert) {
        v->SetFuncVarToStr(nullptr);
        v->SetFuncStrToVar(nullptr);
        return;
    }
    // The sign is turned in the text alone: a stored 1.25 is shown as -1.2500V. Limits and code
    // conversion therefore work on the true voltage and need no case for inversion.
    v->SetFuncVarToStr([](TAppleHandler*, double x) {
        char t[32];
        std::snprintf(t, sizeof t, "%.4fV", -x);
        return std::string(t);
    });
    v->SetFuncStrToVar([](TAppleHandler*, const std::string& text, double& value) {
        // The unit and spaces at the end are dropped so that displayed text can be entered again:
        // "-1.25 V" is parsed as -1.25 and stored as 1.25.
        std::string t = text;
        while (!t.empty() && (t.back() == 'V' || t.back() == 'v' || t.back() == ' ')) t.pop_back();
        double x = 0;
        // Unreadable text is refused before value is touched.
        if (!ParseAnswerReal(t, x)) return false;
        value = -x;
        return true;
    });
}

// An integer setting shown in hexadecimal, from 0, with a fine step of 1.
TIntEditApplHandler* AddHexSetting(TRootTreeSpider& root, const std::string& path, int64_t init, double max, double mid,
                                   double coarse, int digits, TApplChangeProc after = nullptr) {
    TIntEditApplHandler* e = root.AddIntNewEditSwCommand(path, {.InitVal = init,
                                                                .AfterChange = std::move(after),
                                                                .FineStep = 1,
                                                                .CoarseStep = coarse,
                                                                .Max = max,
                                                                .Mid = mid,
                                                                .Min = 0,
                                                                .ResultDigits = digits});
    e->SetIntHexMode(true);
    return e;
}

// The range and flags of the item's DAC in the model's list, and (unless registering, when the editor keeps
// its first limits) the voltage editor set for them. An item past the list has no DAC (false): it is
// absent, never read past the list.
bool TakeDacOfItem(TCalibrationTier& st, int item, bool setEditor = true) {
    THardwareTestState& h = H(st);
    const TDACsInfoForTest list = GetSelfTestDacList(st.Core.Identity.ModelCode);
    const bool inList = item >= 0 && static_cast<size_t>(item) < list.size();
    // An item without a DAC clears all three fields, so nothing of the previous DAC remains; range
    // 0 then keeps the voltage editor locked.
    h.DacRange = inList ? list[static_cast<size_t>(item)].FullScaleVoltage : 0;
    h.DacBipolar = inList && list[static_cast<size_t>(item)].Bipolar;
    h.DacInvert = inList && list[static_cast<size_t>(item)].Invert;
    if (setEditor) SetVoltageLimits(h);
    return inList;
}

}  // namespace

// With a range of 5, code 16384 is 1.25 V unipolar and -1.25 V bipolar, since a bipolar range is
// centred on 0 V. Range 0 gives 0 V for any code.
double RampDacVoltageOfCode(int code, double range, bool bipolar) {
    return code / 65536.0 * range - (bipolar ? range / 2 : 0);
}

int RampDacCodeOfVoltage(double volts, double range, bool bipolar) {
    // Protects the division below; a DAC without a range gets code 0 whatever the voltage.
    if (range <= 0) return 0;
    // The top of the range would be code 65536: the DAC's last code is 65535.
    const double code = std::nearbyint((volts + (bipolar ? range / 2 : 0)) / range * 65536);
    // Voltages outside the range end at the nearest limit: 6 V on a 5 V unipolar DAC gives 65535,
    // and -1 V gives 0.
    return static_cast<int>(std::clamp(code, 0.0, 65535.0));
}

const std::vector<int>& RampDacRegisterList() {
    static const std::vector<int> none;
    return none;
}

int RampDacRegisterOfItem(int item) {
    const std::vector<int>& list = RampDacRegisterList();
    return item >= 0 && static_cast<size_t>(item) < list.size() ? list[static_cast<size_t>(item)] : 0;
}

bool RampDacDataEditable(bool cycleMode) { return !cycleMode; }
bool RampDacVoltageEditable(bool cycleMode, double range) { return !cycleMode && range > 0; }

bool IsAnyHwTestRunning(const TCalibrationTier&) { return false; }

// ---- The initialisation sequences ---------------------------------------------------------------------
namespace {

// The FPGA's converter test block: one group of registers per converter, and the block's switches.
constexpr int kAdcGroups[] = {0x40, 0x50, 0x60, 0x70};
// Offsets added to a base in kAdcGroups: arGain in the group at 0x50 is register 0x53.
enum TAdcRegister { arMode = 0, arLevel1 = 1, arLevel2 = 2, arGain = 3, arControl = 4, arZero = 5 };
constexpr int kRegTestEnable = 0x20;
// Each sequence below writes 1 here as its last step before the end mark, after the registers it
// sets. A new sequence should keep that order.
constexpr int kRegLatch = 0x21;
constexpr int kRegClock = 0x22;
enum TAdcMode { amNormal = 0, amRamp = 1, amMeander = 2, amDeskew = 3 };
constexpr int kDacCh1Calibrator = 1;  // its index in the self-test DAC list

// Collects steps in the order of the calls, which becomes the order of the sequence. The methods
// return the builder itself for chaining, and Done has to be the last call because it adds the end
// mark.
struct TBuilder {
    TInitSequence s;
    explicit TBuilder(const char* name) { s.Name = name; }
    // One call adds a write for each converter group: Adc(arGain, 2) writes 2 to registers 0x43,
    // 0x53, 0x63 and 0x73.
    TBuilder& Adc(TAdcRegister r, int v) {
        for (int g : kAdcGroups) s.Steps.push_back({kInitStepFpga, g + r, v});
        return *this;
    }
    TBuilder& Fpga(int reg, int v) {
        s.Steps.push_back({kInitStepFpga, reg, v});
        return *this;
    }
    TBuilder& Dac(int index, int byte) {
        s.Steps.push_back({kInitStepDac, index, byte});
        return *this;
    }
    TInitSequence Done() {
        // The mark is recognised by Target, not by Kind, so a reader of the steps must test Target
        // before treating this as a register write.
        s.Steps.push_back({kInitStepFpga, kInitStepEnd, 0});
        return s;
    }
};

// Mode and both levels are set before the test block is enabled.
TInitSequence Meander(const char* name, int level1, int level2) {
    return TBuilder(name)
        .Adc(arMode, amMeander)
        .Adc(arLevel1, level1)
        .Adc(arLevel2, level2)
        .Fpga(kRegTestEnable, 1)
        .Fpga(kRegLatch, 1)
        .Done();
}

TInitSequence Gain(const char* name, int code) { return TBuilder(name).Adc(arGain, code).Fpga(kRegLatch, 1).Done(); }

// The converters go back to normal mode and the test block is switched off before the DAC is set.
// Six divisions give byte 192; eight would give 256, which the limit holds at 255.
TInitSequence MeanderDivs(const char* name, int divs) {
    // The calibrator's square wave, its amplitude a byte of divisions x 32.
    return TBuilder(name)
        .Adc(arMode, amNormal)
        .Fpga(kRegTestEnable, 0)
        .Dac(kDacCh1Calibrator, std::min(255, divs * 32))
        .Fpga(kRegLatch, 1)
        .Done();
}

std::vector<TInitSequence> MakeSequences() {
    // Fixed meander levels are 12-bit codes shifted left by four bits, so 0x555 is written as
    // 0x5550. The mean-code levels are placeholders that must go through InitStepValue before they
    // are written.
    return {
        TBuilder("ON Ramp ADC").Adc(arMode, amRamp).Fpga(kRegTestEnable, 1).Fpga(kRegLatch, 1).Done(),
        Meander("ON Meander ADC", 0x0000, 0xFFF0),
        Meander("Meander ADC Lvl1-Lvl2", kInitValueMeanCode1, kInitValueMeanCode2),
        TBuilder("OFF Ramp or Meander ADC").Adc(arMode, amNormal).Fpga(kRegTestEnable, 0).Fpga(kRegLatch, 1).Done(),
        TBuilder("StartUP 12bit").Adc(arControl, 0x0C).Fpga(kRegClock, 0).Fpga(kRegLatch, 1).Done(),
        TBuilder("StartUP 12bit 500 MHz").Adc(arControl, 0x0C).Fpga(kRegClock, 1).Fpga(kRegLatch, 1).Done(),
        TBuilder("ON Zero").Adc(arZero, 1).Fpga(kRegLatch, 1).Done(),
        TBuilder("OFF Zero").Adc(arZero, 0).Fpga(kRegLatch, 1).Done(),
        Gain("Gain 0dB", 0),
        Gain("Gain 6dB", 1),
        Gain("Gain 12dB", 2),
        Gain("Gain 5x", 3),
        Gain("Gain 10x", 4),
        Gain("Gain 20x", 5),
        MeanderDivs("On Meander 6 Div", 6),
        MeanderDivs("On Meander 4 Div", 4),
        MeanderDivs("On Meander 2 Div", 2),
        Meander("OnMeander_555_AAA", 0x5550, 0xAAA0),
        Meander("OnMeander_7FF_800", 0x7FF0, 0x8000),
        TBuilder("OnDeskewPattern").Adc(arMode, amDeskew).Fpga(kRegTestEnable, 1).Fpga(kRegLatch, 1).Done(),
    };
}

}  // namespace

// Built at the first call and shared from then on. Changed mean-code settings need no rebuild,
// because the table holds their placeholders and not their values.
const std::vector<TInitSequence>& InitSequences() {
    static const std::vector<TInitSequence> table = MakeSequences();
    return table;
}

int InitStepValue(const TCalibrationTier& st, const TInitStep& step) {
    // DAC steps carry a byte, so their value is cut to the low eight bits and is not compared with
    // the placeholders.
    if (step.Kind != kInitStepFpga) return step.Value & 0xFF;
    const THardwareTestState& h = st.Calibration.HardwareTest;
    // A mean code of 2048 becomes 32768, in the same left-shifted form as the fixed levels. The
    // placeholder numbers are not multiples of 16, so a shifted 12-bit code cannot be mistaken for
    // one.
    if (step.Value == kInitValueMeanCode1 && h.MeanCode1) return h.MeanCode1->GetValueForProgram() * 16;
    if (step.Value == kInitValueMeanCode2 && h.MeanCode2) return h.MeanCode2->GetValueForProgram() * 16;
    return step.Value;
}

// ---- The DAC selection -----------------------------------------------------------------------------------
namespace {

// Where the selection of `item` stands once the instrument has answered the register it took (none: the
// exchange failed, or nothing was asked), unless the selection has moved on meanwhile: its own change
// then runs its own selection.
void EndRampDacSelection(TCalibrationTier& st, int item, bool inList, bool asked,
                         const std::optional<int32_t>& answer) {
    THardwareTestState& h = H(st);
    // The answer may arrive after the user has chosen another item; acting on it then would
    // overwrite the newer choice.
    if (!h.DacSelect || h.DacSelect->GetValueForProgram() != item) return;
    int next = item;
    bool absent = !inList;
    // When nothing was asked, the model's list alone decides whether the DAC is absent.
    if (asked) {
        // A failed exchange and an answer with another register are treated alike: the DAC counts
        // as absent.
        if (!answer || *answer != RampDacRegisterOfItem(item)) {
            absent = true;
        } else {
            // Takes the first item whose register is not below the answer, so items sharing a
            // register end on the first of them; if there is none, item 0 is taken.
            const std::vector<int>& regs = RampDacRegisterList();
            const auto at = std::find_if(regs.begin(), regs.end(), [&](int r) { return r >= *answer; });
            next = at == regs.end() ? 0 : static_cast<int>(at - regs.begin());
        }
    }
    // The message names the item that was tried, so it is shown before the selection falls back to
    // item 0. If item 0 itself is absent it stays selected, which keeps the fallback from
    // repeating.
    if (absent) {
        st.Env().DialogService().ShowMessage(FormatTextWithInt(SignalText(&st.Env(), "RgDacAbsent"), item));
        next = 0;
    }
    if (next != item) {
        // Set again from program code: its own change runs the selection (and the mode action) once more.
        h.DacSelect->ChangeValueFromProgram(next);
        return;
    }
    // Reached when the selection needs no correction, so the cycle switch and the locks are set
    // for the DAC that stays selected.
    RunDacModeAction(st);
}

}  // namespace

void ApplyRampDacSelection(TCalibrationTier& st) {
    THardwareTestState& h = H(st);
    if (!h.DacSelect) return;
    const int item = h.DacSelect->GetValueForProgram();
    // Done before the connection is looked at, so the range and the editor's limits follow the
    // selection without an instrument too.
    const bool inList = TakeDacOfItem(st, item);
    if (!inList || !IsInstrumentConnected(st)) {
        EndRampDacSelection(st, item, inList, false, std::nullopt);
        return;
    }
    // The instrument answers the register it selected; the selection goes on once it has (a client's
    // later lines wait for it, nobody else does).
    const std::string query = "Test:RgDAC:Select? " + std::to_string(RampDacRegisterOfItem(item));
    // The exchange state is shared with the work function because it must outlive this call and be
    // the same at each step. Returning false means the answer is still awaited. The item is
    // captured by value, so EndRampDacSelection can compare it with the selection current by then.
    auto x = std::make_shared<TLinkExchange>();
    TCalibrationTier* p = &st;
    CarryLinkWork(st, [p, x, item, query] {
        std::optional<int32_t> answer;
        if (!StepQueryInt(*p, *x, query, true, false, answer)) return false;
        EndRampDacSelection(*p, item, true, true, answer);
        return true;
    });
}

// ---- Registration ------------------------------------------------------------------------------------------
void CreateRampDACCommands(TCalibrationTier& st) {
    TRootTreeSpider& root = st.Root();
    // The callbacks keep this pointer, so the tier must outlive the handlers registered here.
    TCalibrationTier* p = &st;
    THardwareTestState& h = H(st);
    h.DacSelect =
        root.AddRadioSwCommand("RampDAC:Select", {.InitVal = 0,
                                                  .AfterChange = [p](TAppleHandler*) { ApplyRampDacSelection(*p); },
                                                  .ItemMnemonics = ItemList(kRampDacItems)});
    // A new code is sent to the instrument and then mirrored as a voltage: 16384 on a 5 V unipolar
    // DAC sets 1.25 V. The voltage callback ignores that change, which ends the exchange between
    // the two. The null check is needed because the voltage handler is created after this one.
    h.DacInitData = AddHexSetting(root, "RampDAC:InitData", 0, 65535, 32768, 256, 4, [p](TAppleHandler* x) {
        THardwareTestState& t = H(*p);
        const int code = static_cast<TIntEditApplHandler*>(x)->GetValueForProgram();
        SendCommandInt(*p, "Test:RgDAC:Data", code, false);
        if (t.DacInitVoltage)
            t.DacInitVoltage->ChangeValueFromProgram(RampDacVoltageOfCode(code, t.DacRange, t.DacBipolar));
    });
    h.DacInitVoltage = root.AddDoubleNewEditSwCommand(
        "RampDAC:InitVoltage",
        {.AfterChange =
             [p](TAppleHandler* x) {
                 THardwareTestState& t = H(*p);
                 // Only a panel control's voltage goes to the code; the code's own voltage must not come back.
                 if (x->GetWhoChangedVariableWithoutAssert() != wcvFromSwitcherA || t.DacRange <= 0 || !t.DacInitData)
                     return;
                 const double v = static_cast<TDoubleEditApplHandler*>(x)->GetValueForProgram();
                 // The voltage itself is not sent. Setting the code runs the code's callback,
                 // which sends the data and writes back the voltage of the rounded code: 1 V on a
                 // 5 V unipolar DAC becomes code 13107 and returns as about 0.99998 V.
                 t.DacInitData->ChangeValueFromProgram(RampDacCodeOfVoltage(v, t.DacRange, t.DacBipolar));
             },
         .Atom = 0.0001,
         .FineStep = 0.001,
         .CoarseStep = 0.05,
         .Max = 5,
         .Mid = 2.5,
         .Min = 0,
         .ResultDigits = 5,
         .Dimension = "V",
         .InitVal = 0});
    // Cycle has to stay the first item, since CycleMode tests for value 0.
    h.DacMode = root.AddRadioSwCommand(
        "RampDAC:Mode",
        {.InitVal = 0, .AfterChange = [p](TAppleHandler*) { RunDacModeAction(*p); }, .ItemMnemonics = "Cycle,Manual"});
    // The conversions between code and voltage need the range of item 0 even if the selection is
    // never changed.
    TakeDacOfItem(st, 0, false);
    // Cycle is the first mode: neither the code nor the voltage can be edited yet.
    h.DacInitData->SetDisabled(true);
    h.DacInitVoltage->SetDisabled(true);
}

void CreateRampTestCommands(TCalibrationTier& st) {
    TRootTreeSpider& root = st.Root();
    TCalibrationTier* p = &st;
    THardwareTestState& h = H(st);
    h.FpgaOperat = root.AddRadioSwCommand(
        "RampTest:Operat", {.InitVal = 0,
                            .AfterChange =
                                [p](TAppleHandler* x) {
                                    const int i = static_cast<TRadioSwApplHandler*>(x)->GetValueForProgram();
                                    // The index is checked before the table is read; item 2 sends
                                    // "Test:FPGA:Mode CycleWr".
                                    if (i >= 0 && i < static_cast<int>(std::size(kFpgaModeNames)))
                                        SendCommand(*p, std::string("Test:FPGA:Mode ") + kFpgaModeNames[i], false);
                                },
                            .ItemMnemonics = kFpgaModes});
    // Makes a callback that sends the new value with the given command. The callback keeps the
    // bare pointer, so the command text must live as long as the handler, as a string literal
    // does.
    auto sender = [p](const char* command) -> TApplChangeProc {
        return [p, command](TAppleHandler* x) {
            SendCommandInt(*p, command, static_cast<TIntEditApplHandler*>(x)->GetValueForProgram(), false);
        };
    };
    h.FpgaAddress = AddHexSetting(root, "RampTest:Address", 0, 0x7FFFF, 0x8000, 256, 4, sender("Test:FPGA:Address"));
    AddHexSetting(root, "RampTest:DumpAddress", 2048, 0x7FFFF, 0x8000, 64, 4);
    // The mean codes have no callback, so changing them sends nothing; InitStepValue reads them
    // when needed. The limit of 4095 keeps the value times 16 at 65520 or less, within 16 bits.
    h.MeanCode1 = AddHexSetting(root, "RampTest:MeanCode1", 2048, 4095, 2048, 32, 3);
    h.MeanCode2 = AddHexSetting(root, "RampTest:MeanCode2", 2048, 4095, 2048, 32, 3);
    h.FpgaData = AddHexSetting(root, "RampTest:Data", 0, 65535, 32768, 256, 4, sender("Test:FPGA:Data"));
    // Reading a register shows its value in the hardware test window, which the program does not have.
    root.AddSideMenuCommand("RampTest:OpRead", nullptr);
    // The write command carries no address or data: those are sent by the callbacks of
    // RampTest:Address and RampTest:Data when they change.
    root.AddSideMenuCommand("RampTest:OpWrite", [p](TAppleHandler*) { SendCommand(*p, "Test:FPGA:OneWrire", false); });
    root.AddRadioSwCommand("RampTest:SelectSequent", {.InitVal = 0, .ItemMnemonics = "RampOn,RampOff"});
}

}  // namespace zs
