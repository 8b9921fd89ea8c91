/*
 * Plays the instrument's end of the link: received bytes are cut into lines, each line is recorded
 * and then acted on or answered, and a running record is handed out in chunks of 16-bit words. The
 * transport calls OnConnect, then OnBytes for what arrives and NextStreamChunk while Streaming is
 * true, and sends the TPeerOutput items it gets back. One mutex guards the whole state; the public
 * entry points take it and the private methods rely on it being held. Settings, faults and the
 * transcript outlive a connection, the unfinished line and the running stream do not.
 */
#include "peer/PeerInstrument.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <algorithm>

namespace zs::peer {

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && Upper(s.substr(0, prefix.size())) == Upper(prefix);
}

constexpr uint16_t kEscape = 0;
constexpr uint16_t kEndOfSignal = 0x0B0B;
constexpr uint16_t kKeepAlive = 0x1616;
constexpr uint16_t kTimeOffset = 0x1D1D;
constexpr uint16_t kSegmentStamp = 0x4E4E;
constexpr uint16_t kNextSegment = 0x5353;

constexpr const char* kFactoryIP = "192 168 0 221";
constexpr const char* kFactoryMask = "255 255 255 0";
constexpr const char* kFactoryGateway = "192 168 0 1";

}  // namespace

std::string PeerLine(const std::string& text) { return text + "\r\n"; }

void PutTimeOffsetBlock(std::vector<uint16_t>& words, uint32_t coarse, uint16_t interpolatorCode) {
    for (uint16_t w : {kEscape, kTimeOffset, static_cast<uint16_t>(coarse & 0xFFFF),
                       static_cast<uint16_t>(coarse >> 16), interpolatorCode})
        words.push_back(w);
}

// The keys must be in upper case here, since AnswerOf looks them up by the upper-cased path. The
// network queries get no entry, so they are served from the FMyIP group of fields until a test
// scripts an answer for them.
TPeerInstrument::TPeerInstrument() {
    FAnswers["INFO:GETSIGN?"] = "ZarnScope Hunter";
    FAnswers["INFO:GETVER:SW?"] = "ARM5300-Version 4.2.2.6 (2021-03-15)";
    FAnswers["INFO:GETVER:FPGAFW?"] = "FPGA ver 1.5 (2020/11/02)";
    FAnswers["INFO:INDIVDATA?"] = " 580405 2019 5 12 AB_123";
    // TDR/TDT step generator: a positive head on output 1, a negative one on output 2.
    FAnswers["TDGEN:DETECTHEADS?"] = "0.0571 -0.0552";
    FMyIP = kFactoryIP;
    FSubMask = kFactoryMask;
    FGateway = kFactoryGateway;
    FMac = "02 1A 2B 3C 4D 5E";
}

void TPeerInstrument::SetAnswer(const std::string& query, const std::string& answer) {
    std::lock_guard<std::mutex> g(FLock);
    FAnswers[Upper(query)] = answer;
}

void TPeerInstrument::AddFault(const TFaultRule& rule) {
    std::lock_guard<std::mutex> g(FLock);
    FFaults.push_back(rule);
}

void TPeerInstrument::ClearFaults() {
    std::lock_guard<std::mutex> g(FLock);
    FFaults.clear();
}

void TPeerInstrument::SetMute(bool on) {
    std::lock_guard<std::mutex> g(FLock);
    FMute = on;
}

void TPeerInstrument::SetAnalog(IPeerAnalog* analog) {
    std::lock_guard<std::mutex> g(FLock);
    FAnalog = analog;
}

// FLock is not recursive: f must not call a method of this object that takes it, or the thread
// deadlocks.
void TPeerInstrument::Locked(const std::function<void()>& f) const {
    std::lock_guard<std::mutex> g(FLock);
    f();
}

void TPeerInstrument::SetStream(const TStreamPlan& plan) {
    std::lock_guard<std::mutex> g(FLock);
    FPlan = plan;
}

std::vector<std::string> TPeerInstrument::Transcript() const {
    std::lock_guard<std::mutex> g(FLock);
    return FTranscript;
}

