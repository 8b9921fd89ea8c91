/*
 * Paints a control face from a filled record in layers: background and field first, then the
 * progress bar, the theme pieces over them, and text and icon on top. Geometry comes from the
 * layout helpers, so the code here only turns rectangles and colours into painter calls. DrawThema
 * is the entry: it checks the canvas and saves the painter, and the private methods use the canvas
 * unchecked and leave their pens and font behind for its restore. FaceTextLines runs the same
 * layout as the painter, so a caller gets the very lines that are drawn.
 */
#include "gui/framework/Thema.h"

#include "gui/framework/ControlPictures.h"

namespace zs::gui {

// The whole record is replaced first, so nothing from an earlier face survives in a reused one.
// Stage falls back to isDisabled; set it, and everything else, after this call.
void InitThemaRecord(TThemaRecord& r, QPainter* Canvas, const TRectA& Frame, const QColor& ParentColor) {
    r = TThemaRecord{};
    r.Caption = "No";
    r.Canvas = Canvas;
    r.FrameRect = Frame;
    r.ParentColor = ParentColor;
}

TThema::TThema() : FBmp(ControlPicture("BTN_BMP35")) {}

// Built on the first call, so the theme bitmap is looked up at first use and not during static
// initialisation.
TThema& Thema() {
    static TThema thema;
    return thema;
}

void TThema::DrawThema(const TThemaRecord& r) {
    if (!r.Canvas) return;
    QPainter& p = *r.Canvas;
    p.save();
    const TThemaPieces pieces =
        ThemaPieces(r.Stage, r.FrameRect, {r.InnerLeft, r.InnerTop, r.InnerRight, r.InnerBottom});
    if (!pieces.Filled.IsEmpty()) p.fillRect(QRectOf(pieces.Filled), r.ParentColor);
    if (r.Stage == isEditor) p.fillRect(QRectOf(r.FrameRect.Inflated(-1, -1)), ColorOfBGR(r.EditBgColor));
    if (r.Stage == isProgress || r.Stage == isProgressCaptured) DrawProgress(r);
    // The pieces blend over the field and the progress bar, so they must come after those fills.
    // Without the bitmap the fills, text and icon are still drawn.
    if (FBmp) {
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (int i = 0; i < pieces.Count; ++i) {
            const TThemaPiece& piece = pieces.Pieces[static_cast<size_t>(i)];
            p.drawImage(QRectOf(piece.Dst), *FBmp, QRectOf(piece.Src));
        }
    }
    if (StageDrawsCaption(r.Stage)) {
        DrawCaptionAndIcon(r);
    } else if (r.Stage == isEditor) {
        // Only the left edge moves: a frame starting at 10 has its text start at 15, and the right
        // edge stays.
        TRectA t = r.FrameRect;
        t.Left += 5;
        DrawText(r, r.Caption, t, true);
    }
    p.restore();
}

namespace {
// A colour box counts as an icon here. Icon_On is not consulted, so a switched-off icon still
// counts in the layout although DrawIcon paints nothing for it.
TCaptionLayout CaptionLayoutOf(const TThemaRecord& r) {
    const bool colourBox = r.ScreenColor != -1 || r.SourceColor != -1;
    const bool hasIcon = r.aIcone != nullptr || colourBox;
    return LayoutCaption(r.Caption, r.FrameRect, hasIcon, colourBox);
}
}  // namespace

std::vector<TFaceTextLine> FaceTextLines(const TThemaRecord& r) {
    std::vector<TFaceTextLine> lines;
    if (!StageDrawsCaption(r.Stage)) return lines;
    const TCaptionLayout l = CaptionLayoutOf(r);
    if (l.DrawLine1) lines.push_back({l.Line1, l.Line1Rect, l.Line1LeftAligned});
    if (l.DrawLine2) lines.push_back({l.Line2, l.Line2Rect, false});
    return lines;
}

void TThema::DrawCaptionAndIcon(const TThemaRecord& r) {
    for (const TFaceTextLine& line : FaceTextLines(r)) DrawText(r, line.Text, line.Rect, line.LeftAligned);
    const TCaptionLayout l = CaptionLayoutOf(r);
    if (l.DrawIcon) DrawIcon(r, l.IconRect);
}

void TThema::DrawText(const TThemaRecord& r, const std::string& text, const TRectA& rect, bool leftAligned) {
    QPainter& p = *r.Canvas;
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | (leftAligned ? Qt::AlignLeft : Qt::AlignHCenter);
    const QString s = QString::fromStdString(text);
    const TStageTextColors c = TextColorsOfStage(r.Stage, r.EditTextColor);
    // A negative shadow colour means none. The shadow goes first so that the text covers it where
    // they overlap.
    if (c.Shadow >= 0) {
        p.setPen(ColorOfBGR(static_cast<uint32_t>(c.Shadow)));
        p.drawText(QRectOf(rect).translated(c.ShadowDx, c.ShadowDy), flags, s);
    }
    p.setPen(ColorOfBGR(static_cast<uint32_t>(c.Text)));
    p.drawText(QRectOf(rect), flags, s);
}

void TThema::DrawIcon(const TThemaRecord& r, const TRectA& target) {
    QPainter& p = *r.Canvas;
    // A colour box wins over a picture and ignores Icon_On. One colour is enough: without
    // ScreenColor the outline is black, without SourceColor the box is not filled.
    if (r.ScreenColor != -1 || r.SourceColor != -1) {
        const QRect box = QRectOf(ColourBoxOf(target));
        const QColor pen = r.ScreenColor >= 0 ? ColorOfBGR(static_cast<uint32_t>(r.ScreenColor)) : QColor(Qt::black);
        if (r.Stage == isDisabled) {
            p.setPen(ColorOfBGR(0x999999));
            p.setBrush(Qt::NoBrush);
            // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's
            // size, so a 16 by 16 box is outlined with 15 by 15 to stay inside it.
            p.drawRect(box.adjusted(0, 0, -1, -1));
        } else {
            if (r.SourceColor >= 0) p.fillRect(box, ColorOfBGR(static_cast<uint32_t>(r.SourceColor)));
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
        return;
    }
    if (!r.aIcone || !r.Icon_On) return;
    const bool selected = r.Stage == isExclusive || r.Stage == isDownAfterExclusive;
    const QRect t = QRectOf(IconTargetOf(target));
    if (selected && r.IconBG_On) {
        // The background lies under the icon, in the two selected stages only. A zone of its own
        // is cut from the same bitmap as the icon.
        if (r.IconBGZone.IsEmpty()) {
            if (const QImage* bg = ControlPicture("ICON_BG2")) p.drawImage(t, *bg);
        } else {
            p.drawImage(t, *r.aIcone, QRectOf(r.IconBGZone));
        }
    }
    const TRectA zone = r.IconZone.IsEmpty() ? TRectA{0, 0, r.aIcone->width(), r.aIcone->height()} : r.IconZone;
    const TIconPlacement pl = PlaceIcon(target, zone);
    // Both disabled stages fade the picture to about 14 percent; the opacity is set back at once
    // so that later drawing is not faded.
    p.setOpacity(r.Stage == isDisabled || r.Stage == isDisabledExclusive ? 35.0 / 255.0 : 1.0);
    p.drawImage(QRectOf(pl.Dst), *r.aIcone, QRectOf(pl.Src));
    p.setOpacity(1.0);
}

void TThema::DrawProgress(const TThemaRecord& r) {
    QPainter& p = *r.Canvas;
    const TProgressBar b =
        LayoutProgressBar(r.FrameRect, r.EditProgressType, r.EditProgressVal, r.Stage == isProgressCaptured);
    const TRectA& R = b.Inner;
    if (b.FillInnerWhite) p.fillRect(QRectOf(R), Qt::white);
    p.fillRect(QRect(R.Left, R.Top, R.Width(), 1), ColorOfBGR(b.InnerTopLineColor));
    p.fillRect(QRectOf(b.Bar), ColorOfBGR(b.BarColor));
    p.fillRect(QRect(b.Bar.Left, b.Bar.Top, b.Bar.Width(), 1), ColorOfBGR(b.BarTopColor));
    if (b.CentreLine) {
        // The top pixel has its own colour, so the line starts one row lower: with Top 2 and
        // height 10 it covers rows 3 to 11, and row 2 is painted next.
        p.fillRect(QRect(b.CentreX, R.Top + 1, 1, R.Height() - 1), ColorOfBGR(TProgressBar::kCentreLineColor));
        p.fillRect(QRect(b.CentreX, R.Top, 1, 1), ColorOfBGR(TProgressBar::kCentreTopColor));
    }
    if (b.Marker) {
        // Unlike the centre line, the marker leaves the top row alone; its own first row is
        // painted over with the top colour.
        p.fillRect(QRect(b.MarkerX, R.Top + 1, 1, R.Height() - 1), ColorOfBGR(TProgressBar::kMarkerColor));
        p.fillRect(QRect(b.MarkerX, R.Top + 1, 1, 1), ColorOfBGR(TProgressBar::kMarkerTopColor));
    }
}

}  // namespace zs::gui
