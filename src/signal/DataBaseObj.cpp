/*
 * Accumulates waveforms into a grid of hit counts, one column per horizontal point and 1024 rows
 * over the screen's height, and stores that grid in a binary file. PrepareFromSource fixes the
 * number of columns and the volts-to-row factors and empties the grid; AddWaveform counts records
 * with those same factors, so it has to come after. Reading has two steps: ParseFile checks a file
 * into a separate TDataBaseFile, and TakeFile moves the accepted result into the object.
 * Collecting and loading both clear FHistBuilded, FEyeCalculated and FMaskBuilded, since results
 * drawn from the earlier counts no longer hold.
 */
#include "signal/DataBaseObj.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <sstream>
#include <stdexcept>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/NumericProcs.h"
#include "common/RegularFile.h"

namespace zs {

static_assert(std::endian::native == std::endian::little, "the .wdb counts are stored as the memory holds them");

namespace {

// The part shared with signal files; the database's own fields follow it packed, 4 + 8 + 4 + 1
// bytes, so the counts begin at offset 361.
constexpr size_t kSignalHeaderBytes = 344;
constexpr size_t kColumnBytes = kDbRows * sizeof(uint32_t);

// The cells of points from..to-1 of a record two at a time, as AddWaveform's own loop computes them (the
// same operations in the same order): column x kDbRows + row, or -1 for a point that counts nothing (absent
// or not a number). Returns how far it got; the rest are the caller's.
int CellsOfPoints(const double* re, int from, int to, double inv, double mult, double add, int32_t* cells) {
#if defined(__SSE2__)
    const __m128d vInv = _mm_set1_pd(inv), vMult = _mm_set1_pd(mult), vAdd = _mm_set1_pd(add);
    const __m128d vTop = _mm_set1_pd(kDbRows - 1), vZero = _mm_setzero_pd(), vAbsent = _mm_set1_pd(NoPointValue);
    const __m128d vMagic = _mm_set1_pd(kNearestIntMagic), vTwo = _mm_set1_pd(2);
    static_assert(kDbRows == 1 << 10, "a cell is its column shifted by ten bits and its row");
    // The numbers of the two points at hand, kept as doubles so that they multiply by inv without
    // a conversion in each round.
    __m128d p = _mm_set_pd(from + 1, from);
    int i = from;
    // An odd last point is left over: for 0..5 the loop stops at 4 and the caller computes point 4
    // itself.
    for (; i + 2 <= to; i += 2, p = _mm_add_pd(p, vTwo)) {
        // Truncates as the scalar cast does: with a compression of 2.5 (inv 0.4) points 0, 1 and 2
        // go to column 0, points 3 and 4 to column 1.
        const __m128i column = _mm_cvttpd_epi32(_mm_mul_pd(p, vInv));
        const __m128d v = _mm_loadu_pd(re + i);
        const __m128d y = _mm_add_pd(_mm_mul_pd(v, vMult), vAdd);
        // Unordered compares are true for a NaN, the ordered one false: a NaN point counts nothing.
        const __m128d counts = _mm_and_pd(_mm_cmpneq_pd(v, vAbsent), _mm_cmpord_pd(y, y));
        // Masking first turns a point that does not count into 0, so the clamp and the integer
        // conversion never meet a NaN.
        const __m128d clamped = _mm_min_pd(_mm_max_pd(_mm_and_pd(y, counts), vZero), vTop);
        // Adding and subtracting the large constant drops the fraction by the addition's own
        // rounding, so the truncating conversion after it gets a whole number.
        const __m128i row = _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(clamped, vMagic), vMagic));
        // The comparison gives 64-bit masks and the cells are 32-bit, so one half of each mask is
        // packed into the two low lanes. Where the mask is clear, the OR with its inverse sets all
        // bits, which is -1.
        const __m128i keep = _mm_shuffle_epi32(_mm_castpd_si128(counts), _MM_SHUFFLE(3, 3, 2, 0));
        const __m128i cell = _mm_add_epi32(_mm_slli_epi32(column, 10), row);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cells + i),
                         _mm_or_si128(cell, _mm_xor_si128(keep, _mm_set1_epi32(-1))));
    }
    return i;
#else
    // Nothing is done here without SSE2; the caller's scalar loop then computes all the cells.
    return from;
#endif
}

