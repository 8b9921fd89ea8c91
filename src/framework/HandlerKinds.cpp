/*
 * Implements the settings that are not ranged numbers: switches, selectors, check groups,
 * commands, labels, lists and texts. A text command typically opens a TOriginScope that records
 * who is acting, turns its argument into an index or state, applies it, and only then builds the
 * reply, so a command that sets and asks at once reports the new state. Item positions serve as
 * stored values and as bits of 64-bit masks, which makes the order of a mnemonic list part of a
 * setting's meaning. Old values are spelled in words that ExecCommand can read back, because undo
 * depends on them.
 */
#include "framework/HandlerKinds.h"

#include <charconv>
#include <exception>
#include <stdexcept>

#include "common/Assert.h"
#include "common/TextUtil.h"

namespace zs {

namespace {

// These words serve both as replies and as the old value's text in TOnOffAppleHandler, so they
// must stay among the words its ExecCommand accepts.
const char* const kOnText = "ON";
const char* const kOffText = "OFF";

// Supplies the blank that parts a header from its value: the reply is " ON" when a header is
// wanted and "ON" when not.
std::string KindHeaderBlank(const TAppleHandler& h, bool UndoSetup) { return h.IsHeaderWanted(UndoSetup) ? " " : ""; }

// Marks a command as running for the life of a scope and clears the mark when it ends, also when the
// action throws. Which of the two changes the bound controls are told of differs by entry point.
enum class TTellControls { Never, AtEnd, AtStartAndEnd };

// Holds references to the handler and to its flag, so both must outlive the scope. It is meant to
// be a named local variable: a temporary would clear the flag before the action starts.
class TExecutingMark {
public:
    TExecutingMark(TAppleHandler& h, bool& flag, TTellControls tell) : FH(h), FFlag(flag), FTell(tell) {
        // Set before the controls are told, so that an update which reads the flag already finds
        // the command running.
        FFlag = true;
        if (FTell == TTellControls::AtStartAndEnd) FH.UpdateAllSwitchers();
    }
    // A failure of the controls' update reaches the caller as it did when the update ran after the
    // action; while the action's own failure is on its way, that one goes on and the update's is dropped.
    ~TExecutingMark() noexcept(false) {
        // Cleared before the update, so the controls see the finished state, and the flag is down
        // even if that update throws.
        FFlag = false;
        if (FTell == TTellControls::Never) return;
        // A higher count than at the start means the action itself threw and the stack is being
        // unwound. An exception leaving the destructor at that moment would end the program
        // through std::terminate, so the update's own failure is swallowed in this branch.
        if (std::uncaught_exceptions() > FFailuresAtStart) {
            try {
                FH.UpdateAllSwitchers();
            } catch (...) {}
            return;
        }
        // This call may throw to the caller, which is possible only because the destructor is
        // declared noexcept(false); destructors are noexcept by default.
        FH.UpdateAllSwitchers();
    }
    // A copy would clear the flag and update the controls a second time, possibly while the
    // command still runs.
    TExecutingMark(const TExecutingMark&) = delete;
    TExecutingMark& operator=(const TExecutingMark&) = delete;

private:
    TAppleHandler& FH;
    bool& FFlag;
    TTellControls FTell;
    // Counted at the start because a mark may itself be created while another exception is being
    // handled by a destructor. If the count is 1 at both ends, this action succeeded; if it goes
    // from 1 to 2, this action failed. A plain test for more than zero would confuse the two.
    int FFailuresAtStart = std::uncaught_exceptions();
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
void ParseMnemonicList(const std::string& text, std::vector<std::string>& list, bool upperCase) {
    // Splits at commas and keeps empty items between them, since positions matter: "A,,B" gives
    // three items. A trailing comma adds none, so "A," gives one, and an empty text gives an empty
    // list.
    list.clear();
    std::string item;
    bool any = false;
    for (char c : text) {
        // Drops blanks and control characters anywhere, also inside an item: "CH 1" becomes "CH1".
        // The cast matters where char is signed, as bytes above 127 would be negative there and be
        // dropped as well.
        if (static_cast<unsigned char>(c) <= ' ') continue;
        if (c == ',') {
            list.push_back(item);
            item.clear();
            any = false;
            continue;
        }
        item += upperCase ? AsciiUpper(c) : c;
        any = true;
    }
    if (any) list.push_back(item);
}

// For a list of non-empty items made by ParseMnemonicList, the joined text parses back to the same
// items, as none of them contains a comma or a blank.
std::string JoinMnemonicList(const std::vector<std::string>& list) {
    std::string r;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i) r += ',';
        r += list[i];
    }
    return r;
}

// Unlike ParseMnemonicList, this accepts blanks as separators and quotes around items that contain
// separators. The text a "b, c" d gives the three items a, then b, c as one item, then d.
std::vector<std::string> ParseDelimitedList(const std::string& text) {
    std::vector<std::string> items;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && (static_cast<unsigned char>(text[i]) <= ' ')) ++i;
        if (i >= n) break;
        std::string item;
        if (text[i] == '"') {
            ++i;
            // Within quotes a doubled quote stands for one quote character and a single one closes
            // the item. If the closing quote is absent, the rest of the text belongs to the item.
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != ',' && static_cast<unsigned char>(text[i]) > ' ') item += text[i++];
        }
        items.push_back(item);
        while (i < n && static_cast<unsigned char>(text[i]) <= ' ') ++i;
        // Only one comma is consumed after an item, so "a,,b" yields an empty item in the middle.
        // A comma at the very end adds nothing, because the loop stops there.
        if (i < n && text[i] == ',') ++i;
    }
    return items;
}

