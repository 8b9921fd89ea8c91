// The waveform database collected by a remote client on the simulated instrument: the file it names is
// written in the Database folder with every waveform collected and reads back with that count; nothing
// lands outside the data folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "core/CoreState.h"
#include "signal/DataBaseObj.h"
#include "support/DiskFull.h"
#include "support/RemoteClient.h"

namespace zs {
namespace {

namespace fs = std::filesystem;

// Runs the acquisition loop until the collection has stopped.
void AcquireUntilCollected(TProgramState& st) {
    const TDataBaseObj& db = *st.Signal.DataBaseObj();
    TickUntil(st, [&] { return !db.Collecting(); });
    ASSERT_FALSE(db.Collecting());
}

int CountInFile(const std::string& file) {
    TDataBaseObj back(snDB);
    back.AssignFileName(file);
    std::string error;
    EXPECT_TRUE(back.ReadFromFile(&error)) << file << ": " << error;
    return back.GetSignalsCount();
}

// Every ".wdb" file below a folder.
std::vector<std::string> DatabaseFilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.path().extension() == ".wdb") files.push_back(e.path().string());
    return files;
}

TEST(RemoteDatabaseTest, ACollectionNamedRemotelyIsWrittenInTheDatabaseFolderAndReadsBack) {
    const bool strayBefore = fs::exists(".wdb");
    WithStartedProgram([](TProgramState& st) {
        const std::string folder = MakeUserDataFolders(st.Core.Folders.Root, "/")[DatabaseFolder];
        Remote(st, "Header OFF");
        Remote(st, "Save:Disk:FileType Db;:Save:Disk:Source Ch1;:Save:Disk:RunUntil 4;:Save:Disk:FileName audit5db");
        EXPECT_EQ(Remote(st, "Save:Disk:FileName?"), folder + "audit5db.wdb");
        EXPECT_EQ(RemoteReply(st, "Save:Disk:ExecSave"), "");
        ASSERT_TRUE(st.Signal.DataBaseObj()->Collecting());
        Remote(st, "*RunControl Run");
        AcquireUntilCollected(st);
        Remote(st, "*RunControl Stop");
        EXPECT_EQ(CountInFile(folder + "audit5db.wdb"), 4);

        // Single acquisitions: each ends the acquiring, and with it the collection, which is written.
        Remote(st, "Save:Disk:FileName single");
        EXPECT_EQ(RemoteReply(st, "Save:Disk:ExecSave"), "");
        Remote(st, "*RunControl Single");
        AcquireUntilCollected(st);
        EXPECT_EQ(CountInFile(folder + "single.wdb"), 1);

        // Read back through the same name.
        Remote(st, "Save:Disk:FileName audit5db;:Save:Disk:DBClear");
        EXPECT_FALSE(st.Signal.DataBaseObj()->DB_Open());
        EXPECT_EQ(RemoteReply(st, "Save:Disk:LoadDataBase"), "");
        EXPECT_TRUE(st.Signal.DataBaseObj()->DB_Open());
        EXPECT_EQ(st.Signal.DataBaseObj()->GetSignalsCount(), 4);
        EXPECT_EQ(Remote(st, "Save:Disk:DBVisible?"), "ON");

        std::vector<std::string> files = DatabaseFilesBelow(st.Core.Folders.Root);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{folder + "audit5db.wdb", folder + "single.wdb"}));
    });
    EXPECT_EQ(fs::exists(".wdb"), strayBefore) << "nothing in the working folder";
}

// A database shown and damaged copies of its file loaded remotely: each is refused with its reason
// before anything is taken, and the database shown stays, with its file, its counts and its display.
TEST(RemoteDatabaseTest, ADamagedFileIsRefusedAndTheDatabaseShownStays) {
    WithStartedProgram([](TProgramState& st) {
        const std::string folder = MakeUserDataFolders(st.Core.Folders.Root, "/")[DatabaseFolder];
        const TDataBaseObj& db = *st.Signal.DataBaseObj();
        Remote(st, "Header OFF");
        Remote(st, "Save:Disk:FileType Db;:Save:Disk:Source Ch1;:Save:Disk:RunUntil 2;:Save:Disk:FileName shown");
        EXPECT_EQ(RemoteReply(st, "Save:Disk:ExecSave"), "");
        Remote(st, "*RunControl Run");
        AcquireUntilCollected(st);
        Remote(st, "*RunControl Stop");
        EXPECT_EQ(RemoteReply(st, "Save:Disk:LoadDataBase"), "");
        ASSERT_TRUE(db.DB_Open());
        ASSERT_EQ(Remote(st, "Save:Disk:DBVisible?"), "ON");
        const uint64_t samples = db.GetNumberOfSamples();
        ASSERT_GT(samples, 0u);
        const std::string good = test::TempDir::ReadFile(folder + "shown.wdb");

        // 20 of the first 200 bytes inverted: the sign of the time per division and 19 bytes of the
        // main unit's field after its end, which carry nothing.
        std::string inverted = good;
        inverted[22] = static_cast<char>(~inverted[22]);
        for (size_t i = 40; i < 59; ++i) inverted[i] = static_cast<char>(~inverted[i]);
        const std::pair<const char*, std::string> damaged[] = {
            {"inverted", inverted},
            {"cut", good.substr(0, good.size() - 4096)},
            {"extended", good + '\0'},
        };
        for (const auto& [name, bytes] : damaged) {
            SCOPED_TRACE(name);
            test::TempDir::WriteFile(folder + name + ".wdb", bytes);
            Remote(st, std::string("Save:Disk:FileName ") + name);
            const std::string error = RemoteReply(st, "Save:Disk:LoadDataBase");
            EXPECT_EQ(error.rfind("ERROR: Database File is  Absent or Damaged (" + folder + name + ".wdb: ", 0), 0u)
                << error;
            EXPECT_TRUE(db.DB_Open());
            EXPECT_EQ(db.FileName(), folder + "shown.wdb");
            EXPECT_EQ(db.GetSignalsCount(), 2);
            EXPECT_EQ(db.GetNumberOfSamples(), samples);
            EXPECT_EQ(Remote(st, "Save:Disk:DBVisible?"), "ON");
            EXPECT_TRUE(st.Signal.SignalSources.GetEnablity(snDB));
        }
    });
}

