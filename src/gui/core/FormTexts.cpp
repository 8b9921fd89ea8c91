/*
 * Moves display texts between live Qt widgets and a plain tree of language records that the
 * language file code can read and change. Describing walks the widget tree downwards and stores in
 * each record the widget's kind, its texts and a pointer back to the widget. Applying walks the
 * same records and writes their texts through those pointers, so a record tree is usable only
 * while its widgets live. Translation runs describe, translate and apply in one go. Writing the
 * template only describes, first for the main window and then for a list of dialogs that are built
 * just for this and destroyed at once.
 */
#include "gui/core/FormTexts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>

#include <memory>

#include "calibration/AutocalSession.h"
#include "common/DialogService.h"
#include "core/LanguageTexts.h"
#include "framework/EditApplHandler.h"
#include "gui/analysis/AutoscaleWindow.h"
#include "gui/calibration/AccessPrompt.h"
#include "gui/calibration/AutocalWindow.h"
#include "gui/core/AboutBox.h"
#include "gui/core/QtText.h"
#include "gui/core/SplashScreen.h"
#include "gui/core/StartDialogs.h"
#include "gui/core/SystemInfoWindow.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/AppleStyleControlWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/ScrollPanelWidgets.h"
#include "gui/instrument/LanSettingsDialog.h"
#include "gui/instrument/SelectModelDialog.h"
#include "gui/integrity/StdMaskStoreDialog.h"
#include "program/ProgramState.h"

