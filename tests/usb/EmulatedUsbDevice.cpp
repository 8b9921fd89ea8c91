/*
 * Puts an emulated USB device behind umockdev, so that libusb's usbfs requests end up at a
 * TPeerInstrument. After Plug each ioctl arrives through OnRequest in Handle, which works under
 * FLock. An OUT URB goes to the instrument and finishes at submission, and the answers it brings
 * are queued in FAnswers with the times they fall due. IN URBs wait in FWaiting until a reap or a
 * discard runs Pump, which fills them in order, from answers first and then from the stream.
 * Finished URBs pass to FDone, from which each reap hands back the oldest.
 */
#include "usb/EmulatedUsbDevice.h"

#include <glib/gstdio.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace zs::peer {

namespace {

using TClock = std::chrono::steady_clock;

// Bit 7 of an endpoint address means device to host, so these are the two directions of endpoint
// 1. They must match the endpoint descriptors in DescriptorsHex.
constexpr uint8_t kOut = 0x01;
constexpr uint8_t kIn = 0x81;

// The result points into memory that d owns, so use it only while a reference to d is held.
usbdevfs_urb* UrbOf(UMockdevIoctlData* d) { return reinterpret_cast<usbdevfs_urb*>(d->data); }

// An id of 0x1234 comes out as "3412".
std::string Hex16(uint16_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02x%02x", v & 0xFF, v >> 8);  // little-endian, as in a descriptor
    return b;
}

// The descriptors the kernel keeps for the device: the device, its one configuration and interface 0
// with the two bulk pipes.
std::string DescriptorsHex(uint16_t vendorId, uint16_t productId) {
    const std::string packet = Hex16(TEmulatedUsbDevice::kPacketSize);
    // The lengths and counts in here depend on each other: the configuration's total of 0x0020 is
    // 32 = 9 + 9 + 7 + 7, and the interface announces two endpoints. Adding a descriptor means
    // changing both numbers where they apply.
    const std::string fields[] = {
        // The device: USB 2.0, classes by interface, control packets of 64, its ids, one configuration.
        "12", "01", "0002", "00", "00", "00", "40", Hex16(vendorId), Hex16(productId), "0001", "00", "00", "00", "01",
        // Configuration 1: 32 bytes with what follows, one interface, bus-powered, 100 mA.
        "09", "02", "2000", "01", "01", "00", "80", "32",
        // Interface 0: two endpoints, the vendor's own class.
        "09", "04", "00", "00", "02", "ff", "00", "00", "00",
        // The bulk pipes, in and out.
        "07", "05", "81", "02", packet, "00",  //
        "07", "05", "01", "02", packet, "00"};
    std::string hex;
    for (const std::string& f : fields) hex += f;
    return hex;
}

}  // namespace

// --- The bed ---------------------------------------------------------------------------------------

TUsbTestbed::TUsbTestbed() : FBed(umockdev_testbed_new()) {}

// A device's destructor still calls umockdev with this bed, so devices have to be destroyed before
// it.
TUsbTestbed::~TUsbTestbed() { g_object_unref(FBed); }

bool TUsbTestbed::InMockEnvironment() { return umockdev_in_mock_environment(); }

// --- The device ------------------------------------------------------------------------------------

TEmulatedUsbDevice::TEmulatedUsbDevice(TUsbTestbed& bed, TPeerInstrument& instrument, uint16_t vendorId,
                                       uint16_t productId, int address, TUsbfsKind kind)
    : FBed(bed), FInstrument(instrument), FVendorId(vendorId), FProductId(productId), FAddress(address), FKind(kind) {
    char node[64], sys[96];
    // The address names both the node and the port: address 5 gives /dev/bus/usb/001/005 here and
    // 1-5 in the sysfs path. Two devices on one bed therefore need different addresses.
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", address);
    std::snprintf(sys, sizeof sys, "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-%d", address);
    FDevNode = node;
    FSysPath = sys;
    FHandler = umockdev_ioctl_base_new();
    g_signal_connect_after(FHandler, "handle-ioctl", G_CALLBACK(&TEmulatedUsbDevice::OnRequest), this);
}

