#include <gtest/gtest.h>

#include <cxxabi.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "StartedProgram.h"
#include "common/TextUtil.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "support/CommaLocale.h"
#include "support/FakeDialogs.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestsDir.h"

namespace zs {
namespace {

// The handler classes keep their callbacks to themselves; the dump only asks whether each one is set.
struct TPeekHandler : TAppleHandler {
    static std::string Callbacks(const TAppleHandler& h) {
        std::string r;
        r += h.*(&TPeekHandler::FBeforeChange) ? 'B' : '-';
        r += h.*(&TPeekHandler::FAfterChange) ? 'A' : '-';
        return r;
    }
};
struct TPeekEdit : TEditApplHandler {
    static std::string Callbacks(const TEditApplHandler& h) {
        std::string r;
        r += h.*(&TPeekEdit::FFuncReturnValue) ? 'R' : '-';
        r += h.*(&TPeekEdit::FFuncVarToStr) ? 'S' : '-';
        return r;
    }
};
struct TPeekSource : TSourceApplHandler {
    static std::string Callbacks(const TSourceApplHandler& h) {
        std::string r;
        r += h.*(&TPeekSource::FTextAndBgColorOfItem) ? 'C' : '-';
        r += h.*(&TPeekSource::FSourceItemsDelimitedStrings) ? 'I' : '-';
        return r;
    }
};

// Shortest text that reads back as the same double.
std::string Num(double v) {
    char buf[40];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string Hex(uint64_t v) {
    std::ostringstream s;
    s << std::hex << "0x" << v;
    return s.str();
}

std::string KindOf(const TAppleHandler& h) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(h).name(), nullptr, nullptr, &status),
                                                std::free);
    std::string r = status == 0 ? name.get() : typeid(h).name();
    if (r.rfind("zs::", 0) == 0) r.erase(0, 4);
    return r;
}

const char* StepModeName(TAStepMode m) {
    static const char* const names[] = {"None",    "ValueAbs", "ValueRel", "Accurasy", "12510",
                                        "3456810", "24816",    "By2Times", "6101520"};
    return m < std::size(names) ? names[m] : "?";
}

const char* MegaMicroName(TAMegaMicro m) {
    static const char* const names[] = {"None", "Micro", "Mega", "Both"};
    return m < std::size(names) ? names[m] : "?";
}

const char* IncTypeName(TIncrementType t) {
    static const char* const names[] = {"Vertical", "Horizontal", "VoltScale", "TimeScale"};
    return t < std::size(names) ? names[t] : "?";
}

std::string Items(const std::vector<std::string>& items) { return "[" + JoinMnemonicList(items) + "]"; }

