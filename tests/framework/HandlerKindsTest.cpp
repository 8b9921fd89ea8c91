// What each kind of setting accepts from text, answers, records for undo and does for its controls.
#include "support/SettingsFixture.h"

#include <functional>
#include <stdexcept>

#include "common/Assert.h"

namespace zs::test {
namespace {

// Base for the tests of single setting kinds: each test registers its own handlers in root(),
// drives them with exec() as a client would, and compares the replies with the stored values.
class HandlerKindsTest : public SettingsFixture {
protected:
    // With the header on, replies would carry the path in capitals, as in "GRP:B2 OFF"; the
    // expected texts here are mostly bare values, so the one test that needs the path turns it on
    // itself.
    HandlerKindsTest() { headerOff(); }
    // A handler given log.before() and log.after() leaves one entry per callback: calls holds
    // their order, origins where each change came from.
    CallLog log;
};

// The same vector serves all three calls, which shows that a parse replaces the old contents
// instead of adding to them.
TEST(MnemonicList, DropsBlanksAndSplitsAtCommas) {
    std::vector<std::string> items;
    ParseMnemonicList("Ch1, Ch2 ,Ch3 ", items, false);
    EXPECT_EQ(items, (std::vector<std::string>{"Ch1", "Ch2", "Ch3"}));
    // The last argument asks for upper case; the call above, with false, kept "Ch1" as written.
    ParseMnemonicList("a,b", items, true);
    EXPECT_EQ(items, (std::vector<std::string>{"A", "B"}));
    // Empty text must give no items at all, not one item with an empty name.
    ParseMnemonicList("", items, false);
    EXPECT_TRUE(items.empty());
}

TEST_F(HandlerKindsTest, OnOffTextForms) {
    auto* h = root().AddOnOffCommand("Test:On", false, nullptr, nullptr);
    // All rows drive one handler, so each starts from the state the row before left: "1" has to
    // switch on what "0" switched off. Keep that in mind when adding or moving rows.
    const std::pair<const char*, bool> cases[] = {{"on", true},     {"0", false}, {"1", true},  {"Off", false},
                                                  {"maybe", false}, {"ON", true}, {"yes", true}};
    for (const auto& [arg, expected] : cases) {
        exec(std::string("Test:On ") + arg);
        EXPECT_EQ(h->GetValueForProgram(), expected) << arg;
    }
    EXPECT_EQ(exec("Test:On?"), "ON");
}

TEST_F(HandlerKindsTest, SelectorAnswersUpperCaseAndIgnoresDisabledItems) {
    auto* h = root().AddRadioSwCommand(
        "Acq:Mode", {.BeforeChange = log.before(), .AfterChange = log.after(), .ItemMnemonics = "Sample,Average"});
    exec("Acq:Mode average");
    EXPECT_EQ(exec("Acq:Mode?"), "AVERAGE");
    // Bit n of the mask disables item n, so 0b01 takes out item 0 and leaves the selected item 1
    // alone.
    h->SetDisableBtns(0b01);  // Sample disabled; Average stays selected
    // The change to Average above already ran the callbacks; without clearing, the check for an
    // empty log below would fail.
    log.clear();
    exec("Acq:Mode Sample");
    EXPECT_EQ(exec("Acq:Mode?"), "AVERAGE");
    // A disabled item is refused before either callback runs, not set and then put back.
    EXPECT_TRUE(log.calls.empty());
    // An unknown item is ignored without an exception, and index 1 stays selected.
    exec("Acq:Mode Nonsense");
    EXPECT_EQ(h->GetValueForProgram(), 1);
}

TEST_F(HandlerKindsTest, DisablingTheSelectedItemMovesToFirstEnabledFromProgram) {
    auto* h = root().AddRadioSwCommand(
        "Sel", {.InitVal = 1, .BeforeChange = log.before(), .AfterChange = log.after(), .ItemMnemonics = "A,B,C"});
    // Mask 0b011 disables A and B. B, index 1, was selected, so the selection moves to the first
    // item still enabled: C, index 2.
    h->SetDisableBtns(0b011);
    EXPECT_EQ(h->GetValueForProgram(), 2);
    // One move gives two origins, one from the before callback and one from the after callback.
    // The size is asserted because the next lines index the vector.
    ASSERT_EQ(log.origins.size(), 2u);
    EXPECT_EQ(log.origins[0], wcvFromProgramA);
    EXPECT_EQ(log.origins[1], wcvFromProgramA);
}

TEST_F(HandlerKindsTest, SelectorOverflowEmptyAndBlocked) {
    // Index 5 lies past the two items; the query then answers with a fixed word instead of a
    // mnemonic.
    auto* h = root().AddRadioSwCommand("Sel", {.InitVal = 5, .ItemMnemonics = "A,B"});
    EXPECT_EQ(exec("Sel?"), "Overflow");
    h->SetNewItemMnemonics("");
    EXPECT_EQ(exec("Sel?"), "Empty");
    // Once the list has items again, the selection reads as the first of them, although the
    // handler began at index 5.
    h->SetNewItemMnemonics("x,y");
    EXPECT_EQ(exec("Sel?"), "X");
    h->SetExecCommandBlocked(true);
    EXPECT_EQ(exec("Sel Y"), "");
    EXPECT_EQ(exec("Sel?"), "") << "blocked text commands are ignored, queries included";
    // The blocked "Sel Y" would have selected index 1; the value read past the text interface
    // shows that it did not.
    EXPECT_EQ(h->GetValueForProgram(), 0);
    // Three names are offered where the list holds two. This call asserts, while
    // SetNewItemMnemonics above accepted lists of other lengths.
    EXPECT_THROW(h->ChangeListOfMnemonics("a,b,c"), EAssertionFailed);
}

TEST_F(HandlerKindsTest, GroupOfChecksTextForms) {
    auto* h = root().AddCheckSwCommand("Grp", {.ItemMnemonics = "A1,B2,C3"});
    EXPECT_EQ(exec("Grp?"), "ClearALL");
    // Rows build on each other, so the expected text is the state after all rows so far. Starting
    // from an empty group, "A1,C3" gives 0b101, "INCLUDE B2" 0b111, "EXCLUDE A1" 0b110 and "B2
    // OFF" 0b100. A plain list replaces the whole group; the other forms change one item. In
    // "a1,A1,zz" the repeated and the unknown name drop out because one known item remains.
    const std::pair<const char*, const char*> cases[] = {
        {"A1,C3", "A1,C3"},
        {"INCLUDE B2", "A1,B2,C3"},
        {"EXCLUDE A1", "B2,C3"},
        {"B2 OFF", "C3"},
        {"b2 on", "B2,C3"},
        {"C3 maybe", "B2,C3"},
        {"CLEARALL", "ClearALL"},
        {"a1,A1,zz", "A1"},
        {"clearall", "ClearALL"},
        // A list that names no item at all is ignored: a mistyped item does not empty the group.
        {"B2", "B2"},
        {"Bogus", "B2"},
        {"zz,yy", "B2"},
        {",", "B2"},
        {"INCLUDE zz", "B2"},
        {"EXCLUDE zz", "B2"},
    };
    for (const auto& [arg, expected] : cases) {
        exec(std::string("Grp ") + arg);
        EXPECT_EQ(exec("Grp?"), expected) << arg;
    }
    (void)h;
}

TEST_F(HandlerKindsTest, GroupOfChecksSingleItemQueryDoesNotChangeIt) {
    // 0b101 checks items 0 and 2, A1 and C3, and leaves B2 off.
    root().AddCheckSwCommand("Grp", {.InitVal = 0b101, .ItemMnemonics = "A1,B2,C3"});
    exec("Header ON");
    // An item can follow the group's path as one more level; the query then answers ON or OFF for
    // that item alone.
    EXPECT_EQ(exec("Grp:B2?"), "GRP:B2 OFF");
    EXPECT_EQ(exec("Grp:C3?"), "GRP:C3 ON");
    // The full list is read after the two item queries to show that neither of them altered the
    // mask.
    EXPECT_EQ(exec("Grp?"), "GRP A1,C3");
    headerOff();
    EXPECT_EQ(exec("Grp:A1?"), "ON");
    // The same item path also sets: only B2 changes, and A1 and C3 stay checked.
    exec("Grp:B2 ON");
    EXPECT_EQ(exec("Grp?"), "A1,B2,C3");
}

TEST_F(HandlerKindsTest, GroupChangeFromRemoteIsOneStepPerItem) {
    int afters = 0;
    auto* h = root().AddCheckSwCommand("Grp",
                                       {.AfterChange = [&](TAppleHandler*) { ++afters; }, .ItemMnemonics = "A1,B2,C3"});
    // Three items change from an empty group, so the after callback runs three times, once per
    // item, and each item gets its own undo step.
    exec("Grp A1,B2,C3");
    EXPECT_EQ(afters, 3);
    // Each replay takes back the item set last: C3 goes first, then B2, then A1.
    for (const char* expected : {"A1,B2", "A1", "ClearALL"}) {
        undo().ReplayUndoOrRedo(false, false);
        EXPECT_EQ(h->PlainReply(), expected);
    }
    EXPECT_TRUE(undo().UndoEmpty());
}

TEST_F(HandlerKindsTest, GroupChangeFromProgramIsOneEntry) {
    auto* h = root().AddCheckSwCommand("Grp", {.InitVal = 0b001, .ItemMnemonics = "A1,B2,C3"});
    // The test opens the undo step itself here, before the change is made from the program.
    undo().StartPutting();
    // Going from 0b001 to 0b110 flips all three bits, yet the single replay below brings A1 back,
    // unlike the remote list in the test above.
    h->ChangeValueFromProgram(0b110);
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(h->PlainReply(), "A1");
}

TEST_F(HandlerKindsTest, GroupReapplyPushesEveryItem) {
    int afters = 0;
    auto* h = root().AddCheckSwCommand(
        "Grp", {.InitVal = 0b001, .AfterChange = [&](TAppleHandler*) { ++afters; }, .ItemMnemonics = "A1,B2,C3"});
    // With this flag on, setting the value the group already has still runs the after callback for
    // each item, checked or not: three calls for 0b001.
    env().ReapplyAllSettings = true;
    h->ChangeValueFromProgram(0b001);
    env().ReapplyAllSettings = false;
    EXPECT_EQ(afters, 3);
    EXPECT_EQ(h->GetValueForProgram(), 0b001u);
}

TEST_F(HandlerKindsTest, CommandGridRunsNamedItem) {
    std::vector<std::string> ran;
    // Mask 0b100 disables item 2, Erase. The action asks the handler for the name of the chosen
    // command, so the recorded text is the stored "Save" even though "save" was typed.
    auto* h = root().AddGridCommandsCommand(
        "Cmd", 0b100,
        [&](TAppleHandler* x) { ran.push_back(static_cast<TGridCommandsHandler*>(x)->GetMnemonicOfChoicedCommand()); },
        "Load,Save,Erase");
    exec("Cmd save");
    exec("Cmd Erase");  // disabled
    exec("Cmd? Load");  // a query runs nothing
    h->PressCommandButton(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"Save", "Load"}));
    // Running commands leaves nothing to undo.
    EXPECT_TRUE(undo().UndoEmpty());
}

