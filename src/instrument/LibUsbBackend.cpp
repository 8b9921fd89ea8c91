// The USB link over libusb-1.0: the instrument is the first device with the configured vendor and
// product id; its interface 0 carries the two bulk pipes.
#include <libusb.h>

#include <climits>

#include "instrument/UsbBackend.h"

namespace zs {
namespace {

std::string UsbErrorText(int rc) { return std::string(libusb_strerror(static_cast<libusb_error>(rc))); }

class TLibUsbBackend : public IUsbBackend {
public:
    ~TLibUsbBackend() override {
        Close();
        if (FContext) libusb_exit(FContext);
    }

    void Load() override {
        if (FContext) return;
        const int rc = libusb_init(&FContext);
        if (rc != 0) {
            FContext = nullptr;
            throw EUsbError(UsbErrorText(rc));
        }
    }

    void Open(const TUsbDeviceId& id) override {
        Load();
        libusb_device_handle* h = libusb_open_device_with_vid_pid(FContext, id.VendorId, id.ProductId);
        if (!h) throw EUsbError("The system cannot find the device specified (" + id.Path + ").");
        libusb_set_auto_detach_kernel_driver(h, 1);
        const int rc = libusb_claim_interface(h, 0);
        if (rc != 0) {
            libusb_close(h);
            throw EUsbError(UsbErrorText(rc));
        }
        FHandle = h;
    }

    void Close() override {
        if (!FHandle) return;
        libusb_release_interface(FHandle, 0);
        libusb_close(FHandle);
        FHandle = nullptr;
    }

    // libusb clears a stall when the pipe is reset; there is no separate policy to set.
    void SetAutoClearStall(uint8_t, bool) override { RequireOpen(); }

    void ResetPipe(uint8_t pipe) override {
        RequireOpen();
        const int rc = libusb_clear_halt(FHandle, pipe);
        if (rc != 0) throw EUsbError(UsbErrorText(rc));
    }

    void WritePipe(uint8_t pipe, const uint8_t* data, size_t length, int timeoutMs) override {
        RequireOpen();
        size_t done = 0;
        while (done < length) {
            int sent = 0;
            const int chunk = static_cast<int>(length - done > INT_MAX ? INT_MAX : length - done);
            const int rc = libusb_bulk_transfer(FHandle, pipe, const_cast<uint8_t*>(data + done), chunk, &sent,
                                                static_cast<unsigned>(timeoutMs));
            if (rc != 0) throw EUsbError(UsbErrorText(rc));
            done += static_cast<size_t>(sent);
        }
    }

    TUsbReadStatus ReadPipe(uint8_t pipe, uint8_t* data, size_t length, int timeoutMs, size_t& count) override {
        RequireOpen();
        count = 0;
        int got = 0;
        const int len = static_cast<int>(length > INT_MAX ? INT_MAX : length);
        // A time-out of 0 means "no limit" to libusb; every read here has one.
        const unsigned limit = timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 1u;
        const int rc = libusb_bulk_transfer(FHandle, pipe, data, len, &got, limit);
        // A transfer the time-out ended part way has still brought its bytes: they are not lost.
        if (rc == LIBUSB_ERROR_TIMEOUT && got <= 0) return TUsbReadStatus::TimedOut;
        if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT) throw EUsbError(UsbErrorText(rc));
        count = static_cast<size_t>(got);
        return TUsbReadStatus::Done;
    }

private:
    void RequireOpen() const {
        if (!FHandle) throw EUsbError("The handle is invalid.");
    }

    libusb_context* FContext = nullptr;
    libusb_device_handle* FHandle = nullptr;
};

}  // namespace

std::unique_ptr<IUsbBackend> MakeLibUsbBackend() { return std::make_unique<TLibUsbBackend>(); }

}  // namespace zs
