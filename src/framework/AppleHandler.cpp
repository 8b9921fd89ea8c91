/*
 * Keeps the state that bound controls show for one setting, and tells those controls and the
 * binding followers when it changes. The setters for the disabled, hidden and colour state repaint
 * only when something differs, and store the new state first. Changes of the disabled and hidden
 * state also open a change scope, so followers run after the state has settled. RecordUndoEntry
 * serves the change routine, which calls it before the new value is stored.
 */
#include "framework/AppleHandler.h"

#include <algorithm>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "framework/HandlerKinds.h"

namespace zs {

bool TSettingsEnv::IsHeaderOn() const { return HeaderHandler && HeaderHandler->GetValueForProgram(); }

IDialogService& TSettingsEnv::DialogService() const { return Dialogs ? *Dialogs : DefaultDialogService(); }

uint32_t ColorOfSourceBits(const TSettingsEnv* env, uint64_t bits) {
    if (env && env->SourceColorResolver) return env->SourceColorResolver(bits);
    return (bits & 0xFF00000000000000ULL) ? 0x8000u : 0u;
}

TAppleHandler::TAppleHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange)
    : FName(std::move(aName)), FBeforeChange(std::move(aBeforeChange)), FAfterChange(std::move(aAfterChange)) {
    SetColorBits(0);
}

TAppleHandler::~TAppleHandler() {
    // The roll is emptied before the callbacks run, so a callback must not call UnRegisterSwitcher
    // here: that method expects to find its entry.
    std::vector<TSwitcherItem> items;
    items.swap(FSwitchersRoll);
    for (auto& item : items)
        if (item.FSwitcherMoved) item.FSwitcherMoved(item.FSwitcherTag, nullptr);
}

void TAppleHandler::ExecCommand(const std::string&, bool, std::string&, bool UndoSetup) {
    // Leaves the origin set after the call, unlike TOriginScope; a blocked handler keeps the
    // origin it had.
    if (!FExecCommandBlocked) FWhoChangedVariable = ExecOrigin(UndoSetup);
}

void TAppleHandler::ExecUndoCommand(const std::string& Argument) {
    std::string discarded;
    ExecCommand(Argument, false, discarded, true);
}

TWhoChangedVariable TAppleHandler::GetWhoChangedVariable() const {
    ZS_ASSERT(FWhoChangedVariable != wcvUnknownA, "WhoChangedVariable = wcvUnknownA");
    return FWhoChangedVariable;
}

void TAppleHandler::RegisterSwitcher(TSwitcherProc ASwitcherProc, void* ASwitcherTag, TSwitcherMovedProc AMoved) {
    // Entries with a null tag skip the duplicate check, so several may exist;
    // UnRegisterSwitcher(nullptr) then removes the first of them.
    if (ASwitcherTag) {
        for (const auto& item : FSwitchersRoll)
            ZS_ASSERT(item.FSwitcherTag != ASwitcherTag, "ERROR!  This Switcher already Registered");
    }
    FSwitchersRoll.push_back({ASwitcherProc, ASwitcherTag, std::move(AMoved)});
    if (ASwitcherProc) ASwitcherProc(ASwitcherTag);
}

void TAppleHandler::UnRegisterSwitcher(void* ASwitcherTag) {
    ZS_ASSERT(!FSwitchersRoll.empty(), "ERROR!  Switchers List Empty");
    auto it = std::find_if(FSwitchersRoll.begin(), FSwitchersRoll.end(),
                           [&](const TSwitcherItem& i) { return i.FSwitcherTag == ASwitcherTag; });
    ZS_ASSERT(it != FSwitchersRoll.end(), "ERROR!  This Switcher not Found in Handler");
    FSwitchersRoll.erase(it);
}

