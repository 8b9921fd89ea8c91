#pragma once
// The optical-electrical converter of instruments with an optical input: its conversion gain by
// wavelength (three factory wavelengths and up to eight user calibration points) and what its side
// menu shows of the points. The converter's settings live in the instrument's calibration memory and
// are read by mnemonic; while none is registered every value reads 0 and the gain is the default 400.
#include <array>
#include <string>
#include <vector>

namespace zs {

struct TSignalTier;

inline constexpr int kOECalPoints = 8;
inline constexpr double kDefaultOEConversionGain = 400;

// The settings the rule reads (p = 1..8, w = 0..2).
// The converter's stage after an acquisition: it has nothing to do with the waveforms.
void OEConverterAcquisitionHook(TSignalTier& st);

std::string OEWavelengthChoiceMnemonic();  // 0 "780 nm", 1 "1.31 um", 2 "1.55 um", 3 "User Defined"
std::string OEFactoryGainMnemonic(int w);
std::string OEUserPointSelectorMnemonic();
std::string OECalWavelengthMnemonic(int p);
std::string OECalGainMnemonic(int p);

// The points in use (wavelength not within 1e-12 of zero), in wavelength order: their numbers 1..8.
std::vector<int> OERangedCalPoints(const TSignalTier& st);
double GetOEConversionGain(const TSignalTier& st);
// A point in use: its wavelength with 4 digits, SI prefix and "m"; otherwise the text "Empty".
std::string OECalPointText(const TSignalTier& st, int p);
// The k-th point (0-based) in wavelength order ("BAD GetStringOfWavelengthOfRangedCalPoint" when
// k is not below the number of points in use).
std::string GetStringOfWavelengthOfRangedCalPoint(const TSignalTier& st, int k);

// The side menu: point editors and the erase command of calibration point p (1..8), and what the
// point buttons and the user-wavelength list show.
struct TOEPointBindings {
    std::string Wavelength;
    std::string Gain;
    std::string Erase;
};
TOEPointBindings OEPointBindings(int p);
// The absolute binding of a side-menu control named `name` under the converter's group, or the
// control's "no setting" name while the converter has no such setting: the menu then shows it, bound to
// nothing, instead of failing to bind.
std::string OEMenuMnemonic(const TSignalTier& st, const std::string& name);
// The calibration point (1..8) the point selector names; 1 while there is none.
int OESelectedCalPoint(const TSignalTier& st);
struct TOECalPointDigits {
    std::array<std::string, kOECalPoints> ButtonCaptions;
    std::array<std::string, kOECalPoints> UserWavelengthItems;
};
TOECalPointDigits UpdateCalPointDigits(const TSignalTier& st);

}  // namespace zs
