/*
 * Builds the math menu and keeps it pointed at one function, FActive, counted from 0. The
 * constructor creates a sub-panel for each category at the same place, and ChangeFewMnemonics
 * shows the one named by the current MathMenuBinding and moves both pages to that function's
 * group. Changes arrive through SetActiveFunction, ActiveSignalChanged or FollowSettings, which
 * rebind when the function or the text made by Signature has changed. The registration functions
 * at the end also install and remove the hook through which the "Edit..." button opens the formula
 * editor.
 */
#include "gui/analysis/MathSideMenu.h"

#include <QLabel>

#include "analysis/math/FunctionFormula.h"
#include "analysis/math/MathFunctions.h"
#include "display/ScreenLabels.h"
#include "gui/analysis/AnalysisMenuControls.h"
#include "gui/analysis/FormulaEditorForm.h"
#include "gui/core/QtText.h"
#include "gui/framework/DropDownListBoxWidget.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

constexpr int kSubTop = 236;  // where the category sub-panels sit on the "Function" page, below the category
constexpr int kTdrTop = 37;

using menu::Editor;
using menu::Grid;

// The number k counts from 1 and goes into both texts: 2 gives the mnemonic "Source2" and the
// label "Source 2". Sub-panels asking for the same k therefore use the same mnemonic, and the
// function is told apart by the page's group.
TSourceListBox* Source(TProgramState& st, QWidget* parent, const char* name, int k, int x, int y) {
    auto* s = PlaceControl(new TSourceListBox(parent, st.Env()), name, x, y, 100, 24);
    s->SetMnemonics("Source" + std::to_string(k));
    s->ApplCompLabel()->SetText("Source " + std::to_string(k));
    return s;
}

// All category panels share one position, so each starts hidden and ChangeFewMnemonics decides
// which is shown. Without the explicit hide, Qt would show them all together with their parent
// page.
QWidget* Panel(QWidget* parent, const char* name, int height) {
    auto* p = PlaceControl(new QWidget(parent), name, 0, kSubTop, 216, height);
    p->hide();
    return p;
}

// The head of both pages: the four exclusive function buttons, "On" and "Visible".
void PageHead(TProgramState& st, QWidget* page, const char* prefix) {
    for (int k = 0; k < 4; ++k) {
        auto* b = new TApplSourceOnOffBtnWidget(st.Env(), page);
        const std::string n = std::to_string(k + 1);
        b->setObjectName(QString::fromStdString(prefix + n));
        // Buttons are 48 wide in steps of 52, so k = 2 puts "F3" at x 112 and "F4" ends at 212.
        b->setGeometry(8 + 52 * k, 28, 48, 24);
        b->Control().SetCaption("F" + n);
        b->Control().SetMnemonics(":SHADOW:Select:Func" + n);
    }
    menu::OnOff(st, page, "btnOn", "On", "On", 8, 58);
    menu::OnOff(st, page, "btnVisible", "Visible", "Visible", 112, 58);
}

}  // namespace

