/*
 * Holds the calibration flash values as settings and carries their changes to the instrument.
 * Registration files each value's handler under its module and key; an edit then notes the old
 * number, sends the new one, adopts the answer, copies it into the flash state and marks the
 * module, which enables its store command. Nested counters in the shared calibration state tell a
 * load, an adopted answer or a running calibration from an ordinary edit and cut those steps
 * short. Link work is written as steps that return false until the answer is there, so the same
 * step can be waited for in place or carried by the loop. The settings must be registered before
 * the refresh and the installed hooks can find them.
 */
#include "calibration/AdjustmentTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/TextUtil.h"
#include "core/ModelTable.h"
#include "core/TextCommands.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/Connection.h"
#include "instrument/SimInstrument.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ChannelSettings.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

// The order is that of TModuleWord: the position is both the column in ModuleCommands and the
// number that ModuleCommandRun switches on. A new word needs an entry in both, a case there and a
// higher bound in the registration loop.
constexpr const char* kModuleWords[] = {"CalRead", "CalWrite", "AdjWrite", "AdjRead", "SetInit"};
enum TModuleWord { mwCalRead, mwCalWrite, mwAdjWrite, mwAdjRead, mwSetInit };

TCalibrationState& C(TCalibrationTier& st) { return st.Calibration; }
const TCalibrationState& C(const TCalibrationTier& st) { return st.Calibration; }

// Names the setting that holds a channel's distance from the common zero time. The instrument has
// no value under this key here; what is sent goes under ZeroTimeChannelKey as an absolute time.
std::string ZeroTimeDeltaKey(int channel) { return "ZeroTime:Delta" + ChannelMnemonicPrefix(channel, false); }

// An index and not a count, so loops over the channels run up to and including it.
int LastChannel(const TCalibrationTier& st) { return st.Core.Identity.ModelTables.MaxChannelIndex(); }

// The index is kept in upper case, so a lookup by key does not depend on its case. The maps in
// Flash.Values are searched with the key as written and without the module prefix.
std::string IndexKey(int module, const std::string& key) { return UpperAscii(FlashModulePrefix(module) + key); }

// Raises a counter for the length of a block, so that it comes down again on an early return or an
// exception too. Being a count and not a flag, it lets such blocks nest. A copy would lower the
// counter twice, hence the deleted copying.
struct TScope {
    int& n;
    explicit TScope(int& v) : n(v) { ++n; }
    ~TScope() { --n; }
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;
};

// Brings the handler kinds to one number: a switch gives 1 or 0, a radio switch its item index. A
// null handler or one of another kind gives 0, since each cast then fails.
double HandlerNumber(const TAppleHandler* h) {
    if (auto* i = dynamic_cast<const TIntEditApplHandler*>(h)) return i->GetValueForProgram();
    if (auto* d = dynamic_cast<const TDoubleEditApplHandler*>(h)) return d->GetValueForProgram();
    if (auto* o = dynamic_cast<const TOnOffAppleHandler*>(h)) return o->GetValueForProgram() ? 1.0 : 0.0;
    if (auto* r = dynamic_cast<const TRadioSwApplHandler*>(h)) return r->GetValueForProgram();
    return 0;
}

// A setting of another module by its mnemonic, set from program code; skipped when not registered.
void SetSetting(TCalibrationTier& st, const std::string& mnemonic, double v) {
    SetSettingNumber(&st.Env(), mnemonic, v);
}

// The fallback is returned when the setting could not be read as a number, whatever SettingNumber
// left in the variable by then.
double SettingValue(const TCalibrationTier& st, const std::string& mnemonic, double fallback) {
    double v = fallback;
    return SettingNumber(&st.Env(), mnemonic, v) ? v : fallback;
}

// The pointer goes into the Values vector, so it holds only until the values are registered again.
// Work that outlives the call keeps the module and key instead and looks the value up anew.
const TAdjustmentValue* FindValue(const TCalibrationTier& st, int module, const std::string& key) {
    const auto it = C(st).ValueIndex.find(IndexKey(module, key));
    return it == C(st).ValueIndex.end() ? nullptr : &C(st).Values[it->second];
}

// Finds the entry from the handler that a change callback is given. A handler that is not filed
// yet gives null, so a callback run during its own registration writes nothing.
const TAdjustmentValue* ValueOfHandler(const TCalibrationTier& st, const TAppleHandler* h) {
    for (const TAdjustmentValue& v : C(st).Values)
        if (v.Handler == h) return &v;
    return nullptr;
}

// Sets a setting without writing it through or marking its module (a read, or an adopted answer).
void SetQuietly(TCalibrationTier& st, TAppleHandler* h, double v) {
    // While Loading is raised, WriteThrough and ZeroTimeWrite return before they send or mark, so
    // the change callback of this setting has no effect on the instrument.
    TScope loading(C(st).Loading);
    SetHandlerNumber(h, v);
}

// Reals are compared relative to the larger of the two: 100 sent and 100.00005 answered count as
// equal (5e-5 against an allowed 1e-4), 100.001 does not. Two zeros are equal, as 0 is not greater
// than 0. Whole numbers and switches must match exactly.
bool AnswerDiffers(TFlashValueKind kind, double sent, double answer) {
    if (kind == TFlashValueKind::Real)
        return std::fabs(answer - sent) > 1e-6 * std::max(std::fabs(answer), std::fabs(sent));
    return answer != sent;
}

// The query that sends a value: the path, "?" and the value as its argument.
std::string ValueQuery(const std::string& path, TFlashValueKind kind, double v) {
    switch (kind) {
        // A handler's number is a double here, so it is rounded to the nearest whole number before
        // it is written out, which keeps a decimal point out of an integer argument.
        case TFlashValueKind::Int: return path + "? " + std::to_string(std::llround(v));
        case TFlashValueKind::Real: return path + "? " + FormatCommandReal(v);
        case TFlashValueKind::OnOff: return path + (v != 0 ? "? On" : "? Off");
    }
    return path + "?";
}

// SendValue as work the loop carries: starts the exchange or looks at it, never waits; true once it is
// over, with `value` as SendValue answers.
bool StepSendValue(TCalibrationTier& st, TLinkExchange& x, const std::string& path, TFlashValueKind kind, double v,
                   std::optional<double>& value) {
    // The query is built again on each call, so the caller passes the same exchange, path, kind
    // and number until this returns true. Until then `value` is left untouched.
    const std::string q = ValueQuery(path, kind, v);
    switch (kind) {
        case TFlashValueKind::Int: {
            std::optional<int32_t> a;
            if (!StepQueryInt(st, x, q, true, false, a)) return false;
            value = a && *a != kQueryIntError ? std::optional<double>(*a) : std::nullopt;
            return true;
        }
        case TFlashValueKind::Real: {
            std::optional<double> a;
            if (!StepQueryDouble(st, x, q, true, false, a)) return false;
            value = a && *a != kQueryDoubleError ? a : std::nullopt;
            return true;
        }
        case TFlashValueKind::OnOff: {
            std::optional<bool> a;
            if (!StepQueryOnOff(st, x, q, true, false, a)) return false;
            value = a ? std::optional<double>(*a ? 1.0 : 0.0) : std::nullopt;
            return true;
        }
    }
    // A kind without a case counts as over and without an answer, which the callers treat as a
    // failed exchange.
    value.reset();
    return true;
}

// Sends a value as a query with its argument and waits for the answer in place; no value when the exchange
// failed or the instrument answered its error value, which is never taken as a calibration value.
std::optional<double> SendValue(TCalibrationTier& st, const std::string& path, TFlashValueKind kind, double v) {
    // The exchange can live on the stack because this function does not return before it is over.
    // Carried work needs one that is shared.
    TLinkExchange x;
    std::optional<double> value;
    while (!StepSendValue(st, x, path, kind, v, value)) AwaitAnswers(st);
    return value;
}

// Marks the module of a value just written through by `h` (none: program code), unless it is a running
// calibration's own value.
void MarkModule(TCalibrationTier& st, int module, const TAppleHandler* h) {
    TCalibrationState& c = C(st);
    // A run's own writes are only noted in RunWrote, and the run decides later through
    // KeepAsChange whether they count as a change. An edit by the user or a client during the run
    // still marks the module at once. A null handler counts as program code.
    if (c.RunWrites > 0 && (!h || h->GetWhoChangedVariableWithoutAssert() == wcvFromProgramA)) {
        c.RunWrote[static_cast<size_t>(module)] = true;
        return;
    }
    MarkAdjustmentModuleChanged(st, module);
}

// Keeps the program's copy of the module equal to the setting. LoadAdjustmentSettings and
// TWorkingCopyPutBack read this copy, so a value that was changed but not kept here would be lost
// or sent again by them.
void KeepInFlashState(TCalibrationTier& st, int module, const std::string& key, double v) {
    st.Instrument.Flash.Values[static_cast<size_t>(module)][key] = v;
    // Four timebase values are held a second time in the interpolator state, which has to follow
    // at once. The levels are whole-number settings, so the cast to int drops nothing.
    if (module == camTB) {
        TInterpolatorState& ip = st.Instrument.Acq.Interpolator;
        if (key == "Interp:LowLvl")
            ip.LowLvl = static_cast<int>(v);
        else if (key == "Interp:HighLvl")
            ip.HighLvl = static_cast<int>(v);
        else if (key == "Interp:Inversion")
            ip.Inversion = v != 0;
        else if (key == "Interp:AutoAdjust")
            ip.AutoAdjustOn = v != 0;
    }
}

// Where a value's write-through stands once its answer has come (or its exchange failed): the answer is
// adopted, or the value held before goes back, unless the setting has moved on meanwhile (another edit,
// whose own write-through follows, or a module read): then it is left as it is.
void EndWriteThrough(TCalibrationTier& st, int module, const std::string& key, double sent, double before, bool runOwn,
                     const std::optional<double>& answer) {
    TCalibrationState& c = C(st);
    // Looked up again by key, because the carried exchange may end long after the call that
    // started it.
    const TAdjustmentValue* v = FindValue(st, module, key);
    // With 100 sent and the setting at 120 by the time the answer comes, the answer belongs to an
    // older edit and is dropped, together with its marking.
    if (!v || HandlerNumber(v->Handler) != sent) return;
    if (!answer) {
        // Put back quietly: an ordinary set would start another write-through from within the end
        // of this one.
        SetQuietly(st, v->Handler, before);
        c.LastWriteFailed = true;
        // The instrument may have taken what it did not confirm: it gets the value held back, so that a
        // later store of the module cannot put the unconfirmed one into flash.
        if (!st.Core.Link.CommErrorFlag)
            SendQueryWithoutWaiting(st, ValueQuery(FlashModulePrefix(module) + key, v->Kind, before), false, false);
        return;
    }
    // The instrument may take another value than the one sent. The set below runs the change
    // callback once more, and with Adopting raised WriteThrough only copies the value to the flash
    // state instead of sending it again.
    if (AnswerDiffers(v->Kind, sent, *answer)) {
        TScope adopting(c.Adopting);
        SetHandlerNumber(v->Handler, *answer);
    }
    // Reads the setting again rather than using the answer, so that the flash state has what the
    // setting really holds after the adoption.
    KeepInFlashState(st, module, key, HandlerNumber(v->Handler));
    if (runOwn)
        c.RunWrote[static_cast<size_t>(module)] = true;
    else
        MarkAdjustmentModuleChanged(st, module);
}

