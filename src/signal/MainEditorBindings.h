#pragma once
// What the editors of the main window's permanent strip bind to, without widgets. Each channel's scale
// editor follows the channel's TDR/TDT unit, its knob the offset/position choice too; the position/delay
// editor follows the choice between trigger position and delay, the time/division editor the horizontal
// unit, and the trigger level editor the trigger style and source: the internal clock's period in the
// IntClock style, else the source channel's level (as the trigger side menu's level editor).
#include <array>
#include <string>

namespace zs {

struct TSignalTier;

struct TMainEditorBinding {
    std::string Mnemonic;  // the setting's full path, from the root (":Trig:Analog:Ch1:Level")
    std::string Label;     // the large-font editor's label ("" keeps the one it has)
    bool operator==(const TMainEditorBinding&) const = default;
};

struct TMainEditorBindings {
    std::array<TMainEditorBinding, 4> ChannelScale;
    std::array<TMainEditorBinding, 4> ChannelKnob;
    TMainEditorBinding PositionDelay;
    TMainEditorBinding TimePerDiv;
    TMainEditorBinding TriggerLevel;
    bool operator==(const TMainEditorBindings&) const = default;
};

TMainEditorBindings MainEditorBindings(const TSignalTier& st);

}  // namespace zs
