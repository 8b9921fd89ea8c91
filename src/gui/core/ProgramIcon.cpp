#include "gui/core/ProgramIcon.h"

#include <QPixmap>
#include <QString>

#include "core/UserDataFolders.h"

namespace zs::gui {

QIcon ProgramIcon() {
    // The scalable picture is drawn by Qt's SVG icon engine; without it the file gives no pixels, and
    // the theme's copy (which a desktop may hold as a bitmap) is the one to show.
    static const QIcon icon = [] {
        const QIcon shipped(QString::fromStdString(ProgramResourcesFolder() + "Images/zarnsample.svg"));
        if (!shipped.pixmap(32, 32).isNull()) return shipped;
        return QIcon::fromTheme("zarnsample");
    }();
    return icon;
}

}  // namespace zs::gui
