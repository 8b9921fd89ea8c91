#pragma once
// The screen's gestures turned into settings: a trace dragged up, down or sideways, a drag inside a zoom
// window, and a box drawn to zoom into. Shifts and box sizes are fractions of the graticule (1 vertically
// is its 8 divisions, 1 horizontally its 10). Each gesture is one undo step; when the acquisition is
// stopped, a gesture that changed the view starts one single acquisition so that the view is filled.
#include <cstdint>

namespace zs {

struct TAnalysisTier;

// A trace drag of `signal` (Ch1..M4) by dv and dh. A channel moves by its offset when `byOffset`,
// else by its position, and the trigger position follows dh; a function or memory moves by the
// position of the view it is shown in.
void ApplySignalDragShift(TAnalysisTier& st, int signal, bool byOffset, double dv, double dh);
// As above, with the channel's own choice between offset and position ("SHADOW:Ch<n>:OfsPos").
void ApplySignalDragShift(TAnalysisTier& st, int signal, double dv, double dh);
// A drag inside zoom zone 1..4.
void ApplyZoomDragShift(TAnalysisTier& st, int signal, int zone, double dv, double dh);
// A box zoom over the sources of `signals` (bit = source): mode 0 horizontal only, 1 vertical only,
// 2 both; the box is given by its height and bottom (vertical fractions from the bottom edge) and its
// width and left edge (horizontal fractions).
void ApplyMouseDragShift(TAnalysisTier& st, uint16_t signals, int mode, double height, double bottom, double width,
                         double left);

// The vertical zoom factor of a box `height` high: 50 for a box of 0.02 or less, else 1 / height.
double BoxZoomFactor(double height);
// A scale divided by the zoom factor, never below `floor` nor below the setting's own minimum.
double ZoomedScale(double scale, double factor, double floor, double handlerMin);

}  // namespace zs
