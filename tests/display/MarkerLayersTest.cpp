// The marker-type layers pixel by pixel: lines, labels, frames, crosses, their drags, and the parameter,
// margin and mask layers.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "common/Assert.h"
#include "display/DisplayEnv.h"
#include "display/MarkerLayers.h"
#include "display/ParamLayers.h"
#include "display/SignalScreen.h"
#include "integrity/MaskImage.h"
#include "support/BitmapFont.h"

namespace zs::test {
namespace {

// Each test paints marker layers into their own pixel words and probes them with Lit, without a
// real display. Layers reach the application through the callbacks in services, which the fixture
// replaces with two maps: values a drag writes land in written, and reads come from settings. The
// maps are separate, so a written value is not read back until the test puts it into settings
// itself.
class MarkerLayersTest : public ::testing::Test {
protected:
    MarkerLayersTest() {
        // The layers' writes and reads land under the settings' names.
        services.WriteSetting = [this](const std::string& m, double v) { written[m] = v; };
        services.MoveMarker = [this](int marker, bool vertical, double v) {
            written["Mark:M" + std::to_string(marker) + (vertical ? ":YPos" : ":XPos")] = v;
        };
        // The flag picks the prefix alone and the edge name is appended as given, so a top edge
        // moved with vertical false lands under Hist:WHor:Top.
        services.MoveHistWindowEdge = [this](bool vertical, const std::string& edge, double v) {
            written[(vertical ? "Hist:WVert:" : "Hist:WHor:") + edge] = v;
        };
        services.WriteMeasSetting = [this](int source, const std::string& name, double v) {
            written[Meas(source, name)] = v;
        };
        // A missing key returns false and leaves v untouched, so a test that depends on a setting
        // has to store it before the press or move that reads it.
        services.ReadMeasSetting = [this](int source, const std::string& name, double& v) {
            auto it = settings.find(Meas(source, name));
            if (it == settings.end()) return false;
            v = it->second;
            return true;
        };
    }
    // Resizes the one shared screen and registers the new layer on it. Tests that keep two layers
    // at once pass a different rank for the second. The layer gets the address of services, so
    // callbacks assigned after this call still take effect.
    template <class L>
    std::unique_ptr<L> Make(int w, int h, int rank = lrMarker1) {
        scr.SetDimensionAndScreenColor(0, 0, w + 36, h);
        scr.SetGraticleWidth(w);
        auto l = std::make_unique<L>(&env, "Lyr", w, h, rank, false, &services);
        l->SetSignalScreenAndRegisterSelfInIt(&scr);
        l->SetLayerColorAndOpacity(0xFF00FF00);
        return l;
    }
    // Source numbers run in groups of four: 1 gives kind 0 and number 2, so "Meas:Ch2:", and 5
    // gives "Meas:F2:". The source must lie in 0 to 11, because kinds has three entries.
    static std::string Meas(int source, const std::string& name) {
        const char* kinds[] = {"Ch", "F", "M"};
        return "Meas:" + std::string(kinds[source / 4]) + std::to_string(source % 4 + 1) + ":" + name;
    }
    // Tests for a nonzero word and ignores which colour it stands for; colours are checked through
    // GetColorOfPoint instead.
    static bool Lit(const TScreenLayer& l, int x, int y) { return l.Word(l.PixelIndex(x, y)) != 0; }
    // XLast and YLast are inclusive, so a 401 x 101 layer is scanned over columns 0 to 400 and
    // rows 0 to 100, border included.
    static int CountLit(const TScreenLayer& l) {
        int n = 0;
        for (int x = 0; x <= l.XLast(); ++x)
            for (int y = 0; y <= l.YLast(); ++y) n += Lit(l, x, y);
        return n;
    }

