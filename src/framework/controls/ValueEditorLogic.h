#pragma once
// The value editor without its widget: part geometry, the stepping state machine of the five step
// buttons and the arrow keys with auto-repeat and acceleration, the drag on the progress strip, typed
// entry with unit suffixes, and the text shown from the numeric setting. It never computes a value: it
// sends step commands, min/mid/max requests and typed values to the setting and shows what it answers.
// The widget forwards input, runs the repeat timer the logic asks for and paints the state.
#include <cstdint>
#include <functional>
#include <string>

#include "common/ScreenRect.h"
#include "framework/EditApplHandler.h"
#include "framework/controls/EditorShared.h"

namespace zs {

enum TControlStatus : uint8_t { csOff, csMouseAct, csMouseCapt, csKbdAct, csKbdAct_Mouse, csMouseAct_Cbd };
enum TMouseDirection : uint8_t { tmdUndefined, tmdVert, tmdHoriz };
// What a step button does.
enum TEditorStepMeaning : uint8_t { esmCoarseUp, esmCoarseDown, esmFineUp, esmFineDown, esmMiddle };
// Keys the editor reacts to besides characters.
enum TEditorKey : uint8_t {
    ekOther,
    ekLeft,
    ekRight,
    ekUp,
    ekDown,
    ekEnd,
    ekHome,
    ekPageUp,
    ekPageDown,
    ekClear,
    ekDelete
};

// Characters of the typing protocol.
constexpr char kEditorBackSpace = '\b';
constexpr char kEditorEnter = '\r';
constexpr char kEditorEscape = '\x1b';

// Part indexes: 0..4 step buttons, 5 progress strip, 10 value box.
constexpr int kEditorStrip = 5;
constexpr int kEditorValueBox = 10;

struct TEditorGeometry {
    int UDWidth = 0;
    int MidWidth = 0;
    TScreenRect Buttons[5];
    TScreenRect Strip;
    TScreenRect ValueBox;
    const TScreenRect& Part(int index) const;
};

int EditorDefaultHeight(bool kingSize);
TEditorGeometry EditorLayout(int width, int height, bool kingSize);
// The part under a point, -1 when none.
int EditorButtonIndexAt(const TEditorGeometry& g, int x, int y);
// Meaning of step button 0..4 for the side of the fine steps, reversal applied when asked.
TEditorStepMeaning EditorButtonMeaning(int button, bool fineOnLeft, bool reversed);
// Cell of the arrow pictures a step button shows (20 by 16 pixels per cell, 18 cells).
int EditorArrowCell(int button, bool fineOnLeft, TIncrementType incrementType, bool middleD);
constexpr int kEditorArrowCellWidth = 20;
constexpr int kEditorArrowCellHeight = 16;
constexpr int kEditorArrowCells = 18;
// The drop arrow of the list boxes.
constexpr int kDropArrowCell = 4;

// Typed-entry rules.
// A decimal text that is a number or could still become one ("-", "1e", "1.5e-").
bool IsValidDecimalTyping(const std::string& text);
// A complete decimal number; "." decimal separator whatever the locale.
bool ParseDecimalTyping(const std::string& text, double& value);
// "0x" and hexadecimal digits whose value fits a signed 32-bit integer.
bool ParseHexText(const std::string& text, int64_t& value);
// The multiplier of a suffix character (after lowering), 0 when the character is not a suffix.
double SuffixMultiplier(char c);
// The value text a setting answers, as the editor shows it (U+2212 minus, "M" for "MEG").
std::string EditorShownText(const std::string& handlerText);

// What the logic asks of its widget; an empty one is skipped.
struct TValueEditorView {
    std::function<void(int part)> Repaint;  // -1: the whole control
    std::function<void(int ms)> StartTimer;
    std::function<void()> StopTimer;
    std::function<void()> Beep;
    std::function<double()> NowMs;  // a monotonic clock
    std::function<TEditorFocusInfo()> Info;
    std::function<void(const std::string&)> BindingFault;
    std::function<void()> GiveFocusToLastClicked;
    // Gives this editor's widget the focus (a large editor hands the focus back this way).
    std::function<void()> TakeFocus;
};

class TValueEditorLogic {
public:
    TValueEditorLogic(TEditorShared* shared, bool kingSize);
    ~TValueEditorLogic();
    TValueEditorLogic(const TValueEditorLogic&) = delete;
    TValueEditorLogic& operator=(const TValueEditorLogic&) = delete;

    TValueEditorView View;

    // --- binding ---
    // The setting the control is bound to now (nullptr when unbound).
    void SetHandler(TAppleHandler* h) { FHandler = h; }
    TProtoEditApplHandler* Handler() const;
    void AfterRegistration();
    // False (with a binding fault) when the bound setting is not numeric; nothing changes then.
    bool UpdateFromHandler();

