#pragma once
// The one way a setting reaches the instrument. The change procedures call the senders of
// SettingsCommands.h; these keep the values last sent and hand each command to the road
// (TInstrumentRoad, SettingsCommands.h), which gives it to every implementation of this interface: the
// text link (instrument/LinkCommands.h) and the simulated instrument of demo mode
// (instrument/SimCommands.h). Every method is pure, so an implementation that misses a command does not
// build. Only the senders, the implementations and the few change procedures that send beside the
// senders include this header, so a new command rebuilds just those.
#include <cstdint>
#include <string>

namespace zs {

class TInstrumentCommands {
public:
    virtual ~TInstrumentCommands() = default;

    // --- Holdoff and pattern lock ---
    virtual void SendHoldoffMode(int mode) = 0;  // 0 Time, 1 Random, 2 Events
    virtual void SendHoldoffTime(double seconds) = 0;
    virtual void SendHoldoffRandomLimit(bool isMax, double seconds) = 0;
    virtual void SendHoldoffPatternLength(int n) = 0;
    virtual void SendHoldoffEventsDelay(int n) = 0;
    virtual void SendHoldoffAddDelay(bool on) = 0;
    virtual void SendHoldoffSetCount(int a, int b) = 0;

    // --- Trigger (channel 0..3) ---
    virtual void SendTrigChannel(int ch) = 0;
    virtual void SendTrigIntClkPeriod(double seconds) = 0;
    virtual void SendTrigSlope(int ch, int slope) = 0;  // 0 Pos, 1 Neg, 2 BiSlope
    virtual void SendTrigHfMode(int style) = 0;         // 0 Edge .. 4 ExtPrescal
    virtual void SendTrigLevel(int ch, double volts) = 0;
    virtual void SendTrigHysteresis(int ch, double percent) = 0;
    virtual void SendTrigMode(bool triggered) = 0;

    // --- Timebase and acquisition ---
    virtual void SendRecordLength(int n, bool keep) = 0;
    virtual void SendRandKExpand(int k) = 0;
    virtual void SendSegmentCount(int n) = 0;
    virtual void SendPeakDetectRatio(int n) = 0;
    virtual void SendTbModeCommand(int mode, bool segmented) = 0;  // 0 real time, 1 random, 2 roll
    virtual void SendTimeByPoint(double seconds) = 0;
    virtual void SendPreTrigPoints(int n) = 0;
    virtual void SendAcqChannels(uint8_t set, bool keep) = 0;  // bit 0 = Ch1, never empty
    // The dither of the timebase's VCXO, in steps either side (the answer is not used).
    virtual void SendVcxoDither(int steps) = 0;

    // --- Channels (0..3; band 0 Full, 1 Middle, 2 Narrow) ---
    virtual void SendCalVoltage(int ch, double volts) = 0;
    virtual void SendChannelOffset(int ch, double volts) = 0;
    virtual void SendChannelBand(int ch, int band) = 0;
    virtual void SendChannelInvert(int ch, bool on) = 0;

    // --- Pattern lock: what the holdoff settings and the pattern search change ---
    // The length of the events pattern (the events count of the holdoff settings).
    virtual void SendEventsPatternLength(int length) = 0;
    // The bit of the pattern the eye-line stepping shows.
    virtual void SendPatternBit(int bit) = 0;
    // Holdoff by events is entered (true) or left.
    virtual void SendHoldoffEventsMode(bool on) = 0;
    // "Pattern:On": the pattern search found its levels.
    virtual void SendPatternOn() = 0;

    // --- TDR stimulus generators (out 0..1; srd: the step-recovery generator, else the tunnel-diode one) ---
    virtual void SendTdrOutputEnable(bool srd, int out, bool on) = 0;
    virtual void SendTdSensitivity(int out, double value) = 0;
    virtual void SendSrdAmplitude(int out, double value) = 0;
    virtual void SendSrdPerform(int out, bool fast) = 0;
    virtual void SendTdrPolarity(bool srd, int out, bool negative) = 0;
    virtual void SendTdrWidth(bool srd, double value) = 0;
    virtual void SendSrdDelay(double value) = 0;
    virtual void SendTdrDeskew(bool srd, double value) = 0;

    // --- Segmented acquisition ---
    // A stop was asked: the segments under way are finished.
    virtual void SendFinishSegments() = 0;

    // --- The demo generators, which follow the signal module ---
    // The standard frequencies offered ("Custom" and the bit rates, comma separated).
    virtual void SendGeneratorBitRateItems(const std::string& bitRateItems) = 0;
    // Every generator not on "Custom" moves to the bit rate of that index.
    virtual void SendGeneratorBitRate(int bitRateIndex) = 0;
    // The model's channel count.
    virtual void SendGeneratorChannelCount(int channelCount) = 0;
};

}  // namespace zs