TEmulatedUsbDevice::~TEmulatedUsbDevice() {
    if (FPlugged) umockdev_testbed_remove_device(FBed.Get(), FSysPath.c_str());
    // The handler calls back with this object, so it is cut off before the URBs it works on are
    // released.
    g_signal_handlers_disconnect_by_data(FHandler, this);
    if (FAttached) umockdev_testbed_detach_ioctl(FBed.Get(), FDevNode.c_str(), nullptr);
    std::lock_guard<std::mutex> g(FLock);
    // Each URB still listed holds the two references taken in Submit, which only a reap would have
    // dropped.
    for (auto* list : {&FWaiting, &FDone})
        for (TUrb& u : *list) {
            g_object_unref(u.Buffer);
            g_object_unref(u.Data);
        }
    g_object_unref(FHandler);
}

// Unplug leaves FAttached set, so a second call throws even after the device has left the bus.
void TEmulatedUsbDevice::Plug() {
    if (FAttached) throw std::logic_error("a device goes onto the bus once; plug a new one at a new address");
    GError* error = nullptr;
    // The handler first, so that the node answers as soon as libusb hears of it.
    if (!umockdev_testbed_attach_ioctl(FBed.Get(), FDevNode.c_str(), FHandler, &error)) {
        const std::string why = error ? error->message : "?";
        g_clear_error(&error);
        throw std::runtime_error("attaching the USB node " + FDevNode + ": " + why);
    }
    FAttached = true;
    char numbers[160];
    std::snprintf(numbers, sizeof numbers,
                  "E: BUSNUM=001\nE: DEVNUM=%03d\nE: DEVNAME=%s\nA: busnum=1\\n\nA: devnum=%d\\n\n", FAddress,
                  FDevNode.c_str(), FAddress);
    // The record wants paths without their mount points: substr(4) cuts "/sys" and substr(5) cuts
    // "/dev/", which leaves bus/usb/001/005. In the attribute lines the escaped \n belongs to the
    // value, while the real line break ends the record's line.
    const std::string record = "P: " + FSysPath.substr(4) + "\nN: " + FDevNode.substr(5) +
                               "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" + numbers +
                               "A: speed=480\\n\nA: bConfigurationValue=1\\n\nA: bNumInterfaces= 1\\n\n"
                               "H: descriptors=" +
                               DescriptorsHex(FVendorId, FProductId) + "\n";
    if (!umockdev_testbed_add_from_string(FBed.Get(), record.c_str(), &error)) {
        const std::string why = error ? error->message : "?";
        g_clear_error(&error);
        throw std::runtime_error("adding the USB device " + FSysPath + ": " + why);
    }
    // The entry is whole now; an "add" heard while it was being written may have found it unfinished.
    umockdev_testbed_uevent(FBed.Get(), FSysPath.c_str(), "add");
    {
        std::lock_guard<std::mutex> g(FLock);
        FGone = false;
    }
    FPlugged = true;
}

void TEmulatedUsbDevice::Unplug() {
    if (!FPlugged) return;
    {
        // The flag goes up before the "remove" event, so whoever hears the event already gets
        // ENODEV for everything but a reap. URBs still waiting end with -ESHUTDOWN at the next
        // reap.
        std::lock_guard<std::mutex> g(FLock);
        FGone = true;
    }
    FInstrument.OnDisconnect();
    umockdev_testbed_uevent(FBed.Get(), FSysPath.c_str(), "remove");
    umockdev_testbed_remove_device(FBed.Get(), FSysPath.c_str());
    FPlugged = false;
}

// Takes an endpoint address, 0x01 or 0x81. URBs on that pipe then end with -EPIPE until the client
// clears the halt.
void TEmulatedUsbDevice::Stall(uint8_t pipe) {
    std::lock_guard<std::mutex> g(FLock);
    FHalted.insert(pipe);
}

void TEmulatedUsbDevice::MakeNodeUnopenable() {
    // The tests run as any user, root included, whom no permission bit stops: a directory in the node's
    // place fails every opening for writing.
    gchar* root = umockdev_testbed_get_root_dir(FBed.Get());
    const std::string node = std::string(root) + FDevNode;
    g_free(root);
    if (std::remove(node.c_str()) != 0 || g_mkdir(node.c_str(), 0755) != 0)
        throw std::runtime_error("replacing the USB node " + node);
}

// Counts each ioctl that reached Handle, also those refused after an unplug.
int TEmulatedUsbDevice::Requests() const {
    std::lock_guard<std::mutex> g(FLock);
    return FRequests;
}

int TEmulatedUsbDevice::Claims() const {
    std::lock_guard<std::mutex> g(FLock);
    return FClaims;
}

