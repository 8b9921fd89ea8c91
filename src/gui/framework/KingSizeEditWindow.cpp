/*
 * Carries a value editor in a small floating window that the display opens and frees through two
 * hooks. The holder makes the window on the first show and reuses it until it is freed. The shared
 * CurrentKingSizeEditor pointer is set after each show and cleared when the window hides or dies.
 */
#include "gui/framework/KingSizeEditWindow.h"

#include "gui/framework/ApplEditorWidget.h"

namespace zs::gui {

TApplKingSizeEditorWidget* MakeKingSizeEditor(TProgramState& st, QWidget* parent) {
    auto* editor = new TApplKingSizeEditorWidget(parent, st.Env(), &st.Framework.Editors);
    editor->setObjectName("edKingSizeEditor_FloatComp");
    QFont f("Arial");
    f.setBold(true);
    f.setPixelSize(13);
    editor->setFont(f);
    return editor;
}

TfrmKingSizeEdit::TfrmKingSizeEdit(TProgramState& st, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FSt(st) {
    setObjectName("frmKingSizeEdit");
    // Showing the window must not take the activation from the one being worked in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    FEditor = MakeKingSizeEditor(st, this);
    FEditor->Logic().SetLabelInvisible(true);
    const int h = FEditor->Kind().DefaultHeight();
    FEditor->setGeometry(0, 0, 200, h);
    setFixedSize(200, h);
}

TfrmKingSizeEdit::~TfrmKingSizeEdit() { Forget(); }

// Clears the pointer only if it is this window's own editor. A freed window may be destroyed after
// its successor is shown, and must not wipe the successor's entry.
void TfrmKingSizeEdit::Forget() {
    TEditorShared& ed = FSt.Framework.Editors;
    if (ed.CurrentKingSizeEditor == &FEditor->Editor()) ed.CurrentKingSizeEditor = nullptr;
}

void TfrmKingSizeEdit::hideEvent(QHideEvent* e) {
    Forget();
    QWidget::hideEvent(e);
}

TKingSizeEditWindowHolder::TKingSizeEditWindowHolder(TProgramState& st) : FSt(st) {
    st.Display.Hooks.ShowFloatingBigEditor = [this](const std::string& label, int left, int top,
                                                    const std::string& mnemonic) { Show(label, left, top, mnemonic); };
    st.Display.Hooks.FreeFloatingBigEditor = [this] { Free(); };
}

// The hooks capture this holder, so they go first. Windows still waiting for deletion are deleted
// directly, as the event loop may not run again; those already gone read as null.
TKingSizeEditWindowHolder::~TKingSizeEditWindowHolder() {
    FSt.Display.Hooks.ShowFloatingBigEditor = nullptr;
    FSt.Display.Hooks.FreeFloatingBigEditor = nullptr;
    FWindow.reset();
    for (const QPointer<TfrmKingSizeEdit>& w : FFreed) delete w.data();
}

void TKingSizeEditWindowHolder::Show(const std::string& label, int left, int top, const std::string& fullMnemonic) {
    if (!FWindow) FWindow = std::make_unique<TfrmKingSizeEdit>(FSt);
    TfrmKingSizeEdit& w = *FWindow;
    w.setWindowTitle(QString::fromStdString(label));
    // Directly on its window and named "...FloatComp": the editor binds to the full mnemonic as it is.
    w.Editor()->SetMnemonics(fullMnemonic);
    w.move(left, top);
    w.show();
    FSt.Framework.Editors.CurrentKingSizeEditor = &w.Editor()->Editor();
}

void TKingSizeEditWindowHolder::Free() {
    if (!FWindow) return;
    // The display may free the window from inside an event of its own editor (a focus handed back):
    // hide it now, delete it once that event is over.
    TfrmKingSizeEdit* w = FWindow.release();
    w->hide();
    w->deleteLater();
    std::erase_if(FFreed, [](const QPointer<TfrmKingSizeEdit>& p) { return p.isNull(); });
    FFreed.emplace_back(w);
}

}  // namespace zs::gui
