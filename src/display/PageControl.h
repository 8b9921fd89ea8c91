#pragma once
// The measurement area under the screens: a row of tabs, one per result page (the page opened last is
// leftmost), four size buttons on the right, and the active page below the tabs. This is its logic and
// its drawing into a bitmap; the main window's widget blits the bitmap and the active page's bitmap and
// forwards the mouse.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/ResultPages.h"
#include "display/TextBitmap.h"

namespace zs {

enum TSizeMode : uint8_t { smMin, smMid, smMax, smAuto };

class TMyPageControl {
public:
    static constexpr int kSlotCount = 21;  // slot i: tab of page i; slot 20 - j: right button j
    static constexpr int kActiveColor = 0xE27A49;
    static constexpr int kMousedColor = 0x5F3F00;

    TMyPageControl();
    ~TMyPageControl();
    TMyPageControl(const TMyPageControl&) = delete;
    TMyPageControl& operator=(const TMyPageControl&) = delete;

    // --- Pages ---
    // The page of that caption; a new one is added at the end, named "Page_" + the caption with blanks
    // as "_", placed at (6, 21) inside the control.
    TBottomPage* OpenPage(const std::string& caption);
    TBottomPage* GetPage(const std::string& caption) const;
    int GetPageIndex(const std::string& caption) const;
    void SetActivePage(const std::string& caption);
    void DeletePage(const std::string& caption);
    void DeletePageNr(int index);
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TBottomPage* Page(int index) const { return FPages.at(static_cast<size_t>(index)).get(); }
    TBottomPage* ActivePage() const { return FPageIndex < 0 ? nullptr : Page(FPageIndex); }
    std::vector<std::string> PageCaptions() const;
    int PageIndex() const { return FPageIndex; }
    void SetPageIndex(int index);
    // The 100 ms timer: the active page shows its stored texts.
    void UpdatePage();

    // --- Size ---
    TSizeMode SizeMode() const { return FSizeMode; }
    void SetSizeMode(TSizeMode m);
    bool MyVisible() const { return FMyVisible; }
    void SetMyVisible(bool v);
    int AbsoluteMaxHeight() const { return FAbsoluteMaxHeight; }
    void SetAbsoluteMaxHeight(int v);
    bool AutoHeight() const { return FAutoHeight; }
    void CalcAndSetHeight_for_AutoMode();
    int Height() const { return FHeight; }
    int Width() const { return FWidth; }
    // The control's width from the window; the pages follow.
    void SetWidth(int w);
    // The height the control asks for (before the window limits it): 16 x lines + 31 while visible.
    static int HeightForLines(int lines, int absoluteMax);
    std::function<void(int newHeight)> OnHeightChange;

    // --- Tabs, buttons and the mouse ---
    std::vector<std::string> RightBtns{"Min", "Mid", "Max", "Auto"};
    int RightBtnsWidth = 30;
    // Measures a text for the layout (tabs: bold 11 pixels; buttons: 8 points); without it 6 pixels a
    // character.
    ITextRasterizer* Text = nullptr;
    // Lays out the slots (every paint runs it); the first one also sets size mode Mid.
    void Layout();
    const std::array<TPixelRect, kSlotCount>& BoundOfBtns() const { return FBoundOfBtns; }
    int MousedButton() const { return FMousedButton; }
    void MouseMove(int x, int y, bool buttonDown);
    void MouseLeave();
    void LeftClick(int x, int y);
    // A right click on a tab opens its menu ("Close", "Invisible All", "Cancel"); empty elsewhere.
    std::vector<TPageMenuItem> RightClick(int x, int y);
    void MenuItemChosen(const std::string& name);
    // "Bad Number of Page" for a slot that is neither a page nor a right button.
    void UnHighlight(int slot);

    // --- Drawing ---
    // Renders the tabs, buttons and frame into the control's bitmap when they or the background changed;
    // returns whether it did. The active page renders itself.
    bool Render(uint32_t background, uint32_t buttonFace);
    const TTextBitmap& Bitmap() const { return FBitmap; }
    uint64_t Revision() const { return FRevision; }

    // --- Hooks ---
    // The page stack: a page made active goes on top; a deleted page leaves it.
    std::function<void(const std::string& caption)> PutPageToTop;
    std::function<void(const std::string& caption)> PageDeleted;
    // Given to every page made.
    std::function<uint32_t(uint64_t)> ColorOfColorBits;
    std::function<void(const std::string&)> ShowMessage;
    // The caption of the page that cannot be closed from its tab.
    std::string ScalesCaption = "Scales";

private:
    void ApplySize();
    void SetHeight(int h);
    void PlacePages();
    int TextWidth(const std::string& s, bool bold, int pixelHeight, int pointSize) const;
    int SlotAt(int x, int y) const;
    void Touch() { ++FRevision; }

    std::vector<std::unique_ptr<TBottomPage>> FPages;
    int FPageIndex = -1;
    std::array<TPixelRect, kSlotCount> FBoundOfBtns{};
    int FMousedButton = -1;
    int FMenuButton = -1;
    bool FAutoHeight = false;
    bool FNotFirstTime = false;
    int FActivePageStrings = 0;
    TSizeMode FSizeMode = smMid;
    bool FMyVisible = true;
    int FAbsoluteMaxHeight = 0;
    int FHeight = 0;
    int FOldHeight = 0;
    int FWidth = 807;
    TTextBitmap FBitmap;
    uint64_t FRevision = 1;
    uint64_t FRenderedRevision = 0;
    uint32_t FRenderedBackground = 0;
};

}  // namespace zs