// The write-through of one value setting (steps: send, adopt the answer, mark). With an instrument the
// value is sent first: a failed exchange puts the instrument's last value back and marks nothing, so an
// unanswered value is never stored. A user's or a client's edit goes on once the answer has come, carried
// by the loop (the client's next commands wait for it); program code that goes on with what the
// instrument took (a calibration checks it) waits for the answer where it sets the value.
bool WriteThrough(TCalibrationTier& st, const TAdjustmentValue& v, double before) {
    // False is returned only when an exchange waited for in place has failed. For a carried write
    // true means that the work was handed over; its outcome is dealt with in EndWriteThrough.
    TCalibrationState& c = C(st);
    // Loading is tested first: a number that comes from the flash state needs neither sending nor
    // keeping, and it is no change.
    if (c.Loading > 0) return true;
    const double value = HandlerNumber(v.Handler);
    // This is the set made while an answer is being adopted. The code that raised Adopting does
    // the marking itself.
    if (c.Adopting > 0) {
        KeepInFlashState(st, v.Module, v.Key, value);
        return true;
    }
    // Without an instrument the number goes straight to the flash state and the module is marked,
    // so the settings can be edited offline.
    if (IsInstrumentConnected(st)) {
        const std::string path = FlashModulePrefix(v.Module) + v.Key;
        const TWhoChangedVariable who = v.Handler->GetWhoChangedVariableWithoutAssert();
        const bool edit = who == wcvFromSwitcherA || who == wcvFromGPIBA;
        // CarriedWrites lets program code have its writes carried as an edit's are. Where link
        // work runs in place, all of them fall through to the waiting path below.
        if ((edit || c.CarriedWrites > 0) && !LinkWorkRunsInPlace(st)) {
            TCalibrationTier* p = &st;
            // Shared, because the lambda is called again after this function has returned and the
            // exchange has to keep its state between the calls. The rest is captured by value, as
            // `v` is a reference into the Values vector.
            auto x = std::make_shared<TLinkExchange>();
            // Fixed now, because the run may be over when the answer comes and the write would
            // then be marked as an ordinary change.
            const bool runOwn = c.RunWrites > 0 && who == wcvFromProgramA;
            CarryLinkWork(st, [p, x, module = v.Module, key = v.Key, kind = v.Kind, path, value, before, runOwn] {
                std::optional<double> answer;
                if (!StepSendValue(*p, *x, path, kind, value, answer)) return false;
                EndWriteThrough(*p, module, key, value, before, runOwn, answer);
                return true;
            });
            return true;
        }
        const auto answer = SendValue(st, path, v.Kind, value);
        if (!answer) {
            // The setting goes back first, then the instrument is sent the old value as well, in
            // case it took the new one without confirming it. After a communication error nothing
            // more is sent.
            SetQuietly(st, v.Handler, before);
            c.LastWriteFailed = true;
            if (!st.Core.Link.CommErrorFlag) (void)SendValue(st, path, v.Kind, before);
            return false;
        }
        if (AnswerDiffers(v.Kind, value, *answer)) {
            TScope adopting(c.Adopting);
            SetHandlerNumber(v.Handler, *answer);
        }
    }
    // Reached with the adopted number, or with the number as set when no instrument is connected.
    // The copy is made before the marking, so a store enabled by the mark finds the new value.
    KeepInFlashState(st, v.Module, v.Key, HandlerNumber(v.Handler));
    MarkModule(st, v.Module, v.Handler);
    return true;
}

// Returns a reference to the slot, so that registration can assign the handler through it. camAll
// has a row of its own beside the three modules.
TSideCommandAppleHandler*& ModuleCommand(TCalibrationTier& st, int module, int word) {
    return C(st).ModuleCommands[static_cast<size_t>(module)][static_cast<size_t>(word)];
}

// A slot that is still empty is passed over, so the change flags may be set before the commands
// exist.
void EnableCommand(TCalibrationTier& st, int module, int word, bool on) {
    if (TSideCommandAppleHandler* h = ModuleCommand(st, module, word)) h->SetDisabled(!on);
}

// ---- Zero times -------------------------------------------------------------------------------------
// The absolute zero times written to the instrument (those that moved since the last read), and, when it
// did not take one as sent, all of them read back and split again; as steps the loop may carry.
struct TZeroTimeWrite {
    // The times as they were when the write began. An edit made meanwhile does not alter them; it
    // starts a write of its own.
    std::array<double, 4> Now{};
    // Where the current phase has got to. It is a member and the loops start without setting it,
    // so a step that returned false goes on with the same channel on the next call.
    int Channel = 0;
    bool Differs = false;
    bool Reading = false;
    std::array<double, 4> Read{};
    TLinkExchange X;

    // Two phases share one exchange. The first sends the times that moved and ends the work if
    // each was taken as sent; otherwise the second reads the channels back and splits them again.
    // A true return means that nothing is pending.
    bool Step(TCalibrationTier& st) {
        TCalibrationState& c = C(st);
        const int last = std::min(LastChannel(st), 3);
        if (!Reading) {
            for (; Channel <= last; ++Channel) {
                const auto ch = static_cast<size_t>(Channel);
                const double t = Now[ch];
                // Half a picosecond, half the resolution of these settings, separates rounding
                // noise from a change. From 1.0000 ns a time of 1.0003 ns is skipped, while 1.001
                // ns is a full picosecond away and is sent.
                if (std::fabs(t - c.LastReadZeroTimes[ch]) <= 5e-13) continue;
                std::optional<double> a;
                if (!StepSendValue(st, X, "Flash:TB:" + ZeroTimeChannelKey(Channel), TFlashValueKind::Real, t, a))
                    return false;
                // A failed exchange is treated like a differing answer. The loop still goes on
                // with the other channels, so one read-back serves them all.
                if (!a || std::fabs(*a - t) > 5e-13) {
                    Differs = true;
                } else {
                    c.LastReadZeroTimes[ch] = t;
                    // The flash state holds absolute times under the channel keys, because
                    // LoadAdjustmentSettings makes the split from these.
                    st.Instrument.Flash.Values[camTB][ZeroTimeChannelKey(Channel)] = t;
                }
            }
            if (!Differs) return true;
            Reading = true;
            Channel = 0;
        }
        for (; Channel <= last; ++Channel) {
            std::optional<double> v;
            // The instrument counts the channels from one: index 0 is asked as Ch1.
            if (!StepQueryDouble(st, X, "Flash:TB:ZeroTime:Ch" + std::to_string(Channel + 1), false, false, v))
                return false;
            // A time that could not be read becomes 0 and not the number held before.
            Read[static_cast<size_t>(Channel)] = v && *v != kQueryDoubleError ? *v : 0.0;
        }
        // Set before the split, so that the times just read are the base for later comparisons.
        // Entries beyond the model's last channel become 0.
        c.LastReadZeroTimes = Read;
        for (int ch = 0; ch <= last; ++ch)
            st.Instrument.Flash.Values[camTB][ZeroTimeChannelKey(ch)] = Read[static_cast<size_t>(ch)];
        // The split of what the instrument holds is not written back: that could go on without end.
        TScope adopting(c.Adopting);
        CheckZeroTimeDeltas(st, c.LastReadZeroTimes);
        return true;
    }
};

void ZeroTimeWrite(TCalibrationTier& st, const TAppleHandler* h) {
    TCalibrationState& c = C(st);
    // HoldZeroTimeWrite is raised while a split sets several settings in a row; the one write for
    // all of them follows when it is lowered.
    if (c.Loading > 0 || c.HoldZeroTimeWrite > 0) return;
    // Marked before anything is sent, unlike WriteThrough. The common value and the deltas keep no
    // old number to return to, and an answer that differs is settled by the read-back in
    // TZeroTimeWrite.
    if (c.Adopting == 0) MarkModule(st, camTB, h);
    if (!IsInstrumentConnected(st) || c.Adopting > 0) return;
    auto w = std::make_shared<TZeroTimeWrite>();
    // One snapshot of the sums. A change of the common value moves each channel's absolute time,
    // so it may send up to four values, while a changed delta moves just one.
    w->Now = GetChannelZeroTimes(st);
    // A user's or a client's edit goes on once the instrument has answered; program code waits for it.
    const TWhoChangedVariable who = h ? h->GetWhoChangedVariableWithoutAssert() : wcvFromProgramA;
    if ((who == wcvFromSwitcherA || who == wcvFromGPIBA) && !LinkWorkRunsInPlace(st)) {
        TCalibrationTier* p = &st;
        CarryLinkWork(st, [p, w] { return w->Step(*p); });
        return;
    }
    while (!w->Step(st)) AwaitAnswers(st);
}

