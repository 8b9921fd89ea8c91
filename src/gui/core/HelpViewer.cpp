#include "gui/core/HelpViewer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

#include "common/DialogService.h"
#include "core/HelpAndAbout.h"
#include "gui/core/QtText.h"
#include "program/ProgramState.h"

namespace zs::gui {

void SetHelpContext(QWidget* w, int context) {
    if (w) w->setProperty("helpContext", context);
}

int HelpContextOf(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property("helpContext");
        if (v.isValid() && v.toInt() != 0) return v.toInt();
    }
    return 0;
}

THelpViewer::THelpViewer(const QString& caption) {
    setObjectName("HelpViewer");
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FBrowser = new QTextBrowser(this);
    FBrowser->setObjectName("HelpBrowser");
    FBrowser->setOpenLinks(true);
    FBrowser->setOpenExternalLinks(true);
    layout->addWidget(FBrowser);
    resize(820, 640);
}

THelpService::THelpService(TProgramState& st) : FState(st) {}

THelpService::~THelpService() {
    SetWhatsThisMode(false);
    delete FViewer.data();
}

bool THelpService::ShowHtmlHelpTopic(int context) {
    const TStartupState& s = FState.Core.Startup;
    const std::string caption = s.ProductCaption.empty() ? std::string("Tavik IV") : s.ProductCaption;
    const THelpTarget target = ResolveHelpContext(s.HelpFileName, caption, context);
    if (!target.Error.empty()) {
        FState.Env().DialogService().ShowMessage(target.Error);
        return false;
    }
    if (!FViewer) FViewer = new THelpViewer(Q(caption + " Help"));
    FViewer->Browser()->setSource(QUrl::fromLocalFile(Q(target.Path)));
    FViewer->show();
    FViewer->raise();
    FViewer->activateWindow();
    return true;
}

void THelpService::SetWhatsThisMode(bool on) {
    if (on == FWhatsThis) return;
    FWhatsThis = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

bool THelpService::eventFilter(QObject* watched, QEvent* e) {
    if (!FWhatsThis) return false;
    switch (e->type()) {
        case QEvent::ShortcutOverride:
            return true;  // no shortcut runs either
        case QEvent::KeyPress:
            // A key only ends the mode.
            SetWhatsThisMode(false);
            return true;
        case QEvent::KeyRelease:
            return true;
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            const bool left = me->button() == Qt::LeftButton;
            const QPoint global = me->globalPosition().toPoint();
            SetWhatsThisMode(false);
            if (left) {
                QWidget* w = QApplication::widgetAt(global);
                if (!w) w = qobject_cast<QWidget*>(watched);
                const int context = HelpContextOf(w);
                if (context != 0) {
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                    const bool shown = ShowHtmlHelpTopic(context);
                    QApplication::restoreOverrideCursor();
                    (void)shown;
                }
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) SetWhatsThisMode(false);
            return false;
        default:
            return false;
    }
}

}  // namespace zs::gui
