/*
 * Shows HTML help pages in a window with a contents tree and a word search, and opens the page
 * that belongs to a clicked widget. The contents tree and the page list are both built from the
 * links of the main page, and the search goes through that same list. Each page change ends in
 * PageShown, which moves the tree to the page and colours the current search words. The service
 * part turns a context number into a page, creates the viewer when it is first needed, and runs
 * the "what's this" mode through an event filter on the whole application.
 */
#include "gui/core/HelpViewer.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "common/DialogService.h"
#include "common/RegularFile.h"
#include "core/HelpAndAbout.h"
#include "gui/core/QtText.h"
#include "program/ProgramState.h"

namespace zs::gui {

// The number is kept as a dynamic property, so any widget can carry one without a class of its
// own.
void SetHelpContext(QWidget* w, int context) {
    if (w) w->setProperty("helpContext", context);
}

// Climbs from the widget through its parents to the first number that is not 0. A button without a
// number, in a group box set to 0, in a dialog set to 120, gives 120. The climb does not stop at a
// window: a dialog without a number takes that of its owner.
int HelpContextOf(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property("helpContext");
        if (v.isValid() && v.toInt() != 0) return v.toInt();
    }
    return 0;
}

namespace {

// A page that cannot be read comes back empty, so it adds no links to the contents and no hits to
// a search. The bytes are taken as UTF-8.
QString ReadPage(const QUrl& url) {
    std::string bytes;
    if (!ReadWholeFile(url.toLocalFile().toStdString(), bytes)) return {};
    return QString::fromStdString(bytes);
}

// The page a URL shows, in one form whatever way it was reached ("a/../b.html" and "b.html" alike).
QUrl WithoutFragment(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments); }

// Tree items and result items both keep their page's URL under this role.
constexpr int kUrlRole = Qt::UserRole;

}  // namespace

