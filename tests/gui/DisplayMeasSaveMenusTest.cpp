// The display, measurement and save/recall side menus in the real main window, opened as a remote client
// opens them and driven with mouse clicks: a click changes the setting, a remote change shows in the open
// menu and rebinds what follows it. And the screen's drags and box zoom, made with mouse events on a real
// screen widget, change offset, trigger point and scales.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "NamedControl.h"
#include "WindowFixture.h"
#include "display/DisplayEnv.h"
#include "display/DisplayState.h"
#include "display/MagnifierLayer.h"
#include "display/SignalScreen.h"
#include "display/TotalSignalLayer.h"
#include "display/ZoomZones.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "gui/analysis/MathSideMenu.h"
#include "gui/analysis/MeasSideMenu.h"
#include "gui/display/DisplaySideMenu.h"
#include "gui/display/ScreenWidget.h"
#include "gui/display/ZoomSideMenuPage.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/signal/SaveRecallSideMenu.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"

namespace zs {
namespace {

using test::Control;

class DisplayMeasSaveMenusTest : public test::WindowFixture {
protected:
    DisplayMeasSaveMenusTest() {
        gui::RegisterDisplaySideMenu();
        gui::RegisterMeasSideMenu();
        gui::RegisterSaveRecallSideMenu();
        window = std::make_unique<gui::TMainWindow>(st);
        ShowWindow();
    }
    ~DisplayMeasSaveMenusTest() override {
        window.reset();
        for (int m : {SMDisp, SMMeas, SMSaRe}) gui::RegisterSideMenuForm(m, nullptr);
    }
    TAppleHandler* Handler(const std::string& path) { return st.Root().FindHandlerOfFullMnemonic(path); }
    template <class T>
    T* Form(const char* menu) {
        Remote(std::string("Gui:SideMenu:Left:Menu ") + menu);
        auto* f = dynamic_cast<T*>(window->SideMenus().Form(somLeft));
        EXPECT_NE(f, nullptr) << menu;
        return f;
    }
    // Shows page n of the form on the left.
    void Page(int n) { Remote("Gui:SideMenu:Left:Page " + std::to_string(n)); }
};

TEST_F(DisplayMeasSaveMenusTest, TheDisplayMenuSetsItsSettingsAndFollowsTheChosenTrace) {
    auto* form = Form<gui::TDispl_SM_Apple>("Displ");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->PageCount(), 2);
    ClickItem(Control<gui::TApplRadioBtnsGridWidget>(form, "rbgTraceMode"), 1);
    EXPECT_EQ(Remote("Displ:TraceMode?"), "DISPL:TRACEMODE PERTRACE");
    ClickItem(Control<gui::TApplRadioBtnsGridWidget>(form, "rbgGratic"), 2);
    EXPECT_EQ(Remote("Displ:Gratic?"), "DISPL:GRATIC AXIS");

    // The trace chosen elsewhere: the per-trace controls and their labels follow it.
    Remote("F2:On ON");
    Remote("Displ:TraceSel F2");
    ASSERT_EQ(Remote("Displ:TraceSel?"), "DISPL:TRACESEL F2");
    auto* ink = Control<gui::TApplRadioBtnsGridWidget>(form, "rbgInkStyle");
    ASSERT_NE(ink, nullptr);
    EXPECT_EQ(ink->Switcher().MyHandler(), Handler("Displ:F2:Persistence"));
    EXPECT_EQ(ink->ApplCompLabel()->Text(), "Persistence of F2");
    EXPECT_EQ(Control<gui::TApplEditorWidget>(form, "edPersistTime")->Switcher().MyHandler(),
              Handler("Displ:F2:PersistTime"));
    EXPECT_EQ(Control<gui::TApplRadioBtnsGridWidget>(form, "rbgChartStyle")->ApplCompLabel()->Text(), "Style of F2");
    ClickItem(ink, 2);
    EXPECT_EQ(Remote("Displ:F2:Persistence?"), "DISPL:F2:PERSISTENCE INFINPERS");
    Remote("Displ:TraceMode AllLocked");
    EXPECT_EQ(ink->ApplCompLabel()->Text(), "Persistence");

