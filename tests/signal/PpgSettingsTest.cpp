// The pattern generator: the data grid by pattern length and type, the clock label kept from remote
// clients, and the standard rates it offers matching its drop-down.
#include <gtest/gtest.h>

#include "AcqSettingsFixture.h"
#include "signal/BitRateList.h"
#include "signal/PpgSettings.h"

namespace zs::test {
namespace {

class PpgTest : public AcqSettingsFixture {
protected:
    PpgTest() {
        headerOff();
        CreatePpgCommands(state);
        undo().ClearUndoRedoObject();
    }
    TPpgUnit& u() { return state.Signal.Ppg; }
};

TEST_F(PpgTest, PatternLengthDisablesTheBitsBeyondIt) {
    exec("PPG:PattType Data");
    exec("PPG:SetData1");
    exec("PPG:PattLength Len24");
    EXPECT_EQ(u().Data->DisableBtns(), 0xFF000000ull);
    exec("PPG:PattLength Len2");
    EXPECT_EQ(u().Data->DisableBtns(), 0xFFFFFFFCull);
    exec("PPG:PattLength Len32");
    EXPECT_EQ(u().Data->DisableBtns(), 0u);
    EXPECT_EQ(u().Data->GetValueForProgram(), 0xFFFFFFFFull);  // the bits kept their states
    exec("PPG:ClearData");
    EXPECT_EQ(u().Data->GetValueForProgram(), 0u);
}

TEST_F(PpgTest, PrbsDisablesTheDataAndEnablesTheSize) {
    exec("PPG:PattType PRBS");
    EXPECT_FALSE(u().PattSize->Disabled());
    for (TAppleHandler* h : {static_cast<TAppleHandler*>(u().Data), static_cast<TAppleHandler*>(u().PattLength),
                             static_cast<TAppleHandler*>(u().ClearData), static_cast<TAppleHandler*>(u().SetData1)})
        EXPECT_TRUE(h->Disabled()) << h->Command();
    exec("PPG:PattType Data");
    EXPECT_TRUE(u().PattSize->Disabled());
    EXPECT_FALSE(u().Data->Disabled());
}

TEST_F(PpgTest, ClockLabelIsForTheMenuOnly) {
    EXPECT_EQ(u().ClkFreq->GetValueForProgram(), "10 MHz");
    exec("PPG:ClkSource Extern");
    EXPECT_EQ(u().ClkFreq->GetValueForProgram(), "5 MHz");
    EXPECT_EQ(exec("NOGPIB:PPG:ClkFreq?"), "ERROR");
    exec("PPG:DtRateMd Custom");
    EXPECT_TRUE(u().StdBitRate->Invisible());
    EXPECT_FALSE(u().CustBitRate->Invisible());
    EXPECT_EQ(exec("PPG:StoreStp S3"), "");
    EXPECT_EQ(exec("PPG:RecallStp S5"), "");
}

TEST_F(PpgTest, EveryStandardRateCanBeChosenInTheDropDown) {
    TBitRateValues& list = state.Signal.BitRates;
    // Before the list is loaded: the one rate of the empty list.
    ASSERT_EQ(u().StdBitRate->Items().size(), 1u);
    EXPECT_EQ(PpgStdBitRateDropDownItems(state).size(), 1u);
    for (int64_t r : DefaultBitRates()) list.AddNewBitRateValue(r);
    ApplyBitRateChoicesToSettings(state);
    const std::vector<std::string> shown = PpgStdBitRateDropDownItems(state);
    ASSERT_EQ(u().StdBitRate->Items().size(), shown.size());
    EXPECT_LT(shown.size(), DefaultBitRates().size());  // the display stops at 6 Gb/s
    EXPECT_EQ(shown.front(), "44.736 Mb/s");
    EXPECT_EQ(u().StdBitRate->Items().front(), "44M736");
    EXPECT_EQ(shown.back(), "6 Gb/s");
    EXPECT_EQ(u().StdBitRate->Items().back(), "6G000");
    // A rate above the display's end is no choice, as the drop-down cannot show it.
    EXPECT_EQ(u().StdBitRate->FindItem("10G000"), -1);
    EXPECT_NE(state.Root().FindHandlerOfFullMnemonic("TB:BitRate"), nullptr);
    // A list whose first rate is above it still offers one rate in both.
    list.Clear();
    list.AddNewBitRateValue(10000000000);
    ApplyBitRateChoicesToSettings(state);
    EXPECT_EQ(u().StdBitRate->Items().size(), PpgStdBitRateDropDownItems(state).size());
}

}  // namespace
}  // namespace zs::test
