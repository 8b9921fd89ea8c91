#include "gui/core/FileDialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

#include "gui/core/QtText.h"
#include "gui/core/WindowPlacement.h"

namespace zs::gui {

namespace {

// "Binary format (*.wfm)|*.wfm|..." as Qt filters.
QStringList QtFilters(const std::string& filter) {
    const QStringList parts = Q(filter).split('|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) result << parts[i];
    return result;
}

enum { kName, kSize, kType, kDate, kColumns };

// The widest texts a column shows for files of any folder, as the model writes them: sizes below a
// thousand of their unit, and a date with two-digit day, hour, minute and second.
int SampleWidth(const QTreeView& view, int column) {
    const QFontMetrics fm(view.font());
    const QLocale locale;
    QString text;
    switch (column) {
        case kSize: text = locale.formattedDataSize(1000 * 1024 - 1); break;
        case kDate:
            text = locale.toString(QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)), QLocale::ShortFormat);
            break;
        default: return 0;
    }
    // The item's text margins on both sides, as the view's delegate keeps them.
    const int margin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    return fm.horizontalAdvance(text) + margin + 4;
}

void Fit(QFileDialog& dlg, QTreeView& view) {
    QHeaderView* header = view.header();
    if (!header || header->count() < kColumns) return;
    const QRect area = dlg.screen() ? dlg.screen()->availableGeometry() : QRect();
    int total = 0;
    for (int c = 0; c < kColumns; ++c) {
        int need = std::max({static_cast<const QAbstractItemView&>(view).sizeHintForColumn(c),
                             header->sectionSizeHint(c), SampleWidth(view, c)});
        // A very long name may be cut: the other columns still show.
        if (c == kName && area.isValid()) need = std::min(need, area.width() * 2 / 5);
        if (header->sectionSize(c) < need && !(c == kColumns - 1 && header->stretchLastSection()))
            header->resizeSection(c, need);
        total += std::max(need, c == kColumns - 1 ? need : header->sectionSize(c));
    }
    // The dialog grows (never shrinks) until the view holds every column, within the screen.
    const int missing = total - view.viewport()->width();
    if (missing <= 0) return;
    int width = dlg.width() + missing;
    if (area.isValid()) width = std::min(width, area.width() - (dlg.frameGeometry().width() - dlg.width()));
    if (width <= dlg.width()) return;
    // It grows on both sides, as a dialog centred on its owner stays centred, and stays on the screen.
    const int grow = width - dlg.width();
    dlg.resize(width, dlg.height());
    if (dlg.isVisible()) {
        dlg.move(dlg.pos() - QPoint(grow / 2, 0));
        KeepOnScreen(dlg);
    }
    if (QLayout* l = dlg.layout()) l->activate();
}

}  // namespace

void FitFileDialogColumns(QFileDialog& dlg) {
    auto* view = dlg.findChild<QTreeView*>("treeView");
    if (!view) return;  // the desktop's own dialog
    if (QLayout* l = dlg.layout()) l->activate();
    Fit(dlg, *view);
    if (auto* model = dlg.findChild<QFileSystemModel*>(); model && !dlg.property("zsFitsColumns").toBool()) {
        dlg.setProperty("zsFitsColumns", true);
        QPointer<QFileDialog> d(&dlg);
        QPointer<QTreeView> v(view);
        // The folder is read in the background: its files' texts are known once it has been read.
        QObject::connect(
            model, &QFileSystemModel::directoryLoaded, &dlg,
            [d, v] {
                if (d && v) Fit(*d, *v);
            },
            Qt::QueuedConnection);
    }
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, const TFileDialogSpec& spec, bool save) {
    auto dlg = std::make_unique<QFileDialog>(owner, Q(spec.Title), Q(spec.Folder));
    dlg->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QtFilters(spec.Filter);
    dlg->setNameFilters(filters);
    if (spec.FilterIndex >= 1 && spec.FilterIndex <= filters.size())
        dlg->selectNameFilter(filters[spec.FilterIndex - 1]);
    dlg->selectFile(Q(spec.FileName));
    FitFileDialogColumns(*dlg);
    return dlg;
}

TFileDialogFunc FileDialogFunc(QWidget* owner, bool save) {
    return [owner, save](const TFileDialogSpec& spec, std::string& path, int& filterIndex) {
        const std::unique_ptr<QFileDialog> dlg = MakeFileDialog(owner, spec, save);
        if (dlg->exec() != QDialog::Accepted || dlg->selectedFiles().isEmpty()) return false;
        path = dlg->selectedFiles().first().toStdString();
        filterIndex = static_cast<int>(dlg->nameFilters().indexOf(dlg->selectedNameFilter())) + 1;
        if (filterIndex < 1) filterIndex = 1;
        return true;
    };
}

}  // namespace zs::gui
