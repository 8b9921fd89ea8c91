#pragma once
// Per-user folders of the program: the data root with its ten folder slots, the config folder and the
// folder of the files shipped with the program. Every unit that reads or writes a file takes its folder
// from the slots.
#include <array>
#include <string>

namespace zs {

// $XDG_DATA_HOME (default ~/.local/share) + "/Korvane SW/TS_1k-2k/".
std::string UserDataRoot();
// The "Others" data folder (language files, window placement and the other private files).
std::string OthersFolderPath();
// $XDG_CONFIG_HOME (default ~/.config) + "/".
std::string UserConfigFolder();
// The user's desktop: $XDG_DESKTOP_DIR (default ~/Desktop) + "/".
std::string UserDesktopFolder();
// The full path of the running program.
std::string RunningProgramPath();
// The folder of the files shipped with the program ("resources/"), with a trailing "/", found from the
// executable alone: <exe folder>/share/zarnsample (a build tree) or <exe folder>/../share/zarnsample (an
// install prefix), the first that exists; the install prefix's when neither does.
std::string ProgramResourcesFolder(const std::string& executable);
// The same for the running program.
std::string ProgramResourcesFolder();

enum TUserDataSlot : int {
    SetupFilesFolder = 0,
    StandardMasksFolder = 1,  // shipped with the program, not under the root
    UserMasksFolder = 2,
    AcquisitionLimitFilesFolder = 3,
    WaveformFilesFolder = 4,
    DatabaseFilesFolder = 5,
    LimitTestFilesFolder = 6,
    MaskTestFilesFolder = 7,
    DatabaseFolder = 8,
    OthersFolder = 9,
};
inline constexpr int kUserDataSlotCount = 10;

// The root and the slots, each a full path ending with "/".
struct TUserDataFolders {
    std::string Root;
    std::array<std::string, kUserDataSlotCount> Slots;

    const std::string& operator[](TUserDataSlot s) const { return Slots.at(static_cast<size_t>(s)); }
    std::string& operator[](TUserDataSlot s) { return Slots.at(static_cast<size_t>(s)); }
};

// The slots below root (UserDataRoot() when empty); the standard masks lie in the program's folder.
TUserDataFolders MakeUserDataFolders(std::string root = {}, std::string programFolder = {});
// Creates each slot's folder with its parents. A folder that can't be created is not reported here:
// the file operations that use it report their own errors.
void CreateUserDataFolders(const TUserDataFolders& folders);
// Removes the temporary files a save interrupted by a kill left (".<name>.tmp-XXXXXX", the pattern of
// WriteFileAtomically) from the slots below the data root and their sub-folders; links are neither
// followed nor removed, and a file still locked by a save in progress stays. Returns how many went.
int RemoveLeftoverTemporaryFiles(const TUserDataFolders& folders);

}  // namespace zs
