/*
 * Changes settings of several modules together by looking each up by mnemonic and writing it as
 * the program. The two channel-menu routines open one undo step before their first write, so a
 * single undo takes back all they did; the pattern search's steps open none here. A handler that
 * is looked up directly and not found is skipped, and the rest still applies. The pattern search
 * reaches its steps through the hook that InstallSettingsAcrossModules fills.
 */
#include "program/SettingsAcrossModules.h"

#include <algorithm>
#include <string>

#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "program/ProgramState.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ChannelSettings.h"
#include "signal/PatternSearch.h"

namespace zs {

void ChannelMenuAverage(TProgramState& st) {
    st.Undo().StartPutting();
    if (auto* mode = FindAs<TRadioSwApplHandler>(st, "Acq:Mode")) mode->ChangeValueFromProgram(1);
    if (auto* n = FindAs<TIntEditApplHandler>(st, "Acq:NAvg")) n->ChangeValueFromProgram(16);
}

void ChannelMenuMeasure(TProgramState& st, int source) {
    st.Undo().StartPutting();
    if (auto* d = FindAs<TRadioSwApplHandler>(st, "Meas:Display")) d->ChangeValueFromProgram(1);
    if (auto* s = FindAs<TSourceApplHandler>(st, "Meas:DisplSrc")) s->ChangeValueFromProgram(source);
    // Any YT source: the channels, the functions and the memories (the save menu's "Measure..").
    static const char* const kKinds[3] = {"Ch", "F", "M"};
    // Each kind has four signals: source 6 gives kind 6 / 4 = 1 and number 6 % 4 + 1 = 3, hence
    // "Meas:F3:". The clamp keeps the kind index inside the table.
    const std::string prefix =
        "Meas:" + std::string(kKinds[std::clamp(source, 0, 11) / 4]) + std::to_string(source % 4 + 1) + ":";
    // Or-ing in 0x1F sets the low five bits and leaves the others, so parameters already chosen
    // stay on: 0x21 becomes 0x3F.
    for (const char* grid : {"XParam", "YParam"})
        if (auto* g = FindAs<TCheckSwApplHandler>(st, prefix + grid))
            g->ChangeValueFromProgram(g->GetValueForProgram() | 0x1Fu);
}

void SetPatternSearchSettings(TProgramState& st, int step) {
    switch (step) {
        case pssPrepare:
            SetChoiceSetting(&st.Env(), "Acq:Mode", "Sample");
            for (int f = 1; f <= 4; ++f) SetOnOffSetting(&st.Env(), "F" + std::to_string(f) + ":On", false);
            SetChoiceSetting(&st.Env(), "Displ:TraceMode", "PerTrace");
            for (int ch = 0; ch < ModelChannelCount(st); ++ch) {
                SetChoiceSetting(&st.Env(), "Displ:" + ChannelMnemonicPrefix(ch) + "Persistence", "Simple");
                SetChoiceSetting(&st.Env(), "Displ:" + ChannelMnemonicPrefix(ch) + "Style", "Dots");
            }
            SetFirstChoiceSetting(&st.Env(), "Displ:Gratic");
            SetChoiceSetting(&st.Env(), "Displ:Format", "YT");
            SetChoiceSetting(&st.Env(), "Eye:Measure", "Off");
            SetChoiceSetting(&st.Env(), "Hist:Axis", "Off");
            SetOnOffSetting(&st.Env(), "Limit:TestOn", false);
            SetChoiceSetting(&st.Env(), "Meas:Display", "Off");
            SetChoiceSetting(&st.Env(), "Mark:Type", "Off");
            SetOnOffSetting(&st.Env(), "Mask:TestOn", false);
            break;
        case pssAverage:
            SetChoiceSetting(&st.Env(), "Acq:Mode", "Average");
            if (auto* n = FindAs<TIntEditApplHandler>(st, "Acq:NAvg")) n->ChangeValueFromProgram(32);
            break;
        // Only the style changes here; the persistence stays as the prepare step set it.
        case pssVectors:
            for (int ch = 0; ch < ModelChannelCount(st); ++ch)
                SetChoiceSetting(&st.Env(), "Displ:" + ChannelMnemonicPrefix(ch) + "Style", "Vectors");
            break;
        default: break;
    }
}

void InstallSettingsAcrossModules(TProgramState& st) {
    TProgramState* p = &st;
    st.Signal.AcqHooks->PatternSearch.SetPatternSearchSettings = [p](int step) { SetPatternSearchSettings(*p, step); };
}

}  // namespace zs
