/*
 * Turns a stage, a frame rectangle, a caption and a value into rectangles, colours and flags for a
 * painter; nothing is drawn here and no state is kept. ThemaPieces runs Axis once for the width
 * and once for the height, then pairs bitmap rectangles with canvas rectangles. PlaceIcon and
 * ColourBoxOf both shrink their target through IconTargetOf, so an icon and a colour box share the
 * same margins. Right and bottom edges are exclusive throughout, which explains the many
 * corrections by one pixel.
 */
#include "framework/controls/ThemaLayout.h"

#include <algorithm>
#include <cmath>

namespace zs {

using namespace thema;

// The enumerator value is the column number. isProgress and isProgressCaptured are 8 and 9, and
// column 8 starts at pixel 168, where the inner variants begin, so they have to be mapped.
int ThemaColumnOfStage(TImageState s) {
    if (s == isProgress || s == isProgressCaptured) return isEditor;
    return static_cast<int>(s);
}

namespace {

// Sizes of the near corner, the stretched middle and the far corner along one axis, and where the far
// corner is taken from in its cell.
struct TAxis {
    // Near, Middle and Far add up to Drawn. Far pixels are read from FarSource onwards inside the
    // cell.
    int Drawn, Near, Middle, Far, FarSource;
};

// An outer far side is drawn one pixel beyond the frame: size 103 gives Drawn 104 = 10 + 84 + 10.
// An inner side or the focus ring stays within the frame and drops the last corner pixel: 103 = 10
// + 84 + 9.
TAxis Axis(int frameSize, bool innerFar, bool focus) {
    TAxis a{};
    const bool outer = !innerFar && !focus;
    a.Drawn = outer ? frameSize + 1 : frameSize;
    a.Near = kCorner;
    a.Far = outer ? kCorner : kCorner - 1;
    a.FarSource = kFarCornerSource;
    a.Middle = a.Drawn - a.Near - a.Far;
    if (a.Middle < 1) {
        // Too small for whole corners: they share the length and nothing is stretched. An outer
        // size of 15 gives Drawn 16, Near 8, Far 8 and FarSource 13, so the outermost pixels of
        // both corners survive.
        a.Middle = 0;
        a.Near = a.Drawn / 2;
        a.Far = a.Drawn - a.Near;
        a.FarSource = kCell - a.Far;  // from the outer end of the far corner
    }
    return a;
}

}  // namespace

TThemaPieces ThemaPieces(TImageState stage, const TRectA& frameIn, TThemaSides sides) {
    TThemaPieces r;
    const bool focus = stage == isFocus;
    // The ring lies 2 pixels outside the face: a frame of 2..101 becomes 0..103.
    const TRectA frame = focus ? frameIn.Inflated(2, 2) : frameIn;
    const TAxis h = Axis(frame.Width(), sides.InnerRight, focus);
    const TAxis v = Axis(frame.Height(), sides.InnerBottom, focus);
    r.DrawnWidth = h.Drawn;
    r.DrawnHeight = v.Drawn;
    r.LeftCorner = h.Near;
    r.RightCorner = h.Far;
    r.TopCorner = v.Near;
    r.BottomCorner = v.Far;
    if (!focus) r.Filled = {frame.Left, frame.Top, frame.Left + h.Drawn, frame.Top + v.Drawn};

    const int col = kCell * ThemaColumnOfStage(stage);
    auto cornerX = [&](bool inner) { return col + (inner ? kInnerOffset : 0); };
    const int xL = frame.Left, xM = frame.Left + h.Near, xR = xM + h.Middle;
    const int yT = frame.Top, yM = frame.Top + v.Near, yB = yM + v.Middle;
    // Source and destination are given as position and size and stored as edges. At most nine
    // calls follow, which is the capacity of Pieces.
    auto add = [&](int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
        r.Pieces[static_cast<size_t>(r.Count++)] = {{sx, sy, sx + sw, sy + sh}, {dx, dy, dx + dw, dy + dh}};
    };
    // The four corners, each from the inner variant when either of its sides touches a neighbour.
    add(cornerX(sides.InnerLeft || sides.InnerTop), 0, h.Near, v.Near, xL, yT, h.Near, v.Near);
    add(cornerX(sides.InnerTop || sides.InnerRight) + h.FarSource, 0, h.Far, v.Near, xR, yT, h.Far, v.Near);
    add(cornerX(sides.InnerLeft || sides.InnerBottom), v.FarSource, h.Near, v.Far, xL, yB, h.Near, v.Far);
    add(cornerX(sides.InnerRight || sides.InnerBottom) + h.FarSource, v.FarSource, h.Far, v.Far, xR, yB, h.Far, v.Far);
    // Edges and centre stretched from the outer cell's middle column and row.
    if (h.Middle > 0) {
        // One source column is stretched to the middle width. Edges and centre use col without the
        // inner offset, so a touching neighbour changes the corners alone.
        add(col + kCorner, 0, 1, v.Near, xM, yT, h.Middle, v.Near);
        add(col + kCorner, v.FarSource, 1, v.Far, xM, yB, h.Middle, v.Far);
    }
    if (v.Middle > 0) {
        add(col, kCorner, h.Near, 1, xL, yM, h.Near, v.Middle);
        add(col + h.FarSource, kCorner, h.Far, 1, xR, yM, h.Far, v.Middle);
    }
    if (h.Middle > 0 && v.Middle > 0) add(col + kCorner, kCorner, 1, 1, xM, yM, h.Middle, v.Middle);
    return r;
}

// A raised face has a light shadow to the lower right, a selected one a dark shadow to the upper
// left. The caller's colour is used for isEditor alone; the progress stages fall to the grey
// default.
TStageTextColors TextColorsOfStage(TImageState s, uint32_t editTextColor) {
    switch (s) {
        case isUp:
        case isDownAfterUp: return {0x434343, 0xFFFFFF, 1, 1};
        case isExclusive:
        case isDownAfterExclusive: return {0xFFFFFF, 0x6C6C6C, -1, -1};
        case isEditor: return {editTextColor, -1, 0, 0};
        default: return {0xC0C0C0, -1, 0, 0};
    }
}

bool StageDrawsCaption(TImageState s) {
    switch (s) {
        case isUp:
        case isDownAfterUp:
        case isDisabled:
        case isExclusive:
        case isDisabledExclusive:
        case isDownAfterExclusive: return true;
        default: return false;
    }
}

TCaptionLayout LayoutCaption(const std::string& caption, const TRectA& frame, bool hasIcon, bool colourBox) {
    TCaptionLayout l;
    const size_t bar = caption.find(kCaptionLineBreak);
    l.Line1 = caption.substr(0, bar);
    // The break is two bytes long in UTF-8, hence the 2. A second break stays in Line2 as text.
    if (bar != std::string::npos) l.Line2 = caption.substr(bar + 2);
    // Two rows need a height of 32, a first line and something to put below it. The rows overlap
    // by 4 pixels around the middle: a frame of 0..40 gives 0..22 and 18..40. An icon takes the
    // lower row and Line2 is then not drawn.
    if (frame.Height() >= 32 && !l.Line1.empty() && (!l.Line2.empty() || hasIcon)) {
        const int mid = (frame.Top + frame.Bottom) / 2;
        l.DrawLine1 = true;
        l.Line1Rect = {frame.Left, frame.Top, frame.Right, mid + 2};
        const TRectA lower{frame.Left, mid - 2, frame.Right, frame.Bottom};
        if (hasIcon) {
            l.DrawIcon = true;
            l.IconRect = lower;
        } else {
            l.DrawLine2 = true;
            l.Line2Rect = lower;
        }
        return l;
    }
    // In a single row Line2 is filled in but not drawn.
    if (!hasIcon) {
        l.DrawLine1 = true;
        l.Line1Rect = frame;
    } else if (l.Line1.empty()) {
        l.DrawIcon = true;
        l.IconRect = frame;
    } else {
        // The icon rectangle ends one pixel before the text starts: with a colour box, columns
        // 0..21 and text from 23.
        const int column = colourBox ? 23 : 31;
        l.DrawIcon = true;
        l.IconRect = {frame.Left, frame.Top, frame.Left + column - 1, frame.Bottom};
        l.DrawLine1 = true;
        l.Line1LeftAligned = true;
        l.Line1Rect = {frame.Left + column, frame.Top, frame.Right, frame.Bottom};
    }
    return l;
}

TRectA IconTargetOf(const TRectA& target) { return target.Inflated(-2, -1); }

// The icon is not scaled, so Src and Dst have equal sizes. A 32-pixel zone in a 20-pixel target is
// cut to 16, starting 8 pixels in; with an odd cut the extra pixel goes from the right or bottom.
TIconPlacement PlaceIcon(const TRectA& targetIn, const TRectA& zone) {
    const TRectA t = IconTargetOf(targetIn);
    TRectA src = zone;
    if (src.Width() > t.Width()) {
        const int cut = src.Width() - t.Width();
        src.Left += cut / 2;
        src.Right = src.Left + t.Width();
    }
    if (src.Height() > t.Height()) {
        const int cut = src.Height() - t.Height();
        src.Top += cut / 2;
        src.Bottom = src.Top + t.Height();
    }
    const int x = t.Left + (t.Width() - src.Width()) / 2;
    const int y = t.Top + (t.Height() - src.Height()) / 2;
    return {src, {x, y, x + src.Width(), y + src.Height()}};
}

TRectA ColourBoxOf(const TRectA& targetIn) {
    const TRectA t = IconTargetOf(targetIn);
    const int x = t.Left + (t.Width() - 12) / 2;
    const int y = t.Top + (t.Height() - 10) / 2;
    return {x, y, x + 12, y + 10};
}

TProgressBar LayoutProgressBar(const TRectA& frame, int type, double value, bool captured) {
    TProgressBar p;
    // The bar never leaves the face, whatever value it is given.
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, -100.0, 100.0);
    const TRectA R = frame.Inflated(-1, -1);
    p.Inner = R;
    p.FillInnerWhite = captured;
    // x0 is the zero point. Negative values grow left from it and positive ones right, each scaled
    // to the room on its own side. For frame 0..103 and type 3, x0 is 51, and 50 percent ends at
    // 51 + 25 = 76.
    const int x0 = type == 1 ? R.Left : type == 2 ? R.Right - 1 : (R.Left + R.Right - 1) / 2;
    int from = x0, to = x0;
    if (v <= 0)
        from = x0 + static_cast<int>(std::nearbyint(v * (x0 - R.Left) / 100.0));
    else
        to = x0 + static_cast<int>(std::nearbyint(v * (R.Right - x0 - 1) / 100.0));
    // The right edge is exclusive, so a value of 0 still gives a bar one pixel wide.
    p.Bar = {from, R.Top + 1, to + 1, R.Bottom};
    p.BarColor = captured ? 0x000000 : 0xF73783;
    p.BarTopColor = captured ? 0x7F7F7F : 0xFFA7E3;
    p.CentreLine = type == 3;
    p.CentreX = x0;
    // Small overshoots keep their marker: 100.3 is marked at the full position, while 101 fills
    // the bar without one. NaN draws the zero bar unmarked.
    const bool noMarker = std::isnan(value) || (value < -0.01 && type == 1) || (value > 0.01 && type == 2) ||
                          value < -100.5 || value > 100.5;
    if (!noMarker) {
        p.Marker = true;
        // The inner max keeps the upper bound from falling below the lower one in a very narrow
        // frame, which std::clamp requires.
        p.MarkerX = std::clamp(v <= 0 ? from : to, R.Left + 1, std::max(R.Left + 1, R.Right - 1));
    }
    return p;
}

}  // namespace zs