    // Declared before scr, which takes its address, so that env is constructed first and destroyed
    // last.
    TDisplayEnv env;
    TSignalScreen scr{&env};
    TMarkerLayerServices services;
    std::map<std::string, double> written, settings;
};

// With 401 columns the border takes 0 and 400, so quantum 4000 ends on 399 and quantum 0 on 1.
// Rows run downwards while values run upwards: 1024 is row 1 and 0 is row 99.
TEST_F(MarkerLayersTest, QuantaConvertToColumnsAndRowsInsideTheBorder) {
    auto l = Make<TMarkerLayer>(401, 101);
    EXPECT_EQ(l->X4000_To_ScrAbscissa(0), 1);
    EXPECT_EQ(l->X4000_To_ScrAbscissa(4000), 399);
    EXPECT_EQ(l->X4000_To_ScrAbscissa(2000), 200);
    EXPECT_EQ(l->Y_To_ScrOrdinata(1024), 1);
    EXPECT_EQ(l->Y_To_ScrOrdinata(0), 99);
    EXPECT_EQ(l->Y_To_ScrOrdinata(512), 50);
    EXPECT_EQ(l->ScrAbscissa_To_X4000(200), 2000);
}

TEST_F(MarkerLayersTest, MarkerTwoDrawsADashedLineAndBothCarryTheirLabel) {
    auto l = Make<T_X_MarkerLayer>(401, 101);
    l->SetFirstMarker(false);
    l->MoveXLine(100);
    // The pattern repeats every 8 rows: 8, 9 and 10 (remainders 0 to 2) are dark, 11 to 15 are
    // lit. The loop stops at row 88 because the label box begins at row 89.
    for (int i = 8; i <= 100 - 12; ++i) EXPECT_EQ(Lit(*l, 100, i), i % 8 > 2) << "row " << i;
    // The label "M2": a 15-column box in rows YLast-11..YLast-2 with the letters cut out.
    const int y = 100 - 10;
    // The box is centred on the line: columns 93 to 107 around 100. Row y - 1 is 89, its top, and
    // y + 8 is 98, its bottom.
    EXPECT_TRUE(Lit(*l, 93, y - 1));
    EXPECT_FALSE(Lit(*l, 94, y)) << "the M's first stroke is cut out of the box";
    EXPECT_TRUE(Lit(*l, 93, y + 8));

    auto m1 = Make<T_X_MarkerLayer>(401, 101, lrMarker2);
    m1->MoveXLine(50);
    for (int i = 8; i <= 100 - 12; ++i) ASSERT_TRUE(Lit(*m1, 50, i)) << "marker 1 is solid, row " << i;
}

TEST_F(MarkerLayersTest, MovingALineErasesTheOldOneAndTheSameColumnDoesNothing) {
    auto l = Make<T_X_MarkerLayer>(401, 101);
    l->MoveXLine(100);
    const int before = CountLit(*l);
    l->MoveXLine(300);
    // Equal counts show that nothing of the old line or label stays behind; both columns are far
    // enough from the sides for the label to fit whole.
    EXPECT_EQ(CountLit(*l), before);
    for (int i = 8; i <= 88; ++i) ASSERT_FALSE(Lit(*l, 100, i));
    // Overdraw the label, then ask for the same column: nothing is redrawn.
    l->ErasePoint(295, 92);
    l->MoveXLine(300);
    EXPECT_FALSE(Lit(*l, 295, 92));
}

TEST_F(MarkerLayersTest, SmallLayersDrawOnlyTheLabel) {
    // The line is checked elsewhere over rows 8 to YLast - 12; here that would be 8 to 6, an empty
    // range.
    auto v = Make<T_X_MarkerLayer>(401, 19);  // YLast 18: no room for the line
    v->MoveXLine(100);
    EXPECT_FALSE(Lit(*v, 100, 8));
    EXPECT_GT(CountLit(*v), 0);
    // Built without Make, so it is neither registered on the screen nor given a colour; drawing
    // into its own words needs neither.
    auto h = std::make_unique<T_Y_MarkerLayer>(&env, "Lyr", 26, 101, lrMarker2, false, &services);  // XLast 25
    h->MoveYLine(50);
    EXPECT_FALSE(Lit(*h, 8, 50));
    EXPECT_GT(CountLit(*h), 0);
}

TEST_F(MarkerLayersTest, TheHistogramFrameIsRedrawnAfterClearMeAndItsDragTakesTheNearerEdge) {
    auto l = Make<THistWindowLayer>(401, 101);
    l->PaintFrame4000(1000, 768, 3000, 256);
    const int drawn = CountLit(*l);
    EXPECT_GT(drawn, 0);
    l->ClearMe();
    EXPECT_EQ(CountLit(*l), 0);
    // The remembered position is moved off the layer, so the identical definition that follows
    // counts as a change and is drawn in full.
    EXPECT_EQ(l->Xb(), -100);
    l->PaintFrame4000(1000, 768, 3000, 256);
    EXPECT_EQ(CountLit(*l), drawn);

    // A narrow window: a press halfway between left and right edges, both within 10 pixels, takes the right.
    l->MoveFrame(100, 20, 110, 80, false);
    // Row 50 is 30 rows from both top and bottom, so only the side edges compete. Column 105 is 5
    // from each and the tie goes right; column 102 is 2 from the left and 8 from the right.
    l->SetMouseDownPos(105, 50);
    EXPECT_FALSE(l->DragsLeft());
    EXPECT_TRUE(l->DragsRight());
    l->SetMouseDownPos(102, 50);
    EXPECT_TRUE(l->DragsLeft());
    l->SetMouseDownPos(200, 50);
    EXPECT_FALSE(l->DragsLeft() || l->DragsRight() || l->DragsTop() || l->DragsBottom());
    // A corner press: 4 columns from the left edge, 6 from the right and 2 rows from the top. One
    // drag then moves left and top together and must leave the right edge unwritten.
    l->SetMouseDownPos(104, 22);
    l->MouseMovedNonSignalLayer(150, 30);
    EXPECT_TRUE(services.DragInProgress);
    EXPECT_EQ(written.count("Hist:WHor:Left"), 1u);
    EXPECT_EQ(written.count("Hist:WHor:Top"), 1u);
    EXPECT_EQ(written.count("Hist:WHor:Right"), 0u);
}

TEST_F(MarkerLayersTest, DraggingOnAZoomZoneWritesThePositionInTheMainRecord) {
    auto l = Make<T_X_MarkerLayer>(401, 101);
    // Zone 0 stands for the main record, for which the two callbacks below give edge 0 and factor
    // 1, leaving a position unchanged.
    services.ZoneOfMarkerLayer = [&](const TScreenLayer* layer, int marker) {
        return layer == l.get() && marker == 1 ? 2 : 0;
    };
    services.ZoneLeftEdge = [](int z) { return z == 2 ? 2.5 : 0; };
    services.ZoneHorFactor = [](int z) { return z == 2 ? 4.0 : 1; };
    l->MouseMovedNonSignalLayer(200, 50);
    // Column 200 of 400 is half the zone, or 5 of ten divisions. Divided by the factor 4 that is
    // 1.25, and with the left edge at 2.5 it gives 3.75 divisions, 0.375 of the record. Without
    // the zone it would be 0.5.
    EXPECT_DOUBLE_EQ(written.at("Mark:M1:XPos"), 0.375);
}

TEST_F(MarkerLayersTest, TheXYMarkerCrossIsLeftOutAboveTheLayer) {
    auto l = Make<T_XY_MarkerLayer>(401, 101);
    l->PaintXYAt(200, 40);
    EXPECT_TRUE(Lit(*l, 205, 45));
    EXPECT_TRUE(Lit(*l, 205, 35));
    EXPECT_TRUE(Lit(*l, 210, 50));
    EXPECT_FALSE(Lit(*l, 211, 51)) << "ten pixels each way";
    l->PaintXYAt(250, 0);
    EXPECT_FALSE(Lit(*l, 205, 45)) << "the old cross is erased";
    // With the centre on row 0, an arm of the cross would have passed through this point, 5 right
    // and 5 down.
    EXPECT_FALSE(Lit(*l, 255, 5));
    EXPECT_TRUE(Lit(*l, 250, 50)) << "line and label are drawn all the same";
}

TEST_F(MarkerLayersTest, MovingOnlyTheTopRedrawsAThresholdLyingOnTheOldTop) {
    auto l = Make<T_Meas_ParamLayer>(401, 101);
    // Top and the upper threshold on the same row.
    l->PaintMeas_Params(400, 768, 3600, 256, 768, 512, 300);
    const int row = l->Yv();
    ASSERT_EQ(l->ThrUp(), row);
    l->PaintMeas_Params(400, 900, 3600, 256, 768, 512, 300);
    EXPECT_TRUE(Lit(*l, 101, row)) << "the dotted threshold survives the frame's erase";
    // The dark even column also proves that the solid old Top line was erased, not merely covered
    // by the dots.
    EXPECT_FALSE(Lit(*l, 100, row)) << "dotted: odd columns only";
    const int lit = CountLit(*l);
    l->PaintMeas_Params(400, 900, 3600, 256, 768, 512, 300);
    EXPECT_EQ(CountLit(*l), lit);
}

// However the lines move (onto each other, across, off the layer), the layer ends as a new one that
// was painted once with the last definition.
TEST_F(MarkerLayersTest, TheDefinitionLinesEndAsIfPaintedOnceWhereverTheyMove) {
    auto l = Make<T_Meas_ParamLayer>(401, 101);
    // The fixed seed makes a failing step repeatable with the same standard library; the
    // distribution's results may differ between libraries.
    std::mt19937 random(7);
    // Values reach 200 quanta beyond either end of the range, so lines also leave the layer and
    // come back.
    auto q = [&](int hi) { return std::uniform_int_distribution<int>(-200, hi + 200)(random); };
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        double v[7] = {double(q(4000)), double(q(1024)), double(q(4000)), double(q(1024)),
                       double(q(1024)), double(q(1024)), double(q(1024))};
        // Where both conditions hold, as at step 7, the threshold ends 4 quanta from Top, less
        // than one row, since a row is about ten quanta.
        if (step % 3 == 1) v[4] = v[1];  // a threshold on Top
        if (step % 5 == 2) {             // Top alone moves a little
            v[1] += 4;
        }
        l->PaintMeas_Params(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        // The new layer has no earlier lines to erase, so any difference comes from the moves of
        // l. It is destroyed at the end of each step, while l keeps its history.
        auto fresh = Make<T_Meas_ParamLayer>(401, 101, lrMarker2);
        fresh->PaintMeas_Params(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        for (int x = 0; x <= l->XLast(); ++x)
            for (int y = 0; y <= l->YLast(); ++y) ASSERT_EQ(Lit(*l, x, y), Lit(*fresh, x, y)) << x << "," << y;
    }
}

TEST_F(MarkerLayersTest, MeasurementPressPrefersTheMarginsAndSlopeModeWritesTheCrossing) {
    auto l = Make<T_Meas_ParamLayer>(401, 101);
    l->PaintMeas_Params(400, 768, 3600, 256, 700, 512, 300);
    // The press is nearer to Top (2 rows) than to the left margin (3 columns), yet the margin is
    // taken.
    l->SetMouseDownPos(l->Xb() + 3, l->Yv() + 2);
    EXPECT_EQ(l->NearlyMeasLine(), nlLeft);
    l->SetMouseDownPos(200, l->Yn() - 1);
    EXPECT_EQ(l->NearlyMeasLine(), nlBot);

    services.MeasDisplaySource = [] { return 1; };
    services.PointOfSignalAtXQuantum = [](int, int xq) { return xq / 2.0; };
    services.CountedMargins = [](int, double& left, double& right) {
        left = 100;
        right = 1900;
    };
    services.FindNearestCrossing = [](int, int p, bool) { return p + 7; };
    settings["Meas:Ch2:MargMode"] = 0;  // Slope
    // Pressing again is needed because the previous press had chosen the bottom line, which the
    // move would otherwise drag.
    l->SetMouseDownPos(l->Xb(), 50);
    l->MouseMovedNonSignalLayer(60, 50);
    EXPECT_EQ(written.count("Meas:Ch2:LeftMarker"), 0u);
    // Column 60 is quantum 600, which the stub turns into signal point 300, and the nearest
    // crossing is reported at 307. Slope mode stores that crossing, not the mouse position, and
    // leaves LeftMarker alone.
    EXPECT_EQ(written.at("Meas:Ch2:LeftSlope"), l->ScrAbscissa_To_X4000(60) / 2 + 7);
}

TEST_F(MarkerLayersTest, TheSpectrumBandKeepsFourQuantaApartAndALevelAndBandAtOnceIsAnError) {
    auto l = Make<T_FFT_Meas_ParamLayer>(401, 101);
    EXPECT_THROW(l->PaintMeas_Params(500, 100, 200), EAssertionFailed);
    // A level of -1 means no level, which leaves the band free to be drawn. Its lines fall only
    // about four columns apart, so one press is near both.
    l->PaintMeas_Params(-1, 1000, 1040);
    EXPECT_TRUE(Lit(*l, l->Xb(), 50));
    EXPECT_TRUE(Lit(*l, l->Xe(), 50));
    services.MeasDisplaySource = [] { return 0; };
    settings["Meas:Ch1:FFTRight"] = 1040;
    settings["Meas:Ch1:FFTLeft"] = 1000;
    l->SetMouseDownPos(l->Xb(), 50);
    EXPECT_EQ(l->NearlyLine(), fnlRight) << "both lines near in the left half: the right one";
    l->MouseMovedNonSignalLayer(300, 50);
    EXPECT_EQ(written.at("Meas:Ch1:FFTRight"), l->ScrAbscissa_To_X4000(300));
    l->SetMouseDownPos(l->Xe() + 30, 50);
    EXPECT_EQ(l->NearlyLine(), fnlRight);
    // The band's left line dragged past the right line stops 4 quanta before it.
    auto band = Make<T_FFT_Meas_ParamLayer>(401, 101, lrMarker2);
    band->PaintMeas_Params(-1, 400, 3600);
    band->SetMouseDownPos(band->Xb(), 50);
    ASSERT_EQ(band->NearlyLine(), fnlLeft);
    // The setting must agree with the line painted at 3600. Column 395 asks for about 3950, and
    // the limit gives 3600 - 4 = 3596; the earlier 1040 would describe another band.
    settings["Meas:Ch1:FFTRight"] = 3600;
    band->MouseMovedNonSignalLayer(395, 50);
    EXPECT_EQ(written.at("Meas:Ch1:FFTLeft"), 3596);
}

TEST_F(MarkerLayersTest, AnEyeBoxSwitchingToPam4ClearsTheLayerFirst) {
    auto l = Make<T_Eye_ParamLayer>(401, 101);
    // Designated initialisers must follow the order in which the members are declared, so
    // reordering the struct breaks this.
    TEyeBoxOnScreen nrz{.PAM4 = false,
                        .Left = 1000,
                        .Right = 3000,
                        .Top_Lvl3 = 800,
                        .Bot_Lvl0 = 200,
                        .LeftBound = 500,
                        .RightBound = 3500,
                        .UpThresh_Lvl1 = 600,
                        .LowThresh_Lvl2 = 400};
    l->PaintEye_Params(nrz);
    const int bound = l->X4000_To_ScrAbscissa(500);
    EXPECT_TRUE(Lit(*l, bound, 1));
    TEyeBoxOnScreen pam = nrz;
    pam.PAM4 = true;
    // The bound moves so that the new drawing does not relight the old column. The levels stay the
    // same, so the check at column 3 tests their width, not their row.
    pam.LeftBound = 600;
    l->PaintEye_Params(pam);
    EXPECT_FALSE(Lit(*l, bound, 1)) << "the NRZ drawing is gone";
    EXPECT_FALSE(Lit(*l, 3, l->Y_To_ScrOrdinata(600))) << "PAM4 levels span the box only";
    EXPECT_TRUE(Lit(*l, l->Xb(), l->Y_To_ScrOrdinata(600)));
}

TEST_F(MarkerLayersTest, TheMaskLayerPaintsRegionsMarginsAndPolygonNumbers) {
    // Declared before the layer so that it outlives the layer that draws its digits with it.
    TBitmapFont font;
    env.Text = &font;
    auto l = Make<TMaskLayer>(401, 101, lrMask);
    l->SetLayerColorAndOpacity(0x80FF0000);
    EXPECT_EQ(l->MarginsColor(), 0x40FF0000u);
    EXPECT_EQ(l->DigitsColor(), 0xFFFF0000u);
    TMask_Image image(true, false);
    const double mx0[4] = {0, 2000, 2000, 0}, my0[4] = {1024, 1024, 700, 700};
    const double mx1[4] = {2400, 4000, 4000, 2400}, my1[4] = {300, 300, 0, 0};
    image.AddCurveOfPolygon(false, 4, mx0, my0, false);
    // The first argument makes this a margin polygon, painted with half the layer's opacity: 0x80
    // becomes 0x40.
    image.AddCurveOfPolygon(true, 4, mx1, my1, false);
    l->PaintMaskObject(&image);
    const int mx = l->X4000_To_ScrAbscissa(1000), my = l->Y_To_ScrOrdinata(760);
    // Taken 30 columns left of the centre, and lower, to stay clear of the polygon's number.
    EXPECT_EQ(l->GetColorOfPoint(l->PixelIndex(mx - 30, my), mx - 30, my), 0x80FF0000u);
    const int gx = l->X4000_To_ScrAbscissa(3200), gy = l->Y_To_ScrOrdinata(100);
    EXPECT_EQ(l->GetColorOfPoint(l->PixelIndex(gx, gy), gx, gy), 0x40FF0000u);
    // This row is a value of about 410, below the first polygon's lower side at 700 and above the
    // margin's upper side at 300.
    EXPECT_EQ(l->GetColorOfPoint(l->PixelIndex(200, 60), 200, 60), 0u);
    // Polygon 1's number sits at its centre in the digits' colour.
    const int cx = l->X4000_To_ScrAbscissa(1000), cy = l->Y_To_ScrOrdinata(862);
    EXPECT_EQ(l->GetColorOfPoint(l->PixelIndex(cx, cy), cx, cy), 0xFFFF0000u);
}

TEST_F(MarkerLayersTest, TheMaskEditorDrawsPolygonsFindsThemAndRejectsBadSlots) {
    auto l = Make<TMaskEditLayer>(401, 101, lrMaskEdit);
    const double mx[] = {1000, 2000, 2000};
    const double my[] = {800, 800, 400};
    // Slot 2 gets three vertices, drawn as the selected polygon with vertex 1, the corner at
    // (2000, 800), selected.
    l->ReBulildAndPaintPoly(2, 3, mx, my, true, 1);
    const int x1 = l->X4000_To_ScrAbscissa(2000), y1 = l->Y_To_ScrOrdinata(800);
    EXPECT_EQ(l->ColorClass(x1, y1), tecSelVertex);
    EXPECT_EQ(l->GetColorOfPoint(l->PixelIndex(x1, y1), x1, y1), 0xFF00FFFFu);
    const int midX = (l->X4000_To_ScrAbscissa(1000) + x1) / 2;
    EXPECT_EQ(l->ColorClass(midX, y1), tecSelectPoly);
    // Starts at a value that is no valid answer, so the checks prove the call sets it: -1 for a
    // hit on an edge, otherwise the vertex index.
    int vertex = -9;
    EXPECT_EQ(l->CheckMousePosition(midX, y1 + 2, vertex), 2);
    EXPECT_EQ(vertex, -1);
    // One pixel off the corner is near the edges as well; the vertex takes precedence.
    EXPECT_EQ(l->CheckMousePosition(x1 + 1, y1 + 1, vertex), 2);
    EXPECT_EQ(vertex, 1);
    EXPECT_EQ(l->CheckMousePosition(50, 50, vertex), 0) << "nothing under the mouse answers slot 0";
    l->ClearAndDestroyPolygon(2);
    EXPECT_EQ(CountLit(*l), 0);
    EXPECT_THROW(l->ReBulildAndPaintPoly(8, 3, mx, my, false, -1), std::out_of_range);
}

}  // namespace
}  // namespace zs::test
