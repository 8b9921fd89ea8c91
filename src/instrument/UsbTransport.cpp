/*
 * Turns the raising calls of the USB device into results, the communication-error flag and an
 * optional error text. Connecting opens the device, resets both pipes and drains the in pipe;
 * after that, commands go to the out pipe, while answers and acquisition data share the in pipe.
 * Reads come in two kinds: waiting ones, for which a time-out is a failure, and polls, for which
 * it means that nothing has come yet. Acquisition bytes are read straight into the byte ring.
 */
#include "instrument/UsbTransport.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "common/Assert.h"
#include "instrument/InstrumentTier.h"
#include "instrument/LanTransport.h"
#include "instrument/TextProtocol.h"

namespace zs {

namespace {

// The device interface id of the instrument's driver; a value of the target hardware.
const char* const kUsbDeviceInterfaceGuid = "00000000-0000-0000-0000-000000000000";

void ReportUsbError(TInstrumentTier& st, const char* what, const std::exception& e) {
    SetCommError(st);
    if (st.Instrument.UsbErrorTextHook)
        st.Instrument.UsbErrorTextHook(std::string(what) + " failed (" + e.what() + ")");
}

// The received bytes as UTF-8 text; a byte that starts no valid sequence becomes "?".
std::string DecodeUtf8(const uint8_t* p, size_t n) {
    std::string r;
    r.reserve(n);
    size_t i = 0;
    while (i < n) {
        const uint8_t c = p[i];
        // The sequence length from the lead byte's high bits: 0x41 gives 1, 0xE2 gives 3. A
        // continuation byte such as 0x82 gives 0 and cannot start a character.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the buffer is refused before its missing bytes are
        // read. 0xC0 and 0xC1 could only start overlong forms of ASCII characters.
        bool ok = len > 0 && i + len <= n && !(len == 2 && c < 0xC2);
        for (size_t k = 1; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (ok) {
            r.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            r += '?';
            ++i;
        }
    }
    return r;
}

}  // namespace

std::string UsbDevicePath(uint16_t VendorId, uint16_t ProductId) {
    char ids[32];
    // Four lower-case hex digits with leading zeros: an id of 418 is written as 01a2.
    std::snprintf(ids, sizeof ids, "vid_%04x&pid_%04x", VendorId, ProductId);
    return std::string("\\\\?\\usb#") + ids + "#TavikScope_XXXX_2020#{" + kUsbDeviceInterfaceGuid + "}";
}

TUsbDeviceId CurrentUsbDeviceId(const TInstrumentState& in) {
    return {UsbDevicePath(in.UsbVendorId, in.UsbProductId), in.UsbVendorId, in.UsbProductId};
}

bool ConnectUsb(TInstrumentTier& st) {
    TInstrumentState& s = st.Instrument;
    try {
        // The open must come first, since a pipe reset asserts an open device.
        s.Usb.OpenUsbDevice(CurrentUsbDeviceId(s));
        s.Usb.ResetPipe(kUsbPipeIn);
        s.Usb.ResetPipe(kUsbPipeOut);
    } catch (const std::exception& e) {
        // The device may still be open; the caller closes it.
        SetCommError(st);
        if (s.UsbErrorTextHook) s.UsbErrorTextHook(e.what());
        return false;
    }
    // Whatever the instrument still had queued; normally nothing, and the read times out.
    std::vector<uint8_t> scratch(kUsbDrainBufferSize);
    try {
        // Bytes left in the pipe would be taken for the answer to the first query. This is a
        // single read, and its failure of whatever kind neither fails the connect nor sets the
        // error flag.
        s.Usb.ReadPipe(kUsbPipeIn, scratch.data(), scratch.size(), s.Timeouts.UsbDrainMs);
    } catch (const std::exception&) {}
    return true;
}

void CloseUsb(TInstrumentTier& st) {
    // With the LAN as the current interface the awaited answers are not due over USB, so closing
    // the USB device must not fail them.
    if (st.Core.Link.CurrentInterface.IsUsb()) FailAwaitedAnswer(st);
    st.Instrument.Usb.CloseUsbDevice();
}

bool SendBufferToUSB(TInstrumentTier& st, const uint8_t* Buffer, size_t Length) {
    // Cleared before the transfer, so that afterwards the flag speaks of this transfer and not of
    // an earlier one.
    ClearCommError(st);
    try {
        st.Instrument.Usb.WritePipe(kUsbPipeOut, Buffer, Length);
        return true;
    } catch (const std::exception& e) {
        ReportUsbError(st, "SendBufferToUSB()", e);
        return false;
    }
}

bool ReadBufferFromUSB(TInstrumentTier& st, uint8_t* Buffer, size_t Length, size_t& Count, int TimeoutMs) {
    ClearCommError(st);
    Count = 0;
    try {
        Count = st.Instrument.Usb.ReadPipe(kUsbPipeIn, Buffer, Length, TimeoutMs);
        return true;
    } catch (const std::exception& e) {
        ReportUsbError(st, "ReadBufferFromUSB()", e);
        return false;
    }
}

std::string ReadUsbAnswer(TInstrumentTier& st) {
    std::vector<uint8_t> buffer(kUsbAnswerBufferSize);
    size_t count = 0;
    // Every failure of the read, not just a time-out, gives this word, and it is returned without
    // the marking a real answer gets.
    if (!ReadBufferFromUSB(st, buffer.data(), kUsbAnswerReadSize, count, st.Instrument.Timeouts.UsbAnswerMs))
        return "Timeout";
    return MarkAnswer(DecodeUtf8(buffer.data(), count));
}

TUsbPoll PollBufferFromUSB(TInstrumentTier& st, uint8_t* Buffer, size_t Length, size_t& Count, int TimeoutMs) {
    Count = 0;
    try {
        Count = st.Instrument.Usb.ReadPipe(kUsbPipeIn, Buffer, Length, TimeoutMs);
    } catch (const ERuvWinUSBTimeout&) {
        return TUsbPoll::Nothing;
    } catch (const std::exception& e) {
        ReportUsbError(st, "ReadBufferFromUSB()", e);
        return TUsbPoll::Failed;
    }
    // Reached when a transfer completed. A look that found nothing leaves the flag as it was,
    // unlike ReadBufferFromUSB, which clears it up front.
    ClearCommError(st);
    return TUsbPoll::Done;
}

TUsbPoll PollUsbAnswer(TInstrumentTier& st, int timeoutMs, std::string& marked) {
    std::vector<uint8_t> buffer(kUsbAnswerBufferSize);
    size_t count = 0;
    const TUsbPoll r = PollBufferFromUSB(st, buffer.data(), kUsbAnswerReadSize, count, timeoutMs);
    // Without an answer the caller's string stays untouched, so the result has to be checked
    // before it is used.
    if (r == TUsbPoll::Done) marked = MarkAnswer(DecodeUtf8(buffer.data(), count));
    return r;
}

bool ReadUsbSignalData(TInstrumentTier& st, int& ReadyPoints, bool wait) {
    TInstrumentState& s = st.Instrument;
    uint8_t* place = nullptr;
    // The read writes directly into the ring at this place, and Putting_N_Bytes then enters the
    // bytes that came. With no room nothing is read, which is no failure: the points already there
    // are still reported.
    const int room = s.ByteRing.PutBytesPlaceData(place);
    const bool peak = s.Hooks.IsPeakDetectMode && s.Hooks.IsPeakDetectMode();
    const int dataMs = peak ? s.Timeouts.UsbPeakDetectDataMs : s.Timeouts.UsbDataMs;
    bool ok = true;
    if (room > 0 && wait) {
        size_t count = 0;
        ok = ReadBufferFromUSB(st, place, static_cast<size_t>(room), count, dataMs);
        if (ok) s.ByteRing.Putting_N_Bytes(static_cast<int>(count));
    } else if (room > 0) {
        size_t count = 0;
        // Taken before the look, so the time spent in the look itself is not counted as silence.
        const auto now = std::chrono::steady_clock::now();
        switch (PollBufferFromUSB(st, place, static_cast<size_t>(room), count, s.Timeouts.UsbPollMs)) {
            case TUsbPoll::Done:
                s.ByteRing.Putting_N_Bytes(static_cast<int>(count));
                s.LastUsbDataTime = now;
                break;
            case TUsbPoll::Failed: ok = false; break;
            case TUsbPoll::Nothing:
                // Many short looks together stand for one long read. With a data time-out of 300
                // ms, an empty look 300 ms after the last data still passes and a later one fails.
                // LastUsbDataTime must be current when a stream begins, since the first empty look
                // is already measured against it.
                if (now - s.LastUsbDataTime > std::chrono::milliseconds(dataMs)) {
                    // No data for the data time-out, as a read that waited it would have found.
                    SetCommError(st);
                    if (s.UsbErrorTextHook)
                        s.UsbErrorTextHook("ReadBufferFromUSB() failed (WinUSB ReadPipe Timeout (" +
                                           std::to_string(dataMs) + " ms))");
                    ok = false;
                }
                break;
        }
    }
    // Set on failure too, so points received earlier can still be taken.
    ReadyPoints = s.ByteRing.ReadyAllPoints();
    return ok;
}

bool ReadSignalData(TInstrumentTier& st, int& ReadyPoints, bool DuringBreak) {
    ZS_ASSERT(DuringBreak || st.Instrument.AcqStreamingFlag, "ReadSignalData: no acquisition stream is open");
    // The drain of a break waits for the stream's end; the acquisition step only looks.
    if (st.Core.Link.CurrentInterface.IsUsb()) return ReadUsbSignalData(st, ReadyPoints, DuringBreak);
    return ReadLanSignalData(st, ReadyPoints);
}

void CreateUsbLinkCommands(TInstrumentTier& st) {
    TInstrumentState& s = st.Instrument;
    auto into = [](uint16_t& field) {
        // The handler keeps a reference to the field, so the instrument state must outlive the
        // command. The Max of 65535 below keeps the narrowing to 16 bits free of loss. A new id
        // takes effect at the next ConnectUsb, which builds the device id from these fields; a
        // device already open stays open.
        return [&field](TAppleHandler* h) {
            field = static_cast<uint16_t>(static_cast<TIntEditApplHandler*>(h)->GetValue64());
        };
    };
    st.Root().AddIntNewEditSwCommand("INSTR:USB:VendorId", {.InitVal = s.UsbVendorId,
                                                            .AfterChange = into(s.UsbVendorId),
                                                            .FineStep = 1,
                                                            .CoarseStep = 256,
                                                            .Max = 65535,
                                                            .Mid = 32768});
    st.Root().AddIntNewEditSwCommand("INSTR:USB:ProductId", {.InitVal = s.UsbProductId,
                                                             .AfterChange = into(s.UsbProductId),
                                                             .FineStep = 1,
                                                             .CoarseStep = 256,
                                                             .Max = 65535,
                                                             .Mid = 32768});
}

}  // namespace zs
