/*
 * Joins the styled-control base, which holds the binding to a setting, with the embedded editor
 * logic. Focus, mnemonic and colour changes go to both, while presses go to the editor logic, with
 * parts located in the geometry that SetSize stored. The editor logic must be given the current
 * handler before it reads a value or runs its own AfterRegistration.
 */
#include "framework/controls/ApplEditor.h"

#include "common/DotFormat.h"

namespace zs {

// The shared counter is raised before it is read, so numbering follows on from its current value.
// Without shared data the number is 0.
TApplEditor::TApplEditor(TSettingsEnv& env, IControlHost& host, TEditorShared* shared, bool kingSize)
    : TAppleStyleControlAbstract(env, host, true),
      FEditor(shared, kingSize),
      FInstance(shared ? ++shared->EditorInstances : 0) {
    SetEnableFocusByMouseClick(true);
    FEditor.View.BindingFault = [this](const std::string& what) { ReportBindingFault(what); };
    SetSize(103, DefaultHeight());
}

void TApplEditor::SetSize(int width, int height) { FGeometry = EditorLayout(width, height, FEditor.KingSize()); }

int TApplEditor::ButtonIndexAt(int X, int Y) { return EditorButtonIndexAt(FGeometry, X, Y); }

void TApplEditor::PressButton(int Index, int X, int Y) {
    FEditor.ClickedForFocus(EnableFocusByMouseClick());
    FEditor.MousePress(Index, X, Y);
}

void TApplEditor::ReleaseButton(int) { FEditor.MouseRelease(); }

void TApplEditor::UpdateColorsFromHandler() {
    TAppleStyleControlAbstract::UpdateColorsFromHandler();
    // Losing the handler leads the base here and not to AfterRegistration, so this is where the
    // editor logic drops its pointer.
    if (!MyHandler()) FEditor.SetHandler(nullptr);
    FEditor.SetHandlerColors(MainColor(), BGColor());
}

void TApplEditor::SetMnemonics(const std::string& Value) {
    TAppleStyleControlAbstract::SetMnemonics(Value);
    FEditor.MnemonicChanged();
}

void TApplEditor::AfterRegistration() {
    FEditor.SetHandler(MyHandler());
    FEditor.AfterRegistration();
}

void TApplEditor::SetHasFocus(bool Value) {
    TAppleStyleControlAbstract::SetHasFocus(Value);
    FEditor.SetHasFocus(Value);
}

void TApplEditor::UpdateFromHandler() {
    FEditor.SetHandler(MyHandler());
    // A setting of another kind is a binding fault: the editor keeps what it showed.
    if (!FEditor.UpdateFromHandler()) return;
    if (!FEditor.YellowOnRed()) UpdateColorsFromHandler();
    TAppleStyleControlAbstract::UpdateFromHandler();
}

std::string TApplEditor::GetKingSizeLabel(const std::string& captionLabelText) const {
    return FEditor.KingSizeLabelProp().empty() ? captionLabelText : FEditor.KingSizeLabelProp();
}

std::string TApplEditor::GetUnicalName(const std::string& captionLabelText) const {
    return Host().HostName() + GetKingSizeLabel(captionLabelText) + FormatDot("(%d)", FInstance);
}

}  // namespace zs
