// The mask test through the whole program on the simulated instrument: standard masks from the shipped
// folder, user masks through their remote commands, counts compared with a count made here from the
// acquired points, and the remote answers of "Mask:".
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "../program/StartedProgram.h"
#include "framework/HandlerKinds.h"
#include "integrity/MaskTest.h"
#include "signal/DataBaseObj.h"
#include "signal/SignalObj.h"

namespace zs {
namespace {

namespace fs = std::filesystem;

// A rectangle (x quanta, rows) as a user mask file.
std::string RectangleMask(int x0, int y0, int x1, int y1) {
    return "[COMMON]\nSignature=User Mask\nTime by Division=1E-9\nValue by Division=0.1\nMiddle Value=0\n"
           "List of Polygons=1\n[Polygon 1]\nNumber of Vertex=4\nVertex 1=" + std::to_string(x0) + ", " + std::to_string(y0) +
           "\nVertex 2=" + std::to_string(x1) + ", " + std::to_string(y0) + "\nVertex 3=" + std::to_string(x1) + ", " +
           std::to_string(y1) + "\nVertex 4=" + std::to_string(x0) + ", " + std::to_string(y1) + "\n";
}

// The points of Ch1's last acquisition inside (x0, x1] x (y0, y1], counted from the signal itself.
uint64_t PointsInside(TProgramState& st, int x0, int y0, int x1, int y1) {
    const TSignalObj& o = st.Signal.YT(0);
    uint64_t n = 0;
    for (int i = 0; i < o.KolPointsZoom(); ++i) {
        const double v = o.GetZoomPointValue(i);
        if (v == NoPointValue) continue;
        const int x = static_cast<int>(std::nearbyint(o.GetX_Quantum_for_PointOfSignal(i)));
        const int y = static_cast<int>(std::nearbyint(std::clamp(o.Get_Y_MarkerOfVoltZoom(v), 1.0, 1023.0)));
        if (x > x0 && x <= x1 && y > y0 && y <= y1) ++n;
    }
    return n;
}

// A remote line as the server answers it: a refused one gives "ERROR: " and its reason.
std::string Line(TProgramState& st, const std::string& line) {
    try {
        return Remote(st, line);
    } catch (const std::exception& e) {
        return std::string("ERROR: ") + e.what();
    }
}

// Runs the acquisition loop until `more` acquisitions ended or the run stopped.
void AcquireUpTo(TProgramState& st, int more) {
    const int64_t until = st.Instrument.AcqCounter + more;
    for (int tick = 0; tick < 40000 && st.Instrument.AcqCounter < until; ++tick) MainAcquisitionTick(st);
}

uint64_t Res(TProgramState& st, const std::string& item) { return std::stoull(Remote(st, "Mask:Res? " + item)); }

TEST(MaskDemoTest, StandardsListAndMaskSelectionComeFromTheProgramFolder) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        const std::string stds = Remote(st, "Mask:Std:StdsList?");
        EXPECT_NE(stds.find("0: NRZ Eye;"), std::string::npos) << stds;
        EXPECT_NE(stds.find("1: Pulse"), std::string::npos) << stds;
        const std::string masks = Remote(st, "Mask:Std:MasksList?");
        EXPECT_NE(masks.find("0: NRZ 100 Mb/s;   100 Mb/s;   NRZ;"), std::string::npos) << masks;
        Remote(st, "Mask:Std:Align ON");
        Remote(st, "Mask:Std:MaskIndex 2");
        Remote(st, "Mask:Std:BuildImmediate ON");
        const TMaskState& m = st.Integrity.Mask;
        ASSERT_TRUE(m.Image);
        EXPECT_EQ(m.Current.FKindOfMask, komStdEye);
        EXPECT_EQ(m.Current.FStdMskName, "NRZ 622.08 Mb/s");
        EXPECT_NEAR(m.Current.FRazv, 1 / 622.08e6 / 6, 1e-15) << "six divisions per bit";
        double cx = 0, cy = 0;
        m.Image->GetCoordinateOfPolygonCenter(1, cx, cy);
        EXPECT_EQ(cx, 2000) << "the eye's centre polygon sits at the screen's centre";
        EXPECT_EQ(cy, 512);
        EXPECT_EQ(Remote(st, "Mask:Res? POLY4"), "BAD POLYGON'S NUMBER");
        EXPECT_EQ(Remote(st, "Mask:Res? POLY0"), "BAD PARAMETR");
        EXPECT_EQ(Remote(st, "Mask:Res? NOTHING"), "BAD PARAMETR");
    });
}

