/*
 * Builds the display side menu, a form with the pages "Style/Screen" and "View/Color", and keeps
 * its controls bound to the settings they edit. Some controls change their command and label with
 * the display's state: FBinding holds the set in use, FollowSettings compares it with the present
 * one, and ChangeFewMnemonics applies a new set. A colour is picked through PickColor and then
 * written by ApplyElementColor or ApplyGradeColor, each of which starts an undo entry first.
 * RegisterDisplaySideMenu supplies the function that makes the form.
 */
#include "gui/display/DisplaySideMenu.h"

#include <QColorDialog>
#include <QLabel>

#include "display/DisplayState.h"
#include "display/ScreenLabels.h"
#include "framework/EditApplHandler.h"
#include "gui/core/SideMenuBinding.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/signal/SideMenuControls.h"

namespace zs::gui {

namespace {

constexpr int kHelpDisplay = 300;

// The settings keep red in the lowest byte, then green, then blue: 0xFF8000 is red 0, green 128,
// blue 255. Bits above the lowest 24 are ignored.
QColor QtColorOf(unsigned bgr) { return QColor(bgr & 0xFF, bgr >> 8 & 0xFF, bgr >> 16 & 0xFF); }
// The reverse of QtColorOf: red 255, green 128, blue 0 gives 0x0080FF. The top byte of the result
// is zero, so anything a setting keeps there has to be put back by the caller.
unsigned BgrOf(const QColor& c) {
    return static_cast<unsigned>(c.red()) | static_cast<unsigned>(c.green()) << 8 |
           static_cast<unsigned>(c.blue()) << 16;
}

}  // namespace

// Creates the controls page by page at fixed positions. Those whose command can change are kept in
// members for ChangeFewMnemonics; the others are bound once and left alone.
TDispl_SM_Apple::TDispl_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Displ_SM_Apple");
    setProperty("helpContext", kHelpDisplay);
    // A member function object, so the way of asking can be replaced; the click handlers test it
    // before calling. It returns false on cancel and leaves the chosen colour untouched.
    PickColor = [this](unsigned initial, unsigned& chosen) {
        const QColor c = QColorDialog::getColor(QtColorOf(initial), this, "Set Color");
        if (!c.isValid()) return false;
        chosen = BgrOf(c);
        return true;
    };
    // Read before the first control is made, because several of them take their command or label
    // from it.
    FBinding = DisplayMenuBinding(st);

