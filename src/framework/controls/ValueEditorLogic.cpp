/*
 * Turns mouse, key and timer events of a numeric editor into step commands or absolute values for
 * the bound setting, and holds text while it is being typed. FControlStatus records whether mouse,
 * keyboard or both hold a button; SetControlStatus makes the transitions and starts or stops the
 * repeat timer. Callers store FMouseBtn or FKbdBtn before they change the status, because the
 * transition reads them. UpdateFromHandler brings the setting's text back and ends typed entry.
 * The View callbacks are optional, and without a numeric setting the commands are dropped.
 */
#include "framework/controls/ValueEditorLogic.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/Assert.h"

namespace zs {

namespace {

// A press shorter than 250 ms makes a single step; after that a step follows about every 40 ms
// while the button is held.
constexpr double kFirstRepeatMs = 250;
constexpr double kRepeatMs = 40;
constexpr double kAccelerationMs = 1000;
constexpr int kDragDecisionPixels = 7;
const char* const kUnicodeMinus = "\xE2\x88\x92";

bool IsStepButton(int part) { return part >= 0 && part <= 4; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
int HexValue(char c) { return IsDigit(c) ? c - '0' : c - 'a' + 10; }

// The search resumes behind the inserted text, so a replacement containing `from` is not replaced
// again. `from` must not be empty, or the loop would not end.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// Scans a decimal number: [sign] digits [. digits] [e [sign] digits]. `complete` is set when the text is a
// whole number; the result is false when a character can never belong to one.
bool ScanDecimal(const std::string& t, bool& complete) {
    // Beginnings of a number pass as well: "", "-", "." and "2e-" return true with `complete`
    // false, while "1." and ".5" are complete. "e5" and "1-" return false.
    size_t i = 0;
    const size_t n = t.size();
    complete = false;
    if (i < n && (t[i] == '-' || t[i] == '+')) ++i;
    bool mantissa = false;
    while (i < n && IsDigit(t[i])) ++i, mantissa = true;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && IsDigit(t[i])) ++i, mantissa = true;
    }
    if (i == n) {
        complete = mantissa;
        return true;
    }
    // Lower-case e is the one exponent letter accepted; KeyPress makes letters small before they
    // get here.
    if (t[i] != 'e' || !mantissa) return false;
    ++i;
    if (i < n && (t[i] == '-' || t[i] == '+')) ++i;
    bool exponent = false;
    while (i < n && IsDigit(t[i])) ++i, exponent = true;
    if (i != n) return false;
    complete = exponent;
    return true;
}

}  // namespace

// --- geometry ----------------------------------------------------------------------------------------------
const TScreenRect& TEditorGeometry::Part(int index) const {
    if (IsStepButton(index)) return Buttons[index];
    if (index == kEditorStrip) return Strip;
    ZS_ASSERT(index == kEditorValueBox, "Bad Button");
    return ValueBox;
}

int EditorDefaultHeight(bool kingSize) { return kingSize ? 77 : 45; }

// Division remainders go to the middle button: width 107 gives w 102, UDWidth 22 and MidWidth 14.
// The five widths add up to w, so the last button ends exactly at `right`.
TEditorGeometry EditorLayout(int width, int height, bool kingSize) {
    TEditorGeometry g;
    const int w = width - 5;
    const int a = kingSize ? w / 5 : 12;
    g.UDWidth = (w - a) / 4;
    g.MidWidth = w - 4 * g.UDWidth;
    const int left = 2, top = 2, right = width - 2, bottom = height - 2;
    g.ValueBox = {left, top, right, top + (kingSize ? 25 : 20)};
    g.Strip = kingSize ? TScreenRect{left, 26, right, 51} : TScreenRect{left, 21, right, 26};
    const int buttonsTop = kingSize ? 50 : 25;
    int x = left;
    for (int i = 0; i < 5; ++i) {
        const int bw = i == 2 ? g.MidWidth : g.UDWidth;
        // Neighbouring buttons overlap by one pixel and so share their border line.
        g.Buttons[i] = {x, buttonsTop, x + bw + 1, bottom};
        x += bw;
    }
    return g;
}

int EditorButtonIndexAt(const TEditorGeometry& g, int x, int y) {
    static constexpr int kOrder[] = {0, 1, 2, 3, 4, kEditorStrip, kEditorValueBox};
    for (int part : kOrder) {
        const TScreenRect& r = g.Part(part);
        // The last column and row of a part are left out because the next part starts on them.
        // After this trimming the parts no longer overlap, so the order of the search does not
        // affect the result.
        if (x >= r.Left && x < r.Right - 1 && y >= r.Top && y < r.Bottom - 1) return part;
    }
    return -1;
}

