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
#include "display/DisplayServices.h"
#include "display/ScopeCRT.h"
#include "framework/HandlerKinds.h"
#include "integrity/MaskUnit.h"
#include "signal/DataBaseObj.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalObj.h"
#include "support/DiskFull.h"

namespace zs {
namespace {

namespace fs = std::filesystem;

// A rectangle (x quanta, rows) as a user mask file.
std::string RectangleMask(int x0, int y0, int x1, int y1) {
    return "[COMMON]\nSignature=User Mask\nTime by Division=1E-9\nValue by Division=0.1\nMiddle Value=0\n"
           "List of Polygons=1\n[Polygon 1]\nNumber of Vertex=4\nVertex 1=" +
           std::to_string(x0) + ", " + std::to_string(y0) + "\nVertex 2=" + std::to_string(x1) + ", " +
           std::to_string(y0) + "\nVertex 3=" + std::to_string(x1) + ", " + std::to_string(y1) +
           "\nVertex 4=" + std::to_string(x0) + ", " + std::to_string(y1) + "\n";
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

// Runs the acquisition loop until `more` acquisitions ended or the run stopped.
void AcquireUpTo(TProgramState& st, int more) {
    const int64_t until = st.Instrument.AcqCounter + more;
    TickUntil(st, [&] { return st.Instrument.AcqCounter >= until || Remote(st, "*RunControl?") == "STOP"; });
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
        // With "Header" on the path comes first, then ":", the item asked for and a blank, and then its count
        // or the text that refuses it.
        Remote(st, "Header ON");
        const std::pair<const char*, const char*> withHeader[] = {
            {"Mask:Res?", "MASK:RES: BAD PARAMETR"},
            {"Mask:Res? NOTHING", "MASK:RES:NOTHING BAD PARAMETR"},
            {"Mask:Res? POLY4", "MASK:RES:POLY4 BAD POLYGON'S NUMBER"},
            {"Mask:Res? poly4all", "MASK:RES:POLY4 BAD POLYGON'S NUMBER"},
            {"Mask:Res? AllWfm", "MASK:RES:ALLWFM 0"},
            {"Mask:Res? poly1", "MASK:RES:POLY1 0"},
        };
        for (const auto& [line, reply] : withHeader) EXPECT_EQ(Remote(st, line), reply) << line;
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
        for (int i = 0; i < o.KolPointsZoom(); ++i)
            o.ReVAW()[static_cast<size_t>(i)] = -0.5 + i * (1.0 / o.KolPointsZoom());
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
            EXPECT_EQ(RemoteReply(st, bad).rfind("ERROR", 0), 0u) << bad;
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
        EXPECT_EQ(RemoteReply(st, "Mask:SaveUser").rfind("ERROR", 0), 0u)
            << "an earlier file is never replaced silently";
        std::ifstream in(folder + "r.zcm");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
        Remote(st, "Mask:MaskFile sub/copy.zcm");
        EXPECT_EQ(Remote(st, "Mask:SaveUser"), "");
        EXPECT_TRUE(fs::exists(folder + "sub/copy.zcm"));
        // A damaged file is refused with its name and the mask in force stays.
        std::ofstream(folder + "bad.zcm")
            << "[COMMON]\nSignature=User Mask\nTime by Division=1E-9\nValue by Division=0.1\n"
               "List of Polygons=1\n[Polygon 1]\nNumber of Vertex=0\n";
        Remote(st, "Mask:MaskFile bad");
        EXPECT_NE(RemoteReply(st, "Mask:LoadUser").find("bad.zcm"), std::string::npos);
        ASSERT_TRUE(st.Integrity.Mask.Image);
        EXPECT_EQ(st.Integrity.Mask.Current.FPolygons[0].X[0], 100);
    });
}

// On a full disk a user mask is not saved: the remote client's answer and the user's dialog name the file
// and the system's reason, no file or temporary is left, and a mask file saved over keeps its bytes.
TEST(MaskDemoTest, AUserMaskThatCannotBeWrittenIsToldWithItsReasonAndLeavesTheOldFile) {
    WithStartedProgram([](TProgramState& st) {
        auto& dialogs = *static_cast<test::FakeDialogs*>(st.Env().Dialogs);
        Remote(st, "Header OFF");
        const std::string folder = st.Core.Folders[UserMasksFolder];
        fs::create_directories(folder);
        const std::string old = RectangleMask(100, 100, 900, 900);
        test::TempDir::WriteFile(folder + "r.zcm", old);
        Remote(st, "Mask:MaskFile r;:Mask:TestOn ON;:Mask:LoadUser");
        ASSERT_TRUE(st.Integrity.Mask.Image);
        Remote(st, "Mask:MaskFile fresh");
        test::ScopedDiskFull full;
        EXPECT_EQ(RemoteReply(st, "Mask:SaveUser"),
                  "ERROR: Don't Create Mask File " + folder + "fresh.zcm: No space left on device");
        EXPECT_TRUE(dialogs.messages.empty());

        st.Core.SaveRecall.Hooks.RunSaveDialog = [&](const TFileDialogSpec&, std::string& path, int& index) {
            path = folder + "r.zcm";
            index = 1;
            return true;
        };
        SaveUserMaskAs(st);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0], "Don't Create Mask File " + folder + "r.zcm: No space left on device");
        EXPECT_EQ(test::TempDir::ReadFile(folder + "r.zcm"), old);
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().filename().string());
        EXPECT_EQ(files, std::vector<std::string>{"r.zcm"});
    });
}