int TPeerInstrument::Count(const std::string& prefix) const {
    std::lock_guard<std::mutex> g(FLock);
    return static_cast<int>(std::count_if(FTranscript.begin(), FTranscript.end(),
                                          [&](const std::string& l) { return StartsWith(l, prefix); }));
}

bool TPeerInstrument::EveryLineEndedWithCrLf() const {
    std::lock_guard<std::mutex> g(FLock);
    return FAllCrLf;
}

bool TPeerInstrument::Streaming() const {
    std::lock_guard<std::mutex> g(FLock);
    return FStreaming;
}

int TPeerInstrument::StreamWordsSent() const {
    std::lock_guard<std::mutex> g(FLock);
    return FWordsSent;
}

int TPeerInstrument::BreaksWhileStreaming() const {
    std::lock_guard<std::mutex> g(FLock);
    return FBreaksStreaming;
}

int TPeerInstrument::BreaksWhileIdle() const {
    std::lock_guard<std::mutex> g(FLock);
    return FBreaksIdle;
}

void TPeerInstrument::OnConnect() {
    std::lock_guard<std::mutex> g(FLock);
    FPending.clear();
    FStreaming = false;
}

void TPeerInstrument::OnDisconnect() {
    std::lock_guard<std::mutex> g(FLock);
    FPending.clear();
    FStreaming = false;
}

// A transfer may hold part of a line or several lines. FPending keeps the remainder: "Run"
// followed by ":GO" with its CR LF yields one line, "Run:GO", on the second call.
std::vector<TPeerOutput> TPeerInstrument::OnBytes(const char* data, size_t n) {
    std::lock_guard<std::mutex> g(FLock);
    std::vector<TPeerOutput> out;
    FPending.append(data, n);
    size_t lf;
    while ((lf = FPending.find('\n')) != std::string::npos) {
        std::string line = FPending.substr(0, lf);
        FPending.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        } else {
            FAllCrLf = false;
        }
        for (auto& o : OnLine(line)) out.push_back(std::move(o));
    }
    return out;
}

// Sources are tried in a fixed order: the analogue side, the echo and probe queries, the network
// fields, the scripted answers, the flash memory and finally "0". The path is matched in upper
// case, but the argument keeps the case it was sent in.
std::string TPeerInstrument::AnswerOf(const std::string& upper, const std::string& line) {
    const size_t blank = line.find(' ');
    const std::string path = upper.substr(0, blank);
    const std::string arg = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (FAnalog)
        if (auto a = FAnalog->Answer(line)) return *a;
    if (path == "TEST:RGDAC:DATA?") return arg;
    if (FProbe.On && path == "PROBE:GETANSWER?") return ProbeAnswer(arg);
    if (FProbe.On && path == "PROBE:GETALARM?" && !FAnswers.count(path))
        return ProbeAlarmMask() != 0 || FProbe.Reset ? "ON" : "OFF";
    // The network set-up: a query with a value stores it and answers it back.
    const std::pair<const char*, std::string*> net[] = {{"INFO:TCPIP:MYIP?", &FMyIP},
                                                        {"INFO:TCPIP:SUBMASK?", &FSubMask},
                                                        {"INFO:TCPIP:GATEWAY?", &FGateway},
                                                        {"INFO:TCPIP:GETMAC?", &FMac}};
    for (const auto& [q, field] : net)
        if (path == q) {
            // A scripted answer wins even when the query carries a value, and that value is then
            // not stored.
            auto it = FAnswers.find(path);
            if (it != FAnswers.end()) return it->second;
            if (arg.empty()) return *field;
            *field = arg;
            // The MAC is stored from decimal numbers and read back, like the instrument, in hexadecimal.
            if (field == &FMac) {
                // For example "2 26 43 60 77 94" is kept as "02 1A 2B 3C 4D 5E". The reply to this
                // query still repeats the decimal text; the hexadecimal form shows on the next
                // query without a value. The mask keeps each number to two digits, which fit b
                // with the closing zero.
                std::istringstream in(arg);
                std::string hex;
                for (unsigned v = 0; in >> v;) {
                    char b[4];
                    std::snprintf(b, sizeof b, "%02X", v & 0xFF);
                    hex += (hex.empty() ? "" : " ") + std::string(b);
                }
                FMac = hex;
            }
            return arg;
        }
    auto it = FAnswers.find(path);
    if (it != FAnswers.end()) return it->second;
    std::string flash;
    if (FlashAnswer(path, arg, flash)) return flash;
    return "0";
}

