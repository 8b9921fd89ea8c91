#include "calibration/FrontPanel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "core/MainCommands.h"
#include "core/TextCommands.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/Connection.h"
#include "instrument/SettingsSenders.h"

namespace zs {

namespace {

TFrontPanelState& FP(TCalibrationTier& st) { return st.Calibration.FrontPanel; }

// The module stopped answering as it should: it is given up until the next detection, and the user is
// told once why.
void GiveUp(TCalibrationTier& st, const std::string& why) {
    TFrontPanelState& f = FP(st);
    f.LastError = why;
    if (f.Absent) return;
    f.Absent = true;
    st.Env().DialogService().ShowMessage("Front Panel: " + why + " The probe inputs are no longer watched.");
}

// One command with its answer of n bytes; none (and the module given up) when the answer has another
// count, stays the all-"FF" pattern after the bounded repeats, or the exchange failed.
std::optional<std::vector<int>> Ask(TCalibrationTier& st, const std::string& command, size_t n) {
    std::string answer;
    ProbeCommandWithAnswer(st, command, static_cast<int>(n), true, answer, 2);
    if (IsCommError(st)) {
        GiveUp(st, "no answer to \"" + command + "\".");
        return std::nullopt;
    }
    auto bytes = ParseProbeBytes(answer, n);
    if (!bytes) {
        GiveUp(st, "the answer to \"" + command + "\" does not hold " + std::to_string(n) + " numbers.");
        return std::nullopt;
    }
    if (std::all_of(bytes->begin(), bytes->end(), [](int b) { return b == 0xFF; })) {
        GiveUp(st, "the module answers \"" + command + "\" only with FF.");
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::array<int, 8>> ReadCodes(TCalibrationTier& st) {
    const auto a = Ask(st, "2 60 0", 8);
    if (!a) return std::nullopt;
    const auto b = Ask(st, "2 60 1", 8);
    if (!b) return std::nullopt;
    std::array<int, 8> codes{};
    for (size_t i = 0; i < 4; ++i) {
        codes[i] = (*a)[2 * i] << 8 | (*a)[2 * i + 1];
        codes[i + 4] = (*b)[2 * i] << 8 | (*b)[2 * i + 1];
    }
    return codes;
}

std::optional<std::vector<int>> ReadAlarm(TCalibrationTier& st) {
    // The first answer may still be the one from before the alarm: the second counts.
    if (!Ask(st, "2 07 0", 2)) return std::nullopt;
    return Ask(st, "2 07 0", 2);
}

void StorePresence(TCalibrationTier& st, const std::array<bool, 4>& present) {
    if (present == FP(st).Present) return;
    FP(st).Present = present;
    ApplyProbePresence(st);
}

}  // namespace

int ProbeChannelOfSlot(int slot) {
    for (int ch = 0; ch < 4; ++ch)
        if (kProbeSlotOfChannel[static_cast<size_t>(ch)] == slot) return ch;
    return -1;
}

std::optional<std::vector<int>> ParseProbeBytes(const std::string& answer, size_t n) {
    std::istringstream in(answer);
    std::vector<int> bytes;
    for (std::string word; in >> word;) {
        if (word.size() > 2 ||
            !std::all_of(word.begin(), word.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return std::nullopt;
        bytes.push_back(std::stoi(word, nullptr, 16));
    }
    if (bytes.size() != n) return std::nullopt;
    return bytes;
}

bool NextPresence(bool present, int code) {
    if (code < kProbePresentBelow) return true;
    if (code >= kProbeAbsentFrom) return false;
    return present;
}

bool DetectFrontPanel(TCalibrationTier& st) {
    TFrontPanelState& f = FP(st);
    f.Detected = false;
    f.Absent = false;
    f.LastError.clear();
    if (!IsInstrumentConnected(st)) return false;
    std::string answer;
    ProbeCommandWithAnswer(st, "1", 8, true, answer, 2);
    f.Detected = !IsCommError(st) && answer.find("32 41") != std::string::npos;
    return f.Detected;
}

bool IsFrontPanelPresent(const TCalibrationTier& st) {
    const TFrontPanelState& f = st.Calibration.FrontPanel;
    return HasFrontPanel(st) && f.Detected && !f.Absent;
}

std::optional<std::array<int, 8>> ReadFrontPanelAdcCodes(TCalibrationTier& st) {
    if (!IsFrontPanelPresent(st)) return std::nullopt;
    return ReadCodes(st);
}

void ReadFrontPanelProbeState(TCalibrationTier& st) {
    std::array<bool, 4> present{};
    if (IsFrontPanelPresent(st)) {
        const auto codes = ReadCodes(st);
        if (codes) {
            for (int ch = 0; ch < 4; ++ch) {
                const int code = (*codes)[static_cast<size_t>(kProbeSlotOfChannel[static_cast<size_t>(ch)])];
                FP(st).LastCode[static_cast<size_t>(ch)] = code;
                present[static_cast<size_t>(ch)] = NextPresence(FP(st).Present[static_cast<size_t>(ch)], code);
            }
        }
    }
    StorePresence(st, present);
}

int AlarmWindowLower(int code) { return code < 100 ? 0 : code - 100; }
int AlarmWindowUpper(int code) { return code >= 65436 ? 65535 : code + 100; }

std::string AlarmWindowCommand(int slot, int lower, int upper) {
    return FormatDot("2 70 %X %X %X %X %X", slot, upper >> 8, upper & 0xFF, lower >> 8, lower & 0xFF);
}

void HandleFrontPanelAlarm(TCalibrationTier& st, bool force) {
    std::array<bool, 4> present = FP(st).Present;
    for (int round = 0;; ++round) {
        const auto alarm = ReadAlarm(st);
        if (!alarm) break;
        std::array<bool, 4> flagged{};
        bool any = false;
        for (int ch = 0; ch < 4; ++ch) {
            const int bit = kProbeSlotOfChannel[static_cast<size_t>(ch)];
            flagged[static_cast<size_t>(ch)] = (round == 0 && force) || (*alarm)[1] != 0 || (((*alarm)[0] >> bit) & 1);
            any = any || flagged[static_cast<size_t>(ch)];
        }
        if (!any) break;
        if (round == kFrontPanelAlarmRounds) {
            GiveUp(st, "the probe alarm did not clear after " + std::to_string(kFrontPanelAlarmRounds) + " rounds.");
            break;
        }
        const auto codes = ReadCodes(st);
        if (!codes) break;
        for (int ch = 0; ch < 4; ++ch) {
            if (!flagged[static_cast<size_t>(ch)]) continue;
            const int slot = kProbeSlotOfChannel[static_cast<size_t>(ch)];
            const int code = (*codes)[static_cast<size_t>(slot)];
            FP(st).LastCode[static_cast<size_t>(ch)] = code;
            SendProbeCommand(st, AlarmWindowCommand(slot, AlarmWindowLower(code), AlarmWindowUpper(code)));
        }
        for (int ch = 0; ch < 4; ++ch)
            present[static_cast<size_t>(ch)] =
                NextPresence(present[static_cast<size_t>(ch)], FP(st).LastCode[static_cast<size_t>(ch)]);
    }
    // A module given up on tells nothing any more: every input counts as empty, as without the module.
    if (!IsFrontPanelPresent(st)) present = {};
    StorePresence(st, present);
}

void PollFrontPanel(TCalibrationTier& st, bool force) {
    if (IsCommError(st) || !IsFrontPanelPresent(st)) return;
    if (!force) {
        const auto alarm = TryQueryOnOff(st, "Probe:Getalarm", false, false);
        if (!alarm || !*alarm) return;
    }
    HandleFrontPanelAlarm(st, force);
}

void PollFrontPanelAfterBreak(TCalibrationTier& st) {
    BreakAcquisition(st, true);
    FP(st).AlarmAfterBreakDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
}

void ServeFrontPanelAlarmAfterBreak(TCalibrationTier& st) {
    auto& due = FP(st).AlarmAfterBreakDue;
    if (!due || std::chrono::steady_clock::now() < *due) return;
    due.reset();
    if (IsFrontPanelPresent(st)) HandleFrontPanelAlarm(st, false);
}

void ApplyProbePresence(TCalibrationTier& st) {
    const TFrontPanelState& f = FP(st);
    int bits = 0;
    for (int ch = 0; ch < 4; ++ch) {
        if (TAppleHandler* h = FindSetting(&st.Env(), "Ch" + std::to_string(ch + 1) + ":Atten:Dongle"))
            h->SetInvisible(!f.Present[static_cast<size_t>(ch)]);
        if (f.Present[static_cast<size_t>(ch)]) bits |= 1 << (ch + 2);
    }
    if (IsFrontPanelPresent(st)) SendProbeCommand(st, FormatDot("2 93 0 %.2X 3C 3C 3C", bits));
}

// ---- The test window's work ---------------------------------------------------------------------------
namespace {
std::string RawAnswer(TCalibrationTier& st, const std::string& command, int n) {
    std::string answer;
    ProbeCommandWithAnswer(st, command, n, true, answer, 2);
    return answer;
}
}  // namespace

std::string ProbeTestReadId(TCalibrationTier& st) {
    std::string id = RawAnswer(st, "2 99", 16);
    for (size_t at = 12, k = 0; k < 3 && at < id.size(); ++k, at += 13) id.insert(at, " ");
    return "Read device type (0x01):    " + RawAnswer(st, "1", 8) + "\r\nRead Unique ID (0x02 0x99): " + id + "\r\r\n";
}

std::string ProbeTestStartText(TProbeTestSession& s) {
    if (s.Running) return {};
    s.Counter = 0;
    for (TStat& t : s.Sts) t.NewStat();
    s.Running = true;
    return "\r\nCmnds:   (0x02 0x60 0x00)          (0x02 0x60 0x01)\r\n";
}

std::string ProbeTestTick(TCalibrationTier& st, TProbeTestSession& s, bool& done) {
    done = false;
    const std::string a = RawAnswer(st, "2 60 0", 8), b = RawAnswer(st, "2 60 1", 8);
    std::string out = FormatDot("%.2d   ", s.Counter) + a + "   " + b + "   (";
    const auto ba = ParseProbeBytes(a, 8), bb = ParseProbeBytes(b, 8);
    if (!ba || !bb) {
        // A short or garbled answer ends the run with a note instead of a reading.
        s.Running = false;
        done = true;
        return out + "bad answer)\r\nThe answers do not hold 8 numbers each: the run is stopped.\r\n";
    }
    for (size_t i = 0; i < 8; ++i) {
        const std::vector<int>& v = i < 4 ? *ba : *bb;
        const size_t j = i % 4;
        const int code = v[2 * j] << 8 | v[2 * j + 1];
        s.Sts[i].AddItem(code);
        out += FormatDot("%.4X", code) + (i == 3 ? "  " : i == 7 ? "" : " ");
    }
    out += ")\r\n";
    if (++s.Counter < kProbeTestReadings) return out;
    s.Running = false;
    done = true;
    out += "\r\nStatistics of " + std::to_string(s.Counter) + " measurements\r\n" + std::string(100, '-') + "\r\n";
    for (int slot = 0; slot < 8; ++slot) {
        const TStat& t = s.Sts[static_cast<size_t>(slot)];
        const int ch = ProbeChannelOfSlot(slot);
        const std::string label = ch < 0 ? "  -  " : " Ch" + std::to_string(ch + 1) + " ";
        char line[200];
        std::snprintf(line, sizeof line,
                      "   Channel %d (%s):  Mean = %7.1f; Min = %.5d; Max = %.5d; Max-Min = %.5d; StdDev = %fd\r\n",
                      slot + 1, label.c_str(), t.M(), static_cast<int>(t.Min()), static_cast<int>(t.Max()),
                      static_cast<int>(t.Max() - t.Min()), t.D());
        out += line;
        if (slot == 3) out += "\r\n";
    }
    return out;
}

std::string ProbeTestGetAlarm(TCalibrationTier& st) {
    const std::string raw = RawAnswer(st, "2 07 0", 2);
    std::string out = "\r\nCmnds: 0x02 0x07 0x00;  Answ = " + raw + "   ";
    const auto b = ParseProbeBytes(raw, 2);
    if (!b) return out + " (bad answer)\r\n";
    std::string bits, chans;
    for (int i = 0; i < 8; ++i) {
        const bool set = ((*b)[0] >> i) & 1;
        bits += set ? " 1" : " 0";
        if (set) chans += ProbeChannelOfSlot(i) < 0 ? " ?" : " Ch" + std::to_string(ProbeChannelOfSlot(i) + 1);
    }
    return out + " (" + bits + ") - " + chans + " - " + ((*b)[1] != 0 ? "Rst" : "NO Rst") + "\r\n";
}

std::string ProbeTestAdcCodes(TCalibrationTier& st) {
    const auto codes = ReadCodes(st);
    if (!codes) return "\r\nADC Codes: no valid answer (" + FP(st).LastError + ")";
    std::string out = "\r\nADC Codes:";
    for (int ch = 0; ch < 4; ++ch) {
        const int code = (*codes)[static_cast<size_t>(kProbeSlotOfChannel[static_cast<size_t>(ch)])];
        FP(st).LastCode[static_cast<size_t>(ch)] = code;
        out += FormatDot("%sCh%d=0x%.4X (%d)%s", ch ? "    " : "   ", ch + 1, code, code, ch < 3 ? ";" : "");
    }
    return out;
}

std::string ProbeTestSetFrames(TCalibrationTier& st) {
    std::string out;
    for (int slot = 0; slot < 8; ++slot) {
        const int ch = ProbeChannelOfSlot(slot);
        int lower = 0, upper = 65535;
        if (ch >= 0) {
            const int code = FP(st).LastCode[static_cast<size_t>(ch)];
            lower = AlarmWindowLower(code);
            upper = AlarmWindowUpper(code);
        }
        SendProbeCommand(st, AlarmWindowCommand(slot, lower, upper));
        out += FormatDot("\r\nLimits for ADC[%d] Setted:  %d .. %d", slot, lower, upper);
    }
    return out;
}

void ProbeTestSetSupply(TCalibrationTier& st, bool on) {
    FP(st).Supply12V = on;
    SendProbeCommand(st, std::string("2 93 0 ") + (on ? "3C" : "00") + " 3C 3C 3C");
}

void ShowProbeTestWindow(TCalibrationTier& st) {
    const int run = GetRunControlState(st);
    SetRunControlStop(st);
    // The run state comes back also when the window's work throws.
    try {
        CallHook(st.Calibration.Hooks.ShowProbeTestWindowModal);
    } catch (...) {
        SetRunControlState(st, run);
        throw;
    }
    SetRunControlState(st, run);
}

void InstallFrontPanel(TCalibrationTier& st) {
    TCalibrationTier* p = &st;
    st.Core.Hooks.FindFrontPanel = [p] { return DetectFrontPanel(*p); };
    st.Instrument.Acq.Engine.ReadFrontPanelProbeState = [p] {
        if (IsFrontPanelPresent(*p)) HandleFrontPanelAlarm(*p, false);
    };
}

}  // namespace zs
