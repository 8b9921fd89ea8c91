// The three file forms of a signal: the binary waveform file (".wfm", also the memory files), the verbose
// text form (".txt") and the values-only text form (".txty"). Every reader decodes the whole file into a
// temporary record first and changes the object only when the file was good to its end, so a bad file
// never leaves a half-loaded signal behind.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/NumericProcs.h"
#include "signal/PointBlock.h"
#include "signal/SignalObj.h"

namespace zs {

namespace {

// A bad file or a failed write; the message is what the caller shows.
class EWaveformFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Returns false so a caller can report and leave in one statement, as Guarded does. A null error
// drops the message but the result is still false.
bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Runs a reader or writer body; any failure becomes false with its message.
template <class F>
bool Guarded(std::string* error, F&& body) {
    // Anything derived from std::exception ends here, so a failed allocation or a layout error
    // comes out the same way as a bad file. What the body did before the throw is not undone; the
    // readers therefore let their bodies fill locals and touch the object after Guarded has
    // returned true.
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        return Fail(error, e.what());
    }
}

// ---------------------------------------------------------------------------------------------------
// Binary layout.
constexpr char kIdentifier[] = "{0DA3DE5C-8A67-40A3-A5B3-D0A33E2C1778}";
// The braces count: 36 characters of the identifier plus 2. As UTF-16 they take 76 of the 80
// bytes, and the last 4 bytes are two zero code units.
constexpr size_t kIdentifierChars = 38;
constexpr size_t kIdentifierBytes = 80;
// The sum of what StoreHeaderIntoBinFile writes: 4 bytes for the point count, 4 single bytes for
// flags and enumerations, 3 texts of 64 bytes and 18 doubles, so 4 + 4 + 192 + 144 = 344. Adding
// or dropping a field changes the file format and this number with it.
constexpr size_t kHeaderBytes = 344;  // bytes 80..423
// Three single bytes and three doubles: 3 + 24 = 27. The points therefore start at offset 80 + 344
// + 27 = 451, and a real record of 1000 points makes a file of 451 + 8000 = 8451 bytes.
constexpr size_t kTailBytes = 27;     // bytes 424..450
// The last unit is kept for the closing zero, so both directions pass 31 as the longest text.
constexpr size_t kTextFieldUnits = 32;
// The binary form takes shorter records than the text form: 20 points load from a binary file,
// while the text reader refuses anything under 32.
constexpr int32_t kMinBinRecord = 20;
constexpr int32_t kMinTextRecord = 32;

// FromLittle knows just these two byte orders; on a mixed-endian machine it would pass values
// through unswapped, so such a build is stopped here.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);

// Reversing the bytes is its own inverse, so the same function serves writing and reading. On a
// little-endian machine it returns its argument unchanged.
template <class T>
T FromLittle(T v) {
    if constexpr (std::endian::native == std::endian::big) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        std::reverse(b, b + sizeof(T));
        std::memcpy(&v, b, sizeof(T));
    }
    return v;
}

// Lays fields one after another with no padding. It does not know the end of its buffer: the
// caller must supply enough bytes for everything it writes.
class TByteWriter {
public:
    explicit TByteWriter(uint8_t* p) : FP(p) {}
    void Byte(uint8_t b) { *FP++ = b; }
    void Bool(bool b) { Byte(b ? 1 : 0); }
    void Int32(int32_t v) { Raw(FromLittle(v)); }
    void Double(double v) { Raw(FromLittle(v)); }
    void Unit(char16_t u) { Raw(FromLittle(static_cast<uint16_t>(u))); }
    // 32 UTF-16 code units: the text, a zero when shorter, zeros after it.
    void Text(const std::string& s) {
        // Starting from zeros gives the closing zero and the padding, so the field takes 64 bytes
        // whatever the length of the text and no leftover memory reaches the file.
        std::array<char16_t, kTextFieldUnits> units{};
        StrToWideCharArray(units, static_cast<int>(kTextFieldUnits) - 1, s);
        for (char16_t u : units) Unit(u);
    }
    uint8_t* Pos() const { return FP; }

private:
    template <class T>
    void Raw(T v) {
        // Copied bytewise because the fields are not aligned: after the 4-byte count and three
        // single bytes, the first double of the signal header sits at byte 7.
        std::memcpy(FP, &v, sizeof(T));
        FP += sizeof(T);
    }
    uint8_t* FP;
};

// The mirror of TByteWriter, also without a bounds check: ReadExact must have filled the buffer
// before the fields are taken from it. The file offset it keeps is used for messages and has no
// influence on what is read.
class TByteReader {
public:
    // fileOffset: where p lies in the file; file: how the messages name the file ("waveform file").
    TByteReader(const uint8_t* p, size_t fileOffset, const char* file = "waveform file")
        : FBase(p), FP(p), FOffset(fileOffset), FFile(file) {}
    // The offset of the next unread byte, counted in the file and not in the buffer. With
    // fileOffset 424 and 9 bytes consumed it gives 433.
    size_t Offset() const { return FOffset + static_cast<size_t>(FP - FBase); }
    uint8_t Byte() { return *FP++; }
    bool Bool(const char* what) {
        // Taken before the read moves the pointer, so that the message names the byte that is
        // wrong and not the one after it.
        const size_t at = Offset();
        const uint8_t b = Byte();
        if (b > 1)
            throw EWaveformFile(std::string("Corrupt ") + FFile + ": the " + what + " at offset " + std::to_string(at) +
                                " holds " + std::to_string(b) + " instead of 0 or 1");
        return b == 1;
    }
    // An enumeration byte; an ordinal past the enumeration is refused.
    uint8_t Enum(int count, const char* what) {
        const size_t at = Offset();
        const uint8_t b = Byte();
        // Ordinals run from 0 to count - 1, so with a count of 3 the byte 2 passes and 3 is
        // refused. This check is what makes the callers' casts to an enumeration type valid.
        if (b >= count)
            throw EWaveformFile(std::string("Corrupt ") + FFile + ": unknown " + what + " " + std::to_string(b) +
                                " at offset " + std::to_string(at));
        return b;
    }
    int32_t Int32() { return FromLittle(Raw<int32_t>()); }
    // A real of the header; only finite values are taken.
    double Double(const char* what) {
        const size_t at = Offset();
        const double v = FromLittle(Raw<double>());
        if (!std::isfinite(v))
            throw EWaveformFile(std::string("Corrupt ") + FFile + ": " + what + " at offset " + std::to_string(at) +
                                " is not a finite number");
        return v;
    }
    const char* File() const { return FFile; }
    std::string Text() {
        // The whole 64-byte field is consumed even when the text is short, which keeps the
        // following fields in step.
        std::array<char16_t, kTextFieldUnits> units{};
        for (auto& u : units) u = static_cast<char16_t>(FromLittle(Raw<uint16_t>()));
        return WideCharArrayToStr(units, static_cast<int>(kTextFieldUnits) - 1);
    }

private:
    template <class T>
    T Raw() {
        T v;
        std::memcpy(&v, FP, sizeof(T));
        FP += sizeof(T);
        return v;
    }
    const uint8_t* FBase;
    const uint8_t* FP;
    size_t FOffset;
    const char* FFile;
};

