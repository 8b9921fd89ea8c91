#pragma once
// A panel that contributes its group mnemonic to the controls inside it: setting a new group rebinds
// every one of them. Side menus stack alternative panels on one place and show one at a time. Mouse input
// beside its controls falls through the panel to what lies below it.
#include <QWidget>

#include <string>

#include "framework/controls/ApplSwitcher.h"
#include "gui/framework/MnemonicContainer.h"

namespace zs::gui {

class TMnemonicPanel : public QWidget, public IMnemonicContainer {
public:
    explicit TMnemonicPanel(QWidget* parent = nullptr);

    TMnemonicNodeKind MnemonicNodeKind() const override { return mnkMnemonicPanel; }
    std::string GroupMnemonicText() const override { return FGroup.Group(); }

    const std::string& GroupMnem() const { return FGroup.Group(); }
    void SetGroupMnem(const std::string& Value) { FGroup.SetGroup(Value, FDesigning); }
    // While designing a form a new group rebinds nothing.
    void SetDesigning(bool v) { FDesigning = v; }
    void ReRegisterAllSwithersAtnerChangeGroupMnemonic(QWidget* pnl = nullptr) {
        ReRegisterAllSwitchersBelow(pnl ? pnl : this);
    }

    // Takes the place (and the size when CopySize) of MP and hides itself.
    void SetMyPropertyAsMnemonicPanel(QWidget* MP, bool CopySize);
    void CopyPropertyFrom_SetFewProp(QWidget* cp) { SetMyPropertyAsMnemonicPanel(cp, false); }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void UpdateHitArea();

    TGroupMnemonicHolder FGroup{[this] { ReRegisterAllSwitchersBelow(this); }};
    bool FDesigning = false;
};

}  // namespace zs::gui
