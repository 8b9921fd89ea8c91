// The waveform database: collecting, the ".wdb" file both ways, refused files and failed writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "HistFixture.h"
#include "analysis/histogram/DataBase.h"
#include "core/SaveRecall.h"
#include "signal/DataBaseObj.h"
#include "signal/SignalState.h"
#include "signal/WaveformSaveRecall.h"
#include "support/TestsDir.h"

namespace zs {
namespace {

using test::TempDir;

std::string WdbFixture(const std::string& name) { return test::TestsDir() + "/analysis/histogram/wdb/" + name; }

using test::FillSource;

TEST(DataBaseObj, ALongSourceIsCompressedAndOffScreenValuesPileUpAtTheEdges) {
    TSignalObj src(Ch1);
    // Points 1 and 2 lie far above and far below the screen; the others are 0 V, row 512.
    FillSource(src, 10000, [](int i) { return i == 1 ? 1e300 : i == 2 ? -1e300 : 0.0; });
    src.SetReAbs(3, NoPointValue);
    TDataBaseObj db(snDB);
    db.PrepareFromSource(src, false);
    // 10000 source points over 4000 columns: 2.5 points share a column, and point i goes to column
    // Trunc(i / 2.5).
    EXPECT_DOUBLE_EQ(db.CompressionFactor(), 2.5);
    EXPECT_EQ(db.PointCount(), 4000);
    EXPECT_EQ(db.KolPointsAbs(), 4000);
    db.AddWaveform(src, false);
    // Points 0..2 land in column 0 (Trunc of 0, 0.4, 0.8); point 3 is absent.
    EXPECT_EQ(db.GetHintsOnThePoint(0, 512), 1u);
    // Values off the screen are counted at its edges, rows 1023 and 0. Row 0 is an ordinary row
    // here, unlike in the histogram grid, where counting starts at row 1.
    EXPECT_EQ(db.GetHintsOnThePoint(0, 1023), 1u);
    EXPECT_EQ(db.GetHintsOnThePoint(0, 0), 1u);
    EXPECT_EQ(db.GetHintsOnThePoint(1, 512), 1u);  // points 3 (absent) and 4 share column 1
    // 10000 points less the absent one; the two piled up at the edges are samples like the rest.
    EXPECT_EQ(db.GetNumberOfSamples(), 9999u);
    EXPECT_EQ(db.GetSignalsCount(), 1);
    // Columns run 0 to 3999 and rows 0 to 1023, so 4000 and 1024 are the first indices past the
    // end.
    EXPECT_THROW(db.GetHintsOnThePoint(4000, 0), std::out_of_range);
    EXPECT_THROW(db.GetHintsOnThePoint(0, 1024), std::out_of_range);
}

// Each present point of a record counts once a waveform in its own column, at the row of its value on the
// screen (128 rows a division of 0.1 V, row 512 at 0 V, clamped to rows 0..1023, rounded half to even),
// whatever stands beside it: absent points, NaN, infinities and values far off the screen, each at even and at
// odd points, in records of an even and of an odd length (whose last point has no neighbour).
TEST(DataBaseObj, EveryPointCountsInItsColumnAtTheRowOfItsValue) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values = {
        0.0,     0.05, std::numeric_limits<double>::quiet_NaN(), inf, -inf, NoPointValue, 1e300, -1e300, 0.4, -0.4,
        -0.0123, 0.3};
    // Each block of 12 points starts one value further on, so values change parity from block to
    // block: the NaN stands at point 2 and next at point 13.
    const auto valueOf = [&](int i) { return values[static_cast<size_t>(i + i / 12) % values.size()]; };
    for (const int n : {4000, 3999, 21}) {
        SCOPED_TRACE(testing::Message() << n << " points");
        TSignalObj src(Ch1);
        FillSource(src, n, valueOf);
        TDataBaseObj db(snDB);
        db.PrepareFromSource(src, false);
        // With a factor of 1 each point has a column of its own, which the check below relies on
        // when it uses p as the column.
        ASSERT_DOUBLE_EQ(db.CompressionFactor(), 1);
        ASSERT_EQ(db.PointCount(), n);
        db.AddWaveform(src, false);
        // The record is added twice, so each present point must show exactly 2 and not merely
        // something above 0.
        db.AddWaveform(src, false);
        int differing = 0, counted = 0;
        for (int p = 0; p < n; ++p) {
            const double v = valueOf(p);
            const bool present = v != NoPointValue && !std::isnan(v);
            // The clamp comes before the rounding, so infinities and 1e300 become 0 or 1023 before
            // the conversion to int. Examples: 0.4 V gives 1024, cut to 1023; -0.0123 V gives
            // 496.256, row 496. An absent point gets -1, which matches no row.
            const int row = present ? static_cast<int>(std::nearbyint(std::clamp(v * 1280 + 512, 0.0, 1023.0))) : -1;
            counted += present;
            // Every row of the column is looked at, so a hit in a wrong row counts as a difference
            // just like a missing one.
            for (int r = 0; r < kDbRows; ++r) differing += db.GetHintsOnThePoint(p, r) != (r == row ? 2u : 0u);
        }
        EXPECT_EQ(differing, 0);
        // Ten of the twelve values are present. This keeps the test from passing with nearly all
        // points taken for absent.
        EXPECT_GT(counted, n / 2);
        EXPECT_EQ(db.GetSignalsCount(), 2);
    }
}

TEST(DataBaseObj, WritesAndReadsItsFile) {
    TempDir dir;
    TSignalObj src(snCh2);
    FillSource(src, 100, [](int i) { return (i % 7) * 0.01; });
    TDataBaseObj db(snDB);
    // The source number goes into the file and is read back below as 1.
    db.SelectSource(1);
    db.PrepareFromSource(src, false);
    for (int k = 0; k < 3; ++k) db.AddWaveform(src, false);
    db.AssignFileName(dir / "a.wdb");
    std::string error, bytes;
    // WriteToBytes builds the file's contents in memory; the test puts them on disk itself.
    ASSERT_TRUE(db.WriteToBytes(bytes, &error)) << error;
    TempDir::WriteFile(dir / "a.wdb", bytes);
    // A column takes 1024 rows x 4 bytes = 4096, and the header has a fixed size, so the length
    // follows from the point count alone.
    EXPECT_EQ(std::filesystem::file_size(dir / "a.wdb"), kDbHeaderBytes + 100u * 4096);

    TDataBaseObj back(snDB);
    // ReadFromFile takes no path: the name has to be assigned first.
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
    // Cells are stored column after column, 4 bytes each, so column 3, row 576 begins (3 x 1024 +
    // 576) x 4 = 14592 bytes after the header.
    bytes.replace(kDbHeaderBytes + (3 * kDbRows + 576) * 4, 4, "\xFF\xFF\xFF\xFF");
    // The bytes are little-endian: 00 00 00 40 is 0x40000000. The explicit length 4 is needed
    // because the literal contains zero bytes. The count has to rise together with the cell, as
    // the reader compares the hits with the number of waveforms.
    bytes.replace(356, 4, std::string("\0\0\0\x40", 4));  // 2^30 waveforms: enough to fill a cell
    TempDir::WriteFile(dir / "full.wdb", bytes);
    TDataBaseObj back(snDB);
    back.AssignFileName(dir / "full.wdb");
    ASSERT_TRUE(back.ReadFromFile(nullptr));
    // One more hit for each point: the full cell has to keep its value, while its neighbour goes
    // from 1 to 2 as usual.
    back.AddWaveform(src, false);
    EXPECT_EQ(back.GetHintsOnThePoint(3, 576), 0xFFFFFFFFu);
    EXPECT_EQ(back.GetHintsOnThePoint(4, 576), 2u);
}

// Every field of a file the database wrote checked against what it must agree with, before anything is
// taken: damaged copies (bytes inverted or set, cut, extended) and hand-made files with one fault each.
TEST(DataBaseObj, RefusedFilesChangeNothing) {
    TempDir dir;
    // A valid database to be kept, written by the database itself.
    TSignalObj src(Ch1);
    FillSource(src, 20, [](int) { return 0.05; });
    TDataBaseObj good(snDB);
    good.PrepareFromSource(src, false);
    good.AddWaveform(src, false);
    std::string bytes;
    // These bytes are the base of each damaged copy and also the reference that the database is
    // compared with after a refusal.
    ASSERT_TRUE(good.WriteToBytes(bytes, nullptr));
    TempDir::WriteFile(dir / "good.wdb", bytes);

    // Flips every bit of the bytes from "from" up to but not including "to", which changes them
    // whatever they held.
    auto inverted = [&](size_t from, size_t to) {
        std::string b = bytes;
        for (size_t i = from; i < to; ++i) b[i] = static_cast<char>(~b[i]);
        return b;
    };
    // Overwrites in place and keeps the length, so the reader meets the changed field and not a
    // wrong size.
    auto set = [&](size_t at, const std::string& raw) {
        std::string b = bytes;
        b.replace(at, raw.size(), raw);
        return b;
    };
    auto dbl = [](double v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); };
    auto i32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); };
    // One whole column of empty cells. Adding or cutting it leaves a length that still divides
    // into columns, so just the comparison with the point count can tell.
    const std::string column(kDbRows * 4, '\0');
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each reason names the database file's own field and its offset in the file.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"the point count 21 at offset 0, the source point count 20 at offset 344 and the compression factor 1 at "
         "offset 348 disagree",
         set(0, i32(21))},
        {"the point count 10 at offset 0 is outside 20..250000", set(0, i32(10))},
        {"Corrupt database file: the spectrum flag at offset 4 holds 255 instead of 0 or 1", set(4, "\xff")},
        {"Corrupt database file: unknown spectrum format 255 at offset 5", set(5, "\xff")},
        {"Corrupt database file: unknown spectrum scale 9 at offset 6", set(6, "\x09")},
        {"the time of the left screen edge at offset 7 is not a finite number", set(7, dbl(nan))},
        {"the time per division -0.0001 at offset 15 is not positive", set(15, dbl(-1e-4))},
        {"the main horizontal unit at offset 31 holds control or broken characters", inverted(31, 32)},
        // its end: a noncharacter where the 0 was
        {"the vertical unit at offset 175 holds control or broken characters", inverted(177, 179)},
        {"the sample interval at offset 159 must be above 1e-15", set(159, dbl(0))},
        {"the vertical scale per division 0 (the units per division at offset 255 times the vertical zoom at offset "
         "263) is not positive",
         set(255, dbl(0))},
        {"the logarithmic vertical scale flag at offset 271 holds 2 instead of 0 or 1", set(271, "\x02")},
        {"the seconds per division before an FFT at offset 336 is not a finite number", set(336, dbl(nan))},
        {"the source point count 21 at offset 344", set(344, i32(21))},
        {"the compression factor 2 at offset 348", set(348, dbl(2.0))},
        {"the waveform count -1 at offset 356 is negative", set(356, i32(-1))},
        {"more than 0 waveforms (the count at offset 356) of 20 points", set(356, i32(0))},
        {"the source byte 8 at offset 360 names no source", set(360, "\x08")},
        {"bytes", bytes + '\0'},
        {"bytes", bytes + column},
        {"bytes", bytes.substr(0, bytes.size() - 1)},
        {"bytes", bytes.substr(0, bytes.size() - column.size())},
    };
    struct TCase {
        std::string Path, Why;
    };
    std::vector<TCase> cases;
    for (size_t k = 0; k < damaged.size(); ++k) {
        // The position in the list is part of the file name, so the path traced on a failure tells
        // which entry it was.
        const std::string path = dir / ("damaged-" + std::to_string(k) + ".wdb");
        TempDir::WriteFile(path, damaged[k].second);
        cases.push_back({path, damaged[k].first});
    }
    cases.insert(cases.end(),
                 {
                     {dir / "missing.wdb", "No such file or directory"},
                     {WdbFixture("points_10.wdb"), "the point count 10 at offset 0 is outside 20..250000"},
                     {WdbFixture("points_5000.wdb"), "the point count 5000 at offset 0 is outside 20..4000"},
                     {WdbFixture("source_9.wdb"), "the source byte 9 at offset 360"},
                     {WdbFixture("factor_nan.wdb"), "the compression factor nan at offset 348"},
                     {WdbFixture("factor_half.wdb"), "the compression factor 0.5 at offset 348"},
                     {WdbFixture("count_negative.wdb"), "at offset 356 is negative"},
                     {WdbFixture("source_points_0.wdb"), "the source point count 0 at offset 344"},
                     {WdbFixture("no_counts.wdb"), "bytes"},
                     {WdbFixture("short_header.wdb"), "shorter"},
                     {WdbFixture("empty.wdb"), "shorter"},
                 });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        // Each case loads the valid file into a new database first, so there is something to lose,
        // and one case can't affect the next.
        TDataBaseObj db(snDB);
        db.AssignFileName(dir / "good.wdb");
        ASSERT_TRUE(db.ReadFromFile(nullptr));
        db.AssignFileName(c.Path);
        std::string error, after;
        EXPECT_FALSE(db.ReadFromFile(&error));
        // The reason must match, not just the refusal: otherwise a file turned down for some other
        // fault would pass for this one.
        EXPECT_NE(error.find(c.Why), std::string::npos) << error;
        // The message has to speak of a database file; words about a waveform file would name the
        // wrong kind.
        EXPECT_EQ(error.find("waveform file"), std::string::npos) << error;
        EXPECT_EQ(db.PointCount(), 20);
        EXPECT_EQ(db.GetSignalsCount(), 1);
        EXPECT_EQ(db.GetHintsOnThePoint(3, 576), 1u);
        // Writing the database out again and comparing all bytes covers the header fields and
        // cells that the three checks above don't reach.
        ASSERT_TRUE(db.WriteToBytes(after, nullptr));
        EXPECT_TRUE(after == bytes) << "the database changed";
    }
    // The other compressions a collection makes: a longer source and a real-time screen of 4000 points.
    for (const auto& [n, realTime] : {std::pair{10000, false}, std::pair{1000, true}}) {
        SCOPED_TRACE(n);
        TSignalObj longer(Ch1);
        FillSource(longer, n, [](int i) { return (i % 5) * 0.01; });
        TDataBaseObj made(snDB);
        made.PrepareFromSource(longer, realTime);
        made.AddWaveform(longer, realTime);
        std::string written;
        ASSERT_TRUE(made.WriteToBytes(written, nullptr));
        TempDir::WriteFile(dir / "made.wdb", written);
        TDataBaseObj back(snDB);
        back.AssignFileName(dir / "made.wdb");
        std::string error;
        EXPECT_TRUE(back.ReadFromFile(&error)) << error;
        EXPECT_EQ(back.PointCount(), 4000);
    }
}

