/*
 * Turns drags and boxes, measured as fractions of the graticule, into new values of channel,
 * function, memory, zoom and time base settings. The public gestures drop empty input, open an
 * undo step and pass the work to the helpers above them. Most settings are found by mnemonic path
 * and written as program changes. Several helpers read a setting back after writing it, so the
 * next value builds on what the setting accepted, and their write order matters. Channel gestures
 * end with a request for a single acquisition if stopped; function, memory and zoom window drags
 * do not.
 */
#include "analysis/ScreenDrags.h"

#include <algorithm>
#include <string>

#include "analysis/AnalysisTier.h"
#include "analysis/math/MathFunctions.h"
#include "core/MainCommands.h"
#include "display/DisplayEnv.h"
#include "framework/HandlerKinds.h"
#include "signal/ChannelSettings.h"
#include "signal/SignalObj.h"
#include "signal/SignalState.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

// Sources are numbered 0..3 for channels, 4..7 for functions and 8..11 for memories, so comparing
// with these limits tells the kind.
constexpr int kLastChannel = 3, kLastFunction = 7, kLastMemory = 11;

// Null when the path finds nothing or finds a handler of another type.
TDoubleEditApplHandler* DoubleSetting(TAnalysisTier& st, const std::string& path) {
    return dynamic_cast<TDoubleEditApplHandler*>(st.Root().FindHandlerOfFullMnemonic(path));
}

// A missing setting reads as 0, and DragSet ignores a write to one.
double Value(const TDoubleEditApplHandler* h) { return h ? h->GetValueForProgram() : 0; }

void DragSet(TDoubleEditApplHandler* h, double v) {
    if (h) h->ChangeValueFromProgram(v);
}

void SingleAcquisitionIfStopped(TAnalysisTier& st) {
    if (GetRunControlState(st) == rcsStop) SetRunControlSingle(st);
}

// The position of the vertical view the signal is shown in: phase, logarithmic magnitude or normal.
enum TVerticalView { vvNormal, vvLog, vvPhase };

// Phase is tested first, so a phase spectrum counts as phase even when its scale is also marked
// logarithmic.
TVerticalView ViewOf(const TSignalObj& o) {
    if (o.Spectrum() && o.IsPhase()) return vvPhase;
    if (o.Spectrum() && o.LogarithmicYScale()) return vvLog;
    return vvNormal;
}

// The shift is in divisions. A function keeps its position in a setting, a memory in the signal
// object itself.
void ShiftFunctionOrMemory(TAnalysisTier& st, int signal, double shift) {
    TSignalObj& o = st.Signal.YT(signal);
    const TVerticalView view = ViewOf(o);
    if (signal <= kLastFunction) {
        // Indexed by TVerticalView, so the names must stay in the order of its enumerators.
        static const char* const kPosition[] = {"VoltPosit", "DBPosit", "PhasePosit"};
        TDoubleEditApplHandler* h = DoubleSetting(st, "F" + std::to_string(signal - 3) + ":" + kPosition[view]);
        DragSet(h, Value(h) + shift);
        CallHook(st.Signal.Hooks.DestroySignalLayer, signal);
    } else if (view == vvPhase) {
        o.SetPhasePosition(o.PhasePosition() + shift);
    } else if (view == vvLog) {
        o.SetdB_Position(o.dB_Position() + shift);
    } else {
        o.SetVerticalPosition(o.VerticalPosition() + shift);
    }
    AfterFunctionCalculated(st, signal);
}

// An empty unit gives the channel's ordinary setting; "Rho" with "Scale" gives the prefix followed
// by RhoScale.
std::string ChannelPath(int ch, const std::string& unit, const char* what) {
    return ChannelMnemonicPrefix(ch) + unit + what;
}

