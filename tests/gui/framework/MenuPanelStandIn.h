#pragma once
// A side-menu panel as far as binding goes: it gives its group and ends the chain, so the controls of a
// test bind as they do on a side menu.
#include <QWidget>

#include <string>
#include <utility>

#include "gui/framework/MnemonicContainer.h"

namespace zs::test {

class TMenuPanelStandIn : public QWidget, public gui::IMnemonicContainer {
public:
    TMenuPanelStandIn(QWidget* parent, std::string group) : QWidget(parent), FGroup(std::move(group)) {}
    TMnemonicNodeKind MnemonicNodeKind() const override { return mnkMenuPanel; }
    std::string GroupMnemonicText() const override { return FGroup; }

private:
    std::string FGroup;
};

}  // namespace zs::test
