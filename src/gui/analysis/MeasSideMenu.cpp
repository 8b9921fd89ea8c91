/*
 * Builds the pages "Parameter", "Definition" and "Limit Test" and keeps their controls bound to
 * the settings that fit the current source and limit slot. The constructor makes the controls
 * once, with the mnemonics, groups and captions that MeasMenuBinding and LimitMenuBinding give at
 * that moment. Later FollowSettings compares fresh bindings with the stored ones, and
 * ChangeFewMnemonics moves the same controls to other settings and switches panels on or off. Live
 * forms are kept in a list, and the limit test's hook goes through it to refresh their slot texts.
 */
#include "gui/analysis/MeasSideMenu.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "analysis/MeasCatalogue.h"
#include "gui/core/SideMenuBinding.h"
#include "gui/framework/ControlPictures.h"
#include "gui/framework/MnemonicPanel.h"
#include "gui/signal/SideMenuControls.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

constexpr int kHelpMeasure = 700;

using TLiveMeasMenus = TLiveSideMenus<TMeas_SM_Apple>;

// A slot list entry "n - name###icon" as the grid shows it: the icon after the picture mark.
std::string LimitSlotItemText(const std::string& item) {
    // For example "1 - Period###ME_PERIOD" becomes "1 - Period¦Pic:ME_PERIOD", while "2 - None###"
    // has no icon after the mark and becomes "2 - None".
    const size_t mark = item.find("###");
    // Text without the mark is passed on unchanged, so plain entries may be mixed with marked
    // ones.
    if (mark == std::string::npos) return item;
    const std::string icon = item.substr(mark + 3);
    return icon.empty() ? item.substr(0, mark) : item.substr(0, mark) + "¦Pic:" + icon;
}

// The pictograms of the parameter lists: a small trace with the measured part marked in red.
QImage ParameterPicture(const std::string& kind) {
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size holds uninitialised pixels, so the clear has to come before any
    // painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen trace(QColor(40, 40, 40), 1.4), mark(QColor(200, 30, 30), 1.4);
    // The pulse leaves the trace pen selected, so each branch that calls it sets the mark pen
    // again before it draws the red part.
    auto pulse = [&] {
        p.setPen(trace);
        const QPointF pts[] = {{1, 12}, {4, 12}, {5, 4}, {10, 4}, {11, 12}, {15, 12}};
        p.drawPolyline(pts, 6);
    };
    p.setPen(mark);
    if (kind == "PERIOD" || kind == "FREQ") {
        pulse();
        p.setPen(mark);
        p.drawLine(QPointF(4.5, 14), QPointF(14, 14));
        if (kind == "FREQ") p.drawText(QRectF(6, 0, 10, 8), Qt::AlignCenter, "f");
    } else if (kind == "PWIDTH" || kind == "NWIDTH") {
        pulse();
        p.setPen(mark);
        // The pulse is high from x 5 to 10 and low again from x 11. The positive width is
        // therefore marked above the high part, at y 2, and the negative width below the low part
        // that follows, at y 14.
        if (kind == "PWIDTH")
            p.drawLine(QPointF(5, 2), QPointF(10, 2));
        else
            p.drawLine(QPointF(11, 14), QPointF(15, 14));
    } else if (kind == "RISE" || kind == "FALL") {
        p.setPen(trace);
        if (kind == "RISE")
            p.drawPolyline(std::array<QPointF, 4>{{{1, 13}, {5, 13}, {11, 3}, {15, 3}}}.data(), 4);
        else
            p.drawPolyline(std::array<QPointF, 4>{{{1, 3}, {5, 3}, {11, 13}, {15, 13}}}.data(), 4);
        p.setPen(mark);
        // The edge runs between y 3 and y 13 while x goes from 5 to 11, so this line lies at half
        // height and is as long as the edge is wide.
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
    } else if (kind == "MAX" || kind == "MIN" || kind == "TOP" || kind == "BASE" || kind == "PP") {
        pulse();
        p.setPen(mark);
        if (kind == "MAX" || kind == "TOP") p.drawLine(QPointF(1, 2.5), QPointF(15, 2.5));
        if (kind == "MIN" || kind == "BASE") p.drawLine(QPointF(1, 14), QPointF(15, 14));
        if (kind == "PP") p.drawLine(QPointF(13, 3), QPointF(13, 13));
    } else if (kind == "PHASE") {
        p.setPen(trace);
        // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle. The red
        // arc below is the same one moved 6 pixels to the right, which shows the shift between two
        // signals.
        p.drawArc(QRectF(1, 3, 8, 10), 0, 180 * 16);
        p.setPen(mark);
        p.drawArc(QRectF(7, 3, 8, 10), 0, 180 * 16);
    } else if (kind == "GAIN") {
        p.setPen(trace);
        p.drawLine(QPointF(3, 5), QPointF(3, 11));
        p.setPen(mark);
        p.drawLine(QPointF(12, 2), QPointF(12, 14));
    }
    return img;
}

