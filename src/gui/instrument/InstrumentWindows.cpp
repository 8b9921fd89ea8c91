/*
 * Fills the program's hook slots with lambdas that open the LAN, TCP/IP and segment windows, so
 * that callers need not know these windows. The lambdas read the main window when they are called,
 * so it may be attached after construction. They hold this object, and the destructor empties the
 * same slots.
 */
#include "gui/instrument/InstrumentWindows.h"

#include <QDialog>

#include "gui/core/MainWindow.h"
#include "gui/instrument/LanScanWindow.h"
#include "gui/instrument/LanSettingsDialog.h"
#include "gui/instrument/SegmentWindows.h"
#include "program/ProgramState.h"

namespace zs::gui {

// The dialog must come from new, since both paths delete it. After this call the caller must not
// use a modal dialog's pointer; a non-modal one stays valid until it closes.
void RunInstrumentDialog(QDialog* dlg, bool modal) {
    if (modal) {
        dlg->exec();
        delete dlg;
        return;
    }
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
}

TInstrumentWindows::TInstrumentWindows(TProgramState& st, bool interactive) : FState(st), FInteractive(interactive) {
    TMainWindowActions& a = MainWindowActions();
    a.ShowCommonLanSettings = [this](TMainWindow& w, TProgramState& s) {
        ShowCommonLanSettingsDialog(&w, s, FInteractive);
    };
    a.ShowScanLan = [this](TMainWindow& w, TProgramState& s) { ShowScanLanDialog(&w, s, FInteractive); };
    a.ShowTcpIpProperties = [this](TMainWindow& w, TProgramState& s) { ShowTcpIpDialog(&w, s, FInteractive); };
    // This hook is passed no window, so it takes the attached one; the QPointer gives null once
    // that window is destroyed.
    st.Core.Hooks.ShowInstrumentTcpIpDialog = [this] { ShowTcpIpDialog(FWindow, FState, FInteractive); };
    TAcqEngineHooks& e = st.Instrument.Acq.Engine;
    e.OpenSegmentFinder = [this] { ShowSegmentFinder(FState, FWindow, FInteractive); };
    e.ShowSegmentTimeTable = [this](bool show) {
        if (show)
            ShowSegmentTimeWindow(FState, FWindow);
        else
            HideSegmentTimeWindow();
    };
    st.Instrument.Segments.Hooks.RefreshSegmentTimeWindow = [](const std::string& report) {
        RefreshSegmentTimeWindow(report);
    };
}

// The hooks go first, so a late report cannot reach the segment time window through them after it
// is freed. The program state must outlive this object.
TInstrumentWindows::~TInstrumentWindows() {
    TMainWindowActions& a = MainWindowActions();
    a.ShowCommonLanSettings = nullptr;
    a.ShowScanLan = nullptr;
    a.ShowTcpIpProperties = nullptr;
    FState.Core.Hooks.ShowInstrumentTcpIpDialog = nullptr;
    FState.Instrument.Acq.Engine.OpenSegmentFinder = nullptr;
    FState.Instrument.Acq.Engine.ShowSegmentTimeTable = nullptr;
    FState.Instrument.Segments.Hooks.RefreshSegmentTimeWindow = nullptr;
    FreeSegmentTimeWindow();
}

}  // namespace zs::gui
