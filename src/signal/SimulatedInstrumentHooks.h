#pragma once
// What the program asks of the simulated instrument of demo mode. The senders of the settings
// (SettingsCommands.h) hand it the values they would send to a real instrument, the acquisition start
// starts a simulated acquisition instead of "Run:GO", and the stream decoder pulls its words. The demo
// module (instrument/SimDemo.h) installs these; empty ones are skipped (and no words are due).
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
    /* Values the senders hand over. */                                                                 \
    X(SetAcqChannelMask, void(uint8_t mask))                                                            \
    X(SetSegmentCount, void(int count))                                                                 \
    X(RequestFinishSegments, void())                                                                    \
    X(SetPeakDetectRatio, void(int ratio))                                                              \
    X(SetRecordLength, void(int points))                                                                \
    X(SetSamplePeriod, void(double seconds))                                                            \
    X(SetPretriggerPoints, void(int points))                                                            \
    /* mode: 0 real time, 1 random equivalent time, 2 roll. */                                          \
    X(SetTimeBaseMode, void(int mode, bool segmented))                                                  \
    X(SetHoldoffTime, void(double seconds))                                                             \
    X(SetTriggerFreeRun, void(bool freeRun))                                                            \
    X(SetTriggerInternalClockPeriod, void(double seconds))                                              \
    X(SetTriggerHfMode, void(int mode))                                                                 \
    X(TriggerLevelChanged, void())                                                                      \
    X(SetHoldoffPatternLength, void(int range))                                                         \
    X(SetChannelOffset, void(int channel, double volts))                                                \
    X(SetChannelInvert, void(int channel, bool inverted))                                               \
    X(SetRandKExpand, void(int k))                                                                      \
    /* What the trigger frequency meter shows in demo mode. */                                          \
    X(SimTriggerFreqMeterHz, double())                                                                  \
    /* The generators' settings that follow the signal module (installed with them): the standard */    \
    /* frequencies they offer ("Custom" and the bit rates), every generator not on "Custom" moved to the */ \
    /* bit rate of that index, and the service page's channel selector for the model's channel count. */ \
    X(SetGeneratorBitRateItems, void(const std::string& bitRateItems))                                  \
    X(SelectGeneratorBitRate, void(int bitRateIndex))                                                   \
    X(SetGeneratorChannelCount, void(int channelCount))
// clang-format on

struct TSimulatedInstrumentHooks {
    ZS_HOOK_GROUP(ZS_SIMULATED_INSTRUMENT_HOOKS)
};

}  // namespace zs
