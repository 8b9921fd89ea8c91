#pragma once
// Small builders of the bound controls the settings side menus place: each names the control, places it,
// gives it its caption label and binds it (relative to its page's group unless the mnemonic begins with ":").
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "gui/framework/PlaceControl.h"
#include "program/ProgramState.h"

namespace zs::gui {

// The two columns of a page 230 pixels wide, and the width of one control.
inline constexpr int kSmCol1 = 8;
inline constexpr int kSmCol2 = 116;
inline constexpr int kSmWidth = 104;
inline constexpr int kSmFullWidth = 212;

inline TApplEditorWidget* SmEditor(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                                   const std::string& label, int x, int y) {
    auto* e = PlaceControl(new TApplEditorWidget(parent, st.Env(), &st.Framework.Editors), name, x, y, kSmWidth, 45);
    e->ApplCompLabel()->SetText(label);
    e->SetMnemonics(mnemonic);
    return e;
}

// The buttons of a grid and its place, filled by field name in declaration order; a field left out keeps
// the default written here.
struct TSmGridSpec {
    std::vector<std::string> Items{};
    int Columns = 1;
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
};

template <class G = TApplRadioBtnsGridWidget>
G* SmGrid(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic, const std::string& label,
          const TSmGridSpec& spec) {
    auto* g = PlaceControl(new G(st.Env(), parent), name, spec.X, spec.Y, spec.W, spec.H);
    g->SetItems(spec.Items);
    g->Control().SetColumns(spec.Columns);
    g->ApplCompLabel()->SetText(label);
    g->SetMnemonics(mnemonic);
    return g;
}

template <class B = TApplOnOffButtonWidget>
B* SmButton(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
            const std::string& caption, const std::string& label, int x, int y, int w = kSmWidth) {
    auto* b = PlaceControl(new B(st.Env(), parent), name, x, y, w, 24);
    b->Control().SetCaption(caption);
    // Buttons carry their caption on the face; only some kinds have a label above.
    if (b->ApplCompLabel()) b->ApplCompLabel()->SetText(label);
    b->SetMnemonics(mnemonic);
    return b;
}

inline TApplLabelWidget* SmLabel(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic,
                                 const std::string& label, int x, int y, int w = kSmWidth) {
    auto* l = PlaceControl(new TApplLabelWidget(st.Env(), parent), name, x, y, w, 24);
    if (l->ApplCompLabel()) l->ApplCompLabel()->SetText(label);
    l->SetMnemonics(mnemonic);
    return l;
}

// A push button bound to nothing that runs `click`.
inline TApplePassiveBtnWidget* SmPush(TProgramState& st, QWidget* parent, const char* name, const std::string& caption,
                                      int x, int y, std::function<void()> click, int w = kSmWidth) {
    auto* b = PlaceControl(new TApplePassiveBtnWidget(st.Env(), parent), name, x, y, w, 24);
    b->Control().SetCaption(caption);
    b->Control().OnClick = std::move(click);
    return b;
}

// The open forms of one side-menu kind, so that the hooks of the settings can reach them; a form adds
// itself when made and removes itself when freed.
template <class F>
class TLiveSideMenus {
public:
    static void Add(F* f) { List().push_back(f); }
    static void Remove(F* f) {
        auto& l = List();
        l.erase(std::remove(l.begin(), l.end(), f), l.end());
    }
    // Runs `what` on every open form of the program state `st` (over a copy: `what` may free forms).
    template <class Fn>
    static void ForEach(const TProgramState& st, Fn what) {
        for (F* f : std::vector<F*>(List()))
            if (&f->State() == &st) what(*f);
    }

private:
    static std::vector<F*>& List() {
        static std::vector<F*> forms;
        return forms;
    }
};

}  // namespace zs::gui
