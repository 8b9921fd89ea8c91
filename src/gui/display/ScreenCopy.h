#pragma once
// The pictures of the screen copies and their way to the clipboard.
#include <QImage>
#include <QRect>

#include <cstdint>

namespace zs {

class TMyMonitors;

// The monitors as the program saw them at its first copy.
const TMyMonitors& Monitors();

// The picture of a copy kind (TFormScreenShotMode) of the window: the area is the oscilloscope screen
// area in the client's coordinates, the background the screen's colour ($00BBGGRR). A null image when
// there is none (a full-screen copy of a window across monitors); the whole window is an assertion.
QImage GetScreenShotBitmap(QWidget& window, QWidget& client, const QRect& area, int mode, uint32_t background);
// Puts the copy on the clipboard. The whole window, and a full-screen copy that has no single monitor,
// take the window's own picture and the whole desktop, as the system's print-screen key would.
void CopyScreenShotToClipboard(QWidget& window, QWidget& client, const QRect& area, int mode, uint32_t background);

}  // namespace zs
