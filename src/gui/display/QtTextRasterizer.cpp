/*
 * Measures text and draws it into plain coverage bytes with Qt fonts. Measure and Render both get
 * their font from ToQFont, so a measured extent belongs to the same font that is drawn.
 */
#include "gui/display/QtTextRasterizer.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace zs {

QFont TQtTextRasterizer::ToQFont(const TTextFont& font) {
    QFont f;
    f.setFamilies(
        {QString::fromStdString(font.Family), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // A positive pixel height wins over the point size; with neither, Qt's default size stays.
    if (font.PixelHeight > 0)
        f.setPixelSize(font.PixelHeight);
    else if (font.PointSize > 0)
        f.setPointSize(font.PointSize);
    f.setBold(font.Bold);
    f.setStyleStrategy(font.Antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
    return f;
}

TTextExtent TQtTextRasterizer::Measure(const TTextFont& font, std::string_view text) {
    const QFontMetrics m(ToQFont(font));
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return {m.horizontalAdvance(s), m.height()};
}

void TQtTextRasterizer::Render(const TTextFont& font, std::string_view text, int x, int y, int w, int h,
                               uint8_t* coverage) {
    if (w <= 0 || h <= 0 || text.empty()) return;
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(0);
    {
        QPainter p(&img);
        const QFont f = ToQFont(font);
        p.setFont(f);
        p.setPen(Qt::white);
        p.setRenderHint(QPainter::TextAntialiasing, font.Antialiased);
        const QFontMetrics m(f);
        // drawText wants the baseline, so the ascent is added to make y the text's top: y = 2 with
        // ascent 11 gives 13.
        p.drawText(x, y + m.ascent(), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    for (int row = 0; row < h; ++row) {
        // Image rows are padded to 4 bytes while coverage is packed w bytes a row, so each row is
        // addressed separately.
        const uchar* src = img.constScanLine(row);
        uint8_t* dst = coverage + static_cast<size_t>(row) * w;
        // The maximum keeps what earlier calls drew: 90 over 200 stays 200.
        for (int col = 0; col < w; ++col) dst[col] = std::max(dst[col], static_cast<uint8_t>(src[col]));
    }
}

}  // namespace zs
