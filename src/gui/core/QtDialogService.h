#pragma once
// The dialog service of the program with a window system: the message dialog with free button
// captions and the plain message box, as modal Qt dialogs over the main window.
#include <QPointer>
#include <QWidget>

#include "common/DialogService.h"
#include "core/DialogQev.h"

namespace zs::gui {

class TQtDialogService : public IDialogService {
public:
    void SetOwner(QWidget* owner) { FOwner = owner; }
    // The program is ending (a termination signal before the main window): no more questions, each
    // answers as its dialog's close box would.
    void RefuseQuestions() { FRefusing = true; }
    void ShowMessage(const std::string& text) override;
    int Ask(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
            int defaultButton) override;
    void Beep() override;

private:
    QPointer<QWidget> FOwner;
    bool FRefusing = false;
};

// The program's message dialog: a large red mark, the text and up to three buttons ("N/U" hides one).
int ShowDlgQevForm(QWidget* owner, const TDlgQevRequest& r);

}  // namespace zs::gui
