#include "AcqSettingsFixture.h"

#include "common/DotFormat.h"
#include "framework/SettingsAccess.h"

namespace zs::test {

namespace {
// Twelve digits: the atom rounding of a setting stays out of the way.
std::string N(double v) { return FormatDot("%.12g", v); }
}  // namespace

void SenderLog::Install(TSettingsSenderHooks& h) {
    auto add = [this](std::string s) { calls.push_back(std::move(s)); };
    h.SendHoldoffMode = [add](int m) { add("SendHoldoffMode " + std::to_string(m)); };
    h.SendHoldoffTime = [add](double x) { add("SendHoldoffTime " + N(x)); };
    h.SendHoldoffRandomLimit = [add](bool mx, double x) { add(std::string("SendHoldoffRandomLimit ") + (mx ? "max " : "min ") + N(x)); };
    h.SendHoldoffPatternLength = [add](int n) { add("SendHoldoffPatternLength " + std::to_string(n)); };
    h.SendHoldoffEventsDelay = [add](int n, bool nr) { add("SendHoldoffEventsDelay " + std::to_string(n) + (nr ? " norecalc" : "")); };
    h.SendHoldoffAddDelay = [add](bool on) { add(std::string("SendHoldoffAddDelay ") + (on ? "on" : "off")); };
    h.SendHoldoffSetCount = [add](int a, int b) { add("SendHoldoffSetCount " + std::to_string(a) + " " + std::to_string(b)); };
    h.SendTrigChannel = [add](int c) { add("SendTrigChannel " + std::to_string(c)); };
    h.SendTrigIntClkPeriod = [add](double x) { add("SendTrigIntClkPeriod " + N(x)); };
    h.SendTrigSlope = [add](int c, int sl) { add("SendTrigSlope " + std::to_string(c) + " " + std::to_string(sl)); };
    h.SendTrigHfMode = [add](int st) { add("SendTrigHfMode " + std::to_string(st)); };
    h.SendTrigLevel = [add](int c, double x) { add("SendTrigLevel " + std::to_string(c) + " " + N(x)); };
    h.SendTrigHysteresis = [add](int c, double x) { add("SendTrigHysteresis " + std::to_string(c) + " " + N(x)); };
    h.SendTrigMode = [add](bool t) { add(std::string("SendTrigMode ") + (t ? "Trig" : "Free")); };
    h.SendRecordLength = [add](int n, bool) { add("SendRecordLength " + std::to_string(n)); };
    h.SendPeakDetectRatio = [add](int n) { add("SendPeakDetectRatio " + std::to_string(n)); };
    h.SendTbModeCommand = [add](int m, bool seg) { add("SendTbModeCommand " + std::to_string(m) + (seg ? " seg" : "")); };
    h.SendTimeByPoint = [add](double x) { add("SendTimeByPoint " + N(x)); };
    h.SendPreTrigPoints = [add](int n) { add("SendPreTrigPoints " + std::to_string(n)); };
    h.SendAcqChannels = [add](uint8_t set, bool) { add("SendAcqChannels " + std::to_string(set)); };
    h.SendCalVoltage = [add](int c, double x) { add("SendCalVoltage " + std::to_string(c) + " " + N(x)); };
    h.SendChannelOffset = [add](int c, double x) { add("SendChannelOffset " + std::to_string(c) + " " + N(x)); };
    h.SendChannelBand = [add](int c, int b) { add("SendChannelBand " + std::to_string(c) + " " + std::to_string(b)); };
    h.SendChannelInvert = [add](int c, bool on) { add("SendChannelInvert " + std::to_string(c) + (on ? " on" : " off")); };
}

bool AcqSettingsFixture::SettingNumberOf(const std::string& mnemonic, double& v) {
    return SettingNumber(&env(), mnemonic, v);
}

}  // namespace zs::test
