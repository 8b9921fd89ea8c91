#pragma once
// The analogue side of the emulated instrument for the calibrations: the simulated instrument's model
// of the converters, trigger comparators and calibration edge, driven only by what reached the
// instrument over the link (the channel offsets and bands, the calibration voltages, the trigger
// source and levels, the calibration modules' values and the timebase set-up). Each record it makes
// is sent as converter codes, which the program turns back into volts by the converter description
// the instrument answers; the branch reports and comparator readings are the model's.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calibration/AutocalPort.h"
#include "calibration/AutocalSimPlant.h"
#include "common/TextUtil.h"
#include "peer/PeerInstrument.h"

namespace zs::test {

class TPeerCalPlant : public peer::IPeerAnalog {
public:
    // The converter of every channel: its full scale in volts; its middle code and number of codes are the
    // model's.
    static constexpr double kFullScale = 2.0;

    TPeerCalPlant() {
        Plant.MiddleCode = 8192;
        Plant.CodeRange = 16384;
        // This instrument's own errors, apart from those of the simulated one.
        for (auto& bands : Plant.Errors)
            for (auto& e : bands) {
                e.Gain *= 1.012;
                e.Zero = -e.Zero * 0.8;
                e.OffsetGain = 2 - e.OffsetGain;
            }
        for (auto& t : Plant.Trig) t.ZeroCodes = -t.ZeroCodes;
        Plant.Setting = [this](const std::string& k) { return Value(k); };
    }

    TAutocalSimPlant Plant;

    // The calibration values a new instrument holds: no correction of its own errors.
    static std::vector<std::pair<std::string, std::string>> FactoryFlash() {
        std::vector<std::pair<std::string, std::string>> v;
        for (int ch = 0; ch < 4; ++ch) {
            for (int b = 0; b < 3; ++b) {
                v.emplace_back(VerticalBandKey(ch, b, "AdcGain"), "0");
                v.emplace_back(VerticalBandKey(ch, b, "AdcRef"), "32");
                v.emplace_back(VerticalBandKey(ch, b, "OffstZero"), "32768");
                v.emplace_back(VerticalBandKey(ch, b, "OffstGain"), "100");
                for (int j = 0; j < 8; ++j) {
                    v.emplace_back(BranchKey(ch, b, j, "Gain"), "0");
                    v.emplace_back(BranchKey(ch, b, j, "Offset"), "0");
                }
            }
            v.emplace_back("Flash:Vertical:" + AutocalChannelWord(ch) + ":TrigLevel:Zero", "32768");
            v.emplace_back("Flash:Vertical:" + AutocalChannelWord(ch) + ":TrigLevel:Gain", "100");
        }
        v.emplace_back("Flash:Calibrat:CalVoltage", "0.15");
        v.emplace_back("Flash:TB:DacPhasing", "32768");
        // Interpolator levels a little off the converter's own.
        v.emplace_back("Flash:TB:Interp:LowLvl", "10000");
        v.emplace_back("Flash:TB:Interp:HighLvl", "50000");
        v.emplace_back("Flash:TB:Interp:Inversion", "ON");
        return v;
    }
    // Puts the factory values into the instrument's calibration memory and hooks the model in.
    void InstallInto(peer::TPeerInstrument& p) {
        p.EnableFlashMemory(true);
        for (const auto& [k, v] : FactoryFlash()) {
            p.SetFlashValue(k, v);
            FValues[UpperAscii(k)] = Number(v);
        }
        const std::string adc = std::to_string(kFullScale) + "," + std::to_string(std::lround(Plant.MiddleCode)) + "," +
                                std::to_string(std::lround(Plant.CodeRange));
        for (int ch = 1; ch <= 4; ++ch) p.SetAnswer("Ch" + std::to_string(ch) + ":GetAdcInfo?", adc);
        p.SetAnalog(this);
    }

    // A calibration value the instrument's memory holds in place of the factory's (after InstallInto).
    void HoldFlash(peer::TPeerInstrument& p, const std::string& key, const std::string& value) {
        p.SetFlashValue(key, value);
        FValues[UpperAscii(key)] = Number(value);
    }
    // The timebase of an instrument calibrated before: the phasing DAC in the middle of its stable range
    // and the phase it gives there, so that a calibration offered the short mode keeps them.
    void HoldCalibratedTimebase(peer::TPeerInstrument& p) {
        HoldFlash(p, "Flash:TB:DacPhasing", std::to_string(Plant.IdealPhasingDac()));
        HoldFlash(p, "Flash:TB:PhasePoint", std::to_string(Plant.EdgeEarlyNs + 2));
    }

    // The value the instrument works with, by the program's mnemonic.
    double Value(const std::string& key) const {
        // In capitals, in a buffer of the thread's own: the model reads its settings many times a record.
        thread_local std::string u;
        u.assign(key);
        for (char& c : u)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // The converter's range is fixed: a division is an eighth of the full scale.
        if (u.size() == 9 && u.rfind("CH", 0) == 0 && u.compare(3, 6, ":SCALE") == 0) return kFullScale / 8;
        const auto it = FValues.find(u);
        return it == FValues.end() ? 0 : it->second;
    }
    int Records() const { return FRecords; }

