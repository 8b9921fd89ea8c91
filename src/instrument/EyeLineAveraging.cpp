/*
 * Keeps separate averaged waveforms for the bit positions of a pattern: an array of floats per
 * selected channel and bit, plus a count of averaged acquisitions per bit. Changes of mode,
 * channel set or signal length recompute the geometry and, where existing buffers are affected, go
 * through Reallocate, which runs the two hooks around freeing and allocating. ApplyEyeLineMode
 * derives the mode from the settings and falls back to Sample when the buffers cannot be had.
 * InstallEyeLineAveraging supplies the stop and resume hooks and ties the settings side to this
 * object, so it has to run before the mode is used.
 */
#include "instrument/EyeLineAveraging.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <optional>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/ScopedValue.h"
#include "core/MainCommands.h"
#include "core/MainWindowState.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/AcqSettings.h"
#include "instrument/InstrumentTier.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/HoldoffSettings.h"

namespace zs {

TSignal_Avg_Events::TSignal_Avg_Events(int64_t budgetValues)
    : FBudget(std::max<int64_t>(budgetValues, 1)), FNSignalsForAvg(kMaxBits, 1) {
    ComputeGeometry();
}

TSignal_Avg_Events::~TSignal_Avg_Events() { Free(); }

// Splits the budget between the selected channels, counting at least one so that an empty mask
// does not divide by zero. All 1024 bits are kept while the signal fits; a longer signal gets its
// full length and fewer bits. With the default 268435456 values and 4 channels, a channel has
// 67108864, which is 65536 points per bit; a signal of 100000 points leaves 671 bits.
void TSignal_Avg_Events::ComputeGeometry() {
    const int c = std::max(std::popcount(static_cast<unsigned>(FChannels & 0x0F)), 1);
    const int64_t budget = FBudget / c;
    FMaxBitCount = kMaxBits;
    FBufferLength = static_cast<int>(std::min<int64_t>(budget / kMaxBits, INT32_MAX));
    if (FBufferLength < FSignalLength) {
        FBufferLength = FSignalLength;
        FMaxBitCount = static_cast<int>(std::min<int64_t>(budget / FSignalLength, kMaxBits));
    }
}

void TSignal_Avg_Events::Allocate() {
    ZS_ASSERT(!FBuffersReady, "Allocate: the buffers exist already");
    // New buffers hold no averages yet, so the counts start again at 1. The floats themselves
    // start unset: a waveform has meaning only after a Store at its bit.
    ClearNSignalsForAvg();
    ComputeGeometry();
    try {
        for (int ch = 0; ch < 4; ++ch) {
            if (!(FChannels & (1u << ch))) continue;
            auto& list = FBuffers[ch];
            list.reserve(static_cast<size_t>(FMaxBitCount));
            for (int b = 0; b < FMaxBitCount; ++b)
                list.emplace_back(new float[static_cast<size_t>(std::max(FBufferLength, 1))]);
        }
    } catch (const std::bad_alloc&) {
        // A partial set is of no use, so what was obtained is given back. FBuffersReady stays
        // false, which is how ApplyEyeLineMode learns of the shortage.
        for (auto& list : FBuffers) list.clear();
        return;
    }
    // A signal longer than a channel's whole share gives 0 bits, which counts as having no
    // buffers.
    FBuffersReady = FMaxBitCount > 0;
}

void TSignal_Avg_Events::Free() {
    for (auto& list : FBuffers) {
        list.clear();
        list.shrink_to_fit();
    }
    FBuffersReady = false;
}

bool TSignal_Avg_Events::Reallocate(bool allocate) {
    // The stop of the run and its resumption may call back into this object; the flag turns those
    // calls away, so the buffers are never used or replaced while they are being replaced.
    const TFlagScope busy(FReallocating);
    if (BeforeReallocation) BeforeReallocation();
    // The old buffers go before new ones are asked for, so the two sets never have to fit in
    // memory together.
    Free();
    if (allocate) Allocate();
    if (AfterReallocation) AfterReallocation();
    return true;
}

bool TSignal_Avg_Events::SetEyeLineMode(bool on) {
    if (FReallocating) return false;
    if (on == FEyeLineMode) return true;
    FEyeLineMode = on;
    return Reallocate(on);
}

bool TSignal_Avg_Events::SetChannels(uint8_t channels) {
    if (FReallocating) return false;
    channels &= 0x0F;
    if (channels == FChannels) return true;
    FChannels = channels;
    // With the mode off there are no buffers to replace, but GetMaxBitCount must already answer
    // for the new channel count.
    if (!FEyeLineMode) {
        ComputeGeometry();
        return true;
    }
    return Reallocate(true);
}

bool TSignal_Avg_Events::SetSignalLength(int points) {
    if (FReallocating) return false;
    points = std::max(points, 0);
    if (points == FSignalLength) return true;
    // The buffers survive as long as their length does: with 65536 points per bit, going from
    // 10000 to 20000 points changes nothing, while 70000 lengthens them and ends the mode.
    const int before = FBufferLength;
    FSignalLength = points;
    ComputeGeometry();
    if (FBufferLength != before && FEyeLineMode) return SetEyeLineMode(false);
    return true;
}

int TSignal_Avg_Events::GetNSignalsForAvg(int bit) const {
    if (bit < 0 || bit >= kMaxBits) return 1;
    return FNSignalsForAvg[static_cast<size_t>(bit)];
}

void TSignal_Avg_Events::SetNSignalsForAvg(int bit, int count) {
    if (bit < 0 || bit >= kMaxBits) return;
    FNSignalsForAvg[static_cast<size_t>(bit)] = static_cast<uint16_t>(std::clamp(count, 1, 65535));
}

void TSignal_Avg_Events::ClearNSignalsForAvg() { std::fill(FNSignalsForAvg.begin(), FNSignalsForAvg.end(), 1); }

const float* TSignal_Avg_Events::Buffer(int channel, int bit) const {
    if (!FBuffersReady || FReallocating || channel < 0 || channel > 3 || bit < 0) return nullptr;
    const auto& list = FBuffers[channel];
    if (bit >= static_cast<int>(list.size())) return nullptr;
    return list[static_cast<size_t>(bit)].get();
}

bool TSignal_Avg_Events::Store(int channel, int bit, const double* points, int n) {
    // Buffer makes the checks for reading and writing alike; the arrays themselves are not const,
    // so the cast only undoes its return type.
    float* b = const_cast<float*>(Buffer(channel, bit));
    if (!b) return false;
    const int m = std::clamp(n, 0, FBufferLength);
    for (int i = 0; i < m; ++i) b[i] = static_cast<float>(points[i]);
    return true;
}

bool TSignal_Avg_Events::Read(int channel, int bit, double* points, int n) const {
    const float* b = Buffer(channel, bit);
    if (!b) return false;
    const int m = std::clamp(n, 0, FBufferLength);
    for (int i = 0; i < m; ++i) points[i] = b[i];
    return true;
}

// ---------------------------------------------------------------------------------------------------

bool ReadWriteClearAllSignals(TInstrumentTier& st, int bit, TReadWriteClear op) {
    TSignal_Avg_Events& e = st.Instrument.EyeLine;
    bool ok = true;
    for (int ch = 0; ch < 4; ++ch) {
        if (!(e.Channels() & (1u << ch))) continue;
        TSignalObj& o = st.Signal.YT(ch);
        switch (op) {
            // The call stands before "&& ok" so that a failure on one channel does not keep the
            // next ones from being processed.
            case rwcStoreSnsInBuf: ok = e.Store(ch, bit, o.ReVAW().data(), o.KolPointsAbs()) && ok; break;
            case rwcReadSnsFromBuf: ok = e.Read(ch, bit, o.ReVAW().data(), o.KolPointsAbs()) && ok; break;
            case rwcClearSignals: o.ClearAllPoints(); break;
        }
    }
    return ok;
}

void ApplyEyeLineMode(TInstrumentTier& st) {
    TSignal_Avg_Events& e = st.Instrument.EyeLine;
    const bool on = IsPatternEyeLineAveraging(st);
    if (!e.SetEyeLineMode(on)) return;
    if (on && !e.BuffersReady()) {
        st.Env().DialogService().ShowMessage(SignalText(&st.Env(), "NoMemoryForEyeLine"));
        SetAcqModeSample(st);
    }
}

void InstallEyeLineAveraging(TInstrumentTier& st) {
    TInstrumentTier* p = &st;
    TSignal_Avg_Events& e = st.Instrument.EyeLine;
    // A running acquisition holds the old buffers: it stops for the reallocation and goes on after it.
    // The window is busy while the buffers are replaced.
    auto noted = std::make_shared<int>(rcsStop);
    // The two hooks share the run state and the busy window through these pointers, since
    // std::function needs lambdas that can be copied.
    auto busy = std::make_shared<std::optional<TBusyWindow>>();
    e.BeforeReallocation = [p, noted, busy] {
        *noted = GetRunControlState(*p);
        if (*noted != rcsStop) SetRunControlStop(*p);
        busy->emplace(p->Core.MainWindow);
    };
    e.AfterReallocation = [p, noted, busy] {
        busy->reset();
        if (*noted != rcsStop) SetRunControlState(*p, *noted);
    };
    TAcqSettingsHooks& ah = *st.Signal.AcqHooks;
    ah.EyeLine.SwitchEyeLineAveraging = [p] { ApplyEyeLineMode(*p); };
    ah.EyeLine.EyeLineBitCapacity = [p] { return p->Instrument.EyeLine.GetMaxBitCount(); };
    ah.EyeLine.StoreEyeLineBitSignals = [p](int bit) { return ReadWriteClearAllSignals(*p, bit, rwcStoreSnsInBuf); };
    ah.EyeLine.ReadEyeLineBitSignals = [p](int bit) { return ReadWriteClearAllSignals(*p, bit, rwcReadSnsFromBuf); };
    ah.EyeLine.EyeLineBitAverageCount = [p](int bit) { return p->Instrument.EyeLine.GetNSignalsForAvg(bit); };
    ah.Acquisition.SetEventsAveragingLength = [p](int n) { p->Instrument.EyeLine.SetSignalLength(n); };
    st.Signal.SignalSources.Hooks.SetEyeLineChannelMask = [p](uint8_t m) { p->Instrument.EyeLine.SetChannels(m); };
}

void IncrementEyeLineAverageCount(TInstrumentTier& st, int maxCount) {
    TSignal_Avg_Events& x = st.Instrument.EyeLine;
    const int bit = CurrentPatternBitOffset(st);
    // A lowered limit pulls the count down at once: 40 averaged with a limit of 16 becomes 16.
    x.SetNSignalsForAvg(bit, std::min(x.GetNSignalsForAvg(bit) + 1, std::max(maxCount, 1)));
}

}  // namespace zs
