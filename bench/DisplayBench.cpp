// Painting signals onto the scope screens: four channels of 4000-point records as vectors with variable
// persistence onto four YT screens of 1000 x 200 plotting pixels, with the persistence tick, as frames per
// second (also with top texts, a result page and two zoom zones); and the cost per point plotted as records
// grow from 1,000 to 250,000 points. The reference draws the same records each frame as plain QPainter
// polylines into four images of the screens' size; the two screen benchmarks report their frames per
// second against the reference's, measured in the same run in turns of 20 frames each, so that a machine
// whose speed drifts slows both alike (the goal is at least 1.0 of it).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "display/DisplayEnv.h"
#include "display/DisplayOverlays.h"
#include "display/DisplayServices.h"
#include "display/DisplaySettings.h"
#include "display/DisplayState.h"
#include "display/GraticLayer.h"
#include "display/ResultPages.h"
#include "display/ScopeCRT.h"
#include "display/SignalScreen.h"
#include "display/TopTexts.h"
#include "display/TotalSignalLayer.h"
#include "display/ZoomZones.h"
#include "program/ProgramState.h"
#include "signal/SignalState.h"

namespace {

// Every allocation is counted, so that a frame can be shown to allocate nothing once running.
std::atomic<long> gAllocations{0};

}  // namespace

// Out of line: inlined, malloc and free would look mismatched with the new expressions (a false
// -Wmismatched-new-delete).
[[gnu::noinline]] void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace zs;

constexpr int kPlotW = 1000, kPlotH = 200;

// One YT screen with its graticule and one signal layer (more can be added).
struct TScreenRig {
    TScreenRig(TDisplayEnv* env, int channel, TPlotterKind plotter, TInkKind ink, int width = kPlotW,
               int height = kPlotH)
        : scr(env), Env(env), W(width), H(height) {
        scr.SetDimensionAndScreenColor(0, 0, W + 36, H);
        scr.SetGraticleWidth(W);
        gratic = std::make_unique<TGraticLayer>(env, "Grig_Scr", W, H, 47, false);
        gratic->SetSignalScreenAndRegisterSelfInIt(&scr);
        gratic->SetLayerColorAndOpacity(0xFF1F2F00);
        gratic->SetGratic(tgFull);
        layer = AddSignalLayer(channel, plotter, ink, 0xFF80FFFF);
    }
    // A signal layer of the channel on this screen; it must go before the rig does.
    std::unique_ptr<TTotalSignalLayer> AddSignalLayer(int channel, TPlotterKind plotter, TInkKind ink,
                                                      uint32_t colour) {
        auto l = std::make_unique<TTotalSignalLayer>(Env, "SignalLayer", W, H, 18 + channel, false);
        l->SetSignalOfLayer(channel);
        l->SetSignalScreenAndRegisterSelfInIt(&scr);
        l->SetLayerColorAndOpacity(colour);
        l->ChangeKindOfSignalLayer(plotter, 2.0, ink, 20);
        return l;
    }
    ~TScreenRig() {
        layer.reset();
        gratic.reset();
    }
    TSignalScreen scr;
    TDisplayEnv* Env;
    int W, H;
    std::unique_ptr<TGraticLayer> gratic;
    std::unique_ptr<TTotalSignalLayer> layer;
};

// A few noisy sine records to cycle through, so that every frame moves the points.
std::vector<std::vector<double>> MakeRecords(int points, int count, unsigned seed, double noiseVolts = 0.016) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, noiseVolts);
    std::vector<std::vector<double>> r(static_cast<size_t>(count), std::vector<double>(static_cast<size_t>(points)));
    for (auto& rec : r)
        for (int i = 0; i < points; ++i)
            rec[static_cast<size_t>(i)] = 0.6 * std::sin(i * 6.2831853 * 3 / points) + noise(rng);
    return r;
}

// What the window's paint reads of a screen: its picture, composed.
void Show(TSignalScreen& scr) { benchmark::DoNotOptimize(scr.Bitmap().Bits()); }

// runs: the points handed over in runs of 1024, as an acquisition's reads hand them, instead of one by one.
void PaintRecord(TTotalSignalLayer& l, const std::vector<double>& rec, bool runs = false) {
    const int n = static_cast<int>(rec.size());
    const double step = 1e-9;
    l.NewBeginSignalPainting(n, true, 1, 0, 0, n * step / 10, 0.1, 0.2, 0, 0);
    l.FillAbscissDensityArray(l.SignalOfLayer());
    l.BeginUpdate();
    if (runs)
        for (int from = 0; from < n; from += 1024) l.NewAddPoints(from, std::min(n, from + 1024), rec.data(), step, 0);
    else
        for (int i = 0; i < n; ++i) l.NewAddPoint_Or_NaN_OfSignal(i, rec[static_cast<size_t>(i)], i * step);
    l.FinishOfSignal(0);
    l.EndUpdate();
}

