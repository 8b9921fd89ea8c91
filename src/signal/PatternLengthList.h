#pragma once
// The candidate pattern lengths of the automatic pattern search ("~PatternLentgth.lst" in the "Setup
// Files" folder) and the logic of the "Pattern Length List" dialog, which also sets the pattern length.
#include <cstdint>
#include <string>
#include <vector>

#include "signal/SortedValueList.h"

namespace zs {

struct TSignalTier;

inline constexpr const char* kPatternLengthListFileName = "~PatternLentgth.lst";
inline constexpr int kMaxPatternLengths = 1025;

// 2^n - 1 and 2^n for n = 7..15: 127, 128, 255, 256, ..., 32767, 32768.
std::vector<int32_t> TypicalPatternLengths();
// Blanks at both ends removed, then the decimal digits at the start; 0 without leading digits.
int32_t ParsePatternLengthLine(const std::string& line);
// "127   (2^7-1)", "128   (2^7)" for the typical lengths, else the number alone.
std::string PatternLengthItemText(int32_t n);

struct TPatternLengthList : TValueListFileState {
    std::vector<int32_t> Values;
    int Count() const { return static_cast<int>(Values.size()); }
};

std::string PatternLengthListFilePath(const TSignalTier& st);
bool WriteDefaultPatternLengthList(TSignalTier& st);
// Loads the list, creating a missing file with the typical lengths. Each line gives one entry, a line
// without a leading number a 0 (reported unless blank). A file that cannot be read or holds more than
// 1025 lines is reported and the typical lengths are used; the file is left as it is.
void LoadPatternLengthList(TSignalTier& st);

class TPatternLengthListDialog : public TSortedValueListDialog {
public:
    explicit TPatternLengthListDialog(TSignalTier& st);

    void Ok();

    bool LengthChanged() const { return FChanged; }
    static constexpr const char* kLabel = "Pattern Length (Min: 31, Max: 65535):";
};

void ShowPatternLengthListDialog(TSignalTier& st);

}  // namespace zs
