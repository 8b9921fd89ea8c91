// The adjustment settings of the three flash modules: registration, write-through to the emulated
// instrument (127.0.0.75), the change flags and store commands, the interpolator level rule, the zero-time
// split and the calibration-voltage mode.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "calibration/AdjustmentTree.h"
#include "calibration/CalibrationUnit.h"
#include "core/ModelTable.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/CalibrationFlash.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"
#include "signal/AcqSettingsHooks.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

// Follows a value between the settings tree, the flash module values and the emulated instrument,
// and checks the change marks and store commands that result. Tests that do not call Connect work
// on the tree alone; the connected ones compare what the peer received, often from a remembered
// transcript position. Values enter through FromPanel, a command line, SetAdjustmentValue or a
// module read. The menuShown member decides which copy an edit marks.
class AdjustmentTreeTest : public PeerFixture {
protected:
    AdjustmentTreeTest() {
        state.Core.Folders = MakeUserDataFolders(dir.Path());
        std::filesystem::create_directories(state.Core.Folders[OthersFolder]);
        UseModel(tou_H5804_05);
        RegisterAllSettings(state);
        InstallCalibrationUnit(state);
        // The hook reads menuShown at each call, so a test switches between working and factory
        // edits by assigning the member.
        state.Calibration.Hooks.AdjustmentMenuShown = [this] { return menuShown; };
    }
    void UseModel(int code) {
        state.Core.Identity.ModelCode = static_cast<uint8_t>(code);
        SetModelTables(state);
    }
    void Connect() {
        StartLan(75);
        ASSERT_EQ(ConnectOverLan(), crConnected);
    }
    TAppleHandler* H(const std::string& mnemonic) {
        TAppleHandler* h = FindSetting(&state.Env(), mnemonic);
        EXPECT_NE(h, nullptr) << mnemonic;
        return h;
    }
    bool Enabled(const std::string& mnemonic) { return !H(mnemonic)->Disabled(); }
    double Num(const std::string& mnemonic) {
        double v = 0;
        EXPECT_TRUE(SettingNumber(&state.Env(), mnemonic, v)) << mnemonic;
        return v;
    }
    // The value as a panel control enters it.
    void FromPanel(const std::string& mnemonic, double v) {
        auto* e = dynamic_cast<TEditApplHandler*>(H(mnemonic));
        ASSERT_NE(e, nullptr);
        e->SetValueFromSwitcher(v);
    }
    TempDir dir;
    bool menuShown = false;
};

// The loop relies on the module constants being consecutive. The skipped prefix matches
// ZeroTime:Ch1, but not ZeroTime:Common or ZeroTime:DeltaCh1.
TEST_F(AdjustmentTreeTest, EveryFlashKeyOfTheModelIsASettingAndTheStoreCommandsStartDisabled) {
    for (int m = camVertical; m <= camCalibrator; ++m)
        for (const TFlashKey& k : FlashModuleKeys(state, m)) {
            if (k.Key.rfind("ZeroTime:Ch", 0) == 0) continue;  // absolute times: split into Common and deltas
            EXPECT_NE(AdjustmentHandler(state, m, k.Key), nullptr) << FlashModulePrefix(m) + k.Key;
        }
    for (const char* prefix : {"Flash:Vertical:", "Flash:TB:", "Flash:Calibrat:", "Flash:All:"}) {
        EXPECT_FALSE(Enabled(std::string(prefix) + "CalWrite")) << prefix;
        EXPECT_FALSE(Enabled(std::string(prefix) + "AdjWrite")) << prefix;
        EXPECT_TRUE(Enabled(std::string(prefix) + "CalRead")) << prefix;
    }
    EXPECT_EQ(H("Flash:Calibrat:InstallCDR")->Name(), "ooInstallCDR");
}

