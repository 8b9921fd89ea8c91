#pragma once
// The windows of the display's controls around the screens: the top-text strip with its seven zones and
// the measurement area with its tabs, size buttons and active result page. Both only blit the bitmaps the
// Qt-free models render and forward the mouse; a 100 ms timer brings the active page's values in.
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zs {

struct TProgramState;
class TQtTextRasterizer;

class TTopTextStripWidget : public QWidget {
    Q_OBJECT
public:
    TTopTextStripWidget(TProgramState& st, QWidget* parent);
    ~TTopTextStripWidget() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Poll();
    TProgramState& FState;
    QTimer FTimer;
    QTimer FTrigDelay;
    uint64_t FShown = 0;
};

class TPageControlWidget : public QWidget {
    Q_OBJECT
public:
    // relayout: the window lays itself out again when the area's height changes.
    TPageControlWidget(TProgramState& st, QWidget* parent, std::function<void()> relayout);
    ~TPageControlWidget() override;
    QScrollBar* ScrollBar() const { return FScroll; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void Tick();
    void PlaceScrollBar();
    TProgramState& FState;
    QTimer FUpdateTimer;
    QScrollBar* FScroll;
    uint64_t FShown = 0;
};

// The height the main window gives the result-page area: the page control's while a page is open and the
// area is switched on, else 0.
int ResultPageAreaHeight(TProgramState& st);

}  // namespace zs
