/*
 * Declares settings that hold one number, in layers. An abstract protocol class gives the controls
 * a common set of calls. A numeric base adds limits, step rules, callbacks and text forms but
 * holds no value itself: it reaches the number through virtual calls such as SetValue, GetValue
 * and ReadsBackSame. Two leaf classes keep the number, one as a double and one as a 64-bit
 * integer, while the shared arithmetic is declared in double. A further class implements the same
 * protocol without a number and is built around callbacks to the object that owns it.
 */
#pragma once
// Numeric settings: one number with limits, a quantum (the atom), coarse and fine step rules, a unit and
// a print format. Controls step them, the command language sets them from text ("1.5 m", "MAX") and
// reads them back, and setup files store them.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/AppleHandler.h"
#include "framework/ValueText.h"

namespace zs {

// One mode is kept for each step kind in FStepMode. For the fine kind tasmNone has an effect in
// this header: GetAdditionalInformation then answers that no fine step exists.
enum TAStepMode : uint8_t {
    tasmNone,
    tasmValueAbs,
    tasmValueRel,
    tasmAccurasy,
    tasm12510,
    tasm3456810,
    tasm24816,
    tasmBy2Times,
    tasm6101520
};
// The two values, 0 and 1, are used directly as indexes into FStepMode and FStep2. Both arrays
// have exactly two elements, so another enumerator needs longer arrays, and swapping the order
// swaps the coarse and fine rules wherever a plain initializer list fills them.
enum TACoarseFine : uint8_t { tacfCoarse, tacfFine };
enum TAChangeEditCommand : uint8_t { acecDirect, acecIncrement, acecDecrement };
enum TAEditHandlerChangingCommand : uint8_t {
    ehIncreaseCoarse,
    ehDecreaseCoarse,
    ehIncreaseFine,
    ehDecreaseFine,
    ehRepeat,
    ehStop,
    ehIncreaseFineStep,
    ehInitFineStep
};
enum TEditProgressType : uint8_t { teptUndefined, teptPositive, teptNegative, teptBipolar };
enum TAMinMidMax : uint8_t { ammmMin, ammmMid, ammmMax, ammmNone };
enum TEditCommandToBoss : uint8_t { ecbIncCoarse, ecbDecCoarse, ecbIncFine, ecbDecFine, ecbMin, ecbMid, ecbMax };
enum TIncrementType : uint8_t { itVertical, itHorizontal, itVoltScale, itTimeScale };
enum TCalcChange : uint8_t { cchNoCalc, cchFromCalc, cchAfterCalcOK, cchAfterCalcCancel };

using TAFuncVarToStr = std::function<std::string(TAppleHandler* AHndl, double value)>;
using TAFuncReturnValue = std::function<void(double& value, TAppleHandler* AHndl)>;
// Reads back a text of its own TAFuncVarToStr; false leaves the text to the number reader.
using TAFuncStrToVar = std::function<bool(TAppleHandler* AHndl, const std::string& text, double& value)>;
using TAFuncUnicalValues = std::function<bool(TWhoChangedVariable WhoChanged, double& V, TACoarseFine CoarseFine,
                                              bool increase, bool DirectEnter)>;

struct TSectionFineStep {
    double Step = 0;
    double UntilValue = 0;
};

// A control that holds this type can serve a number with its own storage as well as one that
// belongs to another object, because TEditApplHandler and TPseudo_EditApplHandler both override
// the whole set of pure virtual calls. A new call added here must therefore be answered in both
// branches.
class TProtoEditApplHandler : public TAppleHandler {
public:
    using TAppleHandler::TAppleHandler;

    virtual bool GetMiddleD() = 0;
    virtual double GetYSpeed() = 0;
    virtual bool WithoutFineStep() = 0;
    virtual void MakeMinMidMaxValueFormSwitcher(TAMinMidMax which) = 0;
    virtual std::string GetStringOfResult(bool UndoSetup) = 0;
    virtual void SetChangingCommand(TAEditHandlerChangingCommand ChCmnd, int Krat) = 0;
    virtual void SetValueFromSwitcher(double v) = 0;
    virtual TEditProgressType GetBehavProgrType() = 0;
    virtual double GetBehavProgrValue() = 0;

