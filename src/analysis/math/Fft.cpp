#include "analysis/math/Fft.h"

#include <fftw3.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "common/ErrorLines.h"
#include "common/IniFileDot.h"
#include "fasttransforms.h"

namespace zs {
namespace {

void CheckSizes(size_t n, size_t re, size_t im, const char* what) {
    if (re < n || im < n)
        throw std::length_error(std::string(what) + ": the spectrum arrays hold fewer than " + std::to_string(n) +
                                " values");
}

bool Aligned(const double* p) { return fftw_alignment_of(const_cast<double*>(p)) == 0; }

// Plans are measured once per length and kept: measuring costs far more than many transforms (a fraction
// of a second for a few thousand points, seconds for a full record), so a length is measured the first
// time it is transformed. A record length rarely changes, so a few lengths are enough; the oldest goes
// when a new one arrives. Measuring writes into the arrays it is given, so it runs on the plan's own
// arrays; a transform then reads the caller's record where it lies when that is aligned as the plan's
// input is, and a copy otherwise. The inverse of a length is measured when it is first asked for.
class TFftwPlans {
public:
    struct TPlan {
        int N = 0;
        double* Real = nullptr;        // n values
        fftw_complex* Half = nullptr;  // n / 2 + 1 bins
        fftw_plan Forward = nullptr;   // Real -> Half
        fftw_plan Inverse = nullptr;   // Half -> Real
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
        p.Forward = fftw_plan_dft_r2c_1d(n, p.Real, p.Half, FFTW_MEASURE | FFTW_PRESERVE_INPUT);
        if (!p.Forward) {
            Free(p);
            throw std::runtime_error("FFT: no plan for " + std::to_string(n) + " points");
        }
        FPlans.push_back(p);
        Measured();
        return FPlans.back();
    }

    fftw_plan InverseOf(TPlan& p) {
        if (p.Inverse) return p.Inverse;
        p.Inverse = fftw_plan_dft_c2r_1d(p.N, p.Half, p.Real, FFTW_MEASURE);
        if (!p.Inverse) throw std::runtime_error("FFT: no inverse plan for " + std::to_string(p.N) + " points");
        Measured();
        return p.Inverse;
    }

    std::string KeepIn(std::string path) {
        FPlanFile = std::move(path);
        FFileText.clear();
        if (FPlanFile.empty()) return {};
        std::error_code ec;
        const auto size = std::filesystem::file_size(FPlanFile, ec);
        if (ec) return {};  // none yet: the first measurement writes it
        // A few kilobytes per length; anything far larger is not such a file.
        std::string text;
        if (size > kLargestFile || !ReadWholeFile(FPlanFile, text))
            return "the FFT plan file " + FPlanFile + " was not read; lengths are measured again";
        if (!ImportFftPlans(text))
            return "the FFT plan file " + FPlanFile + " is damaged or from another build; lengths are measured again";
        FFileText = std::move(text);
        return {};
    }

private:
    static constexpr size_t kKept = 8;
    static constexpr std::uintmax_t kLargestFile = 1 << 20;
    // A measurement has added to the plans: the file gets them (a plan already there adds nothing). A
    // file that cannot be written costs the next run its measurements, nothing else, so it is said once.
    void Measured() {
        if (FPlanFile.empty()) return;
        std::string text = ExportFftPlans();
        if (text == FFileText) return;
        try {
            WriteFileAtomically(FPlanFile, text, "FFT plan file");
            FFileText = std::move(text);
        } catch (const std::exception& e) {
            if (!FWriteFailed) WriteToStderr(e.what());
            FWriteFailed = true;
        }
    }

