#pragma once
// Stopping a running acquisition stream cleanly before anything else is sent: the instrument is told
// "ACQ:BREAK" and the rest of its stream is read and thrown away up to the end code, so that the next
// answer is not mixed with sample data. With RestartSeries the acquisition series also starts again.
namespace zs {

struct TInstrumentTier;

constexpr unsigned kStreamEscapeWord = 0;
constexpr unsigned kStreamEndOfSignal = 0x0B0B;

void BreakAcquisition(TInstrumentTier& st, bool RestartSeries);

}  // namespace zs
