#include "instrument/SimGenerator.h"

#include <algorithm>
#include <cmath>

#include "common/Assert.h"

namespace zs {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTdrDelay = 10e-9;
constexpr double kNoTriggerFrequency = 0.05551;
constexpr size_t kMaxSteps = 512;

// floor() without a library call over the range of sample phases (exact there); the library's beyond.
inline double Floor(double x) {
    if (!(std::fabs(x) < 4.5e15)) return std::floor(x);
    const double i = static_cast<double>(static_cast<long long>(x));
    return i > x ? i - 1 : i;
}

// The position of t within a repetition [0, repeat).
inline double Wrap(double t, double repeat, double invRepeat) {
    const double x = t * invRepeat;
    double tm = (x - Floor(x)) * repeat;
    if (tm >= repeat) tm = 0;
    return tm;
}

inline double PeriodFraction(double t, double invPeriod) {
    const double x = t * invPeriod;
    return x - Floor(x);
}

// sin(2 pi x) for x in [0, 1) from a table (within 3e-7, far below a converter step).
constexpr int kSineCells = 4096;
const double* SineTable() {
    static const std::vector<double> table = [] {
        std::vector<double> t(kSineCells + 1);
        for (int i = 0; i <= kSineCells; ++i) t[static_cast<size_t>(i)] = std::sin(2 * kPi * i / kSineCells);
        return t;
    }();
    return table.data();
}
inline double SinOfFraction(const double* table, double x) {
    const double f = x * kSineCells;
    int i = static_cast<int>(f);
    if (i >= kSineCells) i = kSineCells - 1;
    const double r = f - i;
    return table[i] + (table[i + 1] - table[i]) * r;
}

// sin(pi u) for u in [0, 1]: the hump of an overshoot.
inline double HalfSine(const double* table, double u) { return SinOfFraction(table, 0.5 * std::clamp(u, 0.0, 1.0)); }

// From level e at time c to level d at time b. The cosine comes from the sine table (cos(pi x) is
// sin(2 pi (x / 2 + 1/4))): edges take most samples of pulses and patterns, and a library cosine per
// sample was the bulk of a simulated record.
// The callers give x = (t - c) / (b - c), from the edge's inverse length worked out per update.
inline double RaisedCosine(const double* table, double x, double e, double d) {
    if (std::fabs(e - d) < 0.001) return e;
    x = std::clamp(x, 0.0, 1.0);
    return SinOfFraction(table, 0.25 + 0.5 * x) * (e - d) / 2 + (e + d) / 2;
}

// The second tap of the shift register that gives a maximal-length sequence: the register feeds
// bit 0 XOR bit k into bit n-1, which is the recurrence of x^n + x^k + 1, primitive for these k.
int PrbsTap(int n) {
    switch (n) {
        case 5: return 2;
        case 7: return 1;
        case 11: return 2;
        case 15: return 1;
        default: ZS_FAIL("Bad Bit");
    }
}

struct TCircuit {
    int Sections;
    double First;  // the first section's delay (two sections: its 50-ohm part)
    double Total;  // two sections: the delay of both
    double Load;
};

// Open, Short, R50, Rx, RR5015050, Lx, Cx (item 0 is Off).
constexpr TCircuit kTdrCircuits[] = {{1, 1.5e-9, 1.5e-9, 1e10}, {1, 1.5e-9, 1.5e-9, 0}, {1, 1.5e-9, 1.5e-9, 50},
                                     {1, 1.5e-9, 1.5e-9, 85},   {2, 1e-9, 2.5e-9, 150}, {2, 5e-12, 2.5e-9, 10000},
                                     {2, 5e-12, 2.5e-9, 0.02}};
struct TTdtCircuit {
    double Load, Gain, Delay;
};
// Stimul, DB6NS3, RR5015050, Lx, Cx (item 0 is Off).
constexpr TTdtCircuit kTdtCircuits[] = {
    {50, 1, 0}, {50, 0.5, 3e-9}, {150, 1, 2e-9}, {10000, 1, 5e-12}, {0.02, 1, 5e-12}};

}  // namespace

const double* TSimRandom::NormalTable() {
    // 4096 equally likely values: the normal quantiles of the cells' middles, scaled to one deviation.
    static const std::vector<double> table = [] {
        std::vector<double> t(4096);
        double sum2 = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            const double p = (static_cast<double>(i) + 0.5) / static_cast<double>(t.size());
            double lo = -10, hi = 10;
            for (int k = 0; k < 80; ++k) {
                const double mid = (lo + hi) / 2;
                (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
            }
            t[i] = (lo + hi) / 2;
            sum2 += t[i] * t[i];
        }
        const double scale = 1 / std::sqrt(sum2 / static_cast<double>(t.size()));
        for (double& x : t) x *= scale;
        return t;
    }();
    return table.data();
}

