#pragma once
// Enumerations and small helpers shared by the screens, layers, inks, plotters and the screen panel.
#include <cstdint>

namespace zs {

// Colour words: $00BBGGRR in the low three bytes, the opacity 0..255 in the top byte; 0 = nothing here.
inline constexpr uint32_t ColorWordOf(uint32_t colour, uint32_t opacity) {
    return (opacity << 24) | (colour & 0x00FFFFFFu);
}

enum TInkKind : uint8_t { tikNone, tikSimple, tikPersist, tikGradient };
enum TPlotterKind : uint8_t { tpkNone, tpkPoint, tpkVector };
enum TGraticule : uint8_t { tgFull, tgFrame, tgAxis, tgOff, tgUndefined };
enum TZoomZoneWitnNone : uint8_t { tzzNone, tzz1, tzz2, tzz3, tzz4 };
enum TMouseMoveDirection : uint8_t { tmmdNone, tmmd_NZ, tmmd_WO, tmmd_MoveAll };
enum TDragMode : uint8_t { dmMove, dmSizeLeft, dmSizeRight };
enum THorAlign : uint8_t { haLeft, haCenter, haRight };
enum TVertAlign : uint8_t { vaTop, vaCenter, vaBot };

// The cursors the screens ask for.
enum TCursorKind : uint8_t { crDefault, crSizeNS, crSizeWE, crSizeAll, crHourGlass };

enum TMouseButton : uint8_t { mbNone, mbLeft, mbRight, mbMiddle };

// Screen formats: 0-6 the display-format choices, 7-12 the zoom formats, 13 no zoom format.
enum TBaseScreenFormats : uint8_t {
    sfAuto,
    sfYT,
    sf2YT,
    sf4YT,
    sfXY,
    sfYTXY,
    sf2YTXY,
    sfz0_5YT1Z,
    sfz0_25YT1Z,
    sfz1Z,
    sfz0_5YT2Z,
    sfz0_25YT2Z,
    sfz2Z,
    sfzOff,
};

// Persistence modes of a source (the items of its "Persistence" setting).
enum TPersistenceMode : uint8_t {
    pmSimple,
    pmVarPersist,
    pmInfinPers,
    pmVarGrayScal,
    pmInfGrayScal,
    pmVColorGrad,
    pmIColorGrad,
};

// Largest number of points one signal layer keeps (point index 0..249999).
inline constexpr int kMaxLayerPoints = 250000;
// Margins of a YT screen around its plotting area.
inline constexpr int kLeftMargin = 21;
inline constexpr int kRightMargin = 15;

}  // namespace zs
