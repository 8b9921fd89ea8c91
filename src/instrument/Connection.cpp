#include "instrument/Connection.h"

#include <cstdint>

#include "common/DialogService.h"
#include "core/InstrumentIdentity.h"
#include "instrument/CalibrationFlash.h"
#include "instrument/InstrumentTier.h"
#include "instrument/LanTransport.h"
#include "core/ModelTable.h"
#include "instrument/TextProtocol.h"
#include "instrument/UsbTransport.h"

namespace zs {

const char* const kSignatureTavik = "TavikScope Hunt Type";
const char* const kSignatureZarn = "ZarnScope Hunter";

namespace {

// A peer that answers the signature query with line after line of something else is not ours; the
// reading stops after this many rejected lines instead of going on for ever.
constexpr int kMaxRejectedSignatures = 16;

bool IsAcceptedSignature(const std::string& s) { return s == kSignatureTavik || s == kSignatureZarn; }

// The first n characters of a UTF-8 text.
std::string FirstChars(const std::string& s, size_t n) {
    size_t i = 0, chars = 0;
    while (i < s.size() && chars < n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return s.substr(0, i);
}

// A failed connection leaves no link behind, so nothing is ever sent on it.
void DropLink(TInstrumentTier& st) {
    DefineInterface(st, "");
    CloseUsb(st);
    CloseLanLink(st);
}

// One echo query: the instrument answers "TEST:RGDAC:DATA? n" with n.
int64_t EchoQuery(TInstrumentTier& st, int n, std::string& line) {
    SendCommand(st, "TEST:RGDAC:DATA? " + std::to_string(n), false);
    line = ReadAnswerLine(st, false);
    int32_t v = 0;
    if (ParseAnswerInt(line, v)) return v;
    SetCommError(st);
    return kQueryIntError;
}

// The echo test with 5, 7 and 9. Out of step (the three answers do not add up to 21, or with
// checkSum false the last is not 9), one more line is read to get back in step; the test passes
// only when that line is the missing echo of 9, so a link that answers wrong or not at all never
// counts as connected.
bool EchoTest(TInstrumentTier& st, bool checkSum) {
    std::string line;
    const int64_t a = EchoQuery(st, 5, line);
    const int64_t b = EchoQuery(st, 7, line);
    const int64_t c = EchoQuery(st, 9, line);
    if (checkSum ? a + b + c == 21 : c == 9) return true;
    line = ReadAnswerLine(st, false);
    int32_t v = 0;
    return ParseAnswerInt(line, v) && v == 9;
}

enum class TSignatureOutcome { Accepted, Empty, Busy, Quit, Rejected };

// Reads signature lines until one is accepted. On connection every rejected line shows its message
// except the lost-communication answer; on reconnection every one does.
TSignatureOutcome ReadSignature(TInstrumentTier& st, bool reconnecting) {
    TInstrumentState& s = st.Instrument;
    for (int rejected = 0;;) {
        const std::string a = ReadAnswerLine(st, true);
        if (a == kAnswerEndMark) return TSignatureOutcome::Empty;
        if (!reconnecting && a == "Stop Busy LAN Device") return TSignatureOutcome::Busy;
        s.InstrumentSignature = FirstChars(a, 64);
        if (IsAcceptedSignature(s.InstrumentSignature)) return TSignatureOutcome::Accepted;
        s.InstrumentSignature = "Bad Signature";
        const bool stop = a == "Stop Device and Close SW" || (reconnecting && a == "Stop Busy LAN Device");
        if (reconnecting || !stop) st.Env().DialogService().ShowMessage("Bad Signature " + a);
        if (stop) return TSignatureOutcome::Quit;
        // Without a link object nothing more can arrive.
        if (a == "Disconnection" || ++rejected >= kMaxRejectedSignatures) return TSignatureOutcome::Rejected;
    }
}

}  // namespace

int ConnectInstrument(TInstrumentTier& st, bool UseUsb, const std::string& Address) {
    TInstrumentState& s = st.Instrument;
    s.InstrumentAddressText = Address;
    ClearCommError(st);
    bool up = false;
    if (UseUsb) {
        s.UsbErrorTextHook = s.Hooks.SplashStatusText;
        up = ConnectUsb(st);
        if (up)
            DefineInterface(st, "USB");
        else
            CloseUsb(st);
    } else {
        up = OpenLanInstrument(st, Address, s.Timeouts.LanConnectMs) != nullptr;
        if (up) DefineInterface(st, "LAN");
    }
    if (!up) return crFailed;

    SendCommand(st, "Info:GetSign?", true);
    switch (ReadSignature(st, false)) {
        case TSignatureOutcome::Accepted:
            break;
        case TSignatureOutcome::Busy:
            DefineInterface(st, "");
            CloseLanLink(st);
            return crBusyLan;
        case TSignatureOutcome::Quit:
            s.QuitRequested = true;
            DropLink(st);
            return crFailed;
        case TSignatureOutcome::Empty:
        case TSignatureOutcome::Rejected:
            DropLink(st);
            return crFailed;
    }
    if (!EchoTest(st, true)) {
        SetCommError(st);
        DropLink(st);
        return crFailed;
    }
    SendCommand(st, "Info:GetVer:SW?", true);
    ReadAnswerLine(st, false);
    return crConnected;
}

bool ReconnectInstrument(TInstrumentTier& st) {
    const std::string& i = st.Core.Link.CurrentInterface.Get();
    if (i == "USB") return ReconnectUsb(st);
    if (i == "LAN") return ReconnectLan(st);
    // The simulated instrument (or none): no link was lost, so there is nothing to reconnect to.
    return true;
}

bool ReconnectLan(TInstrumentTier& st) {
    TInstrumentState& s = st.Instrument;
    if (s.InstrumentAddressText.empty()) return false;
    if (!OpenLanInstrument(st, s.InstrumentAddressText, s.Timeouts.LanReconnectMs)) return false;
    SendCommand(st, "Info:GETVER:SW?", true);
    const std::string a = ReadAnswerLine(st, false);
    bool ok = !IsLinkErrorAnswer(a);
    if (ok && a.find("ARM5300-Version") != std::string::npos) ok = EchoTest(st, true);
    if (!ok) {
        CloseLanLink(st);
        SetCommError(st);
    }
    return ok;
}

bool ReconnectUsb(TInstrumentTier& st) {
    TInstrumentState& s = st.Instrument;
    CloseUsb(st);
    if (!ConnectUsb(st)) {
        CloseUsb(st);
        return false;
    }
    SendCommand(st, "Info:GetSign?", true);
    switch (ReadSignature(st, true)) {
        case TSignatureOutcome::Accepted:
            break;
        case TSignatureOutcome::Quit:
            s.QuitRequested = true;
            DefineInterface(st, "");
            CloseUsb(st);
            return false;
        default:
            return false;
    }
    if (!EchoTest(st, false)) {
        SetCommError(st);
        return false;
    }
    return true;
}

void ReinitAfterReconnect(TInstrumentTier& st) {
    TInstrumentState& s = st.Instrument;
    TInstrumentHooks& h = s.Hooks;
    CallHook(h.LimitHoldoffTimeMax);
    if (h.RefreshSystemInfo) h.RefreshSystemInfo();
    struct TReapplyScope {
        TSettingsEnv& env;
        explicit TReapplyScope(TSettingsEnv& e) : env(e) { env.ReapplyAllSettings = true; }
        ~TReapplyScope() { env.ReapplyAllSettings = false; }
    } reapply(st.Env());
    s.UnitReadyFlag = false;
    if (h.ReadAllCalibrationFlash) h.ReadAllCalibrationFlash();
    if (h.InitAllVarsAndHandlers) h.InitAllVarsAndHandlers();
    s.UnitReadyFlag = true;
}

void ResetInstrumentState(TInstrumentTier& st) {
    TInstrumentHooks& h = st.Instrument.Hooks;
    if (h.SendChannelOffset)
        for (int ch = 0; ch <= st.Core.Identity.ModelTables.MaxChannelIndex(); ++ch) h.SendChannelOffset(ch);
    // Each value goes away and back, so that it differs from the one last sent and is sent again.
    if (h.GetHoldoffPeriod && h.SetHoldoffTime) {
        const double t = h.GetHoldoffPeriod();
        h.SetHoldoffTime(t < 1.2e-5 ? 1.4e-5 : 1e-5);
        h.SetHoldoffTime(t);
    }
    if (h.GetTimePerDiv && h.SetTimePerDiv) {
        const double s = h.GetTimePerDiv();
        h.SetTimePerDiv(s < 1e-9 ? 1.2e-9 : 8e-10);
        h.SetTimePerDiv(s);
    }
    if (h.ClearOldSentValues) h.ClearOldSentValues();
}

bool IsZarnSignature(const TInstrumentTier& st) {
    return IsInstrumentConnected(st) && st.Instrument.InstrumentSignature == kSignatureZarn;
}

bool FirmwareAtLeast421(const TInstrumentTier& st) {
    return IsInstrumentConnected(st) && IsVersionAtLeast(st.Core.Identity.InstrumentIdentity.FW_Ver, {4, 2, 1, 32});
}

bool CanQueryFreqMaxDivider(const TInstrumentTier& st) {
    return IsInstrumentConnected(st) && IsVersionAtLeast(st.Core.Identity.InstrumentIdentity.FW_Ver, {4, 2, 2, 6});
}

bool CanDivideHoldoffEvents(const TInstrumentTier& st) {
    return !IsInstrumentConnected(st) || IsVersionAtLeast(st.Core.Identity.InstrumentIdentity.FPGAVer, {1, 5}) ||
           IsOneChannelModel(st.Core.Identity.ModelCode);
}

bool IsCdrInstalled(const TInstrumentTier& st) {
    if (IsOneChannelModel(st.Core.Identity.ModelCode)) return false;
    // The calibrator module's flag, as the adjustment setting "Flash:Calibrat:InstallCDR" keeps it.
    if (IsInstrumentConnected(st)) return GetFlashValue(st, camCalibrator, "InstallCDR") != 0;
    return true;
}

bool HasFrontPanel(const TInstrumentTier& st) {
    return IsInstrumentConnected(st) && IsZarnSignature(st) && !OneOf(st.Core.Identity.ModelCode, {0, 2, 4, 7, 8});
}

}  // namespace zs
