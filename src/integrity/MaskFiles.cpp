/*
 * Turns mask files into records, vertex lists and regions, and orders the folders that hold them.
 * Standards come first: FillList lists the sub-folders, arranges them and probes each with
 * FindMaskInDirOrFillListOfMasks, whose full run later lists the masks of one folder. The
 * signature read from a file decides whether its ini keys are used or LoadMaskAsTX5000 parses it
 * as text. Polygons are read separately from the lists: ini sections go through ReadVertex and are
 * thinned, while text blocks go through TxBlocks and keep all their vertices. Damaged input is
 * reported by return values, and the number parser's exceptions end in ReadNumber.
 */
#include "integrity/MaskFiles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "common/DotFormat.h"
#include "common/IniFileDot.h"
#include "common/TextUtil.h"
#include "framework/ValueText.h"

namespace zs {

namespace fs = std::filesystem;

namespace {

// Stands in for "MAX" and, negated, for "MIN". MaskThinningTolerance recognises these vertices by
// exact comparison, so both places must use the same value.
constexpr double kMaxY = 1000000;

// Gives bare names, not paths, in byte order, because a directory iterator promises no order. A
// folder that can't be opened gives an empty list instead of an exception.
std::vector<std::string> SortedEntries(const std::string& folder, bool directories, const std::string& ext) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const bool dir = it->is_directory(ec);
        if (directories != dir) continue;
        const std::string name = it->path().filename().string();
        // The name must be longer than the extension, so a file called just ".msk" is left out.
        // The case of the extension doesn't matter.
        if (!directories && !(name.size() > ext.size() && SameTextAscii(name.substr(name.size() - ext.size()), ext)))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// False for text that doesn't parse and for infinities and NaN. In the latter case v has already
// been overwritten, so a caller that goes on after a failure must set its own value.
bool ReadNumber(const std::string& text, double& v) {
    try {
        v = StrToFloatDot(text);
        return std::isfinite(v);
    } catch (const std::exception&) {
        return false;
    }
}

// "x, y" with y a number, "MAX" or "MIN".
bool ReadVertex(const std::string& text, double& x, double& y) {
    std::string t = TrimBlanks(text);
    // The first comma separates the coordinates, so a decimal comma in x would cut the number:
    // "0.2, MAX" gives x = 0.2 and y = 1000000.
    const size_t comma = t.find(',');
    if (comma == std::string::npos) return false;
    std::string ys = TrimBlanks(t.substr(comma + 1));
    if (!ys.empty() && ys.back() == ',') ys = TrimBlanks(ys.substr(0, ys.size() - 1));  // one trailing comma
    if (!ReadNumber(TrimBlanks(t.substr(0, comma)), x)) return false;
    if (SameTextAscii(ys, "MAX"))
        y = kMaxY;
    else if (SameTextAscii(ys, "MIN"))
        y = -kMaxY;
    else if (!ReadNumber(ys, y))
        return false;
    return true;
}

// Blank lines are dropped and the rest trimmed, so TxBlocks can find the lines of a block by fixed
// offsets and the readers can expect the signature at index 0.
std::vector<std::string> TextLines(const std::string& fileName, bool& ok) {
    std::vector<std::string> lines;
    std::string bytes;
    ok = ReadWholeFile(fileName, bytes);
    std::istringstream in(std::move(bytes));
    for (std::string line; ok && std::getline(in, line);) {
        line = TrimBlanks(line);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

const char* const kRegionNumber = "/* Region Number";
const char* const kRegionType = "/* Region Type";
const char* const kVertices = "/* Number of vertices";

std::string AfterComment(const std::string& line) {
    const size_t e = line.find("*/");
    return TrimBlanks(e == std::string::npos ? std::string() : line.substr(e + 2));
}

// V may hold a partly read list when Ok is false, so Ok must be checked before the vertices are
// used.
struct TTxBlock {
    int Region = 0;
    std::string Type;
    TMaskVertices V;
    bool Ok = false;
};

// Each "Region Number" line opens a block, followed by its type, its vertex count and that many
// vertex lines. A malformed block is still added, with Ok false, so that ReadTx5000Regions can
// tell where to stop.
std::vector<TTxBlock> TxBlocks(const std::vector<std::string>& lines) {
    std::vector<TTxBlock> blocks;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!StartsWithAscii(lines[i], kRegionNumber)) continue;
        TTxBlock b;
        double r = 0;
        // An unreadable number becomes region 0, which is never looked up because the search
        // begins at 1.
        if (!ReadNumber(AfterComment(lines[i]), r)) r = 0;
        b.Region = static_cast<int>(r);
        if (i + 2 < lines.size() && StartsWithAscii(lines[i + 1], kRegionType) &&
            StartsWithAscii(lines[i + 2], kVertices)) {
            b.Type = UpperAscii(AfterComment(lines[i + 1]));
            double n = 0;
            // The last vertex stands at index i + 2 + n, which must exist. With the header at
            // index 4 and n = 4 the vertices take 7 to 10, so at least 11 lines are needed. The
            // range check comes first, which keeps the cast to size_t valid.
            if (ReadNumber(AfterComment(lines[i + 2]), n) && n >= 1 && n <= 100000 &&
                i + 2 + static_cast<size_t>(n) < lines.size()) {
                b.Ok = true;
                for (size_t k = 0; k < static_cast<size_t>(n) && b.Ok; ++k) {
                    double x = 0, y = 0;
                    b.Ok = ReadVertex(UpperAscii(lines[i + 3 + k]), x, y);
                    b.V.X.push_back(x);
                    b.V.Y.push_back(y);
                }
            }
        }
        blocks.push_back(std::move(b));
    }
    return blocks;
}

}  // namespace

// "622 Mb/s" splits at the first blank into 622 and "Mb/s", giving 622e6. Only the first letter of
// the unit counts and its case is ignored, so "m" means mega here, not milli. A missing or unknown
// unit leaves the number unscaled.
double ParseMaskBitRate(const std::string& text) {
    const std::string t = TrimBlanks(text);
    const size_t blank = t.find(' ');
    double v = 0;
    if (!ReadNumber(t.substr(0, blank), v)) return 0;
    const std::string unit = blank == std::string::npos ? std::string() : TrimBlanks(t.substr(blank));
    if (unit.empty()) return v;
    switch (unit[0]) {
        case 'K':
        case 'k': return v * 1e3;
        case 'M':
        case 'm': return v * 1e6;
        case 'G':
        case 'g': return v * 1e9;
        case 'T':
        case 't': return v * 1e12;
        default: return v;
    }
}

TTypeOfMargins ParseTypeOfMargins(const std::string& text) {
    const std::string t = UpperAscii(TrimBlanks(text));
    if (t == "SQUARE") return tomSquare;
    if (t == "HEXAGON") return tomHexagon;
    if (t == "POLAR") return tomPolar;
    return tomNone;
}

// Anything but "EYE" and "PULSE", an empty text included, counts as a user mask; the listing then
// doesn't read margins for it.
TKindOfMask ParseKindOfMask(const std::string& text) {
    const std::string t = UpperAscii(TrimBlanks(text));
    if (t == "EYE") return komStdEye;
    if (t == "PULSE") return komStdPulse;
    return komUserMask;
}

std::string MaskFileTitle(const std::string& path) { return fs::path(path).stem().string(); }

// Stretches a line from anchor a to end b for as long as every vertex between stays within the
// tolerance in y. When one doesn't, the vertex before b is kept and becomes the new anchor. With
// (0,0), (1,0), (2,0), (3,5) and tolerance 0.1 the line to (2,0) holds, the one to (3,5) fails, so
// (2,0) is kept and only (1,0) goes.
TMaskVertices ThinMaskVertices(const TMaskVertices& v, double tolerance) {
    const size_t n = std::min(v.X.size(), v.Y.size());
    if (n < 3) return v;
    TMaskVertices out;
    auto keep = [&](size_t i) {
        out.X.push_back(v.X[i]);
        out.Y.push_back(v.Y[i]);
    };
    keep(0);
    size_t a = 0, b = 2;  // 0-based anchor and end
    for (;;) {
        const double dx = v.X[b] - v.X[a];
        // Avoids a division by zero on a vertical line. The slope is practically flat, so the
        // vertices between are compared with the anchor's y, and those on a tall vertical run are
        // kept.
        const double slope = dx == 0 ? 1e-20 : (v.Y[b] - v.Y[a]) / dx;
        bool straight = true;
        for (size_t i = a + 1; i < b && straight; ++i)
            straight = std::fabs(v.Y[i] - (v.Y[a] + (v.X[i] - v.X[a]) * slope)) <= tolerance;
        if (straight) {
            if (b == n - 1) break;
            ++b;
        } else {
            keep(b - 1);
            // b stays where it is. No vertex lies between the new anchor and b, so the next pass
            // is straight and moves on, which guarantees that the loop ends.
            a = b - 1;
        }
    }
    // The loop is left only with b at the last vertex, so this keeps the end of the polygon.
    keep(b);
    // Thinned to fewer than three vertices the polygon would enclose nothing and no reader would take
    // it back: it keeps its vertices (they lie on one line).
    if (out.X.size() < 3) return v;
    return out;
}

bool ReadMaskPolygonVertices(TCustomIniFile_Dot& ini, int n, TMaskVertices& out) {
    const std::string section = "Polygon " + std::to_string(n);
    // The result is emptied first and filled only after the last vertex has been read, so a
    // damaged polygon leaves no partial list behind.
    out = {};
    const int count = ini.ReadInteger(section, "Number of Vertex", 0);
    // Fewer than three vertices enclose nothing: such a polygon counts as damaged as well.
    if (count < 3 || count > 100000) return false;
    TMaskVertices v;
    for (int i = 1; i <= count; ++i) {
        double x = 0, y = 0;
        // A missing "Vertex i" key reads as an empty text, has no comma and so makes the whole
        // polygon fail.
        if (!ReadVertex(ini.ReadString(section, "Vertex " + std::to_string(i), ""), x, y)) return false;
        v.X.push_back(x);
        v.Y.push_back(y);
    }
    out = std::move(v);
    return true;
}

double MaskThinningTolerance(const TMaskVertices& v) {
    double low = kMaxY, high = -kMaxY;
    for (const double y : v.Y)
        if (std::fabs(y) != kMaxY) {
            low = std::min(low, y);
            high = std::max(high, y);
        }
    return (high - low) / 500;
}

bool ReadMaskPolygonSection(TCustomIniFile_Dot& ini, int n, TMaskVertices& out) {
    if (!ReadMaskPolygonVertices(ini, n, out)) return false;
    out = ThinMaskVertices(out, MaskThinningTolerance(out));
    return true;
}

// The record is filled while the lines are read, so after a false return it may hold some new
// fields and must be dropped.
bool LoadMaskAsTX5000(const std::string& fileName, TMaskRecord& r,
                      const std::function<bool(double)>& bandwidthExceeded) {
    r.FMaskName = MaskFileTitle(fileName);
    r.FKindOfMask = komStdEye;
    bool ok = false;
    const std::vector<std::string> lines = TextLines(fileName, ok);
    if (!ok || lines.empty() || lines[0] != "MASK_FILE_TX5000") return false;
    int stdN = 0, maxN = 0, minN = 0;
    for (const std::string& line : lines) {
        // A quoted line replaces the title taken from the file name; its first and last characters
        // are cut off.
        if (line.size() >= 2 && line[0] == '"') {
            r.FMaskName = line.substr(1, line.size() - 2);
        } else if (StartsWithAscii(line, ":MTES:SCAL:XDEL ")) {
            double period = 0;
            // The prefix is 16 characters long, and the rest is the bit period. It must be
            // positive because the rate is its inverse: 1e-10 gives 1e10.
            if (!ReadNumber(TrimBlanks(line.substr(16)), period) || period <= 0) return false;
            r.FBitRate = 1 / period;
            r.FBitRateS =
                TrimBlanks(FormatValueWithPrefix(ammBoth, 5, false, r.FBitRate, false, false, true, "")) + "bps";
        } else if (StartsWithAscii(line, kRegionType)) {
            const std::string t = UpperAscii(line);
            if (t.find("MARGIN_MAX") != std::string::npos)
                ++maxN;
            else if (t.find("MARGIN_MIN") != std::string::npos)
                ++minN;
            else if (t.find("STD") != std::string::npos)
                ++stdN;
        }
    }
    // The caller is asked only above 4e9, and its true refuses the mask. Without a callback every
    // rate is accepted.
    if (r.FBitRate > 4e9 && bandwidthExceeded && bandwidthExceeded(r.FBitRate)) return false;
    // Margins count as present only when the three kinds are equally frequent: 3, 3 and 3 give
    // tom5000, while 3, 0 and 0 give tom5000NoneMargins.
    r.FTypeOfMargins = stdN == maxN && maxN == minN ? tom5000 : tom5000NoneMargins;
    return true;
}

bool ReadTx5000Regions(const std::string& fileName, int margin, std::vector<TTx5000Region>& regions) {
    regions.clear();
    bool ok = false;
    const std::vector<std::string> lines = TextLines(fileName, ok);
    if (!ok || lines.empty() || lines[0] != "MASK_FILE_TX5000") return false;
    const std::vector<TTxBlock> blocks = TxBlocks(lines);
    // Margin types match as a part of the type text, but "STD" must match whole, so a longer type
    // that contains it isn't taken for the mask itself. The first matching block wins.
    auto find = [&](int region, const char* type) -> const TTxBlock* {
        for (const TTxBlock& b : blocks)
            if (b.Region == region && b.Type.find(type) != std::string::npos &&
                (std::string(type) != "STD" || b.Type == "STD"))
                return &b;
        return nullptr;
    };
    for (int n = 1; n <= 8; ++n) {
        const TTxBlock* s = find(n, "STD");
        // A gap ends the reading but keeps the regions before it, so the result always runs from
        // region 1 without holes.
        if (!s || !s->Ok) break;
        TTx5000Region r;
        r.Std = s->V;
        if (margin != 0) {
            const TTxBlock* m = find(n, margin > 0 ? "MARGIN_MAX" : "MARGIN_MIN");
            // A missing or damaged margin block only leaves HasMargin false and the region is
            // still used. A readable block with another vertex count ends the list instead.
            if (m && m->Ok) {
                if (m->V.X.size() != s->V.X.size()) break;  // the blocks of one region have equal counts
                r.Margin = m->V;
                r.HasMargin = true;
            }
        }
        regions.push_back(std::move(r));
    }
    return !regions.empty();
}

// ---------------------------------------------------------------------------------------------------
bool TListOfMasksInCurrentStandard::FindMaskInDirOrFillListOfMasks(const std::string& dir, bool FindOnly,
                                                                   const std::function<bool(double)>& bandwidthExceeded,
                                                                   std::string* error) {
    // The list is emptied with FindOnly as well, so probing with an object loses the masks it
    // held. FillList uses its own object for that.
    FRecords.clear();
    for (const std::string& file : SortedEntries(dir, false, ".msk")) {
        if (static_cast<int>(FRecords.size()) >= kMax) break;
        // Plain joining: dir must already end with a separator.
        const std::string path = dir + file;
        TMaskRecord r;
        r.FMaskFileName = file;
        TMemIniFile_Dot ini(path);
        const std::string signature = ini.ReadString("COMMON", "Signature", "???");
        if (signature == "Standard Mask") {
            if (FindOnly) return true;
            r.FMaskName = ini.ReadString("COMMON", "Mask Name", "");
            // Shown by its file name; the file itself stays as it is (the program folder is read-only).
            if (r.FMaskName.empty()) r.FMaskName = MaskFileTitle(file);
            r.FBitRateS = ini.ReadString("COMMON", "Bit Rate", "");
            if (TrimBlanks(r.FBitRateS).empty()) {
                if (error) *error = "No Bit Rate in Mask File " + path;
                // The masks read so far stay in the list and are still sorted below, so the result
                // can be true although `error` is set.
                break;
            }
            r.FBitRate = ParseMaskBitRate(r.FBitRateS);
            r.FTypeofLine = ini.ReadString("COMMON", "Type of Line", "");
            r.FKindOfMask = ParseKindOfMask(ini.ReadString("COMMON", "Type of Mask", ""));
            if (r.FKindOfMask == komStdEye)
                r.FTypeOfMargins = ParseTypeOfMargins(ini.ReadString("COMMON", "Type of Margins", ""));
            FRecords.push_back(std::move(r));
        } else if (signature == "???") {
            if (!LoadMaskAsTX5000(path, r, bandwidthExceeded)) continue;
            if (FindOnly) return true;
            FRecords.push_back(std::move(r));
        }
    }
    if (FindOnly) return false;
    // The files were visited in name order, and the stable sort keeps that order for masks equal
    // in both rate and name.
    std::stable_sort(FRecords.begin(), FRecords.end(), [](const TMaskRecord& a, const TMaskRecord& b) {
        if (a.FBitRate != b.FBitRate) return a.FBitRate < b.FBitRate;
        return a.FMaskName < b.FMaskName;
    });
    return !FRecords.empty();
}

// ---------------------------------------------------------------------------------------------------
bool TListOfStandards::FillList(const std::string& folder, const std::function<bool(double)>& bandwidthExceeded) {
    // Kept because GetStdMaskDir builds its paths from it later.
    FFolder = folder;
    FRecords.clear();
    FQuantityOfNotEmptyStandards = 0;
    for (const std::string& dir : SortedEntries(folder, true, "")) {
        if (static_cast<int>(FRecords.size()) >= kMax) break;
        TStandardRecord r;
        r.FStandardDir = dir;
        FRecords.push_back(std::move(r));
    }
    TMemIniFile_Dot list(folder + "StandardMasks.ini");
    // Entries before p have their final place. With folders A, B, C and a range of C, A the swaps
    // give C, B, A and then C, A, B, with p = 2. A listed name without a folder is passed over and
    // takes no place.
    size_t p = 0;
    for (size_t j = 1; j <= FRecords.size(); ++j) {
        const std::string name = list.ReadString("RANGE", std::to_string(j), "Not Found");
        // The keys must be numbered without a gap: the first missing number ends the given order.
        if (name == "Not Found") break;
        for (size_t i = p; i < FRecords.size(); ++i)
            if (FRecords[i].FStandardDir == name) {
                std::swap(FRecords[i], FRecords[p]);
                ++p;
                break;
            }
    }
    // The swaps have disturbed the order of the folders not listed, so they are sorted by name
    // again.
    std::sort(FRecords.begin() + static_cast<std::ptrdiff_t>(p), FRecords.end(),
              [](const TStandardRecord& a, const TStandardRecord& b) { return a.FStandardDir < b.FStandardDir; });
    TListOfMasksInCurrentStandard probe;
    for (TStandardRecord& r : FRecords) {
        r.FHelpContext = list.ReadInteger("HELP", r.FStandardDir, 0);
        const std::string dir = folder + r.FStandardDir + "/";
        const bool usable = probe.FindMaskInDirOrFillListOfMasks(dir, true, bandwidthExceeded);
        TMemIniFile_Dot std(dir + "Standard.ini");
        r.FStandardName = std.ReadString("COMMON", "Standard Name", "");
        if (r.FStandardName.empty()) r.FStandardName = r.FStandardDir;  // not written back: read-only folder
        // Numbers only the usable standards, after the final order is set: usable, empty, usable
        // gives 0, -1, 1.
        r.FFilledNumber = usable ? static_cast<int16_t>(FQuantityOfNotEmptyStandards++) : int16_t{-1};
    }
    return FQuantityOfNotEmptyStandards > 0;
}

// Turns a number among the filled standards into an index in the whole list. The test for >= 0
// keeps a request for -1 from matching an empty standard.
int16_t TListOfStandards::GetNumberOfStandard(int FilledStandard) const {
    for (size_t i = 0; i < FRecords.size(); ++i)
        if (FRecords[i].FFilledNumber == FilledStandard && FilledStandard >= 0) return static_cast<int16_t>(i);
    return -1;
}

std::string TListOfStandards::GetStdMaskDir(int FilledStandard) const {
    const int i = GetNumberOfStandard(FilledStandard);
    return i < 0 ? std::string() : FFolder + FRecords[static_cast<size_t>(i)].FStandardDir + "/";
}

}  // namespace zs
