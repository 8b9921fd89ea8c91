// The USB link through the real libusb: the program's own backend opens an emulated instrument on an
// emulated bus (tests/usb/EmulatedUsbDevice.h) and talks to it through usbfs requests, as it would to the
// instrument on a real bus. Connecting and identifying, a whole acquisition read back remotely, answers
// that span packets and URBs, read time-outs, stalled pipes, a device that leaves the bus mid-stream and
// comes back, and devices with other ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/InstrumentIdentity.h"
#include "core/MainCommands.h"
#include "instrument/AcqStep.h"
#include "instrument/UsbTransport.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"
#include "signal/TimeBaser.h"
#include "support/NumberList.h"
#include "usb/EmulatedUsbDevice.h"

namespace zs::test {
namespace {

using TClock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;
using peer::TEmulatedUsbDevice;
using peer::TUsbfsKind;

constexpr uint16_t kVendor = 0xFFFF;  // the ids the settings start with
constexpr uint16_t kProduct = 0x0001;

// The instrument's k-th sample of a stream, over all channels taking part.
int PeerSample(int k) { return 0x0100 + (k * 7) % 0x7000; }

class LibUsbTest : public PeerFixture {
protected:
    LibUsbTest() {
        // A silent instrument costs two seconds here, not twenty.
        state.Instrument.Timeouts.UsbAnswerMs = 2000;
    }
    void SetUp() override {
        // Outside the preload libusb would look at the machine's own bus.
        if (!peer::TUsbTestbed::InMockEnvironment())
            GTEST_FAIL() << "run under umockdev's preload library (ctest starts this program so)";
    }
    // The USB stack goes before the bus it was looking at.
    void TearDown() override { state.Instrument.Usb.UnloadWinUsb(); }

    TEmulatedUsbDevice& Plug(uint16_t vendorId, uint16_t productId, int address,
                             TUsbfsKind kind = TUsbfsKind::ScatterGather) {
        devices.push_back(std::make_unique<TEmulatedUsbDevice>(bed, peer, vendorId, productId, address, kind));
        devices.back()->Plug();
        return *devices.back();
    }
    std::string exec(const std::string& line) { return state.Root().Exec(line, false); }
    std::string LastError() const { return errors.empty() ? std::string() : errors.back(); }

