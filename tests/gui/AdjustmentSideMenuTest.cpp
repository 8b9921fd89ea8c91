// The adjustment side menu on the program started on the simulated instrument: opening shows the factory
// copies, closing warns about factory edits not stored and takes the working copies back; the Inputs and
// ADC pages follow the band, the adjustment channel and the branch; the branch information window; the
// hidden runtime-error panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "NamedControl.h"
#include "StartedWindow.h"
#include "calibration/AdjustmentMenuLogic.h"
#include "calibration/AdjustmentTree.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "gui/calibration/AdjustmentSideMenu.h"
#include "gui/calibration/BranchInfoWindow.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/MnemonicPanel.h"
#include "instrument/CalibrationFlash.h"
#include "program/SideMenuFrame.h"
#include "signal/ChannelSettings.h"
#include "signal/Recalculation.h"

namespace zs {
namespace {

// Drives the adjustment side menu of a fully started program from both ends: settings are changed
// by mnemonic and the widgets checked, or widgets are pressed and the settings behind them
// checked. Opening and closing go through the side menu frame. Rebuilding, rebinding and deletion
// of widgets may be queued, so a test has to let Qt settle after such a change before it looks at
// a widget again. Each test starts its own window and closes the menu at its end, which also drops
// factory edits that were not stored.
void Settle() {
    QApplication::processEvents();
    // Qt does not carry out deleteLater from a bare processEvents call, so the deferred deletions
    // are sent explicitly. The pass after it handles what the deletions themselves posted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

gui::TAdjustment_SM_Apple* OpenAdjustment(TProgramState& st, gui::TMainWindow& window) {
    AddNewMenu(st, SMAdjustment, 0, somRight, 1);
    Settle();
    // Gives null when the right side holds no form or one of another type, so callers check the
    // result before using it.
    return dynamic_cast<gui::TAdjustment_SM_Apple*>(window.SideMenus().Form(somRight));
}

void CloseAdjustment(TProgramState& st) {
    CloseSideMenu(st, false, true);
    Settle();
}

// Works only in a program whose environment was given the fake dialogs; the cast result is used
// without a check.
test::FakeDialogs& Dialogs(TProgramState& st) { return *dynamic_cast<test::FakeDialogs*>(st.Env().Dialogs); }

bool Shown(const test::FakeDialogs& d, const std::string& text) {
    // Looks for the complete text among all the messages collected so far. A check that a message
    // is absent must therefore come before the step that produces it.
    return std::find(d.messages.begin(), d.messages.end(), text) != d.messages.end();
}

void FromPanel(TProgramState& st, const std::string& mnemonic, double v) {
    // Takes the path of a value entered at the instrument's panel. A name that is unknown or
    // belongs to a setting that is not numeric gives null.
    auto* e = dynamic_cast<TEditApplHandler*>(FindSetting(&st.Env(), mnemonic));
    // A fatal assertion in a helper leaves only the helper. The test goes on with the setting
    // unchanged, so a failure here may be followed by others.
    ASSERT_NE(e, nullptr) << mnemonic;
    e->SetValueFromSwitcher(v);
}

void Choose(TProgramState& st, const std::string& mnemonic, int item) {
    auto* r = dynamic_cast<TRadioSwApplHandler*>(FindSetting(&st.Env(), mnemonic));
    ASSERT_NE(r, nullptr) << mnemonic;
    // Items count from 0, so item 1 of the adjustment channel is Ch2.
    r->ChangeValueFromProgram(item);
}

// A press and release on a button of a grid, as the mouse gives them.
void Press(gui::TApplRadioBtnsGridWidget* g, int index) {
    g->Control().PressButton(index, 1, 1);
    g->Control().ReleaseButton(index);
    // Handles the events of the click but not deferred deletions, so callers add Settle when the
    // press switches a page or a binding.
    QApplication::processEvents();
}

// Naming the setting behind a widget lets a test prove a rebinding even when the old and the new
// setting hold equal values.
std::string Bound(gui::TAppleStyleControlWidget* w) { return w->Switcher().GetFullMnemonic(); }

TEST(AdjustmentSideMenu, OpeningShowsTheFactoryCopyAndClosingWarnsAndTakesTheWorkingCopyBack) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        st.Calibration.Access.AdjustmentGranted = true;
        const std::string key = "OutCalZero";
        // Read before the menu opens, as the reference for the working copy that closing has to
        // bring back.
        const double working = GetAdjustmentValue(st, camCalibrator, key);

        // Closing without an edit says nothing and leaves the working value.
        ASSERT_NE(OpenAdjustment(st, window), nullptr);
        EXPECT_TRUE(HookTrue(st.Calibration.Hooks.AdjustmentMenuShown));
        CloseAdjustment(st);
        EXPECT_FALSE(HookTrue(st.Calibration.Hooks.AdjustmentMenuShown));
        // Has to stand before the edit below, because the fake dialogs keep their messages.
        EXPECT_FALSE(Shown(Dialogs(st), "Adjustmet changes will be lost!"));
        EXPECT_EQ(GetAdjustmentValue(st, camCalibrator, key), working);

        // An edit in the open menu is a factory change; closing drops it with the warning.
        ASSERT_NE(OpenAdjustment(st, window), nullptr);
        FromPanel(st, "Flash:Calibrat:" + key, working + 64);
        EXPECT_EQ(GetAdjustmentValue(st, camCalibrator, key), working + 64);
        // The edit is booked as a factory change of the calibrator module, which is what makes the
        // closing warn.
        EXPECT_TRUE(FlashChange(st).GetChangeFactory(camCalibrator));
        CloseAdjustment(st);
        EXPECT_TRUE(Shown(Dialogs(st), "Adjustmet changes will be lost!"));
        // Asks for all modules: closing leaves no factory change pending anywhere, and not just in
        // the one that was edited.
        EXPECT_FALSE(FlashChange(st).GetChangeFactory(camAll));
        EXPECT_EQ(GetAdjustmentValue(st, camCalibrator, key), working);
        // The calibrator voltage of the adjustment is off once the menu is closed.
        EXPECT_FALSE(st.Calibration.AdjCalVolt->GetValueForProgram());
    });
}

