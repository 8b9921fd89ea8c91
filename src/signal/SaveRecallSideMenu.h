#pragma once
// What the save/recall side menu binds to, without Qt: its page works on one memory M1..M4 (the page
// group "Save:M<n>" and the digit in two captions), and its four memory buttons choose that memory.
#include <string>

namespace zs {

struct TSignalTier;

struct TSaveMenuBinding {
    std::string PageGroup;    // "Save:M<n>"
    std::string SaveCaption;  // "Save to M<n>¦Pic:MTB_Save"
    std::string LoadCaption;  // "Load from Disk to M<n>"
};
// Memory 1..4; any other number is taken as 1.
TSaveMenuBinding SaveMenuBinding(int memory);

// Turns on the button of memory n ("SHADOW:Select:Memo<n>") and off the other three.
void SelectSaveMenuMemory(TSignalTier& st, int memory);
// The memory a button was turned on for: the one on that differs from `current`, else `current`.
int MemoryChosenOnSaveMenu(const TSignalTier& st, int current);

}  // namespace zs