// Reversing swaps up and down but keeps coarse and fine apart; the middle button is unaffected.
// With fineOnLeft, button 0 is fine down, or fine up when reversed.
TEditorStepMeaning EditorButtonMeaning(int button, bool fineOnLeft, bool reversed) {
    static constexpr TEditorStepMeaning kFineLeft[] = {esmFineDown, esmFineUp, esmMiddle, esmCoarseDown, esmCoarseUp};
    static constexpr TEditorStepMeaning kFineInside[] = {esmCoarseDown, esmFineDown, esmMiddle, esmFineUp, esmCoarseUp};
    ZS_ASSERT(IsStepButton(button), "Bad Button");
    TEditorStepMeaning m = (fineOnLeft ? kFineLeft : kFineInside)[button];
    if (reversed) {
        switch (m) {
            case esmCoarseUp: return esmCoarseDown;
            case esmCoarseDown: return esmCoarseUp;
            case esmFineUp: return esmFineDown;
            case esmFineDown: return esmFineUp;
            default: break;
        }
    }
    return m;
}

// The arrow follows the button's place and not the reversed behaviour, hence the fixed false.
// Cells 0..3 are horizontal, 4..7 vertical, 8 and 9 the middle button, 10..13 volt scale and
// 14..17 the remaining types.
int EditorArrowCell(int button, bool fineOnLeft, TIncrementType incrementType, bool middleD) {
    const TEditorStepMeaning m = EditorButtonMeaning(button, fineOnLeft, false);
    if (m == esmMiddle) return middleD ? 9 : 8;
    int c = 0;
    switch (m) {
        case esmCoarseDown: c = 0; break;
        case esmCoarseUp: c = 1; break;
        case esmFineDown: c = 2; break;
        default: c = 3; break;
    }
    switch (incrementType) {
        case itVertical: return c + 4;
        case itHorizontal: return c;
        // Flipping the lowest bit swaps down and up within a pair: fine up is c = 3 and becomes 2
        // + 10 = 12.
        case itVoltScale: return (c ^ 1) + 10;
        default: return (c ^ 1) + 14;
    }
}

// --- typed entry ---------------------------------------------------------------------------------------------
bool IsValidDecimalTyping(const std::string& text) {
    bool complete = false;
    return ScanDecimal(text, complete);
}

// Accepts complete numbers alone, so "-" and "2e" are refused although they are valid while
// typing. For "-2.5e3" the mantissa loop yields 2.5, the sign makes it -2.5 and the exponent gives
// -2500.
bool ParseDecimalTyping(const std::string& text, double& value) {
    bool complete = false;
    if (!ScanDecimal(text, complete) || !complete) return false;
    // The scanner accepted only digits, sign, "." and "e": parse in the "C" way whatever the locale.
    std::string t = text;
    const size_t e = t.find('e');
    const std::string mant = t.substr(0, e);
    // Parsing starts behind the e and takes the exponent's own sign with it.
    const int exponent = e == std::string::npos ? 0 : std::atoi(t.c_str() + e + 1);
    double m = 0, scale = 1;
    bool frac = false, neg = false;
    for (char c : mant) {
        if (c == '-')
            neg = true;
        else if (c == '.')
            frac = true;
        else if (IsDigit(c)) {
            if (frac) {
                scale /= 10;
                m += (c - '0') * scale;
            } else {
                m = m * 10 + (c - '0');
            }
        }
    }
    value = (neg ? -m : m) * std::pow(10.0, exponent);
    // An exponent too large for a double, as in "1e400", ends here as false. `value` has been
    // written by then, so callers must test the result first.
    return std::isfinite(value);
}

// Needs "0x" and at least one digit. `value` is left alone on failure. The largest text accepted
// is 0x7fffffff; testing after each digit also keeps v far from overflowing.
bool ParseHexText(const std::string& text, int64_t& value) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    int64_t v = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        if (!IsHexDigit(c)) return false;
        v = v * 16 + HexValue(c);
        // Refused rather than dropped or wrapped: the setting holds a signed 32-bit value.
        if (v > INT32_MAX) return false;
    }
    value = v;
    return true;
}