// One line per handler: its path, class, name, callbacks (Before, After, Return value, value-to-String,
// item Colours, Items) and what its factory set; fields at their defaults are left out.
std::string DumpLine(TAppleHandler& h) {
    std::string s = h.Command() + " " + KindOf(h) + " \"" + h.Name() + "\" " + TPeekHandler::Callbacks(h);
    const auto* e = dynamic_cast<const TEditApplHandler*>(&h);
    const auto* src = dynamic_cast<const TSourceApplHandler*>(&h);
    if (e) s += TPeekEdit::Callbacks(*e);
    if (src) s += TPeekSource::Callbacks(*src);
    if (h.ColorBits()) s += " bits=" + Hex(h.ColorBits());
    if (h.Disabled()) s += " disabled";
    if (h.Invisible()) s += " invisible";
    if (h.UndoDisabled()) s += " noundo";
    if (e) {
        s += " v=" + Num(e->GetValue()) + " [" + Num(e->Min()) + " " + Num(e->Mid()) + " " + Num(e->Max()) + "]";
        if (e->Feature() != 0) s += " feature=" + Num(e->Feature());
        s += " atom=" + Num(e->Atom());
        s += " fine=" + Num(e->StepSize(tacfFine)) + "/" + StepModeName(e->StepMode(tacfFine));
        if (e->DefaultFineStep() != e->StepSize(tacfFine)) s += " deffine=" + Num(e->DefaultFineStep());
        s += " coarse=" + Num(e->StepSize(tacfCoarse)) + "/" + StepModeName(e->StepMode(tacfCoarse));
        s += " digits=" + std::to_string(e->ResultDigits());
        if (e->MegaMicro() != ammNone) s += std::string(" mm=") + MegaMicroName(e->MegaMicro());
        if (!e->Dimension().empty()) s += " dim=\"" + e->Dimension() + "\"";
    }
    if (const auto* p = dynamic_cast<const TProtoEditApplHandler*>(&h)) {
        if (p->IncrementType() != itVertical) s += std::string(" inc=") + IncTypeName(p->IncrementType());
        if (p->Reverse()) s += " reverse";
    }
    if (auto* p = dynamic_cast<TPseudo_EditApplHandler*>(&h)) {
        if (p->GetMiddleD()) s += " middleD";
        s += " progress=" + std::to_string(p->GetBehavProgrType());
    }
    if (const auto* r = dynamic_cast<const TRadioSwApplHandler*>(&h))
        s += " v=" + std::to_string(r->GetValueForProgram());
    if (const auto* c = dynamic_cast<const TCheckSwApplHandler*>(&h)) s += " v=" + Hex(c->GetValueForProgram());
    if (const auto* g = dynamic_cast<const TGridHandler*>(&h)) {
        s += " " + Items(g->Items());
        if (g->DisableBtns()) s += " off=" + Hex(g->DisableBtns());
    }
    if (const auto* o = dynamic_cast<const TOnOffAppleHandler*>(&h)) s += o->GetValueForProgram() ? " on" : " off";
    if (src) {
        s += " v=" + std::to_string(src->GetValueForProgram()) + " " + Items(src->MnemonicItems());
        if (src->IndividualDisableBtns()) s += " off=" + Hex(src->IndividualDisableBtns());
    }
    if (const auto* m = dynamic_cast<const TMainCommandAppleHandler*>(&h)) {
        if (!m->MenuItems().empty()) s += " " + Items(m->MenuItems());
        if (m->RadioMenuChoicedItem() >= 0) s += " radio=" + std::to_string(m->RadioMenuChoicedItem());
    }
    if (const auto* l = dynamic_cast<const TLabelApplHandler*>(&h)) s += " \"" + l->GetValueForProgram() + "\"";
    if (const auto* f = dynamic_cast<const TFlyListBoxHandler*>(&h))
        s += " v=" + std::to_string(f->GetValueForProgram());
    if (const auto* t = dynamic_cast<const TTextStringAppleHandler*>(&h)) s += " \"" + t->GetValueForProgram() + "\"";
    if (const auto* g = dynamic_cast<const TApplStringHandler*>(&h))
        if (g->Tag()) s += " tag=" + std::to_string(g->Tag());
    return s;
}

