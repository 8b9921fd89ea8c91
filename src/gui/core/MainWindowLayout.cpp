// The main window's strips and their layout, the permanent-control strip, the tab order, the copy to
// the clipboard, and the hooks through which the modules reach the window's menus and strips.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <set>

#include "common/DialogService.h"
#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "display/DisplayServices.h"
#include "display/TopTexts.h"
#include "framework/HandlerKinds.h"
#include "gui/core/MainWindow.h"
#include "gui/core/QtText.h"
#include "gui/core/TabOrder.h"
#include "gui/display/LabelsDialog.h"
#include "gui/display/LogoWidget.h"
#include "gui/display/ResultPageWidgets.h"
#include "gui/display/ScreenCopy.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/KingSizeEditWindow.h"
#include "gui/framework/ScrollPanelWidgets.h"
#include "gui/framework/Thema.h"
#include "gui/program/SideMenuFrame.h"
#include "instrument/AcquisitionBreak.h"
#include "program/MainWindowMenus.h"
#include "program/ProgramState.h"
#include "program/SideMenuFrame.h"
#include "signal/AcqSettingsHooks.h"

namespace zs::gui {

namespace {

// A strip with the one-pixel bevels the layout gives it.
class TStripWidget : public QWidget {
public:
    // A strip paints its ground and bevels itself, so the setters need only store a value and ask
    // for a repaint.
    TStripWidget(const QString& name, const QColor& colour, QWidget* parent) : QWidget(parent), FColour(colour) {
        setObjectName(name);
    }
    void SetColour(const QColor& c) {
        // The colour hook may repeat the present colour; that costs no repaint.
        if (c == FColour) return;
        FColour = c;
        update();
    }
    void SetBevels(const TStripBevels& b) {
        FBevels = b;
        update();
    }
    const TStripBevels& Bevels() const { return FBevels; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), FColour);
        p.setPen(QColor(128, 128, 128));
        // The last pixel is at width() - 1: a strip 100 wide has its right line at x = 99. The
        // lines lie on the strip's own outer pixels, so whatever fills the strip has to leave them
        // free, as ArrangeStrips does for the panels.
        const int r = width() - 1, b = height() - 1;
        if (FBevels.Left) p.drawLine(0, 0, 0, b);
        if (FBevels.Top) p.drawLine(0, 0, r, 0);
        if (FBevels.Right) p.drawLine(r, 0, r, b);
        if (FBevels.Bottom) p.drawLine(0, b, r, b);
    }

private:
    QColor FColour;
    TStripBevels FBevels;
};

// A part that the layout marks visible but gives no height is hidden too.
void Place(QWidget* w, const TLayoutRect& r) {
    w->setGeometry(r.Left, r.Top, r.Width, r.Height);
    w->setVisible(r.Visible && r.Height > 0);
}

// "Ch1,Ch2" gives two items. Spaces are kept, a comma at the end adds an empty item, and an empty
// string gives one empty item rather than none.
std::vector<std::string> SplitItems(const std::string& items) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : items) {
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// The strips belong to no group: their controls name their settings in full.
std::string Absolute(const std::string& mnemonic) {
    // "Ch1:Scale" becomes ":Ch1:Scale", and a name that already starts with a colon is left as it
    // is. An empty name becomes ":".
    return !mnemonic.empty() && mnemonic[0] == ':' ? mnemonic : ":" + mnemonic;
}

// A code that is neither a four nor a two channel model counts as one channel.
int ChannelCountOfModel(int code) { return IsFourChannelModel(code) ? 4 : IsTwoChannelModel(code) ? 2 : 1; }

// Widgets below `container` that Tab reaches, in their present focus order (the window's focus chain from
// the window on): the order each part gave its own controls by position stays.
std::vector<QWidget*> TabStops(QWidget* container) {
    std::vector<QWidget*> out;
    if (!container) return out;
    QWidget* window = container->window();
    // The focus chain is a ring, so the walk ends when it comes back to the window. Hidden widgets
    // are taken as well, which keeps their place for when they are shown; widgets that are windows
    // of their own are left out.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isWindow() && container->isAncestorOf(w)) out.push_back(w);
    return out;
}

// Return is the key of the main block, Enter that of the number pad.
bool IsEnterKey(const QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

// A strip's scroll panel fills with a colour of its own, whatever the window around it has.
void SetPanelColour(QWidget* panel, const QColor& c) {
    // Changes one role in a copy of the panel's palette, so the other colours stay what they were.
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, c);
    panel->setPalette(pal);
}

}  // namespace

