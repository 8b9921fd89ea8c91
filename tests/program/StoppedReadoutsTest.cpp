// A channel's scale, offset or position changed while the program is stopped reaches every reader of it
// at once, by the road an acquisition's record takes: the trace on the screen, the Scales page and the top
// strip name the same view, with a probe's attenuation too. And a calibration leaves no record of its own
// set-up behind for them to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "StartedProgram.h"
#include "display/DisplayServices.h"
#include "display/DisplayState.h"
#include "display/ResultPages.h"
#include "display/ScopeCRT.h"
#include "display/StatusTexts.h"
#include "display/TotalSignalLayer.h"
#include "framework/ValueText.h"
#include "signal/SignalObj.h"
#include "signal/TimeBaser.h"
#include "support/LitPixels.h"

namespace zs {
namespace {

void Single(TProgramState& st) {
    Remote(st, "*RunControl Single");
    ASSERT_TRUE(TickUntil(st, [&] { return Remote(st, "*RunControl?") == "STOP"; }));
    // The stopped program's refreshes.
    for (int i = 0; i < 3; ++i) MainAcquisitionTick(st);
}

std::string ScalesCell(TProgramState& st, int column) {
    TBottomPage* page = st.Display.Pages.PageControl.GetPage("Scales");
    return page ? page->CellValue(1, column) : std::string();
}

// The screen row of a value on a layer of `rows` rows, for a view of `perDiv` units a division, `middle`
// at the centre and the centre moved by `position` divisions: 8 divisions over the rows.
double RowOf(double v, int rows, double perDiv, double middle, double position) {
    return (1 - position * 0.25) * (rows / 2) - (v - middle) * rows / (8 * perDiv);
}

TEST(StoppedReadouts, AChangeWhileStoppedReachesTheScreenAndThePageAsTheStripNamesIt) {
    WithStartedProgram([](TProgramState& st) {
        CreateScopeCRT(st).SetSizeAndPosition(0, 0, 801, 600);
        // A 0.6 V sine on Ch1 behind a 10:1 probe: 6 V at the probe's tip as the channel shows it.
        for (const char* line :
             {"Header OFF", "GSS:Ch1:Generator A", "GSS:Ch1:Output Sinewave", "GSS:A:Horiz:Frequency 33.333e6",
              "GSS:A:Vert:Ch1:Amplitude 0.6", "GSS:A:Vert:Ch1:Offset 0", "GSS:A:Vert:Ch1:Noise 0",
              "Ch1:Atten:Unit Ratio", "Ch1:Atten:Ratio 10", "Ch1:Scale 1", "Ch1:Offset 0", "Ch1:Position 0"})
            Remote(st, line);
        Single(st);
        ASSERT_EQ(ScalesCell(st, 1), "1 V/div");
        const TSignalObj& o = st.Signal.YT(Ch1);
        const struct {
            const char* Change;
            double PerDiv, Middle, Position;  // the view the settings name, in volts at the probe's tip
            const char* Scale;                // the Scales page's first two cells
            const char* Offset;
        } cases[] = {
            {"Ch1:Scale 2", 2, 0, 0, "2 V/div", " 0 V"},
            {"Ch1:Offset 1.5", 2, 1.5, 0, "2 V/div", "1.5 V"},
            // The page's offset is the level at the screen's centre: 1.5 V less one division of 2 V.
            {"Ch1:Position 1", 2, 1.5, 1, "2 V/div", "-500 mV"},
            {"Ch1:Scale 0.5", 0.5, 1.5, 1, "500 mV/div", "1 V"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Change);
            Remote(st, c.Change);
            const auto shown = [&] { return ScalesCell(st, 1) == c.Scale && ScalesCell(st, 2) == c.Offset; };
            ASSERT_TRUE(TickUntil(st, shown)) << ScalesCell(st, 1) << ", " << ScalesCell(st, 2);
            // The top strip names the same scale, and the settings' own replies too.
            EXPECT_EQ(GetTopTextZone(st, ttzCh1).StrVal(0, 0), c.Scale);
            EXPECT_EQ(Remote(st, "Ch1:Scale?"), c.Scale);
            EXPECT_EQ(Remote(st, "*RunControl?"), "STOP");
            // The record on the screen is drawn on that view, each point on the row its value takes there.
            const TTotalSignalLayer* layer = nullptr;
            ASSERT_TRUE(TickUntil(st, [&] { return (layer = st.Display.Panel->GetLayerOfSignal(Ch1)) != nullptr; }));
            int drawn = 0;
            for (int i = 0; i < o.KolPointsAbs(); ++i) {
                const double row = RowOf(o.GetReAbs(i), layer->YLast(), c.PerDiv, c.Middle, c.Position);
                if (row < 2 || row > layer->YLast() - 2) continue;  // clipped to the plotting rows
                ASSERT_NEAR(layer->PointRows()[i], row, 0.5 + 1e-6) << "point " << i;
                ++drawn;
            }
            EXPECT_GT(drawn, o.KolPointsAbs() / 10);
        }
    });
}

// A probe's ratio (or its unit) changed while stopped: the record on the screen is in the probe's units
// the strip names, each point the acquired volts times the ratio, so the trace stays where it was drawn
// and every reader of the record (a measurement, a transfer) reads the probe's values.
TEST(StoppedReadouts, AProbeChangedWhileStoppedRescalesTheRecordOnTheScreen) {
    WithStartedProgram([](TProgramState& st) {
        CreateScopeCRT(st).SetSizeAndPosition(0, 0, 801, 600);
        for (const char* line :
             {"Header OFF", "GSS:Ch1:Generator A", "GSS:Ch1:Output Sinewave", "GSS:A:Horiz:Frequency 33.333e6",
              "GSS:A:Vert:Ch1:Amplitude 0.6", "GSS:A:Vert:Ch1:Offset 0", "GSS:A:Vert:Ch1:Noise 0", "Ch1:Scale 0.2",
              "Ch1:Offset 0", "Ch1:Position 0"})
            Remote(st, line);
        Single(st);
        const TSignalObj& o = st.Signal.YT(Ch1);
        std::vector<double> volts;
        for (int i = 0; i < o.KolPointsAbs(); ++i) volts.push_back(o.GetReAbs(i));
        ASSERT_GT(std::count_if(volts.begin(), volts.end(), [](double v) { return std::fabs(v) > 0.2; }), 10);
        const struct {
            std::vector<const char*> Lines;
            double Ratio;       // of the probe's units to the acquired volts
            const char* Scale;  // the strip's scale
        } cases[] = {
            {{"Ch1:Atten:Unit Ratio", "Ch1:Atten:Ratio 10"}, 10, "2 V/div"},
            {{"Ch1:Atten:Ratio 2.5"}, 2.5, "500 mV/div"},
            {{"Ch1:Atten:Unit DB", "Ch1:Atten:DB 20"}, 10, "2 V/div"},
            {{"Ch1:Atten:Dimens Ampere"}, 10, "2 A/div"},
            {{"Ch1:Atten:Unit Off"}, 1, "200 mV/div"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Lines.front());
            for (const char* line : c.Lines) Remote(st, line);
            EXPECT_EQ(GetTopTextZone(st, ttzCh1).StrVal(0, 0), c.Scale);
            EXPECT_EQ(Remote(st, "*RunControl?"), "STOP");
            // The Scales page names the strip's scale.
            EXPECT_TRUE(TickUntil(st, [&] { return ScalesCell(st, 1) == c.Scale; })) << ScalesCell(st, 1);
            for (size_t i = 0; i < volts.size(); ++i) {
                if (volts[i] == NoPointValue) continue;
                ASSERT_NEAR(o.GetReAbs(static_cast<int>(i)), c.Ratio * volts[i], 1e-9 * c.Ratio) << "point " << i;
            }
            const TTotalSignalLayer* layer = nullptr;
            ASSERT_TRUE(TickUntil(st, [&] { return (layer = st.Display.Panel->GetLayerOfSignal(Ch1)) != nullptr; }));
            int drawn = 0;
            for (size_t i = 0; i < volts.size(); ++i) {
                const double row = RowOf(volts[i], layer->YLast(), 0.2, 0, 0);  // where it was first drawn
                if (volts[i] == NoPointValue || row < 2 || row > layer->YLast() - 2) continue;
                ASSERT_NEAR(layer->PointRows()[i], row, 0.5 + 1e-6) << "point " << i;
                ++drawn;
            }
            EXPECT_GT(drawn, o.KolPointsAbs() / 10);
        }
    });
}

// Stopped, a relayout of the screens (a side menu opened or closed, with a mask test on or not) draws the
// stopped record again as the acquisition drew it: back at the first size, as many columns and pixels lit.
TEST(StoppedReadouts, ARelayoutDrawsTheStoppedTraceAsTheAcquisitionDid) {
    WithStartedProgram([](TProgramState& st) {
        CreateScopeCRT(st).SetSizeAndPosition(0, 0, 801, 600);
        for (const char* line : {"Header OFF", "*RunControl Stop", "GSS:Ch1:Generator A", "GSS:Ch1:Output Sinewave",
                                 "GSS:A:Horiz:Frequency 33.333e6", "GSS:A:Vert:Ch1:Amplitude 0.6",
                                 "GSS:A:Vert:Ch1:Noise 0", "Ch1:Scale 0.2"})
            Remote(st, line);
        for (bool mask : {false, true}) {
            SCOPED_TRACE(mask ? "with a mask test" : "without a mask test");
            if (mask) {
                for (const char* line : {"Mask:TestOn ON", "Mask:CompareWith Ch1"}) Remote(st, line);
                Single(st);
                for (const char* line : {"Mask:CreateAs Auto", "Mask:Auto:DeltaX 0.2", "Mask:Auto:Deltay 0.25",
                                         "Mask:Auto:Build", "Mask:Testing ON"})
                    Remote(st, line);
            }
            Single(st);
            const auto [pixels, columns] = test::LitPixels(st, Ch1);
            ASSERT_GT(columns, 700);
            for (int width : {601, 801}) {
                SCOPED_TRACE(width);
                CreateScopeCRT(st).SetSizeAndPosition(0, 0, width, 600);
                ASSERT_TRUE(TickUntil(st, [&] { return test::LitPixels(st, Ch1).second > (width - 100) * 7 / 8; }))
                    << test::LitPixels(st, Ch1).second << " columns lit";
                // Back at the first width, the same trace as the acquisition's.
                const auto [p, c] = test::LitPixels(st, Ch1);
                if (width == 801) {
                    EXPECT_NEAR(c, columns, 0.02 * columns);
                    EXPECT_NEAR(p, pixels, 0.1 * pixels);
                }
                EXPECT_EQ(Remote(st, "*RunControl?"), "STOP");
            }
        }
    });
}

// Stopped at once after the start, before any acquisition: the channel has no record yet, and the Scales
// page names the scales the settings give it, as the strip does, not an empty record's defaults.
TEST(StoppedReadouts, BeforeTheFirstAcquisitionThePageNamesTheSettingsScales) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF;:*RunControl Stop");
        for (int i = 0; i < 3; ++i) MainAcquisitionTick(st);
        ASSERT_FALSE(st.Instrument.Acq.HoldsWrittenPoints[0]) << "no acquisition yet";
        ASSERT_NE(st.Display.Pages.PageControl.GetPage("Scales"), nullptr);
        EXPECT_EQ(ScalesCell(st, 1), Remote(st, "Ch1:Scale?"));
        EXPECT_EQ(ScalesCell(st, 3), Remote(st, "INSTR:TimeBase:ScaleT?"));
        EXPECT_NEAR(ParseValueWithPrefix(ScalesCell(st, 4), "s"), GetPretriggerTime(st), 1e-12);
    });
}

// The timebase calibration acquires at its own time scales; when it ends, the record it left is not shown
// as the user's: the Scales page names the timebase the settings have again, and no points remain.
TEST(StoppedReadouts, ACalibrationLeavesNoRecordOfItsOwnTimebase) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        QuietDemoInputs(st);
        Remote(st, "INSTR:TimeBase:ScaleT 10 ns");
        Single(st);
        ASSERT_EQ(ScalesCell(st, 3), "10 ns/div");
        EXPECT_EQ(RemoteReply(st, "Flash:TB:Calibr:Autocal"), "");
        ASSERT_TRUE(TickUntil(st, [&] { return ScalesCell(st, 3) == "10 ns/div"; })) << ScalesCell(st, 3);
        EXPECT_NEAR(ParseValueWithPrefix(ScalesCell(st, 4), "s"), GetPretriggerTime(st), 1e-12);
        EXPECT_NEAR(GetTimeScaleValue(st), 10e-9, 1e-15);
        const TSignalObj& o = st.Signal.YT(Ch1);
        for (int i = 0; i < o.KolPointsAbs(); ++i) ASSERT_EQ(o.GetReAbs(i), NoPointValue) << "point " << i;
    });
}

}  // namespace
}  // namespace zs
