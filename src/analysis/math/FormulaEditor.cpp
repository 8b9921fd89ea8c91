/*
 * Holds the formula text with its cursor, and after each edit parses a non-empty text straight
 * into the function's own formula object. Edits end in Edited(), which checks first and then
 * notifies, so a listener sees the new result line. The stored text is written only by Accept(),
 * while Cancel() reloads the formula that the constructor saved. The keypad commands at the end
 * pass their key masks to the editor that TFormulaEditorState::Open points at, and drop them while
 * it is null.
 */
#include "analysis/math/FormulaEditor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "analysis/AnalysisCommands.h"
#include "analysis/AnalysisTier.h"
#include "framework/HandlerKinds.h"
#include "signal/SignalTypes.h"

namespace zs {

namespace {

const char* const kAlgebraKeys[14] = {"Cube (x\xC2\xB3)",
                                      "Differentiate",
                                      "Exp (e)",
                                      "Exp (10)",
                                      "Exp (a)",
                                      "Integrate",
                                      "Inverse",
                                      "Ln",
                                      "Lg",
                                      "Log (a)",
                                      "Power (a)",
                                      "Square (x\xC2\xB2)",
                                      "Square Root",
                                      "SqRt of the Sum"};
// Matched by index to kAlgebraKeys, so the two arrays must keep the same order and length. An
// empty entry makes its key do nothing: item 11 inserts ^2, item 1 leaves the text alone.
const char* const kAlgebraInserts[14] = {"^3",    "",      "e^",       "10^", "",   "",      "1/",
                                         "ln( )", "lg( )", "log( , )", "",    "^2", "Sqrt(", ""};
const char* const kTrigKeys[12] = {"Sine",      "Asine",      "Cosine", "ACosine", "Tangent",  "Atangent",
                                   "Cotangent", "ACotangent", "SineH",  "CosineH", "TangentH", "CotangentH"};
// The index is the bit number in the Src key mask, so bit 5 types F2; the order must follow that
// command's item list.
const char* const kSourceInserts[12] = {"Ch1", "Ch2", "Ch3", "Ch4", "F1", "F2", "F3", "F4", "M1", "M2", "M3", "M4"};
const char* const kDigitInserts[24] = {"+", "-", "*", "/", "7", "8", "9", "^", "4", "5", "6", "pi",
                                       "1", "2", "3", "e", "0", ".", ",", " ", "[", "]", "(", ")"};

// The text of a key mask: one bit among the first n keys, else "?".
std::string KeyText(uint64_t mask, const char* const* texts, int n) {
    // Exactly one bit must be set for a key to be named: 0x20 gives bit 5 and the sixth text,
    // while 0x30 has two bits and gives "?". A bit at or beyond n also gives "?" instead of
    // reading past the array.
    if (std::popcount(mask) != 1) return "?";
    const int bit = std::countr_zero(mask);
    return bit < n ? texts[bit] : "?";
}

}  // namespace

const char* const* FormulaAlgebraKeys() { return kAlgebraKeys; }
const char* const* FormulaTrigKeys() { return kTrigKeys; }

// FTarget is declared before FFunctionName, so it is already filled when the name is built from
// it; Function 0 gives F1.
TFormulaEditorLogic::TFormulaEditorLogic(TFormulaEditorTarget target)
    : FTarget(std::move(target)), FFunctionName("F" + std::to_string(FTarget.Function + 1)) {
    // This snapshot must come before Check() below, which parses the stored text into the same
    // object and would overwrite what Cancel() has to restore.
    if (FTarget.Equator) {
        FOriginalEmpty = FTarget.Equator->IsEmpty();
        FOriginalText = FTarget.Equator->Text();
        FOriginalValid = FTarget.Equator->EquationValid();
    }
    FText = FTarget.StoredText ? *FTarget.StoredText : std::string();
    FCursor = static_cast<int>(FText.size());
    Check();
}

// Sets FOk and the result line together. An empty text is accepted without parsing anything, so OK
// stays enabled for it.
bool TFormulaEditorLogic::Check() {
    FOk = true;
    if (FText.empty()) {
        FErrorLine = FFunctionName + "[0] undefined";
        return FOk;
    }
    // Without a target formula the parse goes into a throwaway object, so the preview still works.
    TExpression scratch;
    TExpression& e = FTarget.Equator ? *FTarget.Equator : scratch;
    try {
        e.LoadFromString(FText);
        e.SetEquationValid(true);
        // The sources are fetched anew for each check. Without a provider no signal is available,
        // so a formula that names one raises and ends in the catch below.
        const TFormulaSources sources = FTarget.Sources ? FTarget.Sources() : TFormulaSources{};
        const double v = e.Eval(sources, true).Scalar();
        // A missing value at point 0, such as 1/0, is not an error: the line shows NaN and OK
        // stays enabled.
        if (std::isnan(v) || v == NoPointValue) {
            FErrorLine = FFunctionName + "[0] = NaN";
        } else {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%g", v);
            FErrorLine = FFunctionName + "[0] = " + buf;
        }
    } catch (const std::exception& x) {
        // Also reached when the text parsed but its evaluation failed, with the valid flag already
        // set; dropping both tree and flag keeps the function from computing with it.
        e.Clear();
        e.SetEquationValid(false);
        FErrorLine = x.what();
        FOk = false;
    }
    return FOk;
}

void TFormulaEditorLogic::Edited() {
    Check();
    Changed();
}

void TFormulaEditorLogic::SetText(const std::string& text, int cursor) {
    // Without a line break the search gives npos and the whole text is kept; "CH1+1\r\nabc"
    // becomes "CH1+1".
    FText = text.substr(0, text.find_first_of("\r\n"));
    FCursor = std::clamp(cursor, 0, static_cast<int>(FText.size()));
    Edited();
}

void TFormulaEditorLogic::SetCursor(int cursor) {
    // The clamp lets CursorLeft() and CursorRight() pass a position one step outside the text: -1
    // becomes 0.
    FCursor = std::clamp(cursor, 0, static_cast<int>(FText.size()));
    Changed();
}

void TFormulaEditorLogic::Insert(const std::string& s) {
    // Keys without a text end here, with no new check and no notification.
    if (s.empty()) return;
    FText.insert(static_cast<size_t>(FCursor), s);
    FCursor += static_cast<int>(s.size());
    Edited();
}

void TFormulaEditorLogic::CursorHome() { SetCursor(0); }
void TFormulaEditorLogic::CursorLeft() { SetCursor(FCursor - 1); }
void TFormulaEditorLogic::CursorRight() { SetCursor(FCursor + 1); }
void TFormulaEditorLogic::CursorEnd() { SetCursor(static_cast<int>(FText.size())); }

void TFormulaEditorLogic::DeleteBack() {
    if (FCursor <= 0) return;
    FText.erase(static_cast<size_t>(FCursor - 1), 1);
    --FCursor;
    Edited();
}

void TFormulaEditorLogic::Clear() {
    FText.clear();
    FCursor = 0;
    Edited();
}

void TFormulaEditorLogic::PressSource(uint64_t mask) {
    if (mask) Insert(KeyText(mask, kSourceInserts, 12));
}
void TFormulaEditorLogic::PressDigit(uint64_t mask) {
    if (mask) Insert(KeyText(mask, kDigitInserts, 24));
}
void TFormulaEditorLogic::PressAlgebra(int item) {
    if (item >= 0 && item < 14) Insert(kAlgebraInserts[item]);
}
void TFormulaEditorLogic::PressTrig(int item) {
    // The other items have no text. The cursor ends up after the closing bracket, because Insert()
    // moves it past everything it added.
    if (item == 0) Insert("Sin()");
    if (item == 2) Insert("Cos()");
    if (item == 4) Insert("Tg()");
}

void TFormulaEditorLogic::Accept() {
    // Only the text is copied, since Check() has already parsed it into the target formula.
    if (FTarget.StoredText) *FTarget.StoredText = FText;
}

void TFormulaEditorLogic::Cancel() {
    TExpression* e = FTarget.Equator;
    if (!e) return;
    // The edits parsed into the function's formula as they were typed; the one in force before comes back.
    if (FOriginalEmpty) {
        e->Clear();
    } else {
        try {
            e->LoadFromString(FOriginalText);
        } catch (const EDFEvalLoadError&) {
            e->Clear();  // it parsed when it was put in force; kept only for safety
        }
    }
    // Done last because LoadFromString() marks the formula valid on success, which would hide an
    // original flag of false.
    e->SetEquationValid(FOriginalValid);
}

// ---------------------------------------------------------------------------------------------------

void CreateFormulaEditorCommands(TAnalysisTier& st) {
    // The handlers below keep this pointer, so the tier must stay at the same address for as long
    // as they can be called.
    TFormulaEditorState* fe = &st.Analysis.FormulaEditor;
    TRootTreeSpider& root = st.Root();
    // Keys, not settings: nothing to undo, and each pops up again once pressed.
    auto keys = [&](const char* path, const char* items, std::function<void(TFormulaEditorLogic&, uint64_t)> press) {
        TCheckSwApplHandler* h = root.AddCheckSwCommand(path, {.AfterChange =
                                                                   [fe, press](TAppleHandler* hh) {
                                                                       auto* c = static_cast<TCheckSwApplHandler*>(hh);
                                                                       const uint64_t mask = c->GetValueForProgram();
                                                                       if (mask == 0) return;
                                                                       // The mask was read before this reset, which would
                                                                       // otherwise lose it. Should the reset call this
                                                                       // handler again, the zero test above ends that call.
                                                                       c->ChangeValueFromProgram(0);
                                                                       if (fe->Open) press(*fe->Open, mask);
                                                                   },
                                                               .ItemMnemonics = items});
        h->SetUndoDisabled(true);
        return h;
    };
    fe->Cat = root.AddRadioSwCommand("Shadow:Formula:Cat", {.AfterChange =
                                                                [fe](TAppleHandler*) {
                                                                    if (fe->Open) fe->Open->Changed();
                                                                },
                                                            .ItemMnemonics = "Alg,Trig"});
    fe->Cat->SetUndoDisabled(true);
    fe->Op = keys("Shadow:Formula:Op", "o1,o2,o3,o4,o5,o6,o7,o8,o9,o10,o11,o12,o13,o14",
                  [fe](TFormulaEditorLogic& e, uint64_t mask) {
                      // Unlike the source and digit keys, several bits at once insert nothing
                      // here. The same item number means another key in each group, so Cat is read
                      // at the moment of the press.
                      if (std::popcount(mask) != 1) return;
                      const int item = std::countr_zero(mask);
                      if (fe->Cat->GetValueForProgram() == 0)
                          e.PressAlgebra(item);
                      else
                          e.PressTrig(item);
                  });
    fe->Src = keys("Shadow:Formula:Src", "C1,C2,C3,C4,F1,F2,F3,F4,M1,M2,M3,M4",
                   [](TFormulaEditorLogic& e, uint64_t mask) { e.PressSource(mask); });
    // The mask (1 << 10) - 1 is 1023, one bit for each of the ten items.
    fe->MR = root.AddRadioSwCommand(
        "Shadow:Formula:MR", {.DisabledBtns = (1u << 10) - 1, .ItemMnemonics = "R1,R2,R3,R4,R5,R6,R7,R8,R9,R10"});
    fe->MR->SetUndoDisabled(true);
    fe->Dig = keys("Shadow:Formula:Dig",
                   "o1,o2,o3,o4,o5,o6,o7,o8,o9,o10,o11,o12,o13,o14,o15,o16,o17,o18,o19,o20,o21,o22,o23,o24",
                   [](TFormulaEditorLogic& e, uint64_t mask) { e.PressDigit(mask); });
}

}  // namespace zs
