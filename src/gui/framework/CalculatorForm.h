#pragma once
// The calculator keypad's form: its own value editor bound to the calling editor's setting, the
// Min/Mid/Max, digit and suffix keys pressed through the keypad's settings, and the Enter, Cancel, Clr,
// back-space and exponent buttons. The modal run and the key rules are the keypad logic's.
#include <QDialog>
#include <QPoint>

#include <string>
#include <vector>

#include "framework/FrameworkTier.h"
#include "framework/controls/CalculatorKeypad.h"

class QPushButton;

namespace zs::gui {

class TApplEditorWidget;
class TApplCheckBtnsGridWidget;

class TCalc_SM_Apple : public QDialog, public ICalculatorForm {
public:
    explicit TCalc_SM_Apple(TFrameworkTier& st, QWidget* parent = nullptr);

    void SetCaption(const std::string& caption) override;
    void BindEditor(const std::string& fullMnemonic) override;
    TValueEditorLogic* Editor() override;
    int ShowModal() override { return exec(); }
    void CloseWith(int modalResult) override { done(modalResult); }
    bool IsShown() const override { return isVisible(); }

    TApplEditorWidget* EditorWidget() const { return FEditor; }
    // The key of one of the keypad's settings, as its button presses it: ("Shadow:Digits", 6) is "1".
    void PressKey(const std::string& setting, int item);
    // Where the key with this caption ("7", "Enter", "Clr", ...) is: its widget (nullptr when there is none)
    // and the key's centre in it.
    struct TKeyPlace {
        QWidget* Widget = nullptr;
        QPoint Centre;
    };
    TKeyPlace Key(const std::string& caption) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void reject() override;

private:
    void Button(TCalcFormButton b);
    QPushButton* AddKey(const char* caption, int top, int left);

    TFrameworkTier& FSt;
    TApplEditorWidget* FEditor;
    std::vector<TApplCheckBtnsGridWidget*> FGrids;
};

// Makes the keypad form for the keypad logic (the window layer installs it).
void InstallCalculatorForm(TFrameworkTier& st);

}  // namespace zs::gui
