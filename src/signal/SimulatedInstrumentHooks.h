#pragma once
// What the program asks of the simulated instrument of demo mode. The senders of the settings
// (SettingsCommands.h) hand it the values they would send to a real instrument, the acquisition start
// starts a simulated acquisition instead of "Run:GO", and the stream decoder pulls its words. The demo
// module (instrument/SimDemo.h) installs these; empty ones are skipped (and no words are due).
#include <cstdint>
#include <functional>
#include <string>

namespace zs {

struct TSimulatedInstrumentHooks {
    // The channel converter-information query ("Ch<n>:GetAdcInfo?"); false when it is not answered.
    std::function<bool(const std::string& query, std::string& answer)> AnswerSimulatedQuery;
    // Called by the acquisition start instead of sending "Run:GO".
    std::function<void()> StartSimulatedAcquisition;
    // Words of the main stream (and of the segment queue) are due by simulated time.
    std::function<bool()> SimWordsDue;
    std::function<bool()> SimSegmentWordsDue;
    std::function<uint16_t()> NextSimWord;

    // Values the senders hand over.
    std::function<void(uint8_t mask)> SetAcqChannelMask;
    std::function<void(int count)> SetSegmentCount;
    std::function<void()> RequestFinishSegments;
    std::function<void(int ratio)> SetPeakDetectRatio;
    std::function<void(int points)> SetRecordLength;
    std::function<void(double seconds)> SetSamplePeriod;
    std::function<void(int points)> SetPretriggerPoints;
    // mode: 0 real time, 1 random equivalent time, 2 roll.
    std::function<void(int mode, bool segmented)> SetTimeBaseMode;
    std::function<void(double seconds)> SetHoldoffTime;
    std::function<void(bool freeRun)> SetTriggerFreeRun;
    std::function<void(double seconds)> SetTriggerInternalClockPeriod;
    std::function<void(int mode)> SetTriggerHfMode;
    std::function<void()> TriggerLevelChanged;
    std::function<void(int range)> SetHoldoffPatternLength;
    std::function<void(int channel, double volts)> SetChannelOffset;
    std::function<void(int channel, bool inverted)> SetChannelInvert;
    std::function<void(int k)> SetRandKExpand;

    // What the trigger frequency meter shows in demo mode.
    std::function<double()> SimTriggerFreqMeterHz;

    // The generators' settings that follow the signal module (installed with them): the standard
    // frequencies they offer ("Custom" and the bit rates), every generator not on "Custom" moved to the
    // bit rate of that index, and the service page's channel selector for the model's channel count.
    std::function<void(const std::string& bitRateItems)> SetGeneratorBitRateItems;
    std::function<void(int bitRateIndex)> SelectGeneratorBitRate;
    std::function<void(int channelCount)> SetGeneratorChannelCount;
};

}  // namespace zs
