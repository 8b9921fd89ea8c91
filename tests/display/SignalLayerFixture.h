#pragma once
// A YT screen with one signal layer on it, laid out so that time t falls in column t and value v in row
// 64 - v: 101 plotting columns (last 100), 129 rows (last 128), 10 time units and 16 value units a
// division.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "display/DisplayEnv.h"
#include "display/Inks.h"
#include "display/Plotters.h"
#include "display/SignalScreen.h"
#include "display/TotalSignalLayer.h"

namespace zs::test {

class SignalLayerFixture : public ::testing::Test {
protected:
    static constexpr int kW = 101, kH = 129;

    SignalLayerFixture() {
        env.Clock.SetSource([this] { return now; });
        env.Clock.Start();
        scr.SetDimensionAndScreenColor(0, 0, kW + 36, kH);
        scr.SetGraticleWidth(kW);
        layer = std::make_unique<TTotalSignalLayer>(&env, "SignalLayer_Ch1", kW, kH, 18, false);
        layer->SetSignalOfLayer(0);
        layer->SetSignalScreenAndRegisterSelfInIt(&scr);
        layer->SetLayerColorAndOpacity(0xFF00FFFF);
    }
    void Kind(TPlotterKind p, TInkKind i, double persist = 3.2, double refresh = 0) {
        layer->ChangeKindOfSignalLayer(p, persist, i, refresh);
    }
    void Begin(int n, bool random = false, double timePerDiv = 10) {
        layer->NewBeginSignalPainting(n, false, 1, random ? 1 : 0, 0, timePerDiv, 0, 16, 0, 0);
    }
    void Add(int i, double v, double t) { layer->NewAddPoint_Or_NaN_OfSignal(i, v, t); }
    // One pass of points (time, value).
    void Pass(std::initializer_list<std::pair<double, double>> pts, int extreme = 0) {
        Begin(static_cast<int>(pts.size()));
        int i = 0;
        for (auto [t, v] : pts) Add(i++, v, t);
        layer->FinishOfSignal(extreme);
    }
    int Count(int x, int y) const { return static_cast<int>(layer->Word(layer->PixelIndex(x, y))); }
    uint32_t Colour(int x, int y) const { return layer->GetColorOfPoint(layer->PixelIndex(x, y), x, y); }
    std::pair<int, int> Span(int c) const {
        int t = 0, b = 0;
        return layer->VectorPlotter()->SpanOf(c, t, b) ? std::pair{t, b} : std::pair{0, 0};
    }
    void Advance(std::chrono::milliseconds d) {
        now += d;
        env.Clock.Tick();
    }

    std::chrono::steady_clock::time_point now{};
    TDisplayEnv env;
    TSignalScreen scr{&env};
    std::unique_ptr<TTotalSignalLayer> layer;
};

}  // namespace zs::test
