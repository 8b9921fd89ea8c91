#pragma once
// The device and pipe layer of the USB link: one instrument at a time, opened by its fixed device
// path, its pipes reset, written and read with time-outs. Failures raise; the link layer above
// (UsbTransport.h) turns them into results and the communication-error flag.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "instrument/UsbBackend.h"

namespace zs {

// A pipe read that timed out; the message reads "WinUSB ReadPipe Timeout (300 ms)".
class ERuvWinUSBTimeout : public EUsbError {
public:
    using EUsbError::EUsbError;
};

class TUsbDevice {
public:
    TUsbDevice() = default;
    ~TUsbDevice();
    TUsbDevice(const TUsbDevice&) = delete;
    TUsbDevice& operator=(const TUsbDevice&) = delete;

    // The USB stack used from the next open on; without one the first load makes the libusb backend.
    void SetBackend(std::unique_ptr<IUsbBackend> backend);

    // Makes the stack usable once; a failure raises with the prefix "Error loading WinUSB.dll. ...".
    void LoadWinUsb();
    void UnloadWinUsb();

    void OpenUsbDevice(const TUsbDeviceId& id);
    void CloseUsbDevice();
    void WritePipe(uint8_t pipe, const uint8_t* buffer, size_t length);
    // Bytes read; raises ERuvWinUSBTimeout when nothing arrived within timeoutMs.
    size_t ReadPipe(uint8_t pipe, uint8_t* buffer, size_t length, int timeoutMs);
    void ResetPipe(uint8_t pipe);

    bool IsOpen() const { return FOpen; }

    // The bound of a write: the instrument takes a command line at once, so a stuck pipe is a lost link.
    int WriteTimeoutMs = 5000;

private:
    void RequireOpen() const;

    std::unique_ptr<IUsbBackend> FBackend;
    bool FLoaded = false;
    bool FOpen = false;
};

}  // namespace zs
