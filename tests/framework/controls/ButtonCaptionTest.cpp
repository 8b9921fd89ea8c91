// The caption syntax of buttons and grid items, the main command menu and the repeat of a held key.
#include <gtest/gtest.h>

#include "framework/controls/ButtonCaption.h"
#include "framework/controls/HeldRepeat.h"
#include "framework/controls/MainCommandMenu.h"

namespace zs::test {
namespace {

// Being a std::string, it can be joined with literals on either side in the tables below.
const std::string Bar = kCaptionLineBreak;

TEST(ButtonCaption, PictureNamesAreCutOffAndUpperCased) {
    struct Case {
        std::string text, caption, picture;
    };
    // Only a last line that starts with "pic:", in any letter case, is taken as the picture.
    // Earlier line breaks stay in the caption, and a text that is nothing but a picture leaves the
    // caption empty.
    const Case cases[] = {{"Run", "Run", ""},
                          {"Save" + Bar + "pic:disk_24", "Save", "DISK_24"},
                          {"Two" + Bar + "Lines" + Bar + "PIC:Arrow", "Two" + Bar + "Lines", "ARROW"},
                          {Bar + "Pic:Only", "", "ONLY"},
                          {"Two" + Bar + "Lines", "Two" + Bar + "Lines", ""}};
    for (const Case& c : cases) {
        const TButtonCaption r = SplitPictureCaption(c.text);
        EXPECT_EQ(r.Caption, c.caption) << c.text;
        EXPECT_EQ(r.Picture, c.picture) << c.text;
    }
}

TEST(ButtonCaption, GridItemsCarryAnIconDescription) {
    // The text after ### has eleven fields: the resource, four numbers for the icon zone, two
    // flags and four numbers for the background zone. Blanks after the commas are accepted.
    const TGridItemCaption a = ParseGridItemCaption("Edge###ICONS_TRIG, 0,0,24,24, 1,1, 24,0,48,24");
    EXPECT_EQ(a.Face.Caption, "Edge");
    ASSERT_TRUE(a.HasIcon) << a.Error;
    EXPECT_EQ(a.Icon.Resource, "ICONS_TRIG");
    EXPECT_EQ(a.Icon.IconZone, (TRectA{0, 0, 24, 24}));
    EXPECT_TRUE(a.Icon.IconOn);
    EXPECT_EQ(a.Icon.BgZone, (TRectA{24, 0, 48, 24}));
    // The background zone applies only with its flag.
    const TGridItemCaption b = ParseGridItemCaption("X###R,1,2,3,4,1,0,5,6,7,8");
    ASSERT_TRUE(b.HasIcon);
    EXPECT_EQ(b.Icon.BgZone, TRectA{});
    // The line form reads back.
    TIconDescription back;
    std::string error;
    // Formatting and parsing must be inverse to each other. The written form has no blanks, so it
    // differs from the input above yet describes the same icon.
    ASSERT_TRUE(ParseIconDescription(FormatIconDescription(a.Icon), back, error));
    EXPECT_EQ(back, a.Icon);
    EXPECT_EQ(FormatIconDescription(a.Icon), "ICONS_TRIG,0,0,24,24,1,1,24,0,48,24");
    // An empty description is no icon, and no fault.
    const TGridItemCaption c = ParseGridItemCaption("Plain###");
    EXPECT_FALSE(c.HasIcon);
    EXPECT_TRUE(c.Error.empty());
    EXPECT_EQ(c.Face.Caption, "Plain");
}

TEST(ButtonCaption, MalformedIconDescriptionsAreRefusedWithAReason) {
    // In turn: too few fields, a letter in place of a number, one field too many, an empty flag,
    // and a number too large for 32 bits.
    for (const std::string bad : {"R,1,2,3", "R,1,2,3,4,1,1,5,6,7,x", "R,1,2,3,4,1,1,5,6,7,8,9", "R,1,2,3,4,,1,5,6,7,8",
                                  "R,1,2,3,4,1,1,5,6,7,99999999999"}) {
        const TGridItemCaption r = ParseGridItemCaption("Cap###" + bad);
        EXPECT_FALSE(r.HasIcon) << bad;
        // The reason quotes the refused description, and the caption in front of it stays usable.
        EXPECT_NE(r.Error.find(bad), std::string::npos) << r.Error;
        EXPECT_EQ(r.Face.Caption, "Cap");
    }
}

TEST(MainCommandMenu, DelimitersBecomeSeparatorsBetweenNumberedItems) {
    TMainCommandMenu m;
    m.Build({"Clear All", "~Delimiter", "Clear Ch1"}, 1, 0);
    ASSERT_EQ(m.Entries().size(), 3u);
    EXPECT_EQ(m.ItemCount(), 2);
    EXPECT_EQ(m.Entries()[0].Item, 0);
    EXPECT_TRUE(m.Entries()[0].Default);
    EXPECT_TRUE(m.Entries()[1].Separator);
    EXPECT_EQ(m.Entries()[2].Item, 1);
    EXPECT_TRUE(m.Entries()[2].Checked);
    EXPECT_EQ(m.LineOfItem(1), 2);
    EXPECT_EQ(TMainCommandMenu::MenuItemName(1), "Item1");
    EXPECT_EQ(TMainCommandMenu::ItemOfName("Item10"), 10);
    // A name without a valid number after "Item" gives -1, which cannot be mistaken for an item
    // because items start at 0.
    EXPECT_EQ(TMainCommandMenu::ItemOfName("Itemx"), -1);
    EXPECT_EQ(TMainCommandMenu::ItemOfName("Item"), -1);
    // Moves the check mark from item 1 to item 0, again counted without separators.
    m.SetChecked(1, 0, true);
    EXPECT_TRUE(m.Entries()[0].Checked);
    EXPECT_FALSE(m.Entries()[2].Checked);
}

TEST(MainCommandMenu, MoreThanElevenItemsAreRefusedAndTheOldMenuStays) {
    TMainCommandMenu m;
    std::vector<std::string> lines;
    for (int i = 0; i < 11; ++i) lines.push_back("L" + std::to_string(i));
    lines.insert(lines.begin() + 3, "~Delimiter");  // separators do not count
    m.Build(lines, -1, -1);
    EXPECT_EQ(m.ItemCount(), 11);
    lines.push_back("L11");
    try {
        // The refusal has to come before the stored entries are touched: afterwards the menu still
        // holds its eleven items and one separator.
        m.Build(lines, -1, -1);
        FAIL() << "twelve items were accepted";
    } catch (const EMenuTooLong& e) {
        EXPECT_NE(std::string(e.what()).find("at most 11"), std::string::npos) << e.what();
    }
    EXPECT_EQ(m.ItemCount(), 11);
    EXPECT_EQ(m.Entries().size(), 12u);
}

// Time is passed in as milliseconds, so no real timer is needed. TakeDue returns how many repeats
// have fallen due and moves the schedule on by that many steps of 40. The steps count from the
// planned time and not from the call, so the late call at 1411 leaves 1450 as the next one, not
// 1451.
TEST(HeldRepeat, RepeatsAfter250ThenEvery40AndCatchesUp) {
    THeldRepeat r;
    r.Start(1000);
    EXPECT_EQ(r.NextDueMs(), 1250);
    EXPECT_EQ(r.TakeDue(1249), 0);
    EXPECT_EQ(r.TakeDue(1250), 1);
    EXPECT_EQ(r.TakeDue(1289), 0);
    EXPECT_EQ(r.TakeDue(1290), 1);
    EXPECT_EQ(r.TakeDue(1411), 3);  // a late timer: 1330, 1370, 1410
    EXPECT_EQ(r.NextDueMs(), 1450);
    r.Stop();
    EXPECT_EQ(r.TakeDue(5000), 0);
    r.Start(6000);
    // Start at 6000 makes 6250 the first due time. Had the 40 ms step survived from the previous
    // press, a repeat would be reported here.
    EXPECT_EQ(r.TakeDue(6040), 0);  // a new press waits the full delay again
}

}  // namespace
}  // namespace zs::test
