/*
 * Holds the print settings and does the geometry and pixel work of a print. RegisterPrintCommands
 * files the settings and keeps their handlers in st.Core.Print; a change calls the print window's
 * hooks and then refreshes the preview. CalcPageRect places the image on the page, CalcPreviewZone
 * shapes the preview like the page, and MapPageRectToPreview carries the first result into the
 * second. PreparePrintedPicture makes the pixels from the client image, and TRunStateGuard keeps
 * the acquisition stopped for as long as it lives.
 */
#include "core/Printing.h"

#include <algorithm>
#include <cmath>

#include "common/NumericProcs.h"
#include "core/CoreTier.h"
#include "framework/HandlerKinds.h"

namespace zs {

namespace {

void Refresh(TCoreTier& st) { CallHook(st.Core.Print.Hooks.RefreshPrintPreview); }

}  // namespace

void RegisterPrintCommands(TCoreTier& st) {
    TRootTreeSpider& root = st.Root();
    // The callbacks keep this pointer, so st has to stay at its address as long as the handlers
    // can call them.
    TCoreTier* p = &st;
    TPrintState& pr = st.Core.Print;
    pr.PrintIndex =
        root.AddDropDownHandler("Print:PrintIndex", "Printer Index",
                                {.AfterChange =
                                     [p](TAppleHandler* h) {
                                         // The printer is switched before the refresh, so that the
                                         // preview is drawn with the new printer's page.
                                         CallHook(p->Core.Print.Hooks.SelectPrinter,
                                                  static_cast<TDropDownApplHandler*>(h)->GetValueForProgram());
                                         Refresh(*p);
                                     },
                                 .ItemMnemonics = "Default"});
    pr.Orientation = root.AddRadioSwCommand(
        "Print:Orientation", {.AfterChange =
                                  [p](TAppleHandler* h) {
                                      CallHook(p->Core.Print.Hooks.SetOrientation,
                                               static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram());
                                      Refresh(*p);
                                  },
                              .ItemMnemonics = "Portra,Lands"});
    // The items must stay in the order of TPrintSource, since the value is compared with psWindow:
    // Window 0, Client 1, Scope 2.
    pr.Source = root.AddRadioSwCommand(
        "Print:Source", {.InitVal = psClient,
                         .AfterChange =
                             [p](TAppleHandler* h) {
                                 // InvertColor is registered after Source, so its pointer is still
                                 // null if this runs in between. Inversion is disabled for Window
                                 // because PreparePrintedPicture does not invert that source.
                                 if (p->Core.Print.InvertColor)
                                     p->Core.Print.InvertColor->SetDisabled(
                                         static_cast<TRadioSwApplHandler*>(h)->GetValueForProgram() == psWindow);
                                 Refresh(*p);
                             },
                         .ItemMnemonics = "Window,Client,Scope"});
    pr.InvertColor = root.AddOnOffCommand("Print:InvertColor", false, nullptr, [p](TAppleHandler*) { Refresh(*p); });
    pr.InvertColor->SetDisabled(true);
    pr.Margins = root.AddRadioSwCommand("Print:Margins", {.InitVal = pmNormal,
                                                          .AfterChange = [p](TAppleHandler*) { Refresh(*p); },
                                                          .ItemMnemonics = "Min,Normal,Large"});
}

// The fallbacks of these three readers repeat the initial values given in RegisterPrintCommands;
// change both together.
int PrintSource(const TCoreTier& st) { return ValueOr(st.Core.Print.Source, static_cast<int>(psClient)); }
int PrintMargins(const TCoreTier& st) { return ValueOr(st.Core.Print.Margins, static_cast<int>(pmNormal)); }
bool PrintInvertColor(const TCoreTier& st) { return ValueOr(st.Core.Print.InvertColor, false); }

void SetPrinterList(TCoreTier& st, const std::vector<std::string>& names, int current) {
    TDropDownApplHandler* h = st.Core.Print.PrintIndex;
    if (!h) return;
    std::string items;
    for (const std::string& n : names) {
        std::string clean = n;
        // A comma separates the items of the list, so one inside a name would make two entries and
        // shift the index of every later printer. "Lab, room 2" goes in with a blank in place of
        // its comma.
        std::replace(clean.begin(), clean.end(), ',', ' ');
        // An unnamed printer still gets an entry, which keeps the list positions equal to those in
        // names.
        items += (items.empty() ? "" : ",") + (clean.empty() ? std::string("Printer") : clean);
    }
    h->SetNewItemMnemonics(items.empty() ? std::string("Default") : items);
    // Comes after the new items are set, because current is a position in the new list. An index
    // outside names is ignored, and one already selected is not set again.
    if (current >= 0 && current < static_cast<int>(names.size()) && current != h->GetValueForProgram())
        h->ChangeValueFromProgram(current);
}

// Example at 600 pixels per inch: a page of 5100 x 6600 with normal margins leaves 4140 x 5640. An
// 800 x 600 image is relatively wider than that, so it gets the full width 4140 and the height
// 3105. With MarginX 100, Left is 480 - 100 = 380.
TPrintRect CalcPageRect(const TPrinterMetrics& m, int margins, int w, int h) {
    if (w <= 0 || h <= 0 || m.ScalingX <= 0 || m.ScalingY <= 0) return {};
    TPrintRect r;
    int availW = m.PrintableWidth, availH = m.PrintableHeight;
    if (margins != pmMin) {
        const double inch = margins == pmLarge ? 1.5 : 0.8;
        // Margins are measured from the paper's edge but the result from the printable area, hence
        // the subtraction. It goes negative where the printable area starts further in than the
        // margin.
        r.Left = NearestInt(inch * m.ScalingX) - m.MarginX;
        r.Top = NearestInt(inch * m.ScalingY) - m.MarginY;
        availW = m.FullPageWidth - NearestInt(2 * inch * m.ScalingX);
        availH = m.FullPageHeight - NearestInt(2 * inch * m.ScalingY);
    }
    // Margins can use up a small page: 2.5 inches less twice 1.5 leaves nothing, and the result is
    // an empty rectangle.
    if (availW <= 0 || availH <= 0) return {};
    // The fit is done in inches because the two axes may differ in pixels per inch; in raw pixels
    // the image would then come out stretched.
    double wi = static_cast<double>(availW) / m.ScalingX, hi = static_cast<double>(availH) / m.ScalingY;
    if (static_cast<double>(w) / h <= wi / hi)
        wi = w * hi / h;
    else
        hi = h * wi / w;
    r.Width = NearestInt(m.ScalingX * wi);
    r.Height = NearestInt(m.ScalingY * hi);
    return r;
}

TPrintRect CalcPreviewZone(const TPrinterMetrics& m, const TPrintRect& place) {
    if (place.Width <= 0 || place.Height <= 0 || m.FullPageWidth <= 0 || m.FullPageHeight <= 0 || m.ScalingX <= 0 ||
        m.ScalingY <= 0)
        return {};
    // Width to height in inches, again for unequal scalings. A page of 8.5 x 11 inches gives about
    // 0.773, so a 400 x 400 place gets a zone 309 wide, moved right by 45.
    const double aspect =
        (static_cast<double>(m.FullPageWidth) / m.ScalingX) / (static_cast<double>(m.FullPageHeight) / m.ScalingY);
    TPrintRect z = place;
    if (static_cast<double>(place.Width) / place.Height > aspect) {
        // At least one pixel stays, however thin the place is.
        z.Width = std::max(1, NearestInt(place.Height * aspect));
        z.Left = place.Left + (place.Width - z.Width) / 2;
    } else {
        z.Height = std::max(1, NearestInt(place.Width / aspect));
        z.Top = place.Top + (place.Height - z.Height) / 2;
    }
    return z;
}

TPrintRect MapPageRectToPreview(const TPrinterMetrics& m, const TPrintRect& r, int zoneW, int zoneH) {
    if (m.FullPageWidth <= 0 || m.FullPageHeight <= 0) return {};
    auto x = [&](int v) { return NearestInt(static_cast<double>(v) * zoneW / m.FullPageWidth); };
    auto y = [&](int v) { return NearestInt(static_cast<double>(v) * zoneH / m.FullPageHeight); };
    // Both edges are mapped and the size is their difference, so the far edge lands where its own
    // position rounds to. With a page 1000 wide and a zone of 100, the span 14 to 27 becomes 1 to
    // 3, width 2; scaling the width 13 alone would give 1.
    const int left = x(r.Left + m.MarginX), top = y(r.Top + m.MarginY);
    return {left, top, x(r.Left + m.MarginX + r.Width) - left, y(r.Top + m.MarginY + r.Height) - top};
}

TPrintPicture PreparePrintedPicture(const TPrintPicture& client, const TPrintRect& scope, int source, bool invert,
                                    uint32_t background) {
    TPrintPicture out;
    if (source == psWindow) {
        out.Width = out.Height = 10;
        out.Pixels.assign(100, 0xFFFF0000u);
        return out;
    }
    // The screen rectangle within the image.
    const int l = std::clamp(scope.Left, 0, client.Width), t = std::clamp(scope.Top, 0, client.Height);
    // The lower bound l keeps the width from going negative: a rectangle wholly outside the image
    // comes out empty.
    const int r = std::clamp(scope.Left + scope.Width, l, client.Width);
    const int b = std::clamp(scope.Top + scope.Height, t, client.Height);
    const uint32_t c = background & 0x00FFFFFFu;
    // A pixel equal to the background gives 0 in the exclusive-or and so white after inversion.
    // With background 0x202020, the pixel 0xFFFF00 becomes 0x2020DF. The top byte is left out of
    // the calculation and set to FF.
    auto inverted = [c](uint32_t px) { return 0xFF000000u | (~(c ^ (px & 0x00FFFFFFu)) & 0x00FFFFFFu); };
    if (source == psScope) {
        out.Width = r - l;
        out.Height = b - t;
        out.Pixels.resize(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height));
        for (int y = 0; y < out.Height; ++y)
            for (int x = 0; x < out.Width; ++x) {
                const uint32_t px = client.At(l + x, t + y);
                out.Pixels[static_cast<size_t>(y) * static_cast<size_t>(out.Width) + static_cast<size_t>(x)] =
                    invert ? inverted(px) : px;
            }
        return out;
    }
    // The whole client image is kept and only the pixels inside the clipped rectangle are
    // inverted, so what surrounds the screen prints in its own colours.
    out = client;
    if (invert)
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                uint32_t& px =
                    out.Pixels[static_cast<size_t>(y) * static_cast<size_t>(out.Width) + static_cast<size_t>(x)];
                px = inverted(px);
            }
    return out;
}

int ChoosePrintSource(TCoreTier& st, bool haveWholeWindowImage) {
    int source = PrintSource(st);
    if (source == psWindow && !haveWholeWindowImage) {
        source = psClient;
        if (st.Core.Print.Source) st.Core.Print.Source->ChangeValueFromProgram(psClient);
    }
    return source;
}

TRunStateGuard::TRunStateGuard(TCoreTier& st) : FState(st), FRunState(GetRunControlState(st)) {
    // FRunState was read in the initializer list, before this stop changes the state. The break
    // below is called even when nothing was running.
    if (FRunState != rcsStop) SetRunControlStop(st);
    CallHook(st.Core.Hooks.BreakAcquisition, false);
}

TRunStateGuard::~TRunStateGuard() {
    try {
        // Writes only on a difference. If the state was stop at the start and a run began
        // meanwhile, this stops it again.
        if (GetRunControlState(FState) != FRunState) SetRunControlState(FState, FRunState);
    } catch (...) {
        // A destructor may run while an exception is on its way; the run state stays as it is then.
    }
}

}  // namespace zs
