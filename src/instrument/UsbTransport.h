#pragma once
// The instrument link over USB: connect (open, reset the pipes, drain what is pending), send command
// buffers, read answers and acquisition data with their time-outs. Failures never raise out of this
// layer: they give false, set the communication-error flag and, while the hook is set, a status text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "instrument/UsbBackend.h"

namespace zs {

struct TInstrumentTier;
struct TInstrumentState;

constexpr int kUsbAnswerBufferSize = 66000;
constexpr int kUsbAnswerReadSize = 65530;
constexpr int kUsbDrainBufferSize = 65576;

// The fixed path of the instrument's device for its vendor and product id.
std::string UsbDevicePath(uint16_t VendorId, uint16_t ProductId);
TUsbDeviceId CurrentUsbDeviceId(const TInstrumentState& in);

bool ConnectUsb(TInstrumentTier& st);
void CloseUsb(TInstrumentTier& st);
bool SendBufferToUSB(TInstrumentTier& st, const uint8_t* Buffer, size_t Length);
bool ReadBufferFromUSB(TInstrumentTier& st, uint8_t* Buffer, size_t Length, size_t& Count, int TimeoutMs);
// One marked answer; "Timeout" when the transfer failed.
std::string ReadUsbAnswer(TInstrumentTier& st);
// One read of the in pipe that ends in at most timeoutMs and that a time-out does not fail: Nothing when
// nothing came; Failed when the transfer failed (the flag set, the error text reported).
enum class TUsbPoll : uint8_t { Nothing, Done, Failed };
TUsbPoll PollBufferFromUSB(TInstrumentTier& st, uint8_t* Buffer, size_t Length, size_t& Count, int TimeoutMs);
// An answer that has come within timeoutMs, marked.
TUsbPoll PollUsbAnswer(TInstrumentTier& st, int timeoutMs, std::string& marked);
// Acquisition data into the ring. Waiting: one read with the data time-out (the drain of a break);
// else one short look, the data time-out counted from the last data that came (the main loop).
bool ReadUsbSignalData(TInstrumentTier& st, int& ReadyPoints, bool wait = true);
// Acquisition data of either link into the byte ring; outside a break a stream must be open.
bool ReadSignalData(TInstrumentTier& st, int& ReadyPoints, bool DuringBreak);

// The settings "INSTR:USB:VendorId" and "INSTR:USB:ProductId": the ids the instrument is found by.
void CreateUsbLinkCommands(TInstrumentTier& st);

}  // namespace zs
