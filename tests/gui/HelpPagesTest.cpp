// The help as a user meets it: every page the program asks for is shipped, the pages' links lead to pages
// and anchors that exist, every page is in the viewer's contents, every remote example of the pages answers
// on the demo program what the page says, and the viewer's contents, back and forward and search work.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramProcess.h"
#include "StartedWindow.h"
#include "core/HelpAndAbout.h"
#include "core/InstrumentIdentity.h"
#include "core/ModelTable.h"
#include "core/SideMenuState.h"
#include "core/UserDataFolders.h"
#include "gui/core/HelpViewer.h"
#include "gui/core/MainWindow.h"
#include "gui/program/SideMenuFrame.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "support/FakeDialogs.h"
#include "support/TempDir.h"

namespace zs {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

fs::path HelpFolder() { return fs::path(ProgramResourcesFolder()) / "Help"; }
fs::path MainPage() { return HelpFolder() / "TavikScope_1K_2K.html"; }

std::vector<fs::path> ShippedPages() {
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator(HelpFolder()))
        if (e.path().extension() == ".html") pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The first group of every match of the expression in the text.
std::vector<std::string> Captures(const QRegularExpression& e, const std::string& text) {
    std::vector<std::string> r;
    for (auto it = e.globalMatch(QString::fromStdString(text)); it.hasNext();)
        r.push_back(it.next().captured(1).toStdString());
    return r;
}

std::string Unescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, strlen(from), to);
    return s;
}

// ---------------------------------------------------------------------------------------------------
// Every help context the program can ask for has its page: the side menus' header buttons, every control
// and page with a context of its own (in every side menu the window opens), the screen, and the table.
TEST(HelpPages, EveryContextTheProgramAsksForHasItsPage) {
    std::set<int> asked(HelpContexts().begin(), HelpContexts().end());
    std::set<int> onWidgets;
    test::WithStartedWindow([&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        auto collect = [&onWidgets](QWidget* root) {
            for (QWidget* w : root->findChildren<QWidget*>()) {
                const QVariant v = w->property("helpContext");
                if (v.isValid() && v.toInt() != 0) onWidgets.insert(v.toInt());
            }
        };
        collect(&window);
        int opened = 0;
        for (int menu = 0; menu < SMNone; ++menu) {
            if (!gui::SideMenuFormRegistered(menu)) continue;
            AddNewMenu(st, menu, 1, somLeft, 1);
            QApplication::processEvents();
            if (gui::TAppleSideMenuForm* form = window.SideMenus().Form(somLeft)) {
                if (form->property("helpContext").isValid()) onWidgets.insert(form->property("helpContext").toInt());
                collect(form);
                ++opened;
            }
        }
        EXPECT_GT(opened, 10);
        CloseSideMenu(st, true, true);
    });
    for (const TSideMenuKind& k : SideMenuKinds())
        if (k.HelpContext != 0) asked.insert(k.HelpContext);
    EXPECT_TRUE(onWidgets.count(kHelpScopeScreen)) << "the scope screen has its context";
    for (int c : onWidgets) {
        EXPECT_TRUE(std::count(HelpContexts().begin(), HelpContexts().end(), c)) << "context " << c << " has no page";
        asked.insert(c);
    }
    for (int c : asked) {
        const THelpTarget t = ResolveHelpContext(MainPage().string(), "Tavik IV", c);
        EXPECT_TRUE(t.Error.empty()) << c << ": " << t.Error;
    }
}

