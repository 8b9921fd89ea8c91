#pragma once
// A lighter family of one-dimensional histograms with running statistics: TAbstrAxisHist keeps a
// dynamic array of bins and the statistics of the whole histogram and of a window; TVertHist is the
// distribution of a waveform's screen rows (bins 0..1024, statistics over 1..1023), used by autoscale.
#include <cstdint>
#include <string>
#include <vector>

#include "common/Stat.h"

namespace zs {

class TCustomSignalObj;

struct TInterval {
    double Val1 = 0, Val2 = 0;
    TInterval() = default;
    TInterval(double a, double b) : Val1(a < b ? a : b), Val2(a < b ? b : a) {}
    bool operator==(const TInterval&) const = default;
};

class TAbstrHist {
public:
    TAbstrHist() = default;
    virtual ~TAbstrHist() = default;
    TAbstrHist(const TAbstrHist&) = delete;
    TAbstrHist& operator=(const TAbstrHist&) = delete;

    virtual void Clear();
    // Accepts only a waveform signal object.
    virtual bool AddHotOfSignal(const TCustomSignalObj& Sn);
    virtual bool AddSignal(const TCustomSignalObj& Sn) = 0;
    virtual double QuantToAbs(double x) const = 0;
    virtual double AbsToQuant(double x) const = 0;

    bool WindowEnable() const { return FWindowEnable; }
    void SetWindowEnable(bool v) { FWindowEnable = v; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& n) { FName = n; }

protected:
    bool FWindowEnable = false;
    std::string FName;
    uint64_t FHints = 0;
    bool FStatOld = true;
    bool FWindStatOld = true;
};

class TAbstrAxisHist : public TAbstrHist {
public:
    void Clear() override;
    // Adds Krat hits to bin Q; Q outside the array is a range error.
    void AddPointOuant(int Q, uint32_t Krat);
    uint32_t GetHist(int Index) const;

    uint64_t GetHits();
    double GetMin_Quant();
    double GetMax_Quant();
    double GetMean_Quant();
    double GetMiddle_Quant();
    double GetMin_Abs();
    double GetMax_Abs();
    double GetMean_Abs();
    double GetMiddle_Abs();
    uint64_t GetWindHits();
    double GetWindMin_Quant();
    double GetWindMax_Quant();
    double GetWindMean_Quant();
    double GetWindMin_Abs();
    double GetWindMax_Abs();
    double GetWindMean_Abs();

    void SetWindowQuant(TInterval Value);
    TInterval WindowQuant() const { return FWindow; }
    void SetWindowAbs(TInterval Value);
    TInterval GetWindowAbs() const;

protected:
    TStat& Stat();
    TStat& WindStat();
    double Answer(TStat& s, double v, bool abs) const;

    std::vector<uint32_t> FMHist;
    double FLowScreenVal = 0;
    double FHighScreenVal = 0;
    TInterval FWindow;
    TStat FStat, FWindStat;
    int32_t FLowIndex = 0, FHighIndex = 0;
};

class TVertHist : public TAbstrAxisHist {
public:
    TVertHist();
    bool AddHotOfSignal(const TCustomSignalObj& Sn) override;
    bool AddSignal(const TCustomSignalObj& Sn) override;
    double QuantToAbs(double x) const override;
    double AbsToQuant(double x) const override;
};

}  // namespace zs