THelpViewer::THelpViewer(const QString& caption) {
    setObjectName("HelpViewer");
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* bar = new QHBoxLayout;
    auto tool = [this, bar](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->addWidget(b);
        return b;
    };
    FBack = tool("HelpBack", "Back", QStyle::SP_ArrowBack);
    FForward = tool("HelpForward", "Forward", QStyle::SP_ArrowForward);
    FHome = tool("HelpHome", "Contents", QStyle::SP_DirHomeIcon);
    bar->addStretch(1);
    FSearch = new QLineEdit(this);
    FSearch->setObjectName("HelpSearch");
    FSearch->setPlaceholderText("Search the help (Ctrl+F)");
    FSearch->setClearButtonEnabled(true);
    FSearch->setMinimumWidth(260);
    bar->addWidget(FSearch);
    layout->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    FTabs = new QTabWidget(split);
    FContents = new QTreeWidget(FTabs);
    FContents->setObjectName("HelpContents");
    FContents->setHeaderHidden(true);
    FTabs->addTab(FContents, "Contents");
    FResults = new QListWidget(FTabs);
    FResults->setObjectName("HelpResults");
    FTabs->addTab(FResults, "Search");
    FBrowser = new QTextBrowser(split);
    FBrowser->setObjectName("HelpBrowser");
    // The browser follows a clicked link by itself, without ShowPage. The sourceChanged connection
    // below is what keeps the tree and the marks in step in that case.
    FBrowser->setOpenLinks(true);
    FBrowser->setOpenExternalLinks(true);
    split->addWidget(FTabs);
    split->addWidget(FBrowser);
    split->setStretchFactor(1, 1);
    // The two widths add up to the 1060 pixels the window is given at the end; the stretch factor
    // above lets the page take the extra width when the window grows.
    split->setSizes({270, 790});
    layout->addWidget(split, 1);

    FBack->setEnabled(false);
    FForward->setEnabled(false);
    connect(FBack, &QToolButton::clicked, FBrowser, &QTextBrowser::backward);
    connect(FForward, &QToolButton::clicked, FBrowser, &QTextBrowser::forward);
    connect(FHome, &QToolButton::clicked, this, [this] {
        if (!FMainPage.isEmpty()) ShowPage(QUrl::fromLocalFile(FMainPage));
    });
    connect(FBrowser, &QTextBrowser::backwardAvailable, FBack, &QToolButton::setEnabled);
    connect(FBrowser, &QTextBrowser::forwardAvailable, FForward, &QToolButton::setEnabled);
    connect(FBrowser, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) { PageShown(url); });
    auto open = [this](QTreeWidgetItem* item) {
        // Group headings carry no URL, so a click on one gives an invalid QUrl and does nothing.
        const QUrl url = item ? item->data(0, kUrlRole).toUrl() : QUrl();
        if (url.isValid()) ShowPage(url);
    };
    connect(FContents, &QTreeWidget::itemClicked, this, open);
    // One gesture can raise both signals. The second call then finds the page already shown and
    // only marks the words again.
    connect(FContents, &QTreeWidget::itemActivated, this, open);
    auto openResult = [this](QListWidgetItem* item) {
        if (item) ShowPage(item->data(kUrlRole).toUrl());
    };
    connect(FResults, &QListWidget::itemClicked, this, openResult);
    connect(FResults, &QListWidget::itemActivated, this, openResult);
    connect(FSearch, &QLineEdit::returnPressed, this, [this] { Search(FSearch->text()); });
    // Typing does not search; only Return does. Emptying the field, by hand or with its clear
    // button, runs an empty search, which removes the results and the marks.
    connect(FSearch, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.trimmed().isEmpty()) Search({});
    });

    auto* back = new QAction(this);
    back->setShortcut(QKeySequence::Back);
    connect(back, &QAction::triggered, FBrowser, &QTextBrowser::backward);
    auto* forward = new QAction(this);
    forward->setShortcut(QKeySequence::Forward);
    connect(forward, &QAction::triggered, FBrowser, &QTextBrowser::forward);
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        FSearch->setFocus();
        FSearch->selectAll();
    });
    // A QAction's shortcut works only once the action is added to a widget; being a child of the
    // window is not enough.
    addActions({back, forward, find});
    resize(1060, 700);
}

// Rebuilds the contents tree and FPages together, so that each listed page has a tree item; Search
// takes its titles from there. The same path again changes nothing, and the file is not read a
// second time.
void THelpViewer::SetMainPage(const QString& path) {
    if (path == FMainPage) return;
    FMainPage = path;
    FContents->clear();
    FPages.clear();
    const QUrl main = WithoutFragment(QUrl::fromLocalFile(path));
    QTextDocument doc;
    doc.setHtml(ReadPage(main));
    QString title = doc.metaInformation(QTextDocument::DocumentTitle);
    auto* top = new QTreeWidgetItem(FContents, {title.isEmpty() ? QFileInfo(path).completeBaseName() : title});
    top->setData(0, kUrlRole, main);
    FPages.push_back(main);

    // The links of the main page, under the second-level heading before them; a link's text may come
    // in several pieces (a name in a code font, say).
    QTreeWidgetItem* group = nullptr;
    QString groupTitle;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().headingLevel() == 2) {
            groupTitle = b.text().trimmed();
            group = nullptr;
            continue;
        }
        QString href, text;
        // Files the link gathered so far, if there is one. It empties href before the checks, so a
        // rejected link is dropped and a second call does nothing.
        auto flush = [&] {
            if (href.isEmpty()) return;
            // Links are resolved against the main page: "topics/a.html#x" seen from
            // "/help/index.html" becomes "/help/topics/a.html". Without the fragment, links to
            // several places of one page count as the same page.
            const QUrl url = WithoutFragment(main.resolved(QUrl(href)));
            href.clear();
            if (!url.isLocalFile() || !url.path().endsWith(".html") || url == main) return;
            // A page linked more than once appears only under the heading where it came first.
            if (std::find(FPages.begin(), FPages.end(), url) != FPages.end()) return;
            if (!group) {
                group = new QTreeWidgetItem(FContents, {groupTitle.isEmpty() ? QString("Pages") : groupTitle});
                group->setFlags(Qt::ItemIsEnabled);
                group->setExpanded(true);
            }
            auto* item = new QTreeWidgetItem(group, {text.simplified()});
            item->setData(0, kUrlRole, url);
            FPages.push_back(url);
        };
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QString h = f.isValid() && f.charFormat().isAnchor() ? f.charFormat().anchorHref() : QString();
            // A change of target ends the link before it. For the pieces "See ", "the " and "Run"
            // (both linking to a.html) and ".", the text grows to "the Run" and is filed when "."
            // arrives with an empty target.
            if (h != href) {
                flush();
                href = h;
                text.clear();
            }
            if (!h.isEmpty()) text += f.text();
        }
        // A link that ends its paragraph has no piece after it to trigger the filing.
        flush();
    }
    FContents->expandAll();
}

