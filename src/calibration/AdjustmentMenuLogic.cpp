/*
 * Works out the captions, setting names and enabling that the adjustment side menu shows, taking
 * the calibration state by const reference. Channel, band and branch numbers become mnemonic
 * pieces that are joined into keys; the binding functions hand these to the menu, while
 * BranchInfoText looks up the values itself and lays them out through PutAtColumn. The results are
 * snapshots, to be asked for again when the selection changes.
 */
#include "calibration/AdjustmentMenuLogic.h"

#include <cstdio>

#include "calibration/AdjustmentTree.h"
#include "core/ModelTable.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "signal/ChannelSettings.h"

namespace zs {

namespace {

// `hi` is the last valid index, not a count: 3 for four channels, 2 for three bands.
int ClampIndex(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

}  // namespace

TInputsBinding InputsBinding(const TCalibrationTier& st) {
    TInputsBinding b;
    // A missing setting counts as 0, the same as no band chosen.
    const int choice = st.Calibration.AllChsBand ? st.Calibration.AllChsBand->GetValueForProgram() : 0;
    const bool chosen = choice >= 1 && choice <= 3;
    // The setting counts bands from 1, the tables from 0: choice 2 means band 1.
    const int band = chosen ? choice - 1 : bwFull;
    b.BandLabel = chosen ? BandwidthMnemonic(band, false) + " Bandwidth Settings" : "Please select Bandwidth";
    const uint8_t withBand = st.Core.Identity.ModelTables.ChannelsWithBandMask(band);
    for (int ch = 0; ch < 4; ++ch) {
        TInputsChannelBinding& c = b.Channels[static_cast<size_t>(ch)];
        const std::string base = ChannelMnemonicPrefix(ch) + BandwidthMnemonic(band);
        c.ZeroMnemonic = base + "OffstZero";
        c.GainMnemonic = base + "OffstGain";
        // Bit ch of the mask stands for channel ch, so a mask of binary 0011 enables the first
        // two.
        c.Enabled = chosen && ((withBand >> ch) & 1u) != 0;
    }
    return b;
}

TAdcPageBinding AdcPageBinding(const TCalibrationTier& st, int branch) {
    TAdcPageBinding b;
    const int ch = ClampIndex(GetAdjustmentChannel(st), 3);
    const int band = ClampIndex(GetChannelBandwidth(st, ch), 2);
    // k counts from 1 for the labels, while BranchKeyName takes the index from 0: branch 2 gives
    // "Branch 3 Gain".
    const int k = ClampIndex(branch, 7) + 1;
    b.BandSelector = ":" + ChannelMnemonicPrefix(ch) + "Band";
    b.ChannelGroup = ChannelMnemonicPrefix(ch, false);
    b.BandGroup = BandwidthMnemonic(band, false);
    b.BranchGroup = BranchKeyName(k - 1, false);
    b.GainLabel = "Branch " + std::to_string(k) + " Gain";
    b.OffsetLabel = "Branch " + std::to_string(k) + " Offset";
    b.ChannelBandText = b.ChannelGroup + " " + b.BandGroup + " Bw";
    b.BranchSelectorLabel = "Branch (" + b.ChannelBandText + ")";
    return b;
}

std::string AdcCalibrateCaption(int item) {
    static const char* const kWords[] = {"Full Everywhere", "Full", "Gain", "Zero"};
    const char* word = item >= 0 && item <= 3 ? kWords[item] : "Full";
    return std::string(word) + " Calibrate..";
}

int AdcCalibrateItem(const TCalibrationTier& st) {
    // A setting that is missing or of another type makes the cast null, and item 0 is returned.
    const auto* h = dynamic_cast<const TMainCommandAppleHandler*>(FindSetting(&st.Env(), "Shadow:ADCCal"));
    return h ? h->RadioMenuChoicedItem() : 0;
}

std::string CalibratorVoltageCaption(const TCalibrationTier& st) {
    char text[64];
    std::snprintf(text, sizeof text, "Calibrator Voltage (%.1f mV)", GetCalibratorVoltage(st) * 1000);
    return text;
}

std::string Trig4Caption(const TCalibrationTier& st) {
    return st.Core.Identity.ModelTables.MaxChannelIndex() == 1 ? "External vs Ch1" : "Ch4 vs Ch1";
}

void PutAtColumn(std::string& line, int column, const std::string& text) {
    // Columns count from 1, so column 16 pads to 15 characters. The size test is needed because
    // resize would cut a longer line.
    if (column > 1 && line.size() < static_cast<size_t>(column - 1)) line.resize(static_cast<size_t>(column - 1), ' ');
    line += text;
}

std::string BranchInfoText(const TCalibrationTier& st, int channel) {
    const int ch = ClampIndex(channel, 3);
    std::string out = "\n                            Branches Info\n\n";
    std::string words, dashes;
    for (int b = 0; b < 3; ++b) {
        PutAtColumn(words, 16 + 12 * b, BandwidthMnemonic(b, false));
        PutAtColumn(dashes, 16 + 12 * b, "-------");
    }
    out += words + "\n" + dashes + "\n";
    for (int br = 0; br < 8; ++br) {
        if (br > 0) out += "\n";
        std::string gain = "  Gain", offset = "  Offset";
        for (int b = 0; b < 3; ++b) {
            const std::string base = ChannelMnemonicPrefix(ch) + BandwidthMnemonic(b) + BranchKeyName(br);
            const auto g = static_cast<long long>(GetAdjustmentValue(st, camVertical, base + "Gain"));
            const auto o = static_cast<long long>(GetAdjustmentValue(st, camVertical, base + "Offset"));
            PutAtColumn(gain, 16 + 12 * b, std::to_string(g));
            // Offsets stand four columns right of the gains: 20, 32, 44 against 16, 28, 40.
            PutAtColumn(offset, 20 + 12 * b, std::to_string(o));
        }
        out += BranchKeyName(br) + "\n" + gain + "\n" + offset + "\n";
    }
    return out;
}

uint32_t RuntimeErrorPanelColor() {
    // 255 / 1.03 is 247.57, cut to 247 (0xF7), so the colour is 0xF7F7F7.
    const auto byte = static_cast<uint32_t>(255 / 1.03);
    return byte | (byte << 8) | (byte << 16);
}

}  // namespace zs
