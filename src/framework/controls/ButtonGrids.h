#pragma once
// Grids of buttons in rows and columns: one-of-n (radio) grids, many-of-n (check) grids, grids of command
// buttons and passive grids of momentary buttons. The geometry is GridLayout's; here are the states, the
// order the faces are painted in, the keyboard and what a press does per kind.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/controls/AppleStyleControl.h"
#include "framework/controls/ButtonCaption.h"
#include "framework/controls/GridLayout.h"

namespace zs {

// Everything one grid face is painted from.
struct TGridFace {
    int Index = -1;
    TImageState Stage = isDisabled;
    TRectA Frame;
    TThemaSides Sides;
    TButtonCaption Caption;
    // An icon from the item's own description ("###"), drawn from its resource.
    bool ItemIcon = false;
    TIconDescription Icon;
    // Otherwise an icon from the control's strip, when one is loaded.
    bool StripIcon = false;
    TRectA StripZone;
    bool StripIconBg = false;
    TRectA StripBgZone;
};

class TApplButtonsGrid : public TAppleStyleControlAbstract {
public:
    TApplButtonsGrid(TSettingsEnv& env, IControlHost& host);

    // One face in paint order; the focus ring comes last as a face of stage isFocus.
    struct TFace {
        int Index;
        TImageState Stage;
        bool operator==(const TFace&) const = default;
    };

    void SetClientSize(int width, int height) {
        FWidth = width;
        FHeight = height;
    }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    void SetItems(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return FItems; }
    int GetButtonsCount() const { return static_cast<int>(FItems.size()); }
    void SetColumns(int columns);
    int Columns() const { return FColumns; }
    void SetByString(bool v);
    bool ByString() const { return FByString; }
    // Row height (above 2, else 19); the control's height (Height()) follows, for the widget to apply.
    void SetRowsHeight(int Value);
    int RowsHeight() const { return FHRows; }
    virtual void SetDisabledBtns(uint64_t mask);
    uint64_t DisabledBtns() const { return FDisabledBtns; }
    void SetIgnoreOffHandler(bool v) { FIgnoreOffHandler = v; }
    bool IgnoreOffHandler() const { return FIgnoreOffHandler; }
    int FocusedButton() const { return FFocusedButton; }
    void SetFocusedButton(int i) { FFocusedButton = i; }
    int PressedButton() const { return FMousePressedAtTheButton; }
    bool LastChangeByKbd() const { return FLastChangeByKbd; }

    TGridLayout Layout() const;
    virtual TImageState ButtonState(int i) const = 0;
    virtual bool IsButtonSelectable(int i) const { return !(FDisabledBtns & ButtonBit(i)); }
    bool IsButtonDisabled(int i) const { return (FDisabledBtns & ButtonBit(i)) || !Enabled(); }

    // The faces to paint, in order, so that selected and pressed faces lie over their neighbours.
    std::vector<TFace> PaintOrder() const;
    // One face: rectangle, inner sides, caption, picture and icon; unbound grids paint disabled unless they
    // ignore it.
    TGridFace FaceOf(int i, TImageState stage) const;
    // Without items: one face over the client area less 2 pixels.
    TGridFace EmptyFace() const;

    // Keys. Every Space key-down presses the focused button again; the key-up releases it.
    void SpaceDown();
    void SpaceUp();
    void MoveFocusUp();
    void MoveFocusDown();
    void MoveFocusLeft();
    void MoveFocusRight();
    // The grid took the focus: an unselectable focused button hands the ring to the first selectable one.
    void SetHasFocus(bool Value) override;

    // The icon layout of each item, one "%s,%d,..." line per item, kept while StoreIconsInfo is set.
    void SetStoreIconsInfo(bool v);
    bool StoreIconsInfo() const { return FStoreIconsInfo; }
    const std::vector<std::string>& IconsInfo() const { return FIconsInfo; }
    int ButtonIndexAt(int X, int Y) override;

protected:
    void IconsChanged() override;
    void FillIconsInfo();
    void Repaint() { Host().HostRepaint(); }
    void MoveFocusTo(int i);

