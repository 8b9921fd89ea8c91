/*
 * Turns instrument and display settings into the short texts of the status zones at the top of the
 * screen. InitTopTextZones lays the zones out, InstallTopTexts hooks the writers into the
 * acquisition, engine, core and display layers, and from then on those layers call in when
 * something changes. A typical writer reads its state through the tier, builds a string and puts
 * it in a fixed cell by row and column. TTopTexts holds what must outlast a call: last run and
 * trigger state, trigger frequency, channel band texts and the hold on the channel zones.
 * RefreshTopStatusTexts does nothing until the layout has run.
 */
#include "display/StatusTexts.h"

#include <algorithm>
#include <cmath>

#include "common/Assert.h"
#include "common/DotFormat.h"
#include "common/NumericProcs.h"
#include "core/MainCommands.h"
#include "display/DisplayPages.h"
#include "display/DisplayServices.h"
#include "display/DisplayState.h"
#include "display/DisplayTier.h"
#include "display/TextRasterizer.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "framework/ValueText.h"
#include "instrument/AcqSettings.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ScreenElementColors.h"
#include "signal/SignalTypes.h"
#include "signal/TriggerSettings.h"

namespace zs {

namespace {

constexpr uint32_t kZoneText = 0xF0FBFF;
constexpr uint32_t kStatusWhite = 0xFFFFFF;

TTopTexts& T(TDisplayTier& st) { return st.Display.Pages.TopTexts; }
// The zone number goes through a checked at(), and a negative one becomes a huge index in the
// cast, so it fails the bounds check instead of reaching a neighbouring zone.
TTopTextZone& Z(TDisplayTier& st, int zone) { return T(st).Zones.at(static_cast<size_t>(zone)); }

// The number format shared by the status texts; callers append the unit themselves, so digits is
// the one thing that varies between them.
std::string StatusPrefixed(double v, int digits) {
    return FormatValueWithPrefix(ammBoth, digits, false, v, false, false, true, "");
}

// On failure the fallback is returned rather than v, so it does not matter what the failed read
// left in v.
double Number(TDisplayTier& st, const std::string& mnemonic, double fallback) {
    double v = fallback;
    return SettingNumber(&st.Env(), mnemonic, v) ? v : fallback;
}

// The mask keeps the low 24 bits, dropping whatever the colour table holds in the top byte.
uint32_t SourceColour(TDisplayTier& st, int sn) {
    return st.Signal.Colors.ScreenElementValue(SignalColorIndex(sn)) & 0xFFFFFFu;
}

}  // namespace

TTopTextZone& GetTopTextZone(TDisplayTier& st, int zone) { return Z(st, zone); }

// Must run before the status texts are refreshed: it fixes the cell layout the writers rely on and
// sets the remembered states to values that make the first update draw.
void InitTopTextZones(TDisplayTier& st) {
    TTopTexts& t = T(st);
    for (int z = 0; z < kTopTextZoneCount; ++z) {
        TTopTextZone& zone = Z(st, z);
        zone.SetSize(TopTextZonePlacement(z).Width, 36);
        zone.SetDefaultBold(true);
    }
    for (int ch = 0; ch < 4; ++ch) {
        TTopTextZone& zone = Z(st, ttzCh1 + ch);
        zone.SetWidthOfTheFirstColumn(59);
        zone.SetWidthOfTheFirstColumnInSecondRow(59);
        zone.SetTextOrGraphColor(SourceColour(st, ch));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) zone.SetStrVal(r, c, std::string());
    }
    // Cells0 and Cells1 are the cell counts of the two rows, W0 and W1 their column widths. The
    // width lists may be one shorter than the row: the acquisition and trigger zones have three
    // cells a row but give two widths.
    struct TStyle {
        int Zone;
        int Cells0, Cells1;
        std::vector<int> W0, W1;
    };
    for (const TStyle& s : {TStyle{ttzAcqTB, 3, 3, {67, 42}, {60, 42}}, TStyle{ttzTrig, 3, 3, {41, 57}, {47, 8}},
                            TStyle{ttzDisplay, 2, 2, {111, 120}, {111, 110}}}) {
        TTopTextZone& zone = Z(st, s.Zone);
        zone.SetNewStyle(s.Cells0, s.Cells1);
        zone.SetNewStyleColWidth(0, s.W0);
        zone.SetNewStyleColWidth(1, s.W1);
        zone.SetTextOrGraphColor(kZoneText);
        // The cell count is asked of the zone, so this has to follow SetNewStyle; the loop then
        // blanks 3 + 3 cells in the acquisition and trigger zones and 2 + 2 in the display zone.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < zone.CellsInRow(r); ++c) zone.SetStrVal(r, c, std::string());
    }
    TTopTextZone& trig = Z(st, ttzTrig);
    // The timer blanks the mark that ShowTriggerFrequencyText puts in cell (1, 1) when it calls
    // StartDelay. The callback keeps a pointer to the tier, which must therefore outlive the
    // timer.
    trig.CreateDelayTimer(40);
    TDisplayTier* p = &st;
    trig.DelayTimerCallBackProcedure = [p] { Z(*p, ttzTrig).SetStrVal(1, 1, std::string()); };
    t.Initialised = true;
    // -1 stands for "nothing shown yet": the first real state differs from it and so sets its
    // colour, while ShowRunStateText does not take that first state for a stop that has just
    // happened.
    t.LastRunState = -1;
    t.LastTriggerState = -1;
}