std::vector<uint8_t> MakePrbsBits(int n, bool powerOfTwo) {
    const int k = PrbsTap(n);
    const size_t length = (size_t{1} << n) - (powerOfTwo ? 0 : 1);
    std::vector<uint8_t> bits(length);
    uint32_t r = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        bits[i] = static_cast<uint8_t>(r & 1);
        const uint32_t fb = (r ^ (r >> k)) & 1;
        r = (r >> 1) & ~(1u << (n - 1));
        r |= fb << (n - 1);
    }
    return bits;
}

double ReflectionCoefficient(double load, double line) {
    if (load > line * 1e10) return 1;
    return (load - line) / (load + line);
}

TGSS::TGSS() : FRandom(20240607u), FSine(SineTable()) {
    static const double freq[] = {33.333e6, 20e6, 25e6, 30e6, 1e9};
    static const double width[] = {20e-9, 20e-9, 20e-9, 8e-9, 20e-9};
    static const double edge[] = {2e-9, 8e-9, 8e-9, 3e-9, 8e-9};
    static const double jitter[] = {5e-12, 12e-12, 1e-9, 0.5e-9, 8e-12};
    static const double noise[] = {0.002, 0.002, 0.015, 0.01, 0.003};
    for (int g = 0; g < kGssGenerators; ++g) {
        TGssGeneratorParams& p = FGen[static_cast<size_t>(g)].P;
        p.Frequency = freq[g];
        p.PulseWidth = width[g];
        p.RiseTime = p.FallTime = edge[g];
        p.Jitter = jitter[g];
        p.Noise.fill(noise[g]);
    }
    FGen[2].P.PosOvershot = FGen[2].P.NegOvershot = 10;
    FGen[3].P.PosOvershot = 30;
    FGen[3].P.NegOvershot = -10;
    FGen[3].P.Droop = 8;
    for (int ch = 0; ch < kGssChannels; ++ch) {
        FChanP[static_cast<size_t>(ch)].Generator = ch;
        FChanP[static_cast<size_t>(ch)].Output =
            std::array<int, 4>{goSinewave, goPulse, goPrbs, goClock}[static_cast<size_t>(ch)];
    }
}

void TGSS::ChannelParameterChanged(int ch) {
    ZS_ASSERT(ch >= 0 && ch < kGssChannels, "GSS channel out of range");
    FChanDirty[static_cast<size_t>(ch)] = true;
    FTriggerPointDirty = true;
}

void TGSS::GeneratorParameterChanged(int gen) {
    ZS_ASSERT(gen >= 0 && gen < kGssGenerators, "GSS generator out of range");
    FGen[static_cast<size_t>(gen)].Dirty = true;
    for (int ch = 0; ch < kGssChannels; ++ch)
        if (FChanP[static_cast<size_t>(ch)].Generator == gen) FChanDirty[static_cast<size_t>(ch)] = true;
    FTriggerPointDirty = true;
}

void TGSS::SetPatternLength(int length) {
    length = std::max(1, length);
    if (length == FPatternLength) return;
    FPatternLength = length;
    for (int ch = 0; ch < kGssChannels; ++ch) FChanDirty[static_cast<size_t>(ch)] = true;
    FTriggerPointDirty = true;
}

void TGSS::SetPatternStart(int gen, int symbol) {
    TGen& g = FGen[static_cast<size_t>(gen)];
    const int n = static_cast<int>(g.Symbols.size());
    if (n > 0) g.Start = ((symbol % n) + n) % n;
}

void TGSS::UpdateGenerator(int gen) {
    TGen& g = FGen[static_cast<size_t>(gen)];
    if (ReadGenerator) ReadGenerator(gen, g.P);
    g.Bits = MakePrbsBits(g.P.PrbsLength, g.P.PrbsPowerOfTwo);
    const size_t n = g.Bits.size();
    g.Symbols.resize(n);
    if (g.P.PrbsMode == gpmPam4) {
        const double levels[4] = {0.0, g.P.Pam4Level1 / 100, g.P.Pam4Level2 / 100, 1.0};
        for (size_t j = 0; j < n; ++j) g.Symbols[j] = levels[2 * g.Bits[j] + g.Bits[(j + 1) % n]];
    } else {
        for (size_t j = 0; j < n; ++j) g.Symbols[j] = g.Bits[j];
    }
    g.Start = std::min(g.Start, static_cast<int>(n) - 1);
    g.Dirty = false;
}

