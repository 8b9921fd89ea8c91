#pragma once
// The source list: which of the 17 sources (Ch1..Ch4, F1..F4, M1..M4, XY, DB, Hist, Constant and
// "Don't Care") are switched on and which of those are hidden, with the bookkeeping a switch brings to
// the settings of other modules. Also the source numbering helpers and the item list of source selectors.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "signal/SignalTypes.h"

namespace zs {

struct TSettingsEnv;

// Services of other modules a source switch calls; each is skipped while not installed.
struct TSignalSourceHooks {
    // The settings tree: disables (hides) the sources of the mask in every source selector.
    std::function<void(uint64_t)> SetDisablityOfSignalSource;
    std::function<void(uint64_t)> SetHiddenOfSourceToSpider;
    // The timebase and the peak-detect parameters take the number of switched-on channels.
    std::function<void(int)> SetNumberOfChannels;
    // The main window's source menu item (indices below 15).
    std::function<void(int index, bool on)> UpdateSourceMenuItem;
    // Told the index of a source that was switched off (the display frees its layers).
    std::function<void(int)> SourceSwitchedOff;
    // Display bookkeeping: screen-assignment settings, and the automatic screen format for a YT or
    // database source switched on or off (the display rearranges while its format is Auto).
    std::function<void()> UpdateScreenAssignmentAccess;
    std::function<void(int)> ApplyAutoScreenFormat;
    // The eye-line averager takes the mask of switched-on channels of the model.
    std::function<void(uint8_t)> SetEyeLineChannelMask;
    // The last channel index of the instrument model (3 without one).
    std::function<int()> LastChannelOfModel;
};

class TSignalSources {
public:
    // Every source off and shown, except Ch1, Hist and Constant, which are on.
    TSignalSources();

    bool GetEnablity(int index) const { return FEnablity.at(static_cast<size_t>(index)); }
    bool GetHidden(int index) const { return FHidden.at(static_cast<size_t>(index)); }
    bool SignalVisible(int index) const { return GetEnablity(index) && !GetHidden(index); }
    void SetEnablity(int index, bool Value);
    void SetHidden(int index, bool Value);
    void UpdateEnablitiOfSourcesHandlers_Set_TB_Smart();
    void UpdateHiddenOfSourcesHandlers();

    // Where the settings of channels, save and display are found.
    void SetEnv(TSettingsEnv* env) { FEnv = env; }
    int LastChannelOfModel() const;

    TSignalSourceHooks Hooks;

private:
    std::array<bool, kSourceCount> FEnablity{};
    std::array<bool, kSourceCount> FHidden{};
    TSettingsEnv* FEnv = nullptr;
};

// The items of source selectors, with "Database" in place of the kept "DB".
std::string GetSourceItemsDelimitedStrings();
// The default colour of the source's colour element (24 bits) and the background of source items.
void GetTextAndBgColorOfSignals(int Item, uint32_t& TxtClr, uint32_t& BgClr);
// The lowest channel of the set, snNone when empty.
TSignalNameWithZoom2 FirstChannelOfSet(TChannelsInputSet set);

std::string SignalChannelName(int index);
int ChannelNumber(int index);
int FunctionNumber(int i);
int MemoZoneNumber(int z);
TSignalNameWithZoom2 MemoZoneToSignal(int z);
int FunctionIndexOfSignal(int sn);

}  // namespace zs