void RegisterParameterPictures() {
    // A static local is initialised once per process, so the first form registers the pictures and
    // later forms pass straight through. The returned value just gives the static something to
    // hold.
    static const bool done = [] {
        for (const char* k : {"PERIOD", "FREQ", "PWIDTH", "NWIDTH", "RISE", "FALL", "MAX", "MIN", "TOP", "BASE", "PP",
                              "PHASE", "GAIN"}) {
            // The callback keeps its own copy of the name, because it may be called long after
            // this loop has ended.
            const std::string kind = k;
            RegisterControlPicture("ME_" + kind, [kind] { return ParameterPicture(kind); });
        }
        return true;
    }();
    (void)done;
}

TMnemonicPanel* Panel(QWidget* parent, const char* name, const std::string& group, int x, int y, int w, int h) {
    auto* p = PlaceControl(new TMnemonicPanel(parent), name, x, y, w, h);
    // The group is in place before a caller puts controls into the panel. They are made with short
    // names such as "Base", which belong to that group.
    p->SetGroupMnem(group);
    return p;
}

// The buttons of a parameter group's check list: each parameter's caption, with its picture when it has one.
std::vector<std::string> CheckItems(int group) {
    std::vector<std::string> items;
    // Button n stands for parameter n of the group. A parameter without a picture still gets its
    // entry, as leaving one out would shift the numbers of those after it.
    for (int n = 0; n < ParamCountOfGroup(group); ++n) {
        std::string item = ParamMenuCaption(group, n);
        if (const std::string picture = ParamPictureName(group, n); !picture.empty()) item += "¦Pic:" + picture;
        items.push_back(item);
    }
    return items;
}

}  // namespace