// ---- Interpolator levels ------------------------------------------------------------------------------
void InterpLevelChanged(TCalibrationTier& st, TAppleHandler* h, bool low) {
    // Keeps the high level at least 1600 above the low one by pushing the level that was not
    // edited. `low` tells which of the two the callback belongs to.
    TCalibrationState& c = C(st);
    const bool fromPanel = h->GetWhoChangedVariableWithoutAssert() == wcvFromSwitcherA;
    // A level is sent when the user edits it in the panel, or on any change once a timebase
    // calibration has been started. Otherwise it goes into the flash state only.
    const bool writes = c.Loading == 0 && (fromPanel || c.TimebaseCalibrationStarted);
    if (writes) {
        if (const TAdjustmentValue* v = ValueOfHandler(st, h)) WriteThrough(st, *v, c.ValueBefore);
        UpdateInterpAmplitudeLabels(st);
    } else if (c.Loading == 0) {
        if (const TAdjustmentValue* v = ValueOfHandler(st, h))
            KeepInFlashState(st, v->Module, v->Key, HandlerNumber(h));
    }
    auto* lowH = AdjustmentHandler(st, camTB, "Interp:LowLvl");
    auto* highH = AdjustmentHandler(st, camTB, "Interp:HighLvl");
    // While the values are being registered the low level exists before the high one, so the other
    // handler may be missing.
    if (!lowH || !highH) return;
    const double lo = HandlerNumber(lowH), hi = HandlerNumber(highH);
    // With the high level at 50000 and the low one set to 49000 the gap is 1000, so the high level
    // moves to 50600. Its own callback then finds a gap of exactly 1600 and stops here, which ends
    // the recursion.
    if (hi - lo >= 1600) return;
    if (low)
        SetHandlerNumber(highH, lo + 1600);
    else
        SetHandlerNumber(lowH, hi - 1600);
    // Once more, because the pushed level may have changed the amplitude shown above.
    if (writes) UpdateInterpAmplitudeLabels(st);
}

// ---- Phasing ----------------------------------------------------------------------------------------
void SendPhasing(TCalibrationTier& st) {
    // One number carries both settings: 0 for off, otherwise the source item plus one, so Hoff is
    // sent as 1 and Trig as 2.
    bool on = false;
    OnOffSettingValue(&st.Env(), "Flash:TB:Phasing", on);
    const int source = static_cast<int>(SettingValue(st, "Flash:TB:PhasSource", 0));
    SendCommandInt(st, "Flash:TB:Phasing", on ? source + 1 : 0, false);
}

// Notes the display settings that PhasingChanged overrides. It runs from the before-change
// callback while phasing is still off, so the values phasing sets never replace the user's own.
// The fallbacks serve settings that are not registered.
void SavePhasingDisplay(TCalibrationTier& st) {
    TCalibrationState& c = C(st);
    for (int ch = 0; ch <= LastChannel(st) && ch < 4; ++ch) {
        auto& s = c.PhasingSaved[static_cast<size_t>(ch)];
        const std::string n = ChannelMnemonicPrefix(ch, false);
        s.Scale = SettingValue(st, n + ":Scale", 0.2);
        s.PersistTime = SettingValue(st, "Displ:" + n + ":PersistTime", 0.5);
        s.Display = SettingValue(st, n + ":Display", 0) != 0;
        s.Persistence = static_cast<int>(SettingValue(st, "Displ:" + n + ":Persistence", 0));
        s.Style = static_cast<int>(SettingValue(st, "Displ:" + n + ":Style", 0));
    }
    c.PhasingDot3x3 = SettingValue(st, "Displ:Dot3x3", 0) != 0;
    // Set last. Until then PhasingChanged restores nothing, so switching off without an earlier
    // save leaves the display alone.
    c.PhasingSavedValid = true;
}

void PhasingChanged(TCalibrationTier& st, TAppleHandler* h) {
    // When all settings are applied again the display settings come with them, so they must not be
    // overridden or restored from here, and the mode is not sent.
    if (st.Env().ReapplyAllSettings) return;
    TCalibrationState& c = C(st);
    const bool on = HandlerNumber(h) != 0;
    for (int ch = 0; ch <= LastChannel(st) && ch < 4; ++ch) {
        const std::string n = ChannelMnemonicPrefix(ch, false);
        if (on) {
            SetSetting(st, n + ":Scale", 0.2);
            SetSetting(st, n + ":Display", 1);
            SetSetting(st, "Displ:" + n + ":PersistTime", 0.5);
            SetSetting(st, "Displ:" + n + ":Persistence", 1);
            SetSetting(st, "Displ:" + n + ":Style", 0);
        } else if (c.PhasingSavedValid) {
            const auto& s = c.PhasingSaved[static_cast<size_t>(ch)];
            SetSetting(st, n + ":Scale", s.Scale);
            SetSetting(st, n + ":Display", s.Display ? 1 : 0);
            SetSetting(st, "Displ:" + n + ":PersistTime", s.PersistTime);
            SetSetting(st, "Displ:" + n + ":Persistence", s.Persistence);
            SetSetting(st, "Displ:" + n + ":Style", s.Style);
        }
    }
    if (on)
        SetSetting(st, "Displ:Dot3x3", 0);
    else if (c.PhasingSavedValid)
        SetSetting(st, "Displ:Dot3x3", c.PhasingDot3x3 ? 1 : 0);
    // Sent after the display settings are in place, both when switching on and when switching off.
    SendPhasing(st);
}

// ---- Calibration-voltage mode -------------------------------------------------------------------------
void ApplyCalVoltEnabling(TCalibrationTier& st, bool on) {
    // The two groups exclude each other: zero codes can be edited while the calibration voltage is
    // off, voltage codes and the voltage itself while it is on. Channels the model lacks stay
    // disabled in both modes.
    const int last = LastChannel(st);
    if (auto* h = AdjustmentHandler(st, camCalibrator, "CalVoltage")) h->SetDisabled(!on);
    for (int ch = 0; ch < 4; ++ch) {
        if (auto* h = AdjustmentHandler(st, camCalibrator, ChannelMnemonicPrefix(ch) + "ZeroCode"))
            h->SetDisabled(on || ch > last);
        if (auto* h = AdjustmentHandler(st, camCalibrator, ChannelMnemonicPrefix(ch) + "VoltageCode"))
            h->SetDisabled(!on || ch > last);
    }
    if (auto* h = AdjustmentHandler(st, camCalibrator, "OutCalZero")) h->SetDisabled(on);
    if (auto* h = AdjustmentHandler(st, camCalibrator, "OutCal1V")) h->SetDisabled(!on);
}

// ---- All-channel band -----------------------------------------------------------------------------------
// The all-channels band selector: the band the channels share (Differ when they differ), Middle only
// where a channel of the model has that band.
void UpdateAllChannelsBand(TCalibrationTier& st, bool fromSelector) {
    // Item 0 of the selector is Differ and a band sits at its index plus one. The selector may
    // still be null, which is tested further down before it is used.
    TRadioSwApplHandler* sel = C(st).AllChsBand;
    const int count = ModelChannelCount(st);
    bool anyMiddle = false;
    for (int ch = 0; ch < count; ++ch)
        if (st.Core.Identity.ModelTables.ChannelBandwidthHz(bwMiddle, ch) > 1) anyMiddle = true;
    int common;
    if (fromSelector) {
        common = ValueOr(sel, 0);
    } else {
        // Starts from the first channel's band and falls back to 0 as soon as one channel has
        // another: bands 2, 2 give item 3, bands 2, 0 give item 0.
        common = GetChannelBandwidth(st, 0) + 1;
        for (int ch = 1; ch < count; ++ch)
            if (GetChannelBandwidth(st, ch) != GetChannelBandwidth(st, 0)) common = 0;
    }
    if (!sel) return;
    // Bit 2 of the mask stands for item 2, Middle. A middle bandwidth of 1 Hz or less in the model
    // table counts as absent.
    const uint64_t noMiddle = anyMiddle ? 0 : (1u << 2);
    if (common != 0) {
        // Bit 0 blocks Differ while the channels agree, because it is a finding and not something
        // to choose. In the other branch the bit is left clear, as Differ is then the item shown.
        sel->SetDisableBtns(1u | noMiddle);
        sel->ChangeValueFromProgram(common);
    } else {
        sel->SetDisableBtns(noMiddle);
        sel->ChangeValueFromProgram(0);
    }
}

// Passes a chosen band on to the channels. A change from program code does not count as a choice
// unless fromProgramRequest says so; that keeps UpdateAllChannelsBand, which moves the selector to
// show a state, from writing the bands.
void AllChsBandChanged(TCalibrationTier& st, TAppleHandler* h, bool fromProgramRequest) {
    TCalibrationState& c = C(st);
    if (c.AllChsBandGuard > 0) return;
    auto* band = dynamic_cast<TRadioSwApplHandler*>(h);
    if (!band) return;
    const bool fromPanel = h->GetWhoChangedVariableWithoutAssert() == wcvFromSwitcherA;
    const int choice = band->GetValueForProgram();
    // Differ names no band, so it sets nothing.
    if ((fromPanel || fromProgramRequest) && choice != 0) {
        band->SetDisableBtns(band->DisableBtns() | 1u);
        // Selector item to band index: Narrow is item 3 and goes to the channels as 2.
        for (int ch = 0; ch <= LastChannel(st) && ch < 4; ++ch)
            SetSetting(st, ChannelMnemonicPrefix(ch) + "Band", choice - 1);
        {
            // The selector may have moved while the channels changed one after the other. The
            // choice is put back under the guard, so that this set does not come through here
            // again.
            TScope guard(c.AllChsBandGuard);
            band->ChangeValueFromProgram(choice);
        }
        UpdateAllChannelsBand(st, true);
    }
    CallHook(c.Hooks.RebindAdjustmentMenus);
}

// The number that the calibration starters expect: 2 for the panel, 4 for a client, 3 for program
// code or a setup undo, 0 for another origin. The start commands test for 2 and 4 themselves.
int StartKind(const TAppleHandler* h) {
    switch (h->GetWhoChangedVariableWithoutAssert()) {
        case wcvFromProgramA:
        case wcvFromSetupUndoA: return 3;
        case wcvFromSwitcherA: return 2;
        case wcvFromGPIBA: return 4;
        default: return 0;
    }
}

void ModuleCommandRun(TCalibrationTier& st, int module, int word) {
    switch (word) {
        case mwCalRead: RecallFlashModule(st, module); break;
        case mwCalWrite: StoreFlashModule(st, module); break;
        case mwAdjWrite: StoreFactoryFlashModule(st, module); break;
        case mwAdjRead: RecallFactoryFlashModule(st, module); break;
        case mwSetInit: RecallInitialFlashModule(st, module); break;
        default: break;
    }
}

// camAll stands for the three modules in ascending order. A number outside the range calls
// nothing, so callers need no check of their own.
void ForModules(int module, const std::function<void(int)>& f) {
    if (module == camAll)
        for (int m = camVertical; m <= camCalibrator; ++m) f(m);
    else if (module >= camVertical && module <= camCalibrator)
        f(module);
}

}  // namespace

