// Bound controls as the program shows them: real Qt widgets (value editors, selector grids and on/off
// buttons) on a shown form, bound to the settings of the control benchmarks' tree. Timed: a setup recall
// that changes 2000 settings while 300 widgets are bound, and one remote change of a setting that three
// editors show, each followed by the window's events until the widgets have painted. The reference runs
// are the same without widgets (the recall and the change alone, and the same event processing), so the
// widgets' share is the difference of the two.
//   QT_QPA_PLATFORM=offscreen by default; under xvfb-run with QT_QPA_PLATFORM=xcb for the desktop's paint.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "ControlBenchTree.h"
#include "QtBenchMain.h"
#include "gui/framework/ApplButtonWidgets.h"
#include "gui/framework/ApplEditorWidget.h"
#include "gui/framework/ButtonGridWidgets.h"
#include "gui/framework/PlaceControl.h"
#include "program/ProgramState.h"

namespace {

using namespace zs;
using namespace zs::bench;

// A form of bound widgets, 12 columns of 25 rows.
struct TWidgetForm {
    QWidget Form;
    int Count = 0;
    TWidgetForm() {
        Form.resize(12 * 110, 25 * 30);
        Form.show();
    }
    // The widget of the setting's kind (i % 3 of the tree: editor, selector, switch).
    void Bind(TProgramState& st, const std::string& fullMnemonic, int kind) {
        const int x = (Count % 12) * 110, y = (Count / 12) * 30;
        ++Count;
        gui::TAppleStyleControlWidget* w = nullptr;
        switch (kind) {
            case 0: w = new gui::TApplEditorWidget(&Form, st.Env(), &st.Framework.Editors); break;
            case 1: {
                auto* g = new gui::TApplRadioBtnsGridWidget(st.Env(), &Form);
                g->SetItems({"Off", "Low", "High"});
                g->Control().SetColumns(3);
                w = g;
                break;
            }
            default: w = new gui::TApplOnOffButtonWidget(st.Env(), &Form); break;
        }
        const std::string name = "ctl" + std::to_string(Count);
        gui::PlaceControl(w, name.c_str(), x, y, 104, 26);
        w->SetMnemonics(":" + fullMnemonic);
        w->show();
    }
};

// What the window does after a change: its events until nothing is left to paint.
void PaintEverything() { QApplication::processEvents(); }

void SetupRecall(benchmark::State& st, int widgets) {
    TProgramState state;
    const std::vector<std::string> names = FillTree(state.Root());
    const std::vector<std::string> a = SetupWithValues(state, names, false);
    const std::vector<std::string> b = SetupWithValues(state, names, true);
    TWidgetForm form;
    for (int i = 0; i < widgets; ++i) {
        const size_t k = static_cast<size_t>(i) * names.size() / 300;
        form.Bind(state, names[k], static_cast<int>(k % 3));
    }
    PaintEverything();
    if (!state.BindingLog().Entries().empty()) st.SkipWithError(state.BindingLog().Entries().front().c_str());
    bool second = false;
    for (auto _ : st) {
        second = !second;
        state.Root().ExecuteSetupsStringList(second ? b : a);
        PaintEverything();
    }
    st.counters["settings"] = static_cast<double>(names.size());
    st.counters["widgets"] = widgets;
}

void BM_WidgetSetupRecall2000_Reference(benchmark::State& st) { SetupRecall(st, 0); }
void BM_WidgetSetupRecall2000_300Widgets(benchmark::State& st) { SetupRecall(st, 300); }
BENCHMARK(BM_WidgetSetupRecall2000_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidgetSetupRecall2000_300Widgets)->Unit(benchmark::kMillisecond);

void RemoteChange(benchmark::State& st, int widgets) {
    TProgramState state;
    FillTree(state.Root());
    TWidgetForm form;
    for (int i = 0; i < widgets; ++i) form.Bind(state, "GrpBB:SetMA", 0);
    PaintEverything();
    const std::string lines[2] = {"GrpBB:SetMA 0.5", "GrpBB:SetMA 0.25"};
    std::string reply;
    int n = 0;
    for (auto _ : st) {
        state.Root().ExecuteStringOfCommands(lines[++n & 1], false, reply);
        PaintEverything();
    }
    st.counters["widgets"] = widgets;
}

void BM_WidgetRemoteChange_Reference(benchmark::State& st) { RemoteChange(st, 0); }
void BM_WidgetRemoteChange_3Editors(benchmark::State& st) { RemoteChange(st, 3); }
BENCHMARK(BM_WidgetRemoteChange_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WidgetRemoteChange_3Editors)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return zs::bench::RunQtBenchmarks(argc, argv); }