// Makes the parts and their controls but not their final places: most geometry set here is
// provisional until FormResize has computed a layout. The strips are entered in FParts first,
// since the code below and BuildPermanentStrip look them up there.
void TMainWindow::BuildStrips(QWidget* client) {
    TSettingsEnv& env = FState.Env();
    auto strip = [&](const char* name, QColor colour) {
        auto* w = new TStripWidget(name, colour, client);
        FParts[name] = w;
        return w;
    };
    QWidget* system = strip("SystemStrip", QColor(206, 206, 206));
    // The top-text strip and the result-page area share one ground colour, cut to its 24 colour
    // bits. SetMainWindowAreasColor later changes the two together.
    strip("TopTextStrip", ColorOfBGR(FState.Signal.Colors.ScreenElementValue(63) & 0xFFFFFF));
    strip("ResultPageArea", ColorOfBGR(FState.Signal.Colors.ScreenElementValue(63) & 0xFFFFFF))->hide();
    QWidget* permanent = strip("PermanentStrip", QColor(224, 224, 224));
    QWidget* toolbar = strip("Toolbar", QColor(206, 206, 206));
    strip("ScrollStrip", QColor(160, 160, 160));

    // The system strip: the main commands, each a button bound to its command. The strips' controls lie on
    // sideways scroll panels, so that a window narrower than they need still reaches them all.
    auto* systemPanel = new THorizontalScrollPanelWidget(system);
    systemPanel->setObjectName("SystemPanel");
    SetPanelColour(systemPanel, QColor(206, 206, 206));
    FSystemPanel = systemPanel;
    struct TButton {
        const char* Mnemonic;
        const char* Caption;
        int Width;
    };
    for (const TButton& b :
         {TButton{"*ClrDispl", "Clear", 60}, TButton{"*Autoscale", "Autoscale", 80},
          TButton{"*DefSetup", "Default Setup", 104}, TButton{"*Undo", "Undo", 56}, TButton{"*Redo", "Redo", 56},
          TButton{"*Copy", "Copy", 60}, TButton{"SHADOW:Help", "Help", 60}}) {
        auto* w = new TAppleMainCommandBtnWidget(env, systemPanel);
        // "*ClrDispl" gives the object name "btnClrDispl" and "SHADOW:Help" gives "btnHelp". The
        // key in FSystemButtons stays the full mnemonic.
        w->setObjectName(QString("btn") + QString(b.Mnemonic).remove('*').remove("SHADOW:"));
        w->Control().SetCaption(b.Caption);
        w->Control().SetMnemonics(Absolute(b.Mnemonic));
        FSystemButtons[b.Mnemonic] = w;
        // The order of entry is the order from left to right, and the width is the one the button
        // has while the strip is wide enough.
        FSystemRow.emplace_back(w, b.Width);
    }
    auto* run = new TApplCheckBtnsGridWidget(env, systemPanel);
    run->setObjectName("RunStopButtons");
    run->SetItems({"Run", "Stop", "Single"});
    run->Control().SetColumns(3);
    run->Control().SetMnemonics(Absolute("SHADOW:RunStop"));
    FSystemButtons["SHADOW:RunStop"] = run;
    // The run buttons have to stay the last entry: ArrangeSystemStrip puts the wider gap before
    // the last one.
    FSystemRow.emplace_back(run, 180);

    // The toolbar: one check button per side menu; the right mouse button opens on the right side.
    auto* bar = new THorizontalScrollPanelWidget(toolbar);
    bar->setObjectName("ToolbarPanel");
    SetPanelColour(bar, QColor(238, 238, 238));
    bar->setGeometry(1, 1, 1000, 42);
    FToolbarPanel = bar;
    auto* buttons = new TApplCheckBtnsGridWidget(env, bar);
    buttons->setObjectName("ToolbarButtons");
    // The position in this list is the bit number in UpdateMainToolbarItems: Trigger is 2, AWG to
    // Optics are 11 to 14. Inserting or moving an item means changing the bits there.
    buttons->SetItems({"Channel", "Acquire", "Trigger", "Display", "Save", "Marker", "Measure", "Math", "Histogram",
                       "Eye", "Mask", "AWG", "PPG", "TDR/TDT", "Optics", "Utility"});
    buttons->Control().SetColumns(16);
    buttons->Control().SetMnemonics(Absolute("SHADOW:Toolbar"));
    buttons->setGeometry(2, 2, 16 * 62, 38);

    // The display's controls: the top-text zones and the measurement area with its result pages.
    FTopTexts = new TTopTextStripWidget(FState, FParts["TopTextStrip"]);
    // Called after the top texts exist, because its last step also shows or hides their channel
    // zones.
    BuildPermanentStrip();
    (void)permanent;
    // The callback runs when the page control changes its height. While a layout is being made
    // FormResize returns at once, which is why FormResize checks the height again itself.
    new TPageControlWidget(FState, FParts["ResultPageArea"], [this] { FormResize(); });
}

