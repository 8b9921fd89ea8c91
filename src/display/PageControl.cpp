/*
 * Keeps a list of owned pages with at most one active, picks the control's height from the size
 * mode, and turns mouse positions into slots of the tab row. Slots index one table of rectangles:
 * pages count up from 0, right buttons count down from 20. Layout fills that table and Render runs
 * Layout, so the hit tests work on the rectangles of the last paint. Changes to pages, size or
 * hover raise a revision counter, which Render compares with the revision it last drew. Height
 * changes go out through OnHeightChange, and pages call back through their hook when automatic
 * height may need recounting.
 */
#include "display/PageControl.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "common/Assert.h"
#include "display/ColorModel.h"

namespace zs {

TMyPageControl::TMyPageControl() = default;
TMyPageControl::~TMyPageControl() = default;

// An existing page is returned as it stands. A new page is not made active here; the caller does
// that with SetActivePage or SetPageIndex. The control keeps ownership, so the returned pointer is
// valid until the page is deleted.
TBottomPage* TMyPageControl::OpenPage(const std::string& caption) {
    if (TBottomPage* p = GetPage(caption)) return p;
    std::string name = "Page_" + caption;
    std::replace(name.begin(), name.end(), ' ', '_');
    auto page = std::make_unique<TBottomPage>(name, caption);
    page->ColorOfColorBits = ColorOfColorBits;
    page->ShowMessage = ShowMessage;
    page->PageControlHook = [this] { CalcAndSetHeight_for_AutoMode(); };
    // The top 21 pixels hold the 18 pixel tabs and 7 stay free below, hence 28. The height is
    // clamped because the control can be 0 or 24 high.
    page->SetBounds(6, 21, FWidth - 12, std::max(FHeight - 28, 0));
    FPages.push_back(std::move(page));
    Touch();
    return FPages.back().get();
}

TBottomPage* TMyPageControl::GetPage(const std::string& caption) const {
    const int i = GetPageIndex(caption);
    return i < 0 ? nullptr : Page(i);
}

// The comparison is exact and the first match wins; -1 means no such page, which SetActivePage and
// DeletePage ignore silently.
int TMyPageControl::GetPageIndex(const std::string& caption) const {
    for (size_t i = 0; i < FPages.size(); ++i)
        if (FPages[i]->Caption() == caption) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> TMyPageControl::PageCaptions() const {
    std::vector<std::string> out;
    for (const auto& p : FPages) out.push_back(p->Caption());
    return out;
}

void TMyPageControl::SetActivePage(const std::string& caption) {
    const int i = GetPageIndex(caption);
    if (i >= 0) SetPageIndex(i);
}

void TMyPageControl::DeletePage(const std::string& caption) {
    const int i = GetPageIndex(caption);
    if (i >= 0) DeletePageNr(i);
}

void TMyPageControl::DeletePageNr(int index) {
    if (index < 0 || index >= PageCount()) throw std::out_of_range("page index " + std::to_string(index));
    TBottomPage* page = Page(index);
    const std::string caption = page->Caption();
    // The flag is set and the hook told while the page is still in the list, so a PageDeleted
    // handler can still find it by caption.
    page->SetCloseFromPageControl(true);
    if (PageDeleted) PageDeleted(caption);
    // Out of the list first: the page's on-destroy procedure may ask the control about its pages.
    std::unique_ptr<TBottomPage> gone = std::move(FPages[static_cast<size_t>(index)]);
    FPages.erase(FPages.begin() + index);
    // The active index must follow the shift of the list. With page 3 active, deleting page 1
    // makes it 2. Deleting the active page itself activates its left neighbour in the list, or the
    // new page 0 if the first one went.
    if (index < FPageIndex) {
        --FPageIndex;
    } else if (index == FPageIndex) {
        FPageIndex = FPages.empty() ? -1 : std::max(index - 1, 0);
        if (FPageIndex >= 0) {
            Page(FPageIndex)->SetVisible(true);
            if (PutPageToTop) PutPageToTop(Page(FPageIndex)->Caption());
        }
    }
    // Slots have shifted, so the hovered one may no longer exist. Left at 3 after the last of four
    // pages went, it would make the next MouseMove fail in UnHighlight.
    FMousedButton = -1;
    // The page is destroyed only now, when the list and the active index agree again.
    gone.reset();
    if (FPages.empty()) {
        // An empty control keeps just the tab row. 24 is less than HeightForLines can return (31
        // at least), so it is set here directly and the callback is called by hand.
        FHeight = 24;
        if (OnHeightChange) OnHeightChange(24);
    } else {
        CalcAndSetHeight_for_AutoMode();
    }
    Touch();
}

void TMyPageControl::SetPageIndex(int index) {
    if (index < -1 || index >= PageCount()) throw std::out_of_range("page index " + std::to_string(index));
    // The old page is hidden before the index changes, because ActivePage reads that index. An
    // index of -1 is allowed and leaves no page active.
    if (TBottomPage* old = ActivePage()) old->SetVisible(false);
    FPageIndex = index;
    if (TBottomPage* p = ActivePage()) {
        p->SetVisible(true);
        if (PutPageToTop) PutPageToTop(p->Caption());
    }
    Touch();
    CalcAndSetHeight_for_AutoMode();
}

void TMyPageControl::UpdatePage() {
    TBottomPage* p = ActivePage();
    if (!p) return;
    if (p->OnUpdate) p->OnUpdate(*p);
    p->UpdateAllStrings();
}

// Lines are cut to those that fit the limit; a limit of 0 means none. Without a limit, 2, 5 and 11
// lines give 63, 111 and 207. With a limit of 100, (100 - 31) / 16 = 4 lines fit, which gives 95.
int TMyPageControl::HeightForLines(int lines, int absoluteMax) {
    if (absoluteMax > 0) lines = std::min(lines, (absoluteMax - 31) / 16);
    return 16 * std::max(lines, 0) + 31;
}

void TMyPageControl::ApplySize() {
    int lines = 0;
    switch (FSizeMode) {
        case smMin: lines = 2; break;
        case smMid: lines = 5; break;
        case smMax: lines = 11; break;
        case smAuto:
            // Automatic height has nothing to count without an active page, so the current height
            // stays.
            if (!ActivePage()) return;
            lines = ActivePage()->GetLinesCount();
            break;
    }
    FActivePageStrings = lines;
    SetHeight(FMyVisible ? HeightForLines(lines, FAbsoluteMaxHeight) : 0);
}

void TMyPageControl::SetHeight(int h) {
    if (h == FHeight && h == FOldHeight) return;
    FHeight = h;
    FOldHeight = h;
    // Pages get their new bounds before the callback runs, so a handler sees them already in
    // place.
    PlacePages();
    Touch();
    if (OnHeightChange) OnHeightChange(h);
}

void TMyPageControl::PlacePages() {
    for (auto& p : FPages) p->SetBounds(6, 21, FWidth - 12, std::max(FHeight - 28, 0));
}

void TMyPageControl::SetWidth(int w) {
    if (w == FWidth) return;
    FWidth = std::max(w, 0);
    PlacePages();
    Touch();
}

void TMyPageControl::SetSizeMode(TSizeMode m) {
    FSizeMode = m;
    FAutoHeight = m == smAuto;
    Touch();
    ApplySize();
}

void TMyPageControl::SetMyVisible(bool v) {
    FMyVisible = v;
    Touch();
    ApplySize();
    // ApplySize normally sets 0 already and this call then does nothing. In automatic mode without
    // an active page it returns early, and the height would stay.
    if (!v) SetHeight(0);
}

void TMyPageControl::SetAbsoluteMaxHeight(int v) {
    if (v == FAbsoluteMaxHeight) return;
    FAbsoluteMaxHeight = v;
    // Lifting the limit with 0 does not resize at once; the next ApplySize takes it into account.
    if (v != 0) ApplySize();
}

void TMyPageControl::CalcAndSetHeight_for_AutoMode() {
    if (FSizeMode == smAuto && ActivePage()) ApplySize();
}

int TMyPageControl::TextWidth(const std::string& s, bool bold, int pixelHeight, int pointSize) const {
    if (!Text) return 6 * static_cast<int>(s.size());
    TTextFont f{.Family = "Arial", .PixelHeight = pixelHeight, .PointSize = pointSize};
    f.Bold = bold;
    return Text->Measure(f, s).Width;
}

void TMyPageControl::Layout() {
    // The size mode is set here and not in the constructor, so OnHeightChange can be called from
    // within the first Layout.
    if (!FNotFirstTime) {
        FNotFirstTime = true;
        SetSizeMode(smMid);
    }
    FBoundOfBtns.fill(TPixelRect{});
    int x = 10;
    // The page opened last is leftmost.
    for (int i = PageCount() - 1; i >= 0 && i < kSlotCount; --i) {
        const int w = TextWidth(Page(i)->Caption(), true, 11, 0) + 10;
        // With 6 pixels a character a lone "Scales" tab gets 36 + 10 = 46 pixels, columns 10 to
        // 56, and a tab to its right would begin at 58.
        FBoundOfBtns[static_cast<size_t>(i)] = {x, 0, x + w, 18};
        x += w + 2;
    }
    // Buttons are placed from the right edge inwards, so the first is rightmost. At width 807 and
    // button width 30, "Min" is slot 20 at 767 to 797 and "Mid" is slot 19 at 735 to 765.
    int r = FWidth - 10;
    for (size_t j = 0; j < RightBtns.size(); ++j) {
        const int w = RightBtnsWidth > 0 ? RightBtnsWidth : TextWidth(RightBtns[j], false, 0, 8) + 6;
        FBoundOfBtns[static_cast<size_t>(kSlotCount - 1) - j] = {r - w, 0, r, 18};
        r -= w + 2;
    }
}

int TMyPageControl::SlotAt(int x, int y) const {
    if (y < 1 || y > 17) return -1;
    // The hovered slot is asked first, so it keeps the mouse where tabs and buttons overlap in a
    // narrow control.
    if (FMousedButton >= 0 && FBoundOfBtns[static_cast<size_t>(FMousedButton)].Contains(x, y)) return FMousedButton;
    for (int i = 0; i < PageCount() && i < kSlotCount; ++i)
        if (FBoundOfBtns[static_cast<size_t>(i)].Contains(x, y)) return i;
    for (size_t j = 0; j < RightBtns.size(); ++j) {
        const int s = kSlotCount - 1 - static_cast<int>(j);
        if (FBoundOfBtns[static_cast<size_t>(s)].Contains(x, y)) return s;
    }
    return -1;
}

void TMyPageControl::UnHighlight(int slot) {
    const bool page = slot >= 0 && slot < PageCount();
    const bool button = slot >= kSlotCount - static_cast<int>(RightBtns.size()) && slot < kSlotCount;
    if (!page && !button) ZS_FAIL("Bad Number of Page");
    if (FMousedButton == slot) FMousedButton = -1;
    Touch();
}

void TMyPageControl::MouseMove(int x, int y, bool buttonDown) {
    // The highlight stays frozen while a button is held.
    if (buttonDown) return;
    const int s = SlotAt(x, y);
    if (s == FMousedButton) return;
    if (FMousedButton >= 0) UnHighlight(FMousedButton);
    FMousedButton = s;
    Touch();
}

void TMyPageControl::MouseLeave() {
    if (FMousedButton < 0) return;
    UnHighlight(FMousedButton);
}

void TMyPageControl::LeftClick(int x, int y) {
    // Hover is brought up to date first, so a click works without a preceding move.
    MouseMove(x, y, false);
    const int s = FMousedButton;
    if (s < 0) return;
    if (s > 14) {
        // Slots 20 to 17 become 0 to 3, which must match the order of TSizeMode: smMin, smMid,
        // smMax, smAuto.
        const int j = kSlotCount - 1 - s;
        if (j >= 0 && j < 4) SetSizeMode(static_cast<TSizeMode>(j));
    } else if (s < PageCount()) {
        SetPageIndex(s);
    }
}

std::vector<TPageMenuItem> TMyPageControl::RightClick(int x, int y) {
    MouseMove(x, y, false);
    const int s = FMousedButton;
    if (s < 0 || s >= PageCount()) return {};
    // The slot is remembered because the mouse leaves the tab while the menu is open.
    FMenuButton = s;
    TPageMenuItem close{.Caption = "Close", .Name = "Close"};
    close.Enabled = Page(s)->Caption() != ScalesCaption;
    return {close, {.Caption = "Invisible All", .Name = "InvisibleAll"}, {.Caption = "Cancel", .Name = "Cancel"}};
}

void TMyPageControl::MenuItemChosen(const std::string& name) {
    // The remembered slot is used up by one choice, whatever it was. It is checked again below,
    // since pages may have gone in the meantime.
    const int s = std::exchange(FMenuButton, -1);
    if (name == "Close" && s >= 0 && s < PageCount() && Page(s)->Caption() != ScalesCaption)
        DeletePageNr(s);
    else if (name == "InvisibleAll")
        SetMyVisible(false);
}

bool TMyPageControl::Render(uint32_t background, uint32_t buttonFace) {
    if (FRenderedRevision == FRevision && FRenderedBackground == background && FBitmap.Width() == FWidth &&
        FBitmap.Height() == std::max(FHeight, 1))
        return false;
    // The revision is noted before Layout. The first Layout raises it again through SetSizeMode,
    // so the following Render draws once more. Layout must also precede Resize, because it can
    // change the height.
    FRenderedRevision = FRevision;
    FRenderedBackground = background;
    Layout();
    FBitmap.Resize(std::max(FWidth, 1), std::max(FHeight, 1));
    FBitmap.Fill(background);
    // The frame and the captions of the buttons keep their face colour while it reads on the screen's.
    const uint32_t face = ReadableTextColour(buttonFace, background);
    FBitmap.RoundRectFrame({2, 10, FWidth - 2, FHeight - 2}, 5, face);
    auto slot = [&](int s, const std::string& caption, bool active, bool bold, int pixel, int point) {
        const TPixelRect r = FBoundOfBtns[static_cast<size_t>(s)];
        // Slots that Layout gave no rectangle are empty and are skipped.
        if (r.Width() <= 0) return;
        const uint32_t fill = active ? kActiveColor : s == FMousedButton ? kMousedColor : background;
        FBitmap.FillRoundRect(r, 5, fill);
        FBitmap.RoundRectFrame(r, 5, face);
        TTextFont f{.Family = "Arial", .PixelHeight = pixel, .PointSize = point};
        f.Bold = bold || active;
        FBitmap.DrawText(Text, f, caption, r,
                         ReadableTextColour(active ? 0xFFFFFFu : buttonFace, fill,
                                            f.Bold ? kReadableContrast : kReadableSmallTextContrast),
                         taCenter);
    };
    for (int i = 0; i < PageCount() && i < kSlotCount; ++i) slot(i, Page(i)->Caption(), i == FPageIndex, true, 11, 0);
    for (size_t j = 0; j < RightBtns.size(); ++j)
        slot(kSlotCount - 1 - static_cast<int>(j), RightBtns[j], static_cast<int>(j) == FSizeMode, false, 0, 8);
    return true;
}

}  // namespace zs
