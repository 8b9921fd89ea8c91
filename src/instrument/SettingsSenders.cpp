/*
 * Sends single commands to the instrument, asks it for readings and self-test results, and starts
 * acquisition. The numeric queries share a pattern: without an answer they give a fallback, and an
 * answer that can't be used goes through RefuseAnswer, which marks the link as failed. Temperature
 * and probe exchanges can also be stepped, so a caller can carry on while an answer is awaited.
 * StartAcquisition may put a start off by setting StartPending and still return true.
 * InstallSettingsSenders binds some of these functions to hooks, through which other code reaches
 * them.
 */
#include "instrument/SettingsSenders.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/NumericProcs.h"
#include "common/TextUtil.h"
#include "core/InstrumentIdentity.h"
#include "framework/EditApplHandler.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentTier.h"
#include "instrument/TextProtocol.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

TInstrumentCommandsState& Cmd(TInstrumentTier& st) { return st.Instrument.Acq.Commands; }
TOldValueOfPriborParameters& Old(TInstrumentTier& st) { return st.Signal.Senders.OldSent; }
TSimulatedInstrumentHooks& SenderSim(TInstrumentTier& st) { return st.Signal.Sim; }
bool Connected(const TInstrumentTier& st) { return IsInstrumentConnected(st); }

// An answer the program cannot use: the link counts as failed, and the reason is kept for the report.
void RefuseAnswer(TInstrumentTier& st, const std::string& query, const std::string& answer, const std::string& why) {
    Cmd(st).LastAnswerError = "The instrument answered \"" + answer + "\" to \"" + query + "\": " + why;
    SetCommError(st);
}

// One generator per thread, seeded on its first use, so callers on different threads share no
// state and need no lock.
std::mt19937& Rng() {
    static thread_local std::mt19937 r{std::random_device{}()};
    return r;
}

// A hook that calls F with the program state in front of the hook's arguments.
template <auto F>
auto OnState(TInstrumentTier* s) {
    // Only the pointer is captured: the state must stay at its address for as long as the hook can
    // be called.
    return [s](auto... args) { return F(*s, args...); };
}

}  // namespace

void SendFrameIpDisable(TInstrumentTier& st, bool on) { SendOnOff(st, "TB:Frame:IpDis", on); }

// The argument is n + 1 while on, which keeps 0 free to mean off: n = 2 sends 3, and n = 0 sends
// 1.
void SendTbPhasing(TInstrumentTier& st, bool on, int n) {
    // layers: not a setting, but the instrument command the calibration's setting of that name sends
    SendCommandInt(st, "Flash:TB:Phasing", on ? n + 1 : 0, false);
}

// --- Calibrator output, probe, service ---------------------------------------------------------------
void SendCalibratorWaveform(TInstrumentTier& st, const std::string& waveform) {
    SendCommand(st, "InOut:Wfm " + waveform, false);
}

// Each level is compared with its own remembered value, so a change of high alone sends
// InOut:Level and leaves InOut:Lvl2 unsent.
void SendCalibratorLevels(TInstrumentTier& st, double high, double low) {
    if (TOldValueOfPriborParameters::IsNewValue(Old(st).FHiL, high)) SendDouble(st, "InOut:Level", false, high);
    if (TOldValueOfPriborParameters::IsNewValue(Old(st).FLoL, low)) SendDouble(st, "InOut:Lvl2", false, low);
}

void SendCalibratorPeriod(TInstrumentTier& st, double x) { SendDouble(st, "InOut:Period", false, x); }
void SendProbeInterruptEnable(TInstrumentTier& st, bool on) { SendOnOff(st, "Probe:IntrptEnbl", on); }
void SendAdcCommand(TInstrumentTier& st, bool flag) { SendCommandInt(st, "Test:ComndADC", flag ? 10 : 11, false); }
void SendRunDebug(TInstrumentTier& st, bool on) { SendOnOff(st, "Test:Other:RunDebug", on); }

