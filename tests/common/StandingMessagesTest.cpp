// Messages of a set-up made again and again: each is shown once while it stands, and again after a
// set-up that went through to its end without it; one cut short ends nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/DialogService.h"

namespace zs {
namespace {

class TRecorded : public IDialogService {
public:
    void ShowMessage(const std::string& text) override { Shown.push_back(text); }
    int Ask(const std::string&, const std::string& text, const std::vector<std::string>&, int) override {
        Asked.push_back(text);
        return 1;
    }
    std::vector<std::string> Shown, Asked;
};

TEST(StandingMessages, ShownOnceWhileTheyStand) {
    const struct {
        std::vector<std::string> Raised;
        bool Completed;
        std::vector<std::string> Shown;
    } setups[] = {
        {{"A", "B", "A"}, true, {"A", "B"}},  // the same text twice in one set-up: once
        {{"A", "B"}, true, {}},
        {{"A"}, false, {}},  // cut short: B still stands
        {{"B"}, true, {}},   // A ends here
        {{"A", "B"}, true, {"A"}},
        {{}, true, {}},  // nothing stands any more
        {{"B", "C"}, false, {"B", "C"}},
    };
    TStandingMessages standing;
    TRecorded screen;
    for (const auto& s : setups) {
        screen.Shown.clear();
        IDialogService& d = standing.Begin(screen);
        for (const std::string& t : s.Raised) d.ShowMessage(t);
        standing.End(s.Completed);
        EXPECT_EQ(screen.Shown, s.Shown);
    }
    // Questions are never held back, and a set-up inside another is part of it.
    IDialogService& d = standing.Begin(screen);
    IDialogService& inner = standing.Begin(screen);
    EXPECT_EQ(&inner, &d);
    EXPECT_EQ(inner.Ask("Q", "go on?", {"Yes", "No"}, 0), 1);
    EXPECT_EQ(inner.Ask("Q", "go on?", {"Yes", "No"}, 0), 1);
    EXPECT_EQ(screen.Asked.size(), 2u);
    screen.Shown.clear();
    inner.ShowMessage("D");
    standing.End(true);
    EXPECT_TRUE(standing.InProgress());
    d.ShowMessage("D");
    standing.End(true);
    EXPECT_FALSE(standing.InProgress());
    EXPECT_EQ(screen.Shown, std::vector<std::string>{"D"});
}

}  // namespace
}  // namespace zs
