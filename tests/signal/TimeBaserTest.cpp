// The timebase object and the "TB:" settings: the undo text (also in setups, whatever the locale),
// the pseudo-edits over the command language, priorities, the mode choice by scale, the longest
// record by channel count, peak detect, trigger position and delay, and what reaches the senders.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "AcqSettingsFixture.h"
#include "common/DotFormat.h"
#include "support/CommaLocale.h"

namespace zs::test {
namespace {

// Drives the timebase by three roads (program calls, command text through exec and the pseudo-edit
// handlers) and reads the result back through the getters, the undo text, the mismatch text and
// the log of sent commands. Record length, sample rate and scale are tied together: length / rate
// seconds fill ten divisions of the scale, so fixing two settles the third. Many expected values
// build on the settings after creation, 2000 points at 20 GS/s, and move if those defaults change.
// The peak detect test stands apart and works on bare parameter objects without the fixture.
class TimeBaserTest : public AcqSettingsFixture {
protected:
    // Hands out the object held in state, so a change made through tb() shows in the getters that
    // take state, and the other way round.
    TTimeBaser& tb() { return *state.Signal.TimeBase.TimeBaser; }
};

TEST_F(TimeBaserTest, UndoTextAfterCreation) {
    // The fields agree with each other: 2000 points at 20 GS/s last 100 ns, ten divisions of 10
    // ns. The whole text is compared, so a change of field order or number format shows here.
    EXPECT_EQ(tb().GetTBVal_UndoString(),
              "SmplMdSelect=3,SmplMode=1,SamplRate=20000000000,MaxLength=62500,Length=2000");
    EXPECT_EQ(tb().Name(), "Smart TB Hnd");
    EXPECT_EQ(GetRecLen(state), 2000);
    EXPECT_EQ(GetSamplingMode(state), smsRandom);
}

TEST_F(TimeBaserTest, UndoTextOfOtherFormsGivesTheDefaults) {
    for (const char* text : {"SmplMdSelect=0,SmplMode=0,SamplRate=1E8,MaxLength=62500",              // four lines
                             "SmplMdSelect=0,SmplMode=1,SamplRate=1E8,MaxLength=62500,Length=5000",  // contradiction
                             "SmplMdSelect=x,SmplMode=0,SamplRate=1E8,MaxLength=62500,Length=5000",
                             "SmplMdSelect=0,SmplMode=0,SamplRate=1,5E8,MaxLength=62500,Length=5000"}) {
        // A good text comes first in each round. Without it the rounds would start from the
        // defaults, and a setter that simply ignored bad texts would pass.
        tb().SetTBVal_UndoString("SmplMdSelect=0,SmplMode=0,SamplRate=1E8,MaxLength=62500,Length=5000");
        ASSERT_EQ(GetRecLen(state), 5000);
        tb().SetTBVal_UndoString(text);
        EXPECT_EQ(GetRecLen(state), 2000) << text;
        EXPECT_DOUBLE_EQ(GetSampleRate(state), 2e10) << text;
        EXPECT_EQ(GetSamplingMode(state), smsRandom) << text;
        EXPECT_EQ(tb().Solver().GetSmplModeSelector(), smsFullAuto) << text;
        // The 62500 in the rejected text is not taken over either: the limit is the 250000 points
        // of one channel.
        EXPECT_EQ(tb().Solver().MaxSignalLen_NonRoll(), 250000u) << text;
    }
}

TEST_F(TimeBaserTest, SetupTextUsesADotWhateverTheLocale) {
    CommaLocale comma;
    // The locale has to be installed on the machine. GTEST_SKIP returns from the test at once, so
    // nothing below runs, and seems to pass, under a dot locale.
    if (!comma.Enter()) GTEST_SKIP() << "no comma locale installed";
    // The inverse of 8e-9 does not come out whole here, so the rate needs a decimal separator. A
    // rate of exactly 125000000 would leave nothing to check.
    SetTimeBaseExact(state, smsRealTime, 2000, 8e-9);  // 1.25e8 S/s
    tb().StoreFirstParamsAsOld();
    const std::string text = tb().GetTBVal_UndoString();
    // 10 is the length of "SamplRate=". The cut ends at the next comma, so a decimal comma would
    // leave just the whole part, without the dot looked for below.
    const size_t at = text.find("SamplRate=") + 10;
    const std::string rate = text.substr(at, text.find(',', at) - at);
    EXPECT_NE(rate.find('.'), std::string::npos) << text;  // 124999999.99999999
    EXPECT_NEAR(StrToFloatDot(rate), 1.25e8, 1e-3) << text;
    // A fractional rate in a setup line reads back under the comma locale too.
    tb().SetTBVal_UndoString("SmplMdSelect=1,SmplMode=1,SamplRate=2.5E10,MaxLength=62500,Length=1000");
    EXPECT_DOUBLE_EQ(GetSampleRate(state), 2.5e10);
    std::vector<std::string> setup;
    root().FillSetupStringList(setup);
    const auto it = std::find_if(setup.begin(), setup.end(),
                                 [](const std::string& l) { return l.find("TBObj") != std::string::npos; });
    // Ends the test if no line names TBObj, because the checks below read through the iterator.
    ASSERT_NE(it, setup.end());
    // The field names start with letters, so a 5 right after a comma would point to a decimal
    // comma and not to the next field.
    EXPECT_EQ(it->find(",5"), std::string::npos) << *it;  // no decimal comma
    EXPECT_NE(it->find("SamplRate=25000000000"), std::string::npos) << *it;
}

TEST_F(TimeBaserTest, SetupReplayRestoresTheTimebase) {
    SetTimeBaseExact(state, smsRealTime, 5000, 2e-8);
    std::vector<std::string> setup;
    root().FillSetupStringList(setup);
    // Mode, length and period all move away from the stored setup, so a value the replay fails to
    // restore cannot pass by chance.
    SetTimeBaseExact(state, smsRandom, 1000, 1e-11);
    ASSERT_EQ(GetRecLen(state), 1000);
    root().ExecuteSetupsStringList(setup);
    EXPECT_EQ(GetRecLen(state), 5000);
    EXPECT_DOUBLE_EQ(GetSamplePeriod(state), 2e-8);
    EXPECT_EQ(GetSamplingMode(state), smsRealTime);
    // Matching single values are not enough: the replay must also leave mode, rate and length
    // consistent with each other inside the solver.
    EXPECT_TRUE(tb().Solver().CheckSolverSvjaznostj());
}

TEST_F(TimeBaserTest, PseudoEditsOverTheCommandLanguageWithUndo) {
    // With the header on, replies carry the command path in front. The comparisons below expect
    // the bare value.
    headerOff();
    EXPECT_EQ(exec("INSTR:TimeBase:ScaleT?"), "10 ns/div");
    EXPECT_EQ(exec("INSTR:TimeBase:SmplRate?"), "20 GS/s");
    EXPECT_EQ(exec("INSTR:TimeBase:RecLen?"), "2000 ");
    exec("INSTR:TimeBase:ScaleT 1us");
    EXPECT_EQ(GetSamplingMode(state), smsRealTime);
    EXPECT_DOUBLE_EQ(GetTimeScaleValue(state), 1e-6);
    // The selector still says AUTO although the mode in effect went from random to real time: the
    // scale chose the mode, not the user.
    EXPECT_EQ(exec("INSTR:TimeBase:SampleModeSet?"), "AUTO");
    exec("INSTR:TimeBase:ScaleT bad");  // ignored
    EXPECT_DOUBLE_EQ(GetTimeScaleValue(state), 1e-6);
    // One undo leads back to 10 ns/div, so the ignored "bad" took no undo step of its own. Mode
    // and length come back together with the scale.
    exec("*Undo");
    EXPECT_DOUBLE_EQ(GetTimeScaleValue(state), 1e-8);
    EXPECT_EQ(GetSamplingMode(state), smsRandom);
    EXPECT_EQ(GetRecLen(state), 2000);
    exec("*Redo");
    EXPECT_DOUBLE_EQ(GetTimeScaleValue(state), 1e-6);
}

TEST_F(TimeBaserTest, StepsThroughThePseudoEditAndMarksUnhonouredWishes) {
    TPseudo_EditApplHandler* len = tb().PseudoHandler(ttbpRecLen);
    // From 2000 a coarse step goes to 5000, the next value of a 1-2-5 series; the fine step below
    // takes 500 off that.
    len->SetChangingCommand(ehIncreaseCoarse, 1);
    EXPECT_EQ(GetRecLen(state), 5000);
    len->SetChangingCommand(ehDecreaseFine, 1);
    EXPECT_EQ(GetRecLen(state), 4500);
    // The scale wish (first priority) holds; the longest record cuts the length to 1000.
    SetChannelCountForTimeBase(state, 3);
    SetTimeScale(state, 1e-8);
    // Asks for the longest record. Three channels were set above, so the answer is 62500 and not
    // the 250000 of one channel.
    len->MakeMinMidMaxValueFormSwitcher(ammmMax);
    EXPECT_EQ(GetRecLen(state), 62500);
}

TEST_F(TimeBaserTest, SecondaryGivesWayToTheSamePrimary) {
    TTimeBaseUnit& u = state.Signal.TimeBase;
    headerOff();
    exec("TB:Priority:Secondary SmplRate");
    EXPECT_EQ(u.Prior2->GetValueForProgram(), ttbpSmplRate);
    // Both priorities would now name the sample rate. The primary wins and the secondary moves on
    // to the record length, since two equal wishes would leave the timebase undetermined.
    exec("TB:Priority:Primary SmplRate");
    EXPECT_EQ(u.Prior2->GetValueForProgram(), ttbpRecLen);
    EXPECT_EQ(tb().Solver().FirstPriory(), ttbpSmplRate);
    EXPECT_EQ(tb().Solver().SecondPriory(), ttbpRecLen);
    exec("TB:Priority:Primary RecLength");
    EXPECT_EQ(u.Prior2->GetValueForProgram(), ttbpScale);
    // The secondary's list also blocks the item the primary holds, so the clash cannot be chosen
    // from that side.
    EXPECT_TRUE(u.Prior2->IsItemDisabled(ttbpRecLen));
}

TEST_F(TimeBaserTest, SetTimeBaseByScaleChoosesTheMode) {
    // 1000 points over 10 x 1 ns need a period of 10 ps, which takes random sampling. At 1 us/div
    // the period is 10 ns and real time serves.
    EXPECT_TRUE(SetTimeBaseByScale(state, 1000, 1e-9));
    EXPECT_EQ(GetSamplingMode(state), smsRandom);
    // Unlike a scale typed under AUTO, this call leaves the selector on the chosen mode itself.
    EXPECT_EQ(tb().Solver().GetSmplModeSelector(), smsRandom);
    EXPECT_TRUE(SetTimeBaseByScale(state, 1000, 1e-6));
    EXPECT_EQ(GetSamplingMode(state), smsRealTime);
    EXPECT_TRUE(SetTimeBaseByScale(state, 1000, 2e-6));
    EXPECT_EQ(GetRecLen(state), 1000);
    // 10 x 2 us over 1000 points is 20 ns per point, hence 5e7 S/s.
    EXPECT_DOUBLE_EQ(GetSampleRate(state), 5e7);
    // Scale and length are what the caller asked for, so they take the two priorities and the rate
    // follows from them.
    EXPECT_EQ(tb().Solver().FirstPriory(), ttbpScale);
    EXPECT_EQ(tb().Solver().SecondPriory(), ttbpRecLen);
    EXPECT_FALSE(SetTimeBaseByScale(state, 1000, 3000));  // beyond every limit
    EXPECT_NE(TimeBaseMismatchText(state).find("Resolution: "), std::string::npos);
}

TEST_F(TimeBaserTest, SetTimeBaseExactReportsWhatItCouldNotMake) {
    // A true result goes with an empty mismatch text; a false one means that some other value was
    // set, and the text names it as "made instead asked".
    EXPECT_TRUE(SetTimeBaseExact(state, smsRandom, 500, 1e-11));
    EXPECT_TRUE(TimeBaseMismatchText(state).empty()) << TimeBaseMismatchText(state);
    EXPECT_FALSE(SetTimeBaseExact(state, smsRealTime, 2000, 6e-9));  // factor 3 is no real-time period
    EXPECT_EQ(TimeBaseMismatchText(state), "Resolution: 4E-9 instead 6E-9; ");
    // Roll mode turns 100 points into 2000. Just the length part is looked for, so the text may
    // report further differences.
    EXPECT_FALSE(SetTimeBaseExact(state, smsRoll, 100, 1e-3));
    EXPECT_NE(TimeBaseMismatchText(state).find("Rec. Len: 2000 instead 100; "), std::string::npos)
        << TimeBaseMismatchText(state);
}

TEST_F(TimeBaserTest, ChannelCountSetsTheLongestRecord) {
    // Three channels share the memory like four: 250000 / 4 = 62500 points each.
    SetChannelCountForTimeBase(state, 3);
    EXPECT_EQ(tb().Solver().MaxSignalLen_NonRoll(), 62500u);
    SetChannelCountForTimeBase(state, 1);
    EXPECT_EQ(tb().Solver().MaxSignalLen_NonRoll(), 250000u);
    SetChannelCountForTimeBase(state, 2);
    EXPECT_EQ(tb().Solver().MaxSignalLen_NonRoll(), 125000u);
    // The signal sources report their channel count.
    state.Signal.SignalSources.SetEnablity(snCh2, true);
    // The count was set to 2 just before, so a limit of 62500 shows that enabling sources passes
    // the new count on without a direct call.
    state.Signal.SignalSources.SetEnablity(snCh3, true);
    EXPECT_EQ(tb().Solver().MaxSignalLen_NonRoll(), 62500u);
    EXPECT_EQ(NumberOfChannelsOfMaxLen(250000), noch1);
    EXPECT_EQ(NumberOfChannelsOfMaxLen(125000), noch2);
    EXPECT_EQ(NumberOfChannelsOfMaxLen(62500), noch3_4);
}

// The ratio is the first whole 2T / b over the real-time periods b from T / k on. A period between
// two table entries starts at the upper one; it must not be skipped.
TEST(PeakDetect, RatioOfTheFirstWholeDivision) {
    const struct {
        double timeByPoint;
        int ratio;
    } cases[] = {
        {4e-6, 400},      // T / 256 = 15.6 ns: first period 20 ns, 8 us / 20 ns = 400
        {1.536e-6, 384},  // T / 256 = 6 ns lies between 4 and 8 ns: 8 ns, not 20 ns (which gives 128)
        {2e-9, 2},        // nothing in the table below T
    };
    for (const auto& c : cases) {
        TPeakDetectParameters p;
        // No ratio is negative, so -1 left over at the end means the callback never ran.
        int sent = -1;
        p.SendRatio = [&](int r) { sent = r; };
        p.SetRecLen(1000);
        p.SetNChannels(1);
        p.SetTimeByPoint(c.timeByPoint);
        // Detection needs both switches, possible and on. The object named off below has neither
        // and stays at ratio 0.
        p.SetPossible(true);
        p.SetModeOn(true);
        EXPECT_EQ(p.Current(), c.ratio) << c.timeByPoint;
        EXPECT_EQ(sent, c.ratio) << c.timeByPoint;
        // Two sample periods are split into ratio parts: 8 us / 400 gives back the 20 ns period of
        // the first case.
        EXPECT_DOUBLE_EQ(p.GetDetectInterval(), c.timeByPoint * 2 / c.ratio);
    }
    TPeakDetectParameters off;
    off.SetTimeByPoint(4e-6);
    EXPECT_EQ(off.Current(), 0);
    // At ratio 0 the interval is a plain 1, as 2T / ratio has no value there.
    EXPECT_EQ(off.GetDetectInterval(), 1);
    TPeakDetectParameters full;  // 250000 points over 2 channels exceed the buffer: 2
    full.SetRecLen(250000);
    full.SetNChannels(2);
    full.SetTimeByPoint(4e-6);
    full.SetPossible(true);
    full.SetModeOn(true);
    // The same 4 us per point gave 400 with 1000 points on one channel.
    EXPECT_EQ(full.Current(), 2);
}

TEST_F(TimeBaserTest, TriggerPositionAndDelayDescribeTheSamePlace) {
    TTimeBaseUnit& u = state.Signal.TimeBase;
    headerOff();
    EXPECT_DOUBLE_EQ(GetTriggerDelay(state), 0);
    EXPECT_DOUBLE_EQ(GetTriggerPositionPercent(state), 50);
    exec("TB:Delay -50ns");  // -5 x 10 ns
    // Setting a delay switches to delay mode, and setting a position switches back. Each command
    // recomputes the other value: five divisions before the middle is 100 percent.
    EXPECT_TRUE(IsDelayMode(state));
    EXPECT_NEAR(u.TrigPos->GetValueForProgram(), 100, 1e-9);
    exec("TB:TrigPos 25");
    EXPECT_FALSE(IsDelayMode(state));
    // 25 percent lies a quarter of the 100 ns record before the middle, so the delay is 25 ns. The
    // same quarter lies ahead of the trigger, hence the equal size below with a minus sign.
    EXPECT_NEAR(GetTriggerDelay(state), 2.5e-8, 1e-18);
    EXPECT_NEAR(GetPretriggerTime(state), -2.5e-8, 1e-18);
    // The delay limits follow the scale.
    SetTimeScale(state, 1e-6);
    // The lower limit is five divisions, the coarse step one division and the fine step a tenth.
    // The upper limit is a fixed number here.
    EXPECT_NEAR(u.Delay->Min(), -5e-6, 1e-18);
    EXPECT_EQ(u.Delay->Max(), 4.28);
    EXPECT_NEAR(u.Delay->StepSize(tacfCoarse), 1e-6, 1e-18);
    EXPECT_NEAR(u.Delay->StepSize(tacfFine), 1e-7, 1e-18);
}

TEST_F(TimeBaserTest, ChangesReachTheSenders) {
    // Cleared so that Last finds lines sent by the coming change and not by the fixture's set-up.
    log.Clear();
    SetTimeBaseExact(state, smsRealTime, 5000, 2e-8);
    EXPECT_EQ(log.Last("SendTbModeCommand"), "SendTbModeCommand 0");
    EXPECT_EQ(log.Last("SendTimeByPoint"), "SendTimeByPoint 2e-08");
    // 5000 points + 1 + the deskew margins 3 and 2.
    EXPECT_EQ(log.Last("SendRecordLength"), "SendRecordLength 5006");
    // Half the record before the trigger, plus the points taken ahead for the deskew.
    EXPECT_EQ(log.Last("SendPreTrigPoints"), "SendPreTrigPoints 2502");
    log.Clear();
    SetTimeBaseExact(state, smsRandom, 2000, 1e-10);
    EXPECT_EQ(log.Last("SendTbModeCommand"), "SendTbModeCommand 1");
    EXPECT_EQ(log.Last("SendTimeByPoint"), "SendTimeByPoint 2e-09");  // the converter's 500 MS/s
    log.Clear();
    state.Signal.Deskew.SetDeskewS(0, -1e-9);  // 10 points ahead at 0.1 ns
    // Half of 2000 points, the 10 of the new deskew and the margin of 2 seen above: 1000 + 10 + 2.
    // The log was cleared, so the deskew change alone must cause the sending.
    EXPECT_EQ(log.Last("SendPreTrigPoints"), "SendPreTrigPoints 1012");
}

TEST_F(TimeBaserTest, RollModeLocksPositionAndUnits) {
    TTimeBaseUnit& u = state.Signal.TimeBase;
    headerOff();
    exec("TB:Units Bit");
    EXPECT_EQ(GetHorizontalUnits(state), 1);
    EXPECT_EQ(GetHorScaleMnemonic(state), ":TB:BitScale");
    // Under automatic selection 0.5 s/div leads to roll mode, which forces delay mode and time
    // units and locks their controls, although Bit was chosen before.
    SetTimeScale(state, 0.5);
    EXPECT_TRUE(IsRollMode(state));
    EXPECT_TRUE(IsDelayMode(state));
    EXPECT_TRUE(u.TrPosDel->Disabled());
    EXPECT_TRUE(u.TrigPos->Disabled());
    EXPECT_EQ(GetHorizontalUnits(state), 0);
    EXPECT_TRUE(u.Units->Disabled());
    EXPECT_EQ(GetTriggerPositionPercent(state), 0);
    // Leaving roll mode must release the locks again, or the controls would stay dead until a
    // restart.
    SetTimeScale(state, 1e-6);
    EXPECT_FALSE(u.TrPosDel->Disabled());
    EXPECT_FALSE(u.Units->Disabled());
}

TEST_F(TimeBaserTest, BitUnitsConvertWithTheChosenRate) {
    TTimeBaseUnit& u = state.Signal.TimeBase;
    headerOff();
    SetTimeScale(state, 1e-7);
    exec("TB:Units Bit");
    // 1e-7 s/div at the list's 2.5 Gb/s.
    EXPECT_NEAR(u.UnitScale[1]->GetValueForProgram(), 250, 1e-6);
    // The way back: 500 bits at 2.5 Gb/s last 200 ns, so typing a bit scale changes the time
    // scale.
    exec("TB:BitScale 500");
    EXPECT_NEAR(GetTimeScaleValue(state), 2e-7, 1e-15);
    EXPECT_NEAR(TimeToBits(state, 1e-9), 2.5, 1e-12);
    EXPECT_NEAR(BitsToTime(state, 2.5), 1e-9, 1e-21);
}

}  // namespace
}  // namespace zs::test

