// The refreshes the settings and the acquisition ask of other modules' controls, in the started program:
// a bound control shows the value that follows from the change, the first acquisition after a channel's
// position change refreshes the level editors, a scale change restarts a colour-grade source's counts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "analysis/ScreenDrags.h"
#include "analysis/histogram/HistState.h"
#include "core/ModelTable.h"
#include "display/DisplayServices.h"
#include "display/DisplayState.h"
#include "display/ScopeCRT.h"
#include "display/TotalSignalLayer.h"
#include "framework/EditApplHandler.h"
#include "instrument/AcqCycle.h"
#include "signal/ChannelSettings.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"

namespace zs {
namespace {

// A control bound to a setting that remembers the text it was given at each refresh.
class TShownText {
public:
    explicit TShownText(TAppleHandler* h) : FH(h) {
        EXPECT_NE(h, nullptr);
        if (FH) FH->RegisterSwitcher([this](void*) { Shown.push_back(Text()); }, this);
    }
    TShownText(TProgramState& st, const std::string& mnemonic)
        : TShownText(st.Root().FindHandlerOfFullMnemonic(mnemonic)) {}
    ~TShownText() {
        if (FH) FH->UnRegisterSwitcher(this);
    }
    std::string Text() const {
        auto* e = dynamic_cast<TProtoEditApplHandler*>(FH);
        return e ? e->GetStringOfResult(false) : std::string();
    }
    std::vector<std::string> Shown;

private:
    TAppleHandler* FH;
};

// The demo starts on a one-channel model; Ch2 takes part on a four-channel one.
void UseFourChannelModel(TProgramState& st) {
    st.Core.Identity.ModelCode = 3;
    SetModelTables(st);
    ConfigureForChannelCount(st);
}

TEST(ControlRefreshTest, TheFirstAcquisitionAfterAPositionChangeRefreshesTheLevelEditors) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Acquire(st, 1);
        // The levels are stored in screen quanta and shown in volts around the channel's position.
        TShownText base(st, "Meas:Ch1:Base"), histTop(st, "Hist:WVert:Top"), markY(st, "Mark:M1:YPos");
        const std::string baseBefore = base.Text(), topBefore = histTop.Text(), markBefore = markY.Text();
        Remote(st, "Ch1:Position 2");
        Acquire(st, 1);
        ASSERT_FALSE(base.Shown.empty()) << "the measurement level's editor kept its old text";
        ASSERT_FALSE(histTop.Shown.empty()) << "the histogram window's editor kept its old text";
        ASSERT_FALSE(markY.Shown.empty()) << "the horizontal marker's editor kept its old text";
        EXPECT_NE(base.Shown.back(), baseBefore);
        EXPECT_NE(histTop.Shown.back(), topBefore);
        EXPECT_NE(markY.Shown.back(), markBefore);
        // Once only: the next acquisition has nothing pending.
        const size_t n = base.Shown.size();
        Acquire(st, 1);
        EXPECT_EQ(base.Shown.size(), n);
        EXPECT_FALSE(st.Signal.Channels.LevelControlsRefreshPending);
    });
}

TEST(ControlRefreshTest, AnAcquisitionAfterAScaleChangeRefreshesTheHistogramWindowEdges) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Acquire(st, 2);
        // The left edge is kept in columns and shown in seconds of the time base.
        TShownText left(st.Analysis.Histogram.H.Edges[0].Left);
        const std::string before = left.Text();
        Remote(st, "Instr:TimeBase:ScaleT 2e-8");
        Acquire(st, 2);
        ASSERT_FALSE(left.Shown.empty());
        EXPECT_NE(left.Shown.back(), before);
    });
}

TEST(ControlRefreshTest, AChangeOfChannel2ShowsTheTimebaseEditorsAgain) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        UseFourChannelModel(st);
        TShownText recLen(st.Signal.TimeBase.TimeBaser->PseudoHandler(ttbpRecLen));
        Remote(st, "Ch1:Display ON");
        const size_t afterCh1 = recLen.Shown.size();
        Remote(st, "Ch2:Display ON");
        EXPECT_GT(recLen.Shown.size(), afterCh1) << "the record length editor was not refreshed";
    });
}

TEST(ControlRefreshTest, TheMainRefreshClearsTheDisplay) {
    WithStartedProgram([](TProgramState& st) {
        Acquire(st, 1);
        ASSERT_NE(st.Signal.SignalStatus.GetSigStatus(Ch1), ssIsAbsent);
        BreakAcquisitionAndRefresh(st);
        EXPECT_EQ(st.Signal.SignalStatus.GetSigStatus(Ch1), ssIsAbsent);
    });
}

TEST(ControlRefreshTest, ARecordLengthChangeMakesTheNextStartPrepareAndClearAgain) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Remote(st, "*RunControl Stop");
        // Without work with the instrument the break leaves the flags alone: only the change sets them.
        st.Instrument.UnitReadyFlag = false;
        st.Instrument.CyclePrepared = true;
        st.Instrument.ForceLayerReset = false;
        const int len = GetRecLen(st);
        Remote(st, "Instr:TimeBase:RecLen " + std::to_string(len == 2000 ? 1000 : 2000));
        ASSERT_NE(GetRecLen(st), len);
        EXPECT_FALSE(st.Instrument.CyclePrepared);
        EXPECT_TRUE(st.Instrument.ForceLayerReset);
        st.Instrument.UnitReadyFlag = true;
    });
}

TEST(ControlRefreshTest, AScaleChangeOfTheColourGradeSourceRestartsItsCounts) {
    WithStartedProgram([](TProgramState& st) {
        UseFourChannelModel(st);
        CreateScopeCRT(st).SetSizeAndPosition(0, 0, 801, 600);
        Remote(st, "Header OFF");
        Remote(st, "SHADOW:GraySclSrc Ch1");
        Remote(st, "Displ:Ch1:Persistence IColorGrad");
        Acquire(st, 3);
        auto hits = [&] {
            TTotalSignalLayer* l = st.Display.Panel->GetLayerOfSignal(Ch1);
            uint32_t n = 0;
            for (int z = 1; z <= 5 && l; ++z) n = std::max(n, l->GetMaxZoneDensity(z));
            return n;
        };
        ASSERT_GT(hits(), 0u);
        // A scale change of other signals leaves its counts.
        for (TScalesOfSignal& s : st.Signal.FlagOfScalesChange.ScalesOfSignal) s.Changed = false;
        st.Signal.FlagOfScalesChange.ScalesOfSignal[snCh2].Changed = true;
        RecalcScaleChangedSignals(st, false);
        EXPECT_GT(hits(), 0u);
        st.Signal.FlagOfScalesChange.ScalesOfSignal[Ch1].Changed = true;
        RecalcScaleChangedSignals(st, false);
        EXPECT_EQ(hits(), 0u) << "the colour-grade source kept the counts of the old scale";
    });
}

TEST(ControlRefreshTest, DraggingInAZoomZoneMovesTheZonesVerticalPosition) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Remote(st, "Zooms:AddZone");
        TDoubleEditApplHandler* position = st.Display.Zoom.Zone[0].VertPosition[Ch1];
        const double before = position->GetValueForProgram();
        ApplyZoomDragShift(st, Ch1, 1, 0.125, 0);  // an eighth of the screen: one division at factor 1
        EXPECT_NEAR(position->GetValueForProgram(), before + 1, 1e-6);
    });
}

}  // namespace
}  // namespace zs
