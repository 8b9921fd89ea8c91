// Eyes of the simulated instrument's PRBS through the whole program: the generator is set through its
// "GSS:" settings, the eye is measured through "Eye:" and read back through "Eye:Res", and every figure
// is compared with what the generator was told to make.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/SideMenuState.h"
#include "display/DisplayPages.h"
#include "display/ResultPages.h"
#include "framework/ValueText.h"
#include "instrument/AcqCycle.h"
#include "integrity/EyeUnit.h"
#include "integrity/Pam4.h"
#include "program/MainWindowLogic.h"
#include "program/StartedProgram.h"
#include "signal/SignalObj.h"
#include "support/HelpPageLines.h"

namespace zs {
namespace {

constexpr double kBitRate = 1e8;
constexpr double kAmplitude = 0.4;  // the levels are -0.2 V and +0.2 V
constexpr double kNoise = 0.004;
constexpr double kJitter = 5e-11;

// Ch1 carries generator A's PRBS around offset; the trigger is generator B's clock of the same rate on the
// external input, without jitter of its own, so the PRBS's jitter shows against it. A quarter period of
// phase keeps the edges off the screen's borders; the screen holds two bits.
void SetUpPrbs(TRootTreeSpider& root, const std::string& mode, const std::string& offset = "0") {
    for (const std::string& c : {std::string("Header OFF"),
                                 std::string("GSS:Ch1:Generator A"),
                                 std::string("GSS:Ch1:Output PRBS"),
                                 "GSS:A:Horiz:PrbsMode " + mode,
                                 std::string("GSS:A:Horiz:Frequency 1E8"),
                                 std::string("GSS:A:Horiz:PulseRiseT 1E-9"),
                                 std::string("GSS:A:Horiz:PulseFallT 1E-9"),
                                 std::string("GSS:A:Horiz:Jitter 5E-11"),
                                 std::string("GSS:A:Horiz:DeltaPhase 90"),
                                 std::string("GSS:A:Vert:Ch1:Amplitude 0.4"),
                                 "GSS:A:Vert:Ch1:Offset " + offset,
                                 std::string("GSS:A:Vert:Ch1:Noise 0.004"),
                                 std::string("GSS:Ch4:Generator B"),
                                 std::string("GSS:Ch4:Output Clock"),
                                 std::string("GSS:B:Horiz:Frequency 1E8"),
                                 std::string("GSS:B:Horiz:Jitter 0"),
                                 std::string("Trig:Analog:Source Extern"),
                                 std::string("Trig:Analog:Ch4:Level 0"),
                                 std::string("Ch1:Scale 0.1"),
                                 "Ch1:Offset " + offset,
                                 std::string("INSTR:TimeBase:ScaleT 2E-9")})
        root.Exec(c);
}

// Acquires until the eye's first cycle gave its results (or the acquisitions run out).
void AcquireEye(TProgramState& st, int acquisitions);
bool AcquireUntilCounted(TProgramState& st, bool failureToo);

// The set-up reaches the instrument with the next acquisitions; the eye starts after them.
void Settle(TProgramState& st) { AcquireEye(st, 3); }

// A reply's number with its engineering prefix ("99.94 MBit/s", "-200.4 mV", "50.1 %").
double Number(const std::string& reply) {
    size_t used = 0;
    double v = 0;
    try {
        v = std::stod(reply, &used);
    } catch (const std::exception&) {
        return NoPointValue;
    }
    while (used < reply.size() && reply[used] == ' ') ++used;
    if (used >= reply.size()) return v;
    static const std::string prefixes = "fpnum kMGT";
    const std::string rest = reply.substr(used);
    const size_t micro = rest.rfind("\xC2\xB5", 0) == 0 ? 0 : std::string::npos;
    if (micro == 0) return v * 1e-6;
    const size_t k = prefixes.find(rest[0]);
    // A unit that begins with a prefix letter ("mV") only counts as a prefix when more follows.
    if (k == std::string::npos || k == 5 || rest.size() < 2) return v;
    return v * std::pow(10.0, 3.0 * (static_cast<double>(k) - 5));
}

// The parameter numbers of "Eye:Res" by the parameter names of its list.
std::map<std::string, int> ListedRows(TRootTreeSpider& root) {
    std::map<std::string, int> rows;
    const std::string list = root.Exec("Eye:Res? LIST");
    size_t at = 0;
    while ((at = list.find("\r\n", at)) != std::string::npos) {
        at += 2;
        const size_t end = list.find("\r\n", at);
        if (end == std::string::npos) break;
        const std::string line = list.substr(at, end - at);
        const size_t gap = line.find("  "), paren = line.find(" (");
        if (gap != std::string::npos) rows[line.substr(gap + 2, paren - gap - 2)] = std::stoi(line.substr(0, gap));
    }
    return rows;
}

void AcquireEye(TProgramState& st, int acquisitions) {
    const int64_t start = st.Instrument.AcqCounter;
    ASSERT_TRUE(TickUntil(st, [&] { return st.Instrument.AcqCounter >= start + acquisitions; }));
}

struct TAgreement {
    const char* What;  // the parameter's name on the page
    double Expected;
    double Tolerance;  // relative, or absolute when Absolute
    bool Absolute;
};

int Row(TProgramState& st, const std::map<std::string, int>& rows, const char* key) {
    const auto it = rows.find(st.Framework.Env.Text(key));
    return it == rows.end() ? 0 : it->second;
}

void ExpectAgreement(TProgramState& st, std::initializer_list<TAgreement> table) {
    TRootTreeSpider& root = st.Root();
    const std::map<std::string, int> rows = ListedRows(root);
    for (const TAgreement& a : table) {
        const int row = Row(st, rows, a.What);
        ASSERT_GT(row, 0) << a.What << " not listed";
        const std::string reply = root.Exec("Eye:Res? " + std::to_string(row));
        const double v = Number(reply);
        const double tol = a.Absolute ? a.Tolerance : std::fabs(a.Expected) * a.Tolerance;
        EXPECT_NEAR(v, a.Expected, tol) << a.What << ": " << reply;
    }
}

TEST(EyeDemoTest, NrzEyeAgreesWithTheGenerator) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        SetUpPrbs(root, "NRZ");
        Settle(st);
        root.Exec("Eye:Measure NRZ;:Eye:WfmsInCycle 256");
        root.Exec("Eye:XNRZParam BitRate,JitterRMS");
        root.Exec("Eye:YNRZParam OneLevel,ZeroLevel,EyeAmpl,RMSNoiseOne,RMSNoiseZero,CrossPerc");
        EXPECT_EQ(root.Exec("Eye:Res? 1"), "  Undefined") << "nothing measured before the first cycle";
        AcquireEye(st, 270);
        ASSERT_TRUE(st.Integrity.Eye.EyeCalculated);
        ExpectAgreement(st, {
                                {"BitRate", kBitRate, 0.001, false},
                                {"JitterRMS", kJitter, 0.10, false},
                                {"OneLevel", kAmplitude / 2, 0.02, false},
                                {"ZeroLevel", -kAmplitude / 2, 0.02, false},
                                {"EyeAmplitude", kAmplitude, 0.02, false},
                                {"NoiseRMS_One", kNoise, 0.10, false},
                                {"NoiseRMS_Zero", kNoise, 0.10, false},
                                {"CrossingPerc", 50, 2, true},
                            });
        const int cycles = std::stoi(root.Exec("Eye:Res? 1:Cycle"));
        EXPECT_GE(cycles, 1);
        EXPECT_EQ(root.Exec("Eye:Res? 1:Wfm"), std::to_string(256 * cycles + st.Integrity.Eye.WfmCounter));
        EXPECT_NE(root.Exec("Eye:Res? " + std::to_string(Row(st, ListedRows(root), "CrossingPerc"))).find('%'),
                  std::string::npos);
    });
}

