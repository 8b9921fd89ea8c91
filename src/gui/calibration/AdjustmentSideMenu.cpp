/*
 * Builds the adjustment side menu with its pages "Vertical", "Time Base" and "Calibrators", and
 * binds their editors to the instrument's flash settings. Opening the form starts a read of the
 * factory adjustment, and closing it brings the working copies back. A new choice in a watched
 * selector goes through SelectorChanged, which resets the calibrator voltage and asks for an
 * update, and ChangeFewMnemonics then redoes groups, mnemonics and captions. FBuilding and
 * FRebinding hold off calls that arrive while controls are being made or rebound. The functions at
 * the end reach open forms through a live list and serve the calibration code as hooks. A small
 * panel that raises a runtime error on request is drawn and handled here too.
 */
#include "gui/calibration/AdjustmentSideMenu.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <memory>

#include "calibration/AdjustmentTree.h"
#include "core/HelpAndAbout.h"
#include "gui/calibration/BranchInfoWindow.h"
#include "gui/core/SideMenuBinding.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/framework/Thema.h"
#include "gui/signal/SideMenuControls.h"
#include "instrument/CalibrationFlash.h"
#include "program/SideMenuFrame.h"
#include "signal/Recalculation.h"

namespace zs::gui {

namespace {

using TLiveAdjustmentMenus = TLiveSideMenus<TAdjustment_SM_Apple>;

// The caption the voltage buttons start with. WriteVoltageValueToAllSwitchers replaces it as soon
// as the pages are built.
const char* const kCalVoltCaption = "Calibrat. Voltage ";
// These heights size the two groups that share a place and also position the controls below them,
// so a row added to a group needs a larger value here. The last row of the zero time group starts
// at 406, which leaves it 50 pixels.
constexpr int kInterpHeight = 200, kZeroTimeHeight = 456;

QLabel* Heading(QWidget* parent, const char* name, const QString& text, int x, int y) {
    return PlaceControl(new QLabel(text, parent), name, x, y, kSmFullWidth, 18);
}

TMnemonicPanel* Group(QWidget* parent, const char* name, const std::string& group, int x, int y, int w, int h) {
    auto* p = PlaceControl(new TMnemonicPanel(parent), name, x, y, w, h);
    p->SetGroupMnem(group);
    return p;
}

void SetGroup(TMnemonicPanel* p, const std::string& group) {
    // An update often finds the same group as before, and then the panel is not set again.
    if (p->GroupMnem() != group) p->SetGroupMnem(group);
}

// A selector bound to no setting: it keeps its own choice and reports it.
TApplRadioBtnsGridWidget* FreeSelector(TProgramState& st, QWidget* parent, const char* name, const std::string& label,
                                       const TSmGridSpec& spec) {
    auto* g = SmGrid(st, parent, name, TAppl_Switcher::kNoneHandler, label, spec);
    // With no setting behind it the grid has to accept a missing handler. The index is set to 0
    // here because the update routines read it before the user has chosen anything, and because
    // OnChoice takes the index it finds as the last one seen.
    g->Control().SetHandlerMayBeAbsent(true);
    g->Control().SetIgnoreOffHandler(true);
    g->Control().SetInitialItemIndex(0);
    if (label.empty()) g->Control().SetLabelInvisible(true);
    return g;
}

// A module panel's "Store As Factory" and "Recall Factory" buttons (relative to the panel's module group).
void FactoryButtons(TProgramState& st, QWidget* page, const std::string& tag, int y, bool storeFirst) {
    // The tag goes into the control names, so "Vert" gives "cmdVertStoreFactory". The mnemonics
    // "AdjWrite" and "AdjRead" are the same on each page, and the page's group decides which
    // module they act on.
    SmButton<TAppleSideMenuCommandBtnWidget>(st, page, ("cmd" + tag + "StoreFactory").c_str(), "AdjWrite",
                                             "Store As Factory", "", storeFirst ? kSmCol1 : kSmCol2, y);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, page, ("cmd" + tag + "RecallFactory").c_str(), "AdjRead",
                                             "Recall Factory", "", storeFirst ? kSmCol2 : kSmCol1, y);
}

// Runs `react` when the grid's choice differs from the one seen last (its updates come for other reasons too).
void OnChoice(TApplRadioBtnsGridWidget* g, std::function<void()> react) {
    // The last index is shared through a pointer, because the callback may be copied and the
    // copies have to agree on what was seen last.
    auto last = std::make_shared<int>(g->Control().ItemIndex());
    g->Control().SetOnUpdateMe([g, last, react = std::move(react)](TAppl_Switcher&) {
        // With 0 as the last index, a click on the third item gives 2, which is stored and
        // reported. A further update that still gives 2 ends at the comparison.
        const int now = g->Control().ItemIndex();
        if (now == *last) return;
        *last = now;
        // The new index is stored before this call, so updates set off by the reaction find no
        // difference and do not start it again.
        react();
    });
}

}  // namespace

