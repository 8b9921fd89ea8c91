#include "signal/DataBaseObj.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zs {

static_assert(std::endian::native == std::endian::little, "the .wdb counts are stored as the memory holds them");

namespace {

constexpr size_t kSignalHeaderBytes = 344;
constexpr size_t kColumnBytes = kDbRows * sizeof(uint32_t);

// Round half to even of a value already clamped into a small range.
inline int RoundSmall(double x) {
    constexpr double kMagic = 6755399441055744.0;
    return static_cast<int>((x + kMagic) - kMagic);
}

template <class T>
void Put(std::string& b, T v) {
    char raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.append(raw, sizeof(T));
}

template <class T>
T Take(const char* p) {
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
    FSignalsCount = 0;
    FDBOpened = true;
}

void TDataBaseObj::DB_Close() {
    FSignalsCount = 0;
    FDB.clear();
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
    F_DB_X_CompressionFactor = m > kDbMaxPoints ? static_cast<double>(m) / kDbMaxPoints : 1.0;
    const int points = std::clamp(static_cast<int>(std::nearbyint(m / F_DB_X_CompressionFactor)), 0, kDbMaxPoints);
    SetKolPointsAbs(points);
    if (points > 0 && n > 0) SetArgNaTchkMain(source.ArgNaTchkMain() / (static_cast<double>(points) / n));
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
    auto count = [&](int column, double v) {
        if (v == NoPointValue) return;
        const double y = v * mult + add;
        if (std::isnan(y)) return;
        const int row = RoundSmall(std::clamp(y, 0.0, static_cast<double>(kDbRows - 1)));
        uint32_t& cell = grid[static_cast<size_t>(column) * kDbRows + static_cast<size_t>(row)];
        cell += cell != 0xFFFFFFFFu;  // a full cell stays full
    };
    // Values that need no unit conversion are read straight from the record.
    const bool raw = source.TDRTDT_Vert_Scale() == tvsVAW || source.TDRTDT_SuppressionVerticalScale();
    const int64_t first = source.SegmentedSignal() ? source.CurrSegmentFirstIndex() : 0;
    if (!realTime && raw && first >= 0 && first + n <= kSignalCapacity) {
        const double* re = source.ReVAW().data() + first;
        for (int p = 0; p < n; ++p) {
            const int column = static_cast<int>(p * inv);
            if (column >= points) break;
            count(column, re[p]);
        }
    } else {
        for (int p = 0; p < n; ++p) {
            int column;
            if (realTime) {
                const double x = source.GetX_Quantum_for_PointOfSignal(p);
                if (!(x >= -0.5)) continue;  // left of the screen (or not a number): no column
                column = x >= kDbMaxPoints + 1 ? kDbMaxPoints + 1 : RoundSmall(x);
            } else {
                column = static_cast<int>(p * inv);
            }
            if (column >= points) break;
            count(column, source.GetReAbs(p));
        }
    }
    ++FSignalsCount;
    FInvalidate_DB = true;
    FHistBuilded = FEyeCalculated = FMaskBuilded = false;
}

bool TDataBaseObj::WriteToStream(std::ostream& f, std::string* error) const {
    if (!StoreHeaderIntoBinFile(f, error)) return false;
    std::string b;
    Put<int32_t>(b, FKolSourcePoints);
    Put<double>(b, F_DB_X_CompressionFactor);
    Put<int32_t>(b, FSignalsCount);
    Put<uint8_t>(b, FSource);
    f.write(b.data(), static_cast<std::streamsize>(b.size()));
    // The header's point count tells the reader how many columns follow.
    const size_t cells = std::min(FDB.size(), static_cast<size_t>(std::max(KolPointsAbs(), 0)) * kDbRows);
    f.write(reinterpret_cast<const char*>(FDB.data()), static_cast<std::streamsize>(cells * sizeof(uint32_t)));
    f.flush();
    if (!f) {
        if (error) *error = "the counts could not be written";
        return false;
    }
    return true;
}

bool TDataBaseObj::WriteToBytes(std::string& bytes, std::string* error) const {
    if (KolPointsAbs() != PointCount()) {
        if (error) *error = "the database holds no collection to write";
        return false;
    }
    std::ostringstream f;
    if (!WriteToStream(f, error)) return false;
    bytes = std::move(f).str();
    return true;
}

bool TDataBaseObj::ReadFromStream(std::istream& f, uint64_t size, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (size < kDbHeaderBytes) return fail("the file is shorter than its header (" + std::to_string(size) + " bytes)");
    TSignalFileHeader h;
    if (!ReadHeaderFromBinFile(f, h, error)) return false;
    if (h.KolPoints < 20 || h.KolPoints > kDbMaxPoints)
        return fail("the point count " + std::to_string(h.KolPoints) + " is outside 20..4000");
    char raw[kDbHeaderBytes - kSignalHeaderBytes];
    if (!f.read(raw, sizeof raw)) return fail("the database fields could not be read");
    const int32_t sourcePoints = Take<int32_t>(raw);
    const double factor = Take<double>(raw + 4);
    const int32_t count = Take<int32_t>(raw + 12);
    const uint8_t source = Take<uint8_t>(raw + 16);
    if (source > 7) return fail("the source byte " + std::to_string(source) + " names no source Ch1..F4");
    if (sourcePoints < 1 || sourcePoints > kSignalCapacity)
        return fail("the source point count " + std::to_string(sourcePoints) + " is outside 1..250000");
    if (!std::isfinite(factor) || factor < 1 || factor > static_cast<double>(kSignalCapacity) / kDbMaxPoints)
        return fail("the compression factor is outside 1..62.5");
    if (count < 0) return fail("the waveform count " + std::to_string(count) + " is negative");
    const uint64_t expected = kDbHeaderBytes + static_cast<uint64_t>(h.KolPoints) * kColumnBytes;
    if (size != expected)
        return fail("the file holds " + std::to_string(size) + " bytes, its header asks for " +
                    std::to_string(expected));
    std::vector<uint32_t> grid(static_cast<size_t>(h.KolPoints) * kDbRows);
    if (!f.read(reinterpret_cast<char*>(grid.data()), static_cast<std::streamsize>(grid.size() * sizeof(uint32_t))))
        return fail("the counts could not be read");
    ApplyFileHeader(h);
    FKolSourcePoints = sourcePoints;
    F_DB_X_CompressionFactor = factor;
    FSignalsCount = count;
    FSource = source;
    FDB = std::move(grid);
    FMultVoltToY = 128 / VoltByDivZoom();
    FAddVoltToY = (SmartVertPosition() * 0.125 + 0.5) * 1024 - SmartVertOffset() * FMultVoltToY;
    FInvalidate_DB = true;
    FHistBuilded = FEyeCalculated = FMaskBuilded = false;
    return true;
}

bool TDataBaseObj::ReadFromFile(std::string* error) {
    std::ifstream f(FFileName, std::ios::binary | std::ios::ate);
    if (!f) {
        if (error) *error = "the file could not be opened";
        return false;
    }
    const std::streamoff size = f.tellg();
    f.seekg(0);
    if (size < 0 || !f) {
        if (error) *error = "the file size could not be read";
        return false;
    }
    return ReadFromStream(f, static_cast<uint64_t>(size), error);
}

}  // namespace zs
