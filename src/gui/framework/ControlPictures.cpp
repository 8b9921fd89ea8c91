/*
 * Keeps a table of named pictures, each made on the first request and then kept for later ones. A
 * lookup finds the entry, runs its maker if no image is stored yet, and hands out a pointer to the
 * stored image; a registration swaps the maker and drops the image. The theme bitmap comes from
 * the same table, painted one cell per stage in two sets, outer and inner.
 */
#include "gui/framework/ControlPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <memory>

#include "framework/controls/ThemaLayout.h"

namespace zs::gui {

namespace {

struct TPictureEntry {
    std::function<QImage()> Make;
    std::unique_ptr<QImage> Image;
};

QImage MakeIconBackground();

// Built inside the function on first use, so a registration made during static initialisation
// already finds the table ready.
std::map<std::string, TPictureEntry>& Pictures() {
    static std::map<std::string, TPictureEntry> pictures = [] {
        std::map<std::string, TPictureEntry> m;
        m["BTN_BMP35"].Make = MakeThemeBitmap;
        m["ICON_BG2"].Make = MakeIconBackground;
        return m;
    }();
    return pictures;
}

// The look of one stage: a vertical gradient, a border, and a glint along the top.
struct TStageLook {
    QColor Top, Bottom, Border;
};

TStageLook LookOf(int stage) {
    switch (stage) {
        case isUp: return {QColor(0xF4, 0xF4, 0xF4), QColor(0xC6, 0xC6, 0xC6), QColor(0x80, 0x80, 0x80)};
        case isDownAfterUp: return {QColor(0xB8, 0xB8, 0xB8), QColor(0xD8, 0xD8, 0xD8), QColor(0x60, 0x60, 0x60)};
        case isDisabled: return {QColor(0x8C, 0x8C, 0x8C), QColor(0x78, 0x78, 0x78), QColor(0x6A, 0x6A, 0x6A)};
        case isExclusive: return {QColor(0x4A, 0x8C, 0xE6), QColor(0x1C, 0x58, 0xB0), QColor(0x10, 0x38, 0x78)};
        case isEditor: return {QColor(0xFF, 0xFF, 0xFF), QColor(0xF0, 0xF0, 0xF0), QColor(0x70, 0x70, 0x70)};
        case isDisabledExclusive: return {QColor(0x84, 0x96, 0xB4), QColor(0x66, 0x78, 0x96), QColor(0x50, 0x5C, 0x70)};
        case isDownAfterExclusive:
            return {QColor(0x14, 0x44, 0x90), QColor(0x2C, 0x68, 0xC0), QColor(0x0C, 0x28, 0x60)};
        default: return {};
    }
}

// The half-pixel inset puts a 1-pixel pen exactly on the outermost pixels. With 21-pixel cells and
// x = 42 the rectangle runs from 42.5 to 62.5, so the border covers pixels 42 to 62 and never
// spills into the next cell.
void DrawCell(QPainter& p, int x, int stage, bool inner) {
    using namespace thema;
    const QRectF r(x + 0.5, 0.5, kCell - 1, kCell - 1);
    const qreal radius = inner ? 0.0 : 6.0;
    if (stage == isFocus) {
        // A ring only: the face under it stays as drawn.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xFF, 0xA0, 0x00, 0xE0), 2.0));
        // The ring's pen is 2 wide, so it needs another half pixel of inset to stay inside the
        // cell.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        return;
    }
    const TStageLook look = LookOf(stage);
    if (stage == isEditor) {
        // A frame only: the editor's own fill and progress bar show through the middle.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.Border, 1.0));
        p.drawRoundedRect(r, 2.0, 2.0);
        p.setPen(QPen(QColor(0, 0, 0, 40), 1.0));
        p.drawLine(QPointF(x + 2, 1.5), QPointF(x + kCell - 2, 1.5));
        return;
    }
    QLinearGradient g(0, 0, 0, kCell);
    g.setColorAt(0, look.Top);
    g.setColorAt(1, look.Bottom);
    p.setBrush(g);
    p.setPen(QPen(look.Border, 1.0));
    p.drawRoundedRect(r, radius, radius);
    // The disabled faces get no glint. It starts 4 pixels in on an outer cell to clear the rounded
    // corners, and 1 pixel in on a square inner one.
    if (stage != isEditor && stage != isDisabled && stage != isDisabledExclusive) {
        p.setPen(QPen(QColor(255, 255, 255, 90), 1.0));
        p.drawLine(QPointF(x + (inner ? 1 : 4), 1.5), QPointF(x + kCell - (inner ? 1 : 4), 1.5));
    }
}

QImage MakeIconBackground() {
    QImage img(24, 24, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(12, 12, 12);
    g.setColorAt(0, QColor(255, 255, 255, 150));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, 24, 24));
    return img;
}

}  // namespace

QImage MakeThemeBitmap() {
    using namespace thema;
    QImage img(kBitmapWidth, kBitmapHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // With 21-pixel cells and the inner set 168 pixels on, stage 2 lies at x = 42 and its inner
    // variant at x = 210.
    for (int inner = 0; inner < 2; ++inner)
        for (int stage = 0; stage < kStageColumns; ++stage)
            DrawCell(p, inner * kInnerOffset + stage * kCell, stage, inner != 0);
    return img;
}

// The table owns the returned image. A maker that yields a null image stores nothing, so the next
// call runs it again.
const QImage* ControlPicture(const std::string& name) {
    auto& m = Pictures();
    auto it = m.find(name);
    if (it == m.end() || !it->second.Make) return nullptr;
    if (!it->second.Image) {
        QImage made = it->second.Make();
        if (made.isNull()) return nullptr;
        it->second.Image = std::make_unique<QImage>(made.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return it->second.Image.get();
}

// Dropping the stored image ends the life of any pointer handed out earlier for this name; callers
// must look it up again.
void RegisterControlPicture(const std::string& name, std::function<QImage()> make) {
    auto& e = Pictures()[name];
    e.Make = std::move(make);
    e.Image.reset();
}

}  // namespace zs::gui
