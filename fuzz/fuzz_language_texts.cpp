// The language module with a language file from the input: it finds the file beside an English one,
// takes it as the stored choice and reads its texts into the table, as at start-up. Slow (a few
// inputs a second with the sanitizers): every start of the module reloads the built-in texts into a
// sorted table one by one. The file class alone is fuzz_language_files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "core/CoreTier.h"
#include "core/LangIniFile.h"
#include "core/LanguageTexts.h"

using namespace zs;

namespace {

// The language module's tier, made afresh for every input as the program makes it once: a table
// filled from one file is not left over for the next.
std::unique_ptr<TCoreTier> LanguageModule() {
    auto st = std::make_unique<TCoreTier>();
    st->Env().Dialogs = &fuzz::QuietDialogs();
    TLanguageConfig& c = st->Core.Language.Config;
    c.OthersFolder = fuzz::ScratchFolder() + "lang/";
    c.RegistryFile = fuzz::ScratchFolder() + "config/registry.ini";
    c.ProgramPath = "/opt/zarnsample/bin/zarnsample";
    return st;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // An English file as small as the module takes; the German one, the input, is the stored choice.
    const auto st = LanguageModule();
    TLangIniFile english(st->Core.Language.Config.OthersFolder + kLanguageFilePrefix + "Eng", nullptr, false);
    english.LangWriteString("Common", "Language", "English");
    english.UpdateFile();
    WriteStoredLanguage(st->Core.Language.Config, "DEU");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    fuzz::WriteScratchFile(std::string("lang/") + kLanguageFilePrefix + "Deu",
                           std::string_view(reinterpret_cast<const char*>(data), size));
    const auto module = LanguageModule();
    TCoreTier& st = *module;
    fuzz::AsRemoteRequest([&] {
        InitLanguages(st);
        for (const char* key : {"Period", "TBCalibrPerform", "Undefined", "FFTMessage"})
            st.Core.Language.Strings.GetS(key);
    });
    return 0;
}
