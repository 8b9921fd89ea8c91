#pragma once
// The drop-down list boxes as bound controls: the styled-control base binds them to a one-of-n setting,
// a signal-source setting or a setting whose items change at run time; the item and row rules are
// TDropDownListLogic. A press anywhere drops the list, which the widget shows.
#include <functional>
#include <string>

#include "framework/controls/AppleStyleControl.h"
#include "framework/controls/DropDownListLogic.h"

namespace zs {

class TCustomDropDownListBox : public TAppleStyleControlAbstract {
public:
    TCustomDropDownListBox(TSettingsEnv& env, IControlHost& host, TDropDownKind kind);

    std::string KindName() const override;
    int ButtonIndexAt(int X, int Y) override;
    void PressButton(int Index, int X, int Y) override;
    void ReleaseButton(int Index) override;
    void AfterRegistration() override;
    void UpdateFromHandler() override;
    void UpdateColorsFromHandler() override;

    TDropDownListLogic& List() { return FList; }
    const TDropDownListLogic& List() const { return FList; }
    void SetSize(int w, int h) { FW = w, FH = h; }
    TImageState Stage() const { return FStage; }
    // Drops the list (the widget's); empty: nothing is dropped.
    std::function<void()> DropDown;

private:
    TDropDownListLogic FList;
    TImageState FStage = isUp;
    int FW = 103, FH = kDropDownDefaultHeight;
};

}  // namespace zs
