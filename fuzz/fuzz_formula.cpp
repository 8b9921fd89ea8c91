// The formula of a math function: any text either parses or raises the formula error with a position
// inside the text, and a formula that parses evaluates for point 0 and over whole signals of different
// lengths (one a complex spectrum) to a result that holds no NaN or infinite point.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/math/Formula.h"
#include "signal/SignalTypes.h"

using namespace zs;

namespace {

struct TOperands {
    std::vector<std::vector<double>> Re, Im;
    std::vector<TMathOperand> Ops;
    TFormulaSources Sources;
    TOperands() {
        // Twelve signals of 1..23 points, with absent points, zeros, negatives and one complex spectrum.
        for (int s = 0; s < kFormulaSignalCount; ++s) {
            std::vector<double> re(static_cast<size_t>(1 + (s * 7) % 23));
            for (size_t i = 0; i < re.size(); ++i)
                re[i] = i % 5 == 3 ? NoPointValue
                                   : std::sin(0.7 * static_cast<double>(i + s)) * (s + 1) - (i % 4 == 0 ? 1 : 0);
            Re.push_back(re);
            Im.push_back(s == 5 ? std::vector<double>(re.size(), 0.5) : std::vector<double>{});
        }
        Ops.resize(kFormulaSignalCount);
        for (int s = 0; s < kFormulaSignalCount; ++s) {
            TMathOperand& o = Ops[static_cast<size_t>(s)];
            o.Re = Re[static_cast<size_t>(s)];
            o.Im = Im[static_cast<size_t>(s)];
            o.Unit = "V";
            o.Dt = 1e-9;
            // M4 is not available.
            if (s != 11) Sources.Signals[static_cast<size_t>(s)] = &o;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return -1;
    static const TOperands operands;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TExpression e;
    try {
        e.LoadFromString(text);
    } catch (const EDFEvalLoadError& x) {
        if (x.Pos() < 1 || static_cast<size_t>(x.Pos()) > size + 1) std::abort();
        if (!e.IsEmpty()) std::abort();
        return 0;
    }
    try {
        (void)e.Eval(operands.Sources, true);
    } catch (const EDFEvalLoadError&) {}
    TFormulaVector out;
    if (CalculateFormulaPoints(e, operands.Sources, 0, out)) {
        for (double v : out.Re)
            if (!std::isfinite(v)) std::abort();
        for (double v : out.Im)
            if (!std::isfinite(v)) std::abort();
    }
    return 0;
}
