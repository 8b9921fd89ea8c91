#pragma once
// The numpy fixture of the math kernels (make_math_fixtures.py beside it) and operands built on vectors
// sized exactly, so that a read past an operand's points is caught by the sanitizer build.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/math/PointCalculators.h"
#include "support/TestsDir.h"

namespace zs::test {

inline const std::map<std::string, std::vector<double>>& MathFixtures() {
    static const std::map<std::string, std::vector<double>> table = [] {
        std::map<std::string, std::vector<double>> t;
        std::ifstream f(TestsDir() + "/analysis/math/math_fixtures.txt");
        std::string line;
        while (std::getline(f, line)) {
            std::istringstream s(line);
            std::string name;
            size_t n = 0;
            s >> name >> n;
            std::vector<double> v(n);
            for (double& x : v) s >> x;
            t[name] = v;
        }
        return t;
    }();
    return table;
}

inline const std::vector<double>& Fixture(const std::string& name) {
    const auto& t = MathFixtures();
    const auto it = t.find(name);
    if (it == t.end()) throw std::runtime_error("no fixture " + name);
    return it->second;
}

// A result with room for n points in both parts, pre-filled with a marker value.
struct TResultBuffer {
    explicit TResultBuffer(size_t n, double fill = 12345) : Re(n, fill), Im(n, fill), R(Re, Im) {}
    std::vector<double> Re, Im;
    TMathResult R;
    std::vector<double> Points() const { return {Re.begin(), Re.begin() + R.KolPoints}; }
};

inline TMathOperand Operand(const std::vector<double>& re, double dt = 1, const std::string& unit = "V") {
    TMathOperand a;
    a.Re = re;
    a.Dt = dt;
    a.Unit = unit;
    a.UnitX = "s";
    return a;
}

inline void ExpectClose(const std::vector<double>& actual, const std::vector<double>& expected, double relTol,
                        const std::string& what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    double scale = 0;
    for (double e : expected) scale = std::max(scale, std::fabs(e));
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_NEAR(actual[i], expected[i], relTol * scale) << what << " at point " << i;
}

}  // namespace zs::test
