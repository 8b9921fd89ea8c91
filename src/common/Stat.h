#pragma once
// Running statistics of a stream of values: mean, minimum, maximum, RMS and standard deviations.
// TStat weighs every item since the last reset alike; TModedStat can instead follow a sliding window or
// weigh recent items exponentially.
#include <cstdint>
#include <string>
#include <vector>

namespace zs {

class TStat {
public:
    TStat();
    virtual ~TStat() = default;

    // Forgets the items; the name, RMS and AC RMS stay until the next item.
    virtual void NewStat();
    // Adds Item with the weight Krat (Krat items of that value); weight 0 does nothing.
    virtual void AddItem(double Item, uint32_t Krat = 1);

    double Min() const { return FMin; }
    double Max() const { return FMax; }
    double Middle() const { return (FMin + FMax) / 2; }
    int64_t n() const { return Fn; }
    double M() const { return FM; }
    // Standard deviation with n - 1.
    double D() const { return FD; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& name) { FName = name; }
    // Standard deviation with n: the RMS of the deviations from the mean.
    double AC_RMS() const { return FAC_RMS; }
    double RMS() const { return FRMS; }

protected:
    double FRMS = 0;
    std::string FName;
    double FM = 0;
    double FD = 0;
    double FAC_RMS = 0;
    double FMin = 0;
    double FMax = 0;
    double FSumX2 = 0;
    int64_t Fn = 0;
};

enum TStatisticMode : uint8_t { smPermanent, smWindow, smWeight };

class TModedStat : public TStat {
public:
    TModedStat();

    // Window length or weighting coefficient, limited to 8..8192 for the two windowed modes.
    void SetMode(TStatisticMode Mode, uint16_t Coef);
    TStatisticMode Mode() const { return FStatMode; }
    uint16_t Coefficient() const { return FCoefficient; }

    void NewStat() override;
    void AddItem(double Item, uint32_t Krat = 1) override;
    // Adds one item of weight 1.
    virtual void AddOneItem(double Item);

    static constexpr uint16_t MinCoefficient = 8;
    static constexpr uint16_t MaxCoefficient = 8192;

protected:
    TStatisticMode FStatMode = smPermanent;
    uint16_t FCoefficient = 0;
    std::vector<double> FMValues;
    uint16_t FMPointer = 0;
    double FSumX = 0;
};

}  // namespace zs
