#pragma once
// The instrument as the tests play it: it takes command lines, answers each query with exactly one
// line and a set command with none, streams sample words after "Run:GO" until its end code, stops on
// "ACQ:BREAK", and injects faults on request. It keeps a transcript of every line it received. It is
// written apart from the program's own line and stream code, so that it catches their faults.
// Thread-safe: the TCP server runs it in its own thread while the test reads the transcript.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zs::peer {

// Something the instrument sends: bytes (a line with its CR LF, or stream words), possibly late, or
// the end of the connection.
struct TPeerOutput {
    std::string Bytes;
    int DelayMs = 0;
    bool Close = false;
};

enum class TFault {
    Silence,          // no answer
    StaleLineBefore,  // Text as an extra line before the answer
    Replace,          // Text instead of the answer
    TwoLines,         // the answer, then Text as a second line
    Late,             // the answer after DelayMs
    CloseConnection,  // the instrument drops the link instead of answering
    RawAnswer,        // Text as it stands, without a line end added
};

struct TFaultRule {
    std::string Match;  // the received line starts with this (ASCII case-insensitive); "" matches all
    TFault Kind = TFault::Silence;
    std::string Text;
    int DelayMs = 0;
    int Times = 1;  // lines it applies to; -1 for every one
};

struct TStreamPlan {
    int SampleWords = 2000;     // samples before the end code
    int ChunkWords = 256;       // words per transfer
    int KeepAliveEvery = 500;   // an escape and 0x1616 after this many samples (0: none)
    bool Endless = false;       // samples until "ACQ:BREAK"
    int CloseAfterWords = -1;   // drop the link after this many words
    int StallAfterWords = -1;   // send nothing more after this many words, whatever is asked
    int BreakTailWords = 10;    // samples still sent after "ACQ:BREAK", before the end code
    bool IgnoreBreak = false;   // "ACQ:BREAK" does not stop the stream
    bool SplitEndCode = false;  // the escape ends one transfer, the end-of-signal code is the next
    // Segmented: this many segments, each a trigger stamp (SegmentTicks x (k + 1) ticks of 4 ns), a
    // time-offset block, the next-segment code and SampleWords samples; then the end code. Stamps
    // beyond Segments: ExtraStamps more stamps before the end code.
    int Segments = 0;
    uint64_t SegmentTicks = 250000;
    int ExtraStamps = 0;
};

// The analogue side a test may plug into the instrument: it sees every line received, may answer a query
// before the instrument's own answers, and makes the words of each record: each part's time-offset block
// (escape, code and its three words) and its samples, interleaved over the channels taking part (never 0).
// The instrument calls it under its own lock, so it must not call back.
class IPeerAnalog {
public:
    virtual ~IPeerAnalog() = default;
    virtual void OnLine(const std::string& line) = 0;
    virtual std::optional<std::string> Answer(const std::string& line) = 0;
    virtual std::vector<uint16_t> RecordWords() = 0;
};

class TPeerInstrument {
public:
    TPeerInstrument();

    // Identity answers.
    void SetAnswer(const std::string& query, const std::string& answer);
    // The calibration memory answers module reads and stores and answers a default for every value never
    // written (off: only the values written or set are answered, every other such query answers "0").
    void EnableFlashMemory(bool on);
    void AddFault(const TFaultRule& rule);
    void ClearFaults();
    // A hung instrument: it still accepts the link and takes every line (into the transcript), but
    // answers nothing and sends no stream data.
    void SetMute(bool on);
    void SetStream(const TStreamPlan& plan);
    // The calibration flash values the instrument holds, by path ("Flash:TB:FineDTime3"); empty when none.
    std::string FlashValue(const std::string& path) const;
    void SetFlashValue(const std::string& path, const std::string& value);
    // The front-panel probe module behind "Probe:Sendcommand" / "Probe:GetAnswer? N" (bytes in hexadecimal,
    // separated by blanks). It answers the device type, a unique identifier, the alarm ("2 07 0": the slots
    // whose code left its window, and the reset byte), the eight converter codes ("2 60 0", "2 60 1", high
    // byte first) and takes alarm windows ("2 70 ...", which also clear the reset) and supply switches.
    // "Probe:Getalarm?" answers ON while the alarm stands. Off until switched on: the module then answers "0".
    void SetProbeModule(bool on, const std::string& deviceType = "32 41 00 01 00 00 00 00");
    void SetProbeCode(int slot, int code);
    void SetProbeReset(bool reset);
    // Alarm bits that stay set whatever the windows are (a module that keeps flagging).
    void SetProbeStuckAlarm(int mask);
    std::pair<int, int> ProbeWindow(int slot) const;  // lower, upper
    // The byte strings the program sent to the module, in order.
    std::vector<std::string> ProbeCommands() const;

