// The sample-stream decoder fed through the byte ring in every split, each special code, the channel
// routing, the time placement of the samples and the step's handling of a lost link.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numeric>
#include <random>

#include "common/Assert.h"

#include "core/MainCommands.h"
#include "instrument/AcqEngineFixture.h"
#include "instrument/AcqStep.h"
#include "instrument/TextProtocol.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/TimeBaseSolver.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace zs::test {
namespace {

using Words = std::vector<uint16_t>;

// One acquisition for Ch1 and Ch3: a time offset whose extra words hold a 0 (data, not an escape),
// samples, codes without effect, an escape followed by 0, a status block, a counter value, the end.
Words OneAcquisition(uint16_t base) {
    Words w = {0, 0x1D1D, 5, 0, 0x1234};
    for (uint16_t i = 1; i <= 7; ++i) w.push_back(static_cast<uint16_t>(base + i));
    w.insert(w.end(), {0, 0x1616, 0, 0x2727, 0, 0});
    for (uint16_t i = 8; i <= 10; ++i) w.push_back(static_cast<uint16_t>(base + i));
    w.insert(w.end(), {0, 0x3A02, 0, 0x0004, 0, 0x2C2C, 0, 7});
    w.push_back(static_cast<uint16_t>(base + 11));
    w.insert(w.end(), {0, 0x0B0B});
    return w;
}

std::vector<float> Expected(uint16_t base, int first) {
    std::vector<float> v;
    for (int i = 1 + first; i <= 11; i += 2) v.push_back(static_cast<float>(base + i));
    return v;
}

class AcqDecoderTest : public AcqEngineFixture {
protected:
    // Feeds the stream in chunks of the given byte sizes, one read per chunk, as the steps would.
    void Feed(const std::vector<uint8_t>& bytes, const std::vector<size_t>& sizes) {
        size_t at = 0;
        for (size_t k = 0; at < bytes.size(); ++k) {
            const size_t n = std::min(sizes[k % sizes.size()], bytes.size() - at);
            chunks.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
            at += n;
        }
        while (!chunks.empty() && state.Instrument.AcqStreamingFlag) ASSERT_TRUE(ReadAcquisitionStream(state));
    }
    void ExpectOneAcquisitionDecoded(uint16_t base) {
        EXPECT_EQ(Samples(0), Expected(base, 0));
        EXPECT_EQ(Samples(2), Expected(base, 1));
        EXPECT_TRUE(Samples(1).empty());
        EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
        ASSERT_EQ(offsets.size(), 1u);
        EXPECT_EQ(offsets[0].Coarse, 9995);
        EXPECT_EQ(offsets[0].Ip, 0x1234);
        EXPECT_EQ(acq().StreamStatusWord, 4);
        EXPECT_EQ(acq().LastCounterValue, 7u * 65536u);
    }
};

TEST_F(AcqDecoderTest, EverySplitOfTheStreamDecodesAlike) {
    const std::vector<std::vector<size_t>> splits = {
        {1 << 20},          // the whole acquisition in one read
        {1},                // one byte at a time
        {2},                // one word at a time
        {3},                // odd byte counts
        {5, 1, 7}, {9, 4},  // blocks and escapes cut across reads
    };
    for (const auto& split : splits) {
        SCOPED_TRACE(::testing::PrintToString(split));
        offsets.clear();
        OpenStream(0b0101);
        Feed(Bytes(OneAcquisition(100)), split);
        ExpectOneAcquisitionDecoded(100);
    }
}

TEST_F(AcqDecoderTest, RandomSplitsDecodeAlike) {
    std::mt19937 rng(7);
    const std::vector<uint8_t> bytes = Bytes(OneAcquisition(300));
    for (int round = 0; round < 50; ++round) {
        std::vector<size_t> sizes;
        for (int k = 0; k < 40; ++k) sizes.push_back(1 + rng() % 9);
        offsets.clear();
        OpenStream(0b0101);
        Feed(bytes, sizes);
        ExpectOneAcquisitionDecoded(300);
    }
}

TEST_F(AcqDecoderTest, SeveralAcquisitionsInOneReadStopAtEachEnd) {
    OpenStream(0b0101);
    Words both = OneAcquisition(100);
    const Words second = OneAcquisition(500);
    both.insert(both.end(), second.begin(), second.end());
    chunks.push_back(Bytes(both));
    ASSERT_TRUE(ReadAcquisitionStream(state));
    ExpectOneAcquisitionDecoded(100);
    // The words after the end stay in the ring for the next acquisition.
    EXPECT_EQ(state.Instrument.ByteRing.ReadyAllPoints(), static_cast<int>(second.size()));

    offsets.clear();
    // The next start restarts the buffers and the routing.
    acq().InputBuffers.RestartAll();
    acq().CurrentStreamChannel = FirstStreamChannel(state);
    state.Instrument.AcqStreamingFlag = true;
    ASSERT_TRUE(ReadAcquisitionStream(state));
    ExpectOneAcquisitionDecoded(500);
    EXPECT_EQ(state.Instrument.ByteRing.ReadyAllPoints(), 0);
}

TEST_F(AcqDecoderTest, StreamWrappingTheRingDecodesInOrder) {
    OpenStream(0b0001);
    // Move the ring's reader close to its end, so the stream wraps.
    const int lead = TGetSingalBuffer::kWords - 3;
    PutBytes(std::vector<uint8_t>(static_cast<size_t>(lead) * 2, 0));
    state.Instrument.ByteRing.Getting_N_Points(lead);
    Words w = {0, 0x1D1D, 0, 0, 0xFFFF};
    for (uint16_t i = 1; i <= 9; ++i) w.push_back(i);
    w.insert(w.end(), {0, 0x0B0B});
    chunks.push_back(Bytes(w));
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_EQ(Samples(0), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(offsets.size(), 1u);
    EXPECT_EQ(offsets[0].Coarse, 0x22B);
}

struct CodeCase {
    const char* Name;
    Words Block;  // the code and its extra words (after the escape)
    bool End;
};

class AcqSpecCodeTest : public AcqEngineFixture, public ::testing::WithParamInterface<CodeCase> {};

// Each block is followed by two samples; they must land in Ch1 and Ch2 exactly once each, which shows
// the block took exactly its extra words (zeros among them included).
TEST_P(AcqSpecCodeTest, TakesItsExtraWordsAndActs) {
    const CodeCase& c = GetParam();
    OpenStream(0b0011);
    Words w = {0};
    w.insert(w.end(), c.Block.begin(), c.Block.end());
    w.insert(w.end(), {0x0777, 0x0888});
    chunks.push_back(Bytes(w));
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_EQ(acq().SpecCode.FCurrent_SpecCommand, c.Block[0]);
    EXPECT_EQ(state.Instrument.AcqStreamingFlag, !c.End);
    if (c.End) {
        EXPECT_TRUE(Samples(0).empty());
        EXPECT_EQ(state.Instrument.ByteRing.ReadyAllPoints(), 2);
    } else {
        EXPECT_EQ(Samples(0), std::vector<float>{0x0777});
        EXPECT_EQ(Samples(1), std::vector<float>{0x0888});
        EXPECT_FALSE(acq().SpecCode.FReceivingAdditionalCommandData);
    }
}

Words StatusBlock(uint16_t code, int extras) {
    Words w = {code};
    for (int i = 0; i < extras; ++i) w.push_back(static_cast<uint16_t>(i == 0 ? 0 : 0x100 + i));
    return w;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, AcqSpecCodeTest,
    ::testing::Values(CodeCase{"EndOfSignal", {0x0B0B}, true}, CodeCase{"Accepted1616", {0x1616}, false},
                      CodeCase{"Accepted2727", {0x2727}, false}, CodeCase{"EscapeZero", {0x0000}, false},
                      CodeCase{"Other", {0x4141}, false}, CodeCase{"TimeOffset", {0x1D1D, 0, 0, 0}, false},
                      CodeCase{"Counter", {0x2C2C, 0, 0}, false}, CodeCase{"Status00", StatusBlock(0x3A00, 0), false},
                      CodeCase{"Status05", StatusBlock(0x3A05, 5), false},
                      CodeCase{"Status12", StatusBlock(0x3A12, 20), false},
                      CodeCase{"Status13PastStore", StatusBlock(0x3A13, 22), false},
                      CodeCase{"SegmentStamp", {0x4E4E, 0, 0, 0}, false}, CodeCase{"NextSegment", {0x5353}, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AcqDecoderTest, CodeEffects) {
    OpenStream(0b0001);
    int segments = 0;
    std::vector<uint64_t> stamps;
    acq().Engine.NextSegment = [&] { ++segments; };
    acq().Engine.StoreSegmentStamp = [&](uint64_t t) { stamps.push_back(t); };
    chunks.push_back(Bytes({0, 0x1D1D, 10, 0,      0xFFFF,  // coarse 10 - 10 = 0, no trigger event
                            0, 0x1D1D, 0,  1,      3,       // 65536 - 10
                            0, 0x2C2C, 9,  0,      0,      0x2C2C, 9,     0, 0, 0x2C2C, 9, 0,  // one value three times
                            0, 0x3A02, 1,  0x0055,  // word 0 not 0: no status
                            0, 0x4E4E, 1,  2,      3,      0,      0x5353}));
    ASSERT_TRUE(ReadAcquisitionStream(state));
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0].Coarse, 0);
    EXPECT_EQ(offsets[0].Ip, kNoTriggerEvent);
    EXPECT_EQ(offsets[1].Coarse, 65526);
    EXPECT_EQ(acq().LastCounterValue, 9u);
    EXPECT_EQ(acq().CounterRepeatCount, 2);
    EXPECT_EQ(acq().StreamStatusWord, 0);
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(stamps[0], 1u | (2u << 16) | (uint64_t{3} << 32));
    EXPECT_EQ(acq().SegmentStampCount, 1);
    EXPECT_EQ(segments, 1);
}

TEST(AcqCoarseCount, Table) {
    EXPECT_EQ(CoarseCountOfTimeOffset(0, 0), 0x22B);
    EXPECT_EQ(CoarseCountOfTimeOffset(5, 0), 9995);
    EXPECT_EQ(CoarseCountOfTimeOffset(10, 0), 0);
    EXPECT_EQ(CoarseCountOfTimeOffset(9, 0), 9999);
}

TEST_F(AcqDecoderTest, ChannelRoutingInterleavesAcrossReads) {
    struct Case {
        uint8_t Mask;
        std::vector<int> Order;
    };
    for (const Case& c : {Case{0b0101, {0, 2}}, Case{0b0010, {1}}, Case{0b1111, {0, 1, 2, 3}}, Case{0b1010, {1, 3}}}) {
        OpenStream(c.Mask);
        // Seven samples split over reads of three bytes, so reads end between channels.
        Words w;
        for (uint16_t i = 1; i <= 7; ++i) w.push_back(i);
        const std::vector<uint8_t> b = Bytes(w);
        for (size_t at = 0; at < b.size(); at += 3)
            chunks.emplace_back(b.begin() + static_cast<long>(at),
                                b.begin() + static_cast<long>(std::min(at + 3, b.size())));
        while (!chunks.empty()) ASSERT_TRUE(ReadAcquisitionStream(state));
        std::vector<std::vector<float>> want(4);
        for (int i = 0; i < 7; ++i)
            want[static_cast<size_t>(c.Order[static_cast<size_t>(i) % c.Order.size()])].push_back(
                static_cast<float>(i + 1));
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(Samples(ch), want[static_cast<size_t>(ch)]) << int(c.Mask) << " ch " << ch;
    }
}

TEST_F(AcqDecoderTest, SamplesPastTheBuffersAreDroppedAndToldOncePerChannel) {
    OpenStream(0b0011);
    std::vector<std::string> told;
    for (int ch : {0, 1})
        acq().InputBuffers.Slot(ch)->OnOverflowMessage = [&told](const std::string& m) { told.push_back(m); };
    const int extra = 3;
    Words w;
    for (int i = 0; i < 2 * (TInputSignalBuff::kCapacity + extra); ++i)
        w.push_back(static_cast<uint16_t>(1 + i % 1000));
    w.insert(w.end(), {0, kSpecEndOfSignal});
    bool end = false, seen = false;
    EXPECT_EQ(DecodeStreamWords(state, w.data(), static_cast<int>(w.size()), end, seen), static_cast<int>(w.size()));
    EXPECT_TRUE(end);
    for (int ch : {0, 1}) {
        TInputSignalBuff* b = acq().InputBuffers.Slot(ch);
        EXPECT_EQ(b->PutCount(), TInputSignalBuff::kCapacity) << ch;
        EXPECT_EQ(b->DroppedSamples(), extra) << ch;
        EXPECT_EQ(b->GetVal(TInputSignalBuff::kCapacity - 1),
                  static_cast<float>(1 + (2 * TInputSignalBuff::kCapacity - 2 + ch) % 1000))
            << ch;
    }
    EXPECT_EQ(told, std::vector<std::string>(2, "PutNextChPoint : x = " + std::to_string(TInputSignalBuff::kCapacity)));
}

TEST_F(AcqDecoderTest, EmptyMaskIsAProgrammingError) {
    acq().AcqChannelMask = 0;
    EXPECT_THROW(FirstStreamChannel(state), EAssertionFailed);
    EXPECT_THROW(LastStreamChannel(state), EAssertionFailed);
}

TEST_F(AcqDecoderTest, NewPartAfterSamplesRestartsBuffersAndRoutingAtTheLowestChannel) {
    OpenStream(0b0011);
    int parts = 0;
    acq().Hooks.ContinueRandomSignalParts = [&] { ++parts; };
    // Three samples (Ch1, Ch2, Ch1), then a new part: its first sample goes to Ch1 again.
    chunks.push_back(Bytes({0, 0x1D1D, 1, 0, 1, 11, 12, 13, 0, 0x1D1D, 2, 0, 2, 21, 22}));
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_EQ(parts, 1);
    EXPECT_EQ(acq().EtPartCount, 1);
    EXPECT_EQ(Samples(0), std::vector<float>{21});
    EXPECT_EQ(Samples(1), std::vector<float>{22});
    EXPECT_GE(flushes, 3);  // before each part's offset and after the read
}

TEST_F(AcqDecoderTest, TimeOffsetDropsSamplesBeforeTheLeftEdge) {
    SetSamplingModeSelector(state, smsRealTime);
    ASSERT_TRUE(IsRealTimeMode(state));
    OpenStream(0b0001);
    const double e = GetPretriggerTime(state);
    const double d = 1 / GetAdcSampleRate(state);
    SetSignalTimeOffsets(state, e - 3.5 * d);
    EXPECT_EQ(state.Signal.YT(0).PointsBeforeLeft(), 4);
    EXPECT_NEAR(state.Signal.YT(0).FactFirstPointTime(), e + 0.5 * d, d * 1e-6);
    SetSignalTimeOffsets(state, e + 0.25 * d);
    EXPECT_EQ(state.Signal.YT(0).PointsBeforeLeft(), 0);
    EXPECT_NEAR(state.Signal.YT(0).FactFirstPointTime(), e + 0.25 * d, d * 1e-6);
    EXPECT_THROW(SetSignalTimeOffsets(state, -2e8), EAssertionFailed);
}

// In random equivalent time the first sample is placed on the left edge, and the remainder picks the
// interleave slot (bounded by the interleave step).
TEST_F(AcqDecoderTest, RandomEtOffsetPicksTheInterleaveSlot) {
    SetSamplingModeSelector(state, smsRandom);
    ASSERT_TRUE(IsRandomEtMode(state));
    OpenStream(0b0001);
    acq().InterleaveStep = 1000000;
    const double e = GetPretriggerTime(state);
    const double d = 2e-9;
    const double period = GetSamplePeriod(state);
    SetSignalTimeOffsets(state, e - 3.37 * d);
    EXPECT_EQ(state.Signal.YT(0).PointsBeforeLeft(), 4);
    EXPECT_DOUBLE_EQ(state.Signal.YT(0).FactFirstPointTime(), e);
    EXPECT_EQ(acq().InterleaveStartIndex[0], static_cast<int>(std::floor(0.63 * d / period)));
    acq().InterleaveStep = 1;
    SetSignalTimeOffsets(state, e - 3.37 * d);
    EXPECT_EQ(acq().InterleaveStartIndex[0], 0);
}

TEST_F(AcqDecoderTest, EmptyReadUpdatesTheTriggerTextOnlyInTrigMode) {
    std::vector<bool> shown;
    state.Signal.AcqHooks->Display.ShowTriggerState = [&](bool t) { shown.push_back(t); };
    OpenStream(0b0001);
    exec("Trig:Mode Free");
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_TRUE(shown.empty());
    exec("Trig:Mode Trig");
    shown.clear();
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_EQ(shown, std::vector<bool>{false});
}

TEST_F(AcqDecoderTest, EndOfSignalFinishesPaintingOfTheChannelsTakingPart) {
    std::vector<int> finished;
    acq().Engine.FinishChannelPainting = [&](int ch) { finished.push_back(ch); };
    OpenStream(0b1001);
    chunks.push_back(Bytes({1, 2, 0, 0x0B0B}));
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_EQ(finished, (std::vector<int>{0, 3}));
}

// --- The simulated source ----------------------------------------------------------------------------

// The words are taken one by one (false) or a run at a time (true), as the demo's instrument gives them.
class AcqSimulatedSourceTest : public AcqEngineFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        OpenStream(0b0011);
        acq().LinkIsDataSource = false;
        TSimulatedInstrumentHooks& sim = state.Signal.Sim;
        sim.SimWordsDue = [this] { return !queue.empty(); };
        sim.SimSegmentWordsDue = [this] { return !queue.empty(); };
        sim.NextSimWord = [this] {
            const uint16_t w = queue.front();
            queue.pop_front();
            ++taken;
            return w;
        };
        if (GetParam())
            sim.TakeSimWords = [this, &sim](uint16_t* out, int max, bool& afterEscape, bool& runEnds) {
                runEnds = false;
                for (int m = 0; m < max; ++m) {
                    if (!sim.SimWordsDue()) return m;
                    out[m] = sim.NextSimWord();
                    runEnds = afterEscape;
                    afterEscape = out[m] == 0;
                    if (runEnds) return m + 1;
                }
                return max;
            };
    }
    // A stream of two channels' words (1 to 5000 over and over) opened anew on the link or the simulated
    // source, and the samples each channel must end with.
    std::vector<uint16_t> OpenTwoChannelStream(bool link, int n) {
        std::vector<uint16_t> words;
        for (int i = 0; i < n; ++i) words.push_back(static_cast<uint16_t>(1 + i % 5000));
        OpenStream(0b0011);
        acq().LinkIsDataSource = link;
        acq().PerStepWordBudget = 25000;
        if (link)
            chunks.push_back(Bytes(words));
        else
            queue.assign(words.begin(), words.end());
        want[0].clear();
        want[1].clear();
        for (size_t i = 0; i < words.size(); ++i) want[i % 2].push_back(words[i]);
        return words;
    }
    std::deque<uint16_t> queue;
    int taken = 0;
    std::vector<float> want[2];
};

