// The waveform database: collecting, the ".wdb" file both ways, refused files and failed writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "HistFixture.h"
#include "analysis/histogram/DataBase.h"
#include "core/SaveRecall.h"
#include "signal/DataBaseObj.h"
#include "signal/SignalState.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {
namespace {

using test::TempDir;

std::string Fixture(const std::string& name) { return std::string(ZS_TESTS_DIR) + "/analysis/histogram/wdb/" + name; }

using test::FillSource;

TEST(DataBaseObj, ALongSourceIsCompressedAndOffScreenValuesPileUpAtTheEdges) {
    TSignalObj src(Ch1);
    FillSource(src, 10000, [](int i) { return i == 1 ? 1e300 : i == 2 ? -1e300 : 0.0; });
    src.SetReAbs(3, NoPointValue);
    TDataBaseObj db(snDB);
    db.PrepareFromSource(src, false);
    EXPECT_DOUBLE_EQ(db.CompressionFactor(), 2.5);
    EXPECT_EQ(db.PointCount(), 4000);
    EXPECT_EQ(db.KolPointsAbs(), 4000);
    db.AddWaveform(src, false);
    // Points 0..2 land in column 0 (Trunc of 0, 0.4, 0.8); point 3 is absent.
    EXPECT_EQ(db.GetHintsOnThePoint(0, 512), 1u);
    EXPECT_EQ(db.GetHintsOnThePoint(0, 1023), 1u);
    EXPECT_EQ(db.GetHintsOnThePoint(0, 0), 1u);
    EXPECT_EQ(db.GetHintsOnThePoint(1, 512), 1u);  // points 3 (absent) and 4 share column 1
    EXPECT_EQ(db.GetNumberOfSamples(), 9999u);
    EXPECT_EQ(db.GetSignalsCount(), 1);
    EXPECT_THROW(db.GetHintsOnThePoint(4000, 0), std::out_of_range);
    EXPECT_THROW(db.GetHintsOnThePoint(0, 1024), std::out_of_range);
}

TEST(DataBaseObj, WritesAndReadsItsFile) {
    TempDir dir;
    TSignalObj src(snCh2);
    FillSource(src, 100, [](int i) { return (i % 7) * 0.01; });
    TDataBaseObj db(snDB);
    db.SelectSource(1);
    db.PrepareFromSource(src, false);
    for (int k = 0; k < 3; ++k) db.AddWaveform(src, false);
    db.AssignFileName(dir / "a.wdb");
    std::string error, bytes;
    ASSERT_TRUE(db.WriteToBytes(bytes, &error)) << error;
    TempDir::WriteFile(dir / "a.wdb", bytes);
    EXPECT_EQ(std::filesystem::file_size(dir / "a.wdb"), kDbHeaderBytes + 100u * 4096);

    TDataBaseObj back(snDB);
    back.AssignFileName(dir / "a.wdb");
    ASSERT_TRUE(back.ReadFromFile(&error)) << error;
    EXPECT_EQ(back.PointCount(), 100);
    EXPECT_EQ(back.GetSignalsCount(), 3);
    EXPECT_EQ(back.Source(), 1);
    EXPECT_EQ(back.KolSourcePoints(), 100);
    EXPECT_DOUBLE_EQ(back.VoltNaDelenieAbs(), 0.1);
    for (int i = 0; i < 100; ++i)
        for (int r = 0; r < kDbRows; r += 1)
            ASSERT_EQ(back.GetHintsOnThePoint(i, r), db.GetHintsOnThePoint(i, r)) << i << "," << r;
}

TEST(DataBaseObj, AFullCellStaysFull) {
    TempDir dir;
    TSignalObj src(Ch1);
    FillSource(src, 20, [](int) { return 0.05; });  // row 576
    TDataBaseObj db(snDB);
    db.PrepareFromSource(src, false);
    db.AddWaveform(src, false);
    std::string bytes;
    ASSERT_TRUE(db.WriteToBytes(bytes, nullptr));
    bytes.replace(kDbHeaderBytes + (3 * kDbRows + 576) * 4, 4, "\xFF\xFF\xFF\xFF");
    TempDir::WriteFile(dir / "full.wdb", bytes);
    TDataBaseObj back(snDB);
    back.AssignFileName(dir / "full.wdb");
    ASSERT_TRUE(back.ReadFromFile(nullptr));
    back.AddWaveform(src, false);
    EXPECT_EQ(back.GetHintsOnThePoint(3, 576), 0xFFFFFFFFu);
    EXPECT_EQ(back.GetHintsOnThePoint(4, 576), 2u);
}

TEST(DataBaseObj, RefusedFilesChangeNothing) {
    TempDir dir;
    // A valid database to be kept, and valid files one byte too long and too short.
    TSignalObj src(Ch1);
    FillSource(src, 20, [](int) { return 0.05; });
    TDataBaseObj good(snDB);
    good.PrepareFromSource(src, false);
    good.AddWaveform(src, false);
    std::string bytes;
    ASSERT_TRUE(good.WriteToBytes(bytes, nullptr));
    TempDir::WriteFile(dir / "good.wdb", bytes);
    TempDir::WriteFile(dir / "long.wdb", bytes + '\0');
    TempDir::WriteFile(dir / "short.wdb", bytes.substr(0, bytes.size() - 1));

    struct TCase {
        std::string Path, Why;
    };
    const std::vector<TCase> cases = {
        {dir / "long.wdb", "bytes"},
        {dir / "short.wdb", "bytes"},
        {dir / "missing.wdb", "opened"},
        {Fixture("points_10.wdb"), "20..250000"},
        {Fixture("points_5000.wdb"), "20..4000"},
        {Fixture("source_9.wdb"), "source byte"},
        {Fixture("factor_nan.wdb"), "factor"},
        {Fixture("factor_half.wdb"), "factor"},
        {Fixture("count_negative.wdb"), "waveform count"},
        {Fixture("source_points_0.wdb"), "source point count"},
        {Fixture("no_counts.wdb"), "bytes"},
        {Fixture("short_header.wdb"), "shorter"},
        {Fixture("empty.wdb"), "shorter"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        TDataBaseObj db(snDB);
        db.AssignFileName(dir / "good.wdb");
        ASSERT_TRUE(db.ReadFromFile(nullptr));
        db.AssignFileName(c.Path);
        std::string error;
        EXPECT_FALSE(db.ReadFromFile(&error));
        EXPECT_NE(error.find(c.Why), std::string::npos) << error;
        EXPECT_EQ(db.PointCount(), 20);
        EXPECT_EQ(db.GetSignalsCount(), 1);
        EXPECT_EQ(db.GetHintsOnThePoint(3, 576), 1u);
    }
}

using DataBaseUnit = test::HistFixture;

TEST_F(DataBaseUnit, ACollectionIsWrittenWhenItStopsAndLoadsBack) {
    StartDatabaseCollection(state, dir / "c.wdb", Ch1);
    EXPECT_TRUE(db().Collecting());
    for (int k = 0; k < 4; ++k) AddSignalToDB(state);
    EXPECT_EQ(db().GetSignalsCount(), 4);
    StopDatabaseAcq_WriteDB_and_DrawDB(state);
    EXPECT_FALSE(db().Collecting());
    EXPECT_TRUE(state.Signal.SignalSources.GetEnablity(snDB));
    EXPECT_TRUE(std::filesystem::exists(dir / "c.wdb"));
    AddSignalToDB(state);  // a finished collection takes no more
    EXPECT_EQ(db().GetSignalsCount(), 4);

    CloseDatabase(state);
    EXPECT_FALSE(db().DB_Open());
    ASSERT_TRUE(LoadDatabaseFile(state, dir / "c.wdb"));
    EXPECT_TRUE(db().DB_Open());
    EXPECT_EQ(db().GetSignalsCount(), 4);
    EXPECT_EQ(db().GetNumberOfSamples(), 800u);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DataBaseUnit, AScaleChangeStopsTheCollection) {
    StartDatabaseCollection(state, dir / "s.wdb", Ch1);
    AddSignalToDB(state);
    state.Signal.FlagOfScalesChange.ScalesOfSignal[Ch1].Changed = true;
    AddSignalToDB(state);
    EXPECT_FALSE(db().Collecting());
    EXPECT_EQ(db().GetSignalsCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "s.wdb"));
}

TEST_F(DataBaseUnit, ABadFileIsRefusedWithTheDamagedMessageAndClosesTheDatabase) {
    EXPECT_FALSE(LoadDatabaseFile(state, Fixture("points_10.wdb")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].rfind("Database File is  Absent or Damaged", 0), 0u) << dialogs.messages[0];
    EXPECT_FALSE(db().DB_Open());
    EXPECT_FALSE(state.Signal.SignalSources.GetEnablity(snDB));
}

TEST_F(DataBaseUnit, AFailedWriteIsPostedInItsOwnWordsOnce) {
    TempDir::WriteFile(dir / "blocker", "a file where the folder should be");
    StartDatabaseCollection(state, dir / "blocker/w.wdb", Ch1);
    AddSignalToDB(state);
    StopDatabaseAcq_WriteDB_and_DrawDB(state);
    // Nothing modal inside the acquisition path: the message waits for the main loop.
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(state.Analysis.Database.PostedMessages.size(), 1u);
    AddSignalToDB(state);
    StopDatabaseAcq_WriteDB_and_DrawDB(state);
    EXPECT_EQ(state.Analysis.Database.PostedMessages.size(), 1u);
    ShowPostedAnalysisMessages(state);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("could not be written"), std::string::npos) << dialogs.messages[0];
    EXPECT_NE(dialogs.messages[0].find("w.wdb"), std::string::npos);
    EXPECT_FALSE(state.Signal.SignalSources.GetEnablity(snDB));
    EXPECT_EQ(db().GetSignalsCount(), 1);  // the hits are kept
}

TEST_F(DataBaseUnit, RunUntilStopsAfterThatManyWaveformsAndShowsTheDatabase) {
    ASSERT_NE(state.Core.SaveRecall.RunUntil, nullptr);
    state.Core.SaveRecall.RunUntil->ChangeValueFromProgram(3);
    StartDatabaseCollection(state, dir / "r.wdb", Ch1);
    for (int k = 0; k < 5; ++k) AddSignalToDB(state);
    EXPECT_EQ(db().GetSignalsCount(), 3);
    EXPECT_FALSE(db().Collecting());
    EXPECT_TRUE(state.Core.SaveRecall.DBVisible->GetValueForProgram());
    EXPECT_EQ(state.Core.Hints.Text(state.Core.Hints.Count() - 1), "Database contain 3 Waveforms");
}

}  // namespace
}  // namespace zs