// ---- Keys ---------------------------------------------------------------------------------------------
std::string BranchKeyName(int branch, bool withColon) {
    // Branches are counted from zero in the code and from one in the keys: branch 0 gives
    // "Brnch1:".
    return "Brnch" + std::to_string(branch + 1) + (withColon ? ":" : "");
}
std::string ZeroTimeChannelKey(int channel) { return "ZeroTime:" + ChannelMnemonicPrefix(channel, false); }
// The slot also counts from zero. Registration uses slots 1 to 3, so the keys run from Trig2 to
// Trig4.
std::string ZeroTimeTrigKey(int slot) { return "ZeroTime:Trig" + std::to_string(slot + 1); }
std::string FineDTimeKey(int i) { return "FineDTime" + std::to_string(i); }

// ---- Change tracking ----------------------------------------------------------------------------------
bool TSmFlashChange::GetChange(int module) const {
    // A module counts as changed when either flag is set, the one for its working copy or the one
    // for its factory copy. GetChangeFactory looks at the second flag alone.
    const TCalibrationFlashState& f = FSt.Instrument.Flash;
    if (module == camAll) return AnyFlashModuleChanged(FSt);
    if (module < 0 || module > 2) return false;
    return f.Changed[static_cast<size_t>(module)] || f.ChangedFactory[static_cast<size_t>(module)];
}

bool TSmFlashChange::GetChangeFactory(int module) const {
    const TCalibrationFlashState& f = FSt.Instrument.Flash;
    if (module == camAll) return f.ChangedFactory[0] || f.ChangedFactory[1] || f.ChangedFactory[2];
    if (module < 0 || module > 2) return false;
    return f.ChangedFactory[static_cast<size_t>(module)];
}

// Sets the flag and the store command together, so the command can be used just when there is
// something to store. Clearing one module leaves the command for all modules enabled if a change
// is still found elsewhere.
void TSmFlashChange::SetChange(int module, bool value) {
    ForModules(module, [&](int m) {
        FSt.Instrument.Flash.Changed[static_cast<size_t>(m)] = value;
        EnableCommand(FSt, m, mwCalWrite, value);
        if (value)
            EnableCommand(FSt, camAll, mwCalWrite, true);
        else
            EnableCommand(FSt, camAll, mwCalWrite, GetChange(camAll));
    });
}

void TSmFlashChange::SetChangeFactory(int module, bool value) {
    ForModules(module, [&](int m) {
        FSt.Instrument.Flash.ChangedFactory[static_cast<size_t>(m)] = value;
        EnableCommand(FSt, m, mwAdjWrite, value);
        if (value)
            EnableCommand(FSt, camAll, mwAdjWrite, true);
        else
            EnableCommand(FSt, camAll, mwAdjWrite, GetChangeFactory(camAll));
    });
}

void TSmFlashChange::ClearAllChanges() {
    SetChange(camAll, false);
    SetChangeFactory(camAll, false);
}

// Derives the state of the store commands from the flags again, for callers such as a load or a
// store that ended without touching each flag.
void UpdateStoreCommands(TCalibrationTier& st) {
    const TCalibrationFlashState& f = st.Instrument.Flash;
    for (int m = camVertical; m <= camCalibrator; ++m) {
        EnableCommand(st, m, mwCalWrite, f.Changed[static_cast<size_t>(m)]);
        EnableCommand(st, m, mwAdjWrite, f.ChangedFactory[static_cast<size_t>(m)]);
    }
    EnableCommand(st, camAll, mwCalWrite, FlashChange(st).GetChange(camAll));
    EnableCommand(st, camAll, mwAdjWrite, FlashChange(st).GetChangeFactory(camAll));
}

// ---- Values -------------------------------------------------------------------------------------------
TAppleHandler* AdjustmentHandler(const TCalibrationTier& st, int module, const std::string& key) {
    // Null for a key that is not registered; callers test for it, because the registered values
    // are the only ones that have a handler.
    const TAdjustmentValue* v = FindValue(st, module, key);
    return v ? v->Handler : nullptr;
}

double GetAdjustmentValue(const TCalibrationTier& st, int module, const std::string& key) {
    const TAdjustmentValue* v = FindValue(st, module, key);
    // An unknown key reads as 0, which cannot be told from a value that is 0. Use
    // AdjustmentHandler where the difference matters.
    return v ? HandlerNumber(v->Handler) : 0.0;
}

bool SetAdjustmentValue(TCalibrationTier& st, int module, const std::string& key, double value) {
    const TAdjustmentValue* v = FindValue(st, module, key);
    if (!v) return false;
    // The set below runs WriteThrough from the change callback, and this flag is the only way its
    // failure gets back here. It is cleared first so that an older failure is not reported. Where
    // the write is carried, true does not say that the instrument has answered.
    C(st).LastWriteFailed = false;
    SetHandlerNumber(v->Handler, value);
    return !C(st).LastWriteFailed;
}

void LoadAdjustmentSettings(TCalibrationTier& st, int module) {
    TCalibrationState& c = C(st);
    // Raised for the whole function, including the zero time split and the labels, so that numbers
    // just read are neither sent back nor marked as changes.
    TScope loading(c.Loading);
    const auto& held = st.Instrument.Flash.Values[static_cast<size_t>(module)];
    for (const TAdjustmentValue& v : c.Values) {
        if (v.Module != module) continue;
        const auto it = held.find(v.Key);
        // A key that the flash state lacks leaves its setting as it is.
        if (it != held.end()) SetHandlerNumber(v.Handler, it->second);
    }
    if (module == camTB) {
        // The module holds an absolute time for each channel, while the settings are a common
        // value and deltas. The times are kept as the base for later comparisons and then split; a
        // missing one counts as 0.
        for (int ch = 0; ch < 4; ++ch) {
            const auto it = held.find(ZeroTimeChannelKey(ch));
            c.LastReadZeroTimes[static_cast<size_t>(ch)] = it != held.end() ? it->second : 0.0;
        }
        CheckZeroTimeDeltas(st, c.LastReadZeroTimes);
        UpdateInterpAmplitudeLabels(st);
    }
    if (module == camCalibrator) CallHook(c.Hooks.RewriteAdjustmentCaptions);
    UpdateStoreCommands(st);
}

void MarkAdjustmentModuleChanged(TCalibrationTier& st, int module) {
    // With the adjustment menu shown an edit belongs to the factory copy, otherwise to the working
    // copy. The flag chosen here decides which store command becomes enabled.
    if (HookTrue(C(st).Hooks.AdjustmentMenuShown))
        FlashChange(st).SetChangeFactory(module, true);
    else
        FlashChange(st).SetChange(module, true);
}

// Starts a span in which program writes are collected instead of marked. The outer run's notes are
// put aside and the list is cleared, so that Wrote speaks of this run alone.
TCalibrationRunWrites::TCalibrationRunWrites(TCalibrationTier& st) : FSt(st), FOuter(st.Calibration.RunWrote) {
    ++FSt.Calibration.RunWrites;
    FSt.Calibration.RunWrote = {};
}

TCalibrationRunWrites::~TCalibrationRunWrites() {
    // Ends the span and joins both lists. If the outer run wrote module 0 and the inner one module
    // 1, the outer run finds both noted. Nothing is marked here, so KeepAsChange has to be called
    // before the object goes.
    TCalibrationState& c = FSt.Calibration;
    --c.RunWrites;
    // A run inside another one (a client's, say) set values of the outer run's modules as well.
    for (size_t m = 0; m < 3; ++m) c.RunWrote[m] = FOuter[m] || c.RunWrote[m];
}

bool TCalibrationRunWrites::Wrote(int module) const {
    return module >= camVertical && module <= camCalibrator && FSt.Calibration.RunWrote[static_cast<size_t>(module)];
}

void TCalibrationRunWrites::KeepAsChange(int module) {
    if (Wrote(module)) MarkAdjustmentModuleChanged(FSt, module);
}

// The module commands go on once the instrument has answered: a client's later lines wait for them, the
// other clients and the window do not (ReadFlashModulesThen).
void RecallFlashModule(TCalibrationTier& st, int module) {
    // Captured as a pointer, because the continuation may run after this function has returned.
    TCalibrationTier* p = &st;
    ReadFlashModulesThen(st, module, fcCalibre,
                         [p, module] { ForModules(module, [p](int m) { FlashChange(*p).SetChange(m, false); }); });
}

namespace {

// What a store of the working copies leaves: the modules stored are no longer changed.
void EndStoreFlashModule(TCalibrationTier& st, int module) {
    ForModules(module, [&](int m) {
        // A module whose store left an error keeps its flag, so its store command stays available
        // for another try.
        if (st.Instrument.Flash.LastError[static_cast<size_t>(m)].empty()) FlashChange(st).SetChange(m, false);
    });
    UpdateStoreCommands(st);
}

// A store as the factory adjustment: each module's factory copy, then its working copy, as steps.
struct TFactoryStore {
    int Module = camVertical;
    int Last = camCalibrator;
    // Tells which of the module's two copies is being written; false is the factory copy, which
    // comes first.
    bool Working = false;
    // Lives from one call of Step to the next while its answers are outstanding, and is dropped as
    // soon as a copy is done.
    std::optional<TFlashModuleWrite> Write;

    // For all modules the order is vertical factory, vertical working, timebase factory and so on.
    // A factory copy that fails skips the working copy of the same module, and the store goes on
    // with the next module.
    bool Step(TCalibrationTier& st) {
        while (Module <= Last) {
            if (!Write) Write.emplace(Module, Working ? fcCalibre : fcAdjust);
            if (!Write->Step(st)) return false;
            const bool ok = Write->Ok();
            Write.reset();
            if (ok && !Working) {
                Working = true;  // the working copy of the same module comes next
                continue;
            }
            // Ok can only get here from the working copy, as a good factory copy takes the branch
            // above. So both flags are cleared when both copies were written, and a failure in
            // either leaves them set.
            if (ok) {
                FlashChange(st).SetChange(Module, false);
                FlashChange(st).SetChangeFactory(Module, false);
            }
            ++Module;
            Working = false;
        }
        UpdateStoreCommands(st);
        return true;
    }
};

}  // namespace

void StoreFlashModule(TCalibrationTier& st, int module) {
    TCalibrationTier* p = &st;
    StoreChangedFlashModulesThen(st, module, fcCalibre, [p, module] { EndStoreFlashModule(*p, module); });
}

void StoreFactoryFlashModule(TCalibrationTier& st, int module) {
    // A module number out of range starts no work; the commands are just brought in line with the
    // flags.
    if (module != camAll && (module < camVertical || module > camCalibrator)) {
        UpdateStoreCommands(st);
        return;
    }
    auto s = std::make_shared<TFactoryStore>();
    s->Module = module == camAll ? camVertical : module;
    s->Last = module == camAll ? camCalibrator : module;
    TCalibrationTier* p = &st;
    CarryLinkWork(st, [p, s] { return s->Step(*p); });
}

