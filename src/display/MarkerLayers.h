#pragma once
// The marker-type layers: thin one-colour overlays above the signals, drawn as lines, frames, crosses and
// small labels. The base keeps what it drew (frame columns and rows), so every paint call erases exactly
// the old drawing and returns at once when nothing moved. Some can be dragged; a drag writes the new
// position into the owning setting through the marker services, whose change then repaints the layer.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "display/ScreenLayer.h"

namespace zs {

class TTotalSignalLayer;

// What the marker-type layers read of and write to the modules that own their positions (markers,
// histogram window, measurements, spectrum, TDR). Each is skipped (or neutral) while empty.
struct TMarkerLayerServices {
    // The shared drag flag: the coming settings change is the user's.
    bool DragInProgress = false;
    // Writes a setting from program code ("TDR:Ch1:LeftMargins" = 1200, ...).
    std::function<void(const std::string& mnemonic, double value)> WriteSetting;
    // The drags of the later modules' lines, written into their settings: a marker's position (0..1 of
    // the record, horizontal or vertical), an edge ("Left", "Right", "Top", "Bottom") of the histogram
    // window on its vertical or horizontal axis, and a measurement setting of a source by its name within
    // the source's measurement settings ("Top", "FFTLeft", ...; reading it false when absent).
    std::function<void(int marker, bool vertical, double position)> MoveMarker;
    std::function<void(bool vertical, const std::string& edge, double value)> MoveHistWindowEdge;
    std::function<void(int source, const std::string& name, double value)> WriteMeasSetting;
    std::function<bool(int source, const std::string& name, double& value)> ReadMeasSetting;
    // The zoom zone 1..4 whose marker slot for marker 1 or 2 holds this layer; 0 none.
    std::function<int(const TScreenLayer* layer, int marker)> ZoneOfMarkerLayer;
    // The zone geometry: left edge in divisions, horizontal factor, and per source the vertical factor and
    // position (1, 1, 0 while empty).
    std::function<double(int zone)> ZoneLeftEdge;
    std::function<double(int zone)> ZoneHorFactor;
    std::function<double(int zone, int source)> ZoneVertFactor;
    std::function<double(int zone, int source)> ZoneVertPosition;
    // The marker's source (0).
    std::function<int(int marker)> MarkerSource;
    // The histogram window's axis: true vertical (false).
    std::function<bool()> HistWindowVertical;
    // Measurement margins of the display source: the point index at a column quantum, the counted margins,
    // the crossing nearest a point on the left or right side, and rebuilding the crossing table.
    std::function<int()> MeasDisplaySource;
    std::function<double(int source, int xQuantum)> PointOfSignalAtXQuantum;
    std::function<void(int source, double& left, double& right)> CountedMargins;
    std::function<int(int source, int point, bool left)> FindNearestCrossing;
    std::function<void(int source)> BuildCrossingTable;
    std::function<void(int source)> SetMarginsChanged;
    // The spectrum source's value at a row quantum, and whether its scale is logarithmic.
    std::function<double(int source, int yQuantum)> ValueAtYQuantum;
    std::function<bool(int source)> LogarithmicScale;
    // "TDR:Source" (0).
    std::function<int()> TdrSource;
};

class TMarkerLayer : public TScreenLayer {
public:
    TMarkerLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                 TMarkerLayerServices* services = nullptr);

    void ClearMe() override;
    TZoomZoneWitnNone DetectZoomZone() const override;

    void SetFirstMarker(bool v) { FFirstMarker = v; }
    bool FirstMarker() const { return FFirstMarker; }
    void SetParentSignalLayer(TTotalSignalLayer* v) { FParentSignalLayer = v; }
    TTotalSignalLayer* ParentSignalLayer() const { return FParentSignalLayer; }
    int Xb() const { return Fxb; }
    int Xe() const { return Fxe; }
    int Yv() const { return Fyv; }
    int Yn() const { return Fyn; }

    // Pixels inside 1..XLast-1, 1..YLast-1 only.
    void ErasePoint(int x, int y) { SetPoint(x, y, 0); }
    void PaintPoint(int x, int y) { SetPoint(x, y, 1); }
    void EraseFrameLines();
    void PaintFrameLines();
    void MoveFrame(int xb, int yv, int xe, int yn, bool Force);
    void EraseMarkerLabel(int x, int y);
    void PaintMarkerLabel(int x, int y);

    int ScrAbscissa_To_X4000(int x) const;
    int ScrOrdinata_To_Y(int y) const;

protected:
    // Sets a pixel word (0 erases) and recomposes the pixel; outside the drawable range nothing.
    void SetPoint(int x, int y, uint32_t word);
    void SetPointAnyRow(int x, int y, uint32_t word);
    void FrameLines(uint32_t word);
    void Cross(int cx, int cy, uint32_t word);
    int MarkerNumber() const { return FFirstMarker ? 1 : 2; }
    void Write(const std::string& mnemonic, double value) const;
    void WriteMeas(int source, const std::string& name, double value) const;
    bool ReadMeas(int source, const std::string& name, double& value) const;

    bool FFirstMarker = true;
    int Fxb = 0, Fxe = 0, Fyv = 0, Fyn = 0;
    TTotalSignalLayer* FParentSignalLayer = nullptr;
    TMarkerLayerServices* FServices;
};

class THistWindowLayer : public TMarkerLayer {
public:
    using TMarkerLayer::TMarkerLayer;
    // The window in quanta (columns 0..4000, rows 0..1024).
    void PaintFrame4000(double Left, double Top, double Right, double Bottom);
    void SetMouseDownPos(int x0, int y0) override;
    void MouseMovedNonSignalLayer(int X, int Y) override;
    bool DragsLeft() const { return FDrL; }
    bool DragsRight() const { return FDrR; }
    bool DragsTop() const { return FDrT; }
    bool DragsBottom() const { return FDrB; }

private:
    int FdeltaXL = 0, FdeltaXR = 0, FdeltaYT = 0, FdeltaYB = 0;
    bool FDrL = false, FDrR = false, FDrT = false, FDrB = false;
};

class T_X_MarkerLayer : public TMarkerLayer {
public:
    T_X_MarkerLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                    TMarkerLayerServices* services = nullptr);
    void PaintXMarkerOfTime(double Time);
    void PaintXMarkerInMarkerPos(double X_Pos);
    void MoveXLine(int x);
    void MouseMovedNonSignalLayer(int X, int Y) override;
};

class T_Y_MarkerLayer : public TMarkerLayer {
public:
    T_Y_MarkerLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                    TMarkerLayerServices* services = nullptr);
    void PaintYMarkerOfVoltage(double Volt);
    void MoveYLine(int y);
    void MouseMovedNonSignalLayer(int X, int Y) override;
};

class T_XY_MarkerLayer : public T_X_MarkerLayer {
public:
    using T_X_MarkerLayer::T_X_MarkerLayer;
    void PaintXYMarkerOfTimeAndVoltage(double Voltage, double Time);
    void PaintXYMarker(int NoPoint);
    // The cross and the line at a column and row already converted.
    void PaintXYAt(int x, int y);
};

class T_Krest_MarkerLayer_XY_Scr : public TMarkerLayer {
public:
    using TMarkerLayer::TMarkerLayer;
    void PaintKrest_MarkerLayer_XY_Scr(int X_Pos);
    void PaintKrestAt(int x, int y);
};

// Whether row (or column) i belongs to the line style of marker 1 (solid) or marker 2 (five on, three off).
inline bool MarkerLineLit(bool firstMarker, int i) { return firstMarker || i % 8 > 2; }

}  // namespace zs