TEST_F(HandlerKindsTest, MainCommandMenuChoice) {
    // The handler reports -1 for a run without a menu item, so -2 can stand for "the action has
    // not run".
    int lastItem = -2;
    auto* h = root().AddMainMenuCommand("*DefSetup", "Default,Factory,PowerOff,SaveAsDef", -1, [&](TAppleHandler* x) {
        lastItem = static_cast<TMainCommandAppleHandler*>(x)->LastMenuItem();
    });
    exec("*DefSetup Factory");
    EXPECT_EQ(lastItem, 1);
    exec("*DefSetup");
    EXPECT_EQ(lastItem, -1);
    lastItem = -2;
    // The reply is still Factory, the item named last, although the run in between carried no
    // item.
    EXPECT_EQ(exec("*DefSetup?"), "Factory");
    EXPECT_EQ(lastItem, -2) << "a query never performs the command";
    // The choice comes from a control this time and takes the index straight, with no mnemonic to
    // look up.
    h->ReportButtonOrMenuEventsFromSwitcher(2);
    EXPECT_EQ(lastItem, 2);
    EXPECT_FALSE(h->GetExecuting());
}

TEST_F(HandlerKindsTest, MainCommandWithoutActionIsLogged) {
    std::vector<std::string> logged;
    // The hook has to be in place before the command is registered, because the message is written
    // during registration.
    env().BindingErrorLog = [&](const std::string& s) { logged.push_back(s); };
    root().AddMainMenuCommand("*Nothing", "", -1, nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("\"*Nothing\""), std::string::npos);
}

