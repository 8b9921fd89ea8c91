#include "instrument/AcqStep.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/NumericProcs.h"
#include "common/ScopedValue.h"
#include "core/InstrumentIdentity.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "core/ModelTable.h"
#include "instrument/AcqCycle.h"
#include "instrument/AcqPointWriter.h"
#include "instrument/AcqSettings.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentTier.h"
#include "instrument/TextProtocol.h"
#include "instrument/UsbTransport.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ChannelSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace zs {

namespace {

TAcquisitionState& StepAcq(TInstrumentTier& st) { return st.Instrument.Acq; }
TAcqEngineHooks& StepEngine(TInstrumentTier& st) { return st.Instrument.Acq.Engine; }

int ModelLastChannel(const TInstrumentTier& st) {
    return std::clamp(st.Core.Identity.ModelTables.MaxChannelIndex(), 0, 3);
}

// The points buffered so far go into the signals, and a new part starts when any were buffered.
void ApplyChunkTimeOffset(TInstrumentTier& st, double t) {
    TAcquisitionState& a = StepAcq(st);
    CallHook(a.Hooks.FlushInputBuffers);
    if (!a.InputBuffers.AllEmpty()) {
        SetCurrentStreamChannel(st, a.FirstStreamChannelOfRead);
        a.InputBuffers.RestartAll();
        ++a.EtPartCount;
        CallHook(a.Hooks.ContinueRandomSignalParts);
    }
    SetSignalTimeOffsets(st, t);
}

void TimeOffsetBlock(TInstrumentTier& st) {
    TAcquisitionState& a = StepAcq(st);
    const TSpecCodeObj& sc = a.SpecCode;
    const int32_t coarse = CoarseCountOfTimeOffset(sc.GetAdditionalData(0), sc.GetAdditionalData(1));
    const uint16_t ip = sc.GetAdditionalData(2);
    if (GetTriggerMode(st) == 0) CallHook(st.Signal.AcqHooks->Display.ShowTriggerState, ip != kNoTriggerEvent);
    ++(ip != kNoTriggerEvent ? a.CycleTriggeredParts : a.CycleFreeRunParts);
    const TAcqMode m = a.Settings.Mode;
    const bool noRandom =
        IsRealTimeMode(st) && (m == TAcqMode::Average || m == TAcqMode::EnvMinMax || m == TAcqMode::EnvMin ||
                               m == TAcqMode::EnvMax || m == TAcqMode::PeakDetect);
    const double t = a.Hooks.CalcIPTimeOffset ? a.Hooks.CalcIPTimeOffset(coarse, ip, noRandom) : 0.0;
    // A time offset no instrument sends means the stream is corrupt: the read fails as a link error
    // (a new acquisition follows the reconnection) instead of placing samples nowhere.
    if (!std::isfinite(t) || t < kMinTimeOffset) {
        a.StreamError = "acquisition stream: time offset out of range (coarse count " + std::to_string(coarse) +
                        ", interpolator code " + std::to_string(ip) + ")";
        return;
    }
    if (IsAcqModeSegmented(st) && IsRealTimeMode(st)) {
        CallHook(a.Engine.StoreSegmentTimeOffset, t);
        return;
    }
    ApplyChunkTimeOffset(st, t);
}

bool IsStatusCode(uint16_t code) { return (code & 0xFF00) == kSpecStatusBlock; }

std::string HexWord(uint16_t w) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, w = static_cast<uint16_t>(w >> 4)) s[static_cast<size_t>(i)] = digits[w & 0xF];
    return s;
}

// The link's reader moves what arrived into the byte ring; the simulated source is read while decoding.
bool ReadLink(TInstrumentTier& st, int& ready) {
    if (StepEngine(st).ReadLinkData) return StepEngine(st).ReadLinkData(ready);
    return ReadSignalData(st, ready, false);
}

void EnsureLocalWords(TAcquisitionState& a) {
    if (a.LocalWords.size() < static_cast<size_t>(kLocalWordsSize)) a.LocalWords.assign(kLocalWordsSize, 0);
}

// How many words a read decodes between two looks at the clock: the points they carry are moved into
// the signals before each look, so that the look sees what the words cost. What a word costs depends on
// the screens and the trace (from well under a tenth of a microsecond to several), so the chunk is sized
// from what the words of the last read cost: about a twelfth of the budget's worth, so that a read ends
// close to its budget and a chunk costlier than the last runs it over by little. Within a read the size
// stays.
constexpr int kMinChunkWords = 64;
constexpr int kMaxChunkWords = 8192;
constexpr int kChunksPerBudget = 12;

