/*
 * Wires the program's hooks, the main window's menu actions and the side-menu registry to the
 * windows that serve them, and unhooks them when the object goes. The constructor installs
 * callbacks that look up the main window only when they run, so they may be installed before
 * AttachMainWindow supplies it. InstallStartup lends the splash to the start-up code. One flag,
 * FInteractive, decides throughout whether a window may wait for a person. The print form needs
 * care of its own, because the main window may free it before this object does.
 */
#include "gui/core/WindowServices.h"
#include "gui/integrity/EyeSideMenu.h"
#include "gui/integrity/MaskSideMenu.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>

#include "common/DialogService.h"
#include "core/HelpAndAbout.h"
#include "gui/analysis/AutoscaleWindow.h"
#include "gui/analysis/HistSideMenu.h"
#include "gui/analysis/MarkerSideMenu.h"
#include "gui/analysis/MathSideMenu.h"
#include "gui/analysis/MeasSideMenu.h"
#include "gui/calibration/AccessPrompt.h"
#include "gui/calibration/AdjustmentSideMenu.h"
#include "gui/calibration/AutocalWindow.h"
#include "gui/calibration/ProbeTestWindow.h"
#include "gui/core/AboutBox.h"
#include "gui/core/ExceptionDialog.h"
#include "gui/core/FileDialogs.h"
#include "gui/core/HelpViewer.h"
#include "gui/core/MainWindow.h"
#include "gui/core/Printing.h"
#include "gui/core/QtDialogService.h"
#include "gui/core/QtText.h"
#include "gui/core/SplashScreen.h"
#include "gui/core/StartDialogs.h"
#include "gui/core/SystemInfoWindow.h"
#include "gui/display/DisplaySideMenu.h"
#include "gui/instrument/InstrumentWindows.h"
#include "gui/integrity/TdrNormalizationWindow.h"
#include "gui/signal/AwgSideMenu.h"
#include "gui/signal/OpticSideMenu.h"
#include "gui/signal/PpgSideMenu.h"
#include "gui/signal/SaveRecallSideMenu.h"
#include "gui/signal/SettingsSideMenus.h"
#include "gui/signal/TdrSideMenu.h"
#include "gui/signal/UtilSideMenu.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"