TEST(RemoteDatabaseTest, RemoteDatabaseCommandsAnswerTheirFailures) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Remote(st, "Save:Disk:FileType Db");
        EXPECT_NE(RemoteReply(st, "Save:Disk:ExecSave").find("no database file named"), std::string::npos);
        EXPECT_FALSE(st.Signal.DataBaseObj()->DB_Open());
        Remote(st, "Save:Disk:FileName missing");
        EXPECT_NE(RemoteReply(st, "Save:Disk:LoadDataBase").find("no database file"), std::string::npos);
        const std::string folder = MakeUserDataFolders(st.Core.Folders.Root, "/")[DatabaseFolder];
        test::TempDir::WriteFile(folder + "bad.wdb", "not a database");
        Remote(st, "Save:Disk:FileName bad");
        const std::string error = RemoteReply(st, "Save:M1:LoadFromDsk");
        EXPECT_NE(error.find("Database File is  Absent or Damaged (" + folder + "bad.wdb: "), std::string::npos)
            << error;
        EXPECT_FALSE(st.Signal.DataBaseObj()->DB_Open());
        EXPECT_EQ(test::TempDir::ReadFile(folder + "bad.wdb"), "not a database");
    });
}

// A folder link planted in the Database folder that leads out of the data folders: the collection's
// write is refused and said, and nothing is written outside.
TEST(RemoteDatabaseTest, ACollectionIsNeverWrittenThroughALinkOutOfTheDataFolders) {
    test::TempDir outside;
    WithStartedProgram([&](TProgramState& st) {
        const std::string folder = MakeUserDataFolders(st.Core.Folders.Root, "/")[DatabaseFolder];
        fs::create_directory_symlink(outside.Path(), folder + "out");
        Remote(st, "Header OFF");
        Remote(st, "Save:Disk:FileType Db;:Save:Disk:Source Ch1;:Save:Disk:RunUntil 2;:Save:Disk:FileName out/x");
        EXPECT_EQ(RemoteReply(st, "Save:Disk:ExecSave"), "");
        Remote(st, "*RunControl Run");
        AcquireUntilCollected(st);
        Remote(st, "*RunControl Stop");
        EXPECT_NE(st.Analysis.Database.LastFileError.find("leads outside"), std::string::npos)
            << st.Analysis.Database.LastFileError;
        EXPECT_FALSE(st.Signal.SignalSources.GetEnablity(snDB));
    });
    EXPECT_TRUE(fs::is_empty(outside.Path()));
}

// A collection started by a script on the remote socket that cannot be written when it stops (the disk is
// full): the script's next query answers the failure with the file and the system's reason, instead of its
// value, once; no dialog waits on the program's screen, and the old file keeps its bytes.
TEST(RemoteDatabaseTest, ACollectionThatCannotBeWrittenAnswersTheNextQueryWithTheFileAndWhy) {
    WithStartedProgram([](TProgramState& st) {
        std::string error;
        ASSERT_TRUE(StartRemoteServer(st, TRemoteServerOptions{}, error)) << error;
        TRemoteServer& server = *st.Core.Remote;
        test::RemoteClient c = test::RemoteClient::Unix(server.SocketPath());
        ASSERT_TRUE(c.Connected());
        const std::string folder = MakeUserDataFolders(st.Core.Folders.Root, "/")[DatabaseFolder];
        test::TempDir::WriteFile(folder + "full.wdb", "the collection of yesterday");
        ASSERT_TRUE(c.Send(server, "Header OFF;:Save:Disk:FileType Db;:Save:Disk:Source Ch1;:Save:Disk:RunUntil 2\n"));
        ASSERT_TRUE(c.Send(server, "Save:Disk:FileName full\nSave:Disk:ExecSave\n*RunControl Run\n"));
        ASSERT_EQ(c.Request(server, "*RunControl?"), "RUN");
        ASSERT_TRUE(st.Signal.DataBaseObj()->Collecting());
        {
            test::ScopedDiskFull full;
            AcquireUntilCollected(st);
        }
        // A line of sets answers nothing, so it is not where the failure is told.
        ASSERT_TRUE(c.Send(server, "*RunControl Stop\n"));
        const std::string reply = c.Request(server, "Ch1:Scale?");
        EXPECT_EQ(reply.rfind("ERROR: ", 0), 0u) << reply;
        EXPECT_NE(reply.find(folder + "full.wdb"), std::string::npos) << reply;
        EXPECT_NE(reply.find("No space left on device"), std::string::npos) << reply;
        EXPECT_EQ(c.Request(server, "Ch1:Scale?;:*RunControl?"), "100 mV/div;STOP") << "said once; the line after runs";
        EXPECT_TRUE(static_cast<test::FakeDialogs*>(st.Env().Dialogs)->messages.empty());
        EXPECT_EQ(test::TempDir::ReadFile(folder + "full.wdb"), "the collection of yesterday");
        server.Stop();
    });
}

}  // namespace
}  // namespace zs
