/*
 * Turns text lines into menu entries while keeping two numberings apart: line numbers, which
 * include separators, and item numbers, which do not. Build fills the entries and the item-to-line
 * table in one pass, and SetChecked later changes the marks in place.
 */
#include "framework/controls/MainCommandMenu.h"

#include <charconv>
#include "common/TextUtil.h"

namespace zs {

bool TMainCommandMenu::IsDelimiter(const std::string& line) { return SameTextAscii(TrimBlanks(line), "~Delimiter"); }

int TMainCommandMenu::CountItems(const std::vector<std::string>& lines) {
    int n = 0;
    for (const std::string& line : lines) n += !IsDelimiter(line);
    return n;
}

int TMainCommandMenu::ItemOfName(const std::string& name) {
    if (name.size() <= 4 || name.compare(0, 4, "Item") != 0) return -1;
    int n = -1;
    const auto [end, ec] = std::from_chars(name.data() + 4, name.data() + name.size(), n);
    // The whole tail must be a number: "Item7" gives 7, while "Item7x" stops short of the end and
    // gives -1.
    return ec == std::errc() && end == name.data() + name.size() && n >= 0 ? n : -1;
}

void TMainCommandMenu::Clear() {
    FBuilt = false;
    FItemCount = 0;
    FEntries.clear();
    FFullNumberOfItem.fill(0);
}

void TMainCommandMenu::Build(const std::vector<std::string>& lines, int selected, int defaultItem) {
    const int count = CountItems(lines);
    // Tested before Clear, so a refused list leaves the previous menu intact and the fixed-size
    // table below is never overrun.
    if (count > MaxItems)
        throw EMenuTooLong("A main command button holds at most " + std::to_string(MaxItems) + " menu items, not " +
                           std::to_string(count));
    Clear();
    int n = 0;
    for (size_t line = 0; line < lines.size(); ++line) {
        TEntry e;
        if (IsDelimiter(lines[line])) {
            e.Separator = true;
        } else {
            e.Item = n;
            e.Text = lines[line];
            e.Checked = n == selected;
            e.Default = n == defaultItem;
            FFullNumberOfItem[static_cast<size_t>(n)] = static_cast<int>(line);
            ++n;
        }
        FEntries.push_back(std::move(e));
    }
    FItemCount = n;
    FBuilt = true;
}

void TMainCommandMenu::SetChecked(int oldItem, int newItem, bool radio) {
    for (TEntry& e : FEntries) {
        if (e.Separator) continue;
        // Unchecking comes first, so in a radio menu an item that is both old and new ends up
        // checked.
        if (e.Item == oldItem) e.Checked = false;
        if (e.Item == newItem && radio) e.Checked = true;
    }
}

}  // namespace zs
