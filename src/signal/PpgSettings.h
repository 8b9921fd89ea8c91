#pragma once
// The pulse pattern generator: output, amplitude and inversion, clock source, data rate (a standard
// rate of the bit-rate list or a custom rate) and the pattern (a PRBS or up to 32 bits of data). The
// change procedures keep the controls consistent; nothing is sent to an instrument.
#include <string>
#include <vector>

namespace zs {

class TCheckSwApplHandler;
class TDoubleEditApplHandler;
class TGridCommandsHandler;
class TLabelApplHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TSideCommandAppleHandler;
struct TSignalTier;

struct TPpgUnit {
    TOnOffAppleHandler* On = nullptr;
    TDoubleEditApplHandler* Amplitude = nullptr;
    TOnOffAppleHandler* Invert = nullptr;
    TRadioSwApplHandler* ClkSource = nullptr;
    TLabelApplHandler* ClkFreq = nullptr;
    TRadioSwApplHandler* DtRateMd = nullptr;
    TRadioSwApplHandler* StdBitRate = nullptr;
    TDoubleEditApplHandler* CustBitRate = nullptr;
    TRadioSwApplHandler* PattType = nullptr;
    TRadioSwApplHandler* PattSize = nullptr;
    TSideCommandAppleHandler* ClearData = nullptr;
    TSideCommandAppleHandler* SetData1 = nullptr;
    TRadioSwApplHandler* PattLength = nullptr;
    TCheckSwApplHandler* Data = nullptr;
    TGridCommandsHandler* StoreStp = nullptr;
    TGridCommandsHandler* RecallStp = nullptr;
};

void CreatePpgCommands(TSignalTier& st);
void RefreshPpgHandlers(TSignalTier& st);
// The texts of the side menu's standard-rate drop-down, one per choice of "PPG:StdBitRate".
std::vector<std::string> PpgStdBitRateDropDownItems(const TSignalTier& st);

}  // namespace zs
