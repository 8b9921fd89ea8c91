/*
 * Keeps the state behind the instrument choice: texts to show, the list of entries, and which
 * actions are allowed. Choosing an entry parses it into an instrument or a reason why it is
 * unusable, and the enabling flags are derived from that result. The actions test those flags
 * themselves, so a choice must come first.
 */
#include "instrument/ChangeInstrumentDialog.h"

#include <stdexcept>

#include "common/DialogService.h"
#include "instrument/InstrumentShortcut.h"
#include "instrument/InstrumentTier.h"

namespace zs {

TChangeInstrumentDialog::TChangeInstrumentDialog(TInstrumentTier& st) : FState(st), FIni(SystemConfigurationPath(st)) {
    FCurrent = InstrumentSpecifier(st.Instrument.Selection.Current);
    FStartup = ReadStartupInstrumentChoice(FIni);
    FItems.push_back("USB");
    // Empty entries are no instruments, as in the instrument list.
    for (const std::string& a : ReadLanInstrumentEntries(FIni, true))
        if (!a.empty()) FItems.push_back("LAN_IP=" + a);
    FItems.push_back("AutoDetect");
    FItems.push_back("Demo");
}

void TChangeInstrumentDialog::Choose(int i) {
    if (i < 0 || i >= static_cast<int>(FItems.size())) return;
    FIndex = i;
    const std::string& item = FItems[static_cast<size_t>(i)];
    try {
        // A throw here skips the two assignments below, and the handler then clears the instrument
        // so that no earlier choice remains behind an unusable entry.
        FInstrument = ParseInstrumentSpecifier(item);
        FUsable = true;
        FChosen = InstrumentSpecifier(FInstrument);
    } catch (const std::exception& e) {
        FUsable = false;
        FInstrument = {};
        FChosen = item + " (" + e.what() + ")";
    }
    UpdateEnabling();
}

void TChangeInstrumentDialog::UpdateEnabling() {
    FCreateShortcut = FUsable;
    FSwitchNow = FUsable && !SameInstrument(FInstrument, FState.Instrument.Selection.Current);
    // Compared as text, so FChosen must hold the resolved specifier and not the list entry.
    FSetAsStartup = FUsable && FChosen != FStartup;
}

bool TChangeInstrumentDialog::SwitchNow() {
    if (!FSwitchNow) return false;
    return SwitchToInstrument(FState, false, FInstrument);
}

void TChangeInstrumentDialog::SetAsStartup() {
    if (!FSetAsStartup) return;
    try {
        WriteStartupInstrumentChoice(FIni, FChosen);
    } catch (const std::exception& e) {
        FState.Env().DialogService().ShowMessage(e.what());
        return;
    }
    // Read back so that the text shown is what the file holds; a failed write returns earlier and
    // leaves the choice enabled.
    FStartup = ReadStartupInstrumentChoice(FIni);
    UpdateEnabling();
}

void TChangeInstrumentDialog::CreateShortcut() {
    if (FCreateShortcut) CreateInstrumentDesktopShortcut(FState, FInstrument);
}

bool TChangeInstrumentDialog::DoubleClick(int i) {
    Choose(i);
    return SwitchNow();
}

}  // namespace zs
