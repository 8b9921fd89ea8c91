#pragma once
// The program's own icon, as it is installed: the task bar, the window switcher and every window's title
// bar show it.
#include <QIcon>

namespace zs::gui {

// The icon shipped with the program (its folder's Images/zarnsample.svg), else the one installed in the
// desktop's icon theme; a null icon when neither can be drawn.
QIcon ProgramIcon();

}  // namespace zs::gui