    // "Place on Graticule" edits the four-screen assignment only in the four-screen format.
    auto* place = Control<gui::TApplRadioBtnsGridWidget>(form, "rbgPlaceOnGratic");
    st.Display.Settings.Wfm->ChangeValueFromProgram(snCh3);
    QApplication::processEvents();
    EXPECT_EQ(place->Switcher().MyHandler(), Handler("Displ:Screen2:Ch3"));
    Remote("Displ:Format 4YT");
    EXPECT_EQ(place->Switcher().MyHandler(), Handler("Displ:Screen4:Ch3"));
}

TEST_F(DisplayMeasSaveMenusTest, TheDisplayMenusColourButtonsKeepTheOpacityAndThePaletteFollowsTheGradeMode) {
    auto* form = Form<gui::TDispl_SM_Apple>("Displ");
    ASSERT_NE(form, nullptr);
    Page(2);
    unsigned offered = 0;
    form->PickColor = [&](unsigned initial, unsigned& chosen) {
        offered = initial;
        chosen = 0x123456;
        return true;
    };
    auto* element =
        dynamic_cast<TIntEditApplHandler*>(Handler("Displ:TransColor:" + st.Signal.Colors.ScreenElementMnemonic(0)));
    ASSERT_NE(element, nullptr);
    element->ChangeValueFromProgram(int64_t{0x3000FF00});  // opacity 48 %
    Click(Control<gui::TApplePassiveBtnWidget>(form, "ApplePassiveBtn1"));
    EXPECT_EQ(offered, 0x00FF00u);
    EXPECT_EQ(element->GetValueForProgram(), 0x30123456);
    Remote("*Undo");
    EXPECT_EQ(element->GetValueForProgram(), 0x3000FF00) << "the colour change is one undo step";

    auto* palette = Control<gui::TApplePassiveBtnWidget>(form, "pbSetColor15");
    ASSERT_NE(palette, nullptr);
    Remote("Displ:Ch1:Persistence VarGrayScal");
    EXPECT_FALSE(palette->isEnabled()) << "grey scaling has no palette colours";
    Remote("Displ:Ch1:Persistence VColorGrad");
    EXPECT_TRUE(palette->isEnabled());
    Click(palette);
    EXPECT_EQ(st.Display.Settings.GradeClr[0]->GetValueForProgram(), 0x123456);
}

TEST_F(DisplayMeasSaveMenusTest, TheMeasurementMenuFollowsTheSourceAndItsDefinitionChoices) {
    Remote("Meas:Display Param");
    auto* form = Form<gui::TMeas_SM_Apple>("Meas");
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->PageCount(), 3);  // "Parameter", "Definition", "Limit Test"
    auto* x = Control<gui::TApplCheckBtnsGridWidget>(form, "cbgXParam");
    ClickItem(x, 1);
    EXPECT_EQ(Remote("Meas:Ch1:XParam?"), "MEAS:CH1:XPARAM FREQ");

    Remote("Meas:DisplSrc Ch2");
    EXPECT_EQ(x->Switcher().MyHandler(), Handler("Meas:Ch2:XParam"));
    // The trace-to-trace lists take the place of the X and Y lists.
    Click(Control<gui::TApplePassiveBtnWidget>(form, "oobtnInterSignalMeas"));
    EXPECT_FALSE(x->isVisible());
    auto* delay = Control<gui::TApplCheckBtnsGridWidget>(form, "cbgDualParDelay");
    EXPECT_TRUE(delay->isVisible());
    EXPECT_EQ(delay->Switcher().MyHandler(), Handler("Meas:Ch2:DualParDelay"));

    Page(2);
    auto* upper = Control<gui::TApplEditorWidget>(form, "edswUpperThresh");
    EXPECT_EQ(upper->Switcher().MyHandler(), Handler("Meas:Ch2:UpThPerc"));
    Remote("Meas:Ch2:Thresh Custom");
    ClickItem(Control<gui::TApplRadioBtnsGridWidget>(form, "rbgUnit"), 1);
    EXPECT_EQ(Remote("Meas:Ch2:Unit?"), "MEAS:CH2:UNIT VOLT");
    EXPECT_EQ(upper->Switcher().MyHandler(), Handler("Meas:Ch2:UpThresh"));
    auto* left = Control<gui::TApplEditorWidget>(form, "edswLeftMargins");
    EXPECT_EQ(left->Switcher().MyHandler(), Handler("Meas:Ch2:LeftMarker"));
    Remote("Meas:Ch2:MargMode Slope");
    EXPECT_EQ(left->Switcher().MyHandler(), Handler("Meas:Ch2:LeftSlope"));
    auto* stat = Control<gui::TApplEditorWidget>(form, "edswStatParameter");
    EXPECT_EQ(stat->Switcher().MyHandler(), Handler("Meas:Window"));
    Remote("Meas:StatMode Weight");
    EXPECT_EQ(stat->Switcher().MyHandler(), Handler("Meas:Weight"));
    EXPECT_EQ(stat->ApplCompLabel()->Text(), "Weight");
}

