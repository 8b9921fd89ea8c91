/*
 * Builds the trigger form with its "Simple" and "Pattern Sync" pages, and adds three hidden panels
 * bound to further trigger settings. TriggerMenuBinding derives from the program state the holdoff
 * and level mnemonics, their labels and the channel group. The constructor places the controls
 * with a first binding, FollowSettings asks for an update when a fresh one differs from FBinding,
 * and ChangeFewMnemonics applies it. FLoading keeps FollowSettings quiet until the form is
 * complete. The hidden panels choose the kind of control for a name by looking up the handler of
 * its full mnemonic.
 */
#include "gui/signal/TriggerSideMenu.h"

#include "analysis/Autoscale.h"

#include <QLabel>
#include <QPainter>

#include "framework/HandlerKinds.h"
#include "gui/framework/ControlPictures.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/signal/SideMenuControls.h"
#include "signal/ChannelSettings.h"
#include "signal/PatternLengthList.h"

namespace zs::gui {

namespace {

// A panel kept out of sight whose controls bind to the logic, pulse or advanced trigger settings: grids
// take their items from their settings, names ending in ":" open a channel group for what follows.
void HiddenTriggerPanel(TProgramState& st, QWidget* page, const char* name, const char* group,
                        const std::vector<std::string>& mnemonics) {
    auto* panel = PlaceControl(new TMnemonicPanel(page), name, 0, 0, 230, 40);
    panel->SetGroupMnem(group);
    QWidget* parent = panel;
    int n = 0;
    // A name must not be empty, since its first and last characters are read. Controls are
    // numbered from 1 and groups count too: in "pnlLogic" the group "Ch1:" is the 14th name, so
    // "Threshold" after it becomes "pnlLogic_15".
    for (const std::string& m : mnemonics) {
        const std::string control = std::string(name) + "_" + std::to_string(++n);
        if (m.back() == ':') {
            // The group panel is made in the outer panel, not in the group before it, so groups do
            // not nest. Nothing leads back to the outer panel, so names that belong directly to it
            // must come before the first group.
            auto* sub = PlaceControl(new TMnemonicPanel(panel), control.c_str(), 0, 0, 230, 40);
            sub->SetGroupMnem(m.substr(0, m.size() - 1));
            parent = sub;
            continue;
        }
        // The full name serves only the lookup; the control is given the short one. In group
        // "Logic", "Style" becomes "Trig:Logic:Style", "Threshold" after "Ch1:" becomes
        // "Trig:Logic:Ch1:Threshold", and ":SHADOW:Logic:SrcForLvl" merely loses its first colon.
        std::string full = m.front() == ':' ? m.substr(1) : std::string("Trig:") + group + ":";
        // The cast is sound because a parent other than the outer panel can only be a
        // TMnemonicPanel made in the branch above.
        if (m.front() != ':' && parent != panel) full += static_cast<TMnemonicPanel*>(parent)->GroupMnem() + ":";
        if (m.front() != ':') full += m;
        TAppleHandler* h = st.Root().FindHandlerOfFullMnemonic(full);
        // A null handler makes each of the casts null, so a name without a handler ends up as an
        // editor, as does a handler of a kind not tested here.
        if (auto* g = dynamic_cast<TGridHandler*>(h))
            SmGrid(st, parent, control.c_str(), m, m,
                   {.Items = g->Items(), .Columns = 4, .X = kSmCol1, .Y = 0, .W = kSmFullWidth, .H = 24});
        else if (dynamic_cast<TLabelApplHandler*>(h))
            SmLabel(st, parent, control.c_str(), m, m, kSmCol1, 0);
        else if (dynamic_cast<TSourceApplHandler*>(h))
            PlaceControl(new TSourceListBox(parent, st.Env()), control.c_str(), kSmCol1, 0, kSmWidth, 24)
                ->SetMnemonics(m);
        else
            SmEditor(st, parent, control.c_str(), m, m, kSmCol1, 0);
    }
    // Hiding the outer panel keeps its group panels and controls out of sight too, while they go
    // on existing with their bindings.
    panel->hide();
}

// The pattern-lock items' pictures, drawn here: a broken link (Off), a link with a circling arrow (Auto)
// and a link with a hand's pointer (Manual).
QImage PatternLockPicture(int kind) {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.6));
    p.drawEllipse(QRectF(1.5, 5.5, 6, 5));
    // The broken link has its second ring at 9.5, two units clear of the first, which ends at 7.5.
    // The other kinds put it at 6.5, so that the rings overlap.
    if (kind == 0) {
        p.drawEllipse(QRectF(9.5, 5.5, 6, 5));
        p.drawLine(QPointF(7, 2), QPointF(9, 14));
        return img;
    }
    p.drawEllipse(QRectF(6.5, 5.5, 6, 5));
    if (kind == 1) {
        // Qt counts arc angles in sixteenths of a degree, hence the factor 16: the arc starts at
        // 30 degrees and spans 120, ending at 150.
        p.drawArc(QRectF(3, 1, 11, 14), 30 * 16, 120 * 16);
        p.drawLine(QPointF(12.5, 3.5), QPointF(14.5, 5.5));
    } else {
        p.drawLine(QPointF(14, 10), QPointF(14, 15));
        p.drawLine(QPointF(12, 12), QPointF(14, 10));
    }
    return img;
}

