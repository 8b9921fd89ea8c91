// Language files read by the file class: the input is the file. What the class writes of it reads
// back as the same text, and the quoted form of a value decodes to the text it was made of. The
// language module reading such a file into its table is fuzz_language_texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "core/LangIniFile.h"

using namespace zs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::WriteScratchFile("Language-Ruv.Deu", bytes);

    fuzz::AsRemoteRequest([&] {
        TLangIniFile file(path, &fuzz::QuietDialogs());
        file.LangReadString("Common", "Language");
        file.LangReadString("Resource Strings", "rsPeriod");
        const std::string text = file.Text();
        file.UpdateFile();
        if (TLangIniFile(path, &fuzz::QuietDialogs()).Text() != text)
            fuzz::Broken("a language file's text does not read back as itself");
    });

    const std::string text = LangFileBytesToUtf8(bytes);
    bool ok = true;
    DecodeLangValue(text, ok);
    const std::string decoded = DecodeLangValue(EncodeLangValue(text), ok);
    if (!ok || decoded != text) fuzz::Broken("a language value does not decode to the text it was encoded from");
    return 0;
}