TEST(AdjustmentSideMenu, TheFactoryCopyIsWhatTheOpenMenuShows) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        st.Calibration.Access.AdjustmentGranted = true;
        // A factory copy that differs from the working copy: stored as factory, then a working edit.
        ASSERT_NE(OpenAdjustment(st, window), nullptr);
        const double factory = GetAdjustmentValue(st, camCalibrator, "OutCal1V") + 32;
        FromPanel(st, "Flash:Calibrat:OutCal1V", factory);
        // The store has to come before the closing, which would otherwise drop the edit as in the
        // test above.
        StoreFactoryFlashModule(st, camCalibrator);
        CloseAdjustment(st);
        // Made with the menu closed, so this edit goes to the working copy. The two copies now
        // differ by 16.
        FromPanel(st, "Flash:Calibrat:OutCal1V", factory + 16);
        StoreFlashModule(st, camCalibrator);
        // Stops here if the working copy does not hold its own value, since the comparisons below
        // would then prove nothing.
        ASSERT_EQ(GetAdjustmentValue(st, camCalibrator, "OutCal1V"), factory + 16);

        ASSERT_NE(OpenAdjustment(st, window), nullptr);
        // Opening the menu swaps the factory value in although the working copy is 16 higher;
        // closing swaps the working value back.
        EXPECT_EQ(GetAdjustmentValue(st, camCalibrator, "OutCal1V"), factory);
        CloseAdjustment(st);
        EXPECT_EQ(GetAdjustmentValue(st, camCalibrator, "OutCal1V"), factory + 16);
    });
}

