#include "calibration/AutocalAdc.h"

#include <gtest/gtest.h>

#include "AutocalTestPort.h"

namespace zs {
namespace {

using test::TAutocalTestPort;

// The corrections the model's branch errors call for: the gain of each branch to the branches' mean, the
// offset of each to theirs.
std::array<double, 8> IdealGains(const TAutocalSimPlant::TBandErrors& e) {
    double mean = 0;
    for (double g : e.BranchGain) mean += (1 + g) / 8;
    std::array<double, 8> r{};
    for (size_t k = 0; k < 8; ++k) r[k] = (mean / (1 + e.BranchGain[k]) - 1) * 8192;
    return r;
}

TEST(AutocalAdc, AFullCalibrationMeasuresEachBranchAgainstTheMean) {
    TAutocalTestPort port;
    port.Set("Ch2:Band", 2);  // as the start does
    TAutocalADC m(port, 1, 2, true, aadcmFull);
    m.Start();
    port.Run(m);
    ASSERT_EQ(m.Phase(), tasphOk) << m.Reason();
    EXPECT_EQ(port.End, TAutocalEnd::None);  // the adjustment menu's run waits for its OK
    EXPECT_EQ(m.Result(), arcComplete);
    const auto& e = port.Plant.Errors[1][2];
    const auto gains = IdealGains(e);
    double meanOffset = 0;
    for (double o : e.BranchOffset) meanOffset += o / 8;
    for (size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(m.CorrGain()[k], gains[k], 1.0);
        // The zero level seen by a branch also carries the channel's zero error through the branch's gain.
        EXPECT_NEAR(m.CorrOffs()[k], meanOffset - e.BranchOffset[k], 0.6);
    }
    ASSERT_TRUE(m.SetResultsIntoHandlers());
    EXPECT_LT(port.Plant.BranchGainSpread(1, 2), 1.5 / 8192);
    EXPECT_LT(port.Plant.BranchOffsetSpread(1, 2), 1.0);
    // Five cycles of 15 acquisitions at each of the three offsets, after the check and the two searches.
    EXPECT_EQ(m.Cycles(), 5);
    EXPECT_EQ(port.Acquisitions, 1 + 2 + 2 + 5 * 3 * 15);
}

TEST(AutocalAdc, TheZeroModeNeverMovesTheOffsetAndWritesOnlyOffsets) {
    TAutocalTestPort port;
    TAutocalADC m(port, 0, 0, false, aadcmZero);
    m.Start();
    port.Run(m);
    ASSERT_EQ(port.End, TAutocalEnd::Ok);
    for (double v : port.OffsetsOf(0)) EXPECT_EQ(v, 0);
    ASSERT_TRUE(m.SetResultsIntoHandlers());
    for (int k = 0; k < 8; ++k) EXPECT_EQ(port.Values.count(BranchKey(0, 0, k, "Gain")), 0u);
    EXPECT_LT(port.Plant.BranchOffsetSpread(0, 0), 1.0);
}

TEST(AutocalAdc, TheGainModeOutsideTheMenuClearsTheOffsets) {
    TAutocalTestPort port;
    port.Set(BranchKey(2, 0, 3, "Offset"), 17);
    TAutocalADC m(port, 2, 0, false, aadcmGain);
    m.Start();
    port.Run(m);
    ASSERT_EQ(port.End, TAutocalEnd::Ok);
    ASSERT_TRUE(m.SetResultsIntoHandlers());
    EXPECT_EQ(port.Get(BranchKey(2, 0, 3, "Offset")), 0);
    EXPECT_LT(port.Plant.BranchGainSpread(2, 0), 1.5 / 8192);
}

TEST(AutocalAdc, FaultsEndTheRunWithTheReason) {
    struct TCase {
        const char* Name;
        std::function<void(TAutocalTestPort&)> Fault;
        const char* Reason;
    };
    const TCase cases[] = {
        {"signal on the input", [](auto& p) { p.Plant.SignalOnInput = 0.1; }, "a signal on the input"},
        {"converter that ignores the offset",
         [](auto& p) {
             p.Plant.Errors[0][0].OffsetGain = 0;
             p.Plant.Errors[0][0].Zero = 0;
         },
         "does not follow"},
        {"dead branch", [](auto& p) { p.Plant.DeadBranch = true; }, "does not respond"},
        {"branch too far off", [](auto& p) { p.Plant.Errors[0][0].BranchGain[2] = 0.02; }, "lies beyond -64 .. 63"},
        {"offset the setting cannot take", [](auto& p) { p.Plant.Errors[0][0].OffsetGain = 0.005; },
         "lies beyond its limits"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAutocalTestPort port;
        c.Fault(port);
        TAutocalADC m(port, 0, 0, false, aadcmFull);
        port.ExpectEnd(m, TAutocalEnd::Cancel, arcFailed, c.Reason);
    }
}

// The converter calibration asks nothing: it refuses a channel with a signal on it, says so in the
// program's language and names the channel.
TEST(AutocalAdc, ASignalOnTheInputIsRefusedWithAMessageThatNamesTheChannel) {
    TAutocalTestPort port;
    port.Plant.SignalOnInput = 0.1;
    TAutocalADC m(port, 0, 0, false, aadcmFull);
    port.ExpectEnd(m, TAutocalEnd::Cancel, arcFailed, "a signal on the input of Ch1");
    ASSERT_EQ(port.Messages.size(), 1u);
    EXPECT_EQ(port.Messages[0],
              "A signal was found on the input of Ch1.\r\nDisconnect the signal and repeat the calibration.");
    EXPECT_TRUE(port.Questions.empty());
}

TEST(AutocalAdc, AFindPhaseThatNeverReachesItsTargetStopsAtItsCap) {
    TAutocalTestPort port;
    // The branch report stays 2.5 divisions above the middle whatever the offset: each correction only
    // turns the offset's sign, so neither a division by zero nor a limit ends the search first.
    port.QueryOverride = [&](const std::string& l) -> std::optional<std::string> {
        if (l.rfind("TEST:OTHER:DEBUGINF?", 0) != 0) return std::nullopt;
        return std::string("1, 1, 13312, 13312, 13312, 13312, 13312, 13312, 13312, 13312");
    };
    TAutocalADC m(port, 0, 0, false, aadcmFull);
    m.Start();
    port.Run(m);
    EXPECT_EQ(port.End, TAutocalEnd::Cancel);
    EXPECT_NE(m.Reason().find("not found within"), std::string::npos) << m.Reason();
}

TEST(AutocalAdc, ProgressOfTheCycles) {
    EXPECT_EQ(AutocalAdcProgress(aadcmFull, tasphFindLoOfs, 0, 0, 5), 0);
    EXPECT_EQ(AutocalAdcProgress(aadcmFull, tasphMeasZrOfs, 4, 14, 5), 100);  // 80 + 13.33 + 14 x 0.444
    EXPECT_EQ(AutocalAdcProgress(aadcmFull, tasphMeasHiOfs, 1, 3, 5), 28);    // 20 + 6.67 + 3 x 0.444
    EXPECT_EQ(AutocalAdcProgress(aadcmGain, tasphMeasHiOfs, 0, 0, 1), 50);
    EXPECT_EQ(AutocalAdcProgress(aadcmZero, tasphMeasZrOfs, 0, 0, 1), 0);
}

}  // namespace
}  // namespace zs
