#pragma once
// Small makers of the bound controls that side-menu forms place on their pages: each names the control,
// places it, binds it and sets its caption or label.
#include <string>
#include <vector>

#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "program/ProgramState.h"

namespace zs::gui {

// The caption label above a control (the kinds without one take none).
inline void SetControlLabel(TAppleStyleControlWidget* w, const std::string& label) {
    if (TMyBoundLabel* l = w->ApplCompLabel()) l->SetText(label);
}

template <class W>
W* PlaceControl(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

inline TApplEditorWidget* MenuEditor(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                                     const std::string& label, int x, int y) {
    auto* e = PlaceControl(new TApplEditorWidget(parent, st.Env(), &st.Framework.Editors), name, x, y, 100, 45);
    e->SetMnemonics(mnemonic);
    SetControlLabel(e, label);
    return e;
}

template <class G>
G* MenuGrid(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic, const std::string& label,
            const std::vector<std::string>& items, int columns, int x, int y, int w, int h) {
    auto* g = PlaceControl(new G(st.Env(), parent), name, x, y, w, h);
    g->SetItems(items);
    g->Control().SetColumns(columns);
    g->SetMnemonics(mnemonic);
    SetControlLabel(g, label);
    if (label.empty()) g->Control().SetLabelInvisible(true);
    return g;
}

// An on/off, command or passive button.
template <class B>
B* MenuButton(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
              const std::string& caption, int x, int y, int w = 103, int h = 24) {
    auto* b = PlaceControl(new B(st.Env(), parent), name, x, y, w, h);
    if (!mnemonic.empty()) b->SetMnemonics(mnemonic);
    b->SetCaption(caption);
    return b;
}

template <class L>
L* MenuList(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic, const std::string& label,
            int x, int y, int w = 103) {
    auto* l = PlaceControl(new L(parent, st.Env()), name, x, y, w, kDropDownDefaultHeight);
    l->SetMnemonics(mnemonic);
    SetControlLabel(l, label);
    return l;
}

// Binds a control again only when its mnemonic changes (a rebinding repaints and reports an update).
inline void Rebind(TAppleStyleControlWidget* w, const std::string& mnemonic) {
    if (w && w->Switcher().Mnemonics() != mnemonic) w->SetMnemonics(mnemonic);
}

}  // namespace zs::gui