TEST(AdjustmentSideMenu, TheInputsAndAdcPagesFollowTheBandTheChannelAndTheBranch) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        gui::TAdjustment_SM_Apple* f = OpenAdjustment(st, window);
        ASSERT_NE(f, nullptr);
        f->SetTopPanel(1);
        Settle();
        auto* zero1 = test::Control<gui::TApplEditorWidget>(f, "edOffsetZeroCh1");
        auto* gain4 = test::Control<gui::TApplEditorWidget>(f, "edOffsetGainCh4");
        auto* bandLabel = test::Control<QLabel>(f, "lblBand");
        // Controls are found by object name, and a missing one stops the test before its first
        // use.
        ASSERT_TRUE(zero1 && gain4 && bandLabel);
        EXPECT_EQ(bandLabel->text().toStdString(), "Full Bandwidth Settings");

        // The band chosen on the page's own selector binds the editors to that band.
        auto* band = test::Control<gui::TApplRadioBtnsGridWidget>(f, "grdAllChsBand");
        ASSERT_NE(band, nullptr);
        Press(band, 3);
        Settle();
        EXPECT_EQ(bandLabel->text().toStdString(), "Narrow Bandwidth Settings");
        // Two channels and two kinds of editor are sampled: both names must carry the new band,
        // while the channel in each stays the editor's own.
        EXPECT_EQ(Bound(zero1), "Flash:Vertical:Ch1:Narrow:OffstZero");
        EXPECT_EQ(Bound(gain4), "Flash:Vertical:Ch4:Narrow:OffstGain");
        // Only the channels the model has in that band are editable (the demo model has one channel).
        const uint8_t withBand = st.Core.Identity.ModelTables.ChannelsWithBandMask(bwNarrow);
        // With an empty mask the loop below would see nothing but disabled editors and could not
        // show that any are enabled.
        ASSERT_NE(withBand, 0);
        for (int ch = 0; ch < 4; ++ch) {
            const std::string n = "Ch" + std::to_string(ch + 1);
            auto* zero = test::Control<gui::TApplEditorWidget>(f, ("edOffsetZero" + n).c_str());
            auto* gain = test::Control<gui::TApplEditorWidget>(f, ("edOffsetGain" + n).c_str());
            ASSERT_TRUE(zero && gain) << n;
            // Bit 0 stands for Ch1, so a mask of 1 leaves the two Ch1 editors enabled and disables
            // those of the other three channels.
            EXPECT_EQ(zero->isEnabled(), ((withBand >> ch) & 1u) != 0) << n;
            EXPECT_EQ(gain->isEnabled(), ((withBand >> ch) & 1u) != 0) << n;
        }

        // The ADC page: the page selector shows it; channel, band and branch rebind its groups.
        auto* pageSelector = test::Control<gui::TApplRadioBtnsGridWidget>(f, "grdVertPage");
        ASSERT_NE(pageSelector, nullptr);
        Press(pageSelector, 1);
        Settle();
        EXPECT_TRUE(test::Control<QWidget>(f, "pnlADC")->isVisible());
        // The pages share one place, so showing one must also hide the other.
        EXPECT_FALSE(test::Control<QWidget>(f, "pnlInputs")->isVisible());
        Choose(st, "SHADOW:Flash:Vertical:Channel", 1);
        // Sets the channel's ordinary band setting and not one under Flash; the ADC page follows
        // the band in which the channel is being used.
        Choose(st, "Ch2:Band", bwMiddle);
        Settle();
        auto* branch = test::Control<gui::TApplRadioBtnsGridWidget>(f, "grdBranch");
        ASSERT_NE(branch, nullptr);
        Press(branch, 2);
        Settle();
        auto* branchGain = test::Control<gui::TApplEditorWidget>(f, "edBranchGain");
        ASSERT_NE(branchGain, nullptr);
        // All three choices meet in one name: channel item 1 gives Ch2, the band gives Middle, and
        // branch button 2, counted from 0, gives Brnch3.
        EXPECT_EQ(Bound(branchGain), "Flash:Vertical:Ch2:Middle:Brnch3:Gain");
        EXPECT_EQ(branchGain->CaptionLabelText(), "Branch 3 Gain");
        EXPECT_EQ(Bound(test::Control<gui::TApplEditorWidget>(f, "edAdcRef")), "Flash:Vertical:Ch2:Middle:AdcRef");
        // The band selector is bound to the channel's own band, so it moves with the adjustment
        // channel while its neighbours point into Flash.
        EXPECT_EQ(Bound(test::Control<gui::TApplRadioBtnsGridWidget>(f, "grdChBand")), "Ch2:Band");
        EXPECT_EQ(test::Control<QLabel>(f, "lblChBW")->text().toStdString(), "Ch2 Middle Bw");

        // The ADC button names the calibration last chosen from its drop menu.
        auto* adcButton = test::Control<gui::TAppleMainCommandBtnWidget>(f, "cmdAdcCalibrate");
        ASSERT_NE(adcButton, nullptr);
        auto* adcCal = dynamic_cast<TMainCommandAppleHandler*>(FindSetting(&st.Env(), "Shadow:ADCCal"));
        ASSERT_NE(adcCal, nullptr);
        adcCal->ReportButtonOrMenuEventsFromSwitcher(3);  // "Zero" from the drop menu
        Settle();
        EXPECT_EQ(adcButton->Control().Caption(), "Zero Calibrate..");
        // With -1 no menu item is given, so the last choice stands and the caption must not fall
        // back to another one.
        adcCal->ReportButtonOrMenuEventsFromSwitcher(-1);  // the button itself repeats it
        Settle();
        EXPECT_EQ(adcButton->Control().Caption(), "Zero Calibrate..");

        // The calibrator-voltage buttons show the voltage.
        auto* calVolt = test::Control<gui::TApplOnOffButtonWidget>(f, "oobCalVoltAdc");
        ASSERT_NE(calVolt, nullptr);
        FromPanel(st, "Flash:Calibrat:CalVoltage", 0.2);
        // The caption is read without Settle, so it has to be updated within the change itself.
        // 0.2 V is shown as 200.0 mV.
        EXPECT_EQ(calVolt->Control().Caption(), "Calibrator Voltage (200.0 mV)");
        CloseAdjustment(st);
    });
}

