// Saves the user asks for on a full disk: the message names the file and the system's reason, and the
// file saved over keeps its bytes.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "StartedProgram.h"
#include "core/SaveRecall.h"
#include "signal/WaveformSaveRecall.h"
#include "support/DiskFull.h"

namespace zs {
namespace {

TEST(FullDiskSave, AUsersSaveThatCannotBeWrittenNamesTheFileAndTheReasonAndKeepsTheOldFile) {
    WithStartedProgram([](TProgramState& st) {
        auto& dialogs = *static_cast<test::FakeDialogs*>(st.Env().Dialogs);
        Remote(st, "*RunControl Run");
        Acquire(st, 1);
        Remote(st, "*RunControl Stop");
        struct TCase {
            const char* what;
            std::string file;
            std::function<bool()> save;
        };
        const std::string waveform = st.Core.Folders[WaveformFilesFolder] + "w.wfm";
        const TCase cases[] = {
            {"waveform", waveform, [&] { return SaveSignalToBinaryFile(st, Ch1, waveform); }},
            {"setup as default", GetDefaultSetupFileName(st), [&] { return SaveSetupOfKind(st, 0, true); }},
            {"memory M1", MemoryZoneFileName(st, 0), [&] { return StoreSignalInMemory(st, Ch1, 0); }},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.what);
            test::TempDir::WriteFile(c.file, "the file of yesterday");
            dialogs.messages.clear();
            {
                test::ScopedDiskFull full;
                EXPECT_FALSE(c.save());
            }
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_NE(dialogs.messages[0].find(c.file), std::string::npos) << dialogs.messages[0];
            EXPECT_NE(dialogs.messages[0].find("No space left on device"), std::string::npos) << dialogs.messages[0];
            EXPECT_EQ(test::TempDir::ReadFile(c.file), "the file of yesterday");
        }
    });
}

// The same saves asked for by a remote client, on a full disk and on a read-only one: the client's reply
// is "ERROR: " with the file and the system's reason (no box waits on the screen), and the old file stays.
TEST(FullDiskSave, ARemoteSaveThatCannotBeWrittenAnswersTheFileAndTheReason) {
    WithStartedProgram([](TProgramState& st) {
        auto& dialogs = *static_cast<test::FakeDialogs*>(st.Env().Dialogs);
        Remote(st, "Header OFF");
        Remote(st, "*RunControl Run");
        Acquire(st, 1);
        Remote(st, "*RunControl Stop");
        const std::string setups = st.Core.Folders[SetupFilesFolder];
        const struct {
            const char* Line;
            std::string File;
            const char* What;
        } cases[] = {
            {"Save:Setup:SvAsDefault", GetDefaultSetupFileName(st), "setup file"},
            {"*DefSetup SaveAsDef", GetDefaultSetupFileName(st), "setup file"},
            {"Save:M1:Save", MemoryZoneFileName(st, 0), "waveform file"},
            {"Save:M3:Save", MemoryZoneFileName(st, 2), "waveform file"},
            {"Save:Setup:FileName mine;:Save:Setup:Save", setups + "mine.set", "setup file"},
            {"Save:Disk:FileName mine;:Save:Disk:ExecSave", st.Core.Folders[WaveformFilesFolder] + "mine.wfm",
             "waveform file"},
        };
        const std::pair<int, const char*> faults[] = {{ENOSPC, "No space left on device"},
                                                      {EROFS, "Read-only file system"}};
        for (const auto& [fault, reason] : faults) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(c.Line) + ", " + reason);
                test::TempDir::WriteFile(c.File, "the file of yesterday");
                dialogs.messages.clear();
                SetFileWriteFaultForTests(fault);
                const std::string reply = RemoteReply(st, c.Line);
                SetFileWriteFaultForTests(0);
                EXPECT_EQ(reply, "ERROR: Cannot write the " + std::string(c.What) + " \"" + c.File + "\": " + reason);
                EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
                EXPECT_EQ(test::TempDir::ReadFile(c.File), "the file of yesterday");
            }
        }
        // Written once the disk takes it again, and answered with nothing.
        EXPECT_EQ(RemoteReply(st, "Save:M1:Save"), "");
        EXPECT_NE(test::TempDir::ReadFile(MemoryZoneFileName(st, 0)), "the file of yesterday");
        EXPECT_EQ(RemoteReply(st, "Save:Setup:SvAsDefault"), "");
    });
}

}  // namespace
}  // namespace zs
