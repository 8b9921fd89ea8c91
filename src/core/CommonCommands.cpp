#include "core/CommonCommands.h"

#include <chrono>
#include <memory>

#include "core/CoreTier.h"
#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "framework/CommandWait.h"
#include "framework/HandlerKinds.h"

namespace zs {

// A common command: answers its bare value whatever "Header" says, and takes a bare set ("*CLS") as a
// command.
class TCommonCommandHandler : public TApplStringHandler {
public:
    using TFunction = std::function<std::string(const std::string& arg, bool query)>;
    explicit TCommonCommandHandler(TFunction f) : TApplStringHandler(nullptr, 0), FFunction(std::move(f)) {}
    void ExecCommand(const std::string& Argument, bool Querry, std::string& Result, bool) override {
        Result = FFunction(Argument, Querry);
    }
    bool IsCommonCommand() const override { return true; }

private:
    TFunction FFunction;
};

namespace {

// How often a wait for operations looks again by itself: the acquisition steps wake it as soon as a
// Single has ended, this is only for ends that no step sees (a calibration window closed, say).
constexpr auto kOperationsRecheck = std::chrono::milliseconds(20);

// A line run whole (a test's, a nested one) has no connection: it shares this status.
TRemoteClientStatus& StatusOf(TCoreTier& st) {
    TCommonCommandsState& c = st.Core.CommonCommands;
    return c.Current ? *c.Current : c.Clients[0];
}

// The operations the client's commands started that are still under way, those of the running slice
// included.
unsigned OwnOperations(TCoreTier& st) {
    const TRemoteClientStatus& c = StatusOf(st);
    const unsigned now = OperationsUnderWay(st);
    return (c.Started | (now & ~c.BeforeSlice)) & now;
}

void CheckOperationComplete(const TCoreTier& st, TRemoteClientStatus& c) {
    if (c.OpcArmed && (OperationsUnderWay(st) & c.OpcAwaits) == 0) {
        c.EventStatus |= esbOperationComplete;
        c.OpcArmed = false;
    }
}

// A form the command does not have ("*IDN 5", "*WAI?").
std::string Refused(TCoreTier& st) {
    st.Env().NoteEvent(esbCommandError);
    return "ERROR";
}

// A field of "*IDN?" holds no separator of the reply or of the command language.
std::string IdentificationField(std::string s) {
    for (char& c : s)
        if (c == ',' || c == ';' || static_cast<unsigned char>(c) < 0x20) c = ' ';
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return "0";
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Hands the line a wait that ends once `ops` have ended; false when no line can carry it.
bool WaitForOperations(TCoreTier& st, unsigned ops, const char* reply) {
    TSettingsEnv* env = &st.Env();
    if (!CanHandOverWait(env)) return false;
    TCoreTier* p = &st;
    const std::string answer = reply;
    HandOverWait(env, {.Step =
                           [p, ops, answer](std::string& r) {
                               if (OperationsUnderWay(*p) & ops) return false;
                               r = answer;
                               return true;
                           },
                       .Due =
                           [p, ops] {
                               return (OperationsUnderWay(*p) & ops)
                                          ? std::chrono::steady_clock::now() + kOperationsRecheck
                                          : std::chrono::steady_clock::time_point{};
                           }});
    return true;
}

}  // namespace

unsigned OperationsUnderWay(const TCoreTier& st) {
    unsigned ops = 0;
    if (GetRunControlState(st) == rcsSingle) ops |= opSingle;
    if (st.Core.SaveRecall.Recalling || st.Core.SaveRecall.SetupLoading) ops |= opSetupRecall;
    if (st.Core.Hooks.OperationsUnderWay) ops |= st.Core.Hooks.OperationsUnderWay();
    return ops;
}

std::string IdentificationReply(const TCoreTier& st) {
    const TInstrumentIdentity& id = st.Core.Identity.InstrumentIdentity;
    const int model = st.Core.Identity.ModelCode;
    const std::string name = model >= 1 && model <= kLastModelCode ? GetModelNameStr(model, false) : std::string();
    // The software version as its numbers ("4.2.2"), or its text when it has none.
    std::string version;
    for (int16_t n : id.FW_Ver.VerNo) {
        if (n < 0) break;
        version += (version.empty() ? "" : ".") + std::to_string(n);
    }
    if (version.empty()) version = id.FW_Ver.Name;
    return "Korvane," + IdentificationField(name) + "," + IdentificationField(id.SerNo) + "," +
           IdentificationField(version);
}

void RegisterCommonCommands(TCoreTier& st) {
    TRootTreeSpider& root = st.Root();
    TCoreTier* p = &st;
    auto add = [&root](const char* path, TCommonCommandHandler::TFunction f) {
        root.AddCommand(path, std::make_shared<TCommonCommandHandler>(std::move(f)), false);
    };
    add("*IDN", [p](const std::string& arg, bool query) {
        return query && arg.empty() ? IdentificationReply(*p) : Refused(*p);
    });
    // "1" once every operation the client started before it has ended; the line waits meanwhile without
    // holding anybody. A line run whole cannot wait, and says "0" while they go on.
    add("*OPC", [p](const std::string& arg, bool query) -> std::string {
        if (!arg.empty()) return Refused(*p);
        const unsigned own = OwnOperations(*p);
        if (!query) {
            TRemoteClientStatus& c = StatusOf(*p);
            c.OpcArmed = true;
            c.OpcAwaits = own;
            CheckOperationComplete(*p, c);
            return {};
        }
        if (own == 0) return "1";
        return WaitForOperations(*p, own, "1") ? std::string() : std::string("0");
    });
    // The client's next command runs once every operation it started before has ended.
    add("*WAI", [p](const std::string& arg, bool query) -> std::string {
        if (query || !arg.empty()) return Refused(*p);
        if (const unsigned own = OwnOperations(*p)) WaitForOperations(*p, own, "");
        return {};
    });
    add("*CLS", [p](const std::string& arg, bool query) -> std::string {
        if (query || !arg.empty()) return Refused(*p);
        TRemoteClientStatus& c = StatusOf(*p);
        c.EventStatus = 0;
        c.OpcArmed = false;
        return {};
    });
    // The event status as a number, cleared by the reading.
    add("*ESR", [p](const std::string& arg, bool query) -> std::string {
        if (!query || !arg.empty()) return Refused(*p);
        TRemoteClientStatus& c = StatusOf(*p);
        CheckOperationComplete(*p, c);
        const std::string r = std::to_string(c.EventStatus);
        c.EventStatus = 0;
        return r;
    });
}

TRemoteClientScope::TRemoteClientScope(TCoreTier& st, uint64_t client)
    : St(st),
      FStatus(st.Core.CommonCommands.Clients[client]),
      FPrevious(st.Core.CommonCommands.Current),
      FPreviousEvents(st.Env().EventStatus) {
    st.Core.CommonCommands.Current = &FStatus;
    st.Env().EventStatus = &FStatus.EventStatus;
    FStatus.BeforeSlice = OperationsUnderWay(st);
    CheckOperationComplete(st, FStatus);
}

TRemoteClientScope::~TRemoteClientScope() {
    // What is under way now and was not when the slice began, the slice's commands started.
    const unsigned now = OperationsUnderWay(St);
    FStatus.Started = (FStatus.Started | (now & ~FStatus.BeforeSlice)) & now;
    FStatus.BeforeSlice = 0;
    St.Core.CommonCommands.Current = FPrevious;
    St.Env().EventStatus = FPreviousEvents;
}

void ForgetRemoteClient(TCoreTier& st, uint64_t client) {
    TCommonCommandsState& c = st.Core.CommonCommands;
    const auto it = c.Clients.find(client);
    if (it == c.Clients.end() || c.Current == &it->second) return;
    c.Clients.erase(it);
}

}  // namespace zs
