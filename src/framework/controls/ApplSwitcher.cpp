/*
 * Binds a control to the handler of the setting that its mnemonic names. Setting the mnemonic
 * builds the full path from the surrounding containers, asks the resolver for a handler and swaps
 * the registration if it differs. From then on the handler calls back through SwitcherUpdateProc
 * to refresh the control and through HandlerMoved when it is replaced or goes away. Enabled and
 * visible states combine the program's wish with the setting's, and the host hears only of
 * changes.
 */
#include "framework/controls/ApplSwitcher.h"

#include "framework/AppleHandler.h"
#include "framework/SettingsEnv.h"

namespace zs {

namespace {

bool ContainsFloatComp(const std::string& name) { return name.find("FloatComp") != std::string::npos; }

}  // namespace

std::string GetGroupMnemonicPrefix(const std::string& controlName, const std::vector<TMnemonicStep>& ancestors,
                                   bool Inherited) {
    // Iterative form of the walk outwards: each level passes the "FloatComp" exemption on to the next.
    std::string suffix;  // what the levels already walked contribute, innermost last
    bool pass = Inherited || ContainsFloatComp(controlName);
    // With parent group "B", then group "A", then a form, suffix grows from "B:" to "A:B:" and the
    // result is "N/U:A:B:". If the parent's group were ":B", the walk would stop there with "B:".
    for (const TMnemonicStep& p : ancestors) {
        if (p.Kind == mnkOther) return (pass ? std::string() : std::string("N/U:")) + suffix;
        std::string prefix;
        if (p.Kind == mnkMnemonicPanel || p.Kind == mnkMenuPanel) prefix = p.Group;
        if (!prefix.empty()) {
            // The group "*" is joined without a colon.
            if (prefix != "*") prefix += ':';
            // An absolute group ends the chain.
            if (prefix[0] == ':') return prefix.substr(1) + suffix;
        }
        suffix = prefix + suffix;
        if (p.Kind == mnkMenuPanel || p.Kind == mnkHorizontalScrollPanel) return suffix;
        // Tested only after the level was handled, so the name of a container that ends the chain
        // has no influence.
        pass = pass || ContainsFloatComp(p.Name);
    }
    // The outermost container is no form (a window of its own): treat it as one.
    return (pass ? std::string() : std::string("N/U:")) + suffix;
}

TAppl_Switcher::TAppl_Switcher(TSettingsEnv& env, IControlHost& host) : FEnv(env), FHost(host) {}

TAppl_Switcher::~TAppl_Switcher() {
    // A handler never calls a freed control.
    if (FMyHandler) FMyHandler->UnRegisterSwitcher(this);
    FMyHandler = nullptr;
}

void TAppl_Switcher::SwitcherUpdateProc(void* ASwitcherTag) {
    static_cast<TAppl_Switcher*>(ASwitcherTag)->UpdateFromHandler();
}

std::string TAppl_Switcher::GetFullMnemonic() const {
    if (FMnemonics.empty()) return {};
    if (FMnemonics[0] == ':') return FMnemonics.substr(1);
    return GetGroupMnemonicPrefix(FHost.HostName(), FHost.HostAncestors()) + FMnemonics;
}

void TAppl_Switcher::ReportBindingFault(const std::string& what) const {
    if (!FEnv.BindingErrorLog) return;
    FEnv.BindingErrorLog(KindName() + " \"" + FHost.HostName() + "\" (caption \"" + FCaption + "\"): " + what);
}

void TAppl_Switcher::SetMnemonics(const std::string& Value) {
    FMnemonics = Value;
    ReRegisterMeIfChangeMnemonic(false);
}

// FirstTime only guards against registering a bound control twice; otherwise both cases run the
// same lookup.
void TAppl_Switcher::ReRegisterMeIfChangeMnemonic(bool FirstTime) {
    if (FirstTime && FMyHandler) {
        ReportBindingFault("registered again (bound to \"" + FMyHandler->Command() + "\")");
        return;
    }
    if (FMnemonics.empty()) {
        ReportBindingFault("no mnemonic");
        // The control no longer names the setting it showed: it must not keep changing it.
        if (FMyHandler) Register(nullptr);
        return;
    }
    if (FMnemonics == kNoneHandler) {
        if (FMyHandler) Register(nullptr);
        return;
    }
    const std::string full = GetFullMnemonic();
    // Without a resolver the present binding stays as it is.
    if (!FEnv.HandlerResolver) return;
    TAppleHandler* h = FEnv.HandlerResolver(full);
    if (!h) ReportBindingFault("no setting \"" + full + "\" (owner \"" + FHost.HostOwnerName() + "\")");
    // An unchanged handler needs no new registration, and AfterRegistration is not run again. An
    // unknown path gives null, which differs from a bound handler and so unbinds the control
    // below.
    if (h == FMyHandler) return;
    Register(h);
}

void TAppl_Switcher::Register(TAppleHandler* h) {
    if (FMyHandler) FMyHandler->UnRegisterSwitcher(this);
    // Set before RegisterSwitcher, so that a callback arriving during registration already finds
    // the new handler.
    FMyHandler = h;
    if (h) {
        h->RegisterSwitcher(&TAppl_Switcher::SwitcherUpdateProc, this,
                            [](void* tag, TAppleHandler* r) { static_cast<TAppl_Switcher*>(tag)->HandlerMoved(r); });
        AfterRegistration();
    } else {
        UpdateColorsFromHandler();
    }
}

void TAppl_Switcher::HandlerMoved(TAppleHandler* replacement) {
    // The handler takes care of the registration itself (it moves the entry or drops it).
    FMyHandler = replacement;
    if (replacement)
        AfterRegistration();
    else
        UpdateColorsFromHandler();
}

// Unlike Register(nullptr), this ends the binding without refreshing the colours.
void TAppl_Switcher::UnRegisterMe() {
    if (FMyHandler) FMyHandler->UnRegisterSwitcher(this);
    FMyHandler = nullptr;
}

void TAppl_Switcher::UpdateFromHandler() {
    // Without a handler the two flags keep their last values, but the listener is still called.
    if (FMyHandler) {
        SetHandlerDisabled(FMyHandler->Disabled());
        SetHandlerInvisible(FMyHandler->Invisible());
    }
    if (FOnUpdateMe) FOnUpdateMe(*this);
}

void TAppl_Switcher::SetHandlerDisabled(bool v) {
    FHandlerDisabled = v;
    ApplyEnabled();
}

void TAppl_Switcher::SetHandlerInvisible(bool v) {
    FHandlerInvisible = v;
    ApplyVisible();
}

void TAppl_Switcher::SetSwitherEnabled(bool Value) {
    FSwitherEnabled = Value;
    ApplyEnabled();
}

void TAppl_Switcher::SetSwitherVisible(bool Value) {
    FSwitherVisible = Value;
    ApplyVisible();
}

void TAppl_Switcher::SetLabelInvisible(bool Value) {
    FLabelInvisible = Value;
    ApplyVisible();
}

void TAppl_Switcher::SetCaption(const std::string& c) {
    if (c == FCaption) return;
    FCaption = c;
    FHost.HostRepaint();
}

void TAppl_Switcher::ApplyEnabled() {
    // Both flags must agree: a setting that becomes enabled does not enable a control the program
    // has switched off.
    const bool e = Enabled();
    if (e == FShownEnabled) return;
    FShownEnabled = e;
    FHost.HostSetEnabled(e);
    FHost.HostRepaint();
}

void TAppl_Switcher::ApplyVisible() {
    const bool v = Visible();
    if (v != FShownVisible) {
        FShownVisible = v;
        FHost.HostSetVisible(v);
    }
    // Worked out even when the control's own visibility did not change, since SetLabelInvisible
    // affects the label alone.
    const bool l = LabelVisible();
    if (l != FShownLabelVisible) {
        FShownLabelVisible = l;
        FHost.HostSetLabelVisible(l);
    }
}

void TGroupMnemonicHolder::SetGroup(const std::string& Value, bool designing) {
    if (Value == FGroup) return;
    // Stored before the rebind, because the controls below read the group again when they form
    // their paths.
    FGroup = Value;
    if (!designing && FRebindAll) FRebindAll();
}

}  // namespace zs