    peer::TUsbTestbed bed;
    std::vector<std::unique_ptr<TEmulatedUsbDevice>> devices;
    // The link's error texts go to the splash status line, which the fixture records.
    std::vector<std::string>& errors = splash;
};

// ---------------------------------------------------------------------------------------------------
TEST_F(LibUsbTest, ConnectsAndIdentifiesTheInstrument) {
    TEmulatedUsbDevice& dev = Plug(kVendor, kProduct, 1);
    ASSERT_EQ(ConnectOverUsb(), crConnected) << LastError();
    EXPECT_EQ(state.Core.Link.CurrentInterface.Get(), "USB");
    EXPECT_TRUE(IsZarnSignature(state));
    EXPECT_EQ(dev.Claims(), 1);
    // Both pipes are reset on connecting, the in pipe first.
    EXPECT_EQ(dev.ClearedHalts(), (std::vector<uint8_t>{0x81, 0x01}));
    EXPECT_EQ(LinesFrom(0), (Lines{"Info:GetSign?", "TEST:RGDAC:DATA? 5", "TEST:RGDAC:DATA? 7", "TEST:RGDAC:DATA? 9",
                                   "Info:GetVer:SW?"}));
    EXPECT_TRUE(peer.EveryLineEndedWithCrLf());
    ASSERT_TRUE(QueryInstrumentVersions(state));
    const auto& id = state.Core.Identity.InstrumentIdentity;
    EXPECT_EQ(id.SerNo, "AB 123");
    EXPECT_TRUE(IsVersionAtLeast(id.FW_Ver, {4, 2, 2, 6}));
    EXPECT_FALSE(IsCommError(state));
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Between exchanges no transfer is left in flight: every read that timed out was cancelled.
    EXPECT_EQ(dev.InFlight(), 0u);
    CloseUsb(state);
    EXPECT_FALSE(state.Instrument.Usb.IsOpen());
}

// The ids the instrument is found by are the settings' ids; a device with other ids is never opened. A
// device that is there but cannot be opened is reported with the reason, not as missing.
TEST_F(LibUsbTest, OnlyTheDeviceWithTheConfiguredIdsIsOpened) {
    const std::string notThere =
        "The system cannot find the device specified (" + UsbDevicePath(kVendor, kProduct) + ").";
    const struct {
        const char* name;
        std::vector<std::pair<uint16_t, uint16_t>> bus;  // the vendor and product id of each device
        std::string settings;
        int opened;               // which of them is opened (from 1), 0 for none
        std::string reason;       // why none was, after the message's first lines
        bool unopenable = false;  // the instrument's node cannot be opened
    } cases[] = {
        {"another product of the vendor", {{kVendor, 0x0002}}, "", 0, notThere},
        {"another vendor's product 1", {{0x1234, kProduct}}, "", 0, notThere},
        {"the instrument beside another device", {{kVendor, 0x0002}, {kVendor, kProduct}}, "", 2, ""},
        {"ids set through the settings",
         {{kVendor, kProduct}, {0x1234, 0x00AB}},
         "INSTR:USB:VendorId 4660;:INSTR:USB:ProductId 171",
         2,
         ""},
        {"the instrument's node cannot be opened",
         {{kVendor, kProduct}},
         "",
         0,
         "Input/Output Error (" + UsbDevicePath(kVendor, kProduct) + ").",
         true},
    };
    CreateUsbLinkCommands(state);
    int address = 1;  // a device that was on the bus leaves its address to nobody
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(devices.empty());
        for (const auto& ids : c.bus) Plug(ids.first, ids.second, address++);
        if (c.unopenable) devices.front()->MakeNodeUnopenable();
        exec("INSTR:USB:VendorId 65535;:INSTR:USB:ProductId 1");
        if (!c.settings.empty()) exec(c.settings);
        splash.clear();
        EXPECT_EQ(ConnectOverUsb(), c.opened ? crConnected : crFailed);
        for (size_t i = 0; i < devices.size(); ++i) {
            const bool opened = static_cast<int>(i) + 1 == c.opened;
            EXPECT_EQ(devices[i]->Claims(), opened ? 1 : 0) << "device " << i + 1;
            if (!opened) {
                EXPECT_EQ(devices[i]->Requests(), 0) << "device " << i + 1;
            }
        }
        if (!c.opened) {
            EXPECT_TRUE(IsCommError(state));
            EXPECT_FALSE(state.Instrument.Usb.IsOpen());
            ASSERT_EQ(splash.size(), 1u);
            EXPECT_EQ(splash[0],
                      "Cannot connect to device via USB. Make sure the device is connected and device USB "
                      "driver is installed.\r\n\r\n" +
                          c.reason);
        }
        // The next case on a bus of its own.
        state.Instrument.Usb.UnloadWinUsb();
        DefineInterface(state, "");
        for (auto& d : devices) d->Unplug();
        devices.clear();
    }
}

// An answer comes in packets of 512 bytes, ended by a short or a zero-length packet; a host controller
// without scatter-gather gets it in URBs of 16 KB. Each answer arrives whole and leaves nothing behind
// for the next one.
TEST_F(LibUsbTest, AnAnswerOverManyPacketsAndUrbsArrivesWhole) {
    const size_t lengths[] = {1, 509, 510, 511, 1022, 16382, 16383, 20000, 40000};
    for (TUsbfsKind kind : {TUsbfsKind::ScatterGather, TUsbfsKind::Continuation}) {
        SCOPED_TRACE(kind == TUsbfsKind::ScatterGather ? "scatter-gather" : "16 KB URBs");
        TEmulatedUsbDevice& dev = Plug(kVendor, kProduct, kind == TUsbfsKind::ScatterGather ? 1 : 2, kind);
        ASSERT_EQ(ConnectOverUsb(), crConnected);
        for (size_t n : lengths) {
            std::string text(n, ' ');
            for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('A' + (i * 7 + i / 26) % 26);
            peer.SetAnswer("Test:Long?", text);
            const size_t urbsBefore = dev.InUrbs().size();
            EXPECT_EQ(TryQueryLine(state, "Test:Long?", false).value_or("(none)"), text) << n << " bytes";
            const std::vector<int> urbs = dev.InUrbs();
            // One URB with scatter-gather; several of at most 16 KB without.
            if (kind == TUsbfsKind::Continuation) {
                EXPECT_GE(urbs.size(), urbsBefore + 2) << n << " bytes";
                for (size_t i = urbsBefore; i < urbs.size(); ++i) EXPECT_LE(urbs[i], 16384) << n << " bytes";
            } else {
                EXPECT_EQ(urbs.size(), urbsBefore + 1) << n << " bytes";
            }
            EXPECT_EQ(QueryIntArg(state, "TEST:RGDAC:DATA", static_cast<int>(n)), static_cast<int>(n));
            EXPECT_FALSE(IsCommError(state)) << n << " bytes";
        }
        EXPECT_EQ(dev.InFlight(), 0u);
        CloseUsb(state);
        DefineInterface(state, "");
        dev.Unplug();
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A read that times out has cancelled its transfer before it returns, and is over within its time-out:
// an answer read fails with the time-out's text, a look from the main loop finds nothing and fails
// nothing, and a transfer that the time-out ended part way keeps the bytes that had come.
TEST_F(LibUsbTest, AReadTimesOutWithinItsTimeAndCancelsItsTransfer) {
    TEmulatedUsbDevice& dev = Plug(kVendor, kProduct, 1);
    ASSERT_EQ(ConnectOverUsb(), crConnected);
    std::vector<uint8_t> buffer(kUsbAnswerBufferSize);
    size_t count = 99;

    // An answer later than the read waits.
    Fault("TEST:RGDAC:DATA? 4", peer::TFault::Late, "", 1, 1500);
    ASSERT_TRUE(SendCommand(state, "TEST:RGDAC:DATA? 4", true));
    auto t0 = TClock::now();
    EXPECT_FALSE(ReadBufferFromUSB(state, buffer.data(), kUsbAnswerReadSize, count, 300));
    auto took = TClock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::milliseconds(1200));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(IsCommError(state));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "ReadBufferFromUSB() failed (WinUSB ReadPipe Timeout (300 ms))");
    EXPECT_EQ(dev.InFlight(), 0u);
    EXPECT_GE(dev.Discards(), 1);

    // The main loop's look of a millisecond: nothing, and no failure.
    const size_t errorsBefore = errors.size();
    t0 = TClock::now();
    EXPECT_EQ(PollBufferFromUSB(state, buffer.data(), kUsbAnswerReadSize, count, 1), TUsbPoll::Nothing);
    EXPECT_LT(TClock::now() - t0, std::chrono::milliseconds(300));
    EXPECT_EQ(errors.size(), errorsBefore);
    EXPECT_EQ(dev.InFlight(), 0u);

    // The late answer is not lost: it is the next transfer once it has come.
    ASSERT_TRUE(peer::TPeerServer::WaitFor(
        [&] { return PollBufferFromUSB(state, buffer.data(), kUsbAnswerReadSize, count, 20) == TUsbPoll::Done; },
        3000));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(count)), "4\r\n");

    // A stream that stops after one full packet: the read's time-out ends the transfer with those bytes.
    peer::TStreamPlan plan;
    plan.SampleWords = 100000;
    plan.KeepAliveEvery = 0;
    plan.StallAfterWords = TEmulatedUsbDevice::kPacketSize / 2;  // the time offset's five words and samples
    peer.SetStream(plan);
    ASSERT_TRUE(SendCommand(state, "Run:GO", true));
    EXPECT_TRUE(ReadBufferFromUSB(state, buffer.data(), kUsbAnswerReadSize, count, 300));
    EXPECT_EQ(count, static_cast<size_t>(TEmulatedUsbDevice::kPacketSize));
    EXPECT_EQ(buffer[10] | buffer[11] << 8, PeerSample(0));
    EXPECT_EQ(dev.InFlight(), 0u);
}

