#pragma once
// Hit histograms laid out on the screen grid shared with the display and the waveform database: 4001
// columns (400 per horizontal division) and 1024 rows (128 per vertical division, row 0 at the bottom).
// TAxisHist counts along one axis; TFullHist keeps the full 2-D hit array and derives its axis histograms
// from it; T_XY_Hist also finds the centre of gravity of the hits in a rectangle.
//
// Cells of the 2-D array stay 32-bit (the array is 16 MB already) and saturate at 4294967295 instead of
// overflowing; the axis bins and the hit totals are 64-bit, so a long run never wraps a projection.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/LargePages.h"

namespace zs {

class TCustomSignalObj;

enum THistAxis : uint8_t { haOff, haVertic, haHoriz };
enum THistKind : uint8_t { hpFull, hpWind };

inline constexpr int kHistColumns = 4001;  // columns 0..4000
inline constexpr int kHistRows = 1024;     // rows 0..1023
inline constexpr uint32_t kMaxCellCount = 0xFFFFFFFFu;

// A rectangle in columns and rows (Top is the higher row).
struct THistRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const THistRect&) const = default;
};

// The hits, mean, standard deviation and lowest and highest occupied bin of bins[from..to] (bin numbers
// as they are); all zero when the bins hold no hit.
struct TBinMoments {
    uint64_t Hits = 0;
    double Mean = 0, Sigma = 0;
    int Min = 0, Max = 0;
};
TBinMoments BinMoments(const uint64_t* bins, int from, int to);

class TAxisHist {
public:
    explicit TAxisHist(THistAxis aHistAxis);
    virtual ~TAxisHist() = default;
    TAxisHist(const TAxisHist&) = delete;
    TAxisHist& operator=(const TAxisHist&) = delete;

    virtual void RebuildAxisHistogram(THistKind kind);
    virtual void CalculateParameters(THistKind kind);
    virtual void ClearOldAndStartNewHistogramm();
    virtual void AddValue(int SignalX, uint32_t N, double Value);

    void BeginAddingNewSignalOrStartNewHistogram(uint32_t NOfWfms, double aVertPosition, double aVolt_YDiv,
                                                 double aMidY_Value, double aLetfScrTime, double aSSrcTimeByPoint,
                                                 double aSSrcTime0, double aSignalPointByDiv);
    void SetWindowHistogram(const THistRect& WinRect);
    THistRect Window(THistKind kind) const;

    // --- results (each brings projections and statistics up to date first) ---
    uint64_t GetN_Hits(THistKind AKind);
    uint64_t GetMaxPeak_Hits(THistKind AKind);
    int GetMinOfArg_Quantums(THistKind AKind);
    int GetMaxOfArg_Quantums(THistKind AKind);
    double GetMinOfArg_Abs(THistKind AKind);
    double GetMaxOfArg_Abs(THistKind AKind);
    double GetMedianOfArg_Abs(THistKind AKind);
    double GetAmplitudeOfArg_Abs(THistKind AKind);
    double GetExpectat_Quantums(THistKind AKind);
    double GetExpectat_Abs(THistKind AKind);
    double GetDispers_Quantums(THistKind AKind);
    double GetDispers_Abs(THistKind AKind);
    double GetProbabilityInGateNSigma(double n, THistKind AKind);
    double GetMax_Max_Abs(THistKind AKind);
    double GetMax_Max_Abs(THistKind AKind, double& TopLeftValue, double& BotRightValue);
    bool GetMax_Max_Details(THistKind AKind, int& FirstPeak, int& SecondPeak);
    bool GetMax_Max_Details(THistKind AKind, int& FirstPeak, int& SecondPeak, uint64_t& FirstHits,
                            uint64_t& SecondHits);
    double GetRMSOfVertHist(THistKind AKind);
    double GetAC_RMSOfVertHist(THistKind AKind);

    uint32_t GetN_Wfms() const { return FNWaveforms; }
    void Set_DB_NWfms(uint32_t N) { FNWaveforms = N; }

    uint64_t GetHistPointInWindow(int index, THistKind aKind);
    double GetAbsoluteValueOfPoint(double index) const { return BinToAbs(index); }
    // Copies the kind's bins 0..n-1 into H and returns n (1024 vertical, 4001 horizontal, at most H's size).
    // Bins above 4294967295 read as that value.
    int GetHistogram(std::span<uint32_t> H, THistKind AKind);
    int GetHistogram(std::span<uint64_t> H, THistKind AKind);

