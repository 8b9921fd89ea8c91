#pragma once
// The LAN zone the instruments live in (subnet mask, first and last address, gateway) kept in
// "System_Configuration.ini", its validation, the scan that probes every address of the zone for an
// instrument, and the reading and storing of the connected instrument's own network set-up (address,
// mask, gateway, MAC address) over the text-command link.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/NumericProcs.h"
#include "core/InstrumentIdentity.h"

namespace zs {

struct TInstrumentTier;
class TLinkExchange;

class TCommonLAN_Settings {
public:
    // Reads the section "Common_LAN_Settings" of the file (defaults for what is missing).
    explicit TCommonLAN_Settings(std::string iniPath);
    void Update() const;  // writes all four keys
    std::string FSubnetMask = "255.255.255.0";
    std::string FFirstIP = "192.168.0.220";
    std::string FLastIP = "192.168.0.229";
    std::string FGateway = "192.168.0.1";

private:
    std::string FPath;
};

extern const std::array<const char*, 7> kOfferedSubnetMasks;
// The offered mask to preselect: the stored one when offered, else 255.255.255.0.
int PreselectedSubnetMaskIndex(const std::string& stored);
bool IsValidIpAddressText(const std::string& text);

// Why a zone cannot be stored, in the dialog's words; empty when it can.
std::string CheckLanZone(const std::string& mask, const std::string& first, const std::string& last);
// Checks the zone and, when it is sound, stores it (the addresses in ascending order). The message
// when it is not (nothing is written then).
std::string StoreLanZone(const std::string& iniPath, const std::string& mask, const std::string& first,
                         const std::string& last, const std::string& gateway);
// The message shown when the stored zone cannot be used; `intro` is its second line.
std::string CorruptedLanSettingsText(const std::string& intro);

// The scan of a zone: every address is probed by a connection to port 55594 (through the guarded
// connect) and the identity query; only a host that answers it as an instrument does is listed. At
// most MaxParallel probes run at once, each with its own connect and answer time-outs, so a large
// zone neither exhausts the descriptors nor waits for ever.
class TLanScan {
public:
    struct TOptions {
        int MaxParallel = 32;
        int ConnectTimeoutMs = 1500;
        int AnswerTimeoutMs = 1500;
        uint16_t Port = 55594;
    };
    // first and last: dotted addresses (swapped when last < first). linkAddress: the address of the
    // current LAN link, listed at once without a probe. Invalid addresses leave Valid() false.
    TLanScan(const std::string& first, const std::string& last, const std::string& linkAddress, TOptions options);
    TLanScan(const std::string& first, const std::string& last, const std::string& linkAddress)
        : TLanScan(first, last, linkAddress, TOptions{}) {}
    ~TLanScan();
    TLanScan(const TLanScan&) = delete;
    TLanScan& operator=(const TLanScan&) = delete;

    bool Valid() const { return FValid; }
    // Runs the probes for at most waitMs; true while the scan goes on.
    bool Step(int waitMs);
    void Terminate();
    bool Finished() const { return FTerminated || FProbed >= Total(); }
    bool Terminated() const { return FTerminated; }
    int Total() const { return static_cast<int>(FAddresses.size()); }
    int Probed() const { return FProbed; }
    int Running() const { return static_cast<int>(FActive.size()); }
    int PeakRunning() const { return FPeakRunning; }
    // The instruments found, sorted.
    std::vector<std::string> Found() const;
    int ProgressPercent() const;
    // "Time: mm:ss   (n/N checked)".
    std::string ProgressText() const;
    // "The scanning is finished." / "... terminated by user." and the count found.
    std::string ResultText() const;

private:
    struct TProbe {
        std::string Address;
        int Fd = -1;
        enum { Connecting, Answering } Phase = Connecting;
        std::chrono::steady_clock::time_point Deadline;
        std::string Line;
    };
    void StartProbes();
    void Finish(size_t i, bool found);
    void Advance(TProbe& p, short revents, bool& done, bool& found);

    TOptions FOptions;
    bool FValid = false;
    std::vector<std::string> FAddresses;
    size_t FNext = 0;
    std::vector<TProbe> FActive;
    std::vector<std::string> FFound;
    int FProbed = 0;
    int FPeakRunning = 0;
    bool FTerminated = false;
    std::chrono::steady_clock::time_point FStart;
};

// The answer to the identity query names an instrument of the family.
bool IsInstrumentSignatureAnswer(const std::string& line);

// --- The connected instrument's network set-up ------------------------------------------------------
struct TInstrumentTcpIp {
    TTcpIpProperty Address, Mask, Gateway;  // not valid without an instrument or a readable answer
};
struct TLanSetupWaits {
    int StoreMs = 500;    // after each store command and after restoring the defaults
    int RefreshMs = 100;  // after reading the three values
    int MacStoreMs = 1500;
};

// The instrument's network set-up is read and stored with work that goes on with the instrument's answers
// (CarryLinkWork: a window's button goes on in `then`, the window and the clients meanwhile; where work is
// not carried it runs to its end at once). The waits the instrument needs after a store are counted by the
// loop too.
void ReadInstrumentTcpIp(TInstrumentTier& st, std::function<void(const TInstrumentTcpIp&)> then);
// One value of the instrument's set-up: 0 its address, 1 the subnet mask, 2 the gateway; false without
// a readable answer (without an instrument the address of the chosen LAN link stands for its address).
bool ReadInstrumentNetworkValue(TInstrumentTier& st, int which, TTcpIpProperty& value);
// The same as a step the loop may carry: starts the query or looks at it, never waits; true once it is
// over, with `value` and `ok` as ReadInstrumentNetworkValue gives them.
bool StepInstrumentNetworkValue(TInstrumentTier& st, TLinkExchange& x, int which, TTcpIpProperty& value, bool& ok);
// New properties may be offered only when mask, gateway, first and last address of the zone are all
// addresses; the question asked before they are.
bool IsLanZoneUsable(const TCommonLAN_Settings& zone);
std::string NewTcpIpPropertiesQuestion(const TCommonLAN_Settings& zone);
// The address box of the new properties is valid only inside the zone of the common settings.
bool IsAddressInZone(const std::string& text, const TCommonLAN_Settings& zone);
// Stores gateway, mask and address in this order; each answer must repeat the value sent. The language
// key of the error that stopped it ("incorrIPAddress", "incorrSubnetMask", "incorrSubnetGateway" for a
// bad text, "ERR_WrGateway", "ERR_WrSubnetMask", "ERR_WrIPAddress" for a refused store), empty on
// success. Values stored before an error stay stored.
void StoreInstrumentTcpIp(TInstrumentTier& st, const std::string& address, const std::string& mask,
                          const std::string& gateway, std::function<void(const std::string& error)> then);
void RestoreInstrumentTcpIpDefaults(TInstrumentTier& st, std::function<void()> then);

// "-" counts as a blank; exactly six hexadecimal numbers 0..255.
bool ParseMacEditText(const std::string& text, TMACAdr& mac);
std::string MacToEditText(const TMACAdr& mac);  // "%.2x-%.2x-..."
// The instrument's MAC (all 255 without an instrument).
void ReadInstrumentMac(TInstrumentTier& st, std::function<void(const TMACAdr&)> then);
// "UsuallyEven" precedes the confirmation for an odd first byte.
bool MacNeedsEvenWarning(const TMACAdr& mac);
// Sends the store command; false ("ERR_MAC") when the answer differs from the value sent.
void StoreInstrumentMac(TInstrumentTier& st, const TMACAdr& mac, std::function<void(bool stored)> then);

}  // namespace zs