bool TPeerInstrument::FlashAnswer(const std::string& path, const std::string& arg, std::string& answer) {
    if (!StartsWith(path, "FLASH:") || path.back() != '?') return false;
    // Without the question mark this is the key that SetFlashValue and FlashValue use, so tests
    // and queries see the same entries.
    const std::string key = path.substr(0, path.size() - 1);
    if (!FFlashMemory) {
        // Only what was written or set is answered.
        if (!arg.empty()) FFlash[key] = arg;
        const auto v = FFlash.find(key);
        if (v == FFlash.end()) return false;
        answer = v->second;
        return true;
    }
    if (StartsWith(key.substr(key.rfind(':')), ":READ")) {
        answer = "1";
        return true;
    }
    if (StartsWith(key.substr(key.rfind(':')), ":WRITE")) {
        answer = "3";
        return true;
    }
    if (!arg.empty()) FFlash[key] = arg;
    const auto v = FFlash.find(key);
    // An entry of the time table never written reads as its end mark, a switch as off.
    const bool onOff = key.find(":INVERSION") != std::string::npos || key.find(":AUTOADJUST") != std::string::npos ||
                       key.find(":INSTALLCDR") != std::string::npos;
    // The defaults are only answered, not written to FFlash, so FlashValue still returns an empty
    // string for them.
    answer = v != FFlash.end()                             ? v->second
             : key.find(":FINEDTIME") != std::string::npos ? "65535"
             : onOff                                       ? "OFF"
                                                           : "0";
    return true;
}

void TPeerInstrument::EnableFlashMemory(bool on) {
    std::lock_guard<std::mutex> g(FLock);
    FFlashMemory = on;
}

std::string TPeerInstrument::FlashValue(const std::string& path) const {
    std::lock_guard<std::mutex> g(FLock);
    const auto v = FFlash.find(Upper(path));
    return v == FFlash.end() ? std::string() : v->second;
}

void TPeerInstrument::SetFlashValue(const std::string& path, const std::string& value) {
    std::lock_guard<std::mutex> g(FLock);
    FFlash[Upper(path)] = value;
}

// Opens all eight windows to the full 16-bit range, so that no 16-bit code raises the alarm until
// the program sets limits. The codes, the reset flag and the stuck bits stay as they were.
void TPeerInstrument::SetProbeModule(bool on, const std::string& deviceType) {
    std::lock_guard<std::mutex> lock(FLock);
    FProbe.On = on;
    FProbe.DeviceType = deviceType;
    for (auto& w : FProbe.Windows) w = {0, 65535};
}

void TPeerInstrument::SetProbeCode(int slot, int code) {
    std::lock_guard<std::mutex> lock(FLock);
    FProbe.Codes.at(static_cast<size_t>(slot)) = code;
}

void TPeerInstrument::SetProbeReset(bool reset) {
    std::lock_guard<std::mutex> lock(FLock);
    FProbe.Reset = reset;
}

void TPeerInstrument::SetProbeStuckAlarm(int mask) {
    std::lock_guard<std::mutex> lock(FLock);
    FProbe.StuckAlarm = mask;
}

std::pair<int, int> TPeerInstrument::ProbeWindow(int slot) const {
    std::lock_guard<std::mutex> lock(FLock);
    return FProbe.Windows.at(static_cast<size_t>(slot));
}

std::vector<std::string> TPeerInstrument::ProbeCommands() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FProbe.Commands;
}

