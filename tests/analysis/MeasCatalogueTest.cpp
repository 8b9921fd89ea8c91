/*
 * Checks that the separate lists of the measurement catalogue (console items, name keys, display
 * texts, units, sign classes, menu captions) describe the same parameter under the same group and
 * number, and that the running statistics restart and slide as expected. The catalogue tests walk
 * the groups, address a parameter by its group and number, and look its name key up in the
 * built-in language texts, which have to be filled first. The statistics test takes one object
 * through its modes, so each step there depends on the ones before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "analysis/MeasCatalogue.h"
#include "analysis/StatH.h"
#include "core/LanguageTexts.h"
#include "framework/HandlerKinds.h"
#include "signal/SignalObj.h"

namespace zs {
namespace {

// The group loop ties the lists together by size: the console items parsed from a group's mnemonic
// list must be as many as the group has parameters, and the list name must lead back to the same
// group number. The signal supplies the base units for the unit table further down, so both are
// set to known values, "s" for X and "V" for Y.
TEST(MeasCatalogue, EveryParameterHasItsConsoleItemOwnNameKeyAndUnit) {
    TLanguageStrings texts;
    texts.FillBuiltIn();
    TSignalObj sig(Ch1);
    sig.SetDimens_X_Auxiliary("s");
    sig.Set_Non_TDR_OsnEdinicaY("V");
    int total = 0;
    std::set<std::string> names;
    for (int g = 0; g < kParamGroupCount; ++g) {
        std::vector<std::string> items;
        ParseMnemonicList(GroupConsoleItems(g), items, false);
        EXPECT_EQ(static_cast<int>(items.size()), ParamCountOfGroup(g)) << GroupListName(g);
        EXPECT_EQ(GroupOfListName(GroupListName(g)), g);
        for (int n = 0; n < ParamCountOfGroup(g); ++n) {
            const std::string key = ParamNameKey(g, n);
            // An assertion, not an expectation: the test stops at the first key without a built-in
            // text and prints that key.
            ASSERT_NE(texts.Find(key), nullptr) << key;
            names.insert(key);
        }
        // The groups together must cover the whole catalogue: 18 X, 17 Y, 8 delay, 3 phase, 2
        // gain, 2 spectrum frequency and 3 spectrum magnitude parameters make 53.
        total += ParamCountOfGroup(g);
    }
    EXPECT_EQ(total, kMeasParamCount);
    // No two parameters share a name key.
    EXPECT_EQ(names.size(), static_cast<size_t>(kMeasParamCount));
    // The X group uses the numbers 0 to 17, so 18 is the first one past its end and must give an
    // empty key.
    EXPECT_EQ(ParamNameKey(tpgXParams, 18), "");

    struct Case {
        int group, number;
        const char* unit;
    };
    // Times take the signal's X unit and levels its Y unit, while areas join the two with Y first,
    // as in "Vs". Duty cycle and overshoot are in percent, and the cycle count and the linear gain
    // have no unit. The degree sign is spelled as its two UTF-8 bytes.
    const Case units[] = {
        {tpgXParams, xpPeriod, "s"},
        {tpgXParams, xpFrequency, "Hz"},
        {tpgXParams, xpPosDutyCycle, "%"},
        {tpgXParams, xpCycles, ""},
        {tpgXParams, xpNegJitterRMS, "s"},
        {tpgYParams, ypMax, "V"},
        {tpgYParams, ypCycleAcRMS, "V"},
        {tpgYParams, ypPosOvershoot, "%"},
        {tpgYParams, ypArea, "Vs"},
        {tpgYParams, ypCycleArea, "Vs"},
        {tpgDualSignDelay, 7, "s"},
        {tpgDualSignPhase, 0, "\xC2\xB0"},
        {tpgDualSignPhase, 1, "rad"},
        {tpgDualSignPhase, 2, "%"},
        {tpgDualSignGain, 0, ""},
        {tpgDualSignGain, 1, "dB"},
        {tpgFFTFreq, 1, "Hz"},
        {tpgFFTMagn, 0, "V"},
        {tpgFFTMagn, 2, "%"},
    };
    for (const auto& c : units) EXPECT_EQ(ParamUnitText(c.group, c.number, sig), c.unit) << c.group << "/" << c.number;
    // A magnitude difference in dBV is a ratio in dB.
    sig.Set_Non_TDR_OsnEdinicaY("V");
    // The decibel units are asked for with three settings together: a spectrum, in modulus format,
    // on a logarithmic vertical scale.
    sig.SetSpectrum(true);
    sig.SetSpectrFormat(sfModul);
    sig.SetVertScale_is_Logarithmic(true);
    EXPECT_EQ(ParamUnitText(tpgFFTMagn, 0, sig), "dBV");
    EXPECT_EQ(ParamUnitText(tpgFFTMagn, 1, sig), "dB");
}

// Every parameter by its console item: its enumerator, the English display name its key gives and the
// sign class of its limit range, as the catalogue and the limit test define them, so that no list of the
// catalogue can slip against another.
TEST(MeasCatalogue, EachParameterAgreesByNameWithItsNumberDisplayNameAndSignClass) {
    using S = TMeasSignClass;
    // One expected row: Group and Number address the parameter, and the other fields are compared
    // with what the catalogue returns for that pair.
    struct Entry {
        int Group, Number;
        const char* Item;
        const char* English;
        S Sign;
    };
    // An item is looked up inside its group, because "Freq" stands both among the X parameters and
    // among the spectrum frequencies. A parameter added to the catalogue needs a row here, or the
    // count check below fails.
    const Entry entries[] = {
        {tpgXParams, xpPeriod, "Period", "Period", S::Positive},
        {tpgXParams, xpFrequency, "Freq", "Frequency", S::Positive},
        {tpgXParams, xpPosWidth, "PosWidth", "Pos Width", S::Positive},
        {tpgXParams, xpNegWidth, "NegWidth", "Neg Width", S::Positive},
        {tpgXParams, xpRiseTime, "Rise", "Rise Time", S::Positive},
        {tpgXParams, xpFallTime, "Fall", "Fall Time", S::Positive},
        {tpgXParams, xpPosDutyCycle, "PosDuty", "Pos Duty Cycle", S::Duty},
        {tpgXParams, xpNegDutyCycle, "NegDuty", "Neg Duty Cycle", S::Duty},
        {tpgXParams, xpPosCrossing, "PosCross", "Pos Crossing", S::Positive},
        {tpgXParams, xpNegCrossing, "NegCross", "Neg Crossing", S::Positive},
        {tpgXParams, xpBurstWidth, "BurstWidth", "Burst Width", S::Positive},
        {tpgXParams, xpCycles, "Cycles", "Cycles", S::Positive},
        {tpgXParams, xpTimeOfMax, "TimeOfMax", "Time@Maximum", S::Positive},
        {tpgXParams, xpTimeOfMin, "TimeOfMin", "Time@Minimum", S::Positive},
        {tpgXParams, xpPosJitterPp, "PosJitterPp", "Pos Jitter p-p", S::Positive},
        {tpgXParams, xpPosJitterRMS, "PosJitterRMS", "Pos Jitter RMS", S::Positive},
        {tpgXParams, xpNegJitterPp, "NegJitterPp", "Neg Jitter p-p", S::Positive},
        {tpgXParams, xpNegJitterRMS, "NegJitterRMS", "Neg Jitter RMS", S::Positive},
        {tpgYParams, ypMax, "Max", "Maximum", S::Free},
        {tpgYParams, ypMin, "Min", "Minimum", S::Free},
        {tpgYParams, ypTop, "Top", "Top", S::Positive},
        {tpgYParams, ypBase, "Base", "Base", S::Free},
        {tpgYParams, ypPeakPeak, "PP", "Peak-Peak", S::Free},
        {tpgYParams, ypAmplitude, "Ampl", "Amplitude", S::Positive},
        {tpgYParams, ypMiddle, "Middle", "Middle", S::Free},
        {tpgYParams, ypMean, "Mean", "Mean", S::Free},
        {tpgYParams, ypCycleMean, "CycMean", "Cycle Mean", S::Positive},
        {tpgYParams, ypDcRMS, "dcRMS", "dc RMS", S::Positive},
        {tpgYParams, ypCycleDcRMS, "CycDcRMS", "Cycle dc RMS", S::Free},
        {tpgYParams, ypAcRMS, "acRMS", "ac RMS", S::Free},
        {tpgYParams, ypCycleAcRMS, "CycAcRMS", "Cycle ac RMS", S::Free},
        {tpgYParams, ypPosOvershoot, "PosOver", "Pos Overshoot", S::Positive},
        {tpgYParams, ypNegOvershoot, "NegOver", "Neg Overshoot", S::Positive},
        {tpgYParams, ypArea, "Area", "Area", S::Free},
        {tpgYParams, ypCycleArea, "CycArea", "Cycle Area", S::Positive},
        {tpgDualSignDelay, dpDelay1R1R, "Del1R1R", "Delay 1R-1R", S::Free},
        {tpgDualSignDelay, dpDelay1R1F, "Del1R1F", "Delay 1R-1F", S::Free},
        {tpgDualSignDelay, dpDelay1F1R, "Del1F1R", "Delay 1F-1R", S::Free},
        {tpgDualSignDelay, dpDelay1F1F, "Del1F1F", "Delay 1F-1F", S::Free},
        {tpgDualSignDelay, dpDelay1RnR, "Del1RnR", "Delay 1R-nR", S::Free},
        {tpgDualSignDelay, dpDelay1RnF, "Del1RnF", "Delay 1R-nF", S::Free},
        {tpgDualSignDelay, dpDelay1FnR, "Del1FnR", "Delay 1F-nR", S::Free},
        {tpgDualSignDelay, dpDelay1FnF, "Del1FnF", "Delay 1F-nF", S::Free},
        {tpgDualSignPhase, phDegree, "PhaseDeg", "Phase Deg", S::Free},
        {tpgDualSignPhase, phRadian, "PhaseRad", "Phase Rad", S::Free},
        {tpgDualSignPhase, phPercent, "PhasePerc", "Phase %", S::Free},
        {tpgDualSignGain, gpGain, "Gain", "Gain", S::Positive},
        {tpgDualSignGain, gpGainDb, "DBGain", "Gain dB", S::Free},
        {tpgFFTFreq, ffFreq, "Freq", "FFT Freq", S::Positive},
        {tpgFFTFreq, ffDeltaFreq, "DFreq", "FFT dFreq", S::Positive},
        {tpgFFTMagn, fmMagn, "Magn", "FFT Magnit", S::Positive},
        {tpgFFTMagn, fmDeltaMagn, "DMagn", "FFT dMagnit", S::Free},
        {tpgFFTMagn, fmTHD, "TDH", "THD", S::Positive},
    };
    TLanguageStrings texts;
    texts.FillBuiltIn();
    int total = 0;
    for (int g = 0; g < kParamGroupCount; ++g) total += ParamCountOfGroup(g);
    EXPECT_EQ(total, static_cast<int>(std::size(entries))) << "a parameter without its entry here";
    for (const Entry& e : entries) {
        std::vector<std::string> items;
        ParseMnemonicList(GroupConsoleItems(e.Group), items, false);
        // The index of the item in the parsed list must equal the enumerator: if "Rise" is found
        // at index 4, xpRiseTime must be 4. Two swapped mnemonics are caught here although the
        // counts still agree.
        const auto at = std::find(items.begin(), items.end(), e.Item);
        ASSERT_NE(at, items.end()) << GroupListName(e.Group) << " has no item " << e.Item;
        EXPECT_EQ(at - items.begin(), e.Number) << e.Item;
        const TLangStr* name = texts.Find(ParamNameKey(e.Group, e.Number));
        ASSERT_NE(name, nullptr) << e.Item;
        EXPECT_EQ(name->GetStr(), e.English) << e.Item;
        EXPECT_EQ(ParamSignClass(e.Group, e.Number), e.Sign) << e.Item;
        EXPECT_STRNE(ParamMenuCaption(e.Group, e.Number), "") << e.Item;
    }
}

// Bit 2 of the number selects the nth edge of the second source instead of its first, bit 1 makes
// the first source's edge falling and bit 0 the second's. Number 5, binary 101, is therefore
// "Delay1RnF".
TEST(MeasCatalogue, DelayNamesFollowTheirNumberBits) {
    const char* expected[] = {"Delay1R1R", "Delay1R1F", "Delay1F1R", "Delay1F1F",
                              "Delay1RnR", "Delay1RnF", "Delay1FnR", "Delay1FnF"};
    for (int n = 0; n < 8; ++n) EXPECT_EQ(ParamNameKey(tpgDualSignDelay, n), expected[n]);
}

// Before any restart there is no old mean, which reads as NoPointValue. The values 1, 2 and 6 have
// the mean 3, and that mean must survive both the mode change and the empty restart after it.
TEST(StatH, ModeChangeRestartsAndKeepsTheOldMean) {
    TStatH st;
    EXPECT_EQ(st.OldMean(), NoPointValue);
    for (double x : {1.0, 2.0, 6.0}) st.AddItem(x, 1);
    EXPECT_DOUBLE_EQ(st.M(), 3.0);
    EXPECT_EQ(st.GetLastAdded(), 255);
    // The same mode and coefficient again keep the values.
    st.SetMode(smPermanent, 8);
    // The three values are still there, which also shows that a new object starts in permanent
    // mode with coefficient 8.
    EXPECT_EQ(st.n(), 3);
    st.SetMode(smWindow, 8);
    EXPECT_EQ(st.n(), 0);
    EXPECT_DOUBLE_EQ(st.OldMean(), 3.0);
    EXPECT_FALSE(st.HistParamDefined());
    // A restart without values keeps the old mean.
    st.NewStat();
    EXPECT_DOUBLE_EQ(st.OldMean(), 3.0);
    // Twenty values, 0 to 19, pass through a window of 8, which leaves 12 to 19: their mean is 124
    // / 8 = 15.5 and their minimum 12.
    for (int i = 0; i < 20; ++i) st.AddItem(i, 1);
    EXPECT_EQ(st.n(), 8);  // the window holds the last 8
    EXPECT_DOUBLE_EQ(st.M(), 15.5);
    EXPECT_DOUBLE_EQ(st.Min(), 12.0);
}

}  // namespace
}  // namespace zs
