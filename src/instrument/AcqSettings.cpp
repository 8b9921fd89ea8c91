/*
 * Registers the Acq:* settings and carries their changes to the engine, the timebase and the
 * display. A setting's change procedure first copies the handlers' values into the plain Settings
 * struct, then breaks the acquisition, sends commands, or enables and hides other settings from
 * that copy, so the copying has to come first. The timebase and the TDR unit reach back through
 * hooks that the registration installs, asking for point counts, segment limits or averaging.
 * Segment numbers are 1-based in the settings and 0-based in the functions that get and set them.
 * A refresh applies the whole set again once the handlers exist.
 */
#include "instrument/AcqSettings.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/DotFormat.h"
#include "core/MainCommands.h"
#include "core/SaveRecall.h"
#include "framework/EditApplHandler.h"
#include "framework/HandlerKinds.h"
#include "framework/SettingsAccess.h"
#include "instrument/AcquisitionBreak.h"
#include "instrument/EyeLineAveraging.h"
#include "instrument/InstrumentTier.h"
#include "instrument/SegmentedAcq.h"
#include "signal/AcqSettingsCommon.h"
#include "signal/AcqSettingsHooks.h"
#include "signal/ChannelSettings.h"
#include "signal/SettingsCommands.h"
#include "signal/SignalSources.h"
#include "signal/TdrSettings.h"
#include "signal/TimeBaser.h"

