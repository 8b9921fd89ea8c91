#pragma once
// What the channel side menu binds to and what its buttons do, without widgets: the Setup page's group
// follows the active channel, its Scale and Offset editors the channel's TDR unit and its Attenuation
// editor the attenuation unit; the source buttons select exactly one channel.
#include <string>

namespace zs {

struct TSignalTier;

struct TChannelMenuBinding {
    int Channel = 0;             // 0-based
    std::string Group;           // "Ch1": the Setup page's group
    std::string ScaleMnemonic;   // "Scale", or the TDR unit's "RhoScale", "OhmScale", "GainScale"
    std::string OffsetMnemonic;  // likewise "Offset", "RhoOffset", ...
    std::string AttenMnemonic;   // "Atten:Ratio" while the unit is Ratio, else "Atten:DB"
    std::string LabelPrefix;     // "Ch1": the prefix of the large-font labels
    bool operator==(const TChannelMenuBinding&) const = default;
};
TChannelMenuBinding ChannelMenuBinding(const TSignalTier& st, int ch);

// The channel a menu signal names (1..4); any other signal names the first channel.
int ChannelOfMenuSignal(int signal);
// Turns on exactly the source button of `ch` ("SHADOW:Select:Ch1".."Ch4").
void SelectChannelMenuSource(TSignalTier& st, int ch);
// The channel whose source button is on (the first one; 0 when none is).
int SelectedChannelMenuSource(const TSignalTier& st);

}  // namespace zs
