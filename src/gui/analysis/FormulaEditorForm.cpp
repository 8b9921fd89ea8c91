/*
 * Builds a modal formula editor around a TFormulaEditorLogic, which holds the text, the cursor and
 * the error line. Typing and the editing buttons change the logic, and its OnChanged callback runs
 * Refresh, which copies the state back into the widgets. The keypad grids are bound to settings by
 * mnemonic instead of calling the logic here. While the form is open its logic is registered in
 * the analysis state, and done() ends the edit with either Accept or Cancel.
 */
#include "gui/analysis/FormulaEditorForm.h"

#include <QLabel>
#include <QLineEdit>

#include <vector>

#include "framework/HandlerKinds.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/PlaceControl.h"
#include "gui/framework/ScrollPanelWidgets.h"

namespace zs::gui {

namespace {

// kModalOk has the value of QDialog::Accepted. done() takes any other result as a cancel,
// including the 0 that Escape passes through reject().
constexpr int kModalOk = 1, kModalCancel = 2;

// Copies the first n texts, so the array must hold at least n entries.
std::vector<std::string> Items(const char* const* texts, int n) { return {texts, texts + n}; }

}  // namespace

TFormulaEditor_SmA::TFormulaEditor_SmA(TAnalysisTier& st, TFormulaEditorTarget target, QWidget* parent)
    : QDialog(parent), FSt(st), FLogic(std::make_unique<TFormulaEditorLogic>(std::move(target))) {
    setObjectName("FormulaEditor_SmA");
    setWindowTitle(QString::fromStdString(FLogic->FunctionName()));
    setFixedSize(640, 360);
    TSettingsEnv& env = st.Env();

    FCaption = PlaceControl(new QLabel(QString::fromStdString(FLogic->Caption()), this), "lblCaption", 8, 8, 50, 24);
    FFormula = PlaceControl(new QLineEdit(this), "edFormula", 60, 8, 572, 24);
    FError = PlaceControl(new QLabel(this), "lblError", 60, 36, 572, 20);

    // The editing buttons; none closes the form but OK and Cancel.
    struct TEditKey {
        const char* Caption;
        const char* Name;
        void (TFormulaEditorLogic::*Action)();
    };
    const TEditKey keys[] = {{"|\xE2\x86\x90", "pbtnHome", &TFormulaEditorLogic::CursorHome},
                             {"\xE2\x86\x90", "pbtnLeft", &TFormulaEditorLogic::CursorLeft},
                             {"\xE2\x86\x92", "pbtnRight", &TFormulaEditorLogic::CursorRight},
                             {"\xE2\x86\x92|", "pbtnEnd", &TFormulaEditorLogic::CursorEnd},
                             {"Del", "pbtnDel", &TFormulaEditorLogic::DeleteBack},
                             {"Clear", "pbtnClear", &TFormulaEditorLogic::Clear}};
    // Six buttons 60 wide at a pitch of 64: the first starts at x = 60, the last at 380 and ends
    // at 440.
    int x = 60;
    for (const TEditKey& k : keys) {
        auto* b = PlaceControl(new TApplePassiveBtnWidget(env, this), k.Name, x, 60, 60, 24);
        b->SetCaption(k.Caption);
        // The member pointer is copied because the click handler outlives the loop and the local
        // key table. After the action the focus returns to the line, so typing can go on at once.
        auto action = k.Action;
        b->Control().OnClick = [this, action] {
            (FLogic.get()->*action)();
            FFormula->setFocus();
        };
        FButtons.push_back(b);
        x += 64;
    }
    auto* ok = PlaceControl(new TApplePassiveBtnWidget(env, this), "pbtnOK", 492, 324, 68, 26);
    ok->SetCaption("OK");
    ok->Control().SetModalResult(kModalOk);
    ok->Control().SetDefault(true);
    auto* cancel = PlaceControl(new TApplePassiveBtnWidget(env, this), "pbtnCancel", 564, 324, 68, 26);
    cancel->SetCaption("Cancel");
    cancel->Control().SetModalResult(kModalCancel);
    cancel->Control().SetCancel(true);
    FButtons.push_back(ok);
    FButtons.push_back(cancel);

    // The keypad: every key group is a setting of its own, bound by its full mnemonic. The function keys
    // are wide enough for their longest names ("SqRt of the Sum", "CotangentH").
    auto* pad = PlaceControl(new TApplMenuPanelWidget(this), "pnlKeypad", 8, 92, 624, 226);
    auto* src = PlaceControl(new TApplCheckBtnsGridWidget(env, pad), "grdSrc", 4, 18, 200, 72);
    src->SetItems({"Ch1", "Ch2", "Ch3", "Ch4", "F1", "F2", "F3", "F4", "M1", "M2", "M3", "M4"});
    src->Control().SetColumns(4);
    src->Control().SetByString(true);
    src->SetMnemonics(":Shadow:Formula:Src");
    src->ApplCompLabel()->SetText("Sources");
    auto* mr = PlaceControl(new TApplRadioBtnsGridWidget(env, pad), "grdMR", 4, 112, 200, 48);
    mr->SetItems({"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10"});
    mr->Control().SetColumns(5);
    mr->Control().SetByString(true);
    mr->SetMnemonics(":Shadow:Formula:MR");
    mr->ApplCompLabel()->SetText("Memory");
    // 24 keys in 4 columns make 6 rows, which at 24 pixels each fill the height of 144.
    auto* dig = PlaceControl(new TApplCheckBtnsGridWidget(env, pad), "grdDig", 212, 18, 160, 144);
    dig->SetItems({"+", "-", "*", "/", "7", "8", "9", "^",   "4", "5", "6", "pi",
                   "1", "2", "3", "e", "0", ".", ",", "Spc", "[", "]", "(", ")"});
    // A calculator pad: the keys run along the rows, 7 8 9 above 4 5 6 above 1 2 3.
    dig->Control().SetColumns(4);
    dig->Control().SetByString(true);
    dig->SetMnemonics(":Shadow:Formula:Dig");
    dig->ApplCompLabel()->SetText("Keys");
    auto* cat = PlaceControl(new TApplRadioBtnsGridWidget(env, pad), "grdCat", 380, 18, 240, 24);
    cat->SetItems({"Alg", "Trig"});
    cat->Control().SetColumns(2);
    cat->SetMnemonics(":Shadow:Formula:Cat");
    cat->ApplCompLabel()->SetText("Functions");
    FAlgebra = PlaceControl(new TApplCheckBtnsGridWidget(env, pad), "grdAlgebra", 380, 48, 240, 168);
    FAlgebra->SetItems(Items(FormulaAlgebraKeys(), 14));
    FAlgebra->Control().SetColumns(2);
    FAlgebra->SetMnemonics(":Shadow:Formula:Op");
    // Lies on the same rectangle as the algebra grid and is bound to the same setting, so only one
    // of the two may be visible; Refresh picks it. Both have 14 items in 2 columns, that is 7 rows
    // of 24 pixels.
    FTrig = PlaceControl(new TApplCheckBtnsGridWidget(env, pad), "grdTrig", 380, 48, 240, 168);
    // The setting has a key for each algebra item; the two past the trigonometry items stay blank.
    std::vector<std::string> trig = Items(FormulaTrigKeys(), 12);
    trig.resize(14);
    FTrig->SetItems(trig);
    FTrig->Control().SetColumns(2);
    FTrig->SetMnemonics(":Shadow:Formula:Op");

    // textEdited fires for the user's edits but not for setText, so the text Refresh writes does
    // not come back into the logic.
    connect(FFormula, &QLineEdit::textEdited, this,
            [this](const QString& text) { FLogic->SetText(text.toStdString(), FFormula->cursorPosition()); });
    connect(FFormula, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        // The user's moves only: putting the logic's text and cursor into the line moves it too.
        if (!FRefreshing && now != FLogic->Cursor()) FLogic->SetCursor(now);
    });
    // Set only once all the widgets Refresh touches exist; the direct call below then fills them
    // for the first time.
    FLogic->OnChanged = [this] { Refresh(); };
    FSt.Analysis.FormulaEditor.Open = FLogic.get();
    Refresh();
}

