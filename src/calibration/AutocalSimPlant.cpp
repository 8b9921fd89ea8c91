/*
 * Simulates the analogue side of an instrument with known errors, so that a calibration can run
 * without hardware. The constructor sets the errors and builds the setting names; after that
 * Acquire computes records from the errors and the settings read through Setting, while Command
 * and Answer play the text interface. Acquire leaves the mean code of each converter branch in
 * FLastBranches, which a later debug query reports, so the acquisition has to come first. The
 * gain, zero and spread methods apply the same formulas to the current settings and tell how much
 * error is left.
 */
#include "calibration/AutocalSimPlant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "calibration/CalibrationState.h"
#include "signal/TimeBaseSolver.h"

namespace zs {

namespace {

// Changes ASCII letters only, whatever the locale; Command and Answer compare the result with
// upper-case literals.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool Starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

}  // namespace

std::shared_ptr<TAutocalSimPlant> MakeDemoPlant() { return std::make_shared<TAutocalSimPlant>(); }

// Both branch tables sum to zero, and channel and band only rotate them, so with no corrections
// set the branches do not move a channel's mean gain or offset. Whoever changes one table value
// has to balance it with another. The gain also grows by 0.6 % per band: the first channel has
// 0.97 in band 0 and 0.97 * 1.012 = 0.98164 in band 2.
TAutocalSimPlant::TAutocalSimPlant() {
    const double gains[4] = {0.97, 1.025, 0.985, 1.04};
    const double zeros[4] = {0.007, -0.006, 0.004, -0.008};
    const double offsetGains[4] = {1.02, 0.985, 1.01, 0.975};
    const std::array<double, 8> brGain = {0.004, -0.003, 0.002, -0.001, -0.004, 0.003, -0.002, 0.001};
    const std::array<double, 8> brOffset = {15, -10, 5, -20, 10, 0, -5, 5};
    for (size_t ch = 0; ch < 4; ++ch)
        for (size_t b = 0; b < 3; ++b) {
            TBandErrors& e = Errors[ch][b];
            e.Gain = gains[ch] * (1 + 0.006 * static_cast<double>(b));
            e.Zero = zeros[ch] + 0.001 * static_cast<double>(b);
            e.OffsetGain = offsetGains[ch];
            for (size_t j = 0; j < 8; ++j) {
                e.BranchGain[j] = brGain[(j + ch) % 8];
                e.BranchOffset[j] = brOffset[(j + ch + b) % 8];
            }
        }
    const double trigZero[4] = {300, -200, 150, -100};
    const double trigGain[4] = {0.98, 1.015, 0.99, 1.0};
    for (size_t ch = 0; ch < 4; ++ch) Trig[ch] = {trigZero[ch], trigGain[ch]};
    // Runs from -100 ps at index 0 to +140 ps at index 6 and then repeats, so neighbouring
    // time-table entries need different corrections.
    for (size_t i = 0; i < DelayError.size(); ++i) DelayError[i] = (static_cast<double>(i % 7) - 3) * 40e-12 + 20e-12;
    for (int ch = 0; ch < 4; ++ch) {
        TChannelKeys& k = FKeys[static_cast<size_t>(ch)];
        const std::string w = AutocalChannelWord(ch);
        k.Band = w + ":Band";
        k.Scale = w + ":Scale";
        k.Offset = w + ":Offset";
        k.CalVolt = "SHADOW:" + w + ":CalVolt";
        for (int band = 0; band < 3; ++band) {
            TBandKeys& b = k.Bands[static_cast<size_t>(band)];
            b.AdcGain = VerticalBandKey(ch, band, "AdcGain");
            b.AdcRef = VerticalBandKey(ch, band, "AdcRef");
            b.OffstZero = VerticalBandKey(ch, band, "OffstZero");
            b.OffstGain = VerticalBandKey(ch, band, "OffstGain");
            for (int j = 0; j < 8; ++j) {
                b.BranchGain[static_cast<size_t>(j)] = BranchKey(ch, band, j, "Gain");
                b.BranchOffset[static_cast<size_t>(j)] = BranchKey(ch, band, j, "Offset");
            }
        }
    }
}

// Without a reader each setting is 0, which is not neutral: an OffstZero of 0 alone moves the zero
// by 32768 * 2.5 / 65536 = 1.25 V.
double TAutocalSimPlant::S(const std::string& key) const { return Setting ? Setting(key) : 0; }

// Matches by prefix, so "Test:COMNDADC 1", which the timebase calibration sends, is too short for
// either branch-report command and changes nothing here.
void TAutocalSimPlant::Command(const std::string& line) {
    const std::string u = Upper(line);
    if (Starts(u, "TRIG:HF:CHKCOMPARAT")) FComparatorCheck = u.find("ON") != std::string::npos;
    if (Starts(u, "TEST:COMNDADC 11")) FBranchReports = true;
    if (Starts(u, "TEST:COMNDADC 10")) FBranchReports = false;
}

double TAutocalSimPlant::ComparatorOutput() {
    if (ComparatorStuck) return 1;
    if (!FComparatorCheck) return 0;
    // The mask keeps the source within the four entries of Trig.
    const int c = static_cast<int>(S("Trig:Analog:Source")) & 3;
    const std::string ch = AutocalChannelWord(c);
    const double level = S("Trig:Analog:" + ch + ":Level");
    const double input = S("SHADOW:" + ch + ":CalVolt");
    const double zero = S("Flash:Vertical:" + ch + ":TrigLevel:Zero");
    const double gain = S("Flash:Vertical:" + ch + ":TrigLevel:Gain");
    const auto& t = Trig[static_cast<size_t>(c)];
    // The threshold equals the set level once Zero is 32768 + ZeroCodes and Gain times the
    // built-in gain makes 100 %. One zero code is worth 5 / 131072 V, about 38 uV, so 300 codes
    // shift the threshold by some 11.4 mV.
    const double threshold = level * gain / 100 * t.Gain + (zero - 32768 - t.ZeroCodes) * 5.0 / 131072;
    return input > threshold ? 1 : 0;
}

// Returns nullopt for a query it does not know, which differs from the "0" given for a debug query
// with a bad channel.
std::optional<std::string> TAutocalSimPlant::Answer(const std::string& line) {
    const std::string u = Upper(line);
    const size_t blank = u.find(' ');
    const std::string path = u.substr(0, blank);
    std::istringstream args(blank == std::string::npos ? std::string() : u.substr(blank + 1));
    char buf[64];
    if (path == "TEST:OTHER:DEBUGINF?") {
        int n = 0;
        args >> n;
        // Arguments 11 to 14 select the channels 0 to 3; a missing argument leaves n at 0 and so
        // falls out of the range.
        const int ch = n - 11;
        if (ch < 0 || ch > 3) return "0";
        std::string s = "1, " + std::to_string(ch + 1);
        for (double v : FLastBranches[static_cast<size_t>(ch)]) {
            std::snprintf(buf, sizeof buf, ", %.4f", FBranchReports ? v : 0.0);
            s += buf;
        }
        return s;
    }
    if (path == "TRIG:HF:COMPARVALUE?") return std::to_string(static_cast<int>(ComparatorOutput()));
    if (path == "RUN:INTERPOL:STARTTEST?") {
        // Two counts, then the first and last filled bin. A bin covers four codes, so 12000 and
        // 47000 are reported as 3000 and 11750.
        std::snprintf(buf, sizeof buf, "%d %d %d %d", 40000, 40000, InterpLow / 4, InterpHigh / 4);
        return std::string(buf);
    }
    if (path == "RUN:INTERPOL:GETHIST?") {
        int first = 0, n = 0;
        args >> first >> n;
        std::string s;
        for (int i = 0; i < n; ++i) {
            const int bin = first + i;
            s += (i ? " " : "") + std::to_string(bin >= InterpLow / 4 && bin <= InterpHigh / 4 ? 10 : 0);
        }
        return s;
    }
    if (Starts(path, "FLASH:TB:FINEDTIME") && !path.empty() && path.back() == '?') {
        // The prefix is 18 characters long, so the entry's index starts right after it, and atoi
        // stops at the question mark.
        const int index = std::atoi(path.c_str() + 18);
        long code = 0;
        args >> code;
        // Flipping the lowest bit gives an echo that is wrong by one code, enough for a comparison
        // with the written value to notice.
        return std::to_string(index == FineTimeAnswerFault ? code ^ 1 : code);
    }
    return std::nullopt;
}

// A branch gain setting counts in 1/8192 parts: a branch error of +0.004 is cancelled by about
// -32.6. AdcRef works downwards, so a value above 32 lowers the gain.
double TAutocalSimPlant::EffectiveGain(int ch, int band) const {
    const auto& e = Errors[static_cast<size_t>(ch)][static_cast<size_t>(band)];
    double f = 0;
    for (int j = 0; j < 8; ++j)
        f += (1 + e.BranchGain[static_cast<size_t>(j)]) * (1 + S(BranchKey(ch, band, j, "Gain")) / 8192) / 8;
    return e.Gain * std::pow(kCoarseStep, S(VerticalBandKey(ch, band, "AdcGain"))) *
           std::pow(kFineStep, 32 - S(VerticalBandKey(ch, band, "AdcRef"))) * f;
}

// The zero error arises ahead of the amplifier and is multiplied by the gain, whereas the branch
// offsets are converter codes behind it and are turned into volts by the scale, 2048 codes to one
// scale unit. A zero of 0.007 V needs OffstZero about 183.5 codes above 32768.
double TAutocalSimPlant::ResidualZeroVolts(int ch, int band, double scale) const {
    const auto& e = Errors[static_cast<size_t>(ch)][static_cast<size_t>(band)];
    double o = 0;
    for (int j = 0; j < 8; ++j) o += (e.BranchOffset[static_cast<size_t>(j)] + S(BranchKey(ch, band, j, "Offset"))) / 8;
    const double zeroV = e.Zero - (S(VerticalBandKey(ch, band, "OffstZero")) - 32768) * 2.5 / 65536;
    return EffectiveGain(ch, band) * zeroV + o / (CodeRange / 8) * scale;
}

double TAutocalSimPlant::EffectiveOffsetGain(int ch, int band) const {
    return S(VerticalBandKey(ch, band, "OffstGain")) / 100 *
           Errors[static_cast<size_t>(ch)][static_cast<size_t>(band)].OffsetGain;
}

// Deviations are taken relative to the branches' own mean, so a gain error common to all eight
// does not count as spread.
double TAutocalSimPlant::BranchGainSpread(int ch, int band) const {
    const auto& e = Errors[static_cast<size_t>(ch)][static_cast<size_t>(band)];
    std::array<double, 8> f{};
    double mean = 0;
    for (size_t j = 0; j < 8; ++j) {
        f[j] = (1 + e.BranchGain[j]) * (1 + S(BranchKey(ch, band, static_cast<int>(j), "Gain")) / 8192);
        mean += f[j] / 8;
    }
    double spread = 0;
    for (double x : f) spread = std::max(spread, std::fabs(x - mean) / mean);
    return spread;
}

double TAutocalSimPlant::BranchOffsetSpread(int ch, int band) const {
    const auto& e = Errors[static_cast<size_t>(ch)][static_cast<size_t>(band)];
    std::array<double, 8> o{};
    double mean = 0;
    for (size_t j = 0; j < 8; ++j) {
        o[j] = e.BranchOffset[j] + S(BranchKey(ch, band, static_cast<int>(j), "Offset"));
        mean += o[j] / 8;
    }
    double spread = 0;
    for (double x : o) spread = std::max(spread, std::fabs(x - mean));
    return spread;
}

double TAutocalSimPlant::ComparatorZeroError(int ch) const {
    return S("Flash:Vertical:" + AutocalChannelWord(ch) + ":TrigLevel:Zero") - 32768 -
           Trig[static_cast<size_t>(ch)].ZeroCodes;
}

double TAutocalSimPlant::ComparatorGain(int ch) const {
    return S("Flash:Vertical:" + AutocalChannelWord(ch) + ":TrigLevel:Gain") / 100 * Trig[static_cast<size_t>(ch)].Gain;
}

// NoiseVolts must stay above zero: the normal distribution requires it and the edge jitter divides
// by it. Channels outside cp.Channels are skipped and keep the branch means of their last
// acquisition.
TAutocalAcquisition TAutocalSimPlant::Acquire(const TCalParams& cp, std::optional<double> firstTime) {
    TAutocalAcquisition a;
    a.Period = cp.SamplePeriod > 0 ? cp.SamplePeriod : 2e-9;
    const int n = std::max(1, cp.RecordLength);
    std::normal_distribution<double> noise(0, NoiseVolts);
    std::uniform_real_distribution<double> unit(0, 1);
    const bool phasing = S("Flash:TB:Phasing") != 0;
    // Where the calibration edge crosses a third of its height.
    double edge = 1e-9;
    double first = -n / 2 * a.Period;
    if (cp.Sampling == csRandomEt) {
        const double d = S("Flash:TB:DacPhasing");
        // Near the ends of the range the relation is unstable: the edge lands anywhere in the period.
        const bool late = d >= PhasingFrom && d <= PhasingTo;
        // With the default limits the codes between 17500 and 22500 and between 53500 and 58500
        // are unstable; there the edge falls anywhere from 0.9 to 2.9 ns.
        const bool unstable =
            std::fabs(d - PhasingFrom) < PhasingUnstable || std::fabs(d - PhasingTo) < PhasingUnstable;
        edge = (EdgeEarlyNs + (unstable ? 2 * unit(FRng) : late ? 2 : 0)) * 1e-9;
    } else {
        const int idx = RealTimeDecimationIndexOfPeriod(a.Period);
        edge =
            1e-9 + (idx >= 0 && idx < static_cast<int>(DelayError.size()) ? DelayError[static_cast<size_t>(idx)] : 0);
        // The random start makes repeated records sample the edge at different points, which lets
        // the time-table phase close its bracket around the crossing.
        first += unit(FRng) * a.Period;
    }
    if (firstTime) first = *firstTime;
    // Dividing by NoiseVolts leaves a unit normal value, so the jitter is 5 ps whatever the noise
    // level.
    edge += noise(FRng) / NoiseVolts * 5e-12;
    // Drawn once per acquisition, so all channels move together and averaging within a record
    // cannot remove it.
    const double wander = ZeroWander * (2 * unit(FRng) - 1);
    const double ramp = 3e-10;
    const double cpd = CodeRange / 8;
    for (int ch = 0; ch < 4; ++ch) {
        if (!((cp.Channels >> ch) & 1)) continue;
        const auto c = static_cast<size_t>(ch);
        const TChannelKeys& k = FKeys[c];
        const int band = std::clamp(static_cast<int>(S(k.Band)), 0, 2);
        const TBandKeys& bk = k.Bands[static_cast<size_t>(band)];
        const double setScale = S(k.Scale), scale = setScale > 0 ? setScale : cp.Scale;
        const double offset = S(k.Offset);
        const double dc = S(k.CalVolt) + (ch == 0 ? SignalOnInput : 0);
        const auto& e = Errors[c][static_cast<size_t>(band)];
        const double gain = e.Gain * std::pow(kCoarseStep, S(bk.AdcGain)) * std::pow(kFineStep, 32 - S(bk.AdcRef));
        const double applied = offset * S(bk.OffstGain) / 100 * e.OffsetGain;
        const double zeroV = e.Zero + wander - (ZeroCodeIgnored ? 0 : (S(bk.OffstZero) - 32768) * 2.5 / 65536);
        std::array<double, 8> bf{}, bo{}, sum{};
        std::array<int, 8> cnt{};
        // The corrections are read once per record because each S call looks up a setting by name.
        for (size_t j = 0; j < 8; ++j) {
            bf[j] = (1 + e.BranchGain[j]) * (1 + S(bk.BranchGain[j]) / 8192);
            bo[j] = e.BranchOffset[j] + S(bk.BranchOffset[j]);
        }
        a.FirstTime[c] = first;
        std::vector<double>& pts = a.Points[c];
        pts.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // The eight branches take the samples in turn, so point 9 belongs to branch index 1.
            const auto j = static_cast<size_t>(i % 8);
            double v = dc;
            if (phasing && !(NoRealTimeEdge && cp.Sampling == csRealTime)) {
                // The phasing edge is switched onto the channel in place of its input.
                const double t = first + i * a.Period - (edge - ramp / 3);
                // The shift by ramp / 3 puts the voltage at exactly a third of EdgeVolts at the
                // time edge.
                v = t <= 0 ? 0 : t >= ramp ? EdgeVolts : EdgeVolts * t / ramp;
            } else if (Input) {
                v += Input(ch, FInputTime + i * a.Period);
            }
            const double analog = gain * (v - applied + zeroV + noise(FRng));
            // The code is neither rounded nor limited to the converter's range.
            double code = MiddleCode + analog / scale * cpd * bf[j] + bo[j];
            if (DeadBranch && ch == 0 && j == 0) code = MiddleCode;
            sum[j] += code;
            ++cnt[j];
            // The nominal offset is added back here, while the analogue path subtracted the
            // applied one, so an offset-gain error shows up as a shift proportional to the offset.
            pts[static_cast<size_t>(i)] = (code - MiddleCode) / cpd * scale + offset;
        }
        // A record of fewer than eight points leaves some branches without samples; they report
        // the middle code.
        for (size_t j = 0; j < 8; ++j) FLastBranches[c][j] = cnt[j] ? sum[j] / cnt[j] : MiddleCode;
    }
    // Untriggered by the inputs: the next acquisition finds them at another phase.
    FInputTime += n * a.Period + 1.37e-6;
    return a;
}

}  // namespace zs
