#include "gui/signal/SettingsSideMenus.h"

#include "gui/signal/ChannelSideMenu.h"

namespace zs::gui {

void InstallSettingsSideMenus(TProgramState& st) {
    RegisterChannelSideMenu(st);
}

void RemoveSettingsSideMenus(TProgramState& st) {
    RemoveChannelSideMenu(st);
}

}  // namespace zs::gui
