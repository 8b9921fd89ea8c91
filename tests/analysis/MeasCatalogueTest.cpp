#include <gtest/gtest.h>

#include <set>

#include "analysis/MeasCatalogue.h"
#include "analysis/StatH.h"
#include "core/LanguageTexts.h"
#include "framework/HandlerKinds.h"
#include "signal/SignalObj.h"

namespace zs {
namespace {

TEST(MeasCatalogue, FiftyThreeParametersEachWithItsItemNameAndUnit) {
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
            ASSERT_NE(texts.Find(key), nullptr) << key;
            names.insert(key);
        }
        total += ParamCountOfGroup(g);
    }
    EXPECT_EQ(total, 53);
    EXPECT_EQ(names.size(), 53u);
    EXPECT_EQ(ParamNameKey(tpgXParams, 18), "");

    struct Case {
        int group, number;
        const char* unit;
    };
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
    sig.SetSpectrum(true);
    sig.SetSpectrFormat(sfModul);
    sig.SetVertScale_is_Logarithmic(true);
    EXPECT_EQ(ParamUnitText(tpgFFTMagn, 0, sig), "dBV");
    EXPECT_EQ(ParamUnitText(tpgFFTMagn, 1, sig), "dB");
}

TEST(MeasCatalogue, DelayNamesFollowTheirNumberBits) {
    const char* expected[] = {"Delay1R1R", "Delay1R1F", "Delay1F1R", "Delay1F1F",
                              "Delay1RnR", "Delay1RnF", "Delay1FnR", "Delay1FnF"};
    for (int n = 0; n < 8; ++n) EXPECT_EQ(ParamNameKey(tpgDualSignDelay, n), expected[n]);
}

TEST(StatH, ModeChangeRestartsAndKeepsTheOldMean) {
    TStatH st;
    EXPECT_EQ(st.OldMean(), NoPointValue);
    for (double x : {1.0, 2.0, 6.0}) st.AddItem(x, 1);
    EXPECT_DOUBLE_EQ(st.M(), 3.0);
    EXPECT_EQ(st.GetLastAdded(), 255);
    // The same mode and coefficient again keep the values.
    st.SetMode(smPermanent, 8);
    EXPECT_EQ(st.n(), 3);
    st.SetMode(smWindow, 8);
    EXPECT_EQ(st.n(), 0);
    EXPECT_DOUBLE_EQ(st.OldMean(), 3.0);
    EXPECT_FALSE(st.HistParamDefined());
    // A restart without values keeps the old mean.
    st.NewStat();
    EXPECT_DOUBLE_EQ(st.OldMean(), 3.0);
    for (int i = 0; i < 20; ++i) st.AddItem(i, 1);
    EXPECT_EQ(st.n(), 8);  // the window holds the last 8
    EXPECT_DOUBLE_EQ(st.M(), 15.5);
    EXPECT_DOUBLE_EQ(st.Min(), 12.0);
}

}  // namespace
}  // namespace zs
