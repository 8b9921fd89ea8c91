// The hardware test settings against the emulated instrument's command log (127.0.0.61): the commands
// each setting sends, the DAC code and voltage, the DAC selection with its range check and the
// instrument's register check, the mode's enable rules, and the table of initialisation sequences.
#include <gtest/gtest.h>

#include <set>

#include "calibration/HardwareTest.h"
#include "core/ModelTable.h"
#include "core/TextCommands.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/SettingsSenders.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"

namespace zs::test {
namespace {

class HardwareTestTest : public PeerFixture {
protected:
    HardwareTestTest() {
        state.Core.Identity.ModelCode = tou_H5804_05;
        RegisterAllSettings(state);
        // The messages are language texts, in the program's English here.
        state.Core.Language.Strings.FillBuiltIn();
        state.Env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
    }
    void Connect() {
        StartLan(61);
        ASSERT_EQ(ConnectOverLan(), crConnected);
        state.Core.Identity.ModelCode = tou_H5804_05;
    }
    std::string Run(const std::string& line) {
        std::string respond;
        state.Root().ExecuteStringOfCommands(line, false, respond);
        return respond;
    }
    TAppleHandler* H(const std::string& mnemonic) {
        TAppleHandler* h = FindSetting(&state.Env(), mnemonic);
        EXPECT_NE(h, nullptr) << mnemonic;
        return h;
    }
    THardwareTestState& HT() { return state.Calibration.HardwareTest; }
    int Item() { return HT().DacSelect->GetValueForProgram(); }
    // The lines the instrument received while f ran.
    template <class F>
    std::vector<std::string> Sent(F&& f) {
        const size_t from = peer.Transcript().size();
        f();
        TryQueryInt(state, "Sync?", 0, true, false);  // a command has no answer: wait until it was taken
        auto lines = LinesFrom(from);
        lines.pop_back();
        return lines;
    }
    static bool Has(const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
};

TEST(RampDacConversion, CodeAndVoltageOfARange) {
    struct TCase {
        double range;
        bool bipolar;
        int code;
        double volts;
    };
    for (const TCase& c : {TCase{5, false, 32768, 2.5}, TCase{5, false, 0, 0}, TCase{10, true, 32768, 0},
                           TCase{10, true, 0, -5}, TCase{2.5, false, 16384, 0.625}}) {
        EXPECT_DOUBLE_EQ(RampDacVoltageOfCode(c.code, c.range, c.bipolar), c.volts) << c.range << " " << c.code;
        EXPECT_EQ(RampDacCodeOfVoltage(c.volts, c.range, c.bipolar), c.code) << c.range << " " << c.volts;
    }
    // The top of the range and beyond stay on the DAC's last code; below it on 0; no range gives 0.
    EXPECT_EQ(RampDacCodeOfVoltage(5, 5, false), 65535);
    EXPECT_EQ(RampDacCodeOfVoltage(7, 5, false), 65535);
    EXPECT_EQ(RampDacCodeOfVoltage(-6, 10, true), 0);
    EXPECT_EQ(RampDacCodeOfVoltage(1, 0, false), 0);
}

TEST_F(HardwareTestTest, EachSettingSendsItsCommand) {
    Connect();
    struct TCase {
        const char* line;
        const char* sent;
    };
    for (const TCase& c :
         {TCase{"RampTest:Operat CycWrInc", "Test:FPGA:Mode CycWrInc"},
          TCase{"RampTest:Operat CycRdBlock", "Test:FPGA:Mode CycRdBlock"},
          TCase{"RampTest:Address 4660", "Test:FPGA:Address 4660"},
          TCase{"RampTest:Data 65535", "Test:FPGA:Data 65535"}, TCase{"RampTest:OpWrite", "Test:FPGA:OneWrire"},
          TCase{"RampDAC:Mode Manual", "Test:RgDAC:Cycle Off"}, TCase{"RampDAC:InitData 1000", "Test:RgDAC:Data 1000"},
          TCase{"RampDAC:Mode Cycle", "Test:RgDAC:Cycle On"}}) {
        const auto lines = Sent([&] { Run(c.line); });
        EXPECT_TRUE(Has(lines, c.sent)) << c.line << " sent " << (lines.empty() ? std::string("nothing") : lines[0]);
    }
    // These only hold values.
    for (const char* line : {"RampTest:DumpAddress 100", "RampTest:MeanCode1 5", "RampTest:MeanCode2 6",
                             "RampTest:SelectSequent RampOff", "RampTest:OpRead"})
        for (const std::string& l : Sent([&] { Run(line); })) ADD_FAILURE() << line << " sent " << l;
    EXPECT_EQ(Run("RampTest:DumpAddress?"), "RAMPTEST:DUMPADDRESS 0x0064");
}

TEST_F(HardwareTestTest, TheCodesVoltageFollowsAndAPanelVoltageGivesTheCode) {
    Connect();
    Run("RampDAC:Mode Manual");
    Run("RampDAC:Select 3");  // back to item 0 with the instrument; a 2.5 V DAC either way
    ASSERT_DOUBLE_EQ(HT().DacRange, 2.5);
    Run("RampDAC:InitData 32768");
    EXPECT_DOUBLE_EQ(HT().DacInitVoltage->GetValueForProgram(), 1.25);

    const auto lines = Sent([&] { HT().DacInitVoltage->SetValueFromSwitcher(0.625); });
    EXPECT_EQ(HT().DacInitData->GetValueForProgram(), 16384);
    EXPECT_TRUE(Has(lines, "Test:RgDAC:Data 16384"));
    EXPECT_DOUBLE_EQ(HT().DacInitVoltage->GetValueForProgram(), 0.625);

    // A voltage from a remote client or the program leaves the code alone.
    const auto remote = Sent([&] { Run("RampDAC:InitVoltage 2"); });
    EXPECT_EQ(HT().DacInitData->GetValueForProgram(), 16384);
    EXPECT_FALSE(Has(remote, "Test:RgDAC:Data 26214"));
}

TEST_F(HardwareTestTest, InCycleModeNeitherTheCodeNorTheVoltageCanBeEdited) {
    EXPECT_TRUE(H("RampDAC:InitData")->Disabled());
    EXPECT_TRUE(H("RampDAC:InitVoltage")->Disabled());
    Run("RampDAC:Mode Manual");
    EXPECT_FALSE(H("RampDAC:InitData")->Disabled());
    EXPECT_FALSE(H("RampDAC:InitVoltage")->Disabled());
    Run("RampDAC:Mode Cycle");
    EXPECT_TRUE(H("RampDAC:InitData")->Disabled());
    EXPECT_TRUE(H("RampDAC:InitVoltage")->Disabled());

    // A DAC without a voltage range (a port expander of the list): only the code.
    Run("RampDAC:Mode Manual");
    const TDACsInfoForTest list = GetSelfTestDacList(state.Core.Identity.ModelCode);
    int expander = -1;
    for (int i = 0; i < kRampDacItems && expander < 0; ++i)
        if (static_cast<size_t>(i) < list.size() && list[static_cast<size_t>(i)].FullScaleVoltage <= 0) expander = i;
    if (expander < 0) {
        // This model's first 20 entries all have a range: take a one-channel model's expander.
        state.Core.Identity.ModelCode = tou_TS4044;
        expander = 10;
    }
    Run("RampDAC:Select " + std::to_string(expander));  // no instrument: the selection stays
    ASSERT_EQ(Item(), expander);
    EXPECT_FALSE(H("RampDAC:InitData")->Disabled());
    EXPECT_TRUE(H("RampDAC:InitVoltage")->Disabled());

    struct TCase {
        bool cycle;
        double range;
        bool data, volts;
    };
    for (const TCase& c : {TCase{true, 2.5, false, false}, TCase{true, 0, false, false}, TCase{false, 2.5, true, true},
                           TCase{false, 0, true, false}}) {
        EXPECT_EQ(RampDacDataEditable(c.cycle), c.data);
        EXPECT_EQ(RampDacVoltageEditable(c.cycle, c.range), c.volts);
    }
}

TEST_F(HardwareTestTest, TheSelectionTakesTheDacsRangeIntoTheVoltageLimits) {
    Run("RampDAC:Select 2");
    auto* v = dynamic_cast<TEditApplHandler*>(H("RampDAC:InitVoltage"));
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->Min(), 0);
    EXPECT_NEAR(v->Max(), 65535 / 65536.0 * 2.5, 1e-4);  // on the editor's resolution
    EXPECT_DOUBLE_EQ(v->Mid(), 1.25);
    EXPECT_DOUBLE_EQ(v->StepSize(tacfCoarse), 0.01);  // 2.5 / 200 on the 1-2-5 table
    EXPECT_DOUBLE_EQ(v->StepSize(tacfFine), 0.0005);  // 2.5 / 5000
}

TEST_F(HardwareTestTest, TheInstrumentsRegisterCheckDecidesTheSelection) {
    Connect();
    // The register list is empty: every item addresses register 0, which the instrument confirms, and the
    // selection becomes item 0 without a message.
    auto lines = Sent([&] { Run("RampDAC:Select 5"); });
    EXPECT_TRUE(Has(lines, "Test:RgDAC:Select? 0"));
    EXPECT_EQ(Item(), 0);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(Has(lines, "Test:RgDAC:Cycle On")) << "the mode action runs at the end";

    // Another register number in the answer: the DAC is absent, and the selection returns to item 0.
    peer.SetAnswer("Test:RgDAC:Select?", "3");
    Run("RampDAC:Select 7");
    EXPECT_EQ(Item(), 0);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0], "DAC/Reg with Index 7 is absent in this model");