template <class T>
void Put(std::string& b, T v) {
    char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.append(raw, sizeof(T));
}

template <class T>
T Take(const char* p) {
    // Copied rather than read through a cast pointer because the fields are packed: the double at
    // offset 348 is not on an 8-byte boundary.
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

}  // namespace

uint32_t TDB_CustomObj::GetHintsOnThePoint(int XPoint, int YPoit) const {
    if (XPoint < 0 || XPoint >= PointCount() || YPoit < 0 || YPoit >= kDbRows)
        throw std::out_of_range("Database cell (" + std::to_string(XPoint) + ", " + std::to_string(YPoit) +
                                ") is outside the grid");
    return Column(XPoint)[YPoit];
}

void TDataBaseObj::StartDB() {
    // The counts themselves stay as they are here; PrepareFromSource sizes and zeroes the grid.
    FSignalsCount = 0;
    FDBOpened = true;
}

void TDataBaseObj::DB_Close() {
    FSignalsCount = 0;
    FDB.clear();
    // clear() alone would keep the memory, about 16 MB for 4000 columns of 1024 four-byte counts.
    FDB.shrink_to_fit();
    FDBOpened = false;
    FCollecting2 = false;
}

void TDataBaseObj::SelectSource(int Value) {
    FSource = static_cast<uint8_t>(std::clamp(Value, 0, 7));
    FCollecting2 = true;
    FHistBuilded = FEyeCalculated = FMaskBuilded = false;
}

uint64_t TDataBaseObj::GetNumberOfSamples() const {
    // Summed in 64 bits because a single cell can already hold the largest 32-bit value. Columns
    // beyond the zoomed point count are left out.
    uint64_t s = 0;
    const int n = std::min(PointCount(), static_cast<int>(KolPointsZoom()));
    for (int i = 0; i < n; ++i) {
        const uint32_t* c = Column(i);
        for (int r = 0; r < kDbRows; ++r) s += c[r];
    }
    return s;
}

void TDataBaseObj::PrepareFromSource(const TSignalObj& source, bool realTime) {
    CopySignalEtiketkaIntoMe(source);
    const int n = source.KolPointsAbs();
    FKolSourcePoints = n;
    const int m = realTime ? kDbMaxPoints : n;
    // A real-time collection takes the full 4000 columns whatever the record length, with factor
    // 1. Otherwise a record of 10000 points gives factor 2.5 and 4000 columns, and one of 500
    // points keeps 500 columns and factor 1.
    F_DB_X_CompressionFactor = m > kDbMaxPoints ? static_cast<double>(m) / kDbMaxPoints : 1.0;
    const int points = std::clamp(static_cast<int>(std::nearbyint(m / F_DB_X_CompressionFactor)), 0, kDbMaxPoints);
    SetKolPointsAbs(points);
    // Keeps the time span while the number of points changes: 10000 points in 4000 columns make
    // the step 2.5 times as long.
    if (points > 0 && n > 0) SetArgNaTchkMain(source.ArgNaTchkMain() / (static_cast<double>(points) / n));
    // The 1024 rows are eight divisions of 128. At 0.5 V per division, position 1 and offset 0 the
    // factor is 256 and the addend 640, so 0 V falls on row 640 and 1 V on row 896.
    FMultVoltToY = 128 / VoltByDivZoom();
    FAddVoltToY = (SmartVertPosition() * 0.125 + 0.5) * 1024 - SmartVertOffset() * FMultVoltToY;
    FDB.assign(static_cast<size_t>(points) * kDbRows, 0);
    FHistBuilded = FEyeCalculated = FMaskBuilded = false;
}

