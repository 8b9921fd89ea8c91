/*
 * Converts text between UTF-8 and UTF-16 and repairs malformed input instead of rejecting it.
 * Everything that reads UTF-8 steps through it with DecodeUtf8, whose result 0 means malformed;
 * IsValidUtf8 stops there, while the converters put U+FFFD and go on one byte later. Writing UTF-8
 * from code points goes through AppendUtf8, which replaces invalid ones itself.
 */
#include "common/Unicode.h"

namespace zs {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i]; returns its length, or 0 for a malformed sequence.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    // i must be below s.size(), since the first byte is read unchecked. cp may hold a partial
    // value when 0 is returned. Example: E2 82 AC starts with cp = 2, becomes 0x82 after the
    // second byte and 0x20AC after the third.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    uint32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed; this check also keeps the loop below
    // within s.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min is the smallest value that needs this length, so a longer spelling is refused: C0 80
    // decodes to 0, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
    uint32_t cp;
    for (size_t i = 0; i < s.size();) {
        const size_t len = DecodeUtf8(s, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    // Replaced before the length is chosen, so U+FFFD takes the three-byte branch.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A byte order mark is not treated specially: it is converted like any other character.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    const size_t units = bytes.size() / 2;
    const auto unit = [&](size_t k) -> uint32_t {
        const auto a = static_cast<unsigned char>(bytes[2 * k]), b = static_cast<unsigned char>(bytes[2 * k + 1]);
        return bigEndian ? (uint32_t{a} << 8 | b) : (uint32_t{b} << 8 | a);
    };
    for (size_t k = 0; k < units; ++k) {
        const uint32_t u = unit(k);
        // A high surrogate joins the next unit only if that is a low one: D83D DE00 gives 0x10000
        // + 0xF400 + 0x200 = U+1F600. Otherwise the next unit is not consumed and is judged by
        // itself in the next round.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const uint32_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
    // An odd last byte is half a unit and shows up as one U+FFFD.
    if (bytes.size() % 2) AppendUtf8(out, kReplacement);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        size_t len = DecodeUtf8(s, i, cp);
        if (len == 0) {
            // Only one byte is skipped, so a valid character right after the damage is kept. A
            // cut-off E2 82 therefore gives two U+FFFD.
            cp = kReplacement;
            len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            // Splits the 20 bits left into two halves of 10: U+1F600 leaves 0xF600, which gives
            // D83D and DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// No byte order mark is put in front; a caller that wants one has to add it.
std::string Utf8ToUtf16LE(std::string_view s) {
    const std::u16string units = Utf8ToUtf16(s);
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// Well-formed sequences are copied byte for byte, so valid text comes back unchanged. Each bad
// byte grows to the three bytes of U+FFFD, so the result can be longer than the reservation.
std::string SanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t cp;
        const size_t len = DecodeUtf8(s, i, cp);
        if (len == 0) {
            AppendUtf8(out, kReplacement);
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace zs
