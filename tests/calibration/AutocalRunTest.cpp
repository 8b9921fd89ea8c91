// The calibrations as the program runs them on the simulated instrument: what each end leaves in the
// calibration modules, the demo file and the report.
#include "calibration/AutocalRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "calibration/AdjustmentTree.h"
#include "calibration/AutocalSession.h"
#include "calibration/CalibrationPolicy.h"
#include "common/TextUtil.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/CalibrationFlash.h"
#include "program/StartedProgram.h"
#include "signal/TimeBaseSolver.h"
#include "signal/TimeBaser.h"

namespace zs {
namespace {

// Binary mode keeps the line ends as stored, so a comparison before and after a run is byte for
// byte. A file that cannot be opened gives an empty text.
std::string FileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A window that runs the calibration until its phase label begins with `letter`, then cancels it.
void CancelAtPhase(TProgramState& st, char letter) {
    // The letter is captured by value because the hook is called after this function has returned.
    st.Calibration.Hooks.RunAutocalWindow = [letter](TAutocalSession& s) {
        s.Begin();
        for (const test::TDeadline deadline; s.End() == TAutocalEnd::None && s.Pending() && !deadline.Passed();) {
            // The label is looked at before each step, so the cancel comes before the next step of
            // that phase is made. An empty label has no first character to compare.
            if (!s.Label().empty() && s.Label()[0] == letter) {
                s.Cancel();
                break;
            }
            s.Step();
        }
        // Covers a run that never reached the letter, ran out of steps or met the deadline: the
        // session must not go back to its caller without an end.
        if (s.End() == TAutocalEnd::None) s.Cancel();
        return s.End();
    };
}

// A remote client's change while the window runs is a step of its own: the run puts back only what it
// changed itself, and the client's value stays.
TEST(AutocalRun, AClientsChangeWhileTheWindowRunsStays) {
    WithStartedProgram([](TProgramState& st) {
        QuietDemoInputs(st);
        // Without headers a reply is the bare value, which is what the comparisons with "77 "
        // below rely on.
        st.Root().Exec("Header OFF", false);
        const std::string scale = st.Root().Exec("Ch1:Scale?", false);
        st.Calibration.Hooks.RunAutocalWindow = [&st](TAutocalSession& s) {
            s.Begin();
            const test::TDeadline deadline;
            for (int i = 0; s.End() == TAutocalEnd::None && s.Pending() && !deadline.Passed(); ++i) {
                // Five steps have been made by then, so the client's change falls between the
                // run's own changes and not before or after them.
                if (i == 5) {
                    EXPECT_EQ(st.Root().Exec("Acq:NAvg 77", false), "");
                }
                s.Step();
            }
            if (s.End() == TAutocalEnd::None) s.Cancel();
            return s.End();
        };
        // The result is not checked, because only the settings left behind matter to this test.
        StartChannelCalibration(st, arqProgram, false, true);
        EXPECT_FALSE(st.Calibration.CalibrationRunning);
        EXPECT_EQ(st.Root().Exec("Acq:NAvg?", false), "77 ");
        EXPECT_EQ(st.Root().Exec("Ch1:Scale?", false), scale) << "the run's own settings went back";
        // One undo must take back the client's value. If the run had left an undo step of its own
        // on top, that step would be undone instead and NAvg would still read 77.
        st.Root().Exec("*Undo", false);
        EXPECT_NE(st.Root().Exec("Acq:NAvg?", false), "77 ") << "the client's change is its own undo step";
    });
}

// A run stores nothing: its results are the module's working values. Asked for by the program (the
// self-calibration, the start-up) it leaves nothing to store; asked for from a panel or by a client, what it
// set is a change for the user or the client to store.
TEST(AutocalRun, AChannelCalibrationOfTheDemoCalibratesAndStoresNothing) {
    struct TCase {
        int Request;
        bool LeftToStore;
    };
    // Request 5 has no name here and is expected to behave as arqProgram does, leaving no change
    // to store.
    for (const TCase c : {TCase{arqProgram, false}, TCase{5, false}, TCase{arqControl, true}, TCase{arqRemote, true}}) {
        SCOPED_TRACE(c.Request);
        WithStartedProgram([&](TProgramState& st) {
            QuietDemoInputs(st);
            const int last = st.Core.Identity.ModelTables.MaxChannelIndex();
            // The demo file stands for the flash memory, so its text is kept here to show later
            // that the run did not write it.
            const std::string before = FileText(FlashDemoFilePath(st));
            ASSERT_TRUE(StartChannelCalibration(st, c.Request, false, true));
            TAutocalSimPlant& plant = *st.Calibration.DemoPlant;
            for (int ch = 0; ch <= last; ++ch)
                for (int b = 0; b < 3; ++b) {
                    // A channel without this band was not calibrated and still has its errors.
                    // With a mask of 0x03, for example, channel index 2 shifts to 0 and is
                    // skipped.
                    if (!((st.Core.Identity.ModelTables.ChannelsWithBandMask(b) >> ch) & 1)) continue;
                    SCOPED_TRACE(AutocalChannelWord(ch) + " " + AutocalBandWord(b));
                    // One fine gain step is a factor of about 1.0027, so 0.0035 allows a remaining
                    // error of a little more than one step.
                    EXPECT_NEAR(plant.EffectiveGain(ch, b), 1.0, 0.0035);
                    EXPECT_NEAR(plant.EffectiveOffsetGain(ch, b), 1.0, 0.0035);
                    EXPECT_LT(plant.BranchOffsetSpread(ch, b), 0.6);
                }
            // A reference still at 32 would mean that the run left the setting where it started.
            EXPECT_NE(GetFlashValue(st, camVertical, "Ch1:Full:AdcRef"), 32);
            EXPECT_EQ(FileText(FlashDemoFilePath(st)), before) << "the demo file is the flash memory: not written";
            EXPECT_EQ(FlashChange(st).GetChange(camVertical), c.LeftToStore);
            EXPECT_FALSE(FlashChange(st).GetChange(camTB) || FlashChange(st).GetChange(camCalibrator));
            EXPECT_EQ(AutocalSettingValue(st, kAutocalResultSetting), arcComplete);
            const std::string report = FileText(AutocalReportPath(st, akChannels));
            EXPECT_NE(report.find("Calibration COMPLETE!"), std::string::npos);
            EXPECT_NE(report.find("Result: complete"), std::string::npos);
            EXPECT_FALSE(st.Calibration.CalibrationRunning);
        });
    }
}

// While a run goes on, its own values are not changes (a close meanwhile asks nothing about them); a
// client's change meanwhile is one, and stays one after the run.
TEST(AutocalRun, ARunsOwnValuesAreNoChangesWhileItRunsButAClientsAre) {
    WithStartedProgram([](TProgramState& st) {
        QuietDemoInputs(st);
        bool sawOwnValues = false, changedMidRun = false, clientChange = false;
        st.Calibration.Hooks.RunAutocalWindow = [&](TAutocalSession& s) {
            // A copy, taken before Begin, so that the first difference from it shows that the run
            // has written a value of its own.
            const auto held = st.Instrument.Flash.Values[camVertical];
            s.Begin();
            for (const test::TDeadline deadline; s.End() == TAutocalEnd::None && s.Pending() && !deadline.Passed();) {
                if (!sawOwnValues && st.Instrument.Flash.Values[camVertical] != held) {
                    sawOwnValues = true;
                    // The order counts: the change state of all modules is read before the
                    // client's command, which would otherwise make it true by itself.
                    changedMidRun = FlashChange(st).GetChange(camAll);
                    EXPECT_EQ(st.Root().Exec("Flash:Calibrat:OutCal1V 59008", true), "");
                    // The client writes to the calibrator module, which the channel run does not
                    // touch, so the two sources of change can be told apart by module.
                    clientChange = FlashChange(st).GetChange(camCalibrator);
                }
                s.Step();
            }
            if (s.End() == TAutocalEnd::None) s.Cancel();
            return s.End();
        };
        ASSERT_TRUE(StartChannelCalibration(st, arqProgram, false, true));
        // Without this the next check would prove nothing, since changedMidRun starts as false and
        // is set only once the run's own values were seen.
        ASSERT_TRUE(sawOwnValues);
        EXPECT_FALSE(changedMidRun);
        EXPECT_TRUE(clientChange);
        EXPECT_TRUE(FlashChange(st).GetChange(camCalibrator));
        EXPECT_FALSE(FlashChange(st).GetChange(camVertical));
    });
}

// The simulated calibration sees what the simulated source puts on the inputs: a remote run with a
// signal on any of them calibrates nothing and fails, naming the channel.
TEST(AutocalRun, ARemoteRunWithASignalOnTheInputsCalibratesNothing) {
    // The number of the last channel depends on the model, so such a case holds only the ends of
    // its lines, while the Ch1 cases hold whole commands.
    struct TCase {
        bool LastChannel;  // else Ch1
        std::vector<std::string> Signal;
    };
    const TCase cases[] = {
        {false, {"GSS:Ch1:Generator A", "GSS:Ch1:Output Sinewave", "GSS:A:Vert:Ch1:Amplitude 0.2"}},
        {false,
         {"GSS:Ch1:Generator A", "GSS:Ch1:Output Sinewave", "GSS:A:Vert:Ch1:Amplitude 0.001",
          "GSS:A:Vert:Ch1:Offset 0.1"}},  // a level alone
        {true, {"Generator B", "Output Clock"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Signal.back());
        WithStartedProgram([&](TProgramState& st) {
            QuietDemoInputs(st);
            const std::string ch =
                "Ch" + std::to_string(c.LastChannel ? st.Core.Identity.ModelTables.MaxChannelIndex() + 1 : 1);
            // For a model whose last index is 3, "Generator B" becomes "GSS:Ch4:Generator B"; the
            // Ch1 lines go out as they are.
            for (const std::string& line : c.Signal) Remote(st, c.LastChannel ? "GSS:" + ch + ":" + line : line);
            // Copied after the signal is set up, so that a difference can come only from the run
            // itself.
            const auto before = st.Instrument.Flash.Values[camVertical];
            EXPECT_FALSE(StartChannelCalibration(st, arqRemote, false, true));
            EXPECT_EQ(st.Instrument.Flash.Values[camVertical], before);
            EXPECT_EQ(AutocalSettingValue(st, kAutocalResultSetting), arcFailed);
            const std::string report = FileText(AutocalReportPath(st, akChannels));
            EXPECT_NE(report.find("a signal on the inputs (" + ch + ")"), std::string::npos) << report;
        });
    }
}

// The full run writes its time table into the instrument's working copy and leaves the module changed, for
// the closing question to decide; a short run after it (the phase known) leaves nothing to store.
TEST(AutocalRun, ATimebaseCalibrationWritesItsTimeTableAndStoresNothing) {
    WithStartedProgram([](TProgramState& st) {
        QuietDemoInputs(st);
        TAutocalSimPlant& plant = *st.Calibration.DemoPlant;
        const std::string before = FileText(FlashDemoFilePath(st));
        ASSERT_TRUE(StartTimebaseCalibration(st, arqProgram, false, true));
        const std::vector<double>& t = st.Instrument.Flash.FineTimeTable;
        ASSERT_EQ(t.size(), 35u);
        for (size_t i = 0; i < t.size(); ++i) {
            // The measuring width grows with the sample period: period / 25 exceeds the floor of
            // 0.5 ns from 12.5 ns upwards. The next line adds 1/512 of the delay for the rounding
            // of the stored table.
            const double width = std::max(5e-10, RealTimeSamplePeriodOfIndex(static_cast<int>(i)) / 25);
            EXPECT_NEAR(t[i], plant.DelayError[i], width + std::fabs(plant.DelayError[i]) / 512) << i;
        }
        EXPECT_TRUE(FlashChange(st).GetChange(camTB));
        EXPECT_FALSE(FlashChange(st).GetChange(camVertical) || FlashChange(st).GetChange(camCalibrator));
        EXPECT_EQ(FileText(FlashDemoFilePath(st)), before);
        EXPECT_NEAR(GetFlashValue(st, camTB, "DacPhasing"), plant.IdealPhasingDac(), 2048);
        // The run suppresses the time corrections while it measures; if that stayed on, later
        // acquisitions would go uncorrected.
        EXPECT_FALSE(st.Calibration.TimeCorrectionsSuppressed);

        // The third argument asks for the short run, which needs the phase that the full run above
        // has just found.
        ASSERT_TRUE(StartTimebaseCalibration(st, arqProgram, true, true));
        EXPECT_NE(FileText(AutocalReportPath(st, akTimebase)).find("setted at"), std::string::npos)
            << "the short run set the phase";
        // This covers all modules, including camTB, which the full run had left changed a few
        // lines above.
        EXPECT_FALSE(FlashChange(st).GetChange(camAll));
        EXPECT_EQ(FileText(FlashDemoFilePath(st)), before);
    });
}

TEST(AutocalRun, ATimeTableAnswerThatDiffersEndsTheWriteAndKeepsTheOldTable) {
    WithStartedProgram([](TProgramState& st) {
        QuietDemoInputs(st);
        // Two entries are enough to tell the old table from a newly measured one, which would have
        // 35.
        st.Instrument.Flash.FineTimeTable = {1e-11, 2e-11};
        st.Calibration.DemoPlant->FineTimeAnswerFault = 5;
        test::FakeDialogs* dialogs = static_cast<test::FakeDialogs*>(st.Env().Dialogs);
        // Messages shown before the run are counted out, so that the one examined below must come
        // from the failed write.
        const size_t messages = dialogs->messages.size();
        EXPECT_FALSE(StartTimebaseCalibration(st, arqProgram, false, true));
        ASSERT_GT(dialogs->messages.size(), messages);
        EXPECT_NE(dialogs->messages.back().find("entry 5"), std::string::npos) << dialogs->messages.back();
        EXPECT_NE(st.Instrument.Flash.FineTimeTable.size(), 35u);
    });
}

TEST(AutocalRun, CancelAtEveryPhaseLeavesTheModulesAsTheyWere) {
    struct TCase {
        int Kind;
        const char* Letters;
    };
    // Each letter is the first character of a phase label at which the run is cancelled, and each
    // gets a newly started program, so no cancel builds on the state another left.
    for (const TCase& c : {TCase{akChannels, "ABCDEF"}, TCase{akTimebase, "ABCF"}}) {
        for (const char* l = c.Letters; *l; ++l) {
            SCOPED_TRACE(std::string(1, *l) + (c.Kind == akChannels ? " channels" : " timebase"));
            WithStartedProgram([&](TProgramState& st) {
                QuietDemoInputs(st);
                st.Instrument.Flash.FineTimeTable = {3e-11};
                // Both module maps are copied before the run, because the run changes the
                // originals while it works and has to put the values back.
                const auto vertical = st.Instrument.Flash.Values[camVertical];
                const auto tb = st.Instrument.Flash.Values[camTB];
                CancelAtPhase(st, *l);
                const bool ok = c.Kind == akChannels ? StartChannelCalibration(st, arqProgram, false, true)
                                                     : StartTimebaseCalibration(st, arqProgram, false, true);
                EXPECT_FALSE(ok);
                // One entry was set above; a table of 35 would mean that a cancelled run had still
                // delivered its result.
                EXPECT_EQ(st.Instrument.Flash.FineTimeTable.size() == 35, false);
                for (const auto& [k, v] : vertical) EXPECT_EQ(GetFlashValue(st, camVertical, k), v) << k;
                for (const auto& [k, v] : tb) EXPECT_EQ(GetFlashValue(st, camTB, k), v) << k;
                EXPECT_FALSE(st.Calibration.CalibrationRunning);
                // A cancel can come while the corrections are off for measuring, so this exit has
                // to turn them on again as a completed run does.
                EXPECT_FALSE(st.Calibration.TimeCorrectionsSuppressed);
            });
        }
    }
}

TEST(AutocalRun, TheConverterCoefficientsComeBackOnAnyEndButOk) {
    // The 'a' is no phase letter: it selects the dead branch, and then the hook of the started
    // program stays in place and the run fails by itself.
    for (char letter : {'C', 'a'}) {  // a cancelled run, and one that fails on a dead branch
        WithStartedProgram([&](TProgramState& st) {
            QuietDemoInputs(st);
            // Values other than zero, with different signs, so that a run that merely cleared the
            // coefficients would not pass as one that restored them.
            SetFlashValue(st, camVertical, "Ch1:Full:Brnch3:Gain", 7);
            SetFlashValue(st, camVertical, "Ch1:Full:Brnch3:Offset", -5);
            if (letter == 'a')
                st.Calibration.DemoPlant->DeadBranch = true;
            else
                CancelAtPhase(st, letter);
            EXPECT_FALSE(StartAdcCalibration(st, 0, 0, false, true, aadcmFull));
            EXPECT_EQ(GetFlashValue(st, camVertical, "Ch1:Full:Brnch3:Gain"), 7);
            EXPECT_EQ(GetFlashValue(st, camVertical, "Ch1:Full:Brnch3:Offset"), -5);
        });
    }
}

TEST(AutocalRun, TheConverterCalibrationSetsTheBranchCoefficients) {
    WithStartedProgram([](TProgramState& st) {
        QuietDemoInputs(st);
        ASSERT_TRUE(StartAdcCalibration(st, 0, 0, false, true, aadcmFull)) << FileText(AutocalReportPath(st, akAdc));
        // The gain coefficient counts in steps of 1/8192, so the branches may differ by no more
        // than one and a half steps after the run.
        EXPECT_LT(st.Calibration.DemoPlant->BranchGainSpread(0, 0), 1.5 / 8192);
        EXPECT_LT(st.Calibration.DemoPlant->BranchOffsetSpread(0, 0), 0.6);
    });
}

TEST(AutocalRun, TheRealTimeCorrectionUsesOnlyTheEntriesOfTheTable) {
    WithStartedProgram([](TProgramState& st) {
        st.Instrument.Flash.FineTimeTable = {1e-11, 2e-11, 3e-11};
        // Index 2 is the last of the three entries. The correction is the entry with its sign
        // turned, as the table holds the delay error and the correction takes it away.
        SetTimeBaseExact(st, smsRealTime, 500, RealTimeSamplePeriodOfIndex(2));
        UpdateRealTimeTimeCorrection(st);
        EXPECT_DOUBLE_EQ(st.Calibration.RealTimeCorrection, -3e-11);
        // Index 5 lies past the end of the table, so the correction must fall back to 0 and not
        // keep the value of the previous timebase.
        SetTimeBaseExact(st, smsRealTime, 500, RealTimeSamplePeriodOfIndex(5));
        UpdateRealTimeTimeCorrection(st);
        EXPECT_EQ(st.Calibration.RealTimeCorrection, 0);
        st.Calibration.TimeCorrectionsSuppressed = true;
        EXPECT_EQ(GetChannelTimeCorrection(st, 0), 0);
    });
}

TEST(AutocalRun, TheReminderRunsWhatTheUserChose) {
    // The choices in order: 0 runs both calibrations, 1 the channels alone, 2 the timebase alone,
    // and 3 neither.
    for (int choice : {0, 1, 2, 3}) {
        WithStartedProgram([&](TProgramState& st) {
            auto* dialogs = static_cast<test::FakeDialogs*>(st.Env().Dialogs);
            dialogs->answers = {choice};
            RunAutoCalibration(st, 6, false);
            ASSERT_FALSE(dialogs->questions.empty());
            EXPECT_NE(dialogs->questions[0].find("Temperature changed by"), std::string::npos);
            EXPECT_NE(dialogs->questions[0].find("Please remove all input connections"), std::string::npos);
            // A report exists only if its calibration ran, so the files tell which runs were
            // started. This needs a program that begins without reports from the choice before.
            const bool channels = std::ifstream(AutocalReportPath(st, akChannels)).good();
            const bool timebase = std::ifstream(AutocalReportPath(st, akTimebase)).good();
            EXPECT_EQ(channels, choice == 0 || choice == 1) << choice;
            EXPECT_EQ(timebase, choice == 0 || choice == 2) << choice;
        });
    }
}

// The channel and timebase runs start from a remote client; the converter's is a hidden command of the
// adjustment menu ("Shadow:"), which a remote client cannot reach, and is started from its menu.
TEST(AutocalRun, EachStartCommandRunsItsCalibrationToItsEndAndTheResultAnswersIt) {
    struct TCase {
        const char* Command;  // a remote line, or a menu item of "Shadow:ADCCal"
        int Kind;
        bool SignalOnInputs;
        const char* Result;  // "FLASH:Calibr:AutocalResult?" afterwards
        const char* Report;
    };
    const TCase cases[] = {
        {"Flash:Vertical:Autocal:Start", akChannels, false, "1", "Result: complete"},
        {"Flash:Vertical:Autocal:Start", akChannels, true, "-1", "Result: failed (a signal on the inputs (Ch1))"},
        {"Flash:TB:Calibr:Autocal", akTimebase, false, "1", "Result: complete"},
        {"ZeroCalibr", akAdc, false, "1", "Result: complete"},
        {"FullCalibr", akAdc, true, "-1", "Result: failed (a signal on the input of Ch1)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + (c.SignalOnInputs ? " with a signal" : ""));
        WithStartedProgram([&](TProgramState& st) {
            RemoteReply(st, "Header OFF");
            QuietDemoInputs(st);
            // A 0.2 V sine of generator A on Ch1.
            if (c.SignalOnInputs)
                for (const char* line :
                     {"GSS:Ch1:Generator A", "GSS:Ch1:Output Sinewave", "GSS:A:Vert:Ch1:Amplitude 0.2"})
                    Remote(st, line);
            if (c.Kind == akAdc) {
                // The cast gives null both for a missing setting and for one of another kind, and
                // the assertion below stops before the menu is used.
                auto* m = dynamic_cast<TMainCommandAppleHandler*>(FindSetting(&st.Env(), "Shadow:ADCCal"));
                ASSERT_NE(m, nullptr);
                const auto& items = m->MenuItems();
                // The menu reports a choice by position, so the index is looked up from the item's
                // text and follows a change in the menu's order. The text must match an item
                // exactly.
                const int item = static_cast<int>(std::find(items.begin(), items.end(), c.Command) - items.begin());
                m->ReportButtonOrMenuEventsFromSwitcher(item);
            } else {
                // The result is asked for directly afterwards without waiting, so the run has to
                // be over by the time the command has been answered.
                EXPECT_EQ(RemoteReply(st, c.Command), "");
            }
            // The answer without the blanks of its number field.
            EXPECT_EQ(TrimBlanks(RemoteReply(st, "FLASH:Calibr:AutocalResult?")), c.Result);
            const std::string report = FileText(AutocalReportPath(st, c.Kind));
            EXPECT_NE(report.find(c.Report), std::string::npos) << report;
            EXPECT_FALSE(st.Calibration.CalibrationRunning);
        });
    }
}

TEST(AutocalRun, ARemoteClientCannotStartTheConverterCalibration) {
    WithStartedProgram([](TProgramState& st) {
        EXPECT_EQ(RemoteReply(st, "Shadow:ADCCal FullCalibr"), "ERROR");
        // The error reply alone would not show that nothing ran; the absent report does.
        EXPECT_FALSE(std::ifstream(AutocalReportPath(st, akAdc)).good());
    });
}

}  // namespace
}  // namespace zs