TEST_P(AcqSimulatedSourceTest, WordsAreTakenUpToTheBudgetAndNotPastTheEnd) {
    SetSamplingModeSelector(state, smsRealTime);
    acq().PerStepWordBudget = 4;
    for (uint16_t w : {1, 2, 3, 4, 5, 6, 0, 0x0B0B, 9, 9}) queue.push_back(w);
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(Samples(0), (std::vector<float>{1, 3}));
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_EQ(taken, 8);  // the end of signal stops the read: the words after it stay with the source
    EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
    EXPECT_EQ(Samples(1), (std::vector<float>{2, 4, 6}));
    EXPECT_EQ(queue.size(), 2u);
}

TEST_P(AcqSimulatedSourceTest, BudgetIsCappedPerStep) {
    SetSamplingModeSelector(state, smsRealTime);
    acq().StepTimeBudget = std::chrono::hours(1);  // only the words bound the read here
    acq().PerStepWordBudget = 32000;
    for (int i = 0; i < 30000; ++i) queue.push_back(static_cast<uint16_t>(1 + i % 1000));
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_EQ(taken, kSimWordsPerStepCap);
}

// A read stops moving points once its time is used up, whatever the words would allow, and the next
// read goes on where it stopped: the samples come out as one read would have given them, from the
// simulated source and from the link alike.
TEST_P(AcqSimulatedSourceTest, AReadStopsWhenItsTimeIsUsedUpAndTheNextGoesOn) {
    SetSamplingModeSelector(state, smsRealTime);
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "link" : "simulated");
        const std::vector<uint16_t> words = OpenTwoChannelStream(link, 20000);
        acq().StepTimeBudget = std::chrono::microseconds(0);
        flushes = 0;
        ASSERT_TRUE(ReadAcquisitionStream(state));
        const size_t firstRead = Samples(0).size() + Samples(1).size();
        EXPECT_GT(firstRead, 0u);
        EXPECT_LT(firstRead, words.size()) << "the time budget did not end the read";
        EXPECT_GE(flushes, 1) << "the points were not moved before the clock was looked at";
        for (int read = 0; read < 1000 && Samples(0).size() + Samples(1).size() < words.size(); ++read)
            ASSERT_TRUE(ReadAcquisitionStream(state));
        EXPECT_EQ(Samples(0), want[0]);
        EXPECT_EQ(Samples(1), want[1]);
    }
}

