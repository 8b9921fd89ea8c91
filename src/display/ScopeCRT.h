#pragma once
// The screen panel: up to four signal screens arranged by the display format (YT screens, an XY screen,
// main and zoom screens, one or two columns) and the two record bars under them. It owns the screens and
// is the only creator and destroyer of screen layers: every other part asks it for the layer it needs,
// which it creates on demand on the right screen with the right rank, size and colour, re-creates when
// the source moved to another screen, and frees when asked. Its painting services and the persistence
// clock tick are here too.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/DisplayTypes.h"
#include "display/GraticLayer.h"
#include "display/HistLayer.h"
#include "display/LabelOfSignalLayer.h"
#include "display/MagnifierLayer.h"
#include "display/RecordBar.h"
#include "display/SignalScreen.h"
#include "display/TotalSignalLayer.h"
#include "display/ZoomFrameLayer.h"

namespace zs {

struct TDisplayTier;
struct TDisplayEnv;

struct TScreenBounds {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TScreenBounds&) const = default;
};

struct TRecordBarPlacement {
    int Left = 0, Top = 0, Width = 0, Height = 11;
    bool Visible = false;
};

// One layer of the family kept beside the panel, with what makes it valid: the screen it was made for and
// the signal layer it belongs to.
struct TFamilySlot {
    std::unique_ptr<TScreenLayer> Layer;
    int Screen = 0;
    TScreenLayer* Parent = nullptr;
    bool Second = false;  // zoom copies: made for the second zone of a zoom screen
};

// Rank of a source's signal layer (Ch1..M4 18-29, XY 18, DB 30, Hist 16, others 48) and of its label layer.
int SignalLayerRank(int source);
int LabelLayerRank(int source);

class TScopeCRT {
public:
    explicit TScopeCRT(TDisplayTier& st);
    ~TScopeCRT();
    TScopeCRT(const TScopeCRT&) = delete;
    TScopeCRT& operator=(const TScopeCRT&) = delete;

    // --- Placement and formats ---
    void SetSizeAndPosition(int aLeft, int aTop, int awidth, int aheight);
    void SetScreenFormat(int aScreenFormat);
    int MasterScreenFormat() const { return FMasterScreenFormat; }
    void SetScreenFormatForAutoMode(int f);
    int ScreenFormatForAutoMode() const { return FScreenFormatForAutoMd; }
    void SetZoomScreenFormat(int f);
    int ZoomScreenFormat() const { return FZoomScreenFormat; }
    void SetTwoColumnsMayBe(bool v);
    bool TwoColumnsMayBe() const { return FTwoColumnsMayBe; }
    // The format in force: the zoom format, else the master, else (Auto) the auto-mode format.
    int ActualFormat() const;
    void SetScreenGratic(int ScreenN, TGraticule aGratic);
    void SetGraticOrCRT_Color(bool aCRT, uint32_t aColor);
    void SetExtraLayer(int aExtraLayer);
    void ApplyScreenElementColor(int item);

    int GetNumberOfSignalScreens() const { return FNumberOfSignalScreens; }
    int GetNumberOf_YT_Screens() const { return FNumberOf_YT_Screens; }
    int IndexOfXYScreen() const { return FIndexOfXY_Screen; }
    bool IsZoomScreensEnable() const;
    bool IsZoomModeWithMainScreen() const;
    int GetScrForZoom(int Zoom) const;
    int GetLayerNumberForZoomSignal(int source, bool SecondZoom) const;
    // Zone z is the second of two zones sharing its zoom screen (its layers take the second ranks).
    bool IsZoneSecondOnItsScreen(int zone) const;

    // Screens 1..4 (null when absent).
    TSignalScreen* Screen(int n) const;
    TScreenBounds ScreenBounds(int n) const;
    TRecordBarPlacement RecordBar(int i) const { return FRecordBars.at(static_cast<size_t>(i)); }
    // The two record bars (0 under the first column, 1 under the second), sized by the layout.
    TMyMemoBar& MemoBar(int i) { return FMemoBars.at(static_cast<size_t>(i)); }
    TScreenBounds Bounds() const { return FBounds; }
    uint32_t GraticColor() const { return FGraticColor; }
    TGraticLayer* GraticLayer(int n) const { return FGraticLayers.at(static_cast<size_t>(n - 1)).get(); }

