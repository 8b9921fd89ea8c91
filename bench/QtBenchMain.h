#pragma once
// main() of the benchmarks that draw through Qt: the application object lives from before the first
// benchmark to after the last (offscreen unless QT_QPA_PLATFORM says otherwise), and is gone before the
// program's exit handlers, which tear Qt's own statics down first.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <QApplication>

namespace zs::bench {

inline QApplication*& BenchApp() {
    static QApplication* app = nullptr;
    return app;
}

inline int RunQtBenchmarks(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("ZARNSAMPLE_LOOPBACK_ONLY", "1", 1);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    BenchApp() = &app;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchApp() = nullptr;
    return 0;
}

}  // namespace zs::bench