// A read keeps within its time: it does not start a chunk that, costing what the last one did, would
// end past the budget (each chunk's points cost 2 ms to move here, the budget is 5 ms: two chunks fit, a
// third would end at 6 ms).
TEST_P(AcqSimulatedSourceTest, AReadDoesNotStartAChunkThatWouldRunPastItsTime) {
    SetSamplingModeSelector(state, smsRealTime);
    for (int i = 0; i < 20000; ++i) queue.push_back(static_cast<uint16_t>(1 + i % 5000));
    acq().PerStepWordBudget = 20000;
    acq().StepTimeBudget = std::chrono::milliseconds(5);
    acq().Hooks.FlushInputBuffers = [this] {
        ++flushes;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        while (std::chrono::steady_clock::now() < until) {}
    };
    flushes = 0;
    const int before = taken;
    ASSERT_TRUE(ReadAcquisitionStream(state));
    const int chunks = (taken - before + 1023) / 1024;
    EXPECT_GE(chunks, 1);
    EXPECT_LE(chunks, 2) << "the read started a chunk that ran past its time";
}

// Words whose points are costly to move are read in smaller chunks: once a read has seen that one chunk
// costs more than the whole budget (4 µs a point here, 1024 words against 2 ms), the next one decodes
// fewer words than that chunk, and the reads still give the samples one read would have, from the
// simulated source and from the link alike. (The figures are lower bounds of the cost: a slower machine
// only makes the chunks smaller.)
TEST_P(AcqSimulatedSourceTest, ReadsAfterACostlyOneTakeSmallerChunks) {
    SetSamplingModeSelector(state, smsRealTime);
    acq().Hooks.FlushInputBuffers = [this] {
        for (int ch = 0; ch < 2; ++ch) {
            TInputSignalBuff* b = acq().InputBuffers.Slot(ch);
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::microseconds(4) * b->GetUnreadPointsCount();
            while (std::chrono::steady_clock::now() < until) {}
            b->SetAllPointsReaded();
        }
    };
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "link" : "simulated");
        const std::vector<uint16_t> words = OpenTwoChannelStream(link, 6000);
        acq().StepTimeBudget = std::chrono::milliseconds(2);
        auto read = [&] {
            const size_t before = Samples(0).size() + Samples(1).size();
            EXPECT_TRUE(ReadAcquisitionStream(state));
            return Samples(0).size() + Samples(1).size() - before;
        };
        EXPECT_LE(read(), 1024u) << "the first read is one chunk, which costs more than the budget";
        EXPECT_LT(read(), 1024u) << "the next read took a chunk as costly again";
        for (int n = 0; n < 1000 && Samples(0).size() + Samples(1).size() < words.size(); ++n) read();
        EXPECT_EQ(Samples(0), want[0]);
        EXPECT_EQ(Samples(1), want[1]);
    }
}

