#include "integrity/MaskUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/ErrorLines.h"
#include "common/IniFileDot.h"
#include "common/NumericProcs.h"
#include "common/RegularFile.h"
#include "common/TextUtil.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "core/ModelTable.h"
#include "core/SaveRecall.h"
#include "display/DisplayPages.h"
#include "display/ParamLayers.h"
#include "display/ResultPages.h"
#include "display/ScopeCRT.h"
#include "display/StatusTexts.h"
#include "framework/HandlerKinds.h"
#include "framework/RootTreeSpider.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "integrity/IntegrityTier.h"
#include "integrity/MaskUnitParts.h"
#include "signal/DataBaseObj.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalObj.h"
#include "signal/SignalSources.h"
#include "signal/TimeBaser.h"
#include "signal/WaveformSaveRecall.h"

// The standard masks: choosing a standard and a mask, its margins, and the scales it asks of the channels.

namespace zs {

namespace fs = std::filesystem;
using namespace maskunit;

namespace maskunit {

std::function<bool(double)> Bandwidth(TIntegrityTier& st) {
    TIntegrityTier* p = &st;
    return [p](double f) { return p->Core.Identity.ModelTables.ExceedsBandwidthLimit(f); };
}

void RefreshMarginsControls(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    TMaskHandlers& h = s.H;
    const int stdSel = MaskVal(h.StdIndex, 0), mskSel = MaskVal(h.MaskIndex, 0);
    const bool built = s.Current.StandardMaskAtTheScreen() && s.Image && s.Current.FStandardIndex == stdSel;
    const TTypeOfMargins t = s.Current.FMarginsType;
    const bool can = built && t != tomNone && t != tom5000NoneMargins;
    const bool std = MaskVal(h.CreateAs, 0) == mcaStd;
    if (h.MarginsOn) h.MarginsOn->SetDisabled(!(std && can));
    const bool assigned = built && s.Current.FMskIndex == mskSel;
    if (h.MarginsOn) {
        const bool on = assigned && t != tomNone && s.Current.FMaskMargins != 0;
        if (MaskVal(h.MarginsOn, false) != on) h.MarginsOn->ChangeValueFromProgram(on);
    }
    if (h.MarginsVal) {
        if (assigned && s.Current.FMaskMargins != 0 && h.MarginsVal->GetValueForProgram() != s.Current.FMaskMargins)
            h.MarginsVal->ChangeValueFromProgram(static_cast<int64_t>(s.Current.FMaskMargins));
        h.MarginsVal->SetDisabled(!(std && can && MaskVal(h.MarginsOn, false)));
    }
}

void ApplyStdMaskMargins(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    TMaskHandlers& h = s.H;
    const bool marginsOn = h.MarginsOn && !h.MarginsOn->Disabled() && MaskVal(h.MarginsOn, false);
    const int v = marginsOn && h.MarginsVal ? static_cast<int>(h.MarginsVal->GetValueForProgram()) : 0;
    const int stdSel = MaskVal(h.StdIndex, 0), mskSel = MaskVal(h.MaskIndex, 0);
    if (s.Image && s.Current.StandardMaskAtTheScreen() && s.Current.FStandardIndex == stdSel &&
        s.Current.FMskIndex == mskSel && s.Current.FMaskMargins == v)
        return;
    LoadFromFileAndDrawStandardMask(st, stdSel, mskSel);
    // A first build with margins possible keeps asking: apply the value now that they are enabled.
    RefreshMarginsControls(st);
}

void OnMaskSelected(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    if (MaskVal(s.H.BuildImmediate, false)) {
        RecordUndo(st);
        ApplyStdMaskMargins(st);
    }
    RefreshMarginsControls(st);
}

void OnStandardSelected(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    const int sel = MaskVal(s.H.StdIndex, 0);
    if (sel >= s.Standards.QuantityOfNotEmptyStandards()) {
        s.Masks.Clear();
        if (s.H.MaskIndex) s.H.MaskIndex->SetItemsDelimitedStrings("");
        return;
    }
    std::string error;
    s.Masks.FindMaskInDirOrFillListOfMasks(s.Standards.GetStdMaskDir(sel), false, Bandwidth(st), &error);
    if (!error.empty()) Message(st, error);
    std::string items;
    for (int i = 0; i < s.Masks.QuantityOfMasks(); ++i)
        items += (i ? "," : "") + std::string("\"") + s.Masks.MaskName(i) + "\t" + s.Masks.BitRateS(i) + "\"";
    if (s.H.MaskIndex) {
        s.H.MaskIndex->SetItemsDelimitedStrings(items);
        if (s.H.MaskIndex->GetValueForProgram() != 0 && s.Masks.QuantityOfMasks() > 0)
            s.H.MaskIndex->ChangeValueFromProgram(0);
        else
            OnMaskSelected(st);
    }
}

void RefillStandardItems(TIntegrityTier& st) {
    TMaskState& s = MaskMS(st);
    std::string items;
    for (int n = 0; n < s.Standards.QuantityOfNotEmptyStandards(); ++n)
        items += (n ? "," : "") + std::string("\"") + s.Standards.FilledName(n) + "\"";
    if (s.H.StdIndex) s.H.StdIndex->SetItemsDelimitedStrings(items);
}

void OnCreateAs(TIntegrityTier& st) {
    TMaskHandlers& h = MaskMS(st).H;
    const int v = MaskVal(h.CreateAs, 0);
    for (TAppleHandler* a :
         std::initializer_list<TAppleHandler*>{h.AutoSource, h.AutoUnit, h.AutoDeltaX, h.AutoDeltay, h.AutoBuild})
        if (a) a->SetDisabled(v != mcaAuto);
    if (h.Editing) h.Editing->SetDisabled(v != mcaEdit);
    for (TAppleHandler* a : std::initializer_list<TAppleHandler*>{h.StdIndex, h.MaskIndex, h.BuildImmediate, h.Align})
        if (a) a->SetDisabled(v != mcaStd);
    if (h.Editing && MaskVal(h.Editing, false)) h.Editing->ChangeValueFromProgram(false);
    if (h.BuildImmediate && MaskVal(h.BuildImmediate, false)) h.BuildImmediate->ChangeValueFromProgram(false);
    RefreshEditCommands(st);
    RefreshMarginsControls(st);
}

void SetScalesOfChannelsForCurrentMask(TIntegrityTier& st) {
    TCurrentMask& m = MaskMS(st).Current;
    if (!m.StandardMaskAtTheScreen() || !MaskVal(MaskMS(st).H.Align, false)) return;
    TRootTreeSpider& root = st.Root();
    if (m.FKindOfMask == komStdPulse) {
        m.FVoltDiv = std::clamp(m.FVoltDiv, 0.001, 0.255);
        m.FVolt128 = std::clamp(m.FVolt128, -1.0, 1.0);
        for (int c = 1; c <= 4; ++c) {
            root.Exec("Ch" + std::to_string(c) + ":Scale " + FloatToStrDot(m.FVoltDiv));
            root.Exec("Ch" + std::to_string(c) + ":Offset " + FloatToStrDot(m.FVolt128));
        }
    }
    // An eye mask lies on fixed places of the screen: a bit over six divisions with its crossings at
    // quanta 800 and 3200, the zero level two divisions below the middle and the one level two above.
    // The time scale alone leaves the eye where the signal happens to be, so the source's eye (from the
    // waveform on the screen, before anything moves it) gives the delay and the vertical scale too.
    const int src = m.FMask_MasterSignal;
    TEyeForMask eye;
    if (m.FKindOfMask == komStdEye && IsYTSignal(src)) {
        const TSignalObj& o = st.Signal.YT(src);
        std::vector<std::pair<double, double>> pts;
        pts.reserve(static_cast<size_t>(std::max(0, o.KolPointsZoom())));
        for (int i = 0; i < o.KolPointsZoom(); ++i) {
            const double v = o.GetZoomPointValue(i);
            if (v != NoPointValue) pts.emplace_back(o.GetMainTimeOf_PointOfSignal(i), v);
        }
        eye = MeasureEyeForMask(pts, m.FBitPeriod);
        if (eye.Levels && src <= snCh4) {
            const double perDiv = (eye.One - eye.Zero) / 4;
            const double middle = (eye.One + eye.Zero) / 2 + o.SmartVertPosition() * perDiv;
            const std::string ch = "Ch" + std::to_string(src + 1);
            try {
                root.Exec(ch + ":Scale " + FloatToStrDot(perDiv));
                root.Exec(ch + ":Offset " + FloatToStrDot(middle));
            } catch (const std::exception& e) {
                // Beyond the channel's range: the eye stays as large as the channel can show it.
                Message(st, ch + ": " + e.what());
            }
        }
    }
    SetTimeScaleFlagged(st, m.FRazv);
    UpdateScaleInUnits(st);
    if (eye.Crossing) {
        // The screen's middle is the eye's centre, half a bit after a crossing; of the centres, the one
        // nearest to the present delay keeps the view where the user had it.
        const double T = m.FBitPeriod;
        const double centre = eye.CrossingPhase + T / 2;
        const double now = GetTriggerDelay(st);
        double delay = centre + std::nearbyint((now - centre) / T) * T;
        const double earliest = -5 * GetTimeScaleValue(st);
        while (delay < earliest) delay += T;
        try {
            root.Exec("TB:Delay " + FloatToStrDot(delay));
        } catch (const std::exception& e) {
            Message(st, std::string("TB:Delay: ") + e.what());
        }
    }
}

}  // namespace maskunit

}  // namespace zs
