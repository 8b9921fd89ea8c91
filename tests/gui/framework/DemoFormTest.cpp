// A small form with one of each control kind, bound to real settings as start-up registers them. Every
// control binds without a fault, shows its setting, and a change through the command language reaches
// its face. With ZARNSAMPLE_DEMO_SHOT=<file.png> the form's image is written there (run under xvfb-run
// with QT_QPA_PLATFORM=xcb to see it as the desktop draws it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSet>

#include <cstdlib>

#include "framework/HandlerKinds.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/ControlFormFixture.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/framework/PlaceControl.h"
#include "gui/framework/ScrollPanelWidgets.h"

namespace zs::test {
namespace {

// Builds a form holding one control of each kind and checks that binding, command-language changes
// and drawing work together on it. The constructor nests the controls in panels whose group names
// prefix the relative mnemonics, while a mnemonic with a leading colon ignores the panels. The
// test registers the fly list's setting first, then builds the form, compares each bound control's
// handler with the one the command root finds, and runs commands to see the faces move. Last it
// grabs the form as an image and counts its colours. The panels and controls are Qt children of
// the form and live as long as it does.
struct TDemoForm {
    explicit TDemoForm(TProgramState& st) {
        TSettingsEnv& env = st.Env();
        form.setObjectName("frmDemo");
        form.resize(560, 520);
        form.setStyleSheet("QWidget#frmDemo { background: #d4d4d4; }");

        // Left: the channel page (a menu panel with group "Ch1").
        auto* ch = gui::PlaceControl(new gui::TApplMenuPanelWidget(&form), "pnlCh1", 8, 8, 250, 300);
        // Prefixes the relative mnemonics of the controls in this panel: "Display" below ends up
        // at "Ch1:Display". It is set before those controls bind.
        ch->SetGroupMnemonics("Ch1");
        display = gui::PlaceControl(new gui::TApplOnOffButtonWidget(env, ch), "btnDisplay", 10, 10, 110, 24);
        display->SetCaption("Display");
        display->SetMnemonics("Display");
        source = gui::PlaceControl(new gui::TApplSourceOnOffBtnWidget(env, ch), "btnSelCh2", 130, 10, 110, 24);
        source->SetCaption("Select Ch2");
        // The leading colon makes the path absolute, so the panel's "Ch1" is not put in front:
        // this binds to "SHADOW:Select:Ch2".
        source->SetMnemonics(":SHADOW:Select:Ch2");
        gratic = gui::PlaceControl(new gui::TApplRadioBtnsGridWidget(env, ch), "grdGratic", 10, 60, 230, 24);
        // The captions are matched to the setting by position, so their order has to follow the
        // setting's own item order; the mnemonics the setting accepts are separate from these
        // texts.
        gratic->SetItems({"Full", "Frame", "Axis", "Off"});
        gratic->Control().SetColumns(4);
        gratic->SetMnemonics(":Displ:Gratic");
        gratic->ApplCompLabel()->SetText("Graticule");
        mode = gui::PlaceControl(new gui::TApplRadioBtnsGridWidget(env, ch), "grdMode", 10, 110, 230, 48);
        // Eight items in four columns make two rows, hence the height of 48 here against 24 for
        // the one-row grids.
        mode->SetItems({"Sample", "Average", "EnvMnMx", "EnvMin", "EnvMax", "PeakDet", "HighRes", "Segm"});
        mode->Control().SetColumns(4);
        mode->SetMnemonics(":Acq:Mode");
        mode->ApplCompLabel()->SetText("Acquisition");
        action = gui::PlaceControl(new gui::TApplCheckBtnsGridWidget(env, ch), "grdAction", 10, 184, 230, 24);
        action->SetItems({"Beep", "Save"});
        action->Control().SetColumns(2);
        action->SetMnemonics(":Acq:Action");  // registered disabled: shows the disabled faces
        action->ApplCompLabel()->SetText("On stop");
        label = gui::PlaceControl(new gui::TApplLabelWidget(env, ch), "lblRes", 10, 234, 230, 24);
        label->SetMnemonics(":SHADOW:TBRes");
        label->ApplCompLabel()->SetText("Resolution");

        // Right: the trigger page, a mnemonic panel "Analog" inside a menu panel "Trig".
        auto* trig = gui::PlaceControl(new gui::TApplMenuPanelWidget(&form), "pnlTrig", 270, 8, 280, 300);
        trig->SetGroupMnemonics("Trig");
        auto* analog = gui::PlaceControl(new gui::TMnemonicPanel(trig), "pnlAnalog", 0, 0, 280, 120);
        // Second link of the prefix chain: a control in this panel collects "Analog" from here and
        // "Trig" from the panel around it.
        analog->SetGroupMnem("Analog");
        trigSource = gui::PlaceControl(new gui::TApplRadioBtnsGridWidget(env, analog), "grdSource", 10, 30, 260, 24);
        trigSource->SetItems({"Ch1", "Ch2", "Ch3", "Ch4"});
        trigSource->Control().SetColumns(4);
        // Resolved through both panels: "Source", then "Analog", then "Trig" give
        // "Trig:Analog:Source", the one binding here that crosses two levels.
        trigSource->SetMnemonics("Source");
        trigSource->ApplCompLabel()->SetText("Trigger source");
        defSetup = gui::PlaceControl(new gui::TAppleMainCommandBtnWidget(env, trig), "btnDefSetup", 10, 140, 125, 24);
        defSetup->SetCaption("Def. Setup");
        // The colon only marks the path as absolute, and the star belongs to the name: the handler
        // is looked up as "*DefSetup", without the surrounding "Trig".
        defSetup->SetMnemonics(":*DefSetup");
        visibleAll =
            gui::PlaceControl(new gui::TAppleSideMenuCommandBtnWidget(env, trig), "btnVisibleAll", 145, 140, 125, 24);
        visibleAll->SetCaption("Show all");
        visibleAll->SetMnemonics(":SHADOW:VisibleAll");
        // Gets a caption but no mnemonic, so it stays without a handler; the test relies on that
        // when it expects null.
        passive = gui::PlaceControl(new gui::TApplePassiveBtnWidget(env, trig), "btnClose", 10, 180, 125, 24);
        passive->SetCaption("Close");
        // Unbound like the button above: its items come from the form alone and no setting moves
        // it.
        passiveGrid = gui::PlaceControl(new gui::TApplPassiveBtnsGridWidget(env, trig), "grdKeys", 10, 230, 260, 24);
        passiveGrid->SetItems({"7", "8", "9", "C"});
        passiveGrid->Control().SetColumns(4);
        passiveGrid->ApplCompLabel()->SetText("Keys");

        // Middle: a value editor and the three list kinds. No setting of the program has a list that changes
        // at run time yet: the fly list is bound to one the test registers ("Demo:Pattern").
        auto* values = gui::PlaceControl(new gui::TApplMenuPanelWidget(&form), "pnlValues", 8, 316, 544, 90);
        scale = gui::PlaceControl(new gui::TApplEditorWidget(values, env, &st.Framework.Editors), "edScale", 10, 30,
                                  105, 45);
        scale->SetMnemonics(":Ch1:Scale");
        scale->ApplCompLabel()->SetText("Ch1 scale");
        slope = gui::PlaceControl(new gui::TDropDownListBox(values, env), "ddSlope", 140, 40, 110, 24);
        slope->SetItems({"Positive", "Negative", "Both"});
        // Bound to the slope of Ch1 whatever the trigger source is, so switching the source to Ch3
        // in the test leaves this list on the same setting.
        slope->SetMnemonics(":Trig:Analog:Ch1:Slope");
        slope->ApplCompLabel()->SetText("Ch1 slope");
        wfm = gui::PlaceControl(new gui::TSourceListBox(values, env), "slbWfm", 280, 40, 110, 24);
        wfm->SetMnemonics(":SHADOW:Displ:Wfm");
        wfm->ApplCompLabel()->SetText("Waveform");
        fly = gui::PlaceControl(new gui::TFlyListBox(values, env), "flyPattern", 410, 40, 110, 24);
        // The setting must already be registered when the form is built, which is why the test
        // adds it before constructing TDemoForm. No SetItems call is made here, since the items
        // come from the setting.
        fly->SetMnemonics(":Demo:Pattern");
        fly->ApplCompLabel()->SetText("Pattern");

        // Bottom: the tool-bar strip, which ends every chain: its buttons bind by absolute mnemonics.
        auto* strip = gui::PlaceControl(new gui::THorizontalScrollPanelWidget(&form), "pnlStrip", 8, 420, 544, 60);
        run = gui::PlaceControl(new gui::TApplRadioBtnsGridWidget(env, strip), "grdRun", 10, 20, 240, 24);
        run->SetItems({"Stop", "Single", "Run"});
        run->Control().SetColumns(3);
        run->SetMnemonics(":*RunControl");
        run->ApplCompLabel()->SetText("Run control");
    }

