#include "instrument/WfmCommands.h"

#include <algorithm>
#include <cmath>

#include "common/DotFormat.h"
#include "common/TextUtil.h"
#include "framework/HandlerKinds.h"
#include "instrument/AcqCycle.h"
#include "instrument/InstrumentTier.h"
#include "signal/SignalPainter.h"
#include "signal/SignalSources.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

const char kWfmSourceItems[] = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Constant,\"Don't Care\"";

TWfmHandlers& WfmH(TInstrumentTier& st) { return st.Instrument.Acq.Wfm; }

int ChosenSource(TInstrumentTier& st) { return WfmH(st).Source ? WfmH(st).Source->GetValueForProgram() : Ch1; }
int ComplexPart(TInstrumentTier& st) { return ValueOr(WfmH(st).Complex, wcMod); }

// A channel whose signal has not yet received a completed acquisition: its points are the ones the
// signal was laid out with (all absent), which no client is given. A roll record is whole after every
// append, so it counts from its first points on.
bool AwaitsFirstRecord(TInstrumentTier& st) {
    const int src = ChosenSource(st);
    if (src < Ch1 || src >= Ch1 + kChannelCount) return false;
    const TCompletedRecord& c = st.Instrument.Acq.Completed[static_cast<size_t>(src - Ch1)];
    if (c.Held || c.LiveComplete) return false;
    return !st.Signal.TimeBase.TimeBaser || !IsRollMode(st);
}

// The waveform of the chosen source, when it has points to give.
const TSignalObj* ChosenSignal(TInstrumentTier& st) {
    if (AwaitsFirstRecord(st)) return nullptr;
    const int src = ChosenSource(st);
    if (!IsYTSignal(src) || !st.Signal.SignalSources.GetEnablity(src)) return nullptr;
    // A function that could not be computed keeps the points of its last result in its object.
    if (IsFunctionSignal(src) && st.Signal.SignalStatus.GetSigStatus(src) == ssIsAbsent) return nullptr;
    return &st.Signal.YT(src);
}

std::string G5(double x) { return FloatToStrFDot(ffGeneral, 5, 0, x); }

// The completed record kept for the chosen source while an acquisition writes over its signal.
const TCompletedRecord* HeldRecord(TInstrumentTier& st) {
    const int src = ChosenSource(st);
    if (src < Ch1 || src >= Ch1 + kChannelCount) return nullptr;
    const TCompletedRecord& c = st.Instrument.Acq.Completed[static_cast<size_t>(src - Ch1)];
    return c.Held ? &c : nullptr;
}

template <class F>
void AppendPoints(std::string& r, int n, F value) {
    r.reserve(r.size() + static_cast<size_t>(std::max(n, 0)) * 12);
    for (int i = 0; i < n; ++i) {
        if (i) r += ", ";
        r += G5(value(i));
    }
}

// The unit of the values the data query gives. The display's unit is not always theirs: a magnitude shown
// in dB is still given as the magnitude, and a complex spectrum gives the part chosen for the transfer,
// whichever the display shows.
std::string DataUnit(TInstrumentTier& st, const TSignalObj& o) {
    const bool phase = o.IsComplexSpectrum() ? ComplexPart(st) == wcPh : o.IsPhase();
    return phase ? "°" : o.OsnEdinicaYAbs();
}

}  // namespace

std::string WfmDataAnswer(TInstrumentTier& st) {
    std::string r = st.Env().IsHeaderOn() ? " " : "";
    const TSignalObj* o = ChosenSignal(st);
    if (!o) return r + "SIGNAL IS ABSENT";
    if (const TCompletedRecord* held = HeldRecord(st)) {
        // The first acquisition is still on its way: no record yet (an empty reply would send nothing).
        if (held->Re.empty()) return r + "SIGNAL IS ABSENT";
        AppendPoints(r, static_cast<int>(held->Re.size()), [&](int i) { return held->Re[static_cast<size_t>(i)]; });
        return r;
    }
    const bool complex = o->IsComplexSpectrum();
    const int part = ComplexPart(st);
    AppendPoints(r, o->KolPointsAbs(), [&](int i) {
        double v = o->GetReAbs(i);
        if (complex && part != wcRe) {
            const double im = o->GetImAbs(i);
            if (part == wcIm)
                v = im;
            else if (part == wcMod)
                v = std::sqrt(v * v + im * im);
            else
                v = PhaseDegrees(v, im);
        }
        return v;
    });
    return r;
}