// Mega has the letter a because m is milli; KeyPress turns a capital M into it. Zero means that
// the character is no suffix.
double SuffixMultiplier(char c) {
    switch (c) {
        case 'p': return 1e-12;
        case 'n': return 1e-9;
        case 'u': return 1e-6;
        case 'm': return 1e-3;
        case 'k': return 1e3;
        case 'a': return 1e6;
        case 'g': return 1e9;
        case 't': return 1e12;
        default: return 0;
    }
}

// The result is for display and does not parse back: the minus is no longer an ASCII one.
// UpdateFromHandler compares texts in this form.
std::string EditorShownText(const std::string& handlerText) {
    std::string t = handlerText;
    ReplaceAll(t, "-", kUnicodeMinus);
    ReplaceAll(t, "MEG", "M");
    return t;
}

// --- the editor -----------------------------------------------------------------------------------------------
TValueEditorLogic::TValueEditorLogic(TEditorShared* shared, bool kingSize) : FShared(shared), FKingSize(kingSize) {}

// Takes this editor out of the shared pointers so that none of them dangles. The shared record
// must outlive its editors.
TValueEditorLogic::~TValueEditorLogic() {
    if (!FShared) return;
    if (FShared->CurrentKingSizeEditor == this) FShared->CurrentKingSizeEditor = nullptr;
    if (FShared->LastClickedEditor == this) {
        FShared->LastClickedEditor = nullptr;
        // The widget may be half gone: the last known facts of the editor go with the notification.
        if (FShared->EditorFocusHook)
            FShared->EditorFocusHook(false, FLastInfo, false, FShared->KingSizeEditorInUse, false);
    }
}

// Null both without a setting and with one that is not numeric; FHandler itself tells the two
// cases apart.
TProtoEditApplHandler* TValueEditorLogic::Handler() const { return dynamic_cast<TProtoEditApplHandler*>(FHandler); }

void TValueEditorLogic::Repaint(int part) const {
    if (View.Repaint) View.Repaint(part);
}
void TValueEditorLogic::StartTimer(int ms) const {
    if (View.StartTimer) View.StartTimer(ms);
}
void TValueEditorLogic::StopTimer() const {
    if (View.StopTimer) View.StopTimer();
}
void TValueEditorLogic::Beep() const {
    if (View.Beep) View.Beep();
}
// Without a clock the time stands at 0, and the fine step is then not accelerated.
double TValueEditorLogic::Now() const { return View.NowMs ? View.NowMs() : 0; }

TEditorFocusInfo TValueEditorLogic::Info() const { return View.Info ? View.Info() : TEditorFocusInfo{}; }

void TValueEditorLogic::NotifyFocus(bool hasFocus, bool mnemonicChanged, bool labelChanged) {
    // Stored even when no hook is set, because the destructor reports from this copy.
    FLastInfo = Info();
    if (FShared && FShared->EditorFocusHook)
        FShared->EditorFocusHook(hasFocus, FLastInfo, mnemonicChanged, FShared->KingSizeEditorInUse, labelChanged);
}

// Copies the setting's fixed traits into the editor, so they are as current as the last
// registration. Hexadecimal entry needs an integer TEditApplHandler in hex mode; other numeric
// settings are typed as decimals.
void TValueEditorLogic::AfterRegistration() {
    TProtoEditApplHandler* h = Handler();
    if (!h) return;
    FIncrementType = h->IncrementType();
    FMiddleD = h->GetMiddleD();
    FBehavReverseOn = h->Reverse();
    FProgressType = h->GetBehavProgrType();
    const auto* e = dynamic_cast<const TEditApplHandler*>(h);
    FBehavIntHex = e && e->IsIntegerKind() && e->IntHexMode();
    FPrBarY_Speed = h->GetYSpeed();
    FFineStepNone = h->WithoutFineStep();
    Repaint(-1);
}

bool TValueEditorLogic::UpdateFromHandler() {
    TProtoEditApplHandler* h = Handler();
    if (!h) {
        // A missing setting is a normal state and is passed over in silence; one of the wrong kind
        // is reported.
        if (FHandler && View.BindingFault) View.BindingFault("the setting is not a numeric one");
        return false;
    }
    const std::string text = EditorShownText(h->GetStringOfResult(false));
    FProgressValue = h->GetBehavProgrValue();
    // An update ends typed entry even when the setting's text has not changed. RefreshWhileTyping
    // relies on this.
    if (text != FValueStr || FDirectEnter) {
        FDirectEnter = false;
        FDirectEnteredString.clear();
        FValueStr = text;
    }
    SetYellowOnRed(h->ColorRedYellow());
    Repaint(-1);
    return true;
}

