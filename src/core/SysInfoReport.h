#pragma once
// The texts of the system information: version texts, the MAC address, and the report file with the
// identity and the adjustment and calibration coefficients of the three calibration flash modules.
#include <array>
#include <string>

#include "core/InstrumentIdentity.h"

namespace zs {

// Form 1: the version numbers joined by "." (up to the first negative one). Form 2 adds
// "  (year, Mon day)" when the first date number is present.
std::string VersionText(const TSHW_Ver& v, int form);
// The program's own version record, parsed from its version name.
TSHW_Ver ProgramVersionRecord();
// "0a-55-01-7e-08-ff".
std::string MacAddressText(const TMACAdr& mac);
// A year before 2007 is shown as 2007.
int ShownYear(int year);
// "23.45°C".
std::string TemperatureText(double degrees);

// The coefficients of the three calibration flash modules as the adjustment settings hold them.
struct TAdjustmentCoefficients {
    struct TChannel {
        std::array<int, 3> OffsetZero{};
        std::array<double, 3> OffsetGain{};
        std::array<int, 3> AdcGain{};
        std::array<int, 3> AdcRef{};
        int TrigZero = 0;
        double TrigGain = 0;
        int Future = 0;
        std::array<std::array<int, 8>, 3> BranchGain{};  // Full, Middle, Narrow
        std::array<std::array<int, 8>, 3> BranchOffset{};
    };
    // Vertical
    std::array<int, 2> StrobeParams{};
    std::array<TChannel, 4> Channels{};
    // Horizontal
    std::array<int, 2> InterpBound{};
    bool InterpInvert = false;
    bool InterpAutoAdjust = false;
    std::array<int, 2> InterpParamsZO{};
    int TuneVcxo = 0;
    double FreqCountTuning = 0;
    int PhasingDac = 0;
    int HorFuture = 0;
    std::array<double, 4> ZeroTimeChannels{};
    std::array<double, 3> ZeroTimeTriggers{};
    double PhasePoint = 0;
    std::array<double, 2> DeltaTimeBw{};
    // Calibrators
    double ChCalVoltage = 0;
    std::array<int, 4> ChCalZero{};
    std::array<int, 4> ChCalVolt{};
    int CalibratorZero = 0;
    int Calibrator1V = 0;
    bool InstallCdr = false;
};

// What the general part of the report shows.
struct TGeneralInfo {
    std::string Model, Options, SerialNumber, FpgaVersion, FwVersion, SwVersion, Interface;
    int Year = 0;
    bool FourChannels = false;
    TMACAdr Mac{};
    double Temperature = 0;
};

// Lines end CR LF.
std::string GeneralDataText(const TGeneralInfo& info);
// The three sections (Vertical Tract, Horizontal Tract, Calibrators); null coefficients give the
// section titles with a line saying they could not be read.
std::string CoefficientSectionsText(const TAdjustmentCoefficients* c, int channelCount);
// The whole report: general data, then the adjustment (factory) and calibration (instrument) sections.
std::string SysInfoReportText(const TGeneralInfo& info, const TAdjustmentCoefficients* factory,
                              const TAdjustmentCoefficients* instrument, int channelCount);

}  // namespace zs
