/*
 * Runs the channel calibration against a simulated instrument whose analogue side has known
 * errors. A test sets up the port (plant errors, band masks, user answers, replaced replies),
 * starts the calibration and lets the port run it to its end. It then judges the run by what is
 * left in the port: the end, settings, phase labels, messages and the plant's remaining errors.
 * The last tests need no run: they call the gain, zero and progress formulas directly with worked
 * numbers.
 */
#include "calibration/AutocalChannels.h"

#include <gtest/gtest.h>

#include "AutocalTestPort.h"

namespace zs {
namespace {

using test::TAutocalTestPort;

TEST(AutocalChannels, RemovesTheBuiltInErrorsOfEveryChannelAndBand) {
    TAutocalTestPort port;
    TAutocalChs m(port, true, false);
    m.Start();
    port.Run(m);
    ASSERT_EQ(port.End, TAutocalEnd::Ok) << m.Reason() << "\n" << m.Report().Text();
    EXPECT_EQ(m.Result(), arcComplete);
    EXPECT_EQ(port.Get(kAutocalResultSetting), arcComplete);
    // The arguments cover channel indexes 0 to 3 and all three bands; 0x0F sets one trigger bit
    // for each of the four channels.
    test::ExpectChannelsCalibrated(port.Plant, 3, {0, 1, 2}, 0x0F);
    // The coarse and fine gain of Ch1 Full (gain error 0.97) from the model: 63 - [31 - log(0.97) / log(fine)].
    EXPECT_EQ(port.Get(VerticalBandKey(0, 0, "AdcGain")), 0);
    // Traced: log(0.97) / log(1.002657619) is about -11.48, so 31 + 11.48 = 42.48 rounds to 42 and
    // the reference becomes 63 - 42 = 21. The tolerance of 1 allows for a measurement that lands
    // on the neighbouring step.
    EXPECT_NEAR(port.Get(VerticalBandKey(0, 0, "AdcRef")),
                63 - std::nearbyint(31 - std::log(0.97) / std::log(1.002657619)), 1);
    EXPECT_TRUE(m.Report().Contains("  Calibration COMPLETE!"));
    EXPECT_EQ(port.Get("SHADOW:Ch1:CalVolt"), 0);
}

// Masks hold one bit per channel: 0x03 is Ch1 and Ch2, and a mask of 0 leaves the middle band
// without channels, so the run must pass over it. Phases B to F then come once per remaining band,
// with the band switch G between them.
TEST(AutocalChannels, ATwoChannelModelWithoutMiddleBandRunsFullThenNarrow) {
    TAutocalTestPort port;
    port.Last = 1;
    port.Bands[0] = 0x03;
    port.Bands[1] = 0;
    port.Bands[2] = 0x03;
    port.Trig = 0x0B;  // Ch1, Ch2 and the external input
    port.ExtSlot = 3;
    TAutocalChs m(port, true, false);
    m.Start();
    port.Run(m);
    ASSERT_EQ(port.End, TAutocalEnd::Ok);
    const std::vector<std::string> want = {"A.", "B.", "C.", "D.", "E.", "F.", "G.", "B.",
                                           "C.", "D.", "E.", "F.", "H.", "I.", "J.", "M."};
    // Only the letter and the dot are compared, so a label may be reworded, but an extra, missing
    // or reordered phase fails the test.
    std::vector<std::string> got;
    for (const auto& l : port.Labels) got.push_back(l.substr(0, 2));
    EXPECT_EQ(got, want);
    test::ExpectChannelsCalibrated(port.Plant, 1, {0, 2});
    EXPECT_TRUE(m.Report().Contains("G. Switch Bandwidth to Narrow"));
}

TEST(AutocalChannels, AOneBandModelGoesFromBranchOffsetsToTheTrigger) {
    TAutocalTestPort port;
    port.Last = 0;
    port.Bands[0] = 0x01;
    port.Bands[1] = port.Bands[2] = 0;
    port.Trig = 0x01;
    TAutocalChs m(port, true, false);
    m.Start();
    port.Run(m);
    ASSERT_EQ(port.End, TAutocalEnd::Ok);
    EXPECT_FALSE(port.LabelSeen("G."));
    // LabelSeen cannot tell one pass from two, so the B labels are counted: a single band must
    // give exactly one gain phase.
    EXPECT_EQ(std::count_if(port.Labels.begin(), port.Labels.end(), [](auto& l) { return l.rfind("B.", 0) == 0; }), 1);
}

// The ends of a run that is not plainly complete: each says so, and why.
TEST(AutocalChannels, FaultsEndAsFailedOrWithWarningsAndTheReason) {
    struct TCase {
        const char* Name;
        std::function<void(TAutocalTestPort&)> Fault;
        TAutocalEnd End;
        int Result;
        const char* Reason;
    };
    // Warnings and failures end differently. A bad comparator or a refused timebase period lets
    // the run finish with Ok and arcWarnings, while a channel that cannot be corrected ends it
    // with Cancel and arcFailed.
    const TCase cases[] = {
        {"stuck comparator", [](auto& p) { p.Plant.ComparatorStuck = true; }, TAutocalEnd::Ok, arcWarnings,
         "bad trigger comparator"},
        {"timebase refuses the period", [](auto& p) { p.TimebaseRefuses = true; }, TAutocalEnd::Ok, arcWarnings,
         "timebase did not take"},
        {"dead branch", [](auto& p) { p.Plant.DeadBranch = true; }, TAutocalEnd::Cancel, arcFailed, "does not respond"},
        {"gain beyond the fine reference", [](auto& p) { p.Plant.Errors[1][0].Gain = 1.3; }, TAutocalEnd::Cancel,
         arcFailed, "gain of Ch2 cannot be corrected"},
        {"zero beyond the offset code",
         [](auto& p) {
             // It reads as a signal on the input: a user lets the run go on.
             p.Plant.Errors[0][0].Zero = 0.5;
             p.IsInteractive = true;
             p.AskAnswer = 1;
         },
         TAutocalEnd::Cancel, arcFailed, "OffstZero cannot take"},
        {"offset gain beyond its limits", [](auto& p) { p.Plant.Errors[2][0].OffsetGain = 0.6; }, TAutocalEnd::Cancel,
         arcFailed, "offset gain of Ch3"},
        {"zero code that does nothing", [](auto& p) { p.Plant.ZeroCodeIgnored = true; }, TAutocalEnd::Cancel, arcFailed,
         "does not respond to its code"},
        {"zero that wanders", [](auto& p) { p.Plant.ZeroWander = 0.004; }, TAutocalEnd::Cancel, arcFailed,
         "did not settle within"},
        {"branch report of another channel",
         [](auto& p) {
             // One exact query gets a wrong report and the others fall through with nullopt, so
             // the Ch1 reports pass and the failure has to name Ch2.
             p.QueryOverride = [](const std::string& l) -> std::optional<std::string> {
                 if (l == "TEST:OTHER:DEBUGINF? 12") return std::string("1, 3, 1,2,3,4,5,6,7,8");
                 return std::nullopt;
             };
         },
         TAutocalEnd::Cancel, arcFailed, "Bad branch report of Ch2"},
        {"no branch report",
         [](auto& p) {
             // Matching by prefix blanks the report of every channel, so the run already fails at
             // the first one, Ch1.
             p.QueryOverride = [](const std::string& l) -> std::optional<std::string> {
                 if (l.rfind("TEST:OTHER:DEBUGINF?", 0) == 0) return std::string("");
                 return std::nullopt;
             };
         },
         TAutocalEnd::Cancel, arcFailed, "Bad branch report of Ch1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAutocalTestPort port;
        c.Fault(port);
        TAutocalChs m(port, true, false);
        port.ExpectEnd(m, c.End, c.Result, c.Reason);
        if (c.Result == arcFailed) {
            EXPECT_EQ(port.EndText, "CalibrationFailed");
        }
    }
}

TEST(AutocalChannels, ASignalOnAnInputStopsARunNobodyCanConfirm) {
    TAutocalTestPort port;
    port.Plant.SignalOnInput = 0.2;
    TAutocalChs m(port, true, true);  // an automatic run would ignore it; without a user it must not
    m.Start();
    port.Run(m);
    EXPECT_EQ(port.End, TAutocalEnd::Cancel);
    EXPECT_EQ(m.Result(), arcFailed);
    ASSERT_EQ(port.Messages.size(), 1u);
    EXPECT_NE(port.Messages[0].find("from the channel Ch1"), std::string::npos);
    EXPECT_FALSE(port.LabelSeen("B."));
    // Counting the key shows that no value was set at all; comparing values would miss a write of
    // the same number.
    EXPECT_EQ(port.Values.count(VerticalBandKey(0, 0, "AdcRef")), 0u);
}

// Answer 0 cancels and answer 1 goes on. For answer 1 the test looks only at the report's note and
// at phase B being reached, not at how the run ends with the signal still there.
TEST(AutocalChannels, AUserMayCalibrateAnywayOrCancel) {
    for (int answer : {0, 1}) {
        TAutocalTestPort port;
        port.IsInteractive = true;
        port.AskAnswer = answer;
        port.Plant.SignalOnInput = 0.2;
        TAutocalChs m(port, true, false);
        m.Start();
        port.Run(m, 40);
        ASSERT_EQ(port.Questions.size(), 1u);
        EXPECT_NE(port.Questions[0].find("Ch1"), std::string::npos);
        if (answer == 0) {
            EXPECT_EQ(port.End, TAutocalEnd::Cancel);
        } else {
            EXPECT_TRUE(m.Report().Contains("   ... ignored."));
            EXPECT_TRUE(port.LabelSeen("B."));
        }
    }
}

TEST(AutocalChannels, WithoutAnInstrumentTheFirstStepCloses) {
    TAutocalTestPort port;
    port.IsConnected = false;
    TAutocalChs m(port, true, false);
    m.Start();
    EXPECT_EQ(m.Phase(), tacchWait);
    port.Run(m);
    EXPECT_EQ(port.End, TAutocalEnd::Cancel);
    // The missing instrument is noticed in the first step, not in Start, which still leaves the
    // run waiting; so one acquisition is counted before the cancel.
    EXPECT_EQ(port.Acquisitions, 1);
}

TEST(AutocalChannels, GainCorrectionFollowsTheStepsOfTheConverter) {
    // A ratio of 1.002 passes without correction; 0.99 asks for [log(1/0.99) / log(fine)] more fine steps.
    const TGainCorrection r = CorrectGain(0.99, 0, 32);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.AdcGain, 0);
    // Traced: log(1 / 0.99) is 3.79 fine steps, 31 + 3.79 rounds to 35, and 63 - 35 gives 28. A
    // lower AdcRef therefore means more gain.
    EXPECT_EQ(r.AdcRef, 63 - static_cast<int>(std::nearbyint(31 + std::log(1 / 0.99) / std::log(1.002657619))));
    // Too much gain asked at the top of the fine range takes a coarse step.
    const TGainCorrection up = CorrectGain(0.9, 0, 20);
    // From reference 20 the fine position is 63 - 20 = 43; a ratio of 0.9 asks for 39.7 steps
    // more, which passes 63, so the coarse gain goes up by one.
    EXPECT_EQ(up.AdcGain, 1);
    EXPECT_TRUE(up.Ok);
    // Too little gain at coarse 0: the fine reference would leave its range.
    EXPECT_FALSE(CorrectGain(1.3, 0, 40).Ok);
    // A ratio of 0 has no finite logarithm, so it must be refused before it can become a step
    // count.
    EXPECT_FALSE(CorrectGain(0, 0, 32).Ok);
}

TEST(AutocalChannels, ZeroStepsGoInMultiplesOf16HalvesAwayFromZero) {
    EXPECT_EQ(ZeroCorrectionStep(32768, 100, 0.08), 32768 - 16);  // 8 codes: a half, away from zero
    EXPECT_EQ(ZeroCorrectionStep(32768, 100, -0.08), 32768 + 16);
    EXPECT_EQ(ZeroCorrectionStep(32768, 100, 0.07), 32768);
    // Traced: -26214 x 0.012 is -314.6 codes, or -19.66 sixteenths, which rounds to -20. The
    // correction is subtracted, so the code rises by 320.
    EXPECT_EQ(ZeroCorrectionStep(32768, -26214, 0.012), 32768 + 320);
}

TEST(AutocalChannels, ProgressRunsOverTheBandsToOneHundred) {
    EXPECT_EQ(AutocalChsProgress(tacchDetectSignals, 0, 0), 0);
    EXPECT_EQ(AutocalChsProgress(tacchGain, 2, 0), 3);  // (5 + 0.5 x 10) / 3
    // With two bands each is worth 50: one finished band gives 50, and the position of the branch
    // offsets within the second adds the other 8.
    EXPECT_EQ(AutocalChsProgress(tacchBranchOffsets, 1, 1), 58);
    EXPECT_EQ(AutocalChsProgress(tacchOk, 1, 2), 100);
    EXPECT_EQ(AutocalChsPhaseLabel(tacchGain), "B.   Calibre Gain...");
}

}  // namespace
}  // namespace zs
