/*
 * Builds the histogram menu's two pages and keeps a handful of their controls tied to settings
 * that depend on the histogram's state. Most controls get a fixed mnemonic once, in the
 * constructor. The count, edge, scale and offset editors take theirs from a THistMenuBinding, of
 * which the form keeps a copy in FBinding. FollowSettings compares that copy with a fresh binding
 * and asks for a rebind when they differ, and ChangeFewMnemonics renews the copy and hands it to
 * the editors.
 */
#include "gui/analysis/HistSideMenu.h"

#include "gui/analysis/AnalysisMenuControls.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

using menu::Editor;

// One row of items.
void Grid(TProgramState& st, QWidget* parent, const char* name, const std::string& mnemonic, const std::string& label,
          std::vector<std::string> items, int x, int y, int w) {
    // Counted before the call because items is moved in the same argument list, where the order of
    // evaluation is not fixed. Three items give three columns, hence a single row.
    const int columns = static_cast<int>(items.size());
    menu::Grid<TApplRadioBtnsGridWidget>(st, parent, name, mnemonic, label, std::move(items), columns, x, y, w);
}

TAppleSideMenuCommandBtnWidget* Command(TProgramState& st, QWidget* parent, const char* name,
                                        const std::string& mnemonic, const std::string& caption, int x, int y) {
    auto* b = PlaceControl(new TAppleSideMenuCommandBtnWidget(st.Env(), parent), name, x, y, 204, 24);
    b->SetMnemonics(mnemonic);
    b->SetCaption(caption);
    return b;
}

}  // namespace

THist_SM_Apple::THist_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Hist_SM_Apple");
    // Must come before the pages, since the editors below read their first mnemonics and the count
    // label from it.
    FBinding = HistMenuBinding(st);

    TApplMenuPanelWidget* setup = AddPage("Setup", "Hist");
    setup->setObjectName("pnlSetup");
    Grid(st, setup, "grdAxis", "Axis", "Axis", {"Off", "Vertical", "Horizontal"}, 8, 40, 204);
    menu::OnOff(st, setup, "btnVisible", "Visible", "Visible", 8, 84);
    auto* source = PlaceControl(new TSourceListBox(setup, st.Env()), "lbSource", 112, 84, 100, 24);
    source->SetMnemonics("Source");
    source->ApplCompLabel()->SetText("Source");
    Grid(st, setup, "grdRunUntil", "RunUntil", "Run Until", {"Stop", "Waveforms", "Samples"}, 8, 130, 204);
    FCount = Editor(st, setup, "edCount", FBinding.CountMnemonic, FBinding.CountLabel, 8, 172);
    Command(st, setup, "btnReset", "RunReset", "Reset", 8, 228);
    Grid(st, setup, "grdMode", "Mode", "Mode", {"Normal", "Exponential"}, 8, 282, 204);
    Editor(st, setup, "edWeight", "Weight", "Weight", 8, 326);

    TApplMenuPanelWidget* window = AddPage("Window/Scale", "Hist");
    window->setObjectName("pnlWindow");
    static const char* const edges[4] = {"Left", "Right", "Top", "Bottom"};
    // The remainder picks the column and the quotient the row: k = 2 (Top) lands at x 8, y 94 and
    // k = 3 (Bottom) at x 112, y 94.
    for (int k = 0; k < 4; ++k)
        FEdges[static_cast<size_t>(k)] =
            Editor(st, window, (std::string("ed") + edges[k]).c_str(), FBinding.WindowPrefix + edges[k], edges[k],
                   k % 2 ? 112 : 8, 30 + 64 * (k / 2));
    Grid(st, window, "grdLimits", "Limits", "Limits", {"Paired", "Independent"}, 8, 164, 204);
    menu::OnOff(st, window, "btnDisplay", "Display", "Visible", 8, 196);
    Grid(st, window, "grdUnits", "Units", "Units", {"Absolute", "Percent"}, 8, 240, 204);
    Command(st, window, "btnSetDefWind", "SetDefWind", "Set Default Window", 8, 274);
    Grid(st, window, "grdScaleType", "ScaleType", "Scale Type", {"Linear", "Logarithmic"}, 8, 324, 204);
    Grid(st, window, "grdScaleMode", "ScaleMode", "Scale Mode", {"Auto", "Manual"}, 8, 370, 204);
    FScale = Editor(st, window, "edScale", FBinding.ScaleMnemonic, "Scale", 8, 412);
    FOffset = Editor(st, window, "edOffset", FBinding.OffsetMnemonic, "Offset", 112, 412);

    // Has to stay last, as it dereferences the count, edge, scale and offset editors created
    // above.
    ChangeFewMnemonics();
}

void THist_SM_Apple::FollowSettings() {
    // A rebind is requested when the mnemonics really change, so a call that finds the same
    // binding leaves the controls alone.
    const THistMenuBinding b = HistMenuBinding(FState);
    if (b.CountMnemonic != FBinding.CountMnemonic || b.WindowPrefix != FBinding.WindowPrefix ||
        b.ScaleMnemonic != FBinding.ScaleMnemonic)
        UpdateMnemonics();
}

void THist_SM_Apple::ChangeFewMnemonics() {
    FBinding = HistMenuBinding(FState);
    FCount->SetMnemonics(FBinding.CountMnemonic);
    FCount->ApplCompLabel()->SetText(FBinding.CountLabel);
    // The order must match the constructor's, because index k means the same edge in both places
    // and in EdgeEditor.
    static const char* const edges[4] = {"Left", "Right", "Top", "Bottom"};
    for (int k = 0; k < 4; ++k) FEdges[static_cast<size_t>(k)]->SetMnemonics(FBinding.WindowPrefix + edges[k]);
    FScale->SetMnemonics(FBinding.ScaleMnemonic);
    FOffset->SetMnemonics(FBinding.OffsetMnemonic);
}

void RegisterHistSideMenu() {
    RegisterSideMenuForm(
        SMHist, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* { return new THist_SM_Apple(st, owner); });
}

}  // namespace zs::gui
