/*
 * Holds the fixed tables of measurement parameters and answers lookups by group and number within
 * the group. Macro lists expand at compile time into one row array per group, and a group table
 * ties each array to its list name and length. Lookups of a parameter's key, unit kind, sign
 * class, picture and caption check the pair first and fall back to an empty or neutral answer. The
 * unit text builds on the unit kind and asks the signal for the units that depend on its scaling.
 */
#include "analysis/MeasCatalogue.h"

#include <array>

#include "signal/SignalObj.h"

namespace zs {

namespace {

struct TParamRow {
    const char* Item;
    const char* Key;
    TMeasUnitKind Unit;
    TMeasSignClass Sign;
    const char* Picture;
    const char* Caption;
};

// The name argument is dropped, so a parameter's number is just its position in the list. The
// trailing comma lets a list expand straight into an array initializer.
#define ZS_MEAS_ROW(name, item, key, unit, sign, picture, caption) \
    TParamRow{item, key, TMeasUnitKind::unit, TMeasSignClass::sign, picture, caption},
constexpr TParamRow kXRows[] = {ZS_MEAS_X_PARAMS(ZS_MEAS_ROW)};
constexpr TParamRow kYRows[] = {ZS_MEAS_Y_PARAMS(ZS_MEAS_ROW)};
constexpr TParamRow kDelayRows[] = {ZS_MEAS_DELAY_PARAMS(ZS_MEAS_ROW)};
constexpr TParamRow kPhaseRows[] = {ZS_MEAS_PHASE_PARAMS(ZS_MEAS_ROW)};
constexpr TParamRow kGainRows[] = {ZS_MEAS_GAIN_PARAMS(ZS_MEAS_ROW)};
constexpr TParamRow kFFTFreqRows[] = {ZS_MEAS_FFT_FREQ_PARAMS(ZS_MEAS_ROW)};
constexpr TParamRow kFFTMagnRows[] = {ZS_MEAS_FFT_MAGN_PARAMS(ZS_MEAS_ROW)};
#undef ZS_MEAS_ROW

struct TGroupInfo {
    const char* List;
    const TParamRow* Rows;
    int Count;
};

// N is deduced from the array, so a group's count follows its rows without being kept by hand.
template <size_t N>
constexpr TGroupInfo Group(const char* list, const TParamRow (&rows)[N]) {
    return {list, rows, static_cast<int>(N)};
}

// The position here is the group number that callers pass, so reordering the entries renumbers the
// groups.
constexpr std::array<TGroupInfo, kParamGroupCount> kGroups = {{
    Group("XParam", kXRows),
    Group("YParam", kYRows),
    Group("DualParDelay", kDelayRows),
    Group("DualParPhase", kPhaseRows),
    Group("DualParGain", kGainRows),
    Group("XFFTPar", kFFTFreqRows),
    Group("YFFTPar", kFFTMagnRows),
}};

constexpr int CountOfAllParams() {
    int n = 0;
    for (const TGroupInfo& g : kGroups) n += g.Count;
    return n;
}
static_assert(CountOfAllParams() == kMeasParamCount, "a parameter added to a group is counted in kMeasParamCount");

const std::array<const char*, kMeasSourceCount> kMeasSourceMnemonics = {"Ch1", "Ch2", "Ch3", "Ch4", "F1", "F2",
                                                                        "F3",  "F4",  "M1",  "M2",  "M3", "M4"};

bool InGroup(int group, int number) {
    return group >= 0 && group < kParamGroupCount && number >= 0 && number < kGroups[static_cast<size_t>(group)].Count;
}

// Does no range check; call it only after InGroup has accepted the pair.
const TParamRow& Row(int group, int number) { return kGroups[static_cast<size_t>(group)].Rows[number]; }

}  // namespace

int ParamCountOfGroup(int group) {
    if (group < 0 || group >= kParamGroupCount) return 0;
    return kGroups[static_cast<size_t>(group)].Count;
}

const char* GroupListName(int group) { return kGroups.at(static_cast<size_t>(group)).List; }

// The strings are static and never change after the first call, so the returned pointer stays
// valid. A group out of range throws std::out_of_range.
const char* GroupConsoleItems(int group) {
    // The check list's items, joined once from the rows.
    static const std::array<std::string, kParamGroupCount> items = [] {
        std::array<std::string, kParamGroupCount> r;
        for (size_t g = 0; g < r.size(); ++g)
            for (int n = 0; n < kGroups[g].Count; ++n) {
                // The comma goes before each item but the first: items A, B, C give "A,B,C".
                if (n) r[g] += ',';
                r[g] += kGroups[g].Rows[n].Item;
            }
        return r;
    }();
    return items.at(static_cast<size_t>(group)).c_str();
}

// An unknown name gives -1, which ParamCountOfGroup answers with 0 but GroupListName and
// GroupConsoleItems answer with an exception.
int GroupOfListName(const std::string& name) {
    for (int g = 0; g < kParamGroupCount; ++g)
        if (name == kGroups[static_cast<size_t>(g)].List) return g;
    return -1;
}

std::string ParamNameKey(int group, int number) { return InGroup(group, number) ? Row(group, number).Key : ""; }

TMeasUnitKind ParamUnitKind(int group, int number) {
    return InGroup(group, number) ? Row(group, number).Unit : TMeasUnitKind::None;
}

TMeasSignClass ParamSignClass(int group, int number) {
    return InGroup(group, number) ? Row(group, number).Sign : TMeasSignClass::Free;
}

const char* ParamPictureName(int group, int number) { return InGroup(group, number) ? Row(group, number).Picture : ""; }

const char* ParamMenuCaption(int group, int number) { return InGroup(group, number) ? Row(group, number).Caption : ""; }

std::string ParamUnitText(int group, int number, const TCustomSignalObj& signal) {
    using K = TMeasUnitKind;
    // A pair out of range arrives as kind None and so gets an empty text.
    switch (ParamUnitKind(group, number)) {
        case K::Time: return signal.Dimens_X_Auxiliary();
        case K::Vertical:
        case K::FFTMagnitude: return signal.OsnEdinicaYZoom();
        case K::FFTDeltaMagnitude: {
            // A difference of two levels in dBV is a ratio.
            const std::string u = signal.OsnEdinicaYZoom();
            // For example, 10 dBV less 4 dBV is 6 dB; other units pass unchanged.
            return u == "dBV" ? std::string("dB") : u;
        }
        // The two units are joined without a separator, so "V" and "ms" give "Vms".
        case K::VerticalTime: return signal.OsnEdinicaYZoom() + signal.Dimens_X_Auxiliary();
        case K::Hertz: return "Hz";
        case K::Percent: return "%";
        case K::Degree: return "\xC2\xB0";
        case K::Radian: return "rad";
        case K::Decibel: return "dB";
        case K::None: return {};
    }
    return {};
}

std::string MeasSourceMnemonic(int source) { return kMeasSourceMnemonics.at(static_cast<size_t>(source)); }

}  // namespace zs
