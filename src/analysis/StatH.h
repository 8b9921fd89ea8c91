#pragma once
// The statistics of one measured parameter slot: running statistics in the mode the measurement
// settings choose, with the mean of the previous run and the slot the statistics belong to.
#include <cstdint>

#include "common/Stat.h"

namespace zs {

class TStatH : public TModedStat {
public:
    TStatH();

    // Restarts; the mean of the run that ends is kept when it held a value.
    void NewStat() override;
    void AddOneItem(double Item) override;

    double OldMean() const { return FOldMean; }
    bool HistParamDefined() const { return FHistParamDefined; }
    uint8_t GetLastAdded() const { return FLastAdded; }
    uint8_t GetLastDelited() const { return FLastDelited; }
    float MaxHist() const { return FMaxHist; }
    uint8_t NumberOfMeasures() const { return FNumberOfMeasures; }
    void SetNumberOfMeasures(int slot) { FNumberOfMeasures = static_cast<uint8_t>(slot); }

private:
    double FOldMean;
    bool FHistParamDefined = false;
    uint8_t FLastAdded = 255;
    uint8_t FLastDelited = 255;
    float FMaxHist = 1e-5f;
    uint8_t FNumberOfMeasures = 0;
};

}  // namespace zs