// ---- "Generate Runtime Error" ------------------------------------------------------------------------
TRuntimeErrorPanelWidget::TRuntimeErrorPanelWidget(QWidget* parent) : QWidget(parent) {
    // One entry of the pointer gives one timeout. What the timeout means is decided by FLogic, and
    // this widget supplies the events and the painting.
    FTimer.setSingleShot(true);
    FTimer.setInterval(TRuntimeErrorPanel::kDelayMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { TimerFired(); });
}

void TRuntimeErrorPanelWidget::PointerEntered() {
    FLogic.Enter();
    // The logic says whether a wait is due. A timer already running is not started again, as that
    // would begin the delay anew.
    if (FLogic.TimerRunning() && !FTimer.isActive()) FTimer.start();
}

void TRuntimeErrorPanelWidget::PointerLeft() {
    // Stopped before the logic is told, so a timeout from this stay can't arrive later. The next
    // entry has to wait the full delay again.
    FTimer.stop();
    FLogic.Leave();
    update();
}

void TRuntimeErrorPanelWidget::TimerFired() {
    // After a real timeout the single-shot timer has already stopped. The call matters when this
    // method is called directly while the timer still runs.
    FTimer.stop();
    FLogic.TimerFired();
    update();
}

void TRuntimeErrorPanelWidget::ButtonReleased() {
    // Release tells whether this release counts, and without its consent nothing happens.
    if (FLogic.Release()) GenerateDivisionByZero();
}

void TRuntimeErrorPanelWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor panel = ColorOfBGR(RuntimeErrorPanelColor());
    p.fillRect(rect(), panel);
    // Light lines at the top and left with dark ones at the bottom and right make the panel look
    // raised, like a button, once its text is shown.
    if (FLogic.TextShown()) {
        p.setPen(QColor(255, 255, 255));
        p.drawLine(0, 0, width() - 1, 0);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(QColor(128, 128, 128));
        p.drawLine(width() - 1, 0, width() - 1, height() - 1);
        p.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
    // The text is drawn in both states. Before it is due it has the panel's own colour and so
    // can't be seen.
    p.setPen(FLogic.TextShown() ? ColorOfBGR(kRuntimeErrorTextColor) : panel);
    p.drawText(rect(), Qt::AlignCenter, "Generate Runtime Error");
}

void TRuntimeErrorPanelWidget::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    PointerEntered();
}

void TRuntimeErrorPanelWidget::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    PointerLeft();
}

void TRuntimeErrorPanelWidget::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that got the press, even if the pointer has moved off it
    // meanwhile. That is why the position is tested below: dragging out of the panel cancels the
    // click.
    QWidget::mouseReleaseEvent(e);
    // The exception leaves the event handler on purpose: the message loop reports it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) ButtonReleased();
}

// ---- The form ----------------------------------------------------------------------------------------
TAdjustment_SM_Apple::TAdjustment_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Adjustment_SM_Apple");
    setProperty("helpContext", kHelpAdjustment);
    BuildVertical();
    BuildTimeBase();
    BuildCalibrators();
    // Up to this line the update routines return early, because they use controls of all three
    // pages. The updates held off during building are made up for by the calls that follow.
    FBuilding = false;
    ChangeFewMnemonics();
    WriteVoltageValueToAllSwitchers();
    TLiveAdjustmentMenus::Add(this);
    // The menu presents the factory adjustment: its values come into the bound controls as the instrument
    // answers them (the window and the clients go on meanwhile).
    QPointer<TAdjustment_SM_Apple> self(this);
    // The read may finish after the form has been closed. The guarded pointer is null by then and
    // the callback does nothing.
    ReadFlashModulesThen(st, camAll, fcAdjust, [self] {
        if (self) self->UpdateMnemonics();
    });
    // Does not wait for the flash. The controls are updated now with the values at hand and again
    // by the callback above when the read has finished.
    UpdateMnemonics();
}

