#pragma once
// The wiring of the zoom zones, record bars, screen labels and annotations into the program: their
// services to the other modules and their steps in the repaint after an acquisition.
namespace zs {

struct TDisplayTier;

void InstallDisplayOverlays(TDisplayTier& st);

}  // namespace zs
