/*
 * Builds a modal window that edits the label of one source at a time. The window keeps no label
 * data of its own: typed text goes straight to the program state, and a button click changes the
 * state and then has Rebind read it back into the panel, the edit box and the two buttons whose
 * access depends on the source. While it lives it lends the state two callbacks, one that swaps
 * the text field for an edit box and one that rebinds on a source change, and the destructor takes
 * them back.
 */
#include "gui/display/LabelsDialog.h"

#include <QLineEdit>
#include <QMouseEvent>

#include <functional>

#include "display/DisplaySettings.h"
#include "display/ScreenLabels.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/framework/PlaceControl.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

// Where the window was last closed in this run.
std::optional<QPoint>& LastPosition() {
    // Empty until a window has been closed, and kept only in memory, so a new run starts without
    // it.
    static std::optional<QPoint> p;
    return p;
}

}  // namespace

TfrmLabels::TfrmLabels(TProgramState& st, QWidget* owner) : QDialog(owner), FState(st) {
    setObjectName("frmLabels");
    setWindowTitle("Labels");
    setFixedSize(360, 300);
    TSettingsEnv& env = st.Env();
    auto* src = PlaceControl(new TSourceListBox(this, env), "srcLabelSource", 12, 24, 100, 24);
    src->SetMnemonics(":Label:Source");
    src->ApplCompLabel()->SetText("Source");
    FPanel = PlaceControl(new TMnemonicPanel(this), "pnlLabel", 0, 56, 360, 150);
    auto* view = PlaceControl(new TApplOnOffButtonWidget(env, FPanel), "ApplOnOffButton1", 12, 20, 103, 24);
    view->SetMnemonics("View");
    view->SetCaption("View Label");
    auto* pos = PlaceControl(new TApplRadioBtnsGridWidget(env, FPanel), "ApplRadioBtnsGrid1", 130, 20, 210, 24);
    pos->SetItems({"Left", "Center", "Right"});
    pos->Control().SetColumns(3);
    pos->SetMnemonics("HorPos");
    pos->ApplCompLabel()->SetText("Horizontal Position");
    FTextLabel = PlaceControl(new TApplLabelWidget(env, this), "lblLabelText", 12, 120, 220, 24);
    FTextLabel->SetMnemonics(":SHADOW:Label:Text");
    FTextLabel->ApplCompLabel()->SetText("Label Text");
    // The edit box takes the same place as the text label; ShowEditBox shows one of the two and
    // hides the other.
    FEdit = PlaceControl(new QLineEdit(this), "Edit1", 12, 120, 220, 24);
    FEdit->hide();
    // textEdited reports the user's typing but not setText, so the text that Rebind puts in does
    // not come back as an edit.
    connect(FEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!FRebinding) SetLabelText(FState, LabelSource(FState), t.toStdString());
    });
    auto* edit = PlaceControl(new TApplOnOffButtonWidget(env, this), "ApplOnOffButton4", 240, 120, 108, 24);
    edit->SetMnemonics(":SHADOW:Label:Edit");
    edit->SetCaption("Change Label Text");

    struct TBtn {
        const char* Name;
        const char* Caption;
        int X, Y;
        std::function<void()> Run;
    };
    TProgramState* p = &st;
    const TBtn buttons[] = {
        // The name it gives comes up selected in the edit box: what is typed next replaces it.
        {"pbAddLabel", "Add Label", 12, 160, [p] { EditLabelText(*p); }},
        {"pbDeleteLabel", "Delete Label", 124, 160, [p] { DeleteLabel(*p, LabelSource(*p)); }},
        {"pbViewAllLabels", "View All Labels", 12, 196, [p] { SetAllLabelsView(*p, true); }},
        {"pbHideAllLabels", "Hide All Labels", 124, 196, [p] { SetAllLabelsView(*p, false); }},
        {"pbLeftAll", "Left All", 12, 232, [p] { SetAllLabelsHorPos(*p, 0); }},
        {"pbCenterAll", "Center All ", 124, 232, [p] { SetAllLabelsHorPos(*p, 1); }},
        {"pbRightAll", "Right All", 236, 232, [p] { SetAllLabelsHorPos(*p, 2); }},
    };
    for (const TBtn& b : buttons) {
        auto* w = PlaceControl(new TApplePassiveBtnWidget(env, this), b.Name, b.X, b.Y, 108, 26);
        w->SetCaption(b.Caption);
        // OnClick outlives the local button table, so it needs its own copy of the function.
        // Rebind runs after the action, so the window shows the state the action left.
        auto run = b.Run;
        w->Control().OnClick = [this, run] {
            run();
            Rebind();
        };
    }
    auto* close = PlaceControl(new TApplePassiveBtnWidget(env, this), "ApplePassiveBtn3", 266, 266, 82, 26);
    close->SetCaption("Close");
    close->Control().SetModalResult(2);
    close->Control().SetCancel(true);

    TScreenLabels& l = st.Display.Labels;
    l.ShowEditBox = [this](bool on) {
        FEdit->setGeometry(FTextLabel->geometry());
        FEdit->setVisible(on);
        FTextLabel->setVisible(!on);
        if (on) {
            FEdit->setFocus();
            FEdit->selectAll();
        }
    };
    // The text field looks like one: a click into it opens it for typing.
    FTextLabel->installEventFilter(this);
    l.SourceChanged = [this] { Rebind(); };
    Rebind();
    // Edit mode may already be on when the window opens. This comes after Rebind so that the box
    // holds the label's text before selectAll selects it.
    if (l.Edit) l.ShowEditBox(l.Edit->GetValueForProgram());
}

