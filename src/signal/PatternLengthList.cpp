/*
 * Gives the shared value-list code what is particular to pattern lengths: one constant table holds
 * the parsing, texts, defaults and limits that the generic loading and dialog work with. An item's
 * text begins with its number, so a single parser reads file lines, typed text and list items. The
 * dialog copies the list in its constructor, so the list has to be loaded before the dialog is
 * opened.
 */
#include "signal/PatternLengthList.h"

#include <algorithm>
#include <cctype>

#include "common/TextUtil.h"
#include "framework/SettingsAccess.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/SignalTier.h"

namespace zs {

std::vector<int32_t> TypicalPatternLengths() {
    std::vector<int32_t> v;
    for (int n = 7; n <= 15; ++n) {
        v.push_back((1 << n) - 1);
        v.push_back(1 << n);
    }
    return v;
}

int32_t ParsePatternLengthLine(const std::string& line) {
    const std::string t = TrimBlanks(line);
    int64_t v = 0;
    size_t i = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
        v = v * 10 + (t[i] - '0');
        // Checked after each digit while v has 64 bits, so v cannot overflow however long the line
        // is. 2147483648 gives 0, the same as a line without digits.
        if (v > 2147483647) return 0;
        ++i;
    }
    return static_cast<int32_t>(v);
}

namespace {

// k with n = 2^k - 1 (minusOne) or n = 2^k, for k = 7..15; 0 otherwise.
int PowerOfTwoOf(int32_t n, bool& minusOne) {
    // 127 gives 7 with minusOne true, 128 gives 7 with minusOne false. When 0 is returned minusOne
    // is left as it was, so test the result first.
    for (int k = 7; k <= 15; ++k) {
        if (n == (1 << k) - 1) {
            minusOne = true;
            return k;
        }
        if (n == (1 << k)) {
            minusOne = false;
            return k;
        }
    }
    return 0;
}

bool HasLeadingDigit(const std::string& line) {
    const std::string t = TrimBlanks(line);
    return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0]));
}

}  // namespace

std::string PatternLengthItemText(int32_t n) {
    bool minusOne = false;
    const int k = PowerOfTwoOf(n, minusOne);
    if (!k) return std::to_string(n);
    return std::to_string(n) + "   (2^" + std::to_string(k) + (minusOne ? "-1)" : ")");
}

namespace {

const TValueListKind& PatternLengthListKind() {
    static const TValueListKind kind{
        .FileName = kPatternLengthListFileName,
        .ListName = "pattern-length list",
        .ValueName = "pattern length",
        .ValuesName = "lengths",
        .DefaultsUsed = "the typical lengths are used",
        .MaxInFile = kMaxPatternLengths,
        .ReadLine = [](const std::string& line) -> std::optional<int64_t> {
            // The parser gives 0 both for "0" and for a line without a number; this test tells the
            // two apart.
            if (!HasLeadingDigit(line)) return std::nullopt;
            return ParsePatternLengthLine(line);
        },
        .IgnoresValuesPastMax = false,
        .Defaults = []() -> const std::vector<int64_t>& {
            // The table hands out a reference, so the values must outlive the call; they are built
            // once, at first use.
            static const std::vector<int64_t> typical = [] {
                const std::vector<int32_t> t = TypicalPatternLengths();
                return std::vector<int64_t>(t.begin(), t.end());
            }();
            return typical;
        },
        .Load = LoadPatternLengthList,
        .ValueOf = [](const std::string& text) { return static_cast<double>(ParsePatternLengthLine(text)); },
        .ItemText = [](double v) { return PatternLengthItemText(static_cast<int32_t>(v)); },
        // "Add Typical" writes one blank more than the loaded items have.
        .TypicalItemText =
            [](double v) {
                // v has to be one of the typical lengths, since k is used without a test for 0.
                // The additional blank does no harm when the item is read back, because parsing
                // ends at the first character that is not a digit.
                const auto n = static_cast<int32_t>(v);
                bool minusOne = false;
                const int k = PowerOfTwoOf(n, minusOne);
                return std::to_string(n) + "    (2^" + std::to_string(k) + (minusOne ? "-1)" : ")");
            },
        .FileLineOfItem = [](const std::string& item) { return std::to_string(ParsePatternLengthLine(item)); },
        .MinToAdd = 31,
        .MaxToAdd = 65535,
        .OutOfRangeText = [](const TSignalTier& st) { return SignalText(&st.Env(), "PattLMustBe31to65535"); },
        .MaxItems = 0,
        .SelectsTypedItem = false,
        // A failed write keeps the old file; the list is read back from it.
        .ReportsFailedWrite = false,
    };
    return kind;
}

}  // namespace

std::string PatternLengthListFilePath(const TSignalTier& st) { return ValueListFilePath(st, PatternLengthListKind()); }

// Writes the values the list holds at the moment of the call; it does not fill in the typical
// lengths itself.
bool WriteDefaultPatternLengthList(TSignalTier& st) {
    TPatternLengthList& list = st.Signal.PatternLengths;
    const std::vector<int64_t> values(list.Values.begin(), list.Values.end());
    return WriteValueListFile(PatternLengthListFilePath(st), values, list);
}

void LoadPatternLengthList(TSignalTier& st) {
    TPatternLengthList& list = st.Signal.PatternLengths;
    const std::vector<int64_t> values = LoadValueListFile(st, PatternLengthListKind(), list);
    // Narrowing to 32 bits loses nothing: the parser returns no value above 2147483647 and the
    // largest default is 32768.
    list.Values.assign(values.begin(), values.end());
}

// ---------------------------------------------------------------------------------------------------

TPatternLengthListDialog::TPatternLengthListDialog(TSignalTier& st)
    : TSortedValueListDialog(st, PatternLengthListKind()) {
    // This text stays only when the pattern length cannot be read. It parses to 0, so Ok then
    // leaves the settings alone unless the user enters a number.
    FEditText = "empty";
    for (int32_t v : st.Signal.PatternLengths.Values) Insert(v, PatternLengthItemText(v));
    double len = 0;
    if (SettingNumber(&st.Env(), "Trig:PattLen", len)) FEditText = std::to_string(static_cast<int64_t>(len));
}

void TPatternLengthListDialog::Ok() {
    // The dialog accepts 4..65535 while "Add" asks for 31..65535.
    const int32_t n = ParsePatternLengthLine(FEditText);
    if (n > 3 && n <= 65535) {
        // The pattern length and the events count of the holdoff must stay equal, so both get n.
        // Each is looked up separately, and one that is absent or of another kind is skipped.
        TRootTreeSpider& root = FState.Root();
        if (auto* h = dynamic_cast<TIntEditApplHandler*>(root.FindHandlerOfFullMnemonic("Trig:PattLen")))
            h->ChangeValueFromProgram(n);
        if (auto* h = dynamic_cast<TIntEditApplHandler*>(root.FindHandlerOfFullMnemonic("Trig:HoldoffEvents")))
            h->ChangeValueFromProgram(n);
    }
    // The list is saved even when the typed length was out of range and no setting was changed.
    SaveIfChanged();
}

void ShowPatternLengthListDialog(TSignalTier& st) {
    auto& run = st.Signal.AcqHooks->Window.RunPatternLengthListDialog;
    if (!run) return;
    TPatternLengthListDialog dlg(st);
    dlg.Show();
    // The length is set and the list saved through Ok only when the window returns true.
    if (run(dlg)) dlg.Ok();
}

}  // namespace zs
