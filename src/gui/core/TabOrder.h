#pragma once
// Tab order by position on screen for a window or a panel of Qt widgets: the renumbering of the core
// (SetTabStopOrderForContainer) over the widget tree, then one focus chain in that order.
#include <QWidget>

namespace zs::gui {

// A window, a side-menu form, a group box or a plain frame or widget holding others counts as a container; a widget
// takes part when it is a container or takes the focus by Tab. Raises the core's assertion when the
// widget is no container.
void SetTabStopOrderForContainer(QWidget* container, bool columnsFirst);

}  // namespace zs::gui
