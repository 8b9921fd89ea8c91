#pragma once
// Per-user folders of the program. Start-up builds the full set of data folder slots; these give the
// folders the core module needs until then, and the slots take their root from here.
#include <string>

namespace zs {

// $XDG_DATA_HOME (default ~/.local/share) + "/Korvane SW/TS_1k-2k/".
std::string UserDataRoot();
// The "Others" data folder (language files, window placement and the other private files).
std::string OthersFolderPath();
// $XDG_CONFIG_HOME (default ~/.config) + "/".
std::string UserConfigFolder();
// The full path of the running program.
std::string RunningProgramPath();

}  // namespace zs
