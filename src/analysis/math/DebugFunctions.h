#pragma once
// The debug functions of the acquisition hardware: the mean level of each of the eight interleaved
// branches of the sampling converter, and the settings hint shown when that function is chosen.
namespace zs {

class TSignalObj;
struct TAnalysisTier;

inline constexpr int kConverterBranches = 8;

// Result: 2000 points, point p the mean of branch (p div 100) mod 8; false when A has no present point.
bool CalcBranchDefect(TAnalysisTier& st, const TSignalObj& A, TSignalObj& R, int n);
// Unless the timebase and the acquisition already suit the function, tells the user and sets them.
void ShowBranchDefectSettingsHint(TAnalysisTier& st);

}  // namespace zs
