/*
 * Builds a flat list of hook names with a flag for whether each holds a callable, and a second
 * list comparing how many hooks a group declares with how many fit in its size. HookCensus walks
 * the program state and hands each group to Take, which visits the group's own hook list and adds
 * the group's path as a prefix. Hooks that stand alone are added by hand. HookGroupSizes needs no
 * state, as it works from the types. Neither function calls or changes a hook.
 */
#include "program/HookCensus.h"

#include <functional>
#include <memory>

#include "instrument/SimGenerator.h"
#include "instrument/SimInstrument.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/AcqSettingsHooks.h"

namespace zs {

namespace {

// Every hook of a group, by the name its list gives it.
template <class G>
void Take(std::vector<THookEntry>& out, const std::string& prefix, G& group) {
    // The visitor is generic because hooks in one group can have different signatures. Converting
    // a hook to bool tells whether it holds a target, without calling it. The prefix must end in
    // its own dot: "Core.Hooks." and "BreakAcquisition" give "Core.Hooks.BreakAcquisition".
    G::VisitHooks(group, [&](const char* name, const auto& hook) {
        out.push_back({prefix + name, static_cast<bool>(hook)});
    });
}

// A group that holds nothing but its hooks is as large as its list says.
template <class G>
THookGroupSize SizeOf(const char* name) {
    // The division relies on std::function having the same size for different signatures. If that
    // size is 32 bytes, a group of 160 bytes holds 5 hooks; a sixth one missing from the list
    // would give 6 held against 5 named. The name is kept as a pointer, so it should be a string
    // literal.
    return {name, G::kHookCount, sizeof(G) / sizeof(std::function<void()>)};
}

}  // namespace

// The prefixes are typed by hand and repeat the path of the member passed beside them. Renaming or
// moving a group in the state means changing its string too, since the compiler doesn't compare
// them.
std::vector<THookEntry> HookCensus(TProgramState& st, TStartupUi* ui) {
    std::vector<THookEntry> out;
    Take(out, "Framework.Env.", st.Framework.Env);
    Take(out, "Framework.Undo.", st.Framework.Undo);
    Take(out, "Framework.Editors.", st.Framework.Editors);
    Take(out, "Core.Hooks.", st.Core.Hooks);
    Take(out, "Core.Link.", st.Core.Link);
    Take(out, "Core.MainWindow.Hooks.", st.Core.MainWindow.Hooks);
    Take(out, "Core.SideMenus.Hooks.", st.Core.SideMenus.Hooks);
    Take(out, "Core.SaveRecall.Hooks.", st.Core.SaveRecall.Hooks);
    Take(out, "Core.Language.Strings.", st.Core.Language.Strings);
    Take(out, "Core.Print.Hooks.", st.Core.Print.Hooks);
    // These two hooks are direct members of the state and not part of a visited group, so their
    // full names are written out. A new hook of this kind appears in the census only when a line
    // is added for it.
    out.push_back({"Core.Identity.OthersFolder", static_cast<bool>(st.Core.Identity.OthersFolder)});
    out.push_back({"Core.ShowDlgQevForm", static_cast<bool>(st.Core.ShowDlgQevForm)});
    Take(out, "Signal.Hooks.", st.Signal.Hooks);
    // AcqHooks is dereferenced without a test, here and in the lines that follow, so it must exist
    // before the census is taken.
    Take(out, "Signal.AcqHooks->Window.", st.Signal.AcqHooks->Window);
    Take(out, "Signal.AcqHooks->Link.", st.Signal.AcqHooks->Link);
    Take(out, "Signal.AcqHooks->Display.", st.Signal.AcqHooks->Display);
    Take(out, "Signal.AcqHooks->Acquisition.", st.Signal.AcqHooks->Acquisition);
    Take(out, "Signal.AcqHooks->EyeLine.", st.Signal.AcqHooks->EyeLine);
    Take(out, "Signal.AcqHooks->Calibration.", st.Signal.AcqHooks->Calibration);
    Take(out, "Signal.AcqHooks->Tdr.", st.Signal.AcqHooks->Tdr);
    Take(out, "Signal.AcqHooks->PatternSearch.", st.Signal.AcqHooks->PatternSearch);
    Take(out, "Signal.Tdr.Hooks.", st.Signal.Tdr.Hooks);
    Take(out, "Signal.SignalSources.Hooks.", st.Signal.SignalSources.Hooks);
    Take(out, "Signal.TimeBase.PeakDetect.", st.Signal.TimeBase.PeakDetect);
    Take(out, "Signal.Utility.Hooks.", st.Signal.Utility.Hooks);
    Take(out, "Signal.Sim.", st.Signal.Sim);
    // The two Road hooks are listed one by one, in the same way as the single hooks of the core.
    out.push_back({"Signal.Senders.Road.Link", static_cast<bool>(st.Signal.Senders.Road.Link)});
    out.push_back({"Signal.Senders.Road.Simulated", static_cast<bool>(st.Signal.Senders.Road.Simulated)});
    Take(out, "Instrument.Hooks.", st.Instrument.Hooks);
    out.push_back({"Instrument.UsbErrorTextHook", static_cast<bool>(st.Instrument.UsbErrorTextHook)});
    Take(out, "Instrument.Selection.", st.Instrument.Selection);
    // The simulator's parts are optional. When one is absent its hooks are left out of the list
    // and not reported as uninstalled, so the length of the census depends on the state.
    if (st.Instrument.Simulator.Gss) Take(out, "Instrument.Simulator.Gss.", *st.Instrument.Simulator.Gss);
    if (st.Instrument.Simulator.Instrument)
        Take(out, "Instrument.Simulator.Instrument.", *st.Instrument.Simulator.Instrument);
    Take(out, "Instrument.Acq.Hooks.", st.Instrument.Acq.Hooks);
    Take(out, "Instrument.Acq.Engine.", st.Instrument.Acq.Engine);
    Take(out, "Instrument.Acq.Interpolator.", st.Instrument.Acq.Interpolator);
    Take(out, "Display.Hooks.", st.Display.Hooks);
    Take(out, "Display.Env.", st.Display.Env);
    Take(out, "Display.ZoomDefinedScales.Hooks.", st.Display.ZoomDefinedScales.Hooks);
    Take(out, "Display.Pages.TopTextHooks.", st.Display.Pages.TopTextHooks);
    Take(out, "Display.Pages.MarkerServices.", st.Display.Pages.MarkerServices);
    Take(out, "Analysis.Meas.Hooks.", st.Analysis.Meas.Hooks);
    Take(out, "Analysis.Limit.Hooks.", st.Analysis.Limit.Hooks);
    Take(out, "Analysis.Autoscale.Hooks.", st.Analysis.Autoscale.Hooks);
    Take(out, "Calibration.Hooks.", st.Calibration.Hooks);
    Take(out, "Integrity.Jitter.Hooks.", st.Integrity.Jitter.Hooks);
    // The window services are counted only when the caller passes them; with the default null
    // argument no "StartupUi." entries appear.
    if (ui) Take(out, "StartupUi.", *ui);
    return out;
}

// Only a group made up entirely of hooks belongs here, because other data of sufficient size would
// raise Held above Named. The list is kept by hand: a new group is compared only after its type is
// added, with the type and its text matching.
std::vector<THookGroupSize> HookGroupSizes() {
    return {
        SizeOf<TCoreHooks>("TCoreHooks"),
        SizeOf<TMainWindowHooks>("TMainWindowHooks"),
        SizeOf<TSideMenuFrameHooks>("TSideMenuFrameHooks"),
        SizeOf<TSaveRecallHooks>("TSaveRecallHooks"),
        SizeOf<TPrintHooks>("TPrintHooks"),
        SizeOf<TUtilityHooks>("TUtilityHooks"),
        SizeOf<TSignalHooks>("TSignalHooks"),
        SizeOf<TAcqSettingsWindowHooks>("TAcqSettingsWindowHooks"),
        SizeOf<TAcqSettingsLinkHooks>("TAcqSettingsLinkHooks"),
        SizeOf<TAcqSettingsDisplayHooks>("TAcqSettingsDisplayHooks"),
        SizeOf<TAcqSettingsAcquisitionHooks>("TAcqSettingsAcquisitionHooks"),
        SizeOf<TAcqSettingsEyeLineHooks>("TAcqSettingsEyeLineHooks"),
        SizeOf<TAcqSettingsCalibrationHooks>("TAcqSettingsCalibrationHooks"),
        SizeOf<TAcqSettingsTdrHooks>("TAcqSettingsTdrHooks"),
        SizeOf<TAcqSettingsPatternSearchHooks>("TAcqSettingsPatternSearchHooks"),
        SizeOf<TSignalSourceHooks>("TSignalSourceHooks"),
        SizeOf<TTdrHooks>("TTdrHooks"),
        SizeOf<TInstrumentHooks>("TInstrumentHooks"),
        SizeOf<TSimulatedInstrumentHooks>("TSimulatedInstrumentHooks"),
        SizeOf<TAcquisitionHooks>("TAcquisitionHooks"),
        SizeOf<TAcqEngineHooks>("TAcqEngineHooks"),
        SizeOf<TDisplayHooks>("TDisplayHooks"),
        SizeOf<TScalesPageHooks>("TScalesPageHooks"),
        SizeOf<TTopTextHooks>("TTopTextHooks"),
        SizeOf<TMarkerLayerServices>("TMarkerLayerServices"),
        SizeOf<TMeasHooks>("TMeasHooks"),
        SizeOf<TLimitTestHooks>("TLimitTestHooks"),
        SizeOf<TAutoscaleHooks>("TAutoscaleHooks"),
        SizeOf<TJitterHooks>("TJitterHooks"),
        SizeOf<TStartupUi>("TStartupUi"),
        SizeOf<TCalibrationHooks>("TCalibrationHooks"),
    };
}

}  // namespace zs
