// The annotations follow the result page on top of the page stack in the started program: the
// measurement page shows the measurement's labels, another page on top hides them, and closing the
// measurement page clears them.
#include <gtest/gtest.h>

#include <string>

#include "StartedProgram.h"
#include "core/RemoteServer.h"
#include "display/Annotations.h"
#include "display/DisplayPages.h"
#include "display/DisplayServices.h"
#include "display/DisplayState.h"
#include "display/ScopeCRT.h"
#include "display/SignalScreen.h"
#include "program/DisplayPagesWiring.h"
#include "program/MainWindowLogic.h"

namespace zs {
namespace {

// Lit pixels of every annotation layer on the screens.
int AnnotationPixels(TProgramState& st) {
    int lit = 0;
    for (int n = 1; n <= 4; ++n) {
        TSignalScreen* scr = st.Display.Panel ? st.Display.Panel->Screen(n) : nullptr;
        if (!scr) continue;
        for (int i = 0; i < scr->LayerCount(); ++i) {
            auto* l = dynamic_cast<TAnnotationLayer*>(scr->LayerRec(i).LayerObject);
            if (!l) continue;
            for (int x = 0; x <= l->XLast(); ++x)
                for (int y = 0; y <= l->YLast(); ++y) lit += l->Word(l->PixelIndex(x, y)) != 0;
        }
    }
    return lit;
}

TEST(TopPageAnnotationsTest, TheMeasurementLabelsFollowTheTopPageAndGoWithTheirPage) {
    WithStartedProgram([](TProgramState& st) {
        CreateScopeCRT(st).SetSizeAndPosition(0, 0, 801, 600);  // the screens the window would make
        Remote(st, "Header OFF");
        Remote(st, "Meas:Display Param");
        Remote(st, "Meas:Ch1:XParam Period ON");  // a new parameter is the annotated one
        Acquire(st, 3);
        TMyPageControl& pc = st.Display.Pages.PageControl;
        ASSERT_NE(GetResultPage(st, mrtMeas), nullptr);
        pc.SetActivePage(ResultPageCaption(st, mrtMeas));  // the scales page may have come on top since
        ASSERT_TRUE(st.Display.Pages.PagesStack.IsTheMeasAreaPageOnTheTop(mrtMeas));
        EXPECT_GT(AnnotationPixels(st), 0) << "the measurement page on top shows its annotation";
        ClearAnnotations(st);
        RefreshAnnotationsOfTopPage(st);
        EXPECT_GT(AnnotationPixels(st), 0) << "the measurement page on top shows its annotation";

        // Another page on top hides them; the measurement page back on top shows them again.
        OpenResultPage(st, mrtMarker, true);
        EXPECT_EQ(AnnotationPixels(st), 0);
        pc.SetActivePage(ResultPageCaption(st, mrtMeas));
        EXPECT_GT(AnnotationPixels(st), 0);

        // Closed from its tab, as the user closes it.
        pc.Layout();
        const TPixelRect tab = pc.BoundOfBtns()[static_cast<size_t>(pc.GetPageIndex(ResultPageCaption(st, mrtMeas)))];
        const auto menu = pc.RightClick(tab.Left + 2, 5);
        ASSERT_FALSE(menu.empty());
        ASSERT_EQ(menu.front().Name, "Close");
        pc.MenuItemChosen("Close");
        EXPECT_EQ(GetResultPage(st, mrtMeas), nullptr);
        EXPECT_EQ(AnnotationPixels(st), 0) << "closing the page clears its annotation";
    });
}

}  // namespace
}  // namespace zs
