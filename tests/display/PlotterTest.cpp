// The vector plotter's column spans: the line raster, joins between point columns, incremental moves,
// the end of a part, and what the inks keep of erased vectors.
#include "SignalLayerFixture.h"

#include "signal/SignalTypes.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace zs::test {
namespace {

using Rows = std::pair<int, int>;

class PlotterTest : public SignalLayerFixture {
protected:
    PlotterTest() { Kind(tpkVector, tikSimple); }
};

TEST(LineRaster, FirstAndLastRowPerColumn) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<Rows> spans;  // columns x0..x1
    } cases[] = {
        {10, 50, 14, 58, {{50, 50}, {51, 52}, {53, 54}, {55, 56}, {57, 58}}},
        {10, 20, 11, 80, {{20, 49}, {50, 80}}},
        {10, 58, 14, 50, {{57, 58}, {55, 56}, {53, 54}, {51, 52}, {50, 50}}},
        {10, 30, 15, 32, {{30, 30}, {30, 30}, {31, 31}, {31, 31}, {32, 32}, {32, 32}}},
        {0, 5, 4000, 5, {}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> first(4001, -1), last(4001, -1);
        TVectoredPlotter::RasterizeLine(c.x0, c.y0, c.x1, c.y1, first.data(), last.data());
        for (size_t k = 0; k < c.spans.size(); ++k) {
            const int x = c.x0 + static_cast<int>(k);
            EXPECT_EQ((Rows{first[static_cast<size_t>(x)], last[static_cast<size_t>(x)]}), c.spans[k])
                << c.x0 << "->" << c.x1 << " column " << x;
        }
    }
    std::vector<int32_t> first(4001), last(4001);
    EXPECT_THROW(TVectoredPlotter::RasterizeLine(0, 0, 4001, 5, first.data(), last.data()), std::out_of_range);
}

TEST(LineRaster, EveryRowGoesToTheColumnNearestTheLine) {
    // The model: along the longer axis, step k of n lies k * m / n along the shorter one (m its length)
    // from the end it starts at (the upper end of a steep line, the left end of a flat one), rounded half
    // away from it; a column's rows are those its steps reach. Spans by column from the left.
    auto model = [](int x0, int y0, int x1, int y1) {
        const int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0), left = std::min(x0, x1);
        std::vector<Rows> spans(static_cast<size_t>(adx + 1), Rows{INT_MAX, INT_MIN});
        auto put = [&](int x, int y) {
            Rows& s = spans[static_cast<size_t>(x - left)];
            s = {std::min(s.first, y), std::max(s.second, y)};
        };
        auto sign = [](int v) { return v >= 0 ? 1 : -1; };
        if (ady > adx) {
            const int xs = y0 <= y1 ? x0 : x1, xe = y0 <= y1 ? x1 : x0, top = std::min(y0, y1);
            for (int k = 0; k <= ady; ++k) put(xs + sign(xe - xs) * ((2 * k * adx + ady) / (2 * ady)), top + k);
        } else {
            const int ys = x0 <= x1 ? y0 : y1, ye = x0 <= x1 ? y1 : y0;
            for (int k = 0; k <= adx; ++k)
                put(left + k, ys + (adx ? sign(ye - ys) * ((2 * k * ady + adx) / (2 * adx)) : 0));
        }
        return spans;
    };
    for (const int dx : {1, -1, 2, -3, 7})
        for (int dy = -41; dy <= 41; ++dy) {
            const int x0 = 100, y0 = 60, x1 = x0 + dx, y1 = y0 + dy;
            std::vector<int32_t> first(4001, -1), last(4001, -1);
            TVectoredPlotter::RasterizeLine(x0, y0, x1, y1, first.data(), last.data());
            const std::vector<Rows> expected = model(x0, y0, x1, y1);
            for (size_t k = 0; k < expected.size(); ++k) {
                const size_t x = static_cast<size_t>(std::min(x0, x1)) + k;
                EXPECT_EQ((Rows{first[x], last[x]}), expected[k]) << "dx " << dx << " dy " << dy << " column " << x;
            }
        }
}

TEST_F(PlotterTest, ConsecutivePointsAreJoinedColumnByColumn) {
    Pass({{10, 14}, {14, 6}});            // rows 50 and 58: a steep line
    EXPECT_EQ(Span(10), (Rows{50, 50}));  // leaves at row 50
    EXPECT_EQ(Span(11), (Rows{51, 52}));
    EXPECT_EQ(Span(12), (Rows{53, 54}));
    EXPECT_EQ(Span(13), (Rows{55, 56}));
    EXPECT_EQ(Span(14), (Rows{57, 58}));  // entered at row 57
    EXPECT_EQ(Colour(12, 53), 0xFF00FFFFu);
    // Sample points are drawn brighter than the lines (divided by 0.7, each channel at most 255).
    EXPECT_EQ(Colour(14, 58), layer->SignalPointsColor());
    Pass({{10, 44}, {11, -16}});  // rows 20 and 80
    EXPECT_EQ(Span(10), (Rows{20, 49}));
    EXPECT_EQ(Span(11), (Rows{50, 80}));
    EXPECT_EQ(Span(12), (Rows{0, 0}));  // what the first pass left there is gone
}