// The order of the steps matters. The pictures are registered before the check lists that name
// them, the bindings are read before the panels that use their groups, and ChangeFewMnemonics
// comes last because it uses control pointers that have no value until the pages are built.
TMeas_SM_Apple::TMeas_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Meas_SM_Apple");
    setProperty("helpContext", kHelpMeasure);
    RegisterParameterPictures();
    FBinding = MeasMenuBinding(st);

    // "Parameter"
    TApplMenuPanelWidget* param = AddPage("Parameter", "Meas");
    param->setObjectName("smpnlMeas");
    SmGrid<TApplRadioBtnsGridWidget>(
        st, param, "rbgDisplay", "Display", "Display",
        {.Items = {"Off", "Parameters", "Statistics"}, .Columns = 1, .X = 8, .Y = 22, .W = 200, .H = 54});
    MenuList<TSourceListBox>(st, param, "SourceListBox1", "DisplSrc", "Source", 8, 98);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, param, "smcSingle", "SingleMeas", "Single", "", 112, 98);
    SmGrid<TApplRadioBtnsGridWidget>(
        st, param, "rbgMode", "Mode", "Mode",
        {.Items = {"Repetitive", "Single-Shot"}, .Columns = 2, .X = 8, .Y = 140, .W = 200, .H = 22});
    SmButton<TApplOnOffButtonWidget>(st, param, "ooView", "View", "View Defined Parameters", "", 8, 170, 200);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, param, "smcClearAll", "ClearAll", "Clear All Measurements", "", 8, 198,
                                             200);
    SmButton<TAppleSideMenuCommandBtnWidget>(st, param, "smcClrStatistics", "ClrStatistics", "Clr Statistics", "", 8,
                                             226, 200);
    SmGrid<TApplRadioBtnsGridWidget>(
        st, param, "rbgFMeterParam", "FMeterParam", "Frequency Meter Parameter",
        {.Items = {"Frequency", "Period"}, .Columns = 2, .X = 8, .Y = 268, .W = 200, .H = 22});

    // The scalar parameters of the display source, and in their place its spectrum parameters.
    FScalar = Panel(param, "pnlScalarMeasParam", FBinding.SourceGroup, 0, 298, 216, 560);
    // Kept as a member, like the Y list, because trace-to-trace mode hides both lists and shows
    // another panel in their place.
    FXParam = SmGrid<TApplCheckBtnsGridWidget>(
        st, FScalar, "cbgXParam", "XParam", "X Parameters",
        {.Items = CheckItems(tpgXParams), .Columns = 2, .X = 8, .Y = 18, .W = 200, .H = 198});
    FYParam = SmGrid<TApplCheckBtnsGridWidget>(
        st, FScalar, "cbgYParam", "YParam", "Y Parameters",
        {.Items = CheckItems(tpgYParams), .Columns = 2, .X = 8, .Y = 236, .W = 200, .H = 198});
    // The button is made without an action and gets its click handler on the next line. Each click
    // flips the remembered choice.
    FInterSignal = SmPush(st, FScalar, "oobtnInterSignalMeas", "Trace-to-trace Measurements", 8, 440, {}, 200);
    FInterSignal->Control().OnClick = [this] { SetTraceToTrace(!FTraceToTrace); };
    // The panel covers y 18 to 438, over the X list (18 to 216) and the Y list (236 to 434), and
    // ends just above the button at 440, which stays reachable for switching back. As a child of
    // the scalar panel it disappears together with it.
    FTraceToTracePanel = PlaceControl(new TMnemonicPanel(FScalar), "mnpanTrace_To_Trace_Meas", 0, 18, 216, 420);
    FSource2 = MenuList<TSourceListBox>(st, FTraceToTracePanel, "SourceListBox6", "Source2", "Source 2", 8, 18);
    SmGrid<TApplCheckBtnsGridWidget>(
        st, FTraceToTracePanel, "cbgDualParDelay", "DualParDelay", "Delay Parameters",
        {.Items = CheckItems(tpgDualSignDelay), .Columns = 2, .X = 8, .Y = 66, .W = 200, .H = 88});
    SmGrid<TApplCheckBtnsGridWidget>(
        st, FTraceToTracePanel, "cbgDualParPhase", "DualParPhase", "Phase Parameters",
        {.Items = CheckItems(tpgDualSignPhase), .Columns = 1, .X = 8, .Y = 174, .W = 200, .H = 66});
    SmGrid<TApplCheckBtnsGridWidget>(
        st, FTraceToTracePanel, "cbgDualParGain", "DualParGain", "Gain Parameters",
        {.Items = CheckItems(tpgDualSignGain), .Columns = 2, .X = 8, .Y = 260, .W = 200, .H = 22});

    // Has the same origin as the scalar panel. ChangeFewMnemonics shows one of the two and hides
    // the other.
    FFft = Panel(param, "pnlFFTMeasParam", FBinding.FftGroup, 0, 298, 216, 330);
    const bool fftUnused = FBinding.FftGroup == "N/U";
    // The real mnemonic is stored beside the control even when the control is made unbound.
    // Without it a later change to a source with a spectrum would not know what to bind the
    // control to.
    auto fft = [this](TAppleStyleControlWidget* w, const char* mnemonic) { FFftControls.emplace_back(w, mnemonic); };
    // Made unbound when the source is a channel; ChangeFewMnemonics binds them to a function or memory.
    const std::string none = TAppl_Switcher::kNoneHandler;
    auto m = [&](const char* name) { return fftUnused ? none : std::string(name); };
    fft(SmGrid<TApplCheckBtnsGridWidget>(
            st, FFft, "cbgXFFTPar", m("XFFTPar"), "FFT Freq Parameters",
            {.Items = CheckItems(tpgFFTFreq), .Columns = 2, .X = 8, .Y = 18, .W = 200, .H = 22}),
        "XFFTPar");
    fft(SmGrid<TApplCheckBtnsGridWidget>(
            st, FFft, "cbgYFFTPar", m("YFFTPar"), "FFT Magnitude Parameters",
            {.Items = CheckItems(tpgFFTMagn), .Columns = 2, .X = 8, .Y = 60, .W = 200, .H = 44}),
        "YFFTPar");
    fft(SmGrid<TApplRadioBtnsGridWidget>(
            st, FFft, "rbgFFTMethod", m("FFTMethod"), "Method",
            {.Items = {"Harmonic", "Peak"}, .Columns = 2, .X = 8, .Y = 124, .W = 200, .H = 22}),
        "FFTMethod");
    fft(SmEditor(st, FFft, "edFFTLeft", m("FFTLeft"), "Left Margin", 8, 166), "FFTLeft");
    fft(SmEditor(st, FFft, "edFFTRight", m("FFTRight"), "Right Margin", 112, 166), "FFTRight");
    fft(SmEditor(st, FFft, "edPeakLevel", m("PeakLevel"), "Peak Level", 8, 216), "PeakLevel");
    fft(SmEditor(st, FFft, "edPeakLeft", m("PeakLeft"), "Left Peak", 8, 266), "PeakLeft");
    fft(SmEditor(st, FFft, "edPeakRight", m("PeakRight"), "Right Peak", 112, 266), "PeakRight");

    // "Definition"
    TApplMenuPanelWidget* def = AddPage("Definition", "Meas");
    def->setObjectName("smpnlMeas_2");
    MenuList<TSourceListBox>(st, def, "SourceListBox2", "DisplSrc", "Source", 8, 22);
    // The four panels of this page are stacked without gaps: 52 + 140 = 192, 192 + 250 = 442, 442
    // + 185 = 627. A change of one height moves the start of all panels below it.
    TMnemonicPanel* method = Panel(def, "mnpnlMeasDefMethod", FBinding.SourceGroup, 0, 52, 216, 140);
    SmGrid<TApplRadioBtnsGridWidget>(
        st, method, "rbgMethod", "Method", "Method",
        {.Items = {"Histogram", "Min / Max", "User Defined"}, .Columns = 1, .X = 8, .Y = 18, .W = 200, .H = 54});
    SmEditor(st, method, "edBase", "Base", "Base", 8, 92);
    SmEditor(st, method, "edTop", "Top", "Top", 112, 92);
    TMnemonicPanel* thresholds = Panel(def, "mnpnlMeasDefThresholds", FBinding.SourceGroup, 0, 192, 216, 250);
    SmGrid<TApplRadioBtnsGridWidget>(
        st, thresholds, "rbgThresh", "Thresh", "Thresholds",
        {.Items = {"(10−50−90)%", "(20−50−80)%", "User Defined"}, .Columns = 1, .X = 8, .Y = 18, .W = 200, .H = 54});
    SmGrid<TApplRadioBtnsGridWidget>(
        st, thresholds, "rbgUnit", "Unit", "Unit",
        {.Items = {"Percent", "Vert Unit", "Division"}, .Columns = 3, .X = 8, .Y = 92, .W = 200, .H = 22});
    // The three threshold editors take their mnemonics from the binding instead of a fixed name,
    // so they are kept as members and bound again in ChangeFewMnemonics.
    FUpper = SmEditor(st, thresholds, "edswUpperThresh", FBinding.UpperThresh, "Upper", 8, 134);
    FMiddle = SmEditor(st, thresholds, "edswMiddleThresh", FBinding.MiddleThresh, "Middle", 112, 134);
    FLower = SmEditor(st, thresholds, "edswLowerThresh", FBinding.LowerThresh, "Lower", 8, 200);
    TMnemonicPanel* margins = Panel(def, "mnpnlMeasDefMargins", FBinding.SourceGroup, 0, 442, 216, 185);
    SmGrid<TApplRadioBtnsGridWidget>(
        st, margins, "rbgMargMode", "MargMode", "Margins",
        {.Items = {"Waveform", "Marker"}, .Columns = 2, .X = 8, .Y = 18, .W = 200, .H = 22});
    FLeftMargin = SmEditor(st, margins, "edswLeftMargins", FBinding.LeftMargin, "Left", 8, 60);
    FRightMargin = SmEditor(st, margins, "edswRightMargins", FBinding.RightMargin, "Right", 112, 60);
    SmGrid<TApplRadioBtnsGridWidget>(
        st, margins, "rbgLeftTresh", "LeftTresh", "Left Threshold",
        {.Items = {"Upper", "Middle", "Lower"}, .Columns = 1, .X = 8, .Y = 126, .W = 100, .H = 54});
    SmGrid<TApplRadioBtnsGridWidget>(
        st, margins, "rbgRightTresh", "RightTresh", "Right Threshold",
        {.Items = {"Upper", "Middle", "Lower"}, .Columns = 1, .X = 112, .Y = 126, .W = 100, .H = 54});
    TMnemonicPanel* statistics = Panel(def, "mnpnlMeasDefStatistics", FBinding.SourceGroup, 0, 627, 216, 150);
    SmGrid<TApplRadioBtnsGridWidget>(
        st, statistics, "rbgStatMode", ":Meas:StatMode", "Statistics",
        {.Items = {"Normal", "Window", "Exponential"}, .Columns = 1, .X = 8, .Y = 18, .W = 200, .H = 54});
    FStat = SmEditor(st, statistics, "edswStatParameter", FBinding.StatEditor, FBinding.StatLabel, 8, 94);
    // The panels listed here change to the new source's group together in ChangeFewMnemonics. A
    // further panel that depends on the source has to be added, or it would go on showing the
    // settings of the source the form was built with.
    FDefinition = {method, thresholds, margins, statistics};

    // "Limit Test"
    TApplMenuPanelWidget* lim = AddPage("Limit Test", "Limit");
    lim->setObjectName("smpnlMeas_3");
    FLimitBinding = LimitMenuBinding(st);
    FLimitSlots = SmGrid<TApplRadioBtnsGridWidget>(
        st, lim, "rbListOfLimitTestParams", ":Shadow:NPar", "Parameter",
        {.Items = {"1", "2", "3", "4"}, .Columns = 1, .X = 8, .Y = 22, .W = 200, .H = 92});
    FLimitTest = SmButton<TApplOnOffButtonWidget>(st, lim, "ooLimitTestOn", "TestOn", "TEST", "", 8, 122, 200);
    // Under it, why it is greyed: the button follows its setting's enabling, and the line follows the button.
    FLimitHint = PlaceControl(new QLabel(lim), "lblLimitHint", 8, 148, 200, 16);
    {
        QFont f = FLimitHint->font();
        // A size in pixels does not grow with the screen's resolution as a point size does, so the
        // text keeps fitting the line's fixed height of 16.
        f.setPixelSize(12);
        FLimitHint->setFont(f);
        QPalette pal = FLimitHint->palette();
        pal.setColor(QPalette::WindowText, QColor(0x66, 0x66, 0x66));
        FLimitHint->setPalette(pal);
    }
    // Installed after the label exists, because the filter writes to the label as soon as the
    // button's enabling changes.
    FLimitTest->installEventFilter(this);
    // The controls below the line sit lower by its height.
    constexpr int kHint = 18;
    SmGrid<TApplRadioBtnsGridWidget>(
        st, lim, "rgLimitRunUntil", "RunUntil", "Run Until",
        {.Items = {"Stop/Single", "Failures", "Waveforms"}, .Columns = 3, .X = 8, .Y = 168 + kHint, .W = 212, .H = 22});
    // Setting and caption both come from the binding, so they are always replaced as a pair. A new
    // mnemonic under the old caption would mislabel the number.
    FLimitNumber =
        SmEditor(st, lim, "edLimitNumberOf", FLimitBinding.NumberEditor, FLimitBinding.NumberLabel, 8, 212 + kHint);
    SmGrid<TApplCheckBtnsGridWidget>(
        st, lim, "cbgLimitAction", "Action", "Select Action",
        {.Items = {"Beep", "Save", "Stop"}, .Columns = 3, .X = 8, .Y = 276 + kHint, .W = 200, .H = 22});
    SmGrid<TApplRadioBtnsGridWidget>(st, lim, "rgLimitIf", "If", "If",
                                     {.Items = {"Any Fail", "All Pass", "All Fail", "Any Pass"},
                                      .Columns = 2,
                                      .X = 8,
                                      .Y = 318 + kHint,
                                      .W = 200,
                                      .H = 44});
    SmGrid<TApplCheckBtnsGridWidget>(
        st, lim, "cbgLimitOn", ":Shadow:On", "On",
        {.Items = {"1", "2", "3", "4"}, .Columns = 4, .X = 8, .Y = 382 + kHint, .W = 200, .H = 22});
    // Carries the group of the selected slot. The radio grids inside keep their short names and
    // change slot with the group alone.
    FLimitPanel = Panel(lim, "mnpnlLimParams", FLimitBinding.SlotGroup, 0, 408 + kHint, 216, 330);
    SmGrid<TApplRadioBtnsGridWidget>(st, FLimitPanel, "rgLimitMode", "Mode", "Mode",
                                     {.Items = {"Center", "Limit"}, .Columns = 2, .X = 8, .Y = 18, .W = 200, .H = 22});
    SmGrid<TApplRadioBtnsGridWidget>(
        st, FLimitPanel, "rgLimitCenterMode", "CenterMode", "Center",
        {.Items = {"Current Mean", "User Defined"}, .Columns = 2, .X = 8, .Y = 60, .W = 200, .H = 22});
    SmGrid<TApplRadioBtnsGridWidget>(st, FLimitPanel, "rgLimitDelta", "Delta", "Delta",
                                     {.Items = {"Std Deviation", "User Defined", "User Defined %"},
                                      .Columns = 1,
                                      .X = 8,
                                      .Y = 102,
                                      .W = 200,
                                      .H = 66});
    // This editor and the next one serve different settings in turn. The binding says which, and
    // gives the caption that goes with it.
    FLimitFirst =
        SmEditor(st, FLimitPanel, "edUpLimitOrCentre", FLimitBinding.FirstEditor, FLimitBinding.FirstLabel, 8, 184);
    FLimitSecond =
        SmEditor(st, FLimitPanel, "edLowLimitOrDelta", FLimitBinding.SecondEditor, FLimitBinding.SecondLabel, 112, 184);
    SmGrid<TApplRadioBtnsGridWidget>(
        st, FLimitPanel, "rgLimitFailWhen", "FailWhen", "Fail When",
        {.Items = {"Outside", "Inside", "Allways"}, .Columns = 3, .X = 8, .Y = 248, .W = 200, .H = 22});
    SmGrid<TApplRadioBtnsGridWidget>(
        st, FLimitPanel, "rgLimitNotFound", "NotFound", "Measure Not Found",
        {.Items = {"Ignore", "Fail", "Pass"}, .Columns = 3, .X = 8, .Y = 290, .W = 200, .H = 22});
    // Replaces the placeholders "1" to "4" with the texts of the measured parameters and writes
    // the hint for the first time.
    FillLimitSlotList();
    // The form is listed once the slot grid and the hint exist, since a refresh through the list
    // uses both.
    TLiveMeasMenus::Add(this);
    // Sets what building left open: which panels are visible, whether the trace-to-trace button is
    // enabled, and the help context of the statistics editor. Called from a constructor, this
    // reaches the version of this class and not one of a derived class.
    ChangeFewMnemonics();
}

