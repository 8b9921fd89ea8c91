// Ageing and recalculation of math functions along their operands, the settings signatures, and the
// painting of signals onto their layers.
#include "support/FakeDialogs.h"
#include "support/SettingsFixture.h"

#include <chrono>
#include <map>

#include "common/Assert.h"
#include "signal/Recalculation.h"
#include "signal/SignalLayer.h"
#include "signal/SignalPainter.h"
#include "signal/SignalState.h"

namespace zs::test {
namespace {

// The math module as the recalculation sees it: operands per function and a scripted calculation.
class RecalculationTest : public SettingsFixture {
protected:
    // The hooks stand in for the math module: a test fills operands, failing and inputs by signal
    // number, runs an ageing or a recalculation, and reads back calculated and destroyed. The maps
    // are read with operator[], so a function that a test does not mention has no operands,
    // succeeds when calculated and has default inputs.
    RecalculationTest() {
        headerOff();
        env().Dialogs = &dialogs;
        InitSignalUnit(state);
        TSignalHooks& h = sig().Hooks;
        h.GetFunctionSourceOperandCount = [this](int sn) { return static_cast<int>(operands[sn].size()); };
        // Here fi counts functions from 0 and k counts operands from 1, while the count hook above
        // takes the signal number itself: (0, 1) reads operands[snF1].at(0). Asking for an operand
        // past the count throws from at(), so a caller that skips the count check fails its test.
        h.GetFunctionOperandSource = [this](int fi, int k) {
            return operands[snF1 + fi].at(static_cast<size_t>(k - 1));
        };
        // The attempt is recorded before its outcome is chosen, so a failed calculation appears in
        // calculated too, and the vector shows both the order and the number of attempts.
        h.CalculateFunction = [this](int fi) {
            calculated.push_back(snF1 + fi);
            return !failing[snF1 + fi];
        };
        h.FunctionSignatureInputs = [this](int fi) { return inputs[snF1 + fi]; };
        h.DestroySignalLayer = [this](int sn) { destroyed.push_back(sn); };
    }
    TSignalState& sig() { return state.Signal; }
    TStatusSignalov& status() { return sig().SignalStatus; }
    void on(int sn) { sig().SignalSources.SetEnablity(sn, true); }
    void setState(int sn, tSigStatus v) { status().SetSigStatus(sn, v); }
    tSigStatus stateOf(int sn) { return status().GetSigStatus(sn); }

