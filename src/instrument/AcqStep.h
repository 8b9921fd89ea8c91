#pragma once
// One acquisition step and the decoder of the instrument's sample stream. A step either decodes the
// words that arrived since the last one, or (no stream open) runs one turn of the acquisition cycle,
// or waits out a lost link and reconnects. The stream is 16-bit words, low byte first: samples
// interleaved over the channels taking part, an escape word 0 before each special code, and the
// code's extra words taken as they come.
#include <cstdint>
#include <string>

namespace zs {

struct TInstrumentTier;

// Special codes of the stream (the word after an escape).
constexpr uint16_t kSpecEndOfSignal = 0x0B0B;
constexpr uint16_t kSpecAccepted1 = 0x1616;
constexpr uint16_t kSpecTimeOffset = 0x1D1D;
constexpr uint16_t kSpecAccepted2 = 0x2727;
constexpr uint16_t kSpecCounterValue = 0x2C2C;
constexpr uint16_t kSpecStatusBlock = 0x3A00;  // 0x3A00..0x3AFF
constexpr uint16_t kSpecSegmentStamp = 0x4E4E;
constexpr uint16_t kSpecNextSegment = 0x5353;
constexpr uint16_t kNoTriggerEvent = 0xFFFF;
constexpr int kCommErrorWaitSteps = 200;
constexpr int kSimWordsPerStepCap = 25000;
constexpr int kLocalWordsSize = 300000;
constexpr double kMinTimeOffset = -1e8;

void AcqProcessStep(TInstrumentTier& st);
// Reads and decodes the words available now; false only when the link read failed.
bool ReadAcquisitionStream(TInstrumentTier& st);
// Decodes n words of one read; stops after an end of signal. Returns the words taken.
int DecodeStreamWords(TInstrumentTier& st, const uint16_t* words, int n, bool& endReached, bool& samplesSeen);
// Acts on one code; true only for the end of signal.
bool HandleSpecCode(TInstrumentTier& st, uint16_t code);
// Stores one extra word; true while more are expected (the completed block is acted on).
bool ReceiveExtraWord(TInstrumentTier& st, uint16_t word);
void FinishAcquiredSignal(TInstrumentTier& st);
// Places the samples that follow in time (t in seconds).
void SetSignalTimeOffsets(TInstrumentTier& st, double t);
void FinishSignalPainting(TInstrumentTier& st);
// The message that a stream ran past its record (why: the channel and the count), naming the instrument.
std::string StreamOverrunMessage(const TInstrumentTier& st, const std::string& why);
// The most extra words a status block may announce: what one part of the stream can hold, the input
// buffers of the channels taking part (mask; at least one channel).
int MaxStatusBlockWords(uint8_t mask);
// The coarse count of a time-offset block from its two coarse words.
int32_t CoarseCountOfTimeOffset(uint16_t word0, uint16_t word1);

void ShowCommunicationErrorHint(TInstrumentTier& st, const std::string& suffix);
void ClearCommunicationErrorHint(TInstrumentTier& st);

// Channel routing over the channels of AcqChannelMask (an empty mask is a programming error).
int FirstStreamChannel(const TInstrumentTier& st);
int LastStreamChannel(const TInstrumentTier& st);
void NextStreamChannel(const TInstrumentTier& st, int& channel);
// Sets the channel of the next sample (and the route's slot for it).
void SetCurrentStreamChannel(TInstrumentTier& st, int channel);
// Builds the route of the channels taking part, from the lowest to LastStreamChannel.
void BuildStreamRoute(TInstrumentTier& st);

}  // namespace zs