std::string WfmPreambAnswer(TInstrumentTier& st, const std::string& argument) {
    const std::string item = UpperAscii(TrimBlanks(argument));
    const bool header = st.Env().IsHeaderOn();
    static const char* const items[] = {"POIN", "XINC", "XORG", "XU", "YU"};
    int only = -1;
    for (int k = 0; k < 5; ++k)
        if (item == items[k]) only = k;
    if (!item.empty() && only < 0) return header ? ":" + item + " ERROR" : "ERROR";
    std::string r = header ? ":" + item + " " : std::string();
    const TSignalObj* o = ChosenSignal(st);
    // A source without points still has its signal object's axes; without one the values are empty.
    const TSignalObj* axes = o;
    if (!axes && IsYTSignal(ChosenSource(st))) axes = &st.Signal.YT(ChosenSource(st));
    const TCompletedRecord* held = HeldRecord(st);
    auto value = [&](int k) -> std::string {
        if (held) {
            switch (k) {
                case 0: return std::to_string(held->Re.size());
                case 1: return G5(held->XInc);
                case 2: return G5(held->XOrig);
                case 3: return held->XUnit;
                default: return held->YUnit;
            }
        }
        if (!axes) return {};
        switch (k) {
            case 0: return std::to_string(o ? axes->KolPointsAbs() : 0);  // no points given: none counted
            case 1: return G5(axes->ArgNaTchkMain());
            case 2: return G5(axes->FactFirstPointTime());
            case 3: return axes->Dimens_X_Main();
            default: return DataUnit(st, *axes);
        }
    };
    static const char* const labels[] = {"Points = ", "XInc = ", "XOrig = ", "XU = ", "YU = "};
    bool first = true;
    for (int k = 0; k < 5; ++k) {
        if (only >= 0 && k != only) continue;
        if (!first) r += ", ";
        first = false;
        if (header) r += labels[k];
        r += value(k);
    }
    return r;
}

void HoldCompletedRecords(TInstrumentTier& st, uint8_t mask) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        TCompletedRecord& c = st.Instrument.Acq.Completed[static_cast<size_t>(ch)];
        // Held already: a stop broke the acquisition, the points are half written since; the copy stays.
        if (!(mask & (1u << ch)) || c.Held) continue;
        c.Held = true;
        const TSignalObj& o = st.Signal.YT(ch);
        const int n = c.LiveComplete ? std::max(o.KolPointsAbs(), 0) : 0;
        c.LiveComplete = false;
        c.Re.resize(static_cast<size_t>(n));  // keeps its capacity: no allocation per acquisition
        const auto stored = o.ReVAW().first(static_cast<size_t>(o.SegmentedSignal() ? 0 : n));
        if (!o.SegmentedSignal() && (o.TDRTDT_Vert_Scale() == tvsVAW || o.TDRTDT_SuppressionVerticalScale())) {
            // The values are the stored points themselves: one block copy.
            std::copy(stored.begin(), stored.end(), c.Re.begin());
            c.Raw.clear();
        } else {
            for (int i = 0; i < n; ++i) c.Re[static_cast<size_t>(i)] = o.GetReAbs(i);
            c.Raw.assign(stored.begin(), stored.end());
        }
        c.MeasureWasOld = o.MeasureIsOld();
        c.EyeWasOld = o.EyeIsOld();
        c.XInc = o.ArgNaTchkMain();
        c.XOrig = o.FactFirstPointTime();
        c.XUnit = o.Dimens_X_Main();
        c.YUnit = o.OsnEdinicaYZoom();
    }
}

