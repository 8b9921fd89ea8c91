#pragma once
// The window of one signal screen: it blits the screen's bitmap, repaints only the rectangles the screen
// copies, draws the drag ghost exclusive-or over it, and hands mouse actions to the screen.
#include <QWidget>

#include <vector>

class QEnterEvent;

namespace zs {

class TSignalScreen;
struct TPopupItem;

class TScreenWidget : public QWidget {
    Q_OBJECT
public:
    TScreenWidget(TSignalScreen* screen, QWidget* parent = nullptr);
    ~TScreenWidget() override;

    TSignalScreen* Screen() const { return FScreen; }
    // Places the widget where its screen is.
    void FollowScreen();
    // The rectangles painted since the last call (for tests). The record starts with the first call, so
    // the running program keeps none.
    std::vector<QRect> TakePaintedRects();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

private:
    void Detach();
    void NoteMouse(const QPointF& p);
    void RequestRepaint(const QRect& r);
    void ShowPopup(const std::vector<TPopupItem>& items, int x, int y, bool rightAligned);

    TSignalScreen* FScreen;
    QRect FGhostRect;
    bool FOverrideCursor = false;
    std::vector<QRect> FPainted;
    bool FRecordPainted = false;
    // What was asked to be repainted since the last paint, merged: a screen that reports its pixels one
    // by one (outside its update bracket) asks once per rectangle, not once per pixel.
    std::vector<QRect> FRequested;
    // Where the mouse was last seen over the widget.
    bool FMouseInside = false;
    QPoint FMousePos;
};

}  // namespace zs
