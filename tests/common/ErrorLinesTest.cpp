// Every line the program writes to stderr starts with its name, a text of several lines included.
#include <gtest/gtest.h>

#include <string>

#include "common/ErrorLines.h"

namespace zs {
namespace {

TEST(ErrorLines, EveryLineOfATextStartsWithTheProgramsName) {
    const std::pair<std::string, std::string> cases[] = {
        {"one", "zarnsample: one\n"},
        {"one\n", "zarnsample: one\n"},
        {"The setup at closing was not stored.\nCannot write \"/x\": Read-only file system",
         "zarnsample: The setup at closing was not stored.\nzarnsample: Cannot write \"/x\": Read-only file system\n"},
        {"a\r\nb\rc", "zarnsample: a\nzarnsample: b\nzarnsample: c\n"},
        {"a\n\nb", "zarnsample: a\nzarnsample: \nzarnsample: b\n"},
        {"", "zarnsample: \n"},
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(ErrorLines(text), lines) << text;
}

}  // namespace
}  // namespace zs
