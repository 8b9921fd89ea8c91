/*
 * Builds the whole prefixed message as one string before any of it reaches stderr.
 */
#include "common/ErrorLines.h"

#include <cstdio>

namespace zs {

std::string ErrorLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + kErrorLinePrefix.size() + 1);
    size_t b = 0;
    // Runs once even for empty text, which gives a line with just the prefix.
    do {
        size_t e = text.find_first_of("\r\n", b);
        if (e == std::string_view::npos) e = text.size();
        out += kErrorLinePrefix;
        out += text.substr(b, e - b);
        out += '\n';
        // In "a\r\nb" e goes from 1 to 2, so b becomes 3 and no empty line appears.
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
        b = e + 1;
    } while (b < text.size());
    return out;
}

void WriteToStderr(std::string_view text) {
    const std::string lines = ErrorLines(text);
    // The explicit length lets NUL bytes through.
    std::fwrite(lines.data(), 1, lines.size(), stderr);
    std::fflush(stderr);
}

}  // namespace zs
