#pragma once
// How a module reaches settings declared by other modules (by their full mnemonic, skipped when
// they are not registered) and the language texts it shows.
#include <span>
#include <string>

namespace zs {

class TAppleHandler;
struct TSettingsEnv;

// The setting under a full mnemonic, or none (no tree installed, or not registered).
TAppleHandler* FindSetting(const TSettingsEnv* env, const std::string& mnemonic);
// A setting's value as a number: numeric edits their value, selectors their ordinal, switches 0 or 1.
bool SettingNumber(const TSettingsEnv* env, const std::string& mnemonic, double& value);
// Sets an on/off setting from program code; false when there is none.
bool SetOnOffSetting(const TSettingsEnv* env, const std::string& mnemonic, bool value);
// Sets a selector to its item of that name (its first item) from program code; false when there is no
// such selector or item.
bool SetChoiceSetting(const TSettingsEnv* env, const std::string& mnemonic, const std::string& item);
bool SetFirstChoiceSetting(const TSettingsEnv* env, const std::string& mnemonic);
// Sets a numeric, selector or switch setting from program code (integers and ordinals rounded, switches
// on for non-zero); false for a setting of another kind, or when there is none.
bool SetHandlerNumber(TAppleHandler* h, double value);
bool SetSettingNumber(const TSettingsEnv* env, const std::string& mnemonic, double value);
bool OnOffSettingValue(const TSettingsEnv* env, const std::string& mnemonic, bool& value);

// The language text of a key; without language texts the English text.
std::string SignalText(const TSettingsEnv* env, const std::string& key);

// Messages of the program whose keys the translators' English file leaves out, with their English texts:
// the language table holds them after its own, a language file may translate them, and SignalText gives
// their English without a table.
struct TProgramMessageText {
    const char* Key;
    const char* Text;
};
std::span<const TProgramMessageText> ProgramMessageTexts();
// Puts the argument in place of the first "%d" (or "%s"); "%%" becomes "%". The text comes from a
// language file, so it is never used as a printf format.
std::string FormatTextWithInt(const std::string& text, int value);
std::string FormatTextWithString(const std::string& text, const std::string& value);

}  // namespace zs
