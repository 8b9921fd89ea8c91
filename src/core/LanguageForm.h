#pragma once
// Translation of forms from the language file, without widgets: the GUI describes a form as a tree of
// controls, asks for the texts they get, and applies them. The same tree is written into the English
// template. Entries are keyed by the control's path within its form: a container adds "Menu Panel ",
// "Panel ", "Table Ctrl " or "Group Box " and its name to the path of its children.
#include <string>
#include <utility>
#include <vector>

namespace zs {

class TAppleHandler;
class TLangIniFile;
class IDialogService;
struct TCoreTier;

enum class TLangControlKind {
    ApplMenuPanel,
    Panel,
    TabControl,
    GroupBox,
    Button,
    Label,
    StaticText,
    SpeedButton,
    CheckBox,
    SideCommandButton,
    PassiveButton,
    EditBox,
    StatusBar,
    ProgressBar,
    PaintBox,
    Bevel,
    ValueEditor,
    MainCommandButton,
    ListView,
    ButtonGrid,
    DropDownListBox,
    Other,
};

struct TLangControl {
    TLangControl() = default;
    TLangControl(std::string name, TLangControlKind kind, std::string caption = {})
        : Name(std::move(name)), Kind(kind), Caption(std::move(caption)) {}

    std::string Name;  // the component name
    TLangControlKind Kind = TLangControlKind::Other;
    std::string Caption;                 // text, or a menu panel's panel caption
    std::string Hint;                    // main command buttons
    std::vector<std::string> MenuItems;  // main command buttons: the drop menu
    std::vector<std::string> Items;      // button grids, drop-down lists, tab controls
    std::vector<std::string> Columns;    // list views
    TAppleHandler* Handler = nullptr;    // value editors: the bound setting
    std::vector<TLangControl> Children;  // containers
    void* Tag = nullptr;                 // the widget, for the GUI
};

struct TLangForm {
    std::string Name;
    std::string Caption;
    std::vector<TLangControl> Controls;  // direct children
};

bool IsLangContainer(TLangControlKind kind);
// A list as comma text: items holding blanks, commas or quotes are quoted.
std::string ToCommaText(const std::vector<std::string>& items);
std::vector<std::string> FromCommaText(const std::string& text);

// Translates the form from the file: its caption from the section of its full name, its controls
// from the section of its name without a trailing "_1". Messages go to `dialogs`.
void TranslateForm(TLangIniFile& file, TLangForm& form, IDialogService& dialogs);
// Writes the form's texts (the English template).
void StoreFormTexts(TLangIniFile& file, const TLangForm& form);
// What a language form does when it is created: translate itself when a language is loaded and the
// English file exists.
void TranslateNewLanguageForm(TCoreTier& st, TLangForm& form);

}  // namespace zs
