// The histogram window's box on the source's screen in the started program: drawn on the window's edges,
// and a drag of an edge writes the edge settings, which move the box.
#include <gtest/gtest.h>

#include <string>

#include "StartedProgram.h"
#include "analysis/histogram/HistState.h"
#include "core/RemoteServer.h"
#include "display/DisplayPages.h"
#include "display/DisplayServices.h"
#include "display/DisplayState.h"
#include "display/MarkerLayers.h"
#include "display/ScopeCRT.h"
#include "framework/EditApplHandler.h"
#include "program/MainWindowLogic.h"

namespace zs {
namespace {

THistWindowLayer* Box(TProgramState& st) {
    return st.Display.Panel ? dynamic_cast<THistWindowLayer*>(st.Display.Panel->MarkerLayer(1)) : nullptr;
}

// The vertical histogram of Ch1 with its page on top, on the screens the window would make; its box.
THistWindowLayer* ShowHistogram(TProgramState& st, const std::string& limits) {
    CreateScopeCRT(st).SetSizeAndPosition(0, 0, 801, 600);
    Remote(st, "Header OFF");
    Remote(st, "Hist:Axis Vert");
    Remote(st, "Hist:Limits " + limits);
    Acquire(st, 1);
    if (!GetResultPage(st, mrtHist)) return nullptr;
    st.Display.Pages.PageControl.SetActivePage(ResultPageCaption(st, mrtHist));  // its markers in view
    Acquire(st, 1);
    return Box(st);
}

// The vertical window's edge in columns (0..4000) or rows (1..1023).
int Edge(TProgramState& st, const std::string& name) {
    const THistEdgeHandlers& e = st.Analysis.Histogram.H.Edges[0];
    TIntEditApplHandler* h = name == "Left" ? e.Left : name == "Right" ? e.Right : name == "Top" ? e.Top : e.Bottom;
    return static_cast<int>(h->GetValueForProgram());
}

TEST(HistWindowDragTest, DraggingAnEdgeWritesTheWindowAndMovesTheBox) {
    WithStartedProgram([](TProgramState& st) {
        THistWindowLayer* box = ShowHistogram(st, "Independ");
        ASSERT_NE(box, nullptr) << "no histogram box in the first marker slot";
        EXPECT_EQ(box->Xb(), box->X4000_To_ScrAbscissa(Edge(st, "Left")));
        EXPECT_EQ(box->Xe(), box->X4000_To_ScrAbscissa(Edge(st, "Right")));
        EXPECT_EQ(box->Yv(), box->Y_To_ScrOrdinata(Edge(st, "Top")));
        const int top = Edge(st, "Top"), bottom = Edge(st, "Bottom"), left = Edge(st, "Left");

        // Press on the right edge half way down, drag 30 pixels to the left: only the right edge moves.
        const int y = (box->Yv() + box->Yn()) / 2;
        const int x = box->Xe() - 30;
        box->SetMouseDownPos(box->Xe() + 2, y);
        ASSERT_TRUE(box->DragsRight());
        box->MouseMovedNonSignalLayer(x + 2, y);
        EXPECT_EQ(Edge(st, "Right"), box->ScrAbscissa_To_X4000(x));
        EXPECT_EQ(Edge(st, "Left"), left);
        EXPECT_EQ(Edge(st, "Top"), top);
        EXPECT_EQ(Edge(st, "Bottom"), bottom);
        ASSERT_EQ(Box(st), box);
        EXPECT_EQ(box->Xe(), x) << "the edge setting's change repaints the box";
        EXPECT_EQ(box->Word(box->PixelIndex(x, y)), 1u);
    });
}

TEST(HistWindowDragTest, DraggingTheLeftEdgeWithPairedLimitsMovesTheWholeBox) {
    WithStartedProgram([](TProgramState& st) {
        THistWindowLayer* box = ShowHistogram(st, "Paried");
        ASSERT_NE(box, nullptr);
        const int width = Edge(st, "Right") - Edge(st, "Left");
        const int y = (box->Yv() + box->Yn()) / 2;
        box->SetMouseDownPos(box->Xb(), y);
        ASSERT_TRUE(box->DragsLeft());
        box->MouseMovedNonSignalLayer(box->Xb() + 40, y);
        EXPECT_EQ(Edge(st, "Right") - Edge(st, "Left"), width) << "a drag is the user's: the width is kept";
        EXPECT_EQ(box->Xb(), box->X4000_To_ScrAbscissa(Edge(st, "Left")));
        EXPECT_EQ(box->Xe(), box->X4000_To_ScrAbscissa(Edge(st, "Right"))) << "the box moved as a whole";
        EXPECT_FALSE(st.Analysis.Histogram.DraggingEdges);
    });
}

}  // namespace
}  // namespace zs
