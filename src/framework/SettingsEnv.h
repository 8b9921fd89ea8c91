#pragma once
// The program-wide state that every settings handler shares: the re-apply flag, the "Header" setting,
// the undo hooks, the colour resolver and the setup-replay flags. One instance lives in the program
// state (and one in every test), and each handler filed in a tree points at it. An empty hook is skipped.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/HookList.h"
#include "framework/BindingFollowers.h"
#include "framework/CommandWait.h"

namespace zs {

class TAppleHandler;
class TOnOffAppleHandler;
class IDialogService;

// The hooks of TSettingsEnv as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_SETTINGS_ENV_HOOKS(X)                                                                             \
    /* Undo hooks, pointing at the undo buffer once it is installed. */                                      \
    X(StartUndoStepProc, void())                                                                             \
    X(UndoAgeFunc, int32_t())                                                                                \
    X(AddUndoCommandProc, void(const std::string&, TAppleHandler*))                                          \
    /* Colour of the screen element chosen by the lowest set source bit; installed by the signal sources. */ \
    X(SourceColorResolver, uint32_t(uint64_t))                                                               \
    /* Language text by key ("Undefined", ...); without it the English text is the key itself. */            \
    X(LanguageText, std::string(const std::string&))                                                         \
    /* Where binding errors of controls go: the framework's binding-error log (installed with the state). */ \
    X(BindingErrorLog, void(const std::string&))                                                             \
    X(AfterRestoreHook, void())                                                                              \
    /* Finds a handler by its full mnemonic (installed by the root tree). */                                 \
    X(HandlerResolver, TAppleHandler*(const std::string&))                                                   \
    /* Where a wait goes that no line carries (a side-menu button's): the main loop runs it. Empty: the   */ \
    /* command waits where it runs.                                                                       */ \
    X(RunWaitLater, void(TCommandWait))
// clang-format on

// Bits of a client's event status, as instruments report them to "*ESR?".
enum TEventStatusBit : uint8_t {
    esbOperationComplete = 0x01,
    esbExecutionError = 0x10,
    esbCommandError = 0x20,
};

struct TSettingsEnv {
    // While true every set runs its after-change callback even when the value stays (start of work with
    // an instrument, reconnection, calibration-flash reading).
    bool ReapplyAllSettings = false;

    // The root setting "Header"; replies carry paths while it is on.
    TOnOffAppleHandler* HeaderHandler = nullptr;

    ZS_HOOK_GROUP(ZS_SETTINGS_ENV_HOOKS)

    // Message boxes raised by the framework itself ("ERROR - Index ... Out of Bounds!").
    IDialogService* Dialogs = nullptr;

    // Setup replay: 1 while a setup list is replayed, and the pass (0 first, 1 second).
    uint8_t RestoreFlag = 0;
    uint8_t RestorePass = 0;

    // True while an undo or redo step is replayed.
    bool UndoReplayFlag = false;

    // The client command running now, numbered from 1 (a command of a line run as a remote client's, not
    // a setup replay); 0 while none runs. A local window's undo group keeps such a command's changes out.
    uint32_t ClientCommand = 0;
    uint32_t ClientCommandsRun = 0;

    // A line that can carry a waiting command (a remote client's, run in slices) runs it now; a command
    // that waits then hands its wait over here instead of waiting, and the line takes it.
    bool WaitsCarried = false;
    std::optional<TCommandWait> HandedWait;
    // Whole-branch queries in progress.
    int BranchQueryDepth = 0;
    // The event status of the remote client whose line runs now, or null: the tree sets its
    // command-error bit for a command it cannot take and its execution-error bit for one that fails.
    uint8_t* EventStatus = nullptr;

    // The holders of controls whose setting other settings choose: they rebind after every change.
    TBindingFollowers BindingFollowers;

    bool IsUndoInstalled() const { return StartUndoStepProc && UndoAgeFunc && AddUndoCommandProc; }
    bool IsHeaderOn() const;
    std::string Text(const std::string& key) const { return LanguageText ? LanguageText(key) : key; }
    IDialogService& DialogService() const;
    void NoteEvent(uint8_t bits) {
        if (EventStatus) *EventStatus |= bits;
    }
};

// Marks a client command for its life; a command it runs in turn is part of it.
class TClientCommandScope {
public:
    explicit TClientCommandScope(TSettingsEnv* env) : FEnv(env && env->ClientCommand == 0 ? env : nullptr) {
        if (!FEnv) return;
        if (++FEnv->ClientCommandsRun == 0) ++FEnv->ClientCommandsRun;  // 0 stays "none"
        FEnv->ClientCommand = FEnv->ClientCommandsRun;
    }
    ~TClientCommandScope() {
        if (FEnv) FEnv->ClientCommand = 0;
    }
    TClientCommandScope(const TClientCommandScope&) = delete;
    TClientCommandScope& operator=(const TClientCommandScope&) = delete;

private:
    TSettingsEnv* FEnv;
};

}  // namespace zs