TEST(MaskDemoTest, AUserMaskCountsTheHitsTheAcquiredPointsMake) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        const std::string folder = st.Core.Folders[UserMasksFolder];
        fs::create_directories(folder);
        const int x0 = 500, y0 = 100, x1 = 2000, y1 = 560;
        std::ofstream(folder + "half.zcm") << RectangleMask(x0, y0, x1, y1);
        EXPECT_EQ(Remote(st, "Mask:MaskFile half.zcm"), "");
        Remote(st, "Mask:TestOn ON");
        Remote(st, "Mask:LoadUser");
        ASSERT_TRUE(st.Integrity.Mask.Image);
        Remote(st, "Mask:RunUntil Wfms");
        Remote(st, "Mask:NWfms 3");
        Remote(st, "Mask:Testing ON");
        AcquireUpTo(st, 6);
        EXPECT_EQ(Remote(st, "Mask:Testing?"), "OFF") << "the count of waveforms ends the test";
        EXPECT_EQ(Remote(st, "*RunControl?"), "STOP") << "and the acquisition";
        EXPECT_EQ(Res(st, "AllWfm"), 3u);
        EXPECT_GT(Res(st, "AllSmpl"), 0u);
        EXPECT_LE(Res(st, "FailWfm"), 3u);
        // A ramp across the screen that crosses the rectangle: its hits are counted here from its points
        // with the rule's own edges, and the test of one acquisition must find the same.
        Remote(st, "Mask:NWfms 1000");
        Remote(st, "Mask:Testing ON");
        TSignalObj& o = st.Signal.YT(0);
        for (int i = 0; i < o.KolPointsZoom(); ++i) o.ReVAW()[static_cast<size_t>(i)] = -0.5 + i * (1.0 / o.KolPointsZoom());
        for (int i = 0; i < o.KolPointsZoom(); ++i) TestPointAgainstMask(st, 0, i, 1);
        st.Integrity.Mask.AcquisitionStarted = true;
        CheckMaskTestRunUntil(st);
        const uint64_t inside = PointsInside(st, x0, y0, x1, y1);
        ASSERT_GT(inside, 0u) << "the fixture must cross the signal";
        EXPECT_EQ(Res(st, "AllWfm"), 1u);
        EXPECT_EQ(Res(st, "FailSmpl"), inside);
        EXPECT_EQ(Res(st, "Poly1"), inside);
        EXPECT_EQ(Res(st, "FailWfm"), 1u);
        EXPECT_EQ(Res(st, "AllSmpl"), static_cast<uint64_t>(st.Signal.YT(0).KolPointsZoom()));
    });
}

TEST(MaskDemoTest, RemoteFileNamesStayInTheDataFoldersAndSavingNeverOverwrites) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        for (const char* bad : {"Mask:MaskFile /etc/passwd", "Mask:MaskFile ../../x.zcm", "Mask:FileName /tmp/f",
                                "Mask:FileName a/../../b"})
            EXPECT_EQ(Line(st, bad).rfind("ERROR", 0), 0u) << bad;
        const std::string folder = st.Core.Folders[UserMasksFolder];
        fs::create_directories(folder);
        std::ofstream(folder + "r.zcm") << RectangleMask(100, 100, 900, 900);
        Remote(st, "Mask:MaskFile r");
        EXPECT_EQ(Remote(st, "Mask:MaskFile?"), " " + folder + "r.zcm");
        Remote(st, "Mask:TestOn ON");
        Remote(st, "Mask:LoadUser");
        ASSERT_TRUE(st.Integrity.Mask.Image);
        const std::string before = [&] {
            std::ifstream in(folder + "r.zcm");
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        EXPECT_EQ(Line(st, "Mask:SaveUser").rfind("ERROR", 0), 0u) << "an earlier file is never replaced silently";
        std::ifstream in(folder + "r.zcm");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
        Remote(st, "Mask:MaskFile sub/copy.zcm");
        EXPECT_EQ(Remote(st, "Mask:SaveUser"), "");
        EXPECT_TRUE(fs::exists(folder + "sub/copy.zcm"));
        // A damaged file is refused with its name and the mask in force stays.
        std::ofstream(folder + "bad.zcm") << "[COMMON]\nSignature=User Mask\nTime by Division=1E-9\nValue by Division=0.1\n"
                                             "List of Polygons=1\n[Polygon 1]\nNumber of Vertex=0\n";
        Remote(st, "Mask:MaskFile bad");
        EXPECT_NE(Line(st, "Mask:LoadUser").find("bad.zcm"), std::string::npos);
        ASSERT_TRUE(st.Integrity.Mask.Image);
        EXPECT_EQ(st.Integrity.Mask.Current.FPolygons[0].X[0], 100);
    });
}

