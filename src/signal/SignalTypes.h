#pragma once
// The signal index with its subranges, the enumerations a signal object carries, and the marker of a
// point that holds no sample.
#include <cstdint>
#include <limits>

namespace zs {

// One byte; the zoom-zone twins follow the plain signals.
enum TSignalNameWithZoom2 : uint8_t {
    Ch1,
    snCh2,
    snCh3,
    snCh4,
    snF1,
    snF2,
    snF3,
    snF4,
    snM1,
    snM2,
    snM3,
    snM4,
    snXY,
    snDB,
    snHist,
    snConst,
    snNone,
    Ch1Z2,
    Ch2Z2,
    Ch3Z2,
    Ch4Z2,
    snF1Z2,
    snF2Z2,
    snF3Z2,
    snF4Z2,
    snM1Z2,
    snM2Z2,
    snM3Z2,
    snM4Z2,
    snOverlay,
};

// Subranges used as types. The index type stays the enumeration; these name the ranges.
using TChannelsInput = TSignalNameWithZoom2;       // 0..3
using tLiveSignals = TSignalNameWithZoom2;         // 0..7
using tAny_YT_Signal = TSignalNameWithZoom2;       // 0..11
using TSignalNameDB = TSignalNameWithZoom2;        // 0..13
using TSignalNameWithHist = TSignalNameWithZoom2;  // 0..14
using TSignalNameWithNone = TSignalNameWithZoom2;  // 0..16

// Sets: bit i for signal i.
using TChannelsInputSet = uint8_t;
using TSetOfSignals = uint16_t;

inline constexpr int kChannelCount = 4;
inline constexpr int kYTSignalCount = 12;  // Ch1..M4
inline constexpr int kSignalDBCount = 14;  // Ch1..DB
inline constexpr int kSourceCount = 17;    // Ch1..snNone

// A signal index is masked to its low 7 bits before it indexes a table.
inline constexpr int SignalTableIndex(int sn) { return sn & 0x7F; }

inline constexpr bool IsChannelSignal(int sn) { return sn >= Ch1 && sn <= snCh4; }
inline constexpr bool IsFunctionSignal(int sn) { return sn >= snF1 && sn <= snF4; }
inline constexpr bool IsMemorySignal(int sn) { return sn >= snM1 && sn <= snM4; }
inline constexpr bool IsYTSignal(int sn) { return sn >= Ch1 && sn <= snM4; }

enum TSpectrFormat : uint8_t { sfComplex, sfModul, sfPhase, sfRe, sfIm };
enum TSpectrScale : uint8_t { csMagnitude, csPhase, csReal, csImaginary };
enum TWindowsOfFFT : uint8_t { wfRectang, wfHamming, wfHanning, wfFlattop, wfBlackHarr, wfKaiserBess };
enum TTDRTDT_Vert_Scale : uint8_t { tvsVAW, tvsRho, tvsOhm, tvsGane };

inline constexpr int kSpectrFormatCount = 5;
inline constexpr int kSpectrScaleCount = 4;
inline constexpr int kWindowsOfFFTCount = 6;
inline constexpr int kTDRTDT_Vert_ScaleCount = 4;

// Minus the largest single, held in a double: a point without a sample. Tests compare exactly.
inline constexpr double NoPointValue = -static_cast<double>(std::numeric_limits<float>::max());
static_assert(NoPointValue == -3.4028234663852886e38);

// The capacity of one signal (all segments share it) and the most segments it holds.
inline constexpr int kSignalCapacity = 250000;
inline constexpr int kMaxSegments = 1024;

}  // namespace zs
