/*
 * Turns the command lines the program sends into short call records that tests compare, and plays
 * the instrument that answers its queries. Install hangs Take on the link's SendCommand and a
 * queue reader on its ReadAnswer. Take translates each line with CallOfLine, runs the hook a test
 * set for it, and queues one answer if the line holds a question mark. Answers leave in the order
 * they were queued, so a query has to be sent before its answer is read, and one left unread goes
 * to the next reader.
 */
#include "AcqSettingsFixture.h"

#include "common/DotFormat.h"
#include "core/InstrumentIdentity.h"
#include "core/TextCommands.h"
#include "framework/SettingsAccess.h"
#include "signal/SettingsCommands.h"

namespace zs::test {

namespace {
// Twelve digits: the atom rounding of a setting stays out of the way.
std::string N(double v) { return FormatDot("%.12g", v); }
// Text that does not parse as a number comes back with a leading "?", so a malformed argument
// shows up in the record instead of passing as a value.
std::string N(const std::string& commandReal) {
    double v = 0;
    return ParseAnswerReal(commandReal, v) ? N(v) : "?" + commandReal;
}
std::string Ch(const std::string& oneBased) { return std::to_string(std::stoi(oneBased) - 1); }
// The result is the word's position in the list, so the order of the words at each call sets the
// recorded number: "CDR" among the trigger modes gives "2". The match is exact, case included, and
// an unlisted word comes back as "?word".
std::string IndexOf(const std::string& word, std::initializer_list<const char*> words) {
    int i = 0;
    for (const char* w : words) {
        if (word == w) return std::to_string(i);
        ++i;
    }
    return "?" + word;
}
// Only the exact spelling "On" gives "on"; "ON" or "1" would be recorded as "off".
std::string Lower(const std::string& onOff) { return onOff == "On" ? "on" : "off"; }

// "<prefix>Ch<n>:<kind>": the channel 0..3 and the kind.
bool ChannelPath(const std::string& head, const std::string& prefix, std::string& ch, std::string& kind) {
    // For "Ch2:Scale" with an empty prefix the digit is at 2, the colon at 3 and the kind starts
    // at 4, giving "1" and "Scale". The length check demands a digit, a colon and at least one
    // more character, and it must precede the colon test to keep that index in range. On false,
    // both outputs keep their old contents.
    const std::string p = prefix + "Ch";
    if (head.rfind(p, 0) != 0 || head.size() < p.size() + 3 || head[p.size() + 1] != ':') return false;
    ch = Ch(head.substr(p.size(), 1));
    kind = head.substr(p.size() + 2);
    return true;
}

// A command line as the sender call that makes it; empty for a line of no sender the log knows.
std::string CallOfLine(const std::string& line, bool recalcRequested) {
    const size_t blank = line.find(' ');
    const std::string head = line.substr(0, blank);
    const std::string arg = blank == std::string::npos ? "" : line.substr(blank + 1);
    std::string ch, kind;
    if (head == "Trig:Holdoff:Mode") return "SendHoldoffMode " + IndexOf(arg, {"Time", "Random", "Events"});
    if (head == "Trig:HoldOff:Time" || head == "Trig:HoldOff") return "SendHoldoffTime " + N(arg);
    if (head == "Trig:HoldOff:RandTMax") return "SendHoldoffRandomLimit max " + N(arg);
    if (head == "Trig:HoldOff:RandTMin") return "SendHoldoffRandomLimit min " + N(arg);
    if (head == "Trig:Holdoff:Events:PatLength") return "SendHoldoffPatternLength " + arg;
    // The event delay restarts the signals first unless it is told not to.
    if (head == "Trig:Holdoff:Events:Delay")
        return "SendHoldoffEventsDelay " + arg + (recalcRequested ? "" : " norecalc");
    if (head == "Trig:Holdoff:Events:AddDelay") return "SendHoldoffAddDelay " + Lower(arg);
    // The value packs two numbers, the first in the bits above the low 16: 131075 is recorded as
    // "2 3". As the head holds a question mark, Take also queues an answer for this line.
    if (head == "Trig:Holdoff:Events:Setcount?") {
        const long v = std::stol(arg);
        return "SendHoldoffSetCount " + std::to_string(v / 65536) + " " + std::to_string(v % 65536);
    }
    if (head == "Trig:HF:Channel") return "SendTrigChannel " + Ch(arg.substr(2));
    if (head == "Trig:HF:IntClkPeriod") return "SendTrigIntClkPeriod " + N(arg);
    if (head == "Trig:HF:Mode")
        return "SendTrigHfMode " + IndexOf(arg, {"Edge", "Divider", "CDR", "IntClk", "ExtPrescal"});
    // A kind not listed here falls through to the later tests and ends as an empty record.
    if (ChannelPath(head, "Trig:HF:", ch, kind)) {
        if (kind == "Slope") return "SendTrigSlope " + ch + " " + IndexOf(arg, {"Pos", "Neg", "BiSlope"});
        if (kind == "Level") return "SendTrigLevel " + ch + " " + N(arg);
        if (kind == "Hyst") return "SendTrigHysteresis " + ch + " " + N(arg);
    }
    if (head == "Trig:Mode") return "SendTrigMode " + arg;
    if (head == "Acq:RecordLen") return "SendRecordLength " + arg;
    if (head == "Acq:PeakDetKrat") return "SendPeakDetectRatio " + arg;
    // Segmented shares number 0 with RealTime, and the added "seg" tells the two apart.
    if (head == "TB:MODE")
        return "SendTbModeCommand " +
               (arg == "Segmented" ? std::string("0 seg") : IndexOf(arg, {"RealTime", "Random", "Roll"}));
    if (head == "TB:TIMEBYPOINT") return "SendTimeByPoint " + N(arg);
    if (head == "TB:PRETRIGPNT") return "SendPreTrigPoints " + arg;
    // Each digit 1 to 4 sets its bit and other characters are skipped, so an argument holding 1
    // and 3 gives 1 + 4 = 5 whatever separates them.
    if (head == "Acq:Channels?") {
        int set = 0;
        for (char c : arg)
            if (c >= '1' && c <= '4') set |= 1 << (c - '1');
        return "SendAcqChannels " + std::to_string(set);
    }
    if (ChannelPath(head, "", ch, kind)) {
        if (kind == "CalVoltage") return "SendCalVoltage " + ch + " " + N(arg);
        if (kind == "Offset") return "SendChannelOffset " + ch + " " + N(arg);
        if (kind == "Band") return "SendChannelBand " + ch + " " + IndexOf(arg, {"Full", "Middle", "Narrow"});
        if (kind == "Invert") return "SendChannelInvert " + ch + " " + Lower(arg);
    }
    return {};
}
}  // namespace

// The hooks keep the log and the state by address, so both must stay in place for as long as the
// link can call them.
void SenderLog::Install(TProgramState& st) {
    TProgramState* p = &st;
    // A connected instrument of a software version that takes every command.
    TSHW_Ver& sw = st.Core.Identity.InstrumentIdentity.FW_Ver;
    sw.Name = "ARM5300-Version 4.2.2.6 (2021-03-15)";
    ParseVersionRecord(sw);
    st.Core.Link.CurrentInterface.Define("LAN");
    st.Core.Link.SendCommand = [this, p](const std::string& text, bool) {
        Take(*p, text);
        return true;
    };
    st.Core.Link.ReadAnswer = [this](bool) {
        std::string a = "Timeout";
        // With nothing queued the reader gets "Timeout", which is how a read without a preceding
        // query shows itself.
        if (!pending.empty()) {
            a = pending.front();
            pending.pop_front();
        }
        return MarkAnswer(a + "\r\n");
    };
    // It answers at once: the queries the loop would carry are asked and answered where they are made.
    st.Core.Link.BeginExchange = nullptr;
    st.Core.Link.PollExchange = nullptr;
    st.Core.Link.EndExchange = nullptr;
    st.Core.Link.AnswerAwaited = nullptr;
    // The hook restarts nothing; it raises a flag that the next command line uses up.
    st.Core.Hooks.RecalcScaleChangedSignals = [this] { recalcRequested = true; };
    // As after a connection: every value goes out again.
    ClearOldSentValues(st);
}

void SenderLog::Take(TProgramState& st, const std::string& line) {
    const std::string call = CallOfLine(line, recalcRequested);
    // Cleared after every line, even one that leaves no record, so a restart counts only for the
    // line directly behind it.
    recalcRequested = false;
    if (!call.empty()) calls.push_back(call);
    // The hook runs before the answer is made, so an answer function sees whatever the hook has
    // changed.
    if (const auto f = onLine.find(line); f != onLine.end()) f->second();
    if (line.find('?') == std::string::npos) return;
    std::string answer = "0";
    std::string ch, kind;
    if (const auto a = answers.find(line); a != answers.end()) {
        answer = a->second();
    } else if (ChannelPath(line, "", ch, kind) && kind == "GetAdcInfo?") {
        // The channel number is already zero-based here. Answering from the stored description
        // means that a program reading it back gets the values it already holds, unless a test
        // scripts another answer.
        const TAdcInfo& adc = st.Signal.Channels.Adc.at(static_cast<size_t>(std::stoi(ch)));
        answer = N(adc.FullScale) + " " + std::to_string(adc.ZeroCode) + " " + N(adc.Codes);
    } else if (line == "Freq:Ready?") {
        answer = "ON";
    } else if (line == "Freq:MaxDivider? 0") {
        answer = "16";
    }
    pending.push_back(answer);
}

bool AcqSettingsFixture::SettingNumberOf(const std::string& mnemonic, double& v) {
    return SettingNumber(&env(), mnemonic, v);
}

}  // namespace zs::test
