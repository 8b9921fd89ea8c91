// Numeric settings: text to value, value to text, stepping rules, and replies that read back exactly.
#include "support/SettingsFixture.h"

#include <cmath>

#include "common/Assert.h"
#include "framework/ValueText.h"
#include "support/CommaLocale.h"

namespace zs::test {
namespace {

// The parser takes a number, an optional blank and one prefix, and ignores the unit that follows.
// "M" in either case is milli, so mega has to be spelled "MEG". An exponent letter without digits
// is dropped: "1e" reads as 1.
TEST(ValueText, PrefixesAndUnits) {
    const std::pair<const char*, double> cases[] = {
        {"1.5 m", 0.0015},
        {"1.5m", 0.0015},
        {"1.5 mV", 0.0015},
        {"1.5 MEG", 1.5e6},
        {"1.5 M", 0.0015},
        {"2MEG", 2e6},
        {"10 ns", 1e-8},
        {"3 p", 3e-12},
        {"4f", 4e-15},
        {"2 u", 2e-6},
        {"2 \xC2\xB5s", 2e-6},
        {"7k", 7e3},
        {"1 G", 1e9},
        {"2T", 2e12},
        {"250 V", 250},
        {"-3.5e-3", -3.5e-3},
        {"1.5 m(V)", 0.0015},
        {"1.5 MEG(V)", 1.5e6},
        {"+2", 2},
        {".5", 0.5},
        {"1e", 1},
        {"5 (V)", 5},
    };
    // The tolerance is relative, because the values run from 4e-15 to 2e12 and no fixed one would
    // suit both ends.
    for (const auto& [text, expected] : cases)
        EXPECT_NEAR(ParseValueWithPrefix(text), expected, std::fabs(expected) * 1e-12) << text;
    // Text that does not begin with a number gives the marker value. "MAX" is among it, so the
    // limit words have to be recognised outside this function.
    for (const char* bad : {"", "abc", "-", ".", "MAX", "e5"})
        EXPECT_EQ(ParseValueWithPrefix(bad), kNoEditValue) << bad;
}

// With the unit known, letters that belong to it are not taken as a prefix: "5 ft/div" is 5 and
// not 5 femto, while "3.2 mft/div" has a real milli before the unit. Case does not matter, and the
// beginning of the unit is enough, as "5 FT" shows. "5 fathoms" does not match "ft/div", so its
// "f" counts as femto again.
TEST(ValueText, TheSettingsOwnUnitIsNoPrefix) {
    struct Case {
        const char* text;
        const char* unit;
        double expected;
    };
    const Case cases[] = {
        {"5 ft/div", "ft/div", 5},
        {"5 FT", "ft/div", 5},
        {"3.2 mft/div", "ft/div", 0.0032},
        {"20 in/div", "in/div", 20},
        {"3.2 min/div", "in/div", 0.0032},
        {"1 m/div", "m/div", 1},
        {"3.2 mm/div", "m/div", 0.0032},
        {"500 MEGS/s", "S/s", 5e8},
        {"500 MS/s", "S/s", 0.5},
        {"2 kS/s", "S/s", 2000},
        {"5 F", "F", 5},
        {"5 fF", "F", 5e-15},
        {"2 \xC2\xB5s", "s", 2e-6},
        {"10 ns", "s", 1e-8},
        {"1.5 MV", "V", 0.0015},
        {"5 (ftByDiv)", "ftByDiv", 5},
        {"3.2 m(ftByDiv)", "ftByDiv", 0.0032},
        // Texts in another unit keep the general rule.
        {"5 ft", "", 5e-15},
        {"5 fathoms", "ft/div", 5e-15},
        {"7 %", "%", 7},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ParseValueWithPrefix(c.text, c.unit), c.expected, c.expected * 1e-12) << c.text << " in " << c.unit;
}

// ammMicro allows prefixes for small values only and ammMega for large ones only: 0.5 becomes "500
// m" under the first and stays "0.5 " under the second. The blank after the number stays even
// without a prefix, so that a unit can be appended. Below femto the text is zero, as for 1e-16,
// and beyond tera it turns to exponent form, as for 5e16.
TEST(ValueText, NumberTextWithPrefix) {
    struct Case {
        TAMegaMicro mode;
        int digits;
        double value;
        bool meg;
        const char* expected;
    };
    const Case cases[] = {
        {ammBoth, 2, 0.0015, false, "1.5 m"},   {ammBoth, 2, 1.5e6, false, "1.5 M"},
        {ammBoth, 2, 1.5e6, true, "1.5 MEG"},   {ammBoth, 2, 0.15, false, "150 m"},
        {ammBoth, 2, 150e3, false, "150 k"},    {ammBoth, 0, 1e5, false, "100 k"},
        {ammBoth, 3, 250, false, "250 "},       {ammBoth, 3, -0.0025, false, "-2.5 m"},
        {ammBoth, 2, 1e-16, false, " 0 "},      {ammBoth, 2, 2e-6, false, "2 \xC2\xB5"},
        {ammBoth, 2, 3e-15, false, "3 f"},      {ammBoth, 2, 5e16, false, "5.00e+16 "},
        {ammNone, 3, 0.0015, false, "0.0015 "}, {ammMicro, 2, 0.5, false, "500 m"},
        {ammMicro, 2, 5, false, "5 "},          {ammMega, 2, 0.5, false, "0.5 "},
        {ammMega, 2, 2e6, false, "2 M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatValueWithPrefix(c.mode, c.digits, false, c.value, c.meg, false, true, "Undefined"), c.expected)
            << c.value;
    // With the third argument true the value is shown as a whole number, so 41.6 becomes 42 in
    // spite of two digits.
    EXPECT_EQ(FormatValueWithPrefix(ammBoth, 2, true, 41.6, false, false, true, "Undefined"), "42 ");
    EXPECT_EQ(FormatValueWithPrefix(ammBoth, 2, false, -3.1e38, false, false, true, "Undefined"), "  Undefined");
}

TEST(ValueText, SeriesSnapping) {
    // The borders lie at the geometric mean of two neighbours. Between 2 and 5 that is the root of
    // 10, about 3.162, so 3 goes down and 3.2 goes up; between 1 and 2 it is about 1.414, which
    // parts 1.4 from 1.42.
    const std::pair<double, double> s125[] = {{2, 2},          {3, 2},          {3.2, 5}, {7, 5},    {7.1, 10},
                                              {0.0031, 0.002}, {0.0032, 0.005}, {1.4, 1}, {1.42, 2}, {4e7, 5e7}};
    for (const auto& [x, e] : s125) EXPECT_DOUBLE_EQ(CorrectNewValToArray(TSeries::S125, x), e) << x;
    EXPECT_DOUBLE_EQ(CorrectNewValToArray(TSeries::S3456810, 1.3), 1.25);
    EXPECT_DOUBLE_EQ(CorrectNewValToArray(TSeries::S3456810, 70), 80);
    EXPECT_DOUBLE_EQ(CorrectNewValToArray(TSeries::S24816, 5), 4);
    EXPECT_DOUBLE_EQ(CorrectNewValToArray(TSeries::S24816, 6), 8);
    // Zero lies in no decade and has no neighbours in the series, so it is refused.
    EXPECT_THROW(CorrectNewValToArray(TSeries::S125, 0), EAssertionFailed);
    // Here the borders lie in the arithmetic middle: 2.9 goes to 0 and 3 to 6. The midpoint 23
    // between 20 and 26 goes down. The sign is kept, so -14 becomes -15.
    const std::pair<double, double> s6[] = {{0, 0},   {2.9, 0}, {3, 6},   {9, 10},  {14, 15},  {19, 20},
                                            {23, 20}, {24, 26}, {26, 26}, {31, 30}, {-14, -15}};
    for (const auto& [x, e] : s6) EXPECT_DOUBLE_EQ(Snap6101520(x), e) << x;
}

class EditTest : public SettingsFixture {
protected:
    // Without the header a reply holds the value alone, so the tests can compare it directly or
    // send it back after a path.
    EditTest() { headerOff(); }
    TDoubleEditApplHandler* real(const std::string& path, double atom, TAStepMode coarse, double coarseStep,
                                 TAStepMode fine, double fineStep, double min, double max, int digits, TAMegaMicro mm,
                                 const std::string& dim, double init = 0, double feature = 0) {
        // C++20 wants designated initialisers in the order in which the members are declared, so a
        // new one has to go in at its place. Mid is derived as the middle of the range.
        return root().AddDoubleNewEditSwCommand(path, {.BeforeChange = log.before(),
                                                       .AfterChange = log.after(),
                                                       .Feature = feature,
                                                       .Atom = atom,
                                                       .FineStep = fineStep,
                                                       .FineStepMode = fine,
                                                       .CoarseStep = coarseStep,
                                                       .CoarseStepMode = coarse,
                                                       .Max = max,
                                                       .Mid = (min + max) / 2,
                                                       .Min = min,
                                                       .ResultDigits = digits,
                                                       .MegaMicro = mm,
                                                       .Dimension = dim,
                                                       .InitVal = init});
    }
    CallLog log;
};

TEST_F(EditTest, AtomRoundingAndChangeThreshold) {
    auto* h = real("Lvl", 0.01, tasmValueAbs, 0.1, tasmValueAbs, 0.01, -10, 10, 3, ammBoth, "V");
    exec("Lvl 0.123");
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 0.12);
    log.clear();
    // The stored value is 0.12, and 0.123 differs from it by 0.003, less than a third of the atom,
    // about 0.0033. The callbacks therefore stay silent.
    exec("Lvl 0.123");
    EXPECT_TRUE(log.calls.empty()) << "within a third of an atom is no change";
    exec("Lvl 50");
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 10);
    exec("Lvl MIN");
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), -10);
    exec("Lvl max");
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), -10) << "only the exact upper-case words";
    exec("Lvl MID");
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 0);
    // Neither a step word nor text without a number may move the value away from the 0 set by MID.
    exec("Lvl UP");
    exec("Lvl garbage");
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 0);
}