// The time budget of one read; a read stops after a chunk of words once it has used it up, or once one
// more chunk costing half as much again as the last one would pass it (a chunk now and then meets costlier
// points than the last): a step that stopped only past its budget ran over it by a chunk and its points
// each time, and kept the remote clients waiting that much longer.
// What the read does after its last chunk (the last points, the end of the screen update) is taken off
// the budget as it cost in the last read. (Segments are moved into the signals at their own ends, never
// in between.)
class TStepDeadline {
public:
    TStepDeadline(TAcquisitionState& a, bool segmented)
        : FAcq(a),
          FStart(std::chrono::steady_clock::now()),
          FLastLook(FStart),
          FUntil(FStart + a.StepTimeBudget - std::min(a.StepCloseCost, a.StepTimeBudget / 4)),
          FChunk(std::clamp(a.StepChunkWords, kMinChunkWords, kMaxChunkWords)),
          FFlush(!segmented) {}
    // The next read sizes its chunks from what the words of this one cost on the whole (a chunk that
    // happened to meet a costly word is no measure of the rest), growing them at most twofold a read (a
    // run of points off the screen is no measure of the ones drawn).
    ~TStepDeadline() {
        if (FWords <= 0) return;
        const double target = std::chrono::duration<double>(FAcq.StepTimeBudget / kChunksPerBudget).count();
        const double spent = std::chrono::duration<double>(FLastLook - FStart).count();
        const double fit = spent > 0 ? FWords * target / spent : kMaxChunkWords;
        FAcq.StepChunkWords = static_cast<int>(std::clamp(
            std::min(fit, 2.0 * FChunk), static_cast<double>(kMinChunkWords), static_cast<double>(kMaxChunkWords)));
    }
    TStepDeadline(const TStepDeadline&) = delete;
    TStepDeadline& operator=(const TStepDeadline&) = delete;

    int ChunkWords() const { return FChunk; }
    // `words`: how many the chunk since the last look decoded.
    bool Passed(TInstrumentTier& st, int words) const {
        if (FFlush) CallHook(st.Instrument.Acq.Hooks.FlushInputBuffers);
        const auto now = std::chrono::steady_clock::now();
        const auto chunk = now - FLastLook;
        FLastLook = now;
        FWords += words;
        return now + chunk + chunk / 2 >= FUntil;
    }

private:
    TAcquisitionState& FAcq;
    std::chrono::steady_clock::time_point FStart;
    mutable std::chrono::steady_clock::time_point FLastLook;
    std::chrono::steady_clock::time_point FUntil;
    int FChunk;
    mutable double FWords = 0;
    bool FFlush;
};

// A channel of the part brought more samples than its input buffer holds, the room of the longest
// record: the stream does not end where the instrument was told to end it. The reason goes to
// StreamOverrun.
bool StreamRanPastRecord(TInstrumentTier& st) {
    TAcquisitionState& a = st.Instrument.Acq;
    const TStreamRoute& r = a.Route;
    for (int k = 0; k < r.Count; ++k) {
        const TInputSignalBuff* b = r.Buffers[static_cast<size_t>(k)];
        if (!b || b->DroppedSamples() == 0) continue;
        a.StreamOverrun = "Ch" + std::to_string(r.Channels[static_cast<size_t>(k)] + 1) + " brought more than " +
                          std::to_string(TInputSignalBuff::kCapacity) + " samples";
        return true;
    }
    return false;
}

// Decodes from the byte ring up to n words, in contiguous spans, until the step's time is used up or
// (checkOverrun) the part runs past what its record can hold; the words left stay in the ring for the
// next step.
void DecodeFromRing(TInstrumentTier& st, int n, bool& end, bool& seen, const TStepDeadline& deadline,
                    bool checkOverrun) {
    TGetSingalBuffer& ring = st.Instrument.ByteRing;
    while (n > 0 && !end && st.Instrument.Acq.StreamError.empty()) {
        const uint16_t* place = nullptr;
        const int span = std::min({ring.GetSignalPartData(place), n, deadline.ChunkWords()});
        if (span <= 0) break;
        const int used = DecodeStreamWords(st, place, span, end, seen);
        ring.Getting_N_Points(used);
        n -= used;
        if (!end && checkOverrun && StreamRanPastRecord(st)) break;
        if (n > 0 && !end && deadline.Passed(st, used)) break;
    }
}

