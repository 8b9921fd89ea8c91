/*
 * Builds the reflectometry form with two alternative "Stimulus" pages and a "Setup" page, and
 * rebinds the latter as the settings change. TdrMenuBindings works out from the program state
 * which mnemonics and labels the variable controls need. The constructor uses a first set of them,
 * FollowSettings compares a fresh set with FBinding and asks for an update when they differ, and
 * ChangeFewMnemonics stores and applies the new set. FLoading holds this back until the controls
 * exist, and FRebinding keeps a rebinding from starting another inside itself.
 */
#include "gui/signal/TdrSideMenu.h"

#include "common/ScopedValue.h"
#include "core/HelpAndAbout.h"
#include "gui/signal/SideMenuControls.h"

namespace zs::gui {

namespace {

// The controls of one output on a stimulus page: its switch in the top row, the rest in its column.
int OutputColumn(int out) { return out == 0 ? 8 : 116; }

}  // namespace

TTDR_TDT_SM_Apple::TTDR_TDT_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("TDR_TDT_SM_Apple");
    setProperty("helpContext", kHelpTdrTdt);
    // One set of bindings serves the whole constructor, so the page choice, groups and labels
    // agree with each other. FBinding itself is filled only by the call at the end.
    const TTdrMenuBindings first = TdrMenuBindings(st);

    // "Stimulus" of the tunnel-diode heads.
    FTd = AddPage("Stimulus", "TDR:Stimul:Td");
    FTd->setObjectName("pnlStimulTd");
    for (int out = 0; out < 2; ++out) {
        const std::string n = std::to_string(out + 1);
        // The first pass gives "Out1:" at x = 8 and the second "Out2:" at x = 116. Used without a
        // leading ":", as in "Out1:Head", the name is taken within the page's group
        // "TDR:Stimul:Td".
        const std::string o = "Out" + n + ":";
        const int x = OutputColumn(out);
        const bool one = out == 0;
        SmButton<TApplOnOffButtonWidget>(st, FTd, one ? "oobTdOut1" : "oobTdOut2", ":Shadow:TDR:Stimul:" + o + "On",
                                         "Out " + n, "", x, 24);
        SmLabel(st, FTd, one ? "lblTdHead1" : "lblTdHead2", o + "Head", "Head", x, 70);
        SmGrid(st, FTd, one ? "rgTdCurrent1" : "rgTdCurrent2", o + "CurrentMode", "Current",
               {.Items = {"Auto", "Manual"}, .Columns = 2, .X = x, .Y = 116, .W = 100, .H = 24});
        SmEditor(st, FTd, one ? "edTdSensitive1" : "edTdSensitive2", o + "Sensitive", "Sensitivity", x, 162);
        SmButton<TAppleSideMenuCommandBtnWidget>(st, FTd, one ? "cmdTdAutocal1" : "cmdTdAutocal2", o + "Autocal",
                                                 "Autocal", "", x, 222);
    }
    // The leading ":" takes these names out of the heads' group, so the other stimulus page can
    // bind to the same width, period and deskew.
    SmEditor(st, FTd, "edTdWidth", ":TDR:Stimul:Width", "Width", 8, 272);
    SmEditor(st, FTd, "edTdPeriod", ":TDR:Stimul:Period", "Period", 116, 272);
    SmEditor(st, FTd, "edTdDeskew", ":TDR:Stimul:Deskew", "Deskew", 8, 336);