TEST(AdjustmentSideMenu, TheBranchInfoWindowListsTheChannelAndFollowsItsChanges) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        gui::TAdjustment_SM_Apple* f = OpenAdjustment(st, window);
        ASSERT_NE(f, nullptr);
        // Sets the channel explicitly, so that the window opened by the button must list Ch1.
        Choose(st, "SHADOW:Flash:Vertical:Channel", 0);
        auto* info = test::Control<gui::TApplePassiveBtnWidget>(f, "btnBranchesInfo");
        ASSERT_NE(info, nullptr);
        info->Control().Click();
        Settle();
        gui::TBranchInfoForm* w = gui::BranchInfoForm(st);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle().toStdString(), kBranchInfoCaption);
        // The expected text is built by the program's own function, so this compares the window
        // with the current settings and not with a fixed listing.
        EXPECT_EQ(w->Memo()->toPlainText().toStdString(), BranchInfoText(st, 0));

        // A branch value changes: the listing follows.
        FromPanel(st, "Flash:Vertical:Ch1:Full:Brnch2:Gain", 17);
        Settle();
        EXPECT_EQ(w->Memo()->toPlainText().toStdString(), BranchInfoText(st, 0));
        // The comparison above would also hold if the listing left the gain out, so the number
        // itself is looked for.
        EXPECT_NE(w->Memo()->toPlainText().toStdString().find("17"), std::string::npos);

        // Another adjustment channel: the window lists that one.
        Choose(st, "SHADOW:Flash:Vertical:Channel", 1);
        Settle();
        // The window's channel follows the adjustment channel while it stays open, without another
        // press of the button.
        EXPECT_EQ(w->Channel(), 1);
        EXPECT_EQ(w->Memo()->toPlainText().toStdString(), BranchInfoText(st, 1));

        // An invalidation lists the adjustment channel once its timer ticks.
        w->List(3);
        gui::InvalidateBranchInfo(st);
        EXPECT_EQ(w->RefreshTimer().interval(), 330);
        // Limits the wait to ten seconds, so a timer that does not fire fails the test instead of
        // hanging it.
        QElapsedTimer t;
        t.start();
        while (w->RefreshTimer().isActive() && t.elapsed() < 10000) QApplication::processEvents();
        EXPECT_FALSE(w->RefreshTimer().isActive());
        EXPECT_EQ(w->Channel(), 1);

        // Closed, it is kept for the next use.
        w->close();
        CloseAdjustment(st);
        // The same object must come back: closing the window and then the menu hides it but does
        // not destroy it.
        EXPECT_EQ(gui::BranchInfoForm(st), w);
    });
}

