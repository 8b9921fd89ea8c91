#pragma once
// The single buttons: on/off buttons (also for signal sources), main command buttons with their drop menu,
// side-menu command buttons and passive push buttons. A press (mouse-down or Space) and a release drive each
// kind; the bound kinds hand the user's action to their setting.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/controls/AppleStyleControl.h"
#include "framework/controls/ButtonCaption.h"
#include "framework/controls/MainCommandMenu.h"

namespace zs {

class TCustomApplButton : public TAppleStyleControlAbstract {
public:
    TCustomApplButton(TSettingsEnv& env, IControlHost& host);

    // The widget's client size (default height 24).
    void SetClientSize(int width, int height) {
        FWidth = width;
        FHeight = height;
    }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    TImageState Stage() const { return FStage; }
    // The stage the face shows: the disabled stages while the control is disabled.
    TImageState GetStage() const;
    // The face's frame: the client rectangle less 2 pixels.
    TRectA FaceRect() const { return {2, 2, FWidth - 2, FHeight - 2}; }
    // The caption and the picture it names ("¦PIC:", upper-cased; empty without one).
    TButtonCaption Face() const { return SplitPictureCaption(Caption()); }
    // A colour box in place of an icon (source buttons): screen and source colour, -1 for none.
    virtual int64_t ScreenColor() const { return -1; }
    virtual int64_t SourceColor() const { return -1; }

    // Space: the first key-down presses button 0, repeats are ignored; the key-up releases.
    void SpaceDown();
    void SpaceUp();

    int ButtonIndexAt(int X, int Y) override;
    void PressButton(int Index, int X, int Y) override;
    void ReleaseButton(int Index) override;
    void SetHasFocus(bool Value) override;

protected:
    virtual void ButtonClicked(int Index) = 0;
    void Repaint() { Host().HostRepaint(); }

    int FWidth = 103;
    int FHeight = 24;
    TImageState FStage = isUp;
    bool FSpaceKeyPressed = false;
};

class TCustomApplOnOffButton : public TCustomApplButton {
public:
    using TCustomApplButton::TCustomApplButton;
    bool isON() const { return FOn; }
    // Only passive buttons take a value from the program; for bound ones this does nothing.
    void SetisON(bool Value);
    bool PassiveHandler() const { return FPassiveHandler; }
    void SetPassiveHandler(bool v) { FPassiveHandler = v; }

    void PressButton(int Index, int X, int Y) override;
    void ReleaseButton(int Index) override;
    void UpdateFromHandler() override;

protected:
    void ButtonClicked(int) override {}
    void UpdateOnOffStage();
    void SendOnOffToHandler();
    void AfterRegistration() override;

    bool FPassiveHandler = false;
    bool FOn = false;
};

class TApplOnOffButton : public TCustomApplOnOffButton {
public:
    using TCustomApplOnOffButton::TCustomApplOnOffButton;
    std::string KindName() const override { return "TApplOnOffButton"; }
};

// The on/off button of a signal source: a colour box in its face, and a source that is on stays on when
// clicked unless AllowUp is set.
class TApplSourceOnOffBtn : public TCustomApplOnOffButton {
public:
    using TCustomApplOnOffButton::TCustomApplOnOffButton;
    std::string KindName() const override { return "TApplSourceOnOffBtn"; }
    bool AllowUp() const { return FAllowUp; }
    void SetAllowUp(bool v) { FAllowUp = v; }
    int64_t ScreenColor() const override { return BGColor(); }
    int64_t SourceColor() const override { return MainColor(); }
    void PressButton(int Index, int X, int Y) override;
    void ReleaseButton(int Index) override;
    void UpdateFromHandler() override;

private:
    bool FAllowUp = false;
};

class TAppleMainCommandBtn : public TCustomApplButton {
public:
    using TCustomApplButton::TCustomApplButton;
    std::string KindName() const override { return "TAppleMainCommandBtn"; }
    // The menu lines; more than eleven items are refused (EMenuTooLong) and the button keeps its old lines.
    void SetMenuItems(const std::vector<std::string>& lines);
    const std::vector<std::string>& MenuItems() const { return FMenuItems; }
    int GetMenuItemSelect() const { return FMenuItemSelect; }
    int MenuDefaultItem() const { return FMenuDefaultItem; }
    void SetMenuDefaultItem(int n) { FMenuDefaultItem = n; }
    bool RadioMenu() const { return FRadioMenu; }
    const TMainCommandMenu& Menu() const { return FMenu; }
    // A click on the drop menu's item with this name ("Item" and the number).
    void MenuItemClick(const std::string& itemName);
    void SelectMenuItem(int n);

    void UpdateFromHandler() override;

protected:
    void AfterRegistration() override;
    void ButtonClicked(int Index) override;

private:
    std::vector<std::string> FMenuItems;
    TMainCommandMenu FMenu;
    bool FRadioMenu = false;
    int FMenuItemSelect = -1;
    int FMenuDefaultItem = -1;
    int FNActiveItems = 0;
};

class TAppleSideMenuCommandBtn : public TCustomApplButton {
public:
    using TCustomApplButton::TCustomApplButton;
    std::string KindName() const override { return "TAppleSideMenuCommandBtn"; }
    void UpdateFromHandler() override;

protected:
    void ButtonClicked(int Index) override;
};

// A push button of a dialog, bound to nothing: it reports through OnUpdateMe and closes its form with its
// modal result.
class TApplePassiveBtn : public TCustomApplButton {
public:
    TApplePassiveBtn(TSettingsEnv& env, IControlHost& host);
    std::string KindName() const override { return "TApplePassiveBtn"; }
    void SetStage(TImageState s);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int r) { FModalResult = r; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    bool Default() const { return FDefault; }
    void SetDefault(bool v) { FDefault = v; }
    // A left click inside the control: the form's modal result, then the click event.
    void Click();
    // Enter on a Default button or Escape on a Cancel button, without Shift, Ctrl or Alt, while the button can
    // take the focus: runs the click and answers true (the key is consumed).
    bool DialogKey(bool enter, bool escape, bool modifiers, bool canFocus);

    // Where the modal result goes (the form) and the ordinary click event; empty ones are skipped.
    std::function<void(int)> SetFormModalResult;
    std::function<void()> OnClick;

protected:
    void ButtonClicked(int Index) override;

private:
    int FModalResult = 0;
    bool FCancel = false;
    bool FDefault = false;
};

}  // namespace zs
