#pragma once
// The instrument commands as text lines over the current link (USB or LAN), with the typed routines of
// core/TextCommands.h: without an instrument nothing goes out.
#include "signal/InstrumentCommands.h"

namespace zs {

struct TInstrumentTier;

// Gives the road its text link (done when the program state is made).
void InstallLinkCommands(TInstrumentTier& st);

}  // namespace zs