// --- Queries -----------------------------------------------------------------------------------------
std::optional<int> QueryTrigComparatorValue(TInstrumentTier& st) {
    static const char* const q = "Trig:Hf:ComparValue?";
    const auto a = TryQueryLine(st, q, false);
    // No answer has two meanings. With an instrument connected the exchange failed and the caller
    // gets no value; without one, 0 stands in as a usable value.
    if (!a) return Connected(st) ? std::nullopt : std::optional<int>(0);
    int32_t v = 0;
    if (!ParseAnswerInt(*a, v)) {
        RefuseAnswer(st, q, *a, "not a number");
        return std::nullopt;
    }
    // The text was a number but may still be out of range: "256" is refused just like "abc", and
    // both mark the link as failed.
    if (v < 0 || v > 255) {
        RefuseAnswer(st, q, *a, "a comparator value is 0 to 255");
        return std::nullopt;
    }
    return v;
}

void SendTrigCheckComparator(TInstrumentTier& st, bool on) {
    // Without an instrument the command is dropped here and does not reach the sender.
    if (Connected(st)) SendOnOff(st, "Trig:Hf:Chkcomparat", on);
}

namespace {

const char* const kTemperatureQuery = "Info:GetTemp?";

double SmoothTemperature(TInstrumentTier& st, double reading, bool reset) {
    TInstrumentCommandsState& c = Cmd(st);
    // A stored value below -100 counts as no reading yet. The first reading is then taken whole,
    // as on a reset; later ones move the value by an eighth of the difference. With 40 stored, a
    // reading of 48 gives (7 * 40 + 48) / 8 = 41.
    if (reset || c.Temperature < -100)
        c.Temperature = reading;
    else
        c.Temperature = (7 * c.Temperature + reading) / 8;
    return c.Temperature;
}

// The instrument's answer (none: the exchange failed) taken into the smoothed temperature.
double AdoptTemperatureAnswer(TInstrumentTier& st, const std::optional<std::string>& a, bool reset) {
    TInstrumentCommandsState& c = Cmd(st);
    // A failed exchange leaves the smoothed value as it was, even when a reset was asked for.
    if (!a) return c.Temperature;
    double reading = 0;
    if (!ParseAnswerReal(*a, reading)) {
        // A reading of 0 would pull the smoothed value far off; the last value stands.
        RefuseAnswer(st, kTemperatureQuery, *a, "not a temperature");
        return c.Temperature;
    }
    return SmoothTemperature(st, reading, reset);
}

// Without a link to ask: the hardware test's fixed value, or a simulated reading.
double TemperatureWithoutAsking(TInstrumentTier& st, bool reset) {
    // The simulated reading is 20 to 39.75 in steps of 0.25. Either value still goes through the
    // smoothing, so 55.55 shows at once only on a reset or when nothing is stored yet.
    const double reading =
        Cmd(st).HardwareTestRunning ? 55.55 : 20 + std::uniform_int_distribution<int>(0, 79)(Rng()) / 4.0;
    return SmoothTemperature(st, reading, reset);
}

}  // namespace

// While the hardware test runs the instrument is not asked, even when it is connected.
double ReadInstrumentTemperature(TInstrumentTier& st, bool reset, bool keep) {
    if (Cmd(st).HardwareTestRunning || !Connected(st)) return TemperatureWithoutAsking(st, reset);
    return AdoptTemperatureAnswer(st, TryQueryLine(st, kTemperatureQuery, keep), reset);
}

// The stepped form of ReadInstrumentTemperature. False means the answer is still awaited:
// temperature is untouched, and the caller must come back with the same x. True means it is set,
// if only to the last smoothed value after a failed exchange.
bool StepInstrumentTemperature(TInstrumentTier& st, TLinkExchange& x, bool reset, double& temperature) {
    if (Cmd(st).HardwareTestRunning || !Connected(st)) {
        // The link may have gone, or the hardware test begun, since an earlier step started the
        // query; the exchange is given up because nobody will read its answer.
        x.Release();
        temperature = TemperatureWithoutAsking(st, reset);
        return true;
    }
    std::optional<std::string> a;
    if (!StepQueryLine(st, x, kTemperatureQuery, false, a)) return false;
    temperature = AdoptTemperatureAnswer(st, a, reset);
    return true;
}