    static void Free(TPlan& p) {
        if (p.Forward) fftw_destroy_plan(p.Forward);
        if (p.Inverse) fftw_destroy_plan(p.Inverse);
        fftw_free(p.Real);
        fftw_free(p.Half);
        p = TPlan{};
    }
    std::deque<TPlan> FPlans;
    std::string FPlanFile;
    std::string FFileText;  // what the file holds, as far as this run knows
    bool FWriteFailed = false;
};

TFftwPlans& Plans() {
    static TFftwPlans plans;
    return plans;
}

// The bins 0..n/2 of x in the plan's array.
const fftw_complex* FftwBins(std::span<const double> x) {
    const int n = static_cast<int>(x.size());
    TFftwPlans::TPlan& p = Plans().For(n);
    // The plan only reads its input, so an aligned record is read where it lies.
    double* in = const_cast<double*>(x.data());
    if (!Aligned(in)) {
        std::memcpy(p.Real, in, x.size() * sizeof(double));
        in = p.Real;
    }
    fftw_execute_dft_r2c(p.Forward, in, p.Half);
    return p.Half;
}

void FftwForwardHalf(std::span<const double> x, std::span<double> re, std::span<double> im) {
    const fftw_complex* f = FftwBins(x);
    const int half = static_cast<int>(x.size()) / 2;
    for (int k = 0; k <= half; ++k) {
        re[k] = f[k][0];
        im[k] = f[k][1];
    }
}

// The mirror pass writes twice the bytes the transform does and is bound by its stores, so where the
// processor has them it stores whole 32-byte vectors: bins k..k+3 of the lower half and, reversed and
// conjugated, n-k-3..n-k of the upper one. Answers the first bin it did not write.
[[gnu::target("avx2")]] int MirrorAvx2(const fftw_complex* f, double* __restrict r, double* __restrict i, int n,
                                       int last) {
    const __m256d negate = _mm256_set1_pd(-0.0);
    int k = 1;
    for (; k + 3 <= last; k += 4) {
        const __m256d c01 = _mm256_loadu_pd(f[k]), c23 = _mm256_loadu_pd(f[k + 2]);   // a0 b0 a1 b1, a2 b2 a3 b3
        const __m256d a = _mm256_permute4x64_pd(_mm256_unpacklo_pd(c01, c23), 0xD8);  // a0 a1 a2 a3
        const __m256d b = _mm256_permute4x64_pd(_mm256_unpackhi_pd(c01, c23), 0xD8);  // b0 b1 b2 b3
        _mm256_storeu_pd(r + k, a);
        _mm256_storeu_pd(i + k, b);
        _mm256_storeu_pd(r + n - k - 3, _mm256_permute4x64_pd(a, 0x1B));
        _mm256_storeu_pd(i + n - k - 3, _mm256_xor_pd(_mm256_permute4x64_pd(b, 0x1B), negate));
    }
    return k;
}

// All n bins: the upper half is the conjugate mirror of the lower one, written in the same pass.
void FftwForward(std::span<const double> x, std::span<double> re, std::span<double> im) {
    const fftw_complex* f = FftwBins(x);
    const int n = static_cast<int>(x.size());
    double* r = re.data();
    double* i = im.data();
    r[0] = f[0][0];
    i[0] = f[0][1];
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const int last = (n - 1) / 2;
    for (int k = avx2 ? MirrorAvx2(f, r, i, n, last) : 1; k <= last; ++k) {
        const double a = f[k][0], b = f[k][1];
        r[k] = a;
        i[k] = b;
        r[n - k] = a;
        i[n - k] = -b;
    }
    if (n % 2 == 0) {
        r[n / 2] = f[n / 2][0];
        i[n / 2] = f[n / 2][1];
    }
}

void FftwInverse(std::span<const double> re, std::span<const double> im, std::span<double> x) {
    const int n = static_cast<int>(x.size());
    TFftwPlans::TPlan& p = Plans().For(n);
    // Measuring a plan writes over its arrays, so the plan is there before the bins are put in; the
    // complex-to-real transform overwrites its input, so the bins go through the plan's array.
    const fftw_plan inverse = Plans().InverseOf(p);
    for (int k = 0; k <= n / 2; ++k) {
        p.Half[k][0] = re[k];
        p.Half[k][1] = im[k];
    }
    double* out = Aligned(x.data()) ? x.data() : p.Real;
    fftw_execute_dft_c2r(inverse, p.Half, out);
    const double scale = 1.0 / n;
    for (int j = 0; j < n; ++j) x[j] = out[j] * scale;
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

// The file's first line, and the digest it carries of the library's text below it.
constexpr std::string_view kPlanFileHeader = "zarnsample FFT plans ";

uint64_t Digest(std::string_view text) {
    uint64_t h = 0xCBF29CE484222325u;  // 64-bit FNV-1a
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    return h;
}

std::string Hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Reads the exact characters of the library's writer off the front of a line.
struct TPlanLineReader {
    std::string_view Rest;
    bool Take(std::string_view s) {
        if (!Rest.starts_with(s)) return false;
        Rest.remove_prefix(s.size());
        return true;
    }
    // Between min and max characters of the set.
    bool Run(size_t min, size_t max, bool (*in)(char)) {
        size_t n = 0;
        while (n < Rest.size() && n < max && in(Rest[n])) ++n;
        if (n < min || (n < Rest.size() && in(Rest[n]))) return false;
        Rest.remove_prefix(n);
        return true;
    }
};

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool PlanIsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return PlanIsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsVersionChar(char c) { return IsNameChar(c) || c == '.' || c == '-'; }

// The library's reader stops the program (assertions of its own) on some texts it refuses, such as a flag
// word wider than the 20 bits it keeps, so the text must have exactly the form its writer gives: a first
// line with the version and the signature of its set of algorithms, one line per plan (the algorithm's
// name and number, two flag words, the time-limit word 0 and the four words of the problem's digest) and
// the closing parenthesis.
bool PlanTextOfTheWritersForm(std::string_view body) {
    if (!body.ends_with(")\n")) return false;
    size_t at = 0;
    bool first = true;
    while (at < body.size()) {
        const size_t eol = body.find('\n', at);
        TPlanLineReader line{body.substr(at, eol - at)};
        at = eol + 1;
        bool ok;
        if (first) {
            ok = line.Take("(fftw-") && line.Run(1, 32, IsVersionChar) && line.Take(" fftw_wisdom");
            for (int w = 0; w < 4 && ok; ++w) ok = line.Take(" #x") && line.Run(8, 8, IsHex);
            first = false;
        } else if (at == body.size()) {
            ok = line.Take(")");
        } else {
            ok = line.Take("  (") && line.Run(1, 64, IsNameChar) && line.Take(" ") && line.Run(1, 4, PlanIsDigit);
            for (int w = 0; w < 2 && ok; ++w) ok = line.Take(" #x") && line.Run(1, 5, IsHex);
            ok = ok && line.Take(" #x0");
            for (int w = 0; w < 4 && ok; ++w) ok = line.Take(" #x") && line.Run(8, 8, IsHex);
            ok = ok && line.Take(")");
        }
        if (!ok || !line.Rest.empty()) return false;
    }
    return !first;
}

}  // namespace

std::string KeepFftPlansIn(std::string path) { return Plans().KeepIn(std::move(path)); }

std::string ExportFftPlans() {
    std::string text;
    fftw_export_wisdom([](char c, void* out) { static_cast<std::string*>(out)->push_back(c); }, &text);
    return std::string(kPlanFileHeader) + Hex(Digest(text)) + "\n" + text;
}

bool ImportFftPlans(std::string_view text) {
    // The first line's digest must be that of the rest, and the rest in the form the library's writer
    // gives it: its reader is handed nothing else.
    const size_t eol = text.find('\n');
    if (eol != kPlanFileHeader.size() + 16 || !text.starts_with(kPlanFileHeader)) return false;
    const std::string_view body = text.substr(eol + 1);
    if (text.substr(kPlanFileHeader.size(), 16) != Hex(Digest(body)) || !PlanTextOfTheWritersForm(body)) return false;
    struct TReader {
        std::string_view Text;
        size_t At = 0;
    } reader{body};
    // A text cut short ends in EOF, and the library then keeps what it had.
    return fftw_import_wisdom(
               [](void* r) -> int {
                   auto* in = static_cast<TReader*>(r);
                   return in->At < in->Text.size() ? static_cast<unsigned char>(in->Text[in->At++]) : EOF;
               },
               &reader) != 0;
}

void RealFftWith(TFftLibrary lib, std::span<const double> x, std::span<double> re, std::span<double> im) {
    CheckSizes(x.size(), re.size(), im.size(), "RealFft");
    if (x.empty()) return;
    if (lib == TFftLibrary::Fftw)
        FftwForward(x, re, im);
    else
        AlglibForward(x, re, im);
}

void RealFftHalf(std::span<const double> x, std::span<double> re, std::span<double> im) {
    if (x.empty()) return;
    CheckSizes(x.size() / 2 + 1, re.size(), im.size(), "RealFftHalf");
    FftwForwardHalf(x, re, im);
}

void InverseRealFftWith(TFftLibrary lib, std::span<const double> re, std::span<const double> im, std::span<double> x) {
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
