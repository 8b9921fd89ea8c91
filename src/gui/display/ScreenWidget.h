#pragma once
// The window of one signal screen: it blits the screen's bitmap, repaints only the rectangles the screen
// copies, draws the drag ghost exclusive-or over it, and hands mouse actions to the screen.
#include <QWidget>

#include <vector>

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
    // The rectangles painted since the last call (for tests).
    std::vector<QRect> TakePaintedRects();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Detach();
    void ShowPopup(const std::vector<TPopupItem>& items, int x, int y, bool rightAligned);

    TSignalScreen* FScreen;
    QRect FGhostRect;
    bool FOverrideCursor = false;
    std::vector<QRect> FPainted;
};

}  // namespace zs
