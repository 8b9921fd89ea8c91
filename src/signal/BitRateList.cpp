/*
 * Keeps the user's serial bit rates in a fixed array, converts them between numbers, display texts
 * and command mnemonics, and hands them to the settings that offer them. Loading reads the file
 * into a vector, refills the array in place and then renews the choices of the time base, the
 * pattern generator and the instrument. Those settings refer to a rate by its position, so the
 * mnemonic and display lists must keep the array's order. The dialog edits a copy of the list; its
 * OK saves that copy and then selects the entry nearest to the typed rate in the list as it stands
 * afterwards.
 */
#include "signal/BitRateList.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/DotFormat.h"
#include "common/TextUtil.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/InstrumentCommands.h"
#include "signal/SettingsCommands.h"
#include "signal/SignalTier.h"

namespace zs {

const std::vector<int64_t>& DefaultBitRates() {
    static const std::vector<int64_t> rates = {
        44736000,    51840000,    125000000,   132813000,   139264000,   155520000,   265625000,   270000000,
        393220000,   466560000,   480000000,   531250000,   614400000,   622080000,   786430000,   933120000,
        1062500000,  1228800000,  1244160000,  1250000000,  1485000000,  1500000000,  1572900000,  1866250000,
        2123100000,  2125000000,  2488320000,  2500000000,  2666060000,  2857600000,  2970000000,  3000000000,
        3072000000,  3125000000,  3187000000,  3250000000,  3320000000,  4250000000,  5000000000,  6000000000,
        6250000000,  6375000000,  8500000000,  9953280000,  10312500000, 10518750000, 10664200000, 10709000000,
        11000000000, 11095700000, 11317000000, 12249500000, 17000000000, 19906560000, 25781250000, 27731930000,
        39813120000, 42656910000, 43018410000};
    return rates;
}

void TBitRateValues::AddNewBitRateValue(int64_t rate) {
    if (FNOfBitRates >= kMaxBitRates) return;
    FFreq[FNOfBitRates++] = rate;
}

// The bound is the capacity of 64, not Count(). Clear() resets only the count, so a position at or
// past the count gives 0 or an entry left from an earlier list.
int64_t TBitRateValues::GetValue(int index) const {
    if (index < 0 || index >= kMaxBitRates) throw std::out_of_range("Bit rate index " + std::to_string(index));
    return FFreq[static_cast<size_t>(index)];
}

// A file line that was no bit rate is held as 0; here it becomes 1e9, so the caller never gets a
// zero frequency.
int64_t TBitRateValues::GetFreqBitRates(int index) const {
    const int64_t v = GetValue(index);
    return v < 1000000 ? 1000000000 : v;
}

// Expects ascending entries: it walks to the first entry not below the rate and then chooses
// between that one and its predecessor. Rates outside the list give the first or last index, an
// empty list 0.
int TBitRateValues::GetIndexOfNearlyBitRate(double rate) const {
    if (FNOfBitRates == 0) return 0;
    int i = 0;
    while (i < FNOfBitRates && static_cast<double>(FFreq[static_cast<size_t>(i)]) < rate) ++i;
    if (i == 0) return 0;
    if (i == FNOfBitRates) return FNOfBitRates - 1;
    const double lower = static_cast<double>(FFreq[static_cast<size_t>(i - 1)]);
    const double upper = static_cast<double>(FFreq[static_cast<size_t>(i)]);
    // Nearness is a ratio, not a difference. For 2.6e9 between 2.5e9 and 2.66606e9 the ratios are
    // 1.04 and about 1.025, so the upper entry wins; a tie also goes up. A lower entry of 0 gives
    // an infinite ratio and again the upper one.
    return rate / lower >= upper / rate ? i : i - 1;
}

namespace {

// "155.52 M" -> number and prefix.
void SplitPrefixed(const std::string& text, std::string& number, std::string& prefix) {
    // Without a blank, rfind gives npos: substr then takes the whole text as the number, and the
    // prefix stays empty.
    const size_t blank = text.rfind(' ');
    number = TrimBlanks(text.substr(0, blank));
    prefix = blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

std::string Prefixed(double rate, int digits) {
    return FormatValueWithPrefix(ammBoth, digits, false, rate, false, false, true, "");
}

}  // namespace

// The prefix takes the place of the decimal point: "155.52 M" becomes "155M52". Results shorter
// than five characters get three zeros, so "2.5 G" becomes "2G5" and then "2G5000", and "125 M"
// becomes "125M000".
std::string BitRateMnemonic(double rate) {
    std::string number, prefix;
    SplitPrefixed(Prefixed(rate, 9), number, prefix);
    const size_t dot = number.find('.');
    std::string r =
        dot == std::string::npos ? number + prefix : number.substr(0, dot) + prefix + number.substr(dot + 1);
    if (r.size() < 5) r += "000";
    return r;
}

namespace {
// The display texts stop at the first rate above this.
constexpr double kDisplayedBitRateLimit = 6000000010.0;
}  // namespace

std::string TBitRateValues::GetCommaMnems() const {
    // An empty list still yields one choice, 2.5 Gb/s, so the selector is not left without items.
    if (FNOfBitRates == 0) return BitRateMnemonic(2.5e9);
    std::string r;
    for (int i = 0; i < FNOfBitRates; ++i) {
        if (i) r += ",";
        r += BitRateMnemonic(static_cast<double>(FFreq[static_cast<size_t>(i)]));
    }
    return r;
}

std::string TBitRateValues::GetCommaDispl() const {
    auto text = [](double rate) { return "\"" + Prefixed(rate, 9) + "b/s\""; };
    if (FNOfBitRates == 0) return text(2.5e9);
    std::string r;
    for (int i = 0; i < FNOfBitRates; ++i) {
        const double v = static_cast<double>(FFreq[static_cast<size_t>(i)]);
        // The scan ends here instead of skipping the entry, so position n in the text is entry n
        // of the array. When the first entry is already above the limit, the result is empty.
        if (v > kDisplayedBitRateLimit) break;
        if (!r.empty()) r += ",";
        r += text(v);
    }
    return r;
}

std::string TBitRateValues::GetCommaMnemsOfDisplayed() const {
    std::string r;
    for (int i = 0; i < FNOfBitRates; ++i) {
        const double v = static_cast<double>(FFreq[static_cast<size_t>(i)]);
        // Must stop at the same entry as GetCommaDispl, or the mnemonics and the texts shown for
        // them would no longer match by position.
        if (v > kDisplayedBitRateLimit) break;
        if (!r.empty()) r += ",";
        r += BitRateMnemonic(v);
    }
    return r.empty() ? BitRateMnemonic(2.5e9) : r;
}

std::string TBitRateValues::GetCommaDisplOfDisplayed() const {
    const std::string r = GetCommaDispl();
    return r.empty() ? "\"" + Prefixed(2.5e9, 9) + "b/s\"" : r;
}

// Whatever follows the prefix letter is dropped, which removes "b/s" as well: "2.5 Gb/s" becomes
// 2.5 times 1e9. The mnemonic form is not understood here: "2G5000" is cut to "2" and gives 2e9.
std::optional<int64_t> TryParseBitRate(const std::string& text) {
    std::string t = TrimBlanks(UpperAscii(text));
    double mult = 1;
    size_t cut = std::string::npos;
    for (auto [letter, m] : {std::pair{'K', 1e3}, std::pair{'M', 1e6}, std::pair{'G', 1e9}}) {
        cut = t.find(letter);
        if (cut != std::string::npos) {
            mult = m;
            break;
        }
    }
    if (cut != std::string::npos) t = TrimBlanks(t.substr(0, cut));
    try {
        const double v = StrToFloatDot(t);
        if (!std::isfinite(v)) return std::nullopt;
        // The product of a decimal fraction and the multiplier can miss the whole number by a last
        // bit; rounding keeps the cast from cutting off 1 b/s.
        const double r = std::nearbyint(mult * v);
        // Stays below the int64_t maximum of about 9.22e18, beyond which the cast is undefined.
        if (std::fabs(r) > 9e18) return std::nullopt;
        return static_cast<int64_t>(r);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

int64_t ParseBitRate(const std::string& text) { return TryParseBitRate(text).value_or(0); }

// Eleven digits hold any whole rate up to the dialog's maximum of 5e10, so a rate written as text
// can be read back unchanged.
std::string FormatBitRate(double rate) {
    return FormatValueWithPrefix(ammMega, 11, false, rate, false, false, true, "") + "b/s";
}

namespace {

// One description serves both the file loader and the dialog, so limits, parsing and texts agree
// in the two.
const TValueListKind& BitRateListKind() {
    static const TValueListKind kind{
        .FileName = kBitRateListFileName,
        .ListName = "bit-rate list",
        .ValueName = "bit rate",
        .ValuesName = "rates",
        .DefaultsUsed = "the built-in list is used",
        .MaxInFile = kMaxBitRates,
        .ReadLine = TryParseBitRate,
        .IgnoresValuesPastMax = true,
        .Defaults = DefaultBitRates,
        .Load = LoadBitRateListFromFile,
        .ValueOf = [](const std::string& text) { return static_cast<double>(ParseBitRate(text)); },
        .ItemText = FormatBitRate,
        .TypicalItemText = FormatBitRate,
        .FileLineOfItem = nullptr,  // the display texts, read back by ParseBitRate
        .MinToAdd = kMinDialogBitRate,
        .MaxToAdd = kMaxDialogBitRate,
        .OutOfRangeText =
            [](const TSignalTier& st) {
                return FormatTextWithString(
                    FormatTextWithString(SignalText(&st.Env(), "BitRateMustBe_s_s"), FormatBitRate(kMinDialogBitRate)),
                    FormatBitRate(kMaxDialogBitRate));
            },
        .MaxItems = 63,
        .SelectsTypedItem = true,
        .ReportsFailedWrite = true,
    };
    return kind;
}

}  // namespace

bool WriteBitRateListFile(const std::string& path, TBitRateValues& list) {
    std::vector<int64_t> values;
    for (int i = 0; i < list.Count(); ++i) values.push_back(list.GetValue(i));
    return WriteValueListFile(path, values, list);
}

void LoadBitRateListFromFile(TSignalTier& st) {
    TBitRateValues& list = st.Signal.BitRates;
    const std::vector<int64_t> values = LoadValueListFile(st, BitRateListKind(), list);
    // Cleared after the file has been read, so the loader still gets the list with its former
    // entries. The choices are handed out last, from the complete new list.
    list.Clear();
    for (int64_t v : values) list.AddNewBitRateValue(v);
    ApplyBitRateChoicesToSettings(st);
}

void ApplyBitRateChoicesToSettings(TSignalTier& st) {
    const std::string choices = st.Signal.BitRates.GetCommaMnems();
    TRootTreeSpider& root = st.Root();
    // A path that has no handler, or one of another type, is passed over.
    auto renew = [&](const std::string& path, const std::string& items) {
        if (auto* h = dynamic_cast<TRadioSwApplHandler*>(root.FindHandlerOfFullMnemonic(path)))
            h->SetNewItemMnemonics(items);
    };
    renew("TB:BitRate", choices);
    renew("PPG:StdBitRate", st.Signal.BitRates.GetCommaMnemsOfDisplayed());
    InstrumentRoad(st).Send(&TInstrumentCommands::SendGeneratorBitRateItems, choices);
    CallHook(st.Signal.AcqHooks->Window.UpdateBitRateItemsOfUtilityMenus);
}

// ---------------------------------------------------------------------------------------------------

TBitRateListDialog::TBitRateListDialog(TSignalTier& st) : TSortedValueListDialog(st, BitRateListKind()) {
    const TBitRateValues& list = st.Signal.BitRates;
    for (int i = 0; i < list.Count(); ++i) {
        const double v = static_cast<double>(list.GetValue(i));
        Insert(v, FormatBitRate(v));
    }
    // The copy just filled equals the stored list, so it counts as unchanged until the user edits
    // it.
    FChanged = false;
    const auto* sel = dynamic_cast<const TRadioSwApplHandler*>(st.Root().FindHandlerOfFullMnemonic("TB:BitRate"));
    // Without the setting the index is 0. An index outside the list, or an empty list, puts 2.5
    // Gb/s into the edit text.
    const int cur = ValueOr(sel, 0);
    if (list.Count() > 0 && cur >= 0 && cur < list.Count())
        FEditText = FormatBitRate(static_cast<double>(list.GetValue(cur)));
    else
        FEditText = FormatValueWithPrefix(ammBoth, 9, false, 2.5e9, false, false, true, "") + "b/s";
}

void TBitRateListDialog::Show() {
    FLabel1 =
        "Bit Rate (Min: " + FormatBitRate(kMinDialogBitRate) + "; Max: " + FormatBitRate(kMaxDialogBitRate) + "):";
    TSortedValueListDialog::Show();
}

void TBitRateListDialog::Ok() {
    const double v = static_cast<double>(ParseBitRate(FEditText));
    // Comes before the index lookup, because saving a changed list loads it again and can move the
    // entries.
    SaveIfChanged();
    // Text without a readable rate leaves the selection alone; the edited list has been saved by
    // then.
    if (v <= 0) return;
    const int i = FState.Signal.BitRates.GetIndexOfNearlyBitRate(v);
    // 1, 0 and then the index, so that the change procedures run even when the index stays.
    if (auto* h = dynamic_cast<TRadioSwApplHandler*>(FState.Root().FindHandlerOfFullMnemonic("TB:BitRate"))) {
        h->ChangeValueFromProgram(1);
        h->ChangeValueFromProgram(0);
        h->ChangeValueFromProgram(i);
    }
    InstrumentRoad(FState).Send(&TInstrumentCommands::SendGeneratorBitRate, i);
}

void ShowBitRateListDialog(TSignalTier& st) {
    auto& run = st.Signal.AcqHooks->Window.RunBitRateListDialog;
    // Tested before the dialog is built, so without a window no list is copied.
    if (!run) return;
    TBitRateListDialog dlg(st);
    dlg.Show();
    if (run(dlg)) dlg.Ok();
}

}  // namespace zs