namespace zs::test {
namespace {

// Whatever a user does with the timebase controls, no change ends in an inconsistent triple (which
// would fail the consistency assertion).
TEST_F(TimeBaserTest, RandomControlUseStaysConsistent) {
    // The fixed seed makes a failure repeatable. The standard fixes mt19937's output, and the
    // plain remainder in pick avoids distributions, whose results differ between libraries.
    std::mt19937 rng(777);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* const selectors[] = {"RealTime", "RandomET", "Roll", "Auto"};
    const char* const priorities[] = {"RecLength", "SmplRate", "HorScale"};
    const TAEditHandlerChangingCommand steps[] = {ehIncreaseCoarse, ehDecreaseCoarse, ehIncreaseFine, ehDecreaseFine};
    headerOff();
    for (int i = 0; i < 600; ++i) {
        const int op = pick(6);
        // Drawn in each round, even where op does not use it. Adding, dropping or moving a pick
        // call changes the whole sequence after it.
        TPseudo_EditApplHandler* h = tb().PseudoHandler(static_cast<TTB_Params>(pick(3)));
        ASSERT_NO_THROW({
            if (op == 0)
                exec(std::string("INSTR:TimeBase:SampleModeSet ") + selectors[pick(4)]);
            else if (op == 1)
                exec(std::string("TB:Priority:Primary ") + priorities[pick(3)]);
            else if (op == 2)
                SetChannelCountForTimeBase(state, 1 + pick(4));
            else if (op == 3)
                h->MakeMinMidMaxValueFormSwitcher(static_cast<TAMinMidMax>(pick(3)));
            else
                h->SetChangingCommand(steps[pick(4)], 1);
        }) << i
           << " op " << op;
        // Checked after each change, so the printed round is the one that broke the triple and not
        // a later one.
        ASSERT_TRUE(tb().Solver().CheckSolverSvjaznostj()) << i;
    }
}

}  // namespace
}  // namespace zs::test
