#pragma once
// The windows over the logic of the user's value lists and of the pattern search: "Bit Rate List" (an
// edit field with the list below it), "Pattern Length List" (an editable drop-down) and "Find Pattern
// Trigger" (a progress bar while the search runs its steps, one per acquisition).
#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace zs {
class TBitRateListDialog;
class TFindPatternTrig;
class TPatternLengthListDialog;
class TSortedValueListDialog;
struct TProgramState;
}  // namespace zs

namespace zs::gui {

// A list dialog: it shows the logic's state after every edit and forwards its buttons; OK accepts.
class TValueListWindow : public QDialog {
public:
    // `simple`: the edit field above a list that is always shown, else an editable drop-down.
    TValueListWindow(TSortedValueListDialog& logic, const char* caption, bool simple, QWidget* parent);

    QLineEdit* Edit() const { return FEdit; }
    QListWidget* List() const { return FList; }
    QComboBox* Combo() const { return FCombo; }
    QLabel* Label1() const { return FLabel1; }
    QLabel* Label2() const { return FLabel2; }
    QPushButton* Button(const char* objectName) const;
    // Shows the logic's items, edit text, selection and button states.
    void Refresh();

    std::function<std::string()> Label1Text;
    std::function<std::string()> Label2Text;
    std::function<bool()> AddTypicalEnabled;

private:
    void TextEdited(const QString& text);
    void RowChosen(int row);

    TSortedValueListDialog& FLogic;
    QLineEdit* FEdit = nullptr;
    QListWidget* FList = nullptr;
    QComboBox* FCombo = nullptr;
    QLabel* FLabel1;
    QLabel* FLabel2;
    bool FRefreshing = false;
};

// "Find Pattern Trigger": closes itself when the search ends; closing it by hand cancels the search.
class TFindPatternWindow : public QDialog {
public:
    TFindPatternWindow(TFindPatternTrig& search, QWidget* parent);
    QProgressBar* Progress() const { return FProgress; }
    // Follows the search: its progress, and its end.
    void Follow();
    // Closed by the user (Escape, the close box): the search is cancelled.
    void reject() override;

private:
    TFindPatternTrig& FSearch;
    QProgressBar* FProgress;
};

// Installs the window hooks of the lists and of the pattern search; `mainWindow` places them.
void InstallValueListWindows(TProgramState& st, std::function<QWidget*()> mainWindow);
void RemoveValueListWindows(TProgramState& st);

}  // namespace zs::gui