// Bit s stands for slot s, and both limits belong to the window: with 100 to 60000 in slot 3, a
// code of 60000 is quiet and 60001 sets bit 3, value 8. The caller holds FLock.
int TPeerInstrument::ProbeAlarmMask() const {
    int mask = FProbe.StuckAlarm;
    for (size_t s = 0; s < 8; ++s)
        if (FProbe.Codes[s] < FProbe.Windows[s].first || FProbe.Codes[s] > FProbe.Windows[s].second) mask |= 1 << s;
    return mask & 0xFF;
}

// Remembers each command, known or not, because its answer is fetched by a separate query later
// and ProbeAnswer goes by FProbe.Last.
void TPeerInstrument::TakeProbeCommand(const std::string& bytes) {
    FProbe.Commands.push_back(bytes);
    FProbe.Last = Upper(bytes);
    std::istringstream in(bytes);
    std::vector<unsigned> b;
    for (unsigned v = 0; in >> std::hex >> v;) b.push_back(v);
    // The upper limit comes before the lower, each high byte first: "2 70 3 EA 60 0 64" sets slot
    // 3 to 100 (0x0064) up to 60000 (0xEA60). A command of another length or a slot above 7
    // changes no window.
    if (b.size() == 7 && b[0] == 2 && b[1] == 0x70 && b[2] < 8) {
        FProbe.Windows[b[2]] = {static_cast<int>(b[5] << 8 | b[6]), static_cast<int>(b[3] << 8 | b[4])};
        FProbe.Reset = false;
    }
}

std::string TPeerInstrument::ProbeAnswer(const std::string& countArg) const {
    // The count is hexadecimal: "10" asks for 16 bytes.
    const size_t n = std::strtoul(countArg.c_str(), nullptr, 16);
    std::vector<int> bytes;
    // Commands are recognised by their exact text, not by value: "2 07 0" is known, "2 7 0" is
    // not.
    const std::string& c = FProbe.Last;
    if (c == "1") {
        std::istringstream in(FProbe.DeviceType);
        for (unsigned v = 0; in >> std::hex >> v;) bytes.push_back(static_cast<int>(v));
    } else if (c == "2 99") {
        for (int i = 0; i < 16; ++i) bytes.push_back(0xA0 + i);
    } else if (c == "2 07 0") {
        bytes = {ProbeAlarmMask(), FProbe.Reset ? 1 : 0};
    } else if (c == "2 60 0" || c == "2 60 1") {
        // The first command covers slots 0 to 3, the second 4 to 7. The code 65000 is 0xFDE8 and
        // goes out as FD E8.
        for (size_t s = c == "2 60 0" ? 0 : 4, e = s + 4; s < e; ++s)
            bytes.insert(bytes.end(), {FProbe.Codes[s] >> 8 & 0xFF, FProbe.Codes[s] & 0xFF});
    }
    bytes.resize(n, bytes.empty() ? 0xFF : 0);  // an unknown command: the all-FF pattern
    std::string out;
    for (int v : bytes) {
        char t[4];
        std::snprintf(t, sizeof t, "%02X", v);
        out += (out.empty() ? "" : " ") + std::string(t);
    }
    return out;
}