TEST_F(HandlerKindsTest, SideCommandOpensItsOwnStepAndIgnoresQueries) {
    auto* flag = root().AddOnOffCommand("Flag", false, nullptr, nullptr);
    int runs = 0;
    root().AddSideMenuCommand("Side:Go", [&](TAppleHandler*) {
        ++runs;
        // The action changes another setting, which gives the command's undo step something to
        // restore.
        flag->ChangeValueFromProgram(!flag->GetValueForProgram());
    });
    exec("Side:Go?");
    EXPECT_EQ(runs, 0);
    exec("Side:Go");
    exec("Side:Go");
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(flag->GetValueForProgram());
    // Two runs toggled the flag on and off again. One replay takes back only the second, so the
    // flag is on; a shared step would have left it off.
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_TRUE(flag->GetValueForProgram()) << "each run is a step of its own";
}

// A command counts as executing while its action runs, and not afterwards even when the action throws;
// each entry point tells the bound controls of the mark as it always did.
TEST_F(HandlerKindsTest, CommandsAreExecutingOnlyWhileTheirActionRuns) {
    // Both pointers are declared ahead of the registrations because the actions capture them by
    // reference and read them only when a command runs, after the assignment.
    TMainCommandAppleHandler* mainCmd = nullptr;
    TSideCommandAppleHandler* sideCmd = nullptr;
    bool throws = false;
    std::vector<bool> duringAction;
    auto action = [&](bool executing) {
        // The mark is recorded before the throw, so failing runs are seen as well.
        duringAction.push_back(executing);
        if (throws) throw std::runtime_error("action failed");
    };
    mainCmd = root().AddMainMenuCommand("*Go", "", -1, [&](TAppleHandler*) { action(mainCmd->GetExecuting()); });
    sideCmd = root().AddSideMenuCommand("Side:Go", [&](TAppleHandler*) { action(sideCmd->GetExecuting()); });
    // Holds the value of the mark at each notification, in order.
    std::vector<bool> told;
    int tag = 0;
    mainCmd->RegisterSwitcher([&](void*) { told.push_back(mainCmd->GetExecuting()); }, &tag);
    sideCmd->RegisterSwitcher([&](void*) { told.push_back(sideCmd->GetExecuting()); }, &tag);
    std::string reply;
    auto mainExecuting = [&] { return mainCmd->GetExecuting(); };
    auto sideExecuting = [&] { return sideCmd->GetExecuting(); };
    // The told column differs by entry point: {true, false} means controls hear of the start and
    // the end, {false} of the end alone, and an empty list of neither.
    const struct {
        const char* entry;
        std::function<void()> run;
        std::function<bool()> executing;
        std::vector<bool> told;
    } cases[] = {
        {"main, from text", [&] { mainCmd->ExecCommand("", false, reply, false); }, mainExecuting, {true, false}},
        {"main, from a control", [&] { mainCmd->ReportButtonOrMenuEventsFromSwitcher(-1); }, mainExecuting, {false}},
        {"side, from text", [&] { sideCmd->ExecCommand("", false, reply, false); }, sideExecuting, {true, false}},
        {"side, from a control", [&] { sideCmd->CommandBtnPressedFromSwither(); }, sideExecuting, {}},
    };
    for (bool fails : {false, true}) {
        throws = fails;
        for (const auto& c : cases) {
            duringAction.clear();
            told.clear();
            if (fails)
                EXPECT_THROW(c.run(), std::runtime_error) << c.entry;
            else
                c.run();
            // One entry holding true shows two things: the action ran exactly once, and it ran
            // with the mark set.
            EXPECT_EQ(duringAction, std::vector<bool>{true}) << c.entry;
            EXPECT_FALSE(c.executing()) << c.entry << (fails ? ", throwing" : "");
            // The expected list is the same for throwing runs, so the notice of the end has to be
            // sent while the exception passes through too.
            EXPECT_EQ(told, c.told) << c.entry << (fails ? ", throwing" : "");
        }
    }
}