// Acquisition data go straight into the ring's free room, which is seldom a whole number of packets (the
// ring's size is not one, and the reader leaves it anywhere): a stream longer than the ring arrives word
// for word, in order, across the ring's end.
TEST_F(LibUsbTest, AStreamLongerThanTheRingArrivesWholeWhateverRoomTheRingLeaves) {
    Plug(kVendor, kProduct, 1);
    ASSERT_EQ(ConnectOverUsb(), crConnected);
    constexpr size_t kSamples = 400000;  // 800 KB
    peer::TStreamPlan plan;
    plan.SampleWords = static_cast<int>(kSamples);
    plan.KeepAliveEvery = 0;
    peer.SetStream(plan);
    auto& ring = state.Instrument.ByteRing;
    ring.ClearBuffer();
    ASSERT_TRUE(SendCommand(state, "Run:GO", true));
    // The time offset's five words, the samples, the end code.
    const size_t total = 5 + kSamples + 2;
    std::vector<uint16_t> words;
    const auto limit = TClock::now() + std::chrono::seconds(60);
    while (words.size() < total && TClock::now() < limit) {
        int ready = ring.ReadyAllPoints();
        if (words.size() + static_cast<size_t>(ready) < total) {
            ASSERT_TRUE(ReadUsbSignalData(state, ready)) << LastError();
        }
        // The reader takes an odd share each time, so that the room it leaves is anything.
        for (int n = std::min(ready, 777); n > 0; --n) {
            uint16_t w = 0;
            ASSERT_TRUE(ring.Extract_aPoint(w));
            words.push_back(w);
        }
    }
    ASSERT_EQ(words.size(), total);
    EXPECT_EQ(std::vector<uint16_t>(words.begin(), words.begin() + 5),
              (std::vector<uint16_t>{0, 0x1D1D, 5, 1, 0x1234}));
    for (size_t k = 0; k < kSamples; ++k) ASSERT_EQ(words[5 + k], PeerSample(static_cast<int>(k))) << "sample " << k;
    EXPECT_EQ(words[5 + kSamples], 0);
    EXPECT_EQ(words[6 + kSamples], 0x0B0B);
    EXPECT_FALSE(IsCommError(state));
}

