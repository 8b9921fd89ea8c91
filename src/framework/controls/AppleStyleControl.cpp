/*
 * Turns raw mouse events into the press and release of a numbered button, and keeps the colours,
 * label offsets and icon strip that styled controls draw with. MouseDown picks the button and
 * calls the derived PressButton; MouseUp or MouseLeave, whichever comes first, calls ReleaseButton
 * for the same index. The icon setters parse their text once and ask for a repaint, so GetIconRect
 * and HasIconBackground work from ready tables.
 */
#include "framework/controls/AppleStyleControl.h"

#include <cctype>
#include <charconv>

#include "framework/AppleHandler.h"

namespace zs {

namespace {

std::string StyleTrim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The whole trimmed text must be one decimal int: "4x", "+4" and a number too large for int are
// refused. After a failure v may hold the leading digits, so it must not be used.
bool ParseInt(const std::string& text, int& v) {
    const std::string t = StyleTrim(text);
    if (t.empty()) return false;
    const char* end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data(), end, v);
    return ec == std::errc() && p == end;
}

template <class F>
void ForEachItem(const std::string& text, F&& f) {
    size_t start = 0;
    // With <= the piece after a last comma is visited too: "1," gives "1" and then an empty item.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (!f(text.substr(start, comma - start))) return;
        start = comma + 1;
    }
}

}  // namespace

// Each item sets its button and all later ones, counting icons upwards, and the next item
// overwrites the tail. "0:3, 2:" first gives 3, 4, 5, 6 and so on, then blanks from button 2,
// leaving 3, 4, -1, -1.
bool ParseIconsOrders(const std::string& text, TOrderOfButtons& table) {
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<int8_t>(i);
    bool ok = true;
    ForEachItem(text, [&](const std::string& item) {
        const size_t colon = item.find(':');
        if (colon == std::string::npos) return true;  // items without a colon are skipped
        int b = 0, c = 0;
        const std::string cText = StyleTrim(item.substr(colon + 1));
        // A button or an icon outside the table is refused, never written past its end.
        if (!ParseInt(item.substr(0, colon), b) || b < 0 || b >= static_cast<int>(table.size()) ||
            (!cText.empty() && (!ParseInt(cText, c) || c < -1 || c > 127))) {
            ok = false;
            return false;
        }
        for (int i = b; i < static_cast<int>(table.size()); ++i) {
            // An icon past 127 does not fit the int8_t entry: with "0:100" button 27 gets icon 127
            // and button 28 gets -1.
            const int icon = cText.empty() || c < 0 ? -1 : c + (i - b);
            table[static_cast<size_t>(i)] = static_cast<int8_t>(icon > 127 ? -1 : icon);
        }
        return true;
    });
    return ok;
}

bool TIconsWithoutBackground::Parse(const std::string& text) {
    FItems.clear();
    FBroken = false;
    if (StyleTrim(text).empty()) return true;
    ForEachItem(text, [&](const std::string& raw) {
        const std::string item = StyleTrim(raw);
        // Searching from 1 leaves a leading minus to the number, so "-1-3" is the range -1 to 3.
        const size_t dash = item.find('-', 1);
        TItem it{};
        bool ok = dash == std::string::npos
                      ? ParseInt(item, it.Lo)
                      : ParseInt(item.substr(0, dash), it.Lo) && ParseInt(item.substr(dash + 1), it.Hi);
        if (dash == std::string::npos) it.Hi = it.Lo;
        if (!ok) {
            FBroken = true;
            return false;
        }
        FItems.push_back(it);
        return true;
    });
    return !FBroken;
}

// The first item whose upper end reaches i decides alone, so the text has to list its numbers in
// ascending order. With "1, 4-6", button 2 stops at 4-6, lies below 4 and keeps its background,
// while button 5 lies inside and loses it.
bool TIconsWithoutBackground::HasIconBackground(int i) const {
    for (const TItem& it : FItems)
        if (it.Hi >= i) return !(i >= it.Lo && i <= it.Hi);
    return !FBroken;
}

TAppleStyleControlAbstract::TAppleStyleControlAbstract(TSettingsEnv& env, IControlHost& host, bool editLabelEnabled)
    : TAppl_Switcher(env, host), FEditLabelEnabled(editLabelEnabled) {}

void TAppleStyleControlAbstract::UpdateColorsFromHandler() {
    const TAppleHandler* h = MyHandler();
    const uint32_t main = h ? h->MainColor() : kDefaultMainColor;
    const uint32_t bg = h ? h->BGColor() : kDefaultBGColor;
    if (main == FMainColor && bg == FBG_Color) return;
    FMainColor = main;
    FBG_Color = bg;
    Host().HostRepaint();
}

void TAppleStyleControlAbstract::UpdateFromHandler() {
    UpdateColorsFromHandler();
    TAppl_Switcher::UpdateFromHandler();
}

void TAppleStyleControlAbstract::SetLabelInvisible(bool Value) {
    TAppl_Switcher::SetLabelInvisible(Value);
    // This replaces any spacing set earlier; LabelTop becomes the control's top minus 8 when
    // invisible, minus 16 otherwise.
    SetLabelSpacingY(Value ? -7 : 1);
}

