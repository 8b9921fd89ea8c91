/*
 * Builds the side menu of the eye measurements: one page selects the eye type and its parameters,
 * the other sets thresholds, boundaries, mode and statistics. Controls are tied to settings by
 * mnemonics. The statistics editor is the one whose binding depends on the state, so
 * FollowSettings watches for a change of its mnemonic and ChangeFewMnemonics puts in the new
 * mnemonic and caption.
 */
#include "gui/integrity/EyeSideMenu.h"

#include "gui/framework/MnemonicPanel.h"
#include "gui/signal/SideMenuControls.h"
#include "integrity/EyeUnit.h"

namespace zs::gui {

TEye_SM_Apple::TEye_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Eye_SM_Apple");

    // "Parameter".
    TApplMenuPanelWidget* p = AddPage("Parameter", "Eye");
    p->setObjectName("smpnlEye_Param");
    SmGrid(st, p, "rgMeasure", "Measure", "Measure",
           {.Items = {"Off", "NRZ", "RZ", "PAM4"}, .Columns = 4, .X = kSmCol1, .Y = 24, .W = kSmFullWidth, .H = 24});
    SmButton(st, p, "oobtnDispayWind", "DispayWind", "View Defined Parameters", "", kSmCol1, 62, kSmFullWidth);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, p, "cmndClearAllMeas", "ClearAllMeas", "Clear All Measurements", "",
                                             kSmCol1, 94, kSmFullWidth);
    auto* source = PlaceControl(new TSourceListBox(p, st.Env()), "slbSource", kSmCol1, 142, kSmWidth, 24);
    source->ApplCompLabel()->SetText("Source");
    source->SetMnemonics("Source");
    // The selectors of the three eye types share one place; only the current type's are shown.
    static const char* const kGrid[3][2] = {
        {"XNRZParam", "YNRZParam"}, {"XRZParam", "YRZParam"}, {"XPAM4Param", "YPAM4Param"}};
    // Indexed by type and then by axis, in the same order as kGrid; a new type needs a row in
    // both.
    static const char* const kNames[3][2] = {{"cbgXNRZ", "cbgYNRZ"}, {"cbgXRZ", "cbgYRZ"}, {"cbgXPAM4", "cbgYPAM4"}};
    for (TTypeOfEYE_On t : {eyeNRZ, eyeRZ, eyePAM4}) {
        // The types have to run from 1 to 3 here, so that they give rows 0 to 2.
        const size_t k = static_cast<size_t>(t) - 1;
        // Starts again at 190 for each type, which is what lays the three sets over each other.
        int y = 190;
        for (TEye_ParamsAxis axis : {eyeAxisX, eyeAxisY}) {
            const std::vector<std::string> items = EyeParamItemNames(st, t, axis);
            // Rounds up for two columns: 5 items take 3 rows, a grid 72 high, and the second grid
            // then starts at 190 + 72 + 24 = 286.
            const int rows = static_cast<int>((items.size() + 1) / 2);
            SmGrid<TApplCheckBtnsGridWidget>(
                st, p, kNames[k][axis], kGrid[k][axis], axis == eyeAxisX ? "Time Parameters" : "Amplitude Parameters",
                {.Items = items, .Columns = 2, .X = kSmCol1, .Y = y, .W = kSmFullWidth, .H = rows * 24});
            y += rows * 24 + 24;
        }
    }
    // Comes to 778: room for grids of 8 and 14 rows, plus 60 for the gaps and the margin. The
    // height does not follow the item lists, so longer ones need a larger value here.
    p->resize(230, 190 + 8 * 24 + 14 * 24 + 60);

    // "Definition".
    TApplMenuPanelWidget* d = AddPage("Definition", "Eye");
    d->setObjectName("smpnlEye_Def");
    SmGrid(st, d, "rgTreshMode", "TreshMode", "Thresholds",
           {.Items = {"10%\u221250%\u221290%", "20%\u221250%\u221280%", "User Defined"},
            .Columns = 1,
            .X = kSmCol1,
            .Y = 24,
            .W = kSmFullWidth,
            .H = 72});
    SmEditor(st, d, "edLowTresh", "LowTresh", "Lower Threshold", kSmCol1, 114);
    SmEditor(st, d, "edUpTresh", "UpTresh", "Upper Threshold", kSmCol2, 114);
    SmEditor(st, d, "edLeftBound", "LeftBound", "Eye Boundary 1", kSmCol1, 178);
    SmEditor(st, d, "edRightBound", "RightBound", "Eye Boundary 2", kSmCol2, 178);
    SmGrid(
        st, d, "rgMode", "Mode", "Mode",
        {.Items = {"Normal", "Window", "Exponential"}, .Columns = 1, .X = kSmCol1, .Y = 244, .W = kSmWidth, .H = 72});
    SmButton(st, d, "oobtnStatistic", "Statistic", "Statistics", "", kSmCol2, 244);
    const TEyeStatEditorBinding b = EyeStatEditorBinding(st);
    FStatEditor = SmEditor(st, d, "edStatistic", b.Mnemonic, b.Caption, kSmCol2, 284);
    SmEditor(st, d, "edWfmsInCycle", "WfmsInCycle", "Wfms in Cycle", kSmCol1, 334);
    d->resize(230, 394);

    FLoading = false;
    ChangeFewMnemonics();
}

// Compares the mnemonic that the state asks for with the one bound now, so an unrelated change of
// settings causes no new binding.
void TEye_SM_Apple::FollowSettings() {
    if (!FLoading && FStatEditor && EyeStatEditorBinding(FState).Mnemonic != FStatEditor->Kind().Mnemonics())
        UpdateMnemonics();
}

// Returns early while there is no statistics editor to bind.
void TEye_SM_Apple::ChangeFewMnemonics() {
    if (!FStatEditor) return;
    const TEyeStatEditorBinding b = EyeStatEditorBinding(FState);
    FStatEditor->SetMnemonics(b.Mnemonic);
    FStatEditor->ApplCompLabel()->SetText(b.Caption);
}

// Registers only a way to make the form; nothing is built until it is called, and the state comes
// with that call.
void RegisterEyeSideMenu() {
    RegisterSideMenuForm(
        SMEye, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* { return new TEye_SM_Apple(st, owner); });
}

}  // namespace zs::gui
