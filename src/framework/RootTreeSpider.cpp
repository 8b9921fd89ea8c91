/*
 * Builds handlers for the different kinds of setting, files them in the settings tree under a path
 * string, and replays lists of command lines against that tree. Each factory ends in AddHandler,
 * which gives the handler the tree's environment, passes its shared_ptr to AddCommand and returns
 * a raw pointer for the caller to keep. The short factory forms forward to the fuller ones with
 * "?" as the name. InitRootSpider has to run before HeaderHandler() returns anything but null.
 * Replay marks its progress in the shared environment through RestoreFlag and RestorePass, so code
 * reached from a command can tell a restore from an ordinary change.
 */
#include "framework/RootTreeSpider.h"

#include <cstdio>

#include "common/Assert.h"

namespace zs {

// Files nothing itself: "Header" and the environment hooks come with the separate InitRootSpider
// call. env may be null, and the methods here that read its fields test for that first.
TRootTreeSpider::TRootTreeSpider(TSettingsEnv* env) : TTreeSpider(env, nullptr, "Root") {}

// Connects tree and environment in both directions. The environment gets the header handler as
// well as a way to look up a handler by its full mnemonic.
void TRootTreeSpider::InitRootSpider() {
    FHeader = AddOnOffCommand("Header", true, nullptr, nullptr);
    FHeader->SetUndoDisabled(true);
    if (Env()) {
        Env()->HeaderHandler = FHeader;
        // The lambda captures this, so the spider must stay alive and at the same address for as
        // long as the environment may call HandlerResolver.
        Env()->HandlerResolver = [this](const std::string& s) { return FindHandlerOfFullMnemonic(s); };
    }
}

// ---------------------------------------------------------------------------------------------------
TOnOffAppleHandler* TRootTreeSpider::AddOnOffHandler(const std::string& S, const std::string& aName, bool InitVal,
                                                     TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange) {
    // The constructor takes InitVal last, after both callbacks, while the factory takes it before
    // them.
    return AddHandler(
        S, std::make_shared<TOnOffAppleHandler>(aName, std::move(aBeforeChange), std::move(aAfterChange), InitVal));
}

TOnOffAppleHandler* TRootTreeSpider::AddOnOffCommand(const std::string& S, bool InitVal, TApplChangeProc aBeforeChange,
                                                     TApplChangeProc aAfterChange) {
    return AddOnOffHandler(S, "?", InitVal, std::move(aBeforeChange), std::move(aAfterChange));
}

TSourceButtonAppleHandler* TRootTreeSpider::AddSourceBtnHandler(const std::string& S, const std::string& aName,
                                                                bool InitVal, TApplChangeProc aBeforeChange,
                                                                TApplChangeProc aAfterChange, uint64_t SourceBits) {
    // The handler is built as a local first because its setters belong to the concrete type and
    // have to run before h is moved into AddHandler.
    auto h =
        std::make_shared<TSourceButtonAppleHandler>(aName, std::move(aBeforeChange), std::move(aAfterChange), InitVal);
    // AddHandler sets the same environment again. This earlier call makes it available to the
    // handler during the setters that follow, so keep it ahead of them.
    h->SetEnv(Env());
    h->SetColorBits(SourceBits);
    return AddHandler(S, std::move(h));
}

TSourceButtonAppleHandler* TRootTreeSpider::AddSourceButtonCommand(const std::string& S, bool InitVal,
                                                                   TApplChangeProc aBeforeChange,
                                                                   TApplChangeProc aAfterChange, uint64_t SourceBits) {
    return AddSourceBtnHandler(S, "?", InitVal, std::move(aBeforeChange), std::move(aAfterChange), SourceBits);
}

TRadioSwApplHandler* TRootTreeSpider::AddRadioSwHandler(const std::string& S, const std::string& aName,
                                                        TRadioSwSpec spec) {
    // spec was taken by value, so its callbacks can be moved out. The fields read afterwards,
    // DisabledBtns and UpdateHnd, are plain values that these moves leave untouched.
    auto h = std::make_shared<TRadioSwApplHandler>(aName, std::move(spec.BeforeChange), std::move(spec.AfterChange),
                                                   spec.ItemMnemonics, spec.InitVal);
    h->SetEnv(Env());
    h->SetDisableBtns(spec.DisabledBtns);
    // Radio and drop-down handlers are the two kinds that pass UpdateHnd on. The other factories
    // use AddHandler's default of false.
    return AddHandler(S, std::move(h), spec.UpdateHnd);
}

TRadioSwApplHandler* TRootTreeSpider::AddRadioSwCommand(const std::string& S, TRadioSwSpec spec) {
    return AddRadioSwHandler(S, "?", std::move(spec));
}

TDropDownApplHandler* TRootTreeSpider::AddDropDownHandler(const std::string& S, const std::string& aName,
                                                          TDropDownSpec spec) {
    // Differs from the radio switch in also carrying SourceBits, which goes in through
    // SetColorBits before filing.
    auto h = std::make_shared<TDropDownApplHandler>(aName, std::move(spec.BeforeChange), std::move(spec.AfterChange),
                                                    spec.ItemMnemonics, spec.InitVal);
    h->SetEnv(Env());
    h->SetColorBits(spec.SourceBits);
    h->SetDisableBtns(spec.DisabledBtns);
    return AddHandler(S, std::move(h), spec.UpdateHnd);
}

TDropDownApplHandler* TRootTreeSpider::AddDropDownSwCommand(const std::string& S, TDropDownSpec spec) {
    return AddDropDownHandler(S, "?", std::move(spec));
}

TCheckSwApplHandler* TRootTreeSpider::AddCheckHandler(const std::string& S, const std::string& aName,
                                                      TCheckSwSpec spec) {
    auto h = std::make_shared<TCheckSwApplHandler>(aName, std::move(spec.BeforeChange), std::move(spec.AfterChange),
                                                   spec.ItemMnemonics, spec.InitVal);
    h->SetEnv(Env());
    h->SetDisableBtns(spec.DisabledBtns);
    // TCheckSwSpec has no UpdateHnd field, so this call files with the default false, unlike the
    // radio and drop-down forms.
    return AddHandler(S, std::move(h));
}

TCheckSwApplHandler* TRootTreeSpider::AddCheckSwCommand(const std::string& S, TCheckSwSpec spec) {
    return AddCheckHandler(S, "?", std::move(spec));
}

TGridCommandsHandler* TRootTreeSpider::AddGridCommandsHandler(const std::string& S, const std::string& aName,
                                                              uint64_t DisabledBtns, TApplChangeProc aExecute,
                                                              const std::string& ItemMnemonics) {
    // This kind takes a single callback, aExecute, and has no initial value. The disabled buttons
    // are set after construction, as for the switches.
    auto h = std::make_shared<TGridCommandsHandler>(aName, std::move(aExecute), ItemMnemonics);
    h->SetEnv(Env());
    h->SetDisableBtns(DisabledBtns);
    return AddHandler(S, std::move(h));
}

TGridCommandsHandler* TRootTreeSpider::AddGridCommandsCommand(const std::string& S, uint64_t DisabledBtns,
                                                              TApplChangeProc aExecute,
                                                              const std::string& ItemMnemonics) {
    return AddGridCommandsHandler(S, "?", DisabledBtns, std::move(aExecute), ItemMnemonics);
}

TMainCommandAppleHandler* TRootTreeSpider::AddMainMenuHandler(const std::string& S, const std::string& aName,
                                                              const std::string& MenuMnemonic, int ARadioMenuItem,
                                                              TApplChangeProc aWhatDo) {
    // Must be read before the std::move below, because a moved-from std::function is left in an
    // unspecified state and could no longer tell whether an action was given.
    const bool hasAction = static_cast<bool>(aWhatDo);
    auto* h = AddHandler(
        S, std::make_shared<TMainCommandAppleHandler>(aName, ARadioMenuItem, std::move(aWhatDo), MenuMnemonic));
    // A missing action is reported but does not stop the filing: the handler is already in the
    // tree and is returned as usual. Without an environment or a log callback the omission passes
    // silently.
    if (!hasAction && Env() && Env()->BindingErrorLog)
        Env()->BindingErrorLog("Main Command Хандлер с мнемоникой \"" + S + "\" не имеет функции aWhatDo");
    return h;
}

TMainCommandAppleHandler* TRootTreeSpider::AddMainMenuCommand(const std::string& S, const std::string& MenuMnemonic,
                                                              int ARadioMenuItem, TApplChangeProc aWhatDo) {
    return AddMainMenuHandler(S, "?", MenuMnemonic, ARadioMenuItem, std::move(aWhatDo));
}

TSideCommandAppleHandler* TRootTreeSpider::AddSideMenuExecHandler(const std::string& S, const std::string& aName,
                                                                  TApplChangeProc aAfterChange) {
    // The one callback is passed as the after-change action. There is no before-change step and no
    // initial value for this kind.
    return AddHandler(S, std::make_shared<TSideCommandAppleHandler>(aName, std::move(aAfterChange)));
}

TSideCommandAppleHandler* TRootTreeSpider::AddSideMenuCommand(const std::string& S, TApplChangeProc aAfterChange) {
    return AddSideMenuExecHandler(S, "?", std::move(aAfterChange));
}

TLabelApplHandler* TRootTreeSpider::AddLabelApplHandler(const std::string& S, const std::string& aName,
                                                        const std::string& InitString, uint64_t SourceBits) {
    auto h = std::make_shared<TLabelApplHandler>(aName, InitString);
    h->SetEnv(Env());
    h->SetColorBits(SourceBits);
    return AddHandler(S, std::move(h));
}

TSourceApplHandler* TRootTreeSpider::AddSourceListBoxHndlr(const std::string& S, const std::string& aName,
                                                           TSourceListBoxSpec spec) {
    // The arguments are positional and the two change callbacks share a type, so swapping them
    // would still compile. AfterChange goes before DisabledItems and BeforeChange comes last,
    // which is not the order of the fields in the spec.
    return AddHandler(S, std::make_shared<TSourceApplHandler>(
                             aName, spec.InitVal, spec.ItemMnemonics, std::move(spec.GetSourceItemsDelimitedStrings),
                             std::move(spec.GetTextAndBgColorOfItem), std::move(spec.AfterChange), spec.DisabledItems,
                             std::move(spec.BeforeChange)));
}

// Here the name ending in Handler is the short form that passes "?", and AddSourceListBoxHndlr is
// the one that takes a name.
TSourceApplHandler* TRootTreeSpider::AddSourceListBoxHandler(const std::string& S, TSourceListBoxSpec spec) {
    return AddSourceListBoxHndlr(S, "?", std::move(spec));
}

TFlyListBoxHandler* TRootTreeSpider::AddFlyListBoxHandler(const std::string& S, const std::string& aName, int InitVal,
                                                          TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange) {
    return AddHandler(
        S, std::make_shared<TFlyListBoxHandler>(aName, std::move(aBeforeChange), std::move(aAfterChange), InitVal));
}

TTextStringAppleHandler* TRootTreeSpider::AddTextStringHandler(const std::string& S, const std::string& aName,
                                                               TApplChangeProc aBeforeChange,
                                                               TApplChangeProc aAfterChange) {
    return AddHandler(
        S, std::make_shared<TTextStringAppleHandler>(aName, std::move(aBeforeChange), std::move(aAfterChange)));
}

TTextStringAppleHandler* TRootTreeSpider::AddTextStringCommand(const std::string& S, TApplChangeProc aBeforeChange,
                                                               TApplChangeProc aAfterChange) {
    return AddTextStringHandler(S, "?", std::move(aBeforeChange), std::move(aAfterChange));
}

TApplStringHandler* TRootTreeSpider::AddGpibStringHandler(const std::string& S, TApplStringFunction AGpibStringFunct,
                                                          uint8_t Tag) {
    // This kind gets no name, not even "?". Tag is passed to the handler along with the function.
    return AddHandler(S, std::make_shared<TApplStringHandler>(std::move(AGpibStringFunct), Tag));
}

TApplComplexObjHandler* TRootTreeSpider::AddComplexObjectHandler(const std::string& S,
                                                                 TApplComplexObjControlFunction ControlFunction) {
    return AddHandler(S, std::make_shared<TApplComplexObjHandler>(std::move(ControlFunction)));
}

TDoubleEditApplHandler* TRootTreeSpider::AddDoubleEditHandler(const std::string& S, const std::string& aName,
                                                              TDoubleEditSpec spec) {
    // Feature through Min is a long run of numbers and step modes matched by position alone. Max
    // comes before Mid and Min, so a changed order would compile and quietly alter the limits.
    auto h = std::make_shared<TDoubleEditApplHandler>(
        aName, std::move(spec.BeforeChange), std::move(spec.AfterChange), std::move(spec.ReturnValue),
        std::move(spec.VarToStr), spec.Feature, spec.Atom, spec.FineStep, spec.FineStepMode, spec.CoarseStep,
        spec.CoarseStepMode, spec.Max, spec.Mid, spec.Min, spec.ResultDigits, spec.MegaMicro, spec.Dimension);
    h->SetEnv(Env());
    // The starting value is not a constructor argument. It is set once the limits and the
    // environment are in place.
    h->SetInitValue(spec.InitVal);
    h->SetColorBits(spec.SourceBits);
    h->SetIncrementType(spec.IncType);
    return AddHandler(S, std::move(h));
}

TDoubleEditApplHandler* TRootTreeSpider::AddDoubleNewEditSwCommand(const std::string& S, TDoubleEditSpec spec) {
    return AddDoubleEditHandler(S, "?", std::move(spec));
}

TIntEditApplHandler* TRootTreeSpider::AddIntEditHandler(const std::string& S, const std::string& aName,
                                                        TIntEditSpec spec) {
    // Uses the same argument order as the double edit, with the atom fixed at 1.0. Feature and
    // InitVal are int64_t turned into double, which is exact up to 2^53 in magnitude;
    // 9007199254740993, for example, becomes 9007199254740992.
    auto h = std::make_shared<TIntEditApplHandler>(
        aName, std::move(spec.BeforeChange), std::move(spec.AfterChange), std::move(spec.ReturnValue),
        std::move(spec.VarToStr), static_cast<double>(spec.Feature), 1.0, spec.FineStep, spec.FineStepMode,
        spec.CoarseStep, spec.CoarseStepMode, spec.Max, spec.Mid, spec.Min, spec.ResultDigits, spec.MegaMicro,
        spec.Dimension);
    h->SetEnv(Env());
    h->SetInitValue(static_cast<double>(spec.InitVal));
    h->SetColorBits(spec.SourceBits);
    return AddHandler(S, std::move(h));
}

TIntEditApplHandler* TRootTreeSpider::AddIntNewEditSwCommand(const std::string& S, TIntEditSpec spec) {
    return AddIntEditHandler(S, "?", std::move(spec));
}

TPseudo_EditApplHandler* TRootTreeSpider::AddPseudo_EditApplHandler(const std::string& S, const std::string& Name,
                                                                    TPseudoEditSpec spec) {
    // The callbacks go in as two pairs, get then send: first for progress and edit commands, then
    // for the direct value.
    auto h = std::make_shared<TPseudo_EditApplHandler>(
        Name, std::move(spec.GetProgressValueFromBoss), std::move(spec.SendEditCommandToBoss),
        std::move(spec.GetDirectValueFromBoss), std::move(spec.SendDirectValueToBoss), spec.MiddleButtonIcon_D);
    h->SetEnv(Env());
    h->SetColorBits(spec.SourceBits);
    h->SetIncrementType(spec.IncType);
    return AddHandler(S, std::move(h));
}

// ---------------------------------------------------------------------------------------------------
void TRootTreeSpider::ExecuteSetupsStringList(const std::vector<std::string>& sl) { ExecuteSetupsStringList(sl, {}); }

// An empty onFault selects the strict mode, in which the first exception ends the replay and an
// "ERROR" reply is not examined. With an empty list no command runs, but AfterRestoreHook is still
// called.
void TRootTreeSpider::ExecuteSetupsStringList(const std::vector<std::string>& sl, const TSetupLineFault& onFault) {
    TSettingsEnv* env = Env();
    // The controls that follow the settings rebind once, when the whole setup is in.
    const TBindingFollowers::TChangeScope following(env ? &env->BindingFollowers : nullptr);
    // Clears RestoreFlag on every way out, including an exception. It is declared after following
    // and so destroyed before it, which means the flag is already 0 when that scope closes.
    struct TRestoreFlag {
        TSettingsEnv* e;
        ~TRestoreFlag() {
            if (e) e->RestoreFlag = 0;
        }
    } restore{env};
    if (env) {
        env->RestoreFlag = 1;
        env->RestorePass = 0;
    }
    std::string reply;
    // The whole list runs once and then again, so lines A and B execute as A, B, A, B. In the
    // second pass a line therefore sees the effects of lines that come after it in the list.
    for (int pass = 0; pass < 2; ++pass) {
        if (env) env->RestorePass = static_cast<uint8_t>(pass);
        for (size_t i = 0; i < sl.size(); ++i) {
            try {
                ExecuteStringOfCommands(sl[i], true, reply);
            } catch (const std::exception& e) {
                if (!onFault) {
                    // 64 bytes are enough: the fixed text takes 18 characters and a 64-bit index
                    // at most 20. The index counts from 0, so a failure in the third line gives
                    // "Punkt: 2; Command: " followed by that line.
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "Punkt: %zu; Command: ", i);
                    ZS_FAIL(buf + sl[i]);
                }
                // A line that fails in both passes is reported once. The continue below also skips
                // the reply test, since after an exception reply may still hold the answer to an
                // earlier line.
                if (pass == 0) onFault(i, sl[i], e.what());
                continue;
            }
            // The whole reply must equal "ERROR"; a longer text that merely contains the word does
            // not count as a fault.
            if (onFault && pass == 0 && reply == "ERROR") onFault(i, sl[i], "unknown or refused setting");
        }
    }
    // Reached only when the replay runs to its end, not when an exception leaves the function.
    // RestoreFlag is still 1 and RestorePass still 1 here, and the followers' change scope is
    // still open.
    if (env && env->AfterRestoreHook) env->AfterRestoreHook();
}

}  // namespace zs
