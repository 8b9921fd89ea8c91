#pragma once
// The settings of the input channels ("Ch1:" .. "Ch4:"): display and acquisition, scale, offset and
// position, bandwidth, deskew, inversion, probe attenuation with its unit, the TDR unit scales and the
// fixed coupling and impedance labels; the converter description each channel reports
// ("GetAdcInfo?"), and the deskew control that tells the acquisition how many extra points to take.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zs {

class TAppleHandler;
class TDoubleEditApplHandler;
class TLabelApplHandler;
class TOnOffAppleHandler;
class TRadioSwApplHandler;
class TSourceButtonAppleHandler;
class TSignalObj;
struct TSignalTier;

// Per-channel deskew and the extra points an acquisition takes before and after the record.
class TDeskewControl {
public:
    void SetDeskewS(int Ch, double Value);
    double DeskewS(int Ch) const { return FMDeskew.at(static_cast<size_t>(Ch)); }
    void SetChannelAcq(int Ch, bool Value);
    bool ChannelAcq(int Ch) const { return FMChannelAcq.at(static_cast<size_t>(Ch)); }
    void SetPhysSecByPoint(double v);
    double PhysSecByPoint() const { return FPhysSecByPoint; }
    void SetRealRandom(bool v);
    bool RealRandom() const { return FRealRandom; }
    // Channels of the model that count (4 until the model is known).
    void SetModelChannelCount(int n);
    int GetMaxDeskewPoints() const { return FCalcMaxDeskewPoints; }
    int GetMinDeskewPoints() const { return FCalcMinDeskewPoints; }

    // Told when either count changed (the timebase sends record length and pretrigger again).
    std::function<void()> OnPointsChanged;

private:
    void Recalc();
    std::array<double, 4> FMDeskew{};
    std::array<bool, 4> FMChannelAcq{true, false, false, false};
    double FPhysSecByPoint = 1e-10;
    bool FRealRandom = false;
    int FModelChannels = 4;
    int FCalcMaxDeskewPoints = 0;
    int FCalcMinDeskewPoints = 0;
};

// The converter of one channel: code c is (c - ZeroCode) x FullScale / Codes volts.
struct TAdcInfo {
    double FullScale = 2.0;
    int32_t ZeroCode = 128;
    double Codes = 256;
};

struct TChannelHandlers {
    // Set while the display/acquire-only pair is being made consistent (the pair changes itself).
    bool EnableChangeBusy = false;
    TSourceButtonAppleHandler* Select = nullptr;
    TDoubleEditApplHandler* CalVolt = nullptr;
    TRadioSwApplHandler* OfsPos = nullptr;
    TOnOffAppleHandler* Display = nullptr;
    TOnOffAppleHandler* AcqOnlyEn = nullptr;
    TDoubleEditApplHandler* Scale = nullptr;
    TDoubleEditApplHandler* Offset = nullptr;
    TRadioSwApplHandler* Band = nullptr;
    TDoubleEditApplHandler* Deskew = nullptr;
    TDoubleEditApplHandler* Position = nullptr;
    TOnOffAppleHandler* Invert = nullptr;
    TDoubleEditApplHandler* RhoScale = nullptr;
    TDoubleEditApplHandler* RhoOffset = nullptr;
    TDoubleEditApplHandler* OhmScale = nullptr;
    TDoubleEditApplHandler* OhmOffset = nullptr;
    TDoubleEditApplHandler* GainScale = nullptr;
    TDoubleEditApplHandler* GainOffset = nullptr;
    TLabelApplHandler* Dongle = nullptr;
    TRadioSwApplHandler* AttenUnit = nullptr;
    TDoubleEditApplHandler* AttenRatio = nullptr;
    TDoubleEditApplHandler* AttenDB = nullptr;
    TRadioSwApplHandler* AttenDimens = nullptr;
    TLabelApplHandler* FixImpedance = nullptr;
    TLabelApplHandler* FixCoupling = nullptr;
};

struct TChannelUnit {
    std::array<TAdcInfo, 4> Adc{};
    // Every channel of the model has at most 256 codes (the acquisition uses it).
    bool CodeRangesUpTo256 = true;
    std::array<double, 4> PreviousOffset{};
    bool LevelControlsRefreshPending = false;
    bool ApplyingAdcInfo = false;
    std::array<TChannelHandlers, 4> H{};
};