// Builds the controls of four channels on every model; CorrectMordaByNumberOfChannels then hides
// the columns the model lacks, so a change of model needs no rebuilding.
void TMainWindow::BuildPermanentStrip() {
    auto* strip = new THorizontalScrollPanelWidget(FParts["PermanentStrip"]);
    strip->setObjectName("PermanentPanel");
    SetPanelColour(strip, QColor(238, 238, 238));
    strip->setGeometry(0, 0, FParts["PermanentStrip"]->width(), TMainLayout::kPermanentHeight);
    FPermanentPanel = strip;
    TSettingsEnv& env = FState.Env();
    TEditorShared* shared = &FState.Framework.Editors;
    for (int ch = 0; ch < 4; ++ch) {
        const QString n = QString::number(ch + 1);
        auto* col = new QWidget(strip);
        col->setObjectName("ChannelControls" + n);
        // The columns start at x = 4, 132, 260 and 388. Inside one the button takes 34 pixels and
        // the editors go from 36 to the column's edge at 128.
        col->setGeometry(4 + ch * 128, 0, 128, 95);
        auto* on = new TApplSourceOnOffBtnWidget(env, col);
        on->setObjectName("btnCh" + n);
        on->Control().SetCaption("Ch" + n.toStdString());
        on->Control().SetMnemonics(Absolute("Ch" + n.toStdString() + ":Display"));
        // The editors take what the longest scale needs ("149.97 mV/div"); the button keeps its caption.
        on->setGeometry(0, 2, 34, 91);
        auto* scale = new TApplEditorWidget(col, env, shared);
        scale->setObjectName("edCh" + n + "Scale");
        scale->Kind().SetMnemonics(Absolute("Ch" + n.toStdString() + ":Scale"));
        scale->setGeometry(36, 2, 92, 45);
        auto* knob = new TApplEditorWidget(col, env, shared);
        knob->setObjectName("edCh" + n + "Knob");
        knob->Kind().SetMnemonics(Absolute("Ch" + n.toStdString() + ":Position"));
        knob->setGeometry(36, 48, 92, 45);
        FChannelStrip[static_cast<size_t>(ch)] = col;
    }
    auto* sel = new TApplRadioBtnsGridWidget(env, strip);
    sel->setObjectName("PosDelaySelector");
    sel->SetItems({"TrPos", "Delay"});
    sel->Control().SetColumns(1);
    sel->Control().SetMnemonics(Absolute("NOGPIB:TbTrPosDel"));
    sel->setGeometry(524, 2, 70, 91);
    FPosDelaySelector = sel;
    // The time base editors and the trigger controls get no place here: it depends on the panel's
    // width and the channel count, and the call at the end of this method sets it.
    auto* tbScale = new TApplEditorWidget(strip, env, shared);
    tbScale->setObjectName("edTimePerDiv");
    tbScale->Kind().SetMnemonics(":Instr:TimeBase:ScaleT");
    FTbScaleEditor = tbScale;
    auto* tbPos = new TApplEditorWidget(strip, env, shared);
    tbPos->setObjectName("edPositionDelay");
    // A starting binding only, like those of the scales, the positions and the trigger level.
    // FollowSettingsInStrip puts other mnemonics in when the settings call for them.
    tbPos->Kind().SetMnemonics(Absolute("TB:TrigPos"));
    FTbPositionEditor = tbPos;
    auto* trig = new TApplRadioBtnsGridWidget(env, strip);
    trig->setObjectName("TriggerSourceButtons");
    trig->SetItems({"Ch1", "Ch2", "Ch3", "Ch4"});
    trig->Control().SetColumns(4);
    trig->Control().SetMnemonics(Absolute("Trig:Analog:Source"));
    auto* level = new TApplEditorWidget(strip, env, shared);
    level->setObjectName("edTriggerLevel");
    level->Kind().SetMnemonics(Absolute("Trig:Analog:Ch1:Level"));
    CorrectMordaByNumberOfChannels(ChannelCountOfModel(FState.Core.Identity.ModelCode));
}

namespace {
// Controls are placed on a scroll panel from its start: a panel scrolled sideways goes back first, and
// measures its contents again after.
template <class Place>
void PlaceOnScrollPanel(TScrollBarPanelWidget* panel, Place place) {
    TScrollBarPanel& s = panel->Scroll();
    // Scrolls back by the present offset: at 120 the contents move by -120, so the coordinates
    // used in place() count from the panel's start.
    if (s.ScrollOffset() != 0) s.ScrollContents(-s.ScrollOffset(), false);
    place();
    panel->UpdateScrollBar(true);
}

constexpr int kChannelColumnWidth = 128;
// What a button needs beside its caption's width: the face's frame and a pixel of air on each side.
constexpr int kCaptionMargin = 8;
}  // namespace

// Shows the columns and top-text zones of the channels the model has and places what stands right
// of them. The loop starts at 1 because channel 1 exists on every model: a count of 2 shows Ch2
// and hides Ch3 and Ch4, a count of 1 hides all three. It also runs at each layout, as the places
// depend on the panel's width.
void TMainWindow::CorrectMordaByNumberOfChannels(int count) {
    for (int ch = 1; ch < 4; ++ch) {
        const bool has = ch == 1 ? count == 2 || count == 4 : count == 4;
        if (QWidget* col = FChannelStrip[static_cast<size_t>(ch)]) col->setVisible(has);
        if (FTopTexts) FTopTexts->SetZoneShown(ttzCh1 + ch, has);
    }
    PlaceOnScrollPanel(FPermanentPanel, [&] {
        // Right of the selector: the time base editors and, 6 pixels on, the trigger controls.
        const int rightPart = FPosDelaySelector->width() - 1 + 136 + 160;
        const int left =
            PermanentSelectorLeft(count, FPermanentPanel->width(), 8 + count * kChannelColumnWidth, rightPart);
        FPosDelaySelector->move(left, 2);
        const int edX = left + FPosDelaySelector->width() - 1;
        FTbScaleEditor->setGeometry(edX, 2, 130, 45);
        FTbPositionEditor->setGeometry(edX, 48, 130, 45);
        // These two controls have no field of their own and are found by the names
        // BuildPermanentStrip gave them.
        if (QWidget* trig = FPermanentPanel->findChild<QWidget*>("TriggerSourceButtons"))
            trig->setGeometry(edX + 136, 2, 160, 24);
        if (QWidget* level = FPermanentPanel->findChild<QWidget*>("edTriggerLevel"))
            level->setGeometry(edX + 136, 48, 160, 45);
    });
    // The menus are built after the strips, so the first call finds no entry; the layout at the
    // end of the window's constructor then hides it.
    if (QAction* a = FActions.value("actTcpIpProperties")) a->setVisible(false);
}

