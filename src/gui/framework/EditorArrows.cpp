#include "gui/framework/EditorArrows.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "framework/controls/ValueEditorLogic.h"
#include "gui/framework/ControlPictures.h"

namespace zs::gui {

namespace {

constexpr int kW = kEditorArrowCellWidth;
constexpr int kH = kEditorArrowCellHeight;
const QColor kInk(0x30, 0x30, 0x30);

// A triangle pointing in direction (dx, dy) with its tip at (x, y).
void Triangle(QPainter& p, double x, double y, int dx, int dy, double size) {
    QPolygonF t;
    if (dy != 0) {
        t << QPointF(x, y) << QPointF(x - size, y - dy * size) << QPointF(x + size, y - dy * size);
    } else {
        t << QPointF(x, y) << QPointF(x - dx * size, y - size) << QPointF(x - dx * size, y + size);
    }
    p.drawPolygon(t);
}

// Single (fine) or double (coarse) arrows in one direction, centred in the cell at x0.
void Arrows(QPainter& p, int x0, int dx, int dy, bool coarse) {
    const double cx = x0 + kW / 2.0, cy = kH / 2.0;
    const double size = 4;
    if (dy != 0) {
        const double tip = cy + dy * (coarse ? 5 : 2.5);
        Triangle(p, cx, tip, 0, dy, size);
        if (coarse) Triangle(p, cx, tip - dy * 5, 0, dy, size);
    } else {
        const double tip = cx + dx * (coarse ? 5 : 2.5);
        Triangle(p, tip, cy, dx, 0, size);
        if (coarse) Triangle(p, tip - dx * 5, cy, dx, 0, size);
    }
}

// A scale step: arrows towards or away from a bar (the scale shrinks or grows).
void ScaleArrows(QPainter& p, int x0, bool vertical, bool up, bool coarse) {
    Arrows(p, x0, vertical ? 0 : (up ? 1 : -1), vertical ? (up ? -1 : 1) : 0, coarse);
    p.save();
    p.setPen(QPen(kInk, 1));
    if (vertical)
        p.drawLine(x0 + 3, up ? 1 : kH - 2, x0 + kW - 4, up ? 1 : kH - 2);
    else
        p.drawLine(up ? x0 + kW - 2 : x0 + 1, 2, up ? x0 + kW - 2 : x0 + 1, kH - 3);
    p.restore();
}

QImage Make() {
    QImage img(kW * kEditorArrowCells, kH, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // c: 0 coarse down, 1 coarse up, 2 fine down, 3 fine up.
    for (int c = 0; c < 4; ++c) {
        const bool coarse = c < 2, up = c % 2 == 1;
        Arrows(p, c * kW, up ? 1 : -1, 0, coarse);         // horizontal
        Arrows(p, (c + 4) * kW, 0, up ? -1 : 1, coarse);   // vertical
        ScaleArrows(p, (c + 10) * kW, true, up, coarse);   // volt scale
        ScaleArrows(p, (c + 14) * kW, false, up, coarse);  // time scale
    }
    // The middle value: a diamond; its alternative: the letter D.
    QPolygonF d;
    const double mx = 8 * kW + kW / 2.0, my = kH / 2.0;
    d << QPointF(mx, my - 4) << QPointF(mx + 4, my) << QPointF(mx, my + 4) << QPointF(mx - 4, my);
    p.drawPolygon(d);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(QRect(9 * kW, 0, kW, kH), Qt::AlignCenter, "D");
    return img;
}

}  // namespace

const QImage& EditorArrowPictures() {
    static const QImage* img = [] {
        RegisterControlPicture(kEditorArrowPictureName, Make);
        return ControlPicture(kEditorArrowPictureName);
    }();
    return *img;
}

}  // namespace zs::gui
