#pragma once
// The side menus of the acquisition settings (channels, timebase and acquisition, trigger) and the
// windows of the bit-rate list, the pattern-length list and the pattern search: their forms registered
// with the side-menu frame and the hooks through which the settings reach them.
#include <functional>

class QWidget;

namespace zs {
struct TProgramState;
}

namespace zs::gui {

// `mainWindow` gives the window the list windows are placed on.
void InstallSettingsSideMenus(TProgramState& st, std::function<QWidget*()> mainWindow);
void RemoveSettingsSideMenus(TProgramState& st);

}  // namespace zs::gui
