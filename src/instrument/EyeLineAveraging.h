#pragma once
// Eye-line averaging: in the pattern eye-line mode with averaging each bit position of the pattern keeps
// its own averaged waveform per channel. The buffers hold one stored waveform per channel and bit, and
// the number of acquisitions averaged so far at each bit. The eye diagram reads them through the
// accessors below; the pattern-bit stepping stores the signals of the finished bit and reads back those
// of the next one.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zs {

struct TInstrumentTier;

enum TReadWriteClear { rwcStoreSnsInBuf, rwcReadSnsFromBuf, rwcClearSignals };

class TSignal_Avg_Events {
public:
    static constexpr int kMaxBits = 1024;
    // 1 GiB of 32-bit floats in all.
    static constexpr int64_t kDefaultBudgetValues = (int64_t{1} << 30) / 4;

    // budgetValues: floats the buffers of all channels may hold together (tests make it small).
    explicit TSignal_Avg_Events(int64_t budgetValues = kDefaultBudgetValues);
    ~TSignal_Avg_Events();
    TSignal_Avg_Events(const TSignal_Avg_Events&) = delete;
    TSignal_Avg_Events& operator=(const TSignal_Avg_Events&) = delete;

    // Run around a reallocation: the acquisition is stopped before and resumed after it. A call into
    // this object from either of them (or from anything they cause) is refused: the buffers are in
    // the middle of being replaced.
    std::function<void()> BeforeReallocation;
    std::function<void()> AfterReallocation;

    // False when refused (a reallocation is in progress); true otherwise, changed or not.
    bool SetEyeLineMode(bool on);
    bool SetChannels(uint8_t channels);  // bit 0 = Ch1; acts only while the mode is on
    // A change that alters the buffer length switches the mode off (and frees the buffers).
    bool SetSignalLength(int points);

    bool EyeLineMode() const { return FEyeLineMode; }
    uint8_t Channels() const { return FChannels; }
    bool BuffersReady() const { return FBuffersReady; }
    bool Reallocating() const { return FReallocating; }
    int GetMaxBitCount() const { return FMaxBitCount; }
    int BufferLength() const { return FBufferLength; }
    int SignalLength() const { return FSignalLength; }

    // Acquisitions averaged at a bit (1 = none yet); a bit outside 0..max-1 reads 1 and is not set.
    int GetNSignalsForAvg(int bit) const;
    void SetNSignalsForAvg(int bit, int count);
    void ClearNSignalsForAvg();

    // The stored waveform of a channel at a bit: null when the buffers are not ready, the channel has
    // none, or the bit is outside the buffers. BufferLength() floats.
    const float* Buffer(int channel, int bit) const;
    // Copies n points into / out of the stored waveform (at most BufferLength()); false as above.
    bool Store(int channel, int bit, const double* points, int n);
    bool Read(int channel, int bit, double* points, int n) const;

private:
    void ComputeGeometry();
    void Allocate();
    void Free();
    bool Reallocate(bool allocate);

    int64_t FBudget;
    int FMaxBitCount = kMaxBits;
    std::vector<uint16_t> FNSignalsForAvg;
    std::vector<std::unique_ptr<float[]>> FBuffers[4];
    bool FBuffersReady = false;
    uint8_t FChannels = 0;
    bool FEyeLineMode = false;
    int FSignalLength = 0;
    int FBufferLength = 0;
    bool FReallocating = false;
};

// For each channel of the buffers: store the channel signal's points at the bit, read them back into
// the signal, or clear the signal. True when every channel succeeded.
bool ReadWriteClearAllSignals(TInstrumentTier& st, int bit, TReadWriteClear op);
// Eye-line averaging is on when the pattern eye line is on and the acquisition mode is Average; when
// the buffers cannot be had the mode goes back to Sample with a message.
void ApplyEyeLineMode(TInstrumentTier& st);
// The averaged count of the current pattern bit grows by one, up to maxCount.
void IncrementEyeLineAverageCount(TInstrumentTier& st, int maxCount);
void InstallEyeLineAveraging(TInstrumentTier& st);

}  // namespace zs
