#pragma once
// In-place centred moving average over the leading elements of an array, edge values repeated beyond
// both ends; one pass whatever the window. The window is made odd and 3..255 (below 3 acts as 3, an even
// window as the odd one below it, above 255 as 255). limit 0, or a limit above the array's length,
// smooths the whole array; a negative limit is refused with std::invalid_argument.
#include <cstdint>
#include <span>

namespace zs {

// Each output is the window's sum divided by the window, to the nearest integer. A sum that would not fit
// 32 bits raises std::overflow_error before any element changes.
void SmoothIntArray(std::span<int32_t> x, int window, int32_t limit);
void SmoothDoubleArray(std::span<double> x, int window, int32_t limit);

// The odd window 3..255 that a requested window acts as.
int SmoothingWindow(int window);

}  // namespace zs