void TGSS::UpdateChannel(int ch) {
    TGssChannelParams& cp = FChanP[static_cast<size_t>(ch)];
    if (ReadChannel) ReadChannel(ch, cp);
    TChan& c = FChan[static_cast<size_t>(ch)];
    c = TChan{};
    c.Gen = cp.Generator;
    c.Kind = cp.Output;
    FChanDirty[static_cast<size_t>(ch)] = false;
    if (c.Gen < 0 || c.Gen >= kGssGenerators) {
        c.Gen = kGssGeneratorOff;
        return;
    }
    const TGen& g = FGen[static_cast<size_t>(c.Gen)];
    const TGssGeneratorParams& p = g.P;
    c.G = &g;
    c.Freq = std::max(p.Frequency, 1e-3);
    c.Period = 1 / c.Freq;
    c.InvPeriod = c.Freq;
    const double pam = (p.PrbsMode == gpmPam4) ? 2 : 1;
    double rise = p.Relative ? p.RelRiseTime / 100 * c.Period : p.RiseTime;
    double fall = p.Relative ? p.RelFallTime / 100 * c.Period : p.FallTime;
    double width = p.Relative ? p.RelPulseWidth / 100 * c.Period : p.PulseWidth;
    c.Repeat = c.Period;
    switch (c.Kind) {
        case goClock:
        case goClk16:
        case goPattern: {
            const double l = FPatternLength;
            const double periods = c.Kind == goClock ? 1 : (c.Kind == goClk16 ? 16 : l);
            const double high = c.Kind == goClock ? 0.5 : (c.Kind == goClk16 ? 0.5 : l / (2 * std::min(l, 30.0)));
            c.Repeat = periods * c.Period * pam;
            c.High = std::clamp(high * (1 + p.DutyCycleDist / 100), 0.1, periods - 0.1) * c.Period * pam;
            rise = fall = 0.05 * c.Period;
            break;
        }
        case goPrbs:
            // A transition takes at most the bit.
            rise = std::min(rise, 0.95 * c.Period);
            fall = std::min(fall, 0.95 * c.Period);
            c.Symbols = static_cast<int>(g.Symbols.size());
            break;
        case goPulse:
        case goTdr:
        case goTdt:
            rise = std::min(rise, 0.4 * c.Period);
            fall = std::min(fall, 0.4 * c.Period);
            width = std::clamp(width, rise / 2 + fall / 2, c.Period - rise / 2 - fall / 2);
            break;
        default: break;
    }
    c.InvRepeat = 1 / c.Repeat;
    c.Rise = std::max(rise, 1e-15);
    c.Fall = std::max(fall, 1e-15);
    c.InvRise = 1 / c.Rise;
    c.InvFall = 1 / c.Fall;
    c.Width = width;
    c.FallStart = c.Rise / 2 + c.Width - c.Fall / 2;
    c.FallEnd = c.FallStart + c.Fall;
    c.Amplitude = p.Amplitude[static_cast<size_t>(ch)];
    c.Offset = p.Offset[static_cast<size_t>(ch)];
    c.Noise = p.Noise[static_cast<size_t>(ch)];
    const bool clockLike = c.Kind == goClock || c.Kind == goClk16 || c.Kind == goPattern;
    c.Sign = (!clockLike && cp.Negative) ? -1 : 1;
    if (c.Kind == goPulse || c.Kind == goPrbs) c.Shift = c.Sign * c.Amplitude / 2;
    if (clockLike) {
        c.Shift = c.Amplitude / 3;
        c.Offset = 0;
    }
    c.Phase = (p.LJPhase + (ch == 3 ? p.LJdPhase : 0)) * kPi / 180;
    c.PosOv = p.PosOvershot / 100;
    c.NegOv = p.NegOvershot / 100;
    c.Droop = p.Droop / 100;
    c.DroopSlope = c.Droop / std::max(c.FallStart - c.Rise, 1e-15);
    c.Distortion = p.Distorsion / 100;
    c.Dcd = p.DutyCycleDist / 100 * c.Period / 2;
    c.Isi = p.InterSymbIJ / 100 * c.Period / 2;
    c.SubRateAmp = p.SubRateJit / 100 * c.Period;
    c.SubRateOmega = 2 * kPi * c.Freq / std::max(2, p.SubRateDiv);
    if (c.Kind == goTdr || c.Kind == goTdt) BuildTdrSteps(c);
    if (c.Kind == goTdt) c.Offset *= c.TdrGain;
}