TAdjustment_SM_Apple::~TAdjustment_SM_Apple() {
    // Comes first, so that the program-wide routines no longer reach a form that is being taken
    // apart.
    TLiveAdjustmentMenus::Remove(this);
    // The reads below update the controls still here; they must not rebind a form that goes.
    FBuilding = true;
    // What was not stored as factory adjustment is dropped: the instrument's working copies come back.
    WarnAdjustmentChangesLost(FState);
    const bool ending = IsProgramClosing(FState);
    // While the program closes no flash read is started, and the calibrator voltage is reset at
    // once. Otherwise the reset waits for the end of the read.
    if (ending) {
        ResetAdjCalVolt(FState);
        return;
    }
    // The working copies come back as the instrument answers them, after the form has gone.
    TProgramState* p = &FState;
    // The callback holds the program state and not the form, since the form no longer exists when
    // the instrument answers.
    ReadFlashModulesThen(FState, camAll, fcCalibre, [p] { ResetAdjCalVolt(*p); });
}

void TAdjustment_SM_Apple::BuildVertical() {
    TProgramState& st = FState;
    FVertical = AddPage("Vertical", "Flash:Vertical");
    FVertical->setObjectName("pnlVertical");
    FPageSelector =
        FreeSelector(st, FVertical, "grdVertPage", "",
                     {.Items = {"Inputs", "ADC", "Trigger"}, .Columns = 3, .X = 8, .Y = 8, .W = kSmFullWidth, .H = 24});
    OnChoice(FPageSelector, [this] { SelectorChanged(); });
    FactoryButtons(st, FVertical, "Vert", 40, true);
    // The three pages lie on one place; the selector shows one.
    const char* pageNames[] = {"pnlInputs", "pnlADC", "pnlTrigger"};
    // The loop runs over FPages, so pageNames needs a name for each of its elements, in the order
    // of the selector's items: an item's index is the index of its page.
    for (size_t i = 0; i < FPages.size(); ++i) FPages[i] = Group(FVertical, pageNames[i], "", 0, 72, 224, 520);

    // Inputs.
    QWidget* in = FPages[0];
    FBandLabel = Heading(in, "lblBand", "Please select Bandwidth", kSmCol1, 4);
    auto* band = SmGrid(st, in, "grdAllChsBand", ":Shadow:AllChsBand", "",
                        {.Items = {"Different", "Full", "Middle", "Narrow"},
                         .Columns = 4,
                         .X = kSmCol1,
                         .Y = 26,
                         .W = kSmFullWidth,
                         .H = 24});
    band->Control().SetLabelInvisible(true);
    // Each channel takes 64 pixels, which gives rows at 84, 148, 212 and 276, and the "Future"
    // editors continue the same spacing at 340.
    for (int ch = 0; ch < 4; ++ch) {
        const std::string n = "Ch" + std::to_string(ch + 1);
        const int y = 84 + ch * 64;
        // The "Full" in this mnemonic and the next is a starting value. ChangeVerticallMnemonics
        // binds the editors to the band chosen above.
        FOffsetZero[static_cast<size_t>(ch)] =
            SmEditor(st, in, ("edOffsetZero" + n).c_str(), n + ":Full:OffstZero", n + " Offset Zero", kSmCol1, y);
        FOffsetGain[static_cast<size_t>(ch)] =
            SmEditor(st, in, ("edOffsetGain" + n).c_str(), n + ":Full:OffstGain", n + " Offset Gain", kSmCol2, y);
    }
    SmEditor(st, in, "edCh1Future", "Ch1:Future", "Ch1 Future", kSmCol1, 340);
    SmEditor(st, in, "edCh2Future", "Ch2:Future", "Ch2 Future", kSmCol2, 340);
    SmEditor(st, in, "edCh3Future", "Ch3:Future", "Ch3 Future", kSmCol1, 404);
    // Three buttons, two here and one on the calibrators page, work on the same setting. They are
    // collected in FCalVoltButtons so that a new voltage can be written into their captions
    // together.
    FCalVoltButtons[0] =
        SmButton(st, in, "oobCalVoltInputs", ":Shadow:AdjCalVolt", kCalVoltCaption, "", kSmCol1, 470, kSmFullWidth);

    // ADC.
    QWidget* adc = FPages[1];
    SmEditor(st, adc, "edStrobWidth", "StrobWidth", "Strobe Width", kSmCol1, 20);
    SmEditor(st, adc, "edStrobDly", "StrobDly", "Strobe Delay", kSmCol2, 20);
    auto* channel = SmGrid(
        st, adc, "grdAdjChannel", ":SHADOW:Flash:Vertical:Channel", "Channel",
        {.Items = {"Ch1", "Ch2", "Ch3", "Ch4"}, .Columns = 4, .X = kSmCol1, .Y = 90, .W = kSmFullWidth, .H = 24});
    // This grid is bound to a setting, yet its choice has to be watched too, because the groups,
    // labels and captions below depend on the channel.
    OnChoice(channel, [this] { SelectorChanged(); });
    // The branch selector does not exist yet, so the first binding is asked for branch 0, the
    // index at which the selector starts.
    const TAdcPageBinding first = AdcPageBinding(st, 0);
    // The groups are nested as channel, then band, then branch. A control placed one level too far
    // out would keep its setting when the inner choice changes.
    FChannelGroup = Group(adc, "pnlAdcChannel", first.ChannelGroup, 0, 120, 224, 300);
    FChannelBand = SmGrid(
        st, FChannelGroup, "grdChBand", first.BandSelector, "Band",
        {.Items = {"Full", "Middle", "Narrow"}, .Columns = 3, .X = kSmCol1, .Y = 20, .W = kSmFullWidth, .H = 24});
    FBandGroup = Group(FChannelGroup, "pnlAdcBand", first.BandGroup, 0, 48, 224, 250);
    FChBw = Heading(FBandGroup, "lblChBW", QString::fromStdString(first.ChannelBandText), kSmCol1, 6);
    SmEditor(st, FBandGroup, "edAdcGain", "AdcGain", "ADC Gain", kSmCol1, 44);
    SmEditor(st, FBandGroup, "edAdcRef", "AdcRef", "ADC Ref", kSmCol2, 44);
    FBranchSelector = FreeSelector(st, FBandGroup, "grdBranch", first.BranchSelectorLabel,
                                   {.Items = {"1", "2", "3", "4", "5", "6", "7", "8"},
                                    .Columns = 8,
                                    .X = kSmCol1,
                                    .Y = 112,
                                    .W = kSmFullWidth,
                                    .H = 24});
    OnChoice(FBranchSelector, [this] { SelectorChanged(); });
    FBranchGroup = Group(FBandGroup, "pnlAdcBranch", first.BranchGroup, 0, 140, 224, 80);
    FBranchGain = SmEditor(st, FBranchGroup, "edBranchGain", "Gain", first.GainLabel, kSmCol1, 20);
    FBranchOffset = SmEditor(st, FBranchGroup, "edBranchOffset", "Offset", first.OffsetLabel, kSmCol2, 20);
    // Starts with the caption of item 0. ChangeCapt_ADCCalibrateBtn puts in the right one during
    // the first update.
    FAdcCalibrate = SmButton<TAppleMainCommandBtnWidget>(st, adc, "cmdAdcCalibrate", ":Shadow:ADCCal",
                                                         AdcCalibrateCaption(0), "", kSmCol1, 424, kSmFullWidth);
    // The channel is asked for at the click, so the window opens for the channel selected then and
    // not for the one at building time.
    SmPush(st, adc, "btnBranchesInfo", "Branches Info", kSmCol1, 456,
           [this] { ShowBranchInfo(FState, window(), GetAdjustmentChannel(FState)); });
    SmButton<TAppleSideMenuCommandBtnWidget>(st, adc, "cmdResetBranches", ":SHADOW:Flash:Vertical:RstBranches",
                                             "Reset Branches", "", kSmCol2, 456);
    FCalVoltButtons[1] =
        SmButton(st, adc, "oobCalVoltAdc", ":Shadow:AdjCalVolt", kCalVoltCaption, "", kSmCol1, 488, kSmFullWidth);

    // Trigger.
    QWidget* trig = FPages[2];
    for (int ch = 0; ch < 4; ++ch) {
        const std::string n = "Ch" + std::to_string(ch + 1);
        const int y = 20 + ch * 64;
        // These editors name their channel directly and are not rebound by the update routines,
        // unlike the offset editors of the inputs page.
        SmEditor(st, trig, ("edTrigZero" + n).c_str(), n + ":TrigLevel:Zero", n + " Trig Zero", kSmCol1, y);
        SmEditor(st, trig, ("edTrigGain" + n).c_str(), n + ":TrigLevel:Gain", n + " Trig Gain", kSmCol2, y);
    }
}

