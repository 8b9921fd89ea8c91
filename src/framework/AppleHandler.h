#pragma once
// A settings handler: one named setting with its value, its change discipline, undo recording, bound
// controls and the disabled, hidden and colour state those controls show. Program code, bound controls
// and command-language text all end in the same change routine.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/SettingsEnv.h"

namespace zs {

enum TWhoChangedVariable : uint8_t {
    wcvUnknownA = 0,        // no change in progress
    wcvFromProgramA = 1,    // program code
    wcvFromSwitcherA = 2,   // a bound control
    wcvFromGPIBA = 3,       // command-language text from a remote client
    wcvFromSetupUndoA = 4,  // setup replay, undo or redo
};

class TAppleHandler;

using TApplChangeProc = std::function<void(TAppleHandler*)>;
using TChangeDisablityProc = std::function<void(bool)>;
// Repaint routine of a bound control; the tag is the control itself.
using TSwitcherProc = std::function<void(void*)>;
// Tells a bound control that its handler is being replaced by another one filed under the same path, or
// (with nullptr) that it is being freed, so the control never keeps a pointer to a freed handler.
using TSwitcherMovedProc = std::function<void(void*, TAppleHandler*)>;

struct TSwitcherItem {
    TSwitcherProc FSwitcherProc;
    void* FSwitcherTag = nullptr;
    TSwitcherMovedProc FSwitcherMoved;
};

// Colour of a set of source bits when no resolver is installed: 0x8000 for a background bit, else 0.
uint32_t ColorOfSourceBits(const TSettingsEnv* env, uint64_t bits);

class TAppleHandler : public std::enable_shared_from_this<TAppleHandler> {
public:
    TAppleHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange);
    virtual ~TAppleHandler();
    TAppleHandler(const TAppleHandler&) = delete;
    TAppleHandler& operator=(const TAppleHandler&) = delete;

    // Virtual slots.
    virtual void UpdateMyColors() {}
    virtual void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup);
    virtual std::string GetHndInfo() const { return {}; }
    // A command every instrument answers ("*IDN?", "*OPC?"), not a setting: its reply is the bare value
    // whatever "Header" says, as the tools that send it expect.
    virtual bool IsCommonCommand() const { return false; }

    void ExecUndoCommand(const std::string& Argument);

    TWhoChangedVariable GetWhoChangedVariable() const;
    TWhoChangedVariable GetWhoChangedVariableWithoutAssert() const { return FWhoChangedVariable; }

    void RegisterSwitcher(TSwitcherProc ASwitcherProc, void* ASwitcherTag, TSwitcherMovedProc AMoved = {});
    void UnRegisterSwitcher(void* ASwitcherTag);
    void UpdateAllSwitchers();
    size_t SwitcherCount() const { return FSwitchersRoll.size(); }
    // Hands every bound control over to a handler that replaces this one under the same path.
    void MoveSwitchersTo(TAppleHandler& replacement);

    void SetDisabled(bool v);
    void SetInvisible(bool v);
    void SetFullHide(bool v);
    void SetColorBits(uint64_t value);
    void setBG_Color(uint32_t c);
    void SetName(const std::string& n) { FName = n; }
    void SetExecCommandBlocked(bool v) { FExecCommandBlocked = v; }
    void SetUndoDisabled(bool v) { FUndoDisabled = v; }
    void SetDisableOfStartNewUndoKadr(bool v) { FDisableOfStartNewUndoKadr = v; }
    void SetCallChangeWhenChangeDisablity(bool v) { FCallChangeWhenChangeDisablity = v; }
    void SetAfterDisableChange(TChangeDisablityProc p) { FAfterDisableChange = std::move(p); }
    void SetBeforeChange(TApplChangeProc p) { FBeforeChange = std::move(p); }
    void SetAfterChange(TApplChangeProc p) { FAfterChange = std::move(p); }

    bool IsHeaderWanted(bool UndoSetup) const;
    bool IsUndoInstalled() const { return FEnv && FEnv->IsUndoInstalled(); }
    void RecordUndoEntry(const std::string& oldText);

    const std::string& Name() const { return FName; }
    const std::string& Command() const { return FCommand; }
    bool Disabled() const { return FDisabled; }
    bool Invisible() const { return FInvisible; }
    bool UndoDisabled() const { return FUndoDisabled; }
    int32_t UndoAge() const { return FUndoAge; }
    uint64_t ColorBits() const { return FColorBits; }
    uint32_t MainColor() const { return FMainColor; }
    uint32_t BGColor() const { return FBG_Color; }
    bool ExecCommandBlocked() const { return FExecCommandBlocked; }

    // The shared state this handler belongs to (set when the handler is created by a tree factory).
    TSettingsEnv* Env() const { return FEnv; }
    void SetEnv(TSettingsEnv* env) { FEnv = env; }
    void SetCommand(const std::string& c) { FCommand = c; }

    // Sets the origin for the duration of one entry-point call and restores it afterwards, also when
    // an exception leaves the handler.
    class TOriginScope {
    public:
        TOriginScope(TAppleHandler& h, TWhoChangedVariable origin) : FH(h), FPrev(h.FWhoChangedVariable) {
            h.FWhoChangedVariable = origin;
        }
        ~TOriginScope() { FH.FWhoChangedVariable = FPrev; }
        TOriginScope(const TOriginScope&) = delete;
        TOriginScope& operator=(const TOriginScope&) = delete;

    private:
        TAppleHandler& FH;
        TWhoChangedVariable FPrev;
    };

