/*
 * Reads and changes settings by mnemonic and supplies message texts, both through hooks of the
 * settings environment. HandlerResolver finds the handler and dynamic_cast picks its kind, so a
 * missing environment, an unknown setting and an unsuitable kind all end in the same false result.
 * Texts come from LanguageText when it is installed, otherwise from two built-in tables; their
 * placeholders are still open and are filled in a separate step by the FormatTextWith functions.
 */
#include "framework/SettingsAccess.h"

#include <cmath>
#include <map>

#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsEnv.h"

namespace zs {

TAppleHandler* FindSetting(const TSettingsEnv* env, const std::string& mnemonic) {
    if (!env || !env->HandlerResolver) return nullptr;
    return env->HandlerResolver(mnemonic);
}

// On false, value stays as the caller had it, so a default set beforehand survives.
bool SettingNumber(const TSettingsEnv* env, const std::string& mnemonic, double& value) {
    TAppleHandler* h = FindSetting(env, mnemonic);
    if (!h) return false;
    if (auto* e = dynamic_cast<TEditApplHandler*>(h)) {
        value = e->GetValue();
        return true;
    }
    if (auto* r = dynamic_cast<TRadioSwApplHandler*>(h)) {
        value = r->GetValueForProgram();
        return true;
    }
    if (auto* o = dynamic_cast<TOnOffAppleHandler*>(h)) {
        value = o->GetValueForProgram() ? 1 : 0;
        return true;
    }
    return false;
}

bool OnOffSettingValue(const TSettingsEnv* env, const std::string& mnemonic, bool& value) {
    auto* o = dynamic_cast<TOnOffAppleHandler*>(FindSetting(env, mnemonic));
    if (!o) return false;
    value = o->GetValueForProgram();
    return true;
}

bool SetOnOffSetting(const TSettingsEnv* env, const std::string& mnemonic, bool value) {
    auto* o = dynamic_cast<TOnOffAppleHandler*>(FindSetting(env, mnemonic));
    if (!o) return false;
    o->ChangeValueFromProgram(value);
    return true;
}

bool SetChoiceSetting(const TSettingsEnv* env, const std::string& mnemonic, const std::string& item) {
    auto* r = dynamic_cast<TRadioSwApplHandler*>(FindSetting(env, mnemonic));
    // A missing selector also gives -1, so the one test below guards the use of r as well.
    const int i = r ? r->FindItem(item) : -1;
    if (i < 0) return false;
    r->ChangeValueFromProgram(i);
    return true;
}

bool SetFirstChoiceSetting(const TSettingsEnv* env, const std::string& mnemonic) {
    auto* r = dynamic_cast<TRadioSwApplHandler*>(FindSetting(env, mnemonic));
    if (!r) return false;
    r->ChangeValueFromProgram(0);
    return true;
}

// A null handler fails every cast and ends in false, which lets SetSettingNumber pass on its
// lookup result unchecked. True means that a handler of a known kind was given the value. Halves
// round away from zero, so 2.5 gives ordinal 3; a switch is not rounded, so 0.4 turns it on while
// a selector would get ordinal 0.
bool SetHandlerNumber(TAppleHandler* h, double value) {
    if (auto* d = dynamic_cast<TDoubleEditApplHandler*>(h)) return d->ChangeValueFromProgram(value), true;
    if (auto* i = dynamic_cast<TIntEditApplHandler*>(h)) return i->ChangeValueFromProgram(std::llround(value)), true;
    if (auto* r = dynamic_cast<TRadioSwApplHandler*>(h))
        return r->ChangeValueFromProgram(static_cast<int>(std::lround(value))), true;
    if (auto* s = dynamic_cast<TSourceApplHandler*>(h))
        return s->ChangeValueFromProgram(static_cast<int>(std::lround(value))), true;
    if (auto* o = dynamic_cast<TOnOffAppleHandler*>(h)) return o->ChangeValueFromProgram(value != 0), true;
    return false;
}

bool SetSettingNumber(const TSettingsEnv* env, const std::string& mnemonic, double value) {
    return SetHandlerNumber(FindSetting(env, mnemonic), value);
}

namespace {

// \xC2\xB1 is the plus-minus sign in UTF-8; the space after it ends the hex escape, which would
// otherwise take in the digits of 200. A text with both %s and %d needs both format functions, one
// after the other.
const TProgramMessageText kProgramMessages[] = {
    {"RgDacAbsent", "DAC/Reg with Index %d is absent in this model"},
    {"ZeroTimeDeltaOverTolerance", "Delta Zero Time in %s = %d ps, beyond the tolerance of \xC2\xB1 200 ps"},
    {"NoMenuPageWithIndex", "There is no side menu with the index %d"},
    {"NoMemoryForEyeLine", "There is not enough memory for the Eye-Line mode"},
    {"FunctionsRecalcLooped", "Switching off the functions and spectra whose sources are gone went round in a loop!"},
    {"PowerOffSetupNotSaved",
     "The setup at closing was not stored, so the next recall of the last setup gives an older one."},
    {"ActiveCOMclientWhat",
     "%s.\r\nClose them (end their scripts or sessions) and exit again, or end the program with SIGTERM "
     "(kill %d), which closes it whoever is connected."},
    {"AdcSignalOnInput", "A signal was found on the input of %s.\r\nDisconnect the signal and repeat the calibration."},
};

}  // namespace

std::span<const TProgramMessageText> ProgramMessageTexts() { return kProgramMessages; }

std::string SignalText(const TSettingsEnv* env, const std::string& key) {
    // An installed hook decides alone: its answer is returned even for keys that the tables below
    // hold.
    if (env && env->LanguageText) return env->LanguageText(key);
    for (const TProgramMessageText& m : kProgramMessages)
        if (key == m.Key) return m.Text;
    static const std::map<std::string, std::string> english = {
        {"Ch", "Ch"},
        {"Channel_", "Channel "},
        {"Fn", "F%d"},
        {"Mn", "M%d"},
        {"Function", "Function"},
        {"MemoryZona", "Memory"},
        {"Histogram", "Histogram"},
        {"Constant", "Constant"},
        {"Graticule", "Graticule"},
        {"None", "None"},
        {"Screen", "Screen"},
        {"FuncSZacyclilisj", "Functions %s cannot be calculated: their operands wait on each other"},
    };
    const auto it = english.find(key);
    // An unknown key comes back as its own text.
    return it == english.end() ? key : it->second;
}

namespace {

std::string FormatTextWith(const std::string& text, const std::string& arg, char kind) {
    std::string out;
    bool done = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" at the very end has no partner and is copied as it stands.
        if (text[i] == '%' && i + 1 < text.size()) {
            const char n = text[i + 1];
            // Tested before the placeholder, so "%%d" yields a literal "%d" and does not use up
            // the argument.
            if (n == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Later placeholders of this kind, and those of the other kind, are copied unchanged:
            // "%s = %d ps" with kind 's' and "Ch1" gives "Ch1 = %d ps", ready for a pass with 'd'.
            if (!done && n == kind) {
                out += arg;
                done = true;
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

std::string FormatTextWithInt(const std::string& text, int value) {
    return FormatTextWith(text, std::to_string(value), 'd');
}

std::string FormatTextWithString(const std::string& text, const std::string& value) {
    return FormatTextWith(text, value, 's');
}

}  // namespace zs
