/*
 * Queues samples per channel between a writer that appends at FPutIndex and a reader that consumes
 * at FGetIndex, both running over one fixed-size array. In the hi-res kind, raw codes first pass
 * through a sliding mean and reach the queue through Emit. That mean lags its input by half a
 * window, so FinishHiRes has to run after the last code to supply the remaining outputs.
 * TInputBuffers applies the steps to four optional channel slots: Prepare picks each slot's kind
 * and window, then come restart, finish and compaction.
 */
#include "instrument/InputSignalBuffers.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "common/Assert.h"

namespace zs {

TInputSignalBuff::TInputSignalBuff(const std::string& channelName)
    : TInputSignalBuff("Simple Buf " + channelName, false) {}

TInputSignalBuff::TInputSignalBuff(const std::string& name, bool hiRes)
    : FName(name), FHiRes(hiRes), FBuf(static_cast<size_t>(kCapacity), 0.0f) {}

float TInputSignalBuff::GetNextChPoint() {
    ZS_ASSERT(FGetIndex < FPutIndex, "SignalsBuf_4: GetNextChPoint past the samples put");
    return FBuf[static_cast<size_t>(FGetIndex++)];
}

float TInputSignalBuff::GetVal(int i) const {
    ZS_ASSERT(i >= 0 && i < FPutIndex, "SignalsBuf_4: GetVal outside the samples put");
    return FBuf[static_cast<size_t>(i)];
}

void TInputSignalBuff::SkipPoints(int n) {
    ZS_ASSERT(n >= 0 && n <= FPutIndex - FGetIndex, "SignalsBuf_4: SkipPoints past the samples put");
    FGetIndex += n;
}

// Moves the unread samples to the front, so the space already read can be written again. Indices
// held from before, such as those passed to GetVal, no longer refer to the same samples.
void TInputSignalBuff::Compact() {
    const int unread = FPutIndex - FGetIndex;
    if (FGetIndex > 0 && unread > 0) std::copy(FBuf.begin() + FGetIndex, FBuf.begin() + FPutIndex, FBuf.begin());
    FGetIndex = 0;
    FPutIndex = unread;
}

void TInputSignalBuff::Overflow() {
    // Only the first drop counted from zero sends the message; later ones just raise FDropped.
    if (FDropped++ == 0 && OnOverflowMessage) OnOverflowMessage("PutNextChPoint : x = " + std::to_string(FPutIndex));
}

void TInputSignalBuff::Emit(float v) {
    // The instrument decides how many samples come: a longer stream is dropped like the simple kind's.
    if (FPutIndex >= kCapacity) {
        Overflow();
        return;
    }
    FBuf[static_cast<size_t>(FPutIndex++)] = v;
}

// Resets the window only; the queued samples and their indices stay. Old ring contents need no
// clearing, since nothing is subtracted during the start phase.
void TInputSignalBuff::StartNewAcqHiRes() {
    FSmoothIndex = 0;
    FSmoothSum = 0;
    FSmSumN = 0;
    FStartPhase = true;
}

// Keeps a ring of the last N codes with their running sum. With N = 4, codes a, b, c give slots a,
// a, b, c, and the first output (a+a+b+c)/4 appears at the third code; from then on each code
// yields one output.
void TInputSignalBuff::PutHiRes(uint16_t c) {
    if (!FStartPhase) {
        // The slot about to be overwritten holds the oldest code, so it must leave the sum before
        // the new one is stored.
        FSmoothSum -= FSmoothBuf[static_cast<size_t>(FSmoothIndex)];
        --FSmSumN;
    }
    if (FStartPhase && FSmoothIndex == 0) {
        for (int i = 0; i < FHiResPoints_2; ++i) {
            FSmoothBuf[static_cast<size_t>(FSmoothIndex++)] = c;
            FSmoothSum += c;
            ++FSmSumN;
        }
        return;
    }
    FSmoothBuf[static_cast<size_t>(FSmoothIndex++)] = c;
    FSmoothSum += c;
    ++FSmSumN;
    const bool full = FSmoothIndex >= FHiResPoints;
    if (FStartPhase) {
        if (!full) return;
        FStartPhase = false;
    }
    if (full) FSmoothIndex = 0;
    Emit(static_cast<float>(static_cast<double>(FSmoothSum) / FSmSumN));
}

void TInputSignalBuff::FinishHiRes() {
    // Nothing was put in this acquisition: there is no tail to emit.
    if (FStartPhase && FSmoothIndex == 0) return;
    if (FStartPhase) {
        // A record shorter than half the window never filled it. Emit exactly one centred mean per
        // code (the window of output i spans codes i - N/2 + 1 .. i + N/2, edges repeated), as a
        // long record would give, instead of N/2 means of a partly filled window.
        const int n = FHiResPoints;
        const int half = FHiResPoints_2;
        // With N = 8 and three codes put, FSmoothIndex is 6 and m = 6 - 4 + 1 = 3; the codes sit
        // in slots 0, 4 and 5.
        const int m = FSmoothIndex - half + 1;  // codes put: the first fills N/2 slots
        auto code = [&](int j) {
            j = std::clamp(j, 0, m - 1);
            return static_cast<double>(FSmoothBuf[static_cast<size_t>(j == 0 ? 0 : half - 1 + j)]);
        };
        for (int i = 0; i < m; ++i) {
            double sum = 0;
            for (int j = i - half + 1; j <= i + half; ++j) sum += code(j);
            Emit(static_cast<float>(sum / n));
        }
        return;
    }
    // FSmoothIndex is 0 right after a wrap; adding N keeps the index of the last code from going
    // negative.
    const int lastIdx = (FSmoothIndex - 1 + FHiResPoints) % FHiResPoints;
    const uint16_t last = FSmoothBuf[static_cast<size_t>(lastIdx)];
    // Repeating the last code N/2 times brings out the lagging means, so the outputs equal the
    // codes put.
    for (int i = 0; i < FHiResPoints_2; ++i) {
        if (!FStartPhase) {
            FSmoothSum -= FSmoothBuf[static_cast<size_t>(FSmoothIndex)];
            --FSmSumN;
        }
        FSmoothBuf[static_cast<size_t>(FSmoothIndex++)] = last;
        FSmoothSum += last;
        ++FSmSumN;
        if (FSmoothIndex >= FHiResPoints) FSmoothIndex = 0;
        Emit(static_cast<float>(static_cast<double>(FSmoothSum) / FSmSumN));
    }
}

THiResInputSignalsBuff::THiResInputSignalsBuff(const std::string& channelName)
    : TInputSignalBuff("Hi Res Buf " + channelName, true) {}

// The ring state is left as it is, so a new window size needs StartNewAcqHiRes before further
// codes.
void THiResInputSignalsBuff::SetHiResPoints(int n) {
    ZS_ASSERT(n >= 2 && n <= 256 && (n & (n - 1)) == 0, "SignalsBuf_4: SetHiResPoints " + std::to_string(n));
    FHiResPoints = n;
    FHiResPoints_2 = n / 2;
}

int HiResPointsForBits(double bits) {
    const double x = bits + 0.000001 - 12.0;
    const int k = std::clamp(static_cast<int>(std::floor(x)), 0, 4);
    const int r = (x - k >= 0.5) ? 1 : 0;
    int n = 1;
    for (int i = 0; i < k; ++i) n *= 4;
    return std::clamp(n * (1 + r), 2, 256);
}

void TInputBuffers::Prepare(uint8_t hiResMask, int n) {
    static const char* const kNames[4] = {"Ch1", "Ch2", "Ch3", "Ch4"};
    for (int ch = 0; ch < 4; ++ch) {
        auto& slot = Slots[static_cast<size_t>(ch)];
        const bool hi = (hiResMask >> ch) & 1;
        // A slot of the wrong kind is discarded with its unread samples; a matching one is kept
        // along with its contents.
        if (slot && slot->IsHiRes() != hi) slot.reset();
        if (!slot) {
            if (hi)
                slot = std::make_unique<THiResInputSignalsBuff>(kNames[ch]);
            else
                slot = std::make_unique<TInputSignalBuff>(kNames[ch]);
        }
        if (hi) static_cast<THiResInputSignalsBuff*>(slot.get())->SetHiResPoints(n);
    }
}

void TInputBuffers::RestartAll() {
    for (auto& s : Slots)
        if (s) s->StartNewAcq();
}

void TInputBuffers::FinishAll() {
    for (auto& s : Slots)
        if (s) s->FinishSignal();
}

bool TInputBuffers::AllEmpty() const {
    return std::all_of(Slots.begin(), Slots.end(), [](const auto& s) { return !s || s->Empty(); });
}

bool TInputBuffers::AnyUnreadPoints() const {
    return std::any_of(Slots.begin(), Slots.end(), [](const auto& s) { return s && s->GetUnreadPointsCount() > 0; });
}

// A selected channel without a buffer counts as 0, which holds the minimum at 0. An empty mask
// also returns 0.
int TInputBuffers::MinUnreadPoints(uint8_t channelMask) const {
    int m = INT_MAX;
    for (int ch = 0; ch < 4; ++ch)
        if ((channelMask >> ch) & 1) {
            const auto& s = Slots[static_cast<size_t>(ch)];
            m = std::min(m, s ? s->GetUnreadPointsCount() : 0);
        }
    return m == INT_MAX ? 0 : m;
}

void TInputBuffers::CompactAll() {
    for (auto& s : Slots)
        if (s) s->Compact();
}

}  // namespace zs