void TGSS::BuildTdrSteps(TChan& c) {
    const TGssGeneratorParams& p = c.G->P;
    std::vector<TStep> raw;
    const double limit = c.Repeat / 2;
    auto bounces = [&](double first, double interval, double factor, double shrink) {
        for (double t = first; std::fabs(factor) > 1e-5 && t < limit && raw.size() < 100000; t += interval) {
            raw.push_back({t, factor});
            factor *= shrink;
            if (interval <= 0) break;
        }
    };
    if (c.Kind == goTdr) {
        // Every reflection is its coefficient times the incident step, as the rho and ohm scales read it.
        constexpr double incident = 0.5;
        raw.push_back({0, incident});
        if (p.TdrCircuit > gtrOff && p.TdrCircuit <= gtrCx) {
            const TCircuit& k = kTdrCircuits[p.TdrCircuit - 1];
            if (k.Sections == 1) {
                raw.push_back({2 * k.First, incident * ReflectionCoefficient(k.Load, 50)});
            } else {
                // A 50-ohm line, a section of the load's impedance, and a 50-ohm termination.
                const double r2 = k.Load, r1 = 50, d2 = k.Total - k.First;
                const double g1 = ReflectionCoefficient(r2, 50);
                raw.push_back({2 * k.First, incident * g1});
                const double back = ReflectionCoefficient(r1, r2);
                bounces(2 * k.First + 2 * d2, 2 * d2, incident * (1 - g1 * g1) * back,
                        ReflectionCoefficient(50, r2) * back);
            }
        }
        for (TStep& s : raw) s.Time += kTdrDelay;
    } else if (p.TdtCircuit > gttOff && p.TdtCircuit <= gttCx) {
        const TTdtCircuit& k = kTdtCircuits[p.TdtCircuit - 1];
        const double g = ReflectionCoefficient(k.Load, 50);
        c.TdrGain = k.Gain;
        bounces(k.Delay, 2 * k.Delay, k.Gain * (1 - g * g), g * g);
    } else {
        c.TdrGain = 0;
    }
    // Steps closer than a fraction of the edge act as one; a long tail of bounces is gathered into
    // at most a few hundred steps.
    const double merge = std::max(std::min(c.Rise, c.Fall) / 20, limit / 256);
    c.Steps.clear();
    for (const TStep& s : raw) {
        if (!c.Steps.empty() && s.Time - c.Steps.back().Time < merge)
            c.Steps.back().Size += s.Size;
        else if (c.Steps.size() < kMaxSteps)
            c.Steps.push_back(s);
    }
}

double TGSS::ClockShape(const TChan& c, double t) const {
    const double tm = Wrap(t, c.Repeat, c.InvRepeat);
    if (tm < c.Rise) return RaisedCosine(FSine, tm * c.InvRise, 0, 1);
    if (tm < c.High) return 1;
    if (tm < c.High + c.Fall) return RaisedCosine(FSine, (tm - c.High) * c.InvFall, 1, 0);
    return 0;
}

double TGSS::PulseShape(const TChan& c, double t) const {
    const double tm = Wrap(t, c.Repeat, c.InvRepeat);
    if (tm < c.Rise) return RaisedCosine(FSine, tm * c.InvRise, 0, 1);
    if (tm < c.FallStart) {
        double v = 1 - c.DroopSlope * (tm - c.Rise);
        // No sine for an overshoot that is off: most pulses have none.
        const double u = (tm - c.Rise) * c.InvRise * 0.5;
        if (u < 1 && c.PosOv != 0) v += c.PosOv * HalfSine(FSine, u);
        return v;
    }
    if (tm < c.FallEnd) return RaisedCosine(FSine, (tm - c.FallStart) * c.InvFall, 1 - c.Droop, 0);
    const double u = (tm - c.FallEnd) * c.InvFall * 0.5;
    return u < 1 && c.NegOv != 0 ? -c.NegOv * HalfSine(FSine, u) : 0;
}

double TGSS::TransitionDelay(const TChan& c, const double* sym, int n, long long i) const {
    const double cur = sym[i], prev = sym[i == 0 ? n - 1 : i - 1];
    if (cur == prev || (c.Dcd == 0 && c.Isi == 0)) return 0;
    // Duty-cycle distortion delays falling (or, negative, rising) transitions; inter-symbol interference
    // delays a transition after a run of equal symbols (or, negative, after a change).
    double late = 0;
    if (c.Dcd > 0 ? cur < prev : cur > prev) late += std::fabs(c.Dcd);
    if (c.Isi != 0) {
        const double before = sym[i <= 1 ? i + n - 2 : i - 2];
        if (c.Isi > 0 ? before == prev : before != prev) late += std::fabs(c.Isi);
    }
    return std::min(late, 0.9 * c.Period);
}

double TGSS::TransitionAt(const TChan& c, double from, double to, double x) const {
    const bool up = to >= from;
    const double edge = up ? c.Rise : c.Fall;
    const double inv = up ? c.InvRise : c.InvFall;
    if (x < edge) return RaisedCosine(FSine, x * inv, from, to);
    // The overshoot of a rising and the undershoot of a falling transition die out after it.
    const double u = (x - edge) * inv * 0.5;
    const double ov = to > from ? c.PosOv : c.NegOv;
    if (u < 1 && to != from && ov != 0) return to + (to - from) * ov * HalfSine(FSine, u);
    return to;
}