TEST(EyeDemoTest, RzEyeAgreesWithTheGenerator) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        // The levels 50 mV and 450 mV: the dark level between the pulses is above zero, so the contrast
        // ratio of one to dark, 9, is defined.
        const double offset = 0.25, one = offset + kAmplitude / 2, zero = offset - kAmplitude / 2;
        SetUpPrbs(root, "RZ", "0.25");
        Settle(st);
        root.Exec("Eye:Measure RZ;:Eye:WfmsInCycle 256");
        root.Exec("Eye:XRZParam BitRate,JittRMSRise,PulseWidth");
        root.Exec("Eye:YRZParam OneLevel,ZeroLevel,EyeAmpl,RmsNoiseOne,Contrast,ContrastBb,ContrastP");
        AcquireEye(st, 270);
        ASSERT_TRUE(st.Integrity.Eye.EyeCalculated);
        ExpectAgreement(st, {
                                {"BitRate", kBitRate, 0.001, false},
                                {"JitterRMS_Rise", kJitter, 0.10, false},
                                {"PulseWidth", 0.5 / kBitRate, 0.02, false},
                                {"OneLevel", one, 0.004, true},
                                {"ZeroLevel", zero, 0.004, true},
                                {"EyeAmplitude", kAmplitude, 0.02, false},
                                {"NoiseRMS_One", kNoise, 0.10, false},
                                {"ContrastRatio", one / zero, 0.05, false},
                                {"ContrastRatio_dB", 10 * std::log10(one / zero), 0.25, true},
                                {"ContrastRatioPerc", 100 * zero / one, 0.05, false},
                            });
        // The three contrast figures are bare numbers: no unit follows them.
        const std::map<std::string, int> rows = ListedRows(root);
        for (const char* name : {"ContrastRatio", "ContrastRatio_dB", "ContrastRatioPerc"}) {
            const int row = Row(st, rows, name);
            ASSERT_GT(row, 0) << name;
            const std::string reply = root.Exec("Eye:Res? " + std::to_string(row));
            EXPECT_EQ(reply.find_first_not_of("0123456789.-+ "), std::string::npos) << name << ": " << reply;
        }
    });
}