    int FWidth = 103;
    int FHeight = 65;
    int FColumns = 1;
    bool FByString = false;
    int FHRows = 19;
    int FKeyDownedButton = -1;
    bool FLastChangeByKbd = false;
    bool FStoreIconsInfo = false;
    std::vector<std::string> FIconsInfo;
    bool FIgnoreOffHandler = false;
    uint64_t FDisabledBtns = 0;
    int FFocusedButton = 0;
    int FMousePressedAtTheButton = -1;
    std::vector<std::string> FItems;
    std::vector<TGridItemCaption> FParsedItems;
};

class TApplActiveBtnsGrid : public TApplButtonsGrid {
public:
    using TApplButtonsGrid::TApplButtonsGrid;
    bool HandlerMayBeAbsent() const { return FHandlerMayBeAbsent; }
    void SetHandlerMayBeAbsent(bool v) { FHandlerMayBeAbsent = v; }

protected:
    void AfterRegistration() override;
    // A press on a grid without its setting: a binding fault unless the grid may be unbound.
    void ReportUnbound();
    bool FHandlerMayBeAbsent = false;
};

class TApplRadioBtnsGrid : public TApplActiveBtnsGrid {
public:
    using TApplActiveBtnsGrid::TApplActiveBtnsGrid;
    std::string KindName() const override { return "TApplRadioBtnsGrid"; }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int v);
    // Stores the choice without telling the setting.
    void SetInitialItemIndex(int v);

    TImageState ButtonState(int i) const override;
    bool IsButtonSelectable(int i) const override;
    void PressButton(int Index, int X, int Y) override;
    void ReleaseButton(int Index) override;
    void UpdateFromHandler() override;

protected:
    void AfterRegistration() override;

private:
    void MoveFocusOffSelected(int v);
    bool IsEnabledButton(int i) const { return i >= 0 && i < GetButtonsCount() && !(FDisabledBtns & ButtonBit(i)); }
    int FItemIndex = 0;
};

class TApplCheckBtnsGrid : public TApplActiveBtnsGrid {
public:
    using TApplActiveBtnsGrid::TApplActiveBtnsGrid;
    std::string KindName() const override { return "TApplCheckBtnsGrid"; }
    uint64_t DownedBtns() const { return FDownedBtns; }
    void SetDownedBtns(uint64_t mask);

    TImageState ButtonState(int i) const override;
    void PressButton(int Index, int X, int Y) override;
    void ReleaseButton(int Index) override;
    void UpdateFromHandler() override;

protected:
    void AfterRegistration() override;

private:
    uint64_t FDownedBtns = 0;
};

class TApplCommandBtnsGrid : public TApplActiveBtnsGrid {
public:
    using TApplActiveBtnsGrid::TApplActiveBtnsGrid;
    std::string KindName() const override { return "TApplCommandBtnsGrid"; }
    int ItemIndex() const { return FItemIndex; }
    TImageState ButtonState(int i) const override;
    void PressButton(int Index, int X, int Y) override;
    void ReleaseButton(int Index) override;
    void UpdateFromHandler() override;

protected:
    void AfterRegistration() override;

private:
    int FItemIndex = -1;
};

class TApplPassiveBtnsGrid : public TApplButtonsGrid {
public:
    TApplPassiveBtnsGrid(TSettingsEnv& env, IControlHost& host);
    std::string KindName() const override { return "TApplPassiveBtnsGrid"; }
    int ItemIndex() const { return FItemIndex; }
    TImageState ButtonState(int i) const override;
    void PressButton(int Index, int X, int Y) override;
    void ReleaseButton(int Index) override;

private:
    int FItemIndex = -1;
};

}  // namespace zs
