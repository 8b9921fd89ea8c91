/*
 * Checks the text of an instrument's desktop entry and the file made from it. The plain tests
 * compare file name, keys and quoting with literals, then pass the Exec value through
 * LauncherArguments, so the quoting is judged by the arguments a launcher gets out of it. The
 * fixture tests run the whole creation with XDG_DESKTOP_DIR pointing into a temporary folder.
 * Dialog answers are scripted, so they are set before the call that asks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/UserDataFolders.h"
#include "instrument/InstrumentDialogFixture.h"
#include "instrument/InstrumentShortcut.h"
#include "support/ScopedEnv.h"

namespace zs {
namespace {

using test::ScopedEnv;
using test::TempDir;
namespace fs = std::filesystem;

// What a launcher makes of an Exec value: the entry's string escapes first, then the quoted
// arguments with their backslash escapes, and "%%" as a plain "%".
std::vector<std::string> LauncherArguments(const std::string& value) {
    // The order of the two passes matters: a dollar sign has to stand in the file as \\$, which
    // the first pass turns into \$ and the second into $. With a single backslash in the file, the
    // first pass would leave a bare $ and the second would report it.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            unescaped += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
        } else {
            unescaped += value[i];
        }
    }
    std::vector<std::string> args;
    size_t i = 0;
    while (i < unescaped.size()) {
        if (unescaped[i] == ' ') {
            ++i;
            continue;
        }
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // one.
        EXPECT_EQ(unescaped[i], '"') << "every argument is quoted: " << value;
        std::string a;
        for (++i; i < unescaped.size() && unescaped[i] != '"'; ++i) {
            // Skips the backslash and takes the next character literally, so an escaped quote does
            // not end the argument.
            if (unescaped[i] == '\\') {
                ++i;
            } else if (unescaped[i] == '%') {
                // With a % as the last character this reads the null at size(), which std::string
                // permits, and the comparison fails.
                EXPECT_EQ(unescaped[i + 1], '%') << value;
                ++i;
            } else if (unescaped[i] == '`' || unescaped[i] == '$') {
                ADD_FAILURE() << "unescaped " << unescaped[i] << " in " << value;
            }
            a += unescaped[i];
        }
        ++i;
        args.push_back(a);
    }
    return args;
}

// Returns the raw value of the first matching line, escapes included. A missing key gives a marker
// text, so the failing comparison names the key.
std::string KeyOf(const std::string& content, const std::string& key) {
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "<missing " + key + ">";
}

TEST(InstrumentShortcut, FileNameAndEntry) {
    // The file name has "1k-2k" where the Name key has "1k/2k", since a slash would separate
    // folders.
    EXPECT_EQ(InstrumentShortcutFileName("USB"), "TavikScope 1k-2k - USB.desktop");
    EXPECT_EQ(InstrumentShortcutFileName("LAN_IP=10.0.0.1"), "TavikScope 1k-2k - LAN_IP=10.0.0.1.desktop");

    const std::string c = InstrumentShortcutContent("/opt/scope tools/zarnsample", "LAN_IP=10.0.0.1");
    EXPECT_EQ(c.rfind("[Desktop Entry]\n", 0), 0u) << c;
    EXPECT_EQ(KeyOf(c, "Type"), "Application");
    EXPECT_EQ(KeyOf(c, "Name"), "TavikScope 1k/2k - LAN_IP=10.0.0.1");
    EXPECT_EQ(KeyOf(c, "Exec"), "\"/opt/scope tools/zarnsample\" \"LAN_IP=10.0.0.1\"");
    EXPECT_EQ(KeyOf(c, "Path"), "/opt/scope tools");
    EXPECT_EQ(KeyOf(c, "Icon"), "zarnsample");
}

TEST(InstrumentShortcut, NoCharacterOfThePathOrSpecifierChangesTheCommand) {
    EXPECT_EQ(QuoteDesktopExecArgument("a\"b$c`d\\e"), "\"a\\\"b\\$c\\`d\\\\e\"");
    struct Case {
        const char* exe;
        const char* spec;
    };
    for (const Case& c : {Case{"/home/u/$(rm -rf ~)/zarnsample", "Demo"}, Case{"/a\\b/zs", "LAN_IP=\"; reboot; \""},
                          Case{"/x/`id`/zs", "100%d $HOME"}, Case{"/new\nline/zs", "tab\there"}}) {
        const std::string content = InstrumentShortcutContent(c.exe, c.spec);
        EXPECT_EQ(LauncherArguments(KeyOf(content, "Exec")), (std::vector<std::string>{c.exe, c.spec})) << content;
        // A raw newline from the last path would split a key over two lines and raise this count
        // above seven.
        EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 7) << "one line per key: " << content;
    }
}

class ShortcutTest : public test::InstrumentDialogFixture {};

TEST_F(ShortcutTest, WrittenOnTheDesktopAndShownOnRequest) {
    const std::string desk = dir.Path() + "/Desk top";  // not there yet
    ScopedEnv d("XDG_DESKTOP_DIR", desk.c_str());
    std::vector<std::string> shown;
    state.Instrument.Selection.ShowFolder = [&](const std::string& f) { shown.push_back(f); };

    dialogs.answers = {0};  // "OK"
    CreateInstrumentDesktopShortcut(state, {"LAN", "127.0.0.5"});
    const std::string file = desk + "/TavikScope 1k-2k - LAN_IP=127.0.0.5.desktop";
    ASSERT_TRUE(fs::exists(file));
    const std::string content = TempDir::ReadFile(file);
    EXPECT_EQ(LauncherArguments(KeyOf(content, "Exec")),
              (std::vector<std::string>{RunningProgramPath(), "LAN_IP=127.0.0.5"}));
    EXPECT_EQ(KeyOf(content, "Path"), fs::path(RunningProgramPath()).parent_path().string());
    // Many desktops refuse to start an entry without the execute bit.
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0], "Information: The shortcut was created successfully.");
    EXPECT_TRUE(shown.empty());

    dialogs.answers = {1};  // "Show"
    CreateInstrumentDesktopShortcut(state, {"USB", ""});
    EXPECT_TRUE(fs::exists(desk + "/TavikScope 1k-2k - USB.desktop"));
    // One element: the first call was answered with "OK" and opened no folder.
    EXPECT_EQ(shown, std::vector<std::string>{desk + "/"});
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ShortcutTest, AnUnusableDesktopFolderIsReported) {
    // A plain file as the parent makes creating the folder fail whatever rights the user has.
    TempDir::WriteFile(dir.Path() + "/plain", "a file, not a folder");
    ScopedEnv d("XDG_DESKTOP_DIR", (dir.Path() + "/plain/Desktop").c_str());
    CreateInstrumentDesktopShortcut(state, {"Demo", ""});
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Error creating the shortcut!"});
    EXPECT_TRUE(dialogs.questions.empty());
}

}  // namespace
}  // namespace zs