// The settings tree as start-up registers it, on fresh user folders.
std::vector<std::string> DumpRegisteredSettings() {
    test::TempDir dir;
    test::ScopedEnv data("XDG_DATA_HOME", (dir.Path() + "/data").c_str());
    test::ScopedEnv config("XDG_CONFIG_HOME", (dir.Path() + "/config").c_str());
    test::FakeDialogs dialogs;
    auto st = std::make_unique<TProgramState>();
    st->Env().Dialogs = &dialogs;
    InstallModuleHooks(*st);
    RegisterAllSettings(*st);
    std::vector<std::string> lines;
    st->Root().ForEachHandler([&](TAppleHandler& h) { lines.push_back(DumpLine(h)); });
    return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every setting keeps its kind, limits, steps, format and starting value however its registration is
// written. After a deliberate change, ZARNSAMPLE_WRITE_REGISTRATION=<file> writes the new dump to copy over
// the fixture.
TEST(RegisteredSettingsTest, RegistrationMatchesTheFixture) {
    const std::vector<std::string> dump = DumpRegisteredSettings();
    if (const char* out = std::getenv("ZARNSAMPLE_WRITE_REGISTRATION")) {
        std::ofstream f(out);
        for (const std::string& line : dump) f << line << '\n';
    }
    const std::string fixture = test::TestsDir() + "/program/RegisteredSettings.txt";
    const std::vector<std::string> expected = ReadLines(fixture);
    ASSERT_FALSE(expected.empty()) << "cannot read " << fixture;
    int reported = 0;
    for (size_t i = 0; i < std::max(dump.size(), expected.size()) && reported < 10; ++i) {
        const std::string got = i < dump.size() ? dump[i] : "(none)";
        const std::string want = i < expected.size() ? expected[i] : "(none)";
        if (got != want) {
            ADD_FAILURE() << "line " << i + 1 << "\n  expected: " << want << "\n  got:      " << got;
            ++reported;
        }
    }
    EXPECT_EQ(dump.size(), expected.size());
}

// The settings whose replies cannot be sent back as they stand, and why.
struct TRoundTripException {
    const char* path;
    const char* why;
};
const TRoundTripException kNoRoundTrip[] = {
    {"Trig:GetFreq", "a fresh measurement of the trigger frequency each time"},
    {"Trig:Freq:Meas", "a fresh measurement of the trigger frequency each time"},
    {"Wfm:Preamb", "a report, not a value; its header is a colon and the item asked for"},
};

const char* NoRoundTripReason(const std::string& path) {
    for (const TRoundTripException& e : kNoRoundTrip)
        if (SameTextAscii(path, e.path)) return e.why;
    return nullptr;
}

// Actions run when sent; they are no settings to send back.
bool IsAction(const TAppleHandler& h) {
    return dynamic_cast<const TMainCommandAppleHandler*>(&h) || dynamic_cast<const TSideCommandAppleHandler*>(&h) ||
           dynamic_cast<const TGridCommandsHandler*>(&h);
}

// A number written with a decimal comma ("-4,224%"), which no reply may hold: "." is the decimal point of
// the command language whatever the user's locale.
bool HoldsDecimalComma(const std::string& reply) {
    for (size_t i = 1; i + 1 < reply.size(); ++i)
        if (reply[i] == ',' && std::isdigit(static_cast<unsigned char>(reply[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(reply[i + 1])))
            return true;
    return false;
}

// Every setting that answers a query answers with its path once and a blank, with "." as its decimal
// point, and its reply, sent back as a command, sets what it says: the same query answers the same text
// again. Answers whether the walk met "Acq:Mode" (it went through the tree).
bool SendEveryReplyBack(TProgramState& st) {
    TRootTreeSpider& root = st.Root();
    EXPECT_EQ(root.Exec("Header?"), "HEADER ON");
    std::vector<TAppleHandler*> handlers;
    root.ForEachHandler([&](TAppleHandler& h) { handlers.push_back(&h); });
    bool sawAcqMode = false;
    for (TAppleHandler* h : handlers) {
        const std::string path = h->Command();
        // The common commands ("*IDN?": "maker,model,...") answer without a path and are no settings either.
        if (IsAction(*h) || h->IsCommonCommand() || SameTextAscii(path, "Header")) continue;
        if (const auto* d = dynamic_cast<const TApplStringHandler*>(h); d && d->AnswersOnlyWithArgument()) continue;
        const std::string first = root.Exec(path + "?");
        if (first.empty() || first == "ERROR") continue;  // refused for remote clients, or no answer
        sawAcqMode = sawAcqMode || SameTextAscii(path, "Acq:Mode");
        EXPECT_FALSE(HoldsDecimalComma(first)) << path << " answered \"" << first << "\"";
        if (SameTextAscii(path, "Wfm:Preamb")) continue;
        std::string head = UpperAscii(path) + " ";
        // The calibrator module's group "Calibrat" is filed under the shorter "Calibr" of
        // "FLASH:Calibr:AutocalResult", registered before it: the tree keeps the shortest form.
        if (head.rfind("FLASH:CALIBRAT:", 0) == 0) head.replace(0, 15, "FLASH:CALIBR:");
        EXPECT_EQ(first.rfind(head, 0), 0u) << path << " answered \"" << first << "\"";
        EXPECT_EQ(first.find(head, 1), std::string::npos) << path << " answered \"" << first << "\"";
        if (NoRoundTripReason(path)) continue;
        root.Exec(first);
        EXPECT_EQ(root.Exec(path + "?"), first) << path << " after sending back \"" << first << "\"";
    }
    return sawAcqMode;
}

TEST(RegisteredSettingsTest, EveryReplySentBackSetsWhatItSays) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        const bool sawAcqMode = SendEveryReplyBack(st);
        EXPECT_TRUE(sawAcqMode) << "the walk missed the settings tree";
        // Units whose letters are prefixes, and mega, in the replies that once read back wrong.
        EXPECT_EQ(root.Exec("TB:ScaleInch?"), "TB:SCALEINCH 3.2 min/div");
        EXPECT_EQ(root.Exec("TB:ScaleFoot?"), "TB:SCALEFOOT 3.2 mft/div");
        root.Exec("INSTR:TimeBase:SampleModeSet RealTime;:INSTR:TimeBase:SmplRate 500MEG");
        const std::string rate = root.Exec("INSTR:TimeBase:SmplRate?");
        EXPECT_NE(rate.find("MEGS/s"), std::string::npos) << rate;
        root.Exec("INSTR:TimeBase:SmplRate 1k");
        root.Exec(rate);
        EXPECT_EQ(root.Exec("INSTR:TimeBase:SmplRate?"), rate);
        for (const TRoundTripException& e : kNoRoundTrip)
            EXPECT_NE(root.GetHandlerOfCommand(e.path), nullptr) << e.path << " is listed but not registered";
    });
}

