#pragma once
// The bound-control base: a control holds no value of its own. It carries a mnemonic, forms its full
// command path from the group mnemonics of the panels around it, finds the handler filed under that path
// and registers with it; from then on the handler calls the control whenever the setting's value, its
// disabled or invisible state or its colours change.
//
// This is the logic of the control, free of any widget library. What the widget (or a test's fake)
// provides is the small host interface below: the chain of containers the control sits in, its names,
// and how to show, enable and repaint it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zs {

class TAppleHandler;
struct TSettingsEnv;
class TAppl_Switcher;

// What a container contributes to the full mnemonic of the controls inside it.
enum TMnemonicNodeKind : uint8_t {
    mnkOther,                  // a form or any other container: ends the chain
    mnkPanel,                  // a plain panel: contributes nothing, the chain goes on outwards
    mnkMnemonicPanel,          // contributes its group, the chain goes on outwards
    mnkMenuPanel,              // contributes its group and ends the chain
    mnkHorizontalScrollPanel,  // contributes nothing and ends the chain
};

// One container around a control, nearest first.
struct TMnemonicStep {
    TMnemonicNodeKind Kind = mnkOther;
    std::string Group;  // the group mnemonic of a mnemonic or menu panel
    std::string Name;   // the container's component name
};

// The group prefix of a control named `controlName` inside `ancestors` (its parent first). A control
// directly on a form gets "N/U:", unless its name (or that of a panel on the way) holds "FloatComp".
std::string GetGroupMnemonicPrefix(const std::string& controlName, const std::vector<TMnemonicStep>& ancestors,
                                   bool Inherited = false);

// The size of a loaded icon strip; a width of 0 or less: there is no such picture.
struct TIconStripSize {
    int Width = -1;
    int Height = 0;
};

// What binding needs of the control's widget.
class IControlHost {
public:
    virtual ~IControlHost() = default;
    // The containers around the control, parent first, up to and including the form.
    virtual std::vector<TMnemonicStep> HostAncestors() const = 0;
    virtual std::string HostName() const = 0;       // component name
    virtual std::string HostOwnerName() const = 0;  // the form the control sits on
    virtual void HostSetEnabled(bool enabled) = 0;
    virtual void HostSetVisible(bool visible) = 0;
    virtual void HostSetLabelVisible(bool visible) = 0;
    virtual void HostRepaint() = 0;
    // The styled controls' needs; a fake host may leave them as they are.
    virtual void HostTakeFocus() {}
    virtual void HostCopyImageToClipboard() {}
    virtual void HostPlaceLabel() {}
    // Loads the named icon strip into the widget.
    virtual TIconStripSize HostLoadIconStrip(const std::string& name) { return {}; }
};

class TAppl_Switcher {
public:
    using TOnUpdateMe = std::function<void(TAppl_Switcher&)>;
    static constexpr const char* kNoneHandler = "None Handler";

    TAppl_Switcher(TSettingsEnv& env, IControlHost& host);
    virtual ~TAppl_Switcher();
    TAppl_Switcher(const TAppl_Switcher&) = delete;
    TAppl_Switcher& operator=(const TAppl_Switcher&) = delete;

    // The kind's class name, for fault texts.
    virtual std::string KindName() const { return "TAppl_Switcher"; }

    // Virtual slots, in the order the kinds override them.
    virtual void UpdateColorsFromHandler() = 0;
    virtual void SetMnemonics(const std::string& Value);
    // Right after the control was registered with a newly found handler: kinds check its kind here.
    virtual void AfterRegistration() {}
    virtual void SetLabelInvisible(bool Value);
    virtual void SetHasFocus(bool Value) { FHasFocus = Value; }
    virtual void IconsChanged() {}
    // The entry through which the handler refreshes the control; kinds read the value, then call this.
    virtual void UpdateFromHandler();

    std::string GetFullMnemonic() const;
    void ReRegisterMeIfChangeMnemonic(bool FirstTime);
    void UnRegisterMe();

    const std::string& Mnemonics() const { return FMnemonics; }
    TAppleHandler* MyHandler() const { return FMyHandler; }
    TSettingsEnv& Env() const { return FEnv; }
    IControlHost& Host() const { return FHost; }

    void SetSwitherEnabled(bool Value);
    void SetSwitherVisible(bool Value);
    bool SwitherEnabled() const { return FSwitherEnabled; }
    bool SwitherVisible() const { return FSwitherVisible; }
    // What the invariants give: the program's wish and the setting's state together.
    bool Enabled() const { return FSwitherEnabled && !FHandlerDisabled; }
    bool Visible() const { return FSwitherVisible && !FHandlerInvisible; }
    bool LabelVisible() const { return Visible() && !FLabelInvisible; }
    bool LabelInvisible() const { return FLabelInvisible; }
    bool HasFocus() const { return FHasFocus; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& c);

    bool EnableFocusByMouseClick() const { return FEnableFocusByMouseClick; }
    void SetEnableFocusByMouseClick(bool v) { FEnableFocusByMouseClick = v; }
    bool TabStop() const { return FTabStop; }
    void TabStopDisable() { FTabStop = false; }

    // True from creation until the first paint.
    bool FirstTimePaint() const { return FFirstTimePaint; }
    void Painted() { FFirstTimePaint = false; }

    void SetOnUpdateMe(TOnUpdateMe f) { FOnUpdateMe = std::move(f); }

    // Hands a fault text (kind, name and caption first) to the binding-error log.
    void ReportBindingFault(const std::string& what) const;

    // The procedure every control registers with its handler: the tag is the control.
    static void SwitcherUpdateProc(void* ASwitcherTag);

protected:
    void SetHandlerDisabled(bool v);
    void SetHandlerInvisible(bool v);

    bool FHasFocus = false;
    bool FLabelInvisible = false;
    bool FHandlerInvisible = false;
    bool FSwitherVisible = true;
    bool FHandlerDisabled = false;
    bool FSwitherEnabled = true;

private:
    void Register(TAppleHandler* h);
    void HandlerMoved(TAppleHandler* replacement);
    void ApplyEnabled();
    void ApplyVisible();

    TSettingsEnv& FEnv;
    IControlHost& FHost;
    std::string FMnemonics;
    std::string FCaption;
    TAppleHandler* FMyHandler = nullptr;
    TOnUpdateMe FOnUpdateMe;
    bool FFirstTimePaint = true;
    bool FEnableFocusByMouseClick = false;
    bool FTabStop = true;
    // What the host was last told, so it is told only of changes.
    bool FShownEnabled = true;
    bool FShownVisible = true;
    bool FShownLabelVisible = true;
};

// The group mnemonic of a mnemonic panel or a menu panel: setting a new value rebinds every control below.
class TGroupMnemonicHolder {
public:
    explicit TGroupMnemonicHolder(std::function<void()> rebindAll) : FRebindAll(std::move(rebindAll)) {}
    const std::string& Group() const { return FGroup; }
    // Stores Value; rebinds when it differs and the panel is not being designed.
    void SetGroup(const std::string& Value, bool designing = false);

private:
    std::string FGroup;
    std::function<void()> FRebindAll;
};

}  // namespace zs
