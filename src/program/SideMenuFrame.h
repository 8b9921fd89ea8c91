#pragma once
// The side-menu frame's work with the modules, without Qt: opening a menu on a side with its remembered
// page and signal, freeing a side's form, the "Gui:SideMenu:Left:" and "Right:" settings through which
// remote clients open menus and pages, and the main window's side-menu commands (AddNewMenu,
// CloseSideMenu, the toolbar bits). The forms themselves are made by the window (gui/program/SideMenuFrame).
#include <cstdint>
#include <string>

#include "core/SideMenuState.h"
#include "program/ProgramState.h"

namespace zs {

// Opens `menu` on `side`: the form shown there keeps its page and signal for its next opening and is
// freed; a zero page or signal takes the one remembered for the menu on that side. A menu index outside
// 0..16 shows a message and opens nothing.
void OpenSideMenu(TProgramState& st, int menu, int side, int signal, int page);
// Frees the form of `side` (its page and signal remembered); nothing when none is shown.
void FreeSideMenuFormOfSide(TProgramState& st, int side);
// The two "Menu" selectors follow each side's last menu, or "Off" where the side is not shown.
void ApplyStoredSideMenus(TProgramState& st);
void SetSideMenuDisabledPanels(TProgramState& st, int menu, uint8_t bits);
// The menu of a toolbar button; a number above 16 shows a message and gives SMNone.
int ConvertToolbarButtonToMenuNames(TProgramState& st, int btn);
// The menu shown on `side` (SMNone when none).
int SideMenuShownOn(const TProgramState& st, int side);

// The "Gui:SideMenu:" settings (left side first), registered after the main window's commands.
void RegisterSideMenuCommands(TProgramState& st);

// --- The main window's side-menu commands ---

// A main-menu entry's tag: menu = tag / 100 - 1, signal = tag % 10, page = tag % 100 / 10.
struct TSideMenuTag {
    int Menu, Signal, Page;
};
TSideMenuTag DecodeSideMenuTag(int tag);
// Opens the menu of a main-menu entry: on the right when the placement is Right, else on the left.
void OpenSideMenuOfTag(TProgramState& st, int tag);
// Shows that side's place, opens the menu there, then has the window show and mirror the side menus.
void AddNewMenu(TProgramState& st, int menu, int signal, int side, int page);
// Takes the sides asked off those shown; a result other than both sides sets the placement.
void CloseSideMenu(TProgramState& st, bool closeLeft, bool closeRight);
// The toolbar bits of the menus shown (bit = menu index up to 15).
uint32_t VisibleSideMenuToolbarBits(TProgramState& st);
void ReflectTheVisibleSideMenuOntoToolbar(TProgramState& st);
// The placement places that have no menu yet get one: Channels on the left, Acquisition on the right,
// as a press of that toolbar button does.
void OpenMissingSideMenus(TProgramState& st);

}  // namespace zs