double TGSS::PatternShape(const TChan& c, double t) const {
    const TGen& g = *c.G;
    const int n = c.Symbols;
    const double x = t * c.InvPeriod + g.Start;
    const double fl = Floor(x);
    const double frac = x - fl;
    long long i = static_cast<long long>(fl) % n;
    if (i < 0) i += n;
    const double* sym = g.Symbols.data();
    const double cur = sym[i];
    const double tr = frac * c.Period;  // time into the bit
    double v;
    if (g.P.PrbsMode == gpmRz) {
        const double half = c.Period / 2;
        if (tr < c.Rise)
            v = RaisedCosine(FSine, tr * c.InvRise, 0, cur);
        else if (tr < half)
            v = cur;
        else if (tr < half + c.Fall)
            v = RaisedCosine(FSine, (tr - half) * c.InvFall, cur, 0);
        else
            v = 0;
    } else {
        const long long ip = i == 0 ? n - 1 : i - 1;
        const double prev = sym[ip];
        const double late = TransitionDelay(c, sym, n, i);
        // A transition is delayed as a whole: it keeps its edge time, so its half level moves by the full
        // delay, and a delayed edge may run on into the next bit.
        v = tr >= late ? TransitionAt(c, prev, cur, tr - late) : prev;
        const double before = sym[ip == 0 ? n - 1 : ip - 1];
        if (before != prev) {
            // What is left of the previous bit's edge adds on (its overshoot ends with its bit, as ever).
            const double since = tr + c.Period - TransitionDelay(c, sym, n, ip);
            if (since < (prev >= before ? c.Rise : c.Fall)) v += TransitionAt(c, before, prev, since) - prev;
        }
    }
    return v * (1 + c.Distortion * (frac - 0.5));
}

double TGSS::StepShape(const TChan& c, double t) const {
    const double skol = c.G->P.TdrSkol / 100.0, over = c.G->P.TdrOvershot / 100.0;
    const double half = c.Repeat / 2;
    double v = 0;
    for (const TStep& s : c.Steps) {
        const double tm = Wrap(t - s.Time, c.Repeat, c.InvRepeat);
        double u;
        if (tm < c.Rise)
            u = RaisedCosine(FSine, tm * c.InvRise, 0, 1);
        else if (tm < half) {
            // A small overshoot after the edge and a slow slope of the top.
            const double a = (tm - c.Rise) * c.InvRise * 0.5;
            u = 1 + skol * (tm - c.Rise) / half + (a < 1 && over != 0 ? over * HalfSine(FSine, a) : 0);
        } else if (tm < half + c.Fall)
            u = RaisedCosine(FSine, (tm - half) * c.InvFall, 1 + skol * (half - c.Rise) / half, 0);
        else
            u = 0;
        v += s.Size * u;
    }
    return v;
}

double TGSS::Shape(const TChan& c, double t) const {
    switch (c.Kind) {
        // From the phase within the period and a table: no long argument reduction per sample.
        case goSinewave: return 0.5 * SinOfFraction(FSine, PeriodFraction(t, c.InvPeriod));
        case goPusto:
            return 0.5 * SinOfFraction(FSine, PeriodFraction(t + c.Phase / (2 * kPi) * c.Period, c.InvPeriod));
        case goPulse: return PulseShape(c, t);
        case goPrbs: return PatternShape(c, t);
        case goClock:
        case goClk16:
        case goPattern: return ClockShape(c, t);
        case goTdr:
        case goTdt: return StepShape(c, t);
        default: return 0;
    }
}

void TGSS::RefreshChannel(int ch) {
    const int gen = FChanP[static_cast<size_t>(ch)].Generator;
    if (ReadChannel) ReadChannel(ch, FChanP[static_cast<size_t>(ch)]);
    const int g = FChanP[static_cast<size_t>(ch)].Generator;
    if (g >= 0 && g < kGssGenerators && FGen[static_cast<size_t>(g)].Dirty) UpdateGenerator(g);
    // A change between updates keeps the delays and jitter drawn for the part in progress.
    const TChan& old = FChan[static_cast<size_t>(ch)];
    const double delay = old.Delay, jitter = old.Jitter;
    UpdateChannel(ch);
    if (gen == g) {
        FChan[static_cast<size_t>(ch)].Delay = delay;
        FChan[static_cast<size_t>(ch)].Jitter = jitter;
    }
    FTriggerPointDirty = true;
}

void TGSS::SetDataJitter(int gen, double rj, double pj) {
    if (gen < 0 || gen >= kGssGenerators) return;
    TGssGeneratorParams& p = FGen[static_cast<size_t>(gen)].P;
    p.DataRJ = std::max(0.0, rj);
    p.DataPJ = std::max(0.0, pj);
}

double TGSS::GetChannelValue(int ch, bool all, double t) {
    if (FChanDirty[static_cast<size_t>(ch)]) RefreshChannel(ch);
    const TChan& c = FChan[static_cast<size_t>(ch)];
    if (c.Gen == kGssGeneratorOff) return 0;
    if (all) t = t + FTriggerMoment + FFreeRunShift - c.Delay - c.Jitter - c.DataJitter;
    if (c.SubRateAmp != 0) t += c.SubRateAmp * std::sin(c.SubRateOmega * t);
    double v = c.Offset - c.Shift + c.Amplitude * c.Sign * Shape(c, t);
    if (all && c.Noise > 0) v += FRandom.Sample(c.Noise, 0);
    return v;
}