using DataBaseUnit = test::HistFixture;

TEST_F(DataBaseUnit, ACollectionIsWrittenWhenItStopsAndLoadsBack) {
    StartDatabaseCollection(state, dir / "c.wdb", Ch1);
    EXPECT_TRUE(db().Collecting());
    for (int k = 0; k < 4; ++k) AddSignalToDB(state);
    EXPECT_EQ(db().GetSignalsCount(), 4);
    // Stopping ends the collection, writes the file under the name given at the start and makes
    // the database available as a signal source.
    StopDatabaseAcq_WriteDB_and_DrawDB(state);
    EXPECT_FALSE(db().Collecting());
    EXPECT_TRUE(state.Signal.SignalSources.GetEnablity(snDB));
    EXPECT_TRUE(std::filesystem::exists(dir / "c.wdb"));
    AddSignalToDB(state);  // a finished collection takes no more
    EXPECT_EQ(db().GetSignalsCount(), 4);

    // Closed before the load, so the counts checked afterwards have to come from the file.
    CloseDatabase(state);
    EXPECT_FALSE(db().DB_Open());
    ASSERT_TRUE(LoadDatabaseFile(state, dir / "c.wdb"));
    EXPECT_TRUE(db().DB_Open());
    EXPECT_EQ(db().GetSignalsCount(), 4);
    // Four waveforms of 200 points each.
    EXPECT_EQ(db().GetNumberOfSamples(), 800u);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DataBaseUnit, AScaleChangeStopsTheCollection) {
    StartDatabaseCollection(state, dir / "s.wdb", Ch1);
    AddSignalToDB(state);
    // Set by hand in place of a real change of scale. The next AddSignalToDB must notice it before
    // it counts the record, so the waveform count stays at 1 and the file is written at that
    // moment.
    state.Signal.FlagOfScalesChange.ScalesOfSignal[Ch1].Changed = true;
    AddSignalToDB(state);
    EXPECT_FALSE(db().Collecting());
    EXPECT_EQ(db().GetSignalsCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "s.wdb"));
}

