#pragma once
// What the three autocalibrations (channels, timebase, converter) need of the instrument, of the settings
// and of their window. Each calibration is a phase machine stepped once per finished acquisition with the
// acquired points; everything it does goes through this port, so the machines run headless against a
// scripted instrument as they run in the program.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zs {

class TInterpolAutoAdjust;

// The value of "FLASH:Calibr:AutocalResult" after a run.
enum TAutocalResultCode : int { arcFailed = -1, arcNone = 0, arcComplete = 1, arcWarnings = 2 };
inline constexpr const char* kAutocalResultSetting = "FLASH:Calibr:AutocalResult";

// One finished acquisition: per channel its points in volts (NoPointValue where absent), the time of
// point 0 in seconds; one sample period for all.
struct TAutocalAcquisition {
    std::array<std::vector<double>, 4> Points;
    std::array<double, 4> FirstTime{};
    double Period = 2e-9;
    double TimeOf(int ch, size_t i) const {
        return FirstTime[static_cast<size_t>(ch)] + static_cast<double>(i) * Period;
    }
};

enum TCalSampling : int { csRealTime = 0, csRandomEt = 1 };

// The defined state of channels and timebase for one calibration step.
struct TCalParams {
    uint8_t Channels = 0x0F;  // bit 0 = Ch1
    bool Display = false;
    int Sampling = csRealTime;
    double OffsetCh12 = 0;
    double OffsetCh34 = 0;
    bool Vectors = true;
    double SamplePeriod = 2e-9;
    double Scale = 0.1;
    int RecordLength = 500;
};

enum class TAutocalEnd : int { None, Ok, Cancel };

class IAutocalPort {
public:
    virtual ~IAutocalPort() = default;

    // --- The model ---
    virtual bool Connected() = 0;
    virtual int LastChannel() = 0;                   // 0..3
    virtual uint8_t ChannelsWithBand(int band) = 0;  // 0 Full, 1 Middle, 2 Narrow
    virtual uint8_t TrigChannels() = 0;              // slots 0..3 with a trigger comparator
    virtual int ExtTrigSlot() = 0;                   // the slot of the external trigger input, -1 none
    virtual double ChannelRange(int ch) = 0;         // full scale in volts
    virtual double Attenuation(int ch) = 0;
    virtual double MiddleCode(int ch) = 0;  // the converter's middle code
    virtual double CodeRange(int ch) = 0;   // the converter's number of codes

    // --- Settings by full mnemonic: numbers, selector ordinals, 0/1 for switches ---
    virtual double Get(const std::string& mnemonic) = 0;
    // Returns the value the setting holds afterwards (its limits may have refused the value).
    virtual double Set(const std::string& mnemonic, double value) = 0;

    // A value whose answer the step does not read back: the instrument's answer is taken when it comes
    // (the step does not wait for it).
    virtual void Put(const std::string& mnemonic, double value) { Set(mnemonic, value); }

    // --- The instrument ---
    virtual void Send(const std::string& line) = 0;
    // One answer line; none when the instrument did not answer.
    virtual std::optional<std::string> Query(const std::string& line) = 0;
    // A reading a step goes on with: the answer (none when the instrument did not answer) is handed to
    // `then` once it has come, so that the step waits for nothing; at once when the answer is at hand (the
    // simulated instrument). The step goes on only in `then`: nothing of it may follow the call.
    using TAnswerThen = std::function<void(std::optional<std::string>)>;
    virtual void QueryThen(const std::string& line, TAnswerThen then) { then(Query(line)); }
    // False when the timebase did not take the sample period or record length asked for.
    virtual bool SetCalParams(const TCalParams& p) = 0;
    virtual void RequestAcquisition() = 0;
    virtual void DestroySignalLayers() {}
    virtual TInterpolAutoAdjust& InterpolatorStatistics() = 0;

    // --- The window ---
    virtual void ShowPhase(const std::string& label, int percent) = 0;
    // The end: the label shows the text in green (ok) or red, the progress bar is hidden.
    virtual void ShowEnd(bool ok, const std::string& text) = 0;
    virtual void Close(TAutocalEnd end) = 0;
    virtual void EnableStatistics(bool /*on*/) {}
    // A user can answer (not a remote request, not a non-interactive run).
    virtual bool Interactive() = 0;
    virtual int Ask(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
                    int defaultButton) = 0;
    virtual void Message(const std::string& text) = 0;
    // A language text by its key, in the language the program shows.
    virtual std::string Text(const std::string& key) = 0;
};

// The report of a run: lines as the report memo holds them.
class TAutocalReport {
public:
    void Clear() { FLines.clear(); }
    void Add(const std::string& line) { FLines.push_back(line); }
    void AppendToLast(const std::string& text);
    void ReplaceLast(const std::string& line);
    const std::vector<std::string>& Lines() const { return FLines; }
    std::string Text() const;
    bool Contains(const std::string& part) const;

private:
    std::vector<std::string> FLines;
};

// "Ch1".."Ch4"; "Full", "Middle", "Narrow".
std::string AutocalChannelWord(int ch);
std::string AutocalBandWord(int band);
// "Flash:Vertical:Ch1:Full:" + name.
std::string VerticalBandKey(int ch, int band, const std::string& name);
// "Flash:Vertical:Ch1:Full:Brnch1:" + name (branch 0..7).
std::string BranchKey(int ch, int band, int branch, const std::string& name);

// The branch report of a converter: "1, <channel number>, v1 .. v8" (commas or blanks). The eight values,
// or none with the reason when the answer is not a report of that channel.
std::optional<std::array<double, 8>> ParseDebugInfo(const std::string& answer, int ch, std::string& error);

// Mean and deviation of the present points of one channel.
struct TPointStats {
    double Sum = 0, Sum2 = 0;
    int64_t N = 0;
    void Clear() { *this = {}; }
    void Add(double v) {
        Sum += v;
        Sum2 += v * v;
        ++N;
    }
    void AddPoints(const std::vector<double>& pts);
    double Mean() const { return N ? Sum / static_cast<double>(N) : 0; }
    double Deviation() const;
};

// The time in ns of the edge of a channel's record: L the mean of the first 51 present points, H of the
// last 50; the first crossing of (2L + H) / 3 from point 50 on, interpolated between the points around it.
// None when the record is shorter than 100 points or has no crossing.
std::optional<double> EdgeTimeNs(const TAutocalAcquisition& a, int ch);

// x rounded to the nearest integer, halves away from zero.
long RoundAway(double x);

}  // namespace zs
