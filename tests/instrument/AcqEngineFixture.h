/*
 * Lets tests drive the acquisition engine without hardware. A test queues byte chunks, the
 * scripted link moves at most one of them into the byte ring per read, and the engine is told what
 * the ring then has ready. The replaced hooks note their calls in plain members, which the test
 * inspects afterwards. OpenStream has to run before bytes are queued or put, because it empties
 * the ring and restarts the input buffers and the routing.
 */
#pragma once
// A program state with the acquisition settings and the acquisition engine installed, fakes for the
// point writer, the interpolator and the acquisition start, and a scripted link that hands the byte
// ring one chunk of the stream per read.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/LanguageTexts.h"
#include "core/MainCommands.h"
#include "core/ModelTable.h"
#include "instrument/AcqCycle.h"
#include "instrument/AcqSettings.h"
#include "instrument/AcqStep.h"
#include "signal/ChannelSettings.h"
#include "signal/RegisterAcqSettings.h"
#include "support/SettingsFixture.h"

namespace zs::test {

struct TimeOffsetCall {
    int Coarse;
    uint16_t Ip;
    bool NoRandom;
};

class AcqEngineFixture : public SettingsFixture {
protected:
    // The fakes are assigned after the engine is installed, so nothing the installation sets can
    // replace them.
    AcqEngineFixture() {
        FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(state);
        env().LanguageText = [this](const std::string& key) { return state.Core.Language.Strings.GetS(key); };
        RegisterAcqSettings(state);
        RegisterAcqCommands(state);
        InstallAcquisitionEngine(state);
        UseModel(tou_H5804_05);
        TAcquisitionHooks& h = acq().Hooks;
        h.CalcIPTimeOffset = [this](int coarse, uint16_t ip, bool noRandom) {
            offsets.push_back({coarse, ip, noRandom});
            return 0.0;
        };
        h.FlushInputBuffers = [this] { ++flushes; };
        h.StartAcquisition = [this](uint8_t mask) {
            starts.push_back(mask);
            return startResult;
        };
        h.SetupSignalsForAcquisition = [this](uint8_t) { ++setups; };
        acq().Engine.ReadLinkData = [this](int& ready) {
            // A failing read returns before the queue is touched, so the chunk is still there for
            // the next read. An empty queue is no failure: the read succeeds and brings no new
            // bytes.
            if (linkFails) return false;
            if (!chunks.empty()) {
                PutBytes(chunks.front());
                chunks.pop_front();
            }
            ready = state.Instrument.ByteRing.ReadyAllPoints();
            return true;
        };
        // Comes last, so that a test's undo steps start from the finished set-up.
        undo().ClearUndoRedoObject();
    }

    TAcquisitionState& acq() { return state.Instrument.Acq; }

    // The code is stored first because both calls below get only the state. A test may switch
    // models midway.
    void UseModel(int code) {
        state.Core.Identity.ModelCode = static_cast<uint8_t>(code);
        SetModelTables(state);
        ConfigureForChannelCount(state);
    }

    // An open stream from the link into simple buffers for the channels of mask.
    void OpenStream(uint8_t mask) {
        acq().AcqChannelMask = mask;
        acq().InputBuffers.Prepare(0, 2);
        acq().InputBuffers.RestartAll();
        acq().SpecCode.ClearBeforeStart();
        acq().LinkIsDataSource = true;
        acq().CurrentStreamChannel = FirstStreamChannel(state);
        acq().Route = TStreamRoute{};
        state.Instrument.ByteRing.ClearBuffer();
        state.Instrument.AcqStreamingFlag = true;
    }

    // Copies in passes, as the ring may offer less room than is left: 10 bytes with room for 6 go
    // in as 6 and 4. A full ring fails the test and drops the rest, but the caller goes on.
    void PutBytes(const std::vector<uint8_t>& bytes) {
        TGetSingalBuffer& ring = state.Instrument.ByteRing;
        size_t done = 0;
        while (done < bytes.size()) {
            uint8_t* place = nullptr;
            const int room = ring.PutBytesPlaceData(place);
            ASSERT_GT(room, 0) << "ring full";
            const size_t n = std::min(bytes.size() - done, static_cast<size_t>(room));
            std::copy(bytes.begin() + static_cast<long>(done), bytes.begin() + static_cast<long>(done + n), place);
            ring.Putting_N_Bytes(static_cast<int>(n));
            done += n;
        }
    }

    // Low byte first: 0x1234 becomes 0x34, 0x12.
    static std::vector<uint8_t> Bytes(const std::vector<uint16_t>& words) {
        std::vector<uint8_t> b;
        for (uint16_t w : words) {
            b.push_back(static_cast<uint8_t>(w & 0xFF));
            b.push_back(static_cast<uint8_t>(w >> 8));
        }
        return b;
    }

    // The samples a channel's input buffer holds.
    std::vector<float> Samples(int ch) {
        std::vector<float> v;
        TInputSignalBuff* b = acq().InputBuffers.Slot(ch);
        if (!b) return v;
        for (int i = 0; i < b->PutCount(); ++i) v.push_back(b->GetVal(i));
        return v;
    }

    // An empty vector makes a read that succeeds without data.
    std::deque<std::vector<uint8_t>> chunks;
    std::vector<TimeOffsetCall> offsets;
    std::vector<uint8_t> starts;
    bool startResult = true;
    bool linkFails = false;
    int flushes = 0;
    int setups = 0;
};

}  // namespace zs::test
