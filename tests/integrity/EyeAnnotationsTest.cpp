// Where the eye parameters put their annotation labels, on an eye made of straight edges whose crossings,
// levels, threshold columns and peak are known in closed form; the texts the labels carry; and which
// parameter is annotated as parameters come and go and the result page's menu is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/DisplayPages.h"
#include "integrity/EyeBox.h"
#include "integrity/EyeParams.h"
#include "integrity/EyeUnit.h"
#include "integrity/Pam4.h"
#include "program/StartedProgram.h"

namespace zs {
namespace {

// The screen holds two bits: crossings at columns 1000 and 3000, each edge a straight line over 400
// columns; the levels are rows 768 (one) and 256 (zero); 1280 rows per volt around row 512.
constexpr double kRowsPerVolt = 1280;
constexpr int kLeftCross = 1000, kRightCross = 3000, kEdge = 400;
constexpr double kOneRow = 768, kZeroRow = 256;
// One waveform of ones carries a peak at column 2000, up to row 832.
constexpr int kPeakColumn = 2000;
constexpr double kPeakRow = 832;

double Level(int bit) { return bit ? 0.2 : -0.2; }

std::vector<double> Waveform(int b0, int b1, int b2, double offset, bool peak) {
    std::vector<double> w(4001);
    const auto edge = [](double from, double to, int x, int at) {
        return from + (to - from) * (x - (at - kEdge / 2)) / kEdge;
    };
    for (int x = 0; x <= 4000; ++x) {
        double v;
        if (x < kLeftCross - kEdge / 2)
            v = Level(b0);
        else if (x <= kLeftCross + kEdge / 2)
            v = edge(Level(b0), Level(b1), x, kLeftCross);
        else if (x < kRightCross - kEdge / 2)
            v = Level(b1);
        else if (x <= kRightCross + kEdge / 2)
            v = edge(Level(b1), Level(b2), x, kRightCross);
        else
            v = Level(b2);
        if (peak && std::abs(x - kPeakColumn) <= 10) v += 0.05 * (1 - std::abs(x - kPeakColumn) / 10.0);
        w[static_cast<size_t>(x)] = v + offset;
    }
    return w;
}

class EyeAnnotationsTest : public testing::Test {
protected:
    EyeAnnotationsTest() {
        // One column per point, row 512 at 0 V.
        for (int pattern = 0; pattern < 8; ++pattern)
            for (int k = -2; k <= 2; ++k)
                Add(Waveform(pattern & 1, (pattern >> 1) & 1, (pattern >> 2) & 1, k / kRowsPerVolt, false));
        Add(Waveform(1, 1, 1, 0, true));
        a.TPerColumn = 1e-12;
        a.V0 = -512 / kRowsPerVolt;
        a.VPerRow = 1 / kRowsPerVolt;
    }
    void Add(const std::vector<double>& w) {
        h.BeginAddingNewSignalOrStartNewHistogram(1, 0, 0.1, 0, 0, 1e-12, 0, 400);
        h.AddWaveform(w);
    }
    // Parameter n's labels after the eye was found with the given thresholds.
    TAnnsAray Labels(TEye_ParamsAxis axis, int n, double up = 0.8, double low = 0.2) {
        TEyeDefinition d;
        d.Up = up;
        d.Low = low;
        TEyeGeometry g;
        EXPECT_TRUE(CalcNrzEye(h, g, d));
        TEyeWindows w(h);
        TAnnsAray anns{};
        // A place left over from another parameter must not survive.
        for (int l = 1; l <= kAnnLabels; ++l) SetAnnLabelQuantXY(anns, l, 100, 100);
        EXPECT_TRUE(CalcNrzParam(h, w, g, d, a, axis, n, &anns).Defined()) << n;
        return anns;
    }
    TFullHist h;
    TEyeAxes a;
};

struct TPlace {
    int Label;
    double X, Y;
};

void ExpectPlaces(const TAnnsAray& anns, std::initializer_list<TPlace> places, double tolerance) {
    bool placed[kAnnLabels + 1] = {};
    for (const TPlace& p : places) {
        placed[p.Label] = true;
        EXPECT_NEAR(GetAnnLabelQuantX(anns, p.Label), p.X, tolerance) << "label " << p.Label;
        EXPECT_NEAR(GetAnnLabelQuantY(anns, p.Label), p.Y, tolerance) << "label " << p.Label;
    }
    for (int l = 1; l <= kAnnLabels; ++l)
        if (!placed[l]) {
            EXPECT_EQ(GetAnnLabelQuantY(anns, l), kAnnNoPosition) << "label " << l << " has no place";
        }
}

TEST_F(EyeAnnotationsTest, TheBitTimePointsAtBothCrossingsOnTheCrossingLevel) {
    // Symmetric edges cross halfway between the levels: row 512.
    ExpectPlaces(Labels(eyeAxisX, 2), {{1, kLeftCross, 512}, {2, kRightCross, 512}}, 2);
}

TEST_F(EyeAnnotationsTest, TheEyeAmplitudeMarksBothLevelsAtTheEyeWindowsEdges) {
    // The eye window lies between 40 % and 60 % of the bit: columns 1800 and 2200.
    ExpectPlaces(Labels(eyeAxisY, 8),
                 {{1, 1800, kOneRow}, {2, 2200, kOneRow}, {3, 1800, kZeroRow}, {4, 2200, kZeroRow}}, 1);
}

TEST_F(EyeAnnotationsTest, TheRiseTimeRunsFromTheLowerToTheUpperThresholdOnTheRisingEdge) {
    struct Case {
        double Up, Low;
        const char *LowText, *UpText;
    };
    for (const Case& c : {Case{0.8, 0.2, " 20.0% ", " 80.0% "}, Case{0.9, 0.1, " 10.0% ", " 90.0% "}}) {
        SCOPED_TRACE(c.LowText);
        // The rising edge climbs 512 rows over 400 columns from column 800.
        const auto at = [](double fraction) { return kLeftCross - kEdge / 2 + kEdge * fraction; };
        const auto row = [](double fraction) { return kZeroRow + (kOneRow - kZeroRow) * fraction; };
        TAnnsAray anns = Labels(eyeAxisX, 14, c.Up, c.Low);
        ExpectPlaces(anns, {{1, at(c.Low), row(c.Low)}, {2, at(c.Up), row(c.Up)}}, 2);
        TEyeDefinition d;
        d.Up = c.Up;
        d.Low = c.Low;
        DefineEyeAnnLabels(anns, eyeNRZ, eyeAxisX, 14, 0, d, [](const char* k) { return std::string(k); });
        EXPECT_EQ(anns[0].NewText, c.LowText);
        EXPECT_EQ(anns[1].NewText, c.UpText);
        EXPECT_EQ(anns[0].View, avEyeLeft);
        EXPECT_EQ(anns[1].View, avEyeRight);
        EXPECT_EQ(anns[2].NoAnns, 0) << "two labels only";
    }
}

TEST_F(EyeAnnotationsTest, TheMaximumPointsAtThePeak) {
    ExpectPlaces(Labels(eyeAxisY, 11), {{1, kPeakColumn, kPeakRow}}, 0.5);
}

// The texts: each language text wrapped in one blank on each side, with the prefixes and numbers of
// its parameter, on layer 1 of the source.
TEST(EyeAnnotationTexts, EachLabelCarriesItsWrappedTextAndView) {
    const TEyeTextOf key = [](const char* k) {
        const std::string s(k);
        return s.rfind("frmt_", 0) == 0 ? s + " %d/%d" : "<" + s + ">";
    };
    struct Case {
        TTypeOfEYE_On Type;
        TEye_ParamsAxis Axis;
        int N;
        std::vector<std::pair<std::string, uint8_t>> Labels;  // labels 1.. in order, "" = unused
    };
    const Case cases[] = {
        {eyeNRZ, eyeAxisX, 2, {{" <an_L_Cross> ", avEyeLeft}, {" <an_R_Cross> ", avEyeRight}}},
        {eyeNRZ, eyeAxisX, 0, {}},
        {eyeNRZ,
         eyeAxisY,
         3,
         {{" <an1_Lvl> ", avEyeLeft},
          {" <an1_Lvl> ", avEyeRight},
          {" <an0_Lvl> ", avEyeLeft},
          {" <an0_Lvl> ", avEyeRight},
          {" <an_Crossing> ", avLeft}}},
        {eyeNRZ, eyeAxisY, 0, {{" AC RMS ", avVolt}}},
        {eyeRZ, eyeAxisX, 11, {{" - <an_Crossing> ", avLeft}}},
        {eyeRZ,
         eyeAxisX,
         13,
         {{" <an_L_Cross> ", avLeft},
          {" <an_R_Cross> ", avRight},
          {" <anL_Width> ", avDutyLeft},
          {" <anR_Width> ", avDutyRight}}},
        {eyeRZ, eyeAxisY, 22, {{" <Max> ", avVolt}, {" <Min> ", avVolt}}},
        {eyePAM4,
         eyeAxisY,
         1,
         {{" frmt_i_Open 2/%d ", avEyeLeft},
          {" frmt_i_Open 2/%d ", avEyeRight},
          {" frmt_i_Open 1/%d ", avEyeLeft},
          {" frmt_i_Open 1/%d ", avEyeRight}}},
        {eyePAM4, eyeAxisY, 5, {{" frmt_Eye_ii 2/3 ", avVoltPer}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.Type) << " axis " << int(c.Axis) << " item " << c.N);
        TAnnsAray a{};
        DefineAnnLabelOfLayer1(a, 7, 0, false, "left from before", 0);
        DefineEyeAnnLabels(a, c.Type, c.Axis, c.N, 3, {}, key);
        for (int l = 1; l <= kAnnLabels; ++l) {
            const TAnnLabelParam& p = a[static_cast<size_t>(l - 1)];
            if (l > static_cast<int>(c.Labels.size())) {
                EXPECT_EQ(p.NoAnns, 0) << "label " << l;
                continue;
            }
            EXPECT_EQ(p.NoAnns, 1);
            EXPECT_EQ(p.Src, 3);
            EXPECT_EQ(p.NewText, c.Labels[static_cast<size_t>(l - 1)].first) << "label " << l;
            EXPECT_EQ(p.View, c.Labels[static_cast<size_t>(l - 1)].second) << "label " << l;
        }
    }
}

// A PAM4 skew names its two labels after the side each lies on: "Center" on the three eyes' mean centre and
// the eye's own +Skew or -Skew on the eye's centre, whichever of them lies left.
TEST(EyeAnnotationTexts, APam4SkewNamesTheCentreAndTheEyeWhereTheyLie) {
    const TEyeTextOf key = [](const char* k) {
        const std::string s(k);
        return s.rfind("frmt_", 0) == 0 ? s + " %d/%d" : s;
    };
    struct Case {
        double EyeCentreCol, EyeCentreTime;  // of eye 1/2; the mean centre is at column 2000
        const char *Left, *Right;
        double LeftCol, RightCol;
    };
    const Case cases[] = {
        {2100, 0.1e-9, " an_Center ", " frmt_ii_PSkew 1/2 ", 2000, 2100},
        {1900, -0.1e-9, " frmt_ii_MSkew 1/2 ", " an_Center ", 1900, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Right);
        TPam4State s;
        s.CentreDefined = true;
        s.EyeCentreCol = 2000;
        s.EyeCentreTime = 0;
        TPam4Eye& e = s.Eyes[1];
        e.Defined = true;
        e.CentreCol = c.EyeCentreCol;
        e.CentreTime = c.EyeCentreTime;
        e.CentreRow = 600;
        TAnnsAray anns{};
        DefineEyeAnnLabels(anns, eyePAM4, eyeAxisX, 4, 0, {}, key);
        EXPECT_EQ(anns[0].NewText, " N/U ") << "before the first calculation";
        const TEyeResult r = CalcPam4Param(s, TEyeAxes{}, true, 4, &anns);
        ASSERT_TRUE(r.Defined());
        EXPECT_NEAR(r.Value, c.EyeCentreTime, 1e-15);
        UpdateEyeAnnTexts(anns, eyePAM4, eyeAxisX, 4, r.Value, {}, key);
        EXPECT_EQ(anns[0].NewText, c.Left);
        EXPECT_EQ(anns[1].NewText, c.Right);
        EXPECT_EQ(GetAnnLabelQuantX(anns, 1), c.LeftCol);
        EXPECT_EQ(GetAnnLabelQuantX(anns, 2), c.RightCol);
        EXPECT_EQ(GetAnnLabelQuantY(anns, 1), 600);
        EXPECT_EQ(GetAnnLabelQuantY(anns, 2), 600);
    }
}

// The eye page's menu of a row, as a right click on the row opens it.
std::vector<TPageMenuItem> RowMenu(TProgramState& st, int row) {
    TBottomPage* page = GetResultPage(st, mrtEye);
    if (!page) return {};
    return page->RightClickAt(10, 16 * (row + 1) + 8);
}

TPageMenuItem Item(const std::vector<TPageMenuItem>& menu, const std::string& name) {
    const auto it = std::find_if(menu.begin(), menu.end(), [&](const TPageMenuItem& i) { return i.Name == name; });
    if (it != menu.end()) return *it;
    ADD_FAILURE() << name << " is not in the menu";
    TPageMenuItem missing;
    missing.Enabled = false;
    return missing;
}

void Choose(TProgramState& st, int row, const std::string& name) {
    ASSERT_FALSE(RowMenu(st, row).empty()) << "row " << row;
    GetResultPage(st, mrtEye)->PopUpMenuItemChosen(name);
}

TEST(EyeAnnotatedParameter, TheNewestIsAnnotatedAndTheIndexFollowsRemovalsAndTheMenu) {
    WithStartedProgram([](TProgramState& st) {
        TRootTreeSpider& root = st.Root();
        root.Exec("Header OFF");
        root.Exec("Eye:Measure NRZ");
        root.Exec("Eye:XNRZParam BitRate,BitTime,Period");
        TAnnotatedParametrs& a = st.Display.Annotations.Params;
        EXPECT_EQ(a.GetAnnotatedParametr(tkaNRZ), 2) << "the parameter added last";
        std::vector<TPageMenuItem> menu = RowMenu(st, 2);
        EXPECT_TRUE(Item(menu, "pumpSetAnnotation").Checked);
        EXPECT_FALSE(Item(menu, "pumpSetAnnotation").Enabled);
        EXPECT_TRUE(Item(menu, "pumpDelAnnotations").Enabled);
        EXPECT_TRUE(Item(RowMenu(st, 0), "pumpSetAnnotation").Enabled);

        // While another analysis shows its labels, a removal still moves the eye's annotated index and
        // leaves the other labels alone.
        a.SetKindOfAnnotation(tkaMeasure);
        root.Exec("Eye:XNRZParam BitTime,Period");  // the bit rate, in the first row, goes
        EXPECT_EQ(a.GetAnnotatedParametr(tkaNRZ), 1) << "still the period";
        EXPECT_EQ(a.KindOfAnnotation(), tkaMeasure);

        Choose(st, 0, "pumpSetAnnotation");
        EXPECT_EQ(a.GetAnnotatedParametr(tkaNRZ), 0);
        EXPECT_TRUE(Item(RowMenu(st, 0), "AllVisible").Checked) << "the box is shown and the row annotated";
        Choose(st, 0, "pumpDelAnnotations");
        EXPECT_EQ(a.GetAnnotatedParametr(tkaNRZ), -1);
        menu = RowMenu(st, 0);
        EXPECT_FALSE(Item(menu, "pumpSetAnnotation").Checked);
        EXPECT_FALSE(Item(menu, "pumpDelAnnotations").Enabled);

        // The annotated parameter itself removed: none is annotated, not its successor.
        Choose(st, 1, "pumpSetAnnotation");
        root.Exec("Eye:XNRZParam BitTime");
        EXPECT_EQ(a.GetAnnotatedParametr(tkaNRZ), -1);
        EXPECT_FALSE(Item(RowMenu(st, 0), "pumpSetAnnotation").Checked);
    });
}

}  // namespace
}  // namespace zs
