#pragma once
// A window's widgets as the language texts see them: the widget tree described as a language form
// (core/LanguageForm.h), translated from the current language file and applied back, or written into
// the English template.
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
// A language form takes its texts from the current language file when it is made: every side menu, the
// splash, the about box, the start dialogs, the information window and the other dialogs call this as
// the last step of making their controls (the form's object name is its section of the file).
void TranslateLanguageForm(TProgramState& st, QWidget& form);
// A control that shows live data (a value read from the instrument, a text set as the state changes):
// it has no text of its own in the language file, so the file neither records nor replaces it.
void MarkDataField(QWidget& control);

// The English template's forms after the main window, in the file's order: each is made owned by the
// main window, written and freed.
struct TTemplateForm {
    const char* Name;
    std::function<std::unique_ptr<QWidget>(TProgramState& st, QWidget* owner)> Make;
};
const std::vector<TTemplateForm>& TemplateForms();
// The main window and the template's forms, written into the English template.
void StoreWindowTexts(TProgramState& st, TLangIniFile& file, QWidget& mainWindow, const std::string& name);

}  // namespace zs::gui
