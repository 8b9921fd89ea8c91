// Saves the user asks for on a full disk: the message names the file and the system's reason, and the
// file saved over keeps its bytes.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zs
