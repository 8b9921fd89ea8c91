#pragma once
// The pictures the controls paint with, by resource name: the theme bitmap "BTN_BMP35" (21-pixel cells,
// one column per face stage, the inner-side variants 168 pixels on), the standard icon background
// "ICON_BG2", and whatever icon strips the control kinds register. The artwork is drawn here, in code.
#include <QImage>

#include <functional>
#include <string>

namespace zs::gui {

// The named picture (premultiplied ARGB, per-pixel alpha), or nullptr when there is no such resource.
const QImage* ControlPicture(const std::string& name);

// Adds (or replaces) a picture made on first use.
void RegisterControlPicture(const std::string& name, std::function<QImage()> make);

// The theme bitmap, drawn in code.
QImage MakeThemeBitmap();

}  // namespace zs::gui