TEST_F(EditTest, ShownQueryAndSetupForms) {
    auto* v = real("Volt", 1e-6, tasm12510, 1, tasmAccurasy, 0.01, 0, 1e7, 2, ammBoth, "V", 0.0015);
    EXPECT_EQ(v->GetStringOfResult(false), "1.5 mV");
    EXPECT_EQ(v->GetStringOfResult(true), "1.5 m(V)");
    v->ChangeValueFromProgram(1.5e6);
    EXPECT_EQ(v->GetStringOfResult(false), "1.5 MV") << "the shown text keeps \"M\"";
    EXPECT_EQ(v->GetStringOfResult(true), "1.5 MEG(V)");
    // The parser reads "M" as milli, so a reply of "1.5 MV" would come back as 0.0015.
    EXPECT_EQ(exec("Volt?"), "1.5 MEGV") << "query replies use MEG so they read back";
    v->ChangeValueFromProgram(0);
    EXPECT_EQ(exec("Volt?"), " 0 V");
}

TEST_F(EditTest, QueryReplyReadsBackToTheSameValue) {
    // A table of settings and values; each reply, sent back, must set exactly the same value.
    struct Case {
        double atom;
        int digits;
        TAMegaMicro mm;
        double value;
    };
    // Most values here need more digits than ResultDigits shows, such as 98.76 with none, so the
    // reply has to carry the extra ones down to the atom.
    const Case cases[] = {
        {1e-6, 2, ammBoth, 1.5e6},       {1e-6, 2, ammBoth, 1.234567}, {0.001, 1, ammBoth, 123.456},
        {1e-12, 2, ammBoth, 1.23456e-9}, {0.01, 0, ammNone, 98.76},    {1, 2, ammMega, 12345678},
        {1e-15, 3, ammBoth, 1.001e-12},  {0.5, 1, ammNone, 1000.5},    {1e-9, 2, ammMicro, 0.123456789},
        {1e-3, 2, ammBoth, -4.321},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string path = "Rb" + std::string(1, static_cast<char>('A' + i++));
        auto* h = root().AddDoubleNewEditSwCommand(path, {.Atom = c.atom,
                                                          .FineStep = c.atom,
                                                          .CoarseStep = c.atom * 10,
                                                          .Max = 1e9,
                                                          .Min = -1e9,
                                                          .ResultDigits = c.digits,
                                                          .MegaMicro = c.mm,
                                                          .Dimension = "V"});
        h->ChangeValueFromProgram(c.value);
        // The comparison uses the stored value, since the setting may have rounded the one it was
        // given to its atom.
        const double stored = h->GetValueForProgram();
        const std::string reply = exec(path + "?");
        // Moves the value away first; otherwise a reply that was ignored would pass as well.
        h->ChangeValueFromProgram(0);
        exec(path + " " + reply);
        EXPECT_DOUBLE_EQ(h->GetValueForProgram(), stored) << path << " reply \"" << reply << "\"";
        // The setup line recalls it as well.
        std::string line = h->Command();
        std::string r;
        // Asks for the setup form. That text begins with its own blank, so it can be joined to the
        // command name as it is.
        h->ExecCommand("", true, r, true);
        h->ChangeValueFromProgram(0);
        root().ExecuteSetupsStringList({line + r});
        EXPECT_DOUBLE_EQ(h->GetValueForProgram(), stored) << line + r;
    }
}