TEST_F(HandlerKindsTest, LabelIsReadOnly) {
    auto* h = root().AddLabelApplHandler("Lbl", "?", "hello", 0);
    // Text from a command is dropped without an error; the program may still change the label, as
    // the next steps show.
    exec("Lbl other");
    EXPECT_EQ(exec("Lbl?"), "hello");
    h->ChangeValueFromProgram("new");
    EXPECT_EQ(exec("Lbl?"), "new");
}

TEST_F(HandlerKindsTest, SourceSelectorHonoursCommonAndIndividualDisabling) {
    // Mask 0b0100 disables Ch3 for this selector alone.
    auto* h = root().AddSourceListBoxHandler("Src", {.DisabledItems = 0b0100, .ItemMnemonics = "Ch1,Ch2,Ch3,Ch4"});
    exec("Src ch3");
    EXPECT_EQ(exec("Src?"), "Ch1") << "individually disabled";
    exec("Src Ch2");
    EXPECT_EQ(exec("Src?"), "Ch2");
    // The common mask 0b0011 takes out Ch1 and Ch2 for source selectors. Joined with the
    // selector's own 0b0100 it makes 0b0111, which leaves Ch4.
    root().SetDisablityOfSignalSource(0b0011);
    EXPECT_EQ(exec("Src?"), "Ch4") << "moved to the first enabled source";
    // The description leaves out Ch3, disabled for this selector, but still lists Ch1 and Ch2,
    // which are disabled in common.
    EXPECT_EQ(h->GetHndInfo(), "\tSelector-type Source \t[Ch1,Ch2,Ch4]");
    int idx;
    uint64_t dis, hid;
    std::string items;
    h->ReturnAllconditionsOfHandler(idx, dis, items, hid);
    // In place of its real sources the handler hands out one "No Items" entry, with bit 0 of the
    // mask marking it disabled.
    EXPECT_EQ(items, "No Items");
    EXPECT_EQ(dis, 1u);
}

