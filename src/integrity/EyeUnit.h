#pragma once
// The eye unit: the "Eye:" settings, the per-acquisition accumulation and measurement cycle, the
// selected parameters with their statistics, the rows of the "Eye Diagram" page and the remote reply
// "Eye:Res".
#include <string>
#include <vector>

#include "integrity/EyeState.h"

namespace zs {

struct TIntegrityTier;

void RegisterEyeCommands(TIntegrityTier& st);
void RefreshEyeSettings(TIntegrityTier& st);
void ClearEyeMeasurements(TIntegrityTier& st);
// The eye source's new waveform (every source but the database), once per acquisition.
void ProcessEyeAcquisition(TIntegrityTier& st);
// The database as the eye source: analysed once per change of the eye settings or of the database.
void ProcessEyeDatabase(TIntegrityTier& st);

bool IsEyeOff(const TIntegrityTier& st);
TTypeOfEYE_On GetEyeOnType(const TIntegrityTier& st);
int GetEyeSource(const TIntegrityTier& st);
// The upper and lower threshold fractions.
void GetEyeThresholds(const TIntegrityTier& st, double& up, double& low);
TEyeDefinition GetEyeDefinition(const TIntegrityTier& st);
// The eye source's axes on the screen cells.
TEyeAxes EyeAxesOf(const TIntegrityTier& st, int source);

std::string EyeResAnswer(TIntegrityTier& st, const std::string& argument);
// The eye page came on top: the annotated parameter of the eye type shows its labels, or none show.
void SetEyeAnnotationKind(TIntegrityTier& st);
// After a change of language: the annotated parameter's labels take the new texts.
void RefreshEyeAnnotation(TIntegrityTier& st);
void RewriteEyePage(TIntegrityTier& st);
// The page's own close control: switches the eye off.
void CloseEyePageByUser(TIntegrityTier& st);

// The side menu's statistics editor: bound to "Weight" in the exponential mode, else to "Window".
struct TEyeStatEditorBinding {
    std::string Mnemonic;
    std::string Caption;
};
TEyeStatEditorBinding EyeStatEditorBinding(const TIntegrityTier& st);
// The displayed names of a parameter selector's items.
std::vector<std::string> EyeParamItemNames(const TIntegrityTier& st, TTypeOfEYE_On type, TEye_ParamsAxis axis);

// Installs the eye services of the core, the acquisition pipeline and the display.
void InstallEyeUnit(TIntegrityTier& st);

}  // namespace zs
