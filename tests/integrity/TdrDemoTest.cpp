// The TDR/TDT measurements on the simulated instrument's circuits, through the whole program: every
// figure is compared with what follows from the circuit the generator was told to be. The simulated
// reflection of a load with coefficient g is 0.25 g of the generator's amplitude A, on an incident step
// of 0.5 A; a transmitted step is the gain times A, delayed by the circuit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <string>

#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "integrity/TdrMeas.h"
#include "integrity/TdrWizard.h"
#include "program/StartedProgram.h"
#include "signal/SignalObj.h"

namespace zs {
namespace {

constexpr double kAmplitude = 0.6;

void Exec(TProgramState& st, std::initializer_list<std::string> commands) {
    for (const std::string& c : commands) st.Root().Exec(c);
}

// Generator A on Ch1 without overshoot, slope or noise, a 5 MHz step; 2 ns/div around the trigger.
void SetUpGenerator(TProgramState& st, const std::string& mode) {
    Exec(st, {"Header OFF", "TDR:Mode " + mode, "TDR:Ch1:Destination G1", "GSS:A:Vert:TDROvershot 0",
              "GSS:A:Vert:TDRSkol 0", "GSS:A:Vert:Ch1:Noise 0", "GSS:A:Vert:Ch1:Amplitude 0.6",
              "GSS:A:Vert:Ch1:Offset 0", "GSS:A:Horiz:Frequency 5E6", "INSTR:TimeBase:ScaleT 2E-9",
              "TDR:Measure ON"});
}

const TReflectParam& Param(TProgramState& st, int mode, size_t i) {
    return *st.Integrity.Tdr.Meas.Params[mode == trmdTDT ? 1 : 0].at(i);
}

// Acquires until every measurement of the mode has a result (the first attempt shows the calibration
// warning instead).
void AcquireResults(TProgramState& st, int mode) {
    for (int k = 0; k < 12; ++k) {
        Acquire(st, 1);
        bool all = true;
        for (const auto& p : st.Integrity.Tdr.Meas.Params[mode == trmdTDT ? 1 : 0]) all &= p->FStat.n() >= 2;
        if (all) return;
    }
}

double ImpedanceOfReflection(double percent, double refAmpl) {
    const double g = percent / 100 * refAmpl / (0.25 * kAmplitude);
    return 50 * (1 + g) / (1 - g);
}

TEST(TdrDemoTest, ReflectionsGiveTheLoadImpedanceOfTheCircuit) {
    struct TCase {
        const char* Circuit;
        double Ohms;
        bool MatchedBefore;  // the margins see the matched line before the reflection
    };
    for (const TCase& c : {TCase{"Rx", 85, true}, TCase{"RR5015050", 150, false}}) {
        WithStartedProgram([&c](TProgramState& st) {
            SetUpGenerator(st, "TDR");
            // The trigger on the incident step; the reflections are read over the step's top.
            Exec(st, {std::string("GSS:A:TDRCircuit ") + c.Circuit, "Trig:Analog:Source Ch1",
                      "Trig:Analog:Ch1:Level 0.1", "TDR:Ch1:BaseLineTDR 0.3", "TDR:Ch1:RefAmplTDR 0.3"});
            // 1.5 ns and 9 ns after the trigger on a screen of -10..10 ns.
            st.Signal.Tdr.Meas[tmsCh1].LeftMargins->ChangeValueFromProgram(2300);
            st.Signal.Tdr.Meas[tmsCh1].RightMargins->ChangeValueFromProgram(3800);
            st.Signal.Tdr.Meas[tmsCh1].TdrParams->ChangeValueFromProgram(3);
            AcquireResults(st, trmdTDR);
            auto* dialogs = dynamic_cast<test::FakeDialogs*>(st.Env().Dialogs);
            ASSERT_TRUE(dialogs);
            size_t warnings = 0;
            for (const std::string& m : dialogs->messages)
                warnings += m.find("To ensure the correct TDR measurements") != std::string::npos;
            EXPECT_EQ(warnings, 1u) << c.Circuit;
            const TReflectParam& max = Param(st, trmdTDR, 1);
            ASSERT_EQ(max.CheckButtonNumber, tdrpMaxReflect);
            ASSERT_NE(max.FResultat, NoPointValue) << c.Circuit;
            EXPECT_EQ(max.FDimens, "%");
            EXPECT_NEAR(ImpedanceOfReflection(max.FResultat, 0.3), c.Ohms, 0.02 * c.Ohms) << c.Circuit;
            // Before its reflection the line is matched: the smallest reading is the incident step's top.
            if (c.MatchedBefore) {
                EXPECT_NEAR(Param(st, trmdTDR, 0).FResultat, 0, 0.5) << c.Circuit;
            }
            const std::string res = st.Root().Exec("TDR:Res?");
            EXPECT_NE(res.find("Max Reflect Ch1: "), std::string::npos) << res;
            EXPECT_NE(res.find("%; min "), std::string::npos) << res;
        });
    }
}

// Transmission: the gain of the circuit and its delay against the plain stimulus (a fast edge, so that its
// steepest point is sharp), the trigger on a
// TDR step of the same generator on Ch4 (the external trigger input).
TEST(TdrDemoTest, TransmissionGivesTheGainAndDelayOfTheCircuit) {
    struct TCase {
        const char* Circuit;
        double Gain;
    };
    double delays[2] = {0, 0};
    double dt = 0;
    int k = 0;
    for (const TCase& c : {TCase{"Stimul", 1}, TCase{"DB6NS3", 0.5}}) {
        WithStartedProgram([&](TProgramState& st) {
            SetUpGenerator(st, "TDT");
            Exec(st, {std::string("GSS:A:TDTCircuit ") + c.Circuit, "GSS:Ch4:Generator A", "GSS:Ch4:Output TDR",
                      "GSS:A:Vert:Ch4:Amplitude 0.6", "Trig:Analog:Source Extern", "Trig:Analog:Ch4:Level 0.1",
                      "INSTR:TimeBase:ScaleT 5E-9", "GSS:A:Horiz:PulseRiseT 2E-10", "TDR:Ch1:RefAmplTDT 0.6", "TDR:Ch1:RefZeroTDT 0"});
            st.Signal.Tdr.Meas[tmsCh1].TdtParams->ChangeValueFromProgram(7);
            AcquireResults(st, trmdTDT);
            const TReflectParam& delay = Param(st, trmdTDT, 0);
            const TReflectParam& gain = Param(st, trmdTDT, 1);
            const TReflectParam& db = Param(st, trmdTDT, 2);
            ASSERT_NE(gain.FResultat, NoPointValue) << c.Circuit;
            EXPECT_NEAR(gain.FResultat, c.Gain, 0.02 * c.Gain) << c.Circuit;
            EXPECT_NEAR(db.FResultat, 20 * std::log10(c.Gain), 0.2) << c.Circuit;
            EXPECT_EQ(db.FDimens, "dB");
            ASSERT_NE(delay.FResultat, NoPointValue) << c.Circuit;
            EXPECT_EQ(delay.FDimens, "s");
            delays[k++] = delay.FResultat;
            dt = st.Signal.YT(Ch1).ArgNaTchkMain();
        });
    }
    EXPECT_NEAR(delays[1] - delays[0], 3e-9, dt) << "one sample is " << dt;
}

TEST(TdrDemoTest, AZeroReferenceAmplitudeReadsUndefined) {
    WithStartedProgram([](TProgramState& st) {
        SetUpGenerator(st, "TDT");
        Exec(st, {"GSS:A:TDTCircuit Stimul", "Trig:Analog:Source Ch1", "Trig:Analog:Ch1:Level 0.1",
                  "TDR:Ch1:RefAmplTDT 0"});
        st.Signal.Tdr.Meas[tmsCh1].TdtParams->ChangeValueFromProgram(6);
        for (int k = 0; k < 3; ++k) Acquire(st, 1);
        EXPECT_EQ(Param(st, trmdTDT, 0).FResultat, NoPointValue);
        EXPECT_EQ(Param(st, trmdTDT, 1).FResultat, NoPointValue);
        EXPECT_NE(st.Root().Exec("TDR:Res?").find("Gain Ch1: Undefined"), std::string::npos);
    });
}

}  // namespace
}  // namespace zs