std::string ReadDebugInfo(TInstrumentTier& st, int n) {
    // The instrument numbers these texts from 11, so 0..3 become 11..14: n = 2 asks for 13. A
    // failed query gives an empty string.
    ZS_ASSERT(n >= 0 && n <= 3, "ReadDebugInfo: n must be 0..3, not " + std::to_string(n));
    return TryQueryLine(st, "TEST:OTHER:DEBUGINF? " + std::to_string(11 + n), false).value_or("");
}

// Gives 1 for a good result and -256 for anything else, including a failed or unreadable answer.
// Without an instrument the result is 1, so work that waits for the PLL is not held up in
// simulation.
int TestPllInitial(TInstrumentTier& st) {
    if (!Connected(st)) return 1;
    // The second form is asked only when the first answer was readable but had its lowest bit
    // clear. A failed exchange ends the test at once.
    for (const char* q : {"Test:PLL:Initial?", "Test:PLL:Initial? 1"}) {
        const auto a = TryQueryLine(st, q, false);
        if (!a) return -256;
        bool ok = false;
        const uint32_t v = HexTextToInt(TrimBlanks(*a), ok);
        if (!ok) {
            RefuseAnswer(st, q, *a, "not a hexadecimal number");
            return -256;
        }
        // Only bit 0 decides: "3" passes, while "2" moves on to the next query.
        if (v & 1u) return 1;
    }
    return -256;
}

