#pragma once
// The layer that shows one signal (a channel, a function, a memory, the database or the XY pair). It
// turns points (time and value) into pixels, keeps per point where it was drawn so that the next
// acquisition moves points instead of redrawing, and combines an ink (how hit pixels look over time)
// with a plotter (dots, or dots joined by vectors). On a YT screen it also draws the zero-level label in
// the left margin and the trigger-level label in the right margin. Each pixel keeps the count of the live
// points on it and the ink's word side by side (SignalPixel.h).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/DisplayTypes.h"
#include "display/Inks.h"
#include "display/Plotters.h"
#include "display/ScreenLayer.h"
#include "display/SignalPixel.h"
#include "signal/SignalLayer.h"

namespace zs {

class TInk;
class TArtfulInk;
class TPersistInk;
class TGradientInk;
class TPlotter;
class TVectoredPlotter;

class TTotalSignalLayer : public TScreenLayer, public ISignalLayer {
public:
    // A row argument of PaintZero / PaintTrigLevel that keeps the present row.
    static constexpr int kKeepRow = -555555;

    TTotalSignalLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerNumber, bool aXY);
    ~TTotalSignalLayer() override;

    TTotalSignalLayer* AsSignalLayer() override { return this; }

    // --- Kinds ---
    void ChangeKindOfSignalLayer(TPlotterKind aPlotter, double aPersistTime, TInkKind aInk, double aRefreshTime);
    TInkKind GetInkKind() const { return FInkKind; }
    TPlotterKind GetPlotterKind() const { return FPlotterKind; }
    void SetPersistanceTime(double Time);
    void SetRefreshTime(double Time);
    uint32_t GetZoneColors(int zone) const;
    void SetZoneColors(int zone, uint32_t c);
    uint32_t GetMaxZoneDensity(int zone) const;
    TInk* Ink() const { return FInk.get(); }
    TVectoredPlotter* VectorPlotter() const { return FVector; }
    TPersistInk* PersistInk() const;
    TGradientInk* GradientInk() const;

    // --- Layer slots ---
    void RepaintPoints() override;
    TZoomZoneWitnNone DetectZoomZone() const override { return FZoomZoneOfLayer; }
    void SetLayerColorAndOpacity(uint32_t aColorAndOpacity) override;
    uint32_t GetColorOfPoint(int ImageIndex, int x, int y) const override { return ColourAt(ImageIndex, x, y); }
    // The count of live points on the pixel (with the held flag), without the vector flag.
    uint32_t Word(int index) const override { return TScreenLayer::Word(index) & ~signal_pixel::kVector; }
    // The same without the virtual call (the screen's composition).
    uint32_t ColourAt(int ImageIndex, int x, int y) const {
        if (x > 0 && x < FXLast) {
            const uint32_t w = Live(ImageIndex);
            if (signal_pixel::IsLive(w)) return FSignalPointsColorAndOpacity;
            if (w & signal_pixel::kVector) return FColorAndOpacity;
            if (FPersistMode)
                return static_cast<const TPersistInk*>(FArtful)->TPersistInk::GetArtfulIncColorOfPoint(ImageIndex);
            if (FGradientMode)
                return static_cast<const TGradientInk*>(FArtful)->TGradientInk::GetArtfulIncColorOfPoint(ImageIndex);
            return 0;
        }
        return MarginColourAt(x, y);
    }
    // RefreshPixel with the layer's colour at the pixel given to the screen, so that it need not ask.
    [[gnu::always_inline]] void RefreshOwnPixel(int ImageIndex, int x, int y) {
        if (FRegistered)
            FSignalScreen->LayerPixelChangedTo(FLayerRank, ImageIndex, x, y,
                                               [this, ImageIndex, x, y] { return ColourAt(ImageIndex, x, y); });
    }
    // Asks for the words ColourAt reads at a pixel, ahead of it. (Always inline: a call to a function
    // that only prefetches is dropped as one without effect.)
    [[gnu::always_inline]] void PrefetchColourAt(int ImageIndex, int x) const {
        if (x <= 0 || x >= FXLast) return;
        __builtin_prefetch(&Live(ImageIndex));
    }
    void ClearMe() override;
    bool ExistPointInRegion(int xl, int xr, int yt, int yb) const override;