// The samples from w[i] up to the next escape into simple buffers, with each buffer's put position held
// locally for the run. Returns the index of the escape (or n).
int PutSimpleRun(TInputSignalBuff* const* bufs, int count, int& idx, const uint16_t* w, int i, int n) {
    float* at[4];
    const float* end[4];
    for (int k = 0; k < count; ++k) {
        at[k] = bufs[k]->PutCursor();
        end[k] = bufs[k]->PutLimit();
    }
    int c = idx;
    for (; i < n; ++i) {
        const uint16_t v = w[i];
        if (v == 0) break;
        if (at[c] != end[c]) {
            *at[c]++ = static_cast<float>(v);
        } else {
            bufs[c]->SetPutCursor(at[c]);
            bufs[c]->PutNextChPoint(v);  // no room: counted as dropped
        }
        if (++c == count) c = 0;
    }
    for (int k = 0; k < count; ++k) bufs[k]->SetPutCursor(at[k]);
    idx = c;
    return i;
}

}  // namespace

int MaxStatusBlockWords(uint8_t mask) {
    return TInputSignalBuff::kCapacity * std::max(std::popcount(static_cast<unsigned>(mask & 0x0F)), 1);
}

int32_t CoarseCountOfTimeOffset(uint16_t word0, uint16_t word1) {
    const int64_t c = static_cast<int64_t>(word1) * 65536 + word0;
    if (c == 0) return 0x22B;
    int64_t v = c - 10;
    if (v < 0) v += 10000;
    return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX));
}

// --- Channel routing --------------------------------------------------------------------------------

int FirstStreamChannel(const TInstrumentTier& st) {
    const uint8_t mask = st.Instrument.Acq.AcqChannelMask;
    for (int ch = 0; ch <= ModelLastChannel(st); ++ch)
        if (mask & (1u << ch)) return ch;
    ZS_FAIL("FirstStreamChannel: no channel takes part in the acquisition");
}

int LastStreamChannel(const TInstrumentTier& st) {
    const uint8_t mask = st.Instrument.Acq.AcqChannelMask;
    for (int ch = ModelLastChannel(st); ch >= 0; --ch)
        if (mask & (1u << ch)) return ch;
    ZS_FAIL("LastStreamChannel: no channel takes part in the acquisition");
}

void NextStreamChannel(const TInstrumentTier& st, int& channel) {
    const uint8_t mask = st.Instrument.Acq.AcqChannelMask;
    for (int ch = channel + 1; ch <= 3; ++ch)
        if (mask & (1u << ch)) {
            channel = ch;
            return;
        }
    channel = FirstStreamChannel(st);
}

void BuildStreamRoute(TInstrumentTier& st) {
    TAcquisitionState& a = StepAcq(st);
    TStreamRoute& r = a.Route;
    r = TStreamRoute{};
    const int first = FirstStreamChannel(st);
    const int last = LastStreamChannel(st);
    for (int ch = first; ch <= last; ++ch) {
        if (!(a.AcqChannelMask & (1u << ch))) continue;
        if (!a.InputBuffers.Slot(ch)) a.InputBuffers.Prepare(0, 2);
        r.Buffers[static_cast<size_t>(r.Count)] = a.InputBuffers.Slot(ch);
        r.Channels[static_cast<size_t>(r.Count)] = ch;
        ++r.Count;
    }
    r.AllSimple = std::none_of(r.Buffers.begin(), r.Buffers.begin() + r.Count,
                               [](const TInputSignalBuff* b) { return b->IsHiRes(); });
    SetCurrentStreamChannel(st, a.CurrentStreamChannel);
}

void SetCurrentStreamChannel(TInstrumentTier& st, int channel) {
    TAcquisitionState& a = StepAcq(st);
    a.CurrentStreamChannel = channel;
    TStreamRoute& r = a.Route;
    r.Index = 0;
    for (int i = 0; i < r.Count; ++i)
        if (r.Channels[static_cast<size_t>(i)] == channel) r.Index = i;
}

// --- Decoder ----------------------------------------------------------------------------------------