TEST(AdjustmentSideMenu, TheRuntimeErrorPanelRaisesItsOwnExceptionAndChangesNoSetting) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        gui::TAdjustment_SM_Apple* f = OpenAdjustment(st, window);
        ASSERT_NE(f, nullptr);
        gui::TRuntimeErrorPanelWidget* p = f->RuntimeErrorPanel();
        ASSERT_NE(p, nullptr);
        double offset = 0;
        ASSERT_TRUE(SettingNumber(&st.Env(), "Ch1:Offset", offset));
        FromPanel(st, "Ch1:Offset", 0.05);
        // Read again after the change, because the setting may round what it is given. The value
        // it really holds is the one to compare with at the end.
        ASSERT_TRUE(SettingNumber(&st.Env(), "Ch1:Offset", offset));

        // Not raised yet: a release does nothing.
        EXPECT_NO_THROW(p->ButtonReleased());
        p->PointerEntered();
        EXPECT_TRUE(p->Timer().isActive());
        EXPECT_EQ(p->Timer().interval(), 3000);
        // Fires the tick by hand, so the test does not have to wait the three seconds.
        p->TimerFired();
        EXPECT_TRUE(p->Logic().TextShown());
        // Throws only after the pointer has entered and the timer has ticked; the same release
        // went through without an exception before.
        EXPECT_THROW(p->ButtonReleased(), EDivByZero);
        double after = 0;
        ASSERT_TRUE(SettingNumber(&st.Env(), "Ch1:Offset", after));
        // Exact equality is right here, as nothing may have written the setting in between.
        EXPECT_EQ(after, offset);

        // Leaving hides it again.
        p->PointerLeft();
        EXPECT_FALSE(p->Timer().isActive());
        EXPECT_FALSE(p->Logic().TextShown());
        // After leaving, the whole sequence of entering and waiting is needed again before a
        // release can throw.
        EXPECT_NO_THROW(p->ButtonReleased());
        CloseAdjustment(st);
    });
}

// The pictures of the three panels, the ADC, Trigger and zero-time views, the raised runtime-error panel
// and the branch information window, for a person to look at.
TEST(AdjustmentSideMenu, Screenshots) {
    const char* folder = std::getenv("ZARNSAMPLE_ADJUSTMENT_SHOT");
    // Without the folder the test is reported as skipped and does not count as failed, so ordinary
    // runs write no files.
    if (!folder) GTEST_SKIP() << "set ZARNSAMPLE_ADJUSTMENT_SHOT to a folder to write the pictures";
    const QString out = QString::fromLocal8Bit(folder) + "/";
    test::WithStartedWindow([&](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        gui::TAdjustment_SM_Apple* f = OpenAdjustment(st, window);
        ASSERT_NE(f, nullptr);
        auto save = [&](QWidget* w, const char* name) {
            // Page switches have to be laid out before the grab, or the picture would show the
            // page in between. The suffix of the name selects the file format.
            Settle();
            w->grab().save(out + name);
        };
        const char* panels[] = {"vertical-inputs.png", "timebase.png", "calibrators.png"};
        // Top panels count from 1 and the array from 0, hence the page - 1.
        for (int page = 1; page <= 3; ++page) {
            f->SetTopPanel(page);
            save(f, panels[page - 1]);
        }
        save(&window, "window.png");
        // The loop left the third panel showing, so the first one is chosen again before its inner
        // pages are switched.
        f->SetTopPanel(1);
        Press(test::Control<gui::TApplRadioBtnsGridWidget>(f, "grdVertPage"), 1);
        save(f, "vertical-adc.png");
        Press(test::Control<gui::TApplRadioBtnsGridWidget>(f, "grdVertPage"), 2);
        save(f, "vertical-trigger.png");
        f->SetTopPanel(2);
        Press(test::Control<gui::TApplRadioBtnsGridWidget>(f, "grdTbGroup"), 1);
        save(f, "timebase-zerotime.png");
        f->SetTopPanel(3);
        // Entering and one tick raise the panel. The button is not released, because in this state
        // that throws.
        f->RuntimeErrorPanel()->PointerEntered();
        f->RuntimeErrorPanel()->TimerFired();
        save(f, "calibrators-raised.png");
        // Puts a negative gain in the Full band and an offset in the Narrow band of Ch1, the
        // channel that the listing is then opened for with index 0.
        FromPanel(st, "Flash:Vertical:Ch1:Full:Brnch2:Gain", -17);
        FromPanel(st, "Flash:Vertical:Ch1:Narrow:Brnch2:Offset", 120);
        gui::ShowBranchInfo(st, &window, 0);
        save(gui::BranchInfoForm(st), "branch-info.png");
        CloseAdjustment(st);
    });
}

}  // namespace
}  // namespace zs
