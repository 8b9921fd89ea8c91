/*
 * Checks the format of language files on two levels. The value tests run the decoder and the
 * encoder on single strings, while the file tests pass values through TLangIniFile, which loads a
 * file, looks entries up by section and key and writes changes out with UpdateFile. Where a test
 * checks what was saved, it opens the path again with a new object, so the comparison rests on the
 * disk and not on what the first object remembers.
 */
#include <gtest/gtest.h>

#include "common/Unicode.h"
#include "core/LangIniFile.h"
#include "support/FakeDialogs.h"
#include "support/TempDir.h"

namespace zs {
namespace {

using test::FakeDialogs;
using test::TempDir;

// One stored value, the text it decodes to and whether it is well formed. When ok is false, text
// is the part decoded before the fault.
struct DecodeCase {
    const char* raw;
    const char* text;
    bool ok;
};

// A value in quoted form is a chain of quoted runs and # codes: 'a'#13#10'b' gives a, the
// characters 13 and 10, then b. A doubled quote inside a run stands for one quote. The codes are
// UTF-16 units, so 55357 and 56832 (D83D and DE00 in hex) join into the single character U+1F600,
// which takes four bytes in UTF-8.
TEST(LangValue, DecodesQuotedRunsCodesAndMarkers) {
    const DecodeCase cases[] = {
        {"plain text", "plain text", true},
        {"", "", true},
        {"'a'#13#10'b'", "a\r\nb", true},
        {"'it''s'", "it's", true},
        {"#65#66'C'", "ABC", true},
        {"#1071'!'", "Я!", true},
        {"#55357#56832", "\xF0\x9F\x98\x80", true},  // a surrogate pair written as two codes
        {"/Eng/Hello", "Hello", true},
        {"/Eng//In Future//Not used/x", "x", true},
        {"/In Future//Eng/x", "/Eng/x", true},  // each marker once, in its order
        {"/Eng/'a b '", "a b ", true},
        {"not 'quoted'", "not 'quoted'", true},  // only a leading quote or # starts the quoted form
        {"'open", "open", false},
        {"'a'x'b'", "a", false},
        {"'a'#", "a", false},
        {"#x", "", false},
    };
    for (const auto& c : cases) {
        // Starts as true so that a false result can only come from the decoder. The round trip in
        // the next test starts with false for the opposite reason.
        bool ok = true;
        EXPECT_EQ(DecodeLangValue(c.raw, ok), c.text) << c.raw;
        EXPECT_EQ(ok, c.ok) << c.raw;
    }
}

// Blanks at either end, quotes, # and line breaks force the quoted form, and so does a leading
// marker: a bare /Eng/Period would be read back as "Period". Other text, Greek letters and the
// empty string included, is stored as it is.
TEST(LangValue, EncodesWhatWouldNotReadBackAndRoundTrips) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {" lead", "' lead'"},
        {"trail ", "'trail '"},
        {"a#b", "'a#b'"},
        {"it's", "'it''s'"},
        {"a\r\nb", "'a'#13#10'b'"},
        {"\r\n", "#13#10"},
        {"Δ ∞", "Δ ∞"},
        {"", ""},
        {"/Eng/Period", "'/Eng/Period'"},
        {"/Not used/", "'/Not used/'"},
    };
    for (const auto& [text, stored] : cases) {
        EXPECT_EQ(EncodeLangValue(text), stored) << text;
        bool ok = false;
        EXPECT_EQ(DecodeLangValue(EncodeLangValue(text), ok), text);
        EXPECT_TRUE(ok);
    }
}

TEST(LangIniFile, MalformedValueIsReportedAndDecodedUpToTheFault) {
    TempDir dir;
    TempDir::WriteFile(dir / "l.ini", "[S]\nS:P='abc'x\n");
    FakeDialogs dialogs;
    TLangIniFile f(dir / "l.ini", &dialogs);
    EXPECT_EQ(f.LangReadString("S", "P"), "abc");
    // One read gives exactly one message, and it repeats the whole entry with its section, key and
    // raw value so that the line can be found in the file.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "Error in string S:P='abc'x");
}

// A key line counts only if it begins with its section name and a colon, so rsLonely is not found
// although it stands under the right heading. "Undefined" is the result for an entry that does not
// exist.
TEST(LangIniFile, EntriesRepeatTheirSectionAndMatchWithLetterCase) {
    TempDir dir;
    TempDir::WriteFile(dir / "l.ini",
                       "[Resource Strings]\nResource Strings:rsPeriod=Periode\nResource Strings:rsPERIOD=PERIODE\n"
                       "rsLonely=not read\n");
    TLangIniFile f(dir / "l.ini");
    EXPECT_EQ(f.LangReadString("Resource Strings", "rsPeriod"), "Periode");
    EXPECT_EQ(f.LangReadString("Resource Strings", "rsPERIOD"), "PERIODE");
    EXPECT_EQ(f.LangReadString("Resource Strings", "rsperiod"), "Undefined");
    EXPECT_EQ(f.LangReadString("Resource Strings", "rsLonely"), "Undefined");
    EXPECT_FALSE(f.EntryExists("resource strings", "rsPeriod"));
    // The value is the word "Periode" and not a number, and the integer read then gives 2.
    EXPECT_EQ(f.LangReadInteger("Resource Strings", "rsPeriod"), 2);
}