// Taken off the list before the base class and the child controls are destroyed, so that the hook
// no longer finds this form.
TMeas_SM_Apple::~TMeas_SM_Apple() { TLiveMeasMenus::Remove(this); }

// Builds the complete list first and hands it to the grid in one call. The constructor, each show
// of the form and the limit test's hook come here.
void TMeas_SM_Apple::FillLimitSlotList() {
    std::vector<std::string> items;
    for (const std::string& item : LimitSlotListItems(FState)) items.push_back(LimitSlotItemText(item));
    FLimitSlots->SetItems(items);
    UpdateLimitHint();
}

// An empty hint leaves a blank line instead of hiding the label, so the controls below keep their
// places.
void TMeas_SM_Apple::UpdateLimitHint() { FLimitHint->setText(QString::fromStdString(LimitTestHint(FState))); }

bool TMeas_SM_Apple::eventFilter(QObject* watched, QEvent* e) {
    // Qt sends EnabledChange after the state has changed. The event just gives the moment, and the
    // text itself is worked out from the program state. The event then goes on to the base class,
    // so the button still handles it.
    if (watched == FLimitTest && e->type() == QEvent::EnabledChange) UpdateLimitHint();
    return TAppleSideMenuForm::eventFilter(watched, e);
}

void TMeas_SM_Apple::SetTraceToTrace(bool on) {
    FTraceToTrace = on;
    // The caption names what the next click will show, not what is shown now.
    FInterSignal->SetCaption(on ? "Single-trace Measurements" : "Trace-to-trace Measurements");
    SetVisibilityOfParametersDependingOnInterChannel();
}

