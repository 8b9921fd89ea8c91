#pragma once
// The step-button pictures of the value editor and the drop arrow of the list boxes: 18 cells of 20 by
// 16 pixels side by side, drawn in code. Cells 0-3 horizontal steps, 4-7 vertical steps (coarse down,
// coarse up, fine down, fine up), 8 the middle value, 9 its alternative "D", 10-13 and 14-17 the steps
// of volt and time scales.
#include <QImage>

namespace zs::gui {

constexpr const char* kEditorArrowPictureName = "EDITOR_ARROW_BTNS";

// The picture strip, made once; also the control picture "EDITOR_ARROW_BTNS".
const QImage& EditorArrowPictures();

}  // namespace zs::gui