void ReadExact(std::istream& f, void* p, size_t n, const char* where) {
    f.read(static_cast<char*>(p), static_cast<std::streamsize>(n));
    // A read that meets the end of the file delivers fewer bytes than asked for; the count tells
    // this, and where names the part that was cut off.
    if (static_cast<size_t>(f.gcount()) != n)
        throw EWaveformFile(std::string("The waveform file is truncated: it ends inside ") + where);
}

void WriteBytes(std::ostream& f, const void* p, size_t n) {
    f.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
    // A buffered stream can accept bytes here and fail later, when they really go out. The
    // functions that store a whole signal therefore flush and test the stream once more at their
    // end.
    if (!f) throw EWaveformFile("The waveform file could not be written");
}

void WriteIdentifier(std::ostream& f) {
    std::array<uint8_t, kIdentifierBytes> b{};
    TByteWriter w(b.data());
    for (size_t i = 0; i < kIdentifierChars; ++i) w.Unit(static_cast<char16_t>(kIdentifier[i]));
    // The zero and the code unit after it are zero here.
    WriteBytes(f, b.data(), b.size());
}

void ReadIdentifier(std::istream& f) {
    std::array<uint8_t, kIdentifierBytes> b{};
    ReadExact(f, b.data(), b.size(), "the identifier");
    std::u16string units;
    for (size_t i = 0; i < kIdentifierBytes / 2; ++i) {
        const char16_t u = static_cast<char16_t>(FromLittle(static_cast<uint16_t>(b[2 * i] | (b[2 * i + 1] << 8))));
        // The comparison ends at the first zero, so the unit after the terminator may hold
        // anything. Without a zero all 40 units are collected and the length alone makes the match
        // fail.
        if (u == 0) break;
        units += u;
    }
    const std::u16string expected(kIdentifier, kIdentifier + kIdentifierChars);
    if (units != expected) throw EWaveformFile("Not a waveform file: the identifier does not match");
}

void WriteDoubles(std::ostream& f, const double* p, size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        WriteBytes(f, p, n * sizeof(double));
    } else {
        // On a big-endian machine the values have to be turned round before writing, and the
        // source is const. They go through a stack buffer of 1024 doubles at a time: 2500 points
        // are written as 1024, 1024 and 452.
        double chunk[1024];
        for (size_t i = 0; i < n;) {
            const size_t k = std::min(n - i, std::size(chunk));
            for (size_t j = 0; j < k; ++j) chunk[j] = FromLittle(p[i + j]);
            WriteBytes(f, chunk, k * sizeof(double));
            i += k;
        }
    }
}

void ReadDoubles(std::istream& f, double* p, size_t n, const char* where) {
    // Reads straight into the destination and swaps in place if needed. On a truncated file the
    // destination is already partly overwritten, so it must be a scratch block and not the points
    // of a signal.
    ReadExact(f, p, n * sizeof(double), where);
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < n; ++i) p[i] = FromLittle(p[i]);
}

// Takes over the first n points of the scratch block; the points past them stay. Copies the smaller
// part: a long record by exchanging the blocks and carrying the rest over, a short one by copying it.
void TakePoints(TPointBlock& block, double*& points, TPointBlock& scratch, size_t n) {
    const auto cap = static_cast<size_t>(kSignalCapacity);
    // Copying costs n points, exchanging costs capacity - n, so half the capacity is where the two
    // meet. With a capacity of 250000, a record of 1000 points copies 1000, and one of 200000
    // copies the other 50000.
    if (n < cap / 2) {
        std::copy_n(scratch.get(), n, block.get());
        return;
    }
    // Must come before the swap: the scratch block is about to become the signal's block, and past
    // n it still holds whatever earlier loads left there. The object's own points are carried over
    // first.
    std::copy(block.get() + n, block.get() + cap, scratch.get() + n);
    std::swap(block, scratch);
    // The swap gave the object another buffer, so the raw pointer kept beside the block has to
    // follow; otherwise it would go on pointing into what is now the scratch block. In the copying
    // branch the buffer stays the same and the pointer remains right.
    points = block.get();
}

// Holds bytes 424..450 of a waveform file, the part that belongs to TSignalObj and not to its base
// class, until the points have been read as well.
struct TSignalObjFileTail {
    TWindowsOfFFT WindowFnc = wfRectang;
    double Epsilon = 0;
    TTDRTDT_Vert_Scale Vert_Scale = tvsVAW;
    double AmplitudeWithPolarity = 0;
    double Zero = 0;
    bool SuppressionVerticalScale = false;
};

// ---------------------------------------------------------------------------------------------------
// Text forms.
constexpr std::string_view kFileEol = "\r\n";
// This line and the next are compared in full by ReadTextHeader, so changing a character makes
// existing files unreadable.
constexpr std::string_view kLine1 = "This is text form of saved signal";
constexpr std::string_view kLine2 = "Format 4";
constexpr std::string_view kLine24 = "(The following date points are showed in their real value)";
// LoadSignalFromTextFile looks for exactly this text, trailing blanks included, and takes the rest
// of the line as the window's name.
constexpr std::string_view kWindowLabel = "Window:       ";
constexpr std::string_view kFormatLabel = "SpectrFormat: ";
// Separates a value from its explanation. UnitOfLine cuts a unit at the first three blanks, so
// this gap must not become shorter than that.
constexpr std::string_view kLabel8 = "        ";