void RecallFactoryFlashModule(TCalibrationTier& st, int module) {
    TCalibrationTier* p = &st;
    ReadFlashModulesThen(st, module, fcAdjust, [p, module] {
        TCalibrationTier& s = *p;
        // The vertical module holds the coefficients that the adjustment menus are bound to, so
        // the menus are bound again before the flags are dealt with.
        if (module == camVertical || module == camAll) CallHook(C(s).Hooks.RebindAdjustmentMenus);
        ForModules(module, [&](int m) {
            // A module that could not be read keeps both of its flags.
            if (!s.Instrument.Flash.LastError[static_cast<size_t>(m)].empty()) return;
            // The settings now hold the factory numbers, which the working copy in flash does not
            // have yet. That is an unsaved change of the working copy and none of the factory
            // copy.
            FlashChange(s).SetChange(m, true);
            FlashChange(s).SetChangeFactory(m, false);
        });
    });
}

void RecallInitialFlashModule(TCalibrationTier& st, int module) {
    TCalibrationTier* p = &st;
    ReadFlashModulesThen(st, module, fcSetInit, [p, module] {
        ForModules(module, [p](int m) { FlashChange(*p).SetChangeFactory(m, false); });
    });
}

// The one way into the Done phase: it lets go of the exchange and keeps the outcome, so that
// further calls of Step return true without doing anything.
bool TWorkingCopyPutBack::End(bool ok) {
    FX.Release();
    FOk = ok;
    FPhase = TPhase::Done;
    return true;
}

// Gives the instrument the held values again by sending those that differ from the flash state.
// Each phase keeps its place in FNext, so a call after a pending answer goes on with the same key
// or table entry.
bool TWorkingCopyPutBack::Step(TCalibrationTier& st) {
    const int module = FModule;
    for (;;) {
        switch (FPhase) {
            case TPhase::Done: return true;
            case TPhase::Begin:
                // Without an instrument, or for a number that is no single module, there is
                // nothing to put back and the outcome is good.
                if (module < camVertical || module > camCalibrator || !IsInstrumentConnected(st)) return End(true);
                FKeys = FlashModuleKeys(st, module);
                FNext = 0;
                FPhase = TPhase::Values;
                break;
            case TPhase::Values: {
                const auto& loaded = st.Instrument.Flash.Values[static_cast<size_t>(module)];
                for (; FNext < FKeys.size(); ++FNext) {
                    const TFlashKey& k = FKeys[FNext];
                    const auto h = FHeld.find(k.Key);
                    // A key without a held value is left as the instrument has it.
                    if (h == FHeld.end()) continue;
                    const auto l = loaded.find(k.Key);
                    if (l != loaded.end() && !AnswerDiffers(k.Kind, h->second, l->second)) continue;
                    std::optional<double> a;
                    if (!StepSendValue(st, FX, FlashModulePrefix(module) + k.Key, k.Kind, h->second, a)) return false;
                    // The first value that is not confirmed ends the work as failed; the keys
                    // after it are not sent.
                    if (!a || AnswerDiffers(k.Kind, h->second, *a)) return End(false);
                }
                if (module != camTB) return End(true);
                // Turns a table of times into the codes that are sent. At most 64 entries are used
                // and a shorter table is closed with the end mark: 10 times give 11 codes, 64
                // times give 64 codes and no mark.
                auto codes = [](const std::vector<double>& table) {
                    std::vector<int> c;
                    for (size_t i = 0; i < table.size() && i < 64; ++i)
                        c.push_back(FineTimeCode(static_cast<int>(i), table[i]));
                    if (c.size() < 64) c.push_back(kFineTimeEndMark);
                    return c;
                };
                FWant = codes(FHeldFineTable);
                // Compared as codes, the form in which the table is sent, so times that differ
                // without changing a code cause no traffic.
                if (FWant == codes(st.Instrument.Flash.FineTimeTable)) return End(true);
                FNext = 0;
                FPhase = TPhase::FineTable;
                break;
            }
            case TPhase::FineTable:
                // One differing code sends the whole table again, entry by entry in ascending
                // order, the end mark included.
                for (; FNext < FWant.size(); ++FNext) {
                    const int want = FWant[FNext];
                    std::optional<double> a;
                    if (!StepSendValue(st, FX, "Flash:TB:" + FineDTimeKey(static_cast<int>(FNext)),
                                       TFlashValueKind::Int, want, a))
                        return false;
                    if (!a || *a != want) return End(false);
                }
                return End(true);
        }
    }
}

// ---- Time corrections -----------------------------------------------------------------------------------
double GetChannelTimeCorrection(TCalibrationTier& st, int channel) {
    // Adds up the common time, the channel's delta, the real-time part and the extra delay of a
    // limited band. With 1 ns, 20 ps, 0 and 50 ps for the middle band the result is 1.07 ns; the
    // full band adds nothing. While corrections are suppressed, or for a channel outside 0 to 3,
    // it is 0.
    if (C(st).TimeCorrectionsSuppressed) return 0;
    if (channel < 0 || channel > 3) return 0;
    double t = GetAdjustmentValue(st, camTB, "ZeroTime:Common") +
               GetAdjustmentValue(st, camTB, ZeroTimeDeltaKey(channel)) + C(st).RealTimeCorrection;
    const int band = GetChannelBandwidth(st, channel);
    if (band == bwMiddle)
        t += GetAdjustmentValue(st, camTB, "dTimeMidBw");
    else if (band == bwNarrow)
        t += GetAdjustmentValue(st, camTB, "dTimeNarrBw");
    return t;
}

double GetTrigZeroTime(TCalibrationTier& st, int input) {
    // Tested before the suppression, so a wrong input shows up in either state. The hook that
    // serves the acquisition filters the range beforehand and answers 0.
    if (input < 1 || input > 3) throw std::logic_error("GetTrigZeroTime: bad trigger input " + std::to_string(input));
    if (C(st).TimeCorrectionsSuppressed) return 0;
    return GetAdjustmentValue(st, camTB, ZeroTimeTrigKey(input));
}

std::array<double, 4> GetChannelZeroTimes(const TCalibrationTier& st) {
    // The absolute times as the instrument stores them: without the band delays and the real-time
    // part, and 0 for channels the model lacks.
    std::array<double, 4> t{};
    const double common = GetAdjustmentValue(st, camTB, "ZeroTime:Common");
    for (int ch = 0; ch <= LastChannel(st) && ch < 4; ++ch)
        t[static_cast<size_t>(ch)] = common + GetAdjustmentValue(st, camTB, ZeroTimeDeltaKey(ch));
    return t;
}

// Splits absolute times into a common value midway between the earliest and the latest channel,
// which keeps the largest delta as small as possible, and a delta for each channel. Two channels
// at 1.00 ns and 1.10 ns give 1.05 ns in common and deltas of -50 ps and +50 ps.
void CheckZeroTimeDeltas(TCalibrationTier& st, const std::array<double, 4>& zeroTimes) {
    TCalibrationState& c = C(st);
    const int last = std::min(LastChannel(st), 3);
    std::array<double, 4> t = zeroTimes;
    // A time that is not finite or lies beyond 50 ns cannot be a zero time and counts as 0;
    // otherwise it would pull the middle far off for the other channels.
    for (double& v : t)
        if (!std::isfinite(v) || std::fabs(v) > 5e-8) v = 0;
    double lo = t[0], hi = t[0];
    for (int ch = 1; ch <= last; ++ch) {
        lo = std::min(lo, t[static_cast<size_t>(ch)]);
        hi = std::max(hi, t[static_cast<size_t>(ch)]);
    }
    // Rounded to whole picoseconds and limited to the range of the ZeroTime:Common setting, so the
    // deltas are taken from the number that this setting can really hold.
    const double common = std::clamp(std::nearbyint((lo + hi) / 2 * 1e12) * 1e-12, -1.8e-9, 1.8e-9);
    {
        // Without the hold, each set below would write sums of the new common value and old deltas
        // to the instrument.
        TScope hold(c.HoldZeroTimeWrite);
        if (auto* h = AdjustmentHandler(st, camTB, "ZeroTime:Common")) SetHandlerNumber(h, common);
        for (int ch = 0; ch <= last; ++ch) {
            const double delta = t[static_cast<size_t>(ch)] - common;
            // Slightly above the 200 ps limit of the delta settings, so a delta right at the limit
            // gives no message through rounding. The message shows whole picoseconds: 2.5e-10 s
            // appears as 250.
            if (std::fabs(delta) > 2.001e-10) {
                const std::string text = FormatTextWithString(SignalText(&st.Env(), "ZeroTimeDeltaOverTolerance"),
                                                              ChannelMnemonicPrefix(ch, false));
                st.Env().DialogService().ShowMessage(
                    FormatTextWithInt(text, static_cast<int>(std::nearbyint(delta * 1e12))));
            }
            if (auto* h = AdjustmentHandler(st, camTB, ZeroTimeDeltaKey(ch))) SetHandlerNumber(h, delta);
        }
    }
    // One write of the absolute times for the whole split (nothing while the split itself came from a read).
    ZeroTimeWrite(st, nullptr);
}

// ---- Interpolator ---------------------------------------------------------------------------------------
bool IsInterpAutoAdjustOn(const TCalibrationTier& st) {
    return GetAdjustmentValue(st, camTB, "Interp:AutoAdjust") != 0;
}

void UpdateInterpAmplitudeLabels(TCalibrationTier& st) {
    TCalibrationState& c = C(st);
    // This is also the reference for the share of the last amplitude, so it is set before the
    // labels are written.
    c.InterpAmplitude100 = static_cast<int>(GetAdjustmentValue(st, camTB, "Interp:HighLvl") -
                                            GetAdjustmentValue(st, camTB, "Interp:LowLvl"));
    char text[64];
    // The second number is a quarter of the first, cut to a whole number: levels 10000 and 50000
    // read "40000 (10000)".
    std::snprintf(text, sizeof text, "%d (%d)", c.InterpAmplitude100, c.InterpAmplitude100 / 4);
    if (c.Amplit100) c.Amplit100->ChangeValueFromProgram(text);
    // Shows the full amplitude as the last one, which sets that label back to 100 percent until a
    // measured amplitude is given.
    ShowInterpLastAmplitude(st, c.InterpAmplitude100);
}

