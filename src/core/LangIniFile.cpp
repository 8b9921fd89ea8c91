/*
 * Holds a language file in memory as ordered sections of names and values, and writes it back as a
 * whole. The constructor converts the bytes to UTF-8 and splits them. Values stay in their encoded
 * form: LangReadString decodes on reading and LangWriteString encodes before storing, while
 * ReadRaw and WriteRaw bypass the coding. Changes reach the disk only through UpdateFile.
 */
#include "core/LangIniFile.h"

#include <filesystem>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/IniFileDot.h"
#include "common/Unicode.h"

namespace zs {

namespace {

const char* const kUndefined = "Undefined";
// DecodeLangValue tries each marker once in this order. "/Eng//Not used/Text" loses both markers,
// but "/Not used//Eng/Text" keeps "/Eng/".
const char* const kMarkers[] = {"/Eng/", "/In Future/", "/Not used/"};

// The reader trims names of blanks, so they are stored and looked up trimmed.
std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// Section "Main" and field "Caption" are stored as "Main:Caption", inside the section "Main". Only
// the outer blanks go; those next to the colon stay.
std::string StoredName(const std::string& Sect, const std::string& Pole) { return Trimmed(Sect + ":" + Pole); }

// Entry and section names must not change the structure of the file.
std::string OneLine(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c == '\r' || c == '\n') c = ' ';
    return r;
}

bool LangIsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Quotes a text only where plain storage would change it, for example at outer blanks, which the
// reader trims. "It's" becomes 'It''s', and A, line feed, B becomes 'A'#10'B'.
std::string EncodeLangValue(const std::string& text) {
    bool quoted = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    // A text that begins like a translator's marker would lose it when read, unless it is quoted.
    for (const char* marker : kMarkers)
        if (text.starts_with(marker)) quoted = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 32 || c == '\'' || c == '#') quoted = true;
    if (!quoted) return text;
    std::string r;
    bool open = false;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 32) {
            // A control code has to stand outside the quotes, so an open run is closed first.
            if (open) r += '\'';
            open = false;
            r += '#' + std::to_string(static_cast<unsigned char>(c));
            continue;
        }
        if (!open) r += '\'';
        open = true;
        r += c;
        if (c == '\'') r += '\'';
    }
    if (open) r += '\'';
    return r;
}

// Undoes EncodeLangValue. On a fault ok becomes false and the text decoded so far is returned.
std::string DecodeLangValue(const std::string& raw, bool& ok) {
    ok = true;
    std::string_view v = raw;
    for (const char* marker : kMarkers) {
        const std::string_view m = marker;
        if (v.substr(0, m.size()) == m) v.remove_prefix(m.size());
    }
    if (v.empty()) return {};
    // Without a leading "#" or quote the value is literal, even if such characters follow later.
    if (v.front() != '#' && v.front() != '\'') return std::string(v);
    std::string out;
    uint32_t pendingHigh = 0;  // a high surrogate written as #code, waiting for its partner
    // Has to run before other text is added, or the replacement for a lone surrogate would land in
    // the wrong place.
    const auto flushHigh = [&] {
        if (pendingHigh) AppendUtf8(out, pendingHigh);  // unpaired: becomes U+FFFD
        pendingHigh = 0;
    };
    size_t i = 0;
    while (i < v.size()) {
        if (v[i] == '\'') {
            flushHigh();
            ++i;
            for (;;) {
                const size_t q = v.find('\'', i);
                if (q == std::string_view::npos) {
                    out.append(v.substr(i));
                    ok = false;  // a quote left open
                    return out;
                }
                out.append(v.substr(i, q - i));
                i = q + 1;
                // A doubled quote stands for one quote and the run goes on: 'It''s' gives "It",
                // then the quote, then "s".
                if (i < v.size() && v[i] == '\'') {
                    out += '\'';
                    ++i;
                    continue;
                }
                break;
            }
        } else if (v[i] == '#') {
            ++i;
            if (i >= v.size() || !LangIsDigit(v[i])) {
                flushHigh();
                ok = false;  // "#" without a code
                return out;
            }
            uint32_t code = 0;
            while (i < v.size() && LangIsDigit(v[i])) {
                // Once the code is past the Unicode range further digits are skipped but not
                // added, so the number can't overflow.
                if (code < 0x110000) code = code * 10 + static_cast<uint32_t>(v[i] - '0');
                ++i;
            }
            if (code >= 0xD800 && code <= 0xDBFF) {
                flushHigh();
                pendingHigh = code;
            } else if (code >= 0xDC00 && code <= 0xDFFF && pendingHigh) {
                // The pair #55357#56832 is 0xD83D and 0xDE00 and gives the single character
                // 0x1F600.
                AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (code - 0xDC00));
                pendingHigh = 0;
            } else {
                flushHigh();
                AppendUtf8(out, code);
            }
        } else {
            flushHigh();
            ok = false;  // a character outside quotes
            return out;
        }
    }
    flushHigh();
    return out;
}