// A source with nothing due ends the read: it is not asked again and again through the step's words, and
// the words it has once they are due come in the next read, the same as they would have.
TEST_P(AcqSimulatedSourceTest, AReadEndsWhenTheSourceHasNothingDue) {
    SetSamplingModeSelector(state, smsRealTime);
    acq().PerStepWordBudget = 20000;
    int asked = 0;
    bool due = true;
    state.Signal.Sim.SimWordsDue = [&] {
        ++asked;
        return due && !queue.empty();
    };
    for (uint16_t w : {1, 2, 3, 4}) queue.push_back(w);
    due = false;
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_LE(asked, 2) << "the read kept asking a source that had nothing";
    EXPECT_EQ(taken, 0);
    due = true;
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_EQ(taken, 4);
    EXPECT_EQ(Samples(0), (std::vector<float>{1, 3}));
    EXPECT_EQ(Samples(1), (std::vector<float>{2, 4}));
}

TEST_P(AcqSimulatedSourceTest, RollModeKeepsAtMostTheRecordLength) {
    SetSamplingModeSelector(state, smsRoll);
    ASSERT_TRUE(IsRollMode(state));
    const int rec = GetRecLen(state);
    for (int i = 0; i < rec + 10; ++i) queue.push_back(static_cast<uint16_t>(1 + i));
    ASSERT_TRUE(ReadAcquisitionStream(state));
    EXPECT_TRUE(queue.empty());  // everything due is taken, the surplus thrown away
    EXPECT_EQ(static_cast<int>(Samples(0).size() + Samples(1).size()), rec);
}