std::string InterpAmplitudeText(int amplitude, int amplitude100, bool& outOfTolerance) {
    // 39000 of 40000 is 97.50 percent and within tolerance, 38000 is 95.00 percent and outside it.
    // A reference of 0 gives 0 percent, which is outside as well, and avoids the division.
    const double pct = amplitude100 != 0 ? static_cast<double>(amplitude) / amplitude100 * 100 : 0.0;
    outOfTolerance = std::fabs(pct - 100) > 4;
    return FormatDot("%d (%.2f%%)", amplitude, pct);
}

void ShowInterpLastAmplitude(TCalibrationTier& st, int amplitude) {
    TCalibrationState& c = C(st);
    if (!c.LastAmplit) return;
    bool off = false;
    const std::string text = InterpAmplitudeText(amplitude, c.InterpAmplitude100, off);
    c.LastAmplit->ChangeValueFromProgram(text);
    // Set on each call, so a good amplitude takes away the mark of an earlier bad one.
    c.LastAmplit->setBG_Color(off ? 0x0000FFu : 0);
}

// From here on InterpLevelChanged also sends level changes made by program code; nothing here
// lowers the flag again.
void NoteTimebaseCalibrationStarted(TCalibrationTier& st) { C(st).TimebaseCalibrationStarted = true; }

// ---- Vertical and calibrator helpers --------------------------------------------------------------------
double GetCalibratorVoltage(const TCalibrationTier& st) { return GetAdjustmentValue(st, camCalibrator, "CalVoltage"); }

int GetAdjustmentChannel(const TCalibrationTier& st) {
    return C(st).AdjChannel ? C(st).AdjChannel->GetValueForProgram() : 0;
}

void SetAllChsBandFromProgram(TCalibrationTier& st, int band) {
    TRadioSwApplHandler* h = C(st).AllChsBand;
    if (!h) return;
    // The band index becomes the item after Differ, so band 0 is item 1. A set from program code
    // is not taken as a choice, which is why the channels are set by the explicit call that
    // follows.
    h->ChangeValueFromProgram(band + 1);
    AllChsBandChanged(st, h, true);
}

void ResetBranchCoefficients(TCalibrationTier& st, int channel, int band, int what) {
    // `what` selects the part: 1 gains and offsets, 2 gains, 3 offsets. A channel or band out of
    // range changes nothing.
    if (channel < 0 || channel > 3 || band < 0 || band > 2) return;
    for (int br = 0; br < 8; ++br) {
        const std::string base = ChannelMnemonicPrefix(channel) + BandwidthMnemonic(band) + BranchKeyName(br);
        // Each of the eight branches goes through SetAdjustmentValue, so with an instrument
        // connected each is an exchange of its own and marks the vertical module.
        if (what == 1 || what == 2) SetAdjustmentValue(st, camVertical, base + "Gain", 0);
        if (what == 1 || what == 3) SetAdjustmentValue(st, camVertical, base + "Offset", 0);
    }
}

void ResetAllBranchGains(TCalibrationTier& st) {
    for (int ch = 0; ch <= LastChannel(st) && ch < 4; ++ch)
        for (int b = 0; b < 3; ++b) ResetBranchCoefficients(st, ch, b, 2);
}

void SwitchAdjCalVoltOff(TCalibrationTier& st) {
    if (C(st).AdjCalVolt) C(st).AdjCalVolt->ChangeValueFromProgram(false);
}

// Brings the channels, the calibrator output and the enabling in line with the switch. It runs
// when the switch changes and also when the voltage does, because the channels hold a copy of the
// voltage.
void ApplyAdjCalVolt(TCalibrationTier& st) {
    const bool on = C(st).AdjCalVolt && C(st).AdjCalVolt->GetValueForProgram();
    const double volts = GetCalibratorVoltage(st);
    for (int ch = 0; ch <= LastChannel(st) && ch < 4; ++ch)
        SetSetting(st, "SHADOW:" + ChannelMnemonicPrefix(ch) + "CalVolt", on ? volts : 0);
    TAppleHandler* wfm = FindSetting(&st.Env(), "InOut:Calibr:Wfm");
    if (auto* r = dynamic_cast<TRadioSwApplHandler*>(wfm)) {
        const int dc = r->FindItem("DC"), off = r->FindItem("Off");
        // A negative index for an item that was not found becomes 0, so the first waveform is set
        // instead of an invalid one.
        r->ChangeValueFromProgram(on ? std::max(dc, 0) : std::max(off, 0));
    }
    SetSetting(st, "InOut:Calibr:Voltage", on ? 1.0 : 0.0);
    ApplyCalVoltEnabling(st, on);
}

// The result is the off state in any case. If the switch is on, its change callback does the work;
// if it is already off, the state is applied directly, since there is no change that would run the
// callback.
void ResetAdjCalVolt(TCalibrationTier& st) {
    TOnOffAppleHandler* h = C(st).AdjCalVolt;
    if (h && h->GetValueForProgram())
        h->ChangeValueFromProgram(false);
    else
        ApplyAdjCalVolt(st);
}

bool IsProgramClosing(const TCalibrationTier& st) {
    return st.Core.MainWindow.Closing || st.Core.Startup.ProgramTerminating;
}

void WarnAdjustmentChangesLost(TCalibrationTier& st) {
    // Only unsaved changes of the factory copies are announced; those of the working copies are
    // left to the store at close.
    if (!FlashChange(st).GetChangeFactory(camAll)) return;
    if (!C(st).Access.AdjustmentGranted || IsProgramClosing(st)) return;
    st.Env().DialogService().ShowMessage("Adjustmet changes will be lost!");
    // Cleared after the message, so the same changes are not announced twice. When the message is
    // held back above, the flags stay set.
    FlashChange(st).SetChangeFactory(camAll, false);
}

// ---- Coded values ---------------------------------------------------------------------------------------
namespace {
enum TCoding { cdNone, cdOffsetPct, cdVoltagePct, cdAdcRef, cdZeroVolt, cdInterpOffset };
// Most coded keys carry a channel and perhaps a band in front, so they are known by their ending;
// the two interpolator keys are single and compared whole. A new key that ends in one of these
// words becomes coded as well.
TCoding CodingOf(const std::string& key) {
    if (key.ends_with("OffstZero") || key.ends_with("TrigLevel:Zero") || key.ends_with("ZeroCode")) return cdOffsetPct;
    if (key.ends_with("VoltageCode")) return cdVoltagePct;
    if (key.ends_with("AdcRef")) return cdAdcRef;
    if (key == "Interp:ZeroVolt") return cdZeroVolt;
    if (key == "Interp:Offset") return cdInterpOffset;
    return cdNone;
}
}  // namespace

double AdjustmentShownValue(const std::string& key, double code) {
    switch (CodingOf(key)) {
        // Codes count from the middle of the range: 32768 is 0 percent and 26214 is about -10.001
        // percent.
        case cdOffsetPct: return (code - 32768) / 65536 * 100;
        // Codes count from zero, with 65535 as full scale: 44444 is about 67.817 percent.
        case cdVoltagePct: return code / 65535 * 100;
        case cdAdcRef: return (code - 32) * 0.3;
        // The sign is turned: code 0 is 0 V and 32768 is -2.5 V.
        case cdZeroVolt: return code / 65536 * -5;
        case cdInterpOffset: return (code - 32768) / 65536 * 10;
        case cdNone: break;
    }
    return code;
}

// The inverse of AdjustmentShownValue, so a changed formula has to be changed in both. The result
// is not rounded; the text reader rounds it, so 2.5 for an AdcRef key gives 40.33 here and code 40
// in the setting.
double AdjustmentCodeOfShown(const std::string& key, double x) {
    switch (CodingOf(key)) {
        case cdOffsetPct: return x / 100 * 65536 + 32768;
        case cdVoltagePct: return x / 100 * 65535;
        case cdAdcRef: return x / 0.3 + 32;
        case cdZeroVolt: return x / -5 * 65536;
        case cdInterpOffset: return x / 10 * 65536 + 32768;
        case cdNone: break;
    }
    return x;
}