    // --- mouse and keys ---
    void MousePress(int part, int x, int y);
    void MouseRelease();
    // part: the part under the point.
    void MouseMove(int part, int x, int y);
    void KeyDown(TEditorKey key);
    void KeyUp(TEditorKey key);
    // A typed character; false when it is not one of the editor's.
    bool KeyPress(char c);
    void StepTimer();
    // Menu: 0 minimum, 1 middle, 2 maximum.
    void MinMidMax(TAMinMidMax which);
    void OpenCalculator();
    // A key of the keypad: "z" back-space, "y" Escape; answers whether the editor is typing afterwards.
    bool DevelopPressedKeyFromCalculator(char key);
    // The cursor wrapped at a screen edge: the drag origins move with it.
    void ShiftDragOrigins(int dx, int dy);

    // --- focus ---
    void SetHasFocus(bool v);
    // Leaving the control: stepping stops and typed entry ends.
    void LeaveControl();
    // A mouse press on the control that takes the focus.
    void ClickedForFocus(bool takesFocusByClick);
    void MnemonicChanged();
    void SetKingSizeLabel(const std::string& label);

    // --- state the widget paints ---
    TControlStatus ControlStatus() const { return FControlStatus; }
    void SetControlStatus(TControlStatus s);
    bool DirectEnter() const { return FDirectEnter; }
    const std::string& DirectEnteredString() const { return FDirectEnteredString; }
    const std::string& ValueStr() const { return FValueStr; }
    // What the value box shows.
    std::string Caption() const;
    bool ButtonPressed(int button) const;
    int ArrowCell(int button) const;
    TEditProgressType ProgressType() const { return FProgressType; }
    double ProgressValue() const { return FProgressValue; }
    bool ProgressBarCaptured() const { return FProgressBarCaptured; }
    bool InProgressBarZone() const { return FInProgressBarZone; }
    TMouseDirection MouseDirection() const { return FMouseDirection; }
    bool BehavIntHex() const { return FBehavIntHex; }
    bool KingSize() const { return FKingSize; }
    bool HasFocus() const { return FHasFocus; }
    bool FineOnLeft() const { return FFineOnLeft; }
    void SetFineOnLeft(bool v) { FFineOnLeft = v; }
    const std::string& AddString() const { return FAddString; }
    void SetAddString(const std::string& s);
    const std::string& KingSizeLabelProp() const { return FKingSizeLabel; }
    bool YellowOnRed() const { return FYellowOnRed; }
    void SetYellowOnRed(bool v);
    uint32_t MainColor() const { return FMainColor; }
    uint32_t BGColor() const { return FBGColor; }
    void SetBG_Color_Red(uint32_t c);
    void SetTxt_Color_Yellow(uint32_t c);
    // The colours of the setting (or the unbound defaults), used while no alarm is shown.
    void SetHandlerColors(uint32_t mainColor, uint32_t bgColor);
    bool HasMenu() const { return FHasMenu; }
    void SetHasMenu(bool v) { FHasMenu = v; }
    TEditorShared* Shared() const { return FShared; }
    TEditorFocusInfo Info() const;

private:
    void StartStepping(int button);
    void StopStepping();
    void SwitchStepping(int from, int to);
    void SendStep(TAEditHandlerChangingCommand cmd, int count);
    void DragProgressBar(int x, int y);
    void EndDrag();
    void TypeCharacter(char c);
    void CommitTypedValue(double multiplier);
    void LeaveTypedEntry();
    void RefreshWhileTyping();
    void Repaint(int part) const;
    void StartTimer(int ms) const;
    void StopTimer() const;
    void Beep() const;
    double Now() const;
    void NotifyFocus(bool hasFocus, bool mnemonicChanged, bool labelChanged);
    void ApplyColors();

    TEditorShared* FShared;
    TAppleHandler* FHandler = nullptr;
    std::string FDirectEnteredString;
    std::string FValueStr = "Value";
    TEditProgressType FProgressType = teptPositive;
    double FProgressValue = 0;
    TControlStatus FControlStatus = csOff;
    int FKbdBtn = 0;
    int FMouseBtn = 0;
    TEditorKey FPressedKBD = ekOther;
    bool FMiddleD = false;
    bool FFineOnLeft = true;
    TIncrementType FIncrementType = itVertical;
    bool FBehavReverseOn = false;
    bool FDirectEnter = false;
    bool FYellowOnRed = false;
    bool FProgressBarCaptured = false;
    bool FInProgressBarZone = false;
    int FDecideX = 0, FDecideY = 0;
    int FOriginX = 0, FOriginY = 0;
    TMouseDirection FMouseDirection = tmdUndefined;
    bool FBehavIntHex = false;
    double FBeginAccelerationTime = 0;
    bool FLastChangingIsFine = false;
    bool FTimerRunning = false;
    double FPrBarY_Speed = 1.0;
    bool FFineStepNone = false;
    std::string FAddString;
    std::string FKingSizeLabel;
    uint32_t FBG_Color_Red = 0x0000FF;
    uint32_t FTxt_Color_Yellow = 0x00FFFF;
    uint32_t FHandlerMain = 0xA0A0A0, FHandlerBG = 0x606060;
    uint32_t FMainColor = 0xA0A0A0, FBGColor = 0x606060;
    bool FKingSize;
    bool FHasFocus = false;
    bool FHasMenu = true;
    TEditorFocusInfo FLastInfo;
};

}  // namespace zs