void TMainWindow::ArrangeSystemStrip() {
    PlaceOnScrollPanel(FSystemPanel, [&] {
        // The buttons as laid out while they fit; below that each keeps at least its caption's width.
        std::vector<int> nominal, least;
        for (const auto& [w, width] : FSystemRow) {
            nominal.push_back(width);
            // The bold face is set on a copy for measuring, so the button's own font is not
            // changed.
            QFont f = w->font();
            f.setBold(true);
            const QFontMetrics fm(f, w);
            int text = 0;
            if (auto* grid = dynamic_cast<TApplButtonsGridWidget*>(w)) {
                // The cells of a grid are equally wide, so the widest caption counts for each of
                // them: with 40 pixels as the widest, Run, Stop and Single need 3 * (40 + 8) = 144
                // of their 180.
                for (int i = 0; i < grid->Grid().GetButtonsCount(); ++i)
                    text = std::max(text, fm.horizontalAdvance(Q(grid->Grid().FaceOf(i, isUp).Caption.Caption)));
                least.push_back(std::min(width, grid->Grid().GetButtonsCount() * (text + kCaptionMargin)));
            } else if (auto* b = dynamic_cast<TCustomApplButtonWidget*>(w)) {
                // A caption that needs more than the nominal width does not raise the least width
                // above it, so least stays at or below nominal for every entry.
                least.push_back(std::min(width, fm.horizontalAdvance(Q(b->Button().Face().Caption)) + kCaptionMargin));
            } else {
                // A control of another kind has no caption known here and is not shrunk.
                least.push_back(width);
            }
        }
        // 4 pixels before each button, 8 before the run buttons, 4 after them.
        const int gaps = 4 * static_cast<int>(FSystemRow.size()) + 4 + 4;
        // With the eight entries the gaps take 4 * 8 + 4 + 4 = 40 pixels and the nominal widths
        // add up to 656, so the row needs a panel of 696 pixels to stay as laid out.
        const std::vector<int> widths = FitButtonRow(nominal, least, FSystemPanel->width() - gaps);
        int x = 4;
        for (size_t i = 0; i < FSystemRow.size(); ++i) {
            // The run buttons, the last entry, stand 8 pixels from their neighbour instead of 4.
            if (i + 1 == FSystemRow.size()) x += 4;
            FSystemRow[i].first->setGeometry(x, 2, widths[i], 24);
            x += widths[i] + 4;
        }
    });
}

void TMainWindow::ArrangeToolbar() {
    // The lookup is by name for a plain QWidget, and the cast checks the class; with no such grid
    // there is nothing to arrange.
    auto* buttons = dynamic_cast<TApplCheckBtnsGridWidget*>(FToolbarPanel->findChild<QWidget*>("ToolbarButtons"));
    if (!buttons) return;
    PlaceOnScrollPanel(FToolbarPanel, [&] {
        TApplCheckBtnsGrid& g = buttons->Control();
        QFont f = buttons->font();
        f.setBold(true);
        const QFontMetrics fm(f, buttons);
        int text = 0;
        for (int i = 0; i < g.GetButtonsCount(); ++i)
            text = std::max(text, fm.horizontalAdvance(Q(g.FaceOf(i, isUp).Caption.Caption)));
        // The 4 pixels off the width are the margin of 2 on each side. A cell is 62 wide by
        // preference and may shrink to the widest caption plus its margin; sixteen cells of 62
        // take 992, so they need a panel of 996.
        const TToolbarShape shape =
            ToolbarShape(g.GetButtonsCount(), FToolbarPanel->width() - 4, 62, text + kCaptionMargin);
        g.SetByString(shape.Rows > 1);
        g.SetColumns(shape.Columns);
        // The height stays at 38 whatever the number of rows: more rows make lower buttons, not a
        // higher strip.
        buttons->setGeometry(2, 2, shape.Width(), 38);
    });
}

// Works from FLayout and from the strips' present sizes, so FormResize has to place the strips
// before it calls this.
void TMainWindow::ArrangeStrips() {
    auto fill = [](QWidget* panel, QWidget* strip, const TStripBevels& b) {
        // Inside the strip's bevel lines.
        const int l = b.Left ? 1 : 0, t = b.Top ? 1 : 0;
        // A strip of 800 by 28 with left, top and bottom bevels gives a panel at (1, 1) of 799 by
        // 26. The lower bound of 0 covers a strip with no room left, for example a hidden one.
        panel->setGeometry(l, t, std::max(0, strip->width() - l - (b.Right ? 1 : 0)),
                           std::max(0, strip->height() - t - (b.Bottom ? 1 : 0)));
    };
    fill(FSystemPanel, FParts["SystemStrip"], FLayout.SystemStripBevels);
    ArrangeSystemStrip();
    FToolbarPanel->setGeometry(1, 1, std::max(0, FLayout.Toolbar.Width - 2), FLayout.Toolbar.Height - 2);
    ArrangeToolbar();
    fill(FPermanentPanel, FParts["PermanentStrip"], FLayout.PermanentBevels);
    // Comes after the fill of the permanent panel, whose new width decides where the selector
    // goes.
    CorrectMordaByNumberOfChannels(ChannelCountOfModel(FState.Core.Identity.ModelCode));
}

// Null for a name that is not in the map; a lookup with value() adds no entry, unlike operator[].
QWidget* TMainWindow::Part(const QString& name) const { return FParts.value(name); }

// Built from the last layout, so it means something only after a FormResize. With the top texts at
// 30, the screen ending at 600 and the result pages at 750, the height is 720 with the pages shown
// and 570 without.
QRect TMainWindow::CrtRegion() const {
    const TLayoutRect& s = FLayout.Screen;
    const int bottom =
        FLayout.ResultPages.Visible && FLayout.ResultPages.Height > 0 ? FLayout.ResultPages.Bottom() : s.Bottom();
    return QRect(s.Left, FLayout.TopText.Top, s.Width, bottom - FLayout.TopText.Top);
}

