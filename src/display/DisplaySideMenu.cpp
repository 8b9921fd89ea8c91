/*
 * Builds what the display side menu binds to, meaning setting paths, labels and a button state
 * derived from the current settings, and supplies colour element names and a colour merge.
 */
#include "display/DisplaySideMenu.h"

#include <algorithm>

#include "display/DisplayServices.h"
#include "display/DisplaySettings.h"
#include "display/DisplayState.h"
#include "display/DisplayTier.h"
#include "display/DisplayTypes.h"
#include "framework/HandlerKinds.h"
#include "signal/ScreenElementColors.h"

namespace zs {

TDisplayMenuBinding DisplayMenuBinding(const TDisplayTier& st) {
    const TDisplaySettings& d = st.Display.Settings;
    TDisplayMenuBinding b;
    // Clamping stops at snDB, so a histogram selection yields the snDB paths.
    const std::string s = DisplaySourceMnemonic(std::clamp<int>(ValueOr(d.TraceSel, 0), 0, snDB));
    const std::string p = ":Displ:" + s + ":";
    b.InkStyle = p + "Persistence";
    b.ChartStyle = p + "Style";
    b.PersistTime = p + "PersistTime";
    b.RefreshTime = p + "RefreshTime";
    const bool perTrace = ValueOr(d.TraceMode, 0) == 1;
    b.InkLabel = perTrace ? "Persistence of " + s : "Persistence";
    b.ChartLabel = perTrace ? "Style of " + s : "Style";
    const std::string w = DisplaySourceMnemonic(std::clamp<int>(ValueOr(d.Wfm, 0), 0, snHist));
    // Every format other than sf4YT gets the "Screen2:" prefix.
    b.PlaceOnGratic = (ValueOr(d.Format, 0) == sf4YT ? "Screen4:" : "Screen2:") + w;
    const int src = ValueOr(d.GraySclSrc, 0);
    // A source above snDB or a disabled one counts as pmSimple, which turns the palette buttons
    // off.
    const int mode = src <= snDB && st.Signal.SignalSources.GetEnablity(src) ? PersistenceOfSource(st, src) : pmSimple;
    b.PaletteButtonsEnabled = mode == pmVColorGrad || mode == pmIColorGrad;
    return b;
}

std::vector<std::string> ColorElementNames(const TDisplayTier& st) {
    std::vector<std::string> names;
    for (int i = 0; i < kScreenElementCount; ++i) names.push_back(st.Signal.Colors.Element(i).ElementMnemonic);
    return names;
}

unsigned ColorWithKeptOpacity(unsigned old, unsigned rgb) {
    // The top byte is opacity, capped at 100: old 0xFF102030 with rgb 0x00FF00 gives 0x6400FF00.
    const unsigned opacity = std::min(old >> 24, 100u);
    return opacity << 24 | (rgb & 0xFFFFFFu);
}

}  // namespace zs