void TMeas_SM_Apple::SetVisibilityOfParametersDependingOnInterChannel() {
    // The user's choice and the button's enabling are kept apart. If the choice is on and a source
    // without trace-to-trace measurements is selected, the X and Y lists come back, yet
    // FTraceToTrace stays true, and the panel returns with the next source that allows it.
    const bool on = FTraceToTrace && FInterSignal->isEnabled();
    FXParam->setVisible(!on);
    FYParam->setVisible(!on);
    FTraceToTracePanel->setVisible(on);
    FSource2->setVisible(on);
}

void TMeas_SM_Apple::FollowSettings() {
    // Either binding is enough to ask for an update. When both equal the stored ones the controls
    // are left alone, so a settings change that has no effect here costs two comparisons.
    if (!(MeasMenuBinding(FState) == FBinding) || !(LimitMenuBinding(FState) == FLimitBinding)) UpdateMnemonics();
}

void TMeas_SM_Apple::ChangeFewMnemonics() {
    // Rebinding can cause updates that lead back here, and such a nested call ends at once. The
    // flag is cleared on the last line, so an early return added in between would block every
    // later rebinding.
    if (FRebinding) return;
    FRebinding = true;
    FBinding = MeasMenuBinding(FState);
    // Has to come before the next line, which asks the button whether it is enabled.
    FInterSignal->setEnabled(FBinding.TraceToTraceEnabled);
    SetVisibilityOfParametersDependingOnInterChannel();
    if (FScalar->GroupMnem() != FBinding.SourceGroup) FScalar->SetGroupMnem(FBinding.SourceGroup);
    for (TMnemonicPanel* p : FDefinition)
        if (p->GroupMnem() != FBinding.SourceGroup) p->SetGroupMnem(FBinding.SourceGroup);
    // The channels have no spectrum settings: there the spectrum controls are bound to nothing.
    const bool fftUnused = FBinding.FftGroup == "N/U";
    // Without spectrum settings the panel keeps the group it has, and its controls are unbound one
    // by one below.
    if (!fftUnused && FFft->GroupMnem() != FBinding.FftGroup) FFft->SetGroupMnem(FBinding.FftGroup);
    for (auto& [w, mnemonic] : FFftControls) Rebind(w, fftUnused ? TAppl_Switcher::kNoneHandler : mnemonic);
    // The two panels share one place, so their visibility is set from the same flag, one the
    // opposite of the other.
    FFft->setVisible(FBinding.FftPanelVisible);
    FScalar->setVisible(!FBinding.FftPanelVisible);
    Rebind(FUpper, FBinding.UpperThresh);
    Rebind(FMiddle, FBinding.MiddleThresh);
    Rebind(FLower, FBinding.LowerThresh);
    Rebind(FLeftMargin, FBinding.LeftMargin);
    Rebind(FRightMargin, FBinding.RightMargin);
    Rebind(FStat, FBinding.StatEditor);
    // The statistics editor changes its meaning with its binding, so the help context and the
    // caption have to change with it.
    FStat->setProperty("helpContext", FBinding.StatHelpContext);
    SetControlLabel(FStat, FBinding.StatLabel);
    FLimitBinding = LimitMenuBinding(FState);
    // Selecting another slot changes this group. The two editors below may also need another
    // mnemonic and caption for it, which the group alone would not give them.
    if (FLimitPanel->GroupMnem() != FLimitBinding.SlotGroup) FLimitPanel->SetGroupMnem(FLimitBinding.SlotGroup);
    Rebind(FLimitFirst, FLimitBinding.FirstEditor);
    SetControlLabel(FLimitFirst, FLimitBinding.FirstLabel);
    Rebind(FLimitSecond, FLimitBinding.SecondEditor);
    SetControlLabel(FLimitSecond, FLimitBinding.SecondLabel);
    Rebind(FLimitNumber, FLimitBinding.NumberEditor);
    SetControlLabel(FLimitNumber, FLimitBinding.NumberLabel);
    FRebinding = false;
}

