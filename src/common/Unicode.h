#pragma once
// UTF-8 checks and conversions between UTF-8 and UTF-16 for texts that come from outside (remote
// requests, files written in other encodings).
#include <cstdint>
#include <string>
#include <string_view>

namespace zs {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view s);
// Appends code point cp as UTF-8; an invalid code point (a surrogate, above U+10FFFF) becomes U+FFFD.
void AppendUtf8(std::string& out, uint32_t cp);
// UTF-16 code units (as read from a file, little or big endian) to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
// UTF-8 to UTF-16; malformed input bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
// The same as little endian bytes (for files).
std::string Utf8ToUtf16LE(std::string_view s);
// Replaces every malformed sequence by U+FFFD, so the result is valid UTF-8.
std::string SanitizeUtf8(std::string_view s);

}  // namespace zs