namespace zs::gui {

namespace {

// An unnamed widget is called by its class name and its position among its parent's controls,
// counting from 0 over controls of every class: a plain QLabel that is the third control becomes
// "QLabel2". Adding or removing an unnamed or named control before it therefore changes this name,
// while an object name stays put.
std::string NameOf(const QWidget& w, int index) {
    const std::string n = w.objectName().toStdString();
    return n.empty() ? std::string(w.metaObject()->className()) + std::to_string(index) : n;
}

// The widgets that are a form's controls: a control's caption label belongs to the control, menus are
// not controls, and a window owned by the form is a form of its own.
bool IsControl(const QWidget& w) {
    // isWindow() keeps out dialogs parented to the form, which are QObject children of it like its
    // controls are.
    return !w.isWindow() && !dynamic_cast<const TMyBoundLabel*>(&w) && !qobject_cast<const QMenuBar*>(&w) &&
           !qobject_cast<const QMenu*>(&w);
}

// Takes direct children only, in the order QObject keeps them; Describe goes deeper by calling
// this again for each container. The indexes used for made-up names count this filtered list, not
// the raw children.
std::vector<QWidget*> ControlsOf(QWidget& parent) {
    std::vector<QWidget*> out;
    for (QObject* o : parent.children())
        if (auto* w = qobject_cast<QWidget*>(o); w && IsControl(*w)) out.push_back(w);
    return out;
}

// Name of the dynamic property that MarkDataField sets and Describe reads. A widget without it
// yields an invalid QVariant, which toBool() turns into false.
const char* const kDataField = "zsLanguageDataField";

// Tests the widget against the known classes in turn; the first match decides the kind, so a
// derived class has to be tested before its base. Branches that return describe leaves, whose
// inner widgets stay unlisted. The menu panel and group box branches go on to the end, where their
// children are gathered.
TLangControl Describe(QWidget& w, int index) {
    // PaintBox is the starting kind and also means "no class matched yet" for the panel test near
    // the end.
    TLangControl c(NameOf(w, index), TLangControlKind::PaintBox);
    // The record keeps a bare pointer and no ownership. Apply casts it back to QWidget*, so
    // exactly that type must be stored here.
    c.Tag = &w;
    if (w.property(kDataField).toBool()) {
        // Like an edit box: listed, without a text.
        c.Kind = TLangControlKind::EditBox;
        return c;
    }
    if (auto* panel = dynamic_cast<TApplMenuPanelWidget*>(&w)) {
        c.Kind = TLangControlKind::ApplMenuPanel;
        c.Caption = panel->PanelCaption();
    } else if (auto* editor = dynamic_cast<TApplEditorWidget*>(&w)) {
        c.Kind = TLangControlKind::ValueEditor;
        // Only the handler is recorded for an editor. Apply has no case for this kind and writes
        // nothing to the widget.
        c.Handler = editor->Logic().MyHandler();
        return c;
    } else if (auto* main = dynamic_cast<TAppleMainCommandBtnWidget*>(&w)) {
        c.Kind = TLangControlKind::MainCommandButton;
        c.Caption = main->Logic().Caption();
        c.Hint = w.toolTip().toStdString();
        c.MenuItems = main->Control().MenuItems();
        return c;
    } else if (auto* grid = dynamic_cast<TApplButtonsGridWidget*>(&w)) {
        c.Kind = TLangControlKind::ButtonGrid;
        c.Items = grid->Grid().Items();
        return c;
    } else if (auto* control = dynamic_cast<TAppleStyleControlWidget*>(&w)) {
        // The narrower button and label classes are asked for first; what is none of them counts
        // as an ordinary button. All four kinds share the caption read below, and Apply writes
        // them back through one common branch.
        c.Kind = dynamic_cast<TAppleSideMenuCommandBtnWidget*>(&w) ? TLangControlKind::SideCommandButton
                 : dynamic_cast<TApplePassiveBtnWidget*>(&w)       ? TLangControlKind::PassiveButton
                 : dynamic_cast<TApplLabelWidget*>(&w)             ? TLangControlKind::Label
                                                                   : TLangControlKind::Button;
        c.Caption = control->Logic().Caption();
        return c;
    } else if (auto* box = qobject_cast<QGroupBox*>(&w)) {
        c.Kind = TLangControlKind::GroupBox;
        c.Caption = box->title().toStdString();
    } else if (auto* check = qobject_cast<QCheckBox*>(&w)) {
        // QCheckBox derives from QAbstractButton, so this test must stay ahead of the button test
        // below, or check boxes would be listed as plain buttons.
        c.Kind = TLangControlKind::CheckBox;
        c.Caption = check->text().toStdString();
        return c;
    } else if (auto* button = qobject_cast<QAbstractButton*>(&w)) {
        c.Kind = TLangControlKind::Button;
        c.Caption = button->text().toStdString();
        return c;
    } else if (auto* label = qobject_cast<QLabel*>(&w)) {
        c.Kind = TLangControlKind::Label;
        c.Caption = label->text().toStdString();
        return c;
    } else if (qobject_cast<QLineEdit*>(&w) || qobject_cast<QPlainTextEdit*>(&w)) {
        c.Kind = TLangControlKind::EditBox;
        return c;
    } else if (qobject_cast<QProgressBar*>(&w)) {
        c.Kind = TLangControlKind::ProgressBar;
        return c;
    } else if (qobject_cast<QStatusBar*>(&w)) {
        c.Kind = TLangControlKind::StatusBar;
        return c;
    }
    // A plain widget with controls inside is a panel; one without is a drawing surface.
    const std::vector<QWidget*> children = ControlsOf(w);
    // Only a widget that no branch recognised is still a PaintBox here. A group box keeps its kind
    // even when it is empty.
    if (c.Kind == TLangControlKind::PaintBox && !children.empty()) c.Kind = TLangControlKind::Panel;
    // Each child gets its index in this parent's list, so made-up names start again from 0 in
    // every container.
    if (IsLangContainer(c.Kind))
        for (size_t i = 0; i < children.size(); ++i) c.Children.push_back(Describe(*children[i], static_cast<int>(i)));
    return c;
}

// Writes one record's texts to its widget and then goes into its children. An empty text means
// "leave the widget as it is", so a missing translation never blanks a control. Leaf kinds return
// from the switch, while containers break out of it to reach the loop at the end.
void Apply(const TLangControl& c) {
    auto* w = static_cast<QWidget*>(c.Tag);
    // Without a widget the children are skipped as well.
    if (!w) return;
    switch (c.Kind) {
        case TLangControlKind::ApplMenuPanel:
            if (auto* panel = dynamic_cast<TApplMenuPanelWidget*>(w); panel && !c.Caption.empty()) {
                panel->SetPanelCaption(c.Caption);
                panel->update();
            }
            break;
        case TLangControlKind::GroupBox:
            if (auto* box = qobject_cast<QGroupBox*>(w); box && !c.Caption.empty()) box->setTitle(Q(c.Caption));
            break;
        case TLangControlKind::MainCommandButton:
            if (auto* main = dynamic_cast<TAppleMainCommandBtnWidget*>(w)) {
                if (!c.Caption.empty()) main->SetCaption(c.Caption);
                if (!c.Hint.empty()) w->setToolTip(Q(c.Hint));
                // The items are set only when they differ from those the control has now, so an
                // unchanged menu is not set again.
                if (!c.MenuItems.empty() && c.MenuItems != main->Control().MenuItems())
                    main->Control().SetMenuItems(c.MenuItems);
            }
            return;
        case TLangControlKind::ButtonGrid:
            if (auto* grid = dynamic_cast<TApplButtonsGridWidget*>(w);
                grid && !c.Items.empty() && c.Items != grid->Grid().Items())
                grid->SetItems(c.Items);
            return;
        case TLangControlKind::Button:
        case TLangControlKind::CheckBox:
        case TLangControlKind::Label:
        case TLangControlKind::SideCommandButton:
        case TLangControlKind::PassiveButton:
            if (c.Caption.empty()) return;
            // Several widget families share these kinds: a Label record may stand for a QLabel or
            // for one of the program's own controls. The widget's class is therefore asked again
            // here to find the right setter.
            if (auto* control = dynamic_cast<TAppleStyleControlWidget*>(w)) {
                if (control->Logic().Caption() != c.Caption) control->SetCaption(c.Caption);
            } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                button->setText(Q(c.Caption));
            } else if (auto* label = qobject_cast<QLabel*>(w)) {
                label->setText(Q(c.Caption));
            }
            return;
        // Plain panels come this way: they have no text of their own, but their children still
        // need theirs.
        default: break;
    }
    for (const TLangControl& child : c.Children) Apply(child);
}

}  // namespace