void TDataBaseObj::AddWaveform(const TSignalObj& source, bool realTime) {
    const int n = source.KolPointsAbs();
    const int points = PointCount();
    const double inv = 1.0 / F_DB_X_CompressionFactor;
    const double mult = FMultVoltToY, add = FAddVoltToY;
    uint32_t* grid = FDB.data();
    // The cell a value of a column counts in (column x kDbRows + row), or -1 when it counts nothing.
    const auto cellOf = [&](int column, double v) {
        // Values off the screen are not dropped but count in the edge rows: a row of 1100 becomes
        // 1023, a negative one 0.
        const double y = v * mult + add;
        if (v == NoPointValue || std::isnan(y)) return -1;
        return column * kDbRows + NearestIntFast(std::clamp(y, 0.0, static_cast<double>(kDbRows - 1)));
    };
    const auto count = [grid](int cell) {
        if (cell < 0) return;
        grid[cell] += grid[cell] != 0xFFFFFFFFu;  // a full cell stays full
    };
    // Values that need no unit conversion are read straight from the record.
    const bool raw = source.TDRTDT_Vert_Scale() == tvsVAW || source.TDRTDT_SuppressionVerticalScale();
    const int64_t first = source.SegmentedSignal() ? source.CurrSegmentFirstIndex() : 0;
    // The fast path reads the array directly, so the whole segment must lie within the record's
    // capacity; any other case goes point by point through GetReAbs below.
    if (!realTime && raw && first >= 0 && first + n <= kSignalCapacity) {
        // The cells first (-1 for a point that counts nothing), then the counts: a point's cell lies in a
        // column of its own and is asked for some points ahead of its count, which would otherwise wait for it.
        const double* re = source.ReVAW().data() + first;
        // The buffer only grows, so further records of the same length need no new allocation.
        if (FCellOfPoint.size() < static_cast<size_t>(n)) FCellOfPoint.resize(static_cast<size_t>(n));
        int32_t* cells = FCellOfPoint.data();
        // The points that have a column: the columns grow with the points.
        int m = n;
        while (m > 0 && static_cast<int>((m - 1) * inv) >= points) --m;
        // Finishes what the paired computation left, with cellOf giving the same cells.
        for (int p = CellsOfPoints(re, 0, m, inv, mult, add, cells); p < m; ++p)
            cells[p] = cellOf(static_cast<int>(p * inv), re[p]);
        constexpr int kAhead = 12;
        for (int p = 0; p < m; ++p) {
            if (p + kAhead < m && cells[p + kAhead] >= 0) __builtin_prefetch(grid + cells[p + kAhead], 1);
            count(cells[p]);
        }
    } else {
        for (int p = 0; p < n; ++p) {
            int column;
            if (realTime) {
                const double x = source.GetX_Quantum_for_PointOfSignal(p);
                if (!(x >= -0.5)) continue;  // left of the screen (or not a number): no column
                // Limited before the conversion because a huge position would not fit an int; 4001
                // lies beyond any column, so the test below still ends the loop.
                column = x >= kDbMaxPoints + 1 ? kDbMaxPoints + 1 : NearestIntFast(x);
            } else {
                column = static_cast<int>(p * inv);
            }
            // Ends the loop instead of skipping the point, which relies on the columns growing
            // with the points.
            if (column >= points) break;
            count(cellOf(column, source.GetReAbs(p)));
        }
    }
    ++FSignalsCount;
    FInvalidate_DB = true;
    FHistBuilded = FEyeCalculated = FMaskBuilded = false;
}

bool TDataBaseObj::WriteToStream(std::ostream& f, std::string* error) const {
    if (!StoreHeaderIntoBinFile(f, error)) return false;
    std::string b;
    // The fields are appended one by one, without padding, in the order and widths ParseFile takes
    // them.
    Put<int32_t>(b, FKolSourcePoints);
    Put<double>(b, F_DB_X_CompressionFactor);
    Put<int32_t>(b, FSignalsCount);
    Put<uint8_t>(b, FSource);
    f.write(b.data(), static_cast<std::streamsize>(b.size()));
    // The header's point count tells the reader how many columns follow.
    const size_t cells = std::min(FDB.size(), static_cast<size_t>(std::max(KolPointsAbs(), 0)) * kDbRows);
    f.write(reinterpret_cast<const char*>(FDB.data()), static_cast<std::streamsize>(cells * sizeof(uint32_t)));
    // Flushing before the test lets an error that shows only when buffered data goes out be
    // reported too.
    f.flush();
    if (!f) {
        if (error) *error = "the counts could not be written";
        return false;
    }
    return true;
}

bool TDataBaseObj::WriteToBytes(std::string& bytes, std::string* error) const {
    // A header count that differs from the columns held would give a file whose size ParseFile
    // refuses. The caller's bytes are replaced only on success.
    if (KolPointsAbs() != PointCount()) {
        if (error) *error = "the database holds no collection to write";
        return false;
    }
    std::ostringstream f;
    if (!WriteToStream(f, error)) return false;
    bytes = std::move(f).str();
    return true;
}