// Counterpart of UnquoteArgument. Text that needs no protection is returned as it is, including an
// empty one; otherwise it is wrapped and inner quotes are doubled, so that a;"b becomes "a;""b".
std::string QuoteArgumentIfNeeded(const std::string& text) {
    // A semicolon would split the command, blanks at the ends could be lost, and a leading quote
    // could be taken for the quoted form on reading. A quote further inside, as in 5", does no
    // harm on its own and needs no wrapping.
    bool need = text.find(';') != std::string::npos || (!text.empty() && text.front() == '"') ||
                (!text.empty() &&
                 (static_cast<unsigned char>(text.front()) <= ' ' || static_cast<unsigned char>(text.back()) <= ' '));
    if (!need) return text;
    std::string r = "\"";
    for (char c : text) {
        if (c == '"') r += '"';
        r += c;
    }
    r += '"';
    return r;
}

std::string UnquoteArgument(const std::string& arg) {
    // The length test comes first because a lone quote character is both the front and the back of
    // its text, yet not a quoted form. Such text is returned unchanged.
    if (arg.size() < 2 || arg.front() != '"' || arg.back() != '"') return arg;
    std::string r;
    // Runs over the characters between the outer quotes. The bound in the doubled-quote test keeps
    // the closing quote from being taken as the second half of a pair: "a"" is therefore returned
    // as it came, not shortened.
    for (size_t i = 1; i + 1 < arg.size(); ++i) {
        if (arg[i] == '"') {
            // Inside the quotes a quote is always doubled; a lone one means this is not our form.
            if (i + 2 < arg.size() && arg[i + 1] == '"') {
                r += '"';
                ++i;
                continue;
            }
            return arg;
        }
        r += arg[i];
    }
    return r;
}

// ---------------------------------------------------------------------------------------------------
TOnOffAppleHandler::TOnOffAppleHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                                       bool val0)
    : TValueHandler(std::move(aName), std::move(aBeforeChange), std::move(aAfterChange)), FVar(val0) {}

void TOnOffAppleHandler::SetValue(bool v) {
    ChangeHeldValue(FVar, v, [](bool old) { return std::string(old ? kOnText : kOffText); });
}

void TOnOffAppleHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) {
    // When commands are blocked this handler still obeys but keeps the origin already in force.
    // TRadioSwApplHandler and TCheckSwApplHandler return at once in the same situation, so the
    // flag does not mean the same for all kinds.
    TOriginScope scope(*this, FExecCommandBlocked ? FWhoChangedVariable : ExecOrigin(UndoSetup));
    if (!Argument.empty()) {
        // Case is ignored and 1 or 0 will do as well. Any other word changes nothing, and a query
        // in the same call still gets the present state.
        const std::string a = UpperAscii(Argument);
        if (a == "ON" || a == "1")
            SetValue(true);
        else if (a == "OFF" || a == "0")
            SetValue(false);
    }
    if (Querry) Result = KindHeaderBlank(*this, UndoSetup) + (FVar ? kOnText : kOffText);
}

// ---------------------------------------------------------------------------------------------------
void TGridHandler::SetDisableBtns(uint64_t mask) {
    FDisableBtns = mask;
    UpdateAllSwitchers();
}

void TGridHandler::ChangeListOfMnemonics(const std::string& text) {
    std::vector<std::string> items;
    ParseMnemonicList(text, items, true);
    // Stored indexes and the bits of FDisableBtns refer to positions, so a renaming must keep the
    // number of items. The new text is parsed into a local list to allow this comparison before
    // the old names are replaced.
    ZS_ASSERT(items.size() == FItems.size(), "ItemsCount != OldItemsCount");
    FItems = std::move(items);
    UpdateAllSwitchers();
}

// Compares whole names without regard to case. With duplicate names the first one wins, and -1
// means no match, so callers must test the result before using it as an index.
int TGridHandler::FindItem(const std::string& text) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (SameTextAscii(FItems[i], text)) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------------
TRadioSwApplHandler::TRadioSwApplHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                                         const std::string& ItemMnemonics, int val0)
    : TValueHandler(std::move(aName), std::move(aBeforeChange), std::move(aAfterChange)) {
    ParseMnemonicList(ItemMnemonics, FItems, false);
    // The value is stored in one byte, so the starting index has to lie in 0 to 255. No callback
    // runs for this first value.
    FVar = static_cast<uint8_t>(val0);
}

// Always yields a text for a reply, even without a valid item: "Empty" and "Overflow" are
// placeholders, not item names.
std::string TRadioSwApplHandler::ItemText() const {
    if (FItems.empty()) return "Empty";
    if (FVar >= FItems.size()) return "Overflow";
    return UpperAscii(FItems[FVar]);
}

// Unlike ItemText, an index past the end gives the last item here: with 4 items and FVar at 7 the
// text is that of item 3. ExecCommand ignores names it cannot find, so "Overflow" would restore
// nothing.
std::string TRadioSwApplHandler::UndoText() const {
    if (FItems.empty()) return "Empty";
    size_t i = FVar < FItems.size() ? FVar : FItems.size() - 1;
    return FItems[i];
}

