#pragma once
// What the program writes to stderr goes through here: every line starts with the program's name, so
// that a line read in a log or a terminal shared with other programs says where it comes from.
#include <string>
#include <string_view>

namespace zs {

inline constexpr std::string_view kErrorLinePrefix = "zarnsample: ";

// The text with kErrorLinePrefix in front of each of its lines, each ended by a line feed (a CR LF or
// a CR of the text ends a line too; a text ending in a line end gives no empty line after it).
std::string ErrorLines(std::string_view text);
// Writes ErrorLines(text) to stderr in one write.
void WriteToStderr(std::string_view text);

}  // namespace zs
