/*
 * Finds the converter's gain and the texts of its calibration points by reading the settings anew
 * on each call, with no state kept here. The points in use are ranked by wavelength, and the
 * user's selector is an index into that ranking, not a point number. Gain, list and button
 * captions agree because they all use the same ranking.
 */
#include "signal/OEConverter.h"

#include <algorithm>
#include <cmath>

#include "common/Assert.h"
#include "framework/SettingsAccess.h"
#include "framework/SettingsEnv.h"
#include "framework/ValueText.h"
#include "framework/controls/ApplSwitcher.h"
#include "signal/SignalTier.h"

namespace zs {

namespace {

const std::string kGroup = "Flash:OEConv:";

// A setting that cannot be read counts as 0, which the callers take as an unused point, the first
// choice or a gain to be replaced by the default.
double Read(const TSignalTier& st, const std::string& mnemonic) {
    double v = 0;
    if (!SettingNumber(&st.Env(), mnemonic, v)) return 0;
    return v;
}

bool InUse(double wavelength) { return std::fabs(wavelength) >= 1e-12; }

}  // namespace

void OEConverterAcquisitionHook(TSignalTier&) {}

std::string OEWavelengthChoiceMnemonic() { return std::string(kGroup) + "WaveLen"; }
// w counts from 0 but the setting names from 1, so w = 0 reads "FactGain1".
std::string OEFactoryGainMnemonic(int w) { return std::string(kGroup) + "FactGain" + std::to_string(w + 1); }
std::string OEUserPointSelectorMnemonic() { return std::string(kGroup) + "UserWaveLen"; }
std::string OECalWavelengthMnemonic(int p) { return std::string(kGroup) + "CalWavelen" + std::to_string(p); }
std::string OECalGainMnemonic(int p) { return std::string(kGroup) + "CalGain" + std::to_string(p); }

std::vector<int> OERangedCalPoints(const TSignalTier& st) {
    std::vector<std::pair<double, int>> used;
    for (int p = 1; p <= kOECalPoints; ++p) {
        const double w = Read(st, OECalWavelengthMnemonic(p));
        if (InUse(w)) used.emplace_back(w, p);
    }
    // The stable sort keeps points of equal wavelength in number order. With point 1 at 1.55 um,
    // point 3 at 0.85 um and the rest empty, the result is 3, 1.
    std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> r;
    for (const auto& u : used) r.push_back(u.second);
    return r;
}

double GetOEConversionGain(const TSignalTier& st) {
    const int choice = static_cast<int>(Read(st, OEWavelengthChoiceMnemonic()));
    double gain = 0;
    if (choice >= 0 && choice <= 2) {
        gain = Read(st, OEFactoryGainMnemonic(choice));
    } else {
        const std::vector<int> ranged = OERangedCalPoints(st);
        const int k = static_cast<int>(Read(st, OEUserPointSelectorMnemonic()));
        // A selector past the points in use leaves the gain at 0, so the default is returned
        // below.
        if (k >= 0 && static_cast<size_t>(k) < ranged.size())
            gain = Read(st, OECalGainMnemonic(ranged[static_cast<size_t>(k)]));
    }
    return gain < 1e-4 ? kDefaultOEConversionGain : gain;
}

std::string OECalPointText(const TSignalTier& st, int p) {
    const double w = Read(st, OECalWavelengthMnemonic(p));
    if (!InUse(w)) return SignalText(&st.Env(), "Empty");
    return FormatValueWithPrefix(ammBoth, 4, false, w, false, false, true, "") + "m";
}

std::string GetStringOfWavelengthOfRangedCalPoint(const TSignalTier& st, int k) {
    const std::vector<int> ranged = OERangedCalPoints(st);
    ZS_ASSERT(k >= 0 && static_cast<size_t>(k) < ranged.size(), "BAD GetStringOfWavelengthOfRangedCalPoint");
    return OECalPointText(st, ranged[static_cast<size_t>(k)]);
}

TOEPointBindings OEPointBindings(int p) {
    const std::string n = std::to_string(p);
    return {"CalWavelen" + n, "CalGain" + n, "ClearPoint" + n};
}

std::string OEMenuMnemonic(const TSignalTier& st, const std::string& name) {
    const std::string full = kGroup + name;
    if (!st.Env().HandlerResolver || !st.Env().HandlerResolver(full)) return TAppl_Switcher::kNoneHandler;
    return ":" + full;
}

int OESelectedCalPoint(const TSignalTier& st) {
    // The selector counts from 0: 7 means point 8, while 8 would give 9 and falls back to point 1.
    const int p = static_cast<int>(Read(st, std::string(kGroup) + "CalPoint")) + 1;
    return p >= 1 && p <= kOECalPoints ? p : 1;
}

TOECalPointDigits UpdateCalPointDigits(const TSignalTier& st) {
    TOECalPointDigits d;
    d.ButtonCaptions.fill("-");
    const std::vector<int> ranged = OERangedCalPoints(st);
    // The two arrays are indexed differently: captions by point number, wavelength items by rank.
    // For the ranking 3, 1 the button of point 3 shows "1", that of point 1 shows "2" and the
    // others keep "-".
    for (size_t k = 0; k < ranged.size(); ++k) {
        d.ButtonCaptions[static_cast<size_t>(ranged[k] - 1)] = std::to_string(k + 1);
        d.UserWavelengthItems[k] = OECalPointText(st, ranged[k]);
    }
    if (ranged.empty()) d.UserWavelengthItems[0] = "Undefined";
    return d;
}

}  // namespace zs