TMath_SM_Apple::TMath_SM_Apple(TProgramState& st, QWidget* owner) : TAppleSideMenuForm(st, owner) {
    setObjectName("Math_SM_Apple");
    // The selected function is read from the state first, because the button states and the group
    // name of both pages are derived from it.
    FActive = MathMenuSelectedFunction(st);
    FollowMathFunctionButtons(st, FActive);
    // FActive counts from 0 and the groups from 1, so function 0 belongs to group "F1".
    const std::string group = "F" + std::to_string(FActive + 1);

    // ---- "Function" ----
    FFunction = AddPage("Function", group);
    FFunction->setObjectName("pnlFunction");
    FFunction->setProperty("tag", 1);
    PageHead(st, FFunction, "btnFunc");
    Grid<TApplRadioBtnsGridWidget>(
        st, FFunction, "grdCategory", "Category", "Category",
        {"Arithmetic", "Algebra", "Trigonometry", "FFT", "Bit Operation", "Miscellaneous", "Formula Editor"}, 2, 8, 136,
        204);

    // Arithmetic.
    QWidget* a = FSubPanels[mmpArithm] = Panel(FFunction, "pnlArithm", 330);
    Grid<TApplRadioBtnsGridWidget>(st, a, "grdArithmOp", "ArithmOp", "Operation",
                                   {"Add", "Subtract", "Multiply", "Divide", "Ceil", "Floor", "Fix", "Round",
                                    "Absolute", "Invert", "Common", "Rescale"},
                                   3, 8, 16, 204);
    Source(st, a, "lbSource1", 1, 8, 130);
    Source(st, a, "lbSource2", 2, 112, 130);
    Editor(st, a, "edResMult", "ResMult", "Factor", 8, 176);
    Editor(st, a, "edResOffset", "ResOffset", "Offset", 112, 176);
    Editor(st, a, "edRoundTo", "RoundTo", "Round To", 8, 240);
    Editor(st, a, "edConst", "Const", "Constant", 112, 240);

    // Algebra.
    QWidget* al = FSubPanels[mmpAlgebra] = Panel(FFunction, "pnlAlgebra", 330);
    Source(st, al, "lbSource1", 1, 8, 16);
    Source(st, al, "lbSource2", 2, 112, 16);
    Grid<TApplRadioBtnsGridWidget>(
        st, al, "grdAlgebraOp", "AlgebraOp", "Operation",
        {"Exp (e)", "Ln", "Exp (10)", "Lg", "Exp (a)", "Log (a)", "Differentiate", "Integrate", "Square (x\xC2\xB2)",
         "Square Root", "Cube (x\xC2\xB3)", "Power (a)", "Inverse", "SqRt of the Sum"},
        2, 8, 60, 204);
    Editor(st, al, "edLogBase", "LogBase", "Base a", 8, 246);
    Editor(st, al, "edPowerExp", "PowerExp", "Exponent a", 112, 246);

    // Trigonometry.
    QWidget* t = FSubPanels[mmpTrigonom] = Panel(FFunction, "pnlTrigonom", 300);
    Grid<TApplRadioBtnsGridWidget>(st, t, "grdTrigonOp", "TrigonOp", "Operation",
                                   {"Sine", "Asine", "Cosine", "ACosine", "Tangent", "Atangent", "Cotangent",
                                    "ACotangent", "SineH", "CosineH", "TangentH", "CotangentH"},
                                   2, 8, 16, 204);
    Source(st, t, "lbSource1", 1, 8, 184);
    // Kept in a member because its label changes with the binding; the text given here is replaced
    // at the end of the constructor.
    FTrigFactor = Editor(st, t, "edYScaleRad", "YScaleRad", "Radian / Vert div", 112, 178);

    // FFT.
    QWidget* f = FSubPanels[mmpFFT] = Panel(FFunction, "pnlFFT", 330);
    Source(st, f, "lbSource1", 1, 8, 16);
    Grid<TApplRadioBtnsGridWidget>(
        st, f, "grdFFTOp", "FFTOp", "Operation",
        {"FFT (Complex)", "IFFT (Complex)", "FFT Magnitude", "FFT Phase", "FFT Real", "FFT Imaginary"}, 2, 8, 60, 204);
    Grid<TApplRadioBtnsGridWidget>(st, f, "grdWindow", "Window", "Window",
                                   {"Rectangular", "Hamming", "Hanning", "Flattop", "Blackman-Harris", "Kaiser-Bessel"},
                                   2, 8, 148, 204);
    Grid<TApplCheckBtnsGridWidget>(st, f, "grdSuppress", "Suppress", "Suppress", {"DC", "Phase"}, 2, 8, 236, 204);
    Editor(st, f, "edSupprLevel", "SupprLevel", "Suppression Level", 8, 276);

    // Bit operations.
    QWidget* bo = FSubPanels[mmpBitOp] = Panel(FFunction, "pnlBitOp", 400);
    Grid<TApplRadioBtnsGridWidget>(st, bo, "grdBitOp", "BitOp", "Operation",
                                   {"AND", "NAND", "OR", "NOR", "XOR", "NXOR", "NOT"}, 4, 8, 16, 204);
    Grid<TApplCheckBtnsGridWidget>(st, bo, "grdSorceInvert", "SorceInvert", "Operand Inversion",
                                   {"Operand 1", "Operand 2", "Operand 3", "Operand 4"}, 2, 8, 80, 204);
    for (int k = 1; k <= 4; ++k) {
        // Each operand takes a row of 64 pixels, from y 150 for the first to y 342 for the fourth.
        // The source list is set 6 lower than the threshold editor beside it.
        const int y = 150 + 64 * (k - 1);
        const std::string ks = std::to_string(k);
        Source(st, bo, ("lbSource" + ks).c_str(), k, 8, y + 6);
        Editor(st, bo, ("edThresh" + ks).c_str(), "Thresh" + ks, "Threshold " + ks, 112, y);
    }

    // Miscellaneous.
    QWidget* m = FSubPanels[mmpMisc] = Panel(FFunction, "pnlMisc", 460);
    Grid<TApplRadioBtnsGridWidget>(st, m, "grdMiscOp", "MiscOp", "Operation",
                                   {"Linear Interpolation", "Sin(x)/x Interpolation", "Trend", "Smoothing"}, 1, 8, 16,
                                   204);
    Source(st, m, "lbSource1", 1, 8, 130);
    Source(st, m, "lbSource2", 2, 112, 130);
    Editor(st, m, "edSignalLen", "SignalLen", "Signal Length", 8, 176);
    Editor(st, m, "edNComponents", "NComponents", "Components", 112, 176);
    // Its caption is wider than a column: nothing beside it.
    Editor(st, m, "edSmoothLen", "SmoothLen", "Smoothing Window", 8, 240);
    Grid<TApplRadioBtnsGridWidget>(
        st, m, "grdTrendMeas", "TrendMeas", "Trend of",
        {"Period", "Freq", "PosWidth", "NegWidth", "RiseTime", "FallTime", "PosDuty", "NegDuty"}, 2, 8, 304, 204);
    // Gets no mnemonic here, since its full path contains the function's group; ChangeFewMnemonics
    // sets it and must do so again whenever the function changes.
    FMeasParams = PlaceControl(new TFlyListBox(m, st.Env()), "lbMeasParams", 8, 418, 100, 24);
    FMeasParams->ApplCompLabel()->SetText("Parameter");
    Grid<TApplRadioBtnsGridWidget>(st, m, "grdHistScale", "HistScale", "Scale", {"1", "2", "5", "10"}, 4, 112, 418,
                                   100);

    // Debug functions (never chosen by the category selector).
    QWidget* d = FSubPanels[mmpDebug] = Panel(FFunction, "pnlDebug", 420);
    Grid<TApplRadioBtnsGridWidget>(st, d, "grdDebugFncOp", "DebugFncOp", "Operation",
                                   {"DbgHist", "DbgBranchDef", "LowJitter"}, 2, 8, 16, 204);
    for (int k = 1; k <= 3; ++k) Source(st, d, ("lbSource" + std::to_string(k)).c_str(), k, 8 + 70 * (k - 1), 84);
    // A container of its own lets these editors and grids be shown or hidden with one call,
    // separately from the operation and sources above them.
    FLowJitter = PlaceControl(new QWidget(d), "pnlLowJitter", 0, 124, 216, 300);
    Editor(st, FLowJitter, "edLJFreq", "LJ:Freq", "Frequency", 8, 16);
    Editor(st, FLowJitter, "edLJPhase", "LJ:Phase", "Phase", 112, 16);
    Editor(st, FLowJitter, "edLJRefAmpl", "LJ:RefAmpl", "Ref Amplitude", 8, 80);
    Editor(st, FLowJitter, "edLJRefOffset", "LJ:RefOffset", "Ref Offset", 112, 80);
    Editor(st, FLowJitter, "edLJDelRefAmpl", "LJ:DelRefAmpl", "Delayed Amplitude", 8, 144);
    Editor(st, FLowJitter, "edLJDelRefOffset", "LJ:DelRefOffset", "Delayed Offset", 112, 144);
    Grid<TApplRadioBtnsGridWidget>(st, FLowJitter, "grdLJXParMode", "LJ:XParMode", "X Parameters", {"Auto", "Manual"},
                                   2, 8, 208, 100);
    Grid<TApplRadioBtnsGridWidget>(st, FLowJitter, "grdLJYParMode", "LJ:YParMode", "Y Parameters", {"Auto", "Manual"},
                                   2, 112, 208, 100);

    // Formula.
    QWidget* fo = FSubPanels[mmpFormula] = Panel(FFunction, "pnlFormula", 120);
    auto* edit = PlaceControl(new TApplePassiveBtnWidget(st.Env(), fo), "btnEdit", 8, 16, 100, 24);
    edit->SetCaption("Edit...");
    // The editor is reached through the hook, so the code that registered the menu decides whether
    // it is modal. In a modal run the call returns after the editor has closed, and
    // UpdateMnemonics then picks up the new formula. Otherwise it returns at once, and a later
    // FollowSettings notices the changed formula line through Signature. FActive is read at the
    // click, not when the handler is made.
    edit->Control().OnClick = [this] {
        CallHook(FState.Analysis.Meas.Hooks.OpenFormulaEditor, FActive);
        UpdateMnemonics();
    };
    // Makes the button reachable by object name through Button, like the page's other buttons.
    FButtons.push_back(edit);
    FFormulaLine = PlaceControl(new QLabel(fo), "memoFormula", 8, 48, 204, 60);
    FFormulaLine->setWordWrap(true);
    FFormulaLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FFormulaLine->setStyleSheet("background: white; color: black; border: 1px solid #808080; padding: 2px;");
    FFormulaLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The TDR/TDT note over the others while the function shows a TDR/TDT correction.
    FTdr = PlaceControl(new QLabel("TDR/TDT Process...", FFunction), "pnlTdrTdt", 0, kTdrTop, 216, 40);
    // FTdr is declared as a plain QWidget, but the object made just above is a QLabel, so the
    // static cast holds.
    static_cast<QLabel*>(FTdr)->setAlignment(Qt::AlignCenter);
    FTdr->setStyleSheet("background: #d8d8d8; color: black; font-weight: bold;");
    FTdr->hide();

    // The page's buttons.
    struct TPageButton {
        const char* Name;
        const char* Caption;
    };
    const TPageButton buttons[] = {{"btnSave", "Save.."}, {"btnMeasure", "Measure.."}, {"btnLabel", "Label"}};
    for (int k = 0; k < 3; ++k) {
        auto* b =
            PlaceControl(new TApplePassiveBtnWidget(st.Env(), FFunction), buttons[k].Name, 8 + 70 * k, 88, 66, 24);
        b->SetCaption(buttons[k].Caption);
        FButtons.push_back(b);
    }
    // These lookups depend on the loop above having filled FButtons, because Button gives nullptr
    // for a name it does not find. The handlers read FActive when clicked, so they need no renewal
    // when the function changes.
    Button("btnSave")->Control().OnClick = [this] { RequestSaveOfFunction(FState, FActive); };
    // Signals of the functions are numbered upward from snF1, so adding the zero-based index gives
    // the signal number.
    Button("btnMeasure")->Control().OnClick = [this] { MeasureSource(FState, snF1 + FActive); };
    Button("btnLabel")->Control().OnClick = [this] { ShowLabelsDialog(FState, snF1 + FActive); };

    // ---- "Scaling" ----
    FScaling = AddPage("Scaling", group);
    FScaling->setObjectName("pnlScaling");
    FScaling->setProperty("tag", 2);
    // The second head has its own name prefix, which keeps its function buttons distinct from
    // those of the "Function" page.
    PageHead(st, FScaling, "btnScaleFunc");
    Grid<TApplRadioBtnsGridWidget>(st, FScaling, "grdComplexScale", "ComplexScale", "Spectrum View",
                                   {"Magnitude", "Phase", "Real", "Imaginary"}, 2, 8, 100, 204);
    Grid<TApplRadioBtnsGridWidget>(st, FScaling, "grdVScaleType", "VScaleType", "Vertical Scale",
                                   {"Linear", "Logarithm"}, 2, 8, 164, 204);
    // Only one set of editors is visible at a time (the scales follow the spectrum view), so the dB and
    // phase editors sit where the volt editors are.
    const char* const sets[3][3] = {{"VoltScale", "VoltPosit", "VoltOffset"},
                                    {"DBScale", "DBPosit", "DBOffset"},
                                    {"PhaseScale", "PhasePosit", "PhaseOffset"}};
    const char* const labels[3] = {"Scale", "Position", "Offset"};
    // Within a set, scale goes to (8, 210), position to (112, 210) and offset to (8, 274), and the
    // three sets coincide.
    for (const auto& set : sets)
        for (int k = 0; k < 3; ++k)
            Editor(st, FScaling, (std::string("ed") + set[k]).c_str(), set[k], labels[k], k == 1 ? 112 : 8,
                   210 + (k == 2 ? 64 : 0));

    FZoom = std::make_unique<TZoomSideMenuPage>(st, *this);

    // Needs both pages and every slot of FSubPanels filled, as it dereferences them without a
    // test. FZoom alone is tested.
    ChangeFewMnemonics();
}