INSTANTIATE_TEST_SUITE_P(OneByOneOrInRuns, AcqSimulatedSourceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "InRuns" : "OneByOne"; });

// --- The step --------------------------------------------------------------------------------------

class AcqStepTest : public AcqEngineFixture {
protected:
    void SetUp() override {
        state.Instrument.UnitReadyFlag = true;
        SetRunControlStop(state);
    }
    int HintCount() { return static_cast<int>(state.Core.Hints.Count()); }
};

TEST_F(AcqStepTest, NothingWhileTheUnitIsNotReady) {
    state.Instrument.UnitReadyFlag = false;
    OpenStream(0b0001);
    chunks.push_back(Bytes({5, 6}));
    AcqProcessStep(state);
    EXPECT_EQ(chunks.size(), 1u);
    EXPECT_FALSE(state.Core.MainWindow.AcqStepBusy);
}

TEST_F(AcqStepTest, FailedReadLosesTheStreamWaitsThenReconnects) {
    state.Core.Link.CurrentInterface.Define("Demo");
    OpenStream(0b0001);
    linkFails = true;
    AcqProcessStep(state);
    EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
    EXPECT_TRUE(IsCommError(state));
    int resent = 0;
    int versions = 0;
    acq().Hooks.SendAllInstrumentSettings = [&] { ++resent; };
    acq().Engine.ReadInstrumentVersions = [&] {
        ++versions;
        return true;
    };
    for (int i = 0; i < kCommErrorWaitSteps; ++i) AcqProcessStep(state);
    EXPECT_EQ(versions, 0);
    EXPECT_TRUE(IsCommError(state));
    EXPECT_GT(HintCount(), 0);
    AcqProcessStep(state);
    EXPECT_EQ(versions, 1);
    EXPECT_EQ(resent, 1);
    EXPECT_FALSE(IsCommError(state));
    EXPECT_EQ(acq().CommErrorHintKey, 0);
}

