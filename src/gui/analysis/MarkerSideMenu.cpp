/*
 * Lays out the marker menu on one page and keeps the two position editors on the settings that fit
 * the current marker state. MarkerPositionMnemonics is asked for the pair of mnemonics at
 * construction, on each rebind and whenever settings are followed. No copy of the pair is kept:
 * the editors' own mnemonics serve as the record of what is bound.
 */
#include "gui/analysis/MarkerSideMenu.h"

#include "analysis/Markers.h"
#include "gui/signal/SideMenuControls.h"

namespace zs::gui {

TMark_SM_Apple::TMark_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Mark_SM_Apple");
    TApplMenuPanelWidget* p = AddPage("Marker", "Mark");
    p->setObjectName("smpnlMark");
    SmGrid(st, p, "rgType", "Type", "Type",
           {.Items = {"Off", "X\u2212Marker", "Y\u2212Marker", "XY\u2212Marker"},
            .Columns = 2,
            .X = kSmCol1,
            .Y = 24,
            .W = kSmFullWidth,
            .H = 48});
    const std::array<std::string, 2> positions = MarkerPositionMnemonics(st);
    FPosition[0] = SmEditor(st, p, "edM1Pos", positions[0], "M1 Position", kSmCol1, 96);
    FPosition[1] = SmEditor(st, p, "edM2Pos", positions[1], "M2 Position", kSmCol2, 96);
    SmGrid(st, p, "rgMotion", "Motion", "Motion",
           {.Items = {"Independent", "Paired"}, .Columns = 2, .X = kSmCol1, .Y = 166, .W = kSmFullWidth, .H = 24});
    SmButton(st, p, "oobtnRefer", "Refer", "Reference On", "", kSmCol1, 210);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, p, "cmndSetRef", "SetRef", "Set Reference", "", kSmCol2, 210);
    auto* m1 = PlaceControl(new TSourceListBox(p, st.Env()), "slbM1Source", kSmCol1, 264, kSmWidth, 24);
    m1->ApplCompLabel()->SetText("M1 Source");
    m1->SetMnemonics("M1:Source");
    auto* m2 = PlaceControl(new TSourceListBox(p, st.Env()), "slbM2Source", kSmCol2, 264, kSmWidth, 24);
    m2->ApplCompLabel()->SetText("M2 Source");
    m2->SetMnemonics("M2:Source");
    p->resize(230, 310);
    // FollowSettings returns early until this point, so a settings change caused while the
    // controls are being made cannot rebind a half-built form.
    FLoading = false;
    ChangeFewMnemonics();
}

void TMark_SM_Apple::FollowSettings() {
    // The second editor is created after the first, so a non-null FPosition[1] means that both
    // exist.
    if (FLoading || !FPosition[1]) return;
    const std::array<std::string, 2> positions = MarkerPositionMnemonics(FState);
    // A difference in either position is enough, and both editors are then rebound together.
    if (positions[0] != FPosition[0]->Kind().Mnemonics() || positions[1] != FPosition[1]->Kind().Mnemonics())
        UpdateMnemonics();
}

void TMark_SM_Apple::ChangeFewMnemonics() {
    // Leaves quietly when called before the editors are there to be rebound.
    if (!FPosition[1]) return;
    const std::array<std::string, 2> positions = MarkerPositionMnemonics(FState);
    for (size_t i = 0; i < 2; ++i) FPosition[i]->SetMnemonics(positions[i]);
}

void RegisterMarkerSideMenu() {
    RegisterSideMenuForm(
        SMMark, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* { return new TMark_SM_Apple(st, owner); });
}

}  // namespace zs::gui