TMath_SM_Apple::~TMath_SM_Apple() = default;

TApplePassiveBtnWidget* TMath_SM_Apple::Button(const std::string& name) const {
    for (TApplePassiveBtnWidget* b : FButtons)
        if (b->objectName().toStdString() == name) return b;
    // Callers that use the result directly must pass the object name of a button already in
    // FButtons; the caption does not count.
    return nullptr;
}

// Joins the parts of a fresh binding that affect what is shown or bound into one string, so that a
// single comparison detects a change. Group "F2" with sub-panel 3 and nothing else gives
// "F2|3|||", and the same with the TDR/TDT note gives "F2|3||t|". Anything new that
// ChangeFewMnemonics takes from the binding should be added here too, or FollowSettings will not
// react to it.
std::string TMath_SM_Apple::Signature() const {
    TProgramState& st = FState;
    const TMathMenuBinding b = MathMenuBinding(st, FActive);
    return b.Group + "|" + std::to_string(b.SubPanel) + "|" + b.TrigFactorLabel + (b.TdrPanel ? "|t" : "|") +
           (b.LowJitterGroup ? "j|" : "|") + b.FormulaLine;
}

void TMath_SM_Apple::SetActiveFunction(int fn) {
    // An index outside 0 to kFunctionCount - 1 is ignored, and the menu stays on its current
    // function.
    if (fn < 0 || fn >= kFunctionCount) return;
    // The function kept is the one returned by FollowMathFunctionButtons, not fn itself.
    FActive = FollowMathFunctionButtons(FState, fn);
    // The zoom page is told of the new signal before the rebind, which refreshes that page's
    // mnemonics as well.
    if (FZoom) FZoom->MakeSourceOfActiveZone(SideOfMenu2(), snF1 + FActive);
    UpdateMnemonics();
}