// A user whose locale writes a decimal comma gets the same replies, and they read back the same: every
// setting of every kind, queried, sent back and queried again under that locale.
TEST(RegisteredSettingsTest, EveryReplyKeepsTheDecimalPointUnderACommaLocale) {
    test::CommaLocale locale;
    if (!locale.Enter()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    WithStartedProgram([](TProgramState& st) { EXPECT_TRUE(SendEveryReplyBack(st)) << "the walk missed the tree"; });
}

// A number in exponent form ("5e+01", "1.5E-18") in a reply, or none.
std::string ExponentIn(const std::string& reply) {
    for (size_t i = 0; i < reply.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(reply[i]))) continue;
        size_t j = i;
        while (j < reply.size() && (std::isdigit(static_cast<unsigned char>(reply[j])) || reply[j] == '.')) ++j;
        if (j + 1 < reply.size() && (reply[j] == 'e' || reply[j] == 'E') &&
            (reply[j + 1] == '+' || reply[j + 1] == '-' || std::isdigit(static_cast<unsigned char>(reply[j + 1]))))
            return reply.substr(i, std::min(reply.find(' ', j), reply.size()) - i);
        i = j;
    }
    return {};
}

// The numeric replies that keep an exponent form, each with the reason its format gives one.
struct TExponentReply {
    const char* Suffix;  // the end of the setting's path
    const char* Value;   // the number as it answers at its lowest or highest value, without a sign
    const char* Why;
};
const TExponentReply kExponentReplies[] = {
    {":UpLimit", "1.00000e+32", "1e32 lies past the SI prefixes, where the prefixed form keeps its exponent"},
    {":LowLimit", "1.00000e+32", "1e32 lies past the SI prefixes, where the prefixed form keeps its exponent"},
    {":CenterVal", "1.00000e+32", "1e32 lies past the SI prefixes, where the prefixed form keeps its exponent"},
    {":UserDef", "1.00000e+32", "1e32 lies past the SI prefixes, where the prefixed form keeps its exponent"},
    {":Const", "1e+08", "six significant digits in general format write 1e8 with an exponent"},
};

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool ExponentReplyListed(const std::string& path, const std::string& number) {
    const std::string magnitude = !number.empty() && number[0] == '-' ? number.substr(1) : number;
    for (const TExponentReply& e : kExponentReplies)
        if (EndsWith(path, e.Suffix) && magnitude == e.Value) return true;
    return false;
}

// Every numeric setting answers its lowest, middle and highest value in its digits, with an SI prefix
// where it takes one: "Jitter:PercAmpl" answers "50 %", not "5e+01 %". An exponent form is left only where
// the setting's own format writes one (listed above). Each value set is set back.
TEST(RegisteredSettingsTest, NumericRepliesHoldNoExponentTheirDigitsDoNotNeed) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        std::vector<TAppleHandler*> numeric;
        root.ForEachHandler([&](TAppleHandler& h) {
            if (dynamic_cast<TProtoEditApplHandler*>(&h) && !ContainsAscii(h.Command(), "SHADOW:") &&
                !ContainsAscii(h.Command(), "NOGPIB:"))
                numeric.push_back(&h);
        });
        EXPECT_GT(numeric.size(), 1000u);
        std::vector<std::string> found;
        for (TAppleHandler* h : numeric) {
            const std::string path = h->Command();
            const std::string before = root.Exec(path + "?");
            for (const char* at : {"MIN", "MID", "MAX"}) {
                root.Exec(path + " " + at);
                const std::string reply = root.Exec(path + "?");
                if (const std::string e = ExponentIn(reply); !e.empty() && !ExponentReplyListed(path, e))
                    found.push_back(path + " " + at + ": \"" + reply + "\"");
            }
            root.Exec(path + " " + before);
        }
        std::string all;
        for (const std::string& f : found) all += f + "\n";
        EXPECT_TRUE(found.empty()) << found.size() << " replies in exponent form:\n" << all;
        EXPECT_EQ(root.Exec("Jitter:PercAmpl?"), "50 %");
        for (const TExponentReply& e : kExponentReplies) {
            bool used = false;
            for (const TAppleHandler* h : numeric) used = used || EndsWith(h->Command(), e.Suffix);
            EXPECT_TRUE(used) << e.Suffix << " is listed but no numeric setting ends with it";
        }
    });
}

