#pragma once
// The dialog service of the program with a window system: the message dialog with free button
// captions and the plain message box, as modal Qt dialogs over the main window.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "common/DialogService.h"
#include "core/DialogQev.h"

namespace zs::gui {

class TQtDialogService : public IDialogService {
public:
    void SetOwner(QWidget* owner) { FOwner = owner; }
    // The program is ending (a termination signal): no more questions, each answers as its dialog's close
    // box would, and a message goes to stderr without waiting.
    void RefuseQuestions() { FRefusing = true; }
    // While this answers true, a plain message is shown without waiting for its OK: the caller (an
    // acquisition step, whose remote clients and acquisitions wait while it runs) goes on at once. A text
    // whose box is still open, waiting or not, is not shown a second time.
    void SetShowWithoutWaiting(std::function<bool()> when) { FShowWithoutWaiting = std::move(when); }
    void ShowMessage(const std::string& text) override;
    int Ask(const std::string& caption, const std::string& text, const std::vector<std::string>& buttons,
            int defaultButton) override;
    void Beep() override;

private:
    QPointer<QWidget> FOwner;
    bool FRefusing = false;
    std::function<bool()> FShowWithoutWaiting;
};

// The headless program's service: every question answers its default, and beeps are the desktop's.
class TNonInteractiveDesktopDialogs : public TNonInteractiveDialogService {
public:
    void Beep() override;
};

// The program's message dialog: a large red mark, the text and up to three buttons ("N/U" hides one).
int ShowDlgQevForm(QWidget* owner, const TDlgQevRequest& r);

}  // namespace zs::gui
