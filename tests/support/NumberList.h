#pragma once
// The numbers of a comma-separated answer line, as the waveform queries give them.
#include <cstdlib>
#include <string>
#include <vector>

namespace zs::test {

// Empty when the text is not a list of numbers, such as "SIGNAL IS ABSENT".
inline std::vector<double> ParseNumberList(const std::string& text) {
    std::vector<double> v;
    const char* c = text.c_str();
    while (*c) {
        char* end = nullptr;
        const double x = std::strtod(c, &end);
        if (end == c) return {};
        v.push_back(x);
        c = end;
        while (*c == ',' || *c == ' ') ++c;
    }
    return v;
}

}  // namespace zs::test
