#pragma once
// The few calls the USB link makes of the operating system's USB stack: open the instrument, set a
// pipe's stall policy, reset a pipe, write and read bulk pipes with a time-out. The program uses
// libusb behind this interface. Most tests put a fake pipe pair in its place; those of tests/usb run the
// libusb one against an emulated device on an emulated bus. No test touches a real device.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace zs {

// A failed USB operation; what() is the system's message.
class EUsbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr uint8_t kUsbPipeOut = 0x01;  // command lines
constexpr uint8_t kUsbPipeIn = 0x81;   // answers and acquisition data

// The instrument's address on the bus: the fixed device path and the ids it is found by.
struct TUsbDeviceId {
    std::string Path;
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
};

enum class TUsbReadStatus : uint8_t { Done, TimedOut };

class IUsbBackend {
public:
    virtual ~IUsbBackend() = default;
    // Makes the stack usable (the first open does it once); throws EUsbError.
    virtual void Load() = 0;
    // Opens and claims the instrument; throws EUsbError when it is not there.
    virtual void Open(const TUsbDeviceId& id) = 0;
    virtual void Close() = 0;
    // Pipe policy "clear a stall automatically"; throws EUsbError.
    virtual void SetAutoClearStall(uint8_t pipe, bool on) = 0;
    virtual void ResetPipe(uint8_t pipe) = 0;
    // Writes the whole buffer within timeoutMs; throws EUsbError.
    virtual void WritePipe(uint8_t pipe, const uint8_t* data, size_t length, int timeoutMs) = 0;
    // Reads one transfer of at most length bytes. TimedOut when nothing completed within timeoutMs;
    // the transfer is then cancelled before the call returns. Throws EUsbError on other failures.
    virtual TUsbReadStatus ReadPipe(uint8_t pipe, uint8_t* data, size_t length, int timeoutMs, size_t& count) = 0;
};

// The libusb implementation.
std::unique_ptr<IUsbBackend> MakeLibUsbBackend();

}  // namespace zs
