#pragma once
// Small builders of the bound controls the settings side menus place: each names the control, places it,
// gives it its caption label and binds it (relative to its page's group unless the mnemonic begins with ":").
#include <functional>
#include <string>
#include <vector>

#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "program/ProgramState.h"

namespace zs::gui {

// The two columns of a page 230 pixels wide, and the width of one control.
inline constexpr int kSmCol1 = 8;
inline constexpr int kSmCol2 = 116;
inline constexpr int kSmWidth = 104;
inline constexpr int kSmFullWidth = 212;

template <class W>
W* SmPut(W* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

inline TApplEditorWidget* SmEditor(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                                   const std::string& label, int x, int y) {
    auto* e = SmPut(new TApplEditorWidget(parent, st.Env(), &st.Framework.Editors), name, x, y, kSmWidth, 45);
    e->ApplCompLabel()->SetText(label);
    e->SetMnemonics(mnemonic);
    return e;
}

template <class G = TApplRadioBtnsGridWidget>
G* SmGrid(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic, const std::string& label,
          const std::vector<std::string>& items, int columns, int x, int y, int w, int h) {
    auto* g = SmPut(new G(st.Env(), parent), name, x, y, w, h);
    g->SetItems(items);
    g->Control().SetColumns(columns);
    g->ApplCompLabel()->SetText(label);
    g->SetMnemonics(mnemonic);
    return g;
}

template <class B = TApplOnOffButtonWidget>
B* SmButton(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
            const std::string& caption, const std::string& label, int x, int y, int w = kSmWidth) {
    auto* b = SmPut(new B(st.Env(), parent), name, x, y, w, 24);
    b->Control().SetCaption(caption);
    // Buttons carry their caption on the face; only some kinds have a label above.
    if (b->ApplCompLabel()) b->ApplCompLabel()->SetText(label);
    b->SetMnemonics(mnemonic);
    return b;
}

inline TApplLabelWidget* SmLabel(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                                 const std::string& label, int x, int y, int w = kSmWidth) {
    auto* l = SmPut(new TApplLabelWidget(st.Env(), parent), name, x, y, w, 24);
    if (l->ApplCompLabel()) l->ApplCompLabel()->SetText(label);
    l->SetMnemonics(mnemonic);
    return l;
}

// A push button bound to nothing that runs `click`.
inline TApplePassiveBtnWidget* SmPush(TProgramState& st, QWidget* parent, const char* name, const std::string& caption,
                                      int x, int y, std::function<void()> click, int w = kSmWidth) {
    auto* b = SmPut(new TApplePassiveBtnWidget(st.Env(), parent), name, x, y, w, 24);
    b->Control().SetCaption(caption);
    b->Control().OnClick = std::move(click);
    return b;
}

}  // namespace zs::gui
