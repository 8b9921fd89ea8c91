#pragma once
// The state of the display module, one member of the program state: the environment the screens and
// layers share, the screen panel (once the main window made it), the display settings, the scale
// tracking, and the hooks through which the display reaches the main window and later modules.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/HookList.h"
#include "display/Annotations.h"
#include "display/DisplayEnv.h"
#include "display/DisplayPages.h"
#include "display/ScaleTracking.h"
#include "display/ScreenLabels.h"
#include "display/ZoomZones.h"

namespace zs {

class TScopeCRT;
class TAppleHandler;
class TRadioSwApplHandler;
class TDoubleEditApplHandler;
class TIntEditApplHandler;
class TOnOffAppleHandler;
class TSourceApplHandler;
class TLabelApplHandler;
class TSideCommandAppleHandler;

// The hooks of TDisplayHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_DISPLAY_HOOKS(X)                                                                                  \
    /* --- The main window --- */                                                                            \
    X(MainWindowVisible, bool()) /* (false) */                                                               \
    /* Check marks and access of its menu items: "Toolbar", "Permanent", "MeasArea", "LargeDots", */         \
    /* "Touchscreen", "FixedPosition", "FloatingPosition", "SideMenuLeft", "SideMenuRight", */               \
    /* "SideMenuBoth", "SideMenuNone". */                                                                    \
    X(SetMenuChecked, void(const std::string& item, bool checked))                                           \
    X(SetMenuEnabled, void(const std::string& item, bool enabled))                                           \
    X(FormResize, void())                                                                                    \
    X(SetMeasurementAreaVisible, void(bool visible))                                                         \
    X(SideMenuFormExists, bool(int side)) /* side 0 left, 1 right (false) */                                 \
    X(FreeSideMenuFormOfSide, void(int side))                                                                \
    X(ApplyStoredSideMenus, void())                                                                          \
    X(ReflectTheVisibleSideMenuOntoToolbar, void())                                                          \
    /* The big-value editors: the fixed one of the main window and the floating window. */                   \
    X(HideFixedBigEditor, void())                                                                            \
    X(ShowFixedBigEditor, void(const std::string& label, const std::string& mnemonic))                       \
    X(ShowFloatingBigEditor, void(const std::string& label, int left, int top, const std::string& mnemonic)) \
    X(FreeFloatingBigEditor, void())                                                                         \
    X(SetMainWindowAreasColor, void(uint32_t colour))                                                        \
    X(SetHintStackWidth, void(int width))                                                                    \
    /* --- Later modules --- */                                                                              \
    X(InvalidateDatabase, void()) /* the database view must be redrawn */                                    \
    X(SyncHistScreenWithSource, void()) /* the histogram goes where its source is */                         \
    X(HistogramSource, int()) /* (-1) */                                                                     \
    X(CurrentMaskHasPolygons, bool()) /* (false) */                                                          \
    X(RefreshTopStatusTexts, void())                                                                         \
    X(MarkAllZoneFramesForRepaint, void())                                                                   \
    /* The display switch of function F1..F4 (index 0..3) and memory M1..M4; without them "F%d:On" and */    \
    /* nothing decide. */                                                                                    \
    X(IsFunctionDisplayOn, bool(int index))                                                                  \
    X(IsMemoryDisplayOn, bool(int index))                                                                    \
    /* Marker slot 1 holds the eye parameter layer (recoloured with the eye-marker colour). */               \
    X(IsEyeParamsLayer, bool(TScreenLayer*))                                                                 \
    /* Outside a segmented acquisition, or inside one while a single segment is shown (true). */             \
    X(IsSingleSegmentShown, bool())                                                                          \
    /* The "Labels" window, shown modally over the main window. */                                           \
    X(ShowLabelsWindow, void())
// clang-format on

// Services of the main window and of later modules that the display calls. Each is skipped (or answers
// the neutral value given) while not installed.
struct TDisplayHooks {
    ZS_HOOK_GROUP(ZS_DISPLAY_HOOKS)
};

// The value editor that has the focus, for the big-value editor.
struct TValueEditorInfo {
    std::string ComponentName;
    std::string UniqueName;  // GetUnicalName
    std::string KingSizeLabel;
    std::string FullMnemonic;
    int ScreenLeft = 0, ScreenTop = 0;
};

// The display settings, kept once registered.
struct TDisplaySettings {
    TRadioSwApplHandler* TraceMode = nullptr;
    TSourceApplHandler* TraceSel = nullptr;
    std::array<TRadioSwApplHandler*, 14> Persistence{};
    std::array<TRadioSwApplHandler*, 14> Style{};
    std::array<TDoubleEditApplHandler*, 14> PersistTime{};
    std::array<TDoubleEditApplHandler*, 14> RefreshTime{};
    TSideCommandAppleHandler* ResetAll = nullptr;
    TOnOffAppleHandler* TwoColumns = nullptr;
    TRadioSwApplHandler* Format = nullptr;
    TSourceApplHandler* Wfm = nullptr;
    std::array<TRadioSwApplHandler*, 15> ScrAuto{};
    std::array<TRadioSwApplHandler*, 15> Screen4{};
    std::array<TRadioSwApplHandler*, 15> Screen2{};
    TSourceApplHandler* XAxis = nullptr;
    TSourceApplHandler* YAxis = nullptr;
    TRadioSwApplHandler* Gratic = nullptr;
    TOnOffAppleHandler* Dot3x3 = nullptr;
    TOnOffAppleHandler* Toolbar = nullptr;
    TOnOffAppleHandler* Permanent = nullptr;
    TOnOffAppleHandler* MeasArea = nullptr;
    TRadioSwApplHandler* SideMenu = nullptr;
    TOnOffAppleHandler* TouchScreen = nullptr;
    TOnOffAppleHandler* TouchScrFix = nullptr;
    TRadioSwApplHandler* ColorItem = nullptr;
    TSideCommandAppleHandler* SetOnTop = nullptr;
    TIntEditApplHandler* Transpar = nullptr;
    TSideCommandAppleHandler* DefaultClrCurrent = nullptr;
    TSideCommandAppleHandler* DefaultClrAll = nullptr;
    std::array<TIntEditApplHandler*, 5> GradeClr{};
    std::array<TLabelApplHandler*, 5> Legend{};  // Perc50_100 .. Perc0_6
    TSourceApplHandler* GraySclSrc = nullptr;
    TSideCommandAppleHandler* GradeDefCol = nullptr;
    std::array<TIntEditApplHandler*, 64> TransColor{};
};

struct TDisplayState {
    TDisplayState();
    ~TDisplayState();
    TDisplayState(const TDisplayState&) = delete;
    TDisplayState& operator=(const TDisplayState&) = delete;

    TDisplayEnv Env;
    // The screen panel, from the main window's first sizing (CreateScopeCRT) to its closing, and a
    // number that tells each panel made from the ones before it.
    std::unique_ptr<TScopeCRT> Panel;
    uint64_t PanelSerial = 0;
    // The acquisition's screen-update bracket: its depth, and the panel that got its Begin (0: none),
    // so that a panel made or freed inside the bracket never gets an End without its Begin.
    int ScreenUpdateDepth = 0;
    uint64_t ScreenUpdatePanel = 0;
    TDisplaySettings Settings;
    TZoomUnit Zoom;
    TScreenLabels Labels;
    TAnnotationUnit Annotations;
    TDisplayHooks Hooks;
    // The zoom screen format the zoom zones set (sfzOff = 13 while none).
    int ZoomScreenFormat = 13;
    // True while UpdateDisplaySettingsForModel replays the settings' actions.
    bool Initialising = false;
    // The value editor with the focus, and whether a big-value editor is showing.
    bool ActiveEditorSet = false;
    TValueEditorInfo ActiveEditor;
    bool KingSizeShown = false;
    TZoomDefinedScales ZoomDefinedScales;
    TDisplayPagesState Pages;
};

}  // namespace zs