// The check lists' buttons are the catalogue's parameters in its order, each with its caption and, where it
// has one, its picture.
TEST_F(DisplayMeasSaveMenusTest, TheParameterListsShowEachParameterWithItsCaptionAndPicture) {
    Remote("Meas:Display Param");
    auto* form = Form<gui::TMeas_SM_Apple>("Meas");
    ASSERT_NE(form, nullptr);
    using Items = std::vector<std::string>;
    const std::pair<const char*, Items> lists[] = {
        {"cbgXParam",
         {"Period¦Pic:Me_Period", "Frequency¦Pic:Me_Freq", "Pos Width¦Pic:Me_PWidth", "Neg Width¦Pic:Me_NWidth",
          "Rise Time¦Pic:Me_Rise", "Fall Time¦Pic:Me_Fall", "Pos DCycle", "Neg DCycle", "Pos Cross", "Neg Cross",
          "Burst Width", "Cycles", "Time@Max", "Time@Min", "Pos Jitter pp", "Pos Jitter rms", "Neg Jitter pp",
          "Neg Jitter rms"}},
        {"cbgYParam",
         {"Maximum¦Pic:Me_Max", "Minimum¦Pic:Me_Min", "Top¦Pic:Me_Top", "Base¦Pic:Me_Base", "Peak-Peak¦Pic:Me_PP",
          "Amplitude", "Middle", "Mean", "Cycle Mean", "dc RMS", "Cycle dc RMS", "ac RMS", "Cycle ac RMS",
          "Pos Overshoot", "Neg Overshoot", "Area", "Cycle Area"}},
        {"cbgDualParDelay",
         {"Delay 1R-1R", "Delay 1R-1F", "Delay 1F-1R", "Delay 1F-1F", "Delay 1R-nR", "Delay 1R-nF", "Delay 1F-nR",
          "Delay 1F-nF"}},
        {"cbgDualParPhase", {"Phase Degree¦Pic:Me_Phase", "Phase Radian¦Pic:Me_Phase", "Phase %¦Pic:Me_Phase"}},
        {"cbgDualParGain", {"Gain¦Pic:Me_Gain", "Gain dB¦Pic:Me_Gain"}},
        {"cbgXFFTPar", {"FFT Frequency", "FFT dFrequency"}},
        {"cbgYFFTPar", {"FFT Magnitude", "FFT dMagnitude", "THD"}},
    };
    for (const auto& [name, items] : lists) {
        auto* grid = Control<gui::TApplCheckBtnsGridWidget>(form, name);
        ASSERT_NE(grid, nullptr) << name;
        EXPECT_EQ(grid->Grid().Items(), items) << name;
    }
}

TEST_F(DisplayMeasSaveMenusTest, TheSpectrumParametersAreUnboundForAChannelAndBoundForAFunction) {
    Remote("Meas:Display Param");
    auto* form = Form<gui::TMeas_SM_Apple>("Meas");
    ASSERT_NE(form, nullptr);
    auto* fft = Control<gui::TApplCheckBtnsGridWidget>(form, "cbgXFFTPar");
    ASSERT_NE(fft, nullptr);
    EXPECT_EQ(form->Binding().FftGroup, "N/U");
    EXPECT_EQ(fft->Switcher().MyHandler(), nullptr);
    Remote("F1:On ON;:Meas:DisplSrc F1");
    EXPECT_EQ(form->Binding().SourceGroup, "F1");
    EXPECT_EQ(fft->Switcher().MyHandler(), Handler("Meas:F1:XFFTPar"));
}