// The calibration values shown as a percentage or in volts take what they show, also under a comma
// locale; a number the shown form cannot be (a decimal comma) reads as any setting reads it, never as a
// code of the flash memory, which put the offset at its minimum.
TEST(RegisteredSettingsTest, CodedFlashValuesTakeTheTextTheyShow) {
    test::CommaLocale locale;
    if (!locale.Enter()) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        const std::string zero = "Flash:Vertical:Ch1:Full:OffstZero";
        const std::pair<const char*, const char*> cases[] = {
            {"-4.224%", "-4.224%"}, {"-4.224 %", "-4.224%"}, {"3 m%", "0.003%"}, {"-10.001%", "-10.001%"}};
        for (const auto& [text, reply] : cases) {
            root.Exec(zero + " " + text);
            EXPECT_EQ(root.Exec(zero + "?"), reply) << text;
        }
        root.Exec(zero + " -4%");
        const std::string four = root.Exec(zero + "?");
        root.Exec(zero + " 0%");
        root.Exec(zero + " -4,5%");
        EXPECT_EQ(root.Exec(zero + "?"), four) << "the number before the comma, as every setting reads it";
        root.Exec(zero + " banana");
        EXPECT_EQ(root.Exec(zero + "?"), four) << "a text that is no number is ignored";
        root.Exec("Flash:TB:Interp:ZeroVolt -2.5V");
        EXPECT_EQ(root.Exec("Flash:TB:Interp:ZeroVolt?"), "-2.500V");
    });
}

// The factory setup, saved and recalled, gives back every setting as it was.
TEST(RegisteredSettingsTest, FactorySetupRecallsEverySetting) {
    WithStartedProgram([](TProgramState& st) {
        std::vector<std::string> saved, again;
        st.Root().FillSetupStringList(saved, 0);
        ASSERT_FALSE(saved.empty());
        st.Root().ExecuteSetupsStringList(saved);
        st.Root().FillSetupStringList(again, 0);
        ASSERT_EQ(again.size(), saved.size());
        for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(again[i], saved[i]);
    });
}

// A whole-branch query lists "name value;" items: no error texts and no name glued to its value. A line
// break may stand between a name and its value (the command splitter reads it as a blank).
TEST(RegisteredSettingsTest, WholeBranchRepliesListNameAndValuePairs) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        for (const char* branch : {"Acq", "Trig", "INSTR", "TB", "Meas", "Save"}) {
            const std::string reply = root.Exec(std::string(branch) + "?");
            ASSERT_FALSE(reply.empty()) << branch;
            for (const char* bad : {"BAD PARAMETER", "BAD SPECIFIER", "INVALID NUMBER", "Measure OFF"})
                EXPECT_EQ(reply.find(bad), std::string::npos) << branch << " holds \"" << bad << "\":\n" << reply;
            size_t b = 0;
            while (b < reply.size()) {
                size_t e = reply.find(';', b);
                if (e == std::string::npos) e = reply.size();
                std::string item = reply.substr(b, e - b);
                b = e + 1;
                if (item.rfind("\r\n", 0) == 0) item.erase(0, 2);
                if (item.empty()) continue;
                // A command without a value (a button) stands by its name alone.
                const std::string name = item.substr(0, item.find_first_of(" \r"));
                EXPECT_EQ(name, UpperAscii(name)) << branch << ": name glued to its value in \"" << item << "\"";
                // A label whose text is prescribed as "  ?????" is the one place question marks stand.
                if (item.find("?????") != std::string::npos) {
                    EXPECT_EQ(name, "SLEWDATARATE") << branch << ": \"" << item << "\"";
                }
            }
        }
    });
}

// The settings whose single query measures anew, so that their value in a listing (the last measured)
// may differ from it.
bool MeasuredByItsQuery(const std::string& path) {
    for (const char* p : {"Trig:GetFreq", "Trig:Freq:Meas", "Trig:Freq:Last"})
        if (SameTextAscii(path, p)) return true;
    return false;
}

