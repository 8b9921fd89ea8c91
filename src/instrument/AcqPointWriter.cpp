/*
 * Turns converter samples into volts in each channel's record and paints them on the main and zoom
 * layers. SetupSignalForPainting prepares a channel first: it stores the view, code factors and
 * writing mode in the shared acquisition state, which later writes read instead of the settings.
 * Samples then arrive through the input buffers: a flush hands them to MoveChannelPoints, which
 * places them by index and combines them by mode, or in roll mode to RollAppendPoints, which
 * shifts the record left. The left edge of a new acquisition is held back until its first write,
 * so older points keep their own time.
 */
#include "instrument/AcqPointWriter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/Assert.h"
#include "core/CoreHooks.h"
#include "framework/SettingsAccess.h"
#include "instrument/Connection.h"
#include "instrument/InstrumentTier.h"
#include "instrument/SettingsSenders.h"
#include "instrument/TextProtocol.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ChannelSettings.h"
#include "signal/HoldoffSettings.h"
#include "signal/SignalLayer.h"
#include "signal/SignalPainter.h"
#include "signal/TdrSettings.h"
#include "signal/TimeBaser.h"
#include "signal/TriggerSettings.h"

namespace zs {

namespace {

// Highest point index within a segment that WriteM accepts. It is inclusive, so an exclusive end
// needs + 1.
constexpr int kMaxWriteIndex = 249999;
constexpr int kMaxLayers = 5;  // the main layer and four zoom zones

TAcquisitionState& WriterAcq(TInstrumentTier& st) { return st.Instrument.Acq; }

int ZoneCount(const TSignalState& sg) {
    const int n = sg.Hooks.GetZoomZoneCount ? sg.Hooks.GetZoomZoneCount() : 0;
    // The limit of four zones keeps the main layer plus the zoom layers within the kMaxLayers
    // entries that callers allocate.
    return std::clamp(n, 0, 4);
}

// Without the hook a channel counts as not shown, so nothing is painted for it.
bool ShownOnScreen(const TSignalState& sg, int ch) {
    return sg.Hooks.IsSourceShownOnScreen && sg.Hooks.IsSourceShownOnScreen(ch);
}

// The layers a channel paints on now: its main layer first and one per zoom zone (zones[k] is the zone
// of layers[k], 0 for the main layer); none while the channel is not on a screen.
int ChannelLayers(TSignalState& sg, int ch, ISignalLayer* (&layers)[kMaxLayers], int* zones = nullptr) {
    if (!ShownOnScreen(sg, ch) || !sg.Hooks.GetSignalLayer) return 0;
    ISignalLayer* main = sg.Hooks.GetSignalLayer(ch);
    if (!main) return 0;
    int n = 0;
    if (zones) zones[n] = 0;
    layers[n++] = main;
    // A zone without a layer is skipped, so entry n need not belong to zone n: if zone 1 has none
    // and zone 2 has one, layers[1] is zone 2's and zones[1] is 2.
    if (sg.Hooks.GetZoomSignalLayer)
        for (int z = 1, count = ZoneCount(sg); z <= count; ++z)
            if (ISignalLayer* l = sg.Hooks.GetZoomSignalLayer(ch, z)) {
                if (zones) zones[n] = z;
                layers[n++] = l;
            }
    return n;
}

// The same within a read, looked up once (see TReadLookups).
static_assert(std::tuple_size_v<decltype(TReadLookups::Layers)::value_type> == kMaxLayers);
int ReadChannelLayers(TInstrumentTier& st, int ch, ISignalLayer* (&layers)[kMaxLayers]) {
    TAcquisitionState& a = WriterAcq(st);
    // Outside a read the layers may change between calls, so they are looked up afresh.
    if (!a.InRead) return ChannelLayers(st.Signal, ch, layers);
    TReadLookups& k = a.ReadLookups;
    const size_t c = static_cast<size_t>(ch);
    // A negative count means not looked up yet in this read. Zero is a valid cached answer, so a
    // hidden channel is not looked up again.
    if (k.LayerCount[c] < 0) {
        ISignalLayer* found[kMaxLayers]{};
        k.LayerCount[c] = ChannelLayers(st.Signal, ch, found);
        std::copy(std::begin(found), std::end(found), k.Layers[c].begin());
    }
    std::copy(k.Layers[c].begin(), k.Layers[c].end(), std::begin(layers));
    return k.LayerCount[c];
}

// Everything one channel's writes need, gathered once per call so that the per-point path reads
// plain locals.
struct TWriteTarget {
    // Start of the whole array, not of the segment: point i lives at Re[Base + i].
    double* Re = nullptr;
    int Base = 0;   // first array index of the current segment
    int Count = 0;  // point count of the record
    double Gain = 1, Offset = 0;
    int Mode = 0;
    bool Random = false;
    // In random equivalent time sample i of a part belongs to point EtStart + i * EtStep.
    int EtStart = 0, EtStep = 1;
    // Point i is painted at time First + i * Spacing.
    double Spacing = 0, First = 0;
    double AvgN = 1;
    ISignalLayer* Layers[kMaxLayers]{};
    int LayerCount = 0;
    bool MaskTest = false;
    const TSignalHooks* SigHooks = nullptr;
    int Ch = 0;
    // A channel shown in Rho, Ohm or gain: the layers take each point as the record will read it, in the
    // unit and on the scale they were begun with, not in the volts it is stored in.
    const TSignalObj* Tdr = nullptr;
    // The record's object, told of a point written past the record (at or past Base + Count).
    TSignalObj* Obj = nullptr;
};

// The averaged count of this acquisition: the running count, or that of the pattern bit in the
// eye-line averaging mode.
double AverageCount(TInstrumentTier& st) {
    int n = WriterAcq(st).AvgRunningCount;
    const auto& h = st.Signal.AcqHooks->EyeLine.EyeLineBitAverageCount;
    if (h && IsPatternEyeLineAveraging(st)) n = h(CurrentPatternBitOffset(st));
    // The count divides in WriteM's running mean, so it must not fall below 1.
    return std::max(n, 1);
}

// The acquisition is about to write points of ch: a left edge still pending becomes their time.
void TakePendingFirstPointTime(TInstrumentTier& st, int ch) {
    TAcquisitionState& a = WriterAcq(st);
    const size_t c = static_cast<size_t>(ch);
    if (a.FirstPointTimePending[c]) st.Signal.YT(ch).SetFactFirstPointTime(a.PendingFirstPointTime[c]);
    a.FirstPointTimePending[c] = false;
    // From now on a new setup holds its left edge back for this channel, until DropChannelRecords
    // clears the flag.
    a.HoldsWrittenPoints[c] = true;
}

TWriteTarget MakeTarget(TInstrumentTier& st, int ch, bool paint) {
    TAcquisitionState& a = WriterAcq(st);
    TSignalObj& o = st.Signal.YT(ch);
    // Must come before FactFirstPointTime is read below, or this write would be painted with the
    // previous acquisition's left edge.
    TakePendingFirstPointTime(st, ch);
    TWriteTarget t;
    t.Base = o.SegmentedSignal() ? o.CurrSegmentFirstIndex() : 0;
    t.Count = o.KolPointsAbs();
    // The requested length covers the segment up to its point count, so just the points at or
    // beyond Count have to be reported one by one, by NotePastRecord.
    t.Re = o.RePointsToWrite(static_cast<size_t>(std::max(t.Base, 0)) + static_cast<size_t>(std::max(t.Count, 0)));
    t.Obj = &o;
    t.Gain = a.CodeGain[static_cast<size_t>(ch)];
    t.Offset = a.CodeOffset[static_cast<size_t>(ch)];
    t.Mode = a.AcqPointMode;
    t.Random = a.EtRandom;
    t.EtStart = a.InterleaveStartIndex[static_cast<size_t>(ch)];
    t.EtStep = std::max(a.InterleaveStep, 1);
    t.Spacing = o.ArgNaTchkMain();
    t.First = o.FactFirstPointTime();
    t.AvgN = t.Mode == 1 ? AverageCount(st) : 1;
    t.Ch = ch;
    t.SigHooks = &st.Signal.Hooks;
    // Callers make the target before they open a TSuppressionScope, so this sees the suppression
    // flag as it stood outside the write.
    if (o.TDRTDT_Vert_Scale() != tvsVAW && !o.TDRTDT_SuppressionVerticalScale()) t.Tdr = &o;
    if (paint) {
        t.LayerCount = ReadChannelLayers(st, ch, t.Layers);
        const TSignalHooks& h = st.Signal.Hooks;
        t.MaskTest = h.IsMaskTestSource && h.TestPointAgainstMask && h.IsMaskTestSource(ch);
    }
    return t;
}

inline void Paint(const TWriteTarget& t, int i, double v) {
    const double time = i * t.Spacing + t.First;
    // Only the value given to the layers is converted. The record keeps volts, which later
    // averages and envelopes combine with.
    if (t.Tdr) v = t.Tdr->TdrValueOfStored(v, i);
    for (int l = 0; l < t.LayerCount; ++l) t.Layers[l]->NewAddPoint_Or_NaN_OfSignal(i, v, time);
    if (t.MaskTest) t.SigHooks->TestPointAgainstMask(t.Ch, i, 1);
}

// A point past the record (the record's own are noted when the target is made).
inline void NotePastRecord(const TWriteTarget& t, int i) {
    if (i >= t.Count) t.Obj->NoteReWritten(static_cast<size_t>(t.Base) + static_cast<size_t>(i) + 1);
}

// A point at or past Count is stored and reported but not painted.
inline void Store(const TWriteTarget& t, int i, double v, bool paint) {
    NotePastRecord(t, i);
    t.Re[t.Base + i] = v;
    if (paint && i < t.Count) Paint(t, i, v);
}

// Mode 0 stands for every storing mode (0, 5, 6).
template <int Mode>
inline void WriteM(const TWriteTarget& t, int i, bool paint, double code) {
    // Interleaving: with EtStart 3 and EtStep 10, sample 2 lands on point 23. The parts of one
    // acquisition fill different points, and those falling outside the record are dropped.
    if (t.Random) {
        i = t.EtStart + i * t.EtStep;
        if (i < 0 || i >= t.Count) return;
    }
    // Checks the upper limits only. Outside random equivalent time the caller must pass i >= 0,
    // which MoveChannelPoints does by starting at PointsBeforeLeft.
    if (i > kMaxWriteIndex || t.Base + i >= kSignalCapacity) return;
    double* p = t.Re + t.Base + i;
    double v = code * t.Gain + t.Offset;
    if constexpr (Mode == 0) {
        NotePastRecord(t, i);
        *p = v;
        if (paint && i < t.Count) Paint(t, i, v);
        return;
    }
    const double old = *p;
    if constexpr (Mode == 1) {
        if (old != NoPointValue) {
            // Running mean without a separate sum: a stored 1.0 V, a new 2.0 V and AvgN 4 give 1.0
            // + 1.0 / 4 = 1.25 V. An empty point takes the new value as it is, and an unchanged
            // one is neither written nor painted again.
            v = old + (v - old) / t.AvgN;
            if (v == old) return;
        }
        Store(t, i, v, paint);
    } else if constexpr (Mode == 2) {
        // Pairs of points: the even one keeps the minimum, the odd one the maximum.
        const bool even = (i & 1) == 0;
        // Each sample is tested against both points of its pair. If points 6 and 7 hold 1.0 and
        // 2.0 V, a 2.5 V sample at point 6 leaves the minimum alone and raises point 7 to 2.5 V.
        // In random equivalent time the pairing uses the index after interleaving.
        if (even ? (v < old || old == NoPointValue) : (v > old || old == NoPointValue)) Store(t, i, v, paint);
        const int j = even ? i + 1 : i - 1;
        // The partner of an even point is one further on and can lie beyond the array even when
        // the point itself fits, so it gets its own check.
        if (j < 0 || j > kMaxWriteIndex || t.Base + j >= kSignalCapacity) return;
        const double n = t.Re[t.Base + j];
        if (even ? (v > n || n == NoPointValue) : (v < n || n == NoPointValue)) Store(t, j, v, paint);
    } else if constexpr (Mode == 3) {
        if (v > old || old == NoPointValue) Store(t, i, v, paint);
    } else {
        if (v < old || old == NoPointValue) Store(t, i, v, paint);
    }
}

inline int StoreMode(int mode) { return mode == 5 || mode == 6 ? 0 : mode; }

// Chooses the mode for a single point. MoveChannelPoints makes the same choice once for a whole
// run, outside the loop.
inline void Write(const TWriteTarget& t, int i, bool paint, double code) {
    switch (StoreMode(t.Mode)) {
        case 1: WriteM<1>(t, i, paint, code); return;
        case 2: WriteM<2>(t, i, paint, code); return;
        case 3: WriteM<3>(t, i, paint, code); return;
        case 4: WriteM<4>(t, i, paint, code); return;
        default: WriteM<0>(t, i, paint, code); return;
    }
}

// The envelope and average modes combine with stored points in volts, so the TDR unit conversion
// stays out of the way while they run.
struct TSuppressionScope {
    TSignalObj* o = nullptr;
    bool was = false;
    TSuppressionScope(TSignalObj& s, int mode) {
        // In the storing modes o stays null, so the destructor leaves the flag alone. Otherwise it
        // restores the earlier value rather than false, which keeps a suppression already in
        // force.
        if (mode >= 1 && mode <= 4) {
            o = &s;
            was = s.TDRTDT_SuppressionVerticalScale();
            s.SetTDRTDT_SuppressionVerticalScale(true);
        }
    }
    ~TSuppressionScope() {
        if (o) o->SetTDRTDT_SuppressionVerticalScale(was);
    }
};

// A xorshift generator: a zero state would yield zero for ever, so the seed must start nonzero.
inline uint32_t NextRandom(uint32_t& x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The samples j = from..end-1 of a buffer, dithered over w codes, to points j - before.
template <int Mode>
uint32_t MoveLoop(const TWriteTarget t, const float* data, int from, int end, int before, double w, bool eightBit,
                  bool paint, uint32_t seed) {
    // Scales a 32-bit random number to the range from -w/2 up to just below w/2. With w = 8 the
    // dither runs from -4 to just under 4 codes and averages about zero.
    const double k = w / 4294967296.0, half = w / 2;
    for (int j = from; j < end; ++j) {
        double v = data[j] + NextRandom(seed) * k - half;
        // An 8-bit converter's code is the high byte of the word.
        if (eightBit) v = static_cast<double>(static_cast<int32_t>(std::lrint(v)) >> 8);
        WriteM<Mode>(t, j - before, paint, v);
    }
    return seed;
}

}  // namespace

// The first acquisition of an envelope cycle stores plainly, so extremes left from the previous
// cycle are overwritten instead of merged. Averaging needs no such case, since with a count of 1
// the running mean is the new value.
int AcqPointModeFor(TAcqMode mode, bool firstOfCycle) {
    switch (mode) {
        case TAcqMode::Sample:
        case TAcqMode::Segmented: return 0;
        case TAcqMode::Average: return 1;
        case TAcqMode::EnvMinMax: return firstOfCycle ? 0 : 2;
        case TAcqMode::EnvMax: return firstOfCycle ? 0 : 3;
        case TAcqMode::EnvMin: return firstOfCycle ? 0 : 4;
        case TAcqMode::PeakDetect: return 5;
        case TAcqMode::HighRes: return 6;
    }
    ZS_FAIL("AcqPointMode: unknown acquisition mode " + std::to_string(static_cast<int>(mode)));
}

// Gives the factors for volts = code * gain + offset. The attenuation scales both: a full scale of
// 10.0 V over 250 codes with attenuation 10 makes one code 0.4 V. The channel offset is thus taken
// as the value before attenuation.
void ChannelCodeToVolts(const TInstrumentTier& st, int ch, double& gain, double& offset) {
    const TAdcInfo& adc = st.Signal.Channels.Adc.at(static_cast<size_t>(ch));
    const double att = GetChannelAttenuation(st, ch);
    gain = adc.FullScale / adc.Codes * att;
    offset = (GetChannelOffset(st, ch) - adc.ZeroCode / adc.Codes * adc.FullScale) * att;
}

namespace {

// The horizontal view the timebase gives a channel's record: its length, time per division, left edge and
// point spacing, and the units of its auxiliary axis.
void SetChannelTimeView(TInstrumentTier& st, TSignalObj& o) {
    TAcquisitionState& a = WriterAcq(st);
    const int recLen = GetRecLen(st);
    o.SetKolPointsAbs(std::clamp(recLen, 0, kSignalCapacity));
    const double perDiv = GetTimeScaleValue(st);
    o.SetTimeFreq_ToDiv(perDiv);
    o.SetTime_LeftScreen_Main(GetPretriggerTime(st));
    o.SetDimens_X_Main("s");
    // The record spans ten divisions: 1 ms per division and 1000 points give 1 ms / 100 = 10 us
    // between points. A zero length falls back to the time per division to avoid dividing by zero.
    o.SetArgNaTchkMain(recLen > 0 ? perDiv / (recLen / 10.0) : perDiv);
    switch (GetHorizontalUnits(st)) {
        case 1:
            o.SetDimens_X_Auxiliary("Bit");
            // The bits in one second are the factor from seconds to this axis.
            o.SetKSecToAux(TimeToBits(st, 1.0));
            break;
        case 2:
        case 3:
        case 4: {
            static const char* const names[] = {"m", "ft", "in"};
            const int u = GetHorizontalUnits(st);
            // The distance units are numbered from 2, hence the shift into the table.
            o.SetDimens_X_Auxiliary(names[u - 2]);
            o.SetKSecToAux(a.Hooks.DistanceUnitFactor ? a.Hooks.DistanceUnitFactor(u) : 1.0);
            if (a.Hooks.DielectricConstant) o.SetEpsilon(a.Hooks.DielectricConstant());
            break;
        }
        default:
            o.SetDimens_X_Auxiliary("s");
            o.SetKSecToAux(1);
            break;
    }
}

}  // namespace

// Prepares one channel for an acquisition. The order matters: the time view and the drawn scale
// are set on the signal object first, because the left edge, position and volts per division read
// back from it are then passed to the layers.
void SetupSignalForPainting(TInstrumentTier& st, int ch) {
    TAcquisitionState& a = WriterAcq(st);
    TSignalState& sig = st.Signal;
    TSignalObj& o = sig.YT(ch);
    const size_t c = static_cast<size_t>(ch);
    // The data come from the link unless the channel has a simulated generator of its own.
    const bool simOn = a.Hooks.IsSimulatedGeneratorOn && a.Hooks.IsSimulatedGeneratorOn(ch);
    a.LinkIsDataSource = IsInstrumentConnected(st) && !simOn;
    o.SostaritjOldMeasurementsAndEye();

    ISignalLayer* layers[kMaxLayers]{};
    int zones[kMaxLayers]{};
    // Looked up directly rather than through the read's cache, which does not keep the zone
    // numbers needed for the zoom factors below.
    const int layerCount = ChannelLayers(sig, ch, layers, zones);

    a.AcqStartTimeStamped = false;
    const bool segmented = a.Settings.Mode == TAcqMode::Segmented;
    o.SetSegmentedSignal(segmented);
    if (segmented) o.SetCurrentSegment(-1);
    SetChannelTimeView(st, o);
    a.NewDataFlags[c] = true;

    ChannelCodeToVolts(st, ch, a.CodeGain[c], a.CodeOffset[c]);
    SetChannelDrawnScale(st, ch, o);
    const double position = o.VerticalPosition();
    const bool label = IsTriggerChannel(st, ch);
    const double labelVolts = label ? GetTriggerLevel(st, ch) : 0;

    const double perDiv = o.TimeFreq_ToDiv();
    const double left = o.Time_LeftScreen_Main();
    // Drops an edge left pending by a setup that received no points. Segmented mode sets no new
    // one, so its first write would otherwise apply the stale value.
    a.FirstPointTimePending[c] = false;
    if (!segmented) {
        // MoveChannelPoints skips this many samples at the start of the buffer, so the sample
        // after them becomes point 0. Segmented mode leaves the number as it was.
        o.SetPointsBeforeLeft(st.Signal.Deskew.GetMaxDeskewPoints() + 3);
        // Points of the last acquisition keep their own time until this one writes over them.
        if (a.HoldsWrittenPoints[c]) {
            a.FirstPointTimePending[c] = true;
            a.PendingFirstPointTime[c] = left;
        } else {
            o.SetFactFirstPointTime(left);
        }
    }
    o.SetSpectrum(false);
    sig.SignalObjects[c] = &o;
    sig.YTSignalObjects[c] = &o;
    // The mode is fixed here for the acquisition's writes. A zero cycle count marks the first
    // acquisition, which makes an envelope start over.
    a.AcqPointMode = AcqPointModeFor(a.Settings.Mode, a.AvgCycleCount == 0);
    const bool random = IsRandomEtMode(st);
    a.EtRandom = random;

    if (layerCount > 0) {
        const double zero = o.SmartVertOffset();
        const double vpd = o.VoltByDivZoom();
        ISignalLayer* main = layers[0];
        main->NewBeginSignalPainting(o.KolPointsAbs(), label, 1, random ? 1 : 0, left, perDiv, labelVolts, vpd,
                                     position, zero);
        main->FillAbscissDensityArray(ch);
        const TSignalHooks& h = sig.Hooks;
        for (int n = 1; n < layerCount; ++n) {
            const int z = zones[n];
            ISignalLayer* l = layers[n];
            // A zone's view derives from the main one. With 1 ms per division, left edge -5 ms,
            // factor 10 and zone edge 2.5, the zone starts at -2.5 ms with 0.1 ms per division.
            // Vertically, 1 V per division, position 1, factor 2 and zone position 0.5 give 0.5 V
            // per division and position 3.
            const double hf = h.ZoneHorFactor ? h.ZoneHorFactor(z) : 1;
            const double vf = h.ZoneVertFactor ? h.ZoneVertFactor(z, ch) : 1;
            const double vp = h.ZoneVertPosition ? h.ZoneVertPosition(z, ch) : 0;
            const double edge = h.ZoneLeftEdge ? h.ZoneLeftEdge(z) : 0;
            l->NewBeginSignalPainting(o.KolPointsAbs(), label, hf, random ? 1 : 0, perDiv * edge + left, perDiv / hf,
                                      labelVolts, vpd / vf, (position + vp) * vf, zero);
            l->FillAbscissDensityArray(ch);
        }
    }
}

namespace {

// A record without points of its own takes the view the settings give: the time base's and the channel's.
void ViewChannelFromSettings(TInstrumentTier& st, int ch, TSignalObj& o) {
    SetChannelTimeView(st, o);
    SetChannelDrawnScale(st, ch, o);
    o.SetFactFirstPointTime(o.Time_LeftScreen_Main());
}

}  // namespace

// Empties the model's channels and resets their state to match. With HoldsWrittenPoints cleared,
// the next setup applies its left edge at once, as no older points need their time kept.
void DropChannelRecords(TInstrumentTier& st) {
    TAcquisitionState& a = WriterAcq(st);
    for (int ch = 0; ch < std::clamp(ModelChannelCount(st), 0, kChannelCount); ++ch) {
        TSignalObj& o = st.Signal.YT(ch);
        o.ClearAllPoints();
        ViewChannelFromSettings(st, ch, o);
        const size_t c = static_cast<size_t>(ch);
        a.HoldsWrittenPoints[c] = false;
        a.FirstPointTimePending[c] = false;
        a.Completed[c] = TCompletedRecord{};
        st.Signal.SignalStatus.SetSigStatus(ch, ssIsAbsent);
        CallHook(st.Signal.Hooks.DestroySignalLayer, ch);
    }
}

void ViewChannelsWithoutRecord(TInstrumentTier& st) {
    TAcquisitionState& a = WriterAcq(st);
    for (int ch = 0; ch < std::clamp(ModelChannelCount(st), 0, kChannelCount); ++ch) {
        const size_t c = static_cast<size_t>(ch);
        // A channel that holds points, or whose status is not absent, keeps its view, because that
        // view describes the data it shows.
        if (a.HoldsWrittenPoints[c] || st.Signal.SignalStatus.GetSigStatus(ch) != ssIsAbsent) continue;
        ViewChannelFromSettings(st, ch, st.Signal.YT(ch));
    }
}

// The cycle clears the stream decoder just before.
void SetupSignalsForAcquisition(TInstrumentTier& st, uint8_t mask) {
    TAcquisitionState& a = WriterAcq(st);
    for (int ch = 0; ch < 4; ++ch)
        if (mask & (1u << ch)) SetupSignalForPainting(st, ch);
    // Called once after the masked channels are set up, not once per channel.
    CallHook(a.Hooks.MaskTestNewAcquisition);
}

// Writes one point without dither or the 8-bit shift, so code must already be in the units of the
// channel's gain. The target is rebuilt on each call, which makes MoveChannelPoints the better
// route for runs of samples.
void WriteAcquiredPoint(TInstrumentTier& st, int ch, int i, bool paint, double code) {
    TSignalObj& o = st.Signal.YT(ch);
    const TWriteTarget t = MakeTarget(st, ch, paint);
    TSuppressionScope scope(o, t.Mode);
    Write(t, i, paint, code);
}

void MoveChannelPoints(TInstrumentTier& st, int ch, bool paint) {
    TAcquisitionState& a = WriterAcq(st);
    TInputSignalBuff* buf = a.InputBuffers.Slot(ch);
    // Must return before MakeTarget, which would give the pending left edge to the old points
    // although nothing new is written.
    if (!buf || buf->GetUnreadPointsCount() <= 0) return;
    TSignalObj& o = st.Signal.YT(ch);
    const TWriteTarget t = MakeTarget(st, ch, paint);
    // With no layer and no mask test nothing uses the painting, so the per-point work is skipped.
    paint = paint && (t.LayerCount > 0 || t.MaskTest);
    TSuppressionScope scope(o, t.Mode);
    const float* data = buf->Data();
    const int first = buf->GetIndOfFirstUnreadPoint();
    const int end = first + buf->GetUnreadPointsCount();
    const int before = o.PointsBeforeLeft();
    // The dither span shrinks with the number of points a high-resolution buffer reports: 4 points
    // give 8 / 4 = 2, that is up to one code either way.
    const double w = buf->IsHiRes() ? 8.0 / static_cast<THiResInputSignalsBuff*>(buf)->HiResPoints() : 8.0;
    const bool eightBit = st.Signal.Channels.CodeRangesUpTo256;
    // The dither comes from a small generator that keeps its state between calls.
    const int from = std::max(first, before);
    uint32_t seed = a.DitherSeed;
    // Random equivalent time scatters its points and the mask test wants them singly, while
    // averages and envelopes may leave points unchanged, so those cases go point by point below.
    if (paint && StoreMode(t.Mode) == 0 && !t.Random && !t.MaskTest) {
        // Stored first, then handed to each layer as one run: one call a layer instead of one a point.
        seed = MoveLoop<0>(t, data, from, end, before, w, eightBit, false, seed);
        const int lo = from - before;
        // Repeats WriteM's limits as an exclusive end, so the layers are not handed points that
        // were not stored. With end 1005, before 5 and a 900-point record, the run stops at 900.
        const int hi = std::min({end - before, t.Count, kMaxWriteIndex + 1, kSignalCapacity - t.Base});
        for (int l = 0; l < t.LayerCount; ++l) t.Layers[l]->NewAddPoints(lo, hi, t.Re + t.Base, t.Spacing, t.First);
        a.DitherSeed = seed;
        buf->SetAllPointsReaded();
        return;
    }
    switch (StoreMode(t.Mode)) {
        case 1: seed = MoveLoop<1>(t, data, from, end, before, w, eightBit, paint, seed); break;
        case 2: seed = MoveLoop<2>(t, data, from, end, before, w, eightBit, paint, seed); break;
        case 3: seed = MoveLoop<3>(t, data, from, end, before, w, eightBit, paint, seed); break;
        case 4: seed = MoveLoop<4>(t, data, from, end, before, w, eightBit, paint, seed); break;
        default: seed = MoveLoop<0>(t, data, from, end, before, w, eightBit, paint, seed); break;
    }
    a.DitherSeed = seed;
    buf->SetAllPointsReaded();
    if (t.Tdr) o.ForgetTdrReferences();
}

void FlushInputBuffers(TInstrumentTier& st) {
    TAcquisitionState& a = WriterAcq(st);
    if (!a.InputBuffers.AnyUnreadPoints()) return;
    if (IsRollMode(st)) {
        // Takes the number of samples that the channels all have, so their records shift by the
        // same amount and stay aligned in time. The surplus of a faster channel waits for the next
        // flush.
        RollAppendPoints(st, a.InputBuffers.MinUnreadPoints(a.AcqChannelMask), a.AcqChannelMask);
        a.InputBuffers.CompactAll();
    } else {
        for (int ch = 0; ch < 4; ++ch)
            if (a.AcqChannelMask & (1u << ch)) MoveChannelPoints(st, ch, true);
    }
    const auto now = std::chrono::steady_clock::now();
    // Limits the text refresh to about 15 times a second (66666 us apart) however often data
    // arrive. The steady clock keeps the interval right when the system time is changed.
    if (now - a.LastTopTextFeed >= std::chrono::microseconds(1000000 / 15)) {
        a.LastTopTextFeed = now;
        CallHook(a.Engine.FeedTopTextZones);
    }
}

// Stores without painting. MakeTarget offsets the points by the first index of the current
// segment, so the buffers must be flushed before the segment changes.
void FlushSegmentBuffers(TInstrumentTier& st) {
    TAcquisitionState& a = WriterAcq(st);
    if (!a.InputBuffers.AnyUnreadPoints()) return;
    for (int ch = 0; ch < 4; ++ch)
        if (a.AcqChannelMask & (1u << ch)) MoveChannelPoints(st, ch, false);
}

// Appends n samples at the right end of each masked record. With 1000 points and n = 30, points 30
// to 999 move to 0 to 969 and the new ones fill 970 to 999. With n = 1200 the oldest 200 samples
// are passed over and the whole record is replaced.
void RollAppendPoints(TInstrumentTier& st, int n, uint8_t mask) {
    TAcquisitionState& a = WriterAcq(st);
    if (n <= 0) return;
    const bool eightBit = st.Signal.Channels.CodeRangesUpTo256;
    for (int ch = 0; ch < 4; ++ch) {
        if (!(mask & (1u << ch))) continue;
        TInputSignalBuff* buf = a.InputBuffers.Slot(ch);
        // A channel with fewer than n samples is left untouched and keeps them, rather than being
        // shifted by a different amount.
        if (!buf || buf->GetUnreadPointsCount() < n) continue;
        TakePendingFirstPointTime(st, ch);
        TSignalObj& o = st.Signal.YT(ch);
        const int L = o.KolPointsAbs();
        double* re = o.RePointsToWrite(static_cast<size_t>(std::max(L, 0)));
        const float* data = buf->Data() + buf->GetIndOfFirstUnreadPoint();
        // More new samples than the record holds: only the newest fill it.
        const int take = std::min(n, L);
        const float* src = data + (n - take);
        // The ranges overlap, which std::copy permits here because the destination starts before
        // the source.
        if (take < L) std::copy(re + take, re + L, re);
        const double gain = a.CodeGain[static_cast<size_t>(ch)], offset = a.CodeOffset[static_cast<size_t>(ch)];
        for (int j = 0; j < take; ++j) {
            double code = src[j];
            if (eightBit) code = static_cast<double>(static_cast<int32_t>(std::lrint(code)) >> 8);
            re[L - take + j] = code * gain + offset;
        }
        // Skips n rather than take, so samples too old for the record are used up as well and do
        // not come back at the next flush.
        buf->SkipPoints(n);
        st.Signal.SignalStatus.SetSigStatus(ch, ssMustRecalc);
        // The shift moved the older points too, so the channel is repainted whole instead of
        // adding just the new ones.
        if (st.Signal.Hooks.GetSignalLayer && ShownOnScreen(st.Signal, ch)) RepaintSignalAndZooms(st.Signal, ch);
    }
}

void ContinueRandomSignalParts(TInstrumentTier& st) {
    TAcquisitionState& a = WriterAcq(st);
    for (int ch = 0; ch < 4; ++ch) {
        if (!(a.AcqChannelMask & (1u << ch))) continue;
        ISignalLayer* layers[kMaxLayers]{};
        // Uses the same lookup as the point writes, so within a read the layers told of the new
        // part are those its points are painted on.
        const int n = ReadChannelLayers(st, ch, layers);
        for (int l = 0; l < n; ++l) layers[l]->ContinueNewPartOfRandomSignal();
    }
}

void InstallAcquisitionWriter(TInstrumentTier& st) {
    // The hooks keep this plain pointer, so the tier must stay at its address and outlive them.
    TInstrumentTier* p = &st;
    TAcquisitionHooks& h = st.Instrument.Acq.Hooks;
    h.StartAcquisition = [p](uint8_t mask) { return StartAcquisition(*p, mask); };
    h.SendAllInstrumentSettings = [p] { ResetInstrumentState(*p); };
    h.SetupSignalsForAcquisition = [p](uint8_t mask) { SetupSignalsForAcquisition(*p, mask); };
    h.FlushInputBuffers = [p] { FlushInputBuffers(*p); };
    h.ContinueRandomSignalParts = [p] { ContinueRandomSignalParts(*p); };
    h.CalcIPTimeOffset = [p](int coarse, uint16_t code, bool noRandom) {
        return CalcIPTimeOffset(*p, coarse, code, noRandom);
    };
    TAcqEngineHooks& e = st.Instrument.Acq.Engine;
    e.SendRandKExpand = [p](int k) { SendRandKExpand(*p, k); };
    e.SendSegmentCount = [p](int n) { SendSegmentCount(*p, n); };
}

}  // namespace zs
