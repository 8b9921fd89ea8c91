// The drop-down list boxes driven offscreen: a press drops the enabled items below the control, a press
// on a row selects that item through the setting and closes the list, the face follows a remote change,
// Down and Up walk the enabled items, and a list whose items the setting changes shows the new ones.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include <string>
#include <vector>

#include "MenuPanelStandIn.h"
#include "framework/HandlerKinds.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "support/BindingFaults.h"
#include "support/SettingsFixture.h"

namespace zs::test {
namespace {

// Drives drop-down lists with mouse, keys and commands, and checks the setting, the face and the
// dropped rows against each other. The fixture binds one list to a three-item radio setting whose
// middle item is disabled, so row numbers and item indexes differ. This helper copies the row
// texts of an open list so that tests can compare them in one go; the list must still be open, as
// the pointer to it is not kept by the control after closing.
std::vector<std::string> RowsOf(const QListWidget* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
    return out;
}

class DropDownListBoxWidgetTest : public SettingsFixture {
protected:
    DropDownListBoxWidgetTest() {
        headerOff();
        // Bit 1 disables the second item, Ch2. That leaves indexes 0 and 2 selectable, the gap the
        // row and key tests depend on.
        source =
            root().AddRadioSwCommand("Trig:Analog:Source", {.DisabledBtns = 0b010, .ItemMnemonics = "Ch1,Ch2,Ch3"});
        form.setObjectName("frmTrig");
        form.resize(300, 200);
        // Supplies the group prefix "Trig:Analog", so the list's relative "Source" reaches the
        // setting registered above.
        panel = new TMenuPanelStandIn(&form, "Trig:Analog");
        panel->setGeometry(0, 0, 300, 200);
        list = new gui::TDropDownListBox(panel, env());
        list->setObjectName("ddSource");
        list->setGeometry(10, 30, 103, 24);
        // Captions differ from the mnemonics on purpose of telling them apart: a command says Ch3
        // while the face reads "Channel 3".
        list->SetItems({"Channel 1", "Channel 2", "Channel 3"});
        list->SetMnemonics("Source");
        form.show();
        list->setFocus();
        QApplication::processEvents();
    }

    // Declared before the form, so it is watching the log before any control binds and is
    // destroyed only after the controls are gone.
    TNoBindingFaults faults{state.BindingLog()};
    TRadioSwApplHandler* source = nullptr;
    QWidget form;
    TMenuPanelStandIn* panel = nullptr;
    gui::TDropDownListBox* list = nullptr;
};

TEST_F(DropDownListBoxWidgetTest, APressDropsTheEnabledItemsAndARowSelectsItsItem) {
    ASSERT_EQ(list->Logic().MyHandler(), source);
    EXPECT_EQ(list->List().GetItemText(), "Channel 1");
    // The press alone opens the list; the checks run before the release, which is sent afterwards.
    QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    QListWidget* dropped = list->DroppedList();
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(RowsOf(dropped), (std::vector<std::string>{"Channel 1", "Channel 3"})) << "the disabled item has no row";
    const QPoint below = list->mapToGlobal(QPoint(0, list->height()));
    // The list hangs from the control's lower left corner, 2 pixels in and 3 up. With 4 pixels
    // less width it is inset by 2 on each side: 103 gives 99.
    EXPECT_EQ(dropped->geometry().topLeft(), below + QPoint(2, -3));
    EXPECT_EQ(dropped->width(), list->width() - 4);
    EXPECT_EQ(list->Kind().Stage(), isUp) << "the arrow pops up once the list is shown";
    QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));

    // visualItemRect answers in viewport coordinates, so the press has to go to the viewport and
    // not to the list widget itself.
    const QRect second = dropped->visualItemRect(dropped->item(1));
    QTest::mousePress(dropped->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(source->GetValueForProgram(), 2) << "row 2 is item 3";
    EXPECT_EQ(list->DroppedList(), nullptr);
    EXPECT_EQ(list->List().GetItemText(), "Channel 3");
}

TEST_F(DropDownListBoxWidgetTest, TheFaceFollowsARemoteChange) {
    exec("Trig:Analog:Source Ch3");
    EXPECT_EQ(list->List().ItemIndex(), 2);
    EXPECT_EQ(list->List().GetItemText(), "Channel 3");
    EXPECT_FALSE(list->grab().isNull());
}

// Traced through the indexes: Down goes 0 to 2, a second Down stays at 2, Up returns to 0.
// Alt+Down opens the list instead of moving the selection.
TEST_F(DropDownListBoxWidgetTest, KeysWalkTheEnabledItemsAndEscapeCloses) {
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(source->GetValueForProgram(), 2) << "Down skips the disabled item and tells the setting at once";
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(source->GetValueForProgram(), 2) << "nothing after the last enabled item";
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(source->GetValueForProgram(), 0);
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(list->DroppedList(), nullptr);
    QTest::keyClick(list->DroppedList(), Qt::Key_Escape);
    EXPECT_EQ(list->DroppedList(), nullptr);
    EXPECT_EQ(source->GetValueForProgram(), 0) << "closing chooses nothing";
}

TEST_F(DropDownListBoxWidgetTest, ASettingOfAnotherKindIsABindingFaultAndKeepsTheLook) {
    root().AddOnOffCommand("Trig:Analog:Run", false, nullptr, nullptr);
    // "Run" resolves to the on/off setting just added, which is not a list kind. The fault is then
    // expected by the control's class name, and the face keeps the caption from the earlier
    // binding.
    list->SetMnemonics("Run");
    faults.Expect("TDropDownListBox");
    EXPECT_EQ(list->List().GetItemText(), "Channel 1");
}

TEST_F(DropDownListBoxWidgetTest, AFlyListShowsTheItemsTheSettingHasNow) {
    TFlyListBoxHandler* fly = root().AddFlyListBoxHandler("Trig:Analog:Pattern", "Pattern", 0, nullptr, nullptr);
    fly->SetItemsDelimitedStrings("PRBS7,PRBS9");
    auto* flyBox = new gui::TFlyListBox(panel, env());
    flyBox->setObjectName("flyPattern");
    flyBox->SetMnemonics("Pattern");
    EXPECT_EQ(flyBox->List().GetItemText(), "PRBS7");
    // The list grows from two items to three after binding, so index 2 is valid only with the new
    // items.
    fly->SetItemsDelimitedStrings("K28.5,PRBS31,User");
    exec("Trig:Analog:Pattern 2");
    EXPECT_EQ(flyBox->List().GetItemText(), "User");
    // Opened by a direct call, as this box is never given a geometry to press on.
    flyBox->DropDown();
    ASSERT_NE(flyBox->DroppedList(), nullptr);
    EXPECT_EQ(RowsOf(flyBox->DroppedList()), (std::vector<std::string>{"K28.5", "PRBS31", "User"}));
    flyBox->CloseDropDown();
}

}  // namespace
}  // namespace zs::test
