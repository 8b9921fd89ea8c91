/*
 * Computes window geometry as pure functions of sizes and flags, with no state kept between calls.
 * ComputeMainLayout takes the side menus off the width, stacks the strips upwards from the bottom
 * edge, and gives the scope screen what remains under the top text. The other functions fit button
 * rows and controls into a given width.
 */
#include "core/MainLayout.h"

#include <algorithm>

namespace zs {

TMainLayout ComputeMainLayout(const TMainLayoutInput& in) {
    using M = TMainLayout;
    TMainLayout o;
    const int W = std::max(0, in.ClientWidth), H = std::max(0, in.ClientHeight);
    o.LeftSideMenu = {0, 0, M::kSideMenuWidth, H, in.LeftUsed};
    o.RightSideMenu = {W - M::kSideMenuWidth, 0, M::kSideMenuWidth, H, in.RightUsed};
    // With a width of 1280 and both menus used, L = 230, R = 1050 and C = 820.
    o.L = in.LeftUsed ? M::kSideMenuWidth : 0;
    o.R = in.RightUsed ? W - M::kSideMenuWidth : W;
    o.C = std::max(0, o.R - o.L);
    const TStripBevels sides{in.LeftUsed, false, in.RightUsed, false};

    o.SystemStrip = {o.L, 0, o.C, M::kSystemStripHeight};
    o.SystemStripBevels = sides;
    o.SystemStripBevels.Bottom = true;

    o.ScrollStrip = {o.L, H - M::kScrollStripHeight, o.C, M::kScrollStripHeight};
    o.ScrollStripBevels = sides;
    // Only the uppermost shown strip of the bottom stack draws a top bevel: Permanent if shown,
    // else the toolbar, else this one.
    o.ScrollStripBevels.Top = !in.Toolbar && !in.Permanent;
    // y is the upper edge of the stack so far. A hidden strip still gets a rectangle but does not
    // move y.
    int y = o.ScrollStrip.Top;

    o.Toolbar = {o.L, y - M::kToolbarHeight, o.C, M::kToolbarHeight, in.Toolbar};
    o.ToolbarBevels = sides;
    o.ToolbarBevels.Top = !in.Permanent;
    if (in.Toolbar) y = o.Toolbar.Top;

    o.Permanent = {o.L, y - M::kPermanentHeight, o.C, M::kPermanentHeight, in.Permanent};
    o.PermanentBevels = sides;
    o.PermanentBevels.Top = true;
    if (in.Permanent) y = o.Permanent.Top;

    o.TopText = {o.L, M::kSystemStripHeight, o.C, M::kTopTextHeight};
    const int T = o.TopText.Bottom();

    int G = y - T;
    const int keep = 2 * std::max(1, in.SignalScreens) + 80;
    // The pages get at most half the gap and must leave `keep` pixels for the screen. With G = 515
    // and one screen, keep = 82 and the limit is min(257, 433) = 257.
    o.ResultPageMaxHeight = std::max(0, std::min(G * 5 / 10, G - keep));
    const int h = std::min(in.ResultPageHeight, o.ResultPageMaxHeight);
    o.ResultPageBevels = {false, false, in.RightUsed, true};
    if (h < 1) {
        o.ResultPages = {o.L, y, o.C, 0, false};
    } else {
        o.ResultPages = {o.L, y - h, o.C, h, true};
        G = o.ResultPages.Top - T;
        o.LogoVisible = o.C >= M::kLogoMinWidth;
    }
    o.Screen = {o.L, T, o.C, std::max(0, G)};
    return o;
}

std::vector<int> FitButtonRow(const std::vector<int>& nominal, const std::vector<int>& least, int available) {
    std::vector<int> w = nominal;
    long total = 0, spare = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        total += w[i];
        spare += std::max(0, w[i] - least.at(i));
    }
    if (total <= available || spare == 0) return w;
    // The share of its spare width each button keeps; the pixels lost to truncation go to the first ones.
    const long keep = std::max(0L, spare - (total - available));
    // Example: nominal 100 and 60, least 50 and 40, available 120. The spare is 70 and keep is 30,
    // so the buttons keep 21 and 8, and the missing pixel makes the first 72 beside 48.
    long given = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        const long own = std::max(0, nominal[i] - least[i]);
        const long kept = own * keep / spare;
        w[i] = least[i] + static_cast<int>(kept);
        given += kept;
    }
    // One pass is enough, since truncation costs each button less than one pixel.
    for (size_t i = 0; i < w.size() && given < keep; ++i)
        if (w[i] < nominal[i]) ++w[i], ++given;
    return w;
}

TToolbarShape ToolbarShape(int count, int width, int nominalWidth, int leastWidth) {
    if (count <= 0) return {1, 1, nominalWidth};
    if (count * nominalWidth <= width) return {count, 1, nominalWidth};
    // Rounded up, so an odd count leaves one place empty in the second row. Sixteen buttons of
    // nominal 60 on 820 pixels give 8 columns of 102.
    const int columns = (count + 1) / 2;
    const int share = std::min(width / columns, 2 * nominalWidth);
    return {columns, 2, std::max(leastWidth, share)};
}

int PermanentSelectorLeft(int channels, int stripWidth, int channelsEnd, int rightPart) {
    const int nominal = channels == 4 ? 524 : 400;
    if (nominal + rightPart <= stripWidth) return nominal;
    // With two channels, stripWidth 600, rightPart 300 and channelsEnd 320, the selector moves
    // from 400 to 320.
    return std::min(nominal, std::max(channelsEnd, stripWidth - rightPart));
}

TDefaultSize DefaultWindowSize(int screenWidth, int screenHeight) {
    // A screen of 1024 x 768 gives 1024 x 728.
    return {screenWidth < 1280 ? screenWidth : 1280, screenHeight < 770 ? screenHeight - 40 : 730};
}

}  // namespace zs
