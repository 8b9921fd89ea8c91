/*
 * Lets a calibration machine run to its end in a test, without hardware or a window. What the
 * machine writes lands in Values, where the model reads it back through its Setting callback, so a
 * correction can change the next acquisition. Asking for an acquisition only raises Pending; Run
 * answers by handing a result of Plant.Acquire to the machine's Step, until Close sets End. A test
 * then checks what the port recorded or, with ExpectChannelsCalibrated, the state the model was
 * left in.
 */
#pragma once
// A port for the calibration machines over the simulated instrument's analogue model: settings in a map
// with the limits of the real settings, acquisitions made by the model from the last calibration set-up,
// and a recorder of what the window was told.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/AutocalPort.h"
#include "calibration/AutocalSimPlant.h"
#include "core/LanguageTexts.h"
#include "framework/SettingsAccess.h"
#include "instrument/Interpolator.h"

namespace zs::test {

class TAutocalTestPort : public IAutocalPort {
public:
    TAutocalTestPort() {
        // The callback keeps this port's address, so the port must stay where it was built: the
        // model inside a copy would go on reading the first port's settings.
        Plant.Setting = [this](const std::string& k) { return Get(k); };
    }

    TAutocalSimPlant Plant;
    TInterpolAutoAdjust Interpolator;
    std::map<std::string, double> Values;
    // A zero-based index, not a count: 3 means four channels, and loops run up to and including
    // it.
    int Last = 3;
    uint8_t Bands[3] = {0x0F, 0x0F, 0x0F};
    uint8_t Trig = 0x0F;
    int ExtSlot = -1;
    bool IsConnected = true;
    bool IsInteractive = false;
    int AskAnswer = 1;
    bool TimebaseRefuses = false;
    bool Pending = false;
    // None also means "still running": Run goes on only while it holds.
    TAutocalEnd End = TAutocalEnd::None;
    TCalParams LastParams;
    std::vector<std::string> Labels;  // each new phase label, in order
    std::vector<std::string> Messages, Questions, Sent;
    std::vector<double> OffsetsOf(int ch) const { return OffsetHistory[static_cast<size_t>(ch)]; }
    // Filled by Set with the values after clamping, repeats included, so it also shows the offsets
    // that SetCalParams writes.
    std::array<std::vector<double>, 4> OffsetHistory;
    bool EndOk = false;
    std::string EndText;
    int Acquisitions = 0;

    bool Connected() override { return IsConnected; }
    int LastChannel() override { return Last; }
    uint8_t ChannelsWithBand(int band) override { return band >= 0 && band < 3 ? Bands[band] : 0; }
    uint8_t TrigChannels() override { return Trig; }
    int ExtTrigSlot() override { return ExtSlot; }
    double ChannelRange(int) override { return 2.0; }
    double Attenuation(int) override { return 1.0; }
    double MiddleCode(int) override { return Plant.MiddleCode; }
    double CodeRange(int) override { return Plant.CodeRange; }

    static double Default(const std::string& k) {
        if (k.ends_with(":AdcRef")) return 32;
        if (k.ends_with(":OffstZero") || k.ends_with("TrigLevel:Zero") || k.ends_with("DacPhasing")) return 32768;
        if (k.ends_with(":OffstGain") || k.ends_with("TrigLevel:Gain")) return 100;
        if (k == "Flash:Calibrat:CalVoltage") return 0.15;
        if (k.ends_with(":Scale")) return 0.1;
        return 0;
    }
    // The limits of the settings the calibrations correct.
    static std::pair<double, double> Limits(const std::string& k) {
        if (k.ends_with(":AdcGain")) return {0, 12};
        if (k.ends_with(":AdcRef")) return {0, 63};
        // The range lies around the default: 32768 - 6554 = 26214 and 32768 + 6554 = 39322.
        if (k.ends_with(":OffstZero")) return {26214, 39322};
        if (k.ends_with(":OffstGain") || k.ends_with("TrigLevel:Gain")) return {80, 125};
        if (k.ends_with("TrigLevel:Zero")) return {29568, 35968};
        if (k.find(":Brnch") != std::string::npos && k.ends_with(":Gain")) return {-64, 63};
        // Must come before the plain ":Offset" test below, which these keys also match; otherwise
        // a branch offset of 100 would be cut to 50.
        if (k.find(":Brnch") != std::string::npos && k.ends_with(":Offset")) return {-160, 160};
        if (k.ends_with("PhasePoint")) return {-20, 20};
        if (k.ends_with(":Offset")) return {-50, 50};
        return {-1e300, 1e300};
    }

