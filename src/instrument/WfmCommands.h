#pragma once
// Remote waveform transfer: a client chooses a source ("Wfm:Source"), reads its points as text
// ("Wfm:Data") and the preamble that scales them ("Wfm:Preamb"); "Wfm:Complex" picks the part of a
// complex spectrum. None of them is undone or written to setups.
#include <cstdint>
#include <string>
#include <vector>

namespace zs {

struct TInstrumentTier;
class TRadioSwApplHandler;
class TSourceApplHandler;

struct TWfmHandlers {
    TSourceApplHandler* Source = nullptr;
    TRadioSwApplHandler* Complex = nullptr;
};

// A channel's last completed record, as the transfer gives it while the next acquisition writes over
// the signal's points: a client never reads a record half old, half new or half absent, and the
// preamble describes the same points. A channel's record is always real (never a complex spectrum).
// When the run stops, the signal gets this record back unless its own acquisition ended whole.
struct TCompletedRecord {
    bool Held = false;          // an acquisition writes the signal's points: the transfer answers from here
    bool LiveComplete = false;  // the signal's points are those of a completed acquisition
    std::vector<double> Re;     // empty while no acquisition has completed
    std::vector<double> Raw;    // the stored points, where the signal shows them converted (else empty)
    double XInc = 0, XOrig = 0;
    std::string XUnit, YUnit;
    bool MeasureWasOld = true, EyeWasOld = true;  // the record's measurements and eye were not yet taken
};

enum TWfmComplexPart : int { wcMod = 0, wcPh = 1, wcRe = 2, wcIm = 3 };

void RegisterWfmCommands(TInstrumentTier& st);

// An acquisition of the channels of mask begins to write their signals: each one's record, if complete,
// is kept for the transfer until the acquisition completes.
void HoldCompletedRecords(TInstrumentTier& st, uint8_t channelMask);
// The acquisition of the channels of mask completed: the transfer reads their signals again.
void ReleaseCompletedRecords(TInstrumentTier& st, uint8_t channelMask);
// The run stopped: each signal written over since its last completed record holds one whole record
// again, the one that the screen, the markers, the measurements and the transfer all read from then on.
// When the acquisition being written ended with its end code (with all its parts), it is that record;
// otherwise it was broken off and the completed record before it comes back (none when there was none,
// or when the settings since gave the signal another point count or spacing).
void SettleRecordsAfterStop(TInstrumentTier& st);

// The handlers' answers (the command language adds its header around them).
std::string WfmDataAnswer(TInstrumentTier& st);
std::string WfmPreambAnswer(TInstrumentTier& st, const std::string& item);

}  // namespace zs