void THelpViewer::ShowPage(const QUrl& url) {
    // A URL with a fragment goes on to setSource even when its page is open, since the browser
    // still has to scroll to that place.
    if (WithoutFragment(FBrowser->source()) == WithoutFragment(url) && !url.hasFragment()) {
        PageShown(url);  // shown already: the marks of a new search still go on
        return;
    }
    FBrowser->setSource(url);
}

void THelpViewer::PageShown(const QUrl& url) {
    const QUrl page = WithoutFragment(url);
    // Keeps the tree from sending its own signals while its current item follows the page. A page
    // that is not in the tree leaves the current item where it was.
    const QSignalBlocker block(FContents);
    for (QTreeWidgetItemIterator it(FContents); *it; ++it)
        if ((*it)->data(0, kUrlRole).toUrl() == page) {
            FContents->setCurrentItem(*it);
            break;
        }
    // Marks belong to the document on display, so they are made anew for each page shown.
    MarkSearchWords();
}

// Lists the pages that hold every word, those with the most matches first, and returns how many
// there are. The words stay in FWords, so pages opened afterwards are marked too. An empty text
// clears the list and the marks and leaves the current tab alone.
int THelpViewer::Search(const QString& text) {
    FWords = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    FResults->clear();
    if (FWords.isEmpty()) {
        MarkSearchWords();
        return 0;
    }
    struct THit {
        QUrl Url;
        QString Title;
        int Count;
    };
    std::vector<THit> hits;
    for (const QUrl& url : FPages) {
        QTextDocument doc;
        doc.setHtml(ReadPage(url));
        int count = 0;
        bool every = true;
        for (const QString& w : FWords) {
            int n = 0;
            // Each search starts from the cursor of the last match and so moves past it.
            // QTextDocument::find ignores case by default and also matches inside longer words.
            for (QTextCursor c = doc.find(w); !c.isNull(); c = doc.find(w, c)) ++n;
            if (n == 0) {
                every = false;
                break;
            }
            // The count is the sum over all words: 3 matches of one and 2 of another give 5. A
            // page that lacks either word is left out, however often it holds the other.
            count += n;
        }
        if (!every) continue;
        QString title;
        for (QTreeWidgetItemIterator it(FContents); *it && title.isEmpty(); ++it)
            if ((*it)->data(0, kUrlRole).toUrl() == url) title = (*it)->text(0);
        hits.push_back({url, title, count});
    }
    // The stable sort keeps pages with equal counts in the order of the contents.
    std::stable_sort(hits.begin(), hits.end(), [](const THit& a, const THit& b) { return a.Count > b.Count; });
    for (const THit& h : hits) {
        auto* item = new QListWidgetItem(QString("%1 (%2)").arg(h.Title).arg(h.Count), FResults);
        item->setData(kUrlRole, h.Url);
    }
    if (hits.empty()) {
        auto* none = new QListWidgetItem(QString("No page holds \"%1\"").arg(FWords.join(' ')), FResults);
        none->setFlags(Qt::NoItemFlags);
    }
    FTabs->setCurrentWidget(FResults);
    MarkSearchWords();
    return static_cast<int>(hits.size());
}

