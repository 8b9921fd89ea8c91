// The model table, row by row.
#include <gtest/gtest.h>

#include "core/ModelTable.h"
#include "program/ProgramState.h"
#include "support/FakeDialogs.h"

namespace zs::test {
namespace {

// The expected answers for one model. EveryRow works out the predicates, masks and trigger divider
// from channels and ghz, so a row holds only what cannot be derived.
struct TRow {
    int code;
    const char* name;
    // Must differ from row to row, because the test also maps it back to the code: 604700 is 6047
    // and 604701 is 6047A.
    int32_t flash;
    int channels;  // 1, 2 or 4
    int ghz;       // 5, 16 or 25
    const char* description;
    const char* spec;
};

// Compared character for character, so the spacing counts: three spaces between the parts here,
// two in k25Spec.
const char* const k5Spec = "5 GHz   12-bit ADC   500 MS/s RT   1 TS/s ET";
const char* const k16Spec = "16 GHz   12-bit ADC   500 MS/s RT   2.5 TS/s ET";
const char* const k16WSpec = "16 GHz   12-bit ADC   500 MS/s RT   5 TS/s ET";
const char* const k25Spec = "25/16 GHz  12-bit ADC  500 MS/s RT  5 TS/s ET";
const char* const k5S = "5 GHz Sampler extended oscilloscope.";
const char* const k16S = "16 GHz Sampler extended oscilloscope.";
const char* const k5W = "5 GHz Wide-bandwidth oscilloscope.";
const char* const k16W = "16 GHz Wide-bandwidth oscilloscope.";

// Codes 1 to 16 without a gap. UnknownCodes relies on 0 and 17 having no row, so adding a model 17
// means changing that test too.
const TRow kRows[] = {
    {1, "5804-05", 580405, 4, 5, k5S, k5Spec},
    {2, "5802L-05", 580205, 2, 5, k5S, k5Spec},
    {3, "5804-16", 580416, 4, 16, k16S, k16Spec},
    {4, "5802L-16", 580216, 2, 16, k16S, k16Spec},
    {5, "5824-25", 582425, 4, 25, "25/16 GHz Sampler extended oscilloscope.", k25Spec},
    {6, "5804-05A", 580406, 4, 5, k5S, k5Spec},
    {7, "5801-05", 580105, 1, 5, k5S, k5Spec},
    {8, "5801-16", 580116, 1, 16, k16S, k16Spec},
    {9, "4044", 404400, 1, 5, k5W, k5Spec},
    {10, "4144", 414400, 1, 16, k16W, k16WSpec},
    {11, "5045", 504500, 2, 5, k5W, k5Spec},
    {12, "5145", 514500, 2, 16, k16W, k16WSpec},
    {13, "6047", 604700, 4, 5, k5W, k5Spec},
    {14, "6147", 614700, 4, 16, k16W, k16WSpec},
    {15, "6247", 624700, 4, 25, "25 GHz Wide-bandwidth oscilloscope.", k25Spec},
    {16, "6047A", 604701, 4, 5, k5W, k5Spec},
};

TEST(ModelTable, EveryRow) {
    FakeDialogs d;
    for (const TRow& r : kRows) {
        // The expectations don't stop the loop, so the trace tells which model code a failure
        // belongs to.
        SCOPED_TRACE(r.code);
        EXPECT_EQ(GetModelNameStr(r.code, false, &d), std::string("TavikScope ") + r.name);
        EXPECT_EQ(ModelToModelFlashCode(r.code, &d), r.flash);
        EXPECT_EQ(ModelFlashCodeToModel(r.flash, &d), r.code);
        EXPECT_EQ(GetModelDescription(r.code), r.description);
        // The dummy value proves that the call overwrites the string; for an unknown code it would
        // stay as it was.
        std::string spec = "x";
        GetModelSpecLine(r.code, spec);
        EXPECT_EQ(spec, r.spec);
        EXPECT_EQ(IsOneChannelModel(r.code), r.channels == 1);
        EXPECT_EQ(IsTwoChannelModel(r.code), r.channels == 2);
        EXPECT_EQ(IsFourChannelModel(r.code), r.channels == 4);
        EXPECT_EQ(IsQuadChannelModel(r.code), r.channels == 4);
        EXPECT_EQ(Is5GHzModel(r.code), r.ghz == 5);
        EXPECT_EQ(Is16GHzModel(r.code), r.ghz == 16);
        EXPECT_EQ(Is25GHzModel(r.code), r.ghz == 25);
        EXPECT_EQ(Is5or16GHzModel(r.code), r.ghz != 25);
        EXPECT_EQ(IsHighBandMultiChannelModel(r.code), r.channels > 1 && r.ghz != 5);
        EXPECT_EQ(TrigDividerRatio(r.code), r.channels == 1 ? 2 : 4);
        EXPECT_TRUE(HasTrigDivider(r.code));
        const TModelTables t = MakeModelTables(r.code);
        EXPECT_EQ(t.ChannelCount(), r.channels);
        EXPECT_EQ(t.MaxChannelIndex(), r.channels - 1);
        // Channel 0 only. On a 25 GHz model the channels can differ: EdgeModels expects 16e9 for
        // channel 2 of model 5.
        const double full = r.ghz == 25 ? 25e9 : r.ghz * 1e9;
        EXPECT_EQ(t.ChannelBandwidthHz(bwFull, 0), full);
        // Only the four-channel models below 25 GHz have a Middle band and no external trigger slot.
        const bool quad = r.channels == 4 && r.ghz != 25;
        EXPECT_EQ(t.HasMiddleBandwidth(), quad);
        // Depends on the channel count alone: slot 3 is free for the external trigger only on one-
        // and two-channel models.
        EXPECT_EQ(t.ExtTrigChannelIndex, r.channels == 4 ? kNoExtTrigChannel : 3);
        // Bit n stands for channel index n. Two channels give 0b1011, that is channels 0 and 1
        // plus external slot 3; a 25 GHz model triggers on channels 2 and 3 only, 0b1100.
        EXPECT_EQ(t.TrigChannelsMask, quad ? 0b1111 : r.channels == 4 ? 0b1100 : r.channels == 2 ? 0b1011 : 0b1001);
        // Like the trigger mask but without the external slot, so 0b1011 becomes 0b11 and 0b1001
        // becomes 0b1.
        EXPECT_EQ(t.ChannelsWithBandMask(bwNarrow), quad              ? 0b1111
                                                    : r.channels == 4 ? 0b1100
                                                    : r.channels == 2 ? 0b11
                                                                      : 0b1);
    }
    // One fake collects the messages of the whole loop, so a single row falling through to an
    // "Add..." message fails here.
    EXPECT_TRUE(d.messages.empty());
}

TEST(ModelTable, UnknownCodes) {
    FakeDialogs d;
    EXPECT_EQ(ModelFlashCodeToModel(604701, &d), 16);
    // Flash codes 0 and 123 both give model 0, but 0 does so silently while 123 is reported.
    EXPECT_EQ(ModelFlashCodeToModel(0, &d), 0);
    EXPECT_TRUE(d.messages.empty());
    EXPECT_EQ(ModelFlashCodeToModel(123, &d), 0);
    EXPECT_EQ(d.messages, std::vector<std::string>{"Add please the new Device's ModelFlashCode 123 in function "
                                                   "ModelFlashCodeToModel"});
    // The whole message list is compared each time, so the earlier message has to go first.
    d.messages.clear();
    EXPECT_EQ(ModelToModelFlashCode(0, &d), 0);
    EXPECT_EQ(d.messages,
              std::vector<std::string>{"Add please the new Device's model in function ModelToModelFlashCode"});
    d.messages.clear();
    EXPECT_EQ(GetModelNameStr(17, false, &d), "TavikScopeUnknown Model");
    EXPECT_EQ(d.messages, std::vector<std::string>{"Add new Model in function GetModelNameStr"});
    EXPECT_EQ(GetModelNameStr(0, false, &d), "TavikScope Задайте сначала модель!");
    EXPECT_EQ(GetModelNameStr(11, true, &d), "TavikScope 5045  (504500)");
    EXPECT_EQ(GetModelDescription(0), "Unknown Model oscilloscope");
    EXPECT_EQ(GetModelDescription(17), "Unknown Model oscilloscope");
    // Code 17 leaves the caller's string untouched, while code 0 replaces it with question marks.
    std::string spec = "kept";
    GetModelSpecLine(17, spec);
    EXPECT_EQ(spec, "kept");
    GetModelSpecLine(0, spec);
    EXPECT_EQ(spec, "???");
}

TEST(ModelTable, EdgeModels) {
    const TModelTables m5 = MakeModelTables(5);
    EXPECT_EQ(m5.ChannelsWithBandMask(bwNarrow), 0b1100);
    EXPECT_FALSE(m5.IsTrigChannel(0));
    EXPECT_TRUE(m5.IsTrigChannel(2));
    // An index beyond the four-bit mask answers false; an unknown band, as at the end of this
    // test, throws instead.
    EXPECT_FALSE(m5.IsTrigChannel(8));
    EXPECT_EQ(m5.ChannelCount(), 4);
    EXPECT_EQ(m5.ChannelBandwidthHz(bwFull, 2), 16e9);
    const TModelTables m9 = MakeModelTables(9);
    EXPECT_EQ(m9.ChannelCount(), 1);
    EXPECT_EQ(m9.MaxChannelIndex(), 0);
    EXPECT_EQ(m9.ExtTrigChannelIndex, 3);
    // The limit lies between 3.3 and 3.4 GHz, well below this model's full bandwidth of 5 GHz.
    EXPECT_TRUE(m9.ExceedsBandwidthLimit(3.4e9));
    EXPECT_FALSE(m9.ExceedsBandwidthLimit(3.3e9));
    // No model yet: the four-channel 5 GHz tables.
    const TModelTables m0 = MakeModelTables(0);
    EXPECT_EQ(m0.ChannelCount(), 4);
    EXPECT_EQ(m0.ChannelBandwidthHz(bwFull, 3), 5e9);
    EXPECT_EQ(m0.ChannelBandwidthHz(bwMiddle, 0), 450e6);
    EXPECT_EQ(m0.ChannelBandwidthHz(bwNarrow, 0), 100e6);
    EXPECT_THROW(m0.ChannelBandwidthHz(3, 0), std::out_of_range);
}

TEST(ModelTable, SelectableModels) {
    // Runs one past the known codes at both ends. Code 10 stays 10 with index 1; codes 8 and 13
    // fall back to 9 with index -1.
    for (int c = 0; c <= 17; ++c) {
        EXPECT_EQ(SelectableModelOrFirst(c), c >= 9 && c <= 12 ? c : 9) << c;
        EXPECT_EQ(SelectableModelIndex(c), c >= 9 && c <= 12 ? c - 9 : -1) << c;
    }
}

TEST(ModelTable, TablesFollowTheModelCopy) {
    TProgramState st;
    st.Core.Identity.ModelCode = 11;
    // Has to follow the assignment of ModelCode, since the tables are built from the code held in
    // the state.
    SetModelTables(st);
    EXPECT_EQ(st.Core.Identity.ModelTables.ChannelCount(), 2);
    EXPECT_EQ(GetCurrentModelName(st), "TavikScope 5045");
}

}  // namespace
}  // namespace zs::test