TEST_F(EditTest, RepliesInUnitsThatLookLikePrefixesReadBack) {
    // Feet and farads begin with the femto letter, inches read "min" with milli, "M" of mega is milli.
    const std::pair<const char*, double> cases[] = {
        {"ft/div", 5}, {"ft/div", 0.0032}, {"in/div", 20}, {"in/div", 0.0032}, {"m/div", 0.0032},
        {"F", 5},      {"F", 4.7e-12},     {"Hz", 2.5e6},  {"S/s", 5e8},
    };
    int i = 0;
    for (const auto& [dim, value] : cases) {
        const std::string path = "Un" + std::string(1, static_cast<char>('A' + i++));
        auto* h = real(path, 1e-15, tasm12510, 0, tasmAccurasy, 1e-4, 0, 1e9, 6, ammBoth, dim, value);
        // A reply of "5 ft/div" read without regard to the unit would give 5e-15. The parser has
        // to be told the setting's own unit for this loop to close.
        const std::string reply = exec(path + "?");
        h->ChangeValueFromProgram(1);
        exec(path + " " + reply);
        EXPECT_DOUBLE_EQ(h->GetValueForProgram(), value) << dim << " reply \"" << reply << "\"";
        // Asking again must give the same text, so that repeated reading and sending does not
        // drift.
        EXPECT_EQ(exec(path + "?"), reply) << dim;
    }
}

