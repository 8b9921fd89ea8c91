#pragma once
// A program state with the signal unit, the display settings and the display wired in, and a screen
// panel of a given size.
#include "support/SettingsFixture.h"

#include "display/DisplayServices.h"
#include "display/DisplaySettings.h"
#include "display/DisplayState.h"
#include "display/ScopeCRT.h"
#include "signal/SignalState.h"

namespace zs::test {

class DisplayFixture : public SettingsFixture {
protected:
    DisplayFixture() {
        headerOff();
        InitSignalUnit(state);
        RegisterScreenElementColorTable(state);
        RegisterDisplayCommands(state);
        RegisterTransparencyColorCommands(state);
        InitDisplayUnit(state);
    }
    TScopeCRT& MakePanel(int width = 801, int height = 600) {
        TScopeCRT& p = CreateScopeCRT(state);
        p.SetSizeAndPosition(0, 0, width, height);
        return p;
    }
    TScopeCRT& panel() { return *state.Display.Panel; }
    TDisplaySettings& settings() { return state.Display.Settings; }
    void On(int sn) { state.Signal.SignalSources.SetEnablity(sn, true); }
};

}  // namespace zs::test