namespace {

// A text fits the room of a cell: as the zone draws it, in the zone's font. Without a rasterizer (no
// window) everything counts as fitting.
bool FitsCell(TDisplayTier& st, const TTopTextZone& z, int row, int column, const std::string& text) {
    ITextRasterizer* r = st.Display.Env.Text;
    // An empty text counts as fitting too, so a channel whose scale is still blank keeps its band
    // in the first row.
    if (!r || text.empty()) return true;
    TTextFont f{.Family = "Arial", .PixelHeight = 11};
    f.Bold = z.CellBold(row, column);
    return r->Measure(f, text).Width <= z.TextRect(row, column).Width();
}

// The band stands beside the scale in the first row; a scale too wide for its cell (such as
// "149.93 mV/div") would run under it, so the band then goes to the second row's free place, beside the
// offset, when that row has nothing else to show there and the offset fits its cell.
void PlaceChannelBandText(TDisplayTier& st, int channel) {
    TTopTexts& t = T(st);
    TTopTextZone& z = Z(st, ttzCh1 + channel);
    const std::string& band = t.ChannelBand[static_cast<size_t>(channel)];
    const std::string& second = t.ChannelSecondRowText[static_cast<size_t>(channel)];
    const bool below = !band.empty() && second.empty() && !FitsCell(st, z, 0, 0, z.StrVal(0, 0)) &&
                       FitsCell(st, z, 1, 0, z.StrVal(1, 0));
    // Both cells are written on each call, one of them with an empty text when the band is not
    // empty, so a band that changes rows leaves no copy behind in its former place.
    z.SetStrVal(0, 1, below ? std::string() : band);
    z.SetStrVal(1, 1, below ? band : second);
}

}  // namespace

// Rows 0 and 1 are the cells of the first column, row 2 asks for the band and row 3 is the second
// row's extra text. The cell is written before PlaceChannelBandText runs, because the placement
// measures what the cells hold at that moment.
void SetChannelTopText(TDisplayTier& st, int channel, int row, const std::string& text) {
    if (channel < 0 || channel > 3) return;
    TTopTextZone& z = Z(st, ttzCh1 + channel);
    switch (row) {
        case 0: z.SetStrVal(0, 0, text); break;
        case 1: z.SetStrVal(1, 0, text); break;
        // The passed text is not used here: the band is read from the settings.
        // ShowChannelBandwidthText does its own placement, hence the return instead of a break.
        case 2: ShowChannelBandwidthText(st, channel); return;
        case 3: T(st).ChannelSecondRowText[static_cast<size_t>(channel)] = text; break;
        default: ZS_FAIL("Top text row " + std::to_string(row));
    }
    PlaceChannelBandText(st, channel);
}

