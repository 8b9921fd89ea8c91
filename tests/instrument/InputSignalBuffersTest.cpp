/*
 * Checks the buffers that hold one channel's samples between acquisition and reading: the simple
 * kind, the high-resolution kind that turns codes into a running mean, and the set of slots that
 * picks a kind per channel. RunHiRes drives a high-resolution buffer through one whole record, and
 * Reference works out the same means by brute force, so the two can be compared over many lengths.
 * The calls follow the order a record needs: set the window, start the acquisition, put the codes,
 * finish the signal, then read. The remaining tests cover overflow, reading too far and
 * compaction.
 */
#include "instrument/InputSignalBuffers.h"

#include "common/Assert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zs {
namespace {

// Codes go in before anything is read, and FinishSignal comes ahead of the drain because the last
// means need codes that never arrive and must be made from the repeated edge.
std::vector<float> RunHiRes(int n, const std::vector<uint16_t>& codes) {
    THiResInputSignalsBuff b("Ch1");
    b.SetHiResPoints(n);
    b.StartNewAcq();
    for (uint16_t c : codes) b.PutNextChPoint(c);
    b.FinishSignal();
    std::vector<float> out;
    while (b.GetUnreadPointsCount() > 0) out.push_back(b.GetNextChPoint());
    return out;
}

// The centred mean with repeated edges that every record length must give.
std::vector<float> Reference(int n, const std::vector<uint16_t>& c) {
    const int m = static_cast<int>(c.size());
    std::vector<float> out;
    for (int i = 0; i < m; ++i) {
        double s = 0;
        // The window holds n codes, one more after i than before it, and clamping the index
        // repeats the first and last code. With n = 4 and i = 0, j runs from -1 to 2 and picks
        // codes 0, 0, 1, 2.
        for (int j = i - n / 2 + 1; j <= i + n / 2; ++j) s += c[static_cast<size_t>(std::clamp(j, 0, m - 1))];
        out.push_back(static_cast<float>(s / n));
    }
    return out;
}

TEST(InputSignalBuffers, HiResRunningMeanRepeatsTheEdges) {
    // The first mean is (10+10+20+30)/4 = 17.5 and the last is (40+50+50+50)/4 = 47.5, so both
    // ends show the repeated edge.
    EXPECT_EQ(RunHiRes(4, {10, 20, 30, 40, 50}), (std::vector<float>{17.5f, 25.f, 35.f, 42.5f, 47.5f}));
}

TEST(InputSignalBuffers, HiResGivesOneMeanPerCodeForEveryRecordLength) {
    // Short records (fewer codes than half the window) are where the window never fills.
    for (int n : {2, 4, 8, 16, 256})
        for (int m : {1, 2, 3, n / 2 - 1, n / 2, n / 2 + 1, n, 3 * n + 1}) {
            // For n = 2 the length n / 2 - 1 is 0; the empty record has a test of its own.
            if (m < 1) continue;
            std::vector<uint16_t> codes;
            for (int i = 0; i < m; ++i) codes.push_back(static_cast<uint16_t>(100 + 37 * i % 91));
            const auto got = RunHiRes(n, codes);
            const auto want = Reference(n, codes);
            ASSERT_EQ(got.size(), want.size()) << "N=" << n << " M=" << m;
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], want[i], 1e-3) << "N=" << n << " M=" << m << " i=" << i;
        }
}

TEST(InputSignalBuffers, HiResEmptyAcquisitionEmitsNothing) { EXPECT_TRUE(RunHiRes(8, {}).empty()); }

TEST(InputSignalBuffers, WindowLengthFromBits) {
    // Each half bit doubles the window, so n = 2^(2 * (bits - 12)): 13.5 bits give 2^3 = 8.
    const std::vector<std::pair<double, int>> cases = {{12.5, 2},  {13.0, 4},  {13.5, 8},   {14.0, 16},
                                                       {14.5, 32}, {15.0, 64}, {15.5, 128}, {16.0, 256}};
    for (auto [bits, n] : cases) EXPECT_EQ(HiResPointsForBits(bits), n) << bits;
}

