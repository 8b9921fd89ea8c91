// The eye-line averaging buffers: their geometry within the memory budget, the stored waveforms, the
// guard that keeps every call out while the buffers are replaced, and the busy window meanwhile.
#include <gtest/gtest.h>

#include <vector>

#include "../program/StartedProgram.h"
#include "core/MainCommands.h"
#include "instrument/EyeLineAveraging.h"

namespace zs {
namespace {

TEST(EyeLineAveraging, GeometryFitsTheBudget) {
    struct Case {
        uint8_t channels;
        int length;
        int bufferLength, maxBits;
    } cases[] = {
        {0x0F, 4000, 65536, 1024},    // 2^30 / 16 values per channel, 1024 bits of 65,536
        {0x0F, 100000, 100000, 671},  // longer records: fewer bits
        {0x01, 4000, 262144, 1024},   // one channel takes the whole budget
        {0x03, 250000, 250000, 536},
    };
    for (const Case& c : cases) {
        TSignal_Avg_Events e;
        e.SetChannels(c.channels);
        e.SetSignalLength(c.length);
        EXPECT_EQ(e.BufferLength(), c.bufferLength) << int(c.channels) << " " << c.length;
        EXPECT_EQ(e.GetMaxBitCount(), c.maxBits) << int(c.channels) << " " << c.length;
    }
}

TEST(EyeLineAveraging, StoresAndReadsBackEachChannelAndBit) {
    TSignal_Avg_Events e(4 * 1024 * 16);  // a small budget: 16 points per bit over four channels
    e.SetChannels(0x05);
    e.SetSignalLength(8);
    ASSERT_TRUE(e.SetEyeLineMode(true));
    ASSERT_TRUE(e.BuffersReady());
    const std::vector<double> a{1, 2, 3, 4, 5, 6, 7, 8}, b{-1, -2, -3, -4, -5, -6, -7, -8};
    EXPECT_TRUE(e.Store(0, 3, a.data(), 8));
    EXPECT_TRUE(e.Store(2, 3, b.data(), 8));
    EXPECT_FALSE(e.Store(1, 3, a.data(), 8));  // Ch2 has no buffers
    EXPECT_FALSE(e.Store(0, e.GetMaxBitCount(), a.data(), 8));
    std::vector<double> r(8);
    ASSERT_TRUE(e.Read(0, 3, r.data(), 8));
    EXPECT_EQ(r, a);
    ASSERT_TRUE(e.Read(2, 3, r.data(), 8));
    EXPECT_EQ(r, b);
    e.SetNSignalsForAvg(3, 7);
    EXPECT_EQ(e.GetNSignalsForAvg(3), 7);
    EXPECT_EQ(e.GetNSignalsForAvg(4), 1);
    e.ClearNSignalsForAvg();
    EXPECT_EQ(e.GetNSignalsForAvg(3), 1);
    // Switched off, nothing can be stored any more.
    ASSERT_TRUE(e.SetEyeLineMode(false));
    EXPECT_FALSE(e.BuffersReady());
    EXPECT_FALSE(e.Store(0, 3, a.data(), 8));
}

TEST(EyeLineAveraging, NoCallReentersWhileTheBuffersAreReplaced) {
    TSignal_Avg_Events e(4 * 1024 * 16);
    e.SetChannels(0x01);
    e.SetSignalLength(8);
    std::vector<bool> refused;
    int stops = 0, resumes = 0;
    // The stop of the run is where a message loop would let other commands in.
    e.BeforeReallocation = [&] {
        ++stops;
        const double x[8]{};
        refused.push_back(!e.SetEyeLineMode(false));
        refused.push_back(!e.SetChannels(0x0F));
        refused.push_back(!e.SetSignalLength(4));
        refused.push_back(!e.Store(0, 0, x, 8));
        refused.push_back(e.Buffer(0, 0) == nullptr);
    };
    e.AfterReallocation = [&] {
        ++resumes;
        refused.push_back(!e.SetEyeLineMode(false));
    };
    ASSERT_TRUE(e.SetEyeLineMode(true));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(resumes, 1);
    for (size_t i = 0; i < refused.size(); ++i) EXPECT_TRUE(refused[i]) << i;
    // The state is the one asked for from outside, untouched by the refused calls.
    EXPECT_TRUE(e.EyeLineMode());
    EXPECT_TRUE(e.BuffersReady());
    EXPECT_EQ(e.Channels(), 0x01);
    EXPECT_EQ(e.SignalLength(), 8);
    EXPECT_FALSE(e.Reallocating());
}

TEST(EyeLineAveraging, ARecordLengthThatChangesTheBufferLengthSwitchesTheModeOff) {
    TSignal_Avg_Events e(4 * 1024 * 16);  // 16 points per bit per channel with four channels
    e.SetChannels(0x0F);
    e.SetSignalLength(8);
    ASSERT_TRUE(e.SetEyeLineMode(true));
    e.SetSignalLength(12);  // still fits the 16-point buffers
    EXPECT_TRUE(e.EyeLineMode());
    e.SetSignalLength(100);  // longer than the buffers: they would have to change
    EXPECT_FALSE(e.EyeLineMode());
    EXPECT_FALSE(e.BuffersReady());
}

// In the program the window is busy while the buffers are replaced, and the run goes on after it.
TEST(EyeLineAveraging, TheWindowIsBusyWhileTheProgramReplacesTheBuffers) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        std::vector<bool> spells;
        int runWhileBusy = -1;
        st.Core.MainWindow.Hooks.SetBusy = [&](bool busy) {
            spells.push_back(busy);
            if (busy) runWhileBusy = GetRunControlState(st);
        };
        Remote(st, "*RunControl Run");
        TSignal_Avg_Events& e = st.Instrument.EyeLine;
        e.SetChannels(0x01);
        e.SetSignalLength(64);
        ASSERT_TRUE(e.SetEyeLineMode(true));
        EXPECT_EQ(spells, (std::vector<bool>{true, false}));
        EXPECT_EQ(runWhileBusy, rcsStop) << "the run stops before the window turns busy";
        EXPECT_EQ(Remote(st, "*RunControl?"), "RUN");
        ASSERT_TRUE(e.SetEyeLineMode(false));
        EXPECT_EQ(spells, (std::vector<bool>{true, false, true, false}));
        Remote(st, "*RunControl Stop");
    });
}

}  // namespace
}  // namespace zs
