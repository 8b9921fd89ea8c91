#pragma once
// How a text drawn by a control's painter fits the rectangle the painter gives it, measured with the font it
// is drawn in on the control's own screen.
#include <QFontMetrics>
#include <QString>
#include <QWidget>

#include <string>

#include "framework/controls/ThemaLayout.h"

namespace zs::test {

// Pixels a bold caption has to spare in its line (negative: the text is cut). The face's one-pixel border is
// on the side(s) the text runs towards.
inline int SparePixels(const QWidget* control, const std::string& text, const TRectA& line, bool leftAligned) {
    QFont f = control->font();
    f.setBold(true);
    const QFontMetrics fm(f, control);
    const int border = leftAligned ? 1 : 2;
    return line.Width() - border - fm.horizontalAdvance(QString::fromStdString(text));
}

}  // namespace zs::test
