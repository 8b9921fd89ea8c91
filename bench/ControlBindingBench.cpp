// Bound controls following their settings: a setup recall that changes 2000 settings while 300 controls
// are bound, and one remote change of a setting with three controls on it. Each has a reference run on
// the same tree without controls, so the controls' share is the difference (and the ratio) of the two.
// These are the controls' logic alone; ControlWidgetBench times the same with real Qt widgets painted.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlBenchTree.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/controls/AppleStyleControl.h"
#include "program/ProgramState.h"

namespace {

using namespace zs;
using namespace zs::bench;

// A host that notes a repaint is due, as a widget's update() does.
struct TBenchHost : IControlHost {
    bool RepaintDue = false;
    std::vector<TMnemonicStep> HostAncestors() const override { return {{mnkOther, "", "frmBench"}}; }
    std::string HostName() const override { return "ctl"; }
    std::string HostOwnerName() const override { return "frmBench"; }
    void HostSetEnabled(bool) override {}
    void HostSetVisible(bool) override {}
    void HostSetLabelVisible(bool) override {}
    void HostRepaint() override { RepaintDue = true; }
};

// What a control kind does on an update: the setting's value as the text of its face.
class TBenchControl : public TAppleStyleControlAbstract {
public:
    TBenchControl(TSettingsEnv& env, TBenchHost& host) : TAppleStyleControlAbstract(env, host, false) {}
    int ButtonIndexAt(int, int) override { return 0; }
    void PressButton(int, int, int) override {}
    void UpdateFromHandler() override {
        TAppleHandler* h = MyHandler();
        if (auto* e = dynamic_cast<TEditApplHandler*>(h))
            FText = e->GetReplyString();
        else if (auto* r = dynamic_cast<TRadioSwApplHandler*>(h))
            FText = r->ItemText();
        else if (auto* o = dynamic_cast<TOnOffAppleHandler*>(h))
            FText = o->GetValueForProgram() ? "On" : "Off";
        TAppleStyleControlAbstract::UpdateFromHandler();
        Host().HostRepaint();
    }
    std::string FText;
};

struct TBoundForm {
    std::vector<std::unique_ptr<TBenchHost>> Hosts;
    std::vector<std::unique_ptr<TBenchControl>> Controls;
    void Bind(TSettingsEnv& env, const std::string& fullMnemonic) {
        Hosts.push_back(std::make_unique<TBenchHost>());
        Controls.push_back(std::make_unique<TBenchControl>(env, *Hosts.back()));
        Controls.back()->SetMnemonics(":" + fullMnemonic);
    }
};

void SetupRecall(benchmark::State& st, int controls) {
    TProgramState state;
    const std::vector<std::string> names = FillTree(state.Root());
    const std::vector<std::string> a = SetupWithValues(state, names, false);
    const std::vector<std::string> b = SetupWithValues(state, names, true);
    TBoundForm form;
    // Spread over the tree: every sixth setting or so, all three kinds.
    for (int i = 0; i < controls; ++i) form.Bind(state.Env(), names[static_cast<size_t>(i) * names.size() / 300]);
    if (!state.BindingLog().Entries().empty()) st.SkipWithError(state.BindingLog().Entries().front().c_str());
    bool second = false;
    for (auto _ : st) {
        second = !second;
        state.Root().ExecuteSetupsStringList(second ? b : a);
    }
    if (controls > 0 && form.Controls.back()->FText.empty()) st.SkipWithError("the controls were not updated");
    st.counters["settings"] = static_cast<double>(names.size());
    st.counters["controls"] = controls;
}

void BM_SetupRecall2000_Reference(benchmark::State& st) { SetupRecall(st, 0); }
void BM_SetupRecall2000_300Controls(benchmark::State& st) { SetupRecall(st, 300); }
BENCHMARK(BM_SetupRecall2000_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupRecall2000_300Controls)->Unit(benchmark::kMillisecond);

void RemoteChange(benchmark::State& st, int controls) {
    TProgramState state;
    FillTree(state.Root());
    TBoundForm form;
    for (int i = 0; i < controls; ++i) form.Bind(state.Env(), "GrpBB:SetMA");
    const std::string lines[2] = {"GrpBB:SetMA 0.5", "GrpBB:SetMA 0.25"};
    std::string reply;
    int n = 0;
    for (auto _ : st) state.Root().ExecuteStringOfCommands(lines[++n & 1], false, reply);
    if (controls > 0 && form.Controls.front()->FText.find("250") == std::string::npos &&
        form.Controls.front()->FText.find("500") == std::string::npos)
        st.SkipWithError(("control shows " + form.Controls.front()->FText).c_str());
}

void BM_RemoteChange_Reference(benchmark::State& st) { RemoteChange(st, 0); }
void BM_RemoteChange_3Controls(benchmark::State& st) { RemoteChange(st, 3); }
BENCHMARK(BM_RemoteChange_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemoteChange_3Controls)->Unit(benchmark::kMicrosecond);

}  // namespace
