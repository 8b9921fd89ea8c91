#pragma once
// The set-up of the tests that drive the real main window offscreen: temporary user folders, messages
// to a fake, the modules' hooks and every setting registered, and no control bound to a setting that is
// not there (support/BindingFaults.h) from the registration on. The deriving fixture registers its menus
// and makes the window; whatever it installed it removes in its own destructor, the window first where
// the order matters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>

#include "core/UserDataFolders.h"
#include "gui/core/MainWindow.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/BindingFaults.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs::test {

// Clicks item i of a shown button grid in the middle of its button, as a user does.
inline void ClickGridItem(gui::TApplButtonsGridWidget* g, int i) {
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->isVisible());
    const TRectA r = g->Grid().Layout().ButtonRect(i);
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    QApplication::processEvents();
}

class WindowFixture : public ::testing::Test {
protected:
    // With `languageTexts`, the settings take their texts from the language strings, as the program's do.
    explicit WindowFixture(bool languageTexts = false) {
        st.Env().Dialogs = &dialogs;
        if (languageTexts)
            st.Env().LanguageText = [this](const std::string& key) { return st.Core.Language.Strings.GetS(key); };
        st.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
        InstallModuleHooks(st);
        RegisterAllSettings(st);
    }
    ~WindowFixture() override {
        window.reset();
        st.Env().Dialogs = nullptr;
    }
    // Shows the window made by the deriving fixture at the size of a desktop screen.
    void ShowWindow() {
        window->show();
        window->resize(1280, 900);
        QApplication::processEvents();
    }
    // A command line as a remote client sends it, and its reply, once the events it caused ran.
    std::string Remote(const std::string& line) {
        std::string respond;
        st.Root().ExecuteStringOfCommands(line, false, respond);
        QApplication::processEvents();
        return respond;
    }
    // Clicks item i of a shown button grid.
    static void ClickItem(gui::TApplButtonsGridWidget* g, int i) { ClickGridItem(g, i); }
    // Clicks the middle of a widget.
    static void Click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        QApplication::processEvents();
    }

    TempDir dir;
    ScopedEnv data{"XDG_DATA_HOME", (dir.Path() + "/data").c_str()};
    ScopedEnv config{"XDG_CONFIG_HOME", (dir.Path() + "/config").c_str()};
    FakeDialogs dialogs;
    TProgramState st;
    TNoBindingFaults faults{st.BindingLog()};
    std::unique_ptr<gui::TMainWindow> window;
};

}  // namespace zs::test