// What a whole-branch query of `node` lists, built from the query replies of its settings: each enabled
// setting in the order it was filed, by its full path when it is the first of its level (or its own
// mnemonic after that) with "Header" on, and its reply; the value of a setting that measures anew is a
// wildcard ("\x01"). Settings whose query needs an argument have no value of their own.
void ExpectedListing(const TTreeSpider& node, const std::string& prefix, bool header,
                     std::vector<std::string>& pieces) {
    std::vector<int> order(static_cast<size_t>(node.GetCount()));
    for (int i = 0; i < node.GetCount(); ++i) order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return node.Item(a).FCreateNr < node.Item(b).FCreateNr; });
    bool first = true;
    for (int i : order) {
        const TMnemonicItem& item = node.Item(i);
        const std::string path = prefix + item.FMnemonic;
        if (item.FChild) ExpectedListing(*item.FChild, path + ":", header, pieces);
        if (!item.FHandler || item.FHandler->Disabled()) continue;
        if (const auto* d = dynamic_cast<const TApplStringHandler*>(item.FHandler.get());
            d && d->AnswersOnlyWithArgument())
            continue;
        const std::string name = header ? (first ? path : item.FMnemonic) : std::string();
        first = false;
        if (MeasuredByItsQuery(item.FHandler->Command())) {
            pieces.push_back(name + "\x01;");
            continue;
        }
        std::string own;
        item.FHandler->ExecCommand("", true, own, false);
        pieces.push_back(name + own + ";");
    }
}

// The listing against the expected text, in which "\x01" stands for any value up to its ";".
bool ListingMatches(const std::string& expected, const std::string& text) {
    size_t at = 0;
    for (const char c : expected) {
        if (c == '\x01') {
            at = std::min(text.find(';', at), text.size());
        } else if (at < text.size() && text[at] == c) {
            ++at;
        } else {
            return false;
        }
    }
    return at == text.size();
}

std::string WithoutLineBreaks(std::string text) {
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.erase(p, 2);
    return text;
}

// Every branch of the root lists its enabled settings as their own queries answer them, in both header
// modes, in lines of more than 32 characters; the hidden and local-only branches are refused to remote
// clients as their settings are; and each such line answers, also with nothing to list.
TEST(RegisteredSettingsTest, EveryBranchListsItsEnabledSettingsAsTheirQueriesAnswer) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        int listed = 0;
        for (const bool header : {true, false}) {
            root.Exec(header ? "Header ON" : "Header OFF");
            for (int i = 0; i < root.GetCount(); ++i) {
                const TMnemonicItem& item = root.Item(i);
                if (!item.FChild || item.FMnemonic == "*") continue;
                const std::string line = item.FMnemonic + "?";
                TCommandLineRun run(root, line, false);
                run.RunToEnd();
                const std::string reply = run.TakeRespond();
                EXPECT_TRUE(run.HeldQuery()) << line;
                if (item.FMnemonic == "SHADOW" || item.FMnemonic == "NOGPIB") {
                    EXPECT_EQ(reply, "ERROR") << line;
                    continue;
                }
                std::vector<std::string> pieces;
                ExpectedListing(*item.FChild, item.FMnemonic + ":", header, pieces);
                // The listing, its line breaks aside, is the pieces in order, the last separators taken off;
                // a wildcard takes a value.
                std::string expected;
                for (const std::string& piece : pieces) expected += piece;
                expected = WithoutLineBreaks(expected);
                while (!expected.empty() && expected.back() == ';') expected.pop_back();
                EXPECT_TRUE(ListingMatches(expected, WithoutLineBreaks(reply)))
                    << line << " listed\n"
                    << reply << "\nwhere its settings answer\n"
                    << expected;
                listed += !pieces.empty();
                // Lines break after more than 32 characters (a value's own line breaks aside).
                if (std::any_of(pieces.begin(), pieces.end(),
                                [](const std::string& p) { return p.find("\r\n") != std::string::npos; }))
                    continue;
                size_t b = 0;
                for (size_t e; (e = reply.find("\r\n", b)) != std::string::npos; b = e + 2)
                    EXPECT_GT(CountUtf8Characters(std::string_view(reply).substr(b, e - b)), 32u)
                        << line << " broke early:\n"
                        << reply;
            }
        }
        EXPECT_GT(listed, 40) << "the walk missed the branches";
    });
}

}  // namespace
}  // namespace zs
