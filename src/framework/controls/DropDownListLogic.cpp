/*
 * Keeps the state of a drop-down list and works out its geometry without any window code. Item
 * numbers count all items, row numbers just the enabled ones, and two maps built from the item
 * count and the disabled mask translate between them. A user's choice goes from row to item to
 * SetItemIndex, which pushes it to the setting; UpdateFromHandler pulls the other way and writes
 * the fields directly. Handlers are told apart by dynamic_cast, so a null one takes the same path
 * as one of the wrong kind.
 */
#include "framework/controls/DropDownListLogic.h"

#include <algorithm>

#include "framework/HandlerKinds.h"

namespace zs {

int DropDownButtonIndexAt(int width, int height, int x, int y) {
    // A three-pixel border belongs to neither part. At 103 by 24, x from 3 to 99 and y from 3 to
    // 20 hit the control, and x from 83 on is the arrow.
    if (x < 3 || x > width - 4 || y < 3 || y > height - 4) return -1;
    return x >= width - 20 ? 1 : 0;
}

TScreenRect DropDownFaceRect(int width, int height) { return {2, 2, width - 2 - 15, height - 2}; }

TScreenRect DropDownArrowRect(int width, int height) {
    const TScreenRect face = DropDownFaceRect(width, height);
    // Starts one pixel inside the face so the two share an edge: at width 103 the face ends at 86
    // and the arrow runs from 85 to 101.
    return {face.Right - 1, 2, face.Right + 15, height - 2};
}

int DropDownListWidth(int controlWidth, int addedWidth, int widestFirst, int widestSecond) {
    int w = controlWidth - 4;
    if (addedWidth > 0) {
        // Growth is capped at addedWidth beyond the control. With a control of 103, 50 added and
        // columns of 80 and 60, the 99 grows to 160 and is cut to 153.
        w = std::max(w, widestFirst + widestSecond + 20);
        w = std::min(w, controlWidth + addedWidth);
    }
    return w;
}

int DropDownTabStop(int widestFirst, int widestSecond, int dropWidth) {
    // Six tenths of the spare width go between the columns, with the fraction dropped: columns of
    // 40 and 30 in a width of 99 leave 29 spare, so the stop is at 57.
    return static_cast<int>(widestFirst + 0.6 * (dropWidth - widestFirst - widestSecond));
}

int DroppedListTop(int top, int rows, int rowHeight, int screenHeight) {
    const int height = rows * rowHeight + 2;
    // Negative room is the overshoot. Ten rows of 18 at top 700 on a screen of 768 are 182 high,
    // giving room -113 and a top of 587.
    const int room = screenHeight - top + 1 - height;
    return room < 0 ? top + room : top;
}

void SplitItemColumns(const std::string& item, std::string& first, std::string& second) {
    const size_t tab = item.find('\t');
    // Without a tab, find gives npos and substr takes the whole item. Later tabs stay in the
    // second column.
    first = item.substr(0, tab);
    second = tab == std::string::npos ? std::string() : item.substr(tab + 1);
}

TDropDownListLogic::TDropDownListLogic(TDropDownKind kind) : FKind(kind) { RebuildMaps(); }

void TDropDownListLogic::DoRepaint() const {
    if (Repaint) Repaint();
}

void TDropDownListLogic::SetItems(const std::vector<std::string>& items) {
    FItems = items;
    RebuildMaps();
    DoRepaint();
}

bool TDropDownListLogic::IsItemEnabled(int item) const {
    if (item < 0 || item >= static_cast<int>(FItems.size())) return false;
    // The mask covers items 0 to 63. Shifting by 64 or more is undefined, so items beyond that are
    // always enabled.
    return item >= 64 || !((FDisabledBtns >> item) & 1u);
}

// Both maps follow the items as well as the mask: a map left from an earlier item list would send a
// row of the new list to the wrong item.
void TDropDownListLogic::RebuildMaps() {
    // With three items and mask 2, item 1 gets kDisabledRow, items 0 and 2 get rows 0 and 1, and
    // the enabled count is 2. Entries of FItemOfRow past that count are just filler, which
    // ItemOfRow refuses to return.
    const size_t n = std::max<size_t>(64, FItems.size());
    FRowOfItem.assign(n, kDisabledRow);
    FItemOfRow.assign(n, 0);
    for (size_t i = 0; i < n; ++i) FItemOfRow[i] = static_cast<int>(i);
    int row = 0;
    for (int i = 0; i < static_cast<int>(FItems.size()); ++i) {
        if (!IsItemEnabled(i)) continue;
        FRowOfItem[static_cast<size_t>(i)] = row;
        FItemOfRow[static_cast<size_t>(row)] = i;
        ++row;
    }
    FCountOfEnabledItems = row;
}

void TDropDownListLogic::SetDisabledBtns(uint64_t mask) {
    if (mask == FDisabledBtns) return;
    FDisabledBtns = mask;
    RebuildMaps();
}

int TDropDownListLogic::RowOfItem(int item) const {
    if (item < 0 || item >= static_cast<int>(FRowOfItem.size())) return kDisabledRow;
    return FRowOfItem[static_cast<size_t>(item)];
}

int TDropDownListLogic::ItemOfRow(int row) const {
    if (row < 0 || row >= FCountOfEnabledItems) return -1;
    return FItemOfRow[static_cast<size_t>(row)];
}

std::vector<std::string> TDropDownListLogic::DroppedRows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < static_cast<int>(FItems.size()); ++i)
        if (IsItemEnabled(i)) rows.push_back(FItems[static_cast<size_t>(i)]);
    return rows;
}

