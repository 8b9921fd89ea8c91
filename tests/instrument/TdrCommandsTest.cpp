// The TDR/TDT step generator's commands reach the emulated instrument (LAN on 127.0.0.231..234) only
// with the feature installed and a generator fitted; the heads are read from its answer, and an answer
// the program cannot split switches the output off as a bad head. Switching TDR on averages the
// acquisition and switching it off gives the user's mode back.
#include <gtest/gtest.h>

#include <algorithm>

#include "instrument/AcqSettings.h"
#include "instrument/SendersFixture.h"
#include "signal/TdrSettings.h"
#include "support/FakeDialogs.h"

namespace zs::test {
namespace {

class TdrCommandsTest : public SendersFixture {
protected:
    // With the feature installed: the tunnel-diode generator, or the step-recovery one when srd.
    void Start(int n, bool installed, bool srd = false) {
        state.Core.Startup.TdrInstalled = installed;
        state.Core.Startup.TdGeneratorFitted = installed && !srd;
        state.Core.Startup.SrdGeneratorFitted = installed && srd;
        StartSenders(true, n);
        state.Env().Dialogs = &dialogs;
        RegisterAcqCommands(state);
        CreateTdrCommands(state);
        state.Root().Exec("Header OFF");
        MarkReceived();
    }
    void output(int out, bool on) { tdr().Out[static_cast<size_t>(out)].On->SwitchValueFromSwitcher(on); }
    TTdrUnit& tdr() { return state.Signal.Tdr; }
    static bool Has(const Lines& l, const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); }

    FakeDialogs dialogs;
};

TEST_F(TdrCommandsTest, OutputsHeadsAndGeneratorValues) {
    Start(231, true);
    output(0, true);
    Lines l = Received();
    EXPECT_TRUE(Has(l, "TdGen:DetectHeads? 1"));
    EXPECT_TRUE(Has(l, "TDGEN:OUT1:Enable On"));
    EXPECT_EQ(tdr().Out[0].TdHead->GetValueForProgram(), "Positive TD Head");
    EXPECT_NEAR(tdr().Out[0].TdSensitive->GetValueForProgram(), 0.0571 * 0.985, 1e-5);
    // The head's value went out as the sensitivity of the output.
    EXPECT_TRUE(
        std::any_of(l.begin(), l.end(), [](const std::string& s) { return s.rfind("TDGEN:OUT1:Sensitive ", 0) == 0; }));
    state.Root().Exec("TDR:Stimul:Width 2E-6");
    EXPECT_EQ(Received(), Lines{"TDGEN:Width 2E-6"});
    // The channel on a positive head keeps the positive polarity.
    state.Root().Exec("TDR:Mode TDR");
    EXPECT_EQ(state.Root().Exec("TDR:Ch1:Destination?"), "G1");
    state.Root().Exec("TDR:Ch1:Polar Neg");
    EXPECT_EQ(state.Root().Exec("TDR:Ch1:Polar?"), "POS");
    Received();
    output(0, false);
    EXPECT_TRUE(Has(Received(), "TDGEN:OUT1:Enable Off"));
    EXPECT_TRUE(peer.EveryLineEndedWithCrLf());
}

TEST_F(TdrCommandsTest, AnAnswerWithoutABlankIsABadHead) {
    Start(232, true);
    peer.SetAnswer("TdGen:DetectHeads?", "0.0571");
    output(1, true);
    EXPECT_EQ(tdr().Out[1].TdHead->GetValueForProgram(), "Bad TD Head");
    EXPECT_FALSE(tdr().Out[1].On->GetValueForProgram());
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_NE(dialogs.questions[0].find("TD Head Error"), std::string::npos);
    EXPECT_FALSE(Has(Received(), "TDGEN:OUT2:Enable On"));
    EXPECT_EQ(state.Signal.Tdr.Ch[0].Destination->GetValueForProgram(), tstmOff);
}

TEST_F(TdrCommandsTest, StepRecoveryGeneratorTakesItsOwnCommands) {
    Start(234, true, true);
    dialogs.answers = {0, 0};  // "Switch On", then "Yes"
    output(0, true);
    const Lines on = Received();
    EXPECT_TRUE(Has(on, "SRDGEN:OUT1:Enable On"));
    EXPECT_FALSE(Has(on, "TdGen:DetectHeads? 1"));  // no heads to detect
    // The performance is the program's choice (the control stays disabled).
    tdr().Out[0].SrdPerform->ChangeValueFromProgram(1);
    EXPECT_EQ(Received(), Lines{"SRDGEN:OUT1:Perform Fast"});
    // Applying the settings again sends the amplitude and the delay of the pulse.
    RefreshTdrHandlers(state);
    const Lines again = Received();
    EXPECT_TRUE(Has(again, "SRDGEN:OUT1:Amplitud 2.5"));
    EXPECT_TRUE(
        std::any_of(again.begin(), again.end(), [](const std::string& l) { return l.rfind("SRDGEN:Delay ", 0) == 0; }));
    state.Root().Exec("TDR:Mode TDR");
    ASSERT_EQ(state.Root().Exec("TDR:Ch1:Destination?"), "G1");
    Received();
    state.Root().Exec("TDR:Ch1:Polar Neg");
    EXPECT_TRUE(Has(Received(), "SRDGEN:OUT1:Polarity Neg"));
    state.Root().Exec("TDR:Stimul:Width 2E-6");
    EXPECT_EQ(Received(), Lines{"SRDGEN:Width 2E-6"});
    for (const std::string& line : LinesFrom(0)) EXPECT_EQ(line.find("TDGEN"), std::string::npos) << line;
    EXPECT_TRUE(peer.EveryLineEndedWithCrLf());
}

TEST_F(TdrCommandsTest, NothingIsSentWithoutTheFeatureAndTheModeAverages) {
    Start(233, false);
    output(0, true);
    state.Root().Exec("TDR:Stimul:Width 2E-6");
    for (const std::string& line : Received()) EXPECT_EQ(line.find("TDGEN"), std::string::npos) << line;
    // Installed without a generator of its own (as the simulated instrument): TDR averages.
    state.Core.Startup.TdrInstalled = true;
    state.Root().Exec("Acq:Mode EnvMax;:Acq:NAvg 4");
    state.Root().Exec("TDR:Mode TDR");
    EXPECT_EQ(state.Root().Exec("Acq:Mode?"), "AVERAGE");
    EXPECT_EQ(state.Root().Exec("Acq:NAvg?"), "16 ");
    state.Root().Exec("TDR:Mode Off");
    EXPECT_EQ(state.Root().Exec("Acq:Mode?"), "ENVMAX");
    EXPECT_EQ(state.Root().Exec("Acq:NAvg?"), "4 ");
}

}  // namespace
}  // namespace zs::test