// Builds the list of parts for the model's boards. One- and two-channel models have tables of
// their own; the others share the table high, which is used unchanged for the 25 GHz models and
// patched for the rest. RunHardwareSelfTest uses the same list to name the parts that stay silent.
TDACsInfoForTest GetSelfTestDacList(uint8_t model) {
    struct TRow {
        // The number sent to the instrument in Test:RgDAC:Response?. It is not always the position
        // in the table: high goes from 22 straight to 25.
        int Index;
        const char* Name;
        const char* Ref;
        bool Expander;
    };
    static const TRow one[] = {{1, "HPD_Dly", "D37.1", false},
                               {2, "Ch1 Calibrator", "D37.2", false},
                               {3, "Ch1 Offset", "D37.4", false},
                               {4, "Ch1 Trigger Level", "D37.5", false},
                               {5, "Interp. Offset", "D32.1", false},
                               {6, "Interp. Zero", "D32.2", false},
                               {7, "VCXO Tune", "D32.4", false},
                               {8, "Ext Trigger Level", "D32.5", false},
                               {9, "Ch1 Trig Hyst", "D35.02-03-04", false},
                               {10, "Ext Trig Hyst", "D35.14-15-16", false},
                               {11, "RG PCA9555A /0x", "D63: 1 .. 8", true},
                               {12, "RG PCA9555A /1x", "D63: 10 .. 17", true}};
    static const TRow two[] = {{1, "N/C Ch1", "D92.1", false},
                               {2, "Ch1 Calibrator", "D92.2", false},
                               {3, "Ch1 Offset", "D92.4", false},
                               {4, "Ch1 Trigger Level", "D92.5", false},
                               {5, "N/C Ch2", "D102.1", false},
                               {6, "Ch2 Calibrator", "D102.2", false},
                               {7, "Ch2 Offset", "D102.4", false},
                               {8, "Ch2 Trigger Level", "D102.5", false},
                               {9, "N/C Ext Trig", "D107.1", false},
                               {10, "N/C Ext Trig", "D107.2", false},
                               {11, "N/C Ext Trig", "D107.4", false},
                               {12, "Ext Trigger Level", "D107.5", false},
                               {13, "Interp. Offset", "D84.1", false},
                               {14, "Interp. Zero", "D84.2", false},
                               {15, "NC Interp", "D84.4", false},
                               {16, "VCXO Tune", "D84.5", false},
                               {17, "Trig Hyst Not Use", "D91.02-03-04", false},
                               {18, "Ch1 Trig Hyst", "D91.14-15-16", false},
                               {19, "Ch2 Trig Hyst", "D105.02-03-04", false},
                               {20, "Ch4 Trig Hyst", "D105.14-15-16", false},
                               {21, "RG PCA9555A /0x", "D193: 1 .. 8", true},
                               {22, "RG PCA9555A /1x", "D193: 10 .. 17", true},
                               {23, "RG PCA9554A", "D194: 2..5, 7..10", true}};
    // Numbers 23 and 24 are left out here, since the 25 GHz models go without them; the other
    // models get these two rows inserted below.
    static const TRow high[] = {{1, "N/C Ch1", "D94.1", false},
                                {2, "Ch1 Calibrator", "D94.2", false},
                                {3, "Ch1 Offset", "D94.4", false},
                                {4, "N/C Ch1", "D94.5", false},
                                {5, "N/C Ch2", "D101.1", false},
                                {6, "Ch2 Calibrator", "D101.2", false},
                                {7, "Ch2 Offset", "D101.4", false},
                                {8, "N/C Ch2", "D101.5", false},
                                {9, "Chs12 Clk Control", "D104.1", false},
                                {10, "Ch3 Calibrator", "D104.2", false},
                                {11, "Ch3 Offset", "D104.4", false},
                                {12, "Ch3 Trigger Level", "D104.5", false},
                                {13, "N/C Ch4", "D111.1", false},
                                {14, "Ch4 Calibrator", "D111.2", false},
                                {15, "Ch4 Offset", "D111.4", false},
                                {16, "Ch4 Trigger Level", "D111.5", false},
                                {17, "Interp. Offset", "D91.1", false},
                                {18, "Interp. Zero", "D91.2", false},
                                {19, "NC", "D91.4", false},
                                {20, "NC", "D91.5", false},
                                {21, "VCXO Tune", "D80.1", false},
                                {22, "VCXO Future", "D80.2", false},
                                {25, "Ch3 Trig Hyst", "D108.02-03-04", false},
                                {26, "Ch4 Trig Hyst", "D108.14-15-16", false},
                                {27, "RG PCA9555A /0x", "D145: 1 .. 8", true},
                                {28, "RG PCA9555A /1x", "D145: 10 .. 17", true},
                                {29, "RG PCA9554A", "D146: 2..5, 7..10", true}};
    auto row = [](const TRow& r) {
        std::string caption = r.Name;
        // Names are padded to 22 characters so that the references line up: "Ch1 Trigger Level"
        // has 17 and gets 5 blanks. A longer name would be kept whole, as resize never goes below
        // its own size.
        caption.resize(std::max<size_t>(caption.size(), 22), ' ');
        // Expander rows start at 0.0 and the others at 2.5.
        return TDACsInfo{r.Index, caption + r.Ref, r.Expander ? 0.0 : 2.5, false, false};
    };
    auto make = [&row](const auto& rows) {
        TDACsInfoForTest l;
        for (const TRow& r : rows) l.push_back(row(r));
        return l;
    };
    if (IsOneChannelModel(model)) return make(one);
    if (IsTwoChannelModel(model)) return make(two);
    TDACsInfoForTest l = make(high);
    if (Is25GHzModel(model)) return l;
    // The other models: the same boards, with their trigger levels, the calibrator output levels and
    // the trigger hysteresis of Ch1 and Ch2 in place of the unused rows.
    static const TRow changed[] = {{4, "Ch1 Trigger Level", "D94.5", false},
                                   {8, "Ch2 Trigger Level", "D101.5", false},
                                   {9, "N/C Ch3", "D104.1", false},
                                   {19, "Cal. Out - Low Lvl", "D91.4", false},
                                   {20, "Cal. Out - High Lvl", "D91.5", false}};
    // Index - 1 is the position only because rows 1 to 22 have no gap: row 20 is at position 19. A
    // changed row above 22 would need another way to find its place.
    for (const TRow& r : changed) l[static_cast<size_t>(r.Index - 1)] = row(r);
    // Skips the 22 consecutive rows and points at the row numbered 25. After the insertion the
    // numbers run from 1 to 29 without a gap.
    const auto at25 = l.begin() + 22;
    l.insert(at25,
             {row({23, "Ch1 Trig Hyst", "D98.02-03-04", false}), row({24, "Ch2 Trig Hyst", "D98.14-15-16", false})});
    return l;
}

