/*
 * Connects the list logic to a bound control: a press sets the pressed look and calls DropDown,
 * and a refresh reads the setting into FList before the base class updates. FList keeps its own
 * pointer to the setting, so binding and refreshing both hand it MyHandler() before asking it
 * anything. FList returns faults as text, which are reported from here.
 */
#include "framework/controls/DropDownListBox.h"

namespace zs {

TCustomDropDownListBox::TCustomDropDownListBox(TSettingsEnv& env, IControlHost& host, TDropDownKind kind)
    : TAppleStyleControlAbstract(env, host, true), FList(kind) {
    FList.Repaint = [this] { Host().HostRepaint(); };
}

std::string TCustomDropDownListBox::KindName() const {
    switch (FList.Kind()) {
        case ddkRadio: return "TDropDownListBox";
        case ddkSource: return "TSourceListBox";
        default: return "TFlyListBox";
    }
}

int TCustomDropDownListBox::ButtonIndexAt(int X, int Y) { return DropDownButtonIndexAt(FW, FH, X, Y); }

void TCustomDropDownListBox::PressButton(int, int, int) {
    // The pressed look is set and its repaint requested before DropDown runs, since the callback
    // may change the stage again.
    FStage = isDownAfterUp;
    Host().HostRepaint();
    if (DropDown) DropDown();
}

void TCustomDropDownListBox::ReleaseButton(int) {
    FStage = isUp;
    Host().HostRepaint();
}

void TCustomDropDownListBox::AfterRegistration() {
    FList.SetHandler(MyHandler());
    const std::string fault = FList.AfterRegistrationFault(Host().HostName());
    if (!fault.empty()) ReportBindingFault(fault);
}

void TCustomDropDownListBox::UpdateFromHandler() {
    FList.SetHandler(MyHandler());
    // Unbound: the binding already reported why; the look stays.
    if (!MyHandler()) return;
    if (!FList.UpdateFromHandler()) {
        // A setting of the wrong kind: a binding fault, and the previous look stays.
        ReportBindingFault(FList.WrongKindFault());
        return;
    }
    UpdateColorsFromHandler();
    TAppleStyleControlAbstract::UpdateFromHandler();
}

void TCustomDropDownListBox::UpdateColorsFromHandler() {
    TAppleStyleControlAbstract::UpdateColorsFromHandler();
    // Once unbound, FList must forget the setting too, or a later selection or colour query would
    // still go to it.
    if (!MyHandler()) FList.SetHandler(nullptr);
}

}  // namespace zs