    // Held by value and the root of the widget tree: destroying it deletes the panels and
    // controls, so the raw pointers below must neither be deleted nor used after it.
    QWidget form;
    gui::TApplOnOffButtonWidget* display;
    gui::TApplSourceOnOffBtnWidget* source;
    // These pointers have no initialisers; the constructor assigns each one, and a control added
    // here needs its own assignment there.
    gui::TApplRadioBtnsGridWidget *gratic, *mode, *trigSource, *run;
    gui::TApplCheckBtnsGridWidget* action;
    gui::TApplLabelWidget* label;
    gui::TAppleMainCommandBtnWidget* defSetup;
    gui::TAppleSideMenuCommandBtnWidget* visibleAll;
    gui::TApplePassiveBtnWidget* passive;
    gui::TApplPassiveBtnsGridWidget* passiveGrid;
    gui::TApplEditorWidget* scale;
    gui::TDropDownListBox* slope;
    gui::TSourceListBox* wfm;
    gui::TFlyListBox* fly;
};

using DemoFormTest = ControlFormFixture;

// The form is a local, so it is gone before the fixture releases the program state its controls
// are bound to.
TEST_F(DemoFormTest, EveryKindBindsToItsRealSettingAndFollowsIt) {
    // Gives the label a text before the form is built. The cast yields null when the path is
    // missing or names another kind of handler, and the step is then skipped.
    if (auto* res = dynamic_cast<TLabelApplHandler*>(st->Root().FindHandlerOfFullMnemonic("SHADOW:TBRes")))
        res->ChangeValueFromProgram("2 ns");
    // Starts at index 0 with two items; both the registration and the items have to precede the
    // form, whose fly list binds in the constructor.
    TFlyListBoxHandler* pattern = st->Root().AddFlyListBoxHandler("Demo:Pattern", "Pattern", 0, nullptr, nullptr);
    pattern->SetItemsDelimitedStrings("PRBS7,PRBS31");
    TDemoForm d(*st);
    d.form.show();
    QApplication::processEvents();

    // Compares handler pointers rather than texts, so a control bound to a different setting with
    // the same look still fails. The paths are written in full, without the leading colon used
    // when binding.
    auto bound = [&](gui::TAppleStyleControlWidget* w, const char* path) {
        EXPECT_EQ(w->Switcher().MyHandler(), st->Root().FindHandlerOfFullMnemonic(path)) << path;
    };
    bound(d.display, "Ch1:Display");
    bound(d.source, "SHADOW:Select:Ch2");
    bound(d.gratic, "Displ:Gratic");
    bound(d.mode, "Acq:Mode");
    bound(d.action, "Acq:Action");
    bound(d.label, "SHADOW:TBRes");
    bound(d.trigSource, "Trig:Analog:Source");
    bound(d.defSetup, "*DefSetup");
    bound(d.visibleAll, "SHADOW:VisibleAll");
    bound(d.run, "*RunControl");
    bound(d.scale, "Ch1:Scale");
    bound(d.slope, "Trig:Analog:Ch1:Slope");
    bound(d.wfm, "SHADOW:Displ:Wfm");
    bound(d.fly, "Demo:Pattern");
    EXPECT_EQ(d.passive->Switcher().MyHandler(), nullptr);
    // The control was given only "Source"; the full path shows that both enclosing panels
    // contributed their group names.
    EXPECT_EQ(d.trigSource->Switcher().GetFullMnemonic(), "Trig:Analog:Source");

    // The command language moves what the faces show.
    st->Root().Exec("Trig:Analog:Source Ch3");
    st->Root().Exec("Ch1:Display OFF");
    // Ch3 is the third of the four items, and indexes count from 0, hence 2.
    EXPECT_EQ(d.trigSource->Control().ItemIndex(), 2);
    EXPECT_FALSE(d.display->Control().isON());
    // The command takes the shortened "Neg"; the face then shows index 1, "Negative" in the list
    // Positive, Negative, Both.
    st->Root().Exec("Trig:Analog:Ch1:Slope Neg");
    EXPECT_EQ(d.slope->List().ItemIndex(), 1);
    // The caption is compared with its earlier self instead of a fixed text, so the check does not
    // depend on how the editor formats a scale. It needs a starting scale that differs from 0.25.
    const std::string before = d.scale->Editor().Caption();
    st->Root().Exec("Ch1:Scale 0.25");
    EXPECT_NE(d.scale->Editor().Caption(), before) << "the editor follows the scale";
    EXPECT_FALSE(d.action->isEnabled()) << "a disabled setting greys its control";
    // Replaces the items after the control has bound. Index 2 exists only in this three-item list,
    // as the earlier one ended at 1, so reading "User" proves the new items are used.
    pattern->SetItemsDelimitedStrings("K28.5,PRBS31,User");
    st->Root().Exec("Demo:Pattern 2");
    EXPECT_EQ(d.fly->List().GetItemText(), "User") << "the fly list takes the items the setting has now";

    QApplication::processEvents();
    const QImage shot = d.form.grab().toImage();
    QSet<QRgb> colours;
    // Every second pixel in both directions, about a quarter of the image, is enough to count
    // colours. An evenly filled form would give very few, far from the more than 20 required.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << "faces, captions and states are drawn";
    // getenv returns null when the variable is unset, and nothing is written. QImage picks the
    // format from the file name's suffix, so a path without a known one fails the test.
    if (const char* path = std::getenv("ZARNSAMPLE_DEMO_SHOT")) {
        EXPECT_TRUE(shot.save(path)) << path;
    }
}

}  // namespace
}  // namespace zs::test