void TDropDownListLogic::SetItemIndex(int v) {
    // Selecting the current item again ends here, so the setting is not told of a change that did
    // not happen.
    if (v == FItemIndex) return;
    FItemIndex = v;
    DoRepaint();
    // SendItemIndex: all three kinds hand the index to their setting as a control's change.
    if (auto* r = dynamic_cast<TRadioSwApplHandler*>(FHandler); r && FKind == ddkRadio)
        r->SwitchValueFromSwitcher(v);
    else if (auto* s = dynamic_cast<TSourceApplHandler*>(FHandler); s && FKind == ddkSource)
        s->SwitchValueFromSwitcher(v);
    else if (auto* f = dynamic_cast<TFlyListBoxHandler*>(FHandler); f && FKind == ddkFly)
        f->SwitchValueFromSwitcher(v);
}

void TDropDownListLogic::ConvertDropDownNumberToItemIndexAndSetIt(int row) {
    const int item = ItemOfRow(row);
    // A row outside the dropped list gives -1 and leaves the selection alone.
    if (item >= 0) SetItemIndex(item);
}

std::string TDropDownListLogic::GetItemText() const {
    if (FItems.empty()) return "No Items";
    if (FItemIndex < 0 || FItemIndex >= static_cast<int>(FItems.size())) return "Bad Items";
    const std::string& item = FItems[static_cast<size_t>(FItemIndex)];
    if (FKind == ddkRadio) return item;
    std::string first, second;
    SplitItemColumns(item, first, second);
    return item.find('\t') == std::string::npos ? item : first + "   " + second;
}

void TDropDownListLogic::FaceColors(uint32_t& text, uint32_t& bg) const {
    const auto* s = dynamic_cast<const TSourceApplHandler*>(FHandler);
    if (!s) {
        text = 0x0000FF;  // red on white while unbound
        bg = 0xFFFFFF;
        return;
    }
    s->DefineColorsOfItem(FItemIndex, text, bg);
}

void TDropDownListLogic::RowColors(int row, uint32_t& text, uint32_t& bg) const {
    const auto* s = dynamic_cast<const TSourceApplHandler*>(FHandler);
    // Rows skip disabled items, so the row must become an item before its colour is looked up.
    const int item = ItemOfRow(row);
    if (!s || item < 0) {
        text = 0x000000;
        bg = 0xFFFFFF;
        return;
    }
    s->DefineColorsOfItem(item, text, bg);
}

int TDropDownListLogic::NextEnabledItem() const {
    for (int i = FItemIndex + 1; i < static_cast<int>(FItems.size()); ++i)
        if (IsItemEnabled(i)) return i;
    return -1;
}

int TDropDownListLogic::PreviousEnabledItem() const {
    // The clamp lets an index past the end start at the last item: index 9 with three items starts
    // at 2. The search does not wrap round.
    for (int i = std::min(FItemIndex, static_cast<int>(FItems.size())) - 1; i >= 0; --i)
        if (IsItemEnabled(i)) return i;
    return -1;
}

