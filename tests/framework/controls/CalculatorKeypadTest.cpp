// The keypad protocol without its form: keys pressed through its four settings reach its editor, the
// suffix commits and closes, and everything done while it is shown is one undo step that Cancel takes back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/controls/CalculatorKeypad.h"
#include "framework/controls/ValueEditorLogic.h"
#include "support/SettingsFixture.h"

namespace zs {
namespace {

// A form whose modal run is a script; its editor binds through the tree like the real one.
class TScriptedForm : public ICalculatorForm {
public:
    TScriptedForm(TFrameworkTier& st) : FSt(st), FEditor(&st.Framework.Editors, false) {}
    // The registration made in BindEditor captures this object, so it has to be withdrawn before
    // the editor goes away.
    ~TScriptedForm() override { Unbind(); }
    std::function<void()> Script;
    std::string Caption, Mnemonic;

    void SetCaption(const std::string& c) override { Caption = c; }
    // Drops the previous registration first, so that a kept form can be bound again on each
    // opening without being registered twice. If the mnemonic resolves to nothing, the editor gets
    // a null handler and no registration is made.
    void BindEditor(const std::string& m) override {
        Unbind();
        Mnemonic = m;
        FBound = FSt.Env().HandlerResolver(m);
        FEditor.SetHandler(FBound);
        FEditor.SetHasMenu(false);
        if (FBound) {
            // The last argument is the key under which Unbind later removes this callback, so both
            // must pass the same pointer.
            FBound->RegisterSwitcher([this](void*) { FEditor.UpdateFromHandler(); }, this);
            FEditor.AfterRegistration();
        }
    }
    TValueEditorLogic* Editor() override { return &FEditor; }
    // Runs the script in place of a message loop, with IsShown true only meanwhile. A script that
    // never closes the form gives 2, the same result as the Cancel button.
    int ShowModal() override {
        FShown = true;
        FResult = 0;
        if (Script) Script();
        FShown = false;
        return FResult ? FResult : 2;
    }
    void CloseWith(int r) override {
        // The first result wins, and a later call cannot turn an OK into a cancel. Zero stands for
        // not closed yet.
        if (!FResult) FResult = r;
    }
    bool IsShown() const override { return FShown; }

private:
    void Unbind() {
        if (FBound) FBound->UnRegisterSwitcher(this);
        FBound = nullptr;
    }
    TFrameworkTier& FSt;
    TValueEditorLogic FEditor;
    // Not owned: the setting belongs to the tree, and this pointer only remembers where to
    // unregister.
    TAppleHandler* FBound = nullptr;
    bool FShown = false;
    int FResult = 0;
};

class Keypad : public test::SettingsFixture {
protected:
    Keypad() {
        headerOff();
        // Files the keypad's own settings, such as "Shadow:Digits", which Press looks up by name.
        RegisterCalculatorCommands(state);
        level = root().AddDoubleNewEditSwCommand("Lvl", {.Atom = 1,
                                                         .FineStep = 1,
                                                         .CoarseStep = 10,
                                                         .Max = 100000,
                                                         .Mid = 0,
                                                         .Min = -100000,
                                                         .MegaMicro = ammBoth});
        // The keypad takes ownership of the form, and the fixture keeps a plain pointer so that it
        // can set scripts and read results.
        ed().CreateCalculatorForm = [this]() -> std::unique_ptr<ICalculatorForm> {
            auto f = std::make_unique<TScriptedForm>(state);
            form = f.get();
            return f;
        };
        // The full mnemonic given here tells the keypad which setting its own editor should bind
        // to.
        caller.View.Info = [] {
            return TEditorFocusInfo{.ComponentName = "edLvl", .UniqueName = "edLvl (1)", .FullMnemonic = "Lvl"};
        };
        caller.SetHandler(level);
        caller.AfterRegistration();
    }
    TEditorShared& ed() { return state.Framework.Editors; }
    // A key of one of the keypad's grids, as its check grid sends it.
    void Press(const char* grid, int item) {
        auto* h = dynamic_cast<TCheckSwApplHandler*>(state.Env().HandlerResolver(grid));
        // Catches both an unknown name and a setting of another kind, since the cast gives null
        // for either.
        ASSERT_NE(h, nullptr) << grid;
        h->SetValueOfCheckBoxVarFromSwither(item, true, wchswLeftBtn);
        // The bit has to clear itself after each press, or the same key could not be pressed twice
        // in a row.
        EXPECT_EQ(h->GetValueForProgram(), 0u) << "the key pops up";
    }
    void Open(std::function<void()> script) {
        // The form is made on first use and kept; its script is set before each run.
        if (!ed().Calc.Form) ed().Calc.Form = ed().CreateCalculatorForm();
        form->Script = std::move(script);
        ASSERT_TRUE(ed().CalculatorHook);
        // Returns only after the script has run, because ShowModal is synchronous. Tests can
        // therefore check the outcome right after Open.
        caller.OpenCalculator();
    }

