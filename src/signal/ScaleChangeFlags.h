#pragma once
// Scale tracking: which signals' scales (or the screen format) changed since the last acquisition, for
// the analyses that keep results in screen coordinates.
#include <array>
#include <cstdint>
#include <string>

namespace zs {

struct TSignalTier;

struct TScalesOfSignal {
    double Fx0 = 0;
    double Fx_Div = 0;
    std::string Fx_Razm;
    double FMiddleVolt = 0;
    double FVertPos = 0;
    double Fy_div = 0;
    std::string Fy_Razm;
    int32_t FPoints = 0;
    bool Changed = false;
};

class TFlagOfScalesChange {
public:
    TFlagOfScalesChange();
    // Run once at the start of every acquisition.
    void Check_Scales_of_All_Signals_and_Detect_Modifications(TSignalTier& st);
    bool GetSignalScaleChanged(int sn) const { return ScalesOfSignal.at(static_cast<size_t>(sn)).Changed; }

    uint8_t FDispFormat = 0;
    bool FDispChanged = false;
    bool FAnyChanged = false;
    std::array<TScalesOfSignal, 14> ScalesOfSignal;
};

}  // namespace zs
