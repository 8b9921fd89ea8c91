#pragma once
// What the program asks of the simulated instrument of demo mode: the acquisition start starts a
// simulated acquisition instead of "Run:GO", the stream decoder pulls its words, and the queries that
// it answers in place of an instrument. The settings' values reach it as commands, the same road the
// link takes (InstrumentCommands.h). The demo module (instrument/SimDemo.h) installs these; empty ones
// are skipped (and no words are due).
#include <cstdint>
#include <functional>
#include <string>

#include "common/HookList.h"

namespace zs {

// The hooks of TSimulatedInstrumentHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_SIMULATED_INSTRUMENT_HOOKS(X)                                                                \
    /* The channel converter-information query ("Ch<n>:GetAdcInfo?"); false when it is not answered. */ \
    X(AnswerSimulatedQuery, bool(const std::string& query, std::string& answer))                        \
    /* Called by the acquisition start instead of sending "Run:GO". */                                  \
    X(StartSimulatedAcquisition, void())                                                                \
    /* Words of the main stream (and of the segment queue) are due by simulated time. */                \
    X(SimWordsDue, bool())                                                                              \
    X(SimSegmentWordsDue, bool())                                                                       \
    X(NextSimWord, uint16_t())                                                                          \
    /* Up to max main-stream words at once, as the two above give them (TSimInstrument::TakeSimWords). */ \
    X(TakeSimWords, int(uint16_t* out, int max, bool& afterEscape, bool& runEnds))                      \
    /* What the trigger frequency meter shows in demo mode. */                                          \
    X(SimTriggerFreqMeterHz, double())
// clang-format on

struct TSimulatedInstrumentHooks {
    ZS_HOOK_GROUP(ZS_SIMULATED_INSTRUMENT_HOOKS)
};

}  // namespace zs
