/*
 * Gives the three calibration procedures one way to reach the instrument: settings, commands,
 * queries, acquisitions and dialogs, with a simulated plant answering on the demo link. A Make
 * method must create the procedure before Begin registers the session as running and starts it.
 * SetCalParams remembers the parameters that Acquired later reads by, RequestAcquisition marks a
 * step as pending, and Step hands the acquired points to the procedure. Questions put through
 * QueryThen hold Step back until their answers are in. ShowEnd only records the verdict; Close
 * fixes the end, after which neither steps nor queued answers go on.
 */
#include "calibration/AutocalSession.h"

#include <cmath>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "calibration/CalibrationPolicy.h"
#include "calibration/CalibrationTier.h"
#include "common/DialogService.h"
#include "common/ScopedValue.h"
#include "core/CoreHooks.h"
#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "core/TextCommands.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/CalibrationFlash.h"
#include "instrument/SettingsSenders.h"
#include "instrument/SimGenerator.h"
#include "signal/ChannelSettings.h"
#include "signal/SignalTypes.h"
#include "signal/TimeBaseSolver.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

// The module and key of a "Flash:" mnemonic; module -1 for any other.
std::pair<int, std::string> FlashKeyOf(const std::string& m) {
    static const std::pair<const char*, int> prefixes[] = {
        {"Flash:Vertical:", camVertical}, {"Flash:TB:", camTB}, {"Flash:Calibrat:", camCalibrator}};
    for (const auto& [p, module] : prefixes) {
        const size_t n = std::char_traits<char>::length(p);
        // The strict size test turns a bare prefix away. "Flash:TB:Interp:LowLvl" gives camTB and
        // "Interp:LowLvl", while "Flash:TB:" alone gives module -1.
        if (m.size() > n && m.compare(0, n, p) == 0) return {module, m.substr(n)};
    }
    return {-1, {}};
}

// Time table entries are refused before the key list is searched, so AutocalSettingValue reads a
// FineDTime key as 0 unless it is registered as a setting.
bool IsFlashModuleKey(const TCalibrationTier& st, int module, const std::string& key) {
    if (module == camTB && key.rfind("FineDTime", 0) == 0) return false;
    for (const TFlashKey& k : FlashModuleKeys(st, module))
        if (k.Key == key) return true;
    return false;
}

}  // namespace

TAutocalSession::TAutocalSession(TCalibrationTier& st, TAutocalKind kind, int request, bool autoClose)
    : St(st), FKind(kind), FRequest(request), FAutoClose(autoClose) {}

// Running is cleared only when it points here, so a short-lived probe session that goes out of
// scope does not unregister another session that is running.
TAutocalSession::~TAutocalSession() {
    DropAnswers();
    if (St.Calibration.Running == this) St.Calibration.Running = nullptr;
}

// The callbacks are bound again at each use and capture the tier, not the session, because the
// plant is reached through the tier and can be used by one session after another. An absent
// generator or a channel outside its range reads as 0 volts.
TAutocalSimPlant& TAutocalSession::Plant() {
    TAutocalSimPlant& p = *St.Calibration.DemoPlant;
    TCalibrationTier* st = &St;
    p.Setting = [st](const std::string& k) { return AutocalSettingValue(*st, k); };
    p.Input = [st](int ch, double t) {
        TGSS* gss = st->Instrument.Simulator.Gss.get();
        return gss && ch >= 0 && ch < kGssChannels ? gss->GetChannelValue(ch, false, t) : 0.0;
    };
    return p;
}

void TAutocalSession::MakeChannels(bool ignoreOffset) {
    FChs = std::make_unique<TAutocalChs>(*this, FAutoClose, ignoreOffset);
}
void TAutocalSession::MakeTimebase() { FTb = std::make_unique<TAutocalTBF>(*this, FAutoClose); }
void TAutocalSession::MakeAdc(int channel, int band, bool adjustMode, TAutocalADC_Mode2 mode) {
    FAdc = std::make_unique<TAutocalADC>(*this, channel, band, adjustMode, mode);
}

std::string TAutocalSession::Caption() const {
    switch (FKind) {
        case akChannels: return "Channels Calibration";
        case akTimebase: return "Time Base Calibration";
        case akAdc: return "Autocal ADC";
    }
    return {};
}

// Before a Make method was called there is no procedure to ask, so the reference goes to a static
// empty report that outlives the call.
const TAutocalReport& TAutocalSession::Report() const {
    static const TAutocalReport none;
    if (FChs) return FChs->Report();
    if (FTb) return FTb->Report();
    if (FAdc) return FAdc->Report();
    return none;
}

