// The markers in the started program on the demo signal: drawn on the screens while their page is in view,
// answered remotely with their readout, dragged on the screen, followed onto a zoom zone and the XY screen,
// and switched off by closing their page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>

#include "StartedProgram.h"
#include "analysis/Markers.h"
#include "common/TextUtil.h"
#include "display/DisplayPages.h"
#include "display/DisplayServices.h"
#include "display/DisplayState.h"
#include "display/MarkerLayers.h"
#include "display/ScopeCRT.h"
#include "framework/EditApplHandler.h"

namespace zs {
namespace {

// Markers of `type` on Ch1 with their page on top, on the screens the window would make.
void ShowMarkers(TProgramState& st, const std::string& type) {
    CreateScopeCRT(st).SetSizeAndPosition(0, 0, 801, 600);
    Remote(st, "Header OFF");
    Remote(st, "Mark:Type " + type);
    Acquire(st, 2);
}

template <class L>
L* MainLayer(TProgramState& st, int n) {
    return dynamic_cast<L*>(st.Display.Panel->MarkerLayer(n));
}

double XPos(TProgramState& st, int n) {
    return st.Analysis.Markers.H.XPos[static_cast<size_t>(n - 1)]->GetValueForProgram();
}

TEST(MarkersProgramTest, XYMarkersAreDrawnOnTheWaveformAndAnsweredRemotely) {
    WithStartedProgram([](TProgramState& st) {
        ShowMarkers(st, "XY");
        ASSERT_NE(GetResultPage(st, mrtMarker), nullptr);
        auto* m1 = MainLayer<T_XY_MarkerLayer>(st, 1);
        auto* m2 = MainLayer<T_XY_MarkerLayer>(st, 2);
        ASSERT_NE(m1, nullptr);
        ASSERT_NE(m2, nullptr);
        EXPECT_TRUE(m1->FirstMarker());
        EXPECT_FALSE(m2->FirstMarker());
        EXPECT_EQ(m1->LayerRank(), lrMarker1);
        // The line stands at the marker's time, the cross where the line meets the trace.
        TTotalSignalLayer* ch1 = st.Display.Panel->GetLayerOfSignal(Ch1);
        EXPECT_EQ(m1->Xb(), static_cast<int>(std::nearbyint(ch1->Time_to_LyrX(MarkerTime(st, 1)))));
        EXPECT_EQ(m1->Yv(), static_cast<int>(std::nearbyint(ch1->Voltage_to_LyrY(MarkerValue(st, 1)))));
        EXPECT_EQ(m1->Word(m1->PixelIndex(m1->Xb(), m1->YLast() / 2)), 1u);

        const std::string dm = Remote(st, "Mark:Result? DM");
        EXPECT_EQ(dm.rfind("dXM = ", 0), 0u) << dm;
        EXPECT_NE(dm.find("; 1/dXM = "), std::string::npos) << dm;
        EXPECT_NE(dm.find("; dYM = "), std::string::npos) << dm;
        EXPECT_NE(dm.find("; dYM/dXM = "), std::string::npos) << dm;
        EXPECT_EQ(dm.find("Undefined"), std::string::npos) << dm;
        const std::string y1 = Remote(st, "Mark:M1:YVal?");
        EXPECT_NE(Remote(st, "Mark:Result? M1").find("; YM1 = " + TrimBlanks(y1)), std::string::npos) << y1;
        // The page holds what the remote client is answered.
        TBottomPage* page = GetResultPage(st, mrtMarker);
        EXPECT_EQ(page->CellValue(1, 0), "XM1 =");
        EXPECT_EQ(page->CellValue(1, 5), st.Analysis.Markers.Texts.DX);

        // Both markers at one time: no inverse and no slope.
        Remote(st, "Mark:M2:XPos " + Remote(st, "Mark:M1:XPos?"));
        Acquire(st, 1);
        EXPECT_NE(Remote(st, "Mark:Result? DM").find("1/dXM = Undefined"), std::string::npos);
        EXPECT_NE(Remote(st, "Mark:Result? DM").find("dYM/dXM = Undefined"), std::string::npos);

        // A cleared display has no readout until the next acquisition.
        Remote(st, "*ClrDispl");
        EXPECT_EQ(Remote(st, "Mark:Result? M2"), "XM2 = Undefined; YM2 = Undefined");
    });
}

TEST(MarkersProgramTest, DraggingALineWritesThePositionAndTheLineFollows) {
    WithStartedProgram([](TProgramState& st) {
        ShowMarkers(st, "MX");
        Remote(st, "Mark:Motion Paired");
        auto* m1 = MainLayer<T_X_MarkerLayer>(st, 1);
        ASSERT_NE(m1, nullptr);
        const double distance = XPos(st, 2) - XPos(st, 1);
        const int x = m1->Xb() + 40;
        m1->SetMouseDownPos(m1->Xb(), 100);
        m1->MouseMovedNonSignalLayer(x, 100);
        EXPECT_NEAR(XPos(st, 1), m1->ScrAbscissa_To_X_0_1(x), 1e-6);
        ASSERT_EQ(MainLayer<T_X_MarkerLayer>(st, 1), m1);
        EXPECT_EQ(m1->Xb(), x) << "the position's change repaints the line";
        EXPECT_NEAR(XPos(st, 2) - XPos(st, 1), distance, 1e-6) << "a drag is the user's: M2 keeps its distance";
        EXPECT_FALSE(st.Display.Pages.MarkerServices.DragInProgress);

        // Y markers are dragged up and down.
        Remote(st, "Mark:Type MY");
        auto* y2 = MainLayer<T_Y_MarkerLayer>(st, 2);
        ASSERT_NE(y2, nullptr);
        const int row = y2->Yv() - 30;
        y2->MouseMovedNonSignalLayer(200, row);
        EXPECT_NEAR(st.Analysis.Markers.H.YPos[1]->GetValueForProgram(), y2->ScrOrdinata_To_Y_0_1(row), 1e-6);
        EXPECT_EQ(y2->Yv(), row);
    });
}

TEST(MarkersProgramTest, MarkersFollowOntoAZoomZoneAndTheXYScreen) {
    WithStartedProgram([](TProgramState& st) {
        ShowMarkers(st, "MX");
        Remote(st, "Zooms:AddZone");
        Acquire(st, 2);
        TScopeCRT& panel = *st.Display.Panel;
        ASSERT_NE(panel.ZoomLayerOf(Ch1, 1), nullptr) << "no zoom copy of Ch1";
        auto* zone = dynamic_cast<T_X_MarkerLayer*>(panel.ZZoneMarkerLayer(1, 1));
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->DetectZoomZone(), 1);
        EXPECT_EQ(zone->ParentSignalLayer(), panel.ZoomLayerOf(Ch1, 1));
        EXPECT_EQ(MainLayer<T_X_MarkerLayer>(st, 1)->DetectZoomZone(), tzzNone);
        Remote(st, "Zooms:DelAllZones");
        Acquire(st, 1);
        EXPECT_EQ(panel.ZZoneMarkerLayer(1, 1), nullptr) << "a zone marker never outlives its zone's copy";

        // The XY screen shows a cross at the marker's point for the axis sources.
        // The demo instrument has one channel: Ch1 is both axes of the XY pair.
        ASSERT_EQ(Remote(st, "Displ:YAxis?"), "Ch1");
        Remote(st, "Displ:Format CombYTXY");
        Acquire(st, 2);
        EXPECT_NE(dynamic_cast<T_Krest_MarkerLayer_XY_Scr*>(panel.XYMarkerLayer(1)), nullptr);
        Remote(st, "Mark:Type MY");
        Acquire(st, 1);
        // On the Y axis a Y marker is a horizontal line at its value.
        ASSERT_NE(panel.XYMarkerLayer(1), nullptr);
        EXPECT_TRUE(typeid(*panel.XYMarkerLayer(1)) == typeid(T_Y_MarkerLayer));
        Remote(st, "Displ:Format YT");
        Acquire(st, 1);
        EXPECT_EQ(panel.XYMarkerLayer(1), nullptr);
    });
}

TEST(MarkersProgramTest, ClosingTheMarkerPageSwitchesTheMarkersOff) {
    WithStartedProgram([](TProgramState& st) {
        ShowMarkers(st, "MX");
        ASSERT_NE(st.Display.Panel->MarkerLayer(1), nullptr);
        st.Display.Pages.PageControl.DeletePage(ResultPageCaption(st, mrtMarker));
        EXPECT_EQ(Remote(st, "Mark:Type?"), "OFF");
        EXPECT_EQ(st.Display.Panel->MarkerLayer(1), nullptr);
        EXPECT_EQ(st.Display.Panel->MarkerLayer(2), nullptr);
        EXPECT_EQ(GetResultPage(st, mrtMarker), nullptr);
        EXPECT_EQ(Remote(st, "Mark:Result?"), "Markers OFF");
    });
}

}  // namespace
}  // namespace zs