    double Get(const std::string& k) override {
        const auto it = Values.find(k);
        // Looks up without inserting, so Values holds only settings that were really written.
        return it == Values.end() ? Default(k) : it->second;
    }
    // Returns the value held, not the one asked for, so the caller can notice a limit: 15 for an
    // ":AdcGain" key stores and returns 12.
    double Set(const std::string& k, double v) override {
        const auto [lo, hi] = Limits(k);
        const double held = std::clamp(v, lo, hi);
        Values[k] = held;
        for (int ch = 0; ch < 4; ++ch)
            if (k == AutocalChannelWord(ch) + ":Offset") OffsetHistory[static_cast<size_t>(ch)].push_back(held);
        return held;
    }
    void Send(const std::string& line) override {
        Sent.push_back(line);
        Plant.Command(line);
    }
    std::optional<std::string> Query(const std::string& line) override {
        // The override is asked first, and an empty result means "not handled" and falls through
        // to the model. A test can thus replace the answer to one query and leave the others
        // alone.
        if (QueryOverride) {
            auto a = QueryOverride(line);
            if (a) return a;
        }
        return Plant.Answer(line);
    }
    std::function<std::optional<std::string>(const std::string&)> QueryOverride;
    bool SetCalParams(const TCalParams& p) override {
        // Kept as given for the next Plant.Acquire, while the scale and offset below go through
        // Set and may be clamped.
        LastParams = p;
        for (int ch = 0; ch <= Last; ++ch) {
            // Bit 0 is the first channel: a mask of 0b0101 sets channels 0 and 2 and leaves 1 and
            // 3 as they were.
            if (!((p.Channels >> ch) & 1)) continue;
            Set(AutocalChannelWord(ch) + ":Scale", p.Scale);
            Set(AutocalChannelWord(ch) + ":Offset", ch < 2 ? p.OffsetCh12 : p.OffsetCh34);
        }
        // A refusal is reported only after the settings are written, so they hold the new set-up
        // in both cases.
        return !TimebaseRefuses;
    }
    // Does not call the machine back, so Step is never entered from inside Start or another Step.
    // Several requests before the next turn of Run give one acquisition.
    void RequestAcquisition() override { Pending = true; }
    TInterpolAutoAdjust& InterpolatorStatistics() override { return Interpolator; }
    void ShowPhase(const std::string& label, int percent) override {
        // Only consecutive repeats are merged: A, A, B, A is kept as A, B, A.
        if (Labels.empty() || Labels.back() != label) Labels.push_back(label);
        LastPercent = percent;
    }
    int LastPercent = 0;
    void ShowEnd(bool ok, const std::string& text) override {
        EndOk = ok;
        EndText = text;
    }
    void Close(TAutocalEnd end) override {
        // The first end stays; a later Close cannot overwrite it.
        if (End == TAutocalEnd::None) End = end;
    }
    bool Interactive() override { return IsInteractive; }
    int Ask(const std::string&, const std::string& text, const std::vector<std::string>&, int) override {
        Questions.push_back(text);
        return AskAnswer;
    }
    void Message(const std::string& text) override { Messages.push_back(text); }
    // The program's built-in English texts.
    std::string Text(const std::string& key) override {
        for (const TBuiltInLangText& t : BuiltInLanguageTexts())
            if (key == t.Key) return t.Text;
        for (const TProgramMessageText& t : ProgramMessageTexts())
            if (key == t.Key) return t.Text;
        ADD_FAILURE() << "no language text " << key;
        // The key stands in for the text, so the machine can go on although the test has already
        // failed.
        return key;
    }

    // Steps the machine with acquisitions of the model until it closes, stops asking or `stop` holds.
    template <class TMachine>
    void Run(TMachine& m, int maxAcqs = 200000, const std::function<bool()>& stop = {}) {
        // The cap is compared with the port's total, not with the acquisitions of this call: after
        // 500 of them, a cap of 600 allows 100 more. `stop` is tested before each acquisition, the
        // first included.
        while (Pending && End == TAutocalEnd::None && Acquisitions < maxAcqs && !(stop && stop())) {
            // Cleared before Step, because Step raises it again to ask for the next acquisition;
            // clearing it afterwards would end the loop early.
            Pending = false;
            ++Acquisitions;
            m.Step(Plant.Acquire(LastParams));
        }
    }
    // Starts the machine, runs it to its end and checks the end: how the window closed, the result (in the
    // result setting as well) and a part of the reason.
    template <class TMachine>
    void ExpectEnd(TMachine& m, TAutocalEnd end, int result, const char* reason) {
        m.Start();
        Run(m);
        EXPECT_EQ(End, end);
        EXPECT_EQ(m.Result(), result);
        EXPECT_EQ(Get(kAutocalResultSetting), result);
        // An empty `reason` accepts whatever the machine says, since find then returns 0.
        EXPECT_NE(m.Reason().find(reason), std::string::npos) << m.Reason();
    }
    bool LabelSeen(const std::string& part) const {
        for (const auto& l : Labels)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// What a channel calibration left in the model: every band of every calibrated channel within the
// tolerances of the run, and the trigger comparators of the channels in `trig`.
inline void ExpectChannelsCalibrated(const TAutocalSimPlant& plant, int lastCh, const std::vector<int>& bands,
                                     uint8_t trig = 0) {
    // Equal to the port's default for the calibration voltage. Dividing a tolerance in volts by it
    // gives a relative one: 5e-4 / 0.15 + 1e-4 is about 0.0034, and 0.0011 / 0.15 about 0.0073.
    const double V = 0.15;
    for (int ch = 0; ch <= lastCh; ++ch) {
        for (int b : bands) {
            SCOPED_TRACE(AutocalChannelWord(ch) + " " + AutocalBandWord(b));
            EXPECT_NEAR(plant.EffectiveGain(ch, b), 1.0, 0.0035);
            EXPECT_NEAR(plant.ResidualZeroVolts(ch, b, 0.25), 0.0, 6e-4);
            EXPECT_NEAR(plant.EffectiveOffsetGain(ch, b), 1.0, 5e-4 / V + 1e-4);
            EXPECT_LT(plant.BranchGainSpread(ch, b), 2.5e-4);
            EXPECT_LT(plant.BranchOffsetSpread(ch, b), 0.6);
        }
        // With the default mask of 0 no comparator is checked.
        if ((trig >> ch) & 1) {
            SCOPED_TRACE(AutocalChannelWord(ch) + " trigger");
            EXPECT_NEAR(plant.ComparatorZeroError(ch), 0, 8);
            EXPECT_NEAR(plant.ComparatorGain(ch), 1.0, 0.0011 / V);
        }
    }
}

}  // namespace zs::test
