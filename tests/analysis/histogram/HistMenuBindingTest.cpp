// What the histogram side menu binds its count, window and scale editors to.
#include <gtest/gtest.h>

#include "HistFixture.h"
#include "analysis/histogram/HistMenuBinding.h"

namespace zs {
namespace {

// Sets the histogram up through remote commands, then compares the setting names and the label
// that HistMenuBinding works out from the program state with a table of expected ones. The fixture
// supplies that state with the histogram commands created and the English texts loaded.
class HistMenuBindingTest : public test::HistFixture {};

TEST_F(HistMenuBindingTest, TheEditorsFollowRunUntilTheAxisAndTheScaleType) {
    struct Case {
        const char* RunUntil;
        const char* Axis;
        const char* ScaleType;
        const char* Count;
        const char* Label;
        const char* Window;
        const char* Scale;
        const char* Offset;
    };
    // The Off row has to come first: its other two commands are refused, so it sees the starting
    // StopSingle and Linear. After a Samples row the count would still be bound to NSample. Off
    // binds to the Vert names, and Logarith puts DB into the scale and offset names.
    const Case cases[] = {
        {"StopSingle", "Off", "Linear", "NWfm", "# of Waveforms", "WVert:", "VertScale", "VertOffset"},
        {"Wfms", "Vert", "Logarith", "NWfm", "# of Waveforms", "WVert:", "VertDBScale", "VertDBOffset"},
        {"Samples", "Horiz", "Linear", "NSample", "# of Samples", "WHor:", "HorScale", "HorOffset"},
        {"Samples", "Horiz", "Logarith", "NSample", "# of Samples", "WHor:", "HorDBScale", "HorDBOffset"},
    };
    for (const Case& c : cases) {
        // The axis first: with it off the other settings refuse changes.
        exec(std::string("Hist:Axis ") + c.Axis);
        exec(std::string("Hist:RunUntil ") + c.RunUntil);
        exec(std::string("Hist:ScaleType ") + c.ScaleType);
        const THistMenuBinding b = HistMenuBinding(state);
        const std::string what = std::string(c.RunUntil) + " " + c.Axis + " " + c.ScaleType;
        EXPECT_EQ(b.CountMnemonic, c.Count) << what;
        EXPECT_EQ(b.CountLabel, c.Label) << what;
        EXPECT_EQ(b.WindowPrefix, c.Window) << what;
        EXPECT_EQ(b.ScaleMnemonic, c.Scale) << what;
        EXPECT_EQ(b.OffsetMnemonic, c.Offset) << what;
        // Every mnemonic names a setting.
        for (const std::string& m :
             {b.CountMnemonic, b.WindowPrefix + "Left", b.WindowPrefix + "Bottom", b.ScaleMnemonic, b.OffsetMnemonic})
            EXPECT_NE(state.Root().FindHandlerOfFullMnemonic("Hist:" + m), nullptr) << m;
    }
}

}  // namespace
}  // namespace zs