TEST_F(AdjustmentTreeTest, AnEditMarksTheWorkingOrTheFactoryCopyByWhetherTheMenuIsShown) {
    struct Case {
        bool menu;
        const char* enabled;
        const char* disabled;
    } cases[] = {{false, "Flash:TB:CalWrite", "Flash:TB:AdjWrite"}, {true, "Flash:TB:AdjWrite", "Flash:TB:CalWrite"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        // Without this, the working mark of the first pass would keep Flash:TB:CalWrite enabled in
        // the second, which expects it disabled.
        FlashChange(state).ClearAllChanges();
        menuShown = c.menu;
        FromPanel("Flash:TB:TuneVCXO", Num("Flash:TB:TuneVCXO") + 16);
        EXPECT_TRUE(Enabled(c.enabled));
        EXPECT_FALSE(Enabled(c.disabled));
        EXPECT_TRUE(FlashChange(state).GetChange(camAll));
        EXPECT_EQ(FlashChange(state).GetChangeFactory(camTB), c.menu);
        EXPECT_TRUE(Enabled(std::string("Flash:All:") + (c.menu ? "AdjWrite" : "CalWrite")));
        EXPECT_FALSE(Enabled("Flash:Vertical:CalWrite"));
        EXPECT_FALSE(Enabled("Flash:Vertical:AdjWrite"));
    }
    // Clearing one module's flag keeps the store-all command while another module has a change.
    FlashChange(state).SetChange(camCalibrator, true);
    FlashChange(state).SetChange(camCalibrator, false);
    EXPECT_TRUE(Enabled("Flash:All:CalWrite"));  // the factory change of the timebase still counts
}

// A set goes out as a query carrying the value, so one exchange both writes and brings back what
// the instrument holds: Gain -3 is sent as Gain? -3.
TEST_F(AdjustmentTreeTest, AChangeGoesToTheInstrumentAndItsAnswerIsKept) {
    Connect();
    state.Root().Exec("Flash:Vertical:Ch2:Middle:Brnch5:Gain -3", false);
    EXPECT_EQ(peer.Count("Flash:Vertical:Ch2:Middle:Brnch5:Gain? -3"), 1);
    EXPECT_EQ(Num("Flash:Vertical:Ch2:Middle:Brnch5:Gain"), -3);
    EXPECT_TRUE(FlashChange(state).GetChange(camVertical));

    // The instrument clamps: the setting shows what it holds, and the adoption is not sent again.
    peer.SetAnswer("Flash:TB:TuneVCXO?", "40000");
    // From here just one line may be sent: 50000 goes out, 40000 comes back, and both the setting
    // and the module value take it. Sending the adopted value would add a second line.
    const size_t before = peer.Transcript().size();
    state.Root().Exec("Flash:TB:TuneVCXO 50000", false);
    EXPECT_EQ(Num("Flash:TB:TuneVCXO"), 40000);
    EXPECT_EQ(LinesFrom(before), (std::vector<std::string>{"Flash:TB:TuneVCXO? 50000"}));
    EXPECT_EQ(GetFlashValue(state, camTB, "TuneVCXO"), 40000);
}

// The faults are the instrument's error value, text that is no number, and no answer. The setting
// keeps its old value, 60000 does not reach the module value, and the store command stays
// disabled.
TEST_F(AdjustmentTreeTest, AFailedExchangeIsNeverTakenNorMarkedNorStored) {
    Connect();
    struct Case {
        peer::TFault kind;
        const char* text;
    } cases[] = {
        {peer::TFault::Replace, "-2147483647"}, {peer::TFault::Replace, "garbage"}, {peer::TFault::Silence, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A communication error or mark left by the pass before must not decide the result of this
        // one.
        ClearCommError(state);
        FlashChange(state).ClearAllChanges();
        const double held = Num("Flash:Calibrat:OutCal1V");
        Fault("Flash:Calibrat:OutCal1V?", c.kind, c.text);
        EXPECT_FALSE(SetAdjustmentValue(state, camCalibrator, "OutCal1V", 60000));
        EXPECT_EQ(Num("Flash:Calibrat:OutCal1V"), held);
        EXPECT_NE(GetFlashValue(state, camCalibrator, "OutCal1V"), 60000);
        EXPECT_FALSE(FlashChange(state).GetChange(camAll));
        EXPECT_FALSE(Enabled("Flash:Calibrat:CalWrite"));
    }
}

// Values read from the module must not count as edits, or a mere read would leave something to
// store. The word OFF is held as 0, and the CDR hook follows it.
TEST_F(AdjustmentTreeTest, AModuleReadFillsTheSettingsWithoutSendingOrMarking) {
    Connect();
    peer.SetAnswer("Flash:Calibrat:Calibre:Read?", "3");
    peer.SetFlashValue("Flash:Calibrat:OutCal1V", "60500");
    peer.SetFlashValue("Flash:Calibrat:InstallCDR", "OFF");
    const size_t before = peer.Transcript().size();
    RecallFlashModule(state, camCalibrator);
    EXPECT_EQ(Num("Flash:Calibrat:OutCal1V"), 60500);
    EXPECT_EQ(Num("Flash:Calibrat:InstallCDR"), 0);
    EXPECT_FALSE(HookTrue(state.Signal.AcqHooks->Link.IsCdrInstalled));
    // A set has a space and its value after the question mark, while a read ends there, so finding
    // "? " would reveal a write.
    for (const std::string& line : LinesFrom(before)) EXPECT_EQ(line.find("? "), std::string::npos) << line;
    EXPECT_FALSE(FlashChange(state).GetChange(camAll));
}

// The level just entered is kept and the other one moves: Low 50000 pushes High to 50000 + 1600 =
// 51600, and High 1600 pulls Low from 10000 to 0. Setting Low to 10000 leaves High alone, as the
// gap is already wide enough.
TEST_F(AdjustmentTreeTest, TheInterpolatorLevelsStayAtLeast1600Apart) {
    FromPanel("Flash:TB:Interp:HighLvl", 50000);
    FromPanel("Flash:TB:Interp:LowLvl", 50000);
    EXPECT_EQ(Num("Flash:TB:Interp:HighLvl"), 51600);
    FromPanel("Flash:TB:Interp:LowLvl", 10000);
    EXPECT_EQ(Num("Flash:TB:Interp:LowLvl"), 10000);
    EXPECT_EQ(Num("Flash:TB:Interp:HighLvl"), 51600);
    FromPanel("Flash:TB:Interp:HighLvl", 1600);
    EXPECT_EQ(Num("Flash:TB:Interp:HighLvl"), 1600);
    EXPECT_EQ(Num("Flash:TB:Interp:LowLvl"), 0);
    EXPECT_EQ(state.Calibration.InterpAmplitude100, 1600);
}

// The common part is taken off each time: 120 - 100 = 20 ps, 80 - 100 = -20 ps. In the second case
// it is 0, so -250 and 250 ps remain and are held at -200 and 200, with one message each.
TEST_F(AdjustmentTreeTest, TheZeroTimeSplitFindsTheCommonPartAndClampsTheDeltas) {
    // The built-in texts must be reachable before the split runs, since the wording of its message
    // is compared at the end.
    state.Core.Language.Strings.FillBuiltIn();
    state.Env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
    struct Case {
        std::array<double, 4> ps;
        double common;
        std::array<double, 4> deltas;
        size_t messages;
    } cases[] = {{{120, 80, 100, 100}, 100, {20, -20, 0, 0}, 0}, {{-250, 250, 0, 0}, 0, {-200, 200, 0, 0}, 2}};
    for (const Case& c : cases) {
        dialogs.messages.clear();
        std::array<double, 4> t{};
        for (size_t i = 0; i < 4; ++i) t[i] = c.ps[i] * 1e-12;
        CheckZeroTimeDeltas(state, t);
        EXPECT_NEAR(Num("Flash:TB:ZeroTime:Common"), c.common * 1e-12, 1e-15);
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(Num("Flash:TB:ZeroTime:DeltaCh" + std::to_string(ch + 1)),
                        c.deltas[static_cast<size_t>(ch)] * 1e-12, 1e-15);
        EXPECT_EQ(dialogs.messages.size(), c.messages);
    }
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0], "Delta Zero Time in Ch1 = -250 ps, beyond the tolerance of ± 200 ps");
}

