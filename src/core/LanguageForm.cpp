/*
 * Walks a form's control tree and either puts texts from a language file into it or writes its
 * texts out. TranslateForm and StoreFormTexts start two recursions that both name their entries
 * through PathsOf, so what one writes the other finds; a change to the naming or to the kinds
 * handled has to suit both. Reading alters the tree in place and, for value editors, the bound
 * handler's unit. Lists travel through a single entry as comma text.
 */
#include "core/LanguageForm.h"

#include <cstdio>

#include "common/DialogService.h"
#include "core/CoreTier.h"
#include "core/LangIniFile.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"

namespace zs {

namespace {

using K = TLangControlKind;

// The language selector's own list is filled at run time, not from the language file.
const char* const kLanguageListPath = "Menu Panel rmpUtilMain.lbswLanguage";

// The trailing blank is part of the entry name: a panel "pnlA" becomes "Panel pnlA". Changing a
// word here orphans the entries of existing language files.
const char* GroupWord(K kind) {
    switch (kind) {
        case K::ApplMenuPanel: return "Menu Panel ";
        case K::Panel: return "Panel ";
        case K::TabControl: return "Table Ctrl ";
        case K::GroupBox: return "Group Box ";
        default: return "";
    }
}

// Kinds whose caption entry is their text.
bool TakesCaption(K kind) {
    switch (kind) {
        case K::ApplMenuPanel:
        case K::Panel:
        case K::GroupBox:
        case K::Button:
        case K::Label:
        case K::StaticText:
        case K::SpeedButton:
        case K::CheckBox: return true;
        default: return false;
    }
}

// Kinds with nothing but a caption entry in the file.
bool OnlyCaption(K kind) {
    // Edit boxes, status bars, progress bars, paint boxes and bevels are listed here but not in
    // TakesCaption: their caption entry is written empty and ignored on reading.
    switch (kind) {
        case K::Button:
        case K::Label:
        case K::StaticText:
        case K::SpeedButton:
        case K::CheckBox:
        case K::EditBox:
        case K::StatusBar:
        case K::ProgressBar:
        case K::PaintBox:
        case K::Bevel: return true;
        default: return false;
    }
}

// A tab control is both an item holder and a container, so it gets an ".Items" entry and its
// children are walked too.
bool HasItems(K kind) { return kind == K::ButtonGrid || kind == K::DropDownListBox || kind == K::TabControl; }

struct TPaths {
    std::string Own;    // the control's own path
    std::string Group;  // a container's group path (the own path for other controls)
};

// With prefix "Panel pnlMain." a group box "gbA" gets Own "Panel pnlMain.gbA" and Group "Panel
// pnlMain.Group Box gbA". Captions and children hang on Group, the other entries on Own.
TPaths PathsOf(const TLangControl& c, const std::string& prefix) {
    TPaths p{prefix + c.Name, prefix + c.Name};
    if (IsLangContainer(c.Kind)) p.Group = prefix + GroupWord(c.Kind) + c.Name;
    return p;
}

// Indexes start at 0, so the first column of "lvData" is "lvData.Column[0]".
std::string ColumnEntry(const std::string& own, size_t i) { return own + ".Column[" + std::to_string(i) + "]"; }

// An absent entry reads as an empty text.
std::string ReadControlText(TLangIniFile& file, const std::string& sect, const std::string& pole) {
    // The existence test keeps the "Undefined" that LangReadString gives for an absent entry from
    // ending up on a control.
    return file.EntryExists(sect, pole) ? file.LangReadString(sect, pole) : std::string();
}

// "frmScope_1" gives "frmScope", while "frmScope_2" and "frmScope_11" stay as they are, since just
// the last two characters are compared.
std::string SectionOf(const std::string& formName) {
    // A second instance of a form shares the first one's texts.
    if (formName.size() >= 2 && formName.compare(formName.size() - 2, 2, "_1") == 0)
        return formName.substr(0, formName.size() - 2);
    return formName;
}

// Applies the texts to one control and, for containers, to its subtree. `prefix` is empty at form
// level and otherwise the parent's group path with a dot. The caption comes first because it
// applies to several kinds; the early return and the switch then finish the kinds that have no
// items or children.
void TranslateControl(TLangIniFile& file, const std::string& sect, TLangControl& c, const std::string& prefix,
                      IDialogService& dialogs) {
    const TPaths p = PathsOf(c, prefix);
    const std::string caption = ReadControlText(file, sect, p.Group + ".Caption");
    if (!caption.empty() && TakesCaption(c.Kind)) c.Caption = caption;
    if (OnlyCaption(c.Kind) || c.Kind == K::SideCommandButton || c.Kind == K::PassiveButton ||
        p.Own == kLanguageListPath)
        return;

    switch (c.Kind) {
        case K::ValueEditor: {
            // The unit text is part of the setting's replies and setup lines: an absent or empty entry
            // keeps it, only a real translation replaces it.
            const std::string unit = ReadControlText(file, sect, p.Own + ".Dimension");
            // The cast yields null both for a missing handler and for a handler of another type,
            // so one test covers the two cases.
            if (auto* edit = dynamic_cast<TEditApplHandler*>(c.Handler); edit && !unit.empty())
                edit->SetDimension(unit);
            return;
        }
        case K::MainCommandButton: {
            const std::string hint = ReadControlText(file, sect, p.Own + ".Hint");
            if (!hint.empty()) c.Hint = hint;
            const std::string menu = ReadControlText(file, sect, p.Own + ".Menu");
            if (!menu.empty()) c.MenuItems = FromCommaText(menu);
            return;
        }
        case K::ListView:
            // The tree's own column count sets the range; entries beyond it are not read. Unlike
            // the other texts, a column takes whatever an existing entry holds.
            for (size_t i = 0; i < c.Columns.size(); ++i)
                if (file.EntryExists(sect, ColumnEntry(p.Own, i)))
                    c.Columns[i] = file.LangReadString(sect, ColumnEntry(p.Own, i));
            return;
        default: break;
    }

    if (HasItems(c.Kind)) {
        const std::string text = ReadControlText(file, sect, p.Own + ".Items");
        // A single blank counts as no translation, just like an empty text, and keeps the designed
        // items.
        if (!text.empty() && text != " ") {
            std::vector<std::string> items = FromCommaText(text);
            // A differing count is reported but does not stop the change: with 4 designed items
            // and 3 in the file, the control ends up with 3. Code that indexes the items must
            // allow for that.
            if (items.size() != c.Items.size()) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "\r\nhas %zu Items, but in Language File only %zu Items", c.Items.size(),
                              items.size());
                dialogs.ShowMessage("ERROR!!! - Component " + sect + "." + p.Own + buf);
            }
            c.Items = std::move(items);
        }
    }
    // Children get the group path, not the own path, as their prefix; StoreControlTexts passes the
    // same one.
    if (IsLangContainer(c.Kind))
        for (TLangControl& child : c.Children) TranslateControl(file, sect, child, p.Group + ".", dialogs);
}