    FakeDialogs dialogs;
    std::map<int, std::vector<int>> operands;
    std::map<int, bool> failing;
    std::map<int, TFunctionSignatureInputs> inputs;
    std::vector<int> calculated;
    std::vector<int> destroyed;
};

// Being switched off counts for more than holding data: F1 is still painted, yet it becomes
// absent, and F2, which is switched on, follows because its first operand is gone. The valid Ch1
// beside it does not save F2.
TEST_F(RecalculationTest, AFunctionOfASwitchedOffFunctionBecomesAbsent) {
    operands[snF2] = {snF1, Ch1};
    on(snF2);
    setState(Ch1, ssPainted);
    setState(snF1, ssPainted);  // switched off, but still holding data
    setState(snF2, ssPainted);
    SostaritjIliOtklFuncSpectrGdeNado(sig());
    EXPECT_EQ(stateOf(snF1), ssIsAbsent);
    EXPECT_EQ(stateOf(snF2), ssIsAbsent);
    // The operand's layer goes before that of the function built on it, and each is destroyed once
    // although the ageing may go over the functions repeatedly.
    EXPECT_EQ(destroyed, (std::vector<int>{snF1, snF2}));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(RecalculationTest, AChangedSettingMakesAPaintedFunctionRecalculate) {
    operands[snF1] = {Ch1};
    on(snF1);
    setState(Ch1, ssCalculated);
    SostaritjIliOtklFuncSpectrGdeNado(sig());
    // Ageing only marks the function; the calculation itself belongs to the separate recalculation
    // call that follows.
    EXPECT_EQ(stateOf(snF1), ssMustRecalc);
    ReCalculateFuncAndSpectrGdeNado(sig());
    EXPECT_EQ(calculated, (std::vector<int>{snF1}));
    EXPECT_EQ(stateOf(snF1), ssPainted);
    // The signature stored with the painted result is what later ageing is measured against. If it
    // were not stored after the calculation, the unchanged function below would be marked for
    // recalculation again.
    EXPECT_EQ(status().GetIntegralArgumena(snF1), FunctionSettingsSignature(sig(), snF1));

    // Nothing changed: it stays painted.
    SostaritjIliOtklFuncSpectrGdeNado(sig());
    EXPECT_EQ(stateOf(snF1), ssPainted);

    // No signal state is touched here, so the changed signature alone has to age F1.
    inputs[snF1].Offset = 0.25;
    SostaritjIliOtklFuncSpectrGdeNado(sig());
    EXPECT_EQ(stateOf(snF1), ssMustRecalc);
    ReCalculateFuncAndSpectrGdeNado(sig());
    EXPECT_EQ(calculated.size(), 2u);
    EXPECT_EQ(stateOf(snF1), ssPainted);

    // An operand that must be recomputed ages the function too.
    setState(Ch1, ssMustRecalc);
    SostaritjIliOtklFuncSpectrGdeNado(sig());
    EXPECT_EQ(stateOf(snF1), ssMustRecalc);
}

// Neither function can go first, as each needs the other's result. Three rounds of ageing and
// recalculation stand for three acquisitions, and the user must see one message, not one per
// acquisition.
TEST_F(RecalculationTest, FunctionsWaitingOnEachOtherAreNamedOnce) {
    operands[snF1] = {snF2, Ch1};
    operands[snF2] = {snF1, Ch1};
    on(snF1);
    on(snF2);
    setState(Ch1, ssPainted);
    setState(snF1, ssMustRecalc);
    setState(snF2, ssMustRecalc);
    for (int acquisition = 0; acquisition < 3; ++acquisition) {
        SostaritjIliOtklFuncSpectrGdeNado(sig());
        ReCalculateFuncAndSpectrGdeNado(sig());
    }
    // The loop is found without trying to calculate either function.
    EXPECT_TRUE(calculated.empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], "Functions F1, F2 cannot be calculated: their operands wait on each other");
    // Never computed, they hold no result: absent, their traces gone.
    EXPECT_EQ(stateOf(snF1), ssIsAbsent);
    EXPECT_EQ(stateOf(snF2), ssIsAbsent);
    EXPECT_EQ(destroyed, (std::vector<int>{snF1, snF2}));

    // Once resolved the text is forgotten, so a new loop is reported again.
    operands[snF2] = {Ch1};
    // No ageing runs before this call, so the recalculation itself has to pick up the two
    // functions the loop left absent. F2 now needs only Ch1, and F1 can follow it.
    ReCalculateFuncAndSpectrGdeNado(sig());
    EXPECT_EQ(stateOf(snF1), ssPainted);
    // The remembered text is what suppresses repeats. Were it kept after the loop is resolved, the
    // same loop formed again below would go unreported.
    EXPECT_TRUE(sig().LoopedFunctionsText.empty());
    operands[snF2] = {snF1, Ch1};
    // Both were just painted and would not be due, so they are marked by hand for the new loop to
    // matter.
    setState(snF1, ssMustRecalc);
    setState(snF2, ssMustRecalc);
    ReCalculateFuncAndSpectrGdeNado(sig());
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

// The order of calculation is the reverse of the order of visiting: the first pass can complete F4
// alone, since only Ch1 is ready, the second F3, the third F2 and the fourth F1. A limit of fewer
// passes would leave F1 waiting and could mistake a plain chain for a loop.
TEST_F(RecalculationTest, AChainIsCompletedInOneRecalculation) {
    // Visited F1..F4 in each pass, this chain needs all four passes.
    operands[snF1] = {snF2};
    operands[snF2] = {snF3};
    operands[snF3] = {snF4};
    operands[snF4] = {Ch1};
    setState(Ch1, ssCalculated);
    for (int s = snF1; s <= snF4; ++s) {
        on(s);
        setState(s, ssMustRecalc);
    }
    ReCalculateFuncAndSpectrGdeNado(sig());
    EXPECT_EQ(calculated, (std::vector<int>{snF4, snF3, snF2, snF1}));
    for (int s = snF1; s <= snF4; ++s) EXPECT_EQ(stateOf(s), ssPainted);
    EXPECT_TRUE(dialogs.messages.empty());
}

// A failed calculation also leaves a function uncomputed at the end, but its operand was ready, so
// it must not be reported as waiting in a loop. It is attempted once, not once per pass, and stays
// marked for recalculation.
TEST_F(RecalculationTest, AFailedCalculationIsNotNamed) {
    operands[snF1] = {Ch1};
    on(snF1);
    failing[snF1] = true;
    setState(Ch1, ssCalculated);
    setState(snF1, ssMustRecalc);
    ReCalculateFuncAndSpectrGdeNado(sig());
    EXPECT_EQ(calculated, (std::vector<int>{snF1}));
    EXPECT_EQ(stateOf(snF1), ssMustRecalc);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(RecalculationTest, AnAgeingThatNeverSettlesStopsAfterTenPasses) {
    // The message compared below comes from the language table, so the built-in strings are loaded
    // and connected first.
    state.Core.Language.Strings.FillBuiltIn();
    state.Env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
    // The operand alternates between an absent and a valid signal at every look.
    int looks = 0;
    // This replaces the fixture's source hook, so operands[snF1] now supplies only the operand
    // count of 1. Ch2 is never given a state and plays the absent signal; Ch1 is painted.
    sig().Hooks.GetFunctionOperandSource = [&](int, int) { return (looks++ % 2 == 0) ? snCh2 : Ch1; };
    operands[snF1] = {Ch1};
    on(snF1);
    setState(Ch1, ssPainted);
    setState(snF1, ssMustRecalc);
    SostaritjIliOtklFuncSpectrGdeNado(sig());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0],
              "Switching off the functions and spectra whose sources are gone went round in a loop!");
    // F1's layer is destroyed ten times, once for each pass allowed, before the ageing gives up
    // with a single message.
    EXPECT_EQ(destroyed.size(), 10u);
}

TEST_F(RecalculationTest, ProgrammingErrors) {
    // Returns the text of the assertion, or a fixed text when none is raised, so that a missing
    // assertion fails the comparison instead of passing unnoticed.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const EAssertionFailed& e) {
            return e.Message();
        }
        return std::string("no assertion");
    };
    // Argument numbers run from 1 to 4, so 0 and 5 are the nearest values outside at each end.
    EXPECT_EQ(message([&] { FunctionArgument(sig(), 0, snF1); }), "неправильный номер аргумента");
    EXPECT_EQ(message([&] { FunctionArgument(sig(), 5, snF1); }), "неправильный номер аргумента");
    EXPECT_EQ(message([&] { FunctionArgument(sig(), 1, snCh4); }), "неправильный сигнал-функция");
    EXPECT_EQ(message([&] { CalcAndDrawFuncOrSpectr(sig(), snM1); }), "CalcAndDrawFuncOrSpectr - странный аргумент!");
    EXPECT_EQ(message([&] { FunctionSettingsSignature(sig(), snDB); }), "Unknown Signal");
    // A number within 1 to 4 but past the function's own operands is no error and gives snNone. F3
    // has one operand, so the count has to be consulted before the source hook, whose at(1) would
    // throw.
    operands[snF3] = {Ch1};
    EXPECT_EQ(FunctionArgument(sig(), 2, snF3), snNone);
}

