#pragma once
// A small reader of the instrument's word stream for the simulated instrument's tests: escape and
// special codes, extra words, channels interleaved in rising order, and the time offset of each part
// worked out as the acquisition engine does (coarse count, interpolator code, pretrigger term).
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zs::test {

struct TReadPart {
    double T0 = 0;  // time of the part's first sample after the trigger
    bool Triggered = true;
    bool HasBlock = false;
    std::array<std::vector<uint16_t>, 4> Codes;
};

struct TSimStreamReader {
    uint8_t Mask = 1;
    int Pretrig = 0;
    double ConverterPeriod = 2e-9;
    double Low = 10000, High = 50000;
    bool Inversion = true;

    std::vector<TReadPart> Parts;
    std::vector<uint64_t> SegmentStamps;
    int SegmentStarts = 0;
    bool Ended = false;
    int WordsAfterEnd = 0;

    // The time offset of a part as the engine computes it; the random spread of the code over its
    // width is taken at its middle.
    double TimeOffset(uint32_t coarseWords, uint16_t ip) const {
        int coarse = coarseWords == 0 ? 0x22B : static_cast<int>(coarseWords) - 10;
        if (coarseWords != 0 && coarse < 0) coarse += 10000;
        const int si = static_cast<int>(std::lround(ConverterPeriod * 1e9));
        const int half = si / 2;
        double t = half > 0 ? (coarse % half) * 2e-9 : 0;
        if (ip == 0xFFFF) {
            t += 0.5 * 2e-9;
        } else {
            const double range = std::max(High - Low, 1000.0);
            const double f = ip + 0.5;
            t += Inversion ? (1 - (f - Low) / range) * 2e-9 : (f - Low) * 2e-9 / range;
        }
        return t - Pretrig * ConverterPeriod;
    }

    void Feed(uint16_t w) {
        if (Ended) {
            ++WordsAfterEnd;
            return;
        }
        if (FExtra > 0) {
            FWords[FGot++] = w;
            if (FGot == FExtra) {
                FExtra = 0;
                Complete();
            }
            return;
        }
        if (FEscape) {
            FEscape = false;
            FCode = w;
            FGot = 0;
            if (w == 0x0B0B)
                Ended = true;
            else if (w == 0x1D1D || w == 0x4E4E)
                FExtra = 3;
            else if (w == 0x2C2C)
                FExtra = 2;
            else if (w == 0x5353) {
                ++SegmentStarts;
                Parts.emplace_back();
                FChannel = Lowest();
            }
            return;
        }
        if (w == 0) {
            FEscape = true;
            return;
        }
        if (Parts.empty()) {
            Parts.emplace_back();
            FChannel = Lowest();
        }
        Parts.back().Codes[static_cast<size_t>(FChannel)].push_back(w);
        FChannel = Next(FChannel);
    }

    int Lowest() const {
        for (int c = 0; c < 4; ++c)
            if (Mask & (1u << c)) return c;
        return 0;
    }
    int Next(int c) const {
        for (int n = c + 1; n < 4; ++n)
            if (Mask & (1u << n)) return n;
        return Lowest();
    }

private:
    void Complete() {
        if (FCode == 0x4E4E) {
            SegmentStamps.push_back(FWords[0] | (uint64_t{FWords[1]} << 16) | (uint64_t{FWords[2]} << 32));
        } else if (FCode == 0x1D1D) {
            TReadPart p;
            p.HasBlock = true;
            p.Triggered = FWords[2] != 0xFFFF;
            p.T0 = TimeOffset(FWords[0] | (uint32_t{FWords[1]} << 16), FWords[2]);
            Offsets.push_back(p.T0);
            Triggered.push_back(p.Triggered);
            Parts.push_back(p);
            FChannel = Lowest();
        }
    }

public:
    // Every time-offset block in order (segmented streams put them ahead of the samples).
    std::vector<double> Offsets;
    std::vector<bool> Triggered;

private:
    bool FEscape = false;
    int FExtra = 0, FGot = 0;
    uint16_t FCode = 0;
    uint16_t FWords[3] = {0, 0, 0};
    int FChannel = 0;
};

// Volts of a code for a channel with an offset (the inverse of the instrument's conversion).
inline double CodeVolts(uint16_t code, double offset) { return (code - 20480.0) / 32000.0 * 2 + offset; }

}  // namespace zs::test
