#pragma once
// The TDR/TDT analyses joined to the modules that call them: the measurements after each acquisition,
// the normalization step of the end-of-acquisition chain, the corrected math functions F1 and F2 and the
// paired-device function.
#include <string>

namespace zs {

struct TProgramState;

void InstallTdrAnalysis(TProgramState& st);

// The math function fn (0 F1, 1 F2) shows the corrected waveform of a channel, or is given back.
void ShowTdrCorrectedFunction(TProgramState& st, int fn, int channel, const std::string& name);
void HideTdrCorrectedFunction(TProgramState& st, int fn);
// F1 as the difference (Differ) or sum (Common) of Ch1 and Ch2 of a paired device, or released.
void SetTdrPairedDutFunction(TProgramState& st, bool on, int dut);
// A function tied to a channel back to its first category: display off, the arithmetic list through
// item 8 to item 0.
void ResetTdrChannelFunction(TProgramState& st, int fn);

}  // namespace zs
