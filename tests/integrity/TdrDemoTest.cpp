// The TDR/TDT measurements on the simulated instrument's circuits, through the whole program: every
// figure is compared with what follows from the circuit the generator was told to be. A load R on the
// 50-ohm line reflects (R - 50) / (R + 50) of the incident step, which is half the generator's amplitude
// A; a transmitted step is the gain times A, delayed by the circuit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "core/ModelTable.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/ValueText.h"
#include "integrity/TdrMeas.h"
#include "integrity/TdrWizard.h"
#include "program/StartedProgram.h"
#include "signal/SignalObj.h"
#include "signal/TimeBaser.h"

namespace zs {
namespace {

constexpr double kTdrAmplitude = 0.6;
constexpr double kIncident = kTdrAmplitude / 2;

void Exec(TProgramState& st, std::initializer_list<std::string> commands) {
    for (const std::string& c : commands) st.Root().Exec(c);
}

double Rho(double ohms) { return (ohms - 50) / (ohms + 50); }

// Generator A on Ch1 without overshoot, slope or noise, a 5 MHz step; 2 ns/div around the trigger.
void SetUpGenerator(TProgramState& st, const std::string& mode) {
    Exec(st, {"Header OFF", "TDR:Mode " + mode, "TDR:Ch1:Destination G1", "GSS:A:Vert:TDROvershot 0",
              "GSS:A:Vert:TDRSkol 0", "GSS:A:Vert:Ch1:Noise 0", "GSS:A:Vert:Ch1:Amplitude 0.6",
              "GSS:A:Vert:Ch1:Offset 0", "GSS:A:Horiz:Frequency 5E6", "INSTR:TimeBase:ScaleT 2E-9", "TDR:Measure ON"});
}

// A TDR circuit on Ch1 with a 0.2 ns edge, triggered on the incident step (at a third of it, so the step
// is on top from about 0.15 ns); the reflections are read against the step's top in its own size, so a
// reflection in percent is 100 rho.
void SetUpCircuit(TProgramState& st, const std::string& circuit) {
    SetUpGenerator(st, "TDR");
    Exec(st, {"GSS:A:TDRCircuit " + circuit, "GSS:A:Horiz:PulseRiseT 2E-10", "Trig:Analog:Source Ch1",
              "Trig:Analog:Ch1:Level 0.1", "TDR:Ch1:BaseLineTDR 0.3", "TDR:Ch1:RefAmplTDR 0.3"});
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

// One acquisition started as a user starts it, and its end.
void TdrSingle(TProgramState& st) {
    Remote(st, "*RunControl Single");
    TickUntil(st, [&] { return Remote(st, "*RunControl?") == "STOP"; });
    ASSERT_EQ(Remote(st, "*RunControl?"), "STOP");
}

// The record's points whose times are nearest to t0 and t1, and their extreme in percent of the
// incident step over the baseline, read here from the record itself (absent points left out).
double ReflectionFromRecord(const TSignalObj& o, double t0, double t1, bool maximum, double baseline,
                            double amplitude) {
    const int n = o.KolPointsAbs();
    const int a = std::clamp(static_cast<int>(std::lround(o.GetPointOfSignal_for_MainTime(t0))), 0, n - 1);
    const int b = std::clamp(static_cast<int>(std::lround(o.GetPointOfSignal_for_MainTime(t1))), 0, n - 1);
    bool any = false;
    double best = 0;
    for (int i = a; i <= b; ++i) {
        const double v = o.ReVAW()[static_cast<size_t>(i)];
        if (v == NoPointValue) continue;
        if (!any || (maximum ? v > best : v < best)) best = v;
        any = true;
    }
    return any ? (best - baseline) / amplitude * 100 : NoPointValue;
}

double ReplyTime(TProgramState& st, const std::string& query) { return ParseValueWithPrefix(Remote(st, query), "s"); }

std::string Seconds(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", t);
    return buf;
}

// The figure after `label` in a "TDR:Res" reply, up to its unit's end (";" or the line's end).
double FigureAfter(const std::string& res, const std::string& label) {
    const size_t at = res.find(label);
    if (at == std::string::npos) return NoPointValue;
    const size_t from = at + label.size();
    const size_t to = res.find_first_of(";\r\n", from);
    return ParseValueWithPrefix(res.substr(from, to == std::string::npos ? std::string::npos : to - from), "%");
}

// Margins typed as times: whatever the record length, the reply is the time typed (to one screen quantum,
// 5 ps at 2 ns/div) and the measurement reads the record's points at those times.
TEST(TdrDemoTest, MarginsTypedAsTimesSelectTheRecordAtThoseTimes) {
    WithStartedProgram(
        [](TProgramState& st) {
            SetUpCircuit(st, "Rx");
            Exec(st, {"TDR:Ch1:TdrParams MaxReflect"});
            for (int length : {500, 2000, 4000, 16000}) {
                Remote(st, "INSTR:TimeBase:RecLen " + std::to_string(length));
                ASSERT_EQ(GetRecLen(st), length);
                // Typed before the record of this length is taken: 1.5 ns (on the step's top, before the
                // reflection) to 7 ns (on the load's level).
                Remote(st, "TDR:Ch1:LeftMargins 1.5E-9");
                Remote(st, "TDR:Ch1:RightMargins 7E-9");
                const double t0 = ReplyTime(st, "TDR:Ch1:LeftMargins?"), t1 = ReplyTime(st, "TDR:Ch1:RightMargins?");
                EXPECT_NEAR(t0, 1.5e-9, 2.5e-12) << length;
                EXPECT_NEAR(t1, 7e-9, 2.5e-12) << length;
                AcquireResults(st, trmdTDR);
                const TSignalObj& o = st.Signal.YT(Ch1);
                ASSERT_EQ(o.KolPointsAbs(), length);
                const TReflectParam& max = Param(st, trmdTDR, 0);
                ASSERT_NE(max.FResultat, NoPointValue) << length;
                const double expected = ReflectionFromRecord(o, t0, t1, true, 0.3, 0.3);
                EXPECT_NEAR(max.FResultat, expected, 1e-9) << length;
                EXPECT_NEAR(max.FResultat / 100, Rho(85), 0.01) << length;
                EXPECT_EQ(ReplyTime(st, "TDR:Ch1:LeftMargins?"), t0) << "the record does not move the margin";
            }
        },
        tou_TS5145);
}

// With the screen in a distance, the margins are shown and typed as the distance along the line of their
// time (a reflection travels the line twice): they select the part of the record at those times.
TEST(TdrDemoTest, MarginsFollowTheScreensDistanceUnit) {
    WithStartedProgram(
        [](TProgramState& st) {
            SetUpCircuit(st, "Rx");
            Exec(st, {"TDR:Ch1:TdrParams MaxReflect"});
            constexpr double kMetresPerSecond = 299792458.0 / 2;  // velocity factor 1, there and back
            for (const auto& [scale, perMetre, unit] :
                 {std::tuple{"Meter", 1.0, "m"}, std::tuple{"Foot", 1 / 0.3048, "ft"}}) {
                Remote(st, std::string("TDR:HorScale ") + scale);
                // 2 ns per division, the screen of the time test.
                Remote(st, std::string(perMetre == 1.0 ? "TB:ScaleMetre " : "TB:ScaleFoot ") +
                               Seconds(2e-9 * kMetresPerSecond * perMetre));
                const double d0 = 1.5e-9 * kMetresPerSecond * perMetre, d1 = 7e-9 * kMetresPerSecond * perMetre;
                Remote(st, "TDR:Ch1:LeftMargins " + Seconds(d0));
                Remote(st, "TDR:Ch1:RightMargins " + Seconds(d1));
                const std::string left = Remote(st, "TDR:Ch1:LeftMargins?"),
                                  right = Remote(st, "TDR:Ch1:RightMargins?");
                ASSERT_EQ(left.substr(left.size() - std::strlen(unit)), unit) << left;
                EXPECT_NEAR(ParseValueWithPrefix(left, unit), d0, 2e-3 * d0) << left;
                EXPECT_NEAR(ParseValueWithPrefix(right, unit), d1, 2e-3 * d1) << right;
                AcquireResults(st, trmdTDR);
                const double t0 = ParseValueWithPrefix(left, unit) / perMetre / kMetresPerSecond;
                const double t1 = ParseValueWithPrefix(right, unit) / perMetre / kMetresPerSecond;
                const TReflectParam& max = Param(st, trmdTDR, 0);
                ASSERT_NE(max.FResultat, NoPointValue) << scale;
                EXPECT_NEAR(max.FResultat, ReflectionFromRecord(st.Signal.YT(Ch1), t0, t1, true, 0.3, 0.3), 1e-9)
                    << scale;
                EXPECT_NEAR(max.FResultat / 100, Rho(85), 0.01) << scale;
            }
        },
        tou_TS5145);
}

// Every circuit reads its load: on the Ohm (or, for the open end, the Rho) scale of the record, and in
// "TDR:Res" as a reflection of rho = (R - 50) / (R + 50).
TEST(TdrDemoTest, EveryCircuitReadsItsLoad) {
    struct TCase {
        const char* Circuit;
        double Ohms;
        double From, To;  // where the line shows the load (s after the trigger)
    };
    // RR5015050: 150 ohms from 2 ns after the step for 3 ns, then its bounces off the 50-ohm end.
    for (const TCase& c : {TCase{"Rx", 85, 4e-9, 9e-9}, TCase{"R50", 50, 4e-9, 9e-9}, TCase{"Short", 0, 4e-9, 9e-9},
                           TCase{"Open", 1e10, 4e-9, 9e-9}, TCase{"RR5015050", 150, 2.5e-9, 4.5e-9}}) {
        WithStartedProgram(
            [&c](TProgramState& st) {
                SetUpCircuit(st, c.Circuit);
                const bool open = c.Ohms > 1e6;
                // The 50-ohm zone of the scale lies 1 to 0.5 ns before the reference plane: on the step's top.
                Exec(st, {std::string("TDR:Ch1:VertScaleTDR ") + (open ? "Rho" : "Ohm"), "TDR:Ch1:RefPlane 1.8E-9",
                          "TDR:Ch1:TdrParams MinReflect,MaxReflect", "TDR:Ch1:LeftMargins " + Seconds(c.From),
                          "TDR:Ch1:RightMargins " + Seconds(c.To)});
                AcquireResults(st, trmdTDR);
                auto* dialogs = dynamic_cast<test::FakeDialogs*>(st.Env().Dialogs);
                ASSERT_TRUE(dialogs);
                size_t warnings = 0;
                for (const std::string& m : dialogs->messages)
                    warnings += m.find("To ensure the correct TDR measurements") != std::string::npos;
                EXPECT_EQ(warnings, 1u) << "the calibration warning shows once: " << c.Circuit;
                const double rho = open ? 1 : Rho(c.Ohms);
                for (size_t i = 0; i < 2; ++i) {
                    const TReflectParam& r = Param(st, trmdTDR, i);
                    ASSERT_NE(r.FResultat, NoPointValue) << c.Circuit;
                    EXPECT_NEAR(r.FResultat / 100, rho, 0.01) << c.Circuit << " " << i;
                }
                const std::string res = Remote(st, "TDR:Res?");
                for (const char* name : {"Min Reflect Ch1: ", "Max Reflect Ch1: "})
                    EXPECT_NEAR(FigureAfter(res, name) / 100, rho, 0.01) << c.Circuit << ": " << res;
                // The scale over the same times, as the screen shows it.
                const TSignalObj& o = st.Signal.YT(Ch1);
                ASSERT_EQ(o.TDRTDT_Vert_Scale(), open ? tvsRho : tvsOhm);
                const int n = o.KolPointsAbs();
                std::vector<double> shown;
                for (int i = 0; i < n; ++i) {
                    const double v = o.GetReAbs(i);  // in order, as the painter reads it
                    const double t = o.GetMainTimeOf_PointOfSignal(i);
                    if (t >= c.From && t <= c.To && v != NoPointValue) shown.push_back(v);
                }
                ASSERT_FALSE(shown.empty()) << c.Circuit;
                const double expected = open ? 1 : c.Ohms;
                const double allowed = open ? 0.02 : std::max(0.02 * c.Ohms, 1.0);
                for (double v :
                     {*std::min_element(shown.begin(), shown.end()), *std::max_element(shown.begin(), shown.end())})
                    EXPECT_NEAR(v, expected, allowed) << c.Circuit;
            },
            tou_TS5145);
    }
}

// Absent points never enter the statistics: on the Ohm scale with the margins before the step, and
// after the change back to volts (which restarts the statistics), every figure of "TDR:Res" is a
// reading of the record.
TEST(TdrDemoTest, AbsentPointsAndScaleChangesKeepTheStatisticsTrue) {
    WithStartedProgram(
        [](TProgramState& st) {
            SetUpCircuit(st, "Rx");
            Exec(st, {"TDR:Ch1:VertScaleTDR Ohm", "TDR:Ch1:RefPlane 1.8E-9", "TDR:Ch1:LeftMargins -8E-9",
                      "TDR:Ch1:RightMargins -2E-9", "TDR:Ch1:TdrParams MinReflect"});
            Remote(st, "*RunControl Stop");
            for (int k = 0; k < 3; ++k) TdrSingle(st);
            const TReflectParam& min = Param(st, trmdTDR, 0);
            EXPECT_EQ(min.FStat.n(), 2) << "the first Single shows the calibration warning";
            Remote(st, "TDR:Ch1:VertScaleTDR Volt");
            EXPECT_EQ(min.FStat.n(), 0) << "a new scale starts the statistics again";
            TdrSingle(st);
            const double t0 = ReplyTime(st, "TDR:Ch1:LeftMargins?"), t1 = ReplyTime(st, "TDR:Ch1:RightMargins?");
            const double expected = ReflectionFromRecord(st.Signal.YT(Ch1), t0, t1, false, 0.3, 0.3);
            ASSERT_NE(expected, NoPointValue);
            // Before the step the line is at 0 V: 100 % below the step's top.
            EXPECT_NEAR(expected, -100, 1);
            EXPECT_NEAR(min.FResultat, expected, 1e-9);
            const std::string res = Remote(st, "TDR:Res?");
            EXPECT_EQ(res.find("e+"), std::string::npos) << res;
            ASSERT_EQ(res.rfind("Min Reflect Ch1: ", 0), 0u) << res;
            for (const char* label : {"Min Reflect Ch1: ", "; min ", "; max ", "; mean "})
                EXPECT_NEAR(FigureAfter(res, label), expected, 0.01) << label << res;
            EXPECT_NE(res.find("; n 1"), std::string::npos) << res;
        },
        tou_TS5145);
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
                      "INSTR:TimeBase:ScaleT 5E-9", "GSS:A:Horiz:PulseRiseT 2E-10", "TDR:Ch1:RefAmplTDT 0.6",
                      "TDR:Ch1:RefZeroTDT 0"});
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
// A remote client's change while the normalization window runs is a step of its own: the window puts back
// what it changed (here both channels' display), and the client's value stays.
TEST(TdrDemoTest, AClientsChangeWhileTheNormalizationRunsStays) {
    WithStartedProgram([](TProgramState& st) {
        SetUpGenerator(st, "TDT");
        Exec(st, {"GSS:A:TDTCircuit Stimul", "Trig:Analog:Source Ch1", "Trig:Analog:Ch1:Level 0.1", "TB:TrigPos 30"});
        Acquire(st, 2);
        const std::string display = Remote(st, "Ch1:Display?");
        TTdrWizardView view;
        TTdrWizard w(st, 0, dutSingle, true, view);
        w.FormShow();
        int tick = 0;
        test::WaitUntil([&] { return !w.Running(); },
                        [&] {
                            MainAcquisitionTick(st);
                            // A client's change while the procedure runs, once it has begun.
                            if (tick++ == 10) {
                                EXPECT_EQ(Remote(st, "Acq:NAvg 77"), "");
                            }
                        });
        w.Destroy(false);
        EXPECT_EQ(Remote(st, "Acq:NAvg?"), "77 ");
        EXPECT_EQ(Remote(st, "Ch1:Display?"), display);
        Remote(st, "*Undo");
        EXPECT_NE(Remote(st, "Acq:NAvg?"), "77 ") << "the client's change is its own undo step";
    });
}

TEST(TdrDemoTest, TheCalibrationWalksItsStagesOnTheSimulatedStep) {
    WithStartedProgram([](TProgramState& st) {
        SetUpGenerator(st, "TDT");
        Exec(st, {"GSS:A:TDTCircuit Stimul", "Trig:Analog:Source Ch1", "Trig:Analog:Ch1:Level 0.1", "TB:TrigPos 30"});
        Acquire(st, 2);
        std::vector<int> stages;
        TTdrWizardView view;
        TTdrWizard w(st, 0, dutSingle, true, view);
        w.FormShow();
        test::WaitUntil([&] { return !w.Running(); },
                        [&] {
                            MainAcquisitionTick(st);
                            if (stages.empty() || stages.back() != w.Stage()) stages.push_back(w.Stage());
                        });
        ASSERT_TRUE(w.IsFinished());
        EXPECT_EQ(stages, (std::vector<int>{tdtnfCheckGeneratorAndFindPreliminaryRefTime, tdtnfFindRefTimeFine}));
        EXPECT_NEAR(w.StepAmplitude(), kTdrAmplitude, 0.02 * kTdrAmplitude);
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
