#include "program/SettingsAcrossModules.h"

#include <algorithm>
#include <string>

#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "program/ProgramState.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/ChannelSettings.h"
#include "signal/PatternSearch.h"

namespace zs {

namespace {

// Sets a selector to the item of that name, or a switch, when the setting is filed.
void SetChoice(TProgramState& st, const std::string& path, const std::string& item) {
    if (auto* h = FindAs<TRadioSwApplHandler>(st, path)) {
        const int i = h->FindItem(item);
        if (i >= 0) h->ChangeValueFromProgram(i);
    }
}
void SetFirstChoice(TProgramState& st, const std::string& path) {
    if (auto* h = FindAs<TRadioSwApplHandler>(st, path)) h->ChangeValueFromProgram(0);
}
void SetSwitch(TProgramState& st, const std::string& path, bool on) { SetOnOffSetting(&st.Env(), path, on); }

}  // namespace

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
    const std::string prefix =
        "Meas:" + std::string(kKinds[std::clamp(source, 0, 11) / 4]) + std::to_string(source % 4 + 1) + ":";
    for (const char* grid : {"XParam", "YParam"})
        if (auto* g = FindAs<TCheckSwApplHandler>(st, prefix + grid))
            g->ChangeValueFromProgram(g->GetValueForProgram() | 0x1Fu);
}

void SetPatternSearchSettings(TProgramState& st, int step) {
    switch (step) {
        case pssPrepare:
            SetChoice(st, "Acq:Mode", "Sample");
            for (int f = 1; f <= 4; ++f) SetSwitch(st, "F" + std::to_string(f) + ":On", false);
            SetChoice(st, "Displ:TraceMode", "PerTrace");
            for (int ch = 0; ch < ModelChannelCount(st); ++ch) {
                SetChoice(st, "Displ:" + ChannelMnemonicPrefix(ch) + "Persistence", "Simple");
                SetChoice(st, "Displ:" + ChannelMnemonicPrefix(ch) + "Style", "Dots");
            }
            SetFirstChoice(st, "Displ:Gratic");
            SetChoice(st, "Displ:Format", "YT");
            SetChoice(st, "Eye:Measure", "Off");
            SetChoice(st, "Hist:Axis", "Off");
            SetSwitch(st, "Limit:TestOn", false);
            SetChoice(st, "Meas:Display", "Off");
            SetChoice(st, "Mark:Type", "Off");
            SetSwitch(st, "Mask:TestOn", false);
            break;
        case pssAverage:
            SetChoice(st, "Acq:Mode", "Average");
            if (auto* n = FindAs<TIntEditApplHandler>(st, "Acq:NAvg")) n->ChangeValueFromProgram(32);
            break;
        case pssVectors:
            for (int ch = 0; ch < ModelChannelCount(st); ++ch)
                SetChoice(st, "Displ:" + ChannelMnemonicPrefix(ch) + "Style", "Vectors");
            break;
        default: break;
    }
}

void InstallSettingsAcrossModules(TProgramState& st) {
    TProgramState* p = &st;
    st.Signal.AcqHooks.SetPatternSearchSettings = [p](int step) { SetPatternSearchSettings(*p, step); };
}

}  // namespace zs
