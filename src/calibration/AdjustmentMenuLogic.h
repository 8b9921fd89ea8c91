#pragma once
// What the adjustment side menu shows and binds, without its widgets: the mnemonics of the groups that
// follow the selected channel, band and branch, the captions it rewrites, the enabling of the offset
// editors, the branch listing of the branch information window and the hidden panel that raises a
// runtime error on purpose.
#include <array>
#include <string>

#include "calibration/CalibrationTier.h"

namespace zs {

// ---- Inputs page ------------------------------------------------------------------------------------
// The offset editors of one channel on the Inputs page.
struct TInputsChannelBinding {
    std::string ZeroMnemonic;  // "Ch1:Full:OffstZero" (relative to "Flash:Vertical")
    std::string GainMnemonic;  // "Ch1:Full:OffstGain"
    bool Enabled = false;
};
struct TInputsBinding {
    std::string BandLabel;  // "Please select Bandwidth" or "Middle Bandwidth Settings"
    std::array<TInputsChannelBinding, 4> Channels;
};
// By "SHADOW:AllChsBand": with "Differ" no band is chosen and every offset editor is disabled (they stay
// bound to the full band's values, so that nothing is left unbound); otherwise the chosen band's values,
// each channel enabled when the model gives it that band.
TInputsBinding InputsBinding(const TCalibrationTier& st);

// ---- ADC page ---------------------------------------------------------------------------------------
struct TAdcPageBinding {
    std::string BandSelector;         // ":Ch1:Band"
    std::string ChannelGroup;         // "Ch1"
    std::string BandGroup;            // "Full"
    std::string BranchGroup;          // "Brnch3"
    std::string GainLabel;            // "Branch 3 Gain"
    std::string OffsetLabel;          // "Branch 3 Offset"
    std::string ChannelBandText;      // "Ch1 Full Bw" (the label lblChBW)
    std::string BranchSelectorLabel;  // "Branch (Ch1 Full Bw)"
};
// The channel selected in ":SHADOW:Flash:Vertical:Channel" with its current band; branch 0..7.
TAdcPageBinding AdcPageBinding(const TCalibrationTier& st, int branch);

// ---- Captions ---------------------------------------------------------------------------------------
// The ADC button: "Full Everywhere", "Full", "Gain" or "Zero" by the drop-menu item 0..3 ("Full" for any
// other), then " Calibrate..".
std::string AdcCalibrateCaption(int item);
// The item chosen in the drop menu of "Shadow:ADCCal" (a press of the button itself keeps it).
int AdcCalibrateItem(const TCalibrationTier& st);
// "Calibrator Voltage (150.0 mV)" with Flash:Calibrat:CalVoltage.
std::string CalibratorVoltageCaption(const TCalibrationTier& st);
// The label of the "Trig4" zero-time editor: the last trigger input is the external one on models with
// two channels.
std::string Trig4Caption(const TCalibrationTier& st);

// ---- Branch listing ---------------------------------------------------------------------------------
// Appends blanks until `line` holds column - 1 characters, then `text` (a longer line just takes the text).
void PutAtColumn(std::string& line, int column, const std::string& text);
// The listing of the eight branches of one channel (0..3) over the three bands, lines joined by "\n".
std::string BranchInfoText(const TCalibrationTier& st, int channel);
inline constexpr const char* kBranchInfoCaption = "TavikScope 1k/2k - Branch Info";

// ---- "Generate Runtime Error" -----------------------------------------------------------------------
// The hidden panel: the pointer resting on it for its timer's time raises it (its text shows), leaving
// hides it again, and a release over the raised panel raises the error.
class TRuntimeErrorPanel {
public:
    static constexpr int kDelayMs = 3000;
    enum TPhase { rpHidden, rpArmed, rpRaised };
    TPhase Phase() const { return FPhase; }
    bool TimerRunning() const { return FPhase == rpArmed; }
    bool TextShown() const { return FPhase == rpRaised; }
    void Enter() {
        if (FPhase == rpHidden) FPhase = rpArmed;
    }
    void TimerFired() {
        if (FPhase == rpArmed) FPhase = rpRaised;
    }
    void Leave() { FPhase = rpHidden; }
    // True when the release raises the error.
    bool Release() const { return FPhase == rpRaised; }

private:
    TPhase FPhase = rpHidden;
};
// The panel's colour (0x00BBGGRR): white with each byte divided by 1.03, so that a text of the same colour
// does not show; the raised text is dark red (128).
uint32_t RuntimeErrorPanelColor();
inline constexpr uint32_t kRuntimeErrorTextColor = 128;

}  // namespace zs