    // "Stimulus" of the step-recovery generator: listed in place of the heads' page when it is fitted.
    FSrd = AddPage("Stimulus", "TDR:Stimul:Srd");
    FSrd->setObjectName("pnlStimulSrd");
    for (int out = 0; out < 2; ++out) {
        const std::string n = std::to_string(out + 1);
        const std::string o = "Out" + n + ":";
        const int x = OutputColumn(out);
        const bool one = out == 0;
        // This is the same mnemonic as the switch on the heads' page, so both pages work on one
        // on/off setting per output.
        SmButton<TApplOnOffButtonWidget>(st, FSrd, one ? "oobSrdOut1" : "oobSrdOut2", ":Shadow:TDR:Stimul:" + o + "On",
                                         "Out " + n, "", x, 24);
        // Amplitude and limit are bound by full shadow names, while the performance grid below
        // stays relative to this page's group. Moving the page to another group would therefore
        // change only the latter.
        SmEditor(st, FSrd, one ? "edSrdAmpl1" : "edSrdAmpl2", ":Shadow:TDR:Stimul:Srd:" + o + "Ampl", "Amplitude", x,
                 70);
        SmEditor(st, FSrd, one ? "edSrdLimit1" : "edSrdLimit2", ":Shadow:TDR:Stimul:Srd:" + o + "Limit", "Limit", x,
                 134);
        SmGrid(st, FSrd, one ? "rgSrdPerform1" : "rgSrdPerform2", o + "Perform", "Performance",
               {.Items = {"Flat", "Fast"}, .Columns = 2, .X = x, .Y = 204, .W = 100, .H = 24});
    }
    SmGrid(st, FSrd, "rgSrdPairing", ":TDR:Stimul:G1VsG2", "Outputs",
           {.Items = {"Separate", "Paired"}, .Columns = 2, .X = 8, .Y = 250, .W = 208, .H = 24});
    SmEditor(st, FSrd, "edSrdWidth", ":TDR:Stimul:Width", "Width", 8, 296);
    SmEditor(st, FSrd, "edSrdPeriod", ":TDR:Stimul:Period", "Period", 116, 296);
    SmEditor(st, FSrd, "edSrdPreTrig", ":TDR:Stimul:PreTrig", "Pre-Trigger", 8, 360);
    SmEditor(st, FSrd, "edSrdDeskew", ":TDR:Stimul:Deskew", "Deskew", 116, 360);
    // Only the page of the fitted generator is a page; without any the frame leaves "Stimulus" out.
    FTd->setEnabled(first.StimulusGroup != "TDR:Stimul:Srd");
    // The two conditions are opposites, so exactly one of the two pages is enabled. The choice is
    // made here once; a rebinding leaves it as it is.
    FSrd->setEnabled(first.StimulusGroup == "TDR:Stimul:Srd");

    // "Setup": the channel's group follows the selected channel and the device under test.
    FSetup = AddPage("Setup", first.SetupGroup);
    FSetup->setObjectName("pnlSetup");
    SmGrid(st, FSetup, "rgMode", ":TDR:Mode", "Mode",
           {.Items = {"Off", "TDR", "TDT"}, .Columns = 3, .X = 8, .Y = 24, .W = 208, .H = 24});
    SmGrid(st, FSetup, "rgChSelect", ":Shadow:TDR:ChSelect", "Channel",
           {.Items = {"Ch1", "Ch2"}, .Columns = 2, .X = 8, .Y = 70, .W = 100, .H = 24});
    SmGrid(st, FSetup, "rgDut", ":TDR:DUT", "DUT",
           {.Items = {"Single ended", "Differential", "Common"}, .Columns = 1, .X = 116, .Y = 70, .W = 100, .H = 57});
    // Controls whose own mnemonic, label or visibility depends on the binding are kept in fields
    // for ChangeFewMnemonics. The others have a fixed full name or follow the page's group.
    FPolar = SmGrid(st, FSetup, "rgPolar", first.Polar, "Polarity",
                    {.Items = {"Pos", "Neg"}, .Columns = 2, .X = 8, .Y = 116, .W = 100, .H = 24});
    FDestination =
        SmGrid(st, FSetup, "rgDestination", first.Destination, "Destination",
               {.Items = {"Generator 1", "Generator 2", "Off"}, .Columns = 1, .X = 8, .Y = 162, .W = 100, .H = 57});
    // This grid and the next one take the same place, because the TDR and TDT scales have
    // different items and settings. ChangeFewMnemonics shows one and hides the other.
    FVertTdr = SmGrid(st, FSetup, "rgVertScaleTDR", "VertScaleTDR", "Vertical Scale",
                      {.Items = {"Volt", "Rho", "Ohm"}, .Columns = 1, .X = 116, .Y = 162, .W = 100, .H = 57});
    FVertTdt = SmGrid(st, FSetup, "rgVertScaleTDT", "VertScaleTDT", "Vertical Scale",
                      {.Items = {"Volt", "Gain", "Gain dB"}, .Columns = 1, .X = 116, .Y = 162, .W = 100, .H = 57});
    SmEditor(st, FSetup, "edRefPlane", "RefPlane", "Ref Plane", 8, 242);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FSetup, "cmdDoCalibrateRho", "DoCalibrateRho", "Calibrate", "", 116,
                                             263);
    FAmpl = SmEditor(st, FSetup, "edAmpl", first.AmplEditor, "Amplitude", 8, 306);
    // One editor serves different settings, so its label comes from the binding together with its
    // mnemonic and the two must change together.
    FSecond = SmEditor(st, FSetup, "edSecond", first.SecondEditor, first.SecondLabel, 116, 306);
    SmEditor(st, FSetup, "edCorrectTime", "CorrectTime", "Correct Time", 8, 370);
    SmButton<TApplOnOffButtonWidget>(st, FSetup, "oobNormalize", "Normalize", "Normalize", "", 116, 370);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FSetup, "cmdSaveRefWfm", "SaveRefWfm", "Save Ref Wfm", "", 116, 402);
    SmGrid(st, FSetup, "rgHorScale", ":TDR:HorScale", "Horizontal Scale",
           {.Items = {"Time", "Meter", "Foot", "Inch"}, .Columns = 4, .X = 8, .Y = 446, .W = 208, .H = 24});
    SmGrid(st, FSetup, "rgUnit", ":TDR:Unit", "Preset Unit",
           {.Items = {"Velocity", "Diel Const"}, .Columns = 2, .X = 8, .Y = 492, .W = 208, .H = 24});
    FCoefficient = SmEditor(st, FSetup, "edCoefficient", first.CoefficientEditor, first.CoefficientLabel, 8, 538);
    // The flag must be cleared before the call below, which would otherwise return at once and
    // leave FBinding unfilled and both vertical-scale grids in the same place.
    FLoading = false;
    ChangeFewMnemonics();
}

