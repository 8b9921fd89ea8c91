#pragma once
// The "Change Instrument" window over its Qt-free logic (instrument/ChangeInstrumentDialog.h).
#include <QWidget>

namespace zs {
struct TProgramState;
}

namespace zs::gui {

// Modal; returns when the dialog has closed (after the switch when one was asked for).
void ShowChangeInstrumentDialog(QWidget* owner, TProgramState& st);

}  // namespace zs::gui
