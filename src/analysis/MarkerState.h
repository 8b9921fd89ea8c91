#pragma once
// The state of the two markers M1 and M2: the "Mark:" handlers, the reference differences, the offsets
// kept for paired motion, where each marker was drawn, and the last value texts of the readout (which
// "Mark:Result" answers with).
#include <array>
#include <cstdint>
#include <string>

namespace zs {

class TApplStringHandler;
class TDoubleEditApplHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TSideCommandAppleHandler;
class TSourceApplHandler;

enum TMarkerType : uint8_t { mtOff, mtX, mtY, mtXY };

struct TMarkerHandlers {
    TRadioSwApplHandler* Type = nullptr;
    std::array<TSourceApplHandler*, 2> Source{};
    std::array<TDoubleEditApplHandler*, 2> XPos{};
    std::array<TDoubleEditApplHandler*, 2> YPos{};
    std::array<TApplStringHandler*, 2> YVal{};
    TRadioSwApplHandler* Motion = nullptr;
    TOnOffAppleHandler* Refer = nullptr;
    TSideCommandAppleHandler* SetRef = nullptr;
    TApplStringHandler* Result = nullptr;
};

// The value texts of the readout, untrimmed as the page shows them.
struct TMarkerTexts {
    std::array<std::string, 2> X;
    std::array<std::string, 2> Y;
    std::string DX, InvDX, DY, Slope;
    std::string RefDXPercent, RefDXDegrees, RefDYPercent, RefDYdB;
};

struct TMarkerState {
    TMarkerHandlers H;
    double RefDX = 0;
    double RefDY = 0;
    // "Mark:Refer" switched on or "Mark:SetRef": the next readout takes the differences as reference.
    bool TakeReference = false;
    // M2 - M1 of both positions, kept for paired motion.
    double OffsetX = 0.5;
    double OffsetY = 0.5;
    std::array<bool, 2> ShownOnXY{};
    TMarkerTexts Texts;
    bool PageClosingByUser = false;
    // The source enablement the position controls were last enabled for (bit n-1: marker n).
    int EnabledSources = -1;
};

}  // namespace zs
