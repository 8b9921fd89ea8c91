#include <gtest/gtest.h>

#include "common/Assert.h"
#include "core/DialogQev.h"
#include "core/HintStack.h"
#include "program/ProgramState.h"
#include "support/FakeDialogs.h"

namespace zs {
namespace {

class HintStackTest : public ::testing::Test {
protected:
    HintStackTest() {
        hints.SetTimer({[this](int ms) { due = now + ms; }, [this] { due = -1; }, [this] { return now; }});
    }
    // Lets time pass, firing the top hint's timer when it is due.
    void Pass(double ms) {
        const double end = now + ms;
        while (due >= 0 && due <= end) {
            now = due;
            due = -1;
            hints.TopHintExpired();
        }
        now = end;
    }
    double now = 0, due = -1;
    THintStack hints;
};

TEST_F(HintStackTest, AStackedHintComesBackWithTheTimeItHadLeft) {
    hints.AddHint("A", 3000, true, htInfo);
    Pass(1000);
    const int b = hints.AddHint("B", 0, false, htInfo);
    ASSERT_EQ(hints.Count(), 2u);
    EXPECT_EQ(hints.TimeMs(0), 2000);
    Pass(10000);  // B is permanent
    EXPECT_EQ(hints.Count(), 2u);
    hints.DelHint(b);
    ASSERT_EQ(hints.Count(), 1u);
    Pass(1999);
    EXPECT_EQ(hints.Count(), 1u);
    Pass(1);
    EXPECT_EQ(hints.Count(), 0u);
}

TEST_F(HintStackTest, UnstackedHintsAreGoneOnceCovered) {
    hints.AddHint("A", 3000, false, htInfo);
    hints.AddHint("B", 3000, false, htInfo);
    ASSERT_EQ(hints.Count(), 1u);
    EXPECT_EQ(hints.Text(0), "B");
    hints.AddHint("C", 3000, true, htInfo);
    Pass(2950);
    hints.AddHint("D", 500, true, htInfo);  // C had less than 100 ms left: dropped
    EXPECT_EQ(hints.Count(), 1u);
}

TEST_F(HintStackTest, ReAddingAndUpdating) {
    const int k = hints.AddHint("A", 3000, false, htInfo);
    Pass(2000);
    EXPECT_EQ(hints.AddHint("A", 3000, false, htInfo), k);  // a full 3000 ms again, same key word
    Pass(2999);
    EXPECT_EQ(hints.Count(), 1u);
    EXPECT_THROW(hints.AddHint("A", 3000, true, htInfo), EAssertionFailed);
    EXPECT_EQ(hints.UpdateHint(k, "A2", 3000, false, htInfo), k);
    EXPECT_EQ(hints.Text(0), "A2");
    const int s = hints.AddHint("S", 0, true, htError);
    EXPECT_NE(hints.UpdateHint(k, "A3", 3000, false, htInfo), k);  // k is not on top any more
    EXPECT_NE(s, k);
    hints.DelHint(12345);  // unknown key words are ignored
}

TEST(SplitHintText, BreaksAfterTheBestSeparator) {
    const auto width = [](const std::string& s) { return static_cast<int>(s.size()) * 10; };
    EXPECT_EQ(SplitHintText("short", 100, width), std::vector<std::string>{"short"});
    EXPECT_EQ(SplitHintText("aaaa bbbbb", 60, width), (std::vector<std::string>{"aaaa ", "bbbbb"}));
    EXPECT_EQ(SplitHintText("C:\\dir\\file-name x", 120, width),
              (std::vector<std::string>{"C:\\dir\\", "file-name x"}));
    // The rest does not fit the second line either: break at the width.
    EXPECT_EQ(SplitHintText("aaaa bbbbbbbbbbbb", 60, width), (std::vector<std::string>{"aaaa b", "bbbbbbbbbbb"}));
}

TEST(DlgQev, FocusFallsToTheNextVisibleButton) {
    struct Case {
        std::array<std::string, 3> captions;
        Tfocus focus;
        int active;
    };
    for (const Case& c : {Case{{"A", "B", "C"}, tfMiddle, 2}, Case{{"A", "N/U", "C"}, tfMiddle, 1},
                          Case{{"N/U", "N/U", "C"}, tfMiddle, 3}, Case{{"A", "B", "N/U"}, tfRight, 2},
                          Case{{"N/U", "N/U", "N/U"}, tfLeft, 0}}) {
        const TDlgQevLayout l = DlgQevLayout(c.captions, c.focus);
        EXPECT_EQ(l.ActiveButton, c.active) << c.captions[0] << c.captions[1] << c.captions[2];
        EXPECT_EQ(l.HasCancelButton, c.captions[2] != "N/U");
    }
}

TEST(DlgQev, ResultsAndTheTwoStageConfirmation) {
    TProgramState st;
    test::FakeDialogs d;
    st.Env().Dialogs = &d;
    d.answers = {0};  // the first visible button: the middle one here
    EXPECT_EQ(ShowDlgQev(st, "T", "x", "N/U", "OK", "Cancel", true, tfRight), kMrOk);
    EXPECT_EQ(ShowDlgQev(st, "T", "x", "N/U", "N/U", "N/U", true, tfLeft), kMrCancel);  // only the close box
    d.answers = {0, 0};
    EXPECT_TRUE(ConfirmTwice(st, "T", "Delete?", "Delete", "Keep", "All is lost."));
    EXPECT_NE(d.questions.back().find("All is lost.\r\r\r\r\n                   Are you sure?"), std::string::npos);
    d.answers = {-1};  // the first stage closed with the close box: no second stage
    const size_t asked = d.questions.size();
    EXPECT_FALSE(ConfirmTwice(st, "T", "Delete?", "Delete", "Keep", "x"));
    EXPECT_EQ(d.questions.size(), asked + 1);
}

TEST(TabOrder, ByPositionWithTheLaterOfEqualKeysFirst) {
    TTabNode panel;
    panel.IsContainer = true;
    auto ctl = [](int l, int t, bool stop = true) {
        TTabNode n;
        n.Left = l;
        n.Top = t;
        n.TabStop = stop;
        return n;
    };
    panel.Children = {ctl(9000, 0), ctl(0, 50), ctl(0, 50), ctl(10000, 0), ctl(5, 5, false)};
    SetTabStopOrderForContainer(panel, true);
    EXPECT_EQ(panel.Children[2].TabOrder, 0);  // added later of the two at (0, 50)
    EXPECT_EQ(panel.Children[1].TabOrder, 1);
    EXPECT_EQ(panel.Children[3].TabOrder, 2);  // "X10000" sorts as text, before "X9000"
    EXPECT_EQ(panel.Children[0].TabOrder, 3);
    EXPECT_EQ(panel.Children[4].TabOrder, -1);
    SetTabStopOrderForContainer(panel, false);
    EXPECT_EQ(panel.Children[3].TabOrder, 0);  // rows first: the top row first
    EXPECT_EQ(panel.Children[0].TabOrder, 1);
    TTabNode plain;
    EXPECT_THROW(SetTabStopOrderForContainer(plain, true), EAssertionFailed);
}

}  // namespace
}  // namespace zs
