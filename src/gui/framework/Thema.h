#pragma once
// The one painter of every control face: nine alpha-blended pieces of the theme bitmap, the caption with
// its one-pixel shadow, an icon or a colour box, the editor field and its progress bar. Where the pieces
// and texts go is the Qt-free layout of framework/controls/ThemaLayout.h.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/controls/ThemaLayout.h"

namespace zs::gui {

// The face of every control's text: Arial, or its metric twin where Arial is not installed, so that the
// captions take the widths the controls were laid out for; the desktop's sans font only as a last resort.
inline QStringList ControlFontFamilies() { return {"Arial", "Liberation Sans", "DejaVu Sans"}; }

// A Windows-style $00BBGGRR colour as Qt's colour.
inline QColor ColorOfBGR(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline QRect QRectOf(const TRectA& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
inline TRectA RectOf(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

struct TThemaRecord {
    std::string Caption;  // a broken bar splits it into two lines
    QPainter* Canvas = nullptr;
    TRectA FrameRect;
    QColor ParentColor;
    const QImage* aIcone = nullptr;  // the control's icon strip or a single picture
    bool Icon_On = true;
    TRectA IconZone;  // empty: the whole bitmap
    bool IconBG_On = true;
    TRectA IconBGZone;  // empty: the standard background
    TImageState Stage = isDisabled;
    bool InnerLeft = false, InnerTop = false, InnerRight = false, InnerBottom = false;
    uint32_t EditTextColor = 0;
    uint32_t EditBgColor = 0xFFFFFF;
    uint8_t EditProgressType = 1;
    double EditProgressVal = 0;
    int64_t ScreenColor = -1;  // colour box instead of an icon (pen and fill); -1 none
    int64_t SourceColor = -1;
};

void InitThemaRecord(TThemaRecord& r, QPainter* Canvas, const TRectA& Frame, const QColor& ParentColor);

// A line of text a face draws and the rectangle the painter gives it (bold, one line, vertically centred).
struct TFaceTextLine {
    std::string Text;
    TRectA Rect;
    bool LeftAligned = false;
};
// The caption lines of a face in a stage that draws its caption (none in the other stages).
std::vector<TFaceTextLine> FaceTextLines(const TThemaRecord& r);

class TThema {
public:
    TThema();
    void DrawThema(const TThemaRecord& aBtn);
    // The theme bitmap; null only when it could not be made (then faces are drawn without it).
    const QImage* Bitmap() const { return FBmp; }

private:
    void DrawCaptionAndIcon(const TThemaRecord& r);
    void DrawText(const TThemaRecord& r, const std::string& text, const TRectA& rect, bool leftAligned);
    void DrawIcon(const TThemaRecord& r, const TRectA& target);
    void DrawProgress(const TThemaRecord& r);

    const QImage* FBmp = nullptr;
};

// The painter shared by every control.
TThema& Thema();

}  // namespace zs::gui
