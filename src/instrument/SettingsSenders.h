#pragma once
// The plain senders of the settings: each formats its command and sends it with the typed routines
// of the text protocol over the current link (nothing without an instrument). The values last sent
// are not remembered yet, so an unchanged value is sent again.
namespace zs {

struct TProgramState;

// Fills every hook of TInstrumentState::SettingsSenders.
void InstallSettingsSenders(TProgramState& state);

}  // namespace zs
