/*
 * Installs and removes together the channel, trigger, timebase and utility side-menu parts and the
 * value-list windows; the removal undoes the same five parts in the same order, so a part added to
 * one belongs in the other.
 */
#include "gui/signal/SettingsSideMenus.h"

#include "gui/instrument/TbAcqSideMenu.h"
#include "gui/signal/ChannelSideMenu.h"
#include "gui/signal/TriggerSideMenu.h"
#include "gui/signal/UtilSideMenu.h"
#include "gui/signal/ValueListWindows.h"

namespace zs::gui {

void InstallSettingsSideMenus(TProgramState& st, std::function<QWidget*()> mainWindow) {
    RegisterChannelSideMenu(st);
    RegisterTriggerSideMenu(st);
    RegisterTbAcqSideMenu(st);
    InstallUtilitySideMenuHooks(st);
    InstallValueListWindows(st, std::move(mainWindow));
}

void RemoveSettingsSideMenus(TProgramState& st) {
    RemoveChannelSideMenu(st);
    RemoveTriggerSideMenu(st);
    RemoveTbAcqSideMenu(st);
    RemoveUtilitySideMenuHooks(st);
    RemoveValueListWindows(st);
}

}  // namespace zs::gui
