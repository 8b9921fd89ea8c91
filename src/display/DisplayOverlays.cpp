/*
 * Connects the zoom zone frames, the screen labels and the panel's two memory bars to the hooks
 * through which their update is requested. InstallDisplayOverlays fills the hooks; each later call
 * looks the panel up afresh and leaves the bars alone when there is none. The hooks keep a plain
 * pointer to the tier, so it must outlive them, and AcqHooks must exist before the installation.
 */
#include "display/DisplayOverlays.h"

#include <functional>
#include <utility>

#include "display/DisplayTier.h"
#include "display/RecordBar.h"
#include "display/ScopeCRT.h"
#include "display/ScreenLabels.h"
#include "display/ZoomZones.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

void FeedMemoBars(TDisplayTier& st, const TMemoBarsData& d) {
    TScopeCRT* p = st.Display.Panel.get();
    if (!p) return;
    for (int i = 0; i < 2; ++i) {
        TMyMemoBar& bar = p->MemoBar(i);
        bar.SetTextRasterizer(st.Display.Env.Text);
        bar.SetScreenColor(st.Signal.Colors.ScreenElementColor(63));  // the "Screen" element
        bar.SetTimeByDiv(d.TimePerDiv);
        bar.SetSeqDelayS(d.Delay);
        bar.SetTriggerPosPerc(d.TriggerPosition);
        bar.SetZoom2OnSeparatedScr(d.ZonesApart);
        for (size_t z = 0; z < 4; ++z) {
            // A begin of -1 marks the zone as absent, while 0 is a real position. Absent zones are
            // still written, with a default TZoomPos, so each feed sets all four.
            const bool present = d.ZoneBegin[z] > -0.5;
            bar.SetZoomZones(static_cast<int>(z) + 1, present ? TZoomPos{d.ZoneBegin[z], d.ZoneEnd[z]} : TZoomPos{});
        }
    }
}

}  // namespace

void InstallDisplayOverlays(TDisplayTier& st) {
    TDisplayTier* ps = &st;
    InstallZoomZones(st);
    InstallScreenLabels(st);
    // Rebuilt screens have lost their frames and labels.
    st.Display.Hooks.MarkAllZoneFramesForRepaint = [ps] {
        MarkAllZoneFramesForRepaint(*ps);
        RequestLabelRedraw(*ps);
    };
    st.Signal.AcqHooks->Display.SetMemoBars = [ps](const TMemoBarsData& d) { FeedMemoBars(*ps, d); };
    st.Signal.AcqHooks->Display.RepaintMemoryBars = [ps] {
        if (TScopeCRT* p = ps->Display.Panel.get())
            for (int i = 0; i < 2; ++i) p->MemoBar(i).RequestRepaint();
    };
}

}  // namespace zs
