// The program's file dialogs, as Qt's own dialog shows them where the desktop has none: opened on a
// folder like the program's own, every row's Size, Type and Date Modified (and its name) show whole at
// the default font, and the dialog lies inside the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTreeView>

#include <utime.h>

#include <QDateTime>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/core/FileDialogs.h"
#include "support/TempDir.h"

namespace zs {
namespace {

namespace fs = std::filesystem;

struct TFolderCase {
    const char* Filter;
    std::vector<std::pair<std::string, size_t>> Files;  // name and size in bytes
};

// A date whose day, hour, minute and second all have two digits.
void SetModified(const std::string& path) {
    const time_t when = QDateTime(QDate(2024, 12, 17), QTime(20, 11, 31)).toSecsSinceEpoch();
    const utimbuf times{when, when};
    ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

TEST(FileDialogs, EveryColumnShowsItsTextsWhole) {
    const TFolderCase cases[] = {
        {"Setup File (*.set)|*.set",
         {{"~SetpDefaultForDemo_TS4044.set", 41'500}, {"~SetpPwrOffForDemo_TS4044.set", 41'400}, {"bench 3.set", 900}}},
        {"Text file (*.txt)|*.txt",
         {{"List_of_TX5800_Commands.txt", 72'000}, {"placement notes.txt", 1'200}, {"TS_1k-2k_Info.txt", 4'100}}},
    };
    for (const bool save : {true, false})
        for (const TFolderCase& c : cases) {
            SCOPED_TRACE(std::string(c.Filter) + (save ? " save" : " open"));
            test::TempDir dir;
            fs::create_directories(dir / "Setup Files");
            SetModified(dir / "Setup Files");
            for (const auto& [name, size] : c.Files) {
                test::TempDir::WriteFile(dir / name, std::string(size, 'x'));
                SetModified(dir / name);
            }
            const std::unique_ptr<QFileDialog> dlg =
                gui::MakeFileDialog(nullptr, {"Save Setup As", c.Filter, dir.Path(), 1, "Noname"}, save);
            dlg->show();
            auto* view = dlg->findChild<QTreeView*>("treeView");
            auto* model = dlg->findChild<QFileSystemModel*>();
            ASSERT_NE(view, nullptr) << "Qt's own dialog";
            ASSERT_NE(model, nullptr);
            const int rows = static_cast<int>(c.Files.size()) + 1;
            ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == rows; }, 5000));
            QTest::qWait(100);  // the folder's texts, then the fit they ask for
            QApplication::processEvents();

            QHeaderView* header = view->header();
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.font = view->font();
            option.decorationSize = view->iconSize();
            option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
            for (int r = 0; r < rows; ++r)
                for (int col = 0; col < 4; ++col) {
                    const QModelIndex i = model->index(r, col, view->rootIndex());
                    const QString text = i.data().toString();
                    const int need = view->itemDelegateForIndex(i)->sizeHint(option, i).width();
                    // Whole, and inside the view without scrolling it sideways.
                    EXPECT_LE(header->sectionPosition(col) + header->sectionSize(col), view->viewport()->width())
                        << header->model()->headerData(col, Qt::Horizontal).toString().toStdString() << ", dialog "
                        << dlg->width() << " wide";
                    EXPECT_GE(header->sectionSize(col), need)
                        << "\"" << text.toStdString() << "\" in "
                        << header->model()->headerData(col, Qt::Horizontal).toString().toStdString() << ", dialog "
                        << dlg->width() << " wide";
                }
            const QRect area = dlg->screen()->availableGeometry();
            EXPECT_TRUE(area.contains(dlg->frameGeometry()))
                << dlg->frameGeometry().x() << "," << dlg->frameGeometry().y() << " " << dlg->frameGeometry().width()
                << "x" << dlg->frameGeometry().height() << " in " << area.width() << "x" << area.height();
            dlg->reject();
        }
}

}  // namespace
}  // namespace zs