void TRadioSwApplHandler::SetValue(int index) {
    // The upper bound follows from the byte that holds the value: 256 would wrap to 0 and select
    // the first item.
    if (index < 0 || index > 255) return;
    if (IsItemDisabled(static_cast<size_t>(index))) return;
    ChangeHeldValue(FVar, index, [&](uint8_t) { return UndoText(); });
}

// Moves the choice to the first enabled item if the present one becomes disabled. With three
// items, FVar at 0 and mask binary 011, the choice goes to item 2. If no item is enabled, the
// choice stays. The mask is stored first because IsItemDisabled has to judge by the new one.
void TRadioSwApplHandler::SetDisableBtns(uint64_t mask) {
    FDisableBtns = mask;
    if (IsItemDisabled(FVar)) {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (!IsItemDisabled(i)) {
                ChangeValueFromProgram(static_cast<int>(i));
                break;
            }
        }
    }
    UpdateAllSwitchers();
}

void TRadioSwApplHandler::SetNewItemMnemonics(const std::string& text) {
    ParseMnemonicList(text, FItems, true);
    // The new list may have another length, so the old index has no meaning any more. It is
    // written directly, without the before and after callbacks, so code that depends on the choice
    // has to be brought up to date by the caller.
    FVar = 0;
    UpdateAllSwitchers();
}

void TRadioSwApplHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) {
    // While blocked, a query is dropped as well: Result keeps whatever the caller put in it.
    if (FExecCommandBlocked) return;
    TOriginScope scope(*this, ExecOrigin(UndoSetup));
    if (!Argument.empty()) {
        const int i = FindItem(Argument);
        if (i >= 0) SetValue(i);
    }
    if (Querry) Result = KindHeaderBlank(*this, UndoSetup) + ItemText();
}

std::string TRadioSwApplHandler::GetHndInfo() const { return "\tSelector-type \t[" + JoinMnemonicList(FItems) + "]"; }

// ---------------------------------------------------------------------------------------------------
TCheckSwApplHandler::TCheckSwApplHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                                         const std::string& ItemMnemonics, uint64_t initial)
    : TGridHandler(std::move(aName), std::move(aBeforeChange), std::move(aAfterChange)) {
    ParseMnemonicList(ItemMnemonics, FItems, false);
    // Bits beyond the last item are removed, so FVar starts with bits of existing items only.
    FVar = initial & AllItemsMask();
}

uint64_t TCheckSwApplHandler::AllItemsMask() const {
    // Shifting a 64-bit number by 64 is undefined, hence the separate case. Three items give 7,
    // and an empty list gives 0.
    return FItems.size() >= 64 ? ~0ULL : ((1ULL << FItems.size()) - 1);
}

// Lists the checked items in list order: with items A,B,C and FVar at 5 the reply is "A,C". An
// empty set needs a word of its own, since an empty argument would change nothing when sent back;
// ExecCommand reads "ClearALL" in any case.
std::string TCheckSwApplHandler::PlainReply() const {
    std::string r;
    for (size_t i = 0; i < FItems.size() && i < 64; ++i) {
        if ((FVar >> i) & 1u) {
            if (!r.empty()) r += ',';
            r += UpperAscii(FItems[i]);
        }
    }
    return r.empty() ? std::string("ClearALL") : r;
}

// Names are combined into bits: with items A,B,C,D the list "B,D" gives 2 + 8 = 10. Unknown names
// are skipped and repeated ones have no further effect, so a result of 0 can mean that nothing was
// recognised.
uint64_t TCheckSwApplHandler::ParseItemSet(const std::string& list) const {
    uint64_t set = 0;
    size_t start = 0;
    // The condition includes the end of the text, so the last name is also handled; after it start
    // becomes size + 1 and the loop ends.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const int i = FindItem(list.substr(start, comma - start));
        if (i >= 0 && i < 64) set |= 1ULL << i;
        start = comma + 1;
    }
    return set;
}

// The item must lie in 0 to 63 and exist in the list, which the callers check; a larger shift
// would be undefined.
void TCheckSwApplHandler::ChangeItem(int item, bool checked) {
    const uint64_t bit = 1ULL << item;
    const bool old = (FVar & bit) != 0;
    // Taken before the change and for the whole group, so the old text describes the complete set
    // and not just this item.
    const std::string oldReply = PlainReply();
    // Both notes are written before ChangeRoutine, so that a callback run by it can read which
    // item is concerned and in which direction. They are written even if the item already has the
    // wanted state.
    FLastBtnNumber = static_cast<uint8_t>(item);
    FLastInclude = checked;
    ChangeRoutine(
        old != checked, [&] { return oldReply; }, [&] { FVar = checked ? (FVar | bit) : (FVar & ~bit); });
}

