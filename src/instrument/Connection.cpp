#include "instrument/Connection.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "common/DialogService.h"
#include "core/InstrumentIdentity.h"
#include "core/ModelTable.h"
#include "instrument/CalibrationFlash.h"
#include "instrument/InstrumentTier.h"
#include "instrument/LanTransport.h"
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
    // Identification: nobody is served before the other end is known to be the instrument.
    const TLinkSetupScope setup(st);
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
        case TSignatureOutcome::Accepted: break;
        case TSignatureOutcome::Busy:
            DefineInterface(st, "");
            CloseLanLink(st);
            return crBusyLan;
        case TSignatureOutcome::Quit:
            s.QuitRequested = true;
            DropLink(st);
            return crFailed;
        case TSignatureOutcome::Empty:
        case TSignatureOutcome::Rejected: DropLink(st); return crFailed;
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

// ---------------------------------------------------------------------------------------------------
namespace {

using TClock = std::chrono::steady_clock;
using TAttemptPhase = TLanReconnectAttempt::TPhase;

int WaitWithin(int waitMs, TClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, std::max(waitMs, 0)));
}

// While a step works, the attempt's link and answer buffer are the program's, so that the text
// protocol sends and reads on them as on any link; afterwards they go back, unless the link is kept.
class TAttemptScope {
public:
    explicit TAttemptScope(TInstrumentState& s) : FState(s) { Swap(); }
    ~TAttemptScope() {
        if (!FKept) Swap();
    }
    TAttemptScope(const TAttemptScope&) = delete;
    TAttemptScope& operator=(const TAttemptScope&) = delete;
    void Keep() { FKept = true; }

private:
    void Swap() {
        std::swap(FState.LanLink, FState.LanReconnect.Link);
        std::swap(FState.LanAnswer, FState.LanReconnect.Answer);
    }
    TInstrumentState& FState;
    bool FKept = false;
};

void AwaitAnswer(TInstrumentTier& st, int exchange) {
    TLanReconnectAttempt& a = st.Instrument.LanReconnect;
    a.Phase = TAttemptPhase::Answering;
    a.Exchange = exchange;
    a.Deadline = TClock::now() + std::chrono::milliseconds(st.Instrument.Timeouts.LanAnswerMs);
}

void SendEcho(TInstrumentTier& st, int exchange) {
    SendCommand(st, "TEST:RGDAC:DATA? " + std::to_string(2 * exchange + 3), false);
    AwaitAnswer(st, exchange);
}

// The attempt's work inside its scope. The answers and the echo test are those of the attempt made in
// one go (the echo test of a connection: the three answers add up to 21, or one more line is the 9).
TReconnectProgress StepLanAttempt(TInstrumentTier& st, int waitMs, TAttemptScope& scope) {
    TInstrumentState& s = st.Instrument;
    TLanReconnectAttempt& a = s.LanReconnect;
    auto fail = [&] {
        CloseLanLink(st);
        SetCommError(st);
        return TReconnectProgress::Failed;
    };
    auto succeed = [&] {
        scope.Keep();
        return TReconnectProgress::Succeeded;
    };
    if (!s.LanLink) return fail();
    if (a.Phase == TAttemptPhase::Connecting) {
        std::string error;
        const auto r = s.LanLink->FinishConnect(WaitWithin(waitMs, a.Deadline), error);
        if (r == TMyTSPIPPribor::TConnectResult::InProgress && TClock::now() < a.Deadline)
            return TReconnectProgress::Pending;
        if (r != TMyTSPIPPribor::TConnectResult::Connected) {
            s.LastLanConnectError = r == TMyTSPIPPribor::TConnectResult::InProgress
                                        ? s.InstrumentAddressText + ": no connection within " +
                                              std::to_string(s.Timeouts.LanReconnectMs) + " ms"
                                        : error;
            return fail();
        }
        s.LanAnswer.Count = 0;
        SendCommand(st, "Info:GETVER:SW?", true);
        AwaitAnswer(st, 0);
    }
    if (!LanAnswerArrived(st, WaitWithin(waitMs, a.Deadline)) && TClock::now() < a.Deadline)
        return TReconnectProgress::Pending;
    const std::string line = CutAnswerLine(ReadAnswerOverLink(st, false, 0));
    if (a.Exchange == 0) {
        if (IsLinkErrorAnswer(line)) return fail();
        if (line.find("ARM5300-Version") == std::string::npos) return succeed();
        a.EchoSum = 0;
        SendEcho(st, 1);
        return TReconnectProgress::Pending;
    }
    int32_t v = 0;
    const bool number = ParseAnswerInt(line, v);
    if (a.Exchange == 4) return number && v == 9 ? succeed() : fail();
    if (!number) SetCommError(st);
    a.EchoSum += number ? v : kQueryIntError;
    if (a.Exchange < 3) {
        SendEcho(st, a.Exchange + 1);
        return TReconnectProgress::Pending;
    }
    if (a.EchoSum == 21) return succeed();
    AwaitAnswer(st, 4);  // out of step: one more line, nothing sent
    return TReconnectProgress::Pending;
}

