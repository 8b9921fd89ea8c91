/*
 * Translates between a memory number and the save page: the number gives the page group and
 * captions, and the four button states are set from it or read back to find a new choice.
 */
#include "signal/SaveRecallSideMenu.h"

#include "framework/HandlerKinds.h"
#include "signal/SignalTier.h"

namespace zs {

namespace {

// The digit places below index into these two texts, so a change of wording before the digit must
// move them too.
constexpr const char* kSaveCaption = "Save to M1¦Pic:MTB_Save";
constexpr const char* kLoadCaption = "Load from Disk to M1";
// The places of the digit, counted from 0 in bytes (the captions are ASCII up to there).
constexpr size_t kSaveDigit = 9, kLoadDigit = 19;

}  // namespace

TSaveMenuBinding SaveMenuBinding(int memory) {
    // Keeps the number to one digit, since a single character is replaced in each caption.
    if (memory < 1 || memory > 4) memory = 1;
    const char digit = static_cast<char>('0' + memory);
    TSaveMenuBinding b;
    b.PageGroup = "Save:M" + std::string(1, digit);
    b.SaveCaption = kSaveCaption;
    b.SaveCaption[kSaveDigit] = digit;
    b.LoadCaption = kLoadCaption;
    b.LoadCaption[kLoadDigit] = digit;
    return b;
}

void SelectSaveMenuMemory(TSignalTier& st, int memory) {
    const auto& buttons = st.Core.SaveRecall.SelectMemo;
    for (int n = 1; n <= 4; ++n)
        if (TSourceButtonAppleHandler* h = buttons[static_cast<size_t>(n - 1)]) h->ChangeValueFromProgram(n == memory);
}

// Expects the previous button to be possibly still on: with current 2 and buttons 2 and 3 on, it
// returns 3. If several others are on, the lowest wins.
int MemoryChosenOnSaveMenu(const TSignalTier& st, int current) {
    const auto& buttons = st.Core.SaveRecall.SelectMemo;
    for (int n = 1; n <= 4; ++n)
        if (n != current && ValueOr(buttons[static_cast<size_t>(n - 1)], false)) return n;
    return current;
}

}  // namespace zs