    void SetIncrementType(TIncrementType t) { FIncrementType = t; }
    TIncrementType IncrementType() const { return FIncrementType; }
    // An equal value returns early, so the bound controls are not updated for nothing. SetReverse
    // and SetIncrementType only store their value; a caller who wants the controls to follow at
    // once has to trigger the update itself.
    void SetColorRedYellow(bool v) {
        if (v == FColorRedYellow) return;
        FColorRedYellow = v;
        UpdateAllSwitchers();
    }
    bool ColorRedYellow() const { return FColorRedYellow; }
    bool ChangingCommandBisy() const { return FChangingCommandBisy; }
    TCalcChange CalcChange() const { return FCalcChange; }
    void SetCalcChange(TCalcChange c) { FCalcChange = c; }
    bool CalculatorSensitive() const { return FCalculatorSensitive; }
    void SetCalculatorSensitive(bool v) { FCalculatorSensitive = v; }
    bool Reverse() const { return FReverse; }
    void SetReverse(bool v) { FReverse = v; }

protected:
    bool FColorRedYellow = false;
    bool FChangingCommandBisy = false;
    TCalcChange FCalcChange = cchNoCalc;
    bool FCalculatorSensitive = false;
    TIncrementType FIncrementType = itVertical;
    bool FReverse = false;
};

// The new conditions of a number, filled by field name in declaration order; a field left out keeps the
// default written here.
struct TEditConditionsSpec {
    // Callers that name the fields in designated initializers must keep to this order, as C++
    // demands, so moving a field breaks their build. The callbacks default to empty functions.
    TAFuncReturnValue ReturnValue = nullptr;
    TAFuncVarToStr VarToStr = nullptr;
    double Feature = 0;
    double Atom = 0;
    double FineStep = 0;
    TAStepMode FineStepMode = tasmValueAbs;
    double CoarseStep = 0;
    TAStepMode CoarseStepMode = tasmValueAbs;
    // A limit left out becomes 0 and does not keep the handler's present limit. A spec that names
    // neither Max nor Min thus describes the range from 0 to 0.
    double Max = 0;
    double Mid = 0;
    double Min = 0;
    TAMegaMicro MegaMicro = ammNone;
    std::string Dimension{};
};

// Still abstract: a concrete number type has to supply the storage calls SetValue, GetValue and
// SetInitValue, the kind test IsIntegerKind and the comparison ReadsBackSame. Values cross this
// interface as double, whatever type the leaf stores.
class TEditApplHandler : public TProtoEditApplHandler {
public:
    TEditApplHandler(std::string aName, TApplChangeProc aBeforeChange, TApplChangeProc aAfterChange,
                     TAFuncReturnValue ReturnValue, TAFuncVarToStr VarToStr, double Feature, double Atom,
                     double FineStep, TAStepMode FineStepMode, double CoarseStep, TAStepMode CoarseStepMode, double Max,
                     double Mid, double Min, int ResultDigits, TAMegaMicro MegaMicro, std::string Dimension);

    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;

    bool GetMiddleD() override;
    double GetYSpeed() override;
    bool WithoutFineStep() override;
    void MakeMinMidMaxValueFormSwitcher(TAMinMidMax which) override;
    std::string GetStringOfResult(bool UndoSetup) override;
    void SetChangingCommand(TAEditHandlerChangingCommand ChCmnd, int Krat) override;
    void SetValueFromSwitcher(double v) override;
    TEditProgressType GetBehavProgrType() override;
    double GetBehavProgrValue() override;

    virtual void SetValue(double v) = 0;
    virtual double GetValue() const = 0;
    virtual bool IsIntegerKind() const = 0;

    // Replaces the rules, the limits, the unit and the formatting, and brings the value into the new limits.
    void ChangeConditions(TEditConditionsSpec spec);
    // Stores the starting value without callbacks.
    virtual void SetInitValue(double v) = 0;
    void SetMin(double x);
    void SetMax(double x);
    void SetMid(double x);
    // Stores the figure and tells no control. There is no default kept for the coarse step, unlike
    // the fine one.
    void SetCoarseStep(double s) { FStep2[tacfCoarse] = s; }
    // Writes the working step and the default together: after SetFineStep(0.5) both
    // StepSize(tacfFine) and DefaultFineStep() give 0.5. Code that writes FStep2 alone lets the
    // two differ, which is how a temporary fine step can leave the default intact.
    void SetFineStep(double s) {
        FStep2[tacfFine] = s;
        FDefaultFineStep = s;
    }
    void SetCoarseStepMode(TAStepMode m) { FStepMode[tacfCoarse] = m; }
    void SetFineStepMode(TAStepMode m) { FStepMode[tacfFine] = m; }
    void SetAtom(double a) { FAtomCalc = a; }
    // The unit belongs to the displayed text, so the controls are updated here. No comparison is
    // made: setting the same unit again updates them too.
    void SetDimension(const std::string& d) {
        FDimension = d;
        UpdateAllSwitchers();
    }
    // A new formatter changes the text of an unchanged number, hence the update. The other
    // callback setters below only store their function.
    void SetFuncVarToStr(TAFuncVarToStr f) {
        FFuncVarToStr = std::move(f);
        UpdateAllSwitchers();
    }
    void SetFuncReturnValue(TAFuncReturnValue f) { FFuncReturnValue = std::move(f); }
    void SetFuncStrToVar(TAFuncStrToVar f) { FFuncStrToVar = std::move(f); }
    void SetFuncUnicalValues(TAFuncUnicalValues f) { FFuncUnicalValues = std::move(f); }
    void SetIntHexMode(bool v) { FIntHexMode = v; }
    bool IntHexMode() const { return FIntHexMode; }
    void SetWithZero(bool v) { FWithZero = v; }
    void SetSectionFineStep(const std::vector<double>& MS);
    void SetStepType(TACoarseFine t) { FStepType = t; }

