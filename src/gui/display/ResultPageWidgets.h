#pragma once
// The windows of the display's controls around the screens: the top-text strip with its seven zones and
// the measurement area with its tabs, size buttons and active result page. Both only blit the bitmaps the
// Qt-free models render and forward the mouse; a 100 ms timer brings the active page's values in.
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

#include "display/TopTexts.h"

namespace zs {

struct TProgramState;
class TQtTextRasterizer;

class TTopTextStripWidget : public QWidget {
    Q_OBJECT
public:
    TTopTextStripWidget(TProgramState& st, QWidget* parent);
    ~TTopTextStripWidget() override;
    // A zone the window does not show (a channel the model lacks) leaves its place in the screen's colour,
    // as the strip's background is; the display zone shows where the panel has room for it
    // (ArrangeTopTextZones).
    void SetZoneShown(int zone, bool shown);
    bool ZoneShown(int zone) const { return FZoneShown.at(static_cast<size_t>(zone)); }

    // Where each zone is drawn now (ArrangeTopTextZones for the panel's width).
    int ZoneLeft(int zone) const { return FLefts.at(static_cast<size_t>(zone)); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Poll();
    void PlaceZones();
    void ColourStoppedMarker();
    TProgramState& FState;
    QTimer FTimer;
    QTimer FTrigDelay;
    uint64_t FShown = 0;
    uint32_t FShownColour = 0;
    std::array<bool, kTopTextZoneCount> FZoneWanted;
    std::array<bool, kTopTextZoneCount> FZoneShown;
    std::array<int, kTopTextZoneCount> FLefts{};
    QWidget* FStopped = nullptr;
    bool FStoppedShown = false;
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
    uint32_t FShownColour = 0;
};

// The height the main window gives the result-page area: the page control's while "Displ:MeasArea" is on
// and the area was not hidden from its tabs, else 0.
int ResultPageAreaHeight(TProgramState& st);

}  // namespace zs
