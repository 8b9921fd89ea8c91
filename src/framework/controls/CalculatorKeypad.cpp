#include "framework/controls/CalculatorKeypad.h"

#include <bit>

#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/controls/ValueEditorLogic.h"

namespace zs {

namespace {

// The key of a mask with exactly one bit among the first keys.size(); "?" for any other mask.
char KeyOfMask(uint64_t mask, const char* keys) {
    const size_t n = std::char_traits<char>::length(keys);
    if (std::popcount(mask) != 1) return '?';
    const int bit = std::countr_zero(mask);
    return static_cast<size_t>(bit) < n ? keys[bit] : '?';
}

// Reads the pressed key and lets it pop up again.
uint64_t TakeMask(TAppleHandler* h) {
    auto* c = static_cast<TCheckSwApplHandler*>(h);
    const uint64_t mask = c->GetValueForProgram();
    if (mask != 0) c->ChangeValueFromProgram(0);
    return mask;
}

}  // namespace

void CalculatorPressButton(TEditorShared& ed, char ch) {
    if (ch == '?') return;
    TValueEditorLogic* e = ed.Calc.Form ? ed.Calc.Form->Editor() : nullptr;
    if (!e) return;
    ed.Calc.Direct = e->DevelopPressedKeyFromCalculator(ch);
}

int CalculatorFormButton(TEditorShared& ed, TCalcFormButton button) {
    switch (button) {
        case cfbEnter:
        case cfbHiddenEnter: CalculatorPressButton(ed, kEditorEnter); return 1;
        case cfbCancel:
        case cfbHiddenCancel: CalculatorPressButton(ed, 'y'); return 2;
        case cfbClear: CalculatorPressButton(ed, 'y'); return 0;
        case cfbBack: CalculatorPressButton(ed, 'z'); return 0;
        case cfbExponent: CalculatorPressButton(ed, 'e'); return 0;
    }
    return 0;
}

void RegisterCalculatorCommands(TFrameworkTier& st) {
    TEditorShared* ed = &st.Framework.Editors;
    TRootTreeSpider& root = st.Root();
    auto add = [&](const char* path, const char* items, TApplChangeProc after) {
        TCheckSwApplHandler* h =
            root.AddCheckSwCommand(path, {.AfterChange = std::move(after), .ItemMnemonics = items});
        // Keys, not settings: nothing to undo, and an undo replay must never press them again.
        h->SetUndoDisabled(true);
    };
    add("Shadow:SetTo", "m1, m2, m3", [ed](TAppleHandler* h) {
        const uint64_t mask = TakeMask(h);
        TProtoEditApplHandler* s = ed->Calc.CurrentSetting;
        if (!s || mask == 0) return;
        if (mask & 1u) s->MakeMinMidMaxValueFormSwitcher(ammmMin);
        if (mask & 2u) s->MakeMinMidMaxValueFormSwitcher(ammmMid);
        if (mask & 4u) s->MakeMinMidMaxValueFormSwitcher(ammmMax);
        s->UpdateAllSwitchers();
    });
    add("Shadow:Digits", "n7, n8, n9, n4, n5, n6, n1, n2, n3, n0, nDecimal, nMinus, ", [ed](TAppleHandler* h) {
        if (const uint64_t mask = TakeMask(h)) CalculatorPressButton(*ed, KeyOfMask(mask, "7894561230.-"));
    });
    add("Shadow:Suffix", "p,n,micro,m,T,G,Meg,K", [ed](TAppleHandler* h) {
        const uint64_t mask = TakeMask(h);
        if (!mask) return;
        TValueEditorLogic* e = ed->Calc.Form ? ed->Calc.Form->Editor() : nullptr;
        const bool wasTyping = e && e->DirectEnter();
        CalculatorPressButton(*ed, KeyOfMask(mask, "pnumtgak"));
        if (wasTyping && ed->Calc.Form) ed->Calc.Form->CloseWith(1);
    });
    add("Shadow:Edits", "m1, m2, m3", [ed](TAppleHandler* h) {
        if (const uint64_t mask = TakeMask(h)) CalculatorPressButton(*ed, KeyOfMask(mask, "yze"));
    });
    TFrameworkTier* p = &st;
    ed->CalculatorHook = [p](TValueEditorLogic& editor) { OpenCalculator(*p, editor); };
}

void OpenCalculator(TFrameworkTier& st, TValueEditorLogic& editor) {
    TEditorShared& ed = st.Framework.Editors;
    TCalculatorState& c = ed.Calc;
    TProtoEditApplHandler* setting = editor.Handler();
    // An editor without a numeric setting has nothing the keypad could change.
    if (!setting) return;
    if (!c.Form) {
        if (!ed.CreateCalculatorForm) return;
        c.Form = ed.CreateCalculatorForm();
        if (!c.Form) return;
    }
    const TEditorFocusInfo info = editor.Info();
    c.Form->SetCaption(info.LabelText);
    c.Form->BindEditor(info.FullMnemonic);
    c.CurrentSetting = setting;
    c.Direct = false;
    setting->SetCalcChange(cchFromCalc);
    // Everything done on the keypad is one undo step; Cancel takes back that and nothing a client did
    // meanwhile.
    TUndoGroup keypad(st.Undo());
    const bool ok = c.Form->ShowModal() == 1;
    // The keypad's editor and the setting may have been rebound while it was shown.
    setting = c.CurrentSetting;
    if (!ok) {
        if (c.Direct) editor.KeyPress(kEditorEscape);
        keypad.TakeBack();
    } else {
        keypad.Keep();
    }
    c.CurrentSetting = nullptr;
    if (!setting) return;
    if (setting->CalculatorSensitive()) {
        setting->SetCalcChange(ok ? cchAfterCalcOK : cchAfterCalcCancel);
        if (auto* e = dynamic_cast<TEditApplHandler*>(setting)) e->CallAfterChangeFromCalculator();
    }
    setting->SetCalcChange(cchNoCalc);
}

}  // namespace zs
