/*
 * Builds the side menu with its timebase and acquisition pages and keeps it in step with the
 * program's settings. Controls are tied to settings by mnemonics; where these depend on the state,
 * as for the delay and the mode's parameter, ChangeFewMnemonics looks them up again. The
 * constructor builds everything with FLoading set, then enters the form in the list of live menus
 * and binds it. Later changes arrive through FollowSettings or through the hooks set by
 * RegisterTbAcqSideMenu, which go over that list.
 */
#include "gui/instrument/TbAcqSideMenu.h"

#include "gui/framework/MnemonicPanel.h"
#include "gui/signal/SideMenuControls.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/BitRateList.h"
#include "signal/TimeBaser.h"

namespace zs::gui {

using TLiveTbAcqMenus = TLiveSideMenus<TTbAcq_SM_Apple>;

TTbAcq_SM_Apple::TTbAcq_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("TbAcq_SM_Apple");
    TProgramState* s = &st;

    // "Timebase".
    FTimebase = AddPage("Timebase", "TB");
    FTimebase->setObjectName("smpnlTbAcq_TB");
    QWidget* p = FTimebase;
    // Kept as a member because SelectActiveSampleModeInAuto compares the next set of labels with
    // it.
    FSamplingItems = TbAcqSamplingModeItems(st);
    FSamplingMode = SmGrid(st, p, "rgSamplingMode", ":Instr:TimeBase:SampleModeSet", "Sampling Mode",
                           {.Items = FSamplingItems, .Columns = 2, .X = kSmCol1, .Y = 24, .W = kSmFullWidth, .H = 48});
    // Does nothing while the form is being built; the ChangeFewMnemonics call at the end of the
    // constructor brings the labels up to date once.
    FSamplingMode->Control().SetOnUpdateMe([this](TAppl_Switcher&) {
        if (!FLoading) SelectActiveSampleModeInAuto();
    });
    SmEditor(st, p, "edScale", ":Instr:TimeBase:ScaleT", "Scale", kSmCol1, 96);
    SmEditor(st, p, "edRecLength", ":Instr:TimeBase:RecLength", "Record Length", kSmCol2, 96);
    SmEditor(st, p, "ApplEditor3", ":Instr:TimeBase:SmplRate", "Sample Rate", kSmCol1, 160);
    FDelay = SmEditor(st, p, "edDelay", TimeBaseDelayLabel(), "Delay", kSmCol2, 160);
    SmEditor(st, p, "edTbTrigPos", "TrigPos", "Trigger Position", kSmCol1, 224);
    auto* autoscale =
        SmPush(st, p, "pbAutoScale", "Autoscale", kSmCol2, 234, [s] { CallHook(s->Core.Hooks.StartAutoscale, 0, 3); });
    // Tested once, when the menu is built: without a hook at that moment the button stays disabled
    // in this form, even if one is set later.
    autoscale->setEnabled(static_cast<bool>(st.Core.Hooks.StartAutoscale));
    const std::vector<std::string> priorities{"Record Length", "Sample Rate", "Horizontal Scale"};
    // Both priority grids offer the same three items. A change in either can alter the mode that
    // Auto uses, so the sampling mode labels are looked up again.
    SmGrid(st, p, "ApplRadioBtnsGrid6", "Priority:Primary", "Primary Priority",
           {.Items = priorities, .Columns = 1, .X = kSmCol1, .Y = 292, .W = kSmFullWidth, .H = 72})
        ->Control()
        .SetOnUpdateMe([this](TAppl_Switcher&) {
            if (!FLoading) SelectActiveSampleModeInAuto();
        });
    SmGrid(st, p, "ApplRadioBtnsGrid3", "Priority:Secondary", "Secondary Priority",
           {.Items = priorities, .Columns = 1, .X = kSmCol1, .Y = 388, .W = kSmFullWidth, .H = 72})
        ->Control()
        .SetOnUpdateMe([this](TAppl_Switcher&) {
            if (!FLoading) SelectActiveSampleModeInAuto();
        });
    SmLabel(st, p, "alPilseSlewRate", ":Shadow:TBRes", "Resolution", kSmCol1, 484);
    SmLabel(st, p, "alblDuration", ":Shadow:TBDur", "Duration", kSmCol2, 484);
    SmPush(
        st, p, "pbBitRateList", "Bit Rate List..", kSmCol1, 522, [s] { ShowBitRateListDialog(*s); }, kSmFullWidth);
    FTimebase->resize(230, 560);