std::vector<uint8_t> TEmulatedUsbDevice::ClearedHalts() const {
    std::lock_guard<std::mutex> g(FLock);
    return FCleared;
}

bool TEmulatedUsbDevice::Halted(uint8_t pipe) const {
    std::lock_guard<std::mutex> g(FLock);
    return FHalted.count(pipe) != 0;
}

// Finished URBs count until they are reaped, since the client still has to collect them.
size_t TEmulatedUsbDevice::InFlight() const {
    std::lock_guard<std::mutex> g(FLock);
    return FWaiting.size() + FDone.size();
}

// The buffer lengths of the IN URBs in the order they were submitted, which shows how the client
// split its transfers.
std::vector<int> TEmulatedUsbDevice::InUrbs() const {
    std::lock_guard<std::mutex> g(FLock);
    return FInUrbs;
}

// A discard that comes too late, for a URB that has finished, is not counted.
int TEmulatedUsbDevice::Discards() const {
    std::lock_guard<std::mutex> g(FLock);
    return FDiscards;
}

gboolean TEmulatedUsbDevice::OnRequest(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<TEmulatedUsbDevice*>(self)->Handle(client) ? TRUE : FALSE;
}

// Each path answers the client exactly once, here or in Submit, Reap or Discard, and returns true
// to say that the request was handled. FLock is held throughout, the instrument's callbacks
// included, so neither they nor the private helpers may call a method that locks it again:
// std::mutex is not recursive.
bool TEmulatedUsbDevice::Handle(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    std::lock_guard<std::mutex> g(FLock);
    ++FRequests;
    const bool reap = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
    // A device that has left the bus still hands back its finished URBs, and nothing else.
    if (FGone && !reap) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
    }
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(uint32_t), nullptr);
            uint32_t caps =
                USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            // With these bits libusb submits a bulk transfer as one URB. Without them it cuts a
            // long one into pieces and flags the later ones as continuations, which is what
            // FEndChain deals with.
            if (FKind == TUsbfsKind::ScatterGather)
                caps |= USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_BULK_SCATTER_GATHER;
            std::memcpy(d->data, &caps, sizeof caps);
            g_object_unref(d);
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        }
        case USBDEVFS_DISCONNECT_CLAIM:
        case USBDEVFS_CLAIMINTERFACE:
            // A new link for the instrument; what it still had to send stays in its pipe.
            ++FClaims;
            // Only a new claim mends a broken link; until then URBs on both pipes end with
            // -EPROTO.
            FBroken = false;
            FInstrument.OnConnect();
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        case USBDEVFS_RELEASEINTERFACE:
            FInstrument.OnDisconnect();
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        case USBDEVFS_CLEAR_HALT: {
            UMockdevIoctlData* d = umockdev_ioctl_data_resolve(arg, 0, sizeof(unsigned int), nullptr);
            unsigned int ep = 0;
            std::memcpy(&ep, d->data, sizeof ep);
            g_object_unref(d);
            FHalted.erase(static_cast<uint8_t>(ep));
            // Recorded even when the pipe was not halted.
            FCleared.push_back(static_cast<uint8_t>(ep));
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        }
        case USBDEVFS_RESETEP:
        case USBDEVFS_RESET: umockdev_ioctl_client_complete(client, 0, 0); return true;
        case USBDEVFS_IOCTL:
            // Binding a kernel driver again after the release: this device has none.
            umockdev_ioctl_client_complete(client, -1, ENODATA);
            return true;
        case USBDEVFS_SUBMITURB: Submit(client, arg); return true;
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY: Reap(client, arg); return true;
        case USBDEVFS_DISCARDURB: Discard(client, arg); return true;
        default: umockdev_ioctl_client_complete(client, -1, ENOTTY); return true;
    }
}