void TAdjustment_SM_Apple::BuildTimeBase() {
    TProgramState& st = FState;
    FTimeBase = AddPage("Time Base", "Flash:TB");
    FTimeBase->setObjectName("pnlTimeBase");
    FactoryButtons(st, FTimeBase, "Tb", 8, false);
    FTbSelector = FreeSelector(
        st, FTimeBase, "grdTbGroup", "",
        {.Items = {"Time Base", "Delay"}, .Columns = 2, .X = kSmCol1, .Y = 40, .W = kSmFullWidth, .H = 24});
    OnChoice(FTbSelector, [this] { SelectorChanged(); });

    // Fine interpolator and zero time share one place.
    FInterp = Group(FTimeBase, "pnlInterp", "Interp", 0, 72, 224, kInterpHeight);
    Heading(FInterp, "lblInterp", "Fine Interpolator", kSmCol1, 0);
    SmEditor(st, FInterp, "edLowLvl", "LowLvl", "Low Level", kSmCol1, 38);
    SmEditor(st, FInterp, "edHighLvl", "HighLvl", "High Level", kSmCol2, 38);
    SmEditor(st, FInterp, "edZeroVolt", "ZeroVolt", "Zero Volt", kSmCol1, 102);
    SmEditor(st, FInterp, "edInterpOffset", "Offset", "Offset", kSmCol2, 102);
    SmButton(st, FInterp, "oobAutoAdjust", "AutoAdjust", "Auto-Adjustment", "", kSmCol1, 160);
    SmButton(st, FInterp, "oobInversion", "Inversion", "Invert", "", kSmCol2, 160);

    FZeroTime = Group(FTimeBase, "pnlZeroTime", "ZeroTime", 0, 72, 224, kZeroTimeHeight);
    Heading(FZeroTime, "lblZeroTime", "Zero Time", kSmCol1, 0);
    for (int ch = 0; ch < 4; ++ch) {
        const std::string n = "Ch" + std::to_string(ch + 1);
        // Fills two columns row by row. For Ch3, ch is 2: the remainder 0 gives the left column
        // and 2 / 2 = 1 gives the second row, at 38 + 64 = 102.
        SmEditor(st, FZeroTime, ("edDelta" + n).c_str(), "Delta" + n, "Delta " + n, ch % 2 == 0 ? kSmCol1 : kSmCol2,
                 38 + (ch / 2) * 64);
    }
    SmEditor(st, FZeroTime, "edCommon", "Common", "Common", kSmCol1, 166);
    Heading(FZeroTime, "lblTrigDelay", "Trigger Delay Compensation", kSmCol1, 216);
    SmEditor(st, FZeroTime, "edTrig2", "Trig2", "Ch2 vs Ch1", kSmCol1, 254);
    SmEditor(st, FZeroTime, "edTrig3", "Trig3", "Ch3 vs Ch1", kSmCol2, 254);
    // The caption depends on the program state, so the editor is kept as a member and its label is
    // written again at each update.
    FTrig4 = SmEditor(st, FZeroTime, "edTrig4", "Trig4", Trig4Caption(st), kSmCol1, 318);
    Heading(FZeroTime, "lblBwDelay", "Bandwidth Delay Correction", kSmCol1, 368);
    // Named by its full path, because this setting lies directly in Flash:TB while the editor
    // stands inside the ZeroTime group.
    SmEditor(st, FZeroTime, "edMidBw", ":Flash:TB:dTimeMidBw", "Middle Bw", kSmCol1, 406);
    SmEditor(st, FZeroTime, "edNarrBw", ":Flash:TB:dTimeNarrBw", "Narrow Bw", kSmCol2, 406);
    // Matches the selector, which starts at "Time Base".
    FZeroTime->hide();

    // The further controls follow the shown group, right below it.
    FTbFurther = PlaceControl(new QWidget(FTimeBase), "pnlTbFurther", 0, 72 + kInterpHeight, 224, 280);
    // The holder is a plain widget without a group of its own, so these short names belong to the
    // page's group, Flash:TB.
    SmEditor(st, FTbFurther, "edTuneVCXO", "TuneVCXO", "Tune VCXO", kSmCol1, 20);
    SmEditor(st, FTbFurther, "edTuneFCount", "TuneFCount", "Tune F Count", kSmCol2, 20);
    SmEditor(st, FTbFurther, "edDacPhasing", "DacPhasing", "DAC Phasing", kSmCol1, 84);
    SmEditor(st, FTbFurther, "edDitherVCXO", "DitherVCXO", "Dither VCXO", kSmCol2, 84);
    SmEditor(st, FTbFurther, "edTbFuture", "Future", "Future", kSmCol1, 148);
    SmEditor(st, FTbFurther, "edDitherSteps", ":Shadow:TBDitherSteps", "Dither Steps", kSmCol2, 148);
    SmButton(st, FTbFurther, "oobPhasing", "Phasing", "Phasing", "", kSmCol1, 222);
    auto* source =
        SmGrid(st, FTbFurther, "grdPhasSource", "PhasSource", "Phasing Source",
               {.Items = {"Internal", "External"}, .Columns = 2, .X = kSmCol2, .Y = 222, .W = kSmWidth, .H = 24});
    // The source is a bound setting, but a change of it must also reset the calibrator voltage,
    // and that happens in SelectorChanged.
    OnChoice(source, [this] { SelectorChanged(); });
}