TReconnectProgress StepReconnectLan(TInstrumentTier& st, int waitMs) {
    TInstrumentState& s = st.Instrument;
    TLanReconnectAttempt& a = s.LanReconnect;
    if (a.Phase == TAttemptPhase::Idle) {
        if (s.InstrumentAddressText.empty()) return TReconnectProgress::Failed;
        CloseLanLink(st);  // what is left of the lost link
        a.Link = BeginOpenLanInstrument(st, s.InstrumentAddressText);
        if (!a.Link) return TReconnectProgress::Failed;
        a.Answer.Count = 0;
        a.Phase = TAttemptPhase::Connecting;
        a.Deadline = TClock::now() + std::chrono::milliseconds(s.Timeouts.LanReconnectMs);
    } else if (s.LanLink) {
        // Another link was opened meanwhile: this attempt has nothing more to do.
        AbandonReconnectAttempt(st);
        return TReconnectProgress::Failed;
    }
    TReconnectProgress p = TReconnectProgress::Pending;
    {
        TAttemptScope scope(s);
        p = StepLanAttempt(st, waitMs, scope);
    }
    if (p != TReconnectProgress::Pending) AbandonReconnectAttempt(st);
    return p;
}

}  // namespace

TReconnectProgress StepReconnectInstrument(TInstrumentTier& st, int waitMs) {
    const TCurrentInterface& i = st.Core.Link.CurrentInterface;
    if (i.IsLan()) return StepReconnectLan(st, waitMs);
    AbandonReconnectAttempt(st);
    if (i.IsUsb()) return ReconnectUsb(st) ? TReconnectProgress::Succeeded : TReconnectProgress::Failed;
    // The simulated instrument (or none): no link was lost, so there is nothing to reconnect to.
    return TReconnectProgress::Succeeded;
}

bool ReconnectAttemptPending(const TInstrumentTier& st) {
    return st.Instrument.LanReconnect.Phase != TAttemptPhase::Idle;
}

void AbandonReconnectAttempt(TInstrumentTier& st) {
    TLanReconnectAttempt& a = st.Instrument.LanReconnect;
    a.Link.reset();
    a.Answer.Count = 0;
    a.Phase = TAttemptPhase::Idle;
}

namespace {

// The whole attempt: each step waits for the socket as long as its phase allows.
template <class TStep>
bool RunAttempt(TInstrumentTier& st, TStep step) {
    TReconnectProgress p = TReconnectProgress::Pending;
    while ((p = step(st, std::numeric_limits<int>::max())) == TReconnectProgress::Pending) {}
    return p == TReconnectProgress::Succeeded;
}

}  // namespace

bool ReconnectInstrument(TInstrumentTier& st) { return RunAttempt(st, StepReconnectInstrument); }

bool ReconnectLan(TInstrumentTier& st) { return RunAttempt(st, StepReconnectLan); }

bool ReconnectUsb(TInstrumentTier& st) {
    TInstrumentState& s = st.Instrument;
    CloseUsb(st);
    if (!ConnectUsb(st)) {
        CloseUsb(st);
        return false;
    }
    SendCommand(st, "Info:GetSign?", true);
    switch (ReadSignature(st, true)) {
        case TSignatureOutcome::Accepted: break;
        case TSignatureOutcome::Quit:
            s.QuitRequested = true;
            DefineInterface(st, "");
            CloseUsb(st);
            return false;
        default: return false;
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

TLinkSetupMessages::TLinkSetupMessages(TInstrumentTier& st) : FSt(st), FBefore(st.Env().Dialogs) {
    st.Env().Dialogs = &st.Instrument.LinkSetupMessages.Begin(st.Env().DialogService());
    // Until the set-up is whole nobody is served: its work with the instrument waits in place.
    ++st.Core.Link.SetupDepth;
}

TLinkSetupMessages::~TLinkSetupMessages() {
    --FSt.Core.Link.SetupDepth;
    FSt.Instrument.LinkSetupMessages.End(IsInstrumentConnected(FSt) && !IsCommError(FSt));
    FSt.Env().Dialogs = FBefore;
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