double TGSS::GetChannelValues(int ch, double t, double step, int n, double* out) {
    if (FChanDirty[static_cast<size_t>(ch)]) RefreshChannel(ch);
    const TChan& c = FChan[static_cast<size_t>(ch)];
    if (c.Gen == kGssGeneratorOff) {
        for (int k = 0; k < n; ++k, t += step) out[k] = 0;
        return t;
    }
    // The kind of the waveform chosen once for the run, not once a sample; each value as GetChannelValue
    // gives it.
    auto run = [&](auto shape) {
        for (int k = 0; k < n; ++k, t += step) {
            double u = t + FTriggerMoment + FFreeRunShift - c.Delay - c.Jitter - c.DataJitter;
            if (c.SubRateAmp != 0) u += c.SubRateAmp * std::sin(c.SubRateOmega * u);
            double v = c.Offset - c.Shift + c.Amplitude * c.Sign * shape(u);
            if (c.Noise > 0) v += FRandom.Sample(c.Noise, 0);
            out[k] = v;
        }
    };
    switch (c.Kind) {
        case goSinewave:
            run([&](double u) { return 0.5 * SinOfFraction(FSine, PeriodFraction(u, c.InvPeriod)); });
            break;
        case goPulse: run([&](double u) { return PulseShape(c, u); }); break;
        default: run([&](double u) { return Shape(c, u); }); break;
    }
    return t;
}

void TGSS::CalcTopBottomOfChannel(int ch, double& top, double& bottom) {
    if (FChanDirty[static_cast<size_t>(ch)]) RefreshChannel(ch);
    const TChan& c = FChan[static_cast<size_t>(ch)];
    if (c.Gen == kGssGeneratorOff) {
        top = bottom = 0;
        return;
    }
    double hi = 1, lo = 0;
    if (c.Kind == goSinewave || c.Kind == goPusto) hi = 0.5, lo = -0.5;
    if (c.Kind == goPulse || c.Kind == goPrbs) hi += c.PosOv, lo -= c.NegOv;
    if (c.Kind == goTdr || c.Kind == goTdt) {
        double sum = 0, mx = 0, mn = 0;
        for (const TStep& s : c.Steps) {
            sum += s.Size;
            mx = std::max(mx, sum);
            mn = std::min(mn, sum);
        }
        hi = mx, lo = mn;
    }
    const double a = c.Offset - c.Shift + c.Amplitude * c.Sign * hi;
    const double b = c.Offset - c.Shift + c.Amplitude * c.Sign * lo;
    top = std::max(a, b);
    bottom = std::min(a, b);
}

double TGSS::TriggerFrequency() {
    const int tc = FTrig.Channel;
    if (tc < 0 || tc >= kGssChannels) return kNoTriggerFrequency;
    const TChan& c = FChan[static_cast<size_t>(tc)];
    if (c.Gen == kGssGeneratorOff) return kNoTriggerFrequency;
    switch (c.Kind) {
        case goPrbs: return c.Freq / (FTrig.ClockRateMode ? 1 : 2);
        case goClk16: return c.Freq / 16;
        case goPattern: return c.Freq / FPatternLength;
        default: return c.Freq;
    }
}

double TGSS::GetTriggerFreqMeterHz() {
    // The meter counts on the trigger as it is set now, also when no acquisition has run since it was
    // changed (autoscale measures right after choosing the source); the part in progress keeps its own.
    TGssTriggerParams t = FTrig;
    if (ReadTrigger) ReadTrigger(t);
    // The channels as they are set now, also before the first acquisition (a Stop right after the start).
    RefreshChangedChannels();
    const int tc = t.Channel;
    if ((tc < 0 || tc >= kGssChannels) && t.External) {
        // Every generator starts its period (its bit) at the external trigger: the input carries their
        // clock, which the meter reads as that of the first channel's generator.
        for (const TChan& c : FChan)
            if (c.Gen != kGssGeneratorOff) return c.Freq / std::max(1, t.Prescaler);
        return kNoTriggerFrequency;
    }
    if (tc < 0 || tc >= kGssChannels) return kNoTriggerFrequency;
    const TChan& c = FChan[static_cast<size_t>(tc)];
    if (c.Gen == kGssGeneratorOff) return kNoTriggerFrequency;
    // A level the signal never crosses counts no edge, as it starts no sweep.
    if (t.CheckLevel && !LevelCrossesChannel(tc, t.Level)) return kNoTriggerFrequency;
    double f = c.Freq / std::max(1, t.Prescaler);
    const double pam = c.G->P.PrbsMode == gpmPam4 ? 2 : 1;
    if (c.Kind == goClk16) f /= 16 * pam;
    if (c.Kind == goPattern) f /= FPatternLength * pam;
    if (t.ClockRateMode) f *= 2;
    if (c.Kind == goPrbs && !c.G->Symbols.empty()) {
        const auto& s = c.G->Symbols;
        int transitions = 0;
        for (size_t i = 0; i < s.size(); ++i) transitions += s[i] != s[(i + 1) % s.size()];
        f *= static_cast<double>(transitions) / static_cast<double>(s.size());
    }
    return f;
}

