// The source list with what a switch does to other settings, the signal states, and the screen element
// and signal colours.
#include "support/SettingsFixture.h"

#include <stdexcept>

#include "common/Assert.h"
#include "signal/SignalState.h"

namespace zs::test {
namespace {

// Shared ground for tests that need both the settings tree and the signal unit. Settings such as
// "Ch2:Display" do not exist until a test adds them, so each test decides which ones a switch can
// find.
class SignalSourcesTest : public SettingsFixture {
protected:
    SignalSourcesTest() {
        headerOff();
        InitSignalUnit(state);
    }
    TSignalSources& sources() { return state.Signal.SignalSources; }
    TOnOffAppleHandler* onOff(const std::string& path, bool v) {
        return root().AddOnOffCommand(path, v, nullptr, nullptr);
    }
    // The colour setting of a screen element, as the display files it.
    void colorSetting(int element, int64_t v) {
        state.Signal.Colors.SetColorSetting(
            element,
            root().AddIntNewEditSwCommand("Test:Color" + std::to_string(element),
                                          {.InitVal = v, .FineStep = 1, .CoarseStep = 1, .Max = 4294967295.0}));
    }
};

TEST_F(SignalSourcesTest, OnlyCh1HistAndConstantStartSwitchedOn) {
    for (int i = 0; i < kSourceCount; ++i) {
        const bool on = i == Ch1 || i == snHist || i == snConst;
        EXPECT_EQ(sources().GetEnablity(i), on) << i;
        EXPECT_FALSE(sources().GetHidden(i)) << i;
    }
    // A source is visible when it is switched on and not hidden; hiding alone is enough to take it
    // away.
    EXPECT_TRUE(sources().SignalVisible(snHist));
    sources().SetHidden(snHist, true);
    EXPECT_FALSE(sources().SignalVisible(snHist));
    EXPECT_THROW(sources().GetEnablity(kSourceCount), std::out_of_range);
}

TEST_F(SignalSourcesTest, SwitchingAChannelKeepsItAcquired) {
    auto* display = onOff("Ch2:Display", false);
    auto* acqOnly = onOff("Ch2:AcqOnlyEn", false);
    // With the display off, switching the channel on sets the acquisition-only setting and leaves
    // the display as it was. Switching off clears whichever of the two is on.
    sources().SetEnablity(snCh2, true);
    EXPECT_TRUE(acqOnly->GetValueForProgram());
    EXPECT_FALSE(display->GetValueForProgram());

    display->ChangeValueFromProgram(true);
    sources().SetEnablity(snCh2, false);
    EXPECT_FALSE(display->GetValueForProgram());
    EXPECT_FALSE(acqOnly->GetValueForProgram());

    // Displayed already: nothing more to switch on.
    display->ChangeValueFromProgram(true);
    sources().SetEnablity(snCh2, true);
    EXPECT_FALSE(acqOnly->GetValueForProgram());
    // A channel without its settings yet is simply switched.
    EXPECT_NO_THROW(sources().SetEnablity(snCh3, true));
    EXPECT_TRUE(sources().GetEnablity(snCh3));
}

TEST_F(SignalSourcesTest, SwitchedOffAndHiddenSourcesReachEverySourceSelector) {
    auto* sel = root().AddSourceListBoxHandler(
        "Trig:Source",
        {.GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings, .ItemMnemonics = "Ch1,Ch2,Ch3,Ch4,F1"});
    sources().SetEnablity(snF1, true);
    // Bit n stands for source n. With 0, 4, 14 and 15 switched on, the mask is 0x3FEE. The
    // selector lists five items but still receives the bits of all 16 sources.
    uint64_t expectedOff = 0;
    for (int i = 0; i <= 15; ++i)
        if (i != Ch1 && i != snF1 && i != snHist && i != snConst) expectedOff |= uint64_t{1} << i;
    EXPECT_EQ(sel->CommonDisableBtns(), expectedOff);
    sources().SetHidden(snF1, true);
    EXPECT_EQ(sel->CommonHiddenBtns(), uint64_t{1} << snF1);
}

TEST_F(SignalSourcesTest, ASwitchTellsTheModulesThatFollow) {
    std::vector<int> channelCounts, switchedOff, menuItems, autoFormats;
    std::vector<uint8_t> eyeMasks;
    int assignments = 0;
    // The hooks have to be set before the first switch, since the vectors record one entry per
    // call.
    auto& h = sources().Hooks;
    h.SetNumberOfChannels = [&](int n) { channelCounts.push_back(n); };
    h.SourceSwitchedOff = [&](int i) { switchedOff.push_back(i); };
    h.UpdateSourceMenuItem = [&](int i, bool) { menuItems.push_back(i); };
    h.UpdateScreenAssignmentAccess = [&] { ++assignments; };
    h.ApplyAutoScreenFormat = [&](int i) { autoFormats.push_back(i); };
    h.SetEyeLineChannelMask = [&](uint8_t m) { eyeMasks.push_back(m); };
    h.LastChannelOfModel = [] { return 1; };

    sources().SetEnablity(snCh4, true);
    sources().SetEnablity(snCh2, true);
    sources().SetEnablity(snHist, false);
    // The count goes out on each switch, even one that concerns no channel: Ch1 with Ch4 is 2, Ch2
    // makes it 3, and the histogram repeats the 3.
    EXPECT_EQ(channelCounts, (std::vector<int>{2, 3, 3}));
    EXPECT_EQ(switchedOff, (std::vector<int>{snHist}));
    EXPECT_EQ(menuItems, (std::vector<int>{snCh4, snCh2, snHist}));
    // The mask is cut at the model's last channel, index 1. Ch4 would be bit 3 and is dropped,
    // leaving Ch1 alone, and Ch2 then adds bit 1.
    EXPECT_EQ(eyeMasks, (std::vector<uint8_t>{0b01, 0b11, 0b11}));  // the model has two channels
    EXPECT_EQ(assignments, 3);

    sources().SetEnablity(snM1, true);
    sources().SetEnablity(snDB, true);
    sources().SetEnablity(snXY, true);
    sources().SetEnablity(15, false);
    EXPECT_EQ(menuItems.back(), snXY) << "no menu item from 15 on";
    // The YT sources and the database; the display rearranges only while its format is Auto.
    EXPECT_EQ(autoFormats, (std::vector<int>{snCh4, snCh2, snM1, snDB}));
}

TEST_F(SignalSourcesTest, TheDatabaseSourceGatesItsSaveSettings) {
    auto* visible = onOff("Save:Disk:DBVisible", false);
    auto* clear = onOff("Save:Disk:DBClear", false);
    // The database is off from the start, so this call changes no state but must still disable
    // both settings.
    sources().SetEnablity(snDB, false);
    EXPECT_TRUE(visible->Disabled());
    EXPECT_TRUE(clear->Disabled());
    sources().SetEnablity(snDB, true);
    EXPECT_FALSE(visible->Disabled());
    EXPECT_FALSE(clear->Disabled());
}

TEST(SignalStatus, ARepaintRequestOnlyTakesOverAPaintedSignal) {
    // A repaint makes sense just for something already drawn, so the other states survive the
    // request. The order of the cases matters: the last one starts by requesting a repaint itself,
    // which holds because the case before it left the signal in that state.
    const std::pair<tSigStatus, tSigStatus> cases[] = {{ssIsAbsent, ssIsAbsent},
                                                       {ssMustRecalc, ssMustRecalc},
                                                       {ssCalculated, ssCalculated},
                                                       {ssPainted, ssMustRepainting},
                                                       {ssMustRepainting, ssMustRepainting}};
    TStatusSignalov s;
    for (const auto& [from, to] : cases) {
        s.SetSigStatus(snF1, from);
        s.SetSigStatus(snF1, ssMustRepainting);
        EXPECT_EQ(s.GetSigStatus(snF1), to) << int(from);
    }
    s.SetSigStatus(snF1, ssIsAbsent);
    EXPECT_EQ(s.GetSigStatus(snF1), ssIsAbsent);
    // The two tables differ in length: the status accepts index 15, the integral argument does
    // not.
    EXPECT_THROW(s.GetSigStatus(16), std::out_of_range);
    EXPECT_THROW(s.SetIntegralArgumena(15, 1), std::out_of_range);
}

TEST(SignalStatus, RepaintBookkeepingOverTheMainAndScreenSets) {
    TSignalState st;
    st.SignalStatus.SetSigStatus(snM1, ssPainted);
    st.ScreenSignalStatus(2).SetSigStatus(snM1, ssPainted);
    // The request reaches the main set and the screens' sets, and the rule for painted signals
    // applies in each one. Screen 1 had not painted the signal, so it stays absent there.
    SetMustRepaintEverywhere(st, snM1);
    EXPECT_EQ(st.SignalStatus.GetSigStatus(snM1), ssMustRepainting);
    EXPECT_EQ(st.ScreenSignalStatus(2).GetSigStatus(snM1), ssMustRepainting);
    EXPECT_EQ(st.ScreenSignalStatus(1).GetSigStatus(snM1), ssIsAbsent);

    for (int i = 0; i <= 14; ++i) st.ScreenSignalStatus(3).SetSigStatus(i, ssPainted);
    // The sweep includes the database but stops before the histogram, which keeps its painted
    // state.
    SetAllMustRepaintOnScreen(st, 3);
    EXPECT_EQ(st.ScreenSignalStatus(3).GetSigStatus(snDB), ssMustRepainting);
    EXPECT_EQ(st.ScreenSignalStatus(3).GetSigStatus(snHist), ssPainted);
    st.ScreenSignalStatus(4).SetSigStatus(Ch1, ssPainted);
    SetMustRepaintOnScreen(st, Ch1, 4);
    EXPECT_EQ(st.ScreenSignalStatus(4).GetSigStatus(Ch1), ssMustRepainting);
    EXPECT_THROW(st.ScreenSignalStatus(5), std::out_of_range);

    st.SignalStatus.SetSigStatus(snDB, ssPainted);
    // Sources that have to be measured or computed again become absent, while the database keeps
    // its state.
    SetAllSignalsAbsent(st);
    EXPECT_EQ(st.SignalStatus.GetSigStatus(snM1), ssIsAbsent);
    EXPECT_EQ(st.SignalStatus.GetSigStatus(snDB), ssPainted);
}

TEST(SourceNumbering, IndicesNamesAndItems) {
    EXPECT_EQ(GetSourceItemsDelimitedStrings(),
              "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,Database,Hist,Constant,\"Don't Care\"");
    // Sixteen sources plus the quoted "Don't Care" entry, which has no source behind it.
    EXPECT_EQ(ParseDelimitedList(GetSourceItemsDelimitedStrings()).size(), 17u);
    EXPECT_EQ(SignalChannelName(2), "Ch3");
    // Bit 7 is masked off before the one-based number is formed: 0x81 becomes 1, then 2.
    EXPECT_EQ(ChannelNumber(0x80 | 1), 2);
    EXPECT_EQ(FunctionNumber(3), 4);
    EXPECT_EQ(MemoZoneNumber(0), 1);
    EXPECT_EQ(MemoZoneToSignal(3), snM4);
    EXPECT_THROW(MemoZoneToSignal(4), std::out_of_range);
    EXPECT_EQ(FunctionIndexOfSignal(snF3), 2);
    EXPECT_THROW(FunctionIndexOfSignal(snM1), EAssertionFailed);
    // The lowest set bit wins: 0b1100 has bits 2 and 3, so Ch3 comes first. An empty set gives
    // snNone.
    EXPECT_EQ(FirstChannelOfSet(0b1100), snCh3);
    EXPECT_EQ(FirstChannelOfSet(0), snNone);
    EXPECT_EQ(WindowOfFFTName(4), "Blackman-Harris");
    EXPECT_EQ(WindowOfFFTName(6), "");
    // Both start at 1, so the expected 0 for the background proves that it was written.
    uint32_t text = 1, bg = 1;
    GetTextAndBgColorOfSignals(snDB, text, bg);
    EXPECT_EQ(text, 0x80F0B0u);
    EXPECT_EQ(bg, 0u);
}

TEST(ScreenColors, IndicesBitsAndDimming) {
    // Signal numbers and colour indices agree up to M4, then X/Y and the database change places.
    // Signals without a colour of their own share index 55.
    const std::pair<int, int> indices[] = {{Ch1, 0},     {snM4, 11},    {snXY, 13},   {snDB, 12},
                                           {snHist, 15}, {snConst, 54}, {snNone, 55}, {snOverlay, 55}};
    for (const auto& [signal, index] : indices) EXPECT_EQ(SignalColorIndex(signal), index) << signal;
    // Bit 1 is the element of Ch2. A false first flag adds bit 63, and a true second flag moves to
    // the dimmed element 32 places up, bit 33.
    EXPECT_EQ(SignalColorBits(snCh2, false, false), (uint64_t{1} << 1) | (uint64_t{1} << 63));
    EXPECT_EQ(SignalColorBits(snCh2, true, true), uint64_t{1} << 33);
    // Each colour byte is halved and a half is rounded to the even neighbour: 255 gives 127.5 and
    // then 128, while 253 gives 126.5 and then 126.
    EXPECT_EQ(DimmedColor(0x00FFFDFF), 0x00807E80u);
    EXPECT_EQ(DimmedColor(0x00FF00FD), 0x0080007Eu);
    EXPECT_EQ(DefaultScreenElementColor(32), DimmedColor(0x0080FFFF));
    EXPECT_EQ(DefaultScreenElementColor(60), 0x000000FFu);
    EXPECT_THROW(DefaultScreenElementColor(64), std::out_of_range);
}

TEST(ScreenColors, OpacityBecomesAlpha) {
    // The top byte is an opacity in percent, scaled to 255 and rounded: 0x32 is 50, so 127.5
    // becomes 0x80, and 0x16 is 22, so 56.1 becomes 0x38. Zero means fully opaque, and values
    // above 100 are capped.
    const std::pair<uint32_t, uint32_t> cases[] = {{0x00123456, 0xFF123456}, {0x32123456, 0x80123456},
                                                   {0x64123456, 0xFF123456}, {0xC8123456, 0xFF123456},
                                                   {0x16FFFFFF, 0x38FFFFFF}, {0x01000000, 0x03000000}};
    for (const auto& [value, color] : cases) EXPECT_EQ(ColorWithAlpha(value), color) << std::hex << value;
}

TEST_F(SignalSourcesTest, ColourSettingsTakeThePlaceOfTheDefaults) {
    TScreenElementColors& colors = state.Signal.Colors;
    RegisterScreenElementColorTable(state);
    EXPECT_EQ(colors.Element(2).ElementMnemonic, "Ch3");
    EXPECT_EQ(colors.Element(2).LayerNumber, 20);
    EXPECT_EQ(colors.ScreenElementMnemonic(14), "EyeMarkers");
    EXPECT_EQ(colors.Element(15).ElementMnemonic, "Histogram");
    EXPECT_EQ(colors.Element(40).ElementMnemonic, "tse40");
    EXPECT_EQ(colors.Element(60).ElementMnemonic, "tsf60");
    EXPECT_EQ(colors.Element(63).LayerNumber, 55);

    EXPECT_EQ(colors.ScreenElementColor(12), 0x8080F0B0u);
    EXPECT_EQ(colors.SignalColor(snCh2, false), 0xFFFFFF80u);
    // Dimming halves the colour bytes, FF to 80 and 80 to 40, and leaves alpha at FF.
    EXPECT_EQ(colors.SignalColor(snCh2, true), 0xFF808040u);
    EXPECT_EQ(colors.SignalColor(snDB, true), 0x8080F0B0u) << "no dimmed colour past M4";

    // The handlers' colours come from the table through the resolver.
    auto* btn =
        root().AddSourceButtonCommand("Ch2:Button", false, nullptr, nullptr, SignalColorBits(snCh2, true, false));
    // Handler colours carry no alpha byte, so the 0xFFFFFF80 from above appears here as 0xFFFF80.
    EXPECT_EQ(btn->MainColor(), 0xFFFF80u);
    EXPECT_EQ(env().SourceColorResolver(0), 0xFFFFu);
    EXPECT_EQ(env().SourceColorResolver(uint64_t{1} << 63 | 1), 0u);  // the screen element
    EXPECT_EQ(env().SourceColorResolver(uint64_t{1} << 62), 0x0000FFu);

    colorSetting(0, 0x32123456);
    // The dimmed partner of element 0 needs a setting of its own, because UpdateDimmedSignalColor
    // stores its result there.
    colorSetting(32, 0);
    EXPECT_EQ(colors.ScreenElementColor(0), 0x80123456u);
    // The setting asks for 50 percent, and the opaque variant replaces that alpha with FF.
    EXPECT_EQ(colors.SignalColorOpaque(Ch1, false), 0xFF123456u);
    EXPECT_EQ(env().SourceColorResolver(1), 0x123456u);
    colors.UpdateDimmedSignalColor(0);
    // The bytes 0x12, 0x34 and 0x56 are halved to 0x09, 0x1A and 0x2B, while the opacity of 0x32
    // is carried over unhalved. Element 12 has no dimmed partner, so the call below is refused.
    EXPECT_EQ(colors.ScreenElementValue(32), 0x32091A2Bu);
    EXPECT_THROW(colors.UpdateDimmedSignalColor(12), std::out_of_range);
}

}  // namespace
}  // namespace zs::test
