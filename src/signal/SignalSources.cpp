/*
 * Keeps an on flag and a hidden flag per source and passes changes on to the rest of the program.
 * Switching a source stores its flag first, then adjusts channel settings, source masks, menu,
 * display and eye-line mask through settings and hooks, so whatever reads the flag during those
 * calls finds the new state. Hiding is separate and sends out only its own mask. The free
 * functions turn indices into names, numbers and colours without touching this state.
 */
#include "signal/SignalSources.h"

#include <stdexcept>

#include "common/Assert.h"
#include "common/DotFormat.h"
#include "framework/AppleHandler.h"
#include "framework/SettingsAccess.h"
#include "signal/ScreenElementColors.h"

namespace zs {

namespace {

// The list as the program keeps it; the database item is "DB" here.
const char kSourceItems[] = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Constant,\"Don't Care\"";

std::string ChannelPrefix(int ch) { return FormatDot("Ch%d:", ch + 1); }

}  // namespace

TSignalSources::TSignalSources() {
    FEnablity[Ch1] = true;
    FEnablity[snHist] = true;
    FEnablity[snConst] = true;
}

int TSignalSources::LastChannelOfModel() const {
    return Hooks.LastChannelOfModel ? Hooks.LastChannelOfModel() : kChannelCount - 1;
}

// An index outside the array throws at the first line, before any setting or hook is touched; a
// negative one becomes a huge size_t and throws as well. Setting the value a source already has
// still runs all the steps.
void TSignalSources::SetEnablity(int index, bool Value) {
    FEnablity.at(static_cast<size_t>(index)) = Value;

    if (IsChannelSignal(index)) {
        // Index 0 gives the prefix "Ch1:", so the settings looked up are "Ch1:Display" and
        // "Ch1:AcqOnlyEn". One that isn't found is neither tested nor written.
        const std::string p = ChannelPrefix(index);
        bool display = false, acqOnly = false;
        const bool hasDisplay = OnOffSettingValue(FEnv, p + "Display", display);
        const bool hasAcqOnly = OnOffSettingValue(FEnv, p + "AcqOnlyEn", acqOnly);
        if (Value) {
            // A channel switched on is at least acquired.
            if (hasDisplay && hasAcqOnly && !display && !acqOnly) SetOnOffSetting(FEnv, p + "AcqOnlyEn", true);
        } else {
            if (hasDisplay && display) SetOnOffSetting(FEnv, p + "Display", false);
            // The value is read again because the write to Display just above may have changed it.
            if (hasAcqOnly && OnOffSettingValue(FEnv, p + "AcqOnlyEn", acqOnly) && acqOnly)
                SetOnOffSetting(FEnv, p + "AcqOnlyEn", false);
        }
    }

    UpdateEnablitiOfSourcesHandlers_Set_TB_Smart();

    if (index < 15 && Hooks.UpdateSourceMenuItem) Hooks.UpdateSourceMenuItem(index, Value);

    if (index == snDB) {
        for (const char* m : {"Save:Disk:DBVisible", "Save:Disk:DBClear"})
            if (TAppleHandler* h = FindSetting(FEnv, m)) h->SetDisabled(!Value);
    }

    if (!Value && Hooks.SourceSwitchedOff) Hooks.SourceSwitchedOff(index);

    if (Hooks.UpdateScreenAssignmentAccess) Hooks.UpdateScreenAssignmentAccess();
    if ((IsYTSignal(index) || index == snDB) && Hooks.ApplyAutoScreenFormat) Hooks.ApplyAutoScreenFormat(index);

    // Bit ch stands for channel ch, limited to the model's channels. With channels 0 and 2 on, the
    // mask is 5 when the last channel is 3, but 1 when it is 1.
    if (Hooks.SetEyeLineChannelMask) {
        uint8_t mask = 0;
        const int last = LastChannelOfModel();
        for (int ch = 0; ch <= last && ch < kChannelCount; ++ch)
            if (FEnablity[static_cast<size_t>(ch)]) mask |= static_cast<uint8_t>(1u << ch);
        Hooks.SetEyeLineChannelMask(mask);
    }
}

// The count covers all kChannelCount channels, whatever the model's last one. The mask is
// inverted: a set bit means switched off, so if only source 1 is off among 0 to 15, the hook gets
// 2. Index 16 never enters the mask.
void TSignalSources::UpdateEnablitiOfSourcesHandlers_Set_TB_Smart() {
    int channels = 0;
    for (int ch = 0; ch < kChannelCount; ++ch) channels += FEnablity[static_cast<size_t>(ch)] ? 1 : 0;
    if (Hooks.SetNumberOfChannels) Hooks.SetNumberOfChannels(channels);
    uint64_t off = 0;
    for (int i = 0; i <= 15; ++i)
        if (!FEnablity[static_cast<size_t>(i)]) off |= uint64_t{1} << i;
    if (Hooks.SetDisablityOfSignalSource) Hooks.SetDisablityOfSignalSource(off);
}

// The on flag stays as it is, so a hidden source keeps its switch state and is visible again once
// shown.
void TSignalSources::SetHidden(int index, bool Value) {
    FHidden.at(static_cast<size_t>(index)) = Value;
    UpdateHiddenOfSourcesHandlers();
}

void TSignalSources::UpdateHiddenOfSourcesHandlers() {
    uint64_t hidden = 0;
    for (int i = 0; i <= 15; ++i)
        if (FHidden[static_cast<size_t>(i)]) hidden |= uint64_t{1} << i;
    if (Hooks.SetHiddenOfSourceToSpider) Hooks.SetHiddenOfSourceToSpider(hidden);
}

// ---------------------------------------------------------------------------------------------------
std::string GetSourceItemsDelimitedStrings() {
    std::string s = kSourceItems;
    // The commas make the search match the whole item, and p + 1 steps over the first of them. The
    // list must keep "DB" between two commas: a failed search would make p + 1 wrap to 0 and
    // overwrite the start of the list.
    const size_t p = s.find(",DB,");
    s.replace(p + 1, 2, "Database");
    return s;
}

void GetTextAndBgColorOfSignals(int Item, uint32_t& TxtClr, uint32_t& BgClr) {
    const int index = SignalColorIndex(Item);
    ZS_ASSERT(index <= 55, "Bad Item");
    TxtClr = DefaultScreenElementColor(index) & 0x00FFFFFFu;
    BgClr = 0x00000000;
}

// Bits are tried from the lowest up, so 0b1100 gives channel 2. Bits beyond the channels are
// ignored, and a set holding only those gives snNone.
TSignalNameWithZoom2 FirstChannelOfSet(TChannelsInputSet set) {
    for (int ch = 0; ch < kChannelCount; ++ch)
        if (set & (1u << ch)) return static_cast<TSignalNameWithZoom2>(ch);
    return snNone;
}

std::string SignalChannelName(int index) { return FormatDot("Ch%d", index + 1); }

int ChannelNumber(int index) { return SignalTableIndex(index) + 1; }

int FunctionNumber(int i) { return i + 1; }

int MemoZoneNumber(int z) { return z + 1; }

// Zones count from 0, so 2 gives snM1 + 2; MemoZoneNumber gives the 1-based number for the same
// zone.
TSignalNameWithZoom2 MemoZoneToSignal(int z) {
    if (z < 0 || z > 3) throw std::out_of_range("Memory zone " + std::to_string(z) + " is outside 0..3");
    return static_cast<TSignalNameWithZoom2>(snM1 + z);
}

int FunctionIndexOfSignal(int sn) {
    ZS_ASSERT(IsFunctionSignal(sn), "FunctionIndexOfSignal: not a function sn");
    return sn - snF1;
}

}  // namespace zs
