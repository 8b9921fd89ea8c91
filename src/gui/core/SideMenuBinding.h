#pragma once
// What the display, measurement and save/recall side menus add to the control builders: a source or
// drop-down list, a caption label set on any kind, and a rebinding that only binds again on a change.
#include <string>

#include "gui/framework/DropDownListBoxWidget.h"
#include "gui/signal/SideMenuControls.h"

namespace zs::gui {

// The caption label above a control (the kinds without one take none).
inline void SetControlLabel(TAppleStyleControlWidget* w, const std::string& label) {
    if (TMyBoundLabel* l = w->ApplCompLabel()) l->SetText(label);
}

template <class L>
L* MenuList(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic, const std::string& label,
            int x, int y, int w = kSmWidth) {
    auto* l = PlaceControl(new L(parent, st.Env()), name, x, y, w, kDropDownDefaultHeight);
    SetControlLabel(l, label);
    l->SetMnemonics(mnemonic);
    return l;
}

// Binds a control again only when its mnemonic changes (a rebinding repaints and reports an update).
inline void Rebind(TAppleStyleControlWidget* w, const std::string& mnemonic) {
    if (w && w->Switcher().Mnemonics() != mnemonic) w->SetMnemonics(mnemonic);
}

}  // namespace zs::gui
