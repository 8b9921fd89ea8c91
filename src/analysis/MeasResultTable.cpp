/*
 * Holds the result table as rows of text cells with a colour word per row and a list of column
 * widths. Row 0 carries the titles, and the title string fixes the number of columns for all rows.
 */
#include "analysis/MeasResultTable.h"

#include <cstdlib>

#include "common/TextUtil.h"

namespace zs {

void TMeasResultTable::SetAllHots(const std::string& hots) {
    FHots = hots;
    std::vector<std::string> titles;
    // "Columns=5" asks for five columns with empty titles; a negative or unreadable number gives
    // none.
    if (StartsWithAscii(hots, "Columns=")) {
        const int n = std::atoi(hots.c_str() + 8);
        titles.assign(static_cast<size_t>(n < 0 ? 0 : n), std::string());
    } else {
        const std::string sep = kPilcrow;
        size_t p = 0;
        // The <= keeps an empty last title after a closing separator, and makes an empty string
        // one untitled column.
        while (p <= hots.size()) {
            const size_t q = hots.find(sep, p);
            titles.push_back(hots.substr(p, q == std::string::npos ? std::string::npos : q - p));
            if (q == std::string::npos) break;
            p = q + sep.size();
        }
    }
    FColumns = static_cast<int>(titles.size());
    if (FCells.empty()) SetRowCount(1);
    // Existing rows keep their leftmost cells; cells beyond the new width are lost.
    for (auto& row : FCells) row.resize(static_cast<size_t>(FColumns));
    FCells[0] = std::move(titles);
    Touch();
}

void TMeasResultTable::SetColumnWidths(const std::string& widths) {
    FWidths.clear();
    size_t p = 0;
    while (p < widths.size()) {
        size_t q = widths.find(',', p);
        // The last number needs no comma after it: "50,,70," gives 50, 0, 70.
        if (q == std::string::npos) q = widths.size();
        FWidths.push_back(std::atoi(widths.substr(p, q - p).c_str()));
        p = q + 1;
    }
    Touch();
}

void TMeasResultTable::SetRowCount(int rows) {
    // At least one row stays, for the titles.
    if (rows < 1) rows = 1;
    FCells.resize(static_cast<size_t>(rows), std::vector<std::string>(static_cast<size_t>(FColumns)));
    FRowColors.resize(static_cast<size_t>(rows), 0);
    Touch();
}

void TMeasResultTable::Clear() {
    // Leaves no row at all, so cell access throws until SetAllHots or SetRowCount creates one.
    FCells.clear();
    FRowColors.clear();
    FHots.clear();
    FColumns = 0;
    FWidths.clear();
    Touch();
}

void TMeasResultTable::SetCell(int row, int col, const std::string& text) {
    std::string& c = FCells.at(static_cast<size_t>(row)).at(static_cast<size_t>(col));
    // An unchanged text skips Touch(); a row or column out of range has already thrown in at().
    if (c == text) return;
    c = text;
    Touch();
}

const std::string& TMeasResultTable::Cell(int row, int col) const {
    return FCells.at(static_cast<size_t>(row)).at(static_cast<size_t>(col));
}

void TMeasResultTable::SetRowColorBits(int row, uint64_t bits) {
    FRowColors.at(static_cast<size_t>(row)) = bits;
    Touch();
}

uint64_t TMeasResultTable::RowColorBits(int row) const { return FRowColors.at(static_cast<size_t>(row)); }

}  // namespace zs
