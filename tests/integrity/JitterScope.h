#pragma once
// A small pattern scope for the jitter tests: every sample is taken at an independent trigger, so each
// carries its own random and periodic jitter, and every transition moves by the data-dependent delays
// the test chose. It answers the engine's requests (pattern delay, record length, the edge screen).
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "integrity/JitterEngine.h"

namespace zs::test {

constexpr double kT = 1e-8;  // 100 Mbit/s

inline std::vector<uint8_t> Prbs(int n) {
    const int len = (1 << n) - 1;
    const int tap = n == 5 ? 3 : 6;  // x^5 + x^3 + 1, x^7 + x^6 + 1
    uint32_t reg = 1;
    std::vector<uint8_t> bits;
    for (int i = 0; i < len; ++i) {
        const uint32_t b = ((reg >> (n - 1)) ^ (reg >> (tap - 1))) & 1u;
        bits.push_back(static_cast<uint8_t>(reg & 1u));
        reg = ((reg << 1) | b) & ((1u << n) - 1);
    }
    return bits;
}

struct TScope {
    std::vector<uint8_t> Bits;
    double Rise = 4e-9;
    double RJ = 0, PJ = 0;  // deviation, amplitude of the sinusoid
    double Dcd = 0;         // falling transitions later
    double Isi = 0;         // a transition after a run of two equal bits later
    double Zero = -0.2, One = 0.2;
    double Shift = 0;  // a delay of every edge
    int Delay = 0;
    int Points = 512;
    double Span = 50 * kT;
    std::mt19937_64 Rng{7};
    std::vector<double> Buf;
    int Acquisitions = 0;

    int L() const { return static_cast<int>(Bits.size()); }
    uint8_t B(int p) const { return Bits[static_cast<size_t>(((p % L()) + L()) % L())]; }
    // How late the transition into bit p comes.
    double Late(int p) const {
        if (B(p) == B(p - 1)) return 0;
        double late = B(p) ? 0 : Dcd;
        if (B(p - 2) == B(p - 1)) late += Isi;
        return late;
    }
    // One sample at time t after the trigger; the screen's bit 0 is pattern bit Delay and the edges stand
    // half a bit after the screen's bit boundaries.
    double Sample(double t) {
        std::normal_distribution<double> n(0, 1);
        std::uniform_real_distribution<double> u(0, 1);
        const double j = (RJ > 0 ? RJ * n(Rng) : 0) + (PJ > 0 ? PJ * std::sin(2 * 3.14159265358979323846 * u(Rng)) : 0);
        const double x = t - j - kT / 2 - Shift;
        const int k = static_cast<int>(std::floor(x / kT + 0.5));  // the nearest boundary
        const int p = Delay + k;
        const double from = B(p - 1), to = B(p);
        const double tr = x - k * kT - Late(p);  // time from the edge's start
        double s;
        if (tr < 0)
            s = from;
        else if (tr >= Rise)
            s = to;
        else
            s = from + (to - from) * (1 - std::cos(3.14159265358979323846 * tr / Rise)) / 2;
        return Zero + (One - Zero) * s;
    }
    TJitterRecord Acquire() {
        ++Acquisitions;
        Buf.resize(static_cast<size_t>(Points));
        const double dt = Span / Points;
        for (int i = 0; i < Points; ++i) Buf[static_cast<size_t>(i)] = Sample(i * dt);
        return {Buf, 0, dt};
    }
    TJitterPlant Plant(std::vector<std::string>* failures = nullptr, int* results = nullptr) {
        TJitterPlant p;
        p.SetPatternDelay = [this](int d) { Delay = d; };
        p.SetRecordLength = [this](int n) { Points = n; };
        p.SetUpEdgeScreen = [this](double T, double, double) {
            Points = 2048;
            Span = T;
        };
        p.SetUpPatternScreen = [this] {
            Points = 512;
            Span = 50 * kT;
        };
        p.ReportFailure = [failures](const std::string& key) {
            if (failures) failures->push_back(key);
        };
        p.ResultsReady = [results] {
            if (results) ++*results;
        };
        return p;
    }
};

// Runs the engine on the scope until it finished `rounds` rounds.
inline void RunRounds(TJ_Obj& e, TScope& s, int rounds, int limit = 200000) {
    for (int i = 0; i < limit && e.Rounds() < rounds && e.Phase() != jfFinish; ++i) e.CalcJitter(s.Acquire());
}

}  // namespace zs::test
