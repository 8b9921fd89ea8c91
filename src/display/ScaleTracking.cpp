/*
 * Maintains a result page that lists the scale and offset of the visible signals, first for the
 * main screen and then for each zoom zone. An update first works out which lines should exist and
 * compares them with the codes remembered from the last build. The page's lines are rebuilt only
 * on a difference or a request, while the values are written on every update.
 */
#include "display/ScaleTracking.h"

#include <vector>

#include "common/NumericProcs.h"
#include "display/DisplayState.h"
#include "display/DisplayTier.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalSources.h"

namespace zs {

namespace {

bool Visible(const TDisplayTier& st, int sn) { return st.Signal.SignalSources.SignalVisible(sn); }

std::string Number(int digits, double v, const TSettingsEnv& env) {
    return FormatValueWithPrefix(ammBoth, digits, false, v, false, false, true, env.Text("Undefined"));
}

}  // namespace

// Does nothing unless both page hooks are set. Setting FDisplayedLines to 0 makes the line
// comparison below fail as soon as one signal is visible, which forces the rebuild.
void TZoomDefinedScales::Update(TDisplayTier& st, bool unconditionally) {
    if (!Hooks.GetPage || !Hooks.OpenPage) return;
    TSettingsEnv& env = st.Env();
    const std::string caption = env.Text("Scales");
    IScalesPage* page = Hooks.GetPage(caption);
    if (!page) {
        page = Hooks.OpenPage(caption);
        if (!page) return;
        page->SetHeaders("¶Vertical Scale¶Offset + Position¶Horizontal Scale¶Delay + Position", "155,150,150,150,150");
        page->Rebuild();
        if (Hooks.MakeActive) Hooks.MakeActive(page);
        FDisplayedLines = 0;
    } else if (unconditionally) {
        FDisplayedLines = 0;
    }

    const TSignalHooks& sh = st.Signal.Hooks;
    const int zones = sh.GetZoomZoneCount ? std::min(std::max(sh.GetZoomZoneCount(), 0), 4) : 0;
    std::vector<int> expected;
    // A line's code is signal + 100 * zone, so 203 is signal 3 in zone 2. With 13 signals and five
    // passes 65 lines are possible, so the limit keeps the codes inside FlinesSignalsCode.
    for (int z = 0; z <= zones; ++z)
        for (int s = 0; s < 14; ++s)
            if (s != 12 && Visible(st, s) && expected.size() < kMaxLines) expected.push_back(s + 100 * z);

    bool differs = static_cast<int>(expected.size()) != FDisplayedLines;
    for (size_t i = 0; !differs && i < expected.size(); ++i) differs = expected[i] != FlinesSignalsCode[i];
    // A colour change leaves the codes equal, so it needs the explicit request to get the lines
    // rebuilt.
    if (differs || page->AllLinesDestroyed() || FRebuildRequested) {
        FRebuildRequested = false;
        page->ClearAllLines();
        for (size_t i = 0; i < expected.size(); ++i) {
            const int code = expected[i], s = code % 100, z = code / 100;
            FlinesSignalsCode[i] = code;
            const bool dimmed = z > 0 && Hooks.ZoneDimmed && Hooks.ZoneDimmed(z);
            std::string name;
            if (s == 13) {
                const int src = Hooks.DatabaseSource ? Hooks.DatabaseSource() : -1;
                name = "DB (" +
                       (src >= 0 && src < 12 ? st.Signal.YT(src).SignalFullName()
                                             : st.Signal.Signal(13).SignalFullName()) +
                       ")";
            } else {
                name = st.Signal.Signal(s).SignalFullName();
            }
            if (z > 0) name += FormatTextWithInt(" (Zoom %d)", z);
            page->AddLine(SignalColorBits(s, true, dimmed), name);
        }
        FDisplayedLines = static_cast<int>(expected.size());
        page->Rebuild();
        // Clears the page's destroyed flag, which starts as true; left set, it would cause a
        // rebuild on every update.
        page->AllLinesCreated();
    }

    for (size_t i = 0; i < expected.size(); ++i) {
        const int s = expected[i] % 100, z = expected[i] / 100;
        const TCustomSignalObj& o = st.Signal.Signal(s);
        const double V = o.VoltByDivZoom(), O = o.SmartVertOffset(), P = o.SmartVertPosition();
        const double T = o.GetAuxSec_Div_Without_Zoom(), L = o.Time_LeftScreen_Aux();
        double scale = V, offset = O - P * V, hor = T, delay = L;
        // In a zone the zone's own position replaces the signal's P. For example, V = 1 with
        // factor 2 gives 0.5 per division, and L = -5, E = 4, T = 1 give a delay of -1.
        if (z > 0) {
            // The database has no vertical zone settings of its own: factor 1, position 0.
            const double f = s < 12 && sh.ZoneVertFactor ? sh.ZoneVertFactor(z, s) : 1;
            const double p = s < 12 && sh.ZoneVertPosition ? sh.ZoneVertPosition(z, s) : 0;
            const double F = sh.ZoneHorFactor ? sh.ZoneHorFactor(z) : 1;
            const double E = sh.ZoneLeftEdge ? sh.ZoneLeftEdge(z) : 0;
            scale = V / f;
            offset = O - V * p;
            hor = T / F;
            delay = L + E * T;
        }
        const std::string u = o.OsnEdinicaYZoom(), x = o.Dimens_X_Auxiliary();
        const int line = static_cast<int>(i);
        page->SetCell(line, 1, Number(4, scale, env) + u + "/div");
        page->SetCell(line, 2, Number(4, offset, env) + u);
        page->SetCell(line, 3, Number(5, hor, env) + x + "/div");
        page->SetCell(line, 4, Number(5, delay, env) + x);
    }
}

}  // namespace zs