void TAppleStyleControlAbstract::SetLabelSpacingX(int v) {
    FLabelSpacingX = v;
    Host().HostPlaceLabel();
}

void TAppleStyleControlAbstract::SetLabelSpacingY(int v) {
    FLabelSpacingY = v;
    Host().HostPlaceLabel();
}

void TAppleStyleControlAbstract::MouseDown(TMouseButtonA Button, TShiftStateA Shift, int X, int Y) {
    if (Button == mbRightA && Shift.Ctrl && Shift.Alt) {
        // The image copy presses nothing.
        FCtrlAltRight = true;
        Host().HostCopyImageToClipboard();
        return;
    }
    if (EnableFocusByMouseClick()) Host().HostTakeFocus();
    FMouseDowned = true;
    if (Button == mbLeftA) {
        FRightPressed = false;
    } else if (Button == mbRightA && FRightButtonEnabled) {
        FRightPressed = true;
    } else {
        return;
    }
    // An empty shift state marks a press made by code, which goes to button 0 whatever the point.
    FActiveBtn = Shift.Empty() ? 0 : ButtonIndexAt(X, Y);
    if (FActiveBtn >= 0) PressButton(FActiveBtn, X, Y);
}

void TAppleStyleControlAbstract::MouseUp(TMouseButtonA, TShiftStateA, int, int) {
    if (FCtrlAltRight) {
        FCtrlAltRight = false;
        return;
    }
    if (!FMouseDowned) return;
    FMouseDowned = false;
    const int released = FActiveBtn;
    FActiveBtn = -1;
    if (released >= 0) ReleaseButton(released);
}

// Clearing FMouseDowned makes a MouseUp that still follows return early, so the button is not
// released twice.
void TAppleStyleControlAbstract::MouseLeave() {
    if (!FMouseDowned) return;
    // A press dragged off the control still completes.
    FMouseDowned = false;
    const int released = FActiveBtn;
    FActiveBtn = -1;
    if (released >= 0) ReleaseButton(released);
}

void TAppleStyleControlAbstract::SetIcons_Res(const std::string& v) {
    if (v == FIcons_Res) return;
    FIcons_Res = v;
    // The old size goes first, so an empty name or a failed load leaves the control without a
    // strip.
    FIconStripWidth = 0;
    FIconStripHeight = 0;
    if (!v.empty()) {
        const TIconStripSize size = Host().HostLoadIconStrip(v);
        if (size.Width > 0) {
            FIconStripWidth = size.Width;
            FIconStripHeight = size.Height;
        } else
            ReportBindingFault("no picture resource \"" + v + "\"; painted without icons");
    }
    IconsChanged();
    Host().HostRepaint();
}

void TAppleStyleControlAbstract::SetIcons_Width(int v) {
    // A cell narrower than a pixel would make every index map onto icon 0.
    FIcons_Width = v < 1 ? 1 : v;
    IconsChanged();
    Host().HostRepaint();
}

void TAppleStyleControlAbstract::SetIcons_BG_Ind(int v) {
    FIcons_BG_Ind = v;
    IconsChanged();
    Host().HostRepaint();
}

void TAppleStyleControlAbstract::SetIcons_Orders(const std::string& v) {
    if (v == FIcons_Orders) return;
    FIcons_Orders = v;
    if (StyleTrim(v).empty()) {
        FPOrderOfButtons.reset();
    } else {
        TOrderOfButtons t{};
        // Reported once, here, never from painting.
        if (!ParseIconsOrders(v, t)) ReportBindingFault("Error in Icons_Orders: " + v);
        // After a bad item the entries parsed before it are still used.
        FPOrderOfButtons = t;
    }
    IconsChanged();
    Host().HostRepaint();
}

void TAppleStyleControlAbstract::SetIcons_WO_BG(const std::string& v) {
    if (v == FIcons_WO_BG) return;
    FIcons_WO_BG = v;
    if (!FWithoutBackground.Parse(v)) ReportBindingFault("Error in Icons_WO_BG: " + v);
    IconsChanged();
    Host().HostRepaint();
}

TRectA TAppleStyleControlAbstract::GetIconRect(int Index, bool Raw) const {
    int i = Index;
    if (!Raw && FPOrderOfButtons) {
        if (i < 0 || i >= static_cast<int>(FPOrderOfButtons->size())) return {};
        i = (*FPOrderOfButtons)[static_cast<size_t>(i)];
    }
    if (FIconStripWidth <= 0) return {};
    // Only whole cells count: a strip 100 wide with 24-wide icons holds 100 / 24 = 4, so icon 3
    // covers 72 to 96 and icon 4 is empty.
    if (i >= 0 && FIconStripWidth / FIcons_Width < i + 1) i = -1;
    if (i < 0) return {};
    return {i * FIcons_Width, 0, (i + 1) * FIcons_Width, FIconStripHeight};
}

bool TAppleStyleControlAbstract::HasIconBackground(int Index) const {
    return FWithoutBackground.HasIconBackground(Index);
}

}  // namespace zs
