/*
 * Builds the form that saves and recalls memories, disk files and setups, and keeps its page bound
 * to one of four memories at a time. A memory button's report goes through MemoryButtonUpdated to
 * SetActiveSignal, while ActiveSignalChanged does the actual switch: it sets the buttons, lets
 * ShowMemory regroup and recaption the page, then hands the memory to the zoom page. FMemory holds
 * the number shown, from 1 to 4. FLoading and FSelecting make MemoryButtonUpdated ignore reports
 * that arise while the form is being built or while the code itself is setting the buttons.
 */
#include "gui/signal/SaveRecallSideMenu.h"

#include <QPainter>

#include "display/ScreenLabels.h"
#include "gui/core/SideMenuBinding.h"
#include "gui/framework/ControlPictures.h"
#include "gui/signal/SideMenuControls.h"
#include "program/MainWindowMenus.h"
#include "program/SettingsAcrossModules.h"
#include "signal/ChannelSideMenu.h"

namespace zs::gui {

namespace {

constexpr int kHelpSaveRecall = 500;
// Memory n has the index kM1 + n - 1, so M3 is 10. The zoom page and the maths, measurement and
// label calls take this index, not the memory number.
constexpr int kM1 = 8;  // the source index of memory 1

// The save picture: a small disk.
QImage SavePicture() {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before the antialiased edges are
    // blended over it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 60), 1));
    p.setBrush(QColor(70, 90, 150));
    // The half coordinates centre the one-pixel pen on whole pixels: the outline runs from 1.5 to
    // 14.5 and stays inside the 16 by 16 image.
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
    return img;
}

}  // namespace

TSave_SM_Apple::TSave_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Save_SM_Apple");
    setProperty("helpContext", kHelpSaveRecall);
    // The initialiser of a static runs once per process, so further forms do not register the
    // picture again.
    static const bool pictures = [] {
        RegisterControlPicture("MTB_SAVE", SavePicture);
        return true;
    }();
    (void)pictures;
    // Nothing is shown yet, so 0 is passed as the present memory. A result below 1 becomes 1,
    // because FMemory - 1 is used as an array index later.
    FMemory = MemoryChosenOnSaveMenu(st, 0);
    if (FMemory < 1) FMemory = 1;
    const TSaveMenuBinding b = SaveMenuBinding(FMemory);

    FPage = AddPage("Waveform / Setup", b.PageGroup);
    FPage->setObjectName("smpnlWaveformSetup");
    static const char* const kNames[4] = {"sbtnMemo1", "sbtnMemo2", "sbtnMemo3", "sbtnMemo4"};
    // The buttons start at x = 8, 60, 112 and 164; with a width of 48 they leave gaps of 4 pixels.
    for (int n = 1; n <= 4; ++n) {
        auto* m =
            SmButton<TApplSourceOnOffBtnWidget>(st, FPage, kNames[n - 1], ":SHADOW:Select:Memo" + std::to_string(n),
                                                "M" + std::to_string(n), "", 8 + 52 * (n - 1), 22, 48);
        // A report made during construction finds FLoading still true and returns before it can
        // use members not yet set.
        m->Switcher().SetOnUpdateMe([this](TAppl_Switcher&) { MemoryButtonUpdated(); });
        FMemories[static_cast<size_t>(n - 1)] = m;
    }
    SmButton<TApplOnOffButtonWidget>(st, FPage, "ooVisible", "Visible", "Visible", "", 8, 52);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, "smcVisibleAll", ":SHADOW:VisibleAll", "Visible All", "", 112,
                                             52);
    FSave = SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, "smcSave", "Save", b.SaveCaption, "", 8, 80, 200);
    MenuList<TSourceListBox>(st, FPage, "slbMemoSource", ":Save:Memo:Source", "Source", 8, 126);

    SmGrid<TApplRadioBtnsGridWidget>(
        st, FPage, "rbgFileType", ":Save:Disk:FileType", "File Type",
        {.Items = {"Waveform", "Database"}, .Columns = 2, .X = 8, .Y = 170, .W = 200, .H = 22});
    SmGrid<TApplRadioBtnsGridWidget>(st, FPage, "rbgNameMode", ":Save:Disk:NameMode", "File Name Mode",
                                     {.Items = {"Manual", "Auto"}, .Columns = 2, .X = 8, .Y = 212, .W = 200, .H = 22});
    FLoad = SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, "smcLoadFromDsk", "LoadFromDsk", b.LoadCaption, "", 8,
                                                     240, 200);
    MenuList<TSourceListBox>(st, FPage, "slbDiskSource", ":Save:Disk:Source", "Source", 8, 286);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, "smcExecSave", ":Save:Disk:ExecSave", "Save...¦Pic:MTB_Save",
                                             "", 112, 286);
    SmEditor(st, FPage, "edRunUntil", ":Save:Disk:RunUntil", "Run Until...", 116, 328);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, "smcDBClear", ":Save:Disk:DBClear", "Clear DB", "", 8, 342);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, "smcLoadDataBase", ":Save:Disk:LoadDataBase", "Load Database",
                                             "", FLoad->x(), 376);
    SmButton<TApplOnOffButtonWidget>(st, FPage, "ooDBVisible", ":Save:Disk:DBVisible", "Visible DB", "", 112, 376);

    static const char* const kSetup[6][3] = {{"smcRecall", ":Save:Setup:Recall", "Recall Setup.."},
                                             {"smcRecDefault", ":Save:Setup:RecDefault", "Recall Default"},
                                             {"smcRecFact", ":Save:Setup:RecFact", "Recall Factory"},
                                             {"smcRecLast", ":Save:Setup:RecLast", "Recall Power Off"},
                                             {"smcSaveSetup", ":Save:Setup:Save", "Save Setup.."},
                                             {"smcSvAsDefault", ":Save:Setup:SvAsDefault", "Save as Default"}};
    // The rows start at y = 416 and end with the sixth at 556, whose 24-pixel height stops at 580,
    // above the row at 594.
    for (int i = 0; i < 6; ++i)
        SmButton<TAppleSideMenuCommandBtnWidget>(st, FPage, kSetup[i][0], kSetup[i][1], kSetup[i][2], "", 8,
                                                 416 + 28 * i, 200);
    // Three buttons in a row under the setup commands.
    SmPush(
        st, FPage, "pbMath", "Math..", 8, 594,
        [this] { SetupMathFunctionsForSource(FState, kM1 + FMemory - 1, SideOfMenu2()); }, 60);
    // The handlers of this row read FMemory when clicked, not when made: with M2 shown they pass
    // 9. This button is made with an empty handler and gets its own on the next line.
    auto* measure = SmPush(st, FPage, "pbMeasure", "Measure..", 71, 594, {}, 80);
    measure->Control().OnClick = [this] { ChannelMenuMeasure(FState, kM1 + FMemory - 1); };
    SmPush(
        st, FPage, "pbLabel", "Label", 154, 594, [this] { ShowLabelsDialog(FState, kM1 + FMemory - 1); }, 54);
    FZoom = std::make_unique<TZoomSideMenuPage>(st, *this);
    // Cleared last, when the controls and the zoom page exist, so that reports are acted on from
    // here on.
    FLoading = false;
}