// Covers a form destroyed without done(). The entry is cleared only if it is still this form's
// logic, so one registered later by another form stays.
TFormulaEditor_SmA::~TFormulaEditor_SmA() {
    if (FSt.Analysis.FormulaEditor.Open == FLogic.get()) FSt.Analysis.FormulaEditor.Open = nullptr;
}

// Finds the first button with exactly this caption, or null when there is none; changing the "OK"
// caption would therefore detach the enabling in Refresh.
TApplePassiveBtnWidget* TFormulaEditor_SmA::Button(const std::string& caption) const {
    for (TApplePassiveBtnWidget* b : FButtons)
        if (b->Control().Caption() == caption) return b;
    return nullptr;
}

// The text goes in before the cursor because setText moves the cursor to the end: with "Ch1+" and
// a logic cursor of 2, the line first jumps to 4 and is then put back to 2. Equal text is not set
// again, since setText would also drop the selection and the undo history.
void TFormulaEditor_SmA::Refresh() {
    FRefreshing = true;
    const QString text = QString::fromStdString(FLogic->Text());
    if (FFormula->text() != text) FFormula->setText(text);
    if (FFormula->cursorPosition() != FLogic->Cursor()) FFormula->setCursorPosition(FLogic->Cursor());
    FRefreshing = false;
    FError->setText(QString::fromStdString(FLogic->ErrorLine()));
    // Through the button's own state, so that it is drawn disabled as well as refusing clicks.
    if (TApplePassiveBtnWidget* ok = Button("OK")) ok->Control().SetSwitherEnabled(FLogic->OkEnabled());
    // Value 1 is the second item of the category grid, "Trig". Without a category setting the
    // algebra keys are shown.
    const bool trig = FSt.Analysis.FormulaEditor.Cat && FSt.Analysis.FormulaEditor.Cat->GetValueForProgram() == 1;
    FAlgebra->setVisible(!trig);
    FTrig->setVisible(trig);
}

// A refused OK returns before QDialog::done, so the form stays open and exec() keeps running.
// FClosed lets Accept or Cancel run once only, even if done() is called again.
void TFormulaEditor_SmA::done(int result) {
    // OK only while the formula checks; Cancel, Escape and the close box put the formula in force back.
    if (result == kModalOk && !FLogic->OkEnabled()) return;
    if (!FClosed) {
        FClosed = true;
        if (result == kModalOk)
            FLogic->Accept();
        else
            FLogic->Cancel();
        if (FSt.Analysis.FormulaEditor.Open == FLogic.get()) FSt.Analysis.FormulaEditor.Open = nullptr;
    }
    QDialog::done(result);
}

bool TFormulaEditor_SmA::Run() { return exec() == kModalOk; }

// Blocks until the form closes and returns true only when it was accepted with OK; the form and
// its logic are destroyed on return.
bool OpenFormulaEditor(TAnalysisTier& st, QWidget* owner, TFormulaEditorTarget target) {
    TFormulaEditor_SmA form(st, std::move(target), owner);
    return form.Run();
}

}  // namespace zs::gui
