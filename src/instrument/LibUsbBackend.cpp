// The USB link over libusb-1.0: the instrument is the first device with the configured vendor and
// product id; its interface 0 carries the two bulk pipes.
#include <libusb.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <vector>

#include "instrument/UsbBackend.h"

namespace zs {
namespace {

std::string UsbErrorText(int rc) { return std::string(libusb_strerror(static_cast<libusb_error>(rc))); }

// libusb takes a time-out of 0 for "no limit"; every transfer here has one.
unsigned TransferLimit(int timeoutMs) { return timeoutMs > 0 ? static_cast<unsigned>(timeoutMs) : 1u; }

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
        libusb_device_handle* h = OpenFirst(id);
        libusb_set_auto_detach_kernel_driver(h, 1);
        const int rc = libusb_claim_interface(h, 0);
        if (rc != 0) {
            libusb_close(h);
            throw EUsbError(UsbErrorText(rc));
        }
        FHandle = h;
        const int packet = libusb_get_max_packet_size(libusb_get_device(h), kUsbPipeIn);
        FInPacket = packet > 0 ? static_cast<size_t>(packet) : 512;
        FHeld.clear();
        FAutoClear.clear();
    }

    void Close() override {
        if (!FHandle) return;
        libusb_release_interface(FHandle, 0);
        libusb_close(FHandle);
        FHandle = nullptr;
        FHeld.clear();
    }

    // A pipe with the policy on has a stall cleared as soon as a transfer fails on it: that transfer
    // fails, the next one goes through. libusb leaves a stalled pipe halted until it is cleared.
    void SetAutoClearStall(uint8_t pipe, bool on) override {
        RequireOpen();
        if (on)
            FAutoClear.insert(pipe);
        else
            FAutoClear.erase(pipe);
    }

    void ResetPipe(uint8_t pipe) override {
        RequireOpen();
        if (pipe == kUsbPipeIn) FHeld.clear();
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
                                                TransferLimit(timeoutMs));
            if (rc != 0) Fail(pipe, rc);
            done += static_cast<size_t>(sent);
        }
    }

    TUsbReadStatus ReadPipe(uint8_t pipe, uint8_t* data, size_t length, int timeoutMs, size_t& count) override {
        RequireOpen();
        count = 0;
        // The rest of a packet that a read before had no room for comes first.
        if (pipe == kUsbPipeIn && !FHeld.empty()) {
            count = std::min(length, FHeld.size());
            std::memcpy(data, FHeld.data(), count);
            FHeld.erase(FHeld.begin(), FHeld.begin() + static_cast<long>(count));
            return TUsbReadStatus::Done;
        }
        // A device sends whole packets: a read that is not a whole number of them would have the
        // packet that does not fit overflow it. The read asks for the whole packets that fit; one
        // shorter than a packet reads a whole one aside and keeps what is left for the next read.
        const size_t packet = pipe == kUsbPipeIn ? FInPacket : 1;
        const size_t whole = std::min<size_t>(length - length % packet, INT_MAX - INT_MAX % packet);
        uint8_t* into = data;
        int ask = static_cast<int>(whole);
        if (whole == 0) {
            FAside.resize(packet);
            into = FAside.data();
            ask = static_cast<int>(packet);
        }
        int got = 0;
        const int rc = libusb_bulk_transfer(FHandle, pipe, into, ask, &got, TransferLimit(timeoutMs));
        // A transfer the time-out ended part way has still brought its bytes: they are not lost.
        if (rc == LIBUSB_ERROR_TIMEOUT && got <= 0) return TUsbReadStatus::TimedOut;
        if (rc != 0 && rc != LIBUSB_ERROR_TIMEOUT) Fail(pipe, rc);
        count = static_cast<size_t>(got);
        if (into != data) {
            count = std::min(length, static_cast<size_t>(got));
            std::memcpy(data, into, count);
            FHeld.assign(into + count, into + got);
        }
        return TUsbReadStatus::Done;
    }

private:
    // The first device with the ids that opens. One that is there but does not open (most often a node
    // the user may not write) is reported with the reason, not as missing.
    libusb_device_handle* OpenFirst(const TUsbDeviceId& id) {
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(FContext, &list);
        if (n < 0) throw EUsbError(UsbErrorText(static_cast<int>(n)));
        libusb_device_handle* h = nullptr;
        int rc = LIBUSB_ERROR_NOT_FOUND;
        for (ssize_t i = 0; i < n && !h; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != id.VendorId ||
                d.idProduct != id.ProductId)
                continue;
            rc = libusb_open(list[i], &h);
            if (rc != 0) h = nullptr;
        }
        libusb_free_device_list(list, 1);
        if (h) return h;
        if (rc == LIBUSB_ERROR_NOT_FOUND)
            throw EUsbError("The system cannot find the device specified (" + id.Path + ").");
        throw EUsbError(UsbErrorText(rc) + " (" + id.Path + ").");
    }

    void RequireOpen() const {
        if (!FHandle) throw EUsbError("The handle is invalid.");
    }

    [[noreturn]] void Fail(uint8_t pipe, int rc) {
        if (rc == LIBUSB_ERROR_PIPE && FAutoClear.count(pipe)) libusb_clear_halt(FHandle, pipe);
        throw EUsbError(UsbErrorText(rc));
    }

    libusb_context* FContext = nullptr;
    libusb_device_handle* FHandle = nullptr;
    size_t FInPacket = 512;        // the in pipe's packet size
    std::vector<uint8_t> FAside;   // a whole packet read for a request shorter than one
    std::vector<uint8_t> FHeld;    // what such a request had no room for
    std::set<uint8_t> FAutoClear;  // pipes whose stall is cleared when a transfer fails on it
};

}  // namespace

std::unique_ptr<IUsbBackend> MakeLibUsbBackend() { return std::make_unique<TLibUsbBackend>(); }

}  // namespace zs
