/*
 * Composes a desktop entry for one instrument, writes it to a folder and reports the outcome.
 * CreateInstrumentDesktopShortcut passes the desktop folder, the running program's path and the
 * instrument's specifier to WriteInstrumentShortcut, which builds the name and content and writes
 * the file. A failure travels back as an error text and ends as a stderr line and a message
 * dialog.
 */
#include "instrument/InstrumentShortcut.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/ErrorLines.h"
#include "common/IniFileDot.h"
#include "core/DialogQev.h"
#include "core/UserDataFolders.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/InstrumentTier.h"

namespace zs {

namespace {

constexpr const char* kShortcutCaption = "TavikScope 1k/2k";

}  // namespace

std::string InstrumentShortcutFileName(const std::string& specifier) {
    // The replacement runs over the finished name because the specifier may hold a "/" too.
    // Specifiers that differ only by "/" against "-" therefore share one file name.
    std::string name = std::string(kShortcutCaption) + " - " + specifier + ".desktop";
    for (char& c : name)
        if (c == '/') c = '-';
    return name;
}

std::string QuoteDesktopExecArgument(const std::string& argument) {
    std::string q = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        q += c;
        // A field code would be expanded by the launcher.
        if (c == '%') q += '%';
    }
    return q + "\"";
}

std::string EscapeDesktopEntryValue(const std::string& value) {
    std::string e;
    for (char c : value) {
        switch (c) {
            case '\\': e += "\\\\"; break;
            case '\n': e += "\\n"; break;
            case '\t': e += "\\t"; break;
            case '\r': e += "\\r"; break;
            default: e += c;
        }
    }
    return e;
}

std::string InstrumentShortcutContent(const std::string& executable, const std::string& specifier) {
    const std::string folder = std::filesystem::path(executable).parent_path().string();
    // The command gets two layers of escaping: the Exec quoting here, then the entry value's own
    // escapes below. A "$" becomes \$ here and \\$ in the file. A launcher undoes them in reverse,
    // so swapping the two would change the command.
    const std::string exec = QuoteDesktopExecArgument(executable) + " " + QuoteDesktopExecArgument(specifier);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           EscapeDesktopEntryValue(std::string(kShortcutCaption) + " - " + specifier) +
           "\n"
           "Exec=" +
           EscapeDesktopEntryValue(exec) +
           "\n"
           "Path=" +
           EscapeDesktopEntryValue(folder) +
           "\n"
           "Icon=zarnsample\n"
           "Terminal=false\n";
}

bool WriteInstrumentShortcut(const std::string& folder, const std::string& executable, const std::string& specifier,
                             std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    if (executable.empty()) {
        error = "the program's own path is not known";
        return false;
    }
    std::error_code ec;
    // A folder that already exists is no error here, and the error_code overload reports a failure
    // without throwing.
    fs::create_directories(folder, ec);
    if (ec) {
        error = folder + ": " + ec.message();
        return false;
    }
    // The path is set before the write, so it names the intended file even when the write fails
    // and false is returned.
    path = (fs::path(folder) / InstrumentShortcutFileName(specifier)).string();
    try {
        WriteFileAtomically(path, InstrumentShortcutContent(executable, specifier));
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Desktops start only launchers that are marked executable.
    ::chmod(path.c_str(), 0755);
    return true;
}

void CreateInstrumentDesktopShortcut(TInstrumentTier& st, const TInstrument& instrument) {
    const std::string folder = UserDesktopFolder();
    std::string path, error;
    if (!WriteInstrumentShortcut(folder, RunningProgramPath(), InstrumentSpecifier(instrument), path, error)) {
        WriteToStderr("the shortcut was not created: " + error);
        st.Env().DialogService().ShowMessage(st.Env().Text("ErrorCreatingShortcut"));
        return;
    }
    const int r = ShowDlgQev(st, st.Env().Text("Information_"), st.Env().Text("ShortcutWasCreatedSuccessfully"),
                             kHiddenButtonCaption, "OK", st.Env().Text("Show_"), false, tfMiddle);
    // The dialog's third button, "Show_", is the one that answers kMrCancel. The hook may be
    // empty, in which case nothing opens.
    if (r == kMrCancel && st.Instrument.Selection.ShowFolder) st.Instrument.Selection.ShowFolder(folder);
}

}  // namespace zs
