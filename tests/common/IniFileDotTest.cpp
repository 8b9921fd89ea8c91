/*
 * Checks the ini file classes against real files in a temporary folder: what they read from
 * hand-written text, which bytes they leave after a change, and what remains when a write fails.
 * Most tests run twice, once for the class that holds its changes in memory until UpdateFile and
 * once for the one that goes to the disk at each call. They write a text, work through an object,
 * flush it, then compare the raw bytes or open a second object on the same path. Separate tests
 * cover the timing of disk access, the atomic write, the text checker and a locale with a decimal
 * comma.
 */
#include <gtest/gtest.h>

#include "support/CommaLocale.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "common/DotFormat.h"
#include "common/IniFileDot.h"
#include "support/DiskFull.h"
#include "support/FakeDialogs.h"

namespace zs {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own with Path naming a file in it that does not exist
// yet; a test that needs content calls Write first.
class IniFileDotTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');  // parameterised names hold "/"
        // The process id keeps test programs running side by side apart, and the counter keeps
        // tests within one process apart.
        Dir = fs::temp_directory_path() /
              ("zs-ini-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
        // A folder left by an earlier process with the same id would otherwise bring its files
        // into this test.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Path = (Dir / "test.ini").string();
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw when the folder cannot be removed.
        fs::remove_all(Dir, ec);
    }
    // Binary mode keeps CR and LF as given. The stream is a temporary, so the file is closed and
    // its text written out by the end of the statement.
    void Write(const std::string& text) { std::ofstream(Path, std::ios::binary) << text; }
    // Returns the raw bytes, line ends included. A file that cannot be opened gives an empty
    // string.
    std::string Read() const {
        std::ifstream in(Path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Files in the folder besides the ini file (left-over temporaries).
    int OtherFiles() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(Dir))
            if (e.path().filename() != "test.ini") ++n;
        return n;
    }

    fs::path Dir;
    std::string Path;
    test::FakeDialogs Dialogs;  // the beeps of damaged reals
};

// Both classes behave alike except for when they touch the disk.
enum class Kind { Mem, Disk };
// Runs each test for both classes through their common base. A test must call Flush before it
// looks at the file, or the Mem kind would not have written yet.
class IniBothKindsTest : public IniFileDotTest, public ::testing::WithParamInterface<Kind> {
protected:
    // Each call makes a new object on the same path, so a second Open after Flush shows what
    // reached the disk rather than what the first object remembers.
    std::unique_ptr<TCustomIniFile_Dot> Open() {
        if (GetParam() == Kind::Mem) return std::make_unique<TMemIniFile_Dot>(Path, &Dialogs);
        return std::make_unique<TIniFile_Dot>(Path, &Dialogs);
    }
    // Writes what a Mem file holds; a Disk file has written already.
    void Flush(TCustomIniFile_Dot& ini) { ini.UpdateFile(); }
};

// One text with many irregularities: a byte-order mark, CR LF line ends, an entry before the first
// section, a key given twice in different case, a section that returns in other capitals, blanks
// inside the brackets and a last line without an end.
const char* const kSample =
    "\xEF\xBB\xBF"
    "; written by hand\r\n"
    "stray=before any section\r\n"
    "[Main]\r\n"
    "  Name =  Scope one  \r\n"
    "Count=12\r\n"
    "; a comment with = inside\r\n"
    "no equals sign here\r\n"
    "count=99\r\n"
    "\r\n"
    "[ Other ]\r\n"
    "Ratio=1.5\r\n"
    "Hex=0x1F\r\n"
    "Dollar=$ff\r\n"
    "Flag=5\r\n"
    "Text=true\r\n"
    "Comma=1,5\r\n"
    "Marker=DefaultValue\r\n"
    "Empty=\r\n"
    "[main]\r\n"
    "Late=yes";

