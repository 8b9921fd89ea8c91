/*
 * Keeps the program's text table and the choice of language. InitLanguages finds the language
 * files, picks the stored or the English one, fills the table and triggers the rebuild of signal
 * names; MakeChangeOfLanguage repeats the later steps for a new choice. The table is first filled
 * with built-in texts and then overlaid from the current file, so untranslated strings still have
 * a text. The state lives in st.Core.Language, and outside parts are reached through hooks that
 * run once the table is filled.
 */
#include "core/LanguageTexts.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "common/DialogService.h"
#include "common/IniFileDot.h"
#include "common/TextUtil.h"
#include "core/CoreTier.h"
#include "core/UserDataFolders.h"
#include "framework/SettingsAccess.h"

namespace zs {

namespace {

const char* const kResourceStrings = "Resource Strings";
// Has to equal what TLangIniFile::LangReadString returns for an absent entry, because the fill
// step recognises missing translations by it.
const char* const kUndefinedText = "Undefined";

// Replaces one occurrence at most; a text without the token is left as it is.
void ReplaceFirst(std::string& s, const std::string& token, const std::string& by) {
    const size_t p = s.find(token);
    if (p != std::string::npos) s.replace(p, token.size(), by);
}

IDialogService* DialogsOf(TCoreTier& st) { return &st.Env().DialogService(); }

TLanguageState& Lang(TCoreTier& st) { return st.Core.Language; }

// Stores the choice; a file that cannot be written is reported, the run goes on with the choice.
void StoreLanguageChoice(TCoreTier& st, const std::string& ext) {
    try {
        WriteStoredLanguage(Lang(st).Config, ext);
    } catch (const std::exception& e) {
        st.Env().DialogService().ShowMessage(e.what());
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
IDialogService& TLanguageStrings::DialogService() const { return Dialogs ? Dialogs() : DefaultDialogService(); }

// FIndex holds positions in FItems, so inserting or sorting makes it stale and it is rebuilt from
// scratch.
void TLanguageStrings::Reindex() {
    FIndex.clear();
    for (size_t i = 0; i < FItems.size(); ++i) FIndex.emplace(FItems[i].first, i);
}

// Returns null for an unknown name. The pointer survives inserts and sorting, as the items are
// held by unique_ptr, but not Clear or a new FillBuiltIn.
const TLangStr* TLanguageStrings::Find(const std::string& Name) const {
    const auto it = FIndex.find(Name);
    return it == FIndex.end() ? nullptr : FItems[it->second].second.get();
}

// An unknown name is reported and answered with 32 question marks, so callers get a visible text
// rather than an error. The product caption is inserted in either mode; the flag only leaves
// "@Unit@" standing, which the template file needs to stay independent of the model.
std::string TLanguageStrings::GetS(const std::string& Name, bool WithoutInsertUnitModel) const {
    const TLangStr* s = Find(Name);
    if (!s) {
        DialogService().ShowMessage("           ERROR!!!\r\n Language String \"rs" + Name + "\" is absent!");
        return std::string(32, '?');
    }
    std::string text = s->GetStr();
    ReplaceFirst(text, "Our_Scope", kLangProductCaption);
    if (!WithoutInsertUnitModel && UnitModelName) ReplaceFirst(text, "@Unit@", UnitModelName());
    return text;
}

void TLanguageStrings::AddLangStr(const std::string& Name, const std::string& Value) {
    // Once sorted, the table refuses duplicates and inserts in place; before that, items are
    // appended in call order with no duplicate check.
    if (FSorted) {
        if (FIndex.count(Name)) {
            DialogService().ShowMessage("TLanguageStrings.AddLangStr - Name \"" + Name + "\" Duplicated");
            return;
        }
        // lower_bound gives the first position whose name is not smaller, so with A and C present,
        // B goes in at index 1 and C moves to 2. That shift is why the index is rebuilt.
        const auto at = std::lower_bound(FItems.begin(), FItems.end(), Name,
                                         [](const auto& item, const std::string& key) { return item.first < key; });
        FItems.emplace(at, Name, std::make_unique<TLangStr>(Value));
        Reindex();
        return;
    }
    FItems.emplace_back(Name, std::make_unique<TLangStr>(Value));
    FIndex.emplace(Name, FItems.size() - 1);
}

// Changes the text in place, so positions and the index stay valid and callers may loop over the
// table by index meanwhile. An unknown name is reported, not added.
void TLanguageStrings::ChangeLangStr(const std::string& Name, const std::string& Value) {
    const auto it = FIndex.find(Name);
    if (it == FIndex.end()) {
        DialogService().ShowMessage("TLanguageStrings.ChangeLangStr - Name \"" + Name + "\" Not Found");
        return;
    }
    FItems[it->second].second->ChangeStr(Value);
}

// From here on AddLangStr keeps the order itself; nothing in this file sets FSorted back.
void TLanguageStrings::SortStrings() {
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    FSorted = true;
    Reindex();
}

// FSorted is left alone, so a refill after SortStrings produces a sorted table again.
void TLanguageStrings::Clear() {
    FItems.clear();
    FIndex.clear();
}

// Discards translated texts as well, which makes it the starting point for each change of
// language.
void TLanguageStrings::FillBuiltIn() {
    Clear();
    for (const TBuiltInLangText& t : BuiltInLanguageTexts()) AddLangStr(t.Key, t.Text);
    for (const TBuiltInLangText& t : ResultPageCaptionTexts()) AddLangStr(t.Key, t.Text);
    for (const TProgramMessageText& t : ProgramMessageTexts()) AddLangStr(t.Key, t.Text);
}

// ---------------------------------------------------------------------------------------------------
void TMultiLanguages::SetCurrentLanguage(int i, IDialogService* dialogs) {
    // An index out of range leaves the current language and its file untouched.
    if (i < 0 || i >= FQuantity) return;
    FCurrentLanguage = static_cast<uint8_t>(i);
    // The previous TLangIniFile is destroyed here, so pointers to it must not be kept across a
    // change of language.
    FCurrentLanguageIniFile = std::make_unique<TLangIniFile>(FLanguageFile[static_cast<size_t>(i)], dialogs);
}

// ---------------------------------------------------------------------------------------------------
TLanguageConfig DefaultLanguageConfig() {
    return {OthersFolderPath(), UserConfigFolder() + "zarnsample/registry.ini", RunningProgramPath()};
}

// The choice is stored under the program's path, so copies in different places each have their
// own. Without a path there is no choice, and InitLanguages falls back to English.
std::string ReadStoredLanguage(const TLanguageConfig& config) {
    if (config.ProgramPath.empty()) return {};
    TIniFile_Dot ini(config.RegistryFile);
    return ini.ReadString(kLocalesKey, config.ProgramPath, "");
}

void WriteStoredLanguage(const TLanguageConfig& config, const std::string& ext) {
    if (config.ProgramPath.empty()) return;
    // The error-code overload keeps a folder that cannot be created from throwing at this point.
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(config.RegistryFile).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    TIniFile_Dot ini(config.RegistryFile);
    try {
        ini.WriteString(kLocalesKey, config.ProgramPath, ext);
    } catch (const std::invalid_argument& e) {
        // A program path the ini format cannot hold as a key name.
        throw std::runtime_error(std::string("Cannot store the language choice: ") + e.what());
    }
}

// ---------------------------------------------------------------------------------------------------
void FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(TCoreTier& st) {
    TLanguageState& lang = Lang(st);
    // Refilling before the overlay keeps texts of the previous language from lingering where the
    // new file lacks an entry.
    lang.Strings.FillBuiltIn();
    if (!lang.Languages || lang.NoEnglishFile) return;
    TLangIniFile* file = lang.Languages->CurrentLanguageIniFile();
    if (!file) return;
    for (size_t i = 0; i < lang.Strings.Count(); ++i) {
        const std::string key = lang.Strings.Key(i);
        const std::string text = file->LangReadString(kResourceStrings, "rs" + key);
        // A key "Abc" is looked up as "rsAbc". When the entry is absent the built-in text stays;
        // an entry that literally reads "Undefined" is treated the same way.
        if (text != kUndefinedText) lang.Strings.ChangeLangStr(key, text);
    }
}

// Sets up the language state at start. The steps depend on each other: the list must exist before
// a choice can be matched, the choice before the table is filled, and the table before signal
// names are rebuilt.
void InitLanguages(TCoreTier& st) {
    namespace fs = std::filesystem;
    TLanguageState& lang = Lang(st);
    // These functions hold `st` by reference, so it has to outlive the string table.
    lang.Strings.Dialogs = [&st]() -> IDialogService& { return st.Env().DialogService(); };
    lang.Strings.UnitModelName = [&st]() -> std::string {
        // Answering with the token itself makes the replacement in GetS a no-op until a model name
        // is available.
        return st.Core.Hooks.CurrentModelName ? st.Core.Hooks.CurrentModelName() : std::string("@Unit@");
    };

    // 1. The language files: extension without the dot, upper-cased, sorted, without duplicates; the
    //    first file found for an extension is the one read.
    std::vector<std::pair<std::string, std::string>> found;  // extension, path
    std::error_code ec;
    const std::string prefix = kLanguageFilePrefix;
    std::vector<fs::path> files;
    // With error codes, a missing or unreadable folder ends the loop instead of throwing, and the
    // program runs on its built-in texts.
    for (fs::directory_iterator it(lang.Config.OthersFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (it->is_regular_file(fec)) files.push_back(it->path());
    }
    // Directory order is unspecified; sorting the paths makes it predictable which of two files
    // with the same extension wins.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        const std::string name = p.filename().string();
        if (!StartsWithAscii(name, prefix)) continue;
        const size_t dot = name.rfind('.');
        // For a name without a dot, npos + 1 wraps to 0 and the whole name counts as the
        // extension.
        const std::string ext = name.substr(dot + 1);
        if (ext.empty() || ext[0] == '~') continue;
        const std::string upper = UpperAscii(ext);
        if (std::none_of(found.begin(), found.end(), [&](const auto& f) { return f.first == upper; }))
            found.emplace_back(upper, p.string());
    }
    // The sorted position becomes the language's number. Sorting before the cut means that surplus
    // languages are dropped from the end of the alphabet.
    std::sort(found.begin(), found.end());
    if (found.size() > static_cast<size_t>(TMultiLanguages::kMaxLanguages))
        found.resize(TMultiLanguages::kMaxLanguages);

    // 2. The list of languages with their display names.
    lang.Languages.reset();
    if (!found.empty()) {
        auto list = std::make_unique<TMultiLanguages>();
        for (size_t i = 0; i < found.size(); ++i) {
            // If no file has this extension, the number keeps its initial value, which the check
            // for a negative number below relies on.
            if (found[i].first == "ENG") list->FNumberOfEnglish = static_cast<int>(i);
            list->FLanguageExt[i] = found[i].first;
            list->FLanguageFile[i] = found[i].second;
            // Opened just to read the display name; a file without that entry is listed as
            // "Undefined". SetCurrentLanguage opens the chosen file again.
            TLangIniFile file(found[i].second, DialogsOf(st));
            list->FLanguageName[i] = file.LangReadString("Common", "Language");
        }
        list->FQuantity = static_cast<int>(found.size());
        lang.Languages = std::move(list);
    }

    // 3. The stored choice; English when it names no language found.
    lang.NoEnglishFile = false;
    if (lang.Languages) {
        TMultiLanguages& list = *lang.Languages;
        if (list.NumberOfEnglish() < 0) {
            lang.NoEnglishFile = true;
        } else {
            // Upper-cased to match the list, so a stored "deu" finds "DEU".
            const std::string stored = UpperAscii(ReadStoredLanguage(lang.Config));
            int chosen = -1;
            for (int i = 0; i < list.Quantity() && chosen < 0; ++i)
                if (list.GetLanguageExt(i) == stored) chosen = i;
            if (chosen < 0) {
                chosen = list.NumberOfEnglish();
                // Writes the fallback back, so that the stored choice names a language that exists
                // from now on.
                StoreLanguageChoice(st, list.GetLanguageExt(chosen));
            }
            list.SetCurrentLanguage(chosen, DialogsOf(st));
        }
    }

    // 4. and 5. Sort (the no-English-file state keeps the built-in order for the English file), fill, and
    //    rebuild the signal names from the filled table: the settings' language text must point at it first.
    if (!lang.NoEnglishFile) lang.Strings.SortStrings();
    FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(st);
    // Must be set before the hook below, which gets the signal names' texts through it.
    st.Env().LanguageText = [&st](const std::string& key) { return st.Core.Language.Strings.GetS(key); };
    CallHook(st.Core.Hooks.RebuildSignalNames);
}

void StoreResourceStringsInLangIniFile(TCoreTier& st, TLangIniFile& file) {
    // In the built-in order, whether the table is sorted by now or not; the result pages' captions stay out.
    const TLanguageStrings& strings = Lang(st).Strings;
    // Passing true keeps "@Unit@" in the file, so that the model name is still inserted when the
    // text is read back.
    for (const TBuiltInLangText& t : BuiltInLanguageTexts())
        file.LangWriteString(kResourceStrings, std::string("rs") + t.Key, strings.GetS(t.Key, true));
}

// Runs only when language files were found but none of them English. NoEnglishFile stays set, so
// the new file comes into use when InitLanguages next runs.
void CreateEnglishLanguageFile(TCoreTier& st) {
    TLanguageState& lang = Lang(st);
    if (!lang.NoEnglishFile) return;
    IDialogService& dialogs = st.Env().DialogService();
    dialogs.ShowMessage("English Language File must be Created.");
    // `load` is false, so the file starts empty whatever is on disk. InitLanguages upper-cases the
    // extension "Eng" to the "ENG" it looks for.
    TLangIniFile file(lang.Config.OthersFolder + kLanguageFilePrefix + "Eng", DialogsOf(st), false);
    file.LangWriteString("Common", "Language", "English");
    file.LangWriteString("Common", "CheckFont", kCheckFontSample);
    StoreResourceStringsInLangIniFile(st, file);
    // The hook adds the forms' texts to the same object, so it has to come before UpdateFile
    // writes everything at once.
    CallHook(st.Core.Hooks.StoreTemplateFormTexts, file);
    try {
        file.UpdateFile();
    } catch (const std::exception& e) {
        dialogs.ShowMessage(e.what());
    }
}

// Ignores an unknown or already current language. The choice is stored first, and a failure to
// store it is reported without stopping the switch.
void MakeChangeOfLanguage(TCoreTier& st, int NextLanguage) {
    TLanguageState& lang = Lang(st);
    if (!lang.Languages) return;
    TMultiLanguages& list = *lang.Languages;
    if (NextLanguage < 0 || NextLanguage >= list.Quantity()) return;
    if (NextLanguage == list.CurrentLanguage()) return;
    StoreLanguageChoice(st, list.GetLanguageExt(NextLanguage));
    list.SetCurrentLanguage(NextLanguage, DialogsOf(st));
    FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(st);
    TCoreHooks& hooks = st.Core.Hooks;
    // These hooks may fetch texts, so they come after the refill; called earlier, they would pick
    // up the old language.
    CallHook(hooks.RebuildSignalNames);
    CallHook(hooks.TranslateMainWindow);
    CallHook(hooks.RebuildMainCaption);
    CallHook(hooks.RefreshMeasAnnotation);
    CallHook(st.Core.Hooks.RefreshEyeAnnotation);
}

void MarkLanguageSwitchPending(TCoreTier& st) { Lang(st).SwitchPending = true; }

void ServePendingLanguageSwitch(TCoreTier& st, int wantedLanguage) {
    TLanguageState& lang = Lang(st);
    if (!lang.SwitchPending) return;
    // Cleared before the change, so a request raised while the hooks run stays pending for the
    // next call instead of being lost.
    lang.SwitchPending = false;
    if (lang.Languages) MakeChangeOfLanguage(st, wantedLanguage);
}

}  // namespace zs
