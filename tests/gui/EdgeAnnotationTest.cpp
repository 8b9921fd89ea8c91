// The rise and fall time annotations on the program started on the simulated instrument: where the two
// level marks are drawn on the annotation layer, against the edges found in the transferred points.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "StartedWindow.h"
#include "display/Annotations.h"
#include "display/ScopeCRT.h"
#include "display/SignalScreen.h"
#include "framework/ValueText.h"
#include "program/ProgramState.h"
#include "signal/SignalState.h"

namespace zs {
namespace {

using test::Remote;
using test::WaitFor;

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::strtod(item.c_str(), nullptr));
    return out;
}

struct TEdge {
    double First = 0, Second = 0;  // the times the edge crosses its first and its second level
};

// The edges of one direction in the points: from the first level's crossing to the second level's, each
// crossing at the linear interpolation between the two points around it.
std::vector<TEdge> Edges(const std::vector<double>& v, double x0, double dx, bool rising, double a, double b) {
    auto crosses = [&](size_t i, double level) {
        return rising ? v[i - 1] < level && v[i] >= level : v[i - 1] > level && v[i] <= level;
    };
    auto at = [&](size_t i, double level) { return x0 + dx * (i - 1 + (level - v[i - 1]) / (v[i] - v[i - 1])); };
    std::vector<TEdge> edges;
    for (size_t i = 1; i < v.size(); ++i) {
        if (!crosses(i, a)) continue;
        size_t j = i;
        while (j < v.size() && !crosses(j, b)) ++j;
        if (j == v.size()) break;
        edges.push_back({at(i, a), at(j, b)});
        i = j;
    }
    return edges;
}

// The demo pulse without noise, jitter, overshoots or droop, so that its top and base are its largest and
// smallest points; three periods of 30 ns on the screen of 10 ns/div. The rise time's marks are label 1
// at the Lower threshold (its box left of the point) and label 2 at the Upper one ("90.0% (n)", its box
// right of it), the fall time's the other way round: both on the first edge measured, whose time is the
// value reported, not on the first and the last edge.
TEST(EdgeAnnotation, TheTwoLevelMarksLieOnTheEdgeTheTimeWasMeasuredOn) {
    test::WithStartedWindow([](TProgramState& st, gui::TMainWindow& window, TStartupUi&) {
        window.resize(1280, 900);
        QApplication::processEvents();
        for (const char* line :
             {"Header OFF", "GSS:Ch1:Output Pulse", "GSS:A:Vert:Ch1:Noise 0", "GSS:A:Horiz:Jitter 0",
              "GSS:A:Vert:PosOvershot 0", "GSS:A:Vert:NegOvershot 0", "GSS:A:Vert:Droop 0",
              "GSS:A:Horiz:PulseRiseT 3 ns", "GSS:A:Horiz:PulseFallT 3 ns", "Meas:Display Param", "Meas:DisplSrc Ch1"})
            Remote(st, line);
        const struct {
            const char* Param;
            bool Rising;
        } cases[] = {{"Rise", true}, {"Fall", false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Param);
            Remote(st, "*RunControl Run");
            Remote(st, std::string("Meas:Ch1:XParam ") + c.Param);
            // A few acquisitions after the change, then one record to read.
            WaitFor([] { return false; }, 600);
            Remote(st, "*RunControl Single");
            ASSERT_TRUE(WaitFor([&] { return Remote(st, "*RunControl?") == "STOP"; }));
            WaitFor([] { return false; }, 300);
            const double value = ParseValueWithPrefix(Remote(st, "Meas:Res? 1"), "s");
            ASSERT_GT(value, 0) << Remote(st, "Meas:Res? 1");

            Remote(st, "Wfm:Source Ch1");
            const std::vector<double> v = Numbers(Remote(st, "Wfm:Data?"));
            const double x0 = ParseValueWithPrefix(Remote(st, "Wfm:Preamb? XORG"));
            const double dx = ParseValueWithPrefix(Remote(st, "Wfm:Preamb? XINC"));
            ASSERT_GT(v.size(), 100u);
            double lo = v[0], hi = v[0];
            for (double y : v) {
                ASSERT_GT(y, -1e30) << "an absent point";
                lo = std::min(lo, y), hi = std::max(hi, y);
            }
            const double lower = lo + 0.1 * (hi - lo), upper = lo + 0.9 * (hi - lo);
            const std::vector<TEdge> edges =
                c.Rising ? Edges(v, x0, dx, true, lower, upper) : Edges(v, x0, dx, false, upper, lower);
            ASSERT_GE(edges.size(), 2u) << "several edges on the screen";
            // Every edge of the demo is alike: the time reported is the first edge's (and any other's).
            EXPECT_NEAR(value, edges[0].Second - edges[0].First, 0.05e-9);

            // The marks as the annotation layer drew them: the pointer ends 17 pixels beside their boxes.
            TAnnotationLayer* layer = GetAnnotationLayer(st, 1, Ch1);
            ASSERT_NE(layer, nullptr);
            ASSERT_TRUE(layer->LabelCreated(1) && layer->LabelCreated(2));
            const int first = layer->BoxLeft(1) + layer->BoxWidth(1) + 17, second = layer->BoxLeft(2) - 17;
            // A pixel of the layer is a time: the record spans the screen.
            const double span = dx * static_cast<double>(v.size());
            ASSERT_NEAR(span, 10 * ParseValueWithPrefix(Remote(st, "INSTR:TimeBase:ScaleT?"), "s/div"), dx * 2);
            const double perPixel = span / layer->XLast();
            auto timeOf = [&](int x) { return x0 + x * perPixel; };
            auto nearest = [&](double t, double TEdge::*level) {
                size_t best = 0;
                for (size_t i = 1; i < edges.size(); ++i)
                    if (std::abs(edges[i].*level - t) < std::abs(edges[best].*level - t)) best = i;
                return best;
            };
            const size_t e1 = nearest(timeOf(first), &TEdge::First), e2 = nearest(timeOf(second), &TEdge::Second);
            EXPECT_EQ(e1, 0u) << "the first mark on edge " << e1;
            EXPECT_EQ(e2, 0u) << "the second mark on edge " << e2 << " of " << edges.size();
            EXPECT_NEAR(timeOf(first), edges[0].First, 2.5 * perPixel);
            EXPECT_NEAR(timeOf(second), edges[0].Second, 2.5 * perPixel);
            EXPECT_GT(second, first);

            if (const char* folder = std::getenv("ZARNSAMPLE_EDGE_SHOT")) {
                const TSignalScreen* s = st.Display.Panel->Screen(1);
                const TSLBMP& b = s->Bitmap();
                QImage(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(), b.BytesPerLine(),
                       QImage::Format_RGB32)
                    .save(QString::fromStdString(std::string(folder) + "/edge-" + c.Param + ".png"));
            }
            Remote(st, "Meas:Ch1:XParam ");
        }
    });
}

}  // namespace
}  // namespace zs
