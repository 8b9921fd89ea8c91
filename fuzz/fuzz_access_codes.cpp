// The access-code file: the input is the file the prompts read. A file refused grants nothing and its
// reason names the file and a line, never a hash; a file taken is written again by the program's own
// writer into a file that reads the same hashes. Storing a new code leaves a refused file as it was and
// keeps the other kinds' lines of a file taken.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "calibration/AccessCodes.h"
#include "common/IniFileDot.h"

using namespace zs;

namespace {

std::string WriteCodeFile(const std::string& name, std::string_view bytes) {
    const std::string path = fuzz::WriteScratchFile(name, bytes);
    // Only the owner may write it, as the reader demands of the installation's file.
    ::chmod(path.c_str(), 0644);
    return path;
}

std::string Read(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) fuzz::Broken("cannot read " + path);
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return -1;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string path = WriteCodeFile("access-codes", input);
    TAccessCodeFile file;
    std::string error;
    const bool taken = ReadAccessCodeFile(path, file, error);
    if (!taken) {
        for (const std::string& h : file.Hashes)
            if (!h.empty()) fuzz::Broken("a refused access-code file left a hash");
        std::string reason = error;
        for (size_t at; (at = reason.find(path)) != std::string::npos;) reason.erase(at, path.size());
        if (reason.empty() || reason.find('$') != std::string::npos)
            fuzz::Broken("the reason a code file is refused shows its contents: " + error);
    } else {
        bool any = false;
        for (const std::string& h : file.Hashes) {
            if (!h.empty() && !IsYescryptString(h)) fuzz::Broken("a code file taken holds a hash that is none");
            any = any || !h.empty();
        }
        if (!any) fuzz::Broken("a code file taken holds no code");
        const std::string text = AccessCodeFileText(file);
        TAccessCodeFile again;
        if (!ReadAccessCodeFile(WriteCodeFile("written", text), again, error))
            fuzz::Broken("a code file the program wrote is refused: " + error);
        if (again.Hashes != file.Hashes) fuzz::Broken("a written code file reads other hashes");
    }

    // A store into the file: refused files stay as they were, taken ones keep their other kinds.
    const TAccessCodeKind kind = size == 0 ? ackAdjustment : static_cast<TAccessCodeKind>(data[0] % 3);
    const char* const codes[] = {"AB1-2CD", "Wardrobe", "Probes"};
    const bool stored = StoreAccessCode(path, kind, codes[kind], 1, error);
    if (!taken) {
        if (stored) fuzz::Broken("a code was stored into a file that does not parse");
        if (Read(path) != input) fuzz::Broken("a refused code file was changed by a store");
        return 0;
    }
    if (!stored) fuzz::Broken("a code could not be stored into a file taken: " + error);
    TAccessCodeFile after;
    if (!ReadAccessCodeFile(path, after, error)) fuzz::Broken("a stored code file is refused: " + error);
    for (int k = 0; k < kAccessCodeKindCount; ++k)
        if (k != kind && after.Hashes[static_cast<size_t>(k)] != file.Hashes[static_cast<size_t>(k)])
            fuzz::Broken("a store changed the line of another kind");
    if (!AccessCodeMatches(after.Hashes[static_cast<size_t>(kind)], codes[kind]))
        fuzz::Broken("the stored code does not match its hash");
    return 0;
}