// Asks for the EPROM first and then for a selection of parts, collecting those that don't respond.
// A message appears only when something is missing. The empty result covers both a full response
// and an exchange that failed on the way, in which case findings so far are dropped.
std::string RunHardwareSelfTest(TInstrumentTier& st) {
    const uint8_t model = st.Core.Identity.ModelCode;
    const TDACsInfoForTest list = GetSelfTestDacList(model);
    std::string report = "Next equipment:\r\r\n";
    bool missing = false;
    const auto i2c = TryQueryLine(st, "Test:I2C:Response?", false);
    if (!i2c) return {};
    // The third character must be '1'. The length is tested first, so a shorter answer counts as a
    // missing EPROM and is not read past its end.
    if (i2c->size() < 3 || (*i2c)[2] != '1') {
        report += "  - Main EPROM; \r\n";
        missing = true;
    }
    // One row is asked per part, the first with its D number: for a one-channel model, row 1
    // speaks for all four D37 rows. If the tables are renumbered, these lists must follow.
    std::vector<int> ask;
    if (IsOneChannelModel(model))
        ask = {1, 5, 9, 11};
    else if (IsTwoChannelModel(model))
        ask = {1, 5, 9, 13, 17, 19, 21, 23};
    else if (Is5or16GHzModel(model)) {
        ask = {1, 5, 17, 21, 23, 27, 29};
        // Rows 9, 13 and 25 belong to D104, D111 and D108, which serve Ch3 and Ch4, so they are
        // asked only where four channels exist.
        if (st.Core.Identity.ModelTables.HasFourChannels()) ask.insert(ask.end(), {9, 13, 25});
    } else if (Is25GHzModel(model))
        ask = {1, 5, 9, 13, 17, 21, 25, 27, 29};
    // Going through list rather than ask keeps the report in table order, wherever a number stands
    // in ask.
    for (const TDACsInfo& row : list) {
        if (std::find(ask.begin(), ask.end(), row.ARM_Index) == ask.end()) continue;
        const auto a = TryQueryLine(st, "Test:RgDAC:Response? " + std::to_string(row.ARM_Index), false);
        if (!a) return {};
        // The comparison ignores case, so "yes" counts as a response too.
        if (UpperAscii(*a) != "YES") {
            report += row.Caption + "\r\n";
            missing = true;
        }
    }
    if (!missing) return {};
    report += "\r\r\n        not responded";
    st.Env().DialogService().ShowMessage(report);
    return report;
}

void SendProbeCommand(TInstrumentTier& st, const std::string& text) {
    SendCommand(st, "Probe:Sendcommand " + text, true);
}

// The blocking form of TProbeExchange: steps it until it is done and writes answer only then.
void ProbeCommandWithAnswer(TInstrumentTier& st, const std::string& text, int n, bool wait, std::string& answer,
                            int delayMs) {
    TProbeExchange x;
    x.Start(text, n, wait, delayMs);
    while (!x.Step(st)) {
        // Step gives false either for an answer still on its way or for a delay still running.
        // Each has its own wait here, which keeps the loop from spinning.
        if (AnswerAwaitedOverLink(st))
            AwaitExchangeOverLink(st);
        else
            std::this_thread::sleep_until(x.Due());
    }
    answer = x.Answer();
}

