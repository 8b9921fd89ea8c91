#pragma once
// The Qt-free logic of the small windows around the program: the program's file-version text, the
// about box's fade, the exception dialog's texts with the stack trace, and the help topics by context.
#include <string>
#include <vector>

namespace zs {

// Form 0: "major.minor.release.build"; any other form the first three numbers.
std::string FileVersionText(int form);
// The start dialogs' texts name the instrument by the product's own name: the first "ZarnScope 5800"
// becomes "TavikScope 1k/2k".
std::string ReplaceProductName(std::string text);

// The about box fades in and out: the alpha value rises from 22 by 50 per 50 ms tick up to 233, and a
// close request lowers it by 50 per tick to 0 before the window really closes.
class TAboutFade {
public:
    static constexpr int kTickMs = 50;
    int Alpha() const { return FAlpha; }
    bool Closing() const { return FClosing; }
    bool TimerRunning() const { return FTimer; }
    void Start() { FTimer = true; }
    // One tick; true when the window should be asked to close again.
    bool Tick();
    // A close request: true when the window may close now; otherwise the fade-out starts.
    bool CloseQuery();

private:
    int FAlpha = 22;
    bool FClosing = false;
    bool FTimer = false;
};

// The message as the exception dialog shows it: "." appended when the last character's code is above
// 46 ("." "," "-" "!" and a blank get none); an empty message says that it is empty.
std::string ExceptionMessageText(const std::string& message);
// "ZarnSample 4 SW ver. " + the file version, a line break, and the stack trace.
std::string ExceptionDetailsText(const std::string& stackTrace);
// The calling thread's stack, one code location per line (module, function and offset), demangled.
std::string CaptureStackTrace(int skip = 1);

// Help contexts: the help file's default topic, the contents, and the pages of the windows and side menus.
inline constexpr int kHelpDefaultTopic = -5555;
inline constexpr int kHelpContents = 1;
inline constexpr int kHelpScopeScreen = 20;
inline constexpr int kHelpSystemInfo = 2100;
inline constexpr int kHelpAbout = 2110;
inline constexpr int kHelpPrint = 2120;
inline constexpr int kHelpUtility = 2130;
inline constexpr int kHelpExceptionDialog = 2140;
// The channel menu's Setup page and the Zoom page several menus share.
inline constexpr int kHelpChannelSetup = 110;
inline constexpr int kHelpZoom = 150;
// The pages of the menus that have no context in the menu table (their forms name these) and of the
// jitter windows.
inline constexpr int kHelpTdrTdt = 2150;
inline constexpr int kHelpGenerators = 2160;
inline constexpr int kHelpOptic = 2170;
inline constexpr int kHelpJitter = 2180;
inline constexpr int kHelpAdjustment = 2190;
// Every context the program asks for; each has a page.
const std::vector<int>& HelpContexts();

// The page file of a context, relative to the help folder; empty for a context without a page.
std::string HelpPageOfContext(int context);
// Where a help request goes: the page's path (a file in the help folder), or an error text for the
// dialog: "Unable to show help for context N" when the help file exists but the page doesn't, else
// "Error opening <caption> Help. Help file may be missing.".
struct THelpTarget {
    std::string Path;
    std::string Error;
};
THelpTarget ResolveHelpContext(const std::string& helpFile, const std::string& productCaption, int context);

}  // namespace zs
