/*
 * Runs one setting through set, query, send back and query again, and hands both replies to the
 * caller to compare. The settings come from a walk of the handler tree, less those that match a
 * skip pattern level by level. The survey switch and the list are worked out on first use and kept
 * for the life of the process, so the environment must be set before then.
 */
#include "RoundTrip.h"

#include <algorithm>
#include <cstdlib>

#include "FuzzSupport.h"
#include "common/TextUtil.h"
#include "program/ProgramState.h"

namespace zs::fuzz {

const std::vector<TSkippedSetting>& SkippedSettings() {
    static const std::vector<TSkippedSetting> skipped = {
        {"Mask:Std:StdsList", "a report of the standards found, one per line, not a value"},
        {"Mask:Std:MasksList", "a report of the masks of the standard, one per line, not a value"},
        {"*IDN", "the instrument's identity, asked only"},
        {"*OPC", "whether the connection's operations have ended, asked; set, it takes no value"},
        {"*ESR", "the event status, cleared by its reading, asked only"},
        {"*CLS", "clears the event status, takes no value and answers nothing"},
        {"*WAI", "waits for the connection's operations, takes no value and answers nothing"},
    };
    return skipped;
}

bool SurveyRoundTrips() {
    static const bool survey = [] {
        const char* v = std::getenv("ZS_FUZZ_SURVEY");
        return v && std::string(v) == "1";
    }();
    return survey;
}

namespace {

// The levels of a mnemonic, upper case.
std::vector<std::string> Levels(const std::string& mnemonic) {
    // Starts with one empty level, so a text ending in ":" yields an empty last level, which is
    // how a branch pattern is recognised.
    std::vector<std::string> levels(1);
    for (const char c : UpperAscii(mnemonic)) {
        if (c == ':')
            levels.emplace_back();
        else
            levels.back() += c;
    }
    return levels;
}

// "*" stands for any one level; a pattern that ends in ":" takes the whole branch.
bool Matches(const std::string& pattern, const std::string& mnemonic) {
    std::vector<std::string> p = Levels(pattern);
    const std::vector<std::string> m = Levels(mnemonic);
    const bool branch = p.size() > 1 && p.back().empty();
    if (branch) p.pop_back();
    // A branch pattern "A:B:" is cut to A, B and so takes "a:b" and "A:B:C" but not "A". Only a
    // level that is exactly "*" is a wildcard; "*IDN" is compared as text.
    if (branch ? m.size() < p.size() : m.size() != p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] != "*" && p[i] != m[i]) return false;
    return true;
}

bool IsSkipped(const std::string& mnemonic) {
    // "Header" decides the form of every reply; the round trip keeps it off.
    if (Matches("Header", mnemonic)) return true;
    if (SurveyRoundTrips()) return false;
    return std::any_of(SkippedSettings().begin(), SkippedSettings().end(),
                       [&](const TSkippedSetting& s) { return Matches(s.Mnemonic, mnemonic); });
}

std::string Exec(TProgramState& st, const std::string& line, bool& failed) {
    std::string reply;
    // Assumed failed until the command returns, so a request broken off midway counts as refused.
    failed = true;
    AsRemoteRequest([&] {
        reply = st.Root().Exec(line, false);
        failed = false;
    });
    if (reply.starts_with("ERROR")) failed = true;
    return reply;
}

}  // namespace

const std::vector<std::string>& RoundTripSettings(TProgramState& st) {
    // Built from the state of the first call; later calls get the same list whichever state they
    // pass.
    static const std::vector<std::string> settings = [&st] {
        std::vector<std::string> all;
        st.Root().ForEachHandler([&](TAppleHandler& h) {
            if (!h.Command().empty() && !IsSkipped(h.Command())) all.push_back(h.Command());
        });
        if (all.empty()) Broken("the tree holds no settings");
        return all;
    }();
    return settings;
}

TRoundTrip RunRoundTrip(TProgramState& st, const std::string& mnemonic, const std::string& value) {
    TRoundTrip r;
    bool failed = false;
    Exec(st, "Header OFF", failed);
    // A refusal here is ignored: the next call overwrites the flag, and whatever the setting then
    // holds is queried.
    Exec(st, mnemonic + " " + value, failed);
    r.First = Exec(st, mnemonic + "?", failed);
    // Queried stays false, so Holds() is true for a setting that gives no reply.
    if (failed || r.First.empty()) return r;
    r.Queried = true;
    const std::string back = Exec(st, mnemonic + " " + r.First, failed);
    if (failed) {
        // The note stands in place of a second reply, so that Holds() sees a mismatch with First.
        r.Second = "(sending it back was refused: " + back + ")";
        return r;
    }
    r.Second = Exec(st, mnemonic + "?", failed);
    if (failed) r.Second = "(the second query was refused: " + r.Second + ")";
    return r;
}

}  // namespace zs::fuzz
