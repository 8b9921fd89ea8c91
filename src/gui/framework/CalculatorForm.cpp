#include "gui/framework/CalculatorForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <iterator>

#include "framework/HandlerKinds.h"
#include "gui/framework/ApplEditorWidget.h"

namespace zs::gui {

namespace {

// The keys below the editor: 3 columns for Min/Mid/Max and the digits, 4 for the suffixes, then the edit
// keys and the closing buttons.
constexpr int kLeft = 4, kKeyH = 22, kGap = 1;

struct TSettingKey {
    const char* Caption;
    const char* Setting;
    int Item;
};

}  // namespace

TCalc_SM_Apple::TCalc_SM_Apple(TFrameworkTier& st, QWidget* parent) : QDialog(parent), FSt(st) {
    setObjectName("Calc_SM_Apple");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowOpacity(244 / 255.0);
    setFixedSize(168, 303);
    FEditor = new TApplEditorWidget(this, st.Env(), &st.Framework.Editors);
    FEditor->setObjectName("CalcValue_FloatComp");
    FEditor->Logic().SetLabelInvisible(true);
    FEditor->setGeometry(kLeft, 4, 160, 45);
    FEditor->RemoveMenu();
    FEditor->installEventFilter(this);

    auto* setTo = new QLabel("Set to...", this);
    setTo->setGeometry(kLeft, 50, 160, 14);
    const TSettingKey keys[] = {
        {"Min", "Shadow:SetTo", 0}, {"Mid", "Shadow:SetTo", 1}, {"Max", "Shadow:SetTo", 2},
        {"7", "Shadow:Digits", 0},  {"8", "Shadow:Digits", 1},  {"9", "Shadow:Digits", 2},
        {"4", "Shadow:Digits", 3},  {"5", "Shadow:Digits", 4},  {"6", "Shadow:Digits", 5},
        {"1", "Shadow:Digits", 6},  {"2", "Shadow:Digits", 7},  {"3", "Shadow:Digits", 8},
        {"0", "Shadow:Digits", 9},  {".", "Shadow:Digits", 10}, {"\xE2\x88\x92", "Shadow:Digits", 11},
    };
    const TSettingKey suffixes[] = {{"p", "Shadow:Suffix", 0}, {"n", "Shadow:Suffix", 1},
                                    {"\xC2\xB5", "Shadow:Suffix", 2}, {"m", "Shadow:Suffix", 3},
                                    {"T", "Shadow:Suffix", 4}, {"G", "Shadow:Suffix", 5},
                                    {"M", "Shadow:Suffix", 6}, {"K", "Shadow:Suffix", 7}};
    // The keys of a setting along the rows of `columns` columns, from `top` down.
    auto settingKeys = [this](const TSettingKey* k, size_t n, int top, int columns) {
        const int w = (160 + 1) / columns - 1;
        for (size_t i = 0; i < n; ++i) {
            const int row = static_cast<int>(i) / columns, column = static_cast<int>(i) % columns;
            QPushButton* b = AddKey(k[i].Caption, top + row * (kKeyH + kGap), kLeft + column * (w + 1));
            b->resize(w, kKeyH);
            const std::string setting = k[i].Setting;
            const int item = k[i].Item;
            connect(b, &QPushButton::clicked, this, [this, setting, item] { PressKey(setting, item); });
        }
    };
    settingKeys(keys, std::size(keys), 64, 3);
    settingKeys(suffixes, std::size(suffixes), 180, 4);
    struct TFormKey {
        const char* Caption;
        const char* Name;
        TCalcFormButton Button;
    };
    const TFormKey formKeys[] = {{"Clr", "pbtnClear", cfbClear}, {"\xE2\x86\x90", "pbtnBack", cfbBack},
                                 {"e", "pbtnE", cfbExponent}, {"Enter", "apbEnter", cfbEnter},
                                 {"Cancel", "apbCancel", cfbCancel}};
    int i = 0;
    for (const TFormKey& k : formKeys) {
        const bool closing = k.Button == cfbEnter || k.Button == cfbCancel;
        QPushButton* b = closing ? AddKey(k.Caption, 254, kLeft + (i - 3) * 81) : AddKey(k.Caption, 228, kLeft + i * 54);
        b->resize(closing ? 79 : 53, kKeyH);
        b->setObjectName(k.Name);
        const TCalcFormButton fb = k.Button;
        connect(b, &QPushButton::clicked, this, [this, fb] { Button(fb); });
        ++i;
    }
}

QPushButton* TCalc_SM_Apple::AddKey(const char* caption, int top, int left) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    // Keys never take the focus from the editor, and Enter never clicks them.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->move(left, top);
    return b;
}

QPushButton* TCalc_SM_Apple::Key(const std::string& caption) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == QString::fromStdString(caption)) return b;
    return nullptr;
}

void TCalc_SM_Apple::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TCalc_SM_Apple::BindEditor(const std::string& fullMnemonic) {
    // The editor sits on the form and its name holds "FloatComp": its mnemonic is the full one.
    FEditor->SetMnemonics(fullMnemonic);
}

TValueEditorLogic* TCalc_SM_Apple::Editor() { return &FEditor->Editor(); }

void TCalc_SM_Apple::PressKey(const std::string& setting, int item) {
    if (auto* h = dynamic_cast<TCheckSwApplHandler*>(FSt.Root().FindHandlerOfFullMnemonic(setting)))
        h->SetValueOfCheckBoxVarFromSwither(item, true, wchswLeftBtn);
}

void TCalc_SM_Apple::Button(TCalcFormButton b) {
    if (const int result = CalculatorFormButton(FSt.Framework.Editors, b)) done(result);
}

bool TCalc_SM_Apple::eventFilter(QObject* o, QEvent* e) {
    // Enter and Escape belong to the form's default and cancel buttons, even while the editor has the focus.
    if (o == FEditor && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button(cfbHiddenEnter);
            return true;
        }
        if (key == Qt::Key_Escape) {
            Button(cfbHiddenCancel);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TCalc_SM_Apple::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return Button(cfbHiddenEnter);
    if (e->key() == Qt::Key_Escape) return Button(cfbHiddenCancel);
    QDialog::keyPressEvent(e);
}

void TCalc_SM_Apple::reject() {
    // The window's close box: Cancel.
    CalculatorFormButton(FSt.Framework.Editors, cfbHiddenCancel);
    QDialog::reject();
}

void InstallCalculatorForm(TFrameworkTier& st) {
    TFrameworkTier* p = &st;
    st.Framework.Editors.CreateCalculatorForm = [p]() -> std::unique_ptr<ICalculatorForm> {
        return std::make_unique<TCalc_SM_Apple>(*p);
    };
}

}  // namespace zs::gui
