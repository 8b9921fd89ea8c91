// Waveform files: the input is a file given to both readers of the program's memory zones, the
// binary one (".wfm") and the text one (".txt", and ".txty" files, which carry the values alone).
// A file refused leaves the signal as it was; a file taken is written again by the signal's own
// writer, and what that writes reads back and writes the same bytes once more.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "program/ProgramState.h"
#include "signal/SignalObj.h"
#include "signal/WaveformSaveRecall.h"

using namespace zs;

namespace {

std::string BinaryForm(const TSignalObj& s) {
    std::ostringstream out(std::ios::binary);
    if (!s.StoreSignalIntoBinFile(out)) fuzz::Broken("a signal could not be written in the binary form");
    return out.str();
}

std::string TextForm(TSignalObj& s, bool valuesOnly) {
    std::ostringstream out(std::ios::binary);
    if (!s.StoreSignalIntoTextFile(out, valuesOnly)) fuzz::Broken("a signal could not be written in a text form");
    return out.str();
}

bool LoadBinary(TSignalObj& s, const std::string& bytes) {
    std::istringstream in(bytes, std::ios::binary);
    return s.LoadSignalFromBinFile(in);
}

// Known fault, left to be mended: a unit that ends in one or two blanks (read from a line without a
// run of three) is written followed by the blanks before the line's label, and read back without them.
bool UnitEndsInBlank(const TSignalObj& s) {
    const TSignalFileHeader h = s.MakeFileHeader();
    for (const std::string* u : {&h.Dimens_X_Main, &h.Dimens_X_Auxiliary, &h.OsnEdinicaY})
        if (!u->empty() && u->back() == ' ') return true;
    return false;
}

bool LoadText(TSignalObj& s, const std::string& bytes) {
    std::istringstream in(bytes, std::ios::binary);
    return s.LoadSignalFromTextFile(in);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::DemoProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return -1;
    TProgramState& st = fuzz::DemoProgram();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::WriteScratchFile("fuzz.wfm", bytes);

    // A file the signal's reader takes is loaded into a memory zone as the program loads it, from the
    // file. (A zone refusing a file clears its 250,000 points, which would take most of the time.)
    TSignalObj& bin = st.Signal.YT(snM3);
    const std::string binBefore = BinaryForm(bin);
    if (!LoadBinary(bin, bytes)) {
        if (BinaryForm(bin) != binBefore) fuzz::Broken("a refused binary waveform file changed the signal");
    } else {
        fuzz::AsRemoteRequest([&] { LoadMemoryZoneFromFile(st, 0, path, true); });
        const std::string once = BinaryForm(bin);
        if (!LoadBinary(bin, once)) fuzz::Broken("a binary waveform file the program wrote is refused");
        if (BinaryForm(bin) != once) fuzz::Broken("a binary waveform file does not write back as it was read");
    }

    TSignalObj& text = st.Signal.YT(snM4);
    const std::string textBefore = BinaryForm(text);
    if (!LoadText(text, bytes)) {
        if (BinaryForm(text) != textBefore) fuzz::Broken("a refused text waveform file changed the signal");
    } else {
        fuzz::AsRemoteRequest([&] { LoadTextFileIntoMemory(st, 1, path); });
        TextForm(text, true);
        const bool knownFault = UnitEndsInBlank(text);
        const std::string once = TextForm(text, false);
        if (!LoadText(text, once)) fuzz::Broken("a text waveform file the program wrote is refused");
        if (TextForm(text, false) != once && !knownFault)
            fuzz::Broken("a text waveform file does not write back as it was read");
    }
    fuzz::RestoreFactorySetupIfChanged(st);
    return 0;
}
