#pragma once
// The coarse eye histogram of the PAM4 analysis: at most 250 time columns over the screen and 128 rows
// over the eight vertical divisions (16 a division, row 64 at the centre), accumulated over every
// waveform of the eye source until its geometry changes or the eye restarts.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace zs {

class TSignalObj;

using TDynCardinalArray = std::vector<uint64_t>;

inline constexpr int kEyeHistMaxColumns = 250;
inline constexpr int kEyeHistRows = 128;

class EEyeHist : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// What a waveform brings: its points (first segment) and its axes.
struct TEyeWaveform {
    std::span<const double> Values;
    double FirstTime = 0;  // main time of point 0
    double LeftTime = 0;   // main time of the left screen edge
    double Dt = 0;         // sample interval
    double VoltByDiv = 1, VertOffset = 0, VertPosition = 0;
};

class TEyeHist {
public:
    // Adds one waveform; raises EEyeHist when its first point is not at the left screen edge.
    void AddWaveform(const TEyeWaveform& w);
    // Adds the current waveform of a YT signal object.
    void AddDignal(const TSignalObj& s);

    uint64_t ExtractVerticalHist(TDynCardinalArray& VH, bool WithClear, int Left, int Right, int B, int T) const;
    uint64_t ExtractHorizontalHist(TDynCardinalArray& HH, bool WithClear, int Bottom, int Top, int L, int R) const;
    void Clear(int PntsX);

    double GetTimeOfHistX(double HistX) const { return HistX * FArgNaXHist + FArg0HistX; }
    double GetVoltOfHistY(double HistY) const { return (HistY - FAdd) / FMult; }
    int SizeX() const { return static_cast<int>(FM.size()); }
    int SizeY() const { return FM.empty() ? 0 : static_cast<int>(FM[0].size()); }
    uint64_t Points() const { return FPoints; }
    uint32_t Count(int column, int row) const {
        return FM.at(static_cast<size_t>(column)).at(static_cast<size_t>(row));
    }
    double ColumnWidth() const { return FArgNaXHist; }
    double ColumnOrigin() const { return FArg0HistX; }

    // The column layout of n points a screen: the column count, the points a column (k > 0) or the
    // columns a point (k < 0), at most 250 columns.
    struct TColumns {
        int Count = 0;
        int PointsPerColumn = 1;
        int ColumnsPerPoint = 1;
    };
    static TColumns ColumnLayout(int n);

private:
    double FArgNaXHist = 0;
    double FArg0HistX = 0;
    double FMult = 0;
    double FAdd = 0;
    std::vector<std::vector<uint32_t>> FM;
    uint64_t FPoints = 0;
};

}  // namespace zs
