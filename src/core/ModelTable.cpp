/*
 * Maps a model code from 0 to 16 to its texts, its flash code, its tables of bandwidths and
 * trigger slots, and its yes-or-no kinds. The code is the key everywhere: names and flash codes
 * are read from kModels by index, while the tables, descriptions and kind tests compare it with
 * literal lists of codes. SetModelTables stores the tables for the current code in the identity
 * state, and the TModelTables methods then answer from those stored values alone. A new model
 * therefore needs a row in kModels, a new kLastModelCode and a place in each list that should know
 * it.
 */
#include "core/ModelTable.h"

#include <cstdio>

#include "common/DialogService.h"
#include "core/CoreTier.h"

namespace zs {

namespace {

// Name begins with a blank because GetModelNameStr joins it straight to the prefix. The flash
// codes of rows 1 to 16 are all different and not 0, which lets ModelFlashCodeToModel turn one
// back into a single model.
struct TModelRow {
    const char* Name;
    int32_t FlashCode;
};

// Indexed by the model code.
const TModelRow kModels[kLastModelCode + 1] = {
    {" Задайте сначала модель!", 0},
    {" 5804-05", 580405},
    {" 5802L-05", 580205},
    {" 5804-16", 580416},
    {" 5802L-16", 580216},
    {" 5824-25", 582425},
    {" 5804-05A", 580406},
    {" 5801-05", 580105},
    {" 5801-16", 580116},
    {" 4044", 404400},
    {" 4144", 414400},
    {" 5045", 504500},
    {" 5145", 514500},
    {" 6047", 604700},
    {" 6147", 614700},
    {" 6247", 624700},
    {" 6047A", 604701},
};

// Code 0 counts as inside: its row holds a prompt to set the model first, so asking for the name
// of an unset model shows no message.
bool InTable(int Code) { return Code >= 0 && Code <= kLastModelCode; }

IDialogService& Dialogs(IDialogService* d) { return d ? *d : DefaultDialogService(); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
TModelTables MakeModelTables(int Code) {
    // All bandwidths start at 0, so a slot that no fill call below touches counts as absent in
    // that band.
    TModelTables t;
    auto fill = [&t](int band, std::initializer_list<int> channels, double hz) {
        for (int ch : channels) t.Bandwidth[static_cast<size_t>(band)][static_cast<size_t>(ch)] = hz;
    };
    if (OneOf(Code, {3, 14})) {
        fill(bwFull, {0, 1, 2, 3}, 16e9);
        fill(bwMiddle, {0, 1, 2, 3}, 450e6);
        fill(bwNarrow, {0, 1, 2, 3}, 100e6);
        t.TrigChannelsMask = 0b1111;
        t.ExtTrigChannelIndex = kNoExtTrigChannel;
    } else if (OneOf(Code, {2, 11, 4, 12})) {
        fill(bwFull, {0, 1}, OneOf(Code, {2, 11}) ? 5e9 : 16e9);
        fill(bwNarrow, {0, 1}, 450e6);
        // Bits 0, 1 and 3 are set: the two channels trigger by themselves, and so does slot 3, the
        // external input. Slot 2 stays out.
        t.TrigChannelsMask = 0b1011;
        t.ExtTrigChannelIndex = 3;
    } else if (OneOf(Code, {5, 15})) {
        fill(bwFull, {0, 1}, 25e9);
        fill(bwFull, {2, 3}, 16e9);
        fill(bwNarrow, {2, 3}, 450e6);
        // Only slots 2 and 3 have a comparator here; the 25 GHz slots 0 and 1 have none, and they
        // get no narrow band either.
        t.TrigChannelsMask = 0b1100;
        t.ExtTrigChannelIndex = kNoExtTrigChannel;
    } else if (OneOf(Code, {7, 9, 8, 10})) {
        fill(bwFull, {0}, OneOf(Code, {7, 9}) ? 5e9 : 16e9);
        fill(bwNarrow, {0}, 450e6);
        t.TrigChannelsMask = 0b1001;
        t.ExtTrigChannelIndex = 3;
    } else {
        // The fallback serves codes 1, 6, 13 and 16, and also 0 and codes outside the table, so
        // the tables are filled for whatever code comes in.
        fill(bwFull, {0, 1, 2, 3}, 5e9);
        fill(bwMiddle, {0, 1, 2, 3}, 450e6);
        fill(bwNarrow, {0, 1, 2, 3}, 100e6);
        t.TrigChannelsMask = 0b1111;
        t.ExtTrigChannelIndex = kNoExtTrigChannel;
    }
    return t;
}

void SetModelTables(TCoreTier& st) { st.Core.Identity.ModelTables = MakeModelTables(st.Core.Identity.ModelCode); }

// The at() calls throw std::out_of_range for a band outside 0 to 2 or a channel outside 0 to 3. A
// negative number becomes a huge index in the cast and throws too.
double TModelTables::ChannelBandwidthHz(int Band, int Channel) const {
    return Bandwidth.at(static_cast<size_t>(Band)).at(static_cast<size_t>(Channel));
}

// Bit n stands for channel slot n. For code 11 the full band gives 0b0011 and the middle band 0.
uint8_t TModelTables::ChannelsWithBandMask(int Band) const {
    uint8_t mask = 0;
    for (int ch = 0; ch < 4; ++ch)
        if (ChannelBandwidthHz(Band, ch) > 1) mask |= static_cast<uint8_t>(1u << ch);
    return mask;
}

bool TModelTables::HasMiddleBandwidth() const { return ChannelsWithBandMask(bwMiddle) != 0; }

// The limit comes from channel slot 0 alone: a 5 GHz model exceeds it above about 3.33 GHz, a 16
// GHz model above about 10.67 GHz.
bool TModelTables::ExceedsBandwidthLimit(double Frequency) const {
    return Frequency > ChannelBandwidthHz(bwFull, 0) / 1.5;
}

bool TModelTables::IsTrigChannel(int Slot) const {
    // Keeps the shift within the eight bits of the mask. It also makes kNoExtTrigChannel, 16, a
    // valid question with the answer false.
    if (Slot < 0 || Slot > 7) return false;
    return (TrigChannelsMask >> Slot) & 1u;
}

// Works from the full band, which has a value for every channel of a model. Tables that were never
// filled give mask 0 and so count as one channel.
int TModelTables::ChannelCount() const {
    const uint8_t full = ChannelsWithBandMask(bwFull);
    if (full == 0b1111) return 4;
    if (full == 0b0011) return 2;
    return 1;
}

bool OneOf(int Code, std::initializer_list<int> codes) {
    for (int c : codes)
        if (c == Code) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------
std::string GetModelNameStr(int Code, bool WithFlashCode, IDialogService* dialogs) {
    std::string name;
    int32_t flash = 0;
    if (InTable(Code)) {
        name = kModels[Code].Name;
        flash = kModels[Code].FlashCode;
    } else {
        Dialogs(dialogs).ShowMessage("Add new Model in function GetModelNameStr");
        name = "Unknown Model";
        // With the flash code wanted, an unknown code shows a second message here, and the text
        // ends in "(0)".
        if (WithFlashCode) flash = ModelToModelFlashCode(Code, dialogs);
    }
    std::string r = "TavikScope" + name;
    if (WithFlashCode) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "  (%d)", flash);
        r += buf;
    }
    return r;
}

std::string GetCurrentModelName(const TCoreTier& st) {
    return GetModelNameStr(st.Core.Identity.ModelCode, false, &st.Framework.Env.DialogService());
}

int32_t ModelToModelFlashCode(int Code, IDialogService* dialogs) {
    if (Code >= 1 && Code <= kLastModelCode) return kModels[Code].FlashCode;
    Dialogs(dialogs).ShowMessage("Add please the new Device's model in function ModelToModelFlashCode");
    return 0;
}

int ModelFlashCodeToModel(int32_t FlashCode, IDialogService* dialogs) {
    // 0 means that no model is stored, which is no error, so it returns before the search and
    // without a message.
    if (FlashCode == 0) return touUnknown;
    for (int code = 1; code <= kLastModelCode; ++code)
        if (kModels[code].FlashCode == FlashCode) return code;
    char buf[128];
    std::snprintf(buf, sizeof buf, "Add please the new Device's ModelFlashCode %d in function ModelFlashCodeToModel",
                  FlashCode);
    Dialogs(dialogs).ShowMessage(buf);
    return touUnknown;
}

std::string GetModelDescription(int Code) {
    if (OneOf(Code, {1, 2, 6, 7})) return "5 GHz Sampler extended oscilloscope.";
    if (OneOf(Code, {3, 4, 8})) return "16 GHz Sampler extended oscilloscope.";
    if (Code == 5) return "25/16 GHz Sampler extended oscilloscope.";
    if (OneOf(Code, {10, 12, 14})) return "16 GHz Wide-bandwidth oscilloscope.";
    if (Code == 15) return "25 GHz Wide-bandwidth oscilloscope.";
    if (OneOf(Code, {9, 11, 13, 16})) return "5 GHz Wide-bandwidth oscilloscope.";
    return "Unknown Model oscilloscope";
}

void GetModelSpecLine(int Code, std::string& target) {
    if (Code == 0)
        target = "???";
    else if (OneOf(Code, {3, 4, 8}))
        target = "16 GHz   12-bit ADC   500 MS/s RT   2.5 TS/s ET";
    else if (OneOf(Code, {5, 15}))
        target = "25/16 GHz  12-bit ADC  500 MS/s RT  5 TS/s ET";
    else if (OneOf(Code, {10, 12, 14}))
        target = "16 GHz   12-bit ADC   500 MS/s RT   5 TS/s ET";
    else if (OneOf(Code, {1, 2, 6, 7, 9, 11, 13, 16}))
        target = "5 GHz   12-bit ADC   500 MS/s RT   1 TS/s ET";
}

// Any code outside 9 to 12 becomes 9, so the result can be used without a further check.
int SelectableModelOrFirst(int Code) { return Code >= tou_TS4044 && Code <= tou_TS5145 ? Code : tou_TS4044; }

// The position counts from code 9: code 11 gives 2, and a code that is not offered gives -1.
int SelectableModelIndex(int Code) { return Code >= tou_TS4044 && Code <= tou_TS5145 ? Code - tou_TS4044 : -1; }

// ---------------------------------------------------------------------------------------------------
bool IsOneChannelModel(int Code) { return Code >= 7 && Code <= 10; }
bool IsTwoChannelModel(int Code) { return OneOf(Code, {2, 4, 11, 12}); }
// Defined as what is left over, so 0 and unknown codes count as four-channel, in line with the
// fallback of MakeModelTables.
bool IsFourChannelModel(int Code) { return !IsOneChannelModel(Code) && !IsTwoChannelModel(Code); }
bool Is5GHzModel(int Code) { return OneOf(Code, {1, 2, 6, 7, 9, 11, 13, 16}); }
bool Is16GHzModel(int Code) { return OneOf(Code, {3, 4, 8, 10, 12, 14}); }
bool Is25GHzModel(int Code) { return OneOf(Code, {5, 15}); }
bool IsHighBandMultiChannelModel(int Code) { return !IsOneChannelModel(Code) && !Is5GHzModel(Code); }
int TrigDividerRatio(int Code) { return IsOneChannelModel(Code) ? 2 : 4; }

}  // namespace zs