int TAutocalSession::Result() const {
    if (FChs) return FChs->Result();
    if (FTb) return FTb->Result();
    if (FAdc) return FAdc->Result();
    return arcNone;
}

std::string TAutocalSession::Reason() const {
    if (FChs) return FChs->Reason();
    if (FTb) return FTb->Reason();
    if (FAdc) return FAdc->Reason();
    return {};
}

// The session is registered before the procedure starts, so that StepRunningCalibration already
// finds it if starting leads to an acquisition.
void TAutocalSession::Begin() {
    St.Calibration.Running = this;
    if (FChs) FChs->Start();
    if (FTb) FTb->Start();
    if (FAdc) FAdc->Start();
}

bool TAutocalSession::Demo() const { return St.Core.Link.CurrentInterface.IsDemo(); }

TAutocalAcquisition TAutocalSession::Acquired() {
    if (Demo()) return Plant().Acquire(FLastParams);
    TAutocalAcquisition a;
    const int last = LastChannel();
    for (int ch = 0; ch <= last; ++ch) {
        // Channels is a bit mask: a value of 5 reads channels 0 and 2 and leaves the points of the
        // others empty.
        if (!((FLastParams.Channels >> ch) & 1)) continue;
        const TSignalObj& s = St.Signal.YT(ch);
        const int n = std::max(0, s.KolPointsAbs());
        a.Period = s.ArgNaTchkMain();
        a.FirstTime[static_cast<size_t>(ch)] = s.GetMainTimeOf_PointOfSignal(0);
        auto pts = s.ReVAW();
        // The copy takes the smaller of the signal's point count and the buffer's size, so a count
        // ahead of the buffer cannot run past its end.
        a.Points[static_cast<size_t>(ch)].assign(pts.begin(),
                                                 pts.begin() + std::min<size_t>(static_cast<size_t>(n), pts.size()));
    }
    return a;
}

// A call is ignored unless an acquisition was asked for, the run is still open, no step is under
// way and no queued answer is awaited. Callers may therefore offer every acquisition without
// checking first.
void TAutocalSession::Step() {
    if (!FPending || FEnd != TAutocalEnd::None || FStepping || AnswersAwaited()) return;
    const TFlagScope stepping(FStepping);
    // A run a client's line started steps from its window's loop: what the step carries is the loop's,
    // not that line's (which goes on only once the window has closed).
    const TScopedValue<bool> notTheLines(St.Env().WaitsCarried, false);
    // Cleared before the procedure runs, because its step may request the next acquisition;
    // clearing it afterwards would lose that request and stall the run.
    FPending = false;
    const TAutocalAcquisition a = Acquired();
    if (FChs) FChs->Step(a);
    if (FTb) FTb->Step(a);
    if (FAdc) FAdc->Step(a);
}

void TAutocalSession::RunHeadless(int maxAcquisitions) {
    Begin();
    // One acquisition is spent per turn, and the loop ends by itself once a step asks for no
    // further one.
    for (int i = 0; i < maxAcquisitions && FPending && FEnd == TAutocalEnd::None; ++i) {
        if (!Demo()) {
            // Without the window's message loop no acquisition of a real instrument comes.
            Message("The calibration needs its window: it was not run.");
            Close(TAutocalEnd::Cancel);
            break;
        }
        Step();
    }
    // The verdict comes from ShowEnd. A run that used up its acquisitions without reporting an end
    // counts as cancelled, not as OK.
    if (FEnd == TAutocalEnd::None) Close(FEnded && FEndOk ? TAutocalEnd::Ok : TAutocalEnd::Cancel);
}

bool TAutocalSession::Connected() { return IsInstrumentConnected(St) || Demo(); }
int TAutocalSession::LastChannel() { return std::clamp(St.Core.Identity.ModelTables.MaxChannelIndex(), 0, 3); }
uint8_t TAutocalSession::ChannelsWithBand(int band) { return St.Core.Identity.ModelTables.ChannelsWithBandMask(band); }
uint8_t TAutocalSession::TrigChannels() { return St.Core.Identity.ModelTables.TrigChannelsMask; }
int TAutocalSession::ExtTrigSlot() {
    const int x = St.Core.Identity.ModelTables.ExtTrigChannelIndex;
    return x >= 0 && x < 4 ? x : -1;
}
double TAutocalSession::ChannelRange(int ch) { return GetChannelFullScale(St, ch); }
double TAutocalSession::Attenuation(int ch) { return GetChannelAttenuation(St, ch); }
double TAutocalSession::MiddleCode(int ch) {
    const TAdcInfo& a = St.Signal.Channels.Adc[static_cast<size_t>(std::clamp(ch, 0, 3))];
    return Demo() ? St.Calibration.DemoPlant->MiddleCode : a.ZeroCode;
}
double TAutocalSession::CodeRange(int ch) {
    const TAdcInfo& a = St.Signal.Channels.Adc[static_cast<size_t>(std::clamp(ch, 0, 3))];
    return Demo() ? St.Calibration.DemoPlant->CodeRange : a.Codes;
}