TEST_F(RecalculationTest, SignaturesFollowTheirInputs) {
    EXPECT_EQ(FunctionSettingsSignature(sig(), snCh3), 0);
    EXPECT_EQ(FunctionSettingsSignature(sig(), snM1), FunctionSettingsSignature(sig(), snM4));
    EXPECT_EQ(FunctionSettingsSignature(sig(), snXY), 0) << "no display: both axes 0";
    sig().Hooks.XYAxisSources = [] { return std::pair<double, double>{2, 1}; };
    EXPECT_EQ(FunctionSettingsSignature(sig(), snXY), 203);

    using F = TFunctionSignatureInputs;
    // Each entry changes one field to a value different from the base set below. A field left out
    // of the signature would let its setting change while the old trace stayed on screen, so a new
    // field of the inputs needs an entry here as well. The offset step of 0.001 also shows that
    // small changes must not be rounded away.
    const std::vector<std::pair<const char*, void (*)(F&)>> changes = {
        {"component", [](F& f) { f.SpectrumComponent = 1; }},  {"offset", [](F& f) { f.Offset = 0.001; }},
        {"position", [](F& f) { f.Position = -1; }},           {"dB scale", [](F& f) { f.dBScale = 10; }},
        {"dB position", [](F& f) { f.dBPosition = 1; }},       {"dB offset", [](F& f) { f.dBOffset = 3; }},
        {"phase position", [](F& f) { f.PhasePosition = 2; }}, {"phase scale", [](F& f) { f.PhaseScale = 2; }},
        {"phase offset", [](F& f) { f.PhaseOffset = 45; }},    {"scale", [](F& f) { f.Scale = 0.5; }},
        {"log view", [](F& f) { f.LogarithmicView = 1; }},     {"const", [](F& f) { f.Const = 7; }},
        {"operation", [](F& f) { f.Operation = 3; }},          {"source 1", [](F& f) { f.Source[0] = 2; }},
        {"source 2", [](F& f) { f.Source[1] = 2; }},           {"source 3", [](F& f) { f.Source[2] = 2; }},
        {"source 4", [](F& f) { f.Source[3] = 2; }},
    };
    inputs[snF2].Scale = 0.2;
    inputs[snF2].Const = 1;
    const int32_t base = FunctionSettingsSignature(sig(), snF2);
    for (const auto& [name, change] : changes) {
        // Each change starts from a fresh copy of the base, so changes do not add up and a failure
        // points at the one field named.
        F f = inputs[snF2];
        change(f);
        inputs[snF3] = f;
        EXPECT_NE(FunctionSettingsSignature(sig(), snF3), base) << name;
    }
    // Infinity has no int32_t equivalent. The check is that forming the signature raises nothing;
    // the number it gives is left open.
    inputs[snF3].Const = std::numeric_limits<double>::infinity();
    EXPECT_NO_THROW(FunctionSettingsSignature(sig(), snF3));

    // The hooks read these locals by reference, so assigning to one acts like a change of the
    // setting. Each is put back before the next is changed, which keeps a single difference from
    // the first signature.
    double vertFactor = 1, horPosition = 50;
    int persistence = 0;
    sig().Hooks.ZoneVertFactor = [&](int, int) { return vertFactor; };
    sig().Hooks.ZoneHorPosition = [&](int) { return horPosition; };
    sig().Hooks.PersistenceOfSource = [&](int) { return persistence; };
    const int32_t zoom = ZoomSettingsSignature(sig(), Ch1, 1);
    vertFactor = 2;
    EXPECT_NE(ZoomSettingsSignature(sig(), Ch1, 1), zoom);
    vertFactor = 1;
    persistence = 2;
    EXPECT_NE(ZoomSettingsSignature(sig(), Ch1, 1), zoom);
    persistence = 0;
    // Far beyond the range of int32_t, like the infinity above, and again it must not throw.
    horPosition = 1e300;
    EXPECT_NO_THROW(ZoomSettingsSignature(sig(), Ch1, 1));
}

