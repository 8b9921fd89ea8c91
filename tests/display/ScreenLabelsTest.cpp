/*
 * Checks the text labels of signal sources from command to pixel. Commands, the dialog's functions
 * and recalled setups change the label state kept in state.Display.Labels and mark a redraw as
 * due; DrawScreenLabels then paints the labels into their layers, counts them per screen and
 * clears the mark. A test therefore has to draw before it looks at counts or layers. The dialog
 * part follows one selected source, whose text and edit box change with it.
 */
#include <gtest/gtest.h>

#include "display/DisplayFixture.h"
#include "display/DisplayOverlays.h"
#include "display/ScreenLabels.h"
#include "signal/SignalState.h"
#include "support/BitmapFont.h"

namespace zs {
namespace {

// Indices into the source arrays. M1, used by number in the last test, is 8.
constexpr int kLabelsCh1 = 0, kLabelsCh2 = 1, kLabelsF1 = 4, kLabelsF2 = 5;

class ScreenLabelsTest : public test::DisplayFixture {
protected:
    // Label commands must be registered before a test can execute them. The fixed bitmap font
    // makes the rows that text lights predictable.
    ScreenLabelsTest() {
        RegisterLabelCommands(state);
        InstallDisplayOverlays(state);
        state.Display.Env.Text = &font;
    }
    TScreenLabels& labels() { return state.Display.Labels; }
    // The first row of the layer with a lit pixel, -1 for none.
    static int FirstLitRow(const TScreenLayer& l) {
        for (int y = 0; y <= l.YLast(); ++y)
            for (int x = 0; x <= l.XLast(); ++x)
                if (l.Word(l.PixelIndex(x, y))) return y;
        return -1;
    }
    test::TBitmapFont font;
};

TEST_F(ScreenLabelsTest, LabelsAreNumberedPerScreenInSourceOrder) {
    exec("Displ:Format 2YT");
    MakePanel();
    // Ch1 and F1 go to screen 1 and Ch2 to screen 2, so the first screen has to number two labels
    // and the second starts again at its first line.
    for (int s : {kLabelsCh1, kLabelsCh2, kLabelsF1}) On(s);
    for (const char* s : {"Ch1", "Ch2", "F1"}) {
        exec(std::string("Label:") + s + ":Text " + s + "_label");
        exec(std::string("Label:") + s + ":View ON");
    }
    ASSERT_EQ(panel().GetScreenDest(kLabelsCh1), 1);
    ASSERT_EQ(panel().GetScreenDest(kLabelsF1), 1);
    ASSERT_EQ(panel().GetScreenDest(kLabelsCh2), 2);
    EXPECT_TRUE(labels().RedrawDue);
    DrawScreenLabels(state);
    EXPECT_FALSE(labels().RedrawDue);
    // OnScreen counts from 0, screens from 1. Lines are 16 rows apart: 6 and 22.
    EXPECT_EQ(labels().OnScreen[0], 2);
    EXPECT_EQ(labels().OnScreen[1], 1);
    TLabelOfSignalLayer* ch1 = panel().GetLabelLayer(kLabelsCh1);
    TLabelOfSignalLayer* f1 = panel().GetLabelLayer(kLabelsF1);
    TLabelOfSignalLayer* ch2 = panel().GetLabelLayer(kLabelsCh2);
    ASSERT_TRUE(ch1 && f1 && ch2);
    EXPECT_EQ(FirstLitRow(*ch1), 6);
    EXPECT_EQ(FirstLitRow(*f1), 22);  // the second line of screen 1
    EXPECT_EQ(FirstLitRow(*ch2), 6);
    // The composed screen shows the label in the source's colour.
    TSignalScreen& scr = *panel().Screen(1);
    // Row 8 is inside the first label; row 40 is below both lines and shows plain background.
    EXPECT_NE(scr.Bitmap().GetSLPixels(6 + scr.Margin(), 8), scr.Bitmap().GetSLPixels(6 + scr.Margin(), 40));
}

TEST_F(ScreenLabelsTest, ALabelWithoutTextIsNotDrawnAndItsViewIsDisabled) {
    MakePanel();
    On(kLabelsCh1);
    // The view may be switched on without a text; the label appears once a text arrives, with no
    // second command.
    exec("Label:Ch1:View ON");
    EXPECT_TRUE(labels().View[kLabelsCh1]->Disabled());
    EXPECT_TRUE(labels().Edit->Disabled());
    DrawScreenLabels(state);
    EXPECT_EQ(labels().OnScreen[0], 0);
    exec("Label:Ch1:Text \"Pump in\"");
    EXPECT_FALSE(labels().View[kLabelsCh1]->Disabled());
    EXPECT_FALSE(labels().Edit->Disabled());
    EXPECT_EQ(labels().ShownText->GetValueForProgram(), "Pump in");
    DrawScreenLabels(state);
    EXPECT_EQ(labels().OnScreen[0], 1);
    // A source switched off shows no label.
    state.Signal.SignalSources.SetEnablity(kLabelsCh1, false);
    DrawScreenLabels(state);
    EXPECT_EQ(labels().OnScreen[0], 0);
}

TEST_F(ScreenLabelsTest, TheWindowsButtonsActOnOneOrAllLabels) {
    // Adding a label fills in the full signal name as its text and switches its view on.
    AddLabel(state, kLabelsF2);
    EXPECT_EQ(LabelText(state, kLabelsF2), state.Signal.Signal(kLabelsF2).SignalFullName());
    EXPECT_FALSE(LabelText(state, kLabelsF2).empty());
    EXPECT_EQ(exec("Label:F2:View?"), "ON");
    EXPECT_FALSE(AddLabelEnabled(state, kLabelsF2));
    EXPECT_TRUE(DeleteLabelEnabled(state, kLabelsF2));
    // Position 2 is RIGHT; one source of each kind stands for the rest.
    SetAllLabelsHorPos(state, 2);
    for (const char* s : {"Ch1", "F4", "M4"}) EXPECT_EQ(exec(std::string("Label:") + s + ":HorPos?"), "RIGHT") << s;
    SetAllLabelsView(state, false);
    EXPECT_EQ(exec("Label:F2:View?"), "OFF");
    DeleteLabel(state, kLabelsF2);
    EXPECT_TRUE(LabelText(state, kLabelsF2).empty());
    EXPECT_TRUE(AddLabelEnabled(state, kLabelsF2));
}

TEST_F(ScreenLabelsTest, ChangingTheSourceWhileEditingClosesTheEditBox) {
    std::vector<bool> shown;
    labels().ShowEditBox = [&](bool on) { shown.push_back(on); };
    exec("Label:Ch1:Text one");
    // Opening the box calls the hook with true; the change of source must reset the switch and
    // call it with false.
    labels().Edit->ChangeValueFromProgram(true);
    ASSERT_EQ(shown, std::vector<bool>{true});
    exec("Label:Source Ch2");
    EXPECT_FALSE(labels().Edit->GetValueForProgram());
    EXPECT_EQ(shown.back(), false);
    EXPECT_TRUE(labels().ShownText->GetValueForProgram().empty());
    ShowLabelsDialog(state, kLabelsCh1);
    EXPECT_EQ(LabelSource(state), kLabelsCh1);
    EXPECT_EQ(labels().ShownText->GetValueForProgram(), "one");
    // 16 names no source to switch to, so the dialog opens on the one selected before.
    ShowLabelsDialog(state, 16);  // keeps the source
    EXPECT_EQ(LabelSource(state), kLabelsCh1);
}

TEST_F(ScreenLabelsTest, ARecalledSetupAsksForTheLabelsAgain) {
    // Cleared first, so that the mark found afterwards can only come from the hook.
    labels().RedrawDue = false;
    ASSERT_TRUE(state.Core.SaveRecall.Hooks.RequestLabelRefresh);
    state.Core.SaveRecall.Hooks.RequestLabelRefresh();
    EXPECT_TRUE(labels().RedrawDue);
    // A label text in a setup line reaches the screen as well.
    labels().RedrawDue = false;
    root().ExecuteSetupsStringList({"Label:M1:Text \"from setup\""});
    EXPECT_EQ(LabelText(state, 8), "from setup");
    EXPECT_TRUE(labels().RedrawDue);
}

}  // namespace
}  // namespace zs