std::vector<TPeerOutput> TPeerInstrument::OnLine(const std::string& line) {
    FTranscript.push_back(line);
    // Muting comes after the transcript and before all else: Run:GO then starts nothing and a
    // break is not counted.
    if (FMute) return {};
    // The analogue side must see the line first, since Run:GO asks it for a record straight away
    // in StartStream.
    if (FAnalog) FAnalog->OnLine(line);
    const std::string upper = Upper(line);
    const std::string path = upper.substr(0, upper.find(' '));
    const bool query = !path.empty() && path.back() == '?';

    if (path == "RUN:GO") {
        StartStream();
        return {};
    }
    if (path == "ACQ:BREAK") {
        if (FStreaming) {
            ++FBreaksStreaming;
            // Only a request: NextStreamChunk still sends the tail samples and the end code before
            // the stream stops. A record prepared in FSegmentWords does not consult it and runs to
            // its end.
            if (!FPlan.IgnoreBreak) FBreakRequested = true;
        } else {
            ++FBreaksIdle;
        }
        return {};
    }
    if (path == "INFO:TCPIP:SETDEFAULT") {
        FMyIP = kFactoryIP;
        FSubMask = kFactoryMask;
        FGateway = kFactoryGateway;
        return {};
    }
    if (path == "PROBE:SENDCOMMAND") {
        const size_t blank = line.find(' ');
        TakeProbeCommand(blank == std::string::npos ? std::string() : line.substr(blank + 1));
        return {};
    }
    // Set commands end here without an answer, so the fault rules act on queries alone.
    if (!query) return {};

    // The answer is worked out before the faults are applied, so a value carried by the query is
    // stored even if the reply is then suppressed or replaced.
    std::string answer = AnswerOf(upper, line);
    for (auto& rule : FFaults) {
        // The first matching rule with uses left decides, in the order added. A rule with Times 2
        // serves two matching queries and is then skipped, so that a later rule or the normal
        // answer takes over; -1 is never counted down.
        if (rule.Times == 0 || !StartsWith(line, rule.Match)) continue;
        if (rule.Times > 0) --rule.Times;
        switch (rule.Kind) {
            case TFault::Silence: return {};
            case TFault::StaleLineBefore: return {TPeerOutput{PeerLine(rule.Text)}, TPeerOutput{PeerLine(answer)}};
            case TFault::Replace: return {TPeerOutput{PeerLine(rule.Text)}};
            case TFault::TwoLines:
                return {TPeerOutput{PeerLine(answer)}, TPeerOutput{PeerLine(rule.Text.empty() ? answer : rule.Text)}};
            case TFault::Late: return {TPeerOutput{PeerLine(answer), rule.DelayMs}};
            case TFault::CloseConnection: return {TPeerOutput{std::string(), 0, true}};
            case TFault::RawAnswer: return {TPeerOutput{rule.Text}};
        }
    }
    return {TPeerOutput{PeerLine(answer)}};
}

// Words travel low byte first: 0x1234 is sent as 34 12. FWordsSent counts escapes, codes and
// samples alike, and the stall and close limits are measured against it.
void TPeerInstrument::PutWord(std::string& out, uint16_t w) {
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>(w >> 8);
    ++FWordsSent;
}

void TPeerInstrument::StartStream() {
    FStreaming = true;
    FBreakRequested = false;
    FSamplesSent = 0;
    FTailLeft = FPlan.BreakTailWords;
    FWordsSent = 0;
    FHeaderSent = false;
    FEscapePending = false;
    FSegmentWords.clear();
    FSegmentPos = 0;
    // The analogue side takes precedence over the segmented plan. With either, the whole record
    // and its end code are laid out here, and a non-empty FSegmentWords is what makes
    // NextStreamChunk send it; otherwise samples are generated as they go out.
    if (FAnalog) {
        FSegmentWords = FAnalog->RecordWords();
        FSegmentWords.push_back(kEscape);
        FSegmentWords.push_back(kEndOfSignal);
    } else if (FPlan.Segments > 0) {
        int sample = 0;
        // A 48-bit count, low word first: 250000 is 0x3D090 and becomes 0xD090, 0x0003, 0x0000.
        auto stamp = [&](uint64_t ticks) {
            for (uint16_t w :
                 {kEscape, kSegmentStamp, static_cast<uint16_t>(ticks & 0xFFFF),
                  static_cast<uint16_t>((ticks >> 16) & 0xFFFF), static_cast<uint16_t>((ticks >> 32) & 0xFFFF)})
                FSegmentWords.push_back(w);
        };
        for (int k = 0; k < FPlan.Segments; ++k) {
            stamp(FPlan.SegmentTicks * static_cast<uint64_t>(k + 1));
            PutTimeOffsetBlock(FSegmentWords, 5 | 1u << 16, 0x1234);
            for (uint16_t w : {kEscape, kNextSegment}) FSegmentWords.push_back(w);
            // The sample number runs on across segments, so a segment continues the ramp of the
            // one before. The ramp climbs in steps of 7 from 0x0100 to 0x70F9 and repeats after
            // 4096 samples, which keeps it clear of the escape word.
            for (int i = 0; i < FPlan.SampleWords; ++i, ++sample)
                FSegmentWords.push_back(static_cast<uint16_t>(0x0100 + (sample * 7) % 0x7000));
        }
        for (int k = 0; k < FPlan.ExtraStamps; ++k)
            stamp(FPlan.SegmentTicks * static_cast<uint64_t>(FPlan.Segments + k + 1));
        FSegmentWords.push_back(kEscape);
        FSegmentWords.push_back(kEndOfSignal);
    }
}

