#pragma once
// Desktop shortcuts that start the program on one instrument: a desktop entry in the user's desktop
// folder whose command is the program's own executable with the instrument's specifier.
#include <string>

namespace zs {

struct TInstrument;
struct TInstrumentTier;

// "TavikScope 1k-2k - " + specifier + ".desktop" (a file name cannot hold the caption's "/").
std::string InstrumentShortcutFileName(const std::string& specifier);
// One argument of an Exec line: in double quotes, with '"', '`', '$' and '\' escaped, so that no
// character of it can change the command.
std::string QuoteDesktopExecArgument(const std::string& argument);
// A value of a desktop entry key with the entry's own escapes (backslash, newline, tab, return).
std::string EscapeDesktopEntryValue(const std::string& value);
// The desktop entry that starts executable with the specifier, in the executable's folder, with the
// program's installed icon.
std::string InstrumentShortcutContent(const std::string& executable, const std::string& specifier);
// Writes the entry into folder (created when missing); the file's path, or false and why.
bool WriteInstrumentShortcut(const std::string& folder, const std::string& executable, const std::string& specifier,
                             std::string& path, std::string& error);
// Writes the shortcut into the user's desktop folder and tells the user how it went; the success
// dialog's "Show" button shows the folder (Selection.ShowFolder).
void CreateInstrumentDesktopShortcut(TInstrumentTier& st, const TInstrument& instrument);

}  // namespace zs
