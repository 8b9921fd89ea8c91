// Windows, the spectrum of a signal with its frequency axis and the inverse back to the time axis, the
// two FFT libraries agreeing on the record lengths the benchmark times, and the file that keeps the
// measured plans between runs.
#include <gtest/gtest.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/math/Fft.h"
#include "analysis/math/Spectrum.h"
#include "signal/SignalObj.h"
#include "support/TempDir.h"

namespace zs {
namespace {

TEST(Windows, RectangularLeavesThePointsAndHannIsCentredOnTheRecord) {
    std::vector<double> x = {1, -2, 3.5};
    ApplyWindow(x, wfRectang);
    EXPECT_EQ(x, (std::vector<double>{1, -2, 3.5}));
    // Point 0 of 1000: d = -499.5, so the weight is not 0.
    EXPECT_NEAR(WindowWeight(wfHanning, 0, 1000), 0.5 + 0.5 * std::cos(-0.999 * M_PI), 1e-15);
    EXPECT_GT(WindowWeight(wfHanning, 0, 1000), 2e-6);
    // Symmetric about the middle; any code above 4 is the Kaiser-Bessel approximation.
    EXPECT_DOUBLE_EQ(WindowWeight(wfFlattop, 10, 99), WindowWeight(wfFlattop, 88, 99));
    EXPECT_DOUBLE_EQ(WindowWeight(9, 3, 64), WindowWeight(wfKaiserBess, 3, 64));
    // Records of 65,536 points and more are windowed like any other.
    EXPECT_NEAR(WindowWeight(wfHanning, 124999, 250000), 1, 1e-9);
}

TEST(Windows, CoefficientTablesAndTheirRange) {
    EXPECT_EQ(WindowInterpCoef(wfHamming, 0), 1.873259);
    EXPECT_EQ(WindowCosineCoef(wfBlackHarr, 3), -0.01168);
    EXPECT_EQ(WindowCosineCoef(wfFlattop, 4), 2);
    EXPECT_THROW(WindowInterpCoef(wfHanning, 3), std::out_of_range);
    EXPECT_THROW(WindowCosineCoef(wfHanning, 5), std::out_of_range);
    EXPECT_THROW(WindowCosineCoef(-1, 0), std::out_of_range);
}

TEST(SignalSpectrum, FrequencyAxisAndTheInverseRestoresTheTimeAxis) {
    auto A = std::make_unique<TSignalObj>(Ch1);
    auto R = std::make_unique<TSignalObj>(snF1);
    auto T = std::make_unique<TSignalObj>(snF2);
    const int n = 1000;
    A->SetKolPointsAbs(n);
    for (int j = 0; j < n; ++j) A->SetReAbs(j, std::cos(2 * M_PI * 50 * j / n));
    A->SetArgNaTchkMain(1e-9);
    A->SetDimens_X_Main("s");
    A->SetDimens_X_Auxiliary("s");
    A->Set_Non_TDR_OsnEdinicaY("V");
    A->SetTimeFreq_ToDiv(1e-7);
    A->SetTime_LeftScreen_Main(-2e-7);
    A->SetFactFirstPointTime(-3e-7);
    CalcSignalSpectrum(*R, *A, wfRectang);
    EXPECT_TRUE(R->IsComplexSpectrum());
    EXPECT_EQ(R->KolPointsAbs(), n);
    EXPECT_DOUBLE_EQ(R->ArgNaTchkMain(), 1e6);   // 1 MHz per point
    EXPECT_DOUBLE_EQ(R->TimeFreq_ToDiv(), 5e7);  // 50 MHz per division
    EXPECT_EQ(R->Time_LeftScreen_Main(), 0);
    EXPECT_EQ(R->FactFirstPointTime(), 0);
    EXPECT_EQ(R->Dimens_X_Main(), "Hz");
    EXPECT_EQ(R->Dimens_X_Auxiliary(), "Hz");
    EXPECT_EQ(R->Get_Non_TDR_OsnEdinicaY(), "V");
    EXPECT_NEAR(R->ReVAW()[50], n / 2.0, 1e-9);
    EXPECT_NEAR(R->ImVAW()[50], 0, 1e-9);

    ASSERT_TRUE(InverseFFTSignal(*R, *T));
    EXPECT_FALSE(T->Spectrum());
    EXPECT_DOUBLE_EQ(T->ArgNaTchkMain(), 1e-9);
    EXPECT_EQ(T->TimeFreq_ToDiv(), 1e-7);
    EXPECT_EQ(T->Time_LeftScreen_Main(), -2e-7);
    EXPECT_EQ(T->FactFirstPointTime(), -3e-7);
    EXPECT_EQ(T->Dimens_X_Auxiliary(), "s");
    for (int j : {0, 7, 999})
        EXPECT_NEAR(T->ReVAW()[static_cast<size_t>(j)], A->ReVAW()[static_cast<size_t>(j)], 1e-12);

    // Another horizontal unit keeps its names; the inverse of a time signal is refused.
    A->SetDimens_X_Main("UI");
    A->SetDimens_X_Auxiliary("UI");
    CalcSignalSpectrum(*R, *A, wfHanning);
    EXPECT_EQ(R->Dimens_X_Main(), "UI");
    EXPECT_EQ(R->WindowFnc(), wfHanning);
    EXPECT_FALSE(InverseFFTSignal(*A, *T));
}

// The libraries compute the same transform: every bin within 1e-9 of the peak, forward and inverse.
TEST(FftLibraries, AgreeWithinABillionthOfThePeak) {
    // Odd and short lengths as well: the mirror pass works in vectors of bins and ends bin by bin.
    for (int n : {2, 3, 5, 7, 9, 12, 4000, 4001, 4096, 65536, 250000}) {
        std::vector<double> x(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j)
            x[static_cast<size_t>(j)] = std::sin(2 * M_PI * 37.3 * j / n) + 0.3 * std::cos(0.01 * j * j / n) + 0.1;
        std::vector<double> r1(x.size()), i1(x.size()), r2(x.size()), i2(x.size());
        RealFftWith(TFftLibrary::Alglib, x, r1, i1);
        RealFftWith(TFftLibrary::Fftw, x, r2, i2);
        double peak = 0, worst = 0;
        for (size_t k = 0; k < x.size(); ++k) peak = std::max(peak, std::hypot(r1[k], i1[k]));
        for (size_t k = 0; k < x.size(); ++k) worst = std::max(worst, std::hypot(r1[k] - r2[k], i1[k] - i2[k]));
        EXPECT_LT(worst, 1e-9 * peak) << n << " points";
        std::vector<double> b1(x.size()), b2(x.size());
        InverseRealFftWith(TFftLibrary::Alglib, r1, i1, b1);
        InverseRealFftWith(TFftLibrary::Fftw, r1, i1, b2);
        for (size_t j = 0; j < x.size(); j += 997) ASSERT_NEAR(b1[j], b2[j], 1e-9) << n << " points at " << j;
        EXPECT_NEAR(b2[123 % x.size()], x[123 % x.size()], 1e-12);
    }
}

// A cosine of k cycles has n / 2 in bins k and n - k and nothing elsewhere. The transform gives the same
// bins however its arrays are aligned, when the output shares the input's memory, and (for the lower
// half) when only the half spectrum is asked for; the inverse gives the cosine back into any array.
TEST(FftLibraries, TheBinsDoNotDependOnHowTheArraysLie) {
    for (const int n : {16, 4000, 4096}) {
        const int k = 5;
        std::vector<double> x(static_cast<size_t>(n) + 1);
        for (int j = 0; j < n; ++j) x[static_cast<size_t>(j)] = std::cos(2 * M_PI * k * j / n);
        const std::span<const double> aligned(x.data(), static_cast<size_t>(n));
        std::vector<double> re(static_cast<size_t>(n) + 1), im(static_cast<size_t>(n) + 1);
        RealFft(aligned, std::span<double>(re).first(static_cast<size_t>(n)),
                std::span<double>(im).first(static_cast<size_t>(n)));
        for (int b = 0; b < n; ++b) {
            const double want = b == k || b == n - k ? n / 2.0 : 0;
            ASSERT_NEAR(re[static_cast<size_t>(b)], want, 1e-9 * n) << n << " points, bin " << b;
            ASSERT_NEAR(im[static_cast<size_t>(b)], 0, 1e-9 * n) << n << " points, bin " << b;
        }
        // Shifted by one value: no longer aligned for the vector units.
        std::vector<double> shifted(x.size());
        std::copy(x.begin(), x.end() - 1, shifted.begin() + 1);
        std::vector<double> re2(re.size()), im2(im.size());
        RealFft(std::span<const double>(shifted).subspan(1, static_cast<size_t>(n)),
                std::span<double>(re2).subspan(1, static_cast<size_t>(n)),
                std::span<double>(im2).subspan(1, static_cast<size_t>(n)));
        for (int b = 0; b < n; ++b) {
            ASSERT_EQ(re2[static_cast<size_t>(b) + 1], re[static_cast<size_t>(b)]) << n << " points, bin " << b;
            ASSERT_EQ(im2[static_cast<size_t>(b) + 1], im[static_cast<size_t>(b)]) << n << " points, bin " << b;
        }
        // The real part written over the input.
        std::vector<double> inPlace(x.begin(), x.end() - 1), im3(static_cast<size_t>(n));
        RealFft(inPlace, inPlace, im3);
        for (int b = 0; b < n; ++b)
            ASSERT_EQ(inPlace[static_cast<size_t>(b)], re[static_cast<size_t>(b)]) << n << " points, bin " << b;
        // The lower half alone.
        std::vector<double> hr(static_cast<size_t>(n / 2 + 1)), hi(static_cast<size_t>(n / 2 + 1));
        RealFftHalf(aligned, hr, hi);
        for (int b = 0; b <= n / 2; ++b) {
            ASSERT_EQ(hr[static_cast<size_t>(b)], re[static_cast<size_t>(b)]) << n << " points, bin " << b;
            ASSERT_EQ(hi[static_cast<size_t>(b)], im[static_cast<size_t>(b)]) << n << " points, bin " << b;
        }
        EXPECT_THROW(RealFftHalf(aligned, std::span<double>(hr).first(static_cast<size_t>(n / 2)), hi),
                     std::length_error);
        // Back into a shifted array.
        std::vector<double> back(static_cast<size_t>(n) + 1);
        InverseRealFft(hr, hi, std::span<double>(back).subspan(1, static_cast<size_t>(n)));
        for (int j = 0; j < n; ++j)
            ASSERT_NEAR(back[static_cast<size_t>(j) + 1], x[static_cast<size_t>(j)], 1e-12) << n << " points at " << j;
    }
}

TEST(FftLibraries, EmptyInputAndShortArraysAreHandled) {
    std::vector<double> none, re(3), im(3);
    RealFft(none, re, im);  // nothing to transform
    std::vector<double> x = {1, 2, 3, 4};
    EXPECT_THROW(RealFft(x, re, im), std::length_error);
    RealFft(std::span<const double>(x).first(1), re, im);
    EXPECT_EQ(re[0], 1);
    EXPECT_EQ(im[0], 0);
}

// Whether the library would plan a forward transform of n points from what it knows, without measuring.
bool PlanKnown(int n) {
    double* in = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    const fftw_plan p = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE | FFTW_PRESERVE_INPUT | FFTW_WISDOM_ONLY);
    if (p) fftw_destroy_plan(p);
    fftw_free(in);
    fftw_free(out);
    return p != nullptr;
}

// The bins of a cosine of 3 cycles, checked against its closed form (n / 2 in bins 3 and n - 3).
void ExpectCosineBins(int n) {
    std::vector<double> x(static_cast<size_t>(n)), re(x.size()), im(x.size());
    for (int j = 0; j < n; ++j) x[static_cast<size_t>(j)] = std::cos(2 * M_PI * 3 * j / n);
    RealFft(x, re, im);
    for (int b = 0; b < n; ++b) {
        ASSERT_NEAR(re[static_cast<size_t>(b)], b == 3 || b == n - 3 ? n / 2.0 : 0, 1e-9 * n) << n << ", bin " << b;
        ASSERT_NEAR(im[static_cast<size_t>(b)], 0, 1e-9 * n) << n << ", bin " << b;
    }
}

struct FftPlanFile : ::testing::Test {
    ~FftPlanFile() override { KeepFftPlansIn({}); }
    test::TempDir dir;
    const std::string file = dir / "Others/FFT Plans.txt";
};

// A length measured in one run is in the file, and a run that takes the file plans it without measuring.
TEST_F(FftPlanFile, ALengthMeasuredOnceIsPlannedFromTheFileInTheNextRun) {
    std::filesystem::create_directories(dir / "Others");
    EXPECT_EQ(KeepFftPlansIn(file), "");  // no file yet
    ExpectCosineBins(3011);
    const std::string kept = test::TempDir::ReadFile(file);
    ASSERT_FALSE(kept.empty());
    // The next run: nothing measured yet, then the file.
    fftw_forget_wisdom();
    ASSERT_FALSE(PlanKnown(3011));
    EXPECT_EQ(KeepFftPlansIn(file), "");
    EXPECT_TRUE(PlanKnown(3011));
}

// The file as a run writes it around the library's text: a first line with the text's 64-bit FNV-1a digest.
std::string PlanFileOf(const std::string& body) {
    uint64_t h = 0xCBF29CE484222325u;
    for (const char c : body) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(h));
    return std::string("zarnsample FFT plans ") + digest + "\n" + body;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A damaged or foreign file is said, taken for nothing and replaced by the next measurement; the bins stay
// right whatever it held. Among them a flag wider than the library keeps, which its own reader does not
// survive even under the right digest: it is handed only text of the form its writer gives.
TEST_F(FftPlanFile, AFileThatIsNotPlansIsSaidAndReplaced) {
    ExpectCosineBins(211);
    const std::string good = ExportFftPlans();
    ASSERT_EQ(good, PlanFileOf(good.substr(good.find('\n') + 1)));
    ASSERT_TRUE(ImportFftPlans(good));
    const std::string body = good.substr(good.find('\n') + 1);
    ASSERT_NE(body.find(" #x11bdd "), std::string::npos) << body;
    const std::string bad[] = {
        "not plans at all",
        "",
        good.substr(0, good.size() - 1),                          // cut short
        Replaced(good, " #x11bdd ", " #x11bde "),                 // one flag changed, the digest not
        PlanFileOf(Replaced(body, " #x11bdd ", " #x10bd1bdd ")),  // a flag wider than the library keeps
        body,                                                     // the library's text without the first line
        PlanFileOf(Replaced(body, "fftw-3.", "fftw-2.")),         // another build of the library
        PlanFileOf(body.substr(0, body.size() / 2)),              // the library's text cut short
        PlanFileOf(body) + std::string(2 << 20, ' '),             // far too large
        std::string(good).insert(good.size() / 2, 1, '\0'),       // a NUL inside
    };
    int n = 3020;
    for (const std::string& text : bad) {
        test::TempDir::WriteFile(file, text);
        fftw_forget_wisdom();
        const std::string why = KeepFftPlansIn(file);
        EXPECT_NE(why.find(file), std::string::npos) << why;
        EXPECT_NE(why.find("measured again"), std::string::npos) << why;
        EXPECT_FALSE(PlanKnown(211)) << "taken from " << text.substr(0, 60);
        ExpectCosineBins(++n);
        EXPECT_TRUE(ImportFftPlans(test::TempDir::ReadFile(file))) << "not replaced after " << text.substr(0, 60);
    }
}

// A file that cannot be written costs the next run its measurements only: the transforms go on.
TEST_F(FftPlanFile, AFileThatCannotBeWrittenLeavesTheTransformsRight) {
    test::TempDir::WriteFile(dir / "Others", "a file where the folder should be");
    EXPECT_EQ(KeepFftPlansIn(file), "");
    ExpectCosineBins(3041);
    ExpectCosineBins(3043);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace zs