// Only prepares the exchange; nothing is sent before the first Step. An exchange still under way
// is dropped first, and the delay is held to 0..500 ms, so 800 becomes 500.
void TProbeExchange::Start(const std::string& text, int n, bool wait, int delayMs) {
    Reset();
    FText = text;
    FDelayMs = std::clamp(delayMs, 0, 500);
    FWait = wait;
    // Builds the answer that means "not ready" for n bytes: n = 3 gives "FF FF FF". Step compares
    // the whole line with it, so a real answer that merely contains FF is accepted.
    if (wait)
        for (int i = 0; i < n; ++i) FEmpty += i ? " FF" : "FF";
    char hex[16];
    // The count goes out in hexadecimal without a prefix: 16 is sent as 10.
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(n));
    FQuery = std::string("Probe:GetAnswer? ") + hex;
    FPhase = TPhase::Command;
}

void TProbeExchange::Reset() {
    // The link exchange is released before the members are overwritten, while FX still knows what
    // it holds.
    FX.Release();
    *this = TProbeExchange{};
}

// Runs through command, delay and answer, going straight on to the next phase while nothing has to
// be waited for. False means call again later; true means Answer can be read. Further calls after
// the end give true and send nothing.
bool TProbeExchange::Step(TInstrumentTier& st) {
    for (;;) {
        switch (FPhase) {
            case TPhase::Idle:
            case TPhase::Done: return true;
            case TPhase::Command:
                SendProbeCommand(st, FText);
                // The delay counts from the moment the command has been handed over, not from
                // Start, and begins anew on each repeat.
                FDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(FDelayMs);
                FPhase = TPhase::Delay;
                break;
            case TPhase::Delay:
                if (std::chrono::steady_clock::now() < FDue) return false;
                FPhase = TPhase::Answer;
                break;
            case TPhase::Answer: {
                // The answer as it came (an error word when the exchange failed, which the link has told
                // the communication-error flag of); nothing without an instrument.
                if (!Connected(st)) {
                    FAnswer.clear();
                } else if (!st.Core.Link.BeginExchange) {
                    // A link without stepped exchanges is asked in one go, and this step blocks
                    // until the line is read.
                    SendCommand(st, FQuery, true);
                    FAnswer = ReadAnswerLine(st, false);
                } else {
                    // The query is started once; later steps find the exchange no longer idle and
                    // only poll it. When it can't be started yet, the phase stays and the next
                    // step tries again.
                    if (FX.State() == TExchangeState::Idle && !FX.Start(st, FQuery, true)) return false;
                    if (FX.Poll() == TExchangeState::Waiting) return false;
                    // The line is taken before Release gives the exchange back, which also leaves
                    // it idle for a possible repeat.
                    FAnswer = FX.Line();
                    FX.Release();
                }
                FDue = {};
                // Asked again while the module answers only "FF" (it has not taken the command yet).
                const int passes = std::max(1, Cmd(st).ProbeAnswerPassLimit);
                // The counter stands last, so it moves only when all else calls for a repeat. From
                // 0 and with a limit of 3 the command goes out at most three times, and the last
                // "FF" answer is then kept. A communication error ends the repeats.
                if (FWait && FAnswer == FEmpty && !IsCommError(st) && ++FPass < passes) {
                    FPhase = TPhase::Command;
                    break;
                }
                FPhase = TPhase::Done;
                return true;
            }
        }
    }
}