// During a hold the wish is recorded but the zone stays hidden; HoldChannelTopZones applies the
// recorded value when the hold ends. The graphic mode takes effect at once either way.
void SetChannelTopZone(TDisplayTier& st, int channel, bool visible, bool graph) {
    if (channel < 0 || channel > 3) return;
    TTopTexts& t = T(st);
    TTopTextZone& z = Z(st, ttzCh1 + channel);
    t.ChannelZoneShown[static_cast<size_t>(channel)] = visible;
    z.SetInvisible(!visible || t.ChannelZonesHeld);
    z.SetGraphicMode(graph);
}

void HoldChannelTopZones(TDisplayTier& st, bool hold) {
    TTopTexts& t = T(st);
    // Repeating a hold must do nothing: a second pass would find the zones hidden by the first,
    // record them as not shown, and the release would then leave them hidden.
    if (hold == t.ChannelZonesHeld) return;
    for (int ch = 0; ch < 4; ++ch) {
        TTopTextZone& z = Z(st, ttzCh1 + ch);
        // Starting the hold saves what is visible now. A SetChannelTopZone during the hold may
        // overwrite the saved value, so the release shows the latest wish rather than the state
        // from before the hold.
        if (hold) t.ChannelZoneShown[static_cast<size_t>(ch)] = !z.Invisible();
        z.SetInvisible(hold || !t.ChannelZoneShown[static_cast<size_t>(ch)]);
    }
    t.ChannelZonesHeld = hold;
}

void ShowChannelBandwidthText(TDisplayTier& st, int channel) {
    // Setting names count channels from 1, so channel 0 reads "Ch1:Band". A missing setting gives
    // 0, and a band of 0 or less leaves the text empty, which clears the band from the zone.
    const int band = static_cast<int>(Number(st, "Ch" + std::to_string(channel + 1) + ":Band", 0));
    std::string text;
    if (band > 0) text = StatusPrefixed(st.Core.Identity.ModelTables.ChannelBandwidthHz(band, channel), 4) + "Hz";
    T(st).ChannelBand[static_cast<size_t>(channel)] = text;
    PlaceChannelBandText(st, channel);
}

// Bit n of channels stands for channel n: 5 (binary 101) gives the text to channels 0 and 2 and
// clears it for 1 and 3. The text takes the second row's free place, so the band of each channel
// has to be placed again.
void ShowResolutionBitsText(TDisplayTier& st, uint8_t channels, double bits) {
    for (int ch = 0; ch < 4; ++ch) {
        T(st).ChannelSecondRowText[static_cast<size_t>(ch)] =
            channels & (1u << ch) ? StatusPrefixed(bits, 3) + "bits" : std::string();
        PlaceChannelBandText(st, ch);
    }
}

void SetAcqTopText(TDisplayTier& st, int selector, const std::string& text) {
    ZS_ASSERT(selector >= 0 && selector <= 2, "Acquisition top text " + std::to_string(selector));
    // Selector 0 goes to cell (0, 0), 1 to (1, 0) and 2 to (1, 1). The other cells of the zone
    // belong to the sampling mode, the acquisition mode and the run state.
    static const int rows[] = {0, 1, 1}, cols[] = {0, 0, 1};
    Z(st, ttzAcqTB).SetStrVal(rows[selector], cols[selector], text);
}

void ShowSamplingModeText(TDisplayTier& st) {
    // Without the hook the mode counts as real time. Random and roll sampling are tested before
    // segmentation, so they hide "Sgmt" when both apply.
    const int mode = st.Core.Hooks.CurrentSamplingMode ? st.Core.Hooks.CurrentSamplingMode() : smsRealTime;
    const char* text = mode == smsRandom ? "ET" : mode == smsRoll ? "Roll" : IsAcqModeSegmented(st) ? "Sgmt" : "RT";
    Z(st, ttzAcqTB).SetStrVal(0, 1, text);
}

