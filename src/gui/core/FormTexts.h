#pragma once
// A window's widgets as the language texts see them: the widget tree described as a language form
// (core/LanguageForm.h), translated from the current language file and applied back, or written into
// the English template.
#include <string>

#include "core/LanguageForm.h"

class QWidget;

namespace zs {
struct TProgramState;
}

namespace zs::gui {

// The form's controls by their kind; `name` is the form's name when the widget has none.
TLangForm DescribeForm(QWidget& form, const std::string& name);
// Gives each described widget its (translated) texts, and the form its caption.
void ApplyFormTexts(QWidget& form, const TLangForm& texts);
// Translates the window from the current language file when a language is loaded and the English file
// exists; otherwise nothing changes.
void TranslateWindowTexts(TProgramState& st, QWidget& form, const std::string& name);
// The main window and the dialogs that exist, written into the English template.
void StoreWindowTexts(TProgramState& st, TLangIniFile& file, QWidget& mainWindow, const std::string& name);

}  // namespace zs::gui