// With a slower time base the screen holds several pulses of the RZ eye; its figures are still those of
// one bit, the one around the screen's middle: the generator's bit rate, half a bit of pulse, its levels,
// and a box of one bit from one pulse's rise to the next one's that holds the screen's middle.
TEST(EyeDemoTest, AnRzEyeOfSeveralPulsesDescribesTheBitAroundTheMiddle) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        const double offset = 0.25, bit = 1 / kBitRate;
        SetUpPrbs(root, "RZ", "0.25");
        root.Exec("Eye:Measure RZ;:Eye:WfmsInCycle 256");
        root.Exec("Eye:XRZParam BitRate,PulseWidth");
        root.Exec("Eye:YRZParam OneLevel,ZeroLevel");
        for (const char* scale : {"5E-9", "1E-8"}) {
            SCOPED_TRACE(scale);
            root.Exec(std::string("INSTR:TimeBase:ScaleT ") + scale);
            Settle(st);
            root.Exec("*ClrDispl");
            ASSERT_TRUE(AcquireUntilCounted(st, false));
            ASSERT_TRUE(st.Integrity.Eye.EyeCalculated);
            const TEyeAxes a = EyeAxesOf(st, Ch1);
            // A pulse's edges are found to a column of the record: at 10 ns/div a column is 25 ps, a quarter
            // of a percent of the 10 ns bit, which bounds the bit rate's agreement there.
            const double rateTolerance = std::max(0.002, a.TPerColumn / bit);
            ExpectAgreement(st, {
                                    {"BitRate", kBitRate, rateTolerance, false},
                                    {"PulseWidth", 0.5 * bit, 0.03, false},
                                    {"OneLevel", offset + kAmplitude / 2, 0.006, true},
                                    {"ZeroLevel", offset - kAmplitude / 2, 0.006, true},
                                });
            const TEyeGeometry& g = st.Integrity.Eye.Geometry;
            EXPECT_NEAR((g.Box.Right - g.Box.Left) * a.TPerColumn, bit, 0.01 * bit) << "the box spans one bit";
            EXPECT_LE(std::fabs((g.Box.Right + g.Box.Left) / 2.0 - 2000) * a.TPerColumn, bit / 2)
                << "the box is the bit around the middle";
        }
    });
}