void TValueEditorLogic::SetHandlerColors(uint32_t mainColor, uint32_t bgColor) {
    FHandlerMain = mainColor;
    FHandlerBG = bgColor;
    ApplyColors();
}

// The setting's own colours are kept in FHandlerMain and FHandlerBG, so they return when the
// yellow-on-red state ends.
void TValueEditorLogic::ApplyColors() {
    FMainColor = FYellowOnRed ? FTxt_Color_Yellow : FHandlerMain;
    FBGColor = FYellowOnRed ? FBG_Color_Red : FHandlerBG;
}

void TValueEditorLogic::SetYellowOnRed(bool v) {
    if (v == FYellowOnRed) return;
    FYellowOnRed = v;
    ApplyColors();
    Repaint(kEditorValueBox);
}

void TValueEditorLogic::SetBG_Color_Red(uint32_t c) {
    FBG_Color_Red = c;
    ApplyColors();
    if (FYellowOnRed) Repaint(kEditorValueBox);
}

void TValueEditorLogic::SetTxt_Color_Yellow(uint32_t c) {
    FTxt_Color_Yellow = c;
    ApplyColors();
    if (FYellowOnRed) Repaint(kEditorValueBox);
}

void TValueEditorLogic::SetAddString(const std::string& s) {
    FAddString = s;
    Repaint(kEditorValueBox);
}

// The added string is left off while typing, so the shown text is just what will be parsed.
std::string TValueEditorLogic::Caption() const { return FDirectEnter ? FDirectEnteredString : FValueStr + FAddString; }

// With mouse and key both held, the one that acts is shown pressed: the mouse in csMouseAct_Cbd,
// the key in csKbdAct_Mouse. In csMouseCapt, with the pointer off the held button, neither is.
bool TValueEditorLogic::ButtonPressed(int button) const {
    const bool mouse = FControlStatus == csMouseAct || FControlStatus == csMouseAct_Cbd;
    const bool kbd = FControlStatus == csKbdAct || FControlStatus == csKbdAct_Mouse;
    return (mouse && FMouseBtn == button) || (kbd && FKbdBtn == button);
}

int TValueEditorLogic::ArrowCell(int button) const {
    return EditorArrowCell(button, FFineOnLeft, FIncrementType, FMiddleD);
}

// --- stepping -------------------------------------------------------------------------------------------------
void TValueEditorLogic::SendStep(TAEditHandlerChangingCommand cmd, int count) {
    TProtoEditApplHandler* h = Handler();
    if (!h) return;
    // A step while the setting is still busy goes through all the same; the beep tells the user.
    if (h->ChangingCommandBisy()) Beep();
    h->SetChangingCommand(cmd, count);
}

// The new status is stored before the work starts, so repaints see it through ButtonPressed; `old`
// selects the transition. A change of status also ends a drag on the strip, while setting the same
// status again does nothing.
void TValueEditorLogic::SetControlStatus(TControlStatus s) {
    if (s == FControlStatus) return;
    EndDrag();
    const TControlStatus old = FControlStatus;
    FControlStatus = s;
    switch (s) {
        case csOff:
            if (old == csKbdAct || old == csKbdAct_Mouse) Repaint(FKbdBtn);
            if (old == csMouseAct || old == csMouseAct_Cbd) Repaint(FMouseBtn);
            StopTimer();
            FTimerRunning = false;
            StopStepping();
            break;
        case csMouseAct:
            if (old == csOff)
                StartStepping(FMouseBtn);
            else if (old == csMouseCapt) {
                // The pointer is back on its button: repeating resumes after 40 ms without a fresh
                // first step. The middle button acts once per press and has nothing to resume.
                // Coming from csMouseAct_Cbd needs no branch, as the mouse was already the one
                // stepping.
                if (FMouseBtn != 2) {
                    StartTimer(static_cast<int>(kRepeatMs));
                    FTimerRunning = true;
                }
                Repaint(FMouseBtn);
            } else if (old == csKbdAct_Mouse)
                SwitchStepping(FKbdBtn, FMouseBtn);
            break;
        case csMouseCapt:
            // Leaving the button pauses the repeat without sending ehStop, so the step can
            // continue when the pointer returns.
            Repaint(FMouseBtn);
            StopTimer();
            FTimerRunning = false;
            break;
        case csKbdAct:
            // From csKbdAct_Mouse nothing is done: the key was stepping already and simply goes
            // on.
            if (old == csOff || old == csMouseCapt)
                StartStepping(FKbdBtn);
            else if (old == csMouseAct_Cbd)
                SwitchStepping(FMouseBtn, FKbdBtn);
            break;
        case csKbdAct_Mouse: SwitchStepping(FMouseBtn, FKbdBtn); break;
        case csMouseAct_Cbd: SwitchStepping(FKbdBtn, FMouseBtn); break;
    }
}

