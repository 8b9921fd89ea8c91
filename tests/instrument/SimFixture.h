#pragma once
// A simulated source whose parameters the test holds (noise and jitter off unless a test sets them),
// and a simulated instrument on it with a clock the test moves.
#include <gtest/gtest.h>

#include <array>

#include "SimStreamReader.h"
#include "instrument/SimGenerator.h"
#include "instrument/SimInstrument.h"

namespace zs::test {

class SimFixture : public ::testing::Test {
protected:
    SimFixture() : sim(gss) {
        TGSS fresh;  // the built-in defaults
        for (int g = 0; g < kGssGenerators; ++g) {
            gen[static_cast<size_t>(g)] = fresh.Generator(g);
            gen[static_cast<size_t>(g)].Noise.fill(0);
            gen[static_cast<size_t>(g)].Jitter = 0;
        }
        for (int c = 0; c < kGssChannels; ++c) ch[static_cast<size_t>(c)] = fresh.Channel(c);
        gss.ReadGenerator = [this](int g, TGssGeneratorParams& p) { p = gen[static_cast<size_t>(g)]; };
        gss.ReadChannel = [this](int c, TGssChannelParams& p) { p = ch[static_cast<size_t>(c)]; };
        gss.ReadTrigger = [this](TGssTriggerParams& t) { t = trig; };
        gss.Seed(12345);
        sim.Now = [this] { return clock; };
        sim.NowDays = [] { return 0.0; };
        sim.ReadSettings = [this](TSimServiceSettings& s) { s = svc; };
    }

    // Marks everything changed and brings the source up to date.
    void Update() {
        for (int g = 0; g < kGssGenerators; ++g) gss.GeneratorParameterChanged(g);
        for (int c = 0; c < kGssChannels; ++c) gss.ChannelParameterChanged(c);
        gss.TriggerParameterChanged();
        gss.ReadAllGssHandlers_CalcAllSignalsAndDelays();
    }

    // Runs one acquisition with the clock far ahead and reads the whole stream.
    TSimStreamReader Acquire(uint8_t mask, int pretrig, size_t maxWords = 2000000) {
        for (int g = 0; g < kGssGenerators; ++g) gss.GeneratorParameterChanged(g);
        for (int c = 0; c < kGssChannels; ++c) gss.ChannelParameterChanged(c);
        gss.TriggerParameterChanged();
        sim.SetAcqChannelMask(mask);
        sim.SetPretriggerPoints(pretrig);
        clock = 0;
        sim.StartSimulatedAcquisition();
        clock = 1e9;
        TSimStreamReader r;
        r.Mask = mask;
        r.Pretrig = pretrig;
        r.ConverterPeriod = sim.ConverterPeriod();
        r.Low = svc.InterpLowLvl;
        r.High = svc.InterpHighLvl;
        r.Inversion = svc.InterpInversion;
        for (size_t n = 0; n < maxWords && !r.Ended; ++n) {
            if (!sim.SimWordsDue() && !sim.SimSegmentWordsDue()) break;
            r.Feed(sim.NextSimWord());
        }
        return r;
    }

    std::array<TGssGeneratorParams, kGssGenerators> gen{};
    std::array<TGssChannelParams, kGssChannels> ch{};
    TGssTriggerParams trig;
    TSimServiceSettings svc;
    double clock = 0;
    TGSS gss;
    TSimInstrument sim;
};

}  // namespace zs::test