void TAppleHandler::UpdateAllSwitchers() {
    // By index: a repaint may register or unregister controls.
    for (size_t i = 0; i < FSwitchersRoll.size(); ++i) {
        if (!FSwitchersRoll[i].FSwitcherProc) continue;
        // A copy: the procedure may unregister its own entry.
        TSwitcherProc proc = FSwitchersRoll[i].FSwitcherProc;
        proc(FSwitchersRoll[i].FSwitcherTag);
    }
}

void TAppleHandler::MoveSwitchersTo(TAppleHandler& replacement) {
    std::vector<TSwitcherItem> items;
    items.swap(FSwitchersRoll);
    for (auto& item : items) {
        // The callback runs while the entry is in neither list; painting waits until all controls
        // have moved.
        if (item.FSwitcherMoved) item.FSwitcherMoved(item.FSwitcherTag, &replacement);
        replacement.FSwitchersRoll.push_back(std::move(item));
    }
    replacement.UpdateAllSwitchers();
}

void TAppleHandler::SetDisabled(bool v) {
    if (v == FDisabled) return;
    // Opened before SettingChanged, which then just marks the followers as pending; they run when
    // the outermost scope closes, after FDisabled and the callbacks below.
    const TBindingFollowers::TChangeScope following(FEnv ? &FEnv->BindingFollowers : nullptr);
    if (FEnv) FEnv->BindingFollowers.SettingChanged();
    if (FCallChangeWhenChangeDisablity && FBeforeChange) FBeforeChange(this);
    FDisabled = v;
    UpdateAllSwitchers();
    if (FAfterDisableChange) FAfterDisableChange(v);
    if (FCallChangeWhenChangeDisablity && FAfterChange) FAfterChange(this);
}

void TAppleHandler::SetInvisible(bool v) {
    if (v == FInvisible) return;
    const TBindingFollowers::TChangeScope following(FEnv ? &FEnv->BindingFollowers : nullptr);
    if (FEnv) FEnv->BindingFollowers.SettingChanged();
    FInvisible = v;
    UpdateAllSwitchers();
}

void TAppleHandler::SetFullHide(bool v) {
    SetDisabled(v);
    SetInvisible(v);
}

void TAppleHandler::SetColorBits(uint64_t value) {
    FColorBits = value;
    // The top byte selects the background and the rest the main colour. Without a resolver,
    // 0x0100000000000001 gives background 0x8000 and main colour 0; no main bits give white.
    const uint64_t bgBits = value & 0xFF00000000000000ULL;
    const uint64_t mainBits = value & ~0xFF00000000000000ULL;
    const uint32_t bg = bgBits == 0 ? 0u : ColorOfSourceBits(FEnv, bgBits);
    const uint32_t main = mainBits == 0 ? 0xFFFFFFu : ColorOfSourceBits(FEnv, mainBits);
    if (bg != FBG_Color || main != FMainColor) {
        FBG_Color = bg;
        FMainColor = main;
        UpdateAllSwitchers();
    }
}

void TAppleHandler::setBG_Color(uint32_t c) {
    if (c == FBG_Color) return;
    FBG_Color = c;
    UpdateAllSwitchers();
}

bool TAppleHandler::IsHeaderWanted(bool UndoSetup) const { return UndoSetup || (FEnv && FEnv->IsHeaderOn()); }

void TAppleHandler::RecordUndoEntry(const std::string& oldText) {
    if (!WantsUndoEntry()) return;
    const TWhoChangedVariable o = GetWhoChangedVariable();
    ZS_ASSERT(o != wcvUnknownA, "ERROR PRICHINY");
    if ((o == wcvFromSwitcherA || o == wcvFromGPIBA) && !FDisableOfStartNewUndoKadr) FEnv->StartUndoStepProc();
    const int32_t age = FEnv->UndoAgeFunc();
    // One entry per undo age: with FUndoAge 4 and age 5 the text is stored, and a second change at
    // age 5 adds nothing, so the entry keeps the text from before the first.
    if (FUndoAge < age) {
        FEnv->AddUndoCommandProc(oldText, this);
        FUndoAge = age;
    }
}

}  // namespace zs
