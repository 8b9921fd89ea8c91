#pragma once
// Language texts: every text the program shows is looked up by key in one table, filled from the
// built-in English texts and overlaid by the chosen language file ("Language-Ruv." + extension in the
// "Others" data folder). The chosen language is remembered per program path; a switch at run time
// reloads the table and retranslates the main window.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/HookList.h"
#include "core/LangIniFile.h"

namespace zs {

class IDialogService;
struct TCoreTier;

struct TBuiltInLangText {
    const char* Key;
    const char* Text;
};
// The built-in English table in its fixed order (separator entries have an empty text): the entries of
// the English language file.
std::span<const TBuiltInLangText> BuiltInLanguageTexts();
// Texts the table holds after the built-in ones but the English language file leaves out: the result
// pages' captions. A language file may still translate them.
std::span<const TBuiltInLangText> ResultPageCaptionTexts();

// The product caption that replaces "Our_Scope" in texts.
inline constexpr const char* kLangProductCaption = "TavikScope 1k/2k";
inline constexpr const char* kLanguageFilePrefix = "Language-Ruv.";
inline constexpr const char* kCheckFontSample = "Delta Δ, фронт _/ˉ, бесконечность ∞";
// Where the chosen language is remembered: this section of the registry file, keyed by program path.
inline constexpr const char* kLocalesKey = "Software\\Korvane\\Scope\\Locales";

class TLangStr {
public:
    explicit TLangStr(std::string Str) : FString(std::move(Str)) {}
    void ChangeStr(std::string NewValue) { FString = std::move(NewValue); }
    const std::string& GetStr() const { return FString; }

private:
    std::string FString;
};

// The hooks of TLanguageStrings as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_LANGUAGE_STRINGS_HOOKS(X)                                                               \
    /* Where messages go (the settings' dialog service); the non-interactive one when unset. */    \
    X(Dialogs, IDialogService&())                                                                  \
    /* The current instrument model's name for "@Unit@"; the token stays while nothing answers. */ \
    X(UnitModelName, std::string())
// clang-format on

// The language table. Keys are matched with letter case significant. While first filled it keeps the
// insertion order and takes duplicates; once sorted, adding a duplicate key is refused.
class TLanguageStrings {
public:
    TLanguageStrings() = default;
    TLanguageStrings(const TLanguageStrings&) = delete;
    TLanguageStrings& operator=(const TLanguageStrings&) = delete;

    // The text of a key: the first "Our_Scope" becomes the product caption and, unless told not to,
    // the first "@Unit@" the current instrument model's name. An absent key shows an error message
    // and gives 32 question marks.
    std::string GetS(const std::string& Name, bool WithoutInsertUnitModel = false) const;
    void AddLangStr(const std::string& Name, const std::string& Value);
    void ChangeLangStr(const std::string& Name, const std::string& Value);
    void SortStrings();
    void Clear();
    // Clears the table and adds the built-in entries in their order, then the result pages' captions and
    // the program's messages beyond the English file (framework/SettingsAccess.h).
    void FillBuiltIn();

    bool Sorted() const { return FSorted; }
    size_t Count() const { return FItems.size(); }
    const std::string& Key(size_t i) const { return FItems.at(i).first; }
    const std::string& Text(size_t i) const { return FItems.at(i).second->GetStr(); }
    // The text object of a key, or none.
    const TLangStr* Find(const std::string& Name) const;

    ZS_HOOK_GROUP(ZS_LANGUAGE_STRINGS_HOOKS)

private:
    IDialogService& DialogService() const;
    void Reindex();

    std::vector<std::pair<std::string, std::unique_ptr<TLangStr>>> FItems;
    std::unordered_map<std::string, size_t> FIndex;  // first item of each key
    bool FSorted = false;
};

// The languages found as language files (at most 26), each with its display name and extension.
class TMultiLanguages {
public:
    static constexpr int kMaxLanguages = 26;

    int Quantity() const { return FQuantity; }
    int NumberOfEnglish() const { return FNumberOfEnglish; }
    int CurrentLanguage() const { return FCurrentLanguage; }
    TLangIniFile* CurrentLanguageIniFile() const { return FCurrentLanguageIniFile.get(); }

    const std::string& GetLanguageExt(int i) const { return FLanguageExt.at(static_cast<size_t>(i)); }
    const std::string& GetLanguageName(int i) const { return FLanguageName.at(static_cast<size_t>(i)); }
    void SetLanguageExt(int i, const std::string& ext) { FLanguageExt.at(static_cast<size_t>(i)) = ext; }
    void SetLanguageName(int i, const std::string& name) { FLanguageName.at(static_cast<size_t>(i)) = name; }

    // Makes language i current and opens its file as the current language file.
    void SetCurrentLanguage(int i, IDialogService* dialogs);

private:
    friend void InitLanguages(TCoreTier& st);
    std::unique_ptr<TLangIniFile> FCurrentLanguageIniFile;
    int FQuantity = 0;
    int FNumberOfEnglish = -1;
    std::array<std::string, kMaxLanguages> FLanguageName;
    std::array<std::string, kMaxLanguages> FLanguageExt;
    std::array<std::string, kMaxLanguages> FLanguageFile;
    uint8_t FCurrentLanguage = 0;
};

// Where the language module looks and remembers.
struct TLanguageConfig {
    std::string OthersFolder;  // with a trailing "/"
    std::string RegistryFile;  // the ini file that stands in for the registry
    std::string ProgramPath;   // the value name under which the choice is stored
};
// The program's own folders: the "Others" data folder, $XDG_CONFIG_HOME/zarnsample/registry.ini and
// the running program's path.
TLanguageConfig DefaultLanguageConfig();

struct TLanguageState {
    TLanguageState() { Strings.FillBuiltIn(); }

    TLanguageStrings Strings;
    // Exists only when at least one language file was found.
    std::unique_ptr<TMultiLanguages> Languages;
    // Language files exist but none is English: built-in texts only, no form is translated, and the
    // English file is written once.
    bool NoEnglishFile = false;
    // Set by the language selector; served by the next after-acquisition update.
    bool SwitchPending = false;
    TLanguageConfig Config = DefaultLanguageConfig();
};

// Start-up: finds the language files in Config.OthersFolder, chooses the stored language, sorts and
// fills the table, and points the settings' language text at GetS.
void InitLanguages(TCoreTier& st);
// Refills the table: the built-in texts, overlaid by the current language file's "rs" entries.
void FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(TCoreTier& st);
// Writes the text of every entry of the built-in table as "Resource Strings"/"rs" + key, in the built-in
// order.
void StoreResourceStringsInLangIniFile(TCoreTier& st, TLangIniFile& file);
// In the no-English-file state: writes "Language-Ruv.Eng" from the built-in texts and the forms.
void CreateEnglishLanguageFile(TCoreTier& st);
// Switches to another language (nothing when it is the current one).
void MakeChangeOfLanguage(TCoreTier& st, int NextLanguage);
// The language selector's change procedure only marks the switch.
void MarkLanguageSwitchPending(TCoreTier& st);
// Run by the after-acquisition update: carries out a pending switch to the selector's language.
void ServePendingLanguageSwitch(TCoreTier& st, int wantedLanguage);

// The stored choice for a program path ("" when none).
std::string ReadStoredLanguage(const TLanguageConfig& config);
// Stores the choice; throws std::runtime_error when the file cannot be written.
void WriteStoredLanguage(const TLanguageConfig& config, const std::string& ext);

}  // namespace zs