void ShowAcqModeText(TDisplayTier& st) {
    TSettingsEnv& env = st.Env();
    std::string text;
    switch (AcqModeIndexNoSegmented(st)) {
        case 0: text = env.Text("Sample"); break;
        case 1: text = env.Text("NAverages") + std::to_string(static_cast<int>(Number(st, "Acq:NAvg", 0))); break;
        case 2:
        case 3:
        case 4: {
            const int n = static_cast<int>(Number(st, "Acq:NEnv", 0));
            // The envelope count reads as endless from 6000 up: 5999 is still shown as a number,
            // 6000 as the "Continuously" text.
            text = n >= 6000 ? env.Text("Continuously") : env.Text("NAcquisions") + std::to_string(n);
            break;
        }
        case 5: text = "Pk " + StatusPrefixed(st.Signal.TimeBase.PeakDetect.GetDetectInterval(), 5) + "s"; break;
        case 6: text = "High Res"; break;
        default: break;
    }
    Z(st, ttzAcqTB).SetStrVal(0, 2, text);
}

// Called repeatedly as the acquisition counter moves, so the colour and the stopped marker are
// touched just when the run state changes, while the text is rewritten on each call.
void ShowRunStateText(TDisplayTier& st, bool clear) {
    TTopTexts& t = T(st);
    TTopTextZone& z = Z(st, ttzAcqTB);
    const int s = GetRunControlState(st);
    bool justStopped = false;
    if (s != t.LastRunState) {
        z.SetNewStyleColor(1, 2, s == rcsStop ? 0x4040FF : s == rcsSingle ? 0x00FFFF : 0x00FF00);
        // Leaving the stopped state takes the marker away before the new text is set; entering it
        // is only noted in justStopped, and the marker is shown at the end, after the text has
        // been written.
        if (t.LastRunState == rcsStop && st.Display.Pages.TopTextHooks.ShowStoppedMarker)
            st.Display.Pages.TopTextHooks.ShowStoppedMarker(false);
        justStopped = s == rcsStop && t.LastRunState >= 0;
        t.LastRunState = s;
    }
    const bool roll = st.Core.Hooks.CurrentSamplingMode && st.Core.Hooks.CurrentSamplingMode() == smsRoll;
    std::string text;
    // Roll mode is tested first and so wins over clear: a clear request in roll mode still shows
    // "Stop" or "Roll...". Outside it, clear blanks the cell whatever the counter says.
    if (roll)
        text = s == rcsStop ? "Stop" : "Roll...";
    else if (clear)
        text.clear();
    else if (st.Instrument.AcqCounter == 0)
        text = s == rcsStop ? "Stop" : "Start...";
    else
        text = FormatDot("%4d", st.Instrument.AcqCounter) + "Wfm";
    z.SetStrVal(1, 2, text);
    if (justStopped && st.Display.Pages.TopTextHooks.ShowStoppedMarker)
        st.Display.Pages.TopTextHooks.ShowStoppedMarker(true);
}

