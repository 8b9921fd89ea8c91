/*
 * Ties the measurement area's result pages to the page stack, the colours, the messages and the
 * scales tracking, and keeps the colour-grade legend in step with its source. A result page is
 * found by its caption text, so opening, finding and closing all build the same caption first. The
 * callbacks installed at start-up hold the address of the tier, which must therefore stay in place
 * as long as they can run.
 */
#include "display/DisplayPages.h"

#include "common/DialogService.h"
#include "display/DisplayServices.h"
#include "display/DisplayState.h"
#include "display/DisplayTier.h"
#include "display/ScopeCRT.h"
#include "framework/HandlerKinds.h"
#include "signal/SignalTier.h"

namespace zs {

namespace {

TDisplayPagesState& P(TDisplayTier& st) { return st.Display.Pages; }

}  // namespace

std::string ResultPageCaption(TDisplayTier& st, TOfMeasResultPage kind) {
    return st.Env().Text(ResultPageCaptionKey(kind));
}

void InitDisplayPages(TDisplayTier& st) {
    TDisplayPagesState& p = P(st);
    TDisplayTier* s = &st;
    p.PagesStack.CaptionText = [s](const std::string& key) { return s->Env().Text(key); };
    p.PageControl.ScalesCaption = ResultPageCaption(st, mrtScales);
    p.PageControl.PutPageToTop = [s](const std::string& caption) { P(*s).PagesStack.PutPageToTop(caption); };
    p.PageControl.PageDeleted = [s](const std::string& caption) { P(*s).PagesStack.DeletePage(caption); };
    p.PageControl.ColorOfColorBits =
        [s](uint64_t bits) {  // The lowest element of the mask: the select bit (63) names no colour of a line.
            // A mask of bit 63 and bit 0 gives 1 here and so the colour of bit 0; a mask of bit 63
            // alone gives 0 and the colour 0. The top byte of the colour word is cut off.
            const uint64_t own = bits & ~(uint64_t{1} << 63);
            return own ? s->Signal.Colors.ColorOfSourceBits(own) & 0xFFFFFFu : 0u;
        };
    p.PageControl.ShowMessage = [s](const std::string& text) {
        IDialogService* d = s->Env().Dialogs;
        (d ? *d : DefaultDialogService()).ShowMessage(text);
    };
    p.PageControl.Text = st.Display.Env.Text;
    // The scales tracking keeps its page here.
    TScalesPageHooks& sh = st.Display.ZoomDefinedScales.Hooks;
    sh.GetPage = [s](const std::string& caption) -> IScalesPage* { return P(*s).PageControl.GetPage(caption); };
    sh.OpenPage = [s](const std::string& caption) -> IScalesPage* { return P(*s).PageControl.OpenPage(caption); };
    sh.MakeActive = [s](IScalesPage* page) {
        TMyPageControl& pc = P(*s).PageControl;
        for (int i = 0; i < pc.PageCount(); ++i)
            if (pc.Page(i) == page) pc.SetPageIndex(i);
    };
}

TBottomPage* OpenResultPage(TDisplayTier& st, TOfMeasResultPage kind, bool makeActive) {
    TMyPageControl& pc = P(st).PageControl;
    const std::string caption = ResultPageCaption(st, kind);
    // This must be asked before OpenPage, which makes a missing page. A new page is activated even
    // if the control already reports it as the active one.
    const bool existed = pc.GetPage(caption) != nullptr;
    TBottomPage* page = pc.OpenPage(caption);
    if (makeActive && (!existed || pc.ActivePage() != page)) pc.SetActivePage(caption);
    return page;
}

TBottomPage* GetResultPage(TDisplayTier& st, TOfMeasResultPage kind) {
    return P(st).PageControl.GetPage(ResultPageCaption(st, kind));
}

void CloseResultPage(TDisplayTier& st, TOfMeasResultPage kind) {
    TMyPageControl& pc = P(st).PageControl;
    const int i = pc.GetPageIndex(ResultPageCaption(st, kind));
    if (i < 0) return;
    // The owner closes it: its on-destroy procedure is for the user's closing only.
    pc.Page(i)->ProcedureDuringDestroy = nullptr;
    pc.DeletePageNr(i);
}

void ClearAllBottomPages(TDisplayTier& st) {
    TMyPageControl& pc = P(st).PageControl;
    for (int i = 0; i < pc.PageCount(); ++i) pc.Page(i)->ClearAllLines();
}

void CheckGradientDisplay(TDisplayTier& st) {
    TDisplayPagesState& p = P(st);
    TGradientDisplay& g = p.Gradient;
    const TDisplaySettings& d = st.Display.Settings;
    const int src = ValueOr(d.GraySclSrc, 0);
    // A source that is not displayed counts as mode 0, so switching the source off closes the
    // legend just as leaving modes 3 to 6 does.
    const int mode = IsSourceDisplayOn(st, src) ? PersistenceOfSource(st, src) : 0;
    g.SetSource(src);
    if (mode >= 3 && mode <= 6) {
        // A page that is still open but has lost its lines, as after ClearAllBottomPages, is
        // filled again here.
        if (!g.Page() || g.Page()->AllLinesWasDestroyed()) {
            TBottomPage* page = OpenResultPage(st, mrtColorGrade, true);
            TDisplayTier* s = &st;
            // When the user closes the legend, sources 0 to 12 in a graded mode go back to
            // variable persistence. Otherwise the next acquisition would find the mode unchanged
            // and open the page again.
            page->ProcedureDuringDestroy = [s] {
                P(*s).Gradient.Forget();
                for (int sn = 0; sn <= 12; ++sn) {
                    TRadioSwApplHandler* h = s->Display.Settings.Persistence.at(static_cast<size_t>(sn));
                    const int m = h ? h->GetValueForProgram() : 0;
                    if (m >= 3 && m <= 6) h->ChangeValueFromProgram(static_cast<int>(pmVarPersist));
                }
            };
            page->AllHots("Columns=6");
            page->ColumnWidths("100,130,130,130,130,130");
            g.Attach(page);
            g.UpdateColorRow(st);
            page->ReBuildPage();
        }
    } else if (g.Page()) {
        TBottomPage* page = g.Page();
        // The local pointer keeps the page reachable after Forget. The on-destroy procedure goes
        // before the deletion, so that closing from here leaves the persistence modes alone.
        g.Forget();
        page->ProcedureDuringDestroy = nullptr;
        p.PageControl.DeletePage(page->Caption());
        return;
    }
    TTotalSignalLayer* layer = st.Display.Panel ? st.Display.Panel->GetLayerOfSignal(src) : nullptr;
    if (g.Page() && layer && layer->GradientInk()) {
        g.UpdateColorRow(st);
        g.Page()->SetStringColorBit(2, SignalColorBits(src, false, false));
        g.UpdateCountRow(st);
    }
}

}  // namespace zs
