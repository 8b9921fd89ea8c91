#pragma once
// What the jitter tables expect of a pattern's data-dependent delays, from the delay of each transition:
// their spread, the difference of the rising and falling ones' means, the larger spread within one
// direction, and the deviation of all of them.
#include <algorithm>
#include <cmath>
#include <vector>

namespace zs::test {

struct TTransitionDelays {
    double Pp = 0, Dcd = 0, Isi = 0, Sigma = 0;
};

inline TTransitionDelays SpreadOfDelays(const std::vector<double>& all, const std::vector<double>& rise,
                                        const std::vector<double>& fall) {
    auto mean = [](const std::vector<double>& v) {
        double m = 0;
        for (double x : v) m += x;
        return m / static_cast<double>(v.size());
    };
    auto pp = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    TTransitionDelays d;
    d.Pp = pp(all);
    d.Dcd = std::fabs(mean(rise) - mean(fall));
    d.Isi = std::max(pp(rise), pp(fall));
    const double m = mean(all);
    for (double x : all) d.Sigma += (x - m) * (x - m);
    d.Sigma = std::sqrt(d.Sigma / static_cast<double>(all.size()));
    return d;
}

}  // namespace zs::test
