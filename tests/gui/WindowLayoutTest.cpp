// The main window on the program started on the simulated instrument: the icon it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QWindow>

#include "core/UserDataFolders.h"
#include "gui/core/MainWindow.h"
#include "program/ProgramState.h"
#include "StartedWindow.h"

namespace zs {
namespace {

TEST(WindowLayout, TheWindowShowsTheProgramsOwnIcon) {
    test::WithStartedWindow([](TProgramState&, gui::TMainWindow& window, TStartupUi&) {
        const QString file = QString::fromStdString(ProgramResourcesFolder() + "Images/zarnsample.svg");
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        const QImage shipped = QIcon(file).pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(shipped.isNull()) << "Qt's SVG icon engine draws the icon (package libqt6svg6)";
        // The window, its native window (what the task bar and the switcher read) and every other window
        // of the program through the application's icon.
        ASSERT_NE(window.windowHandle(), nullptr);
        for (const QIcon& icon : {window.windowIcon(), window.windowHandle()->icon(), QApplication::windowIcon()}) {
            const QImage shown = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(shown.isNull());
            EXPECT_EQ(shown, shipped);
        }
    });
}

}  // namespace
}  // namespace zs
