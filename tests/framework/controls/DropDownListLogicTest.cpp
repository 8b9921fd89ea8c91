// The list boxes' rules without widgets: item and row maps, the face text, keys, the dropped list's width
// and placement, and each kind reading its own kind of setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/HandlerKinds.h"
#include "framework/controls/DropDownListLogic.h"
#include "support/SettingsFixture.h"

namespace zs {
namespace {

// Drives TDropDownListLogic without a widget, over settings registered under root(), and checks
// the free functions for the box's parts and the dropped list. A list is given a setting through
// SetHandler; UpdateFromHandler then pulls in the value, the disabled items and, for the fly and
// source kinds, the texts, while a choice made in the list is written back to the setting. Items
// number the whole list and rows number what is dropped, so the two differ once an item is
// disabled. After changing a setting the tests call UpdateFromHandler before they read the list.
class DropDownLists : public test::SettingsFixture {
protected:
    DropDownLists() { headerOff(); }
};

TEST_F(DropDownLists, DisabledItemHasNoRowAndRowsMapBack) {
    auto* h = root().AddRadioSwCommand("Mode", {.ItemMnemonics = "A,B,C"});
    TDropDownListLogic l(ddkRadio);
    l.SetItems({"A", "B", "C"});
    l.SetHandler(h);
    // Bit n of the mask disables item n: 0b010 takes out B, which leaves row 0 = item 0 and row 1
    // = item 2.
    h->SetDisableBtns(0b010);
    ASSERT_TRUE(l.UpdateFromHandler());
    EXPECT_EQ(l.DroppedRows(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(l.RowOfItem(1), kDisabledRow);
    EXPECT_EQ(l.ItemOfRow(1), 2);
    l.ConvertDropDownNumberToItemIndexAndSetIt(1);
    EXPECT_EQ(h->GetValueForProgram(), 2) << "the second row is item C";
    EXPECT_EQ(l.GetItemText(), "C");
    // Down on the last enabled item does nothing; Up skips the disabled one and tells the setting.
    l.SelectNext();
    EXPECT_EQ(h->GetValueForProgram(), 2);
    // From C (2) the step passes over the disabled B (1) and lands on A (0).
    l.SelectPrevious();
    EXPECT_EQ(h->GetValueForProgram(), 0);
    l.SelectNext();
    EXPECT_EQ(h->GetValueForProgram(), 2);
    // A remote change is followed.
    exec("Mode A");
    l.UpdateFromHandler();
    EXPECT_EQ(l.ItemIndex(), 0);
    // Rows past the enabled ones select nothing.
    l.ConvertDropDownNumberToItemIndexAndSetIt(5);
    // Two rows are dropped, so row 5 maps to no item and the value stays at A.
    EXPECT_EQ(h->GetValueForProgram(), 0);
}

TEST_F(DropDownLists, FaceTexts) {
    TDropDownListLogic radio(ddkRadio), fly(ddkFly);
    EXPECT_EQ(radio.GetItemText(), "No Items");
    radio.SetItems({"Ch1\tChannel 1"});
    EXPECT_EQ(radio.GetItemText(), "Ch1\tChannel 1") << "a fixed list shows its plain item";
    fly.SetItems({"Ch1\tChannel 1", "B"});
    EXPECT_EQ(fly.GetItemText(), "Ch1   Channel 1");
    // The index 5 lies past Y, the last item (1), so the face shows an error text instead of an
    // item.
    auto* f = root().AddFlyListBoxHandler("Fly", "?", 5, nullptr, nullptr);
    fly.SetHandler(f);
    f->SetItemsDelimitedStrings("X,Y");
    ASSERT_TRUE(fly.UpdateFromHandler());
    EXPECT_EQ(fly.GetItemText(), "Bad Items") << "an index past the items";
    EXPECT_EQ(fly.Items(), (std::vector<std::string>{"X", "Y"}));
}

TEST_F(DropDownLists, SourceListTakesItemsHiddenSourcesAndColours) {
    auto* s = root().AddSourceListBoxHandler(
        "Src", {.InitVal = 0,
                .GetTextAndBgColorOfItem =
                    [](int item, uint32_t& t, uint32_t& b) {
                        t = 0x100 + static_cast<uint32_t>(item);
                        b = 0x200 + static_cast<uint32_t>(item);
                    },
                .GetSourceItemsDelimitedStrings = [] { return std::string("\"Ch1\tChannel 1\",Ch2,Ch3,Ch4"); },
                .ItemMnemonics = "Ch1,Ch2,Ch3,Ch4"});
    // Bit 3 hides Ch4. A hidden item keeps its place and is marked in its text, so the indices of
    // the others do not shift.
    s->SetCommonHiddenBtns(1u << 3);
    TDropDownListLogic l(ddkSource);
    uint32_t t = 0, b = 0;
    l.FaceColors(t, b);
    EXPECT_EQ(t, 0x0000FFu) << "unbound: red on white";
    EXPECT_EQ(b, 0xFFFFFFu);
    l.SetHandler(s);
    ASSERT_TRUE(l.UpdateFromHandler());
    EXPECT_EQ(l.GetItemText(), "Ch1   Channel 1");
    EXPECT_EQ(l.Items()[3], "Ch4  (Hidden)");
    EXPECT_EQ(l.AfterRegistrationFault("lbSource"), "");
    s->SetIndividualDisableBtns(0b0010);
    l.UpdateFromHandler();
    l.RowColors(1, t, b);
    EXPECT_EQ(t, 0x102u) << "row 1 is Ch3 with Ch2 disabled";
    // A hidden item can still be set by its item index; the face then takes the colours of item 3,
    // 0x200 + 3 for the background.
    l.SetItemIndex(3);
    EXPECT_EQ(s->GetValueForProgram(), 3);
    l.FaceColors(t, b);
    EXPECT_EQ(b, 0x203u);
}

TEST_F(DropDownLists, WrongKindAndItemCountFaults) {
    auto* onOff = root().AddOnOffCommand("Sw", false, nullptr, nullptr);
    auto* radio = root().AddRadioSwCommand("Sel", {.ItemMnemonics = "A,B,C"});
    TDropDownListLogic l(ddkRadio);
    l.SetItems({"A", "B"});
    l.SetHandler(onOff);
    EXPECT_FALSE(l.UpdateFromHandler());
    EXPECT_FALSE(l.WrongKindFault().empty());
    l.SetHandler(radio);
    // Two list items against three mnemonics is a fault. A control name with DiffBtnCnt at its end
    // permits the difference, and so does a list whose single item is N/U.
    EXPECT_NE(l.AfterRegistrationFault("ddlMode"), "");
    EXPECT_EQ(l.AfterRegistrationFault("ddlModeDiffBtnCnt"), "");
    l.SetItems({"N/U"});
    EXPECT_EQ(l.AfterRegistrationFault("ddlMode"), "");
    TDropDownListLogic fly(ddkFly);
    fly.SetHandler(radio);
    EXPECT_FALSE(fly.UpdateFromHandler());
}

TEST(DropDownGeometry, PartsWidthsAndPlacement) {
    // In a box of 100 x 24, x = 3..79 is the face (0) and x = 80..96 the arrow (1); the frame
    // around them, such as y = 21, gives -1.
    EXPECT_EQ(DropDownButtonIndexAt(100, 24, 2, 10), -1);
    EXPECT_EQ(DropDownButtonIndexAt(100, 24, 3, 10), 0);
    EXPECT_EQ(DropDownButtonIndexAt(100, 24, 79, 10), 0);
    EXPECT_EQ(DropDownButtonIndexAt(100, 24, 80, 10), 1);
    EXPECT_EQ(DropDownButtonIndexAt(100, 24, 96, 10), 1);
    EXPECT_EQ(DropDownButtonIndexAt(100, 24, 97, 10), -1);
    EXPECT_EQ(DropDownButtonIndexAt(100, 24, 50, 21), -1);
    const TScreenRect face = DropDownFaceRect(100, 24), arrow = DropDownArrowRect(100, 24);
    EXPECT_EQ(face.Right, 83);
    EXPECT_EQ(arrow.Right - arrow.Left, 16);
    EXPECT_EQ(arrow.Left, face.Right - 1) << "the two overlap by one pixel";

    // The least width is the box less 4, and a second argument of 0 keeps it there. With 50, the
    // texts need 80 + 30 + 20 = 130; 40 + 30 + 20 = 90 stays below 96, and 200 + 30 + 20 = 250 is
    // held to 100 + 50.
    EXPECT_EQ(DropDownListWidth(100, 0, 200, 200), 96);
    EXPECT_EQ(DropDownListWidth(100, 50, 40, 30), 96);
    EXPECT_EQ(DropDownListWidth(100, 50, 80, 30), 130);
    EXPECT_EQ(DropDownListWidth(100, 50, 200, 30), 150);
    EXPECT_EQ(DropDownTabStop(40, 30, 120), 40 + 30);

    // A list of 10 rows below y = 700 on a 768-pixel screen moves up so that its last row shows.
    EXPECT_EQ(DroppedListTop(700, 10, 18, 768), 700 - (182 - 69));
    // The same list is 182 pixels high, so from y = 100 it ends at 282, well inside the screen,
    // and is not moved.
    EXPECT_EQ(DroppedListTop(100, 10, 18, 768), 100);
}

}  // namespace
}  // namespace zs
