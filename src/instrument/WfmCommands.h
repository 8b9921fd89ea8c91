#pragma once
// Remote waveform transfer: a client chooses a source ("Wfm:Source"), reads its points as text
// ("Wfm:Data") and the preamble that scales them ("Wfm:Preamb"); "Wfm:Complex" picks the part of a
// complex spectrum. None of them is undone or written to setups.
#include <string>

namespace zs {

struct TInstrumentTier;
class TRadioSwApplHandler;
class TSourceApplHandler;

struct TWfmHandlers {
    TSourceApplHandler* Source = nullptr;
    TRadioSwApplHandler* Complex = nullptr;
};

enum TWfmComplexPart : int { wcMod = 0, wcPh = 1, wcRe = 2, wcIm = 3 };

void RegisterWfmCommands(TInstrumentTier& st);

// The handlers' answers (the command language adds its header around them).
std::string WfmDataAnswer(TInstrumentTier& st);
std::string WfmPreambAnswer(TInstrumentTier& st, const std::string& item);

}  // namespace zs
