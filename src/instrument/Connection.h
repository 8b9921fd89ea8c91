#pragma once
// Making sure the other end is one of our instruments: open the chosen link, ask the signature,
// check that the command channel echoes numbers, and, after a lost link, connect again over the same
// kind of link. Also the version tests that depend on the link or the model.
#include <string>

namespace zs {

struct TInstrumentTier;

enum TConnectResultCode : int { crConnected = 0, crBusyLan = 2, crFailed = 3 };

// The accepted signatures.
extern const char* const kSignatureTavik;
extern const char* const kSignatureZarn;

// 0 connected and identified, 2 the LAN instrument is busy, 3 failed. On failure the link is closed
// and the interface cleared.
int ConnectInstrument(TInstrumentTier& st, bool UseUsb, const std::string& Address);
// Over the link in use; without a real instrument there is nothing to reconnect and it succeeds.
bool ReconnectInstrument(TInstrumentTier& st);
bool ReconnectLan(TInstrumentTier& st);
bool ReconnectUsb(TInstrumentTier& st);
void ReinitAfterReconnect(TInstrumentTier& st);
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