    // --- Sources on screens ---
    void SetDisplayScreenForSignal(int sn, int DisplayNum);
    int GetScreenDest(int sn) const { return FScreenDest.at(static_cast<size_t>(sn)); }
    TSignalScreen* GetSignalScreenForSignal(int sn) const;

    // --- Signal layers ---
    TTotalSignalLayer* GetSignalLayer(int sn, TPlotterKind aPlotter, TInkKind aInk);
    TTotalSignalLayer* GetZoomSignalLayer(int sn, int Zoom, TPlotterKind aPlotter, TInkKind aInk);
    TTotalSignalLayer* Get_XY_SignalLayer(TInkKind aInk);
    TTotalSignalLayer* GetOverlayLayerOnScr(int Scr, TPlotterKind aPlotter, TInkKind aInk);
    // The existing layers (null when absent), without creating any.
    TTotalSignalLayer* GetLayerOfSignal(int sn) const;
    TTotalSignalLayer* ZoomLayerOf(int sn, int Zoom) const;
    TTotalSignalLayer* OverlayLayerOf(int Scr) const;
    bool IsLayerOfSignalIsExist(int sn) const { return GetLayerOfSignal(sn) != nullptr; }
    bool IsLayerOfLabelIsExist(int sn) const;
    bool IsTheSignalOnTheScreen(int sn, int Scr) const;
    bool IsTheZoomZoneSignalOnTheZoomScreen(int sn, int Zoom, int ZoomScr) const;
    void DestroySignalLayer(int sn);
    void DestroyZoomSignalLayer(int sn, int Zoom);
    void Destroy_XY_SignalLayer();
    void DestroyZoneLayers(int Z);
    void DestroyZone2Layers() { DestroyZoneLayers(2); }
    void DestroyOverlayLayerOnScr(int Scr);
    // Ch1..M4: the signal layer and its four zoom copies; XY: the XY layer; Hist: the histogram layer.
    void DestroyLayersOfSource(int sn);

    void SetPersistanceTime(int source, double Time);
    void SetRefreshTime(int source, double Time);
    void SetGrayScaling(int source, bool aGrayScaling);
    void SetColorGradeZoneColor(int nz, uint32_t Color);
    double PersistTime(int source) const { return FPersistTime.at(static_cast<size_t>(source)); }
    double RefreshTime(int source) const { return FRefreshTime.at(static_cast<size_t>(source)); }
    bool GrayScaling(int source) const { return FGrayScalins.at(static_cast<size_t>(source)); }
    uint32_t ColorGradeColor(int nz) const { return FColorGradeColor.at(static_cast<size_t>(nz - 1)); }
    void SetZoneColorsOfLayer(TTotalSignalLayer* layer, int source);
    void RepaintSignal(int sn);
    // Frees every screen with all its layers and builds the screens again, empty.
    void ClearScreens();

    // --- Other layers ---
    TLabelOfSignalLayer* GetLabelLayer(int sn);
    void DestroyLabelLayer(int sn);
    THistLayer* GetHistLayer();
    bool HistLayerExists() const { return FHist.Layer != nullptr; }
    void DestroyHistLayer();
    TMagnifierLayer* GetMagnifierLayer(TSignalScreen* Scr);
    void DestroyFrameLayer(bool WithResetZoomFrameVar);
    bool FrameLayerExist() const { return FMagnifier.Layer != nullptr; }
    TZoomFrameLayer* GetZoomFrameLayer(int Z);
    void DestroyZoomFrameLayer(int Z);

