#pragma once
// The logic of the "Change Instrument" dialog: what it shows, what a choice enables, and what its
// buttons do. The window only draws this state and forwards clicks.
#include <string>
#include <vector>

#include "instrument/InstrumentSelection.h"

namespace zs {

struct TInstrumentTier;

class TChangeInstrumentDialog {
public:
    static constexpr const char* kName = "Scope Change Instruments";
    static constexpr const char* kCaption = "TavikScope 1k/2k Change Instrument";
    static constexpr const char* kCurrentLabel = "Current Instrument:";
    static constexpr const char* kStartupLabel = "Startup Instrument:";
    static constexpr const char* kChosenLabel = "Chosen Instrument:";
    static constexpr const char* kListLabel = "Choose Instrument";
    static constexpr const char* kCancel = "Cancel";
    static constexpr const char* kSwitchNow = "Switch now";
    static constexpr const char* kSetAsStartup = "Set as Startup";
    static constexpr const char* kCreateShortcut = "Create special Shortcut";

    // Reads the current instrument, the stored start-up choice and the stored LAN list.
    explicit TChangeInstrumentDialog(TInstrumentTier& st);

    const std::string& CurrentText() const { return FCurrent; }
    const std::string& StartupText() const { return FStartup; }
    const std::string& ChosenText() const { return FChosen; }
    // USB, "LAN_IP=" + each stored LAN entry (the default entry as its text), AutoDetect, Demo.
    const std::vector<std::string>& Items() const { return FItems; }
    int ChosenIndex() const { return FIndex; }
    bool SwitchNowEnabled() const { return FSwitchNow; }
    bool SetAsStartupEnabled() const { return FSetAsStartup; }
    bool CreateShortcutEnabled() const { return FCreateShortcut; }

    // A click on entry i. The chosen instrument is the entry's specifier with the address it stands
    // for ("LAN_IP=Default (192.168.0.221)" chooses "LAN_IP=192.168.0.221"); an entry without a
    // usable address is shown with the reason and enables nothing.
    void Choose(int i);

    // The buttons; each does nothing while it is disabled. SwitchNow gives SwitchToInstrument's
    // result (false also when nothing was switched).
    bool SwitchNow();
    void SetAsStartup();
    void CreateShortcut();
    // A double click: the entry is chosen and the dialog closes as "Switch now".
    bool DoubleClick(int i);

private:
    void UpdateEnabling();

    TInstrumentTier& FState;
    std::string FIni;
    std::string FCurrent, FStartup, FChosen;
    std::vector<std::string> FItems;
    int FIndex = -1;
    bool FUsable = false;
    TInstrument FInstrument;
    bool FSwitchNow = false, FSetAsStartup = false, FCreateShortcut = false;
};

}  // namespace zs
