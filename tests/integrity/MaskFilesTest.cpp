// The standard-mask folder and the mask files: listing on a read-only install, ordering, limits, the
// values read from a file, the coordinate and margin mapping, refused damaged files, and the texts a
// user mask and a setup keep.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/IniFileDot.h"
#include "integrity/MaskCurrent.h"
#include "integrity/MaskFiles.h"
#include "support/TempDir.h"

namespace zs {
namespace {

namespace fs = std::filesystem;

// The parent folders are made first because std::ofstream creates files but not directories.
// Binary mode keeps the line ends exactly as given, and the temporary stream closes at the end of
// the statement, so the file is complete on disk when the next call reads it.
void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Builds a one-polygon standard mask. With no polygon text the section holds a square from 0.3 to
// 0.7 on both axes. A caller's text replaces the whole body of [Polygon 1], so it must bring its
// own "Number of Vertex" line; the damaged-file cases rely on that to give a wrong count.
std::string EyeMask(const std::string& name, const std::string& rate, const std::string& polygon = "") {
    return "[COMMON]\nSignature=Standard Mask\nMask Name=" + name + "\nBit Rate=" + rate +
           "\nType of Mask=EYE\nType of Margins=SQUARE\nList of Polygons=1\n\n[Polygon 1]\n" +
           (polygon.empty()
                ? "Number of Vertex=4\nVertex 1=0.3, 0.3\nVertex 2=0.7, 0.3\nVertex 3=0.7, 0.7\nVertex 4=0.3, 0.7\n"
                : polygon);
}

TEST(MaskFilesTest, BitRatesMarginsAndKindsReadAsWritten) {
    struct TRate {
        const char* Text;
        double Value;
    };
    // The letter before the bit unit sets the power of ten: 622.08 with M gives 622.08e6, and 2400
    // with none stays 2400. The ending may be b, b/s, bit/s or bps. Text without a number gives 0,
    // not an error.
    for (const TRate& r : {TRate{"10.3125 Gb/s", 10.3125e9}, TRate{"622.08 Mbit/s", 622.08e6}, TRate{"2400 bps", 2400},
                           TRate{"155.52 kb/s", 155.52e3}, TRate{"1 Tb", 1e12}, TRate{"garbage", 0}})
        EXPECT_DOUBLE_EQ(ParseMaskBitRate(r.Text), r.Value) << r.Text;
    // Surrounding blanks and letter case do not matter. An unknown word falls back to tomNone
    // here, but to komUserMask for the kind of mask below.
    EXPECT_EQ(ParseTypeOfMargins("  hexagon "), tomHexagon);
    EXPECT_EQ(ParseTypeOfMargins("Polar"), tomPolar);
    EXPECT_EQ(ParseTypeOfMargins("round"), tomNone);
    EXPECT_EQ(ParseKindOfMask("pulse"), komStdPulse);
    EXPECT_EQ(ParseKindOfMask("eye"), komStdEye);
    EXPECT_EQ(ParseKindOfMask("other"), komUserMask);
}

// The shipped folder is read-only after an install: listing must never write into it.
TEST(MaskFilesTest, ListingAReadOnlyFolderOrdersStandardsAndWritesNothing) {
    test::TempDir dir;
    const std::string f = dir.Path() + "/Standard/";
    // The [RANGE] keys give the order by number, and [HELP] maps a folder name to its help
    // context. Key 2 names a folder that is not created, while key 3 is still expected to count.
    Write(f + "StandardMasks.ini", "[RANGE]\n1=Zeta\n2=Missing\n3=Alpha\n[HELP]\nZeta=77\n");
    Write(f + "Zeta/a.msk", EyeMask("", "1 Gb/s"));  // no name: shown by its file name
    Write(f + "Zeta/Standard.ini", "[COMMON]\n");    // no name: shown by its folder name
    Write(f + "Beta/b.msk", EyeMask("B", "1 Gb/s"));
    Write(f + "Beta/Standard.ini", "[COMMON]\nStandard Name=Beta Std\n");
    Write(f + "Alpha/u.msk", "[COMMON]\nSignature=User Mask\n");  // a user mask only: not usable
    Write(f + "Gamma/g.msk", EyeMask("G", "2 Gb/s"));
    // Taken before the listing, so that a rewrite of the file shows even if its content came out
    // the same.
    const auto before = fs::last_write_time(f + "Zeta/a.msk");
    // The empty name stands for the root folder itself. Mode 0555 still lets the folders be read
    // and entered, but refuses new files in them. A process running as root is not bound by these
    // modes; then the write time and the absent name checked below are what can reveal a write.
    for (const char* d : {"", "Zeta", "Beta", "Alpha", "Gamma"}) ::chmod((f + d).c_str(), 0555);
    ::chmod((f + "Zeta/a.msk").c_str(), 0444);
    ::chmod((f + "Zeta/Standard.ini").c_str(), 0444);

    TListOfStandards list;
    ASSERT_TRUE(list.FillList(f));
    // A named folder that does not exist is skipped; the ordering goes on with the next key.
    ASSERT_EQ(list.QuantityOfStandards(), 4);
    // Zeta and Alpha come from keys 1 and 3. Beta and Gamma have no key and follow in name order.
    EXPECT_EQ(list.DirName(0), "Zeta");
    EXPECT_EQ(list.DirName(1), "Alpha");
    EXPECT_EQ(list.DirName(2), "Beta");
    EXPECT_EQ(list.DirName(3), "Gamma");
    EXPECT_EQ(list.StdName(0), "Zeta");
    EXPECT_EQ(list.StdHelpContext(0), 77);
    // Two numberings are in use. DirName, StdName and FilledNumber take the place in the full list
    // of four; FilledName and GetStdMaskDir take the place among the standards with a usable mask.
    // Alpha has no filled number, so the filled ones are Zeta 0, Beta 1 and Gamma 2.
    EXPECT_EQ(list.FilledNumber(1), -1) << "a folder with only a user mask";
    EXPECT_EQ(list.QuantityOfNotEmptyStandards(), 3);
    EXPECT_EQ(list.FilledName(1), "Beta Std");
    // Filled number 2 is Gamma, though place 2 in the full list is Beta. Number 3 is past the last
    // filled standard and gives an empty path.
    EXPECT_EQ(list.GetStdMaskDir(2), f + "Gamma/");
    EXPECT_EQ(list.GetStdMaskDir(3), "");

    TListOfMasksInCurrentStandard masks;
    ASSERT_TRUE(masks.FindMaskInDirOrFillListOfMasks(list.GetStdMaskDir(0), false));
    EXPECT_EQ(masks.MaskName(0), "a");
    EXPECT_EQ(fs::last_write_time(f + "Zeta/a.msk"), before);
    // The default comes back only while the key is absent, so the folder name shown for Zeta was
    // not stored in its Standard.ini.
    EXPECT_EQ(TMemIniFile_Dot(f + "Zeta/Standard.ini").ReadString("COMMON", "Standard Name", "none"), "none");
    // Removing an entry needs write permission on the folder that holds it, so the modes are put
    // back before the temporary tree goes away.
    for (const char* d : {"", "Zeta", "Beta", "Alpha", "Gamma"}) ::chmod((f + d).c_str(), 0755);
}

TEST(MaskFilesTest, ARangeGapStopsTheOrderingAndTheRestIsSortedByName) {
    test::TempDir dir;
    const std::string f = dir.Path() + "/";
    Write(f + "StandardMasks.ini", "[RANGE]\n1=C\n3=A\n");
    for (const char* d : {"A", "B", "C"}) Write(f + d + "/m.msk", EyeMask(d, "1 Gb/s"));
    TListOfStandards list;
    ASSERT_TRUE(list.FillList(f));
    // By name alone C would come last, so its first place comes from key 1.
    EXPECT_EQ(list.DirName(0), "C");
    EXPECT_EQ(list.DirName(1), "A");
    EXPECT_EQ(list.DirName(2), "B");
}

TEST(MaskFilesTest, MoreFilesThanTheListsHoldStopAtTheirLimits) {
    test::TempDir dir;
    const std::string f = dir.Path() + "/";
    // One folder more than the list holds. Numbering from 100 gives names of equal length, so text
    // order and number order agree and the last place can be predicted.
    for (int i = 0; i < TListOfStandards::kMax + 1; ++i)
        Write(f + "S" + std::to_string(100 + i) + "/m.msk", EyeMask("m", "1 Gb/s"));
    // S100 already holds m.msk from the loop above, so it ends up with six files more than the
    // mask list takes.
    for (int i = 0; i < TListOfMasksInCurrentStandard::kMax + 5; ++i)
        Write(f + "S100/x" + std::to_string(1000 + i) + ".msk", EyeMask("x" + std::to_string(1000 + i), "1 Gb/s"));
    TListOfStandards list;
    ASSERT_TRUE(list.FillList(f));
    EXPECT_EQ(list.QuantityOfStandards(), TListOfStandards::kMax);
    // With places 0 to 31, the last one is S100 plus 31, and S132 is dropped.
    EXPECT_EQ(list.DirName(TListOfStandards::kMax - 1), "S131") << "the 33rd folder is left out";
    TListOfMasksInCurrentStandard masks;
    ASSERT_TRUE(masks.FindMaskInDirOrFillListOfMasks(f + "S100/", false));
    EXPECT_EQ(masks.QuantityOfMasks(), TListOfMasksInCurrentStandard::kMax);
    EXPECT_EQ(masks.MaskFile(TListOfMasksInCurrentStandard::kMax), "") << "beyond the list: empty, never a fault";
}

TEST(MaskFilesTest, MasksSortByRateThenNameAndAMissingBitRateStopsTheListing) {
    test::TempDir dir;
    const std::string f = dir.Path() + "/";
    Write(f + "b.msk", EyeMask("Beta", "2 Gb/s"));
    Write(f + "a.msk", EyeMask("Zulu", "1 Gb/s"));
    Write(f + "c.msk", EyeMask("Alpha", "1 Gb/s"));
    TListOfMasksInCurrentStandard masks;
    ASSERT_TRUE(masks.FindMaskInDirOrFillListOfMasks(f, false));
    ASSERT_EQ(masks.QuantityOfMasks(), 3);
    // The rate decides first: both 1 Gb/s masks precede the 2 Gb/s one, and Alpha precedes Zulu by
    // mask name. File names play no part, since Alpha is in c.msk and Zulu in a.msk.
    EXPECT_EQ(masks.MaskName(0), "Alpha");
    EXPECT_EQ(masks.MaskName(1), "Zulu");
    EXPECT_EQ(masks.MaskName(2), "Beta");
    EXPECT_EQ(masks.TypeOfMargins(0), tomSquare);
    // The signature is right and only the rate is absent, so the file counts as a standard mask
    // and the listing reports it instead of passing over it.
    Write(f + "d.msk", "[COMMON]\nSignature=Standard Mask\nMask Name=NoRate\n");
    std::string error;
    masks.FindMaskInDirOrFillListOfMasks(f, false, {}, &error);
    EXPECT_NE(error.find("No Bit Rate in Mask File "), std::string::npos) << error;
}

TEST(MaskFilesTest, EyeCoordinatesAndSquareMarginsMapToTheScreen) {
    TMaskShape m;
    m.FKindOfMask = komStdEye;
    // The arguments are the polygon number from 1, the margin in percent, and the x and y lists.
    // The vertices are (0.5, 1e6), (0, 0) and (1, 1). One bit spans 2400 quanta around 2000, so x
    // 0 gives 800 and x 1 gives 3200. One unit of y spans 512 rows around 512, giving 256 and 768;
    // 1e6 is held at the top row, 1023.
    m.StorePolygon(1, 0, {{0.5, 0, 1}, {1e6, 0, 1}});
    const TMaskRow& r = m.FPolygons[0];
    ASSERT_EQ(r.N, 3);
    EXPECT_DOUBLE_EQ(r.X[0], 2000);
    EXPECT_DOUBLE_EQ(r.Y[0], 1023);
    EXPECT_DOUBLE_EQ(r.X[1], 800);
    EXPECT_DOUBLE_EQ(r.Y[1], 256);
    EXPECT_DOUBLE_EQ(r.X[2], 3200);
    EXPECT_DOUBLE_EQ(r.Y[2], 768);
    // The coordinate vector is longer than N, so a reader must stop at N or at the marker and not
    // at the vector's size.
    EXPECT_EQ(r.X[3], -1) << "end marker";
    m.FMarginsType = tomSquare;
    m.FMaskMargins = 10;
    m.StorePolygon(1, 10, {{0.6}, {0.5}});
    // Margin polygons start at row 4, so polygon 1 has its margin there. The vertex moves by 10
    // percent of its distance to the bit's edge: 0.4 times 0.1 is 0.04, which makes 0.64 and lands
    // at 2336.
    EXPECT_NEAR(m.FPolygons[4].X[0], (0.64 - 0.5) * 2 * 1200 + 2000, 1e-9) << "x 0.6 moves to 0.64";
    EXPECT_EQ(m.FQuantityOfMarginsPoly, 1);
    // The same polygon number overwrites row 4. The vertices are now (0.6, 0.6) and (0.5, 1.5),
    // one inside the levels 0 to 1 and one above them.
    m.StorePolygon(1, -10, {{0.6, 0.5}, {0.6, 1.5}});
    EXPECT_NEAR(m.FPolygons[4].Y[0], (0.1 * 2 * 0.9 * 0.25 + 0.5) * 1024, 1e-9) << "inner vertices scale by 0.9";
    // A vertex above level 1 moves the other way, scaled by 1.1. That gives 1.05 times 1024, or
    // 1075.2, which is past the screen, so the expected row is 1023.
    EXPECT_NEAR(m.FPolygons[4].Y[1], std::min(1023.0, (2.0 * 1.1 * 0.25 + 0.5) * 1024), 1e-9);
}

TEST(MaskFilesTest, ADamagedFileIsRefusedWithItsNameAndBuildsNothing) {
    test::TempDir dir;
    const std::string good = dir.Path() + "/good.msk", bad = dir.Path() + "/bad.msk";
    Write(good, EyeMask("G", "1 Gb/s"));
    struct TCase {
        const char* What;
        std::string Polygons;
    };
    // The cases are a zero count, an x that is no number, a count of 4 with three vertices given,
    // and a y that is a word. A single bad vertex refuses the whole file; it is not skipped.
    for (const TCase& c :
         {TCase{"no vertices", "Number of Vertex=0\n"},
          TCase{"bad vertex", "Number of Vertex=3\nVertex 1=0.1, 0.1\nVertex 2=zz, 0.2\nVertex 3=0.3, 0.1\n"},
          TCase{"missing vertex", "Number of Vertex=4\nVertex 1=0.1, 0.1\nVertex 2=0.2, 0.2\nVertex 3=0.3, 0.1\n"},
          TCase{"bad y", "Number of Vertex=3\nVertex 1=0.1, 0.1\nVertex 2=0.2, TOP\nVertex 3=0.3, 0.1\n"}}) {
        Write(bad, EyeMask("B", "1 Gb/s", c.Polygons));
        TMaskRecord rec;
        // The record is filled by hand instead of by a listing. The good file names its mask G,
        // yet it builds with this record, so a differing name is no ground for refusal.
        rec.FMaskName = "B";
        rec.FBitRate = 1e9;
        rec.FKindOfMask = komStdEye;
        TMaskShape shape;
        std::string none;
        // The shape must hold a real mask first; on an empty shape a partial change by the failed
        // build would be harder to tell from the old state.
        ASSERT_TRUE(BuildStandardMask(good, rec, 0, shape, none)) << c.What;
        const TMaskShape before = shape;
        std::string error;
        EXPECT_FALSE(BuildStandardMask(bad, rec, 0, shape, error)) << c.What;
        EXPECT_NE(error.find("bad.msk"), std::string::npos) << c.What << ": " << error;
        EXPECT_EQ(shape.FQuantityOfPolyGons, before.FQuantityOfPolyGons) << c.What << ": the shape is left as it was";
        EXPECT_EQ(shape.FPolygons[0].X, before.FPolygons[0].X) << c.What;
    }
}

TEST(MaskFilesTest, AnAutoMaskOfAFlatLineIsTwoRectanglesAndKeepsEveryVertexInItsSetupText) {
    std::vector<int> w(4003, 500);
    TMaskShape flat;
    // The arguments after the trace are the clearances in columns and rows. Columns run from 80 to
    // 4000 minus 80, and rows stop at 500 minus 32 and 500 plus 32. The flat run collapses to its
    // end points, so four vertices are enough for each side.
    BuildAutoMask(w, 80, 32, flat);
    ASSERT_EQ(flat.FQuantityOfPolyGons, 2);
    const TMaskRow& low = flat.FPolygons[0];
    ASSERT_EQ(low.N, 4);
    EXPECT_EQ(low.X, (std::vector<double>{80, 80, 3920, 3920}));
    EXPECT_EQ(low.Y, (std::vector<double>{1, 468, 468, 1}));
    // The upper polygon is closed along the top row 1023, as the lower one is along row 1.
    EXPECT_EQ(flat.FPolygons[1].Y, (std::vector<double>{1023, 532, 532, 1023}));

    // A square wave of period 8 keeps thousands of vertices: more than 1001 pairs.
    for (size_t c = 0; c < w.size(); ++c) w[c] = 500 + (c % 8 < 4 ? 0 : 40);
    TMaskShape zig;
    // The small clearances, one column and four rows, let the mask follow the wave's steps instead
    // of smoothing them over.
    BuildAutoMask(w, 1, 4, zig);
    ASSERT_GT(zig.FPolygons[0].N, 1001);
    TMaskShape back;
    std::string error;
    ASSERT_TRUE(ReadMaskSetupText(MaskSetupText(zig), back, error)) << error;
    ASSERT_EQ(back.FQuantityOfPolyGons, 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(back.FPolygons[k].N, zig.FPolygons[k].N);
        // Only the first N entries are compared, because the row read back may carry an end marker
        // while the automatic mask's row holds just its vertices.
        EXPECT_EQ(std::vector<double>(back.FPolygons[k].X.begin(), back.FPolygons[k].X.begin() + back.FPolygons[k].N),
                  zig.FPolygons[k].X);
    }
    EXPECT_EQ(back.FKindOfMask, komAutoMask);
}

TEST(MaskFilesTest, SetupTextsKeepMarginsAndRefuseBadInput) {
    TMaskShape m;
    m.FKindOfMask = komStdEye;
    m.FMarginsType = tomHexagon;
    m.FMaskMargins = 15;
    // The setup text separates its fields by commas, so a name with a comma in it must survive the
    // trip without being split.
    m.FStdMskName = "Eye, 1 Gb/s";
    m.StorePolygon(1, 0, {{0.3, 0.7, 0.5}, {0.3, 0.3, 0.7}});
    m.StorePolygon(1, 15, {{0.3, 0.7, 0.5}, {0.3, 0.3, 0.7}});
    TMaskShape back;
    std::string error;
    ASSERT_TRUE(ReadMaskSetupText(MaskSetupText(m), back, error)) << error;
    EXPECT_EQ(back.FMaskMargins, 15);
    EXPECT_EQ(back.FQuantityOfMarginsPoly, 1);
    // The margin polygon is back in row 4, apart from the mask polygon in row 0, with its three
    // vertices.
    EXPECT_EQ(back.FPolygons[4].N, 3);
    EXPECT_EQ(back.FStdMskName, "Eye, 1 Gb/s");
    ASSERT_TRUE(back.MakeImage()->MarginsEnable());
    // An empty shape writes only its count, with none of the scale or kind fields.
    EXPECT_EQ(MaskSetupText(TMaskShape{}), "#Poly=0");
    // The first three fail on the count or on the fields that should follow it. In the last two, a
    // vertex is written as x,y and closed by an underscore: one text has two vertices outside
    // quotes, the other has three in quotes with a y of 99999.
    for (const char* bad :
         {"#Poly=9", "#Poly=1", "#Poly=x",
          "#Poly=1,BitP=1,TB=1,X0=0,VDiv=1,V0=0,StdI=0,MskI=0,Marg=0,Kind=3,Poly1=1,2_3,4_",
          "#Poly=1,BitP=1,TB=1,X0=0,VDiv=1,V0=0,StdI=0,MskI=0,Marg=0,Kind=3,Poly1=\"1,2_3,99999_5,6_\""}) {
        // A fresh copy for each text, so a change made by one refusal could not carry over into
        // the next check.
        TMaskShape keep = back;
        EXPECT_FALSE(ReadMaskSetupText(bad, keep, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(keep.FMaskMargins, 15) << bad << ": nothing is changed";
    }
}

TEST(MaskFilesTest, AUserMaskFileReadsBackItsPolygons) {
    test::TempDir dir;
    TMaskShape m;
    m.FKindOfMask = komUserMask;
    m.StorePolygon(1, 0, {{100, 900, 900, 100}, {200, 200, 600, 600}});
    const std::string path = dir.Path() + "/u.zcm";
    // The three numbers are the time per division, the value per division and the middle value.
    // They go into the file, which lets the loader turn its positions back into the same quanta
    // and rows.
    Write(path, UserMaskFileText(m, 1e-9, 0.1, 0.0));
    TMaskShape back;
    std::string error;
    ASSERT_TRUE(BuildUserMask(path, back, error)) << error;
    EXPECT_EQ(back.FKindOfMask, komUserMask);
    ASSERT_EQ(back.FQuantityOfPolyGons, 1);
    EXPECT_EQ(back.FPolygons[0].X, m.FPolygons[0].X);
    EXPECT_EQ(back.FPolygons[0].Y, m.FPolygons[0].Y);
    // A false result therefore has two meanings, and a caller must look at the text as well: with
    // an error the file is damaged, without one it is simply another kind of file.
    Write(path, "[COMMON]\nSignature=Standard Mask\n");
    EXPECT_FALSE(BuildUserMask(path, back, error));
    EXPECT_TRUE(error.empty()) << "not a user mask: nothing happens";
}

// Whatever user-mask file loads is saved into one that loads again with the same polygons: gaps in the
// polygon list, three vertices on a line, positions between quanta or off the screen, and a polygon
// that one pass of the thinning leaves thinner on its next load.
TEST(MaskFilesTest, AUserMaskThatLoadsIsSavedIntoAFileThatLoadsTheSamePolygons) {
    // The header ends inside [COMMON], so the "List of Polygons" line that opens each body still
    // belongs to that section.
    const std::string head =
        "[COMMON]\nSignature=User Mask\nTime by Division=1E-9\nValue by Division=0.1\n"
        "Middle Value=0\n";
    // Vertices are passed as text so that words such as MAX and fractions reach the file
    // unchanged. The count comes from the list, and vertex numbers start at 1.
    auto polygon = [](int n, const std::vector<std::string>& vertices) {
        std::string t =
            "[Polygon " + std::to_string(n) + "]\nNumber of Vertex=" + std::to_string(vertices.size()) + "\n";
        for (size_t i = 0; i < vertices.size(); ++i) t += "Vertex " + std::to_string(i + 1) + "=" + vertices[i] + "\n";
        return t;
    };
    using TVertices = std::vector<std::pair<double, double>>;
    // Loaded polygons fill the rows from 0 without gaps, in order of their numbers and not of the
    // list: polygon 2 alone lands in row 0, and the list "3, 1" puts polygon 1 first. Positions
    // become whole and stay within 1 to 3999 across and 1 to 1023 up, so (5000, MAX) becomes
    // (3999, 1023).
    const struct {
        const char* What;
        std::string Body;
        std::vector<TVertices> Expected;  // the polygons loaded, in rows 1.. (x quanta, rows)
    } cases[] = {
        {"polygon 2 alone",
         "List of Polygons=2\n" + polygon(2, {"100, 100", "900, 100", "500, 800"}),
         {{{100, 100}, {900, 100}, {500, 800}}}},
        {"polygons 3 and 1",
         "List of Polygons=3, 1\n" + polygon(1, {"10, 10", "60, 10", "60, 60"}) +
             polygon(3, {"100, 100", "900, 100", "500, 800"}),
         {{{10, 10}, {60, 10}, {60, 60}}, {{100, 100}, {900, 100}, {500, 800}}}},
        {"three vertices on a line",
         "List of Polygons=1\n" + polygon(1, {"100, 500", "200, 500", "300, 500"}),
         {{{100, 500}, {200, 500}, {300, 500}}}},
        {"between quanta and off the screen",
         "List of Polygons=1\n" + polygon(1, {"100.4, 200.6", "5000, MAX", "-20, MIN", "900.5, 300"}),
         {{{100, 201}, {3999, 1023}, {1, 1}, {900, 300}}}},
        // One pass keeps (39, 4); the pass over what it kept leaves it out as well.
        {"thinned twice",
         "List of Polygons=1\n" + polygon(1, {"2, 3", "38, 5", "39, 4", "48, 2", "70, 1000"}),
         {{{2, 3}, {48, 2}, {70, 1000}}}},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = dir.Path() + "/u.zcm";
        Write(path, head + c.Body);
        TMaskShape first, second;
        std::string error;
        ASSERT_TRUE(BuildUserMask(path, first, error)) << error;
        // A fatal check, because the loop below reads one row for each expected polygon.
        ASSERT_EQ(first.FQuantityOfPolyGons, c.Expected.size());
        for (size_t k = 0; k < c.Expected.size(); ++k) {
            TVertices got;
            for (int i = 0; i < first.FPolygons[k].N; ++i)
                got.emplace_back(first.FPolygons[k].X[i], first.FPolygons[k].Y[i]);
            EXPECT_EQ(got, c.Expected[k]) << "polygon " << k + 1;
        }
        // The scale is the same as in the header above. The saved positions depend on it, so the
        // reload must be able to recover equal quanta.
        const std::string saved = UserMaskFileText(first, 1e-9, 0.1, 0.0);
        Write(path, saved);
        ASSERT_TRUE(BuildUserMask(path, second, error)) << error << "\n" << saved;
        ASSERT_EQ(second.FQuantityOfPolyGons, first.FQuantityOfPolyGons);
        for (size_t k = 0; k < c.Expected.size(); ++k) {
            // Whole vectors are compared this time, so anything kept after the N vertices must
            // match too.
            EXPECT_EQ(second.FPolygons[k].X, first.FPolygons[k].X) << "polygon " << k + 1;
            EXPECT_EQ(second.FPolygons[k].Y, first.FPolygons[k].Y) << "polygon " << k + 1;
        }
    }
}

// An eye sampled at random times over many bits (the points in no order), its levels and crossing
// phase known: the alignment finds them, across the wrap of the phase as well, and finds no phase in an
// untriggered signal nor levels in a flat one.
TEST(MaskFilesTest, TheEyeOfSampledPointsGivesItsLevelsAndCrossingPhase) {
    struct TCase {
        const char* What;
        double Zero, One, Phase;  // the phase in bits; below 0: every bit's edges at a random phase
        bool Levels, Crossing;
    };
    const double T = 1e-9;
    for (const TCase& c :
         {TCase{"a quarter bit", 0.1, 0.5, 0.25, true, true}, TCase{"across the wrap", -0.3, 0.1, 0.98, true, true},
          TCase{"untriggered", 0, 1, -1, true, false}, TCase{"flat", 0.2, 0.2, 0.5, false, false}}) {
        // The generator is made anew with a fixed seed for each case, so a case gives the same
        // points whichever cases run before it.
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<std::pair<double, double>> pts;
        // 400 bits of 20 points each, half of them at negative times, so the phase has to be
        // folded into one bit for times below zero as well.
        for (int bit = -200; bit < 200; ++bit) {
            // The levels before and after the edge are drawn separately, so about half of the bits
            // have no transition and simply stay at one level.
            const bool from = rng() % 2 != 0, to = rng() % 2 != 0;
            const double edge = c.Phase < 0 ? u(rng) : c.Phase;  // the edge's place in its bit
            for (int k = 0; k < 20; ++k) {
                const double x = u(rng);  // place in the bit
                // A linear edge a tenth of a bit wide, centred on the crossing.
                const double f = std::clamp((x - edge) / 0.1 + 0.5, 0.0, 1.0);
                const double a = from ? c.One : c.Zero, b = to ? c.One : c.Zero;
                // The noise is at most 0.001 either way, well inside the 0.01 allowed for the
                // levels. With an edge at 0.25, x 0.2 is still on the old level, 0.25 is halfway
                // and 0.3 is on the new one.
                pts.emplace_back((bit + x) * T, a + (b - a) * f + (u(rng) - 0.5) * 0.002);
            }
        }
        // Equal levels alone would still leave the noise as a small spread; setting one value
        // makes the signal truly flat.
        if (std::string(c.What) == "flat")
            for (auto& p : pts) p.second = c.One;
        const TEyeForMask e = MeasureEyeForMask(pts, T);
        ASSERT_EQ(e.Levels, c.Levels) << c.What;
        EXPECT_EQ(e.Crossing, c.Crossing) << c.What;
        // The untriggered case is checked here too: its values still gather at two levels although
        // its edges share no phase.
        if (c.Levels) {
            EXPECT_NEAR(e.One, c.One, 0.01) << c.What;
            EXPECT_NEAR(e.Zero, c.Zero, 0.01) << c.What;
        }
        if (c.Crossing) {
            // The difference is taken round the bit: a phase found at 0 against 0.98 T is off by
            // 0.02 T, not by 0.98 T. Since this would also accept a phase a whole bit away, the
            // range from 0 up to but not including T is checked separately.
            const double d = std::remainder(e.CrossingPhase - c.Phase * T, T);
            EXPECT_LT(std::fabs(d), 0.02 * T) << c.What << ": " << e.CrossingPhase;
            EXPECT_GE(e.CrossingPhase, 0) << c.What;
            EXPECT_LT(e.CrossingPhase, T) << c.What;
        }
    }
}

}  // namespace
}  // namespace zs