// The whole binding is compared, so a settings change that leads to the same mnemonics, labels and
// visible scale costs no rebinding.
void TTDR_TDT_SM_Apple::FollowSettings() {
    if (!FLoading && !(TdrMenuBindings(FState) == FBinding)) UpdateMnemonics();
}

void TTDR_TDT_SM_Apple::ChangeFewMnemonics() {
    // A rebinding updates the bound controls, whose updates would ask for it again.
    if (FLoading || FRebinding) return;
    // The flag stays set for the rest of the function, covering all the control changes below.
    TScopedValue<bool> busy(FRebinding, true);
    // Stored before the controls are touched, so a FollowSettings call that arrives in the middle
    // compares with the new binding and finds nothing to do.
    FBinding = TdrMenuBindings(FState);
    // One call moves the controls with relative names, such as "RefPlane" and "CorrectTime", to
    // the new group. Those below have mnemonics of their own in the binding and are set one by
    // one.
    FSetup->SetGroupMnemonics(FBinding.SetupGroup);
    FDestination->SetMnemonics(FBinding.Destination);
    FPolar->SetMnemonics(FBinding.Polar);
    FAmpl->SetMnemonics(FBinding.AmplEditor);
    FSecond->SetMnemonics(FBinding.SecondEditor);
    FSecond->ApplCompLabel()->SetText(FBinding.SecondLabel);
    FCoefficient->SetMnemonics(FBinding.CoefficientEditor);
    FCoefficient->ApplCompLabel()->SetText(FBinding.CoefficientLabel);
    // The two grids get opposite values of one flag, so exactly one is shown in their common
    // place.
    FVertTdr->Control().SetSwitherVisible(!FBinding.TdtVertScaleShown);
    FVertTdt->Control().SetSwitherVisible(FBinding.TdtVertScaleShown);
}

// Only a function that makes the form is registered; the form is built when that function is
// called, with the program state and owner given then.
void RegisterTdrSideMenu() {
    RegisterSideMenuForm(SMTDR, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* {
        return new TTDR_TDT_SM_Apple(st, owner);
    });
}

}  // namespace zs::gui
