// The signal names in the chosen language: a program started with a translation file names its signals
// with the file's texts on the screens, in result rows and in the files it writes, while the mnemonics
// that scripts parse stay as they are.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "core/LanguageTexts.h"
#include "core/RemoteServer.h"
#include "core/UserDataFolders.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace zs {
namespace {

// A small German-like translation of the texts the names are made of.
const char* const kGerman =
    "[Common]\n"
    "Common:Language=Deutsch\n"
    "[Resource Strings]\n"
    "Resource Strings:rsCh=K\n"
    "Resource Strings:rsChannel_='Kanal '\n"
    "Resource Strings:rsFn=Fu%d\n"
    "Resource Strings:rsFunction=Funktion\n"
    "Resource Strings:rsMn=Sp%d\n"
    "Resource Strings:rsMemoryZona=Speicher\n"
    "Resource Strings:rsHistogram=Histogramm\n"
    "Resource Strings:rsConstant=Konstante\n";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// The program started on "Demo" over temporary folders that hold the given language files, with `stored`
// as the chosen language; `work` runs inside its message loop.
void WithLanguageFiles(const std::vector<std::pair<std::string, std::string>>& files, const std::string& stored,
                       const std::function<void(TProgramState&)>& work) {
    WithStartedProgram(work, 0, [&] {
        for (const auto& [ext, text] : files)
            test::TempDir::WriteFile(OthersFolderPath() + "Language-Ruv." + ext, text);
        if (!stored.empty()) WriteStoredLanguage(DefaultLanguageConfig(), stored);
    });
}

// Line 3 of Ch1 saved as a verbose text file, the way a script saves it.
std::string SavedNameLine(TProgramState& st, const std::string& name) {
    ExecRemoteCommand(st, "Save:Disk:FileType Wfm;:Save:Disk:Source Ch1;:Save:Disk:FileFormat Verbose");
    ExecRemoteCommand(st, "Save:Disk:FileName " + name);
    ExecRemoteCommand(st, "Save:Disk:ExecSave");
    const std::string path = st.Core.Folders[WaveformFilesFolder] + name + ".txt";
    const std::vector<std::string> lines = Lines(test::TempDir::ReadFile(path));
    return lines.size() >= 3 ? lines[2] : "<no file " + path + ">";
}

TEST(LanguageNames, TheChosenLanguageNamesTheSignalsOnScreensAndInFiles) {
    WithLanguageFiles({{"Eng", "[Common]\nCommon:Language=English\n"}, {"Deu", kGerman}}, "DEU", [](TProgramState& st) {
        const TSignalState& sg = st.Signal;
        EXPECT_EQ(SavedNameLine(st, "german"), "Kanal 1");
        EXPECT_EQ(sg.YT(snCh4).SignalFullName(), "Kanal 4");
        EXPECT_EQ(sg.YT(snF2).SignalFullName(), "Funktion 2");
        EXPECT_EQ(sg.YT(snM3).SignalFullName(), "Speicher 3");
        const std::vector<std::pair<int, std::string>> shortNames = {
            {Ch1, "K1"},  {snF1, "Fu1"},          {snM4, "Sp4"},         {snXY, "X/Y"},
            {snDB, "DB"}, {snHist, "Histogramm"}, {snConst, "Konstante"}};
        for (const auto& [sn, name] : shortNames) EXPECT_EQ(sg.SignalNames[static_cast<size_t>(sn)], name) << sn;
        // What scripts parse stays a mnemonic.
        ExecRemoteCommand(st, "Header OFF");
        EXPECT_EQ(ExecRemoteCommand(st, "Save:Disk:Source?"), "Ch1");

        // Back in English the names follow at once.
        TMultiLanguages& list = *st.Core.Language.Languages;
        MakeChangeOfLanguage(st, list.NumberOfEnglish());
        EXPECT_EQ(SavedNameLine(st, "english"), "Channel 1");
        EXPECT_EQ(sg.SignalNames[snHist], "Histogram");
    });
}

// A function whose special operation ends is named again, in the chosen language.
TEST(LanguageNames, AFunctionLeavingItsSpecialOperationTakesTheTranslatedName) {
    WithLanguageFiles({{"Eng", "[Common]\nCommon:Language=English\n"}, {"Deu", kGerman}}, "DEU", [](TProgramState& st) {
        ExecRemoteCommand(st, "F1:SpecOperat ON");
        st.Signal.YT(snF1).SetSignalFullName("TDR corrected");
        ExecRemoteCommand(st, "F1:SpecOperat OFF");
        EXPECT_EQ(st.Signal.YT(snF1).SignalFullName(), "Funktion 1");
    });
}

// A remote client's load of a damaged waveform file answers the text the program's box shows, in the chosen
// language, before the reason; the record the memory held stays.
TEST(LanguageNames, ARemoteLoadOfADamagedFileAnswersTheLanguagesText) {
    const std::string german = std::string(kGerman) + "Resource Strings:rsFileSDamaged=Datei \"%s\" ist defekt!\n";
    WithLanguageFiles({{"Eng", "[Common]\nCommon:Language=English\n"}, {"Deu", german}}, "DEU", [](TProgramState& st) {
        const std::string path = st.Core.Folders[WaveformFilesFolder] + "bad.wfm";
        test::TempDir::WriteFile(path, "not a waveform");
        Remote(st, "Header OFF");
        Remote(st, "Save:Disk:FileType Wfm;:Save:Disk:FileFormat Binary;:Save:Disk:FileName bad");
        const bool held = st.Signal.SignalSources.GetEnablity(snM1);
        std::string reply = RemoteReply(st, "Save:M1:LoadFromDsk");
        EXPECT_EQ(reply.rfind("ERROR: Datei \"" + path + "\" ist defekt! (M1 not loaded: ", 0), 0u) << reply;
        EXPECT_EQ(st.Signal.SignalSources.GetEnablity(snM1), held);
        EXPECT_EQ(test::TempDir::ReadFile(path), "not a waveform");

        MakeChangeOfLanguage(st, st.Core.Language.Languages->NumberOfEnglish());
        reply = RemoteReply(st, "Save:M1:LoadFromDsk");
        EXPECT_EQ(reply.rfind("ERROR: File \"" + path + "\" damaged! (M1 not loaded: ", 0), 0u) << reply;
    });
}

// Without an English file the program runs on its built-in texts (and writes the English file): the
// German file names nothing.
TEST(LanguageNames, WithoutAnEnglishFileTheNamesStayEnglish) {
    WithLanguageFiles({{"Deu", kGerman}}, "DEU", [](TProgramState& st) {
        EXPECT_TRUE(st.Core.Language.NoEnglishFile);
        EXPECT_EQ(SavedNameLine(st, "builtin"), "Channel 1");
    });
}

}  // namespace
}  // namespace zs