void TDropDownListLogic::SelectNext() {
    if (const int i = NextEnabledItem(); i >= 0) SetItemIndex(i);
}

void TDropDownListLogic::SelectPrevious() {
    if (const int i = PreviousEnabledItem(); i >= 0) SetItemIndex(i);
}

bool TDropDownListLogic::UpdateFromHandler() {
    switch (FKind) {
        case ddkRadio: {
            auto* r = dynamic_cast<TRadioSwApplHandler*>(FHandler);
            if (!r) return false;
            int index = 0;
            uint64_t disabled = 0;
            r->ReturnAllconditionsOfHandler(index, disabled);
            // Written directly because SetItemIndex would send the value just read back to the
            // setting as a user's change.
            FItemIndex = index;
            SetDisabledBtns(disabled);
            break;
        }
        case ddkSource: {
            auto* s = dynamic_cast<TSourceApplHandler*>(FHandler);
            if (!s) return false;
            int index = 0;
            uint64_t disabled = 0, hidden = 0;
            std::string text;
            s->ReturnAllconditionsOfHandler(index, disabled, text, hidden);
            std::vector<std::string> items = ParseDelimitedList(text);
            // Hiding only adds a suffix to the text; whether the source has a row still depends on
            // the disabled mask.
            for (size_t i = 0; i < items.size() && i < 64; ++i)
                if ((hidden >> i) & 1u) items[i] += "  (Hidden)";
            const bool countChanged = items.size() != FItems.size();
            FItems = std::move(items);
            FItemIndex = index;
            // SetDisabledBtns returns early on an unchanged mask, so a new item count needs its
            // own rebuild. New texts alone leave the maps valid.
            if (countChanged) RebuildMaps();
            SetDisabledBtns(disabled);
            break;
        }
        case ddkFly: {
            auto* f = dynamic_cast<TFlyListBoxHandler*>(FHandler);
            if (!f) return false;
            int index = 0;
            std::string text;
            f->ReturnAllconditionsOfHandler(index, text);
            std::vector<std::string> items = ParseDelimitedList(text);
            const bool countChanged = items.size() != FItems.size();
            FItems = std::move(items);
            FItemIndex = index;
            // This kind reads no disabled mask, so the one already stored goes on applying to the
            // new items.
            if (countChanged) RebuildMaps();
            break;
        }
    }
    DoRepaint();
    return true;
}

std::string TDropDownListLogic::WrongKindFault() const {
    switch (FKind) {
        case ddkRadio: return "the setting is not a one-of-n selector";
        case ddkSource: return "the setting is not a signal-source selector";
        default: return "the setting is not a list of run-time items";
    }
}

std::string TDropDownListLogic::AfterRegistrationFault(const std::string& componentName) const {
    if (FKind == ddkRadio) {
        const auto* r = dynamic_cast<const TRadioSwApplHandler*>(FHandler);
        // A setting of the wrong kind is not reported here, as UpdateFromHandler already detects
        // it.
        if (!r) return {};
        const int n = r->ReturnButtonsQuantity();
        if (static_cast<int>(FItems.size()) == n) return {};
        // Two exceptions allow a differing count: a single "N/U" item, and a component name
        // containing "DiffBtnCnt".
        if (FItems.size() == 1 && FItems[0] == "N/U") return {};
        if (componentName.find("DiffBtnCnt") != std::string::npos) return {};
        return "the list has " + std::to_string(FItems.size()) + " items, the setting " + std::to_string(n);
    }
    if (FKind == ddkSource) {
        const auto* s = dynamic_cast<const TSourceApplHandler*>(FHandler);
        if (!s) return {};
        const int n = s->ReturnMnemonicsQuantity();
        if (static_cast<int>(FItems.size()) == n) return {};
        return "the list has " + std::to_string(FItems.size()) + " sources, the setting " + std::to_string(n);
    }
    return {};
}

void TDropDownListLogic::SetColorRedYellow(bool v) {
    if (v == FColorRedYellow) return;
    FColorRedYellow = v;
    DoRepaint();
}

}  // namespace zs