void TAdjustment_SM_Apple::BuildCalibrators() {
    TProgramState& st = FState;
    FCalibrators = AddPage("Calibrators", "Flash:Calibrat");
    FCalibrators->setObjectName("pnlCalibrators");
    FactoryButtons(st, FCalibrators, "Cal", 8, false);
    for (int ch = 0; ch < 4; ++ch) {
        const std::string n = "Ch" + std::to_string(ch + 1);
        // The rows lie at 58, 122, 186 and 250, so the editors after the loop go on at 314.
        const int y = 58 + ch * 64;
        SmEditor(st, FCalibrators, ("edZeroCode" + n).c_str(), n + ":ZeroCode", n + " Zero Code", kSmCol1, y);
        // Two pixels left of the column: its caption is the page's widest.
        SmEditor(st, FCalibrators, ("edVoltageCode" + n).c_str(), n + ":VoltageCode", n + " Voltage Code", kSmCol2 - 2,
                 y);
    }
    SmEditor(st, FCalibrators, "edCalVoltage", "CalVoltage", "Calibrator Voltage", kSmCol1, 314);
    SmEditor(st, FCalibrators, "edOutCalZero", "OutCalZero", "Out Cal Zero", kSmCol2, 314);
    SmEditor(st, FCalibrators, "edOutCal1V", "OutCal1V", "Out Cal 1V", kSmCol1, 378);
    SmButton(st, FCalibrators, "oobInstallCDR", "InstallCDR", "CDR Installed", "", kSmCol2, 399);
    FCalVoltButtons[2] = SmButton(st, FCalibrators, "oobCalVoltCalibrators", ":Shadow:AdjCalVolt", kCalVoltCaption, "",
                                  kSmCol1, 440, kSmFullWidth);
    FRuntimeError =
        PlaceControl(new TRuntimeErrorPanelWidget(FCalibrators), "pnlRuntimeError", kSmCol1, 480, kSmFullWidth, 40);
}

