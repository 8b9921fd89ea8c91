/*
 * Turns the program's setting changes into text command lines and hands them to the typed senders,
 * which put them on the current link. Each method builds a mnemonic, adding a channel or output
 * prefix where one applies, and appends a name or number. Some first look at the state: the
 * trigger commands want a connected instrument, and part of the holdoff commands want a recent
 * enough instrument identity. Queries whose answers are of no use go out without waiting, so the
 * caller is not held up. The object keeps a reference to the program state and is itself stored in
 * that state, which must therefore stay at its address.
 */
#include "instrument/LinkCommands.h"

#include <string>

#include "core/InstrumentIdentity.h"
#include "core/TextCommands.h"
#include "instrument/InstrumentTier.h"
#include "signal/ChannelSettings.h"
#include "signal/TdrSettings.h"

namespace zs {

namespace {

// Picks the word for a mode number. An index outside the list falls back to the first word, so a
// bad setting still gives a valid command: with three names, both -1 and 3 give names[0].
template <size_t N>
const char* Item(const char* const (&items)[N], int i) {
    return (i >= 0 && static_cast<size_t>(i) < N) ? items[i] : items[0];
}

class TLinkCommands final : public TInstrumentCommands {
public:
    explicit TLinkCommands(TInstrumentTier& st) : st(st) {}

    // --- Holdoff ---
    void SendHoldoffMode(int mode) override {
        // The order of the words is the numbering of the mode: 1 sends "Trig:Holdoff:Mode Random".
        // An instrument below the required version gets no line at all.
        static const char* const names[] = {"Time", "Random", "Events"};
        if (AtLeastA()) SendCommand(st, std::string("Trig:Holdoff:Mode ") + Item(names, mode), false);
    }
    void SendHoldoffTime(double x) override {
        // Both kinds of instrument take a holdoff time, but under different mnemonics, so here the
        // version chooses the name instead of suppressing the command.
        SendDouble(st, AtLeastA() ? "Trig:HoldOff:Time" : "Trig:HoldOff", false, x);
    }
    void SendHoldoffRandomLimit(bool isMax, double x) override {
        // The two limits of the random holdoff go out one at a time, and not at all to an
        // instrument below the required version, which is not sent the holdoff mode either.
        if (AtLeastA()) SendDouble(st, std::string("Trig:HoldOff:") + (isMax ? "RandTMax" : "RandTMin"), false, x);
    }
    void SendHoldoffPatternLength(int n) override { SendCommandInt(st, "Trig:Holdoff:Events:PatLength", n, false); }
    void SendHoldoffEventsDelay(int n) override { SendCommandInt(st, "Trig:Holdoff:Events:Delay", n, true); }
    void SendHoldoffAddDelay(bool on) override { SendOnOff(st, "Trig:Holdoff:Events:AddDelay", on); }
    // Packs both numbers into one: the low 8 bits of a stand above the low 16 bits of b. With a =
    // 2 and b = 5 the line ends in 2 * 65536 + 5 = 131077. Higher bits are cut off, so b cannot
    // spill into a's part.
    void SendHoldoffSetCount(int a, int b) override {
        // The answer carries nothing the program uses: nothing waits for it.
        SendQueryWithoutWaiting(st, "Trig:Holdoff:Events:Setcount? " + std::to_string((a & 255) * 65536 + (b & 65535)),
                                false, true);
    }

    // --- Trigger: only with an instrument ---
    void SendTrigChannel(int ch) override {
        // The connection is looked at before the line is built, here and in the other "Trig:HF"
        // commands; without an instrument the call does nothing.
        if (Connected()) SendCommand(st, "Trig:HF:Channel " + ChannelMnemonicPrefix(ch, false), false);
    }
    void SendTrigIntClkPeriod(double x) override {
        if (Connected()) SendDouble(st, "Trig:HF:IntClkPeriod", false, x);
    }
    void SendTrigSlope(int ch, int slope) override {
        // Index order is the slope numbering: 2 gives "BiSlope", and an unknown value gives "Pos".
        static const char* const names[] = {"Pos", "Neg", "BiSlope"};
        if (Connected()) SendCommand(st, "Trig:HF:" + ChannelMnemonicPrefix(ch) + "Slope " + Item(names, slope), false);
    }
    void SendTrigHfMode(int style) override {
        static const char* const names[] = {"Edge", "Divider", "CDR", "IntClk", "ExtPrescal"};
        if (Connected()) SendCommand(st, std::string("Trig:HF:Mode ") + Item(names, style), false);
    }
    void SendTrigLevel(int ch, double x) override {
        if (Connected()) SendDouble(st, "Trig:HF:" + ChannelMnemonicPrefix(ch) + "Level", false, x);
    }
    void SendTrigHysteresis(int ch, double x) override {
        if (Connected()) SendDouble(st, "Trig:HF:" + ChannelMnemonicPrefix(ch) + "Hyst", false, x);
    }
    // Unlike the commands above, this one makes no connection test of its own and leaves that to
    // SendCommand.
    void SendTrigMode(bool trig) override { SendCommand(st, trig ? "Trig:Mode Trig" : "Trig:Mode Free", true); }