    // "Style/Screen"
    TApplMenuPanelWidget* style = AddPage("Style/Screen", "Displ");
    style->setObjectName("smpnlStyle");
    FInkStyle = SmGrid<TApplRadioBtnsGridWidget>(
        st, style, "rbgInkStyle", FBinding.InkStyle, FBinding.InkLabel,
        {.Items = {"Simple", "Var Persistence", "Infin Persistence", "Var Gray Scaling", "Infin Gray Scaling",
                   "Var Color Grading", "Infin Color Grading"},
         .Columns = 1,
         .X = 8,
         .Y = 22,
         .W = 200,
         .H = 136});
    FChartStyle = SmGrid<TApplRadioBtnsGridWidget>(
        st, style, "rbgChartStyle", FBinding.ChartStyle, FBinding.ChartLabel,
        {.Items = {"Dots", "Vectors"}, .Columns = 2, .X = 8, .Y = 178, .W = 200, .H = 22});
    SmGrid<TApplRadioBtnsGridWidget>(
        st, style, "rbgTraceMode", "TraceMode", "Trace Mode",
        {.Items = {"All Locked", "Per Trace"}, .Columns = 2, .X = 8, .Y = 220, .W = 200, .H = 22});
    FPersistTime = SmEditor(st, style, "edPersistTime", FBinding.PersistTime, "Persistence Time", 8, 262);
    // Lies on the same spot as the persistence time on purpose: the two editors share one place,
    // and showEvent lines them up again.
    FRefreshTime = SmEditor(st, style, "edRefreshTime", FBinding.RefreshTime, "Refresh Time", 8, 262);
    MenuList<TSourceListBox>(st, style, "slbTraceSel", "TraceSel", "Trace", 112, 278);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, style, "smcResetAll", "ResetAll", "Reset All", "", 8, 316, 200);
    SmGrid<TApplRadioBtnsGridWidget>(
        st, style, "rbgFormat", "Format", "Format",
        {.Items = {"Auto", "Single YT", "Dual YT", "Quad YT", "XY", "XY + YT", "XY + 2 YT"},
         .Columns = 2,
         .X = 8,
         .Y = 362,
         .W = 200,
         .H = 80});
    MenuList<TSourceListBox>(st, style, "SourceListBox2", ":SHADOW:Displ:Wfm", "Waveform", 8, 462);
    FPlaceOnGratic = SmGrid<TApplRadioBtnsGridWidget>(
        st, style, "rbgPlaceOnGratic", FBinding.PlaceOnGratic, "Place on Graticule",
        {.Items = {"1", "2", "3", "4"}, .Columns = 4, .X = 8, .Y = 506, .W = 200, .H = 22});
    // Four items in two columns make two rows, hence a height of 44 where the one-row grids have
    // 22.
    SmGrid<TApplRadioBtnsGridWidget>(
        st, style, "rbgGratic", "Gratic", "Graticule",
        {.Items = {"Full", "Frame", "Axes", "Off"}, .Columns = 2, .X = 8, .Y = 548, .W = 200, .H = 44});
    MenuList<TSourceListBox>(st, style, "SourceListBox3", "XAxis", "X =", 8, 612);
    MenuList<TSourceListBox>(st, style, "SourceListBox4", "YAxis", "Y =", 112, 612);
    SmButton<TApplOnOffButtonWidget>(st, style, "ooTwoColumns", "TwoColumns", "Tandem", "", 8, 646);
    SmButton<TApplOnOffButtonWidget>(st, style, "ooDot_3x3", "Dot3x3", "Large Dots", "", 112, 646);
    // A source beyond the twelve keeps the window's present label source.
    constexpr int kKeepLabelSource = 16;
    // The label buttons capture this pointer by value; a reference to the constructor's local
    // would be dead by the time of a click.
    TProgramState* s = &st;
    SmPush(
        st, style, "ApplePassiveBtn3", "Add Label", 8, 706, [s] { ShowLabelsDialog(*s, kKeepLabelSource); }, 200);
    // The zoom zones bring their command with them.
    if (st.Root().FindHandlerOfFullMnemonic("Zooms:DelAllZones"))
        SmButton<TAppleSideMenuCommandBtnWidget>(st, style, "cmdDelAllZones", ":Zooms:DelAllZones",
                                                 "Delete All Zoom Zones", "", 8, 676, 200);

    // "View/Color"
    TApplMenuPanelWidget* view = AddPage("View/Color", "Displ");
    view->setObjectName("smpnlViewColor");
    SmGrid<TApplRadioBtnsGridWidget>(
        st, view, "ApplRadioBtnsGrid1", "SideMenu", "Side Menu",
        {.Items = {"Left", "Right", "Both", "None"}, .Columns = 4, .X = 8, .Y = 22, .W = 200, .H = 22});
    SmButton<TApplOnOffButtonWidget>(st, view, "ApplOnOffButton1", "Toolbar", "Toolbar ", "", 8, 54);
    SmButton<TApplOnOffButtonWidget>(st, view, "ApplOnOffButton2", "Permanent", "Permanent", "", 112, 54);
    // The list takes its 64 items before it binds to the 64-item setting.
    FItems = PlaceControl(new TDropDownListBox(view, st.Env()), "ddlbItems", 8, 104, 200, kDropDownDefaultHeight);
    SetItemsList();
    FItems->SetMnemonics(":Shadow:ColorItem");
    SetControlLabel(FItems, "Item");
    SmEditor(st, view, "ApplEditor2", ":Shadow:Transpar", "Transparency", 8, 146);
    auto* setColor = SmPush(st, view, "ApplePassiveBtn1", "Set Color", 112, 162, {});
    // The item is looked up at the click, not when the menu is built, so the button follows the
    // list's present choice. Without a setting for the item nothing is opened.
    setColor->Control().OnClick = [this] {
        const int item = ValueOr(FState.Display.Settings.ColorItem, 0);
        const TIntEditApplHandler* h = FState.Display.Settings.TransColor[static_cast<size_t>(item)];
        unsigned chosen = 0;
        // Only the lower 24 bits go to the picker as the colour to start from. ApplyElementColor
        // reads the whole setting again when it writes.
        if (h && PickColor && PickColor(static_cast<unsigned>(h->GetValueForProgram()) & 0xFFFFFFu, chosen))
            ApplyElementColor(chosen);
    };
    SmButton<TAppleSideMenuCommandBtnWidget>(st, view, "AppleSideMenuCommandBtn2", ":Shadow:SetOnTop", "Set On Top", "",
                                             8, 200, 200);
    auto* defaults = PlaceControl(new QLabel("Default Colors", view), "lblDefaultColors", 8, 232, 200, 16);
    defaults->setStyleSheet("font-weight: bold; color: #404040;");
    SmButton<TAppleSideMenuCommandBtnWidget>(st, view, "AppleSideMenuCommandBtn3", "DefaultClr:Current", "Current", "",
                                             8, 250);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, view, "AppleSideMenuCommandBtn8", "DefaultClr:All", "All", "", 112,
                                             250);

    auto* palette = PlaceControl(new TMnemonicPanel(view), "mnpnlPalette", 0, 284, 216, 190);
    static const char* const kLegend[5] = {":Shadow:Perc50_100", ":Shadow:Perc25_50", ":Shadow:Perc12_25",
                                           ":Shadow:Perc6_12", ":Shadow:Perc0_6"};
    static const char* const kLabelNames[5] = {"ApplLabel1", "ApplLabel2", "ApplLabel3", "ApplLabel4", "ApplLabel5"};
    static const char* const kButtonNames[5] = {"pbSetColor15", "pbSetColor14", "pbSetColor13", "pbSetColor12",
                                                "pbSetColor11"};
    // One row for each share of the palette, from the highest down. The numbering runs from 1
    // while the arrays run from 0: k = 0 is the 50 to 100 percent row with GradeClr1 at y = 18,
    // and k = 4 is the 0 to 6 percent row with GradeClr5 at y = 138.
    for (int k = 0; k < 5; ++k) {
        auto* l = PlaceControl(new TApplLabelWidget(st.Env(), palette), kLabelNames[k], 8, 18 + 30 * k, 112, 24);
        l->SetMnemonics(kLegend[k]);
        if (k == 0) SetControlLabel(l, "Color Palette");
        auto* b = SmPush(st, palette, kButtonNames[k], "Set Color", 124, 18 + 30 * k, {}, 88);
        // A copy made in each pass, so every button keeps its own number; the handler takes 1 off
        // again to index the settings.
        const int n = k + 1;
        b->Control().OnClick = [this, n] {
            const TIntEditApplHandler* h = FState.Display.Settings.GradeClr[static_cast<size_t>(n - 1)];
            unsigned chosen = 0;
            if (h && PickColor && PickColor(static_cast<unsigned>(h->GetValueForProgram()), chosen))
                ApplyGradeColor(n, chosen);
        };
        FPaletteButtons[static_cast<size_t>(k)] = b;
    }
    MenuList<TSourceListBox>(st, view, "SourceListBox5", ":Shadow:GraySclSrc", "Source", 8, 478);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, view, "AppleSideMenuCommandBtn12", "GradeDefCol", "Default Colors", "",
                                             112, 478);
    SmPush(
        st, view, "ApplePassiveBtn2", "Add Label", 8, 512, [s] { ShowLabelsDialog(*s, kKeepLabelSource); }, 200);
    // Has to come last: it touches the rebindable controls and all five palette buttons, which
    // must exist by then.
    ChangeFewMnemonics();
}