int DecodeStreamWords(TInstrumentTier& st, const uint16_t* w, int n, bool& endReached, bool& samplesSeen) {
    TAcquisitionState& a = StepAcq(st);
    TSpecCodeObj& sc = a.SpecCode;
    TStreamRoute& r = a.Route;
    int i = 0;
    while (i < n) {
        if (sc.FReceivingAdditionalCommandData) {
            sc.FReceivingAdditionalCommandData = ReceiveExtraWord(st, w[i++]);
            if (!a.StreamError.empty()) break;
            continue;
        }
        if (sc.FWaiting_Command_SpecCode) {
            sc.FWaiting_Command_SpecCode = false;
            if (HandleSpecCode(st, w[i++])) {
                endReached = true;
                a.InputBuffers.FinishAll();
                break;
            }
            if (!a.StreamError.empty()) break;
            continue;
        }
        // A run of samples up to the next escape: the hot path, one put and one slot step per word.
        if (r.Count == 0) BuildStreamRoute(st);
        TInputSignalBuff* const* bufs = r.Buffers.data();
        const int count = r.Count;
        int idx = r.Index;
        const int start = i;
        if (r.AllSimple)
            i = PutSimpleRun(bufs, count, idx, w, i, n);
        else
            while (i < n) {
                const uint16_t v = w[i];
                if (v == 0) break;
                bufs[idx]->PutNextChPoint(v);
                if (++idx == count) idx = 0;
                ++i;
            }
        if (i > start) samplesSeen = true;
        r.Index = idx;
        a.CurrentStreamChannel = r.Channels[static_cast<size_t>(idx)];
        if (i < n) {
            sc.FWaiting_Command_SpecCode = true;
            ++i;
        }
    }
    return i;
}

bool HandleSpecCode(TInstrumentTier& st, uint16_t code) {
    TAcquisitionState& a = StepAcq(st);
    TSpecCodeObj& sc = a.SpecCode;
    sc.FCurrent_SpecCommand = code;
    if (code == kSpecEndOfSignal) {
        FinishAcquiredSignal(st);
        return true;
    }
    if (code == kSpecTimeOffset || code == kSpecSegmentStamp) {
        sc.PrepareReceivingAdditionalData(3);
    } else if (code == kSpecCounterValue) {
        sc.PrepareReceivingAdditionalData(2);
    } else if (IsStatusCode(code)) {
        const int n = DecodeLogCode(static_cast<uint8_t>(code & 0xFF));
        // Extra words are never inspected for codes, so a garbled status code that announces more words
        // than a whole part of the stream carries would swallow its end code and stall the link until
        // the data watchdog gives up. Such a block cannot be real: the stream is corrupt now.
        const int limit = MaxStatusBlockWords(a.AcqChannelMask);
        if (n > limit) {
            a.StreamError = "acquisition stream: status code 0x" + HexWord(code) + " announces " + std::to_string(n) +
                            " extra words, more than one part holds (" + std::to_string(limit) + ")";
            return false;
        }
        if (n > 0) sc.PrepareReceivingAdditionalData(n);
    } else if (code == kSpecNextSegment) {
        ++a.SegmentIndex;
        CallHook(a.Engine.NextSegment);
    }
    return false;
}

bool ReceiveExtraWord(TInstrumentTier& st, uint16_t word) {
    TAcquisitionState& a = StepAcq(st);
    TSpecCodeObj& sc = a.SpecCode;
    sc.SetAdditionalData(sc.FIndexOAdditionalData, word);
    ++sc.FIndexOAdditionalData;
    if (sc.FIndexOAdditionalData < sc.FCountOfAdditionalData) return true;
    const uint16_t code = sc.FCurrent_SpecCommand;
    if (code == kSpecTimeOffset) {
        TimeOffsetBlock(st);
    } else if (code == kSpecCounterValue) {
        const uint32_t v = static_cast<uint32_t>(sc.GetAdditionalData(1)) * 65536u + sc.GetAdditionalData(0);
        if (v == a.LastCounterValue) {
            ++a.CounterRepeatCount;
        } else {
            a.LastCounterValue = v;
            a.CounterRepeatCount = 0;
        }
    } else if (IsStatusCode(code)) {
        if (sc.GetAdditionalData(0) == 0) a.StreamStatusWord = sc.GetAdditionalData(1);
    } else if (code == kSpecSegmentStamp) {
        const uint64_t ticks = static_cast<uint64_t>(sc.GetAdditionalData(0)) |
                               (static_cast<uint64_t>(sc.GetAdditionalData(1)) << 16) |
                               (static_cast<uint64_t>(sc.GetAdditionalData(2)) << 32);
        a.SegmentStampCount = std::max(a.SegmentStampCount, 0) + 1;
        CallHook(a.Engine.StoreSegmentStamp, ticks);
    } else {
        ZS_FAIL("ReceiveExtraWord: extra words for a code that takes none");
    }
    return false;
}

