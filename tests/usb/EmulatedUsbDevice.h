#pragma once
// The instrument as a device on an emulated USB bus, for the program's real libusb link. umockdev gives
// the process a sysfs entry and a usbfs node for it (the test runs under its preload library), and this
// device answers the node's requests as the kernel's usbfs does: claiming the interface, clearing a
// halt, bulk URBs submitted, reaped and discarded. What the program writes to pipe 0x01 goes to a
// TPeerInstrument; its answers and its stream come back on pipe 0x81 in packets of 512 bytes, an answer
// ending in a short (or zero-length) packet, as a USB device sends them. A packet that does not fit what
// is left of a URB overflows it, as on a real bus. Faults: a pipe that stalls, the device leaving the bus.
//
// The requests are answered in umockdev's own thread; the switches and the observations below may be
// used from the test's thread at any time.
#include <umockdev.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "peer/PeerInstrument.h"

namespace zs::peer {

// The emulated /sys and /dev of one test; the devices are added to it. Made before the USB stack is
// first used (libusb finds its devices and their arrival through it) and ended after it has gone.
class TUsbTestbed {
public:
    TUsbTestbed();
    ~TUsbTestbed();
    TUsbTestbed(const TUsbTestbed&) = delete;
    TUsbTestbed& operator=(const TUsbTestbed&) = delete;

    UMockdevTestbed* Get() const { return FBed; }
    // True when the process runs under umockdev's preload, so that libusb sees this bed and no real device.
    static bool InMockEnvironment();

private:
    UMockdevTestbed* FBed = nullptr;
};

// What the emulated kernel's usbfs offers, as it tells libusb. A host controller with scatter-gather
// takes one URB per transfer; without it libusb splits a transfer into URBs of 16 KB that the kernel
// chains (bulk continuation), so that a short packet in one of them ends the whole transfer.
enum class TUsbfsKind : uint8_t { ScatterGather, Continuation };

class TEmulatedUsbDevice {
public:
    static constexpr int kPacketSize = 512;  // the bulk pipes' packet size (high speed)

    // The device at USB address `address` of bus 1; not on the bus until Plug().
    TEmulatedUsbDevice(TUsbTestbed& bed, TPeerInstrument& instrument, uint16_t vendorId, uint16_t productId,
                       int address, TUsbfsKind kind = TUsbfsKind::ScatterGather);
    ~TEmulatedUsbDevice();
    TEmulatedUsbDevice(const TEmulatedUsbDevice&) = delete;
    TEmulatedUsbDevice& operator=(const TEmulatedUsbDevice&) = delete;

    // Onto the bus: its sysfs entry and node appear, with an "add" event. Once per device: one that
    // comes back is a new device at a new address, as after re-plugging.
    void Plug();
    // Off the bus: the transfers in flight end with "no device", every later request fails with ENODEV,
    // and the entry goes away with a "remove" event. The instrument loses its link.
    void Unplug();
    // The device halts the pipe now: every transfer on it fails with a stall until the host clears it.
    // What the device had to send stays queued.
    void Stall(uint8_t pipe);
    // The node stays on the bus but cannot be opened for reading and writing.
    void MakeNodeUnopenable();

    // What the tests assert on.
    std::string DevNode() const { return FDevNode; }
    int Requests() const;  // every request of the node (zero: never opened)
    int Claims() const;    // interface claims
    std::vector<uint8_t> ClearedHalts() const;
    bool Halted(uint8_t pipe) const;
    size_t InFlight() const;          // URBs submitted and not yet reaped
    std::vector<int> InUrbs() const;  // the length of every URB submitted on 0x81, in order
    int Discards() const;             // URBs the host cancelled while the device still held them

private:
    struct TUrb {
        UMockdevIoctlData* Data = nullptr;  // the client's struct usbdevfs_urb, owned (one reference)
        UMockdevIoctlData* Buffer = nullptr;
    };
    struct TAnswer {
        std::string Bytes;
        std::chrono::steady_clock::time_point Due;
        bool Close = false;
    };

    static gboolean OnRequest(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    bool Handle(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    // Gives the URBs waiting on 0x81 what the device has to send now, in packets.
    void Pump();
    // Fills one waiting URB; false when it has to wait for more.
    bool Fill(TUrb& u);
    // Hands the URB back with its status (true: it is finished).
    bool Complete(TUrb u, int status);
    void TakeOutputs(std::vector<TPeerOutput> outputs);

    TUsbTestbed& FBed;
    TPeerInstrument& FInstrument;
    const uint16_t FVendorId, FProductId;
    const int FAddress;
    const TUsbfsKind FKind;
    std::string FDevNode, FSysPath;
    UMockdevIoctlBase* FHandler = nullptr;
    bool FAttached = false;  // the handler answers the node
    bool FPlugged = false;

    mutable std::mutex FLock;   // everything below
    std::deque<TUrb> FWaiting;  // URBs on 0x81 the device has not answered yet
    std::deque<TUrb> FDone;     // completed, to be reaped
    std::deque<TAnswer> FAnswers;
    std::string FMessage;   // the rest of the answer being sent
    bool FSending = false;  // FMessage is under way
    bool FZeroPacketDue = false;
    std::string FStream;       // stream bytes the device holds
    bool FStreamEnds = false;  // the instrument drops the link once they are sent
    bool FBroken = false;      // the instrument dropped the link: transfers fail until the next claim
    bool FEndChain = false;    // a chained transfer ended short: its later URBs are ended too
    bool FGone = false;        // off the bus
    std::set<uint8_t> FHalted;
    int FRequests = 0;
    int FClaims = 0;
    int FDiscards = 0;
    std::vector<uint8_t> FCleared;
    std::vector<int> FInUrbs;
};

}  // namespace zs::peer