void TValueEditorLogic::StopStepping() {
    if (Handler()) Handler()->SetChangingCommand(ehStop, 1);
}

// Hands the stepping from one held button to the other. The middle button has no repeat, so the
// running step is stopped and the timer switched off before the middle value is set. For other
// targets StartStepping begins afresh, with the long first delay.
void TValueEditorLogic::SwitchStepping(int from, int to) {
    Repaint(from);
    if (to == 2) {
        StopStepping();
        StopTimer();
        FTimerRunning = false;
        if (TProtoEditApplHandler* h = Handler()) h->MakeMinMidMaxValueFormSwitcher(ammmMid);
        RefreshWhileTyping();
    } else {
        StartStepping(to);
    }
    Repaint(to);
}

// Makes the first step at once and leaves the rest to StepTimer. The middle button sets its value
// a single time and returns before the timer is started.
void TValueEditorLogic::StartStepping(int button) {
    Repaint(button);
    TProtoEditApplHandler* h = Handler();
    if (button == 2) {
        if (h) h->MakeMinMidMaxValueFormSwitcher(ammmMid);
        RefreshWhileTyping();
        return;
    }
    FBeginAccelerationTime = Now();
    // Sent before the first step, so that a fine step enlarged during an earlier hold is not
    // carried into this one.
    if (h) h->SetChangingCommand(ehInitFineStep, 1);
    const TEditorStepMeaning m = EditorButtonMeaning(button, FFineOnLeft, FBehavReverseOn);
    FLastChangingIsFine = m == esmFineUp || m == esmFineDown;
    // The meaning is cast straight to a command, so the step values of both enumerations must stay
    // equal.
    SendStep(static_cast<TAEditHandlerChangingCommand>(m), 1);
    StartTimer(static_cast<int>(kFirstRepeatMs));
    FTimerRunning = true;
}

// The timer is treated as single-shot: it is stopped, handled and started again. If the setting is
// gone the repeat ends here, because nothing restarts it.
void TValueEditorLogic::StepTimer() {
    StopTimer();
    FTimerRunning = false;
    if (!Handler()) return;
    // Holding a fine step enlarges it once per second: the start time moves on with each increase,
    // so a hold of 3.5 seconds brings three. Coarse steps are not accelerated.
    if (FLastChangingIsFine && Now() - FBeginAccelerationTime >= kAccelerationMs) {
        FBeginAccelerationTime = Now();
        Handler()->SetChangingCommand(ehIncreaseFineStep, 1);
    }
    SendStep(ehRepeat, 1);
    StartTimer(static_cast<int>(kRepeatMs));
    FTimerRunning = true;
}

// Drops a half-typed text after the value was set by other means.
void TValueEditorLogic::RefreshWhileTyping() {
    if (FDirectEnter) UpdateFromHandler();
}

void TValueEditorLogic::MinMidMax(TAMinMidMax which) {
    if (TProtoEditApplHandler* h = Handler()) h->MakeMinMidMaxValueFormSwitcher(which);
    RefreshWhileTyping();
    // UpdateFromHandler returns early without a numeric setting and leaves the entry open, so it
    // is closed here.
    if (FDirectEnter) LeaveTypedEntry();
}

void TValueEditorLogic::OpenCalculator() {
    if (FShared && FShared->CalculatorHook) FShared->CalculatorHook(*this);
}

// --- mouse ------------------------------------------------------------------------------------------------------
void TValueEditorLogic::MousePress(int part, int x, int y) {
    if (IsStepButton(part)) {
        // Stored before the status changes, because SetControlStatus starts the button found here.
        FMouseBtn = part;
        Repaint(part);
        if (FControlStatus == csOff)
            SetControlStatus(csMouseAct);
        else if (FControlStatus == csKbdAct)
            SetControlStatus(csMouseAct_Cbd);
        return;
    }
    if (part == kEditorStrip) {
        // The zone flag changes while the status is csOff. If a key began stepping with the
        // pointer elsewhere, a press on the strip is therefore ignored.
        if (FControlStatus == csOff) FInProgressBarZone = true;
        if (!FInProgressBarZone) return;
        FProgressBarCaptured = true;
        // FOrigin is the point from which steps are counted, FDecide the point from which the
        // direction is judged. Both start at the press.
        FOriginX = FDecideX = x;
        FOriginY = FDecideY = y;
        FMouseDirection = tmdUndefined;
        Repaint(kEditorStrip);
        return;
    }
    ZS_ASSERT(part == kEditorValueBox, "Bad Button");
}

