/*
 * Turns standard mask files, user mask files, setup texts and sampled waveforms into polygons in
 * screen positions, writes polygons back as text, and edits them from mouse and menu commands. A
 * screen is about 4000 quanta wide (400 per division) and 1024 rows high (128 per division). The
 * builders and the setup reader fill a local shape and hand it over at the end, so a failure
 * leaves the caller's mask as it was. Nominal polygons sit in rows 0..7; with margins they keep to
 * 0..3 and their margin polygons take 4..7. The editing methods change the selected row, then
 * repaint through the View callbacks and report with Changed().
 */
#include "integrity/MaskCurrent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "common/DotFormat.h"
#include "common/IniFileDot.h"
#include "common/NumericProcs.h"
#include "common/TextUtil.h"
#include "core/LanguageForm.h"

namespace zs {

namespace {

double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// Ends a row with a (-1, -1) pair that N does not count, so X and Y are one longer than N. Not
// every row has this pair (auto masks and polygons being drawn do not), so loops must run to N and
// not to X.size().
void EndRow(TMaskRow& r) {
    r.X.push_back(-1);
    r.Y.push_back(-1);
}

std::string General(double v, int digits) { return FloatToStrFDot(ffGeneral, digits, 0, v); }

// A text that does not parse gives false instead of an exception, and so does an infinite or NaN
// value. In that last case v has already been overwritten, so callers must go by the result and
// not by v.
bool ReadDouble(const std::string& t, double& v) {
    try {
        v = StrToFloatDot(t);
        return std::isfinite(v);
    } catch (const std::exception&) {
        return false;
    }
}

// Accepts an optional sign and digits, nothing else: "+5" passes, "1.5" and "-" do not. The limit
// of 12 characters and the digit check keep std::stoll from overflowing or stopping early. v is
// written before the range is checked, so it counts only when the result is true.
bool ReadInt(const std::string& t, long long lo, long long hi, long long& v) {
    const std::string s = TrimBlanks(t);
    if (s.empty() || s.size() > 12) return false;
    size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    v = std::stoll(s);
    return v >= lo && v <= hi;
}

// A user mask's polygon in its screen quanta and rows: each vertex to the nearest whole position on the
// screen (what the writer writes), then thinned until the thinning leaves out nothing more, so that the
// polygon a file gives is the polygon its saved copy gives again.
bool ReadUserMaskPolygonSection(TCustomIniFile_Dot& ini, int n, TMaskVertices& out) {
    if (!ReadMaskPolygonVertices(ini, n, out)) return false;
    // Rounding comes before thinning because both the tolerance and the choice of vertices must
    // come from the positions a saved copy would hold.
    for (size_t i = 0; i < out.X.size(); ++i) {
        out.X[i] = NearestInt(Clamp(out.X[i], 1, 3999));
        out.Y[i] = NearestInt(Clamp(out.Y[i], 1, 1023));
    }
    for (;;) {
        // The tolerance is taken again from the already thinned polygon on each pass. An equal
        // vertex count means that the last pass left nothing out, which ends the loop.
        TMaskVertices thinner = ThinMaskVertices(out, MaskThinningTolerance(out));
        if (thinner.X.size() == out.X.size()) return true;
        out = std::move(thinner);
    }
}

// Polygons named with gaps ("2" alone, "1, 3") move down to 1..K in their order, each margin polygon with
// its own: the shape's rows are filled from the first, as the editor, the file writer and the setup text
// take them.
void CloseGapsBetweenPolygons(TMaskShape& m) {
    const bool margins = m.FMaskMargins != 0;
    std::array<TMaskRow, 8> rows{};
    int k = 0;
    for (int n = 1; n <= m.FQuantityOfPolyGons; ++n) {
        // For "1, 3" with margins, row 2 moves to row 1 and its margin row 6 to row 5, and the
        // count drops from 3 to 2. A row with N of 0 is a number the list did not name.
        if (m.FPolygons[static_cast<size_t>(n - 1)].N == 0) continue;
        rows[static_cast<size_t>(k)] = std::move(m.FPolygons[static_cast<size_t>(n - 1)]);
        if (margins) rows[static_cast<size_t>(k + 4)] = std::move(m.FPolygons[static_cast<size_t>(n + 3)]);
        ++k;
    }
    m.FPolygons = std::move(rows);
    m.FQuantityOfPolyGons = static_cast<uint8_t>(k);
    // Some polygons may have no margin row, so the margin count is only limited to the new number
    // of polygons, not set equal to it.
    if (margins) m.FQuantityOfMarginsPoly = static_cast<uint8_t>(std::min<int>(m.FQuantityOfMarginsPoly, k));
}

// The polygons named by "List of Polygons"; a non-numeric item is an error.
bool ReadPolygonList(TCustomIniFile_Dot& ini, const std::string& path, TMaskShape& out, std::string& error) {
    const std::string list = ini.ReadString("COMMON", "List of Polygons", "");
    const bool user = out.FKindOfMask == komUserMask;
    size_t b = 0;
    bool any = false;
    while (b <= list.size()) {
        // Without a further comma the item runs to the end of the list. Empty items, as from
        // "1,,2" or a trailing comma, are skipped; an entirely empty list leaves any false and is
        // reported as damaged.
        const size_t e = std::min(list.find(',', b), list.size());
        const std::string item = TrimBlanks(list.substr(b, e - b));
        b = e + 1;
        if (item.empty()) continue;
        long long n = 0;
        if (!ReadInt(item, -1000000, 1000000, n)) {
            error = "'" + item + "' is not a valid polygon number in " + path;
            return false;
        }
        // Numbers outside 1..8 are passed over without an error. With margins 5..8 are an error
        // instead, because rows 4..7 then belong to the margin polygons.
        if (n < 1 || n > 8) continue;
        if (out.FMaskMargins != 0 && n > 4) {
            error = "Mask file " + path + " is DAMAGED!";
            return false;
        }
        TMaskVertices v;
        if (!(user ? ReadUserMaskPolygonSection(ini, static_cast<int>(n), v)
                   : ReadMaskPolygonSection(ini, static_cast<int>(n), v))) {
            error = "Mask file " + path + " is DAMAGED!";
            return false;
        }
        // The same vertices are stored twice: once unmoved and once shifted by the margin. A
        // number listed twice simply overwrites its own rows.
        out.StorePolygon(static_cast<int>(n), 0, v);
        if (out.FMaskMargins != 0) out.StorePolygon(static_cast<int>(n), out.FMaskMargins, v);
        any = true;
    }
    if (!any) error = "Mask file " + path + " is DAMAGED!";
    CloseGapsBetweenPolygons(out);
    return any;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
void TMaskShape::ClearPolygons() {
    // Clears rows and counts but leaves the kind, scales and margin settings, so a caller that
    // wants an empty mask must reset those itself.
    FQuantityOfPolyGons = 0;
    FQuantityOfMarginsPoly = 0;
    for (TMaskRow& r : FPolygons) r = TMaskRow{};
}

// Takes each vertex through three steps: eye coordinates to -1..1, the margin shift, then the
// scaling to the screen. The kind, margin type and scales must be set before the call, since every
// step depends on them. m is the margin in percent, 0 for the nominal polygon; a polygon number
// out of range throws.
void TMaskShape::StorePolygon(int n, int m, const TMaskVertices& v) {
    if (n < 1 || n > (m == 0 ? 8 : 4)) throw std::out_of_range("mask polygon " + std::to_string(n));
    // Nominal polygon n goes to row n - 1, its margin polygon to row n + 3. The counts below hold
    // the highest number stored, not the number of calls, so gaps count too until they are closed.
    TMaskRow& row = FPolygons[static_cast<size_t>(m == 0 ? n - 1 : n + 3)];
    if (m == 0)
        FQuantityOfPolyGons = static_cast<uint8_t>(std::max<int>(FQuantityOfPolyGons, n));
    else
        FQuantityOfMarginsPoly = static_cast<uint8_t>(std::max<int>(FQuantityOfMarginsPoly, n));
    // For m = 10, h is 1.1 and k is 0.9; for m = 0 both are 1, which leaves the nominal polygon in
    // place.
    const double h = (100.0 + m) / 100, k = (100.0 - m) / 100;
    // Scales the distance to the nearer of the levels -1 and 1 by k. With k = 0.9, 0.5 becomes
    // 0.55 and 1.5 becomes 1.45, so vertices on either side close in on the level. Values beyond
    // 10000 in size lie far off the screen and stay as they are.
    auto move = [k](double a) {
        if (std::fabs(a) > 10000) return a;
        return a < 0 ? -1 + k * (a + 1) : 1 - k * (1 - a);
    };
    row = TMaskRow{};
    const size_t count = std::min(v.X.size(), v.Y.size());
    for (size_t i = 0; i < count; ++i) {
        double x = v.X[i], y = v.Y[i];
        // Eye files count 0..1 across the bit and between the levels; this centres them, so 0.5
        // becomes exactly 0 and 0.75 becomes 0.5. The y != 0 test for hexagons relies on that
        // exact zero.
        if (FKindOfMask == komStdEye) {
            x = (x - 0.5) * 2;
            y = (y - 0.5) * 2;
        }
        if (FMarginsType != tomNone) {
            // A negative margin shrinks the mask. At m = -10 a y of 0.5 moves in to 0.45, while a
            // y of 1.2, outside the levels, moves away to 1.32. An x at the left or right border
            // is kept, so that shapes reaching the border still reach it.
            if (m < 0) {
                if (!(x <= -0.999 || x >= 0.991)) x *= h;
                y = (y > -1 && y < 1) ? y * h : y * (2 - h);
            } else if (y >= -1 && y <= 1) {
                if (FMarginsType == tomSquare) {
                    x = move(x);
                    y = move(y);
                } else if (FMarginsType == tomHexagon) {
                    // The vertices at mid height are the left and right tips and move sideways;
                    // the others move up or down.
                    if (y != 0)
                        y = move(y);
                    else
                        x = move(x);
                } else if (FMarginsType == tomPolar) {
                    x *= h;
                    y *= h;
                }
            } else {
                y = move(y);
            }
        }
        double X = x, Y = y;
        if (FKindOfMask == komStdEye) {
            // One bit covers x of 800..3200, which is 2400 quanta or 6 divisions, and the two
            // levels fall on rows 256 and 768. This must agree with the time per division of a
            // sixth of the bit period set in BuildStandardMask.
            X = x * 1200 + 2000;
            Y = (y * 0.25 + 0.5) * 1024;
        } else if (FKindOfMask == komStdPulse) {
            // x is in bit periods and starts at Fx0; y is in the file's vertical unit. A y equal
            // to FVolt128 lands on row 512, and one FVoltDiv more on row 640.
            X = x * FBitPeriod / FRazv * 400 + Fx0;
            Y = ((y - FVolt128) / FVoltDiv + 4) * 1024 / 8;
        }
        // User masks reach this point already in screen positions. The limits keep every vertex on
        // the screen and clear of the -1 that ends a row.
        row.X.push_back(Clamp(X, 1, 3999));
        row.Y.push_back(Clamp(Y, 1, 1023));
    }
    row.N = static_cast<int>(count);
    EndRow(row);
}

// Places a region given in bits and levels, with x of 0..1 going to 800..3200 and y of 0..1 to
// rows 256..768, as for an eye. For a margin, each vertex moves along the line from its standard
// to its margin position.
void TMaskShape::StoreTx5000Polygon(int n, int m, const TMaskVertices& s, const TMaskVertices* margin, bool& centred) {
    if (n < 1 || n > (m == 0 ? 8 : 4)) throw std::out_of_range("mask polygon " + std::to_string(n));
    // The flag belongs to the caller and is not reset here: once a polygon starts left of -0.1,
    // this one and all later ones take x = 0 at column 2000 instead of 800. The order of the
    // regions therefore matters.
    if (!s.X.empty() && s.X[0] < -0.1) centred = true;
    TMaskRow& row = FPolygons[static_cast<size_t>(m == 0 ? n - 1 : n + 3)];
    if (m == 0)
        FQuantityOfPolyGons = static_cast<uint8_t>(std::max<int>(FQuantityOfPolyGons, n));
    else
        FQuantityOfMarginsPoly = static_cast<uint8_t>(std::max<int>(FQuantityOfMarginsPoly, n));
    row = TMaskRow{};
    const double f = std::abs(m) / 100.0;
    for (size_t i = 0; i < s.X.size(); ++i) {
        double x = s.X[i], y = s.Y[i];
        // With m = 50 the vertex lies halfway between the two positions. The sign of m plays no
        // part here. Vertices beyond the end of the margin list keep their standard position.
        if (margin && i < margin->X.size()) {
            x += f * (margin->X[i] - x);
            y += f * (margin->Y[i] - y);
        }
        row.X.push_back(Clamp(x * 2400 + (centred ? 2000 : 800), 1, 3999));
        row.Y.push_back(Clamp((y * 0.5 + 0.25) * 1024, 1, 1023));
    }
    row.N = static_cast<int>(s.X.size());
    EndRow(row);
}

// Gives null when there are no polygons, which the side menu takes as "no mask". The caller owns
// the image. Rows without vertices are skipped, since the counts may include a polygon that has no
// margin row.
std::unique_ptr<TMask_Image> TMaskShape::MakeImage() const {
    if (FQuantityOfPolyGons == 0) return nullptr;
    auto image = std::make_unique<TMask_Image>(FMaskMargins != 0, FMaskMargins < 0);
    for (int k = 1; k <= FQuantityOfPolyGons; ++k) {
        const TMaskRow& r = FPolygons[static_cast<size_t>(k - 1)];
        if (r.N > 0) image->AddCurveOfPolygon(false, r.N, r.X.data(), r.Y.data(), false);
    }
    if (FMaskMargins != 0)
        for (int k = 1; k <= FQuantityOfMarginsPoly; ++k) {
            const TMaskRow& r = FPolygons[static_cast<size_t>(k + 3)];
            if (r.N > 0) image->AddCurveOfPolygon(true, r.N, r.X.data(), r.Y.data(), false);
        }
    return image;
}

// ---------------------------------------------------------------------------------------------------
bool BuildStandardMask(const std::string& path, const TMaskRecord& record, int margins, TMaskShape& result,
                       std::string& error) {
    // A false result with an empty error means that the record or its scales do not suit; a text
    // is set when the file is damaged. Callers must go by the result, not by the text.
    error.clear();
    TMaskShape out;
    out.FStdMskName = record.FMaskName;
    out.FKindOfMask = record.FKindOfMask;
    if (out.FKindOfMask == komUserMask || out.FKindOfMask == komNone) return false;
    // Written as a negation so that a NaN bit rate is refused too, before the division below.
    if (!(record.FBitRate > 0)) {
        error = "Mask file " + path + " is DAMAGED!";
        return false;
    }
    out.FBitPeriod = 1 / record.FBitRate;
    out.FMarginsType = record.FTypeOfMargins;
    out.FMaskMargins = margins;
    const bool tx = out.FMarginsType == tom5000 || out.FMarginsType == tom5000NoneMargins;
    if (out.FKindOfMask == komStdEye) {
        // Six divisions hold one bit, to match the 2400 quanta that StorePolygon gives it. The
        // limit of 0.002 takes over once the bit period exceeds 0.012.
        out.FRazv = std::min(out.FBitPeriod / 6, 0.002);
    } else {
        TMemIniFile_Dot ini(path);
        double v = 0;
        // A missing or unreadable value becomes 0 and fails the next check, which keeps
        // StorePolygon from dividing by zero.
        out.FRazv = ReadDouble(ini.ReadString("COMMON", "Time by Division", ""), v) ? v : 0;
        if (out.FRazv < 1e-12) return false;
        double x0 = 0;
        // The file's position is multiplied by 8 to get quanta, so 250 becomes column 2000. A
        // value outside the screen leaves Fx0 at its initial value and is not an error.
        if (ReadDouble(ini.ReadString("COMMON", "X of Begin Time", ""), x0) && x0 * 8 > 0 && x0 * 8 < 4000)
            out.Fx0 = static_cast<uint16_t>(NearestInt(x0 * 8));
        out.FVoltDiv = ReadDouble(ini.ReadString("COMMON", "Value by Division", ""), v) ? v : 0;
        if (out.FVoltDiv < 1e-4) return false;
        out.FVolt128 = ReadDouble(ini.ReadString("COMMON", "Middle Value", ""), v) ? v : 0;
    }
    if (tx) {
        std::vector<TTx5000Region> regions;
        if (!ReadTx5000Regions(path, margins, regions)) {
            error = "Mask file " + path + " is DAMAGED!";
            return false;
        }
        bool centred = false;
        // Regions beyond the rows available are left out: four with margins, eight without. A
        // region without margin data gets only its nominal polygon.
        for (size_t i = 0; i < regions.size() && i < (margins != 0 ? 4u : 8u); ++i) {
            const int n = static_cast<int>(i) + 1;
            out.StoreTx5000Polygon(n, 0, regions[i].Std, nullptr, centred);
            if (margins != 0 && regions[i].HasMargin)
                out.StoreTx5000Polygon(n, margins, regions[i].Std, &regions[i].Margin, centred);
        }
    } else {
        TMemIniFile_Dot ini(path);
        if (!ReadPolygonList(ini, path, out, error)) return false;
    }
    result = std::move(out);
    return true;
}

bool BuildUserMask(const std::string& path, TMaskShape& result, std::string& error) {
    error.clear();
    TMemIniFile_Dot ini(path);
    // Any other signature is refused without an error text, as this is then not a user mask at
    // all. A scale below its limit is refused in the same way further down.
    if (ini.ReadString("COMMON", "Signature", "") != "User Mask") return false;
    TMaskShape out;
    // Must be set before the polygons are read: ReadPolygonList picks the user mask reader by it,
    // and StorePolygon then leaves the positions unscaled.
    out.FKindOfMask = komUserMask;
    double v = 0;
    out.FRazv = ReadDouble(ini.ReadString("COMMON", "Time by Division", ""), v) ? v : 0;
    if (out.FRazv < 1e-12) return false;
    out.FVoltDiv = ReadDouble(ini.ReadString("COMMON", "Value by Division", ""), v) ? v : 0;
    if (out.FVoltDiv < 1e-4) return false;
    out.FVolt128 = ReadDouble(ini.ReadString("COMMON", "Middle Value", ""), v) ? v : 0;
    if (!ReadPolygonList(ini, path, out, error)) return false;
    result = std::move(out);
    return true;
}

// Returns the text of a user mask file and writes nothing to disk. Keys that a user mask has no
// value for are still set, with empty text. The scales come from the caller, not from the shape's
// own fields.
std::string UserMaskFileText(const TMaskShape& m, double timePerDiv, double voltPerDiv, double offset) {
    TIniContent c;
    const char* const S = "COMMON";
    c.SetValue(S, "Signature", "User Mask");
    for (const char* k : {"Mask Name", "Bit Rate", "Type of Mask", "Type of Line"}) c.SetValue(S, k, "");
    c.SetValue(S, "Time by Division", General(timePerDiv, 5));
    c.SetValue(S, "X of Begin Time", "0");
    c.SetValue(S, "Value by Division", General(voltPerDiv, 5));
    c.SetValue(S, "Middle Value", General(offset, 5));
    for (const char* k : {"Divisions by 1 of Eye", "Central Value of Eye", "Margins Possible"}) c.SetValue(S, k, "");
    // Only polygons of three vertices or more, numbered 1..K without gaps: what the reader takes back.
    std::vector<const TMaskRow*> rows;
    for (int p = 1; p <= m.FQuantityOfPolyGons; ++p)
        if (m.FPolygons[static_cast<size_t>(p - 1)].N >= 3) rows.push_back(&m.FPolygons[static_cast<size_t>(p - 1)]);
    // Three polygons give "1, 2, 3", whatever rows they came from. Without any the list is empty,
    // and BuildUserMask would refuse the file.
    std::string list;
    for (size_t p = 1; p <= rows.size(); ++p) list += (p > 1 ? ", " : "") + std::to_string(p);
    c.SetValue(S, "List of Polygons", list);
    for (size_t p = 1; p <= rows.size(); ++p) {
        const TMaskRow& r = *rows[p - 1];
        const std::string sec = "Polygon " + std::to_string(p);
        c.SetValue(sec, "Number of Vertex", std::to_string(r.N));
        for (int i = 0; i < r.N; ++i)
            c.SetValue(sec, "Vertex " + std::to_string(i + 1),
                       std::to_string(NearestInt(r.X[static_cast<size_t>(i)])) + ", " +
                           std::to_string(NearestInt(r.Y[static_cast<size_t>(i)])));
    }
    return c.Text();
}

// ---------------------------------------------------------------------------------------------------
namespace {

// Each vertex ends with an underscore, as in "100,200_300,400_". Running to N keeps the ending -1
// pair out of the text.
std::string PolygonText(const TMaskRow& r) {
    std::string t;
    for (int i = 0; i < r.N; ++i)
        t += std::to_string(NearestInt(r.X[static_cast<size_t>(i)])) + "," +
             std::to_string(NearestInt(r.Y[static_cast<size_t>(i)])) + "_";
    return t;
}

bool ReadPolygonText(const std::string& t, TMaskRow& row, std::string& error) {
    row = TMaskRow{};
    size_t b = 0, pairs = 0;
    while (b < t.size()) {
        const size_t e = std::min(t.find('_', b), t.size());
        const std::string pair = t.substr(b, e - b);
        b = e + 1;
        if (TrimBlanks(pair).empty()) continue;
        const size_t comma = pair.find(',');
        long long x = 0, y = 0;
        if (comma == std::string::npos || !ReadInt(pair.substr(0, comma), -32768, 32767, x) ||
            !ReadInt(pair.substr(comma + 1), -32768, 32767, y)) {
            error = "bad vertex \"" + pair + "\" in the mask's setup text";
            return false;
        }
        // Counted before the next check, so pairs that are skipped there still use up the limit.
        if (++pairs > static_cast<size_t>(kMaxSetupPairs)) {
            error = "a mask polygon of the setup text holds more than " + std::to_string(kMaxSetupPairs) + " vertices";
            return false;
        }
        // An x of -1 marks the end pair of a row, not a vertex. EndRow adds a fresh one below.
        if (x == -1) continue;
        row.X.push_back(static_cast<double>(x));
        row.Y.push_back(static_cast<double>(y));
    }
    row.N = static_cast<int>(row.X.size());
    if (row.N < 3) {
        error = "a mask polygon of the setup text has fewer than 3 vertices";
        return false;
    }
    EndRow(row);
    return true;
}

}  // namespace

// Writes the mask as "key=value" items, the form ReadMaskSetupText takes back; a new key needs a
// change in both. An empty mask is just "#Poly=0". Margin rows are written as drawn, with the
// shift already in them, so reading them back needs no margin calculation.
std::string MaskSetupText(const TMaskShape& m) {
    std::vector<std::string> items{"#Poly=" + std::to_string(m.FQuantityOfPolyGons)};
    if (m.FQuantityOfPolyGons != 0) {
        items.push_back("BitP=" + General(m.FBitPeriod, 6));
        items.push_back("TB=" + General(m.FRazv, 6));
        items.push_back("X0=" + std::to_string(m.Fx0));
        items.push_back("VDiv=" + General(m.FVoltDiv, 3));
        items.push_back("V0=" + General(m.FVolt128, 3));
        items.push_back("StdI=" + std::to_string(m.FStandardIndex));
        items.push_back("MskI=" + std::to_string(m.FMskIndex));
        items.push_back("MskNm=" + m.FStdMskName);
        items.push_back("Marg=" + std::to_string(m.FMaskMargins));
        items.push_back("Kind=" + std::to_string(static_cast<int>(m.FKindOfMask)));
        for (int k = 1; k <= m.FQuantityOfPolyGons; ++k)
            items.push_back("Poly" + std::to_string(k) + "=" + PolygonText(m.FPolygons[static_cast<size_t>(k - 1)]));
        if (m.FMaskMargins != 0) {
            items.push_back("#MgPly=" + std::to_string(m.FQuantityOfMarginsPoly));
            for (int k = 1; k <= m.FQuantityOfMarginsPoly; ++k)
                items.push_back("MgPly" + std::to_string(k) + "=" +
                                PolygonText(m.FPolygons[static_cast<size_t>(k + 3)]));
        }
    }
    return ToCommaText(items);
}

bool ReadMaskSetupText(const std::string& text, TMaskShape& result, std::string& error) {
    // The items go into a map, so their order does not matter, unknown keys are ignored and a
    // repeated key takes its last value. The split is at the first '=', which lets a mask name
    // contain that character.
    std::map<std::string, std::string> v;
    for (const std::string& item : FromCommaText(TrimBlanks(text))) {
        const size_t eq = item.find('=');
        if (eq != std::string::npos) v[item.substr(0, eq)] = item.substr(eq + 1);
    }
    auto integer = [&](const char* key, long long lo, long long hi, long long& out) {
        const auto it = v.find(key);
        if (it != v.end() && ReadInt(it->second, lo, hi, out)) return true;
        error = std::string("the mask's setup text has no valid \"") + key + "\"";
        return false;
    };
    auto real = [&](const char* key, double& out) {
        const auto it = v.find(key);
        if (it != v.end() && ReadDouble(it->second, out)) return true;
        error = std::string("the mask's setup text has no valid \"") + key + "\"";
        return false;
    };
    TMaskShape out;
    long long n = 0;
    if (!integer("#Poly", 0, 8, n)) return false;
    if (n > 0) {
        long long x0 = 0, si = 0, mi = 0, marg = 0, kind = 0;
        if (!real("BitP", out.FBitPeriod) || !real("TB", out.FRazv) || !integer("X0", 0, 4000, x0) ||
            !real("VDiv", out.FVoltDiv) || !real("V0", out.FVolt128) || !integer("StdI", -1, 1000000, si) ||
            !integer("MskI", -1, 1000000, mi) || !integer("Marg", -100, 100, marg) || !integer("Kind", 0, 4, kind))
            return false;
        out.Fx0 = static_cast<uint16_t>(x0);
        out.FStandardIndex = static_cast<int32_t>(si);
        out.FMskIndex = static_cast<int32_t>(mi);
        // The name is optional: without the key it becomes empty, while the keys before it are
        // required.
        out.FStdMskName = v["MskNm"];
        out.FMaskMargins = static_cast<int32_t>(marg);
        out.FKindOfMask = static_cast<TKindOfMask>(kind);
        // Checked before any row is filled, because a fifth polygon would land in the first margin
        // row.
        if (marg != 0 && n > 4) {
            error = "a mask with margins holds at most 4 polygons";
            return false;
        }
        for (int k = 1; k <= n; ++k) {
            const auto it = v.find("Poly" + std::to_string(k));
            if (it == v.end() || !ReadPolygonText(it->second, out.FPolygons[static_cast<size_t>(k - 1)], error)) {
                if (error.empty()) error = "the mask's setup text has no \"Poly" + std::to_string(k) + "\"";
                return false;
            }
        }
        out.FQuantityOfPolyGons = static_cast<uint8_t>(n);
        if (marg != 0) {
            long long mg = 0;
            if (!integer("#MgPly", 0, 4, mg)) return false;
            // The margin count is read on its own and may differ from the number of polygons.
            for (int k = 1; k <= mg; ++k) {
                const auto it = v.find("MgPly" + std::to_string(k));
                if (it == v.end() || !ReadPolygonText(it->second, out.FPolygons[static_cast<size_t>(k + 3)], error)) {
                    if (error.empty()) error = "the mask's setup text has no \"MgPly" + std::to_string(k) + "\"";
                    return false;
                }
            }
            out.FQuantityOfMarginsPoly = static_cast<uint8_t>(mg);
        }
    }
    result = std::move(out);
    return true;
}

// ---------------------------------------------------------------------------------------------------
TEyeForMask MeasureEyeForMask(const std::vector<std::pair<double, double>>& points, double bitPeriod) {
    // The result fills in stages: Levels tells whether One and Zero are valid, Crossing whether
    // the phase is valid too. Each early return hands back what has been found so far, so callers
    // must test both flags.
    TEyeForMask r;
    std::vector<double> values;
    values.reserve(points.size());
    for (const auto& [t, v] : points)
        if (std::isfinite(t) && std::isfinite(v)) values.push_back(v);
    if (values.size() < 4) return r;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double middle = (*lo + *hi) / 2;
    if (!(*hi > *lo)) return r;
    std::vector<double> upper, lower;
    // Values are split at the middle of their full range and each half gives its median, which a
    // few overshoots hardly move. For 0, 0, 0, 1, 1, 1.2 the split is at 0.6, and the levels come
    // out as 0 and 1, not 1.2.
    for (const double v : values) (v > middle ? upper : lower).push_back(v);
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    if (upper.empty() || lower.empty()) return r;
    r.One = median(upper);
    r.Zero = median(lower);
    r.Levels = r.One > r.Zero;
    if (!r.Levels || !(bitPeriod > 0)) return r;
    // The points of an edge near the middle level lie about its crossing, rising and falling edges
    // alike; their times, folded into one bit, give the crossing's phase. The record need not be one
    // waveform in time order: sampled over many triggers it is the eye itself.
    const double cross = (r.One + r.Zero) / 2, band = (r.One - r.Zero) / 4;
    // Times are averaged as angles, not as numbers. Crossings at 0.98 and 0.02 of a bit then
    // average to the bit's boundary, where a plain mean would give 0.5. With levels 0 and 1,
    // points strictly between 0.25 and 0.75 take part.
    double sumC = 0, sumS = 0;
    int n = 0;
    const double w = 2 * M_PI / bitPeriod;
    for (const auto& [t, v] : points) {
        if (!std::isfinite(t) || !std::isfinite(v) || std::fabs(v - cross) >= band) continue;
        sumC += std::cos(w * t);
        sumS += std::sin(w * t);
        ++n;
    }
    // Crossings scattered over the whole bit (an untriggered signal) have no phase.
    if (n == 0 || std::hypot(sumC, sumS) < 0.5 * n) return r;
    // Reached only when the summed unit vectors keep at least half their greatest possible length,
    // that is, when the crossings agree well enough. atan2 gives between minus half and plus half
    // a bit; the negative part moves up by one period, so -0.1 of a bit becomes 0.9.
    double phase = std::atan2(sumS, sumC) / w;
    if (phase < 0) phase += bitPeriod;
    r.Crossing = true;
    r.CrossingPhase = phase;
    return r;
}

// Reduces the points to one row per column for BuildAutoMask. Columns run from 0 to 4002, and when
// several points fall into one column the last one counts.
bool AutoMaskColumns(const std::vector<std::pair<double, double>>& points, std::vector<int>& w) {
    constexpr int kCols = 4003;
    w.assign(kCols, 0);
    std::vector<bool> filled(kCols, false);
    for (const auto& [col, row] : points) {
        if (!std::isfinite(col) || !std::isfinite(row)) continue;
        const double c = std::nearbyint(col);
        if (c < 0 || c > kCols - 1) continue;  // off the screen
        const size_t i = static_cast<size_t>(c);
        w[i] = static_cast<int>(Clamp(std::nearbyint(row), 1, 1023));
        filled[i] = true;
    }
    int first = -1, last = -1;
    // Holes between two filled columns are joined by a straight line: 100 in column 10 and 140 in
    // column 14 give 110, 120 and 130 between them. The first filled column has nothing to its
    // left to join to.
    for (int c = 0; c < kCols; ++c)
        if (filled[static_cast<size_t>(c)]) {
            if (first < 0)
                first = c;
            else if (last + 1 < c)
                for (int g = last + 1; g < c; ++g)
                    w[static_cast<size_t>(g)] = NearestInt(
                        InterpolateLinear(g, w[static_cast<size_t>(c)], c, w[static_cast<size_t>(last)], last));
            last = c;
        }
    if (first < 0) return false;
    // Columns outside the record repeat its first or last value, so the auto mask has a level at
    // every column.
    for (int c = 0; c < first; ++c) w[static_cast<size_t>(c)] = w[static_cast<size_t>(first)];
    for (int c = last + 1; c < kCols; ++c) w[static_cast<size_t>(c)] = w[static_cast<size_t>(last)];
    return true;
}

// Makes two polygons around the trace: one from row 1 up to the trace lowered by DY, one from row
// 1023 down to the trace raised by DY, both widened by DX columns. A trace at 500 with DY = 20
// gives borders at 480 and 520. The whole of out is replaced, so scales set in it earlier are
// lost.
void BuildAutoMask(const std::vector<int>& w, int DX, int DY, TMaskShape& out) {
    if (w.size() < 4001) throw std::out_of_range("auto mask needs 4001 columns");
    if (DX < 0 || DX > 1000 || DY < 0 || DY > 32767) throw std::out_of_range("auto mask deltas out of range");
    constexpr int kLast = 4000;
    // Only columns DX..lim have DX neighbours on both sides. The polygons stay within them.
    const int lim = kLast - DX;
    TMaskShape m;
    m.FKindOfMask = komAutoMask;
    for (const int sign : {-1, 1}) {
        const int edge = sign < 0 ? 1 : 1023;
        std::vector<int> b(kLast + 1), orig(kLast + 1);
        for (int c = 0; c <= kLast; ++c)
            b[static_cast<size_t>(c)] = std::clamp(w[static_cast<size_t>(c)] + sign * DY, 1, 1023);
        // The widening must read the unwidened border; taking neighbours from b would spread a
        // peak further with each pass.
        orig = b;
        // Each column takes the outermost value within DX columns on either side. With DX = 2, a
        // peak in column 100 sets the border in columns 98..102.
        for (int d = -DX; d <= DX; ++d) {
            if (d == 0) continue;
            const int ad = std::abs(d);
            for (int c = ad; c <= kLast - ad; ++c) {
                const int o = orig[static_cast<size_t>(c + d)];
                int& x = b[static_cast<size_t>(c)];
                x = sign > 0 ? std::max(x, o) : std::min(x, o);
            }
        }
        std::vector<bool> absent(kLast + 1, false);
        for (int c = 0; c <= kLast; ++c)
            if (c < DX || c > lim) absent[static_cast<size_t>(c)] = true;
        auto B = [&](int c) { return b[static_cast<size_t>(c)]; };
        // Flat runs of at least 100 columns keep their ends only.
        for (int c = DX; c < 3900 - DX;) {
            // The loop's limit keeps c + 100 below lim, so the test stays within the widened
            // columns.
            bool flat = true;
            for (int i = 1; i <= 100 && flat; ++i) flat = B(c + i) == B(c);
            if (!flat) {
                ++c;
                continue;
            }
            int e = c + 100;
            while (e + 1 <= lim && B(e + 1) == B(c)) ++e;
            for (int i = c + 1; i < e; ++i) absent[static_cast<size_t>(i)] = true;
            // Column e is kept as the run's end, so the search goes on behind it.
            c = e + 1;
        }
        // Straight stretches keep their ends only.
        const double t = std::max(std::min(DX, DY) / 10.0, 0.53);
        // Tells whether the border from c to c + s stays within t rows of the line joining its
        // ends. A column already removed makes it fail, so a stretch cannot swallow a flat run or
        // its ends. The tolerance t is a tenth of the smaller delta but at least 0.53: deltas of
        // 20 and 10 give 1 row.
        auto straight = [&](int c, int s) {
            if (s <= 1) return true;
            if (absent[static_cast<size_t>(c + s)]) return false;
            const double slope = static_cast<double>(B(c + s) - B(c)) / s;
            for (int i = 1; i < s; ++i) {
                if (absent[static_cast<size_t>(c + i)]) return false;
                if (std::fabs(B(c + i) - (B(c) + slope * i)) > t) return false;
            }
            return true;
        };
        for (int c = DX; c < lim;) {
            if (absent[static_cast<size_t>(c)]) {
                ++c;
                continue;
            }
            // Looks for a long stretch by halving steps: from 512, a failure tries 256, a success
            // there 384, a failure there 320, and so on. best keeps the longest length that
            // passed, because the last length tried may have failed.
            const int most = std::min(512, lim - c);
            int s = most, step = 256, best = 0;
            for (;;) {
                const bool ok = straight(c, s);
                if (ok) {
                    best = std::max(best, s);
                    if (c + s >= lim) break;
                }
                if (step == 0) break;
                s = std::clamp(ok ? s + step : s - step, 1, most);
                step /= 2;
            }
            if (best <= 1) {
                ++c;
                continue;
            }
            for (int i = c + 1; i < c + best; ++i) absent[static_cast<size_t>(i)] = true;
            // The end of one stretch is the start of the next, so neighbouring stretches share a
            // vertex.
            c += best;
        }
        // The count serves as the index of the next free row, 0 and then 1. The first and last
        // vertices lie on the screen's border row and close the area between it and the trace.
        TMaskRow& row = m.FPolygons[m.FQuantityOfPolyGons];
        row.X.push_back(DX);
        row.Y.push_back(edge);
        for (int c = DX; c <= lim; ++c)
            if (!absent[static_cast<size_t>(c)]) {
                row.X.push_back(c);
                row.Y.push_back(B(c));
            }
        row.X.push_back(lim);
        row.Y.push_back(edge);
        row.N = static_cast<int>(row.X.size());
        ++m.FQuantityOfPolyGons;
    }
    out = std::move(m);
}

// ---------------------------------------------------------------------------------------------------
void TCurrentMask::AssignShape(const TMaskShape& s) { static_cast<TMaskShape&>(*this) = s; }

// Empties the mask and ends any selection, drag or polygon entry. It does not redraw, so a visible
// edit view must be refreshed by the caller.
void TCurrentMask::SetInitValueOfCurrentMask() {
    ClearPolygons();
    FKindOfMask = komNone;
    FSelectedPoly = FSelectedVertex = -1;
    FDraggingPoly = FDraggingVertex = false;
    FEnteringPolygonMode = FEnteringPolygonBegin = false;
    Changed();
}

// Turns the mask into freely editable polygons. Without margins the limit rises from 4 to 8
// polygons, so old margin rows are emptied; otherwise they would remain in rows meant for new
// polygons.
void TCurrentMask::MarkMaskAsUser() {
    FKindOfMask = komUserMask;
    FMaskMargins = 0;
    FMarginsType = tomNone;
    // The margin rows become free rows for polygons 5..8.
    for (int k = 4; k < 8; ++k)
        if (k >= FQuantityOfPolyGons) FPolygons[static_cast<size_t>(k)] = TMaskRow{};
    FQuantityOfMarginsPoly = 0;
}

// Later polygons move down one row to keep the rows without gaps. Their indices change, so callers
// clear the selection first. An index out of range, including the -1 of "nothing selected", does
// nothing.
void TCurrentMask::RemovePolygonAt(int p) {
    if (p < 0 || p >= FQuantityOfPolyGons) return;
    for (int k = p; k + 1 < FQuantityOfPolyGons; ++k)
        FPolygons[static_cast<size_t>(k)] = FPolygons[static_cast<size_t>(k + 1)];
    FPolygons[static_cast<size_t>(FQuantityOfPolyGons - 1)] = TMaskRow{};
    --FQuantityOfPolyGons;
    if (FQuantityOfPolyGons == 0) {
        FSelectedPoly = FSelectedVertex = -1;
        FKindOfMask = komNone;
    }
    Changed();
}

// Ignores an index out of range, so callers may pass -1 or an old selection unchecked.
void TCurrentMask::Repaint(int slot) {
    if (slot < 0 || slot >= FQuantityOfPolyGons || !View.Paint) return;
    View.Paint(slot, FPolygons[static_cast<size_t>(slot)], slot == FSelectedPoly,
               slot == FSelectedPoly ? FSelectedVertex : -1);
}

// After a removal the polygons have new slots, so the whole edit layer is dropped and drawn again
// instead of repainting single slots.
void TCurrentMask::PaintAll() {
    if (View.Remove) View.Remove();
    if (View.Show) View.Show();
}

// Handles a press while a polygon is being entered. The first press makes two vertices on one
// spot: a fixed one and a floating one that follows the pointer. Each later press fixes the
// floating vertex and adds a new one. A press less than 40 columns and 16 rows from the first
// vertex closes the polygon instead.
void TCurrentMask::AddVertexToEnteringPolygon(int x, int y) {
    if (FEnteringPolygonBegin) {
        if (FSelectedPoly < 0 || FSelectedPoly >= FQuantityOfPolyGons) return;
        TMaskRow& r = FPolygons[static_cast<size_t>(FSelectedPoly)];
        if (std::abs(x - r.X[0]) < 40 && std::abs(y - r.Y[0]) < 16) return CheckAndCloseOrDeleteLastEnteringPolygon();
        // The floating vertex is where the press is, even when no move brought it there.
        if (FSelectedVertex >= 0 && FSelectedVertex < r.N) {
            r.X[static_cast<size_t>(FSelectedVertex)] = Clamp(x, 0, 4000);
            r.Y[static_cast<size_t>(FSelectedVertex)] = Clamp(y, 0, 1024);
        }
        r.X.resize(static_cast<size_t>(r.N));
        r.Y.resize(static_cast<size_t>(r.N));
        r.X.push_back(x);
        r.Y.push_back(y);
        r.N = static_cast<int>(r.X.size());
        FSelectedVertex = r.N - 1;
    } else {
        // With eight polygons there is no free row, so the press is ignored.
        if (FQuantityOfPolyGons >= 8) return;
        FSelectedPoly = FQuantityOfPolyGons;
        FPolygons[static_cast<size_t>(FSelectedPoly)] = TMaskRow{2, {double(x), double(x)}, {double(y), double(y)}};
        FEnteringPolygonBegin = true;
        FSelectedVertex = 1;
        ++FQuantityOfPolyGons;
    }
    // The new floating vertex moves from here by the pointer's moves.
    MMouseDownX = x;
    MMouseDownY = y;
    Repaint(FSelectedPoly);
    Changed();
}

// Ends the entry of a polygon, keeping it if it has enough vertices and removing it otherwise. If
// no polygon was begun, it just leaves the entering mode.
void TCurrentMask::CheckAndCloseOrDeleteLastEnteringPolygon() {
    if (!FEnteringPolygonBegin || FSelectedPoly < 0 || FSelectedPoly >= FQuantityOfPolyGons) {
        FEnteringPolygonBegin = false;
        FEnteringPolygonMode = false;
        Changed();
        return;
    }
    FEnteringPolygonMode = FEnteringPolygonBegin = false;
    TMaskRow& r = FPolygons[static_cast<size_t>(FSelectedPoly)];
    // N still counts the floating vertex. Four means three fixed ones, enough for a polygon; three
    // means only two, and the polygon is dropped.
    if (r.N > 3) {
        --r.N;  // the floating vertex
        r.X.resize(static_cast<size_t>(r.N));
        r.Y.resize(static_cast<size_t>(r.N));
        FSelectedVertex = std::min(FSelectedVertex, r.N - 1);
        if (View.Clear) View.Clear(FSelectedPoly);
        Repaint(FSelectedPoly);
    } else {
        // The index is saved and the selection cleared before the removal, as another polygon may
        // move into this row.
        const int p = FSelectedPoly;
        FSelectedPoly = FSelectedVertex = -1;
        RemovePolygonAt(p);
        PaintAll();
    }
    Changed();
}

// Selecting and dragging take separate presses: the first press on a vertex selects it, a press on
// the selected vertex starts its drag. A press inside the selected polygon first releases the
// vertex and drags the polygon only when none is selected. A press elsewhere moves the selection
// to the polygon hit, or clears it.
void TCurrentMask::MouseDoun(int poly, int vertex, int x, int y) {
    if (poly >= 0 && poly == FSelectedPoly) {
        if (vertex == -1) {
            if (FSelectedVertex == -1) {
                FDraggingPoly = true;
            } else {
                FSelectedVertex = -1;
                Repaint(poly);
            }
        } else if (vertex == FSelectedVertex) {
            FDraggingVertex = true;
        } else {
            FSelectedVertex = vertex;
            Repaint(poly);
        }
        if (Dragging()) {
            // MouseMove works with differences from this point, so it must be set when a drag
            // begins or the shape would jump.
            MMouseDownX = x;
            MMouseDownY = y;
        }
    } else {
        const int old = FSelectedPoly;
        // Cleared before the repaint, so that the old polygon is drawn as not selected.
        FSelectedPoly = FSelectedVertex = -1;
        Repaint(old);
        if (poly >= 0 && poly < FQuantityOfPolyGons) {
            FSelectedPoly = poly;
            Repaint(poly);
        }
    }
    Changed();
}

void TCurrentMask::MouseMove(int x, int y) {
    int dx = x - MMouseDownX, dy = y - MMouseDownY;
    if (FSelectedPoly < 0 || FSelectedPoly >= FQuantityOfPolyGons) return;
    TMaskRow& r = FPolygons[static_cast<size_t>(FSelectedPoly)];
    // While a polygon is being entered, the floating vertex follows the pointer without a drag.
    if (FDraggingVertex || FEnteringPolygonBegin) {
        if (FSelectedVertex < 0 || FSelectedVertex >= r.N) return;
        const size_t v = static_cast<size_t>(FSelectedVertex);
        r.X[v] = Clamp(r.X[v] + dx, 0, 4000);
        r.Y[v] = Clamp(r.Y[v] + dy, 0, 1024);
    } else if (FDraggingPoly) {
        int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
        for (int i = 0; i < r.N; ++i) {
            minX = std::min(minX, NearestInt(r.X[static_cast<size_t>(i)]));
            maxX = std::max(maxX, NearestInt(r.X[static_cast<size_t>(i)]));
            minY = std::min(minY, NearestInt(r.Y[static_cast<size_t>(i)]));
            maxY = std::max(maxY, NearestInt(r.Y[static_cast<size_t>(i)]));
        }
        // The step is cut so that the whole outline stays on the screen and keeps its shape. With
        // the rightmost vertex at 3950 a step of 100 becomes 50; with the leftmost at 30 a step of
        // -50 becomes -30.
        dx = std::max(std::min(dx, 4000 - maxX), -minX);
        dy = std::max(std::min(dy, 1024 - maxY), -minY);
        for (int i = 0; i < r.N; ++i) {
            r.X[static_cast<size_t>(i)] += dx;
            r.Y[static_cast<size_t>(i)] += dy;
        }
    } else {
        return;
    }
    Repaint(FSelectedPoly);
    MMouseDownX = x;
    MMouseDownY = y;
}

// Only switches the mode on; the polygon itself is made by the first press in
// AddVertexToEnteringPolygon. An entry still open is closed or dropped first, so that no floating
// vertex remains.
void TCurrentMask::BeginEnteringNewPolygon() {
    if (FEnteringPolygonBegin) CheckAndCloseOrDeleteLastEnteringPolygon();
    if (FSelectedPoly >= FQuantityOfPolyGons) FSelectedPoly = FSelectedVertex = -1;
    if (FSelectedPoly >= 0) {
        const int old = FSelectedPoly;
        FSelectedPoly = FSelectedVertex = -1;
        Repaint(old);
    }
    FEnteringPolygonMode = true;
    FEnteringPolygonBegin = false;
    Changed();
}

void TCurrentMask::AddVertexAfterSelected() {
    if (FSelectedPoly < 0 || FSelectedPoly >= FQuantityOfPolyGons) return;
    TMaskRow& r = FPolygons[static_cast<size_t>(FSelectedPoly)];
    if (FSelectedVertex < 0 || FSelectedVertex >= r.N) return;
    // The neighbour of the last vertex is the first, so the closing edge can be split as well.
    // Vertices (100,100) and (300,200) get (200,150) between them, and the new vertex becomes the
    // selected one.
    const size_t v = static_cast<size_t>(FSelectedVertex), next = (v + 1) % static_cast<size_t>(r.N);
    const double mx = (r.X[v] + r.X[next]) / 2, my = (r.Y[v] + r.Y[next]) / 2;
    // Drops the ending -1 pair, which would otherwise become part of the polygon once a vertex is
    // added behind the last one.
    r.X.resize(static_cast<size_t>(r.N));
    r.Y.resize(static_cast<size_t>(r.N));
    r.X.insert(r.X.begin() + static_cast<std::ptrdiff_t>(v + 1), mx);
    r.Y.insert(r.Y.begin() + static_cast<std::ptrdiff_t>(v + 1), my);
    ++r.N;
    FSelectedVertex = static_cast<int>(v + 1);
    Repaint(FSelectedPoly);
    Changed();
}

void TCurrentMask::DelSelectedVertex() {
    if (FSelectedPoly < 0 || FSelectedPoly >= FQuantityOfPolyGons) return;
    TMaskRow& r = FPolygons[static_cast<size_t>(FSelectedPoly)];
    if (FSelectedVertex < 0 || FSelectedVertex >= r.N) return;
    // Taken before N changes. Otherwise the selection keeps its index and so passes to the next
    // vertex; after the last one it wraps to vertex 0.
    const bool wasLast = FSelectedVertex == r.N - 1;
    r.X.resize(static_cast<size_t>(r.N));
    r.Y.resize(static_cast<size_t>(r.N));
    r.X.erase(r.X.begin() + FSelectedVertex);
    r.Y.erase(r.Y.begin() + FSelectedVertex);
    --r.N;
    if (wasLast) FSelectedVertex = 0;
    // Two vertices enclose no area, so the whole polygon goes. The layer is then rebuilt, because
    // later polygons have changed slots.
    if (r.N < 3) {
        const int p = FSelectedPoly;
        FSelectedPoly = FSelectedVertex = -1;
        RemovePolygonAt(p);
        PaintAll();
    } else {
        if (View.Clear) View.Clear(FSelectedPoly);
        Repaint(FSelectedPoly);
    }
    Changed();
}

void TCurrentMask::DelSelectedPolygon() {
    if (View.Remove) View.Remove();
    // The index is saved before the selection is cleared, because the removal needs it. The edit
    // layer goes before the rows move and returns afterwards, so it shows the new numbering.
    const int p = FSelectedPoly;
    FEnteringPolygonMode = FEnteringPolygonBegin = false;
    FDraggingVertex = false;
    FSelectedPoly = FSelectedVertex = -1;
    RemovePolygonAt(p);
    if (View.Show) View.Show();
    Changed();
}

}  // namespace zs