// A registered setting wins over the stored flash value, and an unknown mnemonic reads as 0, so
// the result alone does not tell a missing name from a real zero.
double AutocalSettingValue(TCalibrationTier& st, const std::string& mnemonic) {
    double v = 0;
    if (SettingNumber(&st.Env(), mnemonic, v)) return v;
    const auto [module, key] = FlashKeyOf(mnemonic);
    if (module >= 0 && IsFlashModuleKey(st, module, key)) return GetFlashValue(st, module, key);
    return 0;
}

double TAutocalSession::Get(const std::string& mnemonic) { return AutocalSettingValue(St, mnemonic); }

// Returns the value read back after the handler took it, which need not equal the one passed in.
double TAutocalSession::Set(const std::string& mnemonic, double value) {
    TAppleHandler* h = FindSetting(&St.Env(), mnemonic);
    // Every value of the calibration modules is a setting of the adjustment tree; a mnemonic that is not
    // registered is a fault of the run, never a value kept aside.
    if (!h) throw std::logic_error("The calibration sets \"" + mnemonic + "\", which is not a setting.");
    SetHandlerNumber(h, value);
    return Get(mnemonic);
}

// With neither the demo link nor a connected instrument the line is dropped without an error.
void TAutocalSession::Send(const std::string& line) {
    if (Demo())
        Plant().Command(line);
    else if (IsInstrumentConnected(St))
        SendCommand(St, line, false);
}

// An empty result covers no connection, a line that could not be sent and a link error in place of
// an answer; callers cannot tell these apart.
std::optional<std::string> TAutocalSession::Query(const std::string& line) {
    if (Demo()) return Plant().Answer(line);
    if (!IsInstrumentConnected(St) || !SendCommand(St, line, false)) return std::nullopt;
    const std::string a = ReadAnswerLine(St, false);
    if (IsLinkErrorAnswer(a)) return std::nullopt;
    return a;
}

// The count is raised just while Set runs and goes back even if Set throws. Being a count and not
// a flag, it stays above zero when an inner Put ends inside an outer one.
void TAutocalSession::Put(const std::string& mnemonic, double value) {
    int& carried = St.Calibration.CarriedWrites;
    const TScopedValue<int> carrying(carried, carried + 1);
    Set(mnemonic, value);
}

// On the demo link, without a connection or without BeginExchange, `then` runs before this
// returns; otherwise it runs later from the main loop. Callers must be ready for both orders.
void TAutocalSession::QueryThen(const std::string& line, TAnswerThen then) {
    if (Demo() || !IsInstrumentConnected(St) || !St.Core.Link.BeginExchange) {
        then(Query(line));
        return;
    }
    FAsks->Pending.push_back({line, TLinkExchange{}, std::move(then)});
    // One carrier serves the whole queue, so a question added while it is at work is only
    // appended.
    if (FAsks->Carried) return;
    FAsks->Carried = true;
    // The answers are taken at the top of the loop, from turn to turn; the window shows the run meanwhile
    // and the clients are served. Once the session is gone nothing is left to go on with.
    std::weak_ptr<TAsks> alive = FAsks;
    CarryLinkWork(St, [alive, this] { return alive.expired() || StepAnswers(); });
}

// Returns true when the queue is done with and false to be called again on a later turn.
bool TAutocalSession::StepAnswers() {
    const TScopedValue<bool> notTheLines(St.Env().WaitsCarried, false);
    // A step that fails on an answer ends the carrying too: the next reading starts it again.
    struct TEndCarrying {
        TAsks& a;
        ~TEndCarrying() {
            // During normal returns the count is zero and Carried is left alone; it is above zero
            // only while an exception unwinds. Without this reset, later questions would be queued
            // with nobody to carry them.
            if (std::uncaught_exceptions() > 0) a.Carried = false;
        }
    } endCarrying{*FAsks};
    while (!FAsks->Pending.empty()) {
        // Checked before each question, since the answer just handled may have closed the run.
        if (FEnd != TAutocalEnd::None) {
            DropAnswers();
            break;
        }
        TAsk& a = FAsks->Pending.front();
        std::optional<std::string> v;
        // The unfinished exchange stays at the front with its state in X, so the next turn resumes
        // it and answers keep the order of the questions.
        if (!StepQueryLine(St, a.X, a.Line, false, v)) return false;
        // The continuation is moved out first because `a` refers to the entry that pop_front
        // destroys. Popping before the call also lets `then` queue new questions, which this same
        // loop takes up.
        TAnswerThen then = std::move(a.Then);
        FAsks->Pending.pop_front();
        then(v);
    }
    FAsks->Carried = false;
    return true;
}

