#pragma once
// The clean-signal debug function: a noise-free copy of a repetitive two-level waveform, developed from
// a 2-D hit histogram that accumulates the operand's acquisitions. The levels come from the centres of
// gravity of 100 column intervals, the two plateaus from the window histograms over their middle fifth,
// and the rising and falling edges nearest the screen centre from nine row bands each.
#include <array>
#include <memory>
#include <vector>

#include "analysis/histogram/AxisHist.h"

namespace zs {

class TSignalObj;
struct TAnalysisTier;

struct TDevelopedPoint {
    double Column = 0;
    double Row = 0;
};

class TSignalDeveloper {
public:
    TSignalDeveloper();

    // Adds the operand's current waveform to the hit histogram.
    void AddNewSignal(const TSignalObj& source);
    uint64_t GetAllPoints();
    // Fills R (4000 points over the operand's record) from the hits; false while they do not show two
    // levels with enough hits.
    bool DevelopClearSignal(const TSignalObj& source, TSignalObj& R);

    // What the last development found, in rows (for the tests).
    const std::vector<TDevelopedPoint>& IntervalPoints() const { return FIntervalPoints; }
    double TopLevel() const { return FTopQ; }
    double BottomLevel() const { return FBotQ; }
    bool RisingEdgeFound() const { return FEdgeFound[0]; }
    bool FallingEdgeFound() const { return FEdgeFound[1]; }
    const T_XY_Hist& Hist() const { return *FHist; }

private:
    struct TCritical {
        int Code;  // 1, 2, 3 rising through 10, 50, 90 %; 6, 7, 8 falling through 90, 50, 10 %
        double Column;
    };
    bool FindLevels();
    void BuildMaster();
    void FindCriticalPoints();
    bool FindPlateau(bool top);
    void FindEdge(bool rising);

    std::unique_ptr<T_XY_Hist> FHist;
    int FMaxYQ = 0, FMinYQ = 0;
    double FTopQ = 0, FBotQ = 0;
    std::array<double, 3> FThreshs{};  // 10 %, 50 %, 90 %
    int FTopSlopes = 0, FBotSlopes = 0;
    std::vector<TDevelopedPoint> FIntervalPoints;
    std::vector<double> FMasterSignalQua;
    std::vector<double> FSlopesMasterSignalQua;  // NoPointValue where no edge was written
    std::vector<TCritical> FMCriticalPoints;
    std::array<bool, 2> FEdgeFound{};
};

// The operation: the developer of operand source 0..7 (made on first use) takes the operand's waveform;
// false while fewer than 10000 hits are collected, or for a source it does not serve.
bool DevelopSignal(TAnalysisTier& st, int source, const TSignalObj& A, TSignalObj& R);
// Frees every developer (the display was cleared).
void FreeSignalDevelopers(TAnalysisTier& st);

}  // namespace zs
