#pragma once
// What the trigger side menu binds to, without widgets: the holdoff editor by the holdoff mode, the level
// editor by the trigger style, the channel group by the trigger source, and the source and style items
// the model offers.
#include <string>
#include <vector>

namespace zs {

struct TSignalTier;

struct TTriggerMenuBinding {
    std::string HoldoffMnemonic;   // "HoldoffTime", "HoffRandMin" or "HoldoffEvents"
    std::string HoldoffLabel;      // "Holdoff", "Min Holdoff" or "Holdoff Events"
    bool MaxHoldoffShown = false;  // Random mode only
    std::string ChannelGroup;      // the source channel's name: "Ch1".."Ch4"
    std::string LevelMnemonic;     // ":Trig:Analog:IntClkPeriod" with the style IntClock, else "Level"
    std::string LevelLabel;        // "Int. Rate Period" or "Level"
    bool operator==(const TTriggerMenuBinding&) const = default;
};
TTriggerMenuBinding TriggerMenuBinding(const TSignalTier& st);

// The source items by the model's channel count: "Ch1".."Ch4", or the external input in the fourth place.
std::vector<std::string> TriggerMenuSourceItems(int channels);
// The style items; the external prescaler only where the model has it.
std::vector<std::string> TriggerMenuStyleItems(int modelCode);

}  // namespace zs