// An instrument that answers but whose identity can't be read is not a reconnection: the link stays
// in error, with the hint, and the next step tries again.
TEST_F(AcqStepTest, UnreadableIdentityAfterReconnectStaysALinkError) {
    state.Core.Link.CurrentInterface.Define("Demo");
    SetCommError(state);
    acq().CommErrorStepCount = kCommErrorWaitSteps;
    int resent = 0;
    acq().Hooks.SendAllInstrumentSettings = [&] { ++resent; };
    acq().Engine.ReadInstrumentVersions = [] { return false; };
    AcqProcessStep(state);
    EXPECT_TRUE(IsCommError(state));
    EXPECT_EQ(resent, 0);
    EXPECT_NE(acq().CommErrorHintKey, 0);
}

TEST_F(AcqStepTest, UsbErrorHintWaitsFiveSecondsLanShowsAtOnce) {
    state.Core.Link.CurrentInterface.Define("USB");
    ShowCommunicationErrorHint(state, "");
    EXPECT_EQ(acq().CommErrorHintKey, 0);
    acq().CommErrorSince -= std::chrono::seconds(6);
    ShowCommunicationErrorHint(state, "");
    EXPECT_NE(acq().CommErrorHintKey, 0);
    ClearCommunicationErrorHint(state);
    EXPECT_EQ(HintCount(), 0);

    state.Core.Link.CurrentInterface.Define("LAN");
    ShowCommunicationErrorHint(state, " on start");
    ASSERT_EQ(HintCount(), 1);
    EXPECT_EQ(state.Core.Hints.Text(0), "C O M M U N I C A T I O N   E R R O R ! on start");
}