// What the help page tells a user to do on the demo gives an eye, and its figures are those the demo
// generator was set to make, read back from its own settings.
TEST(EyeDemoTest, TheHelpPagesDemoSetUpGivesTheGeneratorsEye) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        const std::vector<std::string> lines = test::HelpPageRemoteLines(
            st.Core.Startup.HelpFileName, SideMenuKinds()[SMEye].HelpContext, "demo-eye-lines");
        ASSERT_GE(lines.size(), 4u);
        for (const std::string& line : lines) root.Exec(line);
        const std::string gen = root.Exec("GSS:Ch1:Generator?");
        ASSERT_EQ(gen.size(), 1u) << gen;
        const double bitRate = Number(root.Exec("GSS:" + gen + ":Horiz:Frequency?"));
        const double amplitude = Number(root.Exec("GSS:" + gen + ":Vert:Ch1:Amplitude?"));
        const double offset = Number(root.Exec("GSS:" + gen + ":Vert:Ch1:Offset?"));
        ASSERT_GT(bitRate, 0);
        ASSERT_GT(amplitude, 0);
        // The page names 256 waveforms per cycle: the first results come with the 256th.
        AcquireEye(st, 300);
        ASSERT_TRUE(st.Integrity.Eye.EyeCalculated) << "the hint says the counting failed";
        ExpectAgreement(st, {
                                {"BitRate", bitRate, 0.001, false},
                                {"EyeAmplitude", amplitude, 0.02, false},
                                {"OneLevel", offset + amplitude / 2, 0.02 * amplitude, true},
                                {"ZeroLevel", offset - amplitude / 2, 0.02 * amplitude, true},
                            });
        // No cycle found the eye between the wrong two crossings.
        const int row = Row(st, ListedRows(root), "BitRate");
        EXPECT_NEAR(Number(root.Exec("Eye:Res? " + std::to_string(row) + ":Min")), bitRate, 0.001 * bitRate);
        EXPECT_NEAR(Number(root.Exec("Eye:Res? " + std::to_string(row) + ":Max")), bitRate, 0.001 * bitRate);
    });
}

// The eye help page's demo set-up, with the bit rate and the eye width listed.
void SetUpHelpPageEye(TProgramState& st) {
    TRootTreeSpider& root = st.Root();
    root.Exec("Header OFF");
    for (const std::string& line :
         test::HelpPageRemoteLines(st.Core.Startup.HelpFileName, SideMenuKinds()[SMEye].HelpContext, "demo-eye-lines"))
        root.Exec(line);
    root.Exec("Eye:XNRZParam BitRate,EyeWidth");
}

// Acquires until the eye restarted last has been counted (its first parameter holds a result), or until
// its counting failed; false when neither came within the time.
bool AcquireUntilCounted(TProgramState& st, bool failureToo) {
    TRootTreeSpider& root = st.Root();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until) {
        MainAcquisitionTick(st);
        if (root.Exec("Eye:Res? 1:Cycle") != "0") return true;
        if (failureToo && !st.Integrity.Eye.EyeCalculated) return true;
    }
    return false;
}