    // With an analogue side, "Run:GO" streams one record of its words, then the end code, instead of the
    // counting samples of the stream plan. Null: none.
    void SetAnalog(IPeerAnalog* analog);
    // Runs f while no line is taken (to read the analogue side between requests).
    void Locked(const std::function<void()>& f) const;

    // What the tests assert on.
    std::vector<std::string> Transcript() const;
    int Count(const std::string& prefix) const;
    bool EveryLineEndedWithCrLf() const;
    bool Streaming() const;
    int StreamWordsSent() const;
    int BreaksWhileStreaming() const;
    int BreaksWhileIdle() const;

    // The transport's side: a new link, received bytes (the answers they cause), the next chunk of
    // the running stream (empty when none is due), the end of the link.
    void OnConnect();
    std::vector<TPeerOutput> OnBytes(const char* data, size_t n);
    TPeerOutput NextStreamChunk();
    void OnDisconnect();

private:
    std::vector<TPeerOutput> OnLine(const std::string& line);
    // The calibration memory: a module read or store answers its status, a value query with an argument
    // stores the value and answers it back, one without answers the value held.
    bool FlashAnswer(const std::string& path, const std::string& arg, std::string& answer);
    std::string AnswerOf(const std::string& upper, const std::string& line);
    void PutWord(std::string& out, uint16_t w);
    void StartStream();
    void TakeProbeCommand(const std::string& bytes);
    std::string ProbeAnswer(const std::string& countArg) const;
    int ProbeAlarmMask() const;

    mutable std::mutex FLock;
    std::map<std::string, std::string> FAnswers;  // upper-cased query path -> answer
    std::vector<TFaultRule> FFaults;
    TStreamPlan FPlan;
    std::string FPending;  // bytes of a line not yet complete
    std::vector<std::string> FTranscript;
    struct TProbeModule {
        bool On = false;
        std::string DeviceType;
        // An empty input reads near the top of the range (all FF would be the "no answer yet" pattern).
        std::array<int, 8> Codes{65000, 65000, 65000, 65000, 65000, 65000, 65000, 65000};
        std::array<std::pair<int, int>, 8> Windows{};
        bool Reset = false;
        int StuckAlarm = 0;
        std::string Last;  // the command the next answer belongs to
        std::vector<std::string> Commands;
    } FProbe;
    bool FAllCrLf = true;
    bool FMute = false;
    IPeerAnalog* FAnalog = nullptr;

    bool FStreaming = false;
    bool FBreakRequested = false;
    int FSamplesSent = 0;
    int FTailLeft = 0;
    int FWordsSent = 0;
    bool FHeaderSent = false;
    bool FEscapePending = false;  // split end code: the code is still to come
    int FBreaksStreaming = 0;
    int FBreaksIdle = 0;
    std::vector<uint16_t> FSegmentWords;  // the whole segmented stream, sent chunk by chunk
    size_t FSegmentPos = 0;
    bool FFlashMemory = false;
    std::map<std::string, std::string> FFlash;  // upper-cased value path -> value
    // The instrument's own network set-up.
    std::string FMyIP, FSubMask, FGateway, FMac;
};

// The line a query is answered with, as the instrument writes it.
std::string PeerLine(const std::string& text);
// Appends a time-offset block: the escape, its code, the coarse count (low word first) and the
// interpolator's code.
void PutTimeOffsetBlock(std::vector<uint16_t>& words, uint32_t coarse, uint16_t interpolatorCode);

}  // namespace zs::peer
