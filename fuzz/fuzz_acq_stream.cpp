// The acquisition stream of a linked four-channel instrument. Byte 0 of the input chooses the channels
// taking part (bits 0-3), byte 1 the acquisition mode (bits 0-2) and the time scale (bits 3-4), byte 2
// the size of each read (2 n + 1 bytes; 255: all at once); the rest is the stream of 16-bit words the
// instrument sends. The acquisition steps decode it as they decode a real stream, through to the end
// of each acquisition and the processing after it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/MainCommands.h"
#include "core/TextCommands.h"
#include "instrument/AcqStep.h"
#include "instrument/AcquisitionBreak.h"
#include "program/ProgramState.h"
#include "signal/ChannelSettings.h"

using namespace zs;

namespace {

const char* const kModes[] = {"Sample", "Average",    "EnvMinMax", "EnvMin",
                              "EnvMax", "PeakDetect", "HighRes",   "Segmented"};
// Equivalent time, two real-time scales (where every mode is offered) and roll.
const char* const kScales[] = {"10n", "10u", "100u", "200m"};

struct TFeed {
    const uint8_t* Data = nullptr;
    size_t Size = 0;
    size_t At = 0;
    size_t Chunk = 1;
};
TFeed feed;

// The channels, the time scale and the mode of the input, set as a user sets them.
void Configure(TProgramState& st, uint8_t mask, int mode, int scale) {
    static int scaleSet = -1;
    if (scale != scaleSet) {
        fuzz::AsRemoteRequest([&] { st.Root().Exec(std::string("INSTR:TimeBase:ScaleT ") + kScales[scale]); });
        scaleSet = scale;
    }
    for (int ch = 0; ch < 4; ++ch) {
        const bool on = mask & (1u << ch);
        if (IsChannelDisplayed(st, ch) != on)
            fuzz::AsRemoteRequest(
                [&] { st.Root().Exec(ChannelMnemonicPrefix(ch) + "Display " + (on ? "ON" : "OFF")); });
    }
    if (static_cast<int>(st.Instrument.Acq.Settings.Mode) != mode)
        fuzz::AsRemoteRequest([&] { st.Root().Exec(std::string("Acq:Mode ") + kModes[mode]); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TProgramState& st = *fuzz::LinkedProgram().State;
    // The link reader: each read moves the next chunk of the input into the byte ring.
    st.Instrument.Acq.Engine.ReadLinkData = [&st](int& ready) {
        TGetSingalBuffer& ring = st.Instrument.ByteRing;
        size_t n = std::min(feed.Chunk, feed.Size - feed.At);
        while (n > 0) {
            uint8_t* place = nullptr;
            const int room = ring.PutBytesPlaceData(place);
            if (room <= 0) break;
            const size_t k = std::min(n, static_cast<size_t>(room));
            std::copy_n(feed.Data + feed.At, k, place);
            ring.Putting_N_Bytes(static_cast<int>(k));
            feed.At += k;
            n -= k;
        }
        ready = ring.ReadyAllPoints();
        return true;
    };
    st.Instrument.UnitReadyFlag = true;
    SetRunControlRun(st);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 65536) return -1;
    TProgramState& st = *fuzz::LinkedProgram().State;
    const uint8_t mask = data[0] & 0x0F;
    if (mask == 0) return -1;
    Configure(st, mask, data[1] & 7, (data[1] >> 3) & 3);
    feed = {data + 3, size - 3, 0, data[2] == 255 ? size : static_cast<size_t>(data[2]) * 2 + 1};

    ClearCommError(st);
    // The steps run until the input is taken and its last acquisition is over, or the link fails.
    for (int step = 0; step < 1000 && !IsCommError(st); ++step) {
        fuzz::AsRemoteRequest([&] { AcqProcessStep(st); });
        if (feed.At < feed.Size) continue;
        if (!st.Instrument.AcqStreamingFlag) {
            // The last acquisition ended: one more step counts it and runs what follows it.
            fuzz::AsRemoteRequest([&] { AcqProcessStep(st); });
            break;
        }
        if (st.Instrument.ByteRing.ReadyAllPoints() == 0) break;
    }
    // A stream left open is broken off; the series goes on with the next input, as it goes on when
    // nothing was changed (a restart would make every input allocate and clear all buffers anew).
    fuzz::AsRemoteRequest([&] { BreakAcquisition(st, false); });
    st.Instrument.ByteRing.ClearBuffer();
    ClearCommError(st);
    return 0;
}