// The help page's eye, then the generator's frequency changes. Once the eye restarts (Clear, or the new
// time base a user chooses for the new bits) its results are those of the eye on the screen: the bit rate
// the generator was set to, in every cycle, an eye box of one bit whose crossings lie where the edges
// cross their middle (half an edge time after each bit starts, the bits starting at the external
// trigger); with no whole bit on the screen, no result at all rather than the old eye's.
TEST(EyeDemoTest, AfterARestartTheEyeDescribesTheChangedSignal) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        SetUpHelpPageEye(st);
        const double edge = Number(root.Exec("GSS:A:Horiz:PulseRiseT?"));
        ASSERT_GT(edge, 0);
        struct TCase {
            const char* Frequency;
            const char* Restart;  // what restarts the eye
            bool Whole;           // a whole bit lies on the screen
        };
        for (const TCase& c :
             {TCase{"", "*ClrDispl", true}, TCase{"100 MEG", "*ClrDispl", true}, TCase{"25 MEG", "*ClrDispl", false},
              TCase{"25 MEG", "INSTR:TimeBase:ScaleT 1E-8", true}}) {
            if (*c.Frequency) root.Exec(std::string("GSS:A:Horiz:Frequency ") + c.Frequency);
            const double bitRate = Number(root.Exec("GSS:A:Horiz:Frequency?")), bit = 1 / bitRate;
            SCOPED_TRACE(std::to_string(bitRate) + " " + c.Restart);
            Acquire(st, 3);  // the generator's new bits on the screen
            root.Exec(c.Restart);
            ASSERT_TRUE(AcquireUntilCounted(st, !c.Whole));
            const std::map<std::string, int> rows = ListedRows(root);
            const std::string rate = std::to_string(Row(st, rows, "BitRate"));
            const std::string width = std::to_string(Row(st, rows, "EyeWidth"));
            if (!c.Whole) {
                EXPECT_FALSE(st.Integrity.Eye.EyeCalculated);
                EXPECT_EQ(root.Exec("Eye:Res? " + rate), "  Undefined");
                EXPECT_EQ(root.Exec("Eye:Res? " + width), "  Undefined");
                continue;
            }
            // More cycles: each of them finds the same bit.
            const int cycles = std::stoi(root.Exec("Eye:Res? " + rate + ":Cycle"));
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::stoi(root.Exec("Eye:Res? " + rate + ":Cycle")) < cycles + 8 &&
                   std::chrono::steady_clock::now() < until)
                MainAcquisitionTick(st);
            EXPECT_NEAR(Number(root.Exec("Eye:Res? " + rate)), bitRate, 1e-3 * bitRate);
            EXPECT_NEAR(Number(root.Exec("Eye:Res? " + rate + ":Min")), bitRate, 1e-3 * bitRate);
            EXPECT_NEAR(Number(root.Exec("Eye:Res? " + rate + ":Max")), bitRate, 1e-3 * bitRate);
            // The eye is open all but the crossings' spread (a few picoseconds of jitter and columns).
            const double eyeWidth = Number(root.Exec("Eye:Res? " + width));
            EXPECT_LT(eyeWidth, bit);
            EXPECT_GT(eyeWidth, 0.97 * bit);
            const TEyeAxes a = EyeAxesOf(st, Ch1);
            const TEyeGeometry& g = st.Integrity.Eye.Geometry;
            for (int k : {1, 2}) {
                const double t = a.T0 + g.Crossing[static_cast<size_t>(k)].X * a.TPerColumn - edge / 2;
                const double off = t / bit - std::nearbyint(t / bit);
                EXPECT_NEAR(off * bit, 0, 0.02 * bit) << "crossing " << k << " at " << t + edge / 2 << " s";
            }
            EXPECT_NEAR((g.Box.Right - g.Box.Left) * a.TPerColumn, bit, 0.01 * bit) << "the box spans one bit";
            // Of several bits on the screen, the one around its middle.
            EXPECT_LE(std::fabs((g.Box.Right + g.Box.Left) / 2.0 - 2000) * a.TPerColumn, bit / 2);
        }
    });
}

// The names on the eye's page, one row per parameter, and what its current-value column shows.
std::vector<std::string> PageColumn(TProgramState& st, int column) {
    std::vector<std::string> cells;
    const TBottomPage* page = GetResultPage(st, mrtEye);
    if (!page) return cells;
    for (int line = 1; line <= page->LineCount(); ++line) cells.push_back(page->CellValue(line, column));
    return cells;
}

