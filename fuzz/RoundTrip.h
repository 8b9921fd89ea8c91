#pragma once
// The round trip of a setting's reply (fuzz_round_trip), shared with the seed writer, which gives
// every setting the round trip's seed of its own.
#include <string>
#include <vector>

namespace zs {
struct TProgramState;
}

namespace zs::fuzz {

// The mnemonics of every handler of the tree, in the tree's creation order, except those skipped.
const std::vector<std::string>& RoundTripSettings(TProgramState& st);

// The settings whose replies do not read back as they were sent yet, each with why: faults reported
// to be mended. Take a setting off the list when it is mended, so that the target covers it again.
struct TSkippedSetting {
    const char* Mnemonic;  // a full mnemonic; "*" stands for one level, an ending ":" for a whole branch
    const char* Why;
};
const std::vector<TSkippedSetting>& SkippedSettings();

// ZS_FUZZ_SURVEY=1: the skipped settings take part, and a broken round trip is written once per setting
// (to stderr and the file ZS_FUZZ_FAULTS names) instead of stopping the run, so that one run lists what is
// still broken.
bool SurveyRoundTrips();

struct TRoundTrip {
    bool Queried = false;  // the setting answered its query (else there is nothing to send back)
    std::string First;     // the reply after the input's value was set
    std::string Second;    // the reply after the first reply was sent back
    bool Holds() const { return !Queried || First == Second; }
};
// Sets the value (any text; a refusal is fine), queries, sends the reply back, queries again. With
// "Header" off, as a client that sends replies back has it.
TRoundTrip RunRoundTrip(TProgramState& st, const std::string& mnemonic, const std::string& value);

}  // namespace zs::fuzz
