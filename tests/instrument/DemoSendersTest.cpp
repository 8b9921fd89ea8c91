// Demo mode misses no setting: every command of the instrument road (signal/InstrumentCommands.h) has
// a row here. The row's change goes through the senders and the road, the simulated side sees that very
// command, and a value the simulator has a counterpart for shows in its next record (its words, or the
// simulated time it takes); a command without one leaves the record as it was and says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/LanguageTexts.h"
#include "framework/HandlerKinds.h"
#include "instrument/SimDemo.h"
#include "instrument/SimGenerator.h"
#include "instrument/SimInstrument.h"
#include "instrument/SimStreamReader.h"
#include "program/ProgramState.h"
#include "signal/InstrumentCommands.h"
#include "signal/RegisterAcqSettings.h"
#include "signal/SettingsCommands.h"
#include "signal/TriggerSettings.h"

namespace zs::test {
namespace {

struct TRecord {
    std::vector<uint16_t> Words;
    double Duration = 0;  // simulated seconds until the record is due
    bool operator==(const TRecord&) const = default;
};

// Passes every command on to the simulated side and notes its name.
class TSeenCommands final : public TInstrumentCommands {
public:
    TSeenCommands(std::shared_ptr<TInstrumentCommands> inner, std::set<std::string>& seen)
        : inner(std::move(inner)), seen(seen) {}
#define ZS_PASS(name, params, args) \
    void name params override {     \
        seen.insert(#name);         \
        inner->name args;           \
    }
    ZS_PASS(SendHoldoffMode, (int m), (m))
    ZS_PASS(SendHoldoffTime, (double x), (x))
    ZS_PASS(SendHoldoffRandomLimit, (bool isMax, double x), (isMax, x))
    ZS_PASS(SendHoldoffPatternLength, (int n), (n))
    ZS_PASS(SendHoldoffEventsDelay, (int n), (n))
    ZS_PASS(SendHoldoffAddDelay, (bool on), (on))
    ZS_PASS(SendHoldoffSetCount, (int a, int b), (a, b))
    ZS_PASS(SendTrigChannel, (int ch), (ch))
    ZS_PASS(SendTrigIntClkPeriod, (double x), (x))
    ZS_PASS(SendTrigSlope, (int ch, int slope), (ch, slope))
    ZS_PASS(SendTrigHfMode, (int style), (style))
    ZS_PASS(SendTrigLevel, (int ch, double x), (ch, x))
    ZS_PASS(SendTrigHysteresis, (int ch, double x), (ch, x))
    ZS_PASS(SendTrigMode, (bool trig), (trig))
    ZS_PASS(SendRecordLength, (int n, bool keep), (n, keep))
    ZS_PASS(SendRandKExpand, (int k), (k))
    ZS_PASS(SendSegmentCount, (int n), (n))
    ZS_PASS(SendPeakDetectRatio, (int n), (n))
    ZS_PASS(SendTbModeCommand, (int mode, bool seg), (mode, seg))
    ZS_PASS(SendTimeByPoint, (double x), (x))
    ZS_PASS(SendPreTrigPoints, (int n), (n))
    ZS_PASS(SendAcqChannels, (uint8_t set, bool keep), (set, keep))
    ZS_PASS(SendVcxoDither, (int steps), (steps))
    ZS_PASS(SendCalVoltage, (int ch, double x), (ch, x))
    ZS_PASS(SendChannelOffset, (int ch, double x), (ch, x))
    ZS_PASS(SendChannelBand, (int ch, int band), (ch, band))
    ZS_PASS(SendChannelInvert, (int ch, bool on), (ch, on))
    ZS_PASS(SendEventsPatternLength, (int n), (n))
    ZS_PASS(SendPatternBit, (int bit), (bit))
    ZS_PASS(SendHoldoffEventsMode, (bool on), (on))
    ZS_PASS(SendPatternOn, (), ())
    ZS_PASS(SendTdrOutputEnable, (bool srd, int out, bool on), (srd, out, on))
    ZS_PASS(SendTdSensitivity, (int out, double x), (out, x))
    ZS_PASS(SendSrdAmplitude, (int out, double x), (out, x))
    ZS_PASS(SendSrdPerform, (int out, bool fast), (out, fast))
    ZS_PASS(SendTdrPolarity, (bool srd, int out, bool neg), (srd, out, neg))
    ZS_PASS(SendTdrWidth, (bool srd, double x), (srd, x))
    ZS_PASS(SendSrdDelay, (double x), (x))
    ZS_PASS(SendTdrDeskew, (bool srd, double x), (srd, x))
    ZS_PASS(SendFinishSegments, (), ())
    ZS_PASS(SendGeneratorBitRateItems, (const std::string& items), (items))
    ZS_PASS(SendGeneratorBitRate, (int i), (i))
    ZS_PASS(SendGeneratorChannelCount, (int n), (n))
#undef ZS_PASS

private:
    std::shared_ptr<TInstrumentCommands> inner;
    std::set<std::string>& seen;
};

// A program state in demo mode: the acquisition settings registered, the simulated instrument on a clock
// the test moves, and a small acquisition of four channels set straight on the simulator.
class TDemo {
public:
    TDemo() {
        InstallSimulatedInstrument(state);
        FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(state);
        state.Env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
        RegisterAcqSettings(state);
        state.Instrument.Simulator.Instrument->Now = [this] { return clock; };
        TInstrumentRoad& road = state.Signal.Senders.Road;
        EXPECT_TRUE(road.Simulated) << "the simulated instrument is not on the road";
        if (road.Simulated) road.Simulated = std::make_unique<TSeenCommands>(std::move(road.Simulated), seen);
        TSimInstrument& h = Sim();
        h.SetAcqChannelMask(0x0F);
        h.SetTimeBaseMode(0, false);
        h.SetSamplePeriod(2e-9);
        h.SetRecordLength(200);
        h.SetPretriggerPoints(20);
        h.SetRandKExpand(1);
        h.SetSegmentCount(1);
        h.SetPeakDetectRatio(1);
        h.SetTriggerFreeRun(true);
        h.SetTriggerHfMode(0);
        h.SetHoldoffTime(0);
        h.SetHoldoffPatternLength(0);
    }
    // The simulator itself, to set up a record without the road.
    TSimInstrument& Sim() { return *state.Instrument.Simulator.Instrument; }
    // The road's commands, as the change procedures outside the senders send them.
    TInstrumentRoad& Road() { return InstrumentRoad(state); }