// Turns a wanted set into single item changes. With FVar at binary 0011 and newSet at 0110, Exact
// unchecks 0001 and checks 0100, Include only checks 0100, and Exclude only unchecks 0010.
void TCheckSwApplHandler::ApplySet(uint64_t newSet, TApplyMode mode) {
    newSet &= AllItemsMask();
    uint64_t toUncheck = 0, toCheck = 0;
    const int n = static_cast<int>(std::min<size_t>(FItems.size(), 64));
    if (Reapplying()) {
        // Re-applied: every item is pushed again, whatever the mode.
        for (int i = 0; i < n; ++i) {
            if ((newSet >> i) & 1u)
                toCheck |= 1ULL << i;
            else
                toUncheck |= 1ULL << i;
        }
    } else {
        switch (mode) {
            case TApplyMode::Exact:
                toUncheck = FVar & ~newSet;
                toCheck = newSet & ~FVar;
                break;
            case TApplyMode::Include: toCheck = newSet & ~FVar; break;
            case TApplyMode::Exclude: toUncheck = FVar & newSet; break;
        }
        if (!toUncheck && !toCheck) return;
    }
    // Unchecking comes first, so on the way the group never holds old items that are to go
    // together with newly checked ones. ChangeItem runs once for each item, in list order.
    for (int i = 0; i < n; ++i)
        if ((toUncheck >> i) & 1u) ChangeItem(i, false);
    for (int i = 0; i < n; ++i)
        if ((toCheck >> i) & 1u) ChangeItem(i, true);
}

void TCheckSwApplHandler::ChangeValueFromProgram(uint64_t set) {
    TOriginScope scope(*this, wcvFromProgramA);
    ApplySet(set, TApplyMode::Exact);
}

void TCheckSwApplHandler::SetValueOfCheckBoxVarFromProgram(int item, bool checked) {
    // Checked before the scope opens, as ChangeItem shifts by this number without a test of its
    // own.
    if (item < 0 || item >= static_cast<int>(FItems.size()) || item >= 64) return;
    TOriginScope scope(*this, wcvFromProgramA);
    ChangeItem(item, checked);
}

void TCheckSwApplHandler::SetValueOfCheckBoxVarFromSwither(int item, bool checked,
                                                           TWhoChangeSwitcher aWhoChangeSwitcher) {
    if (item < 0 || item >= static_cast<int>(FItems.size()) || item >= 64) return;
    // Stored before the change, so callbacks can already see which control caused it.
    FWhoChangeSwitcher = aWhoChangeSwitcher;
    TOriginScope scope(*this, wcvFromSwitcherA);
    ChangeItem(item, checked);
}

void TCheckSwApplHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) {
    if (FExecCommandBlocked) return;
    TOriginScope scope(*this, ExecOrigin(UndoSetup));
    if (!Argument.empty()) {
        // The first blank separates a keyword from its value, so "Include A,B" has two parts and
        // "A,B" has one. Lists must be written without blanks: in "A, B" the keyword would be
        // "A,", which matches no item, and the command changes nothing.
        size_t blank = Argument.find(' ');
        // "Grp:B2?" asks for one item; a query never sets the group to that item alone.
        const bool itemQuery = Querry && blank == std::string::npos && FindItem(Argument) >= 0;
        // Sends the query through the keyword branch with an empty value. That value is neither on
        // nor off, so the item is left alone and only its state is reported.
        if (itemQuery) blank = Argument.size();
        if (blank == std::string::npos) {
            if (SameTextAscii(Argument, "CLEARALL")) {
                ApplySet(0, TApplyMode::Exact);
            } else if (const uint64_t set = ParseItemSet(Argument); set != 0) {
                // A list that names no item at all is no set: ignored, as an unknown item is (unchecking
                // everything is "ClearALL").
                ApplySet(set, TApplyMode::Exact);
            }
        } else {
            const std::string keyword = UpperAscii(Argument.substr(0, blank));
            const std::string value = blank < Argument.size() ? UpperAscii(Argument.substr(blank + 1)) : std::string();
            if (keyword == "CLEARALL") {
                ApplySet(0, TApplyMode::Exact);
            } else if (keyword == "INCLUDE") {
                ApplySet(ParseItemSet(value), TApplyMode::Include);
            } else if (keyword == "EXCLUDE") {
                ApplySet(ParseItemSet(value), TApplyMode::Exclude);
            } else {
                const int item = FindItem(keyword);
                if (item >= 0 && item < 64) {
                    if (value == "1" || value == "ON")
                        ChangeItem(item, true);
                    else if (value == "0" || value == "OFF")
                        ChangeItem(item, false);
                    if (Querry) {
                        // One item's state; with the header it reads like a path below the group.
                        Result = (IsHeaderWanted(UndoSetup) ? ":" + UpperAscii(FItems[item]) + " " : std::string()) +
                                 (((FVar >> item) & 1u) ? kOnText : kOffText);
                        // Leaves here because the common reply at the end would replace the single
                        // item's state with that of the whole group.
                        return;
                    }
                }
            }
        }
    }
    if (Querry) Result = KindHeaderBlank(*this, UndoSetup) + PlainReply();
}

std::string TCheckSwApplHandler::GetHndInfo() const {
    return "\tGroup-on/off-type \t[" + JoinMnemonicList(FItems) + "]";
}

// ---------------------------------------------------------------------------------------------------
TGridCommandsHandler::TGridCommandsHandler(std::string aName, TApplChangeProc aExecute,
                                           const std::string& ItemMnemonics)
    : TGridHandler(std::move(aName), nullptr, std::move(aExecute)) {
    // The base gets no before-change callback; the action to execute is stored as FAfterChange and
    // called directly, as there is no value that changes.
    ParseMnemonicList(ItemMnemonics, FItems, false);
}

void TGridCommandsHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) {
    TOriginScope scope(*this, FExecCommandBlocked ? FWhoChangedVariable : ExecOrigin(UndoSetup));
    if (Querry || Argument.empty()) return;  // a query never runs a command
    const int i = FindItem(Argument);
    if (i < 0 || IsItemDisabled(static_cast<size_t>(i))) return;
    // Stored before the action is called, since one action serves the whole list and reads the
    // index, or GetMnemonicOfChoicedCommand, to learn which command was meant.
    FCmndIndex = static_cast<uint8_t>(i);
    if (FAfterChange) FAfterChange(this);
}

void TGridCommandsHandler::PressCommandButton(int index) {
    if (index < 0 || index >= static_cast<int>(FItems.size())) return;
    TOriginScope scope(*this, wcvFromSwitcherA);
    FCmndIndex = static_cast<uint8_t>(index);
    if (FAfterChange) FAfterChange(this);
}

std::string TGridCommandsHandler::GetMnemonicOfChoicedCommand() const {
    return FCmndIndex < FItems.size() ? FItems[FCmndIndex] : std::string();
}

std::string TGridCommandsHandler::GetHndInfo() const {
    return "\tMulti-Command-type \t[" + JoinMnemonicList(FItems) + "]";
}

// ---------------------------------------------------------------------------------------------------
TMainCommandAppleHandler::TMainCommandAppleHandler(std::string aName, int ARadioMenuItem, TApplChangeProc aWhatDo,
                                                   const std::string& MenuMnemonic)
    : TAppleHandler(std::move(aName), nullptr, std::move(aWhatDo)) {
    // Without a menu text this is a plain command and ARadioMenuItem has no effect. With one, a
    // negative ARadioMenuItem gives a menu that has no chosen item at the start.
    if (!MenuMnemonic.empty()) {
        ParseMnemonicList(MenuMnemonic, FMenuItems, false);
        FHasMenu = true;
        FRadioMenu = ARadioMenuItem >= 0;
        FRadioMenuChoicedItem = ARadioMenuItem;
    }
}

void TMainCommandAppleHandler::RunAction(TWhoChangedVariable origin) {
    TOriginScope scope(*this, origin);
    if (FAfterChange) FAfterChange(this);
}

void TMainCommandAppleHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result,
                                           bool UndoSetup) {
    if (Querry) {
        // A query only reports; it never performs the command.
        Result = KindHeaderBlank(*this, UndoSetup);
        // Only a menu command with a valid choice has something to report; otherwise the reply is
        // the header blank or nothing.
        if (FHasMenu && FRadioMenuChoicedItem >= 0 && FRadioMenuChoicedItem < static_cast<int>(FMenuItems.size()))
            Result += FMenuItems[static_cast<size_t>(FRadioMenuChoicedItem)];
        return;
    }
    // Outlives the origin scope, which is opened and closed inside RunAction, so the final update
    // of the controls comes after the origin scope has ended.
    TExecutingMark executing(*this, FExecuting, TTellControls::AtStartAndEnd);
    if (FHasMenu) {
        // Reset first, so an argument that names no item reaches the action as -1. The action runs
        // all the same, while FRadioMenuChoicedItem keeps the last valid choice: with items A,B,
        // argument "C" leaves a chosen B in place.
        FLastMenuItem = -1;
        for (size_t i = 0; i < FMenuItems.size(); ++i) {
            if (SameTextAscii(FMenuItems[i], Argument)) {
                FLastMenuItem = static_cast<int32_t>(i);
                break;
            }
        }
        if (FLastMenuItem >= 0) FRadioMenuChoicedItem = FLastMenuItem;
    }
    RunAction(ExecOrigin(UndoSetup));
}

// A negative n stands for an event without a menu item: the action sees it in FLastMenuItem, but
// the remembered choice is kept. The controls are updated only once, after the action.
void TMainCommandAppleHandler::ReportButtonOrMenuEventsFromSwitcher(int n) {
    TExecutingMark executing(*this, FExecuting, TTellControls::AtEnd);
    if (FHasMenu) {
        FLastMenuItem = n;
        if (n >= 0) FRadioMenuChoicedItem = n;
    }
    RunAction(wcvFromSwitcherA);
}

// ---------------------------------------------------------------------------------------------------
TSideCommandAppleHandler::TSideCommandAppleHandler(std::string aName, TApplChangeProc aWhatDo)
    : TAppleHandler(std::move(aName), nullptr, std::move(aWhatDo)) {}

void TSideCommandAppleHandler::ExecCommand(const std::string&, bool Querry, std::string& Result, bool UndoSetup) {
    // This command has no value to report, so a query yields an empty text and leaves before
    // anything is run.
    Result.clear();
    if (Querry) return;
    TOriginScope scope(*this, ExecOrigin(UndoSetup));
    // Declared after the origin scope and therefore destroyed before it: the controls are told of
    // the end while the scope of this command is still open. Swapping the two lines would change
    // that order.
    TExecutingMark executing(*this, FExecuting, TTellControls::AtStartAndEnd);
    RunInNewUndoStep();
}

void TSideCommandAppleHandler::CommandBtnPressedFromSwither() {
    TOriginScope scope(*this, wcvFromSwitcherA);
    TExecutingMark executing(*this, FExecuting, TTellControls::Never);
    RunInNewUndoStep();
}