// The trigger position moved by dh (percent of the screen is 100 dh); a negative position needs the
// delay mode, and the delay follows the position.
void MoveTriggerPosition(TAnalysisTier& st, double dh) {
    TTimeBaseUnit& u = st.Signal.TimeBase;
    // All three settings must exist, or none is written and they stay consistent with each other.
    if (!u.TrigPos || !u.Delay || !u.TrPosDel) return;
    const double p = 100 * dh + GetTriggerPositionPercent(st);
    u.TrPosDel->ChangeValueFromProgram(p < 0 ? 1 : 0);
    u.TrigPos->ChangeValueFromProgram(p);
    // The position is read back so that the delay matches what was accepted. At 60 % the delay is
    // -(0.6 - 0.5) * 10 = -1 time scale unit; at 50 % it is 0.
    u.Delay->ChangeValueFromProgram(-(u.TrigPos->GetValueForProgram() / 100 - 0.5) * GetTimeScaleValue(st) * 10);
}

// Brings the middle of the box to the screen centre through the offset, then divides the scale by
// the zoom factor. The old scale and offset are read before any write, because c is counted in old
// divisions.
void ZoomChannelVertically(TAnalysisTier& st, int ch, double height, double bottom) {
    const double m = BoxZoomFactor(height);
    // A box of height 0.25 with its bottom at 0.5 has its middle at 0.625, so c = 1 division above
    // the centre and m = 4.
    const double c = (height / 2 + bottom - 0.5) * 8;  // divisions from the screen centre
    const std::string unit = ChannelTdrPrefix(st, ch);
    TDoubleEditApplHandler* scale = DoubleSetting(st, ChannelPath(ch, unit, "Scale"));
    TDoubleEditApplHandler* offset = DoubleSetting(st, ChannelPath(ch, unit, "Offset"));
    if (!scale || !offset) return;
    const double s = Value(scale), o = Value(offset);
    if (unit.empty()) {
        TDoubleEditApplHandler* position = DoubleSetting(st, ChannelPath(ch, "", "Position"));
        // The position is folded into the offset before it is zeroed: with scale 0.1, c = 1 and
        // position 2 the offset changes by 0.1 * (1 - 2) = -0.1.
        DragSet(offset, s * (c - Value(position)) + o);
        DragSet(position, 0);
        st.Signal.Channels.PreviousOffset[static_cast<size_t>(ch)] = Value(offset);
        DragSet(scale, ZoomedScale(s, m, 0.01, scale->Min()));
    } else if (unit == "Rho") {
        DragSet(offset, c * s + o);
        DragSet(scale, ZoomedScale(s, m, 0.1, scale->Min()));
    } else if (unit == "Ohm") {
        DragSet(offset, c * s + o);
        DragSet(scale, ZoomedScale(s, m, 5, scale->Min()));
    } else {
        // Gain has no floor of its own: the setting's minimum holds it.
        DragSet(offset, o - c * s);
        DragSet(scale, ZoomedScale(s, m, scale->Min(), scale->Min()));
    }
}

// The box edges a and b are times from the trigger. With T = 1, P = 50, left 0.5 and width 0.2, a
// = 5 - 5 = 0 and b = 2, so the scale becomes 0.2 and the delay 1.
void ZoomHorizontally(TAnalysisTier& st, double width, double left) {
    TTimeBaseUnit& u = st.Signal.TimeBase;
    const double T = GetTimeScaleValue(st), P = GetTriggerPositionPercent(st);
    const double a = T * 10 * left - P * T / 10;
    // A box lying wholly before the trigger is stretched to end at it.
    const double b = std::max(0.0, a + T * 10 * width);
    if (b <= a) return;  // a box that ends before it starts has no time span to show
    SetTimeScale(st, (b - a) / 10);
    // Set from program code, the delay does not move the trigger position by itself.
    DragSet(u.Delay, (a + b) / 2);
    // A left edge after the trigger puts the trigger off the screen, which needs the delay mode.
    if (u.TrPosDel) u.TrPosDel->ChangeValueFromProgram(a > 0 ? 1 : 0);
    // In the trigger-position mode the view is placed by the position: it follows the new delay.
    if (u.TrigPos && u.Delay && !IsDelayMode(st))
        u.TrigPos->ChangeValueFromProgram(50 - Value(u.Delay) / (GetTimeScaleValue(st) * 10) * 100);
}

}  // namespace

double BoxZoomFactor(double height) { return height <= 0.02 ? 50 : 1 / height; }

// A scale of 0.1 zoomed by 50 would be 0.002; a floor of 0.01 stops it at 0.01.
double ZoomedScale(double scale, double factor, double floor, double handlerMin) {
    return std::max({scale / factor, floor, handlerMin});
}