// Empty bytes do not mean that the record is over: during a stall or while muted, Streaming stays
// true and the transport keeps asking.
TPeerOutput TPeerInstrument::NextStreamChunk() {
    std::lock_guard<std::mutex> g(FLock);
    TPeerOutput out;
    if (!FStreaming || FMute) return out;
    if (FPlan.StallAfterWords >= 0 && FWordsSent >= FPlan.StallAfterWords) return out;
    if (!FSegmentWords.empty()) {
        // Chunks are cut by count alone, so an escape and its code may land in different
        // transfers.
        for (int n = 0; n < FPlan.ChunkWords && FSegmentPos < FSegmentWords.size(); ++n)
            PutWord(out.Bytes, FSegmentWords[FSegmentPos++]);
        if (FSegmentPos >= FSegmentWords.size()) FStreaming = false;
        return out;
    }
    if (FEscapePending) {
        PutWord(out.Bytes, kEndOfSignal);
        FEscapePending = false;
        FStreaming = false;
        return out;
    }
    if (!FHeaderSent) {
        // Time offset of the samples that follow: coarse count 5, interpolator code 0x1234.
        for (uint16_t w : {kEscape, kTimeOffset, uint16_t{5}, uint16_t{1}, uint16_t{0x1234}}) PutWord(out.Bytes, w);
        FHeaderSent = true;
    }
    int words = 0;
    // Measured against all words sent, the five of the time offset included: CloseAfterWords 100
    // gives 95 samples when no keep-alive falls among them.
    auto limitReached = [&] {
        return (FPlan.CloseAfterWords >= 0 && FWordsSent >= FPlan.CloseAfterWords) ||
               (FPlan.StallAfterWords >= 0 && FWordsSent >= FPlan.StallAfterWords);
    };
    while (words < FPlan.ChunkWords && !limitReached()) {
        // After a break only the tail counts, whatever SampleWords and Endless say: BreakTailWords
        // 10 gives ten more samples, then the end code.
        const bool more = FBreakRequested ? FTailLeft > 0 : (FPlan.Endless || FSamplesSent < FPlan.SampleWords);
        if (!more) {
            PutWord(out.Bytes, kEscape);
            if (FPlan.SplitEndCode) {
                FEscapePending = true;
                return out;
            }
            PutWord(out.Bytes, kEndOfSignal);
            FStreaming = false;
            return out;
        }
        // Samples are never 0 (that is the escape word).
        PutWord(out.Bytes, static_cast<uint16_t>(0x0100 + (FSamplesSent * 7) % 0x7000));
        ++FSamplesSent;
        // Only samples are counted here, so a transfer can exceed ChunkWords by its time offset,
        // keep-alive pairs or end code.
        ++words;
        if (FBreakRequested) --FTailLeft;
        if (FPlan.KeepAliveEvery > 0 && FSamplesSent % FPlan.KeepAliveEvery == 0) {
            PutWord(out.Bytes, kEscape);
            PutWord(out.Bytes, kKeepAlive);
        }
    }
    // Close travels with the last bytes, which the server sends before it drops the link;
    // OnDisconnect then clears FStreaming.
    if (FPlan.CloseAfterWords >= 0 && FWordsSent >= FPlan.CloseAfterWords) out.Close = true;
    return out;
}

}  // namespace zs::peer
