#include "instrument/AcquisitionBreak.h"

#include <chrono>

#include "core/MainCommands.h"
#include "instrument/AcqCycle.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentTier.h"
#include "instrument/LanTransport.h"
#include "instrument/TextProtocol.h"
#include "instrument/UsbTransport.h"
#include "instrument/WfmCommands.h"

namespace zs {

namespace {

using TClock = std::chrono::steady_clock;

// The most passes while the main window is closing.
constexpr int kClosingPassLimit = 24;

// True when the unread words of the ring end with the end code: the stream is over already, only its
// tail is left to be thrown away.
bool RingEndsWithEndCode(const TGetSingalBuffer& ring) {
    const int n = ring.ReadyAllPoints();
    return n >= 2 && ring.Value(n - 2) == static_cast<int>(kStreamEscapeWord) &&
           ring.Value(n - 1) == static_cast<int>(kStreamEndOfSignal);
}

// Reconnects after the link was lost during the drain. Over LAN the attempt belongs to the main loop,
// which makes it step by step without holding the window or the remote clients: the link stays lost
// here and the acquisition step reconnects. Over USB the instrument may never come back, so the
// attempts stop with the drain's stop flags and after a bounded number; the communication-error flag
// then stays set and the acquisition step goes on reconnecting from the main loop.
void ReconnectDuringBreak(TInstrumentTier& st) {
    TInstrumentState& s = st.Instrument;
    // The identification answers of the new link are answers, not stream data for the ring.
    s.BreakDrainFlag = false;
    if (st.Core.Link.CurrentInterface.IsLan()) {
        SetCommError(st);
        return;
    }
    for (int attempt = 1;; ++attempt) {
        if (ReconnectInstrument(st)) return;
        if (HookTrue(s.Hooks.IsStopWorkInProgress)) return;
        if (HookTrue(s.Hooks.IsMainWindowClosing) && attempt >= kClosingPassLimit) return;
        if (attempt >= s.Timeouts.BreakReconnectAttempts) return;
        if (s.Hooks.KeepUiAlive) s.Hooks.KeepUiAlive();
    }
}

void Drain(TInstrumentTier& st) {
    TInstrumentState& s = st.Instrument;
    TGetSingalBuffer& ring = s.ByteRing;
    const bool lan = st.Core.Link.CurrentInterface.IsLan();
    const auto deadline = TClock::now() + std::chrono::milliseconds(s.Timeouts.BreakDrainLimitMs);
    bool pendingEscape = false;
    for (int pass = 1;; ++pass) {
        if (HookTrue(s.Hooks.IsMainWindowClosing) && pass > kClosingPassLimit) return;
        if (lan) PumpSocketMessage(st, s.Timeouts.DrainPumpMs);
        int n = 0;
        if (!ReadSignalData(st, n, true)) {
            ReconnectDuringBreak(st);
            return;
        }
        const int w1 = ring.Value(n - 1);
        const int w2 = ring.Value(n - 2);
        ring.Getting_N_Points(n);
        bool found = false;
        if (n > 0 && w1 == static_cast<int>(kStreamEscapeWord)) {
            pendingEscape = true;  // the chunk ends with an escape: its code comes with the next read
        } else if (n > 0) {
            found = (n == 1) ? pendingEscape && w1 == static_cast<int>(kStreamEndOfSignal)
                             : w2 == static_cast<int>(kStreamEscapeWord) && w1 == static_cast<int>(kStreamEndOfSignal);
            pendingEscape = false;
        }
        if (found || HookTrue(s.Hooks.IsStopWorkInProgress)) return;
        if (TClock::now() >= deadline) {
            // The stream does not end: treat the link as lost, so that the acquisition step reconnects
            // and the next command is not answered by sample data.
            SetCommError(st);
            return;
        }
        if (s.Hooks.KeepUiAlive) s.Hooks.KeepUiAlive();
    }
}

}  // namespace

void BreakAcquisition(TInstrumentTier& st, bool RestartSeries) {
    TInstrumentState& s = st.Instrument;
    if (RestartSeries) s.AcqCounter = 0;
    if (s.Acq.StartPending) {
        // An acquisition whose start waits for the instrument is dropped before it began.
        s.Acq.StartPending = false;
        ForgetUnfinishedAcquisition(st);
    }
    if (s.AcqStreamingFlag) {
        s.AcqStreamingFlag = false;
        ForgetUnfinishedAcquisition(st);
        if (s.Hooks.FinishAllSignalLayers) s.Hooks.FinishAllSignalLayers();
        if (IsInstrumentConnected(st)) {
            s.BreakDrainFlag = true;
            const bool lan = st.Core.Link.CurrentInterface.IsLan();
            // What has arrived already may hold the end of the stream.
            if (lan) {
                for (int i = 0; i < 64 && PumpSocketMessage(st, 0); ++i) {}
            }
            const bool lost = IsCommError(st) || (lan && (!s.LanLink || s.LanLink->PeerClosed));
            if (RingEndsWithEndCode(s.ByteRing)) {
                // The instrument has finished: nothing to stop, only the tail to drop.
            } else if (lost) {
                // A lost link has no stream to stop; the acquisition step reconnects and starts afresh.
                SetCommError(st);
            } else {
                SendCommand(st, "ACQ:BREAK", true);
                Drain(st);
            }
            // Whatever is left of that acquisition's data goes.
            s.ByteRing.ClearBuffer();
            s.BreakDrainFlag = false;
            if (s.Hooks.EnableFlagRegisterTimer && !HookTrue(s.Hooks.IsProgramTerminating))
                s.Hooks.EnableFlagRegisterTimer();
        }
    }
    // Stopped, nothing writes the signals any more: each holds a whole record again before anything
    // reads it (the screen, markers, measurements and remote transfers alike).
    if (GetRunControlState(st) == rcsStop) SettleRecordsAfterStop(st);
    if (s.UnitReadyFlag && !HookTrue(s.Hooks.IsProgramTerminating) && RestartSeries) {
        s.CyclePrepared = false;
        s.ForceLayerReset = true;
    }
}

}  // namespace zs
