// The hit histograms against numpy's histogram of the same points, and the edge cases of the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/histogram/AxisHist.h"
#include "signal/SignalObj.h"
#include "signal/SignalTypes.h"
#include "support/TestsDir.h"

namespace zs {
namespace {

std::string HistFixturePath(const char* name) { return test::TestsDir() + "/analysis/histogram/" + name; }

// Reads one number a line. A file that can't be opened gives an empty vector and no failure here,
// so a test whose checks would pass without points has to assert the size itself.
std::vector<double> ReadWave() {
    std::ifstream f(HistFixturePath("wave.txt"));
    std::vector<double> v;
    std::string line;
    while (std::getline(f, line)) v.push_back(std::stod(line));
    return v;
}

// The numbers are doubles so that one chain of extractions reads the whole line; ExpectMatches
// casts the counts back to integers. Bins is sparse: a bin it doesn't list is expected to be 0.
struct TExpected {
    double Hits = 0, Peak = 0, PeakBin = 0, Mean = 0, Sigma = 0, Lo = 0, Hi = 0;
    std::vector<std::pair<int, uint64_t>> Bins;
};

// Lines "vertical ...", "bins ...", "horizontal ...", "bins ...".
TExpected ReadExpected(const std::string& kind) {
    std::ifstream f(HistFixturePath("expected.txt"));
    std::string line;
    TExpected e;
    while (std::getline(f, line)) {
        // rfind with position 0 is a prefix test. The added space makes the kind match as a whole
        // word.
        if (line.rfind(kind + " ", 0) != 0) continue;
        std::istringstream s(line.substr(kind.size()));
        s >> e.Hits >> e.Peak >> e.PeakBin >> e.Mean >> e.Sigma >> e.Lo >> e.Hi;
        // The line after a matched one is taken as its bins without a look at its first word, so
        // the two lines have to stay together in the fixture.
        std::getline(f, line);
        // Skips the five characters of "bins ". What follows is split at white space into items
        // such as "512:7", read as bin 512 with 7 hits.
        std::istringstream b(line.substr(5));
        std::string item;
        while (b >> item) {
            const size_t c = item.find(':');
            e.Bins.emplace_back(std::stoi(item.substr(0, c)), std::stoull(item.substr(c + 1)));
        }
    }
    // If no line matches, the result still has its zeros and an empty Bins, which ExpectMatches
    // reports as a missing fixture.
    return e;
}

// 0.1 V per division around 0 V (1280 rows per volt), 400 points per division: point i is column i.
void Announce(TAxisHist& h, double vpd = 0.1, double tpd = 400) {
    // The arguments stand in the order in which the record test below passes them: vertical
    // position, volts per division, offset, time of the left edge, time per point, time of point
    // 0, points per division. Left edge and point 0 both lie at time 0. A value v falls in row v x
    // 1280 + 512, so 0.05 V is row 576.
    h.BeginAddingNewSignalOrStartNewHistogram(1, 0, vpd, 0, 0, 1, 0, tpd);
}

void ExpectMatches(TFullHist& h, const TExpected& e) {
    // ASSERT leaves this helper, not the test that called it, so the caller's later checks still
    // run.
    ASSERT_FALSE(e.Bins.empty()) << "fixture missing";
    EXPECT_EQ(h.GetN_Hits(hpWind), static_cast<uint64_t>(e.Hits));
    EXPECT_EQ(h.GetMaxPeak_Hits(hpWind), static_cast<uint64_t>(e.Peak));
    EXPECT_NEAR(h.GetExpectat_Quantums(hpWind), e.Mean, 1e-9);
    EXPECT_NEAR(h.GetDispers_Quantums(hpWind), e.Sigma, 1e-9);
    EXPECT_EQ(h.GetMinOfArg_Quantums(hpWind), static_cast<int>(e.Lo));
    EXPECT_EQ(h.GetMaxOfArg_Quantums(hpWind), static_cast<int>(e.Hi));
    // Sized for the longer of the two projections, the columns, so the same buffer serves either
    // axis; n says how many entries count.
    std::vector<uint64_t> bins(kHistColumns, 0);
    const int n = h.GetHistogram(std::span<uint64_t>(bins), hpWind);
    EXPECT_EQ(n, h.BinCount());
    std::vector<uint64_t> want(kHistColumns, 0);
    // Spreads the sparse fixture over all bins, so a hit in a bin that should be empty fails as
    // well as a wrong count.
    for (const auto& [b, c] : e.Bins) want[static_cast<size_t>(b)] = c;
    for (int b = 0; b < n; ++b) ASSERT_EQ(bins[static_cast<size_t>(b)], want[static_cast<size_t>(b)]) << "bin " << b;
}

TEST(AxisHist, VerticalWindowAgreesWithNumpy) {
    TFullHist h;
    h.SetAxis(haVertic);
    // The window is given as left, top, right, bottom: columns 1000 to 3000 and rows 1 to 1023.
    h.SetWindowHistogram({1000, 1023, 3000, 1});
    Announce(h);
    h.AddWaveform(ReadWave());
    const TExpected e = ReadExpected("vertical");
    ExpectMatches(h, e);
    // Values: row 512 is 0 V, 1280 rows per volt.
    EXPECT_NEAR(h.GetExpectat_Abs(hpWind), (e.Mean - 512) / 1280, 1e-12);
    // A deviation is a difference of rows, so it is divided by the scale without taking off row
    // 512.
    EXPECT_NEAR(h.GetDispers_Abs(hpWind), e.Sigma / 1280, 1e-12);
    // What is called the median here is the middle between the lowest and the highest occupied
    // bin. With Lo 400 and Hi 600 it would be row 500, or -12 / 1280 = -0.009375 V.
    EXPECT_NEAR(h.GetMedianOfArg_Abs(hpWind), ((e.Lo + e.Hi) / 2 - 512) / 1280, 1e-12);
}

TEST(AxisHist, HorizontalWindowAgreesWithNumpy) {
    TFullHist h;
    h.SetAxis(haHoriz);
    // All columns, but rows 600 to 800, about 0.069 V to 0.225 V. The bins are now columns, and
    // the window's rows decide which points count.
    h.SetWindowHistogram({0, 800, 4000, 600});
    Announce(h);
    h.AddWaveform(ReadWave());
    ExpectMatches(h, ReadExpected("horizontal"));
}

TEST(AxisHist, PointByPointAndWaveformPathsAgree) {
    const std::vector<double> wave = ReadWave();
    TFullHist a, b;
    // Both get the same window and scales before any point, so that a difference can come from the
    // adding path alone.
    for (TFullHist* h : {&a, &b}) {
        h->SetWindowHistogram({1000, 1023, 3000, 1});
        Announce(*h);
    }
    a.AddWaveform(wave);
    // Point i is column i under Announce, so the index passed here has to be the position in the
    // wave; the 1 is the number of hits.
    for (size_t i = 0; i < wave.size(); ++i) b.AddValue(static_cast<int>(i), 1, wave[i]);
    EXPECT_EQ(a.GetN_Hits(hpFull), b.GetN_Hits(hpFull));
    EXPECT_EQ(a.GetN_Hits(hpWind), b.GetN_Hits(hpWind));
    EXPECT_DOUBLE_EQ(a.GetExpectat_Quantums(hpWind), b.GetExpectat_Quantums(hpWind));
}

// What the program feeds a histogram with (a signal object's record at once) counts exactly what the
// record's points fed one by one count: cells, totals, both projections and the running sums, with and
// without the overflow rows and exponential weighting, over absent points, values off the screen and
// points left and right of it, each of them at an even and at an odd point (the rows are worked out two
// points at a time), and with a last point of its own.
TEST(AxisHist, ARecordFedAtOnceCountsWhatItsPointsCountOneByOne) {
    const std::vector<double> wave = ReadWave();
    // The longest case reads wave[3999], so a shorter fixture has to stop the test before the
    // loop.
    ASSERT_GE(wave.size(), 4000u) << "fixture missing";
    const double inf = std::numeric_limits<double>::infinity();
    // Absent points, huge finite values, infinities and values moderately off the screen stand
    // apart because each can take another way through the row calculation.
    const std::vector<double> edge = {NoPointValue, std::nan(""), 1e300, -1e300, inf, -inf, -3.0 /* below the screen */,
                                      0.45 /* above it */};
    struct TCase {
        bool Overflow;
        int Weight;
        int Points;
    };
    // Overflow rows and weighting are tried in all four combinations, each setting with an even
    // and an odd record length.
    for (const TCase c : {TCase{false, 0, 4000}, TCase{true, 0, 3999}, TCase{false, 32, 3999}, TCase{true, 32, 4000}}) {
        SCOPED_TRACE(testing::Message() << "overflow " << c.Overflow << " weight " << c.Weight << " points "
                                        << c.Points);
        const int n = c.Points;
        TSignalObj src(Ch1);
        src.SetKolPointsAbs(n);
        for (int i = 0; i < n; ++i) src.SetReAbs(i, wave[static_cast<size_t>(i)]);
        // The second run starts 9 points after the first, an odd distance, so each value changes
        // parity: edge[0] lies at point 1017 and at 1026. Point 1025 between the runs keeps its
        // wave value.
        for (size_t j = 0; j < edge.size(); ++j) {
            src.SetReAbs(static_cast<int>(1017 + j), edge[j]);
            src.SetReAbs(static_cast<int>(1017 + edge.size() + 1 + j), edge[j]);  // one point further: the other half
        }
        // The end of the record gets a special value too: 4000 % 8 = 0 picks the absent point,
        // 3999 % 8 = 7 picks 0.45.
        src.SetReAbs(n - 1, edge[static_cast<size_t>(n) % edge.size()]);
        src.SetReAbs(17, 0.1);  // left of the screen: counts nothing
        src.SetArgNaTchkMain(1e-12);
        // Ten divisions span the whole record: for 4000 points of 1e-12 a division is 4e-10, which
        // is 400 points.
        src.SetTimeFreq_ToDiv(n * 1e-13);
        src.SetTime_LeftScreen_Main(300e-12);  // the first 300 points lie left of the screen
        src.SetVoltNaDelenieAbs(0.1);
        src.SetVerticalPosition(0.5);
        TFullHist atOnce, oneByOne;
        for (TFullHist* h : {&atOnce, &oneByOne}) {
            // Overflow, weight and window are set before the first hit, and alike on both, since
            // the comparison below is exact.
            h->SetWithOverflow(c.Overflow);
            h->SetWeightOfExponential(c.Weight);
            h->SetWindowHistogram({500, 900, 2500, 200});
            // Called for its effect, with the result dropped: the windows are asked for before the
            // first hit, so the comparison below covers sums that had to follow the hits.
            h->RunningSums(true, 900, 2100);
            h->RunningSums(false, 300, 700);
        }
        for (int k = 0; k < 2; ++k) {  // a second record adds to the first
            // Takes the scales from the record itself. The point-by-point path needs the explicit
            // announcement that follows, with the same scales read from src, before its AddValue
            // calls.
            atOnce.AddNewSignal(src);
            oneByOne.BeginAddingNewSignalOrStartNewHistogram(
                1, src.SmartVertPosition(), src.VoltByDivZoom(), src.SmartVertOffset(), src.Time_LeftScreen_Aux(),
                src.ArgNaTchkAux(), src.GetAuxTimeOf_PointOfSignal(0), src.KolPointsByDivAbs());
            for (int i = 0; i < src.KolPointsZoom(); ++i) oneByOne.AddValue(i, 1, src.GetZoomPointValue(i));
        }
        // Two empty histograms would agree on everything below, so hits in the window are required
        // first.
        ASSERT_GT(oneByOne.GetN_Hits(hpWind), 0u);
        EXPECT_EQ(atOnce.GetN_Wfms(), oneByOne.GetN_Wfms());
        for (THistKind kind : {hpFull, hpWind}) {
            EXPECT_EQ(atOnce.GetN_Hits(kind), oneByOne.GetN_Hits(kind));
            EXPECT_EQ(atOnce.GetMaxPeak_Hits(kind), oneByOne.GetMaxPeak_Hits(kind));
            // Compared exactly, not within a tolerance: equal counts put through the same
            // arithmetic must give the same double.
            EXPECT_EQ(atOnce.GetExpectat_Quantums(kind), oneByOne.GetExpectat_Quantums(kind));
            EXPECT_EQ(atOnce.GetDispers_Quantums(kind), oneByOne.GetDispers_Quantums(kind));
            // Both buffers start at zero and are compared whole, so entries past the returned bin
            // count take part too.
            std::vector<uint64_t> a(kHistColumns), b(kHistColumns);
            EXPECT_EQ(atOnce.GetHistogram(std::span<uint64_t>(a), kind),
                      oneByOne.GetHistogram(std::span<uint64_t>(b), kind));
            EXPECT_EQ(a, b);
        }
        // The same two windows that were asked for before the hits were added.
        for (const auto& [vertical, from, to] : {std::tuple{true, 900, 2100}, std::tuple{false, 300, 700}}) {
            const uint64_t* sa = atOnce.RunningSums(vertical, from, to);
            const uint64_t* sb = oneByOne.RunningSums(vertical, from, to);
            // Vertical sums hold one entry a row, added up over columns; horizontal sums hold one
            // a column, added up over rows.
            const int bins = vertical ? kHistRows : kHistColumns;
            EXPECT_TRUE(std::equal(sa, sa + bins, sb)) << (vertical ? "vertical" : "horizontal") << " sums";
        }
        // Differences are counted and checked once, so a broken path gives one failure instead of
        // one for each cell.
        int differing = 0;
        for (int col = 0; col < kHistColumns; ++col)
            for (int row = 0; row < kHistRows; ++row) differing += atOnce.Cell(col, row) != oneByOne.Cell(col, row);
        EXPECT_EQ(differing, 0);
    }
}

TEST(AxisHist, SwitchingTheAxisKeepsTheHitsAndShowsTheOtherProjection) {
    TFullHist h;
    h.SetWindowHistogram({0, 800, 4000, 600});
    Announce(h);
    h.AddWaveform(ReadWave());
    // Taken under the default axis, to compare with the count after the switch.
    const uint64_t vertHits = h.GetN_Hits(hpWind);
    h.SetAxis(haHoriz);
    ExpectMatches(h, ReadExpected("horizontal"));
    EXPECT_EQ(h.GetN_Hits(hpWind), vertHits);  // the same window holds the same hits either way
    h.SetAxis(haVertic);
    // The window changes after the points came in, and no point is added again: the projection has
    // to be worked out anew from the hits already held.
    h.SetWindowHistogram({1000, 1023, 3000, 1});
    ExpectMatches(h, ReadExpected("vertical"));
}

struct TRowCase {
    double Value;  // volts; row = value x 1280 + 512
    bool Overflow;
    int Row;  // expected row, -1: not counted
};

// Rows 1 to 1023 count. Without overflow a value outside them is dropped; with it, the value moves
// to the nearer end. The value -511 / 1280 gives row 1 and counts either way, while -512 / 1280
// gives row 0 and needs overflow. Infinity is treated as far above, NaN as absent.
TEST(AxisHist, RowsAtAndBeyondTheEdges) {
    const std::vector<TRowCase> cases = {
        {-512.0 / 1280, false, -1}, {-512.0 / 1280, true, 1},    // row 0
        {512.0 / 1280, false, -1},  {512.0 / 1280, true, 1023},  // row 1024
        {1e300, false, -1},         {1e300, true, 1023},         // far above: no overflow of the round
        {-1e300, true, 1},          {std::numeric_limits<double>::infinity(), true, 1023},
        {std::nan(""), true, -1},   {NoPointValue, true, -1},  // absent points are skipped
        {-511.0 / 1280, false, 1},  {511.0 / 1280, false, 1023},
    };
    for (const TRowCase& c : cases) {
        // A fresh histogram for each case, so that the total of one hit below means this value and
        // nothing else.
        TFullHist h;
        h.SetWithOverflow(c.Overflow);
        Announce(h);
        h.AddValue(5, 1, c.Value);
        SCOPED_TRACE(testing::Message() << "value " << c.Value << " overflow " << c.Overflow);
        if (c.Row < 0) {
            // The total over the full grid is checked, which shows that the value landed in no
            // other row either.
            EXPECT_EQ(h.GetN_Hits(hpFull), 0u);
        } else {
            EXPECT_EQ(h.Cell(5, c.Row), 1u);
            EXPECT_EQ(h.GetN_Hits(hpFull), 1u);
        }
    }
}

TEST(AxisHist, ColumnsFarOffTheScreenAreDropped) {
    TFullHist h;
    // At 400 columns a division, 1e-10 points a division make 4e12 columns a point, so point
    // 2000000000 lies near column 8e21, far beyond an int.
    h.BeginAddingNewSignalOrStartNewHistogram(1, 0, 0.1, 0, 0, 1, 0, 1e-10);  // columns near 1e22
    h.AddValue(2000000000, 1, 0);
    h.AddValue(-2000000000, 1, 0);
    EXPECT_EQ(h.GetN_Hits(hpFull), 0u);
}

TEST(AxisHist, AChangeOfScalesClearsTheSameScalesAccumulate) {
    TFullHist h;
    h.SetWindowHistogram({0, 1023, 4000, 1});
    Announce(h);
    h.AddValue(10, 1, 0);
    // The same scales again start another waveform on top of the first: both hits stay and the
    // waveform count goes to 2.
    Announce(h);
    h.AddValue(11, 1, 0);
    EXPECT_EQ(h.GetN_Hits(hpWind), 2u);
    EXPECT_EQ(h.GetN_Wfms(), 2u);
    Announce(h, 0.1, 200);  // another time per division
    EXPECT_EQ(h.GetN_Hits(hpWind), 0u);
    // The announcement that clears also counts as the first waveform of the new histogram, hence 1
    // and not 0.
    EXPECT_EQ(h.GetN_Wfms(), 1u);
    EXPECT_EQ(h.Cell(10, 512), 0u);
}

TEST(AxisHist, CellsSaturateInsteadOfWrapping) {
    TFullHist h;
    h.SetWindowHistogram({0, 1023, 4000, 1});
    Announce(h);
    h.AddValue(7, 0xFFFFFFF0u, 0);
    // The sum is 0x1000000F0, one bit too long for 32 bits; an addition that wrapped would leave
    // 0xF0 in the cell.
    h.AddValue(7, 0x100u, 0);
    EXPECT_EQ(h.Cell(7, 512), kMaxCellCount);
    // Bins and totals are 64-bit: they keep the true count.
    EXPECT_EQ(h.GetN_Hits(hpWind), 0xFFFFFFF0ull + 0x100u);
    EXPECT_EQ(h.GetMaxPeak_Hits(hpWind), 0xFFFFFFF0ull + 0x100u);
    // The 32-bit form of GetHistogram has to cut the 64-bit bin to the same limit as a cell.
    std::vector<uint32_t> bins(kHistColumns);
    h.GetHistogram(std::span<uint32_t>(bins), hpWind);
    EXPECT_EQ(bins[512], kMaxCellCount);
}

// Running sums asked for once follow every hit added after them, through both adding paths, and agree
// with the cells; more windows than are kept, and a clear, lose nothing.
TEST(AxisHist, RunningSumsFollowTheHitsAddedAfterThem) {
    TFullHist h;
    Announce(h);
    const std::vector<double> wave = ReadWave();
    ASSERT_FALSE(wave.empty()) << "fixture missing";
    h.AddWaveform(wave);
    struct TWindow {
        bool Vertical;
        int From, To;
    };
    // Wide ranges, single columns and rows, and the full width, for both directions. From and To
    // both belong to the window, so 2000..2000 is one column.
    std::vector<TWindow> windows{{true, 100, 900},  {true, 0, 4000},  {true, 2000, 2000},
                                 {false, 400, 600}, {false, 1, 1023}, {false, 512, 512}};
    // Enough further windows that the first ones are dropped and made again from the cells.
    for (int k = 0; k < 40; ++k) windows.push_back({k % 2 == 0, 10 * k, 10 * k + 5});
    // Recounts each sum from the cells, which serve as the reference. The sums are asked for anew
    // on each call, since a window may have been dropped after an earlier one.
    auto expect = [&](const TWindow& w, const char* when) {
        const uint64_t* sums = h.RunningSums(w.Vertical, w.From, w.To);
        const int n = w.Vertical ? kHistRows : kHistColumns;
        for (int i = 0; i < n; ++i) {
            uint64_t cells = 0;
            for (int j = w.From; j <= w.To; ++j) cells += w.Vertical ? h.Cell(j, i) : h.Cell(i, j);
            ASSERT_EQ(sums[i], cells) << when << (w.Vertical ? " vertical " : " horizontal ") << w.From << ".." << w.To
                                      << " at " << i;
        }
    };
    // Asks for each window once before more hits arrive; the pointers aren't kept.
    for (const TWindow& w : windows) h.RunningSums(w.Vertical, w.From, w.To);
    std::vector<double> shifted = wave;
    // 0.02 V is 25.6 rows, so the second waveform lands mostly in other cells than the first.
    for (double& v : shifted) v += 0.02;
    h.AddWaveform(shifted);
    // Column 2000, row 512: inside both one-line windows, 2000..2000 and 512..512.
    h.AddValue(2000, 3, 0.0);
    // -0.05 V is row 448, so this hit falls in columns 100..900 and in rows 400..600.
    h.AddValue(450, 2, -0.05);
    for (const TWindow& w : windows) expect(w, "after adding");
    h.ClearOldAndStartNewHistogramm();
    Announce(h);
    // A single hit after the clear: a window that holds it must show 1 in one place, and anything
    // left from before shows up as a surplus.
    h.AddValue(2000, 1, 0.0);
    for (const TWindow& w : windows) expect(w, "after a clear");
}

TEST(AxisHist, GetHistogramReturnsEveryBin) {
    TFullHist h;
    h.SetWindowHistogram({0, 1023, 4000, 1});
    Announce(h);
    h.AddValue(4000, 1, 511.0 / 1280);  // column 4000, row 1023: the last bin of either axis
    std::vector<uint32_t> bins(kHistColumns);
    // The window begins at row 1 but the answer is 1024, because bins are numbered by row from 0.
    EXPECT_EQ(h.GetHistogram(std::span<uint32_t>(bins), hpWind), 1024);
    EXPECT_EQ(bins[1023], 1u);
    h.SetAxis(haHoriz);
    // Columns run from 0 to 4000 with both ends included, which makes 4001 bins.
    EXPECT_EQ(h.GetHistogram(std::span<uint32_t>(bins), hpWind), 4001);
    EXPECT_EQ(bins[4000], 1u);
}

TEST(AxisHist, PositionsOfMaxAndMinOfAnEmptyWindowAreNone) {
    TFullHist h;
    h.SetWindowHistogram({1000, 600, 2000, 500});
    Announce(h);
    h.AddValue(10, 1, 0);  // outside the window
    // The position is a column number, and column 0 is a valid one, so "none" has to be -1.
    EXPECT_EQ(h.GetPozitionOfMaxInQuantums(hpWind), -1);
    EXPECT_EQ(h.GetPozitionOfMinInQuantums(hpWind), -1);
    // This hit and the next share row 512, the lowest occupied one; the hit at 60 / 1280 V lies in
    // row 572 and is the highest.
    h.AddValue(1500, 1, 0);
    h.AddValue(1200, 1, 0);
    h.AddValue(1700, 1, 60.0 / 1280);
    EXPECT_EQ(h.GetPozitionOfMinInQuantums(hpWind), 1200);  // leftmost column of the lowest row
    EXPECT_EQ(h.GetPozitionOfMaxInQuantums(hpWind), 1700);
}

TEST(AxisHist, PointsOfWindowEdgeRowsReadAsEmpty) {
    TFullHist h;
    h.SetWindowHistogram({0, 1023, 4000, 1});
    Announce(h);
    // (row - 512) / 1280 turns the row rule round, which puts one hit in each named row. Rows 1
    // and 1023 hold a hit like the others and still read 0, because they are the window's own
    // edges.
    for (int row : {1, 2, 1022, 1023}) h.AddValue(100, 1, (row - 512) / 1280.0);
    EXPECT_EQ(h.GetHistPointInWindow(0, hpWind), 0u);
    EXPECT_EQ(h.GetHistPointInWindow(1, hpWind), 0u);
    EXPECT_EQ(h.GetHistPointInWindow(2, hpWind), 1u);
    EXPECT_EQ(h.GetHistPointInWindow(1022, hpWind), 1u);
    EXPECT_EQ(h.GetHistPointInWindow(1023, hpWind), 0u);
}

TEST(AxisHist, TwoPeaksAreFoundOnlyWithAClearValley) {
    // Builds a profile in one column: 100 hits at row 300, the valley count in each row between,
    // and the second peak at the row given.
    auto make = [](int second, uint32_t secondHits, uint32_t valley) {
        auto h = std::make_unique<TFullHist>();
        h->SetWindowHistogram({0, 1023, 4000, 1});
        Announce(*h);
        auto add = [&](int row, uint32_t n) { h->AddValue(100, n, (row - 512) / 1280.0); };
        add(300, 100);
        for (int r = 301; r < second; ++r) add(r, valley);
        add(second, secondHits);
        return h;
    };
    int a = 0, b = 0;
    auto h1 = make(400, 50, 5);
    // a receives the row of the main peak and b that of the second one.
    EXPECT_TRUE(h1->GetMax_Max_Details(hpWind, a, b));
    EXPECT_EQ(a, 300);
    EXPECT_EQ(b, 400);
    // The distance between the peaks in volts: 400 - 300 = 100 rows.
    EXPECT_NEAR(h1->GetMax_Max_Abs(hpWind), 100.0 / 1280, 1e-12);
    auto h2 = make(320, 50, 5);  // within W = 30 bins of the main peak
    EXPECT_FALSE(h2->GetMax_Max_Details(hpWind, a, b));
    auto h3 = make(400, 55, 50);  // 1.1 times the valley floor: not a peak
    EXPECT_FALSE(h3->GetMax_Max_Details(hpWind, a, b));
    // Without a second peak the distance is 0, so 0 here means "not found".
    EXPECT_EQ(h3->GetMax_Max_Abs(hpWind), 0);
}

TEST(AxisHist, ExponentialWeightingKeepsTheTallestBinAtTheWeight) {
    TFullHist h;
    h.SetWindowHistogram({0, 1023, 4000, 1});
    // The weight limits what the bins report: the tallest is brought down to 32 and the others
    // shrink in proportion, while the total of hits stays as counted, 40 + 20 = 60.
    h.SetWeightOfExponential(32);
    Announce(h);
    for (int k = 0; k < 40; ++k) h.AddValue(k, 1, 0);     // row 512: 40 hits
    for (int k = 0; k < 20; ++k) h.AddValue(k, 1, 0.05);  // row 576: 20 hits
    EXPECT_EQ(h.GetMaxPeak_Hits(hpWind), 32u);
    std::vector<uint64_t> bins(kHistColumns);
    h.GetHistogram(std::span<uint64_t>(bins), hpWind);
    EXPECT_EQ(bins[512], 32u);
    EXPECT_EQ(bins[576], 16u);  // 20 x 32 / 40 = 16, + 0.49 rounded
    EXPECT_EQ(h.GetN_Hits(hpWind), 60u);
}

TEST(AxisHist, GateProbabilityAndRmsOfAKnownDistribution) {
    TFullHist h;
    h.SetWindowHistogram({0, 1023, 4000, 1});
    Announce(h);
    // 10 hits each at rows 500 and 524: mean 512 (0 V), deviation 12 rows.
    h.AddValue(1, 10, -12.0 / 1280);
    h.AddValue(2, 10, 12.0 / 1280);
    EXPECT_NEAR(h.GetExpectat_Abs(hpWind), 0, 1e-15);
    // The mean is 0 V, so the RMS about the mean and the RMS about zero are the same number here.
    EXPECT_NEAR(h.GetAC_RMSOfVertHist(hpWind), 12.0 / 1280, 1e-15);
    EXPECT_NEAR(h.GetRMSOfVertHist(hpWind), 12.0 / 1280, 1e-15);
    // The result is a percentage. One deviation either side of row 512 reaches rows 500 and 524
    // exactly, and both ends count; half a deviation covers 506 to 518, where nothing lies.
    EXPECT_DOUBLE_EQ(h.GetProbabilityInGateNSigma(1, hpWind), 100);
    EXPECT_DOUBLE_EQ(h.GetProbabilityInGateNSigma(0.5, hpWind), 0);
}

TEST(AxisHist, WindowIsPutInOrderAndClamped) {
    TFullHist h;
    // Left 5000 and right -7 change places and are cut to 0..4000; top -3 and bottom 2000 change
    // places and are cut to 1..1023.
    h.SetWindowHistogram({5000, -3, -7, 2000});
    const THistRect w = h.Window(hpWind);
    EXPECT_EQ(w.Left, 0);
    EXPECT_EQ(w.Right, 4000);
    EXPECT_EQ(w.Bottom, 1);
    EXPECT_EQ(w.Top, 1023);
}

TEST(AxisHist, VerticalHistogramOfAColumnBand) {
    TFullHist h;
    Announce(h);
    h.AddValue(10, 3, 0);
    h.AddValue(20, 4, 0);
    h.AddValue(30, 5, 0);
    std::vector<uint64_t> p(1024);
    // Returns the number of hits in the band, both end columns included: 3 + 4 = 7, without the 5
    // at column 30.
    EXPECT_EQ(h.Get_Vert_Hist(10, 20, 1023, 0, 1023, p), 7);
    EXPECT_EQ(p[512], 7u);
    // Refusals are negative, so they can't be taken for a count of hits: -2 for columns in the
    // wrong order, -3 for a row beyond 1023, -1 for a size that doesn't fit.
    EXPECT_EQ(h.Get_Vert_Hist(20, 10, 1023, 0, 1023, p), -2);
    EXPECT_EQ(h.Get_Vert_Hist(0, 10, 1024, 0, 1023, p), -3);
    EXPECT_EQ(h.Get_Vert_Hist(0, 10, 1023, 0, 100, p), -1);
    EXPECT_EQ(h.Get_Vert_Hist(0, 10, 1023, 0, 1024, p), -1);  // the array is too short for the count
    std::vector<uint64_t> c(8);
    // 128 rows go into one entry, so 8 entries cover the 1024 rows, and row 512 falls in entry 512
    // / 128 = 4 with all 3 + 4 + 5 hits.
    EXPECT_TRUE(h.Get_Vert_Hist_Condenced(0, 4000, 128, c));
    EXPECT_EQ(c[4], 12u);
    // At 256 rows an entry four entries are needed; three are refused.
    EXPECT_FALSE(h.Get_Vert_Hist_Condenced(0, 4000, 256, std::span<uint64_t>(c.data(), 3)));
}

TEST(AxisHist, CentreOfGravityOfARegion) {
    T_XY_Hist h;
    Announce(h);
    h.AddValue(100, 1, 0);                 // row 512
    h.AddValue(300, 3, 128.0 / 1280 * 2);  // row 768
    double x = 0, y = 0;
    // Returns the hits in the region; x and y are means weighted by them: (100 + 3 x 300) / 4 =
    // 250 and (512 + 3 x 768) / 4 = 704.
    EXPECT_EQ(h.CountMiddleRectValue_Quants({0, 1023, 4000, 1}, x, y), 4u);
    EXPECT_DOUBLE_EQ(x, 250);
    EXPECT_DOUBLE_EQ(y, 704);
    double ax = 0, ay = 0;
    // No hits in columns 1000 to 2000: the count is 0 and y is the absent value, but x still gets
    // a usable time.
    EXPECT_EQ(h.CountMiddleRectValue_Abs({1000, 1023, 2000, 1}, ax, ay), 0u);
    EXPECT_EQ(ay, NoPointValue);
    EXPECT_DOUBLE_EQ(ax, 1500);  // the middle column's time (one unit per column here)
}

}  // namespace
}  // namespace zs
