#pragma once
// The access codes of the service entries (Adjustment, Probe Test) and the state of their prompts.
//
// The codes belong to the installation, not to the program: a file beside the program's resources
// ("access-codes", see AccessCodesFilePath) holds one salted yescrypt hash per kind, one line each:
//
//     # comment lines and blank lines are skipped
//     adjustment: $y$j9T$<salt>$<hash>
//     privileged: $y$j9T$<salt>$<hash>
//     probe: $y$j9T$<salt>$<hash>
//
// A kind without its line grants nothing. A file that is missing, empty, unreadable, writable by group
// or others, or holds any line that does not parse (an unknown kind, a kind twice, anything but a
// yescrypt string) grants nothing at all. The typed text is compared by hashing it with the stored
// setting and comparing the results in constant time; every copy of it is wiped afterwards. No code or
// hash goes into an error text.
#include <array>
#include <cstdint>
#include <string>

namespace zs {

enum TAccessCodeKind : int { ackAdjustment = 0, ackPrivileged = 1, ackProbeTest = 2 };
inline constexpr int kAccessCodeKindCount = 3;

// The word of a kind in the file and on the command line: "adjustment", "privileged", "probe".
const char* AccessCodeKindWord(TAccessCodeKind kind);
bool ParseAccessCodeKind(const std::string& word, TAccessCodeKind& kind);

// The shape a code of each kind must have: adjustment "XXX-XXX" (letters or digits around a dash),
// privileged one word of 8 letters, probe one word of 6 letters (ASCII letters).
bool AccessCodeShapeValid(TAccessCodeKind kind, const std::string& code);
// "7 characters: three letters or digits, a dash, three letters or digits", ...
const char* AccessCodeShapeText(TAccessCodeKind kind);

// The name of the file in the program's resources folder.
inline constexpr const char* kAccessCodesFileName = "access-codes";
// The file the prompts read: `overridePath` when given (tests), else the installation's one beside the
// program's resources.
std::string AccessCodesFilePath(const std::string& overridePath);

// The hashes of a file, empty for a kind without its line.
struct TAccessCodeFile {
    std::array<std::string, kAccessCodeKindCount> Hashes;
};
// False with `error` (naming the file and the line number, never its contents) when the file can't be
// used; `file` is then empty.
bool ReadAccessCodeFile(const std::string& path, TAccessCodeFile& file, std::string& error);
// A stored setting is a whole yescrypt string ("$y$" params "$" salt "$" hash).
bool IsYescryptString(const std::string& s);
// The file's text (a comment line, then one line per kind that has a hash).
std::string AccessCodeFileText(const TAccessCodeFile& file);

// A new salted yescrypt hash of the code; cost 0 is the library's default (tests pass 1 for speed).
// Empty with `error` set when no salt or hash could be made.
std::string HashAccessCode(const std::string& code, int cost, std::string& error);
// True when the typed text hashes to the stored string (compared in constant time).
bool AccessCodeMatches(const std::string& storedHash, const std::string& typed);

// Overwrites the string's bytes (the optimizer can't drop it) and empties it.
void WipeString(std::string& s);
// Compares two byte strings in time independent of where they differ.
bool ConstantTimeEquals(const std::string& a, const std::string& b);

// Sets the hash of one kind in the file at `path`, keeping the other kinds' lines, written to a
// temporary file beside it and renamed over it with mode 0644. A code of the wrong shape, an existing
// file that does not parse or a failed write leave the file as it was and fill `error`.
bool StoreAccessCode(const std::string& path, TAccessCodeKind kind, const std::string& code, int cost,
                     std::string& error);

// ---- The prompts' state (per program run) ----

enum TAccessMode : int { amAdjustment = 0, amProbeTest = 1 };

struct TAccessState {
    bool AdjustmentGranted = false;
    bool ProbeTestGranted = false;
    // Set by the privileged code; nothing reads it yet.
    bool Privileged = false;
    uint8_t AdjustmentTries = 0;
    uint8_t ProbeTestTries = 0;
    // The file the prompts read; empty: the installation's (AccessCodesFilePath).
    std::string HashFilePath;
};

// What a menu entry does when chosen.
enum TAccessStep : int {
    asGranted,  // open the service function (granted now or before, or demo mode)
    asPrompt,   // show the prompt
    asBeep,     // three tries used: only beep
};
// Demo mode grants at once.
TAccessStep BeginAccess(TAccessState& state, TAccessMode mode, bool demo);

struct TAccessTry {
    bool Granted = false;
    bool ClosePrompt = false;
    // Why no code could be compared: the file's error (it names the file, never its contents); empty
    // when the file was read.
    std::string FileProblem;
};
// One press of OK: counts the try, compares `typed` with the mode's codes (adjustment mode: the
// adjustment and the privileged code) read from the state's file, and wipes `typed`.
TAccessTry TryAccessCode(TAccessState& state, TAccessMode mode, std::string& typed);
// Why the state's file can't grant anything now (ReadAccessCodeFile's error), or empty: the prompt says it
// before a try is spent.
std::string AccessCodeFileProblem(const TAccessState& state);
bool AccessGranted(const TAccessState& state, TAccessMode mode);
// Three tries used without access: the menu entry stays disabled for the rest of the run.
bool AccessEntryDisabled(const TAccessState& state, TAccessMode mode);
// A change of instrument: a grant (by a code, or by demo mode at once) was for the instrument that goes.
// A granted entry's tries start again; failed tries stay counted, so a disabled entry stays disabled.
void DropAccessGrants(TAccessState& state);

}  // namespace zs