// x in the scientific form: a blank or "-", one digit, ".", `digits` digits, "E", the exponent's sign
// and four exponent digits, right-aligned in `width`. Returns the length written.
size_t FormatExp(char* out, double x, int digits, size_t width) {
    // No zero is added after the text and the space behind out is not checked. For 0.5 with 14
    // digits and width 23 the result is " 5.00000000000000E-0001", which fills the width exactly.
    char buf[64];
    size_t n = 0;
    if (!std::isfinite(x)) {
        // These spellings read back: ParseDouble drops a leading plus, and std::from_chars takes
        // inf and nan in either case.
        const char* t = std::isnan(x) ? "Nan" : x > 0 ? "+Inf" : "-Inf";
        std::memcpy(buf, t, std::strlen(t));
        n = std::strlen(t);
    } else {
        char s[48];
        const auto r = std::to_chars(s, s + sizeof s, x, std::chars_format::scientific, digits);
        // The standard form is taken apart at its "e": the mantissa is copied with a blank or
        // minus in front, and the exponent is rebuilt behind a capital E.
        const char* e = std::find(s, r.ptr, 'e');
        const char* m = s;
        buf[n++] = (*m == '-') ? '-' : ' ';
        if (*m == '-') ++m;
        while (m < e) buf[n++] = *m++;
        buf[n++] = 'E';
        const char* p = e + 1;
        buf[n++] = (*p == '-') ? '-' : '+';
        ++p;
        const size_t expDigits = static_cast<size_t>(r.ptr - p);
        // std::to_chars gives two or three exponent digits here, which are filled up with zeros on
        // the left: "05" becomes "0005" and "308" becomes "0308".
        for (size_t i = expDigits; i < 4; ++i) buf[n++] = '0';
        while (p < r.ptr) buf[n++] = *p++;
    }
    size_t k = 0;
    // A text longer than the width gets no blanks and is not cut, so width is a minimum and not a
    // limit.
    for (size_t i = n; i < width; ++i) out[k++] = ' ';
    std::memcpy(out + k, buf, n);
    return k + n;
}

// Builds one output line in a fixed buffer, so writing the points allocates nothing.
class TLineWriter {
public:
    // A line reaches the stream through End. There is no destructor that writes the rest, so text
    // added after the last End would be lost.
    explicit TLineWriter(std::ostream& f) : F(f) {}
    TLineWriter& Text(std::string_view s) {
        // A piece that does not fit, such as a very long signal name, is written directly after
        // the buffered part has gone out. The flush has to come first to keep the order of the
        // text.
        if (FLen + s.size() > sizeof FBuf) {
            Flush();
            WriteBytes(F, s.data(), s.size());
        } else {
            std::memcpy(FBuf + FLen, s.data(), s.size());
            FLen += s.size();
        }
        return *this;
    }
    // Sign, digit, point, 14 digits, E, sign and four exponent digits make 23 characters, so the
    // columns have no padding. With 15 significant digits a double may come back slightly changed.
    TLineWriter& E23(double x) { return Number(x, 14, 23); }
    // Used for the points: 18 significant digits are more than the 17 that identify a double, so a
    // stored point reads back to the same value. The number takes 26 characters, which leaves four
    // blanks in front to separate two columns.
    TLineWriter& E30(double x) { return Number(x, 17, 30); }
    TLineWriter& Int(int64_t v, size_t width = 0) {
        // The longest 64-bit value has 20 characters with its sign, so the conversion cannot run
        // out of room.
        char s[24];
        const auto r = std::to_chars(s, s + sizeof s, v);
        const size_t n = static_cast<size_t>(r.ptr - s);
        for (size_t i = n; i < width; ++i) Text(" ");
        return Text(std::string_view(s, n));
    }
    TLineWriter& Blanks(size_t n) {
        for (size_t i = 0; i < n; ++i) Text(" ");
        return *this;
    }
    void End() {
        Text(kFileEol);
        Flush();
    }
    void Line(std::string_view s) { Text(s).End(); }

private:
    TLineWriter& Number(double x, int digits, size_t width) {
        // FormatExp does not check its space, so the room is made here. The two callers need at
        // most 30 characters; 64 leaves a margin.
        if (FLen + 64 > sizeof FBuf) Flush();
        FLen += FormatExp(FBuf + FLen, x, digits, width);
        return *this;
    }
    void Flush() {
        if (FLen) WriteBytes(F, FBuf, FLen);
        FLen = 0;
    }
    std::ostream& F;
    char FBuf[512];
    size_t FLen = 0;
};

// Decodes each sequence and checks its value too, not just the bit patterns. Plain ASCII and an
// empty line are valid. TextOfLine relies on the strictness, because text in an 8-bit code page
// seldom forms correct sequences by chance.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len;
        char32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 0x6) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the line is refused before its missing bytes would be
        // read.
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) return false;
            // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) |
            // 0x29 = 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The smallest value that needs a sequence of this length, indexed by the length. It
        // refuses overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates and values
        // past 0x10FFFF are refused with them.
        static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// Text lines are written in UTF-8. A line that is not UTF-8 comes from an 8-bit file of the western code
// page and is taken over character by character.
std::string TextOfLine(std::string_view line) {
    // The choice is made line by line, so one file may mix both encodings. A line from an 8-bit
    // file that happens to be valid UTF-8 is taken as UTF-8.
    if (IsValidUtf8(line)) return std::string(line);
    static const char16_t cp1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    // One unit more than the line has characters, so a zero follows the text.
    std::u16string units(line.size() + 1, u'\0');
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // Outside 0x80..0x9F the western code page has the same numbers as Unicode, so the byte is
        // used as it is; the 32 codes inside that range go through the table.
        units[i] = (c >= 0x80 && c < 0xA0) ? cp1252[c - 0x80] : c;
    }
    return WideCharArrayToStr(units, static_cast<int>(line.size()));
}

