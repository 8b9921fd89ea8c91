#pragma once
// The styled-control base: the colours taken from the setting, the caption label's place and colour,
// the icon strip with its order table, and the mouse path that turns presses and releases into
// button-pressed and button-released calls each control kind answers.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/controls/ApplSwitcher.h"
#include "framework/controls/ThemaLayout.h"

namespace zs {

enum TMouseButtonA : uint8_t { mbLeftA, mbRightA, mbMiddleA };

// The keys and buttons held at a mouse event; all false for a press made by code.
struct TShiftStateA {
    bool Shift = false, Ctrl = false, Alt = false;
    bool Left = false, Right = false, Middle = false;
    bool Empty() const { return !(Shift || Ctrl || Alt || Left || Right || Middle); }
};

// Which icon each of the 64 button indexes shows, -1 for none.
using TOrderOfButtons = std::array<int8_t, 64>;

// Parses an icon order text ("0:3, 2:" ...) over a table filled with entry i = i. False, with the entries
// parsed before the bad item kept, when an item does not parse.
bool ParseIconsOrders(const std::string& text, TOrderOfButtons& table);

// The buttons drawn without icon background: numbers and ranges ("1, 4-6"), scanned from the left.
class TIconsWithoutBackground {
public:
    // False when an item does not parse; the items before it are kept and a scan that reaches the bad
    // item answers "no background".
    bool Parse(const std::string& text);
    bool HasIconBackground(int i) const;

private:
    struct TItem {
        int Lo, Hi;
    };
    std::vector<TItem> FItems;
    bool FBroken = false;
};

class TAppleStyleControlAbstract : public TAppl_Switcher {
public:
    static constexpr uint32_t kDefaultMainColor = 0xA0A0A0;
    static constexpr uint32_t kDefaultBGColor = 0x606060;
    static constexpr uint32_t kLabelColorEnabled = 0x603000;
    static constexpr uint32_t kLabelColorDisabled = 0x949494;

    // `editLabelEnabled`: the kind owns a caption label (grids, value editors, drop-down lists, labels).
    TAppleStyleControlAbstract(TSettingsEnv& env, IControlHost& host, bool editLabelEnabled);

    std::string KindName() const override { return "TAppleStyleControlAbstract"; }

    // The index of the control's button under the point, or -1.
    virtual int ButtonIndexAt(int X, int Y) = 0;
    // Button Index was pressed (by mouse or key).
    virtual void PressButton(int Index, int X, int Y) = 0;
    // The pressed button was released.
    virtual void ReleaseButton(int Index) {}

    void UpdateColorsFromHandler() override;
    // The colours follow the setting on every update, before the base's disabled and invisible state.
    void UpdateFromHandler() override;
    void SetLabelInvisible(bool Value) override;

    void MouseDown(TMouseButtonA Button, TShiftStateA Shift, int X, int Y);
    void MouseUp(TMouseButtonA Button, TShiftStateA Shift, int X, int Y);
    void MouseLeave();

    int ActiveBtn() const { return FActiveBtn; }
    bool MouseDowned() const { return FMouseDowned; }
    bool RightPressed() const { return FRightPressed; }
    bool RightButtonEnabled() const { return FRightButtonEnabled; }
    void SetRightButtonEnabled(bool v) { FRightButtonEnabled = v; }

    uint32_t MainColor() const { return FMainColor; }
    uint32_t BGColor() const { return FBG_Color; }

    // Caption label.
    bool EditLabelEnabled() const { return FEditLabelEnabled; }
    int LabelSpacingX() const { return FLabelSpacingX; }
    int LabelSpacingY() const { return FLabelSpacingY; }
    void SetLabelSpacingX(int v);
    void SetLabelSpacingY(int v);
    // Top-left corner of the label for a control whose top-left corner is (left, top).
    int LabelLeft(int controlLeft) const { return controlLeft + FLabelSpacingX; }
    int LabelTop(int controlTop) const { return controlTop - 15 - FLabelSpacingY; }
    uint32_t LabelFontColor() const { return Enabled() ? kLabelColorEnabled : kLabelColorDisabled; }

    // Icon strip.
    const std::string& Icons_Res() const { return FIcons_Res; }
    int Icons_Width() const { return FIcons_Width; }
    int Icons_BG_Ind() const { return FIcons_BG_Ind; }
    const std::string& Icons_Orders() const { return FIcons_Orders; }
    const std::string& Icons_WO_BG() const { return FIcons_WO_BG; }
    void SetIcons_Res(const std::string& v);
    void SetIcons_Width(int v);
    void SetIcons_BG_Ind(int v);
    void SetIcons_Orders(const std::string& v);
    void SetIcons_WO_BG(const std::string& v);
    // Width of the loaded strip, 0 while none is loaded.
    int IconStripWidth() const { return FIconStripWidth; }
    bool HasIconStrip() const { return FIconStripWidth > 0; }
    // The icon's rectangle in the strip, empty for no icon. Without a strip (the picture does not exist)
    // every icon is empty, so the face is painted without it.
    TRectA GetIconRect(int Index, bool Raw = false) const;
    TRectA GetBackgroundIconRect() const { return GetIconRect(FIcons_BG_Ind, true); }
    bool HasIconBackground(int Index) const;
    const std::optional<TOrderOfButtons>& POrderOfButtons() const { return FPOrderOfButtons; }

protected:
    int FActiveBtn = -1;

private:
    bool FMouseDowned = false;
    bool FCtrlAltRight = false;
    bool FRightButtonEnabled = false;
    bool FRightPressed = false;
    bool FEditLabelEnabled;
    int FLabelSpacingX = 3;
    int FLabelSpacingY = 0;
    uint32_t FMainColor = kDefaultMainColor;
    uint32_t FBG_Color = kDefaultBGColor;

    std::string FIcons_Res;
    int FIcons_Width = 24;
    int FIcons_BG_Ind = -1;
    std::string FIcons_Orders;
    std::string FIcons_WO_BG;
    int FIconStripWidth = 0;
    int FIconStripHeight = 0;
    std::optional<TOrderOfButtons> FPOrderOfButtons;
    TIconsWithoutBackground FWithoutBackground;
};

}  // namespace zs
