#pragma once
// The limit test: after each acquisition the current values of the first four measured parameters are
// checked against a band (fixed limits, or a centre and a half-width taken from their statistics); tested
// acquisitions and failures are counted in the result table, and when the chosen condition holds the test
// beeps, saves the waveforms of the sources involved and/or stops. It may also stop by itself after a
// number of acquisitions or failures. Limit slot n (1..4) belongs to measurement slot n - 1.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/HookList.h"

namespace zs {

struct TAnalysisTier;
class TApplStringHandler;
class TCheckSwApplHandler;
class TDoubleEditApplHandler;
class TIntEditApplHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;

inline constexpr int kLimitSlotCount = 4;

enum TLimitRunUntil : int { lruStopBtn = 0, lruFailures = 1, lruWfm = 2 };
enum TLimitIf : int { lifAnyFail = 0, lifAllPass = 1, lifAllFail = 2, lifAnyPass = 3 };
enum TLimitMode : int { lmoCenter = 0, lmoLimit = 1 };
enum TLimitCenterMode : int { lcmCurrMean = 0, lcmUserDef = 1 };
enum TLimitDelta : int { ldStdDev = 0, ldUserDef = 1, ldUserPerc = 2 };
enum TLimitFailWhen : int { lfwOutside = 0, lfwInside = 1, lfwAlways = 2 };
enum TLimitNotFound : int { lnfIgnore = 0, lnfFail = 1, lnfPass = 2 };
inline constexpr uint64_t kLimitActionBeep = 1, kLimitActionSave = 2, kLimitActionStop = 4;

struct TLimitSlotHandlers {
    TOnOffAppleHandler* Activ = nullptr;
    TRadioSwApplHandler* Mode = nullptr;
    TDoubleEditApplHandler* UpLimit = nullptr;
    TDoubleEditApplHandler* LowLimit = nullptr;
    TRadioSwApplHandler* CenterMode = nullptr;
    TDoubleEditApplHandler* CenterVal = nullptr;
    TRadioSwApplHandler* Delta = nullptr;
    TDoubleEditApplHandler* StdDev = nullptr;
    TDoubleEditApplHandler* UserDef = nullptr;
    TDoubleEditApplHandler* UserPerc = nullptr;
    TRadioSwApplHandler* FailWhen = nullptr;
    TRadioSwApplHandler* NotFound = nullptr;
    TApplStringHandler* Res = nullptr;
};

// The hooks of TLimitTestHooks as X(name, signature): the members and the census come from this list.
// clang-format off
#define ZS_LIMIT_TEST_HOOKS(X)                                                                       \
    /* Refreshes the list of limit slots of every open measurement side menu (FillLimitSlotList). */ \
    X(FillLimitSlotList, void())
// clang-format on

// What the limit test asks of the window.
struct TLimitTestHooks {
    ZS_HOOK_GROUP(ZS_LIMIT_TEST_HOOKS)
};

struct TLimitTestState {
    TRadioSwApplHandler* NPar = nullptr;      // "Shadow:NPar"
    TCheckSwApplHandler* ShadowOn = nullptr;  // "Shadow:On"
    TOnOffAppleHandler* TestOn = nullptr;
    TRadioSwApplHandler* RunUntil = nullptr;
    TIntEditApplHandler* Failures = nullptr;
    TIntEditApplHandler* NWfms = nullptr;
    TCheckSwApplHandler* Action = nullptr;
    TRadioSwApplHandler* If = nullptr;
    TRadioSwApplHandler* FileFormat = nullptr;
    TApplStringHandler* FileName = nullptr;
    std::array<TLimitSlotHandlers, kLimitSlotCount> Slots{};

    // Since "Limit:TestOn" was switched on.
    uint32_t Tested = 0;
    uint32_t FailureCount = 0;
    // Saved waveforms: the base name (with its folder, without extension) and the counter of the next one.
    std::string BaseName;
    int FileCounter = 0;
    bool HasRun = false;
    uint64_t ActionBefore = 0;
    int Updating = 0;
    TLimitTestHooks Hooks;
};

void CreateLimitCommands(TAnalysisTier& st);
// After settings were loaded: the limit menu and every slot's "Activ" action.
void RefreshLimitSettings(TAnalysisTier& st);
// Installs the measurement module's limit hooks and the core's "has run" question.
void InstallLimitTest(TAnalysisTier& st);

void RunLimitTest(TAnalysisTier& st);
void RefreshLimitMenu(TAnalysisTier& st);
// Limit settings of slot k (0..3) to their defaults, or moved from slot from to slot to.
void ResetLimitSettings(TAnalysisTier& st, int slot);
void MoveLimitSettings(TAnalysisTier& st, int to, int from);
void DeriveLimitRanges(TAnalysisTier& st, int slot);
void UpdateShadowOn(TAnalysisTier& st);

// The half-open parts of the test, for their own sake.
struct TLimitBand {
    double Low = 0;
    double Up = 0;
};
enum class TLimitVerdict { Pass, Fail, Ignored };
TLimitVerdict LimitVerdict(double value, const TLimitBand& band, int failWhen, int notFound);
// The name of the next saved waveform: the base and, for a positive counter, "-" and five digits.
std::string LimitSaveName(const std::string& base, int counter);
// "Limit:FileName" as it answers: the next file's name with the format's extension.
std::string LimitFileNameAnswer(const TAnalysisTier& st);
// The entries of the side menu's slot list (item i: "i+1 - row name###icon", or "None Params").
std::array<std::string, kLimitSlotCount> LimitSlotListItems(const TAnalysisTier& st);

// Why "Limit:TestOn" cannot be switched on, as the limit page's hint line says it: no parameter measured,
// none with the 10 values its band is taken from, or no number ticked under "On"; empty while it can.
std::string LimitTestHint(const TAnalysisTier& st);

// What the side menu's limit page binds to.
struct TLimitMenuBinding {
    std::string SlotGroup;  // ":Limit" + the selected slot's digit
    std::string FirstEditor, FirstLabel;
    std::string SecondEditor, SecondLabel;
    std::string NumberEditor, NumberLabel;
    bool operator==(const TLimitMenuBinding&) const = default;
};
TLimitMenuBinding LimitMenuBinding(const TAnalysisTier& st);

}  // namespace zs
