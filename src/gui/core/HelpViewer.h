#pragma once
// The help viewer: the HTML pages under resources/Help/ shown by help context in a browser window with
// its contents (the headings and links of the main page), back and forward, and a search over the pages;
// and the main window's what's-this mode, in which a click asks for the help of the control under the mouse.
#include <QObject>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;
class QListWidget;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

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
    QTreeWidget* Contents() const { return FContents; }
    QLineEdit* SearchField() const { return FSearch; }
    QListWidget* SearchResults() const { return FResults; }
    QToolButton* BackButton() const { return FBack; }
    QToolButton* ForwardButton() const { return FForward; }
    QToolButton* ContentsButton() const { return FHome; }

    // Fills the contents from the main page: its title first, then each second-level heading with the
    // pages its links lead to, in their order.
    void SetMainPage(const QString& path);
    // Every page of the contents, the main page first.
    const std::vector<QUrl>& Pages() const { return FPages; }
    // Lists the pages that hold every word of the text (most hits first) and marks the words on the page
    // shown; an empty text clears the list and the marks. The number of pages found.
    int Search(const QString& text);
    void ShowPage(const QUrl& url);

private:
    void PageShown(const QUrl& url);
    void MarkSearchWords();

    QTextBrowser* FBrowser;
    QTreeWidget* FContents;
    QTabWidget* FTabs;
    QLineEdit* FSearch;
    QListWidget* FResults;
    QToolButton* FBack;
    QToolButton* FForward;
    QToolButton* FHome;
    QString FMainPage;
    std::vector<QUrl> FPages;
    QStringList FWords;  // of the last search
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