// The CPU time of this thread, as the benchmarks count it.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The reference: the same records as plain polylines, each into an image of its screen's size.
class TQPainterReference {
public:
    explicit TQPainterReference(const std::vector<std::vector<std::vector<double>>>& records) {
        for (size_t ch = 0; ch < records.size(); ++ch) {
            FImages.emplace_back(kPlotW + 36, kPlotH, QImage::Format_RGB32);
            FLines.emplace_back();
            for (const auto& rec : records[ch]) {
                QPolygonF line;
                const double dx = static_cast<double>(kPlotW) / static_cast<double>(rec.size());
                for (size_t i = 0; i < rec.size(); ++i)
                    line.append(QPointF(21 + i * dx, kPlotH / 2.0 - rec[i] * kPlotH / 1.6));
                FLines.back().push_back(std::move(line));
            }
        }
    }
    void Frame(size_t k) {
        for (size_t ch = 0; ch < FImages.size(); ++ch) {
            QImage& img = FImages[ch];
            img.fill(Qt::black);
            QPainter p(&img);
            p.setPen(QColor::fromHsv(60 * static_cast<int>(ch), 255, 255));
            p.drawPolyline(FLines[ch][k % FLines[ch].size()]);
        }
    }
    const QImage& Image(size_t ch) const { return FImages[ch]; }

private:
    std::vector<QImage> FImages;
    std::vector<std::vector<QPolygonF>> FLines;
};

// The program's frames and the reference's on the same records in turns, each turn timed on this
// thread's CPU clock; the reference's turns are left out of the benchmark's time and its allocations.
class TSideBySide {
public:
    explicit TSideBySide(const std::vector<std::vector<std::vector<double>>>& records) : FRef(records) {}
    template <class Frame>
    void Run(benchmark::State& state, Frame&& frame, size_t& k) {
        for (auto _ : state) {
            const double a = ThreadSeconds();
            frame(k++);
            FProgramSeconds += ThreadSeconds() - a;
            if (++FFrames % kTurn != 0) continue;
            state.PauseTiming();
            const long allocations = gAllocations.load();
            const double b = ThreadSeconds();
            for (int i = 0; i < kTurn; ++i) FRef.Frame(FRefFrames++);
            FRefSeconds += ThreadSeconds() - b;
            FRefAllocations += gAllocations.load() - allocations;
            state.ResumeTiming();
        }
    }
    long Frames() const { return FFrames; }
    // Allocations made by the reference's turns, to be left out of the program's.
    long RefAllocations() const { return FRefAllocations; }
    void Report(benchmark::State& state) const {
        const double fps = FProgramSeconds > 0 ? static_cast<double>(FFrames) / FProgramSeconds : 0;
        const double refFps = FRefSeconds > 0 ? static_cast<double>(FRefFrames) / FRefSeconds : 0;
        state.counters["qpainter_fps"] = refFps;
        state.counters["vs_qpainter"] = refFps > 0 ? fps / refFps : 0;
    }

private:
    static constexpr int kTurn = 20;
    TQPainterReference FRef;
    long FFrames = 0;
    size_t FRefFrames = 0;
    long FRefAllocations = 0;
    double FProgramSeconds = 0, FRefSeconds = 0;
};

void BM_FourScreensVectorsVariablePersistence(benchmark::State& state) {
    auto now = std::chrono::steady_clock::time_point{};
    TDisplayEnv env;
    env.Clock.SetSource([&now] { return now; });
    env.Clock.Start();
    std::vector<std::unique_ptr<TScreenRig>> rigs;
    std::vector<std::vector<std::vector<double>>> records;
    for (int ch = 0; ch < 4; ++ch) {
        rigs.push_back(std::make_unique<TScreenRig>(&env, ch, tpkVector, tikPersist));
        records.push_back(MakeRecords(4000, 16, 11u + static_cast<unsigned>(ch)));
    }
    auto frame = [&](size_t k) {
        for (int ch = 0; ch < 4; ++ch)
            PaintRecord(*rigs[static_cast<size_t>(ch)]->layer, records[static_cast<size_t>(ch)][k % 16]);
        // The persistence tick, at the 50 ms the program runs it.
        now += std::chrono::milliseconds(50);
        for (auto& r : rigs) r->scr.BeginUpdate();
        env.Clock.Tick();
        for (auto& r : rigs) r->layer->SostaritjTochki(false);
        for (auto& r : rigs) r->scr.EndUpdate();
        for (auto& r : rigs) Show(r->scr);
    };
    size_t k = 0;
    for (; k < 64; ++k) frame(k);  // until the persistence trail is as long as it gets
    TSideBySide sideBySide(records);
    const long before = gAllocations.load();
    sideBySide.Run(state, frame, k);
    const long frames = sideBySide.Frames();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before - sideBySide.RefAllocations()) / std::max<long>(frames, 1);
    sideBySide.Report(state);
    int lit = 0;
    for (auto& r : rigs) lit += r->layer->PersistInk() ? 1 : 0;
    benchmark::DoNotOptimize(lit);
}
BENCHMARK(BM_FourScreensVectorsVariablePersistence)->Unit(benchmark::kMicrosecond);

