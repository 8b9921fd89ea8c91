#pragma once
// The remaining marker-type layers: the guide lines of measurements, spectra, eye diagrams and TDR, the
// regions of the current mask, its violation points and the polygons of a mask being edited. Positions
// come in screen quanta (columns 0..4000 across, rows 0..1024 from the bottom); every paint compares with
// what is drawn and touches only the lines that moved.
#include <array>
#include <cstdint>
#include <vector>

#include "display/MarkerLayers.h"

namespace zs {

enum TNearlyMeasLine : uint8_t { nlLeft, nlRight, nlTop, nlBot, nlUp, nlMid, nlLow, nlNone };

class T_Meas_ParamLayer : public TMarkerLayer {
public:
    T_Meas_ParamLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                      TMarkerLayerServices* services = nullptr);
    // Margins as column quanta; Top, Bot and the three thresholds as row quanta.
    void PaintMeas_Params(double Left, double Top, double Right, double Bot, double Up, double Mid, double Low);
    void SetMouseDownPos(int x0, int y0) override;
    void MouseMovedNonSignalLayer(int X, int Y) override;
    TNearlyMeasLine NearlyMeasLine() const { return FNearlyMeasLine; }
    int ThrUp() const { return FThrUp; }
    int ThrMid() const { return FThrMid; }
    int ThrLow() const { return FThrLow; }

private:
    int FThrUp = 0, FThrMid = 0, FThrLow = 0;
    TNearlyMeasLine FNearlyMeasLine = nlNone;
};

enum TFFT_MarkerType : uint8_t { fmtNone, fmtLevel, fmtMargins };
enum TFftNearlyLine : uint8_t { fnlTop, fnlLeft, fnlRight };

class T_FFT_Meas_ParamLayer : public TMarkerLayer {
public:
    T_FFT_Meas_ParamLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                          TMarkerLayerServices* services = nullptr);
    // A level (Lvl row quanta, Left = Right = -1) or a band (Lvl = -1, Left and Right column quanta).
    void PaintMeas_Params(double Lvl, double Left, double Right);
    void SetMouseDownPos(int x0, int y0) override;
    void MouseMovedNonSignalLayer(int X, int Y) override;
    TFFT_MarkerType MarkerType() const { return FFFT_MarkerType; }
    TFftNearlyLine NearlyLine() const { return FNearlyLine; }

private:
    void Lines(uint32_t word);
    TFFT_MarkerType FFFT_MarkerType = fmtNone;
    TFftNearlyLine FNearlyLine = fnlTop;
};

// The eye box as the eye unit hands it over, in quanta.
struct TEyeBoxOnScreen {
    bool PAM4 = false;
    double Left = 0, Right = 0, Top_Lvl3 = 0, Bot_Lvl0 = 0;
    double LeftBound = 0, RightBound = 0;
    double UpThresh_Lvl1 = 0, LowThresh_Lvl2 = 0;  // thresholds (NRZ, RZ) or the two middle levels (PAM4)
};

class T_Eye_ParamLayer : public TMarkerLayer {
public:
    T_Eye_ParamLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                     TMarkerLayerServices* services = nullptr);
    void PaintEye_Params(const TEyeBoxOnScreen& box);
    bool PAM4() const { return FPAM4; }

private:
    void Levels(uint32_t word);
    void BoundLines(uint32_t word);
    bool FPAM4 = false;
    int FThrUp = 0, FThrLow = 0, FLvl1 = 0, FLvl2 = 0, FBndLeft = 0, FBndRight = 0;
};

enum T_TDR_MarginsType : uint8_t { tmtNone, tmtOn };
enum TTdrNearlyLine : uint8_t { tnlLeft, tnlRight };

