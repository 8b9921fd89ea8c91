/*
 * Sorts the present points of a record into eight running statistics in turn and draws their means
 * as a staircase, which makes differences between the branches visible. The second function
 * compares the current acquisition settings with those the calculation needs and, if they differ,
 * shows a message and then changes them.
 */
#include "analysis/math/DebugFunctions.h"

#include <array>
#include <cmath>

#include "analysis/AnalysisTier.h"
#include "analysis/math/MathScales.h"
#include "common/DialogService.h"
#include "common/Stat.h"
#include "framework/SettingsAccess.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

constexpr int32_t kBranchResultPoints = 2000;
constexpr int32_t kPointsPerStep = 100;

const char kBranchDefectHint[] =
    "For correct work of Branch Defect Function\r\nnext settings: \r\n  - real Time sampling mode;\r\n"
    "  - 50 000 points signal length;\r\n  - 2 ns per points sample period\r\n  - average 16 acquisition mode\r\n"
    "will be implemented.";

}  // namespace

bool CalcBranchDefect(TAnalysisTier& st, const TSignalObj& A, TSignalObj& R, int n) {
    std::array<TStat, kConverterBranches> branch;
    TStat all;
    int64_t k = 0;
    const int32_t count = A.KolPointsAbs();
    for (int32_t i = 0; i < count; ++i) {
        const double v = A.GetReAbs(i);
        if (v == NoPointValue || !std::isfinite(v)) continue;  // an absent point does not advance the branch
        branch[static_cast<size_t>(k % kConverterBranches)].AddItem(v);
        all.AddItem(v);
        ++k;
    }
    // Without a present point there is no mean to draw, so the function leaves before R is
    // touched.
    if (k == 0) return false;
    // Read before R is written, because R may be the same object as A. A hundredth of the source's
    // volts per division magnifies the small differences between the means.
    const double vpd = A.VoltNaDelenieAbs() / 100;
    if (&R != &A) CopySignalEtiketka(R, A);
    R.SetTDRTDT_SuppressionVerticalScale(true);
    R.SetKolPointsAbs(kBranchResultPoints);
    for (int32_t p = 0; p < kBranchResultPoints; ++p) {
        // Each step is 100 points wide: p = 950 gives 950 / 100 = 9 and 9 % 8 = 1, so branch 1.
        // The 2000 points make 20 steps, two and a half rounds of the branches.
        const TStat& b = branch[static_cast<size_t>((p / kPointsPerStep) % kConverterBranches)];
        // Fewer present points than branches: a branch without a sample is drawn at the overall mean.
        R.SetReAbs(p, b.n() > 0 ? b.M() : all.M());
    }
    // The 2000 points are spread over ten divisions of the source's time scale, so the staircase
    // fills that width whatever the source's own sample period is.
    R.SetArgNaTchkMain(A.TimeFreq_ToDiv() * 10 / kBranchResultPoints);
    R.SetFactFirstPointTime(A.Time_LeftScreen_Main());
    R.SetMiddle_Y_Value(all.M());
    R.SetVoltNaDelenieAbs(vpd);
    ApplyFunctionScale(st, n, all.M(), vpd);
    return true;
}

void ShowBranchDefectSettingsHint(TAnalysisTier& st) {
    bool average = false;
    if (auto* mode = dynamic_cast<TRadioSwApplHandler*>(FindSetting(&st.Env(), "Acq:Mode")))
        average = mode->FindItem("Average") == mode->GetValueForProgram();
    const bool suits =
        IsRealTimeMode(st) && GetRecLen(st) >= 9901 && std::fabs(GetSamplePeriod(st) - 2e-9) <= 1e-12 && average;
    if (suits) return;
    st.Env().DialogService().ShowMessage(kBranchDefectHint);
    SetTimeBaseExact(st, smsRealTime, 50000, 2e-9);
    if (auto* navg = dynamic_cast<TIntEditApplHandler*>(FindSetting(&st.Env(), "Acq:NAvg")))
        navg->ChangeValueFromProgram(16);
    if (auto* mode = dynamic_cast<TRadioSwApplHandler*>(FindSetting(&st.Env(), "Acq:Mode"))) {
        const int i = mode->FindItem("Average");
        // A mode list without "Average" gives no valid index, and the mode then stays as it is.
        if (i >= 0) mode->ChangeValueFromProgram(i);
    }
}

}  // namespace zs
