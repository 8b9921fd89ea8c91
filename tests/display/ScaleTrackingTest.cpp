// Scale-change detection and the "Scales" result page.
#include "DisplayFixture.h"

#include <map>
#include <vector>

namespace zs::test {
namespace {

// A result page that keeps what it was told.
class FakePage : public IScalesPage {
public:
    void SetHeaders(const std::string& h, const std::string& w) override {
        headers = h;
        widths = w;
    }
    // No test here sets the flag; a closed page is played by GetPage returning null instead.
    bool AllLinesDestroyed() const override { return destroyed; }
    // Headers, widths and the rebuild count are kept, so a test can compare them across a refill.
    void ClearAllLines() override {
        names.clear();
        cells.clear();
    }
    // Lines are counted from 0 in the order they are added, so names[n] belongs to the cells of
    // line n.
    void AddLine(uint64_t, const std::string& name) override { names.push_back(name); }
    void SetCell(int line, int column, const std::string& text) override { cells[{line, column}] = text; }
    void Rebuild() override { ++rebuilds; }
    void AllLinesCreated() override { destroyed = false; }

    std::string headers, widths;
    bool destroyed = false;
    std::vector<std::string> names;
    std::map<std::pair<int, int>, std::string> cells;
    int rebuilds = 0;
};

class ScaleTrackingTest : public DisplayFixture {
protected:
    ScaleTrackingTest() {
        TScalesPageHooks& h = scales().Hooks;
        // Returns null while the page is closed, which makes the tracker go through OpenPage. It
        // starts closed, so the first update already opens it once.
        h.GetPage = [this](const std::string& c) -> IScalesPage* {
            caption = c;
            return open ? &page : nullptr;
        };
        h.OpenPage = [this](const std::string&) -> IScalesPage* {
            open = true;
            ++opened;
            return &page;
        };
        TSignalHooks& s = state.Signal.Hooks;
        // Read through this at each call, so a test can change the number of zones between
        // updates.
        s.GetZoomZoneCount = [this] { return zones; };
        s.ZoneVertFactor = [](int, int) { return 2.0; };
        s.ZoneVertPosition = [](int, int) { return 0.0; };
        s.ZoneHorFactor = [](int) { return 10.0; };
        s.ZoneLeftEdge = [](int) { return 4.0; };
    }
    TZoomDefinedScales& scales() { return state.Display.ZoomDefinedScales; }
    // Reading a cell that was never set inserts an empty text, so a missing value shows up as a
    // failed comparison, not as an exception.
    std::string Cell(int line, int column) { return page.cells[{line, column}]; }
    TFlagOfScalesChange& flags() { return state.Signal.FlagOfScalesChange; }
    void Check() { flags().Check_Scales_of_All_Signals_and_Detect_Modifications(state); }

    FakePage page;
    bool open = false;
    int opened = 0;
    int zones = 0;
    std::string caption;
};

TEST_F(ScaleTrackingTest, AFormatChangeAloneChangesEveryVisibleSignal) {
    // The first check only records the scales to compare with; the second finds them unchanged.
    // Each later check again compares with what was last recorded, so a change is flagged once and
    // the flag is down at the next check.
    Check();
    Check();
    EXPECT_FALSE(flags().FAnyChanged);
    exec("Displ:Format 2YT");
    Check();
    EXPECT_TRUE(flags().FDispChanged);
    EXPECT_TRUE(flags().GetSignalScaleChanged(Ch1));
    EXPECT_FALSE(flags().GetSignalScaleChanged(snCh2));  // not visible: untouched
    Check();
    EXPECT_FALSE(flags().FAnyChanged);
}

TEST_F(ScaleTrackingTest, SmallVerticalChangesAreNoChange) {
    Check();
    state.Signal.YT(Ch1).SetVerticalPosition(5e-7);
    Check();
    EXPECT_FALSE(flags().GetSignalScaleChanged(Ch1));
    // From 5e-7 to 2e-6 is a step of 1.5e-6, which is over the tolerance.
    state.Signal.YT(Ch1).SetVerticalPosition(2e-6);
    Check();
    EXPECT_TRUE(flags().GetSignalScaleChanged(Ch1));
    EXPECT_TRUE(flags().FAnyChanged);
}

TEST_F(ScaleTrackingTest, ThePageHasALinePerSignalAndZone) {
    zones = 1;
    scales().Update(state);
    EXPECT_EQ(caption, "Scales");
    // The leading separator leaves the header above the signal names empty, which makes five
    // columns to match the five widths.
    EXPECT_EQ(page.headers, "¶Vertical Scale¶Offset + Position¶Horizontal Scale¶Delay + Position");
    EXPECT_EQ(page.widths, "155,150,150,150,150");
    const std::string name = state.Signal.YT(Ch1).SignalFullName();
    EXPECT_EQ(page.names, (std::vector<std::string>{name, name + " (Zoom 1)"}));
    EXPECT_EQ(Cell(0, 1), "200 mV/div");
    EXPECT_EQ(Cell(1, 1), "100 mV/div");  // the zone's vertical factor 2
    // Only the difference from this count matters, not how many rebuilds the first fill took.
    const int rebuilds = page.rebuilds;
    // A scale change only rewrites the values; another zone rebuilds the lines.
    state.Signal.YT(Ch1).SetVoltNaDelenieAbs(0.5);
    scales().Update(state);
    EXPECT_EQ(page.rebuilds, rebuilds);
    EXPECT_EQ(Cell(0, 1), "500 mV/div");
    zones = 2;
    scales().Update(state);
    EXPECT_EQ(page.rebuilds, rebuilds + 1);
    // One visible signal plus its two zones.
    EXPECT_EQ(page.names.size(), 3u);
    // Closed by the user: opened again with its headers.
    open = false;
    // Emptied so that finding text here again proves the headers were set anew on the reopened
    // page.
    page.headers.clear();
    scales().Update(state);
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(page.headers.empty());
}

}  // namespace
}  // namespace zs::test
