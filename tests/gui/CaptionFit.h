#pragma once
// Whether a control's caption fits the line the painter gives it: measured with the control's bold font
// on the control's own screen.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>

#include <string>

#include "framework/controls/ButtonGrids.h"
#include "framework/controls/ThemaLayout.h"

namespace zs::test {

// How many pixels a caption has to spare in the rectangle the painter gives its line (negative: the text
// is cut).
inline int SparePixels(QWidget* control, const std::string& text, const TRectA& line, bool leftAligned) {
    QFont f = control->font();
    f.setBold(true);
    const QFontMetrics fm(f, control);
    // The face's one-pixel border on the side(s) the text runs towards.
    const int border = leftAligned ? 1 : 2;
    return line.Width() - border - fm.horizontalAdvance(QString::fromStdString(text));
}

// Every item of a button grid, on one line or on the two its caption asks for.
inline void ExpectGridCaptionsFit(QWidget* control, TApplButtonsGrid& grid, const std::string& what) {
    for (int i = 0; i < grid.GetButtonsCount(); ++i) {
        const TGridFace f = grid.FaceOf(i, isUp);
        const TCaptionLayout item = LayoutCaption(f.Caption.Caption, f.Frame, false, false);
        if (item.DrawLine1) {
            EXPECT_GE(SparePixels(control, item.Line1, item.Line1Rect, item.Line1LeftAligned), 0)
                << what << ": \"" << item.Line1 << "\" is cut";
        }
        if (item.DrawLine2) {
            EXPECT_GE(SparePixels(control, item.Line2, item.Line2Rect, false), 0)
                << what << ": \"" << item.Line2 << "\" is cut";
        }
    }
}

}  // namespace zs::test