    // The slots of the marker-type, annotation and mask layers, whose kinds belong to their own units:
    // they ask here for a layer of a slot, with the source whose layer it belongs to and a maker.
    using TLayerMaker = std::function<std::unique_ptr<TScreenLayer>(TDisplayEnv* env, int width, int height, bool xy)>;
    TScreenLayer* GetMarkerSlotLayer(int NmMrk, int Source, const TLayerMaker& make);
    TScreenLayer* GetAnnotationSlotLayer(int NmAnns, int Source, const TLayerMaker& make);
    TScreenLayer* GetMaskSlotLayer(int Source, const TLayerMaker& make);
    // The mask test's violation points and the mask editor's polygons, beside the mask layer.
    TScreenLayer* GetMaskErrorSlotLayer(int Source, const TLayerMaker& make);
    TScreenLayer* GetMaskEditSlotLayer(int Source, const TLayerMaker& make);
    TScreenLayer* MaskSlotLayer() const { return FMask.Layer.get(); }
    TScreenLayer* MaskErrorSlotLayer() const { return FMaskError.Layer.get(); }
    TScreenLayer* MaskEditSlotLayer() const { return FMaskEdit.Layer.get(); }
    void DestroyMaskErrorLayer();
    void DestroyMaskEditLayer();
    void DestroyMarkerLayer(int NmMrk);
    void DestroyAnnotationLayer(int NmAnns);
    void DestroyMaskLayer();
    TScreenLayer* MarkerLayer(int NmMrk) const;
    // A marker's layer on a zoom zone (its parent the zone's copy of MainSource, on that zone's screen) and
    // on the XY screen (its parent the XY layer), coloured as their source. The maker gets the rank the layer must
    // take.
    using TRankedLayerMaker =
        std::function<std::unique_ptr<TScreenLayer>(TDisplayEnv* env, int width, int height, bool xy, int rank)>;
    TScreenLayer* GetZZoneMarkerSlotLayer(int NmMrk, int ZZone, int MainSource, const TRankedLayerMaker& make);
    TScreenLayer* GetXYMarkerSlotLayer(int NmMrk, int Source, const TRankedLayerMaker& make);
    void DestroyZZoneMarkerLayer(int NmMrk, int ZZone);
    void DestroyMarkerLayer_XY(int NmMrk);
    TScreenLayer* ZZoneMarkerLayer(int NmMrk, int ZZone) const;
    TScreenLayer* XYMarkerLayer(int NmMrk) const;
    // The zone 1..4 whose marker slot NmMrk holds this layer; 0 none.
    int ZoneOfMarkerLayer(const TScreenLayer* layer, int NmMrk) const;

    // --- Painting services ---
    // A batch of layer changes: the screens that exist at the outermost Begin collect what is painted
    // and show it once at the outermost End. Pairs nest. A screen made inside the batch paints at once;
    // a screen freed inside it is dropped from the batch, so no screen gets an End without its Begin.
    void BeginUpdate();
    void EndUpdate();
    void FinishAllSignalLayers();
    void UpdateAllSignalScreens();
    void CheckMousedSignalOnScreens();
    // Before the window paints: the screens' pixels that wait to be composed, in parts of about 4096 with
    // `between` after each part, so that the remote clients are served while a paint after many
    // acquisitions composes them. What is left after many parts the paint composes itself.
    void ComposePendingInParts(const std::function<void()>& between);
    // The persistence tick: the clock moves and every persistence ink ages one step as due. A layer at a
    // time, each in its own update bracket: `between` runs after each layer that aged, so that the
    // remote clients are served while a tick of many lit layers goes on (it may change the layers).
    void OtrabotatjPreryvaniePoTajmeru(const std::function<void()>& between = nullptr);