void FinishAcquiredSignal(TInstrumentTier& st) {
    TAcquisitionState& a = StepAcq(st);
    a.Interpolator.AutoAdjust.EndOfSignal();
    ++a.EtPartCount;
    const double started = std::chrono::duration<double>(a.AcqStartTime.time_since_epoch()).count();
    for (int ch = 0; ch < 4; ++ch)
        if (a.AcqChannelMask & (1u << ch)) st.Signal.YT(ch).SetStartAcqTime(started);
    if (IsAcqModeSegmented(st) && IsRealTimeMode(st)) CallHook(a.Engine.FinishSegmentedAcquisition);
    st.Instrument.AcqStreamingFlag = false;
    a.StreamOverrunShown.clear();
}

void SetSignalTimeOffsets(TInstrumentTier& st, double t) {
    ZS_ASSERT(t >= kMinTimeOffset, "SetSignalTimeOffsets: time offset out of range");
    TAcquisitionState& a = StepAcq(st);
    // The terms from the settings and the adjustment, once a read (see TReadLookups).
    TReadLookups& k = a.ReadLookups;
    if (!a.InRead || !k.TimeTermsKnown) {
        k.Pretrigger = GetPretriggerTime(st);
        const double rate = GetAdcSampleRate(st);
        k.ConverterPeriod = rate > 0 ? 1.0 / rate : 2e-9;
        k.RandomEt = IsRandomEtMode(st);
        k.TriggerCorrection = GetTriggerZeroTimeCorrection(st, GetTriggerInputIndex(st));
        k.SamplePeriod = k.RandomEt ? GetSamplePeriod(st) : 0;
        for (int ch = 0; ch < 4; ++ch) {
            if (!(a.AcqChannelMask & (1u << ch))) continue;
            const double chCorr = a.Engine.ChannelZeroTimeCorrection ? a.Engine.ChannelZeroTimeCorrection(ch) : 0.0;
            k.ChannelDeskew[static_cast<size_t>(ch)] = GetChannelDeskew(st, ch);
            k.ChannelCorrection[static_cast<size_t>(ch)] = chCorr;
        }
        k.TimeTermsKnown = a.InRead;
    }
    const double e = k.Pretrigger, d = k.ConverterPeriod, trigCorr = k.TriggerCorrection;
    const bool randomEt = k.RandomEt;
    for (int ch = 0; ch < 4; ++ch) {
        if (!(a.AcqChannelMask & (1u << ch))) continue;
        const double f =
            t + k.ChannelDeskew[static_cast<size_t>(ch)] + k.ChannelCorrection[static_cast<size_t>(ch)] + trigCorr;
        const double m = std::max(e - f, 0.0);
        double whole = std::floor(m / d);
        if (m - whole * d > 0) whole += 1;
        const int32_t j = static_cast<int32_t>(std::min(whole, 2147483647.0));
        TSignalObj& s = st.Signal.YT(ch);
        a.FirstPointTimePending[static_cast<size_t>(ch)] = false;  // this block places what follows
        s.SetPointsBeforeLeft(j);
        double v = f + d * j;
        if (randomEt) {
            const double period = k.SamplePeriod;
            int slot = period > 0 ? static_cast<int>(std::floor((v - e) / period)) : 0;
            slot = std::clamp(slot, 0, std::max(a.InterleaveStep - 1, 0));
            a.InterleaveStartIndex[static_cast<size_t>(ch)] = slot;
            v = e;
        }
        s.SetFactFirstPointTime(v);
    }
}

namespace {

// The screen-update bracket around what a read paints: ends also when the read throws, so the screens
// never stay in an update that nothing closes.
class TScreenUpdate {
public:
    explicit TScreenUpdate(const TAcqEngineHooks& h) : FHooks(h) { CallHook(FHooks.BeginScreenUpdate); }
    ~TScreenUpdate() { CallHook(FHooks.EndScreenUpdate); }
    TScreenUpdate(const TScreenUpdate&) = delete;
    TScreenUpdate& operator=(const TScreenUpdate&) = delete;

private:
    const TAcqEngineHooks& FHooks;
};

}  // namespace

void FinishSignalPainting(TInstrumentTier& st) {
    TAcquisitionState& a = StepAcq(st);
    const TScreenUpdate update(a.Engine);
    for (int ch = 0; ch < 4; ++ch)
        if (a.AcqChannelMask & (1u << ch)) CallHook(a.Engine.FinishChannelPainting, ch);
}

namespace {

// What the read looks up once is forgotten when it ends, however it ends.
class TReadScope {
public:
    explicit TReadScope(TAcquisitionState& a) : FAcq(a) {
        FAcq.ReadLookups = TReadLookups{};
        FAcq.InRead = true;
    }
    ~TReadScope() {
        FAcq.InRead = false;
        FAcq.ReadLookups = TReadLookups{};
    }
    TReadScope(const TReadScope&) = delete;
    TReadScope& operator=(const TReadScope&) = delete;

private:
    TAcquisitionState& FAcq;
};

}  // namespace

