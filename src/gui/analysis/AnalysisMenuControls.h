#pragma once
// Placing the bound controls of the analysis side menus: a control named and placed on its panel, an
// editor with its label, a grid of items, an on/off button with its caption.
#include <string>
#include <vector>

#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/PlaceControl.h"
#include "program/ProgramState.h"

namespace zs::gui::menu {

inline TApplEditorWidget* Editor(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                                 const std::string& label, int x, int y) {
    auto* e = PlaceControl(new TApplEditorWidget(parent, st.Env(), &st.Framework.Editors), name, x, y, 100, 45);
    e->SetMnemonics(mnemonic);
    e->ApplCompLabel()->SetText(label);
    return e;
}

// A grid of `columns` columns, one row of 24 pixels per `columns` items.
template <class G>
G* Grid(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic, const std::string& label,
        std::vector<std::string> items, int columns, int x, int y, int w) {
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    auto* g = PlaceControl(new G(st.Env(), parent), name, x, y, w, 24 * rows);
    g->SetItems(items);
    g->Control().SetColumns(columns);
    g->SetMnemonics(mnemonic);
    g->ApplCompLabel()->SetText(label);
    return g;
}

inline TApplOnOffButtonWidget* OnOff(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                                     const std::string& caption, int x, int y) {
    auto* b = PlaceControl(new TApplOnOffButtonWidget(st.Env(), parent), name, x, y, 100, 24);
    b->SetMnemonics(mnemonic);
    b->SetCaption(caption);
    return b;
}

}  // namespace zs::gui::menu