    TDoubleEditApplHandler* level = nullptr;
    TScriptedForm* form = nullptr;
    TValueEditorLogic caller{&state.Framework.Editors, false};
};

TEST_F(Keypad, DigitsThenSuffixSendAndCloseWithOk) {
    bool sawOk = false;
    Open([&] {
        Press("Shadow:Digits", 6);  // "1"
        Press("Shadow:Digits", 7);  // "2"
        EXPECT_EQ(form->Editor()->Caption(), "12");
        Press("Shadow:Suffix", 7);  // "K"
        // Set on the script's last line, so the test cannot pass with a script that never ran.
        sawOk = true;
    });
    EXPECT_TRUE(sawOk);
    EXPECT_EQ(form->Mnemonic, "Lvl");
    // The suffix multiplies by 1000 and commits at once: 12 and "K" give 12000 with no Enter key.
    EXPECT_DOUBLE_EQ(level->GetValueForProgram(), 12000);
    EXPECT_EQ(level->CalcChange(), cchNoCalc);
    EXPECT_EQ(undo().GroupDepth(), 0u);
    // A single undo goes from 12000 straight back to 0, and the group depth checked above shows
    // that the keypad closed its undo group.
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_DOUBLE_EQ(level->GetValueForProgram(), 0) << "the keypad's entry is one undo step";
}

TEST_F(Keypad, CancelTakesEveryChangeBackInOneStep) {
    // This change is made before the keypad opens, so it lies outside the undo group and is the
    // value that Cancel must return to.
    level->ChangeValueFromProgram(5);
    Open([&] {
        Press("Shadow:SetTo", 2);  // Max
        EXPECT_DOUBLE_EQ(level->GetValueForProgram(), 100000);
        Press("Shadow:SetTo", 0);   // Min
        Press("Shadow:Digits", 8);  // "3"
        // Enter commits the typed 3 but leaves the keypad open, so more keys can follow.
        CalculatorFormButton(ed(), cfbEnter);
        EXPECT_DOUBLE_EQ(level->GetValueForProgram(), 3);
        // This digit is typed but never committed, so Cancel has an unfinished entry to discard
        // besides the three values already sent.
        Press("Shadow:Digits", 0);  // "7", typing again
        EXPECT_EQ(CalculatorFormButton(ed(), cfbCancel), 2);
    });
    EXPECT_DOUBLE_EQ(level->GetValueForProgram(), 5) << "all three changes undone at once";
    EXPECT_TRUE(undo().RedoEmpty()) << "a cancelled keypad leaves nothing to redo";
}

TEST_F(Keypad, EditKeysAndIgnoredMasks) {
    Open([&] {
        // Item numbers follow the layout of the keys and not the digits, so item 4 is "5" and item
        // 6 is "1".
        Press("Shadow:Digits", 10);  // "."
        Press("Shadow:Digits", 4);   // "5"
        Press("Shadow:Edits", 2);    // "e"
        Press("Shadow:Digits", 11);  // "-"
        Press("Shadow:Digits", 6);   // "1"
        EXPECT_EQ(form->Editor()->Caption(), ".5e-1");
        Press("Shadow:Edits", 1);  // back-space
        EXPECT_EQ(form->Editor()->Caption(), ".5e-");
        // A mask that is no single key is ignored.
        CalculatorPressButton(ed(), '?');
        EXPECT_EQ(form->Editor()->Caption(), ".5e-");
        // Clearing ends the typed entry but does not close the keypad. The script then finishes
        // without a commit, so the setting keeps its 0.
        Press("Shadow:Edits", 0);  // clear
        EXPECT_FALSE(form->Editor()->DirectEnter());
        EXPECT_TRUE(ed().Calc.Form->IsShown());
    });
    EXPECT_DOUBLE_EQ(level->GetValueForProgram(), 0);
}

TEST_F(Keypad, CalculatorSensitiveSettingHearsTheOutcome) {
    std::vector<TCalcChange> heard;
    level->SetCalculatorSensitive(true);
    level->SetAfterChange([&](TAppleHandler* h) { heard.push_back(static_cast<TEditApplHandler*>(h)->CalcChange()); });
    // No value changes in either run, yet the sensitive setting is told once per run how the
    // keypad ended. Closing with 1 reports OK, and the empty script falls back to result 2, which
    // reports Cancel.
    Open([&] {
        CalculatorFormButton(ed(), cfbHiddenEnter);
        form->CloseWith(1);
    });
    Open([&] {});
    EXPECT_EQ(heard, (std::vector<TCalcChange>{cchAfterCalcOK, cchAfterCalcCancel}));
}

TEST_F(Keypad, AnUnboundEditorOpensNothing) {
    TValueEditorLogic unbound(&ed(), false);
    // Called directly and not through Open, which would create the form itself and make the check
    // below meaningless.
    unbound.OpenCalculator();
    EXPECT_EQ(form, nullptr);
}

}  // namespace
}  // namespace zs
