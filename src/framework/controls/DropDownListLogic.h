#pragma once
// The drop-down list boxes without their widgets: the items and the selected one, the maps between
// items and the rows of the dropped list (disabled items have no row), the face text, the keys, the
// width and placement of the dropped list, and how each kind reads its setting: a selector with a fixed
// item list, a signal-source selector whose items, hidden sources and colours come from the setting, and
// a list whose items the setting changes at run time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/ScreenRect.h"
#include "framework/AppleHandler.h"

namespace zs {

enum TDropDownKind : uint8_t { ddkRadio, ddkSource, ddkFly };

constexpr int kDropDownDefaultHeight = 24;
constexpr int kDroppedRowHeight = 18;
constexpr int kDisabledRow = 255;

// Face (0) and arrow (1) of a control of the given size; -1 outside both.
int DropDownButtonIndexAt(int width, int height, int x, int y);
TScreenRect DropDownFaceRect(int width, int height);
TScreenRect DropDownArrowRect(int width, int height);
// The width of the dropped list: the control less 4, widened for the widest columns when allowed to grow.
int DropDownListWidth(int controlWidth, int addedWidth, int widestFirst, int widestSecond);
// Where the second column of a dropped row starts, in pixels from the first.
int DropDownTabStop(int widestFirst, int widestSecond, int dropWidth);
// The top of the dropped list: moved up so that its last row stays on a screen of the given height.
int DroppedListTop(int top, int rows, int rowHeight, int screenHeight);
// The two columns of an item (split at its first tab).
void SplitItemColumns(const std::string& item, std::string& first, std::string& second);

class TDropDownListLogic {
public:
    explicit TDropDownListLogic(TDropDownKind kind);

    // The widget's repaint; an empty one is skipped.
    std::function<void()> Repaint;

    TDropDownKind Kind() const { return FKind; }
    void SetHandler(TAppleHandler* h) { FHandler = h; }
    TAppleHandler* Handler() const { return FHandler; }

    // Items of a list with a fixed item list (the design-time items).
    void SetItems(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return FItems; }
    int ItemIndex() const { return FItemIndex; }
    // A new index is stored, shown and sent to the setting.
    void SetItemIndex(int v);
    void ConvertDropDownNumberToItemIndexAndSetIt(int row);
    void SetDisabledBtns(uint64_t mask);
    uint64_t DisabledBtns() const { return FDisabledBtns; }
    bool IsItemEnabled(int item) const;
    // Row of item i in the dropped list (kDisabledRow for a disabled item), and the item of row j.
    int RowOfItem(int item) const;
    int ItemOfRow(int row) const;
    int CountOfEnabledItems() const { return FCountOfEnabledItems; }
    // The texts of the enabled items, in item order: the rows of the dropped list.
    std::vector<std::string> DroppedRows() const;

    // What the face shows.
    std::string GetItemText() const;
    // Face colours of a source list (from the setting's colours of the selected item).
    void FaceColors(uint32_t& text, uint32_t& bg) const;
    // Colours of dropped row `row` of a source list.
    void RowColors(int row, uint32_t& text, uint32_t& bg) const;

    int NextEnabledItem() const;      // -1 at the end
    int PreviousEnabledItem() const;  // -1 at the start
    // Down and Up select the next or previous enabled item at once.
    void SelectNext();
    void SelectPrevious();

    // Reads the setting; false (nothing changed) when the setting is not of the kind's kind.
    bool UpdateFromHandler();
    // The binding fault right after binding, empty when none.
    std::string AfterRegistrationFault(const std::string& componentName) const;
    // The fault text for a setting of the wrong kind.
    std::string WrongKindFault() const;

    bool ColorRedYellow() const { return FColorRedYellow; }
    void SetColorRedYellow(bool v);
    int AddedWidth() const { return FAddedWidth; }
    void SetAddedWidth(int v) { FAddedWidth = v; }

private:
    void RebuildMaps();
    void DoRepaint() const;

    TDropDownKind FKind;
    TAppleHandler* FHandler = nullptr;
    std::vector<std::string> FItems;
    int FItemIndex = 0;
    uint64_t FDisabledBtns = 0;
    std::vector<int> FRowOfItem;
    std::vector<int> FItemOfRow;
    int FCountOfEnabledItems = 0;
    bool FColorRedYellow = false;
    int FAddedWidth = 0;
};

}  // namespace zs
