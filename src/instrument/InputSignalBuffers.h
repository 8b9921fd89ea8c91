#pragma once
// The per-channel input buffers between the stream decoder and the point writer. The decoder puts
// each channel's raw converter codes in; the writer reads them out as floats. The high-resolution
// kind replaces each code by a centred running mean over a window of N codes whose edges repeat the
// first and the last code, so M codes in give M means out.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zs {

class TInputSignalBuff {
public:
    static constexpr int kCapacity = 250041;  // samples 0..250040

    explicit TInputSignalBuff(const std::string& channelName);
    virtual ~TInputSignalBuff() = default;
    TInputSignalBuff(const TInputSignalBuff&) = delete;
    TInputSignalBuff& operator=(const TInputSignalBuff&) = delete;

    const std::string& Name() const { return FName; }
    bool IsHiRes() const { return FHiRes; }

    void StartNewAcq() {
        FPutIndex = 0;
        FGetIndex = 0;
        FDropped = 0;
        if (FHiRes) StartNewAcqHiRes();
    }
    // One code of the stream; the hot path of the decoder, kept inline for the simple kind.
    void PutNextChPoint(uint16_t code) {
        if (FHiRes) {
            PutHiRes(code);
            return;
        }
        if (FPutIndex >= kCapacity) {
            Overflow();
            return;
        }
        FBuf[static_cast<size_t>(FPutIndex++)] = static_cast<float>(code);
    }
    // A run of puts without the per-code checks (simple kind only): the next code goes to PutCursor,
    // PutLimit is the end of the room, and SetPutCursor records how far the run got.
    float* PutCursor() { return FBuf.data() + FPutIndex; }
    const float* PutLimit() const { return FBuf.data() + kCapacity; }
    void SetPutCursor(const float* p) { FPutIndex = static_cast<int>(p - FBuf.data()); }
    // End of the acquisition's codes: the high-resolution kind emits its tail.
    void FinishSignal() {
        if (FHiRes) FinishHiRes();
    }

    float GetNextChPoint();
    int GetIndOfFirstUnreadPoint() const { return FGetIndex; }
    int GetUnreadPointsCount() const { return FPutIndex - FGetIndex; }
    int PutCount() const { return FPutIndex; }
    bool Empty() const { return FPutIndex == 0; }
    float GetVal(int i) const;
    const float* Data() const { return FBuf.data(); }
    void ResetRead() { FGetIndex = 0; }
    void SetAllPointsReaded() { FGetIndex = FPutIndex; }
    void SkipPoints(int n);  // marks n more samples as read (n at most the unread count)
    // The acquisition's point count has been put.
    bool SignalFinished(int acquisitionPoints) const { return FPutIndex >= acquisitionPoints; }
    // Moves the unread samples to the front (roll mode keeps only unread samples).
    void Compact();

    // Told once per acquisition when a sample had to be dropped for lack of room.
    std::function<void(const std::string&)> OnOverflowMessage;
    int DroppedSamples() const { return FDropped; }

protected:
    TInputSignalBuff(const std::string& name, bool hiRes);
    void Emit(float v);

private:
    void Overflow();
    void StartNewAcqHiRes();
    void PutHiRes(uint16_t code);
    void FinishHiRes();

protected:
    std::string FName;
    bool FHiRes = false;
    std::vector<float> FBuf;
    int FPutIndex = 0;
    int FGetIndex = 0;
    int FDropped = 0;

    // High-resolution window (unused by the simple kind).
    int FHiResPoints = 2;
    int FHiResPoints_2 = 1;
    std::array<uint16_t, 257> FSmoothBuf{};
    int FSmoothIndex = 0;
    uint32_t FSmoothSum = 0;
    int FSmSumN = 0;
    bool FStartPhase = true;
};

class THiResInputSignalsBuff : public TInputSignalBuff {
public:
    explicit THiResInputSignalsBuff(const std::string& channelName);
    // N must be 2, 4, 8, 16, 32, 64, 128 or 256.
    void SetHiResPoints(int n);
    int HiResPoints() const { return FHiResPoints; }
};

// The window length for a high-resolution bit count: 4^k x (1 + r) with k the whole part of
// bits - 12 and r = 1 when the fraction is at least one half (12.5 bits give 2, 16 give 256).
int HiResPointsForBits(double bits);

// The four channel slots Ch1..Ch4.
struct TInputBuffers {
    std::array<std::unique_ptr<TInputSignalBuff>, 4> Slots;

    // Makes each slot the right kind: high resolution for the channels of hiResMask (bit 0 = Ch1)
    // with window n, simple for the others; a slot of the wrong kind is replaced.
    void Prepare(uint8_t hiResMask, int n);
    void RestartAll();
    void FinishAll();
    bool AllEmpty() const;
    bool AnyUnreadPoints() const;
    int MinUnreadPoints(uint8_t channelMask) const;
    void CompactAll();
    TInputSignalBuff* Slot(int channel) { return Slots[static_cast<size_t>(channel)].get(); }
};

}  // namespace zs