// Reads CR LF (or LF) lines with a bound on their length.
class TLineReader {
public:
    explicit TLineReader(std::istream& f) : F(f) {}
    bool Next() {
        F.getline(FBuf, sizeof FBuf);
        if (F.bad()) throw EWaveformFile("The waveform file could not be read");
        if (F.fail()) {
            // getline fails both at the end of the file and when 4095 characters came without a
            // line end. A full buffer without end of file tells the second case, which must be an
            // error, or the rest of the file would silently count as missing. A last line without
            // a line end is still delivered, since getline does not fail for it.
            if (!F.eof() && static_cast<size_t>(F.gcount()) == sizeof FBuf - 1)
                throw EWaveformFile("Line " + std::to_string(FNo + 1) + " of the waveform file is too long");
            return false;
        }
        ++FNo;
        FLen = std::strlen(FBuf);
        // getline removes the LF, so the CR of a CR LF pair is still the last character.
        if (FLen && FBuf[FLen - 1] == '\r') --FLen;
        return true;
    }
    std::string_view Require() {
        // For lines that must exist. Next alone is for the place where the file may end.
        if (!Next()) throw EWaveformFile("The waveform file is truncated: it ends after line " + std::to_string(FNo));
        return Line();
    }
    // A view into the reader's buffer, valid until the next call of Next or Require. Whatever is
    // needed longer has to be parsed or copied before another line is read.
    std::string_view Line() const { return std::string_view(FBuf, FLen); }
    int No() const { return FNo; }
    // Names the line read last, so it has to be called before the reader moves on.
    [[noreturn]] void Bad(const std::string& what) const {
        throw EWaveformFile("Line " + std::to_string(FNo) + " of the waveform file: " + what);
    }

private:
    std::istream& F;
    char FBuf[4096];
    size_t FLen = 0;
    int FNo = 0;
};

std::string_view SkipBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// The blank-free word at the start of s (after blanks); s is moved past it.
std::string_view TakeWord(std::string_view& s) {
    // Because s is moved on, a second call gives the next word; this is how the real and the
    // imaginary part are taken from one line. At the end of the line the word is empty, which the
    // number parsers refuse.
    s = SkipBlanks(s);
    size_t i = 0;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    const std::string_view w = s.substr(0, i);
    s = s.substr(i);
    return w;
}

// "'<word>' <what>", built piece by piece.
std::string Quoted(std::string_view w, const char* what) {
    std::string m = "'";
    m.append(w);
    m += "' ";
    m += what;
    return m;
}

bool ParseDouble(std::string_view w, double& x) {
    // std::from_chars does not accept a plus sign, so one is dropped. The test of the next
    // character keeps "+-5" and "++5" intact, and they then fail as numbers.
    if (w.size() > 1 && w[0] == '+' && w[1] != '-' && w[1] != '+') w.remove_prefix(1);
    if (w.empty()) return false;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), x, std::chars_format::general);
    // The whole word has to be used up, so "1.5V" and "1,5" are refused, and so is a value outside
    // the range of a double such as "1E9999". The parsing does not depend on the locale.
    return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

double LeadingDouble(const TLineReader& r, std::string_view s) {
    // Looks at the first word and ignores the rest, which in a written header is the explanation
    // in parentheses. An empty line gives an empty word and is reported as not a number.
    const std::string_view w = TakeWord(s);
    double x = 0;
    if (!ParseDouble(w, x)) r.Bad(Quoted(w, "is not a number"));
    return x;
}

int64_t LeadingInt(const TLineReader& r, std::string_view s) {
    std::string_view w = TakeWord(s);
    if (w.size() > 1 && w[0] == '+') w.remove_prefix(1);
    int64_t v = 0;
    const auto res = std::from_chars(w.data(), w.data() + w.size(), v);
    // Characters left over after the digits are an error, so "12.5" is not quietly read as 12.
    if (w.empty() || res.ec != std::errc() || res.ptr != w.data() + w.size()) r.Bad(Quoted(w, "is not an integer"));
    return v;
}

// The text up to the first run of three blanks.
std::string UnitOfLine(std::string_view s) {
    // Single and double blanks may be part of a unit. A line written for an empty unit starts with
    // the eight blanks of the gap, so the cut falls at 0 and the unit comes back empty.
    const size_t p = s.find("   ");
    return TextOfLine(p == std::string_view::npos ? s : s.substr(0, p));
}

// Lines 1..20 as read, before they are taken over.
struct TTextHeader {
    int32_t KolPoints = 0;
    bool Spectrum = false;
    bool HasFormat = false;
    TSpectrFormat SpectrFormat = sfComplex;
    bool Segmented = false;
    double FactFirstPointTime = 0;
    std::string Dimens_X_Main, Dimens_X_Auxiliary, OsnEdinicaY;
    double ArgNaTchk_Main = 0, SecToAux = 1, Middle_Y_Value = 0;
    double TimeFreq_LeftScr = 0, TimeFreq_ToDiv = 0, VoltNaDelenie = 0, VoltPosition = 0;
};

