/*
 * Turns menu entries, shortcuts and buttons into changes of settings that other modules own.
 * Routines that take a mnemonic look the handler up at each call and give false when it is missing
 * or of another kind; others use handler pointers kept in the program state and test them for
 * null. Changes made for the user open an undo step and then go through the switcher route, while
 * the math set-up writes its values as the program. A further group, such as MemoryMenuState and
 * IsMainMenuParentTicked, only answers what the window should enable or tick.
 */
#include "program/MainWindowMenus.h"

#include "analysis/math/MathFunctions.h"
#include "core/MainCommands.h"
#include "display/DisplayServices.h"
#include "framework/HandlerKinds.h"
#include "program/SideMenuFrame.h"
#include "signal/WaveformSaveRecall.h"

namespace zs {

namespace {

// The cast gives null both for a mnemonic that is not filed and for a handler of another kind, so
// callers need one test for the two cases.
template <class T>
T* Find(TProgramState& st, const std::string& mnemonic) {
    return dynamic_cast<T*>(st.Root().FindHandlerOfFullMnemonic(mnemonic));
}

constexpr int kMemorySource0 = 8;  // M1 among the sources
constexpr int kDatabaseSource = 13;

}  // namespace

bool RunSideCommand(TProgramState& st, const std::string& mnemonic) {
    auto* h = Find<TSideCommandAppleHandler>(st, mnemonic);
    if (!h) return false;
    h->ExecCommandFromProgram();
    return true;
}

bool ToggleSettingByUser(TProgramState& st, const std::string& mnemonic) {
    auto* h = Find<TOnOffAppleHandler>(st, mnemonic);
    if (!h) return false;
    // The undo step is opened after the lookup and before the change: a missing setting leaves no
    // empty step, and the change falls into the step just opened.
    st.Undo().StartPutting();
    h->SwitchValueFromSwitcher(!h->GetValueForProgram());
    return true;
}

bool SetChoiceByUser(TProgramState& st, const std::string& mnemonic, int item) {
    auto* h = Find<TRadioSwApplHandler>(st, mnemonic);
    if (!h) return false;
    st.Undo().StartPutting();
    h->SwitchValueFromSwitcher(item);
    return true;
}

bool OnOffSetting(TProgramState& st, const std::string& mnemonic) {
    const auto* h = Find<TOnOffAppleHandler>(st, mnemonic);
    return h && h->GetValueForProgram();
}

void ToggleMemoryVisible(TProgramState& st, int zone) {
    // Checked before the cast to size_t, where a negative zone would become a huge index.
    if (zone < 0 || zone > 3) return;
    if (TOnOffAppleHandler* h = st.Core.SaveRecall.MemoVisible[static_cast<size_t>(zone)]) {
        st.Undo().StartPutting();
        h->SwitchValueFromSwitcher(!h->GetValueForProgram());
    }
}

void SaveSourceToMemory(TProgramState& st, int source, int zone) { RequestStoreSourceInMemory(st, source, zone); }
void SaveSourceToDisk(TProgramState& st, int source, bool toDatabase) {
    RequestSaveSourceToDisk(st, source, toDatabase);
}
void LoadWaveformToMemory(TProgramState& st, int zone) { RequestLoadWaveformIntoMemory(st, zone); }

TMemoryMenuState MemoryMenuState(TProgramState& st) {
    TMemoryMenuState m;
    const TSignalSources& src = st.Signal.SignalSources;
    for (int i = 0; i < 12; ++i) m.SourceEnabled[static_cast<size_t>(i)] = src.GetEnablity(i);
    for (int z = 0; z < 4; ++z) {
        const TOnOffAppleHandler* h = st.Core.SaveRecall.MemoVisible[static_cast<size_t>(z)];
        const bool visible = h && h->GetValueForProgram();
        m.MemoryVisible[static_cast<size_t>(z)] = visible;
        // Zone z is source 8 + z, so M3 is zone 2 and source 10. A disabled memory keeps its check
        // mark but counts for none of the three group entries.
        if (!src.GetEnablity(kMemorySource0 + z)) continue;
        m.ClearAll = true;
        // With M1 shown and M2 hidden, both enabled, all three flags end up true; with every
        // enabled memory shown, VisibleAll stays false, as nothing is left to show.
        if (visible)
            m.InvisibleAll = true;
        else
            m.VisibleAll = true;
    }
    m.DatabaseEnabled = src.GetEnablity(kDatabaseSource);
    m.DatabaseVisible = st.Core.SaveRecall.DBVisible && st.Core.SaveRecall.DBVisible->GetValueForProgram();
    return m;
}

void RunCopy(TProgramState& st) {
    if (TMainCommandAppleHandler* h = st.Core.MainCommands.Copy) h->ReportButtonOrMenuEventsFromSwitcher(-1);
}

void RunCopyOfKind(TProgramState& st, int kind) {
    if (kind < 0 || kind > 5) return;
    if (TMainCommandAppleHandler* h = st.Core.MainCommands.Copy) h->ReportButtonOrMenuEventsFromSwitcher(kind);
}

bool IsCtrlCAlone(bool ctrl, bool shift, bool alt, bool otherKeyDown) {
    return ctrl && !shift && !alt && !otherKeyDown;
}

bool CopiesAtOnce(bool ctrlCAlone, int kind, int menuItem) { return ctrlCAlone || menuItem == 99999 || kind >= 2; }

void StopOrSingle(TProgramState& st) {
    // Whatever state is not rcsStop is stopped first, so a single acquisition starts only from a
    // stopped instrument.
    if (GetRunControlState(st) != rcsStop)
        SetRunControlStop(st);
    else
        SetRunControlSingle(st);
}

// The tags follow the layout that DecodeSideMenuTag takes apart: 720 is menu 6, page 2, signal 0.
// A signal outside 1..4 falls back to 101, and a page without a case of its own takes the last tag
// of its line, so Measure gives 730 for page 0 as well as page 3.
int SideMenuEntryTag(int menu, int signal, int page) {
    switch (menu) {
        case SMUsil: return signal >= 1 && signal <= 4 ? 100 + signal : 101;
        case SMTbAcq: return 200;
        case SMTrig: return page == 2 ? 320 : 310;
        case SMDisp: return page == 2 ? 420 : 410;
        case SMMark: return 600;
        case SMMeas: return page == 1 ? 710 : page == 2 ? 720 : 730;
        case SMMath: return page == 1 ? 810 : 820;
        case SMHist: return page == 1 ? 910 : 920;
        case SMEye: return page == 1 ? 1010 : 1020;
        case SMMask: return 1100;
        case SMUtility: return page == 1 ? 1610 : 1620;
        case SMAdjustment: return 1700;
        default: return 0;
    }
}

int SideMenuEntryParentTag(int menu) {
    switch (menu) {
        case SMMeas: return 700;
        case SMMath: return 800;
        case SMHist: return 900;
        case SMEye: return 1000;
        case SMAdjustment: return 1700;
        default: return 0;
    }
}

// A menu recorded on a side that is not in use does not count. Pass a nonzero tag: 0 would match a
// shown menu that has no parent.
bool IsMainMenuParentTicked(TProgramState& st, int parentTag) {
    bool left = false, right = false;
    GetSideMenuSides(st, left, right);
    for (const int side : {somLeft, somRight})
        if ((side == somLeft ? left : right) && SideMenuEntryParentTag(SideMenuShownOn(st, side)) == parentTag)
            return true;
    return false;
}

void SetupMathFunctionsForSource(TProgramState& st, int source, int side) {
    // The range test stands first so that Signal() is not asked for a source outside the signals.
    const bool complex = source >= 0 && source <= snM4 && st.Signal.Signal(source).IsComplexSpectrum();
    const int category = complex ? mcFFT : mcArithm;
    for (TMathFunctionState& f : st.Analysis.Math.F) {
        TMathFunctionHandlers& h = f.H;
        // Switched off before the category, operation and operand change one by one, so the
        // function is not on with a half-changed set-up.
        if (h.On) h.On->ChangeValueFromProgram(false);
        if (h.Category) h.Category->ChangeValueFromProgram(category);
        if (TRadioSwApplHandler* list = h.OpList[static_cast<size_t>(category)])
            list->ChangeValueFromProgram(complex ? 1 : 0);
        if (h.Source[0]) h.Source[0]->ChangeValueFromProgram(source);
    }
    AddNewMenu(st, SMMath, source, side, 1);
}

void RegisterGuiControlCommand(TProgramState& st) {
    TProgramState* p = &st;
    TRadioSwApplHandler* h = st.Root().AddRadioSwCommand(
        "Gui:Control", {.InitVal = gcRemoteLocal,
                        .AfterChange =
                            [p](TAppleHandler* a) {
                                // The flag is brought up to date before the hook runs, so the
                                // window's reaction already sees the new mode.
                                p->Instrument.Selection.ComStartNoted =
                                    static_cast<TRadioSwApplHandler*>(a)->GetValueForProgram() != gcRemoteLocal;
                                CallHook(p->Core.Hooks.ApplyGuiControl);
                            },
                        .ItemMnemonics = "RemoteLocal,RemoteOnly,Invisible"});
    h->SetUndoDisabled(true);
}

int GuiControlMode(TProgramState& st) {
    const auto* h = Find<TRadioSwApplHandler>(st, "Gui:Control");
    return h ? h->GetValueForProgram() : static_cast<int>(gcRemoteLocal);
}

}  // namespace zs
