// The USB link over the fake pipe pair: connecting and draining, answers as transfers, time-outs and
// their texts, acquisition data into the ring, the vendor and product id settings.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "common/Assert.h"
#include "instrument/UsbDevice.h"
#include "instrument/UsbTransport.h"
#include "peer/PeerFixture.h"

namespace zs::test {
namespace {

// UTF-8 for ¶, which closes every answer; kUsbCr below is ¬, which stands in the answer for a
// received carriage return.
const std::string kUsbEnd = "\xC2\xB6";
const std::string kUsbCr = "\xC2\xAC";

class UsbTest : public PeerFixture {
protected:
    UsbTest() {
        UseFakeUsb();
        // Collects the error texts in order of arrival, so a test can check how many were reported
        // as well as what the latest one says.
        state.Instrument.UsbErrorTextHook = [this](const std::string& t) { errors.push_back(t); };
    }
    std::vector<std::string> errors;
};

TEST_F(UsbTest, NoDeviceGivesFalseAndLeavesNothingOpen) {
    usb->Present = false;
    EXPECT_FALSE(ConnectUsb(state));
    EXPECT_TRUE(IsCommError(state));
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test; whatever
    // follows the blank line is left open.
    EXPECT_EQ(errors[0].rfind("Cannot connect to device via USB. Make sure the device is connected and device USB "
                              "driver is installed.\r\n\r\n",
                              0),
              0u);
    // Closing after a failed connect has to be harmless, since callers close without knowing how
    // far the connect got.
    CloseUsb(state);
    EXPECT_FALSE(state.Instrument.Usb.IsOpen());
    EXPECT_FALSE(usb->IsOpen());
}

TEST_F(UsbTest, UnusableUsbStack) {
    usb->LoadFails = true;
    EXPECT_FALSE(ConnectUsb(state));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Error loading WinUSB.dll. Make sure device USB driver is installed.\r\n\r\n", 0), 0u);
}

TEST_F(UsbTest, ConnectResetsBothPipesAndDrainsWhatIsPending) {
    // Queued before connecting, so that the drain has something to discard; otherwise these bytes
    // could be taken for the first answer.
    usb->Inject("left over\r\n");
    ASSERT_TRUE(ConnectUsb(state));
    // Bit 7 of a USB endpoint address marks the direction: 0x81 is the IN pipe, 0x01 the OUT pipe.
    // The comparison also fixes the order, IN first.
    EXPECT_EQ(usb->ResetPipes, (std::vector<int>{0x81, 0x01}));
    // Exactly one read, with a 50 ms time-out, empties the queue.
    EXPECT_EQ(usb->ReadTimeouts, std::vector<int>{50});
    EXPECT_EQ(usb->Queued(), 0u);
    EXPECT_EQ(usb->LastOpened.VendorId, 0xFFFF);
    EXPECT_EQ(usb->LastOpened.Path, UsbDevicePath(0xFFFF, 0x0001));
    // Nothing pending: the drain times out and the connection still stands.
    CloseUsb(state);
    ASSERT_TRUE(ConnectUsb(state));
    EXPECT_FALSE(IsCommError(state));
}

TEST_F(UsbTest, DevicePathAndIdSettings) {
    // The ids appear as four lower-case hex digits padded with zeros, so 0x00AB becomes 00ab.
    EXPECT_EQ(UsbDevicePath(0x1234, 0x00AB),
              "\\\\?\\usb#vid_1234&pid_00ab#TavikScope_XXXX_2020#{00000000-0000-0000-0000-000000000000}");
    CreateUsbLinkCommands(state);
    // The commands take decimal numbers: 4660 is 0x1234 and 171 is 0x00AB. The new ids are used by
    // the next connect.
    state.Root().Exec("INSTR:USB:VendorId 4660;:INSTR:USB:ProductId 171");
    EXPECT_EQ(state.Instrument.UsbVendorId, 0x1234);
    EXPECT_EQ(state.Instrument.UsbProductId, 0x00AB);
    ASSERT_TRUE(ConnectUsb(state));
    EXPECT_EQ(usb->LastOpened.VendorId, 0x1234);
    EXPECT_EQ(usb->LastOpened.ProductId, 0x00AB);
}

TEST_F(UsbTest, OneTransferIsOneAnswer) {
    DefineInterface(state, "USB");
    ASSERT_TRUE(ConnectUsb(state));
    // The last byte of a transfer gives way to the end mark whatever it is, so "X" and "\n" both
    // leave an empty answer and "123\r\n" keeps its carriage return as ¬. The valid two-byte é
    // passes unchanged, while the lone 0xFF, which is not UTF-8, becomes a question mark.
    const struct {
        std::string bytes, answer;
    } cases[] = {{"", kUsbEnd},
                 {"X", kUsbEnd},
                 {"\n", kUsbEnd},
                 {"123\r\n", "123" + kUsbCr + kUsbEnd},
                 {"caf\xC3\xA9\r\n", "caf\xC3\xA9" + kUsbCr + kUsbEnd},
                 {"a\xFF\r\n", "a?" + kUsbCr + kUsbEnd}};
    for (const auto& c : cases) {
        usb->Inject(c.bytes);
        EXPECT_EQ(ReadAnswer(state, false), c.answer) << c.bytes;
        EXPECT_FALSE(IsCommError(state));
    }
    EXPECT_EQ(usb->ReadTimeouts.back(), 20000);
}

TEST_F(UsbTest, ReadTimeoutTextsAndTheLostCommunicationDialog) {
    DefineInterface(state, "USB");
    ASSERT_TRUE(ConnectUsb(state));
    // The pipe itself throws; a try block is used because the text of the exception is checked
    // too.
    try {
        uint8_t b[16];
        state.Instrument.Usb.ReadPipe(kUsbPipeIn, b, sizeof b, 300);
        ADD_FAILURE();
    } catch (const ERuvWinUSBTimeout& e) {
        EXPECT_STREQ(e.what(), "WinUSB ReadPipe Timeout (300 ms)");
    }
    uint8_t b[16];
    size_t count = 99;
    // One level up the same time-out no longer throws: it becomes a false result, the error flag,
    // and a report that wraps the exception's text.
    EXPECT_FALSE(ReadBufferFromUSB(state, b, sizeof b, count, 300));
    EXPECT_TRUE(IsCommError(state));
    EXPECT_EQ(errors.back(), "ReadBufferFromUSB() failed (WinUSB ReadPipe Timeout (300 ms))");

    EXPECT_EQ(ReadAnswer(state, false), "Timeout");
    EXPECT_TRUE(dialogs.questions.empty());
    // The second argument decides whether the user is asked: with false the answer is just
    // "Timeout", with true exactly one question is put and the answer text differs.
    EXPECT_EQ(ReadAnswer(state, true), "Stop Device and Close SW");
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].rfind("Communication error: Communication with the instrument hardware", 0), 0u);
}

