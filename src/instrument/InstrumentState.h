#pragma once
// The state of the instrument module, one member of the program state: the link in use and its
// transports, the communication-error flag, the model copy with its tables, the flags of the
// acquisition series that the link and the break share, and the hooks through which the link calls
// services of modules built later (each empty hook is skipped).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/DialogService.h"
#include "common/HookList.h"
#include "instrument/AcquisitionState.h"
#include "instrument/CalibrationFlash.h"
#include "instrument/CalibratorOutput.h"
#include "instrument/Connection.h"
#include "instrument/EyeLineAveraging.h"
#include "instrument/GetSingalBuffer.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/LanSettings.h"
#include "instrument/LanTransport.h"
#include "instrument/SegmentedAcq.h"
#include "instrument/SimulatorState.h"
#include "instrument/TextProtocol.h"
#include "instrument/UsbDevice.h"

namespace zs {

struct TSimServiceSettings;

// Every wait for the instrument, in milliseconds. The values are those the instrument is built for;
// tests shorten some of them so that a silent instrument does not cost seconds per case.
struct TLinkTimeouts {
    int LanConnectMs = 1000;       // first connection
    int LanReconnectMs = 500;      // reconnection after a lost link
    int LanAnswerMs = 5000;        // one answer line
    int LanDataWatchdogMs = 5000;  // a gap in acquisition data
    int UsbAnswerMs = 20000;       // one answer transfer
    int UsbDataMs = 300;           // one acquisition data transfer
    int UsbPeakDetectDataMs = 1000;
    int UsbDrainMs = 50;  // what the pipe still holds after opening
    // One look at the in pipe from the main loop (an exchange's answer, acquisition data): the answer
    // and data time-outs above are counted by the loop, so that no look holds it.
    int UsbPollMs = 1;
    int DrainPumpMs = 50;  // one pass of the break's drain over LAN
    // The break gives the instrument this long to end its stream, and tries this many reconnections
    // over USB when the link is lost meanwhile (over LAN none: the main loop reconnects step by step);
    // after that the link counts as lost and the acquisition step reconnects from the main loop. One:
    // attempts in a row inside the break would hold off the remote clients for an answer time-out each.
    int BreakDrainLimitMs = 10000;
    int BreakReconnectAttempts = 1;
    // After a failed reconnection the acquisition step waits before the next attempt, the wait
    // doubling from the first figure up to the last; meanwhile the main loop serves the window and
    // the remote clients. A peer that refuses or drops every connection is not hammered.
    int ReconnectBackoffFirstMs = 500;
    int ReconnectBackoffMaxMs = 10000;
};

// The hooks of TInstrumentHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_INSTRUMENT_HOOKS(X)                                                                         \
    X(SplashStatusText, void(const std::string&)) /* the splash window's status line */                \
    X(FinishAllSignalLayers, void()) /* display: end the current signal part */                        \
    X(EnableFlagRegisterTimer, void()) /* main window, while it exists */                              \
    X(IsMainWindowClosing, bool())                                                                     \
    X(IsStopWorkInProgress, bool())                                                                    \
    X(IsProgramTerminating, bool())                                                                    \
    /* Called between passes of long instrument waits (the break's drain and its reconnections) so */  \
    /* the window can repaint and take a Stop. It must never run remote requests: they would run in the */ \
    /* middle of a break. */                                                                           \
    X(KeepUiAlive, void())                                                                             \
    X(IsPeakDetectMode, bool()) /* acquisition mode PeakDetect (longer USB data wait) */               \
    /* Re-initialisation after a reconnection. */                                                      \
    X(LimitHoldoffTimeMax, void()) /* the holdoff time's maximum back to 15 s */                       \
    X(RefreshSystemInfo, void())                                                                       \
    X(ReadAllCalibrationFlash, void())                                                                 \
    /* A flash module copy was read into the working values: the adjustment settings take them. */     \
    X(FlashModuleRead, void(int module, int copy))                                                     \
    X(InitAllVarsAndHandlers, void())                                                                  \
    /* Re-sending what the instrument loses. */                                                        \
    X(SendChannelOffset, void(int channel))                                                            \
    X(GetHoldoffPeriod, double())                                                                      \
    X(SetHoldoffTime, void(double))                                                                    \
    X(GetTimePerDiv, double())                                                                         \
    X(SetTimePerDiv, void(double))                                                                     \
    X(ClearOldSentValues, void())                                                                      \
    /* The simulated instrument's interpolator calibration, from the calibration settings once they are */ \
    /* filed (the values stay as they are while empty). */                                             \
    X(ReadInterpolatorCalibration, void(TSimServiceSettings& settings))
// clang-format on

// Services of other modules that the link calls; installed by those modules.
struct TInstrumentHooks {
    ZS_HOOK_GROUP(ZS_INSTRUMENT_HOOKS)
};

struct TInstrumentState {
    TInstrumentSelectionState Selection;  // the instrument list, the current instrument and its lock
    bool QuitRequested = false;           // identification ended on a lost link: close the main window
    std::string InstrumentSignature;      // the last identification answer (at most 64 characters)
    std::string InstrumentAddressText;    // the address of the last connection attempt

    // LAN.
    std::unique_ptr<TMyTSPIPPribor> LanLink;
    TLanAnswerBuffer LanAnswer;
    std::chrono::steady_clock::time_point LastLanDataTime{};
    bool BreakDrainFlag = false;
    std::string LastLanConnectError;    // why the last LAN connection was not made
    TLanReconnectAttempt LanReconnect;  // the reconnection the main loop is making
    // What the set-ups of the links (the first connection, each reconnection) had to say.
    TStandingMessages LinkSetupMessages;

    // USB.
    TUsbDevice Usb;
    uint16_t UsbVendorId = 0xFFFF;  // placeholders until the hardware's ids are configured
    uint16_t UsbProductId = 0x0001;
    std::function<void(const std::string&)> UsbErrorTextHook;

    TLinkTimeouts Timeouts;
    TGetSingalBuffer ByteRing;
    TLinkExchangeSlot Exchange;  // the exchange the main loop carries
    // The last acquisition data over USB (the data time-out is counted from here).
    std::chrono::steady_clock::time_point LastUsbDataTime{};

    // The acquisition series.
    bool UnitReadyFlag = false;
    bool AcqStreamingFlag = false;
    int AcqCounter = 0;
    bool CyclePrepared = false;
    bool ForceLayerReset = false;

    TInstrumentHooks Hooks;

    // The simulated instrument of demo mode (its hooks are Signal.Sim, where the senders reach them).
    TSimulatorState Simulator;

    // The acquisition engine: decoder, input buffers, cycle and the acquisition settings' values.
    TAcquisitionState Acq;
    TSegmentedAcqState Segments;
    TCalibratorOutputHandlers Calibrator;
    TCalibrationFlashState Flash;
    TLanSetupWaits LanSetupWaits;
    TSignal_Avg_Events EyeLine;
};

}  // namespace zs