// The names are taken from the program's state at each call, so a repeated call brings the list up
// to date.
void TDispl_SM_Apple::SetItemsList() { FItems->SetItems(ColorElementNames(FState)); }

// Writes the picked colour to the element chosen in the list, or to item 0 when the list's setting
// gives no value. An element without a setting is left alone, and no undo entry is started for it.
void TDispl_SM_Apple::ApplyElementColor(unsigned rgb) {
    const int item = ValueOr(FState.Display.Settings.ColorItem, 0);
    TIntEditApplHandler* h = FState.Display.Settings.TransColor[static_cast<size_t>(item)];
    if (!h) return;
    FState.Undo().StartPutting();
    // The present value goes in with the new colour, because the picker saw only the lower 24 bits
    // and the rest must come from the old value.
    h->ChangeValueFromProgram(ColorWithKeptOpacity(static_cast<unsigned>(h->GetValueForProgram()), rgb));
}

// Sets a palette colour by a text command, with n from 1 to 5. For n = 2 and pure red (0x0000FF)
// the command is "Displ:GradeClr2 255"; the mask keeps bits above the colour out of the number.
void TDispl_SM_Apple::ApplyGradeColor(int n, unsigned rgb) {
    FState.Undo().StartPutting();
    FState.Root().Exec("Displ:GradeClr" + std::to_string(n) + " " + std::to_string(rgb & 0xFFFFFFu));
}

