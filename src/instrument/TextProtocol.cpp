#include "instrument/TextProtocol.h"

#include "common/DialogService.h"
#include "common/TextUtil.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/InstrumentTier.h"
#include "instrument/LanTransport.h"
#include "instrument/UsbTransport.h"

namespace zs {

namespace {

bool IsUtf8Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string ToAnsiCodePage(const std::string& utf8) {
    std::string r;
    r.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else {
            // One "?" per character the code page lacks: skip the rest of its sequence.
            while (i + 1 < utf8.size() && IsUtf8Continuation(static_cast<unsigned char>(utf8[i + 1]))) ++i;
            r += '?';
        }
    }
    return r;
}

bool SendCommandOverLink(TInstrumentTier& st, const std::string& Text, bool KeepSeries) {
    TInstrumentState& s = st.Instrument;
    std::string line = ToAnsiCodePage(Text);
    s.LanAnswer.Count = 0;
    // Before the connection test: a send stops a running acquisition in demo mode too.
    BreakAcquisition(st, !KeepSeries);
    line += "\r\n";
    if (!IsInstrumentConnected(st)) return true;
    if (st.Core.Link.CurrentInterface.Get() == "LAN") {
        // What arrived before this command cannot be its answer; left in place it would be read as the
        // answer and put every later answer one line behind. During a stream or a drain the bytes
        // belong to the ring.
        if (!s.AcqStreamingFlag && !s.BreakDrainFlag) DiscardLanInput(st);
        if (!SendLanBytes(st, line)) {
            SetCommError(st);
            return false;
        }
        return true;
    }
    return SendBufferToUSB(st, reinterpret_cast<const uint8_t*>(line.data()), line.size());
}

std::string ReadAnswerOverLink(TInstrumentTier& st, bool Interactive) {
    return ReadAnswerOverLink(st, Interactive, st.Instrument.Timeouts.LanAnswerMs);
}

std::string ReadAnswerOverLink(TInstrumentTier& st, bool Interactive, int lanWaitMs) {
    TInstrumentState& s = st.Instrument;
    if (!IsInstrumentConnected(st)) return "Not Pribor";
    if (st.Core.Link.CurrentInterface.Get() == "LAN") {
        std::string answer = ReadLanAnswer(st, lanWaitMs);
        if (UpperAscii(answer) == "DISCONNECT") {
            if (Interactive) {
                const std::string& a = s.InstrumentAddressText;
                st.Env().DialogService().Ask("TavikScope 1k/2k with IP Address = " + a,
                                             "Sorry, the TavikScope 1k/2k (IP = " + a +
                                                 ") is busy.\r\n"
                                                 "It probably works with another program.\r\r\n"
                                                 "Perhaps another program is no longer in use\r\n"
                                                 "and can it be closed?",
                                             {"OK"}, 0);
                return "Stop Busy LAN Device";
            }
            CloseLanLink(st);
            SetCommError(st);
        }
        return answer;
    }
    std::string answer = ReadUsbAnswer(st);
    if (Interactive && UpperAscii(answer) == "TIMEOUT") {
        st.Env().DialogService().Ask("Communication error",
                                     "Communication with the instrument hardware\r\n"
                                     "has been lost.\r\r\n"
                                     "Please check and re-establish the connection.\r\n"
                                     "A software or hardware re-start may berequired.",
                                     {"Close"}, 0);
        return "Stop Device and Close SW";
    }
    return answer;
}

}  // namespace zs
