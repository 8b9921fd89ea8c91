#pragma once
// The LAN link: the instrument is a TCP server on port 55594. One non-blocking client socket carries
// command lines out and, back, either answers (into a 10,000-byte answer buffer) or acquisition data
// (into the byte ring, while a stream is open or a break is draining it). Every wait blocks in poll()
// with its time-out; nothing else runs meanwhile. A connection can also be made without waiting, for
// the reconnection that the main loop makes step by step.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zs {

struct TInstrumentTier;

constexpr uint16_t kInstrumentLanPort = 55594;

// The bytes of the answer being received. On the heap, so that a reconnection attempt can hold its
// own buffer and trade it with the program's at no cost.
struct TLanAnswerBuffer {
    static constexpr int kSize = 10000;
    std::vector<uint8_t> Bytes = std::vector<uint8_t>(kSize);
    int Count = 0;
};

class TMyTSPIPPribor {
public:
    TMyTSPIPPribor(std::string aAddress, uint16_t aPort);
    ~TMyTSPIPPribor();
    TMyTSPIPPribor(const TMyTSPIPPribor&) = delete;
    TMyTSPIPPribor& operator=(const TMyTSPIPPribor&) = delete;

    enum class TConnectResult { Connected, InProgress, NotConnected, Failed };
    // Connects within waitMs (guarded: loopback only under ZARNSAMPLE_LOOPBACK_ONLY=1). Failed means
    // the attempt could not even be made (bad address, refused by the guard); error says why.
    TConnectResult Connect(int waitMs, std::string& error);
    // The same in two halves: BeginConnect starts the connection without waiting; FinishConnect waits
    // at most waitMs (0: only looks) for it and answers InProgress while it is still being made.
    TConnectResult BeginConnect(std::string& error);
    TConnectResult FinishConnect(int waitMs, std::string& error);

    const std::string& GetIP() const { return FAddress; }
    int Fd() const { return FFd; }
    bool FTCPIP_Yra = false;  // connected
    bool PeerClosed = false;  // the instrument closed its end or the socket failed

private:
    TConnectResult Connected();

    std::string FAddress;
    uint16_t FPort;
    int FFd = -1;
};

// Takes what the socket holds, waiting at most waitMs for something to arrive, and routes it: into
// the byte ring while streaming or draining, else into the answer buffer. True when bytes came.
bool PumpSocketMessage(TInstrumentTier& st, int waitMs);

// Opens the link to Address within waitMs; the previous link is closed first. Null on failure.
TMyTSPIPPribor* OpenLanInstrument(TInstrumentTier& st, const std::string& Address, int waitMs);
// Starts a link to Address without waiting, with the texts OpenLanInstrument shows; the caller finishes
// the connection (FinishConnect). Null when it cannot even be tried (LastLanConnectError says why).
std::unique_ptr<TMyTSPIPPribor> BeginOpenLanInstrument(TInstrumentTier& st, const std::string& Address);
void CloseLanLink(TInstrumentTier& st);
// Closes both links (switching instruments); a reconnection attempt in progress ends with them.
void CloseInstrumentLink(TInstrumentTier& st);

// One answer line, marked: "Disconnection" without a link, "Disconnect" when nothing came within waitMs
// (the answer time-out, for the text protocol). cut: what came had no line end yet (nor the link an end).
std::string ReadLanAnswer(TInstrumentTier& st, int waitMs, bool* cut = nullptr);
// Takes in what has arrived, waiting at most waitMs for more; true once the answer is complete (its line
// end came, the buffer is full, or the link is gone), so that ReadLanAnswer gives it without waiting.
bool LanAnswerArrived(TInstrumentTier& st, int waitMs);
// Moves arrived acquisition data into the ring and reports the whole words ready; false (link
// closed, communication error) when no data came for the watchdog time or the link is gone.
bool ReadLanSignalData(TInstrumentTier& st, int& ReadyPoints);

// Sends the bytes of one command line; false when the link is gone or the send failed.
bool SendLanBytes(TInstrumentTier& st, const std::string& bytes);
// Empties the answer buffer and throws away what the socket holds: whatever arrived before a command
// is sent cannot be its answer.
void DiscardLanInput(TInstrumentTier& st);

// The IP address inside a list entry ("Default (192.168.0.221)" gives 192.168.0.221); throws
// std::runtime_error("IP not found").
std::string ExtractIpAddress(const std::string& Text);

}  // namespace zs