TSave_SM_Apple::~TSave_SM_Apple() = default;

// Only the zoom page is brought up to date here; the memory page changes its binding in ShowMemory
// alone.
void TSave_SM_Apple::FollowSettings() {
    if (!FLoading && FZoom) FZoom->FollowSettings(SideOfMenu2());
}

void TSave_SM_Apple::ChangeFewMnemonics() {
    if (FZoom) FZoom->ChangeFewZoomMnemonics(SideOfMenu2());
}

// Expects 1 to 4, since MemoryButtonUpdated indexes SelectMemo with FMemory - 1. The group is set
// only when it differs, but the captions are set on each call.
void TSave_SM_Apple::ShowMemory(int memory) {
    FMemory = memory;
    const TSaveMenuBinding b = SaveMenuBinding(memory);
    if (FPage->GroupMnemonics() != b.PageGroup) FPage->SetGroupMnemonics(b.PageGroup);
    FSave->SetCaption(b.SaveCaption);
    FLoad->SetCaption(b.LoadCaption);
}

// The page is not rebound here. If M1 is shown and the answer is 3, SetActiveSignal(3) is called
// and FMemory stays 1 until ShowMemory runs. If the answer is still the shown memory but its
// button is off, the button is turned on again.
void TSave_SM_Apple::MemoryButtonUpdated() {
    if (FLoading || FSelecting) return;
    const int chosen = MemoryChosenOnSaveMenu(FState, FMemory);
    if (chosen != FMemory)
        SetActiveSignal(chosen);
    else if (!ValueOr(FState.Core.SaveRecall.SelectMemo[static_cast<size_t>(FMemory - 1)], false)) {
        // The chosen memory's button stays on: one memory is always chosen.
        FSelecting = true;
        // Setting the buttons can bring their reports back into MemoryButtonUpdated; FSelecting
        // makes those return at once.
        SelectSaveMenuMemory(FState, FMemory);
        FSelecting = false;
    }
}

// A signal outside 1 to 4 selects memory 1, so 6 gives M1, while 3 gives M3 and source 10 for the
// zoom page. FSelecting is dropped before ShowMemory, as only the button change needs the guard.
void TSave_SM_Apple::ActiveSignalChanged(int signal) {
    const int memory = signal >= 1 && signal <= 4 ? signal : 1;
    FSelecting = true;
    SelectSaveMenuMemory(FState, memory);
    FSelecting = false;
    ShowMemory(memory);
    if (FZoom) FZoom->MakeSourceOfActiveZone(SideOfMenu2(), kM1 + memory - 1);
}

void RegisterSaveRecallSideMenu() {
    RegisterSideMenuForm(
        SMSaRe, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* { return new TSave_SM_Apple(st, owner); });
}

}  // namespace zs::gui
