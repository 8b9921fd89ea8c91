// The floating large-value window as the display's hooks drive it: shown where and with what the display
// asks, its editor bound to the full mnemonic and named as the editor in use; freed again, nothing names it.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/KingSizeEditWindow.h"
#include "support/BindingFaults.h"
#include "support/SettingsFixture.h"

namespace zs::test {
namespace {

// Starts from one numeric setting, Ch1:Scale, and looks at the large-value window from three
// sides: what the show hook builds, what is left when the holder goes, and how the focus moves
// between a large and an ordinary editor. The holder puts its two hooks into state.Display.Hooks,
// so it has to exist before a hook is called. The editors report to the shared
// state.Framework.Editors, where the tests read which one is in use and which was clicked last.
class KingSizeEditWindowTest : public SettingsFixture {
protected:
    KingSizeEditWindowTest() {
        headerOff();
        scale = root().AddDoubleNewEditSwCommand("Ch1:Scale", {.Atom = 0.001,
                                                               .FineStep = 0.01,
                                                               .CoarseStep = 0.1,
                                                               .Max = 10,
                                                               .Mid = 0,
                                                               .Min = -10,
                                                               .ResultDigits = 4,
                                                               .Dimension = "V",
                                                               .InitVal = 1});
    }

    // As a member it is in place before the constructor body adds the setting, and it outlives the
    // windows and forms local to a test.
    TNoBindingFaults faults{state.BindingLog()};
    TDoubleEditApplHandler* scale = nullptr;
};

TEST_F(KingSizeEditWindowTest, ShownByTheDisplayAndFreedAgain) {
    gui::TKingSizeEditWindowHolder holder(state);
    ASSERT_TRUE(state.Display.Hooks.ShowFloatingBigEditor);
    state.Display.Hooks.ShowFloatingBigEditor("Scale Ch1", 150, 60, "Ch1:Scale");
    gui::TfrmKingSizeEdit* w = holder.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle().toStdString(), "Scale Ch1");
    EXPECT_EQ(w->pos(), QPoint(150, 60));
    EXPECT_EQ(w->size(), QSize(200, 77)) << "as wide as its editor, as high as a large editor";
    gui::TApplKingSizeEditorWidget* e = w->Editor();
    // Compared by address: the mnemonic must lead to the very handler the fixture added, not to
    // one that shows an equal value.
    EXPECT_EQ(e->Logic().MyHandler(), scale);
    EXPECT_TRUE(e->Editor().KingSize());
    EXPECT_FALSE(e->Logic().LabelVisible());
    EXPECT_EQ(state.Framework.Editors.CurrentKingSizeEditor, &e->Editor());
    // A remote change reaches the large editor too.
    exec("Ch1:Scale 2.5");
    // The expected text comes from the setting itself, passed through EditorShownText, so the test
    // does not fix how 2.5 V is written.
    EXPECT_EQ(e->Editor().Caption(), EditorShownText(scale->GetStringOfResult(false)));

    // The plain pointer w would dangle once the window is deleted; a QPointer turns null instead.
    // The holder forgets the window at once, while the object itself may go later from the event
    // loop, which QTRY_VERIFY runs.
    QPointer<gui::TfrmKingSizeEdit> gone(w);
    state.Display.Hooks.FreeFloatingBigEditor();
    EXPECT_EQ(holder.Window(), nullptr);
    EXPECT_EQ(state.Framework.Editors.CurrentKingSizeEditor, nullptr) << "hidden: no longer the editor in use";
    QTRY_VERIFY(gone.isNull());
    // Shown again, a new window is made.
    state.Display.Hooks.ShowFloatingBigEditor("Scale Ch1", 10, 10, "Ch1:Scale");
    ASSERT_NE(holder.Window(), nullptr);
    EXPECT_TRUE(holder.Window()->isVisible());
}

TEST_F(KingSizeEditWindowTest, TheHolderTakesItsHooksAndWindowsWithIt) {
    QPointer<gui::TfrmKingSizeEdit> freed, shown;
    {
        gui::TKingSizeEditWindowHolder holder(state);
        state.Display.Hooks.ShowFloatingBigEditor("a", 0, 0, "Ch1:Scale");
        // No event loop runs between here and the end of the block, so the holder's destructor can
        // meet a freed window and a shown one together.
        freed = holder.Window();
        state.Display.Hooks.FreeFloatingBigEditor();
        state.Display.Hooks.ShowFloatingBigEditor("b", 0, 0, "Ch1:Scale");
        shown = holder.Window();
    }
    // Gone at once, before any event loop ran: nothing is left bound to a setting.
    EXPECT_TRUE(freed.isNull());
    EXPECT_TRUE(shown.isNull());
    EXPECT_FALSE(state.Display.Hooks.ShowFloatingBigEditor);
    EXPECT_FALSE(state.Display.Hooks.FreeFloatingBigEditor);
    // A control still registered here would be a stale entry in the handler's list.
    EXPECT_EQ(scale->SwitcherCount(), 0u);
}

TEST_F(KingSizeEditWindowTest, ALargeEditorHandsTheFocusBackToTheEditorLastClicked) {
    QWidget form;
    form.setObjectName("frmTest");
    form.resize(400, 200);
    auto* ed = new gui::TApplEditorWidget(&form, env(), &state.Framework.Editors);
    ed->setObjectName("edScale_FloatComp");
    ed->setGeometry(10, 20, 105, 45);
    ed->SetMnemonics("Ch1:Scale");
    auto* big = new gui::TApplKingSizeEditorWidget(&form, env(), &state.Framework.Editors);
    big->setObjectName("edKingSizeEditor_FloatComp");
    big->setGeometry(10, 100, 200, 77);
    big->SetMnemonics("Ch1:Scale");
    form.show();
    form.activateWindow();
    // A widget has the focus only in the active window, so the hasFocus() checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const QPoint valueBox(20, 8);
    QTest::mouseClick(ed, Qt::LeftButton, Qt::NoModifier, valueBox);
    EXPECT_TRUE(ed->hasFocus());
    EXPECT_EQ(state.Framework.Editors.LastClickedEditor, &ed->Editor());
    // Press and release are sent apart because the large editor holds the focus only between them.
    QTest::mousePress(big, Qt::LeftButton, Qt::NoModifier, valueBox);
    EXPECT_TRUE(big->hasFocus());
    EXPECT_TRUE(state.Framework.Editors.KingSizeEditorInUse);
    EXPECT_EQ(state.Framework.Editors.LastClickedEditor, &ed->Editor()) << "a large editor is never the last clicked";
    QTest::mouseRelease(big, Qt::LeftButton, Qt::NoModifier, valueBox);
    EXPECT_TRUE(ed->hasFocus()) << "the focus goes back where the user was working";
    EXPECT_FALSE(state.Framework.Editors.KingSizeEditorInUse);
}

}  // namespace
}  // namespace zs::test
