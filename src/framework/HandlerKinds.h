#pragma once
// The kinds of settings handler: on/off switches, selectors, groups of checks, command grids, main and
// side-menu commands, labels, signal-source selectors, index-in-list settings, free texts, data strings
// and complex objects. Numeric settings live in EditApplHandler.h.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/AppleHandler.h"

namespace zs {

// Splits "a, b ,c" into items: control characters and blanks are dropped, "," ends an item.
void ParseMnemonicList(const std::string& text, std::vector<std::string>& list, bool upperCase);
// The items joined by ",".
std::string JoinMnemonicList(const std::vector<std::string>& list);
// Number of items of a delimited list (comma or blank separated, double quotes group), and the items.
std::vector<std::string> ParseDelimitedList(const std::string& text);

// Quotes a text value for a command line when it could not be read back as it stands (it holds ";",
// starts with a quote or has blanks at either end); otherwise the text itself.
std::string QuoteArgumentIfNeeded(const std::string& text);
// Reverses QuoteArgumentIfNeeded; an argument that is not a complete quoted text is returned unchanged.
std::string UnquoteArgument(const std::string& arg);

// ---------------------------------------------------------------------------------------------------
// A kind that holds one value: program code and bound controls change it through the kind's SetValue,
// each with its own origin.
template <class TBase, class TValue>
class TValueHandler : public TBase {
public:
    using TBase::TBase;
    void ChangeValueFromProgram(TValue v) { SetValueFrom(wcvFromProgramA, v); }
    void SwitchValueFromSwitcher(TValue v) { SetValueFrom(wcvFromSwitcherA, v); }

protected:
    virtual void SetValue(TValue v) = 0;
    // What a SetValue ends in: v goes into var through the change routine; oldText gets the earlier value.
    template <class TVar, class OldText>
    void ChangeHeldValue(TVar& var, TValue v, OldText&& oldText) {
        const TVar old = var;
        this->ChangeRoutine(
            v != old, [&] { return oldText(old); }, [&] { var = static_cast<TVar>(v); });
    }

private:
    void SetValueFrom(TWhoChangedVariable origin, TValue v) {
        typename TBase::TOriginScope scope(*this, origin);
        SetValue(v);
    }
};

class TOnOffAppleHandler : public TValueHandler<TAppleHandler, bool> {
public:
    TOnOffAppleHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange, bool val0);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override { return "\tOn/off-type"; }

    bool GetValueForProgram() const { return FVar; }

protected:
    void SetValue(bool v) override;
    bool FVar;
};

// An on/off source button; its colour bits choose the colours of its controls.
class TSourceButtonAppleHandler : public TOnOffAppleHandler {
public:
    using TOnOffAppleHandler::TOnOffAppleHandler;
};

// ---------------------------------------------------------------------------------------------------
class TGridHandler : public TAppleHandler {
public:
    using TAppleHandler::TAppleHandler;
    virtual void SetDisableBtns(uint64_t mask);
    // Renames the items; the count must stay.
    void ChangeListOfMnemonics(const std::string& text);
    const std::vector<std::string>& Items() const { return FItems; }
    uint64_t DisableBtns() const { return FDisableBtns; }
    int ReturnButtonsQuantity() const { return static_cast<int>(FItems.size()); }
    bool IsItemDisabled(size_t i) const { return i < 64 && (FDisableBtns >> i) & 1u; }
    // Index of the item equal to text (ASCII case-insensitive), or -1.
    int FindItem(const std::string& text) const;

protected:
    std::vector<std::string> FItems;
    uint64_t FDisableBtns = 0;
};

class TRadioSwApplHandler : public TValueHandler<TGridHandler, int> {
public:
    TRadioSwApplHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                        const std::string& ItemMnemonics, int val0);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override;
    void SetDisableBtns(uint64_t mask) override;

    void SetNewItemMnemonics(const std::string& text);
    int GetValueForProgram() const { return FVar; }
    void ReturnAllconditionsOfHandler(int& index, uint64_t& disabled) const {
        index = FVar;
        disabled = FDisableBtns;
    }
    // The reply text of the current item ("Overflow" past the items, "Empty" without items).
    std::string ItemText() const;

protected:
    void SetValue(int index) override;
    std::string UndoText() const;
    uint8_t FVar = 0;
};

// Drop-down lists are selectors that their controls show as a list.
class TDropDownApplHandler : public TRadioSwApplHandler {
public:
    using TRadioSwApplHandler::TRadioSwApplHandler;
};

enum TWhoChangeSwitcher : uint8_t { wchswLeftBtn, wchswRightBtn, wchswKbdSpace };

