#pragma once
// The mask unit: the "Mask:" settings and NOGPIB:Mask:CurrentMask, the standard selection and the user
// mask files, building the current mask and its image, the per-point and per-acquisition test with its
// counters, the "Mask Test" page and the remote answers.
#include <string>
#include <vector>

#include "integrity/MaskState.h"

namespace zs {

struct TIntegrityTier;

void RegisterCurrentMaskHandler(TIntegrityTier& st);
void RegisterMaskCommands(TIntegrityTier& st);
void RefreshMaskSettings(TIntegrityTier& st);
// Fills the standards list from the program folder and the masks of the selected standard.
void FillMaskStandardsList(TIntegrityTier& st);

bool IsMaskTestSource(const TIntegrityTier& st, int source);
// Called for every point written or drawn: shows a failing point on the mask-error layer. The counts
// are made once per acquisition, over the record, by CheckMaskTestRunUntil.
void TestPointAgainstMask(TIntegrityTier& st, int source, int index, int weight);
void TestDatabaseAgainstMask(TIntegrityTier& st);
void CheckMaskTestRunUntil(TIntegrityTier& st);
// After an acquisition: the run-until check, the mask layer and the auto-mask delta controls.
void MaskTestAfterAcquisition(TIntegrityTier& st);
// The mask's layers again where a relayout of the screens freed them (a side menu opened or closed): run by
// every refresh, while stopped too; nothing while they are there.
void RestoreMaskLayers(TIntegrityTier& st);
// In the refresh: the database tested against the mask once, when it is the test's open source.
void MaskTestOnDatabase(TIntegrityTier& st);
void ClearMaskTestCounters(TIntegrityTier& st);
void UpdateMaskTestSwitchers(TIntegrityTier& st);
std::string MaskResAnswer(TIntegrityTier& st, const std::string& item);

// Builders of the current mask (each ends with a new image and a mask-layer update).
bool LoadFromFileAndDrawStandardMask(TIntegrityTier& st, int Std, int Msk);
// A file that cannot be read (missing, no regular file) or is no good user mask is shown with its name
// and the reason, or with why given put there instead; the current mask is then left as it was.
bool LoadUserMask(TIntegrityTier& st, const std::string& fname, std::string* why = nullptr);
// A failed write is shown ("Don't Create Mask File" with the file and the reason), or with why given
// put there instead; the old file is left as it was.
bool StoreCurrentMaskAsUser(TIntegrityTier& st, const std::string& fname, std::string* why = nullptr);
void CreateAutoMask(TIntegrityTier& st);
void DestroyMask(TIntegrityTier& st);
void SetEditingMode(TIntegrityTier& st, bool on);
void UpdateMaskLayer(TIntegrityTier& st);
// The file dialogs of the side menu and the main menu.
void RecallUserMask(TIntegrityTier& st);
void SaveUserMaskAs(TIntegrityTier& st);

// The side menu's rules: the count editor that follows Mask:RunUntil, and the group shown by CreateAs.
struct TMaskCountEditor {
    std::string Mnemonic;
    std::string CaptionKey;
};
TMaskCountEditor MaskCountEditorFor(int runUntil);
bool MaskSaveUserEnabled(const TIntegrityTier& st);

void InstallMaskUnit(TIntegrityTier& st);

}  // namespace zs