    // The GUI builds its windows for the screens whenever they were rebuilt.
    std::function<void()> OnScreensRebuilt;

private:
    struct TFormatInfo {
        int Screens;
        std::array<int, 4> Eighths;
        int XY;  // screen number of the XY screen, 0 for none
    };
    static TFormatInfo FormatInfo(int f);
    void ComputeLayout();
    void RebuildScreens();
    void ApplyFormat();
    // One of the three formats changes: the acquisition stops and the layout follows.
    void ChangeFormat(int& format, int f);
    void FreeScreen(int i);
    void FreeLayersOnScreen(TSignalScreen* s);
    template <class T>
    void Free(std::unique_ptr<T>& p, bool clear = true);
    void Free(TFamilySlot& slot, bool clear = true) {
        Free(slot.Layer, clear);
        slot.Screen = 0;
        slot.Parent = nullptr;
    }
    template <class T>
    T* MakeOn(int screen, std::unique_ptr<T>& holder, const std::string& name, int rank, bool fullWidth);
    // The slot's signal layer, changed to the plotter and ink asked for with the source's times and zone colours.
    TTotalSignalLayer* LayerOfKind(TFamilySlot& slot, int sn, TPlotterKind aPlotter, TInkKind aInk);
    TScreenLayer* GetSlotLayer(TFamilySlot& slot, int Source, int rank, const TLayerMaker& make, uint32_t colour);
    void ForEachSignalLayer(const std::function<void(TTotalSignalLayer&)>& f);
    void ForEachScreen(const std::function<void(TSignalScreen&)>& f);
    // The source's signal layer and its four zoom copies (each possibly null).
    void ForSourceLayers(int source, const std::function<void(TTotalSignalLayer*)>& f);
    std::string SourceName(int sn) const;
    uint32_t ElementColor(int element) const;
    uint32_t SourceColorOpaque(int sn, bool dimmed) const;
    int ZoneCount() const;
    bool ZoomSeparate() const;

    TDisplayTier& FState;
    TDisplayEnv& FEnv;
    bool FSized = false;
    TScreenBounds FBounds;
    int FNumberOfSignalScreens = 0;
    int FNumberOf_YT_Screens = 0;
    int FClientCRT_Width = 0;
    int FClientCRT_Height = 0;
    int FZoomScreenFormat = sfzOff;
    int FMasterScreenFormat = sfYT;
    int FScreenFormatForAutoMd = sfYT;
    bool FTwoColumnsMayBe = false;
    std::array<TScreenBounds, 4> FScreenRects{};
    std::array<TRecordBarPlacement, 2> FRecordBars{};
    std::array<TMyMemoBar, 2> FMemoBars;
    std::array<TGraticule, 4> FSignalScreensGratic{tgFull, tgFull, tgFull, tgFull};
    std::array<std::unique_ptr<TSignalScreen>, 4> FSignalScreens;
    // The update batch: its depth and the screens that got its Begin.
    int FUpdateDepth = 0;
    std::array<TSignalScreen*, 4> FUpdatingScreens{};
    int FIndexOfXY_Screen = 0;
    std::array<std::unique_ptr<TGraticLayer>, 4> FGraticLayers;
    std::array<uint8_t, 15> FScreenDest{};
    uint32_t FGraticColor = 0;
    uint32_t FBackground = 0;
    std::array<bool, 14> FGrayScalins{};
    std::array<uint32_t, 5> FColorGradeColor{};
    std::array<double, 14> FPersistTime{};
    std::array<double, 14> FRefreshTime{};

    // Layer tables.
    std::array<TFamilySlot, 14> FSignalLayers;               // by source (XY included)
    std::array<std::array<TFamilySlot, 12>, 4> FZoomLayers;  // by zone, then source
    std::array<TFamilySlot, 15> FLabelLayers;
    std::array<TFamilySlot, 2> FMarkerLayers;
    std::array<std::array<TFamilySlot, 2>, 4> FZZoneMarkerLayers;  // by zone, then marker
    std::array<TFamilySlot, 2> FXYMarkerLayers;
    std::array<TFamilySlot, 2> FAnnotationLayers;
    TFamilySlot FHist, FMask, FMagnifier;
    TFamilySlot FMaskError, FMaskEdit;
    std::array<TFamilySlot, 4> FZoomFrames;
    std::array<TFamilySlot, 4> FOverlays;
};

// Screen pixels kept for the panel when the measurement area is sized: 2 x screens + 80, 79 without one.
int MinScopeCrtHeight(const TScopeCRT* panel);

}  // namespace zs