TEST_P(IniBothKindsTest, ReadsTheUsualSyntax) {
    Write(kSample);
    auto ini = Open();
    // Section and key names match without regard to case, and the blanks around key and value are
    // dropped.
    EXPECT_EQ(ini->ReadString("MAIN", "name", "?"), "Scope one");
    EXPECT_EQ(ini->ReadInteger("Main", "Count", -1), 12);    // the first of two equal keys
    EXPECT_EQ(ini->ReadString("main", "Late", "?"), "yes");  // a repeated section is the same section
    // An entry before the first header belongs to no section, and a comment line is no key even
    // when it holds an equals sign.
    EXPECT_EQ(ini->ReadString("Main", "stray", "none"), "none");
    EXPECT_EQ(ini->ReadString("Main", "; a comment with", "none"), "none");
    // A key that is present but empty gives the empty text, not the default.
    EXPECT_EQ(ini->ReadString("Other", "Empty", "?"), "");
    EXPECT_EQ(ini->ReadSections(), (std::vector<std::string>{"Main", "Other"}));
    // Count and count are listed once, in the first spelling; the line without an equals sign is
    // left out, and Late comes from the repeated section.
    EXPECT_EQ(ini->ReadSection("main"), (std::vector<std::string>{"Name", "Count", "Late"}));
    const auto values = ini->ReadSectionValues("Main");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[1], (std::pair<std::string, std::string>{"Count", "12"}));
    EXPECT_TRUE(ini->SectionExists("OTHER"));
    EXPECT_FALSE(ini->SectionExists("Missing"));
    EXPECT_TRUE(ini->ValueExists("Other", "hex"));
    EXPECT_FALSE(ini->ValueExists("Other", "Name"));
}

TEST_P(IniBothKindsTest, TypedReads) {
    Write(kSample);
    auto ini = Open();
    // Both hexadecimal notations are read: 0x1F is 31 and $ff is 255.
    EXPECT_EQ(ini->ReadInteger("Other", "Hex", 0), 31);
    EXPECT_EQ(ini->ReadInteger("Other", "Dollar", 0), 255);
    EXPECT_EQ(ini->ReadInteger("Other", "Text", -7), -7);
    EXPECT_EQ(ini->ReadInteger("Other", "Missing", -7), -7);
    EXPECT_TRUE(ini->ReadBool("Other", "Flag", false));  // any integer other than 0
    EXPECT_TRUE(ini->ReadBool("Other", "Text", true));   // not an integer: the default
    EXPECT_FALSE(ini->ReadBool("Other", "Text", false));
    EXPECT_DOUBLE_EQ(ini->ReadFloat("Other", "Ratio", 0), 1.5);
    // Integers and switches that cannot be read fall back to the default without a sound, unlike
    // reals.
    EXPECT_EQ(Dialogs.beeps, 0);
}

TEST_P(IniBothKindsTest, ReadFloatFallsBackToTheDefault) {
    Write(kSample);
    auto ini = Open();
    EXPECT_EQ(ini->ReadFloat("Other", "Missing", 2.5), 2.5);
    // The stored word DefaultValue stands for the caller's default and, like a missing key, sounds
    // no tone.
    EXPECT_EQ(ini->ReadFloat("Other", "Marker", 2.5), 2.5);
    EXPECT_TRUE(Dialogs.tones.empty());
    // A key holding 1,5 reads as 0 with the three tones: "." is the only decimal separator, and a text that
    // is not a number gives 0, not the caller's default.
    const std::vector<std::pair<int, int>> threeTones = {{2300, 1000}, {2000, 1000}, {1800, 1000}};
    EXPECT_EQ(ini->ReadFloat("Other", "Comma", 2.5), 0);
    EXPECT_EQ(Dialogs.tones, threeTones);
    // Cleared so that the next comparison sees only the tones of the second read.
    Dialogs.tones.clear();
    // An empty value counts as text that is not a number, so it gives 0 with the tones, while a
    // missing key gives the default.
    EXPECT_EQ(ini->ReadFloat("Other", "Empty", -1), 0);
    EXPECT_EQ(Dialogs.tones, threeTones);
}

