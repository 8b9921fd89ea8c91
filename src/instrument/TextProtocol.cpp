#include "instrument/TextProtocol.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <thread>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/TextUtil.h"
#include "core/ProgramState.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/LanTransport.h"
#include "instrument/UsbTransport.h"

namespace zs {

const char* const kAnswerEndMark = "\xC2\xB6";  // ¶
const char* const kAnswerCrMark = "\xC2\xAC";   // ¬

bool IsInstrumentConnected(const TInstrumentState& s) {
    const std::string& i = s.CurrentInterface.Get();
    return i == "USB" || i == "LAN";
}
bool IsInstrumentConnected(const TProgramState& st) { return IsInstrumentConnected(st.Instrument); }
bool IsCommError(const TProgramState& st) { return st.Instrument.CommErrorFlag; }
void SetCommError(TProgramState& st) { st.Instrument.CommErrorFlag = true; }
void ClearCommError(TProgramState& st) { st.Instrument.CommErrorFlag = false; }

void DefineInterface(TProgramState& st, const std::string& aInterface) {
    st.Instrument.CurrentInterface.Define(aInterface, &st.Env());
}

// ---------------------------------------------------------------------------------------------------
// Line format.

namespace {

bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string MarkAnswer(const std::string& text) {
    if (text.empty()) return kAnswerEndMark;
    size_t last = text.size() - 1;
    while (last > 0 && IsUtf8Continuation(static_cast<unsigned char>(text[last]))) --last;
    std::string r = text.substr(0, last);
    if (last >= 1 && r.back() == '\r') {
        r.pop_back();
        r += kAnswerCrMark;
    }
    return r + kAnswerEndMark;
}

std::string CutAnswerLine(const std::string& marked) {
    const size_t p = marked.find(kAnswerCrMark);
    return p == std::string::npos ? marked : marked.substr(0, p);
}

std::string ToAnsiCodePage(const std::string& utf8) {
    std::string r;
    r.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else {
            // One "?" per character the code page lacks: skip the rest of its sequence.
            while (i + 1 < utf8.size() && IsUtf8Continuation(static_cast<unsigned char>(utf8[i + 1]))) ++i;
            r += '?';
        }
    }
    return r;
}

std::string FormatCommandReal(double x) { return FloatToStrFDot(ffGeneral, 8, 0, x); }

bool ParseAnswerInt(const std::string& text, int32_t& value) {
    const char* p = text.data();
    const char* last = p + text.size();
    const bool plus = p < last && *p == '+';
    if (plus) ++p;
    const char* digits = (!plus && p < last && *p == '-') ? p + 1 : p;
    if (digits == last || !std::isdigit(static_cast<unsigned char>(*digits))) return false;
    int32_t v = 0;
    auto r = std::from_chars(p, last, v);
    if (r.ec != std::errc() || r.ptr != last) return false;
    value = v;
    return true;
}

bool ParseAnswerReal(const std::string& text, double& value) {
    // Sign, digits with an optional "." (at least one digit), optional exponent; nothing else.
    size_t i = 0;
    const size_t n = text.size();
    auto digitsAt = [&](size_t& p) {
        const size_t s = p;
        while (p < n && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
        return p - s;
    };
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t mantissa = digitsAt(i);
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digitsAt(i);
    }
    if (mantissa == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (digitsAt(i) == 0) return false;
    }
    if (i != n) return false;
    const char* first = text.data();
    if (*first == '+') ++first;
    double v = 0;
    auto r = std::from_chars(first, text.data() + n, v);
    if (r.ec != std::errc() || r.ptr != text.data() + n) return false;
    value = v;
    return true;
}

bool IsLinkErrorAnswer(const std::string& answer) {
    const std::string u = UpperAscii(answer);
    return u == "TIMEOUT" || u == "DISCONNECT" || u == "DISCONNECTION" || u == "NOT PRIBOR" ||
           u == "STOP BUSY LAN DEVICE" || u == "STOP DEVICE AND CLOSE SW";
}

// ---------------------------------------------------------------------------------------------------
// Send and read.

bool SendCommand(TProgramState& st, const std::string& Text, bool KeepSeries) {
    TInstrumentState& s = st.Instrument;
    std::string line = ToAnsiCodePage(Text);
    s.LanAnswer.Count = 0;
    // Before the connection test: a send stops a running acquisition in demo mode too.
    BreakAcquisition(st, !KeepSeries);
    line += "\r\n";
    if (!IsInstrumentConnected(s)) return true;
    if (s.CurrentInterface.Get() == "LAN") {
        // What arrived before this command cannot be its answer; left in place it would be read as the
        // answer and put every later answer one line behind. During a stream or a drain the bytes
        // belong to the ring.
        if (!s.AcqStreamingFlag && !s.BreakDrainFlag) DiscardLanInput(st);
        if (!SendLanBytes(st, line)) {
            SetCommError(st);
            return false;
        }
        return true;
    }
    return SendBufferToUSB(st, reinterpret_cast<const uint8_t*>(line.data()), line.size());
}

std::string ReadAnswer(TProgramState& st, bool Interactive) {
    TInstrumentState& s = st.Instrument;
    if (!IsInstrumentConnected(s)) return "Not Pribor";
    if (s.CurrentInterface.Get() == "LAN") {
        std::string answer = ReadLanAnswer(st);
        if (UpperAscii(answer) == "DISCONNECT") {
            if (Interactive) {
                const std::string& a = s.InstrumentAddressText;
                st.Env().DialogService().Ask("TavikScope 1k/2k with IP Address = " + a,
                                             "Sorry, the TavikScope 1k/2k (IP = " + a + ") is busy.\r\n"
                                             "It probably works with another program.\r\r\n"
                                             "Perhaps another program is no longer in use\r\n"
                                             "and can it be closed?",
                                             {"OK"}, 0);
                return "Stop Busy LAN Device";
            }
            CloseLanLink(st);
            SetCommError(st);
        }
        return answer;
    }
    std::string answer = ReadUsbAnswer(st);
    if (Interactive && UpperAscii(answer) == "TIMEOUT") {
        st.Env().DialogService().Ask("Communication error",
                                     "Communication with the instrument hardware\r\n"
                                     "has been lost.\r\r\n"
                                     "Please check and re-establish the connection.\r\n"
                                     "A software or hardware re-start may berequired.",
                                     {"Close"}, 0);
        return "Stop Device and Close SW";
    }
    return answer;
}

std::string ReadAnswerLine(TProgramState& st, bool Interactive) { return CutAnswerLine(ReadAnswer(st, Interactive)); }

// ---------------------------------------------------------------------------------------------------
// Typed routines.

namespace {

std::string QueryText(const std::string& Cmd, bool HasQuestionMark) { return HasQuestionMark ? Cmd : Cmd + "?"; }

// Sends a query and reads its answer line without dialogs; no line without an instrument.
std::optional<std::string> Exchange(TProgramState& st, const std::string& text, bool KeepSeries, uint16_t WaitMs) {
    SendCommand(st, text, KeepSeries);
    if (WaitMs > 0) {
        auto& cursor = st.Instrument.Hooks.WaitCursor;
        if (cursor) cursor(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(WaitMs));
        if (cursor) cursor(false);
    }
    if (!IsInstrumentConnected(st)) return std::nullopt;
    return ReadAnswerLine(st, false);
}

template <class T, class Parse>
std::optional<T> ParseOrFlag(TProgramState& st, const std::string& line, Parse&& parse) {
    T v{};
    if (parse(line, v)) return v;
    SetCommError(st);
    return std::nullopt;
}

std::optional<bool> ParseOnOff(const std::string& line) {
    const std::string u = UpperAscii(line);
    if (u == "ON") return true;
    if (u == "OFF") return false;
    return std::nullopt;
}

}  // namespace

void SendCommandInt(TProgramState& st, const std::string& Cmd, int32_t N, bool KeepSeries) {
    SendCommand(st, Cmd + " " + std::to_string(N), KeepSeries);
}

void SendOnOff(TProgramState& st, const std::string& Cmd, bool On) {
    SendCommand(st, Cmd + (On ? " On" : " Off"), false);
}

void SendDouble(TProgramState& st, const std::string& Cmd, bool KeepSeries, double X) {
    SendCommand(st, Cmd + " " + FormatCommandReal(X), KeepSeries);
}

std::optional<int32_t> TryQueryInt(TProgramState& st, const std::string& Cmd, uint16_t WaitMs, bool HasQuestionMark,
                                   bool KeepSeries) {
    const auto line = Exchange(st, QueryText(Cmd, HasQuestionMark), KeepSeries, WaitMs);
    if (!line) return std::nullopt;
    return ParseOrFlag<int32_t>(st, *line, ParseAnswerInt);
}

int32_t QueryInt(TProgramState& st, const std::string& Cmd, uint16_t WaitMs, bool HasQuestionMark, bool KeepSeries) {
    const auto line = Exchange(st, QueryText(Cmd, HasQuestionMark), KeepSeries, WaitMs);
    if (!line) return 0;
    return ParseOrFlag<int32_t>(st, *line, ParseAnswerInt).value_or(kQueryIntError);
}

int32_t QueryIntArg(TProgramState& st, const std::string& Cmd, int32_t N) {
    return QueryInt(st, Cmd + "? " + std::to_string(N), 0, true, false);
}

std::optional<bool> TryQueryOnOff(TProgramState& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries) {
    const auto line = Exchange(st, QueryText(Cmd, HasQuestionMark), KeepSeries, 0);
    if (!line) return std::nullopt;
    const auto v = ParseOnOff(*line);
    if (!v) SetCommError(st);
    return v;
}

bool QueryOnOff(TProgramState& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries) {
    SendCommand(st, QueryText(Cmd, HasQuestionMark), KeepSeries);
    // Without an instrument the answer is "Not Pribor": neither word, so the flag is set as well.
    const auto v = ParseOnOff(ReadAnswerLine(st, false));
    if (!v) SetCommError(st);
    return v.value_or(false);
}

bool QueryOnOffArg(TProgramState& st, const std::string& Cmd, bool On) {
    return QueryOnOff(st, Cmd + (On ? "? On" : "? Off"), true, false);
}

std::optional<double> TryQueryDouble(TProgramState& st, const std::string& Cmd, bool HasQuestionMark,
                                     bool KeepSeries) {
    const auto line = Exchange(st, QueryText(Cmd, HasQuestionMark), KeepSeries, 0);
    if (!line) return std::nullopt;
    return ParseOrFlag<double>(st, *line, ParseAnswerReal);
}

double QueryDouble(TProgramState& st, const std::string& Cmd, bool HasQuestionMark, bool KeepSeries) {
    const auto line = Exchange(st, QueryText(Cmd, HasQuestionMark), KeepSeries, 0);
    if (!line) return 0.0;
    return ParseOrFlag<double>(st, *line, ParseAnswerReal).value_or(kQueryDoubleError);
}

double QueryDoubleArg(TProgramState& st, const std::string& Cmd, bool KeepSeries, double X) {
    return QueryDouble(st, Cmd + "? " + FormatCommandReal(X), true, KeepSeries);
}

}  // namespace zs
