#pragma once
// The demo set-up of the jitter analysis, as a user makes it: generator A's NRZ PRBS with the data jitter
// of the case on one channel and its clock, the trigger's reference, on the other; then the pattern lock
// on the known length and the analysis.
#include <chrono>
#include <string>
#include <vector>

#include "common/DotFormat.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartedProgram.h"

namespace zs::test {

struct TGenCase {
    double RJ, PJ;      // seconds: deviation, sinusoid amplitude
    double DcdPercent;  // of the period, the generator's "DutyCycleDist"
    double IsiPercent;  // "InterSymbIJ"
};

inline void Exec(TRootTreeSpider& root, const std::vector<std::string>& commands) {
    for (const std::string& c : commands) root.Exec(c);
}

// Generator A's PRBS on the data channel and its clock on the other, the trigger on the clock.
inline void SetUpGenerator(TRootTreeSpider& root, const TGenCase& c, int data = 1) {
    const std::string d = "Ch" + std::to_string(data), k = "Ch" + std::to_string(3 - data);
    Exec(
        root,
        {"Header OFF", "GSS:" + d + ":Generator A", "GSS:" + d + ":Output PRBS", "GSS:" + k + ":Generator A",
         "GSS:" + k + ":Output Clock", "GSS:A:Horiz:PrbsMode NRZ", "GSS:A:Horiz:PrbsLength 5",
         "GSS:A:Horiz:Frequency 1E8", "GSS:A:Horiz:PulseRiseT 4E-9", "GSS:A:Horiz:PulseFallT 4E-9",
         "GSS:A:Horiz:Jitter 0", "GSS:A:Vert:Ch1:Amplitude 0.8", "GSS:A:Vert:Ch1:Offset 0", "GSS:A:Vert:Ch1:Noise 0",
         "GSS:A:Vert:Ch2:Amplitude 0.8", "GSS:A:Vert:Ch2:Offset 0", "GSS:A:Vert:Ch2:Noise 0",
         // Half a bit of cable keeps the data edges in the middle of the one-bit screen.
         "GSS:" + d + ":CableLength 5E-9", "GSS:A:DataRJ " + FloatToStrDot(c.RJ), "GSS:A:DataPJ " + FloatToStrDot(c.PJ),
         "GSS:A:DutyCycleDist " + FloatToStrDot(c.DcdPercent), "GSS:A:InterSymbIJ " + FloatToStrDot(c.IsiPercent),
         "Trig:Analog:Source " + k, "Trig:Analog:" + k + ":Level 0", d + ":Scale 0.2", d + ":Offset 0"});
}

// As a user does once the instrument shows the signal: pattern lock on the known length, then the analysis.
inline void StartJitter(TProgramState& st, const std::string& source) {
    Acquire(st, 3);
    Exec(st.Root(), {"INSTR:Trig:PatternLockMode Manual", "Trig:PattLen 31", "Jitter:Source " + source,
                     "Jitter:JParam DataDepend,Random,DutyCycleDist,InterSymbol", "Jitter:JitterOn ON"});
}

inline int Rounds(TRootTreeSpider& root) {
    const std::string s = root.Exec("Jitter:Res? STATE");
    const size_t comma = s.find(',');
    return comma == std::string::npos ? 0 : std::stoi(s.substr(comma + 1));
}

// Acquires until the engine has finished `rounds` rounds (or the tests' wall-clock bound has passed).
inline void AcquireRounds(TProgramState& st, int rounds) {
    TickUntil(st, [&] { return Rounds(st.Root()) >= rounds; });
}

}  // namespace zs::test
