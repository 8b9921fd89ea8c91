#include "gui/framework/MnemonicPanel.h"

namespace zs::gui {

TMnemonicPanel::TMnemonicPanel(QWidget* parent) : QWidget(parent) {
    // No bevels and no background of its own: the parent shows through.
    setAutoFillBackground(false);
}

void TMnemonicPanel::SetMyPropertyAsMnemonicPanel(QWidget* MP, bool CopySize) {
    if (!MP) return;
    setParent(MP->parentWidget());
    move(MP->pos());
    if (CopySize) resize(MP->size());
    hide();
}

}  // namespace zs::gui
