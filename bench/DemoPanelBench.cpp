// Demo mode with its window, as the program runs it: the real start-up on the simulated instrument with
// the main window, the screen panel and its widgets (offscreen), then the main tick and the window's
// events until each acquisition has been made, finished, drawn into the panel's screens and painted by
// their widgets. The simulated clock runs ahead, so the figure is the program's work. The reference
// draws the same number of points as plain QPainter polylines into an image of the panel's size.
// "acq/s" counts acquisitions per second on one core.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "DemoProgram.h"
#include "QtBenchMain.h"
#include "core/InstrumentIdentity.h"
#include "core/ModelTable.h"
#include "gui/core/FramePacer.h"
#include "gui/core/MainWindow.h"
#include "gui/core/Program.h"
#include "gui/display/ScopeCRTWidget.h"
#include "gui/display/ScreenWidget.h"
#include "instrument/InstrumentState.h"
#include "instrument/SimInstrument.h"
#include "program/MainWindowLogic.h"
#include "program/ProgramState.h"
#include "program/StartUp.h"
#include "signal/SignalObj.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"

namespace {

using namespace zs;

QApplication& App() { return *zs::bench::BenchApp(); }

// The argument is the simulated model, seeded before the start as a user's choice would be.
void BM_DemoWithPanel4000(benchmark::State& bs) {
    App();
    bench::TTempHome home;
    // The runtime folder in it too, as a session of a user has one.
    ::setenv("XDG_RUNTIME_DIR", home.Dir.c_str(), 1);
    const std::string others = home.Dir + "/data/Korvane SW/TS_1k-2k/Others";
    std::filesystem::create_directories(others);
    WriteDemoUnitInfo(others + "/DemoUnits.ini", "Demo", ModelToModelFlashCode(static_cast<int>(bs.range(0))), 2024, 1,
                      1, "BENCH");
    auto state = std::make_unique<TProgramState>();
    TProgramState& st = *state;
    st.Instrument.Selection.Lock.Folder = home.Dir;
    TProgramOptions options;
    options.NonInteractive = true;
    options.Parameters = {"Demo"};
    gui::TProgramShell shell(st, options);
    shell.Ui().IsShiftKeyDown = [] { return false; };
    shell.Ui().StartRemoteServer = nullptr;
    std::string error;
    shell.Ui().RunMessageLoop = [&] {
        gui::TMainWindow* w = shell.Window();
        w->show();
        // The paints are what this bench times: the offscreen window counts as one somebody sees (a window
        // nobody sees is not painted).
        if (auto* pacer = w->findChild<gui::TFramePacer*>("FramePacer")) pacer->Seen = [] { return true; };
        for (int i = 0; i < 1000 && !st.Core.Startup.StartupCompleted; ++i) QApplication::processEvents();
        if (!st.Instrument.UnitReadyFlag || !st.Core.Startup.StartupCompleted) {
            error = "the demo start-up failed";
            return;
        }
        const int channels = st.Core.Identity.ModelTables.ChannelCount();
        for (int ch = 1; ch <= channels; ++ch) st.Root().Exec("Ch" + std::to_string(ch) + ":Display ON", false);
        SetSamplingModeSelector(st, smsRealTime);
        SetRecordLength(st, 4000);
        st.Instrument.Simulator.Instrument->Now = [t = 0.0]() mutable { return t += 1e3; };
        if (!IsRealTimeMode(st) || GetRecLen(st) != 4000) {
            error = "the time base did not take real time with 4000 points";
            return;
        }
        auto* panel = w->findChild<TScopeCRTWidget*>();
        if (!panel || panel->ScreenWidgets().empty()) {
            error = "the window has no screen panel";
            return;
        }
        for (TScreenWidget* s : panel->ScreenWidgets()) s->TakePaintedRects();
        // Settle: the first acquisitions prepare the cycle, the layers and the window.
        for (int i = 0; i < 2000; ++i) {
            MainAcquisitionTick(st);
            QApplication::processEvents();
        }
        for (TScreenWidget* s : panel->ScreenWidgets()) s->TakePaintedRects();
        const int acq0 = st.Instrument.AcqCounter;
        long ticks = 0;
        for (auto _ : bs) {
            const int before = st.Instrument.AcqCounter;
            while (st.Instrument.AcqCounter == before && ticks < 100000000) {
                MainAcquisitionTick(st);
                QApplication::processEvents();
                ++ticks;
            }
        }
        size_t paints = 0;
        for (TScreenWidget* s : panel->ScreenWidgets()) paints += s->TakePaintedRects().size();
        const double acqs = st.Instrument.AcqCounter - acq0;
        bs.counters["acq/s"] = benchmark::Counter(acqs, benchmark::Counter::kIsRate);
        bs.counters["paints/acq"] = static_cast<double>(paints) / acqs;
        bs.counters["channels"] = channels;
        if (st.Core.Link.CommErrorFlag) error = "the simulated link reported an error";
        for (int ch = 0; ch < channels; ++ch)
            if (st.Signal.YT(ch).KolPointsAbs() != 4000) error = "a channel signal does not hold the whole record";
        w->CloseForced();
        QApplication::processEvents();
    };
    if (RunStartupSequence(st, shell.Ui()) != 0 && error.empty()) error = "the start-up ended early";
    if (!error.empty()) bs.SkipWithError(error.c_str());
}
// The simulated instrument offers one- and two-channel models: the two-channel ones of 5 and 16 GHz.
BENCHMARK(BM_DemoWithPanel4000)->Arg(tou_TS5045)->Arg(tou_TS5145)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The reference: the same points as plain polylines into an image of a screen's size, one per channel.
void BM_Reference_QPainterPolylines(benchmark::State& bs) {
    App();
    const int channels = static_cast<int>(bs.range(0));
    QImage img(1000, 600, QImage::Format_RGB32);
    std::vector<QPolygonF> lines(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 4000; ++i)
            lines[static_cast<size_t>(c)].append(
                QPointF(i * 1000.0 / 4000, 300 + 120 * std::sin(i * 0.01 + c) + 50 * c - 75));
    for (auto _ : bs) {
        img.fill(Qt::black);
        QPainter p(&img);
        for (int c = 0; c < channels; ++c) {
            p.setPen(QColor::fromHsv(60 * c, 255, 255));
            p.drawPolyline(lines[static_cast<size_t>(c)]);
        }
        p.end();
        benchmark::DoNotOptimize(img.constBits());
    }
    bs.counters["acq/s"] = benchmark::Counter(static_cast<double>(bs.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Reference_QPainterPolylines)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) { return zs::bench::RunQtBenchmarks(argc, argv); }