void TMainWindow::FormResize() {
    // Steps below can ask for a layout themselves, the page control's callback among them; such a
    // nested call returns here. FInResize is cleared only on the last line, so a return added in
    // between has to clear it, or the window would not be laid out again.
    if (FInResize || !FClient) return;
    FInResize = true;
    bool l = false, r = false;
    GetSideMenuSides(FState, l, r);
    TMainLayoutInput in;
    in.ClientWidth = FClient->width();
    in.ClientHeight = FClient->height();
    in.LeftUsed = l;
    in.RightUsed = r;
    in.Toolbar = OnOffSetting(FState, "Displ:Toolbar");
    in.Permanent = OnOffSetting(FState, "Displ:Permanent");
    in.ResultPageHeight = ResultPageAreaHeight(FState);
    FLayout = ComputeMainLayout(in);
    // The page control fits its height to the room this layout leaves it, and the height change it
    // reports cannot lay the window out while this runs: lay it out again with the new height now.
    FState.Display.Pages.PageControl.SetAbsoluteMaxHeight(FLayout.ResultPageMaxHeight);
    // One repeat, not a loop: the layout is settled with the height the pages chose under that
    // limit.
    if (const int h = ResultPageAreaHeight(FState); h != in.ResultPageHeight) {
        in.ResultPageHeight = h;
        FLayout = ComputeMainLayout(in);
    }
    // The cast holds because BuildStrips makes every entry of FParts as a TStripWidget. A part of
    // another class would need its own way in.
    auto strip = [this](const char* name) { return static_cast<TStripWidget*>(FParts[name]); };
    Place(strip("SystemStrip"), FLayout.SystemStrip);
    strip("SystemStrip")->SetBevels(FLayout.SystemStripBevels);
    Place(strip("ScrollStrip"), FLayout.ScrollStrip);
    strip("ScrollStrip")->SetBevels(FLayout.ScrollStripBevels);
    Place(strip("Toolbar"), FLayout.Toolbar);
    strip("Toolbar")->SetBevels(FLayout.ToolbarBevels);
    Place(strip("PermanentStrip"), FLayout.Permanent);
    strip("PermanentStrip")->SetBevels(FLayout.PermanentBevels);
    // Runs after the strips have their new rectangles and before the top texts and pages, which do
    // not depend on it.
    ArrangeStrips();
    Place(strip("TopTextStrip"), FLayout.TopText);
    Place(strip("ResultPageArea"), FLayout.ResultPages);
    // Only direct children are looked at, so a widget of the same name deeper inside is left
    // alone. The top-text zones fill their strip.
    for (const char* part : {"TopTextStrip", "ResultPageArea"})
        for (QWidget* w : strip(part)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (w->objectName() == "TopTextZones") w->setGeometry(0, 0, strip(part)->width(), strip(part)->height());
            // The pages keep their width (a narrow area narrows them, so that their size buttons stay in
            // it); a wide area shows the logo right of them.
            else if (w->objectName() == "page_ctrl_MeasurementArea")
                w->setGeometry(0, 0, std::min(TMainLayout::kResultPageWidth, strip(part)->width()),
                               strip(part)->height());
    strip("ResultPageArea")->SetBevels(FLayout.ResultPageBevels);
    ShowOrHideLogo(strip("ResultPageArea"), FState.Signal.Colors.ScreenElementValue(63) & 0xFFFFFF);
    // The side menus: a used place without a menu gets its first one.
    OpenMissingSideMenus(FState);
    const TLayoutRect& lr = FLayout.LeftSideMenu;
    const TLayoutRect& rr = FLayout.RightSideMenu;
    // l and r are the sides read at the start, so the flags and the rectangles belong to the same
    // layout.
    FSideMenus->Place(QRect(lr.Left, lr.Top, lr.Width, lr.Height), QRect(rr.Left, rr.Top, rr.Width, rr.Height), l, r);
    // The acquisition is broken off before the scope screen takes its new size; without a ready
    // unit the step is left out.
    if (FState.Instrument.UnitReadyFlag) BreakAcquisition(FState, false);
    FScreenArea->setGeometry(FLayout.Screen.Left, FLayout.Screen.Top, FLayout.Screen.Width, FLayout.Screen.Height);
    ShowScreenAndStrips(true);
    // Comes after the side menus are opened and placed, because their controls are part of the tab
    // order.
    SetMordaTabStopes();
    PlaceHints();
    update();
    FInResize = false;
}

// The hints stand over the screen, as wide as it allows.
void TMainWindow::PlaceHints() {
    // The width stays between 200 and 600: a screen of 900 gives 600, one of 500 gives 480, and
    // one of 150 still gives 200.
    const int w = std::min(600, std::max(200, FScreenArea->width() - 20));
    // By passing itself as the hint screen the window becomes the one asked for hint windows
    // through CreateHintWindow. The destructor passes null to end that.
    FState.Core.Hints.SetScrAndDimensions(this, 10, w, 10);
}

// Changes visibility only and leaves the rectangles alone. The toolbar also needs the last
// layout's consent, so showing everything does not bring back a toolbar that is switched off.
void TMainWindow::ShowScreenAndStrips(bool show) {
    FScreenArea->setVisible(show);
    FParts["SystemStrip"]->setVisible(show);
    FParts["Toolbar"]->setVisible(show && FLayout.Toolbar.Visible);
    FParts["PermanentStrip"]->setVisible(FLayout.Permanent.Visible && OnOffSetting(FState, "Displ:Permanent"));
}

// Joins the tab stops of the left side menu, the permanent strip, the toolbar and the right side
// menu into one sequence. The system strip is left out on purpose. A side without a menu form adds
// nothing.
void TMainWindow::SetMordaTabStopes() {
    std::vector<QWidget*> chain;
    auto add = [&chain](QWidget* container) {
        for (QWidget* w : TabStops(container)) chain.push_back(w);
    };
    add(FSideMenus->Form(somLeft));
    add(FParts["PermanentStrip"]);
    add(FParts["Toolbar"]);
    add(FSideMenus->Form(somRight));
    // The whole chain is gathered before the first setTabOrder, because that call rewires the
    // focus chain TabStops walks. Stops A, B, C are linked as A to B, then B to C; fewer than two
    // need no link.
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TMainWindow::UpdateMainToolbarItems() {
    TCheckSwApplHandler* h = FState.Core.MainCommands.Toolbar;
    // The toolbar's handler may not exist yet; there is then nothing to disable.
    if (!h) return;
    uint64_t disabled = 0;
    // The generator, TDR/TDT and optic menus stay closed on every model: no model has their options.
    for (int i = 11; i <= 14; ++i) disabled |= uint64_t{1} << i;
    // Sampling mode 2 also closes the Trigger menu, bit 2, giving 0x7804. While no hook reports
    // the mode, Trigger stays open.
    if (FState.Core.Hooks.CurrentSamplingMode && FState.Core.Hooks.CurrentSamplingMode() == 2)
        disabled |= uint64_t{1} << 2;
    // The mask is built from nothing at each call, so a button whose reason has gone is enabled
    // again.
    h->SetDisableBtns(disabled);
}

// Remote-only control keeps the window in view but takes no local input; the invisible mode hides
// it. The default branch enables the window again, which undoes an earlier remote-only mode.
void TMainWindow::ApplyGuiControl() {
    switch (GuiControlMode(FState)) {
        case gcRemoteOnly:
            show();
            setEnabled(false);
            break;
        case gcInvisible: hide(); break;
        default:
            show();
            setEnabled(true);
            break;
    }
}

void TMainWindow::ApplyDefaultSize() {
    const QScreen* sc = screen();
    if (!sc) return;
    const QRect g = sc->geometry();
    const TDefaultSize d = DefaultWindowSize(g.width(), g.height());
    // Keeps the window's centre where it is: a window at x = 100 and 1000 wide going to 800 moves
    // to 100 + 100 = 200.
    int left = x() + (width() - d.Width) / 2;
    int top = y() + (height() - d.Height) / 2;
    if (left + d.Width > g.width()) left = g.width() - d.Width;
    if (top + d.Height + 50 > g.height()) top = g.height() - d.Height - 50;
    // Leaves the maximized state first, so that the size and place below apply to the normal
    // window.
    showNormal();
    resize(d.Width, d.Height);
    // The left and top limits come last and win, so the title bar's corner stays reachable where
    // the default size is larger than the screen.
    move(std::max(g.left(), left), std::max(g.top(), top));
}

// The region is in the coordinates of the client part, which is why FClient goes along with it.
void TMainWindow::CopyToClipboard(int kind) {
    CopyScreenShotToClipboard(*this, *FClient, CrtRegion(), kind,
                              FState.Signal.Colors.ScreenElementValue(63) & 0xFFFFFF);
}

// Sees the events of the whole application, not just this window's, so each branch checks the
// object or the key itself. Apart from Enter on the toolbar, nothing is swallowed here.
bool TMainWindow::eventFilter(QObject* watched, QEvent* e) {
    // The layout follows the client part, not the window, because the menu and status bars take
    // their share first. The event then goes on to the widget as usual.
    if (watched == FClient && e->type() == QEvent::Resize) FormResize();
    // Enter on the toolbar presses its focused button, as Space does.
    if (e->type() == QEvent::KeyPress && IsEnterKey(static_cast<QKeyEvent*>(e)) && FToolbarPanel &&
        watched == FToolbarPanel->findChild<QWidget*>("ToolbarButtons")) {
        // Holding Enter down presses the button once: repeats skip the press but are still
        // swallowed below, so the grid does not get them.
        if (auto* g = dynamic_cast<TApplCheckBtnsGridWidget*>(watched);
            g && !static_cast<QKeyEvent*>(e)->isAutoRepeat()) {
            // Down and up together make one complete press, so no key release has to be waited
            // for.
            g->Control().SpaceDown();
            g->Control().SpaceUp();
        }
        return true;
    }
    // Qt sends ShortcutOverride before it looks for a shortcut. A Ctrl+C that a menu entry takes
    // does not arrive as a KeyPress, so both kinds are watched.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_C) {
            const Qt::KeyboardModifiers m = k->modifiers();
            // Only the C key touches the flag: Ctrl+C alone sets it, and C with other modifiers or
            // none clears it. PostCopyMessage reads and clears it through GetAndClrFromCtrlC.
            FCtrlCWasPressed = IsCtrlCAlone(m & Qt::ControlModifier, m & Qt::ShiftModifier, m & Qt::AltModifier, false);
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// Gives the modules their way to the menus, strips and copy commands. UninstallMenuHooks is the
// counterpart; a new hook that captures the window has to be cleared there, except those of
// MainWindow.Hooks, which the destructor empties as a whole.
void TMainWindow::InstallMenuHooks() {
    TProgramState* p = &FState;
    TMainWindowActions& actions = MainWindowActions();
    TDisplayHooks& d = FState.Display.Hooks;
    d.SetMenuChecked = [this](const std::string& item, bool checked) {
        // An item name without a menu entry is ignored.
        if (QAction* a = FViewChecks.value(Q(item))) a->setChecked(checked);
    };
    d.SetMenuEnabled = [this](const std::string& item, bool enabled) {
        if (QAction* a = FViewChecks.value(Q(item))) a->setEnabled(enabled);
    };
    d.FormResize = [this] { FormResize(); };
    // The flag is not needed: the layout asks for the area's height itself and hides it at 0.
    d.SetMeasurementAreaVisible = [this](bool) { FormResize(); };
    d.ShowFixedBigEditor = [this](const std::string& label, const std::string& mnemonic) {
        ShowFixedBigEditor(label, mnemonic);
    };
    d.HideFixedBigEditor = [this] { HideFixedBigEditor(); };
    d.ShowLabelsWindow = [this] { ShowLabelsWindow(this, FState); };
    d.SetMainWindowAreasColor = [this](uint32_t c) {
        // The screen's colour is the ground of the top texts and of the measurement area around its pages
        // and the logo. The strips keep their own colours (the window's palette is not touched: the
        // strips' panels and controls would take the screen's colour from it).
        static_cast<TStripWidget*>(FParts["TopTextStrip"])->SetColour(ColorOfBGR(c));
        static_cast<TStripWidget*>(FParts["ResultPageArea"])->SetColour(ColorOfBGR(c));
        ShowOrHideLogo(FParts["ResultPageArea"], c);
        if (FTopTexts) FTopTexts->update();
    };
    TCoreHooks& c = FState.Core.Hooks;
    c.SetEditMenuRadioActions = [this](int kind) {
        if (QAction* a = FActions.value(QString("actCopyKind%1").arg(kind))) a->setChecked(true);
    };
    c.PostCopyMessage = [this](int kind, int item) {
        // The kind is kept because a copy that cannot be made at once is done later through
        // PerformDelayedCopy, which has no argument of its own.
        FCopyKind = kind;
        if (CopiesAtOnce(GetAndClrFromCtrlC(), kind, item))
            CopyToClipboard(kind);
        else
            SetMainTimerEnabled(FState, mtCopy, true);
    };
    c.PerformDelayedCopy = [this] { CopyToClipboard(FCopyKind); };
    // The slot is looked up when the command comes, not now, so one filled after the window was
    // made works too. The three hooks below do the same, and an empty slot makes the command do
    // nothing.
    c.SwitchHelpModeOn = [this, &actions] {
        if (actions.WhatsThisMode) actions.WhatsThisMode(*this, FState);
    };
    c.ShowHelpContext = [this, &actions](int context) {
        if (actions.ShowHelpContext) actions.ShowHelpContext(*this, FState, context);
    };
    c.ShowAboutBox = [this, &actions] {
        if (actions.ShowAbout) actions.ShowAbout(*this, FState);
    };
    c.ShowInstrumentInfo = [this, &actions] {
        if (actions.ShowInstrumentInfo) actions.ShowInstrumentInfo(*this, FState);
    };
    c.UpdateMainToolbarItems = [this] { UpdateMainToolbarItems(); };
    c.SetModelSensitiveMenus = [this] { ShowHideEnableDisableModelSensitiveMenu(); };
    c.ApplyGuiControl = [this] { ApplyGuiControl(); };
    // Holds the program state and not the window, so it may stay set when the window goes and is
    // missing from UninstallMenuHooks.
    c.SetUtilityDisabledPages = [p](int mask) { SetSideMenuDisabledPanels(*p, SMUtility, static_cast<uint8_t>(mask)); };
    TMainWindowHooks& w = FState.Core.MainWindow.Hooks;
    w.ShowScreenAndStrips = [this] { ShowScreenAndStrips(true); };
    w.SetPermanentStripTabOrder = [this] { SetTabStopOrderForContainer(FParts["PermanentStrip"], true); };
    // The command buttons are those of the system strip (Clear .. Help and Run/Stop/Single, which have their
    // shortcuts): Tab goes round the side menus, the permanent strip and the side-menu toolbar only.
    w.TakeToolbarButtonsOutOfTabOrder = [this] {
        for (QWidget* b : FSystemButtons) b->setFocusPolicy(Qt::ClickFocus);
    };
    w.ShowSystemStrip = [this] { FParts["SystemStrip"]->show(); };
    // The items come as one text with commas, such as "Ch1,Ch2", and replace the four the strip
    // was built with.
    w.SetTriggerSourceButtonItems = [this](const std::string& items) {
        // The control classes have no meta-object of their own: findChild<T> would take any widget of the name.
        if (auto* g = dynamic_cast<TApplRadioBtnsGridWidget*>(
                FParts["PermanentStrip"]->findChild<QWidget*>("TriggerSourceButtons")))
            g->SetItems(SplitItems(items));
    };
    // The set is shared through a pointer because a std::function may be copied, and copies with
    // sets of their own would show a message again.
    auto shown = std::make_shared<std::set<std::string>>();
    w.ShowMessageOnce = [p, shown](const std::string& text) {
        // insert reports true only for a text not seen before. Texts are compared whole, so a
        // message with a changed number in it counts as new.
        if (shown->insert(text).second) p->Env().DialogService().ShowMessage(text);
    };
    TSaveRecallHooks& sr = FState.Core.SaveRecall.Hooks;
    // The arguments are not used: any change rebuilds the memory menu's state from the program
    // state.
    sr.SetVisibleOfMemoZoneInMenu = [this](int, bool) { RefreshMemoryMenu(); };
    sr.SetVisibleOfDatabaseActions = [this] { RefreshMemoryMenu(); };
    FState.Signal.SignalSources.Hooks.UpdateSourceMenuItem = [this](int, bool) { RefreshMemoryMenu(); };
    TAcqSettingsHooks& a = *FState.Signal.AcqHooks;
    // The strip's editors follow the settings that choose what they edit, whatever changed those.
    FStripFollower = FState.Env().BindingFollowers.Add([this] { FollowSettingsInStrip(); });
    // The follower runs on changes, so this first call gives the editors their bindings for the
    // settings as they are now.
    FollowSettingsInStrip();
    a.Window.RefreshMainToolbar = [this] { UpdateMainToolbarItems(); };
    a.Window.RunChannelLayoutForCount = [this] {
        CorrectMordaByNumberOfChannels(ChannelCountOfModel(FState.Core.Identity.ModelCode));
    };
}

// Works out which settings the strip's editors should edit and rebinds those that differ. It runs
// after every change of a setting, so it has to be cheap when nothing concerns it.
void TMainWindow::FollowSettingsInStrip() {
    const TMainEditorBindings b = MainEditorBindings(FState);
    // Most changes do not alter the bindings and end here. FStripBound is empty before the first
    // run, so that run binds in any case.
    if (FStripBound && *FStripBound == b) return;
    auto bind = [this](const QString& name, const TMainEditorBinding& m) {
        auto* e = dynamic_cast<TApplEditorWidget*>(FParts["PermanentStrip"]->findChild<QWidget*>(name));
        if (!e) return;
        // An editor that already has the right mnemonic is left alone and not bound afresh. An
        // empty label means that the present one stays.
        if (e->Kind().Mnemonics() != m.Mnemonic) e->Kind().SetMnemonics(m.Mnemonic);
        if (!m.Label.empty()) e->Editor().SetKingSizeLabel(m.Label);
    };
    for (int ch = 0; ch < 4; ++ch) {
        // The object names count channels from 1, the arrays from 0: edCh1Scale takes
        // ChannelScale[0].
        bind(QString("edCh%1Scale").arg(ch + 1), b.ChannelScale[static_cast<size_t>(ch)]);
        bind(QString("edCh%1Knob").arg(ch + 1), b.ChannelKnob[static_cast<size_t>(ch)]);
    }
    bind("edPositionDelay", b.PositionDelay);
    bind("edTimePerDiv", b.TimePerDiv);
    bind("edTriggerLevel", b.TriggerLevel);
    FStripBound = b;
}

// Shows the one large editor for the given setting. It is made at the first call and only rebound
// after that, so asking for another setting replaces the one shown.
void TMainWindow::ShowFixedBigEditor(const std::string& label, const std::string& fullMnemonic) {
    TEditorShared& shared = FState.Framework.Editors;
    auto* editor = dynamic_cast<TApplKingSizeEditorWidget*>(FBigEditor);
    if (!editor) {
        editor = MakeKingSizeEditor(FState, FClient);
        FBigEditor = editor;
        auto* close = new QPushButton(QString::fromUtf8("\xC3\x97"), FClient);
        close->setObjectName("btnKingSizeEditorClose");
        // A click on the close button does not take the focus away from the control that has it.
        close->setFocusPolicy(Qt::NoFocus);
        connect(close, &QPushButton::clicked, this, [this] { HideFixedBigEditor(); });
        FBigEditorClose = close;
    }
    editor->ApplCompLabel()->SetText(label);
    editor->SetMnemonics(fullMnemonic);
    // Below its label, at the top right of the scope screen, the close button beside it.
    const int h = editor->Kind().DefaultHeight(), w = 200;
    const QRect screen = FScreenArea ? FScreenArea->geometry() : QRect(0, 0, width(), height());
    // With the screen's right edge at 999 the editor covers 775 to 974 and the close button 977 to
    // 996. The 22 pixels at the top leave room for the label.
    editor->setGeometry(screen.right() - w - 24, screen.top() + 22, w, h);
    FBigEditorClose->setGeometry(screen.right() - 22, screen.top() + 22, 20, 20);
    editor->show();
    // Both widgets are siblings of the scope screen, which could cover them if they were not
    // raised.
    editor->raise();
    FBigEditorClose->show();
    FBigEditorClose->raise();
    // Registers the editor with the state shared by the program's editors. HideFixedBigEditor
    // takes it out again.
    shared.CurrentKingSizeEditor = &editor->Editor();
}

// Hides the editor and keeps it for the next showing. Before the first showing there is none, and
// the call does nothing.
void TMainWindow::HideFixedBigEditor() {
    auto* editor = dynamic_cast<TApplKingSizeEditorWidget*>(FBigEditor);
    if (!editor) return;
    TEditorShared& shared = FState.Framework.Editors;
    // Another large editor may have become the current one since; its registration is left in
    // place.
    if (shared.CurrentKingSizeEditor == &editor->Editor()) shared.CurrentKingSizeEditor = nullptr;
    editor->hide();
    FBigEditorClose->hide();
}

// Clears what InstallMenuHooks set with the window captured. The destructor calls it while the
// window's members still exist.
void TMainWindow::UninstallMenuHooks() {
    TDisplayHooks& d = FState.Display.Hooks;
    d.SetMenuChecked = nullptr;
    d.SetMenuEnabled = nullptr;
    d.FormResize = nullptr;
    d.SetMeasurementAreaVisible = nullptr;
    d.SetMainWindowAreasColor = nullptr;
    d.ShowFixedBigEditor = nullptr;
    d.HideFixedBigEditor = nullptr;
    d.ShowLabelsWindow = nullptr;
    TCoreHooks& c = FState.Core.Hooks;
    c.SetEditMenuRadioActions = nullptr;
    c.PostCopyMessage = nullptr;
    c.PerformDelayedCopy = nullptr;
    c.SwitchHelpModeOn = nullptr;
    c.ShowHelpContext = nullptr;
    c.ShowAboutBox = nullptr;
    c.ShowInstrumentInfo = nullptr;
    c.UpdateMainToolbarItems = nullptr;
    c.SetModelSensitiveMenus = nullptr;
    c.ApplyGuiControl = nullptr;
    TSaveRecallHooks& sr = FState.Core.SaveRecall.Hooks;
    sr.SetVisibleOfMemoZoneInMenu = nullptr;
    sr.SetVisibleOfDatabaseActions = nullptr;
    FState.Signal.SignalSources.Hooks.UpdateSourceMenuItem = nullptr;
    TAcqSettingsHooks& a = *FState.Signal.AcqHooks;
    // The follower's lambda holds the window as well, so it has to be taken off the list. The id
    // goes back to 0 in the same step, so the field does not keep an id that is no longer
    // registered.
    FState.Env().BindingFollowers.Remove(std::exchange(FStripFollower, 0));
    a.Window.RefreshMainToolbar = nullptr;
    a.Window.RunChannelLayoutForCount = nullptr;
}

}  // namespace zs::gui
