// What stands where a file is read or written and is no file (a named pipe, a folder, a device): the
// readers and the writers refuse it at once with its reason, and leave it as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "common/IniFileDot.h"
#include "common/RegularFile.h"
#include "support/NotAFile.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using test::kNotAFileKinds;
using test::TempDir;
using test::TNotAFile;

// The kind of what is at path, as it was made.
bool StillThere(const std::string& path, TNotAFile kind) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    switch (kind) {
        case TNotAFile::NamedPipe: return S_ISFIFO(st.st_mode);
        case TNotAFile::Folder: return S_ISDIR(st.st_mode);
        case TNotAFile::Device: return S_ISCHR(st.st_mode);
    }
    return false;
}

TEST(RegularFile, ARegularFileAndALinkToOneAreReadWhole) {
    TempDir dir;
    const std::string bytes = std::string("line 1\r\n\0binary\xFF", 16) + std::string(200000, 'x');
    TempDir::WriteFile(dir / "f", bytes);
    std::filesystem::create_symlink(dir / "f", dir / "link");
    for (const std::string& path : {dir / "f", dir / "link"}) {
        std::string read;
        TFileReadProblem problem;
        ASSERT_TRUE(ReadWholeFile(path, read, &problem)) << problem.Reason;
        EXPECT_EQ(read, bytes);
        // Opened as a file is: its reads wait for the disk, not "try again".
        const TOpenFile f = OpenRegularFileForReading(path);
        ASSERT_TRUE(f.IsOpen());
        EXPECT_EQ(::fcntl(f.Fd(), F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(f.Fd(), F_GETFD) & FD_CLOEXEC, 0);
    }
    std::string read = "old";
    TFileReadProblem problem;
    EXPECT_FALSE(ReadWholeFile(dir / "missing", read, &problem));
    EXPECT_TRUE(problem.Missing);
    EXPECT_EQ(problem.Reason, "No such file or directory");
    EXPECT_TRUE(read.empty());
}

// Every reader of the common layer (the whole file, the ini files held in memory and read at each call),
// and the writers that replace a file, over what is no file: at once, with the reason, nothing changed.
TEST(RegularFile, WhatIsNoFileIsRefusedAtOnceByEveryReaderAndWriter) {
    for (const auto& k : kNotAFileKinds) {
        SCOPED_TRACE(k.What);
        TempDir dir;
        const std::string path = dir / "data/x.ini";
        const bool link = test::MakeNotAFile(path, k.Kind);
        const test::TPipeRescue rescue(path);
        const auto start = std::chrono::steady_clock::now();

        std::string bytes = "old";
        TFileReadProblem problem;
        EXPECT_FALSE(ReadWholeFile(path, bytes, &problem));
        EXPECT_EQ(problem.Reason, k.Reason);
        EXPECT_FALSE(problem.Missing);
        EXPECT_TRUE(bytes.empty());
        std::string why;
        EXPECT_FALSE(ReadWholeFile(path, bytes, &why));
        EXPECT_EQ(why, k.Reason);

        const TMemIniFile_Dot mem(path);
        EXPECT_EQ(mem.ReadProblem().Reason, k.Reason);
        TIniFile_Dot ini(path);
        EXPECT_EQ(ini.ReadString("S", "K", "default"), "default");
        // A change is written nowhere: the thing in the file's place stays.
        try {
            ini.WriteString("S", "K", "v");
            ADD_FAILURE() << "written into " << k.What;
        } catch (const EFileWriteError& e) {
            EXPECT_EQ(e.Path(), path);
            EXPECT_EQ(e.Reason(), k.Reason);  // a link is followed to the device it leads to
        }
        try {
            WriteFileInsideFolder(dir.Path() + "/", path, "text", "setup file");
            ADD_FAILURE() << "written into " << k.What;
        } catch (const EFileWriteError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot write the setup file \"" + path + "\": ", 0), 0u) << e.what();
            EXPECT_EQ(e.Reason(), link ? "it is a link, and no file is written through one" : k.Reason);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_FALSE(rescue.Rescued()) << "a reader waited in the open of the named pipe";
        if (!link) {
            EXPECT_TRUE(StillThere(path, k.Kind));
        }
        EXPECT_EQ(NotRegularFileReasonAt(path), k.Reason);
    }
}

}  // namespace
}  // namespace zs
