/*
 * Keeps one read-only text listing per program state and decides when its text is made again. A
 * static map leads from a program state to its window: ShowBranchInfo fills it, and the other
 * functions find the window through it. RefreshBranchInfo lists at once, while
 * InvalidateBranchInfo only starts a timer, whose tick lists the adjustment channel current at
 * that moment.
 */
#include "gui/calibration/BranchInfoWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>

#include <map>

#include "calibration/AdjustmentMenuLogic.h"
#include "calibration/AdjustmentTree.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/PlaceControl.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

// The guarded pointers turn null when Qt deletes a window together with its owner, so a lookup
// then gives nullptr instead of a dangling pointer.
std::map<const TProgramState*, QPointer<TBranchInfoForm>>& Windows() {
    static std::map<const TProgramState*, QPointer<TBranchInfoForm>> windows;
    return windows;
}

}  // namespace

TBranchInfoForm::TBranchInfoForm(TProgramState& st, QWidget* owner) : QWidget(owner, Qt::Tool), FState(st) {
    setObjectName("BranchInfoForm");
    setWindowTitle(kBranchInfoCaption);
    resize(470, 650);
    Memo1 = PlaceControl(new QPlainTextEdit(this), "Memo1", 0, 0, 470, 580);
    Memo1->setReadOnly(true);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FChannelSelector = PlaceControl(new TApplRadioBtnsGridWidget(st.Env(), this), "rgChannel", 8, 606, 300, 24);
    FChannelSelector->SetItems({"Ch1", "Ch2", "Ch3", "Ch4"});
    FChannelSelector->Control().SetColumns(4);
    FChannelSelector->ApplCompLabel()->SetText("Channel");
    FChannelSelector->SetMnemonics(":SHADOW:Flash:Vertical:Channel");
    FClose = PlaceControl(new TApplePassiveBtnWidget(st.Env(), this), "btnClose", 370, 606, 90, 24);
    FClose->Control().SetCaption("Close");
    FClose->Control().OnClick = [this] { close(); };
    Timer1.setInterval(330);
    Timer1.setSingleShot(false);
    // Stopping first makes the repeating timer fire once per start. A new start() while it runs
    // begins the 330 ms again: changes at 0, 200 and 400 ms give one listing at about 730 ms.
    connect(&Timer1, &QTimer::timeout, this, [this] {
        Timer1.stop();
        List(GetAdjustmentChannel(FState));
    });
}

TBranchInfoForm::~TBranchInfoForm() {
    auto& w = Windows();
    const auto it = w.find(&FState);
    // Only the window's own entry or a dead one is removed; an entry that already points to
    // another window stays.
    if (it != w.end() && (it->second == this || it->second.isNull())) w.erase(it);
}

void TBranchInfoForm::List(int channel) {
    FChannel = channel;
    Memo1->setPlainText(QString::fromStdString(BranchInfoText(FState, channel)));
}

void TBranchInfoForm::paintEvent(QPaintEvent* e) {
    if (windowTitle() != kBranchInfoCaption) setWindowTitle(kBranchInfoCaption);
    QWidget::paintEvent(e);
}

TBranchInfoForm* BranchInfoForm(const TProgramState& st) {
    const auto it = Windows().find(&st);
    return it == Windows().end() ? nullptr : it->second.data();
}

// The owner counts only when the window is made. Closing merely hides the window, so a later call
// finds the same one and shows it again.
void ShowBranchInfo(TProgramState& st, QWidget* owner, int channel) {
    TBranchInfoForm* f = BranchInfoForm(st);
    if (!f) {
        f = new TBranchInfoForm(st, owner);
        Windows()[&st] = f;
    }
    f->List(channel);
    f->show();
    f->raise();
}

void RefreshBranchInfo(TProgramState& st, int channel) {
    if (TBranchInfoForm* f = BranchInfoForm(st); f && f->isVisible()) f->List(channel);
}

void InvalidateBranchInfo(TProgramState& st) {
    if (TBranchInfoForm* f = BranchInfoForm(st); f && f->isVisible()) f->RefreshTimer().start();
}

void ForgetBranchInfo(TProgramState& st) {
    // The destructor already erases the entry; the erase below covers an entry whose window Qt has
    // deleted, and does nothing when there is none.
    if (TBranchInfoForm* f = BranchInfoForm(st)) delete f;
    Windows().erase(&st);
}

}  // namespace zs::gui
