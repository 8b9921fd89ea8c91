#pragma once
// What the main window's menu entries, shortcuts and "Gui:Control" do with the modules, without Qt.
// Almost every entry runs a setting or a side-menu command of another module; the window only wires
// its actions to these routines.
#include <array>
#include <cstdint>
#include <string>

#include "program/ProgramState.h"

namespace zs {

// Runs a button setting ("Save:Setup:Recall", ...) as if from the program; false when none is filed.
bool RunSideCommand(TProgramState& st, const std::string& mnemonic);
// A user's toggle of an on/off setting ("Displ:Toolbar", ...) or its choice of a one-of-n item, as one
// undo step; false when the setting is not filed.
bool ToggleSettingByUser(TProgramState& st, const std::string& mnemonic);
bool SetChoiceByUser(TProgramState& st, const std::string& mnemonic, int item);
bool OnOffSetting(TProgramState& st, const std::string& mnemonic);

// File > Waveform Memory, Download Waveform, Save Waveform (sources: 0..3 Ch, 4..7 F, 8..11 M).
void ToggleMemoryVisible(TProgramState& st, int zone);
void SaveSourceToMemory(TProgramState& st, int source, int zone);
void SaveSourceToDisk(TProgramState& st, int source, bool toDatabase);
void LoadWaveformToMemory(TProgramState& st, int zone);

// The memory entries' state (Update_MemoAll_Actions and the check marks).
struct TMemoryMenuState {
    std::array<bool, 12> SourceEnabled{};  // the Save Waveform source entries
    std::array<bool, 4> MemoryVisible{};
    bool ClearAll = false, VisibleAll = false, InvisibleAll = false;
    bool DatabaseEnabled = false, DatabaseVisible = false;
};
TMemoryMenuState MemoryMenuState(TProgramState& st);

// Edit > Copy: "*Copy" with its current kind; the kind entries set the kind (0..5) first.
void RunCopy(TProgramState& st);
void RunCopyOfKind(TProgramState& st, int kind);
// The shortcut filter's Ctrl+C: C with Ctrl held and no key down but Ctrl, C and Print Screen.
bool IsCtrlCAlone(bool ctrl, bool shift, bool alt, bool otherKeyDown);
// Whether the copy message copies at once (else after the copy timer): Ctrl+C alone, the button itself
// (menu item 99999) or a kind of 2 and higher.
bool CopiesAtOnce(bool ctrlCAlone, int kind, int menuItem);

// F7: Stop when not stopped, else Single.
void StopOrSingle(TProgramState& st);

// The main-menu entry of a shown side menu for its check mark (0: none), and the parent entry it
// belongs to (0: none): Measure 700, Mathematics 800, Histogram 900, Eye Diagram 1000, Adjustment 1700.
int SideMenuEntryTag(int menu, int signal, int page);
int SideMenuEntryParentTag(int menu);
// The parent entry carries its check mark: a side menu that belongs to it is shown on a side in use.
bool IsMainMenuParentTicked(TProgramState& st, int parentTag);

// The "Math.." buttons of the channel and memory menus: every math function F1..F4 off, on the inverse
// FFT when the source holds a complex spectrum and on the addition otherwise, with the source as its
// first operand; then the Math side menu opens on its first page on the given side.
void SetupMathFunctionsForSource(TProgramState& st, int source, int side);

// "Gui:Control": RemoteLocal, RemoteOnly, Invisible.
enum TGuiControl : int { gcRemoteLocal = 0, gcRemoteOnly = 1, gcInvisible = 2 };
void RegisterGuiControlCommand(TProgramState& st);
int GuiControlMode(TProgramState& st);

}  // namespace zs
