#pragma once
// The formula editor's form: the function's name, the formula line, the preview or error line, the keypad
// of the "Shadow:Formula:..." settings (sources, digits and operators, the algebra or trigonometry keys)
// and the OK, Cancel, Clear and cursor buttons. What the keys and edits do is the editor logic's.
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisTier.h"
#include "analysis/math/FormulaEditor.h"

class QLabel;
class QLineEdit;

namespace zs::gui {

class TApplCheckBtnsGridWidget;
class TApplRadioBtnsGridWidget;
class TApplePassiveBtnWidget;

class TFormulaEditor_SmA : public QDialog {
public:
    TFormulaEditor_SmA(TAnalysisTier& st, TFormulaEditorTarget target, QWidget* parent = nullptr);
    ~TFormulaEditor_SmA() override;

    TFormulaEditorLogic& Logic() { return *FLogic; }
    QLineEdit* FormulaEdit() const { return FFormula; }
    QLabel* ErrorLabel() const { return FError; }
    QLabel* CaptionLabel() const { return FCaption; }
    // A button by its caption ("OK", "Cancel", "Clear", "Del", ...), nullptr when there is none.
    TApplePassiveBtnWidget* Button(const std::string& caption) const;
    TApplCheckBtnsGridWidget* AlgebraKeys() const { return FAlgebra; }
    TApplCheckBtnsGridWidget* TrigKeys() const { return FTrig; }

    // Runs the form modally: true when closed with OK. OK stores the text, anything else cancels.
    bool Run();

protected:
    void done(int result) override;

private:
    void Refresh();

    TAnalysisTier& FSt;
    std::unique_ptr<TFormulaEditorLogic> FLogic;
    QLabel* FCaption;
    QLabel* FError;
    QLineEdit* FFormula;
    TApplCheckBtnsGridWidget* FAlgebra;
    TApplCheckBtnsGridWidget* FTrig;
    std::vector<TApplePassiveBtnWidget*> FButtons;
    bool FClosed = false;
    bool FRefreshing = false;
};

// OpenFormulaEditor: the editor of function target.Function over its formula and text, owned by `owner`.
bool OpenFormulaEditor(TAnalysisTier& st, QWidget* owner, TFormulaEditorTarget target);

}  // namespace zs::gui
