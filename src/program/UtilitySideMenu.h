#pragma once
// What the utility side menu binds to: the pages left out for the model, and the bindings of its
// "Demo" page for the channel chosen on it and that channel's simulated generator.
#include <string>
#include <vector>

namespace zs {

struct TProgramState;

// The pages of the utility side menu, in order.
enum TUtilityPage : int { upCalibrate = 0, upDemo = 1, upCalibrator = 2 };
// The pages left out (bit k: the (k+1)-th page): in demo mode none on four-channel models and
// "Calibrator" otherwise; with an instrument "Demo" on four-channel models, "Demo" and "Calibrator" otherwise.
int UtilityDisabledPages(bool connected, bool fourChannels);

struct TUtilDemoBinding {
    int Channel = 0;                               // 0-based
    std::string PageGroup;                         // ":GSS:Ch<n>"
    std::string CableCaption;                      // "Ch<n> Cable"
    std::string CableMnemonic;                     // "CablePhase" in phase mode, else "CableLength"
    std::string VertGroup, HorizGroup, AuxGroup;   // ":GSS:<letter>:Vert" ...; Off uses generator A
    std::string LevelGroup;                        // "Ch<n>": amplitude, offset and noise inside the vertical group
    std::string PulseWidth, PulseRise, PulseFall;  // absolute or relative by the generator's mode
    bool PulseWidthEnabled = false;                // the output Pulse only
    bool EdgesEnabled = false;                     // Pulse and PRBS
    bool ShowPrbs = false, ShowTdr = false, ShowTdt = false, ShowReferencePhases = false;
    std::string TdrCircuit, TdtCircuit;  // ":GSS:<letter>:TDRCircuit", "...:TDTCircuit"
    bool operator==(const TUtilDemoBinding&) const = default;
};
TUtilDemoBinding UtilDemoBinding(const TProgramState& st, int channel);
// The channel the page shows ("Shadow:GSS:Channel").
int UtilDemoChannel(const TProgramState& st);
// The items of the page's standard-frequency list: "Custom" and then the text of every rate of the bit-rate
// list (the setting's choices, one for one).
std::vector<std::string> UtilStdFreqItems(const TProgramState& st);

}  // namespace zs
