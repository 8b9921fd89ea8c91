#pragma once
// The instrument's windows as the rest of the program reaches them: the main window's LAN entries, the
// about box's TCP/IP button, the segment timing table and the segment finder. Made by the program's
// window services; it installs their hooks and takes them out again when it goes.
#include <QPointer>
#include <QWidget>

namespace zs {
struct TProgramState;
}

class QDialog;

namespace zs::gui {

// Runs a dialog modally and frees it, or (without interaction) shows it and frees it when it closes.
void RunInstrumentDialog(QDialog* dlg, bool modal);

class TInstrumentWindows {
public:
    // Without interaction the dialogs open without waiting.
    TInstrumentWindows(TProgramState& st, bool interactive);
    ~TInstrumentWindows();
    TInstrumentWindows(const TInstrumentWindows&) = delete;
    TInstrumentWindows& operator=(const TInstrumentWindows&) = delete;
    void AttachMainWindow(QWidget* window) { FWindow = window; }

private:
    TProgramState& FState;
    bool FInteractive;
    QPointer<QWidget> FWindow;
};

}  // namespace zs::gui
