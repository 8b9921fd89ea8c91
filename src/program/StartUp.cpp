/*
 * Takes the program from a bare state to its message loop, then through the work that needs the
 * main window. RunStartupSequence installs the hooks, prepares folders and languages, registers
 * the settings in the table's order, switches to an instrument and has the window made through the
 * callbacks of TStartupUi. With the command-list switch it writes the list and ends before any
 * splash or instrument. CompleteStartup is the second half, run once: it restores the window,
 * starts work with the unit and declares start-up finished. Its result from RunStartupSequence is
 * an exit code, 0 or 1.
 */
#include "program/StartUp.h"

#include <cstdio>
#include <exception>

#include "analysis/AnalysisCommands.h"
#include "analysis/math/Fft.h"
#include "calibration/AdjustmentTree.h"
#include "calibration/HardwareTest.h"
#include "common/ErrorLines.h"
#include "common/TextUtil.h"
#include "core/InstrumentIdentity.h"
#include "core/LanguageTexts.h"
#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "core/Printing.h"
#include "core/RemoteServer.h"
#include "core/SaveRecall.h"
#include "display/DisplayServices.h"
#include "display/DisplaySettings.h"
#include "display/ScreenLabels.h"
#include "display/ZoomZones.h"
#include "framework/controls/CalculatorKeypad.h"
#include "instrument/AcqCycle.h"
#include "instrument/AcqPointWriter.h"
#include "instrument/AcqSettings.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/CalibratorOutput.h"
#include "instrument/GssSettings.h"
#include "instrument/InstrumentSelection.h"
#include "instrument/SettingsSenders.h"
#include "instrument/SimDemo.h"
#include "instrument/TextProtocol.h"
#include "instrument/UsbTransport.h"
#include "instrument/WfmCommands.h"
#include "integrity/EyeUnit.h"
#include "integrity/JitterUnit.h"
#include "integrity/MaskUnit.h"
#include "integrity/TdrMeas.h"
#include "program/MainWindowMenus.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "program/SystemInfo.h"
#include "signal/AwgSettings.h"
#include "signal/BitRateList.h"
#include "signal/ChannelSettings.h"
#include "signal/PatternLengthList.h"
#include "signal/PpgSettings.h"
#include "signal/SignalState.h"
#include "signal/TdrSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"
#include "signal/UtilitySettings.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {

namespace {

// Step names are recorded before the work they stand for, so the last name recorded tells where a
// start-up stopped.
void StartRecord(TProgramState& st, const std::string& step) { CallHook(st.Core.Startup.Recorder, step); }

void RegisterInstrumentList(TProgramState& st) {
    RegisterInstrCommands(st);
    CreateUsbLinkCommands(st);
}

// The TDR/TDT settings and the query of their measurements' results.
void CreateTdrAndMeasCommands(TProgramState& st) {
    CreateTdrCommands(st);
    RegisterTdrMeasCommands(st);
}

// Every unit declares its settings here, in this order: later ones may refer to earlier ones. The first
// two steps run when the framework is made (TFrameworkState); an empty entry is a unit that is not built
// yet, and it puts its registration routine in its place when it arrives.
const std::array<TNamedStep, 43> kRegistrationOrder{{
    {"undo hooks", nullptr},
    {"root tree and Header", nullptr},
    {"NOGPIB:Mask:CurrentMask", Step<RegisterCurrentMaskHandler>},
    {"NOGPIB:TBObj", Step<CreateTimeBaser>},
    {"INSTR:TimeBase:", Step<CreateTimeBaserHandlers>},
    {"main commands", Step<RegisterSysControlCommands>},
    {"Ch1..Ch4", Step<RegisterChannelCommands>},
    {"optical converter", nullptr},  // an empty hook of its own
    {"TB:", Step<CreateTimeBaseCommands>},
    {"Acq:", Step<RegisterAcqCommands>},
    {"Trig:", Step<CreateTriggerCommands>},
    {"screen-element colours", Step<RegisterScreenElementColorTable>},
    {"Displ:", Step<RegisterDisplayCommands>},
    {"Displ:TransColor:", Step<RegisterTransparencyColorCommands>},
    {"Save:", Step<RegisterSaveCommands>},
    {"Mark:", Step<CreateMarkerCommands>},
    {"Meas:", Step<CreateMeasCommands>},
    {"Limit:", Step<CreateLimitCommands>},
    {"F1..F4", Step<CreateMathCommands>},
    {"Hist:", Step<CreateHistCommands>},
    {"Eye:", Step<RegisterEyeCommands>},
    {"InOut:Calibr:", Step<RegisterCalibratorOutputCommands>},
    {"Mask:", Step<RegisterMaskCommands>},
    {"PPG:", Step<CreatePpgCommands>},
    {"AWG:", Step<CreateAwgCommands>},
    {"TDR:", Step<CreateTdrAndMeasCommands>},
    {"step-recovery-diode limits", nullptr},  // an empty hook of its own
    {"Jitter:", Step<RegisterJitterCommands>},
    {"Wfm:", Step<RegisterWfmCommands>},
    {"Util: and the language selector", Step<RegisterUtilCommands>},
    {"GSS:", Step<RegisterGssCommands>},
    {"adjustment parameters", Step<RegisterCalibrationCommands>},
    {"calculator keypad", Step<RegisterCalculatorCommands>},
    {"Shadow:Formula:", Step<CreateFormulaEditorCommands>},
    {"zoom zones", Step<RegisterZoomCommands>},
    {"RampTest:", Step<CreateRampTestCommands>},
    {"RampDAC:", Step<CreateRampDACCommands>},
    {"Gui:Control", Step<RegisterGuiControlCommand>},
    {"Gui:SideMenu:", Step<RegisterSideMenuCommands>},
    {"INSTR:", Step<RegisterInstrumentList>},
    {"Label:", Step<RegisterLabelCommands>},
    {"Print:", Step<RegisterPrintCommands>},
    {"GetInfo", Step<RegisterGetInfoCommand>},
}};

// The text goes to the start-up window and to the instrument module's own hook, and is recorded
// whether or not a splash is on show.
void Splash(TProgramState& st, const TStartupUi& ui, const std::string& text) {
    StartRecord(st, "splash: " + text);
    CallHook(ui.SetSplashStatusText, text);
    CallHook(st.Instrument.Hooks.SplashStatusText, text);
}

void SplashPause(TProgramState& st, const TStartupUi& ui, int ms) {
    // Without a splash there is nothing to read, so the start does not wait.
    if (st.Core.Startup.SplashShown) CallHook(ui.SplashPause, ms);
}

}  // namespace

// The number of steps stands both in the table and in this return type; the two must change
// together when a step is added.
const std::array<TNamedStep, 43>& RegistrationOrder() { return kRegistrationOrder; }

void RegisterAllSettings(TProgramState& st) {
    for (const TNamedStep& step : kRegistrationOrder) {
        // Recorded for empty entries too, so the record shows the whole order and not only the
        // steps that ran.
        StartRecord(st, std::string("register ") + step.Name);
        if (step.Run) step.Run(st);
    }
}

std::vector<TAppleHandler*> RemoteCommandHandlers(TProgramState& st) {
    std::vector<TAppleHandler*> handlers;
    TRootTreeSpider& root = st.Root();
    root.ForEachHandler([&](TAppleHandler& h) {
        const std::string& path = h.Command();
        // The command language refuses these to every remote client.
        if (path.empty() || ContainsAscii(path, "SHADOW:") || ContainsAscii(path, "NOGPIB:")) return;
        // A handler is listed only when a lookup of its path leads back to it. Where two share a
        // path, the list names the one that a command would reach, and each path appears once.
        if (root.GetHandlerOfCommand(path) == &h) handlers.push_back(&h);
    });
    return handlers;
}

std::vector<std::string> RemoteCommandPaths(TProgramState& st) {
    std::vector<std::string> paths;
    for (const TAppleHandler* h : RemoteCommandHandlers(st)) paths.push_back(h->Command());
    return paths;
}