TEST(MaskDemoTest, AnAutoMaskOfTheSignalPassesItsOwnWaveformAndSurvivesASetup) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Acquire(st, 3);
        Remote(st, "Mask:CreateAs Auto");
        Remote(st, "Mask:Auto:Build");
        const TMaskState& m = st.Integrity.Mask;
        ASSERT_TRUE(m.Image);
        EXPECT_EQ(m.Current.FKindOfMask, komAutoMask);
        ASSERT_EQ(m.Current.FQuantityOfPolyGons, 2);
        // The setup keeps the mask through its own handler (not reachable remotely).
        TApplComplexObjHandler* h = m.H.CurrentMask;
        ASSERT_TRUE(h);
        std::string text;
        h->ExecCommand("", true, text, true);
        const TMaskRow keep = m.Current.FPolygons[0];
        Remote(st, "Mask:EraseMask");
        EXPECT_FALSE(m.Image);
        std::string reply;
        h->ExecCommand(text, false, reply, true);
        ASSERT_TRUE(m.Image);
        EXPECT_EQ(m.Current.FPolygons[0].N, keep.N);
        EXPECT_THROW(h->ExecCommand("#Poly=2,Poly1=1", false, reply, true), std::exception);
        EXPECT_EQ(m.Current.FPolygons[0].N, keep.N) << "a bad text changes nothing";
    });
}

// The database tested against the mask: a failed waveform only when a cell with hits lies in the mask.
TEST(MaskDemoTest, TheDatabaseFailsOnlyWhenItsCellsEnterTheMask) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Acquire(st, 3);
        TDataBaseObj* db = st.Signal.DataBaseObj();
        ASSERT_TRUE(db);
        db->StartDB();
        db->SelectSource(0);
        db->PrepareFromSource(st.Signal.YT(0), false);
        for (int k = 0; k < 3; ++k) db->AddWaveform(st.Signal.YT(0), false);
        ASSERT_TRUE(db->DB_Open());
        const std::string folder = st.Core.Folders[UserMasksFolder];
        fs::create_directories(folder);
        struct TCase {
            const char* File;
            int Y0, Y1;
            uint64_t FailWfm;
        };
        // Rows 1000..1020 lie above the demo signal; rows 100..900 across it.
        for (const TCase& c : {TCase{"above.zcm", 1000, 1020, 0}, TCase{"across.zcm", 100, 900, 1}}) {
            std::ofstream(folder + c.File) << RectangleMask(500, c.Y0, 3500, c.Y1);
            Remote(st, std::string("Mask:MaskFile ") + c.File);
            Remote(st, "Mask:TestOn ON");
            Remote(st, "Mask:LoadUser");
            // The database as a source is offered once it is shown.
            st.Signal.SignalSources.SetEnablity(snDB, true);
            Remote(st, "Mask:CompareWith DB");
            ASSERT_EQ(Remote(st, "Mask:CompareWith?"), "DB");
            ASSERT_TRUE(st.Integrity.Mask.Image) << c.File;
            TestDatabaseAgainstMask(st);
            EXPECT_EQ(Res(st, "FailWfm"), c.FailWfm) << c.File;
            EXPECT_EQ(Res(st, "FailSmpl") > 0, c.FailWfm > 0) << c.File;
            Remote(st, "Mask:CompareWith Ch1");
        }
    });
}

}  // namespace
}  // namespace zs
