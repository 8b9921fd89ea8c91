// The per-signal set-up and the point writer: volts at the right indices and times in each
// acquisition mode, random equivalent time, the points before the left edge, roll mode, painting.
#include <gtest/gtest.h>

#include <vector>

#include "common/Assert.h"
#include "instrument/AcqPointWriter.h"
#include "signal/RegisterAcqSettings.h"
#include "signal/SignalLayer.h"
#include "support/SettingsFixture.h"

namespace zs::test {
namespace {

// Keeps the arguments of the latest begin call and the points of all calls. The list of points is
// not cleared by a new begin, so a test can tell repainting from silence by its size. The value -1
// in random means that no begin has come yet.
struct FakeLayer : ISignalLayer {
    struct Point {
        int i;
        double v, t;
    };
    std::vector<Point> points;
    int begun = 0, beganPoints = 0, random = -1;
    double left = 0, perDiv = 0, vpd = 0, position = 0, labelVolt = 0;
    bool isChannel = false;
    void NewBeginSignalPainting(int n, bool ch, double, int r, double l, double tpd, double label, double v, double p,
                                double) override {
        ++begun;
        beganPoints = n;
        isChannel = ch;
        random = r;
        left = l;
        perDiv = tpd;
        labelVolt = label;
        vpd = v;
        position = p;
    }
    void FillAbscissDensityArray(int) override {}
    void BeginUpdate() override {}
    void NewAddPoint_Or_NaN_OfSignal(int i, double v, double t) override { points.push_back({i, v, t}); }
    void FinishOfSignal(int) override {}
    void EndUpdate() override {}
    void FadeLiveGraph() override {}
};

class AcqPointWriterTest : public SettingsFixture {
protected:
    // Sets up a record of 20 points, 1 ns apart, the first at -2 ns, so point i lies at i - 2 ns.
    // All 20 start as absent, which lets a test tell an untouched point from a written one.
    AcqPointWriterTest() {
        RegisterAcqSettings(state);
        state.Instrument.Acq.InputBuffers.Prepare(0, 2);
        state.Signal.Channels.CodeRangesUpTo256 = false;
        // Codes are volts: the writer's arithmetic shows plainly.
        a().CodeGain = {1, 1, 1, 1};
        a().CodeOffset = {0, 0, 0, 0};
        sig().SetKolPointsAbs(20);
        sig().SetArgNaTchkMain(1e-9);
        sig().SetFactFirstPointTime(-2e-9);
        sig().SetPointsBeforeLeft(0);
        for (int i = 0; i < 20; ++i) sig().ReVAW()[static_cast<size_t>(i)] = NoPointValue;
        a().AcqChannelMask = 0x01;
    }
    TAcquisitionState& a() { return state.Instrument.Acq; }
    TSignalObj& sig(int ch = 0) { return state.Signal.YT(ch); }
    double P(int i, int ch = 0) { return sig(ch).ReVAW()[static_cast<size_t>(i)]; }
    void Write(int i, double v) { WriteAcquiredPoint(state, 0, i, false, v); }
    // The hooks keep references to the caller's layers, so the layers must live as long as
    // anything may paint. Only source 0 counts as shown, and without a zoom layer the zone count
    // is 0.
    void Show(FakeLayer& main, FakeLayer* zoom = nullptr) {
        TSignalHooks& h = state.Signal.Hooks;
        h.IsSourceShownOnScreen = [](int sn) { return sn == 0; };
        h.GetSignalLayer = [&main](int) -> ISignalLayer* { return &main; };
        h.GetZoomZoneCount = [zoom] { return zoom ? 1 : 0; };
        h.GetZoomSignalLayer = [zoom](int, int) -> ISignalLayer* { return zoom; };
    }
};

// The envelope modes need a plain store on the first acquisition, since there is nothing yet to
// compare with. The other modes use the same point mode throughout.
TEST_F(AcqPointWriterTest, PointModeByAcquisitionMode) {
    const struct {
        TAcqMode mode;
        int first, later;
    } cases[] = {{TAcqMode::Sample, 0, 0},     {TAcqMode::Segmented, 0, 0}, {TAcqMode::Average, 1, 1},
                 {TAcqMode::EnvMinMax, 0, 2},  {TAcqMode::EnvMax, 0, 3},    {TAcqMode::EnvMin, 0, 4},
                 {TAcqMode::PeakDetect, 5, 5}, {TAcqMode::HighRes, 6, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(AcqPointModeFor(c.mode, true), c.first) << static_cast<int>(c.mode);
        EXPECT_EQ(AcqPointModeFor(c.mode, false), c.later) << static_cast<int>(c.mode);
    }
    // A mode outside the enumeration must raise an assertion instead of falling back to some point
    // mode.
    EXPECT_THROW(AcqPointModeFor(static_cast<TAcqMode>(42), false), EAssertionFailed);
}

TEST_F(AcqPointWriterTest, RunningAverage) {
    a().AcqPointMode = 1;
    a().AvgRunningCount = 4;
    Write(3, 1.0);  // an absent point takes the value as it is
    EXPECT_DOUBLE_EQ(P(3), 1.0);
    // The stored value moves by the difference divided by the running count: 1 + (2 - 1) / 4 =
    // 1.25.
    Write(3, 2.0);
    EXPECT_DOUBLE_EQ(P(3), 1.25);
}

// In point mode 2 an even point and the odd one after it form a pair: the even one holds the
// minimum, the odd one the maximum.
TEST_F(AcqPointWriterTest, MinMaxPairs) {
    a().AcqPointMode = 0;  // the first acquisition of the cycle
    Write(0, 3);
    Write(1, 7);
    a().AcqPointMode = 2;
    Write(0, 1);
    Write(1, 9);
    EXPECT_DOUBLE_EQ(P(0), 1);
    EXPECT_DOUBLE_EQ(P(1), 9);
    // Both values lie inside the stored range 1 to 9, so neither end may move.
    Write(0, 2);
    Write(1, 8);
    EXPECT_DOUBLE_EQ(P(0), 1);
    EXPECT_DOUBLE_EQ(P(1), 9);
    // A value beyond the pair's range widens the other end through its neighbour.
    Write(0, 12);
    EXPECT_DOUBLE_EQ(P(0), 1);
    EXPECT_DOUBLE_EQ(P(1), 12);
    Write(1, -4);
    EXPECT_DOUBLE_EQ(P(0), -4);
    EXPECT_DOUBLE_EQ(P(1), 12);
    // An absent pair takes the value at both points.
    Write(4, 5);
    EXPECT_DOUBLE_EQ(P(4), 5);
    EXPECT_DOUBLE_EQ(P(5), 5);
}

TEST_F(AcqPointWriterTest, EnvelopesAndTheFirstAcquisitionOfACycle) {
    const struct {
        int mode;
        double stored, incoming, result;
    } cases[] = {
        {3, 2, 5, 5}, {3, 2, 1, 2},  {3, NoPointValue, -7, -7},  // maximum
        {4, 2, 5, 2}, {4, 2, 1, 1},  {4, NoPointValue, 7, 7},    // minimum
        {0, 2, 1, 1}, {0, -9, 5, 5},                             // store overwrites
        {5, 2, 1, 1}, {6, 2, 8, 8},
    };
    // Each row seeds the same point anew, so no row depends on the one before. The absent marker
    // must not take part in the comparison: with it stored, the incoming value wins for the
    // maximum and the minimum alike.
    for (const auto& c : cases) {
        sig().ReVAW()[6] = c.stored;
        a().AcqPointMode = c.mode;
        Write(6, c.incoming);
        EXPECT_DOUBLE_EQ(P(6), c.result) << c.mode << " " << c.stored << " " << c.incoming;
    }
}

// One code is 2 / 32000 = 0.0000625 V, so the zero code 20480 is worth 1.28 V and the offset
// becomes 0.1 - 1.28 = -1.18 V. The zero code then reads as the channel offset, 0.1 V, and 16000
// codes above it, half the full scale, read as 1.1 V.
TEST_F(AcqPointWriterTest, CodesBecomeVolts) {
    TAdcInfo& adc = state.Signal.Channels.Adc[1];
    adc.FullScale = 2;
    adc.ZeroCode = 20480;
    adc.Codes = 32000;
    exec("Ch2:Offset 0.1");
    double gain = 0, offset = 0;
    ChannelCodeToVolts(state, 1, gain, offset);
    EXPECT_DOUBLE_EQ(gain, 2.0 / 32000);
    EXPECT_DOUBLE_EQ(offset, 0.1 - 20480.0 / 32000 * 2);
    EXPECT_NEAR(20480 * gain + offset, 0.1, 1e-12);
    EXPECT_NEAR(36480 * gain + offset, 1.1, 1e-12);
}

// Sample i goes to point 2 + 4 * i, so samples 0 to 4 land on points 2, 6, 10, 14 and 18. The
// points between them stay absent until another acquisition with a different start index fills
// them.
TEST_F(AcqPointWriterTest, RandomEquivalentTimeInterleaves) {
    a().EtRandom = true;
    a().InterleaveStep = 4;
    a().InterleaveStartIndex[0] = 2;
    for (int i = 0; i < 6; ++i) Write(i, 10 + i);
    EXPECT_DOUBLE_EQ(P(2), 10);
    EXPECT_DOUBLE_EQ(P(6), 11);
    EXPECT_DOUBLE_EQ(P(10), 12);
    EXPECT_DOUBLE_EQ(P(18), 14);
    // Sample 5 would land on point 22, past the record of 20 points.
    EXPECT_EQ(P(3), NoPointValue);
    // The fixture marks just the 20 points of the record as absent, so an untouched point beyond
    // them still reads 0.
    EXPECT_EQ(sig().ReVAW()[22], 0);
}

// The record is stretched to the full capacity, so the limit tested is that of the storage and not
// that of a shorter record. The last point takes its value, and the index after it must change
// nothing.
TEST_F(AcqPointWriterTest, IndexBeyondTheLargestRecordIsDropped) {
    sig().SetKolPointsAbs(kSignalCapacity);
    sig().ReVAW()[kSignalCapacity - 1] = 0;
    Write(kSignalCapacity - 1, 5);
    Write(kSignalCapacity, 6);
    EXPECT_DOUBLE_EQ(P(kSignalCapacity - 1), 5);
}

// With 5 points before the left edge, the samples 100 to 500 are skipped and 600 becomes point 0.
// The nine samples therefore fill points 0 to 3 with values around 600, 700, 800 and 900, and
// point 4 stays absent. The skipped samples still count as read.
TEST_F(AcqPointWriterTest, SamplesBeforeTheLeftEdgeAreDroppedAndTheRestDithered) {
    sig().SetPointsBeforeLeft(5);
    TInputSignalBuff* b = a().InputBuffers.Slot(0);
    b->StartNewAcq();
    for (int k = 0; k < 9; ++k) b->PutNextChPoint(static_cast<uint16_t>(100 * (k + 1)));
    MoveChannelPoints(state, 0, false);
    EXPECT_EQ(b->GetUnreadPointsCount(), 0);
    for (int i = 0; i < 4; ++i) {
        // The dither spreads a code over its 8 codes.
        EXPECT_GE(P(i), 100 * (i + 6) - 4) << i;
        EXPECT_LT(P(i), 100 * (i + 6) + 4) << i;
    }
    EXPECT_EQ(P(4), NoPointValue);
    // Samples that arrive later continue the count from the buffer's start.
    b->PutNextChPoint(1000);
    MoveChannelPoints(state, 0, false);
    EXPECT_NEAR(P(4), 1000, 4);
}

// A single dithered code may be off by up to 4, so the mean of 400 must come much closer to show
// that the dither has no bias. The running count grows with n to make the stored value a true
// mean, and restarting the buffer brings each sample to point 0 again.
TEST_F(AcqPointWriterTest, DitherAveragesOut) {
    a().AcqPointMode = 1;
    TInputSignalBuff* b = a().InputBuffers.Slot(0);
    for (int n = 1; n <= 400; ++n) {
        a().AvgRunningCount = static_cast<uint16_t>(n);
        b->StartNewAcq();
        b->PutNextChPoint(500);
        MoveChannelPoints(state, 0, false);
    }
    EXPECT_NEAR(P(0), 500, 0.5);
}

// The low byte is cut off and not rounded: 0x1280 gives 0x12, where rounding would give 0x13. The
// exact comparison also shows that no dither is added on this path.
TEST_F(AcqPointWriterTest, EightBitConvertersTakeTheHighByte) {
    state.Signal.Channels.CodeRangesUpTo256 = true;
    TInputSignalBuff* b = a().InputBuffers.Slot(0);
    b->StartNewAcq();
    b->PutNextChPoint(0x1280);
    b->PutNextChPoint(0xA37F);
    MoveChannelPoints(state, 0, false);
    EXPECT_DOUBLE_EQ(P(0), 0x12);
    EXPECT_DOUBLE_EQ(P(1), 0xA3);
}

TEST_F(AcqPointWriterTest, PaintedPointsCarryTheirTimes) {
    FakeLayer main, zoom;
    Show(main, &zoom);
    a().AcqPointMode = 0;
    TInputSignalBuff* b = a().InputBuffers.Slot(0);
    b->StartNewAcq();
    for (int k = 0; k < 3; ++k) b->PutNextChPoint(static_cast<uint16_t>(1000 * (k + 1)));
    FlushInputBuffers(state);
    ASSERT_EQ(main.points.size(), 3u);
    ASSERT_EQ(zoom.points.size(), 3u);
    // The times run -2, -1 and 0 ns. The painted volts are compared with the stored point and not
    // with the code, because the dither makes the exact value unpredictable.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(main.points[static_cast<size_t>(i)].i, i);
        EXPECT_DOUBLE_EQ(main.points[static_cast<size_t>(i)].t, i * 1e-9 - 2e-9);
        EXPECT_DOUBLE_EQ(main.points[static_cast<size_t>(i)].v, P(i));
    }
    // A value that leaves the stored point unchanged is not painted again.
    a().AcqPointMode = 3;
    b->StartNewAcq();
    b->PutNextChPoint(10);
    FlushInputBuffers(state);
    EXPECT_EQ(main.points.size(), 3u);
}

// Three new samples push the ten points left by three: 0, 1 and 2 fall out, and 3 to 9 move to the
// front. The samples go to the end as volts, 100 * 0.5 + 1 = 51, then 101 and 151. They match
// exactly, so the roll path adds no dither.
TEST_F(AcqPointWriterTest, RollShiftsAndAppends) {
    sig().SetKolPointsAbs(10);
    for (int i = 0; i < 10; ++i) sig().ReVAW()[static_cast<size_t>(i)] = i;
    a().CodeGain[0] = 0.5;
    a().CodeOffset[0] = 1;
    TInputSignalBuff* b = a().InputBuffers.Slot(0);
    b->StartNewAcq();
    for (int k : {100, 200, 300}) b->PutNextChPoint(static_cast<uint16_t>(k));
    RollAppendPoints(state, 3, 0x01);
    const std::vector<double> expected{3, 4, 5, 6, 7, 8, 9, 51, 101, 151};
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(P(i), expected[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(b->GetUnreadPointsCount(), 0);
    EXPECT_EQ(state.Signal.SignalStatus.GetSigStatus(0), ssMustRecalc);
}

TEST_F(AcqPointWriterTest, SetUpPreparesTheSignalAndItsLayer) {
    FakeLayer main;
    Show(main);
    exec("INSTR:TimeBase:ScaleT 1us");
    exec("Ch1:Scale 0.1");
    exec("Ch1:Offset 0.05");
    a().Settings.Mode = TAcqMode::EnvMax;
    // Any count but zero means the cycle is already under way, so EnvMax gets its comparing point
    // mode 3.
    a().AvgCycleCount = 3;
    SetupSignalsForAcquisition(state, 0x01);
    TSignalObj& o = sig();
    EXPECT_EQ(o.KolPointsAbs(), GetRecLen(state));
    EXPECT_DOUBLE_EQ(o.TimeFreq_ToDiv(), 1e-6);
    // The screen is ten divisions wide, so a record of 1000 points at 1 us per division would have
    // 100 points in each and a step of 10 ns.
    EXPECT_DOUBLE_EQ(o.ArgNaTchkMain(), 1e-6 / (GetRecLen(state) / 10.0));
    EXPECT_DOUBLE_EQ(o.Time_LeftScreen_Main(), GetPretriggerTime(state));
    // No point has been written in this test, and the new left edge is the first-point time right
    // after the set-up. The next test covers a signal that already holds a point.
    EXPECT_DOUBLE_EQ(o.FactFirstPointTime(), GetPretriggerTime(state));
    EXPECT_EQ(o.PointsBeforeLeft(), state.Signal.Deskew.GetMaxDeskewPoints() + 3);
    EXPECT_DOUBLE_EQ(o.VoltNaDelenieAbs(), 0.1);
    EXPECT_DOUBLE_EQ(o.Middle_Y_Value(), 0.05);
    EXPECT_EQ(a().AcqPointMode, 3);
    EXPECT_TRUE(a().NewDataFlags[0]);
    EXPECT_FALSE(a().AcqStartTimeStamped);
    double gain = 0, offset = 0;
    ChannelCodeToVolts(state, 0, gain, offset);
    EXPECT_DOUBLE_EQ(a().CodeGain[0], gain);
    EXPECT_DOUBLE_EQ(a().CodeOffset[0], offset);
    // One set-up begins the painting exactly once per layer. A second begin would restart the
    // layer needlessly.
    EXPECT_EQ(main.begun, 1);
    EXPECT_EQ(main.beganPoints, GetRecLen(state));
    EXPECT_DOUBLE_EQ(main.left, GetPretriggerTime(state));
    EXPECT_DOUBLE_EQ(main.perDiv, 1e-6);
    EXPECT_EQ(main.random, 0);
    // The first acquisition of a cycle stores plainly.
    a().AvgCycleCount = 0;
    SetupSignalsForAcquisition(state, 0x01);
    EXPECT_EQ(a().AcqPointMode, 0);
}

// The first-point time belongs to the points the signal holds: the set-up of the next acquisition
// leaves the time of the last one's points alone, and the new left edge becomes the time only when
// the new acquisition writes points (here without a time-offset block before them).
TEST_F(AcqPointWriterTest, FirstPointTimeStaysWithThePointsItPlaces) {
    // Gives the signal a point to hold, without which there would be no old time to preserve.
    Write(0, 1.5);
    const double held = sig().FactFirstPointTime();
    const double left = GetPretriggerTime(state);
    // If the two times were equal, the checks below would pass whether or not the set-up moved the
    // time.
    ASSERT_NE(held, left);
    SetupSignalsForAcquisition(state, 0x01);
    EXPECT_EQ(P(0), 1.5);
    EXPECT_DOUBLE_EQ(sig().FactFirstPointTime(), held);
    Write(0, 2.5);
    EXPECT_DOUBLE_EQ(sig().FactFirstPointTime(), left);
    // Roll mode writes through its own path and takes the pending time too.
    sig().SetFactFirstPointTime(held);
    SetupSignalsForAcquisition(state, 0x01);
    EXPECT_DOUBLE_EQ(sig().FactFirstPointTime(), held);
    a().InputBuffers.RestartAll();
    a().InputBuffers.Slot(0)->PutNextChPoint(3);
    RollAppendPoints(state, 1, 0x01);
    EXPECT_DOUBLE_EQ(sig().FactFirstPointTime(), left);
}

// The zoom values are derived from the main ones by the factors of the zone: the left edge is 3
// divisions of 1 us after the main one, a division covers 1 us / 4 = 250 ns, the volts per
// division are halved, and the position is shifted by 0.5 and then doubled.
TEST_F(AcqPointWriterTest, SetUpScalesEachZoomLayerByItsOwnZone) {
    FakeLayer main, zoom;
    Show(main, &zoom);
    TSignalHooks& h = state.Signal.Hooks;
    // Zone 1 has no layer for the channel: the zoom layer is that of zone 2.
    h.GetZoomZoneCount = [] { return 2; };
    h.GetZoomSignalLayer = [&zoom](int, int z) -> ISignalLayer* { return z == 2 ? &zoom : nullptr; };
    // Zone 1 answers 100 everywhere, so a set-up that mixes up the zones gives plainly wrong
    // numbers.
    h.ZoneHorFactor = [](int z) { return z == 2 ? 4.0 : 100.0; };
    h.ZoneVertFactor = [](int z, int) { return z == 2 ? 2.0 : 100.0; };
    h.ZoneVertPosition = [](int z, int) { return z == 2 ? 0.5 : 100.0; };
    h.ZoneLeftEdge = [](int z) { return z == 2 ? 3.0 : 100.0; };
    exec("INSTR:TimeBase:ScaleT 1us");
    SetupSignalsForAcquisition(state, 0x01);
    ASSERT_EQ(main.begun, 1);
    ASSERT_EQ(zoom.begun, 1);
    EXPECT_EQ(zoom.beganPoints, GetRecLen(state));
    EXPECT_DOUBLE_EQ(zoom.left, 1e-6 * 3 + GetPretriggerTime(state));
    EXPECT_DOUBLE_EQ(zoom.perDiv, 1e-6 / 4);
    EXPECT_DOUBLE_EQ(zoom.vpd, main.vpd / 2);
    EXPECT_DOUBLE_EQ(zoom.position, (main.position + 0.5) * 2);
}

}  // namespace
}  // namespace zs::test
