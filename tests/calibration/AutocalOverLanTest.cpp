// Whole calibrations against an instrument on the LAN whose analogue side has known errors: the run's
// settings travel as instrument commands, its acquisitions come back as converter codes in the sample
// stream, and its corrections are written to the instrument's calibration memory and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "AutocalTestPort.h"
#include "PeerCalPlant.h"
#include "calibration/AdjustmentTree.h"
#include "calibration/AutocalAdc.h"
#include "calibration/AutocalRun.h"
#include "calibration/AutocalSession.h"
#include "calibration/CalibrationUnit.h"
#include "instrument/AcqStep.h"
#include "instrument/CalibrationFlash.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"
#include "signal/ChannelSettings.h"
#include "signal/TimeBaseSolver.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

class AutocalOverLanTest : public PeerFixture {
protected:
    AutocalOverLanTest() {
        state.Core.Folders = MakeUserDataFolders(dir.Path());
        std::filesystem::create_directories(state.Core.Folders[OthersFolder]);
        InstallModuleHooks(state);
        InitLanguages(state);
        RegisterAllSettings(state);
        InstallCalibrationUnit(state);
        peer.SetAnswer("Freq:Ready?", "OFF");
        plant.InstallInto(peer);
        // A whole record in one transfer.
        peer::TStreamPlan plan;
        plan.ChunkWords = 16384;
        peer.SetStream(plan);
        // The window's part: it begins the run and keeps the acquisitions coming until the run closes.
        state.Calibration.Hooks.RunAutocalWindow = [this](TAutocalSession& s) {
            s.Begin();
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(240);
            while (s.End() == TAutocalEnd::None && !s.Ended() && std::chrono::steady_clock::now() < limit) {
                AcqProcessStep(state);
                std::this_thread::yield();
            }
            if (s.End() == TAutocalEnd::None) s.Close(s.Ended() && s.EndOk() ? TAutocalEnd::Ok : TAutocalEnd::Cancel);
            return s.End();
        };
    }
    ~AutocalOverLanTest() override { peer.SetAnalog(nullptr); }

    void Connect(int host) {
        StartLan(host);
        ASSERT_EQ(ConnectOverLan(), crConnected);
        state.Instrument.UnitReadyFlag = true;
        // As the work with a new unit begins: the channels take the converter description it answers, the
        // calibration modules are read from it.
        ApplyAdcInfoToChannelHandlers(state);
        CallHook(state.Instrument.Hooks.ReadAllCalibrationFlash);
        last = state.Core.Identity.ModelTables.MaxChannelIndex();
        ASSERT_GE(last, 0);
    }
    // The instrument's value of a calibration setting, as it holds it.
    double Held(const std::string& key) {
        const std::string v = peer.FlashValue(key);
        return v == "ON" ? 1 : v == "OFF" ? 0 : std::stod(v);
    }
    std::string Report(int kind) {
        std::ifstream r(AutocalReportPath(state, kind), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(r), {});
    }
    // Every value of the module is the one the instrument holds.
    void ExpectHeldByTheInstrument(int module) {
        const std::string prefix = FlashModulePrefix(module);
        for (const TFlashKey& k : FlashModuleKeys(state, module)) {
            if (peer.FlashValue(prefix + k.Key).empty()) continue;  // never written nor set: the instrument's own
            EXPECT_DOUBLE_EQ(Held(prefix + k.Key), GetFlashValue(state, module, k.Key)) << prefix + k.Key;
        }
    }

    TempDir dir;
    TPeerCalPlant plant;
    int last = -1;
};

TEST_F(AutocalOverLanTest, ChannelCalibrationRemovesTheInstrumentsErrorsAndKeepsTheResultUnstored) {
    Connect(90);
    const size_t before = peer.Transcript().size();
    ASSERT_TRUE(StartChannelCalibration(state, arqProgram, false, true)) << Report(akChannels);
    EXPECT_EQ(AutocalSettingValue(state, kAutocalResultSetting), arcComplete);
    EXPECT_NE(Report(akChannels).find("Calibration COMPLETE!"), std::string::npos) << Report(akChannels);
    std::vector<int> bands;
    for (int b = 0; b < 3; ++b)
        if (state.Core.Identity.ModelTables.ChannelsWithBandMask(b)) bands.push_back(b);
    peer.Locked([&] {
        EXPECT_GT(plant.Records(), 100);
        ExpectChannelsCalibrated(plant.Plant, last, bands, state.Core.Identity.ModelTables.TrigChannelsMask);
    });
    // The instrument works with the result, read back from it; its flash memory is left as it was, and the
    // run's own values are no change for the closing question.
    const auto sent = LinesFrom(before);
    const std::string store = FlashModuleCommand(camVertical, fcCalibre, true);
    EXPECT_FALSE(std::any_of(sent.begin(), sent.end(), [&](const std::string& l) { return l.rfind(store, 0) == 0; }))
        << store;
    EXPECT_FALSE(FlashChange(state).GetChange(camVertical));
    ExpectHeldByTheInstrument(camVertical);
    EXPECT_DOUBLE_EQ(GetFlashValue(state, camVertical, "Ch1:Full:AdcRef"),
                     plant.Value(VerticalBandKey(0, 0, "AdcRef")));
}