namespace {

// Gives the process exit code: 0 when the list was written or the user declined to choose a file,
// 1 when writing failed.
int WriteListOfCommands(TProgramState& st, const TStartupUi& ui) {
    std::string path = st.Core.Folders[OthersFolder] + kCommandListFileName;
    if (ui.ChooseCommandListFile && !ui.ChooseCommandListFile(path)) return 0;
    // The user's bit rates are the items of the settings that offer them, as in a started program.
    LoadBitRateListFromFile(st);
    // Each command with its type line, which tells a script a selector's items and a number's range; CR LF
    // line ends, as the program's other text files have.
    std::string text;
    for (const TAppleHandler* h : RemoteCommandHandlers(st)) text += CommandListLine(*h) + "\r\n";
    try {
        WriteFileReplacing(st, path, text, "command list");
    } catch (const std::exception& e) {
        WriteToStderr(e.what());
        return 1;
    }
    std::printf("zarnsample: command list in %s\n", path.c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int RunStartupSequence(TProgramState& st, const TStartupUi& ui) {
    TStartupState& s = st.Core.Startup;
    // Comes before the other steps, since they call into the modules through hooks.
    InstallModuleHooks(st);

    StartRecord(st, "ShiftHeldAtStart");
    // Read once at the very start and kept, because BuildInstrumentList uses it much later, when
    // the user may have let go of the key.
    s.ShiftHeldAtStart = ui.IsShiftKeyDown && ui.IsShiftKeyDown();

    StartRecord(st, "CreateUserDataFolders");
    // Only the root is taken over from the folders held so far; the set is made anew from it and
    // then created on disk.
    st.Core.Folders = MakeUserDataFolders(st.Core.Folders.Root);
    CreateUserDataFolders(st.Core.Folders);
    if (const int removed = RemoveLeftoverTemporaryFiles(st.Core.Folders); removed > 0)
        WriteToStderr("removed " + std::to_string(removed) + " temporary file(s) left by an interrupted save");
    // The language module has to know its folder before InitLanguages runs below.
    st.Core.Language.Config.OthersFolder = st.Core.Folders[OthersFolder];
    // A non-empty answer is the reason the plans file could not be used; it is reported and the
    // start goes on.
    if (const std::string why = KeepFftPlansIn(st.Core.Folders[OthersFolder] + "FFT Plans.txt"); !why.empty())
        WriteToStderr(why);

    StartRecord(st, "InitLanguages");
    InitLanguages(st);

    StartRecord(st, "RegisterAllSettings");
    // Later steps count on the handlers being filed: the command list walks them, and the
    // instrument and the window work with their values.
    RegisterAllSettings(st);

    StartRecord(st, "InitApplication");
    CallHook(ui.InitApplication, kProductCaption);

    if (FindCommandLineSwitch(st.Instrument.Selection.CommandLine, kWriteListOfCommandsSwitch, false)) {
        StartRecord(st, "WriteListOfCommands");
        // This run ends here, with no splash, instrument, remote server or window, so it counts as
        // terminating before the list is written.
        s.ProgramTerminating = true;
        return WriteListOfCommands(st, ui);
    }

    StartRecord(st, "ShowSplash");
    CallHook(ui.ShowSplash);
    // True only when the caller supplied a splash; SplashPause goes by this flag.
    s.SplashShown = static_cast<bool>(ui.ShowSplash);

    StartRecord(st, "BuildInstrumentList");
    BuildInstrumentList(st, s.ShiftHeldAtStart);
    StartRecord(st, "SwitchToInstrument " + InstrumentSpecifier(st.Instrument.Selection.Current));
    // Without an instrument to work with, the start ends with exit code 1. The splash is taken
    // down first, and neither the remote server nor the main window has been started yet.
    if (!SwitchToInstrument(st, true, st.Instrument.Selection.Current)) {
        CallHook(ui.HideSplash);
        s.SplashShown = false;
        s.ProgramTerminating = true;
        return 1;
    }
    StartRecord(st, "StartRemoteServer");
    CallHook(ui.StartRemoteServer);

    StartRecord(st, "SetHelpFileName");
    // HTML pages stand in for the compiled help file, which has no viewer here; the start page keeps its name.
    s.HelpFileName = ProgramResourcesFolder() + "Help/TavikScope_1K_2K.html";
    s.ProductCaption = kProductCaption;

    Splash(st, ui, IsInstrumentConnected(st) ? "Start in Main Mode..." : "Start in Demo Mode...");
    SplashPause(st, ui, 500);
    Splash(st, ui, "Creating forms...");
    StartRecord(st, "CreateMainWindow");
    CallHook(ui.CreateMainWindow);
    Splash(st, ui, "Initialization Of All Vars And Handlers...");
    // Set only after CreateMainWindow has returned, so whoever reads the flag can count on that
    // call being over.
    s.FormsCreated = true;

    StartRecord(st, "LoadMaskStandards");
    CallHook(st.Core.Hooks.LoadMaskStandards);
    Splash(st, ui, "All done.");
    SplashPause(st, ui, 100);
    CallHook(ui.HideSplash);
    s.SplashShown = false;

    StartRecord(st, "LoadBitRateList");
    // The command-list run loads the same file for itself, because it returns before reaching this
    // point.
    LoadBitRateListFromFile(st);
    StartRecord(st, "LoadPatternLengthList");
    LoadPatternLengthList(st);

    StartRecord(st, "RunMessageLoop");
    // Start-up stays in this call for as long as the message loop runs; what follows belongs to
    // the program's end.
    CallHook(ui.RunMessageLoop);
    s.ProgramTerminating = true;
    StartRecord(st, "ProgramTerminating");
    return 0;
}

void CompleteStartup(TProgramState& st) {
    TStartupState& s = st.Core.Startup;
    if (s.StartupCompleted) return;
    // Set before the work and not after it: ProcessPendingMessages below can let a second call in,
    // which then returns at once.
    s.StartupCompleted = true;
    TMainWindowHooks& w = st.Core.MainWindow.Hooks;
    TCoreHooks& h = st.Core.Hooks;

    StartRecord(st, "complete: tab order");
    CallHook(w.SetPermanentStripTabOrder);
    StartRecord(st, "complete: window placement");
    CallHook(w.RestoreMainWindowPlacement);
    // Set once the placement has been restored, so code that goes by this flag does not meet the
    // window at its provisional place.
    s.MainWindowStarted = true;
    CallHook(w.TakeToolbarButtonsOutOfTabOrder);
    CallHook(w.ProcessPendingMessages);
    StartRecord(st, "complete: version hint");
    st.Core.Hints.AddHint(kProgramVersionName, 5000, false, htInfo);
    CallHook(w.ShowSystemStrip);
    StartRecord(st, "complete: language texts");
    // A missing English file is written before the texts are sorted, so the file is made from
    // their order as loaded.
    if (st.Core.Language.NoEnglishFile) CreateEnglishLanguageFile(st);
    if (!st.Core.Language.Strings.Sorted()) st.Core.Language.Strings.SortStrings();
    StartRecord(st, "complete: StartAcquisitionTimer");
    StartAcquisitionTimer(st);
    StartRecord(st, "complete: factory setup");
    // Saved before work with the unit starts and the memory zones come back, so the factory setup
    // holds the settings as they stand ahead of both.
    SaveSetupOfKind(st, 1, false);
    StartRecord(st, "complete: StartWorkWithCurrentUnit");
    StartWorkWithCurrentUnit(st);
    SendOnOff(st, "RUN:STRBMODULAT", false);
    StartRecord(st, "complete: RestoreMemoryZones");
    RestoreMemoryZones(st);
    // The mode is applied again here, now that the window has been placed and can follow it.
    CallHook(h.ApplyGuiControl);
    const int code = st.Core.Identity.ModelCode;
    // The empty items hold places open: "Ch1,Ch2,,Ext" keeps Ext as the fourth button, the same
    // position it has in "Ch1,,,Ext", so a button's position means the same source on both.
    CallHook(w.SetTriggerSourceButtonItems, IsFourChannelModel(code)  ? std::string("Ch1,Ch2,Ch3,Ch4")
                                            : IsTwoChannelModel(code) ? std::string("Ch1,Ch2,,Ext")
                                                                      : std::string("Ch1,,,Ext"));
    StartRecord(st, "complete: GUI ready");
    SetGuiReady(st, true);
    SendOnOff(st, "TB:Frame:IpDis", false);
    // Comes after the settings changes above, so the user's first undo cannot take back something
    // start-up did.
    st.Undo().ClearUndoRedoObject();
    // The start-up's own work is done: remote clients are served from here on, also while the timebase
    // calibration of a connected instrument runs its window.
    ViewChannelsWithoutRecord(st);
    // Set before the calibration is started, so that code waiting for the end of start-up does not
    // wait for the calibration as well. In demo mode no calibration follows.
    s.StartupFinished = true;
    if (IsInstrumentConnected(st)) CallHook(h.StartTimebaseCalibration);
    StartRecord(st, "complete: done");
}

}  // namespace zs
