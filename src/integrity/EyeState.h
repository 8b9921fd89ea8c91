#pragma once
// The state of the eye unit: its settings, the accumulation (the eye hit histogram and, for PAM4, the
// coarse eye histogram), the measurement cycle, the selected parameters of each eye type with their
// statistics, the eye geometry and the rows of the "Eye Diagram" result page.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/histogram/AxisHist.h"
#include "common/Stat.h"
#include "integrity/EyeBox.h"
#include "integrity/EyeHist.h"
#include "integrity/EyeParams.h"
#include "integrity/Pam4.h"

namespace zs {

class TRadioSwApplHandler;
class TSourceApplHandler;
class TOnOffAppleHandler;
class TIntEditApplHandler;
class TDoubleEditApplHandler;
class TSideCommandAppleHandler;
class TCheckSwApplHandler;
class TApplStringHandler;

struct TEyeHandlers {
    TRadioSwApplHandler* Measure = nullptr;
    TSourceApplHandler* Source = nullptr;
    TOnOffAppleHandler* DispayWind = nullptr;
    TIntEditApplHandler* WfmsInCycle = nullptr;
    TSideCommandAppleHandler* ClearAllMeas = nullptr;
    TDoubleEditApplHandler* LeftBound = nullptr;
    TDoubleEditApplHandler* RightBound = nullptr;
    TRadioSwApplHandler* TreshMode = nullptr;
    TDoubleEditApplHandler* UpTresh = nullptr;
    TDoubleEditApplHandler* LowTresh = nullptr;
    TOnOffAppleHandler* Statistic = nullptr;
    TRadioSwApplHandler* Mode = nullptr;
    TIntEditApplHandler* Window = nullptr;
    TIntEditApplHandler* Weight = nullptr;
    // [type - 1][axis]: NRZ, RZ, PAM4 by time (X) and amplitude (Y).
    std::array<std::array<TCheckSwApplHandler*, 2>, 3> Params{};
    TApplStringHandler* Res = nullptr;
};

// One selected parameter: one row of the result page.
struct TEyeParam {
    TTypeOfEYE_On Type = eyeNRZ;
    TEye_ParamsAxis Axis = eyeAxisX;
    int Number = 0;
    double Resultat = NoPointValue;
    std::string Dimens;
    TModedStat Stat;
};

inline constexpr int kEyeMaxParams = 10;

struct TEyePageRow {
    std::array<std::string, 7> Cells;
    uint32_t Colour = 0;
};

struct TEyePage {
    std::string Headers;  // columns separated by the pilcrow sign
    std::string Widths;
    std::vector<TEyePageRow> Rows;
};

struct TEyeState {
    TEyeHandlers H;
    std::unique_ptr<TFullHist> Hist;
    std::unique_ptr<TEyeHist> Pam4Hist;
    std::array<std::vector<TEyeParam>, 3> Params;
    int WfmCounter = 0;
    int NextCalcAt = 256;
    bool EyeCalculated = true;
    bool EyeSettingsChanged = false;
    int HintKey = 0;
    TEyeGeometry Geometry;
    TPam4State Pam4;
    TEyePage Page;
    // The parameter slot annotated for each type (-1: none).
    std::array<int, 3> Annotated{-1, -1, -1};
    // The row of the last right click on the page.
    int PopupRow = -1;
    // The result page is being closed by its own close control.
    bool PageClosingByUser = false;
};

}  // namespace zs