void TEmulatedUsbDevice::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    TUrb u;
    // The references taken here and for the buffer travel with the TUrb through the lists; Reap or
    // the destructor drops them.
    u.Data = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    usbdevfs_urb* urb = UrbOf(u.Data);
    // The length is checked before the buffer is resolved, because a negative one would become a
    // huge gsize.
    if (urb->type != USBDEVFS_URB_TYPE_BULK || (urb->endpoint != kOut && urb->endpoint != kIn) ||
        urb->buffer_length < 0) {
        g_object_unref(u.Data);
        umockdev_ioctl_client_complete(client, -1, EINVAL);
        return;
    }
    u.Buffer = umockdev_ioctl_data_resolve(u.Data, offsetof(usbdevfs_urb, buffer),
                                           static_cast<gsize>(urb->buffer_length), nullptr);
    urb->actual_length = 0;
    urb->status = 0;
    if (urb->endpoint == kOut) {
        // A halted or broken pipe does not fail the submission itself: the error travels in the
        // URB's status, and the client learns of it when it reaps.
        if (FHalted.count(kOut)) {
            Complete(u, -EPIPE);
        } else if (FBroken) {
            Complete(u, -EPROTO);
        } else {
            TakeOutputs(FInstrument.OnBytes(reinterpret_cast<const char*>(u.Buffer->data),
                                            static_cast<size_t>(urb->buffer_length)));
            urb->actual_length = urb->buffer_length;
            Complete(u, 0);
        }
    } else {
        FInUrbs.push_back(urb->buffer_length);
        // A transfer of its own ends the kernel's cancelling of the one before.
        if (!(urb->flags & USBDEVFS_URB_BULK_CONTINUATION)) FEndChain = false;
        FWaiting.push_back(u);
    }
    umockdev_ioctl_client_complete(client, 0, 0);
}

void TEmulatedUsbDevice::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    // Nothing runs between requests: an answer that has fallen due enters a URB only when a reap
    // or a discard pumps.
    Pump();
    if (FDone.empty()) {
        // After an unplug Pump has just finished all waiting URBs, so ENODEV comes only once the
        // client has got every one of them back.
        umockdev_ioctl_client_complete(client, -1, FGone ? ENODEV : EAGAIN);
        return;
    }
    TUrb u = FDone.front();
    FDone.pop_front();
    UMockdevIoctlData* where = umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr);
    umockdev_ioctl_data_set_ptr(where, 0, u.Data);
    g_object_unref(where);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(u.Buffer);
    g_object_unref(u.Data);
}

void TEmulatedUsbDevice::Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
    gulong address = 0;
    // The argument is the URB's address in the client's memory, so it is compared with client_addr
    // and not with the address of the copy held here.
    std::memcpy(&address, arg->data, sizeof address);
    // What came before the cancel is the URB's, as on a real bus.
    Pump();
    const auto it =
        std::find_if(FWaiting.begin(), FWaiting.end(), [&](const TUrb& u) { return u.Data->client_addr == address; });
    if (it == FWaiting.end()) {
        umockdev_ioctl_client_complete(client, -1, EINVAL);  // finished already: it is to be reaped
        return;
    }
    ++FDiscards;
    const TUrb u = *it;
    FWaiting.erase(it);
    // The cancelled URB still has to be reaped. It keeps its actual_length, so bytes that had
    // already reached it are not lost.
    Complete(u, -ENOENT);
    umockdev_ioctl_client_complete(client, 0, 0);
}

// Stops at the first URB that cannot finish, so a later one never overtakes it. The copy shares
// the front URB's data, so what an unfinished Fill has put in stays there and the next call goes
// on from actual_length.
void TEmulatedUsbDevice::Pump() {
    while (!FWaiting.empty()) {
        TUrb u = FWaiting.front();
        if (!Fill(u)) return;
        FWaiting.pop_front();
    }
}