    TRecord Next() {
        TSimulatedInstrumentHooks& h = state.Signal.Sim;
        TRecord r;
        clock = 0;
        h.StartSimulatedAcquisition();
        r.Duration = state.Instrument.Simulator.Instrument->PartDuration();
        clock = 1e9;
        for (int n = 0; n < 2000000 && (h.SimWordsDue() || h.SimSegmentWordsDue()); ++n)
            r.Words.push_back(h.NextSimWord());
        return r;
    }

    TProgramState state;
    double clock = 0;
    std::set<std::string> seen;  // the commands the simulated side got
};

// The samples of one channel in a record of real-time parts.
std::vector<uint16_t> Samples(const TRecord& r, uint8_t mask, int ch) {
    TSimStreamReader reader;
    reader.Mask = mask;
    for (uint16_t w : r.Words) reader.Feed(w);
    std::vector<uint16_t> out;
    for (const TReadPart& p : reader.Parts) out.insert(out.end(), p.Codes[ch].begin(), p.Codes[ch].end());
    return out;
}

struct TRow {
    const char* Command;  // the road's command the change must send
    // Why the demo has nothing to take from this command; empty for one whose value it must show.
    const char* NoDemo;
    std::function<void(TDemo&)> Setup;   // on both the demo that keeps its value and the one that changes
    std::function<void(TDemo&)> Change;  // a value the setup does not hold, sent as a setting's change does
    std::function<void(const TRecord& before, const TRecord& after)> Check;  // more than "the record moved"
};

TEST(DemoSenders, EveryCommandsValueShowsInTheNextSimulatedRecord) {
    auto none = [](TDemo&) {};
    // Every channel on its own generator's output of that kind: the pattern output repeats the pattern's
    // length, and a trigger on the random-sequence output starts it where the pattern lock says.
    auto outputs = [](TDemo& d, int kind) {
        TGSS& gss = *d.state.Instrument.Simulator.Gss;
        gss.ReadChannel = [kind](int ch, TGssChannelParams& p) {
            p.Generator = ch;
            p.Output = kind;
        };
        for (int ch = 0; ch < kGssChannels; ++ch) gss.ChannelParameterChanged(ch);
    };
    auto pattern = [outputs](TDemo& d) { outputs(d, goPattern); };
    auto prbs = [outputs](TDemo& d) { outputs(d, goPrbs); };
    const std::vector<TRow> rows = {
        // Timebase and acquisition.
        {"SendRecordLength", "", none, [](TDemo& d) { SendRecordLength(d.state, 123, false); },
         [](const TRecord&, const TRecord& a) { EXPECT_EQ(Samples(a, 0x0F, 2).size(), 123u); }},
        {"SendAcqChannels", "", none, [](TDemo& d) { SendAcqChannels(d.state, 0x0C, false); },
         [](const TRecord& b, const TRecord& a) {
             // Channels 3 and 4 alone: half the samples.
             EXPECT_EQ(Samples(a, 0x0C, 2).size(), 200u);
             EXPECT_EQ(Samples(a, 0x0C, 3).size(), 200u);
             EXPECT_EQ(a.Words.size() + 400, b.Words.size());
         }},
        {"SendRandKExpand", "", [](TDemo& d) { d.Sim().SetTimeBaseMode(1, false); },
         [](TDemo& d) { SendRandKExpand(d.state, 4); }, nullptr},
        {"SendSegmentCount", "", [](TDemo& d) { d.Sim().SetTimeBaseMode(0, true); },
         [](TDemo& d) { SendSegmentCount(d.state, 3); }, nullptr},
        {"SendPeakDetectRatio", "", none, [](TDemo& d) { SendPeakDetectRatio(d.state, 8); }, nullptr},
        {"SendTbModeCommand", "", none, [](TDemo& d) { SendTbModeCommand(d.state, 1, false); }, nullptr},
        {"SendTimeByPoint", "", none, [](TDemo& d) { SendTimeByPoint(d.state, 5e-9); },
         [](const TRecord& b, const TRecord& a) { EXPECT_GT(a.Duration, b.Duration); }},
        {"SendPreTrigPoints", "", none, [](TDemo& d) { SendPreTrigPoints(d.state, 150); }, nullptr},
        {"SendFinishSegments", "",
         [](TDemo& d) {
             d.Sim().SetTimeBaseMode(0, true);
             d.Sim().SetSegmentCount(4);
         },
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendFinishSegments); }, nullptr},
        {"SendVcxoDither", "the simulated timebase has no VCXO to dither", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendVcxoDither, 2); }, nullptr},
        // Channels.
        {"SendChannelOffset", "", none, [](TDemo& d) { SendChannelOffset(d.state, 1, 0.25); },
         [](const TRecord& b, const TRecord& a) {
             // A quarter volt more offset reads 4000 codes lower, whatever the converter's rounding.
             const auto before = Samples(b, 0x0F, 1), after = Samples(a, 0x0F, 1);
             ASSERT_EQ(before.size(), after.size());
             int worst = 0;
             for (size_t i = 0; i < before.size(); ++i) worst = std::max(worst, std::abs(before[i] - after[i] - 4000));
             EXPECT_LE(worst, 8);
         }},
        {"SendChannelInvert", "", none, [](TDemo& d) { SendChannelInvert(d.state, 0, true); },
         [](const TRecord& b, const TRecord& a) {
             const auto before = Samples(b, 0x0F, 0), after = Samples(a, 0x0F, 0);
             ASSERT_EQ(before.size(), after.size());
             int worst = 0;
             for (size_t i = 0; i < before.size(); ++i) worst = std::max(worst, std::abs(before[i] + after[i] - 40960));
             EXPECT_LE(worst, 8);
         }},
        {"SendCalVoltage", "the calibrator voltage of a channel has no simulated counterpart", none,
         [](TDemo& d) { SendCalVoltage(d.state, 0, 0.5); }, nullptr},
        {"SendChannelBand", "the simulated channels have no band filter", none,
         [](TDemo& d) { SendChannelBand(d.state, 0, 2); }, nullptr},
        // Trigger.
        {"SendTrigMode", "", [](TDemo& d) { d.Sim().SetHoldoffTime(0.1); },
         [](TDemo& d) { SendTrigMode(d.state, true); },
         [](const TRecord& b, const TRecord& a) {
             // A free run gives up after 66 ms, a triggered one waits out the holdoff.
             EXPECT_LT(b.Duration, 0.07);
             EXPECT_GT(a.Duration, 0.1);
         }},
        {"SendTrigHfMode", "", none, [](TDemo& d) { SendTrigHfMode(d.state, 3); }, nullptr},
        {"SendTrigIntClkPeriod", "", [](TDemo& d) { d.Sim().SetTriggerHfMode(3); },
         [](TDemo& d) { SendTrigIntClkPeriod(d.state, 1e-3); }, nullptr},
        // The simulator reads the trigger channel, slope and level from their settings at each update, so
        // these rows change the setting, which sends.
        {"SendTrigLevel", "", none, [](TDemo& d) { d.state.Signal.Trigger.Ch[0].Level->ChangeValueFromProgram(0.2); },
         nullptr},
        {"SendTrigSlope", "", none, [](TDemo& d) { d.state.Signal.Trigger.Ch[0].Slope->ChangeValueFromProgram(1); },
         nullptr},
        {"SendTrigChannel", "", none, [](TDemo& d) { d.state.Signal.Trigger.Source->ChangeValueFromProgram(1); },
         nullptr},
        {"SendTrigHysteresis", "the simulated trigger has no hysteresis", none,
         [](TDemo& d) { SendTrigHysteresis(d.state, 0, 20); }, nullptr},
        // Holdoff and the pattern lock.
        {"SendHoldoffTime", "", none, [](TDemo& d) { SendHoldoffTime(d.state, 1e-3); },
         [](const TRecord& b, const TRecord& a) { EXPECT_NEAR(a.Duration - b.Duration, 1e-3, 1e-9); }},
        {"SendHoldoffPatternLength", "", none, [](TDemo& d) { SendHoldoffPatternLength(d.state, 127); }, nullptr},
        {"SendHoldoffMode", "the events mode comes with SendHoldoffEventsMode; a random holdoff has no counterpart",
         none, [](TDemo& d) { SendHoldoffMode(d.state, 1); }, nullptr},
        {"SendHoldoffEventsDelay", "the pattern bit comes with SendPatternBit", none,
         [](TDemo& d) { SendHoldoffEventsDelay(d.state, 9, true); }, nullptr},
        {"SendHoldoffRandomLimit", "a random holdoff has no simulated counterpart", none,
         [](TDemo& d) { SendHoldoffRandomLimit(d.state, true, 1e-3); }, nullptr},
        {"SendHoldoffAddDelay", "the pattern lock's added delay has no simulated counterpart", none,
         [](TDemo& d) { SendHoldoffAddDelay(d.state, true); }, nullptr},
        {"SendHoldoffSetCount", "a service command without a simulated counterpart", none,
         [](TDemo& d) { SendHoldoffSetCount(d.state, 2, 5); }, nullptr},
        {"SendHoldoffEventsMode", "",
         [pattern](TDemo& d) {
             pattern(d);
             d.Sim().SetPatternLength(7);
         },
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendHoldoffEventsMode, true); }, nullptr},
        {"SendEventsPatternLength", "",
         [pattern](TDemo& d) {
             pattern(d);
             d.Sim().SetHoldoffEventsMode(true);
         },
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendEventsPatternLength, 7); }, nullptr},
        {"SendPatternBit", "",
         [prbs](TDemo& d) {
             prbs(d);
             d.Sim().SetHoldoffEventsMode(true);
         },
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendPatternBit, 40); }, nullptr},
        {"SendPatternOn", "", prbs, [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendPatternOn); }, nullptr},
        // TDR stimulus generators: the demo's generators have settings of their own.
        {"SendTdrOutputEnable", "the demo has no stimulus generator", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendTdrOutputEnable, true, 0, true); }, nullptr},
        {"SendTdSensitivity", "the demo has no stimulus generator", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendTdSensitivity, 0, 0.5); }, nullptr},
        {"SendSrdAmplitude", "the demo has no stimulus generator", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendSrdAmplitude, 1, 0.5); }, nullptr},
        {"SendSrdPerform", "the demo has no stimulus generator", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendSrdPerform, 0, true); }, nullptr},
        {"SendTdrPolarity", "the demo has no stimulus generator", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendTdrPolarity, false, 1, true); }, nullptr},
        {"SendTdrWidth", "the demo has no stimulus generator", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendTdrWidth, true, 1e-9); }, nullptr},
        {"SendSrdDelay", "the demo has no stimulus generator", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendSrdDelay, 1e-9); }, nullptr},
        {"SendTdrDeskew", "the demo has no stimulus generator", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendTdrDeskew, false, 1e-12); }, nullptr},
        // The demo generators' own settings: these change the generators' settings page (a table of its
        // own in the generator settings' tests), not the record of a state without those settings.
        {"SendGeneratorBitRateItems", "the generators' settings page, not the record", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendGeneratorBitRateItems, std::string("2.5G")); },
         nullptr},
        {"SendGeneratorBitRate", "the generators' settings page, not the record", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendGeneratorBitRate, 1); }, nullptr},
        {"SendGeneratorChannelCount", "the generators' settings page, not the record", none,
         [](TDemo& d) { d.Road().Send(&TInstrumentCommands::SendGeneratorChannelCount, 2); }, nullptr},
    };

    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Command);
        TDemo before;
        row.Setup(before);
        const TRecord b = before.Next();
        // The same settings give the same record, so a record that moved shows the change.
        TDemo again;
        row.Setup(again);
        ASSERT_EQ(again.Next(), b);
        TDemo after;
        row.Setup(after);
        after.seen.clear();
        row.Change(after);
        EXPECT_TRUE(after.seen.count(row.Command)) << "the change did not reach the simulated instrument";
        const TRecord a = after.Next();
        if (*row.NoDemo)
            EXPECT_EQ(a, b) << "a command said to have no simulated counterpart moved the record";
        else
            EXPECT_NE(a, b) << "the simulated instrument's record does not show the command's value";
        if (row.Check) row.Check(b, a);
    }
}

}  // namespace
}  // namespace zs::test