// The split sets a common part and four deltas, yet what is sent is one absolute time per channel.
// Sending after each setting would pass on intermediate sums; Ch1 must go out once, as 100 + 20 ps
// = 1.2E-10.
TEST_F(AdjustmentTreeTest, TheSplitSendsOnlyTheFinalZeroTimesOnce) {
    Connect();
    const size_t before = peer.Transcript().size();
    CheckZeroTimeDeltas(state, {120e-12, 80e-12, 100e-12, 100e-12});
    std::vector<std::string> sent;
    for (const std::string& l : LinesFrom(before))
        if (l.rfind("Flash:TB:ZeroTime:", 0) == 0) sent.push_back(l);
    EXPECT_EQ(sent, (std::vector<std::string>{"Flash:TB:ZeroTime:Ch1? 1.2E-10", "Flash:TB:ZeroTime:Ch2? 8E-11",
                                              "Flash:TB:ZeroTime:Ch3? 1E-10", "Flash:TB:ZeroTime:Ch4? 1E-10"}));
    EXPECT_TRUE(FlashChange(state).GetChange(camTB));
}

// The fixed answer of 500 ps disagrees with the 100 ps asked for. Adopting it changes the common
// part, and changing the common part is what starts a write, so the adoption itself must not send.
TEST_F(AdjustmentTreeTest, AnInstrumentThatKeepsOtherZeroTimesDoesNotMakeTheWriteGoOnWithoutEnd) {
    Connect();
    for (int ch = 1; ch <= 4; ++ch) peer.SetAnswer("Flash:TB:ZeroTime:Ch" + std::to_string(ch) + "?", "5E-10");
    const size_t before = peer.Transcript().size();
    SetAdjustmentValue(state, camTB, "ZeroTime:Common", 1e-10);
    int writes = 0;
    for (const std::string& l : LinesFrom(before)) writes += l.rfind("Flash:TB:ZeroTime:Ch1? ", 0) == 0;
    EXPECT_EQ(writes, 1);
    // What the instrument holds is split again: every channel 500 ps, so no delta.
    EXPECT_NEAR(Num("Flash:TB:ZeroTime:Common"), 5e-10, 1e-15);
    EXPECT_NEAR(Num("Flash:TB:ZeroTime:DeltaCh2"), 0, 1e-15);
}