// The step is opened before the action so that the changes it makes are recorded in the new step
// and not in the preceding one. A handler without an environment or hook still runs its action.
void TSideCommandAppleHandler::RunInNewUndoStep() {
    if (FEnv && FEnv->StartUndoStepProc) FEnv->StartUndoStepProc();
    if (FAfterChange) FAfterChange(this);
}

// Opens no new undo step and does not raise FExecuting, so an action started by other program code
// does not split the undo step that code is working in.
void TSideCommandAppleHandler::ExecCommandFromProgram() {
    TOriginScope scope(*this, wcvFromProgramA);
    if (FAfterChange) FAfterChange(this);
}

// ---------------------------------------------------------------------------------------------------
TLabelApplHandler::TLabelApplHandler(std::string aName, std::string InitString)
    : TAppleHandler(std::move(aName), nullptr, nullptr), FValue(std::move(InitString)) {}

void TLabelApplHandler::ExecCommand(const std::string&, bool Querry, std::string& Result, bool UndoSetup) {
    // The argument is ignored: a label can be read by command but changed only by the program.
    if (Querry) Result = KindHeaderBlank(*this, UndoSetup) + FValue;
}

void TLabelApplHandler::ChangeValueFromProgram(const std::string& text) {
    if (text == FValue) return;
    FValue = text;
    UpdateAllSwitchers();
}

void TLabelApplHandler::DirectSetTextAndBgColor(uint32_t textColor, uint32_t bgColor) {
    // Returns only if both colours are unchanged, so a difference in either one updates the
    // controls.
    if (textColor == FMainColor && bgColor == FBG_Color) return;
    FMainColor = textColor;
    FBG_Color = bgColor;
    UpdateAllSwitchers();
}

// ---------------------------------------------------------------------------------------------------
TSourceApplHandler::TSourceApplHandler(std::string aName, int val0, const std::string& ItemMnemonics,
                                       TSourceItemsDelimitedStringsFunc GetSourceItemsDelimitedStrings,
                                       TTextAndBgColorOfItemFunc GetTextAndBgColorOfItem, TApplChangeProc aAfterChange,
                                       uint64_t IndividualDisabledSources, TApplChangeProc aBeforeChange)
    : TValueHandler(std::move(aName), std::move(aBeforeChange), std::move(aAfterChange)),
      FVar(val0),
      FIndividualDisableBtns(IndividualDisabledSources),
      FSourceItemsDelimitedStrings(std::move(GetSourceItemsDelimitedStrings)),
      FTextAndBgColorOfItem(std::move(GetTextAndBgColorOfItem)) {
    ParseMnemonicList(ItemMnemonics, FMnemonicItems, false);
}

// A source is off if either mask has its bit: common 0001 and individual 0100 disable sources 0
// and 2. Indexes outside 0 to 63 have no bit and count as enabled; testing them first also avoids
// an undefined shift.
bool TSourceApplHandler::IsSourceDisabled(int i) const {
    if (i < 0 || i >= 64) return false;
    return (((FCommonDisableBtns | FIndividualDisableBtns) >> i) & 1u) != 0;
}

// Tells a missing list from a bad index in the text it returns, so callers can use the result
// without a check.
std::string TSourceApplHandler::SourceText(int index) const {
    if (index >= 0 && index < static_cast<int>(FMnemonicItems.size())) return FMnemonicItems[index];
    return FMnemonicItems.empty() ? std::string("Empty") : std::string("Overflow");
}

void TSourceApplHandler::SetValue(int index) {
    if (index < 0 || index >= static_cast<int>(FMnemonicItems.size())) return;
    // Applies to commands and program code alike, as both arrive here: a disabled source is
    // ignored without an error.
    if (IsSourceDisabled(index)) return;
    ChangeHeldValue(FVar, index, [&](int old) { return SourceText(old); });
}

// Shared by both mask setters, which store their mask first so that IsSourceDisabled sees the new
// state. With disabled bits 0101 and source 0 chosen, the choice moves to source 1. If all listed
// sources are disabled, the choice stays and the controls are merely updated.
void TSourceApplHandler::MoveOffDisabledSource() {
    if (IsSourceDisabled(FVar)) {
        for (int i = 0; i < static_cast<int>(FMnemonicItems.size()); ++i) {
            if (!IsSourceDisabled(i)) {
                ChangeValueFromProgram(i);
                return;
            }
        }
    }
    UpdateAllSwitchers();
}

void TSourceApplHandler::SetCommonDisableBtns(uint64_t bits) {
    FCommonDisableBtns = bits;
    MoveOffDisabledSource();
}

void TSourceApplHandler::SetIndividualDisableBtns(uint64_t bits) {
    FIndividualDisableBtns = bits;
    MoveOffDisabledSource();
}

void TSourceApplHandler::SetCommonHiddenBtns(uint64_t bits) {
    // Hiding does not move the choice, unlike disabling, so a hidden source can remain the current
    // one.
    FCommonHiddenBtns = bits;
    UpdateAllSwitchers();
}

