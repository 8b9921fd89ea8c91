#pragma once
// A segmented acquisition of the simulated instrument: Ch1 alone, real time, `segments` segments 1 µs apart,
// one Single run stepped until it stops.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/MainCommands.h"
#include "core/TextCommands.h"
#include "instrument/AcqStep.h"
#include "program/ProgramState.h"
#include "signal/TimeBaser.h"

namespace zs::test {

inline void AcquireDemoSegments(TProgramState& st, int segments) {
    auto exec = [&](const std::string& line) { st.Root().Exec(line, false); };
    DefineInterface(st, "Demo");
    SetSamplingModeSelector(st, smsRealTime);
    st.Instrument.UnitReadyFlag = true;
    exec("Ch1:Display OFF;Display ON");
    for (int ch = 2; ch <= 4; ++ch) exec("Ch" + std::to_string(ch) + ":Display OFF");
    exec("Shadow:GSS:SegmInterval 1E-6");
    exec("Acq:Mode Segmented");
    exec("Acq:Segment:NSegments " + std::to_string(segments));
    SetRunControlSingle(st);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetRunControlState(st) != rcsStop && std::chrono::steady_clock::now() < limit) {
        AcqProcessStep(st);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(GetRunControlState(st), rcsStop);
}

}  // namespace zs::test