namespace {

// A unit text of the header (32 UTF-16 code units, up to a 0 unit) holds text: no control character, no
// half of a surrogate pair, no noncharacter. What follows the 0 unit carries nothing.
bool UnitIsText(const char* raw) {
    // Copied out because the units start at odd offsets in the header (31, 95, 175).
    uint16_t u[32];
    std::memcpy(u, raw, sizeof u);
    for (size_t i = 0; i < 32 && u[i] != 0; ++i) {
        const uint16_t c = u[i];
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF || (c >= 0xFDD0 && c <= 0xFDEF))
            return false;
        if (c >= 0xDC00 && c <= 0xDFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high half needs its low half right after it, so one in the last of the 32 units is
            // refused; the step below then passes over the low half, which would be refused on its
            // own.
            if (i + 1 >= 32 || u[i + 1] < 0xDC00 || u[i + 1] > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

std::string Num(double v) {
    // Stream formatting keeps the messages short: 62.5 appears as "62.5", where std::to_string
    // gives "62.500000".
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

// The caller's file is filled only after the last check has passed, so a refusal leaves it
// untouched. The order matters: the point count is bounded, and the size compared with it, before
// memory for the grid is taken.
bool TDataBaseObj::ParseFile(std::istream& f, uint64_t size, TDataBaseFile& file, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (size < kDbHeaderBytes) return fail("the file is shorter than its header (" + std::to_string(size) + " bytes)");
    char raw[kDbHeaderBytes];
    if (!f.read(raw, sizeof raw)) return fail("the header could not be read");
    TSignalFileHeader h;
    {
        // The shared header reader gets a stream of just its 344 bytes, so it cannot run into the
        // database's own fields.
        std::istringstream header(std::string(raw, kSignalHeaderBytes), std::ios::binary);
        if (!ReadHeaderFromBinFile(header, h, error, kDatabaseFileHeader)) return false;
    }
    const int32_t points = h.KolPoints;
    if (points < 20 || points > kDbMaxPoints)
        return fail("the point count " + std::to_string(points) + " at offset 0 is outside 20..4000");
    for (const auto& [at, what] : {std::pair<size_t, const char*>{31, "main horizontal unit"},
                                   {95, "auxiliary horizontal unit"},
                                   {175, "vertical unit"}})
        if (!UnitIsText(raw + at))
            return fail(std::string("the ") + what + " at offset " + std::to_string(at) +
                        " holds control or broken characters");
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values.
    if (!(h.TimeFreq_ToDiv > 0))
        return fail("the time per division " + Num(h.TimeFreq_ToDiv) + " at offset 15 is not positive");
    {
        // The rows are laid out on the vertical scale the header's display takes (volts, dB or degrees).
        TCustomSignalObj scales(snDB);
        // A scratch object takes the header as TakeFile later will, so the value tested is the
        // very one TakeFile divides 128 by; a zero would make the row factor infinite.
        scales.ApplyFileHeader(h);
        if (!(scales.VoltByDivZoom() > 0))
            return fail("the vertical scale per division " + Num(scales.VoltByDivZoom()) + " (" +
                        (scales.IsPhase()             ? "the phase scale at offset 296"
                         : scales.LogarithmicYScale() ? "the dB scale at offset 272"
                                                      : "the units per division at offset 255 times the vertical "
                                                        "zoom at offset 263") +
                        ") is not positive");
    }
    const char* const fields = raw + kSignalHeaderBytes;
    const int32_t sourcePoints = Take<int32_t>(fields);
    const double factor = Take<double>(fields + 4);
    const int32_t count = Take<int32_t>(fields + 12);
    const uint8_t source = Take<uint8_t>(fields + 16);
    if (source > 7) return fail("the source byte " + std::to_string(source) + " at offset 360 names no source Ch1..F4");
    if (sourcePoints < 1 || sourcePoints > kSignalCapacity)
        return fail("the source point count " + std::to_string(sourcePoints) + " at offset 344 is outside 1..250000");
    if (!std::isfinite(factor) || factor < 1 || factor > static_cast<double>(kSignalCapacity) / kDbMaxPoints)
        return fail("the compression factor " + Num(factor) + " at offset 348 is outside 1..62.5");
    if (count < 0) return fail("the waveform count " + std::to_string(count) + " at offset 356 is negative");
    // The collection made the point count from the source's: as many points, or 4000 of a compressed
    // longer source or of a real-time screen.
    const double compressed = static_cast<double>(sourcePoints) / kDbMaxPoints;
    // A source of 500 points agrees with factor 1 and either 500 or 4000 columns; one of 10000
    // points with factor 2.5 and 4000 columns. The quotient is compared with a relative tolerance,
    // so a difference in its last digits does not refuse a file.
    const bool agree = factor == 1 ? points == sourcePoints || points == kDbMaxPoints
                                   : points == kDbMaxPoints && sourcePoints > kDbMaxPoints &&
                                         std::fabs(factor - compressed) <= 1e-9 * compressed;
    if (!agree)
        return fail("the point count " + std::to_string(points) + " at offset 0, the source point count " +
                    std::to_string(sourcePoints) + " at offset 344 and the compression factor " + Num(factor) +
                    " at offset 348 disagree");
    const uint64_t expected = kDbHeaderBytes + static_cast<uint64_t>(points) * kColumnBytes;
    // The size must match exactly, so trailing bytes are refused as well as missing ones: 500
    // columns ask for 361 + 500 x 4096 = 2048361 bytes.
    if (size != expected)
        return fail("the file holds " + std::to_string(size) + " bytes, its header asks for " +
                    std::to_string(expected));
    TDbCounts grid(static_cast<size_t>(points) * kDbRows);
    if (!f.read(reinterpret_cast<char*>(grid.data()), static_cast<std::streamsize>(grid.size() * sizeof(uint32_t))))
        return fail("the counts could not be read");
    // Each waveform adds at most one hit per source point.
    uint64_t hits = 0;
    for (const uint32_t c : grid) hits += c;
    // Multiplied in 64 bits, as two 32-bit factors could overflow. Cells that stopped at their
    // maximum only lower the sum, so they cannot break this limit.
    const uint64_t most = static_cast<uint64_t>(count) * static_cast<uint64_t>(sourcePoints);
    if (hits > most)
        return fail("the counts from offset 361 add up to " + std::to_string(hits) + " hits, more than " +
                    std::to_string(count) + " waveforms (the count at offset 356) of " + std::to_string(sourcePoints) +
                    " points can make");
    file.Header = std::move(h);
    file.SourcePoints = sourcePoints;
    file.CompressionFactor = factor;
    file.SignalsCount = count;
    file.Source = source;
    file.Counts = std::move(grid);
    return true;
}

bool TDataBaseObj::ParseFile(const std::string& path, TDataBaseFile& file, std::string* error) {
    std::string bytes, why;
    if (!ReadWholeFile(path, bytes, &why)) {
        if (error) *error = why;
        return false;
    }
    // Taken before the bytes are moved into the stream, which leaves the string without its
    // content.
    const uint64_t size = bytes.size();
    std::istringstream f(std::move(bytes));
    return ParseFile(f, size, file, error);
}

void TDataBaseObj::TakeFile(TDataBaseFile&& file) {
    // The header goes first because the scale and position read below come from it.
    ApplyFileHeader(file.Header);
    FKolSourcePoints = file.SourcePoints;
    F_DB_X_CompressionFactor = file.CompressionFactor;
    FSignalsCount = file.SignalsCount;
    FSource = file.Source;
    FDB = std::move(file.Counts);
    // The file does not store the row factors. They are derived by the formulas of
    // PrepareFromSource, so waveforms added later fall on the same rows as the loaded counts.
    FMultVoltToY = 128 / VoltByDivZoom();
    FAddVoltToY = (SmartVertPosition() * 0.125 + 0.5) * 1024 - SmartVertOffset() * FMultVoltToY;
    FInvalidate_DB = true;
    FHistBuilded = FEyeCalculated = FMaskBuilded = false;
}

bool TDataBaseObj::ReadFromStream(std::istream& f, uint64_t size, std::string* error) {
    // Parsed into a temporary, so a refused file leaves the current collection as it was.
    TDataBaseFile file;
    if (!ParseFile(f, size, file, error)) return false;
    TakeFile(std::move(file));
    return true;
}

bool TDataBaseObj::ReadFromFile(std::string* error) {
    TDataBaseFile file;
    if (!ParseFile(FFileName, file, error)) return false;
    TakeFile(std::move(file));
    return true;
}

}  // namespace zs
