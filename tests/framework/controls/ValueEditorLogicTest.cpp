// The value editor's rules without a widget: geometry, the stepping state machine with its repeat timer
// and acceleration (a fake clock and timer), the strip drag, typed entry and the shown text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/controls/ValueEditorLogic.h"
#include "support/SettingsFixture.h"

namespace zs {
namespace {

// A numeric setting that records what the editor asks of it.
class TRecordingEdit : public TProtoEditApplHandler {
public:
    TRecordingEdit() : TProtoEditApplHandler("Rec", nullptr, nullptr) {}
    // Every request becomes a short text in order of arrival: "cmd" with the command's enum value
    // and its count, "mmm" with the minimum, middle or maximum choice, "set" with a value.
    // Renumbering those enums changes the expected texts in the tests below.
    std::vector<std::string> Calls;
    std::string Text = "1.00 V";
    double YSpeed = 1.0;
    bool NoFine = false;
    bool Busy = false;

    bool GetMiddleD() override { return false; }
    double GetYSpeed() override { return YSpeed; }
    bool WithoutFineStep() override { return NoFine; }
    void MakeMinMidMaxValueFormSwitcher(TAMinMidMax w) override { Calls.push_back("mmm" + std::to_string(w)); }
    std::string GetStringOfResult(bool) override { return Text; }
    void SetChangingCommand(TAEditHandlerChangingCommand c, int n) override {
        // The busy flag is set inside the command, so the editor can see it only after it has sent
        // a step. Nothing is passed on to the base class, so a recorded step changes no value.
        FChangingCommandBisy = Busy;
        Calls.push_back("cmd" + std::to_string(c) + "x" + std::to_string(n));
    }
    void SetValueFromSwitcher(double v) override {
        Calls.push_back("set" + std::to_string(v));
        // std::to_string keeps six decimals, which would turn 4e-12 into zero, so the exact number
        // is kept separately for the typing tests.
        Values.push_back(v);
    }
    TEditProgressType GetBehavProgrType() override { return teptPositive; }
    // A fixed progress value that the shown-text test expects to find again in ProgressValue.
    double GetBehavProgrValue() override { return 40; }
    std::vector<double> Values;
};

// An editor bound to a recording setting, with a fake clock and a fake repeat timer.
struct EditorRig {
    // Declared before the editor because the editor holds a pointer to it. Members are destroyed
    // in reverse order, so the shared state and the setting both outlive the editor, whose
    // destructor still touches the shared state.
    TEditorShared shared;
    std::shared_ptr<TRecordingEdit> h = std::make_shared<TRecordingEdit>();
    TValueEditorLogic ed{&shared, false};
    double now = 0;
    int timerMs = -1;  // -1: stopped
    double timerStart = 0;
    int beeps = 0;