void ShowDisplayModeText(TDisplayTier& st) {
    TSettingsEnv& env = st.Env();
    const TDisplaySettings& d = st.Display.Settings;
    // An unset trace selection falls back to source 0, and the clamp to 0..13 keeps the index
    // usable for the per-source time tables below.
    const int sn = std::clamp(ValueOr(d.TraceSel, 0), 0, 13);
    const int style = StyleOfSource(st, sn);
    const int mode = PersistenceOfSource(st, sn);
    // The drawing style survives just in the simple and persistence modes, which append to it; the
    // grey-scale and colour-grade modes assign text anew and drop it.
    std::string text = (style == 0 ? env.Text("Dots") : style == 1 ? env.Text("Vectors") : std::string("??")) + " ";
    std::string time;
    auto persist = d.PersistTime.at(static_cast<size_t>(sn));
    auto refresh = d.RefreshTime.at(static_cast<size_t>(sn));
    switch (mode) {
        case pmSimple: text += env.Text("Simple"); break;
        case pmVarPersist:
            text += env.Text("Persist");
            time = FormatDot("%g", ValueOr(persist, 0.0)) + " s";
            break;
        case pmInfinPers:
            text += env.Text("Persist");
            time = "Infin.";
            break;
        case pmVarGrayScal:
            text = env.Text("GrayScale");
            time = FormatDot("%g", ValueOr(refresh, 0.0)) + " s";
            break;
        case pmInfGrayScal:
            text = env.Text("GrayScale");
            time = "Infin.";
            break;
        case pmVColorGrad:
            text = env.Text("ColorGrade");
            time = FormatDot("%g", ValueOr(refresh, 0.0)) + " s";
            break;
        // Catches every mode without a case of its own and shows it as colour grading without a
        // time limit.
        default:
            text = env.Text("ColorGrade");
            time = "Infin.";
            break;
    }
    TTopTextZone& z = Z(st, ttzDisplay);
    z.SetStrVal(0, 0, text);
    z.SetStrVal(0, 1, time);
}

void ShowMaskNameText(TDisplayTier& st) {
    const TTopTextHooks& h = st.Display.Pages.TopTextHooks;
    std::string text;
    // With no hook the kind is 0, which leaves the name empty and so clears the cell.
    switch (h.CurrentMaskKind ? h.CurrentMaskKind() : 0) {
        case 1:
        case 2: text = h.StandardMaskName ? h.StandardMaskName() : std::string(); break;
        case 3: text = st.Env().Text("Automask"); break;
        case 4: text = st.Env().Text("Usermask"); break;
        default: break;
    }
    TTopTextZone& z = Z(st, ttzDisplay);
    z.SetStrVal(1, 0, text);
    z.SetStrVal(1, 1, std::string());
}

void ShowTriggerSettingsText(TDisplayTier& st) {
    TTopTextZone& z = Z(st, ttzTrig);
    const int style = GetTriggerStyle(st);
    static const char* const styles[] = {"Edge", "Divider", "CDR", "Int. Clk", "Ext. Presc"};
    // The clamp keeps an unexpected style inside the five names: a style of 7 would read as the
    // last one.
    z.SetStrVal(0, 1, styles[std::clamp(style, 0, 4)]);
    // These two styles show no input, so source and sensitivity are blanked and the second row's
    // cells go to white. The return also skips the frequency text, which stays as it was.
    if (style == tsIntClock || style == tsExtPrescal) {
        z.SetNewStyleColor(1, 1, kStatusWhite);
        z.SetNewStyleColor(1, 2, kStatusWhite);
        z.SetStrVal(0, 0, std::string());
        z.SetStrVal(0, 2, std::string());
        return;
    }
    const int src = GetTriggerSource(st);
    const bool external = src >= 4;
    // The external input reads "Ext", as on the trigger strip: "External" is wider than its cell and ran
    // under the style cell beside it ("ExternaEdge").
    std::string text = external ? std::string("Ext") : GetTriggerSourceName(st);
    uint32_t colour = kZoneText;
    std::string sens;
    if (!external) {
        colour = SourceColour(st, src);
        std::string slope = " ";
        // Divider and clock recovery keep a blank in place of the slope mark. For other styles a
        // slope that is neither positive nor negative shows as "X".
        if (style != tsDivider && style != tsClkRecovery) {
            const int s = GetTriggerSlope(st, src);
            slope = s == tslPos ? "/" : s == tslNeg ? "\\" : "X";
        }
        text += "  " + slope;
        static const char* const sensitivity[] = {"High", "Low", "Var"};
        sens = sensitivity[std::clamp(GetTriggerSensitivity(st, src), 0, 2)];
    }
    // Cells (0, 1) and (1, 0) are left out on purpose of the layout: the first holds the style
    // name, and the second has its colour set by ShowTriggerStateText according to the state.
    for (auto [r, c] : {std::pair{0, 0}, std::pair{0, 2}, std::pair{1, 1}, std::pair{1, 2}})
        z.SetNewStyleColor(r, c, colour);
    z.SetStrVal(0, 0, text);
    z.SetStrVal(0, 2, sens);
    ShowTriggerFrequencyText(st);
}