void TValueEditorLogic::EndDrag() {
    if (!FProgressBarCaptured) return;
    FProgressBarCaptured = false;
    FMouseDirection = tmdUndefined;
    Repaint(kEditorStrip);
}

// A key that is still held keeps or takes over the stepping; without one everything stops.
void TValueEditorLogic::MouseRelease() {
    EndDrag();
    if (FControlStatus == csMouseAct || FControlStatus == csMouseCapt)
        SetControlStatus(csOff);
    else if (FControlStatus == csKbdAct_Mouse || FControlStatus == csMouseAct_Cbd)
        SetControlStatus(csKbdAct);
    // After a mouse release a king-size editor in use gives the focus back to the editor it works
    // for.
    if (FKingSize && FShared && FShared->KingSizeEditorInUse && View.GiveFocusToLastClicked)
        View.GiveFocusToLastClicked();
}

void TValueEditorLogic::MouseMove(int part, int x, int y) {
    if (FControlStatus == csOff) FInProgressBarZone = part == kEditorStrip;
    // Moving off a held button pauses it and moving back resumes it. If a key is held too, leaving
    // the button passes the stepping to the key, and coming back does not return it to the mouse.
    if (FControlStatus == csMouseAct && part != FMouseBtn)
        SetControlStatus(csMouseCapt);
    else if (FControlStatus == csMouseCapt && part == FMouseBtn)
        SetControlStatus(csMouseAct);
    else if ((FControlStatus == csKbdAct_Mouse || FControlStatus == csMouseAct_Cbd) && part != FMouseBtn)
        SetControlStatus(csKbdAct);
    // Tested last because a status change above may have ended the drag.
    if (FProgressBarCaptured) DragProgressBar(x, y);
}

// Moves both reference points together, so that a shift of the pointer coordinates counts neither
// as steps nor as a change of direction.
void TValueEditorLogic::ShiftDragOrigins(int dx, int dy) {
    FOriginX += dx;
    FOriginY += dy;
    FDecideX += dx;
    FDecideY += dy;
}

// Vertical movement makes coarse steps and horizontal movement fine ones. Nothing is sent until a
// direction is known.
void TValueEditorLogic::DragProgressBar(int x, int y) {
    const int ddx = std::abs(x - FDecideX), ddy = std::abs(y - FDecideY);
    // The direction is judged after more than 7 pixels on either axis. One axis must exceed twice
    // the other: 9 across and 4 down is horizontal, while 9 and 5 stays undefined. A known
    // direction is reconsidered when the other axis has moved further.
    if (ddx > kDragDecisionPixels || ddy > kDragDecisionPixels) {
        const bool due = FMouseDirection == tmdUndefined || (FMouseDirection == tmdVert && ddx > ddy) ||
                         (FMouseDirection == tmdHoriz && ddy > ddx);
        FDecideX = x;
        FDecideY = y;
        if (due) {
            if (2 * ddy < ddx) {
                // The origin moves to the current point and the routine returns, so the pixels
                // spent on finding the direction make no steps.
                FMouseDirection = tmdHoriz;
                FOriginX = x;
            } else if (2 * ddx < ddy) {
                FMouseDirection = tmdVert;
                FOriginY = y;
            } else {
                FMouseDirection = tmdUndefined;
            }
            return;
        }
    }
    // Pixels per step: speed 1 needs 10 and speed 2 needs 5. A speed of zero or less counts as 1.
    const double m = 10.0 / (FPrBarY_Speed > 0 ? FPrBarY_Speed : 1.0);
    int n = 0;
    if (FMouseDirection == tmdVert) {
        // Upward movement is positive, as y grows downwards. The origin advances by the pixels
        // used and the rest is carried over: at speed 1, 13 pixels up give one step and leave 3.
        n = static_cast<int>(std::nearbyint((FOriginY - y) / m));
        FOriginY -= static_cast<int>(std::nearbyint(m * n));
    } else if (FMouseDirection == tmdHoriz && FFineStepNone) {
        n = static_cast<int>(std::nearbyint((x - FOriginX) / m));
        FOriginX += static_cast<int>(std::nearbyint(m * n));
    } else if (FMouseDirection == tmdHoriz) {
        // With a fine step available, each horizontal pixel is one step, whatever the speed.
        n = x - FOriginX;
        FOriginX = x;
    }
    if (n == 0) return;
    // The sign is turned after the origins have moved, since they need the true direction of the
    // pointer.
    if (FBehavReverseOn) n = -n;
    const bool vertical = FMouseDirection == tmdVert;
    const TAEditHandlerChangingCommand cmd =
        vertical ? (n > 0 ? ehIncreaseCoarse : ehDecreaseCoarse) : (n > 0 ? ehIncreaseFine : ehDecreaseFine);
    SendStep(cmd, std::abs(n));
}