// The Help button in the header of every side menu opens that menu's page, also for the menus whose
// context the menu table leaves at 0 (their forms name it).
TEST(HelpPages, EachSideMenusHelpButtonOpensItsPage) {
    const std::map<int, std::string> expected = {
        {SMTrig, "Trigger.html"},         {SMUtility, "Utility.html"}, {SMAdjustment, "Adjustment.html"},
        {SMPPG, "Generators.html"},       {SMAWG, "Generators.html"},  {SMTDR, "TdrTdt.html"},
        {SMOptic, "OpticConverter.html"},
    };
    test::WithStartedWindow([&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        auto& action = gui::MainWindowActions().ShowHelpContext;
        const auto kept = action;
        std::vector<int> asked;
        action = [&](gui::TMainWindow&, TProgramState&, int context) { asked.push_back(context); };
        for (const auto& [menu, page] : expected) {
            SCOPED_TRACE(page);
            if (!gui::SideMenuFormRegistered(menu)) {
                ADD_FAILURE() << "menu " << menu << " has no form";
                continue;
            }
            AddNewMenu(st, menu, 1, somLeft, 1);
            QApplication::processEvents();
            gui::TAppleSideMenuForm* form = window.SideMenus().Form(somLeft);
            ASSERT_NE(form, nullptr);
            QWidget* help = form->HotPanel()->findChild<QWidget*>("Help_Button");
            ASSERT_NE(help, nullptr);
            asked.clear();
            QTest::mouseClick(help, Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_EQ(asked.size(), 1u) << "the button opened nothing";
            EXPECT_EQ(HelpPageOfContext(asked[0]), page);
            EXPECT_TRUE(fs::is_regular_file(HelpFolder() / page));
        }
        action = kept;
        CloseSideMenu(st, true, true);
    });
}

// Every link of every page leads to a shipped page, and its anchor (after "#") is on that page.
TEST(HelpPages, LinksLeadToPagesAndAnchorsThatExist) {
    const QRegularExpression href(R"re(href="([^"]*)")re"), id(R"re((?:id|name)="([^"]*)")re");
    std::map<std::string, std::set<std::string>> anchors;
    for (const fs::path& p : ShippedPages())
        for (const std::string& a : Captures(id, TempDir::ReadFile(p.string()))) anchors[p.filename()].insert(a);
    int links = 0;
    for (const fs::path& p : ShippedPages()) {
        for (const std::string& target : Captures(href, TempDir::ReadFile(p.string()))) {
            if (target.rfind("http", 0) == 0 || target.rfind("mailto:", 0) == 0) continue;
            const size_t hash = target.find('#');
            const std::string file = hash == std::string::npos ? target : target.substr(0, hash);
            const std::string page = file.empty() ? p.filename().string() : file;
            ++links;
            EXPECT_TRUE(fs::is_regular_file(HelpFolder() / page)) << p.filename() << " links to " << target;
            if (hash != std::string::npos) {
                EXPECT_TRUE(anchors[page].count(target.substr(hash + 1))) << p.filename() << " links to " << target;
            }
        }
    }
    EXPECT_GT(links, 40);
}

// ---------------------------------------------------------------------------------------------------
// The remote examples: each <pre class="remote"> block holds lines to send and, under a query, the
// replies it gets (one span per reply line; "varies" for a measured value, which need only answer).
struct TExampleLine {
    std::string Sent;
    std::vector<std::string> Reply;  // the lines of the reply; empty: the line answers nothing
    bool Varies = false;
};
struct TExample {
    std::string Page;
    std::string Model;  // the demo model the block runs on ("" for the default)
    std::vector<TExampleLine> Lines;
};

std::vector<TExample> Examples() {
    const QRegularExpression block(R"re(<pre class="remote"(?: title="Demo model (\d+)")?>([\s\S]*?)</pre>)re");
    const QRegularExpression reply(R"re(^<span class="reply( varies)?">(.*)</span>$)re");
    std::vector<TExample> all;
    for (const fs::path& p : ShippedPages()) {
        const QString text = QString::fromStdString(TempDir::ReadFile(p.string()));
        for (auto blocks = block.globalMatch(text); blocks.hasNext();) {
            const QRegularExpressionMatch m = blocks.next();
            TExample e{p.filename().string(), m.captured(1).toStdString(), {}};
            std::istringstream in(m.captured(2).toStdString());
            for (std::string line; std::getline(in, line);) {
                const QRegularExpressionMatch r = reply.match(QString::fromStdString(line));
                if (r.hasMatch()) {
                    if (e.Lines.empty()) {
                        ADD_FAILURE() << e.Page << ": a reply before any line";
                        continue;
                    }
                    e.Lines.back().Reply.push_back(Unescape(r.captured(2).toStdString()));
                    e.Lines.back().Varies = e.Lines.back().Varies || r.hasCaptured(1);
                } else if (!line.empty()) {
                    e.Lines.push_back({Unescape(line), {}, false});
                }
            }
            all.push_back(e);
        }
    }
    return all;
}

// A client of the program that reads a line's whole reply: it sends a query of its own after the line
// and takes every piece before that query's reply.
class TExampleClient {
public:
    explicit TExampleClient(test::ProgramProcess& p) : FP(p) {}
    std::vector<std::string> Run(const std::string& line) {
        FP.Send(line);
        FP.Send(kSync);
        std::vector<std::string> pieces;
        for (;;) {
            std::string piece = FP.ReadLine();
            const bool continued = !pieces.empty() && !pieces.back().empty() && pieces.back().back() == '\r';
            if (!continued && piece.ends_with("BAD PARAMETER 987654")) break;
            if (piece.empty() && !continued && ++FEmpty > 1000) break;  // the program went away
            pieces.push_back(piece);
        }
        for (std::string& p : pieces)
            if (!p.empty() && p.back() == '\r') p.pop_back();
        return pieces;
    }
    // After a Single the next line waits until the acquisition has stopped.
    bool WaitForStop() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (std::chrono::steady_clock::now() < until) {
            if (Run("*RunControl?") == std::vector<std::string>{"STOP"}) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    static constexpr const char* kSync = "INSTR:List:Unit? 987654";
    test::ProgramProcess& FP;
    int FEmpty = 0;
};

// Runs every block on a fresh factory setup with "Header OFF", as the pages say, on the demo model the
// block names.
void RunExamples(const std::string& model, const std::vector<TExample>& examples) {
    TempDir dir;
    if (!model.empty()) {
        const std::string others = dir / "data/Korvane SW/TS_1k-2k/Others";
        fs::create_directories(others);
        const int code = std::stoi(model) == 5145 ? tou_TS5145 : tou_TS4044;
        WriteDemoUnitInfo(others + "/DemoUnits.ini", "Demo", ModelToModelFlashCode(code), 2021, 7, 9, "Nr.00077");
    }
    test::ProgramProcess program(dir, {"Demo", "--non-interactive"});
    ASSERT_TRUE(program.Connect(180)) << TempDir::ReadFile(dir / "stderr.txt");
    TExampleClient client(program);
    if (!model.empty()) {
        ASSERT_EQ(client.Run("Header OFF;:GetInfo? Model"), std::vector<std::string>{"TavikScope " + model});
    }
    for (const TExample& e : examples) {
        if (e.Model != model) continue;
        for (const char* reset : {"*RunControl Stop", "*DefSetup Factory", "*ClrDispl", "Header OFF"})
            ASSERT_TRUE(client.Run(reset).empty()) << reset;
        for (const TExampleLine& l : e.Lines) {
            SCOPED_TRACE(e.Page + ": " + l.Sent);
            const std::vector<std::string> got = client.Run(l.Sent);
            for (const std::string& piece : got) EXPECT_NE(piece.rfind("ERROR", 0), 0u) << piece;
            if (l.Reply.empty()) {
                EXPECT_TRUE(got.empty()) << "a line the page shows without a reply answers " << got.front();
            } else if (l.Varies) {
                EXPECT_FALSE(got.empty());
            } else {
                EXPECT_EQ(got, l.Reply);
            }
            if (l.Sent.rfind("*RunControl Single", 0) == 0) {
                ASSERT_TRUE(client.WaitForStop());
            }
        }
    }
    EXPECT_EQ(program.Terminate(SIGTERM, 60), 0) << TempDir::ReadFile(dir / "stderr.txt");
}

TEST(HelpPages, EveryRemoteExampleAnswersWhatItsPageSays) {
    const std::vector<TExample> examples = Examples();
    std::set<std::string> pages, models;
    size_t lines = 0;
    for (const TExample& e : examples) {
        pages.insert(e.Page);
        models.insert(e.Model);
        lines += e.Lines.size();
        for (const TExampleLine& l : e.Lines)
            if (l.Sent.find('?') != std::string::npos && l.Reply.empty())
                ADD_FAILURE() << e.Page << ": the query " << l.Sent << " shows no reply";
    }
    // Every side menu's page has its example (the optical converter's controls bind to nothing on the demo).
    for (const char* page :
         {"Channels.html", "Acquire.html", "Trigger.html", "Display.html", "SaveRecall.html", "Marker.html",
          "Measure.html", "Mathematics.html", "Histogram.html", "EyeDiagram.html", "MaskTest.html", "TdrTdt.html",
          "Utility.html", "Generators.html", "Zoom.html", "Jitter.html", "TavikScope_1K_2K.html"})
        EXPECT_TRUE(pages.count(page)) << page << " has no remote example";
    EXPECT_GT(lines, 150u);
    for (const std::string& model : models) RunExamples(model, examples);
}

// ---------------------------------------------------------------------------------------------------
class HelpViewerTest : public ::testing::Test {
protected:
    HelpViewerTest() {
        st.Env().Dialogs = &dialogs;
        st.Core.Startup.HelpFileName = MainPage().string();
        st.Core.Startup.ProductCaption = "Tavik IV";
    }
    ~HelpViewerTest() override { st.Env().Dialogs = nullptr; }

    std::string Shown() const { return help.Viewer()->Browser()->source().fileName().toStdString(); }
    QTreeWidgetItem* ContentsItem(const std::string& page) const {
        for (QTreeWidgetItemIterator it(help.Viewer()->Contents()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toUrl().fileName().toStdString() == page) return *it;
        return nullptr;
    }
    void Click(QTreeWidgetItem* item) {
        QTreeWidget* tree = help.Viewer()->Contents();
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        QApplication::processEvents();
    }

    test::FakeDialogs dialogs;
    TProgramState st;
    gui::THelpService help{st};
};

// The contents hold every shipped page under the main page's headings; a click shows the page, and the
// shown page is the one marked in the contents.
TEST_F(HelpViewerTest, TheContentsListEveryPageAndOpenIt) {
    ASSERT_TRUE(help.ShowHtmlHelpTopic(kHelpContents));
    gui::THelpViewer& v = *help.Viewer();
    EXPECT_EQ(Shown(), "TavikScope_1K_2K.html");
    std::set<std::string> listed;
    for (const QUrl& u : v.Pages()) listed.insert(u.fileName().toStdString());
    for (const fs::path& p : ShippedPages())
        EXPECT_TRUE(listed.count(p.filename())) << p.filename() << " is not in the contents";
    EXPECT_EQ(listed.size(), ShippedPages().size());
    QTreeWidgetItem* jitter = ContentsItem("Jitter.html");
    ASSERT_NE(jitter, nullptr);
    ASSERT_NE(jitter->parent(), nullptr);
    EXPECT_EQ(jitter->parent()->text(0).toStdString(), "Analyses and the screen");
    Click(jitter);
    EXPECT_EQ(Shown(), "Jitter.html");
    EXPECT_EQ(v.Contents()->currentItem(), jitter);
    // A help request of a context opens its page and marks it.
    ASSERT_TRUE(help.ShowHtmlHelpTopic(kHelpZoom));
    EXPECT_EQ(Shown(), "Zoom.html");
    EXPECT_EQ(v.Contents()->currentItem(), ContentsItem("Zoom.html"));
}

// Back and forward walk the pages seen, by button and by Alt+Left / Alt+Right; Contents comes home.
TEST_F(HelpViewerTest, BackAndForwardWalkThePagesSeen) {
    ASSERT_TRUE(help.ShowHtmlHelpTopic(kHelpContents));
    gui::THelpViewer& v = *help.Viewer();
    EXPECT_FALSE(v.BackButton()->isEnabled());
    Click(ContentsItem("Channels.html"));
    // A link of the page, as a click on it follows it.
    v.Browser()->setSource(v.Browser()->source().resolved(QUrl("Zoom.html")));
    QApplication::processEvents();
    EXPECT_EQ(Shown(), "Zoom.html");
    ASSERT_TRUE(v.BackButton()->isEnabled());
    EXPECT_FALSE(v.ForwardButton()->isEnabled());
    QTest::mouseClick(v.BackButton(), Qt::LeftButton);
    EXPECT_EQ(Shown(), "Channels.html");
    QTest::mouseClick(v.BackButton(), Qt::LeftButton);
    EXPECT_EQ(Shown(), "TavikScope_1K_2K.html");
    EXPECT_FALSE(v.BackButton()->isEnabled());
    ASSERT_TRUE(v.ForwardButton()->isEnabled());
    QTest::mouseClick(v.ForwardButton(), Qt::LeftButton);
    EXPECT_EQ(Shown(), "Channels.html");
    v.activateWindow();
    QApplication::processEvents();
    QTest::keyClick(v.Browser(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Shown(), "Zoom.html");
    QTest::keyClick(v.Browser(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Shown(), "Channels.html");
    QTest::mouseClick(v.ContentsButton(), Qt::LeftButton);
    EXPECT_EQ(Shown(), "TavikScope_1K_2K.html");
}

// A search lists exactly the pages that hold every word typed (against the pages' own text), the page with
// the most hits first; opening a result marks the words on it; an emptied field takes the marks away.
TEST_F(HelpViewerTest, SearchListsThePagesHoldingEveryWordAndMarksThem) {
    ASSERT_TRUE(help.ShowHtmlHelpTopic(kHelpContents));
    gui::THelpViewer& v = *help.Viewer();
    auto plain = [](const fs::path& p) {
        QTextDocument d;
        d.setHtml(QString::fromStdString(TempDir::ReadFile(p.string())));
        return d.toPlainText();
    };
    for (const std::vector<QString>& words :
         std::vector<std::vector<QString>>{{"jitter"}, {"Reflection", "rho"}, {"nowhere-at-all"}}) {
        std::set<std::string> holding;
        for (const fs::path& p : ShippedPages()) {
            const QString text = plain(p);
            bool all = true;
            for (const QString& w : words) all = all && text.contains(w, Qt::CaseInsensitive);
            if (all) holding.insert(p.filename());
        }
        v.SearchField()->clear();
        v.SearchField()->setFocus();
        QTest::keyClicks(v.SearchField(), QStringList(words.begin(), words.end()).join(' '));
        QTest::keyClick(v.SearchField(), Qt::Key_Return);
        std::set<std::string> found;
        QListWidget* results = v.SearchResults();
        for (int i = 0; i < results->count(); ++i) {
            const QUrl u = results->item(i)->data(Qt::UserRole).toUrl();
            if (u.isValid()) found.insert(u.fileName().toStdString());
        }
        EXPECT_EQ(found, holding) << words.front().toStdString();
        EXPECT_EQ(results->isVisible(), true);
        if (holding.empty()) {
            ASSERT_EQ(results->count(), 1);
            EXPECT_FALSE(results->item(0)->flags() & Qt::ItemIsEnabled) << "the note is no page";
        }
    }
    // "jitter": the jitter page holds it most often.
    v.SearchField()->clear();
    QTest::keyClicks(v.SearchField(), "jitter");
    QTest::keyClick(v.SearchField(), Qt::Key_Return);
    QListWidget* results = v.SearchResults();
    ASSERT_GT(results->count(), 1);
    EXPECT_EQ(results->item(0)->data(Qt::UserRole).toUrl().fileName().toStdString(), "Jitter.html");
    QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(results->item(0)).center());
    EXPECT_EQ(Shown(), "Jitter.html");
    const QList<QTextEdit::ExtraSelection> marks = v.Browser()->extraSelections();
    ASSERT_FALSE(marks.isEmpty());
    for (const QTextEdit::ExtraSelection& m : marks)
        EXPECT_EQ(m.cursor.selectedText().toLower().toStdString(), "jitter");
    EXPECT_EQ(marks.size(), plain(HelpFolder() / "Jitter.html").count("jitter", Qt::CaseInsensitive));
    v.SearchField()->clear();
    QApplication::processEvents();
    EXPECT_TRUE(v.Browser()->extraSelections().isEmpty());
}

}  // namespace
}  // namespace zs
