/*
 * Builds the system information as strings in memory; writing them anywhere is left to the caller.
 * SysInfoReportText puts the general data first and then runs CoefficientSectionsText twice, once
 * for the factory set and once for the instrument set, so both halves of the report share one
 * layout. The small formatters at the top turn numbers and arrays into text, and Line gives each
 * text line its CR LF. The functions keep no state, and the order of the calls that append to the
 * output string is the order of the report.
 */
#include "core/SysInfoReport.h"

#include <algorithm>
#include <cstdio>

#include "core/StartupState.h"

namespace zs {

namespace {

constexpr const char* kEol = "\r\n";

// The format must take exactly one double. A result longer than 63 characters is cut, not overrun:
// "%.2f" of 1e300 would need over 300 digits.
std::string Fmt(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Eight significant digits, not eight decimals: 0.123456789 becomes 0.12345679 and 2.5 stays 2.5.
std::string Real(double v) { return Fmt("%.8g", v); }

template <class T, size_t N>
std::string Ints(const std::array<T, N>& a) {
    std::string r;
    // The separator goes before each element except the first, so {1, 2, 3} gives "1, 2, 3" with
    // nothing trailing.
    for (size_t i = 0; i < N; ++i) r += (i ? ", " : "") + std::to_string(a[i]);
    return r;
}

template <size_t N>
std::string Reals(const std::array<double, N>& a) {
    std::string r;
    for (size_t i = 0; i < N; ++i) r += (i ? ", " : "") + Real(a[i]);
    return r;
}

void Line(std::string& out, const std::string& text) { out += text + kEol; }

// Every section opens with CR, CR LF before its title.
void SectionTitle(std::string& out, const char* title, const char* rule) {
    out += "\r";
    out += kEol;
    Line(out, title);
    Line(out, rule);
}

// The order must match the first index of BranchGain and BranchOffset, because one loop variable
// picks both the name and the row.
const char* const kBands[3] = {"Full", "Middle", "Narrow"};

}  // namespace

std::string VersionText(const TSHW_Ver& v, int form) {
    std::string r;
    // A negative number ends the version even if later ones are not negative: 4, 5, 131, -1 gives
    // "4.5.131". A zero is a real part and is printed.
    for (size_t i = 0; i < v.VerNo.size() && v.VerNo[i] >= 0; ++i) r += (i ? "." : "") + std::to_string(v.VerNo[i]);
    // A form other than 2 acts as form 1, and form 2 falls back to it when there is no year.
    if (form != 2 || v.YMD[0] < 0) return r;
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    r += "  (" + std::to_string(v.YMD[0]);
    if (v.YMD[1] >= 0) {
        r += ", ";
        // A month outside 1 to 12 is printed as its number, which also keeps the table index in
        // range. The date 2020, 6, 25 gives "  (2020, Jun 25)". A negative month drops the day as
        // well, since the day is looked at inside this branch.
        r += v.YMD[1] >= 1 && v.YMD[1] <= 12 ? std::string(kMonths[v.YMD[1] - 1]) : std::to_string(v.YMD[1]);
        if (v.YMD[2] >= 0) r += " " + std::to_string(v.YMD[2]);
    }
    return r + ")";
}

TSHW_Ver ProgramVersionRecord() {
    TSHW_Ver v;
    // The name has to be in the record before the parse, because the record is all that
    // ParseVersionRecord is given.
    v.Name = kProgramVersionName;
    ParseVersionRecord(v);
    return v;
}

std::string MacAddressText(const TMACAdr& mac) {
    std::string r;
    // Two hex digits and the closing NUL take three of the four bytes.
    char buf[4];
    for (size_t i = 0; i < mac.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", mac[i]);
        r += (i ? "-" : "") + std::string(buf);
    }
    return r;
}

// GeneralDataText prints info.Year as it stands, without this lower limit, so a caller who wants
// the limit in the report applies it when filling in Year.
int ShownYear(int year) { return std::max(year, 2007); }

std::string TemperatureText(double degrees) { return Fmt("%.2f", degrees) + "°C"; }

std::string GeneralDataText(const TGeneralInfo& info) {
    std::string out;
    Line(out, "");
    Line(out, "                GENERAL DATA");
    Line(out, "         -------------------------");
    Line(out, "");
    Line(out, "Model: " + info.Model);
    Line(out, "Options: " + info.Options);
    Line(out, "Year: " + std::to_string(info.Year));
    Line(out, "Serial Number:   " + info.SerialNumber);
    Line(out, "FPGA FW Version: " + info.FpgaVersion);
    Line(out, "FW Version: " + info.FwVersion);
    Line(out, "SW Version: " + info.SwVersion);
    // A model without four channels gets no MAC line at all, not an empty one, so the lines below
    // move up by one.
    if (info.FourChannels) Line(out, "MAC Address: " + MacAddressText(info.Mac));
    Line(out, "Temperature: " + TemperatureText(info.Temperature));
    Line(out, "Current Interface:   " + info.Interface);
    return out;
}

std::string CoefficientSectionsText(const TAdjustmentCoefficients* c, int channelCount) {
    std::string out;
    const char* const kUnread = "   (not read: the calibration flash modules are not available)";
    SectionTitle(out, "    Vertical Tract", "--------------------");
    // Each of the three sections tests the pointer for itself, so that with null coefficients all
    // the titles still appear, each followed by the same notice.
    if (!c) {
        Line(out, kUnread);
    } else {
        Line(out, "Strobe Params: " + std::to_string(c->StrobeParams[0]) + ",  " + std::to_string(c->StrobeParams[1]));
        // Channels has four entries, so the count is limited to 0 to 4: a count of 6 prints four
        // channels and -1 prints none. The limit protects the indexing below.
        for (int ch = 0; ch < std::clamp(channelCount, 0, 4); ++ch) {
            const auto& k = c->Channels[static_cast<size_t>(ch)];
            out += kEol;
            Line(out, "   Channel " + std::to_string(ch + 1) + "  ");
            Line(out, "Offset Zero: " + Ints(k.OffsetZero));
            Line(out, "Offset Gain: " + Reals(k.OffsetGain));
            Line(out, "ADC Gain   : " + Ints(k.AdcGain));
            Line(out, "ADC Ref    : " + Ints(k.AdcRef));
            Line(out, "Trig Zero  : " + std::to_string(k.TrigZero));
            Line(out, "Trig Gain  : " + Real(k.TrigGain));
            // Channels 1 to 3 have this line; the block of channel 4 is one line shorter although
            // its Future field exists.
            if (ch < 3) Line(out, "Future     : " + std::to_string(k.Future));
            for (int b = 0; b < 3; ++b)
                Line(out,
                     std::string("Br. Gain (") + kBands[b] + " BW): " + Ints(k.BranchGain[static_cast<size_t>(b)]));
            for (int b = 0; b < 3; ++b)
                Line(out,
                     std::string("Br. Offs (") + kBands[b] + " BW): " + Ints(k.BranchOffset[static_cast<size_t>(b)]));
        }
    }
    SectionTitle(out, "    Horizontal Tract", "----------------------");
    if (!c) {
        Line(out, kUnread);
    } else {
        Line(out, "Interp Bound    : " + std::to_string(c->InterpBound[0]) + ", " + std::to_string(c->InterpBound[1]));
        // The switches are written as 1 or 0, like the plain integers around them.
        Line(out, "Interp Invert   : " + std::to_string(c->InterpInvert ? 1 : 0));
        Line(out, "Interp AutoAdj  : " + std::to_string(c->InterpAutoAdjust ? 1 : 0));
        Line(out,
             "Interp Params ZO: " + std::to_string(c->InterpParamsZO[0]) + ", " + std::to_string(c->InterpParamsZO[1]));
        // The width in the format pads short values on the left: 1.5 comes out as " 1.5000", seven
        // characters. A longer value widens the line and is not cut.
        Line(out, "Tune VCXO, FrC  : " + std::to_string(c->TuneVcxo) + ", " + Fmt("%7.4f", c->FreqCountTuning));
        Line(out, "Phasing DAC     : " + std::to_string(c->PhasingDac));
        Line(out, "Future          : " + std::to_string(c->HorFuture));
        Line(out, "Zero Time Chs   : " + Reals(c->ZeroTimeChannels));
        Line(out, "Zero Time Trigs : " + Reals(c->ZeroTimeTriggers));
        Line(out, "Phase Point     : " + Fmt("%8.4f", c->PhasePoint));
        Line(out, "dTime BW        : " + Fmt("%8.4f", c->DeltaTimeBw[0]) + ", " + Fmt("%8.4f", c->DeltaTimeBw[1]));
    }
    SectionTitle(out, "    Calibrators", "----------------");
    if (!c) {
        Line(out, kUnread);
    } else {
        Line(out, "Ch Cal Voltage  : " + Fmt("%5.3f", c->ChCalVoltage));
        Line(out, "Ch Cal Zero     : " + Ints(c->ChCalZero));
        Line(out, "Ch Cal Volt     : " + Ints(c->ChCalVolt));
        Line(out, "Calibrator Zero : " + std::to_string(c->CalibratorZero));
        Line(out, "Calibrator 1V   : " + std::to_string(c->Calibrator1V));
        Line(out, "");
        Line(out, "Install CDR     : " + std::to_string(c->InstallCdr ? 1 : 0));
    }
    return out;
}

std::string SysInfoReportText(const TGeneralInfo& info, const TAdjustmentCoefficients* factory,
                              const TAdjustmentCoefficients* instrument, int channelCount) {
    // The two coefficient pointers are independent. If factory is null and instrument is not, the
    // first half shows the notices and the second half shows the numbers. channelCount applies to
    // both halves.
    std::string out = GeneralDataText(info);
    Line(out, "");
    Line(out, "");
    Line(out, "                ADJUSTMENT COEFFICIENTS");
    Line(out, "         -------------------------------");
    out += CoefficientSectionsText(factory, channelCount);
    Line(out, "");
    Line(out, "");
    Line(out, "                CALIBRATION COEFFICIENTS");
    Line(out, "         --------------------------------");
    out += CoefficientSectionsText(instrument, channelCount);
    return out;
}

}  // namespace zs