TEST_F(EditTest, CommandTextUsesTheDotWhateverTheLocale) {
    CommaLocale locale;
    // In this locale the decimal sign is a comma, and a conversion that obeyed it would stop at
    // the dot and read "2.5" as 2. The handler is created after the switch, so its whole life runs
    // under the comma.
    if (!locale.Enter()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    auto* h = real("Dot", 1e-3, tasmValueAbs, 1, tasmNone, 0, -10, 10, 3, ammBoth, "V", 1.25);
    EXPECT_EQ(exec("Dot?"), "1.25 V");
    exec("Dot 2.5");
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 2.5);
    EXPECT_EQ(h->GetHndInfo(), "\tFloat-type  \t(-10 to 10, V)");
    // A number beyond the range of a double still reads as the largest or the smallest magnitude, so
    // that it takes the limit, not the digits before its point.
    const std::pair<const char*, double> beyond[] = {{"1.5e999", 10}, {"1.5e999 V", 10}, {"1.5e-999", 0}};
    for (const auto& [text, value] : beyond) {
        // 2.5 lies inside the range, so reaching 10 or 0 shows that the text was really applied.
        h->ChangeValueFromProgram(2.5);
        exec(std::string("Dot ") + text);
        EXPECT_DOUBLE_EQ(h->GetValueForProgram(), value) << text;
    }
}

TEST_F(EditTest, HexModeReplyReadsBack) {
    // ResultDigits also sets the width in hex mode: four digits pad 1F2 to "0x01F2".
    auto* h = root().AddIntNewEditSwCommand("Reg", {.FineStep = 1, .CoarseStep = 1, .Max = 65535, .ResultDigits = 4});
    h->SetIntHexMode(true);
    h->ChangeValueFromProgram(0x1F2);
    EXPECT_EQ(exec("Reg?"), "0x01F2");
    h->ChangeValueFromProgram(0);
    exec("Reg 0x01F2");
    EXPECT_EQ(h->GetValueForProgram(), 0x1F2);
}

TEST_F(EditTest, IntegerKind) {
    auto* h = root().AddIntNewEditSwCommand("N", {.InitVal = 4,
                                                  .FineStep = 1,
                                                  .CoarseStep = 1,
                                                  .CoarseStepMode = tasm24816,
                                                  .Max = 4096,
                                                  .Mid = 16,
                                                  .Min = 1,
                                                  .Dimension = "pts"});
    EXPECT_EQ(exec("N?"), "4 pts");
    // Rounding halves up would give 3 here, so 2.5 tells the two rules apart; 3.5 goes to 4 under
    // either.
    exec("N 2.5");
    EXPECT_EQ(h->GetValueForProgram(), 2) << "halves go to even";
    exec("N 3.5");
    EXPECT_EQ(h->GetValueForProgram(), 4);
    std::string r;
    h->ExecCommand("", true, r, true);
    EXPECT_EQ(r, " 4 (pts)");
    EXPECT_EQ(h->GetHndInfo(), "\tInteger-type \t(1 to 4096, pts)");
}