bool TGSS::LevelCrossesChannel(int ch, double level) {
    double top = 0, bottom = 0;
    CalcTopBottomOfChannel(ch, top, bottom);
    const double n = FChan[static_cast<size_t>(ch)].Noise;
    const double lo = bottom - 2.5 * n + 0.01, hi = top + 2.5 * n - 0.01;
    return level > lo && level < hi;
}

double TGSS::CalcWaitingTriggerMoment() {
    const int tc = FTrig.Channel;
    if (tc < 0 || tc >= kGssChannels) return 0;
    if (FChan[static_cast<size_t>(tc)].Gen == kGssGeneratorOff) return 0;
    if (FTrig.CheckLevel && !LevelCrossesChannel(tc, FTrig.Level)) return 1e6;
    const double f = TriggerFrequency();
    return f > 1e-6 ? FRandom.Uniform() / f : 0;
}

void TGSS::FindTriggerPoint() {
    FFoundRise = FFoundFall = false;
    FTriggerMomentRise = FTriggerMomentFall = 0;
    const int tc = FTrig.Channel;
    if (tc < 0 || tc >= kGssChannels) return;
    const TChan& c = FChan[static_cast<size_t>(tc)];
    if (c.Gen == kGssGeneratorOff) return;
    auto value = [&](double t) { return c.Offset - c.Shift + c.Amplitude * c.Sign * Shape(c, t); };
    const double level = FTrig.Level;
    if (c.Kind == goPrbs) {
        // Every transition of a pattern starts early in its bit: find the first of each kind
        // on the pattern as it starts now, one bit at a time, then within the bit.
        const int n = std::min(c.Symbols, 4096);
        const double step = std::min(c.Rise, c.Fall) / 10;
        // A delayed transition comes up to this much later in its bit.
        const double late = std::min(std::fabs(c.Dcd) + std::fabs(c.Isi), 0.9 * c.Period);
        TGen& g = FGen[static_cast<size_t>(c.Gen)];
        const int keep = g.Start;
        g.Start = 0;
        for (int b = 0; b < n && !(FFoundRise && FFoundFall); ++b) {
            const double t0 = b * c.Period;
            double a = value(t0 - 1e-15 - step);
            for (double t = t0; t <= t0 + std::max(c.Rise, c.Fall) + late + step; t += step) {
                const double v = value(t);
                if (!FFoundRise && a < level && v >= level) {
                    FTriggerMomentRise = t - step + (level - a) / (v - a) * step;
                    FFoundRise = true;
                }
                if (!FFoundFall && a > level && v <= level) {
                    FTriggerMomentFall = t - step + (a - level) / (a - v) * step;
                    FFoundFall = true;
                }
                a = v;
            }
        }
        g.Start = keep;
        return;
    }
    const bool sine = c.Kind == goSinewave || c.Kind == goPusto;
    const double step = sine ? c.Repeat / 35 : std::min(c.Rise, c.Fall) / 10;
    const long long count = std::min<long long>(static_cast<long long>(c.Repeat / step) + 2, 2000000);
    double a = value(-step);
    for (long long i = 0; i <= count && !(FFoundRise && FFoundFall); ++i) {
        const double t = static_cast<double>(i) * step;
        const double v = value(t);
        // The central difference picks the edge direction even where the samples touch the level.
        const double slope = value(t + step / 2) - value(t - step - step / 2);
        if (!FFoundRise && a < level && v >= level && slope > 0) {
            FTriggerMomentRise = t - step + (level - a) / (v - a) * step;
            FFoundRise = true;
        }
        if (!FFoundFall && a > level && v <= level && slope < 0) {
            FTriggerMomentFall = t - step + (a - level) / (a - v) * step;
            FFoundFall = true;
        }
        a = v;
    }
}

// The edge was found on the pattern from its first symbol; a random symbol with an edge of the same
// kind is moved to that place, so every trigger shows a transition at time 0.
void TGSS::PickPatternStart(int tc, int slope) {
    const TChan& c = FChan[static_cast<size_t>(tc)];
    TGen& g = FGen[static_cast<size_t>(c.Gen)];
    const int n = c.Symbols;
    const double tm = slope == 0 ? FTriggerMomentRise : FTriggerMomentFall;
    const int b = static_cast<int>(std::floor(tm * c.InvPeriod));
    auto volts = [&](double s) { return c.Offset - c.Shift + c.Amplitude * c.Sign * s; };
    for (int attempt = 0; attempt < 64; ++attempt) {
        const int s = static_cast<int>(FRandom.Uniform() * n);
        const double a = volts(g.Symbols[static_cast<size_t>(s == 0 ? n - 1 : s - 1)]);
        const double v = volts(g.Symbols[static_cast<size_t>(s)]);
        const bool fits = slope == 0 ? (a < FTrig.Level && v >= FTrig.Level) : (a > FTrig.Level && v <= FTrig.Level);
        if (g.P.PrbsMode == gpmRz || fits) {
            g.Start = ((s - b) % n + n) % n;
            return;
        }
    }
    g.Start = 0;
}

