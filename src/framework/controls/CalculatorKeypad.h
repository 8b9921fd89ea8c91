#pragma once
// The calculator keypad without its form: its four panel-only settings (the Min/Mid/Max, digit, suffix and
// edit keys), how a key reaches the keypad's own value editor, and the modal run opened from an editor's
// menu, whose changes are one undo group: one step on OK, taken back on Cancel.
#include "framework/FrameworkTier.h"
#include "framework/controls/EditorShared.h"

namespace zs {

// The form's own buttons.
enum TCalcFormButton : uint8_t { cfbEnter, cfbCancel, cfbClear, cfbBack, cfbExponent, cfbHiddenEnter, cfbHiddenCancel };

// Files "Shadow:SetTo", "Shadow:Digits", "Shadow:Suffix" and "Shadow:Edits" and installs the opener.
void RegisterCalculatorCommands(TFrameworkTier& st);
// Runs the keypad for an editor (the editor menu's "Calculator").
void OpenCalculator(TFrameworkTier& st, TValueEditorLogic& editor);
// A key for the keypad's editor: "?" is ignored; "z" back-space, "y" Escape.
void CalculatorPressButton(TEditorShared& ed, char ch);
// A button of the form; answers the modal result to close with, 0 to stay open.
int CalculatorFormButton(TEditorShared& ed, TCalcFormButton button);

}  // namespace zs