struct StepCase {
    TAStepMode mode;
    double from;
    bool up;
    double expected;
};

// The fixture is already a gtest Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class StepTest : public EditTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, CoarseStep) {
    const StepCase c = GetParam();
    // The meaning of the step number depends on the mode: 0.5 is an absolute step, 0.1 is a share
    // of the value for tasmAccurasy, and the remaining modes get 1. Fine stepping is off, so the
    // coarse rule acts alone.
    auto* h = real("S", 0.001, c.mode, c.mode == tasmValueAbs ? 0.5 : (c.mode == tasmAccurasy ? 0.1 : 1), tasmNone, 0,
                   -1000, 1000, 3, ammNone, "", c.from);
    h->SetChangingCommand(c.up ? ehIncreaseCoarse : ehDecreaseCoarse, 1);
    EXPECT_NEAR(h->GetValueForProgram(), c.expected, 1e-9) << "from " << c.from << (c.up ? " up" : " down");
}

// Series modes go to the next member in the given direction, so 3 goes up to 5 or down to 2.
// Negative values mirror this: -2 goes up to -1 and down to -5. Zero leaves by one atom, 0.001. An
// absolute step lands on multiples of itself, 1.2 going to 1.5 or 1, while tasmValueRel just adds,
// 1.2 + 1 = 2.2. tasmAccurasy moves 100 by its tenth.
INSTANTIATE_TEST_SUITE_P(Rules, StepTest,
                         ::testing::Values(StepCase{tasm12510, 2, true, 5}, StepCase{tasm12510, 5, true, 10},
                                           StepCase{tasm12510, 3, true, 5}, StepCase{tasm12510, 5, false, 2},
                                           StepCase{tasm12510, 3, false, 2}, StepCase{tasm12510, 10, false, 5},
                                           StepCase{tasm12510, -2, true, -1}, StepCase{tasm12510, -2, false, -5},
                                           StepCase{tasm12510, 0, true, 0.001}, StepCase{tasm12510, 0, false, -0.001},
                                           StepCase{tasm3456810, 1, true, 1.25}, StepCase{tasm3456810, 2.5, true, 3},
                                           StepCase{tasm3456810, 8, true, 10}, StepCase{tasm3456810, 1.25, false, 1},
                                           StepCase{tasm24816, 4, true, 8}, StepCase{tasm24816, 5, true, 8},
                                           StepCase{tasm24816, 16, false, 8}, StepCase{tasmBy2Times, 3, true, 6},
                                           StepCase{tasmBy2Times, 3, false, 1.5}, StepCase{tasm6101520, 6, true, 10},
                                           StepCase{tasm6101520, 20, true, 26}, StepCase{tasm6101520, 26, false, 20},
                                           StepCase{tasm6101520, 8, true, 10}, StepCase{tasmValueAbs, 1, true, 1.5},
                                           StepCase{tasmValueAbs, 1.2, true, 1.5},
                                           StepCase{tasmValueAbs, 1.2, false, 1}, StepCase{tasmValueAbs, 1, false, 0.5},
                                           StepCase{tasmValueRel, 1.2, true, 2.2},
                                           StepCase{tasmAccurasy, 100, true, 110},
                                           StepCase{tasmAccurasy, 100, false, 90}));

TEST_F(EditTest, WithZeroStepsOverTheGap) {
    auto* h = real("Z", 0.01, tasm12510, 1, tasmNone, 0, 1, 100, 2, ammNone, "", 0);
    h->SetWithZero(true);
    // 0 lies below Min, which is 1, so it is given again now that zero is allowed. The steps then
    // jump straight between 0 and 1.
    h->SetInitValue(0);
    h->SetChangingCommand(ehIncreaseCoarse, 1);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 1);
    h->SetChangingCommand(ehDecreaseCoarse, 1);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 0);
    exec("Z 0.5");
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 0) << "below Min with zero allowed";
}