// --- keys -------------------------------------------------------------------------------------------------------
void TValueEditorLogic::KeyDown(TEditorKey key) {
    if (key == ekDelete) {
        if (FDirectEnter) LeaveTypedEntry();
        return;
    }
    // While text is being typed, arrows and jump keys must not change the value underneath it.
    if (FDirectEnter) return;
    switch (key) {
        case ekLeft:
        case ekRight:
        case ekUp:
        case ekDown: {
            // The first arrow pressed wins until it is released. The key's automatic repeat gets
            // through but finds the status already set, so the repeat timer alone sets the pace.
            if (FPressedKBD != ekOther && FPressedKBD != key) return;
            FPressedKBD = key;
            // Arrows act as buttons: left 0, right 1, down 3 and up 4. They thus follow the button
            // layout and its reversal; the middle button has no arrow.
            FKbdBtn = key == ekLeft ? 0 : key == ekRight ? 1 : key == ekDown ? 3 : 4;
            if (FControlStatus == csOff)
                SetControlStatus(csKbdAct);
            else if (FControlStatus == csMouseAct)
                SetControlStatus(csKbdAct_Mouse);
            return;
        }
        case ekEnd:
        case ekHome:
        case ekPageUp:
        case ekPageDown:
        case ekClear: {
            // Stepping ends before the jump, or the next timer tick would move the value away
            // again.
            SetControlStatus(csOff);
            // End gives the minimum and Home the maximum, swapped when reversed. The other three
            // keys give the middle value.
            TAMinMidMax which = key == ekEnd ? ammmMin : key == ekHome ? ammmMax : ammmMid;
            if (FBehavReverseOn && which != ammmMid) which = which == ammmMin ? ammmMax : ammmMin;
            if (TProtoEditApplHandler* h = Handler()) h->MakeMinMidMaxValueFormSwitcher(which);
            return;
        }
        default: return;
    }
}

void TValueEditorLogic::KeyUp(TEditorKey key) {
    // The release of an arrow that KeyDown ignored must not end the stepping of the one that
    // counts.
    if (key == ekOther || key != FPressedKBD) return;
    FPressedKBD = ekOther;
    if (FControlStatus == csKbdAct)
        SetControlStatus(csOff);
    else if (FControlStatus == csKbdAct_Mouse || FControlStatus == csMouseAct_Cbd)
        SetControlStatus(csMouseAct);
}

// True means that the key was consumed, even if it changed nothing, such as a suffix with no text
// typed.
bool TValueEditorLogic::KeyPress(char c) {
    // Capital M is mega before the letters are made small; a small m stays milli.
    if (!FBehavIntHex && c == 'M') c = 'a';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == kEditorBackSpace) {
        // TypeCharacter takes z as the backspace code. A typed letter z does not reach it, being
        // neither digit nor suffix.
        TypeCharacter('z');
        return true;
    }
    if (c == kEditorEscape) {
        LeaveTypedEntry();
        return true;
    }
    if (c == kEditorEnter || (!FBehavIntHex && c == 'x')) {
        CommitTypedValue(1);
        return true;
    }
    // Comes before the decimal keys and suffixes, because a and e are digits in hexadecimal mode.
    if (FBehavIntHex) {
        if (!IsHexDigit(c)) return false;
        TypeCharacter(c);
        return true;
    }
    if (IsDigit(c) || c == '-' || c == '.' || c == 'e') {
        TypeCharacter(c);
        return true;
    }
    // A suffix finishes the entry without Enter: "4.7" followed by k sets 4700.
    if (const double mult = SuffixMultiplier(c); mult != 0) {
        CommitTypedValue(mult);
        return true;
    }
    return false;
}