    double GetCurrentAtom(double v) const;
    double GetCurrentFineStepForRounding(double v) const;
    // The answer is given twice, through CanFine and as the return value, and the two agree. With
    // tasmNone for the fine mode both are false; with tasmValueAbs both are true.
    bool GetAdditionalInformation(bool& CanFine) const {
        CanFine = FStepMode[tacfFine] != tasmNone;
        return CanFine;
    }
    void CallAfterChangeFromCalculator();

    // The text a query answers: like the shown text, but with "MEG" for mega and as many digits as it
    // takes to set the same value when it is sent back.
    std::string GetReplyString();

    double Min() const { return FMin; }
    double Mid() const { return FMid; }
    double Max() const { return FMax; }
    double Atom() const { return FAtomCalc; }
    double Feature() const { return FFeatureCalc; }
    const std::string& Dimension() const { return FDimension; }
    TAMegaMicro MegaMicro() const { return FMegaMicro; }
    int ResultDigits() const { return FResultDigits; }
    TAStepMode StepMode(TACoarseFine k) const { return FStepMode[k]; }
    double StepSize(TACoarseFine k) const { return FStep2[k]; }
    double DefaultFineStep() const { return FDefaultFineStep; }
    TACoarseFine StepType() const { return FStepType; }
    bool DirUp() const { return FDirUp; }
    TAChangeEditCommand ChangeEditCommand() const { return FChangeEditCommand; }
    bool ChangeRepeated() const { return FChangeRepeated; }
    bool WithZero() const { return FWithZero; }
    TEditProgressType ProgressType() const { return FProgressType; }

protected:
    // Chooses which text FormText builds from the same number. The forms can differ: a reply
    // writes mega as "MEG" and may need more digits than the controls show.
    enum class TTextForm { Shown, Reply, Setup };
    void InitRules(double Feature, double Atom, double FineStep, TAStepMode FineStepMode, double CoarseStep,
                   TAStepMode CoarseStepMode);
    // Being const, it only returns the limited figure; storing it is left to the caller.
    double ClampValue(double v) const;
    // After a limit moved: a value now outside the limits is set again from program code, which clamps it.
    void SetValueIntoNewLimits();
    // The step of kind k at value v, never finer than the value's own resolution.
    double StepOf(TACoarseFine k, double v) const;
    TACoarseFine EffectiveStepKind(bool increase, double v) const;
    double SectionStep(double v) const;
    void DoStep(bool increase, int Krat, TWhoChangedVariable origin);
    // The digit count is an argument and not read from FResultDigits by the caller's choice alone,
    // so a reply can ask for more digits than the setting normally shows.
    std::string NumberText(double v, bool useMEG, int digits) const;
    std::string FormText(TTextForm form, int digits);
    // True when text read back through the command language would store exactly the current value.
    virtual bool ReadsBackSame(double parsed) const = 0;
    std::string UndefinedText() const;

    std::vector<TSectionFineStep> FSectionFineStep;
    std::string FDimension;
    TAMegaMicro FMegaMicro = ammNone;
    // One byte wide although the constructor takes an int, so digit counts must lie in 0 to 255.
    uint8_t FResultDigits = 0;
    double FMin = 0, FMid = 0, FMax = 0;
    // Indexed by TACoarseFine, like FStep2. Both kinds start as tasmNone, so until rules are set
    // the handler reports that it has no fine step.
    std::array<TAStepMode, 2> FStepMode{tasmNone, tasmNone};
    // This and the other callbacks may be empty. Calling an empty std::function throws
    // std::bad_function_call, so each needs a test before use.
    TAFuncVarToStr FFuncVarToStr;
    TAFuncReturnValue FFuncReturnValue;
    TAFuncStrToVar FFuncStrToVar;
    TACoarseFine FStepType = tacfCoarse;
    bool FDirUp = true;
    int32_t FAccelerationCounter = 0;
    TAChangeEditCommand FChangeEditCommand = acecDirect;
    TEditProgressType FProgressType = teptUndefined;
    std::array<double, 2> FStep2{0, 0};
    double FDefaultFineStep = 0;
    bool FChangeRepeated = false;
    bool FIntHexMode = false;
    double FFeatureCalc = 0;
    double FAtomCalc = 0;
    TAFuncUnicalValues FFuncUnicalValues;
    bool FUnicalIncrementDecrement = false;
    bool FUnconditionallyChange = false;
    bool FWithZero = false;
};

// Keeps the number as a double, so GetValue and GetValueForProgram return the same figure without
// conversion.
class TDoubleEditApplHandler : public TEditApplHandler {
public:
    using TEditApplHandler::TEditApplHandler;
    std::string GetHndInfo() const override;
    void SetValue(double v) override;
    double GetValue() const override { return FVar; }
    bool IsIntegerKind() const override { return false; }
    void SetInitValue(double v) override;

