#include "analysis/math/Fft.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

#include "fasttransforms.h"

namespace zs {
namespace {

void CheckSizes(size_t n, size_t re, size_t im, const char* what) {
    if (re < n || im < n)
        throw std::length_error(std::string(what) + ": the spectrum arrays hold fewer than " + std::to_string(n) +
                                " values");
}

// Plans are made once per length and kept: planning costs far more than a transform. A record length
// rarely changes, so a few lengths are enough; the oldest goes when a new one arrives.
class TFftwPlans {
public:
    struct TPlan {
        int N = 0;
        double* Real = nullptr;
        fftw_complex* Half = nullptr;
        fftw_plan Forward = nullptr;
        fftw_plan Inverse = nullptr;
    };

    ~TFftwPlans() {
        for (TPlan& p : FPlans) Free(p);
    }

    TPlan& For(int n) {
        for (TPlan& p : FPlans)
            if (p.N == n) return p;
        if (FPlans.size() >= kKept) {
            Free(FPlans.front());
            FPlans.pop_front();
        }
        TPlan p;
        p.N = n;
        p.Real = fftw_alloc_real(static_cast<size_t>(n));
        p.Half = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
        if (!p.Real || !p.Half) {
            Free(p);
            throw std::bad_alloc();
        }
        p.Forward = fftw_plan_dft_r2c_1d(n, p.Real, p.Half, FFTW_ESTIMATE);
        p.Inverse = fftw_plan_dft_c2r_1d(n, p.Half, p.Real, FFTW_ESTIMATE);
        if (!p.Forward || !p.Inverse) {
            Free(p);
            throw std::runtime_error("FFT: no plan for " + std::to_string(n) + " points");
        }
        FPlans.push_back(p);
        return FPlans.back();
    }

private:
    static constexpr size_t kKept = 8;
    static void Free(TPlan& p) {
        if (p.Forward) fftw_destroy_plan(p.Forward);
        if (p.Inverse) fftw_destroy_plan(p.Inverse);
        fftw_free(p.Real);
        fftw_free(p.Half);
        p = TPlan{};
    }
    std::deque<TPlan> FPlans;
};

TFftwPlans& Plans() {
    static TFftwPlans plans;
    return plans;
}

void FftwForward(std::span<const double> x, std::span<double> re, std::span<double> im) {
    const int n = static_cast<int>(x.size());
    TFftwPlans::TPlan& p = Plans().For(n);
    std::memcpy(p.Real, x.data(), x.size() * sizeof(double));
    fftw_execute(p.Forward);
    const int half = n / 2;
    for (int k = 0; k <= half; ++k) {
        re[k] = p.Half[k][0];
        im[k] = p.Half[k][1];
    }
    for (int k = half + 1; k < n; ++k) {
        re[k] = p.Half[n - k][0];
        im[k] = -p.Half[n - k][1];
    }
}

void FftwInverse(std::span<const double> re, std::span<const double> im, std::span<double> x) {
    const int n = static_cast<int>(x.size());
    TFftwPlans::TPlan& p = Plans().For(n);
    for (int k = 0; k <= n / 2; ++k) {
        p.Half[k][0] = re[k];
        p.Half[k][1] = im[k];
    }
    fftw_execute(p.Inverse);
    const double scale = 1.0 / n;
    for (int j = 0; j < n; ++j) x[j] = p.Real[j] * scale;
}

void AlglibForward(std::span<const double> x, std::span<double> re, std::span<double> im) {
    alglib::real_1d_array a;
    a.setcontent(static_cast<alglib::ae_int_t>(x.size()), x.data());
    alglib::complex_1d_array f;
    alglib::fftr1d(a, static_cast<alglib::ae_int_t>(x.size()), f);
    for (size_t k = 0; k < x.size(); ++k) {
        re[k] = f[static_cast<alglib::ae_int_t>(k)].x;
        im[k] = f[static_cast<alglib::ae_int_t>(k)].y;
    }
}

void AlglibInverse(std::span<const double> re, std::span<const double> im, std::span<double> x) {
    const auto n = static_cast<alglib::ae_int_t>(x.size());
    alglib::complex_1d_array f;
    f.setlength(n);
    for (alglib::ae_int_t k = 0; k < n; ++k) {
        // The library reads the lower half only; the upper half is filled as the mirror for clarity.
        const alglib::ae_int_t s = k <= n / 2 ? k : n - k;
        f[k] = alglib::complex(re[s], k <= n / 2 ? im[s] : -im[s]);
    }
    alglib::real_1d_array a;
    alglib::fftr1dinv(f, n, a);
    for (alglib::ae_int_t j = 0; j < n; ++j) x[j] = a[j];
}

}  // namespace

void RealFftWith(TFftLibrary lib, std::span<const double> x, std::span<double> re, std::span<double> im) {
    CheckSizes(x.size(), re.size(), im.size(), "RealFft");
    if (x.empty()) return;
    if (lib == TFftLibrary::Fftw)
        FftwForward(x, re, im);
    else
        AlglibForward(x, re, im);
}

void InverseRealFftWith(TFftLibrary lib, std::span<const double> re, std::span<const double> im,
                        std::span<double> x) {
    if (x.empty()) return;
    CheckSizes(x.size() / 2 + 1, re.size(), im.size(), "InverseRealFft");
    if (lib == TFftLibrary::Fftw)
        FftwInverse(re, im, x);
    else
        AlglibInverse(re, im, x);
}

void RealFft(std::span<const double> x, std::span<double> re, std::span<double> im) {
    RealFftWith(kFftLibrary, x, re, im);
}

void InverseRealFft(std::span<const double> re, std::span<const double> im, std::span<double> x) {
    InverseRealFftWith(kFftLibrary, re, im, x);
}

}  // namespace zs