// Returns false when the URB has to go on waiting, and true once Complete has put it on FDone. The
// order of the checks decides which error wins: a device that is gone comes before a halt, and a
// halt before a broken link.
bool TEmulatedUsbDevice::Fill(TUrb& u) {
    usbdevfs_urb* urb = UrbOf(u.Data);
    if (FGone) return Complete(u, -ESHUTDOWN);
    if (FHalted.count(kIn)) return Complete(u, -EPIPE);
    if (FBroken) return Complete(u, -EPROTO);
    // Say a transfer is split into three URBs and the first ends short with -EREMOTEIO: the other
    // two end here, empty, and the next answer is left for the next transfer.
    if (FEndChain && (urb->flags & USBDEVFS_URB_BULK_CONTINUATION)) return Complete(u, -ECONNRESET);
    if (FZeroPacketDue) {
        FZeroPacketDue = false;
        return Complete(u, 0);
    }
    const int room = urb->buffer_length;
    uint8_t* out = u.Buffer->data;
    for (;;) {
        if (!FSending) {
            if (!FAnswers.empty()) {
                // Only the front answer is looked at, and while it is not yet due it holds back
                // the stream as well.
                if (FAnswers.front().Due > TClock::now()) return false;
                TAnswer a = std::move(FAnswers.front());
                FAnswers.pop_front();
                if (a.Close) {
                    // The instrument dropped the link: the pipe fails from here on.
                    FBroken = true;
                    // Bytes already in the URB are delivered first, and the next URB meets the
                    // broken link; an empty URB reports the failure itself.
                    return Complete(u, urb->actual_length > 0 ? 0 : -EPROTO);
                }
                FMessage = std::move(a.Bytes);
                FSending = true;
            } else {
                // Gathers small chunks until a full packet is there, the instrument has nothing
                // more for now or the stream ends, so that several chunks can share one packet.
                while (!FStreamEnds && FStream.size() < static_cast<size_t>(kPacketSize)) {
                    TPeerOutput c = FInstrument.NextStreamChunk();
                    FStream += c.Bytes;
                    FStreamEnds = c.Close;
                    if (c.Bytes.empty()) break;
                }
                if (FStream.empty()) {
                    if (!FStreamEnds) return false;  // nothing to send: the device holds the URB
                    // The instrument dropped the link after these words: the pipe fails from here on.
                    FStreamEnds = false;
                    FBroken = true;
                    return Complete(u, urb->actual_length > 0 ? 0 : -EPROTO);
                }
            }
        }
        std::string& from = FSending ? FMessage : FStream;
        const int packet = std::min<int>(kPacketSize, static_cast<int>(from.size()));
        // The space can be smaller than a packet only when the buffer is no multiple of the packet
        // size. With 40 bytes free and a packet of 64, 40 are kept, 24 are dropped and the URB
        // ends with -EOVERFLOW.
        const int space = room - urb->actual_length;
        if (packet > space) {
            // Babble: the host took what fitted, the rest of the packet is lost.
            std::memcpy(out + urb->actual_length, from.data(), static_cast<size_t>(space));
            urb->actual_length = room;
            from.erase(0, static_cast<size_t>(packet));
            if (FSending && FMessage.empty()) FSending = false;
            return Complete(u, -EOVERFLOW);
        }
        std::memcpy(out + urb->actual_length, from.data(), static_cast<size_t>(packet));
        urb->actual_length += packet;
        from.erase(0, static_cast<size_t>(packet));
        if (FSending && FMessage.empty()) {
            // The answer is whole; a full last packet is followed by a zero-length one.
            FSending = false;
            // An answer of two full packets in a URB with room for exactly two leaves the
            // zero-length packet to the next URB, which ends with 0 bytes. In a larger URB that
            // packet would only end the same transfer, so nothing is owed.
            if (packet == kPacketSize && urb->actual_length == room) FZeroPacketDue = true;
            return Complete(u, 0);
        }
        // A short packet ends the URB, and so does a full buffer. After a full packet with room to
        // spare the loop goes on to the next one.
        if (packet < kPacketSize || urb->actual_length == room) return Complete(u, 0);
    }
}

// Returns true in every case, so that Fill can finish a URB and report it in one statement.
bool TEmulatedUsbDevice::Complete(TUrb u, int status) {
    usbdevfs_urb* urb = UrbOf(u.Data);
    // The client asked for short reads to count as errors, so a success with less than the full
    // buffer becomes -EREMOTEIO, which then ends the chain below.
    if (status == 0 && urb->actual_length < urb->buffer_length && (urb->flags & USBDEVFS_URB_SHORT_NOT_OK))
        status = -EREMOTEIO;
    urb->status = status;
    // A chained transfer that ended early or failed: the kernel ends its URBs still to come.
    if (urb->endpoint == kIn && status < 0 && status != -ENOENT && status != -ECONNRESET) FEndChain = true;
    FDone.push_back(u);
    return true;
}

void TEmulatedUsbDevice::TakeOutputs(std::vector<TPeerOutput> outputs) {
    // Due times never run backwards, because Fill looks at the front alone. Delays of 50 ms and
    // then 10 ms make both answers due at 50 ms, and a new batch cannot fall due before the last
    // one queued.
    TClock::time_point last = FAnswers.empty() ? TClock::now() : FAnswers.back().Due;
    for (TPeerOutput& o : outputs) {
        last = std::max(last, TClock::now() + std::chrono::milliseconds(o.DelayMs));
        FAnswers.push_back({std::move(o.Bytes), last, o.Close});
    }
}

}  // namespace zs::peer
