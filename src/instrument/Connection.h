#pragma once
// Making sure the other end is one of our instruments: open the chosen link, ask the signature,
// check that the command channel echoes numbers, and, after a lost link, connect again over the same
// kind of link. Also the version tests that depend on the link or the model.
#include <string>

namespace zs {

struct TProgramState;

enum TConnectResultCode : int { crConnected = 0, crBusyLan = 2, crFailed = 3 };

// The accepted signatures.
extern const char* const kSignatureTavik;
extern const char* const kSignatureZarn;

// 0 connected and identified, 2 the LAN instrument is busy, 3 failed. On failure the link is closed
// and the interface cleared.
int ConnectInstrument(TProgramState& st, bool UseUsb, const std::string& Address);
// Over the link in use; without a real instrument there is nothing to reconnect and it succeeds.
bool ReconnectInstrument(TProgramState& st);
bool ReconnectLan(TProgramState& st);
bool ReconnectUsb(TProgramState& st);
void ReinitAfterReconnect(TProgramState& st);
void ResetInstrumentState(TProgramState& st);

bool IsZarnSignature(const TProgramState& st);
bool FirmwareAtLeast421(const TProgramState& st);
// The "Freq:MaxDivider" query exists (software 4.2.2.6 on a connected instrument).
bool CanQueryFreqMaxDivider(const TProgramState& st);
bool CanDivideHoldoffEvents(const TProgramState& st);
inline bool HasHoldoffEvents(const TProgramState&) { return true; }

}  // namespace zs
