// The error function against Python's math.erf and math.erfc (the fixture's table), and its closed forms.
#include <gtest/gtest.h>

#include <cmath>

#include "MathFixture.h"
#include "analysis/math/ErrorFunction.h"

namespace zs {
namespace {

TEST(ErrorFunction, AgreesWithTheReferenceTable) {
    const auto& x = test::Fixture("erf_x");
    const auto& erf = test::Fixture("erf");
    const auto& erfc = test::Fixture("erfc");
    const auto& ncdf = test::Fixture("ncdf");
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(Erf(x[i]), erf[i], 2e-16 + 4e-16 * std::fabs(erf[i])) << "Erf " << x[i];
        // The rational approximation is exact to about 1e-19 absolute; in the far tail (erfc below 1e-8) that
        // is all it promises, its relative error growing to 1.5e-8 at 9.9.
        EXPECT_NEAR(Erfc(x[i]), erfc[i], 1e-19 + 1e-15 * erfc[i]) << "Erfc " << x[i];
        EXPECT_NEAR(NormalCdf(x[i]), ncdf[i], 3e-16) << "NormalCdf " << x[i];
    }
}

TEST(ErrorFunction, ClosedFormsSymmetryAndContinuity) {
    EXPECT_EQ(Erf(0), 0);
    EXPECT_EQ(Erf(10), 1);
    EXPECT_EQ(Erf(-25), -1);
    EXPECT_EQ(Erfc(10), 0);
    EXPECT_EQ(Erfc(-10), 2);
    EXPECT_EQ(NormalCdf(0), 0.5);
    EXPECT_NEAR(NormalCdf(1), 0.841345, 1e-6);
    for (double v : {0.1, 0.49, 0.7, 3.0}) EXPECT_EQ(Erf(-v), -Erf(v)) << v;
    const double below = std::nextafter(0.5, 0.0);
    EXPECT_NEAR(Erf(below), Erf(0.5), 1e-15);
    EXPECT_NEAR(Erfc(below), Erfc(0.5), 1e-15);
}

}  // namespace
}  // namespace zs
