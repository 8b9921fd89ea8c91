/*
 * Works out what the utility side menu shows, reading the program state and changing nothing.
 * UtilDemoChannel supplies the chosen channel, and UtilDemoBinding turns it into handler paths and
 * flags for showing or enabling controls. Channel and generator are separate numbers: cable and
 * level names go by the channel, the vertical, horizontal, auxiliary and circuit groups by the
 * letter of its generator.
 */
#include "program/UtilitySideMenu.h"

#include <algorithm>

#include "framework/HandlerKinds.h"
#include "instrument/GssSettings.h"
#include "instrument/SimGenerator.h"
#include "program/ProgramState.h"
#include "signal/BitRateList.h"

namespace zs {

int UtilityDisabledPages(bool connected, bool fourChannels) {
    const int demo = 1 << upDemo, calibrator = 1 << upCalibrator;
    if (!connected) return fourChannels ? 0 : calibrator;
    return fourChannels ? demo : demo | calibrator;
}

// A missing handler counts as channel 0, and the clamp keeps the index within 0 to 3.
int UtilDemoChannel(const TProgramState& st) {
    const auto* h =
        dynamic_cast<const TRadioSwApplHandler*>(st.Framework.Root.FindHandlerOfFullMnemonic("Shadow:GSS:Channel"));
    return std::clamp(ValueOr(h, 0), 0, 3);
}

TUtilDemoBinding UtilDemoBinding(const TProgramState& st, int channel) {
    TUtilDemoBinding b;
    b.Channel = std::clamp(channel, 0, 3);
    const std::string n = std::to_string(b.Channel + 1);
    b.PageGroup = ":GSS:Ch" + n;
    b.CableCaption = "Ch" + n + " Cable";
    b.CableMnemonic = IsSimCablePhaseMode(st, b.Channel) ? "CablePhase" : "CableLength";
    const int gen = GetSimGeneratorOfChannel(st, b.Channel);
    // Generators 0 to 4 give A to E; a number outside that range falls back to A, so the paths
    // still name a group.
    const std::string letter(1, static_cast<char>('A' + (gen >= 0 && gen <= 4 ? gen : 0)));
    b.VertGroup = ":GSS:" + letter + ":Vert";
    b.HorizGroup = ":GSS:" + letter + ":Horiz";
    b.AuxGroup = ":GSS:" + letter + ":Aux";
    b.TdrCircuit = ":GSS:" + letter + ":TDRCircuit";
    b.TdtCircuit = ":GSS:" + letter + ":TDTCircuit";
    b.LevelGroup = "Ch" + n;
    const bool relative = GetSimParamModeOfGenerator(st, gen) == 1;
    b.PulseWidth = relative ? "RelPulseWidth" : "PulseWidth";
    b.PulseRise = relative ? "RelPulseRiseT" : "PulseRiseT";
    b.PulseFall = relative ? "RelPulseFallT" : "PulseFallT";
    const int output = GetSimOutputKindOfChannel(st, b.Channel);
    b.PulseWidthEnabled = output == goPulse;
    b.EdgesEnabled = output == goPulse || output == goPrbs;
    b.ShowPrbs = output == goPrbs || output == goPattern;
    b.ShowTdr = output == goTdr;
    b.ShowTdt = output == goTdt;
    b.ShowReferencePhases = output == goPusto;
    return b;
}

std::vector<std::string> UtilStdFreqItems(const TProgramState& st) {
    // One item for every choice of the setting: the display list alone stops at 6 Gb/s, and a list
    // shorter than its setting could not show or choose the higher rates.
    const TBitRateValues& rates = st.Signal.BitRates;
    std::vector<std::string> items{"Custom"};
    // With an empty rate list there are still two items, Custom and the text for 2.5 Gb/s;
    // otherwise item k + 1 belongs to rate k.
    if (rates.Count() == 0) items.push_back(FormatBitRate(2.5e9));
    for (int i = 0; i < rates.Count(); ++i) items.push_back(FormatBitRate(static_cast<double>(rates.GetValue(i))));
    return items;
}

}  // namespace zs
