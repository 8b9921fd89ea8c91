#pragma once
// The instrument models of the family: names, texts, the code each keeps in its flash memory, the
// per-model bandwidths and trigger inputs, and the kind tests every other unit asks instead of
// comparing model codes itself.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace zs {

class IDialogService;
struct TCoreTier;

enum TModelOfUnit : uint8_t {
    touUnknown = 0,
    tou_H5804_05 = 1,
    tou_H5802L_05 = 2,
    tou_H5804_16 = 3,
    tou_H5802L_16 = 4,
    tou_H5824_25 = 5,
    tou_H5804_05A = 6,
    tou_H5801_05 = 7,
    tou_H5801_16 = 8,
    tou_TS4044 = 9,
    tou_TS4144 = 10,
    tou_TS5045 = 11,
    tou_TS5145 = 12,
    tou_TS6047 = 13,
    tou_TS6147 = 14,
    tou_TS6247 = 15,
    tou_TS6047A = 16,
};
constexpr int kLastModelCode = 16;

enum TBandwidthBand : uint8_t { bwFull = 0, bwMiddle = 1, bwNarrow = 2 };
constexpr int kNoExtTrigChannel = 16;

// The tables of one model: bandwidth per band and channel slot (0 = no such channel in that band), the
// slots with their own trigger comparator, and the slot used as external trigger input.
struct TModelTables {
    std::array<std::array<double, 4>, 3> Bandwidth{};
    uint8_t TrigChannelsMask = 0;
    int ExtTrigChannelIndex = kNoExtTrigChannel;

    double ChannelBandwidthHz(int Band, int Channel) const;
    uint8_t ChannelsWithBandMask(int Band) const;
    bool HasMiddleBandwidth() const;
    bool ExceedsBandwidthLimit(double Frequency) const;
    bool IsTrigChannel(int Slot) const;
    int ChannelCount() const;
    bool HasFourChannels() const { return ChannelCount() == 4; }
    bool HasTwoChannels() const { return ChannelCount() == 2; }
    int MaxChannelIndex() const { return ChannelCount() - 1; }
};

TModelTables MakeModelTables(int Code);
// Loads the tables of the current model code (after every model change).
void SetModelTables(TCoreTier& st);

// Names and codes; the developer messages for unknown codes go to dialogs (the default service when null).
std::string GetModelNameStr(int Code, bool WithFlashCode, IDialogService* dialogs = nullptr);
std::string GetCurrentModelName(const TCoreTier& st);
int32_t ModelToModelFlashCode(int Code, IDialogService* dialogs = nullptr);
int ModelFlashCodeToModel(int32_t FlashCode, IDialogService* dialogs = nullptr);
std::string GetModelDescription(int Code);
// Leaves target unchanged for a code above the table.
void GetModelSpecLine(int Code, std::string& target);
// The models offered for the simulated instrument (codes 9 to 12).
int SelectableModelOrFirst(int Code);
int SelectableModelIndex(int Code);

// Kind tests of a model code.
bool OneOf(int Code, std::initializer_list<int> codes);
bool IsOneChannelModel(int Code);
bool IsTwoChannelModel(int Code);
bool IsFourChannelModel(int Code);
inline bool IsQuadChannelModel(int Code) { return IsFourChannelModel(Code); }
bool Is5GHzModel(int Code);
bool Is16GHzModel(int Code);
bool Is25GHzModel(int Code);
inline bool Is5or16GHzModel(int Code) { return Is5GHzModel(Code) || Is16GHzModel(Code); }
bool IsHighBandMultiChannelModel(int Code);
int TrigDividerRatio(int Code);
inline bool HasTrigDivider(int Code) { return TrigDividerRatio(Code) != 0; }

}  // namespace zs