std::string LangFileBytesToUtf8(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return Utf16ToUtf8(bytes.substr(2), false);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF)
        return Utf16ToUtf8(bytes.substr(2), true);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // Without a byte order mark the bytes are taken as UTF-8.
    return SanitizeUtf8(bytes);
}

TLangIniFile::TLangIniFile(std::string fileName, IDialogService* dialogs, bool load)
    : FFileName(std::move(fileName)), FDialogs(dialogs) {
    if (!load) return;
    std::string bytes;
    // Use FFileName here, as fileName has been moved from. If reading fails, the object simply has
    // no sections.
    if (!ReadWholeFile(FFileName, bytes, &FReadProblem)) return;
    // The shared ini reader splits the lines and sections; names are then matched exactly.
    const TIniContent content = TIniContent::Parse(LangFileBytesToUtf8(bytes));
    for (const TIniContent::TSection& s : content.Sections()) {
        TSection section{s.Name, {}};
        // Only entries are kept, so other lines of the file are gone after UpdateFile.
        for (const TIniContent::TLine& l : s.Lines)
            if (l.IsEntry) section.Entries.emplace_back(l.Key, l.Value);
        FSections.push_back(std::move(section));
    }
}

// Names must match exactly, including case. Sections with the same name are all searched and the
// first match wins. The pointer holds only until the entries change.
const std::string* TLangIniFile::FindRaw(const std::string& Sect, const std::string& Pole) const {
    const std::string name = StoredName(Sect, Pole);
    const std::string sect = Trimmed(Sect);
    for (const TSection& s : FSections) {
        if (s.Name != sect) continue;
        for (const auto& [key, value] : s.Entries)
            if (key == name) return &value;
    }
    return nullptr;
}

bool TLangIniFile::EntryExists(const std::string& Sect, const std::string& Pole) const {
    return FindRaw(Sect, Pole) != nullptr;
}

std::string TLangIniFile::ReadRaw(const std::string& Sect, const std::string& Pole, const std::string& Default) const {
    const std::string* v = FindRaw(Sect, Pole);
    return v ? *v : Default;
}

void TLangIniFile::WriteRaw(const std::string& Sect, const std::string& Pole, const std::string& Value) {
    const std::string sect = Trimmed(OneLine(Sect));
    const std::string name = OneLine(StoredName(Sect, Pole));
    const std::string value = OneLine(Value);
    TSection* section = nullptr;
    for (TSection& s : FSections)
        if (s.Name == sect) section = &s;
    if (!section) {
        FSections.push_back(TSection{sect, {}});
        // Taken after the push, which may move the sections in memory.
        section = &FSections.back();
    }
    for (auto& [key, v] : section->Entries) {
        if (key == name) {
            // Replacing in place keeps the entry's position in the file.
            v = value;
            return;
        }
    }
    section->Entries.emplace_back(name, value);
}

std::string TLangIniFile::LangReadString(const std::string& Sect, const std::string& Pole) {
    const std::string* raw = FindRaw(Sect, Pole);
    // A missing entry shows up as the text "Undefined" and raises no message.
    if (!raw) return kUndefined;
    bool ok = true;
    std::string text = DecodeLangValue(*raw, ok);
    if (!ok) {
        // A faulty entry is reported with its raw value, and the part that could be decoded is
        // still returned.
        IDialogService& d = FDialogs ? *FDialogs : DefaultDialogService();
        d.ShowMessage("Error in string " + Sect + ":" + Pole + "=" + *raw);
    }
    return text;
}

void TLangIniFile::LangWriteString(const std::string& Sect, const std::string& Pole, const std::string& Value) {
    WriteRaw(Sect, Pole, EncodeLangValue(Value));
}

void TLangIniFile::LangWriteInteger(const std::string& Sect, const std::string& Pole, int Value) {
    WriteRaw(Sect, Pole, std::to_string(Value));
}

int TLangIniFile::LangReadInteger(const std::string&, const std::string&) const { return 2; }

std::string TLangIniFile::Text() const {
    std::string text;
    for (size_t i = 0; i < FSections.size(); ++i) {
        if (i) text += "\r\n";
        text += "[" + FSections[i].Name + "]\r\n";
        for (const auto& [key, value] : FSections[i].Entries) text += key + "=" + value + "\r\n";
    }
    return text;
}

void TLangIniFile::UpdateFile() const {
    const std::filesystem::path dir = std::filesystem::path(FFileName).parent_path();
    std::error_code ec;
    // With ec a failure to create the folder does not throw here; the write below then has to cope
    // without it.
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    // The file is written as UTF-16 little-endian with its mark, whatever encoding it was read in;
    // LangFileBytesToUtf8 recognises that mark first.
    WriteFileAtomically(FFileName, "\xFF\xFE" + Utf8ToUtf16LE(Text()));
}

}  // namespace zs