    // The view callbacks are in place before the setting is bound, so the clock, timer and beep
    // are there from the first call on. AfterRegistration makes the editor take over the setting's
    // properties, and UpdateFromHandler fetches the text. The calls recorded so far are then
    // dropped, so a test sees just what its own actions caused.
    EditorRig() {
        ed.View.NowMs = [this] { return now; };
        ed.View.StartTimer = [this](int ms) {
            timerMs = ms;
            timerStart = now;
        };
        ed.View.StopTimer = [this] { timerMs = -1; };
        ed.View.Beep = [this] { ++beeps; };
        ed.SetHandler(h.get());
        ed.AfterRegistration();
        ed.UpdateFromHandler();
        h->Calls.clear();
    }
    // Runs the fake timer up to time t.
    void RunUntil(double t) {
        // The interval is read again on every pass because a tick may restart the timer with
        // another one, as the change from 250 to 40 ms does. timerStart moves only in StartTimer,
        // so StepTimer has to restart or stop the timer on each tick; otherwise the loop would not
        // end.
        while (timerMs >= 0 && timerStart + timerMs <= t) {
            now = timerStart + timerMs;
            ed.StepTimer();
        }
        // The clock ends at t even if the last tick came earlier or the timer stopped, so a
        // following call continues from there.
        now = t;
    }
    void Type(const std::string& keys) {
        // The result of KeyPress is ignored here; a test that needs to know whether a key was
        // accepted calls KeyPress itself.
        for (char c : keys) ed.KeyPress(c);
    }
    int Count(const std::string& call) const {
        int n = 0;
        // Compares whole texts, so "cmd2x1" does not count a "cmd2x3".
        for (const auto& c : h->Calls) n += c == call;
        return n;
    }
};

TEST(ValueEditorGeometry, StepButtonWidthsAndParts) {
    struct Case {
        int width;
        bool king;
        int ud, mid;
    };
    // The four step widths and the middle one add up to the width less five: 4 * 22 + 12 = 100 for
    // 105, 4 * 23 + 13 = 105 for 110 and 5 * 39 = 195 for the large editor at 200.
    for (const Case c : {Case{105, false, 22, 12}, Case{110, false, 23, 13}, Case{200, true, 39, 39}}) {
        const TEditorGeometry g = EditorLayout(c.width, EditorDefaultHeight(c.king), c.king);
        EXPECT_EQ(g.UDWidth, c.ud) << c.width;
        EXPECT_EQ(g.MidWidth, c.mid) << c.width;
        // The buttons tile the width from x = 2, each one pixel wider than its step.
        EXPECT_EQ(g.Buttons[0].Left, 2);
        EXPECT_EQ(g.Buttons[2].Right - g.Buttons[2].Left, c.mid + 1);
        EXPECT_EQ(g.Buttons[4].Left, 2 + 3 * c.ud + c.mid);
    }
    EXPECT_EQ(EditorDefaultHeight(false), 45);
    EXPECT_EQ(EditorDefaultHeight(true), 77);

    const TEditorGeometry g = EditorLayout(105, 45, false);
    EXPECT_EQ(EditorButtonIndexAt(g, 10, 10), kEditorValueBox);
    EXPECT_EQ(EditorButtonIndexAt(g, 50, 23), kEditorStrip);
    EXPECT_EQ(EditorButtonIndexAt(g, 3, 30), 0);
    // Button 0 covers 2 to 24 and button 1 starts at 24, since each is one pixel wider than its
    // step. Leaving the last pixel of a part out of the hit test gives 24 to button 1 alone.
    EXPECT_EQ(EditorButtonIndexAt(g, 2 + 22, 30), 1) << "the shared pixel belongs to the later button";
    EXPECT_EQ(EditorButtonIndexAt(g, 101, 30), 4);
    // Button 4 starts at 2 + 3 * 22 + 12 = 80 and is 23 wide, so 102 is its last pixel and hits
    // nothing.
    EXPECT_EQ(EditorButtonIndexAt(g, 102, 30), -1) << "the last pixel of a part does not count";
    EXPECT_EQ(EditorButtonIndexAt(g, 50, 43), -1);
}

TEST(ValueEditorGeometry, ArrowCells) {
    // Cells are listed by button from left to right. When the fine buttons are not on the left,
    // the vertical cells are the same five in another order: 4 moves from button 3 to button 0, 6
    // from 0 to 1 and 7 from 1 to 3, while 8 and 5 keep their places.
    struct Case {
        TIncrementType type;
        bool fineOnLeft;
        int cells[5];
    };
    const Case cases[] = {
        {itVertical, true, {6, 7, 8, 4, 5}},      {itHorizontal, true, {2, 3, 8, 0, 1}},
        {itVertical, false, {4, 6, 8, 7, 5}},     {itVoltScale, true, {13, 12, 8, 11, 10}},
        {itTimeScale, true, {17, 16, 8, 15, 14}},
    };
    for (const Case& c : cases)
        for (int b = 0; b < 5; ++b)
            EXPECT_EQ(EditorArrowCell(b, c.fineOnLeft, c.type, false), c.cells[b]) << c.type << " " << b;
    // The last argument replaces the middle button's cell 8 by 9.
    EXPECT_EQ(EditorArrowCell(2, true, itVertical, true), 9);
}

TEST(ValueEditorStepping, HeldFineUpRepeatsAndAccelerates) {
    EditorRig r;
    r.ed.MousePress(1, 30, 30);  // fine up
    // Command 7 comes before the first step of each press. The step itself is 0 for coarse up, 1
    // for coarse down, 2 for fine up and 3 for fine down; 4 repeats it, 6 accelerates it and 5
    // ends it.
    EXPECT_EQ(r.h->Calls, (std::vector<std::string>{"cmd7x1", "cmd2x1"}));
    EXPECT_EQ(r.timerMs, 250);
    EXPECT_TRUE(r.ed.ButtonPressed(1));
    r.RunUntil(249);
    EXPECT_EQ(r.Count("cmd4x1"), 0);
    r.RunUntil(250);
    EXPECT_EQ(r.Count("cmd4x1"), 1);
    // The longer first delay applies once. From the first tick on, the timer runs at the short
    // interval.
    EXPECT_EQ(r.timerMs, 40);
    r.RunUntil(3000);
    // 250, then every 40 ms up to 3000.
    EXPECT_EQ(r.Count("cmd4x1"), 1 + (3000 - 250) / 40);
    EXPECT_EQ(r.Count("cmd6x1"), 2) << "an acceleration at about one and two seconds";
    r.ed.MouseRelease();
    // The end command goes out on release, and the timer is stopped as well, so no repeat can
    // follow the end.
    EXPECT_EQ(r.h->Calls.back(), "cmd5x1");
    EXPECT_EQ(r.timerMs, -1);
    EXPECT_EQ(r.ed.ControlStatus(), csOff);
}

TEST(ValueEditorStepping, CoarseNeverAcceleratesAndMiddleDoesNotRepeat) {
    EditorRig r;
    r.ed.MousePress(4, 100, 30);
    r.RunUntil(3000);
    EXPECT_EQ(r.Count("cmd6x1"), 0);
    // Index 1, because command 7 takes index 0.
    EXPECT_EQ(r.h->Calls[1], "cmd0x1");
    r.ed.MouseRelease();
    // Clears the end command of the coarse press, so that the comparison below covers the middle
    // button alone.
    r.h->Calls.clear();
    r.ed.MousePress(2, 50, 30);
    // The middle button sends a single middle request without start, repeat or end commands, and
    // no timer is started.
    EXPECT_EQ(r.h->Calls, (std::vector<std::string>{"mmm1"}));
    EXPECT_EQ(r.timerMs, -1);
}

TEST(ValueEditorStepping, KeyTakesOverFromHeldMouseAndGivesBack) {
    EditorRig r;
    r.ed.MousePress(4, 100, 30);  // coarse up
    r.h->Calls.clear();
    r.ed.KeyDown(ekLeft);
    // The state remembers that the mouse button is still down beneath the key, which is what lets
    // KeyUp return to it.
    EXPECT_EQ(r.ed.ControlStatus(), csKbdAct_Mouse);
    EXPECT_EQ(r.h->Calls, (std::vector<std::string>{"cmd7x1", "cmd3x1"})) << "fine down";
    r.h->Calls.clear();
    r.ed.KeyUp(ekLeft);
    EXPECT_EQ(r.ed.ControlStatus(), csMouseAct);
    // The mouse step starts afresh, with command 7 and a full coarse step, not with a repeat.
    EXPECT_EQ(r.h->Calls, (std::vector<std::string>{"cmd7x1", "cmd0x1"})) << "back to coarse up";
    // Another arrow while one is held is ignored.
    r.ed.KeyDown(ekRight);
    r.h->Calls.clear();
    r.ed.KeyDown(ekUp);
    // The first arrow owns the stepping until it is released, so a second one sends neither a step
    // nor an end.
    EXPECT_TRUE(r.h->Calls.empty());
}

TEST(ValueEditorStepping, LeavingTheHeldButtonPausesTheRepeat) {
    EditorRig r;
    r.ed.MousePress(3, 70, 30);
    r.ed.MouseMove(kEditorValueBox, 70, 5);
    // The button stays captured but inactive: the timer is stopped while the pointer is elsewhere,
    // and the press is not over yet.
    EXPECT_EQ(r.ed.ControlStatus(), csMouseCapt);
    EXPECT_EQ(r.timerMs, -1);
    r.ed.MouseMove(3, 70, 30);
    EXPECT_EQ(r.ed.ControlStatus(), csMouseAct);
    // Coming back resumes at the repeat interval without the 250 ms delay of a new press.
    EXPECT_EQ(r.timerMs, 40);
    r.ed.MouseMove(kEditorValueBox, 70, 5);
    r.ed.MouseRelease();
    EXPECT_EQ(r.ed.ControlStatus(), csOff);
    // A release away from the button still ends the stepping, so the setting is not left waiting
    // for its end command.
    EXPECT_EQ(r.h->Calls.back(), "cmd5x1");
}

TEST(ValueEditorStepping, ReversedAndBusySettings) {
    EditorRig r;
    r.h->SetReverse(true);
    // Reversal is taken over in AfterRegistration, so the test repeats that call after each change
    // of the flag.
    r.ed.AfterRegistration();
    r.ed.MousePress(4, 100, 30);
    EXPECT_EQ(r.h->Calls[1], "cmd1x1") << "coarse up becomes coarse down";
    r.ed.MouseRelease();
    r.h->Calls.clear();
    r.ed.KeyDown(ekEnd);
    // Request 2 is the maximum and 1 the middle. Without reversal it is Home that sends 2, as
    // checked below; reversal swaps the two ends just as it swaps up and down.
    EXPECT_EQ(r.h->Calls.back(), "mmm2") << "End asks the maximum of a reversed setting";
    r.h->Calls.clear();
    r.h->SetReverse(false);
    r.ed.AfterRegistration();
    r.ed.KeyDown(ekHome);
    r.ed.KeyDown(ekPageUp);
    EXPECT_EQ(r.h->Calls, (std::vector<std::string>{"mmm2", "mmm1"}));
    // A busy setting still gets the step, with a beep.
    r.h->Busy = true;
    r.ed.MousePress(4, 100, 30);
    r.ed.MousePress(4, 100, 30);
    r.RunUntil(250);
    // Only a lower bound, since the test does not fix how many of the presses and repeats beep.
    EXPECT_GE(r.beeps, 1);
}

TEST(ValueEditorDrag, StraightUpDecidesThenStepsEveryTenPixels) {
    EditorRig r;
    r.ed.MouseMove(kEditorStrip, 50, 23);
    r.ed.MousePress(kEditorStrip, 50, 23);
    ASSERT_TRUE(r.ed.ProgressBarCaptured());
    // Eight single-pixel moves straight up settle the direction by y = 15. They are used up by the
    // decision and do not count towards a step.
    for (int y = 22; y >= 15; --y) r.ed.MouseMove(kEditorStrip, 50, y);
    EXPECT_EQ(r.ed.MouseDirection(), tmdVert);
    EXPECT_TRUE(r.h->Calls.empty()) << "the deciding pixels make no step";
    std::vector<std::string> steps;
    // From 14 down to -15 makes 30 moves. Negative coordinates lie above the editor, and the
    // captured drag goes on counting them.
    for (int y = 14; y >= -15; --y) r.ed.MouseMove(kEditorStrip, 50, y);
    // 30 pixels beyond the decision: three coarse-up steps, one each.
    EXPECT_EQ(r.Count("cmd0x1"), 3);
    // Comparing the total as well shows that a drag sends bare steps, without the start and end
    // commands of the buttons.
    EXPECT_EQ(r.h->Calls.size(), 3u);
    r.ed.MouseRelease();
    EXPECT_FALSE(r.ed.ProgressBarCaptured());
}

TEST(ValueEditorDrag, DiagonalStaysUndecidedAndHorizontalStepsFinePerPixel) {
    EditorRig r;
    r.ed.MousePress(kEditorStrip, 50, 23);
    // Ten pixels across and eight up are too close to a diagonal for a decision, so nothing is
    // sent.
    r.ed.MouseMove(kEditorStrip, 60, 15);
    EXPECT_EQ(r.ed.MouseDirection(), tmdUndefined);
    EXPECT_TRUE(r.h->Calls.empty());
    r.ed.MouseRelease();

    r.ed.MousePress(kEditorStrip, 50, 23);
    r.ed.MouseMove(kEditorStrip, 59, 23);  // decides: horizontal
    EXPECT_EQ(r.ed.MouseDirection(), tmdHoriz);
    r.ed.MouseMove(kEditorStrip, 62, 23);
    r.ed.MouseMove(kEditorStrip, 60, 24);
    // From 59 to 62 gives three fine steps up in one command, and from 62 back to 60 two down. The
    // one pixel of vertical movement is ignored once the direction is horizontal. The list was not
    // cleared since the undecided drag, so its release and the new press sent nothing either.
    EXPECT_EQ(r.h->Calls, (std::vector<std::string>{"cmd2x3", "cmd3x2"}));
    r.ed.MouseRelease();

    // Without a fine step the horizontal drag counts ten pixels a step, like the vertical one; the drag
    // speed factor shortens that.
    r.h->NoFine = true;
    r.h->YSpeed = 2.0;
    r.ed.AfterRegistration();
    r.h->Calls.clear();
    r.ed.MousePress(kEditorStrip, 50, 23);
    r.ed.MouseMove(kEditorStrip, 59, 23);
    r.ed.MouseMove(kEditorStrip, 69, 23);
    // Ten pixels a step divided by the speed factor 2 gives five, so the ten pixels from 59 to 69
    // make two steps. The command is still the fine one.
    EXPECT_EQ(r.h->Calls, (std::vector<std::string>{"cmd2x2"}));
}

TEST(ValueEditorTyping, DecimalTextsAndSuffixes) {
    struct Case {
        const char* keys;
        double sent;
    };
    const Case cases[] = {
        {"1.5m", 0.0015}, {"5M", 5e6},  {"5m", 0.005}, {"12k", 12000}, {"-2.5\r", -2.5},      {"3x", 3},
        {"1e3\r", 1000},  {"7u", 7e-6}, {"2G", 2e9},   {"4p", 4e-12},  {"1.25e-2\r", 0.0125},
    };
    for (const Case& c : cases) {
        // Each text gets a new editor, so a state left by one entry cannot affect the next.
        EditorRig r;
        r.Type(c.keys);
        // A suffix letter commits at once, without Enter, and case matters: "5m" gives 0.005 and
        // "5M" gives 5e6. A closing "x" commits the plain number. Exactly one value may be sent,
        // and the check stops the test before the index below could miss.
        ASSERT_EQ(r.h->Values.size(), 1u) << c.keys;
        EXPECT_DOUBLE_EQ(r.h->Values[0], c.sent) << c.keys;
        EXPECT_FALSE(r.ed.DirectEnter()) << c.keys;
        EXPECT_EQ(r.beeps, 0) << c.keys;
    }
}

TEST(ValueEditorTyping, UnfinishedAndInvalidTexts) {
    EditorRig r;
    // Enter with an exponent that has no digits sends nothing and keeps the text open, so the user
    // can go on correcting it.
    r.Type("1e\r");
    EXPECT_TRUE(r.ed.DirectEnter()) << "an unparsable text at commit stays";
    EXPECT_EQ(r.ed.Caption(), "1e");
    EXPECT_TRUE(r.h->Values.empty());
    r.Type("e");
    EXPECT_EQ(r.beeps, 1) << "a second exponent is refused";
    EXPECT_EQ(r.ed.Caption(), "1e");
    r.Type("\b\b");
    EXPECT_EQ(r.ed.Caption(), "");
    r.Type("1.2.");
    // The beep count runs on through the test: one for the second exponent and one for the second
    // decimal point. A refused key leaves the text as it was.
    EXPECT_EQ(r.beeps, 2);
    EXPECT_EQ(r.ed.Caption(), "1.2");
    EXPECT_FALSE(r.ed.KeyPress('q')) << "not a key of the editor";
    r.Type("\x1b");
    EXPECT_FALSE(r.ed.DirectEnter());
    // Escape brings back the setting's own text, and nothing typed so far has reached the setting.
    EXPECT_EQ(r.ed.Caption(), "1.00 V");
    EXPECT_TRUE(r.h->Values.empty());
    // Delete discards the text as well; arrows do nothing while typing.
    r.Type("4");
    r.h->Calls.clear();
    // Arrow keys would otherwise step the setting while an unfinished number is on display.
    r.ed.KeyDown(ekUp);
    EXPECT_TRUE(r.h->Calls.empty());
    r.ed.KeyDown(ekDelete);
    EXPECT_FALSE(r.ed.DirectEnter());
}

TEST(ValueEditorTyping, HexadecimalEntry) {
    EditorRig r;
    auto h = std::make_shared<TIntEditApplHandler>("Hex", nullptr, nullptr, nullptr, nullptr, 0, 1, 1, tasmValueAbs, 1,
                                                   tasmValueAbs, 1e10, 0, 0, 0, ammNone, "");
    // Set before the setting is bound, so that the editor finds hexadecimal mode when it takes
    // over the properties in AfterRegistration.
    h->SetIntHexMode(true);
    r.ed.SetHandler(h.get());
    r.ed.AfterRegistration();
    ASSERT_TRUE(r.ed.BehavIntHex());
    r.Type("\b");
    EXPECT_EQ(r.ed.Caption(), "0x") << "back-space never goes below 0x";
    r.Type("1F\r");
    EXPECT_EQ(h->GetValue64(), 31);
    EXPECT_FALSE(r.ed.DirectEnter());
    r.Type("\r");
    EXPECT_EQ(h->GetValue64(), 31) << "an empty 0x is dropped";
    EXPECT_FALSE(r.ed.DirectEnter());
    r.Type("g");
    EXPECT_EQ(r.beeps, 0) << "not a hexadecimal key: not the editor's";
    // Past the signed 32-bit range a digit is refused with a beep, never dropped or wrapped.
    r.Type("7fffffff");
    EXPECT_EQ(r.beeps, 0);
    r.Type("0");
    // One more digit would make 0x7fffffff0, above the largest signed 32-bit value 0x7fffffff.
    EXPECT_EQ(r.beeps, 1);
    EXPECT_EQ(r.ed.Caption(), "0x7fffffff");
    r.Type("\r");
    EXPECT_EQ(h->GetValue64(), 0x7fffffff);
    r.Type("80000000");
    EXPECT_EQ(r.beeps, 2);
    // The eighth digit would give 0x80000000, one above the limit, so seven digits of the eight
    // typed remain.
    EXPECT_EQ(r.ed.Caption(), "0x8000000");
    int64_t v = 0;
    EXPECT_FALSE(ParseHexText("0x100000000", v));
    EXPECT_FALSE(ParseHexText("0x", v));
    // The limit is on the value and not on the number of digits: ten digits with leading zeros
    // still parse to 0x12.
    EXPECT_TRUE(ParseHexText("0x0000000012", v));
    EXPECT_EQ(v, 0x12);
}

TEST(ValueEditorShown, TextFromTheSetting) {
    // A leading minus is shown as the Unicode minus sign U+2212, three bytes in UTF-8. The
    // expected literal is split because a hexadecimal escape takes in all hex digits that follow
    // it, so the "1" of the number would become part of the last byte.
    EXPECT_EQ(EditorShownText("-1.5 mV"),
              "\xE2\x88\x92"
              "1.5 mV");
    EXPECT_EQ(EditorShownText("2.5 MEGHz"), "2.5 MHz");
    EditorRig r;
    r.ed.SetAddString(" /div");
    EXPECT_EQ(r.ed.Caption(), "1.00 V /div");
    EXPECT_DOUBLE_EQ(r.ed.ProgressValue(), 40);
    r.Type("3");
    r.h->Text = "2.00 V";
    r.ed.UpdateFromHandler();
    // The new text takes the place of the typed "3", which is dropped without being sent.
    EXPECT_FALSE(r.ed.DirectEnter()) << "a changed value ends typing";
    // Alarm colours replace the setting's colours while on.
    r.ed.SetHandlerColors(0x111111, 0x222222);
    r.h->SetColorRedYellow(true);
    r.ed.UpdateFromHandler();
    // Colours have blue in the high byte and red in the low one, so 0x00FFFF is yellow and
    // 0x0000FF is red.
    EXPECT_EQ(r.ed.MainColor(), 0x00FFFFu);
    EXPECT_EQ(r.ed.BGColor(), 0x0000FFu);
    r.ed.SetBG_Color_Red(0x000080);
    // A new alarm background shows at once while the alarm is on, without another update from the
    // setting.
    EXPECT_EQ(r.ed.BGColor(), 0x000080u);
    r.h->SetColorRedYellow(false);
    r.ed.UpdateFromHandler();
    EXPECT_EQ(r.ed.MainColor(), 0x111111u);
}

TEST(ValueEditorShown, WrongKindIsAFaultAndChangesNothing) {
    TEditorShared shared;
    TValueEditorLogic ed(&shared, false);
    std::vector<std::string> faults;
    ed.View.BindingFault = [&](const std::string& f) { faults.push_back(f); };
    auto onOff = std::make_shared<TOnOffAppleHandler>("X", nullptr, nullptr, true);
    ed.SetHandler(onOff.get());
    EXPECT_FALSE(ed.UpdateFromHandler());
    // An on/off setting has no numeric value to edit. Binding and updating together report one
    // fault, and the caption keeps its initial "Value".
    EXPECT_EQ(faults.size(), 1u);
    EXPECT_EQ(ed.ValueStr(), "Value");
}

TEST(ValueEditorFocus, HookAndLastClickedEditor) {
    TEditorShared shared;
    // Outlives both editors, so a hook call made from a destructor still finds the list.
    std::vector<std::string> calls;
    shared.EditorFocusHook = [&](bool has, const TEditorFocusInfo& e, bool mn, bool king, bool lbl) {
        calls.push_back(std::string(has ? "in " : "out ") + e.UniqueName + (mn ? " mn" : "") + (king ? " king" : "") +
                        (lbl ? " lbl" : ""));
    };
    // Held by pointer so that the test can destroy this editor while the shared state lives on,
    // and check that LastClickedEditor does not keep pointing to it.
    auto ed = std::make_unique<TValueEditorLogic>(&shared, false);
    ed->View.Info = [] {
        return TEditorFocusInfo{.ComponentName = "edA", .UniqueName = "edA (1)", .FullMnemonic = "Ch1:Scale"};
    };
    ed->SetHasFocus(true);
    ed->ClickedForFocus(true);
    EXPECT_EQ(shared.LastClickedEditor, ed.get());
    ed->MnemonicChanged();
    ed->SetKingSizeLabel("Scale");
    TValueEditorLogic king(&shared, true);
    king.ClickedForFocus(true);
    EXPECT_TRUE(shared.KingSizeEditorInUse);
    EXPECT_EQ(shared.LastClickedEditor, ed.get()) << "a large editor is never the last clicked one";
    ed.reset();
    EXPECT_EQ(shared.LastClickedEditor, nullptr);
    // All five entries name edA; the large editor adds none of its own. The last one carries the
    // king flag although edA was built as a normal editor.
    EXPECT_EQ(calls, (std::vector<std::string>{"in edA (1)", "in edA (1)", "in edA (1) mn", "in edA (1) lbl",
                                               "out edA (1) king"}));
}

// The editor on a real numeric setting of the tree: typing, stepping and the menu end in the setting.
class ValueEditorOnSetting : public test::SettingsFixture {};

TEST_F(ValueEditorOnSetting, TypedSteppedAndMenuValuesReachTheSetting) {
    headerOff();
    auto* h = root().AddDoubleNewEditSwCommand("Lvl", {.Atom = 0.001,
                                                       .FineStep = 0.01,
                                                       .CoarseStep = 0.1,
                                                       .Max = 1,
                                                       .Mid = 0,
                                                       .Min = -1,
                                                       .ResultDigits = 3,
                                                       .MegaMicro = ammBoth,
                                                       .Dimension = "V"});
    TEditorShared& shared = state.Framework.Editors;
    TValueEditorLogic ed(&shared, false);
    ed.SetHandler(h);
    // The editor's address is the key of the registration. From here on a change of the setting,
    // from whatever side, calls back and refreshes the caption.
    h->RegisterSwitcher([&](void*) { ed.UpdateFromHandler(); }, &ed);
    ed.AfterRegistration();
    for (char c : std::string("250m")) ed.KeyPress(c);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 0.25);
    EXPECT_EQ(ed.ValueStr(), EditorShownText(h->GetStringOfResult(false)));
    ed.MousePress(4, 100, 30);
    ed.MouseRelease();
    // From 0.25 a coarse step of 0.1 lands on the next multiple, 0.3, and not on 0.35.
    EXPECT_NEAR(h->GetValueForProgram(), 0.3, 1e-9) << "one coarse step up, on the coarse grid";
    ed.MinMidMax(ammmMin);
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), -1);
    EXPECT_NE(ed.ValueStr().find("\xE2\x88\x92"), std::string::npos) << ed.ValueStr();
    exec("Lvl 0.5");
    EXPECT_DOUBLE_EQ(h->GetValueForProgram(), 0.5);
    EXPECT_EQ(ed.ValueStr(), EditorShownText(h->GetStringOfResult(false))) << "a remote change is shown at once";
    // The setting belongs to the fixture and outlives the local editor, so the callback has to go
    // before the editor does.
    h->UnRegisterSwitcher(&ed);
}

}  // namespace
}  // namespace zs
