#pragma once
// The drop menu of a main command button: one line per item, "~Delimiter" lines become separators, at most
// eleven items. Built from the button's menu lines; the widget shows it as a pop-up menu.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace zs {

class TMainCommandMenu {
public:
    static constexpr int MaxItems = 11;

    struct TEntry {
        bool Separator = false;
        int Item = -1;  // the item number (non-separator lines counted from 0); -1 for a separator
        std::string Text;
        bool Checked = false;
        bool Default = false;  // drawn bold
    };

    // Builds the menu (item `selected` checked, `defaultItem` bold); more than MaxItems items are refused with
    // EMenuTooLong and nothing is built.
    void Build(const std::vector<std::string>& lines, int selected, int defaultItem);
    void Clear();
    bool Built() const { return FBuilt; }
    int ItemCount() const { return FItemCount; }
    const std::vector<TEntry>& Entries() const { return FEntries; }
    // Moves the check mark (only a radio menu shows one).
    void SetChecked(int oldItem, int newItem, bool radio);
    // The line of the menu text that item n came from.
    int LineOfItem(int n) const { return n >= 0 && n < FItemCount ? FFullNumberOfItem[static_cast<size_t>(n)] : -1; }

    // Counts the items of menu lines (separators excluded).
    static int CountItems(const std::vector<std::string>& lines);
    static bool IsDelimiter(const std::string& line);
    static std::string MenuItemName(int n) { return "Item" + std::to_string(n); }
    // The item number in a name made by MenuItemName, or -1.
    static int ItemOfName(const std::string& name);

private:
    bool FBuilt = false;
    int FItemCount = 0;
    std::vector<TEntry> FEntries;
    std::array<int, MaxItems> FFullNumberOfItem{};
};

// A main command button was given more menu items than it can hold.
class EMenuTooLong : public std::length_error {
public:
    using std::length_error::length_error;
};

}  // namespace zs
