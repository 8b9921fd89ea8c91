#pragma once
// The read-only value label: the text of a label setting in an editor-style face.
#include "framework/controls/AppleStyleControl.h"

namespace zs {

class TApplLabel : public TAppleStyleControlAbstract {
public:
    TApplLabel(TSettingsEnv& env, IControlHost& host);
    std::string KindName() const override { return "TApplLabel"; }

    // The face stage: the editor look, disabled while the control is.
    TImageState FaceStage() const { return Enabled() ? isEditor : isDisabled; }

    int ButtonIndexAt(int, int) override { return -1; }
    void PressButton(int, int, int) override {}
    void UpdateFromHandler() override;
};

}  // namespace zs