TEST_F(DisplayMeasSaveMenusTest, TheSaveMenuWorksOnTheChosenMemory) {
    auto* form = Form<gui::TSave_SM_Apple>("Save");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Page()->GroupMnemonics(), "Save:M1");
    auto* visible = Control<gui::TApplOnOffButtonWidget>(form, "ooVisible");
    Click(Control<gui::TApplSourceOnOffBtnWidget>(form, "sbtnMemo3"));
    EXPECT_EQ(form->ActiveSignal(), 3);
    EXPECT_EQ(form->Page()->GroupMnemonics(), "Save:M3");
    EXPECT_EQ(form->SaveButton()->Control().Caption(), "Save to M3¦Pic:MTB_Save");
    EXPECT_EQ(form->LoadButton()->Control().Caption(), "Load from Disk to M3");
    EXPECT_EQ(visible->Switcher().MyHandler(), Handler("Save:M3:Visible"));
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(ValueOr(st.Core.SaveRecall.SelectMemo[static_cast<size_t>(n - 1)], false), n == 3) << n;
    Click(form->SaveButton());
    EXPECT_EQ(st.Core.SaveRecall.SelectedMemory, 2) << "the save button stores into M3";
    // The menu's signal set remotely chooses the memory as well.
    Remote("Gui:SideMenu:Left:Signal 2");
    EXPECT_EQ(form->Page()->GroupMnemonics(), "Save:M2");
    ClickItem(Control<gui::TApplRadioBtnsGridWidget>(form, "rbgFileType"), 1);
    EXPECT_EQ(Remote("Save:Disk:FileType?"), "SAVE:DISK:FILETYPE DB");
    // "Measure.." measures the memory's first parameters (a memory that holds a signal).
    st.Signal.SignalSources.SetEnablity(snM2, true);
    Click(Control<gui::TApplePassiveBtnWidget>(form, "pbMeasure"));
    EXPECT_EQ(Remote("Meas:Display?"), "MEAS:DISPLAY PARAM");
    EXPECT_EQ(Remote("Meas:DisplSrc?"), "MEAS:DISPLSRC M2");
}

// "Math.." points every math function at the chosen memory (the inverse FFT for a memory that holds a
// complex spectrum, the addition otherwise), switches them off and opens the Math menu.
TEST_F(DisplayMeasSaveMenusTest, TheSaveMenusMathButtonSetsTheFunctionsUpForItsMemory) {
    gui::RegisterMathSideMenu(
        st, [this]() -> QWidget* { return window.get(); }, false);
    st.Signal.SignalSources.SetEnablity(snM3, true);
    Remote("F2:On ON;:F2:Category Trigonom");
    for (const bool complex : {false, true}) {
        TSignalObj& m3 = st.Signal.YT(snM3);
        m3.SetSpectrum(complex);
        m3.SetSpectrFormat(complex ? sfComplex : sfRe);
        ASSERT_EQ(m3.IsComplexSpectrum(), complex);
        auto* form = Form<gui::TSave_SM_Apple>("Save");
        ASSERT_NE(form, nullptr);
        Click(Control<gui::TApplSourceOnOffBtnWidget>(form, "sbtnMemo3"));
        Click(Control<gui::TApplePassiveBtnWidget>(form, "pbMath"));
        for (int f = 1; f <= 4; ++f) {
            const std::string F = "F" + std::to_string(f) + ":";
            EXPECT_EQ(Remote(F + "On?"), F + "ON OFF") << complex;
            EXPECT_EQ(Remote(F + "Source1?"), F + "SOURCE1 M3") << complex;
            EXPECT_EQ(Remote(F + "Category?"), F + (complex ? "CATEGORY FFT" : "CATEGORY ARITHM")) << complex;
            if (complex)
                EXPECT_EQ(Remote(F + "FFTOp?"), F + "FFTOP IFFT");
            else
                EXPECT_EQ(Remote(F + "ArithmOp?"), F + "ARITHMOP ADD");
        }
        EXPECT_EQ(window->SideMenus().Form(somLeft)->MenuName(), SMMath) << complex;
    }
    gui::RegisterSideMenuForm(SMMath, nullptr);
}