// Records what a painter hands to its layer.
struct FakeLayer : ISignalLayer {
    struct Begin {
        int points;
        bool isChannel;
        double factor, left, perTime, label, perDiv, position, zero;
    } begin{};
    // Holds the last painting only, because beginning a new one clears it.
    std::vector<std::pair<double, double>> points;  // value, time
    int updates = 0, finishes = 0, fades = 0, density = -1;
    void NewBeginSignalPainting(int n, bool ch, double f, int, double l, double t, double lab, double v, double p,
                                double z) override {
        // The values are filled by position, so their order must follow the members of Begin. The
        // unnamed int parameter is not recorded.
        begin = {n, ch, f, l, t, lab, v, p, z};
        points.clear();
    }
    void FillAbscissDensityArray(int sn) override { density = sn; }
    // Paired with EndUpdate, which counts down: updates is 0 after a painting only if every begin
    // had its end.
    void BeginUpdate() override { ++updates; }
    void NewAddPoint_Or_NaN_OfSignal(int, double v, double t) override { points.emplace_back(v, t); }
    void FinishOfSignal(int) override { ++finishes; }
    void EndUpdate() override { --updates; }
    void FadeLiveGraph() override { ++fades; }
};

class PaintingTest : public RecalculationTest {
protected:
    PaintingTest() {
        TSignalHooks& h = sig().Hooks;
        h.IsSourceDisplayOn = [](int) { return true; };
        h.IsSourceShownOnScreen = [](int) { return true; };
        // One layer serves as the main layer of every signal, so a test paints one signal at a
        // time and looks at main.
        h.GetSignalLayer = [this](int) { return &main; };
        // Zone numbers start at 1 and the array at 0. Four layers exist but the zone count is 2,
        // so a painting that reaches zones[2] went beyond the zones in use.
        h.GetZoomSignalLayer = [this](int, int zone) { return &zones.at(static_cast<size_t>(zone - 1)); };
        h.GetZoomZoneCount = [] { return 2; };
        h.ZoneHorFactor = [](int) { return 2.0; };
        h.ZoneLeftEdge = [](int) { return 3.0; };
        h.ZoneVertFactor = [](int, int) { return 4.0; };
        h.ZoneVertPosition = [](int, int) { return 0.5; };
        h.GetTriggerLevelRaw = [](int ch) { return 0.1 * (ch + 1); };
    }
    FakeLayer main;
    std::array<FakeLayer, 4> zones;
};