namespace zs {
namespace {

// The normalization procedure on the simulated step: a calibration of Ch1 walks its stages with the
// demo's acquisitions and finds the step the generator was told to make.
TEST(TdrDemoTest, TheCalibrationWalksItsStagesOnTheSimulatedStep) {
    WithStartedProgram([](TProgramState& st) {
        SetUpGenerator(st, "TDT");
        Exec(st, {"GSS:A:TDTCircuit Stimul", "Trig:Analog:Source Ch1", "Trig:Analog:Ch1:Level 0.1", "TB:TrigPos 30"});
        Acquire(st, 2);
        std::vector<int> stages;
        TTdrWizardView view;
        TTdrWizard w(st, 0, dutSingle, true, view);
        w.FormShow();
        for (int tick = 0; tick < 200000 && w.Running(); ++tick) {
            MainAcquisitionTick(st);
            if (stages.empty() || stages.back() != w.Stage()) stages.push_back(w.Stage());
        }
        ASSERT_TRUE(w.IsFinished());
        EXPECT_EQ(stages, (std::vector<int>{tdtnfCheckGeneratorAndFindPreliminaryRefTime, tdtnfFindRefTimeFine}));
        EXPECT_NEAR(w.StepAmplitude(), kAmplitude, 0.02 * kAmplitude);
        EXPECT_NEAR(w.VoltageOfZero(), 0, 0.005);
        // The trigger at 0.1 V on a raised-cosine edge of 2 ns from 0 to 0.6 V (at u = acos(2/3) / pi of the
        // edge): the half level comes (1 - 2u) ns later.
        const double expected = (1 - 2 * std::acos(2.0 / 3) / 3.141592653589793) * 1e-9;
        EXPECT_NEAR(w.TimeOfRefPlane(), expected, st.Signal.YT(Ch1).ArgNaTchkMain());
        w.Destroy(true);
        EXPECT_NEAR(st.Signal.Tdr.Ch[0].RefAmplTDT->GetValueForProgram(), w.StepAmplitude(), 1e-4);
        EXPECT_TRUE(st.Signal.SignalSources.GetEnablity(snM1));
    });
}

}  // namespace
}  // namespace zs