    // "Acquisition".
    FAcq = AddPage("Acquisition", "Acq");
    FAcq->setObjectName("smpnlTbAcq_Acq");
    p = FAcq;
    SmGrid(st, p, "rgAcqMode", "Mode", "Acquisition Mode",
           {.Items = {"Sample", "Average", "Min-Max Envelope", "Min Envelope", "Max Envelope", "Peak Detect",
                      "High Resolution", "Segmented"},
            .Columns = 1,
            .X = kSmCol1,
            .Y = 24,
            .W = kSmFullWidth,
            .H = 192});

    // The mode's parameter and the run settings; the segment panel takes this place while segmented.
    FNonSegment = PlaceControl(new TMnemonicPanel(p), "mpNonSegmentAcqMode", 0, 222, 230, 260);
    // Gives the editor a binding that fits the current mode from the start. FBoundMode is not set
    // here, so the first ChangeFewMnemonics still sees a new mode and records it.
    const TAcqModeEditorBinding first = AcqModeEditorBinding(st, CurrentAcqMode(st));
    FModeEditor = SmEditor(st, FNonSegment, "edModesParam", first.Mnemonic, first.Caption, kSmCol1, 18);
    SmLabel(st, FNonSegment, "alPeakDetectInterval", ":NoGpib:PkInterval", "Detect Interval", kSmCol1, 70);
    SmGrid(
        st, FNonSegment, "ApplRadioBtnsGrid8", "RunUntil", "Run Until",
        {.Items = {"Stop Button", "Acquisitions"}, .Columns = 2, .X = kSmCol1, .Y = 118, .W = kSmFullWidth, .H = 24});
    SmEditor(st, FNonSegment, "ApplEditor7", "NAcq", "# of Acquisitions", kSmCol1, 166);
    SmGrid<TApplCheckBtnsGridWidget>(
        st, FNonSegment, "ApplCheckBtnsGrid1", "Action", "Select Action",
        {.Items = {"Beep", "Save Wfms"}, .Columns = 1, .X = kSmCol2, .Y = 166, .W = kSmWidth, .H = 48});
    SmGrid<TApplCheckBtnsGridWidget>(
        st, FNonSegment, "chbgHiResChs", "HiResChs", "High Resolution Channels",
        {.Items = {"Ch1", "Ch2", "Ch3", "Ch4"}, .Columns = 4, .X = kSmCol1, .Y = 230, .W = kSmFullWidth, .H = 24})
        ->Logic()
        .SetSwitherVisible(false);

    // Starts at the same height as the other panel, 222, and ends at 552, within the page height
    // of 560. ChangeFewMnemonics shows just one of the two.
    FSegment = PlaceControl(new TMnemonicPanel(p), "mpSegmentAcqMode", 0, 222, 230, 330);
    FSegment->SetGroupMnem("Segment");
    SmEditor(st, FSegment, "ApplEditor2", "NSegments", "# of Segments", kSmCol1, 18);
    SmLabel(st, FSegment, "lblMaxNSegments", "MaxNSeg", "Max # Segments", kSmCol2, 28);
    SmEditor(st, FSegment, "ApplEditor4", "SelectedSeg", "Selected Segment", kSmCol1, 82);
    auto* source = PlaceControl(new TSourceListBox(FSegment, st.Env()), "SourceListBox1", kSmCol2, 92, kSmWidth, 24);
    source->ApplCompLabel()->SetText("Source");
    source->SetMnemonics("Source");
    SmGrid(st, FSegment, "ApplRadioBtnsGrid1", "ViewMode", "View  Multiply Segments",
           {.Items = {"Off", "Overlay Only", "Overlay and selected Segment"},
            .Columns = 1,
            .X = kSmCol1,
            .Y = 146,
            .W = kSmFullWidth,
            .H = 72});
    SmEditor(st, FSegment, "ApplEditor5", "FirstSegm", "First Segment", kSmCol1, 242);
    SmEditor(st, FSegment, "ApplEditor6", "LastSegm", "Last Segment", kSmCol2, 242);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FSegment, "cmndDoRefPlaneCal", "FindBadSgmnt", "Find Segment..", "",
                                             kSmCol1, 300);
    SmButton(st, FSegment, "oobtnTimeTableVisible", "TimeTable", "Time Table..", "", kSmCol2, 300);
    FAcq->resize(230, 560);
    FZoom = std::make_unique<TZoomSideMenuPage>(st, *this);

    // Entered in the list only now, because the hooks may call any listed menu and need its
    // controls to exist.
    TLiveTbAcqMenus::Add(this);
    FLoading = false;
    ChangeFewMnemonics();
}

