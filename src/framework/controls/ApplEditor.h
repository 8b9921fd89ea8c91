#pragma once
// The value editor as a bound control: the styled-control base binds it to a numeric setting and turns
// presses into part presses; the editor's own rules are TValueEditorLogic. The large editor for touch
// screens is the same control in its large layout.
#include <string>

#include "framework/controls/AppleStyleControl.h"
#include "framework/controls/ValueEditorLogic.h"

namespace zs {

class TApplEditor : public TAppleStyleControlAbstract {
public:
    TApplEditor(TSettingsEnv& env, IControlHost& host, TEditorShared* shared, bool kingSize);

    std::string KindName() const override { return FEditor.KingSize() ? "TApplKingSizeEditor" : "TApplEditor"; }

    int ButtonIndexAt(int X, int Y) override;
    void PressButton(int Index, int X, int Y) override;
    void ReleaseButton(int Index) override;
    void UpdateColorsFromHandler() override;
    void SetMnemonics(const std::string& Value) override;
    void AfterRegistration() override;
    void SetHasFocus(bool Value) override;
    void UpdateFromHandler() override;

    // The widget's size, for the part geometry.
    void SetSize(int width, int height);
    const TEditorGeometry& Geometry() const { return FGeometry; }
    TValueEditorLogic& Editor() { return FEditor; }
    const TValueEditorLogic& Editor() const { return FEditor; }
    int DefaultHeight() const { return EditorDefaultHeight(FEditor.KingSize()); }

    // The label the large-value logic shows: KingSizeLabel, or the caption label's text when empty.
    std::string GetKingSizeLabel(const std::string& captionLabelText) const;
    // The component name, the large-editor label and a number unique to this editor: "edX Scale(3)".
    std::string GetUnicalName(const std::string& captionLabelText) const;

private:
    TValueEditorLogic FEditor;
    TEditorGeometry FGeometry;
    int FInstance;
};

}  // namespace zs
