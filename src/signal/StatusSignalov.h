#pragma once
// Signal states: whether a signal is absent, must be recalculated, is calculated, painted or must be
// repainted, and the settings signature it was last computed (or, in a screen's set, painted) with.
#include <array>
#include <cstddef>
#include <cstdint>

namespace zs {

// The order matters: from ssCalculated on the data are valid.
enum tSigStatus : uint8_t { ssIsAbsent, ssMustRecalc, ssCalculated, ssPainted, ssMustRepainting };

class TStatusSignalov {
public:
    static constexpr int kStatusCount = 16;    // signals 0..15
    static constexpr int kIntegralCount = 15;  // signals 0..14

    // An index outside the table is a range error.
    tSigStatus GetSigStatus(int sn) const { return FSigStats.at(static_cast<size_t>(sn)); }
    // A repaint request only takes over a painted signal; any other state is always stored.
    void SetSigStatus(int sn, tSigStatus Value);
    int32_t GetIntegralArgumena(int sn) const { return FArgIntegrals.at(static_cast<size_t>(sn)); }
    void SetIntegralArgumena(int sn, int32_t Value) { FArgIntegrals.at(static_cast<size_t>(sn)) = Value; }
    // Signals 0..13 := ssMustRepainting, each under the rule of SetSigStatus.
    void SetMustRepaintingStatus();

private:
    std::array<tSigStatus, kStatusCount> FSigStats{};
    std::array<int32_t, kIntegralCount> FArgIntegrals{};
};

inline void TStatusSignalov::SetSigStatus(int sn, tSigStatus Value) {
    tSigStatus& s = FSigStats.at(static_cast<size_t>(sn));
    if (Value == ssMustRepainting && s != ssPainted) return;
    s = Value;
}

inline void TStatusSignalov::SetMustRepaintingStatus() {
    for (int i = 0; i <= 13; ++i) SetSigStatus(i, ssMustRepainting);
}

}  // namespace zs