TEST_F(EditTest, FeatureZoneStepsFinely) {
    // The last argument sets the feature zone, values up to 1. Inside it a coarse step uses the
    // fine one: 0.5 + 0.1 = 0.6. From 2, outside it, the 1-2-5 series applies and leads to 5. From
    // 0.95 the sum would be 1.05, so the step stops at the border 1.
    auto* h = real("F", 0.001, tasm12510, 1, tasmValueAbs, 0.1, -100, 100, 3, ammNone, "", 0.5, 1);
    h->SetChangingCommand(ehIncreaseCoarse, 1);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 0.6) << "inside the feature zone a coarse step is fine";
    h->SetInitValue(2);
    h->SetChangingCommand(ehIncreaseCoarse, 1);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 5);
    h->SetInitValue(0.95);
    h->SetChangingCommand(ehIncreaseCoarse, 1);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 1) << "a fine step does not leave the zone";
}

TEST_F(EditTest, HeldButtonIsOneUndoEntry) {
    auto* h = real("Held", 0.1, tasmValueAbs, 1, tasmNone, 0, 0, 100, 1, ammNone, "", 10);
    h->SetChangingCommand(ehIncreaseCoarse, 1);
    // ehRepeat repeats the command that began the hold: one step and five repeats take 10 to 16.
    // All six share one undo entry holding the 10.
    for (int i = 0; i < 5; ++i) h->SetChangingCommand(ehRepeat, 1);
    h->SetChangingCommand(ehStop, 0);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 16);
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 10);
    EXPECT_TRUE(undo().UndoEmpty());
}

TEST_F(EditTest, FineStepAccelerates) {
    auto* h = real("A", 0.001, tasmValueAbs, 1, tasmValueAbs, 0.01, 0, 100, 3, ammNone, "");
    // Six events double the fine step from 0.01 to 0.02. Twenty more run into the limit, the
    // coarse step divided by five, 1 / 5 = 0.2, and ehInitFineStep returns to the configured size.
    for (int i = 0; i < 6; ++i) h->SetChangingCommand(ehIncreaseFineStep, 0);
    EXPECT_DOUBLE_EQ(h->StepSize(tacfFine), 0.02);
    for (int i = 0; i < 20; ++i) h->SetChangingCommand(ehIncreaseFineStep, 0);
    EXPECT_DOUBLE_EQ(h->StepSize(tacfFine), 0.2) << "limited to a fifth of the coarse step";
    h->SetChangingCommand(ehInitFineStep, 0);
    EXPECT_DOUBLE_EQ(h->StepSize(tacfFine), 0.01);
}

TEST_F(EditTest, ValueFromControlSnapsToCoarseSeries) {
    auto* h = real("C", 0.001, tasm12510, 1, tasmNone, 0, 0.001, 100, 3, ammNone, "");
    h->SetValueFromSwitcher(3.3);
    // 3.3 lies above the border of about 3.162 between 2 and 5, so it snaps up.
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 5);
    h->MakeMinMidMaxValueFormSwitcher(ammmMax);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 100);
    // The value already is 100 and the log is emptied, so the one "after" comes from a call that
    // changes nothing. An ordinary control value would be dropped in that case.
    log.clear();
    h->MakeMinMidMaxValueFormSwitcher(ammmMax);
    EXPECT_EQ(log.count("after"), 1) << "min/mid/max from a control always runs the callbacks";
}

TEST_F(EditTest, CreationRulesForTheAtom) {
    // A negative atom is refused outright. An atom of 0 asks for one to be derived, which fails
    // when both step modes are off, and also when the fine mode is a series, although the coarse
    // step is absolute.
    EXPECT_THROW(real("Bad1", -1, tasmValueAbs, 1, tasmNone, 0, 0, 1, 1, ammNone, ""), EAssertionFailed);
    EXPECT_THROW(real("Bad2", 0, tasmNone, 0, tasmNone, 0, 0, 1, 1, ammNone, ""), EAssertionFailed);
    EXPECT_THROW(real("Bad3", 0, tasmValueAbs, 1, tasm12510, 0, 0, 1, 1, ammNone, ""), EAssertionFailed);
    // The atom is derived as half of an absolute step: 0.2 / 2 = 0.1 from the coarse one, and 0.02
    // / 2 = 0.01 from the fine one when the coarse mode is a series. In the second case neither
    // step is absolute, and the feature value 0.5 is used as it is.
    EXPECT_DOUBLE_EQ(real("Ok1", 0, tasmValueAbs, 0.2, tasmNone, 0, 0, 1, 1, ammNone, "")->Atom(), 0.1);
    EXPECT_DOUBLE_EQ(real("Ok2", 0, tasm12510, 0, tasmNone, 0, 0, 1, 1, ammNone, "", 0, 0.5)->Atom(), 0.5);
    EXPECT_DOUBLE_EQ(real("Ok3", 0, tasm12510, 0, tasmValueAbs, 0.02, 0, 1, 1, ammNone, "")->Atom(), 0.01);
}