TEST_P(IniBothKindsTest, TypedWritesReadBack) {
    {
        auto ini = Open();
        ini->WriteFloat("Values", "Tenth", 0.1);
        ini->WriteFloat("Values", "Sum", 0.1 + 0.2);
        // The smallest int is written as a difference because 2147483648 does not fit an int as a
        // literal.
        ini->WriteInteger("Values", "Neg", -2147483647 - 1);
        ini->WriteBool("Values", "On", true);
        ini->WriteBool("Values", "Off", false);
        ini->WriteString("Values", "Name", "Ä probe");
        Flush(*ini);
    }
    // Entries stand in the order of writing, switches as 1 and 0, and the sum with the 17 digits
    // it needs to read back exactly.
    EXPECT_EQ(Read(), "[Values]\nTenth=0.1\nSum=0.30000000000000004\nNeg=-2147483648\nOn=1\nOff=0\nName=Ä probe\n");
    auto again = Open();
    EXPECT_EQ(again->ReadFloat("values", "sum", 0), 0.1 + 0.2);
    EXPECT_EQ(again->ReadInteger("Values", "Neg", 0), -2147483647 - 1);
    EXPECT_TRUE(again->ReadBool("Values", "On", false));
    EXPECT_FALSE(again->ReadBool("Values", "Off", true));
    EXPECT_EQ(again->ReadString("Values", "Name", ""), "Ä probe");
}

TEST_P(IniBothKindsTest, ChangesKeepEverythingElseAsItWas) {
    Write(kSample);
    {
        auto ini = Open();
        ini->WriteString("main", "COUNT", "13");  // replaces the first Count, keeps its spelling
        ini->WriteString("Main", "Added", "x");
        // Writing the line anew would give "Name=Scope one" and lose the blanks around the name
        // and value.
        ini->WriteString("Main", "Name", "Scope one");  // unchanged value: line stays as it was
        ini->WriteString("New", "Key", "v");
        Flush(*ini);
    }
    // Saving normalises the frame but not the entries: the byte-order mark goes, line ends become
    // LF, and the second [main] is merged into the first, so Late moves up ahead of the new Added.
    // The repeated count=99 stays, and one empty line separates the sections.
    EXPECT_EQ(Read(),
              "; written by hand\n"
              "stray=before any section\n"
              "[Main]\n"
              "  Name =  Scope one  \n"
              "Count=13\n"
              "; a comment with = inside\n"
              "no equals sign here\n"
              "count=99\n"
              "Late=yes\n"
              "Added=x\n"
              "\n"
              "[ Other ]\n"
              "Ratio=1.5\n"
              "Hex=0x1F\n"
              "Dollar=$ff\n"
              "Flag=5\n"
              "Text=true\n"
              "Comma=1,5\n"
              "Marker=DefaultValue\n"
              "Empty=\n"
              "\n"
              "[New]\n"
              "Key=v\n");
    EXPECT_EQ(OtherFiles(), 0);
}

TEST_P(IniBothKindsTest, EraseSectionAndDeleteKey) {
    Write(kSample);
    auto ini = Open();
    // If only the first line went, count=99 would come to light and the key would still exist.
    ini->DeleteKey("Main", "count");  // both lines of the key
    ini->EraseSection("other");
    // Deleting from a section that does not exist is no error.
    ini->DeleteKey("Missing", "x");
    Flush(*ini);
    auto again = Open();
    EXPECT_FALSE(again->ValueExists("Main", "Count"));
    EXPECT_TRUE(again->ValueExists("Main", "Name"));
    EXPECT_FALSE(again->SectionExists("Other"));
    EXPECT_EQ(again->ReadSections(), (std::vector<std::string>{"Main"}));
}

TEST_P(IniBothKindsTest, ValuesCannotBreakTheFileApart) {
    auto ini = Open();
    // CR and LF each become one blank, hence the two blanks before [Evil] when it is read back;
    // the value stays on a single line and cannot open a section.
    ini->WriteString("S", "Name", "a\r\n[Evil]\nx=1");
    Flush(*ini);
    auto again = Open();
    EXPECT_FALSE(again->SectionExists("Evil"));
    EXPECT_EQ(again->ReadString("S", "Name", ""), "a  [Evil] x=1");
    // Names are refused rather than altered. A line a=b=1 would read back as key a with the value
    // b=1, and a bracket or line break in a section name would end its header early.
    EXPECT_THROW(ini->WriteString("S", "a=b", "1"), std::invalid_argument);
    EXPECT_THROW(ini->WriteString("S", "", "1"), std::invalid_argument);
    EXPECT_THROW(ini->WriteString("S]", "k", "1"), std::invalid_argument);
    EXPECT_THROW(ini->WriteString("S\n[T", "k", "1"), std::invalid_argument);
}