void THelpViewer::MarkSearchWords() {
    // Extra selections only colour the view; the document itself is unchanged. Setting the new
    // list replaces the old one, so with no words the earlier marks vanish and the page does not
    // scroll.
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument* doc = FBrowser->document();
    for (const QString& w : FWords)
        for (QTextCursor c = doc->find(w); !c.isNull(); c = doc->find(w, c)) {
            QTextEdit::ExtraSelection s;
            s.cursor = c;
            s.format.setBackground(QColor(255, 230, 90));
            marks.append(s);
        }
    FBrowser->setExtraSelections(marks);
    if (marks.isEmpty()) return;
    // The first mark in the page's order is brought into view.
    QTextCursor first = marks.front().cursor;
    // The marks are gathered word by word, so the front one need not be the topmost. With the
    // first word at position 400 and the second at 90, the mark at 90 is chosen.
    for (const QTextEdit::ExtraSelection& s : marks)
        if (s.cursor.selectionStart() < first.selectionStart()) first = s.cursor;
    // The cursor goes there without selecting, so that every mark keeps its colour.
    first.clearSelection();
    FBrowser->setTextCursor(first);
    FBrowser->ensureCursorVisible();
}

THelpService::THelpService(TProgramState& st) : FState(st) {}

THelpService::~THelpService() {
    // Takes the filter off the application and restores the cursor if the mode is still on. The
    // viewer was made without a parent, so it is deleted here; deleting a null pointer does
    // nothing.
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
    // An existing viewer is used again, with its history and search words, and keeps the title it
    // was created with.
    if (!FViewer) FViewer = new THelpViewer(Q(caption + " Help"));
    // The contents must be in place before the page is shown, because PageShown looks the page up
    // in the tree.
    FViewer->SetMainPage(Q(s.HelpFileName));
    FViewer->ShowPage(QUrl::fromLocalFile(Q(target.Path)));
    FViewer->show();
    FViewer->raise();
    FViewer->activateWindow();
    return true;
}

void THelpService::SetWhatsThisMode(bool on) {
    // Override cursors form a stack, so each push needs exactly one pop. This check keeps repeated
    // calls with the same value from upsetting that balance.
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
        case QEvent::ShortcutOverride: return true;  // no shortcut runs either
        case QEvent::KeyPress:
            // A key only ends the mode.
            SetWhatsThisMode(false);
            return true;
        case QEvent::KeyRelease: return true;
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            const bool left = me->button() == Qt::LeftButton;
            const QPoint global = me->globalPosition().toPoint();
            // The mode ends before any help is opened. Otherwise this filter would swallow the
            // keys and clicks meant for the viewer or the error message, and the pop below would
            // meet the cursors in the wrong order.
            SetWhatsThisMode(false);
            if (left) {
                QWidget* w = QApplication::widgetAt(global);
                // When no widget of the program is found at that point, the receiver of the event
                // is used, if it is a widget.
                if (!w) w = qobject_cast<QWidget*>(watched);
                const int context = HelpContextOf(w);
                if (context != 0) {
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                    const bool shown = ShowHtmlHelpTopic(context);
                    QApplication::restoreOverrideCursor();
                    (void)shown;
                }
            }
            // The press is swallowed whichever button it was, so the widget under the pointer does
            // not act on it. Only the left button asks for help.
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: return true;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            // Qt sends these events to the widgets inside a window as well, so only the window
            // itself counts. The event is passed on, because activation must still take its normal
            // course.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) SetWhatsThisMode(false);
            return false;
        default: return false;
    }
}

}  // namespace zs::gui