TEST_F(PaintingTest, ASpectrumDrawsHalfItsRecordOverTenDivisions) {
    TSignalObj& o = sig().YT(snF1);
    o.SetKolPointsAbs(1000);
    o.SetSpectrum(true);
    o.SetSpectrFormat(sfModul);
    o.SetArgNaTchkMain(1e3);
    o.SetReAbs(3, NoPointValue);
    setState(snF1, ssPainted);
    ASSERT_TRUE(RepaintSignalOnMainLayer(sig(), snF1));
    EXPECT_EQ(main.begin.points, 500);
    EXPECT_EQ(main.points.size(), 500u);
    // The 500 drawn points are 1e3 apart and fill ten divisions: 500 x 1e3 / 10 = 5e4 per
    // division. Using the whole record of 1000 would give twice that.
    EXPECT_DOUBLE_EQ(main.begin.perTime, 500 * 1e3 / 10);
    EXPECT_FALSE(main.begin.isChannel);
    // A missing point is handed on as NoPointValue and keeps its place, so the count stays 500 and
    // later points keep their abscissas.
    EXPECT_EQ(main.points[3].first, NoPointValue);
    EXPECT_DOUBLE_EQ(main.points[10].second, 10 * 1e3);
    EXPECT_EQ(main.density, snF1);
    EXPECT_EQ(main.updates, 0);
    EXPECT_EQ(main.finishes, 1);
}

TEST_F(PaintingTest, AZoomZoneScalesBothAxes) {
    TSignalObj& o = sig().YT(snCh2);
    o.SetKolPointsAbs(100);
    o.SetTime_LeftScreen_Main(-5e-9);
    o.SetVerticalPosition(1);
    o.SetMiddle_Y_Value(0.25);
    setState(snCh2, ssPainted);
    PaintSignalOnLayer(sig(), &zones[0], snCh2, 1);
    const auto& b = zones[0].begin;
    // 100 points of 1e-10 over ten divisions make 1 ns per division. The zone starts 3 divisions
    // in, at -5 ns + 3 ns = -2 ns, and its factor of 2 leaves 0.5 ns per division.
    const double T = 100 * 1e-10 / 10;
    EXPECT_TRUE(b.isChannel);
    EXPECT_EQ(b.factor, 2);
    EXPECT_DOUBLE_EQ(b.left, -5e-9 + T * 3);
    EXPECT_DOUBLE_EQ(b.perTime, T / 2);
    // The zone's position is multiplied by its vertical factor and the signal's own position is
    // added: 4 x 0.5 + 1 = 3.
    EXPECT_DOUBLE_EQ(b.position, 4 * 0.5 + 1);
    EXPECT_DOUBLE_EQ(b.perDiv, 0.2 / 4);
    EXPECT_EQ(b.zero, 0.25);
    // The label keeps the signal's own 0.2 per division, while the drawn scale above is divided by
    // the zone's factor to 0.05.
    EXPECT_DOUBLE_EQ(b.label, 0.2);
}

TEST_F(PaintingTest, MaskTestAndAbsentSignals) {
    std::vector<int> tested;
    sig().Hooks.IsMaskTestSource = [](int sn) { return sn == Ch1; };
    sig().Hooks.TestPointAgainstMask = [&](int, int i, int) { tested.push_back(i); };
    sig().YT(Ch1).SetKolPointsAbs(30);
    PaintSignalOnLayer(sig(), &main, Ch1, 0);
    EXPECT_TRUE(main.points.empty()) << "absent";
    setState(Ch1, ssCalculated);
    PaintSignalOnLayer(sig(), &main, Ch1, 0);
    EXPECT_EQ(main.points.size(), 30u);
    EXPECT_EQ(tested.size(), 30u);
    // A signal without a layer is accepted and simply not painted.
    EXPECT_NO_THROW(PaintSignalOnLayer(sig(), nullptr, Ch1, 0));

    // A complex spectrum is painted without a state check or mask test.
    tested.clear();
    TSignalObj& o = sig().YT(Ch1);
    o.SetSpectrum(true);
    o.SetSpectrFormat(sfComplex);
    setState(Ch1, ssIsAbsent);
    EXPECT_TRUE(RepaintSignalOnMainLayer(sig(), Ch1));
    // Half of the 30-point record, as for other spectra, and painted although the state was just
    // set to absent.
    EXPECT_EQ(main.points.size(), 15u);
    EXPECT_TRUE(tested.empty());
    // Ch1 is a channel, but while it holds a spectrum it is not painted as one.
    EXPECT_FALSE(main.begin.isChannel);
    EXPECT_EQ(main.begin.label, 0);
}

