#include "signal/BitRateList.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/TextUtil.h"
#include "signal/SignalTier.h"
#include "framework/ValueText.h"
#include "signal/SetupListFiles.h"
#include "framework/SettingsAccess.h"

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

int64_t TBitRateValues::GetValue(int index) const {
    if (index < 0 || index >= kMaxBitRates) throw std::out_of_range("Bit rate index " + std::to_string(index));
    return FFreq[static_cast<size_t>(index)];
}

int64_t TBitRateValues::GetFreqBitRates(int index) const {
    const int64_t v = GetValue(index);
    return v < 1000000 ? 1000000000 : v;
}

int TBitRateValues::GetIndexOfNearlyBitRate(double rate) const {
    if (FNOfBitRates == 0) return 0;
    int i = 0;
    while (i < FNOfBitRates && static_cast<double>(FFreq[static_cast<size_t>(i)]) < rate) ++i;
    if (i == 0) return 0;
    if (i == FNOfBitRates) return FNOfBitRates - 1;
    const double lower = static_cast<double>(FFreq[static_cast<size_t>(i - 1)]);
    const double upper = static_cast<double>(FFreq[static_cast<size_t>(i)]);
    return rate / lower >= upper / rate ? i : i - 1;
}

namespace {

// "155.52 M" -> number and prefix.
void SplitPrefixed(const std::string& text, std::string& number, std::string& prefix) {
    const size_t blank = text.rfind(' ');
    number = TrimBlanks(text.substr(0, blank));
    prefix = blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

std::string Prefixed(double rate, int digits) {
    return FormatValueWithPrefix(ammBoth, digits, false, rate, false, false, true, "");
}

}  // namespace

std::string BitRateMnemonic(double rate) {
    std::string number, prefix;
    SplitPrefixed(Prefixed(rate, 9), number, prefix);
    const size_t dot = number.find('.');
    std::string r = dot == std::string::npos ? number + prefix : number.substr(0, dot) + prefix + number.substr(dot + 1);
    if (r.size() < 5) r += "000";
    return r;
}

std::string TBitRateValues::GetCommaMnems() const {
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
        if (v > 6000000010.0) break;
        if (!r.empty()) r += ",";
        r += text(v);
    }
    return r;
}

int64_t ParseBitRate(const std::string& text) {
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
        if (!std::isfinite(v)) return 0;
        const double r = std::nearbyint(mult * v);
        if (std::fabs(r) > 9e18) return 0;
        return static_cast<int64_t>(r);
    } catch (const std::invalid_argument&) {
        return 0;
    }
}

std::string FormatBitRate(double rate) {
    return FormatValueWithPrefix(ammMega, 11, false, rate, false, false, true, "") + "b/s";
}

std::string BitRateListFilePath(const TSignalTier& st) { return SetupFilesFolderPath(st) + kBitRateListFileName; }

bool WriteBitRateListFile(const std::string& path, TBitRateValues& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(std::to_string(list.GetValue(i)));
    const bool ok = WriteListFileLines(path, lines);
    if (!ok) list.WriteFailed = true;
    return ok;
}

namespace {

void UseDefaults(TBitRateValues& list) {
    list.Clear();
    for (int64_t r : DefaultBitRates()) list.AddNewBitRateValue(r);
}

void ReportListError(TSignalTier& st, const std::string& text) {
    st.Env().DialogService().ShowMessage(text);
}

}  // namespace