TEST_P(IniBothKindsTest, StrayCarriageReturnsAndByteOrderMarksReadBackTheSame) {
    // Doubled conversions leave CR CR LF line ends and two byte-order marks; a file may end in a bare CR.
    Write(
        "\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\r\n"
        "a=1\r\r\n"
        "b=two words \r\r\n"
        "; note\r\r\n"
        "c=x\r");
    std::vector<std::pair<std::string, std::string>> expected{{"a", "1"}, {"b", "two words"}, {"c", "x"}};
    std::string saved;
    // The first cycle cleans the file and adds d; the two after it must leave the bytes as they
    // are, so opening and saving repeatedly does not make the file drift.
    for (int cycle = 0; cycle < 3; ++cycle) {
        auto ini = Open();
        EXPECT_EQ(ini->ReadSections(), (std::vector<std::string>{"S"})) << cycle;
        EXPECT_EQ(ini->ReadSectionValues("S"), expected) << cycle;
        // Extended only after the comparison above, because d is not in the file until the first
        // cycle has written it.
        if (cycle == 0) expected.emplace_back("d", "v");
        EXPECT_EQ(ini->ReadInteger("S", "a", 0), 1) << cycle;
        ini->WriteString("S", "d", cycle == 0 ? "v\r" : "v");  // a value ending in CR is stored without it
        EXPECT_EQ(ini->ReadString("S", "d", ""), "v") << cycle;
        Flush(*ini);
        // The first cycle has no earlier result to compare with.
        if (cycle > 0) {
            EXPECT_EQ(Read(), saved) << "the file still changes in cycle " << cycle;
        }
        saved = Read();
    }
    // The CR at the end of the written value has become a blank in the file, and reading trims it.
    // Later cycles write v, which equals the value read, so the line with its blank stays.
    EXPECT_EQ(saved, "[S]\na=1\nb=two words \n; note\nc=x\nd=v \n");
}

TEST_P(IniBothKindsTest, MissingFileReadsEmptyAndIsNotCreatedByReads) {
    auto ini = Open();
    EXPECT_EQ(ini->ReadString("A", "B", "d"), "d");
    EXPECT_EQ(ini->ReadFloat("A", "B", 3.5), 3.5);
    EXPECT_TRUE(ini->ReadSections().empty());
    // A deletion that finds nothing to delete must not create the file, not even for the Disk
    // kind, which writes at each change.
    ini->DeleteKey("A", "B");
    ini->EraseSection("A");
    EXPECT_FALSE(fs::exists(Path));
}

TEST_P(IniBothKindsTest, AFolderInPlaceOfTheFileReadsEmptyAndRefusesWrites) {
    // SetUp made only the folder around it, so the name test.ini is still free for a directory.
    fs::create_directory(Path);
    auto ini = Open();
    EXPECT_TRUE(ini->ReadSections().empty());
    try {
        // The Disk kind raises here and the Mem kind in Flush, so both calls stand in the same try
        // block.
        ini->WriteString("A", "B", "c");
        Flush(*ini);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(Path), std::string::npos) << e.what();
    }
    // The failed write has neither replaced the directory nor left a temporary beside it.
    EXPECT_TRUE(fs::is_directory(Path));
    EXPECT_EQ(OtherFiles(), 0);
}

TEST_P(IniBothKindsTest, AFileInAMissingFolderRaisesNamingThePath) {
    // Only Path is changed. Dir still names the folder that TearDown removes.
    Path = (Dir / "no-such-folder" / "x.ini").string();
    auto ini = Open();
    try {
        ini->WriteString("A", "B", "c");
        Flush(*ini);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(Path), std::string::npos) << e.what();
    }
}