// Cheap to call often: the controls are touched only when the state asks for a binding other than
// the one in use.
void TDispl_SM_Apple::FollowSettings() {
    if (!(DisplayMenuBinding(FState) == FBinding)) UpdateMnemonics();
}

// Points the changeable controls at the commands that fit the present state. The flag makes a
// nested call return at once, so a rebinding that leads back here cannot recurse.
void TDispl_SM_Apple::ChangeFewMnemonics() {
    if (FRebinding) return;
    FRebinding = true;
    // Stored before the controls are changed, so that the next comparison in FollowSettings is
    // made against what they now show.
    FBinding = DisplayMenuBinding(FState);
    Rebind(FInkStyle, FBinding.InkStyle);
    Rebind(FChartStyle, FBinding.ChartStyle);
    Rebind(FPersistTime, FBinding.PersistTime);
    Rebind(FRefreshTime, FBinding.RefreshTime);
    SetControlLabel(FInkStyle, FBinding.InkLabel);
    SetControlLabel(FChartStyle, FBinding.ChartLabel);
    Rebind(FPlaceOnGratic, FBinding.PlaceOnGratic);
    // The five buttons are switched together; there is no separate state for each row.
    for (TApplePassiveBtnWidget* b : FPaletteButtons) b->setEnabled(FBinding.PaletteButtonsEnabled);
    FRebinding = false;
}

// Prepares the form before the base class handles the event: the refresh time takes the place and
// size the persistence time has now, and the item names are read afresh, since they may have
// changed while the menu was hidden.
void TDispl_SM_Apple::showEvent(QShowEvent* e) {
    FRefreshTime->setGeometry(FPersistTime->geometry());
    SetItemsList();
    TAppleSideMenuForm::showEvent(e);
}

// Registers only the function that makes the form; nothing is built until it is called.
// Registering null for SMDisp, as the destructor of TWindowServices does, takes it out again.
void RegisterDisplaySideMenu() {
    RegisterSideMenuForm(SMDisp, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* {
        return new TDispl_SM_Apple(st, owner);
    });
}

}  // namespace zs::gui