// A user mask that names only polygon 2 loads, saves and loads again through the remote commands, and its
// saved copy names polygon 1 alone.
TEST(MaskDemoTest, AUserMaskWithAGapInItsPolygonsSavesIntoAFileThatLoads) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        const std::string folder = st.Core.Folders[UserMasksFolder];
        fs::create_directories(folder);
        std::ofstream(folder + "two.zcm")
            << "[COMMON]\nSignature=User Mask\nTime by Division=1E-9\n"
               "Value by Division=0.1\nMiddle Value=0\nList of Polygons=2\n[Polygon 2]\n"
               "Number of Vertex=3\nVertex 1=100, 100\nVertex 2=900, 100\nVertex 3=500, 800\n";
        Remote(st, "Mask:MaskFile two");
        ASSERT_EQ(Remote(st, "Mask:LoadUser"), "");
        Remote(st, "Mask:MaskFile copy");
        ASSERT_EQ(Remote(st, "Mask:SaveUser"), "");
        std::string saved = [&] {
            std::ifstream in(folder + "copy.zcm");
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        std::erase(saved, '\r');
        EXPECT_NE(saved.find("List of Polygons=1\n"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("[Polygon 2]"), std::string::npos) << saved;
        Remote(st, "Mask:EraseMask");
        EXPECT_EQ(RemoteReply(st, "Mask:LoadUser"), "");
        const TMaskState& m = st.Integrity.Mask;
        ASSERT_TRUE(m.Image);
        ASSERT_EQ(m.Current.FQuantityOfPolyGons, 1);
        EXPECT_EQ(m.Current.FPolygons[0].X, (std::vector<double>{100, 900, 500, -1}));
        EXPECT_EQ(m.Current.FPolygons[0].Y, (std::vector<double>{100, 100, 800, -1}));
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

// Ch1 carries generator A's 100 Mb/s PRBS, levels -0.2 V and +0.2 V, triggered by generator B's clock on
// the external input; the screen shows it at twice the size the eye mask wants, off centre, with its
// crossings a quarter bit away from the trigger.
void SetUpNrzEye(TProgramState& st) {
    for (const char* c : {"Header OFF",
                          "GSS:Ch1:Generator A",
                          "GSS:Ch1:Output PRBS",
                          "GSS:A:Horiz:PrbsMode PRBS7",
                          "GSS:A:Horiz:Frequency 1E8",
                          "GSS:A:Horiz:PulseRiseT 1E-9",
                          "GSS:A:Horiz:PulseFallT 1E-9",
                          "GSS:A:Horiz:Jitter 1E-11",
                          "GSS:A:Horiz:DeltaPhase 90",
                          "GSS:A:Vert:Ch1:Amplitude 0.4",
                          "GSS:A:Vert:Ch1:Offset 0",
                          "GSS:A:Vert:Ch1:Noise 0.002",
                          "GSS:Ch4:Generator B",
                          "GSS:Ch4:Output Clock",
                          "GSS:B:Horiz:Frequency 1E8",
                          "GSS:B:Horiz:Jitter 0",
                          "Trig:Analog:Source Extern",
                          "Trig:Analog:Ch4:Level 0",
                          "Ch1:Scale 0.05",
                          "Ch1:Offset 0.03",
                          "INSTR:TimeBase:ScaleT 2E-9"})
        Remote(st, c);
    Acquire(st, 3);
}

// The rows and quanta of Ch1's points on the screen.
struct TScreenPoint {
    int X, Y;
};
std::vector<TScreenPoint> ScreenPoints(TProgramState& st) {
    const TSignalObj& o = st.Signal.YT(0);
    std::vector<TScreenPoint> r;
    for (int i = 0; i < o.KolPointsZoom(); ++i) {
        const double v = o.GetZoomPointValue(i);
        if (v == NoPointValue) continue;
        const int x = static_cast<int>(std::nearbyint(o.GetX_Quantum_for_PointOfSignal(i)));
        if (x < 0 || x > 4000) continue;
        r.push_back({x, static_cast<int>(std::nearbyint(std::clamp(o.Get_Y_MarkerOfVoltZoom(v), 1.0, 1023.0)))});
    }
    return r;
}

uint64_t FailedSamplesOver(TProgramState& st, int acquisitions) {
    Remote(st, "Mask:Testing ON");
    Acquire(st, acquisitions);
    Remote(st, "Mask:Testing OFF");
    return Res(st, "FailSmpl");
}

TEST(MaskDemoTest, AligningAnEyeMaskPutsTheEyeOpeningAroundItsCentrePolygon) {
    WithStartedProgram([](TProgramState& st) {
        SetUpNrzEye(st);
        Remote(st, "Mask:Std:StdIndex 0");
        Remote(st, "Mask:Std:MaskIndex 0");
        Remote(st, "Mask:Std:BuildImmediate ON");
        const TMaskState& m = st.Integrity.Mask;
        ASSERT_TRUE(m.Image);
        ASSERT_EQ(m.Current.FStdMskName, "NRZ 100 Mb/s");
        ASSERT_GT(FailedSamplesOver(st, 2), 0u) << "the fixture must start with the eye off the mask";

        Remote(st, "Mask:Std:Align ON");
        Acquire(st, 3);
        // Independently of how the alignment measured it: the levels lie at rows 256 and 768, and the
        // points near the middle row (the crossings) at quanta 800 or 3200.
        const std::vector<TScreenPoint> pts = ScreenPoints(st);
        ASSERT_GT(pts.size(), 1000u);
        std::vector<int> high, low;
        for (const TScreenPoint& p : pts) (p.Y > 512 ? high : low).push_back(p.Y);
        ASSERT_FALSE(high.empty());
        ASSERT_FALSE(low.empty());
        std::nth_element(high.begin(), high.begin() + static_cast<std::ptrdiff_t>(high.size() / 2), high.end());
        std::nth_element(low.begin(), low.begin() + static_cast<std::ptrdiff_t>(low.size() / 2), low.end());
        EXPECT_NEAR(high[high.size() / 2], 768, 8);
        EXPECT_NEAR(low[low.size() / 2], 256, 8);
        int crossings = 0;
        for (const TScreenPoint& p : pts) {
            if (std::abs(p.Y - 512) > 20) continue;
            ++crossings;
            EXPECT_LT(std::min(std::abs(p.X - 800), std::abs(p.X - 3200)), 80) << "a crossing at quantum " << p.X;
        }
        EXPECT_GT(crossings, 0);
        EXPECT_EQ(FailedSamplesOver(st, 3), 0u) << "a clean eye passes its mask";
        EXPECT_GT(Res(st, "AllSmpl"), 0u);

        // A known violation: every point between quanta 1800 and 2200 moved to the eye's middle, inside
        // the centre polygon; nothing else fails.
        Remote(st, "Mask:Testing ON");
        TSignalObj& o = st.Signal.YT(0);
        uint64_t moved = 0;
        for (int i = 0; i < o.KolPointsZoom(); ++i) {
            const int x = static_cast<int>(std::nearbyint(o.GetX_Quantum_for_PointOfSignal(i)));
            if (x < 1800 || x > 2200) continue;
            o.SetReAbs(i, 0);
            ASSERT_NEAR(o.Get_Y_MarkerOfVoltZoom(o.GetZoomPointValue(i)), 512, 16);
            ++moved;
        }
        ASSERT_GT(moved, 0u);
        for (int i = 0; i < o.KolPointsZoom(); ++i) TestPointAgainstMask(st, 0, i, 1);
        st.Integrity.Mask.AcquisitionStarted = true;
        CheckMaskTestRunUntil(st);
        EXPECT_EQ(Res(st, "FailSmpl"), moved);
        EXPECT_EQ(Res(st, "Poly1"), moved);
        EXPECT_EQ(Res(st, "Poly2") + Res(st, "Poly3"), 0u);
        EXPECT_EQ(Res(st, "FailWfm"), 1u);
    });
}

// Ch1 carries generator A's 0.5 V sine, the auto mask is built around it, and the sine then grows to
// 0.7 V so that most of its points enter the mask.
void SetUpGrownSineAgainstItsAutoMask(TProgramState& st) {
    // The screens exist, as the main window makes them: every repaint draws the traces again.
    CreateScopeCRT(st).SetSizeAndPosition(0, 0, 801, 600);
    for (const char* c :
         {"Header OFF", "GSS:Ch1:Generator A", "GSS:Ch1:Output Sinewave", "GSS:A:Vert:Ch1:Amplitude 0.5",
          "GSS:A:Vert:Ch1:Offset 0", "Ch1:Scale 0.1", "Ch1:Offset 0", "Ch1:Position 0"})
        Remote(st, c);
    Acquire(st, 3);
    Remote(st, "Mask:CreateAs Auto");
    Remote(st, "Mask:Auto:Build");
    ASSERT_TRUE(st.Integrity.Mask.Image);
    Remote(st, "GSS:A:Vert:Ch1:Amplitude 0.7");
    Acquire(st, 2);
    Remote(st, "*RunControl Stop");
    for (int tick = 0; tick < 50; ++tick) MainAcquisitionTick(st);
}

// One single acquisition, through the run control.
void Single(TProgramState& st) {
    Remote(st, "*RunControl Single");
    TickUntil(st, [&] { return Remote(st, "*RunControl?") == "STOP"; });
    ASSERT_EQ(Remote(st, "*RunControl?"), "STOP");
}

// Ch1's trace moved half a division up and back without an acquisition: the screens repaint it twice.
void MoveTraceAwayAndBack(TProgramState& st) {
    for (const char* position : {"Ch1:Position 0.5", "Ch1:Position 0"}) {
        Remote(st, position);
        for (int tick = 0; tick < 50; ++tick) MainAcquisitionTick(st);
    }
}

// The points of an acquisition are counted once: repaints that follow (the trace moved away and back)
// add nothing, and the failed samples never exceed the samples tested.
TEST(MaskDemoTest, RepaintsAfterAnAcquisitionCountNothingMore) {
    WithStartedProgram([](TProgramState& st) {
        SetUpGrownSineAgainstItsAutoMask(st);
        Remote(st, "Mask:Testing ON");
        Single(st);
        ASSERT_EQ(Res(st, "AllWfm"), 1u);
        const uint64_t all = Res(st, "AllSmpl"), failed = Res(st, "FailSmpl");
        EXPECT_EQ(all, static_cast<uint64_t>(st.Signal.YT(0).KolPointsZoom()));
        EXPECT_GT(failed, 0u) << "the grown sine must leave its own auto mask";
        EXPECT_LE(failed, all);
        EXPECT_EQ(Res(st, "Poly1") + Res(st, "Poly2"), failed) << "the two polygons of an auto mask do not overlap";
        const uint64_t poly1 = Res(st, "Poly1");
        MoveTraceAwayAndBack(st);
        EXPECT_EQ(Res(st, "AllWfm"), 1u);
        EXPECT_EQ(Res(st, "FailSmpl"), failed);
        EXPECT_EQ(Res(st, "Poly1"), poly1);
        EXPECT_EQ(Res(st, "FailWfm"), 1u);

        // A second acquisition adds its own points once.
        Single(st);
        EXPECT_EQ(Res(st, "AllWfm"), 2u);
        EXPECT_LE(Res(st, "FailSmpl"), Res(st, "AllSmpl"));
        EXPECT_EQ(Res(st, "AllSmpl"), 2 * all);
    });
}

// The grown sine fails on about the same number F of points in every acquisition; a limit of 2.5 F is
// reached by the third acquisition, never by the second, whatever repaints come between them.
TEST(MaskDemoTest, RunUntilFailedSamplesStopsAtTheCountItWasGiven) {
    WithStartedProgram([](TProgramState& st) {
        SetUpGrownSineAgainstItsAutoMask(st);
        const int points = st.Signal.YT(0).KolPointsZoom();
        Remote(st, "Mask:Testing ON");
        Single(st);
        const uint64_t F = Res(st, "FailSmpl");
        ASSERT_GT(F, 100u) << "the fixture must fail on many points";
        const uint64_t limit = F * 5 / 2;
        Remote(st, "Mask:RunUntil FailedSmpls");
        Remote(st, "Mask:FailSmpls " + std::to_string(limit));
        Remote(st, "Mask:Testing OFF");
        Remote(st, "Mask:Testing ON");
        ASSERT_EQ(Res(st, "FailSmpl"), 0u) << "switching the test on starts the counts again";
        uint64_t before = 0;
        for (int acquisition = 1; acquisition <= 3; ++acquisition) {
            Single(st);
            const uint64_t now = Res(st, "FailSmpl");
            EXPECT_NEAR(static_cast<double>(now - before), static_cast<double>(F), F / 10.0) << acquisition;
            EXPECT_LE(now - before, static_cast<uint64_t>(points)) << acquisition;
            before = now;
            EXPECT_EQ(Remote(st, "Mask:Testing?"), acquisition < 3 ? "ON" : "OFF") << acquisition;
            MoveTraceAwayAndBack(st);
        }
        EXPECT_EQ(Res(st, "AllWfm"), 3u);
        EXPECT_GE(Res(st, "FailSmpl"), limit);

        // Running: the count stops the acquisition at the same place.
        Remote(st, "Mask:Testing ON");
        Remote(st, "*RunControl Run");
        TickUntil(st, [&] { return Remote(st, "Mask:Testing?") != "ON"; });
        ASSERT_EQ(Remote(st, "Mask:Testing?"), "OFF") << "the count must end the test";
        TickUntil(st, [&] { return Remote(st, "*RunControl?") == "STOP"; });
        EXPECT_EQ(Remote(st, "*RunControl?"), "STOP");
        EXPECT_EQ(Res(st, "AllWfm"), 3u);
        EXPECT_GE(Res(st, "FailSmpl"), limit);
        EXPECT_LE(Res(st, "FailSmpl"), Res(st, "AllSmpl"));
    });
}

// Polygons whose sides rise or fall a whole row per quantum from half rows: no point of the screen lies
// on a side, so any point-in-polygon rule gives the same answer, and the one written here (a ray cast
// upwards, even crossings outside) is independent of the mask's own.
struct TTestPolygon {
    std::vector<std::pair<double, double>> V;  // quanta, rows
};
bool InsidePolygon(const TTestPolygon& p, double x, double y) {
    bool inside = false;
    for (size_t i = 0, j = p.V.size() - 1; i < p.V.size(); j = i++) {
        const auto [xi, yi] = p.V[i];
        const auto [xj, yj] = p.V[j];
        if ((xi > x) == (xj > x)) continue;
        const double at = yi + (x - xi) * (yj - yi) / (xj - xi);
        if (at > y) inside = !inside;
    }
    return inside;
}
std::string PolygonMask(const std::vector<TTestPolygon>& polys) {
    std::string s =
        "[COMMON]\nSignature=User Mask\nTime by Division=1E-9\nValue by Division=0.1\nMiddle Value=0\n"
        "List of Polygons=";
    for (size_t k = 0; k < polys.size(); ++k) s += (k ? "," : "") + std::to_string(k + 1);
    s += "\n";
    for (size_t k = 0; k < polys.size(); ++k) {
        s += "[Polygon " + std::to_string(k + 1) + "]\nNumber of Vertex=" + std::to_string(polys[k].V.size()) + "\n";
        for (size_t i = 0; i < polys[k].V.size(); ++i)
            s += "Vertex " + std::to_string(i + 1) + "=" + std::to_string(polys[k].V[i].first) + ", " +
                 std::to_string(polys[k].V[i].second) + "\n";
    }
    return s;
}

TEST(MaskDemoTest, PolygonHitsEqualAPointInPolygonCountOfTheRecord) {
    WithStartedProgram([](TProgramState& st) {
        CreateScopeCRT(st).SetSizeAndPosition(0, 0, 801, 600);
        for (const char* c :
             {"Header OFF", "GSS:Ch1:Generator A", "GSS:Ch1:Output Sinewave", "GSS:A:Vert:Ch1:Amplitude 0.7",
              "Ch1:Scale 0.1", "Ch1:Offset 0", "INSTR:TimeBase:ScaleT 2E-8"})
            Remote(st, c);
        Acquire(st, 2);
        const std::vector<TTestPolygon> polys = {
            {{{1000, 200.5}, {1300, 500.5}, {1600, 200.5}}},
            {{{2200, 500.5}, {2400, 700.5}, {2600, 500.5}, {2400, 300.5}}},
        };
        const std::string folder = st.Core.Folders[UserMasksFolder];
        fs::create_directories(folder);
        std::ofstream(folder + "poly.zcm") << PolygonMask(polys);
        Remote(st, "Mask:MaskFile poly.zcm");
        Remote(st, "Mask:TestOn ON");
        Remote(st, "Mask:LoadUser");
        ASSERT_TRUE(st.Integrity.Mask.Image);
        ASSERT_EQ(st.Integrity.Mask.Image->QuantityOfPolyGons(), 2);
        Remote(st, "*RunControl Stop");
        for (int tick = 0; tick < 50; ++tick) MainAcquisitionTick(st);
        Remote(st, "Mask:Testing ON");
        Single(st);
        // The record's points where the screen shows them.
        const TSignalObj& o = st.Signal.YT(0);
        std::vector<uint64_t> inside(polys.size(), 0);
        for (int i = 0; i < o.KolPointsZoom(); ++i) {
            const double v = o.GetZoomPointValue(i);
            if (v == NoPointValue) continue;
            const double x = std::nearbyint(o.GetX_Quantum_for_PointOfSignal(i));
            const double y = std::nearbyint(std::clamp(o.Get_Y_MarkerOfVoltZoom(v), 1.0, 1023.0));
            if (x < 0 || x > 4000) continue;
            for (size_t k = 0; k < polys.size(); ++k)
                if (InsidePolygon(polys[k], x, y)) ++inside[k];
        }
        ASSERT_GT(inside[0], 0u) << "the fixture must cross the triangle";
        ASSERT_GT(inside[1], 0u) << "and the diamond";
        EXPECT_EQ(Res(st, "Poly1"), inside[0]);
        EXPECT_EQ(Res(st, "Poly2"), inside[1]);
        EXPECT_EQ(Res(st, "FailSmpl"), inside[0] + inside[1]);
        EXPECT_EQ(Res(st, "FailWfm"), 1u);
    });
}

// "Current" shows the deltas as spans of the auto mask's source and reads typed spans back into
// divisions; the editors repaint when the source's scale changes, and take the colours of their signals.
TEST(MaskDemoTest, TheAutoMaskDeltasShowTheSourcesSpansFollowItsScaleAndItsColour) {
    WithStartedProgram([](TProgramState& st) {
        Remote(st, "Header OFF");
        Remote(st, "INSTR:TimeBase:ScaleT 2E-9");
        Remote(st, "Ch1:Scale 0.05");
        Acquire(st, 2);
        const TMaskHandlers& h = st.Integrity.Mask.H;
        EXPECT_EQ(Remote(st, "Mask:Auto:DeltaX?"), "0.2 div") << "divisions while the unit is Division";
        Remote(st, "Mask:Auto:Unit Current");
        EXPECT_EQ(Remote(st, "Mask:Auto:DeltaX?"), "400 ps") << "0.2 div of 2 ns/div, whatever the screen's left time";
        EXPECT_EQ(Remote(st, "Mask:Auto:Deltay?"), "12.5 mV") << "0.25 div of 50 mV/div";
        Remote(st, "Mask:Auto:DeltaX 1ns");
        EXPECT_DOUBLE_EQ(h.AutoDeltaX->GetValueForProgram(), 0.5);
        Remote(st, "Mask:Auto:Deltay 25mV");
        EXPECT_DOUBLE_EQ(h.AutoDeltay->GetValueForProgram(), 0.5);

        // A control bound to the delta repaints when the source's time scale changes.
        int repaints = 0;
        int tag = 0;
        h.AutoDeltaX->RegisterSwitcher([&repaints](void*) { ++repaints; }, &tag);
        Acquire(st, 2);
        const int steady = repaints;
        Remote(st, "INSTR:TimeBase:ScaleT 5E-9");
        Acquire(st, 5);
        EXPECT_GT(repaints, steady);
        EXPECT_EQ(Remote(st, "Mask:Auto:DeltaX?"), "2.5 ns");
        h.AutoDeltaX->UnRegisterSwitcher(&tag);

        Remote(st, "Mask:Auto:Unit Division");
        EXPECT_EQ(Remote(st, "Mask:Auto:DeltaX?"), "0.5 div");

        // The sources are offered once they are shown (the demo model may have fewer channels).
        st.Signal.SignalSources.SetEnablity(1, true);
        st.Signal.SignalSources.SetEnablity(2, true);
        Remote(st, "Mask:CompareWith Ch2");
        Remote(st, "Mask:Auto:Source Ch3");
        ASSERT_EQ(Remote(st, "Mask:CompareWith?"), "Ch2");
        EXPECT_EQ(h.FailWfms->ColorBits(), SignalColorBits(1, false, false));
        EXPECT_EQ(h.NSamples->ColorBits(), SignalColorBits(1, false, false));
        EXPECT_EQ(h.AutoDeltaX->ColorBits(), SignalColorBits(2, false, false));
        EXPECT_EQ(h.AutoDeltay->ColorBits(), SignalColorBits(2, false, false));
    });
}

}  // namespace
}  // namespace zs
