#pragma once
// The standard masks shipped in the program folder (one sub-folder per standard with its "Standard.ini"
// and ".msk" files, ordered by "StandardMasks.ini"), the list of masks of the selected standard, and the
// readers of the mask file forms: ini masks (".msk" standard, ".zcm" user) and the older series' text
// masks. The program folder is only read: names missing from a file are taken from the file name.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zs {

class TCustomIniFile_Dot;

enum TKindOfMask : uint8_t { komNone, komStdEye, komStdPulse, komAutoMask, komUserMask };
enum TTypeOfMargins : uint8_t { tomNone, tomSquare, tomHexagon, tomPolar, tom5000, tom5000NoneMargins };

struct TStandardRecord {
    std::string FStandardDir;
    std::string FStandardName;
    int16_t FFilledNumber = -1;
    int32_t FHelpContext = 0;
};

class TListOfStandards {
public:
    static constexpr int kMax = 32;
    // Rebuilds the list from the standard-mask folder (path ending with "/"); true when a standard holds
    // a usable mask. `bandwidthExceeded` (may be empty) refuses older-series masks beyond the model.
    bool FillList(const std::string& folder, const std::function<bool(double)>& bandwidthExceeded = {});
    int16_t GetNumberOfStandard(int FilledStandard) const;
    std::string GetStdMaskDir(int FilledStandard) const;

    int QuantityOfStandards() const { return static_cast<int>(FRecords.size()); }
    int QuantityOfNotEmptyStandards() const { return FQuantityOfNotEmptyStandards; }
    std::string DirName(int i) const {
        return InRange(i) ? FRecords[static_cast<size_t>(i)].FStandardDir : std::string();
    }
    std::string StdName(int i) const {
        return InRange(i) ? FRecords[static_cast<size_t>(i)].FStandardName : std::string();
    }
    int FilledNumber(int i) const { return InRange(i) ? FRecords[static_cast<size_t>(i)].FFilledNumber : -1; }
    int StdHelpContext(int i) const { return InRange(i) ? FRecords[static_cast<size_t>(i)].FHelpContext : 0; }
    // The display name of filled standard n ("" for none).
    std::string FilledName(int n) const { return StdName(GetNumberOfStandard(n)); }

private:
    bool InRange(int i) const { return i >= 0 && i < QuantityOfStandards(); }
    std::string FFolder;
    std::vector<TStandardRecord> FRecords;
    int FQuantityOfNotEmptyStandards = 0;
};

struct TMaskRecord {
    std::string FMaskFileName;
    std::string FMaskName;
    std::string FBitRateS;
    std::string FTypeofLine;
    double FBitRate = 0;
    TKindOfMask FKindOfMask = komNone;
    TTypeOfMargins FTypeOfMargins = tomNone;
};

class TListOfMasksInCurrentStandard {
public:
    static constexpr int kMax = 201;
    // With FindOnly: whether the folder holds a usable mask. Otherwise fills the list (at most kMax
    // masks; further files are left out) sorted by bit rate, then name, and answers whether it is
    // non-empty. A standard mask without "Bit Rate" stops the listing; `error` then tells it.
    bool FindMaskInDirOrFillListOfMasks(const std::string& dir, bool FindOnly,
                                        const std::function<bool(double)>& bandwidthExceeded = {},
                                        std::string* error = nullptr);
    int QuantityOfMasks() const { return static_cast<int>(FRecords.size()); }
    const TMaskRecord* Record(int i) const {
        return i >= 0 && i < QuantityOfMasks() ? &FRecords[static_cast<size_t>(i)] : nullptr;
    }
    std::string MaskFile(int i) const { return Record(i) ? Record(i)->FMaskFileName : std::string(); }
    std::string MaskName(int i) const { return Record(i) ? Record(i)->FMaskName : std::string(); }
    double BitRate(int i) const { return Record(i) ? Record(i)->FBitRate : 0; }
    std::string BitRateS(int i) const { return Record(i) ? Record(i)->FBitRateS : std::string(); }
    std::string TypeofLine(int i) const { return Record(i) ? Record(i)->FTypeofLine : std::string(); }
    TKindOfMask KindOfMask(int i) const { return Record(i) ? Record(i)->FKindOfMask : komNone; }
    TTypeOfMargins TypeOfMargins(int i) const { return Record(i) ? Record(i)->FTypeOfMargins : tomNone; }
    void Clear() { FRecords.clear(); }

private:
    std::vector<TMaskRecord> FRecords;
};

// "10.3125 Gb/s" -> 10.3125e9 (the letter after the blank scales: K, M, G, T); 0 when unreadable.
double ParseMaskBitRate(const std::string& text);
TTypeOfMargins ParseTypeOfMargins(const std::string& text);
TKindOfMask ParseKindOfMask(const std::string& text);

// The file name without folder and extension.
std::string MaskFileTitle(const std::string& path);

// Fills the record from an older-series text mask; false when it is none or unreadable.
bool LoadMaskAsTX5000(const std::string& fileName, TMaskRecord& MaskRecord,
                      const std::function<bool(double)>& bandwidthExceeded = {});

// One polygon as a file gives it: coordinates of the mask's kind ("MAX"/"MIN" as +-1e6).
struct TMaskVertices {
    std::vector<double> X, Y;
};

// Reads section "Polygon n" and thins it; false (damaged) with fewer than three vertices or a bad one.
bool ReadMaskPolygonSection(TCustomIniFile_Dot& ini, int n, TMaskVertices& out);
// The same without the thinning.
bool ReadMaskPolygonVertices(TCustomIniFile_Dot& ini, int n, TMaskVertices& out);
// The thinning's tolerance: the span of the vertices' numeric y ("MAX" and "MIN" left out) / 500.
double MaskThinningTolerance(const TMaskVertices& v);
// Leaves out the vertices that lie within `tolerance` of the straight line between their neighbours
// kept (the first and the last are always kept); a polygon never drops below three vertices.
TMaskVertices ThinMaskVertices(const TMaskVertices& v, double tolerance);

// The older series' regions: each region's STD block, and its MARGIN_MAX (margin > 0) or MARGIN_MIN
// (margin < 0) block, with equal vertex counts.
struct TTx5000Region {
    TMaskVertices Std, Margin;
    bool HasMargin = false;
};
// Regions 1.. until the first that fails; false when not even region 1 reads.
bool ReadTx5000Regions(const std::string& fileName, int margin, std::vector<TTx5000Region>& regions);

}  // namespace zs