protected:
    bool Reapplying() const { return FEnv && FEnv->ReapplyAllSettings; }
    bool WantsUndoEntry() const { return IsUndoInstalled() && !FUndoDisabled; }
    // The origin an ExecCommand call runs with.
    TWhoChangedVariable ExecOrigin(bool UndoSetup) const { return UndoSetup ? wcvFromSetupUndoA : wcvFromGPIBA; }

    // The change routine shared by every kind that holds a value. `oldText` is only asked for when an
    // undo entry will be recorded.
    template <class OldText, class Store>
    void ChangeRoutine(bool changed, OldText&& oldText, Store&& store, bool recordUndo = true) {
        if (!changed && !Reapplying()) return;
        const TBindingFollowers::TChangeScope following(FEnv ? &FEnv->BindingFollowers : nullptr);
        if (changed && FEnv) FEnv->BindingFollowers.SettingChanged();
        if (changed && FBeforeChange) FBeforeChange(this);
        if (recordUndo && WantsUndoEntry()) RecordUndoEntry(oldText());
        store();
        if (changed) UpdateAllSwitchers();
        if (FAfterChange) FAfterChange(this);
    }

    std::string FName;
    std::vector<TSwitcherItem> FSwitchersRoll;
    bool FDisabled = false;
    bool FInvisible = false;
    bool FUndoDisabled = false;
    int32_t FUndoAge = 0;
    bool FDisableOfStartNewUndoKadr = false;
    uint64_t FColorBits = 0;
    bool FCallChangeWhenChangeDisablity = false;
    bool FExecCommandBlocked = false;
    uint32_t FMainColor = 0;
    uint32_t FBG_Color = 0;
    std::string FCommand;
    TWhoChangedVariable FWhoChangedVariable = wcvUnknownA;
    TApplChangeProc FBeforeChange;
    TApplChangeProc FAfterChange;
    TChangeDisablityProc FAfterDisableChange;
    TSettingsEnv* FEnv = nullptr;
};

// A handler's value, or the fallback where the handler was never registered.
template <class THandler, class TFallback>
auto ValueOr(const THandler* h, TFallback fallback) -> decltype(h->GetValueForProgram()) {
    return h ? h->GetValueForProgram() : static_cast<decltype(h->GetValueForProgram())>(fallback);
}

}  // namespace zs
