#pragma once
// The table of the "Measure" result page, without any widget: a header, the column widths and one row
// of texts per measured slot, each row with the colour of its source. The page draws it; the revision
// tells it when something changed.
#include <cstdint>
#include <string>
#include <vector>

namespace zs {

// The column separator of a header text.
inline constexpr const char* kPilcrow = "\xC2\xB6";

class TMeasResultTable {
public:
    // The header as the page takes it: "Columns=n" (n columns without titles) or the titles, each
    // starting with the separator. Row 0 holds the titles. Rows below keep their texts.
    void SetAllHots(const std::string& hots);
    // Widths as a comma list ("155,100").
    void SetColumnWidths(const std::string& widths);
    // Rows 0..rows - 1 (row 0 is the header); new rows are empty.
    void SetRowCount(int rows);
    void Clear();

    void SetCell(int row, int col, const std::string& text);
    const std::string& Cell(int row, int col) const;
    void SetRowColorBits(int row, uint64_t bits);
    uint64_t RowColorBits(int row) const;

    int RowCount() const { return static_cast<int>(FCells.size()); }
    int ColumnCount() const { return FColumns; }
    const std::string& HeaderText() const { return FHots; }
    const std::vector<int>& ColumnWidths() const { return FWidths; }

    // The page is open, and whether its lines were destroyed (then the table is rebuilt before use).
    bool Opened = false;
    bool AllLinesWasDestroyed = true;

private:
    void Touch() { ++FRevision; }
    std::string FHots;
    int FColumns = 0;
    std::vector<int> FWidths;
    std::vector<std::vector<std::string>> FCells;
    std::vector<uint64_t> FRowColors;
    uint64_t FRevision = 0;
};

}  // namespace zs
