#pragma once
// Where the main window puts its parts, without Qt: the two side-menu rectangles, the system strip,
// the top-text strip, the scope screen, the result-page area, the permanent-control strip, the toolbar
// and the bottom scroll-bar strip, for a client size and the strips shown. Every rectangle is
// left, top, width, height in client pixels.
#include <vector>

namespace zs {

struct TLayoutRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;
    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    bool operator==(const TLayoutRect&) const = default;
};

struct TStripBevels {
    bool Left = false, Top = false, Right = false, Bottom = false;
    bool operator==(const TStripBevels&) const = default;
};

struct TMainLayoutInput {
    int ClientWidth = 0, ClientHeight = 0;
    bool LeftUsed = false, RightUsed = false;  // "Displ:SideMenu"
    bool Toolbar = true;                       // "Displ:Toolbar"
    bool Permanent = true;                     // "Displ:Permanent"
    int ResultPageHeight = 0;                  // what the result-page area asks for (0: hidden)
    int SignalScreens = 1;                     // screens the scope screen shows
};

struct TMainLayout {
    static constexpr int kSideMenuWidth = 230;
    static constexpr int kSystemStripHeight = 28;
    static constexpr int kTopTextHeight = 40;
    static constexpr int kScrollStripHeight = 8;
    static constexpr int kToolbarHeight = 44;
    static constexpr int kPermanentHeight = 95;
    static constexpr int kResultPageWidth = 807;  // the pages inside the result-page area
    static constexpr int kLogoMinWidth = 883;

    TLayoutRect LeftSideMenu, RightSideMenu;
    int L = 0, R = 0, C = 0;  // the centre part's left and right edge and width
    TLayoutRect SystemStrip, TopText, ScrollStrip, Toolbar, Permanent, ResultPages, Screen;
    TStripBevels SystemStripBevels, ScrollStripBevels, ToolbarBevels, PermanentBevels, ResultPageBevels;
    int ResultPageMaxHeight = 0;
    bool LogoVisible = false;
};

TMainLayout ComputeMainLayout(const TMainLayoutInput& in);

// The strips on a centre part narrower than they were laid out for. Each keeps its Part's layout while that
// fits; below it the strip shrinks, and what still does not fit scrolls sideways (the window's strips are
// scroll panels), so that every control stays reachable on a small screen.

// A row of buttons: their nominal widths while they fit `available`, else each gives up part of what it has
// beyond its least width (the same share for all), down to the least widths, which may still be too wide.
std::vector<int> FitButtonRow(const std::vector<int>& nominal, const std::vector<int>& least, int available);

// The side-menu buttons of the toolbar: one row of `count` buttons `nominalWidth` wide while they fit, else
// two rows (numbered along the rows) sharing the width, each button at least `leastWidth` wide and at most
// twice the nominal width.
struct TToolbarShape {
    int Columns = 1, Rows = 1, ButtonWidth = 0;
    int Width() const { return Columns * ButtonWidth; }
    bool operator==(const TToolbarShape&) const = default;
};
TToolbarShape ToolbarShape(int count, int width, int nominalWidth, int leastWidth);

// The left edge of the permanent strip's position/delay selector: 524 with four channels, else 400; on a strip
// too narrow for the controls right of it (`rightPart` pixels from the selector's left edge), as close to
// the last channel's controls as they allow (`channelsEnd`).
int PermanentSelectorLeft(int channels, int stripWidth, int channelsEnd, int rightPart);

// The window's default size on a screen of the given size.
struct TDefaultSize {
    int Width, Height;
};
TDefaultSize DefaultWindowSize(int screenWidth, int screenHeight);

}  // namespace zs
