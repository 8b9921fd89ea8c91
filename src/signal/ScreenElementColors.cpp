/*
 * Resolves signal numbers and source bit masks to colours through one table of 64 screen elements.
 * SignalColor maps a signal to its element, ScreenElementValue picks the filed setting or the
 * built-in default, and ColorWithAlpha turns the stored opacity percent into an alpha byte.
 * ColorOfSourceBits takes the other way in, from a mask, and drops the top byte. SetEnv belongs
 * before InitScreenElementColors, which looks up some names through FEnv, and filed settings are
 * ignored until that fill has run.
 */
#include "signal/ScreenElementColors.h"

#include <bit>
#include <cmath>
#include <stdexcept>

#include "common/DotFormat.h"
#include "framework/EditApplHandler.h"
#include "framework/SettingsAccess.h"
#include "signal/SignalTypes.h"

namespace zs {

namespace {

// Colours are $00BBGGRR, so the fallback 0x000000FF is red. A top byte such as 0x32 means 50
// percent opacity. Indexes 32..43 are not listed here: DefaultScreenElementColor derives them from
// 0..11.
uint32_t BaseDefault(int index) {
    static const uint32_t signals[12] = {0x0080FFFF, 0x00FFFF80, 0x0092FF6C, 0x00C58AFF, 0x0000FFFF, 0x00FFFF00,
                                         0x0045FF06, 0x008811FF, 0x0000C4C4, 0x00AAAA00, 0x00289F00, 0x005E00BB};
    if (index >= 0 && index <= 11) return signals[index];
    switch (index) {
        case 12: return 0x3280F0B0;
        case 13: return 0x00B0F000;
        case 14: return 0x004F6F00;
        case 15: return 0x320000FF;
        case 16: return 0x16FFFFFF;
        case 17: return 0x000000FF;
        case 18: return 0x001F2F00;
        case 48: return 0x60FF80FF;
        case 54: return 0x005555FF;
        case 55: return 0x00AAAAAA;
        case 63: return 0x00000000;
        default: return 0x000000FF;
    }
}

// Under the default rounding mode a half goes to the even neighbour: 255 gives 127.5 and so 128,
// while 1 gives 0.5 and so 0.
uint8_t HalfByte(uint32_t b) { return static_cast<uint8_t>(std::nearbyint(b * 0.5)); }

}  // namespace

int SignalColorIndex(int sn) {
    if (sn >= 0 && sn <= 11) return sn;
    switch (sn) {
        case snXY: return 13;
        case snDB: return 12;
        case snHist: return 15;
        case snConst: return 54;
        default: return 55;
    }
}

// Signal table index 2 sets bit 2, or bit 34 when dimmed, matching the dimmed elements at 32..43.
// Leaving bit 63 in makes ColorOfSourceBits answer with the screen colour whatever the other bits
// say.
uint64_t SignalColorBits(int sn, bool NoSelectBit, bool dimmed) {
    int bit = SignalTableIndex(sn) + (dimmed ? 32 : 0);
    // Tested before the shift, because shifting a 64-bit value by 64 or more is undefined.
    if (bit > 63) throw std::out_of_range("Colour bit of signal " + std::to_string(sn) + " is outside 0..63");
    uint64_t bits = uint64_t{1} << bit;
    if (!NoSelectBit) bits |= uint64_t{1} << 63;
    return bits;
}

// The top byte is an opacity percent, not a colour part, so it is carried over unhalved.
// 0x0080FFFF becomes 0x00408080.
uint32_t DimmedColor(uint32_t c) {
    return (c & 0xFF000000u) | HalfByte(c & 0xFF) | (static_cast<uint32_t>(HalfByte((c >> 8) & 0xFF)) << 8) |
           (static_cast<uint32_t>(HalfByte((c >> 16) & 0xFF)) << 16);
}

uint32_t DefaultScreenElementColor(int index) {
    if (index < 0 || index >= kScreenElementCount)
        throw std::out_of_range("Screen element " + std::to_string(index) + " is outside 0..63");
    if (index >= 32 && index <= 43) return DimmedColor(BaseDefault(index - 32));
    return BaseDefault(index);
}

// 0x3280F0B0 holds 50 percent: 50 x 255 / 100 is 127.5, rounded to 128, giving 0x8080F0B0. An
// opacity of zero cannot be expressed, since a zero top byte means opaque.
uint32_t ColorWithAlpha(uint32_t value) {
    if (value < 0x01000000u) return value | 0xFF000000u;
    uint32_t p = value >> 24;
    // Without the cap a percent of 200 would give 510, which does not fit the alpha byte.
    if (p > 100) p = 100;
    // p x 2.55 exactly: p x 255 / 100 is an exact quotient, so a half goes to the even neighbour.
    const auto alpha = static_cast<uint32_t>(std::nearbyint(p * 255 / 100.0));
    return (alpha << 24) | (value & 0x00FFFFFFu);
}

void TScreenElementColors::InitScreenElementColors() {
    if (Initialized()) return;
    for (int i = 0; i < kScreenElementCount; ++i) {
        std::string m;
        // 255 stays for the elements that get no layer below: 54, 55 and the numbered
        // placeholders.
        uint8_t layer = 255;
        if (i <= 3) {
            m = FormatDot("Ch%d", i + 1);
            layer = static_cast<uint8_t>(18 + i);
        } else if (i <= 7) {
            m = FormatDot("F%d", i - 3);
            // The layer runs on from the channels' 18..21: i = 5 is F2 on layer 23.
            layer = static_cast<uint8_t>(22 + i - 4);
        } else if (i <= 11) {
            m = FormatDot("M%d", i - 7);
            layer = static_cast<uint8_t>(26 + i - 8);
        } else {
            switch (i) {
                case 12:
                    m = "Database";
                    layer = 30;
                    break;
                case 13:
                    m = "XY";
                    layer = 18;
                    break;
                case 14:
                    m = "Eye Markers";
                    layer = 12;
                    break;
                case 15:
                    m = SignalText(FEnv, "Histogram");
                    layer = 16;
                    break;
                case 16:
                    m = "Mask Template";
                    layer = 31;
                    break;
                case 17:
                    m = "Mask Errors";
                    layer = 15;
                    break;
                case 18:
                    m = SignalText(FEnv, "Graticule");
                    layer = 47;
                    break;
                case 48:
                    m = "Overlays";
                    layer = 46;
                    break;
                case 54: m = SignalText(FEnv, "Constant"); break;
                case 55: m = SignalText(FEnv, "None"); break;
                case 63:
                    m = SignalText(FEnv, "Screen");
                    layer = 55;
                    break;
                default: m = FormatDot(i < 56 ? "tse%d" : "tsf%d", i); break;
            }
        }
        FElements[static_cast<size_t>(i)] = {m, layer};
    }
}

std::string TScreenElementColors::ScreenElementMnemonic(int index) const {
    std::string out;
    for (char c : Element(index).ElementMnemonic)
        if (c != ' ' && c != '.') out += c;
    return out;
}

// The default is worked out first, so an index outside 0..63 throws here even before the table is
// filled.
uint32_t TScreenElementColors::ScreenElementValue(int index) const {
    const uint32_t def = DefaultScreenElementColor(index);
    if (!Initialized()) return def;
    if (const TIntEditApplHandler* h = FSettings.at(static_cast<size_t>(index)))
        return static_cast<uint32_t>(h->GetValue64());
    return def;
}

uint32_t TScreenElementColors::SignalColor(int sn, bool dimmed) const {
    int index = SignalColorIndex(sn);
    // Only the signals 0..11 have dimmed copies; XY, database, histogram and the others keep their
    // normal colour when dimmed is asked.
    if (dimmed && index <= 11) index += 32;
    return ScreenElementColor(index);
}

uint32_t TScreenElementColors::ColorOfSourceBits(uint64_t bits) const {
    int n;
    if (bits & (uint64_t{1} << 63)) {
        n = 63;
    } else if ((bits & ((uint64_t{1} << 63) - 1)) == 0) {
        return 0xFFFF;
    } else {
        // The lowest bit wins, so with bits 2 and 34 both set the undimmed element 2 is shown. The
        // zero test above is needed because countr_zero of 0 is 64, past the end of the table.
        n = std::countr_zero(bits);
    }
    return ScreenElementValue(n) & 0x00FFFFFFu;
}

// Call it after a signal's colour setting changes, to keep its dimmed partner in step. Nothing
// happens until the table is filled and both settings are filed.
void TScreenElementColors::UpdateDimmedSignalColor(int index) {
    if (index < 0 || index > 11)
        throw std::out_of_range("Signal colour " + std::to_string(index) + " is outside 0..11");
    if (!Initialized()) return;
    const TIntEditApplHandler* src = FSettings[static_cast<size_t>(index)];
    TIntEditApplHandler* dst = FSettings[static_cast<size_t>(index + 32)];
    if (!src || !dst) return;
    dst->ChangeValueFromProgram(DimmedColor(static_cast<uint32_t>(src->GetValue64())));
}

}  // namespace zs
