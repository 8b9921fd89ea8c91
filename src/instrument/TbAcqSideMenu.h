#pragma once
// What the timebase and acquisition side menu binds to, without widgets: the items of the sampling-mode
// grid (the mode in force marked while the selector is Auto) and the mode editor and panel that follow
// the acquisition mode.
#include <string>
#include <vector>

namespace zs {

struct TSignalTier;

// "Real Time", "Random ET", "Roll", "Auto"; with the selector on Auto the mode in force gets "● " before it.
std::vector<std::string> TbAcqSamplingModeItems(const TSignalTier& st);

struct TAcqModeEditorBinding {
    std::string Caption;
    std::string Mnemonic;       // relative to the "Acq" group; the bound-to-nothing name while segmented
    bool SegmentPanel = false;  // the segment panel takes the place of the mode editor's panel
};
// By the acquisition mode index (Sample .. Segmented); captions from the language texts.
TAcqModeEditorBinding AcqModeEditorBinding(const TSignalTier& st, int mode);
int CurrentAcqMode(const TSignalTier& st);

}  // namespace zs