// The probe state is read 50 ms after the alarm broke the acquisition; nothing waits for it meanwhile,
// and the steps until then start no acquisition.
TEST_F(AcqStepTest, ProbeAlarmInTheStatusBreaksTheAcquisitionAndReadsTheProbeStateLater) {
    int probes = 0;
    acq().Engine.StepFrontPanelAlarm = [&] {
        ++probes;
        return true;
    };
    acq().Engine.Sleep = [](int) { ADD_FAILURE() << "the step waited"; };
    OpenStream(0b0001);
    chunks.push_back(Bytes({0, 0x3A02, 0, 0x0001, 7}));
    const auto before = std::chrono::steady_clock::now();
    AcqProcessStep(state);
    EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
    EXPECT_EQ(probes, 0);
    ASSERT_TRUE(acq().ProbeStateReadPending);
    EXPECT_GE(acq().ProbeStateReadDue - before, std::chrono::milliseconds(50));
    SetRunControlRun(state);
    const int counter = state.Instrument.AcqCounter;
    acq().ProbeStateReadDue = std::chrono::steady_clock::now() + std::chrono::hours(1);
    AcqProcessStep(state);
    EXPECT_EQ(probes, 0);
    EXPECT_FALSE(state.Instrument.AcqStreamingFlag) << "no acquisition starts before the probe state is read";
    EXPECT_EQ(state.Instrument.AcqCounter, counter);
    acq().ProbeStateReadDue = std::chrono::steady_clock::now();
    AcqProcessStep(state);
    EXPECT_EQ(probes, 1);
    EXPECT_FALSE(acq().ProbeStateReadPending);
    SetRunControlStop(state);
}