TEST(InputSignalBuffers, SetHiResPointsRefusesOtherLengths) {
    THiResInputSignalsBuff b("Ch2");
    // The refused values are those below 2, those that are no power of two, and 512, which lies
    // above the longest window of 256.
    for (int bad : {0, 1, 3, 6, 512}) EXPECT_THROW(b.SetHiResPoints(bad), EAssertionFailed) << bad;
    EXPECT_EQ(b.Name(), "Hi Res Buf Ch2");
}

TEST(InputSignalBuffers, SimpleBufferDropsPastCapacityAndTellsOnce) {
    TInputSignalBuff b("Ch3");
    EXPECT_EQ(b.Name(), "Simple Buf Ch3");
    std::vector<std::string> messages;
    b.OnOverflowMessage = [&](const std::string& m) { messages.push_back(m); };
    b.StartNewAcq();
    for (int i = 0; i < TInputSignalBuff::kCapacity + 5; ++i) b.PutNextChPoint(7);
    EXPECT_EQ(b.PutCount(), TInputSignalBuff::kCapacity);
    EXPECT_EQ(b.DroppedSamples(), 5);
    // Five samples are dropped but only the first of them is reported.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "PutNextChPoint : x = 250041");
    b.StartNewAcq();
    EXPECT_EQ(b.DroppedSamples(), 0);
}

// How many samples come is the instrument's doing: a high-resolution channel fed past its capacity
// drops the surplus and tells once, like the simple kind, rather than failing an assertion.
TEST(InputSignalBuffers, HighResolutionBufferDropsPastCapacity) {
    THiResInputSignalsBuff b("Ch1");
    b.SetHiResPoints(4);
    std::vector<std::string> messages;
    b.OnOverflowMessage = [&](const std::string& m) { messages.push_back(m); };
    b.StartNewAcq();
    for (int i = 0; i < TInputSignalBuff::kCapacity + 5; ++i) ASSERT_NO_THROW(b.PutNextChPoint(7));
    // The count is taken after FinishSignal, so the means completed there must respect the
    // capacity too.
    ASSERT_NO_THROW(b.FinishSignal());
    EXPECT_EQ(b.PutCount(), TInputSignalBuff::kCapacity);
    EXPECT_EQ(b.DroppedSamples(), 5);
    EXPECT_EQ(messages.size(), 1u);
}

TEST(InputSignalBuffers, ReadingPastThePutSamplesIsAProgrammingError) {
    TInputSignalBuff b("Ch1");
    b.StartNewAcq();
    b.PutNextChPoint(5);
    EXPECT_EQ(b.GetNextChPoint(), 5.f);
    EXPECT_THROW(b.GetNextChPoint(), EAssertionFailed);
}

TEST(InputSignalBuffers, SlotsChangeKindAndCompactKeepsUnread) {
    TInputBuffers bufs;
    // Bit 0 of the mask makes slot 0 high-resolution with a window of 4; the other slots stay
    // simple.
    bufs.Prepare(0b0001, 4);
    ASSERT_TRUE(bufs.Slot(0)->IsHiRes());
    EXPECT_FALSE(bufs.Slot(1)->IsHiRes());
    bufs.Prepare(0, 4);  // back to Sample: a fresh simple buffer
    EXPECT_FALSE(bufs.Slot(0)->IsHiRes());
    EXPECT_TRUE(bufs.AllEmpty());

    bufs.RestartAll();
    for (uint16_t c : {1, 2, 3, 4}) bufs.Slot(1)->PutNextChPoint(c);
    bufs.Slot(1)->SkipPoints(1);
    bufs.Slot(2)->PutNextChPoint(9);
    // The mask covers slots 1 and 2. Slot 1 has 4 - 1 = 3 unread points and slot 2 has 1, so the
    // minimum is 1.
    EXPECT_EQ(bufs.MinUnreadPoints(0b0110), 1);
    EXPECT_TRUE(bufs.AnyUnreadPoints());
    bufs.CompactAll();
    // Compaction drops the one skipped point, which lowers the put count from 4 to 3, and reading
    // goes on at the code 2.
    EXPECT_EQ(bufs.Slot(1)->PutCount(), 3);
    EXPECT_EQ(bufs.Slot(1)->GetNextChPoint(), 2.f);
}

}  // namespace
}  // namespace zs