// Both callbacks capture this window, so they must be gone from the longer-lived program state
// before it is destroyed.
TfrmLabels::~TfrmLabels() {
    TScreenLabels& l = FState.Display.Labels;
    l.ShowEditBox = nullptr;
    l.SourceChanged = nullptr;
}

// Only a left press on the text label is taken, and returning true keeps it from the label itself.
// Other events take the normal path.
bool TfrmLabels::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FTextLabel && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        EditLabelText(FState);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Searches the window's direct children only, so a control placed on the panel is not found; the
// result is null when no button has that name.
TApplePassiveBtnWidget* TfrmLabels::Button(const char* objectName) const {
    for (QObject* c : children())
        if (auto* b = dynamic_cast<TApplePassiveBtnWidget*>(c); b && b->objectName() == objectName) return b;
    return nullptr;
}

void TfrmLabels::Rebind() {
    FRebinding = true;
    const int s = LabelSource(FState);
    FPanel->SetGroupMnem(":Label:" + DisplaySourceMnemonic(s));
    const QString text = QString::fromStdString(LabelText(FState, s));
    // setText would move the cursor to the end and drop the selection, so an equal text is left
    // alone.
    if (FEdit->text() != text) FEdit->setText(text);
    if (TApplePassiveBtnWidget* b = Button("pbAddLabel")) b->setEnabled(AddLabelEnabled(FState, s));
    if (TApplePassiveBtnWidget* b = Button("pbDeleteLabel")) b->setEnabled(DeleteLabelEnabled(FState, s));
    FRebinding = false;
}

// Accepting, rejecting and closing a dialog all end here, so the position is noted however the
// window goes away.
void TfrmLabels::done(int r) {
    LastPosition() = pos();
    QDialog::done(r);
}

// exec blocks until the window closes, and only then is the form destroyed. On the first showing,
// an owner at (50, 40) puts it at (150, 340); without an owner the window system chooses the
// place.
void ShowLabelsWindow(QWidget* owner, TProgramState& st) {
    TfrmLabels form(st, owner);
    if (LastPosition())
        form.move(*LastPosition());
    else if (owner)
        form.move(owner->geometry().topLeft() + QPoint(100, 300));
    form.exec();
}

}  // namespace zs::gui
