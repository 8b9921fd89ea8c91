#pragma once
// The formula editor without its form: the text being typed with its cursor, the check that parses and
// previews it after every change (and enables OK), the keypad's keys, and putting back on Cancel the
// formula that was in force when the editor opened. The form (gui/analysis) shows this state and sends the
// keys; the keypad's settings ("Shadow:Formula:...") reach the open editor through TFormulaEditorState.
#include <cstdint>
#include <functional>
#include <string>

#include "analysis/math/Formula.h"

namespace zs {

class TCheckSwApplHandler;
class TRadioSwApplHandler;

// What the editor works on: function n's parsed formula and stored text, both owned by the function.
struct TFormulaEditorTarget {
    int Function = 0;                // 0..3
    TExpression* Equator = nullptr;  // the function's parsed formula
    std::string* StoredText = nullptr;
    // The signals the preview reads point 0 of; empty: none available.
    std::function<TFormulaSources()> Sources;
};

class TFormulaEditorLogic {
public:
    // The text starts as the stored formula and the check runs once.
    explicit TFormulaEditorLogic(TFormulaEditorTarget target);

    const std::string& FunctionName() const { return FFunctionName; }  // "F1"
    std::string Caption() const { return FFunctionName + " ="; }
    const std::string& Text() const { return FText; }
    int Cursor() const { return FCursor; }
    bool OkEnabled() const { return FOk; }
    const std::string& ErrorLine() const { return FErrorLine; }  // lblError

    // The memo changed (typed): only its first line is the formula. The cursor is clamped to the text.
    void SetText(const std::string& text, int cursor);
    void SetCursor(int cursor);
    // AddStringToCurrentPosOfEdit.
    void Insert(const std::string& s);
    void CursorHome();
    void CursorLeft();
    void CursorRight();
    void CursorEnd();
    // "Del": removes the character before the cursor; nothing at position 0.
    void DeleteBack();
    void Clear();

    // Keypad keys: a mask with one bit inserts its text, several bits insert "?".
    void PressSource(uint64_t mask);
    void PressDigit(uint64_t mask);
    // Item 0..13 of the algebra group, 0..11 of the trigonometry group; keys with no text insert nothing.
    void PressAlgebra(int item);
    void PressTrig(int item);

    // OK: the text becomes the function's stored formula (the parse of the last edit is in force).
    void Accept();
    // Cancel: the stored text is kept and the parsed formula is put back as it was at opening.
    void Cancel();

    // Called after every change of the text, the check's result or the keypad (the form repaints).
    std::function<void()> OnChanged;
    void Changed() {
        if (OnChanged) OnChanged();
    }

private:
    bool Check();
    void Edited();

    TFormulaEditorTarget FTarget;
    std::string FFunctionName;
    std::string FText;
    int FCursor = 0;
    bool FOk = false;
    std::string FErrorLine;
    // The formula in force at opening.
    std::string FOriginalText;
    bool FOriginalEmpty = true;
    bool FOriginalValid = false;
};

// The keypad's settings and the editor they reach (one open at a time).
struct TFormulaEditorState {
    TRadioSwApplHandler* Cat = nullptr;  // 0 algebra keys, 1 trigonometry keys
    TCheckSwApplHandler* Op = nullptr;
    TCheckSwApplHandler* Src = nullptr;
    TRadioSwApplHandler* MR = nullptr;
    TCheckSwApplHandler* Dig = nullptr;
    TFormulaEditorLogic* Open = nullptr;
};

// The captions of the two key groups, in their item order.
const char* const* FormulaAlgebraKeys();  // 14
const char* const* FormulaTrigKeys();     // 12

}  // namespace zs