void ReleaseCompletedRecords(TInstrumentTier& st, uint8_t mask) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!(mask & (1u << ch))) continue;
        TCompletedRecord& c = st.Instrument.Acq.Completed[static_cast<size_t>(ch)];
        c.Held = false;
        c.LiveComplete = true;
    }
}

void SettleRecordsAfterStop(TInstrumentTier& st) {
    TAcquisitionState& a = st.Instrument.Acq;
    int whole = -1;  // asked once, when a record is held at all
    for (int ch = 0; ch < kChannelCount; ++ch) {
        TCompletedRecord& c = a.Completed[static_cast<size_t>(ch)];
        if (!c.Held) continue;
        c.Held = false;
        if (whole < 0) whole = LastAcquisitionWhole(st) ? 1 : 0;
        TSignalObj& o = st.Signal.YT(ch);
        // An acquisition that ended whole is the record; a segmented one is read as it stands.
        if (whole == 1 || o.SegmentedSignal()) {
            c.LiveComplete = true;
            continue;
        }
        const size_t k = static_cast<size_t>(ch);
        const size_t n = c.Re.size();
        const bool fits = n > 0 && n == static_cast<size_t>(std::max(o.KolPointsAbs(), 0)) &&
                          c.XInc == o.ArgNaTchkMain() && c.YUnit == o.OsnEdinicaYZoom();
        if (fits) {
            const std::vector<double>& points = c.Raw.empty() ? c.Re : c.Raw;
            std::copy(points.begin(), points.end(), o.ReVAW().begin());
            o.SetFactFirstPointTime(c.XOrig);
            o.SetMeasureIsOld(c.MeasureWasOld);
            o.SetEyeIsOld(c.EyeWasOld);
            a.HoldsWrittenPoints[k] = true;
            a.FirstPointTimePending[k] = false;
            c.LiveComplete = true;
        } else {
            // No completed record of these settings: the signal holds none either.
            o.ClearAllPoints();
            if (a.FirstPointTimePending[k]) o.SetFactFirstPointTime(a.PendingFirstPointTime[k]);
            a.FirstPointTimePending[k] = false;
            a.HoldsWrittenPoints[k] = false;
            o.SostaritjOldMeasurementsAndEye();
            c.LiveComplete = false;
        }
        // The screen showed the points of the acquisition broken off.
        RepaintSignalAndZooms(st.Signal, ch);
    }
}

void RegisterWfmCommands(TInstrumentTier& st) {
    TInstrumentTier* p = &st;
    TRootTreeSpider& root = st.Root();
    TWfmHandlers& h = WfmH(st);
    h.Source =
        root.AddSourceListBoxHandler("Wfm:Source", {.InitVal = Ch1,
                                                    .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                    .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                    .ItemMnemonics = kWfmSourceItems});
    h.Source->SetUndoDisabled(true);
    TApplStringHandler* data = root.AddGpibStringHandler(
        "Wfm:Data",
        [p](TApplStringHandler*, const std::string&, bool query, uint8_t) {
            return query ? WfmDataAnswer(*p) : std::string();
        },
        0);
    data->SetUndoDisabled(true);
    TApplStringHandler* preamb = root.AddGpibStringHandler(
        "Wfm:Preamb",
        [p](TApplStringHandler*, const std::string& arg, bool query, uint8_t) {
            return query ? WfmPreambAnswer(*p, arg) : std::string();
        },
        0);
    preamb->SetUndoDisabled(true);
    h.Complex = root.AddRadioSwCommand("Wfm:Complex", {.InitVal = wcMod, .ItemMnemonics = "Mod,Ph,Re,Im"});
    h.Complex->SetUndoDisabled(true);
}

}  // namespace zs