    // A failed exchange is no confirmation either.
    peer.SetAnswer("Test:RgDAC:Select?", "0");
    dialogs.messages.clear();
    Fault("Test:RgDAC:Select?", peer::TFault::Replace, "garbage");
    Run("RampDAC:Select 4");
    EXPECT_EQ(Item(), 0);
    EXPECT_FALSE(dialogs.messages.empty());
}

TEST_F(HardwareTestTest, AnItemPastTheModelsDacListIsAbsentAndNeverReadPastIt) {
    state.Core.Identity.ModelCode = tou_TS4044;  // one channel: 12 DACs in the list
    ASSERT_LT(GetSelfTestDacList(state.Core.Identity.ModelCode).size(), static_cast<size_t>(kRampDacItems));
    Run("RampDAC:Mode Manual");
    Run("RampDAC:Select 19");
    EXPECT_EQ(Item(), 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "DAC/Reg with Index 19 is absent in this model");
    EXPECT_DOUBLE_EQ(HT().DacRange, 2.5) << "item 0's DAC";
    EXPECT_FALSE(H("RampDAC:InitVoltage")->Disabled());
    Run("RampDAC:Select 11");  // the list's last entry is still a DAC of the model
    EXPECT_EQ(Item(), 11);
}

TEST_F(HardwareTestTest, TheInitialisationSequences) {
    const std::vector<std::string> names{"ON Ramp ADC",
                                         "ON Meander ADC",
                                         "Meander ADC Lvl1-Lvl2",
                                         "OFF Ramp or Meander ADC",
                                         "StartUP 12bit",
                                         "StartUP 12bit 500 MHz",
                                         "ON Zero",
                                         "OFF Zero",
                                         "Gain 0dB",
                                         "Gain 6dB",
                                         "Gain 12dB",
                                         "Gain 5x",
                                         "Gain 10x",
                                         "Gain 20x",
                                         "On Meander 6 Div",
                                         "On Meander 4 Div",
                                         "On Meander 2 Div",
                                         "OnMeander_555_AAA",
                                         "OnMeander_7FF_800",
                                         "OnDeskewPattern"};
    const auto& table = InitSequences();
    ASSERT_EQ(table.size(), names.size());
    const size_t dacs = GetSelfTestDacList(state.Core.Identity.ModelCode).size();
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(table[i].Name, names[i]);
        ASSERT_GE(table[i].Steps.size(), 2u);
        EXPECT_EQ(table[i].Steps.back().Target, kInitStepEnd);
        for (size_t s = 0; s + 1 < table[i].Steps.size(); ++s) {
            const TInitStep& step = table[i].Steps[s];
            EXPECT_NE(step.Target, kInitStepEnd) << "one end mark, at the end";
            ASSERT_TRUE(step.Kind == kInitStepFpga || step.Kind == kInitStepDac);
            if (step.Kind == kInitStepDac) {
                EXPECT_LT(static_cast<size_t>(step.Target), dacs);
                EXPECT_LE(step.Value, 255);
            }
        }
    }
    // The mean-code stand-ins take the two levels, times 16.
    Run("RampTest:MeanCode1 291");
    Run("RampTest:MeanCode2 4095");
    std::set<int> levels;
    for (const TInitStep& step : table[2].Steps)
        if (step.Value == kInitValueMeanCode1 || step.Value == kInitValueMeanCode2)
            levels.insert(InitStepValue(state, step));
    EXPECT_EQ(levels, (std::set<int>{291 * 16, 4095 * 16}));
    EXPECT_EQ(InitStepValue(state, {kInitStepFpga, 0x20, 7}), 7);
}

}  // namespace
}  // namespace zs::test
