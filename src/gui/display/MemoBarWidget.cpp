/*
 * Copies a record bar's raster unscaled to the widget's top-left corner; the bar's repaint
 * callback points here until destruction, so the bar must outlive the widget.
 */
#include "gui/display/MemoBarWidget.h"

#include <QImage>
#include <QPainter>

#include "display/RecordBar.h"

namespace zs {

TMemoBarWidget::TMemoBarWidget(TMyMemoBar& bar, QWidget* parent) : QWidget(parent), FBar(bar) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    FBar.OnRepaint = [this] { update(); };
}

TMemoBarWidget::~TMemoBarWidget() { FBar.OnRepaint = nullptr; }

void TMemoBarWidget::paintEvent(QPaintEvent*) {
    if (FBar.Width() <= 0 || FBar.Height() <= 0) return;
    const std::vector<uint32_t>& px = FBar.Pixels();
    // The image wraps the bar's own pixels without copying them, 4 bytes each.
    const QImage img(reinterpret_cast<const uchar*>(px.data()), FBar.Width(), FBar.Height(), FBar.Width() * 4,
                     QImage::Format_RGB32);
    QPainter(this).drawImage(0, 0, img);
}

}  // namespace zs