TTextHeader ReadTextHeader(TLineReader& r) {
    TTextHeader h;
    if (r.Require() != kLine1) r.Bad("this is not a text waveform file");
    if (r.Require() != kLine2) r.Bad("the format is not \"Format 4\"");
    r.Require();
    r.Require();
    const int64_t n = LeadingInt(r, r.Require());
    // Tested as a 64-bit number, before the narrowing below, so that a huge count is refused
    // instead of wrapping into the permitted range.
    if (n < kMinTextRecord || n > kSignalCapacity)
        r.Bad("record length " + std::to_string(n) + " is outside 32..250000");
    h.KolPoints = static_cast<int32_t>(n);
    // An exact comparison: whatever else stands on the line means a waveform.
    h.Spectrum = r.Require() == "Spectrum";
    const std::string_view l7 = r.Require();
    if (h.Spectrum) {
        for (int i = 0; i < kSpectrFormatCount; ++i) {
            // A prefix test, because the name is followed by blanks and an explanation. The first
            // matching name in the order of the enumeration wins, so if one name began with
            // another, their order would decide.
            if (l7.starts_with(SpectrFormatName(i))) {
                h.HasFormat = true;
                h.SpectrFormat = static_cast<TSpectrFormat>(i);
                break;
            }
        }
    }
    h.Segmented = r.Require() == "Segmented signal";
    const std::string_view l9 = r.Require();
    if (!h.Segmented) h.FactFirstPointTime = LeadingDouble(r, l9);
    h.Dimens_X_Main = UnitOfLine(r.Require());
    h.Dimens_X_Auxiliary = UnitOfLine(r.Require());
    h.ArgNaTchk_Main = LeadingDouble(r, r.Require());
    h.SecToAux = LeadingDouble(r, r.Require());
    h.OsnEdinicaY = UnitOfLine(r.Require());
    h.Middle_Y_Value = LeadingDouble(r, r.Require());
    r.Require();
    h.TimeFreq_LeftScr = LeadingDouble(r, r.Require());
    h.TimeFreq_ToDiv = LeadingDouble(r, r.Require());
    h.VoltNaDelenie = LeadingDouble(r, r.Require());
    h.VoltPosition = LeadingDouble(r, r.Require());
    return h;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
TSignalFileHeader TCustomSignalObj::MakeFileHeader() const {
    // Collects the same fields that ApplyFileHeader sets. A new header field has to be added in
    // both, and also in StoreHeaderIntoBinFile and ReadHeaderFromBinFile, which fix its place in
    // the file.
    TSignalFileHeader h;
    h.KolPoints = FKolPoints;
    h.Spectrum = FSpectrum;
    h.SpectrFormat = FSpectrFormat;
    h.SpectrScale = FSpectrScale;
    h.TimeFreq_LeftScr = FTimeFreq_LeftScr;
    h.TimeFreq_ToDiv = FTimeFreq_ToDiv;
    h.FactFirstPointTime = FFactFirstPointTime;
    h.Dimens_X_Main = FDimens_X_Main;
    h.Dimens_X_Auxiliary = FDimens_X_Auxiliary;
    h.ArgNaTchk_Main = FArgNaTchk_Main;
    h.SecToAux = FSecToAux;
    h.OsnEdinicaY = FOsnEdinicaY;
    h.Middle_Y_Value = FMiddle_Y_Value;
    h.VoltPosition = FVoltPosition;
    h.VoltNaDelenie = FVoltNaDelenie;
    h.VerticalZoom = FVerticalZoom;
    h.VertScale_is_Logarithmic = FVertScale_is_Logarithmic;
    h.dB_Scale = F_dB_Scale;
    h.dB_Offset = F_dB_Offset;
    h.dB_Position = F_dB_Position;
    h.ScalePhase = FScalePhase;
    h.PhaseOffset = FPhaseOffset;
    h.PhasePosition = FPhasePosition;
    h.FirstPointTimeBeforeFFT = FFirstPointTimeBeforeFFT;
    h.ScreenLeftBeforeFFT = FScreenLeftBeforeFFT;
    h.SecByDivBeforeFFT = FSecByDivBeforeFFT;
    return h;
}

void TCustomSignalObj::ApplyFileHeader(const TSignalFileHeader& h) {
    // Nothing is checked here. The values must already have passed the range and finiteness checks
    // of ReadHeaderFromBinFile, as the point count later serves as a length for the blocks.
    FKolPoints = h.KolPoints;
    FSpectrum = h.Spectrum;
    FSpectrFormat = h.SpectrFormat;
    FSpectrScale = h.SpectrScale;
    FTimeFreq_LeftScr = h.TimeFreq_LeftScr;
    FTimeFreq_ToDiv = h.TimeFreq_ToDiv;
    // Stored directly: reading a file does no segment bookkeeping.
    FFactFirstPointTime = h.FactFirstPointTime;
    FDimens_X_Main = h.Dimens_X_Main;
    FDimens_X_Auxiliary = h.Dimens_X_Auxiliary;
    FArgNaTchk_Main = h.ArgNaTchk_Main;
    SetKSecToAux(h.SecToAux);
    FOsnEdinicaY = h.OsnEdinicaY;
    FMiddle_Y_Value = h.Middle_Y_Value;
    FVoltPosition = h.VoltPosition;
    FVoltNaDelenie = h.VoltNaDelenie;
    FVerticalZoom = h.VerticalZoom;
    FVertScale_is_Logarithmic = h.VertScale_is_Logarithmic;
    F_dB_Scale = h.dB_Scale;
    F_dB_Offset = h.dB_Offset;
    F_dB_Position = h.dB_Position;
    FScalePhase = h.ScalePhase;
    FPhaseOffset = h.PhaseOffset;
    FPhasePosition = h.PhasePosition;
    FFirstPointTimeBeforeFFT = h.FirstPointTimeBeforeFFT;
    FScreenLeftBeforeFFT = h.ScreenLeftBeforeFFT;
    FSecByDivBeforeFFT = h.SecByDivBeforeFFT;
}

bool TCustomSignalObj::StoreHeaderIntoBinFile(std::ostream& f, std::string* error) const {
    return Guarded(error, [&] {
        std::array<uint8_t, kHeaderBytes> b{};
        TByteWriter w(b.data());
        // The order and the sizes of these calls are the file format. ReadHeaderFromBinFile takes
        // the fields in the same order, so a change on one side alone shifts everything after it.
        w.Int32(FKolPoints);
        w.Bool(FSpectrum);
        w.Byte(FSpectrFormat);
        w.Byte(FSpectrScale);
        w.Double(FTimeFreq_LeftScr);
        w.Double(FTimeFreq_ToDiv);
        w.Double(FFactFirstPointTime);
        w.Text(FDimens_X_Main);
        w.Text(FDimens_X_Auxiliary);
        w.Double(FArgNaTchk_Main);
        w.Double(FSecToAux);
        w.Text(FOsnEdinicaY);
        w.Double(FMiddle_Y_Value);
        w.Double(FVoltPosition);
        w.Double(FVoltNaDelenie);
        w.Double(FVerticalZoom);
        w.Bool(FVertScale_is_Logarithmic);
        w.Double(F_dB_Scale);
        w.Double(F_dB_Offset);
        w.Double(F_dB_Position);
        w.Double(FScalePhase);
        w.Double(FPhaseOffset);
        w.Double(FPhasePosition);
        w.Double(FFirstPointTimeBeforeFFT);
        w.Double(FScreenLeftBeforeFFT);
        w.Double(FSecByDivBeforeFFT);
        // Compares the end of the last field with kHeaderBytes before anything goes to the stream,
        // so a field that was dropped or changed its size becomes an error and not a file whose
        // later parts are displaced.
        if (w.Pos() != b.data() + b.size()) throw std::logic_error("signal header layout");
        WriteBytes(f, b.data(), b.size());
    });
}

bool TCustomSignalObj::ReadHeaderFromBinFile(std::istream& f, TSignalFileHeader& h, std::string* error,
                                             const TBinHeaderPlace& place) {
    return Guarded(error, [&] {
        std::array<uint8_t, kHeaderBytes> b{};
        // The count is read and judged on its own, so a bad count is reported as such even when
        // the file ends soon after it.
        ReadExact(f, b.data(), 4, "the signal header");
        // The field names are those of the database file's layout, which begins with this header.
        TByteReader r(b.data(), place.Offset, place.File);
        const int32_t n = r.Int32();
        if (n < kMinBinRecord || n > kSignalCapacity)
            throw EWaveformFile(std::string("Bad ") + place.File + ": the " + place.PointCount + " " +
                                std::to_string(n) + " at offset " + std::to_string(place.Offset) +
                                " is outside 20..250000");
        // Fills the rest of the buffer the reader r already points into. It has to happen before
        // the next field is taken, or r would deliver zeros.
        ReadExact(f, b.data() + 4, kHeaderBytes - 4, "the signal header");
        TSignalFileHeader t;
        t.KolPoints = n;
        t.Spectrum = r.Bool("spectrum flag");
        t.SpectrFormat = static_cast<TSpectrFormat>(r.Enum(kSpectrFormatCount, "spectrum format"));
        t.SpectrScale = static_cast<TSpectrScale>(r.Enum(kSpectrScaleCount, "spectrum scale"));
        t.TimeFreq_LeftScr = r.Double("the time of the left screen edge");
        t.TimeFreq_ToDiv = r.Double("the time per division");
        t.FactFirstPointTime = r.Double("the time of the first point");
        t.Dimens_X_Main = r.Text();
        t.Dimens_X_Auxiliary = r.Text();
        const size_t intervalAt = r.Offset();
        t.ArgNaTchk_Main = r.Double("the sample interval");
        // Zero and negative intervals are refused along with tiny ones. The offset was saved
        // before the read so that the message points at the field's first byte.
        if (!(t.ArgNaTchk_Main > 1e-15))
            throw EWaveformFile(std::string("Bad ") + place.File + ": the sample interval at offset " +
                                std::to_string(intervalAt) + " must be above 1e-15");
        t.SecToAux = r.Double("the main-to-auxiliary time factor");
        t.OsnEdinicaY = r.Text();
        t.Middle_Y_Value = r.Double("the vertical offset");
        t.VoltPosition = r.Double("the vertical position");
        t.VoltNaDelenie = r.Double("the units per division");
        t.VerticalZoom = r.Double("the vertical zoom");
        t.VertScale_is_Logarithmic = r.Bool("logarithmic vertical scale flag");
        t.dB_Scale = r.Double("the dB scale");
        t.dB_Offset = r.Double("the dB offset");
        t.dB_Position = r.Double("the dB position");
        t.ScalePhase = r.Double("the phase scale");
        t.PhaseOffset = r.Double("the phase offset");
        t.PhasePosition = r.Double("the phase position");
        t.FirstPointTimeBeforeFFT = r.Double("the first-point time before an FFT");
        t.ScreenLeftBeforeFFT = r.Double("the left screen time before an FFT");
        t.SecByDivBeforeFFT = r.Double("the seconds per division before an FFT");
        // The caller's header is assigned once every field is good; after an error it still holds
        // what it held before.
        h = std::move(t);
    });
}

bool TCustomSignalObj::LoadHeaderFromBinFile(std::istream& f, std::string* error) {
    // Reads from where the stream stands and expects no identifier there. The object changes after
    // the whole header has been accepted, and its points are left alone.
    TSignalFileHeader h;
    if (!ReadHeaderFromBinFile(f, h, error)) return false;
    ApplyFileHeader(h);
    return true;
}

// ---------------------------------------------------------------------------------------------------
bool TSignalObj::StoreSignalIntoBinFile(std::ostream& f, std::string* error) const {
    // Identifier, header, then description and points are written in turn, each step stopping at
    // the first failure. A failure can leave an incomplete file behind, which the reader refuses
    // as truncated.
    if (!Guarded(error, [&] { WriteIdentifier(f); })) return false;
    if (!StoreHeaderIntoBinFile(f, error)) return false;
    return Guarded(error, [&] {
        std::array<uint8_t, kTailBytes> b{};
        TByteWriter w(b.data());
        // The 27 bytes in file order; LoadSignalFromBinFile takes them in the same order.
        w.Byte(FWindowFnc);
        w.Double(FEpsilon);
        w.Byte(FTDRTDT_Vert_Scale);
        w.Double(FTDRTDT_AmplitudeWithPolarity);
        w.Double(FTDRTDT_Zero);
        w.Bool(FTDRTDTSuppressionVerticalScale);
        WriteBytes(f, b.data(), b.size());
        // Segments are not recorded: the first N stored values, without conversion.
        const size_t n = static_cast<size_t>(FKolPoints);
        WriteDoubles(f, FReVAW, n);
        // The file has no mark of its own for this second block. The reader concludes from the
        // spectrum flag and the format in the header whether it is there.
        if (IsComplexSpectrum()) WriteDoubles(f, FImVAW, n);
        // Pushes buffered bytes out so that a full disk or a similar failure shows here and not
        // after true has been returned.
        f.flush();
        if (!f) throw EWaveformFile("The waveform file could not be written");
    });
}

bool TSignalObj::LoadSignalFromBinFile(std::istream& f, std::string* error) {
    TSignalFileHeader h;
    TSignalObjFileTail tail;
    // The points are read into scratch blocks first; one pair serves every load (the program loads on
    // one thread), so loading allocates nothing.
    static TPointBlock scratchRe = AllocatePointBlock();
    static TPointBlock scratchIm = AllocatePointBlock();
    // Fetched anew on each call, because TakePoints may have exchanged the scratch blocks during
    // an earlier load. They are used for reading the file and not after the blocks are taken over.
    double* const re = scratchRe.get();
    double* const im = scratchIm.get();
    if (!Guarded(error, [&] { ReadIdentifier(f); })) return false;
    if (!ReadHeaderFromBinFile(f, h, error)) return false;
    // Decides whether a second block of n doubles is expected: a complex record of 1000 points has
    // 16000 bytes of values, any other 8000.
    const bool complex = h.Spectrum && h.SpectrFormat == sfComplex;
    const size_t n = static_cast<size_t>(h.KolPoints);
    const bool ok = Guarded(error, [&] {
        std::array<uint8_t, kTailBytes> b{};
        ReadExact(f, b.data(), b.size(), "the signal description");
        // Messages count from offset 80 + 344 = 424, where this part begins in the file.
        TByteReader r(b.data(), kIdentifierBytes + kHeaderBytes);
        tail.WindowFnc = static_cast<TWindowsOfFFT>(r.Enum(kWindowsOfFFTCount, "FFT window"));
        tail.Epsilon = r.Double("epsilon");
        tail.Vert_Scale = static_cast<TTDRTDT_Vert_Scale>(r.Enum(kTDRTDT_Vert_ScaleCount, "vertical unit conversion"));
        tail.AmplitudeWithPolarity = r.Double("the TDR/TDT amplitude");
        tail.Zero = r.Double("the TDR/TDT zero");
        tail.SuppressionVerticalScale = r.Bool("TDR/TDT scale suppression flag");
        ReadDoubles(f, re, n, "the points");
        if (complex) ReadDoubles(f, im, n, "the imaginary parts");
        // The signal has to be the last thing in the stream. This also catches a file whose point
        // count is too small for its data, such as a complex one marked as real.
        if (f.peek() != std::char_traits<char>::eof())
            throw EWaveformFile("Bad waveform file: it is longer than its " + std::to_string(n) + " points");
        // peek reports the end of the file for a read error too, so the two have to be told apart
        // before the file counts as good.
        if (f.bad()) throw EWaveformFile("The waveform file could not be read");
    });
    if (!ok) return false;
    // The whole file is good: take it over.
    ApplyFileHeader(h);
    FWindowFnc = tail.WindowFnc;
    FEpsilon = tail.Epsilon;
    FTDRTDT_Vert_Scale = tail.Vert_Scale;
    FTDRTDT_AmplitudeWithPolarity = tail.AmplitudeWithPolarity;
    FTDRTDT_Zero = tail.Zero;
    FTDRTDTSuppressionVerticalScale = tail.SuppressionVerticalScale;
    NoteReWritten(n);
    // The load cannot fail from here on for a reason in the file. For a signal that is not
    // complex, the imaginary block is left as it was.
    TakePoints(FReBlock, FReVAW, scratchRe, n);
    if (complex) TakePoints(FImBlock, FImVAW, scratchIm, n);
    return true;
}

// ---------------------------------------------------------------------------------------------------
bool TCustomSignalObj::StoreHeaderIntoTextFile(std::ostream& f, std::string* error) const {
    return Guarded(error, [&] {
        TLineWriter w(f);
        w.Line(kLine1);
        w.Line(kLine2);
        w.Line(FSignalFullName);
        w.Line("Signal's parameters:");
        // Padded on the left to six characters, enough for the largest record length of 250000.
        w.Int(FKolPoints, 6).Text(kLabel8).Text("(Record Length)").End();
        w.Line(FSpectrum ? "Spectrum" : "Waveform");
        // A waveform has no format, but the line is still ended below. Empty lines like this keep
        // the numbering fixed, on which ReadTextHeader depends.
        if (FSpectrum) w.Text(SpectrFormatName(FSpectrFormat)).Text(kLabel8).Text("(Spectrum components)");
        w.End();
        const bool segmented = SegmentedSignal();
        w.Line(segmented ? "Segmented signal" : "");
        if (!segmented) w.E23(FFactFirstPointTime).Text(kLabel8).Text("(X-Value of the first point, Main unit)");
        w.End();
        w.Text(FDimens_X_Main).Text(kLabel8).Text("(Dimension of horizontal axes)").End();
        w.Text(FDimens_X_Auxiliary).Text(kLabel8).Text("(Dimension of horizontal axes)").End();
        w.E23(FArgNaTchk_Main).Text(kLabel8).Text("(Sample interval, Main unit)").End();
        w.E23(FSecToAux).Text(kLabel8).Text("(X-Axis Auxiliary coeffitient)").End();
        // The unit comes from OsnEdinicaYAbs here, whereas the binary header stores the field
        // itself. It goes with the points, which the text form takes from GetReAbs and not from
        // the raw block.
        w.Text(OsnEdinicaYAbs()).Text(kLabel8).Text("(Dimension of vertical axes)").End();
        w.E23(FMiddle_Y_Value).Text(kLabel8).Text("(Vertical offset)").End();
        w.Line("Display's parameters:");
        w.E23(FTimeFreq_LeftScr).Text(kLabel8).Text("(X-Value of left side of the screen)").End();
        w.E23(FTimeFreq_ToDiv).Text(kLabel8).Text("(X-Value/div)").End();
        w.E23(FVoltNaDelenie).Text(kLabel8).Text("(Vertical Scale per division)").End();
        w.E23(FVoltPosition).Text(kLabel8).Text("(Vertical Pozition)").End();
    });
}

namespace {

void ApplyTextHeader(TCustomSignalObj& o, const TTextHeader& h) {
    o.SetKolPointsAbs(h.KolPoints);
    o.SetSpectrum(h.Spectrum);
    // Without a recognised format the object keeps the one it has. LoadSignalFromTextFile makes
    // the same choice when it decides whether to expect a second column.
    if (h.HasFormat) o.SetSpectrFormat(h.SpectrFormat);
    o.SetSegmentedSignal(h.Segmented);
    // In a segmented signal each segment has its own first-point time, which
    // LoadSignalFromTextFile sets while it fills the segments.
    if (!h.Segmented) o.SetFactFirstPointTime(h.FactFirstPointTime);
    o.SetDimens_X_Main(h.Dimens_X_Main);
    o.SetDimens_X_Auxiliary(h.Dimens_X_Auxiliary);
    o.SetArgNaTchkMain(h.ArgNaTchk_Main);
    o.SetKSecToAux(h.SecToAux);
    o.Set_Non_TDR_OsnEdinicaY(h.OsnEdinicaY);
    o.SetMiddle_Y_Value(h.Middle_Y_Value);
    o.SetTime_LeftScreen_Main(h.TimeFreq_LeftScr);
    o.SetTimeFreq_ToDiv(h.TimeFreq_ToDiv);
    o.SetVoltNaDelenieAbs(h.VoltNaDelenie);
    o.SetVerticalPosition(h.VoltPosition);
}

}  // namespace

bool TCustomSignalObj::LoadHeaderFromTextFile(std::istream& f, std::string* error) {
    TTextHeader h;
    if (!Guarded(error, [&] {
            // Consumes exactly the 20 header lines, and the object is changed after all of them
            // have parsed.
            TLineReader r(f);
            h = ReadTextHeader(r);
        }))
        return false;
    ApplyTextHeader(*this, h);
    return true;
}

bool TSignalObj::StoreSignalIntoTextFile(std::ostream& f, bool ValuesOnly, std::string* error) {
    if (!ValuesOnly && !StoreHeaderIntoTextFile(f, error)) return false;
    return Guarded(error, [&] {
        TLineWriter w(f);
        if (!ValuesOnly) {
            if (FSpectrum) w.Text(kWindowLabel).Text(WindowOfFFTName(FWindowFnc));
            w.End();
            if (FSpectrum) w.Text(kFormatLabel).Text(SpectrFormatName(FSpectrFormat));
            w.End();
            w.End();
            w.Line(kLine24);
        }
        const bool segmented = FSegmentedSignal;
        // A signal without segments is written as one pass through the loop, without the lines
        // that describe a segment.
        const int32_t count = segmented ? FNumberOfSegment : 1;
        const bool complex = IsComplexSpectrum();
        if (segmented) w.Int(count).Blanks(25).Text("(Count of Segments)").End();
        for (int32_t k = 1; k <= count; ++k) {
            if (segmented) {
                // Comes before the lines below because the first-point time, the trigger time and
                // the points are then taken for this segment. The file counts segments from 1, the
                // object from 0.
                SetCurrentSegment(k - 1);
                w.End();
                w.Int(k).Blanks(25).Text("(Segment Index)").End();
                w.E23(FFactFirstPointTime).Blanks(27).Text("(X-Value of the first point, Main unit)").End();
                w.E23(GetCurrSegmentTriggerTime()).Blanks(27).Text("(Trigger Time, Main unit)").End();
            }
            for (int32_t i = 0; i < FKolPoints; ++i) {
                w.E30(GetReAbs(i));
                if (complex) w.E30(GetImAbs(i));
                w.End();
            }
        }
        f.flush();
        if (!f) throw EWaveformFile("The waveform file could not be written");
    });
}

bool TSignalObj::LoadSignalFromTextFile(std::istream& f, std::string* error) {
    TTextHeader h;
    bool hasWindow = false;
    TWindowsOfFFT window = wfRectang;
    // Stays 1 for a signal without segments, so that the loops below treat it as a single segment.
    int64_t count = 1;
    std::vector<double> segFirst, segTrigger, re, im;
    bool complex = false;
    const bool ok = Guarded(error, [&] {
        TLineReader r(f);
        h = ReadTextHeader(r);
        const std::string_view l21 = r.Require();
        if (h.Spectrum && l21.starts_with(kWindowLabel)) {
            const std::string_view name = l21.substr(kWindowLabel.size());
            for (int i = 0; i < kWindowsOfFFTCount; ++i) {
                // An exact comparison is right here because the writer puts nothing after the
                // window's name. An unknown name is no error: the object then keeps its own
                // window.
                if (name == WindowOfFFTName(i)) {
                    hasWindow = true;
                    window = static_cast<TWindowsOfFFT>(i);
                    break;
                }
            }
        }
        r.Require();
        r.Require();
        r.Require();
        // When the file names no known format the object's present one decides, because
        // ApplyTextHeader will leave that in place. The number of columns read thus agrees with
        // the format the signal has afterwards.
        const TSpectrFormat format = h.HasFormat ? h.SpectrFormat : FSpectrFormat;
        complex = h.Spectrum && format == sfComplex;
        const int64_t n = h.KolPoints;
        if (h.Segmented) {
            count = LeadingInt(r, r.Require());
            // The count is limited before it is multiplied. The segments share the capacity of one
            // signal: 10 segments of 25000 points just fill 250000.
            if (count < 0 || count > kMaxSegments || count * n > kSignalCapacity)
                r.Bad(std::to_string(count) + " segments of " + std::to_string(n) +
                      " points are more than a signal can hold");
        }
        re.resize(static_cast<size_t>(count * n));
        if (complex) im.resize(re.size());
        for (int64_t k = 1; k <= count; ++k) {
            if (h.Segmented) {
                r.Require();
                // The segments must come as 1, 2, 3 and so on. A missing or repeated one is
                // refused, since the number decides where its points are put.
                if (LeadingInt(r, r.Require()) != k) r.Bad("the segment index should be " + std::to_string(k));
                segFirst.push_back(LeadingDouble(r, r.Require()));
                segTrigger.push_back(LeadingDouble(r, r.Require()));
            }
            for (int64_t i = 0; i < n; ++i) {
                std::string_view line = r.Require();
                // The segments lie one after another: point 5 of segment 3 with 100 points each
                // goes to 2 * 100 + 5 = 205.
                const size_t at = static_cast<size_t>((k - 1) * n + i);
                double x = 0;
                std::string_view word = TakeWord(line);
                if (!ParseDouble(word, x)) r.Bad(Quoted(word, "is not a number"));
                re[at] = x;
                if (complex) {
                    // TakeWord has moved line past the real part, so this is the second column. A
                    // line with one number leaves an empty word and is refused.
                    word = TakeWord(line);
                    if (!ParseDouble(word, x)) r.Bad(Quoted(word, "is not a number"));
                    im[at] = x;
                }
            }
        }
        // Blank lines at the end are accepted; anything else means that the record length and the
        // data disagree.
        while (r.Next())
            if (!SkipBlanks(r.Line()).empty()) r.Bad("the file holds more lines than its record length says");
    });
    if (!ok) return false;
    // The whole file is good: take it over through the object's own operations.
    ApplyTextHeader(*this, h);
    if (h.Spectrum && hasWindow) FWindowFnc = window;
    // The stored values are already converted; the unit came with the header.
    FTDRTDT_Vert_Scale = tvsVAW;
    const int32_t n = h.KolPoints;
    for (int32_t k = 1; k <= count; ++k) {
        if (h.Segmented) {
            // Starts the segment before its time and points are set, because the calls that follow
            // name no segment.
            NewSegmentStartAcq(k - 1, segTrigger[static_cast<size_t>(k - 1)]);
            SetFactFirstPointTime(segFirst[static_cast<size_t>(k - 1)]);
        }
        // The same arrangement in which the points were collected above, so index k - 1 also finds
        // the times of the segment.
        const size_t base = static_cast<size_t>(k - 1) * static_cast<size_t>(n);
        for (int32_t i = 0; i < n; ++i) {
            SetReAbs(i, re[base + static_cast<size_t>(i)]);
            if (complex) SetImAbs(i, im[base + static_cast<size_t>(i)]);
        }
    }
    return true;
}

}  // namespace zs