TEST_F(AdjustmentTreeTest, ATwoChannelModelDisablesTheChoicesAndDeltasOfCh3AndCh4ButNotTrig4) {
    UseModel(tou_H5802L_05);
    // The model changed after registration; this brings the enabled states in line with the new
    // tables before they are checked.
    RefreshCalibrationSettings(state);
    auto* channel = dynamic_cast<TRadioSwApplHandler*>(H("SHADOW:Flash:Vertical:Channel"));
    ASSERT_NE(channel, nullptr);
    // One bit per item from bit 0: 0xC is binary 1100, which disables items 2 and 3, Ch3 and Ch4.
    EXPECT_EQ(channel->DisableBtns(), 0xCu);
    EXPECT_FALSE(Enabled("Flash:TB:ZeroTime:DeltaCh3"));
    EXPECT_FALSE(Enabled("Flash:TB:ZeroTime:DeltaCh4"));
    EXPECT_FALSE(Enabled("Flash:TB:ZeroTime:Trig3"));
    EXPECT_TRUE(Enabled("Flash:TB:ZeroTime:Trig2"));
    EXPECT_TRUE(Enabled("Flash:TB:ZeroTime:Trig4"));
}

TEST_F(AdjustmentTreeTest, TheCalibrationVoltageModeDrivesTheChannelsAndTheCalibratorOutput) {
    state.Calibration.AdjCalVolt->SwitchValueFromSwitcher(true);
    for (int ch = 1; ch <= 4; ++ch) EXPECT_NEAR(Num("SHADOW:Ch" + std::to_string(ch) + ":CalVolt"), 0.15, 1e-9) << ch;
    EXPECT_EQ(Num("InOut:Calibr:Wfm"), 1);                // DC
    EXPECT_NEAR(Num("InOut:Calibr:Voltage"), 0.8, 1e-9);  // 1 V, as far as the output's limit goes
    EXPECT_TRUE(Enabled("Flash:Calibrat:CalVoltage"));
    // In this mode Ch1's voltage code can be edited while its zero code is closed.
    EXPECT_FALSE(Enabled("Flash:Calibrat:Ch1:ZeroCode"));
    EXPECT_TRUE(Enabled("Flash:Calibrat:Ch1:VoltageCode"));
    // Leaving the mode takes back what it drove: channel voltages, waveform and output voltage
    // return to 0, and CalVoltage is disabled again.
    ResetAdjCalVolt(state);
    for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(Num("SHADOW:Ch" + std::to_string(ch) + ":CalVolt"), 0) << ch;
    EXPECT_EQ(Num("InOut:Calibr:Wfm"), 0);
    EXPECT_EQ(Num("InOut:Calibr:Voltage"), 0);
    EXPECT_FALSE(Enabled("Flash:Calibrat:CalVoltage"));
}

// Each key has its own scale: a code 6553.6 above 32768 shows 10 for OffstZero but 1 for
// Interp:Offset.
TEST_F(AdjustmentTreeTest, TheCodedSettingsShowTheirPercentAndVolts) {
    struct Case {
        const char* key;
        double code, shown;
    } cases[] = {{"Ch1:Full:OffstZero", 32768 + 6553.6, 10},
                 {"Ch1:VoltageCode", 65535, 100},
                 {"Ch1:Full:AdcRef", 42, 3},
                 {"Interp:ZeroVolt", 32768, -2.5},
                 {"Interp:Offset", 32768 + 6553.6, 1}};
    for (const Case& c : cases) {
        EXPECT_NEAR(AdjustmentShownValue(c.key, c.code), c.shown, 1e-9) << c.key;
        // The way back must return the fractional code 39321.6 within 1e-9, so the conversion may
        // not round to whole codes.
        EXPECT_NEAR(AdjustmentCodeOfShown(c.key, c.shown), c.code, 1e-9) << c.key;
    }
}

}  // namespace
}  // namespace zs::test