// Functions that draw the pictures are registered, not finished images. The static lets this run
// once per process, however many trigger forms are made.
void RegisterPatternLockPictures() {
    static const bool done = [] {
        RegisterControlPicture("PATTLOCK_OFF", [] { return PatternLockPicture(0); });
        RegisterControlPicture("PATTLOCK_AUTO", [] { return PatternLockPicture(1); });
        RegisterControlPicture("PATTLOCK_MANUAL", [] { return PatternLockPicture(2); });
        return true;
    }();
    (void)done;
}

}  // namespace

TTrig_SM_Apple::TTrig_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Trig_SM_Apple");
    // Taken before any control is made, because the holdoff editor, the channel panel and the
    // level editor below are created from it.
    FBinding = TriggerMenuBinding(st);

    // "Simple".
    FSimple = AddPage("Simple", "Trig");
    FSimple->setObjectName("pnlSimple");
    QWidget* p = FSimple;
    SmPush(st, p, "pbForceTrigger", "Force Trigger", kSmCol1, 8, nullptr, kSmFullWidth)->setEnabled(false);
    FHoldoff = SmEditor(st, p, "edHoldoff", FBinding.HoldoffMnemonic, FBinding.HoldoffLabel, kSmCol1, 56);
    FMaxHoldoff = SmEditor(st, p, "edMaxHoldoff", "HoffRandMax", "Max Holdoff", kSmCol2, 56);
    SmGrid(st, p, "rgHoldoffMode", ":Instr:Trig:HoldoffMd", "Holdoff Mode",
           {.Items = {"Time", "Random", "Events"}, .Columns = 3, .X = kSmCol1, .Y = 124, .W = kSmFullWidth, .H = 24});
    SmGrid(st, p, "rgMode", "Mode", "Mode",
           {.Items = {"Freerun", "Triggered"}, .Columns = 2, .X = kSmCol1, .Y = 172, .W = kSmFullWidth, .H = 24});
    SmGrid(st, p, "rgShared", "Shared", "Settings",
           {.Items = {"Shared", "Independ"}, .Columns = 2, .X = kSmCol1, .Y = 220, .W = kSmFullWidth, .H = 24});

    // Positions inside the panel count from its own corner, so the source grid at 18 lies at 268
    // on the page. The panel ends at 250 + 330 = 580, just above the autoscale button at 588.
    auto* analog = PlaceControl(new TMnemonicPanel(p), "pnlAnalog", 0, 250, 230, 330);
    analog->SetGroupMnem("Analog");
    SmGrid(st, analog, "rgSource", "Source", "Source",
           {.Items = TriggerMenuSourceItems(ModelChannelCount(st)),
            .Columns = 4,
            .X = kSmCol1,
            .Y = 18,
            .W = kSmFullWidth,
            .H = 24});
    const std::vector<std::string> styles = TriggerMenuStyleItems(st.Core.Identity.ModelCode);
    // Without the fifth style the grid has one button fewer than its setting has items.
    SmGrid(st, analog, styles.size() == 5 ? "rgStyle" : "rgStyleDiffBtnCnt", "Style", "Style",
           {.Items = styles, .Columns = 2, .X = kSmCol1, .Y = 66, .W = kSmFullWidth, .H = 72});
    // The panel fills the analog panel down to its end at 140 + 190 = 330. It is kept in a field
    // because one change of its group moves the slope, sensitivity and hysteresis controls to
    // another channel.
    FChannel = PlaceControl(new TMnemonicPanel(analog), "pnlTrigChannel", 0, 140, 230, 190);
    FChannel->SetGroupMnem(FBinding.ChannelGroup);
    SmGrid(st, FChannel, "rgSlope", "Slope", "Slope",
           {.Items = {"Positive", "Negative", "Bislope"},
            .Columns = 3,
            .X = kSmCol1,
            .Y = 18,
            .W = kSmFullWidth,
            .H = 24});
    SmGrid(st, FChannel, "rgSensitivity", "Sensitivity", "Sensitivity",
           {.Items = {"High", "Low", "Variable"}, .Columns = 3, .X = kSmCol1, .Y = 66, .W = kSmFullWidth, .H = 24});
    SmEditor(st, FChannel, "edHysteresis", "Hyst", "Hysteresis", kSmCol1, 114);
    FLevel = SmEditor(st, FChannel, "edLevel", FBinding.LevelMnemonic, FBinding.LevelLabel, kSmCol2, 114);
    // The click handler keeps a pointer to the program state, which must therefore outlive the
    // button. Whether the button is enabled is decided once, from the hook being set when the form
    // is made.
    TProgramState* state = &st;
    SmPush(
        st, p, "pbAutoscale", "Autoscale", kSmCol1, 588,
        [state] {
            CallHook(state->Core.Hooks.StartAutoscale, static_cast<int>(asaAuto), static_cast<int>(asoTrigOnly));
        },
        kSmFullWidth)
        ->setEnabled(static_cast<bool>(st.Core.Hooks.StartAutoscale));
    // The autoscale button ends at 588 + 24 = 612, which leaves 12 pixels below it.
    FSimple->resize(230, 624);
    // The logic, pulse and advanced triggers lead to no instrument command: their panels stay out of sight.
    HiddenTriggerPanel(st, p, "pnlLogic", "Logic",
                       {"Style", "PattType", "State:ClkSource", "State:Slope", ":SHADOW:Logic:SrcForLvl", "TriggerWhen",
                        "PattTime", "StpHld:ClkSource", "StpHld:DataSource", "StpHld:LvlPreset", "StpHld:SetupTime",
                        "StpHld:HoldTime", "StpHld:Slope", "Ch1:", "Threshold", "Level", "LvlPreset"});
    // The order of the names matters: those before "Ch1:" belong to "Trig:Pulse", the two after it
    // to the channel group, so "Level" is looked up as "Trig:Pulse:Ch1:Level".
    HiddenTriggerPanel(st, p, "pnlPulse", "Pulse",
                       {"Style", "Source", "Slope", "LvlPreset", "GlitchWhen", "GlitchWidth", "RuntWiderThan",
                        "UpperLim", "LowerLim", "SlewRateDTime", "Timeout", "GlitchWhatDo", "RuntWhen", "WidthWhen",
                        "SlewRateWhen", "SlewDataRate", "Ch1:", "Level", "LowLevel"});
    HiddenTriggerPanel(st, p, "pnlAdvanced", "Advanc", {"Style"});

    // "Pattern Sync".
    FPattern = AddPage("Pattern Sync", "Trig");
    FPattern->setObjectName("pnlPatternSync");
    p = FPattern;
    auto* caption = PlaceControl(new QLabel("Pattern Sync Trigger", p), "lblPatternSync", kSmCol1, 4, kSmFullWidth, 18);
    caption->setStyleSheet("font-weight: bold; color: #505050;");
    SmPush(st, p, "pbForceTrigger2", "Force Trigger", kSmCol1, 26, nullptr, kSmFullWidth)->setEnabled(false);
    // Comes ahead of the grid because its items name these pictures after "Pic:".
    RegisterPatternLockPictures();
    // Two rows, filled row by row.
    SmGrid(st, p, "rgPatternLock", ":Instr:Trig:PatternLockMode", "Pattern Lock",
           {.Items = {"Off¦Pic:PattLock_Off", "Auto¦Pic:PattLock_Auto", "Manual¦Pic:PattLock_Manual"},
            .Columns = 2,
            .X = kSmCol1,
            .Y = 74,
            .W = kSmFullWidth,
            .H = 48})
        ->Control()
        .SetByString(true);
    // Names without a leading ":" are taken within the page's group "Trig", here as
    // "Trig:PattLen"; the data-rate and divider labels below use full shadow names instead.
    SmEditor(st, p, "edPattLen", "PattLen", "Pattern Length", kSmCol1, 148);
    SmEditor(st, p, "edExtDivider", "ExtDivider", "External Divider", kSmCol2, 148);
    TProgramState* s = &st;
    SmPush(
        st, p, "pbPatternLengthList", "Pattern Length List..", kSmCol1, 202, [s] { ShowPatternLengthListDialog(*s); },
        kSmFullWidth);
    SmLabel(st, p, "lblDataRate", ":SHADOW:Trig:DRateLabel", "Data Rate", kSmCol1, 250);
    SmLabel(st, p, "lblIntDivider", ":SHADOW:Trig:DividerLabel", "Internal Divider", kSmCol2, 250);
    SmEditor(st, p, "edScanBits", "PattScanBits", "Scan Bits", kSmCol1, 298);
    SmButton(st, p, "obEyeLine", "PattEyeLine", "Eye Line", "Eye Line", kSmCol2, 308);
    SmEditor(st, p, "edStartBit", "PattDelay", "Start Bit", kSmCol1, 362);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, p, "cmdRstPattern", "ResetPattLock", "Rst Pattern", "Rst Pattern",
                                             kSmCol2, 372);
    SmButton(st, p, "obAddDelay", ":Trig:PattAddDelay", "Add Delay", "Add Delay", kSmCol1, 426);
    SmLabel(st, p, "lblPatternBit", ":SHADOW:Trig:PatternBitLabel", "Pattern Bit", kSmCol2, 426);
    // The last row starts at 426 and its label is 24 high, so 16 pixels remain below it.
    FPattern->resize(230, 466);

    FLoading = false;
    // This first call also sets whether the maximum holdoff editor is shown, which the code above
    // leaves open.
    ChangeFewMnemonics();
}

