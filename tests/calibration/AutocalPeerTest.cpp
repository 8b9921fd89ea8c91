// The calibrations' writes to an instrument on the LAN: the time table entry by entry with its end mark,
// read back from the instrument; an answer that is not what was written.
#include <gtest/gtest.h>

#include <filesystem>

#include "calibration/AutocalRun.h"
#include "calibration/AutocalSession.h"
#include "calibration/CalibrationUnit.h"
#include "instrument/CalibrationFlash.h"
#include "peer/PeerFixture.h"
#include "program/StartUp.h"
#include "signal/TimeBaseSolver.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

// The calibration modules' values are settings of the adjustment tree, registered as the program does.
class AutocalPeerTest : public PeerFixture {
protected:
    AutocalPeerTest() {
        // The folders must be known and exist on disk before the settings and the calibration unit
        // are installed on this state.
        state.Core.Folders = MakeUserDataFolders(dir.Path());
        std::filesystem::create_directories(state.Core.Folders[OthersFolder]);
        RegisterAllSettings(state);
        InstallCalibrationUnit(state);
    }
    // As a member it is constructed before the constructor body that asks for its path.
    TempDir dir;
};

// The first term runs from -6e-11 to 6e-11 s, so both signs occur. The second adds 1% of the
// sample period, which keeps the ratio of entry to period clear of zero at long periods.
std::vector<double> Table(int n) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i) t.push_back((i % 5 - 2) * 3e-11 + RealTimeSamplePeriodOfIndex(i) * 0.01);
    return t;
}

TEST_F(AutocalPeerTest, TheTimeTableIsWrittenWithItsEndMarkAndReadsBack) {
    peer.EnableFlashMemory(true);
    StartLan(80);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    TAutocalSession port(state, akTimebase, arqProgram, true);
    const std::vector<double> table = Table(35);
    std::string error;
    ASSERT_TRUE(WriteTimeTable(state, port, table, error)) << error;
    // The 35 entries take the keys 0 to 34, so the end mark stands at 35, and entry 34 is the last
    // one with a value.
    EXPECT_EQ(peer.FlashValue("Flash:TB:FineDTime35"), "65535");
    // An entry is held as a half-precision number of its ratio to the sample period, not as
    // seconds.
    EXPECT_EQ(peer.FlashValue("Flash:TB:FineDTime34"),
              std::to_string(SingleToHalf(static_cast<float>(table[34] / RealTimeSamplePeriodOfIndex(34)))));
    ASSERT_TRUE(ReadFlashModule(state, camTB, fcCalibre));
    const std::vector<double>& back = state.Instrument.Flash.FineTimeTable;
    ASSERT_EQ(back.size(), table.size());
    // Half precision keeps 11 significant bits, so rounding costs at most 1/2048 of a value;
    // 1/1024 leaves room for the conversions, and 1e-15 for entries near zero.
    for (size_t i = 0; i < table.size(); ++i) EXPECT_NEAR(back[i], table[i], std::fabs(table[i]) / 1024 + 1e-15) << i;
}

TEST_F(AutocalPeerTest, AnAnswerThatDiffersEndsTheWriteAndReadsTheModuleAgain) {
    peer.EnableFlashMemory(true);
    StartLan(81);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    TAutocalSession port(state, akTimebase, arqProgram, true);
    Fault("Flash:TB:FineDTime3?", peer::TFault::Replace, "12");
    // Taken after connecting, so that only the lines sent by the write are searched.
    const size_t before = peer.Transcript().size();
    std::string error;
    EXPECT_FALSE(WriteTimeTable(state, port, Table(10), error));
    EXPECT_NE(error.find("entry 3"), std::string::npos) << error;
    bool reread = false;
    for (const std::string& l : LinesFrom(before)) {
        // The blank after the question mark matters: it marks a query that carries a value, which
        // is a write. Reading the module again may ask for the same key without a value.
        EXPECT_EQ(l.rfind("Flash:TB:FineDTime4? ", 0), std::string::npos) << "written on after the mismatch";
        if (l.rfind("Flash:TB:Calibre:Read?", 0) == 0) reread = true;
    }
    EXPECT_TRUE(reread);
    // A table too long for the module is refused before anything is sent.
    const size_t sent = peer.Transcript().size();
    EXPECT_FALSE(WriteTimeTable(state, port, std::vector<double>(64, 0.0), error));
    EXPECT_EQ(peer.Transcript().size(), sent);
}

TEST_F(AutocalPeerTest, ACorrectionGoesToTheInstrumentWhichMayAnswerWithWhatItHolds) {
    peer.EnableFlashMemory(true);
    StartLan(82);
    ASSERT_EQ(ConnectOverLan(), crConnected);
    TAutocalSession port(state, akChannels, arqProgram, true);
    EXPECT_EQ(port.Set("Flash:Vertical:Ch1:Full:AdcRef", 21), 21);
    EXPECT_EQ(peer.FlashValue("Flash:Vertical:Ch1:Full:AdcRef"), "21");
    Fault("Flash:Vertical:Ch1:Full:Brnch2:Gain?", peer::TFault::Replace, "63");
    // Set returns what the instrument answered, not what was asked: 70 goes out, 63 comes back,
    // and the caller must work on with 63.
    EXPECT_EQ(port.Set("Flash:Vertical:Ch1:Full:Brnch2:Gain", 70), 63);
    EXPECT_TRUE(state.Instrument.Flash.Changed[camVertical]);
}

}  // namespace
}  // namespace zs::test
