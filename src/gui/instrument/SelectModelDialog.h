#pragma once
// The "Select Instrument Model" window over its Qt-free logic (instrument/SelectModelDialog.h),
// opened from the system-information window.
#include <QWidget>

namespace zs {
struct TProgramState;
}

namespace zs::gui {

void ShowSelectModelDialog(QWidget* owner, TProgramState& st);

}  // namespace zs::gui