void ApplySignalDragShift(TAnalysisTier& st, int signal, bool byOffset, double dv, double dh) {
    if (dv == 0 && dh == 0) return;
    if (signal < 0 || signal > kLastMemory) return;
    st.Undo().StartPutting();
    if (signal > kLastChannel) {
        // Functions and memories take no part in horizontal movement, so dh is dropped here.
        ShiftFunctionOrMemory(st, signal, 8 * dv);
        return;
    }
    if (dv != 0) {
        if (byOffset) {
            const std::string unit = ChannelTdrPrefix(st, signal);
            TDoubleEditApplHandler* offset = DoubleSetting(st, ChannelPath(signal, unit, "Offset"));
            // Dragging up lowers the offset: dv = 0.25 at scale 0.5 takes off 0.25 * 8 * 0.5 = 1.
            DragSet(offset, Value(offset) - dv * 8 * Value(DoubleSetting(st, ChannelPath(signal, unit, "Scale"))));
        } else {
            TDoubleEditApplHandler* position = DoubleSetting(st, ChannelPath(signal, "", "Position"));
            DragSet(position, Value(position) + 8 * dv);
        }
    }
    // A purely vertical drag leaves the trigger position and its mode as they are.
    if (dh != 0) MoveTriggerPosition(st, dh);
    SingleAcquisitionIfStopped(st);
}

// Without an OfsPos switch the channel moves by its position.
void ApplySignalDragShift(TAnalysisTier& st, int signal, double dv, double dh) {
    bool byOffset = false;
    if (signal >= 0 && signal <= kLastChannel)
        if (const TRadioSwApplHandler* h = st.Signal.Channels.H[static_cast<size_t>(signal)].OfsPos)
            byOffset = h->GetValueForProgram() == 1;
    ApplySignalDragShift(st, signal, byOffset, dv, dh);
}

void ApplyZoomDragShift(TAnalysisTier& st, int signal, int zone, double dv, double dh) {
    if (dv == 0 && dh == 0) return;
    if (zone < 1 || zone > 4) return;
    st.Undo().StartPutting();
    TSignalHooks& h = st.Signal.Hooks;
    TDisplayEnv& env = st.Display.Env;
    if (dh != 0) {
        const double factor = h.ZoneHorFactor ? h.ZoneHorFactor(zone) : 1;
        const double position = h.ZoneHorPosition ? h.ZoneHorPosition(zone) : 0;
        // The screen shift is divided by the magnification: dh = 0.1 at factor 5 moves the window
        // back by 2 percent. A factor of 0 is skipped to avoid the division.
        if (factor != 0) CallHook(env.SetZoneHorPosition, zone, position - dh / factor * 100);
    }
    if (dv != 0) {
        const double factor = h.ZoneVertFactor ? h.ZoneVertFactor(zone, signal) : 1;
        const double position = h.ZoneVertPosition ? h.ZoneVertPosition(zone, signal) : 0;
        // In divisions, and with the opposite sign to the horizontal move: dv = 0.25 at factor 2
        // adds 1.
        if (factor != 0) CallHook(env.SetZoneVertPosition, zone, signal, dv / factor * 8 + position);
    }
}

void ApplyMouseDragShift(TAnalysisTier& st, uint16_t signals, int mode, double height, double bottom, double width,
                         double left) {
    if (signals == 0) return;
    st.Undo().StartPutting();
    const int channels = std::min(ModelChannelCount(st), kLastChannel + 1);
    bool anyChannel = false;
    // Bits of functions, memories and channels the model lacks are ignored: signals = 0x12 zooms
    // only the channel of bit 1.
    for (int ch = 0; ch < channels; ++ch) anyChannel = anyChannel || (signals >> ch & 1);
    if (!anyChannel) return;
    if (mode == 1 || mode == 2)
        for (int ch = 0; ch < channels; ++ch)
            if (signals >> ch & 1) ZoomChannelVertically(st, ch, height, bottom);
    // Done once, outside the channel loop, because the channels share one time base.
    if (mode == 0 || mode == 2) ZoomHorizontally(st, width, left);
    SingleAcquisitionIfStopped(st);
}

}  // namespace zs
