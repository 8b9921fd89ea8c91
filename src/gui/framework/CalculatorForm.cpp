#include "gui/framework/CalculatorForm.h"

#include <QKeyEvent>
#include <QPushButton>

#include <iterator>

#include "framework/HandlerKinds.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"

namespace zs::gui {

namespace {

// The keys below the editor: 3 columns for Min/Mid/Max and the digits, 4 for the suffixes, then the edit
// keys and the closing buttons.
constexpr int kLeft = 4, kKeyH = 22, kGridRow = 20;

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

    // The keys of the keypad's settings are check grids: a press sets the key's bit, the setting acts on it and
    // clears it again, so the key pops up.
    struct TGridKeys {
        const char* Name;
        const char* Mnemonic;
        std::vector<std::string> Items;
        int Columns;
        int Top;
    };
    const TGridKeys grids[] = {
        {"ApplCheckBtnsGrid1", ":Shadow:SetTo", {"Min", "Mid", "Max"}, 3, 64},
        {"chgrDigitsKeys",
         ":Shadow:Digits",
         {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ".", "\xE2\x88\x92"},
         3,
         89},
        {"chgrPostfixs", ":Shadow:Suffix", {"p", "n", "\xC2\xB5", "m", "T", "G", "M", "K"}, 4, 174},
    };
    for (const TGridKeys& g : grids) {
        auto* grid = new TApplCheckBtnsGridWidget(st.Env(), this);
        grid->setObjectName(g.Name);
        // Keys never take the focus from the editor.
        grid->setFocusPolicy(Qt::NoFocus);
        grid->SetItems(g.Items);
        grid->Control().SetColumns(g.Columns);
        grid->Control().SetByString(true);
        grid->move(kLeft, g.Top);
        grid->resize(160, grid->height());
        grid->SetRowsHeight(kGridRow);
        grid->SetMnemonics(g.Mnemonic);
        FGrids.push_back(grid);
    }
    FGrids.front()->ApplCompLabel()->SetText("Set to...");
    struct TFormKey {
        const char* Caption;
        const char* Name;
        TCalcFormButton Button;
    };
    const TFormKey formKeys[] = {{"Clr", "pbtnClear", cfbClear},
                                 {"\xE2\x86\x90", "pbtnBack", cfbBack},
                                 {"e", "pbtnE", cfbExponent},
                                 {"Enter", "apbEnter", cfbEnter},
                                 {"Cancel", "apbCancel", cfbCancel}};
    int i = 0;
    for (const TFormKey& k : formKeys) {
        const bool closing = k.Button == cfbEnter || k.Button == cfbCancel;
        QPushButton* b =
            closing ? AddKey(k.Caption, 250, kLeft + (i - 3) * 81) : AddKey(k.Caption, 222, kLeft + i * 54);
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

TCalc_SM_Apple::TKeyPlace TCalc_SM_Apple::Key(const std::string& caption) const {
    const QString text = QString::fromStdString(caption);
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text) return {b, b->rect().center()};
    for (TApplCheckBtnsGridWidget* g : FGrids) {
        const std::vector<std::string>& items = g->Control().Items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i] != caption) continue;
            const TRectA r = g->Control().FaceOf(static_cast<int>(i), isUp).Frame;
            return {g, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2)};
        }
    }
    return {};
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