void TSourceApplHandler::ReturnAllconditionsOfHandler(int& index, uint64_t& disabled, std::string& itemsText,
                                                      uint64_t& hidden) const {
    if (FSourceItemsDelimitedStrings) {
        itemsText = FSourceItemsDelimitedStrings();
        index = FVar;
        disabled = FCommonDisableBtns | FIndividualDisableBtns;
        hidden = FCommonHiddenBtns;
    } else {
        itemsText = "No Items";
        index = 0;
        // Bit 0 is set so that the single line "No Items" counts as disabled and cannot be picked.
        disabled = 1;
        hidden = 0;
    }
}

void TSourceApplHandler::DefineColorsOfItem(int item, uint32_t& textColor, uint32_t& bgColor) const {
    if (FTextAndBgColorOfItem) {
        FTextAndBgColorOfItem(item, textColor, bgColor);
    } else {
        textColor = 0xFF0000;
        bgColor = 0xFFFF;
    }
}

void TSourceApplHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) {
    TOriginScope scope(*this, FExecCommandBlocked ? FWhoChangedVariable : ExecOrigin(UndoSetup));
    if (!Argument.empty()) {
        for (int i = 0; i < static_cast<int>(FMnemonicItems.size()); ++i) {
            if (SameTextAscii(FMnemonicItems[i], Argument)) {
                SetValue(i);
                break;
            }
        }
    }
    if (Querry) Result = KindHeaderBlank(*this, UndoSetup) + SourceText(FVar);
}

std::string TSourceApplHandler::GetHndInfo() const {
    std::vector<std::string> shown;
    // Leaves out only the sources disabled for this handler; those disabled by the common mask are
    // still listed. Testing i >= 64 first keeps the shift within range, and such sources are
    // always shown.
    for (size_t i = 0; i < FMnemonicItems.size(); ++i)
        if (i >= 64 || !((FIndividualDisableBtns >> i) & 1u)) shown.push_back(FMnemonicItems[i]);
    return "\tSelector-type Source \t[" + JoinMnemonicList(shown) + "]";
}

// ---------------------------------------------------------------------------------------------------
TFlyListBoxHandler::TFlyListBoxHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                                       int val0)
    : TValueHandler(std::move(aName), std::move(aBeforeChange), std::move(aAfterChange)), FVar(val0) {}

void TFlyListBoxHandler::SetValue(int index) {
    // Measured against the current list, so the items have to be supplied before an index can be
    // chosen.
    if (index < 0 || index >= FImetsCount) return;
    ChangeHeldValue(FVar, index, [](int old) { return std::to_string(old); });
}

void TFlyListBoxHandler::SetItemsDelimitedStrings(const std::string& text) {
    FtemsDelimitedString = text;
    // FVar is left as it is, even if the new list is shorter. GetCurrentString then returns an
    // empty text until a valid index is set.
    FItemsCache = ParseDelimitedList(text);
    FImetsCount = static_cast<int32_t>(FItemsCache.size());
    UpdateAllSwitchers();
}

std::string TFlyListBoxHandler::GetCurrentString() const {
    if (FVar < 0 || FVar >= static_cast<int>(FItemsCache.size())) return {};
    return FItemsCache[static_cast<size_t>(FVar)];
}

// Compares exactly, including case, unlike FindItem. The first of several equal strings is
// returned, or -1 if there is none.
int TFlyListBoxHandler::GetNumberOfString(const std::string& text) const {
    for (size_t i = 0; i < FItemsCache.size(); ++i)
        if (FItemsCache[i] == text) return static_cast<int>(i);
    return -1;
}

void TFlyListBoxHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) {
    TOriginScope scope(*this, FExecCommandBlocked ? FWhoChangedVariable : ExecOrigin(UndoSetup));
    if (!Argument.empty()) {
        // Trimmed because std::from_chars does not skip leading blanks itself.
        const std::string a = TrimBlanks(Argument);
        int n = 0;
        auto [ptr, ec] = std::from_chars(a.data(), a.data() + a.size(), n);
        // The end pointer must be checked as well as the error code: for "12x" from_chars reports
        // success with 12 and stops at the x. Blank text, overflow and a leading plus sign fail
        // too. The exception comes before SetValue, so the old index is kept, whereas a valid
        // number outside the list is ignored silently.
        if (a.empty() || ec != std::errc() || ptr != a.data() + a.size())
            throw std::invalid_argument("'" + Argument + "' is not a valid integer value");
        SetValue(n);
    }
    if (Querry) Result = KindHeaderBlank(*this, UndoSetup) + std::to_string(FVar);
}

// ---------------------------------------------------------------------------------------------------
void TTextStringAppleHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result,
                                          bool UndoSetup) {
    TOriginScope scope(*this, FExecCommandBlocked ? FWhoChangedVariable : ExecOrigin(UndoSetup));
    if (!Argument.empty()) {
        // An empty argument means that nothing is to be set, so clearing the text needs this word.
        // The reply uses the same word for an empty text, which lets it be sent back.
        if (SameTextAscii(Argument, "~EMPTY~"))
            FVar.clear();
        else
            FVar = UnquoteArgument(Argument);
    }
    if (Querry) {
        const std::string shown = FVar.empty() ? std::string("~Empty~") : FVar;
        // Setup lines are replayed through the command splitter, so they carry the quoted form.
        Result = KindHeaderBlank(*this, UndoSetup) + (UndoSetup ? QuoteArgumentIfNeeded(shown) : shown);
    }
}

