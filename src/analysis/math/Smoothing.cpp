#include "analysis/math/Smoothing.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace zs {

int SmoothingWindow(int window) {
    int w = window < 3 ? 3 : window > 255 ? 255 : window;
    if (w % 2 == 0) --w;
    return w;
}

namespace {

size_t LastIndex(size_t size, int32_t limit) {
    if (limit < 0) throw std::invalid_argument("Smoothing: negative limit " + std::to_string(limit));
    if (limit > 0 && static_cast<size_t>(limit) <= size) return static_cast<size_t>(limit) - 1;
    return size - 1;
}

// The running sum of the window over x[0..L] with the edge values repeated; Out(j, S) receives each
// output's sum. The sums only ever include unsmoothed values (the ring keeps them), so Out may overwrite
// x[j] at once.
template <typename T, typename Acc, typename Out>
void RunWindow(std::span<T> x, size_t L, int w, Out out) {
    const size_t h = static_cast<size_t>(w / 2);
    std::array<T, 128> ring;
    ring.fill(x[0]);
    Acc S = static_cast<Acc>(h) * static_cast<Acc>(x[0]);
    for (size_t k = 0; k <= h; ++k) S += static_cast<Acc>(x[k <= L ? k : L]);
    size_t slot = 0;
    for (size_t j = 0; j <= L; ++j) {
        const T ahead = x[j + h + 1 <= L ? j + h + 1 : L];
        const T next = j < L ? x[j + 1] : T{};
        out(j, S);
        S -= static_cast<Acc>(ring[slot]);
        if (j < L) ring[slot] = next;
        slot = slot == h ? 0 : slot + 1;
        S += static_cast<Acc>(ahead);
    }
}

}  // namespace

void SmoothIntArray(std::span<int32_t> x, int window, int32_t limit) {
    if (x.empty()) {
        LastIndex(1, limit);
        return;
    }
    const size_t L = LastIndex(x.size(), limit);
    const int w = SmoothingWindow(window);
    // A dry run first: a sum past 32 bits is refused before the array changes.
    RunWindow<int32_t, int64_t>(x, L, w, [](size_t j, int64_t S) {
        if (S > std::numeric_limits<int32_t>::max() || S < std::numeric_limits<int32_t>::min())
            throw std::overflow_error("Smoothing: the sum of the window at element " + std::to_string(j) +
                                      " does not fit 32 bits");
    });
    RunWindow<int32_t, int64_t>(
        x, L, w, [&](size_t j, int64_t S) { x[j] = static_cast<int32_t>(std::nearbyint(static_cast<double>(S) / w)); });
}

void SmoothDoubleArray(std::span<double> x, int window, int32_t limit) {
    if (x.empty()) {
        LastIndex(1, limit);
        return;
    }
    const size_t L = LastIndex(x.size(), limit);
    const int w = SmoothingWindow(window);
    RunWindow<double, double>(x, L, w, [&](size_t j, double S) { x[j] = S / w; });
}

}  // namespace zs
