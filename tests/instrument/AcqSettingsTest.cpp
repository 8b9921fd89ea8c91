// The Acq:* settings: the engine's mirror follows every change (undo included), the mode rules, the
// high-resolution window, the segment settings with their bounds, the autosave name and its dialog.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/SaveRecall.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "instrument/AcqEngineFixture.h"
#include "instrument/AcqSettings.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/TimeBaseSolver.h"
#include "signal/TimeBaser.h"

namespace zs::test {
namespace {

// The tests change a setting through a command or a handler and then look at both sides: v() is
// the engine's copy of the values, h() the handlers that own the limits and the enabled state. The
// copy is const here, so a test cannot bypass the handlers by writing to it.
class AcqSettingsTest : public AcqEngineFixture {
protected:
    const TAcqSettingsValues& v() { return acq().Settings; }
    TAcqSettingsHandlers& h() { return acq().Handlers; }
};

TEST_F(AcqSettingsTest, MirrorFollowsChangesAndUndo) {
    EXPECT_EQ(v().Mode, TAcqMode::Sample);
    EXPECT_EQ(v().NAcq, 32);
    EXPECT_DOUBLE_EQ(v().HiResBits, 13.5);
    exec("Acq:Mode Average");
    exec("Acq:NAvg 64");
    exec("Acq:NEnv 100");
    exec("Acq:HiResBits 15");
    exec("Acq:HiResChs Ch2,Ch4");
    exec("Acq:RunUntil NAcq");
    exec("Acq:NAcq 7");
    exec("Acq:Action Beep");
    exec("Acq:Segment:NSegments 3");
    EXPECT_EQ(v().Mode, TAcqMode::Average);
    EXPECT_EQ(v().NAvg, 64);
    EXPECT_EQ(v().NEnv, 100);
    EXPECT_DOUBLE_EQ(v().HiResBits, 15);
    // Bit 0 is Ch1, so Ch2 and Ch4 set bits 1 and 3.
    EXPECT_EQ(v().HiResChannels, 0b1010);
    EXPECT_TRUE(v().RunUntilNAcq);
    EXPECT_EQ(v().NAcq, 7);
    EXPECT_TRUE(v().ActionBeep);
    EXPECT_FALSE(v().ActionSave);
    EXPECT_EQ(v().NSegments, 3);
    // Nine commands were given. Thirty replays leave room for commands that record more than one
    // step, and those past the start of the history must do no harm.
    for (int i = 0; i < 30; ++i) undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(v().Mode, TAcqMode::Sample);
    EXPECT_EQ(v().NAvg, 2);
    EXPECT_EQ(v().HiResChannels, 0x0F);
    EXPECT_FALSE(v().RunUntilNAcq);
    EXPECT_EQ(v().NSegments, 1);
}

// A count out of range is moved to the nearest limit and not refused: 0 becomes 1, 70000 becomes
// 65535, 1 becomes 2 and 9000 becomes 8192.
TEST_F(AcqSettingsTest, RangesOfTheCounts) {
    headerOff();
    exec("Acq:NAcq 0");
    EXPECT_EQ(v().NAcq, 1);
    exec("Acq:NAcq 70000");
    EXPECT_EQ(v().NAcq, 65535);
    exec("Acq:NAvg 1");
    EXPECT_EQ(v().NAvg, 2);
    exec("Acq:NEnv 9000");
    EXPECT_EQ(v().NEnv, 8192);
}

// Each half bit above 12 doubles the window, so it holds 2 to the power 2 * (bits - 12) points:
// 12.5 bits give 2, 13.5 give 8 and 16 give 256.
TEST_F(AcqSettingsTest, HighResolutionWindowAndChannels) {
    struct Case {
        double Bits;
        int Points;
    };
    for (const Case& c : {Case{12.5, 2}, Case{13, 4}, Case{13.5, 8}, Case{14, 16}, Case{16, 256}}) {
        exec("Acq:HiResBits " + std::to_string(c.Bits));
        EXPECT_EQ(HiResWindowPoints(state), c.Points) << c.Bits;
    }
    exec("Acq:HiResChs Ch1,Ch3");
    EXPECT_FALSE(IsHiResChannel(state, 0));  // not in HighRes mode
    exec("Acq:Mode HighRes");
    EXPECT_TRUE(IsHiResChannel(state, 0));
    EXPECT_FALSE(IsHiResChannel(state, 1));
    // The kind of buffer is picked here, channel by channel, from the mode and the channel mask. A
    // changed mode reaches the buffers through this call.
    PrepareInputBuffers(state);
    EXPECT_TRUE(acq().InputBuffers.Slot(0)->IsHiRes());
    EXPECT_FALSE(acq().InputBuffers.Slot(1)->IsHiRes());
    // Back to Sample: fresh simple buffers at the next cycle.
    exec("Acq:Mode Sample");
    PrepareInputBuffers(state);
    EXPECT_FALSE(acq().InputBuffers.Slot(0)->IsHiRes());
    // A two-channel model: Ch3 and Ch4 are out of the mask.
    UseModel(tou_H5802L_05);
    exec("Acq:HiResChs Ch1,Ch2,Ch3,Ch4");
    RefreshAcqHandlers(state);
    EXPECT_EQ(HiResChannelMask(state), 0b0011);
}

TEST_F(AcqSettingsTest, HighResolutionTextInTheChannelZones) {
    std::vector<std::string> texts;
    // Channels arrive counted from 0 and are noted from 1, so "2:" means that the text of Ch2 was
    // cleared.
    state.Signal.AcqHooks->Display.SetChannelTopText = [&](int ch, int, const std::string& t) {
        texts.push_back(std::to_string(ch + 1) + ":" + t);
    };
    exec("Acq:HiResChs Ch2");
    exec("Acq:Mode HighRes");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "2:13.5bits");
    exec("Acq:Mode Sample");
    EXPECT_EQ(texts.back(), "2:");
}

// The second argument sets how much is ruled out: 0 nothing, 1 HighRes but not Average, 2 Average
// too. A mode that is ruled out while active falls back to Sample. Each step first returns to 0,
// so that the next mode can be chosen at all.
TEST_F(AcqSettingsTest, SamplingModeDisablesModesItCannotDo) {
    exec("Acq:Mode Average");
    DisableAcqModesForSampling(state, 2);
    EXPECT_EQ(v().Mode, TAcqMode::Sample);
    DisableAcqModesForSampling(state, 0);
    exec("Acq:Mode HighRes");
    DisableAcqModesForSampling(state, 1);
    EXPECT_EQ(v().Mode, TAcqMode::Sample);
    DisableAcqModesForSampling(state, 0);
    exec("Acq:Mode Average");
    DisableAcqModesForSampling(state, 1);
    EXPECT_EQ(v().Mode, TAcqMode::Average);
    // Segmented counts as Sample for this rule, so it stays.
    DisableAcqModesForSampling(state, 0);
    const std::string r = exec("Acq:Mode Segmented");
    EXPECT_EQ(v().Mode, TAcqMode::Segmented) << r;
    DisableAcqModesForSampling(state, 1);
    EXPECT_EQ(v().Mode, TAcqMode::Segmented);
}

// A count is enabled just when the chosen mode or stop condition uses it: NAvg for Average, NEnv
// for EnvMax, NAcq for running until NAcq. PeakDetect goes further and hides NAvg, showing
// PkInterval.
TEST_F(AcqSettingsTest, ModeEnablesItsCounts) {
    exec("Acq:Mode Average");
    EXPECT_FALSE(h().NAvg->Disabled());
    EXPECT_TRUE(h().NEnv->Disabled());
    exec("Acq:Mode EnvMax");
    EXPECT_TRUE(h().NAvg->Disabled());
    EXPECT_FALSE(h().NEnv->Disabled());
    exec("Acq:Mode PeakDetect");
    EXPECT_TRUE(h().NAvg->Invisible());
    EXPECT_FALSE(h().PkInterval->Invisible());
    exec("Acq:RunUntil StopBtn");
    EXPECT_TRUE(h().NAcq->Disabled());
    exec("Acq:RunUntil NAcq");
    EXPECT_FALSE(h().NAcq->Disabled());
}

TEST_F(AcqSettingsTest, NEnvFromSixThousandIsShownContinuously) {
    // 6000 is the first value shown as the word, and 5999 still appears without it.
    exec("Acq:NEnv 6000");
    EXPECT_EQ(h().NEnv->GetStringOfResult(false).find("Continuously") != std::string::npos, true);
    exec("Acq:NEnv 5999");
    EXPECT_EQ(h().NEnv->GetStringOfResult(false).find("Continuously"), std::string::npos);
}

// Every segment lies in the one signal object: the count times the points of an acquisition never
// exceeds its capacity, however the record length and the count are set.
TEST_F(AcqSettingsTest, SegmentCountNeverOverflowsTheSignalObject) {
    SetSamplingModeSelector(state, smsRealTime);
    // Reads the current count and record length at each call, so the same check holds after either
    // has changed.
    auto fits = [&] { return v().NSegments * AcqModePointCount(state, true) <= kSignalCapacity; };
    exec("Acq:Segment:NSegments 1024");
    EXPECT_TRUE(fits());
    // The count was accepted for a shorter record, so lengthening the record has to pull it down.
    // It must land on the new maximum itself, not merely somewhere below it.
    SetRecordLength(state, 50000);
    ASSERT_EQ(GetRecLen(state), 50000);
    EXPECT_TRUE(fits()) << v().NSegments;
    EXPECT_EQ(v().NSegments, h().MaxSegments);
    exec("Acq:Segment:NSegments 1000");
    EXPECT_TRUE(fits()) << v().NSegments;
    EXPECT_GE(h().MaxSegments, 1);
    headerOff();
    EXPECT_EQ(exec("Acq:Segment:MaxNSeg?"), std::to_string(h().MaxSegments));
    // A shorter record needs less room per segment, so the maximum has to rise again and not stay
    // at its lowest value.
    SetRecordLength(state, 500);
    EXPECT_GT(h().MaxSegments, 100);
}

// Commands and handlers count segments from 1, the getters and setters of the program from 0.
// LastSegm 3 therefore reads as 2 and drags FirstSegm down from 5, while FirstSegm 8 pushes the
// last one up to 7.
TEST_F(AcqSettingsTest, SegmentBoundsFollowEachOther) {
    exec("Acq:Segment:FirstSegm 5");
    exec("Acq:Segment:LastSegm 3");  // from a client: FirstSegm follows
    EXPECT_EQ(GetFirstSegment(state), 2);
    EXPECT_EQ(GetLastSegment(state), 2);
    exec("Acq:Segment:FirstSegm 8");
    EXPECT_EQ(GetLastSegment(state), 7);
    SetSelectedSegment(state, 0);
    EXPECT_EQ(h().SelectedSeg->GetValueForProgram(), 1);
    // With 4 segments acquired the highest index is 3, so both bounds, which stood at 7, have to
    // come down.
    SetAcquiredSegmentCount(state, 4);
    EXPECT_LE(GetLastSegment(state), 3);
    EXPECT_LE(GetFirstSegment(state), 3);
}

// ViewMode needs the Segmented mode. SelectedSeg depends on the view as well: Overlay singles out
// no segment and disables it, OverSel enables it.
TEST_F(AcqSettingsTest, SegmentSettingsEnabledOnlyForSegmentedRealTime) {
    SetSamplingModeSelector(state, smsRealTime);
    exec("Acq:Mode Sample");
    EXPECT_TRUE(h().ViewMode->Disabled());
    exec("Acq:Mode Segmented");
    EXPECT_FALSE(h().ViewMode->Disabled());
    exec("Acq:Segment:ViewMode Overlay");
    EXPECT_TRUE(h().SelectedSeg->Disabled());
    exec("Acq:Segment:ViewMode OverSel");
    EXPECT_FALSE(h().SelectedSeg->Disabled());
}

// The base is the folder plus the name, without an extension. The query adds an asterisk and the
// extension of the current format, so a change of format alters the reply but not the base.
TEST_F(AcqSettingsTest, FileNameStaysInsideTheProgramsFolders) {
    headerOff();
    exec("Acq:FileName run1");
    const std::string folder = state.Core.Folders[WaveformFilesFolder];
    EXPECT_EQ(AcqFileNameBase(state), folder + "run1");
    EXPECT_EQ(exec("Acq:FileName?"), folder + "run1*.wfm");
    exec("Acq:FileFormat YOnly");
    EXPECT_EQ(exec("Acq:FileName?"), folder + "run1*.txty");
    exec("Header ON");
    EXPECT_EQ(exec("Acq:FileName?"), "ACQ:FILENAME " + folder + "run1*.txty") << "the path once, then a blank";
    headerOff();
    // An absolute path, a climb to the parent folder and a drive letter are all refused with an
    // exception, and the base set before must survive each refusal.
    for (const char* bad : {"/etc/x", "../x", "C:/x"}) {
        EXPECT_THROW(exec(std::string("Acq:FileName ") + bad), std::runtime_error) << bad;
        EXPECT_EQ(AcqFileNameBase(state), folder + "run1") << bad;
    }
}

// Setting a name forces the extension to the one of Acq:FileFormat: whatever the name ends with goes, and
// the saves append the format's own.
TEST_F(AcqSettingsTest, FileNameTakesTheExtensionOfTheFileFormat) {
    headerOff();
    const std::string folder = state.Core.Folders[WaveformFilesFolder];
    // Whatever follows the last dot goes, known extension or not: "run.v2" under Binary leaves the
    // base "run" and is reported as "run*.wfm".
    const struct {
        const char* Format;
        const char* Name;
        const char* Base;  // below the waveform folder
        const char* Ext;
    } cases[] = {
        {"YOnly", "y.txt", "y", ".txty"},
        {"YOnly", "y.txty", "y", ".txty"},
        {"YOnly", "y.wfm", "y", ".txty"},
        {"Binary", "y.txt", "y", ".wfm"},
        {"Binary", "run.v2", "run", ".wfm"},
        {"Verbose", "y.TXT", "y", ".txt"},
        {"Binary", "plain", "plain", ".wfm"},
        {"Binary", ".hidden", ".hidden", ".wfm"},   // a name that is all extension keeps it
        {"Verbose", "sub/y.wfm", "sub/y", ".txt"},  // last: its folder becomes the save folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " " + c.Name);
        exec(std::string("Acq:FileFormat ") + c.Format);
        exec(std::string("Acq:FileName ") + c.Name);
        EXPECT_EQ(AcqFileNameBase(state), folder + c.Base);
        const std::string reply = exec("Acq:FileName?");
        EXPECT_EQ(reply, folder + c.Base + "*" + c.Ext);
        // The reply sent back names the same base.
        exec("Acq:FileName " + reply);
        EXPECT_EQ(AcqFileNameBase(state), folder + c.Base);
    }
}

TEST_F(AcqSettingsTest, NoBaseYetIsNonameInTheSaveFolder) {
    EXPECT_EQ(AcqFileNameBase(state), state.Core.Folders[WaveformFilesFolder] + "Noname");
}

TEST_F(AcqSettingsTest, TickingSaveAndCancellingTheDialogLeavesSaveUnticked) {
    int dialogs = 0;
    // Returning false is how the dialog reports that the user cancelled.
    state.Core.SaveRecall.Hooks.RunSaveDialog = [&](const TFileDialogSpec&, std::string&, int&) {
        ++dialogs;
        return false;
    };
    h().Action->SetValueOfCheckBoxVarFromSwither(1, true, wchswLeftBtn);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(v().ActionSave);
    // Save is bit 1 of the action value, so both the mirror and the handler must have dropped the
    // tick.
    EXPECT_EQ(h().Action->GetValueForProgram() & 2u, 0u);
}

TEST_F(AcqSettingsTest, TickingSaveAndChoosingAFileSetsFormatAndBase) {
    state.Core.SaveRecall.Hooks.RunSaveDialog = [&](const TFileDialogSpec& spec, std::string& path, int& index) {
        // The path is built on the folder the dialog was given, and its extension must not end up
        // in the base.
        path = spec.Folder + "chosen.txt";
        index = 2;  // 1-based: Verbose
        return true;
    };
    h().Action->SetValueOfCheckBoxVarFromSwither(1, true, wchswLeftBtn);
    EXPECT_TRUE(v().ActionSave);
    // The dialog counts formats from 1 and the setting from 0, so index 2 is stored as 1.
    EXPECT_EQ(AcqFileFormat(state), 1);
    EXPECT_NE(AcqFileNameBase(state).find("chosen"), std::string::npos);
    EXPECT_EQ(AcqFileNameBase(state).find(".txt"), std::string::npos);
}

TEST_F(AcqSettingsTest, OverfullInputBufferTellsInAHint) {
    PrepareInputBuffers(state);
    TInputSignalBuff* b = acq().InputBuffers.Slot(0);
    b->StartNewAcq();
    // The loop puts one sample more than the buffer holds. Only that last one is too many, hence
    // exactly one hint.
    for (int i = 0; i <= TInputSignalBuff::kCapacity; ++i) b->PutNextChPoint(9);
    ASSERT_EQ(state.Core.Hints.Count(), 1u);
    EXPECT_EQ(state.Core.Hints.Text(0), "PutNextChPoint : x = 250041");
}

// In random sampling one acquisition supplies every fourth point of the record, so 1000 points
// need 1000 / 4 = 250. In real time the record is taken whole.
TEST_F(AcqSettingsTest, PointCountDividesByTheInterleaveStep) {
    ASSERT_TRUE(SetTimeBaseExact(state, smsRandom, 1000, 0.5e-9));
    ASSERT_EQ(RandomEtInterleaveStep(state), 4);
    EXPECT_DOUBLE_EQ(AcqModePointCount(state, false), 250);
    SetSamplingModeSelector(state, smsRealTime);
    EXPECT_DOUBLE_EQ(AcqModePointCount(state, false), GetRecLen(state));
}

}  // namespace
}  // namespace zs::test