TEST_P(IniBothKindsTest, ReplacingKeepsModeAndLinks) {
    Write("[A]\nB=1\n");
    ::chmod(Path.c_str(), 0640);
    const fs::path link = Dir / "link.ini";
    fs::create_symlink(Path, link);
    // Built here rather than by Open, which would use Path; the object has to be given the link's
    // name.
    std::unique_ptr<TCustomIniFile_Dot> ini;
    if (GetParam() == Kind::Mem) {
        ini = std::make_unique<TMemIniFile_Dot>(link.string());
    } else {
        ini = std::make_unique<TIniFile_Dot>(link.string());
    }
    ini->WriteString("A", "B", "2");
    Flush(*ini);
    // A new file renamed over the link would replace the link itself and leave the target with its
    // old content, so the write has to follow the link.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(), "[A]\nB=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(Path.c_str(), &st), 0);
    // The mask drops the file type bits. A replacement file must take over the mode 0640 instead
    // of the one it was created with.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_P(IniBothKindsTest, AReadOnlyFileIsLeftAlone) {
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    Write("[A]\nB=1\n");
    ::chmod(Path.c_str(), 0444);
    auto ini = Open();
    // The folder itself stays writable, so renaming a new file over this one would succeed; the
    // refusal has to come from the mode of the old file.
    EXPECT_THROW(
        {
            ini->WriteString("A", "B", "2");
            Flush(*ini);
        },
        std::runtime_error);
    EXPECT_EQ(Read(), "[A]\nB=1\n");
}

// The names appear after a slash in the test name, as in TypedReads/Mem, which is why SetUp
// replaces slashes before naming the folder.
INSTANTIATE_TEST_SUITE_P(Kinds, IniBothKindsTest, ::testing::Values(Kind::Mem, Kind::Disk),
                         [](const auto& info) { return info.param == Kind::Mem ? "Mem" : "Disk"; });

TEST_F(IniFileDotTest, MemFileWritesOnlyOnUpdate) {
    Write("[A]\nB=1\n");
    TMemIniFile_Dot ini(Path);
    ini.WriteString("A", "B", "2");
    EXPECT_EQ(Read(), "[A]\nB=1\n");
    Write("[A]\nB=3\n");  // changed behind its back: the memory copy wins
    EXPECT_EQ(ini.ReadString("A", "B", ""), "2");
    // The update writes the copy in memory without merging, so the 3 written in between is lost.
    ini.UpdateFile();
    EXPECT_EQ(Read(), "[A]\nB=2\n");
}

TEST_F(IniFileDotTest, DiskFileReadsAndWritesAtEveryCall) {
    TIniFile_Dot ini(Path);
    ini.WriteInteger("A", "B", 1);
    EXPECT_EQ(Read(), "[A]\nB=1\n");
    Write("[A]\nB=7\nC=x\n");
    EXPECT_EQ(ini.ReadInteger("A", "B", 0), 7);
    // The write starts from the file as it is now, so C, which this object never wrote, is kept.
    ini.WriteString("A", "D", "y");
    EXPECT_EQ(Read(), "[A]\nB=7\nC=x\nD=y\n");
    EXPECT_EQ(OtherFiles(), 0);
}

