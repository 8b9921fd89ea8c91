#include "gui/signal/SettingsSideMenus.h"

#include "gui/instrument/TbAcqSideMenu.h"
#include "gui/signal/ChannelSideMenu.h"
#include "gui/signal/TriggerSideMenu.h"

namespace zs::gui {

void InstallSettingsSideMenus(TProgramState& st) {
    RegisterChannelSideMenu(st);
    RegisterTriggerSideMenu(st);
    RegisterTbAcqSideMenu(st);
}

void RemoveSettingsSideMenus(TProgramState& st) {
    RemoveChannelSideMenu(st);
    RemoveTriggerSideMenu(st);
    RemoveTbAcqSideMenu(st);
}

}  // namespace zs::gui
