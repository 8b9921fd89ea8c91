/*
 * Builds the zoom page of a side menu and keeps it bound to the active zone. The constructor lays
 * out the controls with zone 1 and source 0 as a starting point. ChangeFewZoomMnemonics then binds
 * the page to the zone chosen on a given side, and FollowSettings calls it when the zone or its
 * source has changed. Rebinding sets the group mnemonic of the two panels; the controls inside
 * them keep their short names.
 */
#include "gui/display/ZoomSideMenuPage.h"

#include <QLabel>

#include <algorithm>

#include "core/HelpAndAbout.h"
#include "display/DisplaySettings.h"
#include "display/ZoomZones.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/program/SideMenuFrame.h"
#include "gui/signal/SideMenuControls.h"

namespace zs::gui {

namespace {

QLabel* Caption(QWidget* parent, const char* name, int x, int y) {
    auto* l = PlaceControl(new QLabel(parent), name, x, y, kSmFullWidth, 16);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}  // namespace

TZoomSideMenuPage::TZoomSideMenuPage(TProgramState& st, TAppleSideMenuForm& form) : FState(st) {
    // Without this setting FPage stays null, and the methods that rebind the page or set the
    // source return at once.
    if (!st.Root().FindHandlerOfFullMnemonic("Zooms:Display")) return;
    FPage = form.AddPage("Zoom", "Zooms");
    FPage->setObjectName("smpnlZoom");
    FPage->setProperty("helpContext", kHelpZoom);
    QWidget* p = FPage;
    SmGrid(st, p, "rgDisplay", ":Zooms:Display", "Zoom Area",
           {.Items = {"Combined", "Separate"}, .Columns = 2, .X = kSmCol1, .Y = 24, .W = kSmFullWidth, .H = 24});
    // Kept in a member because its mnemonic depends on the side of the menu and is set again by
    // ChangeFewZoomMnemonics.
    FActiveZoom =
        SmGrid(st, p, "rgActiveZoom", ":" + ZoomMnemonicPrefix(false) + "ActiveZoom", "Zoom Zones",
               {.Items = {"Z1", "Z2", "Z3", "Z4"}, .Columns = 4, .X = kSmCol1, .Y = 72, .W = kSmFullWidth, .H = 24});
    SmGrid(st, p, "rgMainSignalZone", ":Zooms:MainSignalZone", "Main / Zoom",
           {.Items = {"50 % / 50 %", "25 % / 75 %", "0 % / 100 %"},
            .Columns = 1,
            .X = kSmCol1,
            .Y = 120,
            .W = kSmFullWidth,
            .H = 72});
    // The long captions take the page's whole width, one control a row.
    SmButton<TAppleSideMenuCommandBtnWidget>(st, p, "AppleSideMenuCommandBtn1", "AddZone", "Add Zoom Zone", "", kSmCol1,
                                             204, kSmFullWidth);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, p, "cmdDelAllZones", "DelAllZones", "Delete All Zoom Zones", "",
                                             kSmCol1, 232, kSmFullWidth);

    FZone = PlaceControl(new TMnemonicPanel(p), "mnpZoomZoneN", 0, 264, 230, 302);
    FZone->SetGroupMnem(":Zoom1");
    FHorCaption = Caption(FZone, "lblHorZoom", kSmCol1, 4);
    SmEditor(st, FZone, "edHorFactor", "HorFactor", "Horizontal Factor", kSmCol1, 36);
    auto* source = PlaceControl(new TSourceListBox(FZone, st.Env()), "srcSource", kSmCol2, 36, kSmWidth, 24);
    source->ApplCompLabel()->SetText("Source");
    source->SetMnemonics("Source");
    SmEditor(st, FZone, "edHorPosition", "HorPosition", "Horizontal Position", kSmCol1, 100);
    FDelZone = SmButton<TAppleSideMenuCommandBtnWidget>(st, FZone, "smcmdDelZone", "DelZone", "Delete Zoom Zone Z1", "",
                                                        kSmCol1, 160, kSmFullWidth);

    // The vertical panel is a child of the zone panel and fills its lower end: 192 plus its height
    // of 110 gives the parent's 302.
    FVertical = PlaceControl(new TMnemonicPanel(FZone), "mnpVerticalZoom", 0, 192, 230, 110);
    FVertical->SetGroupMnem(DisplaySourceMnemonic(0));
    FVertCaption = Caption(FVertical, "lblVertZoom", kSmCol1, 4);
    SmEditor(st, FVertical, "edVertFactor", "VertFactor", "Vertical Factor", kSmCol1, 36);
    SmEditor(st, FVertical, "edVertPosition", "VertPosition", "Vertical Position", kSmCol2, 36);
    FPage->resize(230, 580);
}

// Turns the zero-based selector value into a zone number from 1: a value of 2 gives zone 3. A
// missing handler counts as 0 and gives zone 1. The clamp keeps the result within 1 to
// kMaxZoomZones, so callers may use it less one as an index.
int TZoomSideMenuPage::ActiveZone(const TProgramState& st, TSideOfMenu side) {
    const TRadioSwApplHandler* h = st.Display.Zoom.ActiveZoom[side == somRight ? 1 : 0];
    return std::clamp(h ? h->GetValueForProgram() : 0, 0, kMaxZoomZones - 1) + 1;
}

void TZoomSideMenuPage::ChangeFewZoomMnemonics(TSideOfMenu side) {
    if (!FPage) return;
    FActiveZoom->SetMnemonics(":" + ZoomMnemonicPrefix(side == somRight) + "ActiveZoom");
    const int k = ActiveZone(FState, side);
    const std::string z = "Z" + std::to_string(k);
    const std::string zone = ":Zoom" + std::to_string(k);
    // The group is set only when it differs, so a call that changes nothing does not bind the
    // panel again.
    if (FZone->GroupMnem() != zone) FZone->SetGroupMnem(zone);
    // The vertical settings are found through the source and not the zone, so two zones that show
    // the same source share them.
    const std::string vertical = DisplaySourceMnemonic(ZoneSource(FState, k));
    if (FVertical->GroupMnem() != vertical) FVertical->SetGroupMnem(vertical);
    FHorCaption->setText(QString::fromStdString("Horizontal Zoom " + z));
    FVertCaption->setText(QString::fromStdString("Vertical Zoom " + z));
    FDelZone->Control().SetCaption("Delete Zoom Zone " + z);
    TAppleSideMenuForm::AddPrefixToKingSizeLabel(FPage, "Zoom" + std::to_string(k));
}

// Compares what the panels are bound to with what the settings now ask for. The zone selector's
// own binding is not compared, so a change of side alone, with the same zone and source on both,
// needs a direct call of ChangeFewZoomMnemonics.
void TZoomSideMenuPage::FollowSettings(TSideOfMenu side) {
    if (!FPage) return;
    const int k = ActiveZone(FState, side);
    if (FZone->GroupMnem() != ":Zoom" + std::to_string(k) ||
        FVertical->GroupMnem() != DisplaySourceMnemonic(ZoneSource(FState, k)))
        ChangeFewZoomMnemonics(side);
}

// A source outside 0 to kZoomSources - 1 is ignored. A zone that already shows the source is not
// written again, so no change is started for it.
void TZoomSideMenuPage::MakeSourceOfActiveZone(TSideOfMenu side, int source) {
    if (!FPage || source < 0 || source >= kZoomSources) return;
    if (TSourceApplHandler* h = FState.Display.Zoom.Zone[static_cast<size_t>(ActiveZone(FState, side) - 1)].Source)
        if (h->GetValueForProgram() != source) h->ChangeValueFromProgram(source);
}

}  // namespace zs::gui
