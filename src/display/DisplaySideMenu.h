#pragma once
// What the display side menu binds to, without Qt: its per-trace controls follow the selected trace, its
// "Place on Graticule" grid the chosen waveform and the format, and the palette's colour buttons the
// colour-grade mode of the chosen grey-scale source.
#include <string>
#include <vector>

namespace zs {

struct TDisplayTier;

struct TDisplayMenuBinding {
    // Absolute mnemonics (":Displ:<trace>:Persistence" ...).
    std::string InkStyle, ChartStyle, PersistTime, RefreshTime;
    // "Persistence" and "Style", with " of <trace>" in the per-trace mode.
    std::string InkLabel, ChartLabel;
    // Relative to "Displ": "Screen4:<waveform>" in the four-screen format, else "Screen2:<waveform>".
    std::string PlaceOnGratic;
    // The five "Set Color" buttons of the palette.
    bool PaletteButtonsEnabled = false;
    bool operator==(const TDisplayMenuBinding&) const = default;
};
TDisplayMenuBinding DisplayMenuBinding(const TDisplayTier& st);

// The names of the 64 colour elements in element order (the items of the colour-element list).
std::vector<std::string> ColorElementNames(const TDisplayTier& st);

// The colour a colour dialog chose for element setting `old`: the new colour's 24 bits under the old
// opacity byte, an opacity above 100 taken as 100.
unsigned ColorWithKeptOpacity(unsigned old, unsigned rgb);

}  // namespace zs