bool ReadAcquisitionStream(TInstrumentTier& st) {
    TAcquisitionState& a = StepAcq(st);
    const TReadScope lookups(a);
    TSimulatedInstrumentHooks& sim = st.Signal.Sim;
    const bool roll = IsRollMode(st);
    const bool segmented = IsAcqModeSegmented(st) && IsRealTimeMode(st);
    int n = 0;
    bool fromLocal = false;
    if (a.LinkIsDataSource) {
        if (!ReadLink(st, n)) return false;
    } else if (roll || segmented) {
        if (roll) CallHook(StepEngine(st).Sleep, 0);
        EnsureLocalWords(a);
        const int keep = roll ? std::clamp(GetRecLen(st), 0, kLocalWordsSize) : kLocalWordsSize;
        const auto& due = roll ? sim.SimWordsDue : sim.SimSegmentWordsDue;
        if (due && sim.NextSimWord)
            while (due()) {
                const uint16_t w = sim.NextSimWord();
                if (n < keep) a.LocalWords[static_cast<size_t>(n++)] = w;
                if (!roll && n >= keep) break;
            }
        fromLocal = true;
    } else {
        n = std::min(a.PerStepWordBudget, kSimWordsPerStepCap);
    }
    if (n <= 0) {
        if (GetTriggerMode(st) == 1) UpdateTriggerStatusText(st, false);
        return true;
    }
    bool end = false;
    bool seen = false;
    auto closing = std::chrono::steady_clock::now();
    {
        const TScreenUpdate update(StepEngine(st));
        const TStepDeadline deadline(a, segmented);
        a.StreamError.clear();
        a.FirstStreamChannelOfRead = FirstStreamChannel(st);
        BuildStreamRoute(st);
        if (a.LinkIsDataSource) {
            // Roll mode has no record end: its stream runs as long as the acquisition does.
            a.StreamOverrun.clear();
            DecodeFromRing(st, n, end, seen, deadline, !roll);
        } else if (fromLocal) {
            // The words are taken from the simulated instrument already: all of them are decoded.
            DecodeStreamWords(st, a.LocalWords.data(), n, end, seen);
        } else if (sim.SimWordsDue && sim.NextSimWord) {
            // The words due are gathered and decoded a run at a time; the word after an escape is decoded
            // as soon as it is taken, so an end code stops the read before a further word is taken.
            EnsureLocalWords(a);
            uint16_t* chunk = a.LocalWords.data();
            int m = 0;
            bool afterEscape = false;
            const int chunkWords = deadline.ChunkWords();
            int sinceLook = 0;
            // A run to decode ends where the chunk is full or with the word after an escape.
            auto decodeRun = [&] {
                const bool full = m == chunkWords;
                DecodeStreamWords(st, chunk, m, end, seen);
                sinceLook += m;
                m = 0;
                return full && !end && deadline.Passed(st, std::exchange(sinceLook, 0));
            };
            if (sim.TakeSimWords) {
                // The same words, taken a run at a time.
                for (int k = 0; k < n && !end && a.StreamError.empty();) {
                    const int want = std::min(chunkWords - m, n - k);
                    bool runEnds = false;
                    const int got = sim.TakeSimWords(chunk + m, want, afterEscape, runEnds);
                    k += got;
                    m += got;
                    if ((runEnds || m == chunkWords) && decodeRun()) break;
                    if (got < want && !runEnds) break;  // none due now, as above
                }
            } else {
                for (int k = 0; k < n && !end && a.StreamError.empty(); ++k) {
                    // None due now: the read ends with what was gathered, and the next step asks again
                    // (asking on here spun through the rest of the step's words, a clock reading each,
                    // taking none).
                    if (!sim.SimWordsDue()) break;
                    const uint16_t w = sim.NextSimWord();
                    chunk[m++] = w;
                    if ((afterEscape || m == chunkWords) && decodeRun()) break;
                    afterEscape = w == 0;
                }
            }
            if (m > 0 && !end && a.StreamError.empty()) DecodeStreamWords(st, chunk, m, end, seen);
        }
        closing = std::chrono::steady_clock::now();
        if (segmented) {
            CallHook(StepEngine(st).ShowSegmentNumberText, "Sg " + std::to_string(std::max(a.SegmentStampCount, 0)));
        } else {
            CallHook(a.Hooks.FlushInputBuffers);
        }
    }
    if (!a.StreamError.empty()) return false;
    if (end) FinishSignalPainting(st);
    // The reserve follows a costlier close at once and a cheaper one slowly.
    a.StepCloseCost =
        std::max(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - closing),
                 a.StepCloseCost * 7 / 8);
    if (GetTriggerMode(st) == 1) UpdateTriggerStatusText(st, seen);
    return true;
}