bool TAdjustment_SM_Apple::VerticalIsTop() const { return TopPanel() == FVertical; }

void TAdjustment_SM_Apple::SetTopPanel(int np) {
    // The base class switches the page first, because the offset editors are rebound only while
    // "Vertical" is the page on top.
    TAppleSideMenuForm::SetTopPanel(np);
    if (FBuilding) return;
    WriteVoltageValueToAllSwitchers();
    // The calibrator voltage does not carry over to another page. The update follows the reset, so
    // the controls are bound to the state after it.
    ResetAdjCalVolt(FState);
    UpdateMnemonics();
}

void TAdjustment_SM_Apple::SelectorChanged() {
    // Rebinding updates the grids, and such an update can look like a new choice. Without this
    // test it would reset the calibrator voltage and ask for another update in the middle of the
    // running one.
    if (FBuilding || FRebinding) return;
    ResetAdjCalVolt(FState);
    UpdateMnemonics();
}

// Asks for an update without comparing first. The steps behind it compare groups and button
// captions themselves and leave those that are already right.
void TAdjustment_SM_Apple::FollowSettings() { UpdateMnemonics(); }

void TAdjustment_SM_Apple::ChangeFewMnemonics() {
    // A rebinding updates the bound controls, whose updates would ask for it again.
    if (FBuilding || FRebinding) return;
    // Cleared at the end of the method, so a return added in between would shut out all later
    // updates and selector changes.
    FRebinding = true;
    ChangeVerticallMnemonics();
    ChangeAdcMnemonics();
    // Index 1 is the item "Delay", which shows the zero time group. Index 0 shows the fine
    // interpolator.
    const bool zeroTime = FTbSelector->Control().ItemIndex() == 1;
    FInterp->setVisible(!zeroTime);
    FZeroTime->setVisible(zeroTime);
    // The further controls start right below the visible group: 72 + 200 = 272 under the
    // interpolator, 72 + 456 = 528 under zero time.
    FTbFurther->move(0, 72 + (zeroTime ? kZeroTimeHeight : kInterpHeight));
    FTrig4->ApplCompLabel()->SetText(Trig4Caption(FState));
    FRebinding = false;
}

