/*
 * Walks the widget tree both ways: up to describe a widget's ancestors, down to make switchers
 * register again.
 */
#include "gui/framework/MnemonicContainer.h"

namespace zs::gui {

// Nearest parent first; the first mnkOther step is included and ends the chain. A null widget
// gives an empty chain.
std::vector<TMnemonicStep> MnemonicAncestorsOf(const QWidget* w) {
    std::vector<TMnemonicStep> chain;
    for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        TMnemonicStep step;
        step.Name = p->objectName().toStdString();
        if (const auto* c = dynamic_cast<const IMnemonicContainer*>(p)) {
            step.Kind = c->MnemonicNodeKind();
            step.Group = c->GroupMnemonicText();
        } else {
            step.Kind = p->isWindow() ? mnkOther : mnkPanel;
        }
        chain.push_back(std::move(step));
        if (chain.back().Kind == mnkOther) break;
    }
    return chain;
}

// Nested windows are skipped, and the search does not go below a switcher.
void ReRegisterAllSwitchersBelow(QWidget* panel) {
    if (!panel) return;
    for (QObject* o : panel->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        if (auto* s = dynamic_cast<ISwitcherWidget*>(w))
            s->Switcher().ReRegisterMeIfChangeMnemonic(false);
        else
            ReRegisterAllSwitchersBelow(w);
    }
}

}  // namespace zs::gui