// The calculator sends z for backspace and y for escape. The result tells it whether typed entry
// is still open.
bool TValueEditorLogic::DevelopPressedKeyFromCalculator(char key) {
    if (key == 'z')
        key = kEditorBackSpace;
    else if (key == 'y')
        key = kEditorEscape;
    KeyPress(key);
    return FDirectEnter;
}

void TValueEditorLogic::TypeCharacter(char c) {
    // Typing ends any stepping first, so the value does not run on behind the text.
    SetControlStatus(csOff);
    if (!FDirectEnter) {
        FDirectEnter = true;
        FDirectEnteredString = FBehavIntHex ? "0x" : "";
    }
    // The edit is made on a copy and kept if it can still become a number. "12" followed by a
    // minus is refused with a beep, while "1e" followed by a minus is kept.
    std::string t = FDirectEnteredString;
    if (c == 'z') {
        // The "0x" in front cannot be erased. Backspace on an empty decimal text changes nothing
        // and leaves the entry open.
        if (!t.empty() && (!FBehavIntHex || t.size() > 2)) t.pop_back();
    } else {
        t += c;
    }
    bool valid;
    if (FBehavIntHex) {
        int64_t v = 0;
        // The bare prefix is valid while typing, although ParseHexText refuses it for lack of a
        // digit.
        valid = t.size() == 2 ? t == "0x" : ParseHexText(t, v);
    } else {
        valid = IsValidDecimalTyping(t);
    }
    if (valid) {
        FDirectEnteredString = t;
        Repaint(kEditorValueBox);
    } else {
        Beep();
    }
}

void TValueEditorLogic::CommitTypedValue(double multiplier) {
    if (!FDirectEnter) return;
    // Copied first, because LeaveTypedEntry clears the member.
    const std::string t = FDirectEnteredString;
    TProtoEditApplHandler* h = Handler();
    if (FBehavIntHex) {
        // Hexadecimal entry closes in either case, and a bare "0x" leaves the setting as it was.
        // The multiplier does not apply here.
        LeaveTypedEntry();
        int64_t v = 0;
        if (ParseHexText(t, v) && h) h->SetValueFromSwitcher(static_cast<double>(v));
        return;
    }
    if (t.empty()) {
        LeaveTypedEntry();
        return;
    }
    double v = 0;
    // An unfinished text such as "2e" stays open for more typing, whereas an empty one was closed
    // above without a change.
    if (!ParseDecimalTyping(t, v)) return;
    LeaveTypedEntry();
    if (h) h->SetValueFromSwitcher(v * multiplier);
}

// Discards the text; Caption falls back to the last value received from the setting.
void TValueEditorLogic::LeaveTypedEntry() {
    if (!FDirectEnter) return;
    FDirectEnter = false;
    FDirectEnteredString.clear();
    Repaint(kEditorValueBox);
}

// --- focus ------------------------------------------------------------------------------------------------------
void TValueEditorLogic::SetHasFocus(bool v) {
    FHasFocus = v;
    Repaint(-1);
    if (!v) {
        LeaveControl();
        if (FKingSize && FShared) {
            // The focus goes back while the in-use flag is still set. The flag is cleared before
            // NotifyFocus, so the hook is told that the king-size editor is no longer in use.
            if (FShared->KingSizeEditorInUse && View.GiveFocusToLastClicked) View.GiveFocusToLastClicked();
            FShared->KingSizeEditorInUse = false;
        }
    }
    NotifyFocus(v, false, false);
}

void TValueEditorLogic::LeaveControl() {
    SetControlStatus(csOff);
    // The key-up may go to another control once the focus is lost; a remembered arrow would then
    // block the others.
    FPressedKBD = ekOther;
    LeaveTypedEntry();
}

// A king-size editor is not recorded as the last clicked one, since the focus must return from it
// to that editor. The hook is called here if the focus is already held; otherwise SetHasFocus
// reports it on arrival.
void TValueEditorLogic::ClickedForFocus(bool takesFocusByClick) {
    if (!FShared) return;
    if (FKingSize)
        FShared->KingSizeEditorInUse = true;
    else if (takesFocusByClick)
        FShared->LastClickedEditor = this;
    if (FHasFocus) NotifyFocus(true, false, false);
}

void TValueEditorLogic::MnemonicChanged() { NotifyFocus(FHasFocus, true, false); }

void TValueEditorLogic::SetKingSizeLabel(const std::string& label) {
    if (label == FKingSizeLabel) return;
    FKingSizeLabel = label;
    NotifyFocus(FHasFocus, false, true);
}

}  // namespace zs
