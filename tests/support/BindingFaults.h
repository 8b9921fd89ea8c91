#pragma once
// Fails a test on every binding fault logged while the guard lives, except the ones the test takes as
// expected with Expect(). Put one beside the program state of any test that builds bound controls:
//     TProgramState st;
//     test::TNoBindingFaults faults(st.BindingLog());
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/controls/ErrorToLog.h"

namespace zs::test {

class TNoBindingFaults {
public:
    explicit TNoBindingFaults(const TErrorToLog& log) : FLog(log), FSeen(log.TotalCount()) {}
    ~TNoBindingFaults() {
        for (const std::string& f : Take()) ADD_FAILURE() << "binding fault: " << f;
    }
    TNoBindingFaults(const TNoBindingFaults&) = delete;
    TNoBindingFaults& operator=(const TNoBindingFaults&) = delete;

    // The faults logged since the last Take or Expect; they count as seen.
    std::vector<std::string> Take() {
        const size_t fresh = FLog.TotalCount() - FSeen;
        const auto& e = FLog.Entries();
        const size_t kept = fresh < e.size() ? fresh : e.size();
        std::vector<std::string> out(e.end() - static_cast<std::ptrdiff_t>(kept), e.end());
        FSeen = FLog.TotalCount();
        return out;
    }
    // Takes the new faults; each must contain `part`, and there must be `count` of them.
    void Expect(const std::string& part, size_t count = 1) {
        const std::vector<std::string> got = Take();
        EXPECT_EQ(got.size(), count) << "faults containing \"" << part << "\"";
        for (const std::string& f : got) EXPECT_NE(f.find(part), std::string::npos) << f;
    }

private:
    const TErrorToLog& FLog;
    size_t FSeen;
};

}  // namespace zs::test
