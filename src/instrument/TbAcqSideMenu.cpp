/*
 * Works out, from the current settings, the labels of the sampling-mode choices and which setting
 * the acquisition-mode editor edits.
 */
#include "instrument/TbAcqSideMenu.h"

#include "framework/HandlerKinds.h"
#include "framework/controls/ApplSwitcher.h"
#include "signal/SignalTier.h"
#include "signal/TimeBaser.h"

namespace zs {

std::vector<std::string> TbAcqSamplingModeItems(const TSignalTier& st) {
    std::vector<std::string> items{"Real Time", "Random ET", "Roll", "Auto"};
    const TRadioSwApplHandler* sel = st.Signal.TimeBase.Selector;
    if (sel && sel->GetValueForProgram() == smsFullAuto) {
        // Only the first three items can be marked: mode 1 gives "● Random ET", and a mode outside
        // 0 to 2 marks nothing.
        const int mode = GetSamplingMode(st);
        if (mode >= 0 && mode < 3) items[static_cast<size_t>(mode)] = "● " + items[static_cast<size_t>(mode)];
    }
    return items;
}

TAcqModeEditorBinding AcqModeEditorBinding(const TSignalTier& st, int mode) {
    const TSettingsEnv& env = st.Framework.Env;
    TAcqModeEditorBinding b;
    // Mode 5 is taken here with the averages, which is why the next test can accept everything up
    // to 4.
    if (mode < 2 || mode == 5) {
        b.Caption = env.Text("AVERAGEN");
        b.Mnemonic = "NAvg";
    } else if (mode <= 4) {
        b.Caption = env.Text("ENVELOPEN");
        b.Mnemonic = "NEnv";
    } else if (mode == 6) {
        b.Caption = "Resolution";
        b.Mnemonic = "HiResBits";
    } else {
        // Segmented: the editor is out of sight and names no setting.
        b.Caption = env.Text("DETECTINTERVAL");
        b.Mnemonic = TAppl_Switcher::kNoneHandler;
        b.SegmentPanel = mode == 7;
    }
    return b;
}

int CurrentAcqMode(const TSignalTier& st) {
    const auto* h = dynamic_cast<const TRadioSwApplHandler*>(st.Framework.Root.FindHandlerOfFullMnemonic("Acq:Mode"));
    // A missing handler or one of another kind gives 0, which binds to the averages editor.
    return h ? h->GetValueForProgram() : 0;
}

}  // namespace zs
