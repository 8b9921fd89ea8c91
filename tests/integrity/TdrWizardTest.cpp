// The normalization window's procedure: its stages on records of known steps (a paired device whose Ch2
// follows the deskew), its progress, and what OK keeps and Cancel gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "analysis/math/ErrorFunction.h"
#include "framework/EditApplHandler.h"
#include "framework/SettingsAccess.h"
#include "integrity/TdrNormalization.h"
#include "integrity/TdrWizard.h"
#include "program/StartedProgram.h"
#include "signal/SignalObj.h"

namespace zs {
namespace {

TEST(TdrWizardProgressTest, EachStageFillsItsShareOfTheBar) {
    struct TCase {
        bool Paired;
        int Stage, Pass, Percentage, Expected;
    };
    // The first stage ends at 8. A single device then goes from 8 to 100 in the fine stage, so
    // half of it is 8 + 46 = 54. A pair spends 8 to 54 on up to four deskew passes of 11.5 each:
    // the first ends at 19.5, shown as 20, and the fourth at 54, where the fine stage takes over.
    const TCase cases[] = {
        {false, 0, 1, 100, 8}, {false, 2, 1, 0, 8}, {false, 2, 1, 50, 54},  {false, 2, 1, 100, 100},
        {true, 0, 1, 100, 8},  {true, 1, 1, 0, 8},  {true, 1, 1, 100, 20},  {true, 1, 2, 0, 20},
        {true, 1, 4, 100, 54}, {true, 2, 1, 0, 54}, {true, 2, 1, 100, 100},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TTdrWizard::TdtProgress(c.Paired, c.Stage, c.Pass, c.Percentage), c.Expected)
            << c.Paired << " stage " << c.Stage << " pass " << c.Pass << " at " << c.Percentage;
}

constexpr int kPoints = 1000;
constexpr double kDt = 1e-11;

// A step of 0.3 V from 0.05 V, its half level at `at` seconds, on a 1 ns/div screen from 0 s.
void FillStep(TSignalObj& o, double at) {
    o.SetKolPointsAbs(kPoints);
    o.SetFactFirstPointTime(0);
    o.SetArgNaTchkMain(kDt);
    o.SetTimeFreq_ToDiv(1e-9);
    o.SetTime_LeftScreen_Main(0);
    // NormalCdf is 0.5 at zero, so with `at` = 3 ns point 300 holds 0.05 + 0.15 = 0.2 V, the half
    // level. The width of 5e-11 s is five points, which makes the 10 % to 90 % rise about 128 ps.
    for (int i = 0; i < kPoints; ++i) o.SetReAbs(i, 0.05 + 0.3 * NormalCdf((i * kDt - at) / 5e-11));
}

// A setting that can't be read marks the test as failed but doesn't stop it.
double Setting(TProgramState& st, const std::string& m) {
    double v = 0;
    EXPECT_TRUE(SettingNumber(&st.Env(), m, v)) << m;
    return v;
}

struct TRun {
    std::vector<int> Progress;
    bool Cancelled = false;
    bool Finished = false;
};

// The callbacks hold a reference to `r`, so the TRun must outlive the wizard; the tests declare it
// first for that reason.
TTdrWizardView ViewOf(TRun& r) {
    TTdrWizardView v;
    v.SetProgress = [&r](int p) { r.Progress.push_back(p); };
    v.Cancel = [&r] { r.Cancelled = true; };
    v.Finished = [&r] { r.Finished = true; };
    return v;
}

// Feeds the procedure acquisitions of Ch1, Ch2 and F1 until it ends; Ch2's step comes `skew(deskew)`
// after Ch1's.
void Feed(TProgramState& st, TTdrWizard& w, const std::function<double(double)>& skew) {
    // The bound of 400 acquisitions ends the loop when the procedure never does; the callers then
    // fail on IsFinished.
    for (int k = 0; k < 400 && w.Running(); ++k) {
        // The deskew is read anew before every acquisition, since the wizard changes it between
        // passes. This closes the loop: what the wizard sets moves Ch2 in the next record, while
        // Ch1 and F1 stay at 3 ns.
        const double deskew = st.Signal.Tdr.Deskew->GetValueForProgram();
        FillStep(st.Signal.YT(Ch1), 3e-9);
        FillStep(st.Signal.YT(snCh2), 3e-9 + skew(deskew));
        FillStep(st.Signal.YT(snF1), 3e-9);
        w.MakeNextSignal();
    }
}

// The callers run this before they build a wizard with dutDiffer; the tests of a single device set
// only the mode.
void PairedSetUp(TProgramState& st) {
    st.Root().Exec("TDR:Mode TDT");
    st.Root().Exec("TDR:DUT Differ");
}

TEST(TdrWizardTest, APairedDeviceIsDeskewedByTheSecantAndKeepsTheResultsWithOk) {
    WithStartedProgram([](TProgramState& st) {
        PairedSetUp(st);
        TRun run;
        {
            TTdrWizard w(st, 0, dutDiffer, false, ViewOf(run));
            w.FormShow();
            // Ch2 lags by 30 ps, and the deskew takes back only half of what it is set to.
            Feed(st, w, [](double deskew) { return 30e-12 - 0.5 * deskew; });
            ASSERT_TRUE(w.IsFinished());
            EXPECT_EQ(w.DeskewPass(), 3);
            EXPECT_NEAR(w.SecondDeskewValue(), 60e-12, 1e-12);
            EXPECT_NEAR(w.TimeOfRefPlane(), 3e-9, kDt / 10);
            EXPECT_NEAR(w.VoltageOfZero(), 0.05, 1e-6);
            EXPECT_NEAR(w.StepAmplitude(), 0.3, 1e-6);
            // The settings below are read only after the wizard is gone, so they show what OK
            // really leaves behind.
            w.Destroy(true);
        }
        EXPECT_TRUE(run.Finished);
        EXPECT_FALSE(run.Cancelled);
        // 8 after the first stage, the deskew passes inside 8..54, the fine stage up to 100.
        ASSERT_FALSE(run.Progress.empty());
        EXPECT_EQ(run.Progress.back(), 100);
        // The bar may stand still but must not go back, also where one stage or deskew pass hands
        // over to the next.
        for (size_t i = 1; i < run.Progress.size(); ++i) EXPECT_LE(run.Progress[i - 1], run.Progress[i]) << i;
        EXPECT_NE(std::find(run.Progress.begin(), run.Progress.end(), 8), run.Progress.end());
        EXPECT_NE(std::find(run.Progress.begin(), run.Progress.end(), 54), run.Progress.end());
        EXPECT_NEAR(Setting(st, "TDR:Stimul:Deskew"), 60e-12, 1e-12);
        EXPECT_NEAR(Setting(st, "TDR:Ch1:RefPlane"), 3e-9, kDt / 10);
        // Ch2 gets the same plane as Ch1 because the deskew found has moved its step there: 30 ps
        // - 0.5 * 60 ps = 0.
        EXPECT_NEAR(Setting(st, "TDR:Ch2:RefPlane"), 3e-9, kDt / 10);
        EXPECT_NEAR(Setting(st, "TDR:Ch1:RefAmplTDT"), 0.3, 1e-4);
        EXPECT_NEAR(Setting(st, "TDR:Ch2:RefZeroTDT"), 0.05, 1e-4);
        // The correction has two bins for each point of the record because it is made from the
        // mirrored record.
        EXPECT_EQ(st.Integrity.Tdr.Norm.Ch[0].CorrectionSpectrum.Count(), 2 * kPoints);
    });
}

TEST(TdrWizardTest, DeskewPassesEndAtOnceWhenAlignedAndAfterFourWhenNeverAligned) {
    struct TCase {
        const char* What;
        std::function<double(double)> Skew;
        int Passes;
        double Deskew;
    };
    // A remaining difference of 1.5 ps is accepted in the first pass and the deskew stays at 0. A
    // difference fixed at 10 ps gives the secant no slope to divide by; the procedure then stops
    // after the fourth pass and still goes on to finish.
    const TCase cases[] = {
        {"aligned within 2 ps", [](double) { return 1.5e-12; }, 1, 0},
        // The deskew has no effect: the secant of two equal differences takes the mean every pass.
        {"never aligned", [](double) { return 10e-12; }, 4, -1},
    };
    for (const TCase& c : cases) {
        WithStartedProgram([&c](TProgramState& st) {
            PairedSetUp(st);
            TRun run;
            TTdrWizard w(st, 0, dutDiffer, true, ViewOf(run));
            w.FormShow();
            Feed(st, w, c.Skew);
            ASSERT_TRUE(w.IsFinished()) << c.What;
            EXPECT_EQ(w.DeskewPass(), c.Passes) << c.What;
            // A negative Deskew in the table means that the value reached is not checked.
            if (c.Deskew >= 0) {
                EXPECT_EQ(w.SecondDeskewValue(), c.Deskew) << c.What;
            }
            w.Destroy(false);
        });
    }
}

TEST(TdrWizardTest, CancelAfterTheFinishGivesEverythingBack) {
    WithStartedProgram([](TProgramState& st) {
        PairedSetUp(st);
        // Besides the results, the list holds acquisition and channel settings, because Cancel has
        // to restore the whole working state and not just the planes and levels.
        const char* const kept[] = {"TDR:Ch1:RefPlane", "TDR:Ch1:RefZeroTDT", "TDR:Ch1:RefAmplTDT",
                                    "TDR:Ch2:RefPlane", "TDR:Stimul:Deskew",  "Acq:Mode",
                                    "Ch1:Scale",        "Ch1:Display",        "Ch2:Display"};
        std::vector<double> before;
        for (const char* m : kept) before.push_back(Setting(st, m));
        TTdrChannelCorrection correction;
        // Three bins can't come from a record of 1000 points, so this correction is easily told
        // from one that the wizard builds.
        correction.CorrectionSpectrum.Re = {1, 2, 3};
        correction.CorrectionSpectrum.Im = {0, 0, 0};
        st.Integrity.Tdr.Norm.Ch[0] = correction;
        TRun run;
        {
            TTdrWizard w(st, 0, dutDiffer, false, ViewOf(run));
            w.FormShow();
            Feed(st, w, [](double deskew) { return 30e-12 - deskew; });
            ASSERT_TRUE(w.IsFinished());
            // The finished procedure has already replaced the correction at this point. Without
            // this check the comparison after Destroy would also pass if nothing had ever been
            // changed.
            EXPECT_NE(st.Integrity.Tdr.Norm.Ch[0].CorrectionSpectrum.Re, correction.CorrectionSpectrum.Re);
            w.Destroy(false);
        }
        for (size_t i = 0; i < before.size(); ++i) EXPECT_DOUBLE_EQ(Setting(st, kept[i]), before[i]) << kept[i];
        EXPECT_EQ(st.Integrity.Tdr.Norm.Ch[0].CorrectionSpectrum.Re, correction.CorrectionSpectrum.Re);
        // The program state must hold no wizard once the window's procedure has ended.
        EXPECT_FALSE(st.Integrity.Tdr.Wizard);
    });
}

TEST(TdrWizardTest, AFailedCheckCancelsWithItsMessageAndWritesNothing) {
    struct TCase {
        const char* What;
        double Ch1At, Ch2At;
        bool FlatCh2;
        const char* Message;
    };
    // A step must be found in both channels, and each must lie in the allowed part of the 10 ns
    // record. A step at 3 ns passes, while 0.5 ns is too far left and 5.5 ns too far right,
    // although both are well inside the record.
    const TCase cases[] = {
        {"Ch2 without a step", 3e-9, 3e-9, true, "Initial step not found."},
        {"Ch1 left of the window", 0.5e-9, 3e-9, false, "The initial step is not placed"},
        {"Ch2 right of the window", 3e-9, 5.5e-9, false, "The initial step is not placed"},
    };
    for (const TCase& c : cases) {
        WithStartedProgram([&c](TProgramState& st) {
            PairedSetUp(st);
            auto* dialogs = dynamic_cast<test::FakeDialogs*>(st.Env().Dialogs);
            ASSERT_TRUE(dialogs);
            // The plane is read before the wizard exists, as the value that a failed run must
            // leave in place.
            const double plane = Setting(st, "TDR:Ch1:RefPlane");
            TRun run;
            TTdrWizard w(st, 0, dutDiffer, true, ViewOf(run));
            w.FormShow();
            for (int k = 0; k < 10 && w.Running(); ++k) {
                FillStep(st.Signal.YT(Ch1), c.Ch1At);
                FillStep(st.Signal.YT(snCh2), c.Ch2At);
                // The flat signal is written over a normal step, so Ch2 keeps its length and time
                // base and lacks only the step. Its level of 0.05 V is the zero level of the other
                // records.
                if (c.FlatCh2)
                    for (int i = 0; i < kPoints; ++i) st.Signal.YT(snCh2).SetReAbs(i, 0.05);
                w.MakeNextSignal();
            }
            EXPECT_TRUE(w.IsFailed()) << c.What;
            EXPECT_TRUE(run.Cancelled) << c.What;
            ASSERT_FALSE(dialogs->messages.empty()) << c.What;
            // Only a part of the text is compared: the message of the failed check, followed by
            // the common request to correct the problem.
            EXPECT_NE(dialogs->messages.back().find(c.Message), std::string::npos) << dialogs->messages.back();
            EXPECT_NE(dialogs->messages.back().find("Please correct the problem and click OK"), std::string::npos);
            w.Destroy(true);  // OK after a failure keeps nothing either
            EXPECT_DOUBLE_EQ(Setting(st, "TDR:Ch1:RefPlane"), plane) << c.What;
            EXPECT_FALSE(st.Signal.SignalSources.GetEnablity(snM1)) << c.What;
        });
    }
}

// A correction of Ch1 built by the procedure and applied by the math operation to the same step gives
// back the ideal step of the channel's correction time at its reference plane; with a paired device F2
// corrects F1 with Ch1's correction.
TEST(TdrWizardTest, TheCorrectionOfTheMeasuredStepGivesBackTheIdealStep) {
    WithStartedProgram([](TProgramState& st) {
        st.Root().Exec("TDR:Mode TDT");
        // The correction time of 1e-10 s is 10 points at the spacing of 1e-11 s. It is set before
        // the wizard runs, because the ideal step that the correction is built from depends on it.
        st.Signal.Tdr.Ch[0].CorrectTime->ChangeValueFromProgram(1e-10);
        TRun run;
        {
            TTdrWizard w(st, 0, dutSingle, false, ViewOf(run));
            w.FormShow();
            // Only Ch1 is fed, as a single device needs neither Ch2 nor F1.
            for (int k = 0; k < 200 && w.Running(); ++k) {
                FillStep(st.Signal.YT(Ch1), 3e-9);
                w.MakeNextSignal();
            }
            ASSERT_TRUE(w.IsFinished());
            EXPECT_EQ(w.Stage(), tdtnfFindRefTimeFine);
            w.Destroy(true);
        }
        FillStep(st.Signal.YT(Ch1), 3e-9);
        ASSERT_TRUE(CalcNormalizedTdrSignal(st, 0));
        const TSignalObj& f1 = st.Signal.YT(snF1);
        ASSERT_EQ(f1.KolPointsAbs(), kPoints);
        // F1 must take over the length and the spacing of its source exactly; the point-by-point
        // comparison below relies on that.
        EXPECT_EQ(f1.ArgNaTchkMain(), kDt);
        std::vector<double> ideal(kPoints);
        const double plane = Setting(st, "TDR:Ch1:RefPlane"), ampl = Setting(st, "TDR:Ch1:RefAmplTDT");
        // MakeIdealStep works in points, so the times are divided by the spacing: a rise of 10
        // points and a centre near 300. Its zero level is 0, since the correction also removes the
        // 0.05 V offset of the source.
        MakeIdealStep(ideal, 1e-10 / kDt, plane / kDt, ampl, 0);
        double worst = 0;
        for (int i = 6; i < kPoints - 6; ++i)
            worst = std::max(worst, std::fabs(f1.ReVAW()[static_cast<size_t>(i)] - ideal[static_cast<size_t>(i)]));
        // The largest deviation allowed is 0.2 % of the amplitude, about 0.6 mV for the step of
        // 0.3 V. Six points at each end are left out of the comparison.
        EXPECT_LT(worst, 0.002 * ampl);

        st.Root().Exec("TDR:DUT Differ");
        FillStep(st.Signal.YT(snF1), 3e-9);
        FillStep(st.Signal.YT(snCh2), 4e-9);
        ASSERT_TRUE(CalcNormalizedTdrSignal(st, 1));
        const TSignalObj& f2 = st.Signal.YT(snF2);
        // Point 500 is some 200 points after the step, so this compares the settled level and not
        // the edge.
        EXPECT_NEAR(f2.ReVAW()[500], ideal[500], 0.002 * ampl);
        // Without a correction of its length a source gives no result.
        st.Integrity.Tdr.Norm.Ch[0] = TTdrChannelCorrection{};
        EXPECT_FALSE(CalcNormalizedTdrSignal(st, 0));
    });
}

// The step is found, then lost while the fine stage averages: no crossing is no reference plane.
TEST(TdrWizardTest, AStepLostInTheFineStageFailsItAndWritesNoPlane) {
    WithStartedProgram([](TProgramState& st) {
        st.Root().Exec("TDR:Mode TDT");
        const double plane = Setting(st, "TDR:Ch1:RefPlane"), ampl = Setting(st, "TDR:Ch1:RefAmplTDT");
        TRun run;
        TTdrWizard w(st, 0, dutSingle, true, ViewOf(run));
        w.FormShow();
        // Three good acquisitions bring a single device through the first stage and straight into
        // the fine one, as it has no deskew passes. The assertion after the loop makes sure that
        // the step is lost in the intended stage.
        for (int k = 0; k < 3; ++k) {
            FillStep(st.Signal.YT(Ch1), 3e-9);
            w.MakeNextSignal();
        }
        ASSERT_EQ(w.Stage(), tdtnfFindRefTimeFine);
        for (int k = 0; k < 100 && w.Running(); ++k) {
            FillStep(st.Signal.YT(Ch1), 3e-9);
            // Each point is set back to the zero level after FillStep, which leaves a record with
            // a valid time base but no crossing.
            for (int i = 0; i < kPoints; ++i) st.Signal.YT(Ch1).SetReAbs(i, 0.05);
            w.MakeNextSignal();
        }
        EXPECT_TRUE(w.IsFailed());
        EXPECT_FALSE(w.IsFinished());
        EXPECT_TRUE(run.Cancelled);
        // The settings are compared before Destroy as well as after it: the failed stage itself
        // must not write them, so it isn't enough that Cancel would restore them.
        EXPECT_DOUBLE_EQ(Setting(st, "TDR:Ch1:RefPlane"), plane);
        EXPECT_DOUBLE_EQ(Setting(st, "TDR:Ch1:RefAmplTDT"), ampl);
        w.Destroy(false);
        EXPECT_DOUBLE_EQ(Setting(st, "TDR:Ch1:RefPlane"), plane);
    });
}

}  // namespace
}  // namespace zs
