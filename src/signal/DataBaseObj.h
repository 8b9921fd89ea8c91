#pragma once
// The waveform database: a hit count of many acquisitions of one source, one column of 1024 rows per
// database point (row 0 at the bottom of the screen), kept across acquisitions and stored in ".wdb"
// files. It is the signal object of source DB, so the display and the scales treat it like any other.
//
// A cell saturates at 4294967295 hits instead of overflowing (the file keeps 32-bit counts).
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/LargePages.h"
#include "signal/SignalObj.h"

namespace zs {

inline constexpr int kDbRows = 1024;
inline constexpr int kDbMaxPoints = 4000;
inline constexpr size_t kDbHeaderBytes = 361;  // the signal header and the four fields of the database
// The grid: 16 MB when full, one 4 KB column a point, so that the points of one waveform each touch a page
// of their own; in large pages they touch a few.
using TDbCounts = std::vector<uint32_t, TLargePageAllocator<uint32_t>>;

// A ".wdb" file read and checked whole, not yet taken by a database.
struct TDataBaseFile {
    TSignalFileHeader Header;
    int32_t SourcePoints = 0;
    double CompressionFactor = 1;
    int32_t SignalsCount = 0;
    uint8_t Source = 0;
    TDbCounts Counts;  // Header.KolPoints columns of kDbRows counts, row 0 first
};

// A signal object with a hit grid.
class TDB_CustomObj : public TCustomSignalObj {
public:
    using TCustomSignalObj::TCustomSignalObj;
    // Marks the picture for redrawing.
    void InvalidateQev() { FInvalidate_DB = true; }
    bool DrawingInvalid() const { return FInvalidate_DB; }
    void SetDrawingValid() { FInvalidate_DB = false; }
    // The count of one cell; a point or row outside the grid is a range error.
    uint32_t GetHintsOnThePoint(int XPoint, int YPoit) const;
    int PointCount() const { return static_cast<int>(FDB.size() / kDbRows); }
    // The 1024 counts of a point, row 0 first.
    const uint32_t* Column(int i) const { return FDB.data() + static_cast<size_t>(i) * kDbRows; }

protected:
    TDbCounts FDB;
    bool FInvalidate_DB = false;
};

// The global waveform database (signal index 13).
class TDataBaseObj : public TDB_CustomObj {
public:
    using TDB_CustomObj::TDB_CustomObj;

    void StartDB();
    void DB_Close();
    bool DB_Open() const { return FDBOpened; }
    void AssignFileName(const std::string& Value) { FFileName = Value; }
    const std::string& FileName() const { return FFileName; }
    // Sets the source and starts collecting.
    void SelectSource(int Value);
    int Source() const { return FSource; }
    bool Collecting() const { return FCollecting2; }
    void SetCollecting(bool v) { FCollecting2 = v; }
    bool HistBuilded() const { return FHistBuilded; }
    void SetHistBuilded(bool v) { FHistBuilded = v; }
    bool EyeCalculated() const { return FEyeCalculated; }
    void MarkEyeCalculated() { FEyeCalculated = true; }
    bool MaskBuilded() const { return FMaskBuilded; }
    void MarkMaskBuilded() { FMaskBuilded = true; }
    int HintID() const { return FHintID; }
    void SetHintID(int id) { FHintID = id; }

    int32_t KolSourcePoints() const { return FKolSourcePoints; }
    double CompressionFactor() const { return F_DB_X_CompressionFactor; }
    int32_t GetSignalsCount() const { return FSignalsCount; }
    // The sum of all counts over the displayed points.
    uint64_t GetNumberOfSamples() const;
    double MultVoltToY() const { return FMultVoltToY; }
    double AddVoltToY() const { return FAddVoltToY; }

    // The first waveform: takes the source's description and lays out a zeroed grid. realTime: the
    // source's screen holds 4000 columns whatever its point count.
    void PrepareFromSource(const TSignalObj& source, bool realTime);
    // Counts the present points of one waveform and the waveform itself.
    void AddWaveform(const TSignalObj& source, bool realTime);

    // The file forms. Write: the bytes of the file, false with the reason when there is no collection.
    // Read: a refused file leaves the object as it was.
    bool WriteToBytes(std::string& bytes, std::string* error) const;
    bool ReadFromFile(std::string* error);
    bool WriteToStream(std::ostream& f, std::string* error) const;
    bool ReadFromStream(std::istream& f, uint64_t size, std::string* error);
    // Reading in two steps, so that a caller can let go of the database it shows only for a good file.
    // ParseFile checks every field against what it must agree with before the counts are read: the
    // signal header (its own checks, then 20..4000 points, unit texts that are text, positive time and
    // vertical divisions as the header's display takes them), the source byte (Ch1..F4), the source's
    // point count (1..250000) and the compression factor that together give the point count (1 and as
    // many points as the source, or 4000 points: 1 in real-time sampling, the source's points / 4000
    // for a longer source), a waveform count of 0 or more, a file size of exactly the header and 4096
    // bytes a point; then the counts, whose sum cannot pass the waveforms times the source's points.
    static bool ParseFile(std::istream& f, uint64_t size, TDataBaseFile& file, std::string* error);
    static bool ParseFile(const std::string& path, TDataBaseFile& file, std::string* error);
    // Takes a parsed file as the database's contents.
    void TakeFile(TDataBaseFile&& file);

private:
    int32_t FKolSourcePoints = 0;
    double F_DB_X_CompressionFactor = 1;
    int32_t FSignalsCount = 0;
    uint8_t FSource = 0;
    int32_t FHintID = 0;
    std::string FFileName;
    bool FCollecting2 = false;
    bool FHistBuilded = false;
    bool FEyeCalculated = false;
    bool FMaskBuilded = false;
    bool FDBOpened = false;
    double FMultVoltToY = 0;
    double FAddVoltToY = 0;
    // The cell of each point of the waveform being added (-1: it counts nothing).
    std::vector<int32_t> FCellOfPoint;
};

}  // namespace zs