TEST_F(HandlerKindsTest, IndexInListRejectsNonIntegers) {
    auto* h = root().AddFlyListBoxHandler("Fly", "?", 0, nullptr, nullptr);
    // Commas and blanks both separate items, and quotes keep a blank inside one, so this text
    // makes three items with "gamma" at index 2.
    h->SetItemsDelimitedStrings("alpha,\"two words\" gamma");
    EXPECT_EQ(h->ItemCount(), 3);
    exec("Fly 2");
    EXPECT_EQ(h->GetCurrentString(), "gamma");
    // Index 3 is one past the last item. It is ignored, whereas text that is no number raises.
    exec("Fly 3");
    EXPECT_EQ(h->GetValueForProgram(), 2) << "outside the list";
    EXPECT_THROW(exec("Fly two"), std::invalid_argument);
    EXPECT_EQ(h->GetNumberOfString("two words"), 1);
    EXPECT_EQ(exec("Fly?"), "2");
}

TEST_F(HandlerKindsTest, TextStringKeepsCaseAndRunsNoCallbacks) {
    auto* h = root().AddTextStringCommand("Txt", log.before(), log.after());
    // An empty text is answered with a marker word. Sending that word back, in any case, empties
    // the text again.
    EXPECT_EQ(exec("Txt?"), "~Empty~");
    exec("Txt Hello World");
    EXPECT_EQ(h->GetValueForProgram(), "Hello World");
    EXPECT_TRUE(log.calls.empty());
    exec("Txt ~empty~");
    EXPECT_EQ(h->GetValueForProgram(), "");
    // The same kind of change does run both callbacks when it comes from the program.
    h->ChangeValueFromProgram("abc");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"before", "after"}));
}