    // --- Painting a YT signal (the ISignalLayer order of arguments) ---
    // reserved: non-zero for random equivalent-time sampling.
    void NewBeginSignalPainting(int points, bool isChannel, double horZoomFactor, int reserved, double leftTime,
                                double timePerDiv, double triggerLabelVolt, double voltPerDiv, double position,
                                double zeroValue) override;
    void FillAbscissDensityArray(int source) override;
    void BeginUpdate() override { TScreenLayer::BeginUpdate(); }
    void NewAddPoint_Or_NaN_OfSignal(int pointIndex, double value, double time) override;
    void NewAddPoints(int from, int to, const double* values, double spacing, double first) override;
    void FinishOfSignal(int extreme) override;
    void EndUpdate() override { TScreenLayer::EndUpdate(); }
    void FadeLiveGraph() override;
    // Between the partial passes of one random equivalent-time acquisition.
    void ContinueNewPartOfRandomSignal() override;
    void Add_DB_Point(double Time, int Xi, double Voltage, int Krat);

    // --- XY ---
    void BeginXY_SignalPainting(int aSignalLength, double aMidY_Value, double aVertPosition, double aVolt_YDiv,
                                int aXAsisSignalLength, double aXAsisMidY_Value, double aXAsisVertPosition,
                                double aXAsisVolt_YDiv);
    void FillOne_XY_AbscissDensityArray();
    void Add_XY_PointOfSignal(int Abscissa, double Value, int aXAxisAbscissa, double aXAxisValue);

    // --- Queries ---
    void GetScreenCoordinatesOfSignalPoint(int Abscissa, int& x, int& y) const;
    int GetArrayOfPoints(int PointIndex) const { return FArrayOfPoints.at(static_cast<size_t>(PointIndex)); }
    const int32_t* PointRows() const { return FArrayOfPoints.data(); }
    const int32_t* PointColumns() const { return FAbscissOfLastSignalPoints.data(); }
    int GetTrigY() const { return FTrigY; }
    int GetZeroY() const { return FZeroY2; }
    bool IsThereTriggerImage(int x, int y) const;
    bool IsThereZeroImage(int x, int y) const;
    bool ZeroSelected() const { return FZeroSelect; }
    bool TrigSelected() const { return FTrigSelect; }
    bool Point3x3() const { return FPoint3x3; }
    uint32_t SignalPointsColor() const { return FSignalPointsColorAndOpacity; }
    double K_Volt() const { return FK_Volt; }
    double VoltOfZeroPosition() const { return FVoltOfZeroPosition; }

    // --- Mouse and labels ---
    void CopyLayerToDublBMP(std::vector<uint8_t>& aBMP, int bmpWidth, bool WithNulLabel) const;
    void MoveTriggerLabel(int y);
    bool NearyZeroLabel(int Radius, int X, int Y) const;
    bool NearyTriggerLabel(int Radius, int X, int Y) const;
    void PaintZero(bool Select, int YZero);
    void PaintTrigLevel(bool Select, int YTrig);

    // Ages a persistence ink by one tick; while a signal is dragged only its stamps are kept in range.
    void SostaritjTochki(bool ClearAll);
    // The same tick in parts of about `budget` pixels, each call going on where the previous one
    // stopped; true once the tick has aged every pixel (at once without a persistence ink).
    bool AgeSome(size_t budget);

    // Releases held back inside the screen's bracket (see ReleasePixel): the screen finishes them at
    // the bracket's end; every operation that reads or changes more than one point finishes them first.
    void FinishHeldReleases();
    void ScreenToFinishOnGone() { FQueuedOn = nullptr; }
    // When off, every release is finished at once (the plain path the held one must draw like).
    static inline bool HoldReleases = true;
    void UpdateDatabase() {}