// Leaves the list, so that the hooks no longer reach a form that is going away.
TTbAcq_SM_Apple::~TTbAcq_SM_Apple() { TLiveTbAcqMenus::Remove(this); }

// Equal labels end the call at once. The new list is stored before SetItems, so a callback raised
// by that call would find nothing changed and stop there.
void TTbAcq_SM_Apple::SelectActiveSampleModeInAuto() {
    std::vector<std::string> items = TbAcqSamplingModeItems(FState);
    if (items == FSamplingItems) return;
    FSamplingItems = items;
    FSamplingMode->SetItems(items);
    FSamplingMode->update();
}

// A new acquisition mode needs the whole menu bound again; otherwise only the zoom page has to
// follow. While loading, the form is incomplete and is left alone.
void TTbAcq_SM_Apple::FollowSettings() {
    if (FLoading) return;
    if (CurrentAcqMode(FState) != FBoundMode)
        UpdateMnemonics();
    else if (FZoom)
        FZoom->FollowSettings(SideOfMenu2());
}

void TTbAcq_SM_Apple::ChangeFewMnemonics() {
    AddPrefixToKingSizeLabel(FTimebase, "Timebase");
    AddPrefixToKingSizeLabel(FAcq, "Acquisition");
    // Asked for on each call, since the delay's mnemonic is not fixed.
    FDelay->SetMnemonics(TimeBaseDelayLabel());
    const int mode = CurrentAcqMode(FState);
    const TAcqModeEditorBinding b = AcqModeEditorBinding(FState, mode);
    FSegment->setVisible(b.SegmentPanel);
    FNonSegment->setVisible(!b.SegmentPanel);
    // The editor is bound again only for a new mode. FBoundMode starts at -1; going from mode 0 to
    // 1 sets caption and mnemonic and stores 1, and another call in mode 1 leaves the editor as it
    // is. Without storing the mode, FollowSettings would see a difference every time.
    if (mode != FBoundMode) {
        FBoundMode = mode;
        FModeEditor->ApplCompLabel()->SetText(b.Caption);
        FModeEditor->SetMnemonics(b.Mnemonic);
    }
    SelectActiveSampleModeInAuto();
    if (FZoom) FZoom->ChangeFewZoomMnemonics(SideOfMenu2());
}

// The hooks keep a pointer to the state, not to a form, so they work with no menu open or with
// several, but the state must outlive them. AcqHooks must already exist. The mode passed to the
// first hook is ignored because the labels are read from the state.
void RegisterTbAcqSideMenu(TProgramState& st) {
    RegisterSideMenuForm(
        SMTbAcq, [](TProgramState& s, QWidget* owner) -> TAppleSideMenuForm* { return new TTbAcq_SM_Apple(s, owner); });
    TProgramState* p = &st;
    st.Signal.AcqHooks->Window.TimebaseSideMenusModeChanged = [p](int) {
        TLiveTbAcqMenus::ForEach(*p, [](TTbAcq_SM_Apple& f) { f.SelectActiveSampleModeInAuto(); });
    };
    // The horizontal units change the scale's mnemonic; the menu binds again.
    st.Signal.AcqHooks->Window.TimebaseSideMenusUnitsChanged = [p] {
        TLiveTbAcqMenus::ForEach(*p, [](TTbAcq_SM_Apple& f) { f.UpdateMnemonics(); });
    };
}

// Undoes RegisterTbAcqSideMenu and needs AcqHooks to exist still. Menus already open are not
// closed; they just get no more calls from these two hooks.
void RemoveTbAcqSideMenu(TProgramState& st) {
    RegisterSideMenuForm(SMTbAcq, nullptr);
    st.Signal.AcqHooks->Window.TimebaseSideMenusModeChanged = nullptr;
    st.Signal.AcqHooks->Window.TimebaseSideMenusUnitsChanged = nullptr;
}

}  // namespace zs::gui