// ---- Registration ---------------------------------------------------------------------------------------
void RegisterCalibrationCommands(TCalibrationTier& st) {
    TRootTreeSpider& root = st.Root();
    TCalibrationTier* p = &st;
    TCalibrationState& c = C(st);
    // Both go together, because the index holds positions in the vector.
    c.Values.clear();
    c.ValueIndex.clear();

    auto file = [&](int module, const std::string& key, TFlashValueKind kind, TAppleHandler* h) {
        // The size before the push is the position of the new entry, so these two lines must keep
        // their order.
        c.ValueIndex[IndexKey(module, key)] = c.Values.size();
        c.Values.push_back({module, key, kind, h});
    };
    // The change callback of a plain value. A value that is given its own callback is not written
    // through unless that callback sees to it.
    auto valueChanged = [p](TAppleHandler* h) {
        if (const TAdjustmentValue* v = ValueOfHandler(*p, h)) WriteThrough(*p, *v, p->Calibration.ValueBefore);
    };
    // Runs before the setting changes and notes the number that WriteThrough puts back after a
    // failure.
    auto valueBefore = [p](TAppleHandler* h) { p->Calibration.ValueBefore = HandlerNumber(h); };
    auto coded = [](TEditApplHandler* h, const std::string& key) {
        if (CodingOf(key) == cdNone) return;
        h->SetFuncStrToVar([key](TAppleHandler*, const std::string& text, double& value) {
            // The shown value with its unit ("-10.001%", "-2.5V", "-2.5 mV"), read as every number of the
            // command language is, so that a text it cannot read is never taken for a code instead.
            const double x = ParseValueWithPrefix(text);
            if (x <= kNoEditValueLimit) return false;
            // A shown value rarely falls on a whole code, so it is rounded to the nearest one.
            value = std::nearbyint(AdjustmentCodeOfShown(key, x));
            return true;
        });
    };
    auto varToStr = [](const std::string& key, const char* unit) -> TAFuncVarToStr {
        if (CodingOf(key) == cdNone) return nullptr;
        // Copied into the lambda together with the key, since the formatter is used long after
        // this registration has returned.
        const std::string u = unit;
        return
            [key, u](TAppleHandler*, double v) { return FormatDot("%.3f%s", AdjustmentShownValue(key, v), u.c_str()); };
    };
    // The steps, limits and number format a row gives its edit, integer or real alike.
    auto withSteps = [](auto spec, const auto& s) {
        spec.FineStep = s.Fine;
        spec.CoarseStep = s.Coarse;
        spec.Max = s.Max;
        spec.Mid = s.Mid;
        spec.Min = s.Min;
        spec.ResultDigits = s.Digits;
        spec.MegaMicro = s.MM;
        spec.Dimension = s.Unit;
        spec.SourceBits = s.Bits;
        return spec;
    };
    // The rows below fill these fields by position. {0, 32, 63, 1, 2, 32, 3} is a range of 0 to 63
    // with the middle at 32, steps of 1 and 2, 32 at the start and three digits.
    struct TInt {
        double Min, Mid, Max, Fine, Coarse;
        int64_t Init;
        int Digits;
        const char* Unit = "";
        TAMegaMicro MM = ammNone;
        uint64_t Bits = 0;
    };
    auto intValue = [&](int module, const std::string& key, TInt s, TApplChangeProc after = nullptr) {
        // The unit goes with the coded display alone; a value that is not coded gets its unit from
        // the row.
        const char* shown = CodingOf(key) == cdOffsetPct || CodingOf(key) == cdVoltagePct || CodingOf(key) == cdAdcRef
                                ? "%"
                                : (CodingOf(key) == cdNone ? "" : "V");
        TIntEditApplHandler* h = root.AddIntNewEditSwCommand(
            FlashModulePrefix(module) + key, withSteps(TIntEditSpec{.InitVal = s.Init,
                                                                    .BeforeChange = valueBefore,
                                                                    .VarToStr = varToStr(key, shown),
                                                                    .AfterChange = after ? after : valueChanged},
                                                       s));
        coded(h, key);
        file(module, key, TFlashValueKind::Int, h);
        return h;
    };
    // Filled by position too, but in another order than TInt: Atom, the resolution, comes before
    // the steps.
    struct TReal {
        double Min, Mid, Max, Atom, Fine, Coarse, Init;
        int Digits;
        const char* Unit = "";
        TAMegaMicro MM = ammNone;
        TIncrementType Inc = itVertical;
        uint64_t Bits = 0;
    };
    auto realValue = [&](int module, const std::string& key, TReal s, TApplChangeProc after = nullptr) {
        TDoubleEditApplHandler* h = root.AddDoubleNewEditSwCommand(
            FlashModulePrefix(module) + key, withSteps(TDoubleEditSpec{.BeforeChange = valueBefore,
                                                                       .AfterChange = after ? after : valueChanged,
                                                                       .Atom = s.Atom,
                                                                       .IncType = s.Inc,
                                                                       .InitVal = s.Init},
                                                       s));
        file(module, key, TFlashValueKind::Real, h);
        return h;
    };
    auto onOffValue = [&](int module, const std::string& key, bool init, TApplChangeProc after = nullptr) {
        TOnOffAppleHandler* h =
            root.AddOnOffCommand(FlashModulePrefix(module) + key, init, valueBefore, after ? after : valueChanged);
        file(module, key, TFlashValueKind::OnOff, h);
        return h;
    };
    // One bit for each channel, so channel 2 gives 4.
    auto chBits = [](int ch) { return uint64_t{1} << ch; };

    // General settings.
    root.AddIntNewEditSwCommand("FLASH:Calibr:AutocalResult",
                                {.CoarseStep = 1, .Max = 10, .Mid = 0, .Min = -1, .ResultDigits = 3});
    root.AddRadioSwCommand("SHADOW:Calibr:Module", {.ItemMnemonics = "Channels+ADC,TimeBase"});
    root.AddGpibStringHandler(
        "Calibr:Temperature",
        [p](TApplStringHandler*, const std::string&, bool query, uint8_t) -> std::string {
            // The command can only be asked; a text sent to it changes nothing. The answer is the
            // last temperature that the hook from InstallAdjustmentTree has noted.
            if (!query) return {};
            return FormatDot(" %.2f", p->Calibration.LastTemperature);
        },
        0);
    c.AdjCalVolt =
        root.AddOnOffCommand("SHADOW:AdjCalVolt", false, nullptr, [p](TAppleHandler*) { ApplyAdjCalVolt(*p); });
    c.AllChsBand = root.AddRadioSwCommand("SHADOW:AllChsBand",
                                          {.AfterChange = [p](TAppleHandler* h) { AllChsBandChanged(*p, h, false); },
                                           .ItemMnemonics = "Differ,Fill,Middle,Narrow"});
    root.AddSideMenuCommand("Flash:Vertical:Autocal:Start", [p](TAppleHandler* h) {
        const int kind = StartKind(h);
        CallHook(p->Calibration.Hooks.StartChannelCalibration, kind, kind == 2, kind == 4);
    });
    c.AdjChannel = root.AddRadioSwCommand(
        "SHADOW:Flash:Vertical:Channel",
        {.AfterChange =
             [p](TAppleHandler*) { CallHook(p->Calibration.Hooks.RefreshBranchInfo, GetAdjustmentChannel(*p)); },
         .ItemMnemonics = "Ch1,Ch2,Ch3,Ch4"});
    c.AdjBand = root.AddRadioSwCommand("SHADOW:Flash:Vertical:BW", {.ItemMnemonics = "Full,Middle,Narrow"});
    root.AddSideMenuCommand("SHADOW:Flash:Vertical:RstBranches", [p](TAppleHandler*) {
        for (int b = 0; b < 3; ++b) ResetBranchCoefficients(*p, GetAdjustmentChannel(*p), b, 1);
    });
    root.AddMainMenuCommand("Shadow:ADCCal", "GainsEverywhere,FullCalibr,GainCalibr,ZeroCalibr", 0,
                            [p](TAppleHandler* h) {
                                const auto* m = dynamic_cast<TMainCommandAppleHandler*>(h);
                                // The button itself runs the item chosen last, Full before any was chosen (as its
                                // caption reads).
                                int item = m ? m->LastMenuItem() : -1;
                                if (item < 0 && m) item = m->RadioMenuChoicedItem();
                                if (item < 0) item = 1;
                                if (item > 3)
                                    throw std::logic_error("Shadow:ADCCal: no menu item " + std::to_string(item));
                                CallHook(p->Calibration.Hooks.StartAdcCalibration, item, StartKind(h));
                                CallHook(p->Calibration.Hooks.RewriteAdjustmentCaptions);
                            });
    root.AddSideMenuCommand("Flash:TB:Calibr:Autocal", [p](TAppleHandler* h) {
        const int kind = StartKind(h);
        CallHook(p->Calibration.Hooks.StartTimebaseCalibrationRun, kind,
                 !HookTrue(p->Calibration.Hooks.IsAdjustmentMenuItemTicked), kind == 4);
    });

    // Vertical module.
    intValue(camVertical, "StrobWidth", {1, 256, 512, 1, 8, 0, 3});
    intValue(camVertical, "StrobDly", {1, 256, 512, 1, 8, 0, 3});
    auto branchChanged = [p, valueChanged](TAppleHandler* h) {
        // Written through first, so that the branch display is refreshed after an answer waited
        // for in place has been adopted.
        valueChanged(h);
        CallHook(p->Calibration.Hooks.RefreshBranchInfo, GetAdjustmentChannel(*p));
    };
    // All four channels are registered on every model, so each key exists;
    // RefreshCalibrationSettings and the calibration voltage mode disable some of what the model
    // lacks.
    for (int ch = 0; ch < 4; ++ch) {
        const std::string n = ChannelMnemonicPrefix(ch);
        for (int b = 0; b < 3; ++b) {
            const std::string nb = n + BandwidthMnemonic(b);
            // The limits lie 6554 codes on either side of 32768, which is shown as about 10
            // percent each way.
            intValue(camVertical, nb + "OffstZero", {26214, 32768, 39322, 16, 256, 32768, 5, "", ammBoth, chBits(ch)});
            realValue(camVertical, nb + "OffstGain",
                      {80, 100, 125, 0.001, 0.01, 0.2, 100, 5, "%", ammBoth, itVertical, chBits(ch)});
            intValue(camVertical, nb + "AdcGain", {0, 0, 12, 1, 1, 0, 3, "dB", ammNone, chBits(ch)});
            intValue(camVertical, nb + "AdcRef", {0, 32, 63, 1, 2, 32, 3, "", ammNone, chBits(ch)});
            for (int br = 0; br < 8; ++br) {
                intValue(camVertical, nb + BranchKeyName(br) + "Gain",
                         {-64, 0, 63, 1, 4, 0, 3, "", ammNone, chBits(ch)}, branchChanged);
                intValue(camVertical, nb + BranchKeyName(br) + "Offset",
                         {-160, 0, 160, 1, 8, 0, 3, "", ammNone, chBits(ch)}, branchChanged);
            }
        }
        // 3200 codes on either side of the middle, shown as about 4.883 percent each way.
        intValue(camVertical, n + "TrigLevel:Zero", {29568, 32768, 35968, 16, 256, 32768, 6, "", ammNone, chBits(ch)});
        realValue(camVertical, n + "TrigLevel:Gain",
                  {80, 100, 125, 0.001, 0.01, 0.2, 100, 5, "%", ammBoth, itVertical, chBits(ch)});
        if (ch < 3) intValue(camVertical, n + "Future", {0, 32768, 65535, 16, 512, 32760, 3, "", ammNone, chBits(ch)});
    }

    // Timebase module.
    intValue(camTB, "Interp:LowLvl", {0, 20000, 63935, 50, 500, 10000, 6},
             [p](TAppleHandler* h) { InterpLevelChanged(*p, h, true); });
    // The limits of the two levels are 1600 apart at both ends: 63935 + 1600 is 65535 and 1600 -
    // 1600 is 0. So the level that InterpLevelChanged pushes stays within its own range.
    intValue(camTB, "Interp:HighLvl", {1600, 45000, 65535, 50, 500, 50000, 6},
             [p](TAppleHandler* h) { InterpLevelChanged(*p, h, false); });
    c.Amplit100 = root.AddLabelApplHandler("Flash:TB:Interp:Amplit100", "Interp. Ampl 100%.", "?", 0);
    c.LastAmplit = root.AddLabelApplHandler("Flash:TB:Interp:LastAmplit", "Interp. Last Ampl.", "?", 0);
    onOffValue(camTB, "Interp:Inversion", true);
    onOffValue(camTB, "Interp:AutoAdjust", true);
    // The shown voltage falls as the code rises, which is why this edit is reversed.
    intValue(camTB, "Interp:ZeroVolt", {0, 32768, 65535, 64, 1024, 32768, 4})->SetReverse(true);
    intValue(camTB, "Interp:Offset", {0, 32768, 65535, 64, 512, 32768, 6});
    intValue(camTB, "TuneVCXO", {0, 32768, 65535, 16, 256, 32768, 6});
    intValue(camTB, "DitherVCXO", {0, 512, 16384, 16, 64, 512, 6}, [p, valueChanged](TAppleHandler* h) {
        // With older firmware the change stays in the setting: it is neither sent nor kept in the
        // flash state, and the module is not marked.
        if (!FirmwareAtLeast421(*p)) return;
        valueChanged(h);
        // A number that comes from a load must not cause traffic, and valueChanged has sent
        // nothing in that case either.
        if (p->Calibration.Loading == 0) SendVcxoDither(*p);
    });
    realValue(camTB, "TuneFCount", {-50, 0, 50, 0.1, 0.5, 2, 32768, 6, "ppm", ammNone, itHorizontal});
    intValue(camTB, "DacPhasing", {0, 32768, 65535, 16, 256, 32768, 6});
    intValue(camTB, "Future", {0, 32768, 65535, 16, 256, 32768, 6});
    // The common value and the deltas are not sent under their own keys. The instrument is given
    // their sums, so both kinds share this callback in place of the plain write-through.
    auto zeroTimeChanged = [p](TAppleHandler* h) { ZeroTimeWrite(*p, h); };
    realValue(camTB, "ZeroTime:Common", {-1.8e-9, 0, 1.8e-9, 1e-12, 1e-12, 5e-11, 0, 4, "s", ammBoth, itHorizontal},
              zeroTimeChanged);
    for (int ch = 0; ch < 4; ++ch) {
        realValue(camTB, ZeroTimeDeltaKey(ch),
                  {-2e-10, 0, 2e-10, 1e-12, 1e-12, 5e-11, 0, 4, "s", ammBoth, itHorizontal, chBits(ch)},
                  zeroTimeChanged);
        if (ch > 0)
            realValue(camTB, ZeroTimeTrigKey(ch),
                      {-1e-9, 0, 1e-9, 1e-12, 1e-12, 5e-11, 0, 4, "s", ammBoth, itHorizontal});
    }
    realValue(camTB, "PhasePoint", {-20, 0, 20, 0.0001, 0.001, 0.05, 0, 4, "ns", ammNone, itHorizontal});
    realValue(camTB, "dTimeMidBw", {-2e-9, 0, 2e-9, 1e-12, 1e-12, 5e-11, 0, 4, "s", ammBoth, itHorizontal});
    realValue(camTB, "dTimeNarrBw", {-2e-9, 0, 2e-9, 1e-12, 1e-12, 5e-11, 0, 4, "s", ammBoth, itHorizontal});
    root.AddOnOffCommand(
        "Flash:TB:Phasing", false,
        [p](TAppleHandler* h) {
            // Called before the change, so 0 means that phasing is about to be switched on, the
            // last moment at which the user's display settings can be noted.
            if (HandlerNumber(h) == 0) SavePhasingDisplay(*p);
        },
        [p](TAppleHandler* h) { PhasingChanged(*p, h); });
    root.AddRadioSwCommand("Flash:TB:PhasSource", {.AfterChange =
                                                       [p](TAppleHandler*) {
                                                           bool on = false;
                                                           OnOffSettingValue(&p->Env(), "Flash:TB:Phasing", on);
                                                           // A new source matters to the instrument only while
                                                           // phasing is on; otherwise it is sent with the next
                                                           // switching on.
                                                           if (on && !p->Env().ReapplyAllSettings) SendPhasing(*p);
                                                       },
                                                   .ItemMnemonics = "Hoff,Trig"});

    // Calibrator module.
    realValue(camCalibrator, "CalVoltage", {0.05, 0.15, 0.25, 0.001, 0.002, 0.01, 0.15, 3, "V", ammBoth},
              [p, valueChanged](TAppleHandler* h) {
                  // The write-through comes first, so ApplyAdjCalVolt passes on the voltage that
                  // the instrument took where the answer was waited for. A load stops after it and
                  // leaves the calibrator output alone.
                  valueChanged(h);
                  if (p->Calibration.Loading > 0) return;
                  ApplyAdjCalVolt(*p);
                  CallHook(p->Calibration.Hooks.RewriteAdjustmentCaptions);
              });
    for (int ch = 0; ch < 4; ++ch) {
        intValue(camCalibrator, ChannelMnemonicPrefix(ch) + "ZeroCode",
                 {26214, 32768, 39322, 16, 256, 32768, 6, "", ammNone, chBits(ch)});
        intValue(camCalibrator, ChannelMnemonicPrefix(ch) + "VoltageCode",
                 {30000, 44444, 65535, 16, 256, 44444, 6, "", ammNone, chBits(ch)});
    }
    intValue(camCalibrator, "OutCalZero", {32256, 32768, 33280, 16, 256, 32768, 5});
    intValue(camCalibrator, "OutCal1V", {58000, 58976, 61000, 16, 256, 58976, 5});
    onOffValue(camCalibrator, "InstallCDR", true)->SetName("ooInstallCDR");

    // Module commands.
    for (int m = camVertical; m <= camAll; ++m)
        for (int w = 0; w < 5; ++w)
            ModuleCommand(st, m, w) = root.AddSideMenuCommand(
                FlashModulePrefix(m) + kModuleWords[w], [p, m, w](TAppleHandler*) { ModuleCommandRun(*p, m, w); });
    // Starts with no changes and all store commands disabled. It has to follow the registration of
    // the commands, since a missing one is passed over.
    FlashChange(st).SetChange(camAll, false);
    FlashChange(st).SetChangeFactory(camAll, false);

    // What the earlier modules ask of these settings.
    st.Signal.AcqHooks->Calibration.UpdateAllChannelsBand = [p] { UpdateAllChannelsBand(*p, false); };
    // The simulated instrument's interpolator takes its calibration from here.
    st.Instrument.Hooks.ReadInterpolatorCalibration = [p](TSimServiceSettings& v) {
        // A setting that cannot be read leaves the simulator's own number in place.
        const TSettingsEnv* env = &p->Env();
        double x = 0;
        if (SettingNumber(env, "Flash:TB:Interp:LowLvl", x)) v.InterpLowLvl = x;
        if (SettingNumber(env, "Flash:TB:Interp:HighLvl", x)) v.InterpHighLvl = x;
        if (SettingNumber(env, "Flash:TB:Interp:Inversion", x)) v.InterpInversion = x != 0;
    };
}