TEST_F(DataBaseUnit, ABadFileIsRefusedWithTheDamagedMessageAndClosesTheDatabase) {
    EXPECT_FALSE(LoadDatabaseFile(state, WdbFixture("points_10.wdb")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Compared as a prefix, with the two spaces after "is" as they stand in the message.
    EXPECT_EQ(dialogs.messages[0].rfind("Database File is  Absent or Damaged", 0), 0u) << dialogs.messages[0];
    EXPECT_FALSE(db().DB_Open());
    EXPECT_FALSE(state.Signal.SignalSources.GetEnablity(snDB));
}

// The load of the save menu (and of a setup) with a database shown: a damaged file is said and the
// database shown stays, drawn, with its file; a good one then replaces it.
TEST_F(DataBaseUnit, ARefusedFileLeavesTheDatabaseShownAsItWas) {
    StartDatabaseCollection(state, dir / "shown.wdb", Ch1);
    for (int k = 0; k < 3; ++k) AddSignalToDB(state);
    StopDatabaseAcq_WriteDB_and_DrawDB(state);
    const std::string shown = TempDir::ReadFile(dir / "shown.wdb");
    TSaveRecallState& sr = state.Core.SaveRecall;
    ASSERT_TRUE(sr.DBVisible->GetValueForProgram());
    // One byte short, so the header is intact and the length gives the file away.
    TempDir::WriteFile(dir / "bad.wdb", shown.substr(0, shown.size() - 1));
    // The name is given without its extension; the message below shows that the load looked for
    // "bad.wdb".
    sr.DatabaseFileName = dir / "bad";
    // Makes the load take the name set above instead of asking for one.
    sr.SkipLoadDialog = true;
    LoadDatabaseWithDialog(state);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find(dir / "bad.wdb"), std::string::npos) << dialogs.messages[0];
    EXPECT_TRUE(db().DB_Open());
    // The name must still be that of the database shown, not of the file that was refused.
    EXPECT_EQ(db().FileName(), dir / "shown.wdb");
    EXPECT_EQ(db().GetSignalsCount(), 3);
    EXPECT_EQ(db().GetNumberOfSamples(), 600u);
    EXPECT_TRUE(sr.DBVisible->GetValueForProgram());
    EXPECT_TRUE(state.Signal.SignalSources.GetEnablity(snDB));

    // A good file of one waveform takes the place of the three.
    StartDatabaseCollection(state, dir / "one.wdb", Ch1);
    AddSignalToDB(state);
    StopDatabaseAcq_WriteDB_and_DrawDB(state);
    // Closed first, so the single waveform found below was loaded and isn't left over from the
    // collection.
    CloseDatabase(state);
    sr.DatabaseFileName = dir / "one";
    sr.SkipLoadDialog = true;
    LoadDatabaseWithDialog(state);
    // Still the one message of the refused file: the good load adds none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(db().GetSignalsCount(), 1);
    EXPECT_EQ(db().FileName(), dir / "one.wdb");
}

TEST_F(DataBaseUnit, AFailedWriteIsPostedInItsOwnWordsOnce) {
    // An ordinary file stands where the path needs a folder, so "blocker/w.wdb" can't be created.
    TempDir::WriteFile(dir / "blocker", "a file where the folder should be");
    StartDatabaseCollection(state, dir / "blocker/w.wdb", Ch1);
    AddSignalToDB(state);
    StopDatabaseAcq_WriteDB_and_DrawDB(state);
    // Nothing modal inside the acquisition path: the message waits for the main loop.
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(state.Analysis.Database.PostedMessages.size(), 1u);
    // The collection is already over: this record isn't counted, and the second stop must not post
    // the same message again.
    AddSignalToDB(state);
    StopDatabaseAcq_WriteDB_and_DrawDB(state);
    EXPECT_EQ(state.Analysis.Database.PostedMessages.size(), 1u);
    // Moves the posted message to the dialogs, as the main loop would.
    ShowPostedAnalysisMessages(state);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("could not be written"), std::string::npos) << dialogs.messages[0];
    EXPECT_NE(dialogs.messages[0].find("w.wdb"), std::string::npos);
    // A database whose file couldn't be written isn't offered as a source, though its hits stay in
    // memory.
    EXPECT_FALSE(state.Signal.SignalSources.GetEnablity(snDB));
    EXPECT_EQ(db().GetSignalsCount(), 1);  // the hits are kept
}

TEST_F(DataBaseUnit, RunUntilStopsAfterThatManyWaveformsAndShowsTheDatabase) {
    ASSERT_NE(state.Core.SaveRecall.RunUntil, nullptr);
    // Sets the limit before the collection starts.
    state.Core.SaveRecall.RunUntil->ChangeValueFromProgram(3);
    StartDatabaseCollection(state, dir / "r.wdb", Ch1);
    // Five records are offered and three are taken. The test doesn't call the stop itself, so the
    // third AddSignalToDB has to end the collection and show the database.
    for (int k = 0; k < 5; ++k) AddSignalToDB(state);
    EXPECT_EQ(db().GetSignalsCount(), 3);
    EXPECT_FALSE(db().Collecting());
    EXPECT_TRUE(state.Core.SaveRecall.DBVisible->GetValueForProgram());
    // The newest hint is the last in the list, hence Count() - 1.
    EXPECT_EQ(state.Core.Hints.Text(state.Core.Hints.Count() - 1), "Database contain 3 Waveforms");
}

}  // namespace
}  // namespace zs
