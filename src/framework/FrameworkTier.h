#pragma once
// The bottom tier of the program state: the settings framework. Every folder's code takes the tier of
// its own folder (TCoreTier in core/, TSignalTier in signal/, ...); each tier adds its module's state
// on top of the tier below it, so code can only reach the modules at or below its own, and the members
// are built in module order and freed in reverse.
#include "framework/RootTreeSpider.h"
#include "framework/SettingsEnv.h"
#include "framework/UndoBuffer.h"
#include "framework/controls/EditorShared.h"
#include "framework/controls/ErrorToLog.h"

namespace zs {

// The settings framework: the shared handler state, the binding-error log, the undo buffer and the
// settings tree.
struct TFrameworkState {
    TSettingsEnv Env;
    // Outlives the tree, so a handler freed last can still report.
    TErrorToLog BindingLog;
    TUndoBuffer Undo{&Env};
    TRootTreeSpider Root{&Env};
    // Shared by the value editors and the calculator keypad.
    TEditorShared Editors;

    // Installs the binding-error log and the undo hooks and files the root setting "Header": the first
    // steps of registration.
    TFrameworkState();
    TFrameworkState(const TFrameworkState&) = delete;
    TFrameworkState& operator=(const TFrameworkState&) = delete;
};

struct TFrameworkTier {
    TFrameworkState Framework;

    TRootTreeSpider& Root() { return Framework.Root; }
    TSettingsEnv& Env() { return Framework.Env; }
    const TSettingsEnv& Env() const { return Framework.Env; }
    TUndoBuffer& Undo() { return Framework.Undo; }
    TErrorToLog& BindingLog() { return Framework.BindingLog; }
};

}  // namespace zs
