#pragma once
// A fake pair of bulk pipes in place of the USB stack: what the program writes to 0x01 goes to a
// TPeerInstrument, whose answers come back from 0x81 one transfer each; a running stream is read in
// chunks. Time is simulated: a read that would wait simply reports its time-out at once, and a late
// answer counts down the time-outs of the reads that asked for it. No device is ever touched.
#include <deque>
#include <string>
#include <vector>

#include "instrument/UsbBackend.h"
#include "peer/PeerInstrument.h"

namespace zs::peer {

class TFakeUsbPipes : public IUsbBackend {
public:
    explicit TFakeUsbPipes(TPeerInstrument& instrument) : FInstrument(instrument) {}

    // Switches.
    bool Present = true;     // the device is on the bus
    bool LoadFails = false;  // the USB stack cannot be used
    bool WriteFails = false;

    // One transfer from the device as it stands (raw bytes, no line end added).
    void Inject(const std::string& bytes, int delayMs = 0) { FIn.push_back({bytes, delayMs, false}); }

    // What the tests assert on.
    int Opens = 0;
    int Closes = 0;
    std::vector<int> ResetPipes;
    std::vector<int> ReadTimeouts;  // the time-out of every read, in order
    bool IsOpen() const { return FOpen; }
    size_t Queued() const { return FIn.size(); }
    TUsbDeviceId LastOpened;

    void Load() override;
    void Open(const TUsbDeviceId& id) override;
    void Close() override;
    void SetAutoClearStall(uint8_t pipe, bool on) override;
    void ResetPipe(uint8_t pipe) override;
    void WritePipe(uint8_t pipe, const uint8_t* data, size_t length, int timeoutMs) override;
    TUsbReadStatus ReadPipe(uint8_t pipe, uint8_t* data, size_t length, int timeoutMs, size_t& count) override;

private:
    TPeerInstrument& FInstrument;
    std::deque<TPeerOutput> FIn;
    std::string FStreamRest;  // part of a stream chunk larger than the reader's buffer
    bool FOpen = false;
    bool FGone = false;  // the instrument dropped the link
    bool FCloseAfterStream = false;
};

}  // namespace zs::peer
