// A named pipe, a folder or a device where the user or a client names a file: every reader refuses it at
// once with the file's name and what it is, the program goes on serving, and nothing the program held
// (a memory, the settings, the database, the mask, the list) is lost for it; the saves onto one refuse it
// with the same reason and leave it as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "StartedProgram.h"
#include "core/LangIniFile.h"
#include "core/SaveRecall.h"
#include "signal/DataBaseObj.h"
#include "signal/PatternLengthList.h"
#include "signal/WaveformSaveRecall.h"
#include "support/NotAFile.h"

namespace zs {
namespace {

struct TReaderCase {
    const char* What;
    std::string Path;
    std::function<std::string()> Read;  // the refusal the reader gives
    std::function<std::string()> Held;  // what the program holds that the refusal must leave
    std::string Says;                   // the start of the refusal, the file's name in it
};

TEST(NotAFile, EveryReaderOfANamedFileRefusesWhatIsNoFileAtOnceAndKeepsWhatItHeld) {
    WithStartedProgram([](TProgramState& st) {
        auto& dialogs = *static_cast<test::FakeDialogs*>(st.Env().Dialogs);
        Remote(st, "Header OFF");
        Remote(st, "*RunControl Run");
        Acquire(st, 1);
        Remote(st, "*RunControl Stop");
        Remote(st, "Save:M2:Save");  // a memory that holds a record
        ASSERT_TRUE(st.Signal.SignalSources.GetEnablity(snM2));
        const std::string waveforms = st.Core.Folders[WaveformFilesFolder];
        const std::string setups = st.Core.Folders[SetupFilesFolder];
        const std::string masks = st.Core.Folders[UserMasksFolder];
        const std::string databases = MakeUserDataFolders(st.Core.Folders.Root, "/")[DatabaseFolder];
        auto memory = [&st](int m) {
            return std::to_string(st.Signal.SignalSources.GetEnablity(m)) + " " +
                   std::to_string(st.Signal.YT(m).KolPointsAbs());
        };
        auto settings = [&st] { return Remote(st, "Ch1:Scale?") + " " + Remote(st, "TB:Scale?"); };
        const TReaderCase cases[] = {
            {"waveform file into a memory", waveforms + "nf.wfm",
             [&] { return RemoteReply(st, "Save:Disk:FileType Wfm;:Save:Disk:FileName nf;:Save:M2:LoadFromDsk"); },
             [&] { return memory(snM2); }, "ERROR: cannot load M2 from " + waveforms + "nf.wfm: "},
            {"text waveform file into a memory", waveforms + "nf.txt",
             [&] {
                 const std::string r =
                     RemoteReply(st, "Save:Disk:FileFormat Verbose;:Save:Disk:FileName nf;:Save:M2:LoadFromDsk");
                 Remote(st, "Save:Disk:FileFormat Binary");
                 return r;
             },
             [&] { return memory(snM2); }, "ERROR: cannot load M2 from " + waveforms + "nf.txt: "},
            {"waveform file from the menu", waveforms + "nf.wfm",
             [&] {
                 dialogs.messages.clear();
                 EXPECT_FALSE(LoadMemoryZoneFromFile(st, 1, waveforms + "nf.wfm", false));
                 return dialogs.messages.empty() ? std::string() : dialogs.messages.back();
             },
             [&] { return memory(snM2); }, "ERROR Opening File " + waveforms + "nf.wfm: "},
            {"setup file", setups + "nf.set",
             [&] { return RemoteReply(st, "Save:Setup:FileName nf;:Save:Setup:Recall"); }, settings,
             "ERROR: cannot recall the setup file " + setups + "nf.set: "},
            {"database file", databases + "nf.wdb",
             [&] {
                 const std::string r =
                     RemoteReply(st, "Save:Disk:FileType Db;:Save:Disk:FileName nf;:Save:Disk:LoadDataBase");
                 Remote(st, "Save:Disk:FileType Wfm");
                 return r;
             },
             [&] { return std::to_string(st.Signal.DataBaseObj()->DB_Open()); },
             "ERROR: Database File is  Absent or Damaged (" + databases + "nf.wdb: "},
            {"user mask file", masks + "nf.zcm", [&] { return RemoteReply(st, "Mask:MaskFile nf.zcm;:Mask:LoadUser"); },
             [&] { return std::to_string(st.Integrity.Mask.Image != nullptr); },
             "ERROR: cannot load the user mask " + masks + "nf.zcm: "},
            {"pattern-length list", PatternLengthListFilePath(st),
             [&] {
                 dialogs.messages.clear();
                 LoadPatternLengthList(st);
                 return dialogs.messages.empty() ? std::string() : dialogs.messages.back();
             },
             [&] { return std::to_string(st.Signal.PatternLengths.Values.size()); },
             "The pattern-length list \"" + PatternLengthListFilePath(st) + "\" cannot be read ("},
            {"language file", st.Core.Folders[OthersFolder] + "Language-Ruv.Nf",
             [&] {
                 TLangIniFile file(st.Core.Folders[OthersFolder] + "Language-Ruv.Nf");
                 EXPECT_EQ(file.LangReadString("Common", "Language"), "Undefined");
                 return file.FileName() + ": " + file.ReadProblem().Reason;
             },
             [] { return std::string(); }, st.Core.Folders[OthersFolder] + "Language-Ruv.Nf: "},
        };
        for (const auto& k : test::kNotAFileKinds) {
            for (const TReaderCase& c : cases) {
                SCOPED_TRACE(std::string(c.What) + ", " + k.What);
                test::MakeNotAFile(c.Path, k.Kind);
                const std::string before = c.Held();
                const auto start = std::chrono::steady_clock::now();
                std::string said;
                {
                    const test::TPipeRescue rescue(c.Path);
                    said = c.Read();
                    EXPECT_FALSE(k.Kind == test::TNotAFile::NamedPipe && rescue.Rescued())
                        << "the reader waited for somebody to write into the named pipe";
                }
                EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
                EXPECT_EQ(said.rfind(c.Says, 0), 0u) << said;
                EXPECT_NE(said.find(k.Reason), std::string::npos) << said;
                EXPECT_EQ(c.Held(), before);
                // The program goes on: a client is answered.
                EXPECT_EQ(Remote(st, "Header?"), "OFF");
                std::filesystem::remove_all(c.Path);
            }
        }
    });
}

// A remote save onto what is no file answers the file and what it is, and leaves it there.
TEST(NotAFile, ARemoteSaveOntoWhatIsNoFileAnswersWhatItIsAndLeavesIt) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Remote(st, "*RunControl Run");
        Acquire(st, 1);
        Remote(st, "*RunControl Stop");
        const std::string waveforms = st.Core.Folders[WaveformFilesFolder];
        const std::string setups = st.Core.Folders[SetupFilesFolder];
        const struct {
            const char* What;
            std::string Path;
            std::string Line;
            std::string Says;
        } cases[] = {
            {"waveform", waveforms + "ns.wfm", "Save:Disk:FileName ns;:Save:Disk:ExecSave",
             "ERROR: Cannot write the waveform file \"" + waveforms + "ns.wfm\": "},
            {"setup", setups + "ns.set", "Save:Setup:FileName ns;:Save:Setup:Save",
             "ERROR: Cannot write the setup file \"" + setups + "ns.set\": "},
        };
        for (const auto& k : test::kNotAFileKinds) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.What) + ", " + k.What);
                const bool link = test::MakeNotAFile(c.Path, k.Kind);
                const auto start = std::chrono::steady_clock::now();
                const std::string said = RemoteReply(st, c.Line);
                EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
                EXPECT_EQ(said.rfind(c.Says, 0), 0u) << said;
                EXPECT_EQ(said.substr(c.Says.size()),
                          link ? "it is a link, and no file is written through one" : std::string(k.Reason));
                EXPECT_EQ(NotRegularFileReasonAt(c.Path), k.Reason) << "it is still there";
                std::filesystem::remove_all(c.Path);
            }
        }
    });
}

}  // namespace
}  // namespace zs
