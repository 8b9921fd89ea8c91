#pragma once
// Switches the process to a locale that writes "," as decimal separator for the life of the object;
// tests use it to prove that files and command texts still use ".".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <stdexcept>

namespace zs::test {

class CommaLocale {
public:
    // False when the locale is not installed (the caller skips its test).
    bool Enter() {
        try {
            std::locale::global(std::locale("de_DE.UTF-8"));
        } catch (const std::runtime_error&) {
            return false;
        }
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        FEntered = true;
        return buf[1] == ',';
    }
    ~CommaLocale() {
        if (!FEntered) return;
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }

private:
    bool FEntered = false;
};

}  // namespace zs::test