class T_TDR_MarginsLayer : public TMarkerLayer {
public:
    T_TDR_MarginsLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                       TMarkerLayerServices* services = nullptr);
    void PaintTDR_Margins(double Left, double Right);
    void SetMouseDownPos(int x0, int y0) override;
    void MouseMovedNonSignalLayer(int X, int Y) override;
    TTdrNearlyLine NearlyLine() const { return FNearlyLine; }

private:
    void Lines(uint32_t word);
    T_TDR_MarginsType FTDR_MarginsType = tmtNone;
    TTdrNearlyLine FNearlyLine = tnlLeft;
};

// What the mask layer samples: the kind of a point of the current mask image (x 0..4000, y 0..32768
// from the bottom) and the centres of its polygons (quanta; (0, 0) for none).
enum TTypeOfPoint : uint8_t { topNone, topMask, topMargins };
class IMaskImage {
public:
    virtual ~IMaskImage() = default;
    virtual TTypeOfPoint GetTypeOfPoint(int x, int y) const = 0;
    virtual void GetCoordinateOfPolygonCenter(int n, double& x, double& y) const = 0;  // n 1..8
};

class TMaskLayer : public TMarkerLayer {
public:
    TMaskLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
               TMarkerLayerServices* services = nullptr);
    // The whole mask image and the polygon numbers; nothing without an image.
    void PaintMaskObject(const IMaskImage* image);
    uint32_t GetColorOfPoint(int ImageIndex, int x, int y) const override;
    void SetLayerColorAndOpacity(uint32_t c) override;
    uint32_t MarginsColor() const { return FColorAndOpacityOfMargins; }
    uint32_t DigitsColor() const { return FColorAndOpacityOfDigits; }

private:
    int FKX4000 = 4000;
    int FKY32768 = 32768;
    uint32_t FColorAndOpacityOfMargins = 0;
    uint32_t FColorAndOpacityOfDigits = 0;
};

class TMaskErrorLayer : public TMarkerLayer {
public:
    TMaskErrorLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                    TMarkerLayerServices* services = nullptr);
    void PaintErrorPoint4000(double x, double y);
};

enum TEditColorsN : uint8_t { tecNonSelect, tecSelectPoly, tecClosedSide, tecVertex, tecSelVertex };

class TMaskEditLayer : public TMarkerLayer {
public:
    static constexpr int kPolygons = 8;
    TMaskEditLayer(TDisplayEnv* env, std::string aName, int Width, int Height, int aLayerRank, bool aXY,
                   TMarkerLayerServices* services = nullptr);
    // Slot 0..7 (outside: a range error); vertices in quanta.
    void ReBulildAndPaintPoly(int Number, int nVert, const double* MX, const double* MY, bool Selected, int SelVertex);
    void ClearAndDestroyPolygon(int Number);
    int CheckMousePosition(int X, int Y, int& Vertex) const;
    uint32_t GetColorOfPoint(int ImageIndex, int x, int y) const override;
    int SelectedPoly() const { return FSelectedPoly; }
    int SelectedVertex() const { return FSelectedVertex; }
    TEditColorsN ColorClass(int x, int y) const { return FSelPoints.at(static_cast<size_t>(PixelIndex(x, y))); }
    int VertexCount(int Number) const { return FPolygons.at(static_cast<size_t>(Number)).N; }

private:
    struct TPoly {
        int N = 0;
        std::vector<int> X, Y;
    };
    void Side(int k, int ax, int ay, int bx, int by, bool paint, TEditColorsN cls);
    void DrawPolygon(int k, bool paint);
    void EditPoint(int k, int x, int y, bool paint, TEditColorsN cls);
    std::array<TPoly, kPolygons> FPolygons;
    int FSelectedPoly = -1;
    int FSelectedVertex = -1;
    std::array<uint32_t, 5> FSelColors{0xFF0000FFu, 0xFFFFFF00u, 0xFF7F7F00u, 0xFFFF0000u, 0xFF00FFFFu};
    std::vector<TEditColorsN> FSelPoints;
};

}  // namespace zs