// The save menu's memory becomes the source of its side's active zone; its Zoom page edits that zone.
TEST_F(DisplayMeasSaveMenusTest, TheSaveMenusMemoryIsTheActiveZonesSourceAndItsLabelButtonOpensItsLabel) {
    Remote("Zooms:AddZone");
    Remote("Zooms:AddZone");
    // Memories that hold a signal: a source list takes only those.
    st.Signal.SignalSources.SetEnablity(snM2, true);
    st.Signal.SignalSources.SetEnablity(snM3, true);
    auto* form = Form<gui::TSave_SM_Apple>("Save");
    ASSERT_NE(form, nullptr);
    Page(2);
    auto* page = Control<gui::TApplMenuPanelWidget>(form, "smpnlZoom");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(form->TopPanel(), page);
    const int zone = gui::TZoomSideMenuPage::ActiveZone(st, somLeft);
    const int other = zone == 1 ? 2 : 1;
    const int otherSource = ZoneSource(st, other);
    Click(Control<gui::TApplSourceOnOffBtnWidget>(form, "sbtnMemo3"));
    EXPECT_EQ(ZoneSource(st, zone), snM3);
    EXPECT_EQ(ZoneSource(st, other), otherSource);
    EXPECT_EQ(Control<gui::TApplEditorWidget>(form, "edVertFactor")->Switcher().MyHandler(),
              Handler("Zoom" + std::to_string(zone) + ":M3:VertFactor"));
    Remote("Gui:SideMenu:Left:Signal 2");
    EXPECT_EQ(ZoneSource(st, zone), snM2);
    Click(Control<QWidget>(form, "cmdDelAllZones"));
    EXPECT_EQ(GetZoomZoneCount(st), 0);

    int shown = 0;
    st.Display.Hooks.ShowLabelsWindow = [&shown] { ++shown; };
    Page(1);
    Click(Control<QWidget>(form, "pbLabel"));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dynamic_cast<TSourceApplHandler*>(Handler("Label:Source"))->GetValueForProgram(), snM2);
}