TLangForm DescribeForm(QWidget& form, const std::string& name) {
    TLangForm f;
    // The widget's own object name wins; the name passed in is only a fallback.
    f.Name = form.objectName().isEmpty() ? name : form.objectName().toStdString();
    f.Caption = form.windowTitle().toStdString();
    const std::vector<QWidget*> controls = ControlsOf(form);
    for (size_t i = 0; i < controls.size(); ++i) f.Controls.push_back(Describe(*controls[i], static_cast<int>(i)));
    return f;
}

void ApplyFormTexts(QWidget& form, const TLangForm& texts) {
    // Like the controls, a form keeps its title when the record holds none.
    if (!texts.Caption.empty() && texts.Caption != form.windowTitle().toStdString())
        form.setWindowTitle(Q(texts.Caption));
    for (const TLangControl& c : texts.Controls) Apply(c);
}

void TranslateWindowTexts(TProgramState& st, QWidget& form, const std::string& name) {
    // The record tree points into the form's widgets, so no control may be destroyed between this
    // line and the apply step.
    TLangForm f = DescribeForm(form, name);
    TranslateNewLanguageForm(st, f);
    ApplyFormTexts(form, f);
}

void TranslateLanguageForm(TProgramState& st, QWidget& form) {
    TranslateWindowTexts(st, form, form.objectName().toStdString());
}

// The mark has to be set before the form is described, since Describe reads it at that moment. It
// also hides any controls inside the marked one, because Describe returns before it looks for
// children.
void MarkDataField(QWidget& control) { control.setProperty(kDataField, true); }

const std::vector<TTemplateForm>& TemplateForms() {
    using P = std::unique_ptr<QWidget>;
    // A calibration window is made for a session of its kind that never begins (the session is made
    // first and goes last).
    struct TSessionHolder {
        TSessionHolder(TProgramState& st, TAutocalKind kind) : Session(st, kind, 0, false) {}
        TAutocalSession Session;
    };
    // Bases are constructed in the order written here and destroyed in reverse. With
    // TAutocalWindow first, the window would receive a reference to a Session not yet constructed.
    struct TAutocalForm : TSessionHolder, TAutocalWindow {
        TAutocalForm(TProgramState& st, TAutocalKind kind, QWidget* owner)
            : TSessionHolder(st, kind), TAutocalWindow(st, Session, owner, false) {}
    };
    // The list is built once, on the first call. It holds only the makers, so no dialog exists
    // until its Make is called, and the order of the entries is the order in which
    // StoreWindowTexts writes the forms.
    static const std::vector<TTemplateForm> forms = {
        {"SplashForm", [](TProgramState& st, QWidget*) -> P { return std::make_unique<TSplashForm>(&st); }},
        {"AboutForm", [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TAboutForm>(st, o); }},
        {"AutocalTBF",
         [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TAutocalForm>(st, akTimebase, o); }},
        {"Dialog1", [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TDialog1>(st, o); }},
        {"Dialog2", [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TDialog2>(st, o); }},
        {"Dialog3", [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TDialog3>(st, o); }},
        {"PasswordAccess", [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TPasswordAccess>(st, o); }},
        {"SysInfoFrm", [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TSysInfoFrm>(st, o); }},
        {"SelectModelofInstruments",
         [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TSelectModelofInstruments>(st, o); }},
        {"frmStdMaskStoreDlg",
         [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TfrmStdMaskStoreDlg>(st, o); }},
        {"TcpIpFrm", [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TTcpIpFrm>(st, o); }},
        {"AutoScalFrm", [](TProgramState& st, QWidget* o) -> P { return MakeAutoScalFrm(st, o); }},
        {"AutocalChs",
         [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TAutocalForm>(st, akChannels, o); }},
        {"frmMAC_Address", [](TProgramState& st, QWidget* o) -> P { return std::make_unique<TfrmMAC_Address>(st, o); }},
    };
    return forms;
}

void StoreWindowTexts(TProgramState& st, TLangIniFile& file, QWidget& mainWindow, const std::string& name) {
    StoreFormTexts(file, DescribeForm(mainWindow, name));
    for (const TTemplateForm& t : TemplateForms()) {
        // The pointer is local to the loop body, so each form is destroyed before the next is
        // made. Its records die with the same statement that writes them, ahead of the form they
        // point into.
        const std::unique_ptr<QWidget> form = t.Make(st, &mainWindow);
        StoreFormTexts(file, DescribeForm(*form, t.Name));
    }
}

}  // namespace zs::gui