    void OnLine(const std::string& line) override {
        Plant.Command(line);
        const std::string u = UpperAscii(line);
        const size_t blank = u.find(' ');
        std::string path = u.substr(0, blank);
        const std::string arg = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (arg.empty()) return;
        const double number = Number(arg);
        const bool query = path.back() == '?';
        if (query) path.pop_back();
        if (path.rfind("FLASH:", 0) == 0) {
            FValues[path] = number;
        } else if (path.size() > 4 && path.rfind("CH", 0) == 0 && path[3] == ':') {
            const std::string ch = "CH" + path.substr(2, 1);
            const std::string what = path.substr(4);
            if (what == "OFFSET") FValues[ch + ":OFFSET"] = number;
            if (what == "CALVOLTAGE") FValues["SHADOW:" + ch + ":CALVOLT"] = number;
            if (what == "BAND") {
                const std::string b = UpperAscii(arg);
                FValues[ch + ":BAND"] = b == "MIDDLE" ? 1 : b == "NARROW" ? 2 : 0;
            }
        } else if (path == "TRIG:HF:CHANNEL") {
            const std::string c = UpperAscii(arg);
            if (c.size() == 3 && c.rfind("CH", 0) == 0) FValues["TRIG:ANALOG:SOURCE"] = c[2] - '1';
        } else if (path.rfind("TRIG:HF:CH", 0) == 0 && path.size() == 17 && path.compare(11, 6, ":LEVEL") == 0) {
            FValues["TRIG:ANALOG:CH" + path.substr(10, 1) + ":LEVEL"] = number;
        } else if (path == "ACQ:CHANNELS") {
            std::istringstream in(arg);
            FChannels = 0;
            for (int c = 0; in >> c;)
                if (c >= 1 && c <= 4) FChannels |= static_cast<uint8_t>(1u << (c - 1));
        } else if (path == "ACQ:RECORDLEN") {
            FRecordLength = std::atoi(arg.c_str());
        } else if (path == "TB:PRETRIGPNT") {
            FPretrig = std::atoi(arg.c_str());
        } else if (path == "ACQ:RANDKEXPAND") {
            FExpand = std::max(1, std::atoi(arg.c_str()));
        } else if (path == "TB:TIMEBYPOINT") {
            FPeriod = number;
        } else if (path == "TB:MODE") {
            FSampling = UpperAscii(arg) == "REALTIME" ? csRealTime : csRandomEt;
        }
    }

    std::optional<std::string> Answer(const std::string& line) override {
        const std::string u = UpperAscii(line);
        for (const char* q :
             {"TEST:OTHER:DEBUGINF?", "TRIG:HF:COMPARVALUE?", "RUN:INTERPOL:STARTTEST?", "RUN:INTERPOL:GETHIST?"})
            if (u.rfind(q, 0) == 0) return Plant.Answer(line);
        return std::nullopt;
    }

    // One record: in real time one part, in random equivalent time as many parts as the record length and
    // the expansion ask for. Each part starts at a random offset e after the trigger, within one converter
    // period, which its time-offset block carries (the 2 ns steps as the coarse count, the rest as the
    // interpolator's code); its first sample lies the pretrigger count of periods before that.
    std::vector<uint16_t> RecordWords() override {
        ++FRecords;
        const bool et = FSampling == csRandomEt;
        const double period = et ? 2e-9 : FPeriod;
        const int perPart = et ? std::max(FPretrig, 0) + FRecordLength + 1 : FRecordLength;
        int channels = 0;
        for (int ch = 0; ch < 4; ++ch) channels += (FChannels >> ch) & 1;
        const int parts = et ? std::clamp(std::min(20000 / ((channels + 1) * perPart + 5), FExpand), 1, 1000) : 1;
        std::array<double, 4> offset{};
        for (size_t ch = 0; ch < 4; ++ch) offset[ch] = Value("Ch" + std::to_string(ch + 1) + ":Offset");
        const bool inverted = Value("Flash:TB:Interp:Inversion") != 0;
        std::vector<uint16_t> words;
        words.reserve(static_cast<size_t>(parts) * static_cast<size_t>(perPart * channels + 5));
        for (int part = 0; part < parts; ++part) {
            const double e = std::uniform_real_distribution<double>(0, period)(FRng);
            // The coarse count runs 10 ahead; the interpolator counts down its range when it is inverted.
            const auto steps = static_cast<uint32_t>(std::floor(e / 2e-9));
            const uint32_t coarse = steps + 10;
            const double fine = e / 2e-9 - steps;
            const double along = inverted ? 1 - fine : fine;
            const auto code =
                static_cast<uint16_t>(Plant.InterpLow + std::floor(along * (Plant.InterpHigh - Plant.InterpLow)));
            peer::PutTimeOffsetBlock(words, coarse, code);
            TCalParams cp;
            cp.Channels = FChannels;
            cp.RecordLength = perPart;
            cp.SamplePeriod = period;
            cp.Sampling = FSampling;
            cp.Scale = kFullScale / 8;
            const TAutocalAcquisition a = Plant.Acquire(cp, e - FPretrig * period);
            for (int i = 0; i < perPart; ++i)
                for (int ch = 0; ch < 4; ++ch) {
                    if (!((FChannels >> ch) & 1)) continue;
                    const double v = a.Points[static_cast<size_t>(ch)][static_cast<size_t>(i)];
                    const long c = std::lround(Plant.MiddleCode +
                                               (v - offset[static_cast<size_t>(ch)]) / kFullScale * Plant.CodeRange);
                    words.push_back(static_cast<uint16_t>(std::clamp(c, 1L, 65535L)));
                }
        }
        return words;
    }

private:
    // A value as the instrument takes it: a number, or ON / OFF for a switch.
    static double Number(const std::string& text) {
        const std::string u = UpperAscii(text);
        if (u == "ON") return 1;
        if (u == "OFF") return 0;
        return std::atof(text.c_str());
    }

    std::unordered_map<std::string, double> FValues;
    uint8_t FChannels = 0x01;
    int FRecordLength = 500;
    double FPeriod = 2e-9;
    int FSampling = csRealTime;
    int FPretrig = 0;
    int FExpand = 1;
    int FRecords = 0;
    std::mt19937 FRng{20261216};
};

}  // namespace zs::test