void TGSS::RefreshChangedChannels() {
    for (int g = 0; g < kGssGenerators; ++g)
        if (FGen[static_cast<size_t>(g)].Dirty) {
            UpdateGenerator(g);
            for (int ch = 0; ch < kGssChannels; ++ch)
                if (FChanP[static_cast<size_t>(ch)].Generator == g) FChanDirty[static_cast<size_t>(ch)] = true;
        }
    for (int ch = 0; ch < kGssChannels; ++ch) {
        if (FChanDirty[static_cast<size_t>(ch)]) RefreshChannel(ch);
    }
}

void TGSS::ReadAllGssHandlers_CalcAllSignalsAndDelays() {
    RefreshChangedChannels();
    if (FTriggerDirty || ReadTrigger) {
        TGssTriggerParams t = FTrig;
        if (ReadTrigger) ReadTrigger(t);
        if (t.Channel != FTrig.Channel || t.Level != FTrig.Level || t.Slope != FTrig.Slope) FTriggerPointDirty = true;
        FTrig = t;
        FTriggerDirty = false;
    }
    const int tc = FTrig.Channel;
    const int trigGen = (tc >= 0 && tc < kGssChannels) ? FChan[static_cast<size_t>(tc)].Gen : kGssGeneratorOff;
    // One jitter sample per generator, shared by the channels it feeds.
    for (TGen& g : FGen) {
        g.JitterSample = FRandom.Sample(1, 0);
        g.PeriodJitterSample = FRandom.Sample(1, 0);
        // Drawn only when set, so that the other waveforms keep their random sequence.
        g.DataJitterSample = 0;
        if (g.P.DataRJ > 0) g.DataJitterSample += FRandom.Sample(g.P.DataRJ, 0);
        if (g.P.DataPJ > 0) g.DataJitterSample += g.P.DataPJ * std::sin(2 * kPi * FRandom.Uniform());
    }
    for (int ch = 0; ch < kGssChannels; ++ch) {
        TChan& c = FChan[static_cast<size_t>(ch)];
        if (c.Gen == kGssGeneratorOff) continue;
        const TGssChannelParams& cp = FChanP[static_cast<size_t>(ch)];
        const TGen& g = FGen[static_cast<size_t>(c.Gen)];
        const double phase = (c.Gen == trigGen) ? 0 : g.P.DeltaPhase / 360;
        const double cable = cp.CablePhaseMode ? cp.CablePhase / 360 * c.Period : cp.CableLength;
        c.Delay = phase * c.Period + cable;
        c.Jitter = g.JitterSample * g.P.Jitter + g.PeriodJitterSample * g.P.PeriodJitter / 100 * c.Period;
        c.DataJitter = g.DataJitterSample;
    }
    // Each update starts the patterns at a random bit.
    for (TGen& g : FGen)
        if (!g.Symbols.empty()) g.Start = static_cast<int>(FRandom.Uniform() * static_cast<double>(g.Symbols.size()));
    if (FTriggerPointDirty) {
        FindTriggerPoint();
        FTriggerPointDirty = false;
    }
    // The trigger channel's edge stands at time 0; the other channels keep their place to it.
    int slope = FTrig.Slope;
    if (slope == 2) slope = FRandom.Uniform() < 0.5 ? 0 : 1;
    FTriggerFound = slope == 0 ? FFoundRise : FFoundFall;
    FFreeRunShift = 0;
    if (trigGen == kGssGeneratorOff) {
        FTriggerMoment = 0;
    } else {
        const TChan& c = FChan[static_cast<size_t>(tc)];
        if (FTriggerFound) {
            FTriggerMoment = (slope == 0 ? FTriggerMomentRise : FTriggerMomentFall) + c.Delay + c.Jitter;
            if (c.Kind == goPrbs) {
                if (FPatternTrigOn) {
                    const int steps = std::max(1, c.Symbols / FPatternTrigStep);
                    SetPatternStart(c.Gen,
                                    FPatternTrigStart + FPatternTrigStep * static_cast<int>(FRandom.Uniform() * steps));
                } else {
                    PickPatternStart(tc, slope);
                }
            } else if (c.Kind == goClock && FPatternTrigOn && !c.G->Symbols.empty()) {
                // The clock output of a pattern generator: the pattern lock counts its cycles, so the
                // generator's pattern keeps its place to the trigger.
                const int n = static_cast<int>(c.G->Symbols.size());
                const int steps = std::max(1, n / FPatternTrigStep);
                SetPatternStart(c.Gen,
                                FPatternTrigStart + FPatternTrigStep * static_cast<int>(FRandom.Uniform() * steps));
            }
        } else {
            const double unit = c.Kind == goPrbs ? c.Period : c.Repeat;
            FTriggerMoment = FRandom.Uniform() * unit;
        }
    }
    if (FTrig.Uncertainty > 0) FTriggerMoment += FRandom.Uniform() * FTrig.Uncertainty;
}

}  // namespace zs
