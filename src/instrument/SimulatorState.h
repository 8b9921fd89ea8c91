#pragma once
// The simulated source and instrument of demo mode as the instrument module keeps them, with the
// GSS settings they read. Only pointers here: the program state does not depend on their insides.
#include <array>
#include <memory>

namespace zs {

class TGSS;
class TSimInstrument;
class TRadioSwApplHandler;
class TDoubleEditApplHandler;
class TIntEditApplHandler;
class TOnOffAppleHandler;

struct TGssChannelHandlers {
    TRadioSwApplHandler* Generator = nullptr;
    TRadioSwApplHandler* Output = nullptr;
    TRadioSwApplHandler* Polarity = nullptr;
    TRadioSwApplHandler* CableMode = nullptr;
    TDoubleEditApplHandler* CablePhase = nullptr;
    TDoubleEditApplHandler* CableLength = nullptr;
};

struct TGssGeneratorHandlers {
    TDoubleEditApplHandler* Frequency = nullptr;
    TDoubleEditApplHandler* Period = nullptr;
    TRadioSwApplHandler* ParamMode = nullptr;
    TDoubleEditApplHandler* PulseWidth = nullptr;
    TDoubleEditApplHandler* PulseRiseT = nullptr;
    TDoubleEditApplHandler* PulseFallT = nullptr;
    TDoubleEditApplHandler* RelPulseWidth = nullptr;
    TDoubleEditApplHandler* RelPulseRiseT = nullptr;
    TDoubleEditApplHandler* RelPulseFallT = nullptr;
    TDoubleEditApplHandler* Jitter = nullptr;
    TDoubleEditApplHandler* Distorsion = nullptr;
    TDoubleEditApplHandler* DeltaPhase = nullptr;
    TRadioSwApplHandler* StdFreq = nullptr;
    std::array<TDoubleEditApplHandler*, 4> Amplitude{};
    std::array<TDoubleEditApplHandler*, 4> Offset{};
    std::array<TDoubleEditApplHandler*, 4> Noise{};
    TDoubleEditApplHandler* LJPhase = nullptr;
    TDoubleEditApplHandler* LJdPhase = nullptr;
    TIntEditApplHandler* TdrOvershot = nullptr;
    TIntEditApplHandler* TdrSkol = nullptr;
    TRadioSwApplHandler* TdrCircuit = nullptr;
    TRadioSwApplHandler* TdtCircuit = nullptr;
    TDoubleEditApplHandler* PosOvershot = nullptr;
    TDoubleEditApplHandler* NegOvershot = nullptr;
    TDoubleEditApplHandler* Droop = nullptr;
    TRadioSwApplHandler* PrbsMode = nullptr;
    TRadioSwApplHandler* PrbsLength = nullptr;
    TRadioSwApplHandler* PrbsLenMode = nullptr;
    TDoubleEditApplHandler* Pam4Level1 = nullptr;
    TDoubleEditApplHandler* Pam4Level2 = nullptr;
    TDoubleEditApplHandler* PeriodJitter = nullptr;
    TDoubleEditApplHandler* InterSymbIJ = nullptr;
    TDoubleEditApplHandler* DutyCycleDist = nullptr;
    TDoubleEditApplHandler* SubRateJit = nullptr;
    TIntEditApplHandler* SubRateDiv = nullptr;
};

struct TSimulatorState {
    // Shared pointers, which can be released where the types are not complete.
    std::shared_ptr<TGSS> Gss;
    std::shared_ptr<TSimInstrument> Instrument;

    std::array<TGssChannelHandlers, 4> Ch{};
    std::array<TGssGeneratorHandlers, 5> Gen{};
    TRadioSwApplHandler* ShownChannel = nullptr;
    TRadioSwApplHandler* ModInterpol = nullptr;
    TRadioSwApplHandler* FineInterp = nullptr;
    TOnOffAppleHandler* FineIntRound1ps = nullptr;
    TDoubleEditApplHandler* SegmInterval = nullptr;
    bool FollowingTwin = false;  // an edge time and its relative twin are being matched
};

}  // namespace zs