void TTrig_SM_Apple::FollowSettings() {
    if (FLoading) return;
    // A settings change that yields an equal binding is passed over, so the controls are not
    // rebound without need.
    if (!(TriggerMenuBinding(FState) == FBinding)) UpdateMnemonics();
}

// The new binding is stored first, so later comparisons in FollowSettings are made against what
// the controls are being given. Label and mnemonic of an editor are set as a pair, because the
// holdoff and level editors can stand for different settings.
void TTrig_SM_Apple::ChangeFewMnemonics() {
    FBinding = TriggerMenuBinding(FState);
    FHoldoff->ApplCompLabel()->SetText(FBinding.HoldoffLabel);
    FHoldoff->SetMnemonics(FBinding.HoldoffMnemonic);
    FMaxHoldoff->Logic().SetSwitherVisible(FBinding.MaxHoldoffShown);
    FChannel->SetGroupMnem(FBinding.ChannelGroup);
    FLevel->ApplCompLabel()->SetText(FBinding.LevelLabel);
    FLevel->SetMnemonics(FBinding.LevelMnemonic);
}

// The program state passed here is not used: the form works on the one handed to the maker
// function when it is created.
void RegisterTriggerSideMenu(TProgramState&) {
    RegisterSideMenuForm(
        SMTrig, [](TProgramState& s, QWidget* owner) -> TAppleSideMenuForm* { return new TTrig_SM_Apple(s, owner); });
}

// Puts an empty maker in place of the form's under the same menu index. The call names no program
// state, so it applies to the index as a whole.
void RemoveTriggerSideMenu(TProgramState&) { RegisterSideMenuForm(SMTrig, nullptr); }

}  // namespace zs::gui