// True means that the stream runs or that the start is put off with StartPending set; callers that
// need to know must look at AcqStreamingFlag. False is given only for a communication error.
bool StartAcquisition(TInstrumentTier& st, uint8_t channelSet) {
    TInstrumentState& in = st.Instrument;
    TAcquisitionState& a = in.Acq;
    if (in.AcqStreamingFlag) return true;
    if (in.BreakDrainFlag) {
        // Asked from inside a break's drain (its wait keeps the window alive): a stream started now would
        // run before the line that broke the last one, and swallow that line's answer. It starts once the
        // break is over.
        a.StartPending = true;
        return true;
    }
    if (StreamStartsHeld(st.Core.Link)) {
        // Work that asks one query after another goes on: the stream starts once it has ended.
        a.StartPending = true;
        return true;
    }
    const bool checked = CheckAndCorrectFreqForPatternLockMode(st);
    // The channel set is sent only when the frequency check passed; a check that did not pass
    // leads to a put-off start below.
    if (checked) SendAcqChannels(st, channelSet, true);
    if (AnswerAwaitedOverLink(st)) ServiceLinkExchange(st, 0);
    if (!checked || AnswerAwaitedOverLink(st)) {
        // The instrument is still to answer the pattern lock's frequency or the channel set: "Run:GO" goes
        // once it has, when the start is made again at a later step (its stream would follow that answer).
        a.StartPending = true;
        return true;
    }
    // Cleared only here, past all the reasons to wait, so a start put off several times stays
    // pending until it is really made.
    a.StartPending = false;
    const auto now = std::chrono::steady_clock::now();
    in.LastLanDataTime = now;
    in.LastUsbDataTime = now;
    // The ring is emptied before the start command. Done afterwards, it could throw away the first
    // data of the new stream.
    in.ByteRing.ClearBuffer();
    // A start time already stamped is kept, so a further start does not move it.
    if (!a.AcqStartTimeStamped) {
        a.AcqStartTime = std::chrono::system_clock::now();
        a.AcqStartTimeStamped = true;
    }
    if (a.LinkIsDataSource) {
        if (!SendCommand(st, "Run:GO", true)) SetCommError(st);
    } else {
        CallHook(SenderSim(st).StartSimulatedAcquisition);
    }
    // The caller shows the communication-error hint when the start failed.
    if (IsCommError(st)) return false;
    in.AcqStreamingFlag = true;
    return true;
}

// Both ends are included, which makes 30 possible values.
int RandomCode85to114(TInstrumentTier&) { return std::uniform_int_distribution<int>(85, 114)(Rng()); }

// ---------------------------------------------------------------------------------------------------
void InstallSettingsSenders(TInstrumentTier& st) {
    TInstrumentTier* p = &st;
    // What the link asks when the instrument must get its state again.
    TInstrumentHooks& ih = st.Instrument.Hooks;
    ih.ClearOldSentValues = OnState<ClearOldSentValues>(p);
    // The offset is read when the hook is called, so the instrument gets the value of that moment,
    // not the one at installation.
    ih.SendChannelOffset = [p](int ch) { SendChannelOffset(*p, ch, GetChannelOffset(*p, ch)); };
    ih.GetHoldoffPeriod = [p] {
        const TDoubleEditApplHandler* h = p->Signal.Holdoff.HoldoffTime;
        return ValueOr(h, 0.0);
    };
    ih.SetHoldoffTime = OnState<SetHoldoffTime>(p);
    // TimeBaser is tested on each call, so the hooks can be installed before it exists. Until then
    // the scale reads 0.0 and setting it does nothing.
    ih.GetTimePerDiv = [p] { return p->Signal.TimeBase.TimeBaser ? GetTimeScaleValue(*p) : 0.0; };
    ih.SetTimePerDiv = [p](double t) {
        if (p->Signal.TimeBase.TimeBaser) SetTimeScale(*p, t);
    };

    TCoreHooks& ch = st.Core.Hooks;
    // TestPllInitial gives 1 without an instrument too, so this hook then reports the PLL as
    // locked.
    ch.IsPllLocked = [p] { return TestPllInitial(*p) == 1; };
    ch.RunHardwareSelfTest = OnState<RunHardwareSelfTest>(p);
    ch.ReadChannelsAdcInfo = OnState<ApplyAdcInfoToChannelHandlers>(p);
    // The reset makes this reading replace the smoothed value instead of being averaged into it.
    // The result is dropped here, as it stays in the command state.
    st.Instrument.Selection.ReadInstrumentTemperature = [p] { ReadInstrumentTemperature(*p, true, false); };
}

}  // namespace zs