// A data write that fails half-way, refused by the kernel itself (a file-size limit, which binds root as
// well) or by the tests' full disk: the old file keeps its bytes, no temporary is left, and the error
// names the file with the system's own words.
TEST_F(IniFileDotTest, AWriteThatFailsKeepsTheOldFileAndSaysWhy) {
    // One way of making a write fail: under brings the fault about, calls the write it is handed
    // and removes the fault again, and err is the system error expected from it.
    struct TCase {
        const char* name;
        int err;
        std::function<void(const std::function<void()>&)> under;
    };
    const TCase cases[] = {
        {"file-size limit", EFBIG,
         [](const std::function<void()>& write) {
             rlimit old{};
             ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
             // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail
             // with EFBIG instead.
             const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
             rlimit small = old;
             // Only the soft limit is lowered, so the process may raise it again without
             // privileges. The new text has 4103 bytes (6 + 4096 + 1), far more than 16.
             small.rlim_cur = 16;
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
             // The callback catches the write error itself, so control comes back here and the
             // limit and the signal handler are restored.
             write();
             ::setrlimit(RLIMIT_FSIZE, &old);
             std::signal(SIGXFSZ, oldHandler);
         }},
        {"full disk", ENOSPC,
         [](const std::function<void()>& write) {
             // The fault lasts as long as this object, that is, until the write has returned.
             test::ScopedDiskFull full;
             write();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the fault is set up, so the old content is complete on the disk.
        Write("[A]\nB=old\n");
        // If no error is raised these stay empty, and the comparisons with the system's words
        // below fail.
        std::string error, reason, path;
        c.under([&] {
            try {
                WriteFileAtomically(Path, "[A]\nB=" + std::string(4096, 'x') + "\n", "ini file");
            } catch (const EFileWriteError& e) {
                error = e.what();
                reason = e.Reason();
                path = e.Path();
            }
        });
        EXPECT_EQ(reason, std::strerror(c.err));
        EXPECT_EQ(path, Path);
        EXPECT_NE(error.find(Path), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(c.err)), std::string::npos) << error;
        EXPECT_EQ(Read(), "[A]\nB=old\n");
        EXPECT_EQ(OtherFiles(), 0);
    }
}

TEST(IniTextProblem, SaysTheFirstFaultOfATextThatIsNoIniFile) {
    using namespace std::string_literals;
    struct TCase {
        std::string text;
        const char* problem;  // a part of it; empty: none
    };
    // The first text is accepted in spite of its byte-order mark, mixed line ends, both comment
    // signs, words after a header and an empty value. The text with the NUL needs the s suffix,
    // since a plain literal would end there when turned into a string. The byte E9 begins a longer
    // UTF-8 sequence, which the line end after it breaks off.
    const TCase cases[] = {
        {"\xEF\xBB\xBF; comment\r\n# another\r\n\r\n[A]\r\n k = v \r\n[B] trailing\nx=\n", ""},
        {"", ""},
        {"[A]\nk=v\nstray words\n", "line 3 is neither"},
        {"[A]\n=v\n", "line 2 is neither"},
        {"k=v\n[A]\n", "line 1 is an entry before the first [section]"},
        {"[A]\nk=v\0w\n"s, "NUL bytes"},
        {"[A]\nk=caf\xE9\n", "not UTF-8"},
    };
    for (const TCase& c : cases) {
        const std::string problem = IniTextProblem(c.text);
        // The empty case needs its own comparison: an empty text is found in every string, so the
        // search below would pass whatever the problem said.
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "") << c.text;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << " -> " << problem;
    }
}

class IniCommaLocaleTest : public IniFileDotTest {
protected:
    void SetUp() override {
        // The base goes first because it makes the folder and sets Path; GTEST_SKIP leaves the
        // function at once.
        IniFileDotTest::SetUp();
        if (!locale.Enter()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    test::CommaLocale locale;
};

TEST_F(IniCommaLocaleTest, RealsUseTheDotWhateverTheLocale) {
    Write("[A]\nHalf=1.5\nComma=1,5\n");
    TMemIniFile_Dot ini(Path);
    EXPECT_EQ(ini.ReadFloat("A", "Half", 0), 1.5);
    // The result is 0, neither 1.5 as the locale would read it nor the default 9.
    EXPECT_EQ(ini.ReadFloat("A", "Comma", 9), 0);
    ini.WriteFloat("A", "Tenth", 0.1);
    // German formatting would write this as -1.234.567,25; the file must hold neither the comma
    // nor the grouping.
    ini.WriteFloat("A", "Big", -1234567.25);
    ini.UpdateFile();
    EXPECT_EQ(Read(), "[A]\nHalf=1.5\nComma=1,5\nTenth=0.1\nBig=-1234567.25\n");
    // The other class reads back what the first one wrote, still under the comma locale.
    TIniFile_Dot disk(Path);
    EXPECT_EQ(disk.ReadFloat("A", "Big", 0), -1234567.25);
}

}  // namespace
}  // namespace zs
