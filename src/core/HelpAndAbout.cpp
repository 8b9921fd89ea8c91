/*
 * Supplies the texts and decisions behind the about box, the error dialog and the help: version
 * strings, the steps of a fade, a readable stack trace, and the page file for a help context. One
 * page table serves both the list of known contexts and the lookup, so a new entry there reaches
 * both. Failures come back as text or empty strings for the caller to show.
 */
#include "core/HelpAndAbout.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/SysInfoReport.h"

namespace zs {

// Form 0 gives all four numbers, any other form the first three; a negative number is written as
// 0.
std::string FileVersionText(int form) {
    const TSHW_Ver v = ProgramVersionRecord();
    auto n = [&](size_t i) { return std::to_string(v.VerNo[i] < 0 ? 0 : v.VerNo[i]); };
    std::string r = n(0) + "." + n(1) + "." + n(2);
    return form == 0 ? r + "." + n(3) : r;
}

// Only the first occurrence is replaced; a text without the name comes back unchanged.
std::string ReplaceProductName(std::string text) {
    const std::string from = "ZarnScope 5800";
    if (const size_t p = text.find(from); p != std::string::npos) text.replace(p, from.size(), "TavikScope 1k/2k");
    return text;
}

// Opening from 0 goes 50, 100, 150, 200, 233 and then stops the timer; the test against 184 keeps
// the last step from passing 233. Closing from 233 goes 183, 133, 83, 33, 0, and each of those
// steps returns true.
bool TAboutFade::Tick() {
    if (!FTimer) return false;
    if (!FClosing) {
        FAlpha = FAlpha >= 184 ? 233 : FAlpha + 50;
        if (FAlpha >= 233) FTimer = false;
        return false;
    }
    FAlpha = FAlpha <= 50 ? 0 : FAlpha - 50;
    return true;
}

// Refuses the close while the alpha is above 20 and restarts the timer, so that Tick fades
// downwards; a later query succeeds once the alpha has dropped, which from 233 takes five ticks.
bool TAboutFade::CloseQuery() {
    FClosing = true;
    if (FAlpha <= 20) return true;
    FTimer = true;
    return false;
}

std::string ExceptionMessageText(const std::string& message) {
    if (message.empty()) return "An error without a message occurred.";
    const auto last = static_cast<unsigned char>(message.back());
    // 46 is the full stop. Letters, digits and bytes of non-ASCII characters lie above it and get
    // a period added, while an ending such as "!" (33) or ")" (41) stays as it is.
    return last > 46 ? message + "." : message;
}

std::string ExceptionDetailsText(const std::string& stackTrace) {
    return "ZarnSample 4 SW ver. " + FileVersionText(0) + "\n" + stackTrace;
}

std::string CaptureStackTrace(int skip) {
    std::array<void*, 64> frames{};
    const int n = backtrace(frames.data(), static_cast<int>(frames.size()));
    // backtrace_symbols returns one allocated block holding all the strings, so only the array is
    // freed. It may be null, and then each frame is written as "?".
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames.data(), n), &std::free);
    std::string out;
    // Frame 0 is this function itself, so a skip of 1 starts the trace at its caller.
    for (int i = std::max(skip, 0); i < n; ++i) {
        std::string line = symbols ? symbols.get()[i] : "?";
        // "module(mangled+0x12) [0xaddr]": the function's name demangled.
        const size_t open = line.find('('), plus = line.find('+', open == std::string::npos ? 0 : open);
        // A frame without a symbol name, such as "app(+0x12)", has nothing between the bracket and
        // the plus and is kept as it came.
        if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
            const std::string mangled = line.substr(open + 1, plus - open - 1);
            int status = 0;
            std::unique_ptr<char, decltype(&std::free)> name(
                abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
            // "app(_Z3foov+0x12)" becomes "app(foo()+0x12)"; a name that does not demangle, such
            // as that of a C function, stays raw.
            if (status == 0 && name) line = line.substr(0, open + 1) + name.get() + line.substr(plus);
        }
        out += line + "\n";
    }
    return out;
}

namespace {

struct THelpPage {
    int Context;
    const char* Page;
};

const std::vector<THelpPage>& HelpPages() {
    static const std::vector<THelpPage> pages = {
        {kHelpDefaultTopic, "TavikScope_1K_2K.html"},
        {kHelpContents, "TavikScope_1K_2K.html"},
        {kHelpScopeScreen, "ScopeScreen.html"},
        {100, "Channels.html"},
        {kHelpChannelSetup, "Channels.html"},
        {kHelpZoom, "Zoom.html"},
        {200, "Acquire.html"},
        {300, "Display.html"},
        {400, "Trigger.html"},
        {500, "SaveRecall.html"},
        {600, "Marker.html"},
        {700, "Measure.html"},
        {788, "Measure.html"},
        {790, "Measure.html"},
        {900, "Mathematics.html"},
        {1000, "Histogram.html"},
        {1100, "EyeDiagram.html"},
        {1200, "MaskTest.html"},
        {kHelpSystemInfo, "SystemInfo.html"},
        {kHelpAbout, "About.html"},
        {kHelpPrint, "Print.html"},
        {kHelpUtility, "Utility.html"},
        {kHelpExceptionDialog, "ErrorDialog.html"},
        {kHelpTdrTdt, "TdrTdt.html"},
        {kHelpGenerators, "Generators.html"},
        {kHelpOptic, "OpticConverter.html"},
        {kHelpJitter, "Jitter.html"},
        {kHelpAdjustment, "Adjustment.html"},
    };
    return pages;
}

}  // namespace

const std::vector<int>& HelpContexts() {
    static const std::vector<int> contexts = [] {
        std::vector<int> r;
        for (const THelpPage& p : HelpPages()) r.push_back(p.Context);
        return r;
    }();
    return contexts;
}

std::string HelpPageOfContext(int context) {
    for (const THelpPage& e : HelpPages())
        if (e.Context == context) return e.Page;
    return {};
}

THelpTarget ResolveHelpContext(const std::string& helpFile, const std::string& productCaption, int context) {
    namespace fs = std::filesystem;
    // With an error code the file checks do not throw, so a path that cannot be examined counts as
    // a missing file.
    std::error_code ec;
    if (helpFile.empty() || !fs::is_regular_file(helpFile, ec))
        return {{}, "Error opening " + productCaption + " Help. Help file may be missing."};
    const std::string page = HelpPageOfContext(context);
    // The pages are looked for in the folder of the help file, so that file must exist even when
    // another page is wanted.
    const fs::path path = fs::path(helpFile).parent_path() / page;
    if (page.empty() || !fs::is_regular_file(path, ec))
        return {{}, "Unable to show help for context " + std::to_string(context)};
    return {path.string(), {}};
}

}  // namespace zs
