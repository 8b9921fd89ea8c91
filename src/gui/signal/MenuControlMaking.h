#pragma once
// Small makers of the bound controls the signal settings' side menus are made of: each names the
// control, places it, binds it and writes its caption, so that a form reads as its list of controls.
#include <string>
#include <vector>

#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "program/ProgramState.h"

namespace zs::gui::menu {

template <class W>
W* Place(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

inline TApplEditorWidget* Editor(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                                 const std::string& label, int x, int y) {
    auto* e = Place(new TApplEditorWidget(parent, st.Env(), &st.Framework.Editors), name, x, y, 100, 45);
    e->SetMnemonics(mnemonic);
    e->ApplCompLabel()->SetText(label);
    return e;
}

template <class G>
G* Grid(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic, const std::string& label,
        const std::vector<std::string>& items, int columns, int x, int y, int w, int h) {
    auto* g = Place(new G(st.Env(), parent), name, x, y, w, h);
    g->SetItems(items);
    g->Control().SetColumns(columns);
    g->SetMnemonics(mnemonic);
    g->ApplCompLabel()->SetText(label);
    return g;
}

inline TApplRadioBtnsGridWidget* Radio(TProgramState& st, QWidget* parent, const char* name,
                                       const std::string& mnemonic, const std::string& label,
                                       const std::vector<std::string>& items, int columns, int x, int y, int w, int h) {
    return Grid<TApplRadioBtnsGridWidget>(st, parent, name, mnemonic, label, items, columns, x, y, w, h);
}

// A single button (on/off, source or command): its caption is on its face, it has no label.
template <class B>
B* Button(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
          const std::string& caption, int x, int y) {
    auto* b = Place(new B(st.Env(), parent), name, x, y, 100, 24);
    b->Control().SetCaption(caption);
    b->SetMnemonics(mnemonic);
    return b;
}

inline TApplLabelWidget* Label(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                               const std::string& label, int x, int y, int w = 100) {
    auto* l = Place(new TApplLabelWidget(st.Env(), parent), name, x, y, w, 24);
    l->SetMnemonics(mnemonic);
    l->ApplCompLabel()->SetText(label);
    return l;
}

}  // namespace zs::gui::menu
