#pragma once
// The histicon of a math function: a histogram, built over the acquisitions, of the values of one
// measured parameter; its x scale is fixed from the mean and spread of the first 32 values.
#include <array>
#include <cstdint>
#include <string>

namespace zs {

class TSignalObj;

class THisticonFunction {
public:
    THisticonFunction() { StartNewHisticon(); }
    void StartNewHisticon();
    // Adds value v (unit of the parameter, k the sigma factor 1, 2, 5 or 10) to the histogram in R.
    void AddPointToFunction(TSignalObj& R, const std::string& unit, int k, double v);
    bool XScaleDefined() const { return FXScaleDefined; }
    int64_t NOfPoints() const { return FNOfPoints; }

private:
    void AddDefined(TSignalObj& R, double v);

    static constexpr int kDepth = 32;
    static constexpr int kBins = 1024;
    std::array<double, kDepth> FDepth{};
    int64_t FNOfPoints = 0;
    bool FXScaleDefined = false;
    double FStep = 1, FMiddleValue = 0, FMinPorog = 0, FMaxPorog = 0;
    int FMidIndex = 499;
    double FMaxOfHisticonValue = 1;
};

}  // namespace zs
