#pragma once
// The instrument commands that settings changes lead to, one hook per sender. Settings never talk to
// the instrument themselves: their change procedures call these. InstallSettingsSenders
// (SettingsSenders.h) fills them; an empty hook is skipped, and an empty query answers the neutral
// value given with it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zs {

struct TSettingsSenderHooks {
    // Holdoff and pattern lock. Mode: 0 Time, 1 Random, 2 Events.
    std::function<void(int mode)> SendHoldoffMode;
    std::function<void(double seconds)> SendHoldoffTime;
    std::function<void(bool isMax, double seconds)> SendHoldoffRandomLimit;
    std::function<void(int n)> SendHoldoffPatternLength;
    std::function<void(int n, bool noRecalc)> SendHoldoffEventsDelay;
    std::function<void(bool on)> SendHoldoffAddDelay;
    std::function<void(int a, int b)> SendHoldoffSetCount;

    // Trigger. Channel 0..3; slope 0 Pos, 1 Neg, 2 BiSlope; style 0 Edge .. 4 ExtPrescal.
    std::function<void(int channel)> SendTrigChannel;
    std::function<void(double seconds)> SendTrigIntClkPeriod;
    std::function<void(int channel, int slope)> SendTrigSlope;
    std::function<void(int style)> SendTrigHfMode;
    std::function<void(int channel, double volts)> SendTrigLevel;
    std::function<void(int channel, double percent)> SendTrigHysteresis;
    std::function<void(bool triggered)> SendTrigMode;

    // Timebase and acquisition. Mode 0 real time, 1 random equivalent time, 2 roll.
    std::function<void(int n, bool keep)> SendRecordLength;
    std::function<void(int n)> SendPeakDetectRatio;
    std::function<void(int k)> SendRandKExpand;
    std::function<void(int n)> SendSegmentCount;
    std::function<void(int mode, bool segmented)> SendTbModeCommand;
    std::function<void(double seconds)> SendTimeByPoint;
    std::function<void(int n)> SendPreTrigPoints;
    // Bit 0 = Ch1.
    std::function<void(uint8_t channels, bool keep)> SendAcqChannels;

    // Channels. Band 0 Full, 1 Middle, 2 Narrow.
    std::function<void(int channel, double volts)> SendCalVoltage;
    std::function<void(int channel, double volts)> SendChannelOffset;
    std::function<void(int channel, int band)> SendChannelBand;
    std::function<void(int channel, bool on)> SendChannelInvert;

    // Queries. Without a hook: frequency 0, ready, result 0, maximum divider 16.
    std::function<double(bool force)> QueryEventsTrigFreq;
    std::function<void(bool force)> StartTrigFreqMeasurement;
    std::function<bool(bool force)> IsTrigFreqReady;
    std::function<double(bool force)> QueryTrigFreqResult;
    std::function<void()> BreakTrigFreqMeasurement;
    // No value when the exchange failed.
    std::function<std::optional<int>()> QueryTrigFreqMaxDivider;
    // Asks every channel of the model for its converter description and hands it to the channels.
    std::function<void(bool force)> ReadAdcInfoOfChannels;
    // The timebase's dither amplitude query; no value when the exchange failed.
    std::function<std::optional<int>(int arg)> QueryVcxoAmplitude;

    // TDR/TDT step generator: a command of the generator ("TDGEN:OUT1:Enable") with its on/off, number
    // or word argument, and the head detection query of an output (0 or 1): the answer line, no value
    // when the exchange failed.
    std::function<void(const std::string& command, bool on)> SendTdrGeneratorOnOff;
    std::function<void(const std::string& command, double value)> SendTdrGeneratorValue;
    std::function<void(const std::string& command, const std::string& word)> SendTdrGeneratorText;
    std::function<std::optional<std::string>(int output)> QueryTdHeads;
};

}  // namespace zs
