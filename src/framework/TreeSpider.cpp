#include "framework/TreeSpider.h"

#include <algorithm>

#include "common/Assert.h"
#include "common/DialogService.h"
#include "common/DotFormat.h"
#include "common/ScopedValue.h"
#include "common/TextUtil.h"
#include "framework/HandlerKinds.h"

namespace zs {

namespace {

constexpr size_t kMaxMnemonic = 16;

bool HasDigit(std::string_view s) {
    for (char c : s)
        if (c >= '0' && c <= '9') return true;
    return false;
}

inline bool SpiderIsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The hidden and local-only groups are refused as a whole, however their level is spelled: "SHADOW?"
// and the longer forms the lookup accepts ("Shadows:...") as well as the paths that name them.
bool IsRefusedLevel(std::string_view storedMnemonic, bool UndoSetup) {
    return storedMnemonic == "SHADOW" || (!UndoSetup && storedMnemonic == "NOGPIB");
}

}  // namespace

TTreeSpider::TTreeSpider(TSettingsEnv* env, TTreeSpider* parent, std::string mnemonic)
    : FEnv(env), FSpiderMnemonic(std::move(mnemonic)), FParent(parent) {}

TTreeSpider::~TTreeSpider() { ClearListOfCommand(); }

void TTreeSpider::ClearListOfCommand() {
    FList.clear();
    FCreationOrder.clear();
}

void TTreeSpider::SetIndexInParentForAllChildSpiders() {
    for (size_t i = 0; i < FList.size(); ++i)
        if (FList[i].FChild) FList[i].FChild->FIndexInParent = static_cast<int32_t>(i);
}

int TTreeSpider::CompareMnemonics(std::string_view m, std::string_view k) {
    const size_t n = std::min(m.size(), k.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char a = static_cast<unsigned char>(m[i]), b = static_cast<unsigned char>(k[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    if (m.size() == k.size()) return 0;
    if (!HasDigit(m) && !HasDigit(k)) return 0;
    return m.size() < k.size() ? -1 : 1;
}

int TTreeSpider::FindItem(std::string_view key, int& insertAt) const {
    size_t lo = 0, hi = FList.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (CompareMnemonics(FList[mid].FMnemonic, key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    insertAt = static_cast<int>(lo);
    if (lo < FList.size() && CompareMnemonics(FList[lo].FMnemonic, key) == 0) return static_cast<int>(lo);
    return -1;
}

int TTreeSpider::ChooseMnemonicAndFindIt(const std::string& S, size_t& p, bool Add, TFollows& follows) {
    char buf[kMaxMnemonic + 1];
    std::string_view key;
    std::string longKey;
    if (p == 0 && !S.empty() && S[0] == '*') {
        key = "*";
        follows = TFollows::Star;
    } else {
        size_t end = S.find(':', p);
        const size_t stop = end == std::string::npos ? S.size() : end;
        const size_t len = stop > p ? stop - p : 0;
        if (Add) {
            ZS_ASSERT(len <= kMaxMnemonic, "ERROR!  Mnemonic too long");
            ZS_ASSERT(len > 0, "ERROR!  Mnemonic is empty in " + S);
        }
        const size_t used = std::min(len, kMaxMnemonic);
        for (size_t i = 0; i < used; ++i) buf[i] = AsciiUpper(S[p + i]);
        key = std::string_view(buf, used);
        follows = end == std::string::npos ? TFollows::End : TFollows::Colon;
        p = end == std::string::npos ? (S.empty() ? 0 : S.size() - 1) : end;
    }
    if (key.empty()) return -1;
    int insertAt = 0;
    int idx = FindItem(key, insertAt);
    if (idx >= 0 && key.size() < FList[static_cast<size_t>(idx)].FMnemonic.size()) {
        // A stored mnemonic is the shortest accepted form: longer forms are accepted, shorter ones not.
        ZS_ASSERT(!Add,
                  "New Mnemonik " + S + " is shorter than Old (" + FList[static_cast<size_t>(idx)].FMnemonic + ")");
        return -1;
    }
    if (idx < 0 && Add) {
        TMnemonicItem item;
        item.FMnemonic = std::string(key);
        item.FCreateNr = static_cast<uint16_t>(FList.size());
        FList.insert(FList.begin() + insertAt, std::move(item));
        for (int& ci : FCreationOrder)
            if (ci >= insertAt) ++ci;
        FCreationOrder.push_back(insertAt);
        SetIndexInParentForAllChildSpiders();
        idx = insertAt;
    }
    return idx;
}

void TTreeSpider::AddCommand(const std::string& S, std::shared_ptr<TAppleHandler> AHandler, bool UpdateHnd) {
    ZS_ASSERT(AHandler != nullptr, "AddCommand: no handler for " + S);
    const std::string first7 = UpperAscii(S.substr(0, 7));
    if (first7.rfind('*', 0) == 0 || first7.find("SHADOW:") != std::string::npos ||
        // layers: not a setting, but a group of the tree whose settings take no undo
        first7.find("FLASH:") != std::string::npos || StartsWithAscii(S, "INSTR:"))
        AHandler->SetUndoDisabled(true);
    AddCommandFrom(S, AHandler, 0, UpdateHnd);
}

void TTreeSpider::AddCommandFrom(const std::string& S, const std::shared_ptr<TAppleHandler>& AHandler, size_t pos,
                                 bool UpdateHnd) {
    TFollows follows;
    size_t p = pos;
    const int idx = ChooseMnemonicAndFindIt(S, p, true, follows);
    TMnemonicItem& item = FList[static_cast<size_t>(idx)];
    if (follows == TFollows::End) {
        if (item.FHandler) {
            ZS_ASSERT(UpdateHnd, "ERROR!  Command " + S + " Repeated");
            // Bound controls move to the new handler; everything else holds weak references.
            item.FHandler->MoveSwitchersTo(*AHandler);
        }
        AHandler->SetCommand(S);
        AHandler->SetEnv(FEnv);
        item.FHandler = AHandler;
        SetIndexInParentForAllChildSpiders();
        return;
    }
    if (item.FHandler) ZS_FAIL("Уже есть Хандлер с такой же мнемоникой \"" + item.FHandler->Command() + "\"");
    if (!item.FChild) {
        item.FChild = std::make_unique<TTreeSpider>(FEnv, this, FSpiderMnemonic + ":" + item.FMnemonic);
        SetIndexInParentForAllChildSpiders();
    }
    item.FChild->AddCommandFrom(S, AHandler, p + 1, UpdateHnd);
}

void TTreeSpider::ExecuteStringOfCommands(const std::string& ComStr, bool UndoSetup, std::string& Respond) {
    // Each call has its own run, so a callback that runs a command line of its own does not disturb the
    // line that called it.
    TCommandLineRun run(*this, ComStr, UndoSetup);
    run.RunToEnd();
    Respond = run.TakeRespond();
}

TCommandLineRun::TCommandLineRun(TTreeSpider& root, std::string line, bool UndoSetup, bool carryWaits)
    : FRoot(root), FCurrent(&root), FLine(std::move(line)), FUndoSetup(UndoSetup), FCarryWaits(carryWaits) {}

std::chrono::steady_clock::time_point TCommandLineRun::WakeAt() const {
    return FWait ? FWait->Due() : std::chrono::steady_clock::time_point{};
}

void TCommandLineRun::RunOne(bool bySeparator) {
    TSettingsEnv* env = FRoot.Env();
    if (FCmd.empty()) {
        if (env) env->NoteEvent(esbCommandError);
        ZS_FAIL("ERROR!  Mnemonics is Absent");
    }
    while (!FArg.empty() && SpiderIsBlank(FArg.back())) FArg.pop_back();
    std::string reply;
    // A command that begins with "*" ("*RunControl Single;*OPC?") is found from the root wherever it
    // stands, and leaves the branch of the next command as it was ("Ch1:Scale?;*OPC?;Offset?" asks
    // Ch1's offset). A relative command after it that its branch does not hold is looked up on the star
    // level, as it was after every main command before, so that "*RunControl Single;RunControl?" still runs.
    const bool star = FCmd[0] == '*';
    TTreeSpider* node = FCurrent;
    if (star)
        node = &FRoot;
    else if (FStarLevel && !FCurrent->HoldsFirstMnemonic(FCmd) && FStarLevel->HoldsFirstMnemonic(FCmd))
        node = FStarLevel;
    TTreeSpider* found = nullptr;  // the node that holds the handler, once one has run
    {
        // The command language writes and reads "." as decimal point, whatever the user's locale: a
        // handler's own texts (printf, strtod in its callbacks) follow it too.
        const TDotLocaleScope dot;
        // A line run as a client's is the client's action, not part of a window's undo group.
        const TClientCommandScope client(FUndoSetup ? nullptr : env);
        // Whether a command that waits may hand its wait to this line (a line a callback runs inside the
        // command has its own say).
        std::optional<TScopedValue<bool>> carried;
        if (env) carried.emplace(env->WaitsCarried, FCarryWaits);
        if (env) env->HandedWait.reset();
        try {
            node->ExecuteCommand(FCmd, FArg, reply, 0, FUndoSetup, FQuery, found);
        } catch (...) {
            if (env) env->NoteEvent(esbExecutionError);
            throw;
        }
        if (env && env->HandedWait) {
            // The command goes on later: the line stands still here until its wait is done.
            FWait = std::move(env->HandedWait);
            env->HandedWait.reset();
            FWaitBySeparator = bySeparator;
            FWaitQuery = FQuery;
            FWaitClientCommand = env->ClientCommand;
        }
    }
    if (found && star) {
        FStarLevel = found;
    } else if (found) {
        FCurrent = found;
        if (found != FStarLevel) FStarLevel = nullptr;
    }
    const bool query = FQuery;
    FHeldQuery = FHeldQuery || query;
    FCmd.clear();
    FArg.clear();
    FQuery = false;
    FInQuote = false;
    FState = BeforeCmd;
    if (!FWait) FinishCommand(reply, bySeparator, query);
}

bool TCommandLineRun::StepWait() {
    if (std::chrono::steady_clock::now() < FWait->Due()) return false;
    TSettingsEnv* env = FRoot.Env();
    std::string reply;
    bool done = false;
    {
        // The step is part of the client command that handed it over.
        const bool own = !FUndoSetup && env && env->ClientCommand == 0 && FWaitClientCommand != 0;
        if (own) env->ClientCommand = FWaitClientCommand;
        struct TClearClient {
            TSettingsEnv* e;
            ~TClearClient() {
                if (e) e->ClientCommand = 0;
            }
        } clear{own ? env : nullptr};
        std::optional<TScopedValue<bool>> carried;
        if (env) carried.emplace(env->WaitsCarried, false);
        const TDotLocaleScope dot;
        done = FWait->Step(reply);
    }
    if (!done) return false;
    FWait.reset();
    FinishCommand(reply, FWaitBySeparator, FWaitQuery);
    return true;
}

void TCommandLineRun::FinishCommand(const std::string& reply, bool bySeparator, bool query) {
    FRespond += reply;
    // A reply whose own text ends in a line break (a list of lines) keeps it; only separators are trimmed.
    if (reply.size() >= 2 && reply.compare(reply.size() - 2, 2, "\r\n") == 0 &&
        (reply.size() == 2 || reply[reply.size() - 3] != ';'))
        FKeep = FRespond.size();
    TSettingsEnv* env = FRoot.Env();
    // A set that answers (a refused command's "ERROR") is separated from the next reply like a query, so
    // that a client can tell the two apart ("ERROR;SAMPLE", not "ERRORSAMPLE").
    const bool answered = query || reply.find_first_not_of(' ') != std::string::npos;
    if (answered && bySeparator) FRespond += (env && env->IsHeaderOn()) ? ";\r\n" : ";";
}

bool TCommandLineRun::Finish() {
    while (FRespond.size() > FKeep && (FRespond.back() == ';' || FRespond.back() == '\r' || FRespond.back() == '\n'))
        FRespond.pop_back();
    FDone = true;
    return true;
}

bool TCommandLineRun::Run(std::chrono::steady_clock::duration budget) {
    if (FDone) return true;
    const auto until = std::chrono::steady_clock::now() + budget;
    if (FWait) {
        if (!StepWait()) return false;
        if (FLastStarted) return Finish();
    }
    const size_t n = FLine.size();
    if (n == 0) {
        FDone = true;
        return true;
    }
    while (FPos < n) {
        const char c = FLine[FPos++];
        if (c == ';' && !FInQuote) {
            RunOne(true);
            if (FWait) return false;
            // Between commands a long line gives way once its slice of time is used up.
            if (FPos < n && std::chrono::steady_clock::now() >= until) return false;
            continue;
        }
        switch (FState) {
            case BeforeCmd:
                if (SpiderIsBlank(c)) break;
                if (c == ':') {
                    FCurrent = &FRoot;
                    FStarLevel = nullptr;
                    break;
                }
                FCmd += c;
                FState = InCmd;
                break;
            case InCmd:
                if (SpiderIsBlank(c)) {
                    FState = AfterCmd;
                } else if (c == '?') {
                    FQuery = true;
                    FState = AfterCmd;
                } else {
                    FCmd += c;
                }
                break;
            case AfterCmd:
                if (SpiderIsBlank(c)) break;
                FArg += c;
                FState = InArg;
                // A quoted text value runs to its closing quote, ";" included.
                if (c == '"') FInQuote = true;
                break;
            case InArg:
                FArg += c;
                if (FInQuote && c == '"') {
                    if (FPos < n && FLine[FPos] == '"') {
                        FArg += '"';
                        ++FPos;
                    } else {
                        FInQuote = false;
                    }
                }
                break;
        }
    }
    FLastStarted = true;
    RunOne(false);
    if (FWait) return false;
    return Finish();
}

void TTreeSpider::Refuse(std::string& Respond) const {
    Respond = "ERROR";
    if (FEnv) FEnv->NoteEvent(esbCommandError);
}

bool TTreeSpider::HoldsFirstMnemonic(const std::string& Command) {
    size_t p = 0;
    TFollows follows;
    return ChooseMnemonicAndFindIt(Command, p, false, follows) >= 0;
}

void TTreeSpider::ExecuteCommand(const std::string& Command, const std::string& Arguments, std::string& Respond,
                                 size_t startPos, bool UndoSetup, bool Querry, TTreeSpider*& current) {
    if (startPos == 0) {
        // Hidden settings are for controls and program code only; local-only ones not for remote clients.
        if (ContainsAscii(Command, "SHADOW:") || (!UndoSetup && ContainsAscii(Command, "NOGPIB:"))) {
            Refuse(Respond);
            return;
        }
    }
    size_t p = startPos;
    TFollows follows;
    const int idx = ChooseMnemonicAndFindIt(Command, p, false, follows);
    if (idx < 0) {
        Refuse(Respond);
        return;
    }
    TMnemonicItem& item = FList[static_cast<size_t>(idx)];
    if (IsRefusedLevel(item.FMnemonic, UndoSetup)) {
        Refuse(Respond);
        return;
    }
    if (item.FHandler && follows != TFollows::Star) {
        // Keep the handler alive even if its own callback re-registers the setting.
        std::shared_ptr<TAppleHandler> h = item.FHandler;
        std::string argument = Arguments;
        if (follows == TFollows::Colon) {
            // "Trig:Source:Ch1": the rest of the path is the argument of the handler at SOURCE.
            const std::string rest = Command.substr(p + 1);
            argument = Arguments.empty() ? rest : rest + " " + Arguments;
        }
        current = this;
        std::string reply;
        const bool waitBefore = FEnv && FEnv->HandedWait.has_value();
        h->ExecCommand(argument, Querry, reply, UndoSetup);
        // A handler that answers an error took the command but could not carry it out.
        if (FEnv && !h->IsCommonCommand() && reply.compare(0, 5, "ERROR") == 0) FEnv->NoteEvent(esbExecutionError);
        const bool withPath = Querry && FEnv && FEnv->IsHeaderOn() && !h->IsCommonCommand();
        if (FEnv && FEnv->HandedWait && !waitBefore) {
            // The handler goes on later: its reply, when it comes, carries the path as this one would.
            if (withPath) {
                auto step = std::move(FEnv->HandedWait->Step);
                FEnv->HandedWait->Step = [step = std::move(step),
                                          path = GetFullNameOfHandler(idx, false, true)](std::string& r) {
                    if (!step(r)) return false;
                    r = path + r;
                    return true;
                };
            }
            Respond.clear();
            return;
        }
        if (withPath)
            Respond = GetFullNameOfHandler(idx, false, true) + reply;
        else
            Respond = std::move(reply);
        return;
    }
    if (follows == TFollows::End) {
        if (item.FChild && Arguments.empty() && Querry) {
            Respond.clear();
            item.FChild->GetCommonQuerry(Respond);
            return;
        }
        Refuse(Respond);
        return;
    }
    if (item.FChild) {
        item.FChild->ExecuteCommand(Command, Arguments, Respond, p + 1, UndoSetup, Querry, current);
        return;
    }
    Refuse(Respond);
}

TAppleHandler* TTreeSpider::GetHandlerOfCommand(const std::string& Command) const {
    const TTreeSpider* node = this;
    size_t p = 0;
    while (node) {
        TFollows follows;
        const int idx = const_cast<TTreeSpider*>(node)->ChooseMnemonicAndFindIt(Command, p, false, follows);
        if (idx < 0) return nullptr;
        const TMnemonicItem& item = node->FList[static_cast<size_t>(idx)];
        if (follows == TFollows::End) return item.FHandler.get();
        if (!item.FChild) return nullptr;
        node = item.FChild.get();
        ++p;
    }
    return nullptr;
}

std::string TTreeSpider::GetFullNameOfHandler(int Index, bool WithIndent, bool WithName) const {
    ZS_ASSERT(Index >= 0 && Index < static_cast<int>(FList.size()), "ERROR in CommonQuerry! Child Spider is absent");
    ZS_ASSERT(FList[static_cast<size_t>(Index)].FHandler != nullptr, "ERROR  - this Item not Handler");
    if (!WithIndent && !WithName) return {};
    std::string name = FList[static_cast<size_t>(Index)].FMnemonic;
    std::string indent;
    for (const TTreeSpider* node = this; node->FParent; node = node->FParent) {
        const std::string& m = node->FParent->FList[static_cast<size_t>(node->FIndexInParent)].FMnemonic;
        name = (m == "*") ? m + name : m + ":" + name;
        indent += "   ";
    }
    if (WithName && WithIndent) return indent + name;
    if (WithName) return name;
    return indent;
}

void TTreeSpider::GetCommonQuerry(std::string& Result) {
    const bool header = FEnv && FEnv->IsHeaderOn();
    // The listing answers at once: its queries say what they know, none waits to measure.
    std::optional<TScopedValue<int>> depth;
    std::optional<TScopedValue<bool>> carried;
    if (FEnv) {
        depth.emplace(FEnv->BranchQueryDepth, FEnv->BranchQueryDepth + 1);
        carried.emplace(FEnv->WaitsCarried, false);
    }
    bool first = true;
    size_t lineStart = Result.size();
    // The length of a line is counted in characters: a "µ" is one, not its two bytes.
    auto checkLine = [&] {
        if (CountUtf8Characters(std::string_view(Result).substr(lineStart)) > 32) {
            Result += "\r\n";
            lineStart = Result.size();
        }
    };
    for (int i : FCreationOrder) {
        TMnemonicItem& item = FList[static_cast<size_t>(i)];
        if (item.FHandler) {
            if (item.FHandler->Disabled()) continue;
            // A query that needs an argument has no value of its own to list.
            if (const auto* d = dynamic_cast<const TApplStringHandler*>(item.FHandler.get());
                d && d->AnswersOnlyWithArgument())
                continue;
            if (first) {
                if (header) Result += GetFullNameOfHandler(i, false, true);
                lineStart = Result.size();
                first = false;
            } else if (header) {
                Result += item.FMnemonic;
                checkLine();
            }
            std::string reply;
            std::shared_ptr<TAppleHandler> h = item.FHandler;
            h->ExecCommand("", true, reply, false);
            Result += reply;
            Result += ';';
            checkLine();
        } else if (item.FChild) {
            item.FChild->GetCommonQuerry(Result);
        } else {
            ZS_FAIL("ERROR in CommonQuerry! Child Spider is absent");
        }
    }
}

void TTreeSpider::FillSetupStringList(std::vector<std::string>& sl, int Lvl) {
    for (int i : FCreationOrder) {
        TMnemonicItem& item = FList[static_cast<size_t>(i)];
        if (item.FHandler && !item.FHandler->UndoDisabled() &&
            !dynamic_cast<TApplStringHandler*>(item.FHandler.get())) {
            std::string reply;
            std::shared_ptr<TAppleHandler> h = item.FHandler;
            h->ExecCommand("", true, reply, true);
            if (!reply.empty()) sl.push_back(h->Command() + reply);
        }
        if (item.FChild) item.FChild->FillSetupStringList(sl, Lvl + 1);
    }
}

std::string CommandListLine(const TAppleHandler& h) {
    std::string line = h.Command();
    for (char c : h.GetHndInfo()) {
        line += c;
        if (c == ',') line += ' ';
    }
    return line;
}

void TTreeSpider::PrintFullMnemonicsForAllHeaders(std::ostream& out) {
    for (int i : FCreationOrder) {
        TMnemonicItem& item = FList[static_cast<size_t>(i)];
        if (item.FHandler) out << CommandListLine(*item.FHandler) << "\r\n";
        if (item.FChild) item.FChild->PrintFullMnemonicsForAllHeaders(out);
    }
}

void TTreeSpider::UpdateAllSwitcersInAllHeaders() {
    ForEachHandler([](TAppleHandler& h) { h.UpdateAllSwitchers(); });
}

void TTreeSpider::UpdateColorsForColoredHandlers() {
    ForEachHandler([](TAppleHandler& h) {
        if (h.ColorBits() != 0) h.SetColorBits(h.ColorBits());
    });
}

void TTreeSpider::SetDisablityOfSignalSource(uint64_t bits) {
    ForEachHandler([bits](TAppleHandler& h) {
        if (auto* s = dynamic_cast<TSourceApplHandler*>(&h)) s->SetCommonDisableBtns(bits);
    });
}

void TTreeSpider::SetHiddenOfSourceToSpider(uint64_t bits) {
    ForEachHandler([bits](TAppleHandler& h) {
        if (auto* s = dynamic_cast<TSourceApplHandler*>(&h)) s->SetCommonHiddenBtns(bits);
    });
}

bool TTreeSpider::CheckIndex(int Index) const {
    if (Index >= 0 && Index < static_cast<int>(FList.size())) return true;
    if (FEnv)
        FEnv->DialogService().ShowMessage("ERROR - Index " + std::to_string(Index) + " Out of Bounds!");
    else
        DefaultDialogService().ShowMessage("ERROR - Index " + std::to_string(Index) + " Out of Bounds!");
    return false;
}

TTreeSpider* TTreeSpider::GetChild(int Index) const {
    return CheckIndex(Index) ? FList[static_cast<size_t>(Index)].FChild.get() : nullptr;
}

TAppleHandler* TTreeSpider::GetHandler(int Index) const {
    return CheckIndex(Index) ? FList[static_cast<size_t>(Index)].FHandler.get() : nullptr;
}

void TTreeSpider::PutChild(int Index, std::unique_ptr<TTreeSpider> node) {
    if (!CheckIndex(Index)) return;
    FList[static_cast<size_t>(Index)].FChild = std::move(node);
    SetIndexInParentForAllChildSpiders();
}

void TTreeSpider::PutHandler(int Index, std::shared_ptr<TAppleHandler> handler) {
    if (!CheckIndex(Index)) return;
    FList[static_cast<size_t>(Index)].FHandler = std::move(handler);
}

}  // namespace zs
