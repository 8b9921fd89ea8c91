/*
 * Lets control logic be tested without a window. A control asks the fake host for its place and
 * name and sends it visible, enabled and label states, which land in public fields that a test can
 * read or preset. The fake control derives from the real styled base, so binding and updating run
 * the production code while the overrides record what reached them. The helpers at the end build
 * the containers of a chain, to be listed from the nearest parent outward.
 */
#pragma once
// A bound control without a widget: a host that records what binding asks of it, and a styled kind
// that records presses, releases and updates.
#include <string>
#include <vector>

#include "framework/controls/AppleStyleControl.h"

namespace zs::test {

// HostAncestors hands out a copy of Chain at each call, so a test may edit the chain in mid-run
// and the control sees it the next time it asks. The host must outlive the controls made on it.
struct TFakeHost : IControlHost {
    std::vector<TMnemonicStep> Chain;  // parent first
    std::string Name = "ctl";
    std::string Owner = "frmTest";
    bool Enabled = true, Visible = true, LabelVisible = true;
    int Repaints = 0, Copies = 0, Focused = 0, LabelPlaced = 0;
    std::vector<std::string> Loaded;
    TIconStripSize Strip{};  // what a load answers

    std::vector<TMnemonicStep> HostAncestors() const override { return Chain; }
    std::string HostName() const override { return Name; }
    std::string HostOwnerName() const override { return Owner; }
    void HostSetEnabled(bool e) override { Enabled = e; }
    void HostSetVisible(bool v) override { Visible = v; }
    void HostSetLabelVisible(bool v) override { LabelVisible = v; }
    void HostRepaint() override { ++Repaints; }
    void HostTakeFocus() override { ++Focused; }
    void HostCopyImageToClipboard() override { ++Copies; }
    void HostPlaceLabel() override { ++LabelPlaced; }
    // Notes each requested name and answers with whatever Strip holds, so a test has to fill Strip
    // before the load.
    TIconStripSize HostLoadIconStrip(const std::string& name) override {
        Loaded.push_back(name);
        return Strip;
    }
};

// Hit testing ignores Y: with three buttons X = 25 gives 2 and X = 30 gives -1. Negative X is
// tested separately because -5 / 10 rounds to 0 and would hit the first button.
class TFakeControl : public TAppleStyleControlAbstract {
public:
    TFakeControl(TSettingsEnv& env, IControlHost& host, int buttons = 1)
        : TAppleStyleControlAbstract(env, host, true), FButtons(buttons) {}
    std::string KindName() const override { return "TFakeControl"; }
    // Buttons side by side, 10 pixels each.
    int ButtonIndexAt(int X, int) override { return X >= 0 && X / 10 < FButtons ? X / 10 : -1; }
    void PressButton(int i, int, int) override { Events.push_back("press " + std::to_string(i)); }
    void ReleaseButton(int i) override { Events.push_back("release " + std::to_string(i)); }
    // Counts and then passes the call on, so the base class still carries out the real update.
    void UpdateFromHandler() override {
        ++Updates;
        TAppleStyleControlAbstract::UpdateFromHandler();
    }
    // Runs once for each handler the control is bound to, so a replaced handler raises the count
    // to 2.
    void AfterRegistration() override { ++Registrations; }

    std::vector<std::string> Events;
    int Updates = 0, Registrations = 0;

private:
    int FButtons;
};

// The helpers fill a step in the order kind, group, name. Kinds that carry no group leave it
// empty.
inline TMnemonicStep MenuPanel(const std::string& g) { return {mnkMenuPanel, g, "pnlMenu"}; }
inline TMnemonicStep MnemPanel(const std::string& g, const std::string& name = "pnlMnem") {
    return {mnkMnemonicPanel, g, name};
}
inline TMnemonicStep PlainPanel(const std::string& name = "pnl") { return {mnkPanel, "", name}; }
inline TMnemonicStep ScrollPanel() { return {mnkHorizontalScrollPanel, "", "pnlScroll"}; }
inline TMnemonicStep Form(const std::string& name = "frmTest") { return {mnkOther, "", name}; }

}  // namespace zs::test
