// The TDR/TDT measurement computations on plain records, and the measurement table behind the
// parameter check groups.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/HandlerKinds.h"
#include "integrity/TdrMeas.h"
#include "program/StartedProgram.h"
#include "signal/SignalTypes.h"

namespace zs {
namespace {

// A TDR record: the baseline, an incident step of 0.2 V at point 100 and a reflection at point 300.
std::vector<double> Reflection(double baseline, double reflected, double sign = 1) {
    std::vector<double> p(600, sign * baseline);
    for (size_t i = 100; i < p.size(); ++i) p[i] = sign * (baseline + 0.2);
    for (size_t i = 300; i < p.size(); ++i) p[i] += sign * reflected;
    return p;
}

TEST(TdrReflectionTest, ReadsThePeakInPercentOfTheIncidentStep) {
    struct TCase {
        const char* What;
        std::vector<double> Points;
        bool Maximum;
        bool Negative;
        double Expected;
        int Found;
    };
    // Margins over the incident step's top (points 150..590): the baseline of the reflections is 0.2 V.
    const TCase cases[] = {
        {"flat at the baseline, max", std::vector<double>(600, 0.2), true, false, 0, 150},
        {"flat at the baseline, min", std::vector<double>(600, 0.2), false, false, 0, 150},
        {"open end, max", Reflection(0, 0.1), true, false, 50, 300},
        {"short, min", Reflection(0, -0.2), false, false, -100, 300},
        // A negative step: a dip below its baseline is a positive reflection.
        {"negative step, max", Reflection(0, 0.05, -1), true, true, 25, 300},
    };
    for (const TCase& c : cases) {
        int found = -2;
        const double r = TdrReflection(c.Points.data(), static_cast<int>(c.Points.size()), 150, 590, c.Maximum,
                                       c.Negative, c.Negative ? -0.2 : 0.2, 0.2, found);
        EXPECT_NEAR(r, c.Expected, 1e-9) << c.What;
        EXPECT_EQ(found, c.Found) << c.What;
    }
}

TEST(TdrReflectionTest, AZeroAmplitudeOrCrossedMarginsAreUndefined) {
    const std::vector<double> p = Reflection(0, 0.1);
    const int n = static_cast<int>(p.size());
    struct TCase {
        const char* What;
        int Left, Right;
        double Amplitude;
    };
    const TCase cases[] = {{"zero amplitude", 0, 599, 0},
                           {"left past right", 400, 300, 0.2},
                           {"beyond the record", 0, 600, 0.2},
                           {"before the record", -1, 300, 0.2}};
    for (const TCase& c : cases) {
        int found = 0;
        EXPECT_EQ(TdrReflection(p.data(), n, c.Left, c.Right, true, false, 0.2, c.Amplitude, found), NoPointValue)
            << c.What;
        EXPECT_EQ(TdtGain(p.data(), n, c.Left, c.Right, 0, c.Amplitude, found), NoPointValue) << c.What;
        EXPECT_EQ(found, -1) << c.What;
    }
}

TEST(TdtGainTest, AStepAtTheReferenceLevelHasGainOne) {
    // Zero 0.1 V, amplitude -0.3 V (a negative step): the level A + zero is -0.2 V.
    std::vector<double> p(400, 0.1);
    for (size_t i = 200; i < p.size(); ++i) p[i] = -0.2;
    int found = -1;
    const double g = TdtGain(p.data(), 400, 0, 399, 0.1, -0.3, found);
    EXPECT_NEAR(g, 1.0, 1e-12);
    EXPECT_EQ(found, 200);
    // Half the stimulus through the device under test.
    for (size_t i = 200; i < p.size(); ++i) p[i] = -0.05;
    EXPECT_NEAR(TdtGain(p.data(), 400, 0, 399, 0.1, -0.3, found), 0.5, 1e-12);
}

TEST(TdtGainTest, DecibelsOfNoGainAreUndefined) {
    EXPECT_NEAR(TdtDbGain(1), 0, 1e-12);
    EXPECT_NEAR(TdtDbGain(0.5), -6.0206, 1e-4);
    for (double g : {0.0, -0.5, NoPointValue}) EXPECT_EQ(TdtDbGain(g), NoPointValue) << g;
}

TEST(TdtDelayTest, TheSteepestPointIsTheMiddleOfTheEdge) {
    // A raised-cosine edge from point 190 to 230; its steepest point is 210.
    std::vector<double> p(500, 0);
    for (int i = 0; i < 500; ++i) {
        const double u = std::clamp((i - 190) / 40.0, 0.0, 1.0);
        p[static_cast<size_t>(i)] = 0.3 * (1 - std::cos(u * 3.141592653589793)) / 2;
    }
    std::vector<double> work, smoothed;
    EXPECT_EQ(TdtSteepestEdge(p.data(), 500, 0, 499, 1e-11, 0.3, work, smoothed), 210);
    // Outside the margins the edge is not seen.
    EXPECT_NE(TdtSteepestEdge(p.data(), 500, 300, 499, 1e-11, 0.3, work, smoothed), 210);
    EXPECT_EQ(TdtSteepestEdge(p.data(), 500, 300, 200, 1e-11, 0.3, work, smoothed), -1);
}

// Absent points hold no value: the scans pass over them wherever they lie, the first margin point too.
TEST(TdrAbsentPointsTest, TheScansSkipAbsentPoints) {
    std::vector<double> p = Reflection(0, 0.1);
    const int n = static_cast<int>(p.size());
    for (int i : {150, 151, 200, 350, 590}) p[static_cast<size_t>(i)] = NoPointValue;
    struct TCase {
        const char* What;
        bool Maximum, Negative;
        double Expected;
    };
    // Over 150..590 the points read 0.2 V before point 300 and 0.3 V from there; the baseline is 0.2 V.
    for (const TCase& c : {TCase{"max", true, false, 50}, TCase{"min", false, false, 0},
                           TCase{"negative max", true, true, 0}, TCase{"negative min", false, true, -50}}) {
        int found = -2;
        const double r = TdrReflection(p.data(), n, 150, 590, c.Maximum, c.Negative, 0.2, 0.2, found);
        EXPECT_NEAR(r, c.Expected, 1e-9) << c.What;
        ASSERT_GE(found, 152) << c.What;
        EXPECT_NE(p[static_cast<size_t>(found)], NoPointValue) << c.What;
    }
    int found = -2;
    EXPECT_NEAR(TdtGain(p.data(), n, 150, 590, 0, 0.3, found), 1, 1e-9);
    // A negative step finds the lowest point: (0.2 - 0.3) / -0.1.
    EXPECT_NEAR(TdtGain(p.data(), n, 150, 590, 0.3, -0.1, found), 1, 1e-9);
    // Margins over absent points only read nothing.
    EXPECT_EQ(TdrReflection(p.data(), n, 150, 151, true, false, 0.2, 0.2, found), NoPointValue);
    EXPECT_EQ(found, -1);
    EXPECT_EQ(TdtGain(p.data(), n, 150, 151, 0, 0.3, found), NoPointValue);
    std::vector<double> work, smoothed;
    EXPECT_EQ(TdtSteepestEdge(p.data(), n, 150, 151, 1e-11, 0.2, work, smoothed), -1);
    // The edge at point 300 is found among absent points around it.
    p[298] = p[303] = NoPointValue;
    const int edge = TdtSteepestEdge(p.data(), n, 250, 400, 1e-11, 0.2, work, smoothed);
    EXPECT_GE(edge, 298);
    EXPECT_LE(edge, 302);
}

// --- The table, through the program ---

void Check(TProgramState& st, int source, int button, bool on) {
    st.Signal.Tdr.Meas[static_cast<size_t>(source)].TdrParams->SetValueOfCheckBoxVarFromProgram(button, on);
}

TEST(TdrMeasTableTest, AFifthParameterPushesTheOldestOutThroughItsButton) {
    WithStartedProgram([](TProgramState& st) {
        st.Root().Exec("TDR:Mode TDR");
        st.Root().Exec("TDR:Measure ON");
        Check(st, tmsCh1, tdrpMinReflect, true);
        Check(st, tmsCh1, tdrpMaxReflect, true);
        Check(st, tmsCh2, tdrpMinReflect, true);
        Check(st, tmsCh2, tdrpMaxReflect, true);
        const auto& params = st.Integrity.Tdr.Meas.Params[0];
        ASSERT_EQ(params.size(), 4u);
        Check(st, tmsF1, tdrpMaxReflect, true);
        ASSERT_EQ(params.size(), 4u);
        // Ch1's MinReflect was the oldest: gone from the table and unchecked.
        EXPECT_EQ(params.front()->FTDRSource, tmsCh1);
        EXPECT_EQ(params.front()->CheckButtonNumber, tdrpMaxReflect);
        EXPECT_EQ(params.back()->FTDRSource, tmsF1);
        EXPECT_EQ(st.Signal.Tdr.Meas[tmsCh1].TdrParams->GetValueForProgram(), 2u);
        // The newest is the annotated one.
        EXPECT_EQ(st.Display.Annotations.Params.KindOfAnnotation(), tkaReflect);
        EXPECT_EQ(st.Display.Annotations.Params.GetAnnotatedParametr(tkaReflect), 3);
        // Unchecking removes and the later ones move down.
        Check(st, tmsCh2, tdrpMinReflect, false);
        ASSERT_EQ(params.size(), 3u);
        EXPECT_EQ(params[1]->FTDRSource, tmsCh2);
        EXPECT_EQ(params[1]->CheckButtonNumber, tdrpMaxReflect);
        EXPECT_EQ(TdrParamName(st, trmdTDR, tdrpMaxReflect), "Max Reflect");
        EXPECT_EQ(TdrParamName(st, trmdTDT, tdtpDbGain), "Gain dB");
    });
}

}  // namespace
}  // namespace zs