std::string StreamOverrunMessage(const TInstrumentTier& st, const std::string& why) {
    const TCurrentInterface& link = st.Core.Link.CurrentInterface;
    const std::string where = link.IsLan() ? "LAN_IP=" + st.Instrument.InstrumentAddressText : link.Get();
    const std::string& serial = st.Core.Identity.InstrumentIdentity.SerNo;
    return "The instrument " + GetCurrentModelName(st) + (serial.empty() ? "" : " " + serial) + " (" + where +
           ") sent an acquisition past the end of its record (" + why + "): the acquisition was broken off.";
}

// --- Communication-error hint -----------------------------------------------------------------------

void ShowCommunicationErrorHint(TInstrumentTier& st, const std::string& suffix) {
    TAcquisitionState& a = StepAcq(st);
    const auto now = std::chrono::steady_clock::now();
    if (st.Core.Link.CurrentInterface.IsUsb()) {
        if (!a.CommErrorTimeNoted) {
            a.CommErrorTimeNoted = true;
            a.CommErrorSince = now;
        }
        if (now - a.CommErrorSince < std::chrono::seconds(5)) return;
    }
    const std::string text = st.Core.Language.Strings.GetS("CommunicationErr") + suffix;
    if (a.CommErrorHintKey != 0)
        a.CommErrorHintKey = st.Core.Hints.UpdateHint(a.CommErrorHintKey, text, 0, true, htError);
    else
        a.CommErrorHintKey = st.Core.Hints.AddHint(text, 0, true, htError);
}

void ClearCommunicationErrorHint(TInstrumentTier& st) {
    TAcquisitionState& a = StepAcq(st);
    a.CommErrorTimeNoted = false;
    if (a.CommErrorHintKey != 0) st.Core.Hints.DelHint(a.CommErrorHintKey);
    a.CommErrorHintKey = 0;
}

// --- The step -----------------------------------------------------------------------------------------

namespace {

// The next attempt waits: the first figure after the first failure, then twice the last wait, up to
// the last figure. Counted from the end of the failed attempt, so a slow attempt leaves the pause whole.
void BackOffReconnection(TInstrumentTier& st) {
    TAcquisitionState& a = StepAcq(st);
    const TLinkTimeouts& t = st.Instrument.Timeouts;
    const int first = std::max(t.ReconnectBackoffFirstMs, 0);
    const int most = std::max(t.ReconnectBackoffMaxMs, first);
    a.ReconnectDelayMs =
        a.ReconnectDelayMs <= 0 ? first : static_cast<int>(std::min<int64_t>(int64_t{2} * a.ReconnectDelayMs, most));
    a.NextReconnectTime = std::chrono::steady_clock::now() + std::chrono::milliseconds(a.ReconnectDelayMs);
}

void ResetReconnectBackoff(TAcquisitionState& a) {
    a.ReconnectDelayMs = 0;
    a.NextReconnectTime = {};
}

// One step of the reconnection: an attempt in progress goes on, a new one waits for its time. Over LAN
// the step never waits for the instrument, so the main loop goes on serving meanwhile.
void TryReconnect(TInstrumentTier& st) {
    TAcquisitionState& a = StepAcq(st);
    if (!ReconnectAttemptPending(st) && std::chrono::steady_clock::now() < a.NextReconnectTime) return;
    const TReconnectProgress p = StepReconnectInstrument(st);
    if (p == TReconnectProgress::Pending) return;
    if (p == TReconnectProgress::Failed) {
        BackOffReconnection(st);
        return;
    }
    a.SerialTextBeforeReconnect = st.Core.Identity.InstrumentIdentity.SerNo;
    TLinkSetupMessages messages(st);
    // An identity that can't be read back leaves the link in error: a later step tries again.
    const bool versions =
        a.Engine.ReadInstrumentVersions ? a.Engine.ReadInstrumentVersions() : QueryInstrumentVersions(st);
    if (!versions) {
        SetCommError(st);
        ShowCommunicationErrorHint(st, "");
        BackOffReconnection(st);
        return;
    }
    ReinitAfterReconnect(st);
    CallHook(a.Hooks.SendAllInstrumentSettings);
    ClearCommError(st);
    a.CommErrorStepCount = 0;
    ResetReconnectBackoff(a);
    ClearCommunicationErrorHint(st);
}

}  // namespace

