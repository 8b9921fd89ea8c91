#pragma once
// The automatic search for the length of a repeating data pattern: a few acquisitions at lengths that
// do not lock find the signal's levels, then the candidates of the pattern-length list are tried one
// after another until few samples lie between the levels (the trigger has locked). A last acquisition
// decides whether the additional delay is needed. One step runs per completed acquisition while the
// "Find Pattern Trigger" window is shown.
#include <cstdint>
#include <functional>
#include <string>

#include "common/Stat.h"

namespace zs {

struct TSignalTier;

enum TFindStage : uint8_t {
    fsFindMeanAndDisp = 0,
    fsFindMinMax,
    fsFindPattern,
    fsFindDelayPred,
    fsCheckDividerCoarse,
    fsCheckDividerFine,
    fsCheckAddDelay,
    fsNotFind,
    fsFindFalse,
    fsFindTrue,
    fsFinish
};

enum TFindResult : int { frNone = 0, frOk = 1, frCancel = 2 };

// What a search does to the settings of later modules, step by step (AcqHooks' SetPatternSearchSettings):
// prepare a plain single-trace display with the analyses off and plain sampling; average while the
// candidates are tried; draw the channels as vectors once the pattern has locked.
enum TPatternSearchStep : int { pssPrepare = 0, pssAverage, pssVectors };

class TFindPatternTrig {
public:
    TFindPatternTrig(TSignalTier& st, int channel, double bitRate);
    static constexpr const char* kCaption = "Find Pattern Trigger ";

    // Showing: the search flag of the holdoff object, stage 0 and a running acquisition.
    void Show();
    // Closing (also by the user, which cancels).
    void Close(TFindResult result);
    // One step after a completed acquisition.
    void ContinueAutoFindPatternLengthAndAddDivider();

    int GetLength() const { return FLength; }
    int GetExternalDivider() const { return FExternalDivider; }
    bool AddDelayResult() const { return FAddDelayResult; }
    TFindStage Stage() const { return FStage; }
    bool Closed() const { return FResult != frNone; }
    TFindResult Result() const { return FResult; }
    int ProgressPercent() const { return FProgressPercent; }
    int Channel() const { return FChannel; }
    double UpperLevel() const { return FPerc67Voltage; }
    double LowerLevel() const { return FPerc33Voltage; }

    // Receives the debug trace texts (nothing is written without it).
    std::function<void(const std::string&)> Trace;

private:
    int CountTransitions() const;
    void SetLength(int n);
    void AdvanceProgress();

    TSignalTier& FState;
    TStat FStat1, FStat2, FStat3;
    TFindStage FStage = fsFindMeanAndDisp;
    double FMeanVoltage = 0, FDispVoltage = 0;
    double FPerc67Voltage = 0, FPerc33Voltage = 0;
    int32_t FAveragingIndex = 0;
    int32_t FTestPoint = 0;
    int32_t FLength = 0;
    int32_t FExternalDivider = 0;
    int32_t FProgress = 0, FProgressMax = 2;
    int FProgressPercent = 0;
    int FChannel = 0;
    double FBitRate = 0;
    int FTransitionsWithoutDelay = 0;
    bool FAddDelayResult = false;
    TFindResult FResult = frNone;
};

struct TPatternSearchUnit {
    // The window while a search runs (others test it).
    TFindPatternTrig* Form = nullptr;
};

// The whole search, modal (nothing until start-up has finished or without the window hook).
void StartAutoFindPattern(TSignalTier& st, double bitRate);
bool IsPatternSearchRunning(const TSignalTier& st);

}  // namespace zs