    int SignalOfLayer() const { return FSignalOfLayer; }
    void SetSignalOfLayer(int sn);
    TZoomZoneWitnNone ZoomZoneOfLayer() const { return FZoomZoneOfLayer; }
    void SetZoomZoneOfLayer(TZoomZoneWitnNone z) { FZoomZoneOfLayer = z; }
    bool EnPoint3x3() const { return FEnPoint3x3; }
    void SetEnPoint3x3(bool v) { FEnPoint3x3 = v; }
    void SuppressZeroLabel(bool v) { FWithoutZeroLabel = v; }
    bool DBLayer() const { return FDB_Layer; }
    void SetDBLayer(bool v) { FDB_Layer = v; }
    int SignalLength() const { return FSignalLength; }
    // The layer column of a time and the layer row of a voltage on this layer's axes (the markers use them).
    double Time_to_LyrX(double Time) const;
    double Voltage_to_LyrY(double Voltage) const;

protected:
    bool NearLeftMargin(int Radius, int X, int Y) const override { return NearyZeroLabel(Radius, X, Y); }
    bool NearRightMargin(int Radius, int X, int Y) const override { return NearyTriggerLabel(Radius, X, Y); }
    bool NearExtra(int Index) const override;

private:
    // The labels in the margins (x < 0, x > XLast); 0 in the first and the last column.
    uint32_t MarginColourAt(int x, int y) const;
    // Moves one point's pixels; counts in the words; only pixels inside the border count.
    [[gnu::always_inline]] void MovePoint(int oldX, int oldY, int newX, int newY, bool is3x3);
    void MoveBigPoint(int oldX, int oldY, bool oldIn, int newX, int newY, bool newIn);
    // The words of a point's last pixel are asked for this many points before the point moves: by then
    // the previous acquisition has pushed them out of the cache, and the loads overlap with the moves.
    static constexpr int kPrefetchAhead = 24;
    int FLastPointIndex = 0;
    [[gnu::always_inline]] void PrefetchPixel(int pointIndex) const;
    // Asks for the words of a pixel inside the border (nothing for one outside).
    [[gnu::always_inline]] void PrefetchCell(int x, int y) const;
    // The pixel of a point (column, and row 0 for a gap).
    void PointPixel(double value, double time, int& col, int& row) const;
    // One point, its index checked and the ink made.
    void AddPoint(int pointIndex, double value, double time);
    // The point's new pixel; the point moves there. Any: the layer may draw big dots, grade colours or
    // join the points (else it does none of these).
    template <bool Any>
    void MoveTo(int pointIndex, int col, int row);
    template <bool Any>
    void Run(int from, int to, const double* values, double spacing, double first);
    [[gnu::always_inline]] void ReleasePixel(int x, int y);
    [[gnu::always_inline]] void TakePixel(int x, int y);
    // The pixel's last live point has left it; its first has come.
    void LastPointLeft(int idx, int x, int y);
    [[gnu::always_inline]] void FadeWithPersistence(int idx, int x, int y);
    // A pixel inside the border changed: told to the screen at once, or with the others of a stretch of
    // work that collects them (told together when it ends, or every kChangedBatch of them).
    void Changed(int idx, int x, int y) {
        if (!FCollecting) {
            RefreshOwnPixel(idx, x, y);
            return;
        }
        FChanged[FChangedCount++] = static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y);
        if (FChangedCount == kChangedBatch) FlushChanged();
    }
    void FlushChanged();
    class TCollectChanges;
    void FirstPointCame(int idx, int x, int y);
    uint32_t& Live(int idx) { return FExistPoints[static_cast<size_t>(idx) * signal_pixel::kWords]; }
    const uint32_t& Live(int idx) const { return FExistPoints[static_cast<size_t>(idx) * signal_pixel::kWords]; }
    // What a release does once the pixel has no live point left.
    [[gnu::always_inline]] void PixelReleased(int idx, int x, int y);
    void PaintLabelImage(std::vector<uint8_t>& img, int cols, int row, bool select, const std::vector<uint8_t>& glyphs);
    void UpdateLiveColor();
    void RefreshMargin(bool left);
    int ZeroLabelRow() const;
    int TrigLabelRow() const;
    void ClearPointArrays();
    void RememberHighWater(int PointIndex) {
        if (PointIndex > FHighWater) FHighWater = PointIndex;
    }

    TPlotterKind FPlotterKind = tpkNone;
    TInkKind FInkKind = tikNone;
    bool FVectoredMode = false;
    bool FPersistMode = false;
    bool FGradientMode = false;
    bool FArtfulMode = false;
    bool FPointArtfulMode = false;
    int FSignalOfLayer = 0;
    TZoomZoneWitnNone FZoomZoneOfLayer = tzzNone;
    std::vector<uint8_t> FTriggerImg;  // 15 columns x height, column-major
    std::vector<uint8_t> FZeroImg;     // 21 columns x height
    int FZeroY2 = -1;
    int FTrigY = -1;
    double FTimeLeft_Epsilon = 0;
    double FTimeRight = 0;
    double FPixelFreq = 0;
    double FTimeByDiv = 0;
    int FSignalLength = 0;
    double FVoltOfZeroPosition = 0;
    double FVerticalPos = 0;
    double FK_Volt = 0;
    std::vector<int32_t> FArrayOfPoints;
    int FXAxisXYModeSignalLength = 0;
    double FXAxisXYModeMiddleVolt = 0;
    double FXAxisXYModeVerticalPos = 0;
    double FXAxisXYModeK_Volt = 0;
    std::vector<int32_t> FXAxisXYModeArrayOfPoints;
    double FXAxisXYMode_Y_MidSignal = 0;
    bool FZeroSelect = false;
    bool FTrigSelect = false;
    uint32_t FSignalPointsColorAndOpacity = 0;
    bool FDB_Layer = false;
    bool FPoint3x3 = false;
    bool FPaintedPoint3x3 = false;
    bool FEnPoint3x3 = false;
    bool FWithoutZeroLabel = false;
    bool FRandom = false;
    std::unique_ptr<TPlotter> FPlotter;
    std::unique_ptr<TInk> FInk;
    // The same objects by their kind (or null), for the per-pixel paths.
    TVectoredPlotter* FVector = nullptr;
    TArtfulInk* FArtful = nullptr;
    std::vector<int32_t> FAbscissOfLastSignalPoints;
    // The last column and row inside the border, FXLast - 1 and FYLast - 1.
    const double FColHigh, FRowHigh;
    // Highest point index drawn since the last clear, so that clearing walks only what was used.
    int FHighWater = -1;
    // A pixel whose last live point moved away inside the screen's bracket stays live for a while
    // (its word keeps the count 1 with this flag): the next points of the same pass often land on it
    // again, and then it simply stays lit; it costs nothing where it would have faded and been
    // recomposed, then taken and recomposed again. The held pixels wait in a short ring and are
    // finished, in order, when the ring is full, at the bracket's end and before any operation that
    // looks at more than one point.
    static constexpr int kHeldRing = 64;
    std::array<int32_t, kHeldRing> FHeld{};
    int FHeldHead = 0, FHeldCount = 0;
    TSignalScreen* FQueuedOn = nullptr;
    static constexpr size_t kChangedBatch = 256;
    std::array<uint32_t, kChangedBatch> FChanged{};
    size_t FChangedCount = 0;
    bool FCollecting = false;
    // What the labels show, so that a pass that changes nothing leaves the margins alone.
    int FPaintedZeroRow = -1, FPaintedTrigRow = -1;
    bool FPaintedZeroSelect = false, FPaintedTrigSelect = false;
};

}  // namespace zs
