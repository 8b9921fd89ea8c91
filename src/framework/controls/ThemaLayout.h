#pragma once
// The geometry of a control face, free of any drawing library: the nine pieces cut from the theme
// bitmap's 21-pixel cells, the caption and icon layout, the text colours of each stage and the progress
// bar of the editor stages. The painter of the widgets draws exactly what these routines say.
#include <array>
#include <cstdint>
#include <string>

namespace zs {

// A rectangle with exclusive right and bottom edges.
struct TRectA {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    TRectA Inflated(int dx, int dy) const { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
    bool operator==(const TRectA&) const = default;
};

// The stage of a face. The exclusive stages are the selected look (an on button, a grid's chosen button).
enum TImageState : uint8_t {
    isUp,
    isDownAfterUp,
    isDisabled,
    isExclusive,
    isEditor,
    isFocus,
    isDisabledExclusive,
    isDownAfterExclusive,
    isProgress,
    isProgressCaptured,
};

namespace thema {
constexpr int kCell = 21;          // one cell of the theme bitmap
constexpr int kInnerOffset = 168;  // columns 8..15: the same stages for a side that touches a neighbour
constexpr int kCorner = 10;        // pixels 0..9 corner, 10 the stretchable middle, 11..20 the far corner
constexpr int kFarCornerSource = 11;
constexpr int kBitmapWidth = 2 * kInnerOffset;
constexpr int kBitmapHeight = kCell;
constexpr int kStageColumns = 8;
}  // namespace thema

// The theme bitmap's column of a stage: the two progress stages use the editor column.
int ThemaColumnOfStage(TImageState s);

struct TThemaPiece {
    TRectA Src;  // in the theme bitmap
    TRectA Dst;  // on the canvas, stretched from Src
};

struct TThemaPieces {
    std::array<TThemaPiece, 9> Pieces{};
    int Count = 0;
    TRectA Filled;       // the parent-coloured fill under the face (empty for the focus ring)
    int DrawnWidth = 0;  // the frame width plus one for an outer right side
    int DrawnHeight = 0;
    int LeftCorner = 0, RightCorner = 0, TopCorner = 0, BottomCorner = 0;
};

struct TThemaSides {
    bool InnerLeft = false, InnerTop = false, InnerRight = false, InnerBottom = false;
};

TThemaPieces ThemaPieces(TImageState stage, const TRectA& frame, TThemaSides sides);

// Text colours of a stage ($00BBGGRR); Shadow -1 for none, drawn first at (ShadowDx, ShadowDy).
struct TStageTextColors {
    int64_t Text = 0;
    int64_t Shadow = -1;
    int ShadowDx = 0, ShadowDy = 0;
};
TStageTextColors TextColorsOfStage(TImageState s, uint32_t editTextColor);

// Stages that draw caption and icon.
bool StageDrawsCaption(TImageState s);

// The broken bar that splits a caption into two lines.
constexpr const char* kCaptionLineBreak = "\xC2\xA6";

struct TCaptionLayout {
    std::string Line1, Line2;
    bool DrawLine1 = false, DrawLine2 = false, DrawIcon = false;
    bool Line1LeftAligned = false;
    TRectA Line1Rect, Line2Rect, IconRect;
};
// `hasIcon`: an icon bitmap or a colour box; `colourBox` narrows the left icon column to 23 pixels.
TCaptionLayout LayoutCaption(const std::string& caption, const TRectA& frame, bool hasIcon, bool colourBox);

// The icon drawn into a target: the target shrunk by 2 horizontally and 1 vertically, the zone centred,
// cut around its centre to the target when larger.
struct TIconPlacement {
    TRectA Src, Dst;
};
TIconPlacement PlaceIcon(const TRectA& target, const TRectA& zone);
TRectA IconTargetOf(const TRectA& target);
// The 12 x 10 colour box centred in the (shrunk) target.
TRectA ColourBoxOf(const TRectA& target);

// Progress bar of the editor stages; colours $00BBGGRR.
struct TProgressBar {
    TRectA Inner;  // the frame shrunk by 1
    bool FillInnerWhite = false;
    uint32_t InnerTopLineColor = 0xD9D9D9;
    TRectA Bar;  // filled
    uint32_t BarColor = 0, BarTopColor = 0;
    bool CentreLine = false;
    int CentreX = 0;
    bool Marker = false;
    int MarkerX = 0;
    static constexpr uint32_t kCentreLineColor = 0x575757, kCentreTopColor = 0x7F7F7F;
    static constexpr uint32_t kMarkerColor = 0x0000B3, kMarkerTopColor = 0x6F6FD3;
};
// `type`: 1 from the left, 2 from the right, 3 from the centre; `value` in percent.
TProgressBar LayoutProgressBar(const TRectA& frame, int type, double value, bool captured);

}  // namespace zs
