// What the program does with a histogram after each acquisition, on a 4000-point record, in points per
// second, beside a memcpy of the same 4000 doubles as the reference the figures are read against (the
// goal is at least 200 million points per second for each feed): the window histogram fed with the
// record as the histogram unit feeds it (TFullHist::AddNewSignal), the whole step after an acquisition
// with the histogram on (feed, statistics and the result page), and the waveform database's feed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "analysis/AnalysisCommands.h"
#include "analysis/histogram/AxisHist.h"
#include "analysis/histogram/HistControl.h"
#include "core/LanguageTexts.h"
#include "core/MainCommands.h"
#include "program/ProgramState.h"
#include "signal/ChannelSettings.h"
#include "signal/DataBaseObj.h"
#include "signal/SignalObj.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace {

using namespace zs;

constexpr int kPoints = 4000;

double Noisy(int i) { return ((i / 250) % 2 ? 0.15 : -0.12) + 0.02 * std::sin(i * 12.9898); }

// 4000 points, 0.1 V a division, the record across the screen.
void FillRecord(TSignalObj& src) {
    src.SetKolPointsAbs(kPoints);
    for (int i = 0; i < kPoints; ++i) src.SetReAbs(i, Noisy(i));
    src.SetArgNaTchkMain(1e-12);
    src.SetFactFirstPointTime(0);
    src.SetTime_LeftScreen_Main(0);
    src.SetTimeFreq_ToDiv(kPoints * 1e-13);
    src.SetKSecToAux(1);
    src.SetVoltNaDelenieAbs(0.1);
}

void BM_MemcpyReference(benchmark::State& state) {
    std::vector<double> a(kPoints), b(kPoints);
    for (int i = 0; i < kPoints; ++i) a[static_cast<size_t>(i)] = Noisy(i);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), sizeof(double) * kPoints);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_MemcpyReference);

// The feed as the histogram unit calls it after each acquisition.
void BM_WindowHistogramAddNewSignal(benchmark::State& state) {
    TSignalObj src(Ch1);
    FillRecord(src);
    TFullHist h;
    h.SetWindowHistogram({1000, 1023, 3000, 1});
    for (auto _ : state) {
        h.AddNewSignal(src);
        benchmark::DoNotOptimize(h.Cell(2000, 512));
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_WindowHistogramAddNewSignal);

// The histogram's whole step after an acquisition (no screens: the bars are the display benchmark's).
void BM_HistogramAfterAcquisition(benchmark::State& state) {
    auto st = std::make_unique<TProgramState>();
    st->Root().Exec("Header OFF", false);
    FillEnglishResourceStrings_or_LoadResourceStringsFromLangIniFile(*st);
    // The acquisition settings in the program's start-up order.
    InitSignalUnit(*st);
    CreateTimeBaser(*st);
    CreateTimeBaserHandlers(*st);
    RegisterSysControlCommands(*st);
    RegisterChannelCommands(*st);
    CreateTimeBaseCommands(*st);
    CreateTriggerCommands(*st);
    CreateHistCommands(*st);
    InstallHistogramUnit(*st);
    st->Core.Startup.StartupCompleted = true;
    FillRecord(st->Signal.YT(Ch1));
    st->Signal.SignalSources.SetEnablity(Ch1, true);
    st->Signal.SignalStatus.SetSigStatus(Ch1, ssCalculated);
    st->Root().Exec("Hist:Axis Vert", false);
    st->Root().Exec("Hist:SetDefWind", false);
    HistogramAfterAcquisition(*st);
    if (!st->Analysis.Histogram.Hist || st->Analysis.Histogram.Hist->GetN_Hits(hpFull) == 0) {
        state.SkipWithError("the histogram took no hits");
        return;
    }
    for (auto _ : state) {
        HistogramAfterAcquisition(*st);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_HistogramAfterAcquisition);

void BM_DatabaseAddWaveform(benchmark::State& state) {
    TSignalObj src(Ch1);
    FillRecord(src);
    TDataBaseObj db(snDB);
    db.PrepareFromSource(src, false);
    for (auto _ : state) {
        db.AddWaveform(src, false);
        benchmark::DoNotOptimize(db.Column(2000)[512]);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DatabaseAddWaveform);

}  // namespace
