// One calibration module end to end against the emulated instrument (127.0.0.76, 77): its values come
// into the settings when the module is read, a remote client's change goes to the instrument and marks
// the module, the closing question stores it; the system information reads a copy of the modules
// without touching the settings or their change marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "calibration/AdjustmentReport.h"
#include "calibration/AdjustmentTree.h"
#include "core/LanguageTexts.h"
#include "core/RemoteServer.h"
#include "framework/SettingsAccess.h"
#include "instrument/CalibrationFlash.h"
#include "peer/PeerFixture.h"
#include "program/MainWindowLogic.h"
#include "program/StartUp.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

class AdjustmentModuleTest : public PeerFixture {
protected:
    AdjustmentModuleTest() {
        state.Core.Folders = MakeUserDataFolders(dir.Path(), dir.Path());
        std::filesystem::create_directories(state.Core.Folders[OthersFolder]);
        InstallModuleHooks(state);
        RegisterAllSettings(state);
        state.Core.Language.Strings.FillBuiltIn();
        state.Env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
        peer.EnableFlashMemory(true);
        peer.SetFlashValue("Flash:Calibrat:OutCal1V", "59500");
        peer.SetFlashValue("Flash:Calibrat:CalVoltage", "0.2");
    }
    void Connect(int n) {
        StartLan(n);
        ASSERT_EQ(ConnectOverLan(), crConnected);
        ExecRemoteCommand(state, "Header OFF");
    }
    double Num(const std::string& mnemonic) {
        double v = 0;
        EXPECT_TRUE(SettingNumber(&state.Env(), mnemonic, v)) << mnemonic;
        return v;
    }
    int Count(size_t from, const std::string& prefix) {
        const auto lines = LinesFrom(from);
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    TempDir dir;
};

TEST_F(AdjustmentModuleTest, TheCalibratorModuleIsReadChangedRemotelyAndStoredAtClosing) {
    Connect(76);
    RecallFlashModule(state, camCalibrator);
    EXPECT_EQ(Num("Flash:Calibrat:OutCal1V"), 59500);
    EXPECT_DOUBLE_EQ(Num("Flash:Calibrat:CalVoltage"), 0.2);
    EXPECT_FALSE(FlashChange(state).GetChange(camAll));

    // A value that is no number is not taken: nothing is sent and nothing marked.
    size_t from = peer.Transcript().size();
    try {
        ExecRemoteCommand(state, "Flash:Calibrat:OutCal1V volts");
    } catch (const std::exception&) {}
    EXPECT_EQ(Num("Flash:Calibrat:OutCal1V"), 59500);
    EXPECT_EQ(Count(from, "Flash:Calibrat:OutCal1V"), 0);
    EXPECT_FALSE(FlashChange(state).GetChange(camAll));

    // The instrument answers its error value: the instrument gets the value held back, nothing is marked.
    Fault("Flash:Calibrat:OutCal1V?", peer::TFault::Replace, "-2147483647");
    EXPECT_FALSE(SetAdjustmentValue(state, camCalibrator, "OutCal1V", 60100));
    EXPECT_EQ(peer.FlashValue("Flash:Calibrat:OutCal1V"), "59500");
    EXPECT_FALSE(FlashChange(state).GetChange(camAll));

    ExecRemoteCommand(state, "Flash:Calibrat:OutCal1V 60000");
    EXPECT_EQ(peer.FlashValue("Flash:Calibrat:OutCal1V"), "60000");
    EXPECT_EQ(ExecRemoteCommand(state, "Flash:Calibrat:OutCal1V?").find("60000"), 0u);
    EXPECT_TRUE(FlashChange(state).GetChange(camCalibrator));
    EXPECT_FALSE(FlashChange(state).GetChange(camVertical) || FlashChange(state).GetChange(camTB));

    // Closing asks; Yes stores the changed module only.
    dialogs.answers = {0};
    from = peer.Transcript().size();
    EXPECT_TRUE(MainWindowCloseQuery(state));
    ASSERT_FALSE(dialogs.questions.empty());
    EXPECT_EQ(dialogs.questions[0].rfind("Confirmation: ", 0), 0u) << dialogs.questions[0];
    EXPECT_EQ(Count(from, "Flash:Calibrat:Calibre:Write?"), 1);
    EXPECT_EQ(Count(from, "Flash:TB:Calibre:Write?") + Count(from, "Flash:Vertical:Calibre:Write?"), 0);
    EXPECT_FALSE(FlashChange(state).GetChange(camAll));
}

TEST_F(AdjustmentModuleTest, TheReportReadsACopyOfTheModulesApartFromTheSettings) {
    Connect(77);
    RecallFlashModule(state, camCalibrator);
    RecallFlashModule(state, camTB);
    ASSERT_TRUE(state.Instrument.Flash.FineTimeTable.empty());
    ExecRemoteCommand(state, "Flash:Calibrat:OutCal1V 60000");
    ASSERT_TRUE(FlashChange(state).GetChange(camCalibrator));
    // The factory copy, as the instrument answers once it has loaded it.
    peer.SetFlashValue("Flash:Calibrat:OutCal1V", "61000");
    peer.SetFlashValue("Flash:TB:TuneVCXO", "40000");
    peer.SetFlashValue("Flash:TB:FineDTime0", "15360");  // a time table of one entry
    // Without a loop that carries work the reads wait for their answers: the coefficients are there at once.
    TAdjustmentCoefficients c;
    auto read = [&c](const std::function<void(TAdjustmentThen)>& hook) {
        std::optional<bool> ok;
        hook([&](bool read, const TAdjustmentCoefficients& got) {
            ok = read;
            c = got;
        });
        EXPECT_TRUE(ok.has_value());
        return ok.value_or(false);
    };
    ASSERT_TRUE(read(state.Core.Hooks.ReadFactoryAdjustment));
    EXPECT_EQ(c.Calibrator1V, 61000);
    EXPECT_EQ(c.TuneVcxo, 40000);
    EXPECT_DOUBLE_EQ(c.ChCalVoltage, 0.2);
    // The settings and their marks are as they were.
    EXPECT_EQ(Num("Flash:Calibrat:OutCal1V"), 60000);
    EXPECT_NE(Num("Flash:TB:TuneVCXO"), 40000);
    EXPECT_TRUE(FlashChange(state).GetChange(camCalibrator));
    EXPECT_EQ(GetFlashValue(state, camCalibrator, "OutCal1V"), 60000);
    // The instrument loaded the factory copy to answer it: it holds the working value again, so that a store
    // stores what the settings show.
    EXPECT_EQ(peer.FlashValue("Flash:Calibrat:OutCal1V"), "60000");
    EXPECT_EQ(peer.FlashValue("Flash:TB:FineDTime0"), "65535");
    EXPECT_TRUE(state.Instrument.Flash.FineTimeTable.empty());
    // A module that cannot be read gives no coefficients.
    Fault("Flash:TB:TuneVCXO?", peer::TFault::Replace, "ERROR");
    EXPECT_FALSE(read(state.Core.Hooks.ReadInstrumentAdjustment));
    EXPECT_EQ(Num("Flash:Calibrat:OutCal1V"), 60000);
}

}  // namespace
}  // namespace zs::test
