#pragma once
// The program's file dialogs. Where the desktop offers no dialog of its own (offscreen, a bare X server)
// Qt's own dialog is shown; it opens wide enough for its Name, Size, Type and Date Modified columns to
// show their texts whole, and widens its columns (and itself, within the screen) once the folder is read.
#include <QString>
#include <memory>

#include "core/SaveRecall.h"

class QFileDialog;
class QWidget;

namespace zs::gui {

// A save or open dialog as the setup, waveform, database, print and report dialogs show it.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, const TFileDialogSpec& spec, bool save);
// The dialog service of save and recall (the hooks RunSaveDialog and RunOpenDialog).
TFileDialogFunc FileDialogFunc(QWidget* owner, bool save);
// Sizes Qt's own dialog for its columns now and again whenever its model has read a folder; nothing
// for a desktop's own dialog.
void FitFileDialogColumns(QFileDialog& dlg);

}  // namespace zs::gui