    // --- Timebase and acquisition ---
    void SendRecordLength(int n, bool keep) override { SendCommandInt(st, "Acq:RecordLen", n, keep); }
    void SendRandKExpand(int k) override { SendCommandInt(st, "Acq:RandKExpand", k, false); }
    void SendSegmentCount(int n) override { SendCommandInt(st, "Acq:NSegments", n, false); }
    void SendPeakDetectRatio(int n) override { SendCommandInt(st, "Acq:PeakDetKrat", n, false); }
    // Segmented acquisition is a variant of mode 0 and has a word of its own. The flag counts for
    // that mode alone: mode 0 with it sends "TB:MODE Segmented", mode 1 with it still sends
    // "TB:MODE Random".
    void SendTbModeCommand(int mode, bool segmented) override {
        static const char* const names[] = {"RealTime", "Random", "Roll"};
        const std::string m = (mode == 0 && segmented) ? "Segmented" : Item(names, mode);
        SendCommand(st, "TB:MODE " + m, false);
    }
    void SendTimeByPoint(double x) override { SendDouble(st, "TB:TIMEBYPOINT", false, x); }
    void SendPreTrigPoints(int n) override { SendCommandInt(st, "TB:PRETRIGPNT", n, false); }
    // Bit 0 of the set is channel 1. A set of 5 (bits 0 and 2) sends "Acq:Channels? 1 3"; bits
    // above the fourth are ignored, and an empty set sends the query with no channel numbers.
    void SendAcqChannels(uint8_t set, bool keep) override {
        std::string cmd = "Acq:Channels?";
        for (int ch = 0; ch < 4; ++ch)
            if (set & (1u << ch)) cmd += " " + std::to_string(ch + 1);
        // The answer carries nothing the program uses: nothing waits for it (a stream starts only once it
        // has come).
        SendQueryWithoutWaiting(st, cmd, keep, false);
    }

    void SendVcxoDither(int steps) override {
        // A negative answer means the instrument kept its amplitude; nothing else uses it, so nothing waits
        // for it.
        SendQueryWithoutWaiting(st, "TB:AMPLVCXO? " + std::to_string(steps), false, true);
    }

    // --- Channels ---
    void SendCalVoltage(int ch, double x) override {
        SendDouble(st, ChannelMnemonicPrefix(ch) + "CalVoltage", false, x);
    }
    void SendChannelOffset(int ch, double x) override {
        SendDouble(st, ChannelMnemonicPrefix(ch) + "Offset", false, x);
    }
    void SendChannelBand(int ch, int band) override {
        static const char* const names[] = {"Full", "Middle", "Narrow"};
        SendCommand(st, ChannelMnemonicPrefix(ch) + "Band " + Item(names, band), false);
    }
    void SendChannelInvert(int ch, bool on) override { SendOnOff(st, ChannelMnemonicPrefix(ch) + "Invert", on); }

    // --- Pattern lock: the instrument takes the pattern by the holdoff commands above ---
    void SendEventsPatternLength(int) override {}
    void SendPatternBit(int) override {}
    void SendHoldoffEventsMode(bool) override {}
    void SendPatternOn() override { SendOnOff(st, "Pattern:On", true); }

    // --- TDR stimulus generators ---
    void SendTdrOutputEnable(bool srd, int out, bool on) override {
        // The line is made of the generator's name, the output's prefix and the setting, so one
        // method serves both generators.
        SendOnOff(st, Generator(srd) + FormatOutputPrefix(out) + "Enable", on);
    }
    void SendTdSensitivity(int out, double x) override {
        SendDouble(st, "TDGEN" + FormatOutputPrefix(out) + "Sensitive", false, x);
    }
    void SendSrdAmplitude(int out, double x) override {
        SendDouble(st, "SRDGEN" + FormatOutputPrefix(out) + "Amplitud", false, x);
    }
    void SendSrdPerform(int out, bool fast) override {
        SendCommand(st, "SRDGEN" + FormatOutputPrefix(out) + "Perform " + (fast ? "Fast" : "Flat"), false);
    }
    void SendTdrPolarity(bool srd, int out, bool negative) override {
        SendCommand(st, Generator(srd) + FormatOutputPrefix(out) + "Polarity " + (negative ? "Neg" : "Pos"), false);
    }
    // Width and deskew name a generator but no output, unlike the enable and polarity commands,
    // which address one output.
    void SendTdrWidth(bool srd, double x) override { SendDouble(st, Generator(srd) + ":Width", false, x); }
    void SendSrdDelay(double x) override { SendDouble(st, "SRDGEN:Delay", false, x); }
    void SendTdrDeskew(bool srd, double x) override { SendDouble(st, Generator(srd) + ":Deskew", false, x); }

    // --- What only the simulated instrument has ---
    void SendFinishSegments() override {}
    void SendGeneratorBitRateItems(const std::string&) override {}
    void SendGeneratorBitRate(int) override {}
    void SendGeneratorChannelCount(int) override {}

private:
    // Connection and version are asked anew at each command, so a change of instrument takes
    // effect with the next one and this object need not be made again.
    bool Connected() const { return IsInstrumentConnected(st); }
    bool AtLeastA() const { return IsVersionAtLeastA(st.Core.Identity.InstrumentIdentity); }
    static std::string Generator(bool srd) { return srd ? "SRDGEN" : "TDGEN"; }

    TInstrumentTier& st;
};

}  // namespace

// Replaces whatever text link the road held before; a pointer to the earlier object must not be
// kept across this call.
void InstallLinkCommands(TInstrumentTier& st) { st.Signal.Senders.Road.Link = std::make_unique<TLinkCommands>(st); }

}  // namespace zs