TEST_F(UsbTest, WriteFailure) {
    DefineInterface(state, "USB");
    ASSERT_TRUE(ConnectUsb(state));
    // Set only after connecting, so the write is the one step that fails.
    usb->WriteFails = true;
    EXPECT_FALSE(SendCommand(state, "A 1", true));
    EXPECT_TRUE(IsCommError(state));
    EXPECT_EQ(errors.back().rfind("SendBufferToUSB() failed (", 0), 0u);
    // A successful transfer clears the flag again.
    usb->WriteFails = false;
    EXPECT_TRUE(SendCommand(state, "A 1", true));
    EXPECT_FALSE(IsCommError(state));
}

TEST_F(UsbTest, SendingOnAClosedDeviceFailsQuietly) {
    DefineInterface(state, "USB");
    // ConnectUsb was never called; choosing the interface alone does not open the device.
    EXPECT_FALSE(SendCommand(state, "A 1", true));
    EXPECT_TRUE(IsCommError(state));
    EXPECT_EQ(ReadAnswer(state, false), "Timeout");
}

TEST_F(UsbTest, OpeningTwiceIsAProgrammingError) {
    // Opened directly, so the ConnectUsb further down also meets a device that is already open.
    state.Instrument.Usb.OpenUsbDevice(CurrentUsbDeviceId(state.Instrument));
    EXPECT_THROW(state.Instrument.Usb.OpenUsbDevice(CurrentUsbDeviceId(state.Instrument)), EAssertionFailed);
    // ConnectUsb reports it as a failed connection; the caller closes.
    EXPECT_FALSE(ConnectUsb(state));
    CloseUsb(state);
    EXPECT_FALSE(usb->IsOpen());
}

TEST_F(UsbTest, AcquisitionDataGoStraightIntoTheRing) {
    DefineInterface(state, "USB");
    ASSERT_TRUE(ConnectUsb(state));
    // Remembers how many reads connecting took, so that its 50 ms drain is left out of the
    // time-outs compared below.
    const size_t connected = usb->ReadTimeouts.size();
    auto& s = state.Instrument;
    s.AcqStreamingFlag = true;
    usb->Inject(std::string("\x01\x02\x03", 3));
    int ready = 0;
    ASSERT_TRUE(ReadSignalData(state, ready, false));
    EXPECT_EQ(ready, 1);  // the odd byte waits for its partner
    // Words are assembled low byte first: 01 02 gives 0x0201, and the waiting 03 joins the later
    // 04 as 0x0403. The ready count is a running total, 2 after the second call, not the number of
    // words that call added.
    EXPECT_EQ(s.ByteRing.Value(0), 0x0201);
    usb->Inject(std::string("\x04", 1));
    ASSERT_TRUE(ReadSignalData(state, ready, false));
    EXPECT_EQ(ready, 2);
    EXPECT_EQ(s.ByteRing.Value(1), 0x0403);
    // The acquisition step only looks, so that the loop goes on meanwhile; the stream is given up once
    // nothing has come for the data time-out (1000 ms in peak detect mode, else 300 ms).
    s.LastUsbDataTime = std::chrono::steady_clock::now() - std::chrono::milliseconds(500);
    s.Hooks.IsPeakDetectMode = [] { return true; };
    EXPECT_TRUE(ReadSignalData(state, ready, false));
    EXPECT_FALSE(IsCommError(state));
    s.Hooks.IsPeakDetectMode = nullptr;
    EXPECT_FALSE(ReadSignalData(state, ready, false));
    EXPECT_TRUE(IsCommError(state));
    const std::vector<int> looks(usb->ReadTimeouts.begin() + static_cast<long>(connected), usb->ReadTimeouts.end());
    // The expected vector takes its length from the looks themselves: each must have used a 1 ms
    // time-out, however many there were.
    EXPECT_EQ(looks, std::vector<int>(looks.size(), 1));
    // The drain of a break waits for what is still to come.
    ClearCommError(state);
    EXPECT_FALSE(ReadSignalData(state, ready, true));
    EXPECT_EQ(usb->ReadTimeouts.back(), 300);
}

}  // namespace
}  // namespace zs::test