void LoadBitRateListFromFile(TSignalTier& st) {
    TBitRateValues& list = st.Signal.BitRates;
    const std::string path = BitRateListFilePath(st);
    list.Clear();
    list.LastLoadError.clear();
    bool exists = false;
    auto lines = ReadListFileLines(path, exists);
    if (!exists) {
        UseDefaults(list);
        if (!list.WriteFailed && !WriteBitRateListFile(path, list))
            ReportListError(st, "The bit-rate list \"" + path + "\" could not be created; the built-in list is used.");
        ApplyBitRateChoicesToSettings(st);
        return;
    }
    std::string error;
    if (!lines) {
        error = "The bit-rate list \"" + path + "\" cannot be read";
    } else {
        int n = 0;
        for (size_t i = 0; i < lines->size() && error.empty(); ++i) {
            const std::string& line = (*lines)[i];
            if (TrimBlanks(line).empty()) continue;
            const int64_t v = ParseBitRate(line);
            if (v <= 0)
                error = "Line " + std::to_string(i + 1) + " of the bit-rate list \"" + path + "\" is no bit rate: \"" +
                        line + "\"";
            else if (++n > kMaxBitRates)
                error = "The bit-rate list \"" + path + "\" holds more than " + std::to_string(kMaxBitRates) + " rates";
            else
                list.AddNewBitRateValue(v);
        }
    }
    if (!error.empty()) {
        list.LastLoadError = error + "; the built-in list is used.";
        UseDefaults(list);
        ReportListError(st, list.LastLoadError);
    }
    ApplyBitRateChoicesToSettings(st);
}

void ApplyBitRateChoicesToSettings(TSignalTier& st) {
    const std::string choices = st.Signal.BitRates.GetCommaMnems();
    TRootTreeSpider& root = st.Root();
    auto renew = [&](const std::string& path, const std::string& items) {
        if (auto* h = dynamic_cast<TRadioSwApplHandler*>(root.FindHandlerOfFullMnemonic(path))) h->SetNewItemMnemonics(items);
    };
    renew("TB:BitRate", choices);
    renew("PPG:StdBitRate", choices);
    for (const char* g : {"A", "B", "C", "D", "E"}) renew(std::string("GSS:") + g + ":Horiz:StdFreq", "Custom," + choices);
    CallHook(st.Signal.AcqHooks.UpdateBitRateItemsOfUtilityMenus);
}

// ---------------------------------------------------------------------------------------------------

TBitRateListDialog::TBitRateListDialog(TSignalTier& st) : FState(st) {
    const TBitRateValues& list = st.Signal.BitRates;
    for (int i = 0; i < list.Count(); ++i) Insert(static_cast<double>(list.GetValue(i)));
    FChanged = false;
    const auto* sel = dynamic_cast<const TRadioSwApplHandler*>(st.Root().FindHandlerOfFullMnemonic("TB:BitRate"));
    const int cur = ValueOr(sel, 0);
    if (list.Count() > 0 && cur >= 0 && cur < list.Count())
        FEditText = FormatBitRate(static_cast<double>(list.GetValue(cur)));
    else
        FEditText = FormatValueWithPrefix(ammBoth, 9, false, 2.5e9, false, false, true, "") + "b/s";
}

int TBitRateListDialog::IndexOfValue(double value) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (static_cast<double>(ParseBitRate(FItems[i])) == value) return static_cast<int>(i);
    return -1;
}

bool TBitRateListDialog::Insert(double value) {
    if (IndexOfValue(value) >= 0) return false;
    size_t at = 0;
    while (at < FItems.size() && static_cast<double>(ParseBitRate(FItems[at])) < value) ++at;
    FItems.insert(FItems.begin() + static_cast<long>(at), FormatBitRate(value));
    FChanged = true;
    return true;
}

void TBitRateListDialog::Show() {
    FLabel1 = "Bit Rate (Min: " + FormatBitRate(kMinDialogBitRate) + "; Max: " + FormatBitRate(kMaxDialogBitRate) + "):";
    FChanged = false;
    UpdateButtons();
    FDeleteEnabled = false;
}