// Each exchange is released before its entry goes, and the continuations of dropped questions are
// not called.
void TAutocalSession::DropAnswers() {
    for (TAsk& a : FAsks->Pending) a.X.Release();
    FAsks->Pending.clear();
}

// Keeps the parameters for Acquired, then sets up the selected channels and last the time base.
// The result is the time base's alone; the channel settings stay as set whatever it is.
bool TAutocalSession::SetCalParams(const TCalParams& p) {
    FLastParams = p;
    SetCalibrationChannelSwitches(St, p.Channels, p.Display);
    const int last = LastChannel();
    for (int ch = 0; ch <= last; ++ch) {
        if (!((p.Channels >> ch) & 1)) continue;
        const std::string w = AutocalChannelWord(ch);
        Set(w + ":Scale", p.Scale);
        // Channels 0 and 1 share one offset, channels 2 and 3 the other.
        Set(w + ":Offset", ch < 2 ? p.OffsetCh12 : p.OffsetCh34);
        Set(w + ":Position", 0);
        Set("Displ:" + w + ":PersistTime", 0.5);
        Set("Displ:" + w + ":Persistence", p.Vectors ? 0 : 1);
        Set("Displ:" + w + ":Style", p.Vectors ? 1 : 0);
    }
    Set("Displ:Dot3x3", 0);
    return SetTimeBaseExact(St, p.Sampling == csRandomEt ? smsRandom : smsRealTime, p.RecordLength, p.SamplePeriod);
}

void TAutocalSession::RequestAcquisition() {
    // Raised before the single run starts, since Step would ignore an acquisition that came while
    // it was down.
    FPending = true;
    SetRunControlSingle(St);
}

void TAutocalSession::DestroySignalLayers() {
    for (int ch = 0; ch <= LastChannel(); ++ch) CallHook(St.Instrument.Acq.Engine.ClearSignalLayer, ch);
}

TInterpolAutoAdjust& TAutocalSession::InterpolatorStatistics() { return St.Instrument.Acq.Interpolator.AutoAdjust; }

void TAutocalSession::ShowPhase(const std::string& label, int percent) {
    FLabel = label;
    FPercent = percent;
    if (OnPhase) OnPhase(label, percent);
}

// Leaves the session open: the window or RunHeadless still has to call Close.
void TAutocalSession::ShowEnd(bool ok, const std::string& text) {
    FEnded = true;
    FEndOk = ok;
    FEndText = text;
    if (OnEnd) OnEnd(ok, text);
}

// The first end wins. FEnd is set before OnClose is called, so a Close from inside that callback
// returns at once.
void TAutocalSession::Close(TAutocalEnd end) {
    if (FEnd != TAutocalEnd::None) return;
    FEnd = end;
    FPending = false;
    if (St.Calibration.Running == this) St.Calibration.Running = nullptr;
    if (OnClose) OnClose(end);
}

void TAutocalSession::EnableStatistics(bool on) {
    if (OnStatistics) OnStatistics(on);
}

bool TAutocalSession::Interactive() {
    return FRequest != arqRemote && St.Calibration.Hooks.RunAutocalWindow &&
           !dynamic_cast<TNonInteractiveDialogService*>(&St.Env().DialogService());
}

int TAutocalSession::Ask(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                         int defaultButton) {
    return St.Env().DialogService().Ask(caption, text, buttons, defaultButton);
}

void TAutocalSession::Message(const std::string& text) { St.Env().DialogService().ShowMessage(text); }

std::string TAutocalSession::Text(const std::string& key) { return St.Env().Text(key); }

// The correction is the negated table entry for the current sample period: an entry of 0.25 gives
// -0.25. It is 0 while corrections are suppressed, outside real-time sampling, or when the table
// is too short, as with index 3 in a table of 3 entries. It is not recomputed by itself, so call
// this after changing the suppression flag or the table.
void UpdateRealTimeTimeCorrection(TCalibrationTier& st) {
    double c = 0;
    if (!st.Calibration.TimeCorrectionsSuppressed && GetSamplingMode(st) == smsRealTime) {
        const int i = RealTimeDecimationIndexOfPeriod(GetSamplePeriod(st));
        const std::vector<double>& table = st.Instrument.Flash.FineTimeTable;
        if (i >= 0 && i <= MaxRealTimeDecimationIndex() && i < static_cast<int>(table.size()))
            c = -table[static_cast<size_t>(i)];
    }
    st.Calibration.RealTimeCorrection = c;
}

}  // namespace zs
