#pragma once
// The help viewer: the HTML pages under resources/Help/ shown by help context in a browser window, and
// the main window's what's-this mode, in which a click asks for the help of the control under the mouse.
#include <QObject>
#include <QPointer>
#include <QTextBrowser>
#include <QWidget>
#include <functional>

namespace zs {
struct TProgramState;
}

namespace zs::gui {

// A widget's help context, found up its parent chain (0 for none).
void SetHelpContext(QWidget* w, int context);
int HelpContextOf(const QWidget* w);

class THelpViewer : public QWidget {
public:
    explicit THelpViewer(const QString& caption);
    QTextBrowser* Browser() const { return FBrowser; }

private:
    QTextBrowser* FBrowser;
};

class THelpService : public QObject {
public:
    explicit THelpService(TProgramState& st);
    ~THelpService() override;
    // Shows the page of a context (-5555: the default topic); false with the error shown when it can't.
    bool ShowHtmlHelpTopic(int context);
    THelpViewer* Viewer() const { return FViewer.data(); }

    // The what's-this mode of the main window.
    void SetWhatsThisMode(bool on);
    bool WhatsThisMode() const { return FWhatsThis; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TProgramState& FState;
    QPointer<THelpViewer> FViewer;
    bool FWhatsThis = false;
};

}  // namespace zs::gui