TEST_F(PlotterTest, AMissingPointBreaksTheLine) {
    Pass({{10, 14}, {20, 14}, {30, 14}});
    EXPECT_EQ(Span(15), (Rows{50, 50}));
    EXPECT_EQ(Span(25), (Rows{50, 50}));
    Pass({{10, 14}, {20, NoPointValue}, {30, 14}});
    EXPECT_EQ(Span(15), (Rows{0, 0}));
    EXPECT_EQ(Span(20), (Rows{0, 0}));
    EXPECT_EQ(Span(25), (Rows{0, 0}));
    EXPECT_EQ(Span(10), (Rows{50, 50}));
    EXPECT_EQ(Span(30), (Rows{50, 50}));
}

TEST_F(PlotterTest, APointMovingWithinItsColumnRedrawsOnlyThatColumnAndItsJoins) {
    // A gap after column 14 ends that line; the line 50 -> 54 is another.
    Pass({{10, 14}, {14, 6}, {30, NoPointValue}, {50, 0}, {54, 0}});
    std::vector<std::pair<int, int>> copied;
    scr.OnUpdateRect = [&](int l, int, int r, int) { copied.push_back({l, r}); };
    layer->BeginUpdate();
    Pass({{10, 14}, {14, 4}, {30, NoPointValue}, {50, 0}, {54, 0}});  // row 58 -> 60
    layer->EndUpdate();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_GE(copied[0].first, 10 + 21);
    EXPECT_LE(copied[0].second, 14 + 21);
    EXPECT_EQ(Span(14), (Rows{59, 60}));
    EXPECT_EQ(Span(13), (Rows{57, 58}));
    EXPECT_EQ(Span(52), (Rows{64, 64}));
}

TEST_F(PlotterTest, AShorterPassErasesWhatWasRightOfItUnlessExtreme) {
    Pass({{10, 14}, {20, 14}, {30, 14}, {40, 14}});
    EXPECT_EQ(Span(35), (Rows{50, 50}));
    // The same record, its last two points now beyond the right edge.
    Pass({{10, 14}, {20, 14}, {300, 14}, {400, 14}}, 1);
    EXPECT_EQ(Span(35), (Rows{50, 50}));  // kept: the acquisition was broken off
    Pass({{10, 14}, {20, 14}, {300, 14}, {400, 14}}, 0);
    EXPECT_EQ(Span(35), (Rows{0, 0}));
    EXPECT_EQ(Span(20), (Rows{50, 50}));
}

TEST_F(PlotterTest, RandomSamplingJoinsNeighbourColumnsInAnyOrder) {
    layer->NewBeginSignalPainting(3, false, 1, 1, 0, 10, 0, 16, 0, 0);
    Add(2, 14, 30);
    layer->ContinueNewPartOfRandomSignal();
    Add(0, 14, 10);
    layer->ContinueNewPartOfRandomSignal();
    Add(1, 4, 20);  // row 60
    layer->FinishOfSignal(0);
    const TVectoredPlotter* p = layer->VectorPlotter();
    EXPECT_EQ(p->LeftNeighbour(20), 10);
    EXPECT_EQ(p->RightNeighbour(20), 30);
    EXPECT_EQ(Span(20).second, 60);
    EXPECT_EQ(Span(15).first, 55);  // the line 10 -> 20 is drawn
    EXPECT_EQ(Span(25).first, 55);  // and 20 -> 30
}

TEST_F(PlotterTest, ErasedVectorsFadeWithPersistenceAndVanishWithoutIt) {
    Pass({{10, 14}, {14, 6}});
    Pass({{10, 44}, {14, 44}});  // rows 20: the steep line is erased
    EXPECT_EQ(Colour(12, 53), 0u);
    Kind(tpkVector, tikPersist, 3.2);
    Pass({{10, 14}, {14, 6}});
    Pass({{10, 44}, {14, 44}});
    EXPECT_EQ(Colour(12, 53), layer->PersistInk()->PersistColor(0));
    EXPECT_TRUE(layer->PersistInk()->IsLit(12, 53));
    // A vector drawn over a fading pixel takes it out of the ageing.
    Pass({{10, 14}, {14, 6}});
    EXPECT_FALSE(layer->PersistInk()->IsLit(12, 53));
    EXPECT_EQ(Colour(12, 53), 0xFF00FFFFu);
}

}  // namespace
}  // namespace zs::test