// Text for the benchmark: every character a 5 x 7 block in a 6 x 8 cell, rendered glyph by glyph, counting
// the calls so that the frames show which texts were rasterized again.
class TBlockText : public ITextRasterizer {
public:
    TTextExtent Measure(const TTextFont&, std::string_view text) override {
        return {6 * static_cast<int>(text.size()), 8};
    }
    void Render(const TTextFont&, std::string_view text, int x, int y, int w, int h, uint8_t* coverage) override {
        ++Calls;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') continue;
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx) {
                    const int px = x + 6 * static_cast<int>(i) + gx, py = y + gy;
                    if (px >= 0 && py >= 0 && px < w && py < h) coverage[static_cast<size_t>(py) * w + px] = 255;
                }
        }
    }
    long Calls = 0;
};

void BM_Reference_QPainterPolylines_FourScreens(benchmark::State& state) {
    std::vector<std::vector<std::vector<double>>> records;
    for (int ch = 0; ch < 4; ++ch) records.push_back(MakeRecords(4000, 16, 11u + static_cast<unsigned>(ch)));
    TQPainterReference ref(records);
    size_t k = 0;
    for (auto _ : state) {
        ref.Frame(k++);
        benchmark::DoNotOptimize(ref.Image(0).constBits());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Reference_QPainterPolylines_FourScreens)->Unit(benchmark::kMicrosecond);

// A screen panel with two zoom zones (the standard ones of "Zooms:AddZone") on Ch1's 4000-point record.
struct TZoomRig {
    TZoomRig() {
        st.Root().Exec("Header OFF", false);
        InitSignalUnit(st);
        RegisterScreenElementColorTable(st);
        RegisterDisplayCommands(st);
        RegisterTransparencyColorCommands(st);
        InitDisplayUnit(st);
        RegisterZoomCommands(st);
        InstallDisplayOverlays(st);
        TSignalObj& o = st.Signal.YT(0);
        o.SetKolPointsAbs(4000);
        o.SetArgNaTchkMain(1e-12);
        o.SetFactFirstPointTime(0);
        o.SetTime_LeftScreen_Main(0);
        o.SetTimeFreq_ToDiv(4000 * 1e-12 / 10);
        o.SetKSecToAux(1);
        o.SetVoltNaDelenieAbs(0.1);
        o.SetMiddle_Y_Value(0);
        o.SetVerticalPosition(0);
        st.Signal.SignalSources.SetEnablity(0, true);
        st.Signal.SignalStatus.SetSigStatus(0, ssCalculated);
        CreateScopeCRT(st).SetSizeAndPosition(0, 0, kPlotW + 36, 4 * kPlotH);
        st.Root().Exec("Zooms:AddZone", false);
        st.Root().Exec("Zooms:AddZone", false);
    }
    // The new record into Ch1, then what the repaint step draws of the zones.
    void Frame(const std::vector<double>& record) {
        TSignalObj& o = st.Signal.YT(0);
        for (size_t i = 0; i < record.size(); ++i) o.SetReAbs(static_cast<int>(i), record[i] * 0.4);
        RepaintZoomZoneSignals(st);
        PaintZoomFrames(st);
        for (int n = 1; n <= 4; ++n)
            if (TSignalScreen* s = st.Display.Panel->Screen(n)) Show(*s);
    }
    TProgramState st;
};

// The same four screens with the top texts above them, a result page of ten measurements under them and
// two zoom zones on Ch1. Every frame the run cell counts on and the ten values change (as they do after
// each acquisition); the other cells stay as they are and are not rasterized again.
void BM_FourScreensWithTopTextsAndResultPage(benchmark::State& state) {
    auto now = std::chrono::steady_clock::time_point{};
    TDisplayEnv env;
    TBlockText text;
    env.Text = &text;
    env.Clock.SetSource([&now] { return now; });
    env.Clock.Start();
    std::vector<std::unique_ptr<TScreenRig>> rigs;
    std::vector<std::vector<std::vector<double>>> records;
    for (int ch = 0; ch < 4; ++ch) {
        rigs.push_back(std::make_unique<TScreenRig>(&env, ch, tpkVector, tikPersist));
        records.push_back(MakeRecords(4000, 16, 11u + static_cast<unsigned>(ch)));
    }
    std::array<TTopTextZone, kTopTextZoneCount> zones;
    for (int z = 0; z < kTopTextZoneCount; ++z) {
        zones[static_cast<size_t>(z)].SetSize(TopTextZonePlacement(z).Width, 36);
        if (z >= ttzAcqTB) zones[static_cast<size_t>(z)].SetNewStyle(3, 3);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < zones[static_cast<size_t>(z)].CellsInRow(r); ++c)
                zones[static_cast<size_t>(z)].SetStrVal(r, c, "100.0mV/div");
    }
    TBottomPage page("Page_Measure", "Measure");
    page.SetBounds(6, 21, 795, 11 * 16);
    page.AllHots("Columns=2");
    page.ColumnWidths("155,100");
    for (int n = 1; n <= 10; ++n) page.WriteCellValue(n, 0, false, "Ch1 Period " + std::to_string(n));
    page.ReBuildPage();
    auto zoom = std::make_unique<TZoomRig>();
    if (GetZoomZoneCount(zoom->st) != 2) {
        state.SkipWithError("the two zoom zones were not made");
        return;
    }
    char buf[32];
    auto frame = [&](size_t k) {
        for (int ch = 0; ch < 4; ++ch)
            PaintRecord(*rigs[static_cast<size_t>(ch)]->layer, records[static_cast<size_t>(ch)][k % 16]);
        zoom->Frame(records[0][k % 16]);
        now += std::chrono::milliseconds(50);
        for (auto& r : rigs) r->scr.BeginUpdate();
        env.Clock.Tick();
        for (auto& r : rigs) r->layer->SostaritjTochki(false);
        for (auto& r : rigs) r->scr.EndUpdate();
        for (auto& r : rigs) Show(r->scr);
        std::snprintf(buf, sizeof buf, "%4dWfm", static_cast<int>(k % 10000));
        zones[ttzAcqTB].SetStrVal(1, 2, buf);
        for (int n = 1; n <= 10; ++n) {
            std::snprintf(buf, sizeof buf, "%.3f ns",
                          100.0 + static_cast<double>((k * 7 + static_cast<size_t>(n)) % 1000) / 1000);
            page.WriteCellValue(n, 1, false, buf);
        }
        page.UpdateAllStrings();
        for (auto& z : zones) z.Render(&text, 0);
        page.Render(&text, 0);
    };
    size_t k = 0;
    for (; k < 64; ++k) frame(k);
    // The reference in the same run, on the same records: the figure to read is the ratio.
    TSideBySide sideBySide(records);
    const long calls = text.Calls;
    const long before = gAllocations.load();
    sideBySide.Run(state, frame, k);
    const long frames = sideBySide.Frames();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    sideBySide.Report(state);
    state.counters["texts_per_frame"] = static_cast<double>(text.Calls - calls) / std::max<long>(frames, 1);
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before - sideBySide.RefAllocations()) / std::max<long>(frames, 1);
    state.counters["zones"] = GetZoomZoneCount(zoom->st);
    state.counters["zoom_screens"] = NumberOfZoomScreensNow(zoom->st);
}
BENCHMARK(BM_FourScreensWithTopTextsAndResultPage)->Unit(benchmark::kMicrosecond);

