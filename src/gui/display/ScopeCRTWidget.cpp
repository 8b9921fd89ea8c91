/*
 * Keeps the child widgets of the screen panel in step with the panel object. The constructor hooks
 * the panel's rebuild callback to SyncScreens, which matches widgets to screens by pointer,
 * deletes those left over and creates those that are needed. A resize travels the other way, from
 * the window into the panel. The panel has to outlive the widget, because the destructor still
 * writes to it.
 */
#include "gui/display/ScopeCRTWidget.h"

#include <QResizeEvent>

#include "display/ScopeCRT.h"
#include "gui/display/MemoBarWidget.h"
#include "gui/display/ScreenWidget.h"

namespace zs {

TScopeCRTWidget::TScopeCRTWidget(TScopeCRT& panel, QWidget* parent) : QWidget(parent), FPanel(panel) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(true);
    FPanel.OnScreensRebuilt = [this] { SyncScreens(); };
    for (int i = 0; i < 2; ++i) FMemoBars[i] = new TMemoBarWidget(FPanel.MemoBar(i), this);
    SyncScreens();
}

TScopeCRTWidget::~TScopeCRTWidget() { FPanel.OnScreensRebuilt = nullptr; }

void TScopeCRTWidget::SyncScreens() {
    std::vector<TScreenWidget*> kept;
    for (TScreenWidget* w : FScreens) {
        bool alive = false;
        // A widget whose screen was destroyed holds null; the null test keeps it from matching an
        // empty slot of the panel, so it is deleted below.
        for (int n = 1; n <= 4; ++n) alive = alive || (w->Screen() && w->Screen() == FPanel.Screen(n));
        if (alive) {
            w->FollowScreen();
            kept.push_back(w);
        } else {
            delete w;
        }
    }
    FScreens = std::move(kept);
    for (int i = 0; i < 2; ++i) {
        if (!FMemoBars[i]) continue;
        const TRecordBarPlacement b = FPanel.RecordBar(i);
        FMemoBars[i]->setGeometry(b.Left, b.Top, b.Width, b.Height);
        FMemoBars[i]->setVisible(b.Visible && b.Width > 0);
    }
    for (int n = 1; n <= 4; ++n) {
        TSignalScreen* s = FPanel.Screen(n);
        if (!s) continue;
        bool has = false;
        for (TScreenWidget* w : FScreens) has = has || w->Screen() == s;
        if (has) continue;
        auto* w = new TScreenWidget(s, this);
        w->show();
        // A screen made anew lies under what is laid over the screens (the hints), as the ones kept do.
        w->lower();
        FScreens.push_back(w);
    }
}

void TScopeCRTWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Heights of 100 or less are not passed on, so such a resize leaves the panel's size as it
    // was.
    if (e->size().height() > 100) FPanel.SetSizeAndPosition(x(), y(), e->size().width(), e->size().height());
}

}  // namespace zs