TEST_F(EditTest, LimitChangesClampTheValue) {
    auto* h = real("L", 0.01, tasmValueAbs, 1, tasmNone, 0, 0, 10, 2, ammNone, "", 8);
    // Limits are rounded to the atom as well, so 5.004 becomes 5, and the value 8 is pulled down
    // to it.
    h->SetMax(5.004);
    EXPECT_DOUBLE_EQ(h->Max(), 5);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 5);
    // A minimum above the present maximum wins: it pushes Max from 5 to 7 and takes the value with
    // it.
    h->SetMin(7);
    EXPECT_DOUBLE_EQ(h->Max(), 7);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 7);
}

TEST_F(EditTest, ProgressAndSpeed) {
    // The range crosses zero, so progress is measured from there: 5 of 10 is 50 %. The speed is
    // the span of 20 divided by 40.
    auto* lin = real("P1", 0.01, tasmValueAbs, 1, tasmNone, 0, -10, 10, 2, ammNone, "", 5);
    EXPECT_EQ(lin->GetBehavProgrType(), teptBipolar);
    EXPECT_DOUBLE_EQ(lin->GetBehavProgrValue(), 50);
    EXPECT_DOUBLE_EQ(lin->GetYSpeed(), 20.0 / 40);
    // With a series step, progress follows the logarithm: 1 is the middle of the six decades from
    // 0.001 to 1000. The speed counts series steps, three to a decade, so 6 * 3 = 18 over 40.
    auto* lg = real("P2", 0.001, tasm12510, 1, tasmNone, 0, 0.001, 1000, 2, ammNone, "", 1);
    EXPECT_EQ(lg->GetBehavProgrType(), teptPositive);
    EXPECT_NEAR(lg->GetBehavProgrValue(), 50, 1e-9);
    EXPECT_DOUBLE_EQ(lg->GetYSpeed(), 18.0 / 40);
}

TEST_F(EditTest, PseudoEditPassesToOwner) {
    double sent = 0;
    // This handler asks its owner for everything through the four callbacks. Text sent to it is
    // parsed here, "20 ns" to 2e-8, and passed on as a number, while a query returns the owner's
    // text unchanged.
    std::vector<TEditCommandToBoss> cmds;
    auto* h = root().AddPseudo_EditApplHandler(
        "TB:Scale", "?",
        {.GetProgressValueFromBoss = [](TPseudo_EditApplHandler*) { return 42.0; },
         .SendEditCommandToBoss = [&](TPseudo_EditApplHandler*, TEditCommandToBoss c, bool) { cmds.push_back(c); },
         .GetDirectValueFromBoss = [](TPseudo_EditApplHandler*) { return std::string("10 ns"); },
         .SendDirectValueToBoss = [&](TPseudo_EditApplHandler*, double v) { sent = v; },
         .BehavProgrType = teptPositive,
         .ResultDigits = 2,
         .MegaMicro = ammBoth,
         .IncType = itTimeScale});
    exec("TB:Scale 20 ns");
    EXPECT_DOUBLE_EQ(sent, 2e-8);
    EXPECT_EQ(exec("TB:Scale?"), "10 ns");
    EXPECT_FALSE(h->AnsweringQuery()) << "only while the reply is built";
    h->SetChangingCommand(ehDecreaseFine, 1);
    // A repeat reaches the owner as the command that came before it, so the owner needs no repeat
    // command of its own.
    h->SetChangingCommand(ehRepeat, 1);
    EXPECT_EQ(cmds, (std::vector<TEditCommandToBoss>{ecbDecFine, ecbDecFine}));
    EXPECT_DOUBLE_EQ(h->GetBehavProgrValue(), 42);
}

}  // namespace
}  // namespace zs::test
