// Demo mode misses no setting: every sender of the settings' instrument commands has a row here, and a
// value it sends without an instrument shows in the simulated instrument's next record (its words, or
// the simulated time it takes). The senders are read from their header, so a new one without a row
// fails, and so does a row whose value the simulator never gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/LanguageTexts.h"
#include "framework/HandlerKinds.h"
#include "instrument/SimDemo.h"
#include "instrument/SimInstrument.h"
#include "instrument/SimStreamReader.h"
#include "program/ProgramState.h"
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
        TSimulatedInstrumentHooks& h = Sim();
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
    TSimulatedInstrumentHooks& Sim() { return state.Signal.Sim; }

    TRecord Next() {
        TSimulatedInstrumentHooks& h = Sim();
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

// Notes the simulator hooks a change calls.
template <class R, class... A>
void Note(std::function<R(A...)>& f, const std::string& name, std::set<std::string>* seen) {
    if (!f) return;
    f = [inner = f, name, seen](A... a) -> R {
        seen->insert(name);
        return inner(a...);
    };
}

std::set<std::string> DeclaredSenders() {
    std::ifstream in(std::string(ZS_TESTS_DIR) + "/../src/signal/SettingsCommands.h");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // "void Send<Name>(TSignalTier& ..."
    std::set<std::string> names;
    for (size_t at = s.find("void Send"); at != std::string::npos; at = s.find("void Send", at + 1)) {
        size_t end = at + 5;
        while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_')) ++end;
        if (s.compare(end, 13, "(TSignalTier&") == 0) names.insert(s.substr(at + 5, end - at - 5));
    }
    return names;
}

struct TRow {
    const char* Sender;
    // Why the demo has nothing to take from this sender; empty for a sender whose value it must show.
    const char* NoDemo;
    std::function<void(TDemo&)> Setup;   // on both the demo that keeps its value and the one that changes
    std::function<void(TDemo&)> Change;  // in demo mode, a value the setup does not hold
    std::function<void(const TRecord& before, const TRecord& after)> Check;  // more than "the record moved"
};

TEST(DemoSenders, EverySendersValueShowsInTheNextSimulatedRecord) {
    auto none = [](TDemo&) {};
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
        {"SendCalVoltage", "the calibrator voltage of a channel has no simulated counterpart", none, nullptr, nullptr},
        {"SendChannelBand", "the simulated channels have no band filter", none, nullptr, nullptr},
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
        {"SendTrigHysteresis", "the simulated trigger has no hysteresis", none, nullptr, nullptr},
        // Holdoff.
        {"SendHoldoffTime", "", none, [](TDemo& d) { SendHoldoffTime(d.state, 1e-3); },
         [](const TRecord& b, const TRecord& a) { EXPECT_NEAR(a.Duration - b.Duration, 1e-3, 1e-9); }},
        {"SendHoldoffPatternLength", "", none, [](TDemo& d) { SendHoldoffPatternLength(d.state, 127); }, nullptr},
        {"SendHoldoffMode",
         "the holdoff settings hand the events mode to the simulator themselves, and a random holdoff has no "
         "simulated counterpart",
         none, nullptr, nullptr},
        {"SendHoldoffEventsDelay", "the holdoff settings hand the pattern bit to the simulator themselves", none,
         nullptr, nullptr},
        {"SendHoldoffRandomLimit", "a random holdoff has no simulated counterpart", none, nullptr, nullptr},
        {"SendHoldoffAddDelay", "the pattern lock's added delay has no simulated counterpart", none, nullptr, nullptr},
        {"SendHoldoffSetCount", "a service command without a simulated counterpart", none, nullptr, nullptr},
    };

    const std::set<std::string> declared = DeclaredSenders();
    ASSERT_FALSE(declared.empty()) << "no sender found in signal/SettingsCommands.h";
    std::set<std::string> listed;
    std::set<std::string> seen;
    for (const TRow& row : rows) {
        listed.insert(row.Sender);
        EXPECT_TRUE(declared.count(row.Sender)) << row.Sender << " is not a sender (any more)";
        if (*row.NoDemo) continue;
        SCOPED_TRACE(row.Sender);
        TDemo before;
        row.Setup(before);
        const TRecord b = before.Next();
        // The same settings give the same record, so a record that moved shows the change.
        TDemo again;
        row.Setup(again);
        ASSERT_EQ(again.Next(), b);
        TDemo after;
        row.Setup(after);
        TSimulatedInstrumentHooks& h = after.Sim();
#define ZS_NOTE_HOOK(name, signature) Note(h.name, #name, &seen);
        ZS_SIMULATED_INSTRUMENT_HOOKS(ZS_NOTE_HOOK)
#undef ZS_NOTE_HOOK
        row.Change(after);
        const TRecord a = after.Next();
        EXPECT_NE(a, b) << "the simulated instrument's record does not show what " << row.Sender << " sent";
        if (row.Check) row.Check(b, a);
    }
    for (const std::string& s : declared) EXPECT_TRUE(listed.count(s)) << s << " has no row: does the demo see it?";
    // Every value the simulated instrument takes from the senders is handed over by one of them.
    const std::set<std::string> notFromSenders = {"AnswerSimulatedQuery",
                                                  "StartSimulatedAcquisition",
                                                  "SimWordsDue",
                                                  "SimSegmentWordsDue",
                                                  "NextSimWord",
                                                  "RequestFinishSegments",
                                                  "SimTriggerFreqMeterHz",
                                                  "SetGeneratorBitRateItems",
                                                  "SelectGeneratorBitRate",
                                                  "SetGeneratorChannelCount"};
#define ZS_EXPECT_HOOK(name, signature) \
    EXPECT_TRUE(notFromSenders.count(#name) || seen.count(#name)) << #name << " is handed over by no sender";
    ZS_SIMULATED_INSTRUMENT_HOOKS(ZS_EXPECT_HOOK)
#undef ZS_EXPECT_HOOK
}

}  // namespace
}  // namespace zs::test