// The program's default screen: Ch1 and Ch2 on one screen of 1000 x 500, dots, variable persistence of 2 s,
// 4000 points each, both traces over the same rows, on a clock of the bench's own.
struct TDefaultScreen {
    TDefaultScreen()
        : rig(&env, 0, tpkPoint, tikPersist, 1000, 500),
          second(rig.AddSignalLayer(1, tpkPoint, tikPersist, 0xFFFFFF80)) {}
    // One acquisition of both traces (in runs of 1024 points or one by one), the clock on by `step`, and
    // every `tickEvery` acquisitions the persistence tick.
    void Acquire(size_t k, bool runs, std::chrono::milliseconds step, size_t tickEvery) {
        scr().BeginUpdate();
        PaintRecord(*layers[0], r1[k % 16], runs);
        PaintRecord(*layers[1], r2[k % 16], runs);
        scr().EndUpdate();
        now += step;
        if (k % tickEvery == 0) {
            scr().BeginUpdate();
            env.Clock.Tick();
            for (TTotalSignalLayer* l : layers) l->SostaritjTochki(false);
            scr().EndUpdate();
        }
    }
    TSignalScreen& scr() { return rig.scr; }

    std::chrono::steady_clock::time_point now{};
    TDisplayEnv env;
    const bool clockStarted = StartClock();  // before the layers are made
    TScreenRig rig;
    std::unique_ptr<TTotalSignalLayer> second;
    TTotalSignalLayer* const layers[2] = {rig.layer.get(), second.get()};
    const std::vector<std::vector<double>> r1 = MakeRecords(4000, 16, 5u), r2 = MakeRecords(4000, 16, 6u);

private:
    bool StartClock() {
        env.Clock.SetSource([this] { return now; });
        env.Clock.Start();
        return true;
    }
};