TEST(LangIniFile, WritesUtf16WithByteOrderMarkAndReadsItBack) {
    TempDir dir;
    const std::string path = dir / "Others/Language-Ruv.Eng";  // the folder is made when missing
    {
        TLangIniFile f(path, nullptr, false);
        f.LangWriteString("Common", "Language", "English");
        f.LangWriteString("Common", "CheckFont", "Delta Δ, ∞");
        f.LangWriteString("Form", "btn.Caption", " two\r\nlines ");
        f.LangWriteInteger("Form", "Controls", 12);
        f.UpdateFile();
    }
    const std::string bytes = TempDir::ReadFile(path);
    // Must stop the test on failure, since substr(2) below throws for a string shorter than two
    // bytes.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // Sections and keys keep the order in which they were written, lines end in CR LF and a blank
    // line separates the sections. Only the caption needs the quoted form.
    EXPECT_EQ(Utf16ToUtf8(bytes.substr(2), false),
              "[Common]\r\nCommon:Language=English\r\nCommon:CheckFont=Delta Δ, ∞\r\n\r\n[Form]\r\n"
              "Form:btn.Caption=' two'#13#10'lines '\r\nForm:Controls=12\r\n");
    TLangIniFile back(path);
    EXPECT_EQ(back.LangReadString("Common", "CheckFont"), "Delta Δ, ∞");
    EXPECT_EQ(back.LangReadString("Form", "btn.Caption"), " two\r\nlines ");
    // ReadRaw returns the stored text without decoding it, so the integer comes back as "12".
    EXPECT_EQ(back.ReadRaw("Form", "Controls", ""), "12");
}

TEST(LangIniFile, ReadsUtf8AndBigEndianFiles) {
    TempDir dir;
    TempDir::WriteFile(dir / "a", "\xEF\xBB\xBF[C]\r\nC:Language=Русский\r\n");
    EXPECT_EQ(TLangIniFile(dir / "a").LangReadString("C", "Language"), "Русский");
    TempDir::WriteFile(dir / "b", "[C]\nC:Language=Deutsch\n");
    EXPECT_EQ(TLangIniFile(dir / "b").LangReadString("C", "Language"), "Deutsch");
    // Builds a big-endian file from little-endian text: the mark FE FF comes first, then the two
    // bytes of each UTF-16 unit are swapped.
    const std::string le = Utf8ToUtf16LE("[C]\nC:Language=Ελληνικά\n");
    std::string be = "\xFE\xFF";
    for (size_t i = 0; i + 1 < le.size(); i += 2) {
        be += le[i + 1];
        be += le[i];
    }
    TempDir::WriteFile(dir / "c", be);
    EXPECT_EQ(TLangIniFile(dir / "c").LangReadString("C", "Language"), "Ελληνικά");
    // A broken byte in a file without a byte-order mark does not make the text invalid.
    TempDir::WriteFile(dir / "d", "[C]\nC:Language=ab\xFF\n");
    EXPECT_TRUE(IsValidUtf8(TLangIniFile(dir / "d").LangReadString("C", "Language")));
}

TEST(LangIniFile, ACarriageReturnBeforeTrailingBlanksIsNoPartOfTheValue) {
    // The file as written must read back as the same text: a CR kept at the end of a value would
    // be taken for the line break when the file is read again.
    TempDir dir;
    // The values end in mixed runs of CR, blank and tab. The whole run has to go: trimming one
    // character from "x\r \r\t" would leave a CR behind.
    TempDir::WriteFile(dir / "a", "[C]\r\nC:Language=Deutsch\r\t\r\nC:Other=x\r \r\t\r\n");
    TLangIniFile f(dir / "a");
    EXPECT_EQ(f.LangReadString("C", "Language"), "Deutsch");
    EXPECT_EQ(f.LangReadString("C", "Other"), "x");
    f.UpdateFile();
    EXPECT_EQ(TLangIniFile(dir / "a").Text(), f.Text());
    EXPECT_EQ(f.Text(), "[C]\r\nC:Language=Deutsch\r\nC:Other=x\r\n");
}

// Opening a path that does not exist is no error, and lookups then behave as in an empty file.
TEST(LangIniFile, MissingFileHasNoEntries) {
    TLangIniFile f("/nonexistent/folder/Language-Ruv.Eng");
    EXPECT_EQ(f.LangReadString("Common", "Language"), "Undefined");
}

}  // namespace
}  // namespace zs