namespace zs {
namespace {

TEST(MarkersProgramTest, APageBroughtOverTheMarkerPageHidesTheMarkersOnItsScreen) {
    WithStartedProgram([](TProgramState& st) {
        ShowMarkers(st, "XY");
        ASSERT_NE(st.Display.Panel->MarkerLayer(2), nullptr);
        Remote(st, "Meas:Display Param");
        Acquire(st, 2);
        EXPECT_FALSE(st.Display.Pages.PagesStack.IsTheMarkerVisibleOnTheScreen(mrtMarker, false));
        EXPECT_EQ(dynamic_cast<T_XY_MarkerLayer*>(st.Display.Panel->MarkerLayer(2)), nullptr);
        EXPECT_EQ(dynamic_cast<T_XY_MarkerLayer*>(st.Display.Panel->MarkerLayer(1)), nullptr);
        st.Display.Pages.PageControl.SetActivePage(ResultPageCaption(st, mrtMarker));
        Acquire(st, 1);
        EXPECT_NE(dynamic_cast<T_XY_MarkerLayer*>(st.Display.Panel->MarkerLayer(1)), nullptr);
        EXPECT_NE(dynamic_cast<T_XY_MarkerLayer*>(st.Display.Panel->MarkerLayer(2)), nullptr);
    });
}

}  // namespace
}  // namespace zs
