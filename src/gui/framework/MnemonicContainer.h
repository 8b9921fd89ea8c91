#pragma once
// How a Qt container takes part in the full mnemonics of the controls inside it. A widget that
// implements this interface contributes its group (mnemonic panels, menu panels) or ends the chain
// (horizontal scroll panels); any other widget that is not a window is a plain panel and adds nothing;
// a window is a form and ends the chain.
#include <QWidget>

#include <string>
#include <vector>

#include "framework/controls/ApplSwitcher.h"

namespace zs::gui {

class IMnemonicContainer {
public:
    virtual ~IMnemonicContainer() = default;
    virtual TMnemonicNodeKind MnemonicNodeKind() const = 0;
    virtual std::string GroupMnemonicText() const { return {}; }
};

// The containers around `w`, its parent first, up to and including its window.
std::vector<TMnemonicStep> MnemonicAncestorsOf(const QWidget* w);

// Rebinds every bound control below `panel`, in child order; other containers are walked recursively.
void ReRegisterAllSwitchersBelow(QWidget* panel);

// The bound-control logic of a widget, or nullptr for a widget that is no bound control.
class ISwitcherWidget {
public:
    virtual ~ISwitcherWidget() = default;
    virtual TAppl_Switcher& Switcher() = 0;
};

}  // namespace zs::gui