TEST_F(HandlerKindsTest, TextStringUndoBackToEmpty) {
    auto* h = root().AddTextStringCommand("Txt", nullptr, nullptr);
    undo().StartPutting();
    h->ChangeValueFromProgram("abc");
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(h->GetValueForProgram(), "") << "an empty old text must be restorable";
}

TEST_F(HandlerKindsTest, DataStringPassesArgumentAndQuery) {
    std::vector<std::string> seen;
    root().AddGpibStringHandler(
        "Wfm:Data",
        [&](TApplStringHandler*, const std::string& in, bool q, uint8_t tag) {
            // Each call is recorded as argument, question mark and tag, so "?7" reads as a query
            // with an empty argument and tag 7.
            seen.push_back(in + (q ? "?" : "") + std::to_string(tag));
            return std::string("data");
        },
        7);
    EXPECT_EQ(exec("Wfm:Data?"), "data");
    // With neither argument nor question mark the callback is not reached, so seen holds two
    // entries for three commands.
    exec("Wfm:Data");
    exec("Wfm:Data x");
    EXPECT_EQ(seen, (std::vector<std::string>{"?7", "x7"}));
    std::vector<std::string> lines;
    root().FillSetupStringList(lines);
    // Data strings stay out of the list of setup lines.
    for (const auto& l : lines) EXPECT_EQ(l.find("Wfm:Data"), std::string::npos);
}

TEST_F(HandlerKindsTest, ComplexObjectReplyForSetsToo) {
    std::string state = "s0";
    // One callback serves both directions: with write set it takes the text, otherwise it fills it
    // in.
    auto* h = root().AddComplexObjectHandler("Obj", [&](std::string& text, bool, bool write) {
        if (write)
            state = text;
        else
            text = state;
    });
    EXPECT_EQ(exec("Obj?"), " s0");
    // A set is answered like a query, with the new state after a blank.
    EXPECT_EQ(exec("Obj s1"), " s1");
    undo().StartPutting();
    // The object keeps its state outside the handler, so the undo entry is made by hand while the
    // state is s1. The replay then writes s1 back through the callback, over the s2 assigned
    // directly.
    h->UpdateUndo(false);
    state = "s2";
    undo().ReplayUndoOrRedo(false, false);
    EXPECT_EQ(state, "s1");
    auto* bare = root().AddComplexObjectHandler("Bare", nullptr);
    (void)bare;
    EXPECT_THROW(exec("Bare?"), EAssertionFailed);
}

TEST_F(HandlerKindsTest, SourceOfASetting) {
    auto* a = root().AddOnOffCommand("Meas:M3:On", false, nullptr, nullptr);
    auto* b = root().AddOnOffCommand("Disp:Ch2:On", false, nullptr, nullptr);
    auto* c = root().AddOnOffCommand("Disp:Plain", false, nullptr, nullptr);
    auto* d = root().AddOnOffCommand("Hist:Src", false, nullptr, nullptr);
    // The source is read from a level of the path: M3 gives 10, Ch2 gives 1.
    EXPECT_EQ(HandlerKindByCommand(a), 10);
    EXPECT_EQ(HandlerKindIndex(b), 1);
    EXPECT_EQ(HandlerKindIndexFrom4(a), 10);
    // Neither "Disp:Plain" nor "Hist:Src" has a level that names a source, so both assert. The
    // last call refuses Ch2, whose index is 1, though it accepted M3 at 10.
    EXPECT_THROW(HandlerKindByCommand(c), EAssertionFailed);
    EXPECT_THROW(HandlerKindIndex(d), EAssertionFailed);
    EXPECT_THROW(HandlerKindIndexFrom4(b), EAssertionFailed);
}

}  // namespace
}  // namespace zs::test