void TMeas_SM_Apple::showEvent(QShowEvent* e) {
    FTraceToTracePanel->move(0, FTraceToTracePanel->y());
    // Refreshed at each show, so parameters that changed while the form was hidden appear with
    // their present texts.
    FillLimitSlotList();
    SetVisibilityOfParametersDependingOnInterChannel();
    TAppleSideMenuForm::showEvent(e);
}

void RegisterMeasSideMenu() {
    // The frame gets a factory and calls it with the state and owner for the form it wants, so
    // nothing is built at registration.
    RegisterSideMenuForm(
        SMMeas, [](TProgramState& st, QWidget* owner) -> TAppleSideMenuForm* { return new TMeas_SM_Apple(st, owner); });
}

void InstallMeasSideMenuHooks(TProgramState& st) {
    // The hook is stored inside the state it points to. The pointer stays right as long as the
    // state keeps its address, so the state must not be moved while the hook is installed.
    TProgramState* p = &st;
    st.Analysis.Limit.Hooks.FillLimitSlotList = [p] {
        TLiveMeasMenus::ForEach(*p, [](TMeas_SM_Apple& f) { f.FillLimitSlotList(); });
    };
}

// Takes away the limit test's way to the forms. Forms still open stay in the live list until their
// destructors remove them.
void RemoveMeasSideMenuHooks(TProgramState& st) { st.Analysis.Limit.Hooks.FillLimitSlotList = nullptr; }

}  // namespace zs::gui
