#include "instrument/SimCommands.h"

#include <memory>
#include <utility>

#include "framework/HandlerKinds.h"
#include "instrument/InstrumentTier.h"
#include "instrument/SimInstrument.h"

namespace zs {

namespace {

class TSimulatedCommands final : public TInstrumentCommands {
public:
    TSimulatedCommands(TInstrumentTier& st, std::shared_ptr<TSimInstrument> instrument)
        : st(st), keep(std::move(instrument)), sim(*keep) {}

    // --- Holdoff ---
    void SendHoldoffMode(int) override {}  // the events mode comes with SendHoldoffEventsMode; random has none
    void SendHoldoffTime(double x) override { sim.SetHoldoffTime(x); }
    void SendHoldoffRandomLimit(bool, double) override {}  // a random holdoff has no simulated counterpart
    void SendHoldoffPatternLength(int n) override { sim.SetHoldoffPatternLength(n); }
    void SendHoldoffEventsDelay(int) override {}    // the bit comes with SendPatternBit
    void SendHoldoffAddDelay(bool) override {}      // the pattern lock's added delay has no counterpart
    void SendHoldoffSetCount(int, int) override {}  // a service command

    // --- Trigger: channel, slope and level are read from their settings at each update ---
    void SendTrigChannel(int) override {}
    void SendTrigIntClkPeriod(double x) override { sim.SetTriggerInternalClockPeriod(x); }
    void SendTrigSlope(int, int) override {}
    void SendTrigHfMode(int style) override { sim.SetTriggerHfMode(style); }
    void SendTrigLevel(int, double) override { sim.TriggerLevelChanged(); }
    void SendTrigHysteresis(int, double) override {}  // the simulated trigger has no hysteresis
    void SendTrigMode(bool trig) override { sim.SetTriggerFreeRun(!trig); }

    // --- Timebase and acquisition ---
    void SendRecordLength(int n, bool) override { sim.SetRecordLength(n); }
    void SendRandKExpand(int k) override { sim.SetRandKExpand(k); }
    void SendSegmentCount(int n) override { sim.SetSegmentCount(n); }
    void SendPeakDetectRatio(int n) override { sim.SetPeakDetectRatio(n); }
    void SendTbModeCommand(int mode, bool segmented) override { sim.SetTimeBaseMode(mode, segmented); }
    void SendTimeByPoint(double x) override { sim.SetSamplePeriod(x); }
    void SendPreTrigPoints(int n) override { sim.SetPretriggerPoints(n); }
    void SendAcqChannels(uint8_t set, bool) override { sim.SetAcqChannelMask(set); }
    void SendVcxoDither(int) override {}  // the simulated timebase has no VCXO to dither

    // --- Channels ---
    void SendCalVoltage(int, double) override {}  // no simulated calibrator voltage per channel
    void SendChannelOffset(int ch, double x) override { sim.SetChannelOffset(ch, x); }
    void SendChannelBand(int, int) override {}  // the simulated channels have no band filter
    void SendChannelInvert(int ch, bool on) override { sim.SetChannelInvert(ch, on); }

    // --- Pattern lock ---
    void SendEventsPatternLength(int length) override { sim.SetPatternLength(length); }
    void SendPatternBit(int bit) override { sim.SetPatternBit(bit); }
    void SendHoldoffEventsMode(bool on) override { sim.SetHoldoffEventsMode(on); }
    void SendPatternOn() override { sim.SetPatternTriggerOn(); }

    // --- TDR stimulus generators: the demo generators stand in for them through their own settings ---
    void SendTdrOutputEnable(bool, int, bool) override {}
    void SendTdSensitivity(int, double) override {}
    void SendSrdAmplitude(int, double) override {}
    void SendSrdPerform(int, bool) override {}
    void SendTdrPolarity(bool, int, bool) override {}
    void SendTdrWidth(bool, double) override {}
    void SendSrdDelay(double) override {}
    void SendTdrDeskew(bool, double) override {}

    // --- Segmented acquisition ---
    void SendFinishSegments() override { sim.RequestFinishSegments(); }

    // --- The demo generators (their settings exist once registered) ---
    void SendGeneratorBitRateItems(const std::string& items) override {
        for (TGssGeneratorHandlers& g : Gss().Gen)
            if (g.StdFreq) g.StdFreq->SetNewItemMnemonics("Custom," + items);
    }
    void SendGeneratorBitRate(int index) override {
        for (TGssGeneratorHandlers& g : Gss().Gen) {
            if (!g.StdFreq || g.StdFreq->GetValueForProgram() == 0) continue;  // "Custom" stays
            // 1, 0 and then the index, so that the change procedures run even when the index stays.
            g.StdFreq->ChangeValueFromProgram(1);
            g.StdFreq->ChangeValueFromProgram(0);
            g.StdFreq->ChangeValueFromProgram(index + 1);
        }
    }
    void SendGeneratorChannelCount(int count) override {
        TSimulatorState& s = Gss();
        if (!s.ShownChannel) return;
        if (count == 1) s.ShownChannel->SetDisableBtns(0b1110);
        if (count == 2) s.ShownChannel->SetDisableBtns(0b1100);
    }

private:
    TSimulatorState& Gss() { return st.Instrument.Simulator; }

    TInstrumentTier& st;
    std::shared_ptr<TSimInstrument> keep;
    TSimInstrument& sim;
};

}  // namespace

void InstallSimulatedCommands(TInstrumentTier& st) {
    st.Signal.Senders.Road.Simulated = std::make_unique<TSimulatedCommands>(st, st.Instrument.Simulator.Instrument);
}

}  // namespace zs