void ShowTriggerStateText(TDisplayTier& st, int state) {
    TTopTexts& t = T(st);
    // An unchanged state returns before any cell is touched, so frequent calls with the same state
    // cost one comparison.
    if (state == t.LastTriggerState) return;
    t.LastTriggerState = state;
    TTopTextZone& z = Z(st, ttzTrig);
    TSettingsEnv& env = st.Env();
    z.SetNewStyleBold(1, 0, true);
    switch (state) {
        case 1:
            z.SetNewStyleColor(1, 0, 0xFF5F5F);
            z.SetStrVal(1, 0, env.Text("Trig_d"));
            break;
        case 2:
            z.SetNewStyleColor(1, 0, 0x4040FF);
            z.SetStrVal(1, 0, env.Text("NotTrig"));
            break;
        case 3:
            z.SetNewStyleColor(1, 0, 0x00FFFF);
            z.SetStrVal(1, 0, env.Text("Freerun"));
            break;
        // Any state other than 1, 2 or 3 blanks the cell.
        default:
            z.SetNewStyleColor(1, 0, 0x00FF00);
            z.SetStrVal(1, 0, std::string());
            break;
    }
}

void SetTriggerFrequency(TDisplayTier& st, double hertz) {
    T(st).TriggerFrequency = hertz;
    ShowTriggerFrequencyText(st);
}

// Frequencies under 0.045 get a fixed text, which also keeps a stored 0 away from the division 1 /
// f. With the period shown, 50 Hz is formatted from 1 / 50 = 0.02 s. StartDelay comes last, so the
// mark just written is later blanked by the timer set up in InitTopTextZones.
void ShowTriggerFrequencyText(TDisplayTier& st) {
    const double f = T(st).TriggerFrequency;
    const bool period = HookTrue(st.Display.Pages.TopTextHooks.TriggerPeriodShown);
    std::string text;
    if (period)
        text = f < 0.045 ? "T > 20 s" : "T=" + StatusPrefixed(1 / f, 7) + "s";
    else
        text = f < 0.045 ? "f<0.05 Hz" : "f=" + StatusPrefixed(f, 7) + "Hz";
    TTopTextZone& z = Z(st, ttzTrig);
    z.SetStrVal(1, 2, text);
    z.SetStrVal(1, 1, "\xE2\x97\x8F");
    z.StartDelay();
}

void RefreshTriggerIndicator(TDisplayTier& st) {
    TTopTextZone& z = Z(st, ttzTrig);
    z.SetStrVal(1, 1, "\xE2\x97\x8F");
    // Setting the stored frequency to 0 also makes FollowTriggerCounter see the next positive
    // counter value as new, so it is shown again even if the counter has not changed.
    if (T(st).TriggerFrequency > 30000) {
        T(st).TriggerFrequency = 0;
        z.SetStrVal(1, 2, std::string());
    }
}

// Segments count from 1; 0 or less clears the cell. It is the cell of the trigger mark, so
// whichever is written last shows.
void ShowSegmentNumberText(TDisplayTier& st, int segment) {
    Z(st, ttzTrig).SetStrVal(1, 1, segment > 0 ? "Sg " + std::to_string(segment) : std::string());
}

void RefreshTopStatusTexts(TDisplayTier& st) {
    // Callers may ask for a refresh before the zones are laid out; the cells do not have their
    // style yet then.
    if (!T(st).Initialised) return;
    for (int ch = 0; ch < 4; ++ch) Z(st, ttzCh1 + ch).SetTextOrGraphColor(SourceColour(st, ch));
    ShowSamplingModeText(st);
    ShowAcqModeText(st);
    ShowTriggerSettingsText(st);
    ShowDisplayModeText(st);
    ShowMaskNameText(st);
}

