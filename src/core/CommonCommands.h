#pragma once
// The commands every instrument answers, which VISA tools and instrument managers send first: "*IDN?"
// (who the instrument is), "*OPC?" and "*WAI" (wait for the operations a client started), "*OPC",
// "*ESR?" and "*CLS" (the client's event status). Each remote connection has its own operations and
// its own event status; a line run whole (not by the server) shares one of its own.
#include <cstdint>
#include <map>
#include <string>

namespace zs {

struct TCoreTier;

// Operations that go on after the command that started them has answered.
enum TOperation : unsigned {
    opSingle = 1,       // a Single's acquisition ("*RunControl Single")
    opAutoscale = 2,    // an autoscale run
    opCalibration = 4,  // a calibration run
    opSetupRecall = 8,  // a setup being recalled
};

// What the common commands keep for one connection.
struct TRemoteClientStatus {
    unsigned Started = 0;      // operations its commands started that were not yet seen to end
    unsigned BeforeSlice = 0;  // the operations under way when its running slice began
    bool OpcArmed = false;     // "*OPC" waits for OpcAwaits to end before it sets the operation-complete bit
    unsigned OpcAwaits = 0;
    uint8_t EventStatus = 0;  // TEventStatusBit bits, read and cleared by "*ESR?"
};

struct TCommonCommandsState {
    std::map<uint64_t, TRemoteClientStatus> Clients;  // by the server's number of the connection
    TRemoteClientStatus* Current = nullptr;           // the client whose line runs now
};

// The operations under way now (TOperation bits).
unsigned OperationsUnderWay(const TCoreTier& st);

// "Korvane,<model>,<serial number>,<software version>": the four fields of "*IDN?".
std::string IdentificationReply(const TCoreTier& st);

// Registers "*IDN", "*OPC", "*WAI", "*CLS" and "*ESR".
void RegisterCommonCommands(TCoreTier& st);

// While a slice of a client's line runs: the common commands work on that client's status, the tree
// notes its errors there, and the operations its commands start are counted as its own.
class TRemoteClientScope {
public:
    TRemoteClientScope(TCoreTier& st, uint64_t client);
    ~TRemoteClientScope();
    TRemoteClientScope(const TRemoteClientScope&) = delete;
    TRemoteClientScope& operator=(const TRemoteClientScope&) = delete;

private:
    TCoreTier& St;
    TRemoteClientStatus& FStatus;
    TRemoteClientStatus* FPrevious;
    uint8_t* FPreviousEvents;
};

// A connection has gone: its status goes with it.
void ForgetRemoteClient(TCoreTier& st, uint64_t client);

}  // namespace zs