enum TAttenUnit : int { atuOff = 0, atuRatio = 1, atuDB = 2 };
enum TAttenDimens : int { atdVolt = 0, atdWatt = 1, atdAmpere = 2, atdUnknown = 3 };

// Registration (after the main commands): the settings of Ch1..Ch4, in channel order.
void RegisterChannelCommands(TSignalTier& st);

// Reads used across the program (channel 0..3).
double GetChannelScale(const TSignalTier& st, int ch);
double GetChannelOffset(const TSignalTier& st, int ch);
double GetChannelPosition(const TSignalTier& st, int ch);
double GetChannelDeskew(const TSignalTier& st, int ch);
int GetChannelBandwidth(const TSignalTier& st, int ch);
double GetChannelFullScale(const TSignalTier& st, int ch);
double ChannelMaxVoltsPerDiv(const TSignalTier& st, int ch);  // full scale / 8
double MaxChannelVoltsPerDiv(const TSignalTier& st);
// The attenuation and unit the channel is drawn in: 1 and "Rho", "Ohm" or "" in a TDR unit, else the
// probe's.
double GetChannelAttenuation(const TSignalTier& st, int ch);
std::string ChannelVerticalUnit(const TSignalTier& st, int ch);
// The probe's attenuation and unit ("V", "W", "A", "?"), which the volts settings Scale and Offset are
// entered and shown in, in a TDR unit too.
double ChannelProbeAttenuation(const TSignalTier& st, int ch);
std::string ChannelProbeUnit(const TSignalTier& st, int ch);
bool IsChannelDisplayed(const TSignalTier& st, int ch);
bool IsChannelEnabled(const TSignalTier& st, int ch);  // Display or AcqOnlyEn
int CountEnabledChannels(const TSignalTier& st);
int FirstEnabledChannel(const TSignalTier& st);  // 0 when none
int CountChannelsInSet(const TSignalTier& st, uint8_t set);
void SwitchChannelOff(TSignalTier& st, int ch);
int ModelChannelCount(const TSignalTier& st);
// "Ch1:" (or "Ch1"), "Full:" (or "Full").
std::string ChannelMnemonicPrefix(int ch, bool withColon = true);
std::string BandwidthMnemonic(int band, bool withColon = true);
// The channel of a setting's path ("Bad Chs Handler" without one) and its band ("Bad Bandwidth Handler").
int ChannelOfHandler(const TAppleHandler* h, bool requireColon = true);
int BandwidthOfHandler(const TAppleHandler* h);
int GetTopTextZone(int ch);
// "", "Rho", "Ohm" or "Gain" by the channel's TDR unit.
std::string ChannelTdrPrefix(const TSignalTier& st, int ch);
// The vertical scale the channel's trace is drawn on, in the unit it is shown in: units per division and
// the value at the middle of the screen. Volts (times the attenuation) from Scale and Offset, or those of
// the channel's TDR unit (a gain's offset counts downwards).
void GetChannelDrawnScale(const TSignalTier& st, int ch, double& perDivision, double& middle);
// Gives a channel's signal all of that view: its unit (the probe's, or the TDR unit with its references),
// that scale and middle, and the channel's position. Every acquired record gets it, and so does the record
// on the screen while stopped, whatever changed the view: the screen, the Scales page and the analyses
// then read the scale the settings and the top strip name.
void SetChannelDrawnScale(const TSignalTier& st, int ch, TSignalObj& o);
// While stopped, the channel's record takes the view its readouts now name and is redrawn at once (true);
// nothing while acquiring, where the next record takes it.
bool RedrawStoppedChannel(TSignalTier& st, int ch);

// The instrument's converter description of a channel: three numbers (full scale in volts, the code of
// zero volts, the number of codes). A text that does not begin with three numbers, a full scale that
// is not positive and a span of fewer than two codes are refused: the stored description stays and
// the error text says why.
bool ParseAdcInfoAnswer(TSignalTier& st, int ch, const std::string& answer, std::string& error);
void CheckChannelCodeRanges(TSignalTier& st);
// At the start of work with an instrument and after a reconnection.
void ApplyAdcInfoToChannelHandlers(TSignalTier& st);
void ConfigureForChannelCount(TSignalTier& st);
void UpdateMainFormChannelEditors(TSignalTier& st, int ch, bool noBreak);
void UpdateChannelSettingsEnabling(TSignalTier& st, int ch);
void RefreshLevelControls(TSignalTier& st);
void BreakIfGreyOrColourGrade(TSignalTier& st, int source);

}  // namespace zs