// Feeds the small channel graphs from the YT signals. A zone is skipped when it is hidden or not
// in graphic mode, but the trigger counter is followed on every call.
void FeedTopTextZones(TDisplayTier& st) {
    for (int ch = 0; ch < 4; ++ch) {
        TTopTextZone& z = Z(st, ttzCh1 + ch);
        if (!z.GraphicMode() || z.Invisible()) continue;
        const TSignalObj& sig = st.Signal.YT(ch);
        const int n = sig.KolPointsAbs();
        // Four divisions either side of the middle fill the graph. With 0.1 V per division the
        // span is 0.4, so a point 0.2 V above the middle gives 0.5, and one 0.6 V above it gives
        // 1.5 and is clamped to 1.
        const double span = 4 * sig.VoltNaDelenieAbs();
        z.StartNewSignal(n);
        for (int i = 0; i < n; ++i) {
            const double v = sig.GetReAbs(i);
            // Each of the n announced points ends in exactly one SkipPoint or PutPoint, so gaps
            // keep their place along the graph. The span test also keeps the division below away
            // from zero.
            if (v == NoPointValue || span <= 0) {
                z.SkipPoint();
                continue;
            }
            z.PutPoint(std::clamp((v - sig.Middle_Y_Value()) / span, -1.0, 1.0));
        }
        z.EndNewSignal();
    }
    FollowTriggerCounter(st);
}

void FollowTriggerCounter(TDisplayTier& st) {
    const double f = st.Signal.Holdoff.Obj.TriggerFreq;
    // A counter value of 0 or less leaves the last frequency standing, and an equal one is not
    // redrawn, so the trigger mark and its timer are not restarted for it here.
    if (f != T(st).TriggerFrequency && f > 0) SetTriggerFrequency(st, f);
}

// The hooks keep a plain pointer to the tier and must not be called after it is gone. Installing
// them does not lay out the zones; that is InitTopTextZones' work.
void InstallTopTexts(TDisplayTier& st) {
    TDisplayTier* p = &st;
    auto& a = *st.Signal.AcqHooks;
    a.Display.SetChannelTopText = [p](int ch, int row, const std::string& text) {
        SetChannelTopText(*p, ch, row, text);
    };
    a.Display.SetChannelTopZone = [p](int ch, bool visible, bool graph) { SetChannelTopZone(*p, ch, visible, graph); };
    a.Display.SetAcqTopText = [p](int sel, const std::string& text) { SetAcqTopText(*p, sel, text); };
    a.Display.RefreshTopTexts = [p] { RefreshTopStatusTexts(*p); };
    a.Display.UpdateTriggerTexts = [p] { ShowTriggerSettingsText(*p); };
    a.Display.ShowTriggerState = [p](bool triggered) { ShowTriggerStateText(*p, triggered ? 1 : 2); };
    a.Display.UpdateAcqModeText = [p] { ShowAcqModeText(*p); };
    a.Display.UpdateSamplingModeText = [p] { ShowSamplingModeText(*p); };
    a.Display.RefreshTriggerIndicator = [p] { RefreshTriggerIndicator(*p); };
    a.Display.TriggerFrequencyMeasured = [p] { FollowTriggerCounter(*p); };
    auto& e = st.Instrument.Acq.Engine;
    e.FeedTopTextZones = [p] { FeedTopTextZones(*p); };
    e.ShowSegmentNumberText = [p](const std::string& text) {
        int n = 0;
        // The engine hands over a text while the zone wants a number: "Sg 12" loses its prefix and
        // is parsed to 12, a bare "12" works as well, and a text that is not a number becomes 0,
        // which clears the cell.
        const std::string digits = text.rfind("Sg ", 0) == 0 ? text.substr(3) : text;
        ShowSegmentNumberText(*p, TryStrToInt32(digits, n) ? n : 0);
    };
    st.Core.Hooks.ShowRunStateText = [p](bool force) { ShowRunStateText(*p, force); };
    st.Display.Hooks.RefreshTopStatusTexts = [p] { RefreshTopStatusTexts(*p); };
}

}  // namespace zs
