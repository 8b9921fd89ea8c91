#pragma once
// Printing a picture of the program: the "Print:" settings, where the picture goes on the page and in
// the preview, how the printed picture is cut out of the window's client image (with the screen's
// background turned white on request), and the guard that keeps the run state across a print.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/HookList.h"

namespace zs {

struct TCoreTier;
class TRadioSwApplHandler;
class TDropDownApplHandler;
class TOnOffAppleHandler;

enum TPrintSource : int { psWindow = 0, psClient = 1, psScope = 2 };
enum TPrintMargins : int { pmMin = 0, pmNormal = 1, pmLarge = 2 };

// The hooks of TPrintHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_PRINT_HOOKS(X)                                                                      \
    X(SelectPrinter, void(int index)) /* makes the printer of the list current */              \
    X(SetOrientation, bool(int orientation)) /* 0 portrait, 1 landscape; false when refused */ \
    X(RefreshPrintPreview, void()) /* while the print window is shown */
// clang-format on

// The print window's services; each is skipped while empty.
struct TPrintHooks {
    ZS_HOOK_GROUP(ZS_PRINT_HOOKS)
};

struct TPrintState {
    TPrintHooks Hooks;
    TDropDownApplHandler* PrintIndex = nullptr;
    TRadioSwApplHandler* Orientation = nullptr;
    TRadioSwApplHandler* Source = nullptr;
    TOnOffAppleHandler* InvertColor = nullptr;
    TRadioSwApplHandler* Margins = nullptr;
};

// Files "Print:PrintIndex", "Print:Orientation", "Print:Source", "Print:InvertColor", "Print:Margins".
void RegisterPrintCommands(TCoreTier& st);
int PrintSource(const TCoreTier& st);
int PrintMargins(const TCoreTier& st);
bool PrintInvertColor(const TCoreTier& st);
// Puts the printer names into the list and selects the current one (names keep no commas).
void SetPrinterList(TCoreTier& st, const std::vector<std::string>& names, int current);

// The current printer's page, in printer pixels.
struct TPrinterMetrics {
    int FullPageWidth = 0, FullPageHeight = 0;    // the physical page
    int PrintableWidth = 0, PrintableHeight = 0;  // the printable area
    int ScalingX = 0, ScalingY = 0;               // pixels per inch
    int MarginX = 0, MarginY = 0;                 // offset of the printable area from the page edge
};

struct TPrintRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TPrintRect&) const = default;
};

// Where an image of w x h pixels goes, in printable-area coordinates: the largest rectangle of the
// image's aspect ratio inside the area the margins leave.
TPrintRect CalcPageRect(const TPrinterMetrics& m, int margins, int w, int h);
// The page-shaped zone of the preview place: as large as fits, centred along the other axis.
TPrintRect CalcPreviewZone(const TPrinterMetrics& m, const TPrintRect& place);
// The page rectangle (plus the printable-area offset) mapped onto a preview zone of zoneW x zoneH.
TPrintRect MapPageRectToPreview(const TPrinterMetrics& m, const TPrintRect& pageRect, int zoneW, int zoneH);

// A 32-bit picture (the bytes of QImage::Format_RGB32: 0x00RRGGBB per pixel), rows without padding.
struct TPrintPicture {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const {
        return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
    }
};

// The picture printed for the sources Client and Scope: the client image, or the screen rectangle
// cut out of it; with inversion the screen's background colour becomes white inside the screen
// rectangle (filled with it, combined by exclusive-or, inverted). Source Window gives a 10 x 10 red
// placeholder: the whole-window image is printed instead. The screen rectangle is clipped to the image.
TPrintPicture PreparePrintedPicture(const TPrintPicture& client, const TPrintRect& scope, int source, bool invert,
                                    uint32_t background);

// The source a print uses: Window falls back to Client (and the setting follows) without a
// whole-window image.
int ChoosePrintSource(TCoreTier& st, bool haveWholeWindowImage);

// Remembers the run state, stops and breaks a running acquisition; puts the run state back when it
// goes out of scope, also when the print fails with an exception.
class TRunStateGuard {
public:
    explicit TRunStateGuard(TCoreTier& st);
    ~TRunStateGuard();
    TRunStateGuard(const TRunStateGuard&) = delete;
    TRunStateGuard& operator=(const TRunStateGuard&) = delete;

private:
    TCoreTier& FState;
    int FRunState;
};

}  // namespace zs
