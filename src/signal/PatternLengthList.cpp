#include "signal/PatternLengthList.h"

#include <algorithm>
#include <cctype>

#include "common/DialogService.h"
#include "common/TextUtil.h"
#include "signal/SignalTier.h"
#include "signal/SetupListFiles.h"
#include "framework/SettingsAccess.h"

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
        if (v > 2147483647) return 0;
        ++i;
    }
    return static_cast<int32_t>(v);
}

namespace {

// k with n = 2^k - 1 (minusOne) or n = 2^k, for k = 7..15; 0 otherwise.
int PowerOfTwoOf(int32_t n, bool& minusOne) {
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

std::string PatternLengthListFilePath(const TSignalTier& st) { return SetupFilesFolderPath(st) + kPatternLengthListFileName; }

bool WriteDefaultPatternLengthList(TSignalTier& st) {
    TPatternLengthList& list = st.Signal.PatternLengths;
    std::vector<std::string> lines;
    for (int32_t v : list.Values) lines.push_back(std::to_string(v));
    const bool ok = WriteListFileLines(PatternLengthListFilePath(st), lines);
    if (!ok) list.WriteFailed = true;
    return ok;
}

void LoadPatternLengthList(TSignalTier& st) {
    TPatternLengthList& list = st.Signal.PatternLengths;
    const std::string path = PatternLengthListFilePath(st);
    list.Values.clear();
    list.LastLoadError.clear();
    bool exists = false;
    auto lines = ReadListFileLines(path, exists);
    if (!exists) {
        list.Values = TypicalPatternLengths();
        if (!list.WriteFailed && !WriteDefaultPatternLengthList(st))
            st.Env().DialogService().ShowMessage("The pattern-length list \"" + path +
                                                    "\" could not be created; the typical lengths are used.");
        return;
    }
    std::string error;
    if (!lines) {
        error = "The pattern-length list \"" + path + "\" cannot be read";
    } else {
        for (size_t i = 0; i < lines->size() && error.empty(); ++i) {
            const std::string& line = (*lines)[i];
            if (TrimBlanks(line).empty()) continue;
            if (!HasLeadingDigit(line))
                error = "Line " + std::to_string(i + 1) + " of the pattern-length list \"" + path +
                        "\" is no pattern length: \"" + line + "\"";
            else if (list.Count() >= kMaxPatternLengths)
                error = "The pattern-length list \"" + path + "\" holds more than " + std::to_string(kMaxPatternLengths) +
                        " lengths";
            else
                list.Values.push_back(ParsePatternLengthLine(line));
        }
    }
    if (!error.empty()) {
        list.LastLoadError = error + "; the typical lengths are used.";
        list.Values = TypicalPatternLengths();
        st.Env().DialogService().ShowMessage(list.LastLoadError);
    }
}

// ---------------------------------------------------------------------------------------------------

TPatternLengthListDialog::TPatternLengthListDialog(TSignalTier& st) : FState(st) {
    for (int32_t v : st.Signal.PatternLengths.Values) Insert(v, PatternLengthItemText(v));
    double len = 0;
    if (SettingNumber(&st.Env(), "Trig:PattLen", len)) FEditText = std::to_string(static_cast<int64_t>(len));
}

int TPatternLengthListDialog::IndexOf(int32_t n) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (ParsePatternLengthLine(FItems[i]) == n) return static_cast<int>(i);
    return -1;
}

bool TPatternLengthListDialog::Insert(int32_t n, const std::string& text) {
    if (IndexOf(n) >= 0) return false;
    size_t at = 0;
    while (at < FItems.size() && ParsePatternLengthLine(FItems[at]) < n) ++at;
    FItems.insert(FItems.begin() + static_cast<long>(at), text);
    FLengthChanged = true;
    return true;
}

void TPatternLengthListDialog::Show() {
    FLengthChanged = false;
    UpdateAdd();
    FDeleteEnabled = false;
}

void TPatternLengthListDialog::UpdateAdd() {
    const int32_t n = ParsePatternLengthLine(FEditText);
    FAddEnabled = n >= 31 && n <= 65535 && IndexOf(n) < 0;
    FDeleteEnabled = FSelected >= 0 && !FAddEnabled;
}

void TPatternLengthListDialog::SetEditText(const std::string& text) {
    FEditText = text;
    FSelected = -1;
    UpdateAdd();
}

void TPatternLengthListDialog::SelectItem(int index) {
    if (index < 0 || index >= static_cast<int>(FItems.size())) return;
    FSelected = index;
    FEditText = FItems[static_cast<size_t>(index)];
    UpdateAdd();
    FDeleteEnabled = true;
}

void TPatternLengthListDialog::Add() {
    const int32_t n = ParsePatternLengthLine(FEditText);
    if (n < 31 || n > 65535)
        FState.Env().DialogService().ShowMessage(SignalText(&FState.Env(), "PattLMustBe31to65535"));
    else
        Insert(n, PatternLengthItemText(n));
    FAddEnabled = false;
}

void TPatternLengthListDialog::AddTypical() {
    for (int32_t v : TypicalPatternLengths()) {
        bool minusOne = false;
        const int k = PowerOfTwoOf(v, minusOne);
        Insert(v, std::to_string(v) + "    (2^" + std::to_string(k) + (minusOne ? "-1)" : ")"));
    }
    UpdateAdd();
}

void TPatternLengthListDialog::Delete() {
    if (!RemoveSelectedListItem(FItems, FSelected, FEditText, SignalText(&FState.Env(), "Empty"))) return;
    FLengthChanged = true;
    if (FItems.empty()) FDeleteEnabled = false;
}

void TPatternLengthListDialog::DeleteAll() {
    FItems.clear();
    FLengthChanged = true;
    FSelected = -1;
    FEditText = SignalText(&FState.Env(), "Empty");
    FAddEnabled = false;
    FDeleteEnabled = false;
}

void TPatternLengthListDialog::Ok() {
    // The dialog accepts 4..65535 while "Add" asks for 31..65535.
    const int32_t n = ParsePatternLengthLine(FEditText);
    if (n > 3 && n <= 65535) {
        TRootTreeSpider& root = FState.Root();
        if (auto* h = dynamic_cast<TIntEditApplHandler*>(root.FindHandlerOfFullMnemonic("Trig:PattLen")))
            h->ChangeValueFromProgram(n);
        if (auto* h = dynamic_cast<TIntEditApplHandler*>(root.FindHandlerOfFullMnemonic("Trig:HoldoffEvents")))
            h->ChangeValueFromProgram(n);
    }
    if (FLengthChanged) {
        std::vector<std::string> lines;
        for (const auto& item : FItems) lines.push_back(std::to_string(ParsePatternLengthLine(item)));
        // A failed write keeps the old file; the list is read back from it.
        WriteListFileLines(PatternLengthListFilePath(FState), lines);
        LoadPatternLengthList(FState);
    }
}

void ShowPatternLengthListDialog(TSignalTier& st) {
    auto& run = st.Signal.AcqHooks.RunPatternLengthListDialog;
    if (!run) return;
    TPatternLengthListDialog dlg(st);
    dlg.Show();
    if (run(dlg)) dlg.Ok();
}

}  // namespace zs
