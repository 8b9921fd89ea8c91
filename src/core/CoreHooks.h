#pragma once
// Services the core calls in modules that arrive later (acquisition, measurements, save and recall,
// the main window). Each module installs its hooks when it is built; an empty hook is skipped.
#include <functional>
#include <string>
#include <utility>

namespace zs {

class TLangIniFile;

struct TCoreHooks {
    // --- Main commands: acquisition ---
    std::function<void(bool restartCounter)> BreakAcquisition;
    std::function<void()> StopAcquisitionAfterCount;
    std::function<bool()> IsSegmentedAcquisition;
    std::function<void()> StopAfterSegmentedAcquisition;
    std::function<void()> RecalcScaleChangedSignals;  // for all signals
    std::function<void(bool)> UpdateTriggerFrequencyMeasurement;
    // Gives the channels and functions (signals 0 to 7) the status "absent".
    std::function<void()> MarkChannelAndFunctionSignalsAbsent;

    // --- Main commands: measurements, histograms and math ---
    std::function<bool()> LimitTestHasRun;  // the limit test has run since start
    std::function<void()> FillMeasResultTable;
    std::function<void()> StartAutoscale;  // StartAutoscale(asaAuto, asoAll)
    std::function<void()> RestartHistogram;
    std::function<void()> RestartAllFunctionTrendStats;
    std::function<void()> ClearAllMeasStatistics;
    std::function<void()> FreeSignalDevelopers;
    std::function<void()> ClearMarkerReadout;
    std::function<void()> FreeLowJitterSolver;

    // --- Main commands: save and recall ---
    std::function<void(int kind)> RecallSetup;  // 0 user default, 1 factory, 2 power-off
    std::function<void(int kind, bool showErrors)> SaveSetupOfKind;

    // --- Main commands: the main window ---
    std::function<void()> ClearAllBottomPages;
    std::function<void(int kind)> SetEditMenuRadioActions;
    // Posts the copy message (0x68A8) with the copy kind and the menu item that started it.
    std::function<void(int kind, int menuItem)> PostCopyMessage;
    std::function<void()> SwitchHelpModeOn;
    std::function<void(int context)> ShowHelpContext;  // -5555: the help file's contents
    std::function<void()> ShowAboutBox;                // modal
    std::function<void()> ShowInstrumentInfo;
    std::function<void(int menu, int signal, int side, int page)> AddNewMenu;
    std::function<bool(int& x, int& y)> GetMousePointer;
    std::function<void(int x, int y)> SetMousePointer;

    // --- Language texts ---
    std::function<std::string()> CurrentModelName;  // replaces "@Unit@"
    std::function<void()> RebuildSignalNames;
    std::function<void()> TranslateMainWindow;
    std::function<void()> RebuildMainCaption;
    std::function<void()> RefreshMeasAnnotation;
    // Writes the main window's and the dialogs' texts into the English template (StoreFormTexts).
    std::function<void(TLangIniFile& file)> StoreTemplateFormTexts;
};

// Calls a hook when it is installed.
template <class F, class... A>
void CallHook(const F& hook, A&&... args) {
    if (hook) hook(std::forward<A>(args)...);
}

}  // namespace zs
