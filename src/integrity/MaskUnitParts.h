/*
 * Gives the mask unit's source files one common set of helpers over the tier object that is passed
 * to each call. The inline part reaches the mask state inside that tier and reads its handlers
 * through null-tolerant wrappers, so a caller gets a fallback value where a handler is absent. The
 * rest declares functions grouped by the source file that defines them, which lets one file run a
 * step of another. They are handed the same tier, so a change one step makes to the mask state is
 * there for the next.
 */
#pragma once
// What the files of the mask unit share among themselves: short ways to its state and handlers, the
// layers it draws on, and the steps one file calls in another. Only the mask unit's own files include it.
#include <functional>
#include <string>

#include "framework/AppleHandler.h"
#include "integrity/IntegrityTier.h"
#include "integrity/MaskState.h"

namespace zs {

class TScopeCRT;
class TMaskEditLayer;
class TMaskErrorLayer;

namespace maskunit {

// The const overload below lets read-only helpers such as Source use the same short name without
// casting.
inline TMaskState& MaskMS(TIntegrityTier& st) { return st.Integrity.Mask; }
inline const TMaskState& MaskMS(const TIntegrityTier& st) { return st.Integrity.Mask; }
inline std::string T(const TIntegrityTier& st, const char* key) { return st.Framework.Env.Text(key); }

// The fallback takes its type from the handler's getter, so H is deduced from the pointer alone
// and a plain 0 or false converts to the handler's value type.
template <class H>
auto MaskVal(const H* h, decltype(h->GetValueForProgram()) fallback) {
    return h ? h->GetValueForProgram() : fallback;
}

// A null handler gives false here and in the two tests below, so a false answer doesn't prove that
// another origin made the change.
inline bool MaskFromRemote(const TAppleHandler* h) {
    return h && h->GetWhoChangedVariableWithoutAssert() == wcvFromGPIBA;
}
inline bool MaskFromControl(const TAppleHandler* h) {
    return h && h->GetWhoChangedVariableWithoutAssert() == wcvFromSwitcherA;
}
inline bool MaskFromProgram(const TAppleHandler* h) {
    return h && h->GetWhoChangedVariableWithoutAssert() == wcvFromProgramA;
}

// Order matters wherever an item is picked by position: counting from 0, Ch1 is 0, F1 is 4, M1 is
// 8, DB is 13 and None is 16.
inline const char* const kMaskSourceItems = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Const,None";
inline const char* const kFailedFilter =
    "Binary format (*.wfm)|*.wfm|Verbose format (*.txt)|*.txt|Y values formats (*.txty)|*.txty";
inline const char* const kMaskFilter = "Mask file (*.zcm)|*.zcm";
// Same order as the pairs in kFailedFilter, so entry 2, .txty, belongs to the third pair; change
// both together.
inline const char* const kFailedExt[3] = {".wfm", ".txt", ".txty"};

// Without a handler this gives 0, which can't be told from a handler that really holds 0.
inline int Source(const TIntegrityTier& st) { return MaskVal(MaskMS(st).H.CompareWith, 0); }
inline bool TestOn(const TIntegrityTier& st) { return MaskVal(MaskMS(st).H.TestOn, false); }
inline bool Testing(const TIntegrityTier& st) { return MaskVal(MaskMS(st).H.Testing, false); }

// Lends the raw pointer while st.Display.Panel keeps ownership, so callers must not delete it.
inline TScopeCRT* Panel(TIntegrityTier& st) { return st.Display.Panel.get(); }

// MaskControls.cpp
void Message(TIntegrityTier& st, const std::string& text);
std::string Damaged(TIntegrityTier& st, const std::string& file);
int LayerSource(const TIntegrityTier& st);
void RemoveMaskLayer(TIntegrityTier& st);
TMaskEditLayer* EditLayer(TIntegrityTier& st, bool create);
TMaskErrorLayer* ErrorLayer(TIntegrityTier& st, int source);
void ShowTopText(TIntegrityTier& st);
void RefreshEditCommands(TIntegrityTier& st);
void UpdateCountEditors(TIntegrityTier& st);
void UpdateFailedFileSettings(TIntegrityTier& st);
void ColourMaskEditors(TIntegrityTier& st);
void ApplyAutoDeltaUnits(TIntegrityTier& st);
void UpdateAutoMaskDeltaSwitchers(TIntegrityTier& st);
void MakeImageAndLayer(TIntegrityTier& st);
void FreeImage(TIntegrityTier& st);
void RecordUndo(TIntegrityTier& st);
void DisplayEditMask(TIntegrityTier& st);
void InstallEditView(TIntegrityTier& st);

// MaskStandardSelection.cpp
std::function<bool(double)> Bandwidth(TIntegrityTier& st);
void RefreshMarginsControls(TIntegrityTier& st);
void ApplyStdMaskMargins(TIntegrityTier& st);
void OnMaskSelected(TIntegrityTier& st);
void OnStandardSelected(TIntegrityTier& st);
void RefillStandardItems(TIntegrityTier& st);
void OnCreateAs(TIntegrityTier& st);
void SetScalesOfChannelsForCurrentMask(TIntegrityTier& st);

// MaskFailedWaveforms.cpp
std::string FailedBaseName(const TIntegrityTier& st);
std::string CounterSuffix(int counter);
void SaveFailedWaveform(TIntegrityTier& st);
void AskFailedWaveformFile(TIntegrityTier& st, TAppleHandler* action);
std::string FailedFileNameRequest(TIntegrityTier& st, const std::string& arg, bool q);

// MaskResultPage.cpp
void LayOutMaskPage(TIntegrityTier& st);
void WriteMaskResults(TIntegrityTier& st);
void UpdateMaskTestResults(TIntegrityTier& st);
void ShowMaskPage(TIntegrityTier& st, bool on);
void OnTestOn(TIntegrityTier& st);
// With a const tier, MaskMS yields the const state, so these three can't assign its members
// through it.
std::string StdsList(const TIntegrityTier& st);
std::string MasksList(const TIntegrityTier& st);
std::string UserMaskPath(const TIntegrityTier& st);

}  // namespace maskunit
}  // namespace zs
