#include "FuzzSupport.h"

#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>

#include "core/InstrumentIdentity.h"
#include "core/LanguageTexts.h"
#include "core/ModelTable.h"
#include "core/SaveRecall.h"
#include "core/TextCommands.h"
#include "core/UserDataFolders.h"
#include "instrument/LanTransport.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/ChannelSettings.h"

namespace zs::fuzz {

namespace fs = std::filesystem;

namespace {

std::string MakeScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zs-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
    const std::string root = tmpl + "/";
    // Every folder the program writes below is taken from these variables.
    const std::pair<const char*, const char*> vars[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_RUNTIME_DIR", "run"},
        {"XDG_DESKTOP_DIR", "desktop"},
    };
    for (const auto& [name, sub] : vars) {
        const std::string dir = root + sub;
        fs::create_directories(dir);
        ::chmod(dir.c_str(), 0700);
        ::setenv(name, dir.c_str(), 1);
    }
    ::setenv("ZARNSAMPLE_LOOPBACK_ONLY", "1", 1);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(ScratchFolder(), ec);
    });
    return root;
}

// The start-up's window system: no window, and the message loop only runs the start-up message.
TStartupUi HeadlessUi(TProgramState& st) {
    TStartupUi ui;
    ui.RunMessageLoop = [&st] {
        MainWindowShown(st);
        CompleteStartup(st);
    };
    return ui;
}

}  // namespace

TQuietDialogs& QuietDialogs() {
    static TQuietDialogs dialogs;
    return dialogs;
}

const std::string& ScratchFolder() {
    // Never freed: the exit handler that removes the folder runs after the static objects are gone.
    static const std::string* folder = new std::string(MakeScratchFolder());
    return *folder;
}

TProgramState& DemoProgram() {
    // Never freed: the state lives as long as the process, as in the program.
    static TProgramState* program = [] {
        ScratchFolder();
        CreateUserDataFolders(MakeUserDataFolders());
        // The two-channel model of demo mode, chosen as the user chooses it: in DemoUnits.ini.
        WriteDemoUnitInfo(OthersFolderPath() + "DemoUnits.ini", "Demo", ModelToModelFlashCode(tou_TS5145), 2021, 7, 9,
                          "Nr.00077");
        auto* st = new TProgramState();
        st->Env().Dialogs = &QuietDialogs();
        st->Instrument.Selection.CommandLine = {"Demo"};
        st->Instrument.Selection.Lock.Folder = ScratchFolder() + "run";
        st->Core.MainWindow.Hooks.PostStartupMessage = [] {};
        if (RunStartupSequence(*st, HeadlessUi(*st)) != 0) Broken("the start-up on Demo failed");
        // The sequence returns when the message loop ends; the targets run where that loop would.
        st->Core.Startup.ProgramTerminating = false;
        auto& list = st->Instrument.Selection.List;
        std::erase_if(list, [](const TInstrument& i) { return i.INTF != "Demo"; });
        if (list.empty()) Broken("no Demo entry in the list of instruments");
        // What the restore after an input brings back: the settings as the start-up left them (the
        // factory setup proper is taken before the model's channels are configured).
        st->Core.SaveRecall.FactorySetup = CurrentSetupLines(*st);
        return st;
    }();
    return *program;
}

TLinkedInstrument& LinkedProgram() {
    static TLinkedInstrument* linked = [] {
        ScratchFolder();
        auto* l = new TLinkedInstrument();
        auto* st = new TProgramState();
        l->State = st;
        st->Env().Dialogs = &QuietDialogs();
        st->Instrument.Selection.Lock.Folder = ScratchFolder() + "run";
        // What the start-up does before it looks for an instrument.
        InstallModuleHooks(*st);
        st->Core.Folders = MakeUserDataFolders();
        CreateUserDataFolders(st->Core.Folders);
        st->Core.Language.Config.OthersFolder = st->Core.Folders[OthersFolder];
        InitLanguages(*st);
        RegisterAllSettings(*st);
        // A four-channel instrument on the LAN whose link is never connected: a send hands the next
        // reply to the answer buffer, where the reader takes it as it would take the socket's bytes.
        DefineInterface(*st, "LAN");
        AdoptModel(*st, tou_H5804_05);
        ConfigureForChannelCount(*st);
        st->Core.Link.SendCommand = [l, st](const std::string&, bool) {
            TInstrumentState& in = st->Instrument;
            if (!in.LanLink) {
                in.LanLink = std::make_unique<TMyTSPIPPribor>("127.0.0.1", kInstrumentLanPort);
                in.LanLink->PeerClosed = true;  // nothing to poll: the buffer holds all there is
            }
            TLanAnswerBuffer& b = in.LanAnswer;
            b.Count = 0;
            if (l->NextAnswer < l->Answers.size()) {
                const std::string& a = l->Answers[l->NextAnswer++];
                const size_t n = std::min(a.size(), static_cast<size_t>(TLanAnswerBuffer::kSize));
                std::copy_n(a.begin(), n, b.Bytes.begin());
                b.Count = static_cast<int>(n);
            }
            return true;
        };
        st->Undo().ClearUndoRedoObject();
        return l;
    }();
    return *linked;
}

void RestoreFactorySetupIfChanged(TProgramState& st) {
    if (st.Undo().UndoEmpty()) return;
    AsRemoteRequest([&] { RecallFactorySetup(st); });
    st.Undo().ClearUndoRedoObject();
}

void LogicFault(const std::logic_error& e) {
    static const char* const strict = std::getenv("ZS_FUZZ_STRICT");
    if (strict && std::string(strict) == "1") Broken(std::string("a program fault reached the caller: ") + e.what());
    NoteOnce(e.what());
}

void NoteOnce(const std::string& line) {
    static const char* const faults = std::getenv("ZS_FUZZ_FAULTS");
    static std::set<std::string> seen;
    if (!faults || !*faults || seen.size() >= 1000 || !seen.insert(line).second) return;
    if (std::FILE* f = std::fopen(faults, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

std::vector<std::string> SplitLines(std::string_view text, size_t maxLines) {
    std::vector<std::string> lines;
    while (!text.empty() && lines.size() < maxLines) {
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
    const std::string path = ScratchFolder() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Broken("cannot write " + path);
    return path;
}

void Broken(const std::string& what) {
    std::fprintf(stderr, "zarnsample fuzz: %s\n", what.c_str());
    // Also where the sanitizers report, which stays open when the runner closes stderr.
    __sanitizer_report_error_summary(("zarnsample fuzz: " + what).c_str());
    std::abort();
}

}  // namespace zs::fuzz
