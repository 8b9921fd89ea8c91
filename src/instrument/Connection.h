#pragma once
// Making sure the other end is one of our instruments: open the chosen link, ask the signature,
// check that the command channel echoes numbers, and, after a lost link, connect again over the same
// kind of link. Also the version tests that depend on the link or the model.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "instrument/LanTransport.h"

namespace zs {

struct TInstrumentTier;
class IDialogService;

enum TConnectResultCode : int { crConnected = 0, crBusyLan = 2, crFailed = 3 };

// The accepted signatures.
extern const char* const kSignatureTavik;
extern const char* const kSignatureZarn;

// 0 connected and identified, 2 the LAN instrument is busy, 3 failed. On failure the link is closed
// and the interface cleared.
int ConnectInstrument(TInstrumentTier& st, bool UseUsb, const std::string& Address);

// A reconnection over LAN made step by step by the main loop: the connection is started without
// waiting and each identification answer is taken as it arrives, within the connection wait and the
// answer time-out of an attempt made in one go, so that the loop serves the window and the remote
// clients while the instrument is silent. Between steps the program has no link: commands sent
// meanwhile fail as on a lost link and cannot take the attempt's answers.
struct TLanReconnectAttempt {
    enum class TPhase : uint8_t { Idle, Connecting, Answering };
    TPhase Phase = TPhase::Idle;
    std::unique_ptr<TMyTSPIPPribor> Link;  // the link being identified
    TLanAnswerBuffer Answer;               // what it has received
    std::chrono::steady_clock::time_point Deadline{};
    // The answer awaited: 0 the software version, 1..3 the echoes of 5, 7 and 9, 4 the line that gets
    // the echo back in step.
    int Exchange = 0;
    int64_t EchoSum = 0;
};

enum class TReconnectProgress { Pending, Succeeded, Failed };

// One step of a reconnection over the link in use; each step waits at most waitMs (the main loop: 0).
// Over USB the attempt is made whole. Without a real instrument there is nothing to reconnect and it
// succeeds.
TReconnectProgress StepReconnectInstrument(TInstrumentTier& st, int waitMs = 0);
bool ReconnectAttemptPending(const TInstrumentTier& st);
// An attempt in progress ends and its link is closed (the instrument is switched).
void AbandonReconnectAttempt(TInstrumentTier& st);
// The whole attempt, waiting.
bool ReconnectInstrument(TInstrumentTier& st);
bool ReconnectLan(TInstrumentTier& st);
bool ReconnectUsb(TInstrumentTier& st);
void ReinitAfterReconnect(TInstrumentTier& st);
// While it lives, the set-up of a new link (its identity, the calibration memory, every setting sent
// again) shows each message once while it stands: a link that comes and goes does not repeat the same
// boxes at every reconnection (TStandingMessages). The set-up is complete when the link is still up at
// its end.
class TLinkSetupMessages {
public:
    explicit TLinkSetupMessages(TInstrumentTier& st);
    ~TLinkSetupMessages();
    TLinkSetupMessages(const TLinkSetupMessages&) = delete;
    TLinkSetupMessages& operator=(const TLinkSetupMessages&) = delete;

private:
    TInstrumentTier& FSt;
    IDialogService* FBefore;
};
void ResetInstrumentState(TInstrumentTier& st);

bool IsZarnSignature(const TInstrumentTier& st);
// Model tests that also depend on the link and the calibration flash.
bool IsCdrInstalled(const TInstrumentTier& st);
bool HasFrontPanel(const TInstrumentTier& st);
bool FirmwareAtLeast421(const TInstrumentTier& st);
// The "Freq:MaxDivider" query exists (software 4.2.2.6 on a connected instrument).
bool CanQueryFreqMaxDivider(const TInstrumentTier& st);
bool CanDivideHoldoffEvents(const TInstrumentTier& st);
inline bool HasHoldoffEvents(const TInstrumentTier&) { return true; }

}  // namespace zs
