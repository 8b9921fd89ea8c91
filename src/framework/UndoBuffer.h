#pragma once
// Undo and redo of settings: a ring of 100 steps, each the list of settings an action changed with the
// command-language argument of each one's value before the step.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/AppleHandler.h"

namespace zs {

struct TUndoEntry {
    std::string Text;
    // Weak: a setting registered anew under the same path replaces its handler; the entry then finds
    // the new one by its path.
    std::weak_ptr<TAppleHandler> Handler;
    std::string Command;
};
using TUndoStep = std::vector<TUndoEntry>;

class TUndoBuffer {
public:
    static constexpr int kSize = 100;

    explicit TUndoBuffer(TSettingsEnv* env);

    void ClearUndoRedoObject();
    // Opens a new step for the next recorded change; nothing while a setup or an undo step is replayed.
    void StartPutting();
    void AddCommand(const std::string& text, TAppleHandler* handler);
    TUndoStep* StartUndo();
    TUndoStep* StartRedo();
    void KillRedoBuffer();
    void ReplayUndoOrRedo(bool redo, bool killRedo);

    void SetEnabled(bool v) { FEnabled = v; }
    bool Enabled() const { return FEnabled; }
    int32_t Age() const { return FAge; }
    bool UndoEmpty() const { return FHidedUndoBufferEmpty; }
    bool RedoEmpty() const { return FHidedRedoBufferEmpty; }
    int Index() const { return FIndex; }
    int FirstWriteInd() const { return FFirstWriteInd; }
    int LastWriteInd() const { return FLastWriteInd; }

    // Told when the undo or the redo side becomes empty (true) or not (false).
    std::function<void(bool)> OnUndoEmptyChanged;
    std::function<void(bool)> OnRedoEmptyChanged;
    // While it answers true, opening a step does nothing (everything typed on the keypad is one step).
    std::function<bool()> SuppressNewStep;

    static int Next(int i);
    static int Prev(int i);

private:
    void SetUndoEmpty(bool v);
    void SetRedoEmpty(bool v);
    TUndoStep* SwapOut();

    TSettingsEnv* FEnv;
    std::array<std::unique_ptr<TUndoStep>, kSize> FList;
    bool FLastMoutionRight = true;
    int32_t FIndex = 0;
    int32_t FFirstWriteInd = 0;
    int32_t FLastWriteInd = 0;
    bool FEnabled = false;
    bool FHidedUndoBufferEmpty = true;
    bool FHidedRedoBufferEmpty = true;
    TUndoStep* FWritingItem = nullptr;
    bool FCurrectItemEmpty = true;
    bool FStartNewItem = true;
    std::unique_ptr<TUndoStep> FReadingItem;
    int32_t FAge = 1;
};

// Points the undo hooks of the settings at the buffer.
void InstallUndoHooks(TSettingsEnv& env, TUndoBuffer& buffer);

}  // namespace zs