    THistAxis Axis() const { return FHistAxis; }
    // The number of bins of the axis: 1024 rows or 4001 columns.
    int BinCount() const { return FHistAxis == haVertic ? kHistRows : kHistColumns; }
    double BinToAbs(double b) const;
    double WidthToAbs(double w) const;
    double ColumnToTime(double c) const { return FHistTime0 + c * FTimeByHistPoint; }
    double RowToValue(double r) const { return (r - F_Y_MidSignal) / FK_Volt + FMidY_Value; }

protected:
    // Column and row of a point; false when either is not a number.
    bool CellOf(int SignalX, double Value, int& column, int& row) const;
    void BringUpToDate(THistKind kind, bool withParams);
    void TwoPeakSearch(THistKind kind);
    uint64_t BinSum(THistKind kind) const;
    bool InWindow(int column, int row) const {
        const size_t w = hpWind;
        return column >= FWindLft[w] && column <= FWindRght[w] && row >= FWindBot2[w] && row <= FWindTop2[w];
    }
    int Bin(int column, int row) const { return FHistAxis == haVertic ? row : column; }

    std::array<std::vector<uint64_t>, 2> FAxisHist;
    double FMidY_Value = 0;
    double FVertPos = 0;
    double FK_Volt = 1000.0;
    double F_Y_MidSignal = 512;
    double FHistSourceTime0 = 0;
    double FHistSrcTime_Pnt = 0;
    double FHistTime0 = 0;
    double FTimeByHistPoint = 0;
    std::array<int32_t, 2> FWindLft{}, FWindRght{};
    std::array<uint16_t, 2> FWindTop2{}, FWindBot2{};
    THistAxis FHistAxis = haVertic;
    uint32_t FNWaveforms = 0;
    std::array<uint64_t, 2> FNHits{};
    std::array<uint64_t, 2> FMaxOfHits{};
    std::array<uint32_t, 2> FPositionOfMaxOfHits{};
    std::array<double, 2> FExpectation{}, FDispersion{};
    std::array<uint32_t, 2> FMinOfValue2{}, FMaxOfValue2{};
    std::array<bool, 2> FTwoPeaksFound{};
    std::array<int32_t, 2> FFirstPeakArg_Quants{-1, -1}, FSecndPeakArg_Quants{-1, -1};
    std::array<uint64_t, 2> FFirstPeak_Hits{}, FSecndPeak_Hits{};
    std::array<bool, 2> FAxisHistValid{};
    std::array<bool, 2> FParamsValid{};
    bool FWithOverflow = false;
};

class TFullHist : public TAxisHist {
public:
    TFullHist();

    void RebuildAxisHistogram(THistKind kind) override;
    void CalculateParameters(THistKind kind) override;
    void ClearOldAndStartNewHistogramm() override;
    void AddValue(int SignalX, uint32_t N, double Value) override;

    void SetAxis(THistAxis aAxis);
    void SetWeightOfExponential(int AWeight);
    int WeightOfExponential() const { return FWeight; }
    // Announces and adds the current waveform of a signal object (a YT signal or the database).
    void AddNewSignal(const TCustomSignalObj& source);
    // The points of one waveform whose scales were announced; absent points are skipped.
    void AddWaveform(std::span<const double> values);

    // Bins (columns for a vertical, rows for a horizontal histogram) of the extreme's first hit in the
    // window; -1 ("none") when the window holds no hit there.
    int GetPozitionOfMaxInQuantums(THistKind AKind);
    int GetPozitionOfMinInQuantums(THistKind AKind);

    int64_t Get_Vert_Hist(int xb, int xe, int ye, int yb, int count, std::span<uint64_t> p) const;
    bool Get_Vert_Hist_Condenced(int xb, int xe, int a, std::span<uint64_t> values) const;

    bool DB_Source() const { return FDB_Source; }
    void SetDB_Source(bool v) { FDB_Source = v; }
    bool WithOverflow() const { return FWithOverflow; }
    void SetWithOverflow(bool v) { FWithOverflow = v; }

    uint32_t Cell(int column, int row) const { return FHistArray[Index(column, row)]; }

