/*
 * Supports the calibration machines with report text, setting keys, branch-report parsing and
 * point statistics. A band key extends the channel and band words, and a branch key is a band key
 * with a longer name, so a change to one word reaches the keys built on it. The edge search
 * averages both ends of a record with the same running sums that give mean and deviation. Absent
 * points must stay out of those sums, since their marker is no voltage.
 */
#include "calibration/AutocalPort.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "signal/SignalTypes.h"

namespace zs {

void TAutocalReport::AppendToLast(const std::string& text) {
    // back() on an empty vector is undefined, so an empty report first gets a blank line.
    if (FLines.empty()) FLines.emplace_back();
    FLines.back() += text;
}

void TAutocalReport::ReplaceLast(const std::string& line) {
    if (FLines.empty()) FLines.emplace_back();
    FLines.back() = line;
}

std::string TAutocalReport::Text() const {
    std::string s;
    for (const std::string& l : FLines) s += l + "\r\n";
    return s;
}

bool TAutocalReport::Contains(const std::string& part) const {
    for (const std::string& l : FLines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

std::string AutocalChannelWord(int ch) { return "Ch" + std::to_string(ch + 1); }

std::string AutocalBandWord(int band) {
    static const char* const w[] = {"Full", "Middle", "Narrow"};
    return band >= 0 && band <= 2 ? w[band] : "?";
}

std::string VerticalBandKey(int ch, int band, const std::string& name) {
    return "Flash:Vertical:" + AutocalChannelWord(ch) + ":" + AutocalBandWord(band) + ":" + name;
}

std::string BranchKey(int ch, int band, int branch, const std::string& name) {
    return VerticalBandKey(ch, band, "Brnch" + std::to_string(branch + 1) + ":" + name);
}

std::optional<std::array<double, 8>> ParseDebugInfo(const std::string& answer, int ch, std::string& error) {
    std::string text = answer;
    // Separators collapse, so an empty field vanishes here and shows up only in the count of
    // values below.
    for (char& c : text)
        if (c == ',' || c == ';' || c == '\t') c = ' ';
    std::istringstream in(text);
    std::vector<double> v;
    std::string tok;
    while (in >> tok) {
        char* end = nullptr;
        const double x = std::strtod(tok.c_str(), &end);
        // The whole token must be a number: "1.5V" stops at V and is refused, as are nan and inf,
        // which strtod accepts.
        if (end == tok.c_str() || *end != '\0' || !std::isfinite(x)) {
            error = "Bad branch report of " + AutocalChannelWord(ch) + ": \"" + answer + "\"";
            return std::nullopt;
        }
        v.push_back(x);
    }
    // Channels are numbered from 1 in the answer: for ch 2 it must begin 1, 3 and hold eight more
    // values.
    if (v.size() != 10 || v[0] != 1 || v[1] != ch + 1) {
        error = "Bad branch report of " + AutocalChannelWord(ch) + ": \"" + answer + "\"";
        return std::nullopt;
    }
    std::array<double, 8> r{};
    for (size_t i = 0; i < 8; ++i) r[i] = v[i + 2];
    return r;
}

void TPointStats::AddPoints(const std::vector<double>& pts) {
    for (double v : pts)
        if (v != NoPointValue) Add(v);
}

double TPointStats::Deviation() const {
    if (N < 2) return 0;
    const double n = static_cast<double>(N);
    // Rounding can bring the difference of nearly equal sums just below zero; the clamp keeps sqrt
    // from returning NaN.
    return std::sqrt(std::max(0.0, (Sum2 - Sum * Sum / n) / (n - 1)));
}

std::optional<double> EdgeTimeNs(const TAutocalAcquisition& a, int ch) {
    const std::vector<double>& p = a.Points[static_cast<size_t>(ch)];
    if (p.size() < 100) return std::nullopt;
    TPointStats lo, hi;
    for (size_t i = 0; i < 51; ++i)
        if (p[i] != NoPointValue) lo.Add(p[i]);
    for (size_t i = p.size() - 50; i < p.size(); ++i)
        if (p[i] != NoPointValue) hi.Add(p[i]);
    if (!lo.N || !hi.N) return std::nullopt;
    // With a low of 0 V and a high of 3 V the level is 1 V.
    const double level = (2 * lo.Mean() + hi.Mean()) / 3;
    // The point before a crossing is the last present point before it.
    size_t prev = p.size();
    // Point 49 only seeds prev, so that a crossing at point 50 has a predecessor.
    for (size_t i = 49; i < p.size(); ++i) {
        if (p[i] == NoPointValue) continue;
        // Only a rising crossing passes, which also keeps the divisor below above zero.
        if (i >= 50 && prev < p.size() && p[i] >= level && p[prev] < level) {
            const double frac = (level - p[prev]) / (p[i] - p[prev]);
            // Gaps count by index: 0.5 V at 60 and 1.5 V at 62 cross 1 V at 61.
            const double idx = static_cast<double>(prev) + frac * static_cast<double>(i - prev);
            return (a.FirstTime[static_cast<size_t>(ch)] + idx * a.Period) * 1e9;
        }
        prev = i;
    }
    return std::nullopt;
}

long RoundAway(double x) { return std::lround(x); }

}  // namespace zs
