// The file of measured FFT plans: the input is the file a run starts with. A file refused is said with
// its path and nothing of it is taken (the library's own reader stops the program on some damaged texts,
// so none may reach it); whatever was taken may choose how a transform is computed, never what it
// computes: every transform planned from it alone gives the bins of the definition.
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "analysis/math/Fft.h"

using namespace zs;

namespace {

// Forward and inverse transforms of n points planned with the flags, checked against the definition; a
// plan the library does not make (only what it knows was asked for) is no fault.
void CheckPlan(int n, unsigned flags) {
    double* x = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex* f = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    for (int j = 0; j < n; ++j) x[j] = std::sin(0.7 * j) + 0.25 * (j % 3);
    const std::vector<double> input(x, x + n);
    if (const fftw_plan p = fftw_plan_dft_r2c_1d(n, x, f, flags | FFTW_PRESERVE_INPUT)) {
        fftw_execute(p);
        fftw_destroy_plan(p);
        for (int k = 0; k <= n / 2; ++k) {
            std::complex<double> want = 0;
            for (int j = 0; j < n; ++j) want += input[static_cast<size_t>(j)] * std::polar(1.0, -2 * M_PI * j * k / n);
            if (std::abs(want - std::complex<double>(f[k][0], f[k][1])) > 1e-9 * n)
                fuzz::Broken("a plan taken from the file gives a wrong bin " + std::to_string(k) + " of " +
                             std::to_string(n));
        }
        // Back: the inverse of the bins is n times the record.
        if (const fftw_plan q = fftw_plan_dft_c2r_1d(n, f, x, flags)) {
            fftw_execute(q);
            fftw_destroy_plan(q);
            for (int j = 0; j < n; ++j)
                if (std::abs(x[j] / n - input[static_cast<size_t>(j)]) > 1e-9)
                    fuzz::Broken("an inverse plan taken from the file gives a wrong point of " + std::to_string(n));
        }
    }
    fftw_free(x);
    fftw_free(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 20000) return -1;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::WriteScratchFile("FFT Plans.txt", input);
    fftw_forget_wisdom();
    static const std::string nothing = ExportFftPlans();
    const std::string why = KeepFftPlansIn(path);
    if (!why.empty() && why.find(path) == std::string::npos) fuzz::Broken("a refused plan file is not named: " + why);
    if (!why.empty() && ExportFftPlans() != nothing) fuzz::Broken("a refused plan file left plans behind");
    // The lengths the seeds hold: from what was taken alone, and as a plan is always made (what was taken
    // where it serves, a plan of the library's own where it does not; measuring would take each input
    // milliseconds, estimating takes the same path through what was taken).
    for (const int n : {12, 16, 30, 64}) {
        CheckPlan(n, FFTW_MEASURE | FFTW_WISDOM_ONLY);
        CheckPlan(n, FFTW_ESTIMATE);
    }
    KeepFftPlansIn({});
    return 0;
}
