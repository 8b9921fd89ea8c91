#pragma once
// The acquisition settings registered in the program's start-up order: the timebase object and its
// pseudo-settings, the main commands, the channels, "TB:", the trigger.
#include "core/MainCommands.h"
#include "program/ProgramState.h"
#include "signal/ChannelSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace zs::test {

inline void RegisterAcqSettings(TProgramState& state) {
    InitSignalUnit(state);
    CreateTimeBaser(state);
    CreateTimeBaserHandlers(state);
    RegisterSysControlCommands(state);
    RegisterChannelCommands(state);
    CreateTimeBaseCommands(state);
    CreateTriggerCommands(state);
}

}  // namespace zs::test
