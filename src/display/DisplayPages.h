#pragma once
// The display's controls around the screens, one member of the display state: the measurement area
// with its result pages, the page stack, the colour-grade legend and the top text zones. Other modules
// reach a result page through the functions here (or through the hooks the program installs from them).
#include <string>

#include "display/MarkerLayers.h"
#include "display/PageControl.h"
#include "display/ResultPages.h"
#include "display/StatusTexts.h"
#include "display/TopTexts.h"

namespace zs {

struct TDisplayTier;

struct TDisplayPagesState {
    TMyPageControl PageControl;
    TPagesStack PagesStack;
    TGradientDisplay Gradient;
    TTopTexts TopTexts;
    TTopTextHooks TopTextHooks;
    TMarkerLayerServices MarkerServices;
};

// Connects the page control with the page stack, the colour hook and the messages; run at start-up.
void InitDisplayPages(TDisplayTier& st);
// The caption of a kind of result page in the current language.
std::string ResultPageCaption(TDisplayTier& st, TOfMeasResultPage kind);
// Opens (or finds) the page of a kind's caption and makes it the active page when asked.
TBottomPage* OpenResultPage(TDisplayTier& st, TOfMeasResultPage kind, bool makeActive);
TBottomPage* GetResultPage(TDisplayTier& st, TOfMeasResultPage kind);
void CloseResultPage(TDisplayTier& st, TOfMeasResultPage kind);
// "*ClrDispl" and friends: every page loses its lines (owners rebuild them at the next acquisition).
void ClearAllBottomPages(TDisplayTier& st);
// The colour-grade legend, after every acquisition.
void CheckGradientDisplay(TDisplayTier& st);

}  // namespace zs