void TAdjustment_SM_Apple::ChangeVerticallMnemonics() {
    const int page = FPageSelector->Control().ItemIndex();
    for (size_t i = 0; i < FPages.size(); ++i) FPages[i]->setVisible(static_cast<int>(i) == page);
    // The choice among the three sub-pages is applied in any case, but the offset editors are left
    // alone while another page is on top. They are caught up by the update that SetTopPanel asks
    // for when the user comes back.
    if (!VerticalIsTop()) return;
    const TInputsBinding b = InputsBinding(FState);
    FBandLabel->setText(QString::fromStdString(b.BandLabel));
    for (size_t ch = 0; ch < 4; ++ch) {
        Rebind(FOffsetZero[ch], b.Channels[ch].ZeroMnemonic);
        Rebind(FOffsetGain[ch], b.Channels[ch].GainMnemonic);
        // A channel that the binding reports as not enabled keeps its editors in place, greyed, so
        // the rows don't move.
        FOffsetZero[ch]->setEnabled(b.Channels[ch].Enabled);
        FOffsetGain[ch]->setEnabled(b.Channels[ch].Enabled);
    }
}

void TAdjustment_SM_Apple::ChangeAdcMnemonics() {
    // The branch is known to the selector alone, not to the settings, so its index (0 to 7) is
    // passed in. Channel and band have to come from the program state.
    const TAdcPageBinding b = AdcPageBinding(FState, FBranchSelector->Control().ItemIndex());
    Rebind(FChannelBand, b.BandSelector);
    // The groups are set from the outside in, in the order in which the panels are nested.
    SetGroup(FChannelGroup, b.ChannelGroup);
    SetGroup(FBandGroup, b.BandGroup);
    SetGroup(FBranchGroup, b.BranchGroup);
    FBranchGain->ApplCompLabel()->SetText(b.GainLabel);
    FBranchOffset->ApplCompLabel()->SetText(b.OffsetLabel);
    FChBw->setText(QString::fromStdString(b.ChannelBandText));
    FBranchSelector->ApplCompLabel()->SetText(b.BranchSelectorLabel);
    ChangeCapt_ADCCalibrateBtn();
}

