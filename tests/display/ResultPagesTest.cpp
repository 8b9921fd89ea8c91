// The result pages, the page control and the page stack, without any widget.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Assert.h"
#include "display/PageControl.h"
#include "display/ResultPages.h"

namespace zs {
namespace {

// Spelled as UTF-8 bytes, so the value does not depend on the encoding the compiler assumes for
// the source.
const std::string P = "\xC2\xB6";  // the header separator
const std::string B = "\xC2\xA6";  // the header shift mark

// The tests take a reference to the page, so the returned pointer has to stay in scope as long as
// that reference is used. The width matters to the column layout: with 600 the last column ends at
// 590.
std::unique_ptr<TBottomPage> MakePage(int width = 600) {
    auto page = std::make_unique<TBottomPage>("Page_X", "X");
    page->SetBounds(6, 21, width, 100);
    return page;
}

TEST(BottomPageTest, HeaderTextsGiveColumnsHeadersAndShifts) {
    auto pageHolder = MakePage();
    TBottomPage& page = *pageHolder;
    // This form only sets the number of columns. There is no header row, so the two lines written
    // below give a line count of exactly 2.
    page.AllHots("Columns=6");
    EXPECT_EQ(page.ColumnCount(), 6);
    EXPECT_FALSE(page.WithHot());
    page.WriteCellValue(1, 0, false, "a");
    page.WriteCellValue(2, 0, false, "b");
    EXPECT_EQ(page.GetLinesCount(), 2);

    // The text starts with a separator, so the part before it is an empty header for column 0; two
    // names therefore make three columns.
    page.AllHots(P + "A" + P + "B");
    EXPECT_EQ(page.ColumnCount(), 3);
    EXPECT_TRUE(page.WithHot());
    EXPECT_EQ(page.GetHot(0), "");
    EXPECT_EQ(page.GetHot(1), "A");
    EXPECT_EQ(page.GetHot(2), "B");
    // The two lines written under the previous layout survive the new header text: 2 lines + 1
    // header row = 3.
    EXPECT_EQ(page.GetLinesCount(), 3) << "the header row counts as a line";

    // The number after the shift mark is cut from the header text and moves the label right.
    // Column 0 starts at 0, so the label's left edge is 12.
    page.AllHots("Name" + B + "12");
    page.ColumnWidths("100");
    page.ReBuildPage();
    EXPECT_EQ(page.GetHot(0), "Name");
    const TPageLabel* h = page.FindLabel("Lbl_Hot_Stb0");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Rect.Left, 12);
}

TEST(BottomPageTest, ColumnWidthsPlaceTheColumnsAndTheLastEndsTenPixelsBeforeTheEdge) {
    auto pageHolder = MakePage(600);
    TBottomPage& page = *pageHolder;
    page.AllHots("Columns=2");
    // The widths add up to column starts: column 1 begins where the 100 pixels of column 0 end.
    // The 130 of the last column does not decide its right edge, which would then be 230; it runs
    // to 600 - 10 = 590.
    page.ColumnWidths("100,130");
    page.WriteCellValue(1, 0, false, "x");
    page.WriteCellValue(1, 1, false, "y");
    page.ReBuildPage();
    EXPECT_EQ(page.GetColumnLeft(1), 100);
    const TPageLabel* first = page.FindLabel("Lbl_Lin1_Stb0");
    const TPageLabel* last = page.FindLabel("Lbl_Lin1_Stb1");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(first->Rect.Left, 0);
    EXPECT_LT(first->Rect.Right, 100);
    EXPECT_EQ(last->Rect.Left, 100);
    EXPECT_EQ(last->Rect.Right, 590);
    EXPECT_EQ(last->Rect.Top, 0) << "without headers line 1 is at the top";

    EXPECT_THROW(page.ColumnWidths("100,abc"), EAssertionFailed);
}

TEST(BottomPageTest, DeletingALineMovesTheFollowingLinesUp) {
    auto pageHolder = MakePage();
    TBottomPage& page = *pageHolder;
    page.AllHots("Columns=1");
    int told = 0;
    // The hook runs for the page's owner. Only the fact that it was called is checked, since
    // writes and the deletion may both call it.
    page.PageControlHook = [&] { ++told; };
    for (int n = 1; n <= 3; ++n) page.WriteCellValue(n, 0, false, "line " + std::to_string(n));
    page.DeleteStr(2);
    EXPECT_EQ(page.LineCount(), 2);
    EXPECT_EQ(page.CellValue(1, 0), "line 1");
    EXPECT_EQ(page.CellValue(2, 0), "line 3");
    EXPECT_FALSE(page.LineExists(3));
    EXPECT_GT(told, 0);
}

TEST(BottomPageTest, LineColourWinsOverCellColourAndGreyIsTheDefault) {
    auto pageHolder = MakePage();
    TBottomPage& page = *pageHolder;
    page.AllHots("Columns=2");
    // The hook turns a line's bit mask into a colour: mask 1 gives 0x0000FF here, and any other
    // mask 0x00FF00.
    page.ColorOfColorBits = [](uint64_t bits) { return bits == 1 ? 0x0000FFu : 0x00FF00u; };
    page.SetCellColor(1, 1, 0x123456);
    EXPECT_EQ(page.GetCellColor(1, 1), 0x123456u);
    EXPECT_EQ(page.GetCellColor(1, 0), 0x808080u);
    page.SetStringColorBit(1, 1);
    EXPECT_EQ(page.GetCellColor(1, 1), 0x0000FFu);
    EXPECT_EQ(page.GetCellColor(1, 0), 0x0000FFu);

    // Without the colour hook a mask whose upper half is above $FFFFFF gives $8000; an empty mask none.
    auto bareHolder = MakePage();
    TBottomPage& bare = *bareHolder;
    // Bit 63 is the top bit of the upper 32, so that half is 0x80000000, well above 0xFFFFFF.
    bare.SetStringColorBit(1, uint64_t{1} << 63);
    EXPECT_EQ(bare.GetCellColor(1, 0), 0x8000u);
    bare.SetStringColorBit(2, 0);
    EXPECT_EQ(bare.GetCellColor(2, 0), 0x808080u);
}

TEST(BottomPageTest, AMissingEarlierLineIsReportedAndTheLineIsMadeAnyway) {
    auto pageHolder = MakePage();
    TBottomPage& page = *pageHolder;
    page.AllHots("Columns=1");
    std::vector<std::string> messages;
    page.ShowMessage = [&](const std::string& m) { messages.push_back(m); };
    page.WriteCellValue(3, 0, false, "third");
    EXPECT_EQ(messages, (std::vector<std::string>{"Error - You add 3 Line, but Line 1 is absent",
                                                  "Error - You add 3 Line, but Line 2 is absent"}));
    EXPECT_EQ(page.LineCount(), 3);
    EXPECT_EQ(page.CellValue(3, 0), "third");
}

TEST(BottomPageTest, LineAndColumnNumbersOutsideTheTableAreRangeErrors) {
    auto pageHolder = MakePage();
    TBottomPage& page = *pageHolder;
    for (auto [line, col] : {std::pair{0, 0}, std::pair{61, 0}, std::pair{1, -1}, std::pair{1, 10}})
        EXPECT_THROW(page.WriteCellValue(line, col, false, "x"), std::out_of_range) << line << "," << col;
    EXPECT_EQ(page.LineCount(), 0) << "nothing was added by a bad address";
}

TEST(BottomPageTest, StoredValuesReachTheLabelsAtTheUpdateOrAtOnceWhenAsked) {
    auto pageHolder = MakePage();
    TBottomPage& page = *pageHolder;
    page.AllHots("Columns=2");
    page.WriteCellValue(1, 1, false, "old");
    page.ReBuildPage();
    // The label exists since the rebuild, but a write with false changes only the stored value.
    // UpdateAllStrings carries it to the label; passing true does so within the write itself.
    page.WriteCellValue(1, 1, false, "new");
    EXPECT_EQ(page.FindLabel("Lbl_Lin1_Stb1")->Text, "old");
    page.UpdateAllStrings();
    EXPECT_EQ(page.FindLabel("Lbl_Lin1_Stb1")->Text, "new");
    page.WriteCellValue(1, 1, true, "now");
    EXPECT_EQ(page.FindLabel("Lbl_Lin1_Stb1")->Text, "now");
}

TEST(BottomPageTest, TheRightClickNamesTheLineAndColumnUnderTheMouse) {
    auto pageHolder = MakePage();
    TBottomPage& page = *pageHolder;
    page.AllHots(P + "A" + P + "B");
    // The columns start at 0, 100 and 200, so x = 150 falls in column 1, and y = 5 is inside the
    // header row.
    page.ColumnWidths("100,100,100");
    struct THit {
        bool header;
        int line, column;
    } got{};
    // The handler fills the menu through the reference, and RightClickAt returns the result, hence
    // the size of 1. A click on the header is passed on with line -1.
    page.OnRightClick = [&](std::vector<TPageMenuItem>& menu, bool h, int l, int c) {
        got = {h, l, c};
        menu.push_back({.Caption = "Remove", .Name = "Remove"});
    };
    std::string chosen;
    page.OnPopUpMenuItem = [&](const std::string& n) { chosen = n; };
    EXPECT_EQ(page.RightClickAt(150, 5).size(), 1u);
    EXPECT_TRUE(got.header);
    EXPECT_EQ(got.line, -1);
    EXPECT_EQ(got.column, 1);
    page.RightClickAt(950, 16 + 16 * 2 + 3);
    EXPECT_FALSE(got.header);
    EXPECT_EQ(got.line, 2);
    EXPECT_EQ(got.column, 2) << "the last column takes everything to its right";
    page.PopUpMenuItemChosen("Remove");
    EXPECT_EQ(chosen, "Remove");
}

// ---------------------------------------------------------------------------------------------------
TEST(PageControlTest, HeightsFollowTheSizeModeAndTheAbsoluteMaximum) {
    TMyPageControl pc;
    std::vector<int> heights;
    pc.OnHeightChange = [&](int h) { heights.push_back(h); };
    pc.OpenPage("Measure");
    pc.SetPageIndex(0);
    pc.SetSizeMode(smMin);
    // A height is 16 pixels per line plus a fixed 31: two lines give 63, and eleven give 207.
    EXPECT_EQ(pc.Height(), 16 * 2 + 31);
    pc.SetSizeMode(smMax);
    EXPECT_EQ(pc.Height(), 16 * 11 + 31);
    // Eleven lines would need 207 pixels. The height drops by whole lines instead of being cut at
    // 200: 16 * 10 + 31 = 191.
    pc.SetAbsoluteMaxHeight(200);
    EXPECT_EQ(pc.Height(), 191) << "ten lines, not eleven";
    // Zero lifts the limit; taken as a real maximum it would rule out the 143 pixels expected
    // below.
    pc.SetAbsoluteMaxHeight(0);
    pc.SetSizeMode(smAuto);
    TBottomPage* page = pc.ActivePage();
    page->AllHots("Columns=1");
    for (int n = 1; n <= 7; ++n) page->WriteCellValue(n, 0, false, "x");
    EXPECT_EQ(pc.Height(), 16 * 7 + 31) << "the automatic mode follows the page's lines";
    pc.SetMyVisible(false);
    EXPECT_EQ(pc.Height(), 0);
    EXPECT_FALSE(heights.empty());
}

TEST(PageControlTest, PagesAreNamedAfterTheirCaptionAndTheActiveIndexFollowsDeletions) {
    TMyPageControl pc;
    std::vector<std::string> onTop, deleted;
    pc.PutPageToTop = [&](const std::string& c) { onTop.push_back(c); };
    pc.PageDeleted = [&](const std::string& c) { deleted.push_back(c); };
    TBottomPage* eye = pc.OpenPage("Eye Diagram");
    EXPECT_EQ(eye->Name(), "Page_Eye_Diagram");
    EXPECT_EQ(pc.OpenPage("Eye Diagram"), eye) << "an open caption gives its page";
    // The page is inset 6 pixels on both sides, hence the 12 off the width. The max keeps the
    // rectangle from turning negative when the control is lower than 28 pixels.
    EXPECT_EQ(eye->Bounds(), (TPixelRect{6, 21, 6 + pc.Width() - 12, 21 + std::max(pc.Height() - 28, 0)}));
    pc.OpenPage("Measure");
    pc.OpenPage("Histogram");
    pc.SetActivePage("Histogram");
    EXPECT_EQ(onTop.back(), "Histogram");
    // The pages have indices 0, 1 and 2, with Histogram active at 2. Removing index 0 shifts it to
    // 1; removing Histogram itself then falls back to index 0, Measure.
    pc.DeletePage("Eye Diagram");
    EXPECT_EQ(pc.PageIndex(), 1) << "a page before the active one moves it down";
    EXPECT_EQ(pc.ActivePage()->Caption(), "Histogram");
    pc.DeletePage("Histogram");
    EXPECT_EQ(pc.ActivePage()->Caption(), "Measure") << "the previous page becomes active";
    EXPECT_EQ(deleted, (std::vector<std::string>{"Eye Diagram", "Histogram"}));
}

TEST(PageControlTest, DeletingTheOnlyPageReportsHeight24AndLeavesNoActivePage) {
    TMyPageControl pc;
    int last = -1;
    pc.OnHeightChange = [&](int h) { last = h; };
    pc.OpenPage("Measure");
    pc.SetPageIndex(0);
    bool destroyedByUser = false;
    // The hook belongs to the page, so it has to be set before the deletion takes the page away.
    pc.Page(0)->ProcedureDuringDestroy = [&] { destroyedByUser = true; };
    pc.DeletePageNr(0);
    EXPECT_EQ(last, 24);
    EXPECT_EQ(pc.PageIndex(), -1);
    EXPECT_EQ(pc.ActivePage(), nullptr);
    EXPECT_TRUE(destroyedByUser);
}

TEST(PageControlTest, TabsAndButtonsAreLaidOutAndClicked) {
    TMyPageControl pc;
    pc.SetWidth(807);
    pc.OpenPage("Measure");
    pc.OpenPage("Scales");
    pc.Layout();
    const auto& slots = pc.BoundOfBtns();
    // Tab slots are indexed by page number, not by position: slot 1 is Scales at the left edge,
    // and slot 0 follows it after a gap of 2. The buttons fill the last slots from the right: slot
    // 20 spans 767 to 797, and slot 19 ends at 765.
    EXPECT_EQ(slots[1].Left, 10) << "the page opened last is leftmost";
    EXPECT_EQ(slots[0].Left, slots[1].Right + 2);
    EXPECT_EQ(slots[20].Right, 807 - 10);
    EXPECT_EQ(slots[20].Width(), 30);
    EXPECT_EQ(slots[19].Right, slots[20].Left - 2);

    pc.LeftClick(slots[0].Left + 2, 5);
    EXPECT_EQ(pc.PageIndex(), 0);
    pc.LeftClick(slots[20 - 2].Left + 2, 5);  // "Max"
    EXPECT_EQ(pc.SizeMode(), smMax);

    // The tab menu: "Close" is disabled for the "Scales" page; "Invisible All" hides the area.
    auto menu = pc.RightClick(slots[1].Left + 2, 5);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_FALSE(menu[0].Enabled);
    // The choice carries no page, so it applies to the tab right-clicked last. Measure is active
    // and could be closed, yet both pages remain: the disabled entry does nothing for Scales.
    pc.MenuItemChosen("Close");
    EXPECT_EQ(pc.PageCount(), 2);
    menu = pc.RightClick(slots[0].Left + 2, 5);
    EXPECT_TRUE(menu[0].Enabled);
    pc.MenuItemChosen("InvisibleAll");
    EXPECT_FALSE(pc.MyVisible());
    EXPECT_EQ(pc.Height(), 0);
    EXPECT_THROW(pc.UnHighlight(7), EAssertionFailed);
}

// ---------------------------------------------------------------------------------------------------
TEST(PagesStackTest, BringingPagesToTheFrontReordersTheStack) {
    // Index 0 is the front. Captions are mapped to page kinds, and free places hold mrtNone.
    TPagesStack s;
    s.PutPageToTop("Measure");
    s.PutPageToTop("Marker");
    EXPECT_EQ(s.Stack()[0], mrtMarker);
    EXPECT_EQ(s.Stack()[1], mrtMeas);
    s.PutPageToTop("Histogram");
    EXPECT_EQ(s.Stack()[0], mrtHist);
    EXPECT_EQ(s.Stack()[1], mrtMarker);
    EXPECT_EQ(s.Stack()[2], mrtMeas);
    EXPECT_EQ(s.Stack()[3], mrtNone);
    // Measure is taken from index 2 and put in front, and the other two move back by one. Index 3
    // staying mrtNone shows that no second entry was made.
    s.PutPageToTop("Measure");
    EXPECT_EQ(s.Stack()[0], mrtMeas);
    EXPECT_EQ(s.Stack()[1], mrtHist);
    EXPECT_EQ(s.Stack()[2], mrtMarker);
    EXPECT_EQ(s.Stack()[3], mrtNone);
    s.DeletePage("Histogram");
    EXPECT_EQ(s.Stack()[1], mrtMarker);
    s.PutPageToTop("Something else");
    EXPECT_EQ(s.Stack()[0], mrtMeas) << "an unknown caption changes nothing";
    // Annotations belong to the front page alone; Marker at index 1 shows none.
    EXPECT_TRUE(s.IsTheAnnotVisibleOnTheScreen(mrtMeas));
    EXPECT_FALSE(s.IsTheAnnotVisibleOnTheScreen(mrtMarker));
}

TEST(PagesStackTest, MarkersOfAPageBelowStayVisibleUnlessAPageAboveUsesTheSameScreen) {
    TPagesStack s;
    // Captured by reference below, so changing it later moves the histogram's markers without
    // touching the stack.
    int histScreen = 1;
    s.KindHasMarkers = [](TOfMeasResultPage k, bool) { return k == mrtHist || k == mrtMeas; };
    s.KindMarkerScreen = [&](TOfMeasResultPage k, bool) { return k == mrtHist ? histScreen : 1; };
    s.PutPageToTop("Measure");
    s.PutPageToTop("Histogram");
    EXPECT_TRUE(s.IsTheMarkerVisibleOnTheScreen(mrtHist, true));
    // Histogram lies above and uses screen 1 too, so it hides Measure's markers. Once it uses
    // screen 2, both sets can be seen.
    EXPECT_FALSE(s.IsTheMarkerVisibleOnTheScreen(mrtMeas, true));
    histScreen = 2;
    EXPECT_TRUE(s.IsTheMarkerVisibleOnTheScreen(mrtMeas, true));
    EXPECT_FALSE(s.IsTheMarkerVisibleOnTheScreen(mrtEye, true)) << "a kind without markers shows none";
}

TEST(GradientDisplayTest, TheCountRowGivesEachZoneItsBand) {
    // Each number is the upper end of a zone, and the lower end is the previous number plus 1: 5
    // after 2 gives "3 - 5". A zone holding a single count shows just that number, as 1 and 2 do.
    const auto t = TGradientDisplay::CountTexts({1, 2, 5, 10, 40});
    EXPECT_EQ(t[0], "         1");
    EXPECT_EQ(t[1], "         2");
    EXPECT_EQ(t[2], "   3 - 5");
    EXPECT_EQ(t[3], "   6 - 10");
    EXPECT_EQ(t[4], "   11 - 40");
    // Zero marks an empty zone, shown as a dash. It also serves as the previous end for the next
    // zone, so 4 starts at 0 + 1.
    const auto z = TGradientDisplay::CountTexts({3, 0, 4, 0, 0});
    EXPECT_EQ(z[0], "   1 - 3");
    EXPECT_EQ(z[1], "          \xE2\x80\x94");
    EXPECT_EQ(z[2], "   1 - 4") << "after an empty zone the next starts again at 1";
}

}  // namespace
}  // namespace zs
