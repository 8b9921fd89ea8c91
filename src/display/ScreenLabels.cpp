/*
 * Registers the label settings of the sources as commands and draws the labels from them.
 * RegisterLabelCommands fills the handler pointers in the shared TScreenLabels, and the other
 * functions read and change the settings through those pointers. A changed text, view or position
 * leads to UpdateLabelSource, which adjusts the switches, raises RedrawDue and notifies the
 * window. DrawScreenLabels lowers that flag and rebuilds the label layers from the values the
 * handlers hold at that time, so several changes before a pass cost one redraw.
 */
#include "display/ScreenLabels.h"

#include <memory>
#include <stdexcept>

#include "core/CoreHooks.h"
#include "core/SaveRecall.h"
#include "display/DisplayServices.h"
#include "display/DisplaySettings.h"
#include "display/DisplayTier.h"
#include "display/ScopeCRT.h"
#include "framework/RootTreeSpider.h"
#include "signal/SignalSources.h"
#include "signal/SignalState.h"

namespace zs {

namespace {

constexpr const char* kAllSourceMnemonics = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Const,None";

TScreenLabels& L(TDisplayTier& st) { return st.Display.Labels; }
const TScreenLabels& L(const TDisplayTier& st) { return st.Display.Labels; }

// Runs before a source number indexes a handler array, because operator[] on those arrays checks
// no range itself.
void Check(int s) {
    if (s < 0 || s >= kLabelSources) throw std::out_of_range("Label source " + std::to_string(s) + " is outside 0..11");
}

// LabelText returns a reference, so the string it gives for a source without a handler must
// outlive the call; a static one does.
const std::string& Empty() {
    static const std::string e;
    return e;
}

// A label text set by a remote client or a setup line reaches the change procedure as a change from a
// control does, so the screen follows it.
class TLabelTextHandler : public TTextStringAppleHandler {
public:
    using TTextStringAppleHandler::TTextStringAppleHandler;
    // The old text is copied before the base class runs the command, as FVar may be overwritten by
    // it. A command that leaves FVar as it was makes no call from here.
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override {
        const std::string old = FVar;
        TTextStringAppleHandler::ExecCommand(Argument, Querry, Result, UndoSetup);
        if (FVar != old && FAfterChange) FAfterChange(this);
    }
};

}  // namespace

void RequestLabelRedraw(TDisplayTier& st) { L(st).RedrawDue = true; }

// The result can index the handler arrays without a further check: a missing handler and a value
// past the labelled sources, such as 16, both give 0.
int LabelSource(const TDisplayTier& st) {
    const TSourceApplHandler* h = L(st).Source;
    const int s = h ? h->GetValueForProgram() : 0;
    return s >= 0 && s < kLabelSources ? s : 0;
}

const std::string& LabelText(const TDisplayTier& st, int source) {
    Check(source);
    const TTextStringAppleHandler* h = L(st).Text[static_cast<size_t>(source)];
    return h ? h->GetValueForProgram() : Empty();
}

void SetLabelText(TDisplayTier& st, int source, const std::string& text) {
    Check(source);
    if (TTextStringAppleHandler* h = L(st).Text[static_cast<size_t>(source)]) h->ChangeValueFromProgram(text);
}

bool AddLabelEnabled(const TDisplayTier& st, int source) { return LabelText(st, source).empty(); }
bool DeleteLabelEnabled(const TDisplayTier& st, int source) { return !LabelText(st, source).empty(); }

// The text goes in before the view is switched on, because UpdateLabelSource keeps a View switch
// disabled while its source has no text.
void AddLabel(TDisplayTier& st, int source) {
    Check(source);
    SetLabelText(st, source, st.Signal.Signal(source).SignalFullName());
    if (TOnOffAppleHandler* v = L(st).View[static_cast<size_t>(source)]) v->ChangeValueFromProgram(true);
    RequestLabelRedraw(st);
}

void DeleteLabel(TDisplayTier& st, int source) {
    SetLabelText(st, source, "");
    RequestLabelRedraw(st);
}

// The label is added first so that the source has a text by the time the edit switch goes on; that
// switch is disabled for a source without one.
void EditLabelText(TDisplayTier& st) {
    const int s = LabelSource(st);
    if (LabelText(st, s).empty()) AddLabel(st, s);
    if (TOnOffAppleHandler* e = L(st).Edit) e->ChangeValueFromProgram(true);
}

void SetAllLabelsView(TDisplayTier& st, bool view) {
    for (TOnOffAppleHandler* v : L(st).View)
        if (v) v->ChangeValueFromProgram(view);
    RequestLabelRedraw(st);
}

void SetAllLabelsHorPos(TDisplayTier& st, int pos) {
    for (TRadioSwApplHandler* h : L(st).HorPos)
        if (h) h->ChangeValueFromProgram(pos);
    RequestLabelRedraw(st);
}

// The common refresh after a change of a label setting or of the label source, and after editing
// ends. It raises the redraw request before calling SourceChanged, so the request already stands
// when the window reacts.
void UpdateLabelSource(TDisplayTier& st) {
    TScreenLabels& l = L(st);
    // The View switches of every source follow their texts; the edit switch needs the source's text.
    for (int s = 0; s < kLabelSources; ++s)
        if (TOnOffAppleHandler* v = l.View[static_cast<size_t>(s)]) v->SetDisabled(LabelText(st, s).empty());
    const std::string& text = LabelText(st, LabelSource(st));
    if (l.ShownText) l.ShownText->ChangeValueFromProgram(text);
    if (l.Edit) l.Edit->SetDisabled(text.empty());
    RequestLabelRedraw(st);
    if (l.SourceChanged) l.SourceChanged();
}

void DrawScreenLabels(TDisplayTier& st) {
    TScreenLabels& l = L(st);
    // The flag and the counts are reset before the panel is looked at, so a pass without a panel
    // ends with both cleared and nothing drawn.
    l.RedrawDue = false;
    l.OnScreen.fill(0);
    TScopeCRT* p = st.Display.Panel.get();
    if (!p) return;
    p->BeginUpdate();
    // All layers go before any label is drawn, so a label that was switched off, emptied or moved
    // to another screen leaves nothing behind.
    for (int s = 0; s < kLabelSources; ++s) p->DestroyLabelLayer(s);
    for (int s = 0; s < kLabelSources; ++s) {
        const TOnOffAppleHandler* view = l.View[static_cast<size_t>(s)];
        const std::string& text = LabelText(st, s);
        if (!view || !view->GetValueForProgram() || text.empty() || !IsSourceShownOnScreen(st, s)) continue;
        const int screen = p->GetScreenDest(s);
        // Keeps screen - 1 inside the four entries of OnScreen.
        if (screen < 1 || screen > 4) continue;
        TLabelOfSignalLayer* layer = p->GetLabelLayer(s);
        if (!layer) continue;
        // Counted only after every skip above, so the numbers on a screen have no gaps. With Ch1
        // and Ch3 labelled on screen 1 and F1 on screen 2, they get 1, 2 and 1, and OnScreen ends
        // as 2, 1, 0, 0.
        const int n = ++l.OnScreen[static_cast<size_t>(screen - 1)];
        const TRadioSwApplHandler* pos = l.HorPos[static_cast<size_t>(s)];
        layer->DrawLabelText(text, n, pos ? pos->GetValueForProgram() : 0);
    }
    p->EndUpdate();
}

// A source outside 0..11 leaves the label source alone, and the window hook is called either way.
void ShowLabelsDialog(TDisplayTier& st, int source) {
    TScreenLabels& l = L(st);
    if (source >= 0 && source < kLabelSources && l.Source) l.Source->ChangeValueFromProgram(source);
    CallHook(st.Display.Hooks.ShowLabelsWindow);
}

void RegisterLabelCommands(TDisplayTier& st) {
    // The callbacks below keep this pointer, so the tier must outlive the handlers registered
    // here.
    TDisplayTier* ps = &st;
    TRootTreeSpider& root = st.Root();
    TScreenLabels& l = L(st);
    auto colours = [](int item, uint32_t& t, uint32_t& b) { GetTextAndBgColorOfSignals(item, t, b); };
    auto items = [] { return GetSourceItemsDelimitedStrings(); };
    // The mask works out to 0x1F000, bits 12 to 16, which are the positions of XY, DB, Hist, Const
    // and None in the mnemonics; the twelve sources that can carry a label stay selectable.
    l.Source = root.AddSourceListBoxHandler("Label:Source", {.InitVal = 0,
                                                             .DisabledItems = ~uint64_t{0xFFF} & 0x1FFFF,
                                                             .AfterChange =
                                                                 [ps](TAppleHandler*) {
                                                                     TScreenLabels& x = L(*ps);
                                                                     // Editing ends before the refresh for the new
                                                                     // source. Edit is registered after Source, hence the
                                                                     // null check.
                                                                     if (x.Edit) x.Edit->ChangeValueFromProgram(false);
                                                                     UpdateLabelSource(*ps);
                                                                 },
                                                             .GetTextAndBgColorOfItem = colours,
                                                             .GetSourceItemsDelimitedStrings = items,
                                                             .ItemMnemonics = kAllSourceMnemonics});
    l.ShownText = root.AddLabelApplHandler("SHADOW:Label:Text", "Label Text", "", 0);
    l.Edit = root.AddOnOffCommand("SHADOW:Label:Edit", false, nullptr, [ps](TAppleHandler*) {
        TScreenLabels& x = L(*ps);
        const bool on = x.Edit->GetValueForProgram();
        if (x.ShowEditBox) x.ShowEditBox(on);
        if (!on) UpdateLabelSource(*ps);
    });
    // Text, View and HorPos of every source share this callback, so a change to any of them
    // refreshes the switches and asks for a redraw.
    auto changed = [ps](TAppleHandler*) { UpdateLabelSource(*ps); };
    for (int s = 0; s < kLabelSources; ++s) {
        const std::string p = "Label:" + DisplaySourceMnemonic(s) + ":";
        l.Text[static_cast<size_t>(s)] =
            root.AddHandler(p + "Text", std::make_shared<TLabelTextHandler>(p + "Text", nullptr, changed));
        l.View[static_cast<size_t>(s)] = root.AddOnOffCommand(p + "View", false, nullptr, changed);
        l.HorPos[static_cast<size_t>(s)] =
            root.AddRadioSwCommand(p + "HorPos", {.AfterChange = changed, .ItemMnemonics = "Left,Center,Right"});
    }
    // Brings the View and edit switches into line with the texts present at registration, before
    // any change has run the callback.
    UpdateLabelSource(st);
}

void InstallScreenLabels(TDisplayTier& st) {
    TDisplayTier* ps = &st;
    st.Core.SaveRecall.Hooks.RequestLabelRefresh = [ps] { RequestLabelRedraw(*ps); };
}

}  // namespace zs