// Mirrors TranslateControl entry by entry. It writes empty texts too, so the file shows which
// entries exist.
void StoreControlTexts(TLangIniFile& file, const std::string& sect, const TLangControl& c, const std::string& prefix) {
    const TPaths p = PathsOf(c, prefix);
    std::string caption;
    // Kinds that take a caption store it, the listed ones store an empty text, and the rest store
    // a marker naming the control and its parent path. TranslateControl does not apply the marker,
    // since those kinds fail TakesCaption.
    if (TakesCaption(c.Kind))
        caption = c.Caption;
    else if (!(c.Kind == K::TabControl || c.Kind == K::ListView || c.Kind == K::EditBox || c.Kind == K::StatusBar ||
               c.Kind == K::ProgressBar || c.Kind == K::PaintBox || c.Kind == K::Bevel))
        caption = "Unknown control " + p.Own + " in " + prefix + " parent";
    file.LangWriteString(sect, p.Group + ".Caption", caption);
    // Records the plain path next to the group path; TranslateControl does not read this entry.
    if (IsLangContainer(c.Kind)) file.LangWriteString(sect, p.Group + "._Name", p.Own);
    if (OnlyCaption(c.Kind) || p.Own == kLanguageListPath) return;

    switch (c.Kind) {
        case K::ValueEditor: {
            // Three outcomes: no handler writes this sentence, a TEditApplHandler writes its unit,
            // and a handler of another type writes an empty text.
            std::string unit = "Dimension undefined - Switcher is undefinite";
            if (c.Handler) {
                const auto* edit = dynamic_cast<const TEditApplHandler*>(c.Handler);
                unit = edit ? edit->Dimension() : std::string();
            }
            file.LangWriteString(sect, p.Own + ".Dimension", unit);
            return;
        }
        case K::MainCommandButton:
            file.LangWriteString(sect, p.Own + ".Hint", c.Hint);
            file.LangWriteString(sect, p.Own + ".Menu", ToCommaText(c.MenuItems));
            return;
        case K::ListView:
            for (size_t i = 0; i < c.Columns.size(); ++i)
                file.LangWriteString(sect, ColumnEntry(p.Own, i), c.Columns[i]);
            return;
        default: break;
    }
    if (HasItems(c.Kind)) file.LangWriteString(sect, p.Own + ".Items", ToCommaText(c.Items));
    if (IsLangContainer(c.Kind))
        for (const TLangControl& child : c.Children) StoreControlTexts(file, sect, child, p.Group + ".");
}

}  // namespace