void RefreshCalibrationSettings(TCalibrationTier& st) {
    TCalibrationState& c = C(st);
    const int last = LastChannel(st);
    // One bit for each button: with two channels 0xC blocks Ch3 and Ch4, with three channels 0x8
    // blocks Ch4.
    if (c.AdjChannel) c.AdjChannel->SetDisableBtns(last == 1 ? 0xCu : last == 2 ? 0x8u : 0u);
    for (int ch = 0; ch < 4; ++ch) {
        if (auto* h = AdjustmentHandler(st, camTB, ZeroTimeDeltaKey(ch))) h->SetDisabled(ch > last);
        // Slots 1 and 2 belong to the second and third channel and follow the model. Slot 3 stays
        // enabled on each model, as set below.
        if (ch == 1 || ch == 2)
            if (auto* h = AdjustmentHandler(st, camTB, ZeroTimeTrigKey(ch))) h->SetDisabled(ch > last);
    }
    if (auto* h = AdjustmentHandler(st, camTB, ZeroTimeTrigKey(3))) h->SetDisabled(false);
    if (auto* h = AdjustmentHandler(st, camTB, "DitherVCXO")) h->SetDisabled(!FirmwareAtLeast421(st));
    if (!st.Env().ReapplyAllSettings) {
        bool on = false;
        // Tells a connected instrument the phasing state again, without touching the display
        // settings as PhasingChanged would.
        if (OnOffSettingValue(&st.Env(), "Flash:TB:Phasing", on) && IsInstrumentConnected(st)) SendPhasing(st);
    }
    ApplyCalVoltEnabling(st, c.AdjCalVolt && c.AdjCalVolt->GetValueForProgram());
}

void InstallAdjustmentTree(TCalibrationTier& st) {
    TCalibrationTier* p = &st;
    st.Instrument.Hooks.FlashModuleRead = [p](int module, int) {
        // A module read fills the settings, except while a copy is read apart from them: then the
        // settings and their unsaved changes must stay as they are.
        if (p->Calibration.ReadingApart == 0) LoadAdjustmentSettings(*p, module);
    };
    st.Signal.AcqHooks->Calibration.DitherVcxoCalibration = [p] { return GetAdjustmentValue(*p, camTB, "DitherVCXO"); };
    st.Signal.AcqHooks->Calibration.FreqCountTuningPpm = [p] { return GetAdjustmentValue(*p, camTB, "TuneFCount"); };
    st.Signal.AcqHooks->Calibration.TriggerZeroTimeCorrection = [p](int input) {
        // Filters the inputs for which GetTrigZeroTime would throw.
        return input >= 1 && input <= 3 ? GetTrigZeroTime(*p, input) : 0.0;
    };
    st.Instrument.Acq.Engine.ChannelZeroTimeCorrection = [p](int ch) { return GetChannelTimeCorrection(*p, ch); };
    st.Core.Hooks.CalibrationFlashChanged = [p] { return FlashChange(*p).GetChange(camAll); };
    // The close goes on once every change is stored: it waits for the answers here. Nobody is served any more
    // then (a close with a client connected is refused, and a signal's close stores nothing).
    st.Core.Hooks.StoreChangedCalibrationFlash = [p] {
        StoreChangedFlashModules(*p, camAll, fcCalibre);
        // Clears the flags of the modules that were stored; one with an error stays marked.
        EndStoreFlashModule(*p, camAll);
    };
    st.Core.Hooks.WarnAboutAdjustmentChanges = [p] { WarnAdjustmentChangesLost(*p); };
    // Wraps the hook found at this moment, so the temperature source has to be in place before
    // this runs. Without one the hook stays empty and LastTemperature is not updated from here.
    auto prevTemperature = st.Signal.Utility.Hooks.StepTemperature;
    if (prevTemperature)
        st.Signal.Utility.Hooks.StepTemperature = [p, prevTemperature](bool reset, double& t) {
            // A step that gives no temperature yet, or fails, is passed on as it is and leaves the
            // last number standing.
            if (!prevTemperature(reset, t)) return false;
            p->Calibration.LastTemperature = t;
            return true;
        };
}

}  // namespace zs