void AcqProcessStep(TInstrumentTier& st) {
    // A step asked from inside a break's drain (its wait keeps the window alive) reads and sends nothing:
    // the stream being ended owns the link until the break is over.
    if (st.Instrument.BreakDrainFlag) return;
    TFlagScope busy(st.Core.MainWindow.AcqStepBusy);
    TInstrumentState& in = st.Instrument;
    TAcquisitionState& a = in.Acq;
    // An acquisition's results are worked out in parts, in three quarters of a step's time (what ends a
    // pass takes the rest); nothing else happens until they are done.
    const auto stepStart = std::chrono::steady_clock::now();
    a.AfterAcquisitionUntil = stepStart + a.StepTimeBudget * 3 / 4;
    if (a.AfterAcquisitionPending) {
        a.AfterAcquisitionPending =
            a.Hooks.ContinueAcquisitionComplete && !a.Hooks.ContinueAcquisitionComplete(a.AfterAcquisitionUntil);
        // Done early in the step: the step goes on (to the next start) as any other.
        if (a.AfterAcquisitionPending || std::chrono::steady_clock::now() >= stepStart + a.StepTimeBudget / 2) return;
    }
    // A query the loop carries waits for its answer: nothing may start a stream before it has come, and
    // its time-out is counted here too (whoever sent it may have gone).
    if (AnswerAwaitedOverLink(st)) {
        ServiceLinkExchange(st, 0);
        return;
    }
    if (!in.UnitReadyFlag) return;
    if (a.ProbeStateReadPending) {
        // After a probe alarm the instrument is given 50 ms before its probe state is read; the steps
        // until then, and until the alarm is handled, start nothing, and nothing waits.
        if (std::chrono::steady_clock::now() < a.ProbeStateReadDue) return;
        if (!a.Engine.StepFrontPanelAlarm || a.Engine.StepFrontPanelAlarm()) a.ProbeStateReadPending = false;
        return;
    }
    if (IsCommError(st)) {
        ShowCommunicationErrorHint(st, "");
        if (a.CommErrorStepCount < kCommErrorWaitSteps) {
            ++a.CommErrorStepCount;
            return;
        }
    }
    if (in.AcqStreamingFlag) {
        a.StreamStatusWord = 0;
        if (ReadAcquisitionStream(st)) {
            if (!a.StreamOverrun.empty()) {
                // The stream does not end where the record does: the acquisition is broken off and ends
                // there (a Single stops, its record not taken), the user is told, and the next one starts
                // as usual.
                const std::string text = StreamOverrunMessage(st, a.StreamOverrun);
                a.StreamOverrun.clear();
                BreakAcquisition(st, false);
                if (GetRunControlState(st) == rcsSingle) SetRunControlStop(st);
                // An instrument that does it every time is told of once, not at every acquisition.
                if (text != a.StreamOverrunShown) st.Env().DialogService().ShowMessage(text);
                a.StreamOverrunShown = text;
            } else if (a.StreamStatusWord & 1u) {
                BreakAcquisition(st, true);
                a.ProbeStateReadPending = true;
                a.ProbeStateReadDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            }
        } else {
            in.AcqStreamingFlag = false;
            ForgetUnfinishedAcquisition(st);
            SetCommError(st);
            a.CommErrorStepCount = 0;
            ResetReconnectBackoff(a);  // a new loss: the first attempt after the wait is not held back
            if (!a.StreamError.empty()) st.Core.Hints.AddHint(a.StreamError, 5000, true, htError);
        }
    } else if (IsCommError(st)) {
        if (a.StartPending) {
            // The answer to the start did not come: that acquisition never began.
            a.StartPending = false;
            ForgetUnfinishedAcquisition(st);
        }
        TryReconnect(st);
    } else {
        const int run = GetRunControlState(st);
        if (run == rcsSingle || run == rcsRun) {
            SetMainTimerEnabled(st, mtFlagRegisterReading, false);
            if (a.StartPending) {
                a.StartPending = false;
                if (a.Hooks.StartAcquisition && !a.Hooks.StartAcquisition(a.AcqChannelMask))
                    ShowCommunicationErrorHint(st, " on start");
            } else {
                AcqCycleTurn(st);
            }
        } else {
            if (a.StartPending) {
                a.StartPending = false;
                ForgetUnfinishedAcquisition(st);
            }
            AfterAcquisitionUpdate(st, true, false);
        }
    }
}

}  // namespace zs