    // True when the value moves by more than half an atom.
    bool ChangeValueFromProgram(double v);
    double GetValueForProgram() const { return FVar; }

protected:
    bool ReadsBackSame(double parsed) const override;
    double FVar = 0;
};

// Keeps the number as a 64-bit integer while the base works in double, so values are converted on
// their way through the shared code.
class TIntEditApplHandler : public TEditApplHandler {
public:
    using TEditApplHandler::TEditApplHandler;
    std::string GetHndInfo() const override;
    void SetValue(double v) override;
    // A double holds each integer exactly only up to 2^53. For example, 9007199254740993 comes out
    // as 9007199254740992 here, whereas GetValue64 returns it unchanged.
    double GetValue() const override { return static_cast<double>(FVar); }
    bool IsIntegerKind() const override { return true; }
    void SetInitValue(double v) override;

    // Takes the integer as it is, so a large value given by the program need not pass through a
    // double at this interface.
    bool ChangeValueFromProgram(int64_t v);
    // Narrower than the stored type: 5000000000 is beyond the int32_t maximum of 2147483647.
    // Callers that may meet such values use GetValue64.
    int32_t GetValueForProgram() const;
    int64_t GetValue64() const { return FVar; }

protected:
    bool ReadsBackSame(double parsed) const override;
    int64_t FVar = 0;
};

// A number owned by another object (the timebase's scale, say): no value, no undo; everything goes to
// the owner.
class TPseudo_EditApplHandler : public TProtoEditApplHandler {
public:
    using TSendDirectValue = std::function<void(TPseudo_EditApplHandler* sender, double value)>;
    using TGetDirectValue = std::function<std::string(TPseudo_EditApplHandler* sender)>;
    using TGetProgressValue = std::function<double(TPseudo_EditApplHandler* sender)>;
    using TSendEditCommand =
        std::function<void(TPseudo_EditApplHandler* sender, TEditCommandToBoss cmd, bool FromRepeat)>;

    // The callback types take the handler itself as sender, so one function of the owner can serve
    // several handlers and tell them apart by that pointer.
    TPseudo_EditApplHandler(std::string aName, TGetProgressValue GetProgressValueFromBoss,
                            TSendEditCommand SendEditCommandToBoss, TGetDirectValue GetDirectValueFromBoss,
                            TSendDirectValue SendDirectValueToBoss, bool MiddleButtonIcon_D);

    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool UndoSetup) override;

    bool GetMiddleD() override { return FButton2IsLetterD; }
    double GetYSpeed() override { return FYSpeed; }
    bool WithoutFineStep() override { return FFineStepDisabled; }
    void MakeMinMidMaxValueFormSwitcher(TAMinMidMax which) override;
    std::string GetStringOfResult(bool UndoSetup) override;
    void SetChangingCommand(TAEditHandlerChangingCommand ChCmnd, int Krat) override;
    void SetValueFromSwitcher(double v) override;
    TEditProgressType GetBehavProgrType() override { return FProgressType; }
    double GetBehavProgrValue() override;

    void SetYSpeed(double v) { FYSpeed = v; }
    void SetFineStepDisabled(bool v) { FFineStepDisabled = v; }
    void SetProgressType(TEditProgressType t) { FProgressType = t; }
    // True while the owner's text answers a query: mega is then written "MEG", so that the reply reads back.
    bool AnsweringQuery() const { return FAnsweringQuery; }

protected:
    // Must be true only while the owner builds a query's text. If it stayed set, an owner that
    // consults AnsweringQuery would also write "MEG" in the text meant for the controls.
    bool FAnsweringQuery = false;
    bool FButton2IsLetterD = false;
    double FYSpeed = 1.0;
    bool FFineStepDisabled = false;
    // Starts as teptPositive, whereas a handler with its own number starts as teptUndefined; an
    // owner whose number behaves otherwise calls SetProgressType.
    TEditProgressType FProgressType = teptPositive;
    TSendDirectValue FSendDirectValueToBoss;
    TGetDirectValue FGetDirectValueFromBoss;
    TGetProgressValue FGetProgressValueFromBoss;
    TSendEditCommand FSendEditCommandToBoss;
    // The initial value makes this a valid command even if it is read before any edit command has
    // been stored.
    TEditCommandToBoss FCommandBeforeRepeat = ecbIncCoarse;
};

}  // namespace zs