void TAdjustment_SM_Apple::ChangeCapt_ADCCalibrateBtn() {
    const std::string caption = AdcCalibrateCaption(AdcCalibrateItem(FState));
    // Setting a caption is skipped when it is already right, since this runs at each update.
    if (FAdcCalibrate->Control().Caption() != caption) FAdcCalibrate->Control().SetCaption(caption);
}

void TAdjustment_SM_Apple::WriteVoltageValueToAllSwitchers() {
    const std::string caption = CalibratorVoltageCaption(FState);
    // Entries without a button are passed over, and a caption that already shows the voltage is
    // not set again.
    for (TApplOnOffButtonWidget* b : FCalVoltButtons)
        if (b && b->Control().Caption() != caption) b->Control().SetCaption(caption);
}

// ---- Program-wide routines -----------------------------------------------------------------------------
void UpdateAdjustmentMenuMnemonics(TProgramState& st) {
    TLiveAdjustmentMenus::ForEach(st, [](TAdjustment_SM_Apple& f) { f.UpdateMnemonics(); });
}

void WriteVoltageValueToAllAdjustmentMenus(TProgramState& st) {
    TLiveAdjustmentMenus::ForEach(st, [](TAdjustment_SM_Apple& f) { f.WriteVoltageValueToAllSwitchers(); });
}

void ChangeCaptionOfAdcCalibrateButtons(TProgramState& st) {
    TLiveAdjustmentMenus::ForEach(st, [](TAdjustment_SM_Apple& f) { f.ChangeCapt_ADCCalibrateBtn(); });
}

void ChangeVerticalMnemonicsOfAdjustmentMenus(TProgramState& st) {
    // Redoes just the sub-page choice and the offset editors. The ADC and time base controls keep
    // their bindings.
    TLiveAdjustmentMenus::ForEach(st, [](TAdjustment_SM_Apple& f) { f.ChangeVerticallMnemonics(); });
}

void RegisterAdjustmentSideMenu(TProgramState& st) {
    RegisterSideMenuForm(SMAdjustment, [](TProgramState& s, QWidget* owner) -> TAppleSideMenuForm* {
        return new TAdjustment_SM_Apple(s, owner);
    });
    // The hooks are kept inside the state they point to, so the state has to stay at its address
    // while they are installed.
    TProgramState* p = &st;
    TCalibrationHooks& h = st.Calibration.Hooks;
    // The menu can stand on either side of the window, so both sides are asked.
    h.AdjustmentMenuShown = [p] {
        return SideMenuShownOn(*p, somLeft) == SMAdjustment || SideMenuShownOn(*p, somRight) == SMAdjustment;
    };
    h.RebindAdjustmentMenus = [p] { UpdateAdjustmentMenuMnemonics(*p); };
    // Refreshes two kinds of caption, the voltage and the ADC calibration, without rebinding any
    // control.
    h.RewriteAdjustmentCaptions = [p] {
        WriteVoltageValueToAllAdjustmentMenus(*p);
        ChangeCaptionOfAdcCalibrateButtons(*p);
    };
    h.RefreshBranchInfo = [p](int channel) { RefreshBranchInfo(*p, channel); };
}

void RemoveAdjustmentSideMenu(TProgramState& st) {
    // An empty factory takes the entry's place, so no new form can be made from here on. Forms
    // already open are not closed by this.
    RegisterSideMenuForm(SMAdjustment, nullptr);
    TCalibrationHooks& h = st.Calibration.Hooks;
    h.AdjustmentMenuShown = nullptr;
    h.RebindAdjustmentMenus = nullptr;
    h.RewriteAdjustmentCaptions = nullptr;
    h.RefreshBranchInfo = nullptr;
    // Comes after the hook has been cleared, so a refresh can't reach the branch information
    // through the hook once it has been dropped.
    ForgetBranchInfo(st);
}

}  // namespace zs::gui