void TBitRateListDialog::UpdateButtons() {
    const double v = static_cast<double>(ParseBitRate(FEditText));
    const bool full = FItems.size() >= 63;
    FAddEnabled = !full && v >= kMinDialogBitRate && v <= kMaxDialogBitRate && IndexOfValue(v) < 0;
    FDeleteEnabled = FSelected >= 0 && !FAddEnabled;
    FLabel2 = std::to_string(FItems.size()) + " values";
    if (full) {
        FEditText = "List is full!";
        FAddEnabled = false;
        FAddTypicalEnabled = false;
    } else {
        FAddTypicalEnabled = true;
    }
}

void TBitRateListDialog::SetEditText(const std::string& text) {
    FEditText = text;
    FSelected = -1;
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == text) FSelected = static_cast<int>(i);
    UpdateButtons();
}

void TBitRateListDialog::SelectItem(int index) {
    if (index < 0 || index >= static_cast<int>(FItems.size())) return;
    FSelected = index;
    FEditText = FItems[static_cast<size_t>(index)];
    UpdateButtons();
}

void TBitRateListDialog::Add() {
    const double v = static_cast<double>(ParseBitRate(FEditText));
    if (v < kMinDialogBitRate || v > kMaxDialogBitRate) {
        const std::string text = FormatTextWithString(
            FormatTextWithString(SignalText(&FState.Env(), "BitRateMustBe_s_s"), FormatBitRate(kMinDialogBitRate)),
            FormatBitRate(kMaxDialogBitRate));
        FState.Env().DialogService().ShowMessage(text);
    } else {
        Insert(v);
    }
    UpdateButtons();
    FAddEnabled = false;
}

void TBitRateListDialog::AddTypical() {
    for (int64_t r : DefaultBitRates()) {
        if (FItems.size() >= 63) break;
        Insert(static_cast<double>(r));
    }
    UpdateButtons();
}

void TBitRateListDialog::Delete() {
    if (!RemoveSelectedListItem(FItems, FSelected, FEditText, SignalText(&FState.Env(), "Empty"))) return;
    FChanged = true;
    UpdateButtons();
    if (FItems.empty()) FDeleteEnabled = false;
}

void TBitRateListDialog::DeleteAll() {
    FItems.clear();
    FChanged = true;
    FSelected = -1;
    FEditText = SignalText(&FState.Env(), "Empty");
    UpdateButtons();
    FAddEnabled = false;
    FDeleteEnabled = false;
}

void TBitRateListDialog::Ok() {
    const double v = static_cast<double>(ParseBitRate(FEditText));
    if (FChanged) {
        if (!WriteListFileLines(BitRateListFilePath(FState), FItems))
            FState.Env().DialogService().ShowMessage("The bit-rate list \"" + BitRateListFilePath(FState) +
                                                     "\" could not be written; the list is unchanged.");
        LoadBitRateListFromFile(FState);
    }
    if (v <= 0) return;
    const int i = FState.Signal.BitRates.GetIndexOfNearlyBitRate(v);
    // 1, 0 and then the index, so that the change procedures run even when the index stays.
    if (auto* h = dynamic_cast<TRadioSwApplHandler*>(FState.Root().FindHandlerOfFullMnemonic("TB:BitRate"))) {
        h->ChangeValueFromProgram(1);
        h->ChangeValueFromProgram(0);
        h->ChangeValueFromProgram(i);
    }
    for (const char* g : {"A", "B", "C", "D", "E"}) {
        auto* h = dynamic_cast<TRadioSwApplHandler*>(
            FState.Root().FindHandlerOfFullMnemonic(std::string("GSS:") + g + ":Horiz:StdFreq"));
        if (!h || h->GetValueForProgram() == 0) continue;  // "Custom" stays
        h->ChangeValueFromProgram(1);
        h->ChangeValueFromProgram(0);
        h->ChangeValueFromProgram(i + 1);
    }
}

void ShowBitRateListDialog(TSignalTier& st) {
    auto& run = st.Signal.AcqHooks.RunBitRateListDialog;
    if (!run) return;
    TBitRateListDialog dlg(st);
    dlg.Show();
    if (run(dlg)) dlg.Ok();
}

}  // namespace zs
