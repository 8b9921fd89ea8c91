#pragma once
// Undo and redo of settings: a ring of 100 steps, each the list of settings an action changed with the
// command-language argument of each one's value before the step; and the groups in which a window that
// runs a loop of its own gathers its changes apart from the ring.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/HookList.h"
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

// The hooks of TUndoBuffer as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_UNDO_BUFFER_HOOKS(X)                                                    \
    /* Told when the undo or the redo side becomes empty (true) or not (false). */ \
    X(OnUndoEmptyChanged, void(bool))                                              \
    X(OnRedoEmptyChanged, void(bool))
// clang-format on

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

    // Groups. While a window that runs its own loop is open (the calculator keypad, a dialog, a search
    // window), its changes are gathered apart from the ring: when it closes they become one step, or are
    // taken back (Cancel), and nothing else is touched. A client's command (a command line run as a remote
    // client's, other than the one that opened the group) and an undo replay are not the window's: they
    // record into the ring in steps of their own, and a setting they change leaves the group, so that a
    // take-back never puts back what a client set. Groups nest; the innermost one gathers.
    void OpenGroup();
    // Closes the innermost group. takeBack: its settings go back to their values when it opened (also one
    // that putting back another moved), and nothing is left to redo. Otherwise its changes join the enclosing group, or
    // become one step.
    void CloseGroup(bool takeBack);
    size_t GroupDepth() const { return FGroups.size(); }
    // The settings the innermost group holds, each with its value when the group opened.
    const TUndoStep* InnermostGroup() const { return FGroups.empty() ? nullptr : &FGroups.back().Entries; }
    // The age a change is recorded with (the settings' UndoAgeFunc).
    int32_t RecordingAge();

    void SetEnabled(bool v) { FEnabled = v; }
    bool Enabled() const { return FEnabled; }
    int32_t Age() const { return FAge; }
    bool UndoEmpty() const { return FHidedUndoBufferEmpty; }
    bool RedoEmpty() const { return FHidedRedoBufferEmpty; }
    int Index() const { return FIndex; }
    int FirstWriteInd() const { return FFirstWriteInd; }
    int LastWriteInd() const { return FLastWriteInd; }

    ZS_HOOK_GROUP(ZS_UNDO_BUFFER_HOOKS)

    static int Next(int i);
    static int Prev(int i);

private:
    struct TGroup {
        TUndoStep Entries;
        uint32_t OpenedIn = 0;  // the client command that opened it, 0 for none
    };
    void SetUndoEmpty(bool v);
    void SetRedoEmpty(bool v);
    TUndoStep* SwapOut();
    void AppendToRing(TUndoEntry e);
    void Replay(const TUndoStep& step);
    // A client's command or an undo replay runs while a group is open.
    bool OutsideGroup() const;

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
    std::vector<TGroup> FGroups;
    // A group is being taken back: what that changes is recorded nowhere.
    bool FTakingBack = false;
    // Something outside the open group recorded with the current age.
    bool FOutsideRecorded = false;
    // The writing step is a closed group: a later change adds a setting it holds no second time.
    bool FWritingIsGroup = false;
};

// Opens a group for its life; Keep or the end of the scope makes its changes one step, TakeBack puts them
// back.
class TUndoGroup {
public:
    explicit TUndoGroup(TUndoBuffer& buffer) : FBuffer(&buffer) { buffer.OpenGroup(); }
    ~TUndoGroup() { Close(false); }
    TUndoGroup(const TUndoGroup&) = delete;
    TUndoGroup& operator=(const TUndoGroup&) = delete;
    void Keep() { Close(false); }
    void TakeBack() { Close(true); }

private:
    void Close(bool takeBack) {
        if (!FBuffer) return;
        TUndoBuffer* b = FBuffer;
        FBuffer = nullptr;
        b->CloseGroup(takeBack);
    }
    TUndoBuffer* FBuffer;
};

// Points the undo hooks of the settings at the buffer.
void InstallUndoHooks(TSettingsEnv& env, TUndoBuffer& buffer);

}  // namespace zs