namespace zs {

namespace {

// Row of the channel's top text where ApplyHiRes writes the resolution.
constexpr int kHiResTopTextRow = 3;
// An envelope count from here up is shown as a word instead of a number: with the setting's
// maximum of 8192, a value of 4096 still reads as digits while 8192 reads "Continuously".
constexpr int kNEnvContinuousFrom = 6000;
// The action bits follow the item order "Beep,Save" of Acq:Action: item 0 is bit 0, item 1 is bit
// 1.
constexpr uint64_t kActionBeep = 1;
constexpr uint64_t kActionSave = 2;
// The position of an item is the number cast to TAcqMode and the bit used in the disable masks, so
// a reordering has to be made in all three places.
constexpr const char* kAcqModeItems = "Sample,Average,EnvMinMax,EnvMin,EnvMax,PeakDetect,HighRes,Segmented";
constexpr const char* kSegmentSourceItems = "Ch1,Ch2,Ch3,Ch4,F1,F2,F3,F4,M1,M2,M3,M4,XY,DB,Hist,Constant,DontCare";
// The filters stand in the order of Acq:FileFormat (Binary, Verbose, YOnly), because one index
// serves both the dialog and that setting.
constexpr const char* kSaveWaveformFilter =
    "Binary format (*.wfm)|*.wfm|Verbose format (*.txt)|*.txt|Y values formats (*.txty)|*.txty";

TAcqSettingsHandlers& H(TInstrumentTier& st) { return st.Instrument.Acq.Handlers; }
const TAcqSettingsHandlers& H(const TInstrumentTier& st) { return st.Instrument.Acq.Handlers; }
TAcqSettingsValues& V(TInstrumentTier& st) { return st.Instrument.Acq.Settings; }
TAcqEngineHooks& SettingsEngine(TInstrumentTier& st) { return st.Instrument.Acq.Engine; }

// The tree puts the path in front while "Header" is on; the reply only adds the blank after it.
std::string Reply(TInstrumentTier& st, const std::string& value) { return (st.Env().IsHeaderOn() ? " " : "") + value; }

// The mirror the per-word and per-point paths read.
void MirrorAll(TInstrumentTier& st) {
    // Each value has a fallback for a handler that isn't registered yet, so this can run during
    // registration. The mode is clamped to 0..7 before the cast, which keeps the enum within the
    // eight items, and a missing channel selection counts as all four channels.
    TAcqSettingsHandlers& h = H(st);
    TAcqSettingsValues& v = V(st);
    v.Mode = static_cast<TAcqMode>(std::clamp(ValueOr(h.Mode, 0), 0, 7));
    v.NAvg = ValueOr(h.NAvg, 2);
    v.NEnv = ValueOr(h.NEnv, 2);
    v.HiResBits = ValueOr(h.HiResBits, 13.5);
    v.HiResChannels = static_cast<uint8_t>(h.HiResChs ? h.HiResChs->GetValueForProgram() & 0x0F : 0x0F);
    v.RunUntilNAcq = ValueOr(h.RunUntil, 0) == 1;
    v.NAcq = ValueOr(h.NAcq, 32);
    const uint64_t action = ValueOr(h.Action, 0);
    v.ActionBeep = (action & kActionBeep) != 0;
    v.ActionSave = (action & kActionSave) != 0;
    v.NSegments = ValueOr(h.NSegments, 1);
}

// The TimeBaser test comes before IsRealTimeMode, so without a timebase the answer is false and
// the sampling mode isn't asked for.
bool SegmentedInRealTime(TInstrumentTier& st) {
    return V(st).Mode == TAcqMode::Segmented && st.Signal.TimeBase.TimeBaser && IsRealTimeMode(st);
}

void ApplySegmentEnabling(TInstrumentTier& st) {
    TAcqSettingsHandlers& h = H(st);
    const bool seg = SegmentedInRealTime(st);
    for (TAppleHandler* x :
         std::initializer_list<TAppleHandler*>{h.SegSource, h.ViewMode, h.FirstSegm, h.LastSegm, h.TimeTable})
        if (x) x->SetDisabled(!seg);
    // View mode 1 is Overlay, which leaves the selected segment without a use; with Off and
    // OverSel it can be set. The finder on the next line also needs a stopped run, so this has to
    // run again when the run state changes, which the ApplySegmentEnabling hook allows.
    if (h.SelectedSeg) h.SelectedSeg->SetDisabled(!(seg && ValueOr(h.ViewMode, 0) != 1));
    if (h.FindBadSgmnt) h.FindBadSgmnt->SetDisabled(!(seg && GetRunControlState(st) == rcsStop));
}

// The acquisition count and the end action matter only when running stops by count (item 1, NAcq),
// so both are disabled while the Stop button ends the run.
void ApplyRunUntil(TInstrumentTier& st) {
    TAcqSettingsHandlers& h = H(st);
    const bool nacq = ValueOr(h.RunUntil, 0) == 1;
    if (h.NAcq) h.NAcq->SetDisabled(!nacq);
    if (h.Action) h.Action->SetDisabled(!nacq);
}

// The last argument asks for segmented operation and is true in sampling mode 0 only: a Segmented
// choice kept through equivalent time or roll isn't sent as segmented.
void SendTimeBaseMode(TInstrumentTier& st) {
    if (!st.Signal.TimeBase.TimeBaser) return;
    const int mode = GetSamplingMode(st);
    SendTbModeCommand(st, mode, mode == 0 && V(st).Mode == TAcqMode::Segmented);
}

void OnNAvgChanged(TInstrumentTier& st) {
    MirrorAll(st);
    CallHook(AcqHooks(st).Display.UpdateAcqModeText);
}

// Unlike a new average count, a new envelope count breaks the acquisition. The mirror is updated
// before the break so that whatever follows reads the new count.
void OnNEnvChanged(TInstrumentTier& st) {
    MirrorAll(st);
    BreakAcq(st);
    CallHook(AcqHooks(st).Display.UpdateAcqModeText);
}

// Acts on the bits that have just gone on, by comparing the value with ActionBefore, which the
// setting's BeforeChange stored. With Beep on already, adding Save takes the value from 1 to 3 and
// opens the file dialog without beeping again. The dialog needs a change that came from the
// switcher, so a remote command or program code can turn Save on without a window.
void OnActionChanged(TInstrumentTier& st, TAppleHandler* changed) {
    TAcqSettingsHandlers& h = H(st);
    const uint64_t now = h.Action->GetValueForProgram();
    const uint64_t before = h.ActionBefore;
    MirrorAll(st);
    if ((now & kActionBeep) && !(before & kActionBeep)) CallHook(SettingsEngine(st).Beep);
    if ((now & kActionSave) && !(before & kActionSave) && OriginOf(changed) == wcvFromSwitcherA) {
        int index = std::clamp(ValueOr(h.FileFormat, 0), 0, 2);
        std::string base = AcqFileNameBase(st);
        std::string folder = st.Core.Folders[WaveformFilesFolder];
        const size_t slash = base.rfind('/');
        std::string name = slash == std::string::npos ? base : base.substr(slash + 1);
        if (ExecuteSaveFileDialog(st, st.Core.Language.Strings.GetS("SaveWaveformAs"), kSaveWaveformFilter, index, name,
                                  folder)) {
            // The format chosen in the dialog is stored before AcqFileExtension is asked below, so
            // the extension cut from the name belongs to the new format. With YOnly, "a.txty"
            // leaves the base "a", to which the saves can add their numbers and the extension. A
            // name no longer than the extension is kept whole.
            if (h.FileFormat) h.FileFormat->ChangeValueFromProgram(std::clamp(index, 0, 2));
            st.Core.Folders[WaveformFilesFolder] = folder;
            // A name with a slash in it already carries its path; a bare one gets the folder in
            // front.
            std::string full = name.find('/') == std::string::npos ? folder + name : name;
            const std::string ext = AcqFileExtension(st);
            if (full.size() > ext.size() && full.compare(full.size() - ext.size(), ext.size(), ext) == 0)
                full.resize(full.size() - ext.size());
            h.FileNameBase = full;
        } else {
            // A cancelled dialog takes the Save bit back and leaves a Beep bit as it was; the
            // mirror is then read again, since it had taken Save as on.
            h.Action->ChangeValueFromProgram(now & ~kActionSave);
            MirrorAll(st);
        }
    }
    // Read from the handler again instead of taken from "now", because the cancelled dialog may
    // have cleared the Save bit.
    h.ActionBefore = h.Action->GetValueForProgram();
}

// Answers a query with base, "*" and extension, or takes a new base and returns an empty reply.
// The folder and the base are stored only after the name has been resolved; a failure throws and
// leaves both as they were.
std::string OnFileName(TInstrumentTier& st, const std::string& arg, bool query) {
    const std::string ext = AcqFileExtension(st);
    if (query) return Reply(st, AcqFileNameBase(st) + "*" + ext);
    // The "*" of the reply stands for the numbers the saves append; sent back, it names the same base.
    std::string base = UnquotedArgument(arg);
    // Only the "*" is erased, the extension stays for the next step to cut: "run*.txty" becomes
    // "run.txty" and then "run". The size test in that step keeps a name that is nothing but an
    // extension from being cut to nothing.
    if (EndsWithNoCase(base, "*" + ext)) base.erase(base.size() - ext.size() - 1, 1);
    // The saves take the extension of Acq:FileFormat whatever the name ends with: "y.txt" with the Y-only
    // format names y_00001_Ch1.txty, not y.txt_00001_Ch1.txty. The base a query answered is taken as it is.
    if (const std::string own = ExtOf(base);
        base != AcqFileNameBase(st) && !own.empty() && NamePart(base).size() > own.size())
        base = WithoutExt(base, own);
    std::string name, folder, error;
    if (!ResolveRemoteFileName(st, WaveformFilesFolder, base, ext, name, folder, error, AcqFileNameBase(st)))
        throw std::runtime_error(error);
    st.Core.Folders[WaveformFilesFolder] = folder;
    H(st).FileNameBase = name;
    return std::string();
}

// Keeps the first segment at or below the last by moving the bound that wasn't changed: with the
// last at 10, a first of 12 takes the last to 12, and a last of 3 under a first of 5 takes the
// first to 3. Nothing is compared until both handlers are registered.
void OnSegmentBoundChanged(TInstrumentTier& st, TAppleHandler* changed, bool firstChanged) {
    TAcqSettingsHandlers& h = H(st);
    if (!h.FirstSegm || !h.LastSegm) return;
    const int first = h.FirstSegm->GetValueForProgram();
    const int last = h.LastSegm->GetValueForProgram();
    if (last < first) {
        if (firstChanged)
            h.LastSegm->ChangeValueFromProgram(first);
        else
            h.FirstSegm->ChangeValueFromProgram(last);
    }
    // The overlay is restarted only for a stopped segmented record, and not for changes made by
    // program code, such as the correction of the other bound above.
    if (OriginOf(changed) != wcvFromProgramA && SegmentedInRealTime(st) && GetRunControlState(st) == rcsStop)
        CallHook(SettingsEngine(st).RestartOverlayTimer);
}

// A segment count or a segment's number: 1 up to the 1024 segments a record holds at the most.
TIntEditApplHandler* SegmentNumberSetting(TRootTreeSpider& root, const std::string& path, int init,
                                          TApplChangeProc after) {
    return root.AddIntNewEditSwCommand(path, {.InitVal = init,
                                              .AfterChange = std::move(after),
                                              .FineStep = 1,
                                              .CoarseStep = 10,
                                              .Max = 1024,
                                              .Mid = 1,
                                              .Min = 1,
                                              .ResultDigits = 5});
}

// TDR/TDT averages while it is on; the user's mode and count wait in the TDR unit.
void SetAcqModeNumber(TInstrumentTier& st, const std::string& mnemonic, double v) {
    TAppleHandler* h = FindSetting(&st.Env(), mnemonic);
    if (auto* r = dynamic_cast<TRadioSwApplHandler*>(h)) r->ChangeValueFromProgram(static_cast<int>(v));
    if (auto* i = dynamic_cast<TIntEditApplHandler*>(h)) i->ChangeValueFromProgram(static_cast<int64_t>(v));
}
// v starts out as the fallback, which is what comes back when the lookup leaves it alone.
double AcqNumber(TInstrumentTier& st, const std::string& mnemonic, double fallback) {
    double v = fallback;
    SettingNumber(&st.Env(), mnemonic, v);
    return v;
}
// Step tavOn saves mode and count and sets averaging over 16; tavOff puts them back, so it relies
// on an earlier tavOn. Step tavKeep saves nothing, which protects the user's values from being
// overwritten by the TDR ones. From envelope mode 2 with a count of 64, tavOn gives Average with
// 16 and tavOff returns to 2 and 64.
void AverageForTdr(TInstrumentTier& st, int step) {
    TTdrUnit& u = st.Signal.Tdr;
    switch (step) {
        case tavOn: {
            const int acqMode = static_cast<int>(AcqNumber(st, "Acq:Mode", 0));
            // Segmented (7) is saved as Sample (0), so switching TDR off doesn't bring segmented
            // acquisition back.
            u.SavedAcqMode = acqMode == 7 ? 0 : acqMode;
            u.SavedAvgCount = static_cast<int>(AcqNumber(st, "Acq:NAvg", 16));
            SetAcqModeNumber(st, "Acq:NAvg", 16);
            SetAcqModeNumber(st, "Acq:Mode", 1);
            break;
        }
        case tavOff:
            SetAcqModeNumber(st, "Acq:Mode", u.SavedAcqMode);
            SetAcqModeNumber(st, "Acq:NAvg", u.SavedAvgCount);
            break;
        case tavKeep:
            // Only a count below 16 is raised; a larger one, say 64, is kept.
            if (AcqNumber(st, "Acq:NAvg", 16) < 16) SetAcqModeNumber(st, "Acq:NAvg", 16);
            SetAcqModeNumber(st, "Acq:Mode", 1);
            break;
        default: break;
    }
}

}  // namespace

// --- Derived values -----------------------------------------------------------------------------------

int AcqModeIndexNoSegmented(const TInstrumentTier& st) {
    const int m = static_cast<int>(st.Instrument.Acq.Settings.Mode);
    return m == static_cast<int>(TAcqMode::Segmented) ? 0 : m;
}
bool IsAcqModeAverage(const TInstrumentTier& st) { return st.Instrument.Acq.Settings.Mode == TAcqMode::Average; }
bool IsAcqModeSegmented(const TInstrumentTier& st) { return st.Instrument.Acq.Settings.Mode == TAcqMode::Segmented; }

// Drops the channels the model doesn't have: with two channels the mask is (1 << 2) - 1 = 3, so a
// selection of 0x0F gives 3. The clamp keeps the shift within the four channel bits.
uint8_t HiResChannelMask(const TInstrumentTier& st) {
    const int n = std::clamp(ModelChannelCount(st), 0, 4);
    return static_cast<uint8_t>(st.Instrument.Acq.Settings.HiResChannels & ((1u << n) - 1));
}

int HiResWindowPoints(const TInstrumentTier& st) { return HiResPointsForBits(st.Instrument.Acq.Settings.HiResBits); }

// The range test comes before the shift, so a number outside 0..3 gives false.
bool IsHiResChannel(const TInstrumentTier& st, int ch) {
    return st.Instrument.Acq.Settings.Mode == TAcqMode::HighRes && ch >= 0 && ch < 4 &&
           (HiResChannelMask(st) & (1u << ch));
}

// The sample rate in units of 500 MS/s, rounded and at least 1: 10 GS/s gives 20, and 100 MS/s
// rounds to 0 and is raised to 1, which keeps it usable as a divisor.
int RandomEtInterleaveStep(const TInstrumentTier& st) {
    if (!st.Signal.TimeBase.TimeBaser || !IsRandomEtMode(st)) return 1;
    return std::max(1, static_cast<int>(std::nearbyint(GetSampleRate(st) / 500e6)));
}

// In random equivalent time one acquisition brings only every step-th point of the record: 10000
// points at a step of 20 are 500 per acquisition. With the reserve and both deskew terms at zero
// that becomes 500 + 1 + 3 + 2 = 506. Without the reserve the result isn't rounded and may have a
// fraction.
double AcqModePointCount(TInstrumentTier& st, bool withReserve) {
    double n = GetRecLen(st);
    if (IsRandomEtMode(st)) n /= RandomEtInterleaveStep(st);
    if (withReserve)
        n = std::ceil(n) + 1 + (st.Signal.Deskew.GetMaxDeskewPoints() + 3) +
            (st.Signal.Deskew.GetMinDeskewPoints() + 2);
    return n;
}

// A time scale of 1 us with a detect interval of 4 ns gives 1e-6 / 25 / 4e-9 = 10. An interval
// that isn't positive gives 0 instead of a division by zero.
double PeakDetectRatio(TInstrumentTier& st) {
    const double interval = st.Signal.TimeBase.PeakDetect.GetDetectInterval();
    return interval > 0 ? GetTimeScaleValue(st) / 25 / interval : 0;
}

void PrepareInputBuffers(TInstrumentTier& st) {
    TAcquisitionState& a = st.Instrument.Acq;
    const bool hiRes = a.Settings.Mode == TAcqMode::HighRes;
    // Outside HighRes the mask is 0, so no channel gets a high-resolution buffer whatever
    // Acq:HiResChs holds.
    a.InputBuffers.Prepare(hiRes ? HiResChannelMask(st) : 0, HiResWindowPoints(st));
    TInstrumentTier* p = &st;
    for (auto& slot : a.InputBuffers.Slots)
        if (slot && !slot->OnOverflowMessage)
            slot->OnOverflowMessage = [p](const std::string& m) { p->Core.Hints.AddHint(m, 5000, true, htError); };
}

// --- Change procedures --------------------------------------------------------------------------------

void ApplyHiRes(TInstrumentTier& st) {
    MirrorAll(st);
    const bool hiRes = V(st).Mode == TAcqMode::HighRes;
    const uint8_t mask = HiResChannelMask(st);
    const std::string text = FormatDot("%.1f", V(st).HiResBits) + "bits";
    for (int ch = 0; ch < 4; ++ch)
        if (mask & (1u << ch))
            CallHook(AcqHooks(st).Display.SetChannelTopText, ch, kHiResTopTextRow, hiRes ? text : std::string());
}

// The mirror comes first because the timebase command, the segment enabling and the
// high-resolution text all read the mode from it. The running acquisition is broken before the
// mode command goes out, so points taken under the old mode aren't carried on under the new one.
void ApplyAcqMode(TInstrumentTier& st) {
    MirrorAll(st);
    TAcqSettingsHandlers& h = H(st);
    const TAcqMode m = V(st).Mode;
    BreakAcq(st);
    SendTimeBaseMode(st);
    const bool peak = m == TAcqMode::PeakDetect;
    if (st.Signal.TimeBase.TimeBaser) st.Signal.TimeBase.PeakDetect.SetModeOn(peak);
    if (h.PkInterval) h.PkInterval->SetInvisible(!peak);
    // The average count and the detect interval label are shown in turn: peak detect hides the
    // count and shows the label, the other modes do the reverse.
    if (h.NAvg) {
        h.NAvg->SetInvisible(peak);
        h.NAvg->SetDisabled(m != TAcqMode::Average);
        h.NAvg->SetMin(2);
    }
    if (h.NEnv) h.NEnv->SetDisabled(!(m == TAcqMode::EnvMinMax || m == TAcqMode::EnvMin || m == TAcqMode::EnvMax));
    if (h.HiResChs) {
        h.HiResChs->SetDisabled(m != TAcqMode::HighRes);
        h.HiResChs->SetInvisible(m != TAcqMode::HighRes);
    }
    CallHook(AcqHooks(st).Display.UpdateAcqModeText);
    // Segmented acquisition in real time reads "Sgmt" in the sampling-mode text.
    CallHook(AcqHooks(st).Display.UpdateSamplingModeText);
    BreakAcq(st);
    ApplyHiRes(st);
    ApplySegmentEnabling(st);
    ApplyEyeLineMode(st);
}

void DisableAcqModesForSampling(TInstrumentTier& st, int samplingMode) {
    TAcqSettingsHandlers& h = H(st);
    if (!h.Mode) return;
    // Bit n disables item n of Acq:Mode. 224 is bits 5 to 7, so random equivalent time loses
    // PeakDetect, HighRes and Segmented; 254 is bits 1 to 7, so roll keeps Sample alone. While
    // Segmented is chosen its bit is taken out again, and 224 becomes 96.
    uint64_t mask = samplingMode == 1 ? 224 : (samplingMode == 2 ? 254 : 0);
    // Segmented stays chosen (it waits for real time): its item is not disabled under it, or the
    // choice would move off it.
    if (V(st).Mode == TAcqMode::Segmented) mask &= ~(uint64_t{1} << 7);
    h.Mode->SetDisableBtns(mask);
    // A chosen mode that has just been disabled falls back to Sample: HighRes is item 6, its bit
    // is in 224, so it doesn't survive the change to random equivalent time.
    if (mask & (uint64_t{1} << AcqModeIndexNoSegmented(st))) h.Mode->ChangeValueFromProgram(0);
    MirrorAll(st);
}

void SetAcqModeAverage(TInstrumentTier& st) {
    if (H(st).Mode) H(st).Mode->ChangeValueFromProgram(static_cast<int>(TAcqMode::Average));
}

void SetAcqModeSample(TInstrumentTier& st) {
    if (H(st).Mode) H(st).Mode->ChangeValueFromProgram(static_cast<int>(TAcqMode::Sample));
}

// Brackets p between neighbours lo and hi of the series, takes the one nearer by ratio and doubles
// it once if it is below p. For 300 the bracket is 200 and 1000; 300/200 = 1.5 is less than
// 1000/300 = 3.3, so 200 is taken and doubled to 400. For 500 the ratios are 2.5 and 2, so it is
// 1000. Values below 1 count as 1, which avoids a division by zero.
int64_t SegmentMemoryPoints(int64_t p) {
    p = std::max<int64_t>(p, 1);
    int64_t lo = 1, hi = 1;
    for (int64_t decade = 1; hi < p; decade *= 10) {
        for (int64_t m : {1, 2}) {
            lo = hi;
            hi = m * decade;
            // Stops at the first member that reaches p. Going on to the second member of the
            // decade would move both ends past p: for 500, to 1000 and 2000 instead of 200 and
            // 1000.
            if (hi >= p) break;
        }
    }
    if (hi == p || lo > p) lo = hi;
    int64_t d =
        (static_cast<double>(p) / static_cast<double>(lo) < static_cast<double>(hi) / static_cast<double>(p)) ? lo : hi;
    if (d < p) d *= 2;
    return d;
}

// Takes the smaller of two limits. With two channels on and 506 points per segment, the memory
// gives 131072 words a channel and 1000 a segment, so 131 segments; the signal gives 250000 / 506
// = 494; the maximum is 131. It depends on the record length, sampling mode, deskew and enabled
// channels, so it has to be called again when one of them changes.
void CalcMaxNSegments(TInstrumentTier& st) {
    TAcqSettingsHandlers& h = H(st);
    // A segmented record holds every segment: their sum must fit into the signal object.
    const double points = st.Signal.TimeBase.TimeBaser ? std::max(AcqModePointCount(st, true), 1.0) : 1.0;
    int channels = 0;
    for (int ch = 0; ch < 4; ++ch)
        if (st.Signal.SignalSources.GetEnablity(ch)) ++channels;
    // The instrument's segment memory: 262,144 words shared by the channels, each segment taking its
    // point count rounded to the 1-2 series. The signal objects cap it further: every segment of the
    // record must fit into the 250,000 points of a signal.
    const int64_t byMemory = (262144 / std::max(channels, 1)) / SegmentMemoryPoints(std::llround(points));
    // The larger of acquired points and record length counts, because in random equivalent time an
    // acquisition brings fewer points than the record has.
    const int64_t bySignal = static_cast<int64_t>(
        std::floor(kSignalCapacity / std::max(points, st.Signal.TimeBase.TimeBaser ? double(GetRecLen(st)) : 1.0)));
    // At least one segment stays allowed even when the division gives 0: four channels leave 65536
    // words each, less than a segment of 100000 takes.
    h.MaxSegments = static_cast<int>(std::clamp<int64_t>(std::min(byMemory, bySignal), 1, 1024));
    if (h.NSegments) h.NSegments->SetMax(h.MaxSegments);
    if (h.MaxNSeg) h.MaxNSeg->ChangeValueFromProgram(std::to_string(h.MaxSegments));
    // Read again so that the mirrored count follows what the new maximum leaves in the setting.
    MirrorAll(st);
}

// Limits the settings that pick among acquired segments; the number to acquire, NSegments, has its
// own maximum from CalcMaxNSegments. A count of 0 still gives a maximum of 1, so the range isn't
// empty.
void SetAcquiredSegmentCount(TInstrumentTier& st, int count) {
    TAcqSettingsHandlers& h = H(st);
    const int n = std::clamp(count, 1, 1024);
    for (TIntEditApplHandler* x : {h.SelectedSeg, h.FirstSegm, h.LastSegm})
        if (x) x->SetMax(n);
}

// The setting counts from 1 and the callers from 0, so setting 1 is index 0. The getters below do
// the same, and without a handler the last segment is index 9, matching the initial setting of 10.
int GetSelectedSegment(const TInstrumentTier& st) { return ValueOr(H(st).SelectedSeg, 1) - 1; }
void SetSelectedSegment(TInstrumentTier& st, int i) {
    if (H(st).SelectedSeg) H(st).SelectedSeg->ChangeValueFromProgram(i + 1);
}
int GetFirstSegment(const TInstrumentTier& st) { return ValueOr(H(st).FirstSegm, 1) - 1; }
void SetFirstSegment(TInstrumentTier& st, int i) {
    if (H(st).FirstSegm) H(st).FirstSegm->ChangeValueFromProgram(i + 1);
}
int GetLastSegment(const TInstrumentTier& st) { return ValueOr(H(st).LastSegm, 10) - 1; }
void SetLastSegment(TInstrumentTier& st, int i) {
    if (H(st).LastSegm) H(st).LastSegm->ChangeValueFromProgram(i + 1);
}

int AcqFileFormat(const TInstrumentTier& st) { return std::clamp(ValueOr(H(st).FileFormat, 0), 0, 2); }
std::string AcqFileExtension(const TInstrumentTier& st) { return WaveformFileExtByType(AcqFileFormat(st)); }
// Until a base has been set, the name is built from the present waveform folder and so follows a
// change of that folder. A stored base already has its path in it. The folder string is expected
// to end with its separator, as none is added.
std::string AcqFileNameBase(const TInstrumentTier& st) {
    const std::string& b = H(st).FileNameBase;
    return b.empty() ? st.Core.Folders[WaveformFilesFolder] + "Noname" : b;
}

// --- Registration ---------------------------------------------------------------------------------------

void RegisterAcqCommands(TInstrumentTier& st) {
    TRootTreeSpider& root = st.Root();
    // The change procedures and hooks keep this pointer, so the tier must stay at its address as
    // long as they can be called.
    TInstrumentTier* p = &st;
    TAcqSettingsHandlers& h = H(st);
    auto mirror = [p](TAppleHandler*) { MirrorAll(*p); };

    h.RunUntil = root.AddRadioSwCommand("Acq:RunUntil", {.AfterChange =
                                                             [p](TAppleHandler*) {
                                                                 MirrorAll(*p);
                                                                 ApplyRunUntil(*p);
                                                             },
                                                         .ItemMnemonics = "StopBtn,NAcq"});
    h.NAcq = root.AddIntNewEditSwCommand("Acq:NAcq", {.InitVal = 32,
                                                      .AfterChange = mirror,
                                                      .FineStep = 1,
                                                      .CoarseStepMode = tasm24816,
                                                      .Max = 65535,
                                                      .Mid = 32,
                                                      .Min = 1,
                                                      .ResultDigits = 5});
    // BeforeChange keeps the old bits because OnActionChanged runs when the handler already holds
    // the new ones and couldn't otherwise tell which has just gone on.
    h.Action = root.AddCheckSwCommand(
        "Acq:Action", {.BeforeChange = [p](TAppleHandler*) { H(*p).ActionBefore = H(*p).Action->GetValueForProgram(); },
                       .AfterChange = [p](TAppleHandler* x) { OnActionChanged(*p, x); },
                       .ItemMnemonics = "Beep,Save"});
    // Has no change procedure and no place in the mirror: the format is read from the handler
    // whenever an extension is needed.
    h.FileFormat = root.AddRadioSwCommand("Acq:FileFormat", {.ItemMnemonics = "Binary,Verbose,YOnly"});
    h.FileName = root.AddGpibStringHandler(
        "Acq:FileName",
        [p](TApplStringHandler*, const std::string& arg, bool q, uint8_t) { return OnFileName(*p, arg, q); }, 0);
    h.Mode = root.AddRadioSwCommand(
        "Acq:Mode", {.AfterChange = [p](TAppleHandler*) { ApplyAcqMode(*p); }, .ItemMnemonics = kAcqModeItems});
    h.NAvg = root.AddIntNewEditSwCommand("Acq:NAvg", {.InitVal = 2,
                                                      .AfterChange = [p](TAppleHandler*) { OnNAvgChanged(*p); },
                                                      .FineStepMode = tasm24816,
                                                      .CoarseStepMode = tasm24816,
                                                      .Max = 4096,
                                                      .Mid = 2,
                                                      .Min = 2,
                                                      .ResultDigits = 5});
    h.NEnv =
        root.AddIntNewEditSwCommand("Acq:NEnv", {.InitVal = 2,
                                                 .VarToStr =
                                                     [p](TAppleHandler*, double v) {
                                                         if (v >= kNEnvContinuousFrom)
                                                             return p->Core.Language.Strings.GetS("Continuously");
                                                         return std::to_string(static_cast<long long>(std::llround(v)));
                                                     },
                                                 .AfterChange = [p](TAppleHandler*) { OnNEnvChanged(*p); },
                                                 .FineStepMode = tasm24816,
                                                 .CoarseStepMode = tasm24816,
                                                 .Max = 8192,
                                                 .Mid = 2,
                                                 .Min = 2,
                                                 .ResultDigits = 5});
    h.PkInterval = root.AddLabelApplHandler("NOGPIB:PkInterval", "Detect Interval", "", 0);
    h.HiResBits =
        root.AddDoubleNewEditSwCommand("Acq:HiResBits", {.AfterChange = [p](TAppleHandler*) { ApplyHiRes(*p); },
                                                         .Atom = 0.1,
                                                         .FineStep = 0.5,
                                                         .CoarseStep = 0.5,
                                                         .Max = 16,
                                                         .Mid = 13.5,
                                                         .Min = 12.5,
                                                         .ResultDigits = 3,
                                                         .Dimension = "bits",
                                                         .InitVal = 13.5});
    h.HiResChs = root.AddCheckSwCommand(
        "Acq:HiResChs",
        {.InitVal = 0x0F, .AfterChange = [p](TAppleHandler*) { ApplyHiRes(*p); }, .ItemMnemonics = "Ch1,Ch2,Ch3,Ch4"});
    h.MaxNSeg = root.AddLabelApplHandler("Acq:Segment:MaxNSeg", "Max N Segments", "1024", 0);
    h.NSegments = SegmentNumberSetting(root, "Acq:Segment:NSegments", 1, [p](TAppleHandler*) {
        // The mirror is updated first, as the count sent to the instrument is taken from it.
        MirrorAll(*p);
        CallHook(SettingsEngine(*p).SendSegmentCount, V(*p).NSegments);
    });
    h.SegSource = root.AddSourceListBoxHandler("Acq:Segment:Source",
                                               {.InitVal = Ch1,
                                                .GetTextAndBgColorOfItem = GetTextAndBgColorOfSignals,
                                                .GetSourceItemsDelimitedStrings = GetSourceItemsDelimitedStrings,
                                                .ItemMnemonics = kSegmentSourceItems});
    h.ViewMode = root.AddRadioSwCommand("Acq:Segment:ViewMode", {.AfterChange =
                                                                     [p](TAppleHandler*) {
                                                                         // The enabling follows the view mode in any run
                                                                         // state, but the view itself is applied only to a
                                                                         // stopped record.
                                                                         ApplySegmentEnabling(*p);
                                                                         if (GetRunControlState(*p) == rcsStop)
                                                                             ApplySegmentViewMode(*p);
                                                                     },
                                                                 .ItemMnemonics = "Off,Overlay,OverSel"});
    h.SelectedSeg = SegmentNumberSetting(root, "Acq:Segment:SelectedSeg", 1, [p](TAppleHandler*) {
        // While running, or outside real-time segmented mode, the new number is only stored.
        if (GetRunControlState(*p) == rcsStop && SegmentedInRealTime(*p)) ApplySegmentViewMode(*p);
    });
    h.FirstSegm = SegmentNumberSetting(root, "Acq:Segment:FirstSegm", 1,
                                       [p](TAppleHandler* x) { OnSegmentBoundChanged(*p, x, true); });
    h.LastSegm = SegmentNumberSetting(root, "Acq:Segment:LastSegm", 10,
                                      [p](TAppleHandler* x) { OnSegmentBoundChanged(*p, x, false); });
    // Disabled, the command opens nothing, from a remote client either: the search needs a stopped
    // segmented record.
    h.FindBadSgmnt = root.AddSideMenuCommand("Acq:Segment:FindBadSgmnt", [p](TAppleHandler* x) {
        if (!x->Disabled()) CallHook(SettingsEngine(*p).OpenSegmentFinder);
    });
    h.TimeTable = root.AddOnOffCommand("Acq:Segment:TimeTable", false, nullptr, [p](TAppleHandler* x) {
        const bool on = H(*p).TimeTable->GetValueForProgram();
        // Switched off by program code the window has closed already.
        if (on || OriginOf(x) != wcvFromProgramA) CallHook(SettingsEngine(*p).ShowSegmentTimeTable, on);
    });

    // What the timebase and the other acquisition settings ask of these.
    TAcqSettingsHooks& ah = AcqHooks(st);
    ah.Acquisition.AcqPointCount = [p](bool withReserve) { return AcqModePointCount(*p, withReserve); };
    // Segmented acquisition exists in real time only (the mode may outlive a change of sampling mode).
    ah.Acquisition.IsSegmentedAcquisitionMode = [p] { return SegmentedInRealTime(*p); };
    ah.Acquisition.IsAverageAcquisitionMode = [p] { return IsAcqModeAverage(*p); };
    ah.Acquisition.CalcMaxNSegments = [p] { CalcMaxNSegments(*p); };
    st.Core.Hooks.ApplySegmentEnabling = [p] { ApplySegmentEnabling(*p); };
    ah.Acquisition.DisableAcqModesForSamplingMode = [p] {
        if (p->Signal.TimeBase.TimeBaser) DisableAcqModesForSampling(*p, GetSamplingMode(*p));
    };
    // The label's text comes from the timebase side through this hook; the label here is only
    // shown or hidden with the mode.
    ah.Acquisition.SetDetectIntervalLabel = [p](const std::string& text) {
        if (H(*p).PkInterval) H(*p).PkInterval->ChangeValueFromProgram(text);
    };
    st.Signal.Tdr.Hooks.AverageForTdr = [p](int step) { AverageForTdr(*p, step); };
    // The bad-segment finder works on a stopped acquisition only.
    MirrorAll(st);
    ApplyRunUntil(st);
    ApplySegmentEnabling(st);
    CalcMaxNSegments(st);
}

// Applies all settings again, for use after their values were changed as a whole. It does nothing
// before registration. It breaks a running acquisition, since both the mode and the envelope count
// do so.
void RefreshAcqHandlers(TInstrumentTier& st) {
    TAcqSettingsHandlers& h = H(st);
    if (!h.Mode) return;
    ApplyAcqMode(st);
    OnNAvgChanged(st);
    OnNEnvChanged(st);
    ApplyRunUntil(st);
    ApplyHiRes(st);
    CalcMaxNSegments(st);
    // On a two-channel model 0x0C disables items 2 and 3, Ch3 and Ch4.
    if (h.HiResChs) h.HiResChs->SetDisableBtns(ModelChannelCount(st) == 2 ? 0x0C : 0);
    // Takes the present bits as the old ones, so an action that is already on isn't treated as
    // newly switched on.
    h.ActionBefore = ValueOr(h.Action, 0);
}

}  // namespace zs