TEST_F(AutocalOverLanTest, ConverterCalibrationEvensOutTheBranchesOnTheInstrument) {
    Connect(91);
    ASSERT_TRUE(StartAdcCalibration(state, 0, 0, false, true, aadcmFull)) << Report(akAdc);
    peer.Locked([&] {
        EXPECT_LT(plant.Plant.BranchGainSpread(0, 0), 1.5 / 8192);
        EXPECT_LT(plant.Plant.BranchOffsetSpread(0, 0), 1.0);
    });
    ExpectHeldByTheInstrument(camVertical);
}

// The equivalent-time parts carry their offsets through the interpolator's codes, whose levels the run
// measures first; the real-time records of each sample period carry that step's delay error.
TEST_F(AutocalOverLanTest, TimebaseCalibrationFindsTheInstrumentsInterpolatorPhaseAndDelays) {
    Connect(93);
    // One step with a large delay error, so that a table that is not measured cannot pass.
    peer.Locked([&] { plant.Plant.DelayError[7] = 1.6e-9; });
    ASSERT_TRUE(StartTimebaseCalibration(state, arqProgram, false, true)) << Report(akTimebase);
    EXPECT_EQ(AutocalSettingValue(state, kAutocalResultSetting), arcComplete);
    const TAutocalSimPlant& p = plant.Plant;
    EXPECT_NEAR(Held("Flash:TB:Interp:LowLvl"), p.InterpLow, 4);
    EXPECT_NEAR(Held("Flash:TB:Interp:HighLvl"), p.InterpHigh, 4);
    const double dac = Held("Flash:TB:DacPhasing");
    EXPECT_GT(dac, p.PhasingFrom + p.PhasingUnstable);
    EXPECT_LT(dac, p.PhasingTo - p.PhasingUnstable);
    EXPECT_NEAR(Held("Flash:TB:PhasePoint"), p.EdgeEarlyNs + 2, 0.25);
    ExpectHeldByTheInstrument(camTB);
    // The time table as read back from the instrument.
    const std::vector<double>& table = state.Instrument.Flash.FineTimeTable;
    ASSERT_EQ(table.size(), 35u);
    EXPECT_EQ(peer.FlashValue("Flash:TB:FineDTime35"), "65535");
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        const double width = i == 0 ? 5e-10 : std::max(5e-10, RealTimeSamplePeriodOfIndex(static_cast<int>(i)) / 25);
        EXPECT_NEAR(table[i], p.DelayError[i], width);
    }
}

// A remote client's run with a signal on an input stops, and the instrument keeps its values.
TEST_F(AutocalOverLanTest, ASignalOnAnInputStopsARemoteRunBeforeAnythingIsWritten) {
    Connect(92);
    peer.Locked([&] { plant.Plant.SignalOnInput = 0.2; });
    const size_t before = peer.Transcript().size();
    EXPECT_FALSE(StartChannelCalibration(state, arqRemote, false, true));
    EXPECT_EQ(AutocalSettingValue(state, kAutocalResultSetting), arcFailed);
    EXPECT_NE(Report(akChannels).find("signal"), std::string::npos) << Report(akChannels);
    // Reading the module again afterwards is fine; a value sent with the query is a write.
    for (const std::string& l : LinesFrom(before))
        EXPECT_FALSE(l.rfind("Flash:Vertical:Ch", 0) == 0 && l.find(' ') != std::string::npos)
            << "a correction reached the instrument: " << l;
    EXPECT_EQ(peer.FlashValue(VerticalBandKey(0, 0, "AdcRef")), "32");
}

}  // namespace
}  // namespace zs::test