void TMath_SM_Apple::FollowSettings() {
    // The buttons are checked first, because the signature compared below is made for FActive and
    // would describe the old function if another one had been chosen.
    const int next = FollowMathFunctionButtons(FState, FActive);
    if (next != FActive) {
        FActive = next;
        if (FZoom) FZoom->MakeSourceOfActiveZone(SideOfMenu2(), snF1 + FActive);
        UpdateMnemonics();
        // The rebind just requested covers the remaining checks, so they are skipped.
        return;
    }
    // With the same function, a changed category, label, note or formula still calls for a rebind.
    // If nothing changed, the zoom page gets its turn to follow its own settings.
    if (Signature() != FBoundSignature)
        UpdateMnemonics();
    else if (FZoom)
        FZoom->FollowSettings(SideOfMenu2());
}

void TMath_SM_Apple::ActiveSignalChanged(int signal) {
    // The offset from snF1 turns the signal into a function index, so snF1 itself selects function
    // 0. Signals that are not functions leave the menu as it is.
    if (IsFunctionSignal(signal)) SetActiveFunction(signal - snF1);
}

void TMath_SM_Apple::ChangeFewMnemonics() {
    FBinding = MathMenuBinding(FState, FActive);
    // Records what the controls are now bound to. If this were left out, FollowSettings would keep
    // finding a difference and rebind on every call.
    FBoundSignature = Signature();
    FFunction->SetGroupMnemonics(FBinding.Group);
    FScaling->SetGroupMnemonics(FBinding.Group);
    // At most one panel matches, so showing the new one also hides the previous one. The loop
    // visits all slots, which is why none may stay null.
    for (size_t k = 0; k < FSubPanels.size(); ++k) FSubPanels[k]->setVisible(static_cast<int>(k) == FBinding.SubPanel);
    FTrigFactor->ApplCompLabel()->SetText(FBinding.TrigFactorLabel);
    FLowJitter->setVisible(FBinding.LowJitterGroup);
    FTdr->setVisible(FBinding.TdrPanel);
    // Overlapping siblings are drawn in stacking order, so the note is brought to the top to cover
    // the controls beneath it.
    if (FBinding.TdrPanel) FTdr->raise();
    FFormulaLine->setText(Q(FBinding.FormulaLine));
    // The histicon parameter list is filed outside the function's group.
    FMeasParams->SetMnemonics(":NOGPIB:" + FBinding.Group + ":MeasParams");
    // The zoom page is built after the rest of the form and may not exist yet.
    if (FZoom) FZoom->ChangeFewZoomMnemonics(SideOfMenu2());
}

