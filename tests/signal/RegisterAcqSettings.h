#pragma once
// The acquisition settings registered in the program's start-up order: the timebase object and its
// pseudo-settings, the main commands, the channels, "TB:", the trigger.
#include "core/MainCommands.h"
#include "program/ProgramState.h"
#include "signal/ChannelSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace zs::test {

inline void RegisterAcqSettings(TProgramState& st) {
    InitSignalUnit(st);
    CreateTimeBaser(st);
    CreateTimeBaserHandlers(st);
    RegisterSysControlCommands(st);
    RegisterChannelCommands(st);
    CreateTimeBaseCommands(st);
    CreateTriggerCommands(st);
}

}  // namespace zs::test
