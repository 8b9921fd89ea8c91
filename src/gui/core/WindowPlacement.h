#pragma once
// The one placement rule of the program's top-level windows: whatever place a window chose for itself
// (beside its owner, where it was last, the desktop's default), its frame lies inside the available area
// of a screen when it is shown.
#include <QObject>
#include <QRect>

class QWidget;

namespace zs {
struct TCoreTier;
}

namespace zs::gui {

// Writes the main window's placement for the next start (a write error goes to stderr). A run on the
// offscreen platform writes none: its screen is made up, and its size would become the size the next
// start on the desktop opens with.
void StoreMainWindowPlacement(const TCoreTier& st, const QWidget& mainWindow);

// The available area of the screen a widget is on (the primary screen's without one).
QRect AvailableAreaOf(const QWidget* w);

// Moves the window (a top-level one, not maximized) so that its frame lies inside the available area of
// the screen that holds most of it, or of its owner's screen when it lies on none; a window larger than
// that area is made smaller first, down to its minimum size.
void KeepOnScreen(QWidget& w);

// Where a window that belongs to the main window opens: the part of the main window below its menu bar and
// strips (the scope screen) that lies on its screen; the screen's available area when that part is not
// shown or off the screen.
QRect WorkAreaOfMainWindow(const QWidget* mainWindow);

// Centres a window that has not been placed yet on the window it belongs to (its owner's window, else the
// program's main window), as a dialog is centred on its owner; nothing when there is neither.
void CentreOnMainWindow(QWidget& w);

// Watches the application: every top-level window (dialogs, tool windows, the splash; not pop-up menus
// or tool tips) is kept on screen as it is shown, and once more when the desktop has given it its frame.
// A plain window (not a dialog, not the main window) that has not been placed is centred on the main
// window as it is first shown, and Escape that no control inside takes closes it, as it closes a dialog.
class TWindowPlacer : public QObject {
public:
    TWindowPlacer();
    ~TWindowPlacer() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace zs::gui