class TCheckSwApplHandler : public TGridHandler {
public:
    TCheckSwApplHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                        const std::string& ItemMnemonics, uint64_t initial);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override;

    void ChangeValueFromProgram(uint64_t set);
    void SetValueOfCheckBoxVarFromProgram(int item, bool checked);
    void SetValueOfCheckBoxVarFromSwither(int item, bool checked, TWhoChangeSwitcher aWhoChangeSwitcher);
    void SetRightButtonEnable(bool v) { FRightButtonEnable = v; }
    bool RightButtonEnable() const { return FRightButtonEnable; }
    uint64_t GetValueForProgram() const { return FVar; }
    void ReturnAllconditionsOfHandler(uint64_t& set, uint64_t& disabled) const {
        set = FVar;
        disabled = FDisableBtns;
    }
    int LastBtnNumber() const { return FLastBtnNumber; }
    bool LastInclude() const { return FLastInclude; }
    TWhoChangeSwitcher WhoChangeSwitcher() const { return FWhoChangeSwitcher; }
    // The checked items joined by ",", or "ClearALL".
    std::string PlainReply() const;

protected:
    enum class TApplyMode { Exact, Include, Exclude };
    void ApplySet(uint64_t newSet, TApplyMode mode);
    void ChangeItem(int item, bool checked);
    uint64_t ParseItemSet(const std::string& list) const;
    uint64_t AllItemsMask() const;

    uint64_t FVar = 0;
    bool FLastInclude = false;
    uint8_t FLastBtnNumber = 0;
    bool FRightButtonEnable = false;
    TWhoChangeSwitcher FWhoChangeSwitcher = wchswLeftBtn;
};

class TGridCommandsHandler : public TGridHandler {
public:
    TGridCommandsHandler(std::string aName, TApplChangeProc aExecute, const std::string& ItemMnemonics);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override;

    void PressCommandButton(int index);
    std::string GetMnemonicOfChoicedCommand() const;
    void ReturnAllconditionsOfHandler(uint64_t& disabled) const { disabled = FDisableBtns; }

protected:
    uint8_t FCmndIndex = 0;
};

// ---------------------------------------------------------------------------------------------------
// A main command ("*ClrDispl", "*DefSetup ..."). A query answers the chosen menu item and never runs
// the action.
class TMainCommandAppleHandler : public TAppleHandler {
public:
    TMainCommandAppleHandler(std::string aName, int ARadioMenuItem, TApplChangeProc aWhatDo,
                             const std::string& MenuMnemonic);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override { return "\tSys-control-type"; }

    void ReportButtonOrMenuEventsFromSwitcher(int n);
    void GetAdditionalInfoOfHandler(int& itemCount, bool& radioMenu) const {
        itemCount = static_cast<int>(FMenuItems.size());
        radioMenu = FRadioMenu;
    }
    bool GetExecuting() const { return FExecuting; }
    int LastMenuItem() const { return FLastMenuItem; }
    int RadioMenuChoicedItem() const { return FRadioMenuChoicedItem; }
    const std::vector<std::string>& MenuItems() const { return FMenuItems; }

protected:
    void RunAction(TWhoChangedVariable origin);
    std::vector<std::string> FMenuItems;
    bool FHasMenu = false;
    bool FRadioMenu = false;
    int32_t FRadioMenuChoicedItem = -1;
    int32_t FLastMenuItem = -1;
    bool FExecuting = false;
};

class TSideCommandAppleHandler : public TAppleHandler {
public:
    TSideCommandAppleHandler(std::string aName, TApplChangeProc aWhatDo);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override { return "\tExecution-type"; }

    void CommandBtnPressedFromSwither();
    void ExecCommandFromProgram();
    bool GetExecuting() const { return FExecuting; }

protected:
    void RunInNewUndoStep();
    bool FExecuting = false;
};

class TLabelApplHandler : public TAppleHandler {
public:
    TLabelApplHandler(std::string aName, std::string InitString);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override { return "\tLabel"; }

    void ChangeValueFromProgram(const std::string& text);
    const std::string& GetValueForProgram() const { return FValue; }
    void DirectSetTextAndBgColor(uint32_t textColor, uint32_t bgColor);

protected:
    std::string FValue;
};

// ---------------------------------------------------------------------------------------------------
using TSourceItemsDelimitedStringsFunc = std::function<std::string()>;
using TTextAndBgColorOfItemFunc = std::function<void(int item, uint32_t& textColor, uint32_t& bgColor)>;

class TSourceApplHandler : public TValueHandler<TAppleHandler, int> {
public:
    TSourceApplHandler(std::string aName, int val0, const std::string& ItemMnemonics,
                       TSourceItemsDelimitedStringsFunc GetSourceItemsDelimitedStrings,
                       TTextAndBgColorOfItemFunc GetTextAndBgColorOfItem, TApplChangeProc aAfterChange,
                       uint64_t IndividualDisabledSources, TApplChangeProc aBeforeChange);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override;

