#pragma once
// The dialog of an exception that reached the message loop: its message, the stack trace on request,
// and the choice to continue or to end the program. The acquisition tick is held while it is open.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zs {
struct TProgramState;
}

namespace zs::gui {

class TExceptionDialog : public QDialog {
public:
    TExceptionDialog(const std::string& message, const std::string& stackTrace, QWidget* owner);
    QLabel* Message() const { return FMessage; }
    QPlainTextEdit* Details() const { return FDetails; }
    QPushButton* DetailsButton() const { return FDetailsButton; }
    QPushButton* ContinueButton() const { return FContinue; }
    QPushButton* TerminateButton() const { return FTerminate; }
    bool TerminateChosen() const { return FTerminateChosen; }

private:
    void ShowDetails();
    QLabel* FMessage;
    QPlainTextEdit* FDetails;
    QWidget* FDetailsPanel;
    QPushButton* FContinue;
    QPushButton* FTerminate;
    QPushButton* FDetailsButton;
    bool FTerminateChosen = false;
};

// Shows the dialog modally with the acquisition held, and puts the old hold back afterwards; true when
// the user chose to end the program.
bool ShowExceptionDialog(TProgramState& st, QWidget* owner, const std::string& message, const std::string& stackTrace);

}  // namespace zs::gui
