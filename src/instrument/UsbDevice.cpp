/*
 * Owns one USB backend and tracks two states over it: stack loaded and device open. Opening loads
 * the stack first, and pipe calls require an open device. Load and open failures are rethrown as
 * EUsbError with a prefix for the user, while pipe errors pass through unchanged and a timed-out
 * read becomes an exception of its own.
 */
#include "instrument/UsbDevice.h"

#include "common/Assert.h"

namespace zs {

namespace {
const char* const kLoadErrorPrefix = "Error loading WinUSB.dll. Make sure device USB driver is installed.\r\n\r\n";
const char* const kOpenErrorPrefix =
    "Cannot connect to device via USB. Make sure the device is connected and device USB driver is installed."
    "\r\n\r\n";
}  // namespace

TUsbDevice::~TUsbDevice() {
    try {
        // Closing may raise from the backend, and an exception leaving a destructor would end the
        // program.
        CloseUsbDevice();
    } catch (...) {}
}

void TUsbDevice::SetBackend(std::unique_ptr<IUsbBackend> backend) {
    ZS_ASSERT(!FOpen, "TUsbDevice.SetBackend: the device is open");
    FBackend = std::move(backend);
    FLoaded = false;
}

void TUsbDevice::LoadWinUsb() {
    if (FLoaded) return;
    try {
        if (!FBackend) FBackend = MakeLibUsbBackend();
        FBackend->Load();
    } catch (const std::exception& e) {
        throw EUsbError(kLoadErrorPrefix + std::string(e.what()));
    }
    // Set after Load has succeeded, so a failed load is tried again at the next open.
    FLoaded = true;
}

void TUsbDevice::UnloadWinUsb() {
    CloseUsbDevice();
    FBackend.reset();
    FLoaded = false;
}

void TUsbDevice::OpenUsbDevice(const TUsbDeviceId& id) {
    LoadWinUsb();
    ZS_ASSERT(!FOpen, "OpenUsbDevice: a device is open already");
    try {
        FBackend->Open(id);
    } catch (const std::exception& e) {
        throw EUsbError(kOpenErrorPrefix + std::string(e.what()));
    }
    FOpen = true;
}

void TUsbDevice::CloseUsbDevice() {
    if (!FOpen) return;
    // Cleared before the backend call: if Close raises, the device still counts as closed and is
    // not closed twice.
    FOpen = false;
    FBackend->Close();
}

void TUsbDevice::RequireOpen() const { ZS_ASSERT(FOpen, "USB device is not open"); }

void TUsbDevice::WritePipe(uint8_t pipe, const uint8_t* buffer, size_t length) {
    RequireOpen();
    FBackend->WritePipe(pipe, buffer, length, WriteTimeoutMs);
}

size_t TUsbDevice::ReadPipe(uint8_t pipe, uint8_t* buffer, size_t length, int timeoutMs) {
    RequireOpen();
    size_t count = 0;
    if (FBackend->ReadPipe(pipe, buffer, length, timeoutMs, count) == TUsbReadStatus::TimedOut)
        throw ERuvWinUSBTimeout("WinUSB ReadPipe Timeout (" + std::to_string(timeoutMs) + " ms)");
    return count;
}

void TUsbDevice::ResetPipe(uint8_t pipe) {
    RequireOpen();
    FBackend->SetAutoClearStall(pipe, true);
    FBackend->ResetPipe(pipe);
}

}  // namespace zs