namespace zs::gui {

// The splash and the help service are made in the initializer list, so they exist before any
// callback that uses them is installed. The callbacks hold this object's address, which is why the
// destructor has to take them out again.
TWindowServices::TWindowServices(TProgramState& st, bool interactive)
    : FState(st),
      FInteractive(interactive),
      FSplash(std::make_unique<TSplash>(&st)),
      FHelp(std::make_unique<THelpService>(st)) {
    TCoreHooks& h = st.Core.Hooks;
    h.ShowAboutBox = [this] { ShowAboutBox(); };
    h.ShowInstrumentInfo = [this] { ShowInstrumentInfo(); };
    h.ShowHelpContext = [this](int context) { ShowHelpContext(context); };
    h.SwitchHelpModeOn = [this] { SetWhatsThisMode(true); };
    // Captures nothing: the open window is looked up at each call, and without one the refresh
    // does nothing.
    st.Instrument.Hooks.RefreshSystemInfo = [] {
        if (TSysInfoFrm* f = OpenSysInfoWindow()) f->UpdateInfo();
    };
    // FWindow is a QPointer and turns null when the window is destroyed, so the answer is then
    // false, as it is before AttachMainWindow.
    st.Signal.Utility.Hooks.IsMainWindowActive = [this] { return FWindow && FWindow->isActiveWindow(); };
    // The start dialogs are the window's own forms when a person answers; otherwise the dialog service asks.
    st.Instrument.Selection.ShowStartDialog = [this](int attempt, bool canRetry) {
        // The return of -1 means that no form was shown. The cast tests for the Qt dialog service,
        // so a run with another service gets -1 even when it is interactive.
        if (!FInteractive || !dynamic_cast<TQtDialogService*>(&FState.Env().DialogService())) return -1;
        return RunStartDialog(FState, FWindow, attempt, canRetry);
    };
    // The main window's menu entries of these windows.
    TMainWindowActions& a = MainWindowActions();
    a.ShowHelp = [this](TMainWindow&, TProgramState&) { ShowHelpContext(kHelpDefaultTopic); };
    a.ShowHelpContext = [this](TMainWindow&, TProgramState&, int context) { ShowHelpContext(context); };
    a.WhatsThisMode = [this](TMainWindow&, TProgramState&) { SetWhatsThisMode(true); };
    a.ShowAbout = [this](TMainWindow&, TProgramState&) { ShowAboutBox(); };
    a.ShowInstrumentInfo = [this](TMainWindow&, TProgramState&) { ShowInstrumentInfo(); };
    a.Print = [this](TMainWindow&, TProgramState&, bool withDialog) { Print(withDialog); };
    a.PrinterSetup = [this](TMainWindow&, TProgramState&) { PrinterSetup(); };
    RegisterUtilitySideMenu();
    RegisterDisplaySideMenu();
    RegisterSaveRecallSideMenu();
    RegisterMeasSideMenu();
    InstallMeasSideMenuHooks(st);
    // A function is handed over instead of the pointer, because FWindow is still null here; the
    // same holds for the other installers below that take one.
    InstallAutoscaleWindow(st, [this]() -> QWidget* { return FWindow; });
    RegisterPpgSideMenu();
    RegisterAwgSideMenu();
    RegisterTdrSideMenu();
    RegisterOpticSideMenu();
    RegisterEyeSideMenu();
    RegisterMaskSideMenu();
    InstallSettingsSideMenus(st, [this]() -> QWidget* { return FWindow; });
    RegisterMathSideMenu(
        st, [this] { return FWindow; }, interactive);
    RegisterHistSideMenu();
    RegisterAdjustmentSideMenu(st);
    RegisterMarkerSideMenu();
    InstallTdrNormalizationWindow(
        st, [this]() -> QWidget* { return FWindow; }, interactive);
    FInstrumentWindows = std::make_unique<TInstrumentWindows>(st, interactive);
    InstallProbeTestWindow(
        st, [this]() -> QWidget* { return FWindow; }, interactive);
    InstallAutocalWindows(
        st, [this]() -> QWidget* { return FWindow; }, interactive);
    InstallAccessPrompts(
        st, [this] { return dynamic_cast<TMainWindow*>(FWindow.data()); }, interactive);
}

// The hooks and the action table live outside this object, so the callbacks are cleared first and
// the objects they use are freed at the end. In the other order a call coming in between would
// reach a freed help service or splash.
TWindowServices::~TWindowServices() {
    TCoreHooks& h = FState.Core.Hooks;
    h.ShowAboutBox = nullptr;
    h.ShowInstrumentInfo = nullptr;
    h.ShowHelpContext = nullptr;
    h.SwitchHelpModeOn = nullptr;
    FState.Instrument.Hooks.RefreshSystemInfo = nullptr;
    // Set by InstallStartup, not by the constructor; clearing it does no harm when the start-up
    // was never installed.
    FState.Instrument.Hooks.SplashStatusText = nullptr;
    FState.Signal.Utility.Hooks.IsMainWindowActive = nullptr;
    FState.Instrument.Selection.ShowStartDialog = nullptr;
    RemoveAutocalWindows(FState);
    RemoveAccessPrompts(FState);
    TMainWindowActions& a = MainWindowActions();
    a.ShowHelp = nullptr;
    a.ShowHelpContext = nullptr;
    a.WhatsThisMode = nullptr;
    a.ShowAbout = nullptr;
    a.ShowInstrumentInfo = nullptr;
    a.Print = nullptr;
    a.PrinterSetup = nullptr;
    RegisterSideMenuForm(SMUtility, nullptr);
    RegisterSideMenuForm(SMDisp, nullptr);
    RegisterSideMenuForm(SMSaRe, nullptr);
    RegisterSideMenuForm(SMMeas, nullptr);
    RemoveMeasSideMenuHooks(FState);
    RemoveAutoscaleWindow(FState);
    for (int menu : {SMPPG, SMAWG, SMTDR, SMOptic}) RegisterSideMenuForm(menu, nullptr);
    RegisterSideMenuForm(SMEye, nullptr);
    RemoveSettingsSideMenus(FState);
    UnregisterMathSideMenu(FState);
    RegisterSideMenuForm(SMHist, nullptr);
    RemoveAdjustmentSideMenu(FState);
    RegisterSideMenuForm(SMMark, nullptr);
    RemoveTdrNormalizationWindow(FState);
    FInstrumentWindows.reset();
    RemoveProbeTestWindow(FState);
    // The print form is the main window's child: a main window freed first has freed it already.
    if (!FPrintAlive) (void)FPrint.release();
    FPrint.reset();
    FHelp.reset();
    FSplash.reset();
}

// The callbacks keep the splash's bare pointer, so those put into ui must not be called once this
// object is gone. The copy in the instrument hooks is cleared by the destructor.
void TWindowServices::InstallStartup(TStartupUi& ui) {
    // A headless run starts without the splash and its pauses.
    if (!FInteractive) return;
    TSplash* s = FSplash.get();
    ui.ShowSplash = [s] { s->Show(); };
    ui.SetSplashStatusText = [s](const std::string& t) { s->SetStatusText(t); };
    ui.SplashPause = [s](int ms) { s->Pause(ms); };
    ui.HideSplash = [s] { s->Hide(); };
    FState.Instrument.Hooks.SplashStatusText = [s](const std::string& t) { s->SetStatusText(t); };
    ui.ChooseCommandListFile = [](std::string& path) {
        // Splits the proposed path for the dialog: "/home/a/list.txt" gives the folder "/home/a"
        // and the name "list.txt". A bare file name gets the current directory as its folder.
        const QFileInfo file(Q(path));
        const TFileDialogSpec spec{"Save the list of commands", "Text files (*.txt)|*.txt",
                                   file.absolutePath().toStdString(), 1, file.fileName().toStdString()};
        int filter = 1;
        return FileDialogFunc(nullptr, true)(spec, path, filter);
    };
}

// Needs the instrument windows made by the constructor. The help topic is set only when the window
// has a scope screen among its children.
void TWindowServices::AttachMainWindow(QWidget* window) {
    FWindow = window;
    FInstrumentWindows->AttachMainWindow(window);
    if (QWidget* screen = ScreenArea()) SetHelpContext(screen, kHelpScopeScreen);
}

// Searches the children at every depth by object name, so renaming that widget would cut off both
// its help topic and the area given to printing. Null before a window is attached.
QWidget* TWindowServices::ScreenArea() const { return FWindow ? FWindow->findChild<QWidget*>("ScopeCRT") : nullptr; }

void TWindowServices::ShowAboutBox() {
    if (FInteractive) {
        // The qualifier is needed: inside the class the plain name finds the member function,
        // which hides the free one.
        gui::ShowAboutBox(FState, FWindow);
        return;
    }
    // Without interaction the form is shown and control returns at once. Nothing here keeps the
    // pointer, so the form deletes itself when closed.
    auto* form = new TAboutForm(FState, FWindow);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}

void TWindowServices::ShowInstrumentInfo() {
    if (FInteractive) {
        ShowSystemInfoWindow(FState, FWindow);
        return;
    }
    // Opened without waiting, and owned as the about form is in ShowAboutBox.
    auto* form = new TSysInfoFrm(FState, FWindow);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}

bool TWindowServices::ShowHelpContext(int context) { return FHelp->ShowHtmlHelpTopic(context); }

void TWindowServices::SetWhatsThisMode(bool on) { FHelp->SetWhatsThisMode(on); }

// Handles both kinds of run: a headless one only reports the text through the dialog service and
// goes on, an interactive one may end the program.
void TWindowServices::ShowException(const std::string& what) {
    // Taken first, while the stack is still that of the call and not of the dialog.
    const std::string stack = CaptureStackTrace(2);
    if (!FInteractive) {
        FState.Env().DialogService().ShowMessage("Unhandled exception: " + ExceptionMessageText(what));
        return;
    }
    if (ShowExceptionDialog(FState, FWindow, what, stack)) {
        if (FWindow) FWindow->hide();
        // Asks the event loop to end with code 3; the function still returns normally, and the
        // program leaves when control is back in the loop.
        QCoreApplication::exit(3);
    }
}

// Does nothing without a main window. The print dialog appears only when it is asked for and a
// person can answer it.
void TWindowServices::Print(bool withDialog) {
    if (!FWindow) return;
    PrintCapture(FState, FWindow, ScreenArea(), withDialog && FInteractive, FPrint);
    // Read again after each call, since the call has access to FPrint and may have put a form
    // there. The destructor relies on this pointer to tell whether the form still exists.
    FPrintAlive = FPrint.get();
}

void TWindowServices::PrinterSetup() {
    if (FWindow && FInteractive) gui::PrinterSetup(FState, FWindow, FPrint);
    FPrintAlive = FPrint.get();
}

}  // namespace zs::gui