void TTextStringAppleHandler::ChangeValueFromProgram(const std::string& text) {
    TOriginScope scope(*this, wcvFromProgramA);
    // Copied before FBeforeChange runs, so the undo entry holds the earlier text even if that
    // callback touches the variable.
    const std::string old = FVar;
    const bool changed = text != old;
    // Equal text is normally ignored, but while settings are re-applied it continues so that
    // FAfterChange runs again. FBeforeChange is still skipped then, as nothing changes.
    if (!changed && !Reapplying()) return;
    if (changed && FBeforeChange) FBeforeChange(this);
    // An empty old text is recorded as "~Empty~": an empty argument would leave the text unchanged.
    if (WantsUndoEntry()) RecordUndoEntry(old.empty() ? std::string("~Empty~") : QuoteArgumentIfNeeded(old));
    // Stored between the two callbacks: FBeforeChange still sees the old text and FAfterChange the
    // new one.
    FVar = text;
    if (FAfterChange) FAfterChange(this);
}

// ---------------------------------------------------------------------------------------------------
TApplStringHandler::TApplStringHandler(TApplStringFunction AGpibStringFunct, uint8_t Tag)
    : TAppleHandler("?", nullptr, nullptr), FTag(Tag), FGpibStringFunct(std::move(AGpibStringFunct)) {}

void TApplStringHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) {
    TOriginScope scope(*this, FExecCommandBlocked ? FWhoChangedVariable : ExecOrigin(UndoSetup));
    // With neither an argument nor a query the function is not called and Result stays untouched.
    // FTag is passed along so that one function can serve several handlers.
    if ((!Argument.empty() || Querry) && FGpibStringFunct) Result = FGpibStringFunct(this, Argument, Querry, FTag);
}

// Gives the item name as a reply prefix, or nothing when headers are off: item "CH1" with a gap of
// one blank becomes ":CH1 ".
std::string EchoedItem(const TSettingsEnv& env, const std::string& item, const char* gap) {
    return env.IsHeaderOn() ? ":" + item + gap : std::string();
}

// ---------------------------------------------------------------------------------------------------
TApplComplexObjHandler::TApplComplexObjHandler(TApplComplexObjControlFunction ControlFunction)
    : TAppleHandler("?", nullptr, nullptr), FControlFunction(std::move(ControlFunction)) {}

// The text is used in both directions: in write mode it brings the settings in, in read mode the
// function fills it. A handler without a function cannot work, hence the assertion.
void TApplComplexObjHandler::ControlFunction(std::string& text, bool UndoSetup, bool WriteMode) {
    ZS_ASSERT(static_cast<bool>(FControlFunction), "NO FUNCTION");
    FControlFunction(text, UndoSetup, WriteMode);
}

void TApplComplexObjHandler::ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool) {
    // A query starts with an empty text for the function to fill and ignores its argument. After a
    // write, Result carries whatever the function left in the text.
    std::string text = Querry ? std::string() : Argument;
    ControlFunction(text, true, !Querry);
    Result = " " + text;
}

// Records the object's state as it is at this moment, read through the function in read mode. It
// must therefore be called before the change that is to be undone; afterwards it would record the
// new state.
void TApplComplexObjHandler::UpdateUndo(bool UndoSetup) {
    std::string text;
    ControlFunction(text, UndoSetup, false);
    // Assigned directly, not through a TOriginScope, so the origin is in place when the entry is
    // recorded and stays so after the return.
    FWhoChangedVariable = UndoSetup ? wcvFromSetupUndoA : wcvFromSwitcherA;
    RecordUndoEntry(text);
}

// ---------------------------------------------------------------------------------------------------
namespace {
// The position in this table is the number that HandlerKindByCommand returns: 0 to 3 for CH1 to
// CH4, 4 to 7 for F1 to F4 and 8 to 11 for M1 to M4. The range checks below rely on this order.
const char* const kSourceNames[] = {"CH1", "CH2", "CH3", "CH4", "F1", "F2",   "F3",    "F4",  "M1",
                                    "M2",  "M3",  "M4",  "XY",  "DB", "HIST", "CONST", "NONE"};
}

// Looks for a source name anywhere in the command, ignoring case. Table order decides, not the
// place in the text: a command containing both F1 and CH2 gives 1, for CH2. A null handler is
// treated as an empty command, which matches nothing and ends in ZS_FAIL.
int HandlerKindByCommand(const TAppleHandler* handler) {
    const std::string cmd = UpperAscii(handler ? handler->Command() : std::string());
    // The bound must equal the number of names in the table.
    for (int i = 0; i < 17; ++i)
        if (cmd.find(kSourceNames[i]) != std::string::npos) return i;
    ZS_FAIL("HandlerKindByCommand: no source in " + cmd);
}

// Accepts only channels, F and M sources, so the result can index a table of 12 entries.
int HandlerKindIndex(const TAppleHandler* handler) {
    const int k = HandlerKindByCommand(handler);
    ZS_ASSERT(k >= 0 && k <= 11, "UNKNOWN Handler");
    return k;
}

int HandlerKindIndexFrom4(const TAppleHandler* handler) {
    const int k = HandlerKindByCommand(handler);
    // Channels are refused here, but the number is not shifted: F1 still gives 4 and M4 gives 11.
    // A caller with a table that begins at F1 has to subtract 4.
    ZS_ASSERT(k >= 4 && k <= 11, "UNKNOWN Handler");
    return k;
}

}  // namespace zs
