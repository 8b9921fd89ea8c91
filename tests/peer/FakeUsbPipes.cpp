/*
 * Plays the device's side of the USB calls in memory. Bytes written to pipe 0x01 go straight to
 * the instrument, and the outputs it returns are queued in FIn. A read serves the front of that
 * queue and turns to the instrument's stream only when the queue is empty. Open must come before
 * any pipe call, and after an output that closes the link FGone makes reads and writes throw until
 * the next Open.
 */
#include "peer/FakeUsbPipes.h"

#include <algorithm>
#include <cstring>

namespace zs::peer {

void TFakeUsbPipes::Load() {
    if (LoadFails) throw EUsbError("The specified module could not be found.");
}

void TFakeUsbPipes::Open(const TUsbDeviceId& id) {
    LastOpened = id;
    if (!Present) throw EUsbError("The system cannot find the file specified.");
    FOpen = true;
    FGone = false;
    FStreamRest.clear();
    FCloseAfterStream = false;
    ++Opens;
    FInstrument.OnConnect();
}

void TFakeUsbPipes::Close() {
    // A repeated Close is neither counted nor passed on to the instrument.
    if (!FOpen) return;
    FOpen = false;
    ++Closes;
    FInstrument.OnDisconnect();
}

void TFakeUsbPipes::SetAutoClearStall(uint8_t, bool) {
    if (!FOpen) throw EUsbError("The handle is invalid.");
}

void TFakeUsbPipes::ResetPipe(uint8_t pipe) {
    if (!FOpen) throw EUsbError("The handle is invalid.");
    ResetPipes.push_back(pipe);
}

void TFakeUsbPipes::WritePipe(uint8_t pipe, const uint8_t* data, size_t length, int) {
    if (!FOpen || FGone || WriteFails) throw EUsbError("A device attached to the system is not functioning.");
    if (pipe != 0x01) throw EUsbError("The parameter is incorrect.");
    for (auto& o : FInstrument.OnBytes(reinterpret_cast<const char*>(data), length)) FIn.push_back(std::move(o));
}

TUsbReadStatus TFakeUsbPipes::ReadPipe(uint8_t pipe, uint8_t* data, size_t length, int timeoutMs, size_t& count) {
    ReadTimeouts.push_back(timeoutMs);
    count = 0;
    if (!FOpen || FGone) throw EUsbError("A device attached to the system is not functioning.");
    if (pipe != 0x81) throw EUsbError("The parameter is incorrect.");
    auto deliver = [&](std::string& bytes) {
        count = std::min(length, bytes.size());
        std::memcpy(data, bytes.data(), count);
        bytes.erase(0, count);
    };
    if (!FIn.empty()) {
        TPeerOutput& o = FIn.front();
        // An answer due in 250 ms and read with time-outs of 100 ms gives two time-outs, leaving
        // 150 and then 50, and arrives with the third read.
        if (o.DelayMs > timeoutMs) {
            o.DelayMs -= timeoutMs;
            return TUsbReadStatus::TimedOut;
        }
        if (o.Close) {
            FIn.clear();
            FGone = true;
            throw EUsbError("A device attached to the system is not functioning.");
        }
        // One answer is one transfer; what does not fit the buffer is lost, as with a real pipe.
        std::string bytes = std::move(o.Bytes);
        FIn.pop_front();
        deliver(bytes);
        return TUsbReadStatus::Done;
    }
    if (FStreamRest.empty()) {
        if (FCloseAfterStream) {
            FGone = true;
            throw EUsbError("A device attached to the system is not functioning.");
        }
        TPeerOutput chunk = FInstrument.NextStreamChunk();
        // The close is only remembered here, so the bytes of the last chunk are still delivered
        // before a later read throws.
        FCloseAfterStream = chunk.Close;
        if (chunk.Bytes.empty()) return TUsbReadStatus::TimedOut;
        FStreamRest = std::move(chunk.Bytes);
    }
    // Unlike a queued answer, what doesn't fit the buffer stays in FStreamRest for the next read.
    deliver(FStreamRest);
    return TUsbReadStatus::Done;
}

}  // namespace zs::peer