TEST_F(PaintingTest, RepaintEverywhereAndClear) {
    TSignalObj& o = sig().YT(snM2);
    o.SetKolPointsAbs(40);
    RepaintSignalAndZooms(sig(), snM2);
    EXPECT_TRUE(main.points.empty()) << "absent";
    setState(snM2, ssPainted);
    RepaintSignalAndZooms(sig(), snM2);
    EXPECT_EQ(main.points.size(), 40u);
    EXPECT_EQ(zones[0].points.size(), 40u);
    EXPECT_EQ(zones[1].points.size(), 40u);
    EXPECT_TRUE(zones[2].points.empty());
    // Each zone keeps a signature of its own, so a change in one zone's settings can age that
    // zone's picture separately.
    EXPECT_EQ(sig().ScreenSignalStatus(2).GetIntegralArgumena(snM2), ZoomSettingsSignature(sig(), snM2, 2));

    ClearLiveSignalAndZooms(sig(), snM2);
    EXPECT_EQ(main.fades, 1);
    EXPECT_EQ(zones[1].fades, 1);
    o.SetSpectrum(true);
    ClearOnlyLiveSignal(sig(), snM2);
    ClearOnlyLiveZoomZoneOfSignal(sig(), snM2, 1);
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"ClearOnlyLiveSignal don't work with spectrum",
                                                          "ClearOnlyLiveZoomZoneOfSignal don't work with spectrum"}));
    // Still 1 from the clearing above: for a spectrum the call reports and leaves the layer as it
    // was.
    EXPECT_EQ(main.fades, 1);
}

TEST_F(RecalculationTest, SmallOperations) {
    TSignalObj& o = sig().YT(Ch1);
    o.SetReAbs(4, 1);
    o.SetReAbs(5, 3);
    // Linear interpolation between samples 4 and 5, valued 1 and 3: level 2 lies at 4 + (2 - 1) /
    // (3 - 1) = 4.5, and level 2.5 at 4.75.
    EXPECT_DOUBLE_EQ(CrossingPointOfZoomValue(sig(), Ch1, 5, 2), 4.5);
    EXPECT_DOUBLE_EQ(CrossingPointOfZoomValue(sig(), Ch1, 5, 2.5), 4.75);
    o.SetReAbs(4, 3);
    // Two equal samples have no slope to divide by, so the middle of the interval is returned,
    // even for a level of 0 that neither sample reaches.
    EXPECT_DOUBLE_EQ(CrossingPointOfZoomValue(sig(), Ch1, 5, 0), 4.5);
    // At factor 2 a zone covers 5 of the ten divisions; placed in the middle, it leaves 2.5 on its
    // left.
    EXPECT_DOUBLE_EQ(ZoomLeftInDivisions(2, 50), 2.5);

    std::vector<bool> cursor;
    sig().Hooks.SetBusyCursor = [&](bool b) { cursor.push_back(b); };
    const auto t0 = std::chrono::steady_clock::now();
    WaitWithHourglass(sig(), 20);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
    // The busy cursor is switched on once and off again before the call returns.
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
}

// The deliberate error is an exception of its own and leaves the settings as they were (an earlier
// version set "Ch1:Offset" to 0 on the way).
TEST_F(RecalculationTest, GeneratedDivisionByZeroIsAnExceptionAndChangesNoSetting) {
    // The setting starts at 1.5, not 0, so that a stray write of 0 would show in the last check.
    auto* offset = root().AddDoubleNewEditSwCommand("Ch1:Offset", {.Atom = 1e-3,
                                                                   .FineStep = 1e-3,
                                                                   .CoarseStep = 0.1,
                                                                   .Max = 10,
                                                                   .Min = -10,
                                                                   .ResultDigits = 3,
                                                                   .Dimension = "V",
                                                                   .InitVal = 1.5});
    EXPECT_THROW(GenerateDivisionByZero(), EDivByZero);
    EXPECT_EQ(offset->GetValueForProgram(), 1.5);
}

}  // namespace
}  // namespace zs::test
