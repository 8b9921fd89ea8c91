// The optical converter's gain rule and point texts: the default without settings, the factory and
// user gains, the points in wavelength order and what the side menu shows of them.
#include <gtest/gtest.h>

#include "AcqSettingsFixture.h"
#include "common/Assert.h"
#include "framework/controls/ApplSwitcher.h"
#include "signal/OEConverter.h"

namespace zs::test {
namespace {

class OEConverterTest : public AcqSettingsFixture {
protected:
    // The converter's settings as a calibration memory would file them.
    void RegisterConverter() {
        root().AddRadioSwCommand(OEWavelengthChoiceMnemonic(), {.ItemMnemonics = "W780,W1310,W1550,User"});
        root().AddIntNewEditSwCommand(OEUserPointSelectorMnemonic(), {.Max = 7});
        for (int w = 0; w < 3; ++w)
            root().AddDoubleNewEditSwCommand(OEFactoryGainMnemonic(w),
                                             {.Atom = 1e-3, .Max = 1e4, .InitVal = 100.0 * (w + 1)});
        for (int p = 1; p <= kOECalPoints; ++p) {
            root().AddDoubleNewEditSwCommand(OECalWavelengthMnemonic(p), {.Atom = 1e-12, .Max = 2e-6});
            root().AddDoubleNewEditSwCommand(OECalGainMnemonic(p), {.Atom = 1e-3, .Max = 1e4});
        }
    }
    void Set(const std::string& m, double v) {
        dynamic_cast<TDoubleEditApplHandler*>(root().FindHandlerOfFullMnemonic(m))->ChangeValueFromProgram(v);
    }
};

TEST_F(OEConverterTest, WithoutSettingsTheGainIsTheDefault) {
    EXPECT_EQ(GetOEConversionGain(state), 400);
    const TOECalPointDigits d = UpdateCalPointDigits(state);
    for (const std::string& c : d.ButtonCaptions) EXPECT_EQ(c, "-");
    EXPECT_EQ(d.UserWavelengthItems[0], "Undefined");
    EXPECT_EQ(OECalPointText(state, 3), "Empty");
    EXPECT_THROW(GetStringOfWavelengthOfRangedCalPoint(state, 0), EAssertionFailed);
}

TEST_F(OEConverterTest, PointsInWavelengthOrder) {
    RegisterConverter();
    EXPECT_EQ(GetOEConversionGain(state), 100);  // the factory gain of 780 nm
    Set(OECalWavelengthMnemonic(5), 1.55e-6);
    Set(OECalGainMnemonic(5), 250);
    Set(OECalWavelengthMnemonic(2), 1.31e-6);
    Set(OECalGainMnemonic(2), 0);  // not calibrated: the default
    EXPECT_EQ(OERangedCalPoints(state), (std::vector<int>{2, 5}));
    exec("Flash:OEConv:WaveLen User");
    EXPECT_EQ(GetOEConversionGain(state), 400);
    exec("Flash:OEConv:UserWaveLen 1");
    EXPECT_EQ(GetOEConversionGain(state), 250);
    EXPECT_EQ(GetStringOfWavelengthOfRangedCalPoint(state, 0), "1.31 µm");
    const TOECalPointDigits d = UpdateCalPointDigits(state);
    EXPECT_EQ(d.ButtonCaptions[1], "1");
    EXPECT_EQ(d.ButtonCaptions[4], "2");
    EXPECT_EQ(d.ButtonCaptions[0], "-");
    EXPECT_EQ(d.UserWavelengthItems[1], "1.55 µm");
    EXPECT_EQ(OEPointBindings(4).Erase, "ClearPoint4");
}

TEST_F(OEConverterTest, TheMenuBindsOnlyTheSettingsThatExist) {
    EXPECT_EQ(OEMenuMnemonic(state, "WaveLen"), TAppl_Switcher::kNoneHandler);
    EXPECT_EQ(OESelectedCalPoint(state), 1);
    RegisterConverter();
    EXPECT_EQ(OEMenuMnemonic(state, "WaveLen"), ":Flash:OEConv:WaveLen");
    EXPECT_EQ(OEMenuMnemonic(state, "CalGain3"), ":Flash:OEConv:CalGain3");
    EXPECT_EQ(OEMenuMnemonic(state, "ClearPoint3"), TAppl_Switcher::kNoneHandler);
    // The point selector counts from 0; a value beyond the eight points falls back to the first.
    root().AddIntNewEditSwCommand("Flash:OEConv:CalPoint", {.Max = 20});
    for (auto [value, point] : {std::pair{0, 1}, {4, 5}, {7, 8}, {12, 1}}) {
        exec("Flash:OEConv:CalPoint " + std::to_string(value));
        EXPECT_EQ(OESelectedCalPoint(state), point) << value;
    }
}

}  // namespace
}  // namespace zs::test
