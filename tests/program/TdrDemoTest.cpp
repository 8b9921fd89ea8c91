// TDR on the simulated instrument, started as the program starts: the channel's simulated output
// shows the step, the signal is set up in ohms with its reference values, and the distance axis takes
// the velocity of the line.
#include <gtest/gtest.h>

#include "StartedProgram.h"
#include "instrument/AcqPointWriter.h"
#include "signal/TdrSettings.h"

namespace zs {
namespace {

TEST(TdrDemoTest, ReflectionsInOhmsOverMetres) {
    WithStartedProgram([](TProgramState& prog) {
        TProgramState* st = &prog;
        TRootTreeSpider& root = st->Root();
        root.Exec("Header OFF");
        const std::string output = root.Exec("GSS:Ch1:Output?");
        root.Exec("TDR:Mode TDR;:TDR:Ch1:Destination G1;:TDR:Ch1:VertScaleTDR Ohm;:TDR:Ch1:Polar Neg");
        root.Exec("TDR:HorScale Meter;:TDR:Veloc 0.5;:TDR:Ch1:RefAmplTDR 0.3");
        EXPECT_EQ(root.Exec("GSS:Ch1:Output?"), "TDR");
        EXPECT_EQ(root.Exec("Acq:Mode?"), "AVERAGE");
        EXPECT_EQ(GetTdrVertScaleOfChannel(*st, 0), 2);
        // The changes of mode and destination left the reference plane undefined.
        EXPECT_EQ(root.Exec("TDR:Ch1:RefPlane?"), "Undefined");
        root.Exec("TDR:Ch1:RefPlane 1.2E-8");
        SetupSignalForPainting(*st, 0);
        const TSignalObj& o = st->Signal.YT(Ch1);
        EXPECT_EQ(o.TDRTDT_Vert_Scale(), tvsOhm);
        EXPECT_NEAR(o.TDRTDT_AmplitudeWithPolarity(), -0.3, 1e-9);
        EXPECT_NEAR(o.TDR_RefPlaneTime(), 1.2e-8, 1e-15);
        EXPECT_EQ(o.Dimens_X_Auxiliary(), "m");
        EXPECT_NEAR(o.KSecToAux(), 2.997925e8 / 2 * 0.5, 1);
        EXPECT_NEAR(o.Epsilon(), 4, 1e-9);
        // Off again: the channel's own simulated output and volts come back.
        root.Exec("TDR:Mode Off");
        EXPECT_EQ(root.Exec("GSS:Ch1:Output?"), output);
        SetupSignalForPainting(*st, 0);
        EXPECT_EQ(st->Signal.YT(Ch1).TDRTDT_Vert_Scale(), tvsVAW);
    });
}

}  // namespace
}  // namespace zs
