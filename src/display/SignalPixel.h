#pragma once
// How a signal layer keeps a pixel: two words side by side, so that everything an acquisition reads and
// writes of one pixel lies in one cache line. The first, the live word, counts the live points on the
// pixel and carries two flags; the second is the ink's word (a persistence stamp and fade step, or a
// colour-grade count and zone).
#include <cstdint>

namespace zs::signal_pixel {

inline constexpr int kWords = 2;
// Live points on the pixel (a record holds at most 250,000).
inline constexpr uint32_t kCount = 0x3FFFFFFFu;
// A vector of the vector plotter passes the pixel.
inline constexpr uint32_t kVector = 0x40000000u;
// The last live point left inside the screen's bracket and the pixel still shows as live (count 1).
inline constexpr uint32_t kHeld = 0x80000000u;
inline constexpr uint32_t kHeldOne = kHeld | 1u;

// Live: a point (or a release still held back) shows on the pixel.
inline constexpr bool IsLive(uint32_t w) { return (w & kCount) != 0; }
inline constexpr bool IsHeld(uint32_t w) { return (w & ~kVector) == kHeldOne; }

}  // namespace zs::signal_pixel
