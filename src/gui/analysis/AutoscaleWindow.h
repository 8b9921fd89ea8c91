#pragma once
// The window autoscale shows while it runs: "Autoscaling..." with a progress bar and Cancel, modal to
// the program, above the main window. It does not block: autoscale runs on through the acquisitions.
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace zs {
struct TProgramState;
}

namespace zs::gui {

void InstallAutoscaleWindow(TProgramState& st, std::function<QWidget*()> mainWindow);
// The window itself (the English language file is written from one).
std::unique_ptr<QDialog> MakeAutoScalFrm(TProgramState& st, QWidget* owner);
void RemoveAutoscaleWindow(TProgramState& st);

}  // namespace zs::gui
