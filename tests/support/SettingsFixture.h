#pragma once
// A fresh settings framework per test: env, undo buffer (enabled) and a root tree with "Header".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/ProgramState.h"

namespace zs::test {

class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture() { state.Undo().SetEnabled(true); }

    TRootTreeSpider& root() { return state.Root(); }
    TSettingsEnv& env() { return state.Env(); }
    TUndoBuffer& undo() { return state.Undo(); }
    // One command line as a remote client sends it.
    std::string exec(const std::string& line) { return state.Root().Exec(line, false); }
    void headerOff() { exec("Header OFF"); }

    TProgramState state;
};

// Records the calls of before/after callbacks.
struct CallLog {
    std::vector<std::string> calls;
    std::vector<TWhoChangedVariable> origins;
    TApplChangeProc before() {
        return [this](TAppleHandler* h) {
            calls.push_back("before");
            origins.push_back(h->GetWhoChangedVariableWithoutAssert());
        };
    }
    TApplChangeProc after() {
        return [this](TAppleHandler* h) {
            calls.push_back("after");
            origins.push_back(h->GetWhoChangedVariableWithoutAssert());
        };
    }
    int count(const std::string& what) const {
        int n = 0;
        for (const auto& c : calls) n += c == what;
        return n;
    }
    void clear() {
        calls.clear();
        origins.clear();
    }
};

}  // namespace zs::test
