#pragma once
// The user's list of serial bit rates ("~BitRate.lst" in the "Setup Files" folder): the choices of
// "TB:BitRate", of the pattern generator's standard rate and of the simulated generators' standard
// frequencies, and the logic of the dialog that edits it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "signal/SortedValueList.h"

namespace zs {

struct TSignalTier;

inline constexpr const char* kBitRateListFileName = "~BitRate.lst";
inline constexpr int kMaxBitRates = 64;
inline constexpr double kMinDialogBitRate = 1e6;
inline constexpr double kMaxDialogBitRate = 5e10;

// The 59 rates a new list starts with, in b/s.
const std::vector<int64_t>& DefaultBitRates();

class TBitRateValues : public TValueListFileState {
public:
    void Clear() { FNOfBitRates = 0; }
    // Ignored when 64 entries are held.
    void AddNewBitRateValue(int64_t rate);
    int Count() const { return FNOfBitRates; }
    // Index 0..63 (a range error above).
    int64_t GetValue(int index) const;
    // The stored value, or 1e9 when it is below 1e6.
    int64_t GetFreqBitRates(int index) const;
    int GetIndexOfNearlyBitRate(double rate) const;
    // Command choices ("2G5000,155M52") and display texts ("\"2.5 Gb/s\"", up to 6 Gb/s).
    std::string GetCommaMnems() const;
    std::string GetCommaDispl() const;
    // The pattern generator offers what its drop-down shows: the leading entries up to 6 Gb/s, where
    // the display texts stop, as command choices and as display texts (2.5 Gb/s alone when none is).
    std::string GetCommaMnemsOfDisplayed() const;
    std::string GetCommaDisplOfDisplayed() const;

private:
    uint8_t FNOfBitRates = 0;
    std::array<int64_t, kMaxBitRates> FFreq{};
};

// "2.5G", "2.5 Gb/s" and "2500000000" all give 2500000000; 0 when no number can be read.
int64_t ParseBitRate(const std::string& text);
// The same, none when no number can be read.
std::optional<int64_t> TryParseBitRate(const std::string& text);
// 11 significant digits with SI prefix, then "b/s": "2.5 Gb/s".
std::string FormatBitRate(double rate);
// The command choice of one rate: "2G5000".
std::string BitRateMnemonic(double rate);

// Every entry as an integer line; false (and the write-failed flag set) on failure.
bool WriteBitRateListFile(const std::string& path, TBitRateValues& list);
// Loads the list (creating a missing file with the defaults), then hands the choices to the settings
// that offer them. Each line gives one entry, a line that is no bit rate a 0 (reported); the lines past
// the 64th are ignored (reported); a file that cannot be read is reported and the defaults are used.
// The file is left as it is.
void LoadBitRateListFromFile(TSignalTier& st);
// The choices of "TB:BitRate", "PPG:StdBitRate" and the simulated generators' "Horiz:StdFreq".
void ApplyBitRateChoicesToSettings(TSignalTier& st);

// The logic of the "Bit Rate List" dialog; a window shows its state and forwards its buttons.
class TBitRateListDialog : public TSortedValueListDialog {
public:
    explicit TBitRateListDialog(TSignalTier& st);

    // On showing: the label, the button states, "Delete" disabled.
    void Show();
    // OK: writes a changed list, loads it again and chooses the rate of the edit text.
    void Ok();

    bool AddTypicalEnabled() const { return FAddTypicalEnabled; }
    bool Changed() const { return FChanged; }
    const std::string& Label1() const { return FLabel1; }
    const std::string& Label2() const { return FCountText; }

private:
    std::string FLabel1;
};

// Opens the dialog through the window hook (nothing without one).
void ShowBitRateListDialog(TSignalTier& st);

}  // namespace zs
