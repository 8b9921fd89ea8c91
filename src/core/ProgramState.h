#pragma once
// The program's state: one member per module, declared in module order, so that members are created
// in that order and freed in reverse. main() and every test make their own.
#include "analysis/AnalysisState.h"
#include "calibration/CalibrationState.h"
#include "core/CoreState.h"
#include "display/DisplayState.h"
#include "framework/RootTreeSpider.h"
#include "framework/SettingsEnv.h"
#include "framework/UndoBuffer.h"
#include "instrument/InstrumentState.h"
#include "integrity/IntegrityState.h"
#include "signal/SignalState.h"

namespace zs {

// The settings framework: the shared handler state, the undo buffer and the settings tree.
struct TFrameworkState {
    TSettingsEnv Env;
    TUndoBuffer Undo{&Env};
    TRootTreeSpider Root{&Env};

    // Installs the undo hooks and files the root setting "Header": the first two steps of registration.
    TFrameworkState();
    TFrameworkState(const TFrameworkState&) = delete;
    TFrameworkState& operator=(const TFrameworkState&) = delete;
};

struct TProgramState {
    TFrameworkState Framework;
    TCoreState Core;                // application core: language texts, main commands, remote server
    TSignalState Signal;            // signal objects, sources and acquisition settings
    TInstrumentState Instrument;    // instrument link and acquisition
    TDisplayState Display;          // screens and layers
    TAnalysisState Analysis;        // measurements, histograms and math
    TIntegrityState Integrity;      // eye, jitter, masks, TDR
    TCalibrationState Calibration;  // calibration and service tools

    TRootTreeSpider& Root() { return Framework.Root; }
    TSettingsEnv& Env() { return Framework.Env; }
    TUndoBuffer& Undo() { return Framework.Undo; }
};

}  // namespace zs