// Both "Add Label" buttons of the display menu open the labels window and keep its label source.
TEST_F(DisplayMeasSaveMenusTest, TheDisplayMenusAddLabelButtonsOpenTheLabelsWindow) {
    auto* form = Form<gui::TDispl_SM_Apple>("Displ");
    ASSERT_NE(form, nullptr);
    int shown = 0;
    st.Display.Hooks.ShowLabelsWindow = [&shown] { ++shown; };
    auto* source = dynamic_cast<TSourceApplHandler*>(Handler("Label:Source"));
    ASSERT_NE(source, nullptr);
    source->ChangeValueFromProgram(snCh2);
    ASSERT_EQ(source->GetValueForProgram(), snCh2);
    const struct {
        int Page;
        const char* Button;
    } cases[] = {{1, "ApplePassiveBtn3"}, {2, "ApplePassiveBtn2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        Page(c.Page);
        const int before = shown;
        Click(Control<QWidget>(form, c.Button));
        EXPECT_EQ(shown, before + 1);
        EXPECT_EQ(source->GetValueForProgram(), snCh2);
    }
}

// A screen widget over a screen with a flat Ch1 trace across it. The screen's gestures reach the settings
// through the hooks start-up installed; its selection frame is drawn by a magnifier of its own (the
// screen panel draws it on the panel's screens).
class ScreenGestureTest : public ::testing::Test {
protected:
    static constexpr int kW = 401, kH = 257;
    ScreenGestureTest() {
        st.Env().Dialogs = &dialogs;
        InstallModuleHooks(st);
        RegisterAllSettings(st);
        const TDisplayEnv& installed = st.Display.Env;
        EXPECT_TRUE(installed.ApplySignalDragShift && installed.ScaleSignalsToFrame);
        env.ApplySignalDragShift = installed.ApplySignalDragShift;
        env.ScaleSignalsToFrame = installed.ScaleSignalsToFrame;
        env.TriggerPositionPercent = installed.TriggerPositionPercent;
        env.SetZoneFromRectangle = installed.SetZoneFromRectangle;
        env.GetMagnifierLayer = [this](TSignalScreen* s) {
            if (!magnifier) {
                magnifier = std::make_unique<TMagnifierLayer>(&env, "Frame_Layer", kW, kH, lrMagnifier, false);
                magnifier->SetSignalScreenAndRegisterSelfInIt(s);
            }
            s->SetZoomFrameAtTheScreen(true);
            return magnifier.get();
        };
        env.DestroyFrameLayer = [this](bool) {
            scr.SetZoomFrameAtTheScreen(false);
            magnifier.reset();
        };
        scr.SetColor(0x202020);
        scr.SetDimensionAndScreenColor(0, 0, kW + 36, kH);
        scr.SetGraticleWidth(kW);
        scr.FillScrWithDefaultColor();
        layer = std::make_unique<TTotalSignalLayer>(&env, "SignalLayer_Ch1", kW, kH, 18, false);
        layer->SetSignalOfLayer(Ch1);
        layer->SetSignalScreenAndRegisterSelfInIt(&scr);
        layer->SetLayerColorAndOpacity(0xFF00FFFF);
        layer->ChangeKindOfSignalLayer(tpkPoint, 2, tikSimple, 0);
        // One time unit a column; the value 0 is the middle row, 128.
        layer->NewBeginSignalPainting(kW, false, 1, 0, 0, (kW - 1) / 10.0, 0, 16, 0, 0);
        for (int i = 0; i < kW; ++i) layer->NewAddPoint_Or_NaN_OfSignal(i, 0, i);
        widget = std::make_unique<TScreenWidget>(&scr);
        widget->show();
        QApplication::processEvents();
    }
    ~ScreenGestureTest() override {
        widget.reset();
        magnifier.reset();
        layer.reset();
        st.Env().Dialogs = nullptr;
    }
    void Mouse(QEvent::Type t, int x, int y) {
        const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, QPointF(x, y), widget->mapToGlobal(QPointF(x, y)),
                      t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget.get(), &e);
    }
    // Ends a box drawn from the press at (x, y): the popup it opens, if any.
    QMenu* ReleaseBoxAt(int x, int y) {
        Mouse(QEvent::MouseMove, x, y);
        Mouse(QEvent::MouseButtonRelease, x, y);
        QApplication::processEvents();
        QMenu* popup = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) popup = m;
        return popup;
    }
    void Remote(const std::string& line) { st.Root().Exec(line, false); }
    double Num(const std::string& path) {
        auto* h = dynamic_cast<TDoubleEditApplHandler*>(st.Root().FindHandlerOfFullMnemonic(path));
        EXPECT_NE(h, nullptr) << path;
        return h ? h->GetValueForProgram() : 0;
    }

    test::TempDir dir;
    test::ScopedEnv data{"XDG_DATA_HOME", (dir.Path() + "/data").c_str()};
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.Path() + "/config").c_str()};
    test::FakeDialogs dialogs;
    TProgramState st;
    TDisplayEnv env;
    TSignalScreen scr{&env};
    std::unique_ptr<TMagnifierLayer> magnifier;
    std::unique_ptr<TTotalSignalLayer> layer;
    std::unique_ptr<TScreenWidget> widget;
};

TEST_F(ScreenGestureTest, DraggingTheTraceMovesItsOffsetAndTheTriggerPoint) {
    Remote("Ch1:Scale 0.1;Offset 0");
    st.Signal.Channels.H[0].OfsPos->ChangeValueFromProgram(1);
    const int x0 = 21 + 100;
    Mouse(QEvent::MouseButtonPress, x0, 128);
    ASSERT_TRUE(scr.DublBMP_on_the_Screen()) << "the press caught the trace";
    Mouse(QEvent::MouseMove, x0, 128 + 64);
    Mouse(QEvent::MouseButtonRelease, x0, 128 + 64);
    // 64 of 256 rows down is a quarter of the 8 divisions: two divisions of 0.1 V.
    EXPECT_NEAR(Num("Ch1:Offset"), 0.2, 1e-9);

    // The trace of this screen is not repainted from the settings: it is still on row 128.
    const double trig = Num("TB:TrigPos");
    Mouse(QEvent::MouseButtonPress, x0, 128);
    ASSERT_TRUE(scr.DublBMP_on_the_Screen());
    Mouse(QEvent::MouseMove, x0 + 40, 128);
    Mouse(QEvent::MouseButtonRelease, x0 + 40, 128);
    // 40 columns of the 400 the screen's ten divisions span: a tenth of the width.
    EXPECT_NEAR(Num("TB:TrigPos"), trig + 100.0 * 40 / (kW + 36 - 38), 0.05);
    EXPECT_NEAR(Num("Ch1:Offset"), 0.2, 1e-9) << "a sideways drag leaves the level";
}

