// The styled-control base: the mouse path from presses to button calls, colours taken from the setting,
// the icon strip with its order table and background list, and the faults of its resources.
#include <gtest/gtest.h>

#include "framework/FrameworkTier.h"
#include "framework/HandlerKinds.h"
#include "framework/controls/ControlFakes.h"
#include "support/BindingFaults.h"

namespace zs::test {
namespace {

// Tests what the styled controls have in common, through a fake control of three buttons that
// records its presses and releases as text. A mouse event is turned into a button index, kept as
// the active button until the mouse comes up, and passed on as a press or release. Colours come
// from the bound setting, with defaults when there is none. Icons come from one strip picture: an
// order table maps a button to its icon, and a second list names the icons drawn without a
// background.
class StyledControlTest : public ::testing::Test {
protected:
    StyledControlTest() { host.Chain = {MenuPanel("Acq"), Form()}; }
    TFrameworkState fw;
    TNoBindingFaults faults{fw.BindingLog};
    TFakeHost host;
    // Built from fw.Env and host, so it must stay declared after both.
    TFakeControl c{fw.Env, host, 3};
};

// Makes the key and button state sent with a mouse event. On a release the button that came up is
// no longer in it, hence Held(false) there.
TShiftStateA Held(bool left, bool right = false, bool ctrl = false, bool alt = false) {
    TShiftStateA s;
    s.Left = left;
    s.Right = right;
    s.Ctrl = ctrl;
    s.Alt = alt;
    return s;
}

TEST_F(StyledControlTest, PressAndReleaseReachTheButtonUnderTheMouse) {
    c.MouseDown(mbLeftA, Held(true), 25, 5);
    EXPECT_EQ(c.ActiveBtn(), 2);
    c.MouseUp(mbLeftA, Held(false), 25, 5);
    EXPECT_EQ(c.ActiveBtn(), -1);
    // A press made by code (no keys, no buttons) presses button 0; one beside every button presses none.
    c.MouseDown(mbLeftA, TShiftStateA{}, 99, 99);
    c.MouseUp(mbLeftA, TShiftStateA{}, 99, 99);
    // With the left button held this is a real mouse press, so the point counts: x = 99 is beside
    // the buttons, and neither the press nor the release is passed on.
    c.MouseDown(mbLeftA, Held(true), 99, 5);
    c.MouseUp(mbLeftA, Held(false), 99, 5);
    EXPECT_EQ(c.Events, (std::vector<std::string>{"press 2", "release 2", "press 0", "release 0"}));
}

TEST_F(StyledControlTest, RightButtonPressesOnlyWhenEnabled) {
    c.MouseDown(mbRightA, Held(false, true), 5, 5);
    c.MouseUp(mbRightA, Held(false), 5, 5);
    EXPECT_TRUE(c.Events.empty());
    c.SetRightButtonEnabled(true);
    c.MouseDown(mbRightA, Held(false, true), 5, 5);
    EXPECT_TRUE(c.RightPressed());
    c.MouseUp(mbRightA, Held(false), 5, 5);
    // The right-button option does not extend to the middle button, which adds no event.
    c.MouseDown(mbMiddleA, TShiftStateA{.Middle = true}, 5, 5);
    c.MouseUp(mbMiddleA, TShiftStateA{}, 5, 5);
    EXPECT_EQ(c.Events, (std::vector<std::string>{"press 0", "release 0"}));
}

TEST_F(StyledControlTest, CtrlAltRightCopiesTheImageAndPressesNothing) {
    // Right presses are enabled here so that an empty event list shows the copy taking precedence.
    // The press is not remembered either, so the release that follows has nothing to complete.
    c.SetRightButtonEnabled(true);
    c.MouseDown(mbRightA, Held(false, true, true, true), 5, 5);
    c.MouseUp(mbRightA, Held(false, false, true, true), 5, 5);
    EXPECT_EQ(host.Copies, 1);
    EXPECT_TRUE(c.Events.empty());
    EXPECT_FALSE(c.MouseDowned());
}

TEST_F(StyledControlTest, APressDraggedOffTheControlStillCompletes) {
    c.MouseDown(mbLeftA, Held(true), 15, 5);
    // Leaving must not drop the active button, or the release would reach no one and the button
    // would stay down. The second leave, after the release, must not release it again.
    c.MouseLeave();
    c.MouseUp(mbLeftA, Held(false), 15, 5);
    c.MouseLeave();
    EXPECT_EQ(c.Events, (std::vector<std::string>{"press 1", "release 1"}));
}

TEST_F(StyledControlTest, FocusByMouseOnlyWhenAsked) {
    c.MouseDown(mbLeftA, Held(true), 5, 5);
    c.MouseUp(mbLeftA, Held(false), 5, 5);
    EXPECT_EQ(host.Focused, 0);
    c.SetEnableFocusByMouseClick(true);
    c.MouseDown(mbLeftA, Held(true), 5, 5);
    EXPECT_EQ(host.Focused, 1);
}

TEST_F(StyledControlTest, ColoursComeFromTheSettingAndFallBackWhenUnbound) {
    auto* h = fw.Root.AddOnOffCommand("Acq:Run", false, nullptr, nullptr);
    h->setBG_Color(0x123456);
    c.SetMnemonics("Run");
    EXPECT_EQ(c.BGColor(), 0x123456u);
    EXPECT_EQ(c.MainColor(), h->MainColor());
    // Counted after binding, which may repaint by itself.
    const int repaints = host.Repaints;
    c.UpdateColorsFromHandler();
    EXPECT_EQ(host.Repaints, repaints) << "no repaint while nothing changed";
    // Binding to a name that does not exist also lets go of the old setting, so its colours must
    // not linger.
    c.SetMnemonics("Missing");
    faults.Expect("no setting \"Acq:Missing\"");
    EXPECT_EQ(c.BGColor(), TAppleStyleControlAbstract::kDefaultBGColor);
    EXPECT_EQ(c.MainColor(), TAppleStyleControlAbstract::kDefaultMainColor);
}

TEST_F(StyledControlTest, LabelPlaceAndColour) {
    // The label starts 3 pixels right of the control's left edge and 15 above its top; the Y
    // spacing moves it further up, 100 - 15 - 4 = 81.
    EXPECT_EQ(c.LabelLeft(40), 43);
    EXPECT_EQ(c.LabelTop(100), 85);
    c.SetLabelSpacingY(4);
    EXPECT_EQ(c.LabelTop(100), 81);
    EXPECT_EQ(c.LabelFontColor(), TAppleStyleControlAbstract::kLabelColorEnabled);
    c.SetSwitherEnabled(false);
    EXPECT_EQ(c.LabelFontColor(), TAppleStyleControlAbstract::kLabelColorDisabled);
}

TEST(IconsOrders, ItemsRunOnFromTheirButton) {
    struct Case {
        const char* text;
        std::vector<int> first;  // entries 0..5
        bool ok;
    } cases[] = {
        {"0:3, 2:", {3, 4, -1, -1, -1, -1}, true},
        {"1:7", {0, 7, 8, 9, 10, 11}, true},
        {"4:0,1:2", {0, 2, 3, 4, 5, 6}, true},  // left to right: the later item wins
        {"no colon, 2:9", {0, 1, 9, 10, 11, 12}, true},
        {"1:5, x:2, 3:0", {0, 5, 6, 7, 8, 9}, false},  // parsed before the error stays
        {"64:1", {0, 1, 2, 3, 4, 5}, false},           // past the table
        {"-1:1", {0, 1, 2, 3, 4, 5}, false},
        {"2:abc", {0, 1, 2, 3, 4, 5}, false},
    };
    for (const Case& c : cases) {
        // Starts as all zeros, so the expected 0, 1, 2... shows that the parser itself fills in
        // button n = icon n first, even when the text is then refused. A pair b:i sets button b to
        // icon i and the later buttons to i + 1, i + 2 and so on; b: with no icon gives -1 from
        // there on.
        TOrderOfButtons t{};
        EXPECT_EQ(ParseIconsOrders(c.text, t), c.ok) << c.text;
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(t[i], c.first[i]) << c.text << " entry " << i;
    }
    TOrderOfButtons t{};
    ParseIconsOrders("60:120", t);
    // The run goes on to the last of the 64 entries, 120 + 3, and stops there.
    EXPECT_EQ(t[63], 123);
}

TEST(IconsWithoutBackground, ScanStopsAtTheFirstItemReachingTheIndex) {
    struct Case {
        const char* text;
        int index;
        bool background;
    } cases[] = {
        {"1, 4-6", 1, false}, {"1, 4-6", 4, false}, {"1, 4-6", 6, false}, {"1, 4-6", 3, true}, {"1, 4-6", 9, true},
        {"4-6, 1", 1, true},  {"", 0, true},        {"1, x", 0, true},    {"1, x", 3, false},  // the scan reaches the
                                                                                               // bad item
    };
    for (const Case& c : cases) {
        TIconsWithoutBackground w;
        w.Parse(c.text);
        // The scan goes from left to right and gives up at an item beyond the index. In "4-6, 1"
        // index 1 is settled at 4, so the 1 after it is not seen and the background stays; the
        // list must therefore be ascending. In "1, x" index 0 is settled before the bad item,
        // while index 3 runs into it and gets none.
        EXPECT_EQ(w.HasIconBackground(c.index), c.background) << c.text << " @" << c.index;
    }
}

TEST_F(StyledControlTest, IconRectsFollowTheOrderTable) {
    host.Strip = {96, 20};  // four icons of 24
    c.SetIcons_Res("STRIP");
    // Buttons 0 and 1 take icons 2 and 3, and from button 2 on there is no icon. Icon 2 begins at
    // 2 x 24 = 48.
    c.SetIcons_Orders("0:2, 2:");
    EXPECT_EQ(c.GetIconRect(0), (TRectA{48, 0, 72, 20}));
    EXPECT_EQ(c.GetIconRect(1), (TRectA{72, 0, 96, 20}));
    EXPECT_TRUE(c.GetIconRect(2).IsEmpty());
    EXPECT_EQ(c.GetIconRect(2, true), (TRectA{48, 0, 72, 20})) << "raw: not mapped";
    EXPECT_TRUE(c.GetIconRect(4, true).IsEmpty()) << "past the strip";
    EXPECT_TRUE(c.GetIconRect(64).IsEmpty());
    // The background index names an icon of the strip directly: button 3 has no icon in the order
    // table, yet icon 3 is found at x = 72.
    c.SetIcons_BG_Ind(3);
    EXPECT_EQ(c.GetBackgroundIconRect(), (TRectA{72, 0, 96, 20}));
}

TEST_F(StyledControlTest, AMissingPictureIsLoggedOnceAndPaintedWithout) {
    c.SetIcons_Res("NO_SUCH_STRIP");
    faults.Expect("no picture resource \"NO_SUCH_STRIP\"");
    // A failed load has to be remembered, or each paint would try the picture again and log
    // another fault.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(c.GetIconRect(i).IsEmpty());  // what each paint asks
    c.SetIcons_Res("NO_SUCH_STRIP");
    EXPECT_TRUE(faults.Take().empty()) << "the same name again is not loaded or logged again";
    EXPECT_EQ(host.Loaded.size(), 1u);
}

TEST_F(StyledControlTest, BadIconTextsAreLoggedOnceNeverFromPainting) {
    c.SetIcons_Orders("1:2, z:z");
    // Setting the same text again is no change, so it is neither parsed nor logged a second time.
    c.SetIcons_Orders("1:2, z:z");
    faults.Expect("Error in Icons_Orders: 1:2, z:z");
    c.SetIcons_WO_BG("3-");
    for (int i = 0; i < 5; ++i) c.HasIconBackground(i);
    faults.Expect("Error in Icons_WO_BG: 3-");
    ASSERT_TRUE(c.POrderOfButtons().has_value());
    // The part before the error stays in force: 1:2 was read before z:z failed.
    EXPECT_EQ((*c.POrderOfButtons())[1], 2);
    // An empty text removes the table altogether, which is not the same as a table holding -1.
    c.SetIcons_Orders("");
    EXPECT_FALSE(c.POrderOfButtons().has_value());
}

}  // namespace
}  // namespace zs::test