// Clear blanks every result page; the eye's keeps its rows, each parameter undefined, through the cycles
// that fail after it (no whole bit on the screen at 25 Mbit/s and 2 ns a division), until a cycle counts
// the eye again.
TEST(EyeDemoTest, AfterAClearTheEyePageKeepsItsRowsThroughAFailedCycle) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        SetUpHelpPageEye(st);
        ASSERT_TRUE(AcquireUntilCounted(st, false));
        std::vector<std::string> names;
        for (const auto& [name, row] : ListedRows(root)) names.push_back(name);
        ASSERT_GE(names.size(), 2u);
        const std::vector<std::string> blank(names.size()), shown = PageColumn(st, 0);
        ASSERT_EQ(shown.size(), names.size());
        for (const std::string& n : names)
            EXPECT_NE(
                std::find_if(shown.begin(), shown.end(), [&](const std::string& s) { return s.rfind(n, 0) == 0; }),
                shown.end())
                << n;
        EXPECT_NE(PageColumn(st, 1), blank) << "a counted eye shows its values";

        root.Exec("GSS:A:Horiz:Frequency 25 MEG");
        Acquire(st, 3);
        root.Exec("*ClrDispl");
        EXPECT_EQ(PageColumn(st, 0), shown) << "right after the clear";
        EXPECT_EQ(PageColumn(st, 1), blank);
        ASSERT_TRUE(AcquireUntilCounted(st, true));
        ASSERT_FALSE(st.Integrity.Eye.EyeCalculated) << "the cycle after the clear failed";
        EXPECT_EQ(PageColumn(st, 0), shown) << "after the failed cycle";
        EXPECT_EQ(PageColumn(st, 1), blank);
        EXPECT_EQ(root.Exec("Eye:Res? 1"), "  Undefined");
    });
}

// PAM4 is disabled for every model (the measure selector's fourth item); its analysis runs on the demo
// PAM4 waveforms fed to it directly and finds the generator's four levels and three open eyes.
TEST(EyeDemoTest, Pam4AnalysisFindsTheGeneratorsLevels) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        SetUpPrbs(root, "PAM4");
        Settle(st);
        EXPECT_EQ(root.Exec("Eye:Measure PAM4;:Eye:Measure?"), "OFF");
        TEyeHist coarse;
        TFullHist full;
        for (int k = 0; k < 40; ++k) {
            AcquireEye(st, 1);
            const TSignalObj& o = st.Signal.YT(Ch1);
            coarse.AddDignal(o);
            full.AddNewSignal(o);
        }
        const TEyeAxes a = EyeAxesOf(st, Ch1);
        TPam4State s;
        TEyeGeometry g;
        ASSERT_TRUE(CalcPam4_CrossingZones_FourLevels(coarse, a, s, g));
        MeasurePam4Eyes(full, a, s);
        const double levels[4] = {-0.2, -0.2 + 0.4 / 3, 0.2 - 0.4 / 3, 0.2};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(s.LevelValue[i], levels[i], 0.02 * kAmplitude) << "level " << i;
            ASSERT_TRUE(s.LevelStats[i].Defined) << "level " << i;
            EXPECT_NEAR(s.LevelStats[i].Mean, levels[i], 0.02 * kAmplitude) << "level " << i;
        }
        for (int e = 0; e < 3; ++e) {
            const TEyeResult h = CalcPam4Param(s, a, false, e);
            ASSERT_TRUE(h.Defined()) << "eye " << e;
            EXPECT_GT(h.Value, 0) << "eye " << e;
            EXPECT_LT(h.Value, kAmplitude / 3) << "eye " << e;
            EXPECT_TRUE(CalcPam4Param(s, a, true, e).Defined()) << "width of eye " << e;
        }
    });
}

}  // namespace
}  // namespace zs