// The default screen as a person sees it, with the persistence tick every tenth acquisition.
void BM_TwoChannelsDotsPersistOneScreen(benchmark::State& state) {
    TDefaultScreen d;
    auto frame = [&](size_t k) {
        d.Acquire(k, false, std::chrono::milliseconds(5), 10);
        Show(d.scr());
    };
    size_t k = 0;
    for (; k < 400; ++k) frame(k);  // until the persistence trail is as long as it gets
    long frames = 0;
    for (auto _ : state) {
        frame(k++);
        ++frames;
    }
    state.counters["acq/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoChannelsDotsPersistOneScreen)->Unit(benchmark::kMicrosecond);

// The same screen headless, as the acquisitions paint it while nobody looks: nothing is composed. The
// argument: 0 the points one by one, 1 in runs of 1024 as the acquisition's reads hand them over.
void BM_TwoChannelsDotsPersistUnseen(benchmark::State& state) {
    const bool runs = state.range(0) != 0;
    TDefaultScreen d;
    size_t k = 0;
    for (; k < 400; ++k) d.Acquire(k, runs, std::chrono::milliseconds(1), 50);
    long acquisitions = 0;
    for (auto _ : state) {
        d.Acquire(k++, runs, std::chrono::milliseconds(1), 50);
        ++acquisitions;
    }
    state.counters["acq/s"] = benchmark::Counter(static_cast<double>(acquisitions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoChannelsDotsPersistUnseen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same screen in a window painted at the display's pace while acquisitions come faster: the argument
// is the acquisitions per frame; each frame composes what they changed in parts of 4096 pixels, as the
// window does before its paint, and the paint looks at the picture. The reference is 0: the same
// acquisitions on a screen nobody looks at; the difference is what showing the screen costs one.
void BM_TwoChannelsDotsPersistPaced(benchmark::State& state) {
    const size_t perFrame = static_cast<size_t>(state.range(0));
    TDefaultScreen d;
    auto acquire = [&](size_t k) {
        d.Acquire(k, true, std::chrono::milliseconds(1), 16);
        if (perFrame == 0 || k % perFrame != 0) return;
        while (!d.scr().ComposeSome(4096)) {}
        Show(d.scr());
    };
    size_t k = 0;
    for (; k < 400; ++k) acquire(k);
    long acquisitions = 0;
    for (auto _ : state) {
        acquire(k++);
        ++acquisitions;
    }
    state.counters["acq/s"] = benchmark::Counter(static_cast<double>(acquisitions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TwoChannelsDotsPersistPaced)->Arg(0)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_PointsPerRecord(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    auto now = std::chrono::steady_clock::time_point{};
    TDisplayEnv env;
    env.Clock.SetSource([&now] { return now; });
    env.Clock.Start();
    TScreenRig rig(&env, 0, tpkVector, tikPersist);
    const auto records = MakeRecords(points, 8, 7u);
    size_t k = 0;
    for (; k < 16; ++k) PaintRecord(*rig.layer, records[k % 8]);
    const long before = gAllocations.load();
    long passes = 0;
    for (auto _ : state) {
        PaintRecord(*rig.layer, records[k++ % 8]);
        now += std::chrono::milliseconds(50);
        env.Clock.Tick();
        rig.layer->SostaritjTochki(false);
        Show(rig.scr);
        ++passes;
    }
    state.SetItemsProcessed(passes * points);
    state.counters["ns_per_point"] = benchmark::Counter(static_cast<double>(passes * points),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                        benchmark::Counter::OneK::kIs1000);
    state.counters["allocs_per_pass"] = static_cast<double>(gAllocations.load() - before) / std::max<long>(passes, 1);
}
BENCHMARK(BM_PointsPerRecord)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Arg(250000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
