#pragma once
// A program state wired to the emulated instrument: over LAN through a TPeerServer on its own
// loopback address, or over USB through the fake pipe pair. Dialogs are scripted and recorded; the
// splash status texts are recorded too. The answer and data time-outs are shortened, so that a
// silent instrument costs a second, not five.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instrument/Connection.h"
#include "instrument/TextProtocol.h"
#include "peer/FakeUsbPipes.h"
#include "peer/PeerInstrument.h"
#include "peer/PeerServer.h"
#include "program/ProgramState.h"
#include "support/FakeDialogs.h"

namespace zs::test {

class PeerFixture : public ::testing::Test {
protected:
    PeerFixture() {
        state.Env().Dialogs = &dialogs;
        state.Instrument.Hooks.SplashStatusText = [this](const std::string& t) { splash.push_back(t); };
        auto& t = state.Instrument.Timeouts;
        t.LanAnswerMs = 1000;
        t.LanDataWatchdogMs = 1000;
        t.BreakDrainLimitMs = 3000;
    }

    // Starts the instrument's TCP server on 127.0.0.n.
    void StartLan(int n) { server = std::make_unique<peer::TPeerServer>(peer, n); }
    // Puts the fake pipe pair in place of the USB stack.
    peer::TFakeUsbPipes& UseFakeUsb() {
        auto f = std::make_unique<peer::TFakeUsbPipes>(peer);
        usb = f.get();
        state.Instrument.Usb.SetBackend(std::move(f));
        return *usb;
    }
    int ConnectOverLan() { return ConnectInstrument(state, false, server->Address()); }
    int ConnectOverUsb() { return ConnectInstrument(state, true, ""); }
    // Over LAN to a new server on 127.0.0.n, or over the fake USB pipes.
    int ConnectOver(bool lan, int n) {
        if (lan) {
            StartLan(n);
            return ConnectOverLan();
        }
        UseFakeUsb();
        return ConnectOverUsb();
    }
    void Fault(const std::string& match, peer::TFault kind, const std::string& text = {}, int times = 1,
               int delayMs = 0) {
        peer.AddFault(peer::TFaultRule{match, kind, text, delayMs, times});
    }
    // The number after `prefix` in the last line beginning with it that the instrument heard (0: none), once
    // `enough` holds for it or `ms` have passed: the instrument reads on its own thread, so a command that no
    // query followed may still be on its way.
    int HeardNumber(const std::string& prefix, const std::function<bool(int)>& enough, int ms) const {
        int value = 0;
        peer::TPeerServer::WaitFor(
            [&] {
                value = 0;
                for (const auto& l : peer.Transcript())
                    if (l.rfind(prefix, 0) == 0) value = std::stoi(l.substr(prefix.size()));
                return enough(value);
            },
            ms);
        return value;
    }
    // The lines the instrument received from index `from` on.
    std::vector<std::string> LinesFrom(size_t from) const {
        auto all = peer.Transcript();
        return from < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(from), all.end())
                                 : std::vector<std::string>{};
    }

    // Declared in this order so that the state (whose links point at the peer) goes first, then
    // the server, then the peer.
    peer::TPeerInstrument peer;
    FakeDialogs dialogs;
    std::vector<std::string> splash;
    std::unique_ptr<peer::TPeerServer> server;
    peer::TFakeUsbPipes* usb = nullptr;
    TProgramState state;
};

}  // namespace zs::test
