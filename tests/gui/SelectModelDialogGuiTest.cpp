// The model dialog's window: its controls follow the logic, and "OK" makes the choice the next
// start's model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/InstrumentIdentity.h"
#include "core/ModelTable.h"
#include "gui/instrument/SelectModelDialog.h"
#include "instrument/TextProtocol.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/WaveformSaveRecall.h"
#include "support/FakeDialogs.h"
#include "support/TempDir.h"

namespace zs::test {
namespace {

// Finds a button by its visible text, so a changed caption makes this return null; callers have to
// check the result.
QPushButton* Button(QWidget* dlg, const char* text) {
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

TEST(SelectModelDialogGui, ControlsFollowTheChoiceAndOkAppliesIt) {
    TempDir dir;
    FakeDialogs dialogs;
    TProgramState st;
    st.Env().Dialogs = &dialogs;
    st.Core.Folders = MakeUserDataFolders(dir.Path() + "/data", dir.Path() + "/prog");
    CreateUserDataFolders(st.Core.Folders);
    InstallModuleHooks(st);
    RegisterAllSettings(st);
    DefineInterface(st, "Demo");
    QueryInstrumentVersions(st);
    SaveSetupOfKind(st, 1, false);
    // Choosing TS5045 below is a real change only if the program started as another model.
    ASSERT_EQ(st.Core.Identity.ModelCode, tou_TS4044);

    bool checked = false;
    // The dialog blocks in its own event loop, so the checks are queued before it opens and run
    // inside that loop.
    QTimer::singleShot(0, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        auto* combo = dlg->findChild<QComboBox*>();
        QPushButton* ok = Button(dlg, "OK");
        QPushButton* restart = Button(dlg, "Restart Now");
        QLabel* label = nullptr;
        for (QLabel* l : dlg->findChildren<QLabel*>())
            if (l->text() == "To apply this change, close the program and restart") label = l;
        if (!combo || !ok || !restart || !label) {
            ADD_FAILURE() << "a control is missing";
            // Without this close the modal loop would go on and the test would hang instead of
            // failing.
            dlg->close();
            return;
        }
        EXPECT_EQ(combo->count(), 4);
        EXPECT_FALSE(ok->isEnabled());
        EXPECT_FALSE(restart->isEnabled());
        EXPECT_FALSE(label->isVisible());
        combo->setCurrentIndex(SelectableModelIndex(tou_TS5045));
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_TRUE(restart->isEnabled());
        EXPECT_TRUE(label->isVisible());
        // Set just before the click that ends the dialog; the check after the dialog fails if the
        // callback stopped early or did not run.
        checked = true;
        ok->click();
    });
    gui::ShowSelectModelDialog(nullptr, st);
    EXPECT_TRUE(checked);
    EXPECT_EQ(st.Instrument.Selection.NextRunModel, tou_TS5045);
    // The choice is kept for the next start; the running program remains the model it was.
    EXPECT_EQ(st.Core.Identity.ModelCode, tou_TS4044);
}

}  // namespace
}  // namespace zs::test
