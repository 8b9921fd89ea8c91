#pragma once
// The table of screen element colours (signals, database, XY, markers, masks, graticule, screen) and
// the signal colours derived from it. A colour is $00BBGGRR; a non-zero top byte is an opacity percent.
// Once the display has filed the colour setting of an element (SetColorSetting) its value takes the
// place of the default.
#include <array>
#include <cstdint>
#include <string>

namespace zs {

class TIntEditApplHandler;
struct TSettingsEnv;

struct TScrElementColorAndOpacity {
    std::string ElementMnemonic;
    uint8_t LayerNumber = 0;
};

inline constexpr int kScreenElementCount = 64;

// Colour table index of a signal: 0..11 themselves, XY 13, DB 12, Hist 15, Constant 54, others 55.
int SignalColorIndex(int sn);
// Bit (signal and $7F), +32 when dimmed; bit 63 unless NoSelectBit.
uint64_t SignalColorBits(int sn, bool NoSelectBit, bool dimmed);
// The RGB bytes halved, to the nearest with a half to the even neighbour; the top byte kept.
uint32_t DimmedColor(uint32_t colour);
// The default colour of element 0..63 (dimmed copies of 0..11 at 32..43); an index outside is a range error.
uint32_t DefaultScreenElementColor(int index);
// A stored colour with its opacity turned into an alpha byte: $FF when no opacity is stored.
uint32_t ColorWithAlpha(uint32_t value);

class TScreenElementColors {
public:
    void SetEnv(const TSettingsEnv* env) { FEnv = env; }

    // Fills mnemonics and layer numbers once (while entry 0 has no mnemonic) with the current
    // language's texts.
    void InitScreenElementColors();
    bool Initialized() const { return !FElements[0].ElementMnemonic.empty(); }
    const TScrElementColorAndOpacity& Element(int index) const { return FElements.at(static_cast<size_t>(index)); }
    // The mnemonic without blanks and dots.
    std::string ScreenElementMnemonic(int index) const;
    // The display's colour setting of an element, once filed.
    void SetColorSetting(int index, TIntEditApplHandler* setting) {
        FSettings.at(static_cast<size_t>(index)) = setting;
    }

    // The setting's value once it exists, else the default (opacity byte included).
    uint32_t ScreenElementValue(int index) const;
    // With the alpha in the top byte.
    uint32_t ScreenElementColor(int index) const { return ColorWithAlpha(ScreenElementValue(index)); }
    uint32_t SignalColor(int sn, bool dimmed) const;
    uint32_t SignalColorOpaque(int sn, bool dimmed) const { return SignalColor(sn, dimmed) | 0xFF000000u; }
    // The colour-by-mask callback of the settings handlers: the 24-bit colour of element 63 when bit 63
    // is set, else of the lowest set bit; $FFFF when none of bits 0..62 is set.
    uint32_t ColorOfSourceBits(uint64_t bits) const;
    // Writes the dimmed value of element i's colour setting into element i + 32's (i = 0..11).
    void UpdateDimmedSignalColor(int index);

private:
    const TSettingsEnv* FEnv = nullptr;
    std::array<TScrElementColorAndOpacity, kScreenElementCount> FElements{};
    std::array<TIntEditApplHandler*, kScreenElementCount> FSettings{};
};

}  // namespace zs