// ---------------------------------------------------------------------------------------------------
// The program's acquisition over the libusb link, as AcqEndToEndTest plays it over LAN.
class LibUsbAcquisitionTest : public LibUsbTest {
protected:
    LibUsbAcquisitionTest() {
        InstallModuleHooks(state);
        InitLanguages(state);
        RegisterAllSettings(state);
        exec("Header OFF");
        auto& t = state.Instrument.Timeouts;
        t.ReconnectBackoffFirstMs = 100;
        t.ReconnectBackoffMaxMs = 400;
    }

    // Connects over USB and enables Ch1 alone, real time: the whole record behind one time-offset block.
    void Prepare() {
        peer.SetAnswer("Freq:Ready?", "OFF");
        for (int ch = 1; ch <= 4; ++ch) peer.SetAnswer("Ch" + std::to_string(ch) + ":GetAdcInfo?", "2,20480,32000");
        ASSERT_EQ(ConnectOverUsb(), crConnected) << LastError();
        SetSamplingModeSelector(state, smsRealTime);
        ASSERT_FALSE(IsCommError(state));
        state.Instrument.UnitReadyFlag = true;
        exec("Ch1:Display OFF;Display ON");
        for (int ch = 2; ch <= 4; ++ch) exec("Ch" + std::to_string(ch) + ":Display OFF");
        recLen = GetRecLen(state);
        ASSERT_GT(recLen, 0);
        for (const auto& l : peer.Transcript())
            if (l.rfind("Acq:RecordLen ", 0) == 0) sentLen = std::stoi(l.substr(14));
        ASSERT_GT(sentLen, recLen);
    }
    void StreamWholeRecords() {
        peer::TStreamPlan plan;
        plan.SampleWords = sentLen;
        plan.KeepAliveEvery = 300;
        peer.SetStream(plan);
    }
    // Steps the acquisition until cond holds; false after ms. Notes the longest step.
    bool StepUntil(const std::function<bool()>& cond, int ms) {
        const auto limit = TClock::now() + std::chrono::milliseconds(ms);
        while (!cond()) {
            if (TClock::now() >= limit) return false;
            const auto t0 = TClock::now();
            AcqProcessStep(state);
            longestStep = std::max(longestStep, TClock::now() - t0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // A Single to its end; then the remote client's "Wfm:Data?" holds the instrument's samples in volts.
    void AcquireAndReadBack() {
        StreamWholeRecords();
        SetRunControlSingle(state);
        ASSERT_TRUE(StepUntil([&] { return GetRunControlState(state) == rcsStop; }, 15000))
            << state.Instrument.Acq.StreamError << LastError();
        ExpectTheInstrumentsWaveform();
    }
    void ExpectTheInstrumentsWaveform() {
        const TAcquisitionState& a = state.Instrument.Acq;
        const double gain = a.CodeGain[0], offset = a.CodeOffset[0];
        ASSERT_NE(gain, 0.0);
        const int before = state.Signal.YT(Ch1).PointsBeforeLeft();
        exec("Wfm:Source Ch1");
        const std::vector<double> data = ParseNumberList(exec("Wfm:Data?"));
        ASSERT_EQ(static_cast<int>(data.size()), recLen);
        for (int i = 0; i < recLen; ++i) {
            // Within the writer's dither of four codes either way, and the digits of the transfer.
            const double v = offset + gain * PeerSample(i + before), got = data[static_cast<size_t>(i)];
            ASSERT_LE(std::abs(got - v), 4.0 * std::abs(gain) + std::abs(v) * 1e-4) << "point " << i;
        }
    }

    int recLen = 0;
    int sentLen = 0;
    TClock::duration longestStep{};
};

class LibUsbAcquisitionKinds : public LibUsbAcquisitionTest, public ::testing::WithParamInterface<TUsbfsKind> {};

TEST_P(LibUsbAcquisitionKinds, ASingleReadsTheInstrumentsRecordAndAClientReadsItBack) {
    TEmulatedUsbDevice& dev = Plug(kVendor, kProduct, 1, GetParam());
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    AcquireAndReadBack();
    ASSERT_FALSE(HasFatalFailure());
    // A second one reads its own record.
    AcquireAndReadBack();
    EXPECT_EQ(peer.Count("Run:GO"), 2);
    EXPECT_FALSE(IsCommError(state));
    EXPECT_EQ(dev.Claims(), 1);
}

INSTANTIATE_TEST_SUITE_P(Usbfs, LibUsbAcquisitionKinds,
                         ::testing::Values(TUsbfsKind::ScatterGather, TUsbfsKind::Continuation), [](const auto& info) {
                             return std::string(info.param == TUsbfsKind::ScatterGather ? "ScatterGather"
                                                                                        : "ChainedUrbs");
                         });

// A pipe that stalls fails its transfer: the link is lost, the stall is cleared at once (the pipes'
// policy) and again by the reconnection's reset, and the next Single completes.
class LibUsbStallTest : public LibUsbAcquisitionTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(LibUsbStallTest, AStalledPipeIsClearedAndTheLinkComesBack) {
    const uint8_t pipe = GetParam();
    TEmulatedUsbDevice& dev = Plug(kVendor, kProduct, 1);
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    const size_t cleared = dev.ClearedHalts().size();
    peer::TStreamPlan plan;
    plan.SampleWords = sentLen;
    plan.StallAfterWords = sentLen / 2;
    peer.SetStream(plan);
    if (pipe == 0x81) {
        SetRunControlSingle(state);
        ASSERT_TRUE(StepUntil([&] { return peer.StreamWordsSent() >= sentLen / 2; }, 10000));
        ASSERT_TRUE(state.Instrument.AcqStreamingFlag);
    }
    dev.Stall(pipe);
    if (pipe == 0x01) SetRunControlSingle(state);
    ASSERT_TRUE(StepUntil([&] { return IsCommError(state); }, 5000));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("failed (Pipe error)"), std::string::npos) << errors.back();
    // Cleared right after the failed transfer, before any reconnection.
    EXPECT_FALSE(dev.Halted(pipe));
    const std::vector<uint8_t> halts = dev.ClearedHalts();
    ASSERT_GT(halts.size(), cleared);
    EXPECT_EQ(halts[cleared], pipe);
    EXPECT_EQ(dev.Claims(), 1);
    // The acquisition step reconnects and acquires again.
    ASSERT_TRUE(StepUntil([&] { return dev.Claims() == 2 && !IsCommError(state); }, 10000));
    StreamWholeRecords();
    if (GetRunControlState(state) == rcsStop) SetRunControlSingle(state);
    ASSERT_TRUE(StepUntil([&] { return GetRunControlState(state) == rcsStop; }, 15000));
    ExpectTheInstrumentsWaveform();
    EXPECT_FALSE(IsCommError(state));
}

INSTANTIATE_TEST_SUITE_P(Pipes, LibUsbStallTest, ::testing::Values(uint8_t{0x81}, uint8_t{0x01}),
                         [](const auto& info) { return std::string(info.param == 0x81 ? "In" : "Out"); });

// The instrument leaves the bus in the middle of a stream: the link is lost, no step waits meanwhile,
// and once it is back (at a new address, as after any re-plugging) the program finds it again, sets it up
// and acquires as before.
TEST_F(LibUsbAcquisitionTest, TheInstrumentUnpluggedMidStreamIsFoundAgainWhenItComesBack) {
    TEmulatedUsbDevice& first = Plug(kVendor, kProduct, 1);
    Prepare();
    ASSERT_FALSE(HasFatalFailure());
    state.Instrument.Timeouts.UsbAnswerMs = 20000;  // a step that waited for an answer would show
    peer::TStreamPlan plan;
    plan.SampleWords = sentLen;
    plan.StallAfterWords = sentLen / 2;
    peer.SetStream(plan);
    SetRunControlSingle(state);
    ASSERT_TRUE(StepUntil([&] { return peer.StreamWordsSent() >= sentLen / 2; }, 10000));
    ASSERT_TRUE(state.Instrument.AcqStreamingFlag);

    first.Unplug();
    longestStep = {};
    ASSERT_TRUE(StepUntil([&] { return IsCommError(state); }, 3000));
    EXPECT_FALSE(state.Instrument.AcqStreamingFlag);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "ReadBufferFromUSB() failed (No such device (it may have been disconnected))");
    // Away for a while: the attempts to reconnect find nothing, and hold no step.
    StepUntil([] { return false; }, 1500);
    EXPECT_TRUE(IsCommError(state));
    EXPECT_LT(longestStep, std::chrono::milliseconds(1000));
    const size_t lines = peer.Transcript().size();

    TEmulatedUsbDevice& back = Plug(kVendor, kProduct, 2);
    ASSERT_TRUE(StepUntil([&] { return !IsCommError(state) && back.Claims() == 1; }, 10000)) << LastError();
    const Lines after = LinesFrom(lines);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "Info:GetSign?");
    StreamWholeRecords();
    if (GetRunControlState(state) == rcsStop) SetRunControlSingle(state);
    ASSERT_TRUE(StepUntil([&] { return GetRunControlState(state) == rcsStop; }, 15000));
    ExpectTheInstrumentsWaveform();
    EXPECT_EQ(first.Claims(), 1);
}

}  // namespace
}  // namespace zs::test