    void SetCommonDisableBtns(uint64_t bits);
    void SetIndividualDisableBtns(uint64_t bits);
    void SetCommonHiddenBtns(uint64_t bits);
    void ReturnAllconditionsOfHandler(int& index, uint64_t& disabled, std::string& itemsText, uint64_t& hidden) const;
    void DefineColorsOfItem(int item, uint32_t& textColor, uint32_t& bgColor) const;
    int ReturnMnemonicsQuantity() const { return static_cast<int>(FMnemonicItems.size()); }
    int GetValueForProgram() const { return FVar; }
    bool IsSourceDisabled(int i) const;
    const std::vector<std::string>& MnemonicItems() const { return FMnemonicItems; }
    uint64_t CommonDisableBtns() const { return FCommonDisableBtns; }
    uint64_t CommonHiddenBtns() const { return FCommonHiddenBtns; }
    uint64_t IndividualDisableBtns() const { return FIndividualDisableBtns; }

protected:
    void SetValue(int index) override;
    void MoveOffDisabledSource();
    std::string SourceText(int index) const;

    std::vector<std::string> FMnemonicItems;
    int32_t FVar = 0;
    uint64_t FCommonDisableBtns = 0;
    uint64_t FCommonHiddenBtns = 0;
    uint64_t FIndividualDisableBtns = 0;
    TSourceItemsDelimitedStringsFunc FSourceItemsDelimitedStrings;
    TTextAndBgColorOfItemFunc FTextAndBgColorOfItem;
};

class TFlyListBoxHandler : public TValueHandler<TAppleHandler, int> {
public:
    TFlyListBoxHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange, int val0);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override { return "\tIndex-in-list-type"; }

    void SetItemsDelimitedStrings(const std::string& text);
    std::string GetCurrentString() const;
    int GetNumberOfString(const std::string& text) const;
    void ReturnAllconditionsOfHandler(int& index, std::string& itemsText) const {
        index = FVar;
        itemsText = FtemsDelimitedString;
    }
    int GetValueForProgram() const { return FVar; }
    int ItemCount() const { return FImetsCount; }

protected:
    void SetValue(int index) override;
    int32_t FVar = 0;
    std::string FtemsDelimitedString;
    int32_t FImetsCount = 0;
    std::vector<std::string> FItemsCache;
};

class TTextStringAppleHandler : public TAppleHandler {
public:
    using TAppleHandler::TAppleHandler;
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override { return "\tText-string-type"; }

    void ChangeValueFromProgram(const std::string& text);
    const std::string& GetValueForProgram() const { return FVar; }

protected:
    std::string FVar;
};

class TApplStringHandler;
using TApplStringFunction =
    std::function<std::string(TApplStringHandler* Hnd, const std::string& ins, bool Querry, uint8_t Tag)>;

// A data string ("Wfm:Data"): the owner's function answers; never written to setups.
class TApplStringHandler : public TAppleHandler {
public:
    TApplStringHandler(TApplStringFunction AGpibStringFunct, uint8_t Tag);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    std::string GetHndInfo() const override { return "\tData-type"; }
    uint8_t Tag() const { return FTag; }
    // A query that answers only for an argument ("INSTR:List:Unit? 1") is left out of whole-branch queries.
    void SetAnswersOnlyWithArgument(bool v) { FAnswersOnlyWithArgument = v; }
    bool AnswersOnlyWithArgument() const { return FAnswersOnlyWithArgument; }

protected:
    uint8_t FTag;
    bool FAnswersOnlyWithArgument = false;
    TApplStringFunction FGpibStringFunct;
};

// How a result query's reply echoes the item asked for ("Meas:Res? 1:Mean", "Mask:Res? POLY3"): while
// "Header" is on the tree puts the path in front, and the reply goes on with ":", the item and a blank, for
// a value and for an error text alike ("MASK:RES:POLY3 BAD POLYGON'S NUMBER"; an empty item echoes as ": ").
// Nothing while "Header" is off. gap: what parts the echo from the value (the markers' replies take two
// blanks).
std::string EchoedItem(const TSettingsEnv& env, const std::string& item, const char* gap = " ");

// text: in for a write, out for a read.
using TApplComplexObjControlFunction = std::function<void(std::string& text, bool UndoSetup, bool WriteMode)>;

// A complex object whose whole state is one text (the timebase object is one).
class TApplComplexObjHandler : public TAppleHandler {
public:
    explicit TApplComplexObjHandler(TApplComplexObjControlFunction ControlFunction);
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;
    // The owner calls this before it changes its state.
    void UpdateUndo(bool UndoSetup);

protected:
    // Subclasses may override instead of passing a function.
    virtual void ControlFunction(std::string& text, bool UndoSetup, bool WriteMode);
    TApplComplexObjControlFunction FControlFunction;
};

// ---------------------------------------------------------------------------------------------------
// Settings that exist once per signal source carry the source's name in their path.
int HandlerKindByCommand(const TAppleHandler* handler);
int HandlerKindIndex(const TAppleHandler* handler);
int HandlerKindIndexFrom4(const TAppleHandler* handler);

}  // namespace zs