// Decides both which controls get a group word in their path and which have their children
// visited, so a new container kind also needs a word in GroupWord.
bool IsLangContainer(TLangControlKind kind) {
    return kind == K::ApplMenuPanel || kind == K::Panel || kind == K::TabControl || kind == K::GroupBox;
}

// The items A, B C and an empty one become A,"B C","". Quoting the empty item keeps a list of one
// empty item distinct from an empty list, which gives an empty text. A quote inside an item is
// doubled.
std::string ToCommaText(const std::vector<std::string>& items) {
    std::string r;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) r += ',';
        const std::string& s = items[i];
        bool quote = s.empty();
        // Without the unsigned cast, UTF-8 bytes above 127 would be negative where char is signed,
        // and every non-ASCII item would be quoted.
        for (char c : s)
            if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"') quote = true;
        if (!quote) {
            r += s;
            continue;
        }
        r += '"';
        for (char c : s) {
            if (c == '"') r += '"';
            r += c;
        }
        r += '"';
    }
    return r;
}

std::vector<std::string> FromCommaText(const std::string& text) { return ParseDelimitedList(text); }

void TranslateForm(TLangIniFile& file, TLangForm& form, IDialogService& dialogs) {
    // A form whose caption has no entry keeps its designed caption.
    if (file.EntryExists(form.Name, "Caption")) form.Caption = file.LangReadString(form.Name, "Caption");
    // The caption above uses the full name, so a second instance can have its own title while
    // sharing the control texts.
    const std::string sect = SectionOf(form.Name);
    for (TLangControl& c : form.Controls) TranslateControl(file, sect, c, "", dialogs);
}

void StoreFormTexts(TLangIniFile& file, const TLangForm& form) {
    // Counts the direct children only, not the controls nested in containers.
    file.LangWriteInteger(form.Name, "Controls", static_cast<int>(form.Controls.size()));
    file.LangWriteString(form.Name, "Caption", form.Caption);
    for (const TLangControl& c : form.Controls) StoreControlTexts(file, form.Name, c, "");
}

// Does nothing without a language list, without an English file or before a current language file
// has been opened; the form then keeps its designed texts.
void TranslateNewLanguageForm(TCoreTier& st, TLangForm& form) {
    const TLanguageState& lang = st.Core.Language;
    if (!lang.Languages || lang.NoEnglishFile) return;
    if (TLangIniFile* file = lang.Languages->CurrentLanguageIniFile())
        TranslateForm(*file, form, st.Env().DialogService());
}

}  // namespace zs
