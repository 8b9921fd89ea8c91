/*
 * Holds what the mask unit remembers between calls: the lists to choose from, the mask in force
 * with the image built from it, the test's counts and pointers to its controls. The image is
 * derived from the current mask and is null while there is none, so code that changes the polygons
 * has to rebuild or drop it. The flags pass facts between callbacks that run at different moments
 * of an acquisition, a page closing or a setup being read.
 */
#pragma once
// The mask unit's state: the standards and masks lists, the current mask and its image, the test
// counters and the "Mask:" settings.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "integrity/MaskCurrent.h"
#include "integrity/MaskFiles.h"
#include "integrity/MaskImage.h"

namespace zs {

class TAppleHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TCheckSwApplHandler;
class TSourceApplHandler;
class TIntEditApplHandler;
class TDoubleEditApplHandler;
class TFlyListBoxHandler;
class TSideCommandAppleHandler;
class TApplComplexObjHandler;

// The values are the positions of the items of "Mask:RunUntil"; UpdateCountEditors also relies on
// the four limits following mruStopBtn in the order of their editors.
enum TMaskRunUntil : int { mruStopBtn, mruFailedWfms, mruFailedSmpls, mruWfms, mruSamples };
// Positions of the items "Std,Auto,Edit" of "Mask:CreateAs"; a new way needs its place in both.
enum TMaskCreateAs : int { mcaStd, mcaAuto, mcaEdit };

// 64-bit: a long test passes 2^32 samples within hours.
struct TMaskCounters {
    uint64_t TotalWfms = 0;
    uint64_t TotalSamples = 0;
    uint64_t FailedWfms = 0;
    uint64_t FailedSamples = 0;
    std::array<uint64_t, 8> Hits{};  // slot k-1 for bit k-1 of GetMaskOfPoint
};

// Null until the commands are registered, so readers test a pointer or go through MaskVal with a
// fallback.
struct TMaskHandlers {
    TOnOffAppleHandler* TestOn = nullptr;
    TSourceApplHandler* CompareWith = nullptr;
    TOnOffAppleHandler* Testing = nullptr;
    TSideCommandAppleHandler* EraseMask = nullptr;
    TRadioSwApplHandler* RunUntil = nullptr;
    TIntEditApplHandler* FailWfms = nullptr;
    TIntEditApplHandler* FailSmpls = nullptr;
    TIntEditApplHandler* NWfms = nullptr;
    TIntEditApplHandler* NSamples = nullptr;
    TCheckSwApplHandler* Action = nullptr;
    TRadioSwApplHandler* CreateAs = nullptr;
    TRadioSwApplHandler* FileFormat = nullptr;
    TAppleHandler* FileName = nullptr;
    TSideCommandAppleHandler* SaveUser = nullptr;
    TSideCommandAppleHandler* LoadUser = nullptr;
    TSourceApplHandler* AutoSource = nullptr;
    TRadioSwApplHandler* AutoUnit = nullptr;
    TDoubleEditApplHandler* AutoDeltaX = nullptr;
    TDoubleEditApplHandler* AutoDeltay = nullptr;
    TSideCommandAppleHandler* AutoBuild = nullptr;
    TFlyListBoxHandler* StdIndex = nullptr;
    TFlyListBoxHandler* MaskIndex = nullptr;
    TOnOffAppleHandler* BuildImmediate = nullptr;
    TOnOffAppleHandler* Align = nullptr;
    TOnOffAppleHandler* MarginsOn = nullptr;
    TIntEditApplHandler* MarginsVal = nullptr;
    TOnOffAppleHandler* Editing = nullptr;
    TSideCommandAppleHandler* AddPoint = nullptr;
    TSideCommandAppleHandler* DelPoint = nullptr;
    TOnOffAppleHandler* AddPoly = nullptr;
    TSideCommandAppleHandler* DelPoly = nullptr;
    TSideCommandAppleHandler* DelAll = nullptr;
    TApplComplexObjHandler* CurrentMask = nullptr;
};

struct TMaskState {
    TListOfStandards Standards;
    TListOfMasksInCurrentStandard Masks;
    TCurrentMask Current;
    std::unique_ptr<TMask_Image> Image;
    TMaskCounters Counters;
    // Set by a sample in the mask, cleared once the acquisition has been judged.
    bool AcquisitionFailed = false;
    // Set when an acquisition starts and cleared after its counting, so none is counted twice.
    bool AcquisitionStarted = false;
    bool MaskPageClosedByUser = false;
    bool PageClosing = false;
    // While set, RecordUndo does nothing: reading a setup makes its own undo record.
    bool ReadingSetup = false;
    std::string FailedFileName;  // without extension; empty: the mask-test folder + "Noname"
    // Number of the next file; 0 adds no suffix to the name.
    int32_t FailedFileCounter = 0;
    std::string UserMaskFileName;  // without ".zcm"
    TMaskHandlers H;
};

}  // namespace zs