// A time offset no instrument sends (here one the interpolator turns into -1e9 s) is a corrupt stream:
// the read fails like a lost link, with the reason in a hint, and nothing is asserted.
TEST_F(AcqStepTest, CorruptTimeOffsetIsALinkErrorNotAnAssertion) {
    acq().Hooks.CalcIPTimeOffset = [](int, uint16_t, bool) { return -1e9; };
    OpenStream(0b0001);
    chunks.push_back(Bytes({0, 0x1D1D, 0xFFFF, 0xFFFF, 3, 7, 8}));
    ASSERT_NO_THROW(AcqProcessStep(state));
    EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
    EXPECT_TRUE(IsCommError(state));
    bool named = false;
    for (size_t i = 0; i < state.Core.Hints.Count(); ++i)
        named = named || state.Core.Hints.Text(i).find("time offset out of range") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_TRUE(Samples(0).empty());
    EXPECT_EQ(CoarseCountOfTimeOffset(0xFFFF, 0xFFFF), 2147483647);
}

// A status code announcing more extra words than the input buffers of one part can hold is garbled:
// taken as it stands it would swallow the end code behind it and leave the link waiting for words that
// never come. The read fails at once, naming the code; a long block that fits is still consumed.
TEST_F(AcqStepTest, StatusCodeAnnouncingMoreThanAPartHoldsIsAStreamErrorAtOnce) {
    struct Case {
        uint16_t Code;
        uint8_t Mask;
        bool Error;
    };
    const Case cases[] = {
        {0x3AFF, 0b0001, true},   // 1,015,792 words
        {0x3AFF, 0b1111, true},   // more than four channels' buffers
        {0x3AE0, 0b0001, true},   // 262,128 words: more than one channel's buffer
        {0x3AE0, 0b0011, false},  // two channels' buffers hold them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.Code << " mask " << int(c.Mask));
        ClearCommError(state);
        const size_t hintsBefore = state.Core.Hints.Count();
        OpenStream(c.Mask);
        chunks.push_back(Bytes({7, 0, c.Code, 1, 2, 3, 0, 0x0B0B}));
        AcqProcessStep(state);
        EXPECT_EQ(IsCommError(state), c.Error);
        EXPECT_EQ(state.Instrument.AcqStreamingFlag, !c.Error);  // the block swallows the end code
        EXPECT_EQ(Samples(0), std::vector<float>{7});
        bool named = false;
        const std::string code = c.Code == 0x3AFF ? "status code 0x3AFF" : "status code 0x3AE0";
        for (size_t i = hintsBefore; i < state.Core.Hints.Count(); ++i)
            named = named || state.Core.Hints.Text(i).find(code) != std::string::npos;
        EXPECT_EQ(named, c.Error);
    }
    EXPECT_EQ(MaxStatusBlockWords(0), TInputSignalBuff::kCapacity);
}

TEST_F(AcqStepTest, StoppedStepOnlyRefreshes) {
    int refreshes = 0;
    acq().Hooks.AcquisitionRefresh = [&](bool, bool) { ++refreshes; };
    AcqProcessStep(state);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(starts.empty());
}

}  // namespace
}  // namespace zs::test