    // The hits of each row (1024 sums) over the columns from..to (vertical), or of each column (4001 sums)
    // over the rows from..to (horizontal), from a normalized window. Made from the cells at the first call
    // and kept up to date by every hit added after it, so a window asked for again after an acquisition
    // costs no pass over its cells. The sums stay valid until the next call or the next clear.
    const uint64_t* RunningSums(bool vertical, int from, int to);

protected:
    // Row by row: the points of a waveform lie mostly side by side within a few rows, so consecutive
    // points touch neighbouring cells instead of a new 4 KB column (and page) each.
    static size_t Index(int column, int row) {
        return static_cast<size_t>(row) * kHistColumns + static_cast<size_t>(column);
    }
    bool BlockUsed(int column, int row) const { return FMasterArray[(column >> 3) * kBlockRows + (row >> 3)] != 0; }
    // Counts N hits of a cell inside the full window; step 4 to 7 of an added point, without marking the
    // statistics invalid (the callers do that once).
    void AddHits(int column, int row, uint32_t N) {
        uint32_t& cell = FHistArray[Index(column, row)];
        if (cell == 0) FMasterArray[static_cast<size_t>(column >> 3) * kBlockRows + static_cast<size_t>(row >> 3)] = 1;
        const uint32_t before = cell;
        cell = N > kMaxCellCount - cell ? kMaxCellCount : cell + N;
        if (!FRunning.empty()) AddToRunningSums(column, row, cell - before);
        const size_t bin = static_cast<size_t>(Bin(column, row));
        FNHits[hpFull] += N;
        FAxisHist[hpFull][bin] += N;
        if (InWindow(column, row)) {
            FNHits[hpWind] += N;
            if (FWeight > 0)
                FExpHist[bin] += N;
            else
                FAxisHist[hpWind][bin] += N;
        }
    }
    // Visits every cell with hits of the rectangle, block by block.
    template <class F>
    void ForEachHit(const THistRect& r, F&& f) const;
    void ApplyExponentialWeighting();
    // What a cell gained, added to the running sums that cover it: bit k of a column's (row's) mask says
    // that running sums k are a vertical (horizontal) window over it.
    void AddToRunningSums(int column, int row, uint64_t gain) {
        for (uint32_t m = FColumnMask[static_cast<size_t>(column)]; m; m &= m - 1)
            FRunning[static_cast<size_t>(__builtin_ctz(m))].Sums[static_cast<size_t>(row)] += gain;
        for (uint32_t m = FRowMask[static_cast<size_t>(row)]; m; m &= m - 1)
            FRunning[static_cast<size_t>(__builtin_ctz(m))].Sums[static_cast<size_t>(column)] += gain;
    }
    void SetRunningMask(size_t k, bool on);
    // The first column (vertical) or row (horizontal) of the window holding hits in the highest or the
    // lowest occupied bin; -1 when there is none.
    int PositionInWindow(THistKind AKind, bool highest);

    static constexpr int kBlockColumns = 501, kBlockRows = 128;
    std::vector<double> FExpHist;
    int FWeight = 0;
    bool FDB_Source = false;
    // 16 MB, whose rows lie 16 KB apart: the points of a noisy record touch pages of their own, fewer in
    // large pages.
    std::vector<uint32_t, TLargePageAllocator<uint32_t>> FHistArray;
    std::vector<uint8_t> FMasterArray;
    // The columns of the points of the last waveform (-1: off the screen), kept while the time axis
    // stays the same, so that a waveform costs no division per point.
    std::vector<int32_t> FColumnOfPoint;
    std::array<double, 4> FColumnKey{};
    // The row of each point of the waveform being added (0: it counts nothing).
    std::vector<int32_t> FRowOfPoint;
    // The values of the record AddNewSignal feeds, as the signal shows them.
    std::vector<double> FShownValues;

    struct TRunningSums {
        bool Vertical = false;
        int From = 0, To = 0;
        uint64_t LastUse = 0;
        std::vector<uint64_t> Sums;
    };
    // The windows the analyses of the last acquisitions asked for; the least recently used goes first.
    static constexpr size_t kMaxRunningSums = 32;  // one bit each in the masks
    std::vector<TRunningSums> FRunning;
    std::vector<uint32_t> FColumnMask, FRowMask;
    uint64_t FRunningClock = 0;
};

class T_XY_Hist : public TFullHist {
public:
    // The weighted mean column and row of the hits in the region; MidY is -1 when it holds none.
    uint64_t CountMiddleRectValue_Quants(THistRect Region, double& MidX, double& MidY);
    uint64_t CountMiddleRectValue_Abs(THistRect Region, double& AbsX, double& AbsY);
};

// The rectangle put in order and clamped as a histogram window: columns 0..4000, rows 1..1023.
THistRect NormalizeHistRect(THistRect r);

}  // namespace zs