// The hook stores its own copies of owner and interactive and a pointer to st, because it runs
// long after this call has returned. The program state must therefore outlive the hook, or
// UnregisterMathSideMenu must be called first.
void RegisterMathSideMenu(TProgramState& st, std::function<QWidget*()> owner, bool interactive) {
    RegisterSideMenuForm(
        SMMath, [](TProgramState& s, QWidget* owner) -> TAppleSideMenuForm* { return new TMath_SM_Apple(s, owner); });
    TProgramState* p = &st;
    st.Analysis.Meas.Hooks.OpenFormulaEditor = [p, owner, interactive](int fn) {
        if (fn < 0 || fn >= kFunctionCount) return;
        // owner may be an empty function, and the editor then opens without a parent. It is asked
        // at each opening, so the parent can differ from one time to the next.
        QWidget* w = owner ? owner() : nullptr;
        if (interactive) {
            OpenFormulaEditor(*p, w, FunctionFormulaEditorTarget(*p, fn));
            // Runs once the modal editor has closed, whether with OK or not, since the result is
            // not looked at.
            UpdateFormulaControls(*p, fn);
            return;
        }
        // A run without a user must not wait in a modal window: the editor is shown and closes by itself
        // through a remote client's keys or the program's end.
        if (p->Analysis.FormulaEditor.Open) return;  // one at a time
        auto* form = new TFormulaEditor_SmA(*p, FunctionFormulaEditorTarget(*p, fn), w);
        // Nobody keeps the pointer to this form, so Qt deletes it when it closes.
        form->setAttribute(Qt::WA_DeleteOnClose);
        // Does for the non-modal form what the line after the modal call does above. Using the
        // form as context ends the connection along with it, and p and fn are copied because the
        // lambda outlives this call.
        QObject::connect(form, &QDialog::finished, form, [p, fn] { UpdateFormulaControls(*p, fn); });
        form->show();
    };
}

void UnregisterMathSideMenu(TProgramState& st) {
    RegisterSideMenuForm(SMMath, nullptr);
    // The hook holds a pointer to st, so clearing it here keeps it from being called after the
    // menu has been taken out of use.
    st.Analysis.Meas.Hooks.OpenFormulaEditor = nullptr;
}

}  // namespace zs::gui