// "Zoom 1" of the box's popup makes the first zone from the box: its width and centre set the horizontal
// factor and position, its height and middle the vertical factor and position of the screen's Ch1.
TEST_F(ScreenGestureTest, ABoxMakesTheFirstZoomZoneThroughThePopupsZoomItem) {
    ASSERT_TRUE(env.SetZoneFromRectangle) << "start-up installs the zones' service";
    ASSERT_EQ(GetZoomZoneCount(st), 0);
    const int left = 100, right = 300, top = 64, bottom = 128;
    Mouse(QEvent::MouseButtonPress, 21 + left, top);
    ASSERT_FALSE(scr.DublBMP_on_the_Screen());
    QMenu* popup = ReleaseBoxAt(21 + right, bottom);
    ASSERT_NE(popup, nullptr);
    QAction* zoom1 = nullptr;
    for (QAction* a : popup->actions())
        if (a->text() == "Zoom 1") zoom1 = a;
    ASSERT_NE(zoom1, nullptr);
    EXPECT_TRUE(zoom1->isEnabled());
    zoom1->trigger();
    popup->close();
    QApplication::processEvents();
    ASSERT_EQ(GetZoomZoneCount(st), 1);
    // The box spans 25 % to 75 % of the width, and a quarter of the height with its bottom at the middle.
    const double h = 0.25, b = 0.5;
    EXPECT_NEAR(ZoneHorFactor(st, 1), 2, 1e-6);
    EXPECT_NEAR(ZoneHorPosition(st, 1), 50, 1e-6);
    EXPECT_EQ(ZoneSource(st, 1), 0);
    EXPECT_NEAR(ZoneVertFactor(st, 1, 0), 1 / h, 1e-6);
    EXPECT_NEAR(ZoneVertPosition(st, 1, 0), -(h / 2 + b - 0.5) * 8, 1e-6);
}

TEST_F(ScreenGestureTest, ABoxZoomsTheChannelThroughThePopupsScaleItem) {
    Remote("Ch1:Scale 0.2;Offset 0;Position 0");
    // A box a quarter of the height high, its bottom at the screen's middle, from 25 % to 75 % of the width.
    const int left = 100, right = 300, top = 64, bottom = 128;
    Mouse(QEvent::MouseButtonPress, 21 + left, top);
    ASSERT_FALSE(scr.DublBMP_on_the_Screen()) << "the press missed the trace";
    QMenu* popup = ReleaseBoxAt(21 + right, bottom);
    ASSERT_NE(popup, nullptr) << "the box opens its popup";
    // With ZARNSAMPLE_POPUP_SHOT=<file.png> the screen with its selection frame and the popup beside it.
    if (const char* shot = std::getenv("ZARNSAMPLE_POPUP_SHOT")) {
        const QImage screen = widget->grab().toImage(), menu = popup->grab().toImage();
        QImage both(screen.width() + menu.width() + 8, std::max(screen.height(), menu.height()), QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter p(&both);
        p.drawImage(0, 0, screen);
        p.drawImage(screen.width() + 8, 0, menu);
        p.end();
        both.save(shot);
    }
    QAction* scale = nullptr;
    for (QAction* a : popup->actions())
        if (a->text() == "Scale") scale = a;
    ASSERT_NE(scale, nullptr);
    scale->trigger();
    popup->close();
    QTest::qWait(20);
    QApplication::processEvents();
    // In screen quanta: rows 64..128 of 256 are 0.25 of the height with the bottom at 0.5.
    const double height = (std::round((1 - 64.0 / 256) * 1024) - std::round((1 - 128.0 / 256) * 1024)) / 1024;
    const double bottomFraction = std::round((1 - 128.0 / 256) * 1024) / 1024;
    const double centre = (height / 2 + bottomFraction - 0.5) * 8;
    EXPECT_NEAR(Num("Ch1:Scale"), 0.2 * height, 1e-9);
    EXPECT_NEAR(Num("Ch1:Offset"), 0.2 * centre, 1e-9);
    EXPECT_NEAR(Num("Ch1:Position"), 0, 1e-12);
}

}  // namespace
}  // namespace zs
